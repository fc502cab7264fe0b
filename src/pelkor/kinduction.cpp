/*
 * Searches for a violation of a safety property bound after bound, first on paths from an initial
 * state and then on paths from any state. prove() keeps one solver and one unroller for the whole
 * run, so a clause added at one bound still holds at later ones. A satisfiable first query ends
 * the run with 0 and its model becomes the trace; an unsatisfiable second query ends it with 1.
 * The getters read what prove() left in the object.
 */
#include "pelkor/kinduction.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "pelkor/bmc.h"
#include "pelkor/miscutils.h"

namespace pelkor {

KInduction::KInduction(const Options &o, Model *m, size_t idx)
    : opts(o), model(m), prop_index(idx), verbosity(o.verb), max_depth(o.maxdepth)
{
}

int32_t KInduction::prove()
{
  if (model->properties()[prop_index].type != Property::SAFETY) return 2;
  TimeKeeper tk(&prove_time);
  std::unique_ptr<SatSolver> solver(Prover::new_satsolver(opts, false));
  // The unroller refers to the solver: it is declared after it, so it goes
  // first on every way out.
  std::unique_ptr<BmcCnfUnroll> un =
      std::make_unique<BmcCnfUnroll>(model, solver.get(), opts.bmc_incr_unroll, opts.cnf_algo);
  trace.clear();
  const bool preprocessing = opts.sat_preproc && opts.bmc_incr_unroll;
  const AigLit constraint = model->constraint();
  const bool constrained = constraint != model->aig_manager->aig_true();
  SatLit init;
  {
    TimeKeeper ck(&clausify_time);
    init = un->get_init();
    // The guard is assumed again at every bound, so it is frozen to survive preprocess() between
    // them.
    solver->set_frozen(std::abs(init), true);
  }
  int32_t result = 2;
  depth = 0;
  std::vector<SatLit> assumptions;
  const AigList &sv = model->statevars();
  // A max_depth of zero or less sets no limit. Otherwise the limit itself is still checked: 5
  // allows bounds 0 to 5, six rounds.
  for (int64_t i = 0; result == 2 && !(max_depth > 0 && i > max_depth); ++i) {
    depth = i;
    if (verbosity > 0) std::cout << "checking bound " << i << std::endl;
    const int32_t fi = static_cast<int32_t>(i);
    SatLit p;
    {
      TimeKeeper ck(&clausify_time);
      p = un->get_prop(prop_index);
      // Every frame of a path meets the constraint, the last one too, in
      // the base case and in the step alike.
      if (constrained) solver->add_clause(std::vector<SatLit>{un->get_target(constraint)});
    }
    bool base_sat;
    {
      TimeKeeper bt(&base_time);
      assumptions = {init, -p};
      base_sat = solver->solve(assumptions);
    }
    if (base_sat) {
      result = 0;
      break;
    }
    if (callback != nullptr) (*callback)(fi);
    bool step_sat = false;
    // The step starts with just the simple-path clauses that earlier queries needed. Each repeat
    // has forced at least one more pair of equal frames apart, so with finitely many pairs the
    // loop ends.
    for (;;) {
      TimeKeeper st(&step_time);
      assumptions = {-init, -p};
      if (!solver->solve(assumptions)) break;
      bool added = false;
      TimeKeeper ck(&clausify_time);
      for (int32_t j = 0; j < fi; ++j)
        for (int32_t l = j + 1; l <= fi; ++l) {
          bool differ = false;
          for (AigLit v : sv) {
            const SatLit a = un->lit(v, j, false), b = un->lit(v, l, false);
            if (a == satLit_Undef || b == satLit_Undef) continue;
            const SatValue va = solver->get_model_value(a), vb = solver->get_model_value(b);
            if (va != SatValue_Undef && vb != SatValue_Undef && va != vb) {
              differ = true;
              break;
            }
          }
          if (differ) continue;
          std::vector<SatLit> constraint_clause;
          for (AigLit v : sv) {
            const SatLit x = un->lit(v, j, true), y = un->lit(v, l, true);
            if (std::abs(x) == std::abs(y)) continue;
            const SatLit z = solver->new_var();
            // z can be true only when x and y differ: both false break this clause, both true the
            // next one. The reverse implication is not needed, as the final clause merely asks for
            // some true z.
            solver->add_clause(std::vector<SatLit>{-z, x, y});
            solver->add_clause(std::vector<SatLit>{-z, -x, -y});
            constraint_clause.push_back(z);
          }
          // No init guard here, so the base case is bound too. That loses no violation: cutting
          // the loop between two equal states leaves a shorter one, which an earlier bound would
          // have found. Without state variables the clause is empty and makes the solver
          // unsatisfiable, which ends the step.
          solver->add_clause(constraint_clause);
          ++num_simple_path_constraints;
          added = true;
        }
      if (!added) {
        step_sat = true;
        break;
      }
    }
    if (!step_sat) {
      result = 1;
      break;
    }
    {
      TimeKeeper ck(&clausify_time);
      // The base case has just excluded -p at this frame, and for the step p is the induction
      // hypothesis. At bound 2 the step has p at frames 0 and 1 as clauses and assumes -p at frame
      // 2.
      solver->add_clause(std::vector<SatLit>{p});
      const SatLit r = un->get_trans();
      if (r != satLit_Undef) solver->add_clause(std::vector<SatLit>{r});
      // The inputs of the closed frame stay frozen: the solver gives no
      // values to eliminated variables, and a counterexample needs them.
      un->next();
    }
    if (preprocessing) {
      TimeKeeper pt(&preprocess_time);
      solver->preprocess();
    }
  }
  if (result == 0) {
    // The last solve was the satisfiable base query and no clause came after it, so its model can
    // still be read. Variables without a literal or a value are left out of the step.
    for (int64_t s = 0; s <= depth; ++s) {
      AigList step;
      auto add = [&](AigLit v) {
        const SatLit l = un->lit(v, static_cast<int32_t>(s), false);
        if (l == satLit_Undef) return;
        const SatValue val = solver->get_model_value(l);
        if (val == SatValue_False)
          step.push_back(aig_not(v));
        else if (val == SatValue_True)
          step.push_back(v);
      };
      for (AigLit v : sv) add(v);
      for (AigLit v : model->inputs()) add(v);
      sort(step, aig_lt);
      trace.push_back(std::move(step));
    }
  }
  return result;
}

std::vector<std::pair<std::string, std::string>> KInduction::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s;
  s.emplace_back("reached_depth", fixed3(static_cast<double>(depth)));
  s.emplace_back("num_simple_path_constraints", fixed3(static_cast<double>(num_simple_path_constraints)));
  s.emplace_back("clausify_time", fixed3(clausify_time));
  s.emplace_back("base_time", fixed3(base_time));
  s.emplace_back("step_time", fixed3(step_time));
  if (opts.sat_preproc && opts.bmc_incr_unroll) s.emplace_back("preprocess_time", fixed3(preprocess_time));
  s.emplace_back("prove_time", fixed3(prove_time));
  s.emplace_back("memory_used_mb", std::to_string(get_mem_used_bytes() >> 20));
  return s;
}

int32_t KInduction::get_counterexample_trace(std::vector<AigList> *out)
{
  // -2 means there is no trace and leaves *out alone; -1 means a finite trace with no loop.
  if (trace.empty()) return -2;
  *out = trace;
  return -1;
}

}  // namespace pelkor
