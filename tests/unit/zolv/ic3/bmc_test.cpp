// Bounded model checking (mode 4) through the C interface: random Boolean
// systems against an explicit-state search written here, every
// counterexample and lasso replayed by evaluation; bit-vector and real
// systems whose traces and bounded "no counterexample" answers z3 checks
// on the unrolling this test writes; the engine's behaviours at the bound,
// with k-liveness and with k-zeno.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "support/aiger_ic3.h"
#include "support/hwmcc_files.h"
#include "unit/zolv/ic3/ic3_support.h"
#include "zolv/ic3/zolvic3_internal.h"

using namespace ic3_test;

namespace {

typedef std::vector<std::vector<std::string>> Trace;

struct BmcRun {
  int rc = 0;
  std::string error;
  Trace trace;
  // The same terms as SMT-LIB 2 text.
  Trace smt;
  std::map<std::string, std::string> stats;
  std::vector<int> bounds;
};

void on_bound(int b, void* data) { static_cast<BmcRun*>(data)->bounds.push_back(b); }

// Reads the annotated script, runs mode 4 on a property, fetches the trace
// (when violated) and the statistics.
BmcRun run_bmc(const std::string& script, int prop, const std::vector<std::pair<std::string, std::string>>& opts,
               const std::function<void(zolv_ic3)>& after = {})
{
  Env e;
  Handle h(e);
  BmcRun r;
  if (zolv_ic3_from_smtlib2(h, script.c_str()) != 0) {
    r.rc = -100;
    r.error = h.error();
    return r;
  }
  for (auto& [k, v] : opts) EXPECT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << h.error();
  zolv_ic3_set_search_bound_callback(h, on_bound, &r);
  if (zolv_ic3_init(h, 4) != 0) {
    r.rc = -101;
    r.error = h.error();
    return r;
  }
  r.rc = zolv_ic3_prove(h, prop);
  if (r.rc < 0) r.error = h.error();
  if (r.rc == 1) {
    zolv_term* w = zolv_ic3_witness(h);
    EXPECT_NE(w, nullptr) << h.error();
    // Each list ends with a null; an empty list ends the witness.
    for (std::size_t i = 0; w && w[i].repr;) {
      r.trace.emplace_back();
      r.smt.emplace_back();
      for (; w[i].repr; ++i) {
        r.trace.back().push_back(e.text(w[i]));
        r.smt.back().push_back(take(zolv_to_smtlib2_term(e.env, w[i])));
      }
      ++i;
    }
    zolv_free(w);
  }
  if (after) after(h);
  char** st = zolv_ic3_stats(h);
  for (std::size_t i = 0; st && st[i]; i += 2) {
    r.stats[st[i]] = st[i + 1];
    zolv_free(st[i]);
    zolv_free(st[i + 1]);
  }
  zolv_free(st);
  return r;
}

// Random Boolean systems: n latches x0.., m inputs i0.., each latch's next
// value a random formula, some latches initialised, a property over latches.
struct Node {
  int op;  // 0 var, 1 not, 2 and, 3 or, 4 xor
  int var;
  int a, b;
};

struct Formula {
  std::vector<Node> nodes;  // children before parents; the last is the root
  bool eval(const std::vector<bool>& vals) const
  {
    std::vector<bool> v(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const Node& n = nodes[k];
      switch (n.op) {
        case 0: v[k] = vals[static_cast<std::size_t>(n.var)]; break;
        case 1: v[k] = !v[static_cast<std::size_t>(n.a)]; break;
        case 2: v[k] = v[static_cast<std::size_t>(n.a)] && v[static_cast<std::size_t>(n.b)]; break;
        case 3: v[k] = v[static_cast<std::size_t>(n.a)] || v[static_cast<std::size_t>(n.b)]; break;
        default: v[k] = v[static_cast<std::size_t>(n.a)] != v[static_cast<std::size_t>(n.b)]; break;
      }
    }
    return v.back();
  }
  std::string text(const std::vector<std::string>& names) const
  {
    std::vector<std::string> t(nodes.size());
    static const char* ops[] = {"", "not", "and", "or", "xor"};
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const Node& n = nodes[k];
      if (n.op == 0)
        t[k] = names[static_cast<std::size_t>(n.var)];
      else if (n.op == 1)
        t[k] = "(not " + t[static_cast<std::size_t>(n.a)] + ")";
      else
        t[k] = std::string("(") + ops[n.op] + " " + t[static_cast<std::size_t>(n.a)] + " " +
               t[static_cast<std::size_t>(n.b)] + ")";
    }
    return t.back();
  }
};

Formula random_formula(std::mt19937& rng, int nvars, int size)
{
  Formula f;
  for (int k = 0; k < size; ++k) {
    int op = k < 2 ? 0 : static_cast<int>(rng() % 6);
    if (op >= 5) op = 0;
    Node n{op, static_cast<int>(rng() % static_cast<unsigned>(nvars)), 0, 0};
    if (op != 0) {
      n.a = static_cast<int>(rng() % static_cast<unsigned>(k));
      n.b = static_cast<int>(rng() % static_cast<unsigned>(k));
    }
    f.nodes.push_back(n);
  }
  return f;
}

struct BoolSystem {
  int n = 0, m = 0;
  std::vector<int> init;  // per latch: 0, 1 or -1 (free)
  std::vector<Formula> next;
  Formula prop;
  // A further conjunct of trans over latches and inputs, as an invariant
  // constraint: a step is taken only where it holds.
  bool constrained = false;
  Formula cons;

  std::vector<std::string> names() const
  {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("x" + std::to_string(i));
    for (int i = 0; i < m; ++i) v.push_back("i" + std::to_string(i));
    return v;
  }
  std::string script(bool live) const
  {
    std::ostringstream s;
    for (int i = 0; i < n; ++i)
      s << "(declare-fun x" << i << " () Bool)(declare-fun x" << i << ".next () Bool)(define-fun .s" << i
        << " () Bool (! x" << i << " :next x" << i << ".next))";
    for (int i = 0; i < m; ++i) s << "(declare-fun i" << i << " () Bool)";
    s << "(assert (! (and true";
    for (int i = 0; i < n; ++i)
      if (init[static_cast<std::size_t>(i)] >= 0) s << (init[static_cast<std::size_t>(i)] ? " x" : " (not x") << i << (init[static_cast<std::size_t>(i)] ? "" : ")");
    s << ") :init true))(assert (! (and true";
    for (int i = 0; i < n; ++i) s << " (= x" << i << ".next " << next[static_cast<std::size_t>(i)].text(names()) << ")";
    if (constrained) s << " " << cons.text(names());
    s << ") :trans true))";
    s << "(assert (! " << prop.text(names()) << (live ? " :live-property 0))" : " :invar-property 0))");
    return s.str();
  }
  unsigned succ(unsigned st, unsigned in) const
  {
    std::vector<bool> vals;
    for (int i = 0; i < n; ++i) vals.push_back((st >> i) & 1);
    for (int i = 0; i < m; ++i) vals.push_back((in >> i) & 1);
    unsigned r = 0;
    for (int i = 0; i < n; ++i)
      if (next[static_cast<std::size_t>(i)].eval(vals)) r |= 1u << i;
    return r;
  }
  bool allowed(unsigned st, unsigned in) const
  {
    if (!constrained) return true;
    std::vector<bool> vals;
    for (int i = 0; i < n; ++i) vals.push_back((st >> i) & 1);
    for (int i = 0; i < m; ++i) vals.push_back((in >> i) & 1);
    return cons.eval(vals);
  }
  bool good(unsigned st) const
  {
    std::vector<bool> vals;
    for (int i = 0; i < n; ++i) vals.push_back((st >> i) & 1);
    for (int i = 0; i < m; ++i) vals.push_back(false);
    return prop.eval(vals);
  }
  bool initial(unsigned st) const
  {
    for (int i = 0; i < n; ++i)
      if (init[static_cast<std::size_t>(i)] >= 0 && ((st >> i) & 1) != static_cast<unsigned>(init[static_cast<std::size_t>(i)]))
        return false;
    return true;
  }
  // Depth of the shallowest bad state, -1 when none is reachable.
  int shortest_violation() const
  {
    std::vector<int> dist(1u << n, -1);
    std::vector<unsigned> frontier;
    for (unsigned s = 0; s < (1u << n); ++s)
      if (initial(s)) {
        dist[s] = 0;
        frontier.push_back(s);
      }
    for (int d = 0; !frontier.empty(); ++d) {
      for (unsigned s : frontier)
        if (!good(s)) return d;
      std::vector<unsigned> nf;
      for (unsigned s : frontier)
        for (unsigned in = 0; in < (1u << m); ++in) {
          if (!allowed(s, in)) continue;
          unsigned t = succ(s, in);
          if (dist[t] < 0) {
            dist[t] = d + 1;
            nf.push_back(t);
          }
        }
      frontier.swap(nf);
    }
    return -1;
  }
  // Whether some reachable bad state lies on a cycle.
  bool has_bad_lasso() const
  {
    const unsigned N = 1u << n;
    auto post = [&](std::vector<unsigned> from) {
      std::vector<bool> seen(N, false);
      while (!from.empty()) {
        unsigned s = from.back();
        from.pop_back();
        for (unsigned in = 0; in < (1u << m); ++in) {
          if (!allowed(s, in)) continue;
          unsigned t = succ(s, in);
          if (!seen[t]) {
            seen[t] = true;
            from.push_back(t);
          }
        }
      }
      return seen;
    };
    std::vector<unsigned> inits;
    for (unsigned s = 0; s < N; ++s)
      if (initial(s)) inits.push_back(s);
    std::vector<bool> reach = post(inits);
    for (unsigned s : inits) reach[s] = true;
    for (unsigned s = 0; s < N; ++s)
      if (reach[s] && !good(s) && post({s})[s]) return true;
    return false;
  }
};

BoolSystem random_system(std::mt19937& rng, int n, int m)
{
  BoolSystem b;
  b.n = n;
  b.m = m;
  for (int i = 0; i < n; ++i) {
    b.init.push_back(static_cast<int>(rng() % 3) - 1);
    b.next.push_back(random_formula(rng, n + m, 2 + static_cast<int>(rng() % 5)));
  }
  b.prop = random_formula(rng, n, 3 + static_cast<int>(rng() % 4));
  return b;
}

// The states and inputs of a Boolean trace; a variable missing from a cube
// is -1.
struct Step {
  std::vector<int> x, in;
};

std::vector<Step> read_bool_trace(const BoolSystem& b, const Trace& t)
{
  std::vector<Step> out;
  for (const auto& cube : t) {
    Step s{std::vector<int>(static_cast<std::size_t>(b.n), -1), std::vector<int>(static_cast<std::size_t>(b.m), -1)};
    for (std::string lit : cube) {
      int val = 1;
      // The printer quotes the operator: (`not` x0).
      for (const char* neg : {"(not ", "(`not` "})
        if (lit.rfind(neg, 0) == 0) {
          val = 0;
          lit = lit.substr(std::string(neg).size(), lit.size() - std::string(neg).size() - 1);
        }
      if (lit == "true") continue;
      if (lit.size() < 2 || (lit[0] != 'x' && lit[0] != 'i')) ADD_FAILURE() << "unexpected trace literal " << lit;
      int idx = std::stoi(lit.substr(1));
      (lit[0] == 'x' ? s.x : s.in)[static_cast<std::size_t>(idx)] = val;
    }
    out.push_back(s);
  }
  return out;
}

unsigned state_of(const Step& s)
{
  unsigned r = 0;
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    EXPECT_GE(s.x[i], 0) << "latch " << i << " has no value in the trace";
    if (s.x[i] > 0) r |= 1u << i;
  }
  return r;
}

unsigned input_of(const Step& s)
{
  unsigned r = 0;
  for (std::size_t i = 0; i < s.in.size(); ++i)
    if (s.in[i] > 0) r |= 1u << i;
  return r;
}

// The trace starts in an initial state and follows the transitions.
void replay_path(const BoolSystem& b, const std::vector<Step>& steps)
{
  ASSERT_FALSE(steps.empty());
  EXPECT_TRUE(b.initial(state_of(steps[0])));
  for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
    EXPECT_TRUE(b.allowed(state_of(steps[k]), input_of(steps[k]))) << "step " << k;
    EXPECT_EQ(b.succ(state_of(steps[k]), input_of(steps[k])), state_of(steps[k + 1])) << "step " << k;
  }
}

}  // namespace

namespace {

// Mode 4 on one random system against the explicit search: the shortest
// counterexample, replayed, or "unknown" at the bound. Counts the answers.
void check_invariant_round(const BoolSystem& b, int max_k, int& violated, int& bounded)
{
  const int depth = b.shortest_violation();
  BmcRun r = run_bmc(b.script(false), 0, {{"bmc.max_k", std::to_string(max_k)}});
  SCOPED_TRACE(b.script(false));
  if (depth >= 0 && depth < max_k) {
    ASSERT_EQ(r.rc, 1) << r.error;
    ++violated;
    std::vector<Step> steps = read_bool_trace(b, r.trace);
    // The shortest counterexample: one cube per state up to the first bad one.
    ASSERT_EQ(static_cast<int>(steps.size()), depth + 1);
    replay_path(b, steps);
    EXPECT_FALSE(b.good(state_of(steps.back())));
  } else {
    ++bounded;
    EXPECT_EQ(r.rc, -4) << r.error;
    EXPECT_EQ(r.error, "selected algorithm returned unknown");
    EXPECT_EQ(r.stats["reached_k"], std::to_string(max_k - 1));
  }
  EXPECT_EQ(r.stats.count("live_reached_k"), 0u);
}

}  // namespace

TEST(Ic3Bmc, RandomBooleanInvariantsAgreeWithExplicitSearch)
{
  std::mt19937 rng(zolv_test::sweep_seed(101));
  int violated = 0, bounded = 0;
  // Past the fixed rounds only while an answer is still rare (a fresh seed
  // may draw fewer of one kind).
  for (int round = 0; round < 24 || ((violated <= 2 || bounded <= 2) && round < 96); ++round)
    check_invariant_round(random_system(rng, 1 + round % 8, round % 3), 10, violated, bounded);
  // Both answers occur among the rounds.
  EXPECT_GT(violated, 2);
  EXPECT_GT(bounded, 2);
}

// The same with a constraint in trans: states where no step is allowed end
// every path, and the relation is not only next-state functions.
TEST(Ic3Bmc, RandomConstrainedInvariantsAgreeWithExplicitSearch)
{
  std::mt19937 rng(zolv_test::sweep_seed(1011));
  int violated = 0, bounded = 0;
  for (int round = 0; round < 40 || ((violated <= 4 || bounded <= 2) && round < 160); ++round) {
    BoolSystem b = random_system(rng, 2 + round % 7, 1 + round % 3);
    b.constrained = true;
    b.cons = random_formula(rng, b.n + b.m, 2 + static_cast<int>(rng() % 4));
    check_invariant_round(b, 12, violated, bounded);
  }
  EXPECT_GT(violated, 4);
  EXPECT_GT(bounded, 2);
}

TEST(Ic3Bmc, RandomBooleanLassosAgreeWithExplicitSearch)
{
  std::mt19937 rng(zolv_test::sweep_seed(7));
  int found = 0, none = 0;
  // Past the sixteen rounds only while an answer is still rare (a fresh
  // seed may draw fewer of one kind).
  for (int round = 0; round < 16 || ((found <= 2 || none <= 2) && round < 64); ++round) {
    const int n = 1 + round % 4;
    BoolSystem b = random_system(rng, n, round % 2);
    // Every lasso of this encoding has its loop start at most 2^n deep and
    // is found once the loop is unrolled twice.
    const int max_k = 3 * (1 << n) + 3;
    const bool exists = b.has_bad_lasso();
    BmcRun r = run_bmc(b.script(true), 0, {{"bmc.max_k", std::to_string(max_k)}});
    SCOPED_TRACE(b.script(true));
    if (!exists) {
      ++none;
      EXPECT_EQ(r.rc, -4) << r.error;
      continue;
    }
    ++found;
    ASSERT_EQ(r.rc, 1) << r.error;
    std::vector<Step> steps = read_bool_trace(b, r.trace);
    // Never refuted before depth 2.
    ASSERT_GE(steps.size(), 3u);
    replay_path(b, steps);
    // The loop closes on the last state, and the property fails inside it.
    const unsigned last = state_of(steps.back());
    bool closed = false;
    for (std::size_t j = 0; j + 1 < steps.size() && !closed; ++j) {
      if (state_of(steps[j]) != last) continue;
      bool bad = false;
      for (std::size_t k = j; k < steps.size(); ++k) bad = bad || !b.good(state_of(steps[k]));
      closed = bad;
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(r.stats.count("live_reached_k"), 0u);
  }
  // Both answers occur among the rounds.
  EXPECT_GT(found, 2);
  EXPECT_GT(none, 2);
}

TEST(Ic3Bmc, BoundCallbackAndConstants)
{
  // A safe invariant with bmc.max_k 3: depths 0, 1, 2.
  const std::string safe =
      "(declare-fun x () Bool)(declare-fun x.next () Bool)(define-fun .s () Bool (! x :next x.next))"
      "(assert (! (not x) :init true))(assert (! (= x.next x) :trans true))(assert (! (not x) :invar-property 0))";
  BmcRun r = run_bmc(safe, 0, {{"bmc.max_k", "3"}});
  EXPECT_EQ(r.rc, -4);
  EXPECT_EQ(r.bounds, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(r.stats["reached_k"], "2");
  std::vector<std::string> names;
  // The statistics in their order are checked by name here.
  for (const char* s : {"reached_k", "cnf_time", "solve_time", "prove_time"}) EXPECT_EQ(r.stats.count(s), 1u) << s;

  // Violated initially: one cube. An init that is the constant true accepts
  // every state, a property that is the constant false fails at depth 0.
  struct Case {
    const char* init;
    const char* prop;
    int cubes;
  } cases[] = {
      {"x", "(not x)", 1},
      {"true", "x", 1},
      {"(not x)", "false", 1},
      {"(not x)", "(not x)", 2},
  };
  for (const Case& c : cases) {
    std::string s = std::string("(declare-fun x () Bool)(declare-fun x.next () Bool)(define-fun .s () Bool (! x :next "
                                "x.next))(assert (! ") +
                    c.init + " :init true))(assert (! (= x.next (not x)) :trans true))(assert (! " + c.prop +
                    " :invar-property 0))";
    BmcRun v = run_bmc(s, 0, {{"bmc.max_k", "5"}});
    ASSERT_EQ(v.rc, 1) << c.init << " / " << c.prop << ": " << v.error;
    EXPECT_EQ(static_cast<int>(v.trace.size()), c.cubes) << c.init << " / " << c.prop;
  }
}

TEST(Ic3Bmc, UnknownBackEndRefusedAtInit)
{
  Env e;
  Handle h(e);
  ASSERT_EQ(zolv_ic3_from_smtlib2(h, "(declare-fun x () Bool)(declare-fun x.next () Bool)(define-fun .s () Bool (! x "
                                     ":next x.next))(assert (! x :invar-property 0))(assert (! x :init true))"),
            0)
      << h.error();
  ASSERT_EQ(zolv_ic3_setopt(h, "ic3core.sat_solver", "rimsat"), 0) << h.error();
  EXPECT_EQ(zolv_ic3_init(h, 4), -1);
  EXPECT_EQ(h.error(), "no back end named rimsat");
}

namespace {

// A term-level system given once: state variables and inputs with sorts,
// and init, trans and property bodies over them (next-state copies are
// NAME.next). The test writes both the annotated script and, for z3, the
// unrolling with each step's variables renamed by let bindings.
struct TermSystem {
  const char* name;
  std::vector<std::pair<std::string, std::string>> vars, inputs;
  std::string init, trans, prop;
  int max_k;
  int expect_cubes;  // 0: no counterexample up to the bound

  std::string script() const
  {
    std::ostringstream s;
    for (auto& [v, sort] : vars)
      s << "(declare-fun " << v << " () " << sort << ")(declare-fun " << v << ".next () " << sort
        << ")(define-fun ." << v << " () " << sort << " (! " << v << " :next " << v << ".next))";
    for (auto& [v, sort] : inputs) s << "(declare-fun " << v << " () " << sort << ")";
    s << "(assert (! " << init << " :init true))(assert (! " << trans << " :trans true))(assert (! " << prop
      << " :invar-property 0))";
    return s.str();
  }
  std::string at(const std::string& v, int k) const { return v + "@" + std::to_string(k); }
  // body with current variables and inputs at step k, next copies at k + 1.
  std::string timed(const std::string& body, int k) const
  {
    std::ostringstream s;
    s << "(let (";
    for (auto& [v, sort] : vars) s << "(" << v << " " << at(v, k) << ")(" << v << ".next " << at(v, k + 1) << ")";
    for (auto& [v, sort] : inputs) s << "(" << v << " " << at(v, k) << ")";
    s << ") " << body << ")";
    return s.str();
  }
  // The unrolling of depth k: init at 0, trans between consecutive steps.
  std::string unrolling(int k) const
  {
    std::ostringstream s;
    for (int i = 0; i <= k + 1; ++i) {
      for (auto& [v, sort] : vars) s << "(declare-fun " << at(v, i) << " () " << sort << ")";
      for (auto& [v, sort] : inputs) s << "(declare-fun " << at(v, i) << " () " << sort << ")";
    }
    s << "(assert " << timed(init, 0) << ")";
    for (int i = 0; i < k; ++i) s << "(assert " << timed(trans, i) << ")";
    return s.str();
  }
};

std::string z3_answer(const std::string& script)
{
  std::vector<std::string> out = z3(script);
  return out.empty() ? "" : out[0];
}

}  // namespace

TEST(Ic3Bmc, TermLevelSystemsCheckedByZ3)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  const TermSystem systems[] = {
      {"bv counter with guarded reset",
       {{"x", "(_ BitVec 4)"}},
       {{"r", "Bool"}},
       "(= x #x0)",
       "(= x.next (ite (and r (= x #x5)) #x0 (bvadd x #x1)))",
       "(not (= x #xa))",
       14,
       11},
      {"bv interleaved loops",
       {{"x", "(_ BitVec 4)"}, {"y", "(_ BitVec 4)"}},
       {{"turn", "Bool"}},
       "(and (= x #x0) (= y #x0))",
       "(ite turn (and (= x.next (bvadd x #x1)) (= y.next y)) (and (= y.next (bvadd y #x2)) (= x.next x)))",
       "(not (and (= x #x3) (= y #x4)))",
       8,
       6},
      {"bv even counter is safe",
       {{"x", "(_ BitVec 8)"}},
       {},
       "(= x #x00)",
       "(= x.next (bvadd x #x02))",
       "(not (= x #x07))",
       6,
       0},
      {"real timer",
       {{"c", "Real"}, {"s", "Bool"}},
       {{"d", "Real"}},
       "(and (= c 0.0) (not s))",
       "(and (<= 0.0 d) (<= d 2.0) (= c.next (+ c d)) (= s.next (or s (>= c 3.0))))",
       "(<= c 10.0)",
       9,
       7},
      {"real clock stays bounded",
       {{"c", "Real"}},
       {{"d", "Real"}},
       "(= c 0.0)",
       "(and (<= 0.0 d) (<= d 1.0) (= c.next (+ c d)))",
       "(<= c 100.0)",
       5,
       0},
  };
  for (const TermSystem& sys : systems) {
    SCOPED_TRACE(sys.name);
    BmcRun r = run_bmc(sys.script(), 0, {{"bmc.max_k", std::to_string(sys.max_k)}});
    if (!sys.expect_cubes) {
      ASSERT_EQ(r.rc, -4) << r.error;
      // z3 on the same unrolling: no bad state at depths 0 .. max_k - 1.
      const int k = sys.max_k - 1;
      std::ostringstream s;
      s << sys.unrolling(k) << "(assert (or false";
      for (int i = 0; i <= k; ++i) s << " (not " << sys.timed(sys.prop, i) << ")";
      s << "))(check-sat)";
      EXPECT_EQ(z3_answer(s.str()), "unsat");
      continue;
    }
    ASSERT_EQ(r.rc, 1) << r.error;
    ASSERT_EQ(static_cast<int>(r.smt.size()), sys.expect_cubes);
    const int k = static_cast<int>(r.smt.size()) - 1;
    // The trace's values fixed at each step: init, trans and the negated
    // property at the last step are satisfiable together.
    std::ostringstream s;
    s << sys.unrolling(k);
    for (int i = 0; i <= k; ++i)
      for (const std::string& lit : r.smt[static_cast<std::size_t>(i)]) s << "(assert " << sys.timed(lit, i) << ")";
    s << "(assert (not " << sys.timed(sys.prop, k) << "))(check-sat)";
    EXPECT_EQ(z3_answer(s.str()), "sat") << s.str();
    // Every state variable has a value at every step; the last step no
    // input value.
    for (int i = 0; i <= k; ++i)
      for (auto& [v, sort] : sys.vars) {
        bool has = false;
        for (const std::string& lit : r.smt[static_cast<std::size_t>(i)])
          has = has || lit.find(" " + v + " ") != std::string::npos || lit.find(" " + v + ")") != std::string::npos ||
                lit == v || lit == "(not " + v + ")";
        EXPECT_TRUE(has) << v << " at step " << i;
      }
    for (auto& [v, sort] : sys.inputs)
      for (const std::string& lit : r.smt.back()) EXPECT_EQ(lit.find(" " + v + " "), std::string::npos) << lit;
    // Shortest: z3 finds no bad state before the last step.
    std::ostringstream t;
    t << sys.unrolling(k - 1) << "(assert (or false";
    for (int i = 0; i < k; ++i) t << " (not " << sys.timed(sys.prop, i) << ")";
    t << "))(check-sat)";
    EXPECT_EQ(z3_answer(t.str()), "unsat");
  }
}

TEST(Ic3Bmc, TermLevelLivenessModes)
{
  // x toggles, r is a real that never changes: the liveness property x
  // fails infinitely often.
  const std::string live =
      "(declare-fun x () Bool)(declare-fun x.next () Bool)(define-fun .s () Bool (! x :next x.next))"
      "(declare-fun r () Real)(declare-fun r.next () Real)(define-fun .r () Real (! r :next r.next))"
      "(declare-fun i () Real)"
      "(assert (! (and (not x) (= r 1.0)) :init true))(assert (! (and (= x.next (not x)) (= r.next (+ r (* 0.0 i)))) "
      ":trans true))(assert (! x :live-property 0))";
  // k-liveness: the counter c of live events (not x, at steps 0, 2, 4, ..)
  // exceeds K at depths 0, 3 and 5 of depths 0 .. 5, so K ends at 3 and the
  // answer is never false.
  BmcRun k = run_bmc(live, 0, {{"bmc.max_k", "6"}, {"bmc.use_kliveness", "true"}});
  EXPECT_EQ(k.rc, -4) << k.error;
  EXPECT_EQ(k.stats["reached_k"], "5");
  EXPECT_EQ(k.stats["live_reached_k"], "3");
  // The lasso: x false inside a loop; r keeps its value along it.
  BmcRun l = run_bmc(live, 0, {{"bmc.max_k", "8"}});
  ASSERT_EQ(l.rc, 1) << l.error;
  EXPECT_EQ(l.stats.count("live_reached_k"), 0u);
  ASSERT_GE(l.smt.size(), 3u);
  EXPECT_EQ(l.smt.back().size(), 2u) << "state values only at the last step";
  // On a Boolean model k-liveness has no counter to add.
  const std::string boolean_live =
      "(declare-fun x () Bool)(declare-fun x.next () Bool)(define-fun .s () Bool (! x :next x.next))"
      "(assert (! (not x) :init true))(assert (! (= x.next (not x)) :trans true))(assert (! x :live-property 0))";
  BmcRun b = run_bmc(boolean_live, 0, {{"bmc.max_k", "4"}, {"bmc.use_kliveness", "true"}});
  EXPECT_EQ(b.rc, -1);
  EXPECT_EQ(b.error, "invalid klive property index");
}

TEST(Ic3Bmc, KZenoLassosAndTheLoopStartTime)
{
  // Time t never advances while x toggles: the only lassos are zeno.
  // The bound belongs to a liveness property only.
  auto fixture = [](const char* time_step, const char* prop_annotation) {
    const bool live = std::string(prop_annotation).find("live") != std::string::npos;
    return std::string("(declare-fun x () Bool)(declare-fun x.next () Bool)(define-fun .s () Bool (! x :next x.next))"
                       "(declare-fun t () Real)(declare-fun t.next () Real)(define-fun .t () Real (! t :next t.next))"
                       "(define-fun .tv () Real (! t :kzeno-time-var true))"
                       + std::string(live ? "(define-fun .b () Real (! 1.0 :kzeno-bound 0))" : "") +
                       "(assert (! (and (not x) (= t 0.0)) :init true))(assert (! (and (= x.next (not x)) (= t.next ") +
           time_step + ")) :trans true))(assert (! " + prop_annotation + "))";
  };
  auto has_loop_time = [](bool* out) {
    return [out](zolv_ic3 h) {
      *out = false;
      for (const zolv::Term* v : zolv::ic3::handle_model(h).theory_statevars)
        *out = *out || std::string(v->get_symbol()->name) == ".{kz-bmc-loop-time-start}0";
    };
  };
  bool loop_time = false;
  BmcRun zeno = run_bmc(fixture("t", "x :live-property 0"), 0, {{"bmc.max_k", "8"}}, has_loop_time(&loop_time));
  EXPECT_EQ(zeno.rc, -4) << zeno.error;
  EXPECT_TRUE(loop_time);
  // Without k-zeno the same lasso is a counterexample.
  BmcRun plain = run_bmc(fixture("t", "x :live-property 0"), 0, {{"bmc.max_k", "8"}, {"klive.use_kzeno", "false"}},
                         has_loop_time(&loop_time));
  EXPECT_EQ(plain.rc, 1) << plain.error;
  EXPECT_FALSE(loop_time);
  // Invariant mode gains the loop-start time too, and its traces hold it.
  BmcRun inv = run_bmc(fixture("(+ t 1.0)", "(not x) :invar-property 0"), 0, {{"bmc.max_k", "4"}},
                       has_loop_time(&loop_time));
  ASSERT_EQ(inv.rc, 1) << inv.error;
  EXPECT_TRUE(loop_time);
  EXPECT_EQ(inv.smt.size(), 2u);
}

namespace {

struct AigerCase {
  std::string name, path;
  int depth = -1;     // expected counterexample depth, -1 when none is known
  bool safe = false;  // proved safe by ABC or the competition
};

// The files with the depths of expected.csv: ABC's bmc3 frame for hwmcc08,
// the official depth for hwmcc20 (the shortest where that is shorter).
std::vector<AigerCase> aiger_cases()
{
  std::vector<AigerCase> out;
  for (const qorvy_test::HwmccFile& f : qorvy_test::hwmcc_files()) {
    AigerCase c{f.name, f.path};
    std::ifstream csv(qorvy_test::shared_data_dir() + "/hwmcc-aiger/" + f.set + "/expected.csv");
    std::string line;
    while (std::getline(csv, line)) {
      std::vector<std::string> col;
      std::stringstream ss(line);
      for (std::string x; std::getline(ss, x, ',');) col.push_back(x);
      if (col.empty() || col[0] != f.name) continue;
      int frame;
      if (f.set == "hwmcc08" && col.size() > 3 && std::sscanf(col[3].c_str(), "unsafe(frame %d)", &frame) == 1)
        c.depth = frame;
      if (f.set == "hwmcc20" && col.size() > 6 && !col[6].empty() && std::isdigit(static_cast<unsigned char>(col[6][0])))
        c.depth = std::atoi(col[6].c_str());
      // An official depth is that of the competition's witness, not always
      // the shortest: here bmc3 started at frame 19 and the AIG library's
      // bmc both find the bad state at depth 19 (the official one is 39).
      if (f.name == "circular_pointer_top_w8_d16_e0.aig" && c.depth == 39) c.depth = 19;
      c.safe = col[1] == "safe" || (f.set == "hwmcc20" && col.size() > 5 && col[5] == "safe");
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Competition files declared through the interface by the AIGER translator;
// traces replayed by the simulator over the record. The default run takes
// the shallow counterexamples and a few small safe files; QORVY_SWEEP runs
// every file to depth 40.
TEST(Ic3BmcHwmcc, CounterexampleDepthsAndReplays)
{
  std::vector<AigerCase> cases = aiger_cases();
  if (cases.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  const bool sweep = std::getenv("QORVY_SWEEP") != nullptr;
  const int max_k = sweep ? 40 : 6;
  int checked = 0, safe_runs = 0;
  for (const AigerCase& c : cases) {
    std::ifstream file(c.path, std::ios::binary | std::ios::ate);
    const bool small = file && file.tellg() < 20000;
    const bool take = sweep || (c.depth >= 0 && c.depth < max_k) || (c.safe && small && safe_runs < 3);
    if (!take) continue;
    std::unique_ptr<aiger, void (*)(aiger*)> rec(aiger_init(), aiger_reset);
    aiger* r = rec.get();
    ASSERT_EQ(aiger_open_and_read_from_file(r, c.path.c_str()), nullptr) << c.path;
    SCOPED_TRACE(c.name);
    Env e;
    Handle h(e);
    ASSERT_EQ(qorvy_test::declare_aiger(e.env, h, r), "");
    ASSERT_EQ(zolv_ic3_setopt(h, "bmc.max_k", std::to_string(max_k).c_str()), 0);
    ASSERT_EQ(zolv_ic3_init(h, 4), 0) << h.error();
    const int rc = zolv_ic3_prove(h, 0);
    if (c.depth >= 0 && c.depth < max_k) {
      ASSERT_EQ(rc, 1) << h.error();
    } else if (c.safe || c.depth >= max_k) {
      EXPECT_EQ(rc, -4) << h.error();
    }
    if (rc == 1) {
      // Replay: latches from their resets (free ones from the trace), the
      // inputs of every step, constraints at every step, bad at the last.
      std::vector<std::map<std::string, bool>> steps = qorvy_test::ic3_trace(h);
      ASSERT_FALSE(steps.empty()) << h.error();
      if (c.depth >= 0) {
        EXPECT_EQ(static_cast<int>(steps.size()), c.depth + 1);
      }
      EXPECT_EQ(qorvy_test::replay_ic3_trace(r, steps), "");
    } else if (rc == -4) {
      char** st = zolv_ic3_stats(h);
      ASSERT_NE(st, nullptr);
      EXPECT_STREQ(st[0], "reached_k");
      EXPECT_EQ(std::string(st[1]), std::to_string(max_k - 1));
      for (std::size_t i = 0; st[i]; ++i) zolv_free(st[i]);
      zolv_free(st);
      if (c.safe) ++safe_runs;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Records whose indices lie far above what they define: the translator
// numbers them densely (tables by index would need gigabytes), and the
// answers, depths and replays are those of the record.
TEST(Ic3BmcAiger, SparseIndicesDeclareWhatTheRecordDefines)
{
  struct Row {
    const char* text;
    int depth;  // -1: no counterexample up to the bound
  };
  const Row rows[] = {
      // Input x, latch l from 0 with next x & !l, bad l: l holds at step 1.
      {"aag 2000000000 1 1 0 1 1\n2\n2000000000 4000000000\n2000000000\n4000000000 2 2000000001\n", 1},
      // Latch l from 0 with next x, bad l & x (a gate below the latch).
      {"aag 2000000000 1 1 0 1 1\n2\n4000000000 2\n3000000000\n3000000000 4000000000 2\n", 1},
      // The latch keeps 0, so bad = l & x never holds.
      {"aag 2000000000 1 1 0 1 1\n2\n2000000000 2000000000\n3000000000\n3000000000 2000000000 2\n", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string text = row.text;
    FILE* f = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(f, nullptr);
    std::unique_ptr<aiger, void (*)(aiger*)> rec(aiger_init(), aiger_reset);
    const char* err = aiger_read_from_file(rec.get(), f);
    std::fclose(f);
    ASSERT_EQ(err, nullptr) << err;
    Env e;
    Handle h(e);
    ASSERT_EQ(qorvy_test::declare_aiger(e.env, h, rec.get()), "");
    ASSERT_EQ(zolv_ic3_setopt(h, "bmc.max_k", "4"), 0);
    ASSERT_EQ(zolv_ic3_init(h, 4), 0) << h.error();
    const int rc = zolv_ic3_prove(h, 0);
    if (row.depth < 0) {
      EXPECT_EQ(rc, -4) << h.error();
      continue;
    }
    ASSERT_EQ(rc, 1) << h.error();
    std::vector<std::map<std::string, bool>> steps = qorvy_test::ic3_trace(h);
    EXPECT_EQ(static_cast<int>(steps.size()), row.depth + 1);
    EXPECT_EQ(qorvy_test::replay_ic3_trace(rec.get(), steps), "");
  }
}
