// Floating-point terms in the direct bit-blaster, for the combination of the
// floating-point and bit-vector solvers: IEEE 754 interchange bits of
// floating-point leaves, three-bit rounding-mode codes, the reinterpretation
// as a bit pattern, and the conversion to a signed integer by shifting the
// significand by the unbiased exponent and rounding by the mode.
#include "zolv/theory/bv/wordclausifier.h"

#include "zolv/terms/termmanager.h"

namespace zolv {
namespace bv {

namespace {

// The n-bit word of the non-negative value v (v below 2^63).
BvLits constant_word(std::size_t n, unsigned long v)
{
  BvLits w(n, l_false);
  for (std::size_t i = 0; i < n && i < 64; ++i)
    if ((v >> i) & 1) w[i] = l_true;
  return w;
}

std::size_t bit_length(unsigned long v)
{
  std::size_t b = 0;
  while (v) ++b, v >>= 1;
  return b;
}

}  // namespace

void WordClausifier::fp_variable(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "fp_variable " << t << endlog;
  std::size_t n = width_of(t->get_symbol()->get_output_type());
  BvLits r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = sink->new_atom();
  d_new_fp_terms.push_back(t);
  store(t, new_BvLitList(r));
}

// A rounding-mode variable is reported with the floating-point terms, so
// that the combination ties its three bits to the mode the floating-point
// solver gives the same term; left free, the two theories could round one
// term in two ways.
void WordClausifier::fp_rounding_variable(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "fp_rounding_variable " << t << endlog;
  const Symbol* s = t->get_symbol();
  int code = rounding_mode_code(d_tm, s);
  if (code >= 0) {
    store(t, new_BvLitList(fp_rounding(code)));
    return;
  }
  BvLits r(3);
  for (BvLit& b : r) b = sink->new_atom();
  // Only codes 0-4 are modes.
  sink->clause(-r[2], -r[1]);
  sink->clause(-r[2], -r[0]);
  d_new_fp_terms.push_back(t);
  store(t, new_BvLitList(r));
}

void WordClausifier::fp_as_ieeebv(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "fp_as_ieeebv " << t << endlog;
  store(t, new_BvLitList(arg_bits(t, 0)));
}

void WordClausifier::fp_to_bv(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "fp_to_bv " << t << endlog;
  unsigned long e = 0, s = 0, n = 0;
  if (!d_tm->is_fp_to_bv(t->get_symbol(), &e, &s, &n)) throw error("not supported! ") << t->to_shallow_str();
  const BvLits& K = arg_bits(t, 0);
  const BvLits& X = arg_bits(t, 1);
  if (K.size() != 3 || X.size() != e + s + 1) throw error("not supported! ") << t->to_shallow_str();
  BvLits Fr(X.begin(), X.begin() + static_cast<long>(s));
  BvLits E(X.begin() + static_cast<long>(s), X.begin() + static_cast<long>(s + e));
  BvLit S = X[s + e];

  // Zero exponent field; the unbiased exponent, 1 - bias for subnormals
  // (whose field 0 stands for the exponent of field 1).
  BvLit z = word_equal(sink, E, BvLits(e, l_false), l_undef);
  BvLits Eeff(E);
  Eeff[0] = bit_or(sink, E[0], z);
  BvLits bias = constant_word(e, 0);
  for (std::size_t i = 0; i + 1 < e; ++i) bias[i] = l_true;
  BvLits u, nbias;
  word_neg(sink, nbias, bias);
  word_add(sink, u, Eeff, nbias);

  // The significand with its hidden bit, at least n bits wide.
  BvLits M(Fr);
  M.push_back(-z);
  std::size_t L = std::max<std::size_t>(s + 1, n);
  M.resize(L, l_false);

  // k = s - u, the right shift that leaves the integer part, in a signed
  // word wide enough for every value of u.
  std::size_t W = std::max<std::size_t>(bit_length(s), e) + 2;
  BvLits uw(u);
  uw.resize(W, u.back());
  BvLits k, nu;
  word_neg(sink, nu, uw);
  word_add(sink, k, constant_word(W, s), nu);
  BvLit kneg = k.back();
  BvLits negk, m, ml, o;
  word_neg(sink, negk, k);
  word_sr(sink, m, M, k, false);
  word_sl(sink, ml, M, negk);
  word_sl(sink, o, m, k);
  BvLit exact = word_equal(sink, M, o, l_undef);
  BvLit inexact = bit_and(sink, -kneg, -exact);

  // The increment by the rounding mode.
  int code = -1;
  if (K[0].is_const() && K[1].is_const() && K[2].is_const())
    code = (K[0] == l_true ? 1 : 0) + (K[1] == l_true ? 2 : 0) + (K[2] == l_true ? 4 : 0);
  BvLit inc;
  if (code == 1) {
    inc = l_false;
  } else if (code == 2) {
    inc = bit_and(sink, inexact, -S);
  } else if (code == 3) {
    inc = bit_and(sink, inexact, S);
  } else {
    // To nearest: the cut-off fraction fr against half of 2^k; a tie goes
    // to the even neighbour or away from zero.
    BvLits one = constant_word(L + 1, 1), p, fr(L + 1, l_false), nfr, d;
    word_sl(sink, p, one, k);
    for (std::size_t i = 0; i < L; ++i) fr[i] = bit_xor(sink, M[i], o[i]);
    word_neg(sink, nfr, fr);
    word_add(sink, d, p, nfr);
    BvLit gt = word_ult(sink, d, fr, l_undef);
    BvLit tie = word_equal(sink, d, fr, l_undef);
    BvLit r = bit_and(sink, inexact, bit_ite(sink, tie, m[0], gt));
    BvLit ra = bit_and(sink, inexact, bit_or(sink, tie, gt));
    if (code == 0) {
      inc = r;
    } else if (code == 4) {
      inc = ra;
    } else {
      BvLit is3 = word_equal(sink, K, fp_rounding(3), l_undef);
      BvLit is2 = word_equal(sink, K, fp_rounding(2), l_undef);
      BvLit is1 = word_equal(sink, K, fp_rounding(1), l_undef);
      BvLit is0 = word_equal(sink, K, fp_rounding(0), l_undef);
      BvLit t1 = bit_ite(sink, is3, bit_and(sink, inexact, S), l_false);
      BvLit t2 = bit_ite(sink, is2, bit_and(sink, inexact, -S), t1);
      BvLit t3 = bit_ite(sink, is1, l_false, t2);
      inc = bit_ite(sink, K[2], ra, bit_ite(sink, is0, r, t3));
    }
  }

  // The magnitude, incremented, and forced to 0 below 1 without increment.
  BvLits a(L), a1;
  for (std::size_t i = 0; i < L; ++i) a[i] = bit_ite(sink, kneg, ml[i], m[i]);
  word_add(sink, a1, a, constant_word(L, 1));
  for (std::size_t i = 0; i < L; ++i) a[i] = bit_ite(sink, inc, a1[i], a[i]);
  BvLit small = bit_or(sink, z, u.back());
  BvLit w = bit_and(sink, -inc, small);
  for (std::size_t i = 0; i < L; ++i) a[i] = bit_and(sink, a[i], -w);

  a.resize(n, l_false);
  BvLits na, r(n);
  word_neg(sink, na, a);
  for (std::size_t i = 0; i < n; ++i) r[i] = bit_ite(sink, S, na[i], a[i]);
  store(t, new_BvLitList(r));
}

}  // namespace bv
}  // namespace zolv
