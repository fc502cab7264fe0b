// Model-based projection for the SMT preimage (after Komuravelli, Gurfinkel
// and Chaki, "SMT-based model checking for recursive programs", and the
// model-based virtual substitution of Loos and Weispfenning).
#include "zolv/ic3/smtpreimage.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/qelim/fmelim.h"
#include "zolv/qelim/vts.h"
#include "zolv/terms/symboltag.h"
#include "zolv/theory/la/lasolver.h"

namespace zolv::ic3 {

namespace {

// Ordering by identifier rather than by address keeps the elimination order, and with it the
// resulting cube, independent of where terms were allocated.
bool term_lt(const Term* a, const Term* b) { return a->get_id() < b->get_id(); }

// Stops a projection once its simplex has pivoted more than the limit.
class FMElimTerminationTest : public TerminationTest {
 public:
  FMElimTerminationTest(const existelim::FMElim* fm, std::uint64_t limit) : fm(fm), limit(limit) {}
  void operator()() const override
  {
    // Without a simplex solver there are no pivots to count yet, so the projection goes on.
    if (!fm->la_solver) return;
    if (static_cast<std::uint64_t>(fm->la_solver->num_pivots_) > limit) {
      // Recorded before the throw, which carries no text of its own.
      limit_reached = true;
      throw terminated("");
    }
  }
  const existelim::FMElim* fm;
  std::uint64_t limit;
  mutable bool limit_reached = false;
};

// Projects the first model of the enumeration and stops it.
class ApproxPreimageHook : public AllSatModelFoundHook {
 public:
  // The eliminator is borrowed and must outlive the hook. The enumeration sees the hook through a
  // const interface, hence the mutable results.
  explicit ApproxPreimageHook(existelim::FMElim* fm) : fm(fm) {}
  bool operator()(const std::vector<TheoryLit>& model) const override
  {
    // Cleared for every model, so that done is true only when the projection of the latest one ran
    // to its end. With limit 1, a first projection cut short returns true to ask for another
    // model; that one makes count 2, fails the test below and stops the enumeration with done
    // still false.
    done = false;
    ++count;
    if (count > limit) return false;
    // A projection that was cut short may have left literals behind.
    projected.clear();
    try {
      (*fm)(model, projected);
    } catch (TerminationTest::terminated&) {
      // The next model ends the enumeration with done still clear.
      return true;
    }
    done = true;
    return false;
  }
  existelim::FMElim* fm;
  mutable std::vector<TheoryLit> projected;
  mutable bool done = false;
  mutable int count = 0;
  int limit = 1;
};

}  // namespace

SmtPreimage::SmtPreimage(SmtModelManager* model, OptionsManager* options) : d_model(model), d_options(options) {}

SmtPreimage::~SmtPreimage() = default;

// Runs once, on the first call, when the model has been loaded. Variables and configuration are
// fixed from then on: state variables or inputs added to the model later are not eliminated.
void SmtPreimage::initialize()
{
  d_options->zolvaneopts(OptionsManager::ZOLVANE_QELIM)->config.copy_to(&d_config);
  TermManager* tm = d_model->get_term_manager();
  d_vars.clear();
  for (const Term* v : d_model->theory_inputs) d_vars.push_back(v);
  for (const Term* v : d_model->theory_statevars) d_vars.push_back(d_model->theory_next(v));
  for (Expr x : d_model->inputs()) {
    const Term* t = d_model->term(x);
    // A graph input may also stand for a theory atom such as x <= 3, whose term has arguments.
    // Only plain constants are variables that can be eliminated.
    if (t->get_arity() == 0 && tm->is_constant(t->get_symbol())) d_vars.push_back(t);
  }
  for (Expr x : d_model->statevars()) {
    const Term* t = d_model->term(x);
    if (t->get_arity() != 0 || !tm->is_constant(t->get_symbol())) continue;
    const Expr n = d_model->next(x);
    // The sign bit is cleared so that the term is the variable itself and not its negation.
    if (n) d_vars.push_back(d_model->term(n & ~Expr(1)));
  }
  std::stable_sort(d_vars.begin(), d_vars.end(), term_lt);
  d_env = std::make_unique<Environment>(&d_config, tm);
}

// Each call works between a push and a pop on the one shared environment, so its assertions are
// gone afterwards, on an exception too.
void SmtPreimage::operator()(const Cube& lifted, const Cube& inputs, const Cube& target, Cube* out)
{
  if (!d_env) initialize();
  d_env->push_backtrack_point();
  try {
    const auto& o = d_options->ic3smt.preimage;
    // Substitution needs both switches. With elimination off, control still goes to compute_fm,
    // which then skips the projection and returns the predecessor's values.
    if (o.preimage_use_qelim && o.preimage_use_lw)
      compute_lw(lifted, inputs, target, out);
    else
      compute_fm(lifted, inputs, target, out);
  } catch (...) {
    d_env->pop_backtrack_point();
    throw;
  }
  d_env->pop_backtrack_point();
}

// Conjunction of the cube's literals, true for an empty cube. With split set, a negated equality
// between non-Boolean terms becomes a choice of two strict inequalities: not (x = 3) turns into x
// > 3 or x < 3, written with negated <= atoms. A model then settles on one side, which gives the
// projection a plain inequality to work on.
const Term* SmtPreimage::cube2term(const Cube& c, bool split)
{
  TermManager* tm = d_model->get_term_manager();
  const Term* r = tm->make_true();
  for (Expr l : c) {
    const Term* t = d_model->term(l);
    if (split && tm->get_tag(t->get_symbol()) == SymbolTag::NOT) {
      const Term* a = t->get_child(0);
      const DataType* type = nullptr;
      if (tm->is_equality(a->get_symbol(), &type) && type != tm->get_bool_type()) {
        const Term* x = a->get_child(0);
        const Term* y = a->get_child(1);
        t = tm->make_or(tm->make_not(tm->make_leq(x, y)), tm->make_not(tm->make_leq(y, x)));
      }
    }
    r = tm->make_and(r, t);
  }
  return r;
}

// Needs phi asserted in the environment and solves again, because the model of an earlier check
// may be gone by now. A Boolean variable gives one literal; any other gives two bounds, so a value
// of 5 yields v <= 5 and 5 <= v.
void SmtPreimage::model_values(const Term* phi, Cube* out)
{
  (void)phi;
  TermManager* tm = d_model->get_term_manager();
  // phi holds in the predecessor; anything else is a fault of the caller.
  if (d_env->check() != 1) throw Exception("SMT preimage: the predecessor does not satisfy its own cube");
  out->clear();
  for (const Term* v : d_model->theory_statevars) {
    const Term* val = d_env->get_model_value(v);
    if (v->get_symbol()->get_output_type() == tm->get_bool_type()) {
      const Expr e = d_model->expr(v);
      // Whatever is not the constant false counts as true, so each Boolean variable gets a
      // literal.
      out->push_back(val == tm->make_false() ? AigManager::aig_not(e) : e);
    } else {
      out->push_back(d_model->expr(tm->make_leq(v, val)));
      out->push_back(d_model->expr(tm->make_leq(val, v)));
    }
  }
  d_last_kind = 2;
}

void SmtPreimage::compute_fm(const Cube& lifted, const Cube& inputs, const Cube& target, Cube* out)
{
  TermManager* tm = d_model->get_term_manager();
  const auto& o = d_options->ic3smt.preimage;
  const Term* phi = tm->make_and(cube2term(lifted, true), tm->make_and(cube2term(inputs, true), cube2term(target, true)));
  // Asserted outside the inner backtrack point below, so that phi is still there for model_values
  // after the enumeration is undone.
  d_env->assert_formula(phi);
  existelim::FMElim fm(tm, &d_env->get_logger(), phi, d_vars, false, o.preimage_split_eq);
  // Widened with its sign: a negative limit never stops a projection.
  FMElimTerminationTest test(&fm, static_cast<std::uint64_t>(static_cast<std::int64_t>(o.preimage_qelim_maxpivots)));
  fm.set_termination_test(&test);
  fm.set_solver_termination_test(&test);
  ApproxPreimageHook hook(&fm);
  if (o.preimage_use_qelim) {
    // Whatever the enumeration adds is taken back before the fallback solves phi again; a leftover
    // restriction could rule out the predecessor. An interrupted enumeration is no error here:
    // hook.done alone decides whether there is a result.
    d_env->push_backtrack_point();
    try {
      d_env->allsat(hook, {});
    } catch (DpllSolver::interrupted&) {
    } catch (...) {
      d_env->pop_backtrack_point();
      throw;
    }
    d_env->pop_backtrack_point();
    if (hook.done) {
      out->clear();
      for (TheoryLit l : hook.projected) {
        const Expr e = d_model->expr(l.atom());
        out->push_back(l.is_negated() ? AigManager::aig_not(e) : e);
      }
      d_last_kind = 0;
      return;
    }
  }
  model_values(phi, out);
}

void SmtPreimage::compute_lw(const Cube& lifted, const Cube& inputs, const Cube& target, Cube* out)
{
  TermManager* tm = d_model->get_term_manager();
  const Term* phi =
      tm->make_and(cube2term(lifted, false), tm->make_and(cube2term(target, false), cube2term(inputs, false)));
  d_env->assert_formula(phi);
  if (d_env->check() != 1) throw Exception("SMT preimage: the predecessor does not satisfy its own cube");
  existelim::VtsExistElim::Model values;
  // The values are read right after the check, before the eliminator is built on the same
  // environment, and cover current, input and next-state variables.
  for (const auto* list : {&d_model->theory_statevars, &d_model->theory_inputs, &d_model->theory_nextstatevars})
    for (const Term* v : *list) values[v] = d_env->get_model_value(v);
  existelim::VtsExistElim vts(d_env.get(), &d_env->get_logger(), phi, d_vars, nullptr);
  const Term* psi = vts(values);
  // Collected apart from out, since conj2cube may have appended some literals before it meets a
  // term it refuses.
  Cube conv;
  // A result that is not a conjunction of atoms cannot be taken in part:
  // a prefix of its literals is a larger set of states, some of which may
  // not reach the target. The predecessor's values are always right.
  if (conj2cube(psi, &conv)) {
    *out = conv;
    d_last_kind = 1;
    return;
  }
  model_values(phi, out);
}

// Walks the conjunction with an explicit stack, so deep nesting costs no recursion. Children are
// pushed last to first and thus come out left to right; a conjunct shared by several branches is
// handled once.
bool SmtPreimage::conj2cube(const Term* t, Cube* out)
{
  TermManager* tm = d_model->get_term_manager();
  std::vector<const Term*> stack{t};
  std::unordered_set<const Term*> seen;
  while (!stack.empty()) {
    const Term* s = stack.back();
    stack.pop_back();
    if (!seen.insert(s).second) continue;
    if (tm->get_tag(s->get_symbol()) == SymbolTag::AND) {
      for (std::size_t i = s->get_arity(); i-- > 0;) stack.push_back(s->get_child(i));
      continue;
    }
    unsigned negs = 0;
    // Only the parity of the negations matters: not not a gives a, three negations give not a.
    while (tm->get_tag(s->get_symbol()) == SymbolTag::NOT) {
      s = s->get_child(0);
      ++negs;
    }
    if (!tm->is_atom(s)) return false;
    const Expr e = d_model->expr(s);
    out->push_back((negs & 1) ? AigManager::aig_not(e) : e);
  }
  return true;
}

}  // namespace zolv::ic3
