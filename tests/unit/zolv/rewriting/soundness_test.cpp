// Random terms built raw (simplification off) and through the simplifier
// evaluate alike under every assignment tried: all of them when the free
// constants fit in 12 bits, random ones otherwise.
#include <gtest/gtest.h>

#include "random_terms.h"
#include "zolv/rewriting/stdtermsimplifier.h"

namespace zolv_test {
namespace {

// Builds random terms twice from one seed, first with simplification off and then with it on, and
// compares the two by evaluating them under shared assignments. run does this for a batch of
// formulas, enumerating assignments when the free constants take few bits and drawing random ones
// otherwise, and reports mismatches as test failures. Most tests choose the theories through
// GenConfig and check the returned count, so a batch that compared almost nothing fails too. The
// last test bypasses the generator and evaluates its own linear atoms on the points of an integer
// box.
struct SimplSoundness : ::testing::Test {
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  SimplSoundness() { m.set_simplifier(&simp); }
  // simp is declared after m and so is destroyed first; clearing the pointer here keeps m from
  // holding a dead simplifier during its own destruction.
  ~SimplSoundness() override { m.set_simplifier(nullptr); }

  // Bits needed to number the values of a sort. The 1000 marks a sort that is not enumerated: one
  // such constant pushes the sum past 12 and sends run to random sampling.
  static int bits_of(const Sort& s)
  {
    if (s.k == Sort::BOOL) return 1;
    if (s.k == Sort::BV) return static_cast<int>(s.w);
    if (s.k == Sort::RM) return 2;
    return 1000;
  }

  // Checks `formulas` random terms of the generator's sorts; returns the
  // number of assignments that were compared.
  long run(GenConfig cfg, int formulas, int random_samples, unsigned seed0)
  {
    TermGen gen(m, cfg);
    std::vector<Sort> sorts = gen.sorts();
    long compared = 0;
    std::mt19937_64 vals(seed0);
    for (int k = 0; k < formulas; ++k) {
      // Successive formulas get successive seeds, which also rotates the sort picked below. With
      // seed0 = 2 and k = 5 the seed is 15843.
      unsigned seed = seed0 * 7919u + static_cast<unsigned>(k);
      Sort s = sorts[seed % sorts.size()];
      m.enable_simplifications(false);
      const Term* raw = gen.build(seed, s);
      m.enable_simplifications(true);
      const Term* simple = gen.build(seed, s);
      std::map<const Symbol*, Sort> fv;
      // Constants are collected from both terms, so one that survives in only one of them still
      // gets a value.
      gen.free_vars(raw, fv);
      gen.free_vars(simple, fv);
      int bits = 0;
      for (auto& [sym, sort] : fv) bits += bits_of(sort);
      std::vector<std::map<const Symbol*, Val>> assignments;
      if (bits <= 12) {
        // Without free constants bits is 0 and one empty assignment is tried; 12 bits give 4096.
        for (long code = 0; code < (1L << bits); ++code) {
          std::map<const Symbol*, Val> a;
          long c = code;
          for (auto& [sym, sort] : fv) {
            int b = bits_of(sort);
            // Takes the low b bits of c for this constant, then shifts them away. For a Boolean
            // followed by a 3-bit vector, code 11 (binary 1011) gives true and 5.
            long part = c & ((1L << b) - 1);
            c >>= b;
            if (sort.k == Sort::BOOL)
              a[sym] = Val::boolean(part);
            else if (sort.k == Sort::BV)
              a[sym] = Val::bitvec(part, sort.w);
            else {
              Val v;
              v.kind = Val::RM;
              v.rm = static_cast<int>(part);
              a[sym] = v;
            }
          }
          assignments.push_back(std::move(a));
        }
      } else {
        for (int r = 0; r < random_samples; ++r) {
          std::map<const Symbol*, Val> a;
          for (auto& [sym, sort] : fv) a[sym] = gen.random_value(sort, vals);
          assignments.push_back(std::move(a));
        }
      }
      for (std::size_t r = 0; r < assignments.size(); ++r) {
        Val x, y;
        try {
          Evaluator ex(m, assignments[r], seed), ey(m, assignments[r], seed);
          x = ex(raw);
          y = ey(simple);
        } catch (const Undefined&) {
          // Undefined from either evaluation drops the assignment uncounted, so compared covers
          // only pairs where both terms had a value.
          continue;
        }
        ++compared;
        if (!same(x, y)) {
          std::string text;
          for (auto& [sym, v] : assignments[r]) text += std::string(sym->name) + "=" + v.key() + " ";
          ADD_FAILURE() << "formula " << k << " (seed " << seed << "): raw " << raw->to_str() << " = " << x.key()
                        << "\nsimplified " << simple->to_str() << " = " << y.key() << "\nunder " << text;
          // One mismatch per formula is enough; ADD_FAILURE does not abort, so the remaining
          // formulas still run.
          break;
        }
      }
    }
    return compared;
  }
};

TEST_F(SimplSoundness, BitVectorsAndBooleansExhaustively)
{
  GenConfig cfg;
  cfg.widths = {1, 2, 3, 4, 5, 8};
  cfg.vars_per_sort = 1;
  cfg.depth = 4;
  // With 0 random samples, a formula over 12 bits adds nothing, so enumeration alone must pass the
  // threshold.
  EXPECT_GT(run(cfg, 200, 0, 1), 10000);
}

TEST_F(SimplSoundness, WideBitVectors)
{
  GenConfig cfg;
  cfg.widths = {16, 32, 33, 64};
  cfg.depth = 4;
  EXPECT_GT(run(cfg, 300, 20, 2), 1000);
}

TEST_F(SimplSoundness, ArithmeticFunctionsAndArrays)
{
  GenConfig cfg;
  cfg.widths = {2, 4, 8};
  cfg.arith = cfg.uf = cfg.arrays = true;
  cfg.depth = 4;
  EXPECT_GT(run(cfg, 300, 20, 3), 1000);
}

TEST_F(SimplSoundness, FloatingPoint)
{
  GenConfig cfg;
  cfg.widths = {8, 32, 64};
  cfg.fp = true;
  cfg.depth = 3;
  EXPECT_GT(run(cfg, 400, 20, 4), 1000);
}

}  // namespace
}  // namespace zolv_test

namespace zolv_test {
namespace {

// Linear atoms over small integer boxes, every point of the box: the
// tightening of integer bounds and the division by common factors are
// wrong only on a few points each.
TEST_F(SimplSoundness, LinearAtomsOnEveryPointOfABox)
{
  const DataType* I = m.get_int_type();
  const Term* v[3];
  for (int k = 0; k < 3; ++k) v[k] = m.make_constant(m.make_symbol("box" + std::to_string(k), I));
  std::mt19937 rng(5);
  for (int round = 0; round < 100; ++round) {
    unsigned seed = static_cast<unsigned>(rng());
    auto build = [&] {
      // Restarting from the captured seed makes both calls of build draw the same numbers.
      std::mt19937 r(seed);
      auto pick = [&](int n) { return static_cast<long>(r() % n); };
      const Term* lhs = nullptr;
      for (int k = 0; k < 3; ++k) {
        if (pick(4) == 0) continue;
        const Term* mono = m.make_times(m.make_number(zolv::QNumber(pick(13) - 6)), v[k]);
        lhs = lhs ? (pick(2) ? m.make_plus(lhs, mono) : m.make_plus(mono, lhs)) : mono;
      }
      if (!lhs) lhs = v[0];
      const long rel = pick(4);
      // Fractions exercise the rounding of bounds: x <= 5/2 holds at 2 and fails at 3, so a bound
      // rounded up to 3 would differ only at x = 3. The congruence case keeps denominator 1.
      const Term* bound = m.make_number(zolv::QNumber(pick(41) - 20, rel == 3 ? 1 : pick(4) + 1));
      if (pick(3) == 0) bound = m.make_plus(bound, m.make_times(m.make_number(zolv::QNumber(pick(5) - 2)), v[pick(3)]));
      switch (rel) {
        case 0: return m.make_leq(lhs, bound);
        case 1: return m.make_leq(bound, lhs);
        case 2: return m.make_equal(lhs, bound);
        default: return m.make_int_modular_congruence(zolv::QNumber(pick(4) + 2), lhs, bound);
      }
    };
    m.enable_simplifications(false);
    const Term* raw = build();
    m.enable_simplifications(true);
    const Term* simple = build();
    for (int a = -3; a <= 3; ++a)
      for (int b = -3; b <= 3; ++b)
        for (int c = -3; c <= 3; ++c) {
          std::map<const Symbol*, Val> env{{v[0]->symbol, Val::number(a)},
                                           {v[1]->symbol, Val::number(b)},
                                           {v[2]->symbol, Val::number(c)}};
          Evaluator ex(m, env, 0), ey(m, env, 0);
          Val x = ex(raw), y = ey(simple);
          ASSERT_TRUE(same(x, y)) << raw->to_str() << " vs " << simple->to_str() << " at " << a << "," << b << ","
                                  << c;
        }
  }
}

}  // namespace
}  // namespace zolv_test
