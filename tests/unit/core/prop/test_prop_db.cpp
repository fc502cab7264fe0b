// The property database: filling from the flattened model's lists in the
// order CTL, COMPUTE, LTL, PSL, INVARSPEC, names kept, and a property that
// is not well typed stopping the fill.
#include <cstdio>
#include <string>

#include "../compile/compile_fixture.h"
#include "core/prop/PropDb.h"
#include "core/utils/Set.h"

namespace qorvy_test {
namespace {

// The fixture owns no property itself. Properties stored by PropDb_fill live in the environment's
// database, while those made with Prop_create_partial, Prop_copy or Prop_convert_to_invar stay
// outside it and are destroyed by the test that made them.
class PropDbTest : public CompileEnv {
 protected:
  // Looked up again on each call, so filling, reading and cleaning within one test all reach the
  // same database.
  PropDb_ptr db() { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
  // A property node of the model: (CONTEXT(Nil, formula) . name).
  node_ptr prop(int kind, node_ptr formula, node_ptr name = nullptr)
  {
    // Without a name the right child is null, which Prop_get_name later returns as null for the
    // stored property.
    return node(kind, node(CONTEXT, nullptr, formula), name);
  }
};

TEST_F(PropDbTest, FillsInTheOrderOfTheKinds)
{
  boolean("x");
  EXPECT_EQ(std::string(PropType_to_string(Prop_Compute)), "Quantitative");
  EXPECT_EQ(std::string(PropType_to_string(Prop_Invar)), "Invar");
  node_ptr ctl = list({prop(SPEC, node(AG, atom("x"))), prop(SPEC, node(EF, atom("x")))});
  node_ptr ltl = list({prop(LTLSPEC, node(G, atom("x")), atom("named"))});
  node_ptr invar = list({prop(INVARSPEC, atom("x"))});
  node_ptr compute = list({prop(COMPUTE, node(MINU, atom("x"), atom("x")))});
  // The null PSL list adds nothing and leaves no gap: two CTL, one COMPUTE and one LTL property
  // take indices 0 to 3, so the INVARSPEC gets index 4.
  ASSERT_EQ(PropDb_fill(db(), table(), ctl, compute, ltl, nullptr, invar), 0) << err();
  ASSERT_EQ(PropDb_get_size(db()), 5);
  const Prop_Type expected[] = {Prop_Ctl, Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Invar};
  for (int i = 0; i < 5; ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db(), i);
    EXPECT_EQ(Prop_get_type(p), expected[i]) << i;
    EXPECT_EQ(Prop_get_index(p), i);
  }
  // The LTL property is at 3, after two CTL and one COMPUTE. Names are compared as pointers, so
  // this relies on atom giving the same node for the same name.
  EXPECT_EQ(Prop_get_name(PropDb_get_prop_at_index(db(), 3)), atom("named"));
  EXPECT_EQ(Prop_get_name(PropDb_get_prop_at_index(db(), 0)), nullptr);
  // With five properties, 5 is the first index past the end, and the lookup answers null instead
  // of raising an error.
  EXPECT_EQ(PropDb_get_prop_at_index(db(), 5), nullptr);
  PropDb_clean(db());
  EXPECT_EQ(PropDb_get_size(db()), 0);
}

TEST_F(PropDbTest, AnIllTypedPropertyStopsTheFill)
{
  boolean("x");
  // The first formula is well typed. The second adds 1 to the Boolean x, and that sum is the
  // ill-typed part.
  node_ptr ctl = list({prop(SPEC, node(AG, atom("x"))), prop(SPEC, node(AG, node(PLUS, atom("x"), num(1))))});
  node_ptr ltl = list({prop(LTLSPEC, node(G, atom("x")))});
  // The fill returns 1 at the second CTL property. The first one stays stored and the LTL list is
  // not reached, although its property is well typed, so the size is 1 and not 2.
  EXPECT_EQ(PropDb_fill(db(), table(), ctl, nullptr, ltl, nullptr, nullptr), 1);
  EXPECT_EQ(PropDb_get_size(db()), 1);
  EXPECT_NE(err().find("is not correct or not well typed.\n"), std::string::npos) << err();
}

TEST_F(PropDbTest, CtlPropertiesOverInputsAreRefused)
{
  input("i");
  node_ptr ctl = list({prop(SPEC, node(AG, atom("i")))});
  // This refusal is raised as an error and not returned as 1, so the call has to run inside
  // error_of, which hands back the message.
  std::string text = error_of([&] { PropDb_fill(db(), table(), ctl, nullptr, nullptr, nullptr, nullptr); });
  EXPECT_NE(text.find("Property contains input variables:\n"), std::string::npos) << text;
  EXPECT_EQ(PropDb_get_size(db()), 0);
}

// Everything written to a temporary stream by work.
template <class Work>
std::string printed(Work &&work)
{
  FILE *f = std::tmpfile();
  work(f);
  std::string s;
  // Rewinding is needed between writing and reading the same stream; it also flushes what work
  // wrote.
  std::rewind(f);
  // The character stays an int until it has been compared with EOF, so a byte of value 255 does
  // not end the loop early.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

TEST_F(PropDbTest, TabularAndXmlEntries)
{
  boolean("x");
  node_ptr ctl = list({prop(SPEC, node(AG, atom("x"))), prop(SPEC, node(EF, atom("x")), atom("p1"))});
  node_ptr compute = list({prop(COMPUTE, node(MINU, atom("x"), atom("x")))});
  ASSERT_EQ(PropDb_fill(db(), table(), ctl, compute, nullptr, nullptr, nullptr), 0) << err();
  // From here on the string hides the helper called list, so the node lists have to be built
  // above. No type, no status and -1 select every property.
  std::string list = printed([&](FILE *f) { PropDb_show_property(db(), false, PROPDB_PRINT_FMT_TABULAR, Prop_NoType, Prop_NoStatus, -1, f); });
  // The whole text is compared, column padding included. N/A stands for a missing trace and for a
  // missing name; only the second property has a name to show.
  EXPECT_EQ(list,
            "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n"
            "--------------------------  PROPERTY LIST  -------------------------\n"
            "000 :AG x \n  [CTL            Unchecked      N/A    N/A]\n"
            "001 :EF x \n  [CTL            Unchecked      N/A    p1]\n"
            "002 :MIN [ x , x ]  \n  [Quantitative   Unchecked      N/A    N/A]\n");
  Prop_ptr p0 = PropDb_get_prop_at_index(db(), 0);
  // Status and trace are set by hand, without any checking, to see how the entry's columns change.
  Prop_set_status(p0, Prop_False);
  Prop_set_trace(p0, 1);
  Prop_ptr p2 = PropDb_get_prop_at_index(db(), 2);
  // An infinite result is shown in the status column of the entry, in place of Unchecked.
  Prop_set_number_infinite(p2);
  std::string one = printed([&](FILE *f) { PropDb_print_prop_at_index(db(), f, 0); PropDb_print_prop_at_index(db(), f, 2); });
  EXPECT_NE(one.find("  [CTL            False          1      N/A]\n"), std::string::npos) << one;
  EXPECT_NE(one.find("  [Quantitative   Infinite       N/A    N/A]\n"), std::string::npos) << one;
  std::string xml = printed([&](FILE *f) { PropDb_show_property(db(), false, PROPDB_PRINT_FMT_XML, Prop_NoType, Prop_NoStatus, 0, f); });
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\n<properties xmlns=\"", 0), 0u) << xml;
  // The entry of property 0 runs straight into the closing tag of the list, which shows that index
  // 0 selected that property alone. A missing name gives an empty element here, not N/A.
  EXPECT_NE(xml.find("  <property>\n    <name></name>\n    <index>0</index>\n    <formula><![CDATA[\nAG x \n]]>\n"
                     "</formula>\n    <type>CTL</type>\n    <status>FALSE</status>\n    <bound>-1</bound>\n"
                     "    <trace>1</trace>\n </property>\n\n</properties>\n"),
            std::string::npos)
      << xml;
  // The format comes back after the listing.
  EXPECT_EQ(PropDb_get_print_fmt(db()), PROPDB_PRINT_FMT_TABULAR);
  PropDb_clean(db());
  EXPECT_NE(printed([&](FILE *f) { PropDb_show_property(db(), false, PROPDB_PRINT_FMT_TABULAR, Prop_NoType, Prop_NoStatus, -1, f); })
                .find("The properties DB is empty.\n"),
            std::string::npos);
}

TEST_F(PropDbTest, PrintMethodsAndTruncation)
{
  boolean("x");
  node_ptr conj = atom("x");
  // Twelve rounds nest thirteen copies of x, enough for the printed formula to pass the truncation
  // limit.
  for (int i = 0; i < 12; ++i) conj = node(AND, conj, atom("x"));
  Prop_ptr p = Prop_create_partial(env, node(CONTEXT, nullptr, conj), Prop_Invar);
  const std::string full = printed([&](FILE *f) { Prop_print(p, f, PROP_PRINT_FMT_FORMULA); });
  const std::string cut = printed([&](FILE *f) { Prop_print(p, f, PROP_PRINT_FMT_FORMULA_TRUNC); });
  // A shorter formula would make the next comparison meaningless. The cut form keeps 40 characters
  // and adds a six-character mark, 46 in all.
  ASSERT_GT(full.size(), 41u);
  EXPECT_EQ(cut, full.substr(0, 40) + " [...]");
  // Unnamed and unstored: the name and index methods fall back to the cut form.
  EXPECT_EQ(printed([&](FILE *f) { Prop_print(p, f, PROP_PRINT_FMT_NAME); }), cut);
  // The fallback has to be tested before this line, because from now on the index method has a
  // number to print. The name is set last for the same reason.
  Prop_set_index(p, 7);
  EXPECT_EQ(printed([&](FILE *f) { Prop_print(p, f, PROP_PRINT_FMT_INDEX); }), "[7] ");
  Prop_set_name(p, atom("nm"));
  EXPECT_EQ(printed([&](FILE *f) { Prop_print(p, f, PROP_PRINT_FMT_NAME); }), "'nm'");
  Prop_destroy(p);
}

TEST_F(PropDbTest, CdataSectionIsSplitAtItsTerminator)
{
  boolean("x");
  // A name printed inside the formula carries "]]>".
  Prop_ptr p = Prop_create_partial(env, node(CONTEXT, nullptr, node(AG, atom("a]]>b"))), Prop_Ctl);
  std::string xml = printed([&](FILE *f) { Prop_print_db(p, f, PROPDB_PRINT_FMT_XML); });
  // The terminator is cut after its two brackets: the first section ends with "a]]", a new one
  // opens and starts with ">b". A reader that joins both sections gets "a]]>b" back.
  EXPECT_NE(xml.find("AG a]]]]><![CDATA[>b"), std::string::npos) << xml;
  Prop_destroy(p);
}

TEST_F(PropDbTest, IndicesFromText)
{
  boolean("x");
  // Six properties make 0 to 5 the valid indices, the range quoted in the messages below.
  node_ptr ctl = list({prop(SPEC, node(AG, atom("x"))), prop(SPEC, node(EF, atom("x"))),
                       prop(SPEC, node(EX, atom("x"))), prop(SPEC, node(AX, atom("x"))),
                       prop(SPEC, node(AF, atom("x"))), prop(SPEC, node(EG, atom("x")))});
  ASSERT_EQ(PropDb_fill(db(), table(), ctl, nullptr, nullptr, nullptr, nullptr), 0) << err();
  // "2x" fails as a whole despite its leading digit, 6 is the first index past the end, and "-1"
  // is an integer but out of range. Since -1 is also the failure result, the message tells the
  // cases apart.
  struct Case {
    const char *text;
    int index;
    const char *message;
  } cases[] = {{"3", 3, ""},
               {"2x", -1, "Error: property index \"2x\" is not a valid value (must be integer).\n"},
               {"6", -1, "Error: property index \"6\" is not valid (must be in the range [0,5]).\n"},
               {"-1", -1, "Error: property index \"-1\" is not valid (must be in the range [0,5]).\n"}};
  for (const Case &c : cases) {
    // The error text accumulates over the cases, so its length beforehand marks where this case's
    // message begins.
    const size_t before = err().size();
    EXPECT_EQ(PropDb_get_prop_index_from_string(db(), c.text), c.index) << c.text;
    EXPECT_EQ(err().substr(before), c.message);
  }
  ErrorMgr_ptr em = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // The range includes both ends: 1, 2, 3 and then 5 give four members, and 4 is left out.
  Set_t set = PropDb_get_props_at_indices(db(), em, "1-3,5");
  EXPECT_EQ(Set_GiveCardinality(set), 4u);
  EXPECT_FALSE(Set_IsMember(set, reinterpret_cast<Set_Element_t>(PropDb_get_prop_at_index(db(), 4))));
  // The caller releases the set; the properties in it still belong to the database.
  Set_ReleaseSet(set);
  // Unlike the single-index function, this one raises an error for bad input. A range whose start
  // is above its end is refused, not read as empty.
  EXPECT_NE(error_of([&] { PropDb_get_props_at_indices(db(), em, "3-1"); }).find("Range error: 3-1"), std::string::npos);
  EXPECT_NE(error_of([&] { PropDb_get_props_at_indices(db(), em, "6"); })
                .find("Property index 6 is not valid (must be in the range [0,5])"),
            std::string::npos);
}

TEST_F(PropDbTest, ConversionToInvariants)
{
  boolean("x");
  boolean("y");
  // A null invar means that no conversion is expected. Only G or AG over a formula without
  // temporal operators converts: G F x still has F inside, EF is not AG, and an invariant is not
  // converted again.
  struct Case {
    Prop_Type type;
    node_ptr body;
    node_ptr invar;
  } cases[] = {{Prop_Ltl, node(G, node(AND, atom("x"), atom("y"))), node(AND, atom("x"), atom("y"))},
               {Prop_Ctl, node(AG, atom("x")), atom("x")},
               {Prop_Ltl, node(G, node(::F, atom("x"))), nullptr},
               {Prop_Ctl, node(EF, atom("x")), nullptr},
               {Prop_Invar, atom("x"), nullptr}};
  for (const Case &c : cases) {
    Prop_ptr p = Prop_create_partial(env, node(CONTEXT, nullptr, c.body), c.type);
    Prop_ptr inv = Prop_convert_to_invar(p);
    if (c.invar == nullptr) {
      EXPECT_EQ(inv, nullptr);
    }
    else {
      ASSERT_NE(inv, nullptr);
      EXPECT_EQ(Prop_get_type(inv), Prop_Invar);
      // The new property belongs to no database, hence index -1, and it is destroyed separately
      // from p.
      EXPECT_EQ(Prop_get_index(inv), -1);
      // The context node is kept around the stripped body. Printed forms are compared, so the two
      // nodes need not be the same object.
      EXPECT_EQ(text(Prop_get_expr(inv)), text(node(CONTEXT, nullptr, c.invar)));
      Prop_destroy(inv);
    }
    Prop_destroy(p);
  }
}

TEST_F(PropDbTest, CheckingOnlyUncheckedProperties)
{
  boolean("x");
  Prop_ptr p = Prop_create_partial(env, node(CONTEXT, nullptr, node(AG, atom("x"))), Prop_Ctl);
  Prop_set_status(p, Prop_True);
  Prop_verify(p);  // nothing to do
  EXPECT_EQ(Prop_get_status(p), Prop_True);
  // The copy takes over the status and shares the expression node, but it is a property of its own
  // and needs its own destroy.
  Prop_ptr copy = Prop_copy(p);
  EXPECT_EQ(Prop_get_status(copy), Prop_True);
  EXPECT_EQ(Prop_get_expr(copy), Prop_get_expr(p));
  EXPECT_EQ(Prop_check_type(copy, Prop_Ctl), 0);
  const size_t before = err().size();
  // A mismatch returns 1 and writes a message with the actual type first and the expected one
  // second; a match returns 0.
  EXPECT_EQ(Prop_check_type(copy, Prop_Ltl), 1);
  EXPECT_EQ(err().substr(before), "Error: specified property type is CTL, but type LTL was expected.\n");
  Prop_destroy(copy);
  Prop_destroy(p);
}

}  // namespace
}  // namespace qorvy_test
