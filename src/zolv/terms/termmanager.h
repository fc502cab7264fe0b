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
#include "zolv/utils/ieeefloat.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

// The forward declaration lets outshallowterm hold a manager pointer before the class body has
// been seen.
class TermManager;

// Carries a term together with the manager it belongs to, so that both reach the stream operator
// as one operand. It owns neither pointer, so both must outlive the insertion.
struct outshallowterm {
  const TermManager* mgr;
  const Term* term;
};
std::ostream& operator<<(std::ostream& out, const outshallowterm& o);

// Symbols are found by their parameters (a width, a format, a pair of types) in registries, and
// terms are then built from a symbol and its arguments. The recognisers run the other way: given a
// symbol, they recover the parameters it was made with. Identity is by pointer throughout, which
// is why a type or symbol from another manager has to be copied in before it can be compared or
// used here.
class TermManager {
 public:
  // Derives from Exception, so a handler for the base class catches it too.
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // Registry keys of the parametric interpreted symbols.
  struct BVIndex1 {
    std::uint64_t amount, width;
    // Amount goes in the upper half and width in the lower: amount 3 with width 8 gives 3 * 2^32 +
    // 8. Distinct pairs get distinct hashes while both values stay below 2^32.
    std::uint64_t hash() const { return (amount << 32) + width; }
    bool operator==(const BVIndex1&) const = default;
  };
  struct BVIndex2 {
    std::uint64_t x, y, z;
    // The fields sit 20 bits apart, while a width may reach 2^24, so large values run into their
    // neighbour: y = 0, z = 2^20 and y = 1, z = 0 hash alike. That costs a longer probe but no
    // wrong answer, because equality compares all three words.
    std::uint64_t hash() const { return z + (y << 20) + (x << 40); }
    bool operator==(const BVIndex2&) const = default;
  };
  // Equality compares the two pointers, so the key depends on each type having a single object in
  // this manager.
  struct ArrIndex {
    const DataType* index;
    const DataType* element;
    std::uint64_t hash() const
    {
      // Exclusive or is symmetric: swapping index and element gives the same hash, and an array
      // whose two types are equal hashes to 0. The fieldwise equality below keeps such keys apart.
      return reinterpret_cast<std::uintptr_t>(index) ^ reinterpret_cast<std::uintptr_t>(element);
    }
    bool operator==(const ArrIndex&) const = default;
  };
  // Where one side is a bit-vector, its exponent word is 0 and its
  // significand word holds the width.
  struct FPFormatCast {
    // The words form two pairs, f1 with f2 and f3 with f4. A floating-point format needs at least
    // 2 exponent bits, so an exponent word of 0 cannot be mistaken for a real format.
    std::uint64_t f1, f2, f3, f4;
    // Each pair is packed into one word and the two are added, so a cast and its reverse collide:
    // (8, 24, 11, 53) and (11, 53, 8, 24) both give 19 in the upper half and 77 in the lower.
    // Equality separates them.
    std::uint64_t hash() const { return ((f1 << 32) | f2) + ((f3 << 32) | f4); }
    bool operator==(const FPFormatCast&) const = default;
  };

  TermManager();
  // Virtual because the class is meant to be derived from through make_term, and a derived manager
  // may be deleted through a base pointer.
  virtual ~TermManager();
  // Symbols store the address of their manager in tag_owner, and the manager holds its universe,
  // signature and bank by raw pointer. A copy would share those objects and fail the owner test in
  // get_tag.
  TermManager(const TermManager&) = delete;
  TermManager& operator=(const TermManager&) = delete;

  virtual const Term* make_term(const Symbol* symbol, const std::vector<const Term*>& args);
  // Not virtual, unlike make_term: calling this one directly bypasses whatever a derived class
  // does in its override.
  const Term* do_make_term(const Symbol* symbol, const std::vector<const Term*>& args);
  void typecheck(const Symbol* symbol, const std::vector<const Term*>& args);
  void typecheck(const Term* t, const DataType* expected, const char* context);

  const Symbol* add_interpreted_symbol(const char* name, const DataType* type, SymbolTag::tag tag);
  SymbolTag::tag get_tag(const Symbol* s) const
  {
    // The tag is kept in the symbol itself, so the lookup needs no hashing. The owner test comes
    // first because a tag set by another manager must not be taken for one of ours; such a symbol
    // reads as UNKNOWN. The symbol is dereferenced, so it must not be null.
    return s->tag_owner == this ? static_cast<SymbolTag::tag>(s->tag) : SymbolTag::UNKNOWN;
  }

  void enable_typechecking(bool yes) { typechecking = yes; }
  void enable_simplifications(bool yes) { simplifications = yes; }
  // Installing a simplifier does not switch simplification on. The flag is separate and starts out
  // false, so enable_simplifications(true) is needed as well.
  void set_simplifier(TermSimplifier* s) { simplifier = s; }
  bool typechecking_enabled() const { return typechecking; }
  bool simplifications_enabled() const { return simplifications; }
  TermSimplifier* get_simplifier() const { return simplifier; }

  // The basic types are stored pointers, which lets callers test for them with a plain pointer
  // comparison.
  const DataType* get_bool_type() const { return bool_type; }
  const DataType* get_real_type() const { return real_type; }
  const DataType* get_int_type() const { return int_type; }
  const DataType* get_fprounding_type() const { return fprounding_type; }
  // Returns the stored term without building anything, so the truth constants can also be
  // recognised by pointer.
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
  // Shared form for two-argument terms whose symbol is already known; the last argument is the
  // name of the public builder on whose behalf it runs.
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
  // The subtype relation lives in the type universe, and the manager just forwards the question.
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
  // These five compare with the slots of the rounding table, whose order is that of the codes
  // taken by make_fprounding. Moving an entry would change both at once. A rounding symbol of
  // another manager does not match.
  bool is_fprounding_even(const Symbol* s) const { return s == rounding[0]; }
  bool is_fprounding_zero(const Symbol* s) const { return s == rounding[1]; }
  bool is_fprounding_plus_inf(const Symbol* s) const { return s == rounding[2]; }
  bool is_fprounding_minus_inf(const Symbol* s) const { return s == rounding[3]; }
  bool is_fprounding_away(const Symbol* s) const { return s == rounding[4]; }
  // Any of the five rounding-mode constants.
  bool is_fprounding_constant(const Symbol* s) const
  {
    // A variable of the rounding-mode type answers false here, although its type passes
    // is_fprounding_type. Code that needs a known mode must therefore test the symbol and not just
    // the type.
    return is_fprounding_even(s) || is_fprounding_zero(s) || is_fprounding_plus_inf(s) ||
           is_fprounding_minus_inf(s) || is_fprounding_away(s);
  }
  bool is_atom(const Term* t) const;
  // The out-parameters default to null here, so a caller that wants a plain yes or no can pass the
  // type alone.
  bool is_function_type(const DataType* t, std::vector<const DataType*>* args = nullptr,
                        const DataType** result = nullptr) const;
  bool is_array_type(const DataType* t, const DataType** index, const DataType** element) const;
  bool is_fprounding_type(const DataType* t) const { return t == fprounding_type; }
  bool is_bv_type(const DataType* t, unsigned long* width) const;
  // The width of a width type; a type without a registry entry is refused
  // with an error.
  unsigned long get_width_from_type(const DataType* w) const;
  bool is_fp_type(const DataType* t, unsigned long* e, unsigned long* s) const;

// Each entry of the list becomes one recogniser, using just the name column. The same list is
// expanded again further down into the symbol makers, so adding an entry declares both. Since it
// is included twice in this header, the list must not have an include guard.
#define ZOLV_BV1(name, word, tag, arity, result) bool is_##name(const Symbol* s, unsigned long* w) const;
#include "zolv/terms/termmanager_bv.def"
#undef ZOLV_BV1
  // Amount comes before width, as in BVIndex1. Both are unsigned long, so swapping them compiles
  // without a warning.
  bool is_bv_rotate_left(const Symbol* s, unsigned long* n, unsigned long* w) const;
  bool is_bv_rotate_right(const Symbol* s, unsigned long* n, unsigned long* w) const;
  bool is_bv_zero_extend(const Symbol* s, unsigned long* n, unsigned long* w) const;
  bool is_bv_sign_extend(const Symbol* s, unsigned long* n, unsigned long* w) const;
  bool is_bv_extract(const Symbol* s, unsigned long* msb, unsigned long* lsb, unsigned long* w) const;
  bool is_bv_concat(const Symbol* s, unsigned long* w1, unsigned long* w2) const;
  bool is_int_to_bv(const Symbol* s, unsigned long* w) const;
  bool is_int_from_ubv(const Symbol* s, unsigned long* w) const;
  // Whether ubv_to_int of width w was ever built (no symbol is made).
  bool has_int_from_ubv(unsigned long w) const;
  bool is_int_from_sbv(const Symbol* s, unsigned long* w) const;
  bool is_int_modular_congruence(const Symbol* s, QNumber* k) const;
// The symbol already takes the name s in the recognisers, so the significand is sig here; in the
// makers below the same number is called s.
#define ZOLV_FP1(name, word, tag, kind) bool is_##name(const Symbol* s, unsigned long* e, unsigned long* sig) const;
#include "zolv/terms/termmanager_fp.def"
#undef ZOLV_FP1
  bool is_fp_cast(const Symbol* s, unsigned long* e, unsigned long* sig, unsigned long* e2,
                  unsigned long* s2) const;
  bool is_fp_to_bv(const Symbol* s, unsigned long* e, unsigned long* sig, unsigned long* w) const;
  // The parameters follow the direction of the conversion: first the width of the source
  // bit-vector, then the format of the result. is_fp_to_bv has them the other way round.
  bool is_fp_from_ubv(const Symbol* s, unsigned long* w, unsigned long* e, unsigned long* sig) const;
  bool is_fp_from_sbv(const Symbol* s, unsigned long* w, unsigned long* e, unsigned long* sig) const;
  bool is_fp_as_ieeebv(const Symbol* s, unsigned long* e, unsigned long* sig) const;
  bool is_fp_from_ieeebv(const Symbol* s, unsigned long* e, unsigned long* sig) const;
  bool is_array_read(const Symbol* s, const DataType** index, const DataType** element) const;
  bool is_array_write(const Symbol* s, const DataType** index, const DataType** element) const;
  bool is_array_const(const Symbol* s, const DataType** index, const DataType** element) const;

  // Bit-vectors. Every bit-vector sort, declared or the result of an
  // operator, has a width from 1 to max_bv_width: a wider one could not be
  // blasted, and its term would be built before anything refused it.
  static constexpr unsigned long max_bv_width = 1ul << 24;
  // The width a + b (a * b with `product`) when it is a valid bit-vector
  // width; else raises the error that names it.
  static unsigned long bv_result_width(unsigned long a, unsigned long b, bool product = false);
  // Inverse of get_width_from_type: it yields the type that stands for the number w, which is not
  // the bit-vector sort that get_bv_type returns.
  const DataType* get_type_from_width(unsigned long w);
  const DataType* get_bv_type(unsigned long w);
#define ZOLV_BV1(name, word, tag, arity, result) const Symbol* make_##name##_symbol(unsigned long w);
#include "zolv/terms/termmanager_bv.def"
#undef ZOLV_BV1
  const Symbol* make_bv_rotate_left_symbol(unsigned long n, unsigned long w);
  const Symbol* make_bv_rotate_right_symbol(unsigned long n, unsigned long w);
  const Symbol* make_bv_zero_extend_symbol(unsigned long n, unsigned long w);
  const Symbol* make_bv_sign_extend_symbol(unsigned long n, unsigned long w);
  const Symbol* make_bv_extract_symbol(unsigned long msb, unsigned long lsb, unsigned long w);
  const Symbol* make_bv_concat_symbol(unsigned long w1, unsigned long w2);
  const Symbol* make_int_to_bv_symbol(unsigned long w);
  const Symbol* make_int_from_ubv_symbol(unsigned long w);
  const Symbol* make_int_from_sbv_symbol(unsigned long w);
  // The modulus is an arbitrary-precision number, so these symbols have their own pair of maps
  // keyed by QNumber and not one of the 64-bit width registries.
  const Symbol* make_int_modular_congruence_symbol(const QNumber& k);
  // The term builders take no width: it has to come from the type of the operands. The symbol
  // makers above need it spelled out because they see no operand.
  const Term* make_bv_not(const Term* t);
  const Term* make_bv_neg(const Term* t);
  const Term* make_bv_and(const Term* a, const Term* b);
  const Term* make_bv_or(const Term* a, const Term* b);
  const Term* make_bv_xor(const Term* a, const Term* b);
  const Term* make_bv_ult(const Term* a, const Term* b);
  const Term* make_bv_slt(const Term* a, const Term* b);
  const Term* make_bv_ule(const Term* a, const Term* b);
  const Term* make_bv_sle(const Term* a, const Term* b);
  const Term* make_bv_comp(const Term* a, const Term* b);
  const Term* make_bv_add(const Term* a, const Term* b);
  const Term* make_bv_sub(const Term* a, const Term* b);
  const Term* make_bv_mul(const Term* a, const Term* b);
  const Term* make_bv_udiv(const Term* a, const Term* b);
  const Term* make_bv_sdiv(const Term* a, const Term* b);
  const Term* make_bv_urem(const Term* a, const Term* b);
  const Term* make_bv_srem(const Term* a, const Term* b);
  const Term* make_bv_lshl(const Term* a, const Term* b);
  const Term* make_bv_lshr(const Term* a, const Term* b);
  const Term* make_bv_ashr(const Term* a, const Term* b);
  const Term* make_bv_rotate_left(unsigned long n, const Term* t);
  const Term* make_bv_rotate_right(unsigned long n, const Term* t);
  const Term* make_bv_zero_extend(unsigned long n, const Term* t);
  const Term* make_bv_sign_extend(unsigned long n, const Term* t);
  // Both bounds are inclusive, so the result has msb - lsb + 1 bits: msb 7 and lsb 4 select 4
  // bits.
  const Term* make_bv_extract(unsigned long msb, unsigned long lsb, const Term* t);
  const Term* make_bv_concat(const Term* a, const Term* b);
  // n copies of t side by side (n >= 1), built from O(log n) concatenations.
  const Term* make_bv_repeat(unsigned long n, const Term* t);
  // An integer operand carries no width, so the caller must state it. The two conversions back to
  // integers can read it off their argument.
  const Term* make_int_to_bv(unsigned long w, const Term* t);
  const Term* make_int_from_ubv(const Term* t);
  const Term* make_int_from_sbv(const Term* t);
  const Term* make_int_modular_congruence(const QNumber& k, const Term* a, const Term* b);
  const Term* make_bv_number(const QNumber& value, unsigned long w);
  const Term* make_bv_number(int value, unsigned long w);

  // Floating point. A format has at least 2 exponent bits and a significand
  // of at least 2 bits with the hidden one (`sb` counts it), and fits in a
  // bit-vector of e + sb bits; else the error that names the format.
  static void check_fp_format(unsigned long e, unsigned long sb);
  // The significand width s includes the hidden bit, so single precision is e = 8, s = 24 and
  // fills 8 + 24 = 32 bits. Passing 23, the number of stored fraction bits, would ask for a
  // different format.
  const DataType* get_fp_type(unsigned long e, unsigned long s);
  const Symbol* get_fprounding_even() const { return rounding[0]; }
  const Symbol* get_fprounding_zero() const { return rounding[1]; }
  const Symbol* get_fprounding_plus_inf() const { return rounding[2]; }
  const Symbol* get_fprounding_minus_inf() const { return rounding[3]; }
  const Symbol* get_fprounding_away() const { return rounding[4]; }
  // The make_ forms return the same stored symbols as the get_ forms and create nothing; they
  // differ in not being const.
  const Symbol* make_fprounding_even_symbol() { return rounding[0]; }
  const Symbol* make_fprounding_zero_symbol() { return rounding[1]; }
  const Symbol* make_fprounding_plus_inf_symbol() { return rounding[2]; }
  const Symbol* make_fprounding_minus_inf_symbol() { return rounding[3]; }
  const Symbol* make_fprounding_away_symbol() { return rounding[4]; }
  // The symbol is wrapped by make_constant, giving a term that can be passed as the rounding
  // argument of the arithmetic builders.
  const Term* make_fprounding_even() { return make_constant(rounding[0]); }
  const Term* make_fprounding_zero() { return make_constant(rounding[1]); }
  const Term* make_fprounding_plus_inf() { return make_constant(rounding[2]); }
  const Term* make_fprounding_minus_inf() { return make_constant(rounding[3]); }
  // Nearest, ties away from zero (code 4).
  const Term* make_fprounding_away() { return make_constant(rounding[4]); }
  // The rounding modes by code: 0 nearest even, 1 toward zero, 2 toward
  // +oo, 3 toward -oo, 4 nearest away; null for any other code.
  static constexpr int num_fproundings = 5;
  const Term* make_fprounding(int code)
  {
    // The range test must come before the indexing, since the table has exactly five slots. Code 2
    // picks rounding[2], the symbol make_fprounding_plus_inf uses; -1 and 5 give null, which the
    // caller has to check before using the result.
    return code >= 0 && code < num_fproundings ? make_constant(rounding[code]) : nullptr;
  }
  // Takes the bit pattern of the number, so there is nothing to round.
  const Term* make_fp_bits_number(const QNumber& bits, unsigned long e, unsigned long s);
  // A rational such as 1/10 has no exact binary representation, so this form needs a rounding mode
  // to choose a neighbour.
  const Term* make_fp_rat_number(const QNumber& value, unsigned long e, unsigned long s, const Term* rounding);
  const Term* make_fp_nan(unsigned long e, unsigned long s);
  const Term* make_fp_plus_inf(unsigned long e, unsigned long s);
  const Term* make_fp_minus_inf(unsigned long e, unsigned long s);
#define ZOLV_FP1(name, word, tag, kind) const Symbol* make_##name##_symbol(unsigned long e, unsigned long s);
#include "zolv/terms/termmanager_fp.def"
#undef ZOLV_FP1
  const Symbol* make_fp_cast_symbol(unsigned long e, unsigned long s, unsigned long e2, unsigned long s2);
  const Symbol* make_fp_to_bv_symbol(unsigned long e, unsigned long s, unsigned long w);
  const Symbol* make_fp_from_ubv_symbol(unsigned long w, unsigned long e, unsigned long s);
  const Symbol* make_fp_from_sbv_symbol(unsigned long w, unsigned long e, unsigned long s);
  const Symbol* make_fp_as_ieeebv_symbol(unsigned long e, unsigned long s);
  const Symbol* make_fp_from_ieeebv_symbol(unsigned long e, unsigned long s);
  // Uses a floating-point symbol with a registry of its own (FP_EQ_REG), separate from the
  // equality symbols behind make_equal.
  const Term* make_fp_equal(const Term* a, const Term* b);
  const Term* make_fp_lt(const Term* a, const Term* b);
  const Term* make_fp_le(const Term* a, const Term* b);
  const Term* make_fp_neg(const Term* t);
  // The rounding mode comes first, before the operands. Negation takes none, because flipping a
  // sign is exact.
  const Term* make_fp_add(const Term* r, const Term* a, const Term* b);
  const Term* make_fp_sub(const Term* r, const Term* a, const Term* b);
  const Term* make_fp_mul(const Term* r, const Term* a, const Term* b);
  const Term* make_fp_div(const Term* r, const Term* a, const Term* b);
  const Term* make_fp_isnan(const Term* t);
  const Term* make_fp_isinf(const Term* t);
  const Term* make_fp_iszero(const Term* t);
  const Term* make_fp_issubnormal(const Term* t);
  // Just the target format is passed; the source format is a property of the type of t.
  const Term* make_fp_cast(unsigned long e2, unsigned long s2, const Term* r, const Term* t);
  const Term* make_fp_from_sbv(unsigned long e, unsigned long s, const Term* r, const Term* t);
  const Term* make_fp_from_ubv(unsigned long e, unsigned long s, const Term* r, const Term* t);
  const Term* make_fp_to_bv(unsigned long w, const Term* r, const Term* t);
  const Term* make_fp_as_ieeebv(const Term* t);
  // The format must be given because a width does not determine it: 32 bits could be 8 + 24 or 5 +
  // 27. The opposite direction needs no numbers, since its argument already has a floating-point
  // type.
  const Term* make_fp_from_ieeebv(unsigned long e, unsigned long s, const Term* t);

  // Arrays
  const Symbol* make_array_read_symbol(const DataType* index, const DataType* element);
  const Symbol* make_array_write_symbol(const DataType* index, const DataType* element);
  const Symbol* make_array_const_symbol(const DataType* index, const DataType* element);
  const Term* make_array_read(const Term* a, const Term* i);
  const Term* make_array_write(const Term* a, const Term* i, const Term* v);
  // Takes the whole array type because v reveals the element type but says nothing about the index
  // type.
  const Term* make_array_const(const DataType* type, const Term* v);

  // Substitution inside this manager; copying from another one. The maps
  // receive every visited subterm, so a map kept by the caller is a memo.
  typedef hsh::HashMap<const Term*, const Term*> TermMap;
  // A map that has been through one call also holds the results for the subterms visited. It can
  // be passed again to extend the same substitution, but mixing it with different replacements
  // would return stale results.
  const Term* substitute(const Term* t, TermMap& subst, bool use_shared_marks, bool check_types);
  // The vectors run in parallel: from[i] is replaced by to[i]. The cache depends on both, so it
  // may be reused only with the same pairs.
  const Term* substitute(const Term* t, const std::vector<const Term*>& from, const std::vector<const Term*>& to,
                         TermMap& cache, bool use_shared_marks);
  const Term* substitute(const Term* t, const std::vector<const Term*>& from, const std::vector<const Term*>& to);
  // The source manager is const and is left as it was; the result belongs to this manager.
  const Term* copy_term(const TermManager& src, const Term* t);
  // The map is const here, so it supplies replacements but cannot hand the visited subterms back
  // to the caller.
  const Term* copy_term_with_subst(const TermManager& src, const Term* t, const TermMap& subst);
  void copy_terms(const TermManager& src, const std::vector<const Term*>& terms, std::vector<const Term*>& out,
                  bool use_shared_marks);
  void copy_symbols(const TermManager& src, const std::vector<const Symbol*>& symbols,
                    std::vector<const Symbol*>& out);
  void copy_types(const TermManager& src, const std::vector<const DataType*>& types,
                  std::vector<const DataType*>& out);

  // Garbage collection: everything not reachable from the roots (and the
  // standard signature) is deleted and leaves every registry.
  void gc(const std::vector<const Term*>& terms, const std::vector<const Symbol*>& symbols,
          const std::vector<const DataType*>& types);
  void free_symbol(const Symbol* s);
  void free_type(const DataType* t);
  const Term* debug_get_term(std::uint64_t id) const;

  // Held by every walk over this manager's terms (its own operations and the
  // printers), so that gc refuses to run under one.
  class WalkScope {
   public:
    // A counter and not a flag, because walks nest: with two scopes open it is 2, and when the
    // inner one ends it is still 1, so walk_running stays true. The manager can be const because
    // the counter is mutable.
    explicit WalkScope(const TermManager& m) : mgr(m) { ++mgr.walks_running; }
    // Running in the destructor, the decrement also happens when a walk is left by an exception. A
    // missed one would leave walk_running true for good.
    ~WalkScope() { --mgr.walks_running; }
    // A copy would decrement a second time for a single increment, and the count would reach zero
    // under a walk still in progress.
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

   private:
    const TermManager& mgr;
  };
  bool walk_running() const { return walks_running != 0; }

  TypeUniverse* get_type_universe() const { return universe; }
  Signature* get_signature() const { return signature; }
  TermBank* get_term_bank() const { return bank; }

  // When set, function types may not take Bool arguments.
  bool forbid_bool_function_args = true;
  // Lent to term walks, which leave every bit clear.
  std::vector<bool> shared_marks;

 private:
  friend class TermCopyCallback;
  void initialize_standard_signature();
  const DataType* function_type(std::initializer_list<const DataType*> args, const DataType* result);
  std::string type_word(const DataType* t) const;
  const Term* build(const Symbol* s, const char* builder, std::initializer_list<const Term*> args);
  bool both_int(const Term* a, const Term* b) const;

  struct QNumber_hash {
    std::uint64_t operator()(const QNumber& q) const { return q.hash(); }
  };
  using BvNumberKey = std::pair<unsigned long, QNumber>;
  // The width is part of the key because the same value at two widths is two different terms. The
  // values 1 at width 8 and 1 at width 16 get hashes that differ by 8.
  struct BvNumberKey_hash {
    std::uint64_t operator()(const BvNumberKey& k) const { return k.second.hash() * 31 + k.first; }
  };

  // Parameters to symbol, consulted first so that each tuple yields one
  // symbol; symbol to parameters, read by the recognisers.
  template <class K, class H>
  struct RegistryPair {
    // The two maps must describe the same set of symbols. A symbol about to be deleted has to
    // leave both, or a later lookup by parameters would return a dangling pointer.
    hsh::HashMap<K, const Symbol*, H> symbol_of;
    hsh::HashMap<const Symbol*, K> params_of;
    // Meant for a tuple that symbol_of does not hold yet: callers look there first and add a
    // symbol just after making it.
    void add(const K& k, const Symbol* s)
    {
      symbol_of.insert(std::make_pair(k, s));
      params_of.insert(std::make_pair(s, k));
    }
    // Null means that the symbol does not belong to this registry, which is how a recogniser
    // learns its answer. The result points into the map, so copy the parameters out before
    // anything is added.
    const K* params(const Symbol* s) const
    {
      // Saves hashing the symbol when no operator of this kind was ever registered. The answer
      // would be the same without it.
      if (params_of.empty()) return nullptr;
      auto it = params_of.find(s);
      return it == params_of.end() ? nullptr : &it->second;
    }
  };
  typedef RegistryPair<std::uint64_t, hsh::hash<std::uint64_t>> WidthRegistry;
  typedef RegistryPair<BVIndex1, Hasher<BVIndex1>> BVIndex1Registry;
  typedef RegistryPair<BVIndex2, Hasher<BVIndex2>> BVIndex2Registry;
  typedef RegistryPair<IEEEFloat::format, Hasher<IEEEFloat::format>> FormatRegistry;
  typedef RegistryPair<FPFormatCast, Hasher<FPFormatCast>> CastRegistry;
  // One-way, unlike the registries above: there is no map from symbol back to types. The array
  // recogniser is given a tag and an argument position instead, so it can work from the symbol
  // itself.
  typedef hsh::HashMap<ArrIndex, const Symbol*, Hasher<ArrIndex>> ArrayRegistry;

  // Operators with a single width share one array indexed by their distance from BV_NOT. This
  // relies on SymbolTag keeping the tags from BV_NOT to BV_ASHR contiguous.
  static constexpr int BV_ONE_WIDTH_FIRST = SymbolTag::BV_NOT;
  // The + 1 makes the range inclusive: tags 10 to 29 would need 20 slots. A tag inserted between
  // the two ends enlarges the array by itself, while one placed outside would index past it.
  static constexpr int BV_ONE_WIDTH_COUNT = SymbolTag::BV_ASHR - SymbolTag::BV_NOT + 1;
  // Slots of bv_index2. Its size is a literal, as are those of bv_index1, int_conversions and
  // arrays, so a new entry in one of these enums needs the array size raised too.
  enum { EXTRACT_REG, CONCAT_REG };
  enum { ROL_REG, ROR_REG, ZEXT_REG, SEXT_REG };
  // The signed conversion comes before the unsigned one here, the reverse of the order in which
  // the public methods are declared. Use the names, not positions.
  enum { INT_TO_BV_REG, INT_FROM_SBV_REG, INT_FROM_UBV_REG };
  // The last enumerator equals the number of registries before it and sizes fp_format_ops, so a
  // new operator must go in front of it. CAST_REG_COUNT does the same for fp_casts.
  enum { FP_EQ_REG, FP_LT_REG, FP_LE_REG, FP_NEG_REG, FP_ADD_REG, FP_SUB_REG, FP_MUL_REG, FP_DIV_REG,
         FP_ISNAN_REG, FP_ISINF_REG, FP_ISZERO_REG, FP_ISSUBNORMAL_REG, FP_FORMAT_REG_COUNT };
  enum { CAST_REG, TO_BV_REG, FROM_UBV_REG, FROM_SBV_REG, AS_IEEEBV_REG, FROM_IEEEBV_REG, CAST_REG_COUNT };
  enum { ARRAY_READ_REG, ARRAY_WRITE_REG, ARRAY_CONST_REG };

  static std::uint64_t bit_length(const QNumber& v);
  const Symbol* make_one_width_symbol(SymbolTag::tag tag, unsigned long w);
  const Symbol* make_bv_symbol(const char* word, SymbolTag::tag tag, unsigned long w, unsigned arity,
                               WidthRegistry& reg, const DataType* result);
  const Symbol* make_bv_symbol(const char* word, SymbolTag::tag tag, unsigned long n, unsigned long w,
                               unsigned arity, BVIndex1Registry& reg, const DataType* result);
  // The three overloads are told apart by the registry type, and each has as many out-parameters
  // as its key has words.
  bool is_bv_symbol(const Symbol* s, const WidthRegistry& reg, unsigned long* w) const;
  bool is_bv_symbol(const Symbol* s, const BVIndex1Registry& reg, unsigned long* a, unsigned long* b) const;
  bool is_bv_symbol(const Symbol* s, const BVIndex2Registry& reg, unsigned long* a, unsigned long* b,
                    unsigned long* c) const;
  bool is_fp_symbol(const FormatRegistry& reg, const Symbol* s, unsigned long* e, unsigned long* sig) const;
  const Symbol* make_fp_symbol(const char* word, SymbolTag::tag tag, int kind, FormatRegistry& reg,
                               unsigned long e, unsigned long s);
  // The flag separates conversions that take a rounding mode, such as the cast between formats,
  // from the IEEE bit reinterpretations, which take none.
  const Symbol* make_cast_symbol(const char* word, SymbolTag::tag tag, CastRegistry& reg, const FPFormatCast& k,
                                 const DataType* arg, const DataType* result, bool rounded);
  const Symbol* make_array_symbol(const char* word, SymbolTag::tag tag, int which, const DataType* index,
                                  const DataType* element);
  bool is_array_symbol(const Symbol* s, SymbolTag::tag tag, int arg, const DataType** index,
                       const DataType** element) const;
  unsigned long bv_width_of(const Term* t, const char* what) const;
  void fp_format_of(const Term* t, unsigned long* e, unsigned long* s) const;
  const Term* make_bv1(SymbolTag::tag tag, const char* builder, const Term* t);
  const Term* make_bv2(SymbolTag::tag tag, const char* builder, const Term* a, const Term* b);
  const Term* make_fp_unary(SymbolTag::tag tag, const char* builder, const Term* t);
  const Term* make_fp_binary(SymbolTag::tag tag, const char* builder, const Term* a, const Term* b);
  const Term* make_fp_rounded(SymbolTag::tag tag, const char* builder, const Term* r, const Term* a, const Term* b);
  const Term* make_plain_number(const std::string& name, const DataType* type, const QNumber& value);

  // These pointers and the symbols and terms below have no initialiser here, so the constructor
  // must set them before a getter or builder is used.
  TypeUniverse* universe;
  Signature* signature;
  TermBank* bank;
  const DataType *bool_type, *real_type, *int_type, *array_type, *bitvec_type, *fprounding_type, *fp_type;
  // Widths and formats are each kept in two opposite maps, one to find the type and one to decode
  // it. An entry must be added to or removed from both together.
  hsh::HashMap<std::uint64_t, const DataType*> width_types;
  hsh::HashMap<const DataType*, std::uint64_t> type_widths;
  hsh::HashMap<IEEEFloat::format, const DataType*, Hasher<IEEEFloat::format>> format_types;
  hsh::HashMap<const DataType*, IEEEFloat::format> type_formats;
  hsh::HashMap<std::string, const DataType*> simple_types;
  // Not what get_tag reads: that takes the tag from the symbol, so the two records have to agree.
  hsh::HashMap<const Symbol*, SymbolTag::tag> tags;
  const Symbol *s_true, *s_false, *s_not, *s_and, *s_or, *s_iff;
  // Addition, multiplication, comparison and equality exist once over rationals and once over
  // integers, because a symbol has one fixed type. The builders have to choose between the sets by
  // the types of their operands.
  const Symbol *s_plus_rat, *s_times_rat, *s_leq_rat, *s_eq_rat;
  const Symbol *s_plus_int, *s_times_int, *s_leq_int, *s_eq_int, *s_floor;
  const Term *true_term, *false_term;
  // The set answers whether a symbol is an equality at all, and the map finds the one for a given
  // type. If-then-else symbols are kept in the same way.
  hsh::HashSet<const Symbol*> equality_symbols;
  hsh::HashMap<const DataType*, const Symbol*> equality_by_type;
  hsh::HashSet<const Symbol*> ite_symbols;
  hsh::HashMap<const DataType*, const Symbol*> ite_by_type;
  // Numerals are ordinary symbols whose value is recorded here; a numeral missing from this map
  // could not be recognised as a number.
  hsh::HashMap<const Symbol*, QNumber> numbers;
  // Holds finished terms by value. Like the bit-vector cache below, it must lose an entry when
  // that term is deleted, or the next request would return freed memory.
  hsh::HashMap<QNumber, const Term*, QNumber_hash> number_cache;
  // The bit-blasting encoders make the same few constants millions of
  // times; the cache skips building the numeral's name and looking it up.
  hsh::HashMap<BvNumberKey, const Term*, BvNumberKey_hash> bv_number_cache;
  hsh::HashMap<QNumber, const Symbol*, Hasher<QNumber>> congruence_symbol_of;
  hsh::HashMap<const Symbol*, QNumber> congruence_modulus_of;
  BVIndex2Registry bv_index2[2];
  WidthRegistry bv_one_width[BV_ONE_WIDTH_COUNT];
  BVIndex1Registry bv_index1[4];
  ArrayRegistry arrays[3];
  // Indexed by rounding code, 0 to 4; the getters, recognisers and make_fprounding all depend on
  // this order.
  const Symbol* rounding[5];
  FormatRegistry fp_format_ops[FP_FORMAT_REG_COUNT];
  CastRegistry fp_casts[CAST_REG_COUNT];
  WidthRegistry int_conversions[3];
  // Working buffers kept between calls to avoid repeated allocation. Their contents last until the
  // next use, so no reference to them should be held across another build.
  std::vector<const DataType*> scratch_types;
  std::vector<const Term*> scratch_args;
  const char* current_builder;
  std::ostringstream scratch_name;
  // Checking is on and simplification off until the caller says otherwise.
  bool typechecking = true;
  bool simplifications = false;
  TermSimplifier* simplifier = nullptr;
  std::uint32_t fresh_counter = 1;
  // Mutable so that a walk over a const manager can still register itself through WalkScope.
  mutable int walks_running = 0;
};

// Sets the manager's simplification flag for a scope and puts the old one
// back on every way out.
class SimplificationsScope {
 public:
  // The old flag is read in the initialiser list, which runs before the body overwrites it. Scopes
  // therefore nest: inside an outer scope that set true, an inner one passing false saves true and
  // restores it at its end.
  SimplificationsScope(TermManager* m, bool on) : mgr(m), saved(m->simplifications_enabled())
  {
    mgr->enable_simplifications(on);
  }
  // Restores the saved value whatever happened in between, so a call to enable_simplifications
  // inside the scope does not outlast it. The manager must still exist at this point.
  ~SimplificationsScope() { mgr->enable_simplifications(saved); }
  // A copy would restore the flag a second time, possibly after other code had changed it.
  SimplificationsScope(const SimplificationsScope&) = delete;
  SimplificationsScope& operator=(const SimplificationsScope&) = delete;

 private:
  TermManager* mgr;
  bool saved;
};

}  // namespace zolv
