// Verdicts of the transition-system engines on systems where a wrong
// answer is easy to get: arrays read over writes, Horn clauses with a
// conjunction of heads, parameters declared on inputs, ill-sorted next-state
// copies; and the rule that no verdict leaves a prove without evidence that
// was checked on the system.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/ic3/horn_support.h"
#include "unit/zolv/ic3/ic3smt_check.h"
#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/ic3sat.h"
#include "zolv/ic3/prover.h"
#include "zolv/ic3/zolvic3_internal.h"

using namespace zolv;
using namespace zolv::ic3;
using namespace ic3smt_check;

namespace {

// The answer of one mode on a system text, with the checks z3 makes of a
// holding or violated answer; mode 4 is bounded, IC3 gets 30 frames.
struct ModeRun {
  int init = -1;
  Outcome o;
};

ModeRun run_mode(const System& s, int mode, int bmc_bound = 4)
{
  ModeRun m;
  Env e;
  Handle h(e);
  EXPECT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << h.error();
  if (mode == 4) zolv_ic3_setopt(h, "bmc.max_k", std::to_string(bmc_bound).c_str());
  zolv_ic3_setopt(h, "ic3core.max_frames", "30");
  m.init = zolv_ic3_init(h, mode);
  if (m.init != 0) {
    m.o.error = h.error();
    return m;
  }
  m.o = run(e, h, 0);
  // Parameter synthesis hands out a region, not an invariant.
  if (mode != 2 && mode != 3) check_answer(e, h, s, 0, m.o, s.name + " mode " + std::to_string(mode));
  return m;
}

// run_mode in a child under a limit of seconds, so that an engine that
// does not end fails its own case. The child's failed checks come back as
// text; a child that does not end or dies gives "timeout" or "crash".
struct LimitedRun {
  std::string end;
  ModeRun m;
  std::string failures;
};

LimitedRun run_mode_limited(const System& s, int mode, int bmc_bound, int seconds)
{
  auto one_line = [](std::string t) {
    for (char& c : t)
      if (c == '\n') c = ' ';
    return t;
  };
  const std::string out = in_child(
      [&] {
        testing::TestPartResultArray results;
        ModeRun m;
        {
          testing::ScopedFakeTestPartResultReporter reporter(
              testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
          m = run_mode(s, mode, bmc_bound);
        }
        std::string r = std::to_string(m.init) + "\n" + std::to_string(m.o.rc) + "\n" + one_line(m.o.error) + "\n";
        for (int i = 0; i < results.size(); ++i)
          if (results.GetTestPartResult(i).failed()) r += std::string(results.GetTestPartResult(i).message()) + "\n";
        return r;
      },
      seconds);
  LimitedRun r;
  if (out == "timeout" || out == "crash") {
    r.end = out;
    return r;
  }
  std::istringstream lines(out);
  std::string init, rc;
  std::getline(lines, init);
  std::getline(lines, rc);
  std::getline(lines, r.m.o.error);
  r.m.init = std::stoi(init);
  r.m.o.rc = std::stoi(rc);
  r.failures.assign(std::istreambuf_iterator<char>(lines), std::istreambuf_iterator<char>());
  return r;
}

System system_of(const std::string& name, const std::string& text)
{
  System s;
  s.name = name;
  s.text = text;
  // The variables as the file reader of the checks finds them.
  const std::string path = testing::TempDir() + "verdict_" + name + ".smt2";
  {
    std::ofstream out(path);
    out << text;
  }
  s = read_system_file(path, name);
  std::remove(path.c_str());
  return s;
}

// A parameter the file declares on an input is a state variable of the
// handle, with a next copy of the engine's making.
System frozen(System s, const std::string& name)
{
  for (std::size_t i = 0; i < s.inputs.size(); ++i)
    if (s.inputs[i].first == name) {
      s.cur.push_back(s.inputs[i]);
      s.next.push_back("|.{param-next}" + name + "|");
      s.inputs.erase(s.inputs.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  return s;
}

const char* kArrays =
    "(declare-fun a () (Array Int Int))(declare-fun a.next () (Array Int Int))\n"
    "(declare-fun i () Int)(declare-fun i.next () Int)\n"
    "(declare-fun bad () Bool)(declare-fun bad.next () Bool)\n"
    "(define-fun sa () (Array Int Int) (! a :next a.next))\n"
    "(define-fun si () Int (! i :next i.next))\n"
    "(define-fun sbad () Bool (! bad :next bad.next))\n"
    "(define-fun T () Bool (! (and (= a.next a) (= i.next i) (= bad.next bad)) :trans true))\n"
    "(define-fun P () Bool (! (not bad) :invar-property 0))\n";

}  // namespace

TEST(Ic3Verdicts, ReadOverWriteInTheInitialCondition)
{
  // The only initial condition reads back a value the write did not put
  // there: no initial state, so the property holds. The twin whose write
  // and read agree starts in a bad state.
  const System empty = system_of(
      "row_empty", std::string(kArrays) + "(define-fun I () Bool (! (= (select (store a i 3) i) 5) :init true))\n");
  const System bad = system_of(
      "row_bad", std::string(kArrays) + "(define-fun I () Bool (! (and bad (= (select (store a i 3) i) 3)) :init true))\n");
  for (int mode : {0, 1, 4, 5}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const ModeRun m = run_mode(empty, mode);
    if (m.init != 0) continue;  // a mode that does not take arrays
    EXPECT_NE(m.o.rc, 1) << m.o.error;
    if (mode == 1) {
      EXPECT_EQ(m.o.rc, 0) << m.o.error;
    }
    const ModeRun v = run_mode(bad, mode);
    ASSERT_EQ(v.init, 0) << v.o.error;
    EXPECT_EQ(v.o.rc, 1) << v.o.error;
  }
}

TEST(Ic3Verdicts, ConjunctiveHornHeadIsOneClausePerConjunct)
{
  const std::string decl = "(set-logic HORN)(declare-fun P (Int) Bool)\n";
  const std::string fact = "(assert (forall ((x Int)) (=> (= x 0) (and (P x) (P (+ x 1))))))\n";
  struct Case {
    const char* name;
    std::string text;
    int want;  // 0 holds, 1 violated
  };
  // Without a query there is no transition relation either: the reader
  // refuses the problem (its two facts are one initial clause).
  {
    Env e;
    Handle h(e);
    const std::string alone = decl + fact + "(check-sat)\n";
    EXPECT_EQ(zolv_ic3_from_smtlib2(h, alone.c_str()), -1);
    EXPECT_EQ(h.error(), "transition relation not found");
  }
  const std::string step = "(assert (forall ((x Int) (y Int)) (=> (and (P x) (= y (+ x 2)) (< x 10)) (P y))))\n";
  const Case cases[] = {
      {"no query reachable", decl + fact + step + "(assert (forall ((x Int)) (=> (and (P x) (< x 0)) false)))\n", 0},
      {"second conjunct reached", decl + fact + step + "(assert (forall ((x Int)) (=> (and (P x) (= x 1)) false)))\n", 1},
      {"odd values reached", decl + fact + step + "(assert (forall ((x Int)) (=> (and (P x) (= x 7)) false)))\n", 1},
  };
  for (const Case& c : cases)
    for (int mode : {0, 1, 4, 5}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, c.text.c_str()), 0) << h.error();
      zolv_ic3_setopt(h, "bmc.max_k", "8");
      ASSERT_EQ(zolv_ic3_init(h, mode), 0) << h.error();
      const int rc = zolv_ic3_prove(h, 0);
      if (mode == 4 && c.want == 0)
        EXPECT_EQ(rc, -4) << h.error();
      else
        EXPECT_EQ(rc, c.want) << h.error();
    }
  // A relation read as the argument of another is neither head nor body.
  Env e;
  Handle h(e);
  const std::string arg = decl + "(declare-fun Q (Bool) Bool)\n(assert (forall ((x Int)) (=> (= x 0) (Q (P x)))))\n";
  EXPECT_EQ(zolv_ic3_from_smtlib2(h, arg.c_str()), -1);
  EXPECT_EQ(h.error(), "make_horn_clause: clause is not horn (line: 3)");
}

TEST(Ic3Verdicts, ParametersKeepTheirValueAlongARun)
{
  // a is declared a parameter but not a state variable. Frozen, x copies a
  // and y can never see x and not a together; as an input changing at
  // every step, a = true then false reaches y.
  const System boolean = frozen(system_of("param_bool",
                                   "(declare-fun x () Bool)(declare-fun x.next () Bool)\n"
                                   "(declare-fun y () Bool)(declare-fun y.next () Bool)(declare-fun a () Bool)\n"
                                   "(define-fun sx () Bool (! x :next x.next))\n"
                                   "(define-fun sy () Bool (! y :next y.next))\n"
                                   "(define-fun pa () Bool (! a :param true))\n"
                                   "(define-fun I () Bool (! (and (not x) (not y)) :init true))\n"
                                   "(define-fun T () Bool (! (and (= x.next a) (= y.next (and x (not a)))) "
                                   ":trans true))\n"
                                   "(define-fun P () Bool (! (not y) :invar-property 0))\n"), "a");
  for (int mode : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const ModeRun m = run_mode(boolean, mode);
    ASSERT_EQ(m.init, 0) << m.o.error;
    EXPECT_EQ(m.o.rc, mode == 4 ? -4 : 0) << m.o.error;
    if (mode == 2 || mode == 3) {
      // Every value of a is good.
      ASSERT_EQ(m.o.witness.size(), 1u);
      ASSERT_EQ(m.o.witness[0].size(), 1u);
      EXPECT_EQ(m.o.witness[0][0], "true");
    }
  }
  // The integer twin: x grows by p at every step; the region is p >= 0.
  const System integer = frozen(system_of("param_int",
                                   "(declare-fun x () Int)(declare-fun x.next () Int)(declare-fun p () Int)\n"
                                   "(define-fun sx () Int (! x :next x.next))\n"
                                   "(define-fun pp () Int (! p :param true))\n"
                                   "(define-fun I () Bool (! (= x 0) :init true))\n"
                                   "(define-fun T () Bool (! (= x.next (+ x p)) :trans true))\n"
                                   "(define-fun P () Bool (! (>= x 0) :invar-property 0))\n"), "p");
  const ModeRun m = run_mode(integer, 2);
  ASSERT_EQ(m.init, 0) << m.o.error;
  ASSERT_EQ(m.o.rc, 0) << m.o.error;
  ASSERT_EQ(m.o.witness.size(), 1u);
  ASSERT_EQ(m.o.witness[0].size(), 1u);
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  const std::vector<std::string> same =
      z3("(declare-fun p () Int)(assert (not (= " + m.o.witness[0][0] + " (>= p 0))))(check-sat)");
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0], "unsat") << m.o.witness[0][0];
}

TEST(Ic3Format, IllSortedNextIsRefusedWithItsLine)
{
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"declared before",
       "(declare-fun x () Int)(declare-fun x.next () Bool)\n\n(define-fun sx () Int (! x :next x.next))\n"
       "(define-fun I () Bool (! (= x 0) :init true))\n",
       "next-state variable x.next has sort Bool, not the sort Int of its state variable (line: 3)"},
      {"declared after",
       "(declare-fun x () Int)\n(define-fun sx () Int (! x :next x.next))\n(declare-fun x.next () Bool)\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    Handle h(e);
    EXPECT_EQ(zolv_ic3_from_smtlib2(h, c.text.c_str()), -1);
    if (!c.error.empty())
      EXPECT_EQ(h.error(), c.error);
    else
      EXPECT_NE(h.error(), "");
  }
}

namespace {

// An engine that answers as told and hands out the witness it is given,
// or none, or throws where a back end without a model would.
enum class Witnessing { Given, None, NoModel };
lbool s_answer = l_Undef;
Witnessing s_how = Witnessing::Given;
std::vector<std::vector<std::string>> s_lists;

class TellingProver : public Prover {
 public:
  explicit TellingProver(SmtModelManager* m) : model(m) {}
  lbool prove(int) override { return s_answer; }
  bool lists(Witness& out)
  {
    if (s_how == Witnessing::None) return false;
    if (s_how == Witnessing::NoModel) throw Exception("no model of the arrays could be built");
    TermManager* tm = model->get_term_manager();
    out.clear();
    for (const auto& list : s_lists) {
      out.emplace_back();
      for (const std::string& l : list) {
        const Symbol* s = tm->get_signature()->get_symbol(l.substr(0, l.find(' ')));
        const Term* v = tm->make_constant(s);
        const Term* lit = l.find(' ') == std::string::npos
                              ? v
                              : tm->make_equal(v, tm->make_number(std::stoi(l.substr(l.find(' ') + 1))));
        out.back().push_back(model->expr(lit));
      }
    }
    return true;
  }
  bool get_counterexample_trace(Witness& out) override { return lists(out); }
  bool get_final_invariant(Witness& out) override { return lists(out); }
  Stats get_stats() override { return Stats(); }
  SmtModelManager* model;
};

Prover* make_telling(Logger*, SmtModelManager* m, OptionsManager*) { return new TellingProver(m); }

}  // namespace

TEST(Ic3Verdicts, NoVerdictWithoutCheckedEvidence)
{
  // x counts from 0 while below 3; the property x <= 2 fails at step 3.
  // A literal "x n" is x = n.
  register_prover(Engine::IC3Smt, make_telling);
  struct Restore {
    ~Restore() { register_prover(Engine::IC3Smt, new_ic3smt_prover); }
  } restore;
  struct Case {
    const char* name;
    lbool answer;
    Witnessing how;
    std::vector<std::vector<std::string>> lists;
    int rc;
    std::string error;
  };
  const std::string u = "unknown: the engine answered ";
  const Case cases[] = {
      {"violated with a run", l_False, Witnessing::Given, {{"x 0"}, {"x 1"}, {"x 2"}, {"x 3"}}, 1, ""},
      {"violated, no counterexample", l_False, Witnessing::None, {}, -4,
       u + "violated without evidence (no counterexample could be built)"},
      {"violated, the back end has no model", l_False, Witnessing::NoModel, {}, -4,
       u + "violated without evidence (no model of the arrays could be built)"},
      {"violated, a step skipped", l_False, Witnessing::Given, {{"x 0"}, {"x 2"}, {"x 3"}}, -4,
       u + "violated without evidence (the counterexample does not replay on the system)"},
      {"violated, ends inside the property", l_False, Witnessing::Given, {{"x 0"}, {"x 1"}}, -4,
       u + "violated without evidence (the counterexample does not replay on the system)"},
      {"holds, no invariant", l_True, Witnessing::None, {}, -4,
       u + "holds without evidence (no invariant could be built)"},
      {"holds, invariant misses the start", l_True, Witnessing::Given, {{"x 5"}}, -4,
       u + "holds without evidence (the invariant misses an initial state)"},
      {"holds, invariant not closed", l_True, Witnessing::Given, {{"x 0"}}, -4,
       u + "holds without evidence (the invariant is not closed under the transition relation)"},
      {"holds, invariant too weak", l_True, Witnessing::Given, {}, -4,
       u + "holds without evidence (the invariant does not imply the property)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    e.declare("(declare-fun x () Int)(declare-fun x.next () Int)");
    Handle h(e);
    ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("x"), e.term("x.next")), 0);
    zolv_ic3_set_init(h, e.term("(= x 0)"));
    zolv_ic3_set_trans(h, e.term("(= x.next (ite (< x 3) (+ x 1) x))"));
    zolv_ic3_add_invar_property(h, e.term("(<= x 2)"));
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
    s_answer = c.answer;
    s_how = c.how;
    s_lists = c.lists;
    EXPECT_EQ(zolv_ic3_prove(h, 0), c.rc);
    EXPECT_EQ(h.error(), c.error);
    zolv_term* w = zolv_ic3_witness(h);
    EXPECT_EQ(w != nullptr, c.rc >= 0);
    zolv_free(w);
  }
  // With the property x <= 3 the invariant x <= 3 stands.
  Env e;
  e.declare("(declare-fun x () Int)(declare-fun x.next () Int)");
  Handle h(e);
  ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("x"), e.term("x.next")), 0);
  zolv_ic3_set_init(h, e.term("(= x 0)"));
  zolv_ic3_set_trans(h, e.term("(= x.next (ite (< x 3) (+ x 1) x))"));
  zolv_ic3_add_invar_property(h, e.term("(<= x 3)"));
  ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
  s_answer = l_True;
  s_how = Witnessing::Given;
  s_lists = {{"x 0", "x 1", "x 2", "x 3"}};
  EXPECT_EQ(zolv_ic3_prove(h, 0), 0) << h.error();
}

namespace {

// A back end that answers as the real one does but builds no theory model:
// a satisfiable check has no values of the system's variables.
class ModelLessSolver : public IC3SmtSolver {
 public:
  explicit ModelLessSolver(IC3SatSolver* s) : inner(static_cast<IC3SmtSolver*>(s)) {}
  SatLit new_var() override { return inner->new_var(); }
  const void* add_clause(const std::vector<SatLit>& l) override { return inner->add_clause(l); }
  using IC3SatSolver::add_clause;
  bool solve(const std::vector<SatLit>& a) override { return inner->solve(a); }
  lbool solve_approx(const std::vector<SatLit>& a, unsigned long limit) override { return inner->solve_approx(a, limit); }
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
  bool add_preferred_for_branching(int v) override { return inner->add_preferred_for_branching(v); }
  SatLit proxy_var(const Term* atom, bool base_level) override { return inner->proxy_var(atom, base_level); }
  const Term* proxy_term(int v) override { return inner->proxy_term(v); }
  bool build_smt_model() override { return false; }
  const Term* get_smt_model_value(const Term*) override { return nullptr; }
  std::unique_ptr<IC3SmtSolver> inner;
};

class ModelLessFactory : public IC3SolverFactory {
 public:
  explicit ModelLessFactory(IC3SolverFactory* f) : real(f) {}
  IC3SatSolver* new_satsolver(ModelManager* m, OptionsManager* o, bool dual) override
  {
    return new ModelLessSolver(real->new_satsolver(m, o, dual));
  }
  CnfManager* new_cnfmanager(ModelManager* m, IC3SatSolver* s, bool dual) override
  {
    return real->new_cnfmanager(m, s, dual);
  }
  Unroller* new_unroller(ModelManager* m) override { return real->new_unroller(m); }
  IC3SatSolverOptions* get_solveropts(OptionsManager* o) override { return real->get_solveropts(o); }
  IC3SolverFactory* real;
};

}  // namespace

TEST(Ic3Verdicts, BackEndWithoutModelsGivesNoUncheckedVerdict)
{
  // Every theory back end of the engines answers sat without a model. A
  // verdict may still stand on what the evidence check finds itself (a
  // counterexample without values is a bounded run to a bad state); any
  // verdict is checked by z3, any other answer gives its reason.
  const char* names[] = {"zolvane-smt", "zolvane-smt-model"};
  std::vector<std::unique_ptr<ModelLessFactory>> made;
  for (const char* n : names) {
    made.push_back(std::make_unique<ModelLessFactory>(IC3SolverFactory::get(n)));
    ASSERT_NE(IC3SolverFactory::replace(n, made.back().get()), nullptr);
  }
  struct Restore {
    std::vector<std::unique_ptr<ModelLessFactory>>& made;
    ~Restore()
    {
      for (std::size_t i = 0; i < made.size(); ++i)
        IC3SolverFactory::replace(i == 0 ? "zolvane-smt" : "zolvane-smt-model", made[i]->real);
    }
  } restore{made};
  EXPECT_EQ(IC3SolverFactory::replace("rimsat", made[0].get()), nullptr);
  const std::string head =
      "(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))\n"
      "(define-fun I () Bool (! (= x 0) :init true))\n"
      "(define-fun T () Bool (! (= x.next (+ x 1)) :trans true))\n";
  struct Case {
    const char* name;
    const char* prop;
    int truth;  // 0 holds, 1 violated
  };
  const Case cases[] = {{"fails at step 3", "(<= x 2)", 1}, {"holds", "(>= x 0)", 0}};
  for (const Case& c : cases)
    for (int mode : {0, 1, 4, 5}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      const System s = system_of(std::string("modelless") + std::to_string(c.truth),
                                 head + "(define-fun P () Bool (! " + c.prop + " :invar-property 0))\n");
      Env e;
      Handle h(e);
      ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << h.error();
      zolv_ic3_setopt(h, "bmc.max_k", "8");
      zolv_ic3_setopt(h, "ic3core.max_frames", "30");
      ASSERT_EQ(zolv_ic3_init(h, mode), 0) << h.error();
      const Outcome o = run(e, h, 0);
      std::cout << "[model-less] " << c.name << " mode " << mode << ": " << o.rc << " " << o.error << std::endl;
      if (o.rc == 0 || o.rc == 1) {
        EXPECT_EQ(o.rc, c.truth);
        check_answer(e, h, s, 0, o, s.name);
      } else {
        EXPECT_NE(o.error, "");
      }
    }
}

namespace {

// A small random system: integers (or reals) i, j and, with arrays, a
// store/select chain over a in init and trans; the property bounds a read
// or a counter. Every mode's verdict, on the system and on its Horn twin, is
// checked by z3 (invariant or replay) and compared with z3's Horn engine
// where that decides.
std::string random_system(unsigned seed, bool arrays, bool reals = false)
{
  std::uint64_t s = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  auto pick = [&](int n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
  };
  auto num = [&](int lo, int hi) { return lo + pick(hi - lo + 1); };
  // Over the reals a numeral has a fraction, half-steps included.
  auto lit = [&](int v) {
    const std::string n = std::to_string(v < 0 ? -v : v) + (reals ? (pick(2) ? ".5" : ".0") : "");
    return v < 0 ? "(- " + n + ")" : n;
  };
  const std::string sort = reals ? "Real" : "Int";
  const std::string zero = reals ? "0.0" : "0", one = reals ? "1.0" : "1";
  std::string t = "(declare-fun i () S)(declare-fun i.next () S)(declare-fun j () S)(declare-fun j.next () S)\n"
                  "(declare-fun d () S)\n(define-fun si () S (! i :next i.next))\n(define-fun sj () S (! j :next j.next))\n";
  for (std::size_t at; (at = t.find(" S)")) != std::string::npos;) t.replace(at, 3, " " + sort + ")");
  for (std::size_t at; (at = t.find(" S (")) != std::string::npos;) t.replace(at, 4, " " + sort + " (");
  std::string init = "(and (= i " + lit(num(-2, 2)) + ") (<= " + zero + " j) (<= j " + lit(num(0, 3)) + ")";
  // No ite: the checks' reading of the file knows no encoder variables.
  std::string step_i = pick(2) ? "(+ i " + lit(num(-1, 2)) + ")" : "(+ i d)";
  std::string step_j = pick(2) ? "j" : "(+ j d)";
  std::string trans = "(and (<= " + zero + " d) (<= d " + one + ") (= i.next " + step_i + ") (= j.next " + step_j + ")";
  std::string prop;
  if (arrays) {
    t += "(declare-fun a () (Array Int Int))(declare-fun a.next () (Array Int Int))\n"
         "(define-fun sa () (Array Int Int) (! a :next a.next))\n";
    const int v = num(0, 3);
    init += pick(2) ? " (= a ((as const (Array Int Int)) " + std::to_string(v) + "))"
                    : " (= (select (store a i " + std::to_string(v) + ") j) " + std::to_string(num(0, 3)) + ")";
    const std::string write = pick(2) ? "(store a i (+ (select a j) " + lit(num(-1, 1)) + "))"
                                      : "(store (store a j 1) i (select a i))";
    trans += " (= a.next " + (pick(3) ? write : std::string("a")) + ")";
    prop = "(>= (select a " + std::string(pick(2) ? "i" : "j") + ") " + lit(num(-2, 1)) + ")";
  } else {
    prop = "(" + std::string(pick(2) ? "<=" : ">=") + " i " + lit(num(-3, 6)) + ")";
  }
  t += "(define-fun I () Bool (! " + init + ") :init true))\n";
  t += "(define-fun T () Bool (! " + trans + ") :trans true))\n";
  t += "(define-fun P () Bool (! " + prop + " :invar-property 0))\n";
  return t;
}


// Every mode on s against z3's Horn engine: a verdict agrees with z3's
// where that decides (and check_answer has checked its witness); any
// other answer is one of the known ways to give up. Returns the count of
// verdicts.
int check_every_mode(const System& s, bool arrays)
{
  int decided = 0;
  int z3_verdict = -1;
  // Each engine run's limit: one that does not end fails its own case.
  constexpr int limit = 120;
  const std::string no_end = "no end within " + std::to_string(limit) + " s";
  // The Horn twin: the same system as clauses over one relation, which
  // the engines read through the Horn front end.
  std::string twin;
  {
    Env e;
    Handle h(e);
    EXPECT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << h.error();
    twin = horn_script(s, z3_form(e, h, s), 0);
    const std::vector<std::string> horn = z3(twin, 10);
    if (!horn.empty() && (horn[0] == "sat" || horn[0] == "unsat")) z3_verdict = horn[0] == "sat" ? 0 : 1;
  }
  // A verdict agrees with z3's where that decides (its witness is checked
  // by the caller); any other answer is one of the known ways to give up.
  auto judge = [&](int mode, int rc, const std::string& error) {
    if (rc == 0 || rc == 1) {
      ++decided;
      if (z3_verdict >= 0) {
        EXPECT_EQ(rc, z3_verdict);
      }
    } else if (arrays && (mode == 1 || mode == 5) && rc == -1) {
      // The refiners' interpolation does not reach every array proof
      // ("arr: proof splitting not supported"): an error, never a
      // verdict. An unsatisfiable refinement query always has its
      // refutation, though.
      EXPECT_NE(error, "");
      EXPECT_EQ(error.find("no unsat proof"), std::string::npos) << error;
    } else if (arrays && mode == 5 && rc == -5) {
      // CTIGAR gives up where its refinements find nothing but the
      // array values of single concrete states.
      EXPECT_EQ(error.rfind("refinement failure", 0), 0u) << error;
    } else {
      EXPECT_EQ(rc, -4) << error;
    }
  };
  for (int mode : {0, 1, 4, 5}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const LimitedRun r = run_mode_limited(s, mode, 8, limit);
    if (!r.end.empty()) {
      ADD_FAILURE() << (r.end == "crash" ? "the child did not end normally" : no_end);
      continue;
    }
    if (!r.failures.empty()) ADD_FAILURE() << r.failures;
    const ModeRun& m = r.m;
    if (m.init != 0) {
      // Concrete IC3 takes no arrays.
      EXPECT_TRUE(arrays && mode == 0) << m.o.error;
      continue;
    }
    judge(mode, m.o.rc, m.o.error);
  }
  for (int mode : {0, 1, 4, 5}) {
    SCOPED_TRACE("Horn twin, mode " + std::to_string(mode));
    // In a child under a limit, since an engine that does not end is a
    // failure to be seen. Lines: the answer, its reason, z3's check of the
    // witness (an invariant or trace on the system the handle read).
    const std::string out = in_child(
        [&] {
          Env e;
          Handle h(e);
          if (zolv_ic3_from_smtlib2(h, twin.c_str()) != 0) return "read\n" + h.error() + "\n";
          zolv_ic3_setopt(h, "bmc.max_k", "8");
          zolv_ic3_setopt(h, "ic3core.max_frames", "30");
          if (zolv_ic3_init(h, mode) != 0) return "init\n" + h.error() + "\n";
          const int rc = zolv_ic3_prove(h, 0);
          const std::string r = std::to_string(rc) + "\n" + (rc < 0 ? h.error() : "") + "\n";
          return rc == 0 || rc == 1 ? r + witness_check(e.env, h, rc, 8) + "\n" : r;
        },
        limit);
    if (out == "crash" || out == "timeout") {
      ADD_FAILURE() << (out == "crash" ? "the child did not end normally" : no_end) << "\n" << twin;
      continue;
    }
    std::istringstream lines(out);
    std::string first, error, check;
    std::getline(lines, first);
    std::getline(lines, error);
    std::getline(lines, check);
    if (first == "read") {
      ADD_FAILURE() << error << "\n" << twin;
      continue;
    }
    if (first == "init") {
      EXPECT_TRUE(arrays && mode == 0) << error;
      continue;
    }
    const int rc = std::stoi(first);
    judge(mode, rc, error);
    if (rc == 0 || rc == 1) {
      EXPECT_EQ(check, "ok");
    }
  }
  return decided;
}

}  // namespace

TEST(Ic3Verdicts, RandomSystemsAgreeWithZ3InEveryMode)
{
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  // QORVY_IC3_SEEDS=first-last runs that range instead (one shard of a
  // wider sweep).
  unsigned first = 1, last = std::getenv("QORVY_SWEEPS") ? 60 : 4;
  if (const char* r = std::getenv("QORVY_IC3_SEEDS")) {
    ASSERT_EQ(std::sscanf(r, "%u-%u", &first, &last), 2) << "QORVY_IC3_SEEDS is first-last, not " << r;
  }
  int decided = 0;
  for (unsigned seed = first; seed <= last; ++seed)
    for (int kind : {0, 1, 2}) {
      const bool arrays = kind == 1, reals = kind == 2;
      const System s = system_of("random" + std::to_string(seed) + (arrays ? "a" : reals ? "r" : ""),
                                 random_system(seed, arrays, reals));
      SCOPED_TRACE(s.text);
      decided += check_every_mode(s, arrays);
    }
  EXPECT_GT(decided, 0);
}

// The sweep's engine runs end at their limit, on the system side as on the
// Horn twin: a bounded search to a million steps of a counter that never
// fails is cut off and reported as that run's own end, not left to the
// test runner's limit.
TEST(Ic3Verdicts, SweepRunThatDoesNotEndIsCutOffAtItsLimit)
{
  const System s = system_of("unbounded-count",
                             "(declare-fun i () Int)(declare-fun i.next () Int)\n"
                             "(define-fun si () Int (! i :next i.next))\n"
                             "(define-fun I () Bool (! (= i 0) :init true))\n"
                             "(define-fun T () Bool (! (= i.next (+ i 1)) :trans true))\n"
                             "(define-fun P () Bool (! (>= i 0) :invar-property 0))\n");
  const LimitedRun r = run_mode_limited(s, 4, 1000000, 2);
  EXPECT_EQ(r.end, "timeout") << r.m.o.rc << " " << r.m.o.error;
  // A run that ends gives its answer and the failures of its checks.
  const LimitedRun ended = run_mode_limited(s, 4, 3, 60);
  EXPECT_EQ(ended.end, "");
  EXPECT_EQ(ended.m.init, 0);
  EXPECT_EQ(ended.m.o.rc, -4) << ended.m.o.error;
  EXPECT_EQ(ended.failures, "");
}

// A real counter of half steps from the random sweep (seed 56), violated at
// step 16, and its Horn twin in CTIGAR. Refined with the bounds of the
// cube's own interpolant, each through the concrete point it refutes
// (i >= 415/64 where the frame has i <= 0), the abstraction took one
// predicate per point, with denominators up to 2^76, some 110 in all, and
// the twin did not end within the sweep's limit; bounds at what the frames
// reach take about two per step. Each run in a child under a limit; the
// trace is replayed by z3.
TEST(Ic3Verdicts, CtigarOnRealHalfStepCounterRefinesAtTheFrameBounds)
{
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  const System s = system_of(
      "half-steps",
      "(declare-fun i () Real)(declare-fun i.next () Real)(declare-fun j () Real)(declare-fun j.next () Real)\n"
      "(declare-fun d () Real)\n(define-fun si () Real (! i :next i.next))\n(define-fun sj () Real (! j :next j.next))\n"
      "(define-fun I () Bool (! (and (= i (- 1.0)) (<= 0.0 j) (<= j 0.5)) :init true))\n"
      "(define-fun T () Bool (! (and (<= 0.0 d) (<= d 1.0) (= i.next (+ i 0.5)) (= j.next (+ j d))) :trans true))\n"
      "(define-fun P () Bool (! (<= i 6.5) :invar-property 0))\n");
  std::string twin;
  {
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << h.error();
    twin = horn_script(s, z3_form(e, h, s), 0);
  }
  for (const std::string* text : {&s.text, static_cast<const std::string*>(&twin)}) {
    SCOPED_TRACE(text == &twin ? "Horn twin" : "system");
    // Lines: the answer, its reason, the predicate count, z3's check.
    const std::string out = in_child(
        [&] {
          Env e;
          Handle h(e);
          if (zolv_ic3_from_smtlib2(h, text->c_str()) != 0) return "read\n" + h.error() + "\n";
          zolv_ic3_setopt(h, "bmc.max_k", "8");
          zolv_ic3_setopt(h, "ic3core.max_frames", "30");
          if (zolv_ic3_init(h, 5) != 0) return "init\n" + h.error() + "\n";
          const Outcome o = run(e, h, 0);
          const auto n = o.stats.find("num_predicates");
          std::string r = std::to_string(o.rc) + "\n" + o.error + "\n" +
                          (n == o.stats.end() ? std::string("none") : n->second) + "\n";
          return o.rc == 1 ? r + witness_check(e.env, h, 1, 8) + "\n" : r;
        },
        120);
    ASSERT_NE(out, "timeout");
    ASSERT_NE(out, "crash");
    std::istringstream lines(out);
    std::string rc, error, preds, check;
    std::getline(lines, rc);
    std::getline(lines, error);
    std::getline(lines, preds);
    std::getline(lines, check);
    ASSERT_EQ(rc, "1") << error;
    EXPECT_EQ(check, "ok");
    ASSERT_NE(preds, "none");
    EXPECT_LE(std::stoi(preds), 60);
  }
}

// Array systems whose refinement queries are refuted by an array lemma
// that is false as soon as the frame is asserted, before any decision.
TEST(Ic3Verdicts, ArrayRefinementQueriesKeepTheirRefutation)
{
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  const std::string head =
      "(declare-fun i () Int)(declare-fun i.next () Int)(declare-fun j () Int)(declare-fun j.next () Int)\n"
      "(declare-fun d () Int)\n(define-fun si () Int (! i :next i.next))\n(define-fun sj () Int (! j :next j.next))\n"
      "(declare-fun a () (Array Int Int))(declare-fun a.next () (Array Int Int))\n"
      "(define-fun sa () (Array Int Int) (! a :next a.next))\n";
  struct Case {
    const char* name;
    const char* init;
    const char* trans;
    const char* prop;
  };
  const Case cases[] = {
      {"count up in place", "(and (= i (- 2)) (<= 0 j) (<= j 3) (= a ((as const (Array Int Int)) 2)))",
       "(and (<= 0 d) (<= d 1) (= i.next (+ i 0)) (= j.next j) (= a.next (store a i (+ (select a j) 1))))",
       "(>= (select a i) (- 1))"},
      {"count up while moving", "(and (= i (- 2)) (<= 0 j) (<= j 1) (= a ((as const (Array Int Int)) 1)))",
       "(and (<= 0 d) (<= d 1) (= i.next (+ i d)) (= j.next (+ j d)) (= a.next (store a i (+ (select a j) 1))))",
       "(>= (select a i) (- 1))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = head + "(define-fun I () Bool (! " + c.init + " :init true))\n" +
                             "(define-fun T () Bool (! " + c.trans + " :trans true))\n" +
                             "(define-fun P () Bool (! " + c.prop + " :invar-property 0))\n";
    check_every_mode(system_of("refuted" + std::to_string(&c - cases), text), true);
  }
}

namespace {

std::string data_dir()
{
  const std::string f = __FILE__;
  for (const std::string& d : {std::string("data"), f.substr(0, f.rfind('/')) + "/data"})
    if (std::ifstream(d + "/counter_safe.smt2")) return d;
  return "data";
}

}  // namespace

// Invariants that need a congruence (no linear one exists): each mode gives
// the verdict the file expects with evidence z3 checks, or unknown with its
// reason, within a frame bound and a time limit; never the other verdict.
TEST(Ic3Verdicts, CongruenceInvariantInEveryMode)
{
  for (const char* name : {"congruence_steps.smt2", "congruence_free.smt2"}) {
  SCOPED_TRACE(name);
  const System s = read_system_file(data_dir() + "/" + name, name);
  ASSERT_EQ(s.expect.count(0), 1u);
  // z3's Horn solver takes about 20 s to confirm the stepped file's
  // verdict: the sweeps do (the file does not change between runs).
  const bool slow_for_z3 = std::string(name) == "congruence_steps.smt2";
  if (have_z3() && (!slow_for_z3 || std::getenv("QORVY_SWEEPS"))) {
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, s.text.c_str()), 0) << h.error();
    const std::vector<std::string> horn = z3(horn_script(s, z3_form(e, h, s), 0), 60);
    ASSERT_FALSE(horn.empty());
    EXPECT_EQ(horn[0], s.expect.at(0) == 0 ? "sat" : "unsat");
  }
  for (int mode : {0, 1, 4, 5}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    // Lines: the answer, the reason of an unknown, then z3's answers to
    // the checks of the witness (each to be unsat for an invariant, sat
    // for a counterexample).
    const std::string out = in_child(
        [&] {
          Env e;
          Handle h(e);
          if (zolv_ic3_from_smtlib2(h, s.text.c_str()) != 0) return "-1\n" + h.error() + "\n";
          zolv_ic3_setopt(h, "bmc.max_k", "12");
          zolv_ic3_setopt(h, "ic3core.max_frames", "12");
          if (zolv_ic3_init(h, mode) != 0) return "-1\ninit: " + h.error() + "\n";
          const Outcome o = run(e, h, 0);
          std::string r = std::to_string(o.rc) + "\n" + o.error + "\n";
          if (!have_z3() || (o.rc != 0 && o.rc != 1)) return r;
          const Z3Form f = z3_form(e, h, s);
          for (const std::string& l : z3(o.rc == 0 ? invariant_script(s, f, 0, o) : trace_script(s, f, 0, o), 60))
            r += l + "\n";
          return r;
        },
        240);
    ASSERT_NE(out, "timeout");
    ASSERT_NE(out, "crash");
    std::istringstream lines(out);
    std::string rc_line, reason;
    std::getline(lines, rc_line);
    std::getline(lines, reason);
    const int rc = std::stoi(rc_line);
    std::vector<std::string> checks;
    for (std::string l; std::getline(lines, l);) checks.push_back(l);
    std::cout << "[congruence] " << name << " mode " << mode << ": " << rc << " " << reason << std::endl;
    if (rc == 0 || rc == 1) {
      EXPECT_EQ(rc, s.expect.at(0));
      if (have_z3()) {
        const std::size_t want = rc == 0 ? 3 : 1;
        ASSERT_EQ(checks.size(), want) << out;
        for (const std::string& l : checks) EXPECT_EQ(l, rc == 0 ? "unsat" : "sat") << out;
      }
    } else {
      EXPECT_EQ(rc, -4) << reason;
      EXPECT_NE(reason, "");
    }
  }
  }
}

// Array systems whose invariant needs a quantifier over the cells, from the
// random sweep: CTIGAR cannot prove them. It stops at its frame bound or
// gives up refining, in a child under a limit: unknown with its reason, or
// "holds" with an invariant z3 checks. With every array value of a concrete
// state kept in the search, each frame cost several times the one before
// and the bound of the random test (30) was not reached in minutes.
TEST(Ic3Verdicts, CtigarOnArrayCellsStopsAtItsFrameBound)
{
  struct Case {
    const char* file;
    int frames;
  };
  const Case cases[] = {{"ctigar_cells_fixed_j.smt2", 2},
                        {"ctigar_cells_fixed_j.smt2", 3},
                        {"ctigar_cells_fixed_j.smt2", 30},
                        {"ctigar_cells_moving_j.smt2", 2},
                        {"ctigar_cells_moving_j.smt2", 3},
                        {"ctigar_cells_moving_j.smt2", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " frames " + std::to_string(c.frames));
    std::ifstream in(data_dir() + "/" + c.file);
    ASSERT_TRUE(in) << c.file;
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = in_child(
        [&] {
          Env e;
          Handle h(e);
          if (zolv_ic3_from_smtlib2(h, text.str().c_str()) != 0) return "read\n" + h.error() + "\n";
          zolv_ic3_setopt(h, "ic3core.max_frames", std::to_string(c.frames).c_str());
          if (zolv_ic3_init(h, 5) != 0) return "init\n" + h.error() + "\n";
          const int rc = zolv_ic3_prove(h, 0);
          const std::string r = std::to_string(rc) + "\n" + (rc < 0 ? h.error() : "") + "\n";
          return rc == 0 && have_z3() ? r + witness_check(e.env, h, rc, 8) + "\n" : r;
        },
        120);
    ASSERT_NE(out, "timeout");
    ASSERT_NE(out, "crash");
    std::istringstream lines(out);
    std::string first, error, check;
    std::getline(lines, first);
    std::getline(lines, error);
    std::getline(lines, check);
    ASSERT_NE(first, "read") << error;
    ASSERT_NE(first, "init") << error;
    const int rc = std::stoi(first);
    std::cout << "[cells] " << c.file << " frames " << c.frames << ": " << rc << " " << error << std::endl;
    if (rc == 0) {
      if (have_z3()) {
        EXPECT_EQ(check, "ok");
      }
    } else if (rc == -5) {
      EXPECT_EQ(error.rfind("refinement failure", 0), 0u) << error;
    } else {
      EXPECT_EQ(rc, -4) << error;
      EXPECT_EQ(error, "selected algorithm returned unknown");
    }
  }
}
