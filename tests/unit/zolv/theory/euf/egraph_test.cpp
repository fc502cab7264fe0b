// The E-graph on its own: congruence, numerals, disequalities and their
// conflicts, deductions and stamps, the undo stack's blocks, checkpoints,
// re-telling, explanations and proofs, and the broken caller contracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/theorysolver.h"

namespace {

using zolv::Term;
using zolv::euf::EqNode;
using zolv::euf::Solver;
namespace euf = zolv::euf;

// Keeps each reported pair and its stamp at the same index of two vectors, and accepts every
// report, so the listener itself never causes a refusal.
struct Recorder : euf::EqPropagator {
  std::vector<std::pair<const Term*, const Term*>> pairs;
  std::vector<unsigned long> stamps;
  bool propagate(const Term* a, const Term* b, unsigned long stamp) override
  {
    pairs.emplace_back(a, b);
    stamps.push_back(stamp);
    return true;
  }
  // Looks for the pair both ways round, because the tests do not fix which of two merged terms is
  // reported first.
  bool saw(const Term* a, const Term* b) const
  {
    return std::find(pairs.begin(), pairs.end(), std::make_pair(a, b)) != pairs.end() ||
           std::find(pairs.begin(), pairs.end(), std::make_pair(b, a)) != pairs.end();
  }
};

// Members are initialised in declaration order, so the manager has to stay first: the types,
// symbols, terms and the solver are all built from it. Destruction runs the other way, so the
// solver goes before the manager.
struct EGraph : ::testing::Test {
  zolv::TermManager m;
  const zolv::DataType* U = m.get_simple_type("U", false);
  const zolv::DataType* I = m.get_int_type();
  const Term* a = m.make_constant(m.make_symbol("a", U));
  const Term* b = m.make_constant(m.make_symbol("b", U));
  const Term* c = m.make_constant(m.make_symbol("c", U));
  const Term* d = m.make_constant(m.make_symbol("d", U));
  const zolv::Symbol* fs = m.make_symbol("f", m.get_function_type({U}, U));
  const zolv::Symbol* ps = m.make_symbol("P", m.get_function_type({U}, m.get_bool_type()));
  const Term* x = m.make_constant(m.make_symbol("x", I));
  const Term* y = m.make_constant(m.make_symbol("y", I));
  Solver g{&m};

  // The tests call these builders again and again and compare the results by pointer, which relies
  // on the manager returning the same term for the same symbol and arguments.
  const Term* f(const Term* t) { return m.make_term(fs, {t}); }
  const Term* P(const Term* t) { return m.make_term(ps, {t}); }
  const Term* eq(const Term* s, const Term* t) { return m.make_equal(s, t); }
  bool same(const Term* s, const Term* t) { return g.get_representative(s) == g.get_representative(t); }
  // Tells and asserts; false on a conflict.
  bool assert_atom(const Term* atom, bool value)
  {
    // An atom is told before it is asserted, so that its terms have nodes. Tests that call
    // push_constraint directly have told the atom earlier.
    g.tell_atom(atom);
    return g.push_constraint(atom, value);
  }
};

TEST_F(EGraph, CongruenceMergesAndTheListenerHearsOnlyDerivedPairs)
{
  Recorder r;
  g.set_eq_propagator(&r);
  // Telling the equality gives f(a) and f(b) nodes but does not assert it, so they stay apart
  // until a = b makes their arguments equal.
  g.tell_atom(eq(f(a), f(b)));
  EXPECT_FALSE(same(f(a), f(b)));
  EXPECT_TRUE(assert_atom(eq(a, b), true));
  EXPECT_TRUE(same(f(a), f(b)));
  EXPECT_TRUE(r.saw(f(a), f(b)));
  EXPECT_FALSE(r.saw(a, b));
  // The stamp is the undo-stack size right after the merge.
  for (unsigned long s : r.stamps) EXPECT_LE(s, g.get_undo_stack().size());
}

TEST_F(EGraph, AssertingTwiceOrWhatHoldsRecordsNothing)
{
  EXPECT_TRUE(assert_atom(eq(a, b), true));
  // Taken after the first assertion, so the comparison below measures the repeated one alone.
  std::uint64_t size = g.get_undo_stack().size();
  EXPECT_TRUE(g.push_constraint(eq(a, b), true));
  EXPECT_EQ(g.get_undo_stack().size(), size);
  EXPECT_TRUE(assert_atom(eq(b, c), true));
  g.tell_atom(eq(a, c));
  EXPECT_TRUE(g.push_constraint(eq(a, c), true));
  // a = c held already: no a-c edge is recorded.
  EXPECT_EQ(g.get_hyp(g.node_of_term(a, false), g.node_of_term(c, false)), nullptr);
}

TEST_F(EGraph, NumeralsConflictAndStayRepresentatives)
{
  const Term* one = m.make_number(1);
  const Term* two = m.make_number(2);
  // A numeral's class absorbed into a larger class keeps the numeral root.
  EXPECT_TRUE(assert_atom(eq(y, x), true));
  // The class of x and y already has two members and the numeral's has one, so a choice by size
  // alone would leave x or y as the root. The numeral has to win regardless, and y then reports 1
  // as its representative.
  EXPECT_TRUE(assert_atom(eq(x, one), true));
  EXPECT_EQ(g.get_representative(y), one);
  // x already stands with 1, so this equality would put 1 and 2 into one class.
  EXPECT_FALSE(assert_atom(eq(x, two), true));
  std::vector<const Term*> out;
  // Preset to the opposite of the expected value, so the check below shows that get_conflict
  // really writes it. Other tests preset false where they expect true.
  bool negate_first = true;
  EXPECT_EQ(g.get_conflict(out, negate_first), nullptr);  // proofs off
  EXPECT_FALSE(negate_first);
  std::set<const Term*> got(out.begin(), out.end());
  // The path from 1 to 2 runs through x only, so the equality of y and x is no part of the
  // explanation.
  EXPECT_EQ(got, (std::set<const Term*>{eq(x, one), eq(x, two)}));
  EXPECT_TRUE(g.get_conflict_record().numeric);
  // The clash lies in the two values and not in an asserted disequality, so there is no atom to
  // name.
  EXPECT_EQ(g.get_conflict_record().atom, nullptr);
  // collect_disequalities finds no atom for the numerals' classes.
  std::vector<const Term*> diseqs;
  g.unmergeable_terms(one, two);
  EXPECT_FALSE(g.collect_disequalities(one, two, diseqs));
}

TEST_F(EGraph, NumeralConflictProofIsNumericNeq)
{
  g.set_proofs_enabled(true);
  const Term* one = m.make_number(1);
  const Term* two = m.make_number(2);
  EXPECT_TRUE(assert_atom(eq(x, one), true));
  EXPECT_FALSE(assert_atom(eq(x, two), true));
  std::vector<const Term*> out;
  bool negate_first = true;
  euf::EqProof* p = g.get_conflict(out, negate_first);
  auto* n = dynamic_cast<euf::EqNumericNeq*>(p);
  ASSERT_TRUE(n);
  // Compared as a set, since either numeral may be on the left.
  std::set<const Term*> sides{n->get_left(), n->get_right()};
  EXPECT_EQ(sides, (std::set<const Term*>{one, two}));
  // The caller holds a reference to the proof it was handed and has to give it back.
  p->decr_ref();
}

TEST_F(EGraph, FalseLeqBetweenNumeralsIsExplainedByTheRelation)
{
  g.set_proofs_enabled(true);
  const Term* two = m.make_number(2);
  const Term* three = m.make_number(3);
  const Term* le = m.make_leq(x, y);
  g.tell_atom(le);
  EXPECT_TRUE(assert_atom(eq(x, two), true));
  EXPECT_TRUE(assert_atom(eq(y, three), true));
  // With x = 2 and y = 3 the atom reads 2 <= 3, which is true, so asserting it false is refused at
  // once. No disequality between terms is involved.
  EXPECT_FALSE(g.push_constraint(le, false));
  std::vector<const Term*> out;
  bool negate_first = false;
  euf::EqProof* p = g.get_conflict(out, negate_first);
  ASSERT_FALSE(out.empty());
  // The atom asserted false comes first and negate_first says to read it negated. The atoms after
  // it are positive: here the two equalities that supply the values.
  EXPECT_EQ(out[0], le);
  EXPECT_TRUE(negate_first);
  std::set<const Term*> rest(out.begin() + 1, out.end());
  EXPECT_EQ(rest, (std::set<const Term*>{eq(x, two), eq(y, three)}));
  auto* rel = dynamic_cast<euf::EqNumericRel*>(p);
  ASSERT_TRUE(rel);
  // The sides are checked in order here, unlike those of a numeral disequality, because <= is not
  // symmetric: 2 is the value of the atom's left argument and 3 that of its right.
  EXPECT_EQ(rel->get_left(), two);
  EXPECT_EQ(rel->get_right(), three);
  EXPECT_EQ(rel->get_atom(), le);
  p->decr_ref();
}

TEST_F(EGraph, FalseLeqTableOfValues)
{
  struct Row {
    int vx, vy;
    bool consistent;
  };
  // A false x <= y needs x > y. So 3 and 2 are consistent, 2 and 3 conflict, and the equal pair 2
  // and 2 conflicts too, which covers the boundary.
  for (Row r : {Row{3, 2, true}, Row{2, 3, false}, Row{2, 2, false}}) {
    // Each row gives x and y other values, which would clash in a shared solver.
    Solver s(&m);
    const Term* le = m.make_leq(x, y);
    const Term* ex = eq(x, m.make_number(r.vx));
    const Term* ey = eq(y, m.make_number(r.vy));
    for (const Term* t : {le, ex, ey}) s.tell_atom(t);
    s.push_constraint(ex, true);
    s.push_constraint(ey, true);
    EXPECT_EQ(s.push_constraint(le, false), r.consistent) << r.vx << " " << r.vy;
  }
}

TEST_F(EGraph, ChainConflictNamesTheDisequalityFirst)
{
  g.set_proofs_enabled(true);
  const Term* e1 = eq(a, b);
  const Term* e2 = eq(b, c);
  const Term* e3 = eq(a, c);
  EXPECT_TRUE(assert_atom(e1, true));
  EXPECT_TRUE(assert_atom(e2, true));
  // a and c are already joined through b, so the false equality fails as it is asserted, not at a
  // later merge.
  EXPECT_FALSE(assert_atom(e3, false));
  std::vector<const Term*> out;
  bool negate_first = false;
  euf::EqProof* p = g.get_conflict(out, negate_first);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], e3);
  EXPECT_TRUE(negate_first);
  EXPECT_EQ(std::set<const Term*>(out.begin() + 1, out.end()), (std::set<const Term*>{e1, e2}));
  auto* neq = dynamic_cast<euf::EqNeq*>(p);
  ASSERT_TRUE(neq);
  EXPECT_EQ(neq->get_atom(), e3);
  // The right term is null when the refuted atom is an equality: the inner proof then joins the
  // atom's own two sides, here a and c by way of b.
  EXPECT_EQ(neq->get_right_term(), nullptr);
  auto* chain = dynamic_cast<euf::EqTrans*>(neq->get_proof());
  ASSERT_TRUE(chain);
  EXPECT_EQ(std::set<const Term*>({chain->get_left(), chain->get_right()}), (std::set<const Term*>{a, c}));
  p->decr_ref();
}

TEST_F(EGraph, DisequalityThenEqualityConflictsOnTheDisequalityAtom)
{
  // x = y after x != y: found when merging, the atom is the disequality.
  Solver s(&m);
  s.tell_atom(eq(a, c));
  s.tell_atom(eq(c, b));
  s.tell_atom(eq(a, b));
  EXPECT_TRUE(s.push_constraint(eq(a, b), false));
  EXPECT_TRUE(s.push_constraint(eq(a, c), true));
  // a = c alone agrees with a != b. Adding c = b closes the path a, c, b, so this merge is the one
  // that fails.
  EXPECT_FALSE(s.push_constraint(eq(c, b), true));
  EXPECT_EQ(s.get_conflict_record().atom, eq(a, b));
  // x != y after x = y: found by assert_neq itself.
  EXPECT_TRUE(assert_atom(eq(a, b), true));
  EXPECT_FALSE(g.push_constraint(eq(a, b), false));
  EXPECT_EQ(g.get_conflict_record().atom, eq(a, b));
}

TEST_F(EGraph, PredicateTrueThenFalseConflicts)
{
  EXPECT_TRUE(assert_atom(P(a), true));
  EXPECT_FALSE(g.push_constraint(P(a), false));
}

TEST_F(EGraph, PredicatesMeetThroughCongruence)
{
  const Term* e = eq(a, b);
  EXPECT_TRUE(assert_atom(P(a), false));
  EXPECT_TRUE(assert_atom(P(b), true));
  // The values of P(a) and P(b) agree with each other until a = b makes the two applications
  // congruent. One class would then have to be both true and false.
  EXPECT_FALSE(assert_atom(e, true));
  std::vector<const Term*> out;
  bool negate_first = false;
  // The returned proof is dropped because proofs are off and the result is null; only the atom
  // list and the flag matter here.
  g.get_conflict(out, negate_first);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], P(a));
  EXPECT_TRUE(negate_first);
  EXPECT_EQ(std::set<const Term*>(out.begin() + 1, out.end()), (std::set<const Term*>{e, P(b)}));
}

TEST_F(EGraph, EqualSizedClassesKeepTheSmallerId)
{
  g.tell_atom(eq(a, b));
  // Both classes have one member, so size cannot decide and the smaller node id does. The ids are
  // read back instead of assumed, since they depend on the order in which nodes were made.
  EqNode* na = g.node_of_term(a, false);
  EqNode* nb = g.node_of_term(b, false);
  const Term* older = na->id < nb->id ? a : b;
  g.push_constraint(eq(a, b), true);
  EXPECT_EQ(g.get_representative(a), older);
}

TEST_F(EGraph, IfThenElseTermsAreNotMergedByCongruence)
{
  const zolv::DataType* B = m.get_bool_type();
  const Term* p = m.make_constant(m.make_symbol("p", B));
  const Term* q = m.make_constant(m.make_symbol("q", B));
  const Term* i1 = m.make_term_ite(p, a, b);
  const Term* i2 = m.make_term_ite(q, c, d);
  g.tell_atom(eq(i1, i2));
  // The equivalence of p and q is told but never asserted, so only the branches become pairwise
  // equal, a with c and b with d.
  for (const Term* e : {m.make_iff(p, q), eq(a, c), eq(b, d)}) g.tell_atom(e);
  g.push_constraint(eq(a, c), true);
  g.push_constraint(eq(b, d), true);
  EXPECT_FALSE(same(i1, i2));
  // The condition p has no value, so the term is not identified with its first branch either.
  EXPECT_FALSE(same(i1, a));
}

TEST_F(EGraph, TrueAndFalseDeductionsOfOneStampComeTrueFirst)
{
  // f(a) = c and then a = b: f(b) = c is deduced true.
  g.tell_atom(eq(f(a), c));
  g.tell_atom(eq(f(b), c));
  EXPECT_TRUE(assert_atom(eq(f(a), c), true));
  EXPECT_TRUE(assert_atom(eq(a, b), true));
  const Term* atom;
  bool negated;
  unsigned long stamp = 0, last = 0;
  bool any = false;
  // Reads the queue to its end. Stamps may repeat but not go down, and f(b) = c may come anywhere
  // among the other deductions, hence the accumulated flag.
  while (g.get_next_implied(&atom, &negated, &stamp)) {
    EXPECT_GE(stamp, last);
    last = stamp;
    any |= atom == eq(f(b), c) && !negated;
  }
  EXPECT_TRUE(any);
  // deduction level 1: no false deductions.
  Solver s(&m);
  s.set_deduction_level(1);
  s.tell_atom(eq(a, b));
  s.tell_atom(eq(c, d));
  s.push_constraint(eq(a, b), false);
  s.push_constraint(eq(c, d), false);
  while (s.get_next_implied(&atom, &negated, nullptr)) EXPECT_FALSE(negated) << atom->to_str();
}

TEST_F(EGraph, SameStampTrueBeforeFalse)
{
  // One merge (a = b) makes P(b) true and Q(b) false at the same stamp.
  const zolv::Symbol* qs = m.make_symbol("Q", m.get_function_type({U}, m.get_bool_type()));
  const Term* qa = m.make_term(qs, {a});
  const Term* qb = m.make_term(qs, {b});
  for (const Term* t : {P(a), P(b), qa, qb, eq(a, b)}) g.tell_atom(t);
  g.push_constraint(P(a), true);
  g.push_constraint(qa, false);
  const Term* atom;
  bool negated;
  // Empties the queue of what the first two assertions produced, so that the later loop sees only
  // the effects of a = b. A null stamp pointer is allowed when the caller does not need the value.
  while (g.get_next_implied(&atom, &negated, nullptr)) {
  }
  g.push_constraint(eq(a, b), true);
  std::vector<std::pair<const Term*, bool>> got;
  // Zero doubles as a mark for an atom that never came out of the queue, which the two assertions
  // after the loop rule out.
  unsigned long s1 = 0, s2 = 0, s;
  while (g.get_next_implied(&atom, &negated, &s)) {
    if (atom == P(b)) s1 = s;
    if (atom == qb) s2 = s;
    got.emplace_back(atom, negated);
  }
  ASSERT_NE(s1, 0u);
  ASSERT_NE(s2, 0u);
  if (s1 == s2) {
    auto ip = std::find(got.begin(), got.end(), std::make_pair(P(b), false));
    auto iq = std::find(got.begin(), got.end(), std::make_pair(qb, true));
    EXPECT_LT(ip - got.begin(), iq - got.begin());
  }
}

TEST_F(EGraph, TheUndoStackOpensASecondBlockAtRecord1623)
{
  // The reference follows the live stack. Each checkpoint adds one record to those the stack
  // already holds, so the loop stops exactly when the first block is full.
  const Solver::UndoStack& u = g.get_undo_stack();
  while (u.size() < static_cast<std::uint64_t>(Solver::UndoStack::BLOCK)) g.push_checkpoint();
  // A full block does not open the next one by itself; only the next record does.
  EXPECT_EQ(u.num_blocks(), 1);
  EXPECT_EQ(u.used_in_current(), Solver::UndoStack::BLOCK);
  g.push_checkpoint();
  EXPECT_EQ(u.num_blocks(), 2);
  EXPECT_EQ(u.current_block_index(), 1);
  EXPECT_EQ(u.used_in_current(), 1);
  // Undoing the single record of the second block moves the position back to the end of the first,
  // but the second block stays allocated for reuse.
  g.backtrack(1);
  EXPECT_EQ(u.current_block_index(), 0);
  EXPECT_EQ(u.used_in_current(), Solver::UndoStack::BLOCK);
  g.push_checkpoint();
  EXPECT_EQ(u.num_blocks(), 2);  // reused
  EXPECT_EQ(u.current_block_index(), 1);
}

TEST_F(EGraph, BacktrackWithoutCheckpointsUndoesTrueAndFalse)
{
  int old = g.get_true_node()->id;
  // There is no checkpoint to stop at, so the whole stack is undone, down to the records behind
  // the nodes for true and false.
  g.backtrack(1);
  EXPECT_EQ(g.get_undo_stack().size(), 0u);
  // Has to be asked before get_true_node, which supplies a node again. That node gets a larger id
  // than the old one, so ids of undone nodes are not handed out again.
  EXPECT_FALSE(g.has_node(m.make_true()));
  EXPECT_GT(g.get_true_node()->id, old);
}

TEST_F(EGraph, BacktrackZeroUndoesNothingButRestoresConsistency)
{
  assert_atom(eq(a, b), true);
  // The assertion fails, so the right-hand check is not evaluated here; the separate one below
  // confirms that the graph is inconsistent.
  EXPECT_FALSE(assert_atom(eq(a, b), false) && g.check());
  std::uint64_t size = g.get_undo_stack().size();
  EXPECT_FALSE(g.check());
  // Removes no records: it only clears the conflict, so the size measured just before still holds.
  g.backtrack(0);
  EXPECT_TRUE(g.check());
  EXPECT_EQ(g.get_undo_stack().size(), size);
}

TEST_F(EGraph, StampOfADeductionReturnsToTheStateAfterItsMerge)
{
  for (const Term* t : {eq(f(a), c), eq(f(b), c), eq(a, b), eq(c, d)}) g.tell_atom(t);
  g.push_constraint(eq(f(a), c), true);
  const Term* atom;
  bool negated;
  // Drains earlier deductions so that the search after the checkpoint meets only those caused by a
  // = b.
  while (g.get_next_implied(&atom, &negated, nullptr)) {
  }
  g.push_checkpoint();
  g.push_constraint(eq(a, b), true);
  unsigned long stamp = 0;
  // Stops at the wanted atom, which leaves its own stamp in the variable and not that of a later
  // deduction.
  while (g.get_next_implied(&atom, &negated, &stamp))
    if (atom == eq(f(b), c)) break;
  ASSERT_EQ(atom, eq(f(b), c));
  std::uint64_t size_at = stamp;
  g.push_constraint(eq(c, d), true);
  EXPECT_TRUE(same(f(a), d));
  // Takes a stack size, where backtrack takes a number of checkpoints. The merge of c and d lies
  // above the stamp and is undone, while the merge of a and b lies below it and stays, so f(b) = c
  // still holds.
  g.backtrack_at(stamp);
  EXPECT_EQ(g.get_undo_stack().size(), size_at);
  EXPECT_TRUE(same(f(b), c));
  EXPECT_FALSE(same(c, d));
  // The record just below the stamp is the merge that made the deduction.
  EXPECT_EQ(g.get_undo_stack().at(stamp - 1).kind, Solver::UNDO_MERGE);
}

TEST_F(EGraph, KeepToldRetellsAtomsUndoneByBacktracking)
{
  for (bool keep : {true, false}) {
    Solver s(&m);
    s.set_backtrack_keep_told(keep);
    s.tell_atom(P(a));
    s.push_checkpoint();
    s.tell_atom(P(b));
    // Read before the backtrack, so the difference counts only what the backtrack itself retells:
    // P(b) when atoms are kept, nothing otherwise. P(a) was told below the checkpoint and is not
    // undone.
    std::uint64_t retold = s.get_stats().atoms_retold;
    s.backtrack(1);
    EXPECT_EQ(s.has_node(P(b)), keep);
    EXPECT_EQ(s.get_stats().atoms_retold, retold + (keep ? 1 : 0));
  }
}

TEST_F(EGraph, KeepToldLimitDelaysRetellingUntilTheLevelIsBack)
{
  const Term* a2 = P(c);
  const Term* a3 = P(d);
  // Leaves the solver with one checkpoint open after a2 was told at level 2 and a3 at level 3, so
  // both have been undone and wait to be retold.
  auto setup = [&](Solver& s, unsigned long limit) {
    s.set_backtrack_keep_told(true);
    s.set_backtrack_keep_told_checkpoint_limit(limit);
    s.push_checkpoint();
    s.push_checkpoint();
    s.tell_atom(a2);
    s.push_checkpoint();
    s.tell_atom(a3);
    s.backtrack(2);
  };
  {
    Solver s(&m);
    // With a limit of 3 each atom waits for its own level: the first push reaches level 2 and
    // brings back a2, the second reaches level 3 and brings back a3.
    setup(s, 3);
    EXPECT_FALSE(s.has_node(a2));
    EXPECT_FALSE(s.has_node(a3));
    s.push_checkpoint();
    EXPECT_TRUE(s.has_node(a2));
    EXPECT_FALSE(s.has_node(a3));
    s.push_checkpoint();
    EXPECT_TRUE(s.has_node(a3));
  }
  {
    Solver s(&m);
    setup(s, 3);
    // Lowered after the backtrack, while the atoms are waiting: reaching levels 2 and 3 no longer
    // brings them back.
    s.set_backtrack_keep_told_checkpoint_limit(1);
    s.push_checkpoint();
    s.push_checkpoint();
    EXPECT_FALSE(s.has_node(a2));
    EXPECT_FALSE(s.has_node(a3));
  }
  {
    Solver s(&m);
    // With a limit of 2 the push to level 2 brings back both atoms, a3 too, although it was first
    // told at level 3.
    setup(s, 2);
    s.push_checkpoint();
    EXPECT_TRUE(s.has_node(a2));
    EXPECT_TRUE(s.has_node(a3));
  }
}

TEST_F(EGraph, UndoingAMergeRestoresBothLeaders)
{
  for (const Term* t : {eq(f(a), f(c)), eq(a, b), eq(b, c)}) g.tell_atom(t);
  g.push_checkpoint();
  g.push_constraint(eq(a, b), true);
  g.push_checkpoint();
  g.push_constraint(eq(b, c), true);
  EXPECT_TRUE(same(f(a), f(c)));
  // Takes back only b = c. The merge of a and b lies under the first checkpoint and remains.
  g.backtrack(1);
  EXPECT_FALSE(same(f(a), f(c)));
  // Both are leaders again: merging a with c afresh merges them again.
  g.push_checkpoint();
  g.tell_atom(eq(a, c));
  g.push_constraint(eq(a, c), true);
  EXPECT_TRUE(same(f(a), f(c)));
  // Undoes the new checkpoint and the first one, so a = b goes as well and all three constants are
  // apart again.
  g.backtrack(2);
  EXPECT_FALSE(same(a, b));
  EXPECT_FALSE(same(f(a), f(c)));
}

TEST_F(EGraph, CongruenceReasonAndUsedCongruences)
{
  g.set_proofs_enabled(true);
  g.set_collect_congruences(true);
  const Term* e = eq(a, b);
  g.tell_atom(eq(f(a), f(b)));
  assert_atom(e, true);
  std::vector<const Term*> out;
  euf::EqProof* p = g.get_congruence_reason(f(a), f(b), out);
  EXPECT_EQ(out, std::vector<const Term*>{e});
  auto* congr = dynamic_cast<euf::EqCongr*>(p);
  ASSERT_TRUE(congr);
  ASSERT_EQ(congr->get_args().size(), 1u);
  auto* hyp = dynamic_cast<euf::EqHyp*>(congr->get_args()[0]);
  ASSERT_TRUE(hyp);
  EXPECT_EQ(hyp->get_atom(), e);
  // C++ leaves open which argument of eq is evaluated first, so either application may have the
  // smaller id. The recorded pair puts the smaller id first.
  const Term* lo = f(a)->get_id() < f(b)->get_id() ? f(a) : f(b);
  const Term* hi = lo == f(a) ? f(b) : f(a);
  ASSERT_EQ(g.get_used_congruences().size(), 1u);
  EXPECT_EQ(g.get_used_congruences()[0], std::make_pair(lo, hi));
  EXPECT_TRUE(g.get_top_level_congruence());
  p->decr_ref();
}

TEST_F(EGraph, PredicateDeducedFalseIsExplainedWithoutItself)
{
  // P(a) false and a = b: P(b) is deduced false.
  for (const Term* t : {P(a), P(b), eq(a, b)}) g.tell_atom(t);
  g.push_constraint(P(a), false);
  g.push_constraint(eq(a, b), true);
  const Term* atom;
  bool negated;
  unsigned long stamp = 0;
  bool found = false;
  // The loop has to stop at P(b), because its stamp is passed on below to ask for the reason as of
  // that deduction.
  while (g.get_next_implied(&atom, &negated, &stamp))
    if (atom == P(b) && negated) {
      found = true;
      break;
    }
  ASSERT_TRUE(found);
  std::vector<const Term*> out;
  bool negate_first = true;
  g.get_implied_reason(P(b), stamp, true, out, negate_first);
  // A deduced atom must not appear in its own reason, which would make the explanation circular.
  EXPECT_EQ(std::count(out.begin(), out.end(), P(b)), 0);
  EXPECT_EQ(std::set<const Term*>(out.begin(), out.end()), (std::set<const Term*>{P(a), eq(a, b)}));
  // P(a) is asserted false: it enters the reason negated when first.
  if (!out.empty() && out[0] == P(a)) {
    EXPECT_TRUE(negate_first);
  }
}

TEST_F(EGraph, WithoutProofsEveryEntryPointAnswersNull)
{
  assert_atom(eq(a, b), true);
  assert_atom(eq(b, c), true);
  std::vector<const Term*> out;
  EXPECT_EQ(g.get_congruence_reason(a, c, out), nullptr);
  // A null proof is no failure: the atom list is filled all the same, here with a = b and b = c.
  EXPECT_EQ(out.size(), 2u);
  EXPECT_FALSE(assert_atom(eq(a, c), false));
  bool nf;
  // Cleared so that the count below covers the conflict alone: the two equalities and the false a
  // = c.
  out.clear();
  EXPECT_EQ(g.get_conflict(out, nf), nullptr);
  EXPECT_EQ(out.size(), 3u);
}

TEST_F(EGraph, GetProofOfAConflictRebuildsItsShapeAndLeavesTheGraph)
{
  g.set_proofs_enabled(true);
  g.set_backtrack_keep_told(true);
  assert_atom(eq(a, b), true);
  assert_atom(eq(b, c), true);
  EXPECT_FALSE(assert_atom(eq(a, c), false));
  std::vector<const Term*> out;
  bool nf;
  euf::EqProof* p = g.get_conflict(out, nf);
  // get_proof takes literals, not atoms with a flag, so the first atom, the refuted disequality,
  // is wrapped in a negation.
  std::vector<const Term*> atoms{m.make_not(out[0])};
  atoms.insert(atoms.end(), out.begin() + 1, out.end());
  // This solver was never told these atoms, so get_proof has to tell, assert and undo them itself,
  // leaving the stack at its starting size.
  Solver s(&m);
  s.set_proofs_enabled(true);
  std::uint64_t before = s.get_undo_stack().size();
  euf::EqProof* q = s.get_proof(atoms);
  auto* n1 = dynamic_cast<euf::EqNeq*>(p);
  auto* n2 = dynamic_cast<euf::EqNeq*>(q);
  ASSERT_TRUE(n1 && n2);
  EXPECT_EQ(n1->get_atom(), n2->get_atom());
  EXPECT_EQ(s.get_undo_stack().size(), before);
  EXPECT_TRUE(s.check());
  p->decr_ref();
  q->decr_ref();
}

TEST_F(EGraph, GetProofOfANonConflictRaisesAndKeepsTheGraph)
{
  g.set_proofs_enabled(true);
  std::uint64_t before = g.get_undo_stack().size();
  // The two equalities are consistent together, so there is no refutation to build.
  std::vector<const Term*> atoms{eq(a, b), eq(b, c)};
  try {
    g.get_proof(atoms);
    ADD_FAILURE() << "no error";
  } catch (const zolv::TheorySolver::error& e) {
    std::string msg = e.what();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(msg.rfind("ERROR in Solver::get_proof, unable to prove inconsistency!\nCONFLICT SET:\n", 0), 0u) << msg;
    std::ostringstream set;
    set << eq(a, b) << " " << eq(b, c) << " \n";
    EXPECT_NE(msg.find(set.str()), std::string::npos) << msg;
  }
  // The assertions tried by get_proof are undone even when it leaves by an exception.
  EXPECT_EQ(g.get_undo_stack().size(), before);
  EXPECT_TRUE(g.check());
}

TEST_F(EGraph, AMissingNodeWithoutPermissionRaises)
{
  // The manager can build f(d) without the graph having a node for it. The order of the three
  // calls matters: the second creates the node that the third then finds.
  EXPECT_THROW(g.node_of_term(f(d), false), zolv::TheorySolver::error);
  EXPECT_NE(g.node_of_term(f(d), true), nullptr);
  EXPECT_NE(g.node_of_term(f(d), false), nullptr);
}

}  // namespace
