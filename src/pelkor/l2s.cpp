/*
 * Turns a liveness property into a safety property on an extended copy of the model, runs an inner
 * engine on the copy and maps its trace back. initialize() builds the copy, lets one of three
 * encodings add latches and return the bad-state literal, and creates the engine on the negation
 * of that literal. The encodings rely on the source latches being the first state variables of the
 * copy, and shadow_latches[i] pairs with latch i. get_counterexample_trace() needs that pairing to
 * find where the loop starts, so it works on what the last prove() built.
 */
#include "pelkor/l2s.h"

#include <algorithm>
#include <unordered_map>

#include "pelkor/ic3.h"
#include "pelkor/modelsim.h"

namespace pelkor {

L2S::L2S(const std::string &name, const Options &o, Model *m, size_t idx)
    : inner_name(name), opts(o), model(m), prop_index(idx), l2s_model(std::make_unique<Model>())
{
}

L2S::~L2S() { inner.reset(); }

// True in the steps where the property's literal is false. A loop that contains such a step
// repeats the failure forever.
AigLit L2S::justice() const { return aig_not(l2s_model->properties()[prop_index].lit); }

AigLit L2S::equal(AigLit a, AigLit b)
{
  AigManager &m = *l2s_model->aig_manager;
  // Equivalence from two ANDs, each ruling out one way to differ: a = 1 and b = 0 makes the first
  // factor false.
  return m.aig_and(aig_not(m.aig_and(a, aig_not(b))), aig_not(m.aig_and(aig_not(a), b)));
}

bool L2S::initialize()
{
  if (model->properties()[prop_index].type != Property::LIVENESS) return false;
  // Read as unsigned, so that negative values are refused too.
  if (static_cast<uint32_t>(opts.l2s_kind) > 2) return false;
  // The old engine points into the old copy, so it must go before the copy is replaced.
  inner.reset();
  l2s_model = std::make_unique<Model>();
  model->copy_to(*l2s_model);
  shadow_latches.clear();
  AigLit bad = 0;
  switch (opts.l2s_kind) {
    case 0: bad = encode_0(); break;
    case 1: bad = encode_1(); break;
    default: bad = encode_2(); break;
  }
  l2s_model->add_aiger_property(aig_not(bad), Property::SAFETY);
  inner.reset(Prover::create(inner_name, opts, l2s_model.get(), l2s_model->properties().size() - 1));
  // The lasso is read back from every input of every step, which a
  // restricted model may leave open.
  if (auto *ic3 = dynamic_cast<IC3 *>(inner.get())) ic3->set_cone_decisions(false);
  return true;
}

// The save input picks the loop state during the run: a shadow takes its latch's value when save
// is set and keeps its own otherwise. Shadows start equal to their latches, so the initial state
// can be the loop state without a save.
AigLit L2S::encode_0()
{
  Model &lm = *l2s_model;
  AigManager &m = *lm.aig_manager;
  const size_t n = model->statevars().size();
  const AigList x(lm.statevars().begin(), lm.statevars().begin() + static_cast<long>(n));
  const AigLit save = lm.fresh_var();
  lm.add_aiger_input(save);
  for (size_t i = 0; i < n; ++i) {
    const AigLit r = lm.fresh_var();
    const AigLit next = aig_not(m.aig_and(aig_not(m.aig_and(save, x[i])), aig_not(m.aig_and(aig_not(save), r))));
    lm.add_aiger_latch(r, x[i], next);
    shadow_latches.push_back(r);
  }
  const AigLit seen = lm.fresh_var();
  // The next value is justice, or the old record unless save is set. Saving thus forgets failures
  // from before the loop, yet a failure in the saving step itself counts.
  lm.add_aiger_latch(seen, m.aig_false(), aig_not(m.aig_and(aig_not(justice()), aig_not(m.aig_and(aig_not(save), seen)))));
  AigLit eq = m.aig_true();
  for (size_t i = 0; i < n; ++i)
    eq = m.aig_and(eq, equal(lm.next_value(shadow_latches[i]), lm.next_value(x[i])));
  return m.aig_and(eq, lm.next_value(seen));
}

// Uses the latches of encode_2() but drops its bad literal for one that looks a step ahead, which
// ends the trace one step earlier.
AigLit L2S::encode_1()
{
  encode_2();
  Model &lm = *l2s_model;
  AigManager &m = *lm.aig_manager;
  const size_t n = shadow_latches.size();
  // Relies on encode_2() adding this latch last.
  const AigLit seen = lm.statevars().back();
  AigLit eq = m.aig_true();
  for (size_t i = 0; i < n; ++i) eq = m.aig_and(eq, equal(lm.next_value(lm.statevars()[i]), shadow_latches[i]));
  return m.aig_and(eq, lm.next_value(seen));
}

AigLit L2S::encode_2()
{
  Model &lm = *l2s_model;
  AigManager &m = *lm.aig_manager;
  const size_t n = model->statevars().size();
  const AigList x(lm.statevars().begin(), lm.statevars().begin() + static_cast<long>(n));
  for (size_t i = 0; i < n; ++i) {
    const AigLit r = lm.fresh_var();
    // Starts unconstrained and never changes, so the engine guesses the loop state at the start of
    // the run.
    lm.add_aiger_latch(r, r, r);
    shadow_latches.push_back(r);
  }
  AigLit eq = m.aig_true();
  for (size_t i = 0; i < n; ++i) eq = m.aig_and(eq, equal(x[i], shadow_latches[i]));
  const AigLit visited = lm.fresh_var();
  // Includes the current state, so a failure in the loop state itself is recorded. If the loop
  // state occurs at step 2, justice at 3 and the state again at 5, visited holds from 3, seen from
  // 4, and step 5 is bad.
  const AigLit eq_or_visited = aig_not(m.aig_and(aig_not(eq), aig_not(visited)));
  lm.add_aiger_latch(visited, m.aig_false(), eq_or_visited);
  const AigLit seen = lm.fresh_var();
  lm.add_aiger_latch(seen, m.aig_false(), aig_not(m.aig_and(aig_not(m.aig_and(justice(), eq_or_visited)), aig_not(seen))));
  return m.aig_and(eq, seen);
}

int32_t L2S::prove()
{
  if (!initialize()) return 2;
  return inner->prove();
}

std::vector<std::pair<std::string, std::string>> L2S::get_stats()
{
  if (!inner) return {};
  return inner->get_stats();
}

namespace {

// Three-valued value of a under values of variables by index (X when
// absent); iterative over the cone.
xbool::value eval3(AigLit a, const std::unordered_map<int, xbool::value> &vars,
                   std::unordered_map<uint64_t, xbool::value> &memo)
{
  // A node stays on the stack until both children have a value, so it is met again after them.
  // This avoids recursion on deep cones.
  std::vector<AigLit> stack{aig_regular(a)};
  while (!stack.empty()) {
    const AigLit n = stack.back();
    if (memo.count(aig_id(n)) != 0) {
      stack.pop_back();
      continue;
    }
    if (!aig_is_and(n)) {
      const int v = aig_var_index(n);
      auto it = vars.find(v);
      memo[aig_id(n)] = v == 0 ? xbool::T : it != vars.end() ? it->second : xbool::X;
      stack.pop_back();
      continue;
    }
    const AigLit l = aig_regular(aig_left(n)), r = aig_regular(aig_right(n));
    auto il = memo.find(aig_id(l)), ir = memo.find(aig_id(r));
    if (il == memo.end() || ir == memo.end()) {
      if (il == memo.end()) stack.push_back(l);
      if (ir == memo.end()) stack.push_back(r);
      continue;
    }
    const xbool::value vl = aig_sign(aig_left(n)) ? xbool_not(il->second) : il->second;
    const xbool::value vr = aig_sign(aig_right(n)) ? xbool_not(ir->second) : ir->second;
    // One false input decides the AND even when the other is X; true needs both.
    memo[aig_id(n)] = vl == xbool::F || vr == xbool::F ? xbool::F : vl == xbool::T && vr == xbool::T ? xbool::T : xbool::X;
    stack.pop_back();
  }
  const xbool::value v = memo[aig_id(a)];
  return aig_sign(a) ? xbool_not(v) : v;
}

}  // namespace

int32_t L2S::get_counterexample_trace(std::vector<AigList> *out)
{
  if (!inner) return -2;
  std::vector<AigList> t;
  // Only a finite inner trace can be folded into a lasso.
  if (inner->get_counterexample_trace(&t) != -1 || t.empty()) return -2;
  const size_t n = shadow_latches.size();
  const AigList &sv = l2s_model->statevars();
  // Inner traces may leave latches without a value where the inputs and
  // the previous state fix them (a shadow's initial value is a latch, which
  // three-valued simulation of the inner engine does not resolve): fill
  // them in, so that the loop state is known.
  std::unordered_map<int, xbool::value> prev;
  for (size_t k = 0; k < t.size(); ++k) {
    std::unordered_map<int, xbool::value> cur;
    for (AigLit l : t[k]) cur[aig_var_index(l)] = aig_sign(l) ? xbool::F : xbool::T;
    std::unordered_map<uint64_t, xbool::value> memo;
    for (AigLit v : sv) {
      if (cur.count(aig_var_index(v)) != 0) continue;
      xbool::value x;
      if (k == 0) {
        const AigLit iv = l2s_model->init_value(v);
        // The initial value is the latch itself or its negation, so nothing fixes it and it stays
        // open.
        if (aig_regular(iv) == v) continue;
        // In step 0 cur grows as latches are filled in, so a stored X may be out of date for the
        // next latch. Later steps read the finished prev and can share one memo.
        memo.clear();
        x = eval3(iv, cur, memo);
      } else {
        x = eval3(l2s_model->next_value(v), prev, memo);
      }
      if (x == xbool::X) continue;
      cur[aig_var_index(v)] = x;
      t[k].push_back(x == xbool::T ? v : aig_not(v));
    }
    std::sort(t[k].begin(), t[k].end(), aig_lt);
    prev.swap(cur);
  }
  // The loop state: the shadows' values in the last step, by variable.
  std::unordered_map<int, size_t> shadow_of;
  for (size_t i = 0; i < n; ++i) shadow_of[aig_var_index(shadow_latches[i])] = i;
  // Zero marks a shadow without a value; a step that gives its latch a value then does not match.
  std::vector<AigLit> loop_state(n, 0);
  for (AigLit l : t.back()) {
    auto it = shadow_of.find(aig_var_index(l));
    // Rewrites the shadow's value as a literal of its source latch, so that steps can be compared
    // by plain literal equality.
    if (it != shadow_of.end()) loop_state[it->second] = aig_sign(l) ? aig_not(sv[it->second]) : sv[it->second];
  }
  std::unordered_map<int, size_t> latch_of;
  for (size_t i = 0; i < n; ++i) latch_of[aig_var_index(sv[i])] = i;
  int32_t loop = -2;
  const int32_t limit = model->next_var_index;
  for (size_t k = 0; k < t.size(); ++k) {
    if (loop == -2) {
      bool same = true;
      for (AigLit l : t[k]) {
        auto it = latch_of.find(aig_var_index(l));
        if (it == latch_of.end()) continue;
        if (loop_state[it->second] != l) {
          same = false;
          break;
        }
      }
      if (same) loop = static_cast<int32_t>(k);
    }
    AigList step;
    for (AigLit l : t[k]) {
      const int v = aig_var_index(l);
      // Variables from limit upwards were added by the encoding and mean nothing in the source
      // model. With a limit of 12, variable 11 is kept and 12 dropped; kept ones are rebuilt as
      // literals of the source's manager.
      if (v >= limit) continue;
      const AigLit x = model->aig_manager->aig_var(v);
      step.push_back(aig_sign(l) ? aig_not(x) : x);
    }
    out->push_back(std::move(step));
  }
  // This encoding compares current values, so its last step repeats the loop state and is dropped.
  // The other two stop one step earlier.
  if (opts.l2s_kind == 2) out->pop_back();
  return loop;
}

}  // namespace pelkor
