// The encoder's structure: the iterative traversal with its cache and
// trail, the dispatch table, leaves, fresh names and the word helpers.
#include "zolv/theory/fp/fpbvencoder.h"

namespace zolv {
namespace fp {

namespace {

// Exact for any k, since the doubling is done on QNumber: k = 0 gives 1, k = 70 does not overflow.
// The cost is one multiplication per bit.
QNumber pow2(std::uint64_t k)
{
  QNumber r(1L);
  for (std::uint64_t i = 0; i < k; ++i) r *= 2L;
  return r;
}

}  // namespace

// An operator whose tag gets no entry here makes encode() return null, and get_bv_encoding then
// treats it as a free leaf of its type.
FpBvEncoder::FpBvEncoder(TermManager* src, TermManager* dst) : d_src(src), d_dst(dst), d_logger(new Logger())
{
  d_dispatch[SymbolTag::EQ] = &FpBvEncoder::encode_equality;
  d_dispatch[SymbolTag::FP_EQ] = &FpBvEncoder::encode_fp_equal;
  d_dispatch[SymbolTag::FP_LT] = &FpBvEncoder::encode_lt;
  d_dispatch[SymbolTag::FP_LE] = &FpBvEncoder::encode_le;
  d_dispatch[SymbolTag::FP_NEG] = &FpBvEncoder::encode_neg;
  d_dispatch[SymbolTag::FP_ADD] = &FpBvEncoder::encode_add;
  d_dispatch[SymbolTag::FP_SUB] = &FpBvEncoder::encode_sub;
  d_dispatch[SymbolTag::FP_MUL] = &FpBvEncoder::encode_mul;
  d_dispatch[SymbolTag::FP_DIV] = &FpBvEncoder::encode_div;
  d_dispatch[SymbolTag::FP_CAST] = &FpBvEncoder::encode_cast;
  d_dispatch[SymbolTag::FP_FROM_SBV] = &FpBvEncoder::encode_from_sbv;
  d_dispatch[SymbolTag::FP_FROM_UBV] = &FpBvEncoder::encode_from_ubv;
  d_dispatch[SymbolTag::FP_ISNAN] = &FpBvEncoder::encode_isnan;
  d_dispatch[SymbolTag::FP_ISINF] = &FpBvEncoder::encode_isinf;
  d_dispatch[SymbolTag::FP_ISZERO] = &FpBvEncoder::encode_iszero;
  d_dispatch[SymbolTag::FP_ISSUBNORMAL] = &FpBvEncoder::encode_issubnormal;
  d_dispatch[SymbolTag::FP_FROM_IEEEBV] = &FpBvEncoder::encode_from_ieeebv;
  for (int i = 0; i < TermManager::num_fproundings; ++i) {
    // The code is the index of make_fprounding; encode_rounding must keep the same order, because
    // decode_value maps the code back through that index.
    d_rounding[i] = dst->make_bv_number(i, 3);
    // Cached but not on the trail: no retraction removes them.
    d_cache[src->make_fprounding(i)] = d_rounding[i];
  }
}

FpBvEncoder::~FpBvEncoder()
{
  if (d_owns_logger) delete d_logger;
}

// Turns a model word back into a source term. Null in gives null out, as does a floating-point
// word that is no numeral, so callers must expect "no value".
const Term* FpBvEncoder::decode_value(const DataType* type, const Term* word)
{
  if (!word) return nullptr;
  unsigned long e = 0, m = 0;
  if (d_src->is_fp_type(type, &e, &m)) {
    QNumber bits;
    if (!d_dst->is_number(word->get_symbol(), &bits)) return nullptr;
    try {
      // Called only for its exception; the parsed result is dropped. A pattern it refuses is
      // replaced below by the NaN that nan_word also uses.
      IEEEFloat::from_bits(bits, IEEEFloat::format{e, m});
    } catch (const IEEEFloat::error&) {
      IEEEFloat f(IEEEFloat::format{e, m}, IEEEFloat::RM_NEAREST_EVEN);
      f.self_nan();
      bits = f.get_bits();
    }
    return d_src->make_fp_bits_number(bits, e, m);
  }
  // Modes are recognised by term identity with the constants built in the constructor. A word with
  // code 5, 6 or 7 matches none and yields null.
  if (d_src->is_fprounding_type(type))
    for (int i = 0; i < TermManager::num_fproundings; ++i)
      if (word == d_rounding[i]) return d_src->make_fprounding(i);
  return nullptr;
}

void FpBvEncoder::set_logger(Logger* logger)
{
  if (d_owns_logger) delete d_logger;
  d_logger = logger;
  d_owns_logger = false;
}

// ---------------------------------------------------------------------------
// Traversal

const Term* FpBvEncoder::get_bv_encoding(const Term* t, std::vector<const Term*>* side)
{
  d_side.clear();
  // A constant in this cache is defined only by side constraints of the call that made it. Kept
  // for a later call, it could be used after those constraints were retracted.
  if (!d_ite_cache.empty()) d_ite_cache.clear();
  d_stack.clear();
  d_stack.push_back(t);
  // t goes on the trail before its subterms, so that retract_upto(t) drops them too. For a new
  // (fp.add r x y) over variables the trail grows by t, y, x, r.
  d_trail.push_back(t);
  while (!d_stack.empty()) {
    const Term* u = d_stack.back();
    // A subterm shared by several parents can be on the stack more than once; the later visits end
    // here.
    if (d_cache.find(u) != d_cache.end()) {
      d_stack.pop_back();
      continue;
    }
    const Symbol* s = u->get_symbol();
    const SymbolTag::tag tag = d_src->get_tag(s);
    // The arguments of these terms are not visited: the term as a whole becomes a fresh word,
    // whatever its arguments are.
    const bool leaf = u->get_arity() == 0 || tag == SymbolTag::UNKNOWN || tag == SymbolTag::ITE ||
                      tag == SymbolTag::ARRAY_READ || d_src->is_uninterpreted_function(s);
    if (!leaf) {
      bool pushed = false;
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        if (d_cache.find(u->get_child(i)) == d_cache.end()) {
          d_stack.push_back(u->get_child(i));
          pushed = true;
        }
      // u stays on the stack below its children and is encoded when it surfaces again with all of
      // them cached.
      if (pushed) continue;
    }
    d_stack.pop_back();
    const Term* enc = leaf ? nullptr : encode(u);
    if (!enc) {
      // The order of the tests matters: bit-vector numerals are caught by the bit-vector case, so
      // encode_number sees only floating-point ones.
      const DataType* type = s->get_output_type();
      if (d_src->is_fprounding_type(type))
        enc = encode_rounding(u);
      else if (d_src->is_bv_type(type, nullptr))
        enc = encode_bv_constant(u);
      else if (d_src->is_number(s, nullptr))
        enc = encode_number(u);
      else
        enc = encode_constant(u);
    }
    d_cache[u] = enc;
    if (u != t) d_trail.push_back(u);
  }
  side->swap(d_side);
  d_side.clear();
  return d_cache[t];
}

const Term* FpBvEncoder::encode(const Term* t)
{
  auto it = d_dispatch.find(d_src->get_tag(t->get_symbol()));
  if (it == d_dispatch.end()) return nullptr;
  return (this->*(it->second))(t);
}

// Looks up with find, since operator[] would insert a null entry that the traversal would take for
// a finished encoding.
const Term* FpBvEncoder::get_cached(const Term* t) const
{
  auto it = d_cache.find(t);
  return it == d_cache.end() ? nullptr : it->second;
}

// Drops everything encoded since t, and t itself: with the trail a, x, b, y, retracting b erases y
// and b. t must be on the trail, or the whole trail is emptied.
void FpBvEncoder::retract_upto(const Term* t)
{
  while (!d_trail.empty()) {
    const Term* u = d_trail.back();
    d_trail.pop_back();
    d_cache.erase(u);
    if (u == t) break;
  }
}

void FpBvEncoder::retract_to_size(std::size_t n)
{
  while (d_trail.size() > n) {
    d_cache.erase(d_trail.back());
    d_trail.pop_back();
  }
}

// The queue gathers terms over several get_bv_encoding calls and is emptied by handing it over.
// When there is nothing new, out is left as it was.
bool FpBvEncoder::get_new_bv_terms(std::vector<const Term*>& out)
{
  if (d_new_bv_terms.empty()) return false;
  out.clear();
  out.swap(d_new_bv_terms);
  return true;
}

// With prefix "fp.f" and counter 7 this asks for ".fp.f7" and leaves 8. Retraction does not turn
// the counters back, so a leaf encoded again gets a new variable.
const Term* FpBvEncoder::fresh(const char* prefix, std::uint64_t& counter, const DataType* type)
{
  d_name.str("");
  d_name << "." << prefix << counter++;
  return d_dst->make_constant(d_dst->make_unique_symbol(d_name.str(), type));
}

void FpBvEncoder::debug_track_term(const Term* u, const char* name)
{
  if (!d_debug) return;
  const DataType* type = u->get_symbol()->get_output_type();
  const Term* k = d_dst->make_constant(d_dst->make_unique_symbol(name, type));
  d_side.push_back(type == d_dst->get_bool_type() ? d_dst->make_iff(u, k) : d_dst->make_equal(u, k));
}

const Term* FpBvEncoder::enc_make_term_ite(const Term* c, const Term* a, const Term* b)
{
  const Term* ite = d_dst->make_term_ite(c, a, b);
  // The manager may have simplified the term away, for instance under a constant condition; then
  // no name is needed.
  if (!d_dst->is_term_ite(ite->get_symbol(), nullptr)) return ite;
  auto it = d_ite_cache.find(ite);
  if (it != d_ite_cache.end()) return it->second;
  const Term* k = fresh("fp.i", d_ite_counter, a->get_symbol()->get_output_type());
  d_ite_cache[ite] = k;
  // The two clauses define k: c implies k = a, and not c implies k = b. Dropping either would
  // leave k free on that branch.
  d_side.push_back(d_dst->make_or(d_dst->make_not(c), d_dst->make_equal(k, a)));
  d_side.push_back(d_dst->make_or(c, d_dst->make_equal(k, b)));
  return k;
}

// ---------------------------------------------------------------------------
// Leaves

IEEEFloat::format FpBvEncoder::format_of(const Term* t) const
{
  // m counts the stored fraction bits without the hidden one, hence m + 1 in the message: single
  // precision is e = 8, m = 23, and its word has 1 + 8 + 23 = 32 bits.
  unsigned long e = 0, m = 0;
  d_src->is_fp_type(t->get_symbol()->get_output_type(), &e, &m);
  // Without an exponent bit beside the all-ones code, or without a
  // fraction bit for NaN, there is no IEEE format to encode.
  if (e < 2 || m < 1)
    throw error("floating-point format (" + std::to_string(e) + ", " + std::to_string(m + 1) +
                ") is not supported: at least 2 exponent and 2 significand bits are needed");
  return Format{e, m};
}

const Term* FpBvEncoder::nan_word(const Format& f)
{
  IEEEFloat nan(f, IEEEFloat::RM_NEAREST_EVEN);
  nan.self_nan();
  return d_dst->make_bv_number(nan.get_bits(), 1 + f.exponent_width + f.significand_width);
}

// States that k, if a NaN, is the one canonical pattern. encode_equality compares words bit by
// bit, so two NaNs with different payloads would otherwise count as different values.
const Term* FpBvEncoder::canonical_nan_side(const Term* k, const Format& f)
{
  return d_dst->make_or(d_dst->make_not(holds(enc_is_nan(k, f))), d_dst->make_equal(k, nan_word(f)));
}

const Term* FpBvEncoder::encode_constant(const Term* t)
{
  const Format f = format_of(t);
  const Term* k = fresh("fp.f", d_constant_counter, d_dst->get_bv_type(1 + f.exponent_width + f.significand_width));
  d_side.push_back(canonical_nan_side(k, f));
  return k;
}

const Term* FpBvEncoder::encode_number(const Term* t)
{
  QNumber bits;
  d_src->is_number(t->get_symbol(), &bits);
  const Format f = format_of(t);
  return d_dst->make_bv_number(bits, 1 + f.exponent_width + f.significand_width);
}

const Term* FpBvEncoder::encode_bv_constant(const Term* t)
{
  unsigned long w = 0;
  d_src->is_bv_type(t->get_symbol()->get_output_type(), &w);
  QNumber value;
  if (d_src->is_number(t->get_symbol(), &value)) return d_dst->make_bv_number(value, w);
  // The variable made here is unconstrained by itself; the solver fetches the queued term through
  // get_new_bv_terms to tie its bits to the bit-vector side.
  d_new_bv_terms.push_back(t);
  return fresh("fp.bv", d_constant_counter, d_dst->get_bv_type(w));
}

const Term* FpBvEncoder::encode_rounding(const Term* t)
{
  const Symbol* s = t->get_symbol();
  if (d_src->is_fprounding_even(s)) return d_rounding[0];
  if (d_src->is_fprounding_zero(s)) return d_rounding[1];
  if (d_src->is_fprounding_plus_inf(s)) return d_rounding[2];
  if (d_src->is_fprounding_minus_inf(s)) return d_rounding[3];
  if (d_src->is_fprounding_away(s)) return d_rounding[4];
  // Three bits hold the five codes; the three others are no mode.
  const Term* k = fresh("fp.r", d_rounding_counter, d_dst->get_bv_type(3));
  d_side.push_back(d_dst->make_bv_ult(k, num(5, 3)));
  return k;
}

// Identity of words, not IEEE equality: +0 and -0 differ and NaN equals itself. FP_EQ has its own
// encoder.
const Term* FpBvEncoder::encode_equality(const Term* t)
{
  return d_dst->make_equal(d_cache[t->get_child(0)], d_cache[t->get_child(1)]);
}

// ---------------------------------------------------------------------------
// Words

std::uint64_t FpBvEncoder::width(const Term* w) const
{
  unsigned long n = 0;
  d_dst->is_bv_type(w->get_symbol()->get_output_type(), &n);
  return n;
}

// Yields v modulo 2^w: num(5, 3) adds 1 and 4, num(9, 3) is 1. The loop stops at 64 because a
// longer shift of v is undefined; higher bits of a wider word are 0.
const Term* FpBvEncoder::num(std::uint64_t v, std::uint64_t w)
{
  QNumber q(0L);
  QNumber p(1L);
  for (std::uint64_t i = 0; i < 64 && i < w; ++i) {
    if ((v >> i) & 1) q += p;
    p *= 2L;
  }
  return d_dst->make_bv_number(q, w);
}

const Term* FpBvEncoder::ones(std::uint64_t w) { return d_dst->make_bv_number(pow2(w) - 1L, w); }
const Term* FpBvEncoder::bit(const Term* w, std::uint64_t i) { return d_dst->make_bv_extract(i, i, w); }
const Term* FpBvEncoder::bits(const Term* w, std::uint64_t hi, std::uint64_t lo)
{
  return hi + 1 == width(w) && lo == 0 ? w : d_dst->make_bv_extract(hi, lo, w);
}
// Here and in sext, n is the number of bits added; in sext_to and resize it is the final width.
const Term* FpBvEncoder::zext(const Term* w, std::uint64_t n) { return n ? d_dst->make_bv_zero_extend(n, w) : w; }
const Term* FpBvEncoder::sext(const Term* w, std::uint64_t n) { return n ? d_dst->make_bv_sign_extend(n, w) : w; }
// Only widens: a word already n bits or longer comes back whole, where resize would cut it.
const Term* FpBvEncoder::sext_to(const Term* w, std::uint64_t n)
{
  const std::uint64_t k = width(w);
  return k >= n ? w : sext(w, n - k);
}
// Treats the word as unsigned: 1010 becomes 001010 at width 6 and 10 at width 2. A signed word
// must be widened with sext_to, and n must be at least 1.
const Term* FpBvEncoder::resize(const Term* w, std::uint64_t n)
{
  const std::uint64_t k = width(w);
  if (k == n) return w;
  return k < n ? zext(w, n - k) : bits(w, n - 1, 0);
}
const Term* FpBvEncoder::cat(const Term* a, const Term* b) { return d_dst->make_bv_concat(a, b); }
const Term* FpBvEncoder::b_and(const Term* a, const Term* b) { return d_dst->make_bv_and(a, b); }
const Term* FpBvEncoder::b_or(const Term* a, const Term* b) { return d_dst->make_bv_or(a, b); }
const Term* FpBvEncoder::b_not(const Term* a) { return d_dst->make_bv_not(a); }
const Term* FpBvEncoder::b_xor(const Term* a, const Term* b) { return d_dst->make_bv_xor(a, b); }
// Gives a one-bit word that the gates above can combine; holds() turns such a word into a Boolean
// term.
const Term* FpBvEncoder::is_eq(const Term* a, const Term* b) { return d_dst->make_bv_comp(a, b); }
const Term* FpBvEncoder::is_zero(const Term* a) { return is_eq(a, num(0, width(a))); }
// Comparisons as one-bit words: the sign of a difference one bit wider.
const Term* FpBvEncoder::is_ult(const Term* a, const Term* b)
{
  // Bit w is the borrow. For w = 3, 2 - 5 is 1101 in four bits, top bit 1; 5 - 2 is 0011, top bit
  // 0.
  const std::uint64_t w = width(a);
  return bit(d_dst->make_bv_sub(zext(a, 1), zext(b, 1)), w);
}
const Term* FpBvEncoder::is_slt(const Term* a, const Term* b)
{
  // The extra bit keeps the difference from overflowing: for w = 3, -4 - 3 = -7 is 1001 in four
  // bits, but would be 001 in three and look positive.
  const std::uint64_t w = width(a);
  return bit(d_dst->make_bv_sub(sext(a, 1), sext(b, 1)), w);
}
// A multiplexer of gates, so that the bit-blaster sees no term-level
// if-then-else (it would treat one as an opaque leaf).
const Term* FpBvEncoder::mux(const Term* c, const Term* a, const Term* b)
{
  // c must be one bit wide, and a and b equally wide. c is copied to every position: for w = 4, c
  // = 1 gives the mask 1111 and selects a, c = 0 gives 0000 and selects b.
  const std::uint64_t w = width(a);
  const Term* m = sext(c, w - 1);
  return b_or(b_and(m, a), b_and(b_not(m), b));
}
const Term* FpBvEncoder::holds(const Term* c) { return d_dst->make_equal(c, num(1, 1)); }

}  // namespace fp
}  // namespace zolv
