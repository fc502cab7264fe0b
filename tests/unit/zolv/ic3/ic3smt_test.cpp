// IC3 modulo theories (mode 0 on arithmetic systems): the annotated
// fixtures of data/ proved under the option table, every "holds" re-checked
// by z3 as an inductive invariant of the fixture's own system and every
// "violated" trace replayed by z3 over the unrolling, verdicts against z3's
// Horn engine; engine behaviours through the interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "unit/zolv/ic3/ic3_support.h"
#include "unit/zolv/ic3/ic3smt_check.h"
#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/zolvic3_internal.h"

using namespace ic3_test;
using namespace ic3smt_check;

namespace {
// ctest runs the program in this directory; by hand it may run anywhere
// that __FILE__ (relative to the build directory) still names.
std::string data_dir()
{
  const std::string f = __FILE__;
  for (const std::string& d : {std::string("data"), f.substr(0, f.rfind('/')) + "/data"})
    if (std::ifstream(d + "/counter_safe.smt2")) return d;
  return "data";
}

const char* k_fixtures[] = {"counter_safe.smt2", "counter_unsafe.smt2", "two_vars.smt2",
                            "real_accumulator.smt2", "mixed_bool.smt2", "input_step.smt2", "even_steps.smt2"};

System read_system(const std::string& name) { return read_system_file(data_dir() + "/" + name, name); }

struct Row {
  const char* name;
  std::vector<std::pair<std::string, std::string>> opts;
};

const std::vector<Row>& option_rows()
{
  static const std::vector<Row> rows = {
      {"defaults", {}},
      {"no itp", {{"ic3smt.cubegen_use_itp", "false"}}},
      {"no semsub", {{"ic3smt.cube_semsub", "false"}}},
      {"no qelim", {{"ic3smt.preimage_use_qelim", "false"}}},
      {"lw", {{"ic3smt.preimage_use_lw", "true"}}},
      {"pivots 0", {{"ic3smt.preimage_qelim_maxpivots", "0"}}},
      {"pivots -1", {{"ic3smt.preimage_qelim_maxpivots", "-1"}}},
      {"no split", {{"ic3smt.preimage_split_eq", "false"}}},
      {"ctg", {{"ic3core.use_ctg", "true"}}},
  };
  return rows;
}

}  // namespace

// The peer's lines judged: an answer z3 could not reach in its time says
// nothing of the witness, so it is not reported as a failed check.
TEST(Ic3Smt, PeerVerdictTellsTimeoutFromFailure)
{
  struct Case {
    std::vector<std::string> out;
    const char* want;
    std::size_t count;
    const char* expected;
  };
  const Case cases[] = {
      {{"unsat", "unsat", "unsat"}, "unsat", 3, "ok"},
      {{"unsat", "timeout"}, "unsat", 3, "timeout"},
      {{"timeout"}, "unsat", 3, "timeout"},
      {{"unsat", "unknown", "unsat"}, "unsat", 3, "timeout"},
      {{"unsat", "sat", "timeout"}, "unsat", 3, "failed"},
      {{"unsat", "sat", "unsat"}, "unsat", 3, "failed"},
      {{"unsat", "unsat"}, "unsat", 3, "failed"},
      {{}, "unsat", 3, "failed"},
      {{"(error \"line 1: unknown constant x\")", "unsat", "unsat"}, "unsat", 3, "failed"},
      {{"unsat", "unsat", "unsat", "unsat"}, "unsat", 3, "failed"},
      {{"sat"}, "sat", 1, "ok"},
      {{"unsat"}, "sat", 1, "failed"},
      {{"timeout"}, "sat", 1, "timeout"},
  };
  for (const Case& c : cases) {
    std::string where;
    for (const std::string& l : c.out) where += l + ";";
    EXPECT_EQ(peer_verdict(c.out, c.want, c.count), c.expected) << where << " want " << c.want;
  }
}

TEST(Ic3Smt, FixturesUnderTheOptionTableCheckedByZ3)
{
  for (const char* name : k_fixtures) {
    const System s = read_system(name);
    ASSERT_FALSE(s.expect.empty()) << name;
    for (const Row& row : option_rows()) {
      // The whole table is a sweep; the defaults, interpolation off and
      // substitution run every time.
      const std::string rn = row.name;
      if (!std::getenv("QORVY_SWEEPS") && rn != "defaults" && rn != "no itp" && rn != "lw") continue;
      if (std::find(s.skip_rows.begin(), s.skip_rows.end(), row.name) != s.skip_rows.end()) continue;
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << name << ": " << h.error();
      for (auto& [k, v] : row.opts) ASSERT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << k << h.error();
      ASSERT_EQ(zolv_ic3_init(h, 0), 0) << name << ": " << h.error();
      for (auto& [p, want] : s.expect) {
        const std::string where = std::string(name) + " property " + std::to_string(p) + " [" + row.name + "]";
        if (std::getenv("IC3SMT_TRACE")) std::fprintf(stderr, "%s\n", where.c_str());
        Outcome o = run(e, h, p);
        ASSERT_EQ(o.rc, want) << where << ": " << o.error;
        check_answer(e, h, s, p, o, where);
        ASSERT_TRUE(o.stats.count("num_smt_preimages")) << where;
        if (std::string(row.name) == "no itp") {
          EXPECT_EQ(o.stats["num_smt_generalizations"], "0") << where;
        }
        if (std::string(row.name) == "defaults" && have_z3()) {
          Z3Form f = z3_form(e, h, s);
          std::vector<std::string> horn = z3_horn(horn_script(s, f, p));
          ASSERT_EQ(horn.size(), 1u) << where;
          if (horn[0] == "sat" || horn[0] == "unsat") {
            EXPECT_EQ(horn[0], want == 0 ? "sat" : "unsat") << where;
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The modules one call at a time, on an engine built over a handle's model.

#include <memory>

#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/zolvic3_internal.h"
#include "zolv/terms/termmanager.h"

using namespace zolv;
using namespace zolv::ic3;

namespace {

// A preimage call as the engine made it, with what it was given.
struct PreimageCall {
  Cube lifted, inputs, target, out;
  int kind;
};

// The engine's model generalizer, recording every preimage.
class RecordingGeneralizer : public IC3SmtModelGeneralizer {
 public:
  void operator()(int frame, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) override
  {
    IC3SmtModelGeneralizer::operator()(frame, st, inputs, target, out);
    if (target) calls.push_back({st, inputs, *target, *out, get_preimage()->last_kind()});
  }
  std::vector<PreimageCall> calls;
};

// The modules of IC3Smt around a core, with the recording generalizer.
struct SmtTestEngine {
  Env e;
  Handle h{e};
  IC3SolverFactory* f = IC3SolverFactory::get("zolvane-smt");
  std::unique_ptr<IC3SmtInitializer> init;
  IC3SmtModelExtractor extractor;
  RecordingGeneralizer gen;
  std::unique_ptr<IC3SmtCubeGeneralizer> cubegen;
  std::unique_ptr<IC3SmtCexHandler> cex;
  std::unique_ptr<IC3SmtCubeBlocker> blocker;
  IC3SmtKLiveHandler klive;
  IC3SmtDebugger debugger;
  std::unique_ptr<IC3Core> core;

  explicit SmtTestEngine(const std::string& script, const std::vector<std::pair<std::string, std::string>>& opts = {})
  {
    EXPECT_EQ(zolv_ic3_from_smtlib2(h, script.c_str()), 0) << h.error();
    for (auto& [k, v] : opts) EXPECT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << h.error();
    // Mode 4 loads the model without making an IC3 engine of its own.
    EXPECT_EQ(zolv_ic3_init(h, 4), 0) << h.error();
    OptionsManager& o = handle_options(h);
    init = std::make_unique<IC3SmtInitializer>(f);
    cubegen = std::make_unique<IC3SmtCubeGeneralizer>(o.ic3smt.generalizer.cubegen_use_itp);
    cex = std::make_unique<IC3SmtCexHandler>(IC3SolverFactory::get("zolvane-smt-model"));
    blocker = std::make_unique<IC3SmtCubeBlocker>(o.ic3smt.cube_semsub);
    core = std::make_unique<IC3Core>(&handle_logger(h), &model(), &o, init.get(), &extractor, &gen, cubegen.get(),
                                     cex.get(), blocker.get(), &klive, nullptr, nullptr, &debugger);
    klive.cex_handler = cex.get();
    klive.model_generalizer = &gen;
  }
  ~SmtTestEngine() { core.reset(); }
  SmtModelManager& model() { return handle_model(h); }
  TermManager* tm() { return model().get_term_manager(); }
  const Term* var(const std::string& name)
  {
    for (auto* list : {&model().theory_statevars, &model().theory_inputs, &model().theory_nextstatevars})
      for (const Term* t : *list)
        if (name == t->get_symbol()->name) return t;
    ADD_FAILURE() << "no variable " << name;
    return nullptr;
  }
  Expr leq(const Term* a, int n) { return model().expr(tm()->make_leq(a, tm()->make_number(n))); }
  Expr geq(const Term* a, int n) { return model().expr(tm()->make_leq(tm()->make_number(n), a)); }
};

const char* kCounter =
    "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
    "(declare-fun b () Bool)(declare-fun b.next () Bool)(define-fun sb () Bool (! b :next b.next))"
    "(declare-fun i () Int)"
    "(assert (! (and (= x 0) b) :init true))"
    "(assert (! (and (<= 0 i) (<= i 1) (= x.next (+ x i)) (= b.next (< x 4))) :trans true))"
    "(assert (! (<= x 6) :invar-property 0))";

// Runs z3 on a script; the first answer or "" without z3.
std::string z3_first(const std::string& script)
{
  std::vector<std::string> out = z3(script);
  return out.empty() ? "" : out[0];
}

}  // namespace

TEST(Ic3Smt, GeneralizerUnits)
{
  SmtTestEngine en(kCounter);
  en.core->initialize(0);
  SmtModelManager& m = en.model();
  TermManager* tm = en.tm();
  SmtGeneralizer g(&m, &handle_options(en.h));
  EXPECT_EQ(g.cube2term({}, false, false), tm->make_true());
  EXPECT_EQ(g.cube2term({}, true, false), tm->make_false());
  const Term* x = en.var("x");
  // x >= 5 is out of reach in one step from init (x' <= 1): a one-atom
  // interpolant over x', given back over x.
  g.begin_compute();
  g.add_init();
  Cube out;
  ASSERT_TRUE(g.compute({en.geq(x, 5)}, &out));
  g.end_compute();
  ASSERT_EQ(out.size(), 1u);
  const Term* lit = m.term(out[0]);
  EXPECT_TRUE(m.is_state_predicate(lit, false)) << lit;
  // The new cube contains the old one: x >= 5 implies it.
  if (have_z3()) {
    const std::string s = "(declare-fun x () Int)(declare-fun b () Bool)(assert (and (>= x 5) (not " +
                          take(zolv_to_smtlib2_term(en.e.env, zolv_term{const_cast<Term*>(lit)})) + ")))(check-sat)";
    EXPECT_EQ(z3_first(s), "unsat") << s;
  }
  // Reachable in one step: false, out untouched.
  Cube keep = {42};
  g.begin_compute();
  g.add_init();
  EXPECT_FALSE(g.compute({en.geq(x, 1)}, &keep));
  g.end_compute();
  EXPECT_EQ(keep, Cube{42});
  // Back at the base level: only the transition relation is asserted.
  std::vector<const Term*> asserted;
  g.get_environment()->get_asserted_formulas(asserted);
  EXPECT_EQ(asserted.size(), 1u);
  // A disjunction is no cube; an atom twice is taken once.
  const Term* a1 = tm->make_leq(x, tm->make_number(3));
  const Term* a2 = tm->make_leq(tm->make_number(1), x);
  Cube c;
  EXPECT_FALSE(g.term2cube(tm->make_or(a1, a2), false, &c));
  EXPECT_TRUE(g.term2cube(tm->make_and(a1, tm->make_and(tm->make_not(a2), a1)), false, &c));
  EXPECT_EQ(c.size(), 2u);
  EXPECT_FALSE(g.term2cube(tm->make_true(), false, &c));
}

TEST(Ic3Smt, PreimageUnits)
{
  SmtTestEngine en(kCounter, {{"ic3smt.preimage_use_qelim", "false"}});
  en.core->initialize(0);
  SmtModelManager& m = en.model();
  TermManager* tm = en.tm();
  OptionsManager& o = handle_options(en.h);
  const Term* x = en.var("x");
  const Term* xn = en.var("x.next");
  const Term* i = en.var("i");
  const Cube lifted = {en.geq(x, 2), en.leq(x, 2)};
  const Cube inputs = {en.leq(i, 1), en.geq(i, 1), m.expr(tm->make_equal(xn, tm->make_plus(x, i)))};
  const Cube target = {en.geq(xn, 3)};
  o.ic3smt.preimage.preimage_use_qelim = false;
  for (bool lw : {false, true}) {
    o.ic3smt.preimage.preimage_use_lw = lw;
    SmtPreimage pre(&m, &o);
    Cube out;
    pre(lifted, inputs, target, &out);
    // Elimination off: the predecessor's own values, one literal for b and
    // two bounds for x.
    EXPECT_EQ(pre.last_kind(), 2);
    EXPECT_EQ(out.size(), 3u) << lw;
    std::vector<const Term*> asserted;
    pre.get_environment()->get_asserted_formulas(asserted);
    EXPECT_TRUE(asserted.empty());
  }
  o.ic3smt.preimage.preimage_use_qelim = true;
  o.ic3smt.preimage.preimage_use_lw = false;
  SmtPreimage pre(&m, &o);
  // A disequality is split into two strict inequalities for projection
  // and left alone for substitution.
  const Expr ne = AigManager::aig_not(m.expr(tm->make_equal(x, tm->make_number(3))));
  EXPECT_EQ(tm->get_tag(pre.cube2term({ne}, true)->get_symbol()), SymbolTag::OR);
  EXPECT_EQ(pre.cube2term({ne}, false), m.term(ne));
  Cube out;
  pre(lifted, inputs, target, &out);
  EXPECT_EQ(pre.last_kind(), 0);
  pre(lifted, inputs, target, &out);
  std::vector<const Term*> asserted;
  pre.get_environment()->get_asserted_formulas(asserted);
  EXPECT_TRUE(asserted.empty());
  // Every eliminated variable is gone from the projection.
  for (Expr l : out) EXPECT_TRUE(m.is_state_predicate(m.term(l), false)) << m.term(l);
  // Substitution on a disequality over an input bounded strictly from
  // below: the result is over current-state atoms alone.
  {
    o.ic3smt.preimage.preimage_use_lw = true;
    SmtPreimage lw(&m, &o);
    const Expr xi3 = m.expr(tm->make_equal(tm->make_plus(x, i), tm->make_number(4)));
    const Cube ins = {AigManager::aig_not(en.leq(i, 0)), en.leq(i, 1), AigManager::aig_not(xi3),
                      m.expr(tm->make_equal(xn, tm->make_plus(x, i)))};
    Cube o2;
    lw(lifted, ins, {en.geq(xn, 2)}, &o2);
    EXPECT_NE(lw.last_kind(), 0);
    for (Expr l : o2) EXPECT_TRUE(m.is_state_predicate(m.term(l), false)) << m.term(l);
    o.ic3smt.preimage.preimage_use_lw = false;
  }
  // A substitution result that is not a conjunction is not taken in part.
  Cube part;
  EXPECT_FALSE(pre.conj2cube(tm->make_and(m.term(en.geq(x, 1)), tm->make_or(m.term(en.leq(x, 5)), m.term(ne))), &part));
  EXPECT_LE(part.size(), 1u);
}

TEST(Ic3Smt, EngineBehaviours)
{
  {
    // Uninterpreted functions are refused in mode 0.
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, "(declare-fun f (Int) Int)(declare-fun x () Int)(declare-fun x.next () Int)"
                                       "(define-fun sx () Int (! x :next x.next))(assert (! (= x 0) :init true))"
                                       "(assert (! (= x.next (f x)) :trans true))(assert (! (<= x 3) :invar-property 0))"),
              0)
        << h.error();
    EXPECT_EQ(zolv_ic3_init(h, 0), -1);
    EXPECT_EQ(h.error(), "model features incompatible with concrete ic3");
  }
  {
    // A counterexample of one step: one element with every state variable,
    // a numeric one as an equality, a Boolean one as an equivalence.
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, "(declare-fun x () Int)(declare-fun x.next () Int)(declare-fun b () Bool)"
                                       "(declare-fun b.next () Bool)(declare-fun i () Int)"
                                       "(define-fun sx () Int (! x :next x.next))(define-fun sb () Bool (! b :next b.next))"
                                       "(assert (! (and (= x 5) (not b)) :init true))"
                                       "(assert (! (and (= x.next (+ x i)) (= b.next (< i 0))) :trans true))"
                                       "(assert (! (or b (< x 3)) :invar-property 0))"),
              0)
        << h.error();
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
    Outcome o = run(e, h, 0);
    ASSERT_EQ(o.rc, 1) << o.error;
    ASSERT_EQ(o.witness.size(), 1u);
    bool has_x = false, has_b = false;
    for (const std::string& l : o.witness[0]) {
      has_x = has_x || l == "(= x 5)";
      has_b = has_b || l == "(not b)" || l == "(= b false)" || l == "(not (= b true))";
    }
    EXPECT_TRUE(has_x && has_b) << ::testing::PrintToString(o.witness[0]);
    // No model generalization had a target: no preimage.
    EXPECT_EQ(o.stats["num_smt_preimages"], "0");
    // The statistics of the engine follow the core's.
    for (const char* k : {"num_smt_generalizations", "smt_generalization_time", "num_smt_preimages", "smt_preimage_time"})
      EXPECT_TRUE(o.stats.count(k)) << k;
  }
  SmtTestEngine en(kCounter);
  IC3Core& core = *en.core;
  core.initialize(0);
  IC3State& st = core.get_state();
  const Term* x = en.var("x");
  for (int k = 0; k < 3; ++k) core.new_frame();
  auto clausified = [&](Cube c) {
    for (Expr l : c) st.cnf->clausify(l);
    return c;
  };
  // Level 0 is the initial states with every frame active.
  EXPECT_TRUE((*en.blocker)(clausified({en.geq(x, 1)}), 0));
  EXPECT_FALSE((*en.blocker)(clausified({en.leq(x, 0)}), 0));
  // Frame 1 knows nothing yet; once x >= 5 is blocked there, x >= 6 is
  // blocked too, which only the semantic test sees.
  EXPECT_FALSE((*en.blocker)(clausified({en.geq(x, 6)}), 1));
  core.add_blocked_cube(clausified({en.geq(x, 5)}), 1);
  EXPECT_TRUE((*en.blocker)(clausified({en.geq(x, 6)}), 1));
  EXPECT_TRUE(core.is_blocked(clausified({en.geq(x, 6)}), 1));
  IC3SmtCubeBlocker off(false);
  off.init(&st);
  EXPECT_FALSE(off(clausified({en.geq(x, 6)}), 1));
  // At level 1 the cube is generalised against the initial states: x >= 3
  // cannot follow x = 0; at level 2 against frame 1, which allows x = 2.
  Cube c = clausified({en.geq(x, 3)});
  int level = 1;
  const unsigned before = en.cubegen->num_generalizations;
  (*en.cubegen)(c, level);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(en.cubegen->num_generalizations, before + 1);
  Cube c2 = clausified({en.geq(x, 3)});
  level = 2;
  (*en.cubegen)(c2, level);
  EXPECT_EQ(c2, Cube{en.geq(x, 3)});
  // Lifting a bad state (no target) computes no preimage.
  const unsigned pre = en.gen.num_preimages;
  Cube out;
  ASSERT_TRUE(st.solve({-st.trans_label, st.bad_label, -st.init_label}, false));
  Cube s, in;
  en.extractor(1, &s, &in);
  en.gen(1, s, in, nullptr, &out);
  EXPECT_EQ(en.gen.num_preimages, pre);
  EXPECT_FALSE(out.empty());
}

// Every preimage the engine computes on the fixtures reaches the target
// from each of its states (z3: no state of it without a step into the
// target) and meets the predecessor together with a step into the target.
TEST(Ic3Smt, PreimagesCheckedByZ3)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  std::vector<std::vector<std::pair<std::string, std::string>>> rows = {{{"ic3smt.preimage_use_lw", "true"}}};
  if (std::getenv("QORVY_SWEEPS")) rows.push_back({});
  for (const char* name : {"counter_unsafe.smt2", "two_vars.smt2", "mixed_bool.smt2", "input_step.smt2", "lw_diseq.smt2"})
    for (const auto& opts : rows) {
      const System s = read_system(name);
      SmtTestEngine en(s.text, opts);
      for (auto& [p, want] : s.expect) {
        en.gen.calls.clear();
        const lbool r = en.core->prove(p);
        EXPECT_EQ(r == l_True ? 0 : 1, want) << name;
        Z3Form f = z3_form(en.e, en.h, s);
        std::string decls;
        for (auto& [n, t] : s.cur) decls += "(declare-const " + n + " " + t + ")";
        for (std::size_t k = 0; k < s.next.size(); ++k) decls += "(declare-const " + s.next[k] + " " + s.cur[k].second + ")";
        for (auto& [n, t] : s.inputs) decls += "(declare-const " + n + " " + t + ")";
        std::string bound, trans_q = "(Trans";
        for (auto& [n, t] : s.cur) trans_q += " " + n;
        for (auto& [n, t] : s.inputs) {
          bound += "(" + n + "__q " + t + ")";
          trans_q += " " + n + "__q";
        }
        for (std::size_t k = 0; k < s.next.size(); ++k) {
          bound += "(" + s.next[k] + "__q " + s.cur[k].second + ")";
          trans_q += " " + s.next[k] + "__q";
        }
        trans_q += ")";
        std::string nparams;
        for (std::size_t k = 0; k < s.next.size(); ++k) nparams += "(" + s.next[k] + " " + s.cur[k].second + ")";
        std::string nargs;
        for (std::size_t k = 0; k < s.next.size(); ++k) nargs += " " + s.next[k] + "__q";
        auto conj = [&](const Cube& c) {
          std::string r = "(and true";
          for (Expr l : c) r += " " + take(zolv_to_smtlib2_term(en.e.env, zolv_term{const_cast<Term*>(en.model().term(l))}));
          return r + ")";
        };
        std::string script = f.defs + decls;
        for (const PreimageCall& call : en.gen.calls) {
          const std::string tg = "(define-fun Tg (" + nparams + ") Bool " + conj(call.target) + ")";
          script += "(push)" + tg + "(assert " + conj(call.out) + ")(assert (forall (" + bound + ") (not (and " +
                    trans_q + " (Tg" + nargs + ")))))(check-sat-using (then qe smt))(pop)\n";
          std::string trans = "(Trans";
          for (auto& [n, t] : s.cur) trans += " " + n;
          for (auto& [n, t] : s.inputs) trans += " " + n;
          for (const std::string& n : s.next) trans += " " + n;
          script += "(push)" + tg + "(assert (and " + conj(call.lifted) + " " + conj(call.inputs) + " " + conj(call.out) +
                    " " + trans + ") " + "(Tg";
          for (const std::string& n : s.next) script += " " + n;
          script += ")))(check-sat)(pop)\n";
        }
        if (std::getenv("IC3SMT_TRACE"))
          for (const PreimageCall& call : en.gen.calls) std::fprintf(stderr, "%s kind %d\n", name, call.kind);
        if (en.gen.calls.empty()) continue;
        std::vector<std::string> out = z3(script);
        ASSERT_EQ(out.size(), 2 * en.gen.calls.size()) << name << script;
        for (std::size_t k = 0; k < out.size(); ++k)
          EXPECT_EQ(out[k], k % 2 == 0 ? "unsat" : "sat") << name << " call " << k / 2 << "\n" << script;
      }
    }
}

namespace {

// The k-liveness invariant on the system the search ran on: the model's
// init and trans (with the latches of an absorbing circuit), the k-zeno
// time-bound constraints the handler added to the transitions, its
// switched-off activation literals false in every state, and as the
// property the negation of its last bad signal (the counter's bound or
// the circuit's signal, guarded by the current activation literal).
void check_klive_invariant(Env& e, Handle& h, const Outcome& o, const std::string& where)
{
  SmtModelManager& m = handle_model(h);
  auto* engine = dynamic_cast<IC3Smt*>(handle_prover(h));
  ASSERT_NE(engine, nullptr) << where;
  const IC3SmtKLiveHandler& kl = engine->get_klive_handler();
  auto name = [&](const Term* t) { return sm(e, zolv_term{const_cast<Term*>(t)}); };
  auto text = [&](Expr x) { return name(m.term(x)); };
  auto sort = [&](const Term* t) {
    const DataType* ty = t->get_symbol()->get_output_type();
    TermManager* tm = m.get_term_manager();
    return ty == tm->get_bool_type() ? "Bool" : ty == tm->get_int_type() ? "Int" : "Real";
  };
  std::string decl0, decl1, inv = "(and true";
  for (const auto& clause : o.witness) {
    inv += " (or false";
    for (const std::string& l : clause) inv += " " + l;
    inv += ")";
  }
  inv += ")";
  for (const Term* v : m.theory_statevars) {
    decl0 += "(declare-const " + name(v) + " " + sort(v) + ")";
    decl1 += "(declare-const " + name(m.theory_next(v)) + " " + sort(v) + ")";
  }
  for (const Term* v : m.theory_inputs) decl0 += "(declare-const " + name(v) + " " + sort(v) + ")";
  // A formula over the next copies by a let that binds each current name
  // to its next copy.
  std::string binds;
  for (const Term* v : m.theory_statevars) binds += "(" + name(v) + " " + name(m.theory_next(v)) + ")";
  auto next = [&](const std::string& f) { return "(let (" + binds + ") " + f + ")"; };
  std::string off = "(and true";
  for (Expr a : kl.disabled) off += " (not " + text(a) + ")";
  off += ")";
  std::string extra = "(and true";
  for (Expr c : kl.trans_constraints) extra += " " + text(c);
  extra += ")";
  const std::string init = "(and " + text(m.init_relation()) + " " + off + ")";
  const std::string trans = "(and " + text(m.trans_relation()) + " " + extra + " " + off + " " + next(off) + ")";
  std::string prop;
  if (handle_options(h).klive.use_counter) {
    const SmtModelManager::KLiveData d = m.get_klive_data(0);
    ASSERT_TRUE(d.counter) << where;
    EXPECT_EQ(std::to_string(kl.k), o.stats.at("live_reached_k")) << where;
    prop = "(<= " + name(d.counter) + " " + std::to_string(kl.k) + ")";
  } else {
    prop = text(kl.signal);
  }
  if (kl.activation) prop = "(or " + prop + " (not " + text(kl.activation) + "))";
  std::string script = decl0 + decl1;
  script += "(push)(assert (and " + init + " (not " + inv + ")))(check-sat)(pop)\n";
  script += "(push)(assert (and " + inv + " " + off + " " + trans + " (not " + next(inv) + ")))(check-sat)(pop)\n";
  script += "(push)(assert (and " + inv + " " + off + " (not " + prop + ")))(check-sat)(pop)\n";
  std::vector<std::string> out = z3(script);
  ASSERT_EQ(out.size(), 3u) << where << script;
  for (const std::string& l : out) EXPECT_EQ(l, "unsat") << where << "\n" << script;
}

}  // namespace

TEST(Ic3Smt, LivenessVerdicts)
{
  struct Case {
    const char* file;
    std::vector<std::pair<std::string, std::string>> opts;
    int rc;
  };
  const std::vector<Case> cases = {
      {"live_counter.smt2", {}, 0},
      {"live_counter.smt2", {{"klive.use_counter", "false"}}, 0},
      {"live_counter.smt2", {{"klive.max_k", "2"}}, -4},
      {"live_input.smt2", {{"klive.bmc", "true"}}, 1},
      {"timed_zeno.smt2", {}, 0},
      {"timed_zeno.smt2", {{"klive.kzeno_increment_frequency", "0"}}, 0},
      {"timed_real.smt2", {{"klive.bmc", "true"}}, 1},
  };
  for (const Case& c : cases) {
    const System s = read_system(c.file);
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << c.file << h.error();
    for (auto& [k, v] : c.opts) ASSERT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << k << h.error();
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << c.file << h.error();
    Outcome o = run(e, h, 0);
    EXPECT_EQ(o.rc, c.rc) << c.file << " " << ::testing::PrintToString(c.opts) << o.error;
    if (c.rc == 1) {
      EXPECT_FALSE(o.witness.empty()) << c.file;
    }
    if (c.rc == 0 && have_z3()) check_klive_invariant(e, h, o, c.file + (" " + ::testing::PrintToString(c.opts)));
  }
}

TEST(Ic3Smt, KZenoBoundRaises)
{
  const System s = read_system("timed_zeno.smt2");
  struct Row {
    int increment, frequency;
    std::vector<int> multipliers;  // after each call
  };
  const std::vector<Row> rows = {
      {3, 0, {1, 4, 7}},
      {3, 2, {1, 1, 1, 4, 4, 4, 7, 7, 7, 10}},
      {3, -1, {1, 1, 1}},
  };
  for (const Row& r : rows) {
    SmtTestEngine en(s.text, {{"klive.kzeno_increment", std::to_string(r.increment)},
                              {"klive.kzeno_increment_frequency", std::to_string(r.frequency)}});
    en.core->initialize(0);
    std::vector<int> got;
    for (std::size_t k = 0; k < r.multipliers.size(); ++k) {
      const unsigned K = en.klive();
      EXPECT_EQ(K, k + 1);
      got.push_back(static_cast<int>(std::stol(en.klive.multiplier.to_str())));
    }
    EXPECT_EQ(got, r.multipliers) << r.increment << " " << r.frequency;
    EXPECT_EQ(en.klive.activation != 0, r.frequency >= 0);
  }
  // Counterexample-based raise with offset 2 and the numeral bound 2: a
  // trace from time 0 to 5 passes the bound, 5 is not below 2 * 2, so the
  // multiplier becomes floor(5 / 2) + 1; from 0 to 3 it is the offset.
  for (auto [t_last, want] : {std::pair<int, int>{5, 3}, {3, 2}}) {
    SmtTestEngine en(s.text, {{"klive.kzeno_increment", "-2"}, {"klive.kzeno_increment_frequency", "0"}});
    en.core->initialize(0);
    en.klive();
    TermManager* tm = en.tm();
    const Term* t = en.var("t");
    IC3State& st = en.core->get_state();
    // The time copy is set from the first step on, so time counts from it.
    st.cex = {{en.model().expr(tm->make_equal(t, tm->make_number(0))), en.klive.data.time_hold},
              {en.model().expr(tm->make_equal(t, tm->make_number(t_last)))}};
    QNumber last(0), bound(0);
    const bool violated = en.klive.check_time_bound_violation(last, bound);
    std::string shown;
    for (const Cube& step : en.klive.trace) {
      for (Expr l : step) shown += take(zolv_to_smtlib2_term(en.e.env, zolv_term{const_cast<Term*>(en.model().term(l))})) + " ";
      shown += "\n";
    }
    ASSERT_TRUE(violated) << shown;
    EXPECT_EQ(last, QNumber(static_cast<long>(t_last)));
    EXPECT_EQ(bound, QNumber(2));
    en.klive();
    EXPECT_EQ(en.klive.multiplier, QNumber(static_cast<long>(want)));
  }
}

// Projection over the rationals puts x = 4 into the preimage of x = 5; the
// chain through it has no run, so the search goes on with point preimages
// and ends with the invariant.
TEST(Ic3Smt, ChainWithoutRunIsSearchedAgain)
{
  const System s = read_system("even_steps.smt2");
  Env e;
  Handle h(e);
  ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << h.error();
  ASSERT_EQ(zolv_ic3_setopt(h, "ic3smt.cubegen_use_itp", "false"), 0);
  ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
  std::ostringstream log;
  zolv::Logger& lg = handle_logger(h);
  lg.set_verbosity(3);
  lg.set_out(&log);
  Outcome o = run(e, h, 0);
  lg.set_out(&std::cout);
  lg.set_verbosity(0);
  ASSERT_EQ(o.rc, 0) << o.error;
  EXPECT_NE(log.str().find("has no concrete run"), std::string::npos) << log.str();
  check_answer(e, h, s, 0, o, "even_steps");
}
