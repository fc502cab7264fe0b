// The modules of IC3 with implicit predicate abstraction and the engine
// that wires them to the core.
#include "zolv/ic3/ic3smtabs.h"

#include <algorithm>
#include <string>

#include "zolv/utils/os.h"
#include "zolv/utils/sort.h"

namespace zolv::ic3 {

namespace {

// Runs IC3 on an abstraction that exists just as clauses tying predicates to abstract copies of
// the variables. The initializer prepares the model, owns the abstractor and the refiner, and
// loads the back ends; the extractor reads states as valuations of the known predicates. When the
// core reaches a counterexample, the handler gives the chain of cubes to the refiner, which either
// accepts it or yields predicates for both the main and the generalization solver. The k-liveness
// handler feeds its new signals in by the same route. These modules share one initializer, whose
// init must run before they are used.
SmtModelManager* smt_of(IC3State* s) { return static_cast<SmtModelManager*>(s->model); }

// Turns a failed lookup into an exception, so the factories the engine stores are not null.
IC3SolverFactory* named_factory(const char* name)
{
  IC3SolverFactory* f = IC3SolverFactory::get(name);
  if (!f) throw Exception("no back end named ") << name;
  return f;
}

// Looks the property up at each call instead of keeping it, so a call made after init has
// transformed the model sees the current formula.
Expr prop_of(IC3State* s) { return s->model->properties().at(static_cast<std::size_t>(s->prop_idx)).expr; }

}  // namespace

Prover* new_ic3smtabs_prover(Logger* logger, SmtModelManager* model, OptionsManager* options)
{
  return new IC3SmtAbs(logger, model, options);
}

// Initializer

IC3SmtAbsInitializer::~IC3SmtAbsInitializer()
{
  // The refiner was built on the abstractor, so it goes first.
  delete refiner;
  delete abstractor;
}

// Reads abstractor and state, so init sets both before calling it.
SmtAbsRefiner* IC3SmtAbsInitializer::make_refiner() { return new SmtItpAbsRefiner(abstractor, state->options); }

void IC3SmtAbsInitializer::init(IC3State* s)
{
  state = s;
  SmtModelManager* model = smt_of(s);
  OptionsManager* o = s->options;
  const std::size_t idx = static_cast<std::size_t>(s->prop_idx);
  // With M = 10, 7 atoms in the initial relation and 5 in the property, 12 > 10 simplifies the
  // property but 7 > 10 fails, so no reset is added. With M = 0 the counts stay 0 and just the two
  // options decide.
  const std::int64_t M = o->ic3ipa.refiner.max_init_preds;
  const bool R = o->ic3ipa.add_initial_reset, S = o->ic3ipa.make_simple_property;
  std::uint64_t a_init = 0, a_prop = 0;
  if (M > 0 || (M != 0 && (R || S))) {
    a_init = SmtAbsRefiner::count_atoms(model, model->init_relation());
    a_prop = SmtAbsRefiner::count_atoms(model, model->properties().at(idx).expr);
  }
  // A negative threshold, sign-extended, is never exceeded.
  const std::uint64_t m = static_cast<std::uint64_t>(M);
  if (S || a_init + a_prop > m) model->make_simple_property(idx);
  if (R || a_init > m) model->add_initial_reset();
  // The initialized flag keeps a second init on the same model from setting up k-liveness twice.
  if (model->properties().at(idx).prop_kind == Property::LIVENESS && !model->get_klive_data(idx).initialized) {
    const bool kzeno = model->kzeno_time_var != nullptr && o->klive.use_kzeno;
    model->setup_klive(idx, kzeno, o->klive.kzeno_increment_frequency < 0);
  }
  // A repeated init drops what the last run left. The pointers are nulled at once, so an exception
  // further down cannot make the destructor delete them again.
  delete refiner;
  refiner = nullptr;
  delete abstractor;
  abstractor = nullptr;
  known_predicates.clear();
  floors_bounded.clear();
  num_predicates = 0;
  abstractor = new SmtAbstractor(model, false);
  refiner = make_refiner();
  // Comes after the model's transformations, so that the refiner starts from the property as they
  // left it.
  refiner->initialize(prop_of(s));
}

void IC3SmtAbsInitializer::do_initialize(IC3SatSolver* s, CnfManager* c, SatLit init, SatLit trans, SatLit bad,
                                         SatLit noinit)
{
  ModelManager* model = state->model;
  for (Expr x : model->statevars()) {
    c->clausify(x);
    c->clausify(model->next(x));
  }
  const Expr I = model->init_relation();
  // Labels work in one direction: assuming init enforces I, while leaving it false enforces
  // nothing. The clauses for noinit, trans and bad follow the same pattern, which lets one solver
  // serve differing queries.
  s->add_clause(-init, c->clausify(I));
  if (noinit != satLit_Undef) s->add_clause(-noinit, c->clausify(AigManager::aig_not(I)));
  for (Expr x : model->inputs()) c->clausify(x);
  // The transition relation leads to the abstract copies of the next state, not to the real next
  // variables; the predicates added below are what links the two.
  s->add_clause(-trans, c->clausify(abstractor->abstract(model->trans_relation(), true)));
  s->add_clause(-bad, c->clausify(AigManager::aig_not(prop_of(state))));
  const std::vector<Expr>* preds = refiner->get_initial_predicates();
  add_abstraction_predicates(s, c, trans, *preds);
}

void IC3SmtAbsInitializer::add_abstraction_predicates(IC3SatSolver* s, CnfManager* c, SatLit label,
                                                      const Cube& predicates)
{
  SmtModelManager* model = smt_of(state);
  // The tally grows with each call, so a predicate given to both the main and the generalization
  // solver adds two.
  num_predicates += static_cast<unsigned>(predicates.size());
  std::unordered_set<const Term*>& bounded = floors_bounded[s];
  std::vector<Expr> bounds;
  for (Expr p : predicates) {
    const Expr ph = abstractor->abstract(p, false);
    known_predicates.insert(p);
    const Expr pn = model->next(p);
    // A predicate without a next form gets its current-state link alone.
    const Expr pnh = pn ? abstractor->abstract(pn, true) : Expr(0);
    // The back end takes a floor as an integer of its own: its bounds
    // define it, in every copy the predicate has.
    bounds.clear();
    for (Expr f : {p, ph, pn, pnh})
      if (f) model->floor_bounds(model->term(f), &bounded, &bounds);
    // Added without the label: the bounds define the floor itself and must hold even in queries
    // that leave the transition relation out.
    for (Expr b : bounds) s->add_clause(c->clausify(b));
    const SatLit np = c->clausify(AigManager::aig_not(p));
    // The literal's sign is dropped, since importance belongs to the variable.
    s->set_important_var(np < 0 ? -np : np, true);
    const SatLit pp = c->clausify(p);
    // Under the label, this clause and the next make p and its abstract copy equal: with p true
    // the first forces the copy true, with p false the second forces it false. The pair for pn
    // does the same on the next state.
    s->add_clause({-label, np, c->clausify(ph)});
    s->add_clause({-label, pp, c->clausify(AigManager::aig_not(ph))});
    if (pn) {
      s->add_clause({-label, c->clausify(AigManager::aig_not(pn)), c->clausify(pnh)});
      s->add_clause({-label, c->clausify(pn), c->clausify(AigManager::aig_not(pnh))});
    }
  }
}

// Model extraction: a full valuation of the known predicates.

void IC3SmtAbsModelExtractor::operator()(int, Cube* st, Cube*)
{
  IC3SatSolver* s = state->solver;
  CnfManager* cnf = state->cnf;
  for (Expr p : initializer->known_predicates) {
    // The lookup relies on add_abstraction_predicates having clausified p. Anything but l_False,
    // an undefined value included, gives the positive literal, so the state mentions each known
    // predicate.
    const lbool v = s->get_model_value(cnf->lookup(p));
    st->push_back(v == l_False ? AigManager::aig_not(p) : p);
  }
  // Sorting also brings equal literals together, which std::unique needs to drop them.
  zolv::sort(*st, expr_lt);
  // A predicate given again (a user predicate equal to an atom) is one
  // literal of the state.
  st->erase(std::unique(st->begin(), st->end()), st->end());
}

// Counterexamples

bool IC3SmtAbsCexHandler::operator()(ProofObligationQueue& queue)
{
  // True tells the core that the counterexample is real, and then the queue is left as it was.
  // After a refinement the queued obligations stem from the coarser abstraction, so they are
  // thrown away.
  if (!refine_abstraction(queue.top())) return true;
  while (!queue.empty()) queue.pop();
  return false;
}

bool IC3SmtAbsCexHandler::refine_abstraction(const ProofObligation* po)
{
  TimeKeeper tk(&refinement_time);
  // Counted before the refiner answers, so a chain that proves real counts as well.
  ++num_refinements;
  abstract_trace.clear();
  for (const ProofObligation* p = po; p; p = p->parent) abstract_trace.push_back(*p->cube);
  if (!initializer->refiner->refine(abstract_trace)) return false;
  IC3State* st = state;
  // The new clauses have to outlast the temporary ones, so the temporary scope is closed before
  // they are added and opened again afterwards.
  st->solver->end_temp_clauses();
  const std::vector<Expr> preds = initializer->refiner->get_new_predicates();
  initializer->add_abstraction_predicates(st->solver, st->cnf, st->trans_label, preds);
  initializer->add_abstraction_predicates(st->gen_solver, st->gen_cnf, st->gen_trans_label, preds);
  st->solver->begin_temp_clauses();
  return true;
}

bool IC3SmtAbsCexHandler::operator()(std::vector<Cube>* trace)
{
  // A property failing initially was found by the exact initial-state
  // check; the refiner saw only one cube and recorded no run.
  if (state->cex.size() == 1) return IC3SmtCexHandler::operator()(trace);
  if (initializer->refiner->get_counterexample_trace(trace)) return true;
  // The refiner found the path feasible but recorded no values: the chain
  // of cubes is replayed over the unrolling on a back end, which answers
  // false rather than a trace when the chain has no run.
  trace->clear();
  return IC3SmtCexHandler::operator()(trace);
}

// K-liveness: every new signal becomes a predicate.

Expr IC3SmtAbsKLiveHandler::getnext(Expr x) { return initializer->abstractor->abstract(state->model->next(x), true); }

// Keeps the refiner's transition relation in step with the solvers'. Without this the refiner
// would check chains on a system lacking the constraints and could accept a run that the solvers
// exclude.
void IC3SmtAbsKLiveHandler::add_to_trans(const Cube& constraints)
{
  IC3SmtKLiveHandler::add_to_trans(constraints);
  AigManager* aig = state->model->get_aig_manager();
  Expr t = initializer->refiner->get_trans();
  for (Expr c : constraints) t = aig->aig_and(t, c);
  initializer->refiner->set_trans(t);
}

// The refiner and both solvers must know the same predicates, so a new signal goes to the three of
// them together.
void IC3SmtAbsKLiveHandler::add_predicates(const Cube& preds)
{
  IC3State* st = state;
  initializer->refiner->add_predicates(preds);
  initializer->add_abstraction_predicates(st->solver, st->cnf, st->trans_label, preds);
  initializer->add_abstraction_predicates(st->gen_solver, st->gen_cnf, st->gen_trans_label, preds);
}

unsigned IC3SmtAbsKLiveHandler::operator()()
{
  if (smt_model()->kzeno_time_var && state->options->klive.use_kzeno)
    handle_kzeno();
  else
    handle_klive();
  return k;
}

void IC3SmtAbsKLiveHandler::handle_klive()
{
  const Expr b = increment_klive();
  // Clearing bit 0 strips the negation, so 7 becomes 6. A predicate and its complement split the
  // states alike, and the positive form avoids having both.
  add_predicates({b & ~Expr(1)});
}

void IC3SmtAbsKLiveHandler::handle_kzeno()
{
  // Saved before increment_kzeno, which may replace the activation literal; comparing the two
  // afterwards shows whether a new bound came in.
  const Expr a = activation;
  const Expr b = increment_kzeno();
  Cube preds{b & ~Expr(1)};
  SmtModelManager* model = smt_model();
  if (activation != a && activation) {
    preds.push_back(activation & ~Expr(1));
    if (data.bound_var) {
      TermManager* tm = model->get_term_manager();
      // The new bound's definition becomes a predicate too: with multiplier 3 it is bound_var = 3
      // * bound.
      preds.push_back(model->expr(tm->make_equal(data.bound_var, tm->make_times(tm->make_number(multiplier), data.bound))) &
                      ~Expr(1));
    }
  }
  AigManager* aig = model->get_aig_manager();
  Expr p = model->properties().at(static_cast<std::size_t>(state->prop_idx)).expr;
  // The property is claimed just where the activation literal holds; where it is false the
  // disjunction is true whatever p says. The refiner needs this form before the predicates are
  // added, or it would judge chains against the bare property.
  if (activation) p = aig->aig_or(AigManager::aig_not(activation), p);
  initializer->refiner->set_property(p);
  add_predicates(preds);
}

// Debugger views

IC3SatSolver* IC3SmtAbsDebugger::new_satsolver()
{
  return named_factory("zolvane-smt")->new_satsolver(state->model, state->options, false);
}

CnfManager* IC3SmtAbsDebugger::new_cnfmanager(IC3SatSolver* s)
{
  return named_factory("zolvane-smt")->new_cnfmanager(state->model, s, false);
}

// Builds as one formula what the solver holds as labelled clauses: the abstracted transition
// relation, plus an equivalence for each known predicate and, where there is one, for its next
// form.
Expr IC3SmtAbsDebugger::get_trans()
{
  SmtAbstractor* a = initializer->abstractor;
  AigManager* aig = state->model->get_aig_manager();
  auto eqv = [&](Expr x, Expr y) {
    return aig->aig_or(aig->aig_and(x, y), aig->aig_and(AigManager::aig_not(x), AigManager::aig_not(y)));
  };
  std::vector<Expr> preds;
  for (Expr p : initializer->known_predicates) preds.push_back(p);
  // The hash set has no useful order; sorting keeps the formula from depending on it.
  zolv::sort(preds, expr_lt);
  Expr t = a->abstract(state->model->trans_relation(), true);
  for (Expr p : preds) {
    t = aig->aig_and(t, eqv(p, a->abstract(p, false)));
    if (const Expr pn = state->model->next(p)) t = aig->aig_and(t, eqv(pn, a->abstract(pn, true)));
  }
  return t;
}

// The engine

IC3SmtAbs::IC3SmtAbs(Logger* logger, SmtModelManager* m, OptionsManager* o)
    : factory(named_factory("zolvane-smt")), initializer(factory), cex_handler(named_factory("zolvane-smt-model")),
      cube_blocker(o->ic3smt.cube_semsub)
{
  core = std::make_unique<IC3Core>(logger, m, o, &initializer, &model_extractor, &model_generalizer,
                                   &cube_generalizer, &cex_handler, &cube_blocker, &klive_handler, nullptr, nullptr,
                                   &debugger);
  // The modules reach the predicates, the abstractor and the refiner through these pointers, so
  // they must be set before prove runs.
  model_extractor.initializer = &initializer;
  cex_handler.initializer = &initializer;
  klive_handler.initializer = &initializer;
  debugger.initializer = &initializer;
  klive_handler.cex_handler = &cex_handler;
}

// The core holds pointers to the modules beside it, so it is destroyed before them.
IC3SmtAbs::~IC3SmtAbs() { core.reset(); }

Stats IC3SmtAbs::get_stats()
{
  Stats s = core->get_stats();
  add_stat(s, "num_predicates", initializer.num_predicates);
  add_stat(s, "num_refinements", cex_handler.num_refinements);
  add_stat(s, "refinement_time", cex_handler.refinement_time);
  return s;
}

}  // namespace zolv::ic3
