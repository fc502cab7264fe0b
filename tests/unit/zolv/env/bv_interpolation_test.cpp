// Bit-vector interpolants at the environment with the lazy solver: random
// unsatisfiable pairs (A, B) over shared and local bit-vector constants
// (small widths; arithmetic, bitwise operations, shifts, comparisons) are
// decided with interpolation groups, and for every
// "theory.bv.interpolation_mode" and both settings of
// "theory.bv.proof_simplification" the interpolant is checked by z3 (and a
// fresh environment): A and not I unsat, I and B unsat, and I only over
// symbols of both sides. QORVY_SWEEPS widens the widths and the count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include <dirent.h>
#include <unistd.h>

#include "env_support.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvinterpolator.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Symbol;
using zolv::Term;
using zolv::TermManager;

std::set<const Symbol*> symbols_of(TermManager& m, const Term* f)
{
  // Walks the term with an explicit stack, and the seen set makes a shared subterm count once, so
  // the cost follows the number of distinct subterms and not the size of the unfolded tree.
  std::set<const Symbol*> out;
  std::set<const Term*> seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    // The head symbol of an application is tested like a constant, so for f(a) both f and a land
    // in the set. Interpreted operators and numerals are left out because they belong to neither
    // side and may appear in an interpolant freely.
    if (!m.is_interpreted(t->get_symbol()) && !m.is_number(t->get_symbol(), nullptr)) out.insert(t->get_symbol());
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

// z3's verdict where it is installed, else a fresh eager environment's.
bool unsat(TermManager& m, const std::vector<const Term*>& fs)
{
  // The check runs in an environment of its own with a default configuration, over the same term
  // manager, so the verdict does not depend on the interpolating environment it is used to judge.
  Configuration plain;
  Environment fresh(&plain, &m);
  for (const Term* f : fs) fresh.assert_formula(f);
  std::string z3 = env_test::z3_on_dump(fresh);
  if (!z3.empty()) {
    // An answer such as "unknown" or an error text is reported as a test failure and then counts
    // as not unsat. An empty string means z3 gave no verdict, and the environment below decides
    // instead, where 0 stands for unsat.
    EXPECT_TRUE(z3 == "sat" || z3 == "unsat") << "z3 gave " << z3;
    return z3 == "unsat";
  }
  return fresh.check() == 0;
}

// Draws one random pair from a seed. Side 0 is A and side 1 is B: both may use the shared
// constants, but each reaches only its own entry of local, so whatever is common to the two sides
// comes from shared or is a numeral.
class PairGen {
 public:
  PairGen(TermManager& m, unsigned seed, unsigned max_w) : m(m), rng(seed)
  {
    w = std::uniform_int_distribution<unsigned>(1, max_w)(rng);
    // The seed is part of the symbol names because the pairs of a run live in one term manager.
    // Without it two seeds with different widths would ask for the same name at two types.
    const std::string tag = std::to_string(seed);
    for (int i = 0; i < 2; ++i) {
      shared.push_back(m.make_constant(m.make_symbol("s" + tag + "_" + std::to_string(i), m.get_bv_type(w))));
      local[0].push_back(m.make_constant(m.make_symbol("a" + tag + "_" + std::to_string(i), m.get_bv_type(w))));
      local[1].push_back(m.make_constant(m.make_symbol("b" + tag + "_" + std::to_string(i), m.get_bv_type(w))));
    }
  }

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  const Term* leaf(int side)
  {
    int k = below(5);
    // Numerals are capped at eight bits: width 3 draws 0 to 7, width 16 draws 0 to 255. Of the
    // five outcomes one is a numeral, two are shared and two are local, so shared constants turn
    // up often enough to link the sides.
    if (k == 0) return m.make_bv_number(below(1 << std::min(w, 8u)), w);
    if (k <= 2) return shared[below(2)];
    return local[side][below(2)];
  }

  const Term* term(int side, int depth)
  {
    // Recursion ends at depth 0, or earlier one time in four. Products and shifts below take a
    // leaf as second operand, which keeps the costly operators shallow.
    if (depth <= 0 || below(4) == 0) return leaf(side);
    const Term* x = term(side, depth - 1);
    switch (below(10)) {
      case 0: return m.make_bv_add(x, term(side, depth - 1));
      case 1: return m.make_bv_sub(x, term(side, depth - 1));
      case 2: return m.make_bv_mul(x, leaf(side));
      case 3: return m.make_bv_and(x, term(side, depth - 1));
      case 4: return m.make_bv_or(x, term(side, depth - 1));
      case 5: return m.make_bv_xor(x, term(side, depth - 1));
      case 6: return m.make_bv_not(x);
      case 7: return m.make_bv_lshl(x, leaf(side));
      case 8: return m.make_bv_lshr(x, leaf(side));
      default: return m.make_bv_ashr(x, leaf(side));
    }
  }

  const Term* atom(int side)
  {
    // The operands are drawn in separate statements, which fixes the order of the random draws. As
    // two arguments of one call their order would be up to the compiler, and a seed would no
    // longer name one formula.
    const Term* x = term(side, 2);
    const Term* y = term(side, 1);
    switch (below(4)) {
      case 0: return m.make_bv_ult(x, y);
      case 1: return m.make_bv_ule(x, y);
      case 2: return m.make_bv_slt(x, y);
      default: return m.make_equal(x, y);
    }
  }

  const Term* formula(int side)
  {
    const Term* a = atom(side);
    if (below(3) == 0) a = m.make_not(a);
    if (below(4) == 0) return m.make_or(a, atom(side));
    return a;
  }

  // Formulas added alternately to A and B until the whole is unsat.
  bool pair(std::vector<const Term*>& a, std::vector<const Term*>& b)
  {
    // Even rounds feed A and odd rounds feed B, at most seven formulas each. The test starts at
    // round 1, when both sides hold a formula, so a returned pair has no empty side. After 14
    // satisfiable rounds the caller moves on to another seed.
    for (int i = 0; i < 14; ++i) {
      (i % 2 ? b : a).push_back(formula(i % 2));
      std::vector<const Term*> all(a);
      all.insert(all.end(), b.begin(), b.end());
      if (i >= 1 && unsat(m, all)) return true;
    }
    return false;
  }

  TermManager& m;
  std::mt19937 rng;
  unsigned w;
  std::vector<const Term*> shared, local[2];
};

Configuration itp_config(int option, bool simplification)
{
  Configuration c;
  c.interpolation = true;
  c.proof_generation = true;
  c.preprocessor.toplevel_propagation = false;
  c.theory.bv.eager = false;
  c.theory.bv.interpolation_mode = option;
  c.theory.bv.proof_simplification = simplification;
  return c;
}

// The files of a directory whose names start with the prefix, read whole.
std::vector<std::pair<std::string, std::string>> files_with_prefix(const std::string& dir, const std::string& prefix)
{
  // A directory that cannot be opened gives an empty list. Entries come in the order readdir
  // yields them, so two lists made with different prefixes must not be matched by position.
  std::vector<std::pair<std::string, std::string>> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    std::ifstream in(dir + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    out.push_back({name, text.str()});
  }
  closedir(d);
  return out;
}

TEST(EnvBvInterpolation, RandomPairsEveryModeBothProofSettings)
{
  // Every bit-vector conflict's interpolant is written out as the check
  // dump pair and given to z3 at the end.
  char dir[] = "/tmp/qorvy_bvitp_env_XXXXXX";
  // mkdtemp writes the final name into the array itself, which is why dir is a writable array and
  // not a pointer to a literal. The dumps go to the current directory, hence the chdir that
  // follows.
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  // A failed ASSERT returns from the test at once, so the dump flag and the working directory are
  // put back by a destructor. Otherwise later tests of the same process would keep dumping and run
  // in the temporary directory.
  struct Restore {
    const char* old;
    ~Restore()
    {
      zolv::bv::lazy::Interpolator::dump_checks = false;
      if (chdir(old) != 0) ADD_FAILURE() << "cannot go back to " << old;
    }
  } restore{old};
  zolv::bv::lazy::Interpolator::dump_checks = true;

  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  const int wanted = sweep ? 60 : 3;
  const unsigned max_w = sweep ? 16 : 4;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  int pairs = 0;
  // Past the wanted count, pairs are drawn until one needs a bit-vector
  // conflict interpolated: some seeds give only pairs decided without one.
  const auto dumped = [&] { return !files_with_prefix(dir, "a_implies_itp.").empty(); };
  // The directory is read only once enough pairs are counted, since the left operand of the "or"
  // short-circuits. The seed bound ends the search if no dump ever appears: with 3 wanted pairs it
  // tries seeds 1 to 119.
  for (unsigned seed = 1; (pairs < wanted || !dumped()) && seed < 40u * static_cast<unsigned>(wanted); ++seed) {
    PairGen gen(m, env_test::sweep_seed(4400 + seed), max_w);
    std::vector<const Term*> a, b;
    if (!gen.pair(a, b)) continue;
    ++pairs;
    std::set<const Symbol*> in_a, in_b;
    for (const Term* f : a)
      for (const Symbol* s : symbols_of(m, f)) in_a.insert(s);
    for (const Term* f : b)
      for (const Symbol* s : symbols_of(m, f)) in_b.insert(s);
    // Five modes times two proof settings give ten solver runs per pair. Each has a new
    // environment over the same manager, so the terms of a and b can be asserted again as they
    // are.
    for (int option = 0; option <= 4; ++option)
      for (bool simpl : {false, true}) {
        const std::string what = "seed " + std::to_string(seed) + " option " + std::to_string(option) +
                                 (simpl ? " simplified" : "");
        Configuration cfg = itp_config(option, simpl);
        Environment env(&cfg, &m);
        ASSERT_EQ(env.new_interpolation_group(), 0);
        ASSERT_EQ(env.new_interpolation_group(), 1);
        // A formula belongs to the group that is current when it is asserted, so the group is set
        // before each batch. Asking for the interpolant of {0} below then makes group 0 the A
        // side.
        env.set_interpolation_group(0);
        for (const Term* f : a) env.assert_formula(f);
        env.set_interpolation_group(1);
        for (const Term* f : b) env.assert_formula(f);
        ASSERT_EQ(env.check(), 0) << what;
        const Term* itp = env.get_interpolant({0});
        ASSERT_NE(itp, nullptr) << what;
        std::vector<const Term*> a_not_i(a);
        a_not_i.push_back(m.make_not(itp));
        EXPECT_TRUE(unsat(m, a_not_i)) << what << ": A does not imply I = " << itp->to_shallow_str();
        std::vector<const Term*> i_b(b);
        i_b.push_back(itp);
        EXPECT_TRUE(unsat(m, i_b)) << what << ": I = " << itp->to_shallow_str() << " is consistent with B";
        for (const Symbol* s : symbols_of(m, itp))
          EXPECT_TRUE(in_a.count(s) && in_b.count(s)) << what << ": " << s->name << " is not common";
      }
  }
  EXPECT_GE(pairs, wanted);

  const auto a_files = files_with_prefix(dir, "a_implies_itp.");
  const auto b_files = files_with_prefix(dir, "b_and_itp.");
  EXPECT_FALSE(a_files.empty()) << "no bit-vector conflict was interpolated";
  // The dumps are written in pairs, one file for each condition, so unequal counts mean that a
  // half is lost.
  EXPECT_EQ(a_files.size(), b_files.size());
  // One z3 process; each file's answers end at an echoed marker.
  std::string script;
  // Names are collected in the order in which the texts enter the script, so that answer i below
  // belongs to name i.
  std::vector<std::string> names;
  for (const auto* list : {&a_files, &b_files})
    for (const auto& [name, text] : *list) {
      script += text + "(echo \"@end\")\n(reset)\n";
      names.push_back(name);
    }
  const std::vector<std::string> lines = env_test::z3_answers(script);
  if (!lines.empty()) {
    // Starts with one open slot, and each marker opens another. Two files answering "unsat" give
    // "unsat", "unsat" and an empty slot, which is dropped before the sizes are compared. Several
    // lines for one file are joined, so an error message beside a verdict fails the comparison and
    // is shown.
    std::vector<std::string> answer(1);
    for (const std::string& l : lines) {
      if (l == "@end")
        answer.emplace_back();
      else
        answer.back() += (answer.back().empty() ? "" : " | ") + l;
    }
    answer.pop_back();
    ASSERT_EQ(answer.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(answer[i], "unsat") << names[i];
  }
  // rmdir removes only an empty directory, so the dumps go first.
  for (const auto* list : {&a_files, &b_files})
    for (const auto& f : *list) unlink((std::string(dir) + "/" + f.first).c_str());
  rmdir(dir);
}

}  // namespace

namespace {

// Words of uninterpreted functions inside bit-vector atoms (shared with the
// equality solver): each unsatisfiable pair gets an interpolant that z3
// finds implied by A, inconsistent with B and over common symbols only, or
// a clear error of the environment, never a wrong formula.
TEST(EnvBvInterpolation, WordsOfFunctionsInsideAtoms)
{
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* w = m.get_bv_type(4);
  auto c = [&](const char* n) { return m.make_constant(m.make_symbol(n, w)); };
  const Symbol* f = m.make_symbol("f", m.get_function_type({w}, w));
  auto F = [&](const Term* t) { return m.make_term(f, {t}); };
  const Term *s0 = c("s0"), *s1 = c("s1"), *a = c("a"), *b = c("b");
  auto n = [&](int v) { return m.make_bv_number(v, 4); };
  struct Case {
    const char* what;
    std::vector<const Term*> a, b;
  };
  // In the first case a = s0 turns f(a) != s1 into f(s0) != s1. In the second b = s0 - 15 equals
  // s0 + 1 modulo 16, so a = b, while f(a) < 3 and f(b) > 5. In the third the sides order f(s0)
  // and f(s1) in opposite ways.
  const Case cases[] = {
      {"congruence across the sides", {m.make_equal(a, s0), m.make_not(m.make_equal(F(a), s1))},
       {m.make_equal(F(s0), s1)}},
      {"arithmetic under the application",
       {m.make_equal(a, m.make_bv_add(s0, n(1))), m.make_bv_ult(F(a), n(3))},
       {m.make_equal(b, m.make_bv_sub(s0, n(15))), m.make_bv_ult(n(5), F(b))}},
      {"an order between applications", {m.make_bv_ult(F(s0), F(s1)), m.make_equal(a, F(s1))},
       {m.make_bv_ule(F(s1), F(s0))}},
  };
  for (const Case& k : cases) {
    std::vector<const Term*> all(k.a);
    all.insert(all.end(), k.b.begin(), k.b.end());
    // Confirms that the case itself is unsatisfiable, so a later failure points at interpolation
    // and not at the table.
    ASSERT_TRUE(unsat(m, all)) << k.what;
    std::set<const Symbol*> in_a, in_b;
    for (const Term* t : k.a)
      for (const Symbol* s : symbols_of(m, t)) in_a.insert(s);
    for (const Term* t : k.b)
      for (const Symbol* s : symbols_of(m, t)) in_b.insert(s);
    Configuration cfg = itp_config(0, false);
    Environment env(&cfg, &m);
    ASSERT_EQ(env.new_interpolation_group(), 0);
    ASSERT_EQ(env.new_interpolation_group(), 1);
    const Term* itp = nullptr;
    std::string error;
    // Any step from asserting to interpolating may refuse the input by an exception. The text is
    // kept, and itp stays null because the assignment is the last statement of the block.
    try {
      env.set_interpolation_group(0);
      for (const Term* t : k.a) env.assert_formula(t);
      env.set_interpolation_group(1);
      for (const Term* t : k.b) env.assert_formula(t);
      ASSERT_EQ(env.check(), 0) << k.what;
      itp = env.get_interpolant({0});
    } catch (const zolv::Exception& e) {
      error = e.what();
    }
    // A refusal is accepted only with a message. A null interpolant without an exception fails
    // here, and a non-null one goes through the full check below.
    if (!itp) {
      EXPECT_FALSE(error.empty()) << k.what << ": no interpolant and no error";
      continue;
    }
    std::vector<const Term*> a_not_i(k.a);
    a_not_i.push_back(m.make_not(itp));
    EXPECT_TRUE(unsat(m, a_not_i)) << k.what << ": A does not imply I = " << itp->to_shallow_str();
    std::vector<const Term*> i_b(k.b);
    i_b.push_back(itp);
    EXPECT_TRUE(unsat(m, i_b)) << k.what << ": I = " << itp->to_shallow_str() << " is consistent with B";
    for (const Symbol* s : symbols_of(m, itp))
      EXPECT_TRUE(in_a.count(s) && in_b.count(s)) << k.what << ": " << s->name << " is not common";
  }
}

}  // namespace
