// Exported proofs of the environment's unsatisfiable checks, replayed by a
// resolution checker of this test over the exported graph: every
// "clause-hyp" leaf must follow from the asserted formulas (a fresh
// environment says so), every "res-chain" must resolve, and the root must
// be the empty clause. The engine's proof simplification is checked the
// same way, over a subset of the original leaves and never larger.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "env_support.h"
#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/proof/proofsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/proof/externalproof.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::ExternalProof;
using zolv::Term;
using zolv::TermManager;

// Member order matters, because owner is built from the address of cfg and m from owner. A Terms
// object therefore has to outlive every environment that borrows its term manager.
struct Terms {
  Configuration cfg;
  Environment owner{&cfg};
  TermManager& m = *owner.get_term_manager();
};

// Entailment by refutation: c follows from fs exactly when fs together with the negation of c is
// unsatisfiable, which check() reports as 0. With fs = {a, not a or b} and c = b, adding not b
// leaves no model, so the result is true.
bool implied(TermManager& m, const std::vector<const Term*>& fs, const Term* c)
{
  Configuration plain;
  // Shares the term manager m, so the terms can be asserted as they are, but starts with no
  // assertions and a default configuration. The verdict thus does not rest on the state of the
  // environment whose proof is being replayed.
  Environment fresh(&plain, &m);
  for (const Term* f : fs) fresh.assert_formula(f);
  fresh.assert_formula(m.make_not(c));
  return fresh.check() == 0;
}

// Replays the exported graph; the derived clause of the root as a set of
// literal terms, or an error text.
struct ExportCheck {
  TermManager& m;
  const std::vector<const Term*>& asserted;
  std::string error;
  std::set<std::uint64_t> ids;
  // Maps a term to the one leaf node that stands for it, which lets leaf() notice a second node
  // for the same term.
  std::map<const Term*, const ExternalProof*> leaf_of_term;
  std::size_t hyps = 0;

  // Strips an existing NOT instead of adding a second one, so negating twice gives back the same
  // pointer. The clause sets compare literals by pointer and depend on this.
  const Term* negate(const Term* t)
  {
    return m.get_tag(t->symbol) == zolv::SymbolTag::NOT ? t->get_child(0) : m.make_not(t);
  }

  // Tests that n is a bare term node: no rule name, no children, and a null result when child 0 is
  // requested. A duplicate leaf still returns true; it only records an error, which run() reports
  // at its end.
  bool leaf(const ExternalProof* n)
  {
    if (!n || !n->is_term() || n->get_arity() != 0 || !n->get_name().empty() || n->get_child(0)) return false;
    auto [it, fresh] = leaf_of_term.insert({n->get_term(), n});
    if (!fresh && it->second != n) error = "two leaves of one term";
    return true;
  }

  bool run(const ExternalProof* root, std::set<const Term*>& out)
  {
    std::map<const ExternalProof*, std::set<const Term*>> memo;
    // Explicit stack for a post-order walk, so deep proofs do not use up the call stack. The flag
    // says whether the premises of a chain have already been pushed.
    std::vector<std::pair<const ExternalProof*, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [n, expanded] = stack.back();
      stack.pop_back();
      if (!n) return fail("a null node");
      // A node shared by several chains can be on the stack more than once; its clause is computed
      // the first time and later entries are dropped.
      if (memo.count(n)) continue;
      if (!expanded) ids.insert(n->get_id());
      if (n->get_name() == "clause-hyp") {
        std::set<const Term*> c;
        // Starting from false makes a hypothesis without children stand for the empty clause,
        // which is implied only if the asserted formulas are themselves unsatisfiable.
        const Term* disj = m.make_false();
        for (std::size_t i = 0; i < n->get_arity(); ++i) {
          if (!leaf(n->get_child(i))) return fail("a hypothesis child that is no term");
          ids.insert(n->get_child(i)->get_id());
          c.insert(n->get_child(i)->get_term());
          disj = m.make_or(disj, n->get_child(i)->get_term());
        }
        if (!implied(m, asserted, disj)) return fail("a hypothesis that the formulas do not imply");
        ++hyps;
        memo[n] = c;
        continue;
      }
      if (n->get_name() != "res-chain") return fail("an unexpected rule " + n->get_name());
      // The layout is first premise, then pairs of pivot and premise. Five children are C0, p1,
      // C1, p2, C2: the clauses sit at even indices and the pivots at odd ones.
      if (n->get_arity() % 2 != 1) return fail("a chain without 1 + 2k children");
      if (!expanded) {
        // The chain goes back below its premises, so they are popped and memoized first. The
        // memo.at calls of the second visit rely on this order.
        stack.push_back({n, true});
        stack.push_back({n->get_child(0), false});
        for (std::size_t i = 2; i < n->get_arity(); i += 2) stack.push_back({n->get_child(i), false});
        continue;
      }
      // A copy, since the steps below change it while other chains may still need the memoized
      // clause of this premise.
      std::set<const Term*> cur = memo.at(n->get_child(0));
      for (std::size_t i = 1; i < n->get_arity(); i += 2) {
        const ExternalProof* pivot = n->get_child(i);
        if (!leaf(pivot)) return fail("a pivot that is no term");
        ids.insert(pivot->get_id());
        const Term* a = pivot->get_term();
        if (m.get_tag(a->symbol) == zolv::SymbolTag::NOT) return fail("a negative pivot leaf");
        const std::set<const Term*>& p = memo.at(n->get_child(i + 1));
        const Term* na = negate(a);
        // The pivot may occur positively on either side, but its negation must be on the other.
        // Resolving {a, b} with {not a, c} on a is the backward case and leaves {b, c}.
        bool forward = cur.count(na) && p.count(a);
        bool backward = cur.count(a) && p.count(na);
        if (!forward && !backward) return fail("a step that does not resolve");
        cur.erase(a);
        cur.erase(na);
        for (const Term* l : p)
          if (l != a && l != na) cur.insert(l);
      }
      memo[n] = cur;
    }
    out = memo.at(root);
    return error.empty();
  }
  bool fail(const std::string& why)
  {
    error = why;
    return false;
  }
};

void check_exported(TermManager& m, Environment& env, const std::vector<const Term*>& asserted, zolv::proof::Proof* p,
                    const std::string& what)
{
  zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
  ExternalProof* root = pm.get();
  ASSERT_NE(root, nullptr) << what;
  EXPECT_EQ(pm.get(), root) << what;
  // Only the first five members are given; hyps keeps its default of 0.
  ExportCheck check{m, asserted, {}, {}, {}};
  std::set<const Term*> derived;
  ASSERT_TRUE(check.run(root, derived)) << what << ": " << check.error;
  EXPECT_TRUE(derived.empty()) << what << ": the root is not the empty clause";
  EXPECT_GT(check.hyps, 0u);
  // Ids 1, 2, 3 ... per manager.
  ASSERT_FALSE(check.ids.empty());
  EXPECT_EQ(*check.ids.begin(), 1u) << what;
  // A separate manager over the same proof must produce the same set of ids, so numbering may not
  // depend on earlier exports.
  zolv::ProofManager again(env.get_theory_manager(), env.get_dpll_solver(), p);
  ExternalProof* first = again.get();
  EXPECT_EQ(first->get_id() >= 1, true);
  std::set<std::uint64_t> ids2;
  ExportCheck check2{m, asserted, {}, {}, {}};
  check2.run(first, derived);
  EXPECT_EQ(check2.ids, check.ids) << what << ": a second manager numbers the same";
}

// Distinct nodes and resolution steps of a DPLL proof, and its leaves.
struct Shape {
  std::set<const zolv::proof::Proof*> leaves;
  std::size_t steps = 0;
  explicit Shape(const zolv::proof::Proof* root)
  {
    std::set<const zolv::proof::Proof*> seen;
    std::vector<const zolv::proof::Proof*> stack{root};
    while (!stack.empty()) {
      const zolv::proof::Proof* n = stack.back();
      stack.pop_back();
      // Each distinct node is handled once, so the steps of a shared chain are counted once
      // however often it is used.
      if (!seen.insert(n).second) continue;
      if (auto* c = dynamic_cast<const zolv::dpll::proof::BooleanResolutionChain*>(n)) {
        steps += c->get_steps().size();
        stack.push_back(c->get_first());
        for (const auto& s : c->get_steps()) stack.push_back(s.second);
      } else {
        leaves.insert(n);
      }
    }
  }
};

TEST(EnvProofs, ExportedProofsReplayToTheEmptyClause)
{
  std::mt19937 rng(env_test::sweep_seed(1688));
  int checked = 0, compressed = 0;
  for (unsigned seed = 1; seed <= 40 && checked < 16; ++seed) {
    Terms terms;
    TermManager& m = terms.m;
    std::vector<const Term*> atoms = env_test::bool_constants(&m, 5);
    env_test::FormulaGen gen(&m, atoms, seed);
    std::vector<const Term*> fs;
    for (int i = 0; i < 9; ++i) fs.push_back(gen.formula(3));
    Configuration cfg;
    cfg.proof_generation = true;
    cfg.preprocessor.toplevel_propagation = false;
    Environment env(&cfg, &m);
    // A point pushed and popped before; activation variables of open
    // points have no atom to export.
    env.push_backtrack_point();
    // The negation of fs[0] is gone after the pop. A hypothesis that still depended on it would
    // fail the replay, which is given only fs.
    env.assert_formula(m.make_not(fs[0]));
    env.check();
    env.pop_backtrack_point();
    for (const Term* f : fs) env.assert_formula(f);
    // Satisfiable seeds have no refutation to export and do not count towards the 16 wanted.
    if (env.check() != 0) continue;
    ++checked;
    std::string what = "seed " + std::to_string(seed);
    zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
    ASSERT_NE(p, nullptr) << what;
    check_exported(m, env, fs, p, what);

    // The simplified proof: the same checks, leaves a subset, no more steps.
    zolv::proof::ProofSimplifier simplifier;
    zolv::proof::Proof* s = simplifier.simplify(p);
    check_exported(m, env, fs, s, what + " simplified");
    Shape before(p), after(s);
    EXPECT_LE(after.steps, before.steps) << what;
    for (const zolv::proof::Proof* l : after.leaves) EXPECT_TRUE(before.leaves.count(l)) << what << ": a new leaf";
    // The simplifier may hand back p itself when nothing changes; a different proof has to be
    // strictly smaller in steps.
    if (s != p) {
      EXPECT_LT(after.steps, before.steps) << what;
      ++compressed;
    }
    // Comes after the shape comparisons because after.leaves holds raw pointers into s.
    zolv::dpll::proof::release(s);
  }
  // Guards against an empty pass: at least 8 of the up to 40 seeds must have yielded a proof.
  EXPECT_GE(checked, 8);
  // Problems of this size do compress, so the rounds of the core and
  // interpolation tests with "dpll.proof_simplification" see changed proofs.
  EXPECT_GT(compressed, 0);
}

TEST(EnvProofs, ForeignNodesAreRefused)
{
  // A proof node type that the exporter does not know, placed as the first premise of an otherwise
  // ordinary chain.
  struct Foreign : zolv::proof::Proof {};
  auto* f = new Foreign();
  auto* chain = new zolv::dpll::proof::BooleanResolutionChain(f);
  // Built outside the try block, so the exception is expected from get() and not from
  // construction.
  zolv::ProofManager pm(nullptr, nullptr, chain);
  try {
    pm.get();
    ADD_FAILURE();
  } catch (const zolv::Exception& e) {
    EXPECT_STREQ(e.what(), "unknown proof node");
  }
  zolv::dpll::proof::release(chain);
}

}  // namespace
