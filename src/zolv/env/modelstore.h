// The model of one satisfiable check: the engine's atom values and the
// theories' values are asserted into a congruence-closure solver of its
// own (the model equality solver), the replacements recorded by
// preprocessing are replayed from the rewrite stack, unconstrained terms
// get fresh values, and any term is evaluated by rebuilding it from the
// class representatives under the simplifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zolv/terms/symboltag.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/qnumber.h"
#include "zolv/utils/termination.h"

namespace zolv {

class Term;
class Symbol;
class DataType;
class TermManager;
class RewriteStack;
class FreeCoder;
class DpllSolver;
class TheoryManager;
class PolarityChecker;
class StdTermSimplifier;
class TermNormalizer;
namespace euf {
class Solver;
}
class ModelRootSelector;

namespace adhoccalculator {
// zolv/env/adhoccalculators.h; the store owns the registered ones.
class AdHocCalculator;
}  // namespace adhoccalculator

class ModelStore {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  struct ModelDefinition {
    const Term* src;
    const Term* dst;
    bool adhoc;
  };

  class ModelIterator {
   public:
    typedef std::input_iterator_tag iterator_category;
    typedef std::pair<const Term*, const Term*> value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const value_type* pointer;
    typedef const value_type& reference;

    ModelIterator(ModelStore* s, std::size_t pos) : d_store(s), d_pos(pos) {}
    // (term, value); computed at each dereference.
    const std::pair<const Term*, const Term*>& operator*();
    const std::pair<const Term*, const Term*>* operator->() { return &**this; }
    ModelIterator& operator++()
    {
      ++d_pos;
      return *this;
    }
    ModelIterator operator++(int)
    {
      ModelIterator r = *this;
      ++d_pos;
      return r;
    }
    bool operator==(const ModelIterator& o) const { return d_pos == o.d_pos; }
    bool operator!=(const ModelIterator& o) const { return d_pos != o.d_pos; }

   private:
    ModelStore* d_store;
    std::size_t d_pos;
    std::pair<const Term*, const Term*> d_cur{nullptr, nullptr};
  };

  // All borrowed; rewrite stack, free coder, theory manager and polarity
  // checker may be null (no theory manager: Boolean models only).
  ModelStore(TermManager* manager, RewriteStack* stack, FreeCoder* coder, DpllSolver* dpll, TheoryManager* theories,
             PolarityChecker* polarity);
  ~ModelStore();
  ModelStore(const ModelStore&) = delete;
  ModelStore& operator=(const ModelStore&) = delete;

  void set_termination_test(const TerminationTest* test) { d_termination = test; }
  // Per engine variable, whether only popped formulas used it (the clause
  // sink's use depths; kept by the caller): such atoms take no part.
  void set_use_depths(const std::vector<int>* depths) { d_use_depths = depths; }
  // Borrowed from then on; the own logger is deleted.
  void set_logger(Logger* logger);

  // Raises Exception "AdHoc calculations for <tag> already registered".
  void register_ad_hoc_rule(SymbolTag::tag tag, adhoccalculator::AdHocCalculator* calc);
  // One calculator for each operator free-input propagation may replace.
  void register_ad_hoc_rules();
  // The calculator of an operator tag; null when none is registered.
  adhoccalculator::AdHocCalculator* get_ad_hoc_rule(SymbolTag::tag tag) const
  {
    auto it = d_calculators.find(static_cast<int>(tag));
    return it == d_calculators.end() ? nullptr : it->second;
  }

  void add_formula(const Term* f) { d_formulas.push_back(f); }
  // Raises error "Invalid model" when the atom contradicts the model.
  void add_model_constraint(const Term* atom, bool value);
  // Under a checkpoint: whether the atom made true keeps the model consistent.
  bool keeps_values_apart(const Term* atom);
  bool unmergeable_terms(const Term* a, const Term* b);
  void compute();
  bool is_computed() const { return d_computed; }
  void find_terminals();
  const Term* get_value(const Term* t);
  const Term* get_normalized(const Term* t);
  const Term* assign_free_constants(const Term* t, int* counter);
  int set_abstract_model_value(const Term* t, int counter, bool fresh);
  const Term* get_abstract_model_value(const Term* t);
  // The value map entry of a Boolean constant.
  void set_value(const Term* t, const Term* v) { put_value(t, v); }
  bool is_good_model_value(const Term* t) const;
  const Term* make_number(int n, const DataType* type);
  const Term* make_number(const QNumber& n, const DataType* type);

  ModelIterator begin();
  ModelIterator end();

  bool debug_check(TermNormalizer* unused);
  void dump_congruence_classes(std::ostream& out) const { (void)out; }
  void dump_congruence_classes() const {}
  Logger& log(int level);

  const std::vector<const Term*>& get_terminals() const { return d_terminals; }
  euf::Solver* get_equality_solver() const { return d_eq; }

 private:
  friend class ModelIterator;
  void init_iter_terminals();
  // Joins the classes of function arguments whose array values are one.
  void join_equal_array_arguments();
  // The term of the first function argument whose array value has v's
  // form (v a value), v itself when none had it; null without a form.
  const Term* argument_of_form(const Term* v);
  const Term* lookup(const Term* x);
  bool is_bool_connective(const Term* t) const;
  bool is_bool_constant(const Term* t) const;
  void tell(const Term* t);
  const Term* default_value(const DataType* type);
  const Term* get_abstract_model_value_of_type(const DataType* type);
  // Fixes t (no value yet) at d in the model, so every later query agrees.
  void settle(const Term* t, const Term* d);
  const DataType* type_of(const Term* t) const;
  // Whether t mentions a free operand of a replacement in force.
  bool mentions_hidden(const Term* t) const;
  // The formulas evaluated operator by operator over the values of their
  // leaves (not looked up in the store's classes): true when all hold. A
  // formula the evaluation leaves open counts as not holding: the model
  // cannot be vouched for.
  bool formulas_hold_by_evaluation();
  // Whether f is made of Boolean connectives over Boolean constants only.
  bool over_boolean_constants(const Term* f, hsh::HashMap<const Term*, bool>& memo) const;
  bool substitutions_hold_by_evaluation();
  // The value of t by that evaluation (cached); null when an argument of a
  // function application is valued apart from its evaluation (the printed
  // function and the printed arguments would disagree).
  const Term* evaluate(const Term* t);
  // Whether the application t of a function over arrays may take the value
  // v: no application at equal arguments evaluated took another. The
  // evaluation takes an application's value from its class, and equal
  // arrays in different classes may have different value terms.
  bool fits_function_table(const Term* t, const Term* v);
  // The value of t's class in the store (the lookup get_value makes
  // without evaluation).
  const Term* class_value(const Term* t);
  void compute_values();
  // Terminals of t in the given mode, each distinct subterm once per seen set.
  void collect_terminals(const Term* t, int mode, bool preorder, hsh::HashSet<const Term*>& seen,
                         std::vector<const Term*>& out);

  TermManager* d_mgr;
  RewriteStack* d_stack;
  FreeCoder* d_coder;
  DpllSolver* d_dpll;
  TheoryManager* d_theories;
  PolarityChecker* d_polarity;
  const TerminationTest* d_termination = nullptr;
  Logger* d_logger;
  bool d_owns_logger = true;
  euf::Solver* d_eq;
  ModelRootSelector* d_selector;
  bool d_computed = false;
  // Set when compute, or a later question, refused the model: every later
  // question is refused too, with the same message, until the next compute.
  bool d_refused = false;
  std::string d_refusal;
  // Latches the refusal (the first message stays); refuse throws it too.
  // The failure that caused it goes on as it was (an interruption stays
  // one); later questions get the latched message.
  void latch_refusal(const std::string& msg);
  [[noreturn]] void refuse(const std::string& msg);
  // Set when the formulas held by evaluation: from then on a compound
  // term's value is its evaluation, so that every value handed out agrees
  // with the values of its arguments (a read of a write with the write's
  // array and index) and so with the formulas.
  bool d_by_evaluation = false;
  // Whether the model has array terms (its refusals name the arrays).
  bool d_arrays = false;
  hsh::HashMap<const Term*, const Term*> d_evaluated;
  // The evaluated applications of functions over arrays, by function and
  // argument values (arrays in a form equal arrays share).
  std::map<std::vector<std::uintptr_t>, const Term*> d_fun_table;
  // The function arguments over arrays by the form of their values: an
  // application built later (a question, a printed table entry) at an
  // equal array is the application at that argument.
  std::map<std::vector<std::uintptr_t>, const Term*> d_argument_forms;
  // The array classes set_abstract_model_value is valuing, outermost
  // first.
  std::vector<const Term*> d_valuing;
  StdTermSimplifier* d_simplifier;
  std::vector<const Term*> d_formulas;
  const std::vector<int>* d_use_depths = nullptr;
  std::vector<const Term*> d_terminals;
  std::vector<const Term*> d_theory_terminals;
  std::vector<int> d_bool_vars;
  std::vector<const Term*> d_iter_terms;
  hsh::HashMap<const Term*, const Term*> d_values;
  hsh::HashMap<const DataType*, const Term*> d_abstract_values;
  hsh::HashMap<int, adhoccalculator::AdHocCalculator*> d_calculators;
  hsh::HashMap<const Term*, const Term*> d_norm_cache;
  // Whether an array term is a value (a store chain of values over a
  // constant array), by term id: asked of every suffix of long chains.
  mutable hsh::HashMap<std::uint64_t, bool> d_array_value_memo;
  std::vector<const Term*> d_norm_keys;
  // The entries over Boolean connectives and Boolean constants only: those
  // valued true or false outlive an emptying (a later value of a constant
  // below cannot change them; a changed value can, and flushes the cache).
  hsh::HashSet<const Term*> d_norm_pure;
  bool d_norm_flush = true;
  // Array entries valued by a value (a store chain of values) outlive an
  // emptying too: their key was joined to that value, so what changes later
  // cannot part them; re-walking each class's chain made a chain's values
  // quadratic in its depth. Dropped where ad-hoc rules or free constants
  // change the model.
  std::vector<const Term*> d_norm_arrays;
  void drop_kept_arrays()
  {
    for (const Term* k : d_norm_arrays) d_norm_cache.erase(k);
    d_norm_arrays.clear();
  }
  // Every write of a value: a Boolean constant's value replaced by another
  // flushes the kept entries.
  void put_value(const Term* t, const Term* v)
  {
    const Term*& slot = d_values[t];
    if (slot != nullptr && slot != v) d_norm_flush = true;
    slot = v;
  }
  // Set only around the loop over rewrite steps: the cache then outlives a
  // call while nothing it was computed from has changed (stale unset).
  bool d_norm_keep = false;
  bool d_norm_stale = true;
  // No reuse of the cache while it lives; stale afterwards.
  struct NormUnkept {
    ModelStore* m;
    bool saved;
    explicit NormUnkept(ModelStore* s) : m(s), saved(s->d_norm_keep)
    {
      m->d_norm_keep = false;
      m->drop_kept_arrays();
    }
    ~NormUnkept()
    {
      m->d_norm_keep = saved;
      m->d_norm_stale = true;
    }
  };
  std::vector<const Term*> d_norm_stack;
  std::vector<const Term*> d_norm_args;
  std::vector<const Term*> d_iter_args;
};

}  // namespace zolv

namespace zolv {

// Told each model of a diversification run; false stops the run.
class ModelFoundHook {
 public:
  virtual ~ModelFoundHook() = default;
  virtual bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const
  {
    (void)begin, (void)end;
    return true;
  }
};

}  // namespace zolv
