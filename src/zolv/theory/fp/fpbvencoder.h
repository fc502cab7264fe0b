// Floating-point terms of one term manager translated into bit-vector and
// Boolean terms of another: IEEE 754 interchange patterns, three-bit rounding
// modes, and arithmetic as exact intermediate results rounded once (the
// textbook guard/round/sticky construction). Every word is sized from the
// formats at hand, so any format the term manager accepts rounds correctly.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/terms/symboltag.h"
#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/ieeefloat.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {
namespace fp {

class FpBvEncoder {
 public:
  class error : public Exception {
   public:
    using Exception::Exception;
  };

  // Both managers are borrowed; dst should fold constants (a private
  // manager with its simplifier on).
  FpBvEncoder(TermManager* src, TermManager* dst);
  ~FpBvEncoder();
  FpBvEncoder(const FpBvEncoder&) = delete;
  FpBvEncoder& operator=(const FpBvEncoder&) = delete;

  // The encoding of t (an atom, or a floating-point, rounding-mode or
  // bit-vector term of src). side receives exactly the constraints made by
  // this call, which must hold wherever the encoding is used.
  const Term* get_bv_encoding(const Term* t, std::vector<const Term*>* side);
  const Term* get_cached(const Term* t) const;
  // Forgets encodings back to the newest trail entry equal to t.
  void retract_upto(const Term* t);
  // Bit-vector terms of src that got fresh variables since the last call;
  // false (out untouched) when there are none.
  bool get_new_bv_terms(std::vector<const Term*>& out);
  // The trail's length, and the cache cut back to such a length (a popped
  // backtrack point takes the encodings made inside it).
  std::size_t trail_size() const { return d_trail.size(); }
  void retract_to_size(std::size_t n);

  void set_logger(Logger* logger);
  void set_termination_test(const TerminationTest* test) { d_termination = test; }
  void set_debug_flag(bool on) { d_debug = on; }

  // A Boolean-condition if-then-else over words named by a fresh ".fp.i"
  // constant with two defining side constraints (cached per call).
  const Term* enc_make_term_ite(const Term* c, const Term* a, const Term* b);

  // The five rounding-mode words, codes 0..4 (4: nearest, ties away).
  const Term* rounding_word(int code) const { return d_rounding[code]; }
  // The value of src's type that word, a numeral of dst, encodes: a
  // floating-point number (any NaN pattern reads as the canonical NaN, the
  // only one encodings hold) or a rounding mode; null for no such value.
  const Term* decode_value(const DataType* type, const Term* word);

 private:
  typedef IEEEFloat::format Format;
  typedef const Term* (FpBvEncoder::*Handler)(const Term*);

  // The pieces of a packed word.
  struct Unpacked {
    const Term *sign, *exp, *mant, *nan, *inf, *zero;
  };

  // Leaves and dispatch.
  const Term* encode(const Term* t);
  const Term* encode_constant(const Term* t);
  const Term* encode_number(const Term* t);
  const Term* encode_bv_constant(const Term* t);
  const Term* encode_rounding(const Term* t);
  const Term* encode_equality(const Term* t);
  const Term* encode_fp_equal(const Term* t);
  const Term* encode_lt(const Term* t);
  const Term* encode_le(const Term* t);
  const Term* encode_neg(const Term* t);
  const Term* encode_add(const Term* t);
  const Term* encode_sub(const Term* t);
  const Term* encode_mul(const Term* t);
  const Term* encode_div(const Term* t);
  const Term* encode_cast(const Term* t);
  const Term* encode_from_sbv(const Term* t);
  const Term* encode_from_ubv(const Term* t);
  const Term* encode_isnan(const Term* t);
  const Term* encode_isinf(const Term* t);
  const Term* encode_iszero(const Term* t);
  const Term* encode_issubnormal(const Term* t);
  const Term* encode_from_ieeebv(const Term* t);

  const Term* enc_add_sub(const Term* t, bool is_sub);
  // kind 0 less, 1 less or equal, 2 IEEE equality.
  const Term* enc_fp_comparison(const Term* t, int kind);

  // Word helpers over dst.
  std::uint64_t width(const Term* w) const;
  const Term* num(std::uint64_t v, std::uint64_t w);
  const Term* ones(std::uint64_t w);
  const Term* bit(const Term* w, std::uint64_t i);
  const Term* bits(const Term* w, std::uint64_t hi, std::uint64_t lo);
  const Term* zext(const Term* w, std::uint64_t n);
  const Term* sext(const Term* w, std::uint64_t n);
  const Term* sext_to(const Term* w, std::uint64_t n);
  const Term* resize(const Term* w, std::uint64_t n);
  const Term* cat(const Term* a, const Term* b);
  const Term* b_and(const Term* a, const Term* b);
  const Term* b_or(const Term* a, const Term* b);
  const Term* b_not(const Term* a);
  const Term* b_xor(const Term* a, const Term* b);
  const Term* is_eq(const Term* a, const Term* b);
  const Term* is_zero(const Term* a);
  const Term* is_ult(const Term* a, const Term* b);
  const Term* is_slt(const Term* a, const Term* b);
  const Term* mux(const Term* c, const Term* a, const Term* b);
  const Term* holds(const Term* c);

  // Shared building blocks.
  Format format_of(const Term* t) const;
  Unpacked unpack(const Term* x, const Format& f);
  const Term* enc_is_nan(const Term* x, const Format& f);
  const Term* nan_word(const Format& f);
  const Term* canonical_nan_side(const Term* k, const Format& f);
  // Shifts sig left until its top bit is 1 (a zero stays zero) and lowers
  // exp by the same amount; exp must be wide enough for that.
  void enc_normalize(const Term** exp, const Term** sig);
  // The correctly rounded pattern of (-1)^sign * sig * 2^(exp - (|sig|-1)),
  // exp a signed word; nan wins over inf, inf over the finite value.
  const Term* enc_do_rounding(const Term* rm, const Format& f, const Term* nan, const Term* inf, const Term* sign,
                              const Term* exp, const Term* sig);

  const Term* fresh(const char* prefix, std::uint64_t& counter, const DataType* type);
  void debug_track_term(const Term* u, const char* name);

  TermManager* d_src;
  TermManager* d_dst;
  Logger* d_logger;
  bool d_owns_logger = true;
  bool d_debug = false;
  const TerminationTest* d_termination = nullptr;
  hsh::HashMap<int, Handler> d_dispatch;
  const Term* d_rounding[5];
  hsh::HashMap<const Term*, const Term*> d_cache;
  std::vector<const Term*> d_side;
  hsh::HashMap<const Term*, const Term*> d_ite_cache;
  std::vector<const Term*> d_stack;
  std::vector<const Term*> d_trail;
  std::ostringstream d_name;
  std::uint64_t d_rounding_counter = 1, d_constant_counter = 1, d_ite_counter = 1;
  std::vector<const Term*> d_new_bv_terms;
};

}  // namespace fp
}  // namespace zolv
