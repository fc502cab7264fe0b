// The equality theory solver through its theory-solver slots: atoms and
// alien terms, checks and pending literals, explanations, statistics,
// dynamic Ackermann lemmas, the EUF model and the proof export.
#include <gtest/gtest.h>

#include <set>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolverinterface.h"
#include "zolv/proof/externalproof.h"

namespace {

using zolv::Term;
using zolv::TheoryLit;
namespace euf = zolv::euf;

// Orders literals by their packed word. The order itself means nothing; it lets a std::set compare
// expected and reported literals regardless of sequence and duplicates.
struct LitLess {
  bool operator()(TheoryLit l, TheoryLit r) const { return l.word() < r.word(); }
};
typedef std::set<TheoryLit, LitLess> LitSet;

// Counts polls instead of asking for a stop. The counter is mutable because the overridden call
// operator is const.
struct CountingTest : zolv::TerminationTest {
  mutable int calls = 0;
  void operator()() const override { ++calls; }
};

// Members are initialized in declaration order, so m must precede the sorts, symbols and terms
// built from it. s is given the addresses of cfg and m and therefore comes last, which also
// destroys it first.
struct EufFixture : ::testing::Test {
  zolv::Configuration cfg;
  zolv::TermManager m;
  const zolv::DataType* U = m.get_simple_type("U", false);
  const zolv::DataType* I = m.get_int_type();
  const Term* a = m.make_constant(m.make_symbol("a", U));
  const Term* b = m.make_constant(m.make_symbol("b", U));
  const Term* c = m.make_constant(m.make_symbol("c", U));
  const Term* x = m.make_constant(m.make_symbol("x", I));
  const Term* y = m.make_constant(m.make_symbol("y", I));
  const zolv::Symbol* fs = m.make_symbol("f", m.get_function_type({U}, U));
  const zolv::Symbol* gs = m.make_symbol("g", m.get_function_type({U}, U));
  const zolv::Symbol* hs = m.make_symbol("h", m.get_function_type({U, U}, U));
  const zolv::Symbol* ps = m.make_symbol("P", m.get_function_type({U}, m.get_bool_type()));
  const zolv::Symbol* fi = m.make_symbol("fi", m.get_function_type({I}, I));
  std::unique_ptr<zolv::EufSolverInterface> s;

  // Settings are written to cfg before the solver is built from it. A second call replaces the
  // solver, so its E-graph, queued lemmas and lemma numbering start afresh, and a pointer taken
  // earlier from get_solver() must be fetched again. The terms stay usable because m is kept.
  void make(int dyn_ack = 0, unsigned threshold = 1, unsigned limit = 1000, bool proofs = false)
  {
    cfg.theory.euf.dyn_ack = dyn_ack;
    cfg.theory.euf.dyn_ack_threshold = threshold;
    cfg.theory.euf.dyn_ack_limit = limit;
    cfg.proof_generation = proofs;
    s = std::make_unique<zolv::EufSolverInterface>(&cfg.theory.euf, &m);
  }
  void SetUp() override { make(); }
  const Term* f(const Term* t) { return m.make_term(fs, {t}); }
  const Term* g(const Term* t) { return m.make_term(gs, {t}); }
  const Term* P(const Term* t) { return m.make_term(ps, {t}); }
  const Term* eq(const Term* l, const Term* r) { return m.make_equal(l, r); }
  // The second argument of TheoryLit is the sign, where true means negated, hence !value. The
  // literal merely becomes pending here; a later check hands it to the E-graph.
  void assume(const Term* atom, bool value)
  {
    s->tell_atom(atom);
    s->assume(TheoryLit(atom, !value));
  }
  // One conflict of a = b against f(a) != f(b) inside a level, then back.
  bool congruence_conflict(bool approx = true)
  {
    s->new_decision_level();
    assume(eq(a, b), true);
    assume(eq(f(a), f(b)), false);
    // The result is read before cancel_until(0) takes the assumptions back. Conflict counts and
    // queued pairs outlive the backtracking, so tests can repeat this conflict to reach a
    // threshold and ask for lemmas afterwards.
    bool ok = s->check(approx);
    s->cancel_until(0);
    return ok;
  }
};

TEST_F(EufFixture, TellAtomAnswers)
{
  // owned and wanted are the first and second half of the answer. Declining an atom does not keep
  // it out of the graph: x + 1 <= y is answered false twice and must still have a node.
  struct Row {
    const Term* atom;
    bool owned, wanted;
  };
  const Term* fx3 = eq(m.make_term(fi, {x}), m.make_number(3));
  const Term* sum = m.make_leq(m.make_plus(x, m.make_number(1)), y);
  const Row rows[] = {{P(a), true, true}, {eq(a, b), false, true}, {fx3, true, true}, {sum, false, false}};
  for (const Row& r : rows) {
    auto answer = s->tell_atom(r.atom);
    EXPECT_EQ(answer.first, r.owned) << r.atom->to_str();
    EXPECT_EQ(answer.second, r.wanted) << r.atom->to_str();
    EXPECT_TRUE(s->get_solver()->has_node(r.atom)) << r.atom->to_str();
  }
}

TEST_F(EufFixture, AtomsOverOtherTheoriesTermsAreDeclined)
{
  // Deciding these as uninterpreted could answer satisfiable wrongly.
  const zolv::DataType* B = m.get_bv_type(4);
  const Term* bx = m.make_constant(m.make_symbol("bx", B));
  const Term* by = m.make_constant(m.make_symbol("by", B));
  const zolv::Symbol* fb = m.make_symbol("fb", m.get_function_type({B}, U));
  // Both sides of the second equality have sort U, like the accepted a = b; the bit-vector
  // argument below fb is enough to have it declined.
  const Term* rows[] = {eq(bx, by), eq(m.make_term(fb, {bx}), a)};
  for (const Term* r : rows) {
    auto answer = s->tell_atom(r);
    EXPECT_FALSE(answer.first) << r->to_str();
    EXPECT_FALSE(answer.second) << r->to_str();
  }
  // Sums are shared with the arithmetic solver: EUF wants the equality's
  // value (to merge applications of equal terms) but does not own it.
  auto answer = s->tell_atom(eq(m.make_plus(x, m.make_number(1)), y));
  EXPECT_FALSE(answer.first);
  EXPECT_TRUE(answer.second);
}

TEST_F(EufFixture, AlienTerms)
{
  const zolv::DataType* B = m.get_bv_type(8);
  const Term* bv = m.make_constant(m.make_symbol("bv", B));
  const Term* bv2 = m.make_constant(m.make_symbol("bv2", B));
  const Term* p = m.make_constant(m.make_symbol("p", m.get_bool_type()));
  struct Row {
    const Term* t;
    bool alien;
  };
  // The sort of a term does not settle the matter: x and fi(x) are not alien, yet x + y of the
  // same sort is. For equalities the sides count, so x = y and bv = bv2 get different answers.
  const Row rows[] = {{p, true},
                      {bv, true},
                      {m.make_term_ite(p, bv, bv2), true},
                      {x, false},
                      {f(a), false},
                      {m.make_term(fi, {x}), false},
                      {m.make_plus(x, y), true},
                      {eq(x, y), false},
                      {eq(bv, bv2), true}};
  for (const Row& r : rows) EXPECT_EQ(s->is_alien(r.t), r.alien) << r.t->to_str();
}

TEST_F(EufFixture, CheckWithNothingPendingNeverPollsTheTermination)
{
  CountingTest t;
  s->set_termination_test(&t);
  EXPECT_TRUE(s->check(true));
  EXPECT_EQ(t.calls, 0);
  assume(eq(a, b), true);
  EXPECT_TRUE(s->check(true));
  // The earlier check with an empty queue left the count at 0; one pending literal brings exactly
  // one poll.
  EXPECT_EQ(t.calls, 1);
}

TEST_F(EufFixture, ALiteralBehindAConflictStaysPending)
{
  s->new_decision_level();
  assume(eq(a, b), true);
  assume(eq(a, b), false);
  assume(eq(b, c), true);
  EXPECT_FALSE(s->check(true));
  // The check stops at the second literal, which contradicts the first, so b = c has not been
  // taken from the queue.
  EXPECT_EQ(s->num_pending(), 1u);
  std::vector<TheoryLit> out;
  s->get_conflict(out);
  EXPECT_EQ(LitSet(out.begin(), out.end()).size(), 2u);
  // Not below the level count: nothing backtracked, the queue emptied.
  s->cancel_until(5);
  EXPECT_EQ(s->num_pending(), 0u);
  // Emptying the queue does not repair the E-graph: a = b and its negation still stand at level 1.
  // It takes cancel_until(0) to undo that level and make the graph consistent again.
  EXPECT_FALSE(s->get_solver()->check());
  s->cancel_until(0);
  EXPECT_TRUE(s->get_solver()->check());
}

TEST_F(EufFixture, ExplanationsAreLazy)
{
  const Term* e = eq(f(a), c);
  const Term* e2 = eq(f(b), c);
  // e2 is told but not assumed. From a = b follows f(a) = f(b), and with f(a) = c that gives f(b)
  // = c, so e2 has to come out as an implied literal.
  s->tell_atom(e2);
  assume(e, true);
  assume(eq(a, b), true);
  ASSERT_TRUE(s->check(true));
  // The literal over a is a marker: a refused request must leave out as it was, while a granted
  // one must replace the contents, so the marker is gone from the final comparison.
  std::vector<TheoryLit> out{TheoryLit(a)};
  // Never handed out: no stamp, no explanation.
  EXPECT_FALSE(s->get_explanation(TheoryLit(e2), true, out));
  TheoryLit l;
  bool found = false;
  // Fetching a literal here is what makes it explainable later. The queue may hold other implied
  // literals, so it is drained until tlit_Undef.
  while ((l = s->get_next_implied()) != zolv::tlit_Undef)
    if (l == TheoryLit(e2)) found = true;
  ASSERT_TRUE(found);
  // With false as the second argument the request is refused even though e2 has now been handed
  // out; the same request with true succeeds.
  EXPECT_FALSE(s->get_explanation(TheoryLit(e2), false, out));
  EXPECT_EQ(out, std::vector<TheoryLit>{TheoryLit(a)});
  EXPECT_TRUE(s->get_explanation(TheoryLit(e2), true, out));
  EXPECT_EQ(LitSet(out.begin(), out.end()), (LitSet{TheoryLit(e), TheoryLit(eq(a, b))}));
}

TEST_F(EufFixture, StatisticsHaveSevenOrNinePairs)
{
  EXPECT_EQ(s->get_stats().size(), 7u);
  EXPECT_EQ(s->get_stats()[0].first, "egraph nodes created");
  // Switching dynamic Ackermann lemmas on appends two counters at indices 7 and 8, leaving the
  // first seven in place.
  make(1);
  EXPECT_EQ(s->get_stats().size(), 9u);
  EXPECT_EQ(s->get_stats()[8].first, "dynamic ackermann lemmas deleted");
}

TEST_F(EufFixture, ThresholdOneQueuesTheCongruenceAtOnce)
{
  make(1, 1);
  EXPECT_FALSE(congruence_conflict());
  ASSERT_TRUE(s->has_lemmas());
  std::vector<TheoryLit> out;
  zolv::TheorySolver::LemmaInfo info = s->get_lemma(out);
  // The id is a plain number carried in a pointer, counted from 1, and must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info.id), 1u);
  EXPECT_EQ(info.flags, 2);
  // The pair is ordered by term id; so are the lemma's equalities.
  const Term* lo = f(a)->get_id() < f(b)->get_id() ? f(a) : f(b);
  const Term* hi = lo == f(a) ? f(b) : f(a);
  // Read as a clause this says that a = b is false or f(a) = f(b) holds. The literal built with
  // true is the negated one.
  EXPECT_EQ(out, (std::vector<TheoryLit>{TheoryLit(eq(lo->get_child(0), hi->get_child(0)), true), TheoryLit(eq(lo, hi))}));
  EXPECT_FALSE(s->has_lemmas());
  // The lemma's id finds its proof again after the lemma has left the queue. The caller receives a
  // reference and has to release it.
  auto* proof = dynamic_cast<euf::EqDynAck*>(s->get_lemma_proof(info.id));
  ASSERT_TRUE(proof);
  EXPECT_EQ(std::set<const Term*>({proof->get_left(), proof->get_right()}), (std::set<const Term*>{f(a), f(b)}));
  euf::release(proof);
  // An active pair is not counted again.
  EXPECT_FALSE(congruence_conflict());
  EXPECT_FALSE(s->has_lemmas());
}

TEST_F(EufFixture, CompleteChecksAndThresholdZeroQueueNothing)
{
  // Passing false makes the check a complete one, and its conflict queues nothing although
  // threshold 1 would be met.
  make(2, 1);
  EXPECT_FALSE(congruence_conflict(false));
  EXPECT_FALSE(s->has_lemmas());
  // Threshold 0 turns queueing off; it does not count as reached from the start, so three
  // conflicts still leave the queue empty.
  make(2, 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(congruence_conflict());
  EXPECT_FALSE(s->has_lemmas());
}

TEST_F(EufFixture, APredicateGivesTwoClausesInOrder)
{
  make(1, 1);
  s->new_decision_level();
  assume(P(a), true);
  assume(P(b), false);
  assume(eq(a, b), true);
  EXPECT_FALSE(s->check(true));
  s->cancel_until(0);
  ASSERT_TRUE(s->has_lemmas());
  std::vector<TheoryLit> first, second;
  auto i1 = s->get_lemma(first);
  EXPECT_TRUE(s->has_lemmas());
  auto i2 = s->get_lemma(second);
  EXPECT_FALSE(s->has_lemmas());
  const Term* lo = P(a)->get_id() < P(b)->get_id() ? P(a) : P(b);
  const Term* hi = lo == P(a) ? P(b) : P(a);
  // Predicates are Boolean, so the conclusion P(lo) = P(hi) is an equivalence and takes two
  // clauses: P(lo) implies P(hi), then the converse, both under the negated argument equality. One
  // queued pair thus answers two get_lemma calls, with an id for each clause.
  TheoryLit ne(eq(lo->get_child(0), hi->get_child(0)), true);
  EXPECT_EQ(first, (std::vector<TheoryLit>{ne, TheoryLit(lo, true), TheoryLit(hi)}));
  EXPECT_EQ(second, (std::vector<TheoryLit>{ne, TheoryLit(hi, true), TheoryLit(lo)}));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(i1.id), 1u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(i2.id), 2u);
}

TEST_F(EufFixture, LimitTwoEmptiesTheQueueAtTheSecondLemma)
{
  make(2, 1, 2);
  const Term* pairs[3][2] = {{a, b}, {b, c}, {a, c}};
  for (auto& p : pairs) {
    s->new_decision_level();
    assume(eq(p[0], p[1]), true);
    assume(eq(g(p[0]), g(p[1])), false);
    EXPECT_FALSE(s->check(true));
    s->cancel_until(0);
  }
  // The limit bounds the lemmas in force, not the queue, so all three pairs wait here. Fetching
  // the second lemma reaches the limit of 2 and drops the third pair.
  EXPECT_EQ(s->dyn_ack_queue_size(), 3u);
  std::vector<TheoryLit> out;
  auto first = s->get_lemma(out);
  out.clear();
  s->get_lemma(out);
  EXPECT_EQ(s->dyn_ack_queue_size(), 0u);
  EXPECT_FALSE(s->has_lemmas());
  // Further conflicts count nothing until a lemma is retracted.
  EXPECT_FALSE(congruence_conflict());
  EXPECT_FALSE(s->has_lemmas());
  // One retraction brings the active lemmas from 2 to 1, below the limit, so the next conflict
  // counts again and, with threshold 1, queues its pair at once.
  s->retract_lemma(first.id);
  EXPECT_FALSE(congruence_conflict());
  EXPECT_TRUE(s->has_lemmas());
  // Two lemmas were fetched and one was retracted. The pair queued last has not been fetched and
  // is not included.
  EXPECT_EQ(s->get_stats()[7].second, "2");
  EXPECT_EQ(s->get_stats()[8].second, "1");
}

TEST_F(EufFixture, ARetractedLemmaNeedsThresholdNewConflicts)
{
  make(1, 2);
  EXPECT_FALSE(congruence_conflict());
  EXPECT_FALSE(s->has_lemmas());
  EXPECT_FALSE(congruence_conflict());
  ASSERT_TRUE(s->has_lemmas());
  std::vector<TheoryLit> out;
  auto info = s->get_lemma(out);
  // Retraction starts the pair's count again from zero. The third conflict brings it to 1, short
  // of the threshold 2, and the fourth queues it anew.
  s->retract_lemma(info.id);
  EXPECT_FALSE(congruence_conflict());
  EXPECT_FALSE(s->has_lemmas());
  EXPECT_FALSE(congruence_conflict());
  EXPECT_TRUE(s->has_lemmas());
}

TEST_F(EufFixture, InterpretedCongruencesAreCountedButNotQueuedWithoutTheirTag)
{
  const zolv::DataType* A = m.get_array_type(I, I);
  const Term* arr = m.make_constant(m.make_symbol("arr", A));
  for (bool tagged : {false, true}) {
    make(1, 1);
    // Tags belong to the solver that make has just built, so this must follow make and does not
    // carry over between rounds.
    if (tagged) s->add_dyn_ack_tag(zolv::SymbolTag::ARRAY_READ);
    s->new_decision_level();
    assume(eq(x, y), true);
    const Term* rx = m.make_array_read(arr, x);
    const Term* ry = m.make_array_read(arr, y);
    // x = y makes the two reads congruent, so the conflict arises in both rounds; the tag decides
    // merely whether the pair is queued.
    assume(eq(rx, ry), false);
    EXPECT_FALSE(s->check(true));
    s->cancel_until(0);
    EXPECT_EQ(s->has_lemmas(), tagged);
  }
}

// Called with the two roots of a merge, passed by reference so that a swap changes which one
// survives. If the class of t is about to be absorbed, the roles are exchanged, so its root stays
// the representative. t must already have a node, because the lookup result is dereferenced.
struct KeepRoot : euf::EqRootSelector {
  euf::Solver* g;
  const Term* t;
  void operator()(euf::EqNode*& keep, euf::EqNode*& absorb) override
  {
    if (absorb == g->node_of_term(t, false)->root) std::swap(keep, absorb);
  }
};

TEST_F(EufFixture, ModelClassesChooseTheirTerm)
{
  euf::Solver* eg = s->get_solver();
  // Goes straight to the E-graph, so the constraint takes effect at once without a pending literal
  // or a call to check.
  auto assert_eq = [&](const Term* l, const Term* r) {
    eg->tell_atom(eq(l, r));
    eg->push_constraint(eq(l, r), true);
  };
  // {f(a), b, c} with b relevant: all map to b, no member list.
  assert_eq(f(a), b);
  assert_eq(b, c);
  zolv::hsh::HashSet<const Term*> relevant;
  relevant.insert(b);
  s->build_model(relevant);
  for (const Term* t : {f(a), b, c}) EXPECT_EQ(s->get_model_value(t), b) << t->to_str();
  EXPECT_EQ(s->get_model_congruence_class(eg->get_representative(b)), nullptr);
  // {f(a), g(b), c}, representative f(a), none relevant: all map to c and
  // the list is kept under f(a).
  make();
  eg = s->get_solver();
  KeepRoot keep;
  keep.g = eg;
  keep.t = f(a);
  // Told before the selector is installed, so that f(a) has its node when the first merge asks for
  // it.
  eg->tell_atom(eq(f(a), g(b)));
  eg->tell_atom(c);
  eg->set_root_selector(&keep);
  assert_eq(f(a), g(b));
  assert_eq(g(b), c);
  ASSERT_EQ(eg->get_representative(c), f(a));
  s->build_model(zolv::hsh::HashSet<const Term*>());
  for (const Term* t : {f(a), g(b), c}) EXPECT_EQ(s->get_model_value(t), c) << t->to_str();
  const std::vector<const Term*>* list = s->get_model_congruence_class(f(a));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::set<const Term*>(list->begin(), list->end()), (std::set<const Term*>{f(a), g(b), c}));
  // Member lists are looked up by representative, so the chosen value c finds nothing although it
  // belongs to the class.
  EXPECT_EQ(s->get_model_congruence_class(c), nullptr);
  eg->set_root_selector(nullptr);
  // A constant representative stays chosen over other constant members.
  make();
  eg = s->get_solver();
  assert_eq(a, b);
  assert_eq(a, c);
  // The test does not fix which of the three constants becomes the root, so it reads the
  // representative and expects that one as the value.
  const Term* r = eg->get_representative(a);
  s->build_model(zolv::hsh::HashSet<const Term*>());
  for (const Term* t : {a, b, c}) EXPECT_EQ(s->get_model_value(t), r);
  // This solver was never given f(c), so the term has no value even though its argument c has one.
  EXPECT_EQ(s->get_model_value(f(c)), nullptr);
}

TEST_F(EufFixture, ExportedProofsShareNodesAndNameTheRules)
{
  zolv::ProofManager pm;
  auto* hyp = new euf::EqHyp(a, b, eq(a, b));
  // The step a = b used forth and back proves a = a, which gives a chain holding the same
  // hypothesis twice.
  auto* chain = new euf::EqTrans(a, a);
  // The chain takes over one reference per push. The first push uses the one from creation and the
  // second needs this extra one; otherwise releasing the chain would drop hyp once too often.
  hyp->incr_ref();
  chain->push_proof_back(hyp);
  chain->push_proof_back(hyp);
  zolv::ExternalProof* e = s->get_external_proof(&pm, chain);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->get_name(), "euf-trans");
  ASSERT_EQ(e->get_children().size(), 2u);
  // Comparing pointers shows that the shared hypothesis was exported as one node and not copied
  // per use.
  EXPECT_EQ(e->get_children()[0], e->get_children()[1]);
  EXPECT_EQ(e->get_children()[0]->get_name(), "euf-hyp");
  euf::release(chain);
  // A congruence over h(a, c) and h(b, c): the proof of a = b first, the
  // term proof of true for the shared argument.
  const Term* ha = m.make_term(hs, {a, c});
  const Term* hb = m.make_term(hs, {b, c});
  auto* congr = new euf::EqCongr(ha, hb);
  congr->push_arg(new euf::EqHyp(a, b, eq(a, b)));
  // Null marks a position where both sides have the same argument, here c. The position must still
  // be filled, so that the exported children line up with the arguments of h.
  congr->push_arg(nullptr);
  zolv::ExternalProof* ec = s->get_external_proof(&pm, congr);
  ASSERT_TRUE(ec);
  EXPECT_EQ(ec->get_name(), "euf-congr");
  ASSERT_EQ(ec->get_children().size(), 2u);
  EXPECT_EQ(ec->get_children()[0]->get_name(), "euf-hyp");
  EXPECT_EQ(ec->get_children()[1], pm.get_term_proof(m.make_true()));
  euf::release(congr);
  // Nodes without an export give null.
  auto* ack = new euf::EqDynAck(f(a), f(b));
  EXPECT_EQ(s->get_external_proof(&pm, ack), nullptr);
  // The export leaves ownership with the caller even when it gives null, so the node still has to
  // be released here.
  euf::release(ack);
}

TEST_F(EufFixture, InterpolationIsRefusedWithAnError)
{
  // Both arguments are null, so the error has to be raised before either of them is used.
  EXPECT_THROW(s->get_theory_interpolant(nullptr, nullptr), zolv::TheorySolver::error);
}

}  // namespace
