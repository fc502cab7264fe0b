// Symbol types: shared instances, common types and conversions, printed
// forms, sizes, function signatures and the refused inputs.
#include <cstdlib>
#include <string>
#include <vector>

#include "../../wff/expr_env.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"

namespace {

// Checks how symbol types are shared, compared, converted, printed and measured. Two kinds of
// object occur throughout. Types from the SymbTablePkg functions are shared, one object for each
// distinct type, so tests compare them by pointer and don't release them. Types from
// SymbType_create, SymbType_create_nfunction or SymbType_copy are owned by the test, which
// compares them with SymbType_equals and destroys them. Calls expected to fail run under
// ErrorMgr_protect, or as death tests where the process exits.
class SymbTypeTest : public qorvy_test::ExprEnv {
 protected:
  MasterPrinter_ptr printer() { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
  ErrorMgr_ptr errmgr() { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }

  // SymbType_sprint returns a buffer that the caller must release with free, so the text is copied
  // into a string first.
  std::string text(SymbType_ptr t)
  {
    char *s = SymbType_sprint(t, printer());
    std::string r = s;
    std::free(s);
    return r;
  }

  // Builds the CONS list from the last item to the first, so the head is items[0]: {a, b} becomes
  // a cell of a followed by a cell of b and null. An empty vector gives null.
  node_ptr list(std::vector<node_ptr> items)
  {
    node_ptr l = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) l = node(CONS, *it, l);
    return l;
  }

  SymbType_ptr integer() { return SymbTablePkg_integer_type(env); }
  SymbType_ptr real() { return SymbTablePkg_real_type(env); }
  SymbType_ptr boolean() { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr uword(unsigned w) { return SymbTablePkg_unsigned_word_type(env, w); }
  SymbType_ptr sword(unsigned w) { return SymbTablePkg_signed_word_type(env, w); }
};

TEST_F(SymbTypeTest, OneSharedObjectPerWidthAndKind)
{
  // Equal pointers mean that asking twice yields the same object; other tests rely on this when
  // they compare types with EXPECT_EQ.
  EXPECT_EQ(uword(8), uword(8));
  EXPECT_EQ(sword(8), sword(8));
  EXPECT_NE(uword(8), sword(8));
  EXPECT_NE(uword(8), uword(9));
  EXPECT_TRUE(SymbType_is_unsigned_word(uword(8)));
  EXPECT_TRUE(SymbType_is_signed_word(sword(8)));
  EXPECT_EQ(SymbType_get_word_width(sword(8)), 8);
  EXPECT_TRUE(SymbType_is_memory_shared(uword(8)));
  EXPECT_EQ(SymbTablePkg_array_type(boolean(), 1, 5), SymbTablePkg_array_type(boolean(), 1, 5));
  // The bounds are part of the identity of an array type, so a lower bound of 0 instead of 1 makes
  // another object.
  EXPECT_NE(SymbTablePkg_array_type(boolean(), 1, 5), SymbTablePkg_array_type(boolean(), 0, 5));
  EXPECT_EQ(SymbTablePkg_wordarray_type(env, 4, uword(8)), SymbTablePkg_wordarray_type(env, 4, uword(8)));
  EXPECT_EQ(SymbTablePkg_intarray_type(env, boolean()), SymbTablePkg_intarray_type(env, boolean()));
  // Only the unsigned word of width 1 counts here; the signed one of the same width doesn't.
  EXPECT_TRUE(SymbType_is_word_1(uword(1)));
  EXPECT_FALSE(SymbType_is_word_1(sword(1)));
  // Destroying a shared instance through the owned path is harmless.
  SymbType_destroy(uword(8));
  EXPECT_TRUE(SymbType_is_unsigned_word(uword(8)));
}

TEST_F(SymbTypeTest, SharedRepresentativesOfEnumerations)
{
  node_ptr a = sym_intern(env, "a"), b = sym_intern(env, "b");
  // The shared form forgets the values and keeps only their kind: all integers become integer, all
  // symbols symbolic-enum, and a mixture integer-and-symbolic-enum.
  struct Row {
    node_ptr values;
    SymbType_ptr shared;
    const char *shared_text;
  } rows[] = {
      {list({num(0), num(1), num(2)}), SymbTablePkg_integer_type(env), "integer"},
      {list({a, b}), SymbTablePkg_pure_symbolic_enum_type(env), "symbolic-enum"},
      {list({a, num(1)}), SymbTablePkg_int_symbolic_enum_type(env), "integer-and-symbolic-enum"},
  };
  for (const Row &row : rows) {
    SymbType_ptr owned = SymbType_create(env, SYMB_TYPE_ENUM, row.values);
    // The call returns the shared object and doesn't consume its argument, so the owned type still
    // has to be destroyed.
    EXPECT_EQ(SymbType_make_memory_shared(owned), row.shared);
    EXPECT_EQ(text(row.shared), row.shared_text);
    SymbType_destroy(owned);
  }
  // An owned enumeration, in contrast, prints its actual values in the order given.
  SymbType_ptr mixed = SymbType_create(env, SYMB_TYPE_ENUM, list({a, num(1)}));
  EXPECT_EQ(text(mixed), "{a, 1}");
  EXPECT_TRUE(SymbType_is_int_symbolic_enum(mixed));
  SymbType_destroy(mixed);
}

TEST_F(SymbTypeTest, MinimalCommonTypes)
{
  SymbType_ptr symb = SymbTablePkg_pure_symbolic_enum_type(env);
  SymbType_ptr int_symb = SymbTablePkg_int_symbolic_enum_type(env);
  // Three arrays that differ in either the element type or the lower bound, so the rows can vary
  // one at a time.
  SymbType_ptr a03i = SymbTablePkg_array_type(integer(), 0, 3);
  SymbType_ptr a03r = SymbTablePkg_array_type(real(), 0, 3);
  SymbType_ptr a13i = SymbTablePkg_array_type(integer(), 1, 3);
  // A null result means there is no common type. Integer widens to real in either order, but
  // boolean doesn't mix with integer, nor a word with an integer. Arrays follow their elements
  // only if the bounds agree: 0..3 of integer and 0..3 of real meet in the real array, while 0..3
  // and 1..3 don't meet.
  struct Row {
    const char *name;
    SymbType_ptr a, b, expected;
  } rows[] = {
      {"integer, real", integer(), real(), real()},
      {"real, integer", real(), integer(), real()},
      {"integer, continuous", integer(), SymbTablePkg_continuous_type(env), SymbTablePkg_continuous_type(env)},
      {"integer, symbolic enum", integer(), symb, int_symb},
      {"boolean, integer", boolean(), integer(), nullptr},
      {"word, integer", uword(4), integer(), nullptr},
      {"boolean set, integer set", SymbTablePkg_boolean_set_type(env), SymbTablePkg_integer_set_type(env),
       SymbTablePkg_integer_symbolic_set_type(env)},
      {"arrays 0..3 of integer and real", a03i, a03r, a03r},
      {"arrays 0..3 and 1..3", a03i, a13i, nullptr},
      {"same object", uword(4), uword(4), uword(4)},
  };
  for (const Row &row : rows) EXPECT_EQ(SymbType_get_minimal_common(row.a, row.b), row.expected) << row.name;
}

TEST_F(SymbTypeTest, TwoIntegerObjectsHaveTheCommonTypeInteger)
{
  // An integer type that isn't the shared object, so the quick answer for two identical pointers
  // doesn't apply.
  SymbType_ptr owned = SymbType_create(env, SYMB_TYPE_INTEGER, nullptr);
  SymbType_ptr common = SymbType_get_minimal_common(owned, integer());
  ASSERT_NE(common, nullptr);
  // Only the kind is checked, because either of the two objects would be a correct answer.
  EXPECT_TRUE(SymbType_is_integer(common));
  SymbType_destroy(owned);
}

TEST_F(SymbTypeTest, DistinctParameterlessObjectsCompareByTag)
{
  // These types carry no value or width, so two separate objects with one tag must count as equal
  // though their addresses differ.
  const SymbTypeTag tags[] = {SYMB_TYPE_ERROR, SYMB_TYPE_SET_INT, SYMB_TYPE_NONE, SYMB_TYPE_STATEMENT};
  for (SymbTypeTag tag : tags) {
    SymbType_ptr a = SymbType_create(env, tag, nullptr);
    SymbType_ptr b = SymbType_create(env, tag, nullptr);
    EXPECT_TRUE(SymbType_equals(a, b)) << tag;
    SymbType_destroy(a);
    SymbType_destroy(b);
  }
  EXPECT_FALSE(SymbType_equals(SymbTablePkg_error_type(env), SymbTablePkg_integer_set_type(env)));
  // Equal widths aren't enough, since signedness is part of the type.
  EXPECT_FALSE(SymbType_equals(uword(4), sword(4)));
}

TEST_F(SymbTypeTest, Conversions)
{
  // The first argument is the target. An integer fits where a real is wanted, but not the other
  // way round, which gives null.
  EXPECT_EQ(SymbType_convert_right_to_left(real(), integer()), real());
  EXPECT_EQ(SymbType_convert_right_to_left(integer(), real()), nullptr);
  // Unlike the conversion, this doesn't depend on the order of its arguments.
  EXPECT_EQ(SymbType_get_greater(integer(), real()), real());
  EXPECT_EQ(SymbType_get_greater(real(), integer()), real());
  EXPECT_EQ(SymbType_convert_right_to_left(boolean(), integer()), nullptr);
  EXPECT_EQ(SymbType_convert_right_to_left(SymbTablePkg_int_symbolic_enum_type(env),
                                           SymbTablePkg_pure_symbolic_enum_type(env)),
            SymbTablePkg_int_symbolic_enum_type(env));
  // Arrays with the same bounds convert through their element types, here from integer to real.
  EXPECT_EQ(SymbType_convert_right_to_left(SymbTablePkg_array_type(real(), 0, 3),
                                           SymbTablePkg_array_type(integer(), 0, 3)),
            SymbTablePkg_array_type(real(), 0, 3));
  EXPECT_EQ(SymbType_make_set_type(boolean()), SymbTablePkg_boolean_set_type(env));
  // Null tells that an integer enumeration has no set type of its own, unlike boolean in the line
  // before.
  EXPECT_EQ(SymbType_make_set_type(SymbTablePkg_pure_int_enum_type(env)), nullptr);
  EXPECT_EQ(SymbType_make_from_set_type(SymbTablePkg_symbolic_set_type(env)),
            SymbTablePkg_pure_symbolic_enum_type(env));
}

TEST_F(SymbTypeTest, PrintedForms)
{
  SymbType_ptr args[] = {integer(), integer()};
  // The only owned type in the table below, which is why f alone is destroyed after the loop.
  SymbType_ptr f = SymbType_create_nfunction(env, NFunction_create_uninterpreted(2, args, boolean()));
  struct Row {
    SymbType_ptr type;
    const char *expected;
  } rows[] = {
      {SymbTablePkg_wordarray_type(env, 4, uword(8)), "array word[4] of unsigned word[8]"},
      {SymbTablePkg_array_type(boolean(), 1, 5), "array 1..5 of boolean"},
      {f, "integer * integer -> boolean"},
      {sword(3), "signed word[3]"},
      {SymbTablePkg_intarray_type(env, real()), "array integer of real"},
      {SymbTablePkg_integer_symbolic_set_type(env), "integer-symbolic-set"},
      {SymbTablePkg_error_type(env), "error-type"},
  };
  for (const Row &row : rows) EXPECT_EQ(text(row.type), row.expected);
  SymbType_destroy(f);
}

TEST_F(SymbTypeTest, SizesAndWordValues)
{
  node_ptr a = sym_intern(env, "a");
  // The size is the number of bits needed to tell the values apart, and at least 1. Four values
  // fit in 2 bits, five need 3 because 2 bits give only four codes, and nine need 4 because 3 bits
  // give only eight.
  struct Row {
    int values;
    int bits;
  } rows[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {9, 4}};
  for (const Row &row : rows) {
    std::vector<node_ptr> items;
    // The first value is the symbol a and the rest are the numbers from 1 up, so all values differ
    // and the count is exact.
    for (int i = 0; i < row.values; ++i) items.push_back(i == 0 ? a : num(i));
    SymbType_ptr t = SymbType_create(env, SYMB_TYPE_ENUM, list(items));
    EXPECT_EQ(SymbType_calculate_type_size(t), row.bits) << row.values;
    SymbType_destroy(t);
  }
  EXPECT_EQ(SymbType_calculate_type_size(uword(7)), 7);

  node_ptr values = SymbType_generate_all_word_values(uword(2));
  // Width 2 has four values, 0 to 3, and the list must give them in ascending order.
  std::vector<node_ptr> expected = {word(0, 2), word(1, 2), word(2, 2), word(3, 2)};
  std::vector<node_ptr> got;
  for (node_ptr it = values; it != nullptr; it = cdr(it)) got.push_back(car(it));
  EXPECT_EQ(got, expected);
  // The caller owns the cells of the generated list and hands them back to the node manager; the
  // vectors hold the words themselves.
  free_list(nodes, values);
}

TEST_F(SymbTypeTest, EnumeratingAWideWordIsRefused)
{
  // A marker that is never followed as a pointer. If it is still there afterwards, the call failed
  // before returning anything; null couldn't show that, as it also means an empty list.
  node_ptr values = reinterpret_cast<node_ptr>(1);
  // Width 40 would need 2^40 words, more than a million million, so the request must fail before
  // the list is built. ErrorMgr_protect returns false when the error is raised.
  bool done = ErrorMgr_protect(errmgr(), [&] { values = SymbType_generate_all_word_values(uword(40)); });
  EXPECT_FALSE(done);
  EXPECT_EQ(values, reinterpret_cast<node_ptr>(1));
  EXPECT_NE(err().find("cannot enumerate the values of a word of width 40"), std::string::npos);
}

TEST_F(SymbTypeTest, TruthValuesInAnEnumerationAreALocatedError)
{
  SymbType_ptr t = nullptr;
  bool done = ErrorMgr_protect(errmgr(), [&] {
    // The bad value comes second, after a valid one, so the check has to look beyond the head of
    // the list. Since creation fails before the assignment, t stays null and there is nothing to
    // destroy.
    t = SymbType_create(env, SYMB_TYPE_ENUM, list({sym_intern(env, "a"), T()}));
  });
  EXPECT_FALSE(done);
  EXPECT_EQ(t, nullptr);
  EXPECT_NE(err().find("TRUE and FALSE cannot be values of an enumeration"), std::string::npos);
}

TEST_F(SymbTypeTest, FunctionSignatures)
{
  SymbType_ptr w8 = uword(8);
  // Neither position nor kind alone decides the choice: the last argument wins between a word and
  // a boolean in both orders, while an integer before a boolean is chosen although it comes first.
  struct Row {
    const char *name;
    std::vector<SymbType_ptr> args;
    SymbType_ptr main;  // the argument type chosen, NULL for none
  } rows[] = {
      {"(word[8], boolean)", {w8, boolean()}, boolean()},
      {"(boolean, word[8])", {boolean(), w8}, w8},
      {"(integer, boolean)", {integer(), boolean()}, integer()},
      {"(boolean)", {boolean()}, boolean()},
      {"()", {}, nullptr},
  };
  for (Row &row : rows) {
    NFunction_ptr f = NFunction_create_uninterpreted((int)row.args.size(), row.args.data(), boolean());
    // Without arguments there is no type to choose, so null is the proper answer and not a
    // failure.
    SymbType_ptr m = NFunction_get_main_type(f);
    if (row.main == nullptr) EXPECT_EQ(m, nullptr) << row.name;
    else EXPECT_TRUE(m != nullptr && SymbType_equals(m, row.main)) << row.name;
    EXPECT_TRUE(NFunction_is_uninterpreted(f));
    // A signature that was never put into a type is destroyed on its own. Those wrapped by
    // SymbType_create_nfunction below are left to the type.
    NFunction_destroy(f);
  }
  SymbType_ptr ii[] = {integer(), integer()};
  SymbType_ptr ib[] = {integer(), boolean()};
  SymbType_ptr f1 = SymbType_create_nfunction(env, NFunction_create_uninterpreted(2, ii, boolean()));
  // Differs from f1 only in the second argument, so equality has to compare all of the arguments
  // and not just their number or the result.
  SymbType_ptr f2 = SymbType_create_nfunction(env, NFunction_create_uninterpreted(2, ib, boolean()));
  SymbType_ptr f3 = SymbType_copy(f1);
  EXPECT_FALSE(SymbType_equals(f1, f2));
  EXPECT_TRUE(SymbType_equals(f1, f3));
  EXPECT_NE(SymbType_to_node(f1, nodes), nullptr);
  SymbType_destroy(f1);
  SymbType_destroy(f2);
  SymbType_destroy(f3);
}

TEST_F(SymbTypeTest, CopyOfASharedArrayIsOwned)
{
  SymbType_ptr shared = SymbTablePkg_array_type(uword(4), 0, 2);
  SymbType_ptr copy = SymbType_copy(shared);
  EXPECT_FALSE(SymbType_is_memory_shared(copy));
  // The copy goes down into the element type. If the element were still the shared object, the
  // copy would own only part of what it refers to.
  EXPECT_FALSE(SymbType_is_memory_shared(SymbType_get_array_subtype(copy)));
  EXPECT_TRUE(SymbType_equals(copy, shared));
  // Sharing an equal copy leads back to the very object it was made from, not to a new one.
  EXPECT_EQ(SymbType_make_memory_shared(copy), shared);
  SymbType_destroy(copy);
  // Printing after the copy is destroyed shows that the shared array and its element type are
  // still intact.
  EXPECT_EQ(text(shared), "array 0..2 of unsigned word[4]");
}

TEST_F(SymbTypeTest, TypeDeclarationExpressions)
{
  // The result can be compared by pointer because nodes with the same content are one object.
  EXPECT_EQ(SymbType_to_node(boolean(), nodes), node(BOOLEAN, nullptr));
  EXPECT_EQ(SymbType_to_node(uword(4), nodes), node(UNSIGNED_WORD, num(4)));
  EXPECT_EQ(SymbType_to_node(SymbTablePkg_array_type(boolean(), 1, 5), nodes),
            node(ARRAY_TYPE, node(TWODOTS, num(1), num(5)), node(BOOLEAN, nullptr)));
  // The error type has no declaration, and null says so. The string type is handled differently:
  // it stops the program, as the death test below expects.
  EXPECT_EQ(SymbType_to_node(SymbTablePkg_error_type(env), nodes), nullptr);
}

using SymbTypeDeathTest = SymbTypeTest;

TEST_F(SymbTypeDeathTest, TypesWithoutASizeOrDeclarationStop)
{
  // An unbounded integer has no number of bits, so asking for one ends the process with code 4.
  // The check runs in a child process, and the second one can therefore still follow.
  EXPECT_EXIT(SymbType_calculate_type_size(integer()), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(SymbType_to_node(SymbTablePkg_string_type(env), nodes), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

}  // namespace
