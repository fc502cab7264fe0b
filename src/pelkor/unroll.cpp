// Unrolling with an explicit work stack of (node, frame) keys, so deep
// circuits and long unrollings do not exhaust the call stack.
#include "pelkor/unroll.h"

#include <stdexcept>

namespace pelkor {

ModelUnroll::ModelUnroll(Model *m, bool own)
    : model(m), use_own_aig(own), fresh_var_index(m->next_var_index)
{
}

AigLit ModelUnroll::unroll(unsigned long lit, int frame)
{
  if (frame < 0) throw std::invalid_argument("unroll: negative time frame");
  AigManager &target = *target_aig();
  const AigLit model_true = model->aig_manager->aig_true();
  auto cached = [&](AigLit n, int32_t f) -> const AigLit * {
    auto it = cache.find(Key{n, f});
    return it == cache.end() ? nullptr : &it->second;
  };
  auto signed_as = [](AigLit x, AigLit img) { return aig_sign(x) ? aig_not(img) : img; };
  // A variable at frame 0 is the variable of the same index in the target;
  // an input at a later frame is a new variable of its own.
  auto free_var = [&](AigLit n, int32_t f) -> AigLit {
    if (f == 0) return use_own_aig ? own_aig.aig_var(aig_var_index(n)) : n;
    if (use_own_aig) {
      if (fresh_var_index == INT32_MAX) throw std::overflow_error("unroll: no variable index left");
      return own_aig.aig_var(fresh_var_index++);
    }
    return model->fresh_var();
  };

  stack_nodes_.clear();
  stack_frames_.clear();
  stack_nodes_.push_back(aig_regular(lit));
  stack_frames_.push_back(frame);
  auto pop = [&] {
    stack_nodes_.pop_back();
    stack_frames_.pop_back();
  };
  auto push = [&](AigLit n, int32_t f) {
    stack_nodes_.push_back(n);
    stack_frames_.push_back(f);
  };
  while (!stack_nodes_.empty()) {
    AigLit n = stack_nodes_.back();
    int32_t f = stack_frames_.back();
    if (cached(n, f)) {
      pop();
      continue;
    }
    if (aig_is_and(n)) {
      // AND nodes are never inputs or state variables.
      AigLit c0 = aig_left(n), c1 = aig_right(n);
      const AigLit *i0 = cached(aig_regular(c0), f);
      const AigLit *i1 = cached(aig_regular(c1), f);
      if (i0 && i1) {
        AigLit a = signed_as(c0, *i0), b = signed_as(c1, *i1);
        pop();
        cache.emplace(Key{n, f}, target.aig_and(a, b));
        continue;
      }
      if (!i1) push(aig_regular(c1), f);
      if (!i0) push(aig_regular(c0), f);
      continue;
    }
    if (model->is_statevar(n)) {
      if (f == 0) {
        pop();
        cache.emplace(Key{n, 0}, free_var(n, 0));
        continue;
      }
      AigLit x = model->next_value(n);
      if (const AigLit *img = cached(aig_regular(x), f - 1)) {
        AigLit v = signed_as(x, *img);
        pop();
        cache.emplace(Key{n, f}, v);
      } else {
        push(aig_regular(x), f - 1);
      }
      continue;
    }
    pop();
    if (n == model_true)
      cache.emplace(Key{n, f}, target.aig_true());
    else  // an input, or a variable outside the contract, treated alike
      cache.emplace(Key{n, f}, free_var(n, f));
  }
  return signed_as(lit, cache.at(Key{aig_regular(lit), frame}));
}

}  // namespace pelkor
