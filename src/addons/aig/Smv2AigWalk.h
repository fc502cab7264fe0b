// The rewrite both AIGER encodings run over expressions: bottom-up with an
// explicit stack, each node rewritten once per context (under next or not).
#ifndef QORVY_ADDONS_AIG_SMV2AIGWALK_H
#define QORVY_ADDONS_AIG_SMV2AIGWALK_H

#include <unordered_map>
#include <vector>

#include "core/node/node.h"

// leaf(n, under, out) rewrites n without its children and answers true, or
// answers false to have them rewritten. A NEXT node that is no leaf has its
// child rewritten under next and becomes at_next(child's rewrite); constants
// stay; any other node is rebuilt from its two rewritten children.
template <class Leaf, class AtNext>
node_ptr smv2aig_rewrite(NodeMgr_ptr nodes, node_ptr root, Leaf leaf, AtNext at_next)
{
  std::unordered_map<node_ptr, node_ptr> memo[2];
  struct Frame {
    node_ptr n;
    bool under;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false, false}};
  std::vector<node_ptr> res;
  while (!stack.empty()) {
    Frame &f = stack.back();
    node_ptr n = f.n;
    const bool under = f.under;
    if (n == nullptr) {
      res.push_back(nullptr);
      stack.pop_back();
      continue;
    }
    auto hit = memo[under].find(n);
    if (hit != memo[under].end()) {
      res.push_back(hit->second);
      stack.pop_back();
      continue;
    }
    const int t = node_get_type(n);
    node_ptr out = n;
    const bool constant = t == FAILURE || t == FALSE || t == TRUE || t == NUMBER;
    if (!leaf(n, under, out) && !constant) {
      if (!f.expanded) {
        f.expanded = true;
        if (t != NEXT) stack.push_back({cdr(n), under, false});
        stack.push_back({car(n), t == NEXT || under, false});
        continue;
      }
      if (t == NEXT) {
        out = at_next(res.back());
        res.pop_back();
      }
      else {
        node_ptr r = res.back();
        res.pop_back();
        node_ptr l = res.back();
        res.pop_back();
        out = (l == car(n) && r == cdr(n)) ? n : NodeMgr_find_node(nodes, t, l, r);
      }
    }
    memo[under][n] = out;
    res.push_back(out);
    stack.pop_back();
  }
  return res.back();
}

#endif
