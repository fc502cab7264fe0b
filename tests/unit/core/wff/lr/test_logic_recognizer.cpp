// Logic recognisers: kinds of mixed formulas, the memo per context, the
// warning for expressions no walker knows and the specified errors.
#include "../formulas/formula_env.h"

#include "core/wff/LogicRecognizer.h"
#include "core/wff/LogicRecognizer_private.h"

namespace qorvy_test {
namespace {

// Checks which logic kind the master recogniser assigns to hand-built expression nodes. SetUp
// fetches the master from the environment once the base fixture has filled it, so the tests borrow
// it and do not destroy it, and kind() passes an expression on with an optional context. The last
// tests cover expressions and recognisers that have no usable handler, up to errors that end the
// process.
class Recognizer : public FormulaEnv {
 protected:
  void SetUp() override
  {
    FormulaEnv::SetUp();
    master = MASTER_LOGIC_RECOGNIZER(TamrixEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
    p = bool_var("p");
    q = bool_var("q");
    r = bool_var("r");
  }
  LogicKind kind(node_ptr e, node_ptr ctx = nullptr)
  {
    return MasterLogicRecognizer_recognize(master, e, ctx);
  }
  MasterLogicRecognizer_ptr master = nullptr;
  node_ptr p = nullptr, q = nullptr, r = nullptr;
};

TEST_F(Recognizer, KindsOfMixedFormulas)
{
  node_ptr f = name("f");
  struct Row {
    const char *what;
    node_ptr e;
    LogicKind want;
  } rows[] = {
      {"conjunction", conj(p, q), LOGIC_PROPOSITIONAL},
      {"next relation", eq(next(p), q), LOGIC_NEXT},
      {"ltl operand", conj(p, node(X, q)), LOGIC_LTL},
      {"ctl and ltl", node(OR, node(AG, p), node(U, q, r)), LOGIC_CTL},
      {"ltl over next", node(X, next(p)), LOGIC_LTL},
      // The operands count, not only the top operator.
      {"next over ltl", next(node(G, p)), LOGIC_LTL},
      {"ltl over ctl", node(G, node(EF, p)), LOGIC_CTL},
      {"function with next argument",
       node(NFUNCTION, f, node(CONS, p, node(CONS, next(q), nullptr))), LOGIC_NEXT},
      {"case", ite(p, next(q), r), LOGIC_NEXT},
      {"word cast", node(CAST_WORD1, p), LOGIC_PROPOSITIONAL},
      {"floor of next", node(FLOOR, next(p)), LOGIC_NEXT},
      {"constant", num(4), LOGIC_PROPOSITIONAL},
  };
  for (const Row &row : rows) EXPECT_EQ(kind(row.e), row.want) << row.what;
}

TEST_F(Recognizer, ContextsKeyTheMemo)
{
  node_ptr ctx = name("m");
  node_ptr e = conj(p, next(q));
  EXPECT_EQ(kind(e), LOGIC_NEXT);
  // Repeating the same expression and context must give the same kind, whether it is computed
  // again or remembered.
  EXPECT_EQ(kind(e), LOGIC_NEXT);
  EXPECT_EQ(kind(e, ctx), LOGIC_NEXT);
  // The CONTEXT node takes the kind of its body, here F p, although the call itself passes no
  // context.
  EXPECT_EQ(kind(node(CONTEXT, ctx, node(F, p))), LOGIC_LTL);
  EXPECT_EQ(err(), "");
}

TEST_F(Recognizer, UnknownNodesAreWarnedEachTime)
{
  node_ptr psl = node(PSL_OP_ALWAYS, p);
  EXPECT_EQ(kind(psl), LOGIC_UNRECOGNISED);
  // One unrecognised operand is enough to make the whole conjunction unrecognised, even though p
  // alone is propositional.
  EXPECT_EQ(kind(conj(p, psl)), LOGIC_UNRECOGNISED);
  std::string text = err();
  const std::string warning = "Warning: no compatible logic recognizer found for expression:\n";
  size_t first = text.find(warning);
  ASSERT_NE(first, std::string::npos);
  // Searching from first + 1 skips the warning already found, so a second one must have been
  // printed.
  EXPECT_NE(text.find(warning, first + 1), std::string::npos);
}

TEST_F(Recognizer, MasterWithoutWalkersRecognisesNothing)
{
  MasterLogicRecognizer_ptr empty = MasterLogicRecognizer_create(env);
  EXPECT_EQ(MasterLogicRecognizer_recognize(empty, p, nullptr), LOGIC_UNRECOGNISED);
  MasterLogicRecognizer_destroy(empty);
}

using RecognizerDeathTest = Recognizer;

TEST_F(RecognizerDeathTest, NonExpressionOperatorEndsTheCommand)
{
  errors_to_stderr();
  // EXPECT_EXIT matches the text on the stderr of a child process, hence the redirection first.
  // The bad VAR node sits below the conjunction.
  EXPECT_EXIT(kind(conj(p, node(VAR, p, nullptr))), ::testing::ExitedWithCode(1),
              "Internal Error: unhandled operator in expr");
}

TEST_F(RecognizerDeathTest, BaseRecognizerIsAbstract)
{
  errors_to_stderr();
  LogicRecognizerBase base;
  logic_recognizer_base_init(&base, env, "abstract", EXPRESSIONS_FIRST, 10);
  EXPECT_EXIT(LogicRecognizerBase_recognize(&base, p, nullptr), ::testing::ExitedWithCode(1),
              "logic_recognizer_base_recognize: Pure virtual method");
  // The exit happened in the child, so the parent still holds an initialised base to release.
  logic_recognizer_base_deinit(&base);
}

}  // namespace
}  // namespace qorvy_test
