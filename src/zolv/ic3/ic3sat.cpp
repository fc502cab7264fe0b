// The Boolean IC3 modules and the engine that wires them to the core.
#include "zolv/ic3/ic3satprover.h"

#include <string>

#include "zolv/utils/os.h"
#include "zolv/utils/sort.h"

namespace zolv::ic3 {

namespace {

IC3SolverFactory* checked_factory(OptionsManager* options)
{
  const std::string& name = options->ic3core.sat_solver;
  IC3SolverFactory* f = IC3SolverFactory::get(name);
  // The option table admits a back-end name the registry has no factory
  // for; an engine without a back end is refused before any run.
  if (!f) throw Exception("no back end named ") << name;
  return f;
}

// The literals of init when it is a conjunction of state-variable literals.
bool init_as_literals(ModelManager* model, Expr init, Cube* out)
{
  AigManager* aig = model->get_aig_manager();
  std::vector<Expr> stack{init};
  // Shared conjuncts are walked once.
  hsh::HashSet<Expr> seen;
  while (!stack.empty()) {
    const Expr e = stack.back();
    stack.pop_back();
    if (!seen.insert(e).second || e == aig->aig_true()) continue;
    if (e == aig->aig_false()) return false;
    if (AigManager::aig_is_leaf(e)) {
      if (!model->is_statevar(e & ~Expr(1))) return false;
      out->push_back(e);
      continue;
    }
    if (AigManager::aig_is_negated(e)) return false;
    const Aig_* n = AigManager::aig_node(e);
    stack.push_back(n->left);
    stack.push_back(n->right);
  }
  return true;
}

Expr prop_expr(IC3State* state)
{
  return state->model->properties().at(static_cast<std::size_t>(state->prop_idx)).expr;
}

}  // namespace

Prover* new_ic3sat_prover(Logger* logger, SmtModelManager* model, OptionsManager* options)
{
  return new IC3Sat(logger, model, options);
}

IC3Sat::IC3Sat(Logger* logger, ModelManager* model, OptionsManager* options)
    : factory(checked_factory(options)), initializer(factory), cex_handler(factory),
      core(logger, model, options, &initializer, &model_extractor, &model_generalizer, &cube_generalizer,
           &cex_handler, &cube_blocker, &klive_handler, nullptr, nullptr, &debugger)
{
  // Graph leaves are free Boolean variables only on the Boolean back end.
  initializer.boolean_leaves = factory == IC3SolverFactory::get("zolvane");
}

IC3Sat::~IC3Sat() = default;

// Initializer

void IC3SatInitializer::operator()()
{
  IC3State* st = state;
  ModelManager* model = st->model;
  OptionsManager* options = st->options;
  // The back ends of an earlier prove go first; the state forgets them.
  st->solver = nullptr;
  st->cnf = nullptr;
  st->gen_solver = nullptr;
  st->gen_cnf = nullptr;
  owned.clear();
  owned.solver.reset(factory->new_satsolver(model, options, false));
  owned.cnf.reset(factory->new_cnfmanager(model, owned.solver.get(), false));
  st->solver = owned.solver.get();
  st->cnf = owned.cnf.get();
  st->reset_frequency = static_cast<std::uint64_t>(factory->get_solveropts(options)->reset_frequency);
  st->init_label = st->solver->new_var();
  st->trans_label = st->solver->new_var();
  st->bad_label = st->solver->new_var();
  st->cex.clear();
  do_initialize(st->solver, st->cnf, st->init_label, st->trans_label, st->bad_label, satLit_Undef);
  if (boolean_leaves) {
    Cube lits;
    if (init_as_literals(model, model->init_relation(), &lits)) st->set_init_cube(lits);
  }
  owned.gen_solver.reset(factory->new_satsolver(model, options, true));
  owned.gen_cnf.reset(factory->new_cnfmanager(model, owned.gen_solver.get(), true));
  st->gen_solver = owned.gen_solver.get();
  st->gen_cnf = owned.gen_cnf.get();
  // The generalising (dual-rail) solver branches on the graph's leaves only:
  // its gate clauses set every gate. The main solver keeps gate decisions —
  // without them some small systems need ten times the frames (cal21).
  if (boolean_leaves) owned.gen_cnf->set_gate_decisions(false);
  st->gen_noinit_label = st->gen_solver->new_var();
  st->gen_trans_label = st->gen_solver->new_var();
  st->gen_bad_label = st->gen_solver->new_var();
  st->gen_init_label = st->gen_solver->new_var();
  do_initialize(st->gen_solver, st->gen_cnf, st->gen_init_label, st->gen_trans_label, st->gen_bad_label,
                st->gen_noinit_label);
}

void IC3SatInitializer::do_initialize(IC3SatSolver* s, CnfManager* c, SatLit init, SatLit trans, SatLit bad,
                                      SatLit noinit)
{
  ModelManager* model = state->model;
  for (Expr x : model->statevars()) {
    c->clausify(x);
    c->clausify(model->next(x));
  }
  const Expr ini = model->init_relation();
  s->add_clause(-init, c->clausify(ini));
  if (noinit != satLit_Undef) s->add_clause(-noinit, c->clausify(AigManager::aig_not(ini)));
  for (Expr x : model->inputs()) c->clausify(x);
  s->add_clause(-trans, c->clausify(model->trans_relation()));
  state->bad_expr = AigManager::aig_not(prop_expr(state));
  s->add_clause(-bad, c->clausify(state->bad_expr));
}

// Model extraction

void IC3SatModelExtractor::operator()(int, Cube* st, Cube* inputs)
{
  IC3SatSolver* s = state->solver;
  CnfManager* cnf = state->cnf;
  auto read = [&](const std::vector<Expr>& vars, Cube* out) {
    for (Expr x : vars) {
      const SatLit l = cnf->lookup(x);
      if (l == satLit_Undef) continue;
      const lbool v = s->get_model_value(l);
      if (v == l_True)
        out->push_back(x);
      else if (v == l_False)
        out->push_back(AigManager::aig_not(x));
    }
  };
  read(state->model->statevars(), st);
  read(state->model->inputs(), inputs);
}

// Model generalisation

void IC3SatModelGeneralizer::init(IC3State* s)
{
  state = s;
  maxfail = static_cast<unsigned long>(s->options->ic3core.genmodel_maxfail);
  maxiter = static_cast<unsigned long>(s->options->ic3core.genmodel_maxiter);
}

// A relation that defines every next value it mentions is read as a
// function: the core-based lifting then holds for it as for the functional
// form, and its cubes are far smaller than the ternary ones (a ternary
// model must make every definition definitely true, so it fixes every
// latch that any next-state function reads).
bool IC3SatModelGeneralizer::assume_relational_model()
{
  if (state->model->is_functional()) return false;
  analyse_trans();
  return !d_defining;
}

void IC3SatModelGeneralizer::analyse_trans()
{
  ModelManager* model = state->model;
  const Expr trans = model->trans_relation();
  if (trans == d_trans && d_trans != 0) return;
  d_trans = trans;
  d_defining = false;
  d_defined.clear();
  d_constraint_support.clear();
  AigManager* aig = model->get_aig_manager();
  const Expr t_true = aig->aig_true();
  // Whether a node's cone holds a next-state variable, bottom-up without
  // recursion.
  hsh::HashMap<Expr, bool> has_next;
  auto reads_next = [&](Expr root) {
    std::vector<Expr> stack{root & ~Expr(1)};
    while (!stack.empty()) {
      const Expr n = stack.back();
      if (has_next.find(n) != has_next.end()) {
        stack.pop_back();
        continue;
      }
      if (AigManager::aig_is_leaf(n)) {
        has_next[n] = n != t_true && model->is_nextstatevar(n);
        stack.pop_back();
        continue;
      }
      const Aig_* a = AigManager::aig_node(n);
      const Expr l = a->left & ~Expr(1), r = a->right & ~Expr(1);
      auto il = has_next.find(l), ir = has_next.find(r);
      if (il == has_next.end() || ir == has_next.end()) {
        if (il == has_next.end()) stack.push_back(l);
        if (ir == has_next.end()) stack.push_back(r);
        continue;
      }
      has_next[n] = il->second || ir->second;
      stack.pop_back();
    }
    return has_next[root & ~Expr(1)];
  };
  auto is_next_leaf = [&](Expr e) { return AigManager::aig_is_leaf(e) && model->is_nextstatevar(e & ~Expr(1)); };
  // x' <-> g as built for an equivalence: not(not(p and q) and not(not p
  // and not q)), p and q in either order; a bare literal x' or not x' is
  // the definition by a constant.
  auto defines = [&](Expr e, Expr* var) {
    if (is_next_leaf(e)) {
      *var = e & ~Expr(1);
      return true;
    }
    if (AigManager::aig_is_leaf(e) || !AigManager::aig_is_negated(e)) return false;
    const Aig_* n = AigManager::aig_node(e);
    const Expr c1 = n->left, c2 = n->right;
    if (!AigManager::aig_is_negated(c1) || !AigManager::aig_is_negated(c2) || AigManager::aig_is_leaf(c1) ||
        AigManager::aig_is_leaf(c2))
      return false;
    const Aig_* u = AigManager::aig_node(c1);
    const Aig_* v = AigManager::aig_node(c2);
    const bool pair = (u->left == AigManager::aig_not(v->left) && u->right == AigManager::aig_not(v->right)) ||
                      (u->left == AigManager::aig_not(v->right) && u->right == AigManager::aig_not(v->left));
    if (!pair) return false;
    for (int side = 0; side < 2; ++side) {
      const Expr p = side ? u->right : u->left, q = side ? u->left : u->right;
      if (is_next_leaf(p) && !reads_next(q)) {
        *var = p & ~Expr(1);
        return true;
      }
    }
    return false;
  };
  // The conjuncts: the relation split at plain conjunctions.
  std::vector<Expr> stack{trans};
  hsh::HashSet<Expr> seen;
  std::vector<Expr> constraints;
  while (!stack.empty()) {
    const Expr e = stack.back();
    stack.pop_back();
    if (!seen.insert(e).second || e == t_true) continue;
    if (!AigManager::aig_is_leaf(e) && !AigManager::aig_is_negated(e)) {
      const Aig_* n = AigManager::aig_node(e);
      stack.push_back(n->left);
      stack.push_back(n->right);
      continue;
    }
    if (!reads_next(e)) {
      constraints.push_back(e);
      continue;
    }
    Expr var = 0;
    // A second definition of one variable constrains the current state.
    if (!defines(e, &var) || !d_defined.insert(var).second) {
      d_defined.clear();
      return;
    }
  }
  // The state variables the constraints read.
  hsh::HashSet<Expr> visited;
  for (Expr c : constraints) stack.push_back(c & ~Expr(1));
  while (!stack.empty()) {
    const Expr n = stack.back();
    stack.pop_back();
    if (!visited.insert(n).second) continue;
    if (AigManager::aig_is_leaf(n)) {
      if (n != t_true && model->is_statevar(n)) d_constraint_support.insert(n);
      continue;
    }
    const Aig_* a = AigManager::aig_node(n);
    stack.push_back(a->left & ~Expr(1));
    stack.push_back(a->right & ~Expr(1));
  }
  d_defining = true;
}

void IC3SatModelGeneralizer::operator()(int frame, const Cube& st, const Cube& inputs, const Cube* target, Cube* out)
{
  TimeKeeper tk(&state->generalize_model_time);
  if (assume_relational_model() || state->options->ic3core.genmodel_dr)
    generalize_model_dr(frame, st, inputs, target, out);
  else
    generalize_model_uc(frame, st, inputs, target, out);
}

void IC3SatModelGeneralizer::generalize_model_uc(int frame, const Cube& st, const Cube& inputs, const Cube* target,
                                                 Cube* out)
{
  IC3SatSolver* s = state->solver;
  CnfManager* cnf = state->cnf;
  SatLit a = satLit_Undef, p = satLit_Undef;
  Cube in;
  // On a relation read as a function the target's literals over next-state
  // variables it leaves free are met by any successor: only the defined
  // ones are asked for. Nothing defined to ask for keeps the whole cube.
  Cube defined_target;
  if (target && !state->model->is_functional()) {
    analyse_trans();
    if (d_defining) {
      for (Expr t : *target)
        if (d_defined.find(t & ~Expr(1)) != d_defined.end()) defined_target.push_back(t);
      if (defined_target.empty()) {
        *out = st;
        zolv::sort(*out, expr_lt);
        return;
      }
      target = &defined_target;
    }
  }
  if (target) {
    a = s->new_var();
    state->add_cube_as_clause(*target, -a);
    ++state->num_temp_clauses;
    in = inputs;
  } else {
    // The states must fix the bad condition, which after k-liveness bound
    // raises is more than the negated property (reading the property alone
    // lifted the counter latches away, and every bound was refuted at once
    // by a chain that is no run).
    p = state->bad_expr ? -cnf->lookup(state->bad_expr) : cnf->lookup(prop_expr(state));
  }
  *out = st;
  zolv::sort(*out, expr_lt);
  auto& as = state->assumptions;
  as.clear();
  for (SatLit l : state->frame_labels) as.push_back(-l);
  as.push_back(frame == 0 ? state->init_label : -state->init_label);
  as.push_back(-state->bad_label);
  as.push_back(target ? state->trans_label : -state->trans_label);
  as.push_back(target ? a : p);
  const std::size_t base = as.size();
  unsigned long failures = 0;
  if (maxfail != 0 && maxiter != 0) {
    for (unsigned long r = 0;; ++r) {
      as.resize(base);
      for (Expr x : in) as.push_back(cnf->lookup(x));
      for (Expr l : *out) as.push_back(cnf->lookup(l));
      // Satisfiable: the cube and inputs do not fix the target (or the
      // violation), the core says nothing and the cube stays whole.
      if (state->solve(as, false)) break;
      d_core.clear();
      s->get_unsat_core(d_core);
      Cube kept;
      for (Expr l : *out)
        if (d_core.find(-cnf->lookup(l)) != d_core.end()) kept.push_back(l);
      if (kept.size() >= out->size()) ++failures;
      *out = kept;
      if (failures >= maxfail) break;
      if (r + 1 >= maxiter) break;
    }
  }
  if (target) s->add_clause(-a);
  // States on which a constraint fails under these inputs have no successor:
  // the model's values of the variables the constraints read stay.
  if (target && d_defining && !d_constraint_support.empty() && !state->model->is_functional()) {
    hsh::HashSet<Expr> have;
    for (Expr l : *out) have.insert(l & ~Expr(1));
    for (Expr l : st)
      if (d_constraint_support.find(l & ~Expr(1)) != d_constraint_support.end() && have.find(l & ~Expr(1)) == have.end())
        out->push_back(l);
  }
  zolv::sort(*out, expr_lt);
}

void IC3SatModelGeneralizer::generalize_model_dr(int frame, const Cube& st, const Cube& inputs, const Cube* target,
                                                 Cube* out)
{
  IC3SatSolver* g = state->gen_solver;
  CnfManager* c = state->gen_cnf;
  auto lit = [&](Expr x) { return c->clausify(x); };
  auto rail = [&](Expr x) { return c->lookup(x); };
  *out = st;
  auto& as = state->assumptions;
  as.clear();
  if (frame < 1) {
    as.push_back(-state->gen_noinit_label);
    as.push_back(state->gen_init_label);
  } else {
    as.push_back(state->gen_noinit_label);
    as.push_back(-state->gen_init_label);
  }
  if (target) {
    as.push_back(-state->gen_bad_label);
    as.push_back(state->gen_trans_label);
    for (Expr t : *target) as.push_back(lit(t));
    for (Expr x : inputs) as.push_back(lit(x));
  } else {
    as.push_back(state->gen_bad_label);
    as.push_back(-state->gen_trans_label);
  }
  for (Expr l : st) as.push_back(-lit(AigManager::aig_not(l)));
  SatLit d = satLit_Undef;
  if (target && dr_add_frames() && frame > 0) {
    const std::size_t n = state->frames.size();
    for (std::size_t i = static_cast<std::size_t>(frame); i < n; ++i)
      for (const FrameCube& fc : state->frames[i])
        if (fc.active)
          for (Expr l : fc.cube) lit(AigManager::aig_not(l));
    g->begin_temp_clauses();
    d = g->new_var();
    std::vector<SatLit> cl;
    for (std::size_t i = static_cast<std::size_t>(frame); i < n; ++i)
      for (const FrameCube& fc : state->frames[i]) {
        if (!fc.active) continue;
        cl.clear();
        cl.push_back(-d);
        for (Expr l : fc.cube) cl.push_back(rail(AigManager::aig_not(l)));
        g->add_clause(cl);
      }
    as.push_back(d);
  }
  if (maxiter != 0 && maxfail != 0) {
    unsigned long failures = 0;
    Cube prev;
    std::vector<SatLit> cl;
    for (unsigned long r = 0;; ++r) {
      ++state->num_solve_calls;
      ++state->num_solve_sat_calls;
      if (!g->solve(as)) break;
      prev = *out;
      out->clear();
      for (Expr l : st) {
        if (g->get_model_value(rail(l)) == l_True)
          out->push_back(l);
        else if (g->get_model_value(rail(AigManager::aig_not(l))) == l_True)
          out->push_back(AigManager::aig_not(l));
      }
      if (d == satLit_Undef) break;
      cl.clear();
      cl.push_back(-d);
      for (Expr o : *out) cl.push_back(-lit(o));
      g->add_clause(cl);
      if (r >= 1 && out->size() >= prev.size()) {
        *out = prev;
        ++failures;
      }
      if (r + 1 >= maxiter || failures >= maxfail) break;
    }
  }
  if (d != satLit_Undef) {
    g->add_clause(-d);
    g->end_temp_clauses();
  }
}

// Counterexamples

bool IC3SatCexHandler::operator()(std::vector<Cube>* trace)
{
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
  // The chain is a path by construction; a failure here is reported as
  // one, never as a trace.
  if (!s->solve({})) {
    cnf.reset();
    return false;
  }
  if (n == 1) {
    trace->emplace_back();
    get_cex_state(u.get(), cnf.get(), s.get(), 0, &trace->back());
  } else {
    Cube full;
    for (int i = 0; i < n; ++i) {
      trace->emplace_back();
      Cube& out = trace->back();
      get_cex_inputs(cex[static_cast<std::size_t>(i)], u.get(), cnf.get(), s.get(), i, &out);
      // The lifted cubes leave state variables open; their values on this
      // path follow, so the trace fixes one real run.
      full.clear();
      get_cex_state(u.get(), cnf.get(), s.get(), i, &full);
      const Cube& own = cex[static_cast<std::size_t>(i)];
      for (Expr l : full) {
        bool named = false;
        for (Expr o : own) named = named || (o & ~Expr(1)) == (l & ~Expr(1));
        if (!named) out.push_back(l);
      }
    }
  }
  cnf.reset();
  return true;
}

void IC3SatCexHandler::get_cex_state(Unroller* u, CnfManager* cnf, IC3SatSolver* s, int time, Cube* out)
{
  for (Expr x : state->model->statevars()) {
    const SatLit l = cnf->lookup(u->at_time(x, time));
    if (l == satLit_Undef) continue;
    const lbool v = s->get_model_value(l);
    if (v == l_True)
      out->push_back(x);
    else if (v == l_False)
      out->push_back(AigManager::aig_not(x));
  }
}

void IC3SatCexHandler::get_cex_inputs(const Cube& c, Unroller* u, CnfManager* cnf, IC3SatSolver* s, int time,
                                      Cube* out)
{
  *out = c;
  for (Expr x : state->model->inputs()) {
    const SatLit l = cnf->lookup(u->at_time(x, time));
    if (l == satLit_Undef) continue;
    const lbool v = s->get_model_value(l);
    if (v == l_True)
      out->push_back(x);
    else if (v == l_False)
      out->push_back(AigManager::aig_not(x));
  }
}

// K-liveness

IC3SatKLiveHandler::~IC3SatKLiveHandler() { delete bmc; }

void IC3SatKLiveHandler::init(IC3State* s)
{
  state = s;
  k = 0;
  signal = prop_expr(s);
  delete bmc;
  bmc = nullptr;
  OptionsManager* o = s->options;
  if (!o->klive.bmc) return;
  const bool saved = o->bmc.use_kliveness;
  o->bmc.use_kliveness = false;
  try {
    bmc = new BmcProver(s->logger, s->model, o);
  } catch (...) {
    o->bmc.use_kliveness = saved;
    throw;
  }
  o->bmc.use_kliveness = saved;
  bmc->initialize(s->prop_idx);
}

unsigned IC3SatKLiveHandler::operator()()
{
  increment_klive();
  return k;
}

bool IC3SatKLiveHandler::operator()(int frame)
{
  if (!bmc) return false;
  while (bmc->depth() < frame)
    if (bmc->step() == l_False) return true;
  return false;
}

bool IC3SatKLiveHandler::operator()(std::vector<Cube>* trace)
{
  if (!bmc) return false;
  return bmc->get_counterexample_trace(*trace);
}

Expr IC3SatKLiveHandler::getnext(Expr x) { return state->model->next(x); }

void IC3SatKLiveHandler::increment() { ++k; }

void IC3SatKLiveHandler::increment_klive()
{
  increment();
  ModelManager* model = state->model;
  AigManager* aig = model->get_aig_manager();
  const Expr s = model->new_state_var();
  const Expr next = aig->aig_and(signal, s);
  model->add_latch(s, aig->aig_true(), next);
  signal = aig->aig_or(signal, s);
  add(s, getnext(s), aig->aig_true(), next);
}

void IC3SatKLiveHandler::add(Expr s, Expr s_next, Expr init, Expr next)
{
  IC3State* st = state;
  AigManager* aig = st->model->get_aig_manager();
  st->cnf->clausify(s);
  st->cnf->clausify(s_next);
  st->gen_cnf->clausify(s);
  st->gen_cnf->clausify(s_next);
  if (init == aig->aig_true())
    st->add_init_literal(s);
  else if (init == aig->aig_false())
    st->add_init_literal(AigManager::aig_not(s));
  else
    st->clear_init_cube();
  const Expr I = aig->aig_iff(s, init);
  st->solver->add_clause(-st->init_label, st->cnf->clausify(I));
  st->gen_solver->add_clause(-st->gen_init_label, st->gen_cnf->clausify(I));
  const SatLit n = st->gen_solver->new_var();
  st->gen_solver->add_clause(-n, st->gen_noinit_label, st->gen_cnf->clausify(AigManager::aig_not(I)));
  st->gen_noinit_label = n;
  const Expr T = aig->aig_iff(s_next, next);
  st->solver->add_clause(-st->trans_label, st->cnf->clausify(T));
  st->gen_solver->add_clause(-st->gen_trans_label, st->gen_cnf->clausify(T));
  add_new_bad(AigManager::aig_not(signal));
}

void IC3SatKLiveHandler::add_new_bad(Expr b)
{
  IC3State* st = state;
  st->solver->add_clause(-st->bad_label);
  st->bad_label = st->solver->new_var();
  st->solver->add_clause(-st->bad_label, st->cnf->clausify(b));
  st->bad_expr = b;
  st->gen_solver->add_clause(-st->gen_bad_label);
  st->gen_bad_label = st->gen_solver->new_var();
  st->gen_solver->add_clause(-st->gen_bad_label, st->gen_cnf->clausify(b));
}

// Debugger

void IC3SatDebugger::init(IC3State* s)
{
  state = s;
  delete unroller;
  unroller = nullptr;
  if (IC3SolverFactory* f = get_factory()) unroller = f->new_unroller(s->model);
}

IC3SatSolver* IC3SatDebugger::new_satsolver()
{
  IC3SolverFactory* f = get_factory();
  return f ? f->new_satsolver(state->model, state->options, false) : nullptr;
}

CnfManager* IC3SatDebugger::new_cnfmanager(IC3SatSolver* s)
{
  IC3SolverFactory* f = get_factory();
  return f ? f->new_cnfmanager(state->model, s, false) : nullptr;
}

IC3SolverFactory* IC3SatDebugger::get_factory() { return IC3SolverFactory::get(state->options->ic3core.sat_solver); }

}  // namespace zolv::ic3
