// The library's SAT-solver interface: clause sinks, incremental solvers
// with assumptions, cores, one retractable level, freezing, preprocessing
// and branching preferences, and the registry of backends by name.
// Literals are DIMACS-style integers, so the CNF conversion and the
// engines need no solver types.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "pelkor/miscutils.h"

namespace pelkor {

// Variable v (numbered from 1) is v, its negation -v; 0 is undefined.
typedef int32_t SatLit;
constexpr SatLit satLit_Undef = 0;

template <>
struct Hasher<SatLit> {
  size_t operator()(SatLit l) const { return static_cast<size_t>(static_cast<int64_t>(l)); }
};

typedef std::unordered_set<SatLit, Hasher<SatLit>> SatLitSet;

enum SatValue : int32_t { SatValue_Undef = 0, SatValue_False = 1, SatValue_True = 2 };

// Anything that takes variables and clauses.
class CnfSink {
 public:
  virtual ~CnfSink() = default;
  virtual int32_t new_var() = 0;
  virtual void add_clause(const std::vector<SatLit> &clause) = 0;
  // Whether preprocessing must keep the variable.
  virtual void set_frozen(int32_t var, bool frozen) = 0;
  // Exactly the clause (a, b), through the scratch vector.
  void add_clause(SatLit a, SatLit b)
  {
    scratch.resize(2);
    scratch[0] = a;
    scratch[1] = b;
    add_clause(scratch);
  }

  std::vector<SatLit> scratch;
};

class SatSolver : public CnfSink {
 public:
  using CnfSink::add_clause;

  virtual void set_random_seed(int32_t) {}
  // True when the clauses and assumptions are satisfiable.
  virtual bool solve(const std::vector<SatLit> &assumptions) = 0;
  // True, false, or undefined when the search stopped without an answer
  // (limit: decisions, 0 for none).
  virtual SatValue solve_approx(const std::vector<SatLit> &assumptions, uint64_t limit)
  {
    (void)limit;
    return solve(assumptions) ? SatValue_True : SatValue_False;
  }
  // Value of the literal in the model of the last satisfiable search.
  virtual SatValue get_model_value(SatLit l) = 0;
  // Adds to core (not cleared) the negations of the assumptions of the last
  // unsatisfiable search that took part in its final conflict.
  virtual void get_unsat_core(SatLitSet &core) = 0;
  // One level: clauses added after push are retracted by pop.
  virtual void push() = 0;
  virtual void pop() = 0;
  virtual void set_all_frozen(bool frozen) = 0;
  virtual void preprocess() = 0;
  virtual int32_t reset_frequency() const { return 0; }
  virtual uint64_t get_last_propagations() const { return 0; }
  virtual uint64_t get_last_conflicts() const { return 0; }
  virtual uint64_t get_last_decisions() const { return 0; }
  virtual void set_random_phase_hint(bool) {}
  // Decide var before others (in the order of the calls) with that phase;
  // true if supported.
  virtual bool add_preferred(int32_t var, SatValue phase)
  {
    (void)var;
    (void)phase;
    return false;
  }
  virtual void clear_preferred() {}
  // A satisfiable search keeps its assignment, and the next one under the
  // same assumptions resumes from it (clauses added in between undo only
  // what they contradict): for many short searches that differ by a few
  // clauses. Off by default; false if not supported.
  virtual bool set_keep_assignment(bool) { return false; }
  // The next search decides only on vars (besides the assumptions) and
  // answers satisfiable once they are all assigned without conflict; the
  // variables the search does not know or cannot decide (eliminated ones)
  // are ignored. The caller vouches that every assignment of vars that
  // satisfies the clauses over vars alone extends to all clauses (the
  // others are gates defined over vars, and clauses of learnt or
  // retracted levels are implied or satisfied); the model then gives the
  // other variables no value or an implied one. False when unsupported:
  // the search then decides on every variable.
  virtual bool set_next_decisions(const std::vector<int32_t> &vars)
  {
    (void)vars;
    return false;
  }
  // Decisions start again as in a new solver (no variable is more active
  // than another); the clauses, learnt ones too, stay.
  virtual void forget_activity() {}
  // Resolution proofs: no backend of this system produces them.
  virtual uint64_t get_unsat_proof() { return 0; }
  virtual bool proof_is_res(uint64_t) { return false; }
  virtual size_t proof_size(uint64_t) { return 0; }
  virtual SatLit proof_lit(uint64_t, size_t) { return satLit_Undef; }
  virtual bool proof_res(uint64_t, size_t, SatLit &, uint64_t &) { return false; }
};

class SatSolverFactory {
 public:
  virtual ~SatSolverFactory() = default;
  // A new solver owned by the caller, or none when the backend cannot give
  // one (with_proofs asks for resolution proofs).
  virtual SatSolver *new_satsolver(bool with_proofs) = 0;

  // The factory of that name ("rimsat", "rimsat-core"), a long-lived
  // object the caller never deletes; none for any other name.
  static SatSolverFactory *get(const std::string &name);
  static std::vector<std::string> getnames();
};

}  // namespace pelkor
