// Fault dependencies of LTL formulas over free Boolean variables, against
// the test's own answer: every lasso path of up to four states is
// evaluated on the formula; the failures true in the last state of each
// witness, minimised, give FALSE, TRUE or the expected disjunction. The
// witnesses the searches register are evaluated on the formula in the same
// way.
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../zolvane/enc/zolv_enc_env.h"
#include "addons/sa/sa.h"
#include "addons/sa/saLtl.h"
#include "core/cmd/cmd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/wff/ExprMgr.h"

node_ptr sa_cutset_of_conjunction(TamrixEnv_ptr env, node_ptr conj, bool future, SaFailureTest test);

namespace qorvy_test {
namespace {

const std::vector<std::string> kVars = {"x", "fa", "fb", "fc"};

int failure_test(TamrixEnv_ptr, const char *text) { return text[0] == 'f' ? 1 : 0; }

// A formula of the test's own: text for the parser and an evaluator.
struct Ltl {
  char op;  // v variable, ! & | X F G, t true
  int var = -1;
  std::vector<Ltl> kids;
};
Ltl V(int i) { return {'v', i, {}}; }
Ltl Not(Ltl a) { return {'!', -1, {a}}; }
Ltl And(Ltl a, Ltl b) { return {'&', -1, {a, b}}; }
Ltl Or(Ltl a, Ltl b) { return {'|', -1, {a, b}}; }
Ltl Xo(Ltl a) { return {'X', -1, {a}}; }
Ltl Fo(Ltl a) { return {'F', -1, {a}}; }
Ltl Go(Ltl a) { return {'G', -1, {a}}; }

std::string text(const Ltl &f)
{
  switch (f.op) {
    case 'v': return kVars[static_cast<size_t>(f.var)];
    case '&':
    case '|': return "(" + text(f.kids[0]) + " " + f.op + " " + text(f.kids[1]) + ")";
    default: return std::string(1, f.op) + " (" + text(f.kids[0]) + ")";
  }
}

// States are bit sets over kVars; succ(i) = i + 1, the last goes to loop.
// The result has bit i set when the formula holds at position i.
unsigned eval(const Ltl &f, const unsigned *s, size_t n, size_t loop)
{
  const auto succ = [&](size_t i) { return i + 1 < n ? i + 1 : loop; };
  unsigned r = 0;
  if (f.op == 'v') {
    for (size_t i = 0; i < n; ++i) r |= ((s[i] >> f.var) & 1u) << i;
    return r;
  }
  const unsigned a = eval(f.kids[0], s, n, loop);
  const unsigned all = (1u << n) - 1;
  if (f.op == '!') return ~a & all;
  if (f.op == 'X') {
    for (size_t i = 0; i < n; ++i) r |= ((a >> succ(i)) & 1u) << i;
    return r;
  }
  if (f.op == '&' || f.op == '|') {
    const unsigned b = eval(f.kids[1], s, n, loop);
    return f.op == '&' ? a & b : a | b;
  }
  // F least, G greatest fixpoint; 2n rounds reach it.
  const bool g = f.op == 'G';
  r = g ? all : 0;
  for (size_t round = 0; round < 2 * n; ++round)
    for (size_t j = n; j-- > 0;) {
      const bool here = (a >> j) & 1u, next = (r >> succ(j)) & 1u;
      const bool v = g ? here && next : here || next;
      r = v ? r | (1u << j) : r & ~(1u << j);
    }
  return r;
}
bool holds(const Ltl &f, const std::vector<unsigned> &s, size_t loop)
{
  return eval(f, s.data(), s.size(), loop) & 1u;
}

// The minimal last-state failure sets (bits of kVars) over all lassos of
// up to four states; "none" when nothing satisfies the formula.
std::set<unsigned> expected(const Ltl &f, bool *none)
{
  std::set<unsigned> sets;
  const unsigned failures = 0xEu;
  for (size_t n = 1; n <= 4; ++n) {
    std::vector<unsigned> s(n, 0);
    const unsigned total = 1u << (4 * n);
    for (unsigned code = 0; code < total; ++code) {
      for (size_t i = 0; i < n; ++i) s[i] = (code >> (4 * i)) & 0xFu;
      for (size_t l = 0; l < n; ++l)
        if (holds(f, s, l)) sets.insert(s[n - 1] & failures);
    }
  }
  *none = sets.empty();
  std::set<unsigned> minimal;
  for (unsigned a : sets) {
    bool smaller = false;
    for (unsigned b : sets) smaller = smaller || (b != a && (b & a) == b);
    if (!smaller) minimal.insert(a);
  }
  return minimal;
}

std::string dnf_text(const std::set<unsigned> &sets, bool none)
{
  if (none) return "FALSE";
  std::string r;
  for (unsigned a : sets) {
    std::string c;
    for (int v = 0; v < 4; ++v)
      if ((a >> v) & 1u) c += (c.empty() ? "" : " & ") + kVars[static_cast<size_t>(v)];
    if (c.empty()) return "TRUE";
    r += (r.empty() ? "(" : " | (") + c + ")";
  }
  return r;
}

constexpr const char *kFreeFailuresModel = "MODULE main\nVAR x : boolean; fa : boolean; fb : boolean; fc : boolean;\n";

class SaLtlDepsTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Zolvane_init_cmd(env);
    Sa_Init(env);
    build(kFreeFailuresModel);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "go_zolv"), 0) << err();
  }
  void TearDown() override
  {
    Sa_End(env);
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  node_ptr ltl(const std::string &t)
  {
    node_ptr e = Compile_compile_spec_from_string(env, table(), t.c_str(), Prop_Ltl);
    EXPECT_NE(e, nullptr) << t << "\n" << err();
    if (e == nullptr) return nullptr;
    return Compile_FlattenSexp(table(), e, nullptr);
  }
  bdd_ptr bdd_of_expr(node_ptr e) { return BddEnc_expr_to_bdd(bdd(), e, nullptr); }
  bool same(node_ptr a, node_ptr b)
  {
    DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
    bdd_ptr x = bdd_of_expr(a), y = bdd_of_expr(b);
    const bool r = x == y;
    bdd_free(dd, x);
    bdd_free(dd, y);
    return r;
  }
  std::string out() { return FrameworkEnv::read_file(output); }
  TraceMgr_ptr traces() { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
  // The bits of the failures true in the trace's last state, and whether
  // the trace (as a lasso when it loops) satisfies the formula.
  void check_trace(Trace_ptr t, const Ltl &f, const std::string &tag)
  {
    std::vector<unsigned> states;
    std::vector<node_ptr> vars;
    for (const std::string &v : kVars) vars.push_back(parse(v));
    for (TraceIter it = Trace_first_iter(t); it != TRACE_END_ITER; it = TraceIter_get_next(it)) {
      unsigned s = 0;
      for (size_t i = 0; i < vars.size(); ++i) {
        node_ptr val = Trace_step_get_value(t, it, vars[i]);
        if (val != nullptr && ExprMgr_is_true(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)), val))
          s |= 1u << i;
      }
      states.push_back(s);
    }
    ASSERT_FALSE(states.empty()) << tag;
    // Some loop over its states, or over all but the last when the last
    // repeats the loop's first state, makes it a witness.
    bool any = false;
    for (size_t l = 0; l < states.size(); ++l) any = any || holds(f, states, l);
    if (states.size() > 1) {
      std::vector<unsigned> shorter(states.begin(), states.end() - 1);
      for (size_t l = 0; l < shorter.size(); ++l) any = any || holds(f, shorter, l);
    }
    EXPECT_TRUE(any) << tag << ": the witness does not satisfy " << text(f);
  }
};

// stable: every witness has the same failures in all its states. Only
// the SMT search blocks a known cut set where a witness ends (never all its
// failures at once); the BDD search blocks paths on which they all occur
// at some time, and parameter synthesis constrains the faults of the
// initial state, so on other formulas their answers depend on the first
// witness found.
struct Row {
  const char *what;
  Ltl f;
  bool stable = true;
};

std::vector<Row> rows()
{
  const Ltl x = V(0), fa = V(1), fb = V(2), fc = V(3);
  return {
      {"nothing satisfies", And(Go(fa), Fo(Not(fa)))},
      {"a witness with no failure", Go(And(Not(fa), Not(fb)))},
      {"free failures", Go(x)},
      {"{a, b} and {a}", Or(Go(And(fa, fb)), Go(fa))},
      {"a or b and c", Go(Or(fa, And(fb, fc)))},
      {"a or b", Go(Or(fa, fb))},
      {"a sequence", And(x, And(Xo(fa), Xo(Xo(Go(fb))))), false},
      {"failure under a guard", Go(And(Or(Not(x), fb), Or(x, fc)))},
  };
}

TEST_F(SaLtlDepsTest, EnginesAgreeWithLassoEnumeration)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  for (bool cex : {true, false}) {
    ASSERT_TRUE(OptsHandler_set_bool_option_value(opts, "counter_examples", cex));
    for (const Row &row : rows()) {
      bool none = false;
      const std::set<unsigned> want = expected(row.f, &none);
      const std::string want_text = dnf_text(want, none);
      node_ptr q = ltl(text(row.f));
      ASSERT_NE(q, nullptr);
      node_ptr w = ltl(want_text);
      const std::string tag = std::string(row.what) + " (" + text(row.f) + ", want " + want_text +
                              (cex ? "" : ", counter_examples off") + ")";
      using Engine = std::function<node_ptr()>;
      const std::vector<std::pair<const char *, Engine>> engines = {
          {"DBDD", [&] { return ComputeFaultsDeps_DBDD(env, q, table(), failure_test); }},
          {"DBMC", [&] { return ComputeFaultsDeps_DBMC(env, q, 4, table(), failure_test); }},
          {"DBMC_BDD", [&] { return ComputeFaultsDeps_DBMC_BDD(env, q, 4, table(), failure_test); }},
          {"DPARAM", [&] { return ComputeFaultsDeps_DPARAM(env, q, 4, table(), false, failure_test); }},
          {"DPARAM klive", [&] { return ComputeFaultsDeps_DPARAM(env, q, 4, table(), true, failure_test); }},
      };
      for (const auto &[name, run] : engines) {
        if (!row.stable && std::strcmp(name, "DBMC") != 0) continue;
        // Both settings of counter_examples for the searches that read
        // their traces; k-liveness on a few rows (its checks are slow).
        if (!cex && std::strncmp(name, "DPARAM", 6) == 0) continue;
        if (std::strcmp(name, "DPARAM klive") == 0 && std::strcmp(row.what, "nothing satisfies") != 0 &&
            std::strcmp(row.what, "a or b and c") != 0)
          continue;
        const int before = TraceMgr_get_size(traces());
        const size_t out_before = out().size();
        node_ptr got = nullptr;
        ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { got = run(); })) << name << " " << tag << "\n" << err();
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(same(got, w)) << name << " " << tag << ": got " << print(got);
        if (none) {
          EXPECT_TRUE(ExprMgr_is_false(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)), got)) << print(got);
          if (std::strcmp(name, "DBMC_BDD") != 0 && std::strncmp(name, "DPARAM", 6) != 0) {
            EXPECT_EQ(out().substr(out_before), "[]\n") << name;
          }
        }
        if (want_text == "TRUE") {
          EXPECT_TRUE(ExprMgr_is_true(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)), got)) << print(got);
        }
        // Every witness satisfies the formula (on a loop it has, or on one
        // of its states for the loop-free bounded ones).
        for (int i = before; i < TraceMgr_get_size(traces()); ++i)
          check_trace(TraceMgr_get_trace_at_index(traces(), i), row.f, std::string(name) + " " + tag);
      }
    }
  }
}

// The cut set of a last state: v = TRUE on either side counts, v = FALSE
// and !v do not; non-failures never.
TEST_F(SaLtlDepsTest, CutSetOfALastState)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ExprMgr_ptr e = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  node_ptr fa = parse("fa"), fb = parse("fb"), fc = parse("fc"), x = parse("x");
  node_ptr t = ExprMgr_true(e), f = ExprMgr_false(e);
  node_ptr conj = ExprMgr_and(e, NodeMgr_find_node(nodes, EQUAL, fa, t),
                              ExprMgr_and(e, NodeMgr_find_node(nodes, EQUAL, t, fb),
                                          ExprMgr_and(e, NodeMgr_find_node(nodes, EQUAL, fc, f),
                                                      ExprMgr_and(e, x, NodeMgr_find_node(nodes, NOT, fc, nullptr)))));
  node_ptr cs = sa_cutset_of_conjunction(env, conj, false, failure_test);
  EXPECT_TRUE(same(cs, parse("fa & fb"))) << print(cs);
  std::vector<node_ptr> in;
  get_failure_variables(env, cs, &in, failure_test);
  EXPECT_EQ(in.size(), 2u);
  // The future form wraps each equality in F; stripping gives it back.
  node_ptr fut = sa_cutset_of_conjunction(env, conj, true, failure_test);
  EXPECT_NE(print(fut).find("F "), std::string::npos) << print(fut);
  EXPECT_EQ(convert_cutsets(env, fut, true), cs);
  EXPECT_EQ(convert_cutsets(env, cs, false), fut);
  // Nothing made true: TRUE.
  node_ptr none = ExprMgr_and(e, NodeMgr_find_node(nodes, NOT, fa, nullptr), NodeMgr_find_node(nodes, EQUAL, fb, f));
  EXPECT_TRUE(ExprMgr_is_true(e, sa_cutset_of_conjunction(env, none, false, failure_test)));
  // remove_false drops the negated literals of a conjunction.
  EXPECT_EQ(print(remove_false(env, parse("!fa & fb & !fc"))), "fb");
}

// The DNF of {a} and {b, c}: a | (b & c), the last picked cube first; the
// minimisation drops the supersets.
TEST_F(SaLtlDepsTest, DnfOfMinimalCutSets)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
  bdd_ptr m = compute_minimal_cutsets(env, parse("fa | (fb & fc) | (fa & fb)"), failure_test);
  node_ptr dnf = construct_dnf(env, m);
  bdd_free(dd, m);
  EXPECT_TRUE(same(dnf, parse("fa | (fb & fc)"))) << print(dnf);
  ASSERT_EQ(node_get_type(dnf), OR) << print(dnf);
  std::vector<node_ptr> left, right;
  get_failure_variables(env, car(dnf), &left, failure_test);
  get_failure_variables(env, cdr(dnf), &right, failure_test);
  EXPECT_EQ(left.size() + right.size(), 3u) << print(dnf);
  EXPECT_TRUE(left.size() == 1 || right.size() == 1) << print(dnf);
}

// A single loopback that a bound cannot have is warned about and skipped;
// the later bounds still find the witness.
TEST_F(SaLtlDepsTest, DisallowedSingleLoopbackSkipsItsBound)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "bmc_loopback", "2"));
  node_ptr got = ComputeFaultsDeps_DBMC(env, ltl("G fa"), 4, table(), failure_test);
  EXPECT_NE(err().find("Warning: problem with bound 0 and loopback 2 is not allowed: skipped"), std::string::npos)
      << err();
  EXPECT_TRUE(same(got, parse("fa"))) << print(got);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "bmc_loopback", "*"));
}

}  // namespace
}  // namespace qorvy_test
