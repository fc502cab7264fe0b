// The traversals of the CNF conversions, members of AigManager generic over
// the clause sink: fanout counts, cut enumeration, the choice of cuts by
// area flow, the collection of mapped nodes, and the two conversions (the
// collapsing Tseitin conversion and the cut-based one). A labelled node, a
// variable and the constant are leaves of every traversal, which makes the
// conversions incremental. No traversal recurses.
//
// The sink provides: has_label(node), set_label(node), begin_clause(),
// add_literal(node, negate), end_clause(), toplevel_literal(node, negate).
#pragma once

#include <algorithm>

#include "pelkor/aig.h"

namespace pelkor {

namespace cnfmap_detail {
// Marks of the traversals of one conversion, which share the seen map.
constexpr uint8_t kParents = 1, kMapped = 2, kCuts = 3, kBest = 4;
}  // namespace cnfmap_detail

// Counts, for each node in the cone of root, the edges that reach it from inside the cone. A node
// is marked when pushed, so it is expanded at most once, and its count is zeroed at that moment.
// Labelled nodes are counted but not entered. The counts later decide which AND nodes may be
// collapsed and weigh the cuts.
template <class Sink>
void AigManager::find_parents(AigList &stack, AigLit root, AigIdMap<int32_t> &parents, SeenMap &seen, Sink &sink)
{
  using namespace cnfmap_detail;
  const AigLit r = aig_regular(root);
  stack.clear();
  parents[r] = 0;
  seen.set(r, kParents);
  stack.push_back(r);
  while (!stack.empty()) {
    AigLit n = stack.back();
    stack.pop_back();
    if (!aig_is_and(n) || sink.has_label(n)) continue;
    const AigLit l = aig_regular(aig_left(n)), rc = aig_regular(aig_right(n));
    // A node that is both children has n as one parent.
    const int nchildren = l == rc ? 1 : 2;
    for (int k = 0; k < nchildren; k++) {
      const AigLit c = k == 0 ? l : rc;
      if (seen.get(c) != kParents) {
        seen.set(c, kParents);
        parents[c] = 0;
        stack.push_back(c);
      }
      parents[c] += 1;
    }
  }
}

// Lists the cuts of each node bottom-up. A node stays on the stack until both children carry the
// mark kCuts; it may be pushed twice, and the second visit just pops it.
template <class Sink>
void AigManager::find_cuts(AigList &stack, AigLit root, CutMap &cuts,
                           AigIdMap<int32_t> &parents, int max_cuts, bool filter, SeenMap &seen, Sink &sink)
{
  using namespace cnfmap_detail;
  (void)parents;
  // The limit includes the trivial cut, so the default of 10 leaves room for nine merged ones.
  const size_t limit = max_cuts <= 0 ? 10 : static_cast<size_t>(max_cuts);
  cuts[true_lit].assign(1, empty_cut());
  stack.clear();
  stack.push_back(aig_regular(root));
  while (!stack.empty()) {
    AigLit n = stack.back();
    if (seen.get(n) == kCuts) {
      stack.pop_back();
      continue;
    }
    if (!aig_is_and(n) || sink.has_label(n)) {
      stack.pop_back();
      seen.set(n, kCuts);
      // The constant gets a cut without leaves, so it takes up no input of a merged cut.
      cuts[n].assign(1, n == true_lit ? empty_cut() : trivial_cut(n));
      continue;
    }
    const AigLit l = aig_left(n), r = aig_right(n);
    bool pushed = false;
    if (seen.get(l) != kCuts) stack.push_back(aig_regular(l)), pushed = true;
    if (seen.get(r) != kCuts) stack.push_back(aig_regular(r)), pushed = true;
    if (pushed) continue;
    stack.pop_back();
    seen.set(n, kCuts);
    // n's list first: growing the map for n's id (above its children's)
    // leaves the children's lists in place.
    CutList &list = cuts[n];
    const CutList &la = cuts[l];
    const CutList &lb = cuts[r];
    list.clear();
    list.reserve(limit);
    list.push_back(trivial_cut(n));
    bool full = false;
    // The children's trivial cuts stand first in their lists, so the pair of n's two children is
    // tried before the limit can end the loops.
    for (size_t i = 0; i < la.size() && !full; i++)
      for (size_t j = 0; j < lb.size() && !full; j++) {
        Cut c;
        if (!merge_cuts(la[i], lb[j], c)) continue;
        if (filter) {
          // Filtering comes before the truth table, which is then not computed for a cut that is
          // dropped.
          if (filter_cut(c, list)) continue;
          c.truth = cut_compute_truth_table(c, la[i], aig_sign(l), lb[j], aig_sign(r));
          // A smaller cut may now dominate others of the list; it is kept
          // whatever the check says.
          if (cut_minimize_support(c, true)) filter_cut(c, list);
        } else {
          c.truth = cut_compute_truth_table(c, la[i], aig_sign(l), lb[j], aig_sign(r));
        }
        list.push_back(c);
        full = list.size() >= limit;
      }
  }
}

// Chooses one cut per AND node, children first, because the cost of a cut reads the areas of nodes
// below. Lower cost wins, and among equal costs the larger refs.
template <class Sink>
void AigManager::compute_best_cuts(AigList &stack, AigLit root, CutMap &cuts,
                                   AigIdMap<int32_t> &parents, const SopCovers &covers, AigIdMap<uint32_t> &area,
                                   SeenMap &seen, Sink &sink)
{
  using namespace cnfmap_detail;
  stack.clear();
  stack.push_back(aig_regular(root));
  while (!stack.empty()) {
    AigLit n = stack.back();
    if (seen.get(n) == kBest) {
      stack.pop_back();
      continue;
    }
    if (!aig_is_and(n) || sink.has_label(n)) {
      area[n] = 1;
      seen.set(n, kBest);
      stack.pop_back();
      continue;
    }
    CutList &list = cuts[n];
    if (list.size() == 1) {
      area[n] = 1;
      seen.set(n, kBest);
      stack.pop_back();
      continue;
    }
    bool pushed = false;
    if (seen.get(aig_left(n)) != kBest) stack.push_back(aig_regular(aig_left(n))), pushed = true;
    if (seen.get(aig_right(n)) != kBest) stack.push_back(aig_regular(aig_right(n))), pushed = true;
    if (pushed) continue;
    stack.pop_back();
    seen.set(n, kBest);
    // The first cut (the trivial one) is never chosen.
    size_t best = 1;
    uint32_t best_refs = 0;
    uint32_t best_cost = get_area_flow_cost(list[1], parents, area, covers, best_refs);
    for (size_t i = 2; i < list.size(); i++) {
      uint32_t refs = 0;
      uint32_t cost = get_area_flow_cost(list[i], parents, area, covers, refs);
      if (cost < best_cost || (cost == best_cost && refs > best_refs)) {
        best = i;
        best_cost = cost;
        best_refs = refs;
      }
    }
    area[n] = best_cost + 1;
    // The chosen cut moves to position 0, where get_nodes_in_mapping and the clause writer expect
    // it. This displaces the trivial cut, so it must not happen before find_cuts has finished with
    // the lists.
    std::swap(list[0], list[best]);
  }
}

// Follows only the leaves of the chosen cuts from root down. AND nodes hidden inside a cut are not
// listed unless another chosen cut has them as a leaf, and so get no variable.
template <class Sink>
void AigManager::get_nodes_in_mapping(AigList &stack, AigLit root, CutMap &cuts,
                                      AigIdMap<int32_t> &parents, AigList &list, SeenMap &seen, Sink &sink)
{
  using namespace cnfmap_detail;
  (void)parents;
  stack.clear();
  stack.push_back(aig_regular(root));
  while (!stack.empty()) {
    AigLit n = stack.back();
    stack.pop_back();
    if (seen.get(n) == kMapped) continue;
    seen.set(n, kMapped);
    if (!aig_is_and(n) || sink.has_label(n)) continue;
    list.push_back(n);
    const Cut &c = cuts[n][0];
    for (int i = 0; i < c.size; i++) stack.push_back(c.leaves[i]);
  }
  std::sort(list.begin(), list.end(), RevAigId_lt());
}

// Tells whether the leaves of n's conjunction all have labels. If not, it pushes the missing ones
// on the caller's stack above n, so that they are converted first and n is tried again. Its test
// for descending must agree with the one that gathers the leaves in aig2cnf, or a clause could use
// a leaf without a label.
template <class Sink>
bool AigManager::do_collapse(AigLit n, CnfData data, Sink &sink)
{
  AigList &work = data->work;
  work.clear();
  work.push_back(aig_left(n));
  work.push_back(aig_right(n));
  bool answer = true;
  while (!work.empty()) {
    AigLit c = work.back();
    work.pop_back();
    if (sink.has_label(aig_regular(c))) continue;
    if (!aig_sign(c) && aig_is_and(c) && data->parents[c] <= 1) {
      work.push_back(aig_left(c));
      work.push_back(aig_right(c));
    } else {
      data->stack.push_back(aig_regular(c));
      answer = false;
    }
  }
  return answer;
}

template <class Sink>
void AigManager::aig2cnf(AigLit root, Sink &sink, CnfData data)
{
  data->reset(next_id, false);
  find_parents(data->stack, root, data->parents, data->seen, sink);
  AigList &stack = data->stack;
  stack.clear();
  stack.push_back(aig_regular(root));
  while (!stack.empty()) {
    AigLit n = stack.back();
    if (sink.has_label(n)) {
      stack.pop_back();
      continue;
    }
    if (!aig_is_and(n)) {
      // The node stays on the stack; the next round finds its label and pops it.
      sink.set_label(n);
      continue;
    }
    if (!do_collapse(n, data, sink)) continue;
    // The leaves of n's conjunction: the tree of unlabelled, uncomplemented
    // single-fanout AND nodes below n.
    AigList &work = data->work;
    AigList &leaves = data->collapse_leaves;
    work.assign(1, n);
    leaves.clear();
    while (!work.empty()) {
      AigLit c = work.back();
      work.pop_back();
      // The exception for n is needed because n itself may have several parents or be the root,
      // while a shared node below it must keep its own variable.
      if (!sink.has_label(aig_regular(c)) && !aig_sign(c) && aig_is_and(c) && (c == n || data->parents[c] < 2)) {
        work.push_back(aig_left(c));
        work.push_back(aig_right(c));
      } else {
        leaves.push_back(c);
      }
    }
    // The label must exist before the clauses, as add_literal reads it.
    sink.set_label(n);
    // For n = a and not b and c, these are (-n a), (-n -b) and (-n c); the clause after the loop
    // is (n -a b -c).
    for (AigLit l : leaves) {
      sink.begin_clause();
      sink.add_literal(n, true);
      sink.add_literal(aig_regular(l), aig_sign(l));
      sink.end_clause();
    }
    sink.begin_clause();
    sink.add_literal(n, false);
    for (AigLit l : leaves) sink.add_literal(aig_regular(l), !aig_sign(l));
    sink.end_clause();
  }
  sink.toplevel_literal(aig_regular(root), aig_sign(root));
}

template <class Sink>
void AigManager::aig2cnf_ls(AigLit root, Sink &sink, CnfData data, int max_cuts, bool filter)
{
  data->reset(next_id, false);
  if (sop_covers == nullptr) sop_covers = &shared_sop_covers();
  const SopCovers &covers = *sop_covers;
  // The four passes depend on this order: cut costs need the parent counts and the cut lists, and
  // the mapping needs the chosen cuts. Each pass tests for its own mark, so the marks of an
  // earlier one count as unvisited.
  find_parents(data->stack, root, data->parents, data->seen, sink);
  find_cuts(data->stack, root, data->cuts, data->parents, max_cuts, filter, data->seen, sink);
  compute_best_cuts(data->stack, root, data->cuts, data->parents, covers, data->area, data->seen, sink);
  AigList &work = data->work;
  work.clear();
  get_nodes_in_mapping(data->stack, root, data->cuts, data->parents, work, data->seen, sink);
  for (size_t k = work.size(); k-- > 0;) {
    const AigLit n = work[k];
    // A labelled node is skipped here, so the backward walk has to reach an AND leaf before any
    // node whose cut uses it. Labelled first as a leaf below, it would lose its defining clauses.
    if (sink.has_label(n)) continue;
    sink.set_label(n);
    const Cut &c = data->cuts[n][0];
    // The function is constant, and a unit clause fixes n: (-n) for an all-zero truth table, (n)
    // otherwise.
    if (c.size == 0) {
      sink.begin_clause();
      sink.add_literal(n, c.truth == 0);
      sink.end_clause();
      continue;
    }
    // Cubes of the off-set imply not n, cubes of the on-set imply n.
    for (int side = 0; side < 2; side++) {
      // The complement is computed as an int; the cast drops the upper bits so that f is again a
      // 16-bit table index.
      const uint16_t f = side == 0 ? static_cast<uint16_t>(~c.truth) : c.truth;
      for (uint8_t g : covers[f]) {
        sink.begin_clause();
        sink.add_literal(n, side == 0);
        unsigned code = g;
        // A cube is four base-3 digits, leaf 3 in the lowest: 2 means absent, 1 that the leaf is
        // true in the cube, 0 that it is false. The clause holds the negated cube. Code 44 yields
        // 2, 2, 1, 1 for leaves 3 to 0, so on the on-set side it becomes (n -leaf1 -leaf0).
        for (int p = 3; p >= 0; p--) {
          const unsigned digit = code % 3;
          code /= 3;
          if (digit == 2 || p >= c.size) continue;
          const AigLit leaf = c.leaves[p];
          if (!sink.has_label(leaf)) sink.set_label(leaf);
          sink.add_literal(leaf, digit == 1);
        }
        sink.end_clause();
      }
    }
  }
  // A root that is not an AND node is not in the mapping, so it may still lack a label here.
  if (!sink.has_label(aig_regular(root))) sink.set_label(aig_regular(root));
  sink.toplevel_literal(aig_regular(root), aig_sign(root));
}

}  // namespace pelkor
