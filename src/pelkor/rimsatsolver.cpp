// The RimSat backend. A level opened by push adds the negation of a fresh
// selector to every clause and assumes the selector in every search; pop
// releases the selector as a unit clause, which satisfies the level.
#include "pelkor/rimsatsolver.h"

#include <stdexcept>
#include <string>

namespace pelkor {

// Adapts the built-in solver to the library's signed integer literals: variable n outside is
// variable n - 1 inside. Clauses and assumptions pass through to_solver into the shared scratch
// lit_buf, and the result getters read what the last search left in msolver. A decision cone set
// by set_next_decisions waits in cone_buf until the next solve_approx uses it. With elimination
// on, variables must be frozen before preprocess if later clauses or assumptions will mention
// them.
constinit RimsatSolverFactory rimsat_simp_factory(true);
constinit RimsatSolverFactory rimsat_core_factory(false);

SatSolverFactory *SatSolverFactory::get(const std::string &name)
{
  if (name == "rimsat") return &rimsat_simp_factory;
  if (name == "rimsat-core") return &rimsat_core_factory;
  return nullptr;
}

std::vector<std::string> SatSolverFactory::getnames() { return {"rimsat", "rimsat-core"}; }

SatSolver *RimsatSolverFactory::new_satsolver(bool with_proofs)
{
  if (with_proofs) return nullptr;
  return new RimsatSolver(with_elim, false);
}

RimsatSolver::RimsatSolver(bool elim, bool)
    : with_elim(elim), msolver(nullptr), level_open(false), level_act(Rimsat::lit_Undef)
{
  if (with_elim) {
    Rimsat::SimpSolver *s = new Rimsat::SimpSolver();
    // Models never give values to eliminated variables.
    s->model_extension = false;
    msolver = s;
  } else {
    msolver = new Rimsat::Solver();
  }
}

RimsatSolver::~RimsatSolver() { delete msolver; }

Rimsat::Lit RimsatSolver::to_solver(SatLit l)
{
  // Widened before negation so that the smallest 32-bit value cannot overflow: it becomes
  // 2147483648, exceeds nVars() and is rejected. For a valid literal such as -5, v is 5, x is 4
  // and the result is variable 4 with its sign set.
  int64_t v = l < 0 ? -static_cast<int64_t>(l) : l;
  if (l == satLit_Undef || v > msolver->nVars())
    throw std::invalid_argument("SAT literal " + std::to_string(l) + " names no variable of the solver");
  Rimsat::Var x = static_cast<Rimsat::Var>(v - 1);
  // A clause or assumption over an eliminated variable would be solved
  // wrongly: callers freeze what they use after preprocessing.
  if (with_elim && simp()->eliminated_var_count > 0 && simp()->isEliminated(x))
    throw std::logic_error("SAT variable " + std::to_string(v) + " was eliminated by preprocessing");
  return Rimsat::mkLit(x, l < 0);
}

static SatLit from_solver(Rimsat::Lit p)
{
  // Inverse of to_solver: inner variable 4 with its sign set gives -5.
  SatLit v = Rimsat::var(p) + 1;
  return Rimsat::sign(p) ? -v : v;
}

int32_t RimsatSolver::new_var()
{
  Rimsat::Var x = with_elim ? simp()->newVar(Rimsat::l_Undef, true) : msolver->newVar(Rimsat::l_Undef, true);
  return x + 1;
}

void RimsatSolver::add_clause(const std::vector<SatLit> &clause)
{
  lit_buf.clear();
  for (SatLit l : clause) lit_buf.push(to_solver(l));
  if (level_open) lit_buf.push(~level_act);
  // An unsatisfiable clause set shows in the next search's answer.
  if (with_elim)
    simp()->addClause_(lit_buf);
  else
    msolver->addClause_(lit_buf);
}

void RimsatSolver::set_frozen(int32_t var, bool frozen)
{
  // Numbers out of range are ignored here, whereas to_solver throws for them.
  if (!with_elim || var < 1 || var > msolver->nVars()) return;
  simp()->setFrozen(var - 1, frozen);
}

void RimsatSolver::set_all_frozen(bool frozen)
{
  if (!with_elim) return;
  for (Rimsat::Var x = 0; x < msolver->nVars(); x++) simp()->setFrozen(x, frozen);
}

void RimsatSolver::set_random_seed(int32_t seed) { msolver->random_seed = static_cast<double>(seed); }

bool RimsatSolver::solve(const std::vector<SatLit> &assumptions)
{
  SatValue r = solve_approx(assumptions, 0);
  if (r == SatValue_Undef) throw std::runtime_error("the SAT solver stopped without an answer");
  return r == SatValue_True;
}

// The limit is ignored and budgetOff lifts the solver's own budgets. The three counters restart at
// zero so that the get_last_ methods describe one search, not a running total.
SatValue RimsatSolver::solve_approx(const std::vector<SatLit> &assumptions, uint64_t)
{
  // The restriction is for this search only, whatever way it ends.
  const bool cone = cone_next;
  // Cleared before the assumptions are converted, because to_solver can throw and the cone would
  // otherwise carry over to a later search.
  cone_next = false;
  lit_buf.clear();
  if (level_open) lit_buf.push(level_act);
  for (SatLit l : assumptions) lit_buf.push(to_solver(l));
  msolver->decision_count = 0;
  msolver->propagation_count = 0;
  msolver->conflict_count = 0;
  msolver->budgetOff();
  lit_buf.copyTo(msolver->assumptions);
  if (cone) msolver->setDecisionCone(cone_buf);
  Rimsat::lbool r;
  try {
    r = with_elim ? simp()->solve_(false, false) : msolver->solve_();
  } catch (...) {
    // An exception must not leave the solver restricted to the cone.
    msolver->clearDecisionCone();
    throw;
  }
  if (cone) msolver->clearDecisionCone();
  if (r == Rimsat::l_True) return SatValue_True;
  if (r == Rimsat::l_False) return SatValue_False;
  return SatValue_Undef;
}

SatValue RimsatSolver::get_model_value(SatLit l)
{
  int64_t v = l < 0 ? -static_cast<int64_t>(l) : l;
  // Variables created after the last satisfiable search lie beyond the model and read as
  // undefined. For literal -3 with model[2] false, both sides of the last comparison are false, so
  // the literal is true.
  if (l == satLit_Undef || v > msolver->model.size()) return SatValue_Undef;
  Rimsat::lbool m = msolver->model[static_cast<int>(v - 1)];
  if (m == Rimsat::l_Undef) return SatValue_Undef;
  bool var_true = m == Rimsat::l_True;
  return (l > 0) == var_true ? SatValue_True : SatValue_False;
}

void RimsatSolver::get_unsat_core(SatLitSet &core)
{
  const Rimsat::LSet &c = msolver->conflict;
  for (int i = 0; i < c.size(); i++) {
    Rimsat::Lit p = c[i];
    // The caller never passed the level's selector as an assumption, so it must not appear in the
    // core.
    if (level_act != Rimsat::lit_Undef && Rimsat::var(p) == Rimsat::var(level_act)) continue;
    core.insert(from_solver(p));
  }
}

void RimsatSolver::push()
{
  Rimsat::Var x = with_elim ? simp()->newVar(Rimsat::l_Undef, true) : msolver->newVar(Rimsat::l_Undef, true);
  // Frozen so that preprocessing keeps the selector, which solve_approx assumes directly without
  // the elimination check in to_solver. Only one selector is stored, so levels do not nest.
  if (with_elim) simp()->setFrozen(x, true);
  level_open = true;
  level_act = Rimsat::mkLit(x, false);
}

void RimsatSolver::pop()
{
  if (!level_open) return;
  // Releasing the selector is a level-0 fact.
  msolver->cancelUntil(0);
  level_open = false;
  if (with_elim)
    simp()->releaseVar(~level_act);
  else
    msolver->releaseVar(~level_act);
  level_act = Rimsat::lit_Undef;
}

bool RimsatSolver::set_next_decisions(const std::vector<int32_t> &vars)
{
  cone_buf.clear();
  // Unknown variables are dropped, but cone_next is set even if none remain, so an empty list
  // still restricts the next search.
  for (int32_t v : vars)
    if (v >= 1 && v <= msolver->nVars()) cone_buf.push(v - 1);
  cone_next = true;
  return true;
}

void RimsatSolver::preprocess()
{
  // A kept assignment may still stand from the last search, and elimination has to start from
  // level 0.
  msolver->cancelUntil(0);
  if (with_elim) simp()->eliminate(false);
}

bool RimsatSolver::set_keep_assignment(bool keep)
{
  msolver->keep_assignment = keep;
  // Turning the mode off also drops an assignment kept by an earlier search.
  if (!keep) msolver->cancelUntil(0);
  return true;
}

bool RimsatSolver::add_preferred(int32_t var, SatValue phase)
{
  if (var < 1 || var > msolver->nVars()) return false;
  Rimsat::Var x = var - 1;
  msolver->addPreferred(x);
  // The solver decides x false when its polarity is l_True.
  msolver->setPolarity(x, phase == SatValue_True    ? Rimsat::l_False
                          : phase == SatValue_False ? Rimsat::l_True
                                                    : Rimsat::l_Undef);
  return true;
}

}  // namespace pelkor
