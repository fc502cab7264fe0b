// Unsat cores: the asserted formulas, the backtrack points between them and
// the clauses each formula's CNF conversion gave the engine. After an
// unsatisfiable check the core is the set of formulas that own an input
// clause of the engine's proof, or what a caller-supplied Boolean extractor
// finds over the clauses in DIMACS numbering (lemma lifting).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/proof.h"

namespace zolv {

class DpllSolver;
class Term;

// Finds an unsatisfiable subset of clause groups. Clauses are DIMACS
// literals; groups[i] is the group of clauses[i], 0 for theory lemmas
// (always taken as included). On success result holds group numbers.
class BooleanUnsatCoreExtractor {
 public:
  virtual ~BooleanUnsatCoreExtractor() = default;
  virtual bool operator()(const std::vector<std::vector<int>>& clauses, const std::vector<int>& groups,
                          std::vector<int>& result) = 0;
};

// The input clauses (hypotheses) of one proof, in order of first visit.
class CNFUnsatCoreStore {
 public:
  // Takes a reference on root.
  explicit CNFUnsatCoreStore(proof::Proof* root);
  ~CNFUnsatCoreStore();
  CNFUnsatCoreStore(const CNFUnsatCoreStore&) = delete;
  CNFUnsatCoreStore& operator=(const CNFUnsatCoreStore&) = delete;

  std::vector<dpll::Clause*>::const_iterator begin()
  {
    if (!computed) compute();
    return clauses.begin();
  }
  std::vector<dpll::Clause*>::const_iterator end()
  {
    if (!computed) compute();
    return clauses.end();
  }

 private:
  void compute();

  proof::Proof* root;
  std::vector<dpll::Clause*> clauses;
  bool computed = false;
};

class UnsatCoreStore {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  typedef hsh::HashSet<const Term*>::const_iterator iterator;

  explicit UnsatCoreStore(DpllSolver* engine);
  ~UnsatCoreStore();
  UnsatCoreStore(const UnsatCoreStore&) = delete;
  UnsatCoreStore& operator=(const UnsatCoreStore&) = delete;

  // Before preprocessing each asserted formula.
  void add_formula(const Term* f);
  // A clause the most recent formula's conversion produced; takes a
  // reference.
  void add_clause(dpll::Clause* c);
  void push_backtrack_point();
  void pop_backtrack_point();
  // The most recent formula is unsatisfiable on its own.
  void set_trivial_unsat_core();
  // Borrowed; null selects the proof-based core again. A core of another
  // method is computed afresh at the next request (a trivial core stays).
  void set_external_core_extractor(BooleanUnsatCoreExtractor* x)
  {
    if (x != extractor && trivial_index < 0) computed = false;
    extractor = x;
  }

  // A new check: the core of the last one is gone (a trivial core stays).
  void invalidate()
  {
    if (trivial_index >= 0) return;
    core.clear();
    computed = false;
  }

  // Compute the core first when it is not up to date; a failure raises
  // error, and every later request tries (and fails) again.
  iterator begin();
  iterator end();

  void compute_from_proof();
  void compute_external();
  static void clause_to_dimacs(const dpll::Clause* c, const hsh::HashSet<int>& skip, std::vector<int>& out);

  std::size_t num_formulas() const { return formulas.size(); }
  int get_trivial_index() const { return trivial_index; }

 private:
  // How many assertions of one formula term are live: a term asserted
  // twice shares one entry, dropped with the last. Its clauses are found
  // through the owner map.
  struct Group {
    std::uint32_t live = 0;
  };
  void ensure_computed();

  DpllSolver* engine;
  hsh::HashSet<const Term*> core;
  int trivial_index = -1;
  std::vector<const Term*> formulas;
  // The recorded clauses in order, a null entry per open backtrack point:
  // a pop drops the clauses of its level even where their group lives on.
  std::vector<dpll::Clause*> clause_trail;
  hsh::HashMap<dpll::Clause*, const Term*> owners;
  hsh::HashMap<const Term*, Group> groups;
  bool computed = false;
  BooleanUnsatCoreExtractor* extractor = nullptr;
};

}  // namespace zolv
