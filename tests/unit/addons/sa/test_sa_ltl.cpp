// Fault dependencies of LTL formulas over free Boolean variables, against
// the test's own answer: every lasso path of up to four states is
// evaluated on the formula; the failures true in a state of the loop of
// each witness (a state that can end the witness's trace), minimised, give
// FALSE, TRUE or the expected disjunction. The witnesses the searches
// register are evaluated on the formula in the same way.
#include <cstdlib>
#include <cstring>
#include <random>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../zolvane/enc/zolv_enc_env.h"
#include "addons/sa/sa.h"
#include "addons/sa/saLtl.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/cmd/cmd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "addons/zolvane/zolvane.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/wff/ExprMgr.h"
#include "zolv/api/zolvane.h"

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

// The minimal failure sets of the loop states of witnesses (bits of
// kVars) over all lassos of up to four states; "none" when nothing
// satisfies the formula.
std::set<unsigned> enumerate(const Ltl &f, bool *none);

// Once per formula: the enumeration is the slow part of these tests.
std::set<unsigned> expected(const Ltl &f, bool *none)
{
  static std::map<std::string, std::pair<std::set<unsigned>, bool>> memo;
  const std::string key = text(f);
  auto it = memo.find(key);
  if (it == memo.end()) {
    bool n = false;
    std::set<unsigned> r = enumerate(f, &n);
    it = memo.emplace(key, std::make_pair(r, n)).first;
  }
  *none = it->second.second;
  return it->second.first;
}

std::set<unsigned> enumerate(const Ltl &f, bool *none)
{
  std::set<unsigned> sets;
  const unsigned failures = 0xEu;
  for (size_t n = 1; n <= 4; ++n) {
    std::vector<unsigned> s(n, 0);
    const unsigned total = 1u << (4 * n);
    for (unsigned code = 0; code < total; ++code) {
      for (size_t i = 0; i < n; ++i) s[i] = (code >> (4 * i)) & 0xFu;
      for (size_t l = 0; l < n; ++l)
        if (holds(f, s, l))
          for (size_t j = l; j < n; ++j) sets.insert(s[j] & failures);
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
  // The states of a trace as bits of kVars.
  std::vector<unsigned> states_of(Trace_ptr t)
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
    return states;
  }
  // Whether the trace is a witness whose last state lies on its loop: the
  // variables are free, so any loop from the last state is a path; when
  // the last state repeats an earlier one, the trace may also be the lasso
  // of the states before it looping back there.
  bool is_witness(const std::vector<unsigned> &states, const Ltl &f)
  {
    for (size_t l = 0; l < states.size(); ++l)
      if (holds(f, states, l)) return true;
    if (states.size() > 1) {
      std::vector<unsigned> shorter(states.begin(), states.end() - 1);
      for (size_t l = 0; l < shorter.size(); ++l)
        if (shorter[l] == states.back() && holds(f, shorter, l)) return true;
    }
    return false;
  }
  // The disjuncts of a result as bit sets; false when it is not a
  // disjunction of conjunctions of failure identifiers. Identifiers are
  // matched as nodes, or by printed name where the HRELTL check replaced
  // the model.
  bool sets_of(node_ptr r, std::set<unsigned> *out) { return sets_matching(r, out, false); }
  bool sets_by_name(node_ptr r, std::set<unsigned> *out) { return sets_matching(r, out, true); }
  bool sets_matching(node_ptr r, std::set<unsigned> *out, bool by_name)
  {
    ExprMgr_ptr e = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    if (ExprMgr_is_false(e, r)) return true;
    if (ExprMgr_is_true(e, r)) {
      out->insert(0);
      return true;
    }
    std::vector<node_ptr> stack{r};
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (node_get_type(n) == OR) {
        stack.push_back(car(n));
        stack.push_back(cdr(n));
        continue;
      }
      std::vector<node_ptr> ids;
      get_failure_variables(env, n, &ids, nullptr);
      unsigned bits = 0;
      for (node_ptr id : ids)
        for (size_t v = 0; v < kVars.size(); ++v)
          if (by_name ? print(id) == kVars[v] : id == parse(kVars[v])) bits |= 1u << v;
      if (bits == 0 || (bits & 1u) != 0) return false;
      out->insert(bits);
    }
    return true;
  }
  // One engine's answer against the enumeration; every trace it registered
  // is a witness, and each cut set of the answer ends one of them.
  void check_engine(const char *name, const std::function<node_ptr()> &run, const Ltl &f, const std::string &tag,
                    bool traced)
  {
    bool none = false;
    const std::set<unsigned> want = expected(f, &none);
    const std::string want_text = dnf_text(want, none);
    const int before = TraceMgr_get_size(traces());
    const size_t out_before = out().size();
    node_ptr got = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { got = run(); })) << name << " " << tag << "\n" << err();
    ASSERT_NE(got, nullptr);
    std::set<unsigned> sets;
    ASSERT_TRUE(sets_of(got, &sets)) << name << " " << tag << ": got " << print(got);
    EXPECT_EQ(dnf_text(sets, sets.empty()), want_text) << name << " " << tag << ": got " << print(got);
    ExprMgr_ptr e = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    if (none) {
      EXPECT_TRUE(ExprMgr_is_false(e, got)) << print(got);
      if (std::strcmp(name, "DBMC_BDD") != 0 && std::strncmp(name, "DPARAM", 6) != 0) {
        EXPECT_EQ(out().substr(out_before), "[]\n") << name;
      }
    }
    if (want_text == "TRUE") {
      EXPECT_TRUE(ExprMgr_is_true(e, got)) << print(got);
    }
    if (!traced) return;
    std::set<unsigned> ends;
    for (int i = before; i < TraceMgr_get_size(traces()); ++i) {
      const std::vector<unsigned> st = states_of(TraceMgr_get_trace_at_index(traces(), i));
      ASSERT_FALSE(st.empty()) << name << " " << tag;
      EXPECT_TRUE(is_witness(st, f)) << name << " " << tag << ": trace " << i + 1 << " is no witness";
      ends.insert(st.back() & 0xEu);
    }
    for (unsigned cs : sets)
      EXPECT_EQ(ends.count(cs), 1u) << name << " " << tag << ": no witness ends with the failures of cut set "
                                    << dnf_text({cs}, false);
  }
  std::vector<std::pair<const char *, std::function<node_ptr()>>> engines(node_ptr q, int bound)
  {
    return {
        {"DBDD", [this, q] { return ComputeFaultsDeps_DBDD(env, q, table(), failure_test); }},
        {"DBMC", [this, q, bound] { return ComputeFaultsDeps_DBMC(env, q, bound, table(), failure_test); }},
        {"DBMC_BDD", [this, q, bound] { return ComputeFaultsDeps_DBMC_BDD(env, q, bound, table(), failure_test); }},
        {"DPARAM", [this, q, bound] { return ComputeFaultsDeps_DPARAM(env, q, bound, table(), false, failure_test); }},
        {"DPARAM klive", [this, q, bound] { return ComputeFaultsDeps_DPARAM(env, q, bound, table(), true, failure_test); }},
    };
  }
};

struct Row {
  const char *what;
  Ltl f;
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
      {"a sequence", And(x, And(Xo(fa), Xo(Xo(Go(fb)))))},
      {"failure under a guard", Go(And(Or(Not(x), fb), Or(x, fc)))},
      {"a failure that goes away", And(fa, Xo(Go(Not(fa))))},
      {"a failure that comes late", And(Not(fb), Fo(Go(fb)))},
      {"two recurring failures", And(Go(Fo(fa)), Go(Fo(fb)))},
      {"recurring together", Go(Fo(And(fa, fb)))},
      {"one then the other for good", And(Fo(fa), Fo(Go(And(fb, Not(fa)))))},
  };
}

TEST_F(SaLtlDepsTest, EnginesAgreeWithLassoEnumeration)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  for (bool cex : {true, false}) {
    ASSERT_TRUE(OptsHandler_set_bool_option_value(opts, "counter_examples", cex));
    for (const Row &row : rows()) {
      node_ptr q = ltl(text(row.f));
      ASSERT_NE(q, nullptr);
      const std::string tag = std::string(row.what) + " (" + text(row.f) + (cex ? "" : ", counter_examples off") + ")";
      for (const auto &[name, run] : engines(q, 4)) {
        // Both settings of counter_examples for the two searches that read
        // their traces; k-liveness on a few rows (its checks are slow).
        if (!cex && std::strcmp(name, "DBDD") != 0 && std::strcmp(name, "DBMC") != 0) continue;
        if (std::strcmp(name, "DPARAM klive") == 0 && std::strcmp(row.what, "nothing satisfies") != 0 &&
            std::strcmp(row.what, "a or b and c") != 0 && std::strcmp(row.what, "a failure that goes away") != 0)
          continue;
        check_engine(name, run, row.f, tag, std::strncmp(name, "DPARAM", 6) != 0);
      }
    }
  }
}

// Random formulas of depth three over the four variables; a few by
// default, many under QORVY_SWEEPS.
Ltl random_formula(std::mt19937 &rng, int depth)
{
  std::uniform_int_distribution<int> pick(0, depth == 0 ? 0 : 6);
  switch (pick(rng)) {
    case 0: return V(std::uniform_int_distribution<int>(0, 3)(rng));
    case 1: return Not(random_formula(rng, depth - 1));
    case 2: return And(random_formula(rng, depth - 1), random_formula(rng, depth - 1));
    case 3: return Or(random_formula(rng, depth - 1), random_formula(rng, depth - 1));
    case 4: return Xo(random_formula(rng, depth - 1));
    case 5: return Fo(random_formula(rng, depth - 1));
    default: return Go(random_formula(rng, depth - 1));
  }
}

TEST_F(SaLtlDepsTest, EnginesAgreeOnRandomFormulas)
{
  const int count = std::getenv("QORVY_SWEEPS") != nullptr ? 60 : 10;
  std::mt19937 rng(123);
  for (int i = 0; i < count; ++i) {
    const Ltl f = random_formula(rng, 3);
    node_ptr q = ltl(text(f));
    ASSERT_NE(q, nullptr);
    const std::string tag = "random " + std::to_string(i) + " (" + text(f) + ")";
    // The bound holds the rotations of every lasso of four states, so each
    // of its loop states can end a bounded witness.
    for (const auto &[name, run] : engines(q, 7)) {
      if (std::strcmp(name, "DPARAM klive") == 0 && i % 3 != 0) continue;
      check_engine(name, run, f, tag, std::strncmp(name, "DPARAM", 6) != 0);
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

// A formula that is not well typed ends each search through the error
// manager: the opening mark may be out, the closing one (a final result)
// never; the next search works.
TEST_F(SaLtlDepsTest, TypeErrorsEndTheSearch)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ExprMgr_ptr e = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  node_ptr bad = NodeMgr_find_node(nodes, G, NodeMgr_find_node(nodes, PLUS, parse("fa"), ExprMgr_number(e, 1)), nullptr);
  for (const auto &[name, run] : engines(bad, 2)) {
    const size_t out_before = out().size();
    const size_t err_before = err().size();
    node_ptr got = nullptr;
    EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { got = run(); })) << name << ": got " << print(got);
    // The service that found the error said so.
    EXPECT_NE(err().substr(err_before).find("type"), std::string::npos) << name << ": " << err().substr(err_before);
    EXPECT_EQ(out().substr(out_before).find(']'), std::string::npos) << name << ": " << out().substr(out_before);
    node_ptr good = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { good = ComputeFaultsDeps_DBMC(env, ltl("G fa"), 2, table(), failure_test); }))
        << name << "\n" << err();
    EXPECT_TRUE(same(good, parse("fa"))) << name << ": " << print(good);
  }
}

int stop_always(void *) { return 1; }
void stop_the_solver(ZolvEnc_ptr enc)
{
  (void)zolv_set_termination_test(ZolvEnc_get_environment(enc), stop_always, nullptr);
}

// Parameter synthesis left by an error (the SMT solver told to stop): the
// parameter layer goes with it, and the next run declares it afresh and
// answers as a run without the error.
TEST_F(SaLtlDepsTest, ParameterLayerGoneAfterAnError)
{
  node_ptr q = ltl("G (fa | (fb & fc))");
  ASSERT_NE(q, nullptr);
  node_ptr first = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { first = ComputeFaultsDeps_DPARAM(env, q, 4, table(), false, failure_test); }))
      << err();
  zolv_bmc_set_new_encoder_hook(stop_the_solver);
  node_ptr broken = nullptr;
  const bool ok =
      ErrorMgr_protect(fw.errmgr(), [&] { broken = ComputeFaultsDeps_DPARAM(env, q, 4, table(), false, failure_test); });
  zolv_bmc_set_new_encoder_hook(nullptr);
  EXPECT_FALSE(ok) << print(broken);
  EXPECT_FALSE(SymbTable_has_layer(table(), "_sa_param_layer_"));
  const size_t err_before = err().size();
  node_ptr again = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { again = ComputeFaultsDeps_DPARAM(env, q, 4, table(), false, failure_test); }))
      << err();
  EXPECT_TRUE(same(again, first)) << print(again) << " vs " << print(first);
  EXPECT_TRUE(same(first, parse("fa | (fb & fc)"))) << print(first);
  EXPECT_EQ(err().substr(err_before).find("declared"), std::string::npos) << err();
}


// A solver that gives up answers neither sat nor unsat: the search ends
// as an error naming the answer, and the environment goes on working.
TEST_F(SaLtlDepsTest, UnexpectedSolverAnswerIsAnError)
{
  zolv_bmc_set_new_encoder_hook(stop_the_solver);
  node_ptr q = ltl("G fa");
  bool ok = ErrorMgr_protect(fw.errmgr(), [&] { (void)ComputeFaultsDeps_DBMC(env, q, 2, table(), failure_test); });
  zolv_bmc_set_new_encoder_hook(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_NE(err().find("Unexpected result from Zolvane ("), std::string::npos) << err();
  node_ptr got = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { got = ComputeFaultsDeps_DBMC(env, q, 2, table(), failure_test); }))
      << err();
  EXPECT_TRUE(same(got, parse("fa"))) << print(got);
  // The model's own SMT check runs on the shared solver state.
  EXPECT_EQ(Cmd_CommandExecute(env, "zolv_check_ltlspec_bmc -k 2 -p \"G x\""), 0) << err();
  EXPECT_NE(out().find("is false"), std::string::npos) << out();
}

// The states of a trace read from its steps' assignments (an identifier
// true, its negation false), as bits of kVars by printed name.
struct HbmcSeen {
  const Ltl *f;
  std::set<unsigned> ends;
  int witnesses = 0;
  int bad = 0;
};

unsigned bits_of_step(TamrixEnv_ptr env, Trace_ptr t, TraceIter it)
{
  MasterPrinter_ptr pr = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  unsigned s = 0;
  std::vector<node_ptr> stack{TraceUtils_fetch_as_sexp(t, it, TRACE_ITER_SF_VARS)};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (node_get_type(n) == AND) {
      stack.push_back(car(n));
      stack.push_back(cdr(n));
      continue;
    }
    if (node_get_type(n) != DOT && node_get_type(n) != ATOM) continue;
    char *text = sprint_node(pr, n);
    for (size_t v = 0; v < kVars.size(); ++v)
      if (kVars[v] == text) s |= 1u << v;
    std::free(text);
  }
  return s;
}

void hbmc_sink(TamrixEnv_ptr env, Trace_ptr t, int step, void *data)
{
  HbmcSeen *seen = static_cast<HbmcSeen *>(data);
  std::vector<unsigned> st;
  for (TraceIter it = Trace_first_iter(t); it != TRACE_END_ITER; it = TraceIter_get_next(it))
    st.push_back(bits_of_step(env, t, it));
  ++seen->witnesses;
  // A lasso whose last state repeats the loop's first; the step read lies
  // on the loop.
  bool ok = false;
  for (size_t l = 0; l + 1 < st.size() && !ok; ++l)
    if (st[l] == st.back() && static_cast<size_t>(step) >= l) {
      std::vector<unsigned> lasso(st.begin(), st.end() - 1);
      ok = holds(*seen->f, lasso, l);
    }
  if (!ok) ++seen->bad;
  seen->ends.insert(st[static_cast<size_t>(step)] & 0xEu);
}

// The same formulas as an HRELTL specification over the four Boolean
// variables, bound 8 (a hybrid run spends steps on letting time elapse);
// each witness evaluated while the check holds it.
TEST_F(SaLtlDepsTest, HreltlSearchAgreesWithLassoEnumeration)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "bmc_length", "8"));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  std::function<node_ptr(const Ltl &)> build = [&](const Ltl &f) -> node_ptr {
    switch (f.op) {
      case 'v': return sym_intern(env, kVars[static_cast<size_t>(f.var)].c_str());
      case '!': return NodeMgr_find_node(nodes, NOT, build(f.kids[0]), nullptr);
      case '&': return NodeMgr_find_node(nodes, AND, build(f.kids[0]), build(f.kids[1]));
      case '|': return NodeMgr_find_node(nodes, OR, build(f.kids[0]), build(f.kids[1]));
      case 'X': return NodeMgr_find_node(nodes, ::X, build(f.kids[0]), nullptr);
      case 'F': return NodeMgr_find_node(nodes, ::F, build(f.kids[0]), nullptr);
      default: return NodeMgr_find_node(nodes, ::G, build(f.kids[0]), nullptr);
    }
  };
  for (bool cex : {true, false}) {
    ASSERT_TRUE(OptsHandler_set_bool_option_value(opts, "counter_examples", cex));
    for (const Row &row : rows()) {
      if (!cex && std::strcmp(row.what, "a sequence") != 0 && std::strcmp(row.what, "{a, b} and {a}") != 0) continue;
      const std::string tag = std::string(row.what) + " (" + text(row.f) + (cex ? "" : ", counter_examples off") + ")";
      bool none = false;
      const std::set<unsigned> want_sets = expected(row.f, &none);
      const std::string want = dnf_text(want_sets, none);
      Hreltl_ptr spec = Hreltl_create(env);
      for (const std::string &v : kVars)
        Hreltl_add_state_var(spec, sym_intern(env, v.c_str()), NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr));
      Hreltl_add_constraint(spec, build(row.f));
      HbmcSeen seen{&row.f, {}, 0, 0};
      const size_t out_before = out().size();
      node_ptr got = nullptr;
      const bool ok = ErrorMgr_protect(fw.errmgr(),
                                       [&] { got = ComputeFaultsDeps_HBMC(env, spec, failure_test, hbmc_sink, &seen); });
      Hreltl_destroy(spec);
      ASSERT_TRUE(ok) << tag << "\n" << err();
      std::set<unsigned> sets;
      ASSERT_TRUE(sets_by_name(got, &sets)) << tag << ": got " << print(got);
      EXPECT_EQ(dnf_text(sets, sets.empty()), want) << tag << ": got " << print(got);
      EXPECT_EQ(seen.bad, 0) << tag << ": witnesses that do not satisfy the formula";
      for (unsigned cs : sets)
        EXPECT_EQ(seen.ends.count(cs), 1u) << tag << ": no witness read for " << dnf_text({cs}, false);
      if (none) {
        EXPECT_EQ(seen.witnesses, 0) << tag;
        EXPECT_EQ(out().substr(out_before), "[]\n") << tag;
      }
    }
  }
  // The search gives counter_examples back as it found it.
  EXPECT_FALSE(opt_counter_examples(opts));
}

}  // namespace
}  // namespace qorvy_test
