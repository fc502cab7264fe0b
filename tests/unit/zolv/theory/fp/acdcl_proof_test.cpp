// Refutations of the interval solver checked independently: the
// resolution steps replayed, every lemma evaluated at every point of a tiny
// format under every rounding mode, every hypothesis an assumed literal of
// the conflict, the conflict itself unsatisfiable at every point, and the
// exported rules; plus the bound literals' meaning and lemma sharing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <map>
#include <set>

#include "unit/zolv/theory/fp/fp_cases.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/fp/fpacdclsolver.h"
#include "zolv/theory/fp/fpintervalproof.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/proof/externalproof.h"
#include "zolv/utils/configuration.h"

namespace {

using fp_test::fp_const;
using fp_test::rounding;
using zolv::Configuration;
using zolv::IEEEFloat;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using namespace zolv::fp;

// Small enough that Env::truth can evaluate a literal at every pair of values under every rounding
// mode, so the checks built on it are exhaustive and not sampled.
const IEEEFloat::format kTiny{2, 2};

using fp_test::tiny_values;

// One solver with its own term manager over the variables x, y and r, paired with a brute-force
// evaluator that serves as the reference for the solver's verdicts, conflicts and lemmas.
struct Env {
  explicit Env(bool proofs, int gen = 1)
  {
    cfg.proof_generation = proofs;
    cfg.theory.fp.mode = 2;
    cfg.theory.fp.acdcl_conflict_generalization = gen;
    // Installed before any term is built, so make_* calls may already fold an atom to true or
    // false; check_one skips such atoms.
    tm.set_simplifier(&simp);
    F = tm.get_fp_type(2, 2);
    x = tm.make_constant(tm.make_symbol("x", F));
    y = tm.make_constant(tm.make_symbol("y", F));
    r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    solver = std::make_unique<FpAcdclSolver>(&cfg.theory.fp, &tm);
  }
  void assume(TheoryLit l)
  {
    // An atom is registered before it is assumed. The ASSERT leaves only this function, so a
    // rejected atom is neither assumed nor recorded and the calling test carries on.
    ASSERT_TRUE(solver->tell_atom(l.atom()).first) << l.atom()->to_str();
    solver->assume(l);
    assumed.push_back(l);
  }
  // The truth of a formula over x, y and r at one point and mode.
  bool eval(const Term* t, const IEEEFloat& vx, const IEEEFloat& vy, int m)
  {
    // Constants are settled first, since the code below inspects the symbol and children of t.
    if (t == tm.make_true() || t == tm.make_false()) return t == tm.make_true();
    if (tm.get_tag(t->get_symbol()) == zolv::SymbolTag::NOT) return !eval(t->get_child(0), vx, vy, m);
    const Term* mr = rounding(tm, m);
    // Equalities between rounding modes are decided here by pointer, because the model further
    // down holds only x and y. With m = 1, r stands for mode 1, so r = mode 0 compares two
    // different terms and is false.
    if (tm.get_tag(t->get_symbol()) == zolv::SymbolTag::EQ &&
        tm.is_fprounding_type(t->get_child(0)->get_symbol()->get_output_type())) {
      const Term* a = t->get_child(0) == r ? mr : t->get_child(0);
      const Term* b = t->get_child(1) == r ? mr : t->get_child(1);
      return a == b;
    }
    zolv::hsh::HashMap<const Term*, IEEEFloat> point;
    point[x] = vx;
    point[y] = vy;
    // r is replaced by a concrete mode before evaluation. The substitution may simplify the whole
    // atom to true or false, and that result is then used as it is.
    const Term* u = tm.substitute(t, {r}, {mr});
    const Term* v = (u == tm.make_true() || u == tm.make_false()) ? u : evaluate_with_model(&tm, point, u);
    // A term that does not evaluate to a constant is reported as a failure and then counts as
    // false.
    EXPECT_TRUE(v == tm.make_true() || v == tm.make_false()) << t->to_str();
    return v == tm.make_true();
  }
  const Term* term_of(TheoryLit l) { return l.is_negated() ? tm.make_not(l.atom()) : l.atom(); }
  // The truth of a literal at every point and mode, computed once.
  const std::vector<char>& truth(TheoryLit l)
  {
    static const std::vector<IEEEFloat> values = tiny_values();
    // The cached vector already includes the literal's sign, so the key has to tell a literal from
    // its negation.
    auto it = truths.find(l.word());
    if (it != truths.end()) return it->second;
    std::vector<char> v;
    // The nesting order fixes what an index means: mode outermost, then x, then y. valid()
    // combines vectors position by position and depends on each literal using this same order.
    for (int m = 0; m < fp_test::kModes; ++m)
      for (const IEEEFloat& vx : values)
        for (const IEEEFloat& vy : values) v.push_back(eval(l.atom(), vx, vy, m) != l.is_negated());
    // References to std::map values survive later insertions, so the returned vector stays usable
    // while other literals are added.
    return truths[l.word()] = std::move(v);
  }
  // True when the disjunction of lits holds at every point and mode.
  bool valid(const std::vector<TheoryLit>& lits)
  {
    std::vector<char> any;
    for (TheoryLit l : lits) {
      const std::vector<char>& t = truth(l);
      // The first literal sets the number of points; later ones are OR-ed into it. Truth vectors
      // 1,0,1 and 0,1,0 give 1,1,1, a valid clause, while a remaining 0 marks a point that
      // falsifies every literal.
      if (any.empty()) any.assign(t.size(), 0);
      for (std::size_t i = 0; i < t.size(); ++i) any[i] |= t[i];
    }
    // The empty clause is not valid. check_one relies on this: with no assumptions the expected
    // verdict is sat, and an empty conflict fails its test.
    return !any.empty() && std::find(any.begin(), any.end(), 0) == any.end();
  }

  // Kept per Env because the keys come from literals over this term manager's atoms.
  std::map<std::uintptr_t, std::vector<char>> truths;
  // The solver holds pointers to cfg and tm, and simp holds one to tm. Members are destroyed in
  // reverse order, so both must stay declared ahead of their users.
  Configuration cfg;
  TermManager tm;
  zolv::StdTermSimplifier simp{&tm};
  const zolv::DataType* F;
  const Term *x, *y, *r;
  std::unique_ptr<FpAcdclSolver> solver;
  std::vector<TheoryLit> assumed;
};

// Builds a term of at most d nested operations. Each draw from rng shifts the later ones, so
// reordering cases or adding a draw changes the formulas behind the fixed seeds in
// TautologyFreeChains.
const Term* random_term(Env& e, std::mt19937& rng, int d)
{
  TermManager& tm = e.tm;
  if (d == 0 || rng() % 3 == 0) {
    const unsigned k = rng() % 5;
    // Of the five outcomes, 0 gives a constant, 1 and 3 give x, 2 and 4 give y. Variables
    // dominate, so atoms tend to share them and can contradict each other.
    return k == 0 ? fp_const(tm, {2, 2}, rng() % 32) : k % 2 ? e.x : e.y;
  }
  // One time in three the mode is the variable r, which ties the arithmetic to the r = mode atoms
  // of random_atom. The draw happens even when negation is chosen and m goes unused.
  const Term* m = rng() % 3 == 0 ? e.r : rounding(tm, static_cast<int>(rng() % fp_test::kModes));
  switch (rng() % 5) {
    case 0: return tm.make_fp_add(m, random_term(e, rng, d - 1), random_term(e, rng, d - 1));
    case 1: return tm.make_fp_sub(m, random_term(e, rng, d - 1), random_term(e, rng, d - 1));
    case 2: return tm.make_fp_mul(m, random_term(e, rng, d - 1), random_term(e, rng, d - 1));
    case 3: return tm.make_fp_div(m, random_term(e, rng, d - 1), random_term(e, rng, d - 1));
    default: return tm.make_fp_neg(random_term(e, rng, d - 1));
  }
}

const Term* random_atom(Env& e, std::mt19937& rng)
{
  TermManager& tm = e.tm;
  switch (rng() % 9) {
    case 0: return tm.make_fp_lt(random_term(e, rng, 2), random_term(e, rng, 2));
    case 1: return tm.make_fp_le(random_term(e, rng, 2), random_term(e, rng, 2));
    case 2: return tm.make_fp_equal(random_term(e, rng, 2), random_term(e, rng, 2));
    case 3: return tm.make_equal(random_term(e, rng, 2), random_term(e, rng, 2));
    case 4: return tm.make_fp_isnan(random_term(e, rng, 2));
    case 5: return tm.make_fp_isinf(random_term(e, rng, 2));
    case 6: return tm.make_fp_iszero(random_term(e, rng, 2));
    case 7: return tm.make_fp_issubnormal(random_term(e, rng, 2));
    default: return tm.make_equal(e.r, rounding(tm, static_cast<int>(rng() % fp_test::kModes)));
  }
}

// Every node of a proof DAG once.
std::vector<const FpIntervalProof*> nodes_of(const FpIntervalProof* root)
{
  std::vector<const FpIntervalProof*> out, stack{root};
  std::set<const FpIntervalProof*> seen;
  while (!stack.empty()) {
    const FpIntervalProof* p = stack.back();
    stack.pop_back();
    // Null entries are dropped, and a node reached along several paths is expanded once, which
    // keeps the walk linear on a shared DAG.
    if (!p || !seen.insert(p).second) continue;
    out.push_back(p);
    // Resolution nodes are the only ones expanded: the first premise, then the proof in each
    // step's second component. Other kinds are treated as leaves.
    if (auto* r = dynamic_cast<const FpIntervalRes*>(p)) {
      stack.push_back(r->first);
      for (const auto& s : r->steps) stack.push_back(s.second);
    }
  }
  return out;
}

// Collects the rule names reachable from root. Term nodes contribute no name, but their children
// are still visited.
std::set<std::string> rule_names(zolv::ExternalProof* root)
{
  std::set<std::string> names;
  std::vector<zolv::ExternalProof*> stack{root};
  std::set<zolv::ExternalProof*> seen;
  while (!stack.empty()) {
    zolv::ExternalProof* p = stack.back();
    stack.pop_back();
    if (!p || !seen.insert(p).second) continue;
    if (!p->is_term()) names.insert(p->get_name());
    for (zolv::ExternalProof* c : p->get_children()) stack.push_back(c);
  }
  return names;
}

// One random conjunction checked end to end; returns the verdict, or -1
// when the search gave up.
int check_one(unsigned seed, int gen)
{
  Env e(true, gen);
  std::mt19937 rng(seed);
  const int n = 1 + static_cast<int>(rng() % 4);
  std::string text;
  for (int i = 0; i < n; ++i) {
    const Term* atom = random_atom(e, rng);
    // Skipped atoms are not replaced, so fewer than n literals, possibly none, may be assumed.
    if (atom == e.tm.make_true() || atom == e.tm.make_false()) continue;
    const TheoryLit l(atom, rng() % 3 == 0);
    e.assume(l);
    text += (l.is_negated() ? "not " : "") + atom->to_str() + "\n";
  }
  // A conjunction is unsatisfiable exactly when the clause of its negated literals is valid. For
  // isNaN(x) and isInf(x), the clause "not NaN or not infinite" holds at every point, so the
  // expected verdict is unsat.
  std::vector<TheoryLit> all;
  for (TheoryLit l : e.assumed) all.push_back(l.negate());
  const bool expected = !e.valid(all);
  bool got;
  try {
    got = e.solver->check(false);
  } catch (const zolv::TheorySolver::error& err) {
    // Giving up is the one error accepted here; any other message fails the test.
    EXPECT_NE(std::string(err.what()).find("gave up"), std::string::npos) << err.what() << "\n" << text;
    return -1;
  }
  EXPECT_EQ(got, expected) << text;
  // Requested after sat answers too, where it must be null. A non-null result carries a reference
  // that this function releases.
  zolv::proof::Proof* raw = e.solver->get_conflict_proof();
  if (got) {
    EXPECT_EQ(raw, nullptr) << "a proof after a sat answer\n" << text;
    if (raw) raw->decr_ref();
    return 1;
  }
  std::vector<TheoryLit> conflict;
  e.solver->get_conflict(conflict);
  std::vector<TheoryLit> negated;
  for (TheoryLit l : conflict) {
    // Conflict literals appear with the polarity in which they were assumed; they are negated to
    // form the clause tested below.
    EXPECT_NE(std::find(e.assumed.begin(), e.assumed.end(), l), e.assumed.end()) << "not assumed: " << l.atom()->to_str();
    negated.push_back(l.negate());
  }
  EXPECT_TRUE(e.valid(negated)) << "the conflict is satisfiable\n" << text;
  auto* proof = dynamic_cast<FpIntervalProof*>(raw);
  EXPECT_NE(proof, nullptr) << "no proof for an unsat answer\n" << text;
  // EXPECT does not leave the function, so a null or foreign proof needs this explicit return. The
  // verdict was still unsat, hence 0.
  if (!proof) return 0;
  // Replaying the resolution steps yields the clause the proof derives; only the empty clause
  // makes it a refutation.
  std::vector<FpBoundLit> clause;
  std::string why;
  EXPECT_TRUE(fp_proof_clause(proof, clause, &why)) << why << "\n" << text;
  EXPECT_TRUE(clause.empty()) << "the proof derives a non-empty clause\n" << text;
  FpIntervalProofManager none(&e.tm, nullptr);
  EXPECT_TRUE(none.debug_check_unsat_proof(proof, nullptr)) << text;
  for (const FpIntervalProof* p : nodes_of(proof)) {
    std::vector<TheoryLit> lits;
    if (auto* h = dynamic_cast<const FpIntervalHyp*>(p)) {
      // Compared with the conflict and not with all assumptions: a hypothesis that was assumed but
      // left out of the conflict would mean the reported conflict is too small for its proof.
      EXPECT_NE(std::find(conflict.begin(), conflict.end(), h->tlit), conflict.end())
          << "hypothesis outside the conflict: " << h->tlit.atom()->to_str() << "\n" << text;
      continue;
    }
    if (auto* l = dynamic_cast<const FpIntervalLemma*>(p)) {
      // These literals already form the lemma's clause, so they are only translated from bounds to
      // theory literals.
      for (const FpBoundLit& b : l->lits) lits.push_back(b.to_lit(&e.tm));
    } else if (auto* q = dynamic_cast<const FpRoundingEqProof*>(p)) {
      // Here lits is a set that cannot hold together, so the clause to test is made of the
      // negations. The order-cycle case works the same way, whereas FpRoundingLemma stores its
      // clause directly.
      for (TheoryLit t : q->lits) lits.push_back(t.negate());
    } else if (auto* o = dynamic_cast<const zolv::fp::FpOrderCycleProof*>(p)) {
      for (TheoryLit t : o->lits) lits.push_back(t.negate());
    } else if (auto* m = dynamic_cast<const FpRoundingLemma*>(p)) {
      lits = m->lits;
    } else {
      // Remaining nodes, such as resolutions, state no clause of their own here; the replay above
      // covers them.
      continue;
    }
    std::string shown;
    for (TheoryLit t : lits) shown += " " + e.term_of(t)->to_str();
    EXPECT_TRUE(e.valid(lits)) << "invalid lemma:" << shown << "\n" << text;
  }
  zolv::ProofManager pm;
  const std::set<std::string> allowed{"fp-hyp",           "fp-icp-lemma",        "fp-acdcl-res",
                                      "fp-rounding-lemma", "fp-rounding-eqproof", "fp-rounding-proof", "fp-order-cycle"};
  for (const std::string& name : rule_names(e.solver->get_external_proof(&pm, proof)))
    EXPECT_EQ(allowed.count(name), 1u) << name;
  // Released last, since nodes_of and the export work on raw pointers into this proof.
  proof->decr_ref();
  return 0;
}

TEST(AcdclProofs, TinyRefutationsReplayAndEveryLemmaHolds)
{
  // Only the presence of the variable matters, not its value.
  const int formulas = std::getenv("QORVY_SWEEPS") ? 600 : 12;
  int unsat = 0, sat = 0;
  for (int k = 0; k < formulas; ++k) {
    // The generalization level cycles through 1, 2 and 3 with the seed: k = 183 gives seed 7183 at
    // level 1, and k = 311 gives seed 7311 at level 3.
    SCOPED_TRACE("seed " + std::to_string(7000 + k) + " generalization " + std::to_string(1 + k % 3));
    const int v = check_one(7000 + k, 1 + k % 3);
    if (v == 0) ++unsat;
    if (v == 1) ++sat;
  }
  // Both verdicts must occur, otherwise one half of check_one would pass without having run. Runs
  // that gave up count for neither.
  EXPECT_GT(unsat, 0);
  EXPECT_GT(sat, 0);
}

// Refutations whose first chains held tautologies: a mode literal and its
// negation, a mode literal denying the assumed mode, and an interval
// emptied by x >= c against x < c.
TEST(AcdclProofs, TautologyFreeChains)
{
  // The pairs match the sweep's own seed and level formula, but lie beyond its default 12
  // formulas, so they are listed here to run every time.
  const std::pair<unsigned, int> rows[] = {{7183, 1}, {7311, 3}, {7341, 3}, {7507, 1}};
  for (const auto& [seed, gen] : rows) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " generalization " + std::to_string(gen));
    // Requires unsat; a run that gives up returns -1 and fails.
    EXPECT_EQ(check_one(seed, gen), 0);
  }
}

TEST(AcdclProofs, NoProofWithoutProofGeneration)
{
  // x cannot be both NaN and infinite, so the answer is still unsat; only the proof is absent.
  Env e(false);
  e.assume(TheoryLit(e.tm.make_fp_isnan(e.x)));
  e.assume(TheoryLit(e.tm.make_fp_isinf(e.x)));
  EXPECT_FALSE(e.solver->check(false));
  EXPECT_EQ(e.solver->get_conflict_proof(), nullptr);
}

TEST(AcdclProofs, RoundingConflictHasAProof)
{
  Env e(true);
  // Two different modes for r clash without any interval reasoning, so this refutation rests on
  // the rounding rules alone.
  e.assume(TheoryLit(e.tm.make_equal(e.r, rounding(e.tm, 0))));
  e.assume(TheoryLit(e.tm.make_equal(e.r, rounding(e.tm, 1))));
  EXPECT_FALSE(e.solver->check(false));
  auto* p = dynamic_cast<FpIntervalProof*>(e.solver->get_conflict_proof());
  ASSERT_NE(p, nullptr);
  std::vector<FpBoundLit> clause;
  EXPECT_TRUE(fp_proof_clause(p, clause, nullptr));
  EXPECT_TRUE(clause.empty());
  p->decr_ref();
}

TEST(AcdclProofs, ProofsNeedConflictAnalysis)
{
  // Level 0 with proofs enabled must make check throw; returning normally reaches ADD_FAILURE,
  // whatever the verdict.
  Env e(true, 0);
  e.assume(TheoryLit(e.tm.make_fp_isnan(e.x)));
  e.assume(TheoryLit(e.tm.make_fp_isinf(e.x)));
  try {
    e.solver->check(false);
    ADD_FAILURE() << "a refutation without analysis claimed a proof";
  } catch (const zolv::TheorySolver::error& err) {
    EXPECT_NE(std::string(err.what()).find("unimplemented"), std::string::npos) << err.what();
  }
}

// The meaning of bound literals against every value: x >= c in the packed
// order, and an upper bound's pivot is the negated lower bound above it.
TEST(AcdclProofs, BoundLiteralsMeanTheirBounds)
{
  Env e(true);
  FpIntervalDomain dom(&e.tm);
  FpIntervalProofManager pm(&e.tm, &dom);
  const std::vector<IEEEFloat> values = tiny_values();
  for (std::size_t ci = 0; ci < values.size(); ++ci)
    for (bool lower : {true, false})
      for (bool neg : {false, true}) {
        const IEEEFloat& c = values[ci];
        const FpBoundElement el(lower, e.x, c);
        const TheoryLit l = pm.make_pivot_lit(&el, neg).to_lit(&e.tm);
        for (std::size_t vi = 0; vi < values.size(); ++vi) {
          const IEEEFloat& v = values[vi];
          // The packed order also places NaN, so the bounds are compared at every value and not
          // just at the numeric ones.
          const int cmp = IEEEFloat::packed_compare(v, c);
          bool want = lower ? cmp >= 0 : cmp <= 0;
          // Every value is below +inf's upper bound; the pivot above +inf
          // does not exist, so that bound has no literal of its own.
          if (!lower && c.is_inf() && !c.get_sign()) continue;
          if (neg) want = !want;
          // Only x occurs in the atom, so the value passed for y and the mode are arbitrary.
          EXPECT_EQ(e.eval(l.atom(), v, v, 0) != l.is_negated(), want)
              << (lower ? "x >= value " : "x <= value ") << ci << (neg ? " negated" : "") << " at value " << vi;
        }
        // An element and its complement differ only in the flag.
        if (lower && !c.is_nan()) {
          // The negation of x >= c is x <= the value just before c in packed order. The step
          // modifies its object, so it works on a copy.
          IEEEFloat below = c;
          below.packed_next(false);
          const FpBoundElement comp(false, e.x, below);
          EXPECT_EQ(pm.make_pivot_lit(&el, false).negate(), pm.make_pivot_lit(&comp, false));
        }
      }
}

TEST(AcdclProofs, LemmasAreShared)
{
  Env e(true);
  FpIntervalDomain dom(&e.tm);
  FpIntervalProofManager pm(&e.tm, &dom);
  const FpBoundElement a(true, e.x, IEEEFloat::zero(kTiny)), b(true, e.x, IEEEFloat::minus_inf(kTiny));
  FpIntervalLemma* l1 = pm.new_tlemma(&a, &b);
  FpIntervalLemma* l2 = pm.new_tlemma(&a, &b);
  EXPECT_EQ(l1, l2);
  // Two references belong to l1 and l2, which are released below; the third remains after that, so
  // sharing does not depend on the callers' references.
  EXPECT_EQ(l1->get_refcount(), 3);
  l1->decr_ref();
  l2->decr_ref();
}

}  // namespace
