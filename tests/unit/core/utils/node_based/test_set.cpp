// Sets of nodes: order, the update rule on frozen sets, and the set
// operations in the orders they promise.
#include "../../node/node_env.h"
#include "core/node/node_containers.h"

#include <vector>

namespace qorvy_test {
namespace {

// Fixture that also carries the ownership convention of these tests. An operation takes over its
// first set and the caller goes on with the returned one, while the second operand stays with the
// caller, which is what tmp() is for.
class SetTest : public NodeEnv {
 public:
  Set_t make(std::initializer_list<node_ptr> elems)
  {
    Set_t s = Set_MakeEmpty();
    // The returned set must replace the old pointer: adding to the empty set, which is null, has
    // to give a new one. A repeated element keeps its first position.
    for (node_ptr e : elems) s = Set_AddMember(s, e);
    return s;
  }
  // Lists the members in iteration order, so comparing the vectors checks order as well as
  // content.
  std::vector<node_ptr> members(Set_t s)
  {
    std::vector<node_ptr> v;
    SET_FOREACH(s, it) { v.push_back(Set_GetMember(s, it)); }
    return v;
  }
  // A set used only as the unchanged operand; released after the test.
  Set_t tmp(std::initializer_list<node_ptr> elems)
  {
    Set_t s = make(elems);
    temps.push_back(s);
    return s;
  }
  // The sets are released before the base class takes down the environment their nodes come from.
  void TearDown() override
  {
    for (Set_t s : temps) Set_ReleaseSet(s);
    NodeEnv::TearDown();
  }
  std::vector<Set_t> temps;
  using V = std::vector<node_ptr>;
};

TEST_F(SetTest, AddingKeepsFirstPositionsOnly)
{
  node_ptr a = atom("a"), b = atom("b");
  Set_t s = Set_MakeEmpty();
  EXPECT_TRUE(Set_IsEmpty(s));
  s = Set_AddMember(s, a);
  ASSERT_NE(s, nullptr);
  s = Set_AddMember(s, b);
  s = Set_AddMember(s, a);
  EXPECT_EQ(members(s), (V{a, b}));
  EXPECT_EQ(Set_GiveCardinality(s), 2u);
  EXPECT_FALSE(Set_IsSingleton(s));
  s = Set_RemoveMember(s, a);
  EXPECT_TRUE(Set_IsSingleton(s));
  s = Set_RemoveMember(s, b);
  // Removing the last member gives back null, the empty set, so nothing is left to release.
  EXPECT_EQ(s, nullptr);
}

TEST_F(SetTest, UnionAndIntersectionOrders)
{
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  // Union keeps the order of the first set and appends what is new: {a, b} with {c, a} gives a, b,
  // c.
  Set_t u = Set_Union(make({a, b}), tmp({c, a}));
  EXPECT_EQ(members(u), (V{a, b, c}));
  // Intersection also follows the first set, so {c, b, a} with {a, c} gives c, a.
  Set_t i = Set_Intersection(make({c, b, a}), tmp({a, c}));
  EXPECT_EQ(members(i), (V{c, a}));
  // Results without members are null. The first operand has been consumed in each of these calls,
  // so there is nothing to release.
  EXPECT_EQ(Set_Intersection(make({a}), Set_MakeEmpty()), nullptr);
  EXPECT_EQ(Set_Intersection(make({a}), tmp({b})), nullptr);
  EXPECT_EQ(Set_Difference(make({a}), tmp({a})), nullptr);
  Set_t d = Set_Difference(make({a, b, c}), tmp({b}));
  EXPECT_EQ(members(d), (V{a, c}));
  Set_ReleaseSet(u);
  Set_ReleaseSet(i);
  Set_ReleaseSet(d);
}

TEST_F(SetTest, FrozenSetsAreCopiedOnChange)
{
  node_ptr a = atom("a"), b = atom("b");
  Set_t frozen = Set_Freeze(make({a}));
  EXPECT_TRUE(Set_IsFrozen(frozen));
  Set_t held = Set_Copy(frozen);  // a second reference
  EXPECT_EQ(held, frozen);

  // The frozen set is shared, so the change goes to a new, unfrozen set. The call uses up the
  // reference in held, which must not be released again.
  Set_t changed = Set_AddMember(held, b);
  EXPECT_NE(changed, frozen);
  EXPECT_FALSE(Set_IsFrozen(changed));
  EXPECT_EQ(members(changed), (V{a, b}));
  EXPECT_EQ(members(frozen), (V{a}));
  // Adding a member that is already there changes nothing, so no copy is made and the same frozen
  // set comes back.
  EXPECT_EQ(Set_AddMember(frozen, a), frozen);

  // Joining the empty set with a frozen one returns the frozen set itself with one more reference.
  // That is why both u and frozen are released below.
  Set_t u = Set_Union(Set_MakeEmpty(), frozen);
  EXPECT_EQ(u, frozen);
  Set_ReleaseSet(u);
  Set_ReleaseSet(frozen);
  Set_ReleaseSet(changed);
}

TEST_F(SetTest, Predicates)
{
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  Set_t ab = make({a, b});
  Set_t ba = make({b, a});
  Set_t abc = make({a, b, c});
  EXPECT_TRUE(Set_Contains(ab, Set_MakeEmpty()));
  EXPECT_TRUE(Set_Contains(Set_MakeEmpty(), Set_MakeEmpty()));
  // Equality ignores insertion order, unlike the vector comparisons made through members().
  EXPECT_TRUE(Set_Equals(ab, ba));
  EXPECT_TRUE(Set_Contains(abc, ab));
  EXPECT_FALSE(Set_Contains(ab, abc));
  EXPECT_TRUE(Set_Intersects(ab, abc));
  EXPECT_FALSE(Set_Intersects(ab, Set_MakeEmpty()));
  EXPECT_TRUE(Set_IsMember(ab, a));
  EXPECT_FALSE(Set_IsMember(Set_MakeEmpty(), a));
  // The rest starts at the given position, here the second member, and is a set of its own that
  // needs its own release.
  Set_t rest = Set_GetRest(abc, Set_GetNextIter(Set_GetFirstIter(abc)));
  EXPECT_EQ(members(rest), (V{b, c}));
  for (Set_t s : {ab, ba, abc, rest}) Set_ReleaseSet(s);
}

TEST_F(SetTest, FromUnionExpandsRanges)
{
  // The range gives 3, 4 and 5, and the separate 4 is dropped as a duplicate.
  node_ptr e = node(UNION, node(TWODOTS, num(3), num(5)), num(4));
  Set_t s = Set_MakeFromUnion(nodes(), e);
  EXPECT_EQ(members(s), (V{num(3), num(4), num(5)}));
  // A range whose low end is above its high end is empty rather than an error.
  EXPECT_EQ(Set_MakeFromUnion(nodes(), node(TWODOTS, num(5), num(3))), nullptr);
  EXPECT_EQ(Set_MakeFromUnion(nodes(), nullptr), nullptr);
  // The ends of the integer range do not wrap around.
  Set_t top = Set_MakeFromUnion(nodes(), node(TWODOTS, num(INT32_MAX - 1), num(INT32_MAX)));
  EXPECT_EQ(Set_GiveCardinality(top), 2u);
  // A long union chain does not exhaust the stack.
  node_ptr chain = num(0);
  for (int i = 1; i < 200000; ++i) chain = node(UNION, num(i), chain);
  Set_t big = Set_MakeFromUnion(nodes(), chain);
  EXPECT_EQ(Set_GiveCardinality(big), 200000u);
  for (Set_t x : {s, top, big}) Set_ReleaseSet(x);
}

TEST_F(SetTest, HugeRangeIsReportedNotExpanded)
{
  // The size is computed before expansion and needs more than 32 bits: 2147483647 + 2147483648 + 1
  // = 4294967296.
  node_ptr huge = node(TWODOTS, num(INT32_MIN), num(INT32_MAX));
  Set_t s = reinterpret_cast<Set_t>(1);
  const bool finished = ErrorMgr_protect(errmgr, [&] { s = Set_MakeFromUnion(nodes(), huge); });
  EXPECT_FALSE(finished);
  EXPECT_NE(err().find("4294967296 values, more than the 16777216 a set may hold"),
            std::string::npos)
      << err();
}

TEST_F(SetTest, ConversionsAndPrinting)
{
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  Set_t s = make({a, b, c});
  node_ptr list = Set_Set2Node(s, nodes());
  // The list comes out in reverse: last added c first, a at the end. Building a set from that list
  // therefore reverses the order.
  EXPECT_EQ(car(list), c);
  EXPECT_EQ(car(cdr(cdr(list))), a);
  // Comparing pointers is enough here because building a node twice from the same parts gives the
  // same node.
  EXPECT_EQ(Set_Set2Union(s, nodes()), node(UNION, c, node(UNION, b, a)));
  EXPECT_EQ(Set_Set2List(Set_MakeEmpty()), Set_Set2List(Set_MakeEmpty()));
  EXPECT_TRUE(NodeList_is_empty(Set_Set2List(Set_MakeEmpty())));
  Set_t back = Set_Make(list);
  EXPECT_EQ(members(back), (V{c, b, a}));
  Set_ReleaseSet(back);

  FILE *f = std::tmpfile();
  Set_PrintSet(printer(), f, tmp({a, b}), nullptr, nullptr);
  Set_PrintSet(printer(), f, Set_MakeEmpty(), nullptr, nullptr);
  std::rewind(f);
  char buf[64] = {0};
  size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
  EXPECT_EQ(std::string(buf, n), "{a, b}{}");
  std::fclose(f);
  Set_ReleaseSet(s);
}

}  // namespace
}  // namespace qorvy_test
