// SMT bounded model checking through its commands and generators: an
// unknown solver answer never becomes a verdict, the generators' edge
// cases, the pure-future test, and the lasso a refuted LTL property marks.
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../enc/zolv_enc_env.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "core/cmd/cmd.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "zolv/api/zolvane.h"

namespace qorvy_test {
namespace {

constexpr const char *kModel =
    "MODULE main\nVAR i : 0..7; r : real; b : boolean;\nASSIGN init(i) := 0; next(i) := i < 5 ? i + 1 : 1;\n"
    "  init(r) := 0; next(r) := 1 - r; init(b) := FALSE; next(b) := !b;\n"
    "INVARSPEC i < 4\nINVARSPEC r < 100\nLTLSPEC G F (i = 0)\n";

class ZolvBmcTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Zolvane_init_cmd(env);
    build(model());
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "zolv_encode_variables"), 0) << err();
  }
  virtual const char *model() const { return kModel; }
  void TearDown() override
  {
    zolv_bmc_set_solve_hook(nullptr);
    zolv_bmc_set_new_encoder_hook(nullptr);
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  Prop_ptr prop(int i) { return PropDb_get_prop_at_index(PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)), i); }
  SexpFsm_ptr fsm() { return SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)); }
  std::string out() { return FrameworkEnv::read_file(output); }
};

int answer_unknown(zolv_env) { return -1; }

// Every check of every algorithm leaves the property unchecked and the
// command failing when the solver cannot answer.
TEST_F(ZolvBmcTest, UnknownAnswerIsNoVerdict)
{
  zolv_bmc_set_solve_hook(answer_unknown);
  const char *const commands[] = {
      "zolv_check_invar_bmc -a een-sorensson -k 3 -n 1", "zolv_check_invar_bmc -a falsification -k 3 -n 1",
      "zolv_check_invar_bmc -a classic -n 1", "zolv_check_ltlspec_bmc -k 3 -n 0", "zolv_check_fp_bmc -k 2",
      "zolv_check_invar_bmc -a dual -k 3 -n 1", "zolv_check_invar_bmc -a zigzag -k 3 -n 1",
      "zolv_check_invar_bmc -a falsification -i -k 3 -n 1", "zolv_check_invar_bmc -a interpolants -k 3 -n 1",
      "zolv_check_invar_bmc -a interp_seq -k 3 -n 1"};
  for (const char *c : commands) {
    EXPECT_EQ(Cmd_CommandExecute(env, c), 1) << c;
    EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked) << c;
    EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked) << c;
  }
  const std::string o = out();
  EXPECT_EQ(o.find("is false"), std::string::npos) << o;
  EXPECT_EQ(o.find("is true"), std::string::npos) << o;
  EXPECT_EQ(o.find("fair path"), std::string::npos) << o;
  EXPECT_NE(err().find("Solver replied UNKNOWN"), std::string::npos);
  EXPECT_EQ(TraceMgr_get_size(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR))), 0);
  // The encoder and the command stay usable.
  zolv_bmc_set_solve_hook(nullptr);
  EXPECT_EQ(Cmd_CommandExecute(env, "zolv_check_invar_bmc -a een-sorensson -k 6 -n 1"), 0);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_False);
}

TEST_F(ZolvBmcTest, GeneratorEdgeCases)
{
  ZolvEnc_ptr enc = encoder();
  EXPECT_EQ(ZolvBmc_Model_GetPathWithInit(enc, fsm(), 0), ZolvBmc_Model_GetInit0(enc, fsm()));
  EXPECT_EQ(ZolvBmc_Model_GetUnrolling(enc, fsm(), 3, 3), T());
  EXPECT_EQ(ZolvBmc_Gen_FP(fsm(), enc, 0, nullptr), F());
  EXPECT_EQ(ZolvBmc_Model_GetFairness(enc, fsm(), 3, 1), T());  // no justice constraint
  node_ptr base = nullptr, step = nullptr, extra = nullptr;
  node_ptr p = parse("i < 4");
  ZolvBmc_Gen_InvarProblem_EenSorensson(fsm(), enc, p, 0, &base, &step, &extra);
  EXPECT_EQ(extra, ZolvBmc_Model_GetInit0(enc, fsm()));
  EXPECT_EQ(step, ExprMgr_attime(exprs, ExprMgr_not(exprs, p), 0, table()));
}

TEST_F(ZolvBmcTest, PureFuture)
{
  const struct {
    const char *ltl;
    bool pure;
  } rows[] = {
      {"G (b -> F i = 1)", true}, {"(b U i = 2) & X (b V !b)", true}, {"G (b -> Y b)", false},
      {"F (i = 1 & O b)", false}, {"G F (H b | b)", false},       {"b S b", false},
  };
  for (const auto &row : rows) {
    node_ptr e = Compile_compile_nextwff_from_string(env, table(), row.ltl);
    if (e == nullptr) {
      // The next-state compiler does not read temporal text: parse as LTL.
      const int index = PropDb_prop_parse_and_add(PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)), table(), row.ltl,
                                                  Prop_Ltl, nullptr);
      ASSERT_GE(index, 0) << row.ltl << err();
      e = Prop_get_expr_core(prop(index));
    }
    EXPECT_EQ(Zolv_Bmc_Utils_is_pure_future(e), row.pure) << row.ltl;
  }
}

// G F (i = 0) fails on the loop through i = 1..5 (with b and r, of period
// 2, the shortest lasso closes at frame 11 onto frame 1); the trace marks
// the loop there, and only there.
TEST_F(ZolvBmcTest, LassoIsMarked)
{
  ASSERT_EQ(Cmd_CommandExecute(env, "zolv_check_ltlspec_bmc -k 11 -n 0"), 0) << err();
  ASSERT_EQ(Prop_get_status(prop(0)), Prop_False) << out();
  TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  Trace_ptr t = TraceMgr_get_trace_at_index(tm, Prop_get_trace(prop(0)) - 1);
  ASSERT_NE(t, nullptr);
  int loops = 0, at = -1, n = 0;
  for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++n)
    if (Trace_step_is_loopback(t, s)) {
      ++loops;
      at = n;
    }
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(at, 1);
}

// Bound 0 and a state variable that is not Boolean leave the uniqueness
// constraint to its expression.
TEST_F(ZolvBmcTest, UniquenessTermOnlyOverBooleans)
{
  ZolvEnc_ptr enc = encoder();
  EXPECT_TRUE(ZOLV_ERROR_TERM(Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness_term(enc, fsm(), 0)));
  EXPECT_TRUE(ZOLV_ERROR_TERM(Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness_term(enc, fsm(), 2)));
}

// Integers assigned by cases: each row names the bounds of next(x) - x the
// guards and values give (b: [1, 3] under 1 <= inp <= 3, [-11, -9] under
// 5 <= inp <= 6, else 0), or none where a branch is unbounded, the case may
// fall off its end, or the value is not linear.
constexpr const char *kStepModel =
    "MODULE main\nVAR b : integer; d : integer; e : integer; h : integer; u : integer; w : integer; g : integer;\n"
    "IVAR inp : integer; up : boolean;\n"
    "ASSIGN next(b) := case inp >= 1 & inp <= 3 : b + inp; 4 < inp & inp < 7 : b - 2 * inp + 1; TRUE : b; esac;\n"
    "  next(d) := d + (up ? 2 : -1);\n"
    "  next(h) := case inp >= 0 : h + inp; TRUE : h; esac;\n"
    "  next(u) := case u < 5 : u + 1; u >= 5 : u - 1; esac;\n"
    "  next(w) := w + inp;\n"
    "  next(g) := case inp = 2 : g * 2; TRUE : g; esac;\n"
    "TRANS next(e) = case 3 <= e : e - 3; TRUE : e + 1; esac\n"
    "INVARSPEC b < 100\n";

class ZolvStepBoundsTest : public ZolvBmcTest {
 protected:
  const char *model() const override { return kStepModel; }
  // The answer of the conjunction of the expressions at time 0 (next at 1).
  int solve_at0(ZolvEnc_ptr enc, std::initializer_list<node_ptr> parts)
  {
    ZolvEnc_push_backtrack_point(enc);
    for (node_ptr n : parts) {
      node_ptr timed = ZolvBmc_untimed_expr_to_time(env, table(), n, 0);
      EXPECT_EQ(ZolvEnc_assert_term(enc, ZolvEnc_expr_to_term(enc, timed)), 0);
    }
    const int r = zolv_solve(ZolvEnc_get_environment(enc));
    ZolvEnc_pop_backtrack_point(enc);
    return r;
  }
};

// The bounds are implied by the transition relation (checked by the
// solver), each stated bound is reached by some step, and a variable
// without a bound is left free by them.
TEST_F(ZolvStepBoundsTest, BoundsAreImpliedTightAndOnlyWhereDerived)
{
  const struct {
    const char *var;
    const char *lo, *hi;  // null: no bound on that side
  } rows[] = {
      {"b", "-11", "3"}, {"d", "-1", "2"}, {"e", "-3", "1"}, {"h", "0", nullptr},
      {"u", nullptr, nullptr}, {"w", nullptr, nullptr}, {"g", nullptr, nullptr},
  };
  ZolvEnc_ptr enc = encoder();
  node_ptr trans = SexpFsm_get_trans(fsm());
  node_ptr bounds = ZolvBmc_Model_GetStepBounds(enc, fsm());
  ASSERT_NE(bounds, T());
  EXPECT_EQ(solve_at0(enc, {trans, ExprMgr_not(exprs, bounds)}), ZOLV_UNSAT);
  for (const auto &row : rows) {
    const std::string d = std::string("next(") + row.var + ") - " + row.var;
    for (int side = 0; side < 2; ++side) {
      const char *v = side == 0 ? row.lo : row.hi;
      const char *past = side == 0 ? " < " : " > ";
      if (v == nullptr) {
        EXPECT_EQ(solve_at0(enc, {bounds, parse(d + (side == 0 ? " = -1000000" : " = 1000000"))}), ZOLV_SAT)
            << row.var << " side " << side;
        continue;
      }
      EXPECT_EQ(solve_at0(enc, {bounds, parse(d + past + v)}), ZOLV_UNSAT) << row.var << past << v;
      EXPECT_EQ(solve_at0(enc, {trans, parse(d + " = " + v)}), ZOLV_SAT) << row.var << " = " << v;
    }
  }
}

int stop_always(void *) { return 1; }
void stop_the_solver(ZolvEnc_ptr enc)
{
  (void)zolv_set_termination_test(ZolvEnc_get_environment(enc), stop_always, nullptr);
}

// A bound enters the unrolling only once a solver proves it: with every new
// solver told to stop, an encoder made then states none and its transition
// relation is TRANS alone. The proof is made once per encoder: the first
// encoder, asked again under the same stop, keeps its bounds.
TEST_F(ZolvStepBoundsTest, UnprovedBoundsAreLeftOut)
{
  ZolvEnc_ptr enc = encoder();
  node_ptr trans = SexpFsm_get_trans(fsm());
  node_ptr proved = ZolvBmc_Model_GetStepBounds(enc, fsm());
  ASSERT_NE(proved, T());
  zolv_bmc_set_new_encoder_hook(stop_the_solver);
  ZolvEnc_ptr other = zolv_bmc_new_encoder(ZolvEnc_get_bdd_enc(enc));
  node_ptr unproved = ZolvBmc_Model_GetStepBounds(other, fsm());
  node_ptr alone = ZolvBmc_Model_GetTrans(other, fsm());
  node_ptr again = ZolvBmc_Model_GetStepBounds(enc, fsm());
  zolv_bmc_set_new_encoder_hook(nullptr);
  ZolvEnc_destroy(other);
  EXPECT_EQ(unproved, T());
  EXPECT_EQ(alone, trans);
  EXPECT_EQ(again, proved);
  EXPECT_EQ(ZolvBmc_Model_GetTrans(enc, fsm()), ExprMgr_and(exprs, trans, proved));
}

// Boolean state variables beside an input and a frozen variable (neither
// is part of the constraint).
constexpr const char *kBooleanModel =
    "MODULE main\nIVAR go : boolean;\nFROZENVAR f : boolean;\nVAR a : boolean; b : boolean; c : boolean;\n"
    "ASSIGN init(a) := FALSE; next(a) := go ? !a : a; init(b) := TRUE; next(b) := a xor b;\n"
    "  next(c) := (a & f) | c;\nINVARSPEC !(a & b & c)\n";

class ZolvUniquenessTest : public ZolvBmcTest {
 protected:
  const char *model() const override { return kBooleanModel; }
};

// The constraint built directly is the very term (the solver's terms are
// shared) that the translation of its expression gives, at every bound.
TEST_F(ZolvUniquenessTest, DirectTermIsTheTranslatedExpression)
{
  ZolvEnc_ptr enc = encoder();
  node_ptr p = parse("!(a & b & c)");
  for (int i = 1; i <= 5; ++i) {
    const zolv_term direct = Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness_term(enc, fsm(), i);
    ASSERT_FALSE(ZOLV_ERROR_TERM(direct)) << i;
    const zolv_term expr = ZolvEnc_expr_to_term(enc, Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness(enc, fsm(), p, i));
    ASSERT_FALSE(ZOLV_ERROR_TERM(expr)) << i;
    EXPECT_EQ(zolv_term_id(direct), zolv_term_id(expr)) << i;
  }
}

// Two 6-bit registers mixed under two inputs; a flag latched at one state
// pair. The search needs thousands of decisions over the bounds.
constexpr const char *kMixModel =
    "MODULE main\nIVAR u : boolean; w : boolean;\nVAR a : 0..63; b : 0..63; f : boolean;\n"
    "ASSIGN init(a) := 0; init(b) := 0; init(f) := FALSE;\n"
    "  next(a) := u ? (a * 5 + 3) mod 64 : (w ? (a + b) mod 64 : a);\n"
    "  next(b) := w ? (b + 7) mod 64 : (u ? (a + 1) mod 64 : b);\n"
    "  next(f) := f | (a = 37 & b = 18);\nINVARSPEC !(f & a = b)\n";

// The same machine enumerated: the length of the shortest path to a state
// with f and a = b, or -1.
int mix_violation_depth(int limit)
{
  std::vector<int> dist(64 * 64 * 2, -1), frontier{0};
  dist[0] = 0;
  for (int d = 0; d <= limit && !frontier.empty(); ++d) {
    std::vector<int> next;
    for (int s : frontier) {
      const int a = s / 128, b = s / 2 % 64, f = s % 2;
      if (f && a == b) return d;
      for (int in = 0; in < 4; ++in) {
        const bool u = in & 1, w = in & 2;
        const int na = u ? (a * 5 + 3) % 64 : w ? (a + b) % 64 : a;
        const int nb = w ? (b + 7) % 64 : u ? (a + 1) % 64 : b;
        const int nf = f || (a == 37 && b == 18);
        const int t = na * 128 + nb * 2 + nf;
        if (dist[static_cast<std::size_t>(t)] >= 0) continue;
        dist[static_cast<std::size_t>(t)] = d + 1;
        next.push_back(t);
      }
    }
    frontier.swap(next);
  }
  return -1;
}

// Per solver environment the search statistics after its last solve.
std::map<void *, std::pair<long, long>> g_decisions;

int solve_and_count(zolv_env e)
{
  const int r = zolv_solve(e);
  char *stats = zolv_get_search_stats(e);
  if (stats != nullptr) {
    const std::string s = stats;
    zolv_free(stats);
    const std::size_t at = s.find("\ndecisions: ");
    long all = 0, random = 0;
    if (at != std::string::npos && std::sscanf(s.c_str() + at, "\ndecisions: %ld (%ld random)", &all, &random) == 2)
      g_decisions[e.repr] = {all, random};
  }
  return r;
}

// Each algorithm in an environment of its own, so none answers from a
// status, trace or solver another left behind.
class ZolvBooleanSearchTest : public ZolvBmcTest, public ::testing::WithParamInterface<const char *> {
 protected:
  const char *model() const override { return kMixModel; }
};

// Boolean models are searched without random decisions, as the SAT engine
// does: with them the search of every bound took another course and the
// deep bounds of dual and zigzag up to twice the conflicts. Each algorithm
// still finds the shortest violation (its size from the enumeration, the
// trace one state longer).
TEST_P(ZolvBooleanSearchTest, NoRandomDecisionsAndTheShortestCounterexample)
{
  const char *alg = GetParam();
  const int depth = mix_violation_depth(40);
  ASSERT_GT(depth, 8);
  ASSERT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  ASSERT_EQ(TraceMgr_get_size(tm), 0);
  g_decisions.clear();
  zolv_bmc_set_solve_hook(solve_and_count);
  const std::string cmd = std::string("zolv_check_invar_bmc -a ") + alg + " -k " + std::to_string(depth + 2);
  ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << cmd << err();
  zolv_bmc_set_solve_hook(nullptr);
  ASSERT_EQ(Prop_get_status(prop(0)), Prop_False) << alg << out();
  ASSERT_GT(Prop_get_trace(prop(0)), 0) << alg;
  Trace_ptr t = TraceMgr_get_trace_at_index(tm, Prop_get_trace(prop(0)) - 1);
  ASSERT_NE(t, nullptr) << alg;
  EXPECT_EQ((int)Trace_get_length(t), depth) << alg;
  long all = 0, random = 0;
  for (const auto &[e, d] : g_decisions) {
    all += d.first;
    random += d.second;
  }
  EXPECT_GT(all, 100) << alg;
  EXPECT_EQ(random, 0) << alg << ": " << all << " decisions";
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ZolvBooleanSearchTest,
                         ::testing::Values("dual", "zigzag", "falsification", "een-sorensson"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                           std::string n = i.param;
                           for (char &c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace qorvy_test

// All-SAT of the models package, checked against the framework's BDDs.
#include "addons/zolvane/models/ZolvAllSat.h"
#include "core/enc/bdd/BddEnc.h"

namespace qorvy_test {
namespace {

class ZolvAllSatTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    build("MODULE main\nVAR a : boolean; b : boolean; c : boolean; e : {red, green, blue};\n");
  }
  NodeList_ptr vars(std::initializer_list<const char *> names)
  {
    NodeList_ptr l = NodeList_create();
    for (const char *n : names) NodeList_append(l, var(n));
    lists.push_back(l);
    return l;
  }
  void TearDown() override
  {
    for (NodeList_ptr l : lists) NodeList_destroy(l);
    ZolvEncEnv::TearDown();
  }
  std::vector<NodeList_ptr> lists;
};

TEST_F(ZolvAllSatTest, ModelsAsBddAndExprEqualTheFrameworksBdd)
{
  const char *const constraints[] = {"a & !b | c", "a xor b xor c", "(a -> b) & (b -> c) & !c", "a | !a"};
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
  for (const char *text : constraints) {
    ZolvEnc_ptr enc = encoder();
    node_ptr f = parse(text);
    ASSERT_EQ(ZolvEnc_assert_expr(enc, f), 0);
    bdd_ptr want = BddEnc_expr_to_bdd(bdd(), f, nullptr);
    bdd_ptr got = Zolv_get_all_models_as_bdd(enc, vars({"a", "b", "c"}), 0);
    EXPECT_EQ(got, want) << text;
    bdd_free(dd, got);
    ZolvEnc_ptr enc2 = encoder();
    ASSERT_EQ(ZolvEnc_assert_expr(enc2, f), 0);
    node_ptr as_expr = Zolv_get_all_models_as_expr(enc2, vars({"a", "b", "c"}), 0);
    // The expression's literals are at frame 0: untimed, its BDD is the same.
    node_ptr untimed = ZolvEnc_expr_to_untimed_expr(enc2, as_expr);
    bdd_ptr from_expr = BddEnc_expr_to_bdd(bdd(), untimed, nullptr);
    EXPECT_EQ(from_expr, want) << text << " -> " << print(as_expr);
    bdd_free(dd, from_expr);
    bdd_free(dd, want);
  }
  // An unsatisfiable constraint has no model.
  ZolvEnc_ptr enc = encoder();
  ASSERT_EQ(ZolvEnc_assert_expr(enc, parse("a & !a")), 0);
  bdd_ptr none = Zolv_get_all_models_as_bdd(enc, vars({"a", "b"}), 0);
  EXPECT_EQ(none, bdd_false(dd));
  bdd_free(dd, none);
}

int stop_after_two(NodeList_ptr literals, void *data)
{
  (void)literals;
  return ++*static_cast<int *>(data) < 2;
}

int count_all(NodeList_ptr literals, void *data)
{
  EXPECT_EQ(NodeList_get_length(literals), 2);
  ++*static_cast<int *>(data);
  return 1;
}

TEST_F(ZolvAllSatTest, CallbackThatStopsGivesMinusTwo)
{
  ZolvEnc_ptr enc = encoder();
  ASSERT_EQ(ZolvEnc_assert_expr(enc, parse("a | b")), 0);
  Set_t atoms = Set_MakeEmpty();
  atoms = Set_AddMember(atoms, (Set_Element_t)var("a"));
  atoms = Set_AddMember(atoms, (Set_Element_t)var("b"));
  int seen = 0;
  EXPECT_EQ(Zolv_untimed_all_sat(enc, atoms, stop_after_two, &seen), -2);
  EXPECT_EQ(seen, 2);
  ZolvEnc_ptr enc2 = encoder();
  ASSERT_EQ(ZolvEnc_assert_expr(enc2, parse("a | b")), 0);
  seen = 0;
  EXPECT_EQ(Zolv_untimed_all_sat(enc2, atoms, count_all, &seen), 3);
  EXPECT_EQ(seen, 3);
  Set_ReleaseSet(atoms);
}

}  // namespace
}  // namespace qorvy_test
