// The predicate store, the visible-variable refiner and the interpolating
// refiner of IC3 with implicit predicate abstraction.
#include "zolv/ic3/smtabsrefiner.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include "zolv/ic3/cnfmanager.h"
#include "zolv/ic3/prover.h"
#include "zolv/terms/symboltag.h"
#include "zolv/utils/sort.h"

namespace zolv::ic3 {

// Atoms

void PredExtractor::operator()(const Term* root)
{
  TermManager* tm = model->get_term_manager();
  std::unordered_set<const Term*> seen;
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    // Terms are shared, so one subterm can be pushed by several parents; the later copies are
    // dropped here.
    if (!seen.insert(t).second) continue;
    if (tm->is_atom(t)) {
      out->insert(model->expr(t));
      continue;
    }
    for (std::size_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
  }
}

// Counts distinct atoms: the set holds one entry per Expr, so an atom that occurs twice in f
// counts once.
std::uint64_t SmtAbsRefiner::count_atoms(SmtModelManager* model, Expr f)
{
  hsh::HashSet<Expr> atoms;
  PredExtractor(model, &atoms)(model->term(f));
  return atoms.size();
}

// The predicate store

SmtAbsRefiner::SmtAbsRefiner(SmtAbstractor* a, OptionsManager* o) : abstractor(a), options(o), d_smt(a->get_model())
{
}

// True exactly when a and b have the same value: both hold or neither does.
Expr SmtAbsRefiner::equiv(Expr a, Expr b)
{
  AigManager* aig = d_smt->get_aig_manager();
  return aig->aig_or(aig->aig_and(a, b), aig->aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
}

// Must run before get_initial_predicates, which reads the init and property stored here. The
// predicate lists are left as they are; eq starts at true, the neutral element of the conjunction
// that add_new_predicates extends.
void SmtAbsRefiner::initialize(Expr prop)
{
  set_init(d_smt->init_relation());
  set_trans(d_smt->trans_relation());
  set_property(prop);
  eq = d_smt->get_aig_manager()->aig_true();
}

void SmtAbsRefiner::set_init(Expr f)
{
  init = f;
  abs_init = abstractor->abstract(f, false);
}

// Abstracting with next = false renames current state variables to their .acur copies and leaves
// next-state variables concrete. Timed at step i of a forward unrolling, the result leads from
// x.acur at i to x at i + 1, while the following step starts from x.acur at i + 1. The two meet
// only through eq, so the path keeps just what the predicates preserve.
void SmtAbsRefiner::set_trans(Expr f)
{
  trans = f;
  abs_trans = abstractor->abstract(f, false);
}

void SmtAbsRefiner::set_property(Expr f)
{
  property = f;
  abs_property = abstractor->abstract(f, false);
}

const std::vector<Expr>* SmtAbsRefiner::get_initial_predicates()
{
  if (initial_done) return &new_predicates;
  initial_done = true;
  // The transition relation is not searched for atoms: the automatic predicates come from the
  // property and the initial formula.
  PredExtractor ex(d_smt, &atom_set);
  ex(d_smt->term(property));
  ex(d_smt->term(init));
  for (Expr a : atom_set)
    if (!(predicate_set.find(a) != predicate_set.end())) new_predicates.push_back(a);
  // Hash set iteration gives no dependable order, so the atoms are sorted before they are stored
  // and conjoined.
  zolv::sort(new_predicates, expr_lt);
  const std::size_t before = new_predicates.size();
  // A predicate and its negation give the same abstract states: the
  // positive literal stands for both, so that a state never lists one
  // variable twice.
  TermManager* tm = d_smt->get_term_manager();
  for (const Term* p : d_smt->predicates) {
    if (p->get_symbol()->get_output_type() != tm->get_bool_type() || !d_smt->is_state_predicate(p, false))
      throw Exception("predicate is not a Boolean formula over state variables: ") << p->to_str();
    // The low bit of an Expr is its sign, so clearing it maps both 8 and its negation 9 to 8.
    new_predicates.push_back(d_smt->expr(p) & ~Expr(1));
  }
  for (Expr p : extra_predicates) new_predicates.push_back(p & ~Expr(1));
  if (new_predicates.size() != before) zolv::sort(new_predicates, expr_lt);
  add_new_predicates();
  return &new_predicates;
}

// Moves the pending list into the store and strengthens eq with one conjunct per predicate: for x
// > 0 that is (x > 0) <-> (x.acur > 0). The pending list is not emptied, so get_new_predicates
// still answers it after a refinement.
void SmtAbsRefiner::add_new_predicates()
{
  AigManager* aig = d_smt->get_aig_manager();
  for (Expr p : new_predicates) {
    all_predicates.push_back(p);
    predicate_set.insert(p);
    eq = aig->aig_and(eq, equiv(p, abstractor->abstract(p, false)));
  }
}

// Replaces the pending list rather than extending it, and leaves it empty, so predicates added
// this way do not show up in get_new_predicates.
void SmtAbsRefiner::add_predicates(const Cube& list)
{
  new_predicates = list;
  atom_set.clear();
  add_new_predicates();
  new_predicates.clear();
}

// A conjunct cannot be taken out of eq, so replacing the predicates means rebuilding it from true.
// The argument must not be a reference to all_predicates, which is emptied before the list is
// read.
void SmtAbsRefiner::set_predicates(const Cube& list)
{
  eq = d_smt->get_aig_manager()->aig_true();
  all_predicates.clear();
  predicate_set.clear();
  atom_set.clear();
  add_predicates(list);
}

// When no trace is stored, out keeps its old content.
bool SmtAbsRefiner::get_counterexample_trace(std::vector<Cube>* out)
{
  if (cex_trace.empty()) return false;
  *out = cex_trace;
  return true;
}

void SmtAbsRefiner::advance_rng(std::size_t draws)
{
  // The draws are not used: every pass solves the same assumptions in the
  // same order.
  for (std::size_t i = 0; i < draws; ++i)
    rng_state = (rng_state * 25214903917ULL + 11ULL) & ~(std::uint64_t(1) << 49);
}

namespace {

// An unknown back end name throws here, so callers use the result without a null check.
IC3SolverFactory* sat_factory(OptionsManager* o)
{
  IC3SolverFactory* f = IC3SolverFactory::get(o->ic3core.sat_solver);
  if (!f) throw Exception("no back end named ") << o->ic3core.sat_solver;
  return f;
}

}  // namespace

// Unrolls the abstract path and lets one selector per state variable tie that variable to its
// abstract copy at all steps. If the path is unsatisfiable with all selectors assumed, the
// variables whose selectors are in the core become predicates. The trace must hold at least one
// cube, since the last step is n - 1.
bool SmtAbsRefiner::refine(const std::vector<Cube>& trace)
{
  IC3SolverFactory* f = sat_factory(options);
  std::unique_ptr<IC3SatSolver> s(f->new_satsolver(d_smt, options, false));
  // The CNF manager works on the raw solver pointer, so it has to go first: it is declared after
  // the solver, and the explicit resets below keep that order too.
  std::unique_ptr<CnfManager> cnf(f->new_cnfmanager(d_smt, s.get(), false));
  const AbsRefinerOptions& ro = options->ic3ipa.refiner;
  std::vector<SatLit> assumptions;
  std::vector<Expr> selected_vars, sel_eq;
  for (Expr v : d_smt->statevars()) {
    // A variable that is already a predicate is tied to its copy by eq and needs no selector.
    if ((predicate_set.find(v) != predicate_set.end())) continue;
    // The three vectors run in parallel: index j means the same variable in each of them.
    assumptions.push_back(s->new_var());
    selected_vars.push_back(v);
    sel_eq.push_back(equiv(v, abstractor->abstract(v, false)));
  }
  const int n = static_cast<int>(trace.size());
  // With three cubes this asserts the initial formula at step 0, the transition at steps 0 and 1,
  // and eq at steps 0, 1 and 2.
  for (int i = 0; i < n; ++i) {
    if (i == 0) s->add_clause(cnf->clausify(abstractor->at_time(abs_init, 0)));
    if (i < n - 1) s->add_clause(cnf->clausify(abstractor->at_time(abs_trans, i)));
    s->add_clause(cnf->clausify(abstractor->at_time(eq, i)));
    // The clause reads "selector j implies v equals its abstract copy at step i", so the tie binds
    // only while the selector is assumed.
    for (std::size_t j = 0; j < assumptions.size(); ++j)
      s->add_clause(-assumptions[j], cnf->clausify(abstractor->at_time(sel_eq[j], i)));
    if (ro.refine_consider_trace)
      for (Expr l : trace[static_cast<std::size_t>(i)])
        s->add_clause(cnf->clausify(abstractor->at_time(abstractor->abstract(l, false), i)));
  }
  // Without the cubes, the path is constrained at its end instead, by the negated property at the
  // last step.
  if (!ro.refine_consider_trace)
    s->add_clause(-cnf->clausify(abstractor->at_time(abs_property, n - 1)));
  // Satisfiable even with all state variables visible: the path is not refuted. An older stored
  // trace is dropped, so get_counterexample_trace does not answer a stale one.
  if (s->solve(assumptions)) {
    cex_trace.clear();
    cnf.reset();
    return false;
  }
  // The core holds failed assumptions in negated form, hence the minus sign in the lookup.
  auto used = [&](std::vector<Expr>* out) {
    hsh::HashSet<SatLit> core;
    s->get_unsat_core(core);
    out->clear();
    for (std::size_t j = 0; j < assumptions.size(); ++j)
      if ((core.find(-assumptions[j]) != core.end())) out->push_back(selected_vars[j]);
  };
  std::vector<Expr> preds;
  used(&preds);
  // Solves again in the hope of a smaller core, always under the full set of assumptions. A pass
  // that does not shrink the result counts as a failure. With a first core of 5, then passes
  // giving 3 and 3, a failure limit of 1 and at least two passes allowed, the loop ends with 3
  // variables.
  if (ro.refine_minimize_preds && ro.refine_minimize_preds_maxfail != 0 && ro.refine_minimize_preds_maxiter != 0) {
    int fails = 0, passes = 0;
    while (fails < ro.refine_minimize_preds_maxfail && passes < ro.refine_minimize_preds_maxiter) {
      if (passes > 0) advance_rng(assumptions.size());
      if (s->solve(assumptions)) break;
      std::vector<Expr> again;
      used(&again);
      if (again.size() < preds.size())
        preds = again;
      else
        ++fails;
      ++passes;
    }
  }
  cnf.reset();
  // No selector in the core: nothing to add, and the same abstract
  // counterexample would come back for ever.
  if (preds.empty()) throw Prover::error("refinement failure", -5);
  // Once stored, these variables are tied unconditionally through eq and get no selector in the
  // next refinement.
  new_predicates = preds;
  add_new_predicates();
  return true;
}

// Checks the trace against the concrete init and trans, with its cubes unabstracted. True means
// that some concrete run passes through all the cubes in order; the property itself is not
// asserted.
bool SmtAbsRefiner::debug_check_concrete_bug(const std::vector<Cube>& trace)
{
  IC3SolverFactory* f = sat_factory(options);
  std::unique_ptr<IC3SatSolver> s(f->new_satsolver(d_smt, options, false));
  std::unique_ptr<CnfManager> cnf(f->new_cnfmanager(d_smt, s.get(), false));
  const int n = static_cast<int>(trace.size());
  for (int i = 0; i < n; ++i) {
    if (i == 0) s->add_clause(cnf->clausify(abstractor->at_time(init, 0)));
    if (i < n - 1) s->add_clause(cnf->clausify(abstractor->at_time(trans, i)));
    for (Expr l : trace[static_cast<std::size_t>(i)]) s->add_clause(cnf->clausify(abstractor->at_time(l, i)));
  }
  const bool r = s->solve({});
  cnf.reset();
  return r;
}

// The interpolating refiner

SmtItpAbsRefiner::SmtItpAbsRefiner(SmtAbstractor* a, OptionsManager* o) : SmtAbsRefiner(a, o)
{
  // The configuration is a member because each Environment is built with its address; changing the
  // copy leaves the options untouched.
  o->zolvaneopts(OptionsManager::ZOLVANE_ITP)->config.copy_to(&itp_config);
  // build_cex_trace reads model values when a path turns out to be satisfiable.
  itp_config.model_generation = true;
  // The role asks for the lazy bit-vector solver, which interpolating
  // environments lack; a model without bit-vectors needs none.
  if (!(d_smt->get_features() & SmtModelManager::BV)) itp_config.theory.bv.eager = true;
}

SmtItpAbsRefiner::~SmtItpAbsRefiner() { delete env; }

// The group is a setting of the environment that covers the assertions after it, so it is set anew
// for each formula. Formulas asserted directly on env, as in the minimisation, are not counted by
// num_asserted.
void SmtItpAbsRefiner::assert_in(int group, const Term* f)
{
  env->set_interpolation_group(group);
  env->assert_formula(f);
  asserted.emplace_back(group, 1);
}

std::size_t SmtItpAbsRefiner::num_asserted(int group) const
{
  std::size_t n = 0;
  for (const auto& [g, k] : asserted)
    if (g == group) n += k;
  return n;
}

bool SmtItpAbsRefiner::refine(const std::vector<Cube>& trace)
{
  delete env;
  // Cleared before the new expression: if the constructor throws, the destructor must not delete
  // the old environment again.
  env = nullptr;
  env = new Environment(&itp_config, d_smt->get_term_manager());
  asserted.clear();
  itp_positions.clear();
  const int n = static_cast<int>(trace.size());
  groups.clear();
  // One group per transition, plus g for the end of the path: three cubes give two entries in
  // groups and one g.
  for (int i = 0; i + 1 < n; ++i) groups.push_back(env->new_interpolation_group());
  env->push_backtrack_point();
  const int g = env->new_interpolation_group();
  // A one-cube trace has no transition step to index: every mode checks it
  // as the monolithic one does.
  const int mode = n < 2 ? 0 : options->ic3ipa.refiner.refinement_mode;
  bool refuted = false;
  if (mode == 0) {
    for (int i = 0; i < n; ++i) add_trace_elem(trace, i, g, false);
    create_concrete_bmc_path(n - 1);
  } else if (mode == 1) {
    // Forward mode checks growing prefixes and stops at the first one refuted. For four cubes:
    // step 0 with cubes 0 and 1, check, step 1 and cube 2, check, step 2 and cube 3, then the
    // final check below.
    add_concrete_step(0);
    add_trace_elem(trace, 0, g, false);
    for (int i = 1; i <= n - 2 && !refuted; ++i) {
      add_trace_elem(trace, i, g, false);
      if (env->check() == 0)
        refuted = true;
      else
        add_concrete_step(i);
    }
    if (!refuted) add_trace_elem(trace, n - 1, g, false);
  } else {
    // Backward mode grows the path from its end. For four cubes: cube 3, step 2 and cube 2, check,
    // step 1 and cube 1, check, step 0 and cube 0, then the final check. The initial formula comes
    // in with step 0, so the earlier checks do not depend on it.
    add_trace_elem(trace, n - 1, g, false);
    add_concrete_step(n - 2);
    for (int k = n - 2; k >= 1 && !refuted; --k) {
      add_trace_elem(trace, k, g, false);
      if (env->check() == 0)
        refuted = true;
      else
        add_concrete_step(k - 1);
    }
    if (!refuted) add_trace_elem(trace, 0, g, false);
  }
  if (!refuted && env->check() != 0) {
    // The model belongs to the assertions above the backtrack point, so it is read before they are
    // popped.
    build_cex_trace(n);
    env->pop_backtrack_point();
    return false;
  }
  // Interpolants need the refutation just found, so they are extracted before the pop; the handler
  // keeps push and pop balanced when extraction throws.
  try {
    extract_new_predicates(n - 1, g);
  } catch (...) {
    env->pop_backtrack_point();
    throw;
  }
  env->pop_backtrack_point();
  // Runs after the pop on the same environment: the concrete path must be gone, or it would refute
  // the trace without help from the predicates.
  minimize_new_predicates(trace);
  add_new_predicates();
  return true;
}

// Transition i links states i and i + 1 and goes into group i; the initial formula shares group 0.
// The index must be below the number of groups, which is one less than the number of cubes.
void SmtItpAbsRefiner::add_concrete_step(int i)
{
  const int grp = groups[static_cast<std::size_t>(i)];
  if (i == 0) assert_in(grp, d_smt->term(abstractor->at_time(init, 0)));
  assert_in(grp, d_smt->term(abstractor->at_time(trans, i)));
}

void SmtItpAbsRefiner::create_concrete_bmc_path(int m)
{
  for (int i = 0; i < m; ++i) add_concrete_step(i);
}

// A concrete cube before the last shares the group of the transition that leaves it; the last
// cube, and all abstract ones, go to the group passed in. For three cubes, cubes 0 and 1 go to
// groups 0 and 1 and cube 2 to g.
void SmtItpAbsRefiner::add_trace_elem(const std::vector<Cube>& trace, int i, int group, bool abstract)
{
  const int n = static_cast<int>(trace.size());
  if (options->ic3ipa.refiner.refine_consider_trace) {
    const int grp = (i < n - 1 && !abstract) ? groups[static_cast<std::size_t>(i)] : group;
    assert_in(grp, cube2term(trace[static_cast<std::size_t>(i)], abstract, i));
    return;
  }
  // When cubes are not considered, calls for earlier steps assert nothing and the last one asserts
  // the negated property.
  if (i != n - 1) return;
  const Expr f = abstract ? abs_property : property;
  assert_in(group, d_smt->get_term_manager()->make_not(d_smt->term(abstractor->at_time(f, n - 1))));
}

// Conjoins the literals; an empty cube gives true, and a negative step leaves the term untimed.
const Term* SmtItpAbsRefiner::cube2term(const Cube& c, bool abstract, int step)
{
  TermManager* tm = d_smt->get_term_manager();
  const Term* r = tm->make_true();
  for (Expr l : c) {
    const Expr x = abstract ? abstractor->abstract(l, false) : l;
    r = tm->make_and(r, d_smt->term(step < 0 ? x : abstractor->at_time(x, step)));
  }
  return r;
}

void SmtItpAbsRefiner::extract_new_predicates(int m, int g)
{
  atom_set.clear();
  PredExtractor ex(d_smt, &atom_set);
  std::vector<int> prefix;
  // The first k groups form one side of the interpolation and the rest the other. The two sides
  // share state variables only at step k, where transition k - 1 ends and the next group begins,
  // so untiming the interpolant yields a formula over a single state.
  for (int k = 1; k <= m; ++k) {
    prefix.assign(groups.begin(), groups.begin() + k);
    const Term* itp = env->get_interpolant(prefix);
    itp_positions.push_back(static_cast<std::size_t>(k));
    if (!itp) continue;
    ex(d_smt->term(abstractor->untime(d_smt->expr(itp))));
  }
  // Every asserted formula is in a listed group: the last interpolant is
  // false and adds nothing; it is taken for the record only.
  prefix.assign(groups.begin(), groups.end());
  prefix.push_back(g);
  if (const Term* last = env->get_interpolant(prefix)) ex(d_smt->term(abstractor->untime(d_smt->expr(last))));
  // Integer interpolants may hold floors and congruences: a congruence
  // is taken in its floor form, and the engine gives the back ends the
  // bounds that define each floor. A congruence nested elsewhere is left
  // out: no back end decides it.
  new_predicates.clear();
  for (Expr a : atom_set) {
    const Term* t = d_smt->congruence_as_floor(d_smt->term(a));
    if (!d_smt->get_term_manager()->is_atom(t) || d_smt->has_congruences(t)) continue;
    const Expr p = d_smt->expr(t);
    if (predicate_set.find(p) == predicate_set.end()) new_predicates.push_back(p);
  }
  zolv::sort(new_predicates, expr_lt);
  // Different atoms can have the same floor form, and the test against predicate_set does not
  // catch that. Sorting has made such duplicates adjacent, as std::unique requires.
  new_predicates.erase(std::unique(new_predicates.begin(), new_predicates.end()), new_predicates.end());
}

const Term* SmtItpAbsRefiner::create_assumption_label(int k)
{
  TermManager* tm = d_smt->get_term_manager();
  return tm->make_constant(tm->make_symbol(".al" + std::to_string(k), tm->get_bool_type()));
}

// Formulas land in whichever interpolation group the caller has set.
void SmtItpAbsRefiner::create_abstract_bmc_path(int m)
{
  TermManager* tm = d_smt->get_term_manager();
  (void)tm;
  for (int i = 0; i < m; ++i) {
    if (i == 0) env->assert_formula(d_smt->term(abstractor->at_time(abs_init, 0)));
    env->assert_formula(d_smt->term(abstractor->at_time(abs_trans, i)));
    env->assert_formula(d_smt->term(abstractor->at_time(eq, i)));
  }
  // m transitions visit m + 1 states, so the last state needs its own copy of eq.
  env->assert_formula(d_smt->term(abstractor->at_time(eq, m)));
}

void SmtItpAbsRefiner::minimize_new_predicates(const std::vector<Cube>& trace)
{
  const AbsRefinerOptions& ro = options->ic3ipa.refiner;
  const int n = static_cast<int>(trace.size());
  // Asserts the abstract path with the old predicates in eq and guards each new predicate with a
  // label. An unsatisfiable core over the labels then names the predicates needed to exclude the
  // trace.
  if (ro.refine_minimize_preds && !new_predicates.empty()) {
    TermManager* tm = d_smt->get_term_manager();
    const int c = env->new_interpolation_group();
    for (int j = 0; j < n; ++j) add_trace_elem(trace, j, c, true);
    env->set_interpolation_group(c);
    create_abstract_bmc_path(n - 1);
    std::vector<TheoryLit> labels;
    for (std::size_t k = 0; k < new_predicates.size(); ++k) {
      const Expr p = new_predicates[k];
      const Expr e = equiv(p, abstractor->abstract(p, false));
      const Term* l = create_assumption_label(static_cast<int>(k));
      labels.emplace_back(l);
      // The label implies the predicate's equivalence at all n steps, so a predicate is switched
      // on or off for the whole path at once.
      for (int j = 0; j < n; ++j) env->assert_formula(tm->make_or(tm->make_not(l), d_smt->term(abstractor->at_time(e, j))));
    }
    int fails = 0, passes = 0;
    while (fails < ro.refine_minimize_preds_maxfail && passes < ro.refine_minimize_preds_maxiter) {
      if (passes > 0) advance_rng(labels.size());
      // A result other than unsatisfiable means that the new predicates together do not exclude
      // the abstract trace, so going on would make no progress.
      if (env->check_with_assumptions(labels) != 0) throw Prover::error("refinement failure", -5);
      std::unordered_set<const Term*> core;
      for (auto it = env->unsat_assumptions_begin(); it != env->unsat_assumptions_end(); ++it)
        core.insert(it->atom());
      // Unlike the visible-variable loop, a smaller core also narrows the next query. Predicates
      // and labels are filtered together because labels[k] must keep guarding new_predicates[k].
      // Starting from 4, a core of 2 leaves 2; another core of 2 then counts as a failure.
      if (core.size() < new_predicates.size()) {
        std::vector<Expr> kept;
        std::vector<TheoryLit> kept_labels;
        for (std::size_t k = 0; k < new_predicates.size(); ++k)
          if ((core.find(labels[k].atom()) != core.end())) {
            kept.push_back(new_predicates[k]);
            kept_labels.push_back(labels[k]);
          }
        new_predicates.swap(kept);
        labels.swap(kept_labels);
      } else {
        ++fails;
      }
      ++passes;
    }
  }
  if (new_predicates.empty()) throw Prover::error("refinement failure", -5);
}

// Boolean variables are linked to their value by an equivalence, others by a theory equality.
Expr SmtItpAbsRefiner::make_equal(const Term* x, const Term* v)
{
  TermManager* tm = d_smt->get_term_manager();
  if (x->get_symbol()->get_output_type() == tm->get_bool_type()) return d_smt->expr(tm->make_iff(x, v));
  return d_smt->expr(tm->make_equal(x, v));
}

void SmtItpAbsRefiner::build_cex_trace(int n)
{
  cex_trace.clear();
  for (int i = 0; i < n; ++i) {
    cex_trace.emplace_back();
    for (const auto* list : {&d_smt->theory_statevars, &d_smt->theory_inputs})
      for (const Term* x : *list) {
        const Term* xi = abstractor->get_timed(x, i);
        // A variable without a copy at this step did not occur there, so the cube leaves it out.
        if (!xi) continue;
        const Term* v = nullptr;
        try {
          v = env->get_model_value(xi);
        } catch (const Exception&) {
          // The environment could not give a value (mixed integer and
          // real models): no trace here; the engine rebuilds one from the
          // abstract path on a back end of its own.
          cex_trace.clear();
          return;
        }
        // The literal names the untimed variable, so the cube's position in the trace is what
        // carries the step.
        if (v) cex_trace.back().push_back(make_equal(x, v));
      }
  }
}

}  // namespace zolv::ic3
