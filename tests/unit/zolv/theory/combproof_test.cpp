// Combination proofs: export of chains as "nelson-oppen" nodes with the
// cache, interpolants folded from the steps by colour, splitting, and the
// errors of a missing classifier, an unsplit mixed equality and a proof
// without solver.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "combination_support.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/proof/externalproof.h"
#include "zolv/theory/theorymanager.h"
#include "unit/zolv/theory/table_classifier.h"

namespace zolv {
namespace {

struct Leaf : proof::Proof {};

// Exports each of its proofs as a leaf, interpolates it by a table, and
// splits it into itself (A) and nothing.
struct ItpSolver : TheorySolver {
  using TheorySolver::TheorySolver;
  const char* get_name() const override { return "ITP"; }
  bool is_alien(const Term*) override { return true; }
  std::map<const proof::Proof*, const Term*> itps;
  int exports = 0;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof*) override
  {
    ++exports;
    return pm->new_ExternalProof("leaf", 0, nullptr);
  }
  const Term* get_theory_interpolant(itp::TheoryClassifier*, proof::Proof* p) override { return itps.at(p); }
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier*, proof::Proof* p,
                                                            itp::EqItpMap*) override
  {
    p->incr_ref();
    return {p, nullptr};
  }
};

struct ItpFactory : TheoryManager::SolverFactory {
  mutable ItpSolver* made[5] = {};
  TheorySolver* make(int slot, Configuration::Theory*, TermManager* m, DpllSolver*, TheorySolver*) const override
  {
    made[slot] = new ItpSolver(m);
    return made[slot];
  }
};

struct CombProofs : ::testing::Test, comb_test::IntTerms {
  const Term* h = tm.make_constant(tm.make_symbol("h", tm.get_bool_type()));
  const Term* i1 = tm.make_constant(tm.make_symbol("i1", tm.get_bool_type()));
  const Term* i2 = tm.make_constant(tm.make_symbol("i2", tm.get_bool_type()));
  DpllSolver e{&cfg.dpll, &tm};
  ItpFactory factory;
  TheoryManager m{&cfg.theory, &tm, &e, &factory};
  zolv_test::TableGroups groups;
  zolv_test::TableClassifier colours;

  ItpSolver& la() { return *factory.made[1]; }
  // A theory proof of the LA solver whose interpolant is itp.
  dpll::proof::TheoryProof* leaf(const Term* itp)
  {
    auto* p = new Leaf();
    la().itps[p] = itp;
    return new dpll::proof::TheoryProof(&la(), p);
  }
  const Term* eq(const Term* a, const Term* b) { return make_interface_equality(&tm, a, b); }
};

TEST_F(CombProofs, AChainWithoutStepsExportsWithOneChildAndInterpolatesAsItsHead)
{
  auto* chain = new proof::TheoryCombinationChain(leaf(h));
  dpll::proof::TheoryProof tp(&la(), chain);
  ProofManager pm(&m);
  ExternalProof* out = m.get_external_proof(&pm, &tp);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->get_name(), "nelson-oppen");
  EXPECT_EQ(out->get_children().size(), 1u);
  int exports = la().exports;
  EXPECT_EQ(m.get_external_proof(&pm, &tp), out);  // from the cache
  EXPECT_EQ(la().exports, exports);

  EXPECT_THROW(
      {
        try {
          m.get_theory_interpolant(&colours, &tp);
        } catch (const TheoryManager::error& err) {
          EXPECT_STREQ(err.what(), "no AtomClassifier available");
          throw;
        }
      },
      TheoryManager::error);
  itp::EqItpMap map(&tm);
  EXPECT_THROW(m.split_mixed_proof(&colours, &tp, map), TheoryManager::error);
  m.set_classifier(&groups);
  EXPECT_EQ(m.get_theory_interpolant(&colours, &tp), h);
}

TEST_F(CombProofs, StepsFoldByColourInOrder)
{
  m.set_classifier(&groups);
  auto* chain = new proof::TheoryCombinationChain(leaf(h));
  TheoryEq xy(x, y), yz(y, z);
  chain->add_to_chain(xy.new_copy(), leaf(i1));
  chain->add_to_chain(yz.new_copy(), leaf(i2));
  dpll::proof::TheoryProof tp(&la(), chain);
  groups.term_status = {{eq(x, y), 1}, {eq(y, z), 2}, {y, 0}, {z, 1}};
  colours.status[eq(x, y)] = 1;  // B: a conjunct
  colours.status[eq(y, z)] = 0;  // A only: a disjunct
  EXPECT_EQ(m.get_theory_interpolant(&colours, &tp), tm.make_or(tm.make_and(h, i1), i2));
  // The step equalities were told to the colouring (no engine variables:
  // by their term status, mixed ones by their arguments).
  EXPECT_EQ(colours.b_atoms, (std::vector<const Term*>{eq(x, y), z}));
  EXPECT_EQ(colours.a_atoms, std::vector<const Term*>{y});

  // Export: head, then per step the equality's term and the step's proof.
  ProofManager pm(&m);
  ExternalProof* out = m.get_external_proof(&pm, &tp);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->get_children().size(), 5u);
  EXPECT_EQ(out->get_children()[1]->get_term(), eq(x, y));
  EXPECT_EQ(out->get_children()[3]->get_term(), eq(y, z));

  // Splitting keeps the steps (nothing is mixed in the map).
  itp::EqItpMap map(&tm);
  auto [a, b] = m.split_mixed_proof(&colours, &tp, map);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  auto* sa = dynamic_cast<proof::TheoryCombinationChain*>(a->get_proof());
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->get_steps().size(), 2u);
  dpll::proof::release(a);

  // A step that is neither colour after splitting is refused.
  colours.status[eq(y, z)] = 3;
  try {
    m.get_theory_interpolant(&colours, &tp);
    FAIL() << "no error";
  } catch (const TheoryManager::error& err) {
    EXPECT_STREQ(err.what(), "AB-mixed TheoryEq has not been split");
  }
}

TEST_F(CombProofs, AProofWithoutSolverIsNotSplit)
{
  m.set_classifier(&groups);
  dpll::proof::TheoryProof orphan(nullptr, new Leaf());
  itp::EqItpMap map(&tm);
  EXPECT_THROW(m.split_mixed_proof(&colours, &orphan, map), TheoryManager::error);
  ProofManager pm(&m);
  EXPECT_EQ(m.get_external_proof(&pm, &orphan), nullptr);
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

TEST_F(CombProofs, DpllProofsExportUnderTheirRuleNames)
{
  Configuration c2;
  c2.proof_generation = true;
  DpllSolver d(&c2.dpll, &tm);
  for (int i = 0; i < 2; ++i) d.new_var();
  using dpll::make_lit;
  std::vector<std::vector<dpll::Lit>> cs = {{make_lit(0, false), make_lit(1, false)},
                                            {make_lit(0, true), make_lit(1, false)},
                                            {make_lit(0, false), make_lit(1, true)},
                                            {make_lit(0, true), make_lit(1, true)}};
  for (auto& c : cs) d.add_clause_inplace(c, false, true);
  ASSERT_FALSE(d.solve());
  ProofManager pm(&m);
  ExternalProof* root = pm.export_proof(d.get_unsat_proof());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->get_name(), "res-chain");
  std::set<std::string> names;
  std::vector<ExternalProof*> todo{root};
  while (!todo.empty()) {
    ExternalProof* n = todo.back();
    todo.pop_back();
    names.insert(n->get_name());
    for (ExternalProof* k : n->get_children()) todo.push_back(k);
  }
  EXPECT_TRUE(names.count("clause-hyp"));
  EXPECT_EQ(pm.export_proof(d.get_unsat_proof()), root);

  // A theory lemma exports with its theory's node below it.
  auto* lemma = new dpll::proof::TheoryLemma(dpll::Clause_new(false, 0, cs[0], false, true), leaf(h));
  ExternalProof* t = pm.export_proof(lemma);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->get_name(), "theory-lemma");
  ASSERT_EQ(t->get_children().size(), 1u);
  EXPECT_EQ(t->get_children()[0]->get_name(), "leaf");
  dpll::proof::release(lemma);
}

}  // namespace
}  // namespace zolv
