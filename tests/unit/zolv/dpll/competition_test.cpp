// The competition collection (read at run time, skipped when absent), in
// sweeps only: each instance under a conflict budget; every answer given
// must be the collection's expected status, and every model satisfies the
// file's clauses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dpll_support.h"
#include "support/shared_data.h"

namespace {

const std::string kDataDir = qorvy_test::shared_data_dir() + "/sat-competition-cnf";

TEST(DpllCompetition, CollectionAnswersUnderABudget)
{
  if (std::getenv("QORVY_SWEEP") == nullptr) GTEST_SKIP() << "sweeps only (QORVY_SWEEP)";
  std::ifstream csv(kDataDir + "/expected.csv");
  if (!csv) GTEST_SKIP() << "no collection at " << kDataDir;
  std::string line;
  std::getline(csv, line);
  int answered = 0;
  while (std::getline(csv, line)) {
    std::stringstream fields(line);
    std::string file, status;
    std::getline(fields, file, ',');
    std::getline(fields, status, ',');
    rimsat_test::Cnf cnf;
    std::string error;
    ASSERT_TRUE(rimsat_test::readDimacs(kDataDir + "/" + file, cnf, error)) << error;
    // Without and with the SAT-level preprocessor (models after
    // reconstruction, against the file's clauses).
    for (int mode : {0, 1, 2}) {
      zolv::Configuration cfg;
      cfg.dpll.preprocessor.mode = mode;
      zolv::DpllSolver e(&cfg.dpll, nullptr);
      dpll_test::load(e, cnf);
      zolv::lbool got = e.solve_limited({}, 30000, 0, 0);
      if (got == zolv::l_Undef) continue;
      ++answered;
      EXPECT_EQ(got == zolv::l_True ? "SATISFIABLE" : "UNSATISFIABLE", status) << file << " mode " << mode;
      if (got == zolv::l_True) {
        EXPECT_TRUE(dpll_test::model_satisfies(e, cnf)) << file << " mode " << mode;
      }
    }
  }
  RecordProperty("answered", answered);
}

}  // namespace
