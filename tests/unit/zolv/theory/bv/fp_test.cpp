// Floating-point bits in the direct clausifier: fp.to_sbv under the five
// rounding modes, through the clauses (a variable fixed by assumptions, the
// mode constant or a mode variable fixed to a code) and by folding (constant
// operands), against the table of known cases and against z3's own
// fp.to_sbv on random binary32 and binary64 values and on every finite value
// of a tiny format; the reinterpretation as bits and the report of new
// floating-point terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "bv_driver.h"
#include "unit/zolv/terms/peer_run.h"

namespace bv_test {
namespace {

const char* kModes[] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};
constexpr int kModeCount = 5;

// One engine per format and width: x a floating-point variable, results[c]
// its conversion under mode constant c, and by_var under a mode variable.
struct Converter {
  Converter(TermManager& m, unsigned long e, unsigned long s, unsigned long n) : tm(m), d(m), e(e), s(s), n(n)
  {
    d.wc.set_fp_combination(true);
    std::string suffix = std::to_string(e) + "_" + std::to_string(s) + "_" + std::to_string(n);
    x = tm.make_constant(tm.make_symbol("fx" + suffix, tm.get_fp_type(e, s)));
    rm = tm.make_constant(tm.make_symbol("rm" + suffix, tm.get_fprounding_type()));
    const Term* modes[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                           tm.make_fprounding_minus_inf(), tm.make_fprounding_away()};
    for (int c = 0; c < kModeCount; ++c) {
      results[c] = tm.make_fp_to_bv(n, modes[c], x);
      d.wc.bit_blast(results[c], &d.sink);
    }
    by_var = tm.make_fp_to_bv(n, rm, x);
    d.wc.bit_blast(by_var, &d.sink);
  }

  // The five results for the bit pattern, and the result under the mode
  // variable fixed to code.
  void convert(std::uint64_t bits, int code, std::uint64_t out[kModeCount], std::uint64_t* var_out)
  {
    std::vector<zolv::dpll::Lit> assume;
    BvLits xb, rb;
    d.wc.get_bits(x, xb);
    d.wc.get_bits(rm, rb);
    for (std::size_t i = 0; i < xb.size(); ++i)
      assume.push_back(zolv::bv::eager::EagerClauseSink::to_dpll((bits >> i) & 1 ? xb[i] : -xb[i]));
    for (std::size_t i = 0; i < 3; ++i)
      assume.push_back(zolv::bv::eager::EagerClauseSink::to_dpll((code >> i) & 1 ? rb[i] : -rb[i]));
    ASSERT_TRUE(d.dpll.solve(assume));
    for (int c = 0; c < kModeCount; ++c) out[c] = value_of(tm, d.eval(results[c], false, true));
    *var_out = value_of(tm, d.eval(by_var, false, true));
  }

  // The result of constant operands, by folding alone.
  std::uint64_t fold(std::uint64_t bits, int code)
  {
    zolv::bv::WordClausifier wc(&tm);
    wc.set_fp_combination(true);
    RecordingSink sink;
    const Term* modes[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                           tm.make_fprounding_minus_inf(), tm.make_fprounding_away()};
    const Term* t = tm.make_fp_to_bv(n, modes[code], tm.make_fp_bits_number(qnum(bits), e, s));
    wc.bit_blast(t, &sink);
    BvLits r;
    wc.get_bits(t, r);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      EXPECT_TRUE(r[i].is_const());
      if (r[i] == zolv::bv::l_true) v |= std::uint64_t(1) << i;
    }
    EXPECT_EQ(sink.vars, 0);
    return v;
  }

  TermManager& tm;
  Driver d;
  unsigned long e, s, n;
  const Term *x, *rm, *by_var;
  const Term* results[kModeCount];
};

std::uint64_t low(std::int64_t v, unsigned long n) { return n >= 64 ? static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v) & ((std::uint64_t(1) << n) - 1); }

TEST(FpToSbv, KnownCases)
{
  TermManager tm;
  Converter conv(tm, 8, 23, 8);
  struct Row {
    const char* what;
    std::uint32_t bits;
    int rne, rtz, rtp, rtn, rna;
  } rows[] = {
      {"1.5", 0x3FC00000, 2, 1, 2, 1, 2},      {"2.5", 0x40200000, 2, 2, 3, 2, 3},
      {"-1.5", 0xBFC00000, -2, -1, -1, -2, -2}, {"0.5", 0x3F000000, 0, 0, 1, 0, 1},
      {"-2.5", 0xC0200000, -2, -2, -2, -3, -3}, {"2.25", 0x40100000, 2, 2, 3, 2, 2},
      {"+0", 0x00000000, 0, 0, 0, 0, 0},       {"-0", 0x80000000, 0, 0, 0, 0, 0},
      {"min subnormal", 0x00000001, 0, 0, 1, 0, 0}, {"-min subnormal", 0x80000001, 0, 0, 0, -1, 0},
      {"2^-110", 0x08800000, 0, 0, 1, 0, 0},   {"-126.5", 0xC2FD0000, -126, -126, -126, -127, -127},
  };
  for (const Row& r : rows) {
    std::uint64_t got[kModeCount], by_var;
    int want[kModeCount] = {r.rne, r.rtz, r.rtp, r.rtn, r.rna};
    for (int code = 0; code < kModeCount; ++code) {
      conv.convert(r.bits, code, got, &by_var);
      EXPECT_EQ(by_var, low(want[code], 8)) << r.what << " mode variable " << kModes[code];
      EXPECT_EQ(conv.fold(r.bits, code), low(want[code], 8)) << r.what << " folded " << kModes[code];
    }
    for (int c = 0; c < kModeCount; ++c) EXPECT_EQ(got[c], low(want[c], 8)) << r.what << " " << kModes[c];
  }
}

// A rounding-mode variable's three bits take the five codes and no other.
TEST(FpToSbv, ModeVariableTakesOnlyTheFiveCodes)
{
  TermManager tm;
  Converter conv(tm, 5, 10, 8);
  BvLits rb;
  ASSERT_TRUE(conv.d.wc.get_bits(conv.rm, rb));
  ASSERT_EQ(rb.size(), 3u);
  for (int code = 0; code < 8; ++code) {
    std::vector<zolv::dpll::Lit> assume;
    for (std::size_t i = 0; i < 3; ++i)
      assume.push_back(zolv::bv::eager::EagerClauseSink::to_dpll((code >> i) & 1 ? rb[i] : -rb[i]));
    EXPECT_EQ(conv.d.dpll.solve(assume), code < kModeCount) << "code " << code;
  }
}

std::string hex(std::uint64_t v, unsigned long bits)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llx", static_cast<int>(bits / 4), static_cast<unsigned long long>(v));
  return buf;
}

std::string bin(std::uint64_t v, unsigned long bits)
{
  std::string b;
  for (unsigned long i = bits; i-- > 0;) b += ((v >> i) & 1) ? '1' : '0';
  return b;
}

TEST(FpToSbv, AgreesWithZ3)
{
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  TermManager tm;
  std::mt19937_64 rng(zolv_test::sweep_seed(4711));
  struct Format {
    unsigned long e, s, n;
    int count;
  } formats[] = {{8, 23, 32, 250}, {11, 52, 64, 250}, {2, 2, 8, 0}};
  struct Query {
    std::string what;
    std::uint64_t ours[kModeCount];
  };
  std::vector<Query> queries;
  std::string script;
  for (const Format& f : formats) {
    Converter conv(tm, f.e, f.s, f.n);
    std::uint64_t bias = (std::uint64_t(1) << (f.e - 1)) - 1;
    std::vector<std::uint64_t> values;
    if (f.count == 0) {
      // Every finite value of the tiny format.
      for (std::uint64_t b = 0; b < (std::uint64_t(1) << (f.e + f.s + 1)); ++b)
        if (((b >> f.s) & ((std::uint64_t(1) << f.e) - 1)) != (std::uint64_t(1) << f.e) - 1) values.push_back(b);
    } else {
      for (int k = 0; k < f.count; ++k) {
        // Exponents from subnormal up to just inside the result's range,
        // most of them near 1 where the rounding decides.
        std::uint64_t top = bias + f.n - 2;
        std::uint64_t ex = k % 3 == 0 ? rng() % (top + 1) : bias - 3 + rng() % 8;
        std::uint64_t frac = rng() & ((std::uint64_t(1) << f.s) - 1);
        if (k % 5 == 0) frac &= ~((std::uint64_t(1) << (f.s > 8 ? f.s - 8 : 0)) - 1);
        std::uint64_t sign = rng() & 1;
        values.push_back((sign << (f.e + f.s)) | (ex << f.s) | frac);
      }
    }
    for (std::uint64_t b : values) {
      Query q;
      std::uint64_t by_var;
      int code = static_cast<int>(b % kModeCount);
      conv.convert(b, code, q.ours, &by_var);
      EXPECT_EQ(by_var, q.ours[code]) << "mode variable, pattern " << b;
      if (queries.size() % 16 == 0) {
        EXPECT_EQ(conv.fold(b, code), q.ours[code]) << "folded, pattern " << b;
      }
      std::string lit = f.count == 0 ? "#b" + bin(b, f.e + f.s + 1) : "#x" + hex(b, f.e + f.s + 1);
      q.what = "(_ to_fp " + std::to_string(f.e) + " " + std::to_string(f.s + 1) + ") " + lit;
      for (const char* m : kModes)
        script += "(simplify ((_ fp.to_sbv " + std::to_string(f.n) + ") " + m + " ((_ to_fp " +
                  std::to_string(f.e) + " " + std::to_string(f.s + 1) + ") " + lit + ")))\n";
      queries.push_back(q);
      queries.back().what += " width " + std::to_string(f.n);
    }
  }
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(lines.size(), kModeCount * queries.size());
  for (std::size_t k = 0; k < queries.size(); ++k)
    for (int c = 0; c < kModeCount; ++c) {
      const std::string& l = lines[kModeCount * k + static_cast<std::size_t>(c)];
      ASSERT_EQ(l.rfind("#x", 0), 0u) << l;
      std::uint64_t z = std::stoull(l.substr(2), nullptr, 16);
      EXPECT_EQ(queries[k].ours[c], z) << queries[k].what << " " << kModes[c];
    }
}

TEST(FpBits, ReinterpretationSharesBitsAndNewTermsAreReportedOnce)
{
  TermManager tm;
  zolv::bv::WordClausifier wc(&tm);
  wc.set_fp_combination(true);
  RecordingSink sink;
  const Term* f = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(5, 10)));
  const Term* as = tm.make_fp_as_ieeebv(f);
  const Term* twice = tm.make_bv_and(as, tm.make_bv_not(as));
  wc.bit_blast(twice, &sink);
  BvLits fb, ab;
  ASSERT_TRUE(wc.get_bits(f, fb));
  ASSERT_TRUE(wc.get_bits(as, ab));
  EXPECT_EQ(fb.size(), 16u);
  EXPECT_EQ(fb, ab);
  std::vector<const Term*> out{tm.make_true()};
  EXPECT_TRUE(wc.get_new_fp_terms(out));
  EXPECT_EQ(out, std::vector<const Term*>{f});
  std::vector<const Term*> again{tm.make_true()};
  EXPECT_FALSE(wc.get_new_fp_terms(again));
  EXPECT_EQ(again, std::vector<const Term*>{tm.make_true()});
  // A constant argument has constant bits and is no new term.
  const Term* c = tm.make_fp_bits_number(qnum(0x3C00), 5, 10);
  wc.bit_blast(tm.make_fp_as_ieeebv(c), &sink);
  BvLits cb;
  ASSERT_TRUE(wc.get_bits(c, cb));
  for (BvLit b : cb) EXPECT_TRUE(b.is_const());
  EXPECT_FALSE(wc.get_new_fp_terms(again));
  // Floating-point operations are leaves with fresh bits, reported; a
  // rounding-mode variable is reported too, so that the combination ties
  // its bits to the floating-point solver's mode (a constant is not).
  const Term* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term* sum = tm.make_fp_add(rm, f, c);
  wc.bit_blast(tm.make_fp_to_bv(4, rm, sum), &sink);
  wc.bit_blast(tm.make_fp_to_bv(4, tm.make_fprounding_zero(), f), &sink);
  ASSERT_TRUE(wc.get_new_fp_terms(out));
  std::sort(out.begin(), out.end());
  std::vector<const Term*> want{rm, sum};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(out, want);
  BvLits rz;
  ASSERT_TRUE(wc.get_bits(tm.make_fprounding_zero(), rz));
  EXPECT_EQ(rz, zolv::bv::WordClausifier::fp_rounding(1));
}

}  // namespace
}  // namespace bv_test
