// The theory atom classifier over three groups and several A sets (lemma
// clauses recorded by groups and symbols, if-then-else terms whole, the
// statuses of terms and symbols, interface equalities, flips, temporary
// atoms) and the interface-equality map's registration of its splits.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/theory/table_classifier.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/itp/classifier.h"
#include "zolv/itp/tclassifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/utils/configuration.h"

namespace {

using zolv::Term;
using zolv::dpll::Clause;
using zolv::dpll::Lit;
using zolv::dpll::make_lit;
using zolv::itp::AtomClassifier;
using Cls = zolv::itp::TheoryAtomClassifier;

// Integer constants a0, a1 (group 0), b0, b1 (group 1), c0 (group 2), s
// (groups 0 and 1), w (no group), a Boolean p and the if-then-else
// ite(p, a0, s) (group 0).
struct TcFixture {
  zolv::Configuration cfg;
  zolv::TermManager tm;
  zolv::DpllSolver dpll{&cfg.dpll, &tm};
  AtomClassifier c;
  const Term* k(const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); }
  const Term *a0 = k("a0"), *a1 = k("a1"), *b0 = k("b0"), *b1 = k("b1"), *c0 = k("c0"), *s = k("s"), *w = k("w");
  const Term* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  const Term* ite = tm.make_term_ite(p, a0, s);
  // Atoms: group 0, group 1, groups 0 and 1, group 2, no group (mixed),
  // no group (pure in group 1), group 0 with the if-then-else.
  const Term* at_a = tm.make_leq(a0, s);
  const Term* at_b = tm.make_leq(s, b0);
  const Term* at_ab = tm.make_leq(s, tm.make_number(3));
  const Term* at_c = tm.make_leq(c0, tm.make_number(1));
  const Term* mixed_eq = zolv::make_interface_equality(&tm, a1, b1);
  const Term* pure_eq = zolv::make_interface_equality(&tm, b0, b1);
  const Term* at_ite = tm.make_leq(ite, a1);
  int bt = -1;
  TcFixture()
  {
    c.solver = &dpll;
    for (int g = 0; g < 3; ++g) c.new_group_index();
    auto add = [&](const Term* t, std::vector<int> groups) {
      int v = var(t);
      for (int g : groups) c.add_atom(v, g);
    };
    add(at_a, {0});
    add(at_b, {1});
    add(at_ab, {0, 1});
    add(at_c, {2});
    add(at_ite, {0});
    var(mixed_eq);
    var(pure_eq);
    // b1 must occur in group 1 for pure_eq to be B-pure.
    add(tm.make_leq(b1, b0), {1});
    bt = dpll.new_var();
    c.add_btpoint_atom(bt);
  }
  int var(const Term* t)
  {
    int v = -1;
    dpll.make_proxy(t, &v);
    return v;
  }
  Lit lit(const Term* t, bool neg) { return make_lit(var(t), neg); }
  Clause* clause(std::vector<Lit> lits) { return zolv::dpll::Clause_new(false, 0, lits, false, false); }
};

std::string tc_status(int s) { return Cls::to_str(s); }

bool holds(const zolv::itp::StampSet<Term>& set, const Term* t) { return set.contains(t); }

// The classifier's sets are emptied by a stamp: after any mix of inserts,
// growth and emptying they answer as a standard set, members in insertion
// order.
TEST(ItpStampSet, AnswersAsAStandardSetAcrossGrowthAndEmptying)
{
  std::vector<int> cells(5000);
  std::mt19937 rng(zolv_test::sweep_seed(11));
  zolv::itp::StampSet<int> set;
  std::set<const int*> ref;
  std::vector<const int*> order;
  for (int round = 0; round < 400; ++round) {
    int n = std::uniform_int_distribution<int>(0, round % 10 == 0 ? 3000 : 40)(rng);
    for (int i = 0; i < n; ++i) {
      const int* p = &cells[std::uniform_int_distribution<std::size_t>(0, cells.size() - 1)(rng)];
      bool fresh = ref.insert(p).second;
      ASSERT_EQ(set.insert(p), fresh);
      if (fresh) order.push_back(p);
    }
    ASSERT_EQ(set.size(), ref.size());
    ASSERT_TRUE(std::equal(set.begin(), set.end(), order.begin(), order.end()));
    for (int k = 0; k < 50; ++k) {
      const int* p = &cells[std::uniform_int_distribution<std::size_t>(0, cells.size() - 1)(rng)];
      ASSERT_EQ(set.contains(p), ref.count(p) == 1);
    }
    if (round % 3 != 2) {
      set.clear();
      ref.clear();
      order.clear();
      ASSERT_TRUE(set.empty());
      ASSERT_FALSE(set.contains(&cells[0]));
    }
  }
}

TEST(ItpTheoryClassifier, FreshClassifierAndRecordedTerms)
{
  TcFixture f;
  f.c.set_A_groups({0});
  Cls t(&f.c);
  EXPECT_EQ(tc_status(t.classify_atom(f.tm.make_true())), "AB_COMMON");
  EXPECT_EQ(tc_status(t.classify(f.a0, false)), "UNKNOWN");
  // Only interpreted symbols: nothing to test unless strict.
  const Term* seven = f.tm.make_number(7);
  EXPECT_EQ(tc_status(t.classify(seven, false)), "AB_COMMON");
  EXPECT_EQ(tc_status(t.classify(seven, true)), "UNKNOWN");
  t.add_A_atom(f.tm.make_leq(f.a0, f.s));
  t.add_B_atom(f.tm.make_leq(f.s, f.b0));
  struct Row {
    const Term* term;
    bool strict;
    const char* want;
  };
  const Row rows[] = {
      {f.tm.make_plus(f.a0, f.b0), false, "AB_MIXED"},
      {f.s, false, "AB_COMMON"},
      {f.a0, false, "A_LOCAL"},
      {f.b0, true, "B_LOCAL"},
      {f.w, false, "UNKNOWN"},
      // The first symbol of neither part decides, mixed parts or not.
      {f.tm.make_plus(f.tm.make_plus(f.a0, f.b0), f.w), false, "UNKNOWN"},
      // <= was recorded on both sides, + on none.
      {f.tm.make_leq(f.a0, f.b0), true, "AB_MIXED"},
      {f.tm.make_plus(f.a0, f.s), true, "UNKNOWN"},
      {f.tm.make_plus(f.a0, f.s), false, "A_LOCAL"},
      // An if-then-else of known arguments that was not recorded.
      {f.tm.make_term_ite(f.p, f.a0, f.s), false, "UNKNOWN"},
  };
  for (const Row& r : rows) EXPECT_EQ(tc_status(t.classify(r.term, r.strict)), r.want) << r.term->to_str();
  EXPECT_EQ(tc_status(t.classify_symbol(f.s->get_symbol())), "AB_COMMON");
  EXPECT_EQ(tc_status(t.classify_symbol(f.a0->get_symbol())), "A_LOCAL");
  EXPECT_EQ(tc_status(t.classify_symbol(f.w->get_symbol())), "UNKNOWN");
  EXPECT_EQ(tc_status(t.classify_atom(f.tm.make_leq(f.a0, f.s))), "A_LOCAL");
  EXPECT_EQ(tc_status(t.classify_atom(f.tm.make_leq(f.s, f.b0))), "B_LOCAL");
  EXPECT_EQ(tc_status(t.classify_atom(f.tm.make_leq(f.a0, f.b0))), "UNKNOWN");
  // An if-then-else is recorded whole, its arguments not.
  t.add_A_atom(f.tm.make_leq(f.ite, f.w));
  EXPECT_EQ(tc_status(t.classify(f.ite, false)), "A_LOCAL");
  EXPECT_EQ(tc_status(t.classify(f.p, false)), "UNKNOWN");
  EXPECT_EQ(tc_status(t.classify(f.w, false)), "A_LOCAL");
  // Colourability and texts.
  const char* names[] = {"A_LOCAL", "B_LOCAL", "AB_COMMON", "AB_MIXED", "UNKNOWN", "UNKNOWN"};
  const bool a_col[] = {true, false, true, false, false, false};
  const bool b_col[] = {false, true, true, false, false, false};
  const int values[] = {0, 1, 2, 3, 4, 7};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tc_status(values[i]), names[i]);
    EXPECT_EQ(Cls::is_A_colorable(values[i]), a_col[i]) << values[i];
    EXPECT_EQ(Cls::is_B_colorable(values[i]), b_col[i]) << values[i];
  }
}

// The clause of a lemma over the fixture's atoms under several A sets: the
// recorded terms of each part, the statuses, and the temporary atoms.
TEST(ItpTheoryClassifier, LemmaClausesUnderSeveralPartitions)
{
  TcFixture f;
  Clause* lemma = f.clause({f.lit(f.at_a, true), f.lit(f.at_b, false), f.lit(f.at_ab, true), f.lit(f.at_c, false),
                            f.lit(f.mixed_eq, false), f.lit(f.pure_eq, true), f.lit(f.at_ite, false),
                            make_lit(f.bt, true)});
  struct Row {
    std::vector<int> a;
    // Statuses of classify_atom for at_a, at_b, at_ab, at_c, pure_eq, at_ite.
    std::vector<const char*> atoms;
    // classify of a0, b0, s, c0, a1, b1 (non-strict).
    std::vector<const char*> terms;
    // The mixed a1 = b1 of no group: recorded only when one part has all.
    const char* mixed;
  };
  const Row rows[] = {
      {{0},
       {"A_LOCAL", "B_LOCAL", "AB_COMMON", "B_LOCAL", "B_LOCAL", "A_LOCAL"},
       {"A_LOCAL", "B_LOCAL", "AB_COMMON", "B_LOCAL", "A_LOCAL", "B_LOCAL"},
       "UNKNOWN"},
      {{0, 2},
       {"A_LOCAL", "B_LOCAL", "AB_COMMON", "A_LOCAL", "B_LOCAL", "A_LOCAL"},
       {"A_LOCAL", "B_LOCAL", "AB_COMMON", "A_LOCAL", "A_LOCAL", "B_LOCAL"},
       "UNKNOWN"},
      {{1},
       {"B_LOCAL", "A_LOCAL", "AB_COMMON", "B_LOCAL", "A_LOCAL", "B_LOCAL"},
       {"B_LOCAL", "A_LOCAL", "AB_COMMON", "B_LOCAL", "B_LOCAL", "A_LOCAL"},
       "UNKNOWN"},
      {{},
       {"B_LOCAL", "B_LOCAL", "B_LOCAL", "B_LOCAL", "B_LOCAL", "B_LOCAL"},
       {"B_LOCAL", "B_LOCAL", "B_LOCAL", "B_LOCAL", "B_LOCAL", "B_LOCAL"},
       "B_LOCAL"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.a));
    f.c.set_A_groups(r.a);
    Cls t(&f.c);
    t.add_clause(*lemma, false);
    // The backtrack-point literal records nothing.
    EXPECT_EQ(tc_status(t.classify_atom(f.mixed_eq)), r.mixed);
    const Term* atoms[] = {f.at_a, f.at_b, f.at_ab, f.at_c, f.pure_eq, f.at_ite};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(tc_status(t.classify_atom(atoms[i])), r.atoms[i]) << i;
    const Term* terms[] = {f.a0, f.b0, f.s, f.c0, f.a1, f.b1};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(tc_status(t.classify(terms[i], false)), r.terms[i]) << i;
    // With interface equalities the mixed equality's A-pure side goes to A.
    Cls u(&f.c);
    u.add_clause(*lemma, true);
    if (r.a == std::vector<int>{0}) {
      EXPECT_TRUE(holds(u.get_A_terms(), f.a1) && holds(u.get_B_terms(), f.b1));
      EXPECT_FALSE(u.add_mixed_interface_equality(f.var(f.at_a)));
      EXPECT_FALSE(u.add_mixed_interface_equality(f.var(f.pure_eq)));
    }
    // A flip exchanges the parts, twice gives the sets back.
    auto once = t.flip();
    auto twice = once->flip();
    EXPECT_EQ(once->get_A_terms().size(), t.get_B_terms().size());
    EXPECT_EQ(twice->get_A_terms().size(), t.get_A_terms().size());
    EXPECT_EQ(twice->get_B_symbols().size(), t.get_B_symbols().size());
    for (const Term* x : t.get_A_terms()) EXPECT_TRUE(holds(twice->get_A_terms(), x) && holds(once->get_B_terms(), x));
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(twice->classify(terms[i], false), t.classify(terms[i], false)) << i;
  }
  // An added A atom with an engine variable is a temporary A atom until the
  // next rebuild.
  f.c.set_A_groups({1});
  int v = f.var(f.at_c);
  EXPECT_FALSE(f.c.atom_is_of_A(v));
  {
    Cls t(&f.c);
    t.add_A_atom(f.at_c);
    EXPECT_TRUE(f.c.atom_is_of_A(v));
  }
  EXPECT_TRUE(f.c.atom_is_of_A(v));
  f.c.set_A_groups({1});
  EXPECT_FALSE(f.c.atom_is_of_A(v));
  Clause::release(lemma);
}

TEST(ItpTheoryClassifier, DebugDump)
{
  TcFixture f;
  f.c.set_A_groups({0});
  Cls t(&f.c);
  t.add_A_atom(f.a0);
  ::testing::internal::CaptureStdout();
  t.debug_dump();
  std::string out = ::testing::internal::GetCapturedStdout();
  const std::string a0 = "  <" + std::to_string(f.a0->id) + ">  " + f.a0->to_str() + "\n";
  EXPECT_EQ(out.rfind("BEGIN TCLASSIFIER DUMP\nSYMBOLS OF A:\n", 0), 0u) << out;
  EXPECT_NE(out.find("  a0\n"), std::string::npos);
  EXPECT_LT(out.find(a0), out.find("\nSYMBOLS OF B:\n"));
  EXPECT_NE(out.find("TERMS OF B:\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 21), "END TCLASSIFIER DUMP\n");
}

// The map registers each split with the attached classifier: a = c as an A
// atom, c = b as a B atom.
TEST(ItpEqItpMap, SplitRecordsAndRegistration)
{
  TcFixture f;
  using zolv::itp::EqItpInfo;
  using zolv::itp::EqItpMap;
  auto eq = [&](const Term* x, const Term* y) { return zolv::make_interface_equality(&f.tm, x, y); };
  zolv_test::TableClassifier rec;
  EqItpMap map(&f.tm);
  ::testing::internal::CaptureStdout();
  map.debug_dump();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "BEGING EQ ITP MAP\nEND EQ ITP MAP\n");
  map.insert(f.mixed_eq, EqItpInfo{f.a1, f.b1, f.s});
  map.insert(eq(f.a0, f.b0), EqItpInfo{f.a0, f.b0, f.s});
  EXPECT_TRUE(rec.a_atoms.empty());
  map.set_classifier(&rec);
  EXPECT_EQ(std::set<const Term*>(rec.a_atoms.begin(), rec.a_atoms.end()),
            (std::set<const Term*>{eq(f.a1, f.s), eq(f.a0, f.s)}));
  EXPECT_EQ(std::set<const Term*>(rec.b_atoms.begin(), rec.b_atoms.end()),
            (std::set<const Term*>{eq(f.b1, f.s), eq(f.b0, f.s)}));
  map.set_classifier(&rec);
  EXPECT_EQ(rec.a_atoms.size(), 2u);
  // A second split of one equality replaces the first; both registered.
  map.insert(f.mixed_eq, EqItpInfo{f.a1, f.b1, f.a0});
  EXPECT_EQ(map.find(f.mixed_eq)->common_term, f.a0);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(rec.a_atoms.back(), eq(f.a1, f.a0));
  EXPECT_EQ(rec.b_atoms.back(), eq(f.b1, f.a0));
  map.set_classifier(nullptr);
  map.insert(eq(f.c0, f.b0), EqItpInfo{f.c0, f.b0, f.s});
  EXPECT_EQ(rec.a_atoms.size(), 3u);
  ::testing::internal::CaptureStdout();
  map.debug_dump();
  std::string dump = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(dump.find(" ->\n    A: " + f.tm.to_shallow_str_literal(f.a1) + "\n    B: " +
                      f.tm.to_shallow_str_literal(f.b1) + "\n    C: " + f.tm.to_shallow_str_literal(f.a0) + "\n"),
            std::string::npos)
      << dump;
  // Into a theory atom classifier the records become the parts' atoms.
  f.c.set_A_groups({0});
  Cls t(&f.c);
  map.set_classifier(&t);
  EXPECT_EQ(tc_status(t.classify_atom(eq(f.a1, f.a0))), "A_LOCAL");
  EXPECT_EQ(tc_status(t.classify_atom(eq(f.b1, f.a0))), "B_LOCAL");
  EXPECT_EQ(tc_status(t.classify_atom(eq(f.c0, f.s))), "A_LOCAL");
  EXPECT_EQ(tc_status(t.classify(f.a0, false)), "AB_COMMON");
  map.set_classifier(nullptr);
}

}  // namespace
