// The AIG manager: structural hashing, the simplification rules, printing,
// substitution, the per-node maps, and random formulas against truth
// tables computed here without simplification.
#include "pelkor/aig.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <unordered_set>

#include "pelkor_test_util.h"

using namespace pelkor;
using pelkor_test::truth6;

namespace {

// Checks that the manager gives one literal per distinct formula and that its simplifications keep
// the meaning. Fixture tests start from three variables in a fresh manager and compare literals
// directly, which works because equal nodes are shared; node counts taken before and after a call
// show whether it built anything. Later tests use their own managers for ids, growth and random
// formulas.
class AigTest : public testing::Test {
 protected:
  AigManager m;
  // These initialisers call the manager, so m has to be declared first. They also fix the age of
  // the variables: x is older than y and y older than z, which decides the child order expected
  // below.
  AigLit x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
};

TEST_F(AigTest, ConjunctionCommutesAndHashConses)
{
  AigLit a = m.aig_and(x, y);
  uint64_t nodes = m.num_nodes();
  EXPECT_EQ(m.aig_and(y, x), a);
  EXPECT_EQ(m.aig_and(x, y), a);
  EXPECT_EQ(m.num_nodes(), nodes);
  // The child of smaller id is the left one.
  EXPECT_EQ(aig_left(a), x);
  EXPECT_EQ(aig_right(a), y);
  EXPECT_GT(aig_id(a), aig_id(x));
  EXPECT_GT(aig_id(a), aig_id(y));
  // The unsimplified constructor shares its nodes with aig_and, so it finds the same node. It does
  // keep x AND x as a real node, where aig_and returns plain x.
  EXPECT_EQ(m.aig_nosimpl_and(y, x), a);
  EXPECT_EQ(m.aig_nosimpl_and(x, x), m.aig_nosimpl_and(x, x));
}

TEST_F(AigTest, TrivialCases)
{
  AigLit t = m.aig_true(), f = m.aig_false();
  AigLit a = m.aig_and(x, y);
  EXPECT_EQ(f, aig_not(t));
  EXPECT_EQ(m.aig_and(t, x), x);
  EXPECT_EQ(m.aig_and(x, t), x);
  EXPECT_EQ(m.aig_and(x, x), x);
  EXPECT_EQ(m.aig_and(f, x), f);
  EXPECT_EQ(m.aig_and(x, f), f);
  EXPECT_EQ(m.aig_and(x, aig_not(x)), f);
  EXPECT_EQ(m.aig_and(aig_not(x), x), f);
  EXPECT_EQ(m.aig_and(a, aig_not(a)), f);
  EXPECT_EQ(m.aig_and(aig_not(a), a), f);
  // Index 0 stands for the constant true, so real variables start at 1.
  EXPECT_EQ(m.aig_var(0), t);
  EXPECT_EQ(m.aig_var(3), z);
  EXPECT_EQ(aig_var_index(z), 3);
}

TEST(AigManagerIds, FirstVariableHasIdTwo)
{
  AigManager m;
  EXPECT_EQ(aig_id(m.aig_true()), 1u);
  EXPECT_EQ(m.get_next_id(), 2u);
  // Ids follow the order of creation, not the index: variable 7 gets id 2 because it is the first
  // node after the constant.
  AigLit v = m.aig_var(7);
  EXPECT_EQ(aig_id(v), 2u);
  EXPECT_FALSE(aig_is_and(v));
}

TEST_F(AigTest, TwoLevelRules)
{
  AigLit xy = m.aig_and(x, y);
  AigLit xny = m.aig_and(x, aig_not(y));
  uint64_t nodes = m.num_nodes();
  // Resolution.
  EXPECT_EQ(m.aig_and(aig_not(xy), aig_not(xny)), aig_not(x));
  EXPECT_EQ(m.num_nodes(), nodes);
  // Idempotence and subsumption.
  EXPECT_EQ(m.aig_and(xy, x), xy);
  EXPECT_EQ(m.aig_and(y, xy), xy);
  AigLit nxz = m.aig_and(aig_not(x), z);
  // Building nxz added a node, so the count is taken again. As xy already implies x, not(not x AND
  // z) holds whenever xy does, and the conjunction is xy itself without a new node.
  nodes = m.num_nodes();
  EXPECT_EQ(m.aig_and(xy, aig_not(nxz)), xy);
  EXPECT_EQ(m.aig_and(aig_not(nxz), xy), xy);
  EXPECT_EQ(m.num_nodes(), nodes);
  // Contradictions between two conjunctions.
  EXPECT_EQ(m.aig_and(xy, xny), m.aig_false());
  EXPECT_EQ(m.aig_and(xy, aig_not(m.aig_and(x, aig_not(z)))), m.aig_and(xy, z));  // substitution
  // Substitution: not(x AND y) AND y becomes not x AND y.
  EXPECT_EQ(m.aig_and(aig_not(xy), y), m.aig_and(aig_not(x), y));
}

TEST_F(AigTest, ComponentsOfLiterals)
{
  AigLit a = m.aig_and(x, aig_not(y));
  AigComponents c = AigManager::aig_get_components(aig_not(a));
  EXPECT_TRUE(c.sign);
  EXPECT_EQ(c.node, a);
  EXPECT_EQ(c.left, x);
  EXPECT_FALSE(c.left_sign);
  EXPECT_EQ(c.right, aig_not(y));
  EXPECT_EQ(c.right_node, y);
  EXPECT_TRUE(c.right_sign);
  AigComponents v = AigManager::aig_get_components(aig_not(x));
  EXPECT_EQ(v.left, aig_not(x));
  EXPECT_EQ(v.left_node, x);
  EXPECT_TRUE(v.left_sign);
  // A variable has no children: the left fields describe the literal itself, and 0 marks the right
  // side as absent.
  EXPECT_EQ(v.right, 0u);
  EXPECT_EQ(v.right_node, 0u);
}

TEST_F(AigTest, Printing)
{
  EXPECT_EQ(AigManager::aig2str(m.aig_false()), "(not v0)");
  EXPECT_EQ(AigManager::aig2str(m.aig_true()), "v0");
  EXPECT_EQ(AigManager::aig2str(aig_not(m.aig_and(x, y))), "(not (and v1 v2))");
  AigLit s = m.aig_and(m.aig_and(x, y), aig_not(m.aig_and(x, z)));
  // Simplified to (not z) AND (x AND y), the older child on the left.
  EXPECT_EQ(AigManager::aig2str(s), "(and (not v3) (and v1 v2))");

  std::ostringstream one;
  // The writer renumbers the cone from 1, so variable 5 comes out as literal 2. The header gives
  // the highest variable, inputs, latches, outputs and AND gates; odd literals are complements, as
  // with output 7 for the negated gate 6.
  AigManager::aig2aiger(m.aig_var(5), one);
  EXPECT_EQ(one.str(), "aag 1 1 0 1 0\n2\n2\n");
  std::ostringstream two;
  AigManager::aig2aiger(aig_not(m.aig_and(x, y)), two);
  EXPECT_EQ(two.str(), "aag 3 2 0 1 1\n2\n4\n7\n6 4 2\n");
  std::ostringstream shared;
  AigManager::aig2aiger(m.aig_and(m.aig_and(x, y), aig_not(m.aig_and(y, z))), shared);
  EXPECT_EQ(shared.str(), "aag 5 3 0 1 2\n2\n4\n8\n10\n6 4 2\n10 9 6\n");
}

TEST_F(AigTest, PrintingDeepFormulasNeedsNoStack)
{
  AigLit a = x;
  // Alternating y and z keeps the formula growing: the same variable twice in a row would be
  // dropped by the idempotence rule.
  for (int i = 0; i < 100000; i++) a = m.aig_and(a, m.aig_var(2 + (i % 2)));
  std::string s = AigManager::aig2str(a);
  EXPECT_EQ(s.substr(0, 24), "(and v3 (and v2 (and v3 ");
  // Each level adds nine characters, its brackets, operator and variable, and the innermost
  // operand v1 adds the last two.
  EXPECT_EQ(s.size(), 100000 * std::string("(and v2 )").size() + 2);
  std::ostringstream o;
  AigManager::aig2aiger(a, o);
  EXPECT_EQ(o.str().substr(0, 24), "aag 100003 3 0 1 100000\n");
}

TEST_F(AigTest, SubstitutionIntoAnotherManager)
{
  AigLit f = m.aig_and(aig_not(m.aig_and(x, y)), m.aig_and(z, aig_not(x)));
  AigManager other;
  std::unordered_map<AigLit, AigLit> map;
  // With an empty map the variables go to those of the same index in the other manager, and the
  // map is filled with an entry for each node of the cone.
  AigLit g = other.apply_subst(aig_not(f), map);
  EXPECT_EQ(truth6(g), truth6(aig_not(f)));
  for (AigLit n : pelkor_test::cone(f)) EXPECT_EQ(map.count(n), 1u) << aig_id(n);
  // The map is a cache: a second call adds nothing.
  uint64_t nodes = other.num_nodes();
  EXPECT_EQ(other.apply_subst(f, map), aig_not(g));
  EXPECT_EQ(other.num_nodes(), nodes);
  // A substitution: y replaced by not z, in the same manager.
  std::unordered_map<AigLit, AigLit> sub{{y, aig_not(z)}};
  // An entry present beforehand is taken as the node's image, which is how the same cache serves
  // as a substitution.
  AigLit h = m.apply_subst(m.aig_and(x, y), sub);
  EXPECT_EQ(h, m.aig_and(x, aig_not(z)));
}

TEST(AigManagerStore, GrowsAndFindsEveryNode)
{
  AigManager m;
  AigList vars, ands;
  for (int i = 1; i <= 3000; i++) vars.push_back(m.aig_var(i));
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; i++) {
    // The lowest bit of a literal is its sign, so the exclusive or complements it at random. The
    // unsimplified constructor is used so that equal or opposite operands still give an AND node.
    AigLit a = vars[rng() % vars.size()] ^ (rng() & 1), b = vars[rng() % vars.size()] ^ (rng() & 1);
    ands.push_back(m.aig_nosimpl_and(a, b));
  }
  uint64_t nodes = m.num_nodes();
  for (int i = 1; i <= 3000; i++) EXPECT_EQ(m.aig_var(i), vars[i - 1]);
  for (AigLit a : ands) EXPECT_EQ(m.aig_nosimpl_and(aig_left(a), aig_right(a)), a);
  EXPECT_EQ(m.num_nodes(), nodes);
  // The iterator visits each AND node once and nothing else.
  std::unordered_set<AigLit> seen;
  for (auto it = m.ands_begin(); it != m.ands_end(); ++it) {
    EXPECT_TRUE(aig_is_and(*it));
    EXPECT_TRUE(seen.insert(*it).second);
  }
  // The 3001 other nodes are the 3000 variables and the constant.
  EXPECT_EQ(seen.size(), nodes - 3001);
}

TEST(AigMaps, IdMapAndSeenMap)
{
  AigManager m;
  AigLit a = m.aig_var(1);
  AigIdMap<int> map;
  EXPECT_EQ(map[a], 0);  // a read extends the vector
  // The vector reaches just up to the id that was read: id 2 gives three entries.
  EXPECT_EQ(map.data.size(), aig_id(a) + 1);
  // Entries belong to the node, not the literal, so a value written through the complement is read
  // back through the plain form.
  map[aig_not(a)] = 4;
  EXPECT_EQ(map[a], 4);

  AigManager::SeenMap seen;
  AigLit b = m.aig_var(2), c = m.aig_and(a, b);
  seen.set(a, 1);
  seen.set(a, 3);  // already marked: not listed again
  seen.set(aig_not(c), 2);
  EXPECT_EQ(seen.touched, (AigList{a, c}));
  EXPECT_EQ(seen.get(c), 2);
  seen.clear();
  EXPECT_EQ(seen.get(a), 0);
  EXPECT_EQ(seen.get(c), 0);
  EXPECT_TRUE(seen.touched.empty());
  EXPECT_TRUE(aig_lt(a, c));
  EXPECT_TRUE(AigManager::RevAigId_lt()(c, a));
}

// Random formulas: each node's table computed here from its operands'
// tables, with no simplification, must be the table of what aig_and gave.
TEST(AigRandom, FormulasKeepTheirTruthTables)
{
  static const uint64_t kVar[6] = {0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
                                   0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; round++) {
    AigManager m;
    std::vector<std::pair<AigLit, uint64_t>> pool{{m.aig_true(), ~0ULL}};
    // Runs from 2 to 6, and 6 is the limit, as kVar has a table for six variables.
    int nvars = 2 + round % 5;
    for (int i = 1; i <= nvars; i++) pool.push_back({m.aig_var(i), kVar[i - 1]});
    for (int step = 0; step < 300; step++) {
      auto pick = [&]() {
        auto [lit, t] = pool[rng() % pool.size()];
        // Literal and table must be complemented together, or the pair no longer describes one
        // function.
        if (rng() & 1) return std::make_pair(aig_not(lit), ~t);
        return std::make_pair(lit, t);
      };
      auto [a, ta] = pick();
      auto [b, tb] = pick();
      AigLit r = m.aig_and(a, b);
      uint64_t t = ta & tb;
      ASSERT_EQ(truth6(r), t) << "round " << round << " step " << step;
      // Results go back into the pool, so later steps combine ever deeper formulas, constants
      // included.
      pool.push_back({r, t});
    }
  }
}

}  // namespace
