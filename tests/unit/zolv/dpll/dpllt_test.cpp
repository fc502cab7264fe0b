// DPLL(T) over the small-integer test theory: random clause sets decided
// by the engine, checked by enumeration of every value assignment, by z3 on
// the same clauses printed as QF_LIA, and every satisfying answer checked
// against the clauses; the theory-lemma dumps are unsatisfiable in z3.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "theory_support.h"
#include "unit/zolv/terms/peer_run.h"

namespace {

using zolv::dpll::Lit;
using zolv_test::SmallIntEngine;
using zolv_test::SmallIntTheory;

#if defined(__SANITIZE_ADDRESS__)
// Each formula is decided once per row of kVariants by a fresh engine, so this count is multiplied
// by seven. The address-sanitizer build runs a fifth of the load.
constexpr int kFormulas = 40;
#else
constexpr int kFormulas = 200;
#endif

// A bound or equality on theory variable x. holds() evaluates it for enumeration and for model
// checks, while text() prints the same meaning for z3, so the two must change together.
struct RAtom {
  int x;
  bool eq;
  int c;
  bool holds(const std::vector<int>& v) const
  {
    return eq ? v[static_cast<std::size_t>(x)] == c : v[static_cast<std::size_t>(x)] <= c;
  }
  std::string text() const
  {
    return std::string(eq ? "(= x" : "(<= x") + std::to_string(x) + " " + std::to_string(c) + ")";
  }
};

struct RLit {
  RAtom a;
  bool neg;
  // A negated literal holds exactly when its atom does not: not (x0 <= 1) at x0 = 2 gives false !=
  // true, which is true.
  bool holds(const std::vector<int>& v) const { return a.holds(v) != neg; }
};

typedef std::vector<std::vector<RLit>> Formula;

// Values run from 0 to kDomain - 1. The 64 in enumerate_sat is kDomain to the power kVars, so a
// change here must be carried there.
constexpr int kVars = 3, kDomain = 4;

Formula random_formula(std::mt19937& g)
{
  Formula f;
  // This gives 3 to 14 clauses of 1 to 3 literals. No clause is empty, so qf_lia can print each as
  // an "or" with at least one argument.
  int clauses = 3 + static_cast<int>(g() % 12);
  for (int i = 0; i < clauses; ++i) {
    std::vector<RLit> c;
    int n = 1 + static_cast<int>(g() % 3);
    for (int k = 0; k < n; ++k)
      c.push_back({{static_cast<int>(g() % kVars), g() % 2 == 0, static_cast<int>(g() % kDomain)}, g() % 2 == 0});
    f.push_back(c);
  }
  return f;
}

// An empty formula is satisfied and an empty clause is not, as usual for a conjunction of
// disjunctions.
bool satisfied(const Formula& f, const std::vector<int>& v)
{
  for (const auto& c : f) {
    bool any = false;
    for (const RLit& l : c) any = any || l.holds(v);
    if (!any) return false;
  }
  return true;
}

bool enumerate_sat(const Formula& f)
{
  std::vector<int> v(kVars, 0);
  for (int code = 0; code < 64; ++code) {
    // The digits of code in base kDomain are the values, lowest digit first: 27 gives x0 = 3, x1 =
    // 2, x2 = 1. Counting to 63 therefore visits each assignment once.
    for (int i = 0, k = code; i < kVars; ++i, k /= kDomain) v[static_cast<std::size_t>(i)] = k % kDomain;
    if (satisfied(f, v)) return true;
  }
  return false;
}

// The domain bounds are asserted explicitly because z3 sees plain integers. The push and pop
// confine the assertions to this formula, and its single check-sat yields the one output line that
// is matched by index later.
std::string qf_lia(const Formula& f)
{
  std::ostringstream s;
  s << "(push 1)\n";
  for (int i = 0; i < kVars; ++i) s << "(assert (and (<= 0 x" << i << ") (<= x" << i << " " << kDomain - 1 << ")))\n";
  for (const auto& c : f) {
    s << "(assert (or";
    for (const RLit& l : c) s << ' ' << (l.neg ? "(not " + l.a.text() + ")" : l.a.text());
    s << "))\n";
  }
  s << "(check-sat)\n(pop 1)\n";
  return s.str();
}

// Decides f with a fresh engine; a satisfying answer is checked against
// the clauses with the theory's values and against the Boolean model.
bool decide(const Formula& f, SmallIntTheory::Options o, void (*setup)(zolv::Configuration&))
{
  SmallIntEngine e(kVars, kDomain, o, setup);
  e.config.model_generation = true;
  // Used both to add a literal and to find its variable after solving, so equal atoms have to lead
  // to the same engine variable.
  auto atom = [&](const RAtom& a) { return a.eq ? e.terms.eq(a.x, a.c) : e.terms.le(a.x, a.c); };
  for (const auto& c : f) {
    std::vector<Lit> lits;
    for (const RLit& l : c) lits.push_back(e.lit(atom(l.a), l.neg));
    e.dpll->add_clause_inplace(lits, false, true);
  }
  bool sat = e.dpll->solve();
  if (sat) {
    std::vector<int> v(kVars);
    for (int i = 0; i < kVars; ++i) v[static_cast<std::size_t>(i)] = e.theory->model_value(i);
    EXPECT_TRUE(satisfied(f, v));
    for (const auto& c : f)
      for (const RLit& l : c) {
        zolv::lbool b = e.dpll->get_model_value(e.var_of(atom(l.a)));
        // Ghost filtering leaves variables unassigned whose clauses other
        // literals satisfy.
        if (b == zolv::l_Undef && e.config.dpll.ghost_filtering) continue;
        // The comparison is about the atom's variable, not the literal, so l.neg plays no part:
        // the Boolean value has to agree with the atom evaluated at the theory's integers.
        EXPECT_EQ(b, l.a.holds(v) ? zolv::l_True : zolv::l_False) << l.a.text();
      }
  }
  return sat;
}

struct Variant {
  const char* name;
  SmallIntTheory::Options o;
  void (*setup)(zolv::Configuration&);
};

// The arguments are positional and mostly bool, so a swapped pair still compiles and silently
// tests another variant.
SmallIntTheory::Options opts(bool eager, bool impl, bool lemmas, unsigned char flags, bool unit, bool fresh)
{
  SmallIntTheory::Options o;
  o.eager = eager;
  o.implications = impl;
  o.lemmas = lemmas;
  o.lemma_flags = flags;
  o.unit_lemmas = unit;
  o.new_atom_lemmas = fresh;
  return o;
}

void store_tlemmas(zolv::Configuration& c) { c.dpll.store_tlemmas = true; }
void ghosts(zolv::Configuration& c) { c.dpll.ghost_filtering = true; }

// Rows are meant to be compared with each other: "stored theory clauses" has the options of
// "permanent lemmas" and differs only in its setup function.
const Variant kVariants[] = {
    {"conflicts only", opts(true, false, false, 0, false, false), nullptr},
    {"eager explanations", opts(true, true, false, 0, false, false), nullptr},
    {"lazy explanations", opts(false, true, false, 0, false, false), nullptr},
    {"permanent lemmas", opts(false, true, true, 0x01, true, true), nullptr},
    {"learnt lemmas", opts(true, false, true, 0x00, true, true), nullptr},
    {"ghost-told learnt lemmas", opts(false, true, true, 0x11, true, false), ghosts},
    {"stored theory clauses", opts(false, true, true, 0x01, true, true), store_tlemmas},
};

// QORVY_DPLLT_FORMULAS=n and QORVY_DPLLT_SEED=s widen the sweep by hand.
int env_or(const char* name, int fallback)
{
  // An unset or empty variable gives the fallback. Text that is not a number gives 0 through atoi,
  // and with 0 formulas the balance check fails because 0 > 0 is false.
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

TEST(DpllTheory, RandomFormulasAgreeWithEnumerationAndZ3)
{
  std::mt19937 g(static_cast<unsigned>(env_or("QORVY_DPLLT_SEED", 4711)));
  const int count = env_or("QORVY_DPLLT_FORMULAS", kFormulas);
  std::vector<Formula> formulas;
  for (int i = 0; i < count; ++i) formulas.push_back(random_formula(g));
  std::vector<bool> expected;
  int sats = 0;
  for (const Formula& f : formulas) {
    expected.push_back(enumerate_sat(f));
    sats += expected.back();
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(sats, count / 5);
  // With 200 formulas the number of satisfiable ones must lie strictly between 40 and 160.
  EXPECT_LT(sats, count * 4 / 5);
  for (const Variant& v : kVariants)
    for (std::size_t i = 0; i < formulas.size(); ++i)
      EXPECT_EQ(decide(formulas[i], v.o, v.setup), expected[i]) << v.name << ", formula " << i;

  // The comparison with enumeration is complete at this point, so a machine without z3 loses only
  // the second opinion.
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::string script = "(set-logic QF_LIA)\n";
  for (int i = 0; i < kVars; ++i) script += "(declare-fun x" + std::to_string(i) + " () Int)\n";
  for (const Formula& f : formulas) script += qf_lia(f);
  auto lines = zolv_test::run_script(z3, {"-smt2"}, script);
  // Fatal because lines is indexed by formula below. An extra message from z3 would also shift the
  // answers, and the count catches that.
  ASSERT_EQ(lines.size(), formulas.size());
  for (std::size_t i = 0; i < formulas.size(); ++i) EXPECT_EQ(lines[i], expected[i] ? "sat" : "unsat") << i;
}

// The dumps go to the working directory: a fresh one, removed afterwards.
struct TempDir {
  // An empty path tells the test that the setup failed; old is the directory to return to.
  std::string path, old;
  TempDir()
  {
    // mkdtemp replaces the X characters in place, so the name must be a writable array.
    char name[] = "/tmp/qorvy_tlemma_XXXXXX";
    if (mkdtemp(name)) path = name;
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old = buf;
    if (!path.empty() && chdir(path.c_str()) != 0) path.clear();
  }
  ~TempDir()
  {
    // The process leaves the directory before deleting it, and the files go before rmdir, which
    // removes only empty directories. With an empty path, opendir fails, so there is nothing to
    // unlink.
    if (!old.empty() && chdir(old.c_str()) != 0) return;
    for (const std::string& f : files()) unlink((path + "/" + f).c_str());
    rmdir(path.c_str());
  }
  std::vector<std::string> files() const
  {
    std::vector<std::string> out;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind("tlemma_", 0) == 0) out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }
};

void dump_lemmas(zolv::Configuration& c) { c.debug.dump_theory_lemmas = true; }

TEST(DpllTheory, DumpedTheoryLemmasAreUnsatisfiable)
{
  // Must exist before the first decide(), since the dumps are written to the current directory.
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  std::mt19937 g(99);
  for (int i = 0; i < 6; ++i) {
    decide(random_formula(g), opts(true, true, true, 0x01, true, true), dump_lemmas);
    decide(random_formula(g), opts(false, true, false, 0, false, false), dump_lemmas);
  }
  auto files = dir.files();
  ASSERT_FALSE(files.empty());
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::string script;
  std::vector<std::string> bodies;
  std::size_t checks = 0;
  for (const std::string& f : files) {
    std::ifstream in(dir.path + "/" + f);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    EXPECT_NE(body.find("(check-sat)"), std::string::npos) << f;
    // The theory's domains are not in the lemma: 0 <= x < D for each
    // variable the file declares.
    std::string domains;
    for (int v = 0; v < kVars; ++v) {
      std::string x = "x" + std::to_string(v);
      // Only declared variables get bounds, as naming an undeclared one would be an error in z3.
      // The space after the name keeps x1 from matching a longer name.
      if (body.find("(declare-fun " + x + " ") != std::string::npos)
        domains += "(assert (and (<= 0 " + x + ") (<= " + x + " " + std::to_string(kDomain - 1) + ")))\n";
    }
    std::size_t at = body.rfind("(check-sat)");
    // The bounds go in front of the last check-sat, since later assertions would not count for it.
    // A script asserting (not (<= x0 3)), for example, is satisfiable over the integers and
    // becomes unsatisfiable only with x0 <= 3.
    if (at != std::string::npos) body.insert(at, domains);
    bodies.push_back(body);
    script += "(push 1)\n" + body + "(pop 1)\n";
    ++checks;
  }
  auto lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(lines.size(), checks) << script.substr(0, 2000);
  // files, bodies and lines share one order, because the directory was listed once and each file
  // added one check.
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "unsat") << files[i] << ":\n" << bodies[i];
}

}  // namespace
