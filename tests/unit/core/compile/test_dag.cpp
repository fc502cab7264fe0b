// The daggifier: which repeated subexpressions become "__expr" defines
// (count and depth thresholds, temporal operators, leaves and next never),
// every occurrence replaced by the same identifier, and the defines
// printed once each in the order they were introduced.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/compile/compileDag.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ustring.h"
#include "unit/core/wff/expr_env.h"

namespace qorvy_test {
namespace {

class Dag : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    info = new_assoc();
    defines = new_assoc();
    a = var("a");
    b = var("b");
    c = var("c");
    d = var("d");
  }
  void TearDown() override
  {
    Compile_destroy_dag_info(env, info, defines);
    free_assoc(info);
    free_assoc(defines);
    ExprEnv::TearDown();
  }

  // Counts every expression, then converts each.
  std::vector<node_ptr> daggify(const std::vector<node_ptr> &exprs_in)
  {
    for (node_ptr e : exprs_in) (void)Compile_make_dag_info(env, e, info);
    std::vector<node_ptr> out;
    for (node_ptr e : exprs_in) out.push_back(Compile_convert_to_dag(env, table(), e, info, defines));
    return out;
  }

  std::string defines_text()
  {
    FILE *f = std::tmpfile();
    Compile_write_dag_defines(env, f, defines);
    std::string s = FrameworkEnv::read_file(f);
    std::fclose(f);
    return s;
  }

  static bool is_expr_id(node_ptr n)
  {
    return n != nullptr && node_get_type(n) == DOT && std::string(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(cdr(n))))).rfind("__expr", 0) == 0;
  }

  hash_ptr info = nullptr;
  hash_ptr defines = nullptr;
  node_ptr a = nullptr, b = nullptr, c = nullptr, d = nullptr;
};

TEST_F(Dag, ThreeOccurrencesBecomeOneDefine)
{
  node_ptr s = node(AND, a, b);
  std::vector<node_ptr> out = daggify({node(OR, s, c), node(XOR, s, d), node(IFF, s, a)});
  ASSERT_EQ(node_get_type(out[0]), OR);
  node_ptr id = car(out[0]);
  ASSERT_TRUE(is_expr_id(id));
  EXPECT_EQ(out[1], node(XOR, id, d));
  EXPECT_EQ(out[2], node(IFF, id, a));
  const std::string text = defines_text();
  char *name = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), id);
  EXPECT_EQ(text, "-- Symbols introduced by the dumper:\nDEFINE " + std::string(name) + " := (a & b) ;\n\n");
  std::free(name);
  EXPECT_EQ(st_count(defines), 1);
}

TEST_F(Dag, TwoOccurrencesOnlyWhenDeep)
{
  node_ptr shallow = node(AND, a, b);                 // depth 1
  node_ptr deep = node(AND, node(OR, a, c), d);       // depth 2
  std::vector<node_ptr> out = daggify({node(IMPLIES, shallow, deep), node(XOR, shallow, deep)});
  EXPECT_EQ(car(out[0]), shallow);
  EXPECT_TRUE(is_expr_id(cdr(out[0])));
  EXPECT_EQ(cdr(out[1]), cdr(out[0]));
  // Once never.
  std::vector<node_ptr> once = daggify({node(AND, node(OR, b, c), node(OR, c, d))});
  EXPECT_EQ(once[0], node(AND, node(OR, b, c), node(OR, c, d)));
}

TEST_F(Dag, TemporalLeavesAndNextAreNeverReplaced)
{
  node_ptr inner = node(AND, a, b);
  node_ptr temporal = node(AG, inner);
  node_ptr nx = node(NEXT, a);
  node_ptr with_next = node(OR, nx, c);
  std::vector<node_ptr> in;
  for (node_ptr other : {c, d, b}) {
    in.push_back(node(AND, temporal, other));
    in.push_back(node(IFF, nx, num(3)));
    in.push_back(node(XOR, with_next, a));
  }
  std::vector<node_ptr> out = daggify(in);
  // The temporal operator stays, its Boolean body is named.
  ASSERT_EQ(node_get_type(car(out[0])), AG);
  EXPECT_TRUE(is_expr_id(car(car(out[0]))));
  // next(a) and the number are never named; expressions over them are.
  EXPECT_TRUE(is_expr_id(out[1]));
  EXPECT_TRUE(is_expr_id(out[2]));
  EXPECT_EQ(node_get_type(out[3]), AND);
  EXPECT_EQ(car(out[3]), car(out[0]));
  const std::string text = defines_text();
  EXPECT_EQ(text.find("AG"), std::string::npos) << text;
  EXPECT_EQ(text.find(":= next(a) ;"), std::string::npos) << text;
  // A repeated expression is not walked again: next(a) | c counts once.
  EXPECT_EQ(st_count(defines), 3) << text;
}

// The graph-term writer's variant has no definable flag: the same
// temporal part is named there.
TEST_F(Dag, TheGraphTermVariantNamesTemporalParts)
{
  node_ptr temporal = node(AG, node(AND, a, b));
  std::vector<node_ptr> in;
  for (node_ptr other : {c, d, b}) in.push_back(node(AND, temporal, other));
  for (node_ptr e : in) (void)Compile_make_dag_info_udg(env, e, info);
  node_ptr first = Compile_convert_to_dag_udg(env, table(), in[0], info, defines);
  EXPECT_TRUE(is_expr_id(car(first)));
  EXPECT_EQ(car(Compile_convert_to_dag_udg(env, table(), in[1], info, defines)), car(first));
  EXPECT_EQ(car(Compile_convert_to_dag_udg(env, table(), in[2], info, defines)), car(first));
  EXPECT_NE(defines_text().find("AG"), std::string::npos) << defines_text();
}

TEST_F(Dag, DefinesInTheOrderOfIntroduction)
{
  opt_set_daggifier_counter_threshold(fw.opts(), 1);
  std::vector<node_ptr> out = daggify({node(AND, node(OR, a, b), node(XOR, c, d))});
  opt_set_daggifier_counter_threshold(fw.opts(), 3);
  // Every counted definable node is named at its first occurrence: the
  // children before their parent.
  ASSERT_TRUE(is_expr_id(out[0]));
  const std::string text = defines_text();
  const size_t p_or = text.find(":= (a | b) ;");
  const size_t p_xor = text.find(":= (c xor d) ;");
  const size_t p_and = text.find(" & ");
  ASSERT_NE(p_or, std::string::npos) << text;
  ASSERT_NE(p_xor, std::string::npos) << text;
  ASSERT_NE(p_and, std::string::npos) << text;
  EXPECT_LT(p_or, p_xor);
  EXPECT_LT(p_xor, p_and);
  EXPECT_EQ(st_count(defines), 3);
}

TEST_F(Dag, WithoutTablesTheExpressionIsOnlyNormalised)
{
  node_ptr e = node(AND, node(OR, a, b), node(OR, a, b));
  EXPECT_EQ(Compile_convert_to_dag(env, table(), e, nullptr, nullptr), e);
  EXPECT_EQ(defines_text(), "");
}

}  // namespace
}  // namespace qorvy_test
