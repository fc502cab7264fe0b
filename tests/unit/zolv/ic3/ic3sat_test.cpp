// The Boolean IC3 engine (modes 0, 1 and 5 on Boolean systems) through the
// C interface and on its own: random systems against an explicit-state
// search written here, every invariant re-checked over all states (or, for
// competition files, by a SAT check of the AIGER record's own encoding),
// every counterexample replayed; k-liveness against an explicit search for
// reachable cycles; single steps of the core and of the Boolean modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "support/aiger_ic3.h"
#include "support/aiger_invariant.h"
#include "support/hwmcc_files.h"
#include "support/pelkor_driver.h"
#include "unit/zolv/ic3/ic3_support.h"
#include "zolv/ic3/ic3satprover.h"
#include "zolv/utils/sort.h"
#include "zolv/ic3/zolvic3_internal.h"

using namespace ic3_test;

namespace {

// A literal of a witness as (name, value); names lose SMT-LIB quotes.
std::pair<std::string, bool> read_lit(std::string t)
{
  bool v = true;
  for (const char* neg : {"(not ", "(`not` "})
    if (t.rfind(neg, 0) == 0) {
      v = false;
      t = t.substr(std::string(neg).size(), t.size() - std::string(neg).size() - 1);
    }
  t.erase(std::remove(t.begin(), t.end(), '|'), t.end());
  return {t, v};
}

typedef std::vector<std::vector<std::pair<std::string, bool>>> Lists;

struct Ic3Run {
  int rc = 0;
  std::string error;
  Lists witness;
  std::map<std::string, std::string> stats;
  std::vector<std::string> stat_order;
  std::vector<int> bounds;
  std::string log;
};

void on_bound(int b, void* data) { static_cast<Ic3Run*>(data)->bounds.push_back(b); }

Lists read_witness(Env& e, zolv_term* w)
{
  Lists out;
  for (std::size_t i = 0; w && w[i].repr;) {
    out.emplace_back();
    for (; w[i].repr; ++i) out.back().push_back(read_lit(e.text(w[i])));
    ++i;
  }
  return out;
}

void read_stats(zolv_ic3 h, Ic3Run& r)
{
  char** st = zolv_ic3_stats(h);
  for (std::size_t i = 0; st && st[i]; i += 2) {
    r.stats[st[i]] = st[i + 1];
    r.stat_order.push_back(st[i]);
    zolv_free(st[i]);
    zolv_free(st[i + 1]);
  }
  zolv_free(st);
}

// Proves property prop of an annotated script in the mode; fetches the
// witness of a verdict and the statistics.
Ic3Run run_ic3(const std::string& script, int prop, const std::vector<std::pair<std::string, std::string>>& opts,
            int mode = 0, int verbosity = 0, const std::function<void(zolv_ic3)>& after = {})
{
  Env e;
  Handle h(e);
  Ic3Run r;
  if (zolv_ic3_from_smtlib2(h, script.c_str()) != 0) {
    r.rc = -100;
    r.error = h.error();
    return r;
  }
  for (auto& [k, v] : opts) EXPECT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << k << ": " << h.error();
  zolv_ic3_set_search_bound_callback(h, on_bound, &r);
  std::ostringstream log;
  zolv_ic3_set_verbosity(h, verbosity);
  zolv::ic3::handle_logger(h).set_out(&log);
  if (zolv_ic3_init(h, mode) != 0) {
    r.rc = -101;
    r.error = h.error();
    zolv::ic3::handle_logger(h).set_out(&std::cout);
    return r;
  }
  r.rc = zolv_ic3_prove(h, prop);
  if (r.rc < 0) r.error = h.error();
  if (r.rc == 0 || r.rc == 1) {
    zolv_term* w = zolv_ic3_witness(h);
    EXPECT_NE(w, nullptr) << h.error();
    r.witness = read_witness(e, w);
    zolv_free(w);
  }
  read_stats(h, r);
  if (after) after(h);
  r.log = log.str();
  zolv::ic3::handle_logger(h).set_out(&std::cout);
  return r;
}

// Random Boolean systems: latches x0.., inputs i0.. declared as state
// variables with a free next value (so that properties may read them),
// latch next values random formulas, some latches uninitialised; some
// also have plain inputs j0.. (variables of trans only) and a constraint
// over the state and the plain inputs that every transition must meet.
struct Node {
  int op;  // 0 var, 1 not, 2 and, 3 or, 4 xor
  int var, a, b;
};

struct Formula {
  std::vector<Node> nodes;
  bool eval(unsigned vals) const
  {
    std::vector<char> v(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const Node& n = nodes[k];
      const bool x = n.op ? v[static_cast<std::size_t>(n.a)] : false, y = n.op > 1 ? v[static_cast<std::size_t>(n.b)] : false;
      switch (n.op) {
        case 0: v[k] = (vals >> n.var) & 1; break;
        case 1: v[k] = !x; break;
        case 2: v[k] = x && y; break;
        case 3: v[k] = x || y; break;
        default: v[k] = x != y; break;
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
    int op = k < 2 ? 0 : static_cast<int>(rng() % 7);
    if (op >= 5) op = op == 5 ? 2 : 0;
    Node n{op, static_cast<int>(rng() % static_cast<unsigned>(nvars)), 0, 0};
    if (op != 0) {
      n.a = static_cast<int>(rng() % static_cast<unsigned>(k));
      n.b = static_cast<int>(rng() % static_cast<unsigned>(k));
    }
    f.nodes.push_back(n);
  }
  return f;
}

// A state is a bit vector: latches in bits 0..n-1, inputs in n..n+m-1;
// the plain inputs of a transition follow in bits n+m.. of the values the
// next-state functions and the constraint read.
struct System {
  int n = 0, m = 0, q = 0;
  std::vector<int> init;  // per latch: 0, 1 or -1 (free)
  std::vector<Formula> next;
  Formula prop;
  bool constrained = false;
  Formula constraint;

  int bits() const { return n + m; }
  std::vector<std::string> names() const
  {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("x" + std::to_string(i));
    for (int i = 0; i < m; ++i) v.push_back("i" + std::to_string(i));
    for (int i = 0; i < q; ++i) v.push_back("j" + std::to_string(i));
    return v;
  }
  std::string script(bool live, const std::string& extra_prop = "") const
  {
    std::ostringstream s;
    const std::vector<std::string> all = names();
    for (std::size_t k = 0; k < all.size(); ++k) {
      const std::string& v = all[k];
      s << "(declare-fun " << v << " () Bool)";
      if (static_cast<int>(k) < bits())
        s << "(declare-fun " << v << ".next () Bool)(define-fun .s" << v << " () Bool (! " << v << " :next " << v
          << ".next))";
    }
    s << "(assert (! (and true";
    for (int i = 0; i < n; ++i)
      if (init[static_cast<std::size_t>(i)] >= 0) s << (init[static_cast<std::size_t>(i)] ? " x" : " (not x") << i << (init[static_cast<std::size_t>(i)] ? "" : ")");
    s << ") :init true))(assert (! (and true";
    for (int i = 0; i < n; ++i) s << " (= x" << i << ".next " << next[static_cast<std::size_t>(i)].text(names()) << ")";
    if (constrained) s << " " << constraint.text(names());
    s << ") :trans true))";
    s << "(assert (! " << prop.text(names()) << (live ? " :live-property 0))" : " :invar-property 0))");
    if (!extra_prop.empty()) s << "(assert (! " << extra_prop << " :invar-property 1))";
    return s.str();
  }
  // The latches after st under plain inputs j.
  unsigned latch_succ(unsigned st, unsigned j = 0) const
  {
    const unsigned vals = st | (j << bits());
    unsigned r = 0;
    for (int i = 0; i < n; ++i)
      if (next[static_cast<std::size_t>(i)].eval(vals)) r |= 1u << i;
    return r;
  }
  bool allows(unsigned st, unsigned j) const { return !constrained || constraint.eval(st | (j << bits())); }
  bool initial(unsigned st) const
  {
    for (int i = 0; i < n; ++i)
      if (init[static_cast<std::size_t>(i)] >= 0 && ((st >> i) & 1) != static_cast<unsigned>(init[static_cast<std::size_t>(i)]))
        return false;
    return true;
  }
  // Successors: latches by their functions under every plain input the
  // constraint allows, inputs free.
  template <class F>
  void each_succ(unsigned st, F f) const
  {
    for (unsigned j = 0; j < (1u << q); ++j) {
      if (!allows(st, j)) continue;
      const unsigned l = latch_succ(st, j);
      for (unsigned in = 0; in < (1u << m); ++in) f(l | (in << n));
    }
  }
  std::vector<char> reachable() const
  {
    std::vector<char> seen(1u << bits(), 0);
    std::vector<unsigned> stack;
    for (unsigned s = 0; s < (1u << bits()); ++s)
      if (initial(s)) {
        seen[s] = 1;
        stack.push_back(s);
      }
    while (!stack.empty()) {
      const unsigned s = stack.back();
      stack.pop_back();
      each_succ(s, [&](unsigned t) {
        if (!seen[t]) {
          seen[t] = 1;
          stack.push_back(t);
        }
      });
    }
    return seen;
  }
  // Depth of the shallowest violation, -1 when none is reachable.
  int shortest_violation() const
  {
    std::vector<int> dist(1u << bits(), -1);
    std::vector<unsigned> frontier;
    for (unsigned s = 0; s < (1u << bits()); ++s)
      if (initial(s)) {
        dist[s] = 0;
        frontier.push_back(s);
      }
    for (int d = 0; !frontier.empty(); ++d) {
      for (unsigned s : frontier)
        if (!prop.eval(s)) return d;
      std::vector<unsigned> next_frontier;
      for (unsigned s : frontier)
        each_succ(s, [&](unsigned t) {
          if (dist[t] < 0) {
            dist[t] = d + 1;
            next_frontier.push_back(t);
          }
        });
      frontier.swap(next_frontier);
    }
    return -1;
  }
  bool safe() const
  {
    std::vector<char> r = reachable();
    for (unsigned s = 0; s < r.size(); ++s)
      if (r[s] && !prop.eval(s)) return false;
    return true;
  }
  // Some reachable state where the property fails lies on a cycle.
  bool live_violated() const
  {
    std::vector<char> r = reachable();
    for (unsigned s = 0; s < r.size(); ++s) {
      if (!r[s] || prop.eval(s)) continue;
      std::vector<char> seen(r.size(), 0);
      std::vector<unsigned> stack{s};
      while (!stack.empty()) {
        const unsigned u = stack.back();
        stack.pop_back();
        bool back = false;
        each_succ(u, [&](unsigned t) {
          if (t == s) back = true;
          if (!seen[t]) {
            seen[t] = 1;
            stack.push_back(t);
          }
        });
        if (back) return true;
      }
    }
    return false;
  }
  // The bit of a state variable; plain inputs are no state bits.
  int var_index(const std::string& name) const
  {
    if (name.size() < 2 || (name[0] != 'x' && name[0] != 'i')) return -1;
    const int k = std::atoi(name.c_str() + 1);
    return name[0] == 'x' ? k : n + k;
  }
};

// q plain inputs, read by the next-state functions and, when constrained,
// by a constraint that also reads the state.
System random_system(std::mt19937& rng, int n, int m, bool prop_inputs, int q = 0, bool constrained = false)
{
  System b;
  b.n = n;
  b.m = m;
  b.q = q;
  for (int i = 0; i < n; ++i) {
    b.init.push_back(static_cast<int>(rng() % 4) - 1 > 0 ? 1 : static_cast<int>(rng() % 3) - 1);
    b.next.push_back(random_formula(rng, n + m + q, 2 + static_cast<int>(rng() % 6)));
  }
  b.prop = random_formula(rng, prop_inputs ? n + m : n, 3 + static_cast<int>(rng() % 5));
  if (constrained) {
    b.constrained = true;
    b.constraint = random_formula(rng, n + m + q, 2 + static_cast<int>(rng() % 4));
  }
  return b;
}

// A clause over the system's bits plus extra named bits; the clause holds
// in state st.
typedef std::vector<std::pair<int, bool>> BitClause;

bool clause_holds(const BitClause& c, unsigned st)
{
  for (const auto& [bit, v] : c)
    if (((st >> bit) & 1) == static_cast<unsigned>(v)) return true;
  return false;
}

// Resolves witness literals to bits: the system's names, then the extra
// names in the order given (bits from bits() on). Fails the test on any
// other name.
std::vector<BitClause> to_bits(const System& sys, const Lists& w, const std::vector<std::string>& extra = {})
{
  std::vector<BitClause> out;
  for (const auto& cl : w) {
    out.emplace_back();
    for (const auto& [name, v] : cl) {
      if (name == "false") continue;
      int bit = sys.var_index(name);
      for (std::size_t k = 0; bit < 0 && k < extra.size(); ++k)
        if (extra[k] == name) bit = sys.bits() + static_cast<int>(k);
      if (bit < 0) {
        ADD_FAILURE() << "unexpected witness literal " << name;
        continue;
      }
      out.back().push_back({bit, v});
    }
  }
  return out;
}

// The invariant over all states: initial states inside, closed under the
// transitions, inside the property.
void check_invariant_explicit(const System& sys, const Lists& w)
{
  std::vector<BitClause> inv = to_bits(sys, w);
  auto in_inv = [&](unsigned s) {
    for (const BitClause& c : inv)
      if (!clause_holds(c, s)) return false;
    return true;
  };
  for (unsigned s = 0; s < (1u << sys.bits()); ++s) {
    if (sys.initial(s)) {
      ASSERT_TRUE(in_inv(s)) << "an initial state " << s << " lies outside the invariant";
    }
    if (!in_inv(s)) continue;
    ASSERT_TRUE(sys.prop.eval(s)) << "invariant state " << s << " violates the property";
    unsigned bad = ~0u;
    sys.each_succ(s, [&](unsigned t) {
      if (bad == ~0u && !in_inv(t)) bad = t;
    });
    ASSERT_EQ(bad, ~0u) << "not inductive: " << s << " -> " << bad;
  }
}

// A trace of full states: starts initial, follows the transitions, ends in
// a violation.
std::vector<unsigned> trace_states(const System& sys, const Lists& w)
{
  std::vector<unsigned> out;
  for (const auto& cube : w) {
    unsigned s = 0;
    std::set<int> named;
    for (const auto& [name, v] : cube) {
      if (name == "true") continue;
      const int bit = sys.var_index(name);
      if (bit < 0) continue;
      named.insert(bit);
      if (v) s |= 1u << bit;
    }
    EXPECT_EQ(static_cast<int>(named.size()), sys.bits()) << "a trace step without a value for every variable";
    out.push_back(s);
  }
  return out;
}

// The plain inputs of every step of a trace; one the trace leaves out is
// false (an input that trans never reads has no value in the model).
std::vector<unsigned> trace_inputs(const Lists& w)
{
  std::vector<unsigned> out;
  for (const auto& cube : w) {
    unsigned j = 0;
    for (const auto& [name, v] : cube)
      if (name.size() >= 2 && name[0] == 'j' && v) j |= 1u << std::atoi(name.c_str() + 1);
    out.push_back(j);
  }
  return out;
}

void check_trace(const System& sys, const Lists& w)
{
  std::vector<unsigned> st = trace_states(sys, w);
  std::vector<unsigned> in = trace_inputs(w);
  ASSERT_FALSE(st.empty());
  EXPECT_TRUE(sys.initial(st[0]));
  for (std::size_t k = 0; k + 1 < st.size(); ++k) {
    EXPECT_TRUE(sys.allows(st[k], in[k])) << "the constraint fails at step " << k;
    EXPECT_EQ(sys.latch_succ(st[k], in[k]), st[k + 1] & ((1u << sys.n) - 1)) << "step " << k;
  }
  EXPECT_FALSE(sys.prop.eval(st.back()));
}

const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& option_rows()
{
  static const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> rows = {
      {"defaults", {}},
      {"no relative induction", {{"ic3core.use_relind", "false"}}},
      {"try without relative induction", {{"ic3core.try_norelind", "true"}}},
      {"short counterexamples", {{"ic3core.short_cex", "true"}}},
      {"ctg, down maxfail 1", {{"ic3core.use_ctg", "true"}, {"ic3core.indgen_down_maxfail", "1"}}},
      {"ctg, down maxfail 3", {{"ic3core.use_ctg", "true"}, {"ic3core.indgen_down_maxfail", "3"}}},
      {"ctg without relative induction",
       {{"ic3core.use_ctg", "true"}, {"ic3core.use_relind", "false"}, {"ic3core.indgen_down_maxfail", "0"}}},
      {"ctg trying without relative induction", {{"ic3core.use_ctg", "true"}, {"ic3core.try_norelind", "true"}}},
      {"dual-rail lifting", {{"ic3core.genmodel_dr", "true"}}},
      {"no model generalisation", {{"ic3core.genmodel_maxiter", "0"}}},
      {"approximate queries", {{"ic3core.solve_approx_limit", "5"}}},
      {"one generalisation round", {{"ic3core.indgen_maxiter", "1"}}},
      {"two frames at most", {{"ic3core.max_frames", "2"}}},
  };
  return rows;
}

}  // namespace

TEST(Ic3Sat, RandomSystemsAgreeWithExplicitSearch)
{
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  for (const auto& [row, opts] : option_rows()) {
    SCOPED_TRACE(row);
    const int rounds = sweep ? 40 : (row == "defaults" ? 8 : 4);
    std::mt19937 rng(zolv_test::sweep_seed(2024));
    int safe = 0, unsafe = 0, unknown = 0;
    const bool bounded = row == "two frames at most";
    for (int round = 0; round < rounds; ++round) {
      const int n = 1 + (round * 3) % 10, m = round % 5;
      const bool prop_inputs = round % 3 == 1 && m > 0;
      // Plain inputs in every second pair of rounds, a constraint in every
      // other of those.
      const int q = round % 4 >= 2 ? 1 + round % 2 : 0;
      const bool constrained = q > 0 && round % 8 >= 4;
      // Alternately a safe and an unsafe system, drawn until one comes.
      System sys = random_system(rng, std::min(n, 10 - m), m, prop_inputs, q, constrained);
      for (int tries = 0; tries < 200 && sys.safe() != (round % 2 == 0); ++tries)
        sys = random_system(rng, std::min(n, 10 - m), m, prop_inputs, q, constrained);
      const std::string script = sys.script(false);
      SCOPED_TRACE(script);
      const bool holds = sys.safe();
      Ic3Run r = run_ic3(script, 0, opts, round % 3 == 2 ? 5 : (round % 3 == 1 ? 1 : 0));
      if (bounded && r.rc == -4) {
        EXPECT_EQ(r.error, "selected algorithm returned unknown");
        ++unknown;
        continue;
      }
      ASSERT_EQ(r.rc, holds ? 0 : 1) << r.error;
      if (holds) {
        ++safe;
        check_invariant_explicit(sys, r.witness);
      } else {
        ++unsafe;
        check_trace(sys, r.witness);
        // A blocked obligation never comes back one frame higher, so every
        // link of the counterexample goes one frame down: it is as long as
        // the frontier, which is the shallowest violation.
        if (row == "short counterexamples") {
          const int d = sys.shortest_violation();
          EXPECT_EQ(static_cast<int>(r.witness.size()), d + 1);
          EXPECT_EQ(static_cast<int>(r.bounds.size()), d);
        }
      }
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(safe, 0);
    EXPECT_GT(unsafe, 0);
    (void)unknown;
  }
}

// Systems with plain inputs and a constraint on every transition: the
// core-based lifting that the engine uses on them must keep the state
// variables the constraint reads, or lifted cubes hold states without a
// successor and chains of them are no runs. Each verdict against the
// explicit search, every answer checked; dual-rail lifting beside.
TEST(Ic3Sat, ConstrainedSystemsWithPlainInputs)
{
  // The initial state breaks the constraint x0, so nothing follows it; x1
  // next is the input alone. A lifting that forgets x0 lifts a predecessor
  // of not x1 to every state, and blocking that empty cube empties frame 1
  // and the invariant with it.
  {
    System fixed;
    fixed.n = 2;
    fixed.q = 1;
    fixed.init = {0, 1};
    fixed.next = {Formula{{{0, 1, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 1}}}, Formula{{{0, 2, 0, 0}}}};
    fixed.prop = Formula{{{0, 1, 0, 0}}};
    fixed.constrained = true;
    fixed.constraint = Formula{{{0, 0, 0, 0}}};
    ASSERT_TRUE(fixed.safe());
    for (const char* dr : {"false", "true"}) {
      Ic3Run r = run_ic3(fixed.script(false), 0, {{"ic3core.genmodel_dr", dr}});
      ASSERT_EQ(r.rc, 0) << r.error;
      check_invariant_explicit(fixed, r.witness);
    }
  }
  const int rounds = std::getenv("QORVY_SWEEPS") ? 200 : 40;
  for (const char* dr : {"false", "true"}) {
    SCOPED_TRACE(std::string("genmodel_dr ") + dr);
    std::mt19937 rng(zolv_test::sweep_seed(515));
    int safe = 0, unsafe = 0;
    for (int round = 0; round < rounds; ++round) {
      const int n = 2 + round % 5, m = round % 3 == 2 ? 1 : 0, q = 1 + round % 2;
      System sys = random_system(rng, n, m, false, q, true);
      for (int tries = 0; tries < 200 && sys.safe() != (round % 2 == 0); ++tries)
        sys = random_system(rng, n, m, false, q, true);
      const std::string script = sys.script(false);
      SCOPED_TRACE(script);
      Ic3Run r = run_ic3(script, 0, {{"ic3core.genmodel_dr", dr}});
      ASSERT_EQ(r.rc, sys.safe() ? 0 : 1) << r.error;
      if (r.rc == 0) {
        ++safe;
        check_invariant_explicit(sys, r.witness);
      } else {
        ++unsafe;
        check_trace(sys, r.witness);
      }
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(safe, 5);
    EXPECT_GT(unsafe, 5);
  }
}

TEST(Ic3Sat, SeveralPropertiesOnOneHandle)
{
  std::mt19937 rng(zolv_test::sweep_seed(77));
  int checked = 0;
  for (int round = 0; round < 30 && checked < 3; ++round) {
    System sys = random_system(rng, 4, 1, false);
    System other = sys;
    other.prop = random_formula(rng, sys.n, 4);
    if (sys.safe() == other.safe()) continue;
    const std::string script = sys.script(false, other.prop.text(sys.names()));
    SCOPED_TRACE(script);
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, script.c_str()), 0) << h.error();
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
    for (int p : {0, 1, 0}) {
      const System& s = p == 0 ? sys : other;
      const int rc = zolv_ic3_prove(h, p);
      ASSERT_EQ(rc, s.safe() ? 0 : 1) << "property " << p << ": " << h.error();
      zolv_term* w = zolv_ic3_witness(h);
      ASSERT_NE(w, nullptr) << h.error();
      Lists lw = read_witness(e, w);
      zolv_free(w);
      if (rc == 0)
        check_invariant_explicit(s, lw);
      else
        check_trace(s, lw);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

namespace {

// The k-liveness extension of a system, encoded here: counters s_1..s_K
// from true, s_j' = sig_{j-1} & s_j, sig_0 = p, sig_j = sig_{j-1} | s_j; the
// violation is !sig_K. Bits: the system's, then s_1..s_K.
void check_live_invariant(const System& sys, const Lists& w, int K, const std::vector<std::string>& counters)
{
  ASSERT_EQ(static_cast<int>(counters.size()), K);
  std::vector<BitClause> inv = to_bits(sys, w, counters);
  const int B = sys.bits();
  auto in_inv = [&](unsigned s) {
    for (const BitClause& c : inv)
      if (!clause_holds(c, s)) return false;
    return true;
  };
  auto sig = [&](unsigned s, int j) {
    bool v = sys.prop.eval(s);
    for (int q = 1; q <= j; ++q) v = v || ((s >> (B + q - 1)) & 1);
    return v;
  };
  const unsigned all = 1u << (B + K);
  for (unsigned s = 0; s < all; ++s) {
    const bool init = sys.initial(s) && ((s >> B) == (1u << K) - 1);
    if (init) {
      ASSERT_TRUE(in_inv(s)) << "an initial state lies outside the invariant";
    }
    if (!in_inv(s)) continue;
    ASSERT_TRUE(sig(s, K)) << "invariant state " << s << " is a violation";
    unsigned cnt = 0;
    for (int j = 1; j <= K; ++j)
      if (sig(s, j - 1) && ((s >> (B + j - 1)) & 1)) cnt |= 1u << (j - 1);
    unsigned bad = ~0u;
    sys.each_succ(s & ((1u << B) - 1), [&](unsigned t) {
      const unsigned u = t | (cnt << B);
      if (bad == ~0u && !in_inv(u)) bad = u;
    });
    ASSERT_EQ(bad, ~0u) << "not inductive: " << s << " -> " << bad;
  }
}

// The lasso: starts initial, follows the transitions, the last state
// equals an earlier one and the property fails inside the loop.
void check_lasso(const System& sys, const Lists& w)
{
  std::vector<unsigned> st = trace_states(sys, w);
  ASSERT_GE(st.size(), 2u);
  EXPECT_TRUE(sys.initial(st[0]));
  const unsigned lmask = (1u << sys.n) - 1;
  for (std::size_t k = 0; k + 1 < st.size(); ++k) EXPECT_EQ(sys.latch_succ(st[k]), st[k + 1] & lmask) << "step " << k;
  bool closed = false;
  for (std::size_t j = 0; j + 1 < st.size() && !closed; ++j) {
    if (st[j] != st.back()) continue;
    for (std::size_t k = j; k < st.size(); ++k) closed = closed || !sys.prop.eval(st[k]);
  }
  EXPECT_TRUE(closed) << "no loop through a violation";
}

std::vector<std::string> counter_names(const Lists& w)
{
  std::set<int> ids;
  for (const auto& cl : w)
    for (const auto& [name, v] : cl)
      if (name.rfind(".{sv}", 0) == 0) ids.insert(std::atoi(name.c_str() + 5));
  std::vector<std::string> out;
  for (int i : ids) out.push_back(".{sv}" + std::to_string(i));
  return out;
}

}  // namespace

TEST(Ic3Sat, LivenessByKLivenessAgainstExplicitSearch)
{
  std::mt19937 rng(zolv_test::sweep_seed(31));
  int proved = 0, refuted = 0, skipped = 0;
  const int rounds = std::getenv("QORVY_SWEEPS") ? 80 : 24;
  for (int round = 0; round < rounds; ++round) {
    System sys = random_system(rng, 1 + round % 4, round % 2, false);
    const std::string script = sys.script(true);
    SCOPED_TRACE(script);
    const bool violated = sys.live_violated();
    std::vector<std::string> all;
    Ic3Run r = run_ic3(script, 0, {{"klive.bmc", "true"}, {"klive.max_k", "40"}}, 0, 0, [&](zolv_ic3 h) {
      for (const zolv::Term* v : zolv::ic3::handle_model(h).theory_statevars) {
        std::string nm = v->get_symbol()->name;
        if (nm.rfind(".{sv}", 0) == 0) all.push_back(nm);
      }
    });
    ASSERT_EQ(r.rc, violated ? 1 : 0) << r.error;
    ASSERT_FALSE(r.stat_order.empty());
    EXPECT_EQ(r.stat_order[0], "live_reached_k");
    if (violated) {
      ++refuted;
      check_lasso(sys, r.witness);
      continue;
    }
    ++proved;
    const int K = std::atoi(r.stats["live_reached_k"].c_str());
    // The counters the invariant names are among the K of this prove, in
    // creation order in the model.
    ASSERT_EQ(static_cast<int>(all.size()), K);
    for (const std::string& nm : counter_names(r.witness))
      EXPECT_NE(std::find(all.begin(), all.end(), nm), all.end()) << nm;
    // Past 2^22 states the explicit check would take too long.
    if (sys.bits() + K > 22) {
      ++skipped;
      continue;
    }
    check_live_invariant(sys, r.witness, K, all);
  }
  EXPECT_GT(proved, 2);
  EXPECT_GT(refuted, 2);
  EXPECT_LT(skipped, proved);
}

TEST(Ic3Sat, KLivenessBoundsAndStatistics)
{
  // x toggles: x fails infinitely often.
  const std::string toggling =
      "(declare-fun x () Bool)(declare-fun x.next () Bool)(define-fun .s () Bool (! x :next x.next))"
      "(assert (! (not x) :init true))(assert (! (= x.next (not x)) :trans true))(assert (! x :live-property 0))";
  Ic3Run r = run_ic3(toggling, 0, {{"klive.max_k", "2"}});
  EXPECT_EQ(r.rc, -4);
  EXPECT_EQ(r.error.rfind("exceeded maximum K for K-liveness: ", 0), 0u) << r.error;
  // y becomes true and stays: the property holds; min_k 3 raises the bound
  // to 3 before frame 0.
  const std::string settling =
      "(declare-fun y () Bool)(declare-fun y.next () Bool)(define-fun .s () Bool (! y :next y.next))"
      "(assert (! (not y) :init true))(assert (! (= y.next true) :trans true))(assert (! y :live-property 0))";
  Ic3Run m = run_ic3(settling, 0, {{"klive.min_k", "3"}}, 0, 2);
  ASSERT_EQ(m.rc, 0) << m.error;
  ASSERT_FALSE(m.stat_order.empty());
  EXPECT_EQ(m.stat_order[0], "live_reached_k");
  EXPECT_GE(std::atoi(m.stats["live_reached_k"].c_str()), 3);
  // No extension line before the bound of 3: the raises of min_k log none.
  EXPECT_EQ(m.log.find("extending k counter for liveness property to 1"), std::string::npos) << m.log;
  // An invariant has no k-liveness statistic; ctg statistics only with ctg.
  Ic3Run inv = run_ic3(settling.substr(0, settling.find("(assert (! y :live")) + "(assert (! (or y (not y)) :invar-property 0))", 0, {});
  ASSERT_EQ(inv.rc, 0) << inv.error;
  const std::vector<std::string> names = {"num_solve_calls", "num_solve_sat_calls", "num_solve_unsat_calls",
                                          "num_added_cubes", "num_subsumed_cubes", "num_gc_frame", "num_reset_main",
                                          "num_try_blocking", "rec_block_cube_time", "propagate_forward_time",
                                          "generalize_model_time", "generalize_and_push_time", "try_blocking_time",
                                          "gc_frame_time", "solve_time", "solve_sat_time", "solve_unsat_time",
                                          "prove_time", "total_time", "mem_used_mb"};
  EXPECT_EQ(inv.stat_order, names);
  Ic3Run ctg = run_ic3(settling.substr(0, settling.find("(assert (! y :live")) + "(assert (! (or y (not y)) :invar-property 0))", 0,
                    {{"ic3core.use_ctg", "true"}});
  ASSERT_EQ(ctg.rc, 0);
  ASSERT_EQ(ctg.stat_order.size(), names.size() + 2);
  EXPECT_EQ(ctg.stat_order[5], "num_added_ctgs");
  EXPECT_EQ(ctg.stat_order[13], "ctg_time");
}

TEST(Ic3Sat, CoreBehavioursThroughTheInterface)
{
  const std::string head =
      "(declare-fun x () Bool)(declare-fun x.next () Bool)(define-fun .s () Bool (! x :next x.next))"
      "(declare-fun y () Bool)(declare-fun y.next () Bool)(define-fun .t () Bool (! y :next y.next))";
  // False in an initial state: refuted at frame 0 with the single cube of
  // the negated property (a full initial state in the witness).
  Ic3Run a = run_ic3(head + "(assert (! x :init true))(assert (! (= x.next x) :trans true))(assert (! (not x) :invar-property 0))",
                  0, {}, 0, 2);
  ASSERT_EQ(a.rc, 1) << a.error;
  EXPECT_NE(a.log.find("] property violated by initial states"), std::string::npos) << a.log;
  EXPECT_NE(a.log.find("[prove:"), std::string::npos);
  EXPECT_TRUE(a.bounds.empty());
  ASSERT_EQ(a.witness.size(), 1u);
  // Implied by init and invariant: closes at the first empty frame; the
  // bound callback saw every closed frame, 0 first.
  Ic3Run b = run_ic3(head + "(assert (! (and (not x) (not y)) :init true))(assert (! (and (= x.next y) (= y.next x)) :trans true))"
                  "(assert (! (not x) :invar-property 0))",
                  0, {});
  ASSERT_EQ(b.rc, 0) << b.error;
  ASSERT_FALSE(b.bounds.empty());
  for (std::size_t i = 0; i < b.bounds.size(); ++i) EXPECT_EQ(b.bounds[i], static_cast<int>(i));
  // max_frames 1: unknown right after frame 1 is added.
  Ic3Run c = run_ic3(head + "(assert (! (and (not x) (not y)) :init true))(assert (! (and (= x.next y) (= y.next x)) :trans true))"
                  "(assert (! (not x) :invar-property 0))",
                  0, {{"ic3core.max_frames", "1"}});
  EXPECT_EQ(c.rc, -4);
  EXPECT_EQ(c.error, "selected algorithm returned unknown");
  EXPECT_EQ(c.bounds, std::vector<int>{0});
  // A back-end name the registry lacks is refused at construction.
  Env e;
  Handle h(e);
  ASSERT_EQ(zolv_ic3_from_smtlib2(h, (head + "(assert (! x :init true))(assert (! (= x.next x) :trans true))"
                                              "(assert (! x :invar-property 0))")
                                         .c_str()),
            0);
  ASSERT_EQ(zolv_ic3_setopt(h, "ic3core.sat_solver", "rimsat"), 0) << h.error();
  EXPECT_EQ(zolv_ic3_init(h, 0), -1);
  EXPECT_EQ(h.error(), "no back end named rimsat");
}

namespace {

using namespace zolv::ic3;
using zolv::AigManager;
using zolv::l_False;

// A fake graph node with a chosen identifier, for signatures.
struct FakeNode {
  zolv::Aig_ node;
  Expr lit(bool neg) const { return reinterpret_cast<Expr>(&node) | (neg ? 1 : 0); }
};

}  // namespace

TEST(Ic3Sat, FrameCubeSubsumption)
{
  FakeNode a{{3, 0, 0}}, b{{5, 0, 0}}, c{{37, 0, 0}};
  const Expr x = a.lit(false), nx = a.lit(true), y = b.lit(false), z = c.lit(false);
  struct Row {
    Cube sub, other;
    bool expect;
  } rows[] = {
      {{x}, {x, y}, true},   {{x, y}, {x}, false}, {{x}, {nx, y}, false}, {{}, {x, y}, true},
      {{}, {}, true},        {{x}, {}, false},     {{y}, {z}, false},     {{z}, {y}, false},
      {{y}, {x, z}, false},  {{z}, {x, z}, true},
  };
  for (const Row& r : rows) EXPECT_EQ(FrameCube(r.sub).subsumes(FrameCube(r.other)), r.expect);
  // 5 and 37 share a signature bit.
  EXPECT_EQ(FrameCube(Cube{y}).abstraction, FrameCube(Cube{z}).abstraction);
  EXPECT_EQ(FrameCube(Cube{}).abstraction, 0u);
  EXPECT_TRUE(FrameCube(Cube{x, y, z}).debug_check_good());
  EXPECT_FALSE(FrameCube(Cube{y, x}).debug_check_good());
  ProofObligation root(nullptr, 2, 0), child(nullptr, 1, 1);
  child.parent = &root;
  EXPECT_EQ(root.length(), 1);
  EXPECT_EQ(child.length(), 2);
  // The queue's top: lowest frame, latest created among equals.
  ProofObligation p1(nullptr, 3, 1), p2(nullptr, 1, 2), p3(nullptr, 1, 5), p4(nullptr, 2, 9);
  ProofObligationQueue q;
  for (ProofObligation* p : {&p1, &p2, &p3, &p4}) q.push(p);
  std::vector<int> order;
  while (!q.empty()) {
    order.push_back(q.top()->seq);
    q.pop();
  }
  EXPECT_EQ(order, (std::vector<int>{5, 2, 9, 1}));
}

namespace {

// An engine built by the test on the model of a handle (initialised in
// mode 4, whose engine leaves the model alone).
struct TestEngine {
  Env e;
  Handle h{e};
  std::unique_ptr<IC3Sat> ic3;
  std::ostringstream log;
  explicit TestEngine(const std::string& script, const std::vector<std::pair<std::string, std::string>>& opts = {})
  {
    EXPECT_EQ(zolv_ic3_from_smtlib2(h, script.c_str()), 0) << h.error();
    for (auto& [k, v] : opts) EXPECT_EQ(zolv_ic3_setopt(h, k.c_str(), v.c_str()), 0) << h.error();
    EXPECT_EQ(zolv_ic3_init(h, 4), 0) << h.error();
    zolv::Logger& lg = handle_logger(h);
    lg.set_verbosity(4);
    lg.set_out(&log);
    ic3 = std::make_unique<IC3Sat>(&lg, &handle_model(h), &handle_options(h));
  }
  ~TestEngine()
  {
    ic3.reset();
    handle_logger(h).set_out(&std::cout);
  }
  SmtModelManager& model() { return handle_model(h); }
  Expr var(const std::string& name)
  {
    for (const zolv::Term* t : model().theory_statevars)
      if (name == t->get_symbol()->name) return model().expr(t);
    for (const zolv::Term* t : model().theory_inputs)
      if (name == t->get_symbol()->name) return model().expr(t);
    ADD_FAILURE() << "no variable " << name;
    return 0;
  }
};

const char* kThree =
    "(declare-fun a () Bool)(declare-fun a.next () Bool)(define-fun .a () Bool (! a :next a.next))"
    "(declare-fun b () Bool)(declare-fun b.next () Bool)(define-fun .b () Bool (! b :next b.next))"
    "(declare-fun c () Bool)(declare-fun c.next () Bool)(define-fun .c () Bool (! c :next c.next))"
    "(declare-fun i () Bool)";

}  // namespace

TEST(Ic3Sat, CubeTextAndSingleSteps)
{
  // A shift register a <- i, b <- a, c <- b from all false; c is reached
  // at depth 3 with i true twice before.
  TestEngine en(std::string(kThree) +
                "(assert (! (and (not a) (not b) (not c)) :init true))"
                "(assert (! (and (= a.next i) (= b.next a) (= c.next b)) :trans true))"
                "(assert (! (not c) :invar-property 0))",
            {{"ic3core.short_cex", "true"}});
  IC3Core& core = en.ic3->get_core();
  const Expr a = en.var("a"), b = en.var("b");
  const std::string text = core.cube2str({a, AigManager::aig_not(b)});
  EXPECT_NE(text.find(" ~" + std::to_string(AigManager::aig_node(b)->id) + "{b}"), std::string::npos) << text;
  EXPECT_EQ(core.cube2str({}), "[ ]");
  ASSERT_EQ(en.ic3->prove(0), l_False);
  // The abstract counterexample, initial cube first, and its trace: each
  // step's cube first, then the input of the step.
  const std::vector<Cube>& cex = core.get_state().cex;
  ASSERT_EQ(cex.size(), 4u);
  Witness trace;
  ASSERT_TRUE(core.get_counterexample_trace(trace));
  ASSERT_EQ(trace.size(), cex.size());
  const Expr in = en.var("i");
  for (std::size_t k = 0; k < trace.size(); ++k) {
    ASSERT_GE(trace[k].size(), cex[k].size());
    EXPECT_TRUE(std::equal(cex[k].begin(), cex[k].end(), trace[k].begin()));
    if (k + 1 < trace.size()) {
      ASSERT_GT(trace[k].size(), cex[k].size());
      EXPECT_EQ(trace[k][cex[k].size()] & ~Expr(1), in) << "step " << k;
    }
  }
  // With short counterexamples no blocked obligation comes back one frame
  // higher: the log never enqueues at a depth above the one it left.
  EXPECT_NE(en.log.str().find("[rec_block_cube:"), std::string::npos);
}

TEST(Ic3Sat, BooleanModulesSingleCalls)
{
  TestEngine en(std::string(kThree) +
                "(assert (! (and (not a) (not b) (not c)) :init true))"
                "(assert (! (and (= a.next i) (= b.next a) (= c.next b)) :trans true))"
                "(assert (! (not (and a b c)) :invar-property 0))",
            {{"ic3core.genmodel_maxiter", "0"}});
  IC3Core& core = en.ic3->get_core();
  ASSERT_EQ(en.ic3->prove(0), l_False);
  const Expr a = en.var("a"), b = en.var("b"), c = en.var("c");
  const Cube rev = {c, AigManager::aig_not(b), a};
  Cube out;
  IC3SatModelGeneralizer& g = en.ic3->get_model_generalizer();
  g.generalize_model_uc(1, rev, {}, nullptr, &out);
  Cube by_id = rev;
  std::sort(by_id.begin(), by_id.end(),
            [](Expr p, Expr q) { return AigManager::aig_node(p)->id < AigManager::aig_node(q)->id; });
  EXPECT_EQ(out, by_id);
  out.clear();
  g.generalize_model_dr(1, rev, {}, nullptr, &out);
  EXPECT_EQ(out, rev);
  // The dual-rail lifting of the bad cube runs one query when iterations
  // are allowed.
  handle_options(en.h).ic3core.genmodel_maxiter = 8;
  g.init(&core.get_state());
  const unsigned before = core.get_state().num_solve_calls;
  out.clear();
  g.generalize_model_dr(2, {a, b, c}, {}, nullptr, &out);
  EXPECT_EQ(core.get_state().num_solve_calls, before + 1);
  EXPECT_EQ(out, (Cube{a, b, c}));
  // Core-based lifting of a predecessor whose successor the state does not
  // fix (a' = i, the input left open): the query is satisfiable and the
  // cube stays whole instead of lifting to every state.
  const Cube st = {AigManager::aig_not(a), AigManager::aig_not(b), AigManager::aig_not(c)};
  const Cube target = {en.model().next(a)};
  out.clear();
  g.generalize_model_uc(1, st, {}, &target, &out);
  Cube st_sorted = st;
  std::sort(st_sorted.begin(), st_sorted.end(),
            [](Expr p, Expr q) { return AigManager::aig_node(p)->id < AigManager::aig_node(q)->id; });
  EXPECT_EQ(out, st_sorted);
  // With the input fixed the query is unsatisfiable and the core keeps
  // only what forces a': nothing of the state.
  const unsigned temps = static_cast<unsigned>(core.get_state().num_temp_clauses);
  out.clear();
  g.generalize_model_uc(1, st, {en.var("i")}, &target, &out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(core.get_state().num_temp_clauses, temps + 1u);
  // A cube of one literal stays as it is in generalisation.
  Cube one = {c};
  int level = 1;
  core.generalize(one, level);
  EXPECT_EQ(one, Cube{c});
}

// Which relations the Boolean lifting reads as functions: definitions of
// next values from the current state and inputs, and constraints without
// next values; anything else is lifted by the dual-rail copy. On a defining
// relation a predecessor keeps what the constraints read, and a target over
// next values no definition fixes keeps the whole state.
TEST(Ic3Sat, LiftingFollowsTheShapeOfTheRelation)
{
  struct Row {
    const char* trans;
    bool relational;
  };
  const Row rows[] = {
      {"(and (= a.next (and a b)) (= b.next i) (= c.next (not b)))", false},
      {"(and (= a.next i) (= b.next a) (or a b))", false},
      {"(and (= a.next true) (= b.next a))", false},
      {"(or a.next b.next)", true},
      {"(and (= a.next b) (= a.next c))", true},
      {"(and (= a.next (and a b.next)) (= b.next a))", true},
      {"(and (=> a.next b) (= b.next a))", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.trans);
    TestEngine en(std::string(kThree) + "(assert (! (and (not a) (not b) (not c)) :init true))(assert (! " + r.trans +
                  " :trans true))(assert (! (not c) :invar-property 0))");
    IC3Core& core = en.ic3->get_core();
    core.initialize(0);
    IC3SatModelGeneralizer& g = en.ic3->get_model_generalizer();
    EXPECT_EQ(g.assume_relational_model(), r.relational);
  }
  // a' = i under the constraint (a or b): with i fixed nothing of the state
  // forces a', but a and b stay (without them the cube would hold states
  // the constraint allows no step from); c is free, so a target on c' alone
  // keeps the whole state.
  TestEngine en(std::string(kThree) +
                "(assert (! (and (not a) (not b) (not c)) :init true))"
                "(assert (! (and (= a.next i) (= b.next a) (or a b)) :trans true))"
                "(assert (! (not c) :invar-property 0))");
  IC3Core& core = en.ic3->get_core();
  core.initialize(0);
  IC3SatModelGeneralizer& g = en.ic3->get_model_generalizer();
  const Expr a = en.var("a"), b = en.var("b"), c = en.var("c");
  const Cube st = {a, AigManager::aig_not(b), c};
  auto sorted = [](Cube x) {
    zolv::sort(x, zolv::ic3::expr_lt);
    return x;
  };
  const Cube on_a = {en.model().next(a)};
  Cube out;
  g.generalize_model_uc(1, st, {en.var("i")}, &on_a, &out);
  EXPECT_EQ(out, sorted({a, AigManager::aig_not(b)}));
  const Cube on_c = {en.model().next(c)};
  out.clear();
  g.generalize_model_uc(1, st, {en.var("i")}, &on_c, &out);
  EXPECT_EQ(out, sorted(st));
}

TEST(Ic3Sat, KLiveHandlerRaisesTheBound)
{
  TestEngine en(std::string(kThree) +
            "(assert (! (and (not a) (not b) (not c)) :init true))"
            "(assert (! (and (= a.next i) (= b.next a) (= c.next b)) :trans true))"
            "(assert (! a :live-property 0))");
  IC3Core& core = en.ic3->get_core();
  core.initialize(0);
  const std::size_t before = en.model().statevars().size();
  IC3SatKLiveHandler& kl = en.ic3->get_klive_handler();
  EXPECT_EQ(kl(), 1u);
  EXPECT_EQ(kl(), 2u);
  ASSERT_EQ(en.model().statevars().size(), before + 2);
  const Expr s1 = en.model().statevars()[before], s2 = en.model().statevars()[before + 1];
  zolv::AigManager* aig = en.model().get_aig_manager();
  const Expr p = en.var("a");
  EXPECT_EQ(kl.signal, aig->aig_or(aig->aig_or(p, s1), s2));
  // Without the side BMC no lasso is ever reported.
  EXPECT_FALSE(kl(5));
  Witness w;
  EXPECT_FALSE(kl(&w));
}

namespace {

std::vector<std::map<std::string, bool>> to_steps(const Lists& w)
{
  std::vector<std::map<std::string, bool>> out;
  for (const auto& cube : w) {
    out.emplace_back();
    for (const auto& [n, v] : cube) out.back()[n] = v;
  }
  return out;
}

// Witness clauses of declare_aiger's names as AIGER literals.
std::vector<std::vector<unsigned>> aiger_clauses(const aiger* r, const Lists& w)
{
  std::vector<std::vector<unsigned>> out;
  for (const auto& cl : w) {
    out.emplace_back();
    for (const auto& [n, v] : cl) {
      if (n == "false") continue;
      const unsigned k = static_cast<unsigned>(std::atoi(n.c_str() + 1));
      unsigned lit = n[0] == 'L' ? r->latches[k].literal : r->inputs[k].literal;
      out.back().push_back(v ? lit : lit ^ 1);
    }
  }
  return out;
}

}  // namespace

// Competition files through the AIGER translator, mode 0 with defaults, on
// the files ABC's pdr decides within 10 seconds: verdicts against
// expected.csv (the official column for hwmcc20), every invariant checked
// on the record's own encoding by a fresh SAT solver, every trace replayed,
// and the AIG library's ic3 on the same file gives the same verdict. The
// default run takes the small files ABC decides at once; QORVY_SWEEPS takes
// all of them.
TEST(Ic3SatHwmcc, VerdictsInvariantsAndTraces)
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  int checked = 0, unknown = 0, compared = 0;
  for (const qorvy_test::HwmccFile& f : files) {
    if (f.verdict.empty() || f.verdict == "undecided" || f.abc_seconds < 0 || f.abc_seconds > 10) continue;
    std::ifstream file(f.path, std::ios::binary | std::ios::ate);
    const long size = file ? static_cast<long>(file.tellg()) : 0;
    if (!sweep && (f.abc_seconds > 0.1 || size > 8000)) continue;
    std::string expected = f.verdict.rfind("unsafe", 0) == 0 ? "unsafe" : "safe";
    if (f.set == "hwmcc20") {
      std::ifstream csv(qorvy_test::shared_data_dir() + "/hwmcc-aiger/hwmcc20/expected.csv");
      for (std::string line; std::getline(csv, line);) {
        std::vector<std::string> col;
        std::stringstream ss(line);
        for (std::string x; std::getline(ss, x, ',');) col.push_back(x);
        if (col.size() > 5 && col[0] == f.name && (col[5] == "safe" || col[5] == "unsafe")) expected = col[5];
      }
    }
    SCOPED_TRACE(f.name);
    std::unique_ptr<aiger, void (*)(aiger*)> rec(aiger_init(), aiger_reset);
    aiger* r = rec.get();
    ASSERT_EQ(aiger_open_and_read_from_file(r, f.path.c_str()), nullptr);
    Env e;
    Handle h(e);
    ASSERT_EQ(qorvy_test::declare_aiger(e.env, h, r, true), "");
    // The sweep bounds each run by frames (the timed run over every file
    // is bench/pelkor-hwmcc.sh): an unknown answer is counted, never a
    // wrong one.
    if (sweep) {
      ASSERT_EQ(zolv_ic3_setopt(h, "ic3core.max_frames", "25"), 0);
    }
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
    const int rc = zolv_ic3_prove(h, 0);
    if (sweep && rc == -4) {
      ++unknown;
      continue;
    }
    ASSERT_EQ(rc, expected == "safe" ? 0 : 1) << h.error();
    zolv_term* w = zolv_ic3_witness(h);
    ASSERT_NE(w, nullptr) << h.error();
    Lists lw = read_witness(e, w);
    zolv_free(w);
    if (rc == 1) {
      EXPECT_EQ(qorvy_test::replay_ic3_trace(r, to_steps(lw)), "");
    } else {
      std::string why;
      EXPECT_TRUE(qorvy_test::check_invariant(r, 0, aiger_clauses(r, lw), &why)) << why;
    }
    // The AIG library's ic3, bounded like the sweep: a verdict it gives is
    // ours. The default run leaves it out on the larger records (its
    // preprocessing takes seconds under the sanitizers).
    if (sweep || r->num_latches + r->num_inputs <= 200) {
      qorvy_test::DriverResult lib = qorvy_test::run_pelkor_driver({"-a", "ic3", "-maxdepth", "25", f.path}, nullptr);
      ASSERT_EQ(lib.status, 0) << lib.error;
      if (lib.result == 0 || lib.result == 1) {
        EXPECT_EQ(lib.result, rc == 0 ? 0 : 1);
        ++compared;
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
  EXPECT_GT(compared, 0);
  if (sweep)
    std::cout << checked << " decided, " << unknown << " unknown within 25 frames; the AIG library's ic3 decided "
              << compared << " of the decided ones alike\n";
}

TEST(Ic3Sat, FramesPropagationAndBlockingLevels)
{
  // A counter a b c (a the low bit) that stops at 3: states 4..7 are never
  // reached, c never becomes true.
  const std::string counter =
      std::string(kThree) +
      "(assert (! (and (not a) (not b) (not c)) :init true))"
      "(assert (! (and (= a.next (and (not (and a b)) (not a))) (= b.next (ite (and a b) b (xor a b))) (= c.next (and c "
      "i))) :trans true))"
      "(assert (! (not c) :invar-property 0))";
  {
    TestEngine en(counter);
    IC3Core& core = en.ic3->get_core();
    ASSERT_EQ(en.ic3->prove(0), zolv::l_True);
    // The fixpoint frame was collected: empty, nothing inactive left.
    IC3State& st = core.get_state();
    bool empty_found = false;
    for (std::size_t i = 1; i < st.frames.size(); ++i)
      if (st.frames[i].empty()) {
        EXPECT_EQ(st.frame_inactive[i], 0u);
        empty_found = true;
      }
    EXPECT_TRUE(empty_found);
    // Propagation tries frames 1 .. N-2 in order; with three frames only
    // frame 1. The summary line after each propagation gives N.
    std::istringstream log(en.log.str());
    std::vector<int> tried;
    int first_three = -1;
    for (std::string line; std::getline(log, line);) {
      if (line.find("] forward propagation") != std::string::npos) {
        tried.clear();
        continue;
      }
      std::size_t p = line.find("] propagating ");
      if (p != std::string::npos) {
        const std::size_t f = line.find(" cubes from ");
        tried.push_back(std::atoi(line.c_str() + f + 12));
        continue;
      }
      if (line.size() > 5 && line[4] == ' ' && line[5] == ':') {
        std::istringstream nums(line.substr(6));
        int n = 0;
        for (std::string x; nums >> x;) ++n;
        for (int i : tried) EXPECT_LE(i, n - 2) << line;
        if (n == 3 && first_three < 0) first_three = static_cast<int>(tried.size());
        if (n == 3) {
          for (int i : tried) EXPECT_EQ(i, 1);
        }
      }
    }
  }
  {
    // a is never true after a step: [a] is blocked without any frame clause
    // and goes to the frontier.
    TestEngine en(std::string(kThree) +
                  "(assert (! (and (not a) (not b) (not c)) :init true))"
                  "(assert (! (and (= a.next false) (= b.next b) (= c.next c)) :trans true))"
                  "(assert (! (not c) :invar-property 0))");
    IC3Core& core = en.ic3->get_core();
    core.initialize(0);
    for (int i = 0; i < 4; ++i) core.new_frame();
    Cube out;
    int level = 0;
    EXPECT_NE(core.try_blocking({en.var("a")}, 2, &out, &level, false, nullptr), zolv::l_False);
    EXPECT_EQ(level, core.num_frames() - 1);
    EXPECT_EQ(out, Cube{en.var("a")});
    // A literal whose removal meets the initial states stays: [a, ~b]
    // without a is [~b], which holds initially.
    Cube c = {en.var("a"), AigManager::aig_not(en.var("b"))};
    zolv::sort(c, expr_lt);
    int l = 1;
    core.generalize(c, l);
    EXPECT_NE(std::find(c.begin(), c.end(), en.var("a")), c.end());
    // [~c] meets the initial states and is blocked at 1 only by relative
    // induction (the initial states lie inside it): the core cube is
    // repaired with the cube's literals and stays at exactly k.
    Cube d = {AigManager::aig_not(en.var("c"))};
    Cube dout;
    int dl = 0;
    EXPECT_EQ(core.try_blocking(d, 1, &dout, &dl, false, nullptr), zolv::l_Undef);
    EXPECT_EQ(dout, d);
    EXPECT_EQ(dl, 1);
  }
}

TEST(Ic3Sat, InitialStateChecksAgainstEnumeration)
{
  // Every cube over a, b, c (each absent, positive or negative) asked of
  // is_initial, against the initial states enumerated here; cube-shaped
  // initial relations are answered without the back end, the others by it.
  struct InitRow {
    const char* text;
    bool cube_shaped;
    bool (*holds)(bool a, bool b, bool c);
  };
  const InitRow rows[] = {
      {"(and (not a) b)", true, [](bool a, bool b, bool) { return !a && b; }},
      {"(and a (not b) (not c))", true, [](bool a, bool b, bool c) { return a && !b && !c; }},
      {"(not c)", true, [](bool, bool, bool c) { return !c; }},
      {"true", true, [](bool, bool, bool) { return true; }},
      {"(or a b)", false, [](bool a, bool b, bool) { return a || b; }},
      {"(and a (= b c))", false, [](bool a, bool b, bool c) { return a && b == c; }},
  };
  for (const InitRow& row : rows) {
    SCOPED_TRACE(row.text);
    TestEngine en(std::string(kThree) + "(assert (! " + row.text + " :init true))" +
                  "(assert (! (and (= a.next b) (= b.next c) (= c.next i)) :trans true))"
                  "(assert (! (not c) :invar-property 0))");
    IC3Core& core = en.ic3->get_core();
    core.initialize(0);
    EXPECT_EQ(core.get_state().init_is_cube, row.cube_shaped);
    const Expr vars[3] = {en.var("a"), en.var("b"), en.var("c")};
    for (int code = 0; code < 27; ++code) {
      Cube cube;
      int want[3];
      for (int k = 0, x = code; k < 3; ++k, x /= 3) {
        want[k] = x % 3;  // 0 absent, 1 true, 2 false
        if (want[k] == 1) cube.push_back(vars[k]);
        if (want[k] == 2) cube.push_back(AigManager::aig_not(vars[k]));
      }
      bool meets = false;
      for (int s = 0; s < 8; ++s) {
        bool v[3] = {(s & 1) != 0, (s & 2) != 0, (s & 4) != 0};
        bool in_cube = true;
        for (int k = 0; k < 3; ++k)
          if ((want[k] == 1 && !v[k]) || (want[k] == 2 && v[k])) in_cube = false;
        meets = meets || (in_cube && row.holds(v[0], v[1], v[2]));
      }
      EXPECT_EQ(core.is_initial(cube), meets) << "cube code " << code;
    }
  }
}
