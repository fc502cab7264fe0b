// The module hierarchy tree and its dumps: building, copying, searching and
// releasing trees of 10^3 to 10^5 instances, and writing modules of 10^4 to
// 10^6 declarations in SMV and XML. Each run checks what it built or wrote.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <string>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/node/node.h"

namespace {

struct World {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  std::vector<node_ptr> names;
  node_ptr boolean, main_name, mid_name, leaf_name;

  World()
  {
    TamrixCore_init_data();
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    boolean = NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr);
    // Interned before the million names: the string table's fixed buckets
    // make later look-ups slow, which is not what is measured here.
    main_name = sym_intern(env, "main");
    mid_name = sym_intern(env, "M");
    leaf_name = sym_intern(env, "L");
    char text[32];
    for (int i = 0; i < 1000000; ++i) {
      std::snprintf(text, sizeof(text), "v%d", i);
      names.push_back(sym_intern(env, text));
    }
  }
};

World &world()
{
  static World w;
  return w;
}

// A root with n instances, two levels deep (sqrt(n) children of sqrt(n)
// children), each with a variable, a define and an assignment.
HrcNode_ptr make_tree(World &w, int n)
{
  HrcNode_ptr root = HrcNode_create(w.env);
  HrcNode_set_name(root, w.main_name);
  int per = 1;
  while (per * per < n) ++per;
  int made = 0;
  for (int i = 0; made < n; ++i) {
    HrcNode_ptr mid = HrcNode_create(w.env);
    HrcNode_set_name(mid, w.mid_name);
    HrcNode_set_instance_name(mid, w.names[i]);
    HrcNode_link_nodes(root, mid);
    ++made;
    for (int j = 0; j + 1 < per && made < n; ++j, ++made) {
      HrcNode_ptr leaf = HrcNode_create(w.env);
      HrcNode_set_name(leaf, w.leaf_name);
      HrcNode_set_instance_name(leaf, w.names[j]);
      HrcNode_link_nodes(mid, leaf);
      HrcNode_add_state_variable(leaf, NodeMgr_cons(w.nodes, w.names[0], w.boolean));
      HrcNode_add_define(leaf, NodeMgr_cons(w.nodes, w.names[1], w.names[0]));
      HrcNode_add_next_assign_expr(
          leaf, NodeMgr_new_node(w.nodes, ASSIGN, w.names[0], w.names[1]));
    }
  }
  return root;
}

int count_nodes(HrcNode_ptr root)
{
  int n = 0;
  std::vector<HrcNode_ptr> stack{root};
  while (!stack.empty()) {
    HrcNode_ptr x = stack.back();
    stack.pop_back();
    ++n;
    for (Siter it = Slist_first(HrcNode_get_child_hrc_nodes(x)); !Siter_is_end(it);
         it = Siter_next(it))
      stack.push_back(HRC_NODE(Siter_element(it)));
  }
  return n;
}

void BM_BuildAndReleaseTree(benchmark::State &state)
{
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    HrcNode_ptr root = make_tree(w, n);
    if (count_nodes(root) != n + 1) state.SkipWithError("wrong instance count");
    HrcNode_destroy_recur(root);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BuildAndReleaseTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CopyTree(benchmark::State &state)
{
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  HrcNode_ptr root = make_tree(w, n);
  for (auto _ : state) {
    HrcNode_ptr copy = HrcNode_recursive_copy(root);
    state.PauseTiming();
    if (count_nodes(copy) != n + 1) state.SkipWithError("wrong copy");
    HrcNode_destroy_recur(copy);
    state.ResumeTiming();
  }
  HrcNode_destroy_recur(root);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CopyTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A name that is not there: the search visits every instance.
void BM_FindMissingInstance(benchmark::State &state)
{
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  HrcNode_ptr root = make_tree(w, n);
  node_ptr missing = sym_intern(w.env, "nowhere");
  for (auto _ : state) {
    if (HrcNode_find_hrc_node_by_instance_name(root, missing) != nullptr)
      state.SkipWithError("found a missing name");
  }
  HrcNode_destroy_recur(root);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FindMissingInstance)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The environment's root filled with one module of n variables, n defines
// and n next assignments.
void fill_wide_module(World &w, int n)
{
  Hrc_init(w.env);
  HrcNode_ptr root = HRC_NODE(TamrixEnv_get_value(w.env, ENV_HRC_HIERARCHY));
  HrcNode_set_name(root, w.main_name);
  for (int i = 0; i < n; ++i) {
    HrcNode_add_state_variable(root, NodeMgr_cons(w.nodes, w.names[i], w.boolean));
    HrcNode_add_define(root, NodeMgr_cons(w.nodes, w.names[(i + 1) % n], w.names[i]));
    HrcNode_add_next_assign_expr(
        root, NodeMgr_new_node(w.nodes, ASSIGN, w.names[i], w.names[(i + 1) % n]));
  }
}

// A stream that keeps nothing: it counts the bytes and the occurrences of a
// marker (also across writes).
struct CountingSink {
  std::string marker;
  std::string carry;
  size_t bytes = 0;
  int marks = 0;

  static ssize_t write(void *cookie, const char *buf, size_t size)
  {
    CountingSink *self = static_cast<CountingSink *>(cookie);
    self->bytes += size;
    std::string text = self->carry;
    text.append(buf, size);
    for (size_t i = text.find(self->marker); i != std::string::npos;
         i = text.find(self->marker, i + 1))
      ++self->marks;
    const size_t keep = self->marker.size() - 1;
    self->carry = text.size() > keep ? text.substr(text.size() - keep) : text;
    return static_cast<ssize_t>(size);
  }

  FILE *open()
  {
    cookie_io_functions_t io = {nullptr, &CountingSink::write, nullptr, nullptr};
    return fopencookie(this, "w", io);
  }
};

void dump_wide(benchmark::State &state, HrcDumpFormat format, const char *per_symbol)
{
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  fill_wide_module(w, n);
  size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    sink.marker = per_symbol;
    // The dump closes the stream.
    if (Hrc_dump_model(w.env, format, sink.open(), false, true) != 0)
      state.SkipWithError("dump failed");
    // One marker per variable: the whole module was written.
    if (sink.marks != n) state.SkipWithError("wrong dump");
    bytes += sink.bytes;
  }
  Hrc_init(w.env);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_DumpSmv(benchmark::State &state) { dump_wide(state, HRC_DUMP_FORMAT_SMV, " : boolean;"); }
BENCHMARK(BM_DumpSmv)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_DumpXml(benchmark::State &state) { dump_wide(state, HRC_DUMP_FORMAT_XML, "<NextAssign "); }
BENCHMARK(BM_DumpXml)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
