// Floating-point types, constants and operators: one interpreted symbol per
// operator and format (or pair of formats), kept in registry pairs.
#include "zolv/terms/termmanager.h"

namespace zolv {

namespace {

// Makes floating-point types, numerals, operators and conversions, and recognises the operator and
// conversion symbols. A format is an exponent width and a significand width without the hidden
// bit, so 8 and 23 stand for the 32-bit format. Term builders get the formats from argument types
// or parameters, fetch the matching symbol and call build. Numerals take another path: values,
// infinities and NaN are first turned into a bit pattern, which make_fp_bits_number checks and
// names. Conversions share a key of four fields, whose layout makers and recognisers have to agree
// on.
enum Kind { PRED, ROUNDED, NEG, CLASS };

// kind selects the signature in make_fp_symbol: PRED relates two numbers, ROUNDED takes a rounding
// mode and two numbers, NEG maps a number to a number and CLASS tests a single number.
struct FormatOp {
  const char* word;
  SymbolTag::tag tag;
  Kind kind;
};

// Rows are reached by registry index and by distance from a tag, so the order of the .def file has
// to match both the _REG constants and the tags.
const FormatOp format_ops[] = {
#define ZOLV_FP1(name, word, tag, kind) {word, SymbolTag::tag, kind},
#include "zolv/terms/termmanager_fp.def"
#undef ZOLV_FP1
};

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

// sb includes the hidden bit, unlike the s used elsewhere here, so callers pass s + 1: the 32-bit
// format is checked as (8, 24).
void TermManager::check_fp_format(unsigned long e, unsigned long sb)
{
  // Without an exponent bit beside the all-ones code, or without a
  // fraction bit for NaN, there is no IEEE format.
  if (e < 2 || sb < 2)
    throw error("floating-point format (" + std::to_string(e) + ", " + std::to_string(sb) +
                ") is not supported: at least 2 exponent and 2 significand bits are needed");
  // e + sb is also the width of the whole pattern, since the hidden bit is not stored and its
  // place in the sum is taken by the sign: 8 + 24 = 32. The call is made for its throw when that
  // exceeds max_bv_width.
  bv_result_width(e, sb);
}

const DataType* TermManager::get_fp_type(unsigned long e, unsigned long s)
{
  // s + 1 wraps to 0 only for the largest s, which is refused all the same.
  check_fp_format(e, s + 1);
  IEEEFloat::format f{e, s};
  const DataType* ft;
  auto it = format_types.find(f);
  if (it != format_types.end()) {
    ft = it->second;
  } else {
    // The format becomes a type of its own with a name like 8:23; the colon keeps it apart from
    // the width types, whose names are plain decimal numbers.
    ft = universe->make_type(std::to_string(e) + ":" + std::to_string(s));
    format_types.insert(std::make_pair(f, ft));
    type_formats.insert(std::make_pair(ft, f));
  }
  // get_bv_type uses the same buffer, so its old content has to go before the pair is put in.
  scratch_types.clear();
  scratch_types.push_back(fp_type);
  scratch_types.push_back(ft);
  return universe->make_type(scratch_types);
}

// Gives s back without the hidden bit, just as get_fp_type takes it, so both values can be passed
// on unchanged. Either pointer may be null, and on false neither is written.
bool TermManager::is_fp_type(const DataType* t, unsigned long* e, unsigned long* s) const
{
  const auto& c = t->get_components();
  if (c.size() != 2 || c[0] != fp_type) return false;
  // (FP, X) made by hand with X not a format type is no floating-point type.
  auto it = type_formats.find(c[1]);
  if (it == type_formats.end()) return false;
  if (e) *e = it->second.exponent_width;
  if (s) *s = it->second.significand_width;
  return true;
}

// Maker for operators that depend on one format; kind alone fixes the operand and result types.
const Symbol* TermManager::make_fp_symbol(const char* word, SymbolTag::tag tag, int kind, FormatRegistry& reg,
                                          unsigned long e, unsigned long s)
{
  IEEEFloat::format key{e, s};
  auto it = reg.symbol_of.find(key);
  if (it != reg.symbol_of.end()) return it->second;
  // Also validates the format. It runs after the search, so only the first request for a format
  // pays for it, and before the symbol is added, so a refused format leaves no symbol.
  const DataType* F = get_fp_type(e, s);
  const DataType* type = nullptr;
  switch (kind) {
    case PRED: type = function_type({F, F}, bool_type); break;
    // The rounding mode is the first operand, which is the order make_fp_rounded passes its
    // arguments in.
    case ROUNDED: type = function_type({fprounding_type, F, F}, F); break;
    case NEG: type = function_type({F}, F); break;
    // CLASS ends up here: one number in, a truth value out.
    default: type = function_type({F}, bool_type); break;
  }
  const Symbol* sym = add_interpreted_symbol(name_of(word, {e, s}).c_str(), type, tag);
  reg.add(key, sym);
  return sym;
}

// tag##_REG forms the registry index from the tag, so FP_NEG leads to fp_format_ops[FP_NEG_REG].
// The recognisers below are generated with the same index and therefore read the registry filled
// here.
#define ZOLV_FP1(name, word, tag, kind)                                                 \
  const Symbol* TermManager::make_##name##_symbol(unsigned long e, unsigned long s)    \
  {                                                                                      \
    return make_fp_symbol(word, SymbolTag::tag, kind, fp_format_ops[tag##_REG], e, s); \
  }
#include "zolv/terms/termmanager_fp.def"
#undef ZOLV_FP1

// Last step of every conversion maker below, which brings the key, name and types along. rounded
// puts a rounding mode in front of the operand; the two conversions to and from the IEEE bit
// pattern go without it.
const Symbol* TermManager::make_cast_symbol(const char* name, SymbolTag::tag tag, CastRegistry& reg,
                                            const FPFormatCast& key, const DataType* arg, const DataType* result,
                                            bool rounded)
{
  auto it = reg.symbol_of.find(key);
  if (it != reg.symbol_of.end()) return it->second;
  const DataType* type = rounded ? function_type({fprounding_type, arg}, result) : function_type({arg}, result);
  const Symbol* s = add_interpreted_symbol(name, type, tag);
  reg.add(key, s);
  return s;
}

// The conversion words end in "_", so their names carry two underscores.
const Symbol* TermManager::make_fp_cast_symbol(unsigned long e, unsigned long s, unsigned long e2, unsigned long s2)
{
  // Source format first, target second: from 8, 23 to 11, 52 the name is fpcast__8_23_11_52. The
  // search comes before types and name are formed, so a repeated request skips that work.
  FPFormatCast key{e, s, e2, s2};
  auto it = fp_casts[CAST_REG].symbol_of.find(key);
  if (it != fp_casts[CAST_REG].symbol_of.end()) return it->second;
  const DataType* A = get_fp_type(e, s);
  const DataType* R = get_fp_type(e2, s2);
  return make_cast_symbol(name_of("fpcast_", {e, s, e2, s2}).c_str(), SymbolTag::FP_CAST, fp_casts[CAST_REG], key, A,
                          R, true);
}

const Symbol* TermManager::make_fp_to_bv_symbol(unsigned long e, unsigned long s, unsigned long w)
{
  // The bit-vector side fills its half of the key as 0 and w: from 8, 23 to 32 bits gives {8, 23,
  // 0, 32}. No valid format has exponent width 0, so the half can't be taken for one.
  FPFormatCast key{e, s, 0, w};
  auto it = fp_casts[TO_BV_REG].symbol_of.find(key);
  if (it != fp_casts[TO_BV_REG].symbol_of.end()) return it->second;
  const DataType* A = get_fp_type(e, s);
  const DataType* R = get_bv_type(w);
  return make_cast_symbol(name_of("fptobv_", {e, s, w}).c_str(), SymbolTag::FP_TO_BV, fp_casts[TO_BV_REG], key, A, R,
                          true);
}

const Symbol* TermManager::make_fp_from_ubv_symbol(unsigned long w, unsigned long e, unsigned long s)
{
  // The bit-vector is the source, so its half comes first: 32 bits to 8, 23 gives {0, 32, 8, 23}.
  // The signed conversion forms the same key, and only the separate registry and tag tell the two
  // apart.
  FPFormatCast key{0, w, e, s};
  auto it = fp_casts[FROM_UBV_REG].symbol_of.find(key);
  if (it != fp_casts[FROM_UBV_REG].symbol_of.end()) return it->second;
  const DataType* A = get_bv_type(w);
  const DataType* R = get_fp_type(e, s);
  return make_cast_symbol(name_of("fpfromubv_", {w, e, s}).c_str(), SymbolTag::FP_FROM_UBV, fp_casts[FROM_UBV_REG],
                          key, A, R, true);
}

const Symbol* TermManager::make_fp_from_sbv_symbol(unsigned long w, unsigned long e, unsigned long s)
{
  FPFormatCast key{0, w, e, s};
  auto it = fp_casts[FROM_SBV_REG].symbol_of.find(key);
  if (it != fp_casts[FROM_SBV_REG].symbol_of.end()) return it->second;
  const DataType* A = get_bv_type(w);
  const DataType* R = get_fp_type(e, s);
  return make_cast_symbol(name_of("fpfromsbv_", {w, e, s}).c_str(), SymbolTag::FP_FROM_SBV, fp_casts[FROM_SBV_REG],
                          key, A, R, true);
}

const Symbol* TermManager::make_fp_as_ieeebv_symbol(unsigned long e, unsigned long s)
{
  // Sign, exponent and fraction make up the pattern: 1 + 8 + 23 = 32 bits. The width follows from
  // the format and is not a free parameter.
  unsigned long w = e + s + 1;
  FPFormatCast key{e, s, 0, w};
  auto it = fp_casts[AS_IEEEBV_REG].symbol_of.find(key);
  if (it != fp_casts[AS_IEEEBV_REG].symbol_of.end()) return it->second;
  const DataType* A = get_fp_type(e, s);
  const DataType* R = get_bv_type(w);
  return make_cast_symbol(name_of("fpasbv_", {e, s, w}).c_str(), SymbolTag::FP_AS_IEEEBV, fp_casts[AS_IEEEBV_REG],
                          key, A, R, false);
}

// Mirror image of make_fp_as_ieeebv_symbol: same width, but with the bit-vector half of the key in
// front.
const Symbol* TermManager::make_fp_from_ieeebv_symbol(unsigned long e, unsigned long s)
{
  unsigned long w = e + s + 1;
  FPFormatCast key{0, w, e, s};
  auto it = fp_casts[FROM_IEEEBV_REG].symbol_of.find(key);
  if (it != fp_casts[FROM_IEEEBV_REG].symbol_of.end()) return it->second;
  const DataType* A = get_bv_type(w);
  const DataType* R = get_fp_type(e, s);
  return make_cast_symbol(name_of("fpfromieeebv_", {w, e, s}).c_str(), SymbolTag::FP_FROM_IEEEBV,
                          fp_casts[FROM_IEEEBV_REG], key, A, R, false);
}

// Either fills e and s or throws, which is why callers may declare them without a value.
void TermManager::fp_format_of(const Term* t, unsigned long* e, unsigned long* s) const
{
  if (!is_fp_type(t->symbol->get_output_type(), e, s))
    throw error("type error. term " + t->to_shallow_str() + " is not a FP");
}

const Term* TermManager::make_fp_unary(SymbolTag::tag tag, const char* builder, const Term* t)
{
  unsigned long e, s;
  fp_format_of(t, &e, &s);
  // FP_NEG is mapped on its own, while the classification tags are placed by their distance from
  // FP_ISNAN; their order must equal that of the registry indices from FP_ISNAN_REG on.
  const FormatOp& op = format_ops[tag == SymbolTag::FP_NEG ? FP_NEG_REG : tag - SymbolTag::FP_ISNAN + FP_ISNAN_REG];
  // Subtracting the table's start turns the row back into its index, which is also the number of
  // its registry.
  const Symbol* sym = make_fp_symbol(op.word, tag, op.kind, fp_format_ops[&op - format_ops], e, s);
  return build(sym, builder, {t});
}

// The format is taken from a; the type of b is not compared with it in this function.
const Term* TermManager::make_fp_binary(SymbolTag::tag tag, const char* builder, const Term* a, const Term* b)
{
  unsigned long e, s;
  fp_format_of(a, &e, &s);
  // The distance from FP_EQ is used as row and as registry index, so the tags passed here must run
  // on from FP_EQ in table order. make_fp_rounded relies on the same rule.
  const FormatOp& op = format_ops[tag - SymbolTag::FP_EQ];
  const Symbol* sym = make_fp_symbol(op.word, tag, op.kind, fp_format_ops[tag - SymbolTag::FP_EQ], e, s);
  return build(sym, builder, {a, b});
}

const Term* TermManager::make_fp_rounded(SymbolTag::tag tag, const char* builder, const Term* r, const Term* a,
                                         const Term* b)
{
  unsigned long e, s;
  fp_format_of(a, &e, &s);
  const FormatOp& op = format_ops[tag - SymbolTag::FP_EQ];
  const Symbol* sym = make_fp_symbol(op.word, tag, op.kind, fp_format_ops[tag - SymbolTag::FP_EQ], e, s);
  return build(sym, builder, {r, a, b});
}

const Term* TermManager::make_fp_equal(const Term* a, const Term* b)
{
  return make_fp_binary(SymbolTag::FP_EQ, "make_fp_equal", a, b);
}
const Term* TermManager::make_fp_lt(const Term* a, const Term* b) { return make_fp_binary(SymbolTag::FP_LT, "make_fp_lt", a, b); }
const Term* TermManager::make_fp_le(const Term* a, const Term* b) { return make_fp_binary(SymbolTag::FP_LE, "make_fp_le", a, b); }
const Term* TermManager::make_fp_neg(const Term* t) { return make_fp_unary(SymbolTag::FP_NEG, "make_fp_neg", t); }
const Term* TermManager::make_fp_add(const Term* r, const Term* a, const Term* b)
{
  return make_fp_rounded(SymbolTag::FP_ADD, "make_fp_add", r, a, b);
}
const Term* TermManager::make_fp_sub(const Term* r, const Term* a, const Term* b)
{
  return make_fp_rounded(SymbolTag::FP_SUB, "make_fp_sub", r, a, b);
}
const Term* TermManager::make_fp_mul(const Term* r, const Term* a, const Term* b)
{
  return make_fp_rounded(SymbolTag::FP_MUL, "make_fp_mul", r, a, b);
}
const Term* TermManager::make_fp_div(const Term* r, const Term* a, const Term* b)
{
  return make_fp_rounded(SymbolTag::FP_DIV, "make_fp_div", r, a, b);
}
const Term* TermManager::make_fp_isnan(const Term* t) { return make_fp_unary(SymbolTag::FP_ISNAN, "make_fp_isnan", t); }
const Term* TermManager::make_fp_isinf(const Term* t) { return make_fp_unary(SymbolTag::FP_ISINF, "make_fp_isinf", t); }
const Term* TermManager::make_fp_iszero(const Term* t) { return make_fp_unary(SymbolTag::FP_ISZERO, "make_fp_iszero", t); }
const Term* TermManager::make_fp_issubnormal(const Term* t)
{
  return make_fp_unary(SymbolTag::FP_ISSUBNORMAL, "make_fp_issubnormal", t);
}

// e2 and s2 name the target format; the source format is read from t.
const Term* TermManager::make_fp_cast(unsigned long e2, unsigned long s2, const Term* r, const Term* t)
{
  unsigned long e, s;
  fp_format_of(t, &e, &s);
  return build(make_fp_cast_symbol(e, s, e2, s2), "make_fp_cast", {r, t});
}

// e and s are the target format and the source width comes from t, so the maker gets the width
// first. "BV" only words the error message.
const Term* TermManager::make_fp_from_sbv(unsigned long e, unsigned long s, const Term* r, const Term* t)
{
  return build(make_fp_from_sbv_symbol(bv_width_of(t, "BV"), e, s), "make_fp_from_sbv", {r, t});
}

const Term* TermManager::make_fp_from_ubv(unsigned long e, unsigned long s, const Term* r, const Term* t)
{
  return build(make_fp_from_ubv_symbol(bv_width_of(t, "BV"), e, s), "make_fp_from_ubv", {r, t});
}

// w is the width of the result and can't be derived from t, whose type supplies just the source
// format.
const Term* TermManager::make_fp_to_bv(unsigned long w, const Term* r, const Term* t)
{
  unsigned long e, s;
  fp_format_of(t, &e, &s);
  return build(make_fp_to_bv_symbol(e, s, w), "make_fp_to_bv", {r, t});
}

const Term* TermManager::make_fp_as_ieeebv(const Term* t)
{
  unsigned long e, s;
  fp_format_of(t, &e, &s);
  return build(make_fp_as_ieeebv_symbol(e, s), "make_fp_as_ieeebv", {t});
}

const Term* TermManager::make_fp_from_ieeebv(unsigned long e, unsigned long s, const Term* t)
{
  unsigned long w;
  // The width has to match exactly, 32 for 8 and 23. is_bv_type stands first because w has a value
  // only if it succeeds.
  if (!is_bv_type(t->symbol->get_output_type(), &w) || w != e + s + 1)
    throw error("type error. term " + t->to_shallow_str() + " is not of the correct BV type");
  return build(make_fp_from_ieeebv_symbol(e, s), "make_fp_from_ieeebv", {t});
}

// bits is the whole pattern read as an unsigned integer: in 8, 23 the number 1.0 is 1065353216.
// With typechecking off only the format is checked, and the caller answers for the pattern.
const Term* TermManager::make_fp_bits_number(const QNumber& bits, unsigned long e, unsigned long s)
{
  // Every check runs before a type, symbol or registry entry is made; the
  // format first, since the checks of the pattern compute in it.
  check_fp_format(e, s + 1);
  if (typechecking) {
    if (!bits.is_integer()) throw error("can't make a FP number from a fractional number: " + bits.to_str());
    if (bits < QNumber(0L)) throw error("can't make a FP number from a negative number: " + bits.to_str());
    if (bit_length(bits) > e + s + 1)
      throw Exception("the number " + bits.to_str() + " doesn't fit in " + std::to_string(e + s + 1) + " bits");
    try {
      // The result is dropped: the conversion is run to see whether it throws, and its exception
      // is passed on as this class's own error.
      IEEEFloat::from_bits(bits, IEEEFloat::format{e, s});
    } catch (const IEEEFloat::error& x) {
      throw error(x.what());
    }
  }
  // Three parts, as in 1065353216_8_23, keep the name apart from that of a bit-vector number with
  // the same value, 1065353216_32.
  std::string name = bits.to_str() + "_" + std::to_string(e) + "_" + std::to_string(s);
  return make_plain_number(name, get_fp_type(e, s), bits);
}

const Term* TermManager::make_fp_rat_number(const QNumber& value, unsigned long e, unsigned long s,
                                            const Term* rounding_term)
{
  // Entry m must be the mode that the symbol rounding[m] denotes, since the index found in one
  // array is used in the other.
  static const IEEEFloat::rounding_mode modes[5] = {IEEEFloat::RM_NEAREST_EVEN, IEEEFloat::RM_TOWARD_ZERO,
                                                    IEEEFloat::RM_TOWARD_POSITIVE, IEEEFloat::RM_TOWARD_NEGATIVE,
                                                    IEEEFloat::RM_NEAREST_AWAY};
  // Compares symbols, so the term has to be one of the five rounding constants. Another term, such
  // as a variable of the rounding type, leaves m at 5 and is refused, because the value has to be
  // rounded here and now.
  int m = 0;
  while (m < 5 && rounding_term->symbol != rounding[m]) ++m;
  if (m == 5) throw error("unsupported rounding mode: " + rounding_term->to_shallow_str());
  // Rounding in a format of billions of exponent bits would not end.
  check_fp_format(e, s + 1);
  QNumber bits;
  try {
    // Only the rounded pattern goes on, not the rational. Values that round to the same pattern
    // therefore share a numeral, and 1 in the format 8, 23 is the same one as the pattern
    // 1065353216.
    bits = IEEEFloat::from_number(value, IEEEFloat::format{e, s}, modes[m]).get_bits();
  } catch (const IEEEFloat::error& x) {
    throw error(x.what());
  }
  return make_fp_bits_number(bits, e, s);
}

namespace {
enum Special { NAN_VALUE, PLUS_INF, MINUS_INF };

// Computes the pattern of a special value. In 8, 23 plus infinity has all exponent bits set and no
// fraction bit: 255 * 2^23 = 2139095040.
QNumber special_bits(unsigned long e, unsigned long s, Special which)
{
  // Has to come before the IEEEFloat object, which is set up in this very format.
  TermManager::check_fp_format(e, s + 1);
  IEEEFloat f(IEEEFloat::format{e, s}, IEEEFloat::RM_NEAREST_EVEN);
  if (which == NAN_VALUE)
    f.self_nan();
  else
    f.self_inf(which == MINUS_INF);
  return f.get_bits();
}
}  // namespace

// NaN and the infinities take the path of ordinary patterns, so they are named and recorded like
// other numerals.
const Term* TermManager::make_fp_nan(unsigned long e, unsigned long s)
{
  return make_fp_bits_number(special_bits(e, s, NAN_VALUE), e, s);
}

const Term* TermManager::make_fp_plus_inf(unsigned long e, unsigned long s)
{
  return make_fp_bits_number(special_bits(e, s, PLUS_INF), e, s);
}

const Term* TermManager::make_fp_minus_inf(unsigned long e, unsigned long s)
{
  return make_fp_bits_number(special_bits(e, s, MINUS_INF), e, s);
}

// Same contract as is_bv_symbol: the registry decides, null outputs are skipped, and on false
// nothing is written.
bool TermManager::is_fp_symbol(const FormatRegistry& reg, const Symbol* s, unsigned long* e, unsigned long* sig) const
{
  const IEEEFloat::format* p = reg.params(s);
  if (!p) return false;
  if (e) *e = p->exponent_width;
  if (sig) *sig = p->significand_width;
  return true;
}

#define ZOLV_FP1(name, word, tag, kind)                                                 \
  bool TermManager::is_##name(const Symbol* s, unsigned long* e, unsigned long* sig) const \
  {                                                                                       \
    return is_fp_symbol(fp_format_ops[tag##_REG], s, e, sig);                            \
  }
#include "zolv/terms/termmanager_fp.def"
#undef ZOLV_FP1

// f1 and f2 hold the source format, f3 and f4 the target, as make_fp_cast_symbol filled them.
bool TermManager::is_fp_cast(const Symbol* s, unsigned long* e, unsigned long* sig, unsigned long* e2,
                             unsigned long* s2) const
{
  const FPFormatCast* p = fp_casts[CAST_REG].params(s);
  if (!p) return false;
  if (e) *e = p->f1;
  if (sig) *sig = p->f2;
  if (e2) *e2 = p->f3;
  if (s2) *s2 = p->f4;
  return true;
}

// f3 is the 0 in front of the width and is passed over; the width is in f4.
bool TermManager::is_fp_to_bv(const Symbol* s, unsigned long* e, unsigned long* sig, unsigned long* w) const
{
  const FPFormatCast* p = fp_casts[TO_BV_REG].params(s);
  if (!p) return false;
  if (e) *e = p->f1;
  if (sig) *sig = p->f2;
  if (w) *w = p->f4;
  return true;
}

// Here the bit-vector half comes first, so f1 is the 0, f2 the width, and the target format
// follows in f3 and f4.
bool TermManager::is_fp_from_ubv(const Symbol* s, unsigned long* w, unsigned long* e, unsigned long* sig) const
{
  const FPFormatCast* p = fp_casts[FROM_UBV_REG].params(s);
  if (!p) return false;
  if (w) *w = p->f2;
  if (e) *e = p->f3;
  if (sig) *sig = p->f4;
  return true;
}

bool TermManager::is_fp_from_sbv(const Symbol* s, unsigned long* w, unsigned long* e, unsigned long* sig) const
{
  const FPFormatCast* p = fp_casts[FROM_SBV_REG].params(s);
  if (!p) return false;
  if (w) *w = p->f2;
  if (e) *e = p->f3;
  if (sig) *sig = p->f4;
  return true;
}

// The pattern width is not reported, as it is e + sig + 1.
bool TermManager::is_fp_as_ieeebv(const Symbol* s, unsigned long* e, unsigned long* sig) const
{
  const FPFormatCast* p = fp_casts[AS_IEEEBV_REG].params(s);
  if (!p) return false;
  if (e) *e = p->f1;
  if (sig) *sig = p->f2;
  return true;
}

// The format is the target, so it is read from f3 and f4, where is_fp_as_ieeebv reads f1 and f2.
bool TermManager::is_fp_from_ieeebv(const Symbol* s, unsigned long* e, unsigned long* sig) const
{
  const FPFormatCast* p = fp_casts[FROM_IEEEBV_REG].params(s);
  if (!p) return false;
  if (e) *e = p->f3;
  if (sig) *sig = p->f4;
  return true;
}

}  // namespace zolv
