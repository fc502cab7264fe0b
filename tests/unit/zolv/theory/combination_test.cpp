// Theory combination with table-driven test solvers: interface terms, the
// canonical interface equality, the pair filters, the four policies,
// withheld equalities, retraction, and models across theories.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "combination_support.h"
#include "zolv/dpll/dpllsolver.h"
#include "unit/zolv/theory/table_classifier.h"
#include "zolv/dpll/dpllproof.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/polaritychecker.h"
#include "zolv/theory/tmanagermodel.h"

namespace zolv {
namespace {

using comb_test::TableFactory;
using comb_test::TableSolver;

struct Combination : ::testing::Test, comb_test::IntTerms {
  const Symbol* f = tm.make_symbol("f", tm.get_function_type({I}, I));
  const Term* fx = tm.make_term(f, {x});
  const Term* three = tm.make_number(3);
  std::unique_ptr<DpllSolver> e;
  std::unique_ptr<TheoryManager> m;
  TableFactory factory;
  Logger logger;
  std::ostringstream logged;

  void SetUp() override
  {
    cfg.theory.bv.enabled = false;
    cfg.theory.fp.enabled = false;
  }
  void make()
  {
    e = std::make_unique<DpllSolver>(&cfg.dpll, &tm);
    m = std::make_unique<TheoryManager>(&cfg.theory, &tm, e.get(), &factory);
    e->set_theory_manager(m.get());
    logger.set_out(&logged);
    logger.set_verbosity(4);
    logger.enable_section("TMANAGER");
    m->set_logger(&logger);
  }
  TableSolver& euf() { return *factory.slots[0]; }
  TableSolver& la() { return *factory.slots[1]; }
  int tell(const Term* atom)
  {
    int v = -1;
    e->make_proxy(atom, &v);
    return v;
  }
  bool is_interface(const Term* t) const
  {
    return m->get_interface_terms().find(t) != m->get_interface_terms().end();
  }
};

TEST_F(Combination, NothingIsCollectedWithOnlyTheEufGroup)
{
  cfg.theory.la.enabled = false;
  cfg.theory.arr.enabled = false;
  make();
  euf().own = {fx, tm.make_equal(fx, y)};
  tell(tm.make_equal(fx, y));
  EXPECT_TRUE(m->get_interface_terms().empty());
  EXPECT_NE(logged.str().find("theory combination not needed because some theory solvers "
                              "are not enabled, not collecting interface terms"),
            std::string::npos);
  bool added = true;
  EXPECT_EQ(m->generate_interface_equalities(&added), -1);
  EXPECT_FALSE(added);
}

TEST_F(Combination, CollectionRules)
{
  make();
  const Term* c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
  const Term* ite = tm.make_term_ite(c, x, y);
  const Term* fite = tm.make_term(f, {ite});
  const Term* atom1 = tm.make_equal(fite, z);
  euf().own = {atom1, fite, ite, fx, tm.make_equal(fx, z)};
  la().own = {z};
  tell(atom1);
  // The arguments of the if-then-else are never looked at.
  EXPECT_FALSE(is_interface(x));
  EXPECT_FALSE(is_interface(y));
  EXPECT_EQ(m->get_owner_groups(x), nullptr);
  // z is alien to the EUF group: an interface term, told to the solvers.
  EXPECT_TRUE(is_interface(z));
  EXPECT_EQ(la().notified, std::vector<const Term*>{z});
  // The if-then-else argument of f is owned by group 0 and tracked.
  ASSERT_NE(m->get_arg_positions(ite), nullptr);
  EXPECT_EQ(m->get_arg_positions(ite)->size(), 1u);
}

TEST_F(Combination, ConstantEqualitiesSpreadOwnershipAlongChains)
{
  make();
  const Term* a = tm.make_constant(tm.make_symbol("a", I));
  const Term* b = tm.make_constant(tm.make_symbol("b", I));
  const Term* c = tm.make_constant(tm.make_symbol("c", I));
  const Symbol* g = tm.make_symbol("g", tm.get_function_type({I}, I));
  const Term* ga = tm.make_term(g, {a});
  const Term* la_atom = tm.make_leq(c, three);
  const Term* euf_atom = tm.make_equal(ga, three);
  la().own = {la_atom, c};
  la().owns_numbers = true;
  euf().own = {euf_atom, ga, a};
  tell(tm.make_equal(a, b));
  tell(tm.make_equal(b, c));
  EXPECT_TRUE(m->is_const_eq(tm.make_equal(a, b)));
  EXPECT_TRUE(m->get_interface_terms().empty());
  tell(la_atom);  // c in group 1, spread to b and a
  ASSERT_NE(m->get_owner_groups(a), nullptr);
  EXPECT_EQ(m->get_owner_groups(a)->mask, 2);
  EXPECT_FALSE(is_interface(a));
  tell(euf_atom);  // a in group 0 as well, spread to b and c
  for (const Term* t : {a, b, c}) {
    ASSERT_NE(m->get_owner_groups(t), nullptr);
    EXPECT_EQ(m->get_owner_groups(t)->mask, 3);
    EXPECT_TRUE(is_interface(t));
  }
}

TEST_F(Combination, CanonicalInterfaceEquality)
{
  const Term* x3 = make_interface_equality(&tm, x, three);
  EXPECT_EQ(make_interface_equality(&tm, three, x), x3);
  EXPECT_EQ(x3->get_child(0), x);
  EXPECT_EQ(make_interface_equality(&tm, three, three), tm.make_true());
  EXPECT_EQ(make_interface_equality(&tm, three, tm.make_number(4)), tm.make_false());
  const Term* e1 = make_interface_equality(&tm, y, fx);
  EXPECT_EQ(make_interface_equality(&tm, fx, y), e1);
  EXPECT_EQ(e1->get_child(0), y->get_id() < fx->get_id() ? y : fx);
  // The term manager's own simplifier and setting are back.
  EXPECT_FALSE(tm.get_simplifier() && dynamic_cast<InterfaceEqSimplifier*>(tm.get_simplifier()));
}

TEST_F(Combination, PairFilters)
{
  make();
  euf().own = {fx, tm.make_equal(fx, y)};
  tell(tm.make_equal(fx, y));  // y: the only interface term
  bool added = false;
  m->generate_interface_equalities(&added);
  EXPECT_TRUE(m->pairs_listed());
  const Term* r = tm.make_constant(tm.make_symbol("r", tm.get_real_type()));
  const Term* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  const Term* w = tm.make_constant(tm.make_symbol("w", tm.get_bv_type(8)));
  EXPECT_TRUE(m->is_interface_pair(x, r));
  EXPECT_FALSE(m->is_interface_pair(p, w));
  EXPECT_FALSE(m->is_interface_pair(three, tm.make_number(5)));
  EXPECT_TRUE(m->is_interface_pair(three, x));

  // The argument filter: both first arguments of f pass, f against g and
  // a term equated to an application (position -1) do not.
  const Symbol* g = tm.make_symbol("g", tm.get_function_type({I}, I));
  euf().own = {fx, tm.make_term(f, {y}), tm.make_term(g, {z}), tm.make_equal(fx, three),
               tm.make_equal(tm.make_term(f, {y}), three), tm.make_equal(tm.make_term(g, {z}), three)};
  tell(tm.make_equal(fx, three));
  tell(tm.make_equal(tm.make_term(f, {y}), three));
  tell(tm.make_equal(tm.make_term(g, {z}), three));
  EXPECT_TRUE(m->check_same_args(x, y));
  EXPECT_FALSE(m->check_same_args(x, z));
  cfg.theory.pairwise_interface_eq = false;
  EXPECT_TRUE(m->check_same_args(x, z));
}

// x and y are interface terms that LA finds equal and EUF does not; the
// pair y, z is interesting to LA.
struct Policies : Combination {
  const Term* exy = nullptr;
  const Term* eyz = nullptr;
  void build(int policy)
  {
    cfg.theory.interface_eq_policy = policy;
    cfg.theory.eq_propagation = false;
    make();
    euf().own = {fx, tm.make_equal(fx, y), tm.make_equal(fx, z)};
    la().own = {tm.make_leq(x, three)};
    tell(tm.make_equal(fx, y));
    tell(tm.make_equal(fx, z));
    tell(tm.make_leq(x, three));
    la().equal = {{x, y}};
    la().interesting = {{y, z}};
    exy = make_interface_equality(&tm, x, y);
    eyz = make_interface_equality(&tm, y, z);
  }
  std::string stat(const char* name)
  {
    for (const auto& g : m->get_stats())
      if (g.first.empty())
        for (const auto& p : g.second)
          if (p.first == name) return p.second;
    return "?";
  }
};

TEST_F(Policies, WhatEachPolicyGenerates)
{
  struct Row {
    int policy;
    bool xy_first, yz_first, yz_second;
    const char* necessary;
    const char* extra;
  };
  // policy 0 lazy, 1 eager, 2 interesting after the list exists, 3 off.
  const Row rows[] = {{0, true, false, false, "1", "0"},
                      {1, true, true, true, "0", "2"},
                      {2, true, false, true, "1", "1"},
                      {3, false, false, false, "0", "0"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("policy ").append(std::to_string(r.policy)));
    factory = TableFactory();
    build(r.policy);
    ASSERT_TRUE(is_interface(x) && is_interface(y) && is_interface(z));
    std::size_t n = m->get_interface_terms().size();
    std::size_t pairs = 0;  // pairs of non-numerals (all Int here)
    std::size_t numerals = 0;
    for (const Term* t : m->get_interface_terms()) numerals += tm.is_number(t->get_symbol(), nullptr);
    pairs = n * (n - 1) / 2 - numerals * (numerals - 1) / 2;
    bool added = false;
    EXPECT_EQ(m->generate_interface_equalities(&added), -1);
    // Under policy 1 x = y is made an extra equality first, so it is no
    // longer new when the necessary ones are made.
    EXPECT_EQ(added, r.necessary[0] == '1');
    EXPECT_EQ(e->proxy_for_term(exy) != -1, r.xy_first);
    EXPECT_EQ(e->proxy_for_term(eyz) != -1, r.yz_first);
    m->generate_interface_equalities(&added);
    EXPECT_EQ(e->proxy_for_term(eyz) != -1, r.yz_second);
    EXPECT_EQ(stat("necessary interface equalities"), r.necessary);
    // Interface-equality variables are the manager's own; extra ones are not decided.
    if (r.xy_first) {
      EXPECT_TRUE(m->is_manager_made(e->proxy_for_term(exy)));
    }
    if (r.yz_second) {
      EXPECT_FALSE(e->is_decision_var(e->proxy_for_term(eyz)));
    }
    if (r.policy == 1) {
      EXPECT_EQ(stat("extra interface equalities"), std::to_string(pairs));
    }
    if (r.policy == 2) {
      EXPECT_EQ(stat("extra interface equalities"), "1");
    }
  }
}

// The lazy policy equates exactly the pairs that the arithmetic holds
// equal and the equality solver apart, whichever way the arithmetic places
// a term: by a value shared by many, not at all (compared with everyone),
// or as equal to nothing. Checked against every pair.
TEST_F(Policies, NecessaryEqualitiesAreEveryPairEqualInSomeModel)
{
  const int n = 40;
  for (bool by_position : {false, true})
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::to_string(seed) + (by_position ? " with" : " without") + " the argument filter");
      factory = TableFactory();
      cfg.theory.interface_eq_policy = 0;
      cfg.theory.eq_propagation = by_position;
      make();
      std::vector<const Term*> xs;
      for (int k = 0; k < n; ++k) {
        const Term* v = tm.make_constant(tm.make_symbol("v" + std::to_string(seed) + "_" + std::to_string(k), I));
        const Term* fv = tm.make_term(f, {v});
        const Term* atom = tm.make_equal(fv, tm.make_number(k));
        euf().own.insert({fv, atom});
        tell(atom);
        xs.push_back(v);
      }
      std::uint64_t r = seed * 7919u;
      auto next = [&r](std::uint64_t m) {
        r = r * 6364136223846793005ull + 1442695040888963407ull;
        return (r >> 33) % m;
      };
      for (int k = 0; k < n; ++k) {
        const std::uint64_t kind = next(8);
        if (kind == 0) la().none.insert(xs[k]);
        else if (kind > 1) la().value_of[xs[k]] = next(5);
      }
      // The unplaced ones are equal to a few others, placed or not.
      for (int k = 0; k < n; ++k)
        if (!la().none.count(xs[k]) && !la().value_of.count(xs[k]))
          for (int t = 0; t < 3; ++t) {
            const Term* o = xs[next(n)];
            if (!la().none.count(o)) la().equal.insert({xs[k], o});
          }
      for (int t = 0; t < n / 2; ++t) euf().equal.insert({xs[next(n)], xs[next(n)]});
      bool added = false;
      m->generate_interface_equalities(&added);
      std::size_t expected = 0;
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
          const Term* a = xs[i];
          const Term* b = xs[j];
          const bool need = la().equal_in_model(a, b) && !euf().equal_in_model(a, b);
          expected += need;
          EXPECT_EQ(e->proxy_for_term(make_interface_equality(&tm, a, b)) != -1, need) << i << " " << j;
        }
      EXPECT_GT(expected, 0u);
      EXPECT_EQ(stat("necessary interface equalities"), std::to_string(expected));
    }
}

TEST_F(Policies, AWithheldNecessaryEqualityBacktracks)
{
  cfg.theory.pure_literal_filtering = true;
  build(0);
  PolarityChecker pc(&tm);
  pc.add_literal(exy, true);  // only negated occurrences
  m->set_polarity_checker(&pc);
  int v = tell(exy);
  std::vector<dpll::Lit> assume;
  for (int i = 0; i < 2; ++i) assume.push_back(dpll::make_lit(e->new_var(), false));
  assume.push_back(dpll::make_lit(v, false));
  // Stop the search at the full assignment, on level 3.
  la().throw_on_complete = true;
  EXPECT_THROW(e->solve(assume), TerminationTest::terminated);
  ASSERT_EQ(e->level_of(v), 3);
  la().throw_on_complete = false;
  EXPECT_EQ(m->boolean_model_found(), 2);
  EXPECT_EQ(pc(exy), POL_BOTH);
}

TEST_F(Combination, RetractionLeavesNoTrace)
{
  cfg.theory.eq_propagation = false;
  const Symbol* g = tm.make_symbol("g", tm.get_function_type({I}, I));
  std::vector<const Term*> atoms = {tm.make_equal(fx, y), tm.make_leq(x, three), tm.make_equal(tm.make_term(g, {y}), z),
                                    tm.make_equal(x, z)};
  auto configure = [&](TableFactory& fac) {
    fac.slots[0]->own = {fx, atoms[0], tm.make_term(g, {y}), atoms[2]};
    fac.slots[1]->own = {atoms[1], x};
    fac.slots[1]->owns_numbers = true;
  };
  make();
  configure(factory);
  TableFactory other;
  DpllSolver e2(&cfg.dpll, &tm);
  TheoryManager m2(&cfg.theory, &tm, &e2, &other);
  e2.set_theory_manager(&m2);
  configure(other);
  for (std::size_t i = 0; i + 1 < atoms.size(); ++i) {
    int v = -1;
    e2.make_proxy(atoms[i], &v);
  }
  std::vector<int> vars;
  for (const Term* a : atoms) vars.push_back(tell(a));
  ASSERT_GT(m->undo_trail_size(), m2.undo_trail_size());
  m->retract_atom(atoms.back(), vars.back());
  EXPECT_EQ(m->undo_trail_size(), m2.undo_trail_size());
  std::set<const Term*> s1, s2;
  for (const Term* t : m->get_interface_terms()) s1.insert(t);
  for (const Term* t : m2.get_interface_terms()) s2.insert(t);
  EXPECT_EQ(s1, s2);
  for (const Term* t : {x, y, z, fx, three}) {
    const auto* o1 = m->get_owner_groups(t);
    const auto* o2 = m2.get_owner_groups(t);
    ASSERT_EQ(o1 == nullptr, o2 == nullptr);
    if (o1) {
      EXPECT_EQ(o1->mask, o2->mask);
    }
    const auto* p1 = m->get_arg_positions(t);
    const auto* p2 = m2.get_arg_positions(t);
    ASSERT_EQ(p1 == nullptr, p2 == nullptr);
    if (p1) {
      EXPECT_EQ(p1->size(), p2->size());
    }
  }
  EXPECT_EQ(m->is_const_eq(atoms.back()), m2.is_const_eq(atoms.back()));
  EXPECT_FALSE(m->pairs_listed());
}

TEST_F(Combination, ModelValuesAcrossTheories)
{
  make();
  const Term* seven = tm.make_number(7);
  euf().values[y] = seven;
  EXPECT_EQ(m->get_model_value(y), seven);  // no other theory values y
  euf().values[z] = x;  // z's representative is x
  EXPECT_EQ(m->get_model_value(z), x);  // nobody else owns x yet
  la().values[x] = three;
  la().own = {tm.make_leq(x, three), x};
  tell(tm.make_leq(x, three));  // x now in the group of LA
  EXPECT_EQ(m->get_model_value(z), three);
  {
    Configuration c2;
    c2.theory.euf.enabled = false;
    TableFactory f2;
    DpllSolver e2(&c2.dpll, &tm);
    TheoryManager m2(&c2.theory, &tm, &e2, &f2);
    EXPECT_EQ(m2.get_model_value(y), y);
  }
  // Array base values nest; the innermost element is the named constant
  // (arrays of Bool elements are refused by the term manager: a sort of
  // its own stands for "any other type").
  TManagerModelComputer* mc = m->get_model_computer();
  ASSERT_NE(mc, nullptr);
  const DataType* S = tm.get_simple_type("S", false);
  const DataType* inner = tm.get_array_type(I, S);
  const DataType* outer = tm.get_array_type(I, inner);
  const Term* base = mc->get_base_array_value(outer);
  ASSERT_TRUE(tm.is_array_const(base->get_symbol(), nullptr, nullptr));
  const Term* mid = base->get_child(0);
  ASSERT_TRUE(tm.is_array_const(mid->get_symbol(), nullptr, nullptr));
  EXPECT_EQ(std::string(mid->get_child(0)->get_symbol()->name), "._arr_zero_" + S->to_str());
  EXPECT_EQ(mc->get_base_array_value(tm.get_array_type(I, I))->get_child(0), tm.make_number(0));
  // One accepted model, one rebuild.
  int before = la().models;
  EXPECT_FALSE(mc->compute());
  m->boolean_model_found();
  EXPECT_TRUE(mc->compute());
  EXPECT_FALSE(mc->compute());
  EXPECT_EQ(la().models, before + 1);
  EXPECT_TRUE(m->is_enabled(TheoryManager::ARR));
}

// A chain whose head has no split is refused whole, and the steps split
// before it hand back their references (they held the step proofs past
// the refusal).
TEST_F(Combination, ARefusedHeadSplitReleasesTheSplitSteps)
{
  struct Plain : TheoryEq {
    Plain(const Term* a, const Term* b) : TheoryEq(a, b) {}
    bool explain(std::vector<TheoryLit>&, dpll::proof::TheoryProof** p) override
    {
      if (p) *p = nullptr;
      return false;
    }
    TheoryEq* new_copy() const override { return new Plain(*this); }
    void destroy() override { delete this; }
  };
  make();
  zolv_test::TableGroups groups;
  m->set_classifier(&groups);
  zolv_test::TableClassifier cls;
  auto* step = new proof::Proof();
  auto* head = new proof::Proof();
  la().unsplittable.insert(head);
  auto* chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(&la(), head));
  chain->add_to_chain(new Plain(x, y), new dpll::proof::TheoryProof(&la(), step));
  auto* lemma = new dpll::proof::TheoryProof(&la(), chain);
  itp::EqItpMap map(&tm);
  std::string refusal;
  try {
    m->split_mixed_proof(&cls, lemma, map);
  } catch (const Exception& e) {
    refusal = e.what();
  }
  EXPECT_EQ(refusal, "LA: no split");
  EXPECT_EQ(step->get_refcount(), 1);
  EXPECT_EQ(head->get_refcount(), 1);
  // Splittable, the chain's parts hold a reference each.
  la().unsplittable.clear();
  auto [a, b] = m->split_mixed_proof(&cls, lemma, map);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(step->get_refcount(), 2);
  dpll::proof::release(a);
  EXPECT_EQ(step->get_refcount(), 1);
  lemma->decr_ref();
}

}  // namespace
}  // namespace zolv
