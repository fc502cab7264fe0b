// The modules of CTIGAR and the engine that wires them to the core.
#include "zolv/ic3/ctigar.h"

#include <algorithm>
#include <optional>
#include <string>

#include "zolv/ic3/smtabsrefiner.h"
#include "zolv/ic3/smtabstractor.h"
#include "zolv/ic3/smtgeneralizer.h"
#include "zolv/terms/symboltag.h"
#include "zolv/utils/os.h"
#include "zolv/utils/sort.h"

namespace zolv::ic3 {

namespace {

SmtModelManager* smt_of(IC3State* s) { return static_cast<SmtModelManager*>(s->model); }

IC3SolverFactory* named_factory(const char* name)
{
  IC3SolverFactory* f = IC3SolverFactory::get(name);
  if (!f) throw Exception("no back end named ") << name;
  return f;
}

Expr prop_of(IC3State* s) { return s->model->properties().at(static_cast<std::size_t>(s->prop_idx)).expr; }

Expr negate_if(Expr e, bool neg) { return neg ? AigManager::aig_not(e) : e; }

// The next-state copy of a literal, negation kept.
Expr next_lit(ModelManager* m, Expr l)
{
  const Expr n = m->next(l & ~Expr(1));
  if (!n) throw Exception("CTIGAR: literal without a next-state copy");
  return negate_if(n, (l & 1) != 0);
}

void sort_unique(Cube& c)
{
  zolv::sort(c, expr_lt);
  c.erase(std::unique(c.begin(), c.end()), c.end());
}

// A variable's value as a literal: the Boolean variable itself or its
// negation (so that no gate is made while clauses are temporary), else the
// equality.
Expr value_literal(SmtModelManager* model, const Term* var, const Term* value)
{
  TermManager* tm = model->get_term_manager();
  if (var->get_symbol()->get_output_type() == tm->get_bool_type()) {
    const Expr v = model->expr(var);
    if (value == tm->make_true()) return v;
    if (value == tm->make_false()) return AigManager::aig_not(v);
    return model->expr(tm->make_iff(var, value));
  }
  return model->expr(tm->make_equal(var, value));
}

// The rational of least denominator (then least magnitude) strictly
// between lo and hi, lo < hi; a missing end is unbounded.
mpq_class simplest_between(const mpq_class* lo, const mpq_class* hi)
{
  auto floor_of = [](const mpq_class& q) {
    mpz_class f;
    mpz_fdiv_q(f.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return f;
  };
  if (!lo) return *hi > 0 ? mpq_class(0) : mpq_class(floor_of(*hi) - (floor_of(*hi) == *hi ? 1 : 0));
  if (!hi) return *lo < 0 ? mpq_class(0) : mpq_class(floor_of(*lo) + 1);
  if (*lo < 0 && *hi > 0) return 0;
  if (*hi <= 0) {
    const mpq_class l = -*hi, h = -*lo;
    return -simplest_between(&l, &h);
  }
  // 0 <= lo < hi: the first integer past lo, or the next step of the
  // continued fraction inside [n, n + 1].
  const mpz_class n = floor_of(*lo);
  if (n + 1 < *hi) return mpq_class(n + 1);
  const mpq_class h = 1 / (*hi - n);
  if (*lo == n) return n + 1 / mpq_class(floor_of(h) + 1);
  const mpq_class l = 1 / (*lo - n);
  return n + 1 / simplest_between(&h, &l);
}

void clausify_with_next(IC3State* s, Expr l)
{
  const Expr v = l & ~Expr(1);
  s->cnf->clausify(v);
  if (const Expr n = s->model->next(v)) s->cnf->clausify(n);
}

}  // namespace

Prover* new_ctigar_prover(Logger* logger, SmtModelManager* model, OptionsManager* options)
{
  return new CTIGAR(logger, model, options);
}

// Initializer

void CTIGARInitializer::init(IC3State* s)
{
  SmtModelManager* model = smt_of(s);
  const std::size_t idx = static_cast<std::size_t>(s->prop_idx);
  if (model->properties().at(idx).prop_kind == Property::LIVENESS)
    throw Prover::error("liveness not yet supported by CTIGAR", -1);
  // Lifting by the unsat core needs every successor fixed by the inputs.
  if (!model->is_functional()) model->make_functional();
  state = s;
  add_predicates({model->init_relation(), model->properties().at(idx).expr});
  const CTIGAROptions& o = s->options->ctigar;
  if (o.refine_add_extra_preds) {
    SmtAbstractor abstractor(model, false);
    SmtAbsRefiner refiner(&abstractor, s->options);
    refiner.initialize(model->properties().at(idx).expr);
    const std::vector<Expr>* init_preds = refiner.get_initial_predicates();
    Cube take;
    for (Expr p : *init_preds) {
      if (o.max_init_preds > 0 && take.size() >= static_cast<std::size_t>(o.max_init_preds)) break;
      take.push_back(p);
    }
    add_predicates(take);
  }
  num_predicates = static_cast<unsigned>(pred_list.size());
}

void CTIGARInitializer::operator()()
{
  IC3SatInitializer::operator()();
  for (Expr p : pred_list) clausify_with_next(state, p);
}

bool CTIGARInitializer::add_predicates(const Cube& lits)
{
  bool fresh = false;
  for (Expr l : lits) {
    const Expr p = l & ~Expr(1);
    if (!preds.insert(p).second) continue;
    pred_list.push_back(p);
    ++num_predicates;
    fresh = true;
  }
  return fresh;
}

// A literal that names a state's array value (no predicate, no array of
// the system) is needed only while a query that asks it runs. Left to the
// search, each such literal stays for good and, made false, has the arrays
// differ at a fresh index: the next states' values grow by one entry per
// value seen, and so does every check. Retired, it is assigned only when a
// query assumes it or a clause forces it. The clauses it occurs in are a
// query's cube clauses, whose literals are made decisions again while the
// query runs and which are switched off after it, and valid lemmas, which
// the theory's model satisfies whatever the literal's value.
void CTIGARCexHandler::set_value_literals_active(IC3SatSolver* solver, CnfManager* cnf, const Cube& c, bool active)
{
  SmtModelManager* model = smt_of(state);
  TermManager* tm = model->get_term_manager();
  for (Expr l : c) {
    const Expr v = l & ~Expr(1);
    auto it = value_literals.find(v);
    if (it == value_literals.end()) {
      const Term* t = model->term(v);
      bool is_value = tm->get_tag(t->get_symbol()) == SymbolTag::EQ && t->get_arity() == 2 &&
                      tm->is_array_type(t->get_child(0)->get_symbol()->get_output_type(), nullptr, nullptr) &&
                      !initializer->is_predicate(v) && names_model_array(t);
      it = value_literals.emplace(v, is_value).first;
    }
    if (!it->second) continue;
    for (Expr x : {v, model->next(v)}) {
      if (!x) continue;
      const SatLit s = cnf->lookup(x);
      if (s != satLit_Undef) solver->set_decision_var(s < 0 ? -s : s, active);
    }
  }
}

// Model extraction: the value of every state variable and input.

void CTIGARModelExtractor::operator()(int, Cube* st, Cube* inputs)
{
  auto* s = dynamic_cast<IC3SmtSolver*>(state->solver);
  if (!s || !s->build_smt_model()) throw Exception("CTIGAR needs a theory back end with models");
  SmtModelManager* model = smt_of(state);
  auto read = [&](const std::vector<const Term*>& vars, Cube* out) {
    for (const Term* v : vars) {
      const Term* value = s->get_smt_model_value(v);
      if (value) out->push_back(value_literal(model, v, value));
    }
  };
  read(model->theory_statevars, st);
  read(model->theory_inputs, inputs);
  zolv::sort(*st, expr_lt);
  zolv::sort(*inputs, expr_lt);
}

// Lifting and abstraction

CTIGARModelGeneralizer::~CTIGARModelGeneralizer()
{
  cnf.reset();
  solver.reset();
}

void CTIGARModelGeneralizer::init(IC3State* s)
{
  state = s;
  cnf.reset();
  solver.reset();
  uses = 0;
}

void CTIGARModelGeneralizer::reset_solver()
{
  uses = 0;
  cnf.reset();
  solver.reset();
  IC3SolverFactory* f = named_factory("zolvane-smt");
  solver.reset(f->new_satsolver(state->model, state->options, false));
  cnf.reset(f->new_cnfmanager(state->model, solver.get(), false));
  trans_lit = cnf->clausify(state->model->trans_relation());
  prop_lit = cnf->clausify(prop_of(state));
}

void CTIGARModelGeneralizer::extract_abstract_cube(const Cube& concrete, Cube* out)
{
  SmtModelManager* model = smt_of(state);
  TermManager* tm = model->get_term_manager();
  TermManager::TermMap subst;
  for (Expr l : concrete) {
    const Term* t = model->term(l & ~Expr(1));
    const bool neg = (l & 1) != 0;
    const auto tag = tm->get_tag(t->get_symbol());
    if (!neg && t->get_arity() == 2 && (tag == SymbolTag::EQ || tag == SymbolTag::IFF)) {
      const Term* a = t->get_child(0);
      const Term* b = t->get_child(1);
      if (model->is_theory_statevar(a))
        subst[a] = b;
      else
        subst[b] = a;
    } else {
      subst[t] = neg ? tm->make_false() : tm->make_true();
    }
  }
  out->clear();
  for (Expr p : initializer->get_predicates()) {
    const Term* r = tm->substitute(model->term(p), subst, false, false);
    if (r == tm->make_true())
      out->push_back(p);
    else if (r == tm->make_false())
      out->push_back(AigManager::aig_not(p));
  }
  zolv::sort(*out, expr_lt);
}

void CTIGARModelGeneralizer::operator()(int, const Cube& st, const Cube& inputs, const Cube* target, Cube* out)
{
  TimeKeeper tk(&state->generalize_model_time);
  if (!solver || uses > 10) reset_solver();
  ++uses;
  const bool lifting = state->options->ctigar.use_lifting;
  SatLit act = satLit_Undef;
  assumptions.clear();
  if (target) {
    act = solver->new_var();
    std::vector<SatLit> cl{-act};
    for (Expr t : *target) cl.push_back(-cnf->clausify(t));
    solver->add_clause(cl);
    cex_handler->set_value_literals_active(solver.get(), cnf.get(), *target, true);
    assumptions.push_back(act);
    assumptions.push_back(trans_lit);
  } else {
    assumptions.push_back(prop_lit);
  }
  for (Expr l : inputs) assumptions.push_back(cnf->clausify(l));
  const std::size_t base = assumptions.size();
  for (Expr l : st) assumptions.push_back(cnf->clausify(l));
  // The literals of c whose assumptions the last refutation used, in order.
  auto in_core = [&](const Cube& c, Cube* o) {
    core.clear();
    solver->get_unsat_core(core);
    o->clear();
    for (std::size_t j = 0; j < c.size(); ++j)
      if (core.find(-assumptions[base + j]) != core.end()) o->push_back(c[j]);
  };
  Cube o = st;
  if (lifting && !solver->solve(assumptions)) in_core(st, &o);
  if (target) {
    po_manager->set_concrete_cube(&o);
    Cube a;
    extract_abstract_cube(o, &a);
    assumptions.resize(base);
    for (Expr l : a) assumptions.push_back(cnf->clausify(l));
    if (solver->solve(assumptions)) {
      o = a;
      ++num_lifting_abstraction_failures;
    } else {
      in_core(a, &o);
      po_manager->set_concrete_cube(nullptr);
      ++num_lifting_abstraction_successes;
    }
    solver->add_clause(std::vector<SatLit>{-act});
  } else {
    Cube a;
    extract_abstract_cube(o, &a);
    // The bad obligation must hold bad states only, also when the
    // predicates cannot decide the property on the lifted values (a
    // property over inputs).
    const Expr bad = AigManager::aig_not(prop_of(state));
    if (std::find(a.begin(), a.end(), bad) == a.end()) a.push_back(bad);
    o = a;
  }
  if (target) cex_handler->set_value_literals_active(solver.get(), cnf.get(), *target, false);
  cex_handler->set_value_literals_active(solver.get(), cnf.get(), st, false);
  cex_handler->set_value_literals_active(solver.get(), cnf.get(), inputs, false);
  for (Expr l : o) clausify_with_next(state, l);
  sort_unique(o);
  *out = std::move(o);
}

// Obligations

ProofObligation* CTIGARProofObligationManager::operator()(const Cube* c, int frame, int seq, ProofObligation* parent)
{
  if (!parent) {
    pending.clear();
    pending_count = 0;
  }
  auto* po = new CTIGARProofObligation(c, frame, seq);
  po->concrete = std::move(pending);
  pending.clear();
  po->caf = pending_count;
  po->parent = parent;
  return po;
}

void CTIGARProofObligationManager::operator()(const ProofObligation* po, int)
{
  const auto* o = static_cast<const CTIGARProofObligation*>(po);
  set_info(o->concrete.empty() ? nullptr : &o->concrete, o->caf);
}

void CTIGARProofObligationManager::set_info(const Cube* c, int count)
{
  set_concrete_cube(c);
  pending_count = count;
}

void CTIGARProofObligationManager::set_concrete_cube(const Cube* c)
{
  if (c)
    pending = *c;
  else
    pending.clear();
}

lbool CTIGARProofObligationManager::operator()(const ProofObligation* po, int level, Cube* p, Cube* inputs,
                                               Cube* next)
{
  const auto* o = static_cast<const CTIGARProofObligation*>(po);
  const int c = o->caf;
  if (o->concrete.empty()) {
    set_info(p, c);
    return l_False;
  }
  Cube cp, ci, cn;
  if (!try_concrete_consecution(o->concrete, level, &cp, &ci, &cn)) {
    *p = std::move(cp);
    *inputs = std::move(ci);
    *next = std::move(cn);
    set_info(p, c);
    return l_False;
  }
  ++num_consecution_abstraction_failures;
  const int threshold = state->options->ctigar.refine_caf_threshold;
  if (threshold > 0 && c + 1 > threshold) {
    Cube refined;
    if (refine_cube(level, *o->cube, o->concrete, &refined)) {
      *p = std::move(refined);
      set_info(&o->concrete, c);
      return l_True;
    }
    // No separating predicate, or one that does not block the cube: the
    // cube is not blocked, so it goes on as a failure.
  }
  set_info(p, c + 1);
  return l_False;
}

bool CTIGARProofObligationManager::try_concrete_consecution(const Cube& cc, int level, Cube* p, Cube* inputs,
                                                            Cube* succ)
{
  IC3State* s = state;
  std::vector<SatLit> a;
  a.push_back(-s->bad_label);
  a.push_back(level == 1 ? s->init_label : -s->init_label);
  a.push_back(s->trans_label);
  for (std::size_t i = 0; i < s->frame_labels.size(); ++i)
    a.push_back(static_cast<int>(i) < level - 1 ? -s->frame_labels[i] : s->frame_labels[i]);
  Cube sorted = cc;
  zolv::sort(sorted, expr_lt);
  Cube nc;
  nc.reserve(sorted.size());
  for (Expr l : sorted) {
    s->cnf->clausify(l);
    const Expr n = next_lit(s->model, l);
    s->cnf->clausify(n);
    nc.push_back(n);
    a.push_back(s->cnf->lookup(n));
  }
  cex_handler->set_value_literals_active(s->solver, s->cnf, sorted, true);
  const SatLit b = s->solver->new_var();
  s->add_cube_as_clause(sorted, -b);
  a.push_back(b);
  const bool sat = s->solve(a, false);
  if (sat) {
    p->clear();
    inputs->clear();
    (*model_extractor)(level - 1, p, inputs);
    *succ = nc;
  }
  s->solver->add_clause(std::vector<SatLit>{-b});
  cex_handler->set_value_literals_active(s->solver, s->cnf, sorted, false);
  return !sat;
}

bool CTIGARProofObligationManager::is_blocked_at(const Cube& c, int level)
{
  IC3State* s = state;
  std::vector<SatLit> a;
  a.push_back(-s->bad_label);
  a.push_back(level == 1 ? s->init_label : -s->init_label);
  a.push_back(s->trans_label);
  for (std::size_t i = 0; i < s->frame_labels.size(); ++i)
    a.push_back(static_cast<int>(i) < level - 1 ? -s->frame_labels[i] : s->frame_labels[i]);
  for (Expr l : c) a.push_back(s->cnf->lookup(next_lit(s->model, l)));
  SatLit act = satLit_Undef;
  if (s->options->ic3core.use_relind) {
    act = s->solver->new_var();
    s->add_cube_as_clause(c, -act);
    a.push_back(act);
  }
  const bool sat = s->solve(a, false);
  if (act != satLit_Undef) s->solver->add_clause(std::vector<SatLit>{-act});
  return !sat;
}

bool CTIGARProofObligationManager::refine_cube(int level, const Cube& cube, const Cube& cc, Cube* out)
{
  Cube preds, extra;
  if (!cex_handler->refine_step(cc, level, &preds, &extra) || preds.empty()) return false;
  IC3SatSolver* sv = state->solver;
  sv->end_temp_clauses();
  *out = cube;
  for (Expr p : preds) {
    clausify_with_next(state, p);
    out->push_back(p);
  }
  for (Expr x : extra) clausify_with_next(state, x);
  sv->begin_temp_clauses();
  initializer->add_predicates(preds);
  initializer->add_predicates(extra);
  sort_unique(*out);
  return is_blocked_at(*out, level);
}

bool CTIGARProofObligationManager::debug_is_refined(int level, const Cube& cube)
{
  Cube p, in, n;
  return try_concrete_consecution(cube, level, &p, &in, &n);
}

// Counterexamples

bool CTIGARCexHandler::operator()(ProofObligationQueue& queue)
{
  if (!refine_abstraction(queue.top())) return true;
  while (!queue.empty()) queue.pop();
  return false;
}

bool CTIGARCexHandler::refine_step(const Cube& cc, int level, Cube* preds, Cube* extra)
{
  ++num_refinements;
  TimeKeeper tk(&refinement_time);
  SmtModelManager* model = smt_of(state);
  TermManager* tm = model->get_term_manager();
  // Models show the frame states a simpler bound lets through.
  SmtGeneralizer g(model, state->options, true);
  g.begin_compute();
  struct Close {
    SmtGeneralizer& g;
    ~Close() { g.end_compute(); }
  } close{g};
  if (level <= 1) {
    g.add_init();
  } else {
    for (std::size_t i = static_cast<std::size_t>(level - 1); i < state->frames.size(); ++i)
      for (const FrameCube& fc : state->frames[i])
        if (fc.active) g.add_frame_cube(fc.cube);
  }
  g.add_frame_cube(cc);
  Environment* env = g.get_environment();
  // The cube goes on a level of its own: the checks that move the bounds
  // are of the frame and the transition alone.
  env->push_backtrack_point();
  const int a = env->new_interpolation_group();
  env->set_interpolation_group(a);
  env->assert_formula(g.cube2term(cc, false, true));
  const Term* itp = env->check() == 0 ? env->get_interpolant({a}) : nullptr;
  std::vector<int> frame_side;
  for (int k = 0; k < a; ++k) frame_side.push_back(k);
  const Term* reach = itp && extra && state->options->ctigar.refine_add_extra_preds
                          ? env->get_interpolant(frame_side)
                          : nullptr;
  env->pop_backtrack_point();
  if (!itp) return false;
  itp = simpler_bounds(env, itp);
  auto to_cur = [&](Expr e) {
    const Expr c = model->cur(e & ~Expr(1));
    return c ? negate_if(c, (e & 1) != 0) : Expr(0);
  };
  std::vector<const Term*> stack{itp};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (tm->get_tag(t->get_symbol()) == SymbolTag::AND) {
      for (std::size_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
      continue;
    }
    if (t == tm->make_true() || model->has_preprocessed_terms(t)) continue;
    // An array value of a model cuts off that one value: there are
    // infinitely many, and refining with them need never end.
    if (names_model_array(t)) {
      ++num_array_values_dropped;
      continue;
    }
    if (const Expr c = to_cur(model->expr(t))) preds->push_back(c);
  }
  if (extra && state->options->ctigar.refine_add_extra_preds) {
    // The cube's own interpolant passes through the concrete point (its
    // Farkas sum is built from the point's equalities), so over the reals
    // its atoms cut off one point at a time and the search can close in on
    // an unreachable limit for ever. The interpolant of the other side
    // bounds what the frame reaches instead (say x >= 2 against points
    // 2 - 2^-k); its atoms come from the same proof.
    hsh::HashSet<Expr> atoms;
    PredExtractor(model, &atoms)(itp);
    if (reach) PredExtractor(model, &atoms)(reach);
    for (Expr e : atoms) {
      if (model->has_preprocessed_terms(model->term(e))) continue;
      if (names_model_array(model->term(e))) {
        ++num_array_values_dropped;
        continue;
      }
      if (const Expr c = to_cur(e)) extra->push_back(c);
    }
    zolv::sort(*extra, expr_lt);
  }
  zolv::sort(*preds, expr_lt);
  return true;
}

const Term* CTIGARCexHandler::simpler_bounds(Environment* env, const Term* itp)
{
  TermManager* tm = smt_of(state)->get_term_manager();
  std::vector<const Term*> conj, stack{itp};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (tm->get_tag(t->get_symbol()) == SymbolTag::AND)
      for (std::size_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
    else
      conj.push_back(t);
  }
  // A check of the frame and transition with the conjuncts of itp, the
  // k-th replaced by lit (none: dropped): 0 when they still contradict,
  // else 1 with the value of t in the frame state found, or -1.
  auto check_with = [&](std::size_t k, const Term* lit, const Term* t, QNumber* value) {
    const Term* all = tm->make_true();
    for (std::size_t i = 0; i < conj.size(); ++i)
      if (i != k || lit) all = tm->make_and(all, i == k ? lit : conj[i]);
    env->push_backtrack_point();
    int r = -1;
    try {
      env->set_interpolation_group(env->new_interpolation_group());
      env->assert_formula(all);
      r = env->check();
      if (r == 1 && !tm->is_number(env->get_model_value(t)->get_symbol(), value)) r = -1;
    } catch (const Exception&) {
      // The bound stays as the proof gave it.
      r = -1;
    }
    env->pop_backtrack_point();
    return r;
  };
  // Checks per bound; each satisfiable one shows a frame state the next
  // candidate must cut off.
  constexpr int k_tries = 4;
  bool changed = false;
  for (std::size_t k = 0; k < conj.size(); ++k) {
    const bool neg = tm->get_tag(conj[k]->get_symbol()) == SymbolTag::NOT;
    const Term* atom = neg ? conj[k]->get_child(0) : conj[k];
    if (tm->get_tag(atom->get_symbol()) != SymbolTag::LEQ || atom->get_arity() != 2) continue;
    QNumber value;
    const bool num_left = tm->is_number(atom->get_child(0)->get_symbol(), &value);
    if (!num_left && !tm->is_number(atom->get_child(1)->get_symbol(), &value)) continue;
    if (value.is_integer()) continue;
    const Term* t = atom->get_child(num_left ? 1 : 0);
    if (tm->is_number(t->get_symbol(), nullptr)) continue;
    // Weaker bounds stay true of the point: c <= t and not (t <= c) lower
    // c, the other two raise it.
    const bool lower = num_left != neg;
    const mpq_class c = value.to_mpq();
    // Best is the frame's own bound, strict at the extreme value of t the
    // frame reaches, which leaves no gap for the next concrete point; the
    // simplest rational between a frame state and c when that is not found.
    auto simplest = [&](const mpq_class* seen) {
      const Term* n = tm->make_number(QNumber(lower ? simplest_between(seen, &c) : simplest_between(&c, seen)));
      const Term* b = num_left ? tm->make_leq(n, t) : tm->make_leq(t, n);
      return neg ? tm->make_not(b) : b;
    };
    QNumber v;
    int r = check_with(k, nullptr, t, &v);
    const Term* lit = r == 0 ? simplest(nullptr) : nullptr;
    for (int tries = 1; r == 1 && tries < k_tries; ++tries) {
      const mpq_class w = v.to_mpq();
      if (lower ? !(w < c) : !(c < w)) break;
      const Term* n = tm->make_number(v);
      lit = tries + 1 < k_tries ? tm->make_not(lower ? tm->make_leq(t, n) : tm->make_leq(n, t)) : simplest(&w);
      r = check_with(k, lit, t, &v);
    }
    if (r == 0 && lit) {
      conj[k] = lit;
      changed = true;
    }
  }
  if (!changed) return itp;
  const Term* r = tm->make_true();
  for (const Term* t : conj) r = tm->make_and(r, t);
  return r;
}

bool CTIGARCexHandler::is_ground_array(const Term* root)
{
  TermManager* tm = smt_of(state)->get_term_manager();
  // Post-order over the term's DAG: a term is ground when it is no constant
  // symbol and all its children are ground.
  std::vector<std::pair<const Term*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    if (ground.count(t)) {
      stack.pop_back();
      continue;
    }
    if (t->get_arity() == 0) {
      ground[t] = !tm->is_constant(t->get_symbol());
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      stack.back().second = true;
      for (std::size_t i = t->get_arity(); i-- > 0;)
        if (!ground.count(t->get_child(i))) stack.push_back({t->get_child(i), false});
      continue;
    }
    bool g = true;
    for (std::size_t i = 0; i < t->get_arity() && g; ++i) g = ground[t->get_child(i)];
    ground[t] = g;
    stack.pop_back();
  }
  const DataType *index, *element;
  return ground[root] && tm->is_array_type(root->get_symbol()->get_output_type(), &index, &element);
}

bool CTIGARCexHandler::names_model_array(const Term* root)
{
  SmtModelManager* model = smt_of(state);
  auto subterms = [](const Term* r, auto&& visit) {
    std::unordered_set<const Term*> seen;
    std::vector<const Term*> stack{r};
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (!seen.insert(t).second) continue;
      if (!visit(t)) return false;
      for (std::size_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
    }
    return true;
  };
  if (!system_scanned) {
    system_scanned = true;
    std::vector<Expr> roots{model->init_relation(), model->trans_relation()};
    for (const Property& p : model->properties()) roots.push_back(p.expr);
    for (Expr e : roots)
      subterms(model->term(e & ~Expr(1)), [&](const Term* t) {
        if (is_ground_array(t)) system_arrays.insert(t);
        return true;
      });
  }
  return !subterms(root, [&](const Term* t) { return !is_ground_array(t) || system_arrays.count(t) != 0; });
}

bool CTIGARCexHandler::refine_abstraction(const ProofObligation* po)
{
  const auto* o = static_cast<const CTIGARProofObligation*>(po);
  int c = o->caf;
  const int max_steps = state->options->ctigar.refine_max_steps;
  if (c <= 0 || max_steps < 0) return false;
  int steps = 0;
  bool fresh = false;
  const unsigned dropped = num_array_values_dropped;
  for (const ProofObligation* q = o->parent; q && c > 0 && (max_steps == 0 || steps < max_steps); q = q->parent) {
    const auto* p = static_cast<const CTIGARProofObligation*>(q);
    if (p->caf >= c) continue;
    Cube list, extra;
    if (!p->concrete.empty()) {
      refine_step(p->concrete, p->frame, &list, &extra);
      list.insert(list.end(), extra.begin(), extra.end());
    }
    if (initializer->add_predicates(list)) fresh = true;
    state->solver->end_temp_clauses();
    for (Expr l : list) clausify_with_next(state, l);
    state->solver->begin_temp_clauses();
    ++steps;
    c = p->caf;
  }
  if (steps == 0) return false;
  // The same predicates and frames as at the last spurious counterexample
  // would only find it again.
  const unsigned cubes = state->num_added_cubes;
  if (!fresh && cubes == last_cubes && initializer->num_predicates == last_predicates)
    throw Prover::error(num_array_values_dropped > dropped
                            ? "refinement failure: the separating atoms name array values of single states"
                            : "refinement failure",
                        -5);
  last_cubes = cubes;
  last_predicates = initializer->num_predicates;
  return true;
}

// The engine

CTIGAR::CTIGAR(Logger* logger, SmtModelManager* m, OptionsManager* o)
    : factory(named_factory("zolvane-smt-model")), initializer(factory),
      cex_handler(named_factory("zolvane-smt-model")), cube_blocker(o->ic3smt.cube_semsub)
{
  core = std::make_unique<IC3Core>(logger, m, o, &initializer, &model_extractor, &model_generalizer,
                                   &cube_generalizer, &cex_handler, &cube_blocker, nullptr, &po_manager, nullptr,
                                   nullptr);
  model_extractor.initializer = &initializer;
  model_generalizer.initializer = &initializer;
  cex_handler.initializer = &initializer;
  po_manager.initializer = &initializer;
  model_generalizer.po_manager = &po_manager;
  model_generalizer.cex_handler = &cex_handler;
  po_manager.model_extractor = &model_extractor;
  po_manager.cex_handler = &cex_handler;
}

CTIGAR::~CTIGAR() { core.reset(); }

Stats CTIGAR::get_stats()
{
  Stats s = core->get_stats();
  add_stat(s, "num_predicates", initializer.num_predicates);
  add_stat(s, "num_refinements", cex_handler.num_refinements);
  add_stat(s, "refinement_time", cex_handler.refinement_time);
  add_stat(s, "num_lifting_abstraction_successes", model_generalizer.num_lifting_abstraction_successes);
  add_stat(s, "num_lifting_abstraction_failures", model_generalizer.num_lifting_abstraction_failures);
  add_stat(s, "num_consecution_abstraction_failures", po_manager.num_consecution_abstraction_failures);
  return s;
}

}  // namespace zolv::ic3
