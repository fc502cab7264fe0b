// An independent checker of DPLL proofs: it replays every resolution chain
// from its leaves, accepting as leaves only the input clauses, the unit
// hypotheses it is told about and theory lemmas that the caller confirms.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zolv/dpll/dpllproof.h"

namespace dpll_test {

using zolv::dpll::Lit;

// Inputs, allowed units and lemma_ok are to be set before derive is called. When derive returns
// false, error tells the reason and out is left untouched.
class ProofCheck {
 public:
  typedef std::vector<Lit> Lits;

  // Stored sorted and without repeated literals, as the leaves are too, so a leaf matches its
  // input whatever the order of its literals.
  void add_input(Lits c) { inputs.insert(normal(std::move(c))); }
  void allow_unit(Lit l) { units.insert(l); }
  void allow_allsat_clauses() { allsat = true; }
  std::function<bool(const Lits&)> lemma_ok;

  // The clause the proof shows, or false with the reason in error.
  bool derive(const zolv::proof::Proof* root, Lits& out)
  {
    // Holds the clause shown by each finished node, so a premise shared by several chains is
    // replayed once.
    std::map<const zolv::proof::Proof*, std::set<Lit>> memo;
    // An explicit stack replaces recursion, so long proofs cannot exhaust the call stack. A chain
    // is pushed back with true below its premises and comes up again once they are in memo.
    std::vector<std::pair<const zolv::proof::Proof*, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [p, expanded] = stack.back();
      stack.pop_back();
      if (!p) return fail("null premise");
      if (memo.count(p)) continue;
      if (auto* ch = dynamic_cast<const zolv::dpll::proof::BooleanResolutionChain*>(p)) {
        if (!expanded) {
          stack.push_back({p, true});
          stack.push_back({ch->get_first(), false});
          for (const auto& s : ch->get_steps()) stack.push_back({s.second, false});
          continue;
        }
        std::set<Lit> cur = memo.at(ch->get_first());
        for (const auto& [pivot, prem] : ch->get_steps()) {
          const std::set<Lit>& q = memo.at(prem);
          // The pivot is the literal as it stands in the premise; the clause so far must hold its
          // negation. From {x}, the pivot ~x with premise {~x, y} gives {y}.
          if (!cur.count(zolv::dpll::negate(pivot)) || !q.count(pivot)) return fail("a step does not resolve");
          cur.erase(zolv::dpll::negate(pivot));
          for (Lit l : q)
            if (l != pivot) cur.insert(l);
          for (Lit l : cur)
            if (cur.count(zolv::dpll::negate(l))) return fail("a tautological resolvent");
        }
        memo[p] = cur;
        continue;
      }
      Lits c;
      if (auto* h = dynamic_cast<const zolv::dpll::proof::ClauseHyp*>(p)) {
        c = lits_of(*h->get_clause());
        bool allsat_clause = dynamic_cast<const zolv::proof::AllSatNewClause*>(p) != nullptr;
        // A leaf passes if it is an input clause, an allowed unit with exactly that sign, or an
        // AllSatNewClause when those were allowed.
        bool ok = inputs.count(c) || (c.size() == 1 && units.count(c[0])) || (allsat && allsat_clause);
        if (!ok) return fail("a hypothesis that is no input clause");
      } else if (auto* t = dynamic_cast<const zolv::dpll::proof::TheoryLemma*>(p)) {
        c = lits_of(*t->get_clause());
        ++lemmas;
        // Without a lemma_ok callback any theory lemma is refused.
        if (!lemma_ok || !lemma_ok(c)) return fail("a theory lemma that does not hold");
      } else {
        return fail("a node that proves no clause");
      }
      memo[p] = std::set<Lit>(c.begin(), c.end());
    }
    // For a refutation this set is empty, but derive accepts any clause; the caller has to check
    // out.
    const std::set<Lit>& r = memo.at(root);
    out.assign(r.begin(), r.end());
    return true;
  }

  std::string error;
  int lemmas = 0;

 private:
  static Lits normal(Lits c)
  {
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    return c;
  }
  static Lits lits_of(const zolv::dpll::Clause& c)
  {
    Lits out;
    for (std::uint32_t k = 0; k < c.size(); ++k) out.push_back(c[k]);
    return normal(out);
  }
  bool fail(const char* why)
  {
    error = why;
    return false;
  }

  std::set<Lits> inputs;
  std::set<Lit> units;
  bool allsat = false;
};

}  // namespace dpll_test
