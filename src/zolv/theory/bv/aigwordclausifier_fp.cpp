// The floating-point links of the AIG word clausifier: the integer value of
// a floating-point word under a rounding mode (FP_TO_BV), the reinterpreted
// IEEE bit pattern (FP_AS_IEEEBV), and floating-point and rounding-mode
// leaves as fresh words, while the floating-point combination is on.
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/aigwordclausifier.h"

namespace zolv {
namespace bv {

typedef AigWordClausifier::AigList AigList;
typedef AigManager::Lit Lit;

std::vector<AigManager::Lit> AigWordClausifier::fp_rounding(int mode)
{
  return {(mode & 1) ? aig_manager.aig_true() : aig_manager.aig_false(),
          (mode & 2) ? aig_manager.aig_true() : aig_manager.aig_false(),
          (mode & 4) ? aig_manager.aig_true() : aig_manager.aig_false()};
}

void AigWordClausifier::set_fp_combination(bool on)
{
  fp_combination = on;
  register_hook(SymbolTag::FP_TO_BV, on ? &AigWordClausifier::fp_to_bv : nullptr);
  register_hook(SymbolTag::FP_AS_IEEEBV, on ? &AigWordClausifier::fp_as_ieeebv : nullptr);
}

void AigWordClausifier::fp_as_ieeebv(const Term* t) { add_to_cache(t, new_AigList(arg(t, 0))); }

namespace {

AigList constant_word(AigManager& m, std::uint64_t v, std::size_t n)
{
  AigList w(n, m.aig_false());
  for (std::size_t i = 0; i < n && i < 64; ++i)
    if ((v >> i) & 1) w[i] = m.aig_true();
  return w;
}

// Sign-extends or truncates x to n bits.
AigList resized(const AigList& x, std::size_t n, Lit fill)
{
  AigList r(x);
  r.resize(n, fill);
  return r;
}

}  // namespace

void AigWordClausifier::fp_to_bv(const Term* t)
{
  if (logs(3)) log(3) << "fp_to_bv " << t << endlog;
  AigManager& m = aig_manager;
  const Lit F = m.aig_false();
  const Term* rm = t->get_child(0);
  const Term* x = t->get_child(1);
  unsigned long E = 0, M = 0, w = 0;
  if (!tm->is_fp_type(x->get_symbol()->get_output_type(), &E, &M) ||
      !tm->is_bv_type(t->get_symbol()->get_output_type(), &w) || E < 2 || E > 62 || M < 1)
    fail(t);
  const AigList& X = arg(t, 1);
  const AigList& R = arg(t, 0);
  // Fields: fraction, biased exponent, sign.
  AigList frac(X.begin(), X.begin() + static_cast<long>(M));
  AigList exp(X.begin() + static_cast<long>(M), X.begin() + static_cast<long>(M + E));
  const Lit s = X[M + E];
  const Lit expzero = word_equal(exp, AigList(E, F))[0];
  // Significand with the hidden bit, which zeros and subnormals lack (so
  // that a subnormal is inexact, and rounds away from zero toward an
  // infinity, while a zero stays exact), at least w bits wide.
  AigList sig(frac);
  sig.push_back(AigManager::aig_not(expzero));
  if (sig.size() < w) sig.resize(w, F);
  const std::size_t S = sig.size();
  // Unbiased exponent e = exp - bias (E bits, signed), then L bits: two
  // more than the exponent or M need, so that M - e never wraps around
  // (tiny values then shift everything out instead of looking huge).
  std::size_t bits_m = 0;
  while (bits_m < 64 && (M >> bits_m) != 0) ++bits_m;
  const std::size_t L = std::max<std::size_t>(E, bits_m) + 2;
  const AigList bias = constant_word(m, (std::uint64_t(1) << (E - 1)) - 1, E);
  AigList e = word_add(exp, word_neg(bias));
  const Lit e_top = e[E - 1];
  e = resized(e, L, e_top);
  // Shift amount k = M - e (signed), never truncated.
  const AigList kl = word_add(constant_word(m, M, L), word_neg(e));
  const Lit neg = kl[L - 1];
  const AigList k = resized(kl, std::max(L, S), neg);
  AigList N = word_sr(sig, k, false);
  const AigList left = word_sl(sig, word_neg(k));
  // Whether bits were shifted out.
  const AigList back = word_sl(N, k);
  const Lit exact = word_equal(sig, back)[0];
  const Lit inexact = m.aig_and(AigManager::aig_not(neg), AigManager::aig_not(exact));
  // To nearest, ties to even or away: compare the remainder with half of 2^k.
  Lit inc_ne = F, inc_na = F;
  const int mode = rounding_mode_code(tm, rm->get_symbol());
  if (mode <= 0 || mode == 4) {
    AigList one = constant_word(m, 1, S + 1);
    AigList k1(k);
    k1.push_back(F);
    const AigList pow = word_sl(one, k1);
    AigList rem(S + 1, F);
    for (std::size_t j = 0; j < S; ++j) rem[j] = AigManager::aig_not(spelled_iff(sig[j], back[j]));
    const AigList diff = word_add(pow, word_neg(rem));
    const Lit more = word_ult(diff, rem)[0];
    const Lit tie = word_equal(diff, rem)[0];
    inc_ne = m.aig_and(inexact, aig_ite(tie, N[0], more));
    inc_na = m.aig_and(inexact, m.aig_or(tie, more));
  }
  const Lit up = m.aig_and(inexact, AigManager::aig_not(s));
  const Lit down = m.aig_and(inexact, s);
  Lit inc = F;
  switch (mode) {
    case 0: inc = inc_ne; break;
    case 1: inc = F; break;
    case 2: inc = up; break;
    case 3: inc = down; break;
    case 4: inc = inc_na; break;
    default: {
      Lit eq[5];
      for (int i = 0; i < 5; ++i) eq[i] = word_equal(R, fp_rounding(i))[0];
      inc = aig_ite(eq[0], inc_ne,
                    aig_ite(eq[1], F, aig_ite(eq[2], up, aig_ite(eq[3], down, aig_ite(eq[4], inc_na, F)))));
    }
  }
  for (std::size_t j = 0; j < S; ++j) N[j] = aig_ite(neg, left[j], N[j]);
  const AigList N1 = word_add(N, constant_word(m, 1, S));
  for (std::size_t j = 0; j < S; ++j) N[j] = aig_ite(inc, N1[j], N[j]);
  // Below one (or zero, or subnormal) and not rounded up: 0.
  const Lit z = m.aig_and(AigManager::aig_not(inc), m.aig_or(expzero, e_top));
  for (std::size_t j = 0; j < S; ++j) N[j] = m.aig_and(N[j], AigManager::aig_not(z));
  N.resize(w, F);
  const AigList minus = word_neg(N);
  for (std::size_t j = 0; j < w; ++j) N[j] = aig_ite(s, minus[j], N[j]);
  cache_word(t, N);
}

}  // namespace bv
}  // namespace zolv
