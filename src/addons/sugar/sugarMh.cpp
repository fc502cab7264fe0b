// The Miyano-Hayashi expansion of an alternating automaton done over BDDs: a
// graph node is a pair (S, O) of location sets, S the active locations and O
// those still owing a visit to an accepting location, expanded letter by
// letter along the successor BDD's variables above the location level. The
// automaton comes from a PSL property (sugar_mh_makegraph) or an ABW file
// (abw_mh_makegraph); its variables live in a layer removed after the run.
#include "addons/sugar/sugarMh.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "addons/sugar/sugarAbw.h"
#include "addons/sugar/sugarAutomaton.h"
#include "addons/sugar/sugarBmc.h"
#include "addons/sugar/sugarPsl.h"
#include "addons/sugar/sugarSmv.h"
#include "addons/sugar/sugarTranslate.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcMachines.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/enc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/compileBuild.h"
#include "core/fsm/machines.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

using bmc_machines::err_of;
using bmc_machines::errmgr_of;
using bmc_machines::opts_of;
using bmc_machines::out_of;
using bmc_machines::streams_of;

#define MH_LAYER_NAME "ABW translation vars"

namespace {

double seconds_since(clock_t t) { return (double)(clock() - t) / CLOCKS_PER_SEC; }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
bool verbose(TamrixEnv_ptr env) { return opt_verbose_level_gt(opts_of(env), 0); }

// A referenced BDD released when it goes out of scope.
class Bdd {
 public:
  Bdd() = default;
  Bdd(DDMgr_ptr dd, bdd_ptr f) : d_dd(dd), d_f(f) {}  // takes the reference
  Bdd(const Bdd &o) : d_dd(o.d_dd), d_f(o.d_f != nullptr ? bdd_dup(o.d_f) : nullptr) {}
  Bdd &operator=(Bdd o)
  {
    std::swap(d_dd, o.d_dd);
    std::swap(d_f, o.d_f);
    return *this;
  }
  ~Bdd()
  {
    if (d_f != nullptr) bdd_free(d_dd, d_f);
  }
  bdd_ptr get() const { return d_f; }
  bdd_ptr release()
  {
    bdd_ptr f = d_f;
    d_f = nullptr;
    return f;
  }

 private:
  DDMgr_ptr d_dd = nullptr;
  bdd_ptr d_f = nullptr;
};

}  // namespace

struct MH_Graph {
  TamrixEnv_ptr env;
  DDMgr_ptr dd;
  MH_Graph_Node *root = nullptr;
  std::map<std::pair<bdd_ptr, bdd_ptr>, MH_Graph_Node *> expanded;
  std::set<std::pair<bdd_ptr, bdd_ptr>> visited_keys;
  std::vector<MH_Graph_Node *> all;  // every node kept, in discovery order
};

namespace {

MH_Graph_Node *new_node(DDMgr_ptr dd, bdd_ptr s, bdd_ptr o)
{
  MH_Graph_Node *n = new MH_Graph_Node();
  n->S = bdd_dup(s);
  n->O = bdd_dup(o);
  (void)dd;
  return n;
}

void free_node(DDMgr_ptr dd, MH_Graph_Node *n)
{
  if (n == nullptr) return;
  bdd_free(dd, n->S);
  bdd_free(dd, n->O);
  delete n;
}

std::pair<bdd_ptr, bdd_ptr> key_of(const MH_Graph_Node *n) { return {n->S, n->O}; }

// f with every variable that is not a location quantified out.
Bdd forsome_letters(DDMgr_ptr dd, bdd_ptr f, bdd_ptr lcube)
{
  Bdd support(dd, bdd_support(dd, f));
  Bdd letters(dd, bdd_forsome(dd, support.get(), lcube));
  return Bdd(dd, bdd_forsome(dd, f, letters.get()));
}

// The sons of one expansion step, prepended to sons in the order the walk
// reaches them (then-branches first).
void mh_node_get_expansion(DDMgr_ptr dd, bdd_ptr s_next, bdd_ptr lcube, bdd_ptr o_next, bdd_ptr f, bdd_ptr rempty,
                           std::vector<MH_Graph_Node *> &sons)
{
  // The walk follows variable levels, which reordering would move.
  int method = 0;
  const bool reordering = dd_reordering_status(dd, &method) == 1;
  if (reordering) dd_autodyn_disable(dd);
  struct Restore {
    DDMgr_ptr dd;
    bool on;
    int method;
    ~Restore()
    {
      if (on) dd_autodyn_enable(dd, method);
    }
  } restore{dd, reordering, method};

  Bdd fcube(dd, bdd_support(dd, f));
  std::set<std::pair<bdd_ptr, bdd_ptr>> produced;
  std::vector<Bdd> keep;  // holds the references of produced keys
  // Each item pairs the successor locations X with the successor
  // obligations for the same partial letter. The obligations of one letter
  // are a set only when every letter variable they depend on is fixed: the
  // choice bits of a node select one edge for all its copies, and a letter
  // that S' does not split on may still split O'. So the walk splits on the
  // letter variables of both.
  struct Item {
    Bdd x, o;
  };
  // The letter variables are those that are not locations; the encoding
  // may put some (the choice bits) below the locations, so the walk splits
  // on the highest letter variable of the supports rather than on a top
  // variable. Iterative: the depth is the number of letters.
  std::vector<char> locations(dd_get_size(dd), 0);
  Bdd lsupport(dd, bdd_support(dd, lcube));
  for (bdd_ptr c = lsupport.get(); !bdd_isleaf(c); c = bdd_then(dd, c)) locations[bdd_index(dd, c)] = 1;
  auto top_letter = [&](bdd_ptr x, bdd_ptr o) -> int {
    bdd_ptr fs[2] = {x, o};
    return bdd_top_support_outside(dd, fs, o != nullptr ? 2 : 1, locations.data());
  };
  std::vector<Item> stack;
  stack.push_back({Bdd(dd, bdd_dup(s_next)), o_next != nullptr ? Bdd(dd, bdd_dup(o_next)) : Bdd()});
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    bdd_ptr x = it.x.get();
    if (bdd_is_false(dd, x)) continue;
    const int letter = top_letter(x, it.o.get());
    if (letter >= 0) {
      Bdd v(dd, bdd_new_var_with_index(dd, letter));
      Bdd nv(dd, bdd_not(dd, v.get()));
      auto cofactor = [&](const Bdd &f, const Bdd &lit) {
        return f.get() == nullptr ? Bdd() : Bdd(dd, bdd_and_abstract(dd, f.get(), lit.get(), v.get()));
      };
      stack.push_back({cofactor(it.x, nv), cofactor(it.o, nv)});
      stack.push_back({cofactor(it.x, v), cofactor(it.o, v)});
      continue;
    }
    Bdd c;
    if (o_next != nullptr) {
      // Every letter variable is fixed here; the quantification only
      // guards against an encoding that leaves some outside the supports.
      c = forsome_letters(dd, it.o.get(), lcube);
    } else {
      c = it.x;
    }
    Bdd e(dd, bdd_forsome(dd, c.get(), fcube.get()));
    Bdd o;
    if (bdd_is_true(dd, e.get())) {
      o = Bdd(dd, bdd_and(dd, c.get(), rempty));
      if (bdd_is_false(dd, o.get())) o = Bdd(dd, bdd_dup(rempty));
    } else {
      o = Bdd(dd, bdd_and(dd, e.get(), rempty));
    }
    const std::pair<bdd_ptr, bdd_ptr> key{x, o.get()};
    if (!produced.insert(key).second) continue;
    keep.push_back(it.x);
    keep.push_back(o);
    sons.insert(sons.begin(), new_node(dd, x, o.get()));
  }
}

// S's successor locations: the image under tlr with the locations
// quantified and the next-state variables renamed back. Renaming the image
// rebuilds every successor BDD, letters and all; when the relation allows,
// it is renamed once instead, current and next copies swapped, and each
// image then only renames the small S into the next copies.
class Image {
 public:
  Image(BddEnc_ptr enc, DDMgr_ptr dd, bdd_ptr tlr, bdd_ptr lcube) : d_enc(enc), d_dd(dd), d_tlr(tlr), d_lcube(lcube)
  {
    const int size = dd_get_size(dd);
    std::vector<char> in_tlr(size, 0);
    std::vector<char> &location = d_location;
    location.assign(size, 0);
    auto mark = [&](bdd_ptr f, std::vector<char> &marks) {
      Bdd support(dd, bdd_support(dd, f));
      for (bdd_ptr c = support.get(); !bdd_isleaf(c); c = bdd_then(dd, c)) marks[bdd_index(dd, c)] = 1;
    };
    mark(tlr, in_tlr);
    mark(lcube, location);
    // The index the renaming sends variable i to; -1 when that is not one
    // plain variable.
    auto renamed = [&](int i, bool to_next) -> int {
      Bdd v(dd, bdd_new_var_with_index(dd, i));
      Bdd r(dd, to_next ? BddEnc_state_var_to_next_state_var(enc, v.get())
                        : BddEnc_next_state_var_to_state_var(enc, v.get()));
      if (bdd_isleaf(r.get())) return -1;
      const int j = bdd_index(dd, r.get());
      Bdd w(dd, bdd_new_var_with_index(dd, j));
      return w.get() == r.get() ? j : -1;
    };
    // The swap pairs each location with its next copy and each next-state
    // variable of the relation with its current one. It equals the renaming
    // back on the quantified image when no such current variable other than
    // a location occurs in the relation or in S.
    std::vector<int> perm(size);
    for (int i = 0; i < size; ++i) perm[i] = i;
    auto pair = [&](int c, int n) {
      if (c < 0 || n < 0 || c == n || (perm[c] != c && perm[c] != n) || (perm[n] != n && perm[n] != c)) return false;
      perm[c] = n;
      perm[n] = c;
      return true;
    };
    for (int i = 0; i < size; ++i)
      if (location[i] && !pair(i, renamed(i, true))) return;
    for (int i = 0; i < size; ++i) {
      if (!in_tlr[i] || location[i] || perm[i] != i) continue;
      const int c = renamed(i, false);
      if (c == i) continue;  // not a next-state variable
      if (c < 0 || in_tlr[c] || !pair(c, i)) return;
    }
    d_perm = perm;
    d_swapped = Bdd(dd, bdd_permute(dd, tlr, d_perm.data()));
    d_next_lcube = Bdd(dd, bdd_permute(dd, lcube, d_perm.data()));
  }
  Bdd of(bdd_ptr s) const
  {
    bdd_ptr one[1] = {s};
    if (d_swapped.get() != nullptr && bdd_top_support_outside(d_dd, one, 1, d_location.data()) < 0) {
      Bdd moved(d_dd, bdd_permute(d_dd, s, const_cast<int *>(d_perm.data())));
      return Bdd(d_dd, bdd_and_abstract(d_dd, d_swapped.get(), moved.get(), d_next_lcube.get()));
    }
    Bdd next(d_dd, bdd_and_abstract(d_dd, d_tlr, s, d_lcube));
    return Bdd(d_dd, BddEnc_next_state_var_to_state_var(d_enc, next.get()));
  }

 private:
  BddEnc_ptr d_enc;
  DDMgr_ptr d_dd;
  bdd_ptr d_tlr, d_lcube;
  std::vector<char> d_location;
  std::vector<int> d_perm;
  Bdd d_swapped, d_next_lcube;
};

// The minimal location sets of a monotone f (a disjunction of conjunctions
// of locations, like the initial condition), as cubes: with v its top
// variable, those of the v-free cofactor, and v added to each of the
// other cofactor's that the v-free one does not already hold.
std::vector<Bdd> minimal_sets(DDMgr_ptr dd, bdd_ptr f)
{
  if (bdd_is_false(dd, f)) return {};
  if (bdd_is_true(dd, f)) return {Bdd(dd, bdd_dup(f))};
  Bdd v(dd, bdd_new_var_with_index(dd, bdd_index(dd, f)));
  Bdd nv(dd, bdd_not(dd, v.get()));
  Bdd f1(dd, bdd_and_abstract(dd, f, v.get(), v.get()));
  Bdd f0(dd, bdd_and_abstract(dd, f, nv.get(), v.get()));
  std::vector<Bdd> sets = minimal_sets(dd, f0.get());
  for (const Bdd &m : minimal_sets(dd, f1.get())) {
    Bdd rest(dd, bdd_cofactor(dd, f0.get(), m.get()));
    if (bdd_is_true(dd, rest.get())) continue;
    sets.push_back(Bdd(dd, bdd_and(dd, m.get(), v.get())));
  }
  return sets;
}

}  // namespace

MH_Graph_ptr MH_Graph_Build(TamrixEnv_ptr env, BddEnc_ptr enc, bdd_ptr tlr, bdd_ptr lcube, bdd_ptr f, bdd_ptr rempty,
                            bdd_ptr init)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::unique_ptr<MH_Graph, void (*)(MH_Graph_ptr)> g(new MH_Graph{env, dd, nullptr, {}, {}, {}}, MH_Graph_free);
  MH_Graph_Node *root = new_node(dd, init, rempty);
  root->depth = 0;
  g->root = root;
  g->all.push_back(root);
  g->expanded[key_of(root)] = root;
  std::deque<MH_Graph_Node *> queue{root};
  const Image image(enc, dd, tlr, lcube);
  FILE *out = out_of(env);
  FILE *err = err_of(env);
  int count = 0;
  while (!queue.empty()) {
    std::fprintf(err, "Iteration %d\n", count);
    MH_Graph_Node *n = queue.front();
    queue.pop_front();
    if (!g->visited_keys.insert(key_of(n)).second) {
      std::fprintf(err, "MH_Graph_MarkVisited: Attempting to mark already marked visited node");
      ErrorMgr_tamrix_exit(errmgr_of(env), 1);
    }
    n->number = count;
    std::fprintf(out, "Computing sons of node %d\n", count);
    const clock_t t0 = clock();
    std::vector<MH_Graph_Node *> sons;
    // Nodes not handed to the graph are freed on every way out.
    struct NodesHold {
      DDMgr_ptr dd;
      std::vector<MH_Graph_Node *> &v;
      ~NodesHold()
      {
        for (MH_Graph_Node *x : v) free_node(dd, x);
      }
    } sons_hold{dd, sons};
    // S of several minimal sets (an initial condition of several terms)
    // is several runs: one obligation set for their union would lose the
    // run whose obligations are met when another's can never be, so each
    // set is expanded on its own. A single set is S itself.
    // Most S are one set, a positive cube, which is its own support: the
    // walk over the minimal sets is then skipped.
    Bdd s_support(dd, bdd_support(dd, n->S));
    std::vector<Bdd> parts;
    if (s_support.get() != n->S) parts = minimal_sets(dd, n->S);
    if (parts.size() > 1) {
      // Only a union of its sets (a monotone S) is split.
      Bdd any(dd, bdd_dup(parts[0].get()));
      for (const Bdd &p : parts) any = Bdd(dd, bdd_or(dd, any.get(), p.get()));
      if (any.get() != n->S) parts.clear();
    } else {
      parts.clear();
    }
    if (parts.empty()) parts.push_back(Bdd(dd, bdd_dup(n->S)));
    std::set<std::pair<bdd_ptr, bdd_ptr>> produced;
    for (const Bdd &part : parts) {
      Bdd s_next = image.of(part.get());
      std::vector<MH_Graph_Node *> more;
      NodesHold more_hold{dd, more};
      if (n->O == rempty) {
        mh_node_get_expansion(dd, s_next.get(), lcube, nullptr, f, rempty, more);
      } else {
        Bdd o_next = image.of(n->O);
        mh_node_get_expansion(dd, s_next.get(), lcube, o_next.get(), f, rempty, more);
      }
      // Later parts' sons go in front, as one walk would put them.
      for (auto it = more.rbegin(); it != more.rend(); ++it) {
        MH_Graph_Node *x = *it;
        *it = nullptr;
        if (produced.insert(key_of(x)).second)
          sons.insert(sons.begin(), x);
        else
          free_node(dd, x);
      }
    }
    if (verbose(env)) std::fprintf(out, "\nDEBUG: mhExpand: %.4f\n", seconds_since(t0));
    std::fprintf(out, "Node %d has %d sons\n", n->number, (int)sons.size());
    for (MH_Graph_Node *&v : sons) {
      MH_Graph_Node *son = v;
      v = nullptr;
      son->depth = n->depth + 1;
      auto found = g->expanded.find(key_of(son));
      bool fresh = false;
      if (found != g->expanded.end()) {
        free_node(dd, son);
        son = found->second;
      } else {
        g->expanded[key_of(son)] = son;
        g->all.push_back(son);
        fresh = true;
      }
      // The sons of one expansion have distinct keys and n is expanded
      // once, so neither list can hold the pair already: no search.
      son->parents.insert(son->parents.begin(), n);
      n->sons.push_back(son);
      if (fresh && g->visited_keys.count(key_of(son)) == 0) queue.push_back(son);
    }
    // Most recent first.
    std::reverse(n->sons.begin(), n->sons.end());
    ++count;
  }
  std::fprintf(out, "MH_Graph_Build: The graph has %d vertex\n", count);
  return g.release();
}

void MH_Graph_free(MH_Graph_ptr g)
{
  if (g == nullptr) return;
  for (MH_Graph_Node *n : g->all) free_node(g->dd, n);
  delete g;
}

MH_Graph_Node *MH_Graph_root(MH_Graph_ptr g) { return g->root; }
int MH_Graph_size(MH_Graph_ptr g) { return (int)g->all.size(); }

std::vector<std::pair<int, int>> MH_Graph_ComputeAccRunKL(MH_Graph_ptr g, bdd_ptr rempty, int k)
{
  std::vector<std::pair<int, int>> solutions;
  if (k <= 0) return solutions;
  // Every path of k nodes from the root, walked with an explicit stack:
  // frame i holds the path's i-th node and the next son to try.
  std::vector<MH_Graph_Node *> path;
  std::vector<size_t> next_son;
  path.push_back(g->root);
  next_son.push_back(0);
  while (!path.empty()) {
    MH_Graph_Node *top = path.back();
    size_t &i = next_son.back();
    if (i >= top->sons.size()) {
      path.pop_back();
      next_son.pop_back();
      continue;
    }
    MH_Graph_Node *son = top->sons[i++];
    if ((int)path.size() < k) {
      path.push_back(son);
      next_son.push_back(0);
      continue;
    }
    // son follows the k-th node: a lasso when it lies on the path.
    int l = -1;
    for (size_t p = 0; p < path.size(); ++p)
      if (path[p] == son) {
        l = (int)p;
        break;
      }
    if (l < 0) continue;
    for (size_t p = (size_t)l; p < path.size(); ++p)
      if (path[p]->O == rempty) {
        const std::pair<int, int> s{l, k};
        bool seen = false;
        for (const auto &x : solutions) seen = seen || x == s;
        if (!seen) solutions.insert(solutions.begin(), s);
        break;
      }
  }
  return solutions;
}

std::vector<int> MH_Graph_ComputeAccRun(MH_Graph_ptr g, bdd_ptr rempty)
{
  // Outer search: marks 2 on the stack, 1 done. Inner search from every son
  // of an accepting node looks for a node on the outer stack.
  std::map<MH_Graph_Node *, int> outer;
  std::vector<MH_Graph_Node *> path;
  struct Frame {
    MH_Graph_Node *n;
    size_t next;
    bool inner_done;
  };
  auto inner = [&](MH_Graph_Node *start) -> bool {
    std::set<MH_Graph_Node *> marked;
    std::vector<std::pair<MH_Graph_Node *, size_t>> st;
    path.push_back(start);
    auto found_at = [&](MH_Graph_Node *n) {
      auto it = outer.find(n);
      return it != outer.end() && it->second == 2;
    };
    if (found_at(start)) return true;
    marked.insert(start);
    st.push_back({start, 0});
    while (!st.empty()) {
      auto &[n, i] = st.back();
      if (i >= n->sons.size()) {
        st.pop_back();
        path.pop_back();
        continue;
      }
      MH_Graph_Node *s = n->sons[i++];
      if (marked.count(s) != 0) continue;
      path.push_back(s);
      if (found_at(s)) return true;
      marked.insert(s);
      st.push_back({s, 0});
    }
    return false;
  };
  std::vector<Frame> st;
  outer[g->root] = 2;
  path.push_back(g->root);
  st.push_back({g->root, 0, false});
  while (!st.empty()) {
    Frame &fr = st.back();
    if (!fr.inner_done) {
      fr.inner_done = true;
      if (fr.n->O == rempty)
        for (MH_Graph_Node *s : fr.n->sons)
          if (inner(s)) {
            std::vector<int> numbers;
            for (MH_Graph_Node *x : path) numbers.push_back(x->number);
            return numbers;
          }
    }
    if (fr.next < fr.n->sons.size()) {
      MH_Graph_Node *s = fr.n->sons[fr.next++];
      if (outer.count(s) != 0) continue;
      outer[s] = 2;
      path.push_back(s);
      st.push_back({s, 0, false});
      continue;
    }
    outer[fr.n] = 1;
    path.pop_back();
    st.pop_back();
  }
  return {};
}

// ---- Drivers ----------------------------------------------------------------------

namespace {

// The layer of the automaton's variables in the BDD encoding's symbol table,
// removed however the run ends.
struct MhLayer {
  BddEnc_ptr enc;
  bool active = false;
  ~MhLayer()
  {
    if (!active) return;
    BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
    if (BaseEnc_layer_occurs(BASE_ENC(enc), MH_LAYER_NAME)) BaseEnc_remove_layer(BASE_ENC(enc), MH_LAYER_NAME);
    if (BaseEnc_layer_occurs(bool_enc, MH_LAYER_NAME)) BaseEnc_remove_layer(bool_enc, MH_LAYER_NAME);
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
    SymbLayer_ptr layer = SymbTable_get_layer(st, MH_LAYER_NAME);
    if (layer != nullptr) SymbTable_remove_layer(st, layer);
  }
};

struct SmvHold {
  TamrixEnv_ptr env;
  Sugar_Automaton_SMV_ptr s = nullptr;
  ~SmvHold() { Sugar_Automaton_SMVFree(env, s); }
};

struct GraphHold {
  MH_Graph_ptr g = nullptr;
  ~GraphHold() { MH_Graph_free(g); }
};

// What the graph is built from, as BDDs of the encoding.
struct MhOperands {
  Bdd init, rempty, tlr, f, lcube;
};

// Declares the choice and location variables of the choice-variable form
// (qualified by ctx), commits them and turns the operands into BDDs.
void declare_and_encode(TamrixEnv_ptr env, BddEnc_ptr enc, Sugar_Automaton_SMV_ptr smv, node_ptr ctx, MhLayer &guard,
                        MhOperands &ops, bool print_tlr)
{
  NodeMgr_ptr nm = nodes_of(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // A layer left by an abandoned run would refuse every name.
  {
    MhLayer stale{enc, true};
  }
  SymbLayer_ptr layer = SymbTable_create_layer(st, MH_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  guard.enc = enc;
  guard.active = true;
  auto qualify = [&](node_ptr name) { return NodeMgr_find_node(nm, DOT, ctx, name); };
  // Declared in LR's order, which the BDD order then follows: each node's
  // choice beside its location. With the choice bits all below the
  // locations the relation doubles per choice node, carrying which nodes
  // are active down to their choices.
  for (node_ptr l = smv->LR; l != nullptr; l = cdr(l)) {
    const bool choice = node_get_type(car(l)) == COLON;
    node_ptr name = qualify(choice ? car(car(l)) : car(l));
    if (!SymbLayer_can_declare_var(layer, name) || SymbTable_is_symbol_declared(st, name))
      ErrorMgr_error_redefining(errmgr_of(env), name);
    if (!choice) {
      SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      continue;
    }
    const int size = NODE_TO_INT(car(cdr(car(l))));
    node_ptr range = CompileFlatten_expand_range(env, 1, size);
    if (range == nullptr) ErrorMgr_error_empty_range(errmgr_of(env), name, 1, size);
    SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_ENUM, range));
  }
  {
    // Bit-interleaved placement would put every choice bit below every
    // location; the walk in declaration order keeps each beside its own.
    OptsHandler_ptr opts = opts_of(env);
    const int order = get_vars_order_type(opts);
    struct RestoreOrder {
      OptsHandler_ptr opts;
      int order;
      ~RestoreOrder() { set_vars_order_type(opts, order); }
    } restore{opts, order};
    if (order == VARS_ORD_INPUTS_BEFORE_BI || order == VARS_ORD_INPUTS_AFTER_BI || order == VARS_ORD_TOPOLOGICAL_BI)
      set_vars_order_type(opts, VARS_ORD_INPUTS_BEFORE);
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), MH_LAYER_NAME);
    BaseEnc_commit_layer(BASE_ENC(enc), MH_LAYER_NAME);
  }
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  if (!TypeChecker_check_layer(tc, layer)) ErrorMgr_rpterr(errmgr_of(env), "The automaton's variables are ill-typed.");

  node_ptr lconj = nullptr;
  for (node_ptr l = smv->L; l != nullptr; l = cdr(l))
    lconj = lconj == nullptr ? car(l) : NodeMgr_find_node(nm, AND, lconj, car(l));
  node_ptr falsity = NodeMgr_find_node(nm, FALSE, nullptr, nullptr);
  node_ptr truth = NodeMgr_find_node(nm, TRUE, nullptr, nullptr);
  if (print_tlr) {
    StreamMgr_print_error(streams_of(env), "T_L is : \n\n");
    StreamMgr_nprint_error(streams_of(env), (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER), "%N",
                           smv->TLR);
    StreamMgr_print_error(streams_of(env), "\n\n");
  }
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  auto to_bdd = [&](node_ptr e) {
    node_ptr flat = Compile_FlattenSexpExpandDefine(st, e, ctx);
    if (!TypeChecker_is_expression_wellformed(tc, flat, nullptr))
      ErrorMgr_rpterr(errmgr_of(env), "The automaton's encoding is ill-typed.");
    return Bdd(dd, BddEnc_expr_to_bdd(enc, flat, nullptr));
  };
  ops.init = to_bdd(smv->I != nullptr ? smv->I : falsity);
  ops.rempty = to_bdd(smv->Rempty);
  ops.tlr = to_bdd(smv->TLR);
  ops.f = to_bdd(smv->F != nullptr ? smv->F : truth);
  ops.lcube = to_bdd(lconj != nullptr ? lconj : truth);
}

}  // namespace

int Sugar_PslExpSymb(TamrixEnv_ptr env, Prop_ptr prop, int k, int negate)
{
  NodeMgr_ptr nm = nodes_of(env);
  FILE *out = out_of(env);
  node_ptr expr = Prop_get_expr(prop);
  node_ptr ctx = nullptr;
  if (expr != nullptr && expr->type == CONTEXT) {
    ctx = PslNode_convert_id(env, expr->left, PSL_CONV_PSL_TO_CORE);
    expr = expr->right;
  }
  if (negate) expr = psl_new_node(nm, NOT, expr, nullptr);
  expr = PslNode_remove_forall_replicators(env, expr);
  std::fprintf(out, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");
  char *text = psl_node_sprint_expr(env, expr);
  std::fprintf(out, "%s", text != nullptr ? text : "");
  free(text);
  std::fprintf(out, "\nHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n");

  SmvHold smv{env};
  {
    Sugar_Automaton_ptr a = Sugar_TamrixAutomatonGenerate(env, expr);
    if (a == nullptr) return 1;
    std::unique_ptr<Sugar_Automaton, void (*)(Sugar_Automaton_ptr)> hold(a, Sugar_AutomatonFree);
    Sugar_AutomatonPrint(a, streams_of(env), 5);
    smv.s = Sugar_AutomatonGetSMVD(env, a);
  }
  if (Prop_get_bdd_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  BddFsm_ptr fsm = Prop_get_bdd_fsm(prop);
  if (fsm == nullptr) {
    // The graph lives in the BDD encoding of the model's BDD machine.
    if (Compile_check_if_model_was_built(env, err_of(env), true) == 0)
      StreamMgr_print_error(streams_of(env), "A model must be built before. Use the \"build_model\" command.\n");
    return 1;
  }
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  MhLayer layer{enc};
  MhOperands ops;
  declare_and_encode(env, enc, smv.s, ctx, layer, ops, false);
  GraphHold g;
  g.g = MH_Graph_Build(env, enc, ops.tlr.get(), ops.lcube.get(), ops.f.get(), ops.rempty.get(), ops.init.get());
  std::fprintf(out, "Computing all fair paths up to %d ...\n", k);
  const auto solutions = MH_Graph_ComputeAccRunKL(g.g, ops.rempty.get(), k);
  for (size_t i = 0; i < solutions.size(); ++i)
    std::fprintf(out, "Solution %d: k = %d, l = %d\n", (int)i, solutions[i].second, solutions[i].first);
  std::fprintf(out, "done\n");
  std::fflush(out);
  return 0;
}

namespace {

int print_usage(TamrixEnv_ptr env, std::initializer_list<const char *> lines)
{
  for (const char *l : lines) StreamMgr_print_error(streams_of(env), "%s", l);
  return 1;
}

bool flattened(TamrixEnv_ptr env)
{
  if (cmp_struct_get_flatten_hrc(cmps)) return true;
  StreamMgr_print_error(streams_of(env),
                        "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  return false;
}

struct CStrHold {
  char *s = nullptr;
  ~CStrHold() { free(s); }
};

struct FileHold {
  FILE *f = nullptr;
  ~FileHold()
  {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

int SugarBmc_CommandMakeMHGraph(TamrixEnv_ptr env, int argc, char **argv)
{
  int k = get_bmc_pb_length(opts_of(env));
  int negate = 1, virtual_unrolling = 1, standard_interface = 0;
  Prop_ptr prop = nullptr;
  const int r = bmc_HJL_cmd_options_handling(env, argc, argv, Prop_Psl, &prop, &k, nullptr, &virtual_unrolling,
                                             &standard_interface, &negate);
  if (r == SUGAR_OPT_HELP)
    return print_usage(env, {"\nUsage: sugar_mh_makegraph [-h | -n idx]\n", "  -h \t\tPrints the command usage.\n",
                             "  -s \t\tDo not negate the formula thus looking for a SAT witness.\n",
                             "  -n idx\tChecks the PSL property specified with <idx>\n        \t(using incremental "
                             "algorithms).\n",
                             "\t\tIf no property is specified, checks all PSL properties (using \n\t\tincremental "
                             "algorithms).\n"});
  if (r != SUGAR_OPT_OK) return 1;
  if (!flattened(env)) return 1;
  if (prop != nullptr) return Sugar_PslExpSymb(env, prop, k, negate);
  PropDb_ptr db = (PropDb_ptr)TamrixEnv_get_value(env, ENV_PROP_DB);
  int res = 0;
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db, i);
    if (Prop_get_type(p) == Prop_Psl) res = Sugar_PslExpSymb(env, p, k, negate);
  }
  return res;
}

int ABWBmc_CommandMakeMHGraph(TamrixEnv_ptr env, int argc, char **argv)
{
  const clock_t start = clock();
  int k = get_bmc_pb_length(opts_of(env));
  int negate = 1, virtual_unrolling = 1, standard_interface = 0;
  CStrHold file_name;
  const int r = bmc_HJL_cmd_options_handling(env, argc, argv, Prop_Psl, nullptr, &k, &file_name.s,
                                             &virtual_unrolling, &standard_interface, &negate);
  if (r == SUGAR_OPT_HELP)
    return print_usage(env, {"\nUsage: abw_mh_makegraph [-h | -n idx]\n", "  -h \t\tPrints the command usage.\n",
                             "  -s \t\tDo not negate the formula thus looking for a SAT witness.\n",
                             "  -o file reads abw from file \n",
                             "\t\tIf no property is specified, checks all PSL properties (using \n\t\tincremental "
                             "algorithms).\n"});
  if (r != SUGAR_OPT_OK) return 1;
  if (!flattened(env)) return 1;
  if (file_name.s == nullptr)
    return print_usage(env, {"\nUsage: abw_mh_makegraph [-h | -n idx]\n", "  -h \t\tPrints the command usage.\n",
                             "  -s \t\tDo not negate the formula thus looking for a SAT witness.\n",
                             "  -o file reads abw from file \n",
                             "\t\tIf no property is specified, checks all PSL properties (using \n\t\tincremental "
                             "algorithms).\n"});
  // The graph lives in the model's BDD encoding: without the model there is
  // none.
  if (!TamrixEnv_has_value(env, ENV_BDD_FSM) || TamrixEnv_get_value(env, ENV_BDD_FSM) == nullptr) {
    if (Compile_check_if_model_was_built(env, err_of(env), true) == 0)
      StreamMgr_print_error(streams_of(env), "A model must be built before. Use the \"build_model\" command.\n");
    return 1;
  }
  FileHold file;
  file.f = std::fopen(file_name.s, "r");
  if (file.f == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file %s\n", file_name.s);
    return 1;
  }
  FILE *out = out_of(env);
  SmvHold smv{env};
  {
    const clock_t t0 = clock();
    Sugar_Automaton_ptr a = ABW_ReadFromFile(env, file.f, file_name.s);
    if (a == nullptr) return 1;
    std::unique_ptr<Sugar_Automaton, void (*)(Sugar_Automaton_ptr)> hold(a, Sugar_AutomatonFree);
    if (verbose(env)) std::fprintf(out, "\nDEBUG: ABWstructure: %.4f\n", seconds_since(t0));
    smv.s = Sugar_AutomatonGetSMVD(env, a);
  }
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)));
  MhLayer layer{enc};
  MhOperands ops;
  declare_and_encode(env, enc, smv.s, nullptr, layer, ops, true);
  std::fprintf(out, "\n Building the graph ... \n");
  clock_t t0 = clock();
  GraphHold g;
  g.g = MH_Graph_Build(env, enc, ops.tlr.get(), ops.lcube.get(), ops.f.get(), ops.rempty.get(), ops.init.get());
  if (verbose(env)) std::fprintf(out, "\nDEBUG: mhgraphbuild: %.4f\n", seconds_since(t0));
  std::fprintf(out, "Computing fair path....");
  t0 = clock();
  const std::vector<int> run = MH_Graph_ComputeAccRun(g.g, ops.rempty.get());
  if (!run.empty()) {
    std::fprintf(out, "Found a loop back\n");
    std::fprintf(out, "The path is: ");
    for (int n : run) std::fprintf(out, " %d", n);
    std::fprintf(out, "\n");
    std::fprintf(out, "The length of the path is: %d", (int)run.size());
  }
  if (verbose(env)) std::fprintf(out, "\nDEBUG: mhAccRunOne: %.4f\n", seconds_since(t0));
  std::fprintf(out, "done\n");
  if (verbose(env)) std::fprintf(out, "\nDEBUG: tottime: %.4f\n", seconds_since(start));
  std::fflush(out);
  (void)k;
  return 0;
}
