// Where enumeration cannot reach (unbounded arithmetic, wide bit-vectors,
// floating-point formats the host lacks): the raw and the simplified term
// printed as SMT-LIB 2, and z3 (run as a black box) finds their difference
// unsatisfiable. Skipped when z3 is not installed. The wide bit-vector
// and floating-point tables take half their pairs by default (z3's time
// there is the test's), all of them under QORVY_SWEEPS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include "random_terms.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"

namespace zolv_test {
namespace {

int sampled(int count) { return std::getenv("QORVY_SWEEPS") ? count : count / 2; }

struct SimplZ3Equivalence : ::testing::Test {
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  std::string z3 = find_program("z3");
  SimplZ3Equivalence() { m.set_simplifier(&simp); }
  ~SimplZ3Equivalence() override { m.set_simplifier(nullptr); }

  // Adds the check that raw and simple differ nowhere (unsat) to the script.
  void add_pair(std::string& script, std::vector<std::string>& what, const Term* raw, const Term* simple,
                const std::string& label)
  {
    m.enable_simplifications(false);
    const Term* diff = raw->symbol->get_output_type() == m.get_bool_type() ? m.make_not(m.make_iff(raw, simple))
                                                         : m.make_not(m.make_equal(raw, simple));
    m.enable_simplifications(true);
    zolv::Configuration::Printer settings;
    std::ostringstream out;
    zolv::SmtLib2TermPrinterNoDefines(&m, &settings, "", "").print_formula(out, diff);
    std::istringstream lines(out.str());
    std::string body;
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("(set-info", 0) != 0) body += l + "\n";
    script += "(push 1)\n" + z3_spelling(body) + "(check-sat)\n(pop 1)\n";
    what.push_back(label + ": " + raw->to_str() + "\n  vs " + simple->to_str());
  }

  using Writes = std::vector<std::pair<const Term*, const Term*>>;

  // Both chains of writes over their bases; where the simplifier decides
  // their equality, the pair goes to z3 and counts in `decided`.
  void add_if_decided(std::string& script, std::vector<std::string>& what, const Term* lbase, const Writes& lw,
                      const Term* rbase, const Writes& rw, int decided[2], unsigned seed)
  {
    const Term* lhs = lbase;
    for (auto& w : lw) lhs = m.make_array_write(lhs, w.first, w.second);
    const Term* rhs = rbase;
    for (auto& w : rw) rhs = m.make_array_write(rhs, w.first, w.second);
    const Term* simple = m.make_equal(lhs, rhs);
    if (simple != m.make_true() && simple != m.make_false()) return;
    ++decided[simple == m.make_true() ? 1 : 0];
    m.enable_simplifications(false);
    const Term* raw = m.make_equal(lhs, rhs);
    m.enable_simplifications(true);
    add_pair(script, what, raw, simple, "seed " + std::to_string(seed));
  }

  void expect_all_unsat(const std::string& script, const std::vector<std::string>& what)
  {
    std::vector<std::string> answers = run_script(z3, {"-smt2", "-T:300"}, script);
    ASSERT_EQ(answers.size(), what.size()) << (answers.empty() ? std::string("no answer") : answers.back());
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "unsat") << what[i];
  }

  // Builds `count` pairs and has z3 check them in batches; every answer must
  // be unsat.
  void run(GenConfig cfg, int count, unsigned seed0)
  {
    TermGen gen(m, cfg);
    std::vector<Sort> sorts = gen.sorts();
    std::string script = "(set-option :print-success false)\n";
    std::vector<std::string> what;
    int changed = 0;
    for (int k = 0; k < count; ++k) {
      unsigned seed = seed0 * 104729u + static_cast<unsigned>(k);
      Sort s = sorts[seed % sorts.size()];
      m.enable_simplifications(false);
      const Term* raw = gen.build(seed, s);
      m.enable_simplifications(true);
      const Term* simple = gen.build(seed, s);
      if (raw == simple) continue;
      ++changed;
      add_pair(script, what, raw, simple, "seed " + std::to_string(seed));
    }
    ASSERT_GT(changed, count / 4) << "the simplifier changed too few terms for the check to mean anything";
    expect_all_unsat(script, what);
  }
};

TEST_F(SimplZ3Equivalence, ArithmeticFunctionsAndArrays)
{
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  GenConfig cfg;
  cfg.widths = {4, 8};
  cfg.arith = cfg.uf = cfg.arrays = cfg.z3 = true;
  cfg.depth = 4;
  run(cfg, 600, 1);
}

// Two chains of writes at literal indices over one array, the second a
// shuffle of the first with at times one value changed, one write dropped
// or one index written twice: every equality the simplifier decides, z3
// finds decided alike. Over 3-bit indices the writes may cover every index.
TEST_F(SimplZ3Equivalence, WritesAtLiteralIndicesInAnyOrder)
{
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  m.enable_simplifications(true);
  const DataType* I = m.get_int_type();
  std::string script = "(set-option :print-success false)\n";
  std::vector<std::string> what;
  int decided[2] = {0, 0};
  const int count = 300;
  for (unsigned seed = 1; seed <= static_cast<unsigned>(count); ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    const bool bits = seed % 3 == 0;
    const DataType* X = bits ? m.get_bv_type(3) : I;
    const DataType* A = m.get_array_type(X, I);
    auto index = [&](unsigned k) { return bits ? m.make_bv_number(static_cast<int>(k), 3) : m.make_number(static_cast<int>(k)); };
    auto var = [&](const char* name, const DataType* t) { return m.make_constant(m.make_symbol(name, t)); };
    const Term* b = var(bits ? "bb" : "b", A);
    const Term* c = var(bits ? "cb" : "c", A);
    const Term* i = var(bits ? "ib" : "i", X);
    const Term* pool[] = {m.make_number(0), m.make_number(1), m.make_number(2), var("x", I), m.make_array_read(b, index(0))};
    // The base: the array, a write at a symbolic index over it, or (rarely)
    // another array on one side.
    const Term* base = pick(3) == 0 ? m.make_array_write(b, i, pool[pick(5)]) : b;
    const Term* other_base = pick(8) == 0 ? c : base;
    Writes writes;
    unsigned n = 1 + pick(bits ? 8 : 5);
    for (unsigned k = 0; k < n; ++k) writes.emplace_back(index(pick(bits ? 8 : 6)), pool[pick(5)]);
    Writes shuffled = writes;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    switch (pick(4)) {
      case 0: {
        // A literal value becomes another literal; a term, any value.
        const Term*& value = shuffled[pick(static_cast<unsigned>(shuffled.size()))].second;
        auto at = std::find(pool, pool + 3, value);
        value = at != pool + 3 ? pool[(at - pool + 1) % 3] : pool[pick(5)];
        break;
      }
      case 1:
        shuffled.erase(shuffled.begin() + pick(static_cast<unsigned>(shuffled.size())));
        break;
      case 2:
        shuffled.insert(shuffled.begin(), {shuffled.back().first, pool[pick(5)]});
        break;
      default:
        break;
    }
    add_if_decided(script, what, base, writes, other_base, shuffled, decided, seed);
  }
  // Both verdicts must occur often, or the check says little.
  ASSERT_GT(decided[0], count / 20);
  ASSERT_GT(decided[1], count / 10);
  expect_all_unsat(script, what);
}

// The same shuffles over index sorts with fractional and negative literals
// and over element sorts whose values compare in their own way: reals,
// bit-vectors, floating point (NaN equal to itself, -0 and +0 apart) and
// arrays. Two uninterpreted constants are neither equal nor apart: an
// equality between them decided either way would show here.
TEST_F(SimplZ3Equivalence, WritesAtLiteralIndicesOverEveryElementSort)
{
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  m.enable_simplifications(true);
  const DataType* I = m.get_int_type();
  const DataType* R = m.get_real_type();
  const DataType* X3 = m.get_bv_type(3);
  const DataType* B4 = m.get_bv_type(4);
  const DataType* F = m.get_fp_type(5, 10);
  const DataType* II = m.get_array_type(I, I);
  auto var = [&](const std::string& name, const DataType* t) { return m.make_constant(m.make_symbol(name, t)); };
  using zolv::QNumber;
  const Term* zeros = m.make_array_const(II, m.make_number(0));
  auto fp = [&](long bits) { return m.make_fp_bits_number(QNumber(bits), 5, 10); };
  struct Elements {
    const DataType* type;
    std::vector<const Term*> pool;  // three values first, then terms
  };
  std::vector<Elements> elements = {
      {I, {m.make_number(0), m.make_number(-1), m.make_number(2), var("ex", I), var("ey", I)}},
      {R, {m.make_number(QNumber(1L, 2L)), m.make_number(1), m.make_number(-3), var("rx", R), var("ry", R)}},
      {B4, {m.make_bv_number(0, 4), m.make_bv_number(15, 4), m.make_bv_number(1, 4), var("bx", B4), var("by", B4)}},
      // NaN (one value, its one pattern), -0 and +0 (two values), 1; then x.
      {F, {m.make_fp_nan(5, 10), fp(0x8000), fp(0), fp(0x3C00), var("fx", F)}},
      // The constant 0, the same array written 0 at 1, the constant 1.
      {II,
       {zeros, m.make_array_write(zeros, m.make_number(1), m.make_number(0)),
        m.make_array_const(II, m.make_number(1)), var("u", II), var("v", II)}},
  };
  struct Indices {
    const DataType* type;
    std::vector<const Term*> values;
  };
  std::vector<Indices> indices = {
      {I, {m.make_number(-2), m.make_number(-1), m.make_number(0), m.make_number(1), m.make_number(7)}},
      {R,
       {m.make_number(QNumber(1L, 2L)), m.make_number(QNumber(2L, 2L)), m.make_number(QNumber(-1L, 3L)),
        m.make_number(0), m.make_number(QNumber(3L, 1L))}},
      {X3,
       {m.make_bv_number(0, 3), m.make_bv_number(1, 3), m.make_bv_number(2, 3), m.make_bv_number(7, 3),
        m.make_bv_number(5, 3)}},
  };
  std::string script = "(set-option :print-success false)\n";
  std::vector<std::string> what;
  int decided[2] = {0, 0};
  const int count = 360;
  for (unsigned seed = 1; seed <= static_cast<unsigned>(count); ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    const Indices& X = indices[seed % indices.size()];
    const Elements& E = elements[(seed / indices.size()) % elements.size()];
    const DataType* A = m.get_array_type(X.type, E.type);
    const std::string tag =
        std::to_string(seed % indices.size()) + "_" + std::to_string((seed / indices.size()) % elements.size());
    const Term* b = var("b" + tag, A);
    const Term* i = var("i" + tag, X.type);
    const unsigned pool_size = static_cast<unsigned>(E.pool.size());
    const Term* base = pick(3) == 0 ? m.make_array_write(b, i, E.pool[pick(pool_size)]) : b;
    Writes writes;
    unsigned n = 1 + pick(6);
    for (unsigned k = 0; k < n; ++k) writes.emplace_back(X.values[pick(5)], E.pool[pick(pool_size)]);
    Writes shuffled = writes;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    switch (pick(4)) {
      case 0:
        shuffled[pick(static_cast<unsigned>(shuffled.size()))].second = E.pool[pick(pool_size)];
        break;
      case 1:
        shuffled.erase(shuffled.begin() + pick(static_cast<unsigned>(shuffled.size())));
        break;
      case 2:
        shuffled.insert(shuffled.begin(), {shuffled.back().first, E.pool[pick(pool_size)]});
        break;
      default:
        break;
    }
    add_if_decided(script, what, base, writes, base, shuffled, decided, seed);
  }
  ASSERT_GT(decided[0], count / 20);
  ASSERT_GT(decided[1], count / 10);
  expect_all_unsat(script, what);
}

TEST_F(SimplZ3Equivalence, WideBitVectors)
{
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  GenConfig cfg;
  cfg.widths = {16, 24, 32, 64};
  cfg.z3 = true;
  cfg.depth = 3;
  run(cfg, sampled(200), 2);
}

TEST_F(SimplZ3Equivalence, FloatingPointFormatsTheHostLacks)
{
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  GenConfig cfg;
  cfg.widths = {8, 16};
  cfg.fp_half = cfg.z3 = true;
  cfg.depth = 2;
  run(cfg, sampled(100), 3);
}

}  // namespace
}  // namespace zolv_test
