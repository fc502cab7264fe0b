// The Tseitin conversion: clauses and labels on a recording sink for the
// conversion's cases, the clause checks and parent counts, initial phases
// by polarity, and the competition CNF files asserted clause by clause
// through an environment against their known answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "env_support.h"
#include "support/shared_data.h"
#include "unit/rimsat/cnf_support.h"
#include "zolv/dpll/externaldpll.h"
#include "zolv/itp/classifier.h"
#include "zolv/itp/classifierdpllclausesink.h"
#include "zolv/theory/polaritychecker.h"

namespace {

using zolv::Term;
using zolv::TermManager;

// Records labels and clauses as text: a literal is its atom's name, with
// "~" when negative; a label's literal reads "L<n>", n counting labels.
struct RecordingSink {
  TermManager* m;
  std::map<const Term*, std::string> label_names;
  std::vector<std::string> clauses;
  std::string current;
  int create_label(const Term* t)
  {
    if (!m->is_atom(t) && label_names.find(t) == label_names.end())
      label_names[t] = "L" + std::to_string(label_names.size() + 1);
    return 0;
  }
  void begin_clause(bool) { current.clear(); }
  void add_literal(const Term* t, bool negated)
  {
    while (m->get_tag(t->symbol) == zolv::SymbolTag::NOT) t = t->get_child(0), negated = !negated;
    create_label(t);
    auto it = label_names.find(t);
    if (!current.empty()) current += " ";
    current += (negated ? "~" : "") + (it == label_names.end() ? std::string(t->symbol->name) : it->second);
  }
  zolv::dpll::Clause* end_clause()
  {
    clauses.push_back(current);
    return nullptr;
  }
};

struct CnfFixture : ::testing::Test {
  zolv::Configuration cfg;
  zolv::Environment env{&cfg};
  TermManager* m = env.get_term_manager();
  std::vector<const Term*> v = env_test::bool_constants(m, 6, "x");
  const Term *a = v[0], *b = v[1], *c = v[2], *d = v[3], *q = v[4], *r = v[5];
  RecordingSink sink{m, {}, {}, {}};
  zolv::TseitinCNFGenerator<RecordingSink> gen{m, &sink};

  // The clauses recorded since the last call, sorted.
  std::vector<std::string> take()
  {
    std::vector<std::string> out;
    out.swap(sink.clauses);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(CnfFixture, TheConversionCases)
{
  typedef std::vector<std::string> Clauses;
  const Term* C = m->make_and(a, b);
  // A clause and a unit split off a top-level conjunction, no label.
  gen(m->make_and(a, m->make_or(b, m->make_not(c))));
  EXPECT_EQ(take(), (Clauses{"x0", "~x2 x1"}));
  EXPECT_TRUE(sink.label_names.empty());
  // Equivalences of literals are two clauses.
  gen(m->make_iff(a, b));
  EXPECT_EQ(take(), (Clauses{"~x0 x1", "~x1 x0"}));
  gen(m->make_not(m->make_iff(c, d)));
  EXPECT_EQ(take(), (Clauses{"x2 x3", "~x3 ~x2"}));
  EXPECT_TRUE(sink.label_names.empty());
  // A clause asserted twice is added once.
  const Term* clause = m->make_or(q, m->make_not(d));
  gen(clause);
  gen(clause);
  EXPECT_EQ(take(), (Clauses{"~x3 x4"}));
  // A formula neither clause nor conjunction: labels once, unit each time.
  const Term* iff = m->make_iff(a, m->make_and(b, c));
  gen(iff);
  Clauses first = take();
  ASSERT_EQ(first.size(), 3u + 4u + 1u);
  EXPECT_EQ(std::count(first.begin(), first.end(), "L2"), 1);
  gen(iff);
  EXPECT_EQ(take(), Clauses{"L2"});
  // A shared conjunction keeps its label: after (q | C) and (r | C), C is
  // asserted by its label's unit clause.
  gen(m->make_or(q, C));
  gen(m->make_or(r, C));
  take();
  gen(C);
  EXPECT_EQ(take(), Clauses{sink.label_names[C]});
}

TEST_F(CnfFixture, AnUnsharedConjunctionIsSplit)
{
  typedef std::vector<std::string> Clauses;
  const Term* C = m->make_and(a, b);
  gen(m->make_or(q, C));
  take();
  gen(C);
  EXPECT_EQ(take(), (Clauses{"x0", "x1"})) << "one other parent: still split";
}

TEST_F(CnfFixture, UnsharedChainsCollapseAndSharedOnesKeepTheirLabels)
{
  const Term* inner = m->make_or(c, d);
  const Term* chain = m->make_or(a, m->make_or(b, inner));
  gen(m->make_iff(q, chain));
  std::vector<std::string> got = take();
  std::string L = sink.label_names[chain];
  // Four (L | ~child) clauses and (~L | a | b | c | d).
  int back = 0, wide = 0;
  for (const std::string& s : got) {
    if (s.rfind(L + " ~", 0) == 0) ++back;
    if (s == "~" + L + " x3 x2 x1 x0" || std::count(s.begin(), s.end(), ' ') == 4) ++wide;
  }
  EXPECT_EQ(back, 4);
  EXPECT_EQ(wide, 1);
  EXPECT_EQ(sink.label_names.size(), 2u);

  // With (c | d) shared it gets a label of its own and is one child.
  zolv::Configuration cfg2;
  zolv::Environment env2(&cfg2, m);
  RecordingSink sink2{m, {}, {}, {}};
  zolv::TseitinCNFGenerator<RecordingSink> gen2(m, &sink2);
  gen2(m->make_iff(r, inner));
  gen2(m->make_iff(q, chain));
  ASSERT_EQ(sink2.label_names.count(inner), 1u);
  std::string Lc = sink2.label_names[inner], Lo = sink2.label_names[chain];
  bool found = false;
  for (const std::string& s : sink2.clauses) found |= s == "~" + Lo + " " + Lc + " x1 x0";
  EXPECT_TRUE(found);
}

TEST_F(CnfFixture, PoppedConversionsAreMadeAgain)
{
  const Term* before = m->make_iff(a, m->make_and(b, c));
  const Term* after = m->make_iff(d, m->make_or(b, c));
  gen(before);
  take();
  gen.push_backtrack_point();
  gen(after);
  std::size_t defined = take().size();
  gen.pop_backtrack_point();
  gen(after);
  EXPECT_EQ(take().size(), defined) << "definitions made inside the point are made again";
  gen(before);
  EXPECT_EQ(take().size(), 1u) << "definitions made before the point stay";
}

// What a point learnt of its formulas goes with it: a shared conjunction
// asserted inside a point and its negation asserted after it; the negation
// is the clause of the conjunction's negated children, as for a generator
// that never saw the point.
TEST_F(CnfFixture, PoppedPointsForgetWhichFormulasWereClauses)
{
  m->enable_simplifications(false);
  const Term* l = m->make_and(m->make_not(b), m->make_not(b));
  gen(m->make_or(l, c));
  gen(m->make_or(l, d));
  take();
  gen.push_backtrack_point();
  gen(l);
  EXPECT_EQ(take(), std::vector<std::string>{"L1"});
  gen.pop_backtrack_point();
  gen(m->make_not(l));
  EXPECT_EQ(take(), std::vector<std::string>{"x1"});
}

// Formulas asserted after points are popped get the clauses they get from
// a generator that never saw the points: the parent counts, conversions
// and asserted clauses of a point all go with it. Random formulas over six
// atoms share subterms with each other and with the kept ones, converted
// or not when a point opens; points nest.
TEST_F(CnfFixture, PoppedPointsLeaveNoTraceInLaterConversions)
{
  // Labels named by their terms: the two generators make them in
  // different orders.
  struct NamedSink : RecordingSink {
    void add_literal(const Term* t, bool negated)
    {
      while (m->get_tag(t->symbol) == zolv::SymbolTag::NOT) t = t->get_child(0), negated = !negated;
      current += std::string(current.empty() ? "" : " ") + (negated ? "~" : "") + t->to_str();
    }
  };
  auto sorted = [](std::vector<std::string> x) {
    std::sort(x.begin(), x.end());
    return x;
  };
  m->enable_simplifications(false);
  std::mt19937 rng(env_test::sweep_seed(7));
  std::vector<const Term*> pool(v.begin(), v.end());
  auto formula = [&]() {
    for (int i = 0; i < 5; ++i) {
      const Term* x = pool[rng() % pool.size()];
      const Term* y = pool[rng() % pool.size()];
      const int op = static_cast<int>(rng() % 4);
      pool.push_back(op == 0 ? m->make_and(x, y) : op == 1 ? m->make_or(x, y) : op == 2 ? m->make_iff(x, y)
                                                                                        : m->make_not(x));
    }
    return pool.back();
  };
  for (int round = 0; round < 120; ++round) {
    NamedSink s1, s2;
    s1.m = s2.m = m;
    zolv::TseitinCNFGenerator<NamedSink> popped(m, &s1), fresh(m, &s2);
    popped.set_negated_chains(round % 2 == 1);
    fresh.set_negated_chains(round % 2 == 1);
    for (int i = 0; i < 3; ++i) {
      const Term* f = formula();
      popped(f);
      fresh(f);
    }
    popped.push_backtrack_point();
    popped(formula());
    popped(formula());
    popped.push_backtrack_point();
    popped(formula());
    popped.pop_backtrack_point();
    popped(formula());
    popped.pop_backtrack_point();
    s1.clauses.clear();
    s2.clauses.clear();
    for (int i = 0; i < 3; ++i) {
      const Term* f = formula();
      popped(f);
      fresh(f);
    }
    ASSERT_EQ(sorted(s1.clauses), sorted(s2.clauses)) << "round " << round;
  }
}

TEST_F(CnfFixture, UnsharedNegatedChainsGetNoLabel)
{
  typedef std::vector<std::string> Clauses;
  gen.set_negated_chains(true);
  m->enable_simplifications(false);
  // t = a & ~(b & c): ~(b & c) is the clause over b and c, and the other
  // way one clause per leaf of the chain.
  const Term* inner = m->make_and(b, c);
  const Term* t = m->make_and(a, m->make_not(inner));
  gen(m->make_iff(q, t));
  EXPECT_EQ(sink.label_names.count(inner), 0u);
  const std::string L = sink.label_names[t];
  Clauses got = take(), defs;
  for (const std::string& x : got)
    if (x.find(L) != std::string::npos && x.find(sink.label_names[m->make_iff(q, t)]) == std::string::npos)
      defs.push_back(x);
  EXPECT_EQ(defs, (Clauses{L + " ~x0 x1", L + " ~x0 x2", "~" + L + " x0", "~" + L + " ~x2 ~x1"}));

  // Two chains: one clause per pair of leaves.
  const Term* u1 = m->make_and(a, b);
  const Term* u2 = m->make_and(c, m->make_and(d, q));
  const Term* t2 = m->make_and(m->make_not(u1), m->make_not(u2));
  gen(m->make_iff(r, t2));
  EXPECT_EQ(sink.label_names.count(u1) + sink.label_names.count(u2), 0u);
  const std::string L2 = sink.label_names[t2];
  int pairs = 0;
  for (const std::string& x : take()) pairs += x.rfind(L2 + " ", 0) == 0;
  EXPECT_EQ(pairs, 6);

  // Three chains of three leaves are 27 choices: past the bound of 16 the
  // last one is labelled.
  std::vector<const Term*> three;
  for (int i = 0; i < 3; ++i) three.push_back(m->make_and(v[i], m->make_and(v[i + 1], v[i + 2])));
  const Term* t3 = m->make_and(m->make_not(three[0]), m->make_and(m->make_not(three[1]), m->make_not(three[2])));
  gen(m->make_iff(r, t3));
  EXPECT_EQ(sink.label_names.count(three[0]) + sink.label_names.count(three[1]) + sink.label_names.count(three[2]), 1u);
  take();

  // A chain used elsewhere too, or a negation used twice, keeps its label.
  const Term* w = m->make_and(c, d);
  gen(m->make_or(q, w));
  gen(m->make_iff(r, m->make_and(a, m->make_not(w))));
  EXPECT_EQ(sink.label_names.count(w), 1u);
  const Term* nw = m->make_not(m->make_and(a, d));
  gen(m->make_iff(q, m->make_and(b, nw)));
  gen(m->make_iff(r, m->make_and(c, nw)));
  EXPECT_EQ(sink.label_names.count(nw->get_child(0)), 1u);
  m->enable_simplifications(true);
}

// The conversion with and without negated chains, checked by enumeration:
// the clauses hold under some values of the labels exactly where the
// formula holds, and the labels' own values (each label its subformula's
// value) are such values. Random formulas of and, or and not, where
// unshared negated chains are common, some of many chains (past the
// product bound) and some shared; and and or over six atoms.
TEST_F(CnfFixture, ClausesHoldExactlyWhereTheFormulaHolds)
{
  struct Sink : RecordingSink {
    std::map<const Term*, int> index;  // atoms first, then labels
    std::vector<std::vector<std::pair<int, bool>>> lits;
    std::vector<const Term*> terms;
    int id(const Term* t)
    {
      auto it = index.find(t);
      if (it != index.end()) return it->second;
      index[t] = static_cast<int>(terms.size());
      terms.push_back(t);
      return static_cast<int>(terms.size()) - 1;
    }
    int create_label(const Term* t) { return id(t); }
    void begin_clause(bool) { lits.emplace_back(); }
    void add_literal(const Term* t, bool negated)
    {
      while (m->get_tag(t->symbol) == zolv::SymbolTag::NOT) t = t->get_child(0), negated = !negated;
      lits.back().emplace_back(id(t), negated);
    }
    zolv::dpll::Clause* end_clause() { return nullptr; }
  };
  m->enable_simplifications(false);
  // A term's truth table over the 64 values of the atoms.
  std::map<const Term*, std::uint64_t> tables;
  std::function<std::uint64_t(const Term*)> table = [&](const Term* x) -> std::uint64_t {
    auto it = tables.find(x);
    if (it != tables.end()) return it->second;
    std::uint64_t out = 0;
    switch (m->get_tag(x->symbol)) {
      case zolv::SymbolTag::AND: out = table(x->get_child(0)) & table(x->get_child(1)); break;
      case zolv::SymbolTag::OR: out = table(x->get_child(0)) | table(x->get_child(1)); break;
      case zolv::SymbolTag::NOT: out = ~table(x->get_child(0)); break;
      case zolv::SymbolTag::IFF: out = ~(table(x->get_child(0)) ^ table(x->get_child(1))); break;
      default:
        for (unsigned values = 0; values < 64; ++values)
          if ((values >> (std::find(v.begin(), v.end(), x) - v.begin())) & 1) out |= std::uint64_t(1) << values;
    }
    return tables[x] = out;
  };
  std::mt19937 rng(env_test::sweep_seed(11));
  int chained = 0, searched = 0;
  for (int round = 0; round < 400; ++round) {
    const bool chains = round % 4 != 0;
    std::vector<const Term*> pool(v.begin(), v.end()), made, negated;
    auto pick = [&]() { return pool[rng() % pool.size()]; };
    // Negated chains of and or or of three to five operands.
    auto chain = [&](bool is_and) {
      const Term* x = pick();
      for (int i = 0, n = 2 + static_cast<int>(rng() % 3); i < n; ++i)
        x = is_and ? m->make_and(x, pick()) : m->make_or(x, pick());
      negated.push_back(x);
      return m->make_not(x);
    };
    for (int i = 0; i < 4; ++i) {
      const bool is_and = rng() % 3 != 0;
      const Term* x = rng() % 2 ? chain(is_and) : pick();
      const Term* y = rng() % 3 ? chain(is_and) : pick();
      const Term* z = is_and ? m->make_and(x, y) : m->make_or(x, y);
      if (rng() % 3 == 0) z = is_and ? m->make_and(z, chain(true)) : m->make_or(z, chain(false));
      made.push_back(rng() % 4 == 0 ? m->make_not(z) : z);
      if (rng() % 4 == 0) pool.push_back(z);  // shared by a later one
    }
    const Term* f = m->make_and(m->make_iff(m->make_or(made[0], made[1]), made[2]), m->make_or(made[3], pick()));
    Sink sink;
    sink.m = m;
    for (const Term* x : v) sink.id(x);
    zolv::TseitinCNFGenerator<Sink> g(m, &sink);
    g.set_negated_chains(chains);
    g(f);
    const int n = static_cast<int>(sink.terms.size());
    ASSERT_LE(n, 64);
    // Clauses by their last variable: a search over the labels in order
    // tests each clause once all its variables have values.
    std::vector<std::vector<const std::vector<std::pair<int, bool>>*>> by_last(n);
    for (const auto& c : sink.lits) {
      int last = 0;
      for (auto [x, neg] : c) last = std::max(last, x);
      by_last[last].push_back(&c);
    }
    auto falsified = [&](int i, std::uint64_t values) {
      for (const auto* c : by_last[i]) {
        bool sat = false;
        for (auto [x, neg] : *c) sat |= (((values >> x) & 1) != 0) != neg;
        if (!sat) return true;
      }
      return false;
    };
    std::function<bool(int, std::uint64_t)> extend = [&](int i, std::uint64_t values) {
      if (i == n) return true;
      for (std::uint64_t bit : {std::uint64_t(0), std::uint64_t(1)}) {
        const std::uint64_t w = values | (bit << i);
        if (!falsified(i, w) && extend(i + 1, w)) return true;
      }
      return false;
    };
    for (unsigned atoms = 0; atoms < 64; ++atoms) {
      const bool want = (table(f) >> atoms) & 1;
      std::uint64_t own = atoms;
      for (int i = 6; i < n; ++i) own |= ((table(sink.terms[i]) >> atoms) & 1) << i;
      bool holds = true;
      for (int i = 0; i < n; ++i) holds = holds && !falsified(i, own);
      ASSERT_EQ(holds, want) << "round " << round << " atoms " << atoms << " " << f->to_str();
      bool prefix = true;
      for (int i = 0; i < 6; ++i) prefix = prefix && !falsified(i, atoms);
      ASSERT_EQ(prefix && extend(6, atoms), want) << "round " << round << " atoms " << atoms << " " << f->to_str();
    }
    if (!chains) continue;
    ++searched;
    for (const Term* u : negated) chained += sink.index.count(u) == 0;
  }
  EXPECT_GT(searched, 250);
  EXPECT_GT(chained, 300) << "unlabelled negated chains in those rounds";
  m->enable_simplifications(true);
}

TEST_F(CnfFixture, TrueOrFalseInsideAFormulaIsRefused)
{
  m->enable_simplifications(false);
  const Term* f = m->make_and(m->make_or(a, b), m->make_iff(c, m->make_true()));
  m->enable_simplifications(true);
  try {
    gen(m->make_iff(d, f));
    ADD_FAILURE() << "converted a formula with true inside";
  } catch (const zolv::CNFGenerator::error& e) {
    EXPECT_STREQ(e.what(), "The CNF conversion does not support `true' and `false'");
  }
}

TEST_F(CnfFixture, ClauseChecksAndParentCounts)
{
  zolv::CnfHelper helper(m);
  auto clause = [&](const Term* t, zolv::hsh::HashMap<const Term*, bool>& cache) {
    helper.check_clause(t, cache);
    return cache.find(t)->second;
  };
  m->enable_simplifications(false);
  const Term* T = m->make_true();
  const std::pair<const Term*, bool> rows[] = {
      {a, true},
      {m->make_not(a), true},
      {m->make_or(a, m->make_not(b)), true},
      {m->make_not(m->make_and(a, b)), true},
      {m->make_or(a, m->make_or(b, m->make_not(c))), true},
      {m->make_and(a, b), false},
      {m->make_or(a, m->make_and(b, c)), false},
      {m->make_not(m->make_or(a, b)), false},
      {T, false},
      {m->make_or(a, T), false},
      {m->make_iff(a, m->make_not(b)), true},
      {m->make_iff(a, m->make_and(b, c)), false},
      {m->make_not(m->make_iff(a, b)), true},
  };
  m->enable_simplifications(true);
  for (const auto& [t, expected] : rows) {
    zolv::hsh::HashMap<const Term*, bool> cache;
    EXPECT_EQ(clause(t, cache), expected) << t->to_str();
  }
  // Cached answers are taken only in positive polarity.
  zolv::hsh::HashMap<const Term*, bool> cache;
  const Term* ab = m->make_or(a, b);
  EXPECT_TRUE(clause(ab, cache));
  EXPECT_TRUE(clause(m->make_or(c, ab), cache));
  EXPECT_FALSE(clause(m->make_or(c, m->make_not(ab)), cache));
  EXPECT_TRUE(clause(d, cache));
  EXPECT_FALSE(clause(m->make_or(c, m->make_not(d)), cache));

  zolv::TermCounts counts;
  const Term* qr = m->make_and(q, r);
  const Term* f = m->make_or(v[1], qr);
  const Term* x = m->make_constant(m->make_symbol("xi", m->get_int_type()));
  const Term* atom = m->make_leq(x, m->make_number(3));
  const Term* g = m->make_or(v[2], atom);
  auto count = [&](const Term* t) { return counts.get(t); };
  helper.find_parents(f, counts, true);
  EXPECT_EQ(count(v[1]), 1);
  EXPECT_EQ(count(qr), 1);
  EXPECT_EQ(count(q), 1);
  EXPECT_EQ(count(r), 1);
  EXPECT_EQ(count(f), 0);
  helper.find_parents(f, counts, true);
  EXPECT_EQ(count(qr), 2);
  helper.find_parents(g, counts, true);
  EXPECT_EQ(count(x), 0) << "nothing inside an atom is counted";
  helper.find_parents(g, counts, false);
  helper.find_parents(f, counts, false);
  helper.find_parents(f, counts, false);
  for (const Term* t : {v[1], v[2], qr, q, r, f, g, atom, x}) EXPECT_EQ(count(t), 0);
}

TEST(CnfPhases, ByPolarityWithInitialPhaseTwo)
{
  for (int phase : {1, 2}) {
    zolv::Configuration cfg;
    cfg.dpll.branching_initial_phase = phase;
    zolv::Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    auto v = env_test::bool_constants(m, 4);
    // v0 only negative, v1 only positive, v2 both, v3 unrecorded.
    const Term* f = m->make_iff(v[3], m->make_or(m->make_not(v[0]), m->make_and(v[1], m->make_iff(v[2], v[1]))));
    env.get_polarity_checker()->add_formula(m->make_and(m->make_or(m->make_not(v[0]), v[1]),
                                                        m->make_iff(v[2], v[1])));
    env.get_cnf_generator()->operator()(f);
    zolv::DpllSolver* e = env.get_dpll_solver();
    auto phase_of = [&](const Term* t) { return e->get_saved_phase(e->proxy_for_term(t)); };
    if (phase == 2) {
      EXPECT_EQ(phase_of(v[0]), zolv::l_False);
      EXPECT_EQ(phase_of(v[1]), zolv::l_True);
      EXPECT_EQ(phase_of(v[2]), zolv::l_True);
      EXPECT_EQ(phase_of(v[3]), zolv::l_True);
    } else {
      EXPECT_EQ(phase_of(v[0]), zolv::l_True) << "the phases are left alone unless asked";
    }
    EXPECT_TRUE(e->is_problem_var(e->proxy_for_term(v[0])));
  }
}

// With the default false first, an equality between reals still starts
// true; integer equalities, bounds and Boolean atoms start false. With true
// first or by polarity the option alone decides.
TEST(CnfPhases, RealEqualitiesStartTrueUnderFalseFirst)
{
  for (int phase : {0, 1, 2}) {
    zolv::Configuration cfg;
    cfg.dpll.branching_initial_phase = phase;
    zolv::Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    auto var = [m](const char* name, const zolv::DataType* t) { return m->make_constant(m->make_symbol(name, t)); };
    const Term* x = var("x", m->get_real_type());
    const Term* y = var("y", m->get_real_type());
    const Term* i = var("i", m->get_int_type());
    const Term* j = var("j", m->get_int_type());
    const Term* b = env_test::bool_constants(m, 1)[0];
    // A numeral is typed integer: against a real it still makes a real
    // equality; an integer term beside a real or inside a real sum does not.
    const Term* real_eqs[] = {m->make_equal(x, y), m->make_equal(m->make_plus(x, y), m->make_number(3))};
    const Term* others_eqs[] = {m->make_equal(i, j),
                                m->make_equal(i, m->make_number(3)),
                                m->make_equal(i, x),
                                m->make_equal(m->make_plus(x, i), y),
                                m->make_leq(x, y),
                                b};
    // Every atom occurs only negatively: by polarity each starts false.
    const Term* f = m->make_not(b);
    for (const Term* t : real_eqs) f = m->make_or(f, m->make_not(t));
    for (const Term* t : others_eqs) f = m->make_or(f, m->make_not(t));
    env.get_polarity_checker()->add_formula(f);
    env.get_cnf_generator()->operator()(f);
    zolv::DpllSolver* e = env.get_dpll_solver();
    auto phase_of = [&](const Term* t) {
      int v = e->proxy_for_term(t);
      EXPECT_GE(v, 0);
      return v < 0 ? zolv::l_Undef : e->get_saved_phase(v);
    };
    zolv::lbool others = phase == 1 ? zolv::l_True : zolv::l_False;
    for (const Term* t : real_eqs)
      EXPECT_EQ(phase_of(t), phase == 2 ? zolv::l_False : zolv::l_True) << "phase option " << phase;
    for (const Term* t : others_eqs) EXPECT_EQ(phase_of(t), others) << "phase option " << phase;
  }
}

// The classifying sink in front of the DPLL sink: what it records in the
// classifier's current group.
TEST(CnfClassifyingSink, RecordsAtomsAndClausesInTheCurrentGroup)
{
  zolv::Configuration cfg;
  zolv::Environment env(&cfg);
  TermManager* m = env.get_term_manager();
  zolv::DpllSolver* engine = env.get_dpll_solver();
  auto v = env_test::bool_constants(m, 4, "k");
  const Term *p = v[0], *q = v[1], *r = v[2], *s = v[3];
  zolv::DpllClauseSink dpll_sink(m, engine, nullptr);
  zolv::itp::AtomClassifier c;
  c.solver = engine;
  zolv::itp::AtomClassifierSink<zolv::DpllClauseSink> sink(m, &c, &dpll_sink);
  auto clause = [&](std::vector<std::pair<const Term*, bool>> lits) {
    sink.begin_clause(true);
    for (auto& [t, neg] : lits) sink.add_literal(t, neg);
    return sink.end_clause();
  };
  auto var = [&](const Term* t) { return engine->proxy_for_term(t); };
  // No group yet: the classifier's error, and the engine has no new variable.
  const int vars_before = engine->num_vars();
  try {
    clause({{p, false}});
    ADD_FAILURE() << "no error without a group";
  } catch (const zolv::Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No interpolation group for atom: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(engine->num_vars(), vars_before);
  c.new_group_index();
  c.new_group_index();
  c.current_group = 0;
  c.push_level();
  // The double negation of p and p again in one clause: p once, in group 0.
  zolv::dpll::Clause* kept = clause({{m->make_not(m->make_not(p)), false}, {p, false}, {q, true}});
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(c.has_atom(var(p), 0));
  EXPECT_TRUE(c.has_atom(var(q), 0));
  EXPECT_FALSE(c.has_atom(var(p), 1));
  c.set_A_groups({0});
  EXPECT_TRUE(c.is_of_A(kept));
  EXPECT_TRUE(c.term_is_A_pure(p));
  EXPECT_FALSE(c.term_is_B_pure(p));
  // p met again under group 1: in both groups, its symbol in both.
  c.current_group = 1;
  clause({{p, false}, {r, false}});
  EXPECT_TRUE(c.has_atom(var(p), 0) && c.has_atom(var(p), 1));
  c.set_A_groups({0});
  EXPECT_TRUE(c.term_is_A_pure(p) && c.term_is_B_pure(p));
  EXPECT_FALSE(c.term_is_A_pure(r));
  // A label: its variable enters the group with the labelled subformula as
  // a literal, and brings no symbol of its own.
  const Term* conj = m->make_and(r, s);
  sink.create_label(conj);
  ASSERT_NE(var(conj), -1);
  EXPECT_FALSE(c.has_atom(var(conj), 1));
  clause({{conj, true}, {s, false}});
  EXPECT_TRUE(c.has_atom(var(conj), 1));
  // A clause the engine drops (a tautology): nothing back, its atoms stay;
  // with the flag to always return one, the detached record is recorded.
  c.current_group = 0;
  EXPECT_EQ(clause({{s, false}, {s, true}}), nullptr);
  EXPECT_TRUE(c.has_atom(var(s), 0));
  dpll_sink.always_return_clause = true;
  zolv::dpll::Clause* detached = clause({{r, false}, {r, true}});
  ASSERT_NE(detached, nullptr);
  EXPECT_TRUE(dpll_sink.last_detached);
  c.set_A_groups({0});
  EXPECT_TRUE(c.is_of_A(detached));
  zolv::dpll::Clause::release(detached);
  // Each atom was counted once per group: the pop of the level takes p's
  // symbol out of group 0 entirely.
  c.pop_level();
  EXPECT_FALSE(c.has_atom(var(p), 0));
  c.set_A_groups({0});
  EXPECT_FALSE(c.term_is_A_pure(p));
}

// The built-in SAT solver's verdict.
bool rimsat_verdict(const rimsat_test::Cnf& cnf)
{
  Rimsat::Solver r;
  if (!rimsat_test::load(r, cnf)) return false;
  return r.solve_() == Rimsat::l_True;
}

// --- The competition files ------------------------------------------------------

const std::string kDataDir = qorvy_test::shared_data_dir() + "/sat-competition-cnf";

// Stops the search once it has passed a number of conflicts.
struct ConflictBudget : zolv::TerminationTest {
  const zolv::Environment* env;
  std::uint64_t limit;
  ConflictBudget(const zolv::Environment* e, std::uint64_t l) : env(e), limit(l) {}
  void operator()() const override
  {
    if (env->get_dpll_solver()->get_stats().conflicts > limit) throw terminated("budget");
  }
};

// Asserts each clause as an or-term and checks under the budget: 1, 0, or
// -1 when the budget ran out; a model must satisfy every clause.
int solve_as_or_terms(const rimsat_test::Cnf& cnf, std::uint64_t budget, const std::string& what)
{
  zolv::Configuration cfg;
  cfg.bool_model_generation = true;
  zolv::Environment env(&cfg);
  TermManager* m = env.get_term_manager();
  std::vector<const Term*> atoms = env_test::bool_constants(m, cnf.vars, "v");
  for (const auto& clause : cnf.clauses) {
    const Term* f = m->make_false();
    for (int x : clause) {
      const Term* lit = atoms[static_cast<std::size_t>(std::abs(x) - 1)];
      f = m->make_or(f, x < 0 ? m->make_not(lit) : lit);
    }
    env.assert_formula(f);
  }
  ConflictBudget stop(&env, budget);
  env.set_termination_test(&stop);
  int got;
  try {
    got = env.check();
  } catch (const zolv::TerminationTest::terminated&) {
    return -1;
  }
  if (got == 1) {
    std::vector<bool> values = env_test::model_values(env, atoms);
    EXPECT_TRUE(rimsat_test::satisfiesAll(cnf, values)) << what << ": a clause is false in the model";
  }
  return got;
}

TEST(CnfCompetition, FilesAssertedAsOrTermsGiveTheKnownAnswers)
{
  std::ifstream csv(kDataDir + "/expected.csv");
  if (!csv) GTEST_SKIP() << "no collection at " << kDataDir;
  // The small files under a small budget in CI, all of them in sweeps.
  const bool sweep = std::getenv("QORVY_SWEEP") != nullptr;
  const std::uint64_t budget = sweep ? 200000 : 500;
  std::string line;
  std::getline(csv, line);
  int answered = 0, files = 0;
  while (std::getline(csv, line)) {
    std::stringstream fields(line);
    std::string file, status, vars;
    std::getline(fields, file, ',');
    std::getline(fields, status, ',');
    std::getline(fields, vars, ',');
    if (!sweep && std::stol(vars) > 2500) continue;
    rimsat_test::Cnf cnf;
    std::string error;
    ASSERT_TRUE(rimsat_test::readDimacs(kDataDir + "/" + file, cnf, error)) << error;
    ++files;
    int got = solve_as_or_terms(cnf, budget, file);
    if (got < 0) continue;
    ++answered;
    EXPECT_EQ(got == 1 ? "SATISFIABLE" : "UNSATISFIABLE", status) << file;
  }
  EXPECT_GT(files, 0);
  RecordProperty("answered", answered);
}

// An outside engine that keeps every clause it is given and decides
// nothing.
struct ClauseRecorder : zolv::dpll::ExternalDpllInterface {
  std::vector<std::vector<int>> clauses;
  int vars = 0;
  void add_clause(std::vector<int>& lits, bool, bool) override
  {
    clauses.emplace_back(lits.begin(), lits.end());
    if (!clauses.back().empty() && clauses.back().back() == 0) clauses.back().pop_back();
  }
  int solve(std::vector<int>&, std::vector<int>&) override { return -1; }
  int model_value(int) override { return 0; }
  void set_decision_var(int, bool) override {}
  void set_frozen(int, bool) override {}
  int new_var(bool, bool) override { return ++vars; }
  void enqueue_assignment(int) override {}
  void remove_clauses_containing(int) override {}
  void reset_interface() override {}
  void set_callback_sink(zolv::dpll::DpllCallbackEvents*) override {}
};

// A clause as a sorted set of DIMACS literals; empty for a tautology.
std::vector<int> normal(std::vector<int> c)
{
  std::sort(c.begin(), c.end());
  c.erase(std::unique(c.begin(), c.end()), c.end());
  for (int x : c)
    if (std::binary_search(c.begin(), c.end(), -x)) return {};
  return c;
}

// What the environment hands its engine for the or-terms of a file is the
// file's clause set itself: every or-term is a clause asserted without a
// label, so the engine gets no variable but the file's and no clause but
// the file's. Checked on every file in CI, whatever the search would take.
TEST(CnfCompetition, EachOrTermReachesTheEngineAsItsClause)
{
  std::ifstream csv(kDataDir + "/expected.csv");
  if (!csv) GTEST_SKIP() << "no collection at " << kDataDir;
  const bool sweep = std::getenv("QORVY_SWEEP") != nullptr;
  std::string line;
  std::getline(csv, line);
  int files = 0;
  while (std::getline(csv, line)) {
    std::stringstream fields(line);
    std::string file, status, vars;
    std::getline(fields, file, ',');
    std::getline(fields, status, ',');
    std::getline(fields, vars, ',');
    if (!sweep && std::stol(vars) > 2500) continue;
    rimsat_test::Cnf cnf;
    std::string error;
    ASSERT_TRUE(rimsat_test::readDimacs(kDataDir + "/" + file, cnf, error)) << error;
    ++files;
    zolv::Configuration cfg;
    // Unit clauses would be propagated away before the conversion.
    cfg.preprocessor.toplevel_propagation = false;
    zolv::Environment env(&cfg);
    ClauseRecorder engine;
    env.set_external_solver(&engine);
    TermManager* m = env.get_term_manager();
    std::vector<const Term*> atoms = env_test::bool_constants(m, cnf.vars, "v");
    for (const auto& clause : cnf.clauses) {
      const Term* f = m->make_false();
      for (int x : clause) {
        const Term* lit = atoms[static_cast<std::size_t>(std::abs(x) - 1)];
        f = m->make_or(f, x < 0 ? m->make_not(lit) : lit);
      }
      env.assert_formula(f);
    }
    env.check();
    // Engine variable (outside numbering) to DIMACS variable.
    std::map<int, int> dimacs;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      int v = env.get_dpll_solver()->proxy_for_term(atoms[i]);
      if (v >= 0) dimacs[v + 1] = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(static_cast<std::size_t>(engine.vars), dimacs.size()) << file << ": variables beyond the atoms";
    std::set<std::vector<int>> expected, got;
    for (const auto& c : cnf.clauses) {
      std::vector<int> n = normal(c);
      if (!n.empty()) expected.insert(n);
    }
    bool unknown = false;
    for (const auto& c : engine.clauses) {
      std::vector<int> d;
      for (int x : c) {
        auto it = dimacs.find(std::abs(x));
        if (it == dimacs.end()) {
          unknown = true;
          continue;
        }
        d.push_back(x < 0 ? -it->second : it->second);
      }
      std::vector<int> n = normal(d);
      if (!n.empty()) got.insert(n);
    }
    EXPECT_FALSE(unknown) << file << ": a clause over a label";
    EXPECT_LE(engine.clauses.size(), cnf.clauses.size()) << file << ": more clauses than the file's";
    EXPECT_TRUE(got == expected) << file << ": " << got.size() << " clauses against the file's " << expected.size();
  }
  EXPECT_GT(files, 0);
}

TEST(CnfGenerated, RandomThreeSatAndPigeonholeAgainstTheSatSolver)
{
  int sat = 0, unsat = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    int vars = 60 + 5 * static_cast<int>(seed);
    rimsat_test::Cnf cnf = rimsat_test::randomKSat(vars, vars * 426 / 100, 3, seed);
    bool expected = rimsat_verdict(cnf);
    int got = solve_as_or_terms(cnf, 1000000, "random 3-SAT seed " + std::to_string(seed));
    EXPECT_EQ(got, expected ? 1 : 0) << "seed " << seed;
    (expected ? sat : unsat) += 1;
  }
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
  EXPECT_EQ(solve_as_or_terms(rimsat_test::pigeonhole(7, 6), 1000000, "pigeonhole 7 6"), 0);
}

}  // namespace
