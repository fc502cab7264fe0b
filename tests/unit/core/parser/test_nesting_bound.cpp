// The nesting bound of the readers: every construct that nests (operators,
// names, range bounds, types, case arms, function calls, PSL properties)
// is refused one level beyond the bound with a located error at the line
// where the bound is passed, lax mode drops only that declaration, and the
// operand checks stay linear when checked expressions nest.
#include "parser_env.h"

#include "core/utils/big_stack.h"

#include <cctype>

namespace qorvy_test {
namespace {

const int kBound = UTILS_MAX_EXPR_DEPTH;

std::string repeat(const std::string &piece, int n)
{
  std::string s;
  s.reserve(piece.size() * (size_t)n);
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

class NestingBoundTest : public ParserEnv {
 public:
  // Reads the model on a big stack (as commands run); the result of the
  // parse, -1 when a located error ended it.
  int read_on_big_stack(const std::string &text)
  {
    int rc = -1;
    Utils_run_on_big_stack([&] { rc = read_model_text(text); });
    return rc;
  }

  void clear_errors()
  {
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  }
};

struct NestCase {
  const char *name;
  // A model whose deepest construct has the given depth; the deep part
  // begins on line 3.
  std::string (*model)(int depth);
};

const NestCase kCases[] = {
    {"negations", [](int d) { return "MODULE main\nVAR x : boolean;\nINIT " + repeat("!", d - 1) + "x;\n"; }},
    {"conjunctions in a PRED",
     [](int d) { return "MODULE main\nVAR x : boolean;\nPRED x" + repeat(" & x", d - 1) + ";\n"; }},
    {"parenthesised sums",
     [](int d) {
       return "MODULE main\nVAR n : 0..1;\nINVAR " + repeat("n + (", d - 2) + "n" + repeat(")", d - 2) +
              " = 0;\n";
     }},
    // The declaration's COLON is a level above the name and the type.
    {"a dotted name in a declaration",
     [](int d) { return "MODULE main\nVAR\na" + repeat(".b", d - 2) + " : boolean;\n"; }},
    // The bounds of the innermost array are two levels below it.
    {"nested array types",
     [](int d) { return "MODULE main\nVAR\nx : " + repeat("array 0..1 of ", d - 3) + "boolean;\n"; }},
    {"a range bound of unary minus",
     [](int d) { return "MODULE main\nVAR\nx : " + repeat("- ", d - 3) + "1..3;\n"; }},
    {"case arms",
     [](int d) { return "MODULE main\nVAR x : boolean;\nDEFINE d := case " + repeat("x : x; ", d - 3) + "esac;\n"; }},
    // NFUNCTION(f, CONS(arg, nil)) per call.
    {"calls as arguments",
     [](int d) { return "MODULE main\nVAR x : boolean;\nDEFINE d := " + repeat("f(", (d - 2) / 2) + "x" + repeat(")", (d - 2) / 2) + ";\n"; }},
    {"LTL operators",
     [](int d) { return "MODULE main\nVAR x : boolean;\nLTLSPEC " + repeat("X ", d - 1) + "x\n"; }},
    {"a PSL property", [](int d) { return "MODULE main\nVAR x : boolean;\nPSLSPEC " + repeat("next ", d - 1) + "x;\n"; }},
};

class EveryConstruct : public NestingBoundTest,
                       public ::testing::WithParamInterface<NestCase> {};

// At the bound every construct is read; one level more is refused with the
// located message, and the process goes on.
TEST_P(EveryConstruct, StopsAtTheBound)
{
  const std::string message = "expression nested deeper than " + std::to_string(kBound) + " levels";
  {
    const NestCase &c = GetParam();
    SCOPED_TRACE(c.name);
    clear_errors();
    EXPECT_EQ(read_on_big_stack(c.model(kBound)), 0) << err().substr(0, 300);
    clear_errors();
    const int rc = read_on_big_stack(c.model(kBound + 2));
    EXPECT_NE(rc, 0);
    EXPECT_NE(err().find(message), std::string::npos) << err().substr(0, 300);
    // Model errors are located at the line where the deep part is.
    if (std::string(c.name) != "a PSL property") {
      EXPECT_NE(err().find("line 3: : " + message), std::string::npos) << err().substr(0, 300);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(NestingBound, EveryConstruct, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NestCase> &info) {
                           std::string name;
                           for (const char *p = info.param.name; *p != '\0'; ++p)
                             name += std::isalnum((unsigned char)*p) ? *p : '_';
                           return name;
                         });

// Beyond the bound PSL is refused as it is being built, with its own report.
TEST_F(NestingBoundTest, PslIsRefusedWithAPslReport)
{
  const std::string model = "MODULE main\nVAR x : boolean;\nPSLSPEC\n" + repeat("always ", kBound) + "x;\n";
  read_on_big_stack(model);
  EXPECT_NE(err().find("PSL parse error line 4: expression nested deeper than"), std::string::npos)
      << err().substr(0, 300);
}

TEST_F(NestingBoundTest, LaxModeDropsOnlyTheDeepDeclaration)
{
  set_option("parser_is_lax", "1");
  const std::string model = "MODULE main\nVAR x : boolean;\nINIT " + repeat("!", kBound + 1) +
                            "x;\nDEFINE d := x;\n";
  ASSERT_EQ(read_on_big_stack(model), 0) << err().substr(0, 300);
  // What is left: the module with its DEFINE and VAR sections.
  node_ptr decls = cdr(car(parsed_tree));
  int sections = 0;
  for (node_ptr l = decls; l != nullptr; l = cdr(l)) {
    ++sections;
    EXPECT_NE(node_get_type(car(l)), INIT);
  }
  EXPECT_EQ(sections, 2);
  node_ptr errors_list = Parser_get_syntax_errors_list(env);
  ASSERT_NE(errors_list, nullptr);
  EXPECT_EQ(cdr(errors_list), nullptr);
}

// sizeof and toint take next expressions, checked when they are read: the
// check of an enclosing expression does not walk them again (nested, that
// was quadratic), except where it is stricter.
TEST_F(NestingBoundTest, NestedCastsAreCheckedOnce)
{
  const int depth = kBound / 2;
  const std::string casts = repeat("toint(", depth) + "x" + repeat(")", depth);
  EXPECT_EQ(read_on_big_stack("MODULE main\nVAR x : 0..1;\nTRANS " + casts + " = 0;\n"), 0)
      << err().substr(0, 300);
  EXPECT_EQ(read_on_big_stack("MODULE main\nVAR x : 0..1;\nINIT " + casts + " = 0;\n"), 0)
      << err().substr(0, 300);
  // Still refused where next is not allowed, and still accepted where it is.
  clear_errors();
  EXPECT_NE(read_model_text("MODULE main\nINIT toint(toint(next(x))) = 0;\n"), 0);
  EXPECT_NE(err().find("unexpected 'next' operator"), std::string::npos) << err();
  EXPECT_EQ(read_model_text("MODULE main\nTRANS toint(toint(next(x))) = 0;\n"), 0) << err();
  EXPECT_EQ(read_model_text("MODULE main\nLTLSPEC G sizeof(next(w)) = 8\n"), 0) << err();
  clear_errors();
  EXPECT_NE(read_model_text("MODULE main\nVAR x : boolean;\nINIT unsigned word[toint(next(x))](x) = 0;\n"), 0);
  EXPECT_NE(err().find("unexpected 'next' operator"), std::string::npos) << err();
}

}  // namespace
}  // namespace qorvy_test
