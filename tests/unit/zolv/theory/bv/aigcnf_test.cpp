// The AIG clausifier's conversions to clauses and its framework: the shape
// of the Tseitin gates, incremental conversion and backtracking, the cut
// limits by cone size, pre-assigned proxies and theory equalities; and, for
// random graphs of up to 12 inputs, both conversions have exactly the
// graph's models (every input assignment propagated through the clauses,
// and cadical's verdict on the DIMACS text when it is installed).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "bv_driver.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/terms/aigcnf.h"
#include "zolv/theory/bv/aigwordclausifier.h"

namespace bv_test {
namespace {

using zolv::AigManager;
using zolv::bv::AigClauseSink;
using zolv::bv::AigWordClausifier;
typedef AigManager::Lit Lit;

std::vector<int> sorted(std::vector<int> c)
{
  std::sort(c.begin(), c.end());
  return c;
}

// The state that several conversions share. Each sink made by record() points into this object, so
// a later conversion finds the literals of the earlier ones and appends to the same clauses, and
// the object must outlive its sinks.
struct Conversion {
  RecordingSink sink;
  AigClauseSink::NodeLits lits;
  std::vector<std::uint64_t> backtrack;

  AigClauseSink record() { return AigClauseSink(nullptr, &sink, &lits, &backtrack); }
  int lit(Lit h)
  {
    // 0 means that the node has no literal, for instance because its gate was merged into the
    // parent's. A complemented handle gives the negated literal of its node.
    auto it = lits.find(h & ~std::uint64_t(1));
    if (it == lits.end()) return 0;
    return (h & 1) ? -it->second.value() : it->second.value();
  }
};

TEST(AigCnf, TseitinMergesUnsharedAndTrees)
{
  AigManager m;
  Lit a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3);
  Lit root = m.aig_and(a, m.aig_and(b, c));
  Conversion cv;
  AigClauseSink cs = cv.record();
  m.aig2cnf_tseitin(root, cs);
  // Three inputs and the root: b & c is used once and not complemented, so it gets no atom. The
  // root v becomes one gate with three inputs, a clause {-v, input} for each and {v, -a, -b, -c}
  // for the other direction.
  EXPECT_EQ(cv.sink.vars, 4);
  const int v = cs.root.value(), la = cv.lit(a), lb = cv.lit(b), lc = cv.lit(c);
  ASSERT_EQ(cv.sink.clauses.size(), 4u);
  std::vector<std::vector<int>> got;
  for (auto& cl : cv.sink.clauses) got.push_back(sorted(cl));
  std::sort(got.begin(), got.end());
  std::vector<std::vector<int>> want{sorted({-v, la}), sorted({-v, lb}), sorted({-v, lc}), sorted({v, -la, -lb, -lc})};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  // Again: nothing new, the same literal.
  AigClauseSink again = cv.record();
  m.aig2cnf_tseitin(root, again);
  EXPECT_EQ(cv.sink.clauses.size(), 4u);
  EXPECT_EQ(again.root, cs.root);
  // The complemented root is the negated literal.
  AigClauseSink neg = cv.record();
  m.aig2cnf_tseitin(AigManager::aig_not(root), neg);
  EXPECT_EQ(neg.root.value(), -v);
}

TEST(AigCnf, SharedNodesAndComplementedEdgesEndTheGate)
{
  AigManager m;
  Lit a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3), d = m.aig_var(4);
  // Two parents use this node, so it needs its own literal. n1 and n2 have one parent each but are
  // reached through complemented edges, and they cannot be folded into the root's gate either.
  Lit shared = m.aig_and(b, c);
  Lit n1 = m.aig_and(a, shared), n2 = m.aig_and(shared, d);
  Lit root = m.aig_and(AigManager::aig_not(n1), AigManager::aig_not(n2));
  Conversion cv;
  AigClauseSink cs = cv.record();
  m.aig2cnf_tseitin(root, cs);
  for (Lit n : {shared, n1, n2, root}) EXPECT_NE(cv.lit(n), 0);
  // An unshared, uncomplemented inner node merges into its parent.
  Lit inner = m.aig_and(a, d);
  Lit top = m.aig_and(inner, b);
  AigClauseSink ts = cv.record();
  const std::size_t before = cv.sink.clauses.size();
  m.aig2cnf_tseitin(top, ts);
  EXPECT_EQ(cv.lit(inner), 0);
  // The gate of a, d and b: three binary clauses and one long one. The inputs had their literals
  // already.
  EXPECT_EQ(cv.sink.clauses.size(), before + 4);
  // A pre-assigned root takes the given literal instead of a new atom.
  Conversion pre;
  // Starting at 100 keeps the atoms made here apart from the given literal -7.
  pre.sink.vars = 100;
  AigClauseSink ps = pre.record();
  ps.pre_node = root;
  ps.pre_lit = zolv::bv::BvLit(-7);
  m.aig2cnf_tseitin(root, ps);
  EXPECT_EQ(ps.root.value(), -7);
  EXPECT_EQ(pre.sink.vars, 107);  // a, b, c, d, shared, n1, n2
}

TEST(AigCnf, CutLimitsFollowTheConeSize)
{
  EXPECT_EQ(AigManager::cnf_cut_limit(100000), 10u);
  EXPECT_EQ(AigManager::cnf_cut_limit(100001), 8u);
  EXPECT_EQ(AigManager::cnf_cut_limit(500000), 8u);
  EXPECT_EQ(AigManager::cnf_cut_limit(500001), 5u);
  EXPECT_EQ(AigManager::cnf_cut_limit(1000001), 4u);
  for (std::size_t target : {std::size_t(100000), std::size_t(100001)}) {
    AigManager m;
    // A dense part with many cuts per node (a tree of xors) under a chain
    // that brings the cone to the size wanted.
    int next = 1;
    std::vector<Lit> level;
    for (int i = 0; i < 16; ++i) level.push_back(m.aig_var(next++));
    while (level.size() > 1) {
      std::vector<Lit> up;
      // Each xor adds three AND nodes, so 16 inputs give 15 * 3 gates and 61 nodes with the
      // variables.
      for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
        Lit x = level[i], y = level[i + 1];
        up.push_back(m.aig_and(AigManager::aig_not(m.aig_and(x, y)),
                               AigManager::aig_not(m.aig_and(AigManager::aig_not(x), AigManager::aig_not(y)))));
      }
      level = up;
    }
    Lit root = level[0];
    std::size_t size = static_cast<std::size_t>(m.num_nodes()) - 1;  // the constant node is outside the cone
    // A step adds one variable and one AND. From 61 the size stays odd, so 100001 is reached
    // exactly, while for 100000 the loop ends at 99999 and the extra gate below, over a variable
    // that already exists, adds the last node.
    while (size + 2 <= target) {
      root = m.aig_and(root, m.aig_var(next++));
      size += 2;
    }
    if (size < target) {
      root = m.aig_and(AigManager::aig_not(root), m.aig_var(next - 2));
      size += 1;
    }
    AigManager::ParentMap parents;
    std::vector<Lit> stack;
    AigManager::find_parents(stack, root, parents);
    // The map has an entry for each node of the cone, so its size confirms the count kept by hand.
    ASSERT_EQ(parents.size(), target);
    Conversion cv;
    cv.sink.keep = false;
    AigClauseSink cs = cv.record();
    m.aig2cnf_ls(root, cs);
    EXPECT_EQ(cs.cut_limit, target == 100000 ? 10u : 8u);
    EXPECT_EQ(cs.max_cuts, cs.cut_limit);
  }
}

// Unit propagation over the clauses with the inputs fixed; 1 true, 0
// false, -1 unknown, -2 conflict.
int propagate_root(const std::vector<std::vector<int>>& clauses, std::map<int, bool> value, int root)
{
  // value is a copy, so the caller's inputs are unchanged. Passes repeat until one adds no value.
  // With {-4, 1}, {-4, 2}, {4, -1, -2} and 1 and 2 true, the third clause has only 4 open and
  // makes it true, so root 4 gives 1 and root -4 gives 0.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& c : clauses) {
      int open = 0, last = 0;
      bool sat = false;
      for (int l : c) {
        auto it = value.find(std::abs(l));
        if (it == value.end()) {
          ++open;
          last = l;
        } else if (it->second == (l > 0)) {
          sat = true;
          break;
        }
      }
      if (sat) continue;
      if (open == 0) return -2;
      if (open == 1) {
        value[std::abs(last)] = last > 0;
        changed = true;
      }
    }
  }
  auto it = value.find(std::abs(root));
  if (it == value.end()) return -1;
  return it->second == (root > 0);
}

// The reference value, taken from the graph alone and not from any clause. in is indexed by
// variable, so element 0 is unused; the constant leaf with index 0 is true.
bool eval(Lit h, const std::vector<bool>& in)
{
  std::map<Lit, bool> val;
  std::vector<Lit> stack{h & ~std::uint64_t(1)};
  while (!stack.empty()) {
    Lit n = stack.back();
    if (val.count(n)) {
      stack.pop_back();
      continue;
    }
    const zolv::Aig_* x = AigManager::aig_node(n);
    if (!x->right) {
      int v = AigManager::aig_var_index(n);
      val[n] = v == 0 ? true : in[static_cast<std::size_t>(v)];
      stack.pop_back();
      continue;
    }
    Lit l = x->left & ~std::uint64_t(1), r = x->right & ~std::uint64_t(1);
    if (!val.count(l) || !val.count(r)) {
      if (!val.count(l)) stack.push_back(l);
      if (!val.count(r)) stack.push_back(r);
      continue;
    }
    val[n] = (val[l] != ((x->left & 1) != 0)) && (val[r] != ((x->right & 1) != 0));
    stack.pop_back();
  }
  return val[h & ~std::uint64_t(1)] != ((h & 1) != 0);
}

TEST(AigCnf, BothConversionsHaveExactlyTheModelsOfTheGraph)
{
  std::string cadical = zolv_test::find_program("cadical");
  std::mt19937 rng(zolv_test::sweep_seed(143));
  for (int g = 0; g < 40; ++g) {
    AigManager m;
    const int n = 2 + static_cast<int>(rng() % 11);
    std::vector<Lit> pool;
    for (int i = 1; i <= n; ++i) pool.push_back(m.aig_var(i));
    const int gates = 5 + static_cast<int>(rng() % 60);
    for (int k = 0; k < gates; ++k) {
      Lit x = pool[rng() % pool.size()] ^ (rng() & 1), y = pool[rng() % pool.size()] ^ (rng() & 1);
      Lit r = m.aig_and(x, y);
      // An AND such as x & !x folds to a constant, which is kept out of the pool so that it cannot
      // be picked as an operand or as the root.
      if (r != m.aig_true() && r != m.aig_false()) pool.push_back(r);
    }
    const Lit root = pool.back() ^ (rng() & 1);
    if (AigManager::aig_is_leaf(root)) continue;
    for (int mode = 0; mode < 2; ++mode) {
      Conversion cv;
      // Part of the cone converted first, as a later atom meets it.
      AigClauseSink first = cv.record();
      // This node may lie outside the root's cone; its clauses then stay in the same set and must
      // not exclude any input assignment.
      Lit inner = pool[pool.size() / 2];
      if (!AigManager::aig_is_leaf(inner)) {
        if (mode) m.aig2cnf_ls(inner, first); else m.aig2cnf_tseitin(inner, first);
      }
      AigClauseSink cs = cv.record();
      if (mode) m.aig2cnf_ls(root, cs); else m.aig2cnf_tseitin(root, cs);
      int models = 0, counted = 0;
      for (std::uint32_t a = 0; a < (1u << n); ++a) {
        std::vector<bool> in(static_cast<std::size_t>(n) + 1);
        std::map<int, bool> fixed;
        for (int i = 1; i <= n; ++i) {
          in[static_cast<std::size_t>(i)] = (a >> (i - 1)) & 1;
          // An input that no conversion reached has literal 0 and is left open. For a negative
          // literal the atom gets the opposite value, so that the literal itself has the input's
          // value.
          int l = cv.lit(m.aig_var(i));
          if (l) fixed[std::abs(l)] = (l > 0) == in[static_cast<std::size_t>(i)];
        }
        bool want = eval(root, in);
        // Propagation alone has to settle the root: an undecided root (-1) or a conflict (-2)
        // fails the comparison just as a wrong value does.
        int got = propagate_root(cv.sink.clauses, fixed, cs.root.value());
        ASSERT_EQ(got, want ? 1 : 0) << "graph " << g << " mode " << mode << " inputs " << a;
        models += want;
        counted += got == 1;
      }
      EXPECT_EQ(models, counted);
      if (cadical.empty()) continue;
      std::ostringstream dimacs;
      // Literals are moved one step toward zero, 5 to 4 and -5 to -4. That needs atoms numbered
      // from 2, since 0 ends a clause in DIMACS. The header counts one more clause for the root,
      // asserted as a unit at the end, so the text is satisfiable exactly when some input makes
      // the root true.
      dimacs << "p cnf " << cv.sink.vars + 2 << " " << cv.sink.clauses.size() + 1 << "\n";
      for (auto& c : cv.sink.clauses) {
        for (int l : c) dimacs << (l > 0 ? l - 1 : l + 1) << " ";
        dimacs << "0\n";
      }
      int r = cs.root.value();
      dimacs << (r > 0 ? r - 1 : r + 1) << " 0\n";
      std::vector<std::string> out = zolv_test::run_script(cadical, {"-q"}, dimacs.str());
      bool sat = std::find(out.begin(), out.end(), "s SATISFIABLE") != out.end();
      bool unsat = std::find(out.begin(), out.end(), "s UNSATISFIABLE") != out.end();
      ASSERT_TRUE(sat || unsat) << "cadical gave no verdict";
      EXPECT_EQ(sat, models > 0) << "graph " << g << " mode " << mode;
    }
  }
}

// ---------------------------------------------------------------------------
// The clausifier's framework

struct ClausifierFixture : ::testing::Test {
  TermManager tm;
  const Term* bv(const std::string& name, unsigned long w)
  {
    return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w)));
  }
};

TEST_F(ClausifierFixture, ConstantAtomsAddNoClause)
{
  for (bool synthesis : {false, true}) {
    AigWordClausifier c(&tm, synthesis);
    RecordingSink sink;
    sink.proxies = true;
    const Term* x = bv("x", 4);
    // Both atoms have constant circuits: x = x is true, and nothing is below 0 unsigned. A
    // constant result comes back as l_true or l_false, even with proxies on, and the sink gets no
    // clause.
    EXPECT_EQ(c.bit_blast(tm.make_equal(x, x), &sink), zolv::bv::l_true);
    EXPECT_EQ(c.bit_blast(tm.make_bv_ult(x, tm.make_bv_number(0, 4)), &sink), zolv::bv::l_false);
    EXPECT_TRUE(sink.clauses.empty());
  }
}

TEST_F(ClausifierFixture, ProxiesArePreassignedOrTiedByTwoClauses)
{
  AigWordClausifier c(&tm, false);
  RecordingSink sink;
  sink.proxies = true;
  const Term* x = bv("x", 1);
  const Term* y = bv("y", 1);
  const Term* a1 = tm.make_equal(x, y);
  // The root of this circuit has no literal yet, so it takes the proxy directly and needs no
  // clause to tie them.
  zolv::bv::BvLit p1 = c.bit_blast(a1, &sink);
  EXPECT_EQ(p1, sink.proxy_of[a1]);
  const std::size_t before = sink.clauses.size();
  // (bvcomp x y) = #b1 has the same circuit as (= x y).
  const Term* a2 = tm.make_equal(tm.make_bv_comp(x, y), tm.make_bv_number(1, 1));
  // The root node already carries p1 and cannot take p2 as well, so the two implications p1 -> p2
  // and p2 -> p1 make them equal.
  zolv::bv::BvLit p2 = c.bit_blast(a2, &sink);
  EXPECT_EQ(p2, sink.proxy_of[a2]);
  ASSERT_EQ(sink.clauses.size(), before + 2);
  EXPECT_EQ(sorted(sink.clauses[before]), sorted({-p1.value(), p2.value()}));
  EXPECT_EQ(sorted(sink.clauses[before + 1]), sorted({-p2.value(), p1.value()}));
}

TEST_F(ClausifierFixture, TheoryEqualities)
{
  AigWordClausifier c(&tm, false);
  RecordingSink sink;
  const Term* x = bv("x", 1);
  const Term* y = bv("y", 1);
  zolv::bv::BvLit lit = sink.new_atom();
  EXPECT_TRUE(c.bit_blast_theory_eq(lit, x, x, &sink));
  ASSERT_EQ(sink.clauses.size(), 1u);
  EXPECT_EQ(sink.clauses[0], std::vector<int>{lit.value()});
  // Different numerals cannot be equal: the call reports it by returning false and leaves the
  // clauses as they were, so the caller has to act on the result.
  EXPECT_FALSE(c.bit_blast_theory_eq(lit, tm.make_bv_number(0, 1), tm.make_bv_number(1, 1), &sink));
  EXPECT_EQ(sink.clauses.size(), 1u);
  zolv::bv::BvLit e = sink.new_atom();
  const int vars = sink.vars;
  EXPECT_TRUE(c.bit_blast_theory_eq(e, x, y, &sink));
  // The equality's root node took e (or -e): only the gate's inner nodes
  // and the two bits are new.
  zolv::bv::BvLits xb, yb;
  ASSERT_TRUE(c.get_bits(x, xb));
  ASSERT_TRUE(c.get_bits(y, yb));
  bool mentions = false;
  for (auto& cl : sink.clauses)
    for (int l : cl) mentions |= std::abs(l) == e.value();
  EXPECT_TRUE(mentions);
  EXPECT_GT(sink.vars, vars);
}

TEST_F(ClausifierFixture, BitsCacheTrailAndBacktracking)
{
  AigWordClausifier c(&tm, false);
  RecordingSink sink;
  const Term* x = bv("x", 4);
  const Term* y = bv("y", 4);
  const Term* sum = tm.make_bv_add(x, y);
  const Term* atom = tm.make_bv_ult(sum, x);
  // Set before the first conversion, so that popping it takes back every node literal made since.
  c.push_backtrack_point();
  zolv::bv::BvLit l1 = c.bit_blast(atom, &sink);
  const std::size_t clauses = sink.clauses.size();
  const std::uint64_t nodes = c.get_aig_manager().num_nodes();
  zolv::bv::BvLits bits;
  // The circuit of sum exists, yet get_bits answers false for it, while the variable x already has
  // a literal for each bit.
  EXPECT_FALSE(c.get_bits(sum, bits));
  ASSERT_TRUE(c.get_bits(x, bits));
  for (auto b : bits) EXPECT_NE(b, zolv::bv::l_undef);
  // Blasting again: no node, no clause, the same literal.
  EXPECT_EQ(c.bit_blast(atom, &sink), l1);
  EXPECT_EQ(sink.clauses.size(), clauses);
  EXPECT_EQ(c.get_aig_manager().num_nodes(), nodes);
  // Popping the point drops the literals, not the circuits.
  c.pop_backtrack_point();
  EXPECT_EQ(c.num_node_lits(), 0u);
  EXPECT_TRUE(c.is_cached(sum));
  // The cached circuits are converted again with new atoms, so the literal differs and the same
  // number of clauses is emitted a second time.
  zolv::bv::BvLit l2 = c.bit_blast(atom, &sink);
  EXPECT_NE(l2, l1);
  EXPECT_EQ(sink.clauses.size(), 2 * clauses);
  // Retracting the atom removes what came with it.
  c.retract_upto(atom);
  EXPECT_FALSE(c.is_cached(atom));
  EXPECT_FALSE(c.is_cached(sum));
  EXPECT_FALSE(c.is_cached(x));
  EXPECT_FALSE(c.is_cached(y));
  // A variable reached by no conversion has undefined bits.
  const Term* z = bv("z", 3);
  // Makes the bits of z known without giving them literals; make_bits then creates the atoms on
  // demand.
  c.notify_interface_term(z, &sink);
  ASSERT_TRUE(c.get_bits(z, bits));
  EXPECT_EQ(bits, zolv::bv::BvLits(3, zolv::bv::l_undef));
  ASSERT_TRUE(c.make_bits(z, bits, &sink));
  for (auto b : bits) EXPECT_NE(b, zolv::bv::l_undef);
}

TEST_F(ClausifierFixture, UnsupportedOperatorTermsAreRefusedAfterTheLogLine)
{
  AigWordClausifier c(&tm, false);
  zolv::Logger log;
  std::ostringstream out;
  log.set_out(&out);
  log.set_verbosity(1);
  log.enable_section("BV");
  c.set_logger(&log);
  RecordingSink sink;
  const Term* i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
  // The refused operator sits below an equality, so the exception has to come out of the blasting
  // of the atom's subterms.
  const Term* t = tm.make_int_to_bv(8, i);
  const Term* atom = tm.make_equal(t, bv("x", 8));
  EXPECT_THROW(c.bit_blast(atom, &sink), zolv::Exception);
  EXPECT_NE(out.str().find("BV:AIG Word clausifier - Trying to bitblast the unsuported term "), std::string::npos);
}

}  // namespace
}  // namespace bv_test
