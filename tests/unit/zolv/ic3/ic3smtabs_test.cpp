// IC3 with implicit predicate abstraction (mode 1 on term-level systems):
// the annotated fixtures of data/ under the option table, every "holds"
// re-checked by z3 as an inductive invariant of the fixture's own
// (untransformed) system and every "violated" trace replayed by z3 over
// the unrolling, verdicts against mode 0 and z3's Horn engine; the
// refiners, the engine's modules and the model transformations one call
// at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "unit/zolv/ic3/ic3_support.h"
#include "unit/zolv/ic3/ic3smt_check.h"
#include "zolv/ic3/ic3smtabs.h"
#include "zolv/ic3/zolvic3_internal.h"
#include "zolv/terms/aigmanager.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"

using namespace ic3_test;
using namespace ic3smt_check;
using namespace zolv;
using namespace zolv::ic3;

namespace {

std::string data_dir()
{
  const std::string f = __FILE__;
  for (const std::string& d : {std::string("data"), f.substr(0, f.rfind('/')) + "/data"})
    if (std::ifstream(d + "/counter_safe.smt2")) return d;
  return "data";
}

System read_system(const std::string& name) { return read_system_file(data_dir() + "/" + name, name); }

const char* k_arith[] = {"counter_safe.smt2", "counter_unsafe.smt2", "two_vars.smt2", "real_accumulator.smt2",
                         "mixed_bool.smt2",   "input_step.smt2",     "even_steps.smt2"};
// Uninterpreted functions and bit-vectors refine through their own
// interpolants and must answer.
const char* k_theories[] = {"uf_store.smt2", "bv_counter.smt2"};
// Arrays have no interpolator yet: a refinement ends with "refinement
// failure" or the environment's error, never a wrong verdict.
const char* k_rich[] = {"array_buffer.smt2"};

struct Row {
  const char* name;
  std::vector<std::pair<std::string, std::string>> opts;
  bool user_preds = false;
  bool by_default = false;
};

const std::vector<Row>& option_rows()
{
  static const std::vector<Row> rows = {
      {"defaults", {}, false, true},
      {"forward", {{"ic3ipa.refinement_mode", "1"}}},
      {"backward", {{"ic3ipa.refinement_mode", "2"}}},
      {"no minimize", {{"ic3ipa.refine_minimize_preds", "false"}}},
      {"no trace", {{"ic3ipa.refine_consider_trace", "false"}}},
      {"max init 3", {{"ic3ipa.max_init_preds", "3"}}},
      {"max init -1", {{"ic3ipa.max_init_preds", "-1"}}},
      {"reset", {{"ic3ipa.add_initial_reset", "true"}}, false, true},
      {"simple", {{"ic3ipa.make_simple_property", "true"}}, false, true},
      {"reset simple", {{"ic3ipa.add_initial_reset", "true"}, {"ic3ipa.make_simple_property", "true"}}},
      {"user preds", {}, true},
  };
  return rows;
}

// Every atom of init as a user predicate.
void add_user_predicates(Env& e, Handle& h)
{
  zolv_term init = zolv_ic3_get_init(h);
  const zolv_type b = zolv_get_bool_type(e.env);
  bool any = false;
  for (std::size_t i = 0, n = zolv_term_arity(init); i < n; ++i) {
    zolv_term a = zolv_term_get_arg(init, i);
    if (zolv_term_get_type(a).repr != b.repr) continue;
    zolv_ic3_add_predicate(h, a);
    any = true;
  }
  if (!any) zolv_ic3_add_predicate(h, init);
}

// Proves every expected property of a fixture under a row; checks every
// answer by z3 on a second, untouched handle of the same file.
void run_fixture(const System& s, const Row& row, bool rich, std::map<std::string, std::string>* notes)
{
  Env e;
  Handle plain(e);
  ASSERT_EQ(zolv_ic3_from_smtlib2(plain, s.text.c_str()), 0) << s.name;
  for (auto& [p, want] : s.expect) {
    const std::string where = s.name + " property " + std::to_string(p) + " [" + row.name + "]";
    // A handle per prove: the transformations change the model in place.
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << where << ": " << h.error();
    for (auto& [k, v] : row.opts) ASSERT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << k << h.error();
    if (row.user_preds) add_user_predicates(e, h);
    ASSERT_EQ(zolv_ic3_init(h, 1), 0) << where << ": " << h.error();
    Outcome o = run(e, h, p);
    if (rich && (o.rc == -5 || o.rc == -1)) {
      (*notes)[s.name + " [" + row.name + "]"] = o.error;
      continue;
    }
    ASSERT_EQ(o.rc, want) << where << ": " << o.error;
    check_answer(e, plain, s, p, o, where);
    for (const char* k : {"num_predicates", "num_refinements", "refinement_time"})
      EXPECT_TRUE(o.stats.count(k)) << where << " " << k;
  }
}

}  // namespace

TEST(Ic3SmtAbs, FixturesUnderTheOptionTableCheckedByZ3)
{
  std::map<std::string, std::string> notes;
  for (const Row& row : option_rows()) {
    if (!row.by_default && !std::getenv("QORVY_SWEEPS")) continue;
    for (const char* name : k_arith) run_fixture(read_system(name), row, false, &notes);
    for (const char* name : k_theories) run_fixture(read_system(name), row, false, &notes);
    for (const char* name : k_rich) run_fixture(read_system(name), row, true, &notes);
  }
  for (auto& [n, why] : notes) std::printf("note: %s ended with: %s\n", n.c_str(), why.c_str());
}

TEST(Ic3SmtAbs, VerdictsEqualModeZeroAndZ3Horn)
{
  for (const char* name : k_arith) {
    const System s = read_system(name);
    Env e;
    Handle h0(e), h1(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h0, s.text.c_str()), 0);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h1, s.text.c_str()), 0);
    ASSERT_EQ(zolv_ic3_init(h0, 0), 0) << h0.error();
    ASSERT_EQ(zolv_ic3_init(h1, 1), 0) << h1.error();
    for (auto& [p, want] : s.expect) {
      const std::string where = s.name + " property " + std::to_string(p);
      const int r0 = zolv_ic3_prove(h0, p), r1 = zolv_ic3_prove(h1, p);
      EXPECT_EQ(r1, r0) << where << ": " << h1.error();
      EXPECT_EQ(r1, want) << where;
      if (!have_z3()) continue;
      Z3Form f = z3_form(e, h0, s);
      std::vector<std::string> horn = z3_horn(horn_script(s, f, p));
      ASSERT_EQ(horn.size(), 1u) << where;
      if (horn[0] == "sat" || horn[0] == "unsat") {
        EXPECT_EQ(horn[0], r1 == 0 ? "sat" : "unsat") << where;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Modules one call at a time, on an engine built over a handle's model.

namespace {

struct AbsEngine {
  Env e;
  Handle h{e};
  std::unique_ptr<IC3SmtAbs> engine;

  explicit AbsEngine(const std::string& script, const std::vector<std::pair<std::string, std::string>>& opts = {})
  {
    EXPECT_EQ(zolv_ic3_from_smtlib2(h, script.c_str()), 0) << h.error();
    for (auto& [k, v] : opts) EXPECT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << h.error();
    EXPECT_EQ(zolv_ic3_init(h, 1), 0) << h.error();
    engine = std::make_unique<IC3SmtAbs>(&handle_logger(h), &model(), &handle_options(h));
  }
  SmtModelManager& model() { return handle_model(h); }
  TermManager* tm() { return model().get_term_manager(); }
  const Term* var(const std::string& name)
  {
    for (auto* list : {&model().theory_statevars, &model().theory_inputs})
      for (const Term* t : *list)
        if (name == t->get_symbol()->name) return t;
    ADD_FAILURE() << "no variable " << name;
    return nullptr;
  }
  Expr leq(const Term* a, int n) { return model().expr(tm()->make_leq(a, tm()->make_number(n))); }
  Expr geq(const Term* a, int n) { return model().expr(tm()->make_leq(tm()->make_number(n), a)); }
  Expr eqn(const Term* a, int n) { return model().expr(tm()->make_equal(a, tm()->make_number(n))); }
  std::vector<std::string> statevar_names()
  {
    std::vector<std::string> r;
    for (const Term* t : model().theory_statevars) r.push_back(t->get_symbol()->name);
    return r;
  }
};

const char* kStep =
    "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
    "(assert (! (= x 0) :init true))"
    "(assert (! (= x.next (+ x 1)) :trans true))"
    "(assert (! (<= x 100) :invar-property 0))";

const char* kTwoAtoms =
    "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
    "(declare-fun y () Int)(declare-fun y.next () Int)(define-fun sy () Int (! y :next y.next))"
    "(assert (! (and (= x 0) (= y 0)) :init true))"
    "(assert (! (and (= x.next (+ x 1)) (= y.next y)) :trans true))"
    "(assert (! (and (<= 0 x) (<= y 0)) :invar-property 0))";

// The engine's system in a model of its own, with no translator of the
// interface on its chain.
std::unique_ptr<SmtModelManager> bare_model(AbsEngine& en)
{
  SmtModelManager& m = en.model();
  auto r = std::make_unique<SmtModelManager>(en.tm());
  TermMap next;
  for (std::size_t i = 0; i < m.theory_statevars.size(); ++i) next[m.theory_statevars[i]] = m.theory_nextstatevars[i];
  std::vector<TermProperty> props;
  for (const Property& p : m.properties()) props.push_back({m.term(p.expr), p.prop_kind});
  r->init_from_smt2(next, m.term(m.init_relation()), m.term(m.trans_relation()), props);
  return r;
}

bool has_name(const std::vector<std::string>& v, const std::string& n)
{
  return std::find(v.begin(), v.end(), n) != v.end();
}

}  // namespace

TEST(Ic3SmtAbs, PreparationTransformsOnlyWhenAsked)
{
  struct Case {
    std::vector<std::pair<std::string, std::string>> opts;
    bool simple, reset;
  };
  const std::vector<Case> cases = {
      {{}, false, false},
      // 2 + 2 atoms exceed 3; the init's 2 do not.
      {{{"ic3ipa.max_init_preds", "3"}}, true, false},
      {{{"ic3ipa.max_init_preds", "1"}}, true, true},
      {{{"ic3ipa.max_init_preds", "-1"}, {"ic3ipa.add_initial_reset", "true"}}, false, true},
      {{{"ic3ipa.make_simple_property", "true"}}, true, false},
  };
  for (const Case& c : cases) {
    AbsEngine en(kTwoAtoms, c.opts);
    const std::size_t before = en.model().theory_statevars.size();
    en.engine->get_core().initialize(0);
    const std::vector<std::string> names = en.statevar_names();
    EXPECT_EQ(has_name(names, ".prop0"), c.simple) << ::testing::PrintToString(names);
    EXPECT_EQ(has_name(names, ".reset"), c.reset) << ::testing::PrintToString(names);
    EXPECT_EQ(names.size(), before + (c.simple ? 1 : 0) + (c.reset ? 1 : 0));
  }
}

TEST(Ic3SmtAbs, InitialPredicatesAndAtomCounts)
{
  {
    // Five atoms: ten predicates, one per back end, before any refinement.
    AbsEngine en(
        "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
        "(declare-fun y () Int)(declare-fun y.next () Int)(define-fun sy () Int (! y :next y.next))"
        "(declare-fun z () Int)(declare-fun z.next () Int)(define-fun sz () Int (! z :next z.next))"
        "(assert (! (and (= x 0) (= y 0) (= z 0)) :init true))"
        "(assert (! (and (= x.next x) (= y.next y) (= z.next z)) :trans true))"
        "(assert (! (and (<= x 5) (<= y 5)) :invar-property 0))");
    en.engine->get_core().initialize(0);
    EXPECT_EQ(en.engine->get_initializer().num_predicates, 10u);
    EXPECT_EQ(en.engine->get_initializer().known_predicates.size(), 5u);
    Stats st = en.engine->get_stats();
    bool found = false;
    for (auto& [k, v] : st)
      if (k == "num_predicates") found = v == "10";
    EXPECT_TRUE(found);
  }
  {
    AbsEngine en(
        "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
        "(declare-fun y () Int)(declare-fun y.next () Int)(define-fun sy () Int (! y :next y.next))"
        "(assert (! (= x 0) :init true))"
        "(assert (! (and (= x.next x) (= y.next y)) :trans true))"
        "(assert (! (and (> x 0) (< y 3)) :invar-property 0))");
    SmtModelManager& m = en.model();
    TermManager* tm = en.tm();
    const Term* x = en.var("x");
    const Term* y = en.var("y");
    // Atoms may come back normalised; compare sets of graph literals.
    hsh::HashSet<Expr> want;
    PredExtractor(&m, &want)(m.term(m.properties()[0].expr));
    PredExtractor(&m, &want)(m.term(m.init_relation()));
    ASSERT_EQ(want.size(), 3u);
    SmtAbstractor abs(&m, false);
    SmtItpAbsRefiner r(&abs, &handle_options(en.h));
    r.initialize(m.properties()[0].expr);
    const std::vector<Expr> first = *r.get_initial_predicates();
    ASSERT_EQ(first.size(), 3u);
    for (Expr p : first) EXPECT_TRUE(want.find(p) != want.end());
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end(), expr_lt));
    // A second call computes nothing.
    EXPECT_EQ(*r.get_initial_predicates(), first);
    EXPECT_EQ(r.get_all_predicates().size(), 3u);
    // A user predicate equal to an atom is taken again.
    SmtAbstractor abs2(&m, false);
    m.predicates = {m.term(first[0])};
    SmtItpAbsRefiner r2(&abs2, &handle_options(en.h));
    r2.initialize(m.properties()[0].expr);
    EXPECT_EQ(r2.get_initial_predicates()->size(), 4u);
    m.predicates.clear();
    // count_atoms: (a and b) or a has two atoms; true none.
    const Term* a = tm->make_leq(x, tm->make_number(1));
    const Term* b = tm->make_leq(y, tm->make_number(2));
    EXPECT_EQ(SmtAbsRefiner::count_atoms(&m, m.expr(tm->make_or(tm->make_and(a, b), a))), 2u);
    EXPECT_EQ(SmtAbsRefiner::count_atoms(&m, m.expr(tm->make_true())), 0u);
  }
}

TEST(Ic3SmtAbs, UserPredicatesAreChecked)
{
  struct Case {
    const char* pred;
    int rc;
  };
  // Not Boolean, over an input, a negated atom (taken as the atom), and
  // one equal to an atom of init.
  const std::vector<Case> cases = {{"x", -1}, {"(<= i 0)", -1}, {"(not (<= x 3))", 0}, {"(= x 0)", 0}};
  for (const Case& c : cases) {
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, "(declare-fun x () Int)(declare-fun x.next () Int)(declare-fun i () Int)"
                                       "(define-fun sx () Int (! x :next x.next))(assert (! (= x 0) :init true))"
                                       "(assert (! (= x.next (+ x (ite (< i 0) 0 1))) :trans true))"
                                       "(assert (! (<= 0 x) :invar-property 0))"),
              0)
        << h.error();
    ASSERT_EQ(zolv_ic3_add_predicate(h, e.term(c.pred)), 0);
    ASSERT_EQ(zolv_ic3_init(h, 1), 0) << h.error();
    const int rc = zolv_ic3_prove(h, 0);
    EXPECT_EQ(rc, c.rc) << c.pred << ": " << h.error();
    if (rc == -1) {
      EXPECT_NE(h.error().find("predicate is not a Boolean formula over state variables"), std::string::npos);
    }
  }
}

// Parity is no linear predicate: the refiner meets it as a congruence of
// an integer interpolant and takes it in floor form, and the back ends get
// the bounds that define each floor. A user's parity predicate (a floor
// through mod) proves the system with no refinement; without the bounds
// the floor is a free integer and the same abstract counterexample comes
// back. Every invariant is re-checked by z3.
TEST(Ic3SmtAbs, ParityThroughFloorPredicates)
{
  const System s = read_system("even_steps.smt2");
  for (const char* pred : {"", "(= (mod x 2) 0)"}) {
    const std::string where = std::string("even_steps with user predicate '") + pred + "'";
    Env e;
    Handle plain(e), h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(plain, s.text.c_str()), 0);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0);
    if (*pred) {
      ASSERT_EQ(zolv_ic3_add_predicate(h, e.term(pred)), 0) << h.error();
    }
    ASSERT_EQ(zolv_ic3_init(h, 1), 0) << h.error();
    const Outcome o = run(e, h, 0);
    ASSERT_EQ(o.rc, 0) << where << ": " << o.error;
    check_answer(e, plain, s, 0, o, where);
    bool floor = false;
    for (const auto& clause : o.witness)
      for (const std::string& l : clause) floor = floor || l.find("to_int") != std::string::npos;
    EXPECT_TRUE(floor) << where << ": the invariant needs the parity of x";
    if (*pred) {
      EXPECT_EQ(o.stats.at("num_refinements"), "0") << where;
    }
  }
}

// The floor form of a congruence means the congruence (z3 finds no x
// telling them apart), and each of its floors gets its two bounds once.
TEST(Ic3SmtAbs, CongruenceFloorFormAndItsBounds)
{
  AbsEngine en(kStep);
  SmtModelManager& m = en.model();
  TermManager* tm = en.tm();
  const Term* x = en.var("x");
  auto text = [&](const Term* t) { return sm(en.e, zolv_term{const_cast<Term*>(t)}); };
  for (long k : {2L, 3L, 7L})
    for (int b : {0, 1, -4}) {
      const std::string where = "x = " + std::to_string(b) + " mod " + std::to_string(k);
      const Term* c = tm->make_int_modular_congruence(QNumber(k), x, tm->make_number(b));
      const Term* f = m.congruence_as_floor(c);
      ASSERT_TRUE(tm->is_atom(f)) << where;
      EXPECT_FALSE(m.has_congruences(f)) << where;
      std::unordered_set<const Term*> done;
      std::vector<Expr> bounds;
      m.floor_bounds(f, &done, &bounds);
      EXPECT_EQ(bounds.size(), 2u) << where;
      m.floor_bounds(f, &done, &bounds);
      EXPECT_EQ(bounds.size(), 2u) << where << ": bounds given twice";
      if (!have_z3()) continue;
      const std::string q = "(declare-fun x () Int)(assert (not (= " + text(f) + " (= (mod (- x " + std::to_string(b) +
                            ") " + std::to_string(k) + ") 0))))(check-sat)";
      EXPECT_EQ(z3(q), std::vector<std::string>{"unsat"}) << where << ": " << q;
      std::string all = "true";
      for (Expr e : bounds) all = "(and " + all + " " + text(m.term(e)) + ")";
      const std::string v = "(declare-fun x () Int)(assert (not " + all + "))(check-sat)";
      EXPECT_EQ(z3(v), std::vector<std::string>{"unsat"}) << where << ": bounds not valid: " << v;
    }
}

TEST(Ic3SmtAbs, RefinementEmptiesTheQueueAndKeepsTheFrames)
{
  AbsEngine en(kStep);
  IC3Core& core = en.engine->get_core();
  core.initialize(0);
  IC3State& st = core.get_state();
  core.new_frame();
  core.new_frame();
  const Term* x = en.var("x");
  // x = 0 steps to x = 1, never to x >= 50: a spurious chain of two cubes.
  Cube c0{en.eqn(x, 0)}, c1{en.geq(x, 50)};
  for (Expr l : c0) st.cnf->clausify(l);
  for (Expr l : c1) st.cnf->clausify(l);
  Cube blocked{en.geq(x, 101)};
  st.cnf->clausify(blocked[0]);
  core.add_blocked_cube(blocked, 1);
  ProofObligation bad(&c1, 1, 0), first(&c0, 0, 1);
  first.parent = &bad;
  ProofObligationQueue q;
  q.push(&bad);
  q.push(&first);
  IC3SmtAbsCexHandler& ch = en.engine->get_cex_handler();
  const unsigned before = ch.num_refinements;
  const unsigned preds = en.engine->get_initializer().num_predicates;
  // The core checks obligations inside a temporary group, which the
  // refinement closes and opens again.
  st.solver->begin_temp_clauses();
  EXPECT_FALSE(ch(q));
  st.solver->end_temp_clauses();
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(ch.num_refinements, before + 1);
  EXPECT_GT(en.engine->get_initializer().num_predicates, preds);
  ASSERT_EQ(ch.abstract_trace.size(), 2u);
  EXPECT_EQ(ch.abstract_trace[0], c0);
  ASSERT_EQ(st.frames[1].size(), 1u);
  EXPECT_EQ(st.frames[1][0].cube, blocked);
}

TEST(Ic3SmtAbs, RefinerModesOnShortAndRefutedTraces)
{
  for (int mode : {0, 1, 2}) {
    AbsEngine en(kStep, {{"ic3ipa.refinement_mode", std::to_string(mode)}});
    SmtModelManager& m = en.model();
    const Term* x = en.var("x");
    SmtAbstractor abs(&m, false);
    SmtItpAbsRefiner r(&abs, &handle_options(en.h));
    r.initialize(m.properties()[0].expr);
    r.get_initial_predicates();
    // One cube (the core's initial-state check): checked as in monolithic
    // mode, never indexing a transition step before 0.
    EXPECT_FALSE(r.refine({{en.geq(x, 0)}})) << mode;
    std::vector<Cube> cex;
    EXPECT_TRUE(r.get_counterexample_trace(&cex));
    EXPECT_EQ(cex.size(), 1u);
    // Four cubes, refuted by the first two (x = 0 cannot step to x >= 5).
    const std::vector<Cube> trace{{en.eqn(x, 0)}, {en.geq(x, 5)}, {en.geq(x, 6)}, {en.geq(x, 200)}};
    EXPECT_TRUE(r.refine(trace)) << mode;
    EXPECT_FALSE(r.get_new_predicates().empty());
    const std::vector<std::size_t> want{1, 2, 3};
    EXPECT_EQ(r.get_interpolant_positions(), want) << mode;
    if (mode == 1) {
      // Nothing asserted after cube 1.
      EXPECT_EQ(r.num_asserted(r.get_groups()[2]), 0u);
      EXPECT_GT(r.num_asserted(r.get_groups()[1]), 0u);
    }
    // A feasible trace: one equality per state variable per step.
    EXPECT_FALSE(r.refine({{en.eqn(x, 0)}, {en.eqn(x, 1)}, {en.geq(x, 2)}})) << mode;
    ASSERT_TRUE(r.get_counterexample_trace(&cex));
    ASSERT_EQ(cex.size(), 3u);
    for (const Cube& c : cex) EXPECT_EQ(c.size(), 1u);
  }
}

TEST(Ic3SmtAbs, VisibleVariableRefinementWithoutSelectorFails)
{
  // Term-level state variables are no graph variables: no selectors, so a
  // refuted trace gives no predicate and would come back for ever.
  AbsEngine en(kStep);
  SmtModelManager& m = en.model();
  const Term* x = en.var("x");
  SmtAbstractor abs(&m, false);
  SmtAbsRefiner r(&abs, &handle_options(en.h));
  r.initialize(m.properties()[0].expr);
  r.get_initial_predicates();
  try {
    r.refine({{AigManager::aig_not(en.eqn(x, 0))}});
    ADD_FAILURE() << "no error";
  } catch (const Prover::error& err) {
    EXPECT_EQ(err.code(), -5);
    EXPECT_EQ(std::string(err.what()), "refinement failure");
  }
  // A trace the abstraction allows is not refuted.
  EXPECT_FALSE(r.refine({{en.eqn(x, 0)}}));
}

TEST(Ic3SmtAbs, InitiallyViolatedUsesTheTheoryTrace)
{
  for (int mode : {0, 1, 2}) {
    Env e;
    Handle h(e), plain(e);
    const std::string text =
        "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
        "(assert (! (<= 3 x) :init true))(assert (! (= x.next (+ x 1)) :trans true))"
        "(assert (! (< x 3) :invar-property 0))";
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, text.c_str()), 0);
    ASSERT_EQ(zolv_ic3_from_smtlib2(plain, text.c_str()), 0);
    ASSERT_EQ(zolv_ic3_setopt(h, "ic3ipa.refinement_mode", std::to_string(mode).c_str()), 0);
    ASSERT_EQ(zolv_ic3_init(h, 1), 0) << h.error();
    Outcome o = run(e, h, 0);
    ASSERT_EQ(o.rc, 1) << o.error;
    ASSERT_EQ(o.witness.size(), 1u);
    System s = read_system_file("/dev/null", "initial");
    s.text = text;
    s.cur = {{"x", "Int"}};
    s.next = {"x.next"};
    check_answer(e, plain, s, 0, o, "initially violated");
  }
}

TEST(Ic3SmtAbs, UnsatisfiableInitWithResetGivesFalse)
{
  const System s = read_system("empty_init.smt2");
  for (bool preds : {false, true}) {
    Env e;
    Handle h(e), plain(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0);
    ASSERT_EQ(zolv_ic3_from_smtlib2(plain, s.text.c_str()), 0);
    ASSERT_EQ(zolv_ic3_setopt(h, "ic3ipa.add_initial_reset", "true"), 0);
    if (preds) add_user_predicates(e, h);
    ASSERT_EQ(zolv_ic3_init(h, 1), 0) << h.error();
    Outcome o = run(e, h, 0);
    ASSERT_EQ(o.rc, 0) << o.error;
    ASSERT_EQ(o.witness.size(), 1u) << preds;
    EXPECT_EQ(o.witness[0], std::vector<std::string>{"false"}) << preds;
    check_answer(e, plain, s, 0, o, "empty init");
  }
}

// ---------------------------------------------------------------------------
// Model transformations and the witness translators.

TEST(ModelTransform, ResetAndSimplePropertyWitnesses)
{
  AbsEngine en(kTwoAtoms);
  std::unique_ptr<SmtModelManager> bare = bare_model(en);
  SmtModelManager& m = *bare;
  TermManager* tm = en.tm();
  const Term* x = en.var("x");
  const Term* y = en.var("y");
  const Expr ax = m.expr(tm->make_equal(x, tm->make_number(1))), ay = m.expr(tm->make_equal(y, tm->make_number(0)));
  {
    // A trace of k + 1 states comes back with k, without the reset.
    m.add_initial_reset();
    const Expr r = m.reset_expr();
    ASSERT_NE(r, 0u);
    Witness w{{r, ax}, {AigManager::aig_not(r), ay}, {AigManager::aig_not(r), ax}};
    m.set_witness(0, Property::VIOLATED, w);
    EXPECT_EQ(w, (Witness{{ay}, {ax}}));
    // Invariants: a clause with the negated reset goes, the reset literal
    // leaves the others.
    Witness inv{{AigManager::aig_not(r), ax}, {r, ay}};
    m.set_witness(0, Property::HOLDS, inv);
    EXPECT_EQ(inv, (Witness{{ay}}));
    // A clause of the reset literal alone: the invariant is false.
    Witness f{{r}, {ax}};
    m.set_witness(0, Property::HOLDS, f);
    EXPECT_EQ(f, (Witness{{m.get_aig_manager()->aig_false()}}));
  }
  {
    // A second reset variable is named apart.
    m.add_initial_reset();
    bool clash_named = false;
    for (const Term* t : m.theory_statevars) clash_named = clash_named || std::string(t->get_symbol()->name) == ".reset_0";
    EXPECT_TRUE(clash_named);
  }
}

TEST(ModelTransform, OrderAndIdempotence)
{
  {
    // Simple property first, then the reset (the engine's order).
    AbsEngine en(kTwoAtoms);
    std::unique_ptr<SmtModelManager> bare = bare_model(en);
    SmtModelManager& m = *bare;
    const Expr P = m.properties()[0].expr;
    m.make_simple_property(0);
    m.add_initial_reset();
    Expr p = 0;
    for (const Term* t : m.theory_statevars)
      if (std::string(t->get_symbol()->name) == ".prop0") p = m.expr(t);
    ASSERT_NE(p, 0u);
    const Expr r = m.reset_expr();
    TermManager* tm = en.tm();
    const Expr x2 = m.expr(tm->make_equal(en.var("x"), tm->make_number(2)));
    // An invariant loses the reset literal and the clauses of its
    // negation; the property variable becomes the property it stands for,
    // so that the clauses stay inductive on the system as given.
    Witness w{{r, p}, {AigManager::aig_not(r), x2}, {AigManager::aig_not(p), x2}};
    m.set_witness(0, Property::HOLDS, w);
    EXPECT_EQ(w, (Witness{{P}, {AigManager::aig_not(P), x2}}));
    // A trace loses the reset state and both variables.
    Witness t{{r, p, x2}, {AigManager::aig_not(r), p, x2}};
    m.set_witness(0, Property::VIOLATED, t);
    EXPECT_EQ(t, (Witness{{x2}}));
    // The property is now r or p: simple again, no new variable.
    const std::size_t n = m.theory_statevars.size();
    m.make_simple_property(0);
    EXPECT_EQ(m.theory_statevars.size(), n);
  }
  {
    AbsEngine en(
        "(declare-fun b () Bool)(declare-fun b.next () Bool)(define-fun sb () Bool (! b :next b.next))"
        "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
        "(assert (! (and b (= x 0)) :init true))(assert (! (and (= b.next b) (= x.next x)) :trans true))"
        "(assert (! b :invar-property 0))");
    std::unique_ptr<SmtModelManager> bare = bare_model(en);
    SmtModelManager& m = *bare;
    const Expr before = m.properties()[0].expr;
    const std::size_t n = m.theory_statevars.size();
    m.make_simple_property(0);
    EXPECT_EQ(m.theory_statevars.size(), n);
    EXPECT_EQ(m.properties()[0].expr, before);
    m.make_functional();
    const Expr i1 = m.init_relation(), t1 = m.trans_relation();
    const std::size_t n1 = m.theory_statevars.size(), in1 = m.theory_inputs.size();
    EXPECT_EQ(n1, n + 2);
    EXPECT_TRUE(m.get_features() & SmtModelManager::FUNCTIONAL);
    m.make_functional();
    EXPECT_EQ(m.init_relation(), i1);
    EXPECT_EQ(m.trans_relation(), t1);
    EXPECT_EQ(m.theory_statevars.size(), n1);
    EXPECT_EQ(m.theory_inputs.size(), in1);
  }
}

// K-liveness on the abstraction: the counter bounds and the k-zeno signals
// become predicates; the verdicts are mode 0's.
TEST(Ic3SmtAbs, LivenessVerdictsEqualModeZero)
{
  struct Case {
    const char* file;
    std::vector<std::pair<std::string, std::string>> opts;
    int rc;
  };
  const std::vector<Case> cases = {
      {"live_counter.smt2", {}, 0},
      {"live_counter.smt2", {{"klive.max_k", "2"}}, -4},
      {"live_input.smt2", {{"klive.bmc", "true"}}, 1},
      {"timed_zeno.smt2", {}, 0},
      {"timed_real.smt2", {{"klive.bmc", "true"}}, 1},
  };
  for (const Case& c : cases) {
    const System s = read_system(c.file);
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << c.file << h.error();
    for (auto& [k, v] : c.opts) ASSERT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << k << h.error();
    ASSERT_EQ(zolv_ic3_init(h, 1), 0) << c.file << h.error();
    Outcome o = run(e, h, 0);
    EXPECT_EQ(o.rc, c.rc) << c.file << " " << ::testing::PrintToString(c.opts) << o.error;
    if (c.rc == 1) {
      EXPECT_FALSE(o.witness.empty()) << c.file;
    }
  }
}

// ---------------------------------------------------------------------------
// The debugger's views of the abstract system, after a proof with
// refinements: each is compared by z3 with the fixture's own formulas
// renamed by text (the copies' names are the abstractor's naming rule).

namespace {

std::string term_text(AbsEngine& en, Expr e)
{
  std::ostringstream out;
  SmtLib2TermPrinter(en.tm(), nullptr, "", "", true, nullptr).print_term(out, en.model().term(e), false);
  std::string r = out.str();
  while (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

// Whole symbols renamed; a symbol runs up to a blank or a parenthesis.
std::string rename(const std::string& t, const std::map<std::string, std::string>& to)
{
  std::string r;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] == ' ' || t[i] == '(' || t[i] == ')' || t[i] == '\n') {
      r += t[i++];
      continue;
    }
    std::size_t j = i;
    while (j < t.size() && t[j] != ' ' && t[j] != '(' && t[j] != ')' && t[j] != '\n') ++j;
    const std::string w = t.substr(i, j - i);
    auto it = to.find(w);
    r += it == to.end() ? w : it->second;
    i = j;
  }
  return r;
}

std::string call(const std::string& fn, const std::vector<std::string>& args)
{
  std::string r = "(" + fn;
  for (const std::string& a : args) r += " " + a;
  return args.empty() ? fn : r + ")";
}

}  // namespace

TEST(Ic3SmtAbs, DebuggerViewsMatchTheSystemByZ3)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  struct Case {
    const char* file;
    int prop;
  };
  for (const Case& c : {Case{"two_vars.smt2", 0}, Case{"counter_safe.smt2", 0}, Case{"input_step.smt2", 0},
                        Case{"two_vars.smt2", 1}}) {
    const std::string where = std::string(c.file) + " property " + std::to_string(c.prop);
    const System s = read_system(c.file);
    AbsEngine en(s.text);
    Handle plain(en.e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(plain, s.text.c_str()), 0) << where;
    const lbool r = en.engine->prove(c.prop);
    ASSERT_EQ(r == l_True ? 0 : r == l_False ? 1 : -1, s.expect.at(c.prop)) << where;
    IC3SmtAbsDebugger& d = en.engine->get_debugger();
    const Z3Form f = z3_form(en.e, plain, s);
    std::map<std::string, std::string> to_acur, to_anext, to_next;
    std::string decls = s.fun_decls;
    std::vector<std::string> cur, nxt, anext, at1, at2, in, in1;
    for (std::size_t i = 0; i < s.cur.size(); ++i) {
      const auto& [n, sort] = s.cur[i];
      for (const std::string& v : {n, s.next[i], n + ".acur", n + ".anext", n + ".at1", n + ".at2"})
        decls += "(declare-fun " + v + " () " + sort + ")";
      to_acur[n] = n + ".acur";
      to_next[n] = s.next[i];
      to_anext[n] = n + ".anext";
      cur.push_back(n);
      nxt.push_back(s.next[i]);
      anext.push_back(n + ".anext");
      at1.push_back(n + ".at1");
      at2.push_back(n + ".at2");
    }
    for (const auto& [n, sort] : s.inputs) {
      decls += "(declare-fun " + n + " () " + sort + ")(declare-fun " + n + ".at1 () " + sort + ")";
      in.push_back(n);
      in1.push_back(n + ".at1");
    }
    auto cat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    auto equivalent = [&](const std::string& a, const std::string& b) {
      const std::vector<std::string> z = z3(decls + f.defs + "(assert (not (= " + a + " " + b + ")))(check-sat)");
      return z.empty() ? std::string("no answer") : z[0];
    };
    // The transition towards the abstract next copies, each predicate
    // equal to its copy on both sides.
    std::string want = "(and " + call("Trans", cat(cat(cur, in), anext));
    ASSERT_FALSE(en.engine->get_initializer().known_predicates.empty()) << where;
    for (Expr p : en.engine->get_initializer().known_predicates) {
      const std::string pt = term_text(en, p);
      want += " (= " + pt + " " + rename(pt, to_acur) + ")";
      want += " (= " + rename(pt, to_next) + " " + rename(pt, to_anext) + ")";
    }
    want += ")";
    const std::string got = term_text(en, d.get_trans());
    EXPECT_EQ(equivalent(got, want), "unsat") << where << "\n" << got << "\n" << want;
    EXPECT_EQ(equivalent(term_text(en, d.get_init()), call("Init", cur)), "unsat") << where;
    // Step 1 of the concrete relation: current copies at 1, next at 2.
    EXPECT_EQ(equivalent(term_text(en, d.at_time(en.model().trans_relation(), 1)),
                         call("Trans", cat(cat(at1, in1), at2))),
              "unsat")
        << where;
    // A back end of the debugger's own: can the property fail one
    // abstract step after an initial state? z3 answers on the view above.
    std::unique_ptr<IC3SatSolver> sv(d.new_satsolver());
    std::unique_ptr<CnfManager> cnf(d.new_cnfmanager(sv.get()));
    const Expr prop = en.model().properties().at(static_cast<std::size_t>(c.prop)).expr;
    const Expr prop_next = en.model().next(prop);
    ASSERT_NE(prop_next, 0u) << where;
    sv->add_clause(cnf->clausify(d.get_init()));
    sv->add_clause(cnf->clausify(d.get_trans()));
    sv->add_clause(cnf->clausify(AigManager::aig_not(prop_next)));
    const bool sat = sv->solve({});
    const std::vector<std::string> z = z3(decls + f.defs + "(assert " + call("Init", cur) + ")(assert " + want +
                                          ")(assert (not " + rename(term_text(en, prop), to_next) +
                                          "))(check-sat)");
    ASSERT_FALSE(z.empty()) << where;
    EXPECT_EQ(sat ? "sat" : "unsat", z[0]) << where;
  }
}

// Minimisation on the counter: a four-cube trace ending in x > 100 gives
// three candidates (bounds at steps 1, 2, 3); the minimised list keeps two
// of them in their order, and z3 finds, on the abstract path written here
// by hand (x0 := 0, x(j+1) := xh(j) + 1, x(j) and xh(j) agreeing on every
// predicate, xh3 > 100), that the kept ones refute it and that neither
// alone does.
TEST(Ic3SmtAbs, MinimisationKeepsTheCoreInOrder)
{
  std::vector<Expr> lists[2];
  std::vector<std::string> text[2], initial;
  for (bool mini : {false, true}) {
    AbsEngine en(kStep, {{"ic3ipa.refine_minimize_preds", mini ? "true" : "false"}});
    SmtModelManager& m = en.model();
    SmtAbstractor abs(&m, false);
    SmtItpAbsRefiner r(&abs, &handle_options(en.h));
    r.initialize(m.properties()[0].expr);
    if (!mini)
      for (Expr p : *r.get_initial_predicates()) initial.push_back(term_text(en, p));
    r.get_initial_predicates();
    std::vector<Cube> trace(4);
    trace.back().push_back(m.properties()[0].expr ^ 1);
    ASSERT_TRUE(r.refine(trace)) << mini;
    lists[mini] = r.get_new_predicates();
    for (Expr p : lists[mini]) text[mini].push_back(term_text(en, p));
  }
  ASSERT_EQ(lists[0].size(), 3u) << ::testing::PrintToString(text[0]);
  ASSERT_EQ(lists[1].size(), 2u) << ::testing::PrintToString(text[1]);
  // A subsequence: the same predicates (one term manager per run, so by
  // text) in the same order.
  std::size_t at = 0;
  for (const std::string& k : text[1]) {
    while (at < text[0].size() && text[0][at] != k) ++at;
    EXPECT_LT(at, text[0].size()) << k << " not kept in order from " << ::testing::PrintToString(text[0]);
    ++at;
  }
  if (!have_z3()) return;
  auto path_is = [&](const std::vector<std::string>& preds) {
    std::string q;
    for (int j = 0; j < 4; ++j) q += "(declare-fun x" + std::to_string(j) + " () Int)(declare-fun xh" +
                                     std::to_string(j) + " () Int)";
    q += "(assert (= xh0 0))";
    for (int j = 0; j < 3; ++j) q += "(assert (= x" + std::to_string(j + 1) + " (+ xh" + std::to_string(j) + " 1)))";
    for (const std::string& p : preds)
      for (int j = 0; j < 4; ++j)
        q += "(assert (= " + rename(p, {{"x", "x" + std::to_string(j)}}) + " " +
             rename(p, {{"x", "xh" + std::to_string(j)}}) + "))";
    q += "(assert (not (<= xh3 100)))(check-sat)";
    const std::vector<std::string> z = z3(q);
    return z.empty() ? std::string("no answer") : z[0];
  };
  std::vector<std::string> all = initial;
  all.insert(all.end(), text[1].begin(), text[1].end());
  EXPECT_EQ(path_is(all), "unsat") << ::testing::PrintToString(all);
  for (std::size_t drop = 0; drop < text[1].size(); ++drop) {
    std::vector<std::string> fewer = initial;
    for (std::size_t k = 0; k < text[1].size(); ++k)
      if (k != drop) fewer.push_back(text[1][k]);
    EXPECT_EQ(path_is(fewer), "sat") << ::testing::PrintToString(fewer);
  }
}
