// The module hierarchy tree: sections, the assignment record, searches,
// copies, unlinking and release of deep trees.
#include <vector>

#include "hrc_fixture.h"

namespace qorvy_test {
namespace {

// The class adds no members to HrcEnv; it just gives the tests a suite name. GoogleTest builds a
// new fixture object for each TEST_F, so no fixture member carries over from one test to the next.
class HrcNodeTest : public HrcEnv {};

// Drains a list into a vector so that one EXPECT_EQ covers order, length and contents. The
// elements are compared as pointers, so a match means the same node, not an equal-looking one. The
// iterator comes by value, and the caller's own copy does not move.
std::vector<node_ptr> elements(Oiter it)
{
  std::vector<node_ptr> out;
  for (; !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(static_cast<node_ptr>(Oiter_element(it)));
  return out;
}

// Gives the children in stored order, which is newest first: after adding a and then b, the result
// is {b, a}.
std::vector<HrcNode_ptr> children(HrcNode_ptr n)
{
  std::vector<HrcNode_ptr> out;
  for (Siter it = Slist_first(HrcNode_get_child_hrc_nodes(n)); !Siter_is_end(it); it = Siter_next(it))
    out.push_back(HRC_NODE(Siter_element(it)));
  return out;
}

TEST_F(HrcNodeTest, StartUpStoresAnEmptyRoot)
{
  HrcNode_ptr r = root();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(HrcNode_is_root(r));
  EXPECT_TRUE(HrcNode_is_leaf(r));
  EXPECT_EQ(HrcNode_get_undef(r), nullptr);
  EXPECT_EQ(HrcNode_get_symbols_num(r), 0);
  EXPECT_EQ(HrcNode_get_actual_parameters_length(r), 0);
  EXPECT_EQ(HrcNode_get_name(r), nullptr);
  EXPECT_EQ(HrcNode_get_lineno(r), 0);
  for (Oiter it : {HrcNode_get_init_exprs_iter(r), HrcNode_get_next_assign_exprs_iter(r),
                   HrcNode_get_ltl_properties_iter(r), HrcNode_get_compassion_exprs_iter(r),
                   HrcNode_get_constants_iter(r), HrcNode_get_formal_parameters_iter(r)})
    EXPECT_TRUE(Oiter_is_end(it));

  // A reset-like restart replaces the tree without leaking it.
  HrcNode_add_state_variable(r, pair(atom("x"), node(BOOLEAN, nullptr)));
  // From here on r serves as an address to compare with and must not be dereferenced, because the
  // tree it pointed to has been replaced.
  Hrc_init(env);
  EXPECT_NE(root(), r);
  Hrc_quit(env);
  EXPECT_FALSE(TamrixEnv_has_value(env, ENV_HRC_HIERARCHY));
  Hrc_quit(env);  // nothing left to release
}

TEST_F(HrcNodeTest, SectionsKeepInsertionOrderAndCount)
{
  HrcNode_ptr r = root();
  node_ptr b = node(BOOLEAN, nullptr);
  // The pairs stay in locals because the removals and list comparisons below go by address.
  node_ptr x = pair(atom("x"), b), y = pair(atom("y"), b);
  HrcNode_add_state_variable(r, x);
  HrcNode_add_state_variable(r, y);
  HrcNode_add_input_variable(r, pair(atom("i"), b));
  HrcNode_add_frozen_variable(r, pair(atom("f"), b));
  HrcNode_add_define(r, pair(atom("d"), num(1)));
  HrcNode_add_array_define(r, pair(atom("ad"), num(2)));
  HrcNode_add_formal_parameter(r, pair(atom("p")));
  HrcNode_add_frozen_function(r, pair(atom("fn"), b));
  // The cells are built from the tail, so the list reads red, blue. Freeing them right after the
  // call shows that the node keeps the elements and not the cells.
  node_ptr consts = NodeMgr_cons(nodes, atom("red"), NodeMgr_cons(nodes, atom("blue"), nullptr));
  HrcNode_add_constants(r, consts);
  free_list(nodes, consts);  // the cells stay the caller's

  EXPECT_EQ(elements(HrcNode_get_state_variables_iter(r)), (std::vector<node_ptr>{x, y}));
  EXPECT_EQ(elements(HrcNode_get_constants_iter(r)), (std::vector<node_ptr>{atom("red"), atom("blue")}));
  // The four are x, y, i and f: frozen and input variables count along with state variables, while
  // the frozen function does not.
  EXPECT_EQ(HrcNode_get_vars_num(r), 4);
  // Ten in all: four variables, two constants, and one each of define, array define, parameter and
  // frozen function.
  EXPECT_EQ(HrcNode_get_symbols_num(r), 4 + 2 + 1 + 1 + 1 + 1);
  EXPECT_EQ(HrcNode_get_parameters_num(r), 1);

  // Removal by identity, every occurrence, the pair not released.
  HrcNode_add_state_variable(r, x);
  EXPECT_TRUE(HrcNode_remove_state_variable(r, x));
  EXPECT_FALSE(HrcNode_remove_state_variable(r, x));
  EXPECT_EQ(elements(HrcNode_get_state_variables_iter(r)), (std::vector<node_ptr>{y}));
  // y is a state variable, and the input section is searched alone, so nothing is removed.
  EXPECT_FALSE(HrcNode_remove_input_variable(r, y));
  // No list refers to x any more, so the test releases it, once, although the list had held it
  // twice.
  NodeMgr_free_node(nodes, x);

  // Replace takes the given list and releases the old pairs.
  Olist_ptr fresh_vars = Olist_create();
  node_ptr z = pair(atom("z"), b);
  Olist_append(fresh_vars, z);
  // The list now belongs to the node and must not be destroyed here. y was still in the old list,
  // so it is released by this call and cannot be used afterwards.
  HrcNode_replace_state_variables(r, fresh_vars);
  EXPECT_EQ(elements(HrcNode_get_state_variables_iter(r)), (std::vector<node_ptr>{z}));
  // A null list stands for an empty one: the count drops to zero.
  HrcNode_replace_defines(r, nullptr);
  EXPECT_EQ(HrcNode_get_defines_num(r), 0);
}

TEST_F(HrcNodeTest, LookUpsCompareNamesInNormalForm)
{
  HrcNode_ptr r = root();
  node_ptr b = node(BOOLEAN, nullptr);
  node_ptr ab = dot(dot(nullptr, "a"), "b");
  // fresh() makes a name node distinct from the shared one atom() returns. Stored and searched
  // names therefore differ in address, and a plain pointer comparison would miss v.
  node_ptr s = pair(fresh(atom("v")), b), f = pair(atom("w"), b), i = pair(atom("in"), b);
  node_ptr sub = pair(fresh(ab), b);
  HrcNode_add_state_variable(r, s);
  HrcNode_add_state_variable(r, sub);
  HrcNode_add_frozen_variable(r, f);
  HrcNode_add_input_variable(r, i);
  node_ptr d = pair(atom("d"), num(3));
  HrcNode_add_define(r, d);
  node_ptr p = pair(atom("p"));
  HrcNode_add_formal_parameter(r, p);

  EXPECT_EQ(HrcNode_find_var(r, atom("v"), VAR), s);
  // Both sides are private here: the stored a.b and the searched a.b are two separate nodes, and
  // they still match.
  EXPECT_EQ(HrcNode_find_var(r, fresh(ab), VAR), sub);
  // The type picks the section to search, so the state variable v is not found among the inputs.
  // HrcNode_find_var_all below needs no type and looks across the sections.
  EXPECT_EQ(HrcNode_find_var(r, atom("v"), IVAR), nullptr);
  EXPECT_EQ(HrcNode_find_var(r, atom("w"), FROZENVAR), f);
  EXPECT_EQ(HrcNode_find_var_all(r, atom("in")), i);
  EXPECT_EQ(HrcNode_find_var_all(r, atom("w")), f);
  EXPECT_EQ(HrcNode_find_var_all(r, atom("nope")), nullptr);
  EXPECT_EQ(HrcNode_find_define(r, fresh(atom("d"))), d);
  EXPECT_EQ(HrcNode_find_formal_parameter(r, atom("p")), p);
  EXPECT_EQ(HrcNode_find_formal_parameter(r, atom("d")), nullptr);

  // DEFINE names a section but not a kind of variable, so the call must fail with a message rather
  // than return null, which means "not found".
  EXPECT_TRUE(fails([&] { HrcNode_find_var(r, atom("v"), DEFINE); }));
  EXPECT_NE(err().find("HrcNode: 113 is not a valid variable type!"), std::string::npos);
}

// The assignment record: after the assignments of a row (and the list
// replacements it asks for), which kinds may still be added to x.
TEST_F(HrcNodeTest, AssignmentRecordDecidesWhatMayBeAdded)
{
  enum Step { kInit, kInvar, kNext, kClearInit, kClearInvar, kClearNext };
  // The flags follow from the kinds still recorded for x. An init bars another init and an invar,
  // a next bars another next and an invar, and an invar bars all three. For init, next, next list
  // emptied, the init remains, which gives false, false, true.
  struct Row {
    const char *what;
    std::vector<Step> steps;
    bool init_ok, invar_ok, next_ok;
  } rows[] = {
      {"nothing", {}, true, true, true},
      {"init", {kInit}, false, false, true},
      {"next", {kNext}, true, false, false},
      {"init, next", {kInit, kNext}, false, false, false},
      {"next, init", {kNext, kInit}, false, false, false},
      {"invar", {kInvar}, false, false, false},
      {"init, next, next list emptied", {kInit, kNext, kClearNext}, false, false, true},
      {"init, next, init list emptied", {kInit, kNext, kClearInit}, true, false, false},
      {"init, everything emptied", {kInit, kNext, kClearNext, kClearInit}, true, true, true},
      {"next twice, next list emptied", {kNext, kNext, kClearNext}, true, true, true},
      {"invar twice, invar list emptied", {kInvar, kInvar, kClearInvar}, true, true, true},
      // next(x) := a then x := b: taken (reported later by the model's
      // checks); emptying either list leaves the other's kind.
      {"next, invar", {kNext, kInvar}, false, false, false},
      {"next, invar, invar list emptied", {kNext, kInvar, kClearInvar}, true, false, false},
      {"next, invar, next list emptied", {kNext, kInvar, kClearNext}, false, false, false},
      {"next, invar, both emptied", {kNext, kInvar, kClearNext, kClearInvar}, true, true, true},
      {"invar, next", {kInvar, kNext}, false, false, false},
      {"init, invar, init list emptied", {kInit, kInvar, kClearInit}, false, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets its own node, so no record leaks into the next row. It is not linked into the
    // stored tree, so the loop must destroy it.
    HrcNode_ptr n = HrcNode_create(env);
    for (Step s : row.steps) {
      // Each assignment names x through its own private node, as parsed.
      node_ptr a = assign(fresh(atom("x")), num(1));
      switch (s) {
        case kInit: HrcNode_add_init_assign_expr(n, a); break;
        case kInvar: HrcNode_add_invar_assign_expr(n, a); break;
        case kNext: HrcNode_add_next_assign_expr(n, a); break;
        default:
          // The clear steps add nothing, so the assignment made above has no list to own it and is
          // freed here.
          NodeMgr_free_node(nodes, a);
          // Emptying is done with an empty list for init and next and with null for invar, so both
          // forms have to drop the kind from the record. It goes in one step even when x was
          // assigned twice.
          if (s == kClearInit) HrcNode_replace_init_assign_exprs(n, Olist_create());
          if (s == kClearInvar) HrcNode_replace_invar_assign_exprs(n, nullptr);
          if (s == kClearNext) HrcNode_replace_next_assign_exprs(n, Olist_create());
      }
    }
    EXPECT_EQ(HrcNode_can_declare_assign(n, atom("x"), SMALLINIT), row.init_ok);
    EXPECT_EQ(HrcNode_can_declare_assign(n, atom("x"), INVAR), row.invar_ok);
    EXPECT_EQ(HrcNode_can_declare_assign(n, atom("x"), NEXT), row.next_ok);
    // The record is kept per name: whatever the row did to x, y stays free.
    EXPECT_TRUE(HrcNode_can_declare_assign(n, atom("y"), INVAR));

    // A copy rebuilds the record: it answers the same.
    HrcNode_ptr c = HrcNode_copy(n);
    EXPECT_EQ(HrcNode_can_declare_assign(c, atom("x"), SMALLINIT), row.init_ok);
    EXPECT_EQ(HrcNode_can_declare_assign(c, atom("x"), INVAR), row.invar_ok);
    EXPECT_EQ(HrcNode_can_declare_assign(c, atom("x"), NEXT), row.next_ok);
    HrcNode_destroy(c);
    HrcNode_destroy(n);
  }
}

TEST_F(HrcNodeTest, ReplacingAnAssignmentListRecordsTheNewElements)
{
  HrcNode_ptr n = root();
  HrcNode_add_next_assign_expr(n, assign(atom("x"), num(1)));
  Olist_ptr list = Olist_create();
  Olist_append(list, assign(atom("y"), num(2)));
  // The record follows the list. The next for x goes away with the old elements and the one for y
  // comes in with the new, so y may still take an init but no second next.
  HrcNode_replace_next_assign_exprs(n, list);
  EXPECT_TRUE(HrcNode_can_declare_assign(n, atom("x"), NEXT));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, atom("y"), NEXT));
  EXPECT_TRUE(HrcNode_can_declare_assign(n, atom("y"), SMALLINIT));
  EXPECT_EQ(elements(HrcNode_get_next_assign_exprs_iter(n)).size(), 1u);
}

TEST_F(HrcNodeTest, InstanceNamesAndSearches)
{
  HrcNode_ptr r = root();
  HrcNode_set_name(r, atom("main"));
  // The tree is main over a (M) and c (N), with b (N) and d (M) below a. New children go to the
  // top of the list, so a search visits main, c, a, d, b.
  HrcNode_ptr a = instance(r, "M", "a");
  HrcNode_ptr b = instance(a, "N", "b");
  HrcNode_ptr c = instance(r, "N", "c");
  HrcNode_ptr d = instance(a, "M", "d");  // M below M

  // The root has no instance name, so its flattened name is null and adds no level to the names
  // below it.
  EXPECT_EQ(HrcNode_get_flattened_instance_name(r), nullptr);
  EXPECT_EQ(HrcNode_get_flattened_instance_name(a), dot(nullptr, "a"));
  EXPECT_EQ(HrcNode_get_flattened_instance_name(b), dot(dot(nullptr, "a"), "b"));
  EXPECT_EQ(HrcNode_get_root(b), r);
  EXPECT_FALSE(HrcNode_is_root(b));
  EXPECT_TRUE(HrcNode_is_leaf(b));
  EXPECT_FALSE(HrcNode_is_leaf(a));

  // A null name matches the root, whose own instance name is null.
  EXPECT_EQ(HrcNode_find_hrc_node_by_instance_name(r, nullptr), r);
  EXPECT_EQ(HrcNode_find_hrc_node_by_instance_name(r, fresh(atom("b"))), b);
  // The search goes down from the given node, so c, a sibling of a, is out of reach.
  EXPECT_EQ(HrcNode_find_hrc_node_by_instance_name(a, atom("c")), nullptr);
  // Children are searched from the top of the list: c (added last) first.
  EXPECT_EQ(HrcNode_find_hrc_node_by_mod_type(r, atom("N")), c);
  EXPECT_EQ(HrcNode_find_hrc_node_by_mod_type(r, atom("main")), r);
  EXPECT_EQ(HrcNode_find_hrc_node_by_mod_type(r, atom("Z")), nullptr);

  // A match ends the descent into that subtree, which is why d is left out. The caller owns the
  // returned list and destroys it, while the nodes in it stay with the tree.
  Olist_ptr ms = HrcNode_find_hrc_nodes_by_mod_type(r, atom("M"));
  EXPECT_EQ(elements(Olist_first(ms)), (std::vector<node_ptr>{(node_ptr)a}));  // not d below a
  Olist_destroy(ms);
  Olist_ptr ns = HrcNode_find_hrc_nodes_by_mod_type(r, atom("N"));
  EXPECT_EQ(elements(Olist_first(ns)), (std::vector<node_ptr>{(node_ptr)c, (node_ptr)b}));
  Olist_destroy(ns);
  // The starting node is tested too, so d finds itself.
  Olist_ptr self = HrcNode_find_hrc_nodes_by_mod_type(d, atom("M"));
  EXPECT_EQ(elements(Olist_first(self)), (std::vector<node_ptr>{(node_ptr)d}));
  Olist_destroy(self);

  // A quoted module name stored privately compares by its shared form.
  HrcNode_ptr q = instance(r, "\"M.x\"", "q");
  HrcNode_set_name(q, fresh(atom("\"M.x\"")));
  // HrcNode_get_name returns the shared form, while HrcNode_get_crude_name returns the very node
  // that was stored.
  EXPECT_EQ(HrcNode_get_name(q), atom("\"M.x\""));
  EXPECT_NE(HrcNode_get_crude_name(q), atom("\"M.x\""));
  EXPECT_EQ(HrcNode_find_hrc_node_by_mod_type(r, atom("\"M.x\"")), q);
  // The private name is freed by the test, not by the hierarchy node. The name is then cleared so
  // that q does not keep a pointer to freed memory.
  NodeMgr_free_node(nodes, HrcNode_get_crude_name(q));
  HrcNode_set_name(q, nullptr);
}

TEST_F(HrcNodeTest, RecursiveCopyKeepsOrderAndOwnsItsPrivateNodes)
{
  HrcNode_ptr r = root();
  HrcNode_set_name(r, atom("main"));
  HrcNode_set_lineno(r, 7);
  // Any recognisable pointer would do here. The copy must carry the same value, so the expectation
  // below is r and not the copy.
  HrcNode_set_undef(r, r);
  node_ptr x = pair(atom("x"), node(BOOLEAN, nullptr));
  HrcNode_add_state_variable(r, x);
  node_ptr inv = node(EQUAL, atom("x"), num(1));
  HrcNode_add_invar_expr(r, inv);
  node_ptr comp = pair(atom("p"), atom("q"));
  HrcNode_add_compassion_expr(r, comp);
  HrcNode_add_next_assign_expr(r, assign(atom("x"), num(0)));
  std::vector<HrcNode_ptr> kids;
  for (const char *name : {"k1", "k2", "k3"}) {
    HrcNode_ptr k = instance(r, "K", name);
    HrcNode_add_actual_parameter(k, pair(num(1)));
    instance(k, "L", "leaf");
    kids.push_back(k);
  }

  HrcNode_ptr copy = HrcNode_recursive_copy(r);
  EXPECT_EQ(HrcNode_get_parent(copy), nullptr);
  EXPECT_EQ(HrcNode_get_crude_name(copy), atom("main"));
  EXPECT_EQ(HrcNode_get_lineno(copy), 7);
  EXPECT_EQ(HrcNode_get_undef(copy), (void *)r);
  std::vector<HrcNode_ptr> copied = children(copy);
  // An ASSERT, because the loop indexes three elements and must not run on a shorter vector.
  ASSERT_EQ(copied.size(), 3u);
  std::vector<HrcNode_ptr> orig = children(r);
  // Comparing by position catches a copy that pushes children in the order it visits them: k3, k2,
  // k1 would come out as k1, k2, k3.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(copied[i], orig[i]);
    EXPECT_EQ(HrcNode_get_instance_name(copied[i]), HrcNode_get_instance_name(orig[i]));
    EXPECT_EQ(HrcNode_get_parent(copied[i]), copy);
    ASSERT_EQ(children(copied[i]).size(), 1u);
    EXPECT_EQ(HrcNode_get_parent(children(copied[i])[0]), copied[i]);
  }
  // Private elements are re-made, the others shared.
  std::vector<node_ptr> vars = elements(HrcNode_get_state_variables_iter(copy));
  ASSERT_EQ(vars.size(), 1u);
  // Just the outer pair is new; its name and type are the same nodes as before. Each tree releases
  // its own pairs, so a shared pair would be released twice.
  EXPECT_NE(vars[0], x);
  EXPECT_EQ(car(vars[0]), car(x));
  EXPECT_EQ(cdr(vars[0]), cdr(x));
  EXPECT_NE(elements(HrcNode_get_compassion_exprs_iter(copy))[0], comp);
  EXPECT_EQ(elements(HrcNode_get_invar_exprs_iter(copy)), (std::vector<node_ptr>{inv}));
  EXPECT_FALSE(HrcNode_can_declare_assign(copy, atom("x"), NEXT));

  // This copies the one node without its children: r has three, yet the result is a leaf and a
  // plain HrcNode_destroy is enough.
  HrcNode_ptr renamed = HrcNode_copy_rename(r, atom("other"));
  EXPECT_EQ(HrcNode_get_crude_name(renamed), atom("other"));
  EXPECT_TRUE(HrcNode_is_leaf(renamed));
  HrcNode_destroy(renamed);

  // Releasing the copy leaves the original intact (checked by the
  // sanitizer when the original is read and released at tear-down).
  HrcNode_destroy_recur(copy);
  EXPECT_EQ(elements(HrcNode_get_state_variables_iter(r)), (std::vector<node_ptr>{x}));
  EXPECT_EQ(car(x), atom("x"));
  EXPECT_EQ(car(elements(HrcNode_get_actual_parameters_iter(kids[0]))[0]), num(1));
}

TEST_F(HrcNodeTest, UnlinkAndCleanup)
{
  HrcNode_ptr r = root();
  HrcNode_ptr a = instance(r, "M", "a");
  HrcNode_ptr b = instance(r, "M", "b");
  HrcNode_add_actual_parameter(a, pair(num(1)));
  HrcNode_add_actual_parameter(a, pair(num(2)));
  // Unlinking also clears what belongs to the instance: its name and both actual parameters. The
  // root no longer reaches a, so the test destroys it below.
  HrcNode_unlink_nodes(r, a);
  EXPECT_EQ(HrcNode_get_parent(a), nullptr);
  EXPECT_EQ(HrcNode_get_instance_name(a), nullptr);
  EXPECT_EQ(HrcNode_get_actual_parameters_length(a), 0);
  EXPECT_EQ(children(r), (std::vector<HrcNode_ptr>{b}));
  HrcNode_destroy(a);

  // Setting a new children list releases only the old list.
  Slist_ptr list = Slist_create();
  // b sits in the old and the new list at once. It survives the swap because the list goes and its
  // nodes do not.
  Slist_push(list, b);
  HrcNode_set_child_hrc_nodes(r, list);
  EXPECT_EQ(children(r), (std::vector<HrcNode_ptr>{b}));
  HrcNode_ptr loose = HrcNode_create(env);
  // Adding a child changes the parent's list alone. The child's own parent link stays null until
  // it is set separately.
  HrcNode_add_child_hrc_node(r, loose);
  EXPECT_EQ(HrcNode_get_parent(loose), nullptr);
  EXPECT_EQ(children(r), (std::vector<HrcNode_ptr>{loose, b}));
  // Gives b a child, so the cleanup below has more than one level to release.
  instance(b, "Q", "q");

  HrcNode_set_name(r, atom("main"));
  HrcNode_add_state_variable(r, pair(atom("x"), node(BOOLEAN, nullptr)));
  HrcNode_add_init_assign_expr(r, assign(atom("x"), num(0)));
  HrcNode_add_ltl_property_expr(r, node(LTLSPEC, atom("x"), nullptr));
  // Empties r but keeps r itself usable. The nodes below it are released, so b and loose are
  // dangling from here on.
  HrcNode_cleanup(r);
  EXPECT_TRUE(HrcNode_is_leaf(r));
  EXPECT_EQ(HrcNode_get_name(r), nullptr);
  EXPECT_EQ(HrcNode_get_symbols_num(r), 0);
  EXPECT_TRUE(Oiter_is_end(HrcNode_get_ltl_properties_iter(r)));
  // The assignment record is cleared with the lists; otherwise the init added above would still
  // bar this one.
  EXPECT_TRUE(HrcNode_can_declare_assign(r, atom("x"), SMALLINIT));
}

// A chain of instances much deeper than a small stack could recurse over:
// searching, naming, copying and releasing walk it in loops.
TEST_F(HrcNodeTest, DeepTreesAreWalkedWithoutRecursion)
{
  const int depth = 10000;
  HrcNode_ptr r = root();
  HrcNode_set_name(r, atom("main"));
  HrcNode_ptr last = r;
  // Just the last of the 10000 instances has module type Leaf, so a search has to pass all the M
  // nodes to reach it.
  for (int i = 0; i < depth; ++i) last = instance(last, i + 1 == depth ? "Leaf" : "M", "m");
  run_on_small_stack([&] {
    EXPECT_EQ(HrcNode_find_hrc_node_by_mod_type(r, atom("Leaf")), last);
    EXPECT_EQ(HrcNode_get_root(last), r);
    node_ptr name = HrcNode_get_flattened_instance_name(last);
    int levels = 0;
    // Names nest to the left, with the prefix in car, so following car gives one step per instance
    // and ends at the root's null name.
    for (node_ptr n = name; n != nullptr; n = car(n)) ++levels;
    EXPECT_EQ(levels, depth);
    HrcNode_ptr copy = HrcNode_recursive_copy(r);
    Olist_ptr found = HrcNode_find_hrc_nodes_by_mod_type(copy, atom("Leaf"));
    // Finding the one Leaf in the copy shows that the copy reaches down to the last level.
    EXPECT_EQ(Olist_get_size(found), 1);
    Olist_destroy(found);
    HrcNode_destroy_recur(copy);
    // The original chain is released on the small stack too, which leaves a bare root for
    // tear-down.
    HrcNode_cleanup(r);
  });
  EXPECT_TRUE(HrcNode_is_leaf(r));
}

}  // namespace
}  // namespace qorvy_test
