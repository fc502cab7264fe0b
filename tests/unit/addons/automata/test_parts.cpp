// The library's pieces one by one, as tables of edge cases: the alphabet and
// the algorithm chooser, labels and the combinator, locations and their
// containers, automaton bookkeeping, the automata of small SEREs with their
// numbering, the printers (the dot text read back by a small reader of the
// dot subset the printer uses), and the error reports.
#include <regex>

#include "addons/automata/automata_private.h"
#include "automata_env.h"
#include "core/node/printers/MasterPrinter.h"

namespace automata_test {
namespace {

// Fixture of short helpers over AutomataEnv. Automata passed to keep() are not destroyed by the
// tests here; labels, locations, sets and choosers made directly are released by the test that
// made them.
class Parts : public AutomataEnv {
 protected:
  node_ptr v(const char *name) { return atom(name); }
  // The operands go to the expression manager in the order given. AlphabetOfSupports compares the
  // resulting nodes by pointer, so there the order written in the table matters.
  node_ptr AND_(node_ptr x, node_ptr y) { return ExprMgr_and(exprs, x, y); }
  node_ptr NOT_(node_ptr x) { return ExprMgr_not(exprs, x); }
  // Makes a new BDD label on each call, even for the same expression. The caller destroys it,
  // unless it is handed to AutomataLoc_create_transition or
  // AutomataTransition_create_from_location_label.
  AutomataLabel_ptr label(node_ptr e) { return automata_create_label_from_expr(AUTOMATA_LABEL_BDD, bdd_enc, e); }
  Set_t set_of(std::initializer_list<node_ptr> xs)
  {
    Set_t s = Set_MakeEmpty();
    for (node_ptr x : xs) s = Set_AddMember(s, x);
    return s;
  }
  // Copies the members out in the set's own iteration order, so comparing the result checks order
  // as well as content. The set is not released. The copy also lets a caller free the member nodes
  // while walking the vector.
  std::vector<node_ptr> members(Set_t s)
  {
    std::vector<node_ptr> r;
    SET_FOREACH(s, it) r.push_back(Set_GetMember(s, it));
    return r;
  }
  // sprint_node returns a heap string, which is copied and freed here, so callers can compare
  // plain std::strings.
  std::string show(node_ptr n)
  {
    char *t = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string r = t;
    free(t);
    return r;
  }
  // Runs f on a temporary file and returns what it wrote. The printers take a FILE, so this is how
  // their text is captured; closing a std::tmpfile file also deletes it.
  template <class F>
  std::string printed(F &&f)
  {
    FILE *file = std::tmpfile();
    f(file);
    std::string r = qorvy_test::FrameworkEnv::read_file(file);
    std::fclose(file);
    return r;
  }
  // Transitions of a location as (end id, label text), in list order.
  std::vector<std::pair<int, std::string>> edges(AutomataLoc_ptr l)
  {
    // The order is kept because the expected tables rely on it: a transition added later stands
    // before the older ones, as the sink edge does in the completed automaton of a.
    std::vector<std::pair<int, std::string>> r;
    for (AutomataTransition_ptr t : *AutomataLoc_get_transitions(l))
      r.push_back({AutomataLoc_get_id(AutomataTransition_get_end_location(t)),
                   show(AutomataLabel_get_expr(AutomataTransition_get_label(t)))});
    return r;
  }
  // Looks a location up by its id, not by its place in the list. The initial location has id 1 and
  // the next new one gets 2.
  AutomataLoc_ptr loc(Automaton_ptr a, int id) { return AbstractAutomaton_get_location(ABSTRACT_AUTOMATON(a), id); }
  int count(Automaton_ptr a) { return AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a)); }
};

// ---- Manager and chooser ---------------------------------------------------

TEST_F(Parts, AlphabetOfSupports)
{
  node_ptr a = v("a"), b = v("b");
  struct Row {
    std::vector<node_ptr> support, letters;
  };
  // A support of n variables gives 2^n letters, so the empty one still gives one letter, TRUE.
  // With {a, b} the later variable b is the left operand and changes slowest: b&a, b&!a, !b&a,
  // !b&!a.
  const Row rows[] = {
      {{}, {ExprMgr_true(exprs)}},
      {{a}, {a, NOT_(a)}},
      {{a, b}, {AND_(b, a), AND_(b, NOT_(a)), AND_(NOT_(b), a), AND_(NOT_(b), NOT_(a))}},
  };
  for (const Row &row : rows) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr x : row.support) s = Set_AddMember(s, x);
    // The alphabet is a set of its own, released apart from the support it was computed from.
    Set_t l = AutomataManager_get_alphabet(m, s);
    EXPECT_EQ(members(l), row.letters);
    Set_ReleaseSet(l);
    Set_ReleaseSet(s);
  }
}

// Checks the choice for a location set, a couple and a single transition. The heuristic type has
// to be set first, because the manager starts with the transitions algorithm, where no comparison
// takes place.
TEST_F(Parts, HeuristicChoices)
{
  AutomataManager_set_algorithm_type(m, AUTOMATA_ALGO_HEURISTIC);
  node_ptr abc = AND_(v("a"), AND_(v("b"), v("c")));
  // 2^3 = 8 letters against the square of the transitions of the set.
  const struct {
    int transitions;
    // 1 picks the transitions algorithm and 0 the alphabet. Two transitions give 8 > 2*2 = 4,
    // hence 1; three give 8 > 3*3 = 9, which fails, hence 0.
    int choice;
  } rows[] = {{2, 1}, {3, 0}};
  for (const auto &row : rows) {
    AutomataLoc_ptr x = AutomataLoc_create(AUTOMATA_LABEL_BDD, false), end = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
    AutomataLoc_set_id(x, 1);
    AutomataLoc_set_id(end, 2);
    // This label alone brings in the whole support of a, b and c. The further transitions on a
    // raise the transition count without adding a variable, so the 8 letters stay fixed while the
    // other side of the comparison grows.
    AutomataLoc_create_transition(x, end, label(abc), errmgr());
    for (int k = 1; k < row.transitions; ++k) AutomataLoc_create_transition(x, end, label(v("a")), errmgr());
    AutomataLocSet_ptr s = AutomataLocSet_create(env);
    AutomataLocSet_add_element(s, x);
    AutomataAlgoChooser_ptr c = AutomataAlgoChooser_create();
    EXPECT_EQ(AutomataAlgoChooser_choose_from_location_set(c, m, s), row.choice) << row.transitions;
    // The support is a set, so a counts once although several labels mention it. The test does not
    // release it, as it is read from the chooser.
    EXPECT_EQ(Set_GiveCardinality(AutomataAlgoChooser_get_last_support(c)), 3u);
    // The couple (x, end): the same sum of transitions.
    EXPECT_EQ(AutomataAlgoChooser_choose_from_location_couple(c, m, x, end), row.choice);
    AutomataAlgoChooser_destroy(c);
    AutomataLocSet_destroy(s);
    // The location set did not take over its members, so both locations are destroyed here. Their
    // labels were given to the transitions and are not released separately.
    AutomataLoc_destroy(x);
    AutomataLoc_destroy(end);
  }
  // One transition of an empty support, no permanent location: 1 > 1 fails.
  AutomataLoc_ptr end = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
  // This transition belongs to no start location, so the test destroys it itself, before the
  // location it ends in.
  AutomataTransition_ptr t = AutomataTransition_create_from_location_label(end, label(ExprMgr_true(exprs)));
  AutomataAlgoChooser_ptr c = AutomataAlgoChooser_create();
  EXPECT_EQ(AutomataAlgoChooser_choose_from_trans(c, m, t), 0);
  Set_t letters = AutomataManager_get_alphabet(m, AutomataAlgoChooser_get_last_support(c));
  EXPECT_EQ(members(letters), std::vector<node_ptr>{ExprMgr_true(exprs)});
  Set_ReleaseSet(letters);
  AutomataAlgoChooser_destroy(c);
  // With algorithm type transitions no support is computed.
  AutomataManager_set_algorithm_type(m, AUTOMATA_ALGO_TRANSITIONS);
  // A new chooser, so that the support remembered from the heuristic choice above cannot make
  // has_last_support true.
  c = AutomataAlgoChooser_create();
  EXPECT_EQ(AutomataAlgoChooser_choose_from_trans(c, m, t), 1);
  EXPECT_FALSE(AutomataAlgoChooser_has_last_support(c));
  AutomataAlgoChooser_destroy(c);
  AutomataTransition_destroy(t);
  AutomataLoc_destroy(end);
}

// The defaults matter to the other tests, which change one setting at a time and count on the rest
// being as listed here.
TEST_F(Parts, ManagerDefaultsAndEncodings)
{
  EXPECT_EQ(AutomataManager_get_algorithm_type(m), AUTOMATA_ALGO_TRANSITIONS);
  EXPECT_EQ(AutomataManager_get_label_type(m), AUTOMATA_LABEL_BDD);
  EXPECT_EQ(AutomataManager_get_reduction_algo_type(m), AUTOMATA_REDUCTION_BISIMULATION);
  EXPECT_FALSE(AutomataManager_is_keep_complete(m));
  EXPECT_TRUE(AutomataManager_is_use_sim_reduction(m));
  EXPECT_EQ(AutomataManager_get_bdd_enc(m), bdd_enc);
  EXPECT_EQ(AutomataManager_get_bool_enc(m), bool_enc);
  // Boolean setters keep the low byte only.
  AutomataManager_set_keep_complete(m, 0x100);
  // 0x100 is nonzero, but its low byte is 0, so the flag reads as false. A caller passing a bit
  // mask has to reduce it to 0 or 1 first.
  EXPECT_FALSE(AutomataManager_is_keep_complete(m));
  // A manager made before the model was encoded has no encodings, and a
  // subset construction with it is refused.
  qorvy_test::FrameworkEnv other;
  other.up_started();
  FILE *other_errors = other.capture_errors();
  // Creating the manager and the empty automaton succeeds without encodings; the refusal comes
  // when the subset construction is asked for.
  AutomataManager_ptr bare = AutomataManager_create(other.env());
  EXPECT_EQ(AutomataManager_get_bdd_enc(bare), nullptr);
  EXPECT_EQ(AutomataManager_get_bool_enc(bare), nullptr);
  Automaton_ptr e = Automaton_create_empty(bare);
  // ErrorMgr_protect returns false when its body raises an error. The error leaves
  // Automaton_determinize before a result exists, so the Automaton_destroy around it does not run.
  EXPECT_FALSE(ErrorMgr_protect(other.errmgr(), [&] { Automaton_destroy(Automaton_determinize(bare, e)); }));
  EXPECT_NE(qorvy_test::FrameworkEnv::read_file(other_errors).find("no Boolean or BDD encoding"), std::string::npos);
  // The automaton goes first, then its manager, then the environment both were built in.
  Automaton_destroy(e);
  AutomataManager_destroy(bare);
  other.down();
}

// ---- Labels ----------------------------------------------------------------

TEST_F(Parts, Labels)
{
  // The two labels differ in operand order alone. Their BDDs are the same, since a BDD is
  // canonical for a fixed variable order, and equivalence therefore holds.
  AutomataLabel_ptr ab = label(AND_(v("a"), v("b")));
  AutomataLabel_ptr ba = label(AND_(v("b"), v("a")));
  EXPECT_TRUE(AutomataLabel_is_equivalent(ab, ba));
  AutomataLabel_ptr copy = AutomataLabel_copy(ab);
  // The casts are valid because label() creates BDD labels. Equal pointers show that the copy
  // refers to the same BDD.
  EXPECT_EQ(AutomataBddLabel_get_bdd((AutomataBddLabel_ptr)copy), AutomataBddLabel_get_bdd((AutomataBddLabel_ptr)ab));
  AutomataLabel_destroy(copy);
  EXPECT_TRUE(AutomataLabel_is_sat(ab));
  // A model may fix more variables than the label mentions: c plays no part in a & b. With b false
  // the label fails.
  EXPECT_TRUE(AutomataLabel_is_model(ab, AND_(v("a"), AND_(v("b"), v("c")))));
  EXPECT_FALSE(AutomataLabel_is_model(ab, AND_(v("a"), NOT_(v("b")))));
  AutomataLabel_ptr a = label(v("a"));
  // Containment is implication from the first label to the second: a & b implies a, but a does not
  // imply a & b.
  EXPECT_TRUE(AutomataLabel_is_contained(ab, a));
  EXPECT_FALSE(AutomataLabel_is_contained(a, ab));
  // Complement, intersection and union return new labels and leave their operands usable, so the
  // three results are destroyed at the end along with the operands.
  AutomataLabel_ptr na = AutomataLabel_complement(a);
  AutomataLabel_ptr none = AutomataLabel_intersection(a, na);
  AutomataLabel_ptr all = AutomataLabel_union(a, na);
  EXPECT_FALSE(AutomataLabel_is_sat(none));
  EXPECT_TRUE(AutomataLabel_is_true(all));
  Set_t s = AutomataLabel_get_support(ab);
  EXPECT_EQ(members(s), (std::vector<node_ptr>{v("a"), v("b")}));
  Set_ReleaseSet(s);
  // A label created without an expression has an empty support, which comes back as a set to be
  // released like the others.
  AutomataLabel_ptr blank = automata_create_label(AUTOMATA_LABEL_BDD, bdd_enc);
  s = AutomataLabel_get_support(blank);
  EXPECT_TRUE(Set_IsEmpty(s));
  Set_ReleaseSet(s);
  for (AutomataLabel_ptr l : {ab, ba, a, na, none, all, blank}) AutomataLabel_destroy(l);
}

// Feeds (label, target) pairs to the combinator and checks the regions it returns, each with the
// targets reached there. The regions are compared in the order of the returned set.
TEST_F(Parts, Combinator)
{
  AutomataLoc_ptr t1 = AutomataLoc_create(AUTOMATA_LABEL_BDD, false), t2 = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
  AutomataLoc_set_id(t1, 1);
  AutomataLoc_set_id(t2, 2);
  AutomataLabelCombinator_ptr comb = automata_create_combinator(AUTOMATA_LABEL_BDD, bdd_enc);
  struct Row {
    // Input pairs: the label of a transition and the location it leads to.
    std::vector<std::pair<node_ptr, AutomataLoc_ptr>> in;
    // Expected regions: an expression, compared up to equivalence, and the ids of the targets
    // reached under it.
    std::vector<std::pair<node_ptr, std::vector<int>>> out;
  };
  // A single TRUE label yields its own region with target 1 and the complement FALSE with no
  // target. For a to 1 and !a to 2 the combinations "both" and "neither" are unsatisfiable and do
  // not appear, which leaves !a with {2} and a with {1}.
  const Row rows[] = {
      {{{ExprMgr_true(exprs), t1}}, {{ExprMgr_true(exprs), {1}}, {ExprMgr_false(exprs), {}}}},
      {{{v("a"), t1}, {NOT_(v("a")), t2}}, {{NOT_(v("a")), {2}}, {v("a"), {1}}}},
  };
  for (const Row &row : rows) {
    Set_t in = Set_MakeEmpty();
    std::vector<AutomataLabel_ptr> labels;
    for (auto [e, t] : row.in) {
      // The label is kept in the vector too, because the pair merely points to it and the test has
      // to destroy it after the combination.
      labels.push_back(label(e));
      in = Set_AddMember(in, NodeMgr_new_node(nm, CONS, (node_ptr)labels.back(), (node_ptr)t));
    }
    Set_t out = AutomataLabelCombinator_combine(comb, in);
    std::vector<node_ptr> got = members(out);
    // Fatal on a mismatch, because the loop below indexes row.out with the positions of got.
    ASSERT_EQ(got.size(), row.out.size());
    for (size_t k = 0; k < got.size(); ++k) {
      AutomataLabel_ptr l = AUTOMATA_LABEL(car(got[k]));
      AutomataLabel_ptr want = label(row.out[k].first);
      EXPECT_TRUE(AutomataLabel_is_equivalent(l, want)) << k;
      // The region's label is in the car and its location set in the cdr. The caller owns both as
      // well as the pair node, so the loop releases three things per region; the target locations
      // themselves stay alive.
      AutomataLocSet_ptr ls = (AutomataLocSet_ptr)cdr(got[k]);
      std::vector<int> ids;
      for (int i = 0; i < AutomataLocSet_get_size(ls); ++i) ids.push_back(AutomataLoc_get_id(AutomataLocSet_get_member(ls, i)));
      EXPECT_EQ(ids, row.out[k].second) << k;
      AutomataLabel_destroy(want);
      AutomataLabel_destroy(l);
      AutomataLocSet_destroy(ls);
      NodeMgr_free_node(nm, got[k]);
    }
    Set_ReleaseSet(out);
    // The pairs were made with NodeMgr_new_node for this row, so they are freed one by one. The
    // set is released after its members have been copied out.
    for (node_ptr p : members(in)) NodeMgr_free_node(nm, p);
    Set_ReleaseSet(in);
    for (AutomataLabel_ptr l : labels) AutomataLabel_destroy(l);
  }
  AutomataLabelCombinator_destroy(comb);
  AutomataLoc_destroy(t1);
  AutomataLoc_destroy(t2);
}

// ---- Locations and containers ----------------------------------------------

TEST_F(Parts, Locations)
{
  // The empty automaton already holds the initial location 1, so x becomes 2 and y becomes 3, the
  // numbers in the expected texts.
  Automaton_ptr a = keep(Automaton_create_empty(m));
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(a);
  const int x = AbstractAutomaton_new_location(m, base, false);
  const int y = AbstractAutomaton_new_location(m, base, true);
  EXPECT_EQ(printed([&](FILE *f) { AutomataLoc_print(loc(a, x), env, f); }), "STATE 2\nNO OUT TRANS\n");
  EXPECT_EQ(printed([&](FILE *f) { AutomataLoc_print_dot(loc(a, y), env, f); }),
            "node3 [shape = doublecircle] [label = \"3\"]\n");
  // Completion: a TRUE-labelled location gains nothing and is complete; the
  // sink without transitions gains nothing.
  Automaton_new_transition(m, a, x, y, ExprMgr_true(exprs));
  // The return value tells whether a transition was added, not whether the location is complete;
  // is_complete is asked separately below.
  EXPECT_FALSE(AutomataLoc_update_is_complete(loc(a, x), loc(a, y), bdd_enc));
  EXPECT_TRUE(AutomataLoc_is_complete(loc(a, x)));
  EXPECT_EQ(AutomataLoc_get_transitions_count(loc(a, x)), 1);
  EXPECT_FALSE(AutomataLoc_update_is_complete(loc(a, y), loc(a, y), bdd_enc));
  EXPECT_EQ(AutomataLoc_get_transitions_count(loc(a, y)), 0);
  // A location without transitions goes to the sink on TRUE.
  EXPECT_TRUE(AutomataLoc_update_is_complete(loc(a, 1), loc(a, y), bdd_enc));
  EXPECT_EQ(edges(loc(a, 1)), (std::vector<std::pair<int, std::string>>{{3, "TRUE"}}));
  // Three transitions to one end merge into one labelled with their union.
  const int z = AbstractAutomaton_new_location(m, base, false);
  // Three labels lead to y and one to x. Merging works per end location, so the a to x survives on
  // its own and two transitions remain.
  for (const char *l : {"a", "b", "c"}) Automaton_new_transition(m, a, z, y, v(l));
  Automaton_new_transition(m, a, z, x, v("a"));
  AutomataLoc_merge_duplicates(loc(a, z));
  EXPECT_EQ(AutomataLoc_get_transitions_count(loc(a, z)), 2);
  for (AutomataTransition_ptr t : *AutomataLoc_get_transitions(loc(a, z)))
    if (AutomataTransition_get_end_location(t) == loc(a, y)) {
      // w runs through the 8 valuations of a, b and c. The merged label a | b | c fails for w = 0
      // alone, where none of the three holds.
      for (unsigned w = 0; w < 8; ++w) EXPECT_EQ(label_holds(AutomataTransition_get_label(t), w), w != 0) << w;
    }
  // Duplicates by end: 2, 2, 3, 2 gives 2.
  Automaton_ptr d = keep(Automaton_create_empty(m));
  AbstractAutomaton_new_location(m, ABSTRACT_AUTOMATON(d), false);
  AbstractAutomaton_new_location(m, ABSTRACT_AUTOMATON(d), false);
  // The count is of surplus transitions, not of ends with duplicates: three transitions to 2 give
  // two surplus, the one to 3 gives none, in sum 2.
  for (int end : {2, 2, 3, 2}) Automaton_new_transition(m, d, 1, end, v("a"));
  EXPECT_EQ(AbstractAutomaton_get_transitions_duplicate_count(ABSTRACT_AUTOMATON(d)), 2u);
}

// Checks that a location set's key depends on its members alone and tells different sets apart.
TEST_F(Parts, LocationSetKeys)
{
  std::vector<AutomataLoc_ptr> locs;
  for (int i = 1; i <= 6; ++i) {
    locs.push_back(AutomataLoc_create(AUTOMATA_LABEL_BDD, false));
    AutomataLoc_set_id(locs.back(), i);
  }
  // Created for 6 locations, matching the ids 1 to 6 given above.
  AutomataLocSetHash_ptr h = AutomataLocSetHash_create(bool_enc, 6);
  // Ids start at 1 and the vector at 0, hence the shift by one. The sets point to the shared
  // locations, which are destroyed last.
  auto make = [&](std::initializer_list<int> ids) {
    AutomataLocSet_ptr s = AutomataLocSet_create(env);
    for (int i : ids) AutomataLocSet_add_element(s, locs[(size_t)i - 1]);
    return s;
  };
  // s2 holds the members of s1 in another order with 4 added twice; its size stays 3 and its key
  // must be the same.
  AutomataLocSet_ptr s1 = make({1, 4, 6}), s2 = make({6, 1, 4, 4}), s3 = make({1, 4}), e = make({});
  EXPECT_EQ(AutomataLocSet_get_size(s2), 3);
  // Keys are nodes compared by pointer, so equal keys have to be the very same node. The empty
  // set's key is the shared NUMBER node for 0.
  EXPECT_EQ(AutomataLocSetHash_get_key(h, s1), AutomataLocSetHash_get_key(h, s2));
  EXPECT_NE(AutomataLocSetHash_get_key(h, s1), AutomataLocSetHash_get_key(h, s3));
  EXPECT_EQ(AutomataLocSetHash_get_key(h, e), NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(0), nullptr));
  // Every subset of the six ids has its own key.
  std::set<node_ptr> keys;
  // Bit i stands for the location with id i + 1: bits = 41 is 101001 in binary and gives the set
  // {1, 4, 6}. If two subsets shared a key, fewer than 64 would be collected.
  for (int bits = 0; bits < 64; ++bits) {
    AutomataLocSet_ptr s = AutomataLocSet_create(env);
    for (int i = 0; i < 6; ++i)
      if (bits & (1 << i)) AutomataLocSet_add_element(s, locs[(size_t)i]);
    keys.insert(AutomataLocSetHash_get_key(h, s));
    AutomataLocSet_destroy(s);
  }
  EXPECT_EQ(keys.size(), 64u);
  for (AutomataLocSet_ptr s : {s1, s2, s3, e}) AutomataLocSet_destroy(s);
  AutomataLocSetHash_destroy(h);
  for (AutomataLoc_ptr l : locs) AutomataLoc_destroy(l);
}

// Element i of the vector has id i + 1, so l[1] is location 2 and l[3] is location 4.
TEST_F(Parts, SimulationRepresentatives)
{
  std::vector<AutomataLoc_ptr> l;
  for (int i = 1; i <= 4; ++i) {
    l.push_back(AutomataLoc_create(AUTOMATA_LABEL_BDD, false));
    AutomataLoc_set_id(l.back(), i);
  }
  AutomataSimRel_ptr r = AutomataSimRel_create(4);
  // Every location is first related to itself. Location 1 gets no other pair and so remains its
  // own representative.
  for (AutomataLoc_ptr x : l) AutomataSimRel_insert(r, x, x);
  // 2 and 4 merge (representative 2); then 3 and 4: the smaller of the
  // representatives of 3 (itself) and 4 (2) becomes theirs; 2 keeps its own.
  AutomataSimRel_insert(r, l[1], l[3]);
  // Merging takes both directions: 2 with 4 and 4 with 2. The representative is read after the
  // second insertion.
  AutomataSimRel_insert(r, l[3], l[1]);
  EXPECT_EQ(AutomataSimRel_get_representative(r, l[3]), l[1]);
  AutomataSimRel_insert(r, l[2], l[3]);
  AutomataSimRel_insert(r, l[3], l[2]);
  EXPECT_EQ(AutomataSimRel_get_representative(r, l[2]), l[1]);
  EXPECT_EQ(AutomataSimRel_get_representative(r, l[3]), l[1]);
  EXPECT_EQ(AutomataSimRel_get_representative(r, l[0]), l[0]);
  // has_key reports the inserted pairs. (4, 3) was inserted, while (1, 3) was not.
  EXPECT_TRUE(AutomataSimRel_has_key(r, l[3], l[2]));
  EXPECT_FALSE(AutomataSimRel_has_key(r, l[0], l[2]));
  // Locations 3 and 4 are both represented by 2, so two representatives remain for four locations,
  // in the order of their ids.
  EXPECT_EQ(AutomataSimRel_get_all_rep(r), (std::vector<AutomataLoc_ptr>{l[0], l[1]}));
  AutomataSimRel_destroy(r);
  for (AutomataLoc_ptr x : l) AutomataLoc_destroy(x);
}

// ---- Automata --------------------------------------------------------------

TEST_F(Parts, IdsAndAcceptingLists)
{
  Automaton_ptr a = keep(Automaton_create_empty(m));
  // Ids go on from the initial location's 1, so i = 0..4 yields 2..6. Even i makes a final
  // location: 2, 4 and 6.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(AbstractAutomaton_new_location(m, ABSTRACT_AUTOMATON(a), i % 2 == 0), i + 2);
  EXPECT_EQ(count(a), 6);
  std::vector<int> ids;
  for (AutomataLoc_ptr l : *AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a))) ids.push_back(AutomataLoc_get_id(l));
  // New locations go to the front of the list, which therefore runs from the highest id down to 1.
  EXPECT_EQ(ids, (std::vector<int>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(Automaton_get_accepting_list(a)->size(), 3u);
  // Location 2 is final already, and marking it again adds a second entry for it. The size of the
  // accepting list is thus not a count of distinct final locations.
  Automaton_set_location_final(a, loc(a, 2), true);
  EXPECT_EQ(Automaton_get_accepting_list(a)->size(), 4u);
  // Clearing the flag removes both entries of location 2, which takes the list from 4 to 2 and
  // leaves locations 4 and 6.
  Automaton_set_location_final(a, loc(a, 2), false);
  EXPECT_EQ(Automaton_get_accepting_list(a)->size(), 2u);
  EXPECT_FALSE(AutomataLoc_is_final(loc(a, 2)));
  // Completion with keep-complete off never makes a sink.
  Automaton_ptr e = keep(from_sere(braces(v("a"))));
  EXPECT_EQ(AbstractAutomaton_get_sink_location(ABSTRACT_AUTOMATON(e)), nullptr);
}

TEST_F(Parts, AutomataOfSmallSeres)
{
  typedef std::vector<std::pair<int, std::string>> Edges;
  // FALSE and {FALSE}: the initial location alone.
  for (node_ptr s : {mk(FALSE, nullptr), braces(mk(FALSE, nullptr))}) {
    Automaton_ptr a = keep(from_sere(s));
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(AbstractAutomaton_get_transitions_count(ABSTRACT_AUTOMATON(a)), 0);
    EXPECT_FALSE(AutomataLoc_is_final(loc(a, 1)));
  }
  Automaton_ptr a = keep(from_sere(v("a")));
  EXPECT_EQ(count(a), 2);
  // Location 1 is initial and 2 final, and a leads from one to the other. With nothing for !a the
  // automaton is incomplete.
  EXPECT_EQ(edges(loc(a, 1)), (Edges{{2, "a"}}));
  EXPECT_TRUE(AutomataLoc_is_final(loc(a, 2)));
  AutomataManager_set_keep_complete(m, 1);
  // With keep-complete on, location 3 is the sink. Location 1 gains the missing !a, location 2
  // goes there on TRUE, and the sink loops. The flag is reset straight away because the automata
  // below are expected without a sink.
  Automaton_ptr ac = keep(from_sere(v("a")));
  AutomataManager_set_keep_complete(m, 0);
  EXPECT_EQ(count(ac), 3);
  EXPECT_TRUE(Automaton_is_complete(ac));
  EXPECT_EQ(edges(loc(ac, 1)), (Edges{{3, "!a"}, {2, "a"}}));
  EXPECT_EQ(edges(loc(ac, 2)), (Edges{{3, "TRUE"}}));
  EXPECT_EQ(edges(loc(ac, 3)), (Edges{{3, "TRUE"}}));

  Automaton_ptr star = keep(from_sere(rep(PSL_REP_STAR, braces(v("a")), nullptr)));
  EXPECT_EQ(count(star), 1);
  EXPECT_TRUE(AutomataLoc_is_final(loc(star, 1)));
  // The starred operand needs no second location: the initial one is final, which accepts the
  // empty word, and loops on a.
  EXPECT_EQ(edges(loc(star, 1)), (Edges{{1, "a"}}));
  // A star without an operand repeats any letter, hence the loop on TRUE.
  Automaton_ptr any = keep(from_sere(rep(PSL_REP_STAR, nullptr, nullptr)));
  EXPECT_EQ(count(any), 1);
  EXPECT_EQ(edges(loc(any, 1)), (Edges{{1, "TRUE"}}));
  Automaton_ptr plus = keep(from_sere(rep(PSL_REP_PLUS, braces(v("a")), nullptr)));
  EXPECT_EQ(count(plus), 2);
  EXPECT_FALSE(AutomataLoc_is_final(loc(plus, 1)));
  EXPECT_TRUE(AutomataLoc_is_final(loc(plus, 2)));
  // The plus is nondeterministic: on a the run may stay in 1 or move to the final 2. Location 1 is
  // not final, so at least one a is required.
  EXPECT_EQ(edges(loc(plus, 1)), (Edges{{1, "a"}, {2, "a"}}));

  Automaton_ptr ab = keep(from_sere(seq(braces(v("a")), braces(v("b")))));
  EXPECT_EQ(count(ab), 3);
  EXPECT_TRUE(AutomataLoc_is_final(loc(ab, 2)));
  EXPECT_FALSE(AutomataLoc_is_final(loc(ab, 3)));
  // The word a, b runs through 1, 3, 2: the joining location has the higher id and the final one
  // is 2.
  EXPECT_EQ(edges(loc(ab, 1)), (Edges{{3, "a"}}));
  EXPECT_EQ(edges(loc(ab, 3)), (Edges{{2, "b"}}));
  EXPECT_EQ(edges(loc(ab, 2)), Edges{});
}

// With minimize_automaton set, the results of &, && and | are reduced and
// those of other operators are not: each row's plain automaton is one the
// reduction shrinks; the compounds come out reduced, the others unchanged.
TEST_F(Parts, MinimiseOnlyCompounds)
{
  node_ptr x = seq(braces(v("a")), braces(v("b"))), y = seq(braces(v("c")), braces(v("b")));
  node_ptr astar = rep(PSL_REP_STAR, braces(v("a")), nullptr);
  const struct {
    // The SERE is built once per row and translated twice, with minimisation off and on.
    node_ptr sere;
    bool reduced;
  } rows[] = {
      {comp(OR, x, y), true},
      {comp(PSL_OP_MATCH_AND, comp(OR, x, y), comp(OR, x, y)), true},
      {comp(AND, x, x), true},
      {seq(rep(PSL_REP_PLUS, braces(v("a")), nullptr), rep(PSL_REP_PLUS, braces(v("a")), nullptr)), false},
      {seq(rep(PSL_REP_STAR, nullptr, nullptr), seq(braces(v("a")), rep(PSL_REP_STAR, nullptr, nullptr))), false},
      {seq(seq(braces(v("a")), astar), seq(braces(v("a")), astar)), false},
  };
  for (const auto &row : rows) {
    AutomataManager_set_minimize_automaton(m, 0);
    Automaton_ptr plain = keep(from_sere(row.sere));
    // The expected size comes from calling the reduction directly on the plain automaton, so no
    // location counts are written into the table.
    Automaton_ptr expected = keep(Automaton_nfa_reduction(m, plain));
    AutomataManager_set_minimize_automaton(m, 1);
    Automaton_ptr got = keep(from_sere(row.sere));
    AutomataManager_set_minimize_automaton(m, 0);
    // Guards the rows themselves: if the reduction did not shrink the plain automaton, the
    // comparison below could not tell a reduced result from an unreduced one.
    EXPECT_LT(count(expected), count(plain)) << text(row.sere);
    EXPECT_EQ(count(got), row.reduced ? count(expected) : count(plain)) << text(row.sere);
    // Whether reduced or not, the result must accept the same words. The 8 letters are the
    // valuations of a, b and c.
    EXPECT_EQ(language(got, 8, 4), language(plain, 8, 4)) << text(row.sere);
  }
}

// a followed by n further copies of a; for n = 0 a new automaton (not the
// operand itself, which the caller also releases).
TEST_F(Parts, RepeatedConcatenation)
{
  node_ptr ab = seq(braces(v("a")), braces(v("b")));
  Automaton_ptr a = keep(from_sere(ab));
  // With n = 0 the result accepts the language of the operand itself, not just the empty word.
  Automaton_ptr zero = keep(Automaton_concatenation_n_times(m, a, 0));
  EXPECT_NE(zero, a);
  EXPECT_EQ(language(zero, 4, 6), meaning(ab, 4, 6));
  // n = 2 means three copies in all. The length bound 6 is just enough to contain the shortest
  // accepted word, ab three times over.
  Automaton_ptr two = keep(Automaton_concatenation_n_times(m, a, 2));
  EXPECT_EQ(language(two, 4, 6), meaning(seq(ab, seq(ab, ab)), 4, 6));
  // An automaton with itself as both operands.
  Automaton_ptr self = keep(Automaton_concatenation(m, a, a));
  EXPECT_EQ(language(self, 4, 6), meaning(seq(ab, ab), 4, 6));
  Automaton_ptr fused = keep(Automaton_fusion(m, a, a));
  // In a fusion the last letter of the first part is also the first of the second. Fusing ab with
  // ab gives words of three letters whose middle one satisfies both b and a.
  EXPECT_EQ(language(fused, 4, 6), meaning(fuse(ab, ab), 4, 6));
  Automaton_ptr both = keep(Automaton_intersection(m, a, a));
  // Intersecting or uniting an automaton with itself must leave its language unchanged.
  EXPECT_EQ(language(both, 4, 6), meaning(ab, 4, 6));
  Automaton_ptr either = keep(Automaton_union(m, a, a));
  EXPECT_EQ(language(either, 4, 6), meaning(ab, 4, 6));
}

// Subset constructions of the smallest automata, with both algorithms.
TEST_F(Parts, SubsetConstructionEdgeCases)
{
  typedef std::vector<std::pair<int, std::string>> Edges;
  for (AutomataAlgoType algo : {AUTOMATA_ALGO_ALPHABET, AUTOMATA_ALGO_TRANSITIONS}) {
    AutomataManager_set_algorithm_type(m, algo);
    // No transitions: the initial location goes to a sink on TRUE, the sink
    // loops on TRUE.
    Automaton_ptr e = keep(Automaton_create_empty(m));
    Automaton_ptr d = keep(Automaton_determinize(m, e));
    EXPECT_EQ(count(d), 2) << algo;
    AutomataLoc_ptr sink = AbstractAutomaton_get_sink_location(ABSTRACT_AUTOMATON(d));
    // Fatal, because the sink is dereferenced right below.
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(AutomataLoc_get_id(sink), 2);
    EXPECT_EQ(edges(loc(d, 1)), (Edges{{2, "TRUE"}}));
    EXPECT_EQ(edges(sink), (Edges{{2, "TRUE"}}));
    EXPECT_TRUE(Automaton_is_complete(d));
  }
  // Transitions: a location whose only transition is TRUE keeps it and gets a
  // FALSE one to the sink (the empty region of a single target is kept).
  AutomataManager_set_algorithm_type(m, AUTOMATA_ALGO_TRANSITIONS);
  Automaton_ptr t = keep(Automaton_create_empty_word(m));
  Automaton_new_transition(m, t, 1, 1, ExprMgr_true(exprs));
  Automaton_ptr d = keep(Automaton_determinize(m, t));
  // The TRUE transition leads to a new location 2 and not back to 1, although the source automaton
  // loops on its single location.
  EXPECT_EQ(edges(loc(d, 1)), (Edges{{3, "FALSE"}, {2, "TRUE"}}));
  // The complement of the automaton of a: every word but the one-letter
  // words of a, the empty word included.
  Automaton_ptr a = keep(from_sere(v("a")));
  Automaton_ptr c = keep(Automaton_complement(m, a));
  EXPECT_EQ(AbstractAutomaton_get_sink_location(ABSTRACT_AUTOMATON(c)), nullptr);
  size_t k = 0;
  // lang holds one truth value per word, in the order in which words() visits them. That is why k
  // advances by one per call and both calls take the same bounds.
  const std::vector<bool> lang = language(c, 8, 3);
  words(8, 3, [&](const std::vector<unsigned> &w) {
    // Bit 0 of a letter is the value of a. Among the one-letter words the odd letters 1, 3, 5 and
    // 7 are rejected; words of other lengths are accepted.
    EXPECT_EQ(lang[k++], !(w.size() == 1 && (w[0] & 1u))) << w.size();
  });
}

// ---- Printers --------------------------------------------------------------

TEST_F(Parts, TextForm)
{
  // Keep-complete is switched on so that the text has a sink line and transitions to the sink to
  // show.
  AutomataManager_set_keep_complete(m, 1);
  Automaton_ptr a = keep(from_sere(v("a")));
  const std::string text = printed([&](FILE *f) { Automaton_print(a, env, f); });
  // Locations are printed from the newest to the oldest: 3, 2, 1. A final location has a line of
  // its own after its STATE line.
  EXPECT_EQ(text,
            "Print of automaton:\nType of automaton = 0\nIs complete = 1\nType of labels = 0\n"
            "Number of locations 3\nInitial location: 1\nSink location: 3\n"
            "STATE 3\nSTART TRANS: \nEnd location: 3 - label: TRUE\nEND TRANS\n"
            "STATE 2\nFINAL STATE\nSTART TRANS: \nEnd location: 3 - label: TRUE\nEND TRANS\n"
            "STATE 1\nSTART TRANS: \nEnd location: 3 - label: !a\nEnd location: 2 - label: a\nEND TRANS\n");
  AutomataManager_set_keep_complete(m, 0);
  Automaton_ptr b = keep(from_sere(v("a")));
  // Without a sink the line is left out altogether.
  EXPECT_EQ(printed([&](FILE *f) { Automaton_print(b, env, f); }).find("Sink location"), std::string::npos);
}

// A reader of the dot subset the printer writes: node lines with a shape and
// a label, edge lines with a label, the init arrow.
struct DotGraph {
  std::string init;
  std::map<std::string, std::string> shape;
  // Start node, end node and label, in file order. Repeated edges are kept, so the size can be
  // compared with the automaton's transition count.
  std::vector<std::tuple<std::string, std::string, std::string>> edges;
  // Once false it stays false: any line that fits no known form, or a node whose name and label
  // disagree, spoils the whole reading.
  bool ok = true;
};
// Reads the text line by line. The patterns must match a whole line, so a stray character shows up
// as ok == false and not as a missing node.
DotGraph read_dot(const std::string &text)
{
  DotGraph g;
  std::istringstream in(text);
  std::string line;
  const std::regex node_re(R"re(^(node\d+) \[shape = (circle|doublecircle)\] \[label = "(\d+)"\]$)re");
  // A label runs up to the next double quote, so one containing a quote would not match.
  const std::regex edge_re(R"re(^"(node\d+)" -> "(node\d+)" \[label = "([^"]*)"\]$)re");
  const std::regex init_re(R"re(^init -> "(node\d+)"$)re");
  std::smatch mt;
  std::getline(in, line);
  g.ok = line == "digraph {";
  while (std::getline(in, line)) {
    // These fixed lines carry no graph data and are passed over.
    if (line == "}" || line == "  center = true;" || line == "  edge [fontname=\"Courier\", fontsize=10];" ||
        line == "init [shape=plaintext,label=\"\"]")
      continue;
    if (std::regex_match(line, mt, node_re)) {
      // The number is printed twice, in the name and in the label, and both must agree: node2
      // needs the label 2.
      g.ok = g.ok && mt[1].str() == "node" + mt[3].str();
      g.shape[mt[1]] = mt[2];
    } else if (std::regex_match(line, mt, edge_re)) {
      g.edges.emplace_back(mt[1], mt[2], mt[3]);
    } else if (std::regex_match(line, mt, init_re)) {
      g.init = mt[1];
    } else {
      g.ok = false;
    }
  }
  return g;
}

TEST_F(Parts, DotForm)
{
  Automaton_ptr a = keep(from_sere(v("a")));
  const std::string dot = printed([&](FILE *f) { Automaton_print_dot(a, env, f); });
  // Each node line is followed by that node's outgoing edges. Location 2 comes first, being the
  // newer one, and has none.
  EXPECT_EQ(dot,
            "digraph {\n  center = true;\n  edge [fontname=\"Courier\", fontsize=10];\n"
            "init [shape=plaintext,label=\"\"]\ninit -> \"node1\"\n"
            "node2 [shape = doublecircle] [label = \"2\"]\n"
            "node1 [shape = circle] [label = \"1\"]\n"
            "\"node1\" -> \"node2\" [label = \"a\"]\n}\n");
  // A larger automaton read back: its nodes, shapes and edges are the
  // automaton's.
  AutomataManager_set_keep_complete(m, 1);
  // Completion adds a sink with its edges, so the reader meets loops and labels other than plain
  // variables.
  Automaton_ptr b = keep(from_sere(seq(rep(PSL_REP_PLUS, braces(v("a")), nullptr), braces(v("b")))));
  AutomataManager_set_keep_complete(m, 0);
  DotGraph g = read_dot(printed([&](FILE *f) { Automaton_print_dot(b, env, f); }));
  EXPECT_TRUE(g.ok);
  EXPECT_EQ(g.init, "node1");
  // Has to be compared before the loop: g.shape[name] inserts an empty entry for a name that was
  // not read, which would hide a missing node from the size.
  EXPECT_EQ(g.shape.size(), (size_t)count(b));
  size_t edge_count = 0;
  for (AutomataLoc_ptr l : *AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(b))) {
    const std::string name = "node" + std::to_string(AutomataLoc_get_id(l));
    EXPECT_EQ(g.shape[name], AutomataLoc_is_final(l) ? "doublecircle" : "circle");
    for (auto [end, text] : edges(l)) {
      const auto want = std::make_tuple(name, "node" + std::to_string(end), text);
      // Finding the automaton's edges in the text shows that none is lost; the equal totals after
      // the loop then catch edges the printer added.
      EXPECT_NE(std::find(g.edges.begin(), g.edges.end(), want), g.edges.end()) << text;
      ++edge_count;
    }
  }
  EXPECT_EQ(g.edges.size(), edge_count);
}

// ---- Errors ----------------------------------------------------------------

TEST_F(Parts, ErrorReportsLeaveTheLibraryUsable)
{
  node_ptr good = seq(braces(v("a")), braces(v("b")));
  struct Row {
    // The action that must raise an error. It may leave a bad setting in the manager, which the
    // loop resets afterwards.
    std::function<void()> work;
    std::string message;
  };
  const std::vector<Row> rows = {
      {[&] { from_sere_raw(rep(PSL_REP_STAR, braces(v("a")), num(2))); }, "Unknown operator in sere: 1005 "},
      {[&] { from_sere_raw(rep(PSL_REP_GOTO, v("a"), nullptr)); }, "Unknown operator in sere: 1005 "},
      {[&] {
         // The setter accepts a value outside the enumeration; the error is raised when an
         // operation has to pick an algorithm.
         AutomataManager_set_algorithm_type(m, (AutomataAlgoType)7);
         from_sere_raw(comp(PSL_OP_MATCH_AND, good, good));
       },
       "Unknown type of algorithm: 7 "},
      {[&] {
         AutomataManager_set_algorithm_type(m, (AutomataAlgoType)7);
         // Handing x to keep() means that the lambda needs no release after the call that fails.
         Automaton_ptr x = keep(from_sere_raw(good));
         Automaton_destroy(Automaton_determinize(m, x));
       },
       "Unknown type of algorithm: 7 "},
      {[&] {
         AutomataManager_set_reduction_algo_type(m, (AutomataReductionAlgoType)5);
         Automaton_ptr x = keep(from_sere_raw(good));
         Automaton_destroy(Automaton_nfa_reduction(m, x));
       },
       "Unknown type of reduction algorithm: 5 "},
      {[&] {
         AutomataLoc_ptr l = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
         AutomataLabel_ptr lab = label(v("a"));
         // The label is created as a BDD label and its type field changed by hand to differ from
         // the location's. The message gives the location's type first, 0, then the label's, 1.
         lab->label_type = AUTOMATA_LABEL_HYBRID;
         // The holders own the location and the label because the call below leaves by an error,
         // so no release written after it would run.
         std::unique_ptr<AutomataLoc, void (*)(AutomataLoc_ptr)> hold(l, AutomataLoc_destroy);
         std::unique_ptr<AutomataLabel, void (*)(AutomataLabel_ptr)> hold_label(lab, AutomataLabel_destroy);
         AutomataLoc_create_transition(l, l, lab, errmgr());
       },
       "Different label types used in an operation- old 0 and new 1"},
      {[&] { automata_create_label((AutomataLabelType)7, bdd_enc); }, "Unknown type of label: 7 "},
      {[&] {
         Automaton_ptr x = keep(from_sere_raw(good));
         Automaton_automa2sere(m, x);
       },
       "automa2sere is not supported"},
      {[&] {
         Automaton_ptr x = keep(from_sere_raw(good));
         Automaton_automaton2smv(m, x);
       },
       "automaton2smv is not supported"},
  };
  for (const Row &row : rows) {
    std::fflush(errors);
    // The error file grows over the rows and some messages occur twice, such as the one for
    // algorithm 7. Searching from this offset keeps an earlier row's message from satisfying a
    // later one.
    const long before = std::ftell(errors);
    EXPECT_FALSE(ok(row.work)) << row.message;
    const std::string all = err();
    // std::ftell returns -1 on failure; the maximum with 0 then makes the search cover the whole
    // text.
    EXPECT_NE(all.substr((size_t)std::max(before, 0L)).find(row.message), std::string::npos) << row.message << "\n"
                                                                                              << all;
    // Some rows leave an unknown algorithm or reduction type behind. The defaults have to be back
    // before the next construction, which would otherwise fail for that reason.
    AutomataManager_set_algorithm_type(m, AUTOMATA_ALGO_TRANSITIONS);
    AutomataManager_set_reduction_algo_type(m, AUTOMATA_REDUCTION_BISIMULATION);
    // The next construction succeeds.
    Automaton_ptr after = from_sere(comp(PSL_OP_MATCH_AND, good, good));
    ASSERT_NE(after, nullptr);
    // Intersecting good with itself must give the language of good. The length bound 3 covers its
    // two-letter words and some longer ones that must be rejected.
    EXPECT_EQ(language(after, 4, 3), meaning(good, 4, 3));
    Automaton_destroy(after);
  }
}

}  // namespace
}  // namespace automata_test
