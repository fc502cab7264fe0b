// Proofs of unsatisfiable answers, replayed by the checker of the test from
// the input clauses, and the engine's own checker on broken proofs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dpll_support.h"
#include "proof_check.h"
#include "zolv/proof/proofsimplifier.h"

namespace zolv {
namespace {

using dpll::Lit;
using dpll::make_lit;
using dpll_test::Cnf;
using dpll_test::lit_of;
using dpll_test::ProofCheck;

ProofCheck checker_for(const Cnf& cnf)
{
  ProofCheck pc;
  for (const auto& clause : cnf.clauses) {
    std::vector<Lit> c;
    for (int x : clause) c.push_back(lit_of(x));
    pc.add_input(c);
  }
  return pc;
}

struct Instance {
  std::string name;
  Cnf cnf;
  bool sat;  // from construction or exhaustive search
};

std::vector<Instance> corpus()
{
  std::vector<Instance> out;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    Cnf c = rimsat_test::randomKSat(16, 76, 3, seed);
    out.push_back({std::string("3sat-16-76-").append(std::to_string(seed)), c, rimsat_test::bruteForceSat(c)});
  }
  out.push_back({"php-5-4", rimsat_test::pigeonhole(5, 4), false});
  out.push_back({"php-6-5", rimsat_test::pigeonhole(6, 5), false});
  out.push_back({"php-4-4", rimsat_test::pigeonhole(4, 4), true});
  return out;
}

TEST(DpllProofs, EveryUnsatisfiableAnswerReplaysToTheEmptyClause)
{
  struct Setting {
    int strategy;
    bool simplification;
  };
  int unsat_seen = 0;
  for (Setting st : {Setting{0, false}, Setting{2, false}, Setting{3, true}}) {
    for (const Instance& in : corpus()) {
      SCOPED_TRACE(in.name + " strategy " + std::to_string(st.strategy));
      Configuration cfg;
      cfg.proof_generation = true;
      cfg.dpll.restart_strategy = st.strategy;
      cfg.dpll.restart_initial = 8;
      cfg.dpll.proof_simplification = st.simplification;
      zolv::proof::install_proof_simplifier();
      cfg.dpll.glucose_learnt_minimization = st.simplification;
      cfg.dpll.glucose_var_activity = st.simplification;
      DpllSolver e(&cfg.dpll, nullptr);
      dpll_test::load(e, in.cnf);
      EXPECT_EQ(e.get_unsat_proof(), nullptr);
      bool sat = e.solve();
      ASSERT_EQ(sat, in.sat);
      if (sat) {
        EXPECT_TRUE(dpll_test::model_satisfies(e, in.cnf));
        EXPECT_EQ(e.get_unsat_proof(), nullptr);
        continue;
      }
      ++unsat_seen;
      proof::Proof* p = e.get_unsat_proof();
      ASSERT_NE(p, nullptr);
      ProofCheck pc = checker_for(in.cnf);
      std::vector<Lit> derived;
      ASSERT_TRUE(pc.derive(p, derived)) << pc.error;
      EXPECT_TRUE(derived.empty());
      EXPECT_TRUE(e.check_unsat_proof(p, nullptr));
      // Simplification happens once: the second call hands out the same root.
      EXPECT_EQ(e.get_unsat_proof(), p);
    }
  }
  EXPECT_GT(unsat_seen, 6);
}

TEST(DpllProofs, ConflictsFoundWhileAddingClauses)
{
  Configuration cfg;
  cfg.proof_generation = true;
  // x; ~x | y; ~y: the last clause meets a root conflict.
  DpllSolver e(&cfg.dpll, nullptr);
  for (int i = 0; i < 2; ++i) e.new_var();
  std::vector<std::vector<Lit>> cs = {
      {make_lit(0, false)}, {make_lit(0, true), make_lit(1, false)}, {make_lit(1, true)}};
  ProofCheck pc;
  for (auto& c : cs) {
    pc.add_input(c);
    std::vector<Lit> copy = c;
    e.add_clause_inplace(copy, false, true);
  }
  EXPECT_FALSE(e.solve());
  std::vector<Lit> derived;
  ASSERT_TRUE(pc.derive(e.get_unsat_proof(), derived)) << pc.error;
  EXPECT_TRUE(derived.empty());

  // An empty input clause is its own proof.
  DpllSolver f(&cfg.dpll, nullptr);
  f.new_var();
  std::vector<Lit> none;
  f.add_clause_inplace(none, false, true);
  EXPECT_FALSE(f.solve());
  ProofCheck pe;
  pe.add_input({});
  ASSERT_TRUE(pe.derive(f.get_unsat_proof(), derived)) << pe.error;
  EXPECT_TRUE(derived.empty());
}

TEST(DpllProofs, AFalseAssumptionProvesTheClauseOfTheFinalConflict)
{
  Configuration cfg;
  cfg.proof_generation = true;
  Cnf php = rimsat_test::pigeonhole(4, 3);
  // Selectors s and t together guard every clause: s & t -> clause. The
  // search learns ~s | ~t; under the assumptions s, t the second is false
  // once the first is decided.
  DpllSolver e(&cfg.dpll, nullptr);
  Cnf guarded = php;
  int s = php.vars + 1, t = php.vars + 2;
  guarded.vars = t;
  for (auto& c : guarded.clauses) {
    c.push_back(-s);
    c.push_back(-t);
  }
  dpll_test::load(e, guarded);
  EXPECT_TRUE(e.solve());
  std::vector<Lit> both = {lit_of(s), lit_of(t)};
  EXPECT_FALSE(e.solve(both));
  proof::Proof* first = e.get_unsat_proof();
  ASSERT_NE(first, nullptr);
  ProofCheck p1 = checker_for(guarded);
  p1.allow_unit(lit_of(s));
  p1.allow_unit(lit_of(t));
  std::vector<Lit> d1;
  ASSERT_TRUE(p1.derive(first, d1)) << p1.error;
  std::vector<Lit> assume = {lit_of(s), lit_of(t)};
  EXPECT_FALSE(e.solve(assume));
  std::vector<Lit> fc = e.get_final_conflict();
  ASSERT_FALSE(fc.empty());
  proof::Proof* p = e.get_unsat_proof();
  ASSERT_NE(p, nullptr);
  ProofCheck pc = checker_for(guarded);
  pc.allow_unit(lit_of(s));
  pc.allow_unit(lit_of(t));
  std::vector<Lit> derived;
  ASSERT_TRUE(pc.derive(p, derived)) << pc.error;
  // The second solve knows ~s | ~t; s is decided, t found false: the
  // hypotheses of both assumptions lead to the empty clause.
  EXPECT_TRUE(derived.empty());
  EXPECT_TRUE(e.check_unsat_proof(p, nullptr));
  // Without the assumption the clauses are satisfiable.
  EXPECT_TRUE(e.solve());
  EXPECT_EQ(e.get_unsat_proof(), nullptr);
}

TEST(DpllProofs, TheCheckerRefusesBrokenProofs)
{
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  using dpll::proof::BooleanResolutionChain;
  using dpll::proof::ClauseHyp;
  auto hyp = [](std::vector<Lit> lits) { return new ClauseHyp(dpll::Clause_new(false, 0, lits, false, false)); };
  Lit x = make_lit(0, false), y = make_lit(1, false);

  // x, ~x | y, ~y: a valid chain.
  auto* good = new BooleanResolutionChain(hyp({x}));
  good->add_step(dpll::negate(x), hyp({dpll::negate(x), y}));
  good->add_step(dpll::negate(y), hyp({dpll::negate(y)}));
  EXPECT_TRUE(e.check_unsat_proof(good, nullptr));

  // The same leaves with a pivot on the wrong side.
  auto* wrong = new BooleanResolutionChain(hyp({x}));
  wrong->add_step(x, hyp({dpll::negate(x), y}));
  EXPECT_FALSE(e.check_unsat_proof(wrong, nullptr));

  // Resolves, but leaves y.
  auto* short_chain = new BooleanResolutionChain(hyp({x}));
  short_chain->add_step(dpll::negate(x), hyp({dpll::negate(x), y}));
  EXPECT_FALSE(e.check_unsat_proof(short_chain, nullptr));
  std::vector<Lit> only_y = {y};
  EXPECT_TRUE(e.check_unsat_proof(short_chain, &only_y));

  // A null premise, a theory proof standing for a clause, and null itself.
  auto* gap = new BooleanResolutionChain(hyp({x}));
  gap->add_step(dpll::negate(x), nullptr);
  EXPECT_FALSE(e.check_unsat_proof(gap, nullptr));
  auto* not_clause = new BooleanResolutionChain(new dpll::proof::TheoryProof(nullptr, nullptr));
  EXPECT_FALSE(e.check_unsat_proof(not_clause, nullptr));
  EXPECT_FALSE(e.check_unsat_proof(nullptr, nullptr));

  for (proof::Proof* p : std::initializer_list<proof::Proof*>{good, wrong, short_chain, gap, not_clause})
    dpll::proof::release(p);
}

TEST(DpllProofs, PrintingAndTheLifeOfHeldClauses)
{
  Configuration cfg;
  cfg.proof_generation = true;
  auto e = std::make_unique<DpllSolver>(&cfg.dpll, nullptr);
  std::ostringstream before;
  e->print_proof(before);
  EXPECT_EQ(before.str(), "ERROR, NO UNSAT PROOF!\n");
  dpll_test::load(*e, rimsat_test::pigeonhole(4, 3));
  EXPECT_FALSE(e->solve());
  std::ostringstream after;
  e->print_proof(after);
  EXPECT_EQ(after.str(), "TODO\n");

  // Find a hypothesis leaf of the proof and remove its clause from the engine.
  proof::Proof* p = e->get_unsat_proof();
  std::vector<proof::Proof*> todo{p};
  dpll::Clause* held = nullptr;
  while (!todo.empty() && !held) {
    proof::Proof* x = todo.back();
    todo.pop_back();
    if (auto* h = dynamic_cast<dpll::proof::ClauseHyp*>(x)) {
      if (h->get_clause()->size() > 1) held = h->get_clause();
    } else if (auto* c = dynamic_cast<dpll::proof::BooleanResolutionChain*>(x)) {
      todo.push_back(c->get_first());
      for (const auto& s : c->get_steps()) todo.push_back(s.second);
    }
  }
  ASSERT_NE(held, nullptr);
  std::vector<Lit> lits;
  for (std::uint32_t k = 0; k < held->size(); ++k) lits.push_back((*held)[k]);
  hsh::HashSet<const dpll::Clause*> gone;
  gone.insert(held);
  std::uint32_t refs = held->refcount();
  EXPECT_EQ(e->remove_clauses(gone), 1u);
  // The engine's reference is gone (and the map's on the node); the proof's stays.
  EXPECT_EQ(held->refcount(), refs - 1);
  ASSERT_GE(held->refcount(), 1u);
  for (std::uint32_t k = 0; k < held->size(); ++k) EXPECT_EQ((*held)[k], lits[k]);
  EXPECT_TRUE(e->check_unsat_proof(p, nullptr));
  // Destroying the engine releases the proof and, with it, the clause (the
  // sanitised run reports a leak or a double free otherwise).
  e.reset();
}

TEST(DpllProofs, WithoutProofLoggingTheTopLevelProofChangesNothing)
{
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  dpll_test::load(e, rimsat_test::pigeonhole(4, 3));
  EXPECT_FALSE(e.solve());
  EXPECT_EQ(e.get_unsat_proof(), nullptr);
  EXPECT_TRUE(e.get_unit_learnt_clauses().empty());
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

TEST(DpllProofs, SimplificationReturnsAProofWithoutRedundantResolutionsAsItIs)
{
  using dpll::proof::BooleanResolutionChain;
  using dpll::proof::ClauseHyp;
  auto hyp = [](std::vector<Lit> lits) { return new ClauseHyp(dpll::Clause_new(false, 0, lits, false, false)); };
  Lit x = make_lit(0, false), y = make_lit(1, false), z = make_lit(2, false);
  // x | z, then a step on y that the resolvent does not hold, then ~x, ~z,
  // under a chain without steps. No pivot is resolved twice on a path, so
  // pivot recycling removes nothing and hands back the input node itself
  // (idle steps and bare chains are not its business).
  auto* inner = new BooleanResolutionChain(hyp({x, z}));
  inner->add_step(dpll::negate(y), hyp({dpll::negate(y), x}));
  inner->add_step(dpll::negate(x), hyp({dpll::negate(x)}));
  auto* outer = new BooleanResolutionChain(inner);
  outer->add_step(dpll::negate(z), hyp({dpll::negate(z)}));
  auto* bare = new BooleanResolutionChain(outer);

  proof::ProofSimplifier s;
  proof::Proof* out = s.simplify(bare);
  EXPECT_EQ(out, bare);
  EXPECT_EQ(bare->get_refcount(), 2);
  EXPECT_EQ(outer->get_refcount(), 1);
  EXPECT_EQ(inner->get_steps().size(), 2u);
  dpll::proof::release(out);
  dpll::proof::release(bare);
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

TEST(DpllProofs, HypothesesOfBacktrackPointsAreTemporary)
{
  Configuration cfg;
  cfg.proof_generation = true;
  DpllSolver e(&cfg.dpll, nullptr);
  int x = e.new_var();
  int b1 = e.push_backtrack_point();
  std::vector<Lit> c1 = {make_lit(x, false)};
  e.add_clause_inplace(c1, false, true);  // stored as x | ~b1
  int b2 = e.push_backtrack_point();
  std::vector<Lit> c2 = {make_lit(x, true)};
  e.add_clause_inplace(c2, false, true);  // stored as ~x | ~b2
  EXPECT_FALSE(e.solve());
  proof::Proof* p = e.get_unsat_proof();
  ASSERT_NE(p, nullptr);
  ProofCheck pc;
  pc.add_input({make_lit(x, false), make_lit(b1, true)});
  pc.add_input({make_lit(x, true), make_lit(b2, true)});
  pc.allow_unit(make_lit(b1, false));
  pc.allow_unit(make_lit(b2, false));
  std::vector<Lit> derived;
  ASSERT_TRUE(pc.derive(p, derived)) << pc.error;
  EXPECT_TRUE(derived.empty());
  // The hypothesis of b1 is in the proof, but no longer in the engine.
  bool found = false;
  std::vector<proof::Proof*> todo{p};
  while (!todo.empty()) {
    proof::Proof* n = todo.back();
    todo.pop_back();
    if (auto* h = dynamic_cast<dpll::proof::ClauseHyp*>(n))
      found |= h->get_clause()->size() == 1 && (*h->get_clause())[0] == make_lit(b1, false);
    else if (auto* c = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n)) {
      todo.push_back(c->get_first());
      for (const auto& s : c->get_steps()) todo.push_back(s.second);
    }
  }
  EXPECT_TRUE(found);
  for (const dpll::Clause* c : e.get_unit_learnt_clauses()) EXPECT_NE((*c)[0], make_lit(b1, false));
  EXPECT_EQ(e.reason_of(b1), nullptr);
  // The inner point alone was to blame.
  e.pop_backtrack_point();
  EXPECT_TRUE(e.solve());
  EXPECT_EQ(e.get_unsat_proof(), nullptr);
}

}  // namespace
}  // namespace zolv
