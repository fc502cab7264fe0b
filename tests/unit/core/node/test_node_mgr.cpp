// Hash-consing, allocation and the cons-list helpers of the node manager.
#include "core/node/NodeMgr_private.h"
#include "core/node/MasterNodeWalker.h"
#include "node_env.h"

#include <algorithm>
#include <vector>

namespace qorvy_test {
namespace {

using NodeMgrTest = NodeEnv;

// Pointer equality stands in for structural equality among shared nodes: asking twice for the same
// type, left and right child gives the same address. Changing the type or swapping the children
// gives a different one.
TEST_F(NodeMgrTest, EqualTriplesGiveOneSharedRecord)
{
  node_ptr a = atom("a");
  EXPECT_EQ(node(AND, a, num(3)), node(AND, a, num(3)));
  EXPECT_NE(node(AND, a, num(3)), node(OR, a, num(3)));
  EXPECT_NE(node(AND, a, num(3)), node(AND, num(3), a));

  // A private record never stands for its shared twin, even with equal fields. NodeMgr_find_atom
  // leads from the private copy to the shared record of the same triple, and maps null to null.
  node_ptr copy = priv(AND, a, num(3));
  EXPECT_NE(copy, node(AND, a, num(3)));
  EXPECT_EQ(NodeMgr_find_atom(nodes(), copy), node(AND, a, num(3)));
  EXPECT_EQ(NodeMgr_find_atom(nodes(), nullptr), nullptr);
}

TEST_F(NodeMgrTest, SharedNodeKeepsLineOfCreationAndZeroExtra)
{
  // The global line number is read when a record is created. The second request for the atom is a
  // hit, so the node keeps 7 although the global is 9 by then, while the new private NOT gets 9.
  // An explicit line, 42 here, overrides the global.
  tamrix_yylineno = 7;
  node_ptr n = atom("lined");
  tamrix_yylineno = 9;
  EXPECT_EQ(atom("lined"), n);
  EXPECT_EQ(node_get_lineno(n), 7);
  EXPECT_EQ(n->extra, nullptr);
  EXPECT_EQ(node_get_lineno(priv(NOT, n)), 9);
  EXPECT_EQ(node_get_lineno(NodeMgr_new_lined_node(nodes(), NOT, n, nullptr, 42)), 42);
}

TEST_F(NodeMgrTest, NullChildrenHashToThirtyOnePlusType)
{
  NodeMgr_ptr m = nodes();
  for (int type : {TRUE, FALSE, BOOLEAN, INTEGER}) {
    node_ptr n = node(type, nullptr, nullptr);
    bool found = false;
    // With both children null the bucket index is 31 plus the type, so the chain can be read
    // directly. The whole chain is searched because other nodes may hash to the same bucket.
    for (node_ptr p = m->buckets[31 + type]; p != nullptr; p = p->link) {
      found = found || p == n;
    }
    EXPECT_TRUE(found) << type;
  }
}

TEST_F(NodeMgrTest, HitMovesOnePlaceTowardsTheChainHead)
{
  NodeMgr_ptr m = nodes();
  // 4 * 49157 is a multiple of the table size: both land in one bucket.
  node_ptr first = num(5);
  node_ptr second = num(5 + 49157);
  const uint32_t b = node_hash(NUMBER, NODE_FROM_INT(5), nullptr, m->bucket_count);
  // This has to hold before the chain is read: the two keys collide only while the table has a
  // size that divides their distance, so a grown table would make the checks below meaningless.
  ASSERT_EQ(b, node_hash(NUMBER, NODE_FROM_INT(5 + 49157), nullptr, m->bucket_count));
  // A new record goes in at the head, giving second, first. The hit on first then swaps it with
  // its predecessor, giving first, second.
  EXPECT_EQ(m->buckets[b], second);
  EXPECT_EQ(num(5), first);
  EXPECT_EQ(m->buckets[b], first);
  EXPECT_EQ(m->buckets[b]->link, second);
}

TEST_F(NodeMgrTest, FreeingSharedNodeLeavesItInTheTable)
{
  node_ptr shared = node(NOT, atom("x"));
  NodeMgr_free_node(nodes(), shared);
  // Had the shared record gone to the free list, these allocations could take it and overwrite its
  // fields while the table still linked to it.
  node_ptr fresh = priv(NOT, atom("y"));
  EXPECT_NE(fresh, shared);
  EXPECT_EQ(node(NOT, atom("x")), shared);
  EXPECT_EQ(node_get_type(shared), NOT);
}

TEST_F(NodeMgrTest, FreedPrivateRecordIsTheNextHandedOut)
{
  NodeMgr_ptr m = nodes();
  // Made before the free below, since creating the atom afterwards could itself take the freed
  // record.
  node_ptr q = atom("q");
  node_ptr p = priv(CONS, nullptr, nullptr);
  const uint64_t allocated = m->allocated;
  NodeMgr_free_node(m, p);
  EXPECT_EQ(priv(CONS, q, nullptr), p);
  // The counter rises for a reused record too, and freeing does not lower it.
  EXPECT_EQ(m->allocated, allocated + 1);
}

TEST_F(NodeMgrTest, ChunksHoldTheirRecordsInAddressOrder)
{
  NodeMgr_ptr m = NodeMgr_create(env);
  node_ptr prev = NodeMgr_new_node(m, CONS, nullptr, nullptr);
  // Together with the record made above, the loop brings the total to NODE_MEM_CHUNK - 1. Memory
  // in use is still one chunk then, and one further request adds the second.
  for (int i = 1; i < NODE_MEM_CHUNK - 1; ++i) {
    node_ptr n = NodeMgr_new_node(m, CONS, nullptr, nullptr);
    ASSERT_EQ(n, prev + 1);
    prev = n;
  }
  EXPECT_EQ(m->memused, sizeof(struct node_TAG) * NODE_MEM_CHUNK);
  NodeMgr_new_node(m, CONS, nullptr, nullptr);
  EXPECT_EQ(m->memused, 2 * sizeof(struct node_TAG) * NODE_MEM_CHUNK);
  NodeMgr_destroy(m);
}

TEST_F(NodeMgrTest, TableGrowsPastLoadAndKeepsEveryNode)
{
  NodeMgr_ptr m = NodeMgr_create(env);
  std::vector<node_ptr> made;
  // 0.85 * 49157 is 41783.45, so 41784 nodes are the first count past the limit.
  const int limit = 41784;  // first count above 0.85 of 49157 buckets
  for (int i = 0; i < limit; ++i) {
    made.push_back(NodeMgr_find_node(m, NUMBER, NODE_FROM_INT(i), nullptr));
  }
  EXPECT_EQ(m->hashed, (uint64_t)limit);
  EXPECT_EQ(m->bucket_count, 49157u);

  // The load is checked on entry to a lookup, not after an insertion. The table therefore stays at
  // 49157 buckets with 41784 nodes in it, and the next call grows it even though it is a hit.
  EXPECT_EQ(NodeMgr_find_node(m, NUMBER, NODE_FROM_INT(0), nullptr), made[0]);
  EXPECT_EQ(m->bucket_count, 98317u);
  EXPECT_EQ(m->prime_idx, 2);
  for (int i = 0; i < limit; ++i) {
    // Growth relinks the existing records instead of copying them, so pointers held by callers
    // stay valid. These lookups are all hits and leave the hashed count unchanged.
    ASSERT_EQ(NodeMgr_find_node(m, NUMBER, NODE_FROM_INT(i), nullptr), made[i]);
  }
  EXPECT_EQ(m->hashed, (uint64_t)limit);
  for (uint32_t b = 0; b < m->bucket_count; ++b) {
    for (node_ptr p = m->buckets[b]; p != nullptr; p = p->link) {
      ASSERT_EQ(node_hash(p->type, p->left, p->right, m->bucket_count), b);
    }
  }
  NodeMgr_destroy(m);
}

TEST_F(NodeMgrTest, VerboseGrowthAndRegistrationAreLogged)
{
  ASSERT_TRUE(set_verbose_level(opts, 9));
  ::testing::internal::CaptureStderr();
  NodeMgr_ptr m = NodeMgr_create(env);
  // The bound is inclusive: 41784 insertions pass the load limit and one more lookup triggers the
  // growth message.
  for (int i = 0; i <= 41784; ++i) NodeMgr_find_node(m, NUMBER, NODE_FROM_INT(i), nullptr);
  MasterNodeWalker_ptr master = MasterNodeWalker_create(env);
  MasterNodeWalker_register_walker(master, NodeWalker_create(env, "logged", 4000, 3, true));
  std::fflush(stderr);
  const std::string log = ::testing::internal::GetCapturedStderr();
  set_verbose_level(opts, 0);
  EXPECT_NE(log.find("Node: Reallocating buckets... Done. Size is now 98317\n"),
            std::string::npos)
      << log;
  // The range is first kind plus count minus one: 4000 + 3 - 1 = 4002.
  EXPECT_NE(log.find("Created walker 'logged' to handle nodes from 4000 to 4002 (and NULL "
                     "nodes)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("MasterNodeWalker: registering walker 'logged'... ok\n"),
            std::string::npos)
      << log;
  MasterNodeWalker_destroy(master);
  NodeMgr_destroy(m);
}

TEST_F(NodeMgrTest, Predicates)
{
  struct Row {
    int type;
    bool leaf, symbol, relation, temporal;
  };
  // T and V count as binary temporal in the kind groups, yet Node_is_temporal_op rejects them;
  // MINU is rejected as well, while ABU is accepted.
  const Row rows[] = {
      {FAILURE, true, false, false, false}, {NUMBER, true, false, false, false},
      {NUMBER_EXP, true, false, false, false}, {ATOM, false, true, false, false},
      {DOT, false, true, false, false},     {BIT, false, true, false, false},
      {ARRAY, false, true, false, false},   {EQUAL, false, false, true, false},
      {GE, false, false, true, false},      {EU, false, false, false, true},
      {ABU, false, false, false, true},     {U, false, false, false, true},
      {O, false, false, false, true},       {EBF, false, false, false, true},
      {MINU, false, false, false, false},   {T, false, false, false, false},
      {V, false, false, false, false},      {AND, false, false, false, false},
  };
  for (const Row &r : rows) {
    // The children are null, so the predicates must decide from the type alone.
    node_ptr n = priv(r.type, nullptr, nullptr);
    EXPECT_EQ(node_is_leaf(n), r.leaf) << r.type;
    EXPECT_EQ(Node_is_symbol(n), r.symbol) << r.type;
    EXPECT_EQ(Node_is_relation(n), r.relation) << r.type;
    EXPECT_EQ(Node_is_temporal_op(n), r.temporal) << r.type;
  }
  EXPECT_EQ(Node_find_boolean_type(nodes()), node(BOOLEAN, nullptr));
  EXPECT_EQ(Node_find_integer_type(nodes()), node(INTEGER, nullptr));
  EXPECT_EQ(Node_find_real_type(nodes()), node(REAL, nullptr));
  EXPECT_EQ(Node_find_error_type(), nullptr);
}

// Cons lists ------------------------------------------------------------

class ConsListTest : public NodeEnv {
 public:
  node_ptr list(std::initializer_list<node_ptr> elems)
  {
    node_ptr res = nullptr;
    std::vector<node_ptr> v(elems);
    // Cons prepends, so the elements are taken from the back to keep their order. An empty
    // initializer gives null, the empty list.
    for (auto it = v.rbegin(); it != v.rend(); ++it) res = NodeMgr_cons(nodes(), *it, res);
    return res;
  }
  std::vector<node_ptr> elems(node_ptr l)
  {
    std::vector<node_ptr> v;
    for (; l != nullptr; l = cdr(l)) v.push_back(car(l));
    return v;
  }
};

TEST_F(ConsListTest, BuildersKeepOrder)
{
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d");
  node_ptr l = list({a, b, c, d});
  using V = std::vector<node_ptr>;
  // Positions count from one: a and c are the odd elements, b and d the even ones.
  EXPECT_EQ(elems(odd_elements(nodes(), l)), (V{a, c}));
  EXPECT_EQ(elems(even_elements(nodes(), l)), (V{b, d}));
  EXPECT_EQ(elems(reverse_ns(nodes(), l)), (V{d, c, b, a}));
  // reverse_ns must leave its argument intact, and the checks below go on using the same list.
  EXPECT_EQ(elems(l), (V{a, b, c, d}));
  EXPECT_EQ(elems(copy_list(nodes(), l)), (V{a, b, c, d}));
  EXPECT_EQ(elems(append_ns(nodes(), list({a}), list({b, c}))), (V{a, b, c}));
  // The first list is taken away from the second, so an empty first list removes nothing.
  EXPECT_EQ(elems(node_subtract(nodes(), list({b, d}), l)), (V{a, c}));
  EXPECT_EQ(elems(node_subtract(nodes(), nullptr, l)), (V{a, b, c, d}));
  EXPECT_EQ(elems(Node_conslist_add(nodes(), list({b}), a)), (V{a, b}));
  EXPECT_EQ(llength(l), 4);
  EXPECT_EQ(last(l), d);
  EXPECT_TRUE(in_list(c, l));
  EXPECT_FALSE(in_list(atom("e"), l));
  EXPECT_TRUE(Node_is_conslist(l));
  EXPECT_TRUE(Node_is_conslist(nullptr));
  // The first cell is a CONS and the second is not, so the check has to follow the chain past its
  // head.
  EXPECT_FALSE(Node_is_conslist(priv(CONS, a, priv(AND, b, nullptr))));
}

TEST_F(ConsListTest, DestructiveHelpers)
{
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  using V = std::vector<node_ptr>;
  // These helpers may relink the cells they are given, so each call gets a list of its own.
  EXPECT_EQ(elems(reverse(list({a, b, c}))), (V{c, b, a}));
  EXPECT_EQ(elems(append(list({a}), list({b, c}))), (V{a, b, c}));
  node_ptr tail = list({b});
  EXPECT_EQ(append(nullptr, tail), tail);

  node_ptr x = a, y = b;
  swap_nodes(&x, &y);
  EXPECT_EQ(x, b);
  EXPECT_EQ(y, a);
}

TEST_F(ConsListTest, RemoveTakesEveryOccurrenceAndConsumesTheList)
{
  node_ptr a = atom("a"), b = atom("b");
  node_ptr l = list({a, b, a, a, b});
  std::vector<node_ptr> old_cells;
  // Cell addresses are noted beforehand, because the list must not be read once the removal has
  // consumed it.
  for (node_ptr p = l; p != nullptr; p = cdr(p)) old_cells.push_back(p);
  node_ptr res = Node_conslist_remove(nodes(), l, a);
  EXPECT_EQ(elems(res), (std::vector<node_ptr>{b, b}));
  // The argument's cells went back to the free list: the next cell is one.
  node_ptr cell = NodeMgr_cons(nodes(), a, nullptr);
  EXPECT_NE(std::find(old_cells.begin(), old_cells.end(), cell), old_cells.end());
}

// Null on a mismatch makes the result show whether both lists were walked in step.
node_ptr pair_up(node_ptr x, node_ptr y) { return x == y ? x : nullptr; }

TEST_F(ConsListTest, MapsRunAlongTheFirstList)
{
  node_ptr a = atom("a"), b = atom("b");
  // The second list is longer; its third element is ignored and the result has two elements.
  node_ptr res = map2(nodes(), pair_up, list({a, b}), list({a, b, a}));
  EXPECT_EQ(elems(res), (std::vector<node_ptr>{a, b}));
  res = map(nodes(), [](node_ptr n) { return n; }, list({b, a}));
  EXPECT_EQ(elems(res), (std::vector<node_ptr>{b, a}));
  int calls = 0;
  // The counter travels through the untyped parameter, as a lambda with captures would not convert
  // to a plain function pointer.
  res = map_param(
      nodes(), [](node_ptr n, void *p) { ++*(int *)p; return n; }, list({a, b}),
      &calls);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(llength(res), 2);
}

}  // namespace
}  // namespace qorvy_test
