// Declares an AIGER record as a transition system through the zolv_ic3
// interface: a Boolean state variable L<i> per latch with its next-state
// function, uninitialised latches free in init, each input a state
// variable I<j> whose next value is free (the library's properties range
// over state variables only, and a bad literal reads inputs), invariant
// constraints in trans and in the property, and the first bad literal (or
// output) as the negated property. With plain_inputs only the inputs that
// the bad literal or a constraint reads are state variables; the others
// are inputs of trans (an engine then never keeps their values in cubes).
// Gates become terms in one pass over the record's gates, each built after
// its inputs.
#ifndef QORVY_TESTS_SUPPORT_AIGER_IC3_H
#define QORVY_TESTS_SUPPORT_AIGER_IC3_H

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "aiger/aiger.h"
#include "support/aiger_sim.h"
#include "zolv/api/zolvane.h"
#include "zolv/ic3/zolvic3.h"

namespace qorvy_test {

// "L" or "I" and an index (appended, not concatenated to a literal, which
// GCC 12 misreads as an overlapping copy at -O2).
inline std::string aiger_ic3_name(char kind, unsigned i)
{
  std::string s(1, kind);
  s += std::to_string(i);
  return s;
}

// Empty on success, else what went wrong.
inline std::string declare_aiger(zolv_env env, zolv_ic3 h, const aiger *r, bool plain_inputs = false)
{
  zolv_type b = zolv_get_bool_type(env);
  // Tables by AIGER variable: its term and its negation, made once (the
  // gates read most literals many times; repr null while not made). A
  // record may declare indices far above what it defines, so such a record
  // numbers its defined variables densely first.
  const std::size_t defined = std::size_t(r->num_inputs) + r->num_latches + r->num_ands;
  std::size_t top = 0;
  for (unsigned i = 0; i < r->num_inputs; i++) top = std::max<std::size_t>(top, r->inputs[i].literal >> 1);
  for (unsigned i = 0; i < r->num_latches; i++) top = std::max<std::size_t>(top, r->latches[i].literal >> 1);
  for (unsigned g = 0; g < r->num_ands; g++) top = std::max<std::size_t>(top, r->ands[g].lit >> 1);
  const bool dense = top <= 2 * defined + 1024;
  std::unordered_map<unsigned, std::size_t> sparse;
  if (!dense) {
    for (unsigned i = 0; i < r->num_inputs; i++) sparse.emplace(r->inputs[i].literal >> 1, sparse.size() + 1);
    for (unsigned i = 0; i < r->num_latches; i++) sparse.emplace(r->latches[i].literal >> 1, sparse.size() + 1);
    for (unsigned g = 0; g < r->num_ands; g++) sparse.emplace(r->ands[g].lit >> 1, sparse.size() + 1);
  }
  const std::size_t nvars = dense ? top + 1 : sparse.size() + 1;
  // The table index of an AIGER variable; an undefined one has none.
  auto slot = [&](unsigned v) -> std::size_t {
    if (dense) {
      if (v >= nvars) throw std::out_of_range("AIGER literal without a definition");
      return v;
    }
    auto it = sparse.find(v);
    if (it == sparse.end()) throw std::out_of_range("AIGER literal without a definition");
    return it->second;
  };
  std::vector<zolv_term> var(nvars, zolv_term{nullptr}), neg(nvars, zolv_term{nullptr});
  auto fresh = [&](const std::string &name) { return zolv_make_constant(env, zolv_declare_function(env, name.c_str(), b)); };
  std::vector<zolv_term> latch_next_vars;
  constexpr unsigned no_gate = ~0u;
  std::vector<unsigned> gate_of(nvars, no_gate);
  for (unsigned g = 0; g < r->num_ands; g++) gate_of[slot(r->ands[g].lit >> 1)] = g;
  // The AIGER variables the property reads through gates.
  std::vector<char> read(nvars, 0);
  if (plain_inputs) {
    std::vector<unsigned> stack;
    if (r->num_bad > 0)
      stack.push_back(r->bad[0].literal >> 1);
    else if (r->num_outputs > 0)
      stack.push_back(r->outputs[0].literal >> 1);
    for (unsigned i = 0; i < r->num_constraints; i++) stack.push_back(r->constraints[i].literal >> 1);
    while (!stack.empty()) {
      const unsigned v = stack.back();
      stack.pop_back();
      if (v == 0) continue;
      const std::size_t k = slot(v);
      if (read[k]) continue;
      read[k] = 1;
      if (gate_of[k] == no_gate) continue;
      stack.push_back(r->ands[gate_of[k]].in0 >> 1);
      stack.push_back(r->ands[gate_of[k]].in1 >> 1);
    }
  }
  for (unsigned i = 0; i < r->num_inputs; i++) {
    std::string n = aiger_ic3_name('I', i);
    zolv_term c = fresh(n), nx = fresh(n + ".next");
    var[slot(r->inputs[i].literal >> 1)] = c;
    if (plain_inputs && !read[slot(r->inputs[i].literal >> 1)]) continue;
    if (zolv_ic3_add_state_var(h, c, nx) != 0) return zolv_ic3_last_error_message(h);
  }
  for (unsigned i = 0; i < r->num_latches; i++) {
    std::string n = aiger_ic3_name('L', i);
    zolv_term c = fresh(n), nx = fresh(n + ".next");
    var[slot(r->latches[i].literal >> 1)] = c;
    latch_next_vars.push_back(nx);
    if (zolv_ic3_add_state_var(h, c, nx) != 0) return zolv_ic3_last_error_message(h);
  }
  auto lit = [&](unsigned l) -> zolv_term {
    if (l < 2) return l ? zolv_make_not(env, zolv_make_false(env)) : zolv_make_false(env);
    const std::size_t v = slot(l >> 1);
    if (!var[v].repr) throw std::out_of_range("AIGER literal without a definition");
    if (!(l & 1)) return var[v];
    if (!neg[v].repr) neg[v] = zolv_make_not(env, var[v]);
    return neg[v];
  };
  // Gates in an order where inputs come first: a work stack per gate (one
  // vector for all, not an allocation per gate).
  std::vector<unsigned> stack;
  for (unsigned g0 = 0; g0 < r->num_ands; g0++) {
    stack.assign(1, g0);
    while (!stack.empty()) {
      const aiger_and &a = r->ands[stack.back()];
      if (var[slot(a.lit >> 1)].repr) {
        stack.pop_back();
        continue;
      }
      bool ready = true;
      for (unsigned in : {a.in0, a.in1})
        if (in >= 2 && !var[slot(in >> 1)].repr) {
          ready = false;
          if (gate_of[slot(in >> 1)] == no_gate) throw std::out_of_range("AIGER literal without a definition");
          stack.push_back(gate_of[slot(in >> 1)]);
        }
      if (!ready) continue;
      var[slot(a.lit >> 1)] = zolv_make_and(env, lit(a.in0), lit(a.in1));
      stack.pop_back();
    }
  }
  zolv_term init = zolv_make_true(env), trans = zolv_make_true(env), cons = zolv_make_true(env);
  for (unsigned i = 0; i < r->num_latches; i++) {
    const aiger_symbol &l = r->latches[i];
    trans = zolv_make_and(env, trans, zolv_make_iff(env, latch_next_vars[i], lit(l.next_state)));
    if (l.reset_value == 0 || l.reset_value == 1) init = zolv_make_and(env, init, lit(l.reset_value == 1 ? l.literal : l.literal ^ 1));
  }
  for (unsigned i = 0; i < r->num_constraints; i++) cons = zolv_make_and(env, cons, lit(r->constraints[i].literal));
  trans = zolv_make_and(env, trans, cons);
  unsigned bad;
  if (r->num_bad > 0)
    bad = r->bad[0].literal;
  else if (r->num_outputs > 0)
    bad = r->outputs[0].literal;
  else
    return "no bad state";
  zolv_term prop = zolv_make_not(env, zolv_make_and(env, cons, lit(bad)));
  if (zolv_ic3_set_init(h, init) != 0 || zolv_ic3_set_trans(h, trans) != 0 || zolv_ic3_add_invar_property(h, prop) < 0)
    return zolv_ic3_last_error_message(h);
  return "";
}

// The counterexample of the last prove, one map from variable name to value
// per step; empty when there is none.
inline std::vector<std::map<std::string, bool>> ic3_trace(zolv_ic3 h)
{
  std::vector<std::map<std::string, bool>> steps;
  zolv_term *w = zolv_ic3_witness(h);
  for (std::size_t i = 0; w && w[i].repr;) {
    steps.emplace_back();
    for (; w[i].repr; ++i) {
      char *text = zolv_term_repr(w[i]);
      std::string t = text ? text : "";
      zolv_free(text);
      bool v = true;
      if (t.rfind("(`not` ", 0) == 0) {
        v = false;
        t = t.substr(7, t.size() - 8);
      }
      steps.back()[t] = v;
    }
    ++i;
  }
  zolv_free(w);
  return steps;
}

// Replays a trace of declare_aiger's names on the record: latches from
// their resets (free ones from the first step), the inputs of every step,
// the latch values the trace gives, constraints at every step, the bad
// literal at the last. Empty when it replays, else why not.
inline std::string replay_ic3_trace(const aiger *r, std::vector<std::map<std::string, bool>> steps)
{
  if (steps.empty()) return "empty trace";
  AigerSim sim(r);
  std::vector<bool> uninit;
  for (unsigned i = 0; i < r->num_latches; i++) uninit.push_back(steps[0][aiger_ic3_name('L', i)]);
  sim.reset(uninit);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    std::vector<bool> in;
    for (unsigned i = 0; i < r->num_inputs; i++) in.push_back(steps[k][aiger_ic3_name('I', i)]);
    sim.eval(in);
    for (unsigned i = 0; i < r->num_latches; i++) {
      auto it = steps[k].find(aiger_ic3_name('L', i));
      if (it != steps[k].end() && sim.latch(i) != it->second)
        return std::string("latch ") + std::to_string(i) + " differs at step " + std::to_string(k);
    }
    if (!sim.constraints_hold()) return std::string("a constraint fails at step ") + std::to_string(k);
    if (k + 1 < steps.size()) sim.advance();
  }
  if (!sim.lit(r->num_bad ? r->bad[0].literal : r->outputs[0].literal)) return "no bad state at the last step";
  return "";
}

}  // namespace qorvy_test

#endif
