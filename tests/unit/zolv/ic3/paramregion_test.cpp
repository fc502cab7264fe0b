// The parameter-region extractor on small parametric systems: each
// constraint it adds is compared by z3 with the projection written by hand
// (or the quantified formula), and the edge cases one row at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "unit/zolv/ic3/ic3_support.h"
#include "unit/zolv/ic3/ic3smt_check.h"
#include "zolv/ic3/ic3smtparam.h"
#include "zolv/ic3/paramregion.h"
#include "zolv/ic3/zolvic3_internal.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"

using namespace zolv;
using namespace zolv::ic3;
using namespace ic3_test;

namespace {

// A counter x stepping by a real parameter p, with a bound property, and
// y a free second variable; the atoms of the cubes come in as predicates.
const char* kCounter =
    "(declare-fun x () Real)(declare-fun x.next () Real)(define-fun sx () Real (! x :next x.next))"
    "(declare-fun y () Real)(declare-fun y.next () Real)(define-fun sy () Real (! y :next y.next))"
    "(declare-fun p () Real)(declare-fun p.next () Real)(define-fun sp () Real (! p :next p.next))"
    "(define-fun pp () Real (! p :param true))"
    "(assert (! (and (<= 0 x) (<= x 6) (<= 0 y) (<= 0 p)) :init true))"
    "(assert (! (and (= x.next (+ x p)) (= p.next p) (= y.next y)) :trans true))"
    "(assert (! (<= x 10) :invar-property 0))"
    "(define-fun a0 () Bool (! (<= 5 x) :predicate true))"
    "(define-fun a1 () Bool (! (<= x (+ p 1)) :predicate true))"
    "(define-fun a2 () Bool (! (<= 7 x) :predicate true))"
    "(define-fun a3 () Bool (! (= x y) :predicate true))"
    "(define-fun a4 () Bool (! (<= y p) :predicate true))";
const char* kCounterDecls = "(declare-fun x () Real)(declare-fun y () Real)(declare-fun p () Real)";
const char* kCounterInit = "(and (<= 0 x) (<= x 6) (<= 0 y) (<= 0 p))";
const char* kAtoms[] = {"(<= 5 x)", "(<= x (+ p 1))", "(<= 7 x)", "(= x y)", "(<= y p)"};

// Two Boolean mode parameters and a real state variable.
const char* kArbiter =
    "(declare-fun x () Real)(declare-fun x.next () Real)(define-fun sx () Real (! x :next x.next))"
    "(declare-fun p () Bool)(declare-fun p.next () Bool)(define-fun sp () Bool (! p :next p.next))"
    "(declare-fun q () Bool)(declare-fun q.next () Bool)(define-fun sq () Bool (! q :next q.next))"
    "(define-fun pp () Bool (! p :param true))(define-fun pq () Bool (! q :param true))"
    "(assert (! (= x 0) :init true))"
    "(assert (! (and (= x.next (ite p (+ x 1) x)) (= p.next p) (= q.next q)) :trans true))"
    "(assert (! (<= x 3) :invar-property 0))"
    "(define-fun a0 () Bool (! (< 0 x) :predicate true))";

struct Fixture {
  Env e;
  Handle h{e};
  explicit Fixture(const std::string& script)
  {
    EXPECT_EQ(zolv_ic3_from_smtlib2(h, script.c_str()), 0) << h.error();
    EXPECT_EQ(zolv_ic3_init(h, 1), 0) << h.error();
  }
  SmtModelManager& model() { return handle_model(h); }
  OptionsManager& options() { return handle_options(h); }
  TermManager* tm() { return model().get_term_manager(); }
  const Term* property() { return model().term(model().properties()[0].expr); }
  Expr atom(std::size_t i, bool negated = false) { return model().expr(model().predicates.at(i)) ^ (negated ? 1 : 0); }
  const Term* var(const std::string& name)
  {
    for (const Term* t : model().theory_statevars)
      if (name == t->get_symbol()->name) return t;
    ADD_FAILURE() << "no variable " << name;
    return nullptr;
  }
  std::string text(Expr e) { return text(model().term(e)); }
  std::string text(const Term* t)
  {
    std::ostringstream out;
    SmtLib2TermPrinter(tm(), nullptr, "", "", true, nullptr).print_term(out, t, false);
    std::string s = out.str();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
};

// "unsat" when z3 finds the two formulas over the declarations equivalent.
std::string z3_equivalent(const std::string& decls, const std::string& a, const std::string& b)
{
  std::vector<std::string> r = z3(decls + "(assert (not (= " + a + " " + b + ")))(check-sat)");
  return r.empty() ? "" : r[0];
}

}  // namespace

TEST(ParamRegion, SingleCubeProjectionsEqualTheQuantifiedCube)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> cube;  // predicate index, negated
    bool use_fm;
    const char* by_hand;  // not (exists x y. cube and init), over p
  };
  const std::vector<Case> cases = {
      {"fm", {{0, false}, {1, false}}, true, "(not (<= 4 p))"},
      {"vts", {{0, false}, {1, false}}, false, "(not (<= 4 p))"},
      {"fm-negated-bound", {{2, true}, {1, false}, {0, false}}, true, "(not (<= 4 p))"},
      {"two-vars", {{3, false}, {4, false}, {0, false}}, true, "(not (<= 5 p))"},
      {"diseq-fm", {{3, true}, {0, false}, {4, false}, {1, false}}, true, "(not (<= 4 p))"},
      {"diseq-vts", {{3, true}, {0, false}, {4, false}, {1, false}}, false, "(not (<= 4 p))"},
      // Outside the initial states: nothing is excluded.
      {"not-initial", {{2, false}}, true, "true"},
  };
  for (const Case& c : cases) {
    Fixture f(kCounter);
    f.options().ic3param.region.use_fm = c.use_fm;
    ParamRegionExtractor x(&f.model(), &f.options());
    x.initialize(f.property(), f.model().params);
    EXPECT_FALSE(x.all_boolean());
    std::vector<Expr> cube;
    std::string cube_text = "(and true";
    bool diseq = false;
    for (auto [i, neg] : c.cube) {
      cube.push_back(f.atom(static_cast<std::size_t>(i), neg));
      cube_text += neg ? std::string(" (not ") + kAtoms[i] + ")" : std::string(" ") + kAtoms[i];
      diseq = diseq || (i == 3 && neg);
    }
    cube_text += ")";
    const Expr r = x.extract_region({cube}, true);
    const std::string rt = f.text(r);
    EXPECT_EQ(z3_equivalent(kCounterDecls, rt, c.by_hand), "unsat") << c.name << ": " << rt;
    const std::string quantified =
        "(not (exists ((x Real) (y Real)) (and " + cube_text + " " + kCounterInit + ")))";
    EXPECT_EQ(z3_equivalent(kCounterDecls, rt, quantified), "unsat") << c.name << ": " << rt;
    // The region is the one constraint; get_region(true) never minimises.
    EXPECT_EQ(x.get_region(true), r) << c.name;
    // The driver gets the whole cube, a disequality kept.
    ASSERT_NE(x.last_driver_input(), nullptr) << c.name;
    if (!diseq) continue;
    std::vector<std::string> kept =
        z3(std::string(kCounterDecls) + "(assert " + f.text(x.last_driver_input()) + ")(assert (= x y))(check-sat)");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], "unsat") << c.name << ": " << f.text(x.last_driver_input());
  }
}

TEST(ParamRegion, TraceFormEliminatesThePathFormula)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  struct Case {
    const char* name;
    int maxlen;
    int length;            // cubes in the trace; the last is (7 <= x)
    const char* expected;  // good values of p, by hand: k*p stays in bound
  };
  const std::vector<Case> cases = {
      // Bad (x > 10) reached from x <= 6 at one of steps 1..3: 6 + 3p > 10.
      {"whole-3", -1, 3, "(<= (* 3 p) 4)"},
      {"whole-1", -1, 1, "(<= p 4)"},
      // Cut at cube 2, (7 <= x) at step 1 or 2: 6 + 2p >= 7.
      {"cut-2", 2, 5, "(< (* 2 p) 1)"},
      // Cut at cube 0: (7 <= x) with x <= 6 is unsatisfiable.
      {"cut-0", 0, 3, nullptr},
  };
  for (const Case& c : cases) {
    Fixture f(kCounter);
    f.options().ic3param.region.param_blktrace_maxlen = c.maxlen;
    ParamRegionExtractor x(&f.model(), &f.options());
    x.initialize(f.property(), f.model().params);
    std::vector<std::vector<Expr>> trace(static_cast<std::size_t>(c.length), std::vector<Expr>{f.atom(2)});
    const Expr before = x.get_region(true);
    const Expr r = x.extract_region(trace, false);
    if (!c.expected) {
      EXPECT_EQ(r, 0u) << c.name;
      EXPECT_EQ(x.get_region(true), before) << c.name;
      continue;
    }
    ASSERT_NE(r, 0u) << c.name;
    EXPECT_EQ(z3_equivalent(kCounterDecls, f.text(r), c.expected), "unsat") << c.name << ": " << f.text(r);
  }
}

TEST(ParamRegion, PivotLimitCutsTheTraceFormShort)
{
  // Steps bounded by inequalities only, so the projection pivots.
  const char* ineq =
      "(declare-fun x () Real)(declare-fun x.next () Real)(define-fun sx () Real (! x :next x.next))"
      "(declare-fun y () Real)(declare-fun y.next () Real)(define-fun sy () Real (! y :next y.next))"
      "(declare-fun p () Real)(declare-fun p.next () Real)(define-fun sp () Real (! p :next p.next))"
      "(define-fun pp () Real (! p :param true))"
      "(assert (! (and (<= 0 x) (<= x 1) (<= 0 y) (<= y 1) (<= 0 p)) :init true))"
      "(assert (! (and (<= (+ x p) x.next) (<= x.next (+ x y p 1)) (<= y y.next) (<= y.next (+ y x)) (= p.next p)) "
      ":trans true))"
      "(assert (! (<= x 10) :invar-property 0))"
      "(define-fun a0 () Bool (! (<= 7 x) :predicate true))";
  struct Row {
    int maxpiv;
    bool cut;
  };
  for (Row row : {Row{1, true}, Row{0, false}}) {
    Fixture f(ineq);
    f.options().ic3param.region.param_blktrace_maxlen = -1;
    f.options().ic3param.region.param_blktrace_maxpiv = row.maxpiv;
    ParamRegionExtractor x(&f.model(), &f.options());
    x.initialize(f.property(), f.model().params);
    std::vector<std::vector<Expr>> trace(6, std::vector<Expr>{f.atom(0)});
    const Expr before = x.get_region(true);
    const Expr r = x.extract_region(trace, false);
    if (row.cut) {
      EXPECT_EQ(r, 0u);
      EXPECT_EQ(x.get_region(true), before);
    } else {
      EXPECT_NE(r, 0u);
      EXPECT_NE(x.get_region(true), before);
    }
  }
}

TEST(ParamRegion, BooleanParametersAndEdgeCases)
{
  {
    // Read off the cube: (p and not q and x > 0) gives not (p and not q).
    for (bool monotonic : {false, true}) {
      Fixture f(kArbiter);
      f.options().ic3param.region.param_monotonic = monotonic;
      ParamRegionExtractor x(&f.model(), &f.options());
      x.initialize(f.property(), f.model().params);
      EXPECT_TRUE(x.all_boolean());
      const Term* p = f.var("p");
      const Term* q = f.var("q");
      const Expr r = x.extract_region({{f.model().expr(p), f.model().expr(q) ^ 1, f.atom(0)}}, true);
      const Term* want = monotonic ? q : f.tm()->make_not(f.tm()->make_and(p, f.tm()->make_not(q)));
      if (have_z3()) {
        EXPECT_EQ(z3_equivalent("(declare-fun p () Bool)(declare-fun q () Bool)", f.text(r), f.text(want)), "unsat")
            << f.text(r);
      }
      // Boolean regions are never minimised.
      EXPECT_EQ(x.get_region(false), r);
    }
  }
  {
    // No parameters: every extraction is false, and so is the region.
    std::string script = kCounter;
    script.erase(script.find("(define-fun pp"), std::string("(define-fun pp () Real (! p :param true))").size());
    Fixture f(script);
    ParamRegionExtractor x(&f.model(), &f.options());
    x.initialize(f.property(), f.model().params);
    EXPECT_TRUE(x.all_boolean());
    const Expr fls = f.model().expr(f.tm()->make_false());
    EXPECT_EQ(x.extract_region({{f.atom(0)}}, true), fls);
    EXPECT_EQ(x.extract_region({{f.atom(0)}, {f.atom(2)}}, false), fls);
    EXPECT_EQ(x.get_region(false), fls);
  }
  {
    Fixture f(kCounter);
    f.options().ic3param.region.param_monotonic = true;
    ParamRegionExtractor x(&f.model(), &f.options());
    try {
      x.initialize(f.property(), f.model().params);
      ADD_FAILURE() << "no error";
    } catch (const Exception& ex) {
      EXPECT_STREQ(ex.what(), "non-Boolean parameters incompatible with monotonic option");
    }
  }
}

TEST(ParamRegion, MinimisedRegionIsCachedUntilTheNextExtraction)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  Fixture f(kCounter);
  ParamRegionExtractor x(&f.model(), &f.options());
  x.initialize(f.property(), f.model().params);
  // The single cube does not read the init; the minimised region does.
  const Expr c1 = x.extract_region({{f.atom(3), f.atom(4), f.atom(0)}}, true);  // p < 5
  EXPECT_EQ(z3_equivalent(kCounterDecls, f.text(c1), "(< p 5)"), "unsat") << f.text(c1);
  const Expr m1 = x.get_region(false);
  EXPECT_EQ(x.get_region(false), m1);
  EXPECT_EQ(x.get_region(true), c1);
  EXPECT_EQ(z3_equivalent(kCounterDecls, f.text(m1), "(and (<= 0 p) (< p 5))"), "unsat") << f.text(m1);
  f.options().ic3param.region.param_minreg = false;
  EXPECT_EQ(x.get_region(false), c1);
  f.options().ic3param.region.param_minreg = true;
  x.extract_region({{f.atom(0), f.atom(1)}}, true);  // p < 4, conjoined
  const Expr m2 = x.get_region(false);
  EXPECT_EQ(z3_equivalent(kCounterDecls, f.text(m2), "(and (<= 0 p) (< p 4))"), "unsat") << f.text(m2);
  EXPECT_EQ(z3_equivalent(kCounterDecls, f.text(x.get_region(true)), "(< p 4)"), "unsat");
}

// ---------------------------------------------------------------------------
// Parameter synthesis (mode 2) through the interface, checked by z3.


namespace {

std::string param_script(const std::string& name)
{
  const std::string f = __FILE__;
  for (const std::string& d : {std::string("data/param"), f.substr(0, f.rfind('/')) + "/data/param"}) {
    std::ifstream in(d + "/" + name + ".smt2");
    if (!in) continue;
    std::stringstream b;
    b << in.rdbuf();
    return b.str();
  }
  ADD_FAILURE() << "no fixture " << name;
  return "";
}

struct SynthCase {
  const char* name;  // a fixture of data/param; its comment says why its REGION is right
  const char* param;  // a parameter z3 picks a bad value of
  bool boolean_model;  // every variable Boolean: mode 3 is mode 2's engine
  std::vector<std::string> values;  // valuations mode 0 checks one by one
  std::string script = {};  // read from the file
  std::string decls = {};  // the parameters' declarations, for z3
  std::string expected = {};  // the file's REGION
};

const std::vector<SynthCase>& synth_cases()
{
  static std::vector<SynthCase> cases = {
      {"threshold", "p", false, {"(= p 6)", "(= p 7)", "(= p (/ 15 2))", "(= p (- 3))"}},
      // The values at even positions (the default run) reach both sides
      // of each region's borders.
      {"stepper", "p", false,
       {"(= p 4)", "(= p 0)", "(= p 3)", "(= p 1)", "(= p 5)", "(= p 2)", "(= p 8)", "(= p 6)", "(= p 7)",
        "(= p (- 2))", "(= p 12)"}},
      {"modes", "p", false, {"(and (not p) (not q))", "(and p q)", "(and p (not q))", "(and (not p) q)"}},
      {"bool_modes", "q", true, {"(and p q)", "(and p (not q))", "(and (not p) q)", "(and (not p) (not q))"}},
  };
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    for (SynthCase& c : cases) {
      c.script = param_script(c.name);
      const std::string path = ::testing::TempDir() + "/paramsynth_read_" + c.name + ".smt2";
      std::ofstream(path) << c.script;
      const ic3smt_check::ParamInfo pi = ic3smt_check::read_params(ic3smt_check::read_system_file(path, c.name));
      c.decls = pi.decls;
      c.expected = pi.region;
      EXPECT_FALSE(c.decls.empty() || c.expected.empty()) << c.name;
    }
  }
  return cases;
}

ic3smt_check::System system_of(const std::string& name, const std::string& script)
{
  const std::string path = ::testing::TempDir() + "/paramsynth_" + name + ".smt2";
  std::ofstream(path) << script;
  return ic3smt_check::read_system_file(path, name);
}

// The script with one more initial constraint.
std::string with_init(const std::string& script, const std::string& c)
{
  return script + "(assert (! " + c + " :init true))";
}

}  // namespace

namespace {

// Mode 2 on every case; mode 3 (implicit abstraction) on the cases with
// Boolean parameters only, and its refusal of the others.
void check_synthesis(int mode)
{
  for (const SynthCase& c : synth_cases()) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const bool boolean = c.decls.find("Real") == std::string::npos && c.decls.find("Int") == std::string::npos;
    std::string region;
    {
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, c.script.c_str()), 0) << h.error();
      ASSERT_EQ(zolv_ic3_init(h, mode), 0) << c.name << ": " << h.error();
      ic3smt_check::Outcome o = ic3smt_check::run(e, h, 0);
      if (mode == 3 && !boolean) {
        EXPECT_EQ(o.rc, -1) << c.name;
        EXPECT_EQ(o.error, "Only Boolean parameters allowed with implicit abstraction") << c.name;
        continue;
      }
      ASSERT_EQ(o.rc, 0) << c.name << ": " << o.error;
      ASSERT_EQ(o.witness.size(), 1u) << c.name;
      ASSERT_EQ(o.witness[0].size(), 1u) << c.name;
      region = o.witness[0][0];
      EXPECT_NE(o.stats.count("num_bad_param_regions"), 0u) << c.name;
      // Mode 3 runs the abstraction on term-level models: its refinement
      // statistics.
      EXPECT_EQ(o.stats.count("num_refinements"), mode == 3 && !c.boolean_model ? 1u : 0u) << c.name;
    }
    // The region under the queue-flush, trace-blocking, trace-length and
    // minimisation settings: the same answer (the first two rows by
    // default, all under QORVY_SWEEPS).
    const std::vector<std::vector<std::pair<std::string, std::string>>> rows = {
        {{"ic3param.param_blk_preg_qflush", "true"}, {"ic3param.param_blktrace_maxlen", "-1"}},
        {{"ic3param.param_blk_ptrace", "false"}, {"ic3param.param_minreg", "false"}},
        {{"ic3param.param_blk_preg_qflush", "true"}},
        {{"ic3param.param_blktrace_maxlen", "-1"}},
        {{"ic3param.param_blktrace_maxlen", "2"}},
        {{"ic3param.param_minreg", "false"}},
    };
    const std::size_t nrows = std::getenv("QORVY_SWEEPS") ? rows.size() : 2;
    for (std::size_t ri = 0; ri < nrows; ++ri) {
      const auto& row = rows[ri];
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, c.script.c_str()), 0) << h.error();
      for (auto& [k, v] : row) ASSERT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << k << " " << h.error();
      ASSERT_EQ(zolv_ic3_init(h, mode), 0) << c.name << ": " << h.error();
      ic3smt_check::Outcome o = ic3smt_check::run(e, h, 0);
      ASSERT_EQ(o.rc, 0) << c.name << " " << ::testing::PrintToString(row) << ": " << o.error;
      ASSERT_EQ(o.witness.size(), 1u) << c.name;
      ASSERT_EQ(o.witness[0].size(), 1u) << c.name;
      EXPECT_EQ(z3_equivalent(c.decls, o.witness[0][0], c.expected), "unsat")
          << c.name << " " << ::testing::PrintToString(row) << ": " << o.witness[0][0];
    }
    EXPECT_EQ(z3_equivalent(c.decls, region, c.expected), "unsat") << c.name << ": " << region;
    {
      // Safe with the parameters in the region: z3's Horn engine and mode 0.
      const std::string inside = with_init(c.script, region);
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, inside.c_str()), 0) << h.error();
      ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
      ic3smt_check::System s = system_of(c.name, inside);
      std::vector<std::string> horn = z3(ic3smt_check::horn_script(s, ic3smt_check::z3_form(e, h, s), 0));
      ASSERT_EQ(horn.size(), 1u) << c.name << ::testing::PrintToString(horn);
      EXPECT_EQ(horn[0], "sat") << c.name << ": " << region;
      ic3smt_check::Outcome o = ic3smt_check::run(e, h, 0);
      EXPECT_EQ(o.rc, 0) << c.name;
      ic3smt_check::check_answer(e, h, s, 0, o, c.name);
    }
    {
      // A value outside: mode 0 finds a counterexample, replayed by z3.
      std::vector<std::string> v = z3(std::string(c.decls) + "(assert (not " + region +
                                      "))(check-sat)(get-value (" + c.param + "))");
      ASSERT_EQ(v.size(), 2u) << c.name;
      ASSERT_EQ(v[0], "sat") << c.name;
      const std::string prefix = std::string("((") + c.param + " ";
      ASSERT_EQ(v[1].rfind(prefix, 0), 0u) << v[1];
      const std::string value = v[1].substr(prefix.size(), v[1].size() - prefix.size() - 2);
      const std::string outside =
          with_init(c.script, "(and (not " + region + ") (= " + std::string(c.param) + " " + value + "))");
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, outside.c_str()), 0) << h.error();
      ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
      ic3smt_check::Outcome o = ic3smt_check::run(e, h, 0);
      EXPECT_EQ(o.rc, 1) << c.name << ": " << value;
      ic3smt_check::check_answer(e, h, system_of(c.name, outside), 0, o, c.name);
    }
  }
}

}  // namespace

TEST(ParamSynth, ModeTwoRegionsAreSoundAndExactByZ3)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  check_synthesis(2);
}

TEST(ParamSynth, ModeThreeRegionsAreSoundAndExactByZ3)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  check_synthesis(3);
}

// Mode 0 on each listed valuation (every one under QORVY_SWEEPS, else every
// other one) holds exactly inside the region of mode 2 (by z3), every
// answer checked.
TEST(ParamSynth, ModeZeroAgreesOnEachValuation)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  for (const SynthCase& c : synth_cases()) {
    std::string region;
    {
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, c.script.c_str()), 0) << h.error();
      ASSERT_EQ(zolv_ic3_init(h, 2), 0) << c.name << ": " << h.error();
      ic3smt_check::Outcome o = ic3smt_check::run(e, h, 0);
      ASSERT_EQ(o.rc, 0) << c.name << ": " << o.error;
      ASSERT_EQ(o.witness.size(), 1u) << c.name;
      ASSERT_EQ(o.witness[0].size(), 1u) << c.name;
      region = o.witness[0][0];
    }
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      if (!sweep && i % 2 == 1) continue;
      const std::string& v = c.values[i];
      const std::vector<std::string> in = z3(std::string(c.decls) + "(assert (and " + v + " " + region + "))(check-sat)");
      ASSERT_EQ(in.size(), 1u) << c.name << " " << v;
      const std::string fixed = with_init(c.script, v);
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, fixed.c_str()), 0) << h.error();
      ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
      ic3smt_check::Outcome o = ic3smt_check::run(e, h, 0);
      EXPECT_EQ(o.rc, in[0] == "sat" ? 0 : 1) << c.name << " " << v << " region " << region << ": " << o.error;
      ic3smt_check::check_answer(e, h, system_of(c.name, fixed), 0, o, c.name + std::string(" ") + v);
    }
  }
}

TEST(ParamSynth, NoValueAvoidsTheCounterexample)
{
  // Bad for every p: the first extraction gives false, and the verdict is
  // violated at once.
  const std::string script =
      "(declare-fun x () Real)(declare-fun x.next () Real)(define-fun sx () Real (! x :next x.next))"
      "(declare-fun p () Real)(declare-fun p.next () Real)(define-fun sp () Real (! p :next p.next))"
      "(define-fun pp () Real (! p :param true))"
      "(assert (! (= x 0) :init true))"
      "(assert (! (and (= x.next (+ x 1)) (= p.next p)) :trans true))"
      "(assert (! (<= x 0) :invar-property 0))";
  Env e;
  Handle h(e);
  ASSERT_EQ(zolv_ic3_from_smtlib2(h, script.c_str()), 0) << h.error();
  ASSERT_EQ(zolv_ic3_init(h, 2), 0) << h.error();
  ic3smt_check::Outcome o = ic3smt_check::run(e, h, 0);
  EXPECT_EQ(o.rc, 1) << o.error;
  EXPECT_EQ(o.stats["num_bad_param_regions"], "1");
  EXPECT_EQ(o.stats["num_bad_param_traces"], "0");
}

TEST(ParamSynth, ProgressPrinterWritesRegionsAndTraces)
{
  std::ostringstream out;
  Logger log;
  log.set_out(&out);
  log.set_verbosity(3);
  IC3SmtParamProgressPrinter printer;
  printer(log);  // no handler: nothing
  EXPECT_EQ(out.str(), "");
  ParamCexHandler h;
  h.bad_regions = 3;
  h.bad_traces = 1;
  printer.handler = &h;
  printer(log);
  EXPECT_EQ(out.str(), " [3/1]");
}

// A blocked region sits beside the transition relation of the interpolating
// generaliser: in the arbiter q keeps its value, so with not q blocked a
// cube holding q is unreachable in one step, which it is not without.
TEST(ParamSynth, BlockedRegionReachesTheGeneralizer)
{
  for (bool blocked : {false, true}) {
    Fixture f(kArbiter);
    SmtModelManager& m = f.model();
    SmtParamGeneralizer g(&m, &f.options());
    const Expr q = m.expr(f.var("q"));
    if (blocked) g.block_param_region(AigManager::aig_not(q));
    g.begin_compute();
    Cube out;
    const bool ok = g.compute(Cube{q}, &out);
    g.end_compute();
    EXPECT_EQ(ok, blocked);
    if (ok) {
      // The widened cube still holds every state of {q}: z3 finds no
      // state with q outside it.
      std::string cube = "(and true";
      for (Expr l : out) cube += " " + f.text(l);
      cube += ")";
      if (have_z3()) {
        EXPECT_EQ(z3("(declare-fun x () Real)(declare-fun p () Bool)(declare-fun q () Bool)"
                     "(assert (and q (not " + cube + ")))(check-sat)").at(0),
                  "unsat")
            << cube;
      }
    }
  }
}

// A blocked region pops the top obligation, or with the queue-flush option
// empties the whole queue; either way the region excludes the cube's
// values (p >= 8 at x = 0 leaves p < 8, by z3). Each obligation is the
// start of its own chain.
TEST(ParamSynth, BlockedRegionPopsOrFlushesTheQueue)
{
  const std::string script = synth_cases()[0].script;
  for (bool flush : {false, true}) {
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, script.c_str()), 0) << h.error();
    ASSERT_EQ(zolv_ic3_setopt(h, "ic3param.param_blk_preg_qflush", flush ? "true" : "false"), 0) << h.error();
    // The region alone, without the trace form after it.
    ASSERT_EQ(zolv_ic3_setopt(h, "ic3param.param_blk_ptrace", "false"), 0) << h.error();
    // Mode 4 loads the model without an IC3 engine of its own.
    ASSERT_EQ(zolv_ic3_init(h, 4), 0) << h.error();
    SmtModelManager& m = handle_model(h);
    TermManager* tm = m.get_term_manager();
    const Term* x = nullptr;
    const Term* p = nullptr;
    for (const Term* t : m.theory_statevars) (std::string(t->get_symbol()->name) == "x" ? x : p) = t;
    ASSERT_TRUE(x && p);
    IC3SmtParam engine(&handle_logger(h), &m, &handle_options(h));
    engine.get_core().initialize(0);
    Cube c0{m.expr(tm->make_equal(x, tm->make_number(0))), m.expr(tm->make_leq(tm->make_number(8), p))};
    std::sort(c0.begin(), c0.end(), expr_lt);
    Cube c1{m.expr(tm->make_leq(tm->make_number(1), x))};
    Cube c2{m.expr(tm->make_leq(tm->make_number(2), x))};
    ProofObligation o0(&c0, 0, 2), o1(&c1, 1, 1), o2(&c2, 2, 0);
    ProofObligationQueue q;
    q.push(&o2);
    q.push(&o1);
    q.push(&o0);
    ASSERT_EQ(q.top(), &o0);
    EXPECT_FALSE(engine.get_cex_handler()(q)) << "flush " << flush;
    if (flush) {
      EXPECT_TRUE(q.empty());
    } else {
      ASSERT_EQ(q.size(), 2u);
      EXPECT_EQ(q.top(), &o1);
    }
    EXPECT_EQ(engine.get_cex_handler().param.bad_regions, 1);
    if (!have_z3()) continue;
    Witness w;
    ASSERT_TRUE(engine.get_final_invariant(w));
    ASSERT_EQ(w.size(), 1u);
    ASSERT_EQ(w[0].size(), 1u);
    std::ostringstream out;
    SmtLib2TermPrinter(tm, nullptr, "", "", true, nullptr).print_term(out, m.term(w[0][0]), false);
    EXPECT_EQ(z3_equivalent("(declare-fun p () Real)", out.str(), "(< p 8)"), "unsat") << out.str();
  }
}
