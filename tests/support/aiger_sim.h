// A two-valued simulator written directly over an AIGER record, as the
// independent reference for the library's model, simulator and unroller:
// gates are evaluated in a topological order found here, latches start
// from their reset values (uninitialised ones from values the caller
// picks).
#ifndef QORVY_TESTS_SUPPORT_AIGER_SIM_H
#define QORVY_TESTS_SUPPORT_AIGER_SIM_H

#include <cstdint>
#include <vector>

#include "aiger/aiger.h"
#include "support/aiger_vars.h"

namespace qorvy_test {

class AigerSim {
 public:
  explicit AigerSim(const aiger *r) : r_(r), vars_(r), value_(vars_.size() + 1, 0)
  {
    // The gate defining each slot (none: ~0u; the extra slot is for
    // undefined indices). A vector, as the records have up to millions of
    // gates.
    constexpr unsigned no_gate = ~0u;
    std::vector<unsigned> gate_of(vars_.size() + 1, no_gate);
    for (unsigned i = 0; i < r->num_ands; i++) gate_of[vars_.slot(r->ands[i].lit >> 1)] = i;
    std::vector<uint8_t> state(r->num_ands, 0);
    std::vector<std::pair<unsigned, int>> stack;
    for (unsigned root = 0; root < r->num_ands; root++) {
      if (state[root]) continue;
      stack.push_back({root, 0});
      state[root] = 1;
      while (!stack.empty()) {
        auto &top = stack.back();
        if (top.second == 2) {
          order_.push_back(top.first);
          stack.pop_back();
          continue;
        }
        const aiger_and &a = r->ands[top.first];
        unsigned child = (top.second++ == 0 ? a.in0 : a.in1) >> 1;
        const unsigned g = gate_of[vars_.slot(child)];
        if (g != no_gate && state[g] == 0) {
          state[g] = 1;
          stack.push_back({g, 0});
        }
      }
    }
  }

  // Latch values: reset 0 or 1, or uninit[i] for an uninitialised latch.
  void reset(const std::vector<bool> &uninit)
  {
    latch_.assign(r_->num_latches, false);
    for (unsigned i = 0; i < r_->num_latches; i++) {
      const aiger_symbol &l = r_->latches[i];
      latch_[i] = l.reset_value == 1 ? true : l.reset_value == 0 ? false : (i < uninit.size() && uninit[i]);
    }
  }

  // Evaluates the current frame under these inputs (latches as they are).
  void eval(const std::vector<bool> &inputs)
  {
    for (unsigned i = 0; i < r_->num_inputs; i++) value_[vars_.slot(r_->inputs[i].literal >> 1)] = inputs[i];
    for (unsigned i = 0; i < r_->num_latches; i++) value_[vars_.slot(r_->latches[i].literal >> 1)] = latch_[i];
    for (unsigned g : order_) {
      const aiger_and &a = r_->ands[g];
      value_[vars_.slot(a.lit >> 1)] = lit(a.in0) && lit(a.in1);
    }
  }
  // Moves to the next frame (after eval).
  void advance()
  {
    std::vector<bool> next(r_->num_latches);
    for (unsigned i = 0; i < r_->num_latches; i++) next[i] = lit(r_->latches[i].next_state);
    latch_ = next;
  }

  bool lit(unsigned l) const
  {
    if (l < 2) return l == 1;
    return value_[vars_.slot(l >> 1)] != (l & 1);
  }
  bool latch(unsigned i) const { return latch_[i]; }
  void set_latch(unsigned i, bool v) { latch_[i] = v; }
  bool constraints_hold() const
  {
    for (unsigned i = 0; i < r_->num_constraints; i++)
      if (!lit(r_->constraints[i].literal)) return false;
    return true;
  }

 private:
  const aiger *r_;
  AigerVars vars_;
  std::vector<bool> value_;  // by slot; the last one, of no variable, stays 0
  std::vector<bool> latch_;
  std::vector<unsigned> order_;
};

}  // namespace qorvy_test

#endif
