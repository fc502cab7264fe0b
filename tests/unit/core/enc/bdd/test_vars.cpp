// The BDD encoding's variables: indices, levels and maps of new variables,
// freed indices kept as gaps and reused, the choice of freed levels for a
// block, fresh blocks, nested suspensions of automatic reordering, and the
// renaming between current and next state.
#include <gtest/gtest.h>

#include "bdd_env.h"

namespace qorvy_test {
namespace {

// Adds nothing to BddEncEnv but a suite name of its own. In these tests gaps() lists the freed
// indices as pairs of first index and length, so {1, 2} stands for the indices 1 and 2.
class BddEncVars : public BddEncEnv {};

TEST_F(BddEncVars, AStateBitGetsAPairOfAdjacentIndicesOnAFreshManager)
{
  SymbLayer_ptr m = layer("m");
  node_ptr s = var("s");
  SymbLayer_declare_state_var(m, s, bool_type());
  commit("m");

  EXPECT_EQ(index_of(s), 1);
  EXPECT_EQ(level_of(s), 1);
  EXPECT_EQ(index_of(next(s)), 2);
  EXPECT_EQ(level_of(next(s)), 2);
  // A state bit counts twice, once for its current and once for its next variable.
  EXPECT_EQ(BddEnc_get_state_vars_num(enc), 2);
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, 1), s);
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, 2), next(s));
  // Each map sends an index already on its target side to itself. Renaming can thus be applied to
  // a formula that mixes both sides without moving the variables that are there already.
  EXPECT_EQ(enc->current2next[1], 2);
  EXPECT_EQ(enc->current2next[2], 2);
  EXPECT_EQ(enc->next2current[2], 1);
  EXPECT_EQ(enc->next2current[1], 1);
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, 0), nullptr);
}

TEST_F(BddEncVars, RemovedIndicesBecomeGapsThatAnIdenticalLayerReuses)
{
  node_ptr s = var("s");
  SymbLayer_declare_state_var(layer("m"), s, bool_type());
  commit("m");
  remove("m");
  // The manager keeps its variables after the removal; the encoding only notes that 1 and 2 are
  // free and drops their names and their places in the minterm arrays.
  EXPECT_EQ(gaps(), (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(BddEnc_get_state_vars_num(enc), 0);
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, 1), nullptr);
  EXPECT_EQ(enc->minterm_state_vars.count, 0);
  EXPECT_EQ(enc->minterm_state_frozen_input_vars.count, 0);
  // The encoding has let go of the layer, but the symbol table still holds it with s. It has to go
  // before a new "m" can declare s again.
  SymbTable_remove_layer(st, SymbTable_get_layer(st, "m"));

  SymbLayer_declare_state_var(layer("m"), s, bool_type());
  commit("m");
  EXPECT_EQ(index_of(s), 1);
  EXPECT_EQ(index_of(next(s)), 2);
  EXPECT_TRUE(gaps().empty());
  // Size 3 is the index 0 and the reused pair 1 and 2; a fresh pair would have made it 5.
  EXPECT_EQ(dd_get_size(dd), 3) << "no fresh variable was made";
}

TEST_F(BddEncVars, RemovingALayerWithoutBooleanLayerRemovesTheLayer)
{
  node_ptr s = var("s");
  SymbLayer_declare_state_var(layer("m"), s, bool_type());
  // Committed here only: no Boolean layer exists.
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  EXPECT_FALSE(SymbTable_has_layer(st, "m_bool"));
  EXPECT_EQ(index_of(s), 1);
  // Called on this encoding directly, with no "m_bool" to be found. The indices still have to end
  // up in the gaps, just as for a layer that has a Boolean one.
  BaseEnc_remove_layer(BASE_ENC(enc), "m");
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), "m"));
  EXPECT_EQ(gaps(), (std::vector<std::pair<int, int>>{{1, 2}}));
}

// An index right behind a run extends it (7 after 5-6), and so does one right before the first run
// (4). Before a later run it gets a run of its own: 9 stays apart from {10, 1}. Neighbouring runs
// may therefore be listed separately, and code that reads the gaps can't take each run as maximal.
TEST_F(BddEncVars, GapInsertionExtendsOrAddsRuns)
{
  struct Row {
    std::vector<std::pair<int, int>> before;
    int index;
    std::vector<std::pair<int, int>> after;
  } rows[] = {
      {{{5, 2}}, 7, {{5, 3}}},
      {{{5, 2}}, 4, {{4, 3}}},
      {{{2, 1}, {10, 1}}, 9, {{2, 1}, {9, 1}, {10, 1}}},
      {{{2, 1}, {10, 1}}, 3, {{2, 2}, {10, 1}}},
      {{{5, 2}}, 2, {{2, 1}, {5, 2}}},
      {{}, 6, {{6, 1}}},
      {{{5, 2}}, 9, {{5, 2}, {9, 1}}},
  };
  for (const Row &r : rows) {
    // Every row starts from an empty table. The runs of "before" are built by the same insertion,
    // in ascending order, and checked before the index under test goes in.
    enc->index_gaps.count = 0;
    for (auto [first, size] : r.before) {
      for (int i = first; i < first + size; ++i) bdd_enc_insert_gap(enc, i);
    }
    ASSERT_EQ(gaps(), r.before);
    bdd_enc_insert_gap(enc, r.index);
    EXPECT_EQ(gaps(), r.after) << "inserting " << r.index;
  }
}

TEST_F(BddEncVars, ReusedIndicesLeaveTheirGapsOneByOne)
{
  // The five indices form the single run {5, 5}. Taking 7 from its middle splits it in two, while
  // taking 5 and 9 from the ends only shortens the halves.
  for (int i = 5; i < 10; ++i) bdd_enc_insert_gap(enc, i);
  bdd_enc_remove_gap(enc, 7);
  EXPECT_EQ(gaps(), (std::vector<std::pair<int, int>>{{5, 2}, {8, 2}}));
  bdd_enc_remove_gap(enc, 5);
  bdd_enc_remove_gap(enc, 9);
  EXPECT_EQ(gaps(), (std::vector<std::pair<int, int>>{{6, 1}, {8, 1}}));
  // Index 7 has left the gaps already; taking it a second time is an error and not a silent no-op.
  EXPECT_TRUE(fails([&] { bdd_enc_remove_gap(enc, 7); }));
  EXPECT_NE(err().find("bdd_enc_remove_gap: gap index=7"), std::string::npos) << err();
}

TEST_F(BddEncVars, ABlockTakesTheShortestRunOfFreedLevelsThatFits)
{
  // Freeing the ADD gives up only the reference; the variable and its level stay in the manager.
  for (int i = 1; i <= 12; ++i) add_free(dd, add_new_var_with_index(dd, i));
  // Runs of freed levels 1-6 and 8-11 (indices at their own levels).
  for (int i = 1; i <= 6; ++i) bdd_enc_insert_gap(enc, i);
  for (int i = 8; i <= 11; ++i) bdd_enc_insert_gap(enc, i);
  SymbLayer_ptr m = layer("m");
  // Both runs are long enough for 4 levels. The answer is 8 because the run 8-11 fits exactly;
  // taking the first fitting run would have given 1 and cut up the longer one.
  EXPECT_EQ(bdd_enc_reserve_consecutive_vars(enc, m, 4, 2), 8);
  EXPECT_EQ(gaps(), (std::vector<std::pair<int, int>>{{1, 6}}));
  // Only the run of 6 is left; it fits a block of 2.
  EXPECT_EQ(bdd_enc_reserve_consecutive_vars(enc, m, 2, 2), 1);
  EXPECT_EQ(gaps(), (std::vector<std::pair<int, int>>{{3, 4}}));
}

TEST_F(BddEncVars, FreedLevelsOfSeveralGapsFormOneBlockAndEachIndexLeavesItsGap)
{
  for (int i = 1; i <= 6; ++i) add_free(dd, add_new_var_with_index(dd, i));
  // Levels 1..6 hold the indices 1 6 2 3 4 5: the freed indices 6 and 2
  // sit on the adjacent levels 2 and 3 but are no run of indices.
  int perm[] = {0, 1, 6, 2, 3, 4, 5};
  ASSERT_EQ(dd_set_order(dd, perm), 1);
  bdd_enc_insert_gap(enc, 2);
  bdd_enc_insert_gap(enc, 6);
  ASSERT_EQ(gaps(), (std::vector<std::pair<int, int>>{{2, 1}, {6, 1}}));
  // The search goes by levels: as runs of indices, {2, 1} and {6, 1} are each too short for a
  // block of 2. The value returned is the level where the block starts, not an index.
  EXPECT_EQ(bdd_enc_reserve_consecutive_vars(enc, layer("m"), 2, 1), 2);
  EXPECT_TRUE(gaps().empty()) << "both indices handed out left the gaps";
}

TEST_F(BddEncVars, WithoutAFittingGapABlockIsAskedAfterTheAllocatedLevels)
{
  for (int i = 1; i <= 10; ++i) add_free(dd, add_new_var_with_index(dd, i));
  // The variables were made behind the encoding's back, so its count of used levels is set by
  // hand. A block of 3 is then asked for at level 11 and moves the count to 13.
  enc->used_levels = 10;
  bdd_enc_insert_gap(enc, 4);  // too short for the block
  capture_log();
  // The message appears only in verbose mode, so the level is raised after the log is captured and
  // put back right after the call.
  set_verbose_level(opts(), 5);
  EXPECT_EQ(bdd_enc_reserve_consecutive_vars(enc, layer("m"), 3, 1), 11);
  set_verbose_level(opts(), 0);
  EXPECT_NE(log().find("Asked from level 11, obtained from level 11 to level 13"), std::string::npos) << log();
  EXPECT_EQ(enc->used_levels, 13);
  EXPECT_EQ(gaps(), (std::vector<std::pair<int, int>>{{4, 1}}));
}

// Suspensions are counted. The outermost one remembers whether reordering was on and with which
// method, and only its end brings that back.
TEST_F(BddEncVars, NestedSuspensionsReenableReorderingOnlyAtTheOutermostEnd)
{
  int method = 0;
  dd_autodyn_enable(dd, REORDER_SIFT);
  bdd_enc_lock_reordering(enc);
  EXPECT_EQ(dd_reordering_status(dd, &method), 0);
  bdd_enc_lock_reordering(enc);
  bdd_enc_unlock_reordering(enc);
  EXPECT_EQ(dd_reordering_status(dd, &method), 0) << "an inner end keeps it off";
  bdd_enc_unlock_reordering(enc);
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, REORDER_SIFT);

  // Off when the outermost began: an inner enabling is not undone there,
  // and nothing is enabled at the end.
  dd_autodyn_disable(dd);
  bdd_enc_lock_reordering(enc);
  bdd_enc_lock_reordering(enc);
  bdd_enc_unlock_reordering(enc);
  bdd_enc_unlock_reordering(enc);
  EXPECT_EQ(dd_reordering_status(dd, &method), 0);

  // An error inside a guarded suspension ends it.
  dd_autodyn_enable(dd, REORDER_SIFT);
  // The error leaves the block before any explicit unlock, so the guard object has to end the
  // suspension on the way out. The count back at 0 shows that it did.
  EXPECT_TRUE(fails([&] {
    BddEncReorderingLock lock(enc);
    ErrorMgr_rpterr(errmgr(), "stop");
  }));
  EXPECT_EQ(enc->reord_locked_num, 0);
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  dd_autodyn_disable(dd);
}

TEST_F(BddEncVars, RenamingSwapsCurrentAndNextStateAndKeepsInputs)
{
  SymbLayer_ptr m = layer("m");
  node_ptr s = var("s"), i = var("i"), f = var("f");
  SymbLayer_declare_state_var(m, s, bool_type());
  SymbLayer_declare_input_var(m, i, bool_type());
  SymbLayer_declare_frozen_var(m, f, bool_type());
  commit("m");
  bdd_ptr bs = BddEnc_expr_to_bdd(enc, s, nullptr);
  bdd_ptr bn = BddEnc_expr_to_bdd(enc, next(s), nullptr);
  bdd_ptr bi = BddEnc_expr_to_bdd(enc, i, nullptr);
  bdd_ptr bf = BddEnc_expr_to_bdd(enc, f, nullptr);
  // The two products differ only in the state variable: s & i & f here, next(s) & i & f below.
  // Inputs and frozen variables have no next version, so they have to come through unchanged.
  bdd_ptr sif = bdd_and(dd, bs, bi);
  bdd_and_accumulate(dd, &sif, bf);
  bdd_ptr nif = bdd_and(dd, bn, bi);
  bdd_and_accumulate(dd, &nif, bf);

  bdd_ptr to_next = BddEnc_state_var_to_next_state_var(enc, sif);
  EXPECT_EQ(to_next, nif);
  bdd_ptr back = BddEnc_next_state_var_to_state_var(enc, nif);
  EXPECT_EQ(back, sif);
  bdd_ptr stays = BddEnc_state_var_to_next_state_var(enc, nif);
  EXPECT_EQ(stays, nif) << "next-state variables stay next";
  add_ptr as = BddEnc_expr_to_add(enc, s, nullptr);
  add_ptr an = BddEnc_state_var_to_next_state_var_add(enc, as);
  add_ptr expected = BddEnc_expr_to_add(enc, next(s), nullptr);
  EXPECT_EQ(an, expected);
  // Several of these pointers are equal, for instance to_next and nif, yet each call returned a
  // reference of its own, and each one is given back.
  for (bdd_ptr b : {bs, bn, bi, bf, sif, nif, to_next, back, stays}) bdd_free(dd, b);
  for (add_ptr a : {as, an, expected}) add_free(dd, a);
  EXPECT_EQ(BddEnc_get_input_vars_num(enc), 1);
  EXPECT_EQ(BddEnc_get_frozen_vars_num(enc), 1);
}

TEST_F(BddEncVars, NamesBeyondTheIndexArrayAreNone)
{
  // Encodings share one manager: indices of another may lie anywhere.
  EXPECT_FALSE(BddEnc_has_var_at_index(enc, 100000));
  EXPECT_FALSE(BddEnc_has_var_at_index(enc, -1));
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, 100000), nullptr);
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, -3), nullptr);
}

TEST_F(BddEncVars, ManyVariablesGrowTheArrays)
{
  SymbLayer_ptr m = layer("m");
  std::vector<node_ptr> vs;
  // Past the first 4096 entries of the index arrays.
  for (int k = 0; k < 2100; ++k) {
    node_ptr v = var(("v" + std::to_string(k)).c_str());
    SymbLayer_declare_state_var(m, v, bool_type());
    vs.push_back(v);
  }
  commit("m");
  EXPECT_EQ(BddEnc_get_state_vars_num(enc), 4200);
  EXPECT_EQ(index_of(vs.back()), 4199);
  EXPECT_EQ(BddEnc_get_var_name_from_index(enc, 4200), next(vs.back()));
  EXPECT_EQ(level_of(next(vs.back())), 4200);
  remove("m");
  // The removal gives back all indices as one unbroken run.
  EXPECT_EQ(gaps(), (std::vector<std::pair<int, int>>{{1, 4200}}));
}

}  // namespace
}  // namespace qorvy_test
