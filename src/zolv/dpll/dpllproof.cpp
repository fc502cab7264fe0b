// Proof logging of the engine: the proof map of the kept clauses, unit
// hypotheses of decided literals, the proof of a conflict at the root, and
// a checker that replays the resolution chains.
#include <algorithm>
#include <ostream>
#include <set>
#include <unordered_map>

#include "zolv/dpll/dpllsolver.h"

namespace zolv {

namespace dpll::proof {

namespace {

// The queue of the outermost release under way, null when none.
thread_local std::vector<zolv::proof::Proof*>* release_queue = nullptr;

}  // namespace

void release_last(zolv::proof::Proof* p)
{
  if (release_queue) {
    release_queue->push_back(p);
    return;
  }
  // One queue per thread, kept between releases (a release comes with
  // nearly every conflict); trimmed after a large one.
  thread_local std::vector<zolv::proof::Proof*> queue;
  queue.push_back(p);
  release_queue = &queue;
  while (!queue.empty()) {
    zolv::proof::Proof* x = queue.back();
    queue.pop_back();
    // A deleted node's destructor queues what it held.
    x->decr_ref();
  }
  release_queue = nullptr;
  if (queue.capacity() > 4096) std::vector<zolv::proof::Proof*>().swap(queue);
}

BooleanResolutionChain::~BooleanResolutionChain()
{
  release(first_);
  for (const Step& s : steps_) release(s.second);
}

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

using dpll::negate;
using dpll::var;

namespace {

inline std::size_t uv(dpll::Lit l) { return static_cast<std::size_t>(dpll::var(l)); }

}  // namespace

void DpllSolver::store_proof(Clause* c, proof::Proof* p)
{
  if (c->id() < 0) throw Exception("a proof for a clause without an id");
  std::size_t id = static_cast<std::size_t>(c->id());
  if (id >= proof_map.size()) proof_map.resize(id + 1, nullptr);
  proof::Proof* old = proof_map[id];
  proof_map[id] = p;
  dpll::proof::release(old);
}

void DpllSolver::store_hyp_proof(Clause* c)
{
  c->retain();
  store_proof(c, new dpll::proof::ClauseHyp(c));
}

void DpllSolver::delete_proof(Clause* c)
{
  std::size_t id = static_cast<std::size_t>(c->id());
  if (id >= proof_map.size()) return;
  proof::Proof* p = proof_map[id];
  proof_map[id] = nullptr;
  dpll::proof::release(p);
}

void DpllSolver::discard_proof_chain()
{
  dpll::proof::release(proof_chain_first);
  proof_chain_first = nullptr;
  for (const auto& s : proof_chain_steps) dpll::proof::release(s.second);
  proof_chain_steps.clear();
}

void DpllSolver::store_theory_proof(Clause* c, dpll::proof::TheoryProof* p)
{
  c->retain();
  store_proof(c, new dpll::proof::TheoryLemma(c, p));
}

void DpllSolver::release_unsat_proof()
{
  dpll::proof::release(unsat_proof);
  unsat_proof = nullptr;
  proof_simplified = false;
}

void DpllSolver::create_assumption_proof(Lit l)
{
  if (unit_learnts.size() == unit_learnts.capacity()) unit_learnts.reserve(2 * unit_learnts.size() + 8);
  Clause* c = dpll::Clause_new(false, next_clause_id++, &l, 1, false, false);
  unit_learnts.push_back(c);
  store_hyp_proof(c);
  reasons[uv(l)] = c;
}

void DpllSolver::build_toplevel_conflict_proof(Clause* conflict)
{
  if (!proof_logging && !config->store_tlemmas) return;
  std::vector<Lit> hypotheses;
  if (proof_logging)
    for (Lit b : btpoint_lits)
      if (value(b) == l_True && !reasons[uv(b)]) {
        create_assumption_proof(b);
        hypotheses.push_back(b);
      }
  std::vector<std::uint8_t> mark(assigns.size(), 0);
  dpll::proof::BooleanResolutionChain* chain = nullptr;
  if (proof_logging) {
    proof::Proof* first = get_proof_of(conflict);
    if (first) first->incr_ref();
    chain = new dpll::proof::BooleanResolutionChain(first);
  }
  for (Lit l : *conflict) mark[uv(l)] = 1;
  for (std::size_t i = trail.size(); i-- > 0;) {
    Lit b = trail[i];
    if (!mark[uv(b)]) continue;
    mark[uv(b)] = 0;
    Clause* r = reasons[uv(b)];
    if (!r) continue;
    if (r == theory_reason_placeholder) r = explain_placeholder(b);
    if (chain) {
      proof::Proof* p = get_proof_of(r);
      if (p) p->incr_ref();
      chain->add_step(b, p);
    }
    if (r->size() == 2 && (*r)[0] != b) std::swap((*r)[0], (*r)[1]);
    for (std::uint32_t k = 1; k < r->size(); ++k) mark[uv((*r)[k])] = 1;
  }
  if (!chain) return;
  release_unsat_proof();
  unsat_proof = chain;
  // The hypotheses stay reachable from the proof; the engine forgets them.
  for (std::size_t i = hypotheses.size(); i-- > 0;) {
    Clause* c = unit_learnts.back();
    unit_learnts.pop_back();
    reasons[uv(hypotheses[i])] = nullptr;
    delete_proof(c);
    Clause::release(c);
  }
}

void DpllSolver::build_toplevel_conflict_proof(Lit l)
{
  Clause* c = dpll::Clause_new(false, next_clause_id++, &l, 1, false, false);
  if (proof_logging) {
    if (unit_learnts.size() == unit_learnts.capacity()) unit_learnts.reserve(2 * unit_learnts.size() + 8);
    unit_learnts.push_back(c);
    store_hyp_proof(c);
  }
  build_toplevel_conflict_proof(c);
  if (!proof_logging) Clause::release(c);
}

namespace dpll {
zolv::proof::Proof* (*proof_simplifier)(zolv::proof::Proof*) = nullptr;
}

proof::Proof* DpllSolver::get_unsat_proof()
{
  if (unsat_proof && config->proof_simplification && !proof_simplified) {
    if (!dpll::proof_simplifier) throw Exception("proof simplification is not installed");
    proof::Proof* simplified = dpll::proof_simplifier(unsat_proof);
    dpll::proof::release(unsat_proof);
    unsat_proof = simplified;
    proof_simplified = true;
  }
  return unsat_proof;
}

std::ostream& DpllSolver::print_proof(std::ostream& out)
{
  out << (unsat_proof ? "TODO" : "ERROR, NO UNSAT PROOF!") << std::endl;
  return out;
}

bool DpllSolver::check_unsat_proof(proof::Proof* p, std::vector<Lit>* lits)
{
  std::vector<Lit> derived;
  if (!p || !dpll::proof::derived_clause(p, derived)) return false;
  if (!lits) return derived.empty();
  // The proof may show a clause within the given literals (the negated
  // assumptions of a final conflict, say).
  std::vector<Lit> allowed(lits->begin(), lits->end());
  std::sort(allowed.begin(), allowed.end());
  for (Lit l : derived)
    if (!std::binary_search(allowed.begin(), allowed.end(), l)) return false;
  return true;
}

}  // namespace zolv
