// Pruning and simulation reduction of automaton graphs: label normalisation,
// forward and backward reachability, edge merging per target set and the
// merge of nodes that simulate each other (a simulation grown as a least
// fixpoint, so every pair in it is justified).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "addons/sugar/sugarAutomaton.h"

namespace {

int s_mark;  // the visit mark written to aux

bool same_literal(const SugarLiteral &x, const SugarLiteral &y)
{
  if ((x.atom == nullptr) != (y.atom == nullptr)) return false;
  if (x.negated != y.negated) return false;
  return x.atom == nullptr || strcmp(x.atom, y.atom) == 0;
}

bool same_atom(const SugarLiteral &x, const SugarLiteral &y)
{
  if ((x.atom == nullptr) != (y.atom == nullptr)) return false;
  return x.atom == nullptr || strcmp(x.atom, y.atom) == 0;
}

bool is_true_label(SugarCube l)
{
  return l.size() == 1 && l[0].atom == nullptr && l[0].negated == 0;
}

// Every literal of small found in big by one forward scan (both sorted).
bool forward_subset(SugarCube small, SugarCube big)
{
  size_t k = 0;
  for (const SugarLiteral &x : small) {
    while (k < big.size() && !same_literal(big[k], x)) ++k;
    if (k == big.size()) return false;
    ++k;
  }
  return true;
}

// A stable sort without the buffer of std::stable_sort for the short arrays
// of labels and targets.
template <typename V, typename Less>
void stable_sort_small(V &v, Less less)
{
  if (v.size() > 16) {
    std::stable_sort(v.begin(), v.end(), less);
    return;
  }
  for (size_t i = 1; i < v.size(); ++i) {
    auto x = v[i];
    size_t j = i;
    for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

bool term_has(SugarNodes t, const SugarNode *n)
{
  return std::find(t.begin(), t.end(), n) != t.end();
}

// Releases the nodes with every edge into or out of them, the edges in the
// order of the nodes, each node's in-edges from the last, then its out-edges
// from the last, but each edge list walked once: one by one, a node that
// many edges lead to (the sink of a complement) was searched again for
// every edge, and the accepting list for every node.
void release_nodes(Sugar_Automaton_ptr a, const std::vector<SugarNode *> &dead)
{
  if (dead.empty()) return;
  std::vector<SugarEdge *> edges;
  std::unordered_set<const SugarEdge *> taken;
  for (SugarNode *n : dead) {
    for (auto it = n->in_edges.rbegin(); it != n->in_edges.rend(); ++it)
      if (taken.insert(*it).second) edges.push_back(*it);
    for (auto it = n->out_edges.rbegin(); it != n->out_edges.rend(); ++it)
      if (taken.insert(*it).second) edges.push_back(*it);
  }
  SugarAutomatonFreeEdges(edges);
  const std::unordered_set<const SugarNode *> gone(dead.begin(), dead.end());
  a->accepting.erase(std::remove_if(a->accepting.begin(), a->accepting.end(),
                                    [&](const SugarNode *x) { return gone.count(x) != 0; }),
                     a->accepting.end());
  for (SugarNode *n : dead) {
    n->aux = nullptr;
    SugarAutomatonFreeNode(n);
  }
}

}  // namespace

SugarLabel SugarAutomatonMergeLabelArray(SugarCube p, SugarCube q)
{
  static const SugarLabel kFalse{{nullptr, 1}};
  SugarLabel r = q.vec();
  for (const SugarLiteral &s : p) {
    if (s.atom != nullptr) {
      bool present = false;
      bool wrote = false;
      for (SugarLiteral &e : r) {
        if (e.atom != nullptr) {
          if (strcmp(e.atom, s.atom) != 0) continue;
          if (e.negated == s.negated) {
            present = true;
            break;
          }
          return kFalse;
        }
        if (e.negated == 1) return kFalse;
        if (!wrote) {
          e = s;
          wrote = true;
        }
      }
      if (!present && !wrote) r.push_back(s);
    } else if (s.negated == 1) {
      return kFalse;
    } else {
      for (const SugarLiteral &e : r)
        if (e.atom == nullptr && e.negated == 1) return kFalse;
    }
  }
  return r;
}


namespace {

// A set of ordered pairs of node indices: a byte table while it is small, an
// open-addressed hash table of pair numbers beyond (the pairs held are then
// far fewer than all pairs). Flat, as a relation given up after millions of
// pairs spent most of its time in the allocations of a node-based set.
class PairSet {
 public:
  explicit PairSet(size_t n) : n_(n), dense_(n <= kDenseNodes)
  {
    if (dense_) bytes_.assign(n * n, 0);
  }
  bool contains(size_t x, size_t y) const
  {
    if (dense_) return bytes_[x * n_ + y] != 0;
    if (slots_.empty()) return false;
    const std::uint64_t key = (std::uint64_t)x * n_ + y;
    for (size_t k = slot_of(key);; k = (k + 1) & mask_) {
      if (slots_[k] == key) return true;
      if (slots_[k] == kEmpty) return false;
    }
  }
  void insert(size_t x, size_t y)
  {
    if (dense_) {
      bytes_[x * n_ + y] = 1;
      return;
    }
    if (2 * (used_ + 1) > slots_.size()) grow();
    place((std::uint64_t)x * n_ + y);
  }

 private:
  static constexpr size_t kDenseNodes = 2048;
  static constexpr std::uint64_t kEmpty = UINT64_MAX;  // no pair number: below n * n
  // Runs of eight neighbouring pair numbers share a cache line: the pairs of
  // one node looked up together stay close, and the runs are spread.
  size_t slot_of(std::uint64_t key) const
  {
    return ((size_t)(((key >> 3) * 0x9E3779B97F4A7C15ull) >> shift_) << 3 | (size_t)(key & 7)) & mask_;
  }
  void place(std::uint64_t key)
  {
    size_t k = slot_of(key);
    for (; slots_[k] != kEmpty; k = (k + 1) & mask_)
      if (slots_[k] == key) return;
    slots_[k] = key;
    ++used_;
  }
  void grow()
  {
    std::vector<std::uint64_t> old;
    old.swap(slots_);
    const size_t size = old.empty() ? 1024 : 2 * old.size();
    slots_.assign(size, kEmpty);
    mask_ = size - 1;
    shift_ = 64 - (unsigned)std::countr_zero(size) + 3;
    used_ = 0;
    for (std::uint64_t key : old)
      if (key != kEmpty) place(key);
  }
  size_t n_;
  bool dense_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint64_t> slots_;
  size_t mask_ = 0, used_ = 0;
  unsigned shift_ = 64;
};

// Node indices of an automaton: by id through a table when the ids are
// unique and not too sparse, else through a hash table.
class NodeIndex {
 public:
  void build(const std::vector<SugarNode *> &nodes)
  {
    nodes_ = &nodes;
    int top = -1;
    bool usable = true;
    for (SugarNode *x : nodes) {
      usable = usable && x->id >= 0;
      top = std::max(top, x->id);
    }
    usable = usable && (size_t)top + 1 <= 8 * nodes.size() + 1024;
    if (usable) {
      by_id_.assign((size_t)top + 1, kNone);
      for (size_t i = 0; i < nodes.size() && usable; ++i) {
        size_t &slot = by_id_[(size_t)nodes[i]->id];
        usable = slot == kNone;
        slot = i;
      }
    }
    if (!usable) {
      by_id_.clear();
      hashed_ = true;
      for (size_t i = 0; i < nodes.size(); ++i) by_ptr_[nodes[i]] = i;
    }
  }
  // kNone for a node not in the list.
  size_t find(const SugarNode *x) const
  {
    if (hashed_) {
      auto it = by_ptr_.find(x);
      return it == by_ptr_.end() ? kNone : it->second;
    }
    if (x->id < 0 || (size_t)x->id >= by_id_.size()) return kNone;
    const size_t i = by_id_[(size_t)x->id];
    return i != kNone && (*nodes_)[i] == x ? i : kNone;
  }
  static constexpr size_t kNone = SIZE_MAX;

 private:
  const std::vector<SugarNode *> *nodes_ = nullptr;
  bool hashed_ = false;
  std::vector<size_t> by_id_;
  std::unordered_map<const SugarNode *, size_t> by_ptr_;
};

// The simulation relation over node indices, its pairs in the order found.
struct SimRelation {
  SimRelation() = default;
  SimRelation(const SimRelation &) = delete;  // index points into nodes
  SimRelation &operator=(const SimRelation &) = delete;
  std::vector<SugarNode *> nodes;
  NodeIndex index;
  std::vector<std::pair<size_t, size_t>> pairs;
  PairSet found{0};
  bool holds(size_t x, size_t y) const { return found.contains(x, y); }
};

// Sorts pair numbers below top, without repeats: by 11-bit digits from the
// lowest, each pass stable (the passes of a long relation sort millions).
void sort_unique_positions(std::vector<std::uint64_t> &v, std::uint64_t top)
{
  if (v.size() < 4096) {
    std::sort(v.begin(), v.end());
  } else {
    constexpr unsigned kBits = 11;
    constexpr size_t kDigits = size_t{1} << kBits;
    std::vector<std::uint64_t> other(v.size());
    std::vector<size_t> count(kDigits);
    for (unsigned shift = 0; shift < 64 && (top >> shift) != 0; shift += kBits) {
      std::fill(count.begin(), count.end(), 0);
      for (std::uint64_t x : v) ++count[(x >> shift) & (kDigits - 1)];
      size_t at = 0;
      for (size_t &c : count) {
        const size_t here = c;
        c = at;
        at += here;
      }
      for (std::uint64_t x : v) other[count[(x >> shift) & (kDigits - 1)]++] = x;
      v.swap(other);
    }
  }
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// A queue of integers taken smallest first, where every one pushed is at
// least the last taken (a radix heap): a push is an append, and each entry
// moves to a lower bucket at most once per bit.
class MonotoneQueue {
 public:
  bool empty() const { return size_ == 0; }
  void push(std::uint64_t x)
  {
    buckets_[bucket(x)].push_back(x);
    ++size_;
    if (min_known_ && x < min_) min_ = x;
  }
  // The smallest, leaving the floor where it is (not empty).
  std::uint64_t peek()
  {
    if (!min_known_) {
      size_t b = 0;
      while (buckets_[b].empty()) ++b;
      min_ = b == 0 ? last_ : *std::min_element(buckets_[b].begin(), buckets_[b].end());
      min_known_ = true;
    }
    return min_;
  }
  // Not empty.
  std::uint64_t top()
  {
    if (buckets_[0].empty()) {
      size_t b = 1;
      while (buckets_[b].empty()) ++b;
      std::vector<std::uint64_t> &from = buckets_[b];
      last_ = *std::min_element(from.begin(), from.end());
      for (std::uint64_t x : from) buckets_[bucket(x)].push_back(x);
      from.clear();
    }
    return last_;
  }
  // After top: drops every copy of it. Peeking again would move the floor
  // past numbers still to be pushed.
  void pop_all()
  {
    size_ -= buckets_[0].size();
    buckets_[0].clear();
    min_known_ = false;
  }
  // Empty: any number may come next.
  void restart() { last_ = 0; }

 private:
  size_t bucket(std::uint64_t x) const { return x == last_ ? 0 : 64 - (size_t)std::countl_zero(x ^ last_); }
  std::vector<std::uint64_t> buckets_[65];
  std::uint64_t last_ = 0, min_ = 0;
  bool min_known_ = false;
  size_t size_ = 0;
};

// The least fixpoint: (a, b) holds when b is not accepting unless a is, and
// every edge of b is matched by an edge of a whose label is weaker and each of
// whose targets is a target of b's edge or simulates one by a pair found
// earlier. It is grown by passes over every pair (a, b), a outer and b inner
// in node order, until a pass adds nothing; the pairs keep the order in which
// they were found, which the merges follow. A pass checks only the pairs that
// may hold: in the first, those that hold with no pair at all (an edge of a
// ends among the targets of one of b's, or b has no edge); in every pass,
// those with a pair of successors found since their last check. Every other
// pair fails its check again, so skipping it changes neither the relation nor
// its order, and the cost follows the pairs that share successors instead of
// all pairs.
// With max_checks, false once the work passes it. The relation is then
// incomplete but still sound: its pairs are the first ones of the full
// relation in its order, each justified by those before it, so following
// any pair strictly goes back in the order until the two runs coincide.
bool compute_simulation(Sugar_Automaton_ptr a, SimRelation &sim, size_t max_checks = SIZE_MAX)
{
  sim.nodes.assign(a->nodes.begin(), a->nodes.end());
  const std::vector<SugarNode *> &nodes = sim.nodes;
  const size_t n = nodes.size();
  sim.index.build(nodes);
  sim.found = PairSet(n);
  std::vector<char> acc(n, 0);
  for (SugarNode *x : a->accepting) {
    const size_t i = sim.index.find(x);
    if (i != NodeIndex::kNone) acc[i] = 1;
  }
  // Edges by node (node i's are first_out[i] .. first_out[i + 1]) with their
  // targets as indices (a target outside the node list, which no live
  // automaton has, is kept as n and simulates only itself). Labels as sorted
  // literal codes (atom number, sign), numbered, so that the many label
  // comparisons below compare numbers; atoms are numbered by text, looked up
  // by address first.
  struct Out {
    size_t label;  // number of the distinct label
    size_t first, last;  // its targets in targets
  };
  std::vector<Out> outs;
  std::vector<size_t> first_out(n + 1, 0), targets;
  std::unordered_map<const char *, int> atom_by_address;
  std::unordered_map<std::string, int> atom_by_text;
  auto code = [&](const SugarLiteral &l) {
    if (l.atom == nullptr) return l.negated != 0 ? 1 : 0;
    auto it = atom_by_address.find(l.atom);
    if (it == atom_by_address.end()) {
      const int fresh = (int)atom_by_text.size() + 1;
      it = atom_by_address.emplace(l.atom, atom_by_text.emplace(l.atom, fresh).first->second).first;
    }
    return 2 * it->second + (l.negated != 0 ? 1 : 0);
  };
  const size_t kFewLabels = 16;  // searched in turn; beyond, through a map
  std::map<std::vector<int>, size_t> label_number;
  std::vector<std::vector<int>> labels;  // by number; empty is TRUE
  std::vector<int> lits;
  bool outside = false;
  std::vector<size_t> open_ended;  // nodes with an edge to no target
  for (size_t i = 0; i < n; ++i) {
    first_out[i] = outs.size();
    for (SugarEdge *e : nodes[i]->out_edges) {
      lits.clear();
      if (!is_true_label(e->label))
        for (const SugarLiteral &l : e->label) lits.push_back(code(l));
      std::sort(lits.begin(), lits.end());
      lits.erase(std::unique(lits.begin(), lits.end()), lits.end());  // a literal written twice is one
      size_t number = 0;
      if (labels.size() <= kFewLabels) {
        while (number < labels.size() && labels[number] != lits) ++number;
      } else {
        if (label_number.empty())
          for (size_t k = 0; k < labels.size(); ++k) label_number.emplace(labels[k], k);
        number = label_number.emplace(lits, labels.size()).first->second;
      }
      if (number == labels.size()) labels.push_back(lits);
      Out o{number, targets.size(), 0};
      for (SugarNode *t : e->targets) {
        const size_t ti = sim.index.find(t);
        targets.push_back(ti == NodeIndex::kNone ? n : ti);
        outside = outside || ti == NodeIndex::kNone;
      }
      o.last = targets.size();
      if (o.first == o.last && (open_ended.empty() || open_ended.back() != i)) open_ended.push_back(i);
      outs.push_back(o);
    }
  }
  first_out[n] = outs.size();
  // weaker[a * L + b]: label a holds wherever b does (a's literals are among
  // b's). Automata here have few distinct labels; the table is skipped, and
  // labels compared directly, when they have many.
  const size_t L = labels.size();
  auto weaker_direct = [&](size_t x, size_t y) {
    return std::includes(labels[y].begin(), labels[y].end(), labels[x].begin(), labels[x].end());
  };
  const bool tabled = L <= 1024;
  std::vector<char> weaker;
  if (tabled) {
    weaker.resize(L * L);
    for (size_t x = 0; x < L; ++x)
      for (size_t y = 0; y < L; ++y) weaker[x * L + y] = weaker_direct(x, y) ? 1 : 0;
  }
  auto is_weaker = [&](size_t x, size_t y) { return tabled ? weaker[x * L + y] != 0 : weaker_direct(x, y); };
  auto holds = [&](size_t x, size_t y) { return x == y || (x < n && y < n && sim.holds(x, y)); };
  // ea offers what eb offers: its label is weaker and its conjunction of
  // targets accepts at least what eb's does.
  auto matches = [&](const Out &ea, const Out &eb) {
    if (!is_weaker(ea.label, eb.label)) return false;
    for (size_t u = ea.first; u < ea.last; ++u) {
      bool found = false;
      for (size_t v = eb.first; v < eb.last; ++v)
        if (holds(targets[u], targets[v])) {
          found = true;
          break;
        }
      if (!found) return false;
    }
    return true;
  };
  // The budget counts work, not only pairs: an edge comparison of a check,
  // a predecessor pair visited after a find (nodes of many edges or many
  // predecessors made single pairs cost their product).
  size_t checks = 0;
  size_t compared = 0;  // edge comparisons, an eighth of a check each
  auto check = [&](size_t i, size_t j) {
    bool all = true;
    const size_t before = compared;
    for (size_t y = first_out[j]; y < first_out[j + 1] && all; ++y) {
      bool found = false;
      for (size_t x = first_out[i]; x < first_out[i + 1] && !found; ++x) {
        ++compared;
        found = matches(outs[x], outs[y]);
      }
      all = found;
    }
    checks += compared / 8 - before / 8;
    return all;
  };
  // A pair whose labels alone fail (some edge of j has no edge of i with a
  // weaker label) never holds: with at most 64 distinct labels this is a test
  // on label sets, made before a pair is queued.
  const bool masked = L <= 64;
  std::vector<std::uint64_t> label_set(n, 0), covered_by(masked ? L : 0, 0);
  if (masked) {
    for (size_t i = 0; i < n; ++i)
      for (size_t x = first_out[i]; x < first_out[i + 1]; ++x) label_set[i] |= std::uint64_t{1} << outs[x].label;
    for (size_t y = 0; y < L; ++y)
      for (size_t x = 0; x < L; ++x)
        if (is_weaker(x, y)) covered_by[y] |= std::uint64_t{1} << x;
  }
  // By j's distinct labels, not its edges: a pair is tested at every visit,
  // and counting nodes have many edges over few labels.
  auto labels_fit = [&](size_t i, size_t j) {
    if (!masked) return true;
    for (std::uint64_t need = label_set[j]; need != 0; need &= need - 1)
      if ((covered_by[(size_t)std::countr_zero(need)] & label_set[i]) == 0) return false;
    return true;
  };
  // Pairs that can never hold (a node by itself, an accepting node simulated
  // by a rejecting one) are never queued.
  auto candidate = [&](size_t i, size_t j) { return i != j && (!acc[j] || acc[i]) && labels_fit(i, j); };
  // Predecessors of node i, each once, in the order of i's incoming edges:
  // preds[first_pred[i] .. first_pred[i + 1]].
  // A predecessor is taken once by the node it was last taken for (a scan
  // of the list so far was quadratic in a sink's many predecessors).
  std::vector<size_t> first_pred(n + 1, 0), preds, pred_of(n, SIZE_MAX);
  for (size_t i = 0; i < n; ++i) {
    first_pred[i] = preds.size();
    for (SugarEdge *e : nodes[i]->in_edges) {
      const size_t p = sim.index.find(e->source);
      if (p == NodeIndex::kNone || pred_of[p] == i) continue;
      pred_of[p] = i;
      preds.push_back(p);
    }
  }
  first_pred[n] = preds.size();
  // First round: the pairs due, by position (a * n + b) in the full order.
  // Each pair made due is checked once at least: past the budget the
  // relation is given up before more are made (a node many others reach,
  // such as a sink, made all pairs due, quadratic before the first check).
  // Here the pairs of one b are made due together, each a once by a stamp.
  std::vector<std::uint64_t> due;
  std::vector<size_t> due_for(n, SIZE_MAX);
  auto make_due = [&](size_t i, size_t j) {
    if (due_for[i] == j || !candidate(i, j)) return;
    due_for[i] = j;
    due.push_back((std::uint64_t)i * n + j);
  };
  auto over = [&] { return due.size() > max_checks; };
  if (outside) {
    // Unseen targets all read as one index; no shortcut then.
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j)
        if (candidate(i, j)) due.push_back((std::uint64_t)i * n + j);
      if (over()) return false;
    }
  } else {
    for (size_t j = 0; j < n; ++j) {
      if (over()) return false;
      if (first_out[j] == first_out[j + 1]) {
        for (size_t i = 0; i < n; ++i) make_due(i, j);
        continue;
      }
      // A matching edge of i ends in a target of this edge of j (or nowhere).
      size_t cheapest = first_out[j], cost = SIZE_MAX;
      for (size_t y = first_out[j]; y < first_out[j + 1]; ++y) {
        size_t c = 0;
        for (size_t v = outs[y].first; v < outs[y].last; ++v) c += first_pred[targets[v] + 1] - first_pred[targets[v]];
        if (c < cost) {
          cheapest = y;
          cost = c;
        }
      }
      for (size_t v = outs[cheapest].first; v < outs[cheapest].last; ++v)
        for (size_t k = first_pred[targets[v]]; k < first_pred[targets[v] + 1]; ++k) make_due(preds[k], j);
      for (size_t i : open_ended) make_due(i, j);
    }
  }
  // Passes over the pairs in position order, each pass checking only the
  // pairs due in it: a pair found makes its predecessor pairs due, later in
  // the same pass when they lie ahead of it, else in the next pass. A pass
  // starts from its pairs sorted without copies (due, from cursor on); those
  // made due during it go to a queue (ahead), where copies are allowed and
  // dropped as they come out together. Every pair pushed lies ahead of the
  // one being checked, so the queue is monotone: a radix heap, where a
  // binary heap of the millions of pairs a find makes due spent most of the
  // simulation's time.
  sort_unique_positions(due, (std::uint64_t)n * n);
  size_t cursor = 0;
  MonotoneQueue ahead;
  std::uint64_t at = 0;  // position of the pair being checked
  std::vector<std::uint64_t> next_pass;
  auto none_due = [&] { return cursor == due.size() && ahead.empty(); };
  // False when the relation is given up: once the work has passed the budget
  // the next pair due ends it, so the walk stops as soon as one is (a pair of
  // nodes with many predecessors each made a single find quadratic).
  auto found = [&](size_t i, size_t j) {
    sim.found.insert(i, j);
    sim.pairs.emplace_back(i, j);
    checks += (first_pred[i + 1] - first_pred[i]) * (first_pred[j + 1] - first_pred[j]) / 16;
    const bool spent = checks >= max_checks;
    if (spent && (!none_due() || !next_pass.empty())) return false;
    for (size_t k = first_pred[i]; k < first_pred[i + 1]; ++k)
      for (size_t l = first_pred[j]; l < first_pred[j + 1]; ++l) {
        const size_t p = preds[k], q = preds[l];
        if (p == q) continue;
        if (!candidate(p, q) || sim.holds(p, q)) continue;
        if (spent) return false;
        const std::uint64_t pos = (std::uint64_t)p * n + q;
        if (pos > at)
          ahead.push(pos);
        else
          next_pass.push_back(pos);
      }
    return true;
  };
  for (;;) {
    while (!none_due()) {
      if (checks++ >= max_checks) return false;
      // Taking from due leaves the queue's floor below the pair checked.
      at = cursor < due.size() && (ahead.empty() || due[cursor] <= ahead.peek()) ? due[cursor] : ahead.top();
      if (cursor < due.size() && due[cursor] == at) ++cursor;
      if (!ahead.empty() && ahead.peek() == at) {
        ahead.top();
        ahead.pop_all();
      }
      const size_t i = (size_t)(at / n), j = (size_t)(at % n);
      if (!sim.holds(i, j) && check(i, j) && !found(i, j)) return false;
    }
    if (next_pass.empty()) break;
    sort_unique_positions(next_pass, (std::uint64_t)n * n);
    due.swap(next_pass);
    next_pass.clear();
    ahead.restart();
    cursor = 0;
  }
  return true;
}

// Whether each edge has one target and the labels of a node's edges exclude
// one another (each pair holds an atom in both polarities; labels sorted by
// atom, as step A leaves them). Nodes of few edges only: a node of many is
// taken as not deterministic.
const size_t kDeterministicFrom = 4096;

bool deterministic(Sugar_Automaton_ptr a)
{
  const size_t kEdges = 16;
  auto exclusive = [](SugarCube x, SugarCube y) {
    size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
      if (x[i].atom == nullptr || y[j].atom == nullptr) return false;
      const int c = strcmp(x[i].atom, y[j].atom);
      if (c == 0 && x[i].negated != y[j].negated) return true;
      if (c <= 0) ++i;
      if (c >= 0) ++j;
    }
    return false;
  };
  for (SugarNode *n : a->nodes) {
    const std::vector<SugarEdge *> &outs = n->out_edges;
    if (outs.size() > kEdges) return false;
    for (size_t i = 0; i < outs.size(); ++i) {
      if (outs[i]->targets.size() != 1) return false;
      for (size_t j = 0; j < i; ++j)
        if (!exclusive(outs[i]->label, outs[j]->label)) return false;
    }
  }
  return true;
}

// Classes of nodes of one future by partition refinement: two nodes stay
// together while both accept or neither does and their edges, each as its
// label and the set of its targets' classes, are the same sets. Such nodes
// accept the same words (a word's runs from one are matched step by step
// from the other), so a class may become one node. Where the simulation
// stops at its budget long before it is complete (counting nodes owing
// different numbers of letters simulate one another one way, in pairs
// quadratic in the nodes), this finds the merges at a cost of the edges
// times the logarithm of the nodes: a class is split only where its
// members' successors changed class, and of its parts the largest keeps
// the class, so a node changes class at most log n times.
// class_of[i] for the node at position i of nodes.
std::vector<size_t> bisimulation_classes(const std::vector<SugarNode *> &nodes, const NodeIndex &index,
                                         const std::vector<char> &acc)
{
  const size_t n = nodes.size();
  std::vector<size_t> class_of(n);
  // Members of each class and a node's place among them. All members of a
  // class share a signature but those touched since (whose successors
  // changed class): any untouched one shows the class's.
  std::vector<std::vector<size_t>> members(2);
  std::vector<size_t> place(n);
  for (size_t i = 0; i < n; ++i) {
    class_of[i] = acc[i] != 0 ? 1 : 0;
    place[i] = members[class_of[i]].size();
    members[class_of[i]].push_back(i);
  }
  // Edges by node as label numbers and target indices (edges of node i are
  // first_out[i] .. first_out[i + 1], targets of edge x first_target[x] ..
  // first_target[x + 1]); an unlisted target reads as a class of its own
  // (n and above), which never changes. Predecessors by index, each once.
  std::vector<size_t> first_out(n + 1, 0), first_target(1, 0), edge_label, target;
  std::map<std::pair<const SugarLiteral *, size_t>, size_t> label_number;
  std::unordered_map<const SugarNode *, size_t> unlisted;
  std::vector<size_t> first_pred(n + 1, 0), preds, pred_of(n, SIZE_MAX);
  for (size_t i = 0; i < n; ++i) {
    first_out[i] = edge_label.size();
    for (SugarEdge *e : nodes[i]->out_edges) {
      // Labels are interned: one text, one address (with its length, as a
      // cube may start another).
      edge_label.push_back(label_number.emplace(std::make_pair(e->label.data(), e->label.size()), label_number.size())
                               .first->second);
      for (SugarNode *t : e->targets) {
        const size_t ti = index.find(t);
        target.push_back(ti != NodeIndex::kNone ? ti : unlisted.emplace(t, n + unlisted.size()).first->second);
      }
      first_target.push_back(target.size());
    }
    first_pred[i] = preds.size();
    for (SugarEdge *e : nodes[i]->in_edges) {
      const size_t q = index.find(e->source);
      if (q == NodeIndex::kNone || pred_of[q] == i) continue;
      pred_of[q] = i;
      preds.push_back(q);
    }
  }
  first_out[n] = edge_label.size();
  first_pred[n] = preds.size();
  // Classes number fewer than n + 2.
  auto class_at = [&](size_t t) { return t < n ? class_of[t] : t + 2; };
  // A node's signature: its edges each as label, count and sorted classes,
  // in sorted order without repeats.
  std::vector<std::uint64_t> buf, sig;
  std::vector<size_t> start, order;
  auto signature = [&](size_t i) -> const std::vector<std::uint64_t> & {
    buf.clear();
    start.clear();
    for (size_t x = first_out[i]; x < first_out[i + 1]; ++x) {
      start.push_back(buf.size());
      buf.push_back(0);
      buf.push_back(edge_label[x]);
      const size_t head = buf.size();
      for (size_t v = first_target[x]; v < first_target[x + 1]; ++v) buf.push_back(class_at(target[v]));
      std::sort(buf.begin() + (std::ptrdiff_t)head, buf.end());
      buf.erase(std::unique(buf.begin() + (std::ptrdiff_t)head, buf.end()), buf.end());
      buf[start.back()] = buf.size() - start.back() - 1;
    }
    order.resize(start.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    auto range = [&](size_t k) {
      return std::make_pair(buf.begin() + (std::ptrdiff_t)start[k],
                            buf.begin() + (std::ptrdiff_t)(start[k] + 1 + buf[start[k]]));
    };
    auto less = [&](size_t x, size_t y) {
      const auto [xb, xe] = range(x);
      const auto [yb, ye] = range(y);
      return std::lexicographical_compare(xb, xe, yb, ye);
    };
    auto same = [&](size_t x, size_t y) {
      const auto [xb, xe] = range(x);
      const auto [yb, ye] = range(y);
      return std::equal(xb, xe, yb, ye);
    };
    std::sort(order.begin(), order.end(), less);
    sig.clear();
    for (size_t k = 0; k < order.size(); ++k) {
      if (k > 0 && same(order[k - 1], order[k])) continue;
      const auto [b, e] = range(order[k]);
      sig.insert(sig.end(), b, e);
    }
    return sig;
  };
  // Nodes to look at again, listed under their class.
  std::vector<std::vector<size_t>> touched(2);
  std::vector<char> is_touched(n, 1);
  std::vector<size_t> pending;
  for (size_t c = 0; c < 2; ++c) {
    touched[c] = members[c];
    if (!touched[c].empty()) pending.push_back(c);
  }
  // Groups by the hash of their signature, each checked in full.
  std::unordered_multimap<std::uint64_t, size_t> group_of;
  auto hash_of = [](const std::vector<std::uint64_t> &v) {
    std::uint64_t h = v.size();
    for (std::uint64_t x : v) h = (h ^ x) * 0x9E3779B97F4A7C15ull + (h >> 29);
    return h;
  };
  std::vector<std::vector<size_t>> groups;
  std::vector<std::vector<std::uint64_t>> group_sig;
  std::vector<size_t> moved;
  std::vector<char> is_now(n, 0);
  std::vector<size_t> now;
  while (!pending.empty()) {
    const size_t c = pending.back();
    pending.pop_back();
    now.clear();
    now.swap(touched[c]);
    for (size_t i : now) is_touched[i] = 0;
    // Emptied key by key: clearing the table wipes all its buckets.
    for (size_t g = 0; g < group_sig.size(); ++g) group_of.erase(hash_of(group_sig[g]));
    groups.clear();
    group_sig.clear();
    // The untouched members form group 0, of the signature of any of them.
    const size_t untouched = members[c].size() - now.size();
    const bool known = untouched > 0;
    for (size_t i : now) is_now[i] = 1;
    if (known) {
      size_t k = 0;
      while (is_now[members[c][k]] != 0) ++k;
      groups.emplace_back();
      group_sig.push_back(signature(members[c][k]));
    }
    for (size_t i : now) {
      const std::vector<std::uint64_t> &here = signature(i);
      // Mostly a touched node has kept its signature.
      if (known && here == group_sig[0]) {
        groups[0].push_back(i);
        continue;
      }
      const std::uint64_t h = hash_of(here);
      size_t g = groups.size();
      for (auto [it, end] = group_of.equal_range(h); it != end && g == groups.size(); ++it)
        if (group_sig[it->second] == here) g = it->second;
      if (g == groups.size()) {
        group_of.emplace(h, g);
        groups.emplace_back();
        group_sig.push_back(here);
      }
      groups[g].push_back(i);
    }
    auto size_of = [&](size_t g) { return groups[g].size() + (g == 0 && known ? untouched : 0); };
    size_t keep = 0;
    for (size_t g = 1; g < groups.size(); ++g)
      if (size_of(g) > size_of(keep)) keep = g;
    // The untouched members leave only when another part is larger, so
    // listing them costs no more than the moves.
    if (known && keep != 0 && groups.size() > 1)
      for (size_t i : members[c])
        if (is_now[i] == 0) groups[0].push_back(i);
    for (size_t i : now) is_now[i] = 0;
    if (groups.size() == 1) continue;
    moved.clear();
    for (size_t g = 0; g < groups.size(); ++g) {
      if (g == keep || groups[g].empty()) continue;
      const size_t d = members.size();
      members.emplace_back();
      touched.emplace_back();
      for (size_t i : groups[g]) {
        std::vector<size_t> &from = members[c];
        const size_t last = from.back();
        from[place[i]] = last;
        place[last] = place[i];
        from.pop_back();
        class_of[i] = d;
        place[i] = members[d].size();
        members[d].push_back(i);
        moved.push_back(i);
      }
    }
    for (size_t i : moved)
      for (size_t k = first_pred[i]; k < first_pred[i + 1]; ++k) {
        const size_t q = preds[k];
        if (is_touched[q] != 0) continue;
        is_touched[q] = 1;
        std::vector<size_t> &list = touched[class_of[q]];
        list.push_back(q);
        if (list.size() == 1) pending.push_back(class_of[q]);
      }
  }
  return class_of;
}

}  // namespace

SugarSimRel SugarAutomatonComputeSimRel(Sugar_Automaton_ptr a, size_t max_work)
{
  SimRelation sim;
  compute_simulation(a, sim, max_work);
  SugarSimRel result;
  for (const auto &[i, j] : sim.pairs) result.push_back({sim.nodes[i], sim.nodes[j]});
  return result;
}

void SugarAutomatonPruneLocsOptMethod4(Sugar_Automaton_ptr a)
{
  // Which nodes are reached is all that counts, so one work stack serves for
  // the levels of the search.
  for (SugarNode *n : a->nodes) n->aux = nullptr;
  std::vector<SugarNode *> work;
  for (const SugarTerm &t : a->initial)
    for (SugarNode *n : t)
      if (n->aux == nullptr) {
        n->aux = &s_mark;
        work.push_back(n);
      }
  while (!work.empty()) {
    SugarNode *n = work.back();
    work.pop_back();
    for (SugarEdge *e : n->out_edges)
      for (SugarNode *t : e->targets)
        if (t->aux == nullptr) {
          t->aux = &s_mark;
          work.push_back(t);
        }
  }
  std::vector<SugarNode *> &dead = work;
  for (SugarNode *n : a->nodes)
    if (n->aux == nullptr) dead.push_back(n);
  release_nodes(a, dead);
  for (SugarNode *n : a->nodes) n->aux = nullptr;
}

void SugarAutomatonPruneLocsOptMethod5(Sugar_Automaton_ptr a)
{
  std::vector<SugarNode *> nodes(a->nodes.begin(), a->nodes.end());
  // Scratch kept from node to node: the edges of the node and its groups of
  // edges with one target set (the set is that of the group's first edge).
  std::vector<SugarEdge *> outs;
  std::vector<std::vector<SugarEdge *>> group_store;
  // Released together at the end: one by one, each release searched the
  // in-edge list of a target that many nodes lead to. No edge released here
  // is looked at again.
  std::vector<SugarEdge *> dead;
  const size_t kScannedEdges = 16;
  std::map<SugarTerm, size_t> group_of;
  for (SugarNode *n : nodes) {
    size_t used = 0;
    outs.assign(n->out_edges.begin(), n->out_edges.end());
    group_of.clear();
    for (SugarEdge *e : outs) {
      SugarTargets &targets = e->targets;
      stable_sort_small(targets, [](const SugarNode *x, const SugarNode *y) { return x->id < y->id; });
      size_t kept = targets.empty() ? 0 : 1;
      for (size_t k = 1; k < targets.size(); ++k) {
        SugarNode *t = targets[k];
        if (targets[kept - 1] == t) {
          auto it = std::find(t->in_edges.begin(), t->in_edges.end(), e);
          if (it != t->in_edges.end()) t->in_edges.erase(it);
        } else {
          targets[kept++] = t;
        }
      }
      targets.resize(kept);
      // A node of many edges finds its group through a map (a scan of the
      // groups was quadratic in its edges); either way the first group with
      // these targets.
      size_t g = 0;
      if (outs.size() <= kScannedEdges) {
        while (g < used && group_store[g].front()->targets != targets) ++g;
      } else {
        g = group_of.emplace(targets.vec(), used).first->second;
      }
      if (g == used) {
        if (group_store.size() == used) group_store.emplace_back();
        group_store[used++].clear();
      }
      group_store[g].push_back(e);
    }
    for (size_t g = 0; g < used; ++g) {
      std::vector<SugarEdge *> &slots = group_store[g];
      if (slots.size() < 2) continue;  // nothing to merge with
      const SugarTerm T = slots.front()->targets.vec();
      SugarEdge *true_edge = nullptr;
      for (SugarEdge *e : slots)
        if (is_true_label(e->label)) {
          true_edge = e;
          break;
        }
      if (true_edge != nullptr) {
        for (SugarEdge *e : slots)
          if (e != true_edge) dead.push_back(e);
        continue;
      }
      bool again = true;
      bool replaced = false;
      while (again && !replaced) {
        again = false;
        for (size_t i = 0; i < slots.size() && !replaced; ++i) {
          for (size_t j = i + 1; j < slots.size() && !replaced; ++j) {
            if (slots[i] == nullptr) break;
            if (slots[j] == nullptr) continue;
            const SugarCube li = slots[i]->label;
            const SugarCube lj = slots[j]->label;
            if (li.size() == 1 && lj.size() == 1) {
              if (!same_atom(li[0], lj[0])) continue;
              if (li[0].negated == lj[0].negated) {
                dead.push_back(slots[i]);
                slots[i] = nullptr;
              } else {
                // Complementary literals: the group is taken on every letter.
                for (SugarEdge *&e : slots)
                  if (e != nullptr) {
                    dead.push_back(e);
                    e = nullptr;
                  }
                SugarAutomatonNewEdge(a, n, T, SugarLabel{{nullptr, 0}}, 0);
                replaced = true;
              }
            } else if (li.size() < lj.size() && forward_subset(li, lj)) {
              dead.push_back(slots[j]);
              slots[j] = nullptr;
            } else if (lj.size() < li.size() && forward_subset(lj, li)) {
              dead.push_back(slots[i]);
              slots[i] = nullptr;
            } else if (li.size() == lj.size()) {
              bool atoms_differ = false;
              size_t diffs = 0, pos = 0;
              for (size_t k = 0; k < li.size(); ++k) {
                if (!same_atom(li[k], lj[k])) {
                  atoms_differ = true;
                  break;
                }
                if (li[k].negated != lj[k].negated) {
                  ++diffs;
                  pos = k;
                }
              }
              if (atoms_differ || diffs >= 2) continue;
              if (diffs == 1) {
                SugarLabel resolved;
                for (size_t k = 0; k < lj.size(); ++k)
                  if (k != pos) resolved.push_back(lj[k]);
                dead.push_back(slots[i]);
                slots[i] = SugarAutomatonNewEdge(a, n, T, resolved, 0);
                dead.push_back(slots[j]);
                slots[j] = nullptr;
                again = true;
              } else {
                dead.push_back(slots[i]);
                slots[i] = nullptr;
              }
            }
          }
        }
      }
    }
    n->work_set = nullptr;
    n->work_groups = nullptr;
  }
  SugarAutomatonFreeEdges(dead);
}

bool SugarAutomatonPruneLocs(Sugar_Automaton_ptr a)
{
  return SugarAutomatonPruneLocsWithin(a, 16 * a->nodes.size() + 262144);
}

bool SugarAutomatonPruneLocsWithin(Sugar_Automaton_ptr a, size_t max_work)
{
  // A. Sorted labels without repeats, contradictions and redundant TRUE.
  {
    std::vector<SugarEdge *> dead;
    // Once per distinct cube (labels are interned): its clean form, or none
    // for a label no letter satisfies.
    std::unordered_map<const SugarLiteral *, std::pair<SugarCube, bool>> clean;
    SugarLabel l;
    for (SugarEdge *e : a->edges) {
      auto it = clean.find(e->label.data());
      if (it == clean.end()) {
        l = e->label.vec();
        stable_sort_small(l, [](const SugarLiteral &x, const SugarLiteral &y) { return compareLabelNew(x, y) < 0; });
        l.erase(std::unique(l.begin(), l.end(),
                            [](const SugarLiteral &x, const SugarLiteral &y) {
                              return compareLabelNew(x, y) == 0;
                            }),
                l.end());
        bool unsat = l[0].atom == nullptr && l[0].negated == 1;
        if (!unsat && l[0].atom == nullptr && l.size() >= 2) l.erase(l.begin());
        for (size_t k = 1; k < l.size() && !unsat; ++k) unsat = same_atom(l[k - 1], l[k]);
        it = clean.emplace(e->label.data(),
                           std::make_pair(unsat ? SugarCube() : SugarAutomatonInternCube(a, l), unsat))
                 .first;
      }
      if (it->second.second)
        dead.push_back(e);
      else
        e->label = it->second.first;
    }
    for (SugarEdge *e : dead) SugarAutomatonFreeEdge(e);
  }
  // B. An edge from a non-accepting node back to a conjunction holding itself
  // is kept: a run may take it finitely often and leave later (the loop of a
  // strong until), so dropping it would lose accepted words.
  // C. Nodes from which no accepting node is reached. An edge to no target
  // (the empty conjunction) accepts whatever follows, so its source counts as
  // reaching one.
  {
    for (SugarNode *n : a->nodes) n->aux = nullptr;
    std::vector<SugarNode *> level;
    for (SugarNode *n : a->accepting)
      if (n->aux == nullptr) {
        n->aux = &s_mark;
        level.push_back(n);
      }
    for (SugarEdge *e : a->edges)
      if (e->targets.empty() && e->source->aux == nullptr) {
        e->source->aux = &s_mark;
        level.push_back(e->source);
      }
    while (!level.empty()) {
      std::vector<SugarNode *> next;
      for (SugarNode *n : level)
        for (SugarEdge *e : n->in_edges)
          if (e->source->aux == nullptr) {
            e->source->aux = &s_mark;
            next.push_back(e->source);
          }
      level = std::move(next);
    }
    std::vector<SugarNode *> dead;
    for (SugarNode *n : a->nodes)
      if (n->aux == nullptr) dead.push_back(n);
    if (!dead.empty()) {
      const std::unordered_set<const SugarNode *> gone(dead.begin(), dead.end());
      SugarTermArray rest;
      for (const SugarTerm &t : a->initial)
        if (std::none_of(t.begin(), t.end(), [&](const SugarNode *x) { return gone.count(x) != 0; }))
          rest.push_back(t);
      a->initial = std::move(rest);
      release_nodes(a, dead);
    }
    for (SugarNode *n : a->nodes) n->aux = nullptr;
    if (a->initial.empty()) {
      // Nothing is accepted: the canonical two-node automaton says so.
      a->accepting.clear();
      while (!a->edges.empty()) SugarAutomatonFreeEdge(a->edges.back());
      while (!a->nodes.empty()) SugarAutomatonFreeNode(a->nodes.back());
      SugarNode *start = SugarAutomatonNewNode(a);
      SugarNode *end = SugarAutomatonNewNode(a);
      a->initial.push_back(SugarTerm{start});
      SugarAutomatonNewEdge(a, start, SugarTerm{end}, SugarLabel{{nullptr, 0}}, 0);
      return true;
    }
  }
  // D.
  SugarAutomatonPruneLocsOptMethod4(a);
  SugarAutomatonPruneLocsOptMethod5(a);
  // E. Nodes that simulate each other accept the same words: merge the smaller
  // id into the larger.
  // The relation of a long chain of like nodes has pairs quadratic in its
  // length and rarely a merge: the search stops at a budget of work linear
  // in the nodes. The pairs found by then are sound and serve the merges;
  // the steps after them, which cost more than the relation on nodes of
  // many edges, wait for a complete one.
  // No work for the relation: it would stop at once with no pair, so even
  // its setup is skipped.
  if (max_work == 0) return true;
  // x into y: x's incoming edges and initial terms lead to y instead.
  auto merge_into = [&](SugarNode *x, SugarNode *y) {
    std::vector<SugarEdge *> ins = x->in_edges;
    std::vector<SugarEdge *> unique_ins;
    for (SugarEdge *e : ins)
      if (std::find(unique_ins.begin(), unique_ins.end(), e) == unique_ins.end())
        unique_ins.push_back(e);
    for (SugarEdge *e : unique_ins) {
      SugarTerm t;
      for (SugarNode *z : e->targets)
        if (z != x) t.push_back(z);
      if (!term_has(t, y)) t.push_back(y);
      SugarAutomatonNewEdge(a, e->source, t, e->label, 0);
    }
    for (SugarEdge *e : unique_ins) SugarAutomatonFreeEdge(e);
    bool single_y = false;
    for (const SugarTerm &t : a->initial)
      if (t.size() == 1 && t[0] == y) single_y = true;
    SugarTermArray init;
    for (const SugarTerm &t : a->initial) {
      if (t.size() == 1 && t[0] == x) {
        if (!single_y) {
          init.push_back(SugarTerm{y});
          single_y = true;
        }
        continue;
      }
      if (t.size() > 1 && term_has(t, x)) {
        SugarTerm nt;
        if (term_has(t, y)) {
          for (SugarNode *z : t)
            if (z != x) nt.push_back(z);
        } else {
          nt = t;
          *std::find(nt.begin(), nt.end(), x) = y;
        }
        init.push_back(std::move(nt));
        continue;
      }
      init.push_back(t);
    }
    a->initial = std::move(init);
  };
  // Where the simulation stops at its budget, the nodes of one future are
  // found by partition refinement instead, each class merged into its
  // largest id.
  // True when it merged any.
  auto merge_bisimilar = [&] {
    std::vector<SugarNode *> nodes(a->nodes.begin(), a->nodes.end());
    NodeIndex index;
    index.build(nodes);
    std::vector<char> acc(nodes.size(), 0);
    for (SugarNode *x : a->accepting) {
      const size_t i = index.find(x);
      if (i != NodeIndex::kNone) acc[i] = 1;
    }
    const std::vector<size_t> class_of = bisimulation_classes(nodes, index, acc);
    std::vector<size_t> largest(nodes.size() + 2, SIZE_MAX);
    for (size_t i = 0; i < nodes.size(); ++i) {
      size_t &l = largest[class_of[i]];
      if (l == SIZE_MAX || nodes[l]->id < nodes[i]->id) l = i;
    }
    bool any = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const size_t y = largest[class_of[i]];
      if (y == i) continue;
      merge_into(nodes[i], nodes[y]);
      any = true;
    }
    if (any) {
      SugarAutomatonPruneLocsOptMethod4(a);
      SugarAutomatonPruneLocsOptMethod5(a);
    }
    return any;
  };
  // Over a large deterministic automaton two nodes simulate each other
  // exactly when they are of one class: their edges' labels are then the
  // same cubes (a weaker label of one node's edge, matched back by a weaker
  // one still, is the same edge's), their targets again such a pair. The
  // classes are the whole reduction there (no conjunctions to thin, no edge
  // another one covers), where the relation spent its budget on the pairs
  // that share a successor (every node and the sink of a complement).
  if (a->nodes.size() >= kDeterministicFrom && deterministic(a)) return merge_bisimilar();
  SimRelation sim;
  const bool complete = compute_simulation(a, sim, max_work);
  if (!complete && sim.pairs.empty()) return merge_bisimilar();
  std::vector<char> merged(sim.nodes.size(), 0);
  bool any = false;
  for (const auto &[xi, yi] : sim.pairs) {
    SugarNode *x = sim.nodes[xi], *y = sim.nodes[yi];
    if (x->id >= y->id || merged[xi] != 0 || merged[yi] != 0) continue;
    if (!sim.holds(yi, xi)) continue;
    merged[xi] = 1;
    merge_into(x, y);
    any = true;
  }
  // F.
  SugarAutomatonPruneLocsOptMethod4(a);
  if (!complete) return merge_bisimilar() || any;
  SugarAutomatonPruneLocsOptMethod5(a);
  // The relation still speaks of nodes released above; only pairs of live
  // nodes count. No node was made since the relation was computed.
  std::vector<char> alive(sim.nodes.size(), 0);
  for (SugarNode *x : a->nodes) {
    const size_t i = sim.index.find(x);
    if (i != NodeIndex::kNone) alive[i] = 1;
  }
  auto index_of = [&](SugarNode *x) {
    const size_t i = sim.index.find(x);
    return i == NodeIndex::kNone || alive[i] == 0 ? SIZE_MAX : i;
  };
  auto live_holds = [&](size_t x, size_t y) { return x != SIZE_MAX && y != SIZE_MAX && sim.holds(x, y); };
  // G. In a conjunction holding x and a node y that x simulates, x is implied.
  // Edges are independent of each other here, so each edge takes the pairs
  // among its own targets, in the relation's order.
  {
    std::unordered_map<std::uint64_t, size_t> position;  // of a live pair among the live pairs
    bool positioned = false;
    const std::uint64_t n = sim.nodes.size();
    std::vector<std::pair<size_t, std::pair<SugarNode *, SugarNode *>>> pairs;
    std::vector<size_t> idx;
    for (SugarEdge *e : a->edges) {
      if (e->targets.size() < 2) continue;
      if (!positioned) {
        size_t k = 0;
        for (const auto &[x, y] : sim.pairs)
          if (alive[x] != 0 && alive[y] != 0) position.emplace(x * n + y, k++);
        positioned = true;
      }
      idx.clear();
      for (SugarNode *x : e->targets) idx.push_back(index_of(x));
      pairs.clear();
      for (size_t u = 0; u < idx.size(); ++u)
        for (size_t v = 0; v < idx.size(); ++v) {
          if (e->targets[u] == e->targets[v] || !live_holds(idx[u], idx[v])) continue;
          pairs.push_back({position.at(idx[u] * n + idx[v]), {e->targets[u], e->targets[v]}});
        }
      std::sort(pairs.begin(), pairs.end());
      pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
      for (const auto &[pos, p] : pairs) {
        (void)pos;
        SugarNode *x = p.first, *y = p.second;
        if (!term_has(e->targets, x) || !term_has(e->targets, y)) continue;
        e->targets.erase(std::remove(e->targets.begin(), e->targets.end(), x), e->targets.end());
        x->in_edges.erase(std::remove(x->in_edges.begin(), x->in_edges.end(), e), x->in_edges.end());
      }
    }
  }
  // H. An edge whose every word another edge of the node also takes.
  for (SugarNode *n : a->nodes) {
    std::vector<SugarEdge *> redundant;
    auto is_redundant = [&](SugarEdge *e) {
      return std::find(redundant.begin(), redundant.end(), e) != redundant.end();
    };
    for (SugarEdge *e1 : n->out_edges) {
      for (SugarEdge *e2 : n->out_edges) {
        if (e2 == e1 || is_redundant(e2)) continue;
        const SugarCube l1 = e1->label, l2 = e2->label;
        bool stronger = l2[0].atom == nullptr ||
                        (l1[0].atom != nullptr && l1.size() >= l2.size() && forward_subset(l2, l1));
        if (!stronger) continue;
        bool covered = false;
        for (SugarNode *t1 : e1->targets) {
          const size_t i1 = index_of(t1);
          bool all = true;
          for (SugarNode *t2 : e2->targets)
            if (!live_holds(index_of(t2), i1)) {
              all = false;
              break;
            }
          if (all) {
            covered = true;
            break;
          }
        }
        if (covered) {
          redundant.push_back(e1);
          break;
        }
      }
    }
    for (SugarEdge *e : redundant) SugarAutomatonFreeEdge(e);
  }
  // I.
  SugarAutomatonPruneLocsOptMethod4(a);
  return true;
}
