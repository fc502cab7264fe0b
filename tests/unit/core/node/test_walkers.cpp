// Node walkers, their masters and the normalisers.
#include "core/node/MasterNodeWalker.h"
#include "core/node/NodeWalker_private.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "node_env.h"

#include <vector>

namespace qorvy_test {
namespace {

using WalkerTest = NodeEnv;

// The table treats a range as low to low + num - 1. Walker a with 100 and 156 ends at 255 and so
// meets 200, while 100 with 28 ends at 127 and only touches 128. A range of size 0 holds no type,
// so it collides with nothing even when both start at 200.
TEST_F(WalkerTest, RangesCollideWhenTheyOverlap)
{
  struct Row {
    int low1;
    size_t num1;
    int low2;
    size_t num2;
    bool collide;
  };
  const Row rows[] = {
      {100, 156, 200, 11, true},  {100, 28, 128, 128, false},
      {100, 28, 127, 1, true},    {1000, 62, 100, 156, false},
      {200, 0, 200, 10, false},   {200, 0, 150, 10, false},
      {4000, 15, 4014, 1, true},
  };
  for (const Row &r : rows) {
    NodeWalker_ptr a = NodeWalker_create(env, "a", r.low1, r.num1, false);
    NodeWalker_ptr b = NodeWalker_create(env, "b", r.low2, r.num2, false);
    // The question is put both ways round because the answer must not depend on which walker is
    // passed first.
    EXPECT_EQ(NodeWalker_collides(a, b), r.collide) << r.low1 << "/" << r.low2;
    EXPECT_EQ(NodeWalker_collides(b, a), r.collide) << r.low1 << "/" << r.low2;
    NodeWalker_destroy(a);
    NodeWalker_destroy(b);
  }
}

TEST_F(WalkerTest, CanHandleItsRangeAndNullWhenAsked)
{
  // The range starts at AND and holds two types, so it takes AND and NOT but not EX. The last
  // argument alone decides about a null node, which has no type to compare with the range.
  NodeWalker_ptr w = NodeWalker_create(env, "w", AND, 2, true);
  EXPECT_TRUE(NodeWalker_can_handle(w, node(AND, atom("a"), atom("b"))));
  EXPECT_TRUE(NodeWalker_can_handle(w, node(NOT, atom("a"))));
  EXPECT_FALSE(NodeWalker_can_handle(w, node(EX, atom("a"))));
  EXPECT_TRUE(NodeWalker_can_handle(w, nullptr));
  // With size 0 and the null flag off, this walker refuses even the type its range starts at.
  NodeWalker_ptr empty = NodeWalker_create(env, "none", AND, 0, false);
  EXPECT_FALSE(NodeWalker_can_handle(empty, node(AND, atom("a"), atom("b"))));
  EXPECT_FALSE(NodeWalker_can_handle(empty, nullptr));
  NodeWalker_destroy(w);
  NodeWalker_destroy(empty);
}

// The printer's master already holds a walker whose types overlap 200 to 210. Registration then
// leaves through the error manager, so the protected call answers false and the message has to
// name both walkers.
TEST_F(WalkerTest, CollidingRegistrationReportsBothNames)
{
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(printer());
  NodeWalker_ptr w = NodeWalker_create(env, "Intruder", 200, 11, false);
  const bool finished =
      ErrorMgr_protect(errmgr, [&] { MasterNodeWalker_register_walker(master, w); });
  EXPECT_FALSE(finished);
  EXPECT_NE(err().find("The walker 'Intruder' partition collides with the "
                       "registered walker 'Core Wff Printer'\n"),
            std::string::npos)
      << err();
  // A refused walker is not left half registered. The master does not know it, so the test still
  // owns it and must destroy it itself.
  EXPECT_EQ(MasterNodeWalker_get_walker(master, "Intruder"), nullptr);
  NodeWalker_destroy(w);
}

// A walker belongs to one master at a time. Registering it again with the same master changes
// nothing and answers false, while registering it with another master takes it away from the
// first, which keeps two masters from destroying the same walker.
TEST_F(WalkerTest, RegistrationMovesAndUnregistersByName)
{
  MasterNodeWalker_ptr m1 = MasterNodeWalker_create(env);
  MasterNodeWalker_ptr m2 = MasterNodeWalker_create(env);
  NodeWalker_ptr w = NodeWalker_create(env, "w", 4000, 10, false);
  EXPECT_TRUE(MasterNodeWalker_register_walker(m1, w));
  EXPECT_FALSE(MasterNodeWalker_register_walker(m1, w));
  EXPECT_TRUE(MasterNodeWalker_register_walker(m2, w));
  EXPECT_EQ(MasterNodeWalker_get_walker(m1, "w"), nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(m2, "w"), w);

  // Two walkers of one name: unregistering removes the first only, and
  // destroying the second leaves the first alone.
  NodeWalker_ptr twin1 = NodeWalker_create(env, "twin", 5000, 1, false);
  // The twins share a name but need separate ranges, 5000 and 5001, because overlapping ranges
  // would be refused on registration.
  NodeWalker_ptr twin2 = NodeWalker_create(env, "twin", 5001, 1, false);
  MasterNodeWalker_register_walker(m1, twin1);
  MasterNodeWalker_register_walker(m1, twin2);
  // Destroying a registered walker also takes it out of its master. It has to be found by identity
  // there, since a search by name would drop twin1 and leave a dangling twin2.
  NodeWalker_destroy(twin2);
  EXPECT_EQ(MasterNodeWalker_get_walker(m1, "twin"), twin1);
  // Unregistering hands the walker back to the caller, so m1 no longer destroys it and the test
  // has to.
  EXPECT_EQ(MasterNodeWalker_unregister_walker(m1, "twin"), twin1);
  EXPECT_EQ(MasterNodeWalker_unregister_walker(m1, "twin"), nullptr);
  NodeWalker_destroy(twin1);

  MasterNodeWalker_destroy(m1);
  MasterNodeWalker_destroy(m2);  // destroys w with it
}

// Returns the node unchanged and adds one 'x' to the string behind data, so the length of the
// string counts the calls.
node_ptr tag(NodeWalker_ptr, node_ptr n, void *data)
{
  static_cast<std::string *>(data)->push_back('x');
  return n;
}

// Indices are positions, not lasting handles. After t0 is removed from position 0, t1 moves to 0
// and t2 to 1, so an index kept from an earlier add may no longer fit. The records are told apart
// by their data pointers.
TEST_F(WalkerTest, RemovingATransformationKeepsTheOthersInOrder)
{
  NodeWalker_ptr w = NodeWalker_create(env, "w", 4000, 1, false);
  std::string d0, d1, d2;
  NodeTransformation t0{tag, &d0}, t1{tag, &d1}, t2{tag, &d2};
  EXPECT_EQ(NodeWalker_add_node_transformation(w, &t0), 0);
  EXPECT_EQ(NodeWalker_add_node_transformation(w, &t1), 1);
  EXPECT_EQ(NodeWalker_add_node_transformation(w, &t2), 2);
  NodeWalker_remove_node_transformation(w, 0);
  ASSERT_EQ(array_size(w->transformations), 2);
  EXPECT_EQ(array_fetch(NodeTransformation, w->transformations, 0).data, &d1);
  EXPECT_EQ(array_fetch(NodeTransformation, w->transformations, 1).data, &d2);
  node_walker_run_transformations(w, atom("a"));
  EXPECT_EQ(d0, "");
  EXPECT_EQ(d1, "x");
  EXPECT_EQ(d2, "x");
  // Position 0 is removed twice because the second record slides into it after the first removal.
  // When the last one goes, the array pointer itself becomes null, not an empty array.
  NodeWalker_remove_node_transformation(w, 0);
  NodeWalker_remove_node_transformation(w, 0);
  EXPECT_EQ(w->transformations, nullptr);
  NodeWalker_destroy(w);
}

TEST_F(WalkerTest, PrinterAppliesTransformationsBeforePrinting)
{
  NodeWalker_ptr core = MasterNodeWalker_get_walker(MASTER_NODE_WALKER(printer()),
                                                    "Core Wff Printer");
  ASSERT_NE(core, nullptr);
  // A transformation is a plain function pointer, so the lambda can't capture anything and gets
  // the fixture through data. Comparing pointers is enough because atom() gives the same shared
  // node for the same name.
  NodeTransformation swap{[](NodeWalker_ptr, node_ptr n, void *data) {
                            NodeEnv *e = static_cast<NodeEnv *>(data);
                            return n == e->atom("old") ? e->atom("new") : n;
                          },
                          this};
  // The index is kept to detach the transformation again. The AND node passes through unchanged
  // and its child is swapped, which shows that the printer applies transformations to nested nodes
  // and not just to the root.
  const int idx = NodeWalker_add_node_transformation(core, &swap);
  EXPECT_EQ(text(node(AND, atom("old"), atom("b"))), "(new & b)");
  NodeWalker_remove_node_transformation(core, idx);
  EXPECT_EQ(text(node(AND, atom("old"), atom("b"))), "(old & b)");
}

TEST_F(WalkerTest, StartUpRegistersTheNamedWalkers)
{
  struct Row {
    const char *key;
    std::vector<const char *> walkers;
  };
  // Each row pairs an environment key with walkers its master must hold after start-up. Extra
  // walkers would go unnoticed, so the missing PSL walker of the third master is checked
  // separately below.
  const Row rows[] = {
      {ENV_WFF_PRINTER, {"Core Wff Printer", "PSL Printer"}},
      {ENV_IWFF_PRINTER, {"Core IWff Printer", "PSL Printer"}},
      {ENV_SEXP_PRINTER, {"Core Sexp Printer"}},
      {ENV_NODE_NORMALIZER, {"Core Normalizer", "Psl Normalizer"}},
  };
  for (const Row &r : rows) {
    MasterNodeWalker_ptr m = MASTER_NODE_WALKER(TamrixEnv_get_value(env, r.key));
    ASSERT_NE(m, nullptr) << r.key;
    for (const char *name : r.walkers) {
      EXPECT_NE(MasterNodeWalker_get_walker(m, name), nullptr) << r.key << " " << name;
    }
  }
  EXPECT_EQ(MasterNodeWalker_get_walker(
                MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_SEXP_PRINTER)), "PSL Printer"),
            nullptr);
}

TEST_F(WalkerTest, StartUpKeepsAMasterAlreadyThere)
{
  // The package is shut down first so that start-up can run again with the printer key already
  // taken. Start-up must then keep the given master and add no walkers to it, yet still create the
  // node manager.
  node_pkg_quit(env);
  MasterPrinter_ptr mine = MasterPrinter_create(env);
  TamrixEnv_set_value(env, ENV_WFF_PRINTER, mine);
  node_pkg_init(env);
  EXPECT_EQ(TamrixEnv_get_value(env, ENV_WFF_PRINTER), mine);
  EXPECT_EQ(MasterNodeWalker_get_walker(MASTER_NODE_WALKER(mine), "Core Wff Printer"), nullptr);
  EXPECT_NE(TamrixEnv_get_value(env, ENV_NODE_MGR), nullptr);
}

// Normalisers ---------------------------------------------------------------

class NormalizerTest : public NodeEnv {
 public:
  MasterNormalizer_ptr normalizer()
  {
    return MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  }
  node_ptr normalize(node_ptr n) { return MasterNormalizer_normalize_node(normalizer(), n); }
  // The string goes into the left child word by a cast, while the ATOM node around it is built
  // privately. Two calls with one name therefore give two different nodes.
  node_ptr private_atom(const char *name)
  {
    return priv(ATOM, (node_ptr)str(name), nullptr);
  }
  // A private tree of a model expression, as a parser builds it.
  node_ptr private_copy()
  {
    node_ptr sum = priv(PLUS, private_atom("a"), priv(NUMBER, NODE_FROM_INT(1)));
    // The bit index is stored as a raw integer in the right child word, unlike the 1 in the sum
    // above, which sits in a NUMBER node of its own.
    node_ptr bit = priv(BIT, private_atom("w"), NODE_FROM_INT(3));
    node_ptr wordc = priv(NUMBER_UNSIGNED_WORD, node_ptr(WordNumberMgr_parsed_string_to_word_number(
                                                    words(), "0ub4_1010", nullptr)));
    // The CONS cell holds the bit on its left and null on its right, so the bit is reached as
    // car(cdr(...)) and the walk also meets a null child.
    return priv(AND, priv(EQUAL, sum, wordc), priv(CONS, bit, nullptr));
  }
};

TEST_F(NormalizerTest, TwoPrivateCopiesBecomeOneSharedRecord)
{
  node_ptr a = private_copy();
  node_ptr b = private_copy();
  ASSERT_NE(a, b);
  node_ptr na = normalize(a);
  // Equal structure must give the same pointer, not just an equal tree. Normalising a shared node
  // returns that node, so the operation can be repeated without effect.
  EXPECT_EQ(normalize(b), na);
  EXPECT_EQ(normalize(na), na);
  EXPECT_EQ(NodeMgr_find_atom(nodes(), na), na);
  EXPECT_EQ(text(na), text(a));
  // The bit index stays an integer and the variable is shared too.
  node_ptr bit = car(cdr(na));
  EXPECT_EQ(node_get_type(bit), BIT);
  EXPECT_EQ(NODE_TO_INT(cdr(bit)), 3);
  EXPECT_EQ(car(bit), atom("w"));
}

// Each row has a child word that holds an integer or a character string. Following 12345 as an
// address would read foreign memory, so the normaliser must know from the node type which children
// to walk.
TEST_F(NormalizerTest, ChildrenThatAreNotNodesAreNotWalked)
{
  // Integers and other data in child words must not be followed as nodes.
  const node_ptr rows[] = {
      priv(GOTO, private_atom("g"), NODE_FROM_INT(12345)),
      priv(BIT, private_atom("v"), NODE_FROM_INT(7)),
      priv(ATOM, (node_ptr)str("x"), NODE_FROM_INT(2)),
      priv(NUMBER, NODE_FROM_INT(-42)),
      priv(SYNTAX_ERROR, priv(COLON, (node_ptr)str("f.smv"), NODE_FROM_INT(3)),
           priv(COLON, (node_ptr) "tok", (node_ptr) "msg")),
  };
  for (node_ptr n : rows) {
    node_ptr res = normalize(n);
    ASSERT_NE(res, nullptr) << node_get_type(n);
    EXPECT_EQ(node_get_type(res), node_get_type(n));
    EXPECT_EQ(normalize(n), res);
  }
}

TEST_F(NormalizerTest, SharedSubtreeIsNormalisedOncePerCall)
{
  // One private node is used as both children, and the result must share it in the same way. The
  // cache lookup afterwards finds nothing, so entries for private nodes do not outlive the call.
  node_ptr shared_private = priv(NOT, private_atom("s"));
  node_ptr tree = priv(AND, shared_private, shared_private);
  node_ptr res = normalize(tree);
  EXPECT_EQ(car(res), cdr(res));
  EXPECT_EQ(MasterNormalizer_lookup_cache(normalizer(), shared_private), nullptr);
}

TEST_F(NormalizerTest, PslFormulaWithCoreAtomsUsesBothWalkers)
{
  // The root has a PSL type and the nodes below it have core types, so the walk must pass from one
  // walker to the other through the master. Comparing with node() checks that the result is the
  // shared record.
  node_ptr f = priv(PSL_OP_ALWAYS, priv(AND, private_atom("p"), private_atom("q")));
  node_ptr res = normalize(f);
  EXPECT_EQ(res, node(PSL_OP_ALWAYS, node(AND, atom("p"), atom("q"))));
}

TEST_F(NormalizerTest, NewSharedNodesTakeTheCurrentLine)
{
  tamrix_yylineno = 3;
  node_ptr n = priv(NOT, private_atom("fresh_line_atom"));
  tamrix_yylineno = 11;
  node_ptr res = normalize(n);
  EXPECT_EQ(node_get_lineno(res), 11);
}

}  // namespace
}  // namespace qorvy_test
