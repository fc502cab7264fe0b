// One solver context: a private copy of the configuration, a term manager
// (its own or a borrowed one), the DPLL(T) engine with its theory manager,
// and the assertion pipeline. Formulas and backtrack points are queued and
// handed over at each check (conjoined, or one by one), encoded, turned into
// clauses by the Tseitin conversion and decided by the engine.
#pragma once

#include <cstdint>
#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/apitracer.h"
#include "zolv/env/cnfgeneratorhelpers.h"
#include "zolv/env/modelstore.h"
#include "zolv/utils/allsathook.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {

class ConstraintEncoder;
struct EncoderTermMarks;
class PolarityChecker;
class StdTermSimplifier;
class TermNormalizer;
class RewriteStack;
class ToplevelPropagator;
class FreeCoder;
class ModelStore;
class UnsatCoreStore;
class BooleanUnsatCoreExtractor;
class ClassifierSink;
namespace dpll {
class ExternalDpllInterface;
}
namespace proof {
class Proof;
}
namespace itp {
class AtomClassifier;
}

// The interpolant of two integer formulas of one manager (A first) by a
// private environment with interpolation groups; null when A and B are
// satisfiable together. The lazy bit-vector solver's integer route.
const Term* bv_lia_interpolant(TermManager* tm, const Term* a, const Term* b);

class Environment {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // May add terms, symbols and types that garbage collection must keep.
  class gc_hook {
   public:
    virtual ~gc_hook() = default;
    virtual void operator()(std::vector<const Term*>& terms, std::vector<const Symbol*>& symbols,
                            std::vector<const DataType*>& types)
    {
      (void)terms, (void)symbols, (void)types;
    }
  };

  struct stats {
    DpllSolver::Stats dpll;
    TheoryManager::Stats theory;
    // Seconds (steady clock) since the environment was made: formulas
    // rewritten and encoded, turned into clauses (the eager bit-blasting
    // included) and searched, and each enabled theory's share of the search
    // (its assume and check calls), by name. Printed once a search ran.
    double preprocessing = 0, clauses = 0, search = 0;
    std::vector<std::pair<std::string, double>> theory_seconds;
  };

  // With its own term manager and construction-time simplifier.
  explicit Environment(const Configuration* config);
  // Over a borrowed term manager, which keeps its own simplifier and is not
  // deleted.
  Environment(const Configuration* config, TermManager* manager);
  virtual ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // Lifetime.
  void reset_assertions();
  void reset_after_interrupted();
  // Borrowed; installed now in every part and in every part made later.
  void set_termination_test(const TerminationTest* test);
  // Borrowed; refused with an error once anything is on the assertion stack.
  void set_external_solver(dpll::ExternalDpllInterface* engine);

  // Declarations, forwarded to the term manager.
  const Symbol* declare_function(const std::string& name, const DataType* type);
  const Symbol* get_symbol(const std::string& name) const;
  const DataType* get_compound_type(const std::vector<const DataType*>& components);
  const DataType* get_simple_type(const std::string& name);
  void declare_simple_type(const std::string& name);

  // The assertion stack.
  void assert_formula(const Term* f);
  void push_backtrack_point();
  void pop_backtrack_point();
  // Markers on the stack, queued ones included.
  std::size_t num_backtrack_points() const { return marker_count; }
  void get_asserted_formulas(std::vector<const Term*>& out) const;
  // 1 satisfiable, 0 unsatisfiable, -1 unknown. A TerminationTest::terminated
  // (or any other error) passes through with the result -1; the next check
  // rebuilds the engine and hands the whole stack over again.
  int check();
  int get_last_result() const { return last_result; }

  // Checks under assumptions (environment_models.cpp). Each assumption must
  // be an atom, else error "assumptions can only be literals". In shallow
  // mode the open labels are assumed as well and never reported.
  int check_with_assumptions(const std::vector<TheoryLit>& assumptions);
  // The assumptions responsible for the last unsatisfiable answer, as the
  // caller passed them.
  class unsat_assumptions_iterator {
   public:
    typedef std::input_iterator_tag iterator_category;
    typedef TheoryLit value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const TheoryLit* pointer;
    typedef const TheoryLit& reference;

    unsat_assumptions_iterator(const Environment* env, std::size_t pos) : d_env(env), d_pos(pos) {}
    const TheoryLit& operator*();
    const TheoryLit* operator->() { return &**this; }
    unsat_assumptions_iterator& operator++()
    {
      ++d_pos;
      return *this;
    }
    unsat_assumptions_iterator operator++(int)
    {
      unsat_assumptions_iterator r = *this;
      ++d_pos;
      return r;
    }
    bool operator==(const unsat_assumptions_iterator& o) const { return d_pos == o.d_pos; }
    bool operator!=(const unsat_assumptions_iterator& o) const { return d_pos != o.d_pos; }

   private:
    const Environment* d_env;
    std::size_t d_pos;
    TheoryLit d_value;
  };
  unsat_assumptions_iterator unsat_assumptions_begin();
  unsat_assumptions_iterator unsat_assumptions_end() const;
  // The engine variable now standing for atom, after the substitutions of
  // top-level propagation inside it were added as clauses; -1 when none.
  int assumption_restore_substituted(const Term* atom);
  // The engine variable of a label that stands for atom, its definition
  // and the side constraints of its operators (term ites, floors,
  // congruences) added as a formula's would be; -1 when the atom needs
  // none of them.
  int assumption_defined(const Term* atom);
  // Raises error "only Boolean constants can be set as preferred for
  // branching".
  void add_preferred_for_branching(const Term* t);
  void clear_preferred_for_branching();

  // All-SAT over the important Boolean constants (every atom the engine
  // knows when empty): the number of models, -2 when the engine has no
  // variables or its search ends satisfiable, -1 with the solver disabled.
  int allsat(const AllSatModelFoundHook& hook, const std::vector<const Term*>& important);
  // Checks again and again, each model blocked on the diversifiers'
  // values; the number of models passed to the hook.
  int diversify(const ModelFoundHook& hook, const std::vector<const Term*>& diversifiers);

  // Models: computed at the first question after a satisfiable check from
  // the formulas as asserted; error "model generation not enabled" when
  // there is no model.
  ModelStore::ModelIterator model_begin();
  ModelStore::ModelIterator model_end();
  const Term* get_model_value(const Term* t);
  void reset_model();

  // The unsat core of the last unsatisfiable check (or of the formula that
  // simplified to false), computed at the first request; error "unsat core
  // generation not enabled" with "unsat_core_generation" 0, and the core
  // store's errors.
  typedef hsh::HashSet<const Term*>::const_iterator unsat_core_iterator;
  unsat_core_iterator unsat_core_begin();
  unsat_core_iterator unsat_core_end();
  // Borrowed; null selects proof-based cores again.
  void set_external_core_extractor(BooleanUnsatCoreExtractor* extractor);
  UnsatCoreStore* get_core_store() const { return core_store; }

  // Interpolation groups (error "Interpolation not enabled in this
  // environment" with "interpolation" off). Formulas are asserted into the
  // group selected last; assert_formula without one raises
  // "Interpolation enabled, but no interpolation group set".
  int new_interpolation_group();
  void set_interpolation_group(int g);
  // An interpolant of the last unsatisfiable check for A = the formulas of
  // a_groups, B = those of every other live group: A implies it, it and B
  // are unsatisfiable, and it is over their common symbols.
  const Term* get_interpolant(const std::vector<int>& a_groups);
  itp::AtomClassifier* get_classifier() const { return classifier; }

  // The theory lemmas the engine stored (with "dpll.store_tlemmas"), each
  // as the disjunction of its literals.
  class theory_lemmas_iterator {
   public:
    typedef std::input_iterator_tag iterator_category;
    typedef const Term* value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const Term* const* pointer;
    typedef const Term* const& reference;

    theory_lemmas_iterator(const Environment* env, std::size_t pos) : d_env(env), d_pos(pos) {}
    const Term* operator*();
    const Term* const* operator->() { return &(d_value = **this); }
    theory_lemmas_iterator& operator++()
    {
      ++d_pos;
      return *this;
    }
    theory_lemmas_iterator operator++(int)
    {
      theory_lemmas_iterator r = *this;
      ++d_pos;
      return r;
    }
    bool operator==(const theory_lemmas_iterator& o) const { return d_pos == o.d_pos; }
    bool operator!=(const theory_lemmas_iterator& o) const { return d_pos != o.d_pos; }

   private:
    const Environment* d_env;
    std::size_t d_pos;
    const Term* d_value = nullptr;
  };
  theory_lemmas_iterator theory_lemmas_begin() const { return theory_lemmas_iterator(this, 0); }
  theory_lemmas_iterator theory_lemmas_end() const;

  // Garbage collection, statistics, dumps.
  void gc(const hsh::HashSet<const Term*>& keep, gc_hook& hook);
  void gc(const hsh::HashSet<const Term*>& keep);
  stats get_stats() const;
  static void print_stats(const stats& s, std::ostream& out, const char* prefix);
  void print_stats(std::ostream& out, const char* prefix) const;
  void dump_assertion_stack(std::ostream& out) const;
  void dump_assertion_stack() const;
  // To standard output when file_name is null; a file that cannot be opened
  // raises error "can't open file `NAME' for writing".
  void dump_assertion_stack_smtlib(const char* file_name) const;

  // Read access to the parts.
  TermManager* get_term_manager() const { return term_manager; }
  DpllSolver* get_dpll_solver() const { return dpll; }
  TheoryManager* get_theory_manager() const { return theory_manager; }
  PolarityChecker* get_polarity_checker() const { return polarity_checker; }
  ConstraintEncoder* get_constraint_encoder() const { return constraint_encoder; }
  TermNormalizer* get_normalizer() const { return normalizer; }
  CNFGenerator* get_cnf_generator() const { return cnf_generator; }
  DpllClauseSink* get_dpll_sink() const { return dpll_sink; }
  const Configuration& get_config() const { return config; }
  Logger& get_logger() { return logger; }
  const std::vector<const Term*>& get_shallow_labels() const { return shallow_labels; }
  std::size_t get_processed_count() const { return processed_count; }
  int get_false_level() const { return false_level; }
  bool is_interrupted() const { return interrupted; }
  RewriteStack* get_rewrite_stack() const { return rewrite_stack; }
  ToplevelPropagator* get_toplevel_propagator() const { return toplevel_propagator; }
  FreeCoder* get_free_coder() const { return free_coder; }
  ModelStore* get_model_store() const { return model_store; }
  ApiTracer* get_api_tracer() const { return api_tracer; }

 protected:
  // Takes ownership; the tracers of the exported interface come with it.
  void install_api_tracer(ApiTracer* tracer);

  // The pipeline.
  void init();
  void do_reset();
  void init_aux();
  void reset_aux();
  void do_assert_stack();
  void do_assert_formula(const Term* f);
  void do_push_backtrack_point();
  void do_pop_backtrack_point();
  int do_push_shallow_backtrack_point();
  int do_pop_shallow_backtrack_point();
  int do_check();
  // Open engine backtrack points, or open labels in shallow mode.
  int backtrack_level() const;
  // The store of a satisfiable check, by "model_generation" and
  // "bool_model_generation"; none when both are off.
  void make_model_store();
  void delete_model_store();
  void ensure_model_computed();
  // The constants of an atom given an engine variable outside the
  // pipeline become known to top-level propagation.
  void note_engine_atom(const Term* atom);
  // The definitions of free-input propagation that a formula met outside
  // the pipeline needs, added as clauses.
  void restore_free_inputs(const Term* t);
  // The definitions of free-input propagation that the substitutions
  // recorded from a position of the rewrite stack on need; true when none.
  const Term* restore_free_inputs_of_substitutions(std::size_t from);
  // Clauses converted while one lives (assumption definitions, blocking
  // clauses) belong to no asserted formula and stay out of the core store.
  struct UnrecordedClauses {
    ClassifierSink* sink;
    UnsatCoreStore* saved;
    explicit UnrecordedClauses(ClassifierSink* s);
    ~UnrecordedClauses();
  };
  int shallow_allsat(const AllSatModelFoundHook& hook, const std::vector<int>& vars);

  // When set before a rebuild (reset_assertions), the theory manager takes
  // its solvers from here; borrowed.
  const TheoryManager::SolverFactory* theory_factory = nullptr;

 private:
  void construct(const Configuration* given);
  void delete_parts();
  void log_start(int level, const char* text);
  void log_line(int level, const char* text);
  void recount_markers();

  Configuration config;
  std::unique_ptr<std::ostream> log_stream;
  Logger logger;
  TermManager* term_manager = nullptr;
  bool owns_term_manager = false;
  StdTermSimplifier* simplifier = nullptr;
  DpllSolver* dpll = nullptr;
  dpll::ExternalDpllInterface* external_engine = nullptr;
  TheoryManager* theory_manager = nullptr;
  int false_level = -1;
  double preprocessing_seconds = 0, clause_seconds = 0, search_seconds = 0;
  int false_group = -1;
  const TerminationTest* termination_test = nullptr;
  // Stages that land with later parts of the pipeline stay null until then
  // and are skipped.
  RewriteStack* rewrite_stack = nullptr;
  ToplevelPropagator* toplevel_propagator = nullptr;
  TermNormalizer* normalizer = nullptr;
  FreeCoder* free_coder = nullptr;
  ConstraintEncoder* constraint_encoder = nullptr;
  // Outlive the encoder, which a pop deletes; dropped with the parts (a
  // collection reuses term ids).
  EncoderTermMarks* encoder_marks = nullptr;
  PolarityChecker* polarity_checker = nullptr;
  DpllClauseSink* dpll_sink = nullptr;
  ClassifierSink* classifier_sink = nullptr;
  CNFGenerator* cnf_generator = nullptr;
  ModelStore* model_store = nullptr;
  UnsatCoreStore* core_store = nullptr;
  std::vector<const Term*> assertion_stack;
  std::size_t marker_count = 0;
  std::uint64_t processed_count = 0;
  std::vector<int> group_stack;
  std::vector<const Term*> shallow_labels;
  std::uint64_t label_counter = 1;
  itp::AtomClassifier* classifier = nullptr;
  // The theories' view of the classifier's groups (lemma atoms join the
  // groups their symbols fit).
  // Survive rebuilds of the classifier.
  int itp_group_count = 0;
  int itp_current_group = -1;
  int asserting_group = -1;
  void release_itp_proof();
  const Term* substitute_labels(const Term* itp);
  proof::Proof* itp_proof = nullptr;
  int last_result = -1;
  bool interrupted = false;
  // The bottom point of the stack, with nothing below it, taken by no
  // engine part: its clauses go in without a selector literal and its pop
  // rebuilds the parts.
  bool bottom_point_rebuilds = false;
  bool bottom_point_may_rebuild() const;
  void rebuild_parts();
  ApiTracer* api_tracer = nullptr;
  // The trace's stream; standard output's wrapper when no file is named.
  std::unique_ptr<std::ostream> trace_stream;
  void open_api_trace();
  // The negations of the responsible caller assumptions after the last
  // unsatisfiable check under assumptions.
  std::vector<dpll::Lit> unsat_assumptions;
  // The assumed atoms of the last check that labels stand for, by the
  // labels' engine variables, and every assumed literal, which the model
  // must satisfy.
  std::vector<std::pair<int, const Term*>> assumption_labels;
  std::vector<const Term*> assumed_literals;
};

}  // namespace zolv
