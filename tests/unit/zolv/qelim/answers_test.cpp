// Both algorithms on generated formulas and on the QF_LRA seed files, for a
// table of option settings: the result mentions no eliminated variable and
// z3 proves it equivalent to the existential closure.
#include <dirent.h>

#include <fstream>

#include "unit/zolv/sweep_seed.h"
#include "support/shared_data.h"
#include "unit/zolv/qelim/qelim_support.h"
#include "zolv/parser/smtlib2parser.h"

namespace {

using namespace qelim_test;
using zolv::existelim::ExistElimOptions;

// Random formulas: 3 to 8 real variables (the first 1 to 4 eliminated),
// a few Booleans (one eliminated), atoms sum c_i x_i op k with small
// rational coefficients under and, or and not.
class LraGen {
 public:
  // The generator keeps only a reference to the terms, so they must outlive it.
  LraGen(Terms& t, unsigned seed) : t(t), rng(seed) {}

  // Must run before atom() or formula(): with reals still empty, atom() would call pick() with an
  // upper bound of -1. The tag goes into each name, so formulas built in one term manager share no
  // variables.
  void fresh_vars(int tag)
  {
    // The cap n - 1 leaves at least one real variable in the result: with n = 3 and a draw of 4, e
    // is 2.
    int n = pick(3, 8), e = std::min(pick(1, 4), n - 1);
    reals.clear();
    bools.clear();
    elim.clear();
    for (int i = 0; i < n; ++i) reals.push_back(t.real("x" + std::to_string(tag) + "_" + std::to_string(i)));
    for (int i = 0; i < 2; ++i) bools.push_back(t.boolean("b" + std::to_string(tag) + "_" + std::to_string(i)));
    for (int i = 0; i < e; ++i) elim.push_back(reals[static_cast<std::size_t>(i)]);
    elim.push_back(bools[0]);
  }

  const Term* atom()
  {
    if (pick(0, 9) == 0) return bools[static_cast<std::size_t>(pick(0, 1))];
    const Term* sum = t.num(0);
    // The same variable can be drawn more than once, so monomials may add up or cancel. A drawn
    // coefficient of 0 becomes 1.
    int k = pick(1, 3);
    for (int i = 0; i < k; ++i) {
      long p = pick(-4, 4);
      if (p == 0) p = 1;
      const Term* x = reals[static_cast<std::size_t>(pick(0, static_cast<int>(reals.size()) - 1))];
      sum = t.plus(sum, t.tm->make_times(t.num(p, pick(1, 3)), x));
    }
    const Term* c = t.num(pick(-6, 6), pick(1, 2));
    switch (pick(0, 5)) {
      case 0: return t.lt(sum, c);
      case 1: return t.le(sum, c);
      case 2: return t.eq(sum, c);
      case 3: return t.ne(sum, c);
      case 4: return t.ge(sum, c);
      default: return t.gt(sum, c);
    }
  }

  // Each branch goes down exactly depth connectives, counting negations, so depth 3 gives at most
  // 8 atoms. Of five draws, one gives a negation, two a conjunction and two a disjunction.
  const Term* formula(int depth)
  {
    if (depth == 0) return atom();
    switch (pick(0, 4)) {
      case 0: return t.tm->make_not(formula(depth - 1));
      case 1:
      case 2: return t.tm->make_and(formula(depth - 1), formula(depth - 1));
      default: return t.tm->make_or(formula(depth - 1), formula(depth - 1));
    }
  }

  // Both bounds are inclusive, and lo must not exceed hi.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  Terms& t;
  std::mt19937 rng;
  std::vector<const Term*> reals, bools, elim;
};

struct OptionRow {
  const char* name;
  ExistElimOptions options;
};

// The number in each row is the model limit; 0 means no limit, which the check for exactness below
// relies on. The seed file test picks rows 0 and 6 by index, so the plain row must stay first and
// the full one last.
const OptionRow option_rows[] = {
    {"all off", {false, false, false, false, 0, false}},
    {"toplevel_propagation", {true, false, false, false, 0, false}},
    {"aig_simplification", {false, true, false, false, 0, false}},
    {"final_simplification", {false, false, true, false, 0, false}},
    {"allsat_minimize_model", {false, false, false, true, 0, false}},
    {"fm_split_equalities", {false, false, false, false, 0, true}},
    {"all on", {true, true, true, true, 0, true}},
};

// Adds 14 rows per formula, two algorithms times seven settings. The label carries the input and
// the result as text, so a failing row can be reproduced from the message alone. z3 starts only
// when the caller runs the batch.
void eliminate_and_queue(Z3Batch& z3, TermManager* tm, const Term* phi, const std::vector<const Term*>& elim,
                         const std::string& label)
{
  zolv::Logger logger;
  for (int alg = 0; alg < 2; ++alg)
    for (const OptionRow& row : option_rows) {
      std::string l = label + " alg " + std::to_string(alg) + " " + row.name + "\n" + text(tm, phi);
      // Starts false, so the check passes only if exist_elim itself reports an exact result.
      bool exact = false;
      const Term* psi = zolv::existelim::exist_elim(
          tm, &logger, phi, elim, static_cast<zolv::existelim::ExistElimAlgorithm>(alg), row.options, &exact);
      EXPECT_TRUE(exact) << l;
      EXPECT_FALSE(mentions(tm, psi, elim)) << l << "\nresult " << text(tm, psi);
      z3.add_equivalence(l + "\nresult " + text(tm, psi), tm, phi, psi, elim);
    }
}

TEST(ExistElimAnswers, GeneratedFormulasAreEquivalentToTheirClosure)
{
  Terms t;
  LraGen gen(t, zolv_test::sweep_seed(20261217));
  Z3Batch z3;
  // Depths cycle through 1, 2 and 3, giving 12 * 14 = 168 rows in a single z3 batch.
  const int formulas = 12;
  for (int k = 0; k < formulas; ++k) {
    gen.fresh_vars(k);
    const Term* phi = gen.formula(1 + k % 3);
    eliminate_and_queue(z3, t.tm.get(), phi, gen.elim, "formula " + std::to_string(k));
  }
  // A negative count means z3 could not be run. The checks on exactness and on eliminated
  // variables have been made by then; only the equivalences go unchecked.
  int skipped = z3.run();
  if (skipped < 0) GTEST_SKIP() << "z3 is not installed";
  std::printf("generated formulas: %zu rows, %d skipped (z3 unknown or timeout)\n", z3.labels.size(), skipped);
}

TEST(ExistElimAnswers, SeedFilesWithHalfTheirVariablesEliminated)
{
  std::string dir = qorvy_test::shared_data_dir();
  if (dir.empty()) GTEST_SKIP() << "no shared data directory";
  std::vector<std::string> files;
  for (const char* sub : {"/smtlib-seeds/QF_LRA/sat", "/smtlib-seeds/QF_LRA/unsat"}) {
    std::string d = dir + sub;
    if (DIR* h = opendir(d.c_str())) {
      while (dirent* e = readdir(h)) {
        std::string n = e->d_name;
        // The length test comes first because size() - 5 is unsigned and would wrap for short
        // names such as "." and "..".
        if (n.size() > 5 && n.substr(n.size() - 5) == ".smt2") files.push_back(d + "/" + n);
      }
      closedir(h);
    }
  }
  if (files.empty()) GTEST_SKIP() << "no QF_LRA seed files";
  // readdir returns entries in no fixed order; sorting keeps the order of the rows the same
  // between runs.
  std::sort(files.begin(), files.end());
  Z3Batch z3;
  for (const std::string& f : files) {
    // These terms die at the end of each iteration, before the batch runs, so a queued row must
    // not depend on them.
    Terms t;
    zolv::SmtLib2Parser parser(t.tm.get(), false);
    std::ifstream in(f);
    const Term* phi = parser.parse(in);
    std::set<const Term*> cs = constants(t.tm.get(), phi);
    std::vector<const Term*> vars(cs.begin(), cs.end());
    // The set is ordered by pointer, which can change from run to run. Ordering by id makes the
    // half that is eliminated stable.
    std::sort(vars.begin(), vars.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
    // Rounds down: of 5 variables the 2 with the lowest ids are eliminated, and a file with one
    // variable eliminates none.
    vars.resize(vars.size() / 2);
    // One row per file keeps the batch small: the fully featured setting
    // and the plain one, for both algorithms.
    zolv::Logger logger;
    for (int alg = 0; alg < 2; ++alg)
      for (const OptionRow* row : {&option_rows[0], &option_rows[6]}) {
        std::string l = f + " alg " + std::to_string(alg) + " " + row->name;
        const Term* psi = zolv::existelim::exist_elim(
            t.tm.get(), &logger, phi, vars, static_cast<zolv::existelim::ExistElimAlgorithm>(alg), row->options);
        EXPECT_FALSE(mentions(t.tm.get(), psi, vars)) << l;
        z3.add_equivalence(l, t.tm.get(), phi, psi, vars);
      }
  }
  int skipped = z3.run();
  if (skipped < 0) GTEST_SKIP() << "z3 is not installed";
  std::printf("seed files: %zu rows, %d skipped (z3 unknown or timeout)\n", z3.labels.size(), skipped);
}

}  // namespace
