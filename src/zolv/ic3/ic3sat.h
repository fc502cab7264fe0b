// The one interface through which the engines reach their SAT and SMT
// solvers: DIMACS-style literals, clause groups (temporary, permanent,
// garbage-collected), assumptions with cores and, for theory solvers,
// proxies of theory atoms and theory models; and the registry of solver
// factories, found by name, that make solvers, CNF managers and unrollers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zolv/ic3/modelmanager.h"
#include "zolv/ic3/optionsmanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/lbool.h"

namespace zolv::ic3 {

// Variables from 1, negation by minus, 0 no literal.
typedef std::int32_t SatLit;
constexpr SatLit satLit_Undef = 0;

inline lbool lbool_not(lbool v) { return (v & 2) ? v : static_cast<lbool>(v ^ 1); }

class IC3SatSolver {
 public:
  virtual ~IC3SatSolver() = default;
  virtual SatLit new_var() = 0;
  // A handle of the stored clause, or null when none is kept.
  virtual const void* add_clause(const std::vector<SatLit>& lits) = 0;
  virtual void add_clause(SatLit a) { add_clause(std::vector<SatLit>{a}); }
  virtual const void* add_clause(SatLit a, SatLit b) { return add_clause(std::vector<SatLit>{a, b}); }
  virtual const void* add_clause(SatLit a, SatLit b, SatLit c) { return add_clause(std::vector<SatLit>{a, b, c}); }
  virtual bool solve(const std::vector<SatLit>& assumptions) = 0;
  virtual lbool get_model_value(SatLit l) = 0;
  virtual void get_model(std::vector<SatLit>& out) = 0;
  // Adds the negations of the failed assumptions; keeps what set held.
  virtual void get_unsat_core(hsh::HashSet<SatLit>& set) = 0;
  virtual void set_important_var(int var, bool yes) = 0;
  virtual void set_polarity_hint(int var, lbool value) = 0;
  virtual void set_decision_var(int var, bool yes) = 0;
  virtual void reset_heuristics() = 0;
  // Groups nest; variables made inside one may not survive its end.
  virtual void begin_temp_clauses() = 0;
  virtual void end_temp_clauses() = 0;
  virtual void begin_perm_clauses() = 0;
  virtual void end_perm_clauses() = 0;
  virtual void begin_gc_clauses(SatLit act) = 0;
  virtual const void* gc_mark_clause(const void* handle, const std::vector<SatLit>* lits, bool keep) = 0;
  // satLit_Undef: the group keeps its activation literal.
  virtual SatLit end_gc_clauses() = 0;
  virtual bool add_preferred_for_branching(int var)
  {
    (void)var;
    return false;
  }
  virtual lbool solve_approx(const std::vector<SatLit>& assumptions, unsigned long limit)
  {
    (void)limit;
    return solve(assumptions) ? l_True : l_False;
  }
};

class IC3SmtSolver : public IC3SatSolver {
 public:
  // 0 without theory support; with base_level the variable survives every
  // open temporary group.
  virtual SatLit proxy_var(const Term* atom, bool base_level) = 0;
  virtual const Term* proxy_term(int var) = 0;
  // False when the solver was made without model generation.
  virtual bool build_smt_model() = 0;
  // Null when no model was built.
  virtual const Term* get_smt_model_value(const Term* t) = 0;
};

class CnfManager;
class Unroller;

class IC3SolverFactory {
 public:
  virtual ~IC3SolverFactory() = default;
  // All results belong to the caller; a CNF manager goes before its solver.
  virtual IC3SatSolver* new_satsolver(ModelManager* model, OptionsManager* options, bool dual_rail) = 0;
  virtual CnfManager* new_cnfmanager(ModelManager* model, IC3SatSolver* solver, bool dual_rail) = 0;
  virtual Unroller* new_unroller(ModelManager* model) = 0;
  virtual IC3SatSolverOptions* get_solveropts(OptionsManager* options) = 0;

  // The registry: "zolvane", "zolvane-smt", "zolvane-smt-model"; null for
  // any other name. Factories live for the whole process.
  static IC3SolverFactory* get(const std::string& name);
  // Puts f under one of those names and returns the factory it held (null,
  // with nothing changed, for any other name). Engines look their factories
  // up when they are made; a test runs them over another back end so.
  static IC3SolverFactory* replace(const std::string& name, IC3SolverFactory* f);
};

}  // namespace zolv::ic3
