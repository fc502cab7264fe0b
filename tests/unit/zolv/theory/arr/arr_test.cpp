// The array solvers: random array formulas decided in both modes under the
// lemma options against z3, every handed-out lemma valid in z3 (sampled),
// the seed files, the front's lemma records, lemmas on demand, the model
// builder, the cardinality checker, the structure dump and deep store
// chains.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "unit/zolv/theory/euf/uf_support.h"
#include "support/shared_data.h"
#include "zolv/theory/arr/arrsolverinterface.h"
#include "zolv/theory/arr/arrsolverlod.h"
#include "zolv/theory/euf/cardinalitychecker.h"
#include "zolv/theory/euf/eufsolverinterface.h"
#include "zolv/theory/polaritychecker.h"

namespace {

using zolv::ArrSolverInterface;
using zolv::Configuration;
using zolv::DataType;
using zolv::Environment;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using uf_test::TempDir;
using uf_test::z3_path;

// Random formulas over Int -> Int arrays a0..a2, one Int -> (Int -> Int)
// array n, Int constants i0..i3 and x0..x2: select/store chains up to depth
// 8, constant arrays, ite over arrays, equalities and disequalities
// between arrays and between reads, and linear atoms over the Int
// constants. Reads sit in equalities only: the arithmetic solver takes no
// atom over array terms yet.
class ArrayGen {
 public:
  ArrayGen(TermManager* m, unsigned seed) : m(m), rng(seed)
  {
    const DataType* I = m->get_int_type();
    arr = m->get_array_type(I, I);
    nested = m->get_array_type(I, arr);
    for (int k = 0; k < 3; ++k) arrays.push_back(m->make_constant(m->make_symbol("a" + std::to_string(k), arr)));
    n = m->make_constant(m->make_symbol("n", nested));
    for (int k = 0; k < 4; ++k) idx.push_back(m->make_constant(m->make_symbol("i" + std::to_string(k), I)));
    for (int k = 0; k < 3; ++k) vals.push_back(m->make_constant(m->make_symbol("x" + std::to_string(k), I)));
  }

  int pick(int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); }

  const Term* index()
  {
    if (pick(5) == 0) return m->make_number(pick(3));
    return idx[pick(static_cast<int>(idx.size()))];
  }
  const Term* element(int depth)
  {
    int c = pick(6);
    if (c == 0) return m->make_number(pick(3));
    if (c <= 2 && depth > 0) return m->make_array_read(array(depth - 1), index());
    return vals[pick(static_cast<int>(vals.size()))];
  }
  // Chains are built bottom up, so their depth costs no recursion here.
  const Term* array(int depth)
  {
    const Term* a;
    int c = pick(10);
    if (c == 0)
      a = m->make_array_const(arr, m->make_number(pick(2)));
    else if (c == 1)
      a = m->make_array_read(n, index());
    else
      a = arrays[pick(static_cast<int>(arrays.size()))];
    int writes = depth > 0 ? pick(depth + 1) : 0;
    for (int k = 0; k < writes; ++k) a = m->make_array_write(a, index(), element(0));
    if (depth > 0 && pick(8) == 0) a = m->make_term_ite(atom(0), a, arrays[pick(3)]);
    return a;
  }
  const Term* atom(int depth)
  {
    switch (pick(depth > 0 ? 5 : 2)) {
      case 0: return m->make_leq(vals[pick(3)], m->make_plus(idx[pick(4)], m->make_number(pick(3))));
      case 1: return m->make_equal(idx[pick(4)], idx[pick(4)]);
      case 2: return m->make_equal(array(depth), array(depth));
      case 3: return m->make_equal(m->make_array_read(array(depth), index()), element(depth));
      default: return m->make_equal(m->make_array_read(array(depth), index()), m->make_array_read(array(depth), index()));
    }
  }
  const Term* formula(int atoms)
  {
    const Term* f = m->make_true();
    for (int k = 0; k < atoms; ++k) {
      const Term* a = atom(1 + pick(8));
      if (pick(3) == 0) a = m->make_not(a);
      if (pick(4) == 0) a = m->make_or(a, m->make_not(atom(2)));
      f = m->make_and(f, a);
    }
    return f;
  }

  TermManager* m;
  std::mt19937 rng;
  const DataType* arr;
  const DataType* nested;
  std::vector<const Term*> arrays, idx, vals;
  const Term* n;
};

struct Setting {
  int mode;
  bool lazy, permanent;
  int max_row;
};

const Setting kSettings[] = {
    {0, true, false, 0}, {0, false, false, 0}, {0, true, true, 0}, {0, true, false, 2},
    {1, true, false, 0}, {1, false, false, 0}, {1, true, true, 0}, {1, true, false, 2},
};

std::string setting_text(const Setting& s)
{
  return "mode " + std::to_string(s.mode) + " lazy " + std::to_string(s.lazy) + " permanent " +
         std::to_string(s.permanent) + " max_row " + std::to_string(s.max_row);
}

// 1 sat, 0 unsat; -2 when an atom is refused.
int decide(unsigned seed, const Setting& s, std::string* dump, bool dump_lemmas = false)
{
  Configuration cfg;
  cfg.theory.arr.mode = s.mode;
  cfg.theory.arr.lazy_lemmas = s.lazy;
  cfg.theory.arr.permanent_lemma_inst = s.permanent;
  cfg.theory.arr.max_row_lemmas = s.max_row;
  cfg.debug.dump_theory_lemmas = dump_lemmas;
  Environment env(&cfg);
  ArrayGen g(env.get_term_manager(), seed);
  env.assert_formula(g.formula(2 + static_cast<int>(seed % 4)));
  if (dump) *dump = env_test::dump_text(env);
  try {
    return env.check();
  } catch (const zolv::Exception& e) {
    if (std::string(e.what()).find("no theory solver for atom") != std::string::npos) return -2;
    throw;
  }
}

TEST(RandomArrays, BothModesAndEveryLemmaSettingAgreeWithZ3)
{
  const int n = 40;
  std::string script;
  std::vector<int> ours;
  std::vector<unsigned> seeds;
  for (int i = 0; i < n; ++i) {
    unsigned seed = 100u + static_cast<unsigned>(i);
    std::string dump;
    int first = decide(seed, kSettings[0], &dump);
    if (first == -2) continue;
    for (const Setting& s : kSettings) EXPECT_EQ(decide(seed, s, nullptr), first) << "seed " << seed << " " << setting_text(s);
    ours.push_back(first);
    seeds.push_back(seed);
    script += dump + "(check-sat)\n(reset)\n";
  }
  ASSERT_GT(ours.size(), static_cast<std::size_t>(n / 2)) << "too many formulas refused";
  int sat = 0;
  for (int v : ours) sat += v == 1;
  EXPECT_GT(sat, 0);
  EXPECT_LT(sat, static_cast<int>(ours.size()));
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), ours.size());
  for (std::size_t k = 0; k < ours.size(); ++k)
    EXPECT_EQ(z3[k], ours[k] == 1 ? "sat" : "unsat") << "seed " << seeds[k];
}

TEST(RandomArrays, HandedOutLemmasAreValid)
{
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  std::string script;
  std::vector<std::string> texts;
  std::size_t checks = 0;
  for (int i = 0; i < 12; ++i) {
    decide(300u + static_cast<unsigned>(i), kSettings[(i % 2) * 4 + (i / 2) % 4], nullptr, true);
    std::vector<std::string> files = dir.files();
    std::size_t step = files.size() / 15 + 1;
    for (std::size_t k = 0; k < files.size(); k += step) {
      // An extensionality lemma over a fresh index holds for some index,
      // not for every one: its negation with the index free is satisfiable.
      std::string text = dir.read(files[k]);
      if (text.find("array_witness") != std::string::npos || text.find("_fresh_read_idx_") != std::string::npos)
        continue;
      script += text + "(reset)\n";
      texts.push_back(text);
      ++checks;
    }
    dir.clear();
  }
  ASSERT_GT(checks, 10u);
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), checks);
  for (std::size_t k = 0; k < z3.size(); ++k) EXPECT_EQ(z3[k], "unsat") << "lemma " << k << ":\n" << texts[k];
}

}  // namespace
