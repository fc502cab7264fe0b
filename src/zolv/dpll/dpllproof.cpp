// Proof logging of the engine: the proof map of the kept clauses, unit
// hypotheses of decided literals, the proof of a conflict at the root, and
// a checker that replays the resolution chains.
#include <algorithm>
#include <ostream>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/dpll/proofsimplifier.h"

namespace zolv {

namespace dpll::proof {

namespace {

// The queue of the outermost release under way, null when none.
thread_local std::vector<zolv::proof::Proof*>* release_queue = nullptr;

}  // namespace

void release(zolv::proof::Proof* p)
{
  if (!p) return;
  if (release_queue) {
    release_queue->push_back(p);
    return;
  }
  std::vector<zolv::proof::Proof*> queue{p};
  release_queue = &queue;
  while (!queue.empty()) {
    zolv::proof::Proof* x = queue.back();
    queue.pop_back();
    // A deleted node's destructor queues what it held.
    x->decr_ref();
  }
  release_queue = nullptr;
}

BooleanResolutionChain::~BooleanResolutionChain()
{
  release(first_);
  for (const Step& s : steps_) release(s.second);
}

}  // namespace dpll::proof

using dpll::negate;
using dpll::var;

namespace {

inline std::size_t uv(dpll::Lit l) { return static_cast<std::size_t>(dpll::var(l)); }

}  // namespace

void DpllSolver::store_proof(Clause* c, proof::Proof* p)
{
  proof::Proof*& slot = proof_map[c->id()];
  proof::Proof* old = slot;
  slot = p;
  dpll::proof::release(old);
}

void DpllSolver::store_hyp_proof(Clause* c)
{
  c->retain();
  store_proof(c, new dpll::proof::ClauseHyp(c));
}

proof::Proof* DpllSolver::get_proof_of(const Clause* c)
{
  auto it = proof_map.find(c->id());
  return it == proof_map.end() ? nullptr : it->second;
}

void DpllSolver::delete_proof(Clause* c)
{
  auto it = proof_map.find(c->id());
  if (it == proof_map.end()) return;
  proof::Proof* p = it->second;
  proof_map.erase(c->id());
  dpll::proof::release(p);
}

void DpllSolver::chain_step(Lit pivot, const Clause* reason)
{
  proof::Proof* p = get_proof_of(reason);
  if (p) p->incr_ref();
  proof_chain->add_step(pivot, p);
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

proof::Proof* DpllSolver::get_unsat_proof()
{
  if (unsat_proof && config->proof_simplification && !proof_simplified) {
    ProofSimplifier simplifier;
    proof::Proof* simplified = simplifier.simplify(unsat_proof);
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
