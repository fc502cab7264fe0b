// The C interface: the contract (in C, with a stub engine registered here),
// the verbosity levels and the search-bound callback.
#include <gtest/gtest.h>

#include <set>

#include "unit/zolv/ic3/contract.h"
#include "unit/zolv/ic3/ic3_support.h"
#include "zolv/ic3/ic3satprover.h"
#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/ic3smtabs.h"
#include "zolv/ic3/prover.h"
#include "zolv/ic3/zolvic3_internal.h"

using namespace zolv;
using namespace zolv::ic3;
using namespace ic3_test;

namespace {

int s_answer = 1;
int s_witness = IC3_STUB_LISTS;
int s_callback_calls = 0;
// When set, the counterexample the stub hands out, as terms.
std::vector<std::vector<const Term*>> s_trace_terms;
bool s_use_terms = false;

// Answers as the test says; its invariant is [x], [], [x, not y] over the
// model's first two state variables.
class StubProver : public Prover {
 public:
  explicit StubProver(SmtModelManager* m) : model(m) {}
  lbool prove(int) override
  {
    if (cb) (*cb)(0);
    if (s_answer == 3) throw Prover::error("stub refinement failure", -5);
    return s_answer == 0 ? l_False : s_answer == 1 ? l_True : l_Undef;
  }
  bool lists(Witness& out)
  {
    if (s_witness == IC3_STUB_WITNESS_FAILS) return false;
    if (s_witness == IC3_STUB_NO_LISTS) return true;
    if (s_use_terms) {
      out.clear();
      for (auto& step : s_trace_terms) {
        out.emplace_back();
        for (const Term* t : step) out.back().push_back(model->expr(t));
      }
      return true;
    }
    Expr x = model->expr(model->theory_statevars.at(0)), y = model->expr(model->theory_statevars.at(1));
    out = {{x}, {}, {x, AigManager::aig_not(y)}};
    return true;
  }
  bool get_counterexample_trace(Witness& out) override { return lists(out); }
  bool get_final_invariant(Witness& out) override { return lists(out); }
  Stats get_stats() override
  {
    Stats s;
    add_stat(s, "stub_steps", 3u);
    add_stat(s, "stub_time", 2.5);
    return s;
  }
  void set_search_bound_callback(const SearchBoundCallback* c) override { cb = c; }
  SmtModelManager* model;
  const SearchBoundCallback* cb = nullptr;
};

Prover* make_stub(Logger*, SmtModelManager* m, OptionsManager*) { return new StubProver(m); }

// The stub's witnesses show the plumbing, not evidence: verdicts are not
// re-checked while it is registered.
struct StubRegistered {
  StubRegistered()
  {
    register_prover(Engine::IC3Sat, make_stub);
    register_prover(Engine::IC3Smt, make_stub);
    set_verdict_checks(false);
  }
  ~StubRegistered()
  {
    set_verdict_checks(true);
    // The Boolean engine and IC3 modulo theories are built in.
    register_prover(Engine::IC3Sat, new_ic3sat_prover);
    register_prover(Engine::IC3Smt, new_ic3smt_prover);
    s_use_terms = false;
    s_trace_terms.clear();
    ic3_stub_set(1, IC3_STUB_LISTS);
  }
};

// The witness as lists of term texts, walked as a reader walks it.
std::vector<std::vector<std::string>> read_witness(Env& e, zolv_term* w)
{
  std::vector<std::vector<std::string>> steps;
  for (std::size_t i = 0;;) {
    std::vector<std::string> step;
    while (w[i].repr) step.push_back(e.text(w[i++]));
    if (step.empty()) break;
    steps.push_back(step);
    ++i;
  }
  return steps;
}

void count_call(int, void* user)
{
  ++s_callback_calls;
  *static_cast<int*>(user) += 1;
}

// A Boolean two-latch system with one invariant, initialised in mode 0.
void declare_swap(Env& e, zolv_ic3 h)
{
  e.declare("(declare-fun p () Bool)(declare-fun p.next () Bool)(declare-fun q () Bool)(declare-fun q.next () Bool)");
  ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("p"), e.term("p.next")), 0);
  ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("q"), e.term("q.next")), 0);
  ASSERT_EQ(zolv_ic3_set_init(h, e.term("(and (not p) (not q))")), 0);
  ASSERT_EQ(zolv_ic3_set_trans(h, e.term("(and (= p.next q) (= q.next p))")), 0);
  ASSERT_EQ(zolv_ic3_add_invar_property(h, e.term("(not (and p q))")), 0);
}

}  // namespace

extern "C" void ic3_stub_set(int answer, int witness)
{
  s_answer = answer;
  s_witness = witness;
}

TEST(Ic3Interface, ContractInC)
{
  StubRegistered stub;
  ic3_stub_set(1, IC3_STUB_LISTS);
  EXPECT_EQ(ic3_c_contract(), 0) << "see the failed checks above";
}

TEST(Ic3Interface, VerbosityLevels)
{
  Env e;
  Handle h(e);
  const int table[][2] = {{0, 0}, {1, 3}, {2, 4}, {7, 4}};
  for (const auto& row : table) {
    EXPECT_EQ(zolv_ic3_set_verbosity(h, row[0]), 0);
    EXPECT_EQ(handle_logger(h).verbosity(), row[1]) << row[0];
  }
  EXPECT_EQ(zolv_ic3_set_verbosity(h, -1), -1);
  EXPECT_EQ(handle_logger(h).verbosity(), 4);
  EXPECT_EQ(h.error(), "");
}

TEST(Ic3Interface, SearchBoundCallbackReachesTheEngineAndNullRemovesIt)
{
  StubRegistered stub;
  ic3_stub_set(1, IC3_STUB_LISTS);
  for (bool remove : {false, true}) {
    Env e;
    Handle h(e);
    declare_swap(e, h);
    int mine = 0;
    s_callback_calls = 0;
    ASSERT_EQ(zolv_ic3_set_search_bound_callback(h, count_call, &mine), 0);
    if (remove) {
      ASSERT_EQ(zolv_ic3_set_search_bound_callback(h, nullptr, &mine), 0);
    }
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
    EXPECT_EQ(zolv_ic3_prove(h, 0), 0);
    EXPECT_EQ(mine, remove ? 0 : 1);
    EXPECT_EQ(s_callback_calls, remove ? 0 : 1);
  }
}

TEST(Ic3Interface, CounterexampleStepsShowEveryVisibleStateVariable)
{
  // A violated verdict: the visible-variable builder completes each state
  // with default values and no step is ever an empty list.
  StubRegistered stub;
  Env e;
  Handle h(e);
  declare_swap(e, h);
  ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
  ic3_stub_set(0, IC3_STUB_LISTS);
  ASSERT_EQ(zolv_ic3_prove(h, 0), 1);
  zolv_term* w = zolv_ic3_witness(h);
  ASSERT_NE(w, nullptr) << h.error();
  std::vector<std::vector<std::string>> steps = read_witness(e, w);
  zolv_free(w);
  ASSERT_EQ(steps.size(), 3u);
  // Step 2 had no literal: both variables get their default value.
  EXPECT_EQ(steps[0].size(), 2u);
  EXPECT_EQ(steps[1].size(), 2u);
  EXPECT_EQ(steps[2].size(), 2u);
  EXPECT_EQ(steps[0][0], "p");
  ic3_stub_set(1, IC3_STUB_LISTS);
}

TEST(Ic3Interface, FilledInValuesAreThoseOfAnEnvironmentWithoutFormulas)
{
  // A step without a literal for a visible state variable gives it the
  // value a fresh environment's model has for it, for every type the
  // builder fills in itself and for one it asks such an environment about.
  StubRegistered stub;
  // Only the abstracting engine takes words and arrays.
  register_prover(Engine::IC3SmtAbs, make_stub);
  struct Restore {
    ~Restore() { register_prover(Engine::IC3SmtAbs, new_ic3smtabs_prover); }
  } restore;
  Env e;
  e.declare(
      "(declare-fun b () Bool)(declare-fun b.next () Bool)(declare-fun n () Int)(declare-fun n.next () Int)"
      "(declare-fun r () Real)(declare-fun r.next () Real)(declare-fun w () (_ BitVec 8))"
      "(declare-fun w.next () (_ BitVec 8))(declare-fun a () (Array Int Int))"
      "(declare-fun a.next () (Array Int Int))");
  const char* names[] = {"b", "n", "r", "w", "a"};
  Handle h(e);
  for (const char* v : names)
    ASSERT_EQ(zolv_ic3_add_state_var(h, e.term(v), e.term(std::string(v) + ".next")), 0) << h.error();
  zolv_ic3_set_init(h, e.term("(and b (= n 1) (= r 0.5) (= w #x01) (= (select a 0) 1))"));
  zolv_ic3_set_trans(h, e.term("(and (= b.next b) (= n.next n) (= r.next r) (= w.next w) (= a.next a))"));
  zolv_ic3_add_invar_property(h, e.term("(<= n 5)"));
  ASSERT_EQ(zolv_ic3_init(h, 1), 0) << h.error();
  s_trace_terms = {{}, {}};
  s_use_terms = true;
  ic3_stub_set(0, IC3_STUB_LISTS);
  ASSERT_EQ(zolv_ic3_prove(h, 0), 1);
  zolv_term* wit = zolv_ic3_witness(h);
  ASSERT_NE(wit, nullptr) << h.error();
  auto steps = read_witness(e, wit);
  zolv_free(wit);
  zolv_config cfg = zolv_create_config();
  ASSERT_EQ(zolv_set_option(cfg, "model_generation", "true"), 0);
  zolv_env fresh = zolv_create_shared_env(cfg, e.env);
  ASSERT_EQ(zolv_solve(fresh), ZOLV_SAT);
  std::set<std::string> want;
  for (const char* v : names) {
    zolv_term x = e.term(v), val = zolv_get_model_value(fresh, x);
    ASSERT_FALSE(ZOLV_ERROR_TERM(val)) << v;
    want.insert(e.text(std::string(v) == "b" ? zolv_make_iff(e.env, x, val) : zolv_make_equal(e.env, x, val)));
  }
  zolv_destroy_env(fresh);
  zolv_destroy_config(cfg);
  ASSERT_EQ(steps.size(), 2u);
  for (const auto& step : steps) EXPECT_EQ(std::set<std::string>(step.begin(), step.end()), want);
}

TEST(Ic3Interface, LastStepLosesInputValuesAndEmptyStepsAreTrue)
{
  StubRegistered stub;
  {
    // A term-level system: the input d keeps its value in the first step
    // and loses it in the last one; x gets a default value where missing.
    Env e;
    e.declare("(declare-fun x () Real)(declare-fun x.next () Real)(declare-fun d () Real)");
    Handle h(e);
    ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("x"), e.term("x.next")), 0);
    zolv_ic3_set_init(h, e.term("(= x 0.0)"));
    zolv_ic3_set_trans(h, e.term("(= x.next (+ x d))"));
    zolv_ic3_add_invar_property(h, e.term("(<= x 1.0)"));
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
    auto t = [&](const char* s) { return static_cast<const Term*>(e.term(s).repr); };
    s_trace_terms = {{t("(= x 0.0)"), t("(= d 2.0)")}, {t("(= d 1.0)")}, {t("(= x 3.0)"), t("(= d 5.0)")}};
    s_use_terms = true;
    ic3_stub_set(0, IC3_STUB_LISTS);
    ASSERT_EQ(zolv_ic3_prove(h, 0), 1);
    zolv_term* w = zolv_ic3_witness(h);
    ASSERT_NE(w, nullptr) << h.error();
    auto steps = read_witness(e, w);
    zolv_free(w);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].size(), 2u);
    EXPECT_EQ(steps[0][1], e.text(e.term("(= d 2.0)")));
    ASSERT_EQ(steps[1].size(), 2u);
    EXPECT_EQ(steps[1][0], e.text(e.term("(= d 1.0)")));
    ASSERT_EQ(steps[2].size(), 1u);
    EXPECT_EQ(steps[2][0], e.text(e.term("(= x 3.0)")));
  }
  {
    // No state variables: every step is the single term true.
    Env e;
    e.declare("(declare-fun i () Bool)");
    Handle h(e);
    zolv_ic3_set_init(h, zolv_make_true(e.env));
    zolv_ic3_set_trans(h, e.term("i"));
    zolv_ic3_add_invar_property(h, zolv_make_false(e.env));
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
    s_trace_terms = {{}, {}};
    s_use_terms = true;
    ic3_stub_set(0, IC3_STUB_LISTS);
    ASSERT_EQ(zolv_ic3_prove(h, 0), 1);
    zolv_term* w = zolv_ic3_witness(h);
    ASSERT_NE(w, nullptr) << h.error();
    auto steps = read_witness(e, w);
    zolv_free(w);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], std::vector<std::string>{e.text(zolv_make_true(e.env))});
    EXPECT_EQ(steps[1], std::vector<std::string>{e.text(zolv_make_true(e.env))});
  }
}
