// Name tables of the settings the options list: reordering methods,
// ordering types, emptiness algorithms and SAT solvers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dd/dd.h"
#include "core/enc/enc.h"
#include "core/fsm/fsm.h"
#include "core/sat/sat.h"

namespace {

// Goes from code to name and back, so a name that stands for two codes or is spelled differently
// in the two directions fails.
TEST(ReorderNamesTest, EveryMethodNameConvertsBack)
{
  for (int code = 0; code <= 21; ++code) {
    if (code == 20) continue;  // no method has this code
    const std::string name = DynOrderTypeConvertToString(code);
    // The empty name is "no reordering", which any unknown name gives too.
    EXPECT_EQ(StringConvertToDynOrderType(name.c_str()), name.empty() ? 1 : code) << name;
  }
}

TEST(ReorderNamesTest, UnknownNamesMeanNoReordering)
{
  // Names must match in full: a capital letter, a longer word or a trailing blank makes them
  // unknown.
  for (const char *name : {"", "Sift", "sifting", "exact "}) {
    EXPECT_EQ(StringConvertToDynOrderType(name), REORDER_NONE) << name;
  }
  EXPECT_EQ(StringConvertToDynOrderType("same"), REORDER_SAME);
}

TEST(ReorderNamesTest, UnknownCodeIsFatal)
{
  // 20 is the gap inside the range; -1 and 22 lie just outside its two ends.
  for (int code : {20, -1, 22}) {
    EXPECT_DEATH(DynOrderTypeConvertToString(code),
                 "Fatal error: file .*, line [0-9]+\nunrecognized method\n")
        << code;
  }
}

struct CodeName {
  int code;
  const char *name;
};

class VarsOrderTest : public ::testing::TestWithParam<CodeName> {};

TEST_P(VarsOrderTest, Names)
{
  EXPECT_STREQ(Enc_vars_ord_to_string(GetParam().code), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Codes, VarsOrderTest,
                         ::testing::Values(CodeName{0, "inputs_before"}, CodeName{1, "inputs_after"},
                                           CodeName{2, "topological"},
                                           CodeName{3, "inputs_before_bi"},
                                           CodeName{4, "inputs_after_bi"},
                                           CodeName{5, "topological_bi"}));

TEST(EncodingNamesTest, OutOfRangeCodesAreFatal)
{
  // EXPECT_EXIT also pins the exit status to 4, where EXPECT_DEATH takes any failing end. 6 and 2
  // are the first codes past the valid ones.
  EXPECT_EXIT(Enc_vars_ord_to_string(6), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(Enc_bdd_static_order_heuristics_to_string(2), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_STREQ(Enc_bdd_static_order_heuristics_to_string(1), "basic");
}

TEST(EmptinessNamesTest, Names)
{
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(0), "EL_bwd");
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(1), "EL_fwd");
  // Codes out of range give a text here and do not end the program.
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(2), "Unknown");
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(-1), "Unknown");
}

TEST(SatNamesTest, OnlyTheBuiltInSolverIsAvailable)
{
  for (const char *name : {"RimSat", "rimsat", "RIMSAT"}) {
    // Letter case is ignored and the answer has the one standard spelling, so callers can compare
    // it exactly.
    EXPECT_STREQ(Sat_NormalizeSatSolverName(name), "RimSat") << name;
  }
  // Apart from case the whole name must match; a prefix or a longer name gives null.
  for (const char *name : {"", "Rim", "RimSat2", "minisat"}) {
    EXPECT_EQ(Sat_NormalizeSatSolverName(name), nullptr) << name;
  }
  char *list = Sat_GetAvailableSolversString();
  // Every name the list offers is accepted by the check.
  EXPECT_STREQ(list, "RimSat ");
  // The list ends each name with a blank, so the first 6 characters are the name alone. The caller
  // frees the list.
  EXPECT_STREQ(Sat_NormalizeSatSolverName(std::string(list, 6).c_str()), "RimSat");
  std::free(list);
}

TEST(SatNamesTest, PrintedList)
{
  FILE *f = std::tmpfile();
  Sat_PrintAvailableSolvers(f);
  std::rewind(f);
  // Zero filled and read one byte short, so the text is terminated however much arrives.
  char buffer[128] = {0};
  std::fread(buffer, 1, sizeof(buffer) - 1, f);
  std::fclose(f);
  EXPECT_STREQ(buffer, "The available SAT solvers are: RimSat \n");
}

}  // namespace
