// Flat interface of the SAT solver over the simplifying solver. Exceptions
// stop here: they become a stored message and the answer -1.
#include "rimsat/rimsat.h"

#include <cstdlib>
#include <new>
#include <string>

#include "rimsat/simp_solver.h"

using Rimsat::Lit;
using Rimsat::lbool;
using Rimsat::l_False;
using Rimsat::l_True;
using Rimsat::l_Undef;

struct RimSat_Solver {
  Rimsat::SimpSolver solver;
  std::string error;
  // Tells whether error is current; clearing the flag leaves the old text in place.
  bool has_error = false;
  // Set when memory ran out inside the solver, whose state may then be
  // half-updated: no later call may touch it.
  bool spent = false;
  long long budget = -1;  // conflicts per solve; negative: no limit
  bool stopped = false;   // the last solve reached the budget
};

namespace {

constexpr const char* kOutOfMemory = "the SAT solver ran out of memory";

void fail(RimSat_ptr s, std::string message) {
  s->error = std::move(message);
  s->has_error = true;
}

// Every catch block on an existing handle ends here, so whatever exception escapes the solver is
// reported as memory exhaustion and spends the handle for good.
void outOfMemory(RimSat_ptr s) {
  fail(s, kOutOfMemory);
  s->spent = true;
}

// Converts an external literal; false when it names no variable.
bool toSolverLit(RimSat_ptr s, int x, Lit& out) {
  // Widened before negating, because the smallest int has no positive counterpart in int; its
  // magnitude 2147483648 then simply fails the comparison with nVars().
  long long magnitude = x < 0 ? -static_cast<long long>(x) : x;
  if (x == 0 || magnitude > s->solver.nVars()) {
    fail(s, "literal " + std::to_string(x) + " names no variable of the SAT solver");
    return false;
  }
  // Zero was refused above, so the sign test is true for negative x only: -3 becomes variable 2
  // with the sign set, and fromSolverLit turns that back into -3.
  out = Rimsat::mkLit(static_cast<int>(magnitude - 1), x <= 0);
  return true;
}

int fromSolverLit(Lit p) { return Rimsat::sign(p) ? -(Rimsat::var(p) + 1) : Rimsat::var(p) + 1; }

// Entry check of the calls that can fail. It drops the message of an earlier call first, so that
// RimSat_Get_Error speaks of the latest one; a spent handle gets its message back each time.
bool usable(RimSat_ptr s) {
  if (s == nullptr) return false;
  s->has_error = false;
  if (s->spent) {
    fail(s, kOutOfMemory);
    return false;
  }
  return true;
}

int answer(lbool result) {
  if (result == l_True) return 1;
  if (result == l_False) return 0;
  return -1;
}

// Shared tail of both solve calls. The budget is applied afresh for each solve, and an
// undetermined result always leaves a message that tells the budget stop from other stops.
int solveWith(RimSat_ptr s, Rimsat::vec<Lit>& assumps) {
  Rimsat::SimpSolver& solver = s->solver;
  if (s->budget >= 0)
    solver.setConfBudget(s->budget);
  else
    solver.budgetOff();
  assumps.copyTo(solver.assumptions);
  // Simplifies before the search but does not switch simplification off, so clauses and variables
  // can still be added and simplified between solves.
  lbool result = solver.solve_(true, false);
  if (result == l_Undef) {
    // Must be asked before budgetOff below lifts the limit that withinBudget compares against.
    s->stopped = s->budget >= 0 && !solver.withinBudget();
    fail(s, s->stopped ? "the SAT solver stopped at its conflict budget"
                       : "the SAT solver stopped before reaching an answer");
  }
  solver.budgetOff();
  return answer(result);
}

}  // namespace

extern "C" {

RimSat_ptr RimSat_Create(void) {
  try {
    RimSat_ptr s = new RimSat_Solver();
    s->solver.default_polarity = l_True;
    return s;
  } catch (...) {
    // No handle exists yet to hold a message, so null is the only sign of failure.
    return nullptr;
  }
}

void RimSat_Delete(RimSat_ptr solver) { delete solver; }

int RimSat_New_Variable(RimSat_ptr s) {
  if (!usable(s)) return -1;
  try {
    Rimsat::Var v = s->solver.newVar(l_Undef, true);
    // Callers may name any variable in later clauses and assumptions, which elimination would make
    // impossible.
    s->solver.setFrozen(v, true);
    // A frozen variable is never eliminated (and asymmetric branching is
    // off), so keeping it in the elimination heap would only cost a heap
    // update per clause it occurs in.
    if (!s->solver.use_asymm && s->solver.elim_heap.inHeap(v)) s->solver.elim_heap.remove(v);
    return v + 1;
  } catch (...) {
    outOfMemory(s);
    return -1;
  }
}

int RimSat_Nof_Variables(RimSat_ptr s) { return s == nullptr ? -1 : s->solver.nVars(); }

int RimSat_Nof_Clauses(RimSat_ptr s) { return s == nullptr ? -1 : s->solver.nClauses(); }

int RimSat_Add_Clause(RimSat_ptr s, const int* clause_lits, int num_lits) {
  if (!usable(s)) return -1;
  if (num_lits < 0 || (num_lits > 0 && clause_lits == nullptr)) {
    fail(s, "a clause needs a literal array and a count of at least 0");
    return -1;
  }
  try {
    // Borrows the solver's own buffer to spare an allocation per clause. It may hold leftovers
    // from an earlier call that returned midway, hence the clear.
    Rimsat::vec<Lit>& lits = s->solver.scratch_clause;
    lits.clear();
    for (int i = 0; i < num_lits; i++) {
      Lit p;
      // Returns before addClause_ is reached, so one bad literal leaves the clause set as it was.
      if (!toSolverLit(s, clause_lits[i], p)) return -1;
      lits.push(p);
    }
    return s->solver.addClause_(lits) ? 1 : 0;
  } catch (...) {
    outOfMemory(s);
    return -1;
  }
}

int RimSat_simplifyDB(RimSat_ptr s) {
  if (!usable(s)) return -1;
  try {
    return s->solver.simplify() ? 1 : 0;
  } catch (...) {
    outOfMemory(s);
    return -1;
  }
}

int RimSat_Solve(RimSat_ptr s) {
  // Reset ahead of the usability check, so a call refused on a spent handle does not keep the stop
  // flag of an earlier solve.
  if (s != nullptr) s->stopped = false;
  if (!usable(s)) return -1;
  try {
    Rimsat::vec<Lit> none;
    return solveWith(s, none);
  } catch (...) {
    outOfMemory(s);
    return -1;
  }
}

int RimSat_Solve_Assume(RimSat_ptr s, int nof_assumptions, const int* assumptions) {
  if (s != nullptr) s->stopped = false;
  if (!usable(s)) return -1;
  if (nof_assumptions < 0 || (nof_assumptions > 0 && assumptions == nullptr)) {
    fail(s, "assumptions need a literal array and a count of at least 0");
    return -1;
  }
  try {
    Rimsat::SimpSolver& solver = s->solver;
    // The clauses contradict each other without any assumption. Model and conflict are emptied so
    // that the readers below do not return results of an earlier solve; the assumptions are not
    // checked in this case.
    if (!solver.simplify()) {
      solver.model.clear();
      solver.conflict.clear();
      return 0;
    }
    Rimsat::vec<Lit> assumps;
    for (int i = 0; i < nof_assumptions; i++) {
      Lit p;
      if (!toSolverLit(s, assumptions[i], p)) return -1;
      assumps.push(p);
    }
    return solveWith(s, assumps);
  } catch (...) {
    outOfMemory(s);
    return -1;
  }
}

void RimSat_Set_Conflict_Budget(RimSat_ptr s, long long conflicts) {
  // All negative counts collapse to -1, while 0 remains a real budget, since solveWith tests for
  // at least 0.
  if (s != nullptr) s->budget = conflicts < 0 ? -1 : conflicts;
}

int RimSat_Stopped_At_Budget(RimSat_ptr s) { return s != nullptr && s->stopped ? 1 : 0; }

long long RimSat_Nof_Conflicts(RimSat_ptr s) {
  return s == nullptr ? 0 : static_cast<long long>(s->solver.conflict_count);
}

int RimSat_Get_Value(RimSat_ptr s, int var_num) {
  if (!usable(s)) return -1;
  // The model covers the variables of the last satisfiable answer only.
  if (var_num < 1 || var_num > s->solver.nVars() || var_num > s->solver.model.size()) return -1;
  // Any model value other than l_True reads as 0.
  return s->solver.model[var_num - 1] == l_True ? 1 : 0;
}

int RimSat_Get_Nof_Conflict_Lits(RimSat_ptr s) {
  // Does not pass through usable, so asking for the count keeps a stored message.
  if (s == nullptr || s->spent) return 0;
  return s->solver.conflict.size();
}

void RimSat_Get_Conflict_Lits(RimSat_ptr s, int* conflict_lits) {
  if (s == nullptr || s->spent || conflict_lits == nullptr) return;
  const Rimsat::LSet& conflict = s->solver.conflict;
  // The conflict set holds the assumptions negated: for a responsible assumption -3 it contains 3,
  // and the complement gives -3 again. The array is filled without a length check, so the count
  // must be fetched after the same solve.
  for (int i = 0; i < conflict.size(); i++) conflict_lits[i] = fromSolverLit(~conflict[i]);
}

void RimSat_Set_Polarity_Mode(RimSat_ptr s, int mode) {
  if (s == nullptr) return;
  Rimsat::SimpSolver& solver = s->solver;
  // The polarity is the sign tried first, so l_False means branching on true. Every mode but 3
  // must clear random_polarity, which the getter tests first.
  switch (mode) {
    case 0:
      solver.random_polarity = false;
      solver.default_polarity = l_False;
      break;
    case 1:
      solver.random_polarity = false;
      solver.default_polarity = l_True;
      break;
    case 3:
      solver.random_polarity = true;
      solver.default_polarity = l_Undef;
      break;
    default:
      solver.random_polarity = false;
      solver.default_polarity = l_Undef;
      break;
  }
}

int RimSat_Get_Polarity_Mode(RimSat_ptr s) {
  if (s == nullptr) return -1;
  const Rimsat::SimpSolver& solver = s->solver;
  // Mode 3 also sets default_polarity to l_Undef and would otherwise read back as 2.
  if (solver.random_polarity) return 3;
  if (solver.default_polarity == l_True) return 1;
  if (solver.default_polarity == l_False) return 0;
  return 2;
}

void RimSat_Set_Random_Seed(RimSat_ptr s, double seed) {
  if (s == nullptr) return;
  s->solver.random_seed = seed;
}

void RimSat_Set_Preferred_Variable(RimSat_ptr s, int var_num) {
  if (!usable(s)) return;
  // Zero-based, unlike literals: with five variables 0 to 4 are valid and 5 is refused. Nothing is
  // returned, so the stored message is the only sign of a refusal.
  if (var_num < 0 || var_num >= s->solver.nVars()) {
    fail(s, "variable " + std::to_string(var_num) + " is no variable of the SAT solver");
    return;
  }
  try {
    s->solver.addPreferred(var_num);
  } catch (...) {
    outOfMemory(s);
  }
}

void RimSat_Clear_Preferred_Variables(RimSat_ptr s) {
  if (s == nullptr) return;
  s->solver.clearPreferred();
}

const char* RimSat_Get_Error(RimSat_ptr s) {
  if (s == nullptr) return "no SAT solver";
  // Leaves the flag set, so the message can be read repeatedly.
  return s->has_error ? s->error.c_str() : nullptr;
}

}  // extern "C"
