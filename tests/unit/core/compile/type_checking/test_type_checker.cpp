// Type checker tests: types of well-typed expressions, violation messages
// with their header, grading under the options, declarations, memo life.
#include <functional>
#include <string>
#include <vector>

#include "core/compile/symb_table/NFunction.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/prop/Prop.h"
#include "tc_fixture.h"

namespace qorvy_test {
namespace {

// Checks the type checker on hand-built expressions, declarations, properties and whole layers.
// Many tests are tables: each row holds a function that builds a node, and a loop passes it to
// type_of() or wellformed() and compares the type or the exact message. These two constants are
// the headers printed when neither an input file nor a line is known. The error file and the
// checker's memo live through a whole test, so loops empty the file before each row, and the order
// of checks matters where the memo is tested.
const std::string kHead = "\nTYPE ERROR file stdin : ";
const std::string kWarn = "\nTYPE WARNING file stdin : ";

class TypeCheckerTest : public TcEnv {
 protected:
  void SetUp() override
  {
    TcEnv::SetUp();
    b = boolean("b");
    i = integer("i");
    w8 = uword("w8", 8);
    w4 = uword("w4", 4);
    s8 = sword("s8", 8);
    s1 = sword("s1", 1);
    SymbLayer_declare_constant(model, sym("red"));
  }
  // This and the next helpers return the environment's shared type objects, which is why the tests
  // can compare types by pointer.
  SymbType_ptr uw(int n) { return SymbTablePkg_unsigned_word_type(env, n); }
  SymbType_ptr sw(int n) { return SymbTablePkg_signed_word_type(env, n); }
  SymbType_ptr boolean_t() { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr integer_t() { return SymbTablePkg_integer_type(env); }
  SymbType_ptr real_t() { return SymbTablePkg_real_type(env); }
  SymbType_ptr error_t() { return SymbTablePkg_error_type(env); }
  // High bit first, as in w8[7:0].
  node_ptr range(int h, int l) { return node(COLON, num(h), num(l)); }

  node_ptr b, i, w8, w4, s8, s1;
};

struct TypeRow {
  const char *name;
  // A function and not a node, because the row is built in a table but its node should come into
  // being just when the loop reaches it.
  std::function<node_ptr()> expr;
  std::function<SymbType_ptr()> expected;
};

TEST_F(TypeCheckerTest, WellTypedExpressionsGetTheirSharedTypes)
{
  // Widths and bounds follow from the operands: bits 3 to 1 of s8 make 3 bits, and unsigned
  // although s8 is signed; 4 + 4 bits concatenate to 8; s8 extended by 8 gives a signed word of
  // 16. In the array literal 2.5 makes the element type real, with indices 0 to 2.
  const std::vector<TypeRow> rows = {
      {"integer plus real", [&] { return node(PLUS, i, real("2.5")); }, [&] { return real_t(); }},
      {"word plus word", [&] { return node(PLUS, w8, w8); }, [&] { return uw(8); }},
      {"conjunction", [&] { return node(AND, b, T()); }, [&] { return boolean_t(); }},
      {"word conjunction", [&] { return node(AND, w8, w8); }, [&] { return uw(8); }},
      {"case of 1 and 2.5", [&] { return case2(b, num(1), real("2.5")); }, [&] { return real_t(); }},
      {"case of 1 and a constant", [&] { return case2(b, num(1), sym("red")); },
       [&] { return SymbTablePkg_int_symbolic_enum_type(env); }},
      {"if-then-else", [&] { return node(IFTHENELSE, colon(b, i), num(3)); }, [&] { return integer_t(); }},
      {"set membership", [&] { return node(SETIN, i, node(UNION, num(1), num(2))); },
       [&] { return boolean_t(); }},
      {"union with symbols", [&] { return node(UNION, node(TWODOTS, num(1), num(3)), sym("red")); },
       [&] { return SymbTablePkg_integer_symbolic_set_type(env); }},
      {"mod of integers", [&] { return node(MOD, i, num(3)); }, [&] { return integer_t(); }},
      {"count", [&] { return node(COUNT, list({b, T()})); }, [&] { return integer_t(); }},
      {"comparison of words", [&] { return node(LT, w8, w8); }, [&] { return boolean_t(); }},
      {"full selection", [&] { return node(BIT_SELECTION, w8, range(7, 0)); }, [&] { return uw(8); }},
      {"selection of a signed word", [&] { return node(BIT_SELECTION, s8, range(3, 1)); },
       [&] { return uw(3); }},
      {"mixed concatenation", [&] { return node(CONCATENATION, sword("s4", 4), w4); },
       [&] { return uw(8); }},
      {"signed extension", [&] { return node(EXTEND, s8, num(8)); }, [&] { return sw(16); }},
      {"resize", [&] { return node(WRESIZE, w8, num(3)); }, [&] { return uw(3); }},
      {"shift by the width", [&] { return node(LSHIFT, w8, num(8)); }, [&] { return uw(8); }},
      {"bool of integer", [&] { return node(CAST_BOOL, i); }, [&] { return boolean_t(); }},
      {"word1 of boolean", [&] { return node(CAST_WORD1, b); }, [&] { return uw(1); }},
      {"signed of unsigned", [&] { return node(CAST_SIGNED, w8); }, [&] { return sw(8); }},
      {"toint of word", [&] { return node(CAST_TOINT, w8); }, [&] { return integer_t(); }},
      {"array literal", [&] { return node(ARRAY_DEF, list({num(1), real("2.5"), num(3)})); },
       [&] { return SymbTablePkg_array_type(real_t(), 0, 2); }},
      {"next of a variable", [&] { return node(NEXT, i); }, [&] { return integer_t(); }},
      {"constant", [&] { return sym("red"); }, [&] { return SymbTablePkg_pure_symbolic_enum_type(env); }},
      {"assignment", [&] { return node(EQDEF, i, num(4)); }, [&] { return boolean_t(); }},
  };
  for (const TypeRow &row : rows) {
    EXPECT_EQ(type_of(row.expr()), row.expected()) << row.name << "\n" << err();
  }
  // No row may have printed anything, not even a warning.
  EXPECT_EQ(err(), "");
}

struct ErrorRow {
  const char *name;
  std::function<node_ptr()> expr;
  std::string message;  // after the header
};

TEST_F(TypeCheckerTest, IllTypedExpressionsReportOneMessageEach)
{
  // Several rows sit just past a limit. Bit 8 of an 8-bit word does not exist, since the highest
  // is 7; extending w8 by 60 would need 68 bits, more than 64; a shift by 9 exceeds the width,
  // while the shift by 8 in the table of valid rows is accepted.
  const std::vector<ErrorRow> rows = {
      {"integer plus word", [&] { return node(PLUS, i, w8); },
       "illegal operand types of \"+\" : integer and unsigned word[8]\n"},
      {"words of different widths", [&] { return node(PLUS, w8, w4); },
       "illegal operand types of \"+\" : unsigned word[8] and unsigned word[4]\n"},
      {"case of boolean and integer", [&] { return case2(b, T(), num(1)); },
       "illegal types of \"case\" list elements : boolean and integer\n"},
      {"integer condition", [&] { return case2(i, num(1), num(2)); },
       "illegal left operand type of \":\". It should be boolean, but is integer\n"},
      {"mod of integer and real", [&] { return node(MOD, i, real("1.5")); },
       "illegal operand types of \"mod\" : integer and real\n"},
      {"negative range", [&] { return node(EBF, b, node(TWODOTS, num(-1), num(2))); },
       "Invalid range in expression 'EBF -1..2 b'\n"},
      {"selection beyond the width", [&] { return node(BIT_SELECTION, w8, range(8, 0)); },
       "out of Word's width index or first index smaller than the second one ('[ : ]' operator)\n"},
      {"reversed selection", [&] { return node(BIT_SELECTION, w8, range(0, 1)); },
       "out of Word's width index or first index smaller than the second one ('[ : ]' operator)\n"},
      {"selection at a variable", [&] { return node(BIT_SELECTION, w8, node(COLON, i, num(0))); },
       "Expected constant expression in 'w8[i : 0]'\n"},
      {"extension by a variable", [&] { return node(EXTEND, w8, i); },
       "Expected constant expression in 'extend(w8 , i)'\n"},
      {"resize to zero", [&] { return node(WRESIZE, w8, num(0)); },
       "word width is out of range [1..64] ('resize' operator)\n"},
      {"extension beyond the maximum", [&] { return node(EXTEND, w8, num(60)); },
       "word width is out of range [1..64] ('extend' operator)\n"},
      {"shift beyond the width", [&] { return node(LSHIFT, w8, num(9)); },
       "word shift is out of range [0..width] ('<<' operator)\n"},
      {"shift by a signed word", [&] { return node(LSHIFT, w8, s8); },
       "illegal operand types of \"<<\" : unsigned word[8] and signed word[8]\n"},
      {"bool of a signed bit", [&] { return node(CAST_BOOL, s1); },
       "illegal operand type of \"bool\" : signed word[1]\n"},
      {"undefined name", [&] { return node(AND, b, var("nowhere")); },
       "undefined identifier 'nowhere'\n"},
      {"count of an integer", [&] { return node(COUNT, list({b, i})); },
       "illegal non-boolean expressions for \"count\" operator\n"},
  };
  for (const ErrorRow &row : rows) {
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    EXPECT_EQ(type_of(row.expr()), error_t()) << row.name;
    // Equality with the full text also shows that the enclosing nodes add no follow-up message of
    // their own.
    EXPECT_EQ(err(), kHead + row.message) << row.name;
  }
}

TEST_F(TypeCheckerTest, HeaderNamesTheInputFileAndTheLine)
{
  set_input_file(opts(), "model.smv");
  tamrix_yylineno = 3;
  node_ptr sum = NodeMgr_find_node(nodes, PLUS, i, w4);
  tamrix_yylineno = 0;
  EXPECT_EQ(type_of(sum), error_t());
  EXPECT_EQ(err(), "\nTYPE ERROR file model.smv: line 3 : illegal operand types of \"+\" : integer and "
                   "unsigned word[4]\n");
  reset_input_file(opts());
}

TEST_F(TypeCheckerTest, BackwardCompatibilityGradesOlderMixesAsWarnings)
{
  node_ptr conj = node(AND, b, i);
  // Under the default options mixing Boolean and integer is an error. This failing check also
  // empties the memo, so the same node is typed afresh once the options change.
  EXPECT_FALSE(wellformed(node(INVARSPEC, conj)));
  EXPECT_EQ(err(), kHead + "illegal operand types of \"&\" : boolean and integer\n");

  set_backward_comp(opts());
  set_type_checking_warning_on(opts());
  std::rewind(errors);
  ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  // With both options on the conjunction counts as Boolean, and the complaint is downgraded to a
  // warning.
  EXPECT_EQ(type_of(conj), boolean_t());
  EXPECT_EQ(err(), kWarn + "potentially incorrect operand types of \"&\" : boolean and integer\n");

  // Silenced warnings print nothing but keep the fallback type.
  unset_type_checking_warning_on(opts());
  std::rewind(errors);
  ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  // Uses a node not typed before, so a type remembered for conj cannot be the reason for the
  // silence.
  EXPECT_EQ(type_of(node(OR, b, i)), boolean_t());
  EXPECT_EQ(err(), "");

  // Words never mix with integers, whatever the options.
  EXPECT_EQ(type_of(node(PLUS, i, w8)), error_t());
  EXPECT_NE(err().find("illegal operand types of \"+\""), std::string::npos);
  // Restores the option; the warning option was already unset above.
  unset_backward_comp(opts());
}

TEST_F(TypeCheckerTest, DuplicateEnumerationConstants)
{
  node_ptr a = sym("a"), c = sym("c");
  SymbLayer_declare_constant(model, a);
  SymbLayer_declare_constant(model, c);
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "enum", SYMB_LAYER_POS_DEFAULT);
  // The constants a and c are declared first in the model layer; the enumeration {a, c, a} then
  // repeats a.
  SymbLayer_declare_state_var(layer, var("x"), SymbType_create(env, SYMB_TYPE_ENUM, list({a, c, a})));
  std::rewind(errors);
  ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  // An error under the default options: the layer is refused with one message.
  EXPECT_FALSE(TypeChecker_check_layer(tc(), layer));
  EXPECT_EQ(err(), kHead + "duplicate constants in the enum type of variable 'x'\n");

  set_backward_comp(opts());
  set_type_checking_warning_on(opts());
  std::rewind(errors);
  ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  // The same layer now passes, because the repeated constant is graded as a warning.
  EXPECT_TRUE(TypeChecker_check_layer(tc(), layer));
  const std::string warning = kWarn + "duplicate constants in the enum type of variable 'x'\n";
  // One check of the layer prints the warning twice, so the expected text is doubled.
  EXPECT_EQ(err(), warning + warning);
  unset_type_checking_warning_on(opts());
  unset_backward_comp(opts());
}

TEST_F(TypeCheckerTest, BadWordWidthStopsTheLayerBeforeItsDefines)
{
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "wide", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(layer, var("z"), SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(0)));
  // i + w8 is ill typed and would print a message of its own if the defines were reached.
  SymbLayer_declare_define(layer, var("d"), nullptr, node(PLUS, i, w8));
  std::rewind(errors);
  ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  EXPECT_FALSE(TypeChecker_check_layer(tc(), layer));
  // Only the width of z is reported, which shows that the check ended with the variables. Zero
  // lies below the permitted range of 1 to 64.
  EXPECT_EQ(err(), kHead + "in the declaration of 'z' the Word width is not a positive number (from "
                           "range [1..64])\n");
}

TEST_F(TypeCheckerTest, WordArraysCheckAddressAndValueWidths)
{
  // The body of a word array type is a CONS of the address width, here 4, and the type of the
  // stored values, here an unsigned word of 8 bits. The type pointer is cast because node children
  // are node pointers.
  node_ptr mem = declare("mem", SYMB_TYPE_WORDARRAY,
                         NodeMgr_find_node(nodes, CONS, num(4), reinterpret_cast<node_ptr>(uw(8))));
  node_ptr w3 = uword("w3", 3);
  SymbType_ptr mem_t = type_of(mem);
  EXPECT_EQ(type_of(node(WAREAD, mem, w4)), uw(8));
  // A write takes address and value in one CONS and yields the array again, so its type is that of
  // mem, whereas a read yields the type of the stored value.
  EXPECT_EQ(type_of(node(WAWRITE, mem, node(CONS, w4, w8))), mem_t);
  EXPECT_EQ(err(), "");

  // The first three rows have the right kinds of operand but wrong widths, such as a 3-bit address
  // where 4 bits are declared, and get a message on consistency. The last two have a wrong kind of
  // operand and get the general one on illegal types.
  const std::vector<ErrorRow> rows = {
      {"read at a narrower address", [&] { return node(WAREAD, mem, w3); },
       "in READ operator the width of address operand is not consistent with word-array operand\n"},
      {"write at a narrower address", [&] { return node(WAWRITE, mem, node(CONS, w3, w8)); },
       "in WRITE expression the width of address or value operands is not consistent with "
       "word-array operand\n"},
      {"write of a narrower value", [&] { return node(WAWRITE, mem, node(CONS, w4, w4)); },
       "in WRITE expression the width of address or value operands is not consistent with "
       "word-array operand\n"},
      {"read at an integer address", [&] { return node(WAREAD, mem, i); },
       "illegal operand types of \"READ\" : array word[4] of unsigned word[8] and integer\n"},
      {"read of a word", [&] { return node(WAREAD, w8, w4); },
       "illegal operand types of \"READ\" : unsigned word[8] and unsigned word[4]\n"},
  };
  for (const ErrorRow &row : rows) {
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    EXPECT_EQ(type_of(row.expr()), error_t()) << row.name;
    EXPECT_EQ(err(), kHead + row.message) << row.name;
  }
}

TEST_F(TypeCheckerTest, FunctionCalls)
{
  // The function records copy the types given to them.
  SymbType_ptr uw8 = SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(8));
  SymbType_ptr in = SymbType_create(env, SYMB_TYPE_INTEGER, nullptr);
  SymbType_ptr bo = SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr);
  // Formal and actual argument lists are held last first, as the reader
  // builds them: f(w8, i) below is f declared over word[8] * integer.
  SymbType_ptr args2[] = {in, uw8};
  node_ptr f = var("f");
  SymbLayer_declare_function(model, f, nullptr,
                             SymbType_create_nfunction(env, NFunction_create_uninterpreted(2, args2, bo)));
  SymbType_ptr args1[] = {in};
  node_ptr g = var("g");
  SymbLayer_declare_function(model, g, nullptr,
                             SymbType_create_nfunction(env, NFunction_create_uninterpreted(1, args1, in)));
  // The originals belong to the test and are destroyed before the first call is checked, so the
  // calls below work from the records' own copies.
  SymbType_destroy(uw8);
  SymbType_destroy(in);
  SymbType_destroy(bo);
  std::rewind(errors);
  ASSERT_EQ(ftruncate(fileno(errors), 0), 0);

  // f is refused because its parameters mix a word with an integer, even though both arguments
  // match their declared types. The calls of g are refused for their number or type of arguments.
  const std::vector<ErrorRow> rows = {
      {"words and numbers", [&] { return node(NFUNCTION, f, list({i, w8})); },
       "Multiple function parameter types not supported in function call 'f(w8, i)'\n"
       "Supported sets are: [(BV|Bool) | (R|I|Bool)]\n"},
      {"too many", [&] { return node(NFUNCTION, g, list({i, i})); },
       "Wrong number of parameters for function call 'g(i, i)'\n"},
      {"too few", [&] { return node(NFUNCTION, g, nullptr); },
       "Wrong number of parameters for function call 'g()'\n"},
      {"wrong type", [&] { return node(NFUNCTION, g, list({w8})); },
       "Wrong type of parameters for function call 'g(w8)'\n"},
  };
  for (const ErrorRow &row : rows) {
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    EXPECT_EQ(type_of(row.expr()), error_t()) << row.name;
    EXPECT_EQ(err(), kHead + row.message) << row.name;
  }
  // g is declared over an integer, yet a real argument is accepted, and the call has g's return
  // type.
  EXPECT_EQ(type_of(node(NFUNCTION, g, list({real("1.5")}))), integer_t());
  // Calling a variable is an error of the call, not a failure of the checker.
  EXPECT_EQ(type_of(node(NFUNCTION, i, list({num(1)}))), error_t());
}

TEST_F(TypeCheckerTest, SilentViolationsAreReported)
{
  // In these rows the offending part has no fixed message to compare, such as arrays with bounds
  // 0..0 and 0..1, so the test asks just for a failure and some printed text.
  const std::vector<std::pair<const char *, std::function<node_ptr()>>> rows = {
      {"self", [&] { return node(AND, b, node(SELF, nullptr)); }},
      {"arrays of different bounds",
       [&] { return node(EQUAL, node(ARRAY_DEF, list({num(1)})), node(ARRAY_DEF, list({num(1), num(2)}))); }},
      {"array literal without common type", [&] { return node(ARRAY_DEF, list({num(1), T()})); }},
      {"node without a rule", [&] { return node(AND, b, node(VAR, nullptr)); }},
  };
  for (const auto &row : rows) {
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    EXPECT_FALSE(wellformed(node(INVARSPEC, row.second()))) << row.first;
    EXPECT_NE(err(), "") << row.first;
  }
}

TEST_F(TypeCheckerTest, StatementRules)
{
  // Rules of whole statements rather than operators: the type wanted under INVARSPEC, COMPUTE and
  // running, a constant time for ATTIME and no ATTIME inside another, and operand types that fit
  // in an assignment.
  const std::vector<ErrorRow> rows = {
      {"integer invariant", [&] { return node(INVARSPEC, i); },
       "illegal type of INVARSPEC expression : integer\n"},
      {"integer compute", [&] { return node(COMPUTE, i); }, "illegal type of COMPUTE expression : integer\n"},
      {"running", [&] { return node(PROCESS, i); }, "illegal type of 'running' expression : integer\n"},
      {"nested attime", [&] { return node(LTLSPEC, node(ATTIME, node(ATTIME, b, num(1)), num(2))); },
       "Nested ATTIME are not allowed\n"},
      {"attime at a variable", [&] { return node(LTLSPEC, node(ATTIME, b, i)); },
       "ATTIME requires time is a constant integer number\n"},
      {"assignment of a real", [&] { return node(ASSIGN, node(EQDEF, i, real("1.5"))); },
       "illegal operand types of \":=\" : integer and real\n"},
  };
  for (const ErrorRow &row : rows) {
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    EXPECT_FALSE(wellformed(row.expr())) << row.name;
    EXPECT_EQ(err(), kHead + row.message) << row.name;
  }
  // The valid counterpart of the two ATTIME rows: a single one, with the constant time 2.
  EXPECT_TRUE(wellformed(node(LTLSPEC, node(ATTIME, b, num(2)))));
  // Assignments joined by AND pass as one ASSIGN statement if both sides of the AND are well
  // typed.
  EXPECT_TRUE(wellformed(node(ASSIGN, node(AND, node(EQDEF, i, num(1)), node(EQDEF, b, T())))));
  // A statement kind without a rule is reported, not fatal.
  std::rewind(errors);
  ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  EXPECT_FALSE(wellformed(node(GOTO, b)));
  EXPECT_NE(err().find("TYPE ERROR"), std::string::npos);
}

TEST_F(TypeCheckerTest, ConstraintSectionsAreAllChecked)
{
  node_ptr bad1 = node(PLUS, i, w8);
  node_ptr bad2 = node(PLUS, i, w4);
  // The bad expressions sit in the first and the third section. Finding both word widths in the
  // output proves that a failure in one section does not stop the check of a later one. Null
  // sections, and a null tail of an AND, are accepted.
  EXPECT_FALSE(TypeChecker_check_constrains(tc(), node(AND, bad1, b), nullptr, node(AND, bad2, nullptr),
                                            nullptr, nullptr, nullptr));
  const std::string e = err();
  EXPECT_NE(e.find("unsigned word[8]"), std::string::npos);
  EXPECT_NE(e.find("unsigned word[4]"), std::string::npos);
}

TEST_F(TypeCheckerTest, PropertiesByKind)
{
  struct Row {
    Prop_Type kind;
    node_ptr expr;
    bool ok;
  };
  // The integer i is refused both as an invariant and as a compute property, which shows that the
  // property's kind decides which rule is applied.
  const std::vector<Row> rows = {
      {Prop_Ctl, node(AG, b), true}, {Prop_Ltl, node(G, b), true}, {Prop_Invar, b, true},
      {Prop_Invar, i, false},        {Prop_Compute, i, false},
  };
  for (const Row &row : rows) {
    // Each property is created for one check and destroyed in the same round of the loop.
    Prop_ptr p = Prop_create_partial(env, row.expr, row.kind);
    EXPECT_EQ(TypeChecker_check_property(tc(), p), row.ok) << row.kind;
    Prop_destroy(p);
  }
}

TEST_F(TypeCheckerTest, MemoSurvivesSuccessAndEmptiesOnFailure)
{
  node_ptr good = node(INVARSPEC, node(AND, b, T()));
  ASSERT_TRUE(wellformed(good));
  // Builds the conjunction anew and still finds it, because equal nodes are shared and the memo is
  // looked up by node.
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc(), node(AND, b, T()), nullptr));
  EXPECT_FALSE(wellformed(node(INVARSPEC, i)));
  // The failing statement has nothing to do with the conjunction, but a failed check drops all
  // remembered types, not just its own.
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc(), node(AND, b, T()), nullptr));
}

TEST_F(TypeCheckerTest, MemoEmptiedByRedeclarationNotByRemoval)
{
  node_ptr y = boolean("y");
  ASSERT_TRUE(wellformed(node(INVARSPEC, node(AND, b, T()))));
  SymbLayer_remove_var(model, y);
  // Removing y alone leaves the memo as it was, so the conjunction is still known.
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc(), node(AND, b, T()), nullptr));
  // Declaring y again with another type is what empties the memo: a remembered Boolean type for y
  // would now be wrong.
  integer("y");
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc(), node(AND, b, T()), nullptr));
  // The name node is the same as before, and its type is read from the new declaration.
  EXPECT_EQ(type_of(y), integer_t());
}

TEST_F(TypeCheckerTest, NamesResolveInTheirModuleContext)
{
  node_ptr m = node(DOT, nullptr, sym_intern(env, "m"));
  node_ptr x = sym_intern(env, "x");
  // The full name m.x is the context m joined to the bare symbol x. The bare symbol denotes this
  // variable only when a check runs in context m.
  node_ptr mx = node(DOT, m, x);
  SymbLayer_declare_state_var(model, mx, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  node_ptr md = node(DOT, m, sym_intern(env, "d"));
  // The body uses the bare x, so the define is stored together with the context m in which that
  // name must be resolved.
  SymbLayer_declare_define(model, md, m, node(PLUS, x, real("0.5")));

  EXPECT_EQ(TypeChecker_get_expression_type(tc(), node(PLUS, x, num(1)), m), integer_t());
  // Asked from the top level, yet x in the body is found as m.x through the stored context;
  // integer plus 0.5 gives a real.
  EXPECT_EQ(type_of(md), real_t());
  EXPECT_TRUE(TypeChecker_check_layer(tc(), model));
  EXPECT_EQ(err(), "");
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc(), node(AND, b, sym_intern(env, "y")), m));
  // The message shows the name with its context added: y looked up inside m is reported as m.y.
  EXPECT_EQ(err(), kHead + "undefined identifier 'm.y'\n");
}

TEST_F(TypeCheckerTest, UnknownNodeTypeWarnsAndGivesTheErrorType)
{
  EXPECT_EQ(type_of(node(700, nullptr)), error_t());
  // rfind with position 0 matches only at the very start, so this is a prefix test; the expression
  // printed after the first line is left open.
  EXPECT_EQ(err().rfind("Warning: no compatible checker found for expression:\n", 0), 0u);
}

}  // namespace
}  // namespace qorvy_test
