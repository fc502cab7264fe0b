// Timed copies of a model's formulas for engines that reason about several
// steps at once: at_time(e, k) reads every current-state variable and input
// of e at step k and every next-state variable at step k + 1; untime maps a
// timed expression back. One iterative depth-first traversal with a cache
// per direction, so each node is timed once per step.
#pragma once

#include <unordered_map>
#include <vector>

#include "zolv/ic3/modelmanager.h"

namespace zolv::ic3 {

class Unroller {
 public:
  // Node key to its timed copies by step (0: not made yet).
  struct TimeCache {
    std::unordered_map<Expr, std::vector<Expr>> map;
    Expr get(Expr key, int k) const
    {
      auto it = map.find(key);
      return it == map.end() || it->second.size() <= static_cast<std::size_t>(k) ? 0 : it->second[k];
    }
    void put(Expr key, int k, Expr value)
    {
      std::vector<Expr>& v = map[key];
      if (v.size() <= static_cast<std::size_t>(k)) v.resize(static_cast<std::size_t>(k) + 1, 0);
      v[static_cast<std::size_t>(k)] = value;
    }
  };
  // Node key to one image.
  struct ExprCache {
    std::unordered_map<Expr, Expr> map;
    Expr get(Expr key, int) const
    {
      auto it = map.find(key);
      return it == map.end() ? 0 : it->second;
    }
    void put(Expr key, int, Expr value) { map[key] = value; }
  };

  explicit Unroller(ModelManager* model) : d_model(model) {}
  virtual ~Unroller() = default;
  Unroller(const Unroller&) = delete;
  Unroller& operator=(const Unroller&) = delete;

  Expr at_time(Expr e, int k);
  // The copy of a leaf at step k if one was made, else 0; makes nothing.
  Expr made_at_time(Expr leaf, int k) const
  {
    Expr t = d_time.get(leaf & ~Expr(1), k);
    return t && (leaf & 1) ? AigManager::aig_not(t) : t;
  }
  Expr untime(Expr e);
  // Leaf mappings; they receive node keys of leaves that the cache does not
  // hold for that step.
  virtual Expr at_time_var(Expr var, int k);
  virtual Expr untime_var(Expr var, int k)
  {
    (void)k;
    return var;
  }

 protected:
  Expr do_at_time(Expr e, int k);
  Expr do_untime(Expr e);
  // The traversal shared by both directions: leaves through op, conjunctions
  // rebuilt from their children's images; the constant node is its own
  // image at every step.
  template <class Cache, class Obj>
  Expr do_process(Expr e, int a, Cache& cache, Obj* obj, Expr (Obj::*op)(Expr, int));

  ModelManager* d_model;
  TimeCache d_time;
  ExprCache d_untime;
  std::vector<Expr> d_stack;
};

template <class Cache, class Obj>
Expr Unroller::do_process(Expr e, int a, Cache& cache, Obj* obj, Expr (Obj::*op)(Expr, int))
{
  AigManager* aig = d_model->get_aig_manager();
  const Expr truth = aig->aig_true();
  auto key = [](Expr x) { return x & ~Expr(1); };
  auto image = [&](Expr x) -> Expr {
    Expr img = cache.get(key(x), a);
    if (!img) return 0;
    return AigManager::aig_is_negated(x) ? AigManager::aig_not(img) : img;
  };
  d_stack.clear();
  d_stack.push_back(key(e));
  while (!d_stack.empty()) {
    Expr n = d_stack.back();
    if (cache.get(n, a)) {
      d_stack.pop_back();
      continue;
    }
    if (AigManager::aig_is_leaf(n)) {
      d_stack.pop_back();
      // Timing the constant as a variable would change what a formula that
      // is simply true or false means at a step.
      cache.put(n, a, n == truth ? truth : (obj->*op)(n, a));
      continue;
    }
    const Aig_* node = AigManager::aig_node(n);
    Expr ca = node->left, cb = node->right;
    Expr ib = image(cb), ia = image(ca);
    if (!ib) d_stack.push_back(key(cb));
    if (ia && ib) {
      d_stack.pop_back();
      cache.put(n, a, aig->aig_and(ia, ib));
    } else if (!ia) {
      d_stack.push_back(key(ca));
    }
  }
  return image(e);
}

}  // namespace zolv::ic3
