// The back ends and their registry, the CNF managers checked by evaluating
// the graph under every input assignment (two- and three-valued), and the
// term-level abstractor's copies.
#include <gtest/gtest.h>
#include <array>

#include <random>
#include <type_traits>

#include "unit/zolv/sweep_seed.h"
#include "zolv/ic3/cnfmanager.h"
#include "zolv/ic3/ic3zolvsolver.h"
#include "zolv/ic3/smtabstractor.h"
#include "zolv/rewriting/stdtermsimplifier.h"

using namespace zolv;
using namespace zolv::ic3;

namespace {

struct Fixture {
  Fixture() : simpl(&tm), model(&tm)
  {
    tm.set_simplifier(&simpl);
    tm.enable_simplifications(true);
  }
  ~Fixture()
  {
    tm.enable_simplifications(false);
    tm.set_simplifier(nullptr);
  }
  const Term* var(const char* n, const DataType* t) { return tm.make_constant(tm.make_symbol(n, t)); }
  // A state variable a (Real), a Boolean state variable b, a Real input i.
  void load()
  {
    a = var("a", tm.get_real_type());
    a1 = var("a.next", tm.get_real_type());
    b = var("b", tm.get_bool_type());
    b1 = var("b.next", tm.get_bool_type());
    i = var("i", tm.get_real_type());
    const Term* three = tm.make_number(3);
    atom = tm.make_leq(a, three);
    model.init_from_smt2({{a, a1}, {b, b1}}, tm.make_and(atom, b),
                         tm.make_equal(a1, tm.make_plus(a, i)), {{atom, Property::INVARIANT}});
    options.update_options(model.get_features());
  }
  TermManager tm;
  StdTermSimplifier simpl;
  SmtModelManager model;
  OptionsManager options;
  const Term *a = nullptr, *a1 = nullptr, *b = nullptr, *b1 = nullptr, *i = nullptr, *atom = nullptr;
};

// Forwards to a real back end and records what it is given.
class Recorder : public IC3SatSolver {
 public:
  explicit Recorder(IC3SatSolver* s) : inner(s) {}
  SatLit new_var() override { return ++vars, inner->new_var(); }
  const void* add_clause(const std::vector<SatLit>& l) override
  {
    clauses.push_back(l);
    return inner->add_clause(l);
  }
  using IC3SatSolver::add_clause;
  bool solve(const std::vector<SatLit>& a) override { return inner->solve(a); }
  lbool get_model_value(SatLit l) override { return inner->get_model_value(l); }
  void get_model(std::vector<SatLit>& o) override { inner->get_model(o); }
  void get_unsat_core(hsh::HashSet<SatLit>& s) override { inner->get_unsat_core(s); }
  void set_important_var(int v, bool y) override { inner->set_important_var(v, y); }
  void set_polarity_hint(int v, lbool x) override { inner->set_polarity_hint(v, x); }
  void set_decision_var(int v, bool y) override { inner->set_decision_var(v, y); }
  void reset_heuristics() override { inner->reset_heuristics(); }
  void begin_temp_clauses() override { inner->begin_temp_clauses(); }
  void end_temp_clauses() override { inner->end_temp_clauses(); }
  void begin_perm_clauses() override { inner->begin_perm_clauses(); }
  void end_perm_clauses() override { inner->end_perm_clauses(); }
  void begin_gc_clauses(SatLit a) override { inner->begin_gc_clauses(a); }
  const void* gc_mark_clause(const void* h, const std::vector<SatLit>* l, bool k) override
  {
    return inner->gc_mark_clause(h, l, k);
  }
  SatLit end_gc_clauses() override { return inner->end_gc_clauses(); }

  std::unique_ptr<IC3SatSolver> inner;
  std::vector<std::vector<SatLit>> clauses;
  int vars = 0;
};

// Values of graph edges under an input assignment, computed here: 0, 1 or
// 2 (unknown); iterative over the cone.
int eval(Expr root, const std::map<int, int>& inputs)
{
  std::map<Expr, int> val;
  std::vector<Expr> stack{root & ~Expr(1)};
  auto of = [&](Expr e) {
    int v = val.at(e & ~Expr(1));
    return (e & 1) && v != 2 ? 1 - v : v;
  };
  while (!stack.empty()) {
    Expr n = stack.back();
    if (val.count(n)) {
      stack.pop_back();
      continue;
    }
    const Aig_* node = AigManager::aig_node(n);
    if (!node->right) {
      int idx = AigManager::aig_var_index(n);
      val[n] = idx == 0 ? 1 : inputs.at(idx);
      stack.pop_back();
      continue;
    }
    Expr l = node->left & ~Expr(1), r = node->right & ~Expr(1);
    if (!val.count(l) || !val.count(r)) {
      if (!val.count(l)) stack.push_back(l);
      if (!val.count(r)) stack.push_back(r);
      continue;
    }
    int x = of(node->left), y = of(node->right);
    val[n] = (x == 0 || y == 0) ? 0 : (x == 1 && y == 1) ? 1 : 2;
    stack.pop_back();
  }
  return of(root);
}

std::vector<Expr> random_graph(AigManager* aig, std::mt19937& rng, int inputs, int gates)
{
  std::vector<Expr> edges;
  for (int v = 1; v <= inputs; ++v) edges.push_back(aig->aig_var(v));
  for (int g = 0; g < gates; ++g) {
    Expr x = edges[rng() % edges.size()] ^ (rng() & 1), y = edges[rng() % edges.size()] ^ (rng() & 1);
    edges.push_back(aig->aig_and(x, y) ^ (rng() & 1));
  }
  return edges;
}

}  // namespace

TEST(Ic3Backend, RegistryAndDpllBackEnd)
{
  EXPECT_NE(IC3SolverFactory::get("zolvane"), nullptr);
  EXPECT_NE(IC3SolverFactory::get("zolvane-smt"), nullptr);
  EXPECT_NE(IC3SolverFactory::get("zolvane-smt-model"), IC3SolverFactory::get("zolvane-smt"));
  EXPECT_EQ(IC3SolverFactory::get("Zolvane"), nullptr);
  EXPECT_EQ(IC3SolverFactory::get(""), nullptr);
  EXPECT_EQ(IC3SolverFactory::get("rimsat"), nullptr);

  Fixture f;
  f.load();
  std::unique_ptr<IC3SatSolver> s(IC3SolverFactory::get("zolvane")->new_satsolver(&f.model, &f.options, false));
  IC3ZolvSolver* z = static_cast<IC3ZolvSolver*>(s.get());
  const SatLit a = s->new_var(), b = s->new_var(), c = s->new_var();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  static_assert(std::is_void_v<decltype(s->add_clause(SatLit(1)))>);
  // SatLit -1 is engine literal 1 (variable 0 negated), 2 is literal 2.
  s->add_clause(-a);
  ASSERT_TRUE(s->solve({b}));
  EXPECT_EQ(z->engine()->get_model_value(0), l_False);
  EXPECT_EQ(z->engine()->get_model_value(1), l_True);
  EXPECT_EQ(s->get_model_value(-a), l_True);
  // Only assigned variables are listed by the model.
  std::vector<SatLit> m;
  s->get_model(m);
  for (SatLit l : m) EXPECT_EQ(s->get_model_value(l), l_True);

  // A stored clause has a handle; garbage collection removes it.
  const void* h = s->add_clause(b, c);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(s->solve({-b, -c}));
  EXPECT_EQ(s->gc_mark_clause(nullptr, nullptr, false), nullptr);
  EXPECT_EQ(s->end_gc_clauses(), satLit_Undef);
  EXPECT_FALSE(s->solve({-b, -c}));
  s->begin_gc_clauses(0);
  EXPECT_EQ(s->gc_mark_clause(h, nullptr, false), h);
  EXPECT_EQ(s->end_gc_clauses(), satLit_Undef);
  EXPECT_TRUE(s->solve({-b, -c}));

  // A temporary group's clauses go when it ends.
  s->begin_temp_clauses();
  s->add_clause(-b);
  EXPECT_FALSE(s->solve({b}));
  s->end_temp_clauses();
  EXPECT_TRUE(s->solve({b}));
  // A permanent section inside a group survives the group.
  s->begin_temp_clauses();
  s->begin_perm_clauses();
  s->add_clause(-c);
  s->end_perm_clauses();
  s->end_temp_clauses();
  EXPECT_FALSE(s->solve({c}));

  // The core keeps what the set held.
  hsh::HashSet<SatLit> core;
  core.insert(99);
  EXPECT_FALSE(s->solve({b, c}));
  s->get_unsat_core(core);
  EXPECT_TRUE(core.find(99) != core.end());
  EXPECT_TRUE(core.find(-c) != core.end());
  EXPECT_TRUE(core.find(-b) == core.end());
  // solve_approx with limit 0 is solve.
  EXPECT_EQ(s->solve_approx({b}, 0), l_True);
  EXPECT_EQ(s->solve_approx({c}, 0), l_False);
  EXPECT_TRUE(s->add_preferred_for_branching(b));

  // No theory support in the Boolean flavour.
  IC3SmtSolver* bs = static_cast<IC3SmtSolver*>(s.get());
  EXPECT_EQ(bs->proxy_var(f.atom, true), 0);
  EXPECT_EQ(bs->proxy_term(1), nullptr);

  // Theory models: forced on by the "-model" flavour, as configured (off)
  // by the other.
  std::unique_ptr<IC3SmtSolver> withm(static_cast<IC3SmtSolver*>(
      IC3SolverFactory::get("zolvane-smt-model")->new_satsolver(&f.model, &f.options, false)));
  std::unique_ptr<IC3SmtSolver> without(
      static_cast<IC3SmtSolver*>(IC3SolverFactory::get("zolvane-smt")->new_satsolver(&f.model, &f.options, false)));
  ASSERT_FALSE(f.options.zolvaneopts(OptionsManager::ZOLVANE_SOLVER)->config.model_generation);
  SatLit p = withm->proxy_var(f.atom, true);
  ASSERT_GT(p, 0);
  EXPECT_EQ(withm->proxy_term(p), f.atom);
  EXPECT_EQ(withm->proxy_var(f.atom, false), p);
  ASSERT_TRUE(withm->solve({-p}));
  EXPECT_EQ(withm->get_smt_model_value(f.a), nullptr);
  EXPECT_TRUE(withm->build_smt_model());
  // a <= 3 is false: a's value is above 3.
  const Term* va = withm->get_smt_model_value(f.a);
  ASSERT_NE(va, nullptr);
  EXPECT_EQ(f.tm.make_leq(va, f.tm.make_number(3)), f.tm.make_false());
  ASSERT_TRUE(without->solve({}));
  EXPECT_FALSE(without->build_smt_model());
}

// The bounded model checker's search settings reach only the main solver's
// copy made while the flag is up, and every value a section names wins;
// with proofs on, the preprocessor (which rewrites proved clauses) stays off.
TEST(Ic3Backend, BmcSearchSettingsYieldToTheUser)
{
  struct Case {
    std::vector<std::array<const char*, 3>> set;
    int mode, strategy, initial;
  };
  const std::vector<Case> cases = {
      {{}, 2, 1, 100},
      {{{"zolvane", "dpll.preprocessor.mode", "0"}, {"zolvane-solver", "dpll.restart_initial", "300"}}, 0, 1, 300},
      {{{"zolvane-solver", "dpll.restart_strategy", "3"}}, 2, 3, 100},
      {{{"zolvane-solver", "proof_generation", "true"}}, 0, 1, 100},
  };
  for (const Case& c : cases) {
    OptionsManager o;
    for (const auto& s : c.set) o.set_option(s[0], s[1], s[2]);
    o.update_options(0);
    const int plain_mode = o.zolvaneopts(OptionsManager::ZOLVANE_SOLVER)->config.dpll.preprocessor.mode;
    const double plain_random = o.zolvaneopts(OptionsManager::ZOLVANE_SOLVER)->config.dpll.branching_random_frequency;
    o.bmc_search = true;
    const Configuration::Dpll& d = o.zolvaneopts(OptionsManager::ZOLVANE_SOLVER)->config.dpll;
    SCOPED_TRACE(c.set.size());
    EXPECT_EQ(d.preprocessor.mode, c.mode);
    EXPECT_EQ(d.restart_strategy, c.strategy);
    EXPECT_EQ(d.restart_initial, c.initial);
    EXPECT_EQ(d.branching_random_frequency, plain_random);
    EXPECT_EQ(o.zolvaneopts(OptionsManager::ZOLVANE_DUALRAIL)->config.dpll.preprocessor.mode, 0);
    o.bmc_search = false;
    EXPECT_EQ(o.zolvaneopts(OptionsManager::ZOLVANE_SOLVER)->config.dpll.preprocessor.mode, plain_mode);
  }
}

TEST(Ic3Backend, CnfManagersByEvaluation)
{
  Fixture f;
  f.load();
  AigManager* aig = f.model.get_aig_manager();
  std::mt19937 rng(zolv_test::sweep_seed(5));
  for (int round = 0; round < 6; ++round) {
    const int n = round < 3 ? 3 + round : 10;
    std::vector<Expr> edges = random_graph(aig, rng, n, 30);
    // Ordinary: every edge's literal takes the graph's value.
    auto* rec = new Recorder(IC3SolverFactory::get("zolvane")->new_satsolver(&f.model, &f.options, false));
    std::unique_ptr<IC3SatSolver> owner(rec);
    {
      CnfManager cnf(&f.model, rec, false);
      EXPECT_EQ(cnf.lookup(aig->aig_true()), 1);
      EXPECT_EQ(cnf.lookup(aig->aig_false()), -1);
      std::vector<SatLit> lits;
      for (Expr e : edges) lits.push_back(cnf.clausify(e));
      // Translated edges add nothing again.
      const std::size_t clauses = rec->clauses.size();
      const int vars = rec->vars;
      for (std::size_t k = 0; k < edges.size(); ++k) EXPECT_EQ(cnf.clausify(edges[k]), lits[k]);
      EXPECT_EQ(cnf.clausify(AigManager::aig_not(edges.back())), -lits.back());
      EXPECT_EQ(rec->clauses.size(), clauses);
      EXPECT_EQ(rec->vars, vars);
      const unsigned limit = n <= 6 ? (1u << n) : 64;
      for (unsigned bits = 0; bits < limit; ++bits) {
        const unsigned asg = n <= 6 ? bits : static_cast<unsigned>(rng());
        std::map<int, int> in;
        std::vector<SatLit> assume;
        for (int v = 1; v <= n; ++v) {
          in[v] = (asg >> (v - 1)) & 1;
          assume.push_back(in[v] ? lits[static_cast<std::size_t>(v - 1)] : -lits[static_cast<std::size_t>(v - 1)]);
        }
        ASSERT_TRUE(rec->solve(assume));
        for (std::size_t k = 0; k < edges.size(); ++k)
          ASSERT_EQ(rec->get_model_value(lits[k]), eval(edges[k], in) ? l_True : l_False) << k;
      }
    }
    if (n > 5) continue;
    // Dual rail: the two rails give the three-valued value.
    auto* drec = new Recorder(IC3SolverFactory::get("zolvane")->new_satsolver(&f.model, &f.options, true));
    std::unique_ptr<IC3SatSolver> downer(drec);
    CnfManager dr(&f.model, drec, true);
    EXPECT_EQ(dr.lookup(aig->aig_true()), 1);
    EXPECT_EQ(dr.lookup(aig->aig_false()), 2);
    std::vector<SatLit> t, fl;
    for (Expr e : edges) {
      const int before = drec->vars;
      const std::size_t cbefore = drec->clauses.size();
      t.push_back(dr.clausify(e));
      fl.push_back(dr.clausify(AigManager::aig_not(e)));
      // Each label is two variables and one binary clause (-a, -a - 1).
      int labels = 0;
      for (std::size_t c = cbefore; c < drec->clauses.size(); ++c) {
        const auto& cl = drec->clauses[c];
        if (cl.size() == 2 && cl[0] < 0 && cl[1] == cl[0] - 1) ++labels;
      }
      EXPECT_EQ(2 * labels, drec->vars - before);
    }
    unsigned total = 1;
    for (int v = 0; v < n; ++v) total *= 3;
    for (unsigned code = 0; code < total; ++code) {
      std::map<int, int> in;
      std::vector<SatLit> assume;
      unsigned c = code;
      for (int v = 1; v <= n; ++v, c /= 3) {
        in[v] = static_cast<int>(c % 3);
        const SatLit r = t[static_cast<std::size_t>(v - 1)];
        assume.push_back(in[v] == 1 ? r : -r);
        assume.push_back(in[v] == 0 ? r + 1 : -(r + 1));
      }
      ASSERT_TRUE(drec->solve(assume));
      for (std::size_t k = 0; k < edges.size(); ++k) {
        const int want = eval(edges[k], in);
        ASSERT_EQ(drec->get_model_value(t[k]), want == 1 ? l_True : l_False) << k;
        ASSERT_EQ(drec->get_model_value(fl[k]), want == 0 ? l_True : l_False) << k;
      }
    }
  }
}

TEST(Ic3Backend, TheoryCnfManagerUsesProxies)
{
  Fixture f;
  f.load();
  IC3SolverFactory* fac = IC3SolverFactory::get("zolvane-smt");
  std::unique_ptr<IC3SatSolver> s(fac->new_satsolver(&f.model, &f.options, false));
  std::unique_ptr<CnfManager> cnf(fac->new_cnfmanager(&f.model, s.get(), false));
  ASSERT_NE(dynamic_cast<SmtCnfManager*>(cnf.get()), nullptr);
  IC3SmtSolver* smt = static_cast<IC3SmtSolver*>(s.get());
  const SatLit l = cnf->clausify(f.model.expr(f.atom));
  EXPECT_EQ(l, smt->proxy_var(f.atom, true));
  EXPECT_EQ(smt->proxy_term(l), f.atom);
  // The theory decides: a <= 3 and a >= 5 clash.
  const SatLit m = cnf->clausify(f.model.expr(f.tm.make_leq(f.tm.make_number(5), f.a)));
  EXPECT_FALSE(s->solve({l, m}));
  EXPECT_TRUE(s->solve({l, -m}));
  // The dual-rail CNF manager of a theory factory is the plain one.
  std::unique_ptr<IC3SatSolver> d(fac->new_satsolver(&f.model, &f.options, true));
  std::unique_ptr<CnfManager> dcnf(fac->new_cnfmanager(&f.model, d.get(), true));
  EXPECT_EQ(dynamic_cast<SmtCnfManager*>(dcnf.get()), nullptr);
  EXPECT_TRUE(dcnf->dual_rail());
}

TEST(Ic3Backend, AbstractorCopies)
{
  Fixture f;
  f.load();
  SmtAbstractor abs(&f.model, false);
  AigManager* aig = f.model.get_aig_manager();
  auto named = [&](const Term* t) { return std::string(t->get_symbol()->name); };
  // Step copies, and next-state copies one step later.
  const Expr at = f.model.expr(f.atom);
  const Expr t0 = abs.at_time(at, 0), t1 = abs.at_time(at, 1);
  EXPECT_NE(t0, t1);
  EXPECT_EQ(abs.at_time(AigManager::aig_not(at), 0), AigManager::aig_not(t0));
  EXPECT_EQ(named(abs.get_timed_var(f.a, 0)), "a.at0");
  EXPECT_EQ(f.model.term(t0), f.tm.make_leq(abs.get_timed_var(f.a, 0), f.tm.make_number(3)));
  const Expr next_atom = f.model.expr(f.tm.make_leq(f.a1, f.tm.make_number(3)));
  EXPECT_EQ(abs.at_time(next_atom, 0), t1);
  EXPECT_EQ(abs.untime(abs.at_time(next_atom, 3)), at);
  // Inputs get one copy per step.
  const Expr in = f.model.expr(f.tm.make_leq(f.i, f.tm.make_number(0)));
  EXPECT_NE(abs.at_time(in, 0), abs.at_time(in, 1));
  // Nothing made by asking.
  EXPECT_EQ(abs.get_timed(f.a, 5), nullptr);
  EXPECT_EQ(abs.get_timed(f.a, 5), nullptr);
  const Term* a5 = abs.get_timed_var(f.a, 5);
  EXPECT_EQ(abs.get_timed(f.a, 5), a5);
  EXPECT_EQ(abs.get_untimed(a5), f.a);
  // Abstract copies come in pairs; their step copies are named on.
  EXPECT_EQ(abs.get_abstract(f.a, false), nullptr);
  const Expr ac = abs.abstract(at, false);
  auto pair = abs.get_abstract_var(f.a, true);
  EXPECT_EQ(named(pair.second.first), "a.acur");
  EXPECT_EQ(named(pair.first), "a.anext");
  EXPECT_EQ(abs.theory_abstract_next(pair.second.first), pair.first);
  EXPECT_TRUE(abs.is_theory_abstract_nextstatevar(pair.first));
  EXPECT_EQ(named(abs.get_timed_var(pair.second.first, 3)), "a.acur.at3");
  EXPECT_EQ(abs.abstract(AigManager::aig_not(at), false), AigManager::aig_not(ac));
  EXPECT_EQ(abs.abstract(in, false), in);
  EXPECT_EQ(abs.abstract(at, true), at);
  // The abstract next copy is timed as the step after its current copy.
  const Expr an = abs.abstract(next_atom, true);
  EXPECT_EQ(f.model.term(abs.at_time(an, 0)),
            f.tm.make_leq(abs.get_timed_var(pair.second.first, 1), f.tm.make_number(3)));
  // Untiming leaves a variable that is no step copy alone.
  EXPECT_EQ(abs.untime(at), at);
  // The constant is itself at every step.
  EXPECT_EQ(abs.at_time(aig->aig_false(), 4), aig->aig_false());
}

TEST(Ic3Backend, AbstractorTimesDeepChainsWithoutRecursion)
{
  Fixture f;
  f.load();
  SmtAbstractor abs(&f.model, false);
  AigManager* aig = f.model.get_aig_manager();
  // A chain of 100,000 and-nodes over three variables.
  const Expr v[3] = {f.model.expr(f.b), f.model.fresh_graph_var(), f.model.fresh_graph_var()};
  Expr chain = v[2];
  const std::uint64_t before = aig->num_nodes();
  for (int k = 0; k < 100000; ++k) chain = aig->aig_and(v[k % 3], AigManager::aig_not(chain));
  ASSERT_EQ(aig->num_nodes() - before, 100000u);
  const Expr t = abs.at_time(chain, 2);
  EXPECT_NE(t, chain);
  EXPECT_EQ(abs.untime(t), chain);
}

TEST(Ic3Backend, LeafOnlyBranchingGivesWholeModels)
{
  // Without decisions on gates, a satisfiable answer must still assign every
  // edge the graph's value under the leaves the model gives (both rails in
  // dual rail), and the answer must match enumeration over the leaves.
  Fixture f;
  f.load();
  AigManager* aig = f.model.get_aig_manager();
  std::mt19937 rng(zolv_test::sweep_seed(11));
  for (int round = 0; round < 8; ++round) {
    const int n = 3 + round % 4;
    std::vector<Expr> edges = random_graph(aig, rng, n, 25);
    for (int dual = 0; dual < 2; ++dual) {
      SCOPED_TRACE(dual ? "dual rail" : "single rail");
      std::unique_ptr<IC3SatSolver> s(
          IC3SolverFactory::get("zolvane")->new_satsolver(&f.model, &f.options, dual != 0));
      CnfManager cnf(&f.model, s.get(), dual != 0);
      cnf.set_gate_decisions(false);
      std::vector<SatLit> lits;
      for (Expr e : edges) lits.push_back(cnf.clausify(e));
      // Leaf values read from a model: 0, 1, or 2 (unknown, dual rail only).
      auto leaf_values = [&](std::map<int, int>& in) {
        for (int v = 1; v <= n; ++v) {
          const SatLit t = lits[static_cast<std::size_t>(v - 1)];
          if (!dual) {
            in[v] = s->get_model_value(t) == l_True ? 1 : 0;
          } else {
            const bool tt = s->get_model_value(t) == l_True, ff = s->get_model_value(t + 1) == l_True;
            in[v] = tt ? 1 : ff ? 0 : 2;
          }
        }
      };
      for (std::size_t k = static_cast<std::size_t>(n); k < edges.size(); k += 3) {
        for (int want = 0; want < 2; ++want) {
          bool possible = false;
          for (unsigned bits = 0; bits < (1u << n); ++bits) {
            std::map<int, int> in;
            for (int v = 1; v <= n; ++v) in[v] = (bits >> (v - 1)) & 1;
            possible = possible || eval(edges[k], in) == want;
          }
          // Single rail: the edge's literal (or its negation); dual rail:
          // the rail that says the edge has the wanted value.
          SatLit goal;
          if (!dual)
            goal = want ? lits[k] : -lits[k];
          else
            goal = cnf.clausify(want ? edges[k] : AigManager::aig_not(edges[k]));
          const bool sat = s->solve({goal});
          // Three-valued values are not needed for satisfiability: a rail
          // set true implies a Boolean completion with that value.
          EXPECT_EQ(sat, possible) << "edge " << k << " value " << want;
          if (!sat) continue;
          std::map<int, int> in;
          leaf_values(in);
          for (std::size_t j = 0; j < edges.size(); ++j) {
            const int v = eval(edges[j], in);
            if (!dual) {
              ASSERT_EQ(s->get_model_value(lits[j]), v ? l_True : l_False) << j;
            } else {
              const SatLit t = cnf.lookup(edges[j]), fr = cnf.lookup(AigManager::aig_not(edges[j]));
              ASSERT_EQ(s->get_model_value(t), v == 1 ? l_True : l_False) << j;
              ASSERT_EQ(s->get_model_value(fr), v == 0 ? l_True : l_False) << j;
            }
          }
        }
      }
    }
  }
}
