// The Tseitin conversion of preprocessed formulas into clauses of the DPLL
// engine (definitional clauses in both directions for every labelled
// connective, not polarity-aware), with top-level conjunctions split,
// formulas that already are clauses asserted without labels, unshared
// chains of one connective collapsed into one n-ary definition, unshared
// negated chains of the same connective folded into it unlabelled (not
// with interpolation), and undo trails for backtrack points. The clause sink decides the labels and where
// the clauses go; CnfHelper gives the parent counts and clause checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/termination.h"

namespace zolv {

class DpllSolver;
class PolarityChecker;

class CNFGenerator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  virtual ~CNFGenerator() = default;
  // Converts the Bool formula and adds the clauses asserting it.
  virtual void operator()(const Term* formula) = 0;
  virtual void push_backtrack_point() = 0;
  virtual void pop_backtrack_point() = 0;
  virtual void set_termination_test(const TerminationTest* test) { termination = test; }

 protected:
  const TerminationTest* termination = nullptr;
};

// Counts indexed by term id (absent terms count 0).
class TermCounts {
 public:
  int get(const Term* t) const { return t->id < d_counts.size() ? d_counts[t->id] : 0; }
  void add(const Term* t, int step)
  {
    if (t->id >= d_counts.size()) d_counts.resize(std::max<std::size_t>(2 * d_counts.size(), t->id + 1), 0);
    d_counts[t->id] += step;
  }

 private:
  std::vector<int> d_counts;
};

// A growable bit set indexed by term id.
class TermBits {
 public:
  bool get(const Term* t) const { return t->id < d_bits.size() && d_bits[t->id]; }
  void set(const Term* t, bool v)
  {
    if (t->id >= d_bits.size()) {
      if (!v) return;
      d_bits.resize(std::max<std::size_t>(2 * d_bits.size(), t->id + 1), false);
    }
    d_bits[t->id] = v;
  }

 private:
  std::vector<bool> d_bits;
};

// Parent counts and clause checks, each a walk over the distinct terms of a
// formula with the term manager's shared marks (cleared on every way out).
class CnfHelper {
 public:
  explicit CnfHelper(TermManager* manager);
  CnfHelper(const CnfHelper&) = delete;
  CnfHelper& operator=(const CnfHelper&) = delete;

  // Adds (add) or subtracts the number of connective parents of every
  // subterm below formula. Inside atoms nothing is counted.
  void find_parents(const Term* formula, TermCounts& counts, bool add);
  // Adds the parents met above the terms of stop: below a converted term
  // the counts were made when it was converted and matter no more. Each
  // counted term goes to trail when given, so that a pop can subtract
  // exactly what was added.
  void find_parents(const Term* formula, TermCounts& counts, const TermBits& stop, std::vector<const Term*>* trail);
  // Makes cache hold whether formula is a clause.
  void check_clause(const Term* formula, hsh::HashMap<const Term*, bool>& cache);

  struct ClauseChecker {
    bool result = true;
    TermManager* mgr;
    hsh::HashMap<const Term*, bool>* cache = nullptr;
    std::vector<bool> polarity;  // true: negative
    int visit(const Term* t, bool first_visit);
    bool accept_cached(const Term* t, bool value) const;
  };

 private:
  TermManager* d_mgr;
  ClauseChecker d_checker;
  TermVisitor<ClauseChecker> d_check_visitor;
  template <class Stop, class Count>
  void walk_parents(const Term* formula, Stop stop, Count count);
  // The parent walk's own marks: the walk number at which a term was met.
  std::vector<std::uint32_t> d_walk_of;
  std::uint32_t d_walk = 0;
  std::vector<const Term*> d_stack;
};

// The sink straight into the DPLL engine.
class DpllClauseSink {
 public:
  DpllClauseSink(TermManager* manager, DpllSolver* dpll, PolarityChecker* polarity)
      : mgr(manager), dpll(dpll), polarity(polarity)
  {
  }

  // The variable of term (made when new), a problem variable; no clause.
  int create_label(const Term* term);
  void begin_clause(bool) { buffer.clear(); }
  // NOTs on top of term flip the sign.
  void add_literal(const Term* term, bool negated);
  // The clause the engine keeps, or null; with always_return_clause a
  // clause the engine drops comes back as a detached record that the caller
  // releases.
  dpll::Clause* end_clause();

  TermManager* mgr;
  DpllSolver* dpll;
  PolarityChecker* polarity;
  std::vector<dpll::Lit> buffer;
  bool always_return_clause = false;
  // Whether the last end_clause made a detached record.
  bool last_detached = false;
  // The engine's "dpll.branching_initial_phase": with 2, new variables take
  // their first phase from the polarity checker; with 0, equalities over
  // reals alone still start true.
  int initial_phase = 0;
  // Floating-point atoms, and gates over them alone, take their first
  // phase from the polarity checker whatever initial_phase says: the
  // interval search refutes a class of values by intervals, but the class
  // that false phases pick (every value subnormal, where sums are exact)
  // only value by value.
  bool fp_phase_from_polarity = false;
  bool is_fp_class_label(const Term* t) const;
  bool is_real_equality(const Term* t) const;
  // With track_depths (shallow points), per variable the shallowest point
  // depth it is used at by a formula still asserted or by the check's
  // assumptions: kUnused when nothing of the kind used it (a theory's atom),
  // kDead when only popped formulas did. Every variable of a clause counts,
  // so a label the converter reuses from its cache is recorded again with
  // the clause that reuses it.
  static constexpr int kUnused = -1;
  static constexpr int kDead = -2;
  bool track_depths = false;
  std::vector<int> use_depths;
  // Records a use of v at the current depth.
  void note_use(int v);
  // The depth of the innermost open point; a pop to depth d marks the
  // variables only the closed points used (each point keeps the variables
  // first recorded at its depth, so a pop costs what the point used).
  void set_depth(int d);
  int get_depth() const { return depth; }

 private:
  int depth = 0;
  std::vector<std::vector<int>> d_first_at;
};

class UnsatCoreStore;
namespace itp {
class AtomClassifier;
template <class DpllSink>
class AtomClassifierSink;
}

// The environment's sink: the DPLL sink does the work, through the
// classifying sink when there is a classifier (atoms and clauses recorded
// in its current group); with unsat cores on, every clause that comes back
// is recorded in the core store as a clause of the formula being
// converted. Detached records are released here once recorded.
class ClassifierSink {
 public:
  ClassifierSink(TermManager* manager, itp::AtomClassifier* classifier, UnsatCoreStore* store, DpllClauseSink* sink);
  ~ClassifierSink();
  ClassifierSink(const ClassifierSink&) = delete;
  ClassifierSink& operator=(const ClassifierSink&) = delete;

  void create_label(const Term* term);
  void begin_clause(bool b) { dpll_sink->begin_clause(b); }
  void add_literal(const Term* term, bool negated);
  // The clause the engine keeps, or null.
  dpll::Clause* end_clause();

  DpllClauseSink* dpll_sink;
  itp::AtomClassifierSink<DpllClauseSink>* classifying = nullptr;
  UnsatCoreStore* core_store = nullptr;
  // In shallow mode with a classifier and proofs: the label of the
  // innermost open point, added to every clause, so that a pop leaves no clause the engine
  // could still use in a proof while its group no longer holds it.
  const Term* guard = nullptr;
};

template <class Sink>
class TseitinCNFGenerator : public CNFGenerator {
 public:
  TseitinCNFGenerator(TermManager* manager, Sink* sink) : d_mgr(manager), d_sink(sink), d_helper(manager) {}

  void operator()(const Term* formula) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;

  // Whether an unshared negated chain of a connective's own kind is folded
  // into the connective's definition instead of being labelled (off with
  // interpolation, whose proofs are read over the labelled form).
  void set_negated_chains(bool on) { d_negated_chains = on; }

  bool is_shared(const Term* t) const { return parent_count(t) > 1; }
  int parent_count(const Term* t) const { return d_parents.get(t); }

  // The steps of the conversion.
  void make_cnf(const Term* formula);
  void handle_clause(const Term* formula, bool negated);
  void handle_and(const Term* t) { handle_connective(t, true); }
  void handle_or(const Term* t) { handle_connective(t, false); }
  void handle_iff(const Term* t);
  bool do_collapse(const Term* t, std::vector<const Term*>& stack);

 private:
  void handle_connective(const Term* t, bool is_and);
  void collect_children(const Term* t, std::vector<const Term*>& children);
  void define(const Term* t, bool is_and, const std::vector<const Term*>& children);
  // u when x is ~u with u an unconverted chain of s that nothing else uses.
  const Term* negated_chain(const Term* x, const Symbol* s) const;
  // Pushes the unconverted leaves of u's chain; true when there were none.
  bool push_chain_leaves(const Term* u, std::vector<const Term*>& stack);
  void mark_converted(const Term* t);
  SymbolTag::tag tag_of(const Term* t) const { return d_mgr->get_tag(t->symbol); }
  bool is_connective(SymbolTag::tag tag) const
  {
    return tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT || tag == SymbolTag::IFF;
  }
  void clause2(const Term* a, bool na, const Term* b, bool nb);

  TermManager* d_mgr;
  Sink* d_sink;
  TermCounts d_parents;
  hsh::HashMap<const Term*, bool> d_clause_cache;
  // Formulas first checked inside the open points, a null at each point.
  std::vector<const Term*> d_clause_cache_trail;
  CnfHelper d_helper;
  TermBits d_converted;
  TermBits d_asserted;
  static constexpr std::size_t kChainProduct = 16;
  bool d_negated_chains = false;
  std::vector<const Term*> d_work, d_split, d_collapse, d_children, d_plain, d_leaves, d_chain_leaves, d_chain_walk;
  std::vector<std::size_t> d_chain_ends, d_choice;
  std::vector<std::pair<const Term*, bool>> d_lits;
  hsh::HashSet<std::uintptr_t> d_seen_lits;
  // Null entries mark backtrack points; nothing is recorded while no point
  // is open.
  std::vector<const Term*> d_converted_trail, d_clause_trail, d_count_trail;
};

}  // namespace zolv

#include "zolv/env/tseitincnf.h"
