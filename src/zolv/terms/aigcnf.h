// The two CNF conversions of an AIG cone for a literal sink: the Tseitin
// conversion with maximal trees of unshared and uncomplemented AND nodes
// merged into one wide gate, and the conversion by technology mapping onto
// cuts of at most four leaves whose functions are written as sum-of-products
// covers (after Een, Mishchenko and Soerensson, "Applying logic synthesis for
// speeding up SAT"). Both are incremental: a node with a literal is an input.
#pragma once

#include <vector>

#include "zolv/terms/aigmanager.h"

namespace zolv {

namespace aigcnf_detail {

inline AigManager::Lit node_of(AigManager::Lit a) { return a & ~std::uint64_t(1); }
inline bool is_and(AigManager::Lit a) { return AigManager::aig_node(a)->right != 0; }

// Parent counts inside the cone of root; nodes with a literal are counted
// but not entered, so a call costs only the part not converted yet.
template <class Sink>
void cone_parents(AigManager::Lit root, Sink& sink, AigManager::ParentMap& parents)
{
  hsh::HashSet<std::uint64_t> visited;
  std::vector<AigManager::Lit> stack{node_of(root)};
  parents[node_of(root)] = 0;
  while (!stack.empty()) {
    AigManager::Lit n = stack.back();
    stack.pop_back();
    if (!visited.insert(n).second) continue;
    const Aig_* x = AigManager::aig_node(n);
    if (!x->right || sink.lit(n)) continue;
    for (AigManager::Lit c : {node_of(x->left), node_of(x->right)}) {
      ++parents[c];
      stack.push_back(c);
    }
  }
}

// The literal of a handle, giving a leaf node one first; the constant node
// gets a literal forced true.
template <class Sink>
int leaf_lit(AigManager::Lit h, Sink& sink)
{
  AigManager::Lit n = node_of(h);
  int l = sink.lit(n);
  if (!l) {
    l = sink.give(n);
    if (!is_and(n) && AigManager::aig_var_index(n) == 0) sink.emit(std::vector<int>{l});
  }
  return (h & 1) ? -l : l;
}

}  // namespace aigcnf_detail

template <class Sink>
void AigManager::aig2cnf_tseitin(Lit root, Sink& sink)
{
  using namespace aigcnf_detail;
  ParentMap parents;
  cone_parents(root, sink, parents);
  std::vector<Lit> work{root}, walk, leaves;
  std::vector<int> clause;
  while (!work.empty()) {
    const Lit n = node_of(work.back());
    if (sink.lit(n)) {
      work.pop_back();
      continue;
    }
    const Aig_* x = aig_node(n);
    if (!x->right) {
      leaf_lit(n, sink);
      work.pop_back();
      continue;
    }
    // Inputs that need literals first: variables, complemented edges and
    // shared nodes end the gate.
    bool ready = true;
    walk.assign({x->left, x->right});
    while (!walk.empty()) {
      const Lit h = walk.back();
      walk.pop_back();
      const Lit g = node_of(h);
      if (sink.lit(g)) continue;
      if (!is_and(g) || (h & 1) || is_shared(g, parents)) {
        work.push_back(h);
        ready = false;
      } else {
        walk.push_back(aig_node(g)->left);
        walk.push_back(aig_node(g)->right);
      }
    }
    if (!ready) continue;
    leaves.clear();
    walk.assign({n});
    while (!walk.empty()) {
      const Lit h = walk.back();
      walk.pop_back();
      const Lit g = node_of(h);
      if (sink.lit(g) || (h & 1) || !is_and(g) || (g != n && is_shared(g, parents))) {
        leaves.push_back(h);
      } else {
        // Right pushed first, so leaves come out left to right.
        walk.push_back(aig_node(g)->right);
        walk.push_back(aig_node(g)->left);
      }
    }
    const int v = sink.give(n);
    for (Lit h : leaves) {
      clause.assign({-v, leaf_lit(h, sink)});
      sink.emit(clause);
    }
    clause.assign({v});
    for (Lit h : leaves) clause.push_back(-leaf_lit(h, sink));
    sink.emit(clause);
    work.pop_back();
  }
  sink.set_root(leaf_lit(root, sink));
}

template <class Sink>
void AigManager::aig2cnf_ls(Lit root, Sink& sink)
{
  using namespace aigcnf_detail;
  const SopTable& sop = sop_table();
  ParentMap parents;
  cone_parents(root, sink, parents);
  const std::size_t limit = cnf_cut_limit(parents.size());
  sink.note_cut_limit(limit);
  CutMap cuts;
  {
    Cut c;
    init_cut(d_true, c);
    cuts[node_of(d_true)].push_back(c);
  }
  std::vector<Lit> stack{node_of(root)};
  std::vector<Cut> list;
  while (!stack.empty()) {
    const Lit n = stack.back();
    if (cuts.find(n) != cuts.end()) {
      stack.pop_back();
      continue;
    }
    const Aig_* x = aig_node(n);
    Cut trivial;
    init_cut(n, trivial);
    if (!x->right || sink.lit(n)) {
      cuts[n].push_back(trivial);
      stack.pop_back();
      continue;
    }
    const Lit l = node_of(x->left), r = node_of(x->right);
    const bool hl = cuts.find(l) != cuts.end(), hr = cuts.find(r) != cuts.end();
    if (!hl || !hr) {
      if (!hl) stack.push_back(l);
      if (!hr) stack.push_back(r);
      continue;
    }
    list.clear();
    list.push_back(trivial);
    const std::vector<Cut>& A = cuts.find(l)->second;
    const std::vector<Cut>& B = cuts.find(r)->second;
    for (std::size_t i = 0; i < A.size() && list.size() < limit; ++i)
      for (std::size_t j = 0; j < B.size() && list.size() < limit; ++j) {
        Cut m;
        if (!merge_cuts(A[i], B[j], m) || filter_cut(m, list)) continue;
        cut_compute_truth_table(m, A[i], (x->left & 1) != 0, B[j], (x->right & 1) != 0);
        if (cut_minimize_support(m, false) && filter_cut(m, list)) continue;
        list.push_back(m);
      }
    sink.note_cuts(list.size());
    cuts[n] = list;
    stack.pop_back();
  }
  compute_best_cuts(stack, root, cuts, parents, sop);
  std::vector<Lit> nodes;
  get_nodes_in_mapping(stack, root, cuts, parents, nodes);
  std::vector<int> clause;
  for (std::size_t k = nodes.size(); k-- > 0;) {
    const Lit n = nodes[k];
    const Cut& c = cuts.find(n)->second.front();
    // A node converted before keeps only its trivial cut: nothing to add.
    if (c.size == 1 && c.leaves[0] == n) continue;
    int v = sink.lit(n);
    if (!v) v = sink.give(n);
    if (c.size == 0) {
      clause.assign({c.truth ? v : -v});
      sink.emit(clause);
      continue;
    }
    int leaf[4] = {0, 0, 0, 0};
    for (int i = 0; i < c.size; ++i) leaf[i] = leaf_lit(c.leaves[i], sink);
    for (int pass = 0; pass < 2; ++pass) {
      const std::uint16_t tt = pass ? c.truth : static_cast<std::uint16_t>(~c.truth);
      for (unsigned char code : sop[tt]) {
        clause.assign({pass ? v : -v});
        static const int weight[4] = {27, 9, 3, 1};
        for (int i = 0; i < c.size; ++i) {
          const int digit = (code / weight[i]) % 3;
          if (digit == 0) clause.push_back(leaf[i]);
          if (digit == 1) clause.push_back(-leaf[i]);
        }
        sink.emit(clause);
      }
    }
  }
  sink.set_root(leaf_lit(root, sink));
}

}  // namespace zolv
