// The Boolean-expression encoding: the timed layout (positions of state,
// frozen, input and next-state variables in every frame), growth of the
// frames, commits that keep every index, removals that free indices for
// reuse oldest first, iteration by kinds, and shifting checked by
// evaluating shifted expressions against the expected renaming. A layout
// checker of the test's own runs after every step of a random sequence.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "../../rbc/circuit_env.h"
#include "../enc_env.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/be/BeEnc_private.h"
#include "core/enc/bool/BoolEnc.h"

namespace qorvy_test {
namespace {

// Sets a Boolean encoding and, on top of it, the encoding under test over one symbol table. Tests
// commit and remove layers through the helpers below, which keep both encodings in step, then ask
// for timed variables, which makes frames grow. check_layout states the rules that have to hold
// after any such step.
class BeEncTest : public EncEnv {
 protected:
  void SetUp() override
  {
    EncEnv::SetUp();
    // The second encoding is built on the first, so it is created last and destroyed first, and
    // both go before the base fixture takes down the symbol table.
    bool_enc = BoolEnc_create(st);
    be = BeEnc_create(st, bool_enc);
  }
  void TearDown() override
  {
    BeEnc_destroy(be);
    BoolEnc_destroy(bool_enc);
    EncEnv::TearDown();
  }

  // Declares Boolean variables ("s" state, "f" frozen, "i" input by the
  // first letter) in a new layer and commits it to both encodings.
  void commit(const char *layer_name, std::initializer_list<const char *> names)
  {
    SymbLayer_ptr l = layer(layer_name);
    for (const char *n : names) {
      // The first letter decides the kind; anything other than "s" or "f" becomes an input.
      if (n[0] == 's') SymbLayer_declare_state_var(l, var(n), bool_type());
      else if (n[0] == 'f') SymbLayer_declare_frozen_var(l, var(n), bool_type());
      else SymbLayer_declare_input_var(l, var(n), bool_type());
    }
    // The Boolean encoding goes first: the bits it makes for a non-Boolean variable are what the
    // other encoding then commits. remove() takes the opposite order and drops the layer from the
    // symbol table only when neither encoding uses it.
    BaseEnc_commit_layer(BASE_ENC(bool_enc), layer_name);
    BaseEnc_commit_layer(BASE_ENC(be), layer_name);
  }
  void remove(const char *layer_name)
  {
    BaseEnc_remove_layer(BASE_ENC(be), layer_name);
    BaseEnc_remove_layer(BASE_ENC(bool_enc), layer_name);
    SymbTable_remove_layer(st, SymbTable_get_layer(st, layer_name));
  }

  int index(const char *name) { return BeEnc_name_to_index(be, var(name)); }
  int next_index(const char *name) { return BeEnc_name_to_index(be, node(NEXT, var(name))); }
  be_ptr bvar(const char *name) { return BeEnc_name_to_untimed(be, var(name)); }
  // A variable has two numbers. Its index is fixed when it is made and is what expressions
  // contain; its position says where it lies in the layout and moves when blocks grow. phy2log
  // leads from index to position, log2phy back.
  int pos(int idx) { return be->phy2log[idx]; }
  int at(int p) { return be->log2phy[p]; }
  Be_Manager_ptr mgr() { return BeEnc_get_be_manager(be); }
  int idx_of(be_ptr v) { return Be_Var2Index(mgr(), v); }

  // The layout as the encoding describes it, checked independently: blocks
  // in order, every untimed variable's timed copies, frozen copies, the
  // inverse map, names, and the indices handed out distinct.
  void check_layout()
  {
    // N is the size of one frame and U that of the untimed part, which also holds the next-state
    // block. With two state variables, one frozen and one input, N = 4 and U = 6, and frame t
    // starts at 6 + 4t. A maximal time of -1 means no frames, and the loop then covers just the
    // untimed part.
    const int ns = BeEnc_get_state_vars_num(be), nf = BeEnc_get_frozen_vars_num(be),
              ni = BeEnc_get_input_vars_num(be);
    const int N = ns + nf + ni, U = N + ns, T = BeEnc_get_max_time(be);
    std::set<int> seen;
    for (int p = 0; p < U + (T + 1) * N; ++p) {
      // Index 0 marks an empty position. The check is fatal because the lines below use i to look
      // up the other arrays.
      int i = at(p);
      ASSERT_GT(i, 0) << "position " << p << " is empty";
      // Places in a frame that belong to the frozen block. With the sizes above, position 12 has
      // offset (12 - 6) % 4 = 2, which is the frozen variable.
      bool frozenCopy = p >= U && (p - U) % N >= ns && (p - U) % N < ns + nf;
      if (frozenCopy) {
        // A frozen variable has one index for all times: its place in each frame repeats the
        // untimed index, and the inverse map leads back to the untimed position. The two maps are
        // therefore not inverse to each other there.
        EXPECT_EQ(i, at((p - U) % N)) << p;
        EXPECT_EQ(pos(i), (p - U) % N) << p;
      } else {
        EXPECT_EQ(pos(i), p) << p;
        // Except for those frozen repeats, no index may stand at two positions.
        EXPECT_TRUE(seen.insert(i).second) << "index " << i << " twice";
      }
      // Names belong to untimed variables only, and from position N on they are NEXT names.
      if (p < U) {
        node_ptr name = BeEnc_index_to_name(be, i);
        ASSERT_NE(name, nullptr) << p;
        EXPECT_EQ(BeEnc_name_to_index(be, name), i);
        EXPECT_EQ(node_get_type(name) == NEXT, p >= N) << p;
      }
    }
    // An index in use must not wait in the queue of freed ones, or the next commit would hand it
    // out a second time.
    for (int i : seen) EXPECT_EQ(std::count(be->index_gc->begin(), be->index_gc->end(), i), 0);
  }

  BoolEnc_ptr bool_enc = nullptr;
  BeEnc_ptr be = nullptr;
};

TEST_F(BeEncTest, TimedLayoutOfStateFrozenInputAndNextState)
{
  commit("m", {"s0", "s1", "f", "i"});
  EXPECT_EQ(BeEnc_get_vars_num(be), 4);
  // A commit alone makes no frames; they come with the first request for a time.
  EXPECT_EQ(BeEnc_get_max_time(be), -1);
  EXPECT_EQ(pos(index("s0")), 0);
  EXPECT_EQ(pos(index("s1")), 1);
  EXPECT_EQ(pos(index("f")), 2);
  EXPECT_EQ(pos(index("i")), 3);
  // The next-state block starts at N = 4, and s1 is second in it.
  EXPECT_EQ(pos(next_index("s1")), 5);
  for (int t = 0; t < 4; ++t) {
    // For t = 2, s1 lies at 6 + 8 + 1 = 15. Its next state at the same time is s1 in frame 3, at
    // 19: a timed next-state variable has no place of its own.
    EXPECT_EQ(pos(idx_of(BeEnc_index_to_timed(be, index("s1"), t))), 6 + 4 * t + 1) << t;
    EXPECT_EQ(pos(idx_of(BeEnc_index_to_timed(be, next_index("s1"), t))), 6 + 4 * (t + 1) + 1) << t;
    // The same variable comes back at every time, so a frozen value can't differ between frames.
    EXPECT_EQ(BeEnc_index_to_timed(be, index("f"), t), bvar("f")) << t;
    EXPECT_EQ(at(6 + 4 * t + 2), index("f")) << t;
    int ti = idx_of(BeEnc_index_to_timed(be, index("i"), t));
    EXPECT_EQ(pos(ti), 6 + 4 * t + 3);
    EXPECT_EQ(BeEnc_index_to_time(be, ti), t);
    EXPECT_EQ(BeEnc_index_to_untimed_index(be, ti), index("i"));
    EXPECT_TRUE(BeEnc_is_index_input_var(be, ti));
    EXPECT_FALSE(BeEnc_is_index_untimed(be, ti));
  }
  EXPECT_EQ(BeEnc_get_max_time(be), 4);  // next state and input reach t + 1
  check_layout();
  int s1at2 = idx_of(BeEnc_index_to_timed(be, index("s1"), 2));
  // The questions about kinds take timed and next-state indices as well; only the "untimed" ones
  // tell the blocks apart.
  EXPECT_TRUE(BeEnc_is_index_state_var(be, s1at2));
  EXPECT_TRUE(BeEnc_is_index_state_var(be, next_index("s0")));
  EXPECT_TRUE(BeEnc_is_index_frozen_var(be, idx_of(BeEnc_index_to_timed(be, index("f"), 3))));
  EXPECT_EQ(BeEnc_index_to_untimed_index(be, next_index("s1")), index("s1"));
  EXPECT_EQ(BeEnc_var_curr_to_next(be, bvar("s0")), BeEnc_name_to_untimed(be, node(NEXT, var("s0"))));
  EXPECT_EQ(BeEnc_var_next_to_curr(be, BeEnc_var_curr_to_next(be, bvar("s1"))), bvar("s1"));
  // Time -1 stands for an untimed variable.
  EXPECT_EQ(BeEnc_index_to_time(be, index("s0")), -1);
  EXPECT_TRUE(BeEnc_is_index_untimed_next(be, next_index("s0")));
  EXPECT_TRUE(BeEnc_is_index_untimed_curr_frozen_input(be, index("i")));
  EXPECT_FALSE(BeEnc_is_index_untimed_curr_frozen_input(be, next_index("s0")));
  EXPECT_EQ(BeEnc_var_to_name(be, bvar("s1")), var("s1"));
  EXPECT_EQ(BeEnc_name_to_untimed(be, var("nothing")), nullptr);
  EXPECT_FALSE(BeEnc_is_var_index_valid(be, -1));
}

TEST_F(BeEncTest, FramesGrowOnDemand)
{
  commit("m", {"s0", "s1", "f", "i"});
  be_ptr e = Be_And(mgr(), bvar("s0"), Be_Or(mgr(), bvar("f"), bvar("i")));
  // Called only for its effect. Time 3 makes frame 4 as well, even though the expression has no
  // next-state variable.
  BeEnc_untimed_expr_to_timed(be, e, 3);
  EXPECT_EQ(BeEnc_get_max_time(be), 4);
  check_layout();
  // A constant has no variable to move, so no frames are made for it, not even at time 9.
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(be, Be_Truth(mgr()), 9), Be_Truth(mgr()));
  EXPECT_EQ(BeEnc_get_max_time(be), 4);
}

TEST_F(BeEncTest, AnInputIndexAtTimeThreeNeedsFrameFour)
{
  commit("m", {"s0", "i"});
  // The variable asked for lies in frame 3. The extra frame is made by this direct request too,
  // without any expression being shifted.
  BeEnc_index_to_timed(be, index("i"), 3);
  EXPECT_EQ(BeEnc_get_max_time(be), 4);
}

// Checks shifting by meaning. For each random formula the test works out where every variable has
// to go, then evaluates the original and the shifted formula under all matching assignments and
// expects the same value.
TEST_F(BeEncTest, ShiftingRenamesEachKindAsItsTimeSays)
{
  commit("m", {"s0", "s1", "f", "i0", "i1"});
  std::mt19937 rng(3);
  // The position k in this list is used throughout: as the variable number of the random formula,
  // as the entry of the substitution and as the bit of the assignment.
  std::vector<int> untimed;
  for (const char *n : {"s0", "s1", "f", "i0", "i1"}) untimed.push_back(index(n));
  untimed.push_back(next_index("s0"));
  untimed.push_back(next_index("s1"));
  Rbc_Manager *rm = (Rbc_Manager *)Be_Manager_GetSpecManager(mgr());
  const int codes[] = {BE_NEXT_UNTIMED, BE_CURRENT_UNTIMED, BE_DONT_SHIFT_TIME};
  for (int round = 0; round < 40; ++round) {
    // A random formula over the untimed variables.
    Formula f = Formula::random(rng, (int)untimed.size(), 3);
    Rbc g = f.build(rm);
    // A constant has nothing to rename.
    if (Rbc_IsConstant(rm, g)) continue;
    // The formula is built over variables numbered from 0; this table replaces number k by the
    // real index untimed[k].
    std::vector<int> subst(untimed.size() + 1);
    for (size_t k = 0; k < untimed.size(); ++k) subst[k] = untimed[k];
    Rbc e = Rbc_Subst(rm, g, subst.data());
    // Current, frozen, input and next-state variables each get a time of their own. The lines
    // below sometimes replace a time by one of the special codes, but never the one for inputs.
    int ct = (int)(rng() % 4) - 1, ft = (int)(rng() % 3), it = (int)(rng() % 3), nt = (int)(rng() % 3);
    if (rng() % 3 == 0) ct = codes[rng() % 3];
    if (rng() % 4 == 0) ft = BE_DONT_SHIFT_TIME;
    if (rng() % 4 == 0) nt = codes[rng() % 3];
    be_ptr shifted = BeEnc_untimed_expr_to_times(be, (be_ptr)e, ct, ft, it, nt);
    EXPECT_EQ(BeEnc_untimed_expr_to_times(be, (be_ptr)e, ct, ft, it, nt), shifted);  // memoised
    // Where each untimed variable must go.
    std::map<int, int> target;
    for (int u : untimed) {
      int p = pos(u);
      int dest;
      if (BeEnc_is_index_untimed_curr(be, u)) {
        // A time moves the variable to that frame and BE_NEXT_UNTIMED to the next-state block; any
        // other negative value leaves it where it is.
        dest = ct >= 0 ? idx_of(BeEnc_index_to_timed(be, u, ct))
               : ct == BE_NEXT_UNTIMED ? idx_of(BeEnc_var_curr_to_next(be, Be_Index2Var(mgr(), u)))
                                       : u;
      } else if (BeEnc_is_index_untimed_frozen(be, u)) {
        // The time for frozen variables makes no difference to the result, because they have a
        // single index.
        dest = u;
      } else if (BeEnc_is_index_untimed_input(be, u)) {
        dest = idx_of(BeEnc_index_to_timed(be, u, it));
      } else {
        // The next-state block repeats the order of the state block N places further on. Here N =
        // 5, so position 6 belongs to the state variable at position 1.
        int curr = at(p - BeEnc_get_vars_num(be));
        // The time is that of the target frame itself and 1 is not added, so the usual shift by t
        // passes t + 1 here.
        dest = nt >= 0 ? idx_of(BeEnc_index_to_timed(be, curr, nt)) : nt == BE_CURRENT_UNTIMED ? curr : u;
      }
      target[u] = dest;
    }
    // Seven variables give 128 assignments, few enough to try them all.
    int vars = 1 << (int)untimed.size();
    for (int a = 0; a < vars; ++a) {
      std::map<int, bool> value;
      // Values are stored under the target index, so of two variables sent to one target the later
      // overwrites the earlier. If s0 is true, next(s0) false and both go to s0, the entry ends up
      // false, disagrees with s0, and the assignment is skipped below. This also happens when ct
      // and nt name the same frame.
      for (size_t k = 0; k < untimed.size(); ++k) value[target[untimed[k]]] = ((a >> k) & 1) != 0;
      // Two untimed variables mapped to one (a next state sent to the
      // untimed current block) must then agree.
      bool consistent = true;
      for (size_t k = 0; k < untimed.size(); ++k)
        consistent = consistent && value[target[untimed[k]]] == (((a >> k) & 1) != 0);
      if (!consistent) continue;
      bool expected = rbc_eval(e, [&](int i) {
        for (size_t k = 0; k < untimed.size(); ++k)
          if (untimed[k] == i) return ((a >> k) & 1) != 0;
        return false;
      });
      // An index that is nobody's target reads as false.
      bool got = rbc_eval((Rbc)shifted, [&](int i) { return value.count(i) ? value[i] : false; });
      ASSERT_EQ(got, expected) << round << " " << a;
    }
    // Shifting to a single time t is the case where the first three times are t and the last is t
    // + 1, such as 1, 1, 1, 2. Both functions then have to return the same pointer.
    if (ct == ft && ft == it && nt == ct + 1 && ct >= 0) {
      EXPECT_EQ(BeEnc_untimed_expr_to_timed(be, (be_ptr)e, ct), shifted);
    }
  }
  check_layout();
}

TEST_F(BeEncTest, CurrentToNextRefusesInputs)
{
  commit("m", {"s0", "f", "i"});
  be_ptr e = Be_And(mgr(), bvar("s0"), Be_Not(mgr(), bvar("f")));
  // The state variable changes to its next version while the frozen one stays itself, also under a
  // negation.
  EXPECT_EQ(BeEnc_shift_curr_to_next(be, e),
            Be_And(mgr(), BeEnc_var_curr_to_next(be, bvar("s0")), Be_Not(mgr(), bvar("f"))));
  // An input has no next version, so the whole call fails, even though s0 in the same formula
  // could have been moved.
  bool done = ErrorMgr_protect(fw.errmgr(), [&] { BeEnc_shift_curr_to_next(be, Be_Or(mgr(), bvar("i"), bvar("s0"))); });
  EXPECT_FALSE(done);
  EXPECT_NE(err().find("LogicalSubstLast: Tried to substitute an invalid index"), std::string::npos) << err();
  // A timed variable cannot be shifted either.
  be_ptr timed = BeEnc_index_to_timed(be, index("s0"), 1);
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { BeEnc_untimed_expr_to_times(be, timed, 0, 0, 0, 1); }));
}

TEST_F(BeEncTest, ASecondLayerKeepsEveryIndexAndTimedIndex)
{
  commit("m", {"s0", "s1", "f", "i"});
  // Makes the frames 0 to 3. Reading the timed indices up to 2 needs no more, so the maximal time
  // checked at the end is the one from before the commit.
  BeEnc_untimed_expr_to_timed(be, bvar("s0"), 2);
  std::map<std::string, int> before;
  std::map<std::pair<std::string, int>, int> timedBefore;
  for (const char *n : {"s0", "s1", "f", "i"}) {
    before[n] = index(n);
    for (int t = 0; t <= 2; ++t) timedBefore[{n, t}] = idx_of(BeEnc_index_to_timed(be, index(n), t));
  }
  int nextBefore = next_index("s1");
  // Boolean variables and the bits of an enumerative one (in "m2_bool").
  SymbLayer_ptr m2 = layer("m2");
  SymbLayer_declare_state_var(m2, var("s9"), bool_type());
  SymbLayer_declare_input_var(m2, var("i9"), bool_type());
  SymbLayer_declare_frozen_var(m2, var("f9"), bool_type());
  // Three values need two bits, which is the last 2 in the count of state variables below.
  SymbLayer_declare_state_var(m2, var("e"), enum_type(list({atom("a"), atom("b"), atom("c")})));
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "m2");
  BaseEnc_commit_layer(BASE_ENC(be), "m2");
  EXPECT_EQ(BeEnc_get_state_vars_num(be), 2 + 1 + 2);
  EXPECT_EQ(BeEnc_get_frozen_vars_num(be), 2);
  EXPECT_EQ(BeEnc_get_input_vars_num(be), 2);
  EXPECT_NE(BeEnc_name_to_untimed(be, BoolEnc_make_var_bit(bool_enc, var("e"), 0)), nullptr);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(be), "m2_bool"));
  for (const char *n : {"s0", "s1", "f", "i"}) {
    // Only positions move. The state block grows from 2 to 5, so the frozen block now begins at 5
    // and not at 2, but expressions built earlier contain indices and stay valid.
    EXPECT_EQ(index(n), before[n]) << n;
    for (int t = 0; t <= 2; ++t)
      EXPECT_EQ(idx_of(BeEnc_index_to_timed(be, index(n), t)), (timedBefore[{n, t}])) << n << t;
  }
  EXPECT_EQ(next_index("s1"), nextBefore);
  EXPECT_EQ(BeEnc_get_max_time(be), 3);
  check_layout();
}

TEST_F(BeEncTest, RemovedIndicesAreReusedOldestFirst)
{
  commit("m", {"s0", "i0"});
  commit("n", {"s1", "f1", "i1"});
  BeEnc_untimed_expr_to_timed(be, bvar("s0"), 1);
  int keep = index("s0");
  int keepTimed = idx_of(BeEnc_index_to_timed(be, keep, 1));
  std::vector<int> freedOrder;
  remove("n");
  // Copied now, in queue order, because the next commit takes indices out of this queue.
  freedOrder.assign(be->index_gc->begin(), be->index_gc->end());
  EXPECT_EQ(BeEnc_name_to_untimed(be, var("s1")), nullptr);
  EXPECT_EQ(BeEnc_get_vars_num(be), 2);
  EXPECT_EQ(index("s0"), keep);
  EXPECT_EQ(idx_of(BeEnc_index_to_timed(be, keep, 1)), keepTimed);
  check_layout();
  // State, next state, 3 frames; input, 3 frames; frozen.
  EXPECT_EQ(freedOrder.size(), 5u + 4u + 1u);
  int maxBefore = be->max_used_phy_idx;
  // The same three kinds as in the removed layer, so exactly the ten freed indices are needed: the
  // highest index doesn't change and the queue runs empty.
  commit("p", {"s2", "f2", "i2"});
  EXPECT_EQ(be->max_used_phy_idx, maxBefore);  // nothing new was needed
  EXPECT_TRUE(be->index_gc->empty());
  // The first variable made (the input's untimed one) took the oldest index.
  EXPECT_EQ(index("i2"), freedOrder.front());
  std::set<int> reused;
  for (const char *n : {"s2", "f2", "i2"}) reused.insert(index(n));
  for (int i : reused) EXPECT_NE(std::find(freedOrder.begin(), freedOrder.end(), i), freedOrder.end());
  check_layout();
}

TEST_F(BeEncTest, IterationByKinds)
{
  commit("m", {"f0", "i0"});
  // The layer has no state variable, so neither a current nor a next one can be found, and -1 is
  // also how the loops below end.
  EXPECT_EQ(BeEnc_get_first_untimed_var_index(be, BE_VAR_TYPE_CURR | BE_VAR_TYPE_NEXT), -1);
  commit("n", {"s0", "s1", "i1"});
  // The walk goes by position, not by order of declaration: s0 was committed after f0 and still
  // comes first. Timed variables are not visited.
  std::vector<int> all;
  for (int i = BeEnc_get_first_untimed_var_index(be, BE_VAR_TYPE_ALL); i != -1;
       i = BeEnc_get_next_var_index(be, i, BE_VAR_TYPE_ALL))
    all.push_back(i);
  std::vector<int> expected;
  for (int p = 0; p < 7; ++p) expected.push_back(at(p));  // N = 5, U = 7
  EXPECT_EQ(all, expected);
  std::vector<int> inputsAndNext;
  for (int i = BeEnc_get_first_untimed_var_index(be, BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT); i != -1;
       i = BeEnc_get_next_var_index(be, i, BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT))
    inputsAndNext.push_back(i);
  // With N = 5 the inputs lie at 3 and 4 and the next states at 5 and 6, so the walk passes over
  // the kinds that were not asked for.
  EXPECT_EQ(inputsAndNext, (std::vector<int>{at(3), at(4), at(5), at(6)}));
  EXPECT_EQ(BeEnc_get_var_index_with_offset(be, at(0), 1, BE_VAR_TYPE_CURR), at(1));
  EXPECT_EQ(BeEnc_get_var_index_with_offset(be, at(0), 5, BE_VAR_TYPE_CURR), -1);
  EXPECT_EQ(BeEnc_get_var_index_with_offset(be, at(0), 5, BE_VAR_TYPE_CURR | BE_VAR_TYPE_FROZEN), at(2));
  // Stepping on from the end stays at the end.
  EXPECT_EQ(BeEnc_get_next_var_index(be, -1, BE_VAR_TYPE_ALL), -1);
}

TEST_F(BeEncTest, Intervals)
{
  commit("m", {"s0"});
  be_ptr s = bvar("s0");
  // An interval whose start lies after its end is empty and gives the neutral element: true for
  // the conjunction, false for the disjunction.
  EXPECT_TRUE(Be_IsTrue(mgr(), BeEnc_untimed_to_timed_and_interval(be, s, 2, 1)));
  EXPECT_TRUE(Be_IsFalse(mgr(), BeEnc_untimed_to_timed_or_interval(be, s, 2, 1)));
  be_ptr s1 = BeEnc_index_to_timed(be, index("s0"), 1), s2 = BeEnc_index_to_timed(be, index("s0"), 2);
  // Both ends belong to the interval, so 1 to 2 gives exactly the two timed copies.
  EXPECT_EQ(BeEnc_untimed_to_timed_and_interval(be, s, 1, 2), Be_And(mgr(), s1, s2));
  EXPECT_EQ(BeEnc_untimed_to_timed_or_interval(be, s, 1, 2), Be_Or(mgr(), s1, s2));
}

TEST_F(BeEncTest, RandomCommitsRemovalsAndFramesKeepTheLayoutConsistent)
{
  // The raw numbers of this generator are fixed by the standard and are used directly with %, so a
  // failing step is the same on every platform.
  std::mt19937 rng(17);
  std::vector<std::string> live;
  int made = 0;
  for (int step = 0; step < 40; ++step) {
    int action = (int)(rng() % 3);
    // With no layer left to remove or to extend in time, a new one is added whatever was drawn.
    if (action == 0 || live.empty()) {
      // The counter never goes back, so a name is not used twice, even after its layer was
      // removed.
      std::string name = "L" + std::to_string(made++);
      SymbLayer_ptr l = layer(name.c_str());
      int n = 1 + (int)(rng() % 4);
      for (int k = 0; k < n; ++k) {
        std::string v = name + "_" + std::to_string(k);
        switch (rng() % 4) {
          case 0: SymbLayer_declare_frozen_var(l, var(v.c_str()), bool_type()); break;
          case 1: SymbLayer_declare_input_var(l, var(v.c_str()), bool_type()); break;
          case 2: SymbLayer_declare_state_var(l, var(v.c_str()), enum_type(list({atom("a"), atom("b"), atom("c")}))); break;
          default: SymbLayer_declare_state_var(l, var(v.c_str()), bool_type()); break;
        }
      }
      BaseEnc_commit_layer(BASE_ENC(bool_enc), name.c_str());
      BaseEnc_commit_layer(BASE_ENC(be), name.c_str());
      live.push_back(name);
    } else if (action == 1) {
      size_t k = rng() % live.size();
      remove(live[k].c_str());
      live.erase(live.begin() + (long)k);
    } else if (BeEnc_get_vars_num(be) > 0) {
      int first = BeEnc_get_first_untimed_var_index(be, BE_VAR_TYPE_ALL);
      // The first variable may be of any kind, so the request also meets layouts without state
      // variables. Times run from 0 to 5, and one below the present maximum adds no frame.
      BeEnc_index_to_timed(be, first, (int)(rng() % 6));
    }
    // A fatal check inside check_layout leaves only that function. The macro passes the failure
    // on, so the run stops at the first step that breaks the layout.
    ASSERT_NO_FATAL_FAILURE(check_layout()) << "step " << step;
  }
}

}  // namespace
}  // namespace qorvy_test
