// The actions the SMT-LIB 2 grammar calls as it recognises commands, terms,
// sorts and annotations. Holds no data: it fixes the order and meaning of
// the actions so that other readers can reuse the grammar.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

// Every action is pure virtual, so a reader has to implement them all, even those it only refuses.
// The text arguments can point into the scanner's pool, which owns the values only for the command
// being read, so an implementation must copy any name it keeps.
class SmtLib2AbstractParser {
 public:
  // A vector rather than a map, so attributes keep their order and a keyword may occur twice.
  typedef std::vector<std::pair<std::string, std::string>> Attributes;
  typedef hsh::HashMap<const DataType*, const DataType*> TypeMap;

  // A sort template: parameter i (from 1) stands in the type as the simple
  // type named by the numeral of i.
  struct ParametricDataType {
    TermManager* mgr = nullptr;
    // With arity 2, a body (Array Y X) over the parameters X and Y is held as an array from type
    // "2" to type "1". Instantiating with "1" mapped to Int and "2" to Real gives (Array Real
    // Int).
    const DataType* type = nullptr;
    std::uint64_t arity = 0;
    // The template with every type of the map replaced by its image; an
    // explicit stack, so deep sorts need no recursion.
    const DataType* instantiate(const TypeMap& map) const;
  };

  virtual ~SmtLib2AbstractParser() = default;

  virtual void set_logic(const char* name) = 0;
  virtual void declare_sort(const char* name, std::uint64_t arity) = 0;
  virtual void define_sort(const char* name, const std::vector<const DataType*>& params, const DataType* body) = 0;
  virtual void declare_function(const char* name, const DataType* type) = 0;
  virtual void define_function(const char* name, const DataType* type, const Term* body) = 0;
  virtual void define_function(const char* name, const std::vector<const Term*>& params, const DataType* type,
                               const Term* body) = 0;
  // The argument counts levels, as in SMT-LIB, where (push 2) opens two at once.
  virtual void push(int n) = 0;
  virtual void pop(int n) = 0;
  virtual void assert_formula(const Term* t) = 0;
  virtual void check_sat() = 0;
  virtual void get_assertions() = 0;
  virtual void get_unsat_core() = 0;
  virtual void get_proof() = 0;
  virtual void set_option(const char* name, const char* value) = 0;
  // A bool goes to this overload by promotion, while a long or unsigned value is ambiguous between
  // int and double and needs a cast.
  virtual void set_option(const char* name, int value) = 0;
  virtual void set_option(const char* name, double value) = 0;
  virtual void get_info(const char* keyword) = 0;
  virtual void set_info(const char* keyword, const char* value) = 0;
  virtual void get_assignment() = 0;
  virtual void get_model() = 0;
  // The terms arrive as text here, whereas check_allsat and check_sat_assumptions receive built
  // terms.
  virtual void get_value(const std::vector<std::string>& terms) = 0;
  virtual void exit() = 0;
  virtual void get_interpolant(const std::vector<std::string>& groups) = 0;
  virtual void check_allsat(const std::vector<const Term*>& terms) = 0;
  // In SMT-LIB the assumptions hold for this one check and are not added to the assertions.
  virtual void check_sat_assumptions(const std::vector<const Term*>& terms) = 0;
  virtual void get_unsat_assumptions() = 0;
  virtual void reset_assertions() = 0;
  virtual void generic_command(const char* name) = 0;
  virtual void generic_command(const char* name, const std::vector<std::string>& args) = 0;
  // Unlike the handler of SmtLib1Parser this one is not marked noreturn, so a caller has to allow
  // for its return.
  virtual void handle_error(const char* message) = 0;
  virtual void push_let_namespace() = 0;
  virtual void pop_let_namespace() = 0;
  virtual const Term* make_term(const char* name, const DataType* type) = 0;
  virtual const Term* make_term(const char* name, const DataType* type, const std::vector<QNumber>& indices) = 0;
  virtual const Term* make_term(const char* name, const DataType* type, const std::vector<const Term*>& args) = 0;
  virtual const Term* make_term(const char* name, const DataType* type, const std::vector<QNumber>& indices,
                                const std::vector<const Term*>& args) = 0;
  virtual const Term* make_number_term(const char* text) = 0;
  // An SMT-LIB bit-vector literal fixes its own width: #b101 is 3 bits in base 2, and #xff is 8
  // bits in base 16.
  virtual const Term* make_number_term(const char* digits, std::uint64_t width, unsigned base) = 0;
  virtual const Term* make_fresh_variable(const DataType* type) = 0;
  virtual const Term* make_forall_term(const std::vector<const Term*>& vars, const Term* body) = 0;
  virtual const Term* make_exists_term(const std::vector<const Term*>& vars, const Term* body) = 0;
  // Returns nothing, so the term itself stays as built, and attributes such as :named have to be
  // recorded beside it.
  virtual void annotate_term(const Term* term, const Attributes& attrs) = 0;
  // SMT-LIB lets bind in parallel: (let ((x y) (y x)) ...) exchanges the two names. All the bound
  // terms must therefore be built before the first name of that let is defined.
  virtual void define_let_binding(const char* name, const Term* term, bool is_binder) = 0;
  virtual const DataType* make_sort(const char* name) = 0;
  // An indexed sort such as (_ BitVec 32) splits into the name BitVec and the indices {32}.
  virtual const DataType* make_sort(const char* name, const std::vector<std::uint64_t>& indices) = 0;
  virtual const DataType* make_parametric_sort(const char* name, const std::vector<const DataType*>& args) = 0;
  virtual const DataType* make_function_sort(const std::vector<const DataType*>& types) = 0;
  virtual void internal_set_parsed_terms(const std::vector<const Term*>& terms) = 0;
};

}  // namespace zolv
