// The BDD machine on flattened models: reachable layers, bounded and
// resumed; distances; empty and still initial sets; images; totality and
// deadlocks; copies sharing one cache; explicit reachable sets; the
// product; and the reports with their texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bdd_fsm_env.h"
#include "core/utils/TamrixEnv.h"
#include "core/fsm/bdd/bdd.h"

namespace qorvy_test {
namespace {

// Builds BDD machines from small flattened models and checks what they compute against BDDs of
// plain expressions, state counts and exact report texts. A model must be loaded before a machine
// is built from it, and options that shape a build are set in between. BDDs are compared by
// pointer, which works because within one manager equal functions share one canonical node.
// Machines cache layers and fair sets, so the order of queries matters: several tests build a
// fresh machine to be sure that nothing is computed yet.
class BddFsmTest : public BddFsmEnv {};

// The reachable set, the diameter and the distances must not depend on how the transition relation
// is partitioned, so the same checks run for three methods. From x = 0 the layers are {0}, {0,1},
// {0,1,2} and {0,1,2,3}: the diameter counts layers, 4, and not the largest distance, 3.
TEST_F(BddFsmTest, TheCounterReachesFourStatesInFourLayers)
{
  load(kCounter);
  for (TransType type : {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95CP}) {
    BddFsm_ptr m = machine(type);
    BddHold r(dd, BddFsm_get_reachable_states(m));
    EXPECT_EQ(states(r.get()), 4.0);
    EXPECT_EQ(r.get(), bdd("x < 4"));
    EXPECT_EQ(BddFsm_get_diameter(m), 4);
    EXPECT_TRUE(BddFsm_reachable_states_computed(m));
    // The ring at distance d holds the states that are new in layer d: {0,1,2} without {0,1}
    // leaves x = 2 at distance 2.
    for (int d = 0; d < 4; ++d) {
      BddHold ring(dd, BddFsm_get_reachable_states_at_distance(m, d));
      EXPECT_EQ(ring.get(), bdd(("x = " + std::to_string(d)).c_str())) << d;
    }
    // Valid distances run from 0 to the diameter minus 1, here 3. A negative distance and those
    // past the end give the empty set, not an error.
    for (int d : {-1, 4, 9}) {
      BddHold ring(dd, BddFsm_get_reachable_states_at_distance(m, d));
      EXPECT_TRUE(bdd_is_false(dd, ring.get())) << d;
    }
    // The minimum distance looks for the first ring the set touches, so {2,3} gives 2.
    EXPECT_EQ(BddFsm_get_minimum_distance_of_states(m, bdd("x = 2 | x = 3")), 2);
    // This distance needs one ring that contains the whole set. x = 3 fits in ring 3, but {1,2} is
    // spread over rings 1 and 2 and gives -1.
    EXPECT_EQ(BddFsm_get_distance_of_states(m, bdd("x = 3")), 3);
    EXPECT_EQ(BddFsm_get_distance_of_states(m, bdd("x = 1 | x = 2")), -1);
    EXPECT_EQ(BddFsm_get_minimum_distance_of_states(m, bdd("x = 6")), -1);
    // The empty set lies within ring 0.
    EXPECT_EQ(BddFsm_get_distance_of_states(m, bdd("FALSE")), 0);
  }
}

// A bounded computation keeps its layers in the machine, and a later call goes on from them. The
// result tells whether the fixpoint was reached, and the last argument receives the total number
// of layers.
TEST_F(BddFsmTest, BoundedReachabilityResumesWhereItStopped)
{
  load(kCounter);
  BddFsm_ptr m = machine();
  int layers = 0;
  // One step on a machine without layers stores the initial layer and one image, {0} and {0,1},
  // hence two layers.
  EXPECT_FALSE(BddFsm_compute_reachable(m, 1, -1, &layers));
  EXPECT_EQ(layers, 2);
  EXPECT_FALSE(BddFsm_reachable_states_computed(m));
  // The bound counts the steps of this call, not those of all calls: one more step takes the two
  // cached layers to three.
  EXPECT_FALSE(BddFsm_compute_reachable(m, 1, -1, &layers));
  EXPECT_EQ(layers, 3);
  bdd_ptr *cached = nullptr;
  int count = 0;
  // The layers found so far are handed out even when the return value says they are incomplete.
  // They are cumulative, so index 2 holds x < 3 and not x = 2.
  EXPECT_FALSE(BddFsm_get_cached_reachable_states(m, &cached, &count));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(cached[2], bdd("x < 3"));
  // A step bound of -1 sets no limit. The image of x < 4 adds no state, so the count stays at 4
  // and no repeated layer is stored.
  EXPECT_TRUE(BddFsm_compute_reachable(m, -1, -1, &layers));
  EXPECT_EQ(layers, 4);
  // Once complete nothing is computed again.
  EXPECT_TRUE(BddFsm_compute_reachable(m, 1, -1, &layers));
  EXPECT_EQ(layers, 4);
  // A step bound of 0 on a fresh machine computes only the first layer.
  BddFsm_ptr fresh = machine();
  EXPECT_FALSE(BddFsm_compute_reachable(fresh, 0, -1, &layers));
  EXPECT_EQ(layers, 1);
}

// The two smallest layer counts: no initial state gives 0 layers, and an initial state that is its
// own only successor gives 1.
TEST_F(BddFsmTest, EmptyAndStillInitialSets)
{
  load("MODULE main\nVAR b : boolean;\nINIT FALSE\n");
  BddFsm_ptr empty = machine();
  // The warning is looked for before any query, so it has to come from building the machine.
  EXPECT_NE(new_err().find("\n********   WARNING   ********\nThe initial states set of the finite state machine is empty."),
            std::string::npos);
  EXPECT_TRUE(bdd_is_false(dd, keep(BddFsm_get_reachable_states(empty))));
  EXPECT_EQ(BddFsm_get_diameter(empty), 0);
  // Zero layers are a finished result. A diameter of 0 must not be read as reachability not
  // computed yet.
  EXPECT_TRUE(BddFsm_reachable_states_computed(empty));
  EXPECT_TRUE(bdd_is_false(dd, keep(BddFsm_get_reachable_states_at_distance(empty, 0))));
  // There is no ring that could contain the nonempty set b, so its distance is -1.
  EXPECT_EQ(BddFsm_get_distance_of_states(empty, bdd("b")), -1);

  load("MODULE main\nVAR c : boolean;\nASSIGN init(c) := TRUE; next(c) := c;\n");
  BddFsm_ptr still = machine();
  // The image of c = TRUE is c = TRUE again, so the initial layer is already the fixpoint and
  // stays the only one.
  EXPECT_EQ(BddFsm_get_diameter(still), 1);
  BddHold ring0(dd, BddFsm_get_reachable_states_at_distance(still, 0));
  EXPECT_EQ(ring0.get(), bdd("c"));
}

// Images are taken over all eight values of x and not just the reachable ones: 7 counts as a
// predecessor of 0 although no path from x = 0 gets there.
TEST_F(BddFsmTest, ImagesOverTheCounter)
{
  load(kCounter);
  BddFsm_ptr m = machine();
  // 1 goes to 2, and 3 wraps around to (3 + 1) mod 4 = 0.
  BddHold fwd(dd, BddFsm_get_forward_image(m, bdd("x = 1 | x = 3")));
  EXPECT_EQ(fwd.get(), bdd("x = 2 | x = 0"));
  // Both (3 + 1) mod 4 and (7 + 1) mod 4 are 0.
  BddHold bwd(dd, BddFsm_get_backward_image(m, bdd("x = 0")));
  EXPECT_EQ(bwd.get(), bdd("x = 3 | x = 7"));
  // (x + 1) mod 4 from 4..7 lands on 1, 2, 3, 0.
  BddHold bwd1(dd, BddFsm_get_backward_image(m, bdd("x = 1")));
  EXPECT_EQ(bwd1.get(), bdd("x = 0 | x = 4"));
  BddHold weak(dd, BddFsm_get_weak_backward_image(m, bdd("x = 1")));
  EXPECT_EQ(weak.get(), bdd("x = 0 | x = 4"));
  // Each state has one successor: strong and weak images agree.
  BddHold strong(dd, BddFsm_get_strong_backward_image(m, bdd("x = 1")));
  EXPECT_EQ(strong.get(), weak.get());
  BddHold k1(dd, BddFsm_get_k_backward_image(m, bdd("x = 1"), 1));
  EXPECT_EQ(k1.get(), weak.get());
  // With a single successor per state, none can have two successors in the target set, so k = 2
  // leaves nothing where k = 1 still gave the weak image.
  BddHold k2(dd, BddFsm_get_k_backward_image(m, bdd("x = 1"), 2));
  EXPECT_TRUE(bdd_is_false(dd, k2.get()));
  BddHold fsi(dd, BddFsm_get_forward_image_states_inputs(m, bdd("x = 2")));
  EXPECT_EQ(fsi.get(), bdd("x = 3"));
  EXPECT_TRUE(BddFsm_is_total(m));
}

// In this model b = TRUE is reachable and has no successor, so it shows up both as a state without
// successors and as a deadlock. The second machine shows that the two notions part once b = TRUE
// is no longer counted as reachable.
TEST_F(BddFsmTest, TotalityAndDeadlocks)
{
  load(kDeadlock);
  BddFsm_ptr m = machine();
  EXPECT_FALSE(BddFsm_is_total(m));
  BddHold ns(dd, BddFsm_get_not_successor_states(m));
  EXPECT_EQ(ns.get(), bdd("b"));
  EXPECT_FALSE(BddFsm_is_deadlock_free(m));
  BddHold dl(dd, BddFsm_get_deadlock_states(m));
  EXPECT_EQ(dl.get(), bdd("b"));
  BddHold legal(dd, BddFsm_get_legal_state_input(m));
  EXPECT_EQ(legal.get(), bdd("!b"));
  // A fair state needs an infinite path. Each path here ends in b = TRUE, so even without a
  // justice constraint no state is fair.
  BddHold fair(dd, BddFsm_get_fair_states(m));
  EXPECT_TRUE(bdd_is_false(dd, fair.get()));

  // An explicit reachable set stands for the layers, also for deadlocks.
  BddFsm_ptr given = machine();
  // The layers are computed first so that the explicit set has something to override: judged by
  // the layers, b = TRUE would be a reachable deadlock.
  BddFsm_compute_reachable(given, -1, -1, nullptr);
  BddFsm_set_reachable_states(given, bdd("!b"));
  EXPECT_TRUE(BddFsm_has_cached_reachable_states(given));
  BddHold r(dd, BddFsm_get_reachable_states(given));
  EXPECT_EQ(r.get(), bdd("!b"));
  EXPECT_TRUE(BddFsm_is_deadlock_free(given));
}

// A copy shares the cache of its source in both directions of use: what one machine computes the
// other finds ready, and the cache has to live until the last of its users is gone.
TEST_F(BddFsmTest, CopiesShareTheCacheAndOutliveTheirSource)
{
  load("MODULE main\nVAR b : boolean; c : boolean;\nASSIGN init(b) := FALSE; next(b) := !b;\nJUSTICE b\n");
  BddFsm_ptr m = machine();
  BddFsm_ptr copy = BddFsm_copy(m);
  // At verbose level 2 the fair states computation logs a line when it runs, so the captured log
  // tells how often it ran for the two queries.
  capture_log();
  set_verbose_level(fw.opts(), 2);
  BddHold f1(dd, BddFsm_get_fair_states(m));
  BddHold f2(dd, BddFsm_get_fair_states(copy));
  set_verbose_level(fw.opts(), 0);
  EXPECT_EQ(f1.get(), f2.get());
  const std::string text = log();
  const std::string line = "Computing the set of fair <state>x<input> pairs\n";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // The search restarts one character after the first hit and must find nothing, so the pairs were
  // computed once and the copy took them from the shared cache.
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << text;
  // The copy saw the reachable fixpoint its source computed.
  EXPECT_TRUE(BddFsm_reachable_states_computed(copy));

  BddFsm_destroy(m);
  // m was destroyed by hand, so its entry must leave the list of owned machines or it would be
  // destroyed twice. It is the first entry because it was the first machine built here; the copy
  // is then registered in its place.
  bdd_machines.erase(bdd_machines.begin());
  own(copy);
  BddHold r(dd, BddFsm_get_reachable_states(copy));
  // b toggles and c is free, which gives 2 * 2 = 4 states. b is TRUE in every second step, so all
  // four are also fair, as the comparison with f2 confirms.
  EXPECT_EQ(states(r.get()), 4.0);
  EXPECT_EQ(f2.get(), r.get());

  // A deep copy of the cache is independent.
  BddFsm_ptr other = machine();
  BddFsm_copy_cache(other, copy, false);
  // other was never queried itself, so a complete result can only come from the copied cache.
  EXPECT_TRUE(BddFsm_reachable_states_computed(other));
}

// The reachable cycle 0, 1, 2, 3 is fair as a whole or not at all. x = 3 lies on it and x = 5 does
// not; two constraints may be met at different points of the cycle. States 4 to 7 also lead into
// the cycle but are unreachable, so the count is 4 and not 8.
TEST_F(BddFsmTest, FairStatesFollowTheJusticeConstraints)
{
  struct Row {
    const char *justice;
    double fair;
  };
  for (const Row &row : {Row{"", 4}, Row{"JUSTICE x = 3\n", 4}, Row{"JUSTICE x = 5\n", 0},
                         Row{"JUSTICE FALSE\n", 0}, Row{"JUSTICE x = 0\nJUSTICE x = 2\n", 4}}) {
    load(std::string(kCounter) + row.justice);
    BddFsm_ptr m = machine();
    BddHold fair(dd, BddFsm_get_fair_states(m));
    EXPECT_EQ(states(fair.get()), row.fair) << row.justice;
    // States on a cycle can both reach it and be reached from it, so the reverse computation has
    // to give the same count as the forward looking one.
    BddHold revfair(dd, BddFsm_get_revfair_states(m));
    EXPECT_EQ(states(revfair.get()), row.fair) << row.justice;
    EXPECT_EQ(BddFsm_is_fair_states(m, bdd("x = 1")), row.fair > 0) << row.justice;
  }
}

// Without justice sets the fair states come from a fixpoint over states;
// the pairs fixpoint (taken at verbose level 6) must give the same sets.
TEST_F(BddFsmTest, FairStatesWithoutJusticeMatchThePairsFixpoint)
{
  // At x = 0 the input decides: i = TRUE leads through 1 to 2, where no step is possible, and i =
  // FALSE leads to 3, which loops. 4 loops too but is unreachable, and 5 has no successor.
  const char *model =
      "MODULE main\nIVAR i : boolean;\nVAR x : 0..5;\nASSIGN init(x) := 0;\n"
      "TRANS (x = 0 -> next(x) = (i ? 1 : 3)) & (x = 1 -> next(x) = 2) & (x = 2 -> FALSE)"
      " & (x = 3 -> next(x) = 3) & (x = 4 -> next(x) = 4) & (x = 5 -> FALSE)\n";
  struct Row {
    bool use_reachable;
    double fair;
  };
  // Limited to reachable states the fair ones are 0 and 3; without that limit 4 joins them, which
  // makes 3.
  for (const Row &row : {Row{true, 2}, Row{false, 3}}) {
    load(model);
    if (row.use_reachable) set_use_reachable_states(fw.opts());
    else unset_use_reachable_states(fw.opts());
    BddFsm_ptr fast = machine();
    BddHold fair(dd, BddFsm_get_fair_states(fast));
    BddHold pairs(dd, BddFsm_get_fair_states_inputs(fast));
    capture_log();
    set_verbose_level(fw.opts(), 6);
    // A new machine is needed, because the first one has its fair sets cached and would not
    // compute them a second time. It is also asked in the opposite order, pairs before states.
    BddFsm_ptr slow = machine();
    BddHold slow_pairs(dd, BddFsm_get_fair_states_inputs(slow));
    BddHold slow_fair(dd, BddFsm_get_fair_states(slow));
    set_verbose_level(fw.opts(), 0);
    set_use_reachable_states(fw.opts());
    EXPECT_EQ(states(fair.get()), row.fair) << row.use_reachable;
    EXPECT_EQ(fair.get(), slow_fair.get()) << row.use_reachable;
    EXPECT_EQ(pairs.get(), slow_pairs.get()) << row.use_reachable;
    // x = 0 is fair only together with i = FALSE, since i = TRUE runs into the dead end at 2. The
    // looping states 3 and 4 go with either input.
    BddHold expected(dd, bdd(row.use_reachable ? "(x = 0 & !i) | x = 3" : "(x = 0 & !i) | x = 3 | x = 4"));
    EXPECT_EQ(pairs.get(), expected.get()) << row.use_reachable;
  }
}

// Fixes the order in which fairness constraints come out of the machine: the reverse of the order
// in which the model declares them. Code that matches constraints with the model text by position
// depends on it.
TEST_F(BddFsmTest, TheMachineKeepsTheJusticeListNewestFirst)
{
  load("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\nJUSTICE a\nJUSTICE b\nJUSTICE c\n"
       "COMPASSION (a, b)\nCOMPASSION (b, c)\n");
  BddFsm_ptr m = machine();
  std::vector<bdd_ptr> got;
  JusticeList_ptr j = BddFsm_get_justice(m);
  for (FairnessListIterator_ptr it = FairnessList_begin(j); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it))
    got.push_back(keep(JusticeList_get_p(j, it)));
  EXPECT_EQ(got, (std::vector<bdd_ptr>{bdd("c"), bdd("b"), bdd("a")}));
  CompassionList_ptr c = BddFsm_get_compassion(m);
  FairnessListIterator_ptr first = FairnessList_begin(c);
  // (b, c) is declared last and therefore comes first, with b as its p and c as its q.
  EXPECT_EQ(keep(CompassionList_get_p(c, first)), bdd("b"));
  EXPECT_EQ(keep(CompassionList_get_q(c, first)), bdd("c"));
}

// The product changes its first argument in place, so it is applied to copies of a. That leaves a
// intact, and the last check on its cache shows that a copy stops sharing once it is changed.
TEST_F(BddFsmTest, TheProductConjoinsBothInputConstraintsAndKeepsTheLayers)
{
  load("MODULE main\nVAR x : 0..3; t : boolean;\nIVAR i : boolean;\n"
       "ASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\nINIT t\n");
  BddFsm_ptr a = machine();
  // t is free after the first step: (x, t) = (0, FALSE) is 4 steps away.
  EXPECT_EQ(BddFsm_get_diameter(a), 5);
  // A second machine with its own input constraint and a constraint on t,
  // which the layers of a do not mention.
  BddHold ti(dd, bdd_true(dd));
  // b gets a copy of the transition relation, so that a and b do not hold the same object.
  BddTrans_ptr trans = BddTrans_copy(BddFsm_get_trans(a));
  BddFsm_ptr b = own(BddFsm_create(enc, bdd("t"), ti.get(), bdd("i"), trans, JusticeList_create(dd),
                                   CompassionList_create(dd)));
  BddFsm_ptr p = own(BddFsm_copy(a));
  BddFsm_apply_synchronous_product(p, b);
  BddHold inputs(dd, BddFsm_get_input_constraints(p));
  // a has no input constraint of its own, so the conjunction is just the i that comes from b.
  EXPECT_EQ(inputs.get(), bdd("i"));
  bdd_ptr *layers = nullptr;
  int count = 0;
  // The layers of a mention t (init), so they stay, complete.
  EXPECT_TRUE(BddFsm_get_cached_reachable_states(p, &layers, &count));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(layers[0], bdd("x = 0 & t"));
  // The machine it came from keeps its own cache.
  EXPECT_TRUE(BddFsm_reachable_states_computed(a));

  // Over the same variables the layers stay complete.
  BddFsm_ptr q = own(BddFsm_copy(a));
  BddFsm_ptr same = machine();
  BddFsm_apply_synchronous_product(q, same);
  EXPECT_TRUE(BddFsm_reachable_states_computed(q));
  BddHold r(dd, BddFsm_get_reachable_states(q));
  // Four values of x times two values of t.
  EXPECT_EQ(states(r.get()), 8.0);
}

// The steps of the whole model from (x, y) = (FALSE, FALSE) are (TRUE, FALSE), (FALSE, TRUE) and
// (TRUE, FALSE) again, so (TRUE, TRUE) is never reached. Layers computed over x alone know nothing
// of this and must not survive the product.
TEST_F(BddFsmTest, ANewStateVariableDropsTheLayers)
{
  load("MODULE main\nVAR x : boolean; y : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n"
       "init(y) := FALSE; next(y) := x;\n");
  // a constrains only x (its scalar machine over x alone), b brings y.
  Set_t only_x = Set_MakeSingleton(var("x"));
  SexpFsm_ptr sx = FsmBuilder_create_scalar_sexp_fsm(builder, hierarchy, only_x);
  sexp_machines.push_back(sx);
  BddFsm_ptr a = own(FsmBuilder_create_bdd_fsm(builder, enc, sx, TRANS_TYPE_THRESHOLD));
  Set_ReleaseSet(only_x);
  // This query fills the cache before the product: x = FALSE, then both values. Without it there
  // would be no layers to drop.
  EXPECT_EQ(BddFsm_get_diameter(a), 2);
  BddFsm_ptr b = machine();
  BddFsm_apply_synchronous_product(a, b);
  EXPECT_FALSE(BddFsm_reachable_states_computed(a));
  // Layers over x alone would keep (x, y) = (FALSE, TRUE) at distance 0:
  // the product's reachable states are those of the whole model, 3 of 4.
  BddHold r(dd, BddFsm_get_reachable_states(a));
  BddHold whole(dd, BddFsm_get_reachable_states(b));
  EXPECT_EQ(r.get(), whole.get());
  EXPECT_EQ(states(r.get()), 3.0);
  // Each of the distances 0, 1 and 2 adds one state, so there are 3 layers where x alone had 2.
  EXPECT_EQ(BddFsm_get_diameter(a), 3);
}

TEST_F(BddFsmTest, UpdatedLayersComeFromAListWithTheLastLayerFirst)
{
  load(kCounter);
  BddFsm_ptr m = machine();
  node_ptr l = nullptr;
  // Consing onto the front turns the order round, so the list reads x < 2, x = 0. bdd_dup gives
  // each list element a reference of its own.
  for (const char *t : {"x = 0", "x < 2"}) l = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(bdd(t))), l);
  // 2 is the number of layers in the list, and the final false marks them as not yet complete,
  // which the next call reports back.
  BddFsm_update_cached_reachable_states(m, l, 2, false);
  bdd_ptr *layers = nullptr;
  int count = 0;
  EXPECT_FALSE(BddFsm_get_cached_reachable_states(m, &layers, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(layers[0], bdd("x = 0"));
  EXPECT_EQ(layers[1], bdd("x < 2"));
  // The computation goes on from the two given layers, adds x < 3 and x < 4, and ends with the
  // usual 4.
  EXPECT_EQ(BddFsm_get_diameter(m), 4);

  BddFsm_ptr other = machine();
  BddFsm_copy_reachable_states(other, m, false, false);
  // m was completed by the diameter query above, and that completeness has to be copied along with
  // the layers.
  EXPECT_TRUE(BddFsm_reachable_states_computed(other));
}

// A name is matched whole and with its case: a missing letter, a trailing blank, lower case, an
// empty text and a null pointer all give -1. In the other direction a code out of range gives a
// text and not a null pointer.
TEST(EmptinessAlgorithmNames, AreExact)
{
  struct Row {
    const char *text;
    int code;
  };
  for (const Row &r : {Row{"EL_bwd", 0}, Row{"EL_fwd", 1}, Row{"EL_bw", -1}, Row{"EL_bwd ", -1}, Row{"el_bwd", -1},
                       Row{"", -1}})
    EXPECT_EQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(r.text), r.code) << r.text;
  EXPECT_EQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(nullptr), -1);
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(1), "EL_fwd");
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(2), "Unknown");
  FILE *f = std::tmpfile();
  Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(f);
  // A blank follows each name, also the last one, so there is one before the line end.
  EXPECT_EQ(FrameworkEnv::read_file(f), "The available algorithms are: EL_bwd EL_fwd \n");
  std::fclose(f);
}

// Forward search is off and counterexamples are on, both the opposite of what the algorithm needs,
// so the check over all bits fails and names them. use_reachable_states is right and must not be
// named.
TEST_F(BddFsmTest, ForwardEmersonLeiOptionsAreCheckedSavedAndRestored)
{
  OptsHandler_ptr o = fw.opts();
  unset_forward_search(o);
  // forward_search drags use_reachable_states along; set it back.
  set_use_reachable_states(o);
  unset_ltl_tableau_forward_search(o);
  set_counter_examples(o);
  EXPECT_FALSE(Bdd_elfwd_check_options(env, BDD_ELFWD_OPT_ALL, true));
  const std::string e = new_err();
  EXPECT_NE(e.find("Forward Emerson-Lei must be used with option forward_search enabled.\n"), std::string::npos);
  EXPECT_NE(e.find("counterexamples disabled (feature not implemented yet).\n"), std::string::npos);
  EXPECT_EQ(e.find("use_reachable_states"), std::string::npos);
  // Only the options whose bits are passed are checked, so this succeeds while the others are
  // still wrong.
  EXPECT_TRUE(Bdd_elfwd_check_options(env, BDD_ELFWD_OPT_USE_REACHABLE_STATES, true));

  // Saves the present values and then forces the required ones: both forward searches on and
  // counterexamples off.
  Bdd_elfwd_SavedOptions_ptr saved = Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL);
  EXPECT_TRUE(opt_forward_search(o));
  EXPECT_TRUE(opt_ltl_tableau_forward_search(o));
  EXPECT_FALSE(opt_counter_examples(o));
  EXPECT_TRUE(Bdd_elfwd_check_options(env, BDD_ELFWD_OPT_ALL, false));
  // Restoring fewer bits than were saved restores only those.
  Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_FORWARD_SEARCH | BDD_ELFWD_OPT_COUNTER_EXAMPLES, saved);
  EXPECT_FALSE(opt_forward_search(o));
  EXPECT_TRUE(opt_counter_examples(o));
  // The bit of this option was not passed, so it keeps the forced TRUE although FALSE was saved
  // for it.
  EXPECT_TRUE(opt_ltl_tableau_forward_search(o));
}

// ---- Reports --------------------------------------------------------------

TEST_F(BddFsmTest, ReachableStatesReport)
{
  load(kCounter);
  BddFsm_ptr m = machine();
  // The report takes the machine from the environment and not as an argument, so it has to be
  // stored there first.
  TamrixEnv_set_value(env, ENV_BDD_FSM, m);
  // Switched off beforehand so that the check after the report can tell that the report switched
  // it on.
  unset_forward_search(fw.opts());
  EXPECT_EQ(BddFsm_print_reachable_states(nullptr, env, out_stream(), false, false, false), 0);
  const std::string row(70, '#');
  EXPECT_EQ(new_out(), row + "\nsystem diameter: 4\nreachable states: 4 (2^2) out of 8 (2^3)\n" + row + "\n");
  EXPECT_TRUE(opt_forward_search(fw.opts()));
  EXPECT_TRUE(opt_print_reachable(fw.opts()));

  BddFsm_print_reachable_states_info(m, true, false, false, out_stream());
  const std::string listed = new_out();
  for (int v = 0; v < 4; ++v) EXPECT_NE(listed.find("x = " + std::to_string(v)), std::string::npos) << listed;

  load("MODULE main\nVAR b : boolean;\nINIT FALSE\n");
  BddFsm_ptr empty = machine();
  BddFsm_print_reachable_states_info(empty, false, false, false, out_stream());
  // No state is reachable, and the base 2 logarithm of 0 is printed as -inf.
  EXPECT_EQ(new_out(), "system diameter: 0\nreachable states: 0 (2^-inf) out of 2 (2^1)\n");
}

// An explicitly given set has no layers to count, so the diameter is shown as N/A while the number
// of states is still exact.
TEST_F(BddFsmTest, BoundedReachableReportSaysNotAvailable)
{
  load(kCounter);
  BddFsm_ptr m = machine();
  BddFsm_set_reachable_states(m, bdd("x < 2"));
  BddFsm_print_reachable_states_info(m, false, false, false, out_stream());
  EXPECT_EQ(new_out(), "system diameter: N/A\nreachable states: 2 (2^1) out of 8 (2^3)\n");
}

TEST_F(BddFsmTest, FairReports)
{
  load(std::string(kCounter) + "JUSTICE x = 1\n");
  BddFsm_ptr m = machine();
  EXPECT_EQ(BddFsm_print_fair_states(m, env, false), 0);
  const std::string row(70, '#');
  EXPECT_EQ(new_out(), row + "\nfair states: 4 (2^2) out of 8 (2^3)\n" + row + "\n");
  EXPECT_EQ(BddFsm_print_fair_transitions(m, env, false), 0);
  // The counter has no inputs, so each fair state makes just one pair and both reports show 4 out
  // of 8.
  EXPECT_EQ(new_out(), row + "\nFair state-input pairs: 4 (2^2) out of 8 (2^3)\n" + row + "\n");
}

TEST_F(BddFsmTest, MachineCheckTexts)
{
  const std::string row(58, '#');
  load(kCounter);
  BddFsm_check_machine(machine());
  EXPECT_EQ(new_out(), "\n" + row + "\nThe transition relation is total: No deadlock state exists\n" + row + "\n");

  load(kDeadlock);
  BddFsm_ptr m = machine();
  BddFsm_check_machine(m);
  EXPECT_NE(new_err().find("Fair states set of the finite state machine is empty.\n"
                           "This might make results of model checking not trustable.\n"),
            std::string::npos);
  EXPECT_EQ(new_out(), "\n" + row +
                           "\nThe transition relation is not total. A state without\nsuccessors is:\nb = TRUE\n"
                           "The transition relation is not deadlock-free.\nA deadlock state is:\nb = TRUE\n" +
                           row + "\n");

  // Without reachable states computed or required: the note, and no
  // reachable states computed.
  unset_use_reachable_states(fw.opts());
  // m cannot be used again here, because naming its deadlock state needed the reachable states.
  BddFsm_ptr fresh = machine();
  BddFsm_check_machine(fresh);
  const std::string text = new_out();
  EXPECT_NE(text.find("NOTE: No-successor states could be non-reachable, so\n"
                      "      the machine could still be deadlock-free.\n"
                      "      Reachable states have to be computed to check this.\n" + row + "\n"),
            std::string::npos)
      << text;
  EXPECT_FALSE(BddFsm_reachable_states_computed(fresh));
  set_use_reachable_states(fw.opts());

  // No successor, but unreachable.
  load("MODULE main\nVAR b : boolean;\nINIT !b\nTRANS !b & !next(b)\n");
  // The only transition goes from b = FALSE to itself. b = TRUE has no successor, but no path
  // leads to it either, so the relation is not total and the machine is still deadlock-free.
  BddFsm_check_machine(machine());
  EXPECT_NE(new_out().find("However, all the states without successors are\n"
                           "non-reachable, so the machine is deadlock-free.\n"),
            std::string::npos);
}

// The model has three conjuncts, one per variable, so the number of clusters shows how far each
// method merged them.
TEST_F(BddFsmTest, StatisticsShowTheClustersOfEachMethod)
{
  load("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
       "ASSIGN next(a) := b; next(b) := c; next(c) := a;\n");
  BddFsm_ptr mono = machine(TRANS_TYPE_MONOLITHIC);
  BddFsm_print_info(mono, out_stream());
  const std::string text = new_out();
  EXPECT_EQ(text.find("Statistics on BDD FSM machine.\nBDD nodes representing init set of states: 1\n"
                      "BDD nodes representing state constraints: 1\nBDD nodes representing input constraints: 1\n"
                      "Forward Partitioning Schedule BDD cluster size (#nodes):\ncluster 1\t:\tsize "),
            0u)
      << text;
  EXPECT_NE(text.find("\nBackward Partitioning Schedule BDD cluster size (#nodes):\ncluster 1\t:\tsize "),
            std::string::npos);
  EXPECT_EQ(text.find("cluster 2"), std::string::npos);

  // A threshold of 0 keeps the conjuncts apart, which gives three clusters. It has to be set
  // before the machine is built, as the clusters are formed then.
  set_conj_part_threshold(fw.opts(), 0);
  BddFsm_ptr th = machine(TRANS_TYPE_THRESHOLD);
  BddFsm_print_info(th, out_stream());
  const std::string per_conjunct = new_out();
  EXPECT_NE(per_conjunct.find("cluster 3\t:\tsize 3\nBackward"), std::string::npos) << per_conjunct;
  EXPECT_EQ(per_conjunct.find("cluster 4"), std::string::npos);
  BddFsm_ptr iw = machine(TRANS_TYPE_IWLS95CP);
  // Each step only rotates the three values and every state is initial, so all 2^3 states are
  // reachable. Conjoining the clusters must give back the same relation however it was split.
  for (BddFsm_ptr m : {mono, th, iw}) {
    BddHold r(dd, BddFsm_get_reachable_states(m));
    EXPECT_EQ(states(r.get()), 8.0);
    BddHold t(dd, BddFsm_get_monolithic_trans_bdd(m));
    BddHold t0(dd, BddFsm_get_monolithic_trans_bdd(mono));
    EXPECT_EQ(t.get(), t0.get());
  }
}

TEST_F(BddFsmTest, DumpLabelsGrowWithTheExpression)
{
  load("MODULE main\nVAR b : boolean; w : unsigned word[12];\n");
  BddFsm_ptr m = machine();
  TamrixEnv_set_value(env, ENV_BDD_FSM, m);
  const std::string path = dir + "/dump.dot";
  files.push_back(path);
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The expression's text is longer than any fixed label buffer.
  const std::string long_text(300, 'e');
  EXPECT_EQ(BddFsm_dump_fsm(nullptr, env, var("w"), long_text.c_str(), true, false, false, false, true, f), 0);
  // Closing the file writes out what is still buffered; it is then opened again for reading.
  std::fclose(f);
  f = std::fopen(path.c_str(), "r");
  const std::string dot = FrameworkEnv::read_file(f);
  std::fclose(f);
  EXPECT_NE(dot.find("Init"), std::string::npos);
  EXPECT_NE(dot.find("Reachables"), std::string::npos);
  EXPECT_EQ(dot.find("Trans"), std::string::npos);
  // 12 bits: the width of the integer part of log10 12, one digit.
  EXPECT_NE(dot.find(long_text + "[0]"), std::string::npos);
  // A word is dumped as one graph per bit, each labelled with the expression's text and the bit's
  // index, so 12 bits end at [11].
  EXPECT_NE(dot.find(long_text + "[11]"), std::string::npos);
  // A Boolean expression alone: one graph labelled with "[0]".
  f = std::fopen(path.c_str(), "w");
  // Opening with mode w emptied the file, so the text checked below comes from this second dump
  // alone.
  EXPECT_EQ(BddFsm_dump_fsm(nullptr, env, var("b"), "b", false, false, false, false, false, f), 0);
  std::fclose(f);
  f = std::fopen(path.c_str(), "r");
  const std::string one = FrameworkEnv::read_file(f);
  std::fclose(f);
  EXPECT_NE(one.find("b[0]"), std::string::npos) << one;
  EXPECT_EQ(one.find("Init"), std::string::npos);
}

}  // namespace
}  // namespace qorvy_test
