// The operator circuits of the AIG bit-blaster: ripple-carry addition, the
// shift-and-add multiplier (one adder per set bit for a numeral factor),
// restoring division, barrel shifters, comparators by the most significant
// differing bit, and the structural operations. Hooks read their arguments'
// cached words and cache their result; building blocks return new words.
#include <algorithm>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/aigwordclausifier.h"
#include "zolv/utils/bvnumber.h"

namespace zolv {
namespace bv {

// Turns an operator term into a word of AIG literals whose children's words are already cached. A
// hook fetches those words with arg, builds nodes in aig_manager and ends in cache_word, which
// stores a copy, so its local words may die on return. Arithmetic comes down to chains of
// full_adder and is modulo 2^n; signed division and comparison wrap the unsigned circuits with
// sign handling. Predicates and Boolean connectives give a word of one literal. The two-operand
// blocks loop over the first word's length and index the second alongside it, so apart from shift
// amounts both words need equal widths.
typedef AigWordClausifier::AigList AigList;
typedef AigManager::Lit Lit;

namespace {

// The value of a numeral term when it has one below 2^64.
bool numeral_value(TermManager* tm, const Term* t, std::uint64_t* out)
{
  QNumber q;
  if (!tm->is_number(t->get_symbol(), &q)) return false;
  // 64 is the scan width for a numeral whose sort is not a bit-vector, as long as the query leaves
  // w alone.
  unsigned long w = 64;
  tm->is_bv_type(t->get_symbol()->get_output_type(), &w);
  std::uint64_t v = 0;
  for (unsigned long i = 0; i < w; ++i) {
    if (!BVNumber::test_bit(q, i)) continue;
    // A set bit at position 64 or above saturates the result to the largest value and still counts
    // as success. The shift hooks only ask whether the amount reaches the word width, so the exact
    // value no longer matters.
    if (i >= 64) {
      *out = ~std::uint64_t(0);
      return true;
    }
    v |= std::uint64_t(1) << i;
  }
  *out = v;
  return true;
}

// Falls back to width 1 for a sort that is not a bit-vector, so the extension hooks take the
// maximum with the argument's own size.
unsigned long result_width(TermManager* tm, const Term* t)
{
  unsigned long w = 1;
  tm->is_bv_type(t->get_symbol()->get_output_type(), &w);
  return w;
}

}  // namespace

// The lookup result is dereferenced without a test, so the child must have been cached before the
// hook of t runs.
const AigList& AigWordClausifier::arg(const Term* t, std::size_t i) const { return *lookup(t->get_child(i)); }

// ---------------------------------------------------------------------------
// Building blocks

void AigWordClausifier::full_adder(Lit& sum, Lit& carry, Lit a, Lit b, Lit c)
{
  if (logs(3)) log(3) << "full adder " << endlog;
  // h is a xor b. A carry leaves the bit when both inputs are set, or when exactly one is and c is
  // set.
  const Lit h = AigManager::aig_not(aig_manager.aig_iff(a, b));
  // word_add and word_sub pass the same variable as carry and as c. That works because c is taken
  // by value: the sum below still reads the old carry after this assignment.
  carry = aig_manager.aig_or(aig_manager.aig_and(a, b), aig_manager.aig_and(h, c));
  sum = AigManager::aig_not(aig_manager.aig_iff(h, c));
}

// The result has the width of x and the last carry is dropped, so in 4 bits 9 + 8 gives 1.
AigList AigWordClausifier::word_add(const AigList& x, const AigList& y)
{
  AigList s(x.size());
  Lit c = aig_manager.aig_false();
  for (std::size_t i = 0; i < x.size(); ++i) full_adder(s[i], c, x[i], y[i], c);
  if (logs(4)) log(4) << list_text(x) << " + " << list_text(y) << " = " << list_text(s) << endlog;
  return s;
}

// x - y as x + not y + 1: one adder.
AigList AigWordClausifier::word_sub(const AigList& x, const AigList& y)
{
  AigList s(x.size());
  // The carry into bit 0 supplies the + 1. For 5 - 3 in 4 bits: 0101 + 1100 + 1 = 10010, and
  // without the dropped carry 0010 is left.
  Lit c = aig_manager.aig_true();
  for (std::size_t i = 0; i < x.size(); ++i) full_adder(s[i], c, x[i], AigManager::aig_not(y[i]), c);
  if (logs(4)) log(4) << list_text(x) << " - " << list_text(y) << " = " << list_text(s) << endlog;
  return s;
}

// Inverts the bits and adds one. Zero maps to zero and the most negative value to itself: in 4
// bits 1000 becomes 0111 + 1 = 1000.
AigList AigWordClausifier::word_neg(const AigList& x)
{
  if (logs(3)) log(3) << "word_neg " << endlog;
  AigList t(x.size()), one(x.size(), aig_manager.aig_false());
  for (std::size_t i = 0; i < x.size(); ++i) t[i] = AigManager::aig_not(x[i]);
  // An empty word has no bit 0 to set and is passed on as it is.
  if (!one.empty()) one[0] = aig_manager.aig_true();
  return word_add(t, one);
}

// The caller must have sized out to at least x.size(). Out may be one of the operands, as in the
// divider, because bit i is read before it is written and not used again.
void AigWordClausifier::word_and(AigList& out, const AigList& x, const AigList& y)
{
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = aig_manager.aig_and(x[i], y[i]);
  if (logs(4)) log(4) << list_text(x) << " & " << list_text(y) << " = " << list_text(out) << endlog;
}

// The conjunction over all bit pairs, as a one-literal word; two empty words compare equal.
AigList AigWordClausifier::word_equal(const AigList& x, const AigList& y)
{
  Lit e = aig_manager.aig_true();
  for (std::size_t i = 0; i < x.size(); ++i) e = aig_manager.aig_and(e, spelled_iff(x[i], y[i]));
  return AigList{e};
}

// One step of a comparison from bit 0 up: x < y at this bit, or equal
// there and r below; four nodes where ite over x iff y takes six.
AigManager::Lit AigWordClausifier::less_at(Lit x, Lit y, Lit r)
{
  const Lit lt = aig_manager.aig_and(AigManager::aig_not(x), y);
  const Lit gt = aig_manager.aig_and(x, AigManager::aig_not(y));
  // A greater x at this bit blocks r, so a higher bit overrules the verdict of the lower ones. For
  // x = 01 and y = 10, bit 0 gives false, then bit 1 gives lt and the result is true.
  return aig_manager.aig_or(lt, aig_manager.aig_and(AigManager::aig_not(gt), r));
}

AigList AigWordClausifier::word_ule(const AigList& x, const AigList& y)
{
  if (logs(3)) log(3) << "word_ule " << endlog;
  if (logs(4)) log(4) << list_text(x) << " <=u " << list_text(y) << endlog;
  // The starting value is the answer for equal words, since bits that agree pass r through
  // unchanged; it is the only difference from word_ult.
  Lit r = aig_manager.aig_true();
  for (std::size_t i = 0; i < x.size(); ++i) r = less_at(x[i], y[i], r);
  return AigList{r};
}

AigList AigWordClausifier::word_ult(const AigList& x, const AigList& y)
{
  if (logs(3)) log(3) << "wordt ult " << endlog;
  if (logs(4)) log(4) << list_text(x) << " < " << list_text(y) << endlog;
  // False here makes equal words compare as not less.
  Lit r = aig_manager.aig_false();
  for (std::size_t i = 0; i < x.size(); ++i) r = less_at(x[i], y[i], r);
  return AigList{r};
}

// Stage i shifts by 2^i when k[i] is set. With n = 8 and k = 5, stage 0 moves by 1 and stage 2 by
// 4. The amount may be wider or narrower than x.
AigList AigWordClausifier::word_sl(const AigList& x, const AigList& k)
{
  const std::size_t n = x.size();
  AigList r(x);
  for (std::size_t i = 0; i < k.size(); ++i) {
    // A stage that moves by n or more clears the whole word if its bit is set. The test on i comes
    // first so that the 64-bit shift is not evaluated for an i outside its range.
    const bool beyond = i >= 63 || (std::uint64_t(1) << i) >= n;
    if (beyond) {
      for (std::size_t j = 0; j < n; ++j) r[j] = aig_ite(k[i], aig_manager.aig_false(), r[j]);
      continue;
    }
    const std::size_t s = std::size_t(1) << i;
    // Downward, so that r[j - s] still holds the previous stage.
    for (std::size_t j = n; j-- > 0;) r[j] = aig_ite(k[i], j >= s ? r[j - s] : aig_manager.aig_false(), r[j]);
  }
  return r;
}

AigList AigWordClausifier::word_sr(const AigList& x, const AigList& k, bool arithmetic)
{
  if (logs(3)) log(3) << "word_sr " << endlog;
  const std::size_t n = x.size();
  // The fill is the original top bit, taken before any stage; shifting by n or more then leaves
  // copies of it in an arithmetic shift and 0 in a logical one.
  const Lit f = arithmetic && n > 0 ? x[n - 1] : aig_manager.aig_false();
  AigList r(x);
  for (std::size_t i = 0; i < k.size(); ++i) {
    const bool beyond = i >= 63 || (std::uint64_t(1) << i) >= n;
    if (beyond) {
      for (std::size_t j = 0; j < n; ++j) r[j] = aig_ite(k[i], f, r[j]);
      continue;
    }
    const std::size_t s = std::size_t(1) << i;
    // Upward, the reverse of word_sl: r[j + s] lies ahead of the write position and still holds
    // the previous stage.
    for (std::size_t j = 0; j < n; ++j) r[j] = aig_ite(k[i], j + s < n ? r[j + s] : f, r[j]);
  }
  return r;
}

// Restoring division. Before stage i the remainder is below 2^(n-1-i) (it
// is the remainder of a's bits above i), so the stage works on its low n-i
// bits: d <= r there when d's bits from n-i up are all F and its low part is
// at most r, and the subtraction is n-i bits wide. Full-width stages leave
// the search to find that the high bits are F, which wide words make it
// take very long over.
void AigWordClausifier::word_udiv_simple(const AigList& a, const AigList& d, AigList& q, AigList& r)
{
  if (logs(3)) log(3) << "word_udiv " << endlog;
  if (logs(4)) log(4) << list_text(a) << " /u " << list_text(d) << endlog;
  const std::size_t n = a.size();
  // The outputs are sized and overwritten here, so callers may pass empty words.
  q.assign(n, aig_manager.aig_false());
  // above[k]: some bit of d from k up is set.
  AigList above(n + 1, aig_manager.aig_false());
  // Built from the top down, since each entry uses the one above. Entry n stays false for the last
  // stage, where no bits of d are left out; entry 0 is not read.
  for (std::size_t k = n; k-- > 1;) above[k] = aig_manager.aig_or(d[k], above[k + 1]);
  AigList rem, shifted, low, m;
  // For a = 7 and d = 2 in 3 bits: stage 2 has shifted = 1 and above[1] set, so q[2] = 0 and rem =
  // 1; stage 1 has shifted = 3 >= 2, so q[1] = 1 and rem = 1; stage 0 again has shifted = 3,
  // giving q = 3 and r = 1.
  for (std::size_t i = n; i-- > 0;) {
    const std::size_t k = n - i;
    shifted.assign(k, aig_manager.aig_false());
    shifted[0] = a[i];
    // The previous remainder has k - 1 bits, so shifting it up and bringing in a[i] fills exactly
    // k bits and loses none.
    for (std::size_t j = 1; j < k; ++j) shifted[j] = rem[j - 1];
    low.assign(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(k));
    // With d = 0 this holds in every stage and nothing is subtracted, so the quotient is all ones
    // and the remainder is a.
    const Lit h = aig_manager.aig_and(AigManager::aig_not(above[k]), word_ule(low, shifted)[0]);
    q[i] = h;
    // The subtrahend is d's low part masked by h: d when the stage succeeds, 0 when the old value
    // has to stay.
    m.assign(k, h);
    word_and(m, low, m);
    rem = word_sub(shifted, m);
    if (logs(4)) {
      log(4) << "stage = " << i << endlog;
      log(4) << "   quotient (after) = " << list_text(q) << endlog;
      log(4) << "   remainder (after) = " << list_text(rem) << endlog;
    }
  }
  // The last stage has k = n, so rem already has full width; the resize only matters for an empty
  // remainder.
  r = rem;
  r.resize(n, aig_manager.aig_false());
  if (logs(4)) {
    log(4) << "Final unsigned quotient = " << list_text(q) << endlog;
    log(4) << "Final unsigned remainder = " << list_text(r) << endlog;
  }
}

void AigWordClausifier::word_sdiv_simple(const AigList& a, const AigList& d, AigList& q, AigList& r)
{
  if (logs(3)) log(3) << "word_sdiv simple " << endlog;
  const std::size_t n = a.size();
  // Reading the sign bits needs words of at least one bit.
  const Lit sa = a[n - 1], sd = d[n - 1];
  AigList na = word_neg(a), nd = word_neg(d), ua(n), ud(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Magnitudes are read as unsigned. The most negative value survives this: in 4 bits -8 negates
    // to 1000, which the unsigned divider takes as 8.
    ua[i] = aig_ite(sa, na[i], a[i]);
    ud[i] = aig_ite(sd, nd[i], d[i]);
  }
  word_udiv_simple(ua, ud, q, r);
  AigList nr = word_neg(r), nq = word_neg(q);
  // The quotient is negated when the signs differ, while the remainder follows the dividend, so
  // division truncates toward zero: -7 by 2 gives 3 and 1 on magnitudes, then -3 and -1.
  const Lit flip = AigManager::aig_not(aig_manager.aig_iff(sa, sd));
  for (std::size_t i = 0; i < n; ++i) {
    r[i] = aig_ite(sa, nr[i], r[i]);
    q[i] = aig_ite(flip, nq[i], q[i]);
  }
  if (logs(4)) {
    log(4) << "Final signed quotient = " << list_text(q) << endlog;
    log(4) << "Final signed remainder = " << list_text(r) << endlog;
  }
}

// ---------------------------------------------------------------------------
// Boolean connectives

void AigWordClausifier::bool_not(const Term* t) { cache_word(t, AigList{AigManager::aig_not(arg(t, 0)[0])}); }

// Folds over any number of arguments; the starting value true is also the result for none.
void AigWordClausifier::bool_and(const Term* t)
{
  Lit r = aig_manager.aig_true();
  for (std::uint64_t i = 0; i < t->get_arity(); ++i) r = aig_manager.aig_and(r, arg(t, i)[0]);
  cache_word(t, AigList{r});
}

// The dual of bool_and: false is the neutral start and the result for no arguments.
void AigWordClausifier::bool_or(const Term* t)
{
  Lit r = aig_manager.aig_false();
  for (std::uint64_t i = 0; i < t->get_arity(); ++i) r = aig_manager.aig_or(r, arg(t, i)[0]);
  cache_word(t, AigList{r});
}

// Reads exactly two arguments, unlike the folds above.
void AigWordClausifier::bool_iff(const Term* t)
{
  cache_word(t, AigList{aig_manager.aig_iff(arg(t, 0)[0], arg(t, 1)[0])});
}

// ---------------------------------------------------------------------------
// Word hooks

void AigWordClausifier::word_equal(const Term* t)
{
  if (logs(3)) log(3) << "word equal B.." << t << endlog;
  cache_word(t, word_equal(arg(t, 0), arg(t, 1)));
}

void AigWordClausifier::word_not(const Term* t)
{
  if (logs(3)) log(3) << "word_not " << t << endlog;
  // A copy, because the inversion below works in place and the argument's cached word must stay
  // unchanged.
  AigList r(arg(t, 0));
  for (Lit& b : r) b = AigManager::aig_not(b);
  cache_word(t, r);
}

void AigWordClausifier::word_and(const Term* t)
{
  if (logs(3)) log(3) << "word_and B.." << t << endlog;
  const AigList& x = arg(t, 0);
  AigList r(x.size());
  word_and(r, x, arg(t, 1));
  cache_word(t, r);
}

void AigWordClausifier::word_or(const Term* t)
{
  if (logs(3)) log(3) << "word_or " << t << endlog;
  const AigList &x = arg(t, 0), &y = arg(t, 1);
  AigList r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) r[i] = aig_manager.aig_or(x[i], y[i]);
  cache_word(t, r);
}

void AigWordClausifier::word_xor(const Term* t)
{
  if (logs(3)) log(3) << "word_xor " << t << endlog;
  const AigList &x = arg(t, 0), &y = arg(t, 1);
  AigList r(x.size());
  // Set when the bits are neither both 1 nor both 0, spelled out with three AND calls.
  for (std::size_t i = 0; i < x.size(); ++i)
    r[i] = aig_manager.aig_and(
        AigManager::aig_not(aig_manager.aig_and(x[i], y[i])),
        AigManager::aig_not(aig_manager.aig_and(AigManager::aig_not(x[i]), AigManager::aig_not(y[i]))));
  cache_word(t, r);
}

void AigWordClausifier::word_neg(const Term* t)
{
  if (logs(3)) log(3) << "word_neg B.." << t << endlog;
  cache_word(t, word_neg(arg(t, 0)));
}

void AigWordClausifier::word_add(const Term* t)
{
  if (logs(3)) log(3) << "word_add B.." << t << endlog;
  cache_word(t, word_add(arg(t, 0), arg(t, 1)));
}

void AigWordClausifier::word_sub(const Term* t)
{
  if (logs(3)) log(3) << "word_sub " << t << endlog;
  cache_word(t, word_sub(arg(t, 0), arg(t, 1)));
}

void AigWordClausifier::word_mul(const Term* t)
{
  if (logs(3)) log(3) << "word_mul " << t << endlog;
  // Only the first factor is checked for a numeral; a numeral in second place takes the generic
  // circuit.
  if (tm->is_number(t->get_child(0)->get_symbol(), nullptr))
    word_mul_by_constant(t);
  else
    word_mul_generic(t);
}

// Row i is x shifted up by i and masked with y[i], and the rows are summed modulo 2^n with n - 1
// adders. In 4 bits, 3 * 3 adds 0011 and 0110 to get 1001.
void AigWordClausifier::word_mul_generic(const Term* t)
{
  if (logs(3)) log(3) << "word mul generic " << t << endlog;
  const AigList &x = arg(t, 0), &y = arg(t, 1);
  const std::size_t n = x.size();
  AigList acc(n), row(n);
  for (std::size_t j = 0; j < n; ++j) acc[j] = aig_manager.aig_and(x[j], y[0]);
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) row[j] = j < i ? aig_manager.aig_false() : aig_manager.aig_and(y[i], x[j - i]);
    acc = word_add(acc, row);
  }
  cache_word(t, acc);
}

void AigWordClausifier::word_mul_by_constant(const Term* t)
{
  if (logs(3)) log(3) << "word mul by c " << t << endlog;
  QNumber c;
  tm->is_number(t->get_child(0)->get_symbol(), &c);
  const AigList& y = arg(t, 1);
  const std::size_t n = y.size();
  AigList acc(n, aig_manager.aig_false());
  // Bit 0 needs no shift, so an odd numeral starts from y itself instead of adding it to zero.
  if (BVNumber::test_bit(c, 0)) acc = y;
  AigList shifted(n);
  // Bits of c from n up would only contribute multiples of 2^n and are not looked at. For c = 10
  // and n = 4, bits 1 and 3 are set, so the word is (y << 1) + (y << 3).
  for (std::size_t k = 1; k < n; ++k) {
    if (!BVNumber::test_bit(c, k)) continue;
    for (std::size_t j = 0; j < n; ++j) shifted[j] = j < k ? aig_manager.aig_false() : y[j - k];
    acc = word_add(acc, shifted);
  }
  cache_word(t, acc);
}

void AigWordClausifier::word_udiv(const Term* t)
{
  if (logs(3)) log(3) << "word_udiv " << t << endlog;
  // The divider produces both results; this hook keeps the quotient and word_urem the remainder.
  AigList q, r;
  word_udiv_simple(arg(t, 0), arg(t, 1), q, r);
  cache_word(t, q);
}

void AigWordClausifier::word_urem(const Term* t)
{
  if (logs(3)) log(3) << "word_urem " << t << endlog;
  AigList q, r;
  word_udiv_simple(arg(t, 0), arg(t, 1), q, r);
  cache_word(t, r);
}

void AigWordClausifier::word_sdiv(const Term* t)
{
  if (logs(3)) log(3) << "word_sdiv B.." << t << endlog;
  AigList q, r;
  word_sdiv_simple(arg(t, 0), arg(t, 1), q, r);
  cache_word(t, q);
}

void AigWordClausifier::word_srem(const Term* t)
{
  if (logs(3)) log(3) << "word_srem B.." << t << endlog;
  AigList q, r;
  word_sdiv_simple(arg(t, 0), arg(t, 1), q, r);
  cache_word(t, r);
}

void AigWordClausifier::word_ult(const Term* t)
{
  if (logs(3)) log(3) << "word ult " << t << endlog;
  cache_word(t, word_ult(arg(t, 0), arg(t, 1)));
}

void AigWordClausifier::word_ule(const Term* t)
{
  if (logs(3)) log(3) << "word_ule B.." << t << endlog;
  cache_word(t, word_ule(arg(t, 0), arg(t, 1)));
}

// With equal signs, two's complement order agrees with unsigned order: in 4 bits -3 and -2 are 13
// and 14. With different signs x is smaller exactly when it is the negative one, so sx is the
// answer for both the strict and the non-strict form. The words must not be empty.
AigList AigWordClausifier::signed_compare(const Term* t, bool strict)
{
  const AigList &x = arg(t, 0), &y = arg(t, 1);
  const Lit sx = x.back(), sy = y.back();
  const Lit u = (strict ? word_ult(x, y) : word_ule(x, y))[0];
  if (strict && logs(4)) log(4) << list_text(x) << " <s " << list_text(y) << endlog;
  return AigList{aig_ite(aig_manager.aig_iff(sx, sy), u, sx)};
}

void AigWordClausifier::word_slt(const Term* t)
{
  if (logs(3)) log(3) << "word_slt " << t << endlog;
  cache_word(t, signed_compare(t, true));
}

void AigWordClausifier::word_sle(const Term* t)
{
  if (logs(3)) log(3) << "word_sle " << t << endlog;
  cache_word(t, signed_compare(t, false));
}

void AigWordClausifier::word_lsl(const Term* t)
{
  if (logs(3)) log(3) << "word_lsl" << t << endlog;
  const AigList& x = arg(t, 0);
  const std::size_t n = x.size();
  std::uint64_t c;
  // A numeral amount only rewires literals and needs no multiplexer stages; a variable amount goes
  // through the barrel shifter.
  if (!numeral_value(tm, t->get_child(1), &c)) {
    cache_word(t, word_sl(x, arg(t, 1)));
    return;
  }
  // Starting from all false covers both the vacated low bits and an amount of n or more.
  AigList r(n, aig_manager.aig_false());
  for (std::size_t j = 0; j < n; ++j)
    if (c < n && j >= c) r[j] = x[j - c];
  cache_word(t, r);
}

AigList AigWordClausifier::word_sr(const Term* t, bool arithmetic)
{
  if (logs(3)) log(3) << "word_sr " << t << endlog;
  const AigList& x = arg(t, 0);
  const std::size_t n = x.size();
  std::uint64_t c;
  if (!numeral_value(tm, t->get_child(1), &c)) return word_sr(x, arg(t, 1), arithmetic);
  const Lit f = arithmetic ? x[n - 1] : aig_manager.aig_false();
  // Vacated positions, and the whole word when the amount is n or more, keep the fill.
  AigList r(n, f);
  // The test c < n comes first because j + c could wrap around: with the saturated amount from
  // numeral_value and j = 1 the sum is 0, which would pass the second test.
  for (std::size_t j = 0; j < n; ++j)
    if (c < n && j + c < n) r[j] = x[j + c];
  return r;
}

void AigWordClausifier::word_lsr(const Term* t)
{
  if (logs(3)) log(3) << "word_lsr.." << t << endlog;
  cache_word(t, word_sr(t, false));
}

void AigWordClausifier::word_asr(const Term* t)
{
  if (logs(3)) log(3) << "word_asr " << t << endlog;
  cache_word(t, word_sr(t, true));
}

void AigWordClausifier::word_rol(const Term* t)
{
  if (logs(3)) log(3) << "word_rol..:" << t << endlog;
  unsigned long k = 0, w = 0;
  tm->is_bv_rotate_left(t->get_symbol(), &k, &w);
  const AigList& x = arg(t, 0);
  const std::size_t n = x.size();
  // Reducing k keeps n - k from going below zero in the index, and a rotation by n is the
  // identity. The word must have at least one bit.
  k %= n;
  AigList r(n);
  // Bit j comes from k places below, wrapping at the bottom: for n = 4 and k = 1, r[0] = x[3] and
  // r[1] = x[0].
  for (std::size_t j = 0; j < n; ++j) r[j] = x[(j + n - k) % n];
  cache_word(t, r);
}

void AigWordClausifier::word_ror(const Term* t)
{
  if (logs(3)) log(3) << "word_ror " << t << endlog;
  unsigned long k = 0, w = 0;
  tm->is_bv_rotate_right(t->get_symbol(), &k, &w);
  const AigList& x = arg(t, 0);
  const std::size_t n = x.size();
  k %= n;
  AigList r(n);
  // Bit j comes from k places above, wrapping at the top: for n = 4 and k = 1, r[0] = x[1] and
  // r[3] = x[0].
  for (std::size_t j = 0; j < n; ++j) r[j] = x[(j + k) % n];
  cache_word(t, r);
}

void AigWordClausifier::word_sel(const Term* t)
{
  if (logs(3)) log(3) << "word_sel " << t << endlog;
  unsigned long high = 0, low = 0, w = 0;
  tm->is_bv_extract(t->get_symbol(), &high, &low, &w);
  const AigList& x = arg(t, 0);
  // Both bounds are checked before iterators are formed from them; fail throws, so nothing is
  // cached for t.
  if (high < low || high >= x.size()) fail(t);
  // Both ends are included, hence the + 1: bits 5 down to 2 give a word of 4 literals.
  cache_word(t, AigList(x.begin() + static_cast<long>(low), x.begin() + static_cast<long>(high) + 1));
}

void AigWordClausifier::word_concat(const Term* t)
{
  if (logs(3)) log(3) << "word_concat " << t << endlog;
  const AigList &x = arg(t, 0), &y = arg(t, 1);
  // Bit 0 comes first in a word, so the second argument, the low part, is copied first: 10
  // concatenated with 011 gives 10011.
  AigList r(y);
  r.insert(r.end(), x.begin(), x.end());
  cache_word(t, r);
}

void AigWordClausifier::word_zext(const Term* t)
{
  if (logs(3)) log(3) << "word_zext " << t << endlog;
  AigList r(arg(t, 0));
  // The maximum keeps resize from cutting off argument bits should the result width come out
  // smaller.
  r.resize(std::max<std::size_t>(result_width(tm, t), r.size()), aig_manager.aig_false());
  cache_word(t, r);
}

void AigWordClausifier::word_sext(const Term* t)
{
  if (logs(3)) log(3) << "word_sext " << t << endlog;
  AigList r(arg(t, 0));
  // The sign bit is copied before the word grows, so the argument must not be empty. Extending 101
  // (-3) to 5 bits gives 11101, still -3.
  const Lit top = r.back();
  r.resize(std::max<std::size_t>(result_width(tm, t), r.size()), top);
  cache_word(t, r);
}

}  // namespace bv
}  // namespace zolv
