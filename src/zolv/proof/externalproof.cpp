/*
 * Converts the engine's proof graph into exported nodes, building premises before the nodes that
 * use them. export_proof walks the graph with its own stack, and the cache both marks finished
 * nodes and supplies them as children, so a shared premise is exported once. Terms have a separate
 * map, giving one leaf per term. ProofManager owns the exported nodes, so pointers to them are
 * valid only while it lives.
 */
#include "zolv/proof/externalproof.h"

#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"

namespace zolv {

ProofManager::ProofManager(TheoryProofExporter* tm, DpllSolver* d, proof::Proof* r) : theories(tm), dpll(d), root(r)
{
  if (root) root->incr_ref();
}

ProofManager::~ProofManager()
{
  for (proof::Proof* p : referenced) dpll::proof::release(p);
  dpll::proof::release(root);
}

void ProofManager::store_in_cache(proof::Proof* p, ExternalProof* e)
{
  if (cache.insert({p, e}).second) {
    // The reference is taken only when the key is new. It keeps the proof node alive, so its
    // address cannot be reused by another node while it is a key here.
    p->incr_ref();
    referenced.push_back(p);
  } else {
    cache[p] = e;
  }
}

ExternalProof* ProofManager::get_term_proof(const Term* t)
{
  auto it = terms.find(t);
  if (it != terms.end()) return it->second;
  nodes.push_back(std::make_unique<ExternalProof>(next_id++, "", std::vector<ExternalProof*>(), t));
  terms[t] = nodes.back().get();
  return nodes.back().get();
}

ExternalProof* ProofManager::new_ExternalProof(const std::string& name, std::size_t count,
                                               ExternalProof* const* children)
{
  nodes.push_back(
      std::make_unique<ExternalProof>(next_id++, name, std::vector<ExternalProof*>(children, children + count)));
  return nodes.back().get();
}

const Term* ProofManager::atom_of_var(int v) const { return dpll ? dpll->get_proxy_term(v) : nullptr; }

ExternalProof* ProofManager::export_proof(proof::Proof* top)
{
  using namespace dpll::proof;
  auto literals = [this](const dpll::Clause* c, std::vector<ExternalProof*>& kids) {
    for (std::uint32_t i = 0; i < c->size(); ++i) {
      dpll::Lit l = (*c)[i];
      const Term* a = atom_of_var(dpll::var(l));
      if (!a) continue;
      // A negative literal becomes the negation of its atom's term. Variables without a term are
      // left out, so the children can be fewer than the literals.
      kids.push_back(get_term_proof(dpll::sign(l) ? dpll->get_term_manager()->make_not(a) : a));
    }
  };
  std::vector<proof::Proof*> stack{top};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    // A premise shared by several chains can be on the stack more than once; later copies are
    // dropped here.
    if (!p || find_in_cache(p)) {
      stack.pop_back();
      continue;
    }
    std::vector<ExternalProof*> kids;
    if (auto* h = dynamic_cast<ClauseHyp*>(p)) {
      stack.pop_back();
      literals(h->get_clause(), kids);
      store_in_cache(p, new_ExternalProof("clause-hyp", kids));
    } else if (auto* c = dynamic_cast<BooleanResolutionChain*>(p)) {
      bool pushed = false;
      if (!find_in_cache(c->get_first())) stack.push_back(c->get_first()), pushed = true;
      for (const auto& s : c->get_steps())
        if (!find_in_cache(s.second)) stack.push_back(s.second), pushed = true;
      // The chain stays on the stack below its missing premises and is built when it comes up
      // again with all of them cached.
      if (pushed) continue;
      stack.pop_back();
      kids.push_back(find_in_cache(c->get_first()));
      for (const auto& [pivot, premise] : c->get_steps()) {
        // The positive atom, whatever the step literal's sign.
        const Term* a = atom_of_var(dpll::var(pivot));
        // Atom and premise are skipped together, which keeps the pairs aligned: two full steps
        // give 1 + 2*2 = 5 children.
        if (!a) continue;
        kids.push_back(get_term_proof(a));
        kids.push_back(find_in_cache(premise));
      }
      store_in_cache(p, new_ExternalProof("res-chain", kids));
    } else if (auto* l = dynamic_cast<TheoryLemma*>(p)) {
      stack.pop_back();
      literals(l->get_clause(), kids);
      ExternalProof* sub = theories && l->get_proof() ? theories->get_external_proof(this, l->get_proof()) : nullptr;
      if (sub) kids.push_back(sub);
      store_in_cache(p, new_ExternalProof("theory-lemma", kids));
    } else {
      throw Exception("unknown proof node");
    }
  }
  return find_in_cache(top);
}

}  // namespace zolv
