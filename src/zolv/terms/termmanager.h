// The factory and owner of every type, symbol and term of one solver
// instance. Every builder ends in the virtual make_term.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/terms/datatype.h"
#include "zolv/terms/symboltag.h"
#include "zolv/terms/term.h"
#include "zolv/terms/termsimplifier.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

class TermManager;

struct outshallowterm {
  const TermManager* mgr;
  const Term* term;
};
std::ostream& operator<<(std::ostream& out, const outshallowterm& o);

class TermManager {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  TermManager();
  virtual ~TermManager();
  TermManager(const TermManager&) = delete;
  TermManager& operator=(const TermManager&) = delete;

  virtual const Term* make_term(const Symbol* symbol, const std::vector<const Term*>& args);
  const Term* do_make_term(const Symbol* symbol, const std::vector<const Term*>& args);
  void typecheck(const Symbol* symbol, const std::vector<const Term*>& args);
  void typecheck(const Term* t, const DataType* expected, const char* context);

  const Symbol* add_interpreted_symbol(const char* name, const DataType* type, SymbolTag::tag tag);
  SymbolTag::tag get_tag(const Symbol* s) const;

  void enable_typechecking(bool yes) { typechecking = yes; }
  void enable_simplifications(bool yes) { simplifications = yes; }
  void set_simplifier(TermSimplifier* s) { simplifier = s; }
  bool typechecking_enabled() const { return typechecking; }
  bool simplifications_enabled() const { return simplifications; }
  TermSimplifier* get_simplifier() const { return simplifier; }

  const DataType* get_bool_type() const { return bool_type; }
  const DataType* get_real_type() const { return real_type; }
  const DataType* get_int_type() const { return int_type; }
  const DataType* get_fprounding_type() const { return fprounding_type; }
  const Term* make_true() const { return true_term; }
  const Term* make_false() const { return false_term; }

  // Symbols
  const Symbol* make_symbol(const std::string& name, const DataType* type);
  const Symbol* make_unique_symbol(const std::string& name, const DataType* type);
  const Term* make_fresh_variable(const DataType* type);

  // Terms
  const Term* make_constant(const Symbol* s);
  const Term* make_uninterpreted_function(const Symbol* s, const std::vector<const Term*>& args);
  const Term* make_not(const Term* t);
  const Term* make_and(const Term* a, const Term* b);
  const Term* make_or(const Term* a, const Term* b);
  const Term* make_iff(const Term* a, const Term* b);
  const Term* make_plus(const Term* a, const Term* b);
  const Term* make_times(const Term* a, const Term* b);
  const Term* make_leq(const Term* a, const Term* b);
  const Term* make_floor(const Term* t);
  const Term* make_equal(const Term* a, const Term* b);
  const Term* make_term_ite(const Term* c, const Term* a, const Term* b);
  const Term* make_bin(const Symbol* s, const Term* a, const Term* b, const char* builder);
  const Symbol* make_equality_symbol(const DataType* type);
  const Symbol* make_term_ite_symbol(const DataType* type);
  const Term* make_number(const QNumber& q);
  const Term* make_number(int n);
  std::string to_shallow_str_literal(const Term* t) const;

  // Types
  const DataType* get_simple_type(const std::string& name, bool lookup_only);
  const DataType* get_compound_type(const std::vector<const DataType*>& components);
  const DataType* get_function_type(const std::vector<const DataType*>& args, const DataType* result);
  const DataType* get_array_type(const DataType* index, const DataType* element);
  bool is_subtype(const DataType* a, const DataType* b) const { return universe->is_subtype(a, b); }
  const DataType* get_supertype(const DataType* a, const DataType* b) const;
  bool is_finite_domain_type(const DataType* type, QNumber* size) const;

  // Recognisers: out-parameters are written only when given and the answer is true.
  bool is_interpreted(const Symbol* s) const;
  bool is_variable(const Symbol* s) const;
  bool is_constant(const Symbol* s) const;
  bool is_uninterpreted_function(const Symbol* s) const;
  bool is_number(const Symbol* s, QNumber* value) const;
  bool is_equality(const Symbol* s, const DataType** type) const;
  bool is_term_ite(const Symbol* s, const DataType** type) const;
  bool is_fprounding_even(const Symbol* s) const { return s == rounding[0]; }
  bool is_fprounding_zero(const Symbol* s) const { return s == rounding[1]; }
  bool is_fprounding_plus_inf(const Symbol* s) const { return s == rounding[2]; }
  bool is_fprounding_minus_inf(const Symbol* s) const { return s == rounding[3]; }
  bool is_atom(const Term* t) const;
  bool is_function_type(const DataType* t, std::vector<const DataType*>* args = nullptr,
                        const DataType** result = nullptr) const;
  bool is_array_type(const DataType* t, const DataType** index, const DataType** element) const;
  bool is_fprounding_type(const DataType* t) const { return t == fprounding_type; }

  TypeUniverse* get_type_universe() const { return universe; }
  Signature* get_signature() const { return signature; }
  TermBank* get_term_bank() const { return bank; }

  // When set, function types may not take Bool arguments.
  bool forbid_bool_function_args = true;
  // Lent to term walks, which leave every bit clear.
  std::vector<bool> shared_marks;

 private:
  void initialize_standard_signature();
  const DataType* function_type(std::initializer_list<const DataType*> args, const DataType* result);
  std::string type_word(const DataType* t) const;
  const Term* build(const Symbol* s, const char* builder, std::initializer_list<const Term*> args);
  bool both_int(const Term* a, const Term* b) const;

  struct QNumber_hash {
    std::uint64_t operator()(const QNumber& q) const { return q.hash(); }
  };

  TypeUniverse* universe;
  Signature* signature;
  TermBank* bank;
  const DataType *bool_type, *real_type, *int_type, *array_type, *bitvec_type, *fprounding_type, *fp_type;
  hsh::HashMap<std::string, const DataType*> simple_types;
  hsh::HashMap<const Symbol*, SymbolTag::tag> tags;
  const Symbol *s_true, *s_false, *s_not, *s_and, *s_or, *s_iff;
  const Symbol *s_plus_rat, *s_times_rat, *s_leq_rat, *s_eq_rat;
  const Symbol *s_plus_int, *s_times_int, *s_leq_int, *s_eq_int, *s_floor;
  const Term *true_term, *false_term;
  hsh::HashSet<const Symbol*> equality_symbols;
  hsh::HashMap<const DataType*, const Symbol*> equality_by_type;
  hsh::HashSet<const Symbol*> ite_symbols;
  hsh::HashMap<const DataType*, const Symbol*> ite_by_type;
  hsh::HashMap<const Symbol*, QNumber> numbers;
  hsh::HashMap<QNumber, const Term*, QNumber_hash> number_cache;
  const Symbol* rounding[4];
  std::vector<const DataType*> scratch_types;
  std::vector<const Term*> scratch_args;
  const char* current_builder;
  std::ostringstream scratch_name;
  bool typechecking = true;
  bool simplifications = false;
  TermSimplifier* simplifier = nullptr;
  std::uint32_t fresh_counter = 1;
};

}  // namespace zolv
