// Parameter synthesis on IC3 modulo theories.
#include "zolv/ic3/ic3smtparam.h"

#include "zolv/terms/aigmanager.h"
#include "zolv/utils/os.h"

namespace zolv::ic3 {

// Finds the parameter values for which a property holds by letting IC3 hunt for bad ones. When a
// chain of obligations reaches the initial states, ParamCexHandler turns it into a constraint on
// the parameters, adds that to the solvers and asks whether an initial state is left; if so the
// search goes on with fewer values, otherwise the counterexample stands. The region that remains
// is handed out in place of an invariant. The same handler serves the plain engine and the one
// with predicate abstraction, where a chain must first survive refinement.
void IC3SmtParamInitializer::operator()()
{
  IC3SmtInitializer::operator()();
  // What follows sets search hints and adds no clause, so it changes the order of the search and
  // not its answers.
  if (!state->options->ic3param.region.param_monotonic) return;
  auto* model = static_cast<SmtModelManager*>(state->model);
  for (const Term* p : model->params) {
    const SatLit l = state->cnf->clausify(model->expr(p));
    // Branching works on variables, so the sign goes: literal -7 gives variable 7.
    const int v = l < 0 ? -l : l;
    state->solver->add_preferred_for_branching(v);
    state->solver->set_polarity_hint(v, l_True);
  }
}

void SmtParamGeneralizer::block_param_region(Expr r)
{
  // The group is chosen before the assertion because a formula joins the group current at that
  // time; the region thus counts as part of the transition side when interpolants are computed.
  d_env->set_interpolation_group(d_trans_group);
  d_env->assert_formula(d_model->term(r));
}

void IC3SmtParamCubeGeneralizer::init(IC3State* s)
{
  IC3SmtCubeGeneralizer::init(s);
  if (!enabled) return;
  // Replaces the generalizer the base class made by one that can take regions. block_param_region
  // casts the field to that type, so the replacement must stay in step with it.
  delete generalizer;
  generalizer = nullptr;
  generalizer = new SmtParamGeneralizer(static_cast<SmtModelManager*>(s->model), s->options);
}

void IC3SmtParamCubeGeneralizer::block_param_region(Expr r)
{
  // With no generalizer there is nothing to keep in step, and the region is skipped.
  if (generalizer) static_cast<SmtParamGeneralizer*>(generalizer)->block_param_region(r);
}

ParamCexHandler::ParamCexHandler() = default;
ParamCexHandler::~ParamCexHandler() = default;

void ParamCexHandler::init(IC3State* s)
{
  state = s;
  extractor = std::make_unique<ParamRegionExtractor>(smt(), s->options);
  const Expr p = smt()->properties().at(static_cast<std::size_t>(s->prop_idx)).expr;
  extractor->initialize(smt()->term(p), smt()->params);
}

// True ends the search with a counterexample, as no parameter value is left; false lets it go on
// with the reduced region.
bool ParamCexHandler::operator()(ProofObligationQueue& queue)
{
  ProofObligation* o = queue.top();
  if (!block(o, true)) return true;
  const auto& opts = state->options->ic3param;
  // Once the bad regions outnumber the frames less one, the concrete trace is blocked as well.
  // With 4 frames that starts at the fourth region, which the call above has already counted.
  if (opts.param_blk_ptrace && bad_regions > static_cast<int>(state->frames.size()) - 1) block(o, false);
  if (opts.param_blk_preg_qflush)
    queue.clear();
  else
    queue.pop();
  return false;
}

// Excludes the parameters behind the chain ending at o, by region or by single trace, and tells
// whether the search may go on.
bool ParamCexHandler::block(ProofObligation* o, bool region)
{
  const double t0 = get_cpu_time_sec();
  (region ? bad_regions : bad_traces) += 1;
  std::vector<std::vector<Expr>> trace;
  for (ProofObligation* p = o; p; p = p->parent) trace.push_back(*p->cube);
  const Expr c = extractor->extract_region(trace, region);
  const Expr fls = state->model->get_aig_manager()->aig_false();
  bool answer;
  // The extracted formula says which values stay allowed, so false means that none do, and there
  // is no need to ask the solver.
  if (region && c == fls) {
    answer = false;
  } else if (!region && c == 0) {
    // No constraint came from the trace, so the allowed values are unchanged.
    answer = true;
  } else {
    do_add_region(c);
    auto& a = state->assumptions;
    a.clear();
    // Bad, transition and frame labels are switched off and init is on, so the query asks just
    // whether some initial state fits the parameters still allowed.
    a.push_back(-state->bad_label);
    a.push_back(-state->trans_label);
    for (SatLit l : state->frame_labels) a.push_back(-l);
    a.push_back(state->init_label);
    answer = state->solve(a, false);
  }
  (region ? region_time : trace_time) += get_cpu_time_sec() - t0;
  return answer;
}

void ParamCexHandler::do_add_region(Expr r)
{
  AigManager* aig = state->model->get_aig_manager();
  // A constraint that is true excludes nothing, so the solvers are left alone.
  if (r == aig->aig_true()) return;
  // The region has to hold for the rest of the run, so it is added between begin_perm_clauses and
  // end_perm_clauses on both solvers.
  state->solver->begin_perm_clauses();
  if (state->gen_solver) state->gen_solver->begin_perm_clauses();
  state->solver->add_clause(state->cnf->clausify(r));
  if (state->gen_solver) {
    IC3SatSolver* g = state->gen_solver;
    const SatLit gr = state->gen_cnf->clausify(r);
    // Here the region hangs on the transition and init labels, whereas the main solver takes it as
    // a plain fact.
    g->add_clause(-state->gen_trans_label, gr);
    g->add_clause(-state->gen_init_label, gr);
    // Clauses can be added but not weakened, so the old label is switched off for good and a fresh
    // one takes its place. The new one forbids region and initial relation together: a state that
    // meets the initial relation with excluded parameters now counts as not initial.
    g->add_clause(-state->gen_noinit_label);
    state->gen_noinit_label = g->new_var();
    const SatLit init = state->gen_cnf->clausify(state->model->init_relation());
    g->add_clause(-state->gen_noinit_label, -gr, -init);
  }
  if (state->gen_solver) state->gen_solver->end_perm_clauses();
  state->solver->end_perm_clauses();
  // IC3SmtParam sets this pointer and IC3SmtAbsParam does not, so the test is needed.
  if (cube_generalizer) cube_generalizer->block_param_region(r);
}

Expr ParamCexHandler::get_param_region()
{
  // Before init there is no extractor, and 0 stands for no region.
  if (!extractor) return 0;
  const double t0 = get_cpu_time_sec();
  const Expr r = extractor->get_region(false);
  minimization_time += get_cpu_time_sec() - t0;
  return r;
}

void IC3SmtParamProgressPrinter::operator()(Logger& logger)
{
  if (!handler) return;
  // Five bad regions and two bad traces print as [5/2].
  logger << " [" << handler->bad_regions << "/" << handler->bad_traces << "]" << flushlog;
}

IC3SmtParam::IC3SmtParam(Logger* logger, SmtModelManager* m, OptionsManager* o)
    : logger(logger), model(m), options(o), factory(IC3SolverFactory::get("zolvane-smt")), initializer(factory),
      cube_generalizer(o->ic3smt.generalizer.cubegen_use_itp),
      cex_handler(IC3SolverFactory::get("zolvane-smt-model")), cube_blocker(o->ic3smt.cube_semsub)
{
  if (!factory) throw Exception("no back end named zolvane-smt");
  // No k-liveness handler is passed here, unlike in IC3SmtAbsParam.
  core = std::make_unique<IC3Core>(logger, m, o, &initializer, &model_extractor, &model_generalizer,
                                   &cube_generalizer, &cex_handler, &cube_blocker, nullptr, nullptr,
                                   &progress_printer, nullptr);
  progress_printer.handler = &cex_handler.param;
  cex_handler.param.cube_generalizer = &cube_generalizer;
}

namespace {

// The witness of a synthesis is the region of good parameter values.
bool region_witness(ParamCexHandler& p, Witness& out)
{
  const Expr region = p.get_param_region();
  out.clear();
  // The cube is stored even when the region is 0; the return value is what tells the caller
  // whether it means anything.
  out.push_back(Cube{region});
  return region != 0;
}

void add_param_stats(Stats& s, const ParamCexHandler& p)
{
  add_stat(s, "num_bad_param_regions", p.bad_regions);
  add_stat(s, "num_bad_param_traces", p.bad_traces);
  add_stat(s, "block_param_region_time", p.region_time);
  add_stat(s, "block_param_trace_time", p.trace_time);
  add_stat(s, "param_region_minimization_time", p.minimization_time);
}

}  // namespace

IC3SmtParam::~IC3SmtParam() { core.reset(); }

// Callers get the region as a witness of one cube with one literal, not an inductive invariant.
bool IC3SmtParam::get_final_invariant(Witness& out) { return region_witness(cex_handler.param, out); }

Stats IC3SmtParam::get_stats()
{
  Stats s = core->get_stats();
  add_stat(s, "num_smt_generalizations", cube_generalizer.num_generalizations);
  add_stat(s, "smt_generalization_time", cube_generalizer.generalization_time);
  add_stat(s, "num_smt_preimages", model_generalizer.num_preimages);
  add_stat(s, "smt_preimage_time", model_generalizer.preimage_time);
  add_param_stats(s, cex_handler.param);
  return s;
}

Prover* new_ic3smtparam_prover(Logger* logger, SmtModelManager* model, OptionsManager* options)
{
  return new IC3SmtParam(logger, model, options);
}

// Parameter synthesis with implicit predicate abstraction

void IC3SmtAbsParamInitializer::operator()()
{
  IC3SmtAbsInitializer::operator()();
  // Same hints as in the plain engine, set after the base class has loaded the solver.
  if (!state->options->ic3param.region.param_monotonic) return;
  auto* model = static_cast<SmtModelManager*>(state->model);
  for (const Term* p : model->params) {
    const SatLit l = state->cnf->clausify(model->expr(p));
    const int v = l < 0 ? -l : l;
    state->solver->add_preferred_for_branching(v);
    state->solver->set_polarity_hint(v, l_True);
  }
}

void IC3SmtAbsParamCexHandler::init(IC3State* s)
{
  IC3SmtAbsCexHandler::init(s);
  auto* model = static_cast<SmtModelManager*>(s->model);
  TermManager* tm = model->get_term_manager();
  Cube lits;
  for (const Term* p : model->params) {
    // An abstract state is a valuation of predicates, and a Boolean parameter can be a predicate
    // as it stands. A parameter of another type stops the setup before the extractor is made.
    if (p->get_symbol()->get_output_type() != tm->get_bool_type())
      throw Exception("Only Boolean parameters allowed with implicit abstraction");
    lits.push_back(model->expr(p));
  }
  param.init(s);
  // As initial predicates the parameters are fixed in the extracted states, so a chain shows which
  // values it used. The refiner must already exist, and do_initialize must come later, since it
  // reads the initial predicates from there.
  initializer->refiner->add_initial_predicates(lits);
}

bool IC3SmtAbsParamCexHandler::operator()(ProofObligationQueue& q)
{
  // False means the chain was spurious and the queue has been emptied, so there is nothing to
  // block. A real chain leaves the queue untouched, and param can still read its top.
  if (!IC3SmtAbsCexHandler::operator()(q)) return false;
  return param(q);
}

IC3SmtAbsParam::IC3SmtAbsParam(Logger* logger, SmtModelManager* m, OptionsManager* o)
    : factory(IC3SolverFactory::get("zolvane-smt")), initializer(factory),
      cex_handler(IC3SolverFactory::get("zolvane-smt-model")), cube_blocker(o->ic3smt.cube_semsub)
{
  if (!factory) throw Exception("no back end named zolvane-smt");
  core = std::make_unique<IC3Core>(logger, m, o, &initializer, &model_extractor, &model_generalizer,
                                   &cube_generalizer, &cex_handler, &cube_blocker, &klive_handler, nullptr,
                                   &progress_printer, nullptr);
  // The abstraction's modules share this engine's initializer, and the k-liveness handler also
  // needs the counterexample handler; the links must be in place before the proof starts.
  model_extractor.initializer = &initializer;
  cex_handler.initializer = &initializer;
  klive_handler.initializer = &initializer;
  klive_handler.cex_handler = &cex_handler;
  progress_printer.handler = &cex_handler.param;
}

IC3SmtAbsParam::~IC3SmtAbsParam() { core.reset(); }

bool IC3SmtAbsParam::get_final_invariant(Witness& out) { return region_witness(cex_handler.param, out); }

Stats IC3SmtAbsParam::get_stats()
{
  Stats s = core->get_stats();
  add_stat(s, "num_predicates", initializer.num_predicates);
  add_stat(s, "num_refinements", cex_handler.num_refinements);
  add_stat(s, "refinement_time", cex_handler.refinement_time);
  add_param_stats(s, cex_handler.param);
  return s;
}

Prover* new_ic3smtabsparam_prover(Logger* logger, SmtModelManager* model, OptionsManager* options)
{
  return new IC3SmtAbsParam(logger, model, options);
}

}  // namespace zolv::ic3
