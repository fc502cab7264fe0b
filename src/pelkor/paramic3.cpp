#include "pelkor/paramic3.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "pelkor/card.h"
#include "pelkor/miscutils.h"

namespace pelkor {

namespace {

struct ScratchSolver {
  IC3Solver s;
  ~ScratchSolver()
  {
    delete s.cnf;
    delete s.sat;
  }
};

}  // namespace

std::unordered_set<AigLit> read_param_list(const Options &opts, Model *model)
{
  std::unordered_set<AigLit> out;
  std::istringstream in(opts.paramic3_params_list);
  long long x;
  while (in >> x) {
    // Index 0 is the constant and negative numbers name nothing: neither is
    // a latch, and neither may reach the manager's variable lookup.
    if (x <= 0 || x >= model->next_var_index) throw Prover::error("parameter is not a state var");
    const AigLit l = model->aig_manager->aig_var(static_cast<int>(x));
    if (!model->is_statevar(l)) throw Prover::error("parameter is not a state var");
    if (model->next_value(l) != l) throw Prover::error("parameter is not a frozen var");
    out.insert(l);
  }
  return out;
}

ParamIC3::ParamIC3(const Options &o, Model *m, uint64_t idx) : IC3(o, m, idx)
{
  opts.ic3_max_solvers = 1;
  // The regions and the bound hold in every frame: a property solver kept
  // from frame to frame spares converting the unrolled property again for
  // each frame (most of a frame's cost when regions are many).
  keep_prop_solver = true;
  keep_prop_solver_always = true;
  // The regions and bounds are clauses of the frame solvers beyond those
  // the cone of a query accounts for.
  cone_decisions = false;
  params = read_param_list(opts, model);
  param_list.assign(params.begin(), params.end());
  std::sort(param_list.begin(), param_list.end(), aig_lt);
  AigManager &g = *model->aig_manager;
  atmost_lit = g.aig_true();
  base_constraint = model->constraint();
  const bool mono = opts.paramic3_monotonic;
  if (!mono || (opts.paramic3_monotonic_atmost < 1 && opts.paramic3_monotonic_layering == 0)) return;
  AigList negs;
  for (AigLit p : param_list) negs.push_back(aig_not(p));
  if (opts.paramic3_monotonic_layering != 0) {
    atmost_bound = 1;
    const unsigned bits = get_atmost_num_bits(negs);
    for (unsigned i = 0; i < bits; ++i) bound_lits.push_back(model->fresh_var());
    atmost_lit = make_atmost(*model, negs, bound_lits);
  } else {
    atmost_bound = static_cast<uint64_t>(opts.paramic3_monotonic_atmost);
    atmost_lit = make_atmost(*model, negs, atmost_bound);
  }
}

ParamIC3::~ParamIC3()
{
  delete bmc.cnf;
  delete bmc.sat;
}

void ParamIC3::add_region_clause(IC3Solver &s, const AigList &c, SatLit guard)
{
  std::vector<SatLit> cl;
  cl.reserve(c.size() + 1);
  if (guard != satLit_Undef) cl.push_back(-guard);
  for (AigLit l : c) cl.push_back(s.cnf->clausify(l));
  s.sat->add_clause(cl);
}

void ParamIC3::count_region(const AigList &c)
{
  ++num_bad_regions;
  if (!opts.paramic3_monotonic) return;
  if (min_region_size == 0 || min_region_size > c.size()) min_region_size = c.size();
  max_region_size = std::max<uint64_t>(max_region_size, c.size());
}

void ParamIC3::send_init(IC3Solver &s, SatLit act)
{
  IC3::send_init(s, act);
  for (const AigList &c : bad_regions) add_region_clause(s, c, act);
}

void ParamIC3::reset_trans_solver(IC3Solver &s, unsigned long frame)
{
  IC3::reset_trans_solver(s, frame);
  for (const AigList &c : bad_regions) add_region_clause(s, c, satLit_Undef);
}

void ParamIC3::prefer_params(IC3Solver &s)
{
  for (AigLit p : param_list) {
    const SatLit x = s.cnf->clausify(p);
    s.sat->add_preferred(std::abs(x), x > 0 ? SatValue_True : SatValue_False);
    s.sat->set_frozen(std::abs(x), true);
  }
}

void ParamIC3::new_frame()
{
  IC3::new_frame();
  IC3Solver &p = solvers.back();
  // A kept solver has the preferences, the bound and every region already
  // (add_blocking_clause gives each new region to every solver).
  if (!prop_solver_rebuilt) {
    if (opts.paramic3_monotonic) atmost_bound = 1;
    return;
  }
  if (opts.paramic3_monotonic) {
    p.sat->clear_preferred();
    prefer_params(p);
    if (atmost_lit != model->aig_manager->aig_true()) {
      for (AigLit b : bound_lits) p.sat->set_frozen(std::abs(p.cnf->clausify(b)), true);
      const SatLit a = clausify_atmost(p);
      p.sat->set_frozen(std::abs(a), true);
      p.sat->add_clause(std::vector<SatLit>{a});
    }
    atmost_bound = 1;
  }
  for (const AigList &c : bad_regions) add_region_clause(p, c, satLit_Undef);
}

void ParamIC3::constrain_bound(IC3Solver &s)
{
  prefer_params(s);
  for (AigLit b : bound_lits) s.sat->set_frozen(std::abs(s.cnf->clausify(b)), true);
  if (atmost_lit != model->aig_manager->aig_true()) {
    const SatLit a = clausify_atmost(s);
    s.sat->set_frozen(std::abs(a), true);
    s.sat->add_clause(std::vector<SatLit>{a});
  }
}

SatLit ParamIC3::clausify_atmost(IC3Solver &s) { return s.cnf->clausify(atmost_lit); }

void ParamIC3::make_atmost_bound(uint64_t n)
{
  AigList bits(bound_lits.size());
  make_number(*model->aig_manager, n, bits);
  for (size_t i = 0; i < bound_lits.size(); ++i) {
    const AigLit v = aig_regular(bound_lits[i]);
    bound_lits[i] = bits[i] == model->aig_manager->aig_true() ? v : aig_not(v);
  }
}

void ParamIC3::assume_atmost_bound(IC3Solver &s)
{
  for (AigLit b : bound_lits) assumptions.push_back(s.cnf->clausify(b));
}

bool ParamIC3::increase_atmost_bound(IC3Solver &s)
{
  const int32_t n = opts.paramic3_monotonic_atmost;
  if (n > 0 && atmost_bound >= static_cast<uint64_t>(n)) return false;
  if (bound_lits.empty()) return false;
  // The bound's bits hold no more than the number of parameters; at that
  // bound every valuation is allowed already.
  if (atmost_bound >= param_list.size()) return false;
  SatLitSet core;
  s.sat->get_unsat_core(core);
  for (size_t i = bound_lits.size(); i-- > 0;) {
    const SatLit x = s.cnf->lookup(bound_lits[i]);
    if (x != satLit_Undef && core.count(-x) != 0) return true;
  }
  return false;
}

bool ParamIC3::get_bad_cube(Cube *out)
{
  TimeKeeper tk(&get_bad_cube_time);
  IC3Solver &p = solvers.back();
  for (;;) {
    assumptions.clear();
    assumptions.push_back(p.act_lits[0]);
    assumptions.push_back(-prop_lit);
    make_atmost_bound(atmost_bound);
    assume_atmost_bound(p);
    if (solve(p, false, false)) {
      Cube latches, inputs;
      extract_model(depth, &latches, &inputs);
      generalize_model(static_cast<int>(depth), latches, inputs, nullptr, out);
      return true;
    }
    if (!increase_atmost_bound(p)) return false;
    ++atmost_bound;
  }
}

bool ParamIC3::add_blocking_clause(const AigList &c)
{
  if (verbosity >= 2) say("R: " + cube2str(c));
  IC3Solver &init = solvers[0];
  add_region_clause(init, c, satLit_Undef);
  // Monotonic regions are clauses of parameters all true: once an initial
  // state has every parameter true, no such clause can take every
  // valuation away, and the check is one query instead of one per region.
  bool positive = opts.paramic3_monotonic;
  for (AigLit l : c) positive = positive && !aig_sign(l) && params.count(l) != 0;
  if (!positive || !all_true_initial) {
    assumptions.clear();
    if (!solve(init, false, false)) return false;
    if (positive) {
      for (AigLit p : param_list) assumptions.push_back(init.cnf->clausify(p));
      all_true_initial = solve(init, false, false);
    }
  }
  // Parameters are frozen, so the region's clause holds in every frame of
  // the restricted model: every solver takes it. Without it the property
  // solver kept handing out bad states of blocked regions, each blocked
  // again through the frames.
  for (size_t i = 1; i < solvers.size(); ++i)
    if (solvers[i].sat != nullptr) add_region_clause(solvers[i], c, satLit_Undef);
  return true;
}

bool ParamIC3::block_bad_init_region(IC3Solver &scratch)
{
  AigList c;
  for (AigLit p : param_list) {
    const SatValue v = scratch.sat->get_model_value(scratch.cnf->clausify(p));
    if (v == SatValue_Undef) continue;
    if (opts.paramic3_monotonic && v != SatValue_False) continue;
    c.push_back(v == SatValue_False ? p : aig_not(p));
  }
  if (c.empty()) return false;
  add_region_clause(scratch, c, satLit_Undef);
  bad_regions.push_back(c);
  count_region(c);
  return add_blocking_clause(c);
}

bool ParamIC3::check_init()
{
  ScratchSolver tmp;
  tmp.s.sat = sat_factory->new_satsolver(false);
  if (tmp.s.sat == nullptr) throw error("no solver available from " + opts.solver);
  tmp.s.sat->set_random_seed(opts.seed);
  tmp.s.cnf = new CnfConv(model->aig_manager, tmp.s.sat, false, false);
  IC3Solver &s = tmp.s;
  send_init(s, satLit_Undef);
  const int U = unroll_depth();
  const AigLit c = model->constraint();
  const bool constrained = c != model->aig_manager->aig_true();
  if (opts.paramic3_monotonic) constrain_bound(s);
  if (verbosity >= 1) say("   0 : 0 [0]");
  assumptions.assign(1, satLit_Undef);
  make_atmost_bound(atmost_bound);
  assume_atmost_bound(s);
  uint64_t passes = 0;
  int constrained_upto = -1;
  for (int i = 0; i <= U;) {
    // The constraint up to time i only, as in IC3's check: a violation at i
    // need not extend further.
    for (; constrained && constrained_upto < i; ++constrained_upto)
      s.sat->add_clause(std::vector<SatLit>{s.cnf->clausify(unroller->unroll(c, constrained_upto + 1))});
    const SatLit p = get_prop(s, *unroller, i, false);
    assumptions[0] = -p;
    if (solve(s, false, false)) {
      if (!block_bad_init_region(s)) {
        build_init_cex(s, static_cast<unsigned long>(i));
        return false;
      }
      assumptions.resize(1);
      assume_atmost_bound(s);
    } else if (increase_atmost_bound(s)) {
      ++atmost_bound;
      make_atmost_bound(atmost_bound);
      assumptions.resize(1);
      assume_atmost_bound(s);
    } else {
      ++i;
    }
    if (verbosity >= 1 && ++passes == 100) {
      passes = 0;
      std::cout << " ... : 0";
      print_frames_extra();
      std::cout << std::endl;
    }
  }
  return true;
}

bool ParamIC3::block_bad_region(ProofObligationQueue &queue)
{
  const ProofObligation *top = queue.top();
  if (verbosity >= 2) say("C: " + cube2str(*top->cube));
  AigList c;
  for (AigLit l : *top->cube) {
    if (params.count(aig_regular(l)) == 0) continue;
    if (opts.paramic3_monotonic && !aig_sign(l)) continue;
    c.push_back(aig_not(l));
  }
  if (c.empty() || !add_blocking_clause(c)) return true;
  bad_regions.push_back(c);
  count_region(c);
  queue.clear();
  // The path just found is at most depth + U steps long; its neighbours,
  // the other regions as short, come from the bounded search one SAT call
  // each instead of one IC3 descent each. Only when lifting kept the whole
  // bound: the bounded search takes every enabled parameter of its path,
  // and where parameters exclude each other (as the prime-implicant
  // encoding's pairs do) IC3's lifted regions are the larger ones.
  if (minimal_by_bound && c.size() == static_cast<size_t>(opts.paramic3_monotonic_atmost))
    block_regions_upto(static_cast<int>(depth) + unroll_depth());
  return false;
}

void ParamIC3::block_regions_upto(int steps)
{
  if (bmc.sat == nullptr) {
    bmc.sat = sat_factory->new_satsolver(false);
    if (bmc.sat == nullptr) throw error("no solver available from " + opts.solver);
    bmc.sat->set_random_seed(opts.seed);
    // Consecutive searches differ by a region's clause over parameters,
    // decided first: resuming from the last path undoes only the decisions
    // the clause contradicts instead of assigning the whole unrolling again.
    bmc.sat->set_keep_assignment(true);
    bmc.cnf = new CnfConv(model->aig_manager, bmc.sat, false, false);
    IC3::send_init(bmc, satLit_Undef);
    constrain_bound(bmc);
  }
  for (; bmc_regions < bad_regions.size(); ++bmc_regions) add_region_clause(bmc, bad_regions[bmc_regions], satLit_Undef);
  const AigLit c = model->constraint();
  const bool constrained = c != model->aig_manager->aig_true();
  // Steps up to bmc_steps had no bad path left, and blocking only removes
  // paths: only the new steps are searched.
  for (int i = bmc_steps + 1; i <= steps;) {
    for (; constrained && bmc_constrained < i; ++bmc_constrained)
      bmc.sat->add_clause(std::vector<SatLit>{bmc.cnf->clausify(unroller->unroll(c, bmc_constrained + 1))});
    assumptions.assign(1, -get_prop(bmc, *unroller, i, false));
    make_atmost_bound(atmost_bound);
    assume_atmost_bound(bmc);
    // Straight to the solver: these calls are many and short, and the
    // engine's timed solve reads the clock twice for each.
    ++num_solve_calls;
    if (!bmc.sat->solve(assumptions)) {
      ++num_solve_unsat_calls;
      bmc_steps = i++;
      continue;
    }
    ++num_solve_sat_calls;
    AigList r;
    for (AigLit p : param_list) {
      const SatLit x = bmc.cnf->lookup(p);
      if (x == satLit_Undef || bmc.sat->get_model_value(x) != SatValue_False) continue;
      r.push_back(p);
    }
    // No enabled parameter: the property fails whatever is disabled, which
    // IC3 finds and reports with its trace.
    if (r.empty()) return;
    // A region of enabled faults leaves the valuation of all disabled.
    if (!add_blocking_clause(r)) throw error("a region blocked every parameter valuation");
    add_region_clause(bmc, r, satLit_Undef);
    bad_regions.push_back(r);
    bmc_regions = bad_regions.size();
    count_region(r);
  }
}

bool ParamIC3::is_cex(ProofObligationQueue &queue)
{
  if (!IC3::is_cex(queue)) return false;
  return block_bad_region(queue);
}

void ParamIC3::print_frames_extra()
{
  std::cout << " [" << num_bad_regions;
  if (opts.paramic3_monotonic) std::cout << "<" << min_region_size << "," << max_region_size << ">";
  std::cout << "]";
}

bool ParamIC3::get_final_invariant(std::vector<AigList> *clauses)
{
  *clauses = bad_regions;
  return true;
}

std::vector<std::pair<std::string, std::string>> ParamIC3::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s = IC3::get_stats();
  s.emplace_back("num_bad_regions", std::to_string(num_bad_regions));
  return s;
}

void ParamIC3::get_invariant_clauses(std::vector<AigList> *out)
{
  const int32_t saved = opts.ic3_unroll;
  opts.ic3_unroll = 0;
  try {
    IC3::get_final_invariant(out);
  } catch (...) {
    opts.ic3_unroll = saved;
    throw;
  }
  opts.ic3_unroll = saved;
}

bool ParamIC3::invariant_is_ok(ParamIC3 &other, const std::vector<AigList> &regions, std::vector<AigList> *out)
{
  out->clear();
  other.get_invariant_clauses(out);
  // The check reads only the regions and these clauses: a layer that
  // found no region and no other clause than the last failed one fails
  // again. Regions only grow, so their number tells whether they changed.
  if (failed_check_regions == regions.size() && failed_check_clauses == *out) return false;
  if (check_invariant(*out, regions)) return true;
  failed_check_regions = regions.size();
  failed_check_clauses = *out;
  return false;
}

bool ParamIC3::check_invariant(const std::vector<AigList> &clauses, const std::vector<AigList> &regions)
{
  const std::vector<AigList> *out = &clauses;
  // The other engine checked its first steps and derived its clauses under
  // its cardinality bound: a clause may hold only under it. So only the
  // clauses that are inductive here, without the bound, are trusted, and
  // the first U steps are checked here again.
  const int U = unroll_depth();
  AigManager &g = *model->aig_manager;
  // The model's own constraint: the regions in it are given as clauses
  // (parameters are frozen, so the clauses hold at every step), and
  // converting their disjunctions again cost more than the checks' queries.
  const AigLit constraint = base_constraint;
  auto scratch = [&](ScratchSolver &tmp, int upto) {
    tmp.s.sat = sat_factory->new_satsolver(false);
    if (tmp.s.sat == nullptr) throw error("no solver available from " + opts.solver);
    tmp.s.sat->set_random_seed(opts.seed);
    // Plain conversion: these solvers answer a few queries each, and the
    // cut-based conversion of the unrolled property cost more than them.
    tmp.s.cnf = new CnfConv(model->aig_manager, tmp.s.sat, true, false);
    for (const AigList &c : regions) add_region_clause(tmp.s, c, satLit_Undef);
    if (constraint == g.aig_true()) return;
    for (int t = 0; t <= upto; ++t)
      tmp.s.sat->add_clause(std::vector<SatLit>{tmp.s.cnf->clausify(unroller->unroll(constraint, t))});
  };
  auto frozen = [](IC3Solver &s, SatLit x) {
    s.sat->set_frozen(std::abs(x), true);
    return x;
  };
  // The clause's literals at time t, as one literal (their disjunction).
  auto clause_at = [&](IC3Solver &s, const AigList &c, int t) {
    AigLit d = g.aig_false();
    for (AigLit l : c) d = aig_not(g.aig_and(aig_not(d), aig_not(unroller->unroll(l, t))));
    return frozen(s, s.cnf->clausify(d));
  };
  {
    // No violation within the first U steps from the initial states.
    ScratchSolver init;
    scratch(init, 0);
    IC3::send_init(init.s, satLit_Undef);
    int constrained_upto = 0;
    for (int t = 0; t < U; ++t) {
      for (; constraint != g.aig_true() && constrained_upto < t; ++constrained_upto)
        init.s.sat->add_clause(
            std::vector<SatLit>{init.s.cnf->clausify(unroller->unroll(constraint, constrained_upto + 1))});
      if (init.s.sat->solve(std::vector<SatLit>{-get_prop(init.s, *unroller, t, false)})) return false;
    }
    // Initiation: a clause the initial states can break is dropped.
    std::vector<AigList> kept;
    for (const AigList &c : *out)
      if (!init.s.sat->solve(std::vector<SatLit>{-clause_at(init.s, c, 0)})) kept.push_back(c);
    std::vector<AigList> all;
    all.swap(kept);
    // Consecution relative to the property (Houdini): a clause that a step
    // from the clauses kept, the regions and the property can break is
    // dropped, until none is. Clauses over parameters alone hold at every
    // step (parameters are frozen).
    ScratchSolver step;
    scratch(step, 1);
    step.s.sat->add_clause(std::vector<SatLit>{frozen(step.s, get_prop(step.s, *unroller, 0, false))});
    std::vector<SatLit> act(all.size()), next(all.size());
    std::vector<bool> alive(all.size(), true), params_only(all.size(), true);
    for (size_t i = 0; i < all.size(); ++i) {
      act[i] = frozen(step.s, step.s.sat->new_var());
      step.s.sat->add_clause(-act[i], clause_at(step.s, all[i], 0));
      for (AigLit l : all[i]) params_only[i] = params_only[i] && params.count(aig_regular(l)) != 0;
      if (!params_only[i]) next[i] = clause_at(step.s, all[i], 1);
    }
    for (bool dropped = true; dropped;) {
      dropped = false;
      std::vector<SatLit> assumed;
      for (size_t i = 0; i < all.size(); ++i)
        if (alive[i]) assumed.push_back(act[i]);
      for (size_t i = 0; i < all.size(); ++i) {
        if (!alive[i] || params_only[i]) continue;
        assumed.push_back(-next[i]);
        const bool broken = step.s.sat->solve(assumed);
        assumed.pop_back();
        if (!broken) continue;
        alive[i] = false;
        dropped = true;
        assumed.erase(std::find(assumed.begin(), assumed.end(), act[i]));
      }
    }
    for (size_t i = 0; i < all.size(); ++i)
      if (alive[i]) kept.push_back(all[i]);
    // The property U steps ahead of any state of the invariant, the
    // property holding before. At one step (the property before it as a
    // fact) the consecution solver holds all of that but the kept clauses
    // and the property after the step, which are assumed.
    if (U == 1 && opts.ic3_relind) {
      std::vector<SatLit> assumed;
      for (size_t i = 0; i < all.size(); ++i)
        if (alive[i]) assumed.push_back(act[i]);
      assumed.push_back(-frozen(step.s, get_prop(step.s, *unroller, 1, false)));
      return !step.s.sat->solve(assumed);
    }
    ScratchSolver tmp;
    scratch(tmp, U);
    const SatLit p = get_prop(tmp.s, *unroller, U, true);
    for (const AigList &c : kept) add_region_clause(tmp.s, c, satLit_Undef);
    tmp.s.sat->add_clause(std::vector<SatLit>{-p});
    return !tmp.s.sat->solve(std::vector<SatLit>{});
  }
}

void ParamIC3::update_stats(const ParamIC3 &o)
{
  num_solve_calls += o.num_solve_calls;
  num_solve_sat_calls += o.num_solve_sat_calls;
  num_solve_unsat_calls += o.num_solve_unsat_calls;
  num_solve_approx_calls += o.num_solve_approx_calls;
  num_solve_approx_unsat_calls += o.num_solve_approx_unsat_calls;
  num_added_cubes += o.num_added_cubes;
  num_subsumed_cubes += o.num_subsumed_cubes;
  num_reset += o.num_reset;
  num_gc_frame += o.num_gc_frame;
  num_try_blocking += o.num_try_blocking;
  num_added_ctgs += o.num_added_ctgs;
  num_mic_down_calls += o.num_mic_down_calls;
  num_mic_down_good += o.num_mic_down_good;
  num_mic_up_calls += o.num_mic_up_calls;
  num_mic_up_good += o.num_mic_up_good;
  num_mic_abort += o.num_mic_abort;
  num_solve_conflicts += o.num_solve_conflicts;
  num_solve_propagations += o.num_solve_propagations;
  num_solve_decisions += o.num_solve_decisions;
  solve_time += o.solve_time;
  solve_sat_time += o.solve_sat_time;
  solve_unsat_time += o.solve_unsat_time;
  get_bad_cube_time += o.get_bad_cube_time;
  rec_block_cube_time += o.rec_block_cube_time;
  generalize_model_time += o.generalize_model_time;
  generalize_and_push_time += o.generalize_and_push_time;
  propagate_forward_time += o.propagate_forward_time;
  try_blocking_time += o.try_blocking_time;
  reset_time += o.reset_time;
  clausify_time += o.clausify_time;
  preprocess_time += o.preprocess_time;
  ctg_time += o.ctg_time;
  mic_up_time += o.mic_up_time;
  prove_time += o.prove_time;
  num_bad_regions += o.num_bad_regions;
}

int32_t ParamIC3::prove()
{
  if (opts.paramic3_monotonic && opts.paramic3_monotonic_layering == 1) return prove_layered();
  return IC3::prove();
}

int32_t ParamIC3::prove_layered()
{
  sat_factory = SatSolverFactory::get(opts.solver);
  if (sat_factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  const AigLit orig = model->constraint();
  // The model's constraint is back on every way out.
  const RestoreConstraint restore{model, orig};
  base_constraint = orig;
  std::vector<AigList> seed;
  AigManager &g = *model->aig_manager;
  for (;;) {
    Options no = opts;
    no.paramic3_monotonic_layering = 0;
    no.paramic3_monotonic_atmost = static_cast<int32_t>(atmost_bound);
    ParamIC3 nested(no, model, prop_index);
    nested.set_initial_clauses(seed);
    // The regions below this bound are all in the model's constraint.
    nested.minimal_by_bound = true;
    const int32_t r = nested.prove();
    update_stats(nested);
    if (r != 1) {
      // The nested engine's trace is this engine's: it is a path of the
      // model, read while the regions so far are still in the constraint.
      cex_trace.clear();
      if (r == 0) {
        cex_loop = nested.get_counterexample_trace(&cex_trace);
        cex_complete = cex_loop != -2;
        if (!cex_complete) cex_trace.clear();
      }
      return r;
    }
    std::vector<AigList> regions;
    nested.get_final_invariant(&regions);
    for (const AigList &c : regions) {
      bad_regions.push_back(c);
      AigLit d = g.aig_false();
      for (AigLit l : c) d = aig_not(g.aig_and(aig_not(d), aig_not(l)));
      model->add_aiger_constraint(d);
    }
    if (opts.paramic3_monotonic_atmost == static_cast<int32_t>(atmost_bound)) return r;
    // At the number of parameters the bound allows every valuation: the
    // nested engine was unrestricted, and a higher bound adds nothing.
    if (atmost_bound >= param_list.size()) return r;
    if (invariant_is_ok(nested, bad_regions, &seed)) return r;
    ++atmost_bound;
  }
}

}  // namespace pelkor
