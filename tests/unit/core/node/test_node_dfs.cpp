// The explicit-stack walk: deep expressions, memo sharing over DAGs, the
// order of visits and staged visits against plain recursions on small
// random expressions, and errors thrown out of a step.
#include "core/node/NodeDfs.h"
#include "node_env.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace qorvy_test {
namespace {

using NodeDfsTest = NodeEnv;

// Value of PLUS / TIMES / UMINUS / NOT / CASE expressions over numbers,
// modulo a prime so that deep chains stay in range. CASE(COLON(c, t), e)
// takes t when c is non-zero and never visits the other branch.
constexpr int64_t kMod = 1000003;

struct Eval {
  std::unordered_map<node_ptr, int64_t> memo;
  std::map<node_ptr, int> visits;  // stage-0 steps per node
  std::vector<node_ptr> order;     // first visits, in order
  size_t steps = 0;                // stage-0 steps in all
  bool use_memo = true;
  bool trace = true;               // visits and order kept

  using Dfs = NodeDfs<node_ptr, int64_t>;
  bool known(node_ptr n, int64_t *v)
  {
    if (!use_memo) return false;
    auto it = memo.find(n);
    if (it == memo.end()) return false;
    *v = it->second;
    return true;
  }
  void remember(node_ptr n, int64_t v)
  {
    if (use_memo) memo[n] = v;
  }
  void step(Dfs &dfs, node_ptr n, unsigned stage, const int64_t *r, size_t count)
  {
    if (stage == 0) {
      ++steps;
      if (trace) {
        ++visits[n];
        order.push_back(n);
      }
    }
    switch (node_get_type(n)) {
      case NUMBER: dfs.answer(node_get_int(n) % kMod); return;
      case PLUS:
      case TIMES:
        if (stage == 0) {
          dfs.visit(car(n));
          dfs.visit(cdr(n));
          return;
        }
        ASSERT_EQ(count, 2u);
        dfs.answer(node_get_type(n) == PLUS ? (r[0] + r[1]) % kMod : (r[0] * r[1]) % kMod);
        return;
      case UMINUS:
      case NOT:
        if (stage == 0) {
          dfs.visit(car(n));
          return;
        }
        ASSERT_EQ(count, 1u);
        dfs.answer(node_get_type(n) == UMINUS ? (kMod - r[0]) % kMod : (r[0] == 0 ? 1 : 0));
        return;
      case CASE:
        // Stage 0 asks for the condition, stage 1 for one branch and says
        // which (2 or 3), the last answers with it: the results of all
        // stages are there.
        if (stage == 0) dfs.visit(car(car(n)));
        else if (stage == 1) {
          dfs.visit(r[0] != 0 ? cdr(car(n)) : cdr(n));
          dfs.resume_at(r[0] != 0 ? 2 : 3);
        }
        else {
          ASSERT_EQ(count, 2u);
          EXPECT_EQ(stage, r[0] != 0 ? 2u : 3u);
          dfs.answer(r[1]);
        }
        return;
      default: FAIL() << "kind " << node_get_type(n);
    }
  }
};

// The same evaluation as a plain recursion (small expressions only).
int64_t eval_rec(node_ptr n, std::vector<node_ptr> *order, std::map<node_ptr, int64_t> *memo)
{
  auto it = memo->find(n);
  if (it != memo->end()) return it->second;
  order->push_back(n);
  int64_t v = 0;
  switch (node_get_type(n)) {
    case NUMBER: v = node_get_int(n) % kMod; break;
    case PLUS: {
      const int64_t l = eval_rec(car(n), order, memo);
      v = (l + eval_rec(cdr(n), order, memo)) % kMod;
      break;
    }
    case TIMES: {
      const int64_t l = eval_rec(car(n), order, memo);
      v = (l * eval_rec(cdr(n), order, memo)) % kMod;
      break;
    }
    case UMINUS: v = (kMod - eval_rec(car(n), order, memo)) % kMod; break;
    case NOT: v = eval_rec(car(n), order, memo) == 0 ? 1 : 0; break;
    case CASE:
      v = eval_rec(car(car(n)), order, memo) != 0 ? eval_rec(cdr(car(n)), order, memo)
                                                  : eval_rec(cdr(n), order, memo);
      break;
    default: ADD_FAILURE() << "kind " << node_get_type(n);
  }
  (*memo)[n] = v;
  return v;
}

TEST_F(NodeDfsTest, DeepChainsNeedNoMachineStack)
{
  // Nested a million deep on either side, and a unary chain: a recursion
  // would run out of stack long before under the sanitizers.
  for (int depth : {100000, 1000000}) {
    node_ptr left = num(1);
    node_ptr right = num(1);
    node_ptr unary = num(5);
    for (int i = 2; i <= depth; ++i) {
      left = priv(PLUS, left, num(i));
      right = priv(PLUS, num(i), right);
      unary = priv(UMINUS, unary);
    }
    const int64_t sum = (static_cast<int64_t>(depth) * (depth + 1) / 2) % kMod;
    for (node_ptr chain : {left, right}) {
      Eval e;
      e.use_memo = false;
      e.trace = false;
      EXPECT_EQ((node_dfs<node_ptr, int64_t>(e, chain)), sum) << depth;
      EXPECT_EQ(e.steps, static_cast<size_t>(2 * depth - 1));
    }
    Eval e;
    e.use_memo = false;
    e.trace = false;
    // depth - 1 negations of 5.
    EXPECT_EQ((node_dfs<node_ptr, int64_t>(e, unary)), (depth - 1) % 2 == 0 ? 5 : kMod - 5) << depth;
  }
}

TEST_F(NodeDfsTest, MemoVisitsEachSharedNodeOnce)
{
  // x(i+1) = x(i) + x(i): 61 nodes, a tree of 2^61 - 1 as a tree.
  std::vector<node_ptr> xs{num(1)};
  for (int i = 0; i < 60; ++i) xs.push_back(node(PLUS, xs.back(), xs.back()));
  Eval e;
  int64_t expect = 1;
  for (int i = 0; i < 60; ++i) expect = (2 * expect) % kMod;
  EXPECT_EQ((node_dfs<node_ptr, int64_t>(e, xs.back())), expect);
  ASSERT_EQ(e.visits.size(), xs.size());
  for (node_ptr x : xs) EXPECT_EQ(e.visits[x], 1) << node_get_type(x);
  // A second walk over the same memo visits nothing.
  e.visits.clear();
  EXPECT_EQ((node_dfs<node_ptr, int64_t>(e, xs.back())), expect);
  EXPECT_TRUE(e.visits.empty());
}

// A random expression over a pool of earlier ones, so that nodes are shared.
node_ptr random_expr(NodeDfsTest *t, std::mt19937 &rng, int size)
{
  std::vector<node_ptr> pool;
  for (int i = 0; i < 4; ++i) pool.push_back(t->num(static_cast<int>(rng() % 7)));
  const int kinds[] = {PLUS, TIMES, UMINUS, NOT, CASE};
  for (int i = 0; i < size; ++i) {
    auto pick = [&] { return pool[rng() % pool.size()]; };
    const int k = kinds[rng() % 5];
    node_ptr n;
    if (k == UMINUS || k == NOT) n = t->node(k, pick());
    else if (k == CASE) {
      node_ptr c = pick();
      node_ptr then_part = pick();
      n = t->node(CASE, t->node(COLON, c, then_part), pick());
    }
    else {
      node_ptr a = pick();
      n = t->node(k, a, pick());
    }
    pool.push_back(n);
  }
  return pool.back();
}

TEST_F(NodeDfsTest, OrderAndValuesAreThoseOfTheRecursion)
{
  std::mt19937 rng(153);
  for (int round = 0; round < 300; ++round) {
    node_ptr e = random_expr(this, rng, 1 + round % 40);
    std::vector<node_ptr> order;
    std::map<node_ptr, int64_t> memo;
    const int64_t want = eval_rec(e, &order, &memo);
    Eval w;
    EXPECT_EQ((node_dfs<node_ptr, int64_t>(w, e)), want) << round;
    EXPECT_EQ(w.order, order) << round;
    // Without a memo the values are the same (shared nodes are walked again).
    Eval plain;
    plain.use_memo = false;
    EXPECT_EQ((node_dfs<node_ptr, int64_t>(plain, e)), want) << round;
  }
}

TEST_F(NodeDfsTest, PureVisitWithAVisitedSet)
{
  // The shape the collecting walks have: no values, a visited set checked
  // in the step, children asked in order. First visits come in pre-order.
  struct Collect {
    std::vector<node_ptr> seen;
    std::map<node_ptr, bool> visited;
    using Dfs = NodeDfs<node_ptr, NodeDfsNone>;
    bool known(node_ptr, NodeDfsNone *) { return false; }
    void remember(node_ptr, const NodeDfsNone &) {}
    void step(Dfs &dfs, node_ptr n, unsigned stage, const NodeDfsNone *, size_t)
    {
      if (stage > 0 || n == nullptr || visited[n]) return;
      visited[n] = true;
      seen.push_back(n);
      if (node_get_type(n) == NUMBER) return;
      dfs.visit(car(n));
      dfs.visit(cdr(n));
    }
  };
  node_ptr a = num(1), b = num(2), c = num(3);
  node_ptr ab = node(PLUS, a, b);
  struct Row {
    node_ptr expr;
    std::vector<node_ptr> want;
  };
  node_ptr top = node(TIMES, ab, node(PLUS, ab, c));
  const Row rows[] = {
      {a, {a}},
      {ab, {ab, a, b}},
      {node(UMINUS, ab), {node(UMINUS, ab), ab, a, b}},
      {top, {top, ab, a, b, node(PLUS, ab, c), c}},
      {node(PLUS, b, node(PLUS, b, b)), {node(PLUS, b, node(PLUS, b, b)), b, node(PLUS, b, b)}},
  };
  for (const Row &r : rows) {
    Collect v;
    (void)node_dfs<node_ptr, NodeDfsNone>(v, r.expr);
    EXPECT_EQ(v.seen, r.want);
  }
}

TEST_F(NodeDfsTest, ErrorOutOfAStepLeavesTheWalk)
{
  struct Thrower {
    node_ptr bad;
    using Dfs = NodeDfs<node_ptr, int64_t>;
    bool known(node_ptr, int64_t *) { return false; }
    void remember(node_ptr, int64_t) {}
    void step(Dfs &dfs, node_ptr n, unsigned stage, const int64_t *r, size_t)
    {
      if (n == bad) throw std::runtime_error("bad node");
      if (node_get_type(n) == NUMBER) dfs.answer(1);
      else if (stage == 0) dfs.visit(car(n));
      else dfs.answer(r[0] + 1);
    }
  };
  node_ptr chain = num(0);
  node_ptr bad = nullptr;
  for (int i = 0; i < 50000; ++i) {
    chain = priv(NOT, chain);
    if (i == 100) bad = chain;
  }
  NodeDfs<node_ptr, int64_t> dfs;
  Thrower t{bad};
  EXPECT_THROW((void)dfs.run(t, chain), std::runtime_error);
  // The same walk runs again from clean stacks.
  t.bad = nullptr;
  EXPECT_EQ(dfs.run(t, chain), 50001);
}

// The kind groups the walks share, against lists written out by hand.
TEST_F(NodeDfsTest, KindGroupsAreTheirListsExactly)
{
  struct Row {
    const char *group;
    bool (*member)(int);
    std::vector<int> kinds;
  };
  const Row rows[] = {
      {"unary logic",
       node_kind_is_unary_logic,
       {NOT, EX, AX, EF, AF, EG, AG, EBF, EBG, ABF, ABG, X, G, F, Y, Z, H, O}},
      {"binary temporal", node_kind_is_binary_temporal, {EU, AU, S, U, T, V}},
      {"connective", node_kind_is_connective, {IMPLIES, IFF, OR, XOR, XNOR, AND}},
      {"comparison", node_kind_is_comparison, {EQUAL, NOTEQUAL, LT, GT, LE, GE}},
      {"set or arithmetic", node_kind_is_set_or_arithmetic, {UNION, SETIN, MOD, PLUS, MINUS, TIMES, DIVIDE}},
      {"shift", node_kind_is_shift, {LSHIFT, RSHIFT, LROTATE, RROTATE}},
      {"number",
       node_kind_is_number,
       {NUMBER, NUMBER_UNSIGNED_WORD, NUMBER_SIGNED_WORD, NUMBER_FRAC, NUMBER_REAL, NUMBER_EXP}},
      {"binary operator",
       node_kind_is_binary_operator,
       {EU, AU, S, U, T, V, IMPLIES, IFF, OR, XOR, XNOR, AND, EQUAL, NOTEQUAL, LT, GT, LE, GE, UNION, SETIN, MOD,
        PLUS, MINUS, TIMES, DIVIDE, LSHIFT, RSHIFT, LROTATE, RROTATE}},
  };
  for (const Row &r : rows) {
    // Every code of the core's range and of the PSL range, and a few beyond.
    for (int k = 0; k < 1100; ++k) {
      const bool listed = std::find(r.kinds.begin(), r.kinds.end(), k) != r.kinds.end();
      EXPECT_EQ(r.member(k), listed) << r.group << " " << k;
    }
  }
}

}  // namespace
}  // namespace qorvy_test
