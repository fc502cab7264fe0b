// Theory checks of a machine: the flags each type needs, the mixing of
// integers and reals, arrays refused, and the report's text.
#include <gtest/gtest.h>

#include "core/fsm/sexp/BelvaneTheory.h"
#include "sexp_fsm_env.h"

namespace qorvy_test {
namespace {

// Runs the theory checks on small machines and compares the flag they return: zero when the
// allowed mask fits the model, otherwise the flag that was not expected. The report variants
// return 0 or 1 and write a sentence to the error output. machine() records its variable set for
// TearDown, while the test destroys the machine. Declarations in the symbol table count even for a
// machine without variables, so those made in one test add up.
class TheoryTest : public SexpFsmEnv {
 protected:
  SexpFsm_ptr machine(std::initializer_list<node_ptr> vars)
  {
    FlatHierarchy_ptr fh = hierarchy(vars);
    Set_t s = Set_MakeEmpty();
    for (node_ptr v : vars) s = Set_AddMember(s, v);
    sets.push_back(s);
    return SexpFsm_create(fh, s);
  }
};

TEST_F(TheoryTest, FlagsOfEachKindOfModel)
{
  struct Row {
    int allowed;
    int expected;
  };
  {
    SexpFsm_ptr fsm = machine({boolean("b")});
    for (Row r : {Row{1, 0}, Row{16, 1}, Row{0, 1}, Row{127, 0}})
      EXPECT_EQ(Belvane_compile_check_theory_fsm_language(env, fsm, r.allowed), r.expected) << r.allowed;
    // The error output accumulates, so the text is compared from the length it had before the
    // call.
    const size_t before = err().size();
    EXPECT_EQ(Belvane_compile_check_theory_fsm_language_report(env, fsm, 16), 1);
    EXPECT_EQ(err().substr(before), "FSM language is not compatible with expected types: found unexpected Pure Boolean\n");
    EXPECT_EQ(Belvane_compile_check_theory_fsm_constraints_report(env, fsm, 1), 0);
    SexpFsm_destroy(fsm);
  }
}

TEST_F(TheoryTest, IntegersAndRealsMixOnlyWithoutTheMixingFlag)
{
  SexpFsm_ptr fsm = machine({integer("i"), declare("r", SYMB_TYPE_REAL)});
  struct Row {
    int allowed;
    int expected;
  };
  // Flags 2 and 4 cover one arithmetic each: allowing one returns the other, and 6 covers both.
  // Once 8 is in the mask the result is 8, even for 14, which holds all three.
  for (Row r : {Row{6, 0}, Row{8, 8}, Row{14, 8}, Row{2, 4}, Row{4, 2}, Row{10, 8}})
    EXPECT_EQ(Belvane_compile_check_theory_fsm_constraints(env, fsm, r.allowed), r.expected) << r.allowed;
  const size_t before = err().size();
  EXPECT_EQ(Belvane_compile_check_theory_fsm_language_report(env, fsm, 14), 1);
  EXPECT_EQ(err().substr(before),
            "FSM language is not compatible with expected types: found unexpected mixed Linear Integer "
            "Arithmetic (LIA) and Linear Real Arithmetic (LRA)\n");
  SexpFsm_destroy(fsm);
}

TEST_F(TheoryTest, WordsFunctionsAndArrays)
{
  SexpFsm_ptr words = machine({uword("w", 3)});
  EXPECT_EQ(Belvane_compile_check_theory_fsm_language(env, words, 1), 16);
  // 17 is 1 + 16, Booleans and words together.
  EXPECT_EQ(Belvane_compile_check_theory_fsm_language(env, words, 17), 0);
  SexpFsm_destroy(words);
  function("f", SYMB_TYPE_BOOLEAN, SYMB_TYPE_BOOLEAN);
  SexpFsm_ptr uf = machine({});
  // The table still holds the word.
  EXPECT_EQ(Belvane_compile_check_theory_fsm_language(env, uf, 17), 32);
  // 49 adds the function flag 32 to 17.
  EXPECT_EQ(Belvane_compile_check_theory_fsm_language(env, uf, 49), 0);
  SexpFsm_destroy(uf);
  // A variable whose own type is an array (not an array of variables,
  // whose elements are variables of their own).
  node_ptr a = var("a");
  SymbLayer_declare_state_var(model, a, SymbType_create_array(SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr), 0, 1));
  SexpFsm_ptr arrays = machine({});
  // Mask 127 includes bit 64, yet 64 comes back: allowing arrays does not make them accepted.
  EXPECT_EQ(Belvane_compile_check_theory_fsm_language(env, arrays, 127), 64);
  SexpFsm_destroy(arrays);
  EXPECT_STREQ(BelvaneFlagTheoryType_to_explanation(64), "Arrays (AR)");
  EXPECT_STREQ(BelvaneFlagTheoryType_to_explanation(0), "");
  // 3 combines two flags and has no text of its own, hence null; 0 gives an empty text instead.
  EXPECT_EQ(BelvaneFlagTheoryType_to_explanation(3), nullptr);
}

}  // namespace
}  // namespace qorvy_test
