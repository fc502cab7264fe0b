// The flat hierarchy: constraints keyed by the time frame they constrain,
// constant constraints, the bit-selection report, merging (also when the
// other's lazy computation fails), the dependency order of the assigned
// variables and the type check.
#include <string>
#include <unordered_map>
#include <vector>

#include "compile_fixture.h"
#include "core/compile/FlatHierarchy.h"

namespace qorvy_test {
namespace {

// Builds flat hierarchies over the environment's symbol table and checks what their lookups,
// merges, copies and ordering return. Expected results are built with the same node helpers and
// compared as pointers, which works because building an equal expression again gives the same
// node. Hierarchies from make() are owned by the list made and live until TearDown, so a test can
// drop its pointers at any time, even after a failed assertion.
class FlatHierarchyTest : public CompileEnv {
 protected:
  void TearDown() override
  {
    // The hierarchies go before the base environment, which they were created over:
    // CompileEnv::TearDown has to come last.
    for (FlatHierarchy_ptr fh : made) FlatHierarchy_destroy(fh);
    CompileEnv::TearDown();
  }
  FlatHierarchy_ptr make()
  {
    // The vector takes ownership at once. A hierarchy obtained in another way, such as a copy,
    // must be pushed by hand or it leaks.
    made.push_back(FlatHierarchy_create(table()));
    return made.back();
  }
  node_ptr next(node_ptr v) { return node(NEXT, v); }
  node_ptr init(node_ptr v) { return node(SMALLINIT, v); }
  std::vector<FlatHierarchy_ptr> made;
};

TEST_F(FlatHierarchyTest, ConstraintsAreKeyedByTheFrameTheyConstrain)
{
  node_ptr x = boolean("x"), y = boolean("y");
  FlatHierarchy_ptr fh = make();
  node_ptr both = node(EQUAL, x, y);
  node_ptr only_x = node(NOT, x);
  // x occurs in both conjuncts and y in the first alone, so the lookup for x gives the whole
  // conjunction back in its order, while the lookup for y gives just the equality.
  FlatHierarchy_set_invar(fh, node(AND, both, only_x));
  // Only next(y) occurs, but the conjunct constrains the step of x too.
  node_ptr step = node(EQUAL, next(y), x);
  FlatHierarchy_set_trans(fh, step);
  node_ptr constant = node(EQUAL, num(1), num(2));
  // The three conjuncts of INIT take three ways: TRUE is dropped, 1 = 2 names no symbol and goes
  // under INIT, and x = TRUE goes under init(x).
  FlatHierarchy_set_init(fh, node(AND, node(AND, T(), constant), node(EQUAL, x, T())));

  EXPECT_EQ(FlatHierarchy_lookup_constrains(fh, x), node(AND, both, only_x));
  EXPECT_EQ(FlatHierarchy_lookup_constrains(fh, y), both);
  EXPECT_EQ(FlatHierarchy_lookup_constrains(fh, next(x)), step);
  EXPECT_EQ(FlatHierarchy_lookup_constrains(fh, next(y)), step);
  EXPECT_EQ(FlatHierarchy_lookup_constrains(fh, init(x)), node(EQUAL, x, T()));
  EXPECT_EQ(FlatHierarchy_lookup_constrains(fh, init(y)), nullptr);
  // The TRUE conjunct is skipped, the symbol-free one kept apart.
  EXPECT_EQ(FlatHierarchy_lookup_constant_constrains(fh, INIT), constant);
  EXPECT_EQ(FlatHierarchy_lookup_constant_constrains(fh, INVAR), nullptr);

  // The same INIT keeps what was computed; appending TRUE changes nothing.
  FlatHierarchy_set_init(fh, FlatHierarchy_get_init(fh));
  FlatHierarchy_add_init(fh, T());
  EXPECT_EQ(FlatHierarchy_lookup_constrains(fh, init(x)), node(EQUAL, x, T()));

  // Adding to a section that was never set must store the expression itself, not a conjunction
  // with TRUE or null.
  FlatHierarchy_ptr empty = make();
  FlatHierarchy_add_trans(empty, step);
  EXPECT_EQ(FlatHierarchy_get_trans(empty), step);
}

TEST_F(FlatHierarchyTest, AssignmentsOfBitSelectionsAreRefused)
{
  node_ptr w = uword("w", 4);
  FlatHierarchy_ptr fh = make();
  FlatHierarchy_insert_assign(fh, w, word(3, 4));
  // A second assignment replaces the first.
  FlatHierarchy_insert_assign(fh, w, word(5, 4));
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, w), word(5, 4));
  node_ptr selection = node(BIT_SELECTION, w, node(COLON, num(1), num(0)));
  // The refusal covers the selection as a current-state key and inside next(), and the message has
  // to print the key exactly as it was asked for.
  for (node_ptr key : {selection, next(selection)}) {
    std::string text = error_of([&] { FlatHierarchy_lookup_assign(fh, key); });
    // The local string text hides the fixture's text() helper here, hence the explicit this->.
    EXPECT_NE(text.find("Bit selection '" + this->text(key) + "':\n"
                        "Error: Current version does not support assignment of bit selections.\n"),
              std::string::npos)
        << text;
  }
}

TEST_F(FlatHierarchyTest, MergingKeepsBothNamesAndTheOthersAssignments)
{
  node_ptr x = boolean("x"), y = boolean("y");
  node_ptr p1 = atom("p1"), p2 = atom("p2");
  FlatHierarchy_ptr self = make(), other = make();
  EXPECT_TRUE(FlatHierarchy_add_property_name(self, p1));
  // The second insertion of a name returns false. The checks after the merge use that return value
  // as a membership test: false there means the name is already in.
  EXPECT_FALSE(FlatHierarchy_add_property_name(self, p1));
  EXPECT_TRUE(FlatHierarchy_add_property_name(other, p2));
  FlatHierarchy_add_var(self, x);
  FlatHierarchy_add_var(other, x);
  FlatHierarchy_add_var(other, y);
  FlatHierarchy_insert_assign(self, next(x), x);
  // Both hierarchies assign next(x), to x here and to y in the other, so the merge has a conflict
  // to settle. The lookup after it expects y: the merged-in value replaces the receiver's.
  FlatHierarchy_insert_assign(other, next(x), y);
  FlatHierarchy_set_invar(other, node(EQUAL, x, y));
  node_ptr ctx = nullptr;
  // Each entry pairs a module context with its assignments, and a null context is the top module.
  // Both hierarchies use it, so the merge must find the matching entry and extend it instead of
  // adding a second one.
  FlatHierarchy_set_assign(self, list({node(CONS, ctx, node(EQDEF, next(x), x))}));
  FlatHierarchy_set_assign(other, list({node(CONS, ctx, node(EQDEF, next(x), y))}));

  // The receiver's own constraints are up to date: the merge adds the
  // other's to them.
  FlatHierarchy_calculate_vars_constrains(self);
  FlatHierarchy_mergeinto(self, other);
  EXPECT_EQ(FlatHierarchy_lookup_assign(self, next(x)), y);
  EXPECT_FALSE(FlatHierarchy_add_property_name(self, p1));
  EXPECT_FALSE(FlatHierarchy_add_property_name(self, p2));
  EXPECT_TRUE(Set_IsMember(FlatHierarchy_get_vars(self), y));
  EXPECT_EQ(FlatHierarchy_get_invar(self), node(EQUAL, x, y));
  EXPECT_EQ(FlatHierarchy_lookup_constrains(self, y), node(EQUAL, x, y));
  // The top module's assignments are conjoined in one entry.
  node_ptr assign = FlatHierarchy_get_assign(self);
  // The entry may stand anywhere in the list, so the loop looks through it all. The order inside
  // the conjunction does matter: the receiver's equation comes first, then the other's.
  bool found = false;
  for (node_ptr l = assign; l != nullptr; l = cdr(l))
    if (cdr(car(l)) == node(AND, node(EQDEF, next(x), x), node(EQDEF, next(x), y))) found = true;
  EXPECT_TRUE(found);
}

TEST_F(FlatHierarchyTest, AFailingMergeLeavesTheReceiverAsItWas)
{
  node_ptr x = boolean("x");
  FlatHierarchy_ptr self = make(), other = make();
  node_ptr invar = node(NOT, x);
  FlatHierarchy_set_invar(self, invar);
  FlatHierarchy_add_var(self, x);
  // The name and the variable are put in the other hierarchy so that a merge which copied them
  // before failing would leave traces in the receiver.
  FlatHierarchy_add_property_name(other, atom("p"));
  FlatHierarchy_add_var(other, var("nowhere"));
  // The other's constraints mention a name the table does not know.
  FlatHierarchy_set_invar(other, node(AND, x, var("nowhere")));
  EXPECT_TRUE(fails([&] { FlatHierarchy_mergeinto(self, other); }));
  EXPECT_EQ(FlatHierarchy_get_invar(self), invar);
  // One member means that x is still there and the undeclared name was not added.
  EXPECT_EQ(Set_GiveCardinality(FlatHierarchy_get_vars(self)), 1u);
  // A true result shows that the merge had not left p behind. The call itself inserts p, so it has
  // to stay the last check on names.
  EXPECT_TRUE(FlatHierarchy_add_property_name(self, atom("p")));
}

TEST_F(FlatHierarchyTest, OrderedVariablesComeBeforeTheKeysThatReadThem)
{
  FlatHierarchy_ptr none = make();
  NodeList_ptr empty = FlatHierarchy_get_ordered_vars(none, nullptr);
  EXPECT_EQ(NodeList_get_length(empty), 0);
  NodeList_destroy(empty);

  // A chain long enough to overflow a recursive search: x0 := x1, x1 := x2...
  const int n = 20000;
  std::vector<node_ptr> xs;
  // The loop runs to n inclusive because the last assignment, x(n-1) := xn, reads one variable
  // more than there are assignments in the chain.
  for (int i = 0; i <= n; ++i) xs.push_back(integer(("x" + std::to_string(i)).c_str()));
  FlatHierarchy_ptr fh = make();
  for (int i = 0; i < n; ++i) FlatHierarchy_insert_assign(fh, xs[i], xs[i + 1]);
  // This would close a cycle if next(xn) and xn were the same key. As they are distinct, an order
  // still exists: xn, x(n-1), ..., x0, next(xn).
  FlatHierarchy_insert_assign(fh, next(xs[n]), xs[0]);
  hash_ptr deps = nullptr;
  NodeList_ptr order = FlatHierarchy_get_ordered_vars(fh, &deps);
  std::unordered_map<node_ptr, int> position;
  int p = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(order); !ListIter_is_end(it); it = ListIter_get_next(it))
    position[NodeList_get_elem_at(order, it)] = p++;
  for (int i = 0; i < n; ++i) {
    // The presence check comes first because operator[] on the map would insert position 0 for a
    // missing variable and could make the comparison pass or fail for the wrong reason.
    ASSERT_TRUE(position.count(xs[i]) && position.count(xs[i + 1])) << i;
    EXPECT_LT(position[xs[i + 1]], position[xs[i]]) << i;
  }
  EXPECT_LT(position[xs[0]], position[next(xs[n])]);
  // The graph: x1 is read by the keys x0 and next(x0).
  Set_t readers = static_cast<Set_t>(find_assoc(deps, xs[1]));
  EXPECT_TRUE(Set_IsMember(readers, xs[0]));
  EXPECT_TRUE(Set_IsMember(readers, next(xs[0])));
  NodeList_destroy(order);
  // The caller owns the graph: the reader set stored under each key is released before the table
  // that holds them is freed.
  st_generator *gen = st_init_gen(deps);
  void *key;
  void *value;
  while (st_gen(gen, &key, &value)) Set_ReleaseSet(static_cast<Set_t>(value));
  st_free_gen(gen);
  free_assoc(deps);
}

TEST_F(FlatHierarchyTest, CopiesShareSectionsAndOwnTheirAssociations)
{
  node_ptr x = boolean("x");
  FlatHierarchy_ptr fh = make();
  FlatHierarchy_set_invar(fh, node(NOT, x));
  FlatHierarchy_insert_assign(fh, x, T());
  FlatHierarchy_ptr copy = FlatHierarchy_copy(fh);
  made.push_back(copy);
  EXPECT_EQ(FlatHierarchy_get_invar(copy), FlatHierarchy_get_invar(fh));
  // The copy's x becomes FALSE while the original keeps TRUE, which would fail if the two shared
  // one association table.
  FlatHierarchy_insert_assign(copy, x, F());
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, x), T());
  EXPECT_EQ(FlatHierarchy_lookup_assign(copy, x), F());
}

TEST_F(FlatHierarchyTest, TypeCheckReportsAViolation)
{
  node_ptr x = boolean("x");
  FlatHierarchy_ptr fh = make();
  FlatHierarchy_set_invar(fh, node(NOT, x));
  EXPECT_FALSE(fails([&] { FlatHierarchy_type_check(fh); }));
  // Replacing INVAR by a sum over the boolean x makes the same hierarchy fail, so the check has to
  // look at the current section and not at its earlier verdict.
  FlatHierarchy_set_invar(fh, node(PLUS, x, num(1)));
  std::string text = error_of([&] { FlatHierarchy_type_check(fh); });
  EXPECT_NE(text.find("Type System Violation detected"), std::string::npos) << text;
}

}  // namespace
}  // namespace qorvy_test
