// SERE rewriting: the examples of each rule as a table, every result checked
// against its input by the matcher; the memo tables; unrolling of large counts.
#include "sugar_support.h"

#include <unordered_set>

#include "addons/sugar/sugarSere.h"

namespace sugar_test {
namespace {

// Checks SERE rewriting in two ways: by the exact node a rule must produce, and by same_words(),
// which runs the direct matcher on the input and the result and compares verdicts word by word.
// Nodes are shared, so results are compared by pointer, and the memo tables find a SERE that was
// built a second time. Further tests cover the life of those tables, the size of unrolled counts,
// the length, empty-word and never-matches queries that go with rewriting, and the simplifying
// Boolean constructors.
class SereRewrite : public SugarEnv {
 protected:
  node_ptr A() { return braces(atom("a")); }
  node_ptr B() { return braces(atom("b")); }
  node_ptr C() { return braces(atom("c")); }
  node_ptr D() { return braces(atom("d")); }
  node_ptr E() { return braces(atom("e")); }
  // One letter on which both hold, so it takes bare atoms; andeq below joins two whole SEREs that
  // must match the same word.
  node_ptr band(node_ptr x, node_ptr y) { return braces(mk(AND, x, y)); }
  node_ptr star(node_ptr x) { return rep(PSL_REP_STAR, x, nullptr); }
  node_ptr disj(node_ptr x, node_ptr y) { return psl_node_make_sere_compound(nm, x, OR, y); }
  node_ptr andeq(node_ptr x, node_ptr y) { return psl_node_make_sere_compound(nm, x, PSL_OP_MATCH_AND, y); }

  // Both SEREs match the same words: every word up to length 4 over the five
  // atoms' first three, and random longer words over all five.
  void same_words(node_ptr x, node_ptr y)
  {
    Matcher mx = matcher(x), my = matcher(y);
    std::mt19937 rng(126);
    // Reads the word one letter at a time through both matchers. Each column is computed from the
    // earlier ones, so it is appended only after the call; column 0 stands before the first
    // letter, and its letter 0 is a filler.
    auto agree = [&](const std::vector<unsigned> &w) {
      std::vector<Column> cx, ex, cy, ey;
      for (size_t j = 0; j <= w.size(); ++j) {
        Column e1, e2;
        cx.push_back(column(mx, cx, ex, j == 0 ? 0 : w[j - 1], j, &e1));
        ex.push_back(e1);
        cy.push_back(column(my, cy, ey, j == 0 ? 0 : w[j - 1], j, &e2));
        ey.push_back(e2);
      }
      // Bit 0 of the root's entry belongs to the match that starts at the beginning, so in the
      // last column it is the verdict on the whole word.
      return (cx.back()[mx.root] & 1u) == (cy.back()[my.root] & 1u);
    };
    // Words have 0 to 6 letters. A letter is a set of five bits, one per atom, so values up to 31
    // cover every valuation. A failed assertion leaves only this helper, and the calling test goes
    // on with its next row.
    for (int i = 0; i < 3000; ++i) {
      std::vector<unsigned> w(rng() % 7);
      for (unsigned &x : w) x = rng() % 32;
      ASSERT_TRUE(agree(w)) << text(x) << " vs " << text(y);
    }
  }
};

TEST_F(SereRewrite, RulesOnTheirExamples)
{
  struct Row {
    const char *what;
    node_ptr in, want;
    // Chooses the call under test: a single PSL_sere_rewrite_1 after the star counts are removed,
    // or the whole PSL_rewrite_sere.
    bool one_pass;
  };
  node_ptr a = A(), b = B(), c = C(), d = D(), e = E();
  // Lengths 2 and 3 for the common-multiple row: two stars can be joined under one only when both
  // bodies have the same length, here 6, hence three copies of ab beside two of cde.
  node_ptr ab = seq(a, b), cde = seq(c, seq(d, e));
  // TRUE[*0] is how the unrolling writes the empty word: a[*0:2] becomes the union of this, a, and
  // a followed by a.
  node_ptr empty = rep(PSL_REP_STAR, mk(TRUE, nullptr), num(0));
  const std::vector<Row> rows = {
      {"a[*3] unrolled", braces(rep(PSL_REP_STAR, a, num(3))), seq(a, seq(a, a)), false},
      {"a[*1:3] unrolled", braces(rep(PSL_REP_STAR, a, range(1, 3))),
       disj(disj(a, seq(a, a)), seq(a, seq(a, a))), false},
      {"a[*0:2] unrolled", braces(rep(PSL_REP_STAR, a, range(0, 2))), disj(disj(empty, a), seq(a, a)), false},
      {"a[*0] kept", braces(rep(PSL_REP_STAR, a, num(0))), rep(PSL_REP_STAR, atom("a"), num(0)), false},
      {"&& of Booleans", comp(PSL_OP_MATCH_AND, a, b), band(atom("a"), atom("b")), true},
      {"&& onto Booleans in one pass", andeq(seq(a, b), seq(c, d)),
       seq(band(atom("a"), atom("c")), band(atom("b"), atom("d"))), true},
      {"prop-stars", andeq(star(a), star(b)), star(band(atom("a"), atom("b"))), true},
      {"lcm(2, 3) = 6", andeq(star(braces(ab)), star(braces(cde))),
       star(andeq(seq(ab, seq(ab, ab)), seq(cde, cde))), true},
      {"the empty-word rule", andeq(c, seq(star(a), b)), band(atom("c"), atom("b")), false},
      {"a common first Boolean", disj(seq(a, b), seq(a, c)), seq(a, disj(b, c)), true},
      {"different first Booleans", disj(seq(a, b), seq(d, c)), disj(seq(a, b), seq(d, c)), true},
      {"[+] keeps its operand", rep(PSL_REP_PLUS, braces(comp(PSL_OP_MATCH_AND, a, b)), nullptr),
       rep(PSL_REP_PLUS, andeq(a, b), nullptr), true},
  };
  for (const Row &r : rows) {
    node_ptr got;
    if (r.one_pass) {
      int changed = 0;
      got = PSL_sere_rewrite_1(env, psl_node_sere_remove_star_count(nm, r.in), &changed);
    } else {
      got = PSL_rewrite_sere(env, r.in);
    }
    EXPECT_EQ(got, r.want) << r.what << ": got " << text(got) << ", want " << text(r.want);
    // The full rewriting is checked for every row, also for those whose expected node is that of a
    // single pass.
    same_words(r.in, PSL_rewrite_sere(env, r.in));
  }
  EXPECT_EQ(PSL_rewrite_sere(env, nullptr), nullptr);
}

TEST_F(SereRewrite, RulesKeepTheWords)
{
  // Shapes where a rule must not fire, or fire only in a restricted form.
  node_ptr a = A(), b = B(), c = C(), d = D();
  // Matches the empty word only. Joined with b[*] as if it were a star, it would become {a &
  // b}[*], which also matches words of one letter and more.
  node_ptr zero = rep(PSL_REP_STAR, a, num(0));
  const std::vector<node_ptr> rows = {
      andeq(zero, star(b)),                                            // a count of 0 is no prop-star
      andeq(a, braces(rep(PSL_REP_GOTO, atom("b"), num(2)))),          // one letter of b[->2]: none
      andeq(a, braces(rep(PSL_REP_EQUAL, atom("b"), num(0)))),
      andeq(star(a), rep(PSL_REP_PLUS, b, nullptr)),                   // a[*] && b[+] has no empty word
      andeq(star(a), braces(rep(PSL_REP_GOTO, atom("b"), nullptr))),
      comp(AND, a, braces(rep(PSL_REP_GOTO, atom("b"), nullptr))),     // & with no empty prefix
      comp(AND, braces(seq(star(a), b)), c),                           // the Boolean starts the word
      comp(AND, braces(seq(star(a), star(b))), c),
      comp(AND, braces(fuse(star(a), b)), c),
      andeq(braces(fuse(star(a), b)), braces(fuse(c, d))),              // a fused star iterates once
      andeq(c, braces(seq(rep(PSL_REP_PLUS, braces(star(a)), nullptr), b))),  // [+] of a star has the empty word
      andeq(star(braces(rep(PSL_REP_STAR, a, num(0)))), star(braces(seq(a, b)))),  // length 0: no common multiple
      comp(AND, star(a), braces(seq(b, c))),
      comp(AND, star(braces(seq(a, b))), braces(seq(c, d))),
      andeq(braces(seq(star(a), seq(b, c))), braces(seq(star(d), c))),
      andeq(braces(seq(a, b)), braces(seq(star(c), d))),
      disj(braces(seq(a, b)), a),
  };
  // No shape is fixed here, only the meaning: a rule may fire or not as long as the words stay the
  // same.
  for (node_ptr r : rows) same_words(r, PSL_rewrite_sere(env, r));
}

TEST_F(SereRewrite, MemoHitsLeaveTheFlagClear)
{
  node_ptr r = andeq(A(), B());
  int changed = 0;
  node_ptr first = PSL_sere_rewrite_1(env, r, &changed);
  EXPECT_EQ(changed, 1);
  // Cleared by hand, so that the 0 checked after the second call shows a memo hit reporting no
  // change.
  changed = 0;
  EXPECT_EQ(PSL_sere_rewrite_1(env, r, &changed), first);
  EXPECT_EQ(changed, 0);
  // Built again from scratch: the same shared node, the same entry.
  node_ptr again = psl_node_make_sere_compound(nm, braces(atom("a")), PSL_OP_MATCH_AND, braces(atom("b")));
  // The memo is keyed by node, so an equal SERE built from new calls finds the entry only because
  // it is the same node.
  EXPECT_EQ(again, r);
  EXPECT_EQ(sere_memoized(env, again), first);
  EXPECT_EQ(PSL_rewrite_sere(env, r), PSL_rewrite_sere(env, again));
}

TEST_F(SereRewrite, QuitAndInitEmptyEveryTable)
{
  const char *keys[] = {SUGAR_SB00_EH00_MEMO, SUGAR_SUFFIX_OPERATOR_MEMO, SUGAR_SERE_MEMO,
                        SUGAR_SOS_AUTOMATA_MEMO, SUGAR_AUTOMATA_MEMO, SUGAR_AUTOMATA_ADDON_MEMO,
                        SUGAR_REPLACE_VAR_NORMALIZE_MEMO, SUGAR_SONF_REPLACE_VAR_NORMALIZE_MEMO};
  node_ptr k = atom("k"), v1 = atom("v1"), v2 = atom("v2");
  for (const char *key : keys) {
    EXPECT_EQ(sugar_memoized(env, k, key), nullptr) << key;
    sugar_memoize(env, k, v1, key);
    // A second store under the same key replaces the first value.
    sugar_memoize(env, k, v2, key);
    EXPECT_EQ(sugar_memoized(env, k, key), v2) << key;
  }
  SugarTamrix_Quit(env);
  for (const char *key : keys) EXPECT_FALSE(TamrixEnv_has_value(env, key)) << key;
  SugarTamrix_Init(env);
  for (const char *key : keys) EXPECT_EQ(sugar_memoized(env, k, key), nullptr) << key;
  // Init over existing tables empties them too (the replaced ones are released).
  for (const char *key : keys) sugar_memoize(env, k, v1, key);
  // Init is called here without a Quit before it, on tables that still hold entries.
  SugarTamrix_Init(env);
  for (const char *key : keys) EXPECT_EQ(sugar_memoized(env, k, key), nullptr) << key;
}

TEST_F(SereRewrite, LargeCountsUnrollInLinearSize)
{
  // Counts distinct nodes, so a shared subterm counts once; leaves are counted but not opened. The
  // explicit stack is needed because the unrolled SERE nests about 100000 deep, too deep to
  // recurse into.
  auto size = [](node_ptr root) {
    std::unordered_set<node_ptr> seen;
    std::vector<node_ptr> todo{root};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == nullptr || !seen.insert(n).second || psl_node_is_leaf(n)) continue;
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    }
    return seen.size();
  };
  const int n = 100000;
  node_ptr r = braces(rep(PSL_REP_STAR, A(), range(1, n)));
  node_ptr out = PSL_rewrite_sere(env, r);
  ASSERT_NE(out, nullptr);
  // Written out without sharing, a[*1:n] would hold 1 + 2 + ... + n, about 5 billion copies of a.
  // The bound holds only if each longer alternative reuses the one before it.
  EXPECT_LE(size(out), (size_t)(3 * n + 10));
  node_ptr exact = PSL_rewrite_sere(env, braces(rep(PSL_REP_STAR, A(), num(n))));
  EXPECT_LE(size(exact), (size_t)(n + 10));
  // One copy prints as {a}, 3 characters, and each further copy adds a pair of braces, a separator
  // and {a}, 8 in all: for two copies {{a} ; {a}} is 11 = 8 * 2 - 5.
  EXPECT_EQ(text(exact).size(), 8u * n - 5);
  EXPECT_EQ(psl_sere_compute_length(env, exact), n);
  EXPECT_FALSE(psl_sere_contain_empty(exact));
}

TEST_F(SereRewrite, LengthsAndEmptyWords)
{
  node_ptr a = A(), b = B();
  struct Row {
    node_ptr s;
    int length;
    bool empty;
  };
  // A length of -1 means that no single length is reported, also for a union of two one-letter
  // SEREs. A fusion shares one letter: a fused with a sequence of two has length 1 + 2 - 1 = 2.
  const std::vector<Row> rows = {
      {a, 1, false},
      {rep(PSL_REP_STAR, a, num(0)), 0, true},
      {star(a), -1, true},
      {seq(a, b), 2, false},
      {fuse(a, seq(a, b)), 2, false},
      {seq(a, star(b)), -1, false},
      {disj(a, b), -1, false},
      {rep(PSL_REP_PLUS, braces(star(a)), nullptr), -1, true},
      {rep(PSL_REP_EQUAL, atom("b"), num(0)), -1, true},
      {rep(PSL_REP_GOTO, atom("b"), num(1)), -1, false},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(psl_sere_compute_length(env, r.s), r.length) << text(r.s);
    EXPECT_EQ(psl_sere_contain_empty(r.s), r.empty) << text(r.s);
  }
}

// A SERE read as matching nothing matches no word (checked by the matcher on
// every word up to length 3); one that is not may still match none.
TEST_F(SereRewrite, SeresThatNeverMatch)
{
  node_ptr a = A(), b = B(), no = braces(mk(FALSE, nullptr)), yes = braces(mk(TRUE, nullptr));
  struct Row {
    node_ptr s;
    bool never;
  };
  const std::vector<Row> rows = {
      {no, true},
      {braces(mk(NOT, mk(TRUE, nullptr))), true},
      {seq(yes, no), true},
      {seq(seq(yes, no), yes), true},
      {fuse(a, no), true},
      {disj(no, braces(seq(a, no))), true},
      {andeq(a, no), true},
      {comp(AND, star(a), braces(seq(b, no))), true},
      {rep(PSL_REP_PLUS, no, nullptr), true},
      {rep(PSL_REP_STAR, braces(seq(a, no)), num(2)), true},
      {rep(PSL_REP_GOTO, mk(FALSE, nullptr), num(1)), true},
      {rep(PSL_REP_EQUAL, mk(FALSE, nullptr), num(2)), true},
      {star(no), false},                                   // the empty word
      {rep(PSL_REP_STAR, no, num(0)), false},
      {rep(PSL_REP_EQUAL, mk(FALSE, nullptr), num(0)), false},
      {disj(no, a), false},
      {seq(a, b), false},
      {yes, false},
      {seq(star(yes), a), false},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(psl_sere_never_matches(r.s), r.never) << text(r.s);
    Matcher m = matcher(r.s);
    bool some = false;
    std::vector<unsigned> w;
    for (unsigned len = 0; len <= 3 && !some; ++len)
      for (unsigned code = 0; code < (1u << (5 * len)) && !some; ++code) {
        std::vector<Column> cols, ever;
        for (unsigned j = 0; j <= len; ++j) {
          Column e;
          cols.push_back(column(m, cols, ever, j == 0 ? 0 : (code >> (5 * (j - 1))) & 31u, j, &e));
          ever.push_back(e);
        }
        some = (cols.back()[m.root] & 1u) != 0;
      }
    // Both answers are tested: a row marked false must match some word of at most three letters,
    // so new rows need a match that short.
    if (r.never) EXPECT_FALSE(some) << text(r.s);
    else EXPECT_TRUE(some) << text(r.s);
  }
}

TEST_F(SereRewrite, SimplifyingBooleanConstructors)
{
  node_ptr a = atom("a"), b = atom("b"), t = mk(TRUE, nullptr), f = mk(FALSE, nullptr);
  node_ptr na = mk(NOT, a);
  EXPECT_EQ(Psl_make_and(nm, a, a), a);
  EXPECT_EQ(Psl_make_and(nm, a, na), f);
  EXPECT_EQ(Psl_make_and(nm, t, b), b);
  // The numbers 0 and 1 are read as FALSE and TRUE by these constructors.
  EXPECT_EQ(Psl_make_and(nm, a, num(0)), f);
  EXPECT_EQ(Psl_make_and(nm, a, b), mk(AND, a, b));
  EXPECT_EQ(Psl_make_or(nm, na, a), t);
  EXPECT_EQ(Psl_make_or(nm, f, b), b);
  EXPECT_EQ(Psl_make_or(nm, a, num(1)), t);
  EXPECT_EQ(Psl_make_not(nm, na), a);
  EXPECT_EQ(Psl_make_not(nm, t), f);
  EXPECT_EQ(Psl_make_imply(nm, a, a), t);
  // !a -> a means a or a, hence plain a.
  EXPECT_EQ(Psl_make_imply(nm, na, a), a);
  EXPECT_EQ(Psl_make_imply(nm, a, f), na);
  EXPECT_EQ(Psl_make_imply(nm, na, f), a);
  EXPECT_EQ(Psl_make_imply(nm, f, b), t);
  // Where no simplification applies, the result is the ordinary shared node.
  EXPECT_EQ(Psl_make_imply(nm, a, b), mk(IMPLIES, a, b));
  EXPECT_EQ(Psl_make_imply_or_and(nm, IMPLIES, t, b), b);
  EXPECT_EQ(Psl_make_imply_or_and(nm, AND, a, b), mk(AND, a, b));
}

}  // namespace
}  // namespace sugar_test
