// The orders of the solver's sorted sequences: their tables, and random
// sequences sorted with zolv::sort that come out as permutations with no
// element less than an earlier one.
#include "zolv/terms/termorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/sort.h"

namespace zolv {
namespace {

// Sorts a copy and compares each element with all later ones, not just its neighbour, since a
// comparison that is not transitive could pass a check of adjacent pairs. Counting under same then
// catches a lost or doubled element: with equal sizes, equal counts for each original value leave
// no room for a foreign one. The ASSERT macros return from this helper only, so the calling test
// goes on after a failure.
template <class T, class Less>
void expect_sorted_permutation(std::vector<T> v, Less less, bool (*same)(const T&, const T&))
{
  std::vector<T> orig = v;
  zolv::sort(v, less);
  ASSERT_EQ(v.size(), orig.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t j = i + 1; j < v.size(); ++j) ASSERT_FALSE(less(v[j], v[i])) << i << " " << j;
  for (const T& x : orig) {
    auto n1 = std::count_if(orig.begin(), orig.end(), [&](const T& y) { return same(x, y); });
    auto n2 = std::count_if(v.begin(), v.end(), [&](const T& y) { return same(x, y); });
    ASSERT_EQ(n1, n2);
  }
}

// Gives operator== an address, so that it can be passed as the plain function pointer expected for
// same.
template <class T>
bool eq(const T& a, const T& b)
{
  return a == b;
}

TEST(TermOrders, UnelimAndPositions)
{
  // Variables 3, 7 and 1 eliminated as the 3rd, 7th and 1st elimination.
  hsh::HashMap<int, std::uint64_t> elim;
  // The stored value counts eliminations from zero, so 2 is the third one. Sorting must put the
  // latest elimination first: 6, 2, 0 gives 7, 3, 1.
  elim[3] = 2;
  elim[7] = 6;
  elim[1] = 0;
  std::vector<int> v = {3, 7, 1};
  zolv::sort(v, UnelimLt<hsh::HashMap<int, std::uint64_t>>{&elim});
  EXPECT_EQ(v, (std::vector<int>{7, 3, 1}));

  int e[3];
  // The array e is never read; it only supplies addresses with a known order, because pointers
  // into one array compare by index. The two pairs at position 8 are listed with the higher
  // address first, so the sort has to swap them.
  std::vector<std::pair<std::uint64_t, const int*>> p = {{5, &e[0]}, {12, &e[1]}, {8, &e[2]}, {8, &e[0]}};
  zolv::sort(p, pos_lt<int>);
  EXPECT_EQ(p[0].first, 12u);
  EXPECT_EQ(p[1], std::make_pair(std::uint64_t(8), static_cast<const int*>(&e[0])));
  EXPECT_EQ(p[2], std::make_pair(std::uint64_t(8), static_cast<const int*>(&e[2])));
  EXPECT_EQ(p[3].first, 5u);

  std::mt19937_64 rng(11);
  std::vector<std::uint64_t> perm(200);
  // A shuffled identity gives each of the 200 variables its own rank, so no two of them tie.
  for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  hsh::HashMap<int, std::uint64_t> big;
  std::vector<int> vars;
  for (int i = 0; i < 200; ++i) {
    big[i] = perm[i];
    vars.push_back(i);
  }
  expect_sorted_permutation(vars, UnelimLt<hsh::HashMap<int, std::uint64_t>>{&big}, eq<int>);
  std::vector<std::pair<std::uint64_t, const int*>> q;
  // Only 20 * 3 = 60 different pairs exist, so 100 draws must contain repeats and the count
  // comparison sees values that occur more than once.
  for (int i = 0; i < 100; ++i) q.push_back({rng() % 20, &e[rng() % 3]});
  expect_sorted_permutation(q, pos_lt<int>, eq<std::pair<std::uint64_t, const int*>>);
}

TEST(TermOrders, ClauseLiterals)
{
  // Variable 0 unassigned; 1 and 2 true, at trail positions 9 and 4; their
  // negative literals are false.
  std::vector<unsigned char> values = {2, 0, 0, 2};
  // In values, 2 stands for unassigned and 0 for true; the second argument of make_lit negates. An
  // unassigned variable has trail position -1.
  std::vector<int> positions = {-1, 9, 4, -1};
  TheoryClauseLitLess<std::vector<unsigned char>, std::vector<int>> less{&values, &positions};
  dpll::Lit u = dpll::make_lit(0, false), f1 = dpll::make_lit(1, true), f2 = dpll::make_lit(2, true);
  dpll::Lit u2 = dpll::make_lit(3, true);
  std::vector<dpll::Lit> c = {f2, u2, f1, u};
  zolv::sort(c, less);
  // Unassigned literals lead, then false ones with the later trail position first: f1 at 9
  // precedes f2 at 4.
  EXPECT_EQ(c, (std::vector<dpll::Lit>{u, u2, f1, f2}));
  // A true and a false literal are not ordered.
  dpll::Lit t1 = dpll::make_lit(1, false);
  EXPECT_FALSE(less(t1, f2));
  EXPECT_FALSE(less(f2, t1));

  std::mt19937_64 rng(12);
  // less was built from the addresses of these two vectors, so refilling them in place changes
  // what it reads. They must outlive it.
  values.assign(60, 0);
  positions.assign(60, -1);
  std::vector<int> trail(60);
  for (int i = 0; i < 60; ++i) trail[i] = i;
  std::shuffle(trail.begin(), trail.end(), rng);
  for (int v = 0; v < 60; ++v)
    if (rng() % 3) {
      values[v] = rng() % 2;
      positions[v] = trail[v];
    } else {
      values[v] = 2;
    }
  // Literals of one clause are all true or unassigned, or all false or
  // unassigned, so the order is a strict weak order on them.
  for (int polarity = 0; polarity < 2; ++polarity) {
    // Polarity 0 makes the assigned literals true and polarity 1 makes them false. A variable with
    // value 1 gives 1 ^ 0 = 1, the negated and thus true literal, in the first round, and 1 ^ 1 =
    // 0, the plain false one, in the second. Unassigned variables take a random sign.
    std::vector<dpll::Lit> lits;
    for (int v = 0; v < 60; ++v)
      lits.push_back(dpll::make_lit(v, values[v] == 2 ? rng() % 2 : (values[v] ^ polarity) != 0));
    expect_sorted_permutation(lits, less, eq<dpll::Lit>);
  }
}

// GoogleTest builds a new fixture object for each TEST_F, so names such as "x" or "t0" start from
// an empty manager in each test.
struct TermOrdersFixture : ::testing::Test {
  TermManager m;
  const Term* c(const std::string& n, const DataType* t) { return m.make_constant(m.make_symbol(n, t)); }
};

TEST_F(TermOrdersFixture, AcdclConstraints)
{
  const DataType* F = m.get_fp_type(8, 23);
  const Term* x = c("x", F);
  const Term* y = c("y", F);
  const Term* i = c("i", m.get_int_type());
  const Term* p = c("p", m.get_bool_type());
  const Term* eq_atom = m.make_equal(i, m.make_number(1));
  const Term* fpeq = m.make_fp_equal(x, y);
  const Term* isnan = m.make_fp_isnan(x);
  const Term* iszero = m.make_fp_iszero(y);
  const Term* lt = m.make_fp_lt(x, y);
  // The second member is the place in the list below, so the sorted sequence can be read back as
  // plain numbers.
  typedef std::pair<TheoryLit, std::uint64_t> C;
  std::vector<C> cs = {
      {TheoryLit(lt, true), 0},   {TheoryLit(p), 1},          {TheoryLit(isnan), 2},   {TheoryLit(eq_atom, true), 3},
      {TheoryLit(iszero), 4},     {TheoryLit(isnan, true), 5}, {TheoryLit(fpeq), 6},    {TheoryLit(lt), 7},
      {TheoryLit(iszero, true), 8}, {TheoryLit(eq_atom), 9},   {TheoryLit(fpeq, true), 10},
  };
  AcdclConstrLt<TermManager> less{&m};
  zolv::sort(cs, less);
  // Negated equalities get no rank of their own: entries 3 and 10 end up with the Boolean constant
  // 1 in the last group.
  std::vector<std::uint64_t> order;
  for (const C& x : cs) order.push_back(x.second);
  // Positive equalities, FP equalities, negated then positive is-NaN,
  // classifications, their negations, comparisons, their negations, the rest
  // in list order.
  EXPECT_EQ(order, (std::vector<std::uint64_t>{9, 6, 5, 2, 4, 8, 7, 0, 1, 3, 10}));
}

TEST_F(TermOrdersFixture, LevelsLemmaLiteralsAndProjections)
{
  std::vector<const Term*> t;
  for (int k = 0; k < 6; ++k) t.push_back(c("t" + std::to_string(k), m.get_int_type()));
  hsh::HashMap<const Term*, int> level;
  // Level -1 sorts behind all the others, so t4 comes last. Terms of equal level come in creation
  // order, t2 before t3, although the input lists them the other way round.
  level[t[0]] = 2;
  level[t[1]] = 0;
  level[t[2]] = 1;
  level[t[3]] = 1;
  level[t[4]] = -1;
  TermLevelLt<hsh::HashMap<const Term*, int>> by_level{&level};
  std::vector<const Term*> v = {t[4], t[3], t[0], t[5], t[2], t[1]};
  zolv::sort(v, by_level);
  // t5 had no level: the look-up entered it at 0.
  EXPECT_EQ(v, (std::vector<const Term*>{t[1], t[5], t[2], t[3], t[0], t[4]}));
  EXPECT_EQ(level[t[5]], 0);

  std::mt19937_64 rng(13);
  std::vector<const Term*> many;
  for (int k = 0; k < 80; ++k) many.push_back(c("u" + std::to_string(k), m.get_int_type()));
  // Levels run from -1 to 3, so the 80 terms share five levels and ties are common.
  for (const Term* x : many) level[x] = int(rng() % 5) - 1;
  std::vector<const Term*> seq;
  for (int k = 0; k < 150; ++k) seq.push_back(many[rng() % many.size()]);
  expect_sorted_permutation(seq, by_level, eq<const Term*>);

  // Bound literals: flagged first, then no variable, then by variable id,
  // then by term id.
  auto word = [](const Term* a, bool flag) { return reinterpret_cast<std::uintptr_t>(a) | (flag ? 1 : 0); };
  BoundLit a{nullptr, word(t[3], true)}, b{t[2], word(t[0], true)}, d{nullptr, word(t[1], false)},
      e{t[1], word(t[4], false)}, f{t[2], word(t[0], false)}, g{t[2], word(t[1], false)};
  // The input is the expected result reversed. The flag outranks the variable: b has variable t2
  // and still precedes d, which has none.
  std::vector<BoundLit> lits = {g, f, e, d, b, a};
  zolv::sort(lits, LemmaLt());
  EXPECT_TRUE(lits == (std::vector<BoundLit>{a, b, d, e, f, g}));
  std::vector<BoundLit> rl;
  for (int k = 0; k < 120; ++k)
    rl.push_back(BoundLit{rng() % 3 ? t[rng() % 6] : nullptr, word(t[rng() % 6], rng() % 2)});
  expect_sorted_permutation(rl, LemmaLt(), eq<BoundLit>);

  // The order is a template, so a local struct with these three fields is enough to instantiate
  // it.
  struct Proj {
    const Term* op_term;
    const Term* args[3];
    bool inverse;
  };
  Proj p1{nullptr, {t[0], nullptr, nullptr}, false}, p2{t[2], {t[5], nullptr, nullptr}, false},
      p3{t[1], {t[5], nullptr, nullptr}, false}, p4{nullptr, {t[0], nullptr, nullptr}, true},
      p5{t[0], {t[3], nullptr, nullptr}, true};
  std::vector<const Proj*> ps = {&p4, &p1, &p5, &p2, &p3};
  zolv::sort(ps, ProjConstrLt<Proj>());
  // Non-inverse entries come first, so p1 without an op_term still precedes p5. Within each half
  // the op_term decides, t1 before t2, and null goes last.
  EXPECT_EQ(ps, (std::vector<const Proj*>{&p3, &p2, &p1, &p5, &p4}));
  std::vector<Proj> pool(40);
  for (Proj& p : pool) p = Proj{rng() % 2 ? t[rng() % 6] : nullptr, {t[rng() % 6], nullptr, nullptr}, rng() % 2 == 0};
  std::vector<const Proj*> rp;
  // rp points into pool, so pool must not grow from here on. Equality is by address: two entries
  // with the same contents still count as different elements.
  for (const Proj& p : pool) rp.push_back(&p);
  expect_sorted_permutation(rp, ProjConstrLt<Proj>(), eq<const Proj*>);
}

}  // namespace
}  // namespace zolv
