// Replay and simplification of DPLL proofs, both iterative over the node
// graph (chains of learnt clauses can be as long as the search).
#include "zolv/dpll/proofsimplifier.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "zolv/dpll/dpllproof.h"

namespace zolv {

namespace dpll::proof {

namespace {

typedef std::set<Lit> LitSet;

bool leaf_clause(const zolv::proof::Proof* p, LitSet& out)
{
  const Clause* c = nullptr;
  if (auto* h = dynamic_cast<const ClauseHyp*>(p))
    c = h->get_clause();
  else if (auto* l = dynamic_cast<const TheoryLemma*>(p))
    c = l->get_clause();
  if (!c) return false;
  out.clear();
  for (std::uint32_t k = 0; k < c->size(); ++k) out.insert((*c)[k]);
  return true;
}

bool tautology(const LitSet& s)
{
  for (Lit l : s)
    if (!sign(l) && s.count(negate(l))) return true;
  return false;
}

// Resolves cur with premise on pivot (cur holds its negation, premise the
// pivot itself); false when either side lacks it.
bool resolve(LitSet& cur, Lit pivot, const LitSet& premise)
{
  if (!cur.count(negate(pivot)) || !premise.count(pivot)) return false;
  cur.erase(negate(pivot));
  for (Lit l : premise)
    if (l != pivot) cur.insert(l);
  return !tautology(cur);
}

// Post-order over the chains below p: each node is evaluated once, after
// the nodes it refers to, and its clause is dropped as soon as every node
// that uses it has been evaluated (a long chain of learnt clauses then
// keeps only a few clauses alive).
class Replay {
 public:
  bool clause_of(const zolv::proof::Proof* root, LitSet& result)
  {
    // Uses of each node within the graph.
    std::unordered_map<const zolv::proof::Proof*, std::size_t> uses;
    {
      std::vector<const zolv::proof::Proof*> todo{root};
      uses[root] = 1;
      while (!todo.empty()) {
        const zolv::proof::Proof* n = todo.back();
        todo.pop_back();
        auto* chain = dynamic_cast<const BooleanResolutionChain*>(n);
        if (!chain) continue;
        auto visit = [&](const zolv::proof::Proof* k) {
          if (!k) return;
          if (uses[k]++ == 0) todo.push_back(k);
        };
        visit(chain->get_first());
        for (const auto& st : chain->get_steps()) visit(st.second);
      }
    }
    auto consume = [&](const zolv::proof::Proof* k) {
      if (--uses[k] == 0) memo.erase(k);
    };
    std::vector<std::pair<const zolv::proof::Proof*, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [node, expanded] = stack.back();
      stack.pop_back();
      if (!node) return false;
      if (memo.count(node)) continue;
      auto* chain = dynamic_cast<const BooleanResolutionChain*>(node);
      if (!chain) {
        LitSet s;
        if (!leaf_clause(node, s)) return false;
        memo.emplace(node, std::move(s));
        continue;
      }
      if (!expanded) {
        stack.push_back({node, true});
        stack.push_back({chain->get_first(), false});
        for (const auto& st : chain->get_steps()) stack.push_back({st.second, false});
        continue;
      }
      auto first = memo.find(chain->get_first());
      if (first == memo.end()) return false;
      LitSet cur = first->second;
      consume(chain->get_first());
      for (const auto& st : chain->get_steps()) {
        auto prem = memo.find(st.second);
        if (prem == memo.end() || !resolve(cur, st.first, prem->second)) return false;
        consume(st.second);
      }
      memo.emplace(node, std::move(cur));
    }
    auto it = memo.find(root);
    if (it == memo.end()) return false;
    result = it->second;
    return true;
  }

  std::unordered_map<const zolv::proof::Proof*, LitSet> memo;
};

}  // namespace

bool derived_clause(const zolv::proof::Proof* p, std::vector<Lit>& out)
{
  Replay r;
  LitSet s;
  if (!p || !r.clause_of(p, s)) return false;
  out.assign(s.begin(), s.end());
  return true;
}

}  // namespace dpll::proof

proof::Proof* ProofSimplifier::simplify(proof::Proof* root)
{
  using dpll::proof::BooleanResolutionChain;
  using dpll::Lit;
  // New node (one reference held by the map) and its clause, per old node.
  struct Done {
    proof::Proof* node;
    std::set<Lit> clause;
    bool known;
  };
  std::unordered_map<const proof::Proof*, Done> done;
  auto leaf = [](const proof::Proof* p, std::set<Lit>& s) {
    const dpll::Clause* c = nullptr;
    if (auto* h = dynamic_cast<const dpll::proof::ClauseHyp*>(p))
      c = h->get_clause();
    else if (auto* l = dynamic_cast<const dpll::proof::TheoryLemma*>(p))
      c = l->get_clause();
    if (!c) return false;
    for (std::uint32_t k = 0; k < c->size(); ++k) s.insert((*c)[k]);
    return true;
  };
  std::vector<std::pair<proof::Proof*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [node, expanded] = stack.back();
    stack.pop_back();
    if (!node || done.count(node)) continue;
    auto* chain = dynamic_cast<BooleanResolutionChain*>(node);
    if (!chain) {
      Done d{node, {}, false};
      d.known = leaf(node, d.clause);
      node->incr_ref();
      done.emplace(node, std::move(d));
      continue;
    }
    if (!expanded) {
      stack.push_back({node, true});
      stack.push_back({chain->get_first(), false});
      for (const auto& st : chain->get_steps()) stack.push_back({st.second, false});
      continue;
    }
    auto first = chain->get_first() ? done.find(chain->get_first()) : done.end();
    proof::Proof* head = first == done.end() ? nullptr : first->second.node;
    if (head) head->incr_ref();
    auto* out = new BooleanResolutionChain(head);
    bool known = first != done.end() && first->second.known;
    std::set<Lit> cur = known ? first->second.clause : std::set<Lit>();
    for (const auto& st : chain->get_steps()) {
      auto prem = st.second ? done.find(st.second) : done.end();
      proof::Proof* np = prem == done.end() ? nullptr : prem->second.node;
      if (known && prem != done.end() && prem->second.known) {
        // A step whose pivot is not in the resolvent changes nothing.
        if (!cur.count(dpll::negate(st.first))) continue;
        if (prem->second.clause.count(st.first)) {
          cur.erase(dpll::negate(st.first));
          for (Lit l : prem->second.clause)
            if (l != st.first) cur.insert(l);
        } else {
          known = false;
        }
      } else {
        known = false;
      }
      if (np) np->incr_ref();
      out->add_step(st.first, np);
    }
    Done d{out, std::move(cur), known};
    if (out->get_steps().empty() && head) {
      head->incr_ref();
      dpll::proof::release(out);
      d.node = head;
    }
    done.emplace(node, std::move(d));
  }
  auto it = done.find(root);
  proof::Proof* result = it == done.end() ? nullptr : it->second.node;
  if (result) result->incr_ref();
  for (auto& entry : done) dpll::proof::release(entry.second.node);
  return result;
}

}  // namespace zolv
