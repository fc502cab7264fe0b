// The contract type-checker walker inside a symbol table's type checker: a
// connection has the type of the name it connects.
#include <gtest/gtest.h>

#include "addons/kesto/walkers/walkers.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/MasterNodeWalker.h"
#include "core/utils/ErrorMgr.h"
#include "unit/core/compile/type_checking/tc_fixture.h"

namespace {

class KestoChecker : public qorvy_test::TcEnv {
 protected:
  void SetUp() override
  {
    TcEnv::SetUp();
    // The base set-up has to come first, because tc() must exist before a walker can be registered
    // with it.
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(tc()), NODE_WALKER(CheckerKesto_create(env)));
  }
  // The connected name is the left child and the formula the right one.
  node_ptr connection(node_ptr name, node_ptr formula) { return node(7558, name, formula); }
};

TEST_F(KestoChecker, ConnectionsTakeTheTypeOfTheirName)
{
  node_ptr b = boolean("b");
  node_ptr i = integer("i");
  node_ptr w = uword("w", 8);
  // The formula is b & b in all three rows, so the integer and word results can come only from the
  // name.
  const struct { node_ptr name; SymbTypeTag tag; } rows[] = {
      {b, SYMB_TYPE_BOOLEAN}, {i, SYMB_TYPE_INTEGER}, {w, SYMB_TYPE_UNSIGNED_WORD}};
  for (const auto &r : rows) {
    SymbType_ptr t = type_of(connection(r.name, node(AND, b, b)));
    ASSERT_NE(t, nullptr) << err();
    EXPECT_EQ(SymbType_get_tag(t), r.tag);
  }
}

TEST_F(KestoChecker, ContextsKeyTheCache)
{
  node_ptr b = boolean("b");
  node_ptr conn = connection(b, b);
  node_ptr ctx = var("inst");
  // The lookup must not itself record a type, as nothing has been checked so far.
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc(), conn, ctx));
  SymbType_ptr first = TypeChecker_get_expression_type(tc(), conn, nullptr);
  ASSERT_NE(first, nullptr) << err();
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc(), conn, nullptr));
  // The result stored under the null context must not answer for another context, where the same
  // name could mean a different symbol.
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc(), conn, ctx));
  // The second check of the same connection is answered from the cache.
  EXPECT_EQ(TypeChecker_get_expression_type(tc(), conn, nullptr), first);
}

TEST_F(KestoChecker, OtherContractNodesAreAnInternalError)
{
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  node_ptr sub = node(7557, var("s"), var("C"));
  // ErrorMgr_protect returns false when the call inside raises an error, which is how the refusal
  // of node type 7557 shows.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { TypeChecker_get_expression_type(tc(), sub, nullptr); }));
  EXPECT_NE(err().find("checker_kesto_check_expr: not supported type"), std::string::npos);
}

}  // namespace
