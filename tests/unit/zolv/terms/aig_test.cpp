// And-inverter graphs: local rewriting, cuts, covers and the writers, checked
// against truth tables computed here by simulation and against a small
// ASCII AIGER reader and evaluator of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/terms/aigmanager.h"

namespace zolv {
namespace {

typedef AigManager::Lit Lit;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomGraphs = 40;
#else
constexpr int kRandomGraphs = 400;
#endif

// The children of a node as its components report them.
struct Parts {
  bool neg;
  const Aig_* node;
  Lit c1, c2;
};

Parts parts(Lit a)
{
  Parts p;
  const Aig_ *n1, *n2;
  bool g1, g2;
  AigManager::aig_get_components(a, &p.neg, &p.node, &p.c1, &n1, &g1, &p.c2, &n2, &g2);
  return p;
}

// Truth tables over up to 6 variables by simulation: variable v (1..6)
// has the pattern of bit v-1 of the assignment index.
std::uint64_t var_pattern(int v)
{
  static const std::uint64_t pat[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                                       0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
  return pat[v - 1];
}

std::uint64_t simulate(Lit a, std::map<Lit, std::uint64_t>& memo)
{
  Lit n = a & ~Lit(1);
  auto it = memo.find(n);
  std::uint64_t v;
  if (it != memo.end()) {
    v = it->second;
  } else {
    const Aig_* x = AigManager::aig_node(n);
    if (x->right == 0)
      v = x->left == 0 ? ~0ull : var_pattern(static_cast<int>(x->left));
    else
      v = simulate(x->left, memo) & simulate(x->right, memo);
    memo[n] = v;
  }
  return (a & 1) ? ~v : v;
}

std::uint64_t simulate(Lit a)
{
  std::map<Lit, std::uint64_t> memo;
  return simulate(a, memo);
}

TEST(AigManager, LocalSimplification)
{
  AigManager m;
  Lit x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
  Lit T = m.aig_true(), F = m.aig_false();
  Lit g = m.aig_and(x, y);
  Lit nx = AigManager::aig_not(x), ny = AigManager::aig_not(y), ng = AigManager::aig_not(g);
  struct Case {
    const char* what;
    Lit got, want;
  } cases[] = {
      {"x & x", m.aig_and(x, x), x},
      {"x & !x", m.aig_and(x, nx), F},
      {"!x & x", m.aig_and(nx, x), F},
      {"x & true", m.aig_and(x, T), x},
      {"false & y", m.aig_and(F, y), F},
      {"g & !g (level 3, then a contradiction)", m.aig_and(g, ng), F},
      {"!g & g", m.aig_and(ng, g), F},
      {"g & x", m.aig_and(g, x), g},
      {"x & g", m.aig_and(x, g), g},
      {"!g & x", m.aig_and(ng, x), m.aig_nosimpl_and(x, ny)},
      {"x | !x", m.aig_or(x, nx), T},
      {"x <-> x", m.aig_iff(x, x), T},
      {"var 0", m.aig_var(0), T},
      {"var 5 twice", m.aig_var(5), m.aig_var(5)},
      {"g & !x", m.aig_and(g, nx), F},
      {"x & !(!x & z)", m.aig_and(x, AigManager::aig_not(m.aig_and(nx, z))), x},
      {"!(x & y) & !(x & !y) (resolution)",
       m.aig_and(ng, AigManager::aig_not(m.aig_and(x, ny))), nx},
      {"(x & y) & (!x & z)", m.aig_and(g, m.aig_and(nx, z)), F},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // g & !g: levels 1 and 2 do not apply; level 3 turns !g into !x, and
  // then level 2 sees the contradiction.
  Lit a = g, b = ng;
  EXPECT_EQ(m.simplify_1(a, b), 0u);
  EXPECT_EQ(m.simplify_2(a, b), 0u);
  EXPECT_TRUE(m.simplify_3(a, b));
  EXPECT_EQ(a, g);
  EXPECT_EQ(b, nx);
  EXPECT_EQ(m.simplify_2(a, b), F);
  a = x, b = y;
  EXPECT_FALSE(m.simplify_3(a, b));

  // !g & x is the node of x and not y, x (created first) on the left.
  Parts p = parts(m.aig_and(ng, x));
  EXPECT_FALSE(p.neg);
  EXPECT_EQ(p.c1, x);
  EXPECT_EQ(p.c2, ny);

  Lit ops[] = {x, nx, y, z, g, ng, T, F, m.aig_and(ny, z)};
  for (Lit a : ops)
    for (Lit b : ops) EXPECT_EQ(m.aig_and(a, b), m.aig_and(b, a));
}

TEST(AigManager, ComponentsAndIds)
{
  AigManager m;
  Lit x = m.aig_var(1), y = m.aig_var(2);
  EXPECT_EQ(AigManager::aig_node(m.aig_true())->id, 1u);
  EXPECT_EQ(AigManager::aig_node(x)->id, 2u);
  EXPECT_EQ(AigManager::aig_node(y)->id, 3u);
  // Children by node id whatever the operand order.
  Lit g = m.aig_nosimpl_and(AigManager::aig_not(y), x);
  Parts p = parts(g);
  EXPECT_EQ(p.c1, x);
  EXPECT_EQ(p.c2, AigManager::aig_not(y));
  EXPECT_EQ(AigManager::aig_node(g)->id, 4u);
  // A leaf is its own first child.
  p = parts(AigManager::aig_not(x));
  EXPECT_TRUE(p.neg);
  EXPECT_EQ(p.c1, AigManager::aig_not(x));
  EXPECT_EQ(p.c2, 0u);
  EXPECT_EQ(m.num_nodes(), 4u);
}

// Hash-consing across many growths of the node table and of the node
// chunks: asking again for any node, in either operand order, gives the
// literal first returned (a literal is an address, so nodes never move);
// new nodes take consecutive ids; leaves and negated children are keys too.
TEST(AigManager, NodesStayUniqueAndInPlaceWhileTheStoreGrows)
{
  AigManager m;
  std::vector<Lit> vars;
  for (int v = 1; v <= 300; ++v) vars.push_back(m.aig_var(v));
  struct Made {
    Lit a, b, g;
  };
  std::vector<Made> made;
  std::mt19937 rng(3);
  std::vector<Lit> pool = vars;
  for (int i = 0; i < 60000; ++i) {
    // Room made beforehand, part way, keeps every node findable.
    if (i == 20000) m.reserve(m.num_nodes() + 40000);
    Lit a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
    if (rng() & 1) a = AigManager::aig_not(a);
    if (rng() & 1) b = AigManager::aig_not(b);
    if ((a | 1) == (b | 1)) continue;
    const std::uint64_t before = m.num_nodes();
    Lit g = m.aig_nosimpl_and(a, b);
    if (m.num_nodes() != before) {
      ASSERT_EQ(m.num_nodes(), before + 1);
      ASSERT_EQ(AigManager::aig_node(g)->id, before + 1);
    }
    made.push_back({a, b, g});
    pool.push_back(g);
  }
  const std::uint64_t nodes = m.num_nodes();
  EXPECT_GT(nodes, 50000u);
  for (int v = 1; v <= 300; ++v) ASSERT_EQ(m.aig_var(v), vars[static_cast<std::size_t>(v - 1)]);
  for (int round = 0; round < 2; ++round) {
    for (const Made& x : made) {
      ASSERT_EQ(m.aig_nosimpl_and(x.a, x.b), x.g);
      ASSERT_EQ(m.aig_nosimpl_and(x.b, x.a), x.g);
    }
    EXPECT_EQ(m.num_nodes(), nodes);
    m.reserve(4 * nodes);
  }
  // Every node is distinct: no two made literals of different keys agree.
  std::set<std::pair<Lit, Lit>> keys;
  std::set<Lit> lits;
  for (const Made& x : made) {
    if (keys.insert({std::min(x.a, x.b), std::max(x.a, x.b)}).second) {
      ASSERT_TRUE(lits.insert(x.g).second);
    }
  }
}

// Every conjunction, disjunction and equivalence of random graphs has the
// function of its operands (simulated here), and no two nodes share a key.
TEST(AigManager, RandomGraphsKeepTheirFunctions)
{
  std::mt19937 rng(7);
  for (int round = 0; round < kRandomGraphs; ++round) {
    AigManager m;
    std::vector<std::pair<Lit, std::uint64_t>> pool;
    pool.push_back({m.aig_true(), ~0ull});
    for (int v = 1; v <= 6; ++v) pool.push_back({m.aig_var(v), var_pattern(v)});
    for (int step = 0; step < 60; ++step) {
      auto a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
      if (rng() & 1) a = {AigManager::aig_not(a.first), ~a.second};
      if (rng() & 1) b = {AigManager::aig_not(b.first), ~b.second};
      std::pair<Lit, std::uint64_t> r;
      switch (rng() % 4) {
        case 0:
        case 1: r = {m.aig_and(a.first, b.first), a.second & b.second}; break;
        case 2: r = {m.aig_or(a.first, b.first), a.second | b.second}; break;
        default: r = {m.aig_iff(a.first, b.first), ~(a.second ^ b.second)}; break;
      }
      ASSERT_EQ(simulate(r.first), r.second) << "round " << round << " step " << step;
      pool.push_back(r);
    }
  }
}

TEST(AigManager, NestedText)
{
  AigManager m;
  Lit v1 = m.aig_var(1), v2 = m.aig_var(2);
  EXPECT_EQ(m.aig2str(m.aig_false()), "(not v0)");
  EXPECT_EQ(m.aig2str(m.aig_true()), "v0");
  EXPECT_EQ(m.aig2str(m.aig_and(v1, AigManager::aig_not(v2))), "(and v1 (not v2))");
  Lit g = m.aig_or(v1, v2);
  EXPECT_EQ(m.aig2str(m.aig_and(g, m.aig_var(-3))), "(and (not (and (not v1) (not v2))) v-3)");
  // A deep chain is written without deep recursion.
  Lit c = v1;
  for (int i = 0; i < 100000; ++i) c = m.aig_nosimpl_and(c, AigManager::aig_not(m.aig_var(2 + i % 7)));
  EXPECT_EQ(m.aig2str(c).size(), 100000u * std::string("(and  (not v2))").size() + 2);
}

std::string aiger(const AigManager& m, Lit a)
{
  std::ostringstream s;
  m.aig2aiger(a, s);
  return s.str();
}

TEST(AigManager, AigerText)
{
  AigManager m;
  Lit x = m.aig_var(1), y = m.aig_var(2);
  struct Case {
    const char* what;
    Lit root;
    const char* text;
  } cases[] = {
      {"variable", x, "aag 1 1 0 1 0\n2\n2\n"},
      {"negated variable", AigManager::aig_not(x), "aag 1 1 0 1 0\n2\n3\n"},
      {"x and y", m.aig_and(x, y), "aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n"},
      {"true", m.aig_true(), "aag 0 0 0 1 0\n1\n"},
      {"false", m.aig_false(), "aag 0 0 0 1 0\n0\n"},
      {"x and true, unsimplified", m.aig_nosimpl_and(x, m.aig_true()), "aag 2 1 0 1 1\n2\n4\n4 1 2\n"},
      {"not (x and false), unsimplified", AigManager::aig_not(m.aig_nosimpl_and(m.aig_false(), y)),
       "aag 2 1 0 1 1\n2\n5\n4 0 2\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(aiger(m, c.root), c.text) << c.what;
}

// A reader and evaluator of ASCII AIGER without latches, written from the
// format's definition.
struct AigerModel {
  unsigned long M = 0, I = 0, L = 0, O = 0, A = 0;
  std::vector<unsigned long> inputs, outputs;
  std::vector<std::array<unsigned long, 3>> ands;

  static AigerModel parse(const std::string& text)
  {
    AigerModel a;
    std::istringstream in(text);
    std::string magic;
    in >> magic >> a.M >> a.I >> a.L >> a.O >> a.A;
    EXPECT_EQ(magic, "aag");
    EXPECT_EQ(a.L, 0u);
    EXPECT_EQ(a.M, a.I + a.A);
    for (unsigned long i = 0; i < a.I; ++i) {
      unsigned long l;
      in >> l;
      a.inputs.push_back(l);
    }
    for (unsigned long i = 0; i < a.O; ++i) {
      unsigned long l;
      in >> l;
      a.outputs.push_back(l);
    }
    for (unsigned long i = 0; i < a.A; ++i) {
      std::array<unsigned long, 3> g;
      in >> g[0] >> g[1] >> g[2];
      a.ands.push_back(g);
    }
    EXPECT_FALSE(in.fail());
    std::string rest;
    in >> rest;
    EXPECT_TRUE(rest.empty()) << "trailing text " << rest;
    return a;
  }

  // The output for the input values bits (input i gets bit i); every
  // literal must be defined before use, as the format requires of ASCII
  // files written in order.
  bool eval(std::uint64_t bits) const
  {
    std::vector<int> val(M + 1, -1);
    auto lit = [&](unsigned long l) {
      int v = l / 2 == 0 ? 0 : val.at(l / 2);
      EXPECT_GE(v, 0) << "literal " << l << " used before its definition";
      return (v ^ static_cast<int>(l & 1)) != 0;
    };
    for (unsigned long i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(inputs[i] & 1, 0u);
      val.at(inputs[i] / 2) = static_cast<int>((bits >> i) & 1);
    }
    for (const auto& g : ands) val.at(g[0] / 2) = lit(g[1]) && lit(g[2]);
    return lit(outputs.at(0));
  }
};

// The variables of a cone in the order the writer lists its inputs: by
// first visit of a post-order walk that takes the second child first.
void leaf_order(Lit a, std::set<Lit>& seen, std::vector<int>& order)
{
  Lit n = a & ~Lit(1);
  if (!seen.insert(n).second) return;
  const Aig_* x = AigManager::aig_node(n);
  if (x->right) {
    leaf_order(x->right, seen, order);
    leaf_order(x->left, seen, order);
  } else if (x->left != 0) {
    order.push_back(static_cast<int>(x->left));
  }
}

TEST(AigManager, AigerRoundTripAgreesOnEveryAssignment)
{
  std::mt19937 rng(11);
  for (int round = 0; round < kRandomGraphs; ++round) {
    AigManager m;
    std::vector<Lit> pool{m.aig_true()};
    for (int v = 1; v <= 6; ++v) pool.push_back(m.aig_var(v));
    for (int step = 0; step < 30; ++step) {
      Lit a = pool[rng() % pool.size()] ^ (rng() & 1), b = pool[rng() % pool.size()] ^ (rng() & 1);
      // Some unsimplified nodes, so that cones reach the constant.
      pool.push_back(rng() % 5 == 0 ? m.aig_nosimpl_and(a, b) : m.aig_and(a, b));
    }
    Lit root = pool.back() ^ (rng() & 1);
    AigerModel model = AigerModel::parse(aiger(m, root));
    std::set<Lit> seen;
    std::vector<int> order;
    leaf_order(root, seen, order);
    ASSERT_EQ(model.I, order.size());
    std::uint64_t want = simulate(root);
    for (std::uint64_t k = 0; k < 64; ++k) {
      std::uint64_t bits = 0;
      for (std::size_t i = 0; i < order.size(); ++i) bits |= ((k >> (order[i] - 1)) & 1) << i;
      ASSERT_EQ(model.eval(bits), ((want >> k) & 1) != 0) << "round " << round << " assignment " << k;
    }
  }
}

Cut make_cut(const AigManager& m, std::vector<Lit> leaves, std::uint16_t truth)
{
  Cut c;
  m.init_cut(leaves.empty() ? m.aig_true() : leaves[0], c);
  for (std::size_t i = 1; i < leaves.size(); ++i) {
    Cut one, merged;
    m.init_cut(leaves[i], one);
    EXPECT_TRUE(AigManager::merge_cuts(c, one, merged));
    c = merged;
  }
  c.truth = truth;
  return c;
}

std::vector<Lit> leaves_of(const Cut& c) { return std::vector<Lit>(c.leaves, c.leaves + c.size); }

TEST(AigManager, Cuts)
{
  AigManager m;
  std::vector<Lit> v;
  for (int i = 1; i <= 6; ++i) v.push_back(m.aig_var(i));
  Cut a, b, out;
  m.init_cut(v[0], a);
  m.init_cut(v[1], b);
  EXPECT_EQ(a.truth, 0xAAAA);
  EXPECT_EQ(a.size, 1);
  m.init_cut(m.aig_true(), out);
  EXPECT_EQ(out.size, 0);
  EXPECT_EQ(out.truth, 0xFFFF);

  // {a} with {b}: both leaves, the later node first.
  ASSERT_TRUE(AigManager::merge_cuts(a, b, out));
  EXPECT_EQ(leaves_of(out), (std::vector<Lit>{v[1], v[0]}));
  EXPECT_EQ(out.signature, a.signature | b.signature);

  // Three and three leaves with five distinct ones: no merge; with four: merged.
  Cut c3 = make_cut(m, {v[0], v[1], v[2]}, 0), d3 = make_cut(m, {v[2], v[3], v[4]}, 0);
  EXPECT_FALSE(AigManager::merge_cuts(c3, d3, out));
  Cut e3 = make_cut(m, {v[1], v[2], v[3]}, 0);
  ASSERT_TRUE(AigManager::merge_cuts(c3, e3, out));
  EXPECT_EQ(leaves_of(out), (std::vector<Lit>{v[3], v[2], v[1], v[0]}));
  // A full cut absorbs a subset and nothing else.
  Cut full = out;
  ASSERT_TRUE(AigManager::merge_cuts(a, full, out));
  EXPECT_EQ(leaves_of(out), leaves_of(full));
  Cut f = make_cut(m, {v[5]}, 0);
  EXPECT_FALSE(AigManager::merge_cuts(full, f, out));

  // The AND of two variables from their trivial cuts.
  Cut ab;
  ASSERT_TRUE(AigManager::merge_cuts(a, b, ab));
  AigManager::cut_compute_truth_table(ab, a, false, b, false);
  EXPECT_EQ(ab.truth, 0x8888);
  AigManager::cut_compute_truth_table(ab, a, true, b, false);
  // Leaf 0 is b (the later node): b and not a.
  EXPECT_EQ(ab.truth, 0x2222);

  // Support minimisation.
  Cut two = make_cut(m, {v[1], v[0]}, 0xAAAA);
  EXPECT_TRUE(AigManager::cut_minimize_support(two, false));
  EXPECT_EQ(leaves_of(two), (std::vector<Lit>{v[1]}));
  EXPECT_EQ(two.truth, 0xAAAA);
  two = make_cut(m, {v[1], v[0]}, 0xCCCC);
  EXPECT_TRUE(AigManager::cut_minimize_support(two, false));
  EXPECT_EQ(leaves_of(two), (std::vector<Lit>{v[0]}));
  EXPECT_EQ(two.truth, 0xAAAA);
  Cut k = make_cut(m, {v[1], v[0]}, 0xFFFF);
  EXPECT_FALSE(AigManager::cut_minimize_support(k, false));
  EXPECT_EQ(k.size, 2);
  EXPECT_TRUE(AigManager::cut_minimize_support(k, true));
  EXPECT_EQ(k.size, 0);
  EXPECT_EQ(k.truth, 0xFFFF);
  Cut ess = make_cut(m, {v[1], v[0]}, 0x8888);
  EXPECT_FALSE(AigManager::cut_minimize_support(ess, true));
  // Leaves 0 and 2 of four matter: l0 and not l2 = 0x0A0A.
  Cut four = make_cut(m, {v[3], v[2], v[1], v[0]}, 0x0A0A);
  EXPECT_TRUE(AigManager::cut_minimize_support(four, false));
  EXPECT_EQ(leaves_of(four), (std::vector<Lit>{v[3], v[1]}));
  EXPECT_EQ(four.truth, 0x2222);

  // Dominance.
  std::vector<Cut> list{make_cut(m, {v[1], v[0]}, 0)};
  EXPECT_FALSE(AigManager::filter_cut(a, list));
  EXPECT_TRUE(list.empty());
  list = {a};
  EXPECT_TRUE(AigManager::filter_cut(make_cut(m, {v[1], v[0]}, 0), list));
  EXPECT_EQ(list.size(), 1u);
  list = {make_cut(m, {v[2], v[0]}, 0), b, make_cut(m, {v[3], v[0]}, 0)};
  EXPECT_FALSE(AigManager::filter_cut(a, list));
  EXPECT_EQ(list.size(), 1u);
}

// Every truth-table stretch and merge agrees with direct evaluation: the
// table of a merged cut over random leaf sets is the AND of the children.
TEST(AigManager, MergedTruthTablesByEvaluation)
{
  AigManager m;
  std::vector<Lit> v;
  for (int i = 1; i <= 6; ++i) v.push_back(m.aig_var(i));
  std::mt19937 rng(3);
  auto random_cut = [&](Cut& c) {
    std::set<Lit> s;
    unsigned n = rng() % 4;
    while (s.size() < n) s.insert(v[rng() % 3 + (rng() % 2) * 3]);
    std::vector<Lit> ls(s.begin(), s.end());
    std::sort(ls.begin(), ls.end(), [](Lit x, Lit y) { return AigManager::aig_node(x)->id > AigManager::aig_node(y)->id; });
    c = make_cut(m, ls, static_cast<std::uint16_t>(rng()));
    if (n < 4) {
      // A table of n variables repeats over the unused ones.
      std::uint16_t t = 0, base = c.truth & ((1u << (1u << n)) - 1);
      for (unsigned k = 0; k < 16; ++k) t |= ((base >> (k & ((1u << n) - 1))) & 1) << k;
      c.truth = t;
    }
  };
  for (int round = 0; round < 2000; ++round) {
    Cut c1, c2, out;
    random_cut(c1);
    random_cut(c2);
    if (!AigManager::merge_cuts(c1, c2, out)) continue;
    bool n1 = rng() & 1, n2 = rng() & 1;
    AigManager::cut_compute_truth_table(out, c1, n1, c2, n2);
    for (unsigned k = 0; k < 16; ++k) {
      auto value = [&](const Cut& c) {
        unsigned idx = 0;
        for (int i = 0; i < c.size; ++i)
          for (int j = 0; j < out.size; ++j)
            if (out.leaves[j] == c.leaves[i]) idx |= ((k >> j) & 1) << i;
        return ((c.truth >> idx) & 1) != 0;
      };
      bool want = (value(c1) != n1) && (value(c2) != n2);
      ASSERT_EQ(((out.truth >> k) & 1) != 0, want) << "round " << round << " k " << k;
    }
  }
}

TEST(AigManager, EverySumOfProductsCoverEqualsItsFunction)
{
  AigManager m;
  const AigManager::SopTable& table = m.sop_table();
  ASSERT_EQ(table.size(), 65536u);
  EXPECT_EQ(&table, &m.sop_table());
  // Minterms of each cube code, decoded here from the code's definition.
  std::uint16_t cube[81];
  for (int code = 0; code < 81; ++code) {
    int d[4] = {code / 27, code / 9 % 3, code / 3 % 3, code % 3};
    unsigned mask = 0;
    for (unsigned k = 0; k < 16; ++k) {
      bool in = true;
      for (int i = 0; i < 4; ++i)
        if (d[i] != 2 && static_cast<int>((k >> i) & 1) != d[i]) in = false;
      if (in) mask |= 1u << k;
    }
    cube[code] = static_cast<std::uint16_t>(mask);
  }
  EXPECT_TRUE(table[0].empty());
  for (unsigned t = 0; t < 65536; ++t) {
    unsigned cover = 0;
    for (unsigned char code : table[t]) {
      ASSERT_LT(code, 81);
      cover |= cube[code];
    }
    ASSERT_EQ(cover, t) << "table " << t;
  }
  // Minimum covers do not change size when an input is negated, and no
  // 4-input function needs more than 8 cubes.
  for (unsigned t = 0; t < 65536; ++t) {
    ASSERT_LE(table[t].size(), 8u);
    for (unsigned i = 0; i < 4; ++i) {
      unsigned f = 0;
      for (unsigned k = 0; k < 16; ++k) f |= ((t >> (k ^ (1u << i))) & 1) << k;
      ASSERT_EQ(table[t].size(), table[f].size()) << "table " << t << " input " << i;
    }
  }
  // Known minimum sizes: a constant, a literal, parity of four.
  EXPECT_EQ(table[0xFFFF].size(), 1u);
  EXPECT_EQ(table[0xAAAA].size(), 1u);
  EXPECT_EQ(table[0x8000].size(), 1u);
  EXPECT_EQ(table[0x6996].size(), 8u);
  EXPECT_EQ(table[0xFFFE].size(), 4u);
}

// The cut enumeration of the CNF conversions, written here after their
// calling order.
void enumerate_cuts(AigManager& m, Lit root, AigManager::CutMap& cuts)
{
  std::vector<Lit> order;
  std::set<Lit> seen;
  std::vector<std::pair<Lit, bool>> stack{{root & ~Lit(1), false}};
  while (!stack.empty()) {
    auto [n, done] = stack.back();
    stack.pop_back();
    if (done) {
      order.push_back(n);
      continue;
    }
    if (!seen.insert(n).second) continue;
    stack.push_back({n, true});
    const Aig_* x = AigManager::aig_node(n);
    if (x->right) {
      stack.push_back({x->left & ~Lit(1), false});
      stack.push_back({x->right & ~Lit(1), false});
    }
  }
  for (Lit n : order) {
    const Aig_* x = AigManager::aig_node(n);
    Cut trivial;
    m.init_cut(n, trivial);
    std::vector<Cut>& list = cuts[n];
    list.assign(1, trivial);
    if (!x->right) continue;
    const std::vector<Cut> l1 = cuts[x->left & ~Lit(1)], l2 = cuts[x->right & ~Lit(1)];
    for (const Cut& a : l1)
      for (const Cut& b : l2) {
        Cut c;
        if (!AigManager::merge_cuts(a, b, c)) continue;
        if (AigManager::filter_cut(c, list)) continue;
        AigManager::cut_compute_truth_table(c, a, x->left & 1, b, x->right & 1);
        AigManager::cut_minimize_support(c, true);
        list.push_back(c);
      }
  }
}

TEST(AigManager, MappingCoversEveryNodeWithItsCutFunction)
{
  std::mt19937 rng(5);
  AigManager::SopTable table;
  AigManager::cnf_init_sop_data(table);
  for (int round = 0; round < kRandomGraphs / 4; ++round) {
    AigManager m;
    std::vector<Lit> pool;
    for (int v = 1; v <= 6; ++v) pool.push_back(m.aig_var(v));
    for (int step = 0; step < 40; ++step) {
      Lit a = pool[rng() % pool.size()] ^ (rng() & 1), b = pool[rng() % pool.size()] ^ (rng() & 1);
      Lit r = m.aig_and(a, b);
      if (!AigManager::aig_is_leaf(r)) pool.push_back(r);
    }
    Lit root = pool.back() ^ (rng() & 1);
    if (AigManager::aig_is_leaf(root)) continue;
    std::vector<Lit> stack;
    AigManager::ParentMap parents;
    AigManager::find_parents(stack, root, parents);
    AigManager::CutMap cuts;
    enumerate_cuts(m, root, cuts);
    AigManager::compute_best_cuts(stack, root, cuts, parents, table);
    std::vector<Lit> out;
    AigManager::get_nodes_in_mapping(stack, root, cuts, parents, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), root & ~Lit(1));
    std::set<Lit> mapped(out.begin(), out.end());
    EXPECT_EQ(mapped.size(), out.size());
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
      EXPECT_GT(AigManager::aig_node(out[i])->id, AigManager::aig_node(out[i + 1])->id);
    for (Lit n : out) {
      ASSERT_FALSE(AigManager::aig_is_leaf(n));
      const Cut& best = cuts[n].front();
      for (int i = 0; i < best.size; ++i)
        EXPECT_TRUE(AigManager::aig_is_leaf(best.leaves[i]) || mapped.count(best.leaves[i]))
            << "a cut leaf outside the mapping";
      // On every assignment of the graph's variables the node's value is
      // the table's entry at the values of the cut's leaves.
      std::uint64_t fn = simulate(n), leafv[4];
      for (int i = 0; i < best.size; ++i) leafv[i] = simulate(best.leaves[i]);
      for (unsigned k = 0; k < 64; ++k) {
        unsigned idx = 0;
        for (int i = 0; i < best.size; ++i) idx |= ((leafv[i] >> k) & 1) << i;
        ASSERT_EQ(((fn >> k) & 1) != 0, ((best.truth >> idx) & 1) != 0) << "round " << round;
      }
    }
    // Parent counts: the number of distinct AND nodes using a node.
    std::map<Lit, int> count;
    std::set<Lit> seen;
    std::vector<Lit> work{root & ~Lit(1)};
    while (!work.empty()) {
      Lit n = work.back();
      work.pop_back();
      if (!seen.insert(n).second) continue;
      const Aig_* x = AigManager::aig_node(n);
      if (!x->right) continue;
      ++count[x->left & ~Lit(1)];
      ++count[x->right & ~Lit(1)];
      work.push_back(x->left & ~Lit(1));
      work.push_back(x->right & ~Lit(1));
    }
    for (auto [n, c] : count) {
      EXPECT_EQ(parents[n], c);
      EXPECT_EQ(AigManager::is_shared(n, parents), c > 1);
    }
  }
}

TEST(AigManager, IsSharedNeedsParents)
{
  AigManager m;
  Lit x = m.aig_var(1), y = m.aig_var(2);
  AigManager::ParentMap empty;
  EXPECT_FALSE(AigManager::is_shared(x, empty));
  Lit z = m.aig_var(3);
  Lit root = m.aig_or(m.aig_and(x, y), m.aig_and(x, z));
  std::vector<Lit> stack;
  AigManager::ParentMap parents;
  AigManager::find_parents(stack, root, parents);
  EXPECT_EQ(parents[root], 0);
  EXPECT_TRUE(AigManager::is_shared(x, parents));
  EXPECT_FALSE(AigManager::is_shared(m.aig_and(x, y), parents));
}

}  // namespace
}  // namespace zolv
