// Proof compression by pivot recycling: constructed proofs with their
// expected shapes, engine proofs of random problems replayed by the test's
// own checker after compression, and a proof too deep for any recursion.
#include "zolv/proof/proofsimplifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "unit/zolv/dpll/dpll_support.h"
#include "unit/zolv/dpll/proof_check.h"
#include "zolv/utils/exception.h"

namespace zolv {
namespace {

using dpll::Lit;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll_test::ProofCheck;
using proof::Proof;
using proof::ProofSimplifier;

Lit from_dimacs(int x) { return dpll::make_lit((x < 0 ? -x : x) - 1, x < 0); }
int to_dimacs(Lit l) { return dpll::sign(l) ? -(dpll::var(l) + 1) : dpll::var(l) + 1; }

// A foreign leaf: neither an input clause nor a theory lemma.
struct Foreign : Proof {};

// Proofs written as text: "[1 -2]" a hypothesis, "(P l1 P1 l2 P2 ...)" a
// chain in DIMACS literals, "?" a foreign leaf. Equal texts give one shared
// node, so sharing is written by repeating a subproof.
class ProofText {
 public:
  ~ProofText()
  {
    for (auto& [text, node] : d_nodes) dpll::proof::release(node);
  }
  Proof* parse(const std::string& s)
  {
    std::size_t at = 0;
    return parse(s, at);
  }
  // Every input clause, for the checker.
  const std::vector<std::vector<Lit>>& inputs() const { return d_inputs; }
  bool is_lemma(std::vector<Lit> c) const
  {
    for (const auto& l : d_lemmas) {
      std::vector<Lit> a = l, b = c;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (a == b) return true;
    }
    return false;
  }
  // The reference counts of every node made, to compare after a run.
  std::map<const Proof*, int> counts() const
  {
    std::map<const Proof*, int> out;
    for (const auto& [text, node] : d_nodes) out[node] = node->get_refcount();
    return out;
  }

 private:
  Proof* parse(const std::string& s, std::size_t& at)
  {
    while (s[at] == ' ') ++at;
    std::size_t start = at;
    Proof* made = nullptr;
    if (s[at] == '?') {
      ++at;
      made = lookup("?");
      if (!made) made = new Foreign();
    } else if (s[at] == '[' || s[at] == '<') {
      bool lemma = s[at] == '<';
      std::size_t end = s.find(lemma ? '>' : ']', at);
      std::string text = s.substr(at, end + 1 - at);
      at = end + 1;
      made = lookup(text);
      if (!made) {
        std::istringstream in(text.substr(1, text.size() - 2));
        std::vector<Lit> lits;
        int x;
        while (in >> x) lits.push_back(from_dimacs(x));
        dpll::Clause* c = dpll::Clause_new(false, 0, lits, false, false);
        if (lemma) {
          d_lemmas.insert(lits);
          made = new dpll::proof::TheoryLemma(c, nullptr);
        } else {
          d_inputs.push_back(lits);
          made = new ClauseHyp(c);
        }
      }
    } else {
      ++at;  // '('
      Proof* first = parse(s, at);
      first->incr_ref();
      auto* chain = new BooleanResolutionChain(first);
      for (;;) {
        while (s[at] == ' ') ++at;
        if (s[at] == ')') break;
        std::size_t used;
        int lit = std::stoi(s.substr(at), &used);
        at += used;
        Proof* premise = parse(s, at);
        premise->incr_ref();
        chain->add_step(from_dimacs(lit), premise);
      }
      ++at;
      std::string text = s.substr(start, at - start);
      made = lookup(text);
      if (made) {
        dpll::proof::release(chain);
      } else {
        made = chain;
      }
    }
    std::string text = s.substr(start, at - start);
    d_nodes.emplace(text, made);
    return made;
  }
  Proof* lookup(const std::string& text)
  {
    auto it = d_nodes.find(text);
    return it == d_nodes.end() ? nullptr : it->second;
  }

  std::map<std::string, Proof*> d_nodes;  // one reference each
  std::vector<std::vector<Lit>> d_inputs;
  std::set<std::vector<Lit>> d_lemmas;  // taken as valid
};

// The text of a proof in the syntax above (clause literals in stored order).
std::string show(const Proof* p)
{
  auto* h = dynamic_cast<const ClauseHyp*>(p);
  auto* t = dynamic_cast<const dpll::proof::TheoryLemma*>(p);
  if (h || t) {
    std::string s = h ? "[" : "<";
    const dpll::Clause& c = h ? *h->get_clause() : *t->get_clause();
    for (std::uint32_t k = 0; k < c.size(); ++k) s += (k ? " " : "") + std::to_string(to_dimacs(c[k]));
    return s + (h ? "]" : ">");
  }
  auto* c = dynamic_cast<const BooleanResolutionChain*>(p);
  if (!c) return "?";
  std::string s = "(" + show(c->get_first());
  for (const auto& [l, q] : c->get_steps()) s += " " + std::to_string(to_dimacs(l)) + " " + show(q);
  return s + ")";
}

struct Shape {
  std::set<const Proof*> leaves;
  std::size_t steps = 0;
  explicit Shape(const Proof* root)
  {
    std::set<const Proof*> seen;
    std::vector<const Proof*> stack{root};
    while (!stack.empty()) {
      const Proof* n = stack.back();
      stack.pop_back();
      if (!seen.insert(n).second) continue;
      if (auto* c = dynamic_cast<const BooleanResolutionChain*>(n)) {
        steps += c->get_steps().size();
        stack.push_back(c->get_first());
        for (const auto& s : c->get_steps()) stack.push_back(s.second);
      } else {
        leaves.insert(n);
      }
    }
  }
};

TEST(ProofSimplifier, ConstructedProofs)
{
  struct Row {
    const char* what;
    const char* proof;
    const char* expect;  // "=" for the input node itself
  };
  const Row rows[] = {
      {"an input clause as the root", "[]", "="},
      {"a chain without steps over an input clause", "([])", "="},
      {"nothing redundant", "(([1 2] -2 [1 -2]) -1 ([-1 2] -2 [-1 -2]))", "="},
      // The resolution on 1 inside the premise holding 1 of the lower
      // resolution on 1 goes, and so does the step on 3 above it, whose
      // premise then lacks 3.
      {"a pivot resolved again below", "([1 2] -1 [-1 3] -3 [-3 1] -1 [-1 2] -2 [-2])",
       "([-2] 2 ([-1 2] 1 [1 2]))"},
      // Both premises of the step on 1 lose their pivot literal; equal
      // sizes: the right premise takes its place.
      {"neither premise keeps its pivot, a tie", "(([-4 -1] 4 [4 2]) 1 ([-5 3] 5 [5 1]) -2 [-2 4] -3 [-3 -5] -4 [-4] 5 [5])",
       "(([-3 -5] 3 [-5 3]) 5 [5])"},
      // The same with a larger right premise: the left one is kept.
      {"neither premise keeps its pivot, the left smaller",
       "(([-4 -1] 4 [4 2]) 1 (([-5 6] -6 [-6 3]) 5 [5 1]) -2 [-2 4] -3 [-3 -5] -4 [-4] 5 [5])",
       "([-4] 4 ([-2 4] 2 [4 2]))"},
      // The node resolving 1 is shared; 1 is resolved again below it along
      // one parent only: kept, and nothing else is redundant.
      {"a literal safe along one parent only",
       "((([-1 2] 1 [1 3]) -2 [-2 1] -1 [-1 5] -3 [-3]) -5 (([-1 2] 1 [1 3]) -3 [-3 -5] -2 [-2]))", "="},
      // Two copies of that node: the one below the parent resolving 1 again
      // loses its resolution on 1, and the steps above it that no longer
      // resolve go with it.
      {"the same with the node unshared",
       "((([-1 2] 1 [1 3]) -2 [-2 1] -1 [-1 5] -3 [-3]) -5 (([2 -1] 1 [1 3]) -3 [-3 -5] -2 [-2]))",
       "(([-2] 2 ([-3 -5] 3 ([2 -1] 1 [1 3]))) 5 ([-3] 3 ([-1 5] 1 [1 3])))"},
      // The second parent of the shared node resolves 3 twice, so its edge
      // to the node goes; the node is then visited with the first parent's
      // set alone and loses its resolution on 1.
      {"a shared node that loses a parent",
       "(([-1 2] 1 [1 3]) -2 [-2 1] -1 [-1] -3 (([-1 2] 1 [1 3]) -3 [-3 4] -2 [-2 -3] -4 [-4 -3]))",
       "(([-4 -3] 4 [-3 4]) 3 ([-1] 1 [1 3]))"},
      // An idle step (its premise lacks the pivot) with nothing removed: the
      // input comes back as it was.
      // Theory lemmas are leaves like input clauses.
      {"theory lemmas among the leaves", "(<1 2> -1 [-1 3] -3 <-3 1> -1 [-1 2] -2 [-2])", "([-2] 2 ([-1 2] 1 <1 2>))"},
      {"an idle step, nothing removed", "(([1 3] 2 [-2 1] -1 [-1]) -3 [-3])", "="},
      {"a foreign leaf in a proof with nothing to remove", "(? -1 [-1])", "="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ProofText pt;
    Proof* p = pt.parse(row.proof);
    auto before = pt.counts();
    ProofSimplifier s;
    Proof* q = s.simplify(p);
    ASSERT_NE(q, nullptr);
    if (std::string(row.expect) == "=") {
      EXPECT_EQ(q, p);
    } else {
      EXPECT_NE(q, p);
      EXPECT_EQ(show(q), row.expect) << show(q);
      EXPECT_LT(Shape(q).steps, Shape(p).steps);
    }
    if (q == p) {
      // Only the caller's new reference remains on the input.
      auto during = pt.counts();
      for (auto [node, count] : before) EXPECT_EQ(during[node], count + (node == q ? 1 : 0));
    }
    ProofCheck pc;
    for (const auto& c : pt.inputs()) pc.add_input(c);
    pc.lemma_ok = [&pt](const std::vector<Lit>& c) { return pt.is_lemma(c); };
    std::vector<Lit> derived;
    // Inputs that replay (no foreign leaf, no idle step) replay after.
    if (pc.derive(p, derived)) {
      ASSERT_TRUE(pc.derive(q, derived)) << pc.error;
      EXPECT_TRUE(derived.empty());
      for (const Proof* l : Shape(q).leaves) EXPECT_TRUE(Shape(p).leaves.count(l)) << "a new leaf";
    }
    dpll::proof::release(q);
    EXPECT_EQ(pt.counts(), before);
  }
}

TEST(ProofSimplifier, AForeignLeafInTheRebuiltPartIsAnError)
{
  ProofText pt;
  // As "a pivot resolved again below", with a foreign leaf kept.
  Proof* p = pt.parse("(? -2 ([1 2] -1 [-1 3] -3 [-3 1] -1 [-1 2] -2 [-2]))");
  auto before = pt.counts();
  ProofSimplifier s;
  try {
    s.simplify(p);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "unknown proof node");
  }
  EXPECT_EQ(pt.counts(), before);
  // The simplifier is idle and usable again.
  Proof* ok = pt.parse("([1 2] -1 [-1 3] -3 [-3 1] -1 [-1 2] -2 [-2])");
  Proof* q = s.simplify(ok);
  EXPECT_EQ(show(q), "([-2] 2 ([-1 2] 1 [1 2]))");
  dpll::proof::release(q);
}

TEST(ProofSimplifier, DebugDump)
{
  ProofText pt;
  Proof* p = pt.parse("([1 -2] 2 ([2] -3 [3]))");
  std::ostringstream out;
  ProofSimplifier::debug_dump(p, out);
  EXPECT_EQ(out.str(), "(res\n  (leaf 1 -2) 2\n  (res\n    (leaf 2) -3\n    (leaf 3)))\n");
}

// A redundant resolution on 1 below a chain of n steps that carry 1 along,
// alternating between two variables (so that the safe sets stay small, as
// they do over a problem's few variables), then 1 and the last variable
// resolved away. Deep enough to overflow any recursion.
TEST(ProofSimplifier, AVeryDeepProof)
{
  const int n = 100000;
  auto hyp = [](std::vector<int> xs) {
    std::vector<Lit> lits;
    for (int x : xs) lits.push_back(from_dimacs(x));
    return new ClauseHyp(dpll::Clause_new(false, 0, lits, false, false));
  };
  ProofCheck pc;
  auto input = [&](std::vector<int> xs) {
    std::vector<Lit> lits;
    for (int x : xs) lits.push_back(from_dimacs(x));
    pc.add_input(lits);
    return hyp(xs);
  };
  // ([1 2] -1 [-1 3]) gives [2 3]; resolving 3 with [-3 1] puts 1 back,
  // then steps 2 -> 4 -> 5 -> 4 ... carry 1 along.
  auto* inner = new BooleanResolutionChain(input({1, 2}));
  inner->add_step(from_dimacs(-1), input({-1, 3}));
  inner->add_step(from_dimacs(-3), input({-3, 1}));
  Proof* cur = inner;
  int last = 2;
  for (int k = 0; k < n; ++k) {
    int next = last == 4 ? 5 : 4;
    auto* c = new BooleanResolutionChain(cur);
    c->add_step(from_dimacs(-last), input({-last, next}));
    cur = c;
    last = next;
  }
  auto* root = new BooleanResolutionChain(cur);
  root->add_step(from_dimacs(-1), input({-1}));
  root->add_step(from_dimacs(-last), input({-last}));
  std::vector<Lit> derived;
  ASSERT_TRUE(pc.derive(root, derived)) << pc.error;
  ASSERT_TRUE(derived.empty());

  ProofSimplifier s;
  Proof* q = s.simplify(root);
  EXPECT_NE(q, root);
  ASSERT_TRUE(pc.derive(q, derived)) << pc.error;
  EXPECT_TRUE(derived.empty());
  EXPECT_LT(Shape(q).steps, Shape(root).steps);
  dpll::proof::release(q);
  dpll::proof::release(root);
}

ProofCheck checker_for(const rimsat_test::Cnf& cnf)
{
  ProofCheck pc;
  for (const auto& clause : cnf.clauses) {
    std::vector<Lit> c;
    for (int x : clause) c.push_back(dpll_test::lit_of(x));
    pc.add_input(c);
  }
  return pc;
}

// Engine proofs of random problems: the compressed proof replays to the
// empty clause over a subset of the leaves and has no more steps; through
// the option the engine compresses once and keeps the result.
TEST(ProofSimplifier, EngineProofsOfRandomProblems)
{
  int unsat = 0, smaller = 0;
  std::vector<rimsat_test::Cnf> problems;
  for (unsigned seed = 1; seed <= 24; ++seed) problems.push_back(rimsat_test::randomKSat(20, 100, 3, seed));
  for (unsigned seed = 1; seed <= 6; ++seed) problems.push_back(rimsat_test::randomKSat(40, 190, 3, 100 + seed));
  problems.push_back(rimsat_test::pigeonhole(5, 4));
  problems.push_back(rimsat_test::pigeonhole(6, 5));
  for (std::size_t i = 0; i < problems.size(); ++i) {
    SCOPED_TRACE("problem " + std::to_string(i));
    for (bool option : {false, true}) {
      Configuration cfg;
      cfg.proof_generation = true;
      cfg.dpll.proof_simplification = option;
      zolv::proof::install_proof_simplifier();
      DpllSolver e(&cfg.dpll, nullptr);
      dpll_test::load(e, problems[i]);
      if (e.solve()) break;
      ProofCheck pc = checker_for(problems[i]);
      std::vector<Lit> derived;
      Proof* p = e.get_unsat_proof();
      ASSERT_NE(p, nullptr);
      if (option) {
        // Already compressed: a second run changes nothing.
        ASSERT_TRUE(pc.derive(p, derived)) << pc.error;
        EXPECT_TRUE(derived.empty());
        EXPECT_EQ(e.get_unsat_proof(), p);
        continue;
      }
      ++unsat;
      ProofSimplifier s;
      Proof* q = s.simplify(p);
      ASSERT_TRUE(pc.derive(q, derived)) << pc.error;
      EXPECT_TRUE(derived.empty());
      Shape before(p), after(q);
      EXPECT_LE(after.steps, before.steps);
      for (const Proof* l : after.leaves) EXPECT_TRUE(before.leaves.count(l)) << "a new leaf";
      if (q != p) {
        EXPECT_LT(after.steps, before.steps);
        ++smaller;
      }
      dpll::proof::release(q);
    }
  }
  EXPECT_GT(unsat, 20);
  // The search's proofs are irregular often enough to compress.
  EXPECT_GT(smaller, unsat / 2);
}

}  // namespace
}  // namespace zolv
