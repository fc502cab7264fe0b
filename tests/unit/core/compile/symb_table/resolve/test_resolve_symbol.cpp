// Name resolution: qualified names of each written form, the kind flags,
// constants and ambiguity, parameters followed to their actuals (and
// cycles among them), and the error reports.
#include <string>

#include "../symb_fixture.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/utils.h"

namespace {

class ResolveTest : public qorvy_test::SymbEnv {
 protected:
  void SetUp() override
  {
    SymbEnv::SetUp();
    st = SymbTable_create(env);
    rs = ResolveSymbol_create();
    l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    m = node(DOT, nullptr, sym_intern(env, "m"));
    SymbLayer_declare_constant(l, atom("red"));
    SymbLayer_declare_constant(l, atom("blue"));
    SymbLayer_declare_constant(l, num(7));
    SymbLayer_declare_state_var(l, in_m("x"), boolean());
    SymbLayer_declare_input_var(l, in_m("blue"), boolean());  // also a constant: ambiguous
    SymbLayer_declare_state_var(l, node(DOT, in_m("sub"), atom("y")), boolean());
    SymbLayer_declare_state_var(l, var("top"), boolean());
    SymbLayer_declare_define(l, in_m("d"), m, atom("x"));
    SymbLayer_declare_array_define(l, in_m("ad"), m, node(ARRAY_DEF, node(CONS, atom("x"), nullptr), nullptr));
    SymbLayer_declare_variable_array(l, in_m("arr"), SymbType_create_array(boolean(), -1, 1));
    for (int k = -1; k <= 1; ++k) SymbLayer_declare_state_var(l, node(ARRAY, in_m("arr"), num(k)), boolean());
    SymbLayer_declare_state_var(l, in_m("w"), SymbType_copy(SymbTablePkg_unsigned_word_type(env, 4)));
    SymbType_ptr args[] = {SymbTablePkg_boolean_type(env)};
    SymbLayer_declare_function(l, in_m("fn"), m,
                               SymbType_create_nfunction(env, NFunction_create_uninterpreted(1, args, SymbTablePkg_boolean_type(env))));
  }

  void TearDown() override
  {
    ResolveSymbol_destroy(rs);
    SymbTable_destroy(st);
    SymbEnv::TearDown();
  }

  node_ptr atom(const char *name) { return sym_intern(env, name); }
  node_ptr in_m(const char *name) { return node(DOT, m, atom(name)); }
  MasterPrinter_ptr printer() { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

  std::string message()
  {
    char *text = ResolveSymbol_get_error_message(rs, printer());
    if (text == nullptr) return "<none>";
    std::string out = text;
    FREE(text);
    return out;
  }

  SymbTable_ptr st = nullptr;
  ResolveSymbol_ptr rs = nullptr;
  SymbLayer_ptr l = nullptr;
  node_ptr m = nullptr;
};

enum Kind { UNDEF, VAR, DEFINE, ARRAY_DEFINE, VAR_ARRAY, PARAM, FUNCTION, CONSTANT, AMBIGUOUS };

struct Row {
  const char *label;
  node_ptr name;
  node_ptr context;
  node_ptr resolved;
  Kind kind;
};

void expect_kind(ResolveSymbol_ptr rs, Kind kind)
{
  if (kind == AMBIGUOUS) {
    EXPECT_TRUE(ResolveSymbol_is_ambiguous(rs));
    EXPECT_TRUE(ResolveSymbol_is_defined(rs));
    EXPECT_TRUE(ResolveSymbol_is_error(rs));
    return;
  }
  EXPECT_EQ(ResolveSymbol_is_var(rs), kind == VAR);
  EXPECT_EQ(ResolveSymbol_is_define(rs), kind == DEFINE);
  EXPECT_EQ(ResolveSymbol_is_array_def(rs), kind == ARRAY_DEFINE);
  EXPECT_EQ(ResolveSymbol_is_array(rs), kind == VAR_ARRAY);
  EXPECT_EQ(ResolveSymbol_is_parameter(rs), kind == PARAM);
  EXPECT_EQ(ResolveSymbol_is_function(rs), kind == FUNCTION);
  EXPECT_EQ(ResolveSymbol_is_constant(rs), kind == CONSTANT);
  EXPECT_EQ(ResolveSymbol_is_undefined(rs), kind == UNDEF);
  EXPECT_EQ(ResolveSymbol_is_defined(rs), kind != UNDEF);
  EXPECT_EQ(ResolveSymbol_is_ambiguous(rs), kind == AMBIGUOUS);
  EXPECT_EQ(ResolveSymbol_is_error(rs), kind == UNDEF || kind == AMBIGUOUS);
}

TEST_F(ResolveTest, WrittenNamesResolveToTheirQualifiedSymbols)
{
  // Parsed names are private nodes; the results must be the shared ones.
  node_ptr priv_x = NodeMgr_new_node(nodes, ATOM, car(atom("x")), nullptr);
  node_ptr uminus_one = NodeMgr_new_node(nodes, UMINUS, NodeMgr_new_node(nodes, NUMBER, NODE_FROM_INT(1), nullptr), nullptr);
  node_ptr index_i = NodeMgr_new_node(nodes, ATOM, car(atom("i")), nullptr);
  const Row rows[] = {
      {"x in m", atom("x"), m, in_m("x"), VAR},
      {"a private x in m", priv_x, m, in_m("x"), VAR},
      {"a bare constant", atom("red"), m, atom("red"), CONSTANT},
      {"a constant and a variable", atom("blue"), m, atom("blue"), AMBIGUOUS},
      {"a declared number", num(7), m, num(7), CONSTANT},
      {"a number", num(8), m, num(8), UNDEF},
      {"SELF", node(SELF, nullptr), m, m, UNDEF},
      {"an absolute name", var("top"), m, var("top"), VAR},
      {"sub.y in m", node(DOT, atom("sub"), atom("y")), m, node(DOT, in_m("sub"), atom("y")), VAR},
      {"self.x", node(DOT, node(SELF, nullptr), atom("x")), m, in_m("x"), VAR},
      {"a context replaces the context", node(CONTEXT, m, atom("x")), nullptr, in_m("x"), VAR},
      {"a define", atom("d"), m, in_m("d"), DEFINE},
      {"an array define", atom("ad"), m, in_m("ad"), ARRAY_DEFINE},
      {"a variable array", atom("arr"), m, in_m("arr"), VAR_ARRAY},
      {"a function", atom("fn"), m, in_m("fn"), FUNCTION},
      {"arr[1]", node(ARRAY, atom("arr"), num(1)), m, node(ARRAY, in_m("arr"), num(1)), VAR},
      {"arr[-1]", node(ARRAY, atom("arr"), uminus_one), m, node(ARRAY, in_m("arr"), num(-1)), VAR},
      {"arr[i] keeps its index", node(ARRAY, atom("arr"), index_i), m, node(ARRAY, in_m("arr"), index_i), UNDEF},
      {"w[3:0]", node(BIT_SELECTION, atom("w"), node(COLON, num(3), num(0))), m,
       node(BIT_SELECTION, in_m("w"), node(COLON, num(3), num(0))), UNDEF},
      {"a bit", node(BIT, atom("w"), NODE_FROM_INT(2)), m, node(BIT, in_m("w"), NODE_FROM_INT(2)), UNDEF},
      {"an undeclared name", atom("zz"), m, in_m("zz"), UNDEF},
      {"an operator is no name", node(PLUS, atom("x"), num(1)), m, nullptr, UNDEF},
      {"an array of an operator", node(ARRAY, node(PLUS, atom("x"), num(1)), num(0)), m, nullptr, UNDEF},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(ResolveSymbol_resolve(rs, st, row.name, row.context), row.resolved);
    EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), row.resolved);
    expect_kind(rs, row.kind);
  }
}

TEST_F(ResolveTest, ErrorMessagesNameTheSymbolAndTheContext)
{
  ResolveSymbol_resolve(rs, st, atom("x"), m);
  EXPECT_EQ(message(), "<none>");
  ResolveSymbol_resolve(rs, st, atom("red"), m);
  EXPECT_EQ(message(), "<none>");

  SymbLayer_declare_state_var(l, in_m("red"), boolean());
  ResolveSymbol_resolve(rs, st, atom("red"), m);
  EXPECT_TRUE(ResolveSymbol_is_ambiguous(rs));
  EXPECT_EQ(message(), "Symbol \"red\" is ambiguous in \"m\"");

  ResolveSymbol_resolve(rs, st, atom("zz"), m);
  EXPECT_EQ(message(), "\"m.zz\" undefined");
  // Without a qualified name the message shows the name as written.
  ResolveSymbol_resolve(rs, st, node(PLUS, atom("x"), num(1)), m);
  EXPECT_EQ(message(), "\"x + 1\" undefined");

  ResolveSymbol_resolve(rs, st, atom("zz"), m);
  FILE *out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ResolveSymbol_print_error_message(rs, printer(), out);
  std::rewind(out);
  char buf[128] = {0};
  ASSERT_NE(std::fgets(buf, sizeof(buf), out), nullptr);
  EXPECT_STREQ(buf, "\"m.zz\" undefined\n");
  std::fclose(out);
}

TEST_F(ResolveTest, ThrowErrorReportsThroughTheErrorManager)
{
  ResolveSymbol_resolve(rs, st, atom("zz"), m);
  EXPECT_TRUE(fails([&] { ResolveSymbol_throw_error(rs, env); }));
  EXPECT_NE(err().find("\"m.zz\" undefined"), std::string::npos);

  ResolveSymbol_resolve(rs, st, atom("x"), m);
  EXPECT_TRUE(fails([&] { ResolveSymbol_throw_error(rs, env); }));  // nothing to report
  EXPECT_NE(err().find("internal error"), std::string::npos);
}

TEST_F(ResolveTest, ThrowErrorOutsideAnyContextEndsTheProgram)
{
  ResolveSymbol_resolve(rs, st, atom("zz"), m);
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams, stderr);
        ResolveSymbol_throw_error(rs, env);
      },
      ::testing::ExitedWithCode(1), "\"m\\.zz\" undefined");
}

TEST_F(ResolveTest, MalformedLeftPartsAreLocatedErrors)
{
  struct {
    const char *label;
    int type;
    const char *text;
  } rows[] = {
      {"dot", DOT, "error in name resolution, operator = ."},
      {"bit", BIT, "error in name resolution, operator bit"},
  };
  const int saved_line = tamrix_yylineno;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.label);
    node_ptr bad = NodeMgr_new_lined_node(nodes, row.type, node(PLUS, atom("x"), num(1)), atom("y"), 42);
    EXPECT_TRUE(fails([&] { ResolveSymbol_resolve(rs, st, bad, m); }));
    const std::string text = err();
    EXPECT_NE(text.find(row.text), std::string::npos);
    EXPECT_NE(text.find("line 42: "), std::string::npos);
    EXPECT_EQ(tamrix_yylineno, saved_line);  // put back after the error
  }
}

class ParameterTest : public ResolveTest {
 protected:
  void SetUp() override
  {
    ResolveTest::SetUp();
    n = node(DOT, nullptr, atom("n"));
  }
  node_ptr in_n(const char *name) { return node(DOT, n, atom(name)); }
  node_ptr n = nullptr;
};

TEST_F(ParameterTest, FormalParametersStandForTheirActuals)
{
  // main: VAR inst.x, a.b.x, vec[0..1]; m(p := inst, q := a.b, r := vec,
  // chain := k) where n(k := inst) is another instance's parameter.
  SymbLayer_declare_state_var(l, node(DOT, var("inst"), atom("x")), boolean());
  SymbLayer_declare_state_var(l, node(DOT, node(DOT, var("a"), atom("b")), atom("x")), boolean());
  SymbLayer_declare_variable_array(l, var("vec"), SymbType_create_array(boolean(), 0, 1));
  SymbLayer_declare_input_var(l, node(ARRAY, var("vec"), num(0)), boolean());
  SymbLayer_declare_parameter(l, in_m("p"), nullptr, atom("inst"));
  SymbLayer_declare_parameter(l, in_m("q"), nullptr, node(DOT, atom("a"), atom("b")));
  SymbLayer_declare_parameter(l, in_m("r"), nullptr, atom("vec"));
  SymbLayer_declare_parameter(l, in_n("k"), nullptr, atom("inst"));
  SymbLayer_declare_parameter(l, in_m("chain"), n, atom("k"));

  const Row rows[] = {
      {"the parameter itself", atom("p"), m, in_m("p"), PARAM},
      {"p.x", node(DOT, atom("p"), atom("x")), m, node(DOT, var("inst"), atom("x")), VAR},
      {"q.x with a dotted actual", node(DOT, atom("q"), atom("x")), m,
       node(DOT, node(DOT, var("a"), atom("b")), atom("x")), VAR},
      {"r[0]", node(ARRAY, atom("r"), num(0)), m, node(ARRAY, var("vec"), num(0)), VAR},
      {"chain.x through two parameters", node(DOT, atom("chain"), atom("x")), m, node(DOT, var("inst"), atom("x")), VAR},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(ResolveSymbol_resolve(rs, st, row.name, row.context), row.resolved);
    expect_kind(rs, row.kind);
  }
}

TEST_F(ParameterTest, ACycleOfParametersIsReportedNotFollowed)
{
  // m.p stands for n.q and n.q for m.p; m.self_p stands for self_p.z.
  SymbLayer_declare_parameter(l, in_m("p"), n, atom("q"));
  SymbLayer_declare_parameter(l, in_n("q"), m, atom("p"));
  SymbLayer_declare_parameter(l, in_m("self_p"), m, node(DOT, atom("self_p"), atom("z")));
  const int saved_line = tamrix_yylineno;
  struct {
    const char *label;
    node_ptr name;
  } rows[] = {
      {"p.x", node(DOT, atom("p"), atom("x"))},
      {"p[0]", node(ARRAY, atom("p"), num(0))},
      {"self_p.x", node(DOT, atom("self_p"), atom("x"))},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_TRUE(fails([&] { ResolveSymbol_resolve(rs, st, row.name, m); }));
    EXPECT_NE(err().find("recursively defined: "), std::string::npos);
    EXPECT_EQ(tamrix_yylineno, saved_line);
  }
  // The resolver is still usable afterwards.
  EXPECT_EQ(ResolveSymbol_resolve(rs, st, atom("x"), m), in_m("x"));
  EXPECT_TRUE(ResolveSymbol_is_var(rs));
}

TEST_F(ResolveTest, TheTableReusesItsOwnResolver)
{
  ResolveSymbol_ptr own = SymbTable_resolve_symbol(st, atom("x"), m);
  EXPECT_EQ(ResolveSymbol_get_resolved_name(own), in_m("x"));
  EXPECT_EQ(SymbTable_resolve_symbol(st, atom("red"), m), own);
  EXPECT_TRUE(ResolveSymbol_is_constant(own));
}

}  // namespace
