// The encoder on constant operands, operation by operation: its folded
// encoding equals the software floating point of the rewriter and z3's
// value of the same term (one z3 call per format). QORVY_SWEEPS widens the
// random pairs to 2,000 per operation and makes the two smallest formats
// exhaustive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/theory/fp/fp_cases.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/fp/fpbvencoder.h"

namespace {

using namespace fp_test;
using zolv::fp::FpBvEncoder;

// Being set is enough; the value of the variable is not looked at.
bool sweeps() { return std::getenv("QORVY_SWEEPS") != nullptr; }

// The list depends on f, the sweep setting and the state of rng, so a seed reproduces it. Fields
// an operation does not use are zero: comparisons do not round and take mode 0, and unary
// operations take 0 as second operand. CAST is the operation whose result format can differ from
// f.
std::vector<Case> cases_for(const Fmt& f, std::mt19937_64& rng)
{
  std::vector<std::uint64_t> vals = specials(f);
  const std::size_t random_pairs = sweeps() ? 2000 : 40;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  // A 7-bit format already has 128 * 128 = 16384 ordered pairs, each run for four operations in
  // every mode, and one more bit would quadruple that.
  const bool exhaustive = sweeps() && f.width() <= 7;
  if (exhaustive) {
    for (std::uint64_t a = 0; a <= f.mask(); ++a)
      for (std::uint64_t b = 0; b <= f.mask(); ++b) pairs.push_back({a, b});
  } else {
    for (std::uint64_t a : vals)
      for (std::uint64_t b : vals) pairs.push_back({a, b});
    for (std::size_t i = 0; i < random_pairs; ++i) pairs.push_back({rng() & f.mask(), rng() & f.mask()});
  }
  std::vector<std::uint64_t> singles = vals;
  for (std::size_t i = 0; i < random_pairs; ++i) singles.push_back(rng() & f.mask());
  std::vector<Case> cs;
  for (Op op : {Op::ADD, Op::SUB, Op::MUL, Op::DIV})
    for (int rm = 0; rm < kModes; ++rm)
      for (auto [a, b] : pairs) cs.push_back({op, rm, f, a, b, f, 0});
  for (Op op : {Op::LT, Op::LE, Op::FEQ, Op::EQ})
    for (auto [a, b] : pairs) cs.push_back({op, 0, f, a, b, f, 0});
  for (Op op : {Op::NEG, Op::ISNAN, Op::ISINF, Op::ISZERO, Op::ISSUB})
    for (std::uint64_t a : singles) cs.push_back({op, 0, f, a, 0, f, 0});
  for (const Fmt& to : formats())
    for (int rm = 0; rm < kModes; ++rm)
      for (std::uint64_t a : singles) cs.push_back({Op::CAST, rm, f, a, 0, to, 0});
  // Bit patterns, NaN patterns other than the canonical one among them.
  std::vector<std::uint64_t> patterns = singles;
  patterns.push_back(f.exp_ones() | 2);
  patterns.push_back(f.exp_ones() | f.frac_ones());
  for (std::uint64_t a : patterns) cs.push_back({Op::FROM_IEEE, 0, f, a, 0, f, 0});
  for (unsigned long w = 3; w <= 64; w += sweeps() ? 1 : 7) {
    // Shifting a 64-bit one by 64 is undefined in C++, so the full width gets its mask separately.
    // The step of 7 gives widths 3, 10, up to 59, so width 64 occurs in sweeps alone.
    const std::uint64_t mask = w == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << w) - 1;
    // The ends of the signed and unsigned ranges. For w = 3 the mask is 7, which gives 7, 3 and 4,
    // read as signed -1, 3 and -4. Starting at width 3 keeps the constant 5 inside the word.
    std::vector<std::uint64_t> ints{0, 1, mask, mask >> 1, (mask >> 1) + 1, 3, 5};
    for (int i = 0; i < (sweeps() ? 20 : 3); ++i) ints.push_back(rng() & mask);
    for (Op op : {Op::FROM_SBV, Op::FROM_UBV})
      for (int rm = 0; rm < kModes; ++rm)
        for (std::uint64_t a : ints) cs.push_back({op, rm, f, a, 0, f, w});
  }
  return cs;
}

// A constant of dst as a value: a numeral's pattern or a truth value.
Value value_of(TermManager& dst, const Term* t, const Fmt& f, bool predicate)
{
  // known stays false for a term that is not a constant. The test treats that as a failure for an
  // encoding and passes over the case for a reference.
  Value v;
  if (predicate) {
    if (t == dst.make_true() || t == dst.make_false()) {
      v.known = true;
      v.bits = t == dst.make_true();
    }
    return v;
  }
  QNumber q;
  if (!dst.is_number(t->get_symbol(), &q)) return v;
  v.known = true;
  v.bits = u64(q);
  v.nan = f.is_nan(v.bits);
  return v;
}

std::string describe(const Case& c) { return smt_case(c); }

// z3's values of every case, in order; empty without z3.
std::vector<Value> z3_values(const std::vector<Case>& cs)
{
  const std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) return {};
  // Case i becomes the function ri, so the number in each answer leads back to its case.
  std::string script;
  for (std::size_t i = 0; i < cs.size(); ++i)
    script += "(define-fun r" + std::to_string(i) + " () " +
              (is_predicate(cs[i].op) ? std::string("Bool") : smt_sort(result_format(cs[i]))) + " " +
              smt_case(cs[i]) + ")\n";
  script += "(check-sat)\n(get-value (";
  for (std::size_t i = 0; i < cs.size(); ++i) script += "r" + std::to_string(i) + " ";
  script += "))\n";
  std::string out;
  // The lines are joined with spaces because one value may be spread over several lines.
  for (const std::string& l : zolv_test::run_script(z3, {}, script)) out += l + " ";
  std::vector<Value> vals(cs.size());
  // Each answer "(rN VALUE)" with VALUE an atom or a balanced group.
  for (std::size_t at = out.find("(r"); at != std::string::npos; at = out.find("(r", at + 1)) {
    std::size_t sp = out.find(' ', at);
    if (sp == std::string::npos) break;
    std::size_t idx = std::strtoul(out.c_str() + at + 2, nullptr, 10);
    std::size_t start = sp + 1, end = start;
    // For "(r12 (fp #b0 #b01 #b10))" idx is 12 and start is at the inner parenthesis; depth is
    // back at 0 at its partner, and end moves one past it. For "(r3 true)" end stops at the
    // closing parenthesis.
    if (out[start] == '(') {
      int depth = 0;
      for (; end < out.size(); ++end) {
        if (out[end] == '(') ++depth;
        if (out[end] == ')' && --depth == 0) break;
      }
      ++end;
    } else {
      while (end < out.size() && out[end] != ')' && out[end] != ' ') ++end;
    }
    if (idx < cs.size()) vals[idx] = parse_z3_value(out.substr(start, end - start), result_format(cs[idx]));
  }
  return vals;
}

class EncoderAgainstReferences : public ::testing::TestWithParam<Fmt> {};

TEST_P(EncoderAgainstReferences, ConstantOperands)
{
  const Fmt f = GetParam();
  // The base seed differs between formats as long as m is below 97: (2, 2) gives 24301 + 194 + 2 =
  // 24497.
  std::mt19937_64 rng(zolv_test::sweep_seed(static_cast<unsigned>(0x5eed + f.e * 97 + f.m)));
  const std::vector<Case> cs = cases_for(f, rng);
  // src holds the term as built, ref folds it through the rewriter, and dst receives the encoding
  // and folds that. src gets no simplifier, so the encoder is given the operation and not a
  // constant already folded by one.
  TermManager src, ref, dst;
  zolv::StdTermSimplifier ref_simp(&ref), dst_simp(&dst);
  ref.set_simplifier(&ref_simp);
  ref.enable_simplifications(true);
  dst.set_simplifier(&dst_simp);
  dst.enable_simplifications(true);
  FpBvEncoder enc(&src, &dst);
  std::vector<Value> ours(cs.size());
  std::size_t against_ref = 0, mismatches = 0;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    const Case& c = cs[i];
    const bool pred = is_predicate(c.op);
    const Fmt rf = result_format(c);
    std::vector<const Term*> side;
    const Term* e = enc.get_bv_encoding(build_const(src, c), &side);
    ours[i] = value_of(dst, e, rf, pred);
    ASSERT_TRUE(ours[i].known) << describe(c) << " does not fold to a constant";
    // Constant operands make no side constraint that can fail.
    for (const Term* s : side) EXPECT_EQ(s, dst.make_true()) << describe(c);
    const Term* r = build_const(ref, c);
    Value want;
    if (pred) {
      want = value_of(ref, r, rf, true);
    } else {
      QNumber q;
      if (ref.is_number(r->get_symbol(), &q)) {
        want.known = true;
        want.bits = u64(q);
        want.nan = rf.is_nan(want.bits);
      }
    }
    if (!want.known) continue;
    ++against_ref;
    // Mismatches are counted only when the values differ, and reporting stops after twenty, so one
    // wrong operation does not flood the log.
    if (!(ours[i] == want) && ++mismatches <= 20)
      ADD_FAILURE() << describe(c) << ": ours " << show(ours[i]) << ", software float " << show(want);
  }
  // Cases the rewriter leaves unfolded are passed over above; without this floor a rewriter that
  // folded nothing would go unnoticed.
  EXPECT_GT(against_ref, cs.size() / 2);
  const std::vector<Value> z3 = z3_values(cs);
  // The skip comes after the first comparison, so that one has run even without z3.
  if (z3.empty()) GTEST_SKIP() << "z3 not installed: checked against the software float only";
  std::size_t z3_mismatches = 0, z3_checked = 0;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (!z3[i].known) continue;
    ++z3_checked;
    if (!(ours[i] == z3[i]) && ++z3_mismatches <= 20)
      ADD_FAILURE() << describe(cs[i]) << ": ours " << show(ours[i]) << ", z3 " << show(z3[i]);
  }
  EXPECT_EQ(z3_checked, cs.size()) << "z3 left values out";
}

INSTANTIATE_TEST_SUITE_P(Formats, EncoderAgainstReferences, ::testing::ValuesIn(formats()),
                         [](const ::testing::TestParamInfo<Fmt>& i) {
                           // m counts the stored fraction bits and the name adds the hidden one,
                           // so (8, 23) becomes e8_s24.
                           return "e" + std::to_string(i.param.e) + "_s" + std::to_string(i.param.m + 1);
                         });

}  // namespace
