// Cluster lists: partitioning of a conjunction of BDDs into clusters (by a
// size threshold, by support affinity, and ordered by the IWLS95 benefit of
// Ranjan et al., IWLS 1995), the early-quantification schedule of Burch,
// Clarke and Long ("Symbolic model checking with partitioned transition
// relations", 1991) and the images computed over it.
#include "core/trans/bdd/ClusterList.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/wff/operators/operators.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/BddHold.h"
#include "core/trans/bdd/ClusterList_private.h"
#include "core/trans/bdd/Cluster_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/heap.h"
#include "core/utils/utils.h"
#include "kdd/kddOps.h"

struct ClusterList_TAG {
  node_ptr first;
  node_ptr last;
  DDMgr_ptr dd;
};

namespace {

bool g_affinity_fault_for_tests = false;

TamrixEnv_ptr env_of(DDMgr_ptr dd) { return DDMgr_get_environment(dd); }

NodeMgr_ptr nodes_of(DDMgr_ptr dd)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(dd), ENV_NODE_MGR));
}

OptsHandler_ptr opts_of(DDMgr_ptr dd)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env_of(dd), ENV_OPTS_HANDLER));
}

Logger_ptr logger_of(DDMgr_ptr dd) { return LOGGER(TamrixEnv_get_value(env_of(dd), ENV_LOGGER)); }

bool verbose_gt(DDMgr_ptr dd, int level) { return opt_verbose_level_gt(opts_of(dd), level); }

Cluster_ptr cell_cluster(node_ptr cell) { return CLUSTER(car(cell)); }

// The sorted indices of the variables of a cube.
std::vector<int> cube_indices(DDMgr_ptr dd, bdd_ptr cube)
{
  std::vector<int> out;
  for (bdd_ptr c = cube; !bdd_isleaf(c); c = bdd_then(dd, c)) out.push_back(bdd_index(dd, c));
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<int> support_indices(DDMgr_ptr dd, bdd_ptr f)
{
  BddHold s(dd, bdd_support(dd, f));
  return cube_indices(dd, s.get());
}

// The cube of the variables (a new reference), built from the deepest
// level up so that each conjunction is a single node.
bdd_ptr cube_of(DDMgr_ptr dd, std::vector<int> indices)
{
  std::sort(indices.begin(), indices.end(), [dd](int a, int b) {
    return dd_get_level_at_index(dd, a) > dd_get_level_at_index(dd, b);
  });
  BddHold r(dd, bdd_true(dd));
  for (int i : indices) {
    BddHold v(dd, bdd_new_var_with_index(dd, i));
    r.reset(bdd_and(dd, r.get(), v.get()));
  }
  return r.take();
}

// A list destroyed when the guard goes, unless released.
class ListGuard {
 public:
  explicit ListGuard(ClusterList_ptr list) : d_list(list) {}
  ~ListGuard()
  {
    if (d_list != nullptr) ClusterList_destroy(d_list);
  }
  ListGuard(const ListGuard &) = delete;
  ListGuard &operator=(const ListGuard &) = delete;
  ClusterList_ptr get() const { return d_list; }
  ClusterList_ptr release()
  {
    ClusterList_ptr l = d_list;
    d_list = nullptr;
    return l;
  }
  void reset(ClusterList_ptr list)
  {
    if (d_list != nullptr) ClusterList_destroy(d_list);
    d_list = list;
  }

 private:
  ClusterList_ptr d_list;
};

Cluster_ptr new_cluster(DDMgr_ptr dd, bdd_ptr relation)
{
  Cluster_ptr c = Cluster_create(dd);
  Cluster_set_trans(c, dd, relation);
  return c;
}

void add_cluster(ClusterList_ptr list, Cluster_ptr c, bool append)
{
  if (append) ClusterList_append_cluster(list, c);
  else ClusterList_prepend_cluster(list, c);
}

// ---- Plain threshold -------------------------------------------------------

ClusterList_ptr threshold_plain(const ClusterList_ptr self, int threshold, bool append)
{
  DDMgr_ptr dd = self->dd;
  ListGuard guard(ClusterList_create(dd));
  ClusterList_ptr result = guard.get();
  if (self->first == nullptr) return guard.release();

  BddHold acc(dd, bdd_true(dd));
  bool fresh = true;
  node_ptr iter = self->first;
  while (iter != nullptr) {
    bdd_ptr r = Cluster_peek_trans(cell_cluster(iter));
    // The test comes before the conjunction: a cluster may grow beyond the
    // threshold, and a fresh accumulator always takes the next conjunct.
    if (fresh || (bdd_size(dd, acc.get()) <= threshold && bdd_size(dd, r) <= threshold)) {
      acc.reset(bdd_and(dd, acc.get(), r));
      fresh = false;
      iter = cdr(iter);
      continue;
    }
    add_cluster(result, new_cluster(dd, acc.get()), append);
    acc.reset(bdd_true(dd));
    fresh = true;
  }
  add_cluster(result, new_cluster(dd, acc.get()), append);
  return guard.release();
}

// ---- Threshold with affinity ---------------------------------------------

struct PoolEntry {
  bool valid;
  bool owned;
  Cluster_ptr cluster;
  std::vector<int> support;
};

struct EntryPair {
  PoolEntry *a;
  PoolEntry *b;
};

// |support(a) & support(b)| + 1 over |support(a) | support(b)| + 1: the
// node counts of the intersection and union cubes.
float affinity(const PoolEntry *a, const PoolEntry *b)
{
  size_t common = 0, all = 0, i = 0, j = 0;
  while (i < a->support.size() && j < b->support.size()) {
    if (a->support[i] == b->support[j]) {
      ++common;
      ++i;
      ++j;
    }
    else if (a->support[i] < b->support[j]) ++i;
    else ++j;
    ++all;
  }
  all += (a->support.size() - i) + (b->support.size() - j);
  const double value = static_cast<double>(common + 1) / static_cast<double>(all + 1);
  return static_cast<float>(value);
}

// Everything the method allocates, released on every way out.
struct AffinityWork {
  explicit AffinityWork(DDMgr_ptr d) : dd(d), heap(heap_create()) {}
  ~AffinityWork()
  {
    while (!heap_isempty(heap)) delete static_cast<EntryPair *>(heap_getmax(heap));
    heap_destroy(heap);
    for (PoolEntry *e : pool) {
      if (e->owned && e->cluster != nullptr) Cluster_destroy(e->cluster, dd);
      delete e;
    }
  }
  AffinityWork(const AffinityWork &) = delete;
  AffinityWork &operator=(const AffinityWork &) = delete;

  void add(Cluster_ptr c, bool owned)
  {
    PoolEntry *e = new PoolEntry{true, owned, c, support_indices(dd, Cluster_peek_trans(c))};
    for (auto it = pool.rbegin(); it != pool.rend(); ++it) {
      if (!(*it)->valid) continue;
      heap_add(heap, new EntryPair{e, *it}, affinity(e, *it));
    }
    pool.push_back(e);
  }

  void invalidate(PoolEntry *e)
  {
    e->valid = false;
    if (e->owned) {
      Cluster_destroy(e->cluster, dd);
      e->cluster = nullptr;
    }
  }

  DDMgr_ptr dd;
  heap_ptr heap;
  std::vector<PoolEntry *> pool;  // oldest first
};

// Null when the pool lost track of its entries (the caller then falls back
// to the plain method).
ClusterList_ptr threshold_affinity(const ClusterList_ptr self, int threshold, bool append)
{
  DDMgr_ptr dd = self->dd;
  ListGuard guard(ClusterList_create(dd));
  ClusterList_ptr result = guard.get();
  AffinityWork work(dd);
  int count = 0;
  bool consistent = true;

  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter)) {
    Cluster_ptr c = cell_cluster(iter);
    if (bdd_size(dd, Cluster_peek_trans(c)) > threshold) {
      add_cluster(result, new_cluster(dd, Cluster_peek_trans(c)), append);
    }
    else {
      work.add(c, false);
      ++count;
    }
  }
  if (g_affinity_fault_for_tests && !work.pool.empty()) {
    work.pool.back()->valid = false;
  }

  while (count > 1) {
    if (heap_isempty(work.heap)) {
      consistent = false;
      break;
    }
    EntryPair *p = static_cast<EntryPair *>(heap_getmax(work.heap));
    PoolEntry *a = p->a, *b = p->b;
    delete p;
    if (!a->valid || !b->valid) continue;
    BddHold conj(dd, bdd_and(dd, Cluster_peek_trans(a->cluster), Cluster_peek_trans(b->cluster)));
    work.invalidate(a);
    work.invalidate(b);
    Cluster_ptr merged = new_cluster(dd, conj.get());
    if (bdd_size(dd, conj.get()) > threshold) {
      add_cluster(result, merged, append);
      count -= 2;
    }
    else {
      work.add(merged, true);
      count -= 1;
    }
  }

  if (consistent && count == 1) {
    PoolEntry *left = nullptr;
    for (PoolEntry *e : work.pool)
      if (e->valid) left = e;
    if (left != nullptr) add_cluster(result, new_cluster(dd, Cluster_peek_trans(left->cluster)), append);
    else consistent = false;
  }

  if (!consistent) return nullptr;
  return guard.release();
}

ClusterList_ptr threshold_method(const ClusterList_ptr self, int threshold, bool use_affinity,
                                 bool append)
{
  if (use_affinity) {
    ClusterList_ptr r = threshold_affinity(self, threshold, append);
    if (r != nullptr) return r;
    // The pairs of the pool no longer match its entries: the plain method
    // gives a partition of the same relation.
    if (verbose_gt(self->dd, 0))
      Logger_log(logger_of(self->dd),
                 "Affinity clustering lost track of its clusters: using plain threshold clustering\n");
  }
  return threshold_plain(self, threshold, append);
}

// ---- IWLS95 ordering -------------------------------------------------------

struct Candidate {
  Cluster_ptr cluster;
  std::vector<int> support;
};

int level_of(DDMgr_ptr dd, int index) { return dd_get_level_at_index(dd, index); }

ClusterList_ptr iwls95_order(const ClusterList_ptr self, bdd_ptr state_cube, bdd_ptr input_cube,
                             bdd_ptr next_cube, const ClusterOptions_ptr options)
{
  DDMgr_ptr dd = self->dd;
  ListGuard guard(ClusterList_create(dd));
  ClusterList_ptr result = guard.get();
  const int nvars = dd_get_size(dd);
  std::vector<char> in_q(static_cast<size_t>(nvars), 0), in_n(static_cast<size_t>(nvars), 0);
  for (int i : cube_indices(dd, state_cube)) in_q[static_cast<size_t>(i)] = 1;
  for (int i : cube_indices(dd, input_cube)) in_q[static_cast<size_t>(i)] = 1;
  for (int i : cube_indices(dd, next_cube)) in_n[static_cast<size_t>(i)] = 1;

  // The working list shares the clusters of the input.
  std::vector<Candidate> work;
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter)) {
    Cluster_ptr c = cell_cluster(iter);
    work.push_back(Candidate{c, support_indices(dd, Cluster_peek_trans(c))});
  }

  std::vector<int> occurrences(static_cast<size_t>(nvars), 0);
  std::vector<int> touched;
  while (!work.empty()) {
    // Occurrences of each variable among the remaining clusters give v
    // without a pass over every pair.
    touched.clear();
    for (const Candidate &c : work)
      for (int i : c.support)
        if (occurrences[static_cast<size_t>(i)]++ == 0) touched.push_back(i);
    double x = 1.0, z = 1.0, max_level = 0.0;
    for (int i : touched) {
      if (in_q[static_cast<size_t>(i)]) {
        x += 1.0;
        max_level = std::max(max_level, static_cast<double>(level_of(dd, i)));
      }
      if (in_n[static_cast<size_t>(i)]) z += 1.0;
    }

    size_t best = 0;
    double best_benefit = -std::numeric_limits<double>::max();
    double bv = 0, bw = 0, by = 0, bm = 0;
    for (size_t k = 0; k < work.size(); ++k) {
      double v = 0, w = 0, y = 0, m = 0;
      for (int i : work[k].support) {
        if (in_q[static_cast<size_t>(i)]) {
          w += 1.0;
          if (occurrences[static_cast<size_t>(i)] == 1) v += 1.0;
          m = std::max(m, static_cast<double>(level_of(dd, i)));
        }
        if (in_n[static_cast<size_t>(i)]) y += 1.0;
      }
      const double benefit = iwls95_benefit(options, v, w, x, y, z, m, max_level);
      if (benefit > best_benefit) {
        best_benefit = benefit;
        best = k;
        bv = v;
        bw = w;
        by = y;
        bm = m;
      }
    }

    Cluster_ptr chosen = work[best].cluster;
    std::vector<int> alone;
    for (int i : work[best].support)
      if (in_q[static_cast<size_t>(i)] && occurrences[static_cast<size_t>(i)] == 1) alone.push_back(i);
    for (int i : touched) occurrences[static_cast<size_t>(i)] = 0;

    ClusterIwls95_ptr cand = ClusterIwls95_create(dd, options, bv, bw, x, by, z, bm, max_level);
    Cluster_set_trans(CLUSTER(cand), dd, Cluster_peek_trans(chosen));
    BddHold state(dd, Cluster_get_quantification_state(chosen));
    Cluster_set_quantification_state(CLUSTER(cand), dd, state.get());
    BddHold alone_cube(dd, cube_of(dd, alone));
    Cluster_set_quantification_state_input(CLUSTER(cand), dd, alone_cube.get());

    bdd_ptr relation = Cluster_peek_trans(chosen);
    work.erase(std::remove_if(work.begin(), work.end(),
                              [relation](const Candidate &c) {
                                return Cluster_peek_trans(c.cluster) == relation;
                              }),
               work.end());
    ClusterList_append_cluster(result, CLUSTER(cand));
  }
  return guard.release();
}

// ---- Images ----------------------------------------------------------------

bdd_ptr image(const ClusterList_ptr self, bdd_ptr s, bool state_input_cube)
{
  DDMgr_ptr dd = self->dd;
  const bool verbose = verbose_gt(dd, 5);
  Logger_ptr logger = logger_of(dd);
  long max_trans = 0, max_ex = 0, max_product = 0;
  BddHold r(dd, bdd_dup(s));
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter)) {
    Cluster_ptr c = cell_cluster(iter);
    bdd_ptr ex = state_input_cube ? c->ex_state_input : c->ex_state;
    r.reset(bdd_and_abstract(dd, r.get(), c->curr_cluster, ex));
    if (verbose) {
      const long t = bdd_size(dd, c->curr_cluster), e = bdd_size(dd, ex), p = bdd_size(dd, r.get());
      Logger_log(logger, "          Size of intermediate trans   = %10ld (BDD nodes).\n", t);
      Logger_log(logger, "          Size of intermediate EX vars = %10ld (BDD nodes).\n", e);
      Logger_log(logger, "          Size of intermediate product = %10ld (BDD nodes).\n", p);
      max_trans = std::max(max_trans, t);
      max_ex = std::max(max_ex, e);
      max_product = std::max(max_product, p);
    }
  }
  if (verbose) {
    Logger_log(logger, "Max. BDD size for intermediate trans   = %10ld (BDD nodes)\n", max_trans);
    Logger_log(logger, "Max. BDD size for intermediate EX vars = %10ld (BDD nodes)\n", max_ex);
    Logger_log(logger, "Max. BDD size for intermediate product = %10ld (BDD nodes)\n", max_product);
  }
  return r.take();
}

// The sum of two counts, held at INT_MAX: the counts of a k-image are
// compared with k - 1 only, and plain 32-bit sums wrap around once more
// than 2^31 assignments of the quantified variables are counted.
node_ptr saturating_plus(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  if (node_get_type(a) != NUMBER || node_get_type(b) != NUMBER) return node_plus(a, b, env);
  const long long sum = static_cast<long long>(node_get_int(a)) + node_get_int(b);
  const int value = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value), nullptr);
}

class AddHold {
 public:
  AddHold(DDMgr_ptr dd, add_ptr f) : d_dd(dd), d_f(f) {}
  ~AddHold()
  {
    if (d_f != nullptr) add_free(d_dd, d_f);
  }
  AddHold(const AddHold &) = delete;
  AddHold &operator=(const AddHold &) = delete;
  add_ptr get() const { return d_f; }
  void reset(add_ptr f)
  {
    if (d_f != nullptr) add_free(d_dd, d_f);
    d_f = f;
  }

 private:
  DDMgr_ptr d_dd;
  add_ptr d_f;
};

add_ptr sum_out(DDMgr_ptr dd, add_ptr f, bdd_ptr cube)
{
  KddManager *m = DDMgr_get_dd_manager(dd);
  AddHold c(dd, bdd_to_add(dd, cube));
  KddNode *r = Kdd_addAbstract(m, saturating_plus, f, c.get(), env_of(dd));
  if (r == nullptr) {
    ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env_of(dd), ENV_ERROR_MANAGER)),
                    "add_exist_abstract: result = NULL");
  }
  add_ref(r);
  return r;
}

bdd_ptr k_image(const ClusterList_ptr self, bdd_ptr s, int k, bool state_input_cube)
{
  DDMgr_ptr dd = self->dd;
  const bool verbose = verbose_gt(dd, 5);
  Logger_ptr logger = logger_of(dd);
  long max_product = 0;
  AddHold r(dd, bdd_to_01_add(dd, s));
  // A variable sits in the cubes of its last cluster and of every cluster
  // after it. Quantifying it again is harmless for a BDD image, but summing
  // it again would double every count: each variable is summed once, at
  // the first cube that holds it.
  BddHold summed(dd, bdd_true(dd));
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter)) {
    Cluster_ptr c = cell_cluster(iter);
    bdd_ptr ex = state_input_cube ? c->ex_state_input : c->ex_state;
    BddHold fresh(dd, bdd_cube_diff(dd, ex, summed.get()));
    summed.reset(bdd_cube_union(dd, summed.get(), ex));
    AddHold t(dd, bdd_to_01_add(dd, c->curr_cluster));
    AddHold product(dd, add_apply(dd, node_times, r.get(), t.get()));
    r.reset(sum_out(dd, product.get(), fresh.get()));
    if (verbose) {
      const long p = add_size(dd, r.get());
      Logger_log(logger, "          Size of intermediate product = %10ld (ADD nodes).\n", p);
      max_product = std::max(max_product, p);
    }
  }
  if (verbose) Logger_log(logger, "Max. ADD size for intermediate product = %10ld (ADD nodes)\n", max_product);
  return add_to_bdd_strict_threshold(dd, r.get(), k - 1);
}

}  // namespace

void ClusterList_affinity_fault_for_tests(bool lose_an_entry) { g_affinity_fault_for_tests = lose_an_entry; }

// ---- The list --------------------------------------------------------------

ClusterList_ptr ClusterList_create(DDMgr_ptr dd)
{
  ClusterList_ptr self = ALLOC(ClusterList_TAG, 1);
  self->first = nullptr;
  self->last = nullptr;
  self->dd = dd;
  return self;
}

void ClusterList_destroy(ClusterList_ptr self)
{
  NodeMgr_ptr nodes = nodes_of(self->dd);
  node_ptr iter = self->first;
  while (iter != nullptr) {
    node_ptr next = cdr(iter);
    Cluster_destroy(cell_cluster(iter), self->dd);
    NodeMgr_free_node(nodes, iter);
    iter = next;
  }
  FREE(self);
}

ClusterList_ptr ClusterList_copy(const ClusterList_ptr self)
{
  ClusterList_ptr copy = ClusterList_create(self->dd);
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter))
    ClusterList_append_cluster(copy, Cluster_copy(cell_cluster(iter)));
  return copy;
}

void ClusterList_append_cluster(ClusterList_ptr self, Cluster_ptr cluster)
{
  node_ptr cell = NodeMgr_cons(nodes_of(self->dd), NODE_PTR(cluster), nullptr);
  if (self->last == nullptr) self->first = cell;
  else setcdr(self->last, cell);
  self->last = cell;
}

void ClusterList_prepend_cluster(ClusterList_ptr self, Cluster_ptr cluster)
{
  node_ptr cell = NodeMgr_cons(nodes_of(self->dd), NODE_PTR(cluster), self->first);
  self->first = cell;
  if (self->last == nullptr) self->last = cell;
}

ClusterListIterator_ptr ClusterList_begin(const ClusterList_ptr self) { return self->first; }

ClusterListIterator_ptr ClusterListIterator_next(const ClusterListIterator_ptr iter)
{
  return iter == nullptr ? nullptr : cdr(iter);
}

bool ClusterListIterator_is_end(const ClusterListIterator_ptr iter) { return iter == nullptr; }

Cluster_ptr ClusterList_get_cluster(const ClusterList_ptr self, const ClusterListIterator_ptr iter)
{
  (void)self;
  return cell_cluster(iter);
}

void ClusterList_set_cluster(ClusterList_ptr self, ClusterListIterator_ptr iter, Cluster_ptr cluster)
{
  (void)self;
  setcar(iter, NODE_PTR(cluster));
}

int ClusterList_length(const ClusterList_ptr self)
{
  int n = 0;
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter)) ++n;
  return n;
}

DDMgr_ptr ClusterList_get_dd_manager(const ClusterList_ptr self) { return self->dd; }

void ClusterList_reverse(ClusterList_ptr self)
{
  node_ptr prev = nullptr, iter = self->first;
  self->last = self->first;
  while (iter != nullptr) {
    node_ptr next = cdr(iter);
    setcdr(iter, prev);
    prev = iter;
    iter = next;
  }
  self->first = prev;
}

int ClusterList_remove_cluster(ClusterList_ptr self, Cluster_ptr cluster)
{
  NodeMgr_ptr nodes = nodes_of(self->dd);
  int removed = 0;
  node_ptr kept = nullptr;  // the last cell kept so far
  node_ptr iter = self->first;
  while (iter != nullptr) {
    node_ptr next = cdr(iter);
    if (Cluster_is_equal(cell_cluster(iter), cluster)) {
      if (kept == nullptr) self->first = next;
      else setcdr(kept, next);
      NodeMgr_free_node(nodes, iter);
      ++removed;
    }
    else {
      kept = iter;
    }
    iter = next;
  }
  self->last = kept;
  return removed;
}

bdd_ptr ClusterList_get_monolithic_bdd(const ClusterList_ptr self)
{
  DDMgr_ptr dd = self->dd;
  BddHold r(dd, bdd_true(dd));
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter))
    r.reset(bdd_and(dd, r.get(), Cluster_peek_trans(cell_cluster(iter))));
  return r.take();
}

bdd_ptr ClusterList_get_clusters_cube(const ClusterList_ptr self)
{
  DDMgr_ptr dd = self->dd;
  BddHold r(dd, bdd_true(dd));
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter)) {
    BddHold s(dd, bdd_support(dd, Cluster_peek_trans(cell_cluster(iter))));
    r.reset(bdd_cube_union(dd, r.get(), s.get()));
  }
  return r.take();
}

bool ClusterList_check_equality(const ClusterList_ptr self, const ClusterList_ptr other)
{
  BddHold a(self->dd, ClusterList_get_monolithic_bdd(self));
  BddHold b(other->dd, ClusterList_get_monolithic_bdd(other));
  return a.get() == b.get();
}

// ---- Partitioning methods --------------------------------------------------

ClusterList_ptr ClusterList_apply_monolithic(const ClusterList_ptr self)
{
  ClusterList_ptr result = ClusterList_create(self->dd);
  BddHold all(self->dd, ClusterList_get_monolithic_bdd(self));
  ClusterList_append_cluster(result, new_cluster(self->dd, all.get()));
  return result;
}

ClusterList_ptr ClusterList_apply_threshold(const ClusterList_ptr self,
                                            const ClusterOptions_ptr cl_options)
{
  const bool use_affinity = ClusterList_length(self) <= 100 && ClusterOptions_is_affinity(cl_options);
  return threshold_method(self, ClusterOptions_get_threshold(cl_options), use_affinity,
                          ClusterOptions_clusters_appended(cl_options));
}

ClusterList_ptr ClusterList_apply_iwls95_partition(const ClusterList_ptr self, bdd_ptr state_vars_cube,
                                                   bdd_ptr input_vars_cube,
                                                   bdd_ptr next_state_vars_cube,
                                                   const ClusterOptions_ptr cl_options)
{
  DDMgr_ptr dd = self->dd;
  Logger_ptr logger = logger_of(dd);
  ListGuard preordered(nullptr);
  ClusterList_ptr source = self;
  if (ClusterOptions_is_iwls95_preorder(cl_options)) {
    if (verbose_gt(dd, 1)) Logger_log(logger, "...Performing clusters preordering...");
    preordered.reset(
        iwls95_order(self, state_vars_cube, input_vars_cube, next_state_vars_cube, cl_options));
    source = preordered.get();
    if (verbose_gt(dd, 1)) Logger_log(logger, "...done\n");
  }

  if (verbose_gt(dd, 2)) Logger_log(logger, "Applying threshold to clusters...");
  const bool use_affinity = ClusterList_length(self) <= 100 && ClusterOptions_is_affinity(cl_options);
  ListGuard thresholded(threshold_method(source, ClusterOptions_get_cluster_size(cl_options),
                                         use_affinity, ClusterOptions_clusters_appended(cl_options)));

  if (verbose_gt(dd, 1)) Logger_log(logger, "done\nOrdering clusters...");
  ClusterList_ptr ordered = iwls95_order(thresholded.get(), state_vars_cube, input_vars_cube,
                                         next_state_vars_cube, cl_options);
  if (verbose_gt(dd, 1)) Logger_log(logger, "...done\n");
  return ordered;
}

void ClusterList_build_schedule(ClusterList_ptr self, bdd_ptr state_vars_cube,
                                bdd_ptr input_vars_cube)
{
  DDMgr_ptr dd = self->dd;
  std::vector<Cluster_ptr> clusters;
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter))
    clusters.push_back(cell_cluster(iter));

  BddHold state_input(dd, bdd_cube_union(dd, state_vars_cube, input_vars_cube));
  // The union of the supports of the clusters after the current one.
  BddHold after(dd, bdd_true(dd));
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) {
    Cluster_ptr c = *it;
    BddHold ex_si(dd, bdd_cube_diff(dd, state_input.get(), after.get()));
    BddHold ex_s(dd, bdd_cube_diff(dd, state_vars_cube, after.get()));
    Cluster_set_quantification_state_input(c, dd, ex_si.get());
    Cluster_set_quantification_state(c, dd, ex_s.get());
    BddHold supp(dd, bdd_support(dd, Cluster_peek_trans(c)));
    after.reset(bdd_cube_union(dd, after.get(), supp.get()));
  }
}

bdd_ptr ClusterList_get_image_state(const ClusterList_ptr self, bdd_ptr s) { return image(self, s, true); }

bdd_ptr ClusterList_get_image_state_input(const ClusterList_ptr self, bdd_ptr s)
{
  return image(self, s, false);
}

bdd_ptr ClusterList_get_k_image_state(const ClusterList_ptr self, bdd_ptr s, int k)
{
  return k_image(self, s, k, true);
}

bdd_ptr ClusterList_get_k_image_state_input(const ClusterList_ptr self, bdd_ptr s, int k)
{
  return k_image(self, s, k, false);
}

namespace {

void cluster_list_product(ClusterList_ptr self, const ClusterList_ptr other, int threshold)
{
  DDMgr_ptr dd = self->dd;
  BddHold state(dd, bdd_true(dd));
  BddHold state_input(dd, bdd_true(dd));
  for (const ClusterList_ptr list : {self, other}) {
    for (node_ptr iter = list->first; iter != nullptr; iter = cdr(iter)) {
      Cluster_ptr c = cell_cluster(iter);
      state.reset(bdd_cube_union(dd, state.get(), c->ex_state));
      state_input.reset(bdd_cube_union(dd, state_input.get(), c->ex_state_input));
    }
  }
  BddHold input(dd, bdd_cube_diff(dd, state_input.get(), state.get()));
  // Copied first, so that a product of a list with itself ends.
  std::vector<Cluster_ptr> copies;
  for (node_ptr iter = other->first; iter != nullptr; iter = cdr(iter))
    copies.push_back(Cluster_copy(cell_cluster(iter)));
  for (Cluster_ptr c : copies) {
    Cluster_ptr last = self->last != nullptr ? cell_cluster(self->last) : nullptr;
    if (threshold >= 0 && last != nullptr && bdd_size(dd, Cluster_peek_trans(last)) <= threshold &&
        bdd_size(dd, Cluster_peek_trans(c)) <= threshold) {
      BddHold joined(dd, bdd_and(dd, Cluster_peek_trans(last), Cluster_peek_trans(c)));
      Cluster_set_trans(last, dd, joined.get());
      Cluster_destroy(c, dd);
      continue;
    }
    ClusterList_append_cluster(self, c);
  }
  ClusterList_build_schedule(self, state.get(), input.get());
}

}  // namespace

void ClusterList_apply_synchronous_product(ClusterList_ptr self, const ClusterList_ptr other)
{
  cluster_list_product(self, other, -1);
}

void ClusterList_apply_synchronous_product_joined(ClusterList_ptr self, const ClusterList_ptr other, int threshold)
{
  cluster_list_product(self, other, threshold < 0 ? 0 : threshold);
}

void ClusterList_print_short_info(const ClusterList_ptr self, FILE *file)
{
  int n = 1;
  for (node_ptr iter = self->first; iter != nullptr; iter = cdr(iter), ++n)
    std::fprintf(file, "cluster %d\t:\tsize %d\n", n, bdd_size(self->dd, Cluster_peek_trans(cell_cluster(iter))));
}
