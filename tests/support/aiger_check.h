// The independent checker of the library's answers: a witness array of the
// exported functions is replayed on the AIGER record by the record's own
// simulator (support/aiger_sim.h), never through the library's model.
// Step 0 fixes uninitialised latches, constraints hold at every step, the
// bad literal at the last step; for a lasso the state after the last step
// equals the state at the loop step and every justice and fairness literal
// holds at some step inside the loop.
#ifndef QORVY_TESTS_SUPPORT_AIGER_CHECK_H
#define QORVY_TESTS_SUPPORT_AIGER_CHECK_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "aiger/aiger.h"
#include "support/aiger_sim.h"

namespace qorvy_test {

// A trace as AIGER literals per step.
struct AigerTrace {
  int32_t loop = -1;
  std::vector<std::vector<unsigned>> steps;
};

// The properties of a record in the library's order: the single output
// when there is nothing else, else the bad literals, then the justice sets.
inline size_t aiger_num_props(const aiger *r)
{
  if (r->num_outputs == 1 && r->num_bad == 0 && r->num_justice == 0) return 1;
  return r->num_bad + r->num_justice;
}

inline bool aiger_prop_is_justice(const aiger *r, size_t prop)
{
  if (r->num_outputs == 1 && r->num_bad == 0 && r->num_justice == 0) return false;
  return prop >= r->num_bad;
}

// Reads a witness array; a justice property's witness starts with its loop.
inline bool parse_witness(const int32_t *w, bool lasso, AigerTrace *out, std::string *why)
{
  out->steps.clear();
  out->loop = -1;
  if (w == nullptr) {
    *why = "no witness";
    return false;
  }
  size_t k = 0;
  if (lasso) out->loop = w[k++];
  // Bounded walk: a witness without two closing zeros is malformed.
  const size_t limit = 1u << 28;
  while (k < limit) {
    if (w[k] == 0) return true;
    out->steps.emplace_back();
    while (k < limit && w[k] != 0) {
      if (w[k] < 0) {
        *why = "negative literal in the witness";
        return false;
      }
      if (w[k] != 1) out->steps.back().push_back(static_cast<unsigned>(w[k]));
      k++;
    }
    k++;
  }
  *why = "unterminated witness";
  return false;
}

inline bool replay_trace(const aiger *r, size_t prop, const AigerTrace &t, std::string *why)
{
  if (t.steps.empty()) {
    *why = "empty trace";
    return false;
  }
  const bool lasso = aiger_prop_is_justice(r, prop);
  if (lasso != (t.loop >= 0)) {
    *why = lasso ? "a justice property needs a loop" : "a safety trace has a loop";
    return false;
  }
  if (lasso && static_cast<size_t>(t.loop) >= t.steps.size()) {
    *why = "loop index beyond the trace";
    return false;
  }
  std::vector<std::unordered_map<unsigned, bool>> val(t.steps.size());
  for (size_t k = 0; k < t.steps.size(); k++)
    for (unsigned l : t.steps[k]) {
      if ((l >> 1) > r->max_var) {
        *why = "literal above the largest variable";
        return false;
      }
      val[k][l >> 1] = (l & 1) == 0;
    }
  auto value_of = [&](size_t k, unsigned var) {
    auto it = val[k].find(var);
    return it != val[k].end() && it->second;
  };
  AigerSim sim(r);
  std::vector<bool> uninit(r->num_latches);
  for (unsigned i = 0; i < r->num_latches; i++) uninit[i] = value_of(0, r->latches[i].literal >> 1);
  sim.reset(uninit);
  std::vector<std::vector<bool>> states;
  std::vector<unsigned> conds;
  if (lasso) {
    const aiger_symbol &j = r->justice[prop - r->num_bad];
    for (unsigned i = 0; i < j.num_lits; i++) conds.push_back(j.lits[i]);
    for (unsigned i = 0; i < r->num_fairness; i++) conds.push_back(r->fairness[i].literal);
  }
  std::vector<bool> held(conds.size(), false);
  for (size_t k = 0; k < t.steps.size(); k++) {
    std::vector<bool> in(r->num_inputs);
    for (unsigned i = 0; i < r->num_inputs; i++) in[i] = value_of(k, r->inputs[i].literal >> 1);
    std::vector<bool> st(r->num_latches);
    for (unsigned i = 0; i < r->num_latches; i++) st[i] = sim.latch(i);
    // A latch value the trace states must be the replayed one.
    for (unsigned i = 0; i < r->num_latches; i++) {
      auto it = val[k].find(r->latches[i].literal >> 1);
      if (it != val[k].end() && it->second != st[i]) {
        *why = "latch " + std::to_string(r->latches[i].literal) + " differs at step " + std::to_string(k);
        return false;
      }
    }
    states.push_back(st);
    sim.eval(in);
    if (!sim.constraints_hold()) {
      *why = "constraint fails at step " + std::to_string(k);
      return false;
    }
    if (lasso && static_cast<int32_t>(k) >= t.loop)
      for (size_t c = 0; c < conds.size(); c++)
        if (sim.lit(conds[c])) held[c] = true;
    if (!lasso && k + 1 == t.steps.size()) {
      const unsigned bad = r->num_bad ? r->bad[prop].literal : r->outputs[0].literal;
      if (!sim.lit(bad)) {
        *why = "bad literal does not hold at the last step";
        return false;
      }
    }
    sim.advance();
  }
  if (lasso) {
    std::vector<bool> st(r->num_latches);
    for (unsigned i = 0; i < r->num_latches; i++) st[i] = sim.latch(i);
    if (st != states[static_cast<size_t>(t.loop)]) {
      *why = "the loop does not close";
      return false;
    }
    for (bool h : held)
      if (!h) {
        *why = "a justice or fairness literal never holds in the loop";
        return false;
      }
  }
  return true;
}

inline bool replay_witness(const aiger *r, size_t prop, const int32_t *w, std::string *why)
{
  AigerTrace t;
  if (!parse_witness(w, aiger_prop_is_justice(r, prop), &t, why)) return false;
  return replay_trace(r, prop, t, why);
}

}  // namespace qorvy_test

#endif
