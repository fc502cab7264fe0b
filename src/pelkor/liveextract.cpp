// Live-constraint extraction over two time frames of the model, unrolled
// into a manager of its own and solved incrementally.
#include "pelkor/liveextract.h"

#include <algorithm>
#include <iostream>

#include "pelkor/prover.h"

namespace pelkor {

LiveConstraintExtractor::LiveConstraintExtractor(const Options &o, Model *m)
    : opts(o), model(m), unroller(new ModelUnroll(m, true))
{
  // The limit cuts the list while state variables still stand in front, so gates are dropped
  // before them. With 10 state variables, 50 gates and a limit of 20, the state variables and the
  // 10 lowest gates stay.
  candidates = model->statevars();
  if (opts.simpl_live_extract > 1) {
    AigList ands(model->aig_manager->ands_begin(), model->aig_manager->ands_end());
    std::sort(ands.begin(), ands.end(), aig_lt);
    candidates.insert(candidates.end(), ands.begin(), ands.end());
  }
  if (opts.simpl_live_extract_max > 0 && static_cast<size_t>(opts.simpl_live_extract_max) < candidates.size())
    candidates.resize(static_cast<size_t>(opts.simpl_live_extract_max));
  std::sort(candidates.begin(), candidates.end(), aig_lt);
}

LiveConstraintExtractor::~LiveConstraintExtractor()
{
  cnf.reset();
  solver.reset();
  unroller.reset();
}

std::pair<SatLit, SatLit> LiveConstraintExtractor::pair_of(AigLit x)
{
  // The table is filled for regular literals, so a negated x takes both frames' literals negated.
  std::pair<SatLit, SatLit> p = lits[aig_regular(x)];
  if (aig_sign(x)) p = {-p.first, -p.second};
  return p;
}

AigLit LiveConstraintExtractor::extract_stabilizing_constraint(size_t prop)
{
  cnf.reset();
  solver.reset();
  const int verb = opts.verb;
  if (verb > 0) std::cout << "liveextract: searching for stabilizing constraints for property " << prop << std::endl;
  const AigLit p = model->properties().at(prop).lit;
  solver.reset(Prover::new_satsolver(opts, false));
  cnf.reset(new CnfConv(unroller->target_aig(), solver.get(), false, false));
  AigManager &aig = *model->aig_manager;
  const AigLit C = model->constraint();
  // Both frames are states of a real path, so each must meet the constraint; otherwise a signal
  // could seem to fall on a step no path takes.
  if (C != aig.aig_true()) {
    solver->add_clause({cnf->clausify(unroller->unroll(C, 0))});
    solver->add_clause({cnf->clausify(unroller->unroll(C, 1))});
  }
  // The passes shrink this copy, and the member list stays whole for the next property.
  AigList cands = candidates;
  lits.clear();
  lits.data.resize(aig.get_next_id() > 0 ? aig.get_next_id() - 1 : 0, {satLit_Undef, satLit_Undef});
  for (AigLit x : cands) {
    AigLit r = aig_regular(x);
    SatLit a = cnf->clausify(unroller->unroll(r, 0));
    SatLit b = cnf->clausify(unroller->unroll(r, 1));
    lits[r] = {a, b};
  }
  AigList monotonic, fixed;
  for (int iter = 0;; iter++) {
    if (verb > 0)
      std::cout << "liveextract: iter " << iter << ", candidates: " << cands.size()
                << ", monotonic: " << monotonic.size() << ", constant: " << fixed.size() << std::endl;
    bool any = false;
    // Each signal found adds clauses that can make an earlier refuted candidate monotonic, so both
    // directions repeat until neither finds one.
    for (;;) {
      bool a = find_monotonic(cands, monotonic, true);
      bool b = find_monotonic(cands, monotonic, false);
      if (!a && !b) break;
      any = true;
    }
    // Fixed signals add clauses too, which is why success here starts another search for monotonic
    // ones.
    if (!any || !find_fixed(p, monotonic, fixed)) break;
  }
  if (verb > 0)
    std::cout << "liveextract: found " << monotonic.size() << " monotonic and " << fixed.size() << " constant signals"
              << std::endl;
  std::sort(monotonic.begin(), monotonic.end(), aig_lt);
  std::sort(fixed.begin(), fixed.end(), aig_lt);
  AigLit c = aig.aig_true();
  size_t nmono = 0, nfixed = 0;
  for (AigLit m : monotonic) {
    AigLit x = aig_regular(m);
    // A gate has no next-state function to compare with, so a monotonic gate helps the search but
    // adds no constraint.
    if (!model->is_statevar(x)) continue;
    AigLit n = model->next_value(x);
    if (aig_sign(m)) {
      x = aig_not(x);
      n = aig_not(n);
    }
    AigLit neg = aig.aig_and(aig_not(x), aig_not(n));
    AigLit pos = aig.aig_and(x, n);
    // Conjoins x <-> n: on a loop a one-way signal must keep its value from step to step.
    c = aig.aig_and(c, aig_not(aig.aig_and(aig_not(pos), aig_not(neg))));
    nmono++;
  }
  for (AigLit f : fixed) {
    if (opts.simpl_live_extract > 2 || model->is_statevar(aig_regular(f))) {
      c = aig.aig_and(c, f);
      nfixed++;
    }
  }
  if (verb > 0)
    std::cout << "liveextract: added " << nmono + nfixed << " stabilizing constraints (" << nmono << " monotonic, "
              << nfixed << " constant)" << std::endl;
  return c;
}

// Asks for each candidate whether x can be true in frame 0 and false in frame 1. No such step
// means x cannot fall; with neg set, x is the negated signal, so the signal itself cannot rise.
bool LiveConstraintExtractor::find_monotonic(AigList &cands, AigList &monotonic, bool neg)
{
  assumptions.resize(2);
  bool res = false;
  for (size_t i = 0; i < cands.size();) {
    if (opts.verb > 1)
      std::cout << "liveextract: find_monotonic[" << i << "]: " << cands.size() - i << std::endl;
    AigLit x = neg ? aig_not(aig_regular(cands[i])) : aig_regular(cands[i]);
    std::pair<SatLit, SatLit> ab = pair_of(x);
    assumptions[0] = ab.first;
    assumptions[1] = -ab.second;
    solver->set_random_phase_hint(true);
    bool sat = solver->solve(assumptions);
    solver->set_random_phase_hint(false);
    if (!sat) {
      // x cannot fall: it only rises.
      monotonic.push_back(x);
      solver->add_clause(-ab.first, ab.second);
      // The first clause follows from the answer; this one adds that x does not rise either, which
      // holds on a loop.
      solver->add_clause(ab.first, -ab.second);
      // The last candidate moves into slot i, so i must not advance.
      cands[i] = cands.back();
      cands.pop_back();
      res = true;
      continue;
    }
    // Candidates that fall in this model too need no test of their own now.
    size_t k = i;
    // Gathers the candidates this same model refutes into slots i+1 to k. With i = 0 and those at
    // 2 and 4 falling, they move to 1 and 2 and the search resumes at 3.
    for (size_t j = i + 1; j < cands.size(); j++) {
      AigLit y = neg ? aig_not(aig_regular(cands[j])) : aig_regular(cands[j]);
      std::pair<SatLit, SatLit> yy = pair_of(y);
      if (solver->get_model_value(yy.first) == SatValue_True && solver->get_model_value(yy.second) == SatValue_False) {
        k++;
        std::swap(cands[k], cands[j]);
      }
    }
    i = k + 1;
  }
  return res;
}

bool LiveConstraintExtractor::find_fixed(AigLit prop_lit, AigList &monotonic, AigList &fixed)
{
  assumptions.resize(2);
  assumptions[0] = -cnf->clausify(unroller->unroll(prop_lit, 0));
  bool res = false;
  for (size_t i = 0; i < monotonic.size();) {
    AigLit x = aig_regular(monotonic[i]);
    bool stuck = false;
    for (int pol = 0; pol < 2 && !stuck; pol++) {
      AigLit y = pol == 0 ? x : aig_not(x);
      SatLit a = pair_of(y).first;
      assumptions[1] = a;
      if (!solver->solve(assumptions)) {
        // Whenever the bad event occurs, y is false.
        fixed.push_back(aig_not(y));
        // The unit clause names frame 0, and the equality added by find_monotonic carries it to
        // frame 1.
        solver->add_clause({-a});
        stuck = true;
      }
    }
    if (stuck) {
      monotonic[i] = monotonic.back();
      monotonic.pop_back();
      res = true;
      continue;
    }
    i++;
  }
  return res;
}

// The input d guesses when the loop starts, and s stays true from then on. The flag h drops for
// good one step after c fails under s. If d rises at step 2 and c fails at step 3, h is false from
// step 4 and the new property literal holds from there, so that path is no counterexample.
void LiveConstraintExtractor::add_stabilizing_constraint(size_t prop, AigLit c)
{
  AigManager &aig = *model->aig_manager;
  if (c == aig.aig_true()) return;
  AigLit d = model->fresh_var(), f = model->fresh_var(), h = model->fresh_var();
  AigLit s = aig_not(aig.aig_and(aig_not(f), aig_not(d)));
  model->add_aiger_input(d);
  model->add_aiger_latch(f, aig.aig_false(), s);
  model->add_aiger_latch(h, aig.aig_true(), aig.aig_and(h, aig_not(aig.aig_and(s, aig_not(c)))));
  Property &p = model->properties().at(prop);
  p.lit = aig_not(aig.aig_and(aig.aig_and(h, s), aig_not(p.lit)));
}

}  // namespace pelkor
