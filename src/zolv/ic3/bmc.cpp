// Bounded model checking of invariant and liveness properties.
#include "zolv/ic3/bmc.h"

#include <iomanip>
#include <sstream>
#include <unordered_set>

#include "zolv/ic3/smtabstractor.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/preprocessing/tpsubstitutions.h"
#include "zolv/terms/aigcnf.h"
#include "zolv/utils/os.h"

namespace zolv::ic3 {

namespace {

// Searches for a counterexample to one property by unrolling the system inside one solver. prove
// calls initialize, which rebuilds the back end and asserts the initial states, and then step,
// which checks one depth and adds the transition out of it. Term-level systems are clausified
// through timed copies of the graph, Boolean ones through a clause template renamed at each step.
// The steps share the solver, the current depth and the flag literals, so they must run in order.
std::string backend_name(ModelManager* model, OptionsManager* options)
{
  // Must agree with term_level(), since code under that test casts the solver to IC3SmtSolver and
  // the unroller to SmtAbstractor. An SmtModelManager whose system is Boolean still gets the SAT
  // solver from the options.
  const bool term_level = dynamic_cast<SmtModelManager*>(model) && !model->is_boolean();
  return term_level ? "zolvane-smt-model" : options->ic3core.sat_solver;
}

}  // namespace

Prover* new_bmc_prover(Logger* logger, SmtModelManager* model, OptionsManager* options)
{
  return new BmcProver(logger, model, options);
}

BmcProver::BmcProver(Logger* logger, ModelManager* model, OptionsManager* options)
    : d_logger(logger), d_model(model), d_smt(dynamic_cast<SmtModelManager*>(model)), d_options(options),
      d_start(get_cpu_time_sec())
{
  // A back end the registry lacks is refused here, before any run.
  const std::string name = backend_name(model, options);
  if (!IC3SolverFactory::get(name)) throw Exception("no back end named ") << name;
}

BmcProver::~BmcProver() { clear(); }

void BmcProver::clear()
{
  delete d_unroller;
  d_unroller = nullptr;
  // The CNF manager keeps a raw pointer to the solver, so the solver is deleted last.
  delete d_cnf;
  d_cnf = nullptr;
  delete d_solver;
  d_solver = nullptr;
  d_assumptions.clear();
  d_prop = -1;
  d_p = d_trans = 0;
  d_mode = 0;
  d_bool_loopvars.clear();
  d_term_loopvars.clear();
  d_old_selectors.clear();
  d_selector = d_started = d_violated = d_progressed = d_advanced = 0;
  d_loop_time = nullptr;
  d_tmpl_built = d_tmpl_trans_built = false;
  d_tmpl_labels.clear();
  d_tmpl_leaf.clear();
  d_tmpl_lits.clear();
  d_tmpl_end.clear();
  d_tmpl_prop_vars = d_tmpl_prop_clauses = 1;
  d_tmpl_root = d_tmpl_prop_root = 0;
  d_prop_lit = 0;
  d_rename.clear();
  d_depth = -1;
  d_K = -1;
  d_cnf_time = d_solve_time = d_prove_time = 0;
  d_start = get_cpu_time_sec();
}

bool BmcProver::use_kzeno() const { return d_smt && d_smt->kzeno_time_var && d_options->klive.use_kzeno; }

const Term* BmcProver::make_equal(const Term* a, const Term* b)
{
  TermManager* tm = d_model->get_term_manager();
  if (a->get_symbol()->get_output_type() == tm->get_bool_type()) return tm->make_iff(a, b);
  return tm->make_equal(a, b);
}

lbool BmcProver::prove(int prop)
{
  TimeKeeper tk(&d_prove_time);
  initialize(prop);
  const int n = d_options->bmc.max_k;
  for (int i = 0;;) {
    lbool r = step();
    if (!(r & 2)) return r;
    if (d_callback) (*d_callback)(i);
    ++i;
    // With max_k = 3 the depths 0, 1 and 2 are checked, the callback gets the same numbers, and
    // the result is l_Undef. Zero or less sets no limit.
    if (n > 0 && i >= n) return l_Undef;
  }
}

void BmcProver::initialize(int prop)
{
  clear();
  const Property& p = d_model->properties().at(static_cast<std::size_t>(prop));
  d_prop = prop;
  d_p = p.expr;
  // Mode 0 checks an invariant, 1 looks for a lasso, and 2 uses the k-liveness counter, whose
  // bound replaces d_p at the first satisfiable depth.
  if (p.prop_kind == Property::LIVENESS) d_mode = d_options->bmc.use_kliveness ? 2 : 1;
  if (d_mode == 2) {
    if (!d_smt) throw Exception("k-liveness not supported");
    d_K = 0;
  }
  const std::string name = backend_name(d_model, d_options);
  IC3SolverFactory* f = IC3SolverFactory::get(name);
  if (!f) throw Exception("no back end named ") << name;
  {
    // A Boolean unrolling is pure SAT: the solver takes the settings that
    // suit it. The flag is cleared on every way out.
    struct Flag {
      bool& f;
      ~Flag() { f = false; }
    } flag{d_options->bmc_search};
    flag.f = !term_level();
    d_solver = f->new_satsolver(d_model, d_options, false);
  }
  // Single rail, so negating an edge's literal gives the literal of the negated edge. The
  // assumptions in step and the loop clauses depend on this.
  d_cnf = f->new_cnfmanager(d_model, d_solver, false);
  d_unroller = f->new_unroller(d_model);

  // The lasso's k-zeno conditions read the property's k-liveness record;
  // a standalone run fills it here, or zeno lassos would count.
  if (d_smt && (d_mode == 2 || (d_mode == 1 && use_kzeno())) &&
      !d_smt->get_klive_data(static_cast<std::size_t>(prop)).initialized)
    d_smt->setup_klive(static_cast<std::size_t>(prop), use_kzeno(), true);

  Expr init = d_model->init_relation();
  d_trans = d_model->trans_relation();
  if (use_kzeno()) {
    TermManager* tm = d_model->get_term_manager();
    const std::string vname = ".{kz-bmc-loop-time-start}" + std::to_string(prop);
    for (const Term* v : d_smt->theory_statevars)
      if (vname == v->get_symbol()->name) d_loop_time = v;
    if (!d_loop_time) d_loop_time = d_smt->theory_newvar(tm->get_real_type(), vname, true);
    init = d_model->get_aig_manager()->aig_and(init, d_smt->expr(tm->make_equal(d_loop_time, tm->make_number(0))));
  }
  if (optimize(init, d_trans, d_p)) (*d_logger)("IC3") << loglevel(3) << "optimized transition relation" << endlog;
  {
    TimeKeeper tk(&d_cnf_time);
    d_solver->add_clause(timed(init, 0));
  }
  d_depth = -1;
  if (d_mode == 1) init_liveness();
}

bool BmcProver::optimize(Expr&, Expr& trans, Expr&)
{
  // Every variable of a Boolean model's trans is a state, next-state or
  // input variable, all kept below, so there is nothing to substitute and
  // the walk over the whole relation would be wasted.
  if (!d_smt || d_model->is_boolean()) return false;
  TermManager* tm = d_model->get_term_manager();
  ToplevelPropagator tp(tm, nullptr, false);
  tpsubst::register_standard_substitutions(&tp);
  // State variables join neighbouring steps: if a substitution removed x from trans, x at step k
  // would no longer be tied to x at step k + 1.
  for (const Term* v : d_smt->theory_statevars) tp.set_protected(v);
  for (const Term* v : d_smt->theory_nextstatevars) tp.set_protected(v);
  // Inputs are kept too: the trace reports their values, which a
  // substituted input would no longer have in the solver.
  for (const Term* v : d_smt->theory_inputs) tp.set_protected(v);
  const Term* t = d_smt->term(trans);
  const Term* r = tp(t, -1);
  if (r == t) return false;
  trans = d_smt->expr(r);
  return true;
}

Expr BmcProver::extend_k_liveness(int prop)
{
  ++d_K;
  TermManager* tm = d_model->get_term_manager();
  const Term* c = d_smt->get_klive_data(static_cast<std::size_t>(prop)).counter;
  return d_smt->expr(tm->make_leq(c, tm->make_number(d_K)));
}

// Checks depth k on the transitions added so far, then adds the one from k to k + 1 for the next
// call. After l_False that transition has not been added, so the run cannot go on; initialize has
// to start a new one.
lbool BmcProver::step()
{
  const int k = ++d_depth;
  d_assumptions.clear();
  if (d_mode == 1) {
    // These are assumptions, not clauses, because they ask for a loop that closes at this depth;
    // as clauses they would bind the later depths too.
    d_assumptions.push_back(d_selector);
    d_assumptions.push_back(d_violated);
    if (use_kzeno()) {
      d_assumptions.push_back(d_progressed);
      d_assumptions.push_back(d_advanced);
    }
  } else {
    TimeKeeper tk(&d_cnf_time);
    // In mode 0 prop_at must run before add_trans for the same k, because the transition's clauses
    // use the literals it leaves in d_rename.
    d_prop_lit = d_mode == 0 ? prop_at(k) : timed(d_p, k);
    d_assumptions.push_back(-d_prop_lit);
  }
  bool sat;
  {
    TimeKeeper tk(&d_solve_time);
    sat = d_solver->solve(d_assumptions);
  }
  if (sat) {
    // Returning before any clause is added leaves the solver's model in place for
    // get_counterexample_trace.
    if (d_mode != 2) return l_False;
    d_p = extend_k_liveness(d_prop);
  }
  {
    std::ostringstream t;
    t << std::fixed << std::setprecision(3) << (get_cpu_time_sec() - d_start);
    (*d_logger)("IC3") << loglevel(3) << k << ": " << t.str() << endlog;
  }
  TimeKeeper tk(&d_cnf_time);
  // Mode 0 gets here only after an unsatisfiable check, so the property at k already follows from
  // the clauses and stating it loses no run. Mode 2 also gets here after a satisfiable check,
  // where it need not follow.
  if (d_mode == 0) d_solver->add_clause(d_prop_lit);
  add_trans(k);
  if (d_mode == 1) step_liveness();
  return l_Undef;
}

namespace {

// Numbers the nodes of one conversion from 1 and records its clauses.
struct TemplateSink {
  TemplateSink(hsh::HashMap<Expr, int>* m, std::vector<Expr>* l, std::vector<int>* c, std::vector<std::size_t>* e)
      : labels(*m), leaf(l), lits(c), ends(e)
  {
  }
  hsh::HashMap<Expr, int>& labels;
  std::vector<Expr>* leaf;
  std::vector<int>* lits;
  std::vector<std::size_t>* ends;
  int root = 0;

  int lit(Expr node) const
  {
    auto it = labels.find(node);
    return it == labels.end() ? 0 : it->second;
  }
  int give(Expr node)
  {
    const int v = static_cast<int>(leaf->size());
    leaf->push_back(AigManager::aig_is_leaf(node) ? node : 0);
    labels[node] = v;
    return v;
  }
  void emit(const std::vector<int>& clause)
  {
    // Clauses lie end to end: after (1, -2) and (3), lits holds 1, -2, 3 and ends holds 0, 2, 3,
    // the leading 0 coming from build_template.
    lits->insert(lits->end(), clause.begin(), clause.end());
    ends->push_back(lits->size());
  }
  void set_root(int l) { root = l; }
  void note_cut_limit(std::size_t) {}
  void note_cuts(std::size_t) {}
};

}  // namespace

void BmcProver::build_template()
{
  d_tmpl_built = true;
  d_tmpl_labels.clear();
  d_tmpl_leaf.assign(1, 0);
  d_tmpl_lits.clear();
  d_tmpl_end.assign(1, 0);
  // An invariant's step converts the property before trans, which then
  // reads the property's gates as inputs: the clauses a timed copy of both
  // would get. Trans is converted only when a step needs it, so a
  // counterexample at depth 0 costs the property alone.
  if (d_mode == 0) {
    TemplateSink sink(&d_tmpl_labels, &d_tmpl_leaf, &d_tmpl_lits, &d_tmpl_end);
    d_model->get_aig_manager()->aig2cnf_ls(d_p, sink);
    d_tmpl_prop_root = sink.root;
  }
  d_tmpl_prop_vars = d_tmpl_leaf.size();
  d_tmpl_prop_clauses = d_tmpl_end.size();
}

void BmcProver::build_trans_template()
{
  d_tmpl_trans_built = true;
  // Appends to the arrays build_template began and reads the labels it left, so nodes shared with
  // the property keep their numbers. The labels are dropped once both conversions are done.
  TemplateSink sink(&d_tmpl_labels, &d_tmpl_leaf, &d_tmpl_lits, &d_tmpl_end);
  d_model->get_aig_manager()->aig2cnf_ls(d_trans, sink);
  d_tmpl_root = sink.root;
  d_tmpl_labels.clear();
}

int BmcProver::instantiate(std::size_t vars_from, std::size_t vars_to, std::size_t clauses_from,
                           std::size_t clauses_to, int root, int k)
{
  // Entries below vars_from keep the literals of the previous call. When add_trans(k) follows
  // prop_at(k), these are the property's step-k literals, which the transition's clauses may
  // mention.
  if (d_rename.size() < vars_to) d_rename.resize(vars_to, 0);
  // The constant is its own copy at every step, so it keeps its literal.
  for (std::size_t v = vars_from; v < vars_to; ++v)
    d_rename[v] = d_tmpl_leaf[v] ? timed(d_tmpl_leaf[v], k) : d_solver->new_var();
  auto rename = [&](int l) {
    return l < 0 ? -d_rename[static_cast<std::size_t>(-l)] : d_rename[static_cast<std::size_t>(l)];
  };
  for (std::size_t i = clauses_from; i < clauses_to; ++i) {
    d_tmpl_clause.clear();
    for (std::size_t j = d_tmpl_end[i - 1]; j < d_tmpl_end[i]; ++j) d_tmpl_clause.push_back(rename(d_tmpl_lits[j]));
    d_solver->add_clause(d_tmpl_clause);
  }
  return rename(root);
}

SatLit BmcProver::prop_at(int k)
{
  if (term_level()) return timed(d_p, k);
  if (!d_tmpl_built) build_template();
  return instantiate(1, d_tmpl_prop_vars, 1, d_tmpl_prop_clauses, d_tmpl_prop_root, k);
}

void BmcProver::add_trans(int k)
{
  // Term-level leaves stand for theory atoms, which get the back end's
  // proxies through the graph's own timed copies.
  if (term_level()) {
    d_solver->add_clause(timed(d_trans, k));
    return;
  }
  if (!d_tmpl_built) build_template();
  if (!d_tmpl_trans_built) build_trans_template();
  // In an invariant's step the property's part is in place for step k.
  d_solver->add_clause(
      instantiate(d_tmpl_prop_vars, d_tmpl_leaf.size(), d_tmpl_prop_clauses, d_tmpl_end.size(), d_tmpl_root, k));
}

// The untimed variables serve as one free copy of the loop state, shared by all depths. If the
// selectors of depths 1 and 4 are both true, states 1 and 4 equal that copy and so each other,
// which closes a loop without comparing depths in pairs. A false selector imposes nothing.
void BmcProver::loop_state(SatLit s, int d)
{
  if (term_level()) {
    SmtAbstractor* abs = static_cast<SmtAbstractor*>(d_unroller);
    for (const Term* v : d_term_loopvars)
      d_solver->add_clause(-s, lit(d_smt->expr(make_equal(v, abs->get_timed_var(v, d)))));
    return;
  }
  for (Expr v : d_bool_loopvars) {
    SatLit a = lit(v), b = timed(v, d);
    d_solver->add_clause(-s, -a, b);
    d_solver->add_clause(-s, a, -b);
  }
}

void BmcProver::init_liveness()
{
  TimeKeeper tk(&d_cnf_time);
  if (term_level()) {
    std::unordered_set<const Term*> excluded;
    // Excluded variables may differ between the two ends of a loop. With k-zeno the time must have
    // moved past its value at the loop's start, which equal times at both ends would contradict.
    if (d_loop_time) excluded.insert(d_loop_time);
    if (d_smt->kzeno_time_var) excluded.insert(d_smt->kzeno_time_var);
    for (std::size_t i = 0; i < d_model->properties().size(); ++i) {
      if (d_model->properties()[i].prop_kind != Property::LIVENESS) continue;
      SmtModelManager::KLiveData r = d_smt->get_klive_data(i);
      for (const Term* t : {r.counter, r.time_copy, r.bound_var, r.bound})
        if (t) excluded.insert(t);
    }
    for (const Term* v : d_smt->theory_statevars)
      if (!excluded.count(v)) d_term_loopvars.push_back(v);
  } else {
    d_bool_loopvars = d_model->statevars();
  }
  d_selector = d_solver->new_var();
  // Both flags start as the constant false, so assuming d_violated makes the liveness check at
  // depth 0 unsatisfiable.
  d_started = d_violated = lit(d_model->get_aig_manager()->aig_false());
  if (use_kzeno()) d_progressed = d_advanced = d_started;
  loop_state(d_selector, 0);
}

// out <=> prev | (a & b), in clauses.
void BmcProver::iff_or_and(SatLit out, SatLit prev, SatLit a, SatLit b)
{
  // The first two clauses give out -> prev | (a & b), the last two the converse. Without the first
  // pair the solver could set a flag true with no cause and satisfy the assumptions in step.
  d_solver->add_clause(-out, prev, a);
  d_solver->add_clause(-out, prev, b);
  d_solver->add_clause(out, -prev);
  d_solver->add_clause(out, -a, -b);
}

void BmcProver::step_liveness()
{
  const int d = d_depth + 1, k = d_depth;
  const SatLit s_prev = d_selector, S = d_started, V = d_violated;
  const SatLit g = timed(d_p, d);
  const SatLit s = d_solver->new_var(), Sd = d_solver->new_var(), Vd = d_solver->new_var();
  loop_state(s, d);
  // Three clauses for Sd <-> S | s_prev: a selector true at depth 2 makes the flag true at depth
  // 3, and it stays true from then on. The new selector s counts only from the next step.
  d_solver->add_clause(-S, Sd);
  d_solver->add_clause(-s_prev, Sd);
  d_solver->add_clause(-Sd, S, s_prev);
  iff_or_and(Vd, V, S, -g);
  if (use_kzeno()) {
    TermManager* tm = d_model->get_term_manager();
    const SmtModelManager::KLiveData rec = d_smt->get_klive_data(static_cast<std::size_t>(d_prop));
    const Term* time = d_smt->kzeno_time_var;
    const Term* t = d_loop_time;
    const SatLit Pd = d_solver->new_var(), Ad = d_solver->new_var();
    const SatLit F = timed(rec.live_var, d);
    iff_or_and(Pd, d_progressed, S, F);
    d_progressed = Pd;
    // Says that time is past t, as not (time - t <= 0). With t = 3 and time 5 this is not (2 <=
    // 0), which holds.
    const Term* later =
        tm->make_not(tm->make_leq(tm->make_plus(time, tm->make_times(tm->make_number(-1), t)), tm->make_number(0)));
    const SatLit L = timed(d_smt->expr(later), d);
    const SatLit N = timed(d_smt->expr(tm->make_equal(time, t)), k);
    const SatLit Q = timed(d_smt->expr(tm->make_equal(d_smt->theory_next(t), t)), k);
    // t takes the time of the state where the loop starts, and the next clause carries it
    // unchanged into each later state. Otherwise the solver could pick a smaller t later and claim
    // that time had advanced.
    d_solver->add_clause(-s_prev, N);
    d_solver->add_clause(-Sd, Q);
    iff_or_and(Ad, d_advanced, S, L);
    d_advanced = Ad;
  }
  d_old_selectors.push_back(s_prev);
  d_selector = s;
  d_started = Sd;
  d_violated = Vd;
}

// Appends one cube for each of the steps 0 to k, without clearing out first. Call it right after
// step answers l_False, while the solver still holds that model.
bool BmcProver::get_counterexample_trace(Witness& out)
{
  const int k = d_depth;
  if (term_level()) {
    IC3SmtSolver* smt = static_cast<IC3SmtSolver*>(d_solver);
    if (!smt->build_smt_model()) return false;
    if (k < 0) return true;
    SmtAbstractor* abs = static_cast<SmtAbstractor*>(d_unroller);
    auto add = [&](Cube& cube, const std::vector<const Term*>& vars, int i) {
      for (const Term* v : vars) {
        const Term* tv = abs->get_timed(v, i);
        if (!tv) continue;
        const Term* val = smt->get_smt_model_value(tv);
        if (val) cube.push_back(d_smt->expr(make_equal(v, val)));
      }
    };
    for (int i = 0; i <= k; ++i) {
      out.emplace_back();
      add(out.back(), d_smt->theory_statevars, i);
      if (i < k) add(out.back(), d_smt->theory_inputs, i);
    }
    return true;
  }
  for (int i = 0; i <= k; ++i) {
    out.emplace_back();
    Cube& cube = out.back();
    for (const std::vector<Expr>* vars : {&d_model->statevars(), &d_model->inputs()})
      for (Expr x : *vars) {
        // A variable without a copy at step i is in no clause: it has no
        // value, and making the copy now would only cost.
        Expr t = d_unroller->made_at_time(x, i);
        if (!t) continue;
        // Unlike clausify, lookup adds no variable or clause, so the solver is not changed while
        // its model is being read. A copy without a literal is left out.
        SatLit l = d_cnf->lookup(t);
        if (l == satLit_Undef) continue;
        lbool v = d_solver->get_model_value(l);
        if (v == l_True)
          cube.push_back(x);
        else if (v == l_False)
          cube.push_back(AigManager::aig_not(x));
      }
  }
  return true;
}

Stats BmcProver::get_stats()
{
  Stats s;
  add_stat(s, "reached_k", d_depth);
  add_stat(s, "cnf_time", d_cnf_time);
  add_stat(s, "solve_time", d_solve_time);
  add_stat(s, "prove_time", d_prove_time);
  // d_K stays -1 outside mode 2; within it, 0 means that no depth has been satisfiable so far.
  if (d_K >= 0) add_stat(s, "live_reached_k", d_K);
  return s;
}

}  // namespace zolv::ic3
