// The regions of parameter synthesis against enumeration: for every
// valuation of the frozen Boolean parameters the BDD checker decides the
// property with the parameters fixed (as the premise of an implication),
// and the region must hold exactly for the valuations where the property
// does (bounded method: at least exclude every valuation with a
// counterexample within the bound, which on these small models is every
// violating one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../zolvane/enc/zolv_enc_env.h"
#include "addons/aig/aig.h"
#include "addons/ic3/ic3.h"
#include "addons/param/param.h"
#include "addons/zolvane/zolvane.h"
#include "core/bmc/bmc.h"
#include "core/cmd/cmd.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/NodeList.h"
#include "shell/ltl/ltlCmd.h"
#include "shell/mc/mcCmd.h"

namespace qorvy_test {
namespace {

const char *const kModel =
    "MODULE main\n"
    "FROZENVAR p : boolean; q : boolean; r : boolean;\n"
    "VAR x : 0..3;\n"
    "ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : x; esac;\n";

class ParamRegion : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Mc_Init(env);
    Ltl_Init(env);
    Zolvane_init_cmd(env);
    Aig_init(env);
    Ic3_init(env);
    params = NodeList_create();
    if (model_in_setup) start(kModel, {"p", "q", "r"});
  }
  // Without finite, the model has integer variables: SMT only.
  void start(const std::string &model, const std::vector<std::string> &names, bool finite = true)
  {
    build(model.c_str());
    if (finite) {
      ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << err();
      ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model"), 0) << err();
    }
    ASSERT_EQ(Cmd_CommandExecute(env, "go_zolv"), 0) << err();
    pnames = names;
    for (const std::string &n : names) NodeList_append(params, var(n.c_str()));
  }
  void TearDown() override
  {
    NodeList_destroy(params);
    Ic3_quit(env);
    Aig_quit(env);
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  PropDb_ptr db() { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
  Prop_ptr add(const std::string &text, Prop_Type t)
  {
    const int i = PropDb_prop_parse_and_add(db(), table(), text.c_str(), t, nullptr);
    EXPECT_GE(i, 0) << text << err();
    return i < 0 ? nullptr : PropDb_get_prop_at_index(db(), i);
  }
  // The BDD verdict of the property with the parameters fixed to v.
  // With trace_len, the number of transitions of the BDD counterexample
  // (0 when the property holds).
  bool holds_under(const std::string &phi, Prop_Type t, unsigned v, unsigned *trace_len = nullptr)
  {
    std::string pre;
    for (size_t k = 0; k < pnames.size(); ++k)
      pre += std::string(k ? " & " : "") + pnames[k] + ((v >> k) & 1 ? " = TRUE" : " = FALSE");
    Prop_ptr p = add("(" + pre + ") -> (" + phi + ")", t);
    const std::string cmd = (t == Prop_Invar ? "check_invar -n " : "check_ltlspec -n ") + std::to_string(Prop_get_index(p));
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << err();
    const bool holds = Prop_get_status(p) == Prop_True;
    if (trace_len != nullptr) {
      *trace_len = 0;
      if (!holds && Prop_get_trace(p) > 0) {
        TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
        *trace_len = Trace_get_length(TraceMgr_get_trace_at_index(tm, Prop_get_trace(p) - 1));
      }
    }
    return holds;
  }
  // The region's value under v (the test's own evaluator).
  bool eval(node_ptr e, unsigned v)
  {
    const int t = node_get_type(e);
    if (t == TRUE) return true;
    if (t == FALSE) return false;
    if (t == NUMBER) return node_get_int(e) != 0;
    if (t == NOT) return !eval(car(e), v);
    if (t == AND) return eval(car(e), v) && eval(cdr(e), v);
    if (t == OR) return eval(car(e), v) || eval(cdr(e), v);
    if (t == IMPLIES) return !eval(car(e), v) || eval(cdr(e), v);
    if (t == IFF) return eval(car(e), v) == eval(cdr(e), v);
    if (t == EQUAL) return eval(car(e), v) == eval(cdr(e), v);
    for (size_t k = 0; k < pnames.size(); ++k)
      if (e == var(pnames[k].c_str())) return (v >> k) & 1;
    ADD_FAILURE() << "unexpected node type " << t << " in a region";
    return false;
  }
  void expect_region(const std::string &phi, Prop_Type t, int method)
  {
    Prop_ptr p = add(phi, t);
    ASSERT_NE(p, nullptr);
    ParamMethod m{method, true, true, true};
    node_ptr region = Param_compute_region(env, p, params, m, 0);
    ASSERT_NE(region, nullptr) << phi << "\n" << err();
    for (unsigned v = 0; v < 8; ++v)
      EXPECT_EQ(eval(region, v), holds_under(phi, t, v)) << phi << " method " << method << " valuation " << v;
  }
  node_ptr region_of(const std::string &phi, Prop_Type t, ParamMethod m)
  {
    Prop_ptr p = add(phi, t);
    if (p == nullptr) return nullptr;
    return Param_compute_region(env, p, params, m, 0);
  }
  bool model_in_setup = true;
  NodeList_ptr params = nullptr;
  std::vector<std::string> pnames;
};

// Monotone properties (parameters only positive): the assumption the
// callers make holds, so the regions are exact.
const char *const kInvariants[] = {
    "x = 3 -> (p | q)",   // the cube p = q = false is bad
    "TRUE",                // holds for every valuation
    "x != 2",              // fails for every valuation
    "x = 2 -> p",
    "(x = 1 -> (p | r)) & (x = 3 -> q)",
    "x < 3 | (p & q) | r",
    "x = 0 -> q",          // violated in the initial state unless q
};

TEST_F(ParamRegion, InvariantsByAigLibrary)
{
  for (const char *phi : kInvariants) expect_region(phi, Prop_Invar, 0);
}

TEST_F(ParamRegion, InvariantsBySmtIc3)
{
  for (const char *phi : kInvariants) expect_region(phi, Prop_Invar, 1);
}

const char *const kLtl[] = {
    "G (x = 3 -> (p | q))",
    "G TRUE",
    "G x < 2",
    "F (x = 3) & G (x = 1 -> r)",
    "G F (x = 3 & (p | (q & r)))",
};

TEST_F(ParamRegion, LtlByBoundedEnumeration)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 10);
  for (const char *phi : kLtl) expect_region(phi, Prop_Ltl, 2);
  // Without traces the violating valuations are still excluded.
  ASSERT_TRUE(unset_counter_examples(opts));
  for (const char *phi : kLtl) expect_region(phi, Prop_Ltl, 2);
}

// A bound too short for any counterexample of these properties: the
// k-liveness completion must find every violating valuation itself, with
// and without traces of the bounded search.
TEST_F(ParamRegion, LtlCompletedByKLiveness)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 1);
  for (const char *phi : kLtl) expect_region(phi, Prop_Ltl, 3);
  ASSERT_TRUE(unset_counter_examples(opts));
  set_bmc_pb_length(opts, 0);
  for (const char *phi : kLtl) expect_region(phi, Prop_Ltl, 3);
}

TEST_F(ParamRegion, BoundZeroRunsNoBound)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 0);
  Prop_ptr p = add("G x < 2", Prop_Ltl);
  node_ptr region = Param_compute_region(env, p, params, ParamMethod{2, true, true, true}, 0);
  ASSERT_NE(region, nullptr);
  for (unsigned v = 0; v < 8; ++v) EXPECT_TRUE(eval(region, v));
}

TEST_F(ParamRegion, MethodsThatDoNotApply)
{
  struct {
    const char *phi;
    Prop_Type type;
    int method;
  } rows[] = {{"G x < 2", Prop_Ltl, 0}, {"G x < 2", Prop_Ltl, 1}, {"x < 2", Prop_Invar, 2}, {"x < 2", Prop_Invar, 3},
              {"x < 2", Prop_Invar, 7}};
  for (const auto &row : rows) {
    Prop_ptr p = add(row.phi, row.type);
    EXPECT_EQ(Param_compute_region(env, p, params, ParamMethod{row.method, true, true, true}, 0), nullptr);
    EXPECT_NE(err().find("does not apply to"), std::string::npos) << row.phi << " " << row.method;
  }
}

TEST_F(ParamRegion, SmtCardinalityBoundRefused)
{
  Prop_ptr p = add("x = 3 -> p", Prop_Invar);
  EXPECT_EQ(Param_compute_region(env, p, params, ParamMethod{1, true, true, true}, 2), nullptr);
  EXPECT_NE(err().find("Cardinality bound not yet supported"), std::string::npos) << err();
}

// The option bmc_loopback at the single loop 3: no lasso of bounds 1 to 3
// can close at state 3, so those bounds are skipped with a warning; from
// bound 4 on the loop at x = 3 shows every valuation violating.
TEST_F(ParamRegion, SingleLoopbackThree)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 6);
  ASSERT_TRUE(set_bmc_pb_loop(opts, "3"));
  node_ptr region = region_of("G x < 2", Prop_Ltl, ParamMethod{2, true, true, true});
  ASSERT_NE(region, nullptr) << err();
  for (unsigned v = 0; v < 8; ++v) EXPECT_FALSE(eval(region, v)) << "valuation " << v;
  const std::string e = err();
  for (int i = 1; i <= 3; ++i)
    EXPECT_NE(e.find("problem with bound " + std::to_string(i) + " and loopback 3 is not allowed: skipped"),
              std::string::npos)
        << e;
  EXPECT_EQ(e.find("problem with bound 4 and loopback"), std::string::npos) << e;
}

// Random models: 2 to 4 frozen Boolean parameters steer the guards of a
// small counter and a flag, with an input for nondeterminism. Every region
// is compared with the BDD verdicts of the model with the parameters fixed.
class RandomParamModel : public ParamRegion, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override
  {
    model_in_setup = false;
    ParamRegion::SetUp();
  }
  std::mt19937 rng;
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  std::string param(int n) { return (pick(2) ? "" : "!") + std::string("p") + std::to_string(pick(n)); }
  std::string state_atom()
  {
    switch (pick(4)) {
      case 0: return "x = " + std::to_string(pick(4));
      case 1: return "x < " + std::to_string(1 + pick(3));
      case 2: return "b";
      default: return "!b";
    }
  }
  std::string guard(int n)
  {
    std::string g = pick(3) ? param(n) : state_atom();
    if (pick(2)) g += " & " + (pick(2) ? state_atom() : std::string(pick(2) ? "i" : "!i"));
    return g;
  }
  std::string model(int n)
  {
    std::string m = "MODULE main\nFROZENVAR";
    for (int k = 0; k < n; ++k) m += " p" + std::to_string(k) + " : boolean;";
    m += "\nVAR x : 0..3; b : boolean;\nIVAR i : boolean;\nASSIGN\n  init(x) := 0;\n";
    m += std::string("  init(b) := ") + (pick(2) ? "FALSE" : "TRUE") + ";\n";
    // Each parameter steers one guard, so every one is read by the model.
    m += "  next(x) := case\n";
    for (int k = 0; k < n; ++k) {
      std::string g = std::string(pick(2) ? "" : "!") + "p" + std::to_string(k);
      if (pick(2)) g += " & " + state_atom();
      const std::string u = pick(2) ? "(x + 1) mod 4" : std::to_string(pick(4));
      m += "    " + g + " : " + u + ";\n";
    }
    m += "    " + guard(n) + " : (x + 3) mod 4;\n    TRUE : x;\n  esac;\n";
    m += "  next(b) := case " + guard(n) + " : !b; " + guard(n) + " : TRUE; TRUE : b; esac;\n";
    return m;
  }
  std::string invariant(int n)
  {
    switch (pick(4)) {
      case 0: return "x != " + std::to_string(pick(4));
      case 1: return "!(" + state_atom() + " & " + state_atom() + ")";
      case 2: return "(" + state_atom() + ") -> " + param(n);
      default: return "x != " + std::to_string(pick(4)) + " | " + param(n) + " | " + state_atom();
    }
  }
  std::string ltl(int n)
  {
    switch (pick(5)) {
      case 0: return "G (" + state_atom() + " | " + param(n) + ")";
      case 1: return "F (" + state_atom() + ")";
      case 2: return "G F (" + state_atom() + ")";
      case 3: return "F G (" + state_atom() + ")";
      default: return "G (" + state_atom() + " -> F (" + state_atom() + "))";
    }
  }
};

// Whether setting a parameter true never breaks the property.
bool upward_closed(const std::vector<bool> &truth)
{
  for (unsigned v = 0; v < truth.size(); ++v)
    for (unsigned w = 0; w < truth.size(); ++w)
      if ((v & w) == v && truth[v] && !truth[w]) return false;
  return true;
}

TEST_P(RandomParamModel, RegionsMatchEnumeration)
{
  rng.seed(1151u + 7919u * static_cast<unsigned>(GetParam()));
  const int n = 2 + pick(3);
  const std::string text = model(n);
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) names.push_back("p" + std::to_string(k));
  start(text, names);
  ASSERT_FALSE(HasFatalFailure());
  const unsigned vals = 1u << n;
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 10);

  for (int j = 0; j < 2; ++j) {
    const std::string phi = invariant(n);
    std::vector<bool> truth(vals);
    for (unsigned v = 0; v < vals; ++v) truth[v] = holds_under(phi, Prop_Invar, v);
    // Upward closed truth: the monotonicity assumption holds and may be used.
    // Without the monotonicity assumption: under it the IC3 engines drop
    // the true parameters of every bad cube on the way, which needs the
    // model's behaviour (not only the property's truth) to be monotone.
    for (int method : {0, 1}) {
      node_ptr region = region_of(phi, Prop_Invar, ParamMethod{method, true, false, true});
      ASSERT_NE(region, nullptr) << phi << " method " << method << "\n" << text << err();
      for (unsigned v = 0; v < vals; ++v)
        EXPECT_EQ(eval(region, v), truth[v]) << phi << " method " << method << " valuation " << v << "\n"
                                              << text << print(region);
    }
  }

  for (int j = 0; j < 2; ++j) {
    const std::string phi = ltl(n);
    std::vector<bool> truth(vals);
    std::vector<unsigned> len(vals);
    for (unsigned v = 0; v < vals; ++v) truth[v] = holds_under(phi, Prop_Ltl, v, &len[v]);
    node_ptr exact = region_of(phi, Prop_Ltl, ParamMethod{3, true, true, true});
    ASSERT_NE(exact, nullptr) << phi << "\n" << text << err();
    node_ptr bounded = region_of(phi, Prop_Ltl, ParamMethod{2, true, true, true});
    ASSERT_NE(bounded, nullptr) << phi << "\n" << text << err();
    // The bounded methods assume monotonicity: only where it holds may the
    // cube of a counterexample's false parameters condemn other valuations.
    const bool upward = upward_closed(truth);
    for (unsigned v = 0; v < vals; ++v) {
      if (upward) {
        EXPECT_EQ(eval(exact, v), truth[v]) << phi << " method 3 valuation " << v << "\n" << text << print(exact);
      } else if (!truth[v]) {
        EXPECT_FALSE(eval(exact, v)) << phi << " method 3 valuation " << v << "\n" << text << print(exact);
      }
      // A good valuation is kept, and a lasso of the BDD checker well inside
      // the bound must have been found.
      if (truth[v] && upward) {
        EXPECT_TRUE(eval(bounded, v)) << phi << " method 2 valuation " << v << "\n" << text;
      } else if (!truth[v] && len[v] > 0 && len[v] + 2 <= 10) {
        EXPECT_FALSE(eval(bounded, v)) << phi << " method 2 valuation " << v << " lasso " << len[v] << "\n"
                                       << text << print(bounded);
      }
    }
  }
}

int random_models() { return std::getenv("QORVY_SWEEPS") != nullptr ? 40 : 4; }

INSTANTIATE_TEST_SUITE_P(Seeds, RandomParamModel, ::testing::Range(0, random_models()));

// Integer parameters a, c in 0..3 (SMT IC3 only): a counter x bounded by
// its guards, so the test decides each valuation by its own explicit-state
// search over the same random choices the SMV text is made of.
class IntParamModel : public ParamRegion, public ::testing::WithParamInterface<int> {
 protected:
  struct Atom {
    std::string smv;
    bool (*holds)(long x, bool b, bool i, long a, long c);
  };
  void SetUp() override
  {
    model_in_setup = false;
    ParamRegion::SetUp();
  }
  // The value of a region node under a, c (Booleans as 0 and 1).
  long ival(node_ptr e, long a, long c)
  {
    const int t = node_get_type(e);
    switch (t) {
      case TRUE: return 1;
      case FALSE: return 0;
      case NUMBER: return node_get_int(e);
      case NOT: return !ival(car(e), a, c);
      case AND: return ival(car(e), a, c) && ival(cdr(e), a, c);
      case OR: return ival(car(e), a, c) || ival(cdr(e), a, c);
      case IMPLIES: return !ival(car(e), a, c) || ival(cdr(e), a, c);
      case IFF:
      case EQUAL: return ival(car(e), a, c) == ival(cdr(e), a, c);
      case NOTEQUAL: return ival(car(e), a, c) != ival(cdr(e), a, c);
      case LT: return ival(car(e), a, c) < ival(cdr(e), a, c);
      case LE: return ival(car(e), a, c) <= ival(cdr(e), a, c);
      case GT: return ival(car(e), a, c) > ival(cdr(e), a, c);
      case GE: return ival(car(e), a, c) >= ival(cdr(e), a, c);
      case PLUS: return ival(car(e), a, c) + ival(cdr(e), a, c);
      case MINUS: return ival(car(e), a, c) - ival(cdr(e), a, c);
      case TIMES: return ival(car(e), a, c) * ival(cdr(e), a, c);
      case UMINUS: return -ival(car(e), a, c);
      case IFTHENELSE:
      case CASE: return ival(car(car(e)), a, c) ? ival(cdr(car(e)), a, c) : ival(cdr(e), a, c);
      default: break;
    }
    if (e == var("a")) return a;
    if (e == var("c")) return c;
    ADD_FAILURE() << "unexpected node type " << t << " in a region: " << print(e);
    return 0;
  }
};

TEST_P(IntParamModel, SmtRegionMatchesEnumeration)
{
  static const Atom kGuards[] = {
      {"b", [](long, bool b, bool, long, long) { return b; }},
      {"!b", [](long, bool b, bool, long, long) { return !b; }},
      {"i", [](long, bool, bool i, long, long) { return i; }},
      {"x = a", [](long x, bool, bool, long a, long) { return x == a; }},
      {"x <= c", [](long x, bool, bool, long, long c) { return x <= c; }},
      {"x + c >= 3", [](long x, bool, bool, long, long c) { return x + c >= 3; }},
  };
  static const Atom kProps[] = {
      {"x != 2", [](long x, bool, bool, long, long) { return x != 2; }},
      {"x <= a", [](long x, bool, bool, long a, long) { return x <= a; }},
      {"!(b & x = c)", [](long x, bool b, bool, long, long c) { return !(b && x == c); }},
      {"x + a != 3 | b", [](long x, bool b, bool, long a, long) { return x + a != 3 || b; }},
      {"x < 3", [](long x, bool, bool, long, long) { return x < 3; }},
  };
  std::mt19937 rng(2115u + 104729u * static_cast<unsigned>(GetParam()));
  auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<int>(0, (int)n - 1)(rng)); };
  const size_t g_up = pick(std::size(kGuards)), g_down = pick(std::size(kGuards)), g_flip = pick(std::size(kGuards));
  const bool b0 = pick(2) == 1;
  // x + 1 only below a and x - 1 only above c keep x within 0..3.
  const std::string text = std::string("MODULE main\nFROZENVAR a : integer; c : integer;\n") +
                           "VAR x : integer; b : boolean;\nIVAR i : boolean;\n" +
                           "INIT x = 0 & b = " + (b0 ? "TRUE" : "FALSE") + " & a >= 0 & a <= 3 & c >= 0 & c <= 3\n" +
                           "TRANS next(x) = case x < a & " + kGuards[g_up].smv + " : x + 1; x > c & " +
                           kGuards[g_down].smv + " : x - 1; TRUE : x; esac\n" + "TRANS next(b) = case " +
                           kGuards[g_flip].smv + " : !b; TRUE : b; esac\n";
  start(text, {"a", "c"}, false);
  ASSERT_FALSE(HasFatalFailure());
  for (size_t j = 0; j < 2; ++j) {
    const Atom &prop = kProps[pick(std::size(kProps))];
    node_ptr region = region_of(prop.smv, Prop_Invar, ParamMethod{1, true, false, true});
    ASSERT_NE(region, nullptr) << prop.smv << "\n" << text << err();
    for (long a = 0; a <= 3; ++a)
      for (long c = 0; c <= 3; ++c) {
        // Explicit reachability over (x, b); x stays in 0..3.
        bool seen[4][2] = {};
        std::vector<std::pair<long, bool>> todo{{0, b0}};
        seen[0][b0] = true;
        bool holds = true;
        while (!todo.empty()) {
          const auto [x, b] = todo.back();
          todo.pop_back();
          if (!prop.holds(x, b, false, a, c)) holds = false;
          for (bool i : {false, true}) {
            long nx = x;
            if (x < a && kGuards[g_up].holds(x, b, i, a, c))
              nx = x + 1;
            else if (x > c && kGuards[g_down].holds(x, b, i, a, c))
              nx = x - 1;
            const bool nb = kGuards[g_flip].holds(x, b, i, a, c) ? !b : b;
            ASSERT_TRUE(nx >= 0 && nx <= 3);
            if (!seen[nx][nb]) {
              seen[nx][nb] = true;
              todo.push_back({nx, nb});
            }
          }
        }
        EXPECT_EQ(ival(region, a, c) != 0, holds)
            << prop.smv << " a = " << a << " c = " << c << "\n" << text << print(region);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, IntParamModel, ::testing::Range(0, random_models()));

// Boolean parameters over an unbounded counter (SMT IC3): the regions are
// known by hand; the first property fails in the initial state unless q.
class InfiniteParamModel : public ParamRegion {
 protected:
  void SetUp() override
  {
    model_in_setup = false;
    ParamRegion::SetUp();
  }
};

TEST_F(InfiniteParamModel, BooleanParametersOverIntegers)
{
  start("MODULE main\nFROZENVAR p : boolean; q : boolean;\nVAR x : integer;\nINIT x = 0\n"
        "TRANS next(x) = case p : x + 1; TRUE : x; esac\n",
        {"p", "q"}, false);
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char *phi;
    bool holds[4];  // valuations p + 2 q
  } rows[] = {{"x = 0 -> q", {false, false, true, true}},
              {"x < 3 | q", {true, false, true, true}},
              {"x < 3 | !p", {true, false, true, false}}};
  for (const auto &row : rows) {
    node_ptr region = region_of(row.phi, Prop_Invar, ParamMethod{1, true, false, true});
    ASSERT_NE(region, nullptr) << row.phi << "\n" << err();
    for (unsigned v = 0; v < 4; ++v) EXPECT_EQ(eval(region, v), row.holds[v]) << row.phi << " valuation " << v << " " << print(region);
  }
}

}  // namespace
}  // namespace qorvy_test
