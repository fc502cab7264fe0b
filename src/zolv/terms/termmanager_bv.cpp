// Bit-vector operators, the integer conversions and the modular congruence:
// one interpreted symbol per operator and parameter tuple, made on first
// request and kept in the operator's registry pair.
#include <gmpxx.h>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"

namespace zolv {

namespace {

// Makes bit-vector types, numerals and operator terms, and recognises operator symbols. A term
// builder reads the width from its argument's type, gets the symbol for the operator and its
// parameters, and passes both to build. Symbol makers search the operator's registry and create a
// symbol only on a miss; the recognisers use the same registries from symbol back to parameters. A
// width is itself represented by a type, so the two maps between widths and types have to be
// filled together.
enum ResultKind { NONE, BOOL, BV1 };

// Row for an operator whose only parameter is a width. A result of NONE means the result has the
// operand type, BOOL a truth value and BV1 a vector of one bit.
struct OneWidthOp {
  const char* word;
  unsigned arity;
  ResultKind result;
};

// Indexed by tag minus BV_ONE_WIDTH_FIRST, so the entries of the .def file must stand in the order
// of those tags; a swapped entry would give an operator the word, arity and result of another.
const OneWidthOp one_width_ops[] = {
#define ZOLV_BV1(name, word, tag, arity, result) {word, arity, result},
#include "zolv/terms/termmanager_bv.def"
#undef ZOLV_BV1
};

// Joins the word and the parameters with underscores: bvextract with {7, 0, 32} becomes
// bvextract_7_0_32.
std::string name_of(const char* word, std::initializer_list<std::uint64_t> params)
{
  std::string n = word;
  for (std::uint64_t p : params) {
    n += '_';
    n += std::to_string(p);
  }
  return n;
}

}  // namespace

std::uint64_t TermManager::bit_length(const QNumber& v)
{
  if (v == 0L) return 0;
  mpz_class n = v.to_mpq().get_num();
  return mpz_sizeinbase(n.get_mpz_t(), 2);
}

// Represents the width w as a type named by its decimal digits. width_types finds that type again
// and type_widths leads back from it to the number, which is_bv_type depends on. The range of w is
// not checked here but in get_bv_type.
const DataType* TermManager::get_type_from_width(unsigned long w)
{
  auto it = width_types.find(w);
  if (it != width_types.end()) return it->second;
  const DataType* t = universe->make_type(std::to_string(w));
  width_types.insert(std::make_pair(std::uint64_t(w), t));
  type_widths.insert(std::make_pair(t, std::uint64_t(w)));
  return t;
}

// Gives the width of a concatenation or extension (sum) or of a repetition (product) and throws
// unless it lies between 1 and max_bv_width.
unsigned long TermManager::bv_result_width(unsigned long a, unsigned long b, bool product)
{
  // In 128 bits neither the sum nor the product of two widths wraps.
  unsigned __int128 w = product ? static_cast<unsigned __int128>(a) * b : static_cast<unsigned __int128>(a) + b;
  if (w == 0) throw error("bit-vector width 0: a bit-vector has at least one bit");
  if (w > max_bv_width) {
    // std::to_string has no overload for 128 bits, so the digits are taken from the lowest up and
    // each is put in front: 305 grows as 5, 05, 305.
    std::string digits;
    for (; w; w /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
    throw error("bit-vector width " + digits + " exceeds the limit " + std::to_string(max_bv_width));
  }
  return static_cast<unsigned long>(w);
}

const DataType* TermManager::get_bv_type(unsigned long w)
{
  // Called only for its throw: w + 0 is w, so a bad width is reported in the same words as a bad
  // derived width.
  if (w == 0 || w > max_bv_width) bv_result_width(w, 0);
  const DataType* wt = get_type_from_width(w);
  // scratch_types is a shared buffer, so it is cleared and filled only after the width type has
  // been obtained, right before it is used.
  scratch_types.clear();
  scratch_types.push_back(bitvec_type);
  scratch_types.push_back(wt);
  return universe->make_type(scratch_types);
}

// width may be null if only the yes or no matters. On false it is not written, so a caller has to
// test the result before reading it.
bool TermManager::is_bv_type(const DataType* t, unsigned long* width) const
{
  const auto& c = t->get_components();
  if (c.size() != 2 || c[0] != bitvec_type) return false;
  // A (BitVec, X) made by hand with X not a width type is no bit-vector.
  auto it = type_widths.find(c[1]);
  if (it == type_widths.end()) return false;
  if (width) *width = it->second;
  return true;
}

// Takes the bare width type, the second component of a bit-vector type, and not the bit-vector
// type that is_bv_type takes apart.
unsigned long TermManager::get_width_from_type(const DataType* w) const
{
  auto it = type_widths.find(w);
  if (it == type_widths.end()) throw error("type " + w->to_str() + " is not a bit-vector width");
  return it->second;
}

// Maker for operators with the width as sole parameter. A null result means the operator returns
// its operand type; arity 1 gives a unary type, another value a binary type with two equal
// operands.
const Symbol* TermManager::make_bv_symbol(const char* word, SymbolTag::tag tag, unsigned long w, unsigned arity,
                                          WidthRegistry& reg, const DataType* result)
{
  auto it = reg.symbol_of.find(w);
  if (it != reg.symbol_of.end()) return it->second;
  const DataType* A = get_bv_type(w);
  const DataType* type = arity == 1 ? function_type({A}, result ? result : A) : function_type({A, A}, result ? result : A);
  const Symbol* s = add_interpreted_symbol(name_of(word, {w}).c_str(), type, tag);
  reg.add(w, s);
  return s;
}

// Overload for operators with an amount n beside the operand width w. Key and name both put n
// first: rotating 8 bits left by 3 has the key {3, 8} and the name bvrol_3_8.
const Symbol* TermManager::make_bv_symbol(const char* word, SymbolTag::tag tag, unsigned long n, unsigned long w,
                                          unsigned arity, BVIndex1Registry& reg, const DataType* result)
{
  BVIndex1 key{n, w};
  auto it = reg.symbol_of.find(key);
  if (it != reg.symbol_of.end()) return it->second;
  const DataType* A = get_bv_type(w);
  const DataType* type = arity == 1 ? function_type({A}, result ? result : A) : function_type({A, A}, result ? result : A);
  const Symbol* s = add_interpreted_symbol(name_of(word, {n, w}).c_str(), type, tag);
  reg.add(key, s);
  return s;
}

const Symbol* TermManager::make_one_width_symbol(SymbolTag::tag tag, unsigned long w)
{
  // One offset selects both the table row and the registry, and the generated recognisers use it
  // as well, so these arrays must all follow the tag order.
  const OneWidthOp& op = one_width_ops[tag - BV_ONE_WIDTH_FIRST];
  const DataType* result = nullptr;
  if (op.result == BOOL) result = bool_type;
  if (op.result == BV1) result = get_bv_type(1);
  return make_bv_symbol(op.word, tag, w, op.arity, bv_one_width[tag - BV_ONE_WIDTH_FIRST], result);
}

// The .def file is expanded again with another meaning of ZOLV_BV1: first for the table rows, here
// for the symbol makers and further down for the recognisers. A new entry thus gets all three, but
// not a term builder.
#define ZOLV_BV1(name, word, tag, arity, result) \
  const Symbol* TermManager::make_##name##_symbol(unsigned long w) { return make_one_width_symbol(SymbolTag::tag, w); }
#include "zolv/terms/termmanager_bv.def"
#undef ZOLV_BV1

// n is kept as given and not reduced modulo w, so on 8 bits the rotations by 1 and by 9 are two
// different symbols.
const Symbol* TermManager::make_bv_rotate_left_symbol(unsigned long n, unsigned long w)
{
  return make_bv_symbol("bvrol", SymbolTag::BV_ROL, n, w, 1, bv_index1[ROL_REG], nullptr);
}

const Symbol* TermManager::make_bv_rotate_right_symbol(unsigned long n, unsigned long w)
{
  return make_bv_symbol("bvror", SymbolTag::BV_ROR, n, w, 1, bv_index1[ROR_REG], nullptr);
}

// n counts the added bits, not the final width: n = 24 on w = 8 gives 32 bits. The result type is
// computed as an argument, so the sum is checked on every call, even if the symbol already exists.
const Symbol* TermManager::make_bv_zero_extend_symbol(unsigned long n, unsigned long w)
{
  return make_bv_symbol("bvzext", SymbolTag::BV_ZEXT, n, w, 1, bv_index1[ZEXT_REG], get_bv_type(bv_result_width(w, n)));
}

const Symbol* TermManager::make_bv_sign_extend_symbol(unsigned long n, unsigned long w)
{
  return make_bv_symbol("bvsext", SymbolTag::BV_SEXT, n, w, 1, bv_index1[SEXT_REG], get_bv_type(bv_result_width(w, n)));
}

// Both ends belong to the range, so msb 7 and lsb 4 give 7 - 4 + 1 = 4 bits. That lsb <= msb < w
// holds is checked in make_bv_extract; a direct caller has to see to it.
const Symbol* TermManager::make_bv_extract_symbol(unsigned long msb, unsigned long lsb, unsigned long w)
{
  BVIndex2Registry& reg = bv_index2[EXTRACT_REG];
  BVIndex2 key{msb, lsb, w};
  auto it = reg.symbol_of.find(key);
  if (it != reg.symbol_of.end()) return it->second;
  const DataType* A = get_bv_type(w);
  const DataType* R = get_bv_type(msb - lsb + 1);
  const Symbol* s =
      add_interpreted_symbol(name_of("bvextract", {msb, lsb, w}).c_str(), function_type({A}, R), SymbolTag::BV_EXTRACT);
  reg.add(key, s);
  return s;
}

const Symbol* TermManager::make_bv_concat_symbol(unsigned long w1, unsigned long w2)
{
  BVIndex2Registry& reg = bv_index2[CONCAT_REG];
  // The third field only fills the key's three places, as w1 and w2 already identify the symbol;
  // is_bv_concat does not report it.
  BVIndex2 key{w1, w2, w1 + w2};
  auto it = reg.symbol_of.find(key);
  if (it != reg.symbol_of.end()) return it->second;
  const DataType* A = get_bv_type(w1);
  const DataType* B = get_bv_type(w2);
  const DataType* R = get_bv_type(bv_result_width(w1, w2));
  const Symbol* s =
      add_interpreted_symbol(name_of("bvconcat", {w1, w2}).c_str(), function_type({A, B}, R), SymbolTag::BV_CONCAT);
  reg.add(key, s);
  return s;
}

// Not built by make_bv_symbol, which gives its operands a bit-vector type: here the operand is an
// integer and w is the width of the result.
const Symbol* TermManager::make_int_to_bv_symbol(unsigned long w)
{
  WidthRegistry& reg = int_conversions[INT_TO_BV_REG];
  auto it = reg.symbol_of.find(w);
  if (it != reg.symbol_of.end()) return it->second;
  const DataType* R = get_bv_type(w);
  const Symbol* s = add_interpreted_symbol(name_of("int2bv", {w}).c_str(), function_type({int_type}, R),
                                           SymbolTag::INT_TO_BV);
  reg.add(w, s);
  return s;
}

// Here w is the width of the operand, and int_type replaces the default result type.
const Symbol* TermManager::make_int_from_ubv_symbol(unsigned long w)
{
  return make_bv_symbol("ubv2int", SymbolTag::INT_FROM_UBV, w, 1, int_conversions[INT_FROM_UBV_REG], int_type);
}

const Symbol* TermManager::make_int_from_sbv_symbol(unsigned long w)
{
  return make_bv_symbol("sbv2int", SymbolTag::INT_FROM_SBV, w, 1, int_conversions[INT_FROM_SBV_REG], int_type);
}

// The modulus is part of the symbol, not an argument, so each k has its own binary predicate over
// the integers, such as int_mod_congr_8.
const Symbol* TermManager::make_int_modular_congruence_symbol(const QNumber& k)
{
  auto it = congruence_symbol_of.find(k);
  if (it != congruence_symbol_of.end()) return it->second;
  // Zero, negative and fractional moduli stop here, before a symbol is added or either map is
  // touched.
  if (!k.is_integer() || !(k > 0L)) throw Exception("invalid modulus in make_int_modular_congruence_symbol: " + k.to_str());
  std::string name = "int_mod_congr_" + k.to_str();
  const Symbol* s =
      add_interpreted_symbol(name.c_str(), function_type({int_type, int_type}, bool_type), SymbolTag::INT_MOD_CONGR);
  // Both directions are stored together: this maker searches by modulus, is_int_modular_congruence
  // by symbol.
  congruence_symbol_of.insert(std::make_pair(k, s));
  congruence_modulus_of.insert(std::make_pair(s, k));
  return s;
}

// Reads the width from the output type of t's symbol, or throws if that is no bit-vector type.
// what serves only the wording of the message.
unsigned long TermManager::bv_width_of(const Term* t, const char* what) const
{
  unsigned long w;
  if (!is_bv_type(t->symbol->get_output_type(), &w))
    throw error("type error. term " + t->to_shallow_str() + " is not a " + what);
  return w;
}

const Term* TermManager::make_bv1(SymbolTag::tag tag, const char* builder, const Term* t)
{
  const Symbol* s = make_one_width_symbol(tag, bv_width_of(t, "bit-vector"));
  return build(s, builder, {t});
}

// The width comes from a alone; nothing in this function compares it with the type of b.
const Term* TermManager::make_bv2(SymbolTag::tag tag, const char* builder, const Term* a, const Term* b)
{
  const Symbol* s = make_one_width_symbol(tag, bv_width_of(a, "bit vector"));
  return build(s, builder, {a, b});
}

const Term* TermManager::make_bv_not(const Term* t) { return make_bv1(SymbolTag::BV_NOT, "make_bv_not", t); }
const Term* TermManager::make_bv_neg(const Term* t) { return make_bv1(SymbolTag::BV_NEG, "make_bv_neg", t); }

// The name is both pasted and turned into a string: bv_add defines make_bv_add and passes
// "make_bv_add" to build. These builders are listed by hand, so a new binary operator needs a line
// here besides its entry in the .def file.
#define ZOLV_BV_BINARY(name, tag)                                 \
  const Term* TermManager::make_##name(const Term* a, const Term* b) \
  {                                                                  \
    return make_bv2(SymbolTag::tag, "make_" #name, a, b);            \
  }
ZOLV_BV_BINARY(bv_and, BV_AND)
ZOLV_BV_BINARY(bv_or, BV_OR)
ZOLV_BV_BINARY(bv_xor, BV_XOR)
ZOLV_BV_BINARY(bv_ult, BV_ULT)
ZOLV_BV_BINARY(bv_slt, BV_SLT)
ZOLV_BV_BINARY(bv_ule, BV_ULE)
ZOLV_BV_BINARY(bv_sle, BV_SLE)
ZOLV_BV_BINARY(bv_comp, BV_COMP)
ZOLV_BV_BINARY(bv_add, BV_ADD)
ZOLV_BV_BINARY(bv_sub, BV_SUB)
ZOLV_BV_BINARY(bv_mul, BV_MUL)
ZOLV_BV_BINARY(bv_udiv, BV_UDIV)
ZOLV_BV_BINARY(bv_sdiv, BV_SDIV)
ZOLV_BV_BINARY(bv_urem, BV_UREM)
ZOLV_BV_BINARY(bv_srem, BV_SREM)
ZOLV_BV_BINARY(bv_lshl, BV_LSHL)
ZOLV_BV_BINARY(bv_lshr, BV_LSHR)
ZOLV_BV_BINARY(bv_ashr, BV_ASHR)
#undef ZOLV_BV_BINARY

const Term* TermManager::make_bv_rotate_left(unsigned long n, const Term* t)
{
  return build(make_bv_rotate_left_symbol(n, bv_width_of(t, "bit-vector")), "make_bv_rotate_left", {t});
}

const Term* TermManager::make_bv_rotate_right(unsigned long n, const Term* t)
{
  return build(make_bv_rotate_right_symbol(n, bv_width_of(t, "bit-vector")), "make_bv_rotate_right", {t});
}

const Term* TermManager::make_bv_zero_extend(unsigned long n, const Term* t)
{
  return build(make_bv_zero_extend_symbol(n, bv_width_of(t, "bit-vector")), "make_bv_zero_extend", {t});
}

const Term* TermManager::make_bv_sign_extend(unsigned long n, const Term* t)
{
  return build(make_bv_sign_extend_symbol(n, bv_width_of(t, "bit-vector")), "make_bv_sign_extend", {t});
}

const Term* TermManager::make_bv_extract(unsigned long msb, unsigned long lsb, const Term* t)
{
  auto range = [&] { return "[" + std::to_string(msb) + ":" + std::to_string(lsb) + "]"; };
  // Together with the test of msb against w this bounds both ends, since lsb <= msb < w follows.
  // On 8 bits [7:0] passes, [8:0] is too large and [2:3] is empty.
  if (msb < lsb) throw Exception("bv extraction of an empty range: " + range());
  unsigned long w = bv_width_of(t, "bit-vector");
  if (msb >= w)
    throw Exception("range too large in bv extraction. arg has width " + std::to_string(w) + ", but range is " + range());
  return build(make_bv_extract_symbol(msb, lsb, w), "make_bv_extract", {t});
}

// Each width is read from its own argument because, unlike the operands of make_bv2, the two may
// differ.
const Term* TermManager::make_bv_concat(const Term* a, const Term* b)
{
  unsigned long w1 = bv_width_of(a, "bit vector");
  unsigned long w2 = bv_width_of(b, "bit vector");
  return build(make_bv_concat_symbol(w1, w2), "make_bv_concat", {a, b});
}

const Term* TermManager::make_bv_repeat(unsigned long n, const Term* t)
{
  unsigned long w = bv_width_of(t, "bit-vector");
  if (n == 0) throw error("repeat count 0: the result would have no bits");
  // Called for its check alone, before a term is made. No intermediate term gets wider than n * w,
  // as the largest power of two reached is at most n.
  bv_result_width(n, w, true);
  // Binary powers: copies of t doubled, joined where n has a one bit.
  const Term* r = nullptr;
  // For n = 5, r starts as t, p grows to 2 and then 4 copies, and the last one bit joins 1 + 4 = 5
  // copies. The exit comes before the next doubling, so no wider term is built in vain. The order
  // of joining is free since all pieces are copies of t.
  for (const Term* p = t;; p = make_bv_concat(p, p)) {
    if (n & 1) r = r ? make_bv_concat(r, p) : p;
    n >>= 1;
    if (n == 0) break;
  }
  return r;
}

const Term* TermManager::make_int_to_bv(unsigned long w, const Term* t)
{
  return build(make_int_to_bv_symbol(w), "make_int_to_bv", {t});
}

const Term* TermManager::make_int_from_ubv(const Term* t)
{
  return build(make_int_from_ubv_symbol(bv_width_of(t, "bit vector")), "make_int_fromubv", {t});
}

const Term* TermManager::make_int_from_sbv(const Term* t)
{
  return build(make_int_from_sbv_symbol(bv_width_of(t, "bit vector")), "make_int_fromsbv", {t});
}

const Term* TermManager::make_int_modular_congruence(const QNumber& k, const Term* a, const Term* b)
{
  return build(make_int_modular_congruence_symbol(k), "make_int_modular_congruence", {a, b});
}

// Finds or creates the constant whose name spells a number; bit-vector and floating-point numerals
// both end here. An existing symbol is reused only if its type and its recorded value both agree.
const Term* TermManager::make_plain_number(const std::string& name, const DataType* type, const QNumber& value)
{
  const Symbol* s = signature->get_symbol(name);
  if (s) {
    if (s->type != type)
      throw error("a symbol for " + name + " already exists, but it has the wrong type: " + s->type->to_str());
    // A declared constant of the same name and type is never taken for the
    // number: it would turn the constant into a free variable.
    auto n = numbers.find(s);
    if (n == numbers.end() || !(n->second == value))
      throw error("a symbol for " + name + " already exists, but it is not a number");
  } else {
    s = signature->add_symbol(name, type);
    // This entry is what marks the symbol as a number; without it the next request for the same
    // name would be refused by the test above.
    numbers[s] = value;
  }
  return bank->make_term(s, nullptr);
}

const Term* TermManager::make_bv_number(const QNumber& value, unsigned long w)
{
  // With typechecking off these tests are skipped, and the caller has to supply an integer from 0
  // to 2^w - 1. For w = 8, 255 has 8 bits and passes while 256 has 9 and is refused.
  if (typechecking) {
    if (!value.is_integer()) throw error("can't make a bv number from a fractional number: " + value.to_str());
    if (value < QNumber(0L)) throw error("can't make a bv number from a negative number: " + value.to_str());
    if (bit_length(value) > w)
      throw Exception("the number " + value.to_str() + " doesn't fit in " + std::to_string(w) + " bits");
  }
  // The width belongs to the key because equal values of different widths are different terms,
  // named for example 5_8 and 5_16. A hit saves forming the name and searching the signature.
  BvNumberKey key(w, value);
  auto c = bv_number_cache.find(key);
  if (c != bv_number_cache.end()) return c->second;
  const Term* t = make_plain_number(value.to_str() + "_" + std::to_string(w), get_bv_type(w), value);
  bv_number_cache[key] = t;
  return t;
}

const Term* TermManager::make_bv_number(int value, unsigned long w)
{
  return make_bv_number(QNumber(static_cast<long>(value)), w);
}

// Being in the registry decides, not the tag or the name: params gives null for a symbol that was
// not recorded there. Null output pointers are skipped, and on false nothing is written.
bool TermManager::is_bv_symbol(const Symbol* s, const WidthRegistry& reg, unsigned long* w) const
{
  const std::uint64_t* p = reg.params(s);
  if (!p) return false;
  if (w) *w = *p;
  return true;
}

bool TermManager::is_bv_symbol(const Symbol* s, const BVIndex1Registry& reg, unsigned long* a, unsigned long* b) const
{
  const BVIndex1* p = reg.params(s);
  if (!p) return false;
  if (a) *a = p->amount;
  if (b) *b = p->width;
  return true;
}

// The outputs follow the key's order: msb, lsb and width for an extraction, the two operand widths
// and their sum for a concatenation.
bool TermManager::is_bv_symbol(const Symbol* s, const BVIndex2Registry& reg, unsigned long* a, unsigned long* b,
                               unsigned long* c) const
{
  const BVIndex2* p = reg.params(s);
  if (!p) return false;
  if (a) *a = p->x;
  if (b) *b = p->y;
  if (c) *c = p->z;
  return true;
}

#define ZOLV_BV1(name, word, tag, arity, result)                                \
  bool TermManager::is_##name(const Symbol* s, unsigned long* w) const             \
  {                                                                                \
    return is_bv_symbol(s, bv_one_width[SymbolTag::tag - BV_ONE_WIDTH_FIRST], w); \
  }
#include "zolv/terms/termmanager_bv.def"
#undef ZOLV_BV1

bool TermManager::is_bv_rotate_left(const Symbol* s, unsigned long* n, unsigned long* w) const
{
  return is_bv_symbol(s, bv_index1[ROL_REG], n, w);
}

bool TermManager::is_bv_rotate_right(const Symbol* s, unsigned long* n, unsigned long* w) const
{
  return is_bv_symbol(s, bv_index1[ROR_REG], n, w);
}

bool TermManager::is_bv_zero_extend(const Symbol* s, unsigned long* n, unsigned long* w) const
{
  return is_bv_symbol(s, bv_index1[ZEXT_REG], n, w);
}

bool TermManager::is_bv_sign_extend(const Symbol* s, unsigned long* n, unsigned long* w) const
{
  return is_bv_symbol(s, bv_index1[SEXT_REG], n, w);
}

bool TermManager::is_bv_extract(const Symbol* s, unsigned long* msb, unsigned long* lsb, unsigned long* w) const
{
  return is_bv_symbol(s, bv_index2[EXTRACT_REG], msb, lsb, w);
}

bool TermManager::is_bv_concat(const Symbol* s, unsigned long* w1, unsigned long* w2) const
{
  return is_bv_symbol(s, bv_index2[CONCAT_REG], w1, w2, nullptr);
}

bool TermManager::is_int_to_bv(const Symbol* s, unsigned long* w) const
{
  return is_bv_symbol(s, int_conversions[INT_TO_BV_REG], w);
}

bool TermManager::is_int_from_ubv(const Symbol* s, unsigned long* w) const
{
  return is_bv_symbol(s, int_conversions[INT_FROM_UBV_REG], w);
}

// Tells whether the conversion symbol for width w exists without creating it, as asking
// make_int_from_ubv_symbol would.
bool TermManager::has_int_from_ubv(unsigned long w) const
{
  const WidthRegistry& reg = int_conversions[INT_FROM_UBV_REG];
  return reg.symbol_of.find(w) != reg.symbol_of.end();
}

bool TermManager::is_int_from_sbv(const Symbol* s, unsigned long* w) const
{
  return is_bv_symbol(s, int_conversions[INT_FROM_SBV_REG], w);
}

bool TermManager::is_int_modular_congruence(const Symbol* s, QNumber* k) const
{
  if (congruence_modulus_of.empty()) return false;
  auto it = congruence_modulus_of.find(s);
  if (it == congruence_modulus_of.end()) return false;
  if (k) *k = it->second;
  return true;
}

}  // namespace zolv
