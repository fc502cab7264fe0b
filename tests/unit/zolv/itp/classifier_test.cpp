// The atom classifier over three groups, for several A sets, and the
// interpolator on constructed proofs: interpolants checked by enumeration
// (A implies I, I and B unsatisfiable, I over shared constants), and the
// errors of hypotheses of neither part and uncoloured pivots.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/itp/classifier.h"
#include "zolv/itp/interpolator.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/configuration.h"

namespace {

using zolv::Term;
using zolv::dpll::Clause;
using zolv::dpll::Lit;
using zolv::dpll::make_lit;
using zolv::itp::AtomClassifier;
using zolv::itp::Interpolator;

struct Fixture {
  zolv::Configuration cfg;
  zolv::TermManager tm;
  zolv::DpllSolver dpll{&cfg.dpll, &tm};
  std::vector<const Term*> x;
  std::vector<int> var;
  AtomClassifier c;
  explicit Fixture(int n)
  {
    for (int i = 0; i < n; ++i) {
      x.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_bool_type())));
      int v = -1;
      dpll.make_proxy(x.back(), &v);
      var.push_back(v);
    }
    c.solver = &dpll;
  }
  Clause* clause(std::vector<Lit> lits) { return zolv::dpll::Clause_new(false, 0, lits, false, false); }
  Lit lit(int i, bool neg) { return make_lit(var[static_cast<std::size_t>(i)], neg); }
};

TEST(ItpClassifier, GroupsAndPartitions)
{
  Fixture f(4);
  AtomClassifier& c = f.c;
  // A fresh classifier knows nothing.
  EXPECT_FALSE(c.has_atom(f.var[0]));
  EXPECT_TRUE(c.get_compatible_groups(f.x[0], false).empty());
  EXPECT_FALSE(c.term_is_mixed(f.tm.make_and(f.x[0], f.x[1])));
  for (int g = 0; g < 3; ++g) EXPECT_EQ(c.new_group_index(), g);
  // x0 in 0; x1 in 0 and 1; x2 in 1; x3 in 2.
  c.add_atom(f.var[0], 0);
  c.add_atom(f.var[1], 0);
  c.add_atom(f.var[1], 1);
  c.add_atom(f.var[2], 1);
  c.add_atom(f.var[3], 2);
  Clause* c0 = f.clause({f.lit(0, false), f.lit(1, false)});
  Clause* c1 = f.clause({f.lit(1, true), f.lit(2, false)});
  Clause* c2 = f.clause({f.lit(3, true)});
  c.add_clause(c0, 0);
  c.add_clause(c1, 1);
  c.add_clause(c2, 2);
  c.add_clause(c2, 2);
  const Term* x01 = f.tm.make_and(f.x[0], f.x[1]);
  const Term* x12 = f.tm.make_or(f.x[1], f.x[2]);
  const Term* x03 = f.tm.make_or(f.x[0], f.x[3]);
  struct Row {
    std::vector<int> a;
    std::string atoms_a, atoms_b, clauses_a, clauses_b;
    int status01, status12, status03;
  };
  // One letter per atom (or clause) in order: 1 yes, 0 no.
  const Row rows[] = {
      {{0}, "1100", "0111", "100", "011", 0, 1, 2},
      {{0, 1}, "1110", "0001", "110", "001", 0, 0, 2},
      {{}, "0000", "1111", "000", "111", 1, 1, 1},
      {{2}, "0001", "1110", "001", "110", 1, 1, 2},
      {{1, 2}, "0111", "1100", "011", "100", 1, 0, 2},
  };
  auto bits = [](const std::function<bool(int)>& q, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += q(i) ? '1' : '0';
    return s;
  };
  const Clause* clauses[] = {c0, c1, c2};
  for (const Row& r : rows) {
    c.set_A_groups(r.a);
    SCOPED_TRACE(::testing::PrintToString(r.a));
    EXPECT_EQ(bits([&](int i) { return c.atom_is_of_A(f.var[static_cast<std::size_t>(i)]); }, 4), r.atoms_a);
    EXPECT_EQ(bits([&](int i) { return c.atom_is_of_B(f.var[static_cast<std::size_t>(i)]); }, 4), r.atoms_b);
    EXPECT_EQ(bits([&](int i) { return c.is_of_A(clauses[i]); }, 3), r.clauses_a);
    EXPECT_EQ(bits([&](int i) { return c.is_of_B(clauses[i]); }, 3), r.clauses_b);
    EXPECT_EQ(c.get_term_status(x01), r.status01);
    EXPECT_EQ(c.get_term_status(x12), r.status12);
    EXPECT_EQ(c.get_term_status(x03), r.status03);
  }
  // Interpreted symbols only: pure on both sides.
  EXPECT_EQ(c.get_term_status(f.tm.make_true()), 1);
  EXPECT_EQ(c.get_compatible_groups(x01, false), (std::vector<int>{0}));
  EXPECT_EQ(c.get_compatible_groups(f.x[1], false), (std::vector<int>{0, 1}));
  EXPECT_TRUE(c.term_is_mixed(x03));
  EXPECT_FALSE(c.term_is_mixed(f.x[1]));
  // Errors without a current group leave everything as it was.
  try {
    c.add_atom(7, -1);
    ADD_FAILURE();
  } catch (const zolv::Exception& e) {
    EXPECT_STREQ(e.what(), "No interpolation group for atom: 7");
  }
  try {
    c.add_clause(c0, -1);
    ADD_FAILURE();
  } catch (const zolv::Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No interpolation group for clause: ", 0), 0u);
  }
  EXPECT_FALSE(c.has_atom(7));
  // Backtrack-point atoms: removing one leaves the groups.
  c.add_btpoint_atom(f.var[3]);
  EXPECT_TRUE(c.atom_is_btpoint(f.var[3]));
  c.remove_atom(f.var[3]);
  EXPECT_FALSE(c.atom_is_btpoint(f.var[3]));
  EXPECT_TRUE(c.has_atom(f.var[3], 2));
  // A removed group is in no part.
  c.remove_group(1);
  c.set_A_groups({0});
  EXPECT_TRUE(c.atom_is_of_A(f.var[1]));
  EXPECT_FALSE(c.atom_is_of_B(f.var[1]));
  EXPECT_FALSE(c.is_of_B(c1));
  // set_A_groups beyond the groups appends empty ones.
  c.set_A_groups({5});
  EXPECT_EQ(c.new_group_index(), 6);
  // Levels: what a level added leaves with it.
  c.current_group = 0;
  c.push_level();
  c.add_atom(f.var[3], -1);
  Clause* c3 = f.clause({f.lit(3, false)});
  c.add_clause(c3, -1);
  c.set_A_groups({0});
  EXPECT_TRUE(c.atom_is_of_A(f.var[3]));
  EXPECT_TRUE(c.is_of_A(c3));
  c.pop_level();
  c.set_A_groups({0});
  EXPECT_FALSE(c.atom_is_of_A(f.var[3]));
  EXPECT_FALSE(c.is_of_A(c3));
  EXPECT_TRUE(c.atom_is_of_A(f.var[0]));
  for (Clause* k : {c0, c1, c2, c3}) Clause::release(k);
}

TEST(ItpClassifier, DebugDump)
{
  Fixture f(0);
  f.c.new_group_index();
  f.c.new_group_index();
  f.c.add_atom(5, 0);
  f.c.add_atom(2, 0);
  f.c.set_A_groups({0});
  ::testing::internal::CaptureStdout();
  f.c.debug_dump();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "BEGIN CLASSIFIER DUMP\nA INDICES: 0 \nGROUPS:\n#0: 2 5 \n#1: \nEND CLASSIFIER DUMP\n");
}

// The value of a Boolean formula over the fixture's constants.
bool eval(zolv::TermManager& tm, const Term* t, const std::vector<const Term*>& x, unsigned bits)
{
  switch (tm.get_tag(t->symbol)) {
    case zolv::SymbolTag::TRUE: return true;
    case zolv::SymbolTag::FALSE: return false;
    case zolv::SymbolTag::NOT: return !eval(tm, t->get_child(0), x, bits);
    case zolv::SymbolTag::AND: return eval(tm, t->get_child(0), x, bits) && eval(tm, t->get_child(1), x, bits);
    case zolv::SymbolTag::OR: return eval(tm, t->get_child(0), x, bits) || eval(tm, t->get_child(1), x, bits);
    case zolv::SymbolTag::IFF: return eval(tm, t->get_child(0), x, bits) == eval(tm, t->get_child(1), x, bits);
    default: break;
  }
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] == t) return bits >> i & 1;
  ADD_FAILURE() << "unknown atom";
  return false;
}

TEST(ItpInterpolator, ConstructedProofsEveryAlgorithm)
{
  // x0 local to A, x1 shared, x2 local to B. A: (x0 | x1), (~x0 | x1);
  // B: (~x1 | x2), (~x1 | ~x2).
  Fixture f(3);
  AtomClassifier& c = f.c;
  c.new_group_index();
  c.new_group_index();
  for (int i : {0, 1}) c.add_atom(f.var[static_cast<std::size_t>(i)], 0);
  for (int i : {1, 2}) c.add_atom(f.var[static_cast<std::size_t>(i)], 1);
  Clause* a1 = f.clause({f.lit(0, false), f.lit(1, false)});
  Clause* a2 = f.clause({f.lit(0, true), f.lit(1, false)});
  Clause* b1 = f.clause({f.lit(1, true), f.lit(2, false)});
  Clause* b2 = f.clause({f.lit(1, true), f.lit(2, true)});
  c.add_clause(a1, 0);
  c.add_clause(a2, 0);
  c.add_clause(b1, 1);
  c.add_clause(b2, 1);
  using namespace zolv::dpll::proof;
  // ((a1, ~x0: a2) gives x1; (b1, ~x2: b2) gives ~x1; then ~x1: ... ).
  auto* ha1 = new ClauseHyp(a1);
  auto* ha2 = new ClauseHyp(a2);
  auto* hb1 = new ClauseHyp(b1);
  auto* hb2 = new ClauseHyp(b2);
  auto* left = new BooleanResolutionChain(ha1);
  left->add_step(f.lit(0, true), ha2);
  auto* right = new BooleanResolutionChain(hb1);
  right->add_step(f.lit(2, true), hb2);
  auto* root = new BooleanResolutionChain(left);
  root->add_step(f.lit(1, true), right);
  const std::vector<std::vector<int>> parts[] = {{{0}, {1}}, {{1}, {0}}};
  const Clause* all[] = {a1, a2, b1, b2};
  for (const auto& part : parts) {
    c.set_A_groups(part[0]);
    for (Interpolator::Algorithm alg : {Interpolator::MCMILLAN, Interpolator::SYMMETRIC, Interpolator::MCMILLAN_PRIME}) {
      Interpolator itp(&f.dpll, nullptr, &c);
      const Term* I = itp.get_interpolant(root, alg);
      for (unsigned bits = 0; bits < 8; ++bits) {
        auto holds = [&](const Clause* k) {
          for (std::uint32_t i = 0; i < k->size(); ++i) {
            int v = zolv::dpll::var((*k)[i]);
            bool value = bits >> v & 1;
            if (value != zolv::dpll::sign((*k)[i])) return true;
          }
          return false;
        };
        bool a = true, b = true;
        for (const Clause* k : all) (c.is_of_A(k) ? a : b) &= holds(k);
        bool i = eval(f.tm, I, f.x, bits);
        EXPECT_TRUE(!a || i) << "A implies I, algorithm " << alg;
        EXPECT_FALSE(i && b) << "I and B, algorithm " << alg;
        // Over x1 only: flipping x0 or x2 changes nothing.
        EXPECT_EQ(i, eval(f.tm, I, f.x, bits ^ 1u));
        EXPECT_EQ(i, eval(f.tm, I, f.x, bits ^ 4u));
      }
    }
  }
  // The root hypothesis of A projects on B; an empty one of A is false, of
  // B the negation of false.
  c.set_A_groups({0});
  Interpolator itp(&f.dpll, nullptr, &c);
  EXPECT_EQ(itp.get_interpolant(ha1, Interpolator::MCMILLAN), f.x[1]);
  Clause* empty_a = f.clause({});
  Clause* empty_b = f.clause({});
  c.add_clause(empty_a, 0);
  c.add_clause(empty_b, 1);
  auto* hea = new ClauseHyp(empty_a);
  auto* heb = new ClauseHyp(empty_b);
  c.set_A_groups({0});
  EXPECT_EQ(itp.get_interpolant(hea, Interpolator::MCMILLAN), f.tm.make_false());
  EXPECT_EQ(itp.get_interpolant(heb, Interpolator::MCMILLAN), f.tm.make_not(f.tm.make_false()));
  // A hypothesis of neither part; a unit of a backtrack-point atom is false.
  Clause* stray = f.clause({f.lit(0, false), f.lit(2, false)});
  auto* hs = new ClauseHyp(stray);
  try {
    itp.get_interpolant(hs, Interpolator::MCMILLAN);
    ADD_FAILURE();
  } catch (const Interpolator::error& e) {
    EXPECT_STREQ(e.what(), "Hypothesis belongs neither to A nor to B");
  }
  // A query that fails after computing part of the graph leaves nothing
  // behind in the nodes it passed: the next query over them starts afresh.
  hs->incr_ref();
  left->incr_ref();
  auto* bad = new BooleanResolutionChain(hs);
  bad->add_step(f.lit(1, true), left);
  try {
    itp.get_interpolant(bad, Interpolator::SYMMETRIC);
    ADD_FAILURE();
  } catch (const Interpolator::error& e) {
    EXPECT_STREQ(e.what(), "Hypothesis belongs neither to A nor to B");
  }
  const Term* again = itp.get_interpolant(root, Interpolator::MCMILLAN);
  for (unsigned bits = 0; bits < 8; ++bits) EXPECT_EQ(eval(f.tm, again, f.x, bits), (bits >> 1 & 1) != 0);
  release(bad);
  int bt = f.dpll.new_var();
  c.add_btpoint_atom(bt);
  auto* hbt = new ClauseHyp(f.clause({make_lit(bt, true)}));
  EXPECT_EQ(itp.get_interpolant(hbt, Interpolator::MCMILLAN), f.tm.make_false());
  // Outside 0..2 nothing has a colour.
  try {
    itp.get_interpolant(root, static_cast<Interpolator::Algorithm>(7));
    ADD_FAILURE();
  } catch (const Interpolator::error& e) {
    EXPECT_STREQ(e.what(), "Unclassified pivot variable");
  }
  for (zolv::proof::Proof* p : std::vector<zolv::proof::Proof*>{root, hea, heb, hs, hbt}) release(p);
}

}  // namespace
