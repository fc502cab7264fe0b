// The gates of the direct bit-blaster and the handlers of the Boolean
// connectives, bitwise operations, equality, comparisons, structural
// operations, shifts and rotations. Every gate folds constants and the
// identities x = y and x = -y before it takes a fresh atom, so complementary
// or duplicate literals rarely reach a clause.
#include "zolv/theory/bv/wordclausifier.h"

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"

namespace zolv {
namespace bv {

// ---------------------------------------------------------------------------
// Gates

BvLit WordClausifier::bit_and(ClauseSink* sink, BvLit a, BvLit b)
{
  if (logs(3)) log(3) << "bit_and " << a << " " << b << endlog;
  if (a == b) return a;
  if (a == -b) return l_false;
  if (a == l_false || b == l_false) return l_false;
  if (a == l_true) return b;
  if (b == l_true) return a;
  // Three clauses tie r to a and b in both directions, so a caller may use r or -r alike. With a =
  // 1 and b = 1 the first clause leaves only r = 1; with either at 0, one of the other two forces
  // r = 0.
  BvLit r = sink->new_atom();
  sink->clause(-a, -b, r);
  sink->clause(a, -r);
  sink->clause(b, -r);
  return r;
}

// Dual of bit_and. The early returns come before new_atom, so a folded gate costs neither an atom
// nor a clause.
BvLit WordClausifier::bit_or(ClauseSink* sink, BvLit a, BvLit b)
{
  if (logs(3)) log(3) << "bit_or " << a << " " << b << endlog;
  if (a == l_true || b == l_true) return l_true;
  if (a == l_false) return b;
  if (b == l_false) return a;
  if (a == b) return a;
  if (a == -b) return l_true;
  BvLit r = sink->new_atom();
  sink->clause(-a, r);
  sink->clause(-b, r);
  sink->clause(a, b, -r);
  return r;
}

// A constant operand turns the gate into a wire: false passes the other literal, true passes its
// negation. Otherwise each of the four clauses rules out the wrong r for one row of the truth
// table; for a = b = 1 the first one forces r = 0.
BvLit WordClausifier::bit_xor(ClauseSink* sink, BvLit a, BvLit b)
{
  if (logs(3)) log(3) << "bit xor " << a << " " << b << endlog;
  if (a == l_false) return b;
  if (a == l_true) return -b;
  if (b == l_false) return a;
  if (b == l_true) return -a;
  if (a == b) return l_false;
  if (a == -b) return l_true;
  BvLit r = sink->new_atom();
  sink->clause(-a, -b, -r);
  sink->clause(a, b, -r);
  sink->clause(-a, b, r);
  sink->clause(a, -b, r);
  return r;
}

// Picks t when c holds and e otherwise. Only a constant c, equal branches and the two opposite
// constant branches fold. With t = l_true and an open e the gate still takes an atom and passes
// the constant on in its clauses, so the sink has to accept constant literals.
BvLit WordClausifier::bit_ite(ClauseSink* sink, BvLit c, BvLit t, BvLit e)
{
  if (logs(3)) log(3) << "bit ite " << c << " " << t << " " << e << endlog;
  if (c == l_false) return e;
  if (c == l_true) return t;
  if (t == e) return t;
  // With constant branches the output is the condition itself or its negation.
  if (t == l_true && e == l_false) return c;
  if (t == l_false && e == l_true) return -c;
  BvLit r = sink->new_atom();
  sink->clause(-c, -t, r);
  sink->clause(-c, t, -r);
  sink->clause(c, -e, r);
  sink->clause(c, e, -r);
  return r;
}

// ---------------------------------------------------------------------------
// Word operations

void WordClausifier::word_and(ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y)
{
  if (logs(3)) log(3) << "word_and " << endlog;
  out.resize(x.size());
  // The length comes from x alone, so y must have at least as many bits.
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = bit_and(sink, x[i], y[i]);
  if (logs(4)) log(4) << x << " & " << y << " = " << out << endlog;
}

// Walks from bit 0 upwards; b says that the bits seen so far are equal, starting from l_true for
// none. With y0 = l_true the first step gives b = x0, and an open bit 1 then yields an r that
// stands for x1 = y1 and x0. The hint is only an offer: the result may be another literal, and the
// caller has to compare.
BvLit WordClausifier::word_equal(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLit hint)
{
  if (logs(3)) log(3) << "word equal " << x << " " << y << endlog;
  BvLit b = l_true;
  std::size_t n = x.size();
  for (std::size_t i = 0; i < n; ++i) {
    BvLit xi = x[i], yi = y[i];
    // Against a constant bit, equality is just the other literal or its negation, so one bit_and
    // replaces the five-clause step below. That gate folds as well while b is constant.
    if (xi == l_true)
      b = bit_and(sink, yi, b);
    else if (xi == l_false)
      b = bit_and(sink, -yi, b);
    else if (yi == l_true)
      b = bit_and(sink, xi, b);
    else if (yi == l_false)
      b = bit_and(sink, -xi, b);
    else if (xi == yi)
      continue;
    else if (xi == -yi)
      b = l_false;
    else {
      // The hint can stand only for the whole comparison, hence the test for the last bit. If the
      // last bit is constant, or its literals are equal or complementary, this line isn't reached
      // and the hint stays unused.
      BvLit r = (i + 1 == n && hint != l_undef) ? hint : sink->new_atom();
      sink->clause(-xi, yi, -r);
      sink->clause(xi, -yi, -r);
      // At bit 0 b is still l_true, so r is the plain equality of two bits and needs no literal
      // for b.
      if (i == 0) {
        sink->clause(-xi, -yi, r);
        sink->clause(xi, yi, r);
      } else {
        // From bit 1 on, r also implies b, and the two clauses that force r true apply only where
        // b holds.
        sink->clause(b, -r);
        sink->clause(-xi, -yi, -b, r);
        sink->clause(xi, yi, -b, r);
      }
      b = r;
    }
  }
  return b;
}

// Walks from the lowest bit to the highest; p says that x is below y on the bits seen so far.
// Where the bits differ, the higher position overrules p; where they agree, p is carried on. For x
// = 2 and y = 1 in two bits, bit 0 (0 against 1) makes p true, then bit 1 (1 against 0) makes it
// false. As in word_equal, the hint may go unused.
BvLit WordClausifier::word_ult(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLit hint)
{
  if (logs(3)) log(3) << "wordt ult " << endlog;
  if (logs(4)) log(4) << x << " < " << y << endlog;
  // Words with no bits are equal, hence not strictly less. This seed is what separates the result
  // from that of word_ule.
  BvLit p = l_false;
  std::size_t n = x.size();
  for (std::size_t i = 0; i < n; ++i) {
    BvLit xi = x[i], yi = y[i];
    // With one bit known, the step is a choice on the other. For xi = 0, a set yi decides for less
    // and a clear yi keeps p; for xi = 1, a clear yi decides against and a set yi keeps p.
    if (xi == l_false)
      p = bit_ite(sink, yi, l_true, p);
    else if (xi == l_true)
      p = bit_ite(sink, yi, p, l_false);
    else if (yi == l_false)
      p = bit_ite(sink, -xi, p, l_false);
    else if (yi == l_true)
      p = bit_ite(sink, xi, p, l_true);
    else {
      BvLit r = (i + 1 == n && hint != l_undef) ? hint : sink->new_atom();
      // At level 4 a number is logged ahead of its clause, so the trace shows which of the six the
      // sink was given last.
      bool trace = logs(4);
      if (trace) log(4) << "1; " << endlog;
      // Clauses 1 and 2 copy p into r when both bits are 0, and 5 and 6 do so when both are 1.
      // Clauses 3 and 4 decide r from the differing bits without looking at p.
      sink->clause(xi, yi, p, -r);
      if (trace) log(4) << "2; " << endlog;
      sink->clause(xi, yi, -p, r);
      if (trace) log(4) << "3; " << endlog;
      sink->clause(xi, -yi, r);
      if (trace) log(4) << "4; " << endlog;
      sink->clause(-xi, yi, -r);
      if (trace) log(4) << "5; " << endlog;
      sink->clause(-xi, -yi, p, -r);
      if (trace) log(4) << "6; " << endlog;
      sink->clause(-xi, -yi, -p, r);
      // r becomes the carry for the next higher bit; after the last bit it is the answer.
      p = r;
    }
  }
  return p;
}

// Same walk as word_ult, but p starts true because equal words satisfy less-or-equal. For x = y =
// 1 both bits agree at every position, so the seed reaches the end unchanged.
BvLit WordClausifier::word_ule(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLit hint)
{
  if (logs(3)) log(3) << "word_ule " << endlog;
  if (logs(4)) log(4) << x << " <=u " << y << endlog;
  BvLit p = l_true;
  std::size_t n = x.size();
  for (std::size_t i = 0; i < n; ++i) {
    BvLit xi = x[i], yi = y[i];
    // A known bit reduces the step to one three-clause gate. For xi = 1 the result needs yi and p
    // together; for xi = 0 either one is enough. The two cases for a known yi mirror this with
    // -xi.
    if (xi == l_true)
      p = bit_and(sink, yi, p);
    else if (xi == l_false)
      p = bit_or(sink, yi, p);
    else if (yi == l_true)
      p = bit_or(sink, -xi, p);
    else if (yi == l_false)
      p = bit_and(sink, -xi, p);
    else {
      BvLit r = (i + 1 == n && hint != l_undef) ? hint : sink->new_atom();
      sink->clause(-xi, -yi, -p, r);
      sink->clause(-xi, -yi, p, -r);
      sink->clause(-xi, yi, -r);
      sink->clause(xi, -yi, r);
      sink->clause(xi, yi, -p, r);
      sink->clause(xi, yi, p, -r);
      p = r;
    }
  }
  return p;
}

// Stages of distance 2^i while that is below the width; the amount bits of
// the stages beyond are or-ed into one bit that selects the fill word, which
// gives the same word as one fill stage per bit at n log n gates instead of
// n^2.
void WordClausifier::word_sl(ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y)
{
  std::size_t n = x.size();
  out = x;
  BvLit over = l_false;
  for (std::size_t i = 0; i < y.size(); ++i) {
    BvLit yi = y[i];
    // The test i >= 63 comes first so that the shift beside it never reaches the width of its
    // type, where it would be undefined. For n = 8 the amount bits 0 to 2 become stages of
    // distance 1, 2 and 4, and bits 3 and up go into over, since any one of them alone moves the
    // word out completely.
    if (i >= 63 || (std::size_t(1) << i) >= n) {
      over = bit_or(sink, over, yi);
      continue;
    }
    std::size_t d = std::size_t(1) << i;
    // Works in place, so j must run downwards: out[j - d] has to hold the value from before this
    // stage when out[j] reads it. Going upwards, a bit just written would be moved again. For n =
    // 6 and amount 7 the three stages together push every bit out, so amounts between n and the
    // next power of two need no extra test.
    for (std::size_t j = n; j-- > 0;) out[j] = bit_ite(sink, yi, j >= d ? out[j - d] : l_false, out[j]);
  }
  // When over is still l_false, no high amount bit can be set, and the last row of gates is left
  // out.
  if (over != l_false)
    for (std::size_t j = 0; j < n; ++j) out[j] = bit_ite(sink, over, l_false, out[j]);
}

// Mirror of word_sl with a chosen fill. The arithmetic form repeats the top bit of x, so x must
// have at least one bit. Shifting 1000 right by 2 arithmetically copies the top bit into the two
// highest places and gives 1110.
void WordClausifier::word_sr(ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y, bool arithmetic)
{
  std::size_t n = x.size();
  BvLit fill = arithmetic ? x[n - 1] : l_false;
  out = x;
  BvLit over = l_false;
  for (std::size_t i = 0; i < y.size(); ++i) {
    BvLit yi = y[i];
    if (i >= 63 || (std::size_t(1) << i) >= n) {
      over = bit_or(sink, over, yi);
      continue;
    }
    std::size_t d = std::size_t(1) << i;
    // Here j runs upwards, because out[j + d] lies above and must be read before this stage
    // overwrites it.
    for (std::size_t j = 0; j < n; ++j) out[j] = bit_ite(sink, yi, j + d < n ? out[j + d] : fill, out[j]);
  }
  if (over != l_false)
    for (std::size_t j = 0; j < n; ++j) out[j] = bit_ite(sink, over, fill, out[j]);
}

// Writes the code as three bits, lowest first: code 3 gives true, true, false. A code outside 0 to
// 4, such as the -1 of rounding_mode_code, gives three undefined literals, which a caller has to
// catch before using them in clauses.
BvLits WordClausifier::fp_rounding(int code)
{
  switch (code) {
    case 0: return {l_false, l_false, l_false};
    case 1: return {l_true, l_false, l_false};
    case 2: return {l_false, l_true, l_false};
    case 3: return {l_true, l_true, l_false};
    case 4: return {l_false, l_false, l_true};
    default: return {l_undef, l_undef, l_undef};
  }
}

// ---------------------------------------------------------------------------
// Boolean handlers

void WordClausifier::bool_true(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "bool true " << t << endlog;
  // A Boolean is held as a word of one bit, so the other handlers can read it with arg_bits(t,
  // i)[0].
  store(t, new_BvLitList(BvLits{l_true}));
}

void WordClausifier::bool_false(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "bool false " << t << endlog;
  store(t, new_BvLitList(BvLits{l_false}));
}

void WordClausifier::bool_not(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "bool not " << t << endlog;
  // Negation only flips the literal, so neither an atom nor a clause is needed and the sink goes
  // unused.
  store(t, new_BvLitList(BvLits{bit_not(arg_bits(t, 0)[0])}));
}

void WordClausifier::bool_and(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "bool and  " << t << " " << t << endlog;
  BvLit r = bit_and(sink, arg_bits(t, 0)[0], arg_bits(t, 1)[0]);
  store(t, new_BvLitList(BvLits{r}));
}

void WordClausifier::bool_or(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "bool or " << t << endlog;
  BvLit r = bit_or(sink, arg_bits(t, 0)[0], arg_bits(t, 1)[0]);
  store(t, new_BvLitList(BvLits{r}));
}

void WordClausifier::bool_iff(ClauseSink* sink, const Term* t)
{
  // Equivalence is the negated xor, and the minus sign costs no gate.
  BvLit r = -bit_xor(sink, arg_bits(t, 0)[0], arg_bits(t, 1)[0]);
  store(t, new_BvLitList(BvLits{r}));
}

// ---------------------------------------------------------------------------
// Bitwise handlers

void WordClausifier::word_not(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "word_not " << t << endlog;
  const BvLits& x = arg_bits(t, 0);
  BvLitList* l = new_BvLitList(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) l->lits[i] = bit_not(x[i]);
  store(t, l);
}

void WordClausifier::word_and(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_and B.." << t << endlog;
  BvLitList* l = new_BvLitList(0);
  // The gates write straight into the list, which is not yet stored under t. If the sink throws
  // midway, the list must be released here before the exception goes on.
  try {
    word_and(sink, l->lits, arg_bits(t, 0), arg_bits(t, 1));
  } catch (...) {
    release(l);
    throw;
  }
  store(t, l);
}

void WordClausifier::word_or(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_or " << t << endlog;
  const BvLits& x = arg_bits(t, 0);
  const BvLits& y = arg_bits(t, 1);
  // The bits gather in a local vector that cleans up after itself, so a throwing gate needs no
  // handler here; the list is created only once every bit exists.
  BvLits r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) r[i] = bit_or(sink, x[i], y[i]);
  store(t, new_BvLitList(r));
}

void WordClausifier::word_xor(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_xor " << t << endlog;
  const BvLits& x = arg_bits(t, 0);
  const BvLits& y = arg_bits(t, 1);
  BvLits r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) r[i] = bit_xor(sink, x[i], y[i]);
  store(t, new_BvLitList(r));
}

// ---------------------------------------------------------------------------
// Equality and comparisons

// kind 0: equality with the atom's proxy, 1: the same without asking for
// one, 2: unsigned less-than, 3: unsigned less-or-equal.
void WordClausifier::compare_with_proxy(ClauseSink* sink, const Term* t, int kind)
{
  const BvLits& x = arg_bits(t, 0);
  const BvLits& y = arg_bits(t, 1);
  // The word loops take their length from x and index y with it, so unequal widths must stop here.
  if (x.size() != y.size()) throw error("not supported! ") << t->to_shallow_str();
  BvLit proxy = l_undef;
  // Kind 1 skips the question, so its stored literal may be a constant or any literal the folding
  // returned.
  if (kind != 1) {
    BvLit p;
    if (sink->get_proxy(t, &p)) proxy = p;
  }
  BvLit r;
  if (kind <= 1)
    r = word_equal(sink, x, y, proxy);
  else if (kind == 2)
    r = word_ult(sink, x, y, proxy);
  else
    r = word_ule(sink, x, y, proxy);
  // Folding can return a literal other than the proxy. Two clauses then make them equivalent, and
  // the proxy is stored so that t has one literal. If the comparison folds to l_false, the second
  // clause forces the proxy to false.
  if (proxy != l_undef && r != proxy) {
    sink->clause(-r, proxy);
    sink->clause(-proxy, r);
    r = proxy;
  }
  store(t, new_BvLitList(BvLits{r}));
}

void WordClausifier::word_equal(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word equal B.." << t << endlog;
  compare_with_proxy(sink, t, 0);
}

void WordClausifier::word_equal_noproxy(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word equal B.." << t << endlog;
  compare_with_proxy(sink, t, 1);
}

void WordClausifier::word_ult(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word ult " << t << endlog;
  compare_with_proxy(sink, t, 2);
}

void WordClausifier::word_ule(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_ule B.." << t << endlog;
  compare_with_proxy(sink, t, 3);
}

// With equal signs the unsigned order is also the signed one; with different signs the negative
// word is the smaller. For x = 1111 (-1) and y = 0001 the unsigned test says 15 < 1 is false, but
// the signs alone make d true.
void WordClausifier::signed_compare(ClauseSink* sink, const Term* t, bool strict)
{
  const BvLits& x = arg_bits(t, 0);
  const BvLits& y = arg_bits(t, 1);
  BvLit a = x.back(), b = y.back();
  // No hint is passed: the proxy of t stands for the signed result d, which differs from c when
  // the signs differ.
  BvLit c = strict ? word_ult(sink, x, y, l_undef) : word_ule(sink, x, y, l_undef);
  BvLit d;
  if (!sink->get_proxy(t, &d)) d = sink->new_atom();
  sink->clause(-a, -b, -c, d);
  sink->clause(-a, -b, c, -d);
  sink->clause(a, b, -c, d);
  sink->clause(a, b, c, -d);
  // These two clauses cover differing signs and leave c out; the four above copy c into d when the
  // signs agree.
  sink->clause(-a, b, d);
  sink->clause(a, -b, -d);
  store(t, new_BvLitList(BvLits{d}));
}

void WordClausifier::word_slt(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_slt " << t << " " << t << endlog;
  signed_compare(sink, t, true);
}

void WordClausifier::word_sle(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_sle " << t << endlog;
  signed_compare(sink, t, false);
}

// ---------------------------------------------------------------------------
// Structural handlers

void WordClausifier::word_concat(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "word_concat " << t << endlog;
  const BvLits& hi = arg_bits(t, 0);
  const BvLits& lo = arg_bits(t, 1);
  // Words are stored lowest bit first, so the second argument goes in front. With hi = 10 and lo =
  // 01 the list is 1, 0, 0, 1, which reads as 1001.
  BvLits r(lo);
  r.insert(r.end(), hi.begin(), hi.end());
  store(t, new_BvLitList(r));
}

void WordClausifier::word_sel(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "word_sel " << t << endlog;
  unsigned long high = 0, low = 0, w = 0;
  d_tm->is_bv_extract(t->get_symbol(), &high, &low, &w);
  const BvLits& x = arg_bits(t, 0);
  // Must come before the iterators are formed, since bounds outside the word would make them
  // invalid. Both bounds are inclusive: high = 5 and low = 2 copy the four bits x[2] to x[5].
  if (high < low || high >= x.size()) throw error("not supported! ") << t->to_shallow_str();
  store(t, new_BvLitList(BvLits(x.begin() + static_cast<long>(low), x.begin() + static_cast<long>(high) + 1)));
}

void WordClausifier::word_zext(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "word_zext " << t << endlog;
  BvLits r(arg_bits(t, 0));
  // The high end is the back of the vector, so growing it with l_false keeps the value.
  r.resize(width_of(t->get_symbol()->get_output_type()), l_false);
  store(t, new_BvLitList(r));
}

void WordClausifier::word_sext(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "word_sext " << t << endlog;
  BvLits r(arg_bits(t, 0));
  // Repeating the top literal keeps the signed value: 101 widened to five bits becomes 11101.
  BvLit msb = r.back();
  r.resize(width_of(t->get_symbol()->get_output_type()), msb);
  store(t, new_BvLitList(r));
}

// An amount beyond the width is reduced modulo the width, as the bit-vector
// meaning of rotation has it.
void WordClausifier::word_rol(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "word_rol..:" << t << endlog;
  unsigned long k = 0, w = 0;
  d_tm->is_bv_rotate_left(t->get_symbol(), &k, &w);
  const BvLits& x = arg_bits(t, 0);
  std::size_t n = x.size();
  // The reduction also keeps i + n - k below from wrapping, as k is then less than n.
  k %= n;
  BvLits r(n);
  // Adding n before subtracting k keeps the unsigned index from going below zero. For n = 4 and k
  // = 1, r[0] takes x[3] and r[1] takes x[0].
  for (std::size_t i = 0; i < n; ++i) r[i] = x[(i + n - k) % n];
  store(t, new_BvLitList(r));
}

void WordClausifier::word_ror(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "word_ror " << t << endlog;
  unsigned long k = 0, w = 0;
  d_tm->is_bv_rotate_right(t->get_symbol(), &k, &w);
  const BvLits& x = arg_bits(t, 0);
  std::size_t n = x.size();
  k %= n;
  BvLits r(n);
  // The opposite direction: for n = 4 and k = 1, r[3] takes x[0].
  for (std::size_t i = 0; i < n; ++i) r[i] = x[(i + k) % n];
  store(t, new_BvLitList(r));
}

// ---------------------------------------------------------------------------
// Shifts

void WordClausifier::shift_by_constant(ClauseSink* sink, const Term* t, bool left, bool arithmetic)
{
  // Serves the three shift handlers for constant and for variable amounts. A left shift is called
  // with arithmetic false, so its fill is l_false.
  const BvLits& x = arg_bits(t, 0);
  std::size_t n = x.size();
  BvLit fill = arithmetic ? x[n - 1] : l_false;
  QNumber v;
  BvLits r(n);
  // A numeral as amount needs no gates: the result only rearranges the literals of x and the fill.
  if (d_tm->is_number(t->get_child(1)->get_symbol(), &v)) {
    long k = 0;
    // An amount that does not convert to a long, or is n or more, makes small false, and the whole
    // word becomes fill. For n = 8 this starts at amount 8.
    bool small = BVNumber::to_long(v, &k) && k >= 0 && static_cast<unsigned long>(k) < n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!small)
        r[i] = fill;
      else if (left)
        r[i] = i >= static_cast<std::size_t>(k) ? x[i - static_cast<std::size_t>(k)] : l_false;
      else
        r[i] = i + static_cast<std::size_t>(k) < n ? x[i + static_cast<std::size_t>(k)] : fill;
    }
  } else if (left) {
    // A variable amount goes through the staged shifter, with the amount's own bits as selectors.
    word_sl(sink, r, x, arg_bits(t, 1));
  } else {
    if (logs(3)) log(3) << "word_sr " << t << endlog;
    word_sr(sink, r, x, arg_bits(t, 1), arithmetic);
  }
  store(t, new_BvLitList(r));
}

void WordClausifier::word_lsl(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_lsl" << t << endlog;
  shift_by_constant(sink, t, true, false);
}

void WordClausifier::word_lsr(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_lsr.." << t << endlog;
  shift_by_constant(sink, t, false, false);
}

void WordClausifier::word_asr(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_asr " << t << endlog;
  shift_by_constant(sink, t, false, true);
}

}  // namespace bv
}  // namespace zolv
