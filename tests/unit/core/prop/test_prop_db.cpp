// The property database: filling from the flattened model's lists in the
// order CTL, COMPUTE, LTL, PSL, INVARSPEC, names kept, and a property that
// is not well typed stopping the fill.
#include <string>

#include "../compile/compile_fixture.h"
#include "core/prop/PropDb.h"

namespace qorvy_test {
namespace {

class PropDbTest : public CompileEnv {
 protected:
  PropDb_ptr db() { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
  // A property node of the model: (CONTEXT(Nil, formula) . name).
  node_ptr prop(int kind, node_ptr formula, node_ptr name = nullptr)
  {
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
  ASSERT_EQ(PropDb_fill(db(), table(), ctl, compute, ltl, nullptr, invar), 0) << err();
  ASSERT_EQ(PropDb_get_size(db()), 5);
  const Prop_Type expected[] = {Prop_Ctl, Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Invar};
  for (int i = 0; i < 5; ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db(), i);
    EXPECT_EQ(Prop_get_type(p), expected[i]) << i;
    EXPECT_EQ(Prop_get_index(p), i);
  }
  EXPECT_EQ(Prop_get_name(PropDb_get_prop_at_index(db(), 3)), atom("named"));
  EXPECT_EQ(Prop_get_name(PropDb_get_prop_at_index(db(), 0)), nullptr);
  EXPECT_EQ(PropDb_get_prop_at_index(db(), 5), nullptr);
  PropDb_clean(db());
  EXPECT_EQ(PropDb_get_size(db()), 0);
}

TEST_F(PropDbTest, AnIllTypedPropertyStopsTheFill)
{
  boolean("x");
  node_ptr ctl = list({prop(SPEC, node(AG, atom("x"))), prop(SPEC, node(AG, node(PLUS, atom("x"), num(1))))});
  node_ptr ltl = list({prop(LTLSPEC, node(G, atom("x")))});
  EXPECT_EQ(PropDb_fill(db(), table(), ctl, nullptr, ltl, nullptr, nullptr), 1);
  EXPECT_EQ(PropDb_get_size(db()), 1);
  EXPECT_NE(err().find("is not correct or not well typed.\n"), std::string::npos) << err();
}

TEST_F(PropDbTest, CtlPropertiesOverInputsAreRefused)
{
  input("i");
  node_ptr ctl = list({prop(SPEC, node(AG, atom("i")))});
  std::string text = error_of([&] { PropDb_fill(db(), table(), ctl, nullptr, nullptr, nullptr, nullptr); });
  EXPECT_NE(text.find("Property contains input variables:\n"), std::string::npos) << text;
  EXPECT_EQ(PropDb_get_size(db()), 0);
}

}  // namespace
}  // namespace qorvy_test
