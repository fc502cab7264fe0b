// Arithmetic of the direct bit-blaster, modulo 2^n: the folding full adder,
// ripple-carry addition, negation and subtraction, the shift-and-add array
// multiplier (one adder per set bit for a constant factor) and restoring
// division with the signed forms over magnitudes.
#include "zolv/theory/bv/wordclausifier.h"

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"

namespace zolv {
namespace bv {

namespace {

// The full adder with its carry optional: the carry out of a word's top bit
// is never read, so it is not made.
struct AdderInputs {
  BvLit var[3];
  int k = 0;  // inputs that are no constant, in argument order
  int t = 0;  // inputs equal to T
  AdderInputs(BvLit a, BvLit b, BvLit c)
  {
    for (BvLit x : {a, b, c}) {
      if (x == l_true)
        ++t;
      else if (x != l_false)
        var[k++] = x;
    }
  }
};

}  // namespace

void WordClausifier::full_adder(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit a, BvLit b, BvLit cin)
{
  if (logs(3)) log(3) << "full adder " << a << " " << b << " " << cin << endlog;
  AdderInputs in(a, b, cin);
  if (logs(5)) log(5) << "sum_consts " << in.t << endlog;
  switch (in.k) {
    case 3: {
      BvLit s = sink->new_atom();
      sink->clause(-a, -b, -cin, s);
      sink->clause(-a, -b, cin, -s);
      sink->clause(-a, b, -cin, -s);
      sink->clause(a, -b, -cin, -s);
      sink->clause(-a, b, cin, s);
      sink->clause(a, -b, cin, s);
      sink->clause(a, b, -cin, s);
      sink->clause(a, b, cin, -s);
      sum = s;
      if (carry == l_undef) return;
      BvLit c = sink->new_atom();
      sink->clause(-a, -b, c);
      sink->clause(-a, -cin, c);
      sink->clause(-b, -cin, c);
      sink->clause(a, b, -c);
      sink->clause(a, cin, -c);
      sink->clause(cin, b, -c);
      carry = c;
      return;
    }
    case 2: {
      BvLit x = in.var[0], y = in.var[1];
      bool want = carry != l_undef;
      if (x == y) {
        sum = in.t == 1 ? l_true : l_false;
        carry = x;
      } else if (in.t == 0) {
        sum = bit_xor(sink, x, y);
        if (want) carry = bit_and(sink, x, y);
      } else {
        sum = -bit_xor(sink, x, y);
        if (want) carry = bit_or(sink, x, y);
      }
      return;
    }
    case 1: {
      BvLit x = in.var[0];
      if (in.t == 0)
        sum = x, carry = l_false;
      else if (in.t == 1)
        sum = -x, carry = x;
      else
        sum = x, carry = l_true;
      return;
    }
    default:
      sum = (in.t & 1) ? l_true : l_false;
      carry = in.t >= 2 ? l_true : l_false;
      return;
  }
}

// x + y + cin; the carry out of the top bit is dropped.
static void ripple_add(WordClausifier* wc, ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y,
                       BvLit cin, bool trace)
{
  std::size_t n = x.size();
  out.resize(n);
  BvLit carry = cin;
  for (std::size_t i = 0; i < n; ++i) {
    if (trace) wc->log(4) << "i = " << static_cast<unsigned long>(i) << " x = " << x[i] << " y = " << y[i]
                          << " cin = " << carry << endlog;
    BvLit sum, cout = i + 1 < n ? l_false : l_undef;
    wc->full_adder(sink, sum, cout, x[i], y[i], carry);
    out[i] = sum;
    carry = cout;
    if (trace) wc->log(4) << "   sum = " << sum << " " << carry << endlog;
  }
}

void WordClausifier::word_add(ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y)
{
  if (logs(3)) log(3) << "word_add " << endlog;
  bool trace = logs(4);
  if (&out == &x || &out == &y) {
    BvLits r;
    ripple_add(this, sink, r, x, y, l_false, trace);
    out.swap(r);
  } else {
    ripple_add(this, sink, out, x, y, l_false, trace);
  }
  if (trace) log(4) << x << " + " << y << " = " << out << endlog;
}

void WordClausifier::word_neg(ClauseSink* sink, BvLits& out, const BvLits& x)
{
  if (logs(3)) log(3) << "word_neg " << endlog;
  BvLits nx(x.size()), one(x.size(), l_false);
  for (std::size_t i = 0; i < x.size(); ++i) nx[i] = -x[i];
  if (!one.empty()) one[0] = l_true;
  word_add(sink, out, nx, one);
}

// x - y as x + ~y + 1 in one adder (the carry-in takes the 1), which is
// the same word as adding the negation at half the gates.
static void word_subtract(WordClausifier* wc, ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y,
                          bool trace)
{
  BvLits ny(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) ny[i] = -y[i];
  BvLits r;
  ripple_add(wc, sink, r, x, ny, l_true, trace);
  out.swap(r);
}

// Restoring division. Before stage i the remainder is below 2^(n-1-i) (it
// is the remainder of x's bits above i), so the stage works on its low n-i
// bits: y <= r there when y's bits from n-i up are all F and its low part is
// at most r, and the subtraction is n-i bits wide. The words are those of
// the full-width stages at about half the gates.
void WordClausifier::word_udiv_simple(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLits& q, BvLits& r)
{
  if (logs(3)) log(3) << "word_udiv " << endlog;
  bool trace = logs(4);
  if (trace) log(4) << x << " /u " << y << endlog;
  std::size_t n = x.size();
  q.assign(n, l_false);
  // above[k]: some bit of y from k up is set.
  BvLits above(n + 1, l_false);
  for (std::size_t k = n; k-- > 1;) above[k] = bit_or(sink, y[k], above[k + 1]);
  BvLits rem, shifted, low, m;
  for (std::size_t i = n; i-- > 0;) {
    std::size_t k = n - i;
    if (trace) {
      log(4) << "stage = " << static_cast<unsigned long>(i) << endlog;
      log(4) << "   quotient (before) = " << q << endlog;
      log(4) << "   remainder (before) = " << rem << endlog;
    }
    shifted.assign(k, l_false);
    shifted[0] = x[i];
    for (std::size_t j = 1; j < k; ++j) shifted[j] = rem[j - 1];
    if (trace) log(4) << "      remainder (1) = " << shifted << endlog;
    low.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(k));
    BvLit ge = bit_and(sink, -above[k], word_ule(sink, low, shifted, l_undef));
    if (trace) log(4) << shifted << " >= " << y << " = " << ge << endlog;
    q[i] = ge;
    if (trace) log(4) << "      quotient (2) = " << q << endlog;
    m.assign(k, ge);
    word_and(sink, m, low, m);
    if (trace) log(4) << "      neg_div = " << m << endlog;
    word_subtract(this, sink, rem, shifted, m, trace);
    if (trace) {
      log(4) << "   quotient (after) = " << q << endlog;
      log(4) << "   remainder (after) = " << rem << endlog;
    }
  }
  r = rem;
  r.resize(n, l_false);
}

void WordClausifier::word_sdiv_simple(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLits& q, BvLits& r)
{
  if (logs(3)) log(3) << "word_sdiv simple " << endlog;
  std::size_t n = x.size();
  BvLit a = x[n - 1], b = y[n - 1];
  BvLits neg, ax(n), ay(n);
  word_neg(sink, neg, x);
  for (std::size_t i = 0; i < n; ++i) ax[i] = bit_ite(sink, a, neg[i], x[i]);
  word_neg(sink, neg, y);
  for (std::size_t i = 0; i < n; ++i) ay[i] = bit_ite(sink, b, neg[i], y[i]);
  word_udiv_simple(sink, ax, ay, q, r);
  word_neg(sink, neg, r);
  for (std::size_t i = 0; i < n; ++i) r[i] = bit_ite(sink, a, neg[i], r[i]);
  BvLit s = bit_xor(sink, a, b);
  word_neg(sink, neg, q);
  for (std::size_t i = 0; i < n; ++i) q[i] = bit_ite(sink, s, neg[i], q[i]);
  if (logs(4)) {
    log(4) << "Final signed quotient = " << q << endlog;
    log(4) << "Final signed remainder = " << r << endlog;
  }
}

// ---------------------------------------------------------------------------
// Handlers

void WordClausifier::word_neg(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_neg B.." << t << endlog;
  BvLits r;
  word_neg(sink, r, arg_bits(t, 0));
  store(t, new_BvLitList(r));
}

void WordClausifier::word_add(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_add B.." << t << endlog;
  BvLits r;
  word_add(sink, r, arg_bits(t, 0), arg_bits(t, 1));
  store(t, new_BvLitList(r));
}

void WordClausifier::word_sub(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_sub " << t << endlog;
  BvLits r;
  word_subtract(this, sink, r, arg_bits(t, 0), arg_bits(t, 1), logs(4));
  store(t, new_BvLitList(r));
}

void WordClausifier::word_mul(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_mul " << t << endlog;
  const BvLits& x = arg_bits(t, 0);
  const BvLits& y = arg_bits(t, 1);
  std::size_t n = x.size();
  QNumber k;
  BvLits acc(n, l_false), part(n);
  if (d_tm->is_number(t->get_child(0)->get_symbol(), &k)) {
    if (logs(3)) log(3) << "word mul by c " << t << endlog;
    if (BVNumber::test_bit(k, 0)) {
      acc = y;
      BVNumber::set_bit(k, 0, false);
    }
    while (!(k == 0)) {
      std::size_t d = BVNumber::scan_bit_1(k, 0);
      if (d >= n) break;
      for (std::size_t i = 0; i < n; ++i) part[i] = i >= d ? y[i - d] : l_false;
      word_add(sink, acc, acc, part);
      BVNumber::set_bit(k, d, false);
    }
  } else {
    if (logs(3)) log(3) << "word mul generic " << t << endlog;
    for (std::size_t i = 0; i < n; ++i) acc[i] = bit_and(sink, x[i], y[0]);
    for (std::size_t j = 1; j < n; ++j) {
      for (std::size_t i = 0; i < n; ++i) part[i] = i >= j ? bit_and(sink, y[j], x[i - j]) : l_false;
      word_add(sink, acc, acc, part);
    }
  }
  store(t, new_BvLitList(acc));
}

void WordClausifier::division(ClauseSink* sink, const Term* t, bool is_signed, bool quotient)
{
  const BvLits& x = arg_bits(t, 0);
  const BvLits& y = arg_bits(t, 1);
  if (is_signed && logs(4)) {
    log(4) << t->get_child(0) << " " << t->get_child(1) << endlog;
    log(4) << "width: " << static_cast<unsigned long>(x.size()) << " dividend: " << x << "("
           << static_cast<unsigned long>(x.size()) << ")-" << "divisor:" << y << "("
           << static_cast<unsigned long>(y.size()) << ")" << endlog;
  }
  BvLits q, r;
  if (is_signed) {
    word_sdiv_simple(sink, x, y, q, r);
  } else {
    word_udiv_simple(sink, x, y, q, r);
    if (logs(4)) {
      log(4) << "Final unsigned quotient = " << q << endlog;
      log(4) << "Final unsigned remainder = " << r << endlog;
    }
  }
  store(t, new_BvLitList(quotient ? q : r));
}

void WordClausifier::word_udiv(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_udiv " << t << endlog;
  division(sink, t, false, true);
}

void WordClausifier::word_urem(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_urem " << t << endlog;
  division(sink, t, false, false);
}

void WordClausifier::word_sdiv(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_sdiv B.." << t << endlog;
  division(sink, t, true, true);
}

void WordClausifier::word_srem(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_srem B.." << t << endlog;
  division(sink, t, true, false);
}

}  // namespace bv
}  // namespace zolv
