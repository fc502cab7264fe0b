// The eager bit-vector solver over a DPLL engine of its own (no manager):
// unit lemmas of folded atoms, atoms told twice, refused atoms, interface
// equalities as proxies with their explanations, hints, proofs refused; and
// the front that holds it.
#include <gtest/gtest.h>

#include <sstream>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bveagerinterface.h"
#include "zolv/theory/bv/bvlazyinterface.h"
#include "zolv/theory/bv/bvsolverinterface.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/polaritychecker.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/utils/configuration.h"

namespace {

using zolv::Term;
using zolv::TheoryLit;
using zolv::bv::eager::EagerBVSolverInterface;

// An interface equality that rests on one literal.
class ReasonedEq : public zolv::TheoryEq {
 public:
  ReasonedEq(const Term* a, const Term* b, TheoryLit why) : TheoryEq(a, b), why(why) {}
  // Appends to out without clearing it and leaves the proof argument untouched.
  bool explain(std::vector<TheoryLit>& out, zolv::dpll::proof::TheoryProof**) override
  {
    out.push_back(why);
    return true;
  }
  zolv::TheoryEq* new_copy() const override { return new ReasonedEq(left, right, why); }
  TheoryLit why;
};

// The test parameter is the bit-blasting mode. Members are destroyed in reverse order, so bv goes
// first, then the engine, while the term manager and configuration they point to still exist.
struct EagerFixture : ::testing::TestWithParam<int> {
  zolv::Configuration cfg;
  zolv::TermManager tm;
  zolv::DpllSolver dpll{&cfg.dpll, &tm};
  std::unique_ptr<EagerBVSolverInterface> bv;

  void SetUp() override
  {
    // The mode has to be in place before the solver is constructed from this configuration.
    cfg.theory.bv.bit_blast_mode = GetParam();
    bv = std::make_unique<EagerBVSolverInterface>(&cfg.theory.bv, &tm, &dpll);
  }
  const Term* var(const std::string& name, unsigned long w)
  {
    return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w)));
  }
  // The atom's own variable made first, as the engine does before telling.
  std::pair<bool, bool> tell(const Term* atom)
  {
    int v;
    dpll.make_proxy(atom, &v);
    return bv->tell_atom(atom);
  }
};

TEST_P(EagerFixture, FoldedAtomsGiveOneUnitLemma)
{
  const Term* x = var("x", 4);
  // Over unsigned words x <= x always holds and x < 0 never does, while x < 3 depends on x. The
  // first two can be folded to constants; the third must stay open and give no lemma.
  const Term* t = tm.make_bv_ule(x, x);
  const Term* f = tm.make_bv_ult(x, tm.make_bv_number(0, 4));
  const Term* open = tm.make_bv_ult(x, tm.make_bv_number(3, 4));
  for (const Term* a : {t, f, open}) EXPECT_EQ(tell(a), std::make_pair(true, true));
  if (GetParam() == 0) {
    // The direct clausifier ties such atoms to their variables by clauses.
    EXPECT_FALSE(bv->has_lemmas());
    ASSERT_TRUE(dpll.solve());
    EXPECT_EQ(dpll.get_model_value(dpll.proxy_for_term(t)), zolv::l_True);
    EXPECT_EQ(dpll.get_model_value(dpll.proxy_for_term(f)), zolv::l_False);
    return;
  }
  std::vector<TheoryLit> lemma;
  ASSERT_TRUE(bv->has_lemmas());
  // Lemmas come out in the order the atoms were told. The true atom arrives as a positive literal
  // and the false one negated, each as a lemma of one literal, and the id is the atom itself.
  zolv::TheorySolver::LemmaInfo info = bv->get_lemma(lemma);
  EXPECT_EQ(lemma, std::vector<TheoryLit>{TheoryLit(t)});
  EXPECT_EQ(info.id, t);
  EXPECT_EQ(info.flags, 1);
  ASSERT_TRUE(bv->has_lemmas());
  bv->get_lemma(lemma);
  EXPECT_EQ(lemma, std::vector<TheoryLit>{TheoryLit(f, true)});
  EXPECT_FALSE(bv->has_lemmas());
}

TEST_P(EagerFixture, AnAtomToldTwiceIsBlastedOnce)
{
  const Term* x = var("x", 8);
  const Term* a = tm.make_bv_slt(tm.make_bv_mul(x, x), x);
  tell(a);
  // Counted after the first telling, so variables made by that blasting are included. Blasting the
  // multiplication a second time would raise the number.
  const int vars = dpll.num_vars();
  EXPECT_EQ(tell(a), std::make_pair(true, true));
  EXPECT_EQ(dpll.num_vars(), vars);
}

TEST_P(EagerFixture, AtomsOfOtherTheoriesAreNotHandled)
{
  zolv::Logger log;
  std::ostringstream out;
  log.set_out(&out);
  log.set_verbosity(4);
  log.enable_section("BV");
  bv->set_logger(&log);
  const Term* i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
  const Term* j = tm.make_constant(tm.make_symbol("j", tm.get_int_type()));
  // The integer equality is refused with both flags false. The log text checked next is why the
  // section is enabled and the verbosity raised above.
  EXPECT_EQ(bv->tell_atom(tm.make_equal(i, j)), std::make_pair(false, false));
  EXPECT_NE(out.str().find("BV:Interface - don't have to handle this!: Bool"), std::string::npos) << out.str();
  // A bit-vector atom over an uninterpreted function is blasted with the
  // application as a word of its own while the equality solver is there to
  // keep its congruence; over a floating-point conversion, which that
  // solver declines, or without it, the atom is not handled.
  const zolv::DataType* b4 = tm.get_bv_type(4);
  const zolv::Symbol* f = tm.make_symbol("f", tm.get_function_type({b4}, b4));
  const Term* fx = tm.make_term(f, {var("x", 4)});
  const Term* fp = tm.make_constant(tm.make_symbol("fp", tm.get_fp_type(8, 23)));
  const Term* gp = tm.make_term(f, {tm.make_fp_to_bv(4, tm.make_fprounding_zero(), fp)});
  EXPECT_EQ(bv->tell_atom(tm.make_bv_ult(fx, var("y", 4))), std::make_pair(true, true));
  EXPECT_EQ(bv->tell_atom(tm.make_bv_ult(gp, var("y", 4))), std::make_pair(false, false));
  cfg.theory.euf.enabled = false;
  // A second solver over the same engine, built once the equality solver is switched off. It must
  // refuse an atom over fx, the very application that bv accepted above.
  EagerBVSolverInterface alone(&cfg.theory.bv, &tm, &dpll);
  EXPECT_EQ(alone.tell_atom(tm.make_bv_ule(fx, var("y", 4))), std::make_pair(false, false));
}

TEST_P(EagerFixture, InterfaceEqualitiesBecomeImpliedProxies)
{
  const Term* x = var("x", 4);
  const Term* y = var("y", 4);
  const Term* reason = tm.make_constant(tm.make_symbol("r", tm.get_bool_type()));
  ReasonedEq eq(x, y, TheoryLit(reason));
  // Before any interface term: ignored.
  EXPECT_TRUE(bv->assume(&eq));
  EXPECT_EQ(bv->get_next_implied(), zolv::tlit_Undef);
  tell(tm.make_bv_ult(x, y));
  bv->notify_interface_term(x);
  bv->notify_interface_term(y);
  EXPECT_TRUE(bv->assume(&eq));
  // Reading takes the literal from the queue, so the second read below finds nothing.
  TheoryLit p = bv->get_next_implied();
  ASSERT_NE(p, zolv::tlit_Undef);
  // Calling rfind with position 0 tests for a prefix: the implied literal is over a proxy with a
  // name of its own, not over the equality x = y.
  EXPECT_EQ(std::string(p.atom()->get_symbol()->name).rfind(".bvteq", 0), 0u);
  EXPECT_EQ(bv->get_next_implied(), zolv::tlit_Undef);
  std::vector<TheoryLit> why;
  // With the delay in force, asking with false gives no explanation, while asking with true gives
  // the reason of the equality. It is handed out once: the same request below fails after it has
  // been answered.
  EXPECT_FALSE(bv->get_explanation(p, false, why));
  EXPECT_TRUE(bv->get_explanation(p, true, why));
  EXPECT_EQ(why, std::vector<TheoryLit>{TheoryLit(reason)});
  why.clear();
  EXPECT_FALSE(bv->get_explanation(p, true, why));
  // The same equality again: the same proxy, nothing blasted again.
  const int vars = dpll.num_vars();
  // The repeated equality is still queued as implied, which the read after cancel_until(0) relies
  // on. It was assumed at level 0, so that call does not remove it.
  EXPECT_TRUE(bv->assume(&eq));
  EXPECT_EQ(dpll.num_vars(), vars);
  // Backtracking drops only what came above its level: the equality solver
  // keeps a merge made at or below it and never sends it again.
  bv->cancel_until(0);
  EXPECT_EQ(bv->get_next_implied(), p);
  // The equality is assumed at level 1 and level 2 is opened above it. Going back to 1 keeps it,
  // and it is read. Assumed again at level 1, it is dropped by going back to 0.
  bv->new_decision_level();
  EXPECT_TRUE(bv->assume(&eq));
  bv->new_decision_level();
  bv->cancel_until(1);
  EXPECT_EQ(bv->get_next_implied(), p);
  EXPECT_TRUE(bv->assume(&eq));
  bv->cancel_until(0);
  EXPECT_EQ(bv->get_next_implied(), zolv::tlit_Undef);
  // Two different numerals can never be equal: a conflict of the
  // equality's explanation.
  ReasonedEq never(tm.make_bv_number(1, 4), tm.make_bv_number(2, 4), TheoryLit(reason));
  // The failure shows twice, in the result of assume and in the next check. Fetching the conflict
  // clears it, so the last check succeeds.
  EXPECT_FALSE(bv->assume(&never));
  EXPECT_FALSE(bv->check(false));
  std::vector<TheoryLit> conflict;
  bv->get_conflict(conflict);
  EXPECT_EQ(conflict, std::vector<TheoryLit>{TheoryLit(reason)});
  EXPECT_TRUE(bv->check(false));
}

TEST_P(EagerFixture, WithoutDelayExplanationsComeAtOnce)
{
  // SetUp has already built the solver, so this test counts on the option being read when it is
  // used, not at construction.
  cfg.theory.bv.delay_propagated_eqs = false;
  const Term* x = var("x", 2);
  const Term* y = var("y", 2);
  const Term* reason = tm.make_constant(tm.make_symbol("r", tm.get_bool_type()));
  tell(tm.make_bv_ule(x, y));
  // Only x is announced here, and the equality with y is still expected to give a proxy.
  bv->notify_interface_term(x);
  ReasonedEq eq(x, y, TheoryLit(reason));
  EXPECT_TRUE(bv->assume(&eq));
  TheoryLit p = bv->get_next_implied();
  std::vector<TheoryLit> why;
  // The same request with false that fails under delay must succeed here, with the single reason.
  EXPECT_TRUE(bv->get_explanation(p, false, why));
  EXPECT_EQ(why.size(), 1u);
}

TEST_P(EagerFixture, HintsModelValuesAndProofs)
{
  const Term* x = var("x", 4);
  const Term* a = tm.make_equal(x, tm.make_bv_number(5, 4));
  tell(a);
  // This unit clause forces the atom true, so 5 is the only value x can have in the model.
  std::vector<zolv::dpll::Lit> unit{zolv::dpll::make_lit(dpll.proxy_for_term(a), false)};
  dpll.add_clause_inplace(unit, false, true);
  ASSERT_TRUE(dpll.solve());
  EXPECT_EQ(bv->get_model_value(x), tm.make_bv_number(5, 4));
  // The word gets the hint 0 and the Boolean atom over it gets -1.
  EXPECT_EQ(bv->get_model_value_hint(x), 0);
  EXPECT_EQ(bv->get_model_value_hint(a), -1);
  EXPECT_TRUE(bv->equal_in_model(x, tm.make_bv_number(5, 4)));
  // The exception is caught by hand so that its text can be compared. A call that returns normally
  // reaches ADD_FAILURE, which records a failure without throwing.
  try {
    bv->get_lemma_proof(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const zolv::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "EagerBVSolverInterface does not support proof generation");
  }
}

TEST_P(EagerFixture, AlienTerms)
{
  const Term* x = var("x", 4);
  const zolv::DataType* b4 = tm.get_bv_type(4);
  const Term* fx = tm.make_term(tm.make_symbol("g", tm.get_function_type({b4}, b4)), {x});
  const Term* c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
  // An application is alien by itself but not as an operand of a bit-vector addition. An equality
  // is alien when one side is an application, and a Boolean constant is alien although an
  // if-then-else over it is not.
  struct Row {
    const Term* t;
    bool alien;
  } rows[] = {
      {x, false},
      {tm.make_bv_add(x, fx), false},
      {tm.make_term_ite(c, x, x), false},
      {tm.make_bv_number(3, 4), false},
      {fx, true},
      {c, true},
      {tm.make_equal(x, fx), true},
      {tm.make_equal(x, x), false},
  };
  for (const Row& r : rows) EXPECT_EQ(bv->is_alien(r.t), r.alien) << r.t->to_str();
}

// Runs each fixture test under modes 0, 1 and 2. Mode 0 is the one that gives clauses instead of
// unit lemmas for folded atoms.
INSTANTIATE_TEST_SUITE_P(Modes, EagerFixture, ::testing::Values(0, 1, 2));

TEST(BvFront, HoldsTheEagerSolverAndKeepsItsOwnHooks)
{
  zolv::Configuration cfg;
  zolv::TermManager tm;
  zolv::DpllSolver dpll(&cfg.dpll, &tm);
  zolv::BVSolverInterface front(&cfg.theory.bv, &tm, &dpll);
  EXPECT_STREQ(front.get_name(), "bv");
  // The configuration is left at its defaults here, so this also fixes the eager solver as the
  // default choice.
  EXPECT_TRUE(dynamic_cast<EagerBVSolverInterface*>(front.get_inner()));
  EXPECT_TRUE(front.get_stats().empty());
  EXPECT_FALSE(front.is_euf_extension());
  zolv::PolarityChecker polarity(&tm);
  // The polarity checker stays with the front and the inner solver keeps none, whereas the logger
  // set below is passed on to it.
  front.set_polarity_checker(&polarity);
  EXPECT_EQ(front.get_polarity_checker(), &polarity);
  EXPECT_EQ(front.get_inner()->get_polarity_checker(), nullptr);
  zolv::Logger log;
  front.set_logger(&log);
  EXPECT_EQ(front.get_inner()->get_logger(), &log);
  // Changed before the second front is built, which then holds the lazy solver under the same
  // name.
  cfg.theory.bv.eager = false;
  zolv::BVSolverInterface lazy(&cfg.theory.bv, &tm, &dpll);
  EXPECT_STREQ(lazy.get_name(), "bv");
  EXPECT_TRUE(dynamic_cast<zolv::bv::lazy::LazyBVSolverInterface*>(lazy.get_inner()));
  // The lazy solver reports seven statistics through the front, where the eager one reported none.
  EXPECT_EQ(lazy.get_stats().size(), 7u);
  lazy.set_polarity_checker(&polarity);
  EXPECT_EQ(lazy.get_inner()->get_polarity_checker(), nullptr);
}

}  // namespace
