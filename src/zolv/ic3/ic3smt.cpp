// The modules of IC3 modulo theories and the engine that wires them to the
// core.
#include "zolv/ic3/ic3smt.h"

#include <string>

#include "zolv/ic3/smtabstractor.h"
#include "zolv/terms/symboltag.h"
#include "zolv/utils/os.h"
#include "zolv/utils/sort.h"

namespace zolv::ic3 {

namespace {

SmtModelManager* smt_of(IC3State* s) { return static_cast<SmtModelManager*>(s->model); }

IC3SmtSolver* smt_solver(IC3SatSolver* s)
{
  auto* r = dynamic_cast<IC3SmtSolver*>(s);
  if (!r) throw Exception("IC3 modulo theories needs a theory back end");
  return r;
}

IC3SolverFactory* named_factory(const char* name)
{
  IC3SolverFactory* f = IC3SolverFactory::get(name);
  if (!f) throw Exception("no back end named ") << name;
  return f;
}

bool is_live_prop(IC3State* s)
{
  return s->model->properties().at(static_cast<std::size_t>(s->prop_idx)).prop_kind == Property::LIVENESS;
}

}  // namespace

Prover* new_ic3smt_prover(Logger* logger, SmtModelManager* model, OptionsManager* options)
{
  return new IC3Smt(logger, model, options);
}

// Initializer

void IC3SmtInitializer::init(IC3State* s)
{
  SmtModelManager* model = smt_of(s);
  const std::size_t idx = static_cast<std::size_t>(s->prop_idx);
  // A property proved before keeps the counter and time copies it got then;
  // making them twice would only fail.
  if (is_live_prop(s) && !model->get_klive_data(idx).initialized) {
    const bool kzeno = model->kzeno_time_var != nullptr && s->options->klive.use_kzeno;
    model->setup_klive(idx, kzeno, s->options->klive.kzeno_increment_frequency < 0);
  }
  state = s;
}

// Model extraction

void IC3SmtModelExtractor::operator()(int, Cube* st, Cube* inputs)
{
  IC3SmtSolver* s = smt_solver(state->solver);
  SmtModelManager* model = smt_of(state);
  std::vector<SatLit> lits;
  s->get_model(lits);
  for (SatLit l : lits) {
    const Term* t = s->proxy_term(l < 0 ? -l : l);
    if (!t) continue;
    const Expr e = model->expr(t);
    const Expr lit = l < 0 ? AigManager::aig_not(e) : e;
    if (is_state(t))
      st->push_back(lit);
    else
      inputs->push_back(lit);
  }
  zolv::sort(*st, expr_lt);
  zolv::sort(*inputs, expr_lt);
}

bool IC3SmtModelExtractor::is_state(const Term* t)
{
  SmtModelManager* model = smt_of(state);
  return model->is_state_predicate(t, true) && !model->is_input_predicate(t);
}

bool IC3SmtModelExtractor::is_input(const Term*) { return false; }

// Model generalisation

IC3SmtModelGeneralizer::~IC3SmtModelGeneralizer() { delete preimage; }

void IC3SmtModelGeneralizer::init(IC3State* s)
{
  IC3SatModelGeneralizer::init(s);
  reset();
}

void IC3SmtModelGeneralizer::reset()
{
  delete preimage;
  preimage = nullptr;
  preimage = new SmtPreimage(smt_of(state), state->options);
}

void IC3SmtModelGeneralizer::ensure_cube(const Cube& c, bool with_next, bool as_proxy, Cube* new_literals)
{
  SmtModelManager* model = smt_of(state);
  CnfManager* cnf = state->cnf;
  auto one = [&](Expr v) {
    if (as_proxy) smt_solver(state->solver)->proxy_var(model->term(v), false);
    if (new_literals && cnf->lookup(v) == satLit_Undef) new_literals->push_back(v);
    cnf->clausify(v);
  };
  for (Expr l : c) {
    const Expr v = l & ~Expr(1);
    one(v);
    if (with_next) {
      const Expr n = model->next(v);
      if (n) one(n & ~Expr(1));
    }
  }
}

void IC3SmtModelGeneralizer::forget_cube(const Cube& c, bool with_next)
{
  for (Expr l : c) {
    const Expr v = l & ~Expr(1);
    state->cnf->forget(v);
    if (with_next)
      if (const Expr n = state->model->next(v)) state->cnf->forget(n);
  }
}

void IC3SmtModelGeneralizer::operator()(int frame, const Cube& st, const Cube& inputs, const Cube* target, Cube* out)
{
  Cube temp;
  if (!target) {
    ensure_cube(st, false, true, &temp);
    {
      TimeKeeper tk(&state->generalize_model_time);
      generalize_model_dr(frame, st, inputs, nullptr, out);
    }
    forget_cube(temp, false);
    ensure_cube(*out, true, false);
    return;
  }
  TimeKeeper tk(&state->generalize_model_time);
  ensure_cube(st, false, true, &temp);
  ensure_cube(inputs, false, true, &temp);
  Cube lifted;
  generalize_model_dr(frame, st, inputs, target, &lifted);
  forget_cube(temp, false);
  ++num_preimages;
  TimeKeeper tp(&preimage_time);
  (*preimage)(lifted, inputs, *target, out);
  ensure_cube(*out, true, false);
  zolv::sort(*out, expr_lt);
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

bool IC3SmtModelGeneralizer::debug_check_implicant(const Cube& c, Expr lit)
{
  IC3SolverFactory* f = named_factory("zolvane-smt-model");
  std::unique_ptr<IC3SatSolver> s(f->new_satsolver(state->model, state->options, false));
  std::unique_ptr<CnfManager> cnf(f->new_cnfmanager(state->model, s.get(), false));
  for (Expr l : c) s->add_clause(cnf->clausify(l));
  s->add_clause(cnf->clausify(AigManager::aig_not(lit)));
  const bool sat = s->solve({});
  cnf.reset();
  return !sat;
}

// Cube generalisation by interpolation

IC3SmtCubeGeneralizer::~IC3SmtCubeGeneralizer() { delete generalizer; }

void IC3SmtCubeGeneralizer::init(IC3State* s)
{
  state = s;
  if (!enabled) return;
  delete generalizer;
  generalizer = nullptr;
  generalizer = new SmtGeneralizer(smt_of(s), s->options);
}

void IC3SmtCubeGeneralizer::operator()(Cube& c, int& level)
{
  if (!enabled || !generalizer) return;
  TimeKeeper tk(&generalization_time);
  SmtGeneralizer& g = *generalizer;
  g.begin_compute();
  Cube result;
  bool ok;
  try {
    // Level 1 (and 0) is relative to the initial states themselves, not
    // to the clauses of frame 0.
    if (level <= 1) {
      g.add_init();
    } else {
      const std::size_t n = state->frames.size();
      for (std::size_t i = static_cast<std::size_t>(level - 1); i < n; ++i)
        for (const FrameCube& fc : state->frames[i])
          if (fc.active) g.add_frame_cube(fc.cube);
    }
    ok = g.compute(c, &result);
  } catch (...) {
    g.end_compute();
    throw;
  }
  g.end_compute();
  if (!ok) return;
  for (Expr l : result) {
    const Expr v = l & ~Expr(1);
    state->cnf->clausify(v);
    if (const Expr n = state->model->next(v)) state->cnf->clausify(n);
  }
  if (state->is_initial(result)) return;
  ++num_generalizations;
  zolv::sort(result, expr_lt);
  c = result;
}

// Semantic subsumption

bool IC3SmtCubeBlocker::operator()(const Cube& c, int level)
{
  if (!enabled) return false;
  auto& a = state->assumptions;
  a.clear();
  a.push_back(-state->trans_label);
  a.push_back(-state->bad_label);
  a.push_back(level == 0 ? state->init_label : -state->init_label);
  for (std::size_t i = 0; i < state->frame_labels.size(); ++i)
    a.push_back(static_cast<int>(i) < level ? -state->frame_labels[i] : state->frame_labels[i]);
  for (Expr l : c) a.push_back(state->cnf->lookup(l));
  return !state->solve(a, false);
}

// Counterexample traces

bool IC3SmtCexHandler::operator()(std::vector<Cube>* trace)
{
  model_built = false;
  const std::vector<Cube>& cex = state->cex;
  if (cex.empty()) return false;
  ModelManager* model = state->model;
  std::unique_ptr<IC3SatSolver> s(factory->new_satsolver(model, state->options, false));
  std::unique_ptr<CnfManager> cnf(factory->new_cnfmanager(model, s.get(), false));
  std::unique_ptr<Unroller> u(factory->new_unroller(model));
  s->add_clause(cnf->clausify(u->at_time(model->init_relation(), 0)));
  const int n = static_cast<int>(cex.size());
  for (int i = 0; i < n; ++i) {
    for (Expr l : cex[static_cast<std::size_t>(i)]) s->add_clause(cnf->clausify(u->at_time(l, i)));
    if (i != n - 1) s->add_clause(cnf->clausify(u->at_time(model->trans_relation(), i)));
  }
  // A chain whose unrolling is unsatisfiable is no counterexample: say so
  // rather than hand out a trace.
  if (!s->solve({})) {
    cnf.reset();
    return false;
  }
  // Every step lists every state variable and input with its value, so the
  // state part of the Boolean construction would only repeat them.
  for (int i = 0; i < n; ++i) {
    trace->emplace_back();
    get_cex_inputs(cex[static_cast<std::size_t>(i)], u.get(), cnf.get(), s.get(), i, &trace->back());
  }
  cnf.reset();
  return true;
}

void IC3SmtCexHandler::get_cex_state(Unroller* u, CnfManager*, IC3SatSolver* s, int time, Cube* out)
{
  IC3SmtSolver* smt = smt_solver(s);
  if (!model_built) {
    model_built = true;
    smt->build_smt_model();
  }
  auto* abs = dynamic_cast<SmtAbstractor*>(u);
  if (!abs) return;
  SmtModelManager* model = smt_of(state);
  for (const auto* list : {&model->theory_statevars, &model->theory_inputs})
    for (const Term* v : *list) {
      const Term* timed = abs->get_timed(v, time);
      if (!timed) continue;
      const Term* value = smt->get_smt_model_value(timed);
      if (!value) continue;
      out->push_back(make_model_equal(v, value));
    }
}

void IC3SmtCexHandler::get_cex_inputs(const Cube&, Unroller* u, CnfManager* cnf, IC3SatSolver* s, int time, Cube* out)
{
  get_cex_state(u, cnf, s, time, out);
}

Expr IC3SmtCexHandler::make_model_equal(const Term* var, const Term* value)
{
  SmtModelManager* model = smt_of(state);
  TermManager* tm = model->get_term_manager();
  if (var->get_symbol()->get_output_type() == tm->get_bool_type()) return model->expr(tm->make_iff(var, value));
  return model->expr(tm->make_equal(var, value));
}

// K-liveness and k-zeno

SmtModelManager* IC3SmtKLiveHandler::smt_model() const { return smt_of(state); }

void IC3SmtKLiveHandler::init(IC3State* s)
{
  IC3SatKLiveHandler::init(s);
  call_counter = 0;
  first_call = true;
  activation = 0;
  multiplier = QNumber(0);
  trans_constraints.clear();
  disabled.clear();
  data = smt_model()->get_klive_data(static_cast<std::size_t>(s->prop_idx));
}

unsigned IC3SmtKLiveHandler::operator()()
{
  if (model_generalizer) model_generalizer->reset();
  if (smt_model()->kzeno_time_var && state->options->klive.use_kzeno)
    increment_kzeno();
  else
    increment_klive();
  return k;
}

void IC3SmtKLiveHandler::add_new_bad(Expr b)
{
  if (activation) b = state->model->get_aig_manager()->aig_and(b, activation);
  IC3SatKLiveHandler::add_new_bad(b);
}

void IC3SmtKLiveHandler::add_to_trans(const Cube& constraints)
{
  IC3State* st = state;
  for (Expr x : constraints) {
    trans_constraints.push_back(x);
    st->solver->add_clause(-st->trans_label, st->cnf->clausify(x));
    st->gen_solver->add_clause(-st->gen_trans_label, st->gen_cnf->clausify(x));
  }
}

Expr IC3SmtKLiveHandler::increment_klive()
{
  if (!state->options->klive.use_counter) {
    IC3SatKLiveHandler::increment_klive();
    return AigManager::aig_not(signal);
  }
  ++k;
  SmtModelManager* model = smt_model();
  TermManager* tm = model->get_term_manager();
  const Expr bad = AigManager::aig_not(model->expr(tm->make_leq(data.counter, tm->make_number(static_cast<int>(k)))));
  add_new_bad(bad);
  return bad;
}

Expr IC3SmtKLiveHandler::increment_kzeno()
{
  const int F = state->options->klive.kzeno_increment_frequency;
  const int I = state->options->klive.kzeno_increment;
  if (first_call) {
    first_call = false;
    multiplier = QNumber(1);
    signal = AigManager::aig_not(data.live_var);
    if (F < 0) return increment_klive();
    install_bound();
    return increment_klive();
  }
  if (F < 0) return increment_klive();
  if (F > 0) {
    const int m = call_counter;
    call_counter = m + 1;
    if (m != F) return increment_klive();
  }
  call_counter = 0;
  if (I > 0) {
    multiplier = multiplier + QNumber(static_cast<long>(I));
  } else {
    const QNumber offset(-static_cast<long>(I));
    QNumber t_last(0), bound(0);
    if (!check_time_bound_violation(t_last, bound)) return increment_klive();
    if (t_last < bound * offset)
      multiplier = offset;
    else
      multiplier = (t_last / bound).floor() + QNumber(1);
  }
  install_bound();
  return increment_klive();
}

void IC3SmtKLiveHandler::install_bound()
{
  IC3State* st = state;
  SmtModelManager* model = smt_model();
  AigManager* aig = model->get_aig_manager();
  TermManager* tm = model->get_term_manager();
  const Expr c = model->new_state_var();
  const Expr cn = getnext(c);
  if (activation) {
    disabled.push_back(activation);
    st->solver->add_clause(st->cnf->clausify(AigManager::aig_not(activation)));
    st->gen_solver->add_clause(st->gen_cnf->clausify(AigManager::aig_not(activation)));
  }
  const Expr keep = aig->aig_or(aig->aig_and(c, cn), aig->aig_and(AigManager::aig_not(c), AigManager::aig_not(cn)));
  Expr act = aig->aig_true();
  if (data.bound_var) {
    const Expr eq = model->expr(tm->make_equal(data.bound_var, tm->make_times(tm->make_number(multiplier), data.bound)));
    act = aig->aig_or(AigManager::aig_not(c), aig->aig_and(eq, getnext(eq)));
  }
  activation = c;
  add_to_trans({keep, act});
}

bool IC3SmtKLiveHandler::check_time_bound_violation(QNumber& t_last, QNumber& bound)
{
  SmtModelManager* model = smt_model();
  TermManager* tm = model->get_term_manager();
  trace.clear();
  if (!cex_handler || !(*cex_handler)(&trace) || trace.empty()) return false;
  // The value of var in a step: the other side of the first equality
  // with var on one side; 0 when that side is no numeral; found tells
  // whether such an equality was there at all.
  auto value_in = [&](const Cube& step, const Term* var, bool* found) {
    *found = false;
    for (Expr l : step) {
      if (l & 1) continue;
      const Term* t = model->term(l);
      if (!tm->is_equality(t->get_symbol(), nullptr)) continue;
      const Term* other = t->get_child(0) == var ? t->get_child(1) : t->get_child(1) == var ? t->get_child(0) : nullptr;
      if (!other) continue;
      *found = true;
      QNumber q;
      return tm->is_number(other->get_symbol(), &q) ? q : QNumber(0);
    }
    return QNumber(0);
  };
  const std::size_t n = trace.size();
  bool found = false;
  bool from_trace = false;
  QNumber b;
  if (tm->is_number(data.bound->get_symbol(), &b)) {
    bound = b;
  } else {
    if (!data.bound_var) return false;
    bound = value_in(trace[n - 1], data.bound_var, &found);
    // Without the bound's value in the last step nothing says the bound
    // was passed: leave it as it is.
    if (!found) return false;
    from_trace = true;
  }
  std::size_t start = 0;
  for (std::size_t i = n - 1; i-- > 0;) {
    bool negated = false;
    for (Expr l : trace[i]) negated = negated || l == AigManager::aig_not(data.time_hold);
    if (!negated) {
      // A step's values are equalities; time_hold is read from its value.
      const Term* h = model->term(data.time_hold);
      for (Expr l : trace[i]) {
        const Term* t = model->term(l);
        if (tm->get_tag(t->get_symbol()) == SymbolTag::NOT && t->get_child(0) == h) negated = true;
        if (tm->get_tag(t->get_symbol()) == SymbolTag::IFF && (t->get_child(0) == h || t->get_child(1) == h)) {
          const Term* o = t->get_child(0) == h ? t->get_child(1) : t->get_child(0);
          if (o == tm->make_false()) negated = true;
        }
      }
    }
    if (negated) {
      start = i + 1;
      break;
    }
  }
  const Term* time = model->kzeno_time_var;
  bool f1 = false, f2 = false;
  const QNumber t_start = value_in(trace[start], time, &f1);
  t_last = value_in(trace[n - 1], time, &f2);
  // Without both time values the trace says nothing about the time spent.
  if (!f1 || !f2) return false;
  if (bound < t_last - t_start) {
    if (from_trace && multiplier != QNumber(0)) bound = bound / multiplier;
    return true;
  }
  return false;
}

// The engine

IC3Smt::IC3Smt(Logger* logger, SmtModelManager* m, OptionsManager* o)
    : logger(logger), model(m), options(o), factory(named_factory("zolvane-smt")), initializer(factory),
      cube_generalizer(o->ic3smt.generalizer.cubegen_use_itp), cex_handler(named_factory("zolvane-smt-model")),
      cube_blocker(o->ic3smt.cube_semsub)
{
  core = std::make_unique<IC3Core>(logger, m, o, &initializer, &model_extractor, &model_generalizer,
                                   &cube_generalizer, &cex_handler, &cube_blocker, &klive_handler, nullptr, nullptr,
                                   &debugger);
  klive_handler.cex_handler = &cex_handler;
  klive_handler.model_generalizer = &model_generalizer;
}

IC3Smt::~IC3Smt() { core.reset(); }

lbool IC3Smt::prove(int prop)
{
  lbool r = core->prove(prop);
  if (r != l_False || prop < 0 || static_cast<std::size_t>(prop) >= model->properties().size()) return r;
  if (model->properties()[static_cast<std::size_t>(prop)].prop_kind == Property::LIVENESS) return r;
  // Projection over the rationals can take in integer states that do not
  // reach the target; a chain through one has no concrete run. Such a
  // verdict is not reported: the search runs again on the predecessors'
  // own values, whose steps are always real.
  std::vector<Cube> trace;
  if (cex_handler(&trace)) return r;
  (*logger)("IC3") << loglevel(3) << "[prove] the counterexample has no concrete run; searching again on the "
                   << "predecessors' own values" << endlog;
  SmtPreimageOptions saved = options->ic3smt.preimage;
  options->ic3smt.preimage.preimage_use_qelim = false;
  try {
    r = core->prove(prop);
  } catch (...) {
    options->ic3smt.preimage = saved;
    throw;
  }
  options->ic3smt.preimage = saved;
  return r;
}

Stats IC3Smt::get_stats()
{
  Stats s = core->get_stats();
  add_stat(s, "num_smt_generalizations", cube_generalizer.num_generalizations);
  add_stat(s, "smt_generalization_time", cube_generalizer.generalization_time);
  add_stat(s, "num_smt_preimages", model_generalizer.num_preimages);
  add_stat(s, "smt_preimage_time", model_generalizer.preimage_time);
  return s;
}

}  // namespace zolv::ic3
