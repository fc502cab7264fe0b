// The bdd_/add_ wrappers of the decision-diagram manager: constants, node
// access, the connectives against truth tables, reference counts of
// results, reported failures (with nothing left referenced) and the
// derived operations checked by other means than the code under test.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/utils/array.h"
#include "dd_env.h"
#include "kdd/kdd.h"
#include "kdd/kddOps.h"

namespace qorvy_test {
namespace {

class DdWrapperTest : public DdEnv {
 protected:
  // The minterm of the assignment over variables 0..n-1 (bit i: variable i).
  bdd_ptr minterm(unsigned long bits, int n)
  {
    bdd_ptr m = bdd_true(dd);
    for (int i = 0; i < n; ++i) {
      bdd_ptr lit = (bits >> i) & 1u ? bdd_dup(v(i)) : bdd_not(dd, v(i));
      bdd_and_accumulate(dd, &m, lit);
      bdd_free(dd, lit);
    }
    return m;
  }

  // f at the assignment, read through implication of its minterm (not by
  // walking f).
  bool holds_at(bdd_ptr f, unsigned long bits, int n)
  {
    bdd_ptr m = minterm(bits, n);
    const bool r = bdd_leq(dd, m, f) != 0;
    bdd_free(dd, m);
    return r;
  }

  // A function of n variables from its truth table (bit a of table: the
  // value at assignment a).
  bdd_ptr from_table(const std::vector<bool> &table, int n)
  {
    bdd_ptr f = bdd_false(dd);
    for (unsigned long a = 0; a < table.size(); ++a) {
      if (!table[a]) continue;
      bdd_ptr m = minterm(a, n);
      bdd_or_accumulate(dd, &f, m);
      bdd_free(dd, m);
    }
    return f;
  }

  bdd_ptr keep_add_to_bdd(add_ptr a)
  {
    keep(a);
    return add_to_bdd(dd, a);
  }

  std::vector<bool> random_table(int n, unsigned seed)
  {
    std::vector<bool> t(1ul << n);
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < t.size(); ++i) {
      x = x * 1103515245u + 12345u;
      t[i] = (x >> 16) & 1u;
    }
    return t;
  }
};

TEST_F(DdWrapperTest, ConstantsAndNegation)
{
  bdd_ptr t = keep(bdd_true(dd));
  bdd_ptr f = keep(bdd_false(dd));
  bdd_ptr nt = keep(bdd_not(dd, t));
  bdd_ptr nf = keep(bdd_not(dd, f));
  EXPECT_TRUE(bdd_is_false(dd, nt));
  EXPECT_TRUE(bdd_is_true(dd, nf));
  EXPECT_TRUE(bdd_isnot_true(dd, f));
  EXPECT_TRUE(bdd_isnot_false(dd, t));
  EXPECT_TRUE(bdd_isleaf(t) && bdd_isleaf(f));
  EXPECT_TRUE(bdd_iscomplement(dd, f));
  EXPECT_FALSE(bdd_iscomplement(dd, t));

  // The ADD leaves are the expression manager's nodes.
  add_ptr at = keep(add_true(dd));
  add_ptr af = keep(add_false(dd));
  add_ptr a0 = keep(add_zero(dd));
  add_ptr a1 = keep(add_one(dd));
  EXPECT_EQ(add_get_leaf(dd, at), T());
  EXPECT_EQ(add_get_leaf(dd, af), F());
  EXPECT_EQ(add_get_leaf(dd, a0), num(0));
  EXPECT_EQ(add_get_leaf(dd, a1), num(1));
  EXPECT_TRUE(add_is_true(dd, at) && add_is_false(dd, af) && add_is_zero(dd, a0) && add_is_one(dd, a1));
  // The BDD one is the TRUE leaf; the BDD zero is its complement, not FALSE.
  EXPECT_EQ(t, at);
  EXPECT_NE(f, af);
  add_ptr seven = keep(add_leaf(dd, num(7)));
  EXPECT_EQ(add_get_leaf(dd, seven), num(7));
}

TEST_F(DdWrapperTest, ChildrenOfConstantsAreErrors)
{
  bdd_ptr t = keep(bdd_true(dd));
  bdd_ptr f = keep(bdd_false(dd));
  struct Case {
    std::function<void()> call;
    const char *message;
  } cases[] = {
      {[&] { bdd_then(dd, t); }, "bdd_then: called on a constant bdd."},
      {[&] { bdd_else(dd, f); }, "bdd_else: called on a constant bdd."},
      {[&] { add_get_leaf(dd, v(0)); }, "add_get_leaf: not a leaf!"},
      {[&] { bdd_free(dd, nullptr); }, "bdd_free: dd_node = NULL"},
      {[&] { add_free(dd, nullptr); }, "add_free: dd_node = NULL"},
      {[&] { bdd_not(dd, nullptr); }, "bdd_not: result == NULL"},
      {[&] { bdd_ref_count(dd, reinterpret_cast<bdd_ptr>(1)); },
       "Could not make node regular, while getting ref-count."},
  };
  for (const Case &c : cases) {
    const size_t before = err().size();
    EXPECT_TRUE(fails(c.call)) << c.message;
    EXPECT_NE(err().substr(before).find(c.message), std::string::npos) << c.message;
  }
}

TEST_F(DdWrapperTest, ChildrenOfAComplementedHandleAreThoseOfItsNode)
{
  bdd_ptr x = v(0);
  bdd_ptr nx = keep(bdd_not(dd, x));
  EXPECT_EQ(bdd_then(dd, nx), bdd_then(dd, x));
  EXPECT_EQ(bdd_else(dd, nx), bdd_else(dd, x));
  // Neither child carries the handle's complement: x's node has then TRUE.
  EXPECT_TRUE(bdd_is_true(dd, bdd_then(dd, nx)));
  EXPECT_EQ(bdd_index(dd, nx), 0);
}

TEST_F(DdWrapperTest, OutOfRangeVariableIndicesAreRefusedBeforeThePackageIsAsked)
{
  for (int index : {0x7ffffffe, -1, 0x7fffffff}) {
    const size_t before = err().size();
    EXPECT_TRUE(fails([&] { add_new_var_with_index(dd, index); })) << index;
    EXPECT_NE(err().substr(before).find("Unable to allocate a new BDD variable, max. number exceeded"),
              std::string::npos);
    EXPECT_EQ(dd_get_size(dd), 0) << "no variable was made";
  }
  add_ptr last_ok = keep(add_new_var_with_index(dd, 3));
  EXPECT_EQ(add_index(dd, last_ok), 3);
  EXPECT_EQ(dd_get_size(dd), 4);
}

TEST_F(DdWrapperTest, ConnectivesMatchTheirTruthTables)
{
  bdd_ptr x = v(0), y = v(1);
  add_ptr ax = keep(bdd_to_add(dd, x)), ay = keep(bdd_to_add(dd, y));
  struct Case {
    const char *name;
    std::function<bdd_ptr()> make;
    bool (*expected)(bool, bool);
  } cases[] = {
      {"bdd_and", [&] { return bdd_and(dd, x, y); }, [](bool a, bool b) { return a && b; }},
      {"bdd_or", [&] { return bdd_or(dd, x, y); }, [](bool a, bool b) { return a || b; }},
      {"bdd_xor", [&] { return bdd_xor(dd, x, y); }, [](bool a, bool b) { return a != b; }},
      {"bdd_imply", [&] { return bdd_imply(dd, x, y); }, [](bool a, bool b) { return !a || b; }},
      {"bdd_iff", [&] { return bdd_iff(dd, x, y); }, [](bool a, bool b) { return a == b; }},
      {"bdd_ite", [&] { return bdd_ite(dd, x, y, keep(bdd_not(dd, y))); },
       [](bool a, bool b) { return a ? b : !b; }},
      {"add_and", [&] { return keep_add_to_bdd(add_and(dd, ax, ay)); }, [](bool a, bool b) { return a && b; }},
      {"add_or", [&] { return keep_add_to_bdd(add_or(dd, ax, ay)); }, [](bool a, bool b) { return a || b; }},
      {"add_xor", [&] { return keep_add_to_bdd(add_xor(dd, ax, ay)); }, [](bool a, bool b) { return a != b; }},
      {"add_iff", [&] { return keep_add_to_bdd(add_iff(dd, ax, ay)); }, [](bool a, bool b) { return a == b; }},
      {"add_implies", [&] { return keep_add_to_bdd(add_implies(dd, ax, ay)); },
       [](bool a, bool b) { return !a || b; }},
      // f xor not g, which is f iff g.
      {"add_xnor", [&] { return keep_add_to_bdd(add_xnor(dd, ax, ay)); }, [](bool a, bool b) { return a == b; }},
      {"add_not", [&] { return keep_add_to_bdd(add_not(dd, ax)); }, [](bool a, bool) { return !a; }},
      {"add_ifthenelse", [&] { return keep_add_to_bdd(add_ifthenelse(dd, ax, ay, ax)); },
       [](bool a, bool b) { return a && b; }},
  };
  for (const Case &c : cases) {
    bdd_ptr f = keep(c.make());
    for (unsigned long a = 0; a < 4; ++a) {
      EXPECT_EQ(holds_at(f, a, 2), c.expected(a & 1u, (a >> 1) & 1u)) << c.name << " at " << a;
    }
  }
}

TEST_F(DdWrapperTest, ResultsCarryExactlyOneReference)
{
  bdd_ptr x = v(0), y = v(1), z = v(2);
  add_ptr ax = keep(bdd_to_add(dd, x));
  // Fresh nodes that nothing else holds: the caller's reference is the
  // only one, and its release frees the node.
  struct Case {
    const char *name;
    std::function<bdd_ptr()> make;
  } cases[] = {
      {"bdd_and", [&] { return bdd_and(dd, x, y); }},
      {"bdd_or", [&] { return bdd_or(dd, y, z); }},
      {"bdd_xor", [&] { return bdd_xor(dd, x, z); }},
      {"bdd_iff", [&] { return bdd_iff(dd, y, z); }},
      {"bdd_imply", [&] { return bdd_imply(dd, x, z); }},
      {"add_not", [&] { return add_not(dd, ax); }},
      {"add_iff", [&] { return add_iff(dd, ax, ax); }},
      {"bdd_to_01_add", [&] { return bdd_to_01_add(dd, y); }},
  };
  for (const Case &c : cases) {
    bdd_ptr f = c.make();
    if (!bdd_isleaf(f)) {
      EXPECT_EQ(bdd_ref_count(dd, f), 1) << c.name;
    }
    bdd_free(dd, f);
  }
  // A constant is shared: dup adds one, free takes it again.
  bdd_ptr t = bdd_true(dd);
  const int before = bdd_ref_count(dd, t);
  bdd_ptr t2 = bdd_dup(t);
  EXPECT_EQ(bdd_ref_count(dd, t), before + 1);
  bdd_free(dd, t2);
  bdd_free(dd, t);
  for (bdd_ptr f : held) bdd_free(dd, f);
  held.clear();
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(DdWrapperTest, OneSparseSatisfyingCube)
{
  bdd_ptr x = v(0), w = v(1);  // x above w
  bdd_ptr nx = keep(bdd_not(dd, x));
  bdd_ptr x_or_w = keep(bdd_or(dd, x, w));
  bdd_ptr nx_and_w = keep(bdd_and(dd, nx, w));
  struct Case {
    bdd_ptr f;
    bdd_ptr expected;
  } cases[] = {{x, x}, {nx, nx}, {x_or_w, x}, {nx_and_w, nx_and_w}};
  // Automatic reordering is off during the walk and back on with its
  // method after it.
  dd_autodyn_enable(dd, REORDER_WINDOW2);
  for (const Case &c : cases) {
    bdd_ptr r = keep(bdd_get_one_sparse_sat(dd, c.f));
    EXPECT_EQ(r, c.expected);
    EXPECT_TRUE(bdd_leq(dd, r, c.f));
  }
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, REORDER_WINDOW2);
  dd_autodyn_disable(dd);
  bdd_ptr t = keep(bdd_true(dd)), f = keep(bdd_false(dd));
  EXPECT_EQ(keep(bdd_get_one_sparse_sat(dd, t)), t);
  EXPECT_EQ(keep(bdd_get_one_sparse_sat(dd, f)), f);
}

TEST_F(DdWrapperTest, APackageFailureIsALocatedErrorAndLeavesNothingReferenced)
{
  // x_i and y_i over the order x0..x11 y0..y11 need 2^12 nodes: large
  // enough for every operation below to need fresh node blocks.
  const int n = 12;
  bdd_ptr f = keep(bdd_false(dd));
  bdd_ptr g = keep(bdd_false(dd));
  for (int i = 0; i < n; ++i) {
    bdd_ptr a = bdd_and(dd, v(i), v(n + i));
    bdd_or_accumulate(dd, &held[0], a);
    bdd_free(dd, a);
    bdd_ptr b = bdd_and(dd, v(i), v(n + (i + 1) % n));
    bdd_ptr nb = bdd_xor(dd, held[1], b);
    bdd_free(dd, held[1]);
    held[1] = nb;
    bdd_free(dd, b);
  }
  f = held[0];
  g = held[1];
  add_ptr af = keep(bdd_to_add(dd, f));
  add_ptr ag = keep(bdd_to_add(dd, g));
  KddManager *m = DDMgr_get_dd_manager(dd);
  bdd_ptr acc = keep(bdd_dup(f));
  struct Case {
    const char *name;
    std::function<void()> call;
  } cases[] = {
      {"bdd_and", [&] { bdd_free(dd, bdd_and(dd, f, g)); }},
      {"add_iff", [&] { add_free(dd, add_iff(dd, af, ag)); }},
      {"add_xnor", [&] { add_free(dd, add_xnor(dd, af, ag)); }},
      {"add_implies", [&] { add_free(dd, add_implies(dd, af, ag)); }},
      // On failure the accumulator keeps its former value and reference.
      {"bdd_and_accumulate", [&] { bdd_and_accumulate(dd, &acc, g); }},
  };
  for (const Case &c : cases) {
    int failures = 0;
    // Limits a little above the live count: the results are far larger.
    for (unsigned extra = 0; extra < 6000; extra += 1000) {
      const unsigned live = Kdd_ReadKeys(m) - Kdd_ReadDead(m);
      tamrix_yylineno = 17;
      Kdd_SetMaxLive(m, live + extra);
      const size_t before = err().size();
      const bool failed = fails(c.call);
      Kdd_SetMaxLive(m, ~0u);
      tamrix_yylineno = 0;
      if (!failed) continue;
      ++failures;
      const std::string text = err().substr(before);
      EXPECT_NE(text.find("line 17: "), std::string::npos) << c.name << ": " << text;
      EXPECT_NE(text.find(std::string(c.name) + ": "), std::string::npos) << text;
    }
    EXPECT_GT(failures, 0) << c.name;
  }
  // add_xnor failed in its second step, after its first result was made:
  // that was released (no reference is left below).
  for (const char *text : {"bdd_and: result = NULL", "add_xnor: result = NULL"}) {
    EXPECT_NE(err().find(text), std::string::npos) << text;
  }
  for (bdd_ptr h : held) bdd_free(dd, h);
  held.clear();
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(DdWrapperTest, LeafTypeErrorsGoThroughTheErrorManager)
{
  add_ptr ax = keep(bdd_to_add(dd, v(0)));
  add_ptr ay = keep(bdd_to_add(dd, v(1)));
  add_ptr mixed = keep(add_ifthenelse(dd, ax, keep(add_leaf(dd, num(5))), keep(add_true(dd))));
  EXPECT_TRUE(fails([&] { add_to_bdd(dd, mixed); }));
  EXPECT_NE(err().find("type error: value = 5\nExpected a boolean expression"), std::string::npos)
      << err();
  const size_t before = err().size();
  EXPECT_TRUE(fails([&] { add_and(dd, ay, mixed); }));
  EXPECT_NE(err().substr(before).find("type error: value = 5"), std::string::npos);
  for (bdd_ptr h : held) bdd_free(dd, h);
  held.clear();
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(DdWrapperTest, PickAllTermsOfTrueSplitsOnTheFirstVariable)
{
  bdd_ptr x = v(0);
  bdd_ptr vars[1] = {x};
  bdd_ptr out[5] = {};
  bdd_ptr t = keep(bdd_true(dd));
  ASSERT_EQ(bdd_pick_all_terms(dd, t, vars, 1, out, 5), 0);
  EXPECT_EQ(out[0], x);
  bdd_ptr nx = keep(bdd_not(dd, x));
  EXPECT_EQ(out[2], nx);
  bdd_free(dd, out[0]);
  bdd_free(dd, out[2]);

  // Over two variables, f = x or y has three minterms.
  bdd_ptr y = v(1);
  bdd_ptr two[2] = {x, y};
  bdd_ptr f = keep(bdd_or(dd, x, y));
  bdd_ptr terms[3] = {};
  ASSERT_EQ(bdd_pick_all_terms(dd, f, two, 2, terms, 3), 0);
  bdd_ptr all = bdd_false(dd);
  for (bdd_ptr term : terms) {
    EXPECT_EQ(bdd_count_minterm(dd, term, 2), 1.0);
    bdd_or_accumulate(dd, &all, term);
    bdd_free(dd, term);
  }
  EXPECT_EQ(all, f);
  bdd_free(dd, all);
  // More minterms than room: refused with the message.
  EXPECT_EQ(bdd_pick_all_terms(dd, f, two, 2, terms, 2), 1);
  EXPECT_NE(err().find("Error from Kdd_PickAllTerms.\n"), std::string::npos);

  // The index form, split the same way: the TRUE variables of each minterm
  // in the order of the minterms.
  for (bdd_ptr g : {t, f}) {
    const int count = static_cast<int>(bdd_count_minterm(dd, g, 2));
    std::vector<bdd_ptr> minterms(static_cast<size_t>(count), nullptr);
    ASSERT_EQ(bdd_pick_all_terms(dd, g, two, 2, minterms.data(), count), 0);
    std::vector<std::vector<int>> positive;
    ASSERT_EQ(bdd_pick_all_terms_indices(dd, g, two, 2, count, &positive), 0);
    ASSERT_EQ(positive.size(), minterms.size());
    for (size_t i = 0; i < minterms.size(); ++i) {
      std::vector<int> on;
      for (bdd_ptr w : two)
        if (bdd_leq(dd, minterms[i], w)) on.push_back(bdd_index(dd, w));
      EXPECT_EQ(positive[i], on);
      bdd_free(dd, minterms[i]);
    }
  }
  std::vector<std::vector<int>> none;
  EXPECT_EQ(bdd_pick_all_terms_indices(dd, f, two, 2, 2, &none), 1);
  EXPECT_TRUE(none.empty());
}

TEST_F(DdWrapperTest, BetweenAndPrimesAgainstTheirDefinitions)
{
  const int n = 6;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    bdd_ptr a = from_table(random_table(n, seed), n);
    bdd_ptr b = from_table(random_table(n, seed + 100), n);
    bdd_ptr fmin = bdd_and(dd, a, b);
    bdd_ptr fmax = bdd_or(dd, a, b);
    bdd_ptr r = bdd_between(dd, fmin, fmax);
    EXPECT_TRUE(bdd_leq(dd, fmin, r) && bdd_leq(dd, r, fmax)) << seed;
    EXPECT_LE(bdd_size(dd, r), bdd_size(dd, fmax));
    bdd_ptr same = bdd_between(dd, a, a);
    EXPECT_EQ(same, a);

    // Primes: each implies a, no literal can be dropped, together they
    // cover a.
    array_t *primes = bdd_compute_primes(dd, a);
    bdd_ptr cover = bdd_false(dd);
    for (int i = 0; i < array_size(primes); ++i) {
      bdd_ptr p = array_fetch(bdd_ptr, primes, i);
      EXPECT_TRUE(bdd_leq(dd, p, a));
      bdd_ptr support = bdd_support(dd, p);
      for (int var = 0; var < n; ++var) {
        bdd_ptr one = bdd_new_var_with_index(dd, var);
        bdd_ptr in = bdd_cube_intersection(dd, support, one);
        if (bdd_is_true(dd, in)) {
          bdd_free(dd, in);
          bdd_free(dd, one);
          continue;
        }
        bdd_ptr wider = bdd_forsome(dd, p, one);
        EXPECT_FALSE(bdd_leq(dd, wider, a)) << "literal " << var << " of a prime is needed";
        bdd_free(dd, wider);
        bdd_free(dd, in);
        bdd_free(dd, one);
      }
      bdd_free(dd, support);
      bdd_or_accumulate(dd, &cover, p);
      bdd_free(dd, p);
    }
    array_free(primes);
    EXPECT_EQ(cover, a);
    for (bdd_ptr h : {cover, same, r, fmax, fmin, b, a}) bdd_free(dd, h);
  }
  for (bdd_ptr h : held) bdd_free(dd, h);
  held.clear();
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(DdWrapperTest, ValueUnderAnAssignmentAgainstImplicationOfItsMinterm)
{
  const int n = 5;
  for (unsigned seed = 3; seed < 8; ++seed) {
    bdd_ptr f = keep(from_table(random_table(n, seed), n));
    for (bdd_ptr g : {f, keep(bdd_not(dd, f))}) {
      for (unsigned long a = 0; a < (1ul << n); ++a) {
        EXPECT_EQ(eval(g, a, n), holds_at(g, a, n)) << seed << " " << a;
      }
    }
  }
}

TEST_F(DdWrapperTest, CubesAndAbstractions)
{
  bdd_ptr x = v(0), y = v(1), z = v(2);
  bdd_ptr xy = keep(bdd_and(dd, x, y));
  bdd_ptr yz = keep(bdd_and(dd, y, z));
  EXPECT_EQ(keep(bdd_cube_diff(dd, xy, yz)), x);
  EXPECT_EQ(keep(bdd_cube_intersection(dd, xy, yz)), y);
  bdd_ptr xyz = keep(bdd_and(dd, xy, z));
  EXPECT_EQ(keep(bdd_cube_union(dd, xy, yz)), xyz);
  // Sum over x of the 0/1 function (x or y): 2 where y holds, 1 elsewhere.
  add_ptr counts = keep(bdd_to_01_add(dd, keep(bdd_or(dd, x, y))));
  add_ptr summed = keep(add_exist_abstract(dd, counts, x));
  std::set<int> leaves;
  struct Acc {
    static void collect(DDMgr_ptr, node_ptr leaf) { seen()->insert(node_get_int(leaf)); }
    static std::set<int> *&seen()
    {
      static std::set<int> *s = nullptr;
      return s;
    }
  };
  Acc::seen() = &leaves;
  add_walkleaves(dd, Acc::collect, summed);
  EXPECT_EQ(leaves, (std::set<int>{1, 2}));
  // The points strictly above 1 are those of y.
  EXPECT_EQ(keep(add_to_bdd_strict_threshold(dd, summed, 1)), y);
  // The support of an ADD, as an ADD cube.
  add_ptr sup = keep(add_support(dd, summed));
  EXPECT_EQ(sup, keep(bdd_to_add(dd, y)));
  // add_build gives the node of the index, or the child when both agree.
  add_ptr at = keep(add_true(dd)), af = keep(add_false(dd));
  add_ptr built = keep(add_build(dd, 2, at, af));
  EXPECT_EQ(built, keep(bdd_to_add(dd, z)));
  EXPECT_EQ(keep(add_build(dd, 2, at, at)), at);
}

TEST_F(DdWrapperTest, ListWalksKeepTheOrder)
{
  node_ptr list = nullptr;
  for (int i = 2; i >= 0; --i) list = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(v(i)), list);
  node_ptr negated = map_dd(dd, bdd_not, list);
  int i = 0;
  for (node_ptr l = negated; l != nullptr; l = cdr(l), ++i) {
    bdd_ptr f = reinterpret_cast<bdd_ptr>(car(l));
    EXPECT_EQ(bdd_index(dd, f), i);
    EXPECT_TRUE(bdd_iscomplement(dd, f));
  }
  EXPECT_EQ(i, 3);
  walk_dd(dd, bdd_free, negated);
  free_list(nodes, negated);
  free_list(nodes, list);
}

}  // namespace
}  // namespace qorvy_test
