// Parameter-region extraction: one constraint per blocked counterexample.
#include "zolv/ic3/paramregion.h"

#include <algorithm>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/environment.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/qelim/existelim.h"
#include "zolv/qelim/fmelim.h"
#include "zolv/qelim/prepare.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/theory/la/lasolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/exception.h"

namespace zolv::ic3 {

namespace {

// Turns counterexample traces into constraints on the parameters and conjoins each to the region
// in d_region. extract_region picks a route: parameter literals read off the first cube, one cube
// projected with the initial states, or a path formula projected by an all-SMT loop. The routes
// meet in add_constraint, which also drops the cached region that get_region minimizes on demand.
// initialize has to run first, since the property, parameter set and all-Boolean flag it stores
// decide the route and what is eliminated.
class VarsAppender : public TermVisitorCallback {
 public:
  VarsAppender(TermManager* tm, std::vector<const Term*>& out) : tm(tm), out(out) {}
  int visit(const Term* t, bool pre) override
  {
    if (!pre && t->get_symbol()->arity == 0 && tm->is_constant(t->get_symbol())) out.push_back(t);
    return TV_PROCESS;
  }

 private:
  TermManager* tm;
  std::vector<const Term*>& out;
};

// Stops a projection once its pivots plus those of the projection before it
// pass the limit.
class FMElimTerminationTest : public TerminationTest {
 public:
  FMElimTerminationTest(existelim::FMElim& fm, std::int64_t limit) : fm(fm), limit(limit) {}
  void operator()() const override
  {
    std::uint64_t current = fm.la_solver ? static_cast<std::uint64_t>(fm.la_solver->num_pivots_) : 0;
    // The comparison is strict: with limit 60 and 40 pivots in base, the running projection may
    // use 20 and is stopped once the test sees 21. The cast needs a limit that is not negative;
    // do_exist_elim makes a test only for a limit above 0.
    if (base + current > static_cast<std::uint64_t>(limit)) {
      terminated_flag = true;
      throw TerminationTest::terminated();
    }
  }

  existelim::FMElim& fm;
  std::int64_t limit;
  std::uint64_t base = 0;
  mutable bool terminated_flag = false;
};

// The driver's all-SMT hook that records whether the last model was
// projected in full; a cut projection stops the enumeration.
class ParamRegionHook : public existelim::ExistElimCallback {
 public:
  ParamRegionHook(TermManager* mgr, Logger* logger, existelim::FMElim& fm, FMElimTerminationTest* test)
      : ExistElimCallback(mgr, logger, fm, nullptr, 0), fm(fm), test(test)
  {
  }
  bool operator()(const std::vector<TheoryLit>& model) const override
  {
    // Cleared before the projection starts, so it is true only after the base call has returned.
    completed = false;
    bool go_on;
    try {
      go_on = ExistElimCallback::operator()(model);
    } catch (const TerminationTest::terminated&) {
      // The half-projected model's clause must not block anything.
      if (!pending.empty()) pending.pop_back();
      return false;
    }
    completed = true;
    // Assigned, not summed: the limit spans two neighbouring projections, so a long run of cheap
    // ones is not cut by their total.
    if (test) test->base = static_cast<std::uint64_t>(fm.last_pivots);
    return go_on;
  }

  existelim::FMElim& fm;
  FMElimTerminationTest* test;
  // Starts false, so a loop that finds no model, and therefore never calls the hook, ends like a
  // cut one: do_exist_elim returns null.
  mutable bool completed = false;
};

}  // namespace

// The region starts as true, which excludes no value. d_region's initializer calls through d_tm,
// so d_tm must stay declared before it in the class.
ParamRegionExtractor::ParamRegionExtractor(SmtModelManager* model, OptionsManager* options)
    : d_model(model),
      d_options(options),
      d_tm(model->get_term_manager()),
      d_abstractor(std::make_unique<SmtAbstractor>(model, false)),
      d_monotonic(options->ic3param.region.param_monotonic),
      d_region(d_tm->make_true())
{
}

ParamRegionExtractor::~ParamRegionExtractor() = default;

// Adds to the parameter set and leaves the region as it is. An empty list counts as all Boolean.
// The monotonic check comes last, so the members are already filled in when it throws.
void ParamRegionExtractor::initialize(const Term* property, const std::vector<const Term*>& params)
{
  d_property = property;
  for (const Term* p : params) d_params.insert(p);
  d_all_boolean = true;
  for (const Term* p : params)
    if (p->get_symbol()->get_output_type() != d_tm->get_bool_type()) {
      d_all_boolean = false;
      break;
    }
  if (d_monotonic && !d_all_boolean) throw Exception("non-Boolean parameters incompatible with monotonic option");
}

const Term* ParamRegionExtractor::get_timed(const Term* t, int k)
{
  return d_model->term(d_abstractor->at_time(d_model->expr(t), k));
}

// An empty cube yields true. Each Expr is passed with its low sign bit, so a negated literal
// becomes a negated term.
const Term* ParamRegionExtractor::cube2term(const std::vector<Expr>& cube)
{
  const Term* r = d_tm->make_true();
  for (Expr e : cube) r = d_tm->make_and(r, d_model->term(e));
  return r;
}

const Term* ParamRegionExtractor::get_init() { return d_model->term(d_model->init_relation()); }
const Term* ParamRegionExtractor::get_trans() { return d_model->term(d_model->trans_relation()); }

// Appends and never clears, which lets extract_cube gather the variables of the cube and of the
// initial states in one list.
void ParamRegionExtractor::get_vars(const Term* t, std::vector<const Term*>& out)
{
  VarsAppender cb(d_tm, out);
  TermVisitor<VarsAppender> walk(&cb);
  walk.visit(t, true);
}

void ParamRegionExtractor::clean_vars(std::vector<const Term*>& vars, const hsh::HashSet<const Term*>& drop)
{
  // Sorting comes first because std::unique drops equal neighbours only. Ids 7, 3, 7 with 3 in
  // drop leave just 7.
  std::stable_sort(vars.begin(), vars.end(),
                   [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  vars.erase(std::remove_if(vars.begin(), vars.end(), [&](const Term* v) { return drop.find(v) != drop.end(); }),
             vars.end());
}

Expr ParamRegionExtractor::add_constraint(const Term* c)
{
  d_region = d_tm->make_and(d_region, c);
  // The cached minimized region was computed from the old d_region and no longer matches it.
  d_minimized = nullptr;
  return d_model->expr(c);
}

Expr ParamRegionExtractor::extract_region(const std::vector<std::vector<Expr>>& trace, bool single_cube)
{
  if (trace.empty()) throw Exception("empty counterexample trace");
  // This test wins over single_cube: with Boolean parameters only, that flag has no effect.
  if (d_all_boolean) return extract_boolean(trace[0]);
  if (single_cube) return extract_cube(trace[0]);
  return extract_trace(trace);
}

// The initial-state check hands over the negated property, not a cube of
// state literals: reading no parameter off it would condemn every
// valuation. It blocks nothing; the search meets those initial states again
// as cubes of the first frame.
Expr ParamRegionExtractor::extract_boolean(const std::vector<Expr>& cube)
{
  const Term* kept = d_tm->make_true();
  // An Expr carries its sign in the lowest bit, so the xor compares the single literal with the
  // negated property. If the property is itself a parameter p, the literal does name a parameter
  // value and is read below: the cube !p gives the constraint p.
  if (cube.size() == 1 && (cube[0] ^ Expr(1)) == d_model->expr(d_property)) {
    const Term* t = d_model->term(cube[0] & ~Expr(1));
    if (d_params.find(t) == d_params.end()) return d_model->get_aig_manager()->aig_true();
  }
  for (Expr e : cube) {
    const Term* t = d_model->term(e & ~Expr(1));
    if (d_params.find(t) == d_params.end()) continue;
    bool negated = (e & 1) != 0;
    // The monotonic option keeps just the negated literals, which excludes more values at once.
    // For parameters a, b and the cube a, !b, x the constraint is !(a & !b) without the option and
    // b with it.
    if (d_monotonic && !negated) continue;
    kept = d_tm->make_and(kept, negated ? d_tm->make_not(t) : t);
  }
  return add_constraint(d_tm->make_not(kept));
}

// The cube is projected together with the initial states: a frame-0 cube
// may hold states that are not initial, and only its initial states are
// known to start a counterexample. Projecting the cube alone would count
// values as bad that no run violates (e.g. the bad cube x + p > 10 with
// init x = 0 would exclude every p).
Expr ParamRegionExtractor::extract_cube(const std::vector<Expr>& cube)
{
  d_vars.clear();
  const Term* init = get_init();
  for (Expr e : cube) get_vars(d_model->term(e & ~Expr(1)), d_vars);
  get_vars(init, d_vars);
  clean_vars(d_vars, d_params);
  const bool fm_flag = d_options->ic3param.region.use_fm;
  existelim::ExistElimOptions opts{false, false, false, true, 0, true};
  // Stored before the driver runs, so last_driver_input() shows the formula even if the projection
  // throws.
  d_last_driver_input = d_tm->make_and(cube2term(cube), init);
  Logger quiet;
  const Term* projected =
      existelim::exist_elim(d_tm, &quiet, d_last_driver_input, d_vars,
                            fm_flag ? existelim::EXISTELIM_FM_ALLSMT : existelim::EXISTELIM_VTS, opts);
  // For the cube x + p > 10 with init x = 0, eliminating x leaves p > 10, and the region gains p
  // <= 10.
  return add_constraint(d_tm->make_not(projected));
}

Expr ParamRegionExtractor::extract_trace(const std::vector<std::vector<Expr>>& trace)
{
  const int m = static_cast<int>(trace.size());
  int n = m;
  const Term* bad = d_tm->make_not(d_property);
  const int maxlen = d_options->ic3param.region.param_blktrace_maxlen;
  // Uncut, a trace of m cubes is followed by the negated property at step m. A cut puts the cube
  // at index maxlen in its place: 5 cubes and maxlen 2 give bad = trace[2] and transitions at
  // steps 0 and 1. A negative maxlen means no cut.
  if (maxlen >= 0 && maxlen < m) {
    bad = cube2term(trace[static_cast<std::size_t>(maxlen)]);
    n = maxlen;
  }
  // Conjoining the region keeps values that are already excluded out of the new projection.
  const Term* path = get_timed(d_tm->make_and(get_init(), d_region), 0);
  const Term* trans = get_trans();
  for (int k = 0; k < n; ++k) path = d_tm->make_and(path, get_timed(trans, k));
  const Term* target = get_timed(bad, n);
  // Bad may hold at any step from 1 to n, so values that fail on a shorter run are covered too.
  for (int k = 1; k < n; ++k) target = d_tm->make_or(target, get_timed(bad, k));
  path = d_tm->make_and(path, target);

  hsh::HashSet<const Term*> timed_params;
  for (const Term* p : d_params) timed_params.insert(get_timed(p, 0));
  std::vector<const Term*> vars;
  get_vars(path, vars);
  clean_vars(vars, timed_params);

  // The trace's Boolean state values, fixed at their steps.
  std::vector<const Term*> from, to;
  for (int i = 0; i < n; ++i)
    for (Expr e : trace[static_cast<std::size_t>(i)]) {
      const Term* v = d_model->term(e & ~Expr(1));
      // Only a plain constant can be replaced by a truth value. An atom such as x <= 3 has
      // arguments and is skipped, so numeric state stays open for the projection.
      if (v->get_symbol()->arity != 0 || !d_tm->is_constant(v->get_symbol())) continue;
      from.push_back(get_timed(v, i));
      to.push_back((e & 1) ? d_tm->make_false() : d_tm->make_true());
    }
  if (!from.empty()) path = d_tm->substitute(path, from, to);

  const Term* r = do_exist_elim(path, vars);
  if (!r) return 0;
  // Back from the step-0 copies of the parameters to the parameters.
  std::vector<const Term*> left, back;
  get_vars(r, left);
  // Still holds the Boolean substitution made above; left in place, its entries would not pair up
  // with those of back.
  from.clear();
  for (const Term* v : left)
    if (const Term* u = d_abstractor->get_untimed(v)) {
      from.push_back(v);
      back.push_back(u);
    }
  if (!from.empty()) r = d_tm->substitute(r, from, back);
  return add_constraint(d_tm->make_not(r));
}

const Term* ParamRegionExtractor::do_exist_elim(const Term* formula, const std::vector<const Term*>& vars)
{
  Configuration config = d_options->zolvaneopts(OptionsManager::ZOLVANE_QELIM)->config;
  // The environment is given the address of config, so config has to be declared first and outlive
  // it.
  auto env = std::make_unique<Environment>(&config, d_tm);
  {
    std::vector<const Term*> all;
    get_vars(formula, all);
    hsh::HashSet<const Term*> keep;
    for (const Term* v : all) keep.insert(v);
    for (const Term* v : vars) keep.erase(v);
    ToplevelPropagator tp(d_tm, nullptr, false);
    // Protects each variable that is not to be eliminated. Otherwise a top-level equation such as
    // p = 3 could be substituted away, and the result would lose what it says about p.
    for (const Term* v : keep) tp.set_protected(v);
    formula = tp(formula, -1);
  }
  {
    existelim::EqSplitter cb(d_tm, nullptr);
    TermVisitor<existelim::EqSplitter> walk(&cb);
    walk.visit(formula, true);
    // Conjoined before fm and the environment receive the formula, so the projection and the
    // solver work on the same one.
    for (const Term* l : cb.get_result()) formula = d_tm->make_and(formula, l);
  }
  existelim::FMElim fm(d_tm, &env->get_logger(), formula, vars, false, true);
  std::unique_ptr<FMElimTerminationTest> test;
  const int maxpiv = d_options->ic3param.region.param_blktrace_maxpiv;
  if (maxpiv > 0) {
    test = std::make_unique<FMElimTerminationTest>(fm, maxpiv);
    fm.set_termination_test(test.get());
  }
  env->assert_formula(formula);
  ParamRegionHook hook(d_tm, &env->get_logger(), fm, test.get());
  try {
    env->allsat(hook, {});
  } catch (const DpllSolver::interrupted&) {
    // The hook stopped the enumeration.
  }
  // If the last projection was cut, the disjuncts found so far need not cover all bad values, so
  // the partial result is dropped.
  return hook.completed ? hook.get_result() : nullptr;
}

Expr ParamRegionExtractor::get_region(bool as_maintained)
{
  if (as_maintained || !d_options->ic3param.region.param_minreg || d_all_boolean) return d_model->expr(d_region);
  if (!d_minimized) {
    std::vector<const Term*> vars;
    get_vars(get_init(), vars);
    clean_vars(vars, d_params);
    existelim::ExistElimOptions opts{true, true, true, true, 0, false};
    Logger quiet;
    // For the region p <= 10 and init x = p & x >= 0, eliminating x gives 0 <= p <= 10. d_region
    // itself is not replaced, so later constraints still go to the full region.
    d_minimized = existelim::exist_elim(d_tm, &quiet, d_tm->make_and(d_region, get_init()), vars,
                                        existelim::EXISTELIM_FM_ALLSMT, opts);
  }
  return d_model->expr(d_minimized);
}

}  // namespace zolv::ic3
