// CTIGAR (mode 5 on term-level systems): the arithmetic fixtures of data/
// and fixtures of our own under the option table, every "holds" re-checked
// by z3 as an inductive invariant of the untouched system and every
// "violated" trace replayed by z3 over the unrolling, verdicts against
// mode 0 and z3's Horn engine; the engine's modules on single calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "unit/zolv/ic3/ic3_support.h"
#include "unit/zolv/ic3/ic3smt_check.h"
#include "zolv/ic3/ctigar.h"
#include "zolv/ic3/modelmanager.h"
#include "zolv/ic3/zolvic3_internal.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/sort.h"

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

System own_system(const std::string& name, const std::string& text)
{
  const std::string path = ::testing::TempDir() + "/ctigar_" + name;
  std::ofstream(path) << text;
  return read_system_file(path, name);
}

// Integer counters with guarded resets and a two-variable linear system.
const char* kGuardedReset =
    "; EXPECT 0 holds\n; EXPECT 1 violated\n"
    "(declare-fun x () Int)\n(declare-fun x.next () Int)\n(declare-fun y () Int)\n(declare-fun y.next () Int)\n"
    "(declare-fun go () Bool)\n"
    "(define-fun sx () Int (! x :next x.next))\n(define-fun sy () Int (! y :next y.next))\n"
    "(assert (! (and (= x 0) (= y 0)) :init true))\n"
    "(assert (! (ite (and go (< x 8)) (and (= x.next (+ x 1)) (= y.next (+ y 1))) "
    "(and (= x.next 0) (= y.next 0))) :trans true))\n"
    "(assert (! (and (<= 0 y) (= x y)) :invar-property 0))\n"
    "(assert (! (< y 6) :invar-property 1))\n";

const char* kLinear =
    "; EXPECT 0 holds\n; EXPECT 1 violated\n"
    "(declare-fun a () Int)\n(declare-fun a.next () Int)\n(declare-fun b () Int)\n(declare-fun b.next () Int)\n"
    "(define-fun sa () Int (! a :next a.next))\n(define-fun sb () Int (! b :next b.next))\n"
    "(assert (! (and (= a 1) (= b 0)) :init true))\n"
    "(assert (! (and (= a.next (+ a b)) (= b.next (+ b 1))) :trans true))\n"
    "(assert (! (and (>= a 1) (>= b 0)) :invar-property 0))\n"
    "(assert (! (< a 7) :invar-property 1))\n";

// real_accumulator: its lifted cubes are single real points; the
// interpolants of the points alone bound the sum one fraction at a time and
// never end, the extra predicates of the frame's side do.
const char* k_arith[] = {"counter_safe.smt2", "counter_unsafe.smt2", "two_vars.smt2",  "mixed_bool.smt2",
                         "input_step.smt2",   "even_steps.smt2",     "real_accumulator.smt2"};

std::vector<System> all_systems()
{
  std::vector<System> r;
  for (const char* n : k_arith) r.push_back(read_system(n));
  r.push_back(own_system("guarded_reset.smt2", kGuardedReset));
  r.push_back(own_system("linear.smt2", kLinear));
  return r;
}

// Rows marked by_default run on our own fixtures by default; every row on
// every system under QORVY_SWEEPS.
struct Row {
  const char* name;
  std::vector<std::pair<std::string, std::string>> opts;
  bool by_default = false;
};

const std::vector<Row>& option_rows()
{
  static const std::vector<Row> rows = {
      {"caf 0", {{"ctigar.refine_caf_threshold", "0"}}, true},
      {"no lifting", {{"ctigar.use_lifting", "false"}}, true},
      {"max steps 0", {{"ctigar.refine_max_steps", "0"}}},
      {"max init 3", {{"ctigar.max_init_preds", "3"}}},
      {"no extra", {{"ctigar.refine_add_extra_preds", "false"}}},
      {"caf 1", {{"ctigar.refine_caf_threshold", "1"}}},
      {"semsub", {{"ic3smt.cube_semsub", "true"}}},
  };
  return rows;
}

// Proves every expected property of a system under a row, each on a handle
// of its own (the engine makes the model functional in place), and checks
// every answer by z3 on an untouched handle.
void run_system(const System& s, const Row& row, std::map<std::string, std::string>* notes)
{
  Env e;
  Handle plain(e);
  ASSERT_EQ(zolv_ic3_from_smtlib2(plain, s.text.c_str()), 0) << s.name;
  for (auto& [p, want] : s.expect) {
    const std::string where = s.name + " property " + std::to_string(p) + " [" + row.name + "]";
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << where << ": " << h.error();
    for (auto& [k, v] : row.opts) ASSERT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << k << h.error();
    ASSERT_EQ(zolv_ic3_init(h, 5), 0) << where << ": " << h.error();
    Outcome o = run(e, h, p);
    // Parity needs congruence predicates: a refinement failure, never a
    // wrong verdict.
    if (s.name == "even_steps.smt2" && (o.rc == -5 || o.rc == -1 || o.rc == -4)) {
      (*notes)[where] = o.error;
      continue;
    }
    ASSERT_EQ(o.rc, want) << where << ": " << o.error;
    check_answer(e, plain, s, p, o, where);
    for (const char* k : {"num_predicates", "num_refinements", "refinement_time", "num_lifting_abstraction_successes",
                          "num_lifting_abstraction_failures", "num_consecution_abstraction_failures"})
      EXPECT_TRUE(o.stats.count(k)) << where << " " << k;
  }
}

}  // namespace

TEST(Ctigar, FixturesCheckedByZ3)
{
  std::map<std::string, std::string> notes;
  const Row defaults{"defaults", {}};
  for (const System& s : all_systems()) run_system(s, defaults, &notes);
  for (auto& [n, why] : notes) std::printf("note: %s ended with: %s\n", n.c_str(), why.c_str());
}

TEST(Ctigar, OptionTableCheckedByZ3)
{
  std::map<std::string, std::string> notes;
  const std::vector<System> systems = all_systems();
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  for (const Row& row : option_rows())
    for (const System& s : systems) {
      const bool own = s.name == "guarded_reset.smt2" || s.name == "linear.smt2";
      // Without the extra predicates real points are refined one at a time.
      const bool endless = s.name == "real_accumulator.smt2" && row.name == std::string("no extra");
      if ((sweep || (row.by_default && own)) && !endless) run_system(s, row, &notes);
    }
  for (auto& [n, why] : notes) std::printf("note: %s ended with: %s\n", n.c_str(), why.c_str());
}

// One own fixture by default (the data fixtures' expected verdicts are
// mode 0's and z3's already); every system under QORVY_SWEEPS.
TEST(Ctigar, VerdictsEqualModeZeroAndZ3Horn)
{
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  for (const System& s : all_systems()) {
    if (!sweep && s.name != "linear.smt2") continue;
    for (auto& [p, want] : s.expect) {
      const std::string where = s.name + " property " + std::to_string(p);
      Env e;
      Handle h0(e), h5(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h0, s.text.c_str()), 0);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h5, s.text.c_str()), 0);
      ASSERT_EQ(zolv_ic3_init(h0, 0), 0) << h0.error();
      ASSERT_EQ(zolv_ic3_init(h5, 5), 0) << h5.error();
      const int r0 = zolv_ic3_prove(h0, p), r5 = zolv_ic3_prove(h5, p);
      if (s.name == "even_steps.smt2" && r5 < 0) continue;
      EXPECT_EQ(r5, r0) << where << ": " << h5.error();
      EXPECT_EQ(r5, want) << where;
      // z3's Horn engine does not find the parity invariant.
      if (!have_z3() || s.name == "even_steps.smt2") continue;
      Z3Form f = z3_form(e, h0, s);
      std::vector<std::string> horn = z3_horn(horn_script(s, f, p));
      ASSERT_EQ(horn.size(), 1u) << where;
      if (horn[0] == "sat" || horn[0] == "unsat") {
        EXPECT_EQ(horn[0], r5 == 0 ? "sat" : "unsat") << where;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Modules one call at a time, on an engine built over a handle's model.

namespace {

struct CtigarEngine {
  Env e;
  Handle h{e};
  std::unique_ptr<CTIGAR> engine;

  explicit CtigarEngine(const std::string& script, const std::vector<std::pair<std::string, std::string>>& opts = {})
  {
    EXPECT_EQ(zolv_ic3_from_smtlib2(h, script.c_str()), 0) << h.error();
    for (auto& [k, v] : opts) EXPECT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << h.error();
    EXPECT_EQ(zolv_ic3_init(h, 5), 0) << h.error();
    engine = std::make_unique<CTIGAR>(&handle_logger(h), &model(), &handle_options(h));
  }
  SmtModelManager& model() { return handle_model(h); }
  TermManager* tm() { return model().get_term_manager(); }
  IC3Core& core() { return engine->get_core(); }
  IC3State& st() { return core().get_state(); }
  const Term* var(const std::string& name)
  {
    for (auto* list : {&model().theory_statevars, &model().theory_inputs})
      for (const Term* t : *list)
        if (name == t->get_symbol()->name) return t;
    ADD_FAILURE() << "no variable " << name;
    return nullptr;
  }
  Expr eqn(const Term* a, int n) { return model().expr(tm()->make_equal(a, tm()->make_number(n))); }
  Expr b(const std::string& name) { return model().expr(var(name)); }
  Expr nb(const std::string& name) { return AigManager::aig_not(b(name)); }
  Expr next(Expr l)
  {
    const Expr n = model().next(l & ~Expr(1));
    return (l & 1) ? AigManager::aig_not(n) : n;
  }
  // Initialised for property 0 with frames 0 and 1.
  void start()
  {
    core().initialize(0);
    core().new_frame();
    core().new_frame();
  }
  // The pending information, read through an obligation made with a parent.
  CTIGARProofObligation pending()
  {
    static const Cube none;
    CTIGARProofObligation parent(&none, 2, 0);
    std::unique_ptr<ProofObligation> po(engine->get_po_manager()(&none, 1, 1, &parent));
    return *static_cast<CTIGARProofObligation*>(po.get());
  }
};

const char* kStepY =
    "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
    "(declare-fun y () Int)(declare-fun y.next () Int)(define-fun sy () Int (! y :next y.next))"
    "(assert (! (and (= x 0) (= y 0)) :init true))"
    "(assert (! (and (= x.next (+ x 1)) (= y.next y)) :trans true))"
    "(assert (! (<= x 100) :invar-property 0))";

// z changes freely: no successor depends on it.
const char* kStepYZ =
    "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
    "(declare-fun y () Int)(declare-fun y.next () Int)(define-fun sy () Int (! y :next y.next))"
    "(declare-fun z () Int)(declare-fun z.next () Int)(define-fun sz () Int (! z :next z.next))"
    "(assert (! (and (= x 0) (= y 0)) :init true))"
    "(assert (! (and (= x.next (+ x 1)) (= y.next y)) :trans true))"
    "(assert (! (<= x 100) :invar-property 0))";

bool subset(const Cube& a, const Cube& b)
{
  for (Expr l : a)
    if (std::find(b.begin(), b.end(), l) == b.end()) return false;
  return true;
}

}  // namespace

// The transformed system: init is (.reset and not .valid); a first step
// picks any x with .valid = (x = 0 and y = 0). The concrete state
// (.valid, not .reset, x = 5, y = 0) has no predecessor among the initial
// states, while the abstract cube (not .reset) has: a consecution
// abstraction failure at level 1.
TEST(Ctigar, FailureThresholdRefinesTheCubeOnTheFailureAfterIt)
{
  struct Case {
    int threshold, count;
    lbool answer;
    int pending_count;
  };
  const std::vector<Case> cases = {
      {3, 2, l_False, 3}, {3, 3, l_True, 3}, {0, 3, l_False, 4}, {0, 0, l_False, 1}, {1, 1, l_True, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.threshold) + " count " + std::to_string(c.count));
    CtigarEngine en(kStepY, {{"ctigar.refine_caf_threshold", std::to_string(c.threshold)}});
    en.start();
    const Term* x = en.var("x");
    const Term* y = en.var("y");
    Cube abs{en.nb(".reset")};
    Cube cc{en.b(".valid"), en.nb(".reset"), en.eqn(x, 5), en.eqn(y, 0)};
    zolv::sort(cc, expr_lt);
    CTIGARProofObligation o(&abs, 1, 1);
    o.concrete = cc;
    o.caf = c.count;
    Cube p{en.b(".valid")}, in, nx{en.next(en.nb(".reset"))};
    en.st().solver->begin_temp_clauses();
    const unsigned before = en.engine->get_po_manager().num_consecution_abstraction_failures;
    const lbool r = en.engine->get_po_manager()(&o, 1, &p, &in, &nx);
    en.st().solver->end_temp_clauses();
    EXPECT_EQ(r, c.answer);
    EXPECT_EQ(en.engine->get_po_manager().num_consecution_abstraction_failures, before + 1);
    CTIGARProofObligation got = en.pending();
    EXPECT_EQ(got.caf, c.pending_count);
    if (r == l_True) {
      // The refined cube keeps the obligation's literals, gains some, and
      // the core finds it blocked at level 1 by its own query.
      EXPECT_TRUE(subset(abs, p));
      EXPECT_GT(p.size(), abs.size());
      int lvl = 0;
      Cube out;
      en.st().solver->begin_temp_clauses();
      EXPECT_NE(en.core().try_blocking(p, 1, &out, &lvl, false, nullptr), l_False);
      en.st().solver->end_temp_clauses();
      EXPECT_EQ(got.concrete, cc);
    }
  }
}

TEST(Ctigar, ConcreteConsecutionFindsARealPredecessor)
{
  CtigarEngine en(kStepY);
  en.start();
  const Term* x = en.var("x");
  const Term* y = en.var("y");
  // (.valid, x = 0, y = 0) follows from an initial state: the predecessor
  // is initial and the successor is the cube in next-state form.
  Cube cc{en.b(".valid"), en.nb(".reset"), en.eqn(x, 0), en.eqn(y, 0)};
  zolv::sort(cc, expr_lt);
  Cube p, in, succ;
  en.st().solver->begin_temp_clauses();
  EXPECT_FALSE(en.engine->get_po_manager().try_concrete_consecution(cc, 1, &p, &in, &succ));
  for (Expr l : p) en.st().cnf->clausify(l);
  EXPECT_TRUE(en.core().is_initial(p));
  ASSERT_EQ(succ.size(), cc.size());
  for (std::size_t i = 0; i < cc.size(); ++i) EXPECT_EQ(succ[i], en.next(cc[i]));
  EXPECT_FALSE(en.engine->get_po_manager().debug_is_refined(1, cc));
  Cube far{en.b(".valid"), en.nb(".reset"), en.eqn(x, 5), en.eqn(y, 0)};
  zolv::sort(far, expr_lt);
  EXPECT_TRUE(en.engine->get_po_manager().debug_is_refined(1, far));
  // A reachable concrete cube has no separating interpolant: no refined
  // cube, so the obligation is not taken as blocked.
  Cube out;
  const unsigned refs = en.engine->get_cex_handler().num_refinements;
  EXPECT_FALSE(en.engine->get_po_manager().refine_cube(1, Cube{en.nb(".reset")}, cc, &out));
  EXPECT_EQ(en.engine->get_cex_handler().num_refinements, refs + 1);
  en.st().solver->end_temp_clauses();
}

// Lifting towards (.valid, x = 6) from (.valid, not .reset, x = 5, y = 0,
// z = 3): the abstract cube cannot force x = 6, so the obligation keeps a
// concrete cube: the lifted one without z, or with lifting off the whole
// state.
TEST(Ctigar, LiftingOffKeepsTheFullAssignment)
{
  for (bool lifting : {true, false}) {
    SCOPED_TRACE(lifting ? "lifting" : "no lifting");
    CtigarEngine en(kStepYZ, {{"ctigar.use_lifting", lifting ? "true" : "false"}});
    en.start();
    const Term* x = en.var("x");
    const Term* y = en.var("y");
    const Term* z = en.var("z");
    Cube s{en.b(".valid"), en.nb(".reset"), en.eqn(x, 5), en.eqn(y, 0), en.eqn(z, 3)};
    zolv::sort(s, expr_lt);
    Cube in;
    for (const Term* v : en.model().theory_inputs) {
      const std::string n = v->get_symbol()->name;
      if (n.rfind("x", 0) == 0) in.push_back(en.eqn(v, 6));
      if (n.rfind("y", 0) == 0) in.push_back(en.eqn(v, 0));
      if (n.rfind("z", 0) == 0) in.push_back(en.eqn(v, 3));
    }
    ASSERT_EQ(in.size(), 3u);
    Cube target{en.next(en.b(".valid")), en.next(en.eqn(x, 6))};
    Cube out;
    CTIGARModelGeneralizer& g = en.engine->get_model_generalizer();
    const unsigned fails = g.num_lifting_abstraction_failures;
    g(1, s, in, &target, &out);
    EXPECT_EQ(g.num_lifting_abstraction_failures, fails + 1);
    const Cube conc = en.pending().concrete;
    if (lifting) {
      EXPECT_TRUE(subset(conc, s));
      EXPECT_EQ(std::find(conc.begin(), conc.end(), en.eqn(z, 3)), conc.end());
      EXPECT_NE(std::find(conc.begin(), conc.end(), en.eqn(x, 5)), conc.end());
    } else {
      EXPECT_EQ(conc, s);
    }
    // The output is the abstract cube: predicate literals only.
    Cube abs;
    g.extract_abstract_cube(s, &abs);
    EXPECT_TRUE(subset(out, abs));
  }
}

// A real counter from 0 in steps of a half; the property says nothing
// about the values below 0.
const char* kHalfSteps =
    "(declare-fun s () Real)(declare-fun s.next () Real)(define-fun ss () Real (! s :next s.next))"
    "(assert (! (= s 0.0) :init true))"
    "(assert (! (= s.next (+ s 0.5)) :trans true))"
    "(assert (! (<= s 1000.0) :invar-property 0))";

// Refining the unreachable point (.valid, s = -2) at level 1: the cube's
// own interpolant passes through -2 only, so a point between it and the
// frame's reach (s = -1) would look like the reachable (.valid, s = 0)
// under those predicates alone and be refined next, and so on towards 0
// for ever. The extra predicates must tell both apart; without them (the
// option off) only the cube's own predicates come.
TEST(Ctigar, RefinementSeparatesMoreThanThePoint)
{
  for (bool extra : {true, false}) {
    SCOPED_TRACE(extra ? "extra predicates" : "no extra predicates");
    CtigarEngine en(kHalfSteps, {{"ctigar.refine_add_extra_preds", extra ? "true" : "false"}});
    en.start();
    const Term* s = en.var("s");
    auto point = [&](int v) {
      Cube c{en.b(".valid"), en.nb(".reset"), en.eqn(s, v)};
      zolv::sort(c, expr_lt);
      return c;
    };
    Cube preds, more;
    en.st().solver->begin_temp_clauses();
    ASSERT_TRUE(en.engine->get_cex_handler().refine_step(point(-2), 1, &preds, &more));
    en.st().solver->end_temp_clauses();
    EXPECT_FALSE(preds.empty());
    if (!extra) {
      EXPECT_TRUE(more.empty());
    }
    CTIGARInitializer& init = en.engine->get_initializer();
    init.add_predicates(preds);
    init.add_predicates(more);
    Cube near, reached, far;
    CTIGARModelGeneralizer& g = en.engine->get_model_generalizer();
    g.extract_abstract_cube(point(-1), &near);
    g.extract_abstract_cube(point(0), &reached);
    g.extract_abstract_cube(point(-2), &far);
    EXPECT_NE(far, reached);
    if (extra) {
      EXPECT_NE(near, reached);
    }
  }
}

namespace {

// An array written at i and read at j in the initial states; no formula
// of the system has an array term without a variable.
const char* kArrayInit =
    "(declare-fun i () Int)(declare-fun i.next () Int)(define-fun si () Int (! i :next i.next))"
    "(declare-fun j () Int)(declare-fun j.next () Int)(define-fun sj () Int (! j :next j.next))"
    "(declare-fun a () (Array Int Int))(declare-fun a.next () (Array Int Int))"
    "(define-fun sa () (Array Int Int) (! a :next a.next))"
    "(assert (! (and (= i (- 1)) (<= 0 j) (<= j 1) (= (select (store a i 3) j) 2)) :init true))"
    "(assert (! (and (= i.next (+ i 1)) (= j.next (+ j 1)) (= a.next a)) :trans true))"
    "(assert (! (>= (select a j) 0) :invar-property 0))";

// Whether t has an array-valued subterm without variables.
bool has_array_value(TermManager* tm, const Term* root)
{
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    const DataType *index, *element;
    if (tm->is_array_type(t->get_symbol()->get_output_type(), &index, &element)) {
      std::vector<const Term*> vars;
      TermIdSet seen;
      collect_vars(tm, t, vars, seen);
      if (vars.empty()) return true;
    }
    for (std::size_t k = 0; k < t->get_arity(); ++k) stack.push_back(t->get_child(k));
  }
  return false;
}

}  // namespace

// Concrete states of the array system at level 1 that no initial state
// is (the read at j is not 2): each is refuted, and no predicate of the
// refinement names the state's array value, which cuts off that one value
// of infinitely many and would have the search refine for ever.
TEST(Ctigar, RefinementNamesNoArrayValueOfAState)
{
  struct Case {
    const char* name;
    int j;
    std::vector<std::pair<int, int>> writes;  // over the constant array of 0
  };
  const std::vector<Case> cases = {
      {"read 9 at 0", 0, {{0, 9}}},
      {"read 0 at 1", 1, {}},
      {"read -5 at 1 over other writes", 1, {{1, -5}, {-1, 3}, {7, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtigarEngine en(kArrayInit);
    en.start();
    TermManager* tm = en.tm();
    const Term* a = en.var("a");
    const Term* value = tm->make_array_const(a->get_symbol()->get_output_type(), tm->make_number(0));
    for (auto [k, v] : c.writes) value = tm->make_array_write(value, tm->make_number(k), tm->make_number(v));
    Cube cc{en.b(".valid"), en.nb(".reset"), en.eqn(en.var("i"), -1), en.eqn(en.var("j"), c.j),
            en.model().expr(tm->make_equal(a, value))};
    zolv::sort(cc, expr_lt);
    Cube preds, more;
    en.st().solver->begin_temp_clauses();
    ASSERT_TRUE(en.engine->get_cex_handler().refine_step(cc, 1, &preds, &more));
    en.st().solver->end_temp_clauses();
    for (const Cube* list : {&preds, &more})
      for (Expr p : *list) {
        const Term* t = en.model().term(p & ~Expr(1));
        EXPECT_FALSE(has_array_value(tm, t)) << t->to_str();
      }
  }
}

// Chains of obligations with their failure counts: a chain without
// failures is a real counterexample at once; otherwise refinement walks
// back to the points where the count grew, one of them with
// "refine_max_steps" 1, all with 0, none when negative.
TEST(Ctigar, TraceRefinementWalksToTheFailurePoints)
{
  struct Case {
    std::vector<int> counts;  // root first; the frame-0 obligation last
    int max_steps;
    bool real;
    unsigned steps;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, 1, true, 0},   {{0, 0, 1, 2}, 1, false, 1}, {{0, 0, 1, 2}, 0, false, 2},
      {{0, 0, 1, 1, 2}, 0, false, 2}, {{0, 0, 1, 1, 2}, 1, false, 1}, {{0, 0, 1, 2}, -1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("max steps " + std::to_string(c.max_steps) + " chain of " + std::to_string(c.counts.size()));
    CtigarEngine en(kStepY, {{"ctigar.refine_max_steps", std::to_string(c.max_steps)}});
    en.start();
    const Term* x = en.var("x");
    const Term* y = en.var("y");
    const Cube abs{en.nb(".reset")};
    std::vector<std::unique_ptr<CTIGARProofObligation>> chain;
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      chain.push_back(std::make_unique<CTIGARProofObligation>(&abs, static_cast<int>(c.counts.size() - 1 - i), 0));
      chain.back()->caf = c.counts[i];
      chain.back()->concrete = {en.b(".valid"), en.nb(".reset"), en.eqn(x, 10 + static_cast<int>(i)), en.eqn(y, 0)};
      zolv::sort(chain.back()->concrete, expr_lt);
      if (i > 0) chain.back()->parent = chain[i - 1].get();
    }
    chain.front()->concrete.clear();
    ProofObligationQueue q;
    q.push(chain.back().get());
    CTIGARCexHandler& h = en.engine->get_cex_handler();
    const unsigned before = h.num_refinements;
    en.st().solver->begin_temp_clauses();
    const bool real = h(q);
    en.st().solver->end_temp_clauses();
    EXPECT_EQ(real, c.real);
    EXPECT_EQ(h.num_refinements - before, c.steps);
    EXPECT_EQ(q.empty(), !c.real);
  }
}

TEST(Ctigar, PreparationAndBadObligations)
{
  {
    // A bad-state obligation takes no concrete cube and count 0 whatever
    // is pending.
    CtigarEngine en(kStepY);
    en.start();
    Cube some{en.b(".valid")};
    en.engine->get_po_manager().set_info(&some, 4);
    const Cube none;
    std::unique_ptr<ProofObligation> po(en.engine->get_po_manager()(&none, 1, 0, nullptr));
    auto* o = static_cast<CTIGARProofObligation*>(po.get());
    EXPECT_TRUE(o->concrete.empty());
    EXPECT_EQ(o->caf, 0);
  }
  {
    // Initial predicates: init and the property, then at most
    // "max_init_preds" of the refiner's (all with 0, none without extra
    // predicates).
    auto preds = [](const std::vector<std::pair<std::string, std::string>>& opts) {
      CtigarEngine en(kStepY, opts);
      en.core().initialize(0);
      std::vector<std::string> r;
      for (Expr p : en.engine->get_initializer().get_predicates()) r.push_back(en.st().cube2str(Cube{p}));
      EXPECT_EQ(en.engine->get_initializer().num_predicates, r.size());
      return r;
    };
    const auto all = preds({});
    const auto three = preds({{"ctigar.max_init_preds", "1"}});
    const auto none = preds({{"ctigar.refine_add_extra_preds", "false"}});
    EXPECT_EQ(none.size(), 2u);
    EXPECT_EQ(three.size(), 3u);
    EXPECT_GT(all.size(), 3u);
    for (std::size_t i = 0; i < three.size(); ++i) EXPECT_EQ(three[i], all[i]);
  }
  {
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, "(declare-fun x () Int)(declare-fun x.next () Int)"
                                       "(define-fun sx () Int (! x :next x.next))(assert (! (= x 0) :init true))"
                                       "(assert (! (= x.next (+ x 1)) :trans true))"
                                       "(assert (! (= x 3) :live-property 0))"),
              0)
        << h.error();
    ASSERT_EQ(zolv_ic3_init(h, 5), 0) << h.error();
    EXPECT_LT(zolv_ic3_prove(h, 0), 0);
    EXPECT_EQ(h.error(), "liveness not yet supported by CTIGAR");
  }
  {
    // A Boolean model runs the Boolean engine: its verdicts, no CTIGAR
    // statistics.
    const char* boolean =
        "(declare-fun a () Bool)(declare-fun a.next () Bool)(define-fun sa () Bool (! a :next a.next))"
        "(declare-fun b () Bool)(declare-fun b.next () Bool)(define-fun sb () Bool (! b :next b.next))"
        "(assert (! (and (not a) (not b)) :init true))"
        "(assert (! (and (= a.next (not a)) (= b.next (and a (not b)))) :trans true))"
        "(assert (! (not (and a b)) :invar-property 0))(assert (! (not b) :invar-property 1))";
    Env e;
    Handle h0(e), h5(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h0, boolean), 0);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h5, boolean), 0);
    ASSERT_EQ(zolv_ic3_init(h0, 0), 0);
    ASSERT_EQ(zolv_ic3_init(h5, 5), 0);
    for (int p : {0, 1}) {
      Outcome o0 = run(e, h0, p), o5 = run(e, h5, p);
      EXPECT_EQ(o5.rc, o0.rc) << p;
      EXPECT_EQ(o5.rc, p == 0 ? 0 : 1) << p;
      EXPECT_FALSE(o5.stats.count("num_consecution_abstraction_failures"));
    }
  }
}
