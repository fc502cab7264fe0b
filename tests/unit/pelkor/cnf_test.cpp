// CNF conversion and cut enumeration: the edge cases of both conversions,
// the cut operations, the cover table against truth tables, and both
// conversions solved through the backend against AIG evaluation, on random
// AIGs and on next-state cones of the competition files.
#include "pelkor/cnf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "pelkor/cnfmap.h"
#include "pelkor/model.h"
#include "pelkor/rimsatsolver.h"
#include "pelkor_test_util.h"
#include "support/hwmcc_files.h"

using namespace pelkor;
typedef AigManager::Cut Cut;

namespace {

// A sink that records what it is given.
class Recorder : public CnfSink {
 public:
  int32_t new_var() override { return ++vars; }
  void add_clause(const std::vector<SatLit> &c) override { clauses.push_back(c); }
  void set_frozen(int32_t v, bool f) override
  {
    if (f)
      frozen.insert(v);
    else
      frozen.erase(v);
  }
  int32_t vars = 0;
  std::vector<std::vector<SatLit>> clauses;
  std::set<int32_t> frozen;
};

typedef std::vector<std::vector<SatLit>> ClauseList;

TEST(CnfConv, NewConverterAndConstants)
{
  for (bool simple : {true, false}) {
    AigManager m;
    Recorder r;
    CnfConv c(&m, &r, simple, true);
    EXPECT_EQ(r.vars, 1);
    EXPECT_EQ(r.clauses, (ClauseList{{1}}));
    EXPECT_TRUE(r.frozen.empty());  // the constant's variable is not frozen
    EXPECT_EQ(c.clausify(m.aig_true()), 1);
    EXPECT_EQ(c.clausify(m.aig_false()), -1);
    EXPECT_EQ(r.vars, 1);
    EXPECT_EQ(r.clauses.size(), 1u);
    // A variable: one variable, no clause.
    AigLit x = m.aig_var(1);
    EXPECT_EQ(c.clausify(aig_not(x)), -2);
    EXPECT_EQ(r.vars, 2);
    EXPECT_EQ(r.clauses.size(), 1u);
    EXPECT_EQ(c.lookup(x), 2);
    EXPECT_EQ(c.lookup(m.aig_var(2)), satLit_Undef);
  }
}

TEST(CnfConv, CollapsingConversionOfOneConjunction)
{
  AigManager m;
  AigLit x = m.aig_var(1), y = m.aig_var(2);
  AigLit n = m.aig_and(x, y);
  Recorder r;
  CnfConv c(&m, &r, true, false);
  EXPECT_EQ(c.clausify(n), 4);
  EXPECT_EQ(c.lookup(x), 2);
  EXPECT_EQ(c.lookup(y), 3);
  EXPECT_EQ(r.clauses, (ClauseList{{1}, {-4, 3}, {-4, 2}, {4, -3, -2}}));
  // Again, and the complement: nothing new.
  EXPECT_EQ(c.clausify(n), 4);
  EXPECT_EQ(c.clausify(aig_not(n)), -4);
  EXPECT_EQ(r.clauses.size(), 4u);
  EXPECT_EQ(r.vars, 4);
}

TEST(CnfConv, CollapsingMergesSingleFanoutTrees)
{
  AigManager m;
  AigLit x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3), w = m.aig_var(4);
  AigLit xy = m.aig_and(x, y);
  // (x AND y) AND z: one variable for the whole conjunction.
  {
    Recorder r;
    CnfConv c(&m, &r, true, false);
    c.clausify(m.aig_and(xy, z));
    EXPECT_EQ(r.vars, 1 + 3 + 1);
    EXPECT_EQ(r.clauses.size(), 1 + 3 + 1u);
    EXPECT_EQ(r.clauses.back().size(), 4u);
  }
  // Complemented: not(x AND y) AND z gives x AND y its own variable.
  {
    Recorder r;
    CnfConv c(&m, &r, true, false);
    c.clausify(m.aig_and(aig_not(xy), z));
    EXPECT_EQ(r.vars, 1 + 3 + 2);
    EXPECT_NE(c.lookup(xy), satLit_Undef);
  }
  // Shared in the cone: ((x AND y) AND z) AND ((x AND y) AND w).
  {
    Recorder r;
    CnfConv c(&m, &r, true, false);
    AigLit root = m.aig_and(m.aig_and(xy, z), m.aig_and(xy, w));
    ASSERT_TRUE(aig_is_and(root));
    c.clausify(root);
    EXPECT_NE(c.lookup(xy), satLit_Undef);
    EXPECT_EQ(r.vars, 1 + 4 + 2);
  }
}

TEST(CnfConv, FreezingLabelsAndGc)
{
  for (bool simple : {true, false}) {
    SCOPED_TRACE(simple ? "simple" : "cuts");
    AigManager m;
    AigLit x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
    AigLit a = m.aig_and(m.aig_and(x, aig_not(y)), aig_not(m.aig_and(y, z)));
    Recorder r;
    CnfConv c(&m, &r, simple, true);
    SatLit la = c.clausify(a);
    // Every variable of the conversion is frozen, the constant's not.
    EXPECT_EQ(static_cast<int>(r.frozen.size()), r.vars - 1);
    EXPECT_EQ(r.frozen.count(1), 0u);
    std::vector<SatLit> before;
    for (AigLit l : {x, y, z, a}) before.push_back(c.lookup(l));
    c.gc();
    for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(c.lookup(std::vector<AigLit>{x, y, z, a}[i]), before[i]);
    EXPECT_EQ(c.clausify(a), la);
    // A given label makes the node a leaf of later conversions.
    AigLit b = m.aig_and(y, z);
    size_t clauses = r.clauses.size();
    c.set_label(aig_not(b), 77);
    EXPECT_EQ(c.clausify(b), 77);
    EXPECT_EQ(c.clausify(aig_not(b)), -77);
    EXPECT_EQ(r.clauses.size(), clauses);
    AigLit top = m.aig_and(b, m.aig_var(4));
    c.clausify(top);
    bool uses = false;
    for (size_t i = clauses; i < r.clauses.size(); i++)
      for (SatLit l : r.clauses[i]) uses |= std::abs(l) == 77;
    EXPECT_TRUE(uses);
  }
}

TEST(CnfConv, CutBasedConversionOfOneConjunction)
{
  AigManager m;
  AigLit x = m.aig_var(1), y = m.aig_var(2);
  AigLit n = m.aig_and(x, y);
  Recorder r;
  CnfConv c(&m, &r, false, false);
  EXPECT_EQ(c.clausify(n), 2);
  // The cut {y, x}: y (the younger) is variable 0; covers of 0x7777 (not
  // n) then 0x8888 (n).
  const AigManager::SopCovers &covers = AigManager::shared_sop_covers();
  EXPECT_EQ(covers[0x8888], (std::vector<uint8_t>{27 * 1 + 9 * 1 + 3 * 2 + 2}));
  ASSERT_EQ(covers[0x7777].size(), 2u);
  const SatLit lx = c.lookup(x), ly = c.lookup(y);
  EXPECT_EQ(std::set<SatLit>({lx, ly}), std::set<SatLit>({3, 4}));
  ClauseList expect{{1}};
  for (uint8_t g : covers[0x7777]) {
    int d0 = g / 27, d1 = (g / 9) % 3;
    std::vector<SatLit> cl{-2};
    if (d1 != 2) cl.push_back(d1 == 1 ? -lx : lx);
    if (d0 != 2) cl.push_back(d0 == 1 ? -ly : ly);
    expect.push_back(cl);
  }
  expect.push_back({2, -lx, -ly});
  EXPECT_EQ(r.clauses, expect);
  EXPECT_EQ(r.vars, 4);
}

// A sink for the traversals alone: labels by hand.
struct LabelSink {
  std::set<AigLit> labelled;
  bool has_label(AigLit n) { return labelled.count(aig_regular(n)) != 0; }
};

TEST(CutEnumeration, CutsOfSmallGraphs)
{
  AigManager m;
  AigLit x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
  AigLit xy = m.aig_and(x, y), xz = m.aig_and(x, z);
  AigLit root = m.aig_and(xy, xz);
  LabelSink sink;
  AigManager::CnfData d = AigManager::new_CnfData();
  m.find_parents(d->stack, root, d->parents, d->seen, sink);
  m.find_cuts(d->stack, root, d->cuts, d->parents, 0, true, d->seen, sink);
  const AigManager::CutList &c_xy = d->cuts[xy];
  ASSERT_EQ(c_xy.size(), 2u);
  EXPECT_EQ(c_xy[0].size, 1);
  EXPECT_EQ(c_xy[0].leaves[0], xy);
  EXPECT_EQ(c_xy[0].truth, 0xAAAA);
  EXPECT_EQ(c_xy[1].size, 2);
  EXPECT_EQ(c_xy[1].leaves[0], y);
  EXPECT_EQ(c_xy[1].leaves[1], x);
  EXPECT_EQ(c_xy[1].truth, 0x8888);
  // {y, x} with {z, x}: {z, y, x}.
  bool three = false;
  for (const Cut &c : d->cuts[root])
    if (c.size == 3 && !aig_is_and(c.leaves[0]) && !aig_is_and(c.leaves[1])) {
      three = true;
      EXPECT_EQ(c.leaves[0], z);
      EXPECT_EQ(c.leaves[1], y);
      EXPECT_EQ(c.leaves[2], x);
      // x AND y AND z over (z, y, x) as variables 2, 1, 0.
      EXPECT_EQ(c.truth, 0x0AAAA & 0xCCCC & 0xF0F0);
    }
  EXPECT_TRUE(three);
  AigManager::delete_CnfData(d);
}

Cut cut_of(std::vector<AigLit> leaves)
{
  std::sort(leaves.begin(), leaves.end(), AigManager::RevAigId_lt());
  Cut c = AigManager::empty_cut();
  c.size = static_cast<int16_t>(leaves.size());
  c.signature = 0;
  for (size_t i = 0; i < leaves.size(); i++) {
    c.leaves[i] = leaves[i];
    c.signature |= 1u << (aig_id(leaves[i]) % 32);
  }
  return c;
}

TEST(CutEnumeration, MergeFilterTruthAndSupport)
{
  AigManager m;
  std::vector<AigLit> v;
  for (int i = 1; i <= 6; i++) v.push_back(m.aig_var(i));
  Cut out;
  // Five leaves do not merge; a 4-leaf cut with a subset gives itself.
  EXPECT_FALSE(AigManager::merge_cuts(cut_of({v[0], v[1], v[2]}), cut_of({v[3], v[4]}), out));
  EXPECT_TRUE(AigManager::merge_cuts(cut_of({v[0], v[1], v[2], v[3]}), cut_of({v[1], v[3]}), out));
  EXPECT_EQ(out.size, 4);
  EXPECT_FALSE(AigManager::merge_cuts(cut_of({v[0], v[1], v[2], v[3]}), cut_of({v[1], v[4]}), out));
  EXPECT_TRUE(AigManager::merge_cuts(cut_of({v[0], v[1], v[2], v[3]}), cut_of({v[3], v[2], v[1], v[0]}), out));
  EXPECT_TRUE(AigManager::merge_cuts(cut_of({v[0], v[2]}), cut_of({v[1], v[2]}), out));
  EXPECT_EQ(out.size, 3);
  EXPECT_EQ(out.leaves[0], v[2]);
  EXPECT_EQ(out.leaves[2], v[0]);
  // Dominance: a subset removes its supersets; a superset is dominated.
  std::vector<Cut> list{cut_of({v[0], v[1], v[2]}), cut_of({v[3], v[4]}), cut_of({v[0], v[1], v[5]})};
  EXPECT_FALSE(AigManager::filter_cut(cut_of({v[0], v[1]}), list));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].leaves[0], v[4]);
  EXPECT_TRUE(AigManager::filter_cut(cut_of({v[3], v[4], v[5]}), list));
  EXPECT_TRUE(AigManager::filter_cut(cut_of({v[3], v[4]}), list));  // equal cuts
  // Truth table of AND of (a = x0 over {v2}) and (not b = not v1 over {v1})
  // stretched over {v2, v1}: variable 0 is v2... leaves in decreasing id.
  Cut a = AigManager::trivial_cut(v[2]), b = AigManager::trivial_cut(v[1]);
  Cut ab = cut_of({v[1], v[2]});
  EXPECT_EQ(AigManager::cut_compute_truth_table(ab, a, false, b, true), 0xAAAA & 0x3333);
  EXPECT_EQ(AigManager::cut_compute_truth_table(ab, a, true, b, false), 0x5555 & 0xCCCC);
  // Support: x0 AND x2 over four leaves loses leaves 1 and 3.
  Cut s = cut_of({v[0], v[1], v[2], v[3]});
  s.truth = 0xAAAA & 0xF0F0;
  AigLit keep0 = s.leaves[0], keep2 = s.leaves[2];
  EXPECT_TRUE(AigManager::cut_minimize_support(s, true));
  EXPECT_EQ(s.size, 2);
  EXPECT_EQ(s.leaves[0], keep0);
  EXPECT_EQ(s.leaves[1], keep2);
  EXPECT_EQ(s.truth, 0x8888);
  EXPECT_FALSE(AigManager::cut_minimize_support(s, true));  // nothing to drop
  Cut k = cut_of({v[0], v[1]});
  k.truth = 0;
  EXPECT_FALSE(AigManager::cut_minimize_support(k, false));
  EXPECT_TRUE(AigManager::cut_minimize_support(k, true));
  EXPECT_EQ(k.size, 0);
  EXPECT_EQ(k.truth, 0);
}

// Fanout counts: b AND c with b = a AND z, c = a AND w, a = x AND y.
TEST(CutEnumeration, FanoutCounts)
{
  AigManager m;
  AigLit x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3), w = m.aig_var(4);
  AigLit a = m.aig_and(x, y), b = m.aig_and(a, z), c = m.aig_and(a, w);
  AigLit root = m.aig_and(b, c);
  LabelSink sink;
  AigManager::CnfData d = AigManager::new_CnfData();
  d->parents[x] = 99;  // stale entries are rewritten
  m.find_parents(d->stack, root, d->parents, d->seen, sink);
  EXPECT_EQ(d->parents[a], 2);
  for (AigLit n : {b, c, x, y, z, w}) EXPECT_EQ(d->parents[n], 1);
  EXPECT_EQ(d->parents[root], 0);
  // With a labelled, its children are outside the counted cone.
  d->reset(m.get_next_id(), false);
  d->parents[x] = 99;
  sink.labelled.insert(a);
  m.find_parents(d->stack, root, d->parents, d->seen, sink);
  EXPECT_EQ(d->parents[a], 2);
  EXPECT_EQ(d->parents[x], 99);
  AigManager::delete_CnfData(d);
}

TEST(CutEnumeration, ListsStayBoundedAndLabelledNodesAreLeaves)
{
  // Layers of conjunctions over overlapping neighbours: many cuts per node.
  AigManager m;
  std::mt19937 rng(4);
  std::vector<AigLit> layer;
  for (int i = 1; i <= 12; i++) layer.push_back(m.aig_var(i));
  while (layer.size() > 1) {
    std::vector<AigLit> next;
    for (size_t i = 0; i + 1 < layer.size(); i++)
      next.push_back(m.aig_and(layer[i] ^ (rng() & 1), layer[i + 1] ^ (rng() & 1)));
    layer.swap(next);
  }
  AigLit root = layer[0];
  LabelSink sink;
  AigManager::CnfData d = AigManager::new_CnfData();
  m.find_parents(d->stack, root, d->parents, d->seen, sink);
  m.find_cuts(d->stack, root, d->cuts, d->parents, 0, true, d->seen, sink);
  int full = 0;
  for (AigLit n : pelkor_test::cone(root)) {
    if (!aig_is_and(n)) continue;
    const AigManager::CutList &list = d->cuts[n];
    ASSERT_LE(list.size(), 10u);
    full += list.size() == 10;
    for (const Cut &c : list) {
      ASSERT_LE(c.size, 4);
      // The cut's table is n's function over its leaves.
      std::vector<AigLit> leaves(c.leaves, c.leaves + c.size);
      for (int mt = 0; mt < 16; mt++) {
        std::unordered_map<AigLit, bool> val;
        for (int i = 0; i < c.size; i++) val[leaves[i]] = (mt >> i) & 1;
        // Evaluate n with the leaves fixed (no other input matters).
        // Variables below the leaves get false: they cannot matter when
        // the leaves cut n off from them.
        std::unordered_map<uint64_t, bool> v;
        for (AigLit k : pelkor_test::cone(n)) {
          auto it = val.find(k);
          if (it != val.end()) {
            v[aig_id(k)] = it->second;
          } else if (aig_is_and(k)) {
            AigLit l = aig_left(k), r = aig_right(k);
            v[aig_id(k)] = (v[aig_id(l)] != aig_sign(l)) && (v[aig_id(r)] != aig_sign(r));
          } else {
            v[aig_id(k)] = aig_var_index(k) == 0;
          }
        }
        ASSERT_EQ(v[aig_id(n)], ((c.truth >> mt) & 1) != 0) << "node " << aig_id(n);
      }
    }
  }
  EXPECT_GT(full, 0);
  // A labelled AND node keeps only its trivial cut and is never mapped.
  d->reset(m.get_next_id(), false);
  AigLit mid = aig_regular(aig_left(root));
  if (aig_is_and(mid)) {
    sink.labelled.insert(mid);
    m.find_parents(d->stack, root, d->parents, d->seen, sink);
    m.find_cuts(d->stack, root, d->cuts, d->parents, 0, true, d->seen, sink);
    EXPECT_EQ(d->cuts[mid].size(), 1u);
    const AigManager::SopCovers &covers = AigManager::shared_sop_covers();
    m.compute_best_cuts(d->stack, root, d->cuts, d->parents, covers, d->area, d->seen, sink);
    AigList mapped;
    m.get_nodes_in_mapping(d->stack, root, d->cuts, d->parents, mapped, d->seen, sink);
    EXPECT_EQ(std::count(mapped.begin(), mapped.end(), mid), 0);
    EXPECT_EQ(mapped.front(), aig_regular(root));
    EXPECT_TRUE(std::is_sorted(mapped.begin(), mapped.end(), AigManager::RevAigId_lt()));
  }
  // Everything labelled: nothing mapped.
  d->reset(m.get_next_id(), false);
  for (AigLit n : pelkor_test::cone(root)) sink.labelled.insert(n);
  m.find_parents(d->stack, root, d->parents, d->seen, sink);
  m.find_cuts(d->stack, root, d->cuts, d->parents, 0, true, d->seen, sink);
  m.compute_best_cuts(d->stack, root, d->cuts, d->parents, AigManager::shared_sop_covers(), d->area, d->seen, sink);
  AigList mapped;
  m.get_nodes_in_mapping(d->stack, root, d->cuts, d->parents, mapped, d->seen, sink);
  EXPECT_TRUE(mapped.empty());
  AigManager::delete_CnfData(d);
}

TEST(CoverTable, EveryCoverIsAnIrredundantCoverOfItsFunction)
{
  const AigManager::SopCovers &covers = AigManager::shared_sop_covers();
  ASSERT_EQ(covers.size(), 65536u);
  EXPECT_TRUE(covers[0].empty());
  EXPECT_EQ(covers[0xFFFF], (std::vector<uint8_t>{80}));
  // The function of each cube code, from its digits.
  std::vector<uint16_t> cube(81);
  static const uint16_t kVar[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
  for (int g = 0; g < 81; g++) {
    uint16_t t = 0xFFFF;
    int digits[4] = {g / 27, (g / 9) % 3, (g / 3) % 3, g % 3};
    for (int v = 0; v < 4; v++)
      if (digits[v] == 0)
        t &= static_cast<uint16_t>(~kVar[v]);
      else if (digits[v] == 1)
        t &= kVar[v];
    cube[g] = t;
  }
  size_t total = 0;
  for (uint32_t t = 0; t < 65536; t++) {
    uint16_t sum = 0;
    for (uint8_t g : covers[t]) {
      ASSERT_LT(g, 81);
      ASSERT_EQ(cube[g] & ~t, 0) << "a cube outside function " << t;
      sum |= cube[g];
    }
    ASSERT_EQ(sum, t) << t;
    // No cube can be dropped.
    for (size_t i = 0; i < covers[t].size(); i++) {
      uint16_t without = 0;
      for (size_t j = 0; j < covers[t].size(); j++)
        if (j != i) without |= cube[covers[t][j]];
      ASSERT_NE(without, t) << "redundant cube in cover of " << t;
    }
    total += covers[t].size();
  }
  // Parity of four variables needs its eight minterms.
  EXPECT_EQ(covers[0x6996].size(), 8u);
  EXPECT_LT(total, 65536u * 5);
}

// Both conversions into a solver: the root's literal equals the AIG's value
// under the inputs, and its negation is then unsatisfiable.
void check_conversion(AigManager &m, AigLit root, const AigList &inputs, std::mt19937 &rng, size_t exhaustive_upto)
{
  for (bool simple : {true, false}) {
    SCOPED_TRACE(simple ? "collapsing" : "cut-based");
    RimsatSolver s(false, false);
    CnfConv conv(&m, &s, simple, false);
    SatLit r = conv.clausify(root);
    std::vector<SatLit> in_lits;
    for (AigLit i : inputs) in_lits.push_back(conv.clausify(i));
    const bool exhaustive = inputs.size() <= exhaustive_upto;
    const uint64_t rounds = exhaustive ? (uint64_t(1) << inputs.size()) : 24;
    // The cone in id order, evaluated here per assignment.
    const AigList nodes = pelkor_test::cone(root);
    std::unordered_map<uint64_t, size_t> pos;
    for (size_t i = 0; i < nodes.size(); i++) pos[aig_id(nodes[i])] = i;
    std::unordered_map<int, size_t> input_pos;
    for (size_t i = 0; i < inputs.size(); i++) input_pos[aig_var_index(inputs[i])] = i;
    std::vector<std::pair<size_t, size_t>> kids(nodes.size());
    for (size_t i = 0; i < nodes.size(); i++)
      if (aig_is_and(nodes[i])) kids[i] = {pos.at(aig_id(aig_left(nodes[i]))), pos.at(aig_id(aig_right(nodes[i])))};
    std::vector<uint8_t> val(nodes.size());
    for (uint64_t k = 0; k < rounds; k++) {
      std::vector<bool> in(inputs.size());
      std::vector<SatLit> assumptions;
      for (size_t i = 0; i < inputs.size(); i++) {
        in[i] = exhaustive ? ((k >> i) & 1) : (rng() & 1);
        assumptions.push_back(in[i] ? in_lits[i] : -in_lits[i]);
      }
      for (size_t i = 0; i < nodes.size(); i++) {
        AigLit n = nodes[i];
        if (aig_is_and(n))
          val[i] = (val[kids[i].first] ^ aig_sign(aig_left(n))) & (val[kids[i].second] ^ aig_sign(aig_right(n)));
        else
          val[i] = aig_var_index(n) == 0 ? 1 : in[input_pos.at(aig_var_index(n))];
      }
      const bool expect = (val.back() ^ aig_sign(root)) != 0;
      ASSERT_TRUE(s.solve(assumptions));
      ASSERT_EQ(s.get_model_value(r), expect ? SatValue_True : SatValue_False) << "assignment " << k;
      assumptions.push_back(expect ? -r : r);
      ASSERT_FALSE(s.solve(assumptions)) << "assignment " << k;
    }
  }
}

TEST(CnfCrossCheck, RandomAigs)
{
  std::mt19937 rng(99);
  for (int round = 0; round < 16; round++) {
    AigManager m;
    const int nin = 2 + (round * 5) % 14;  // up to 15 inputs: random beyond 12
    AigList inputs, pool;
    for (int i = 1; i <= nin; i++) inputs.push_back(m.aig_var(i));
    pool = inputs;
    pool.push_back(m.aig_true());
    for (int i = 0; i < 60; i++)
      pool.push_back(m.aig_and(pool[rng() % pool.size()] ^ (rng() & 1), pool[rng() % pool.size()] ^ (rng() & 1)));
    AigLit root = pool.back() ^ (rng() & 1);
    check_conversion(m, root, inputs, rng, 12);
    // Two roots in one converter: the second reuses the first's labels.
    RimsatSolver s(false, false);
    CnfConv conv(&m, &s, round % 2 == 0, false);
    SatLit a = conv.clausify(pool[pool.size() - 2]);
    SatLit b = conv.clausify(pool.back());
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
  }
}

TEST(CnfCrossCheck, NextStateConesOfCompetitionFiles)
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  const bool sweep = std::getenv("QORVY_SWEEP") != nullptr;
  std::mt19937 rng(5);
  int cones = 0;
  for (const qorvy_test::HwmccFile &f : files) {
    pelkor_test::Record r(aiger_init());
    ASSERT_EQ(aiger_open_and_read_from_file(r.get(), f.path.c_str()), nullptr);
    if (!sweep && r->num_ands > 1000) continue;
    SCOPED_TRACE(f.path);
    Model model;
    ASSERT_TRUE(model.init_from_aiger(r.get()));
    const AigList &sv = model.statevars();
    const size_t picks = sweep ? 8 : 1;
    for (size_t k = 0; k < picks && k < sv.size(); k++) {
      AigLit next = model.next_value(sv[rng() % sv.size()]);
      // The cone's leaves: inputs and latches of the model.
      AigList leaves;
      for (AigLit n : pelkor_test::cone(next))
        if (!aig_is_and(n) && aig_var_index(n) != 0) leaves.push_back(n);
      check_conversion(*model.aig_manager, next, leaves, rng, sweep ? 12 : 6);
      cones++;
    }
  }
  EXPECT_GT(cones, 0);
}

}  // namespace
