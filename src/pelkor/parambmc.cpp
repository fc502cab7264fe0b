#include "pelkor/parambmc.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "pelkor/card.h"
#include "pelkor/miscutils.h"
#include "pelkor/paramic3.h"

namespace pelkor {

ParamBMC::ParamBMC(const Options &o, Model *m, size_t idx) : BMC(o, m, idx)
{
  const int32_t pd = opts.parambmc_maxdepth;
  if (max_depth < 1)
    max_depth = pd;
  else if (pd > 0)
    max_depth = std::min(max_depth, pd);
  params = read_param_list(opts, model);
  param_list.assign(params.begin(), params.end());
  std::sort(param_list.begin(), param_list.end(), aig_lt);
}

void ParamBMC::monotonic_setup()
{
  for (AigLit p : param_list) {
    const SatLit x = unroller->lit(p, 0, true);
    solver->add_preferred(std::abs(x), x > 0 ? SatValue_True : SatValue_False);
  }
  const int32_t n = opts.paramic3_monotonic_atmost;
  if (n <= 0) return;
  AigList negs;
  for (AigLit p : param_list) negs.push_back(aig_not(p));
  const AigLit a = make_atmost(*model, negs, static_cast<uint64_t>(n));
  CnfConv conv(model->aig_manager, solver.get(), true, false);
  // A parameter's frame-0 literal stands for every frame: it never changes.
  std::vector<SatLit> flip;
  for (AigLit p : param_list) {
    const SatLit x = unroller->lit(p, 0, true);
    conv.set_label(p, std::abs(x));
    if (x < 0) flip.push_back(std::abs(x));
  }
  if (!flip.empty()) throw Prover::error("parameter literal of frame 0 is complemented");
  solver->add_clause(std::vector<SatLit>{conv.clausify(a)});
}

bool ParamBMC::initial_states_left(const AigList &c)
{
  if (!init_solver) {
    init_solver.reset(Prover::new_satsolver(opts, false));
    init_conv = std::make_unique<CnfConv>(model->aig_manager, init_solver.get(), opts.cnf_algo, false);
    // The initial-state relation holds the constraint in the first state.
    init_solver->add_clause(std::vector<SatLit>{init_conv->clausify(model->init_relation())});
    for (const AigList &r : bad_regions) add_init_region(r);
  }
  add_init_region(c);
  return init_solver->solve(std::vector<SatLit>{});
}

void ParamBMC::add_init_region(const AigList &c)
{
  std::vector<SatLit> cl;
  for (AigLit l : c) cl.push_back(init_conv->clausify(l));
  init_solver->add_clause(cl);
}

bool ParamBMC::block_param_region()
{
  AigList c;
  for (AigLit p : param_list) {
    const SatValue v = solver->get_model_value(unroller->lit(p, 0, false));
    if (v == SatValue_Undef) continue;
    if (opts.paramic3_monotonic && v != SatValue_False) continue;
    c.push_back(v == SatValue_False ? p : aig_not(p));
  }
  if (verbosity >= 2) std::cout << "R: " << aiglist2str(c) << std::endl;
  if (c.empty()) {
    bad_regions.push_back(c);
    return false;
  }
  // A region that leaves no initial state: every valuation the initial
  // states allow has a counterexample, and this one is reported, as the
  // IC3 form does. Going on would exclude the last initial state and make
  // every later bound vacuous (a holds of the combined engine, or a search
  // without end when there is no depth bound).
  if (!initial_states_left(c)) return false;
  bad_regions.push_back(c);
  ++num_bad_regions;
  status = 2;
  std::vector<SatLit> cl;
  for (AigLit l : c) {
    const SatLit x = unroller->lit(aig_regular(l), 0, true);
    cl.push_back(aig_sign(l) ? -x : x);
  }
  solver->add_clause(cl);
  return true;
}

int32_t ParamBMC::prove()
{
  TimeKeeper tk(&prove_time);
  const Property &prop = model->properties()[prop_index];
  const AigLit target = aig_not(prop.lit);
  const bool liveness = prop.type == Property::LIVENESS;
  bound = 0;
  bool announce = true, setup = opts.paramic3_monotonic;
  int regions = 0;
  for (;;) {
    if ((max_depth > 0 && bound > max_depth) || status != 2) return status;
    if (bound >= min_depth && verbosity > 0 && announce) {
      std::cout << "checking bound " << bound << " [" << num_bad_regions << "]" << std::endl;
      announce = false;
    }
    const int32_t r = do_prove_step(target, bound, liveness);
    if (r != 0) {
      ++bound;
      announce = true;
      regions = 0;
      if (setup) {
        monotonic_setup();
        setup = false;
      }
    } else if (setup) {
      // The first counterexample came before the preferences and the
      // cardinality constraint: dropped, and the bound asked again.
      status = 2;
      monotonic_setup();
      setup = false;
    } else if (!block_param_region()) {
      extract_cex(bound, liveness);
      return status;
    } else if (++regions == 100) {
      announce = true;
      regions = 0;
    }
  }
}

std::vector<std::pair<std::string, std::string>> ParamBMC::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s = BMC::get_stats();
  s.emplace_back("num_bad_regions", std::to_string(num_bad_regions));
  return s;
}

bool ParamBMC::get_final_invariant(std::vector<AigList> *clauses)
{
  *clauses = bad_regions;
  return true;
}

}  // namespace pelkor
