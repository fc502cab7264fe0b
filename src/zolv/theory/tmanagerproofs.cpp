// Theory-combination proofs: export, interpolants and splitting of the
// proofs of theory steps, combination chains handled here and every other
// proof by the solver that produced it.
#include <unordered_map>

#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/proof/externalproof.h"
#include "zolv/theory/theorymanager.h"

namespace zolv {

namespace {

// Null stands both for a missing proof and for one that names no solver; callers then fall back on
// cardinality handling, return null or refuse.
TheorySolver* solver_of(const dpll::proof::TheoryProof* tp) { return tp ? tp->get_solver() : nullptr; }

}  // namespace

// Makes the equality of a chain step known to c before the step's proof is split. An equality with
// a proxy in d_dpll is added as that atom. Otherwise its status in d_classifier decides: 1 adds it
// to B and 0 to A.
void TheoryManager::register_step_equality(itp::TheoryClassifier* c, const Term* e)
{
  int v = d_dpll->proxy_for_term(e);
  if (v != -1) {
    c->add_atom(v);
    return;
  }
  auto by_status = [&](const Term* t) {
    int s = d_classifier->get_term_status(t);
    if (s == 1)
      c->add_B_atom(t);
    else if (s == 0)
      c->add_A_atom(t);
    return s;
  };
  // With status 2 the equality itself is not added; its direct children are classified instead.
  // The walk goes one level down only, so a child with status 2 adds nothing.
  if (by_status(e) == 2)
    for (std::uint64_t i = 0; i < e->get_arity(); ++i) by_status(e->get_child(i));
}

// Exports recursively: the head of a chain and the proof of each step may be chains themselves,
// while any other proof goes to its solver. Null means that some part has no external form.
ExternalProof* TheoryManager::get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* tp)
{
  proof::Proof* p = tp->get_proof();
  if (ExternalProof* cached = pm->find_in_cache(p)) return cached;
  auto* chain = dynamic_cast<proof::TheoryCombinationChain*>(p);
  if (!chain) {
    TheorySolver* s = solver_of(tp);
    return s ? s->get_external_proof(pm, p) : nullptr;
  }
  ExternalProof* head = get_external_proof(pm, chain->get_head());
  if (!head) return nullptr;
  // Premises stand in a fixed order: the head, then for each step its equality followed by the
  // proof of that equality. A chain of two steps thus has five premises.
  std::vector<ExternalProof*> kids{head};
  for (const auto& [eq, sp] : chain->get_steps()) {
    kids.push_back(pm->get_term_proof(make_interface_equality(d_mgr, eq->left, eq->right)));
    ExternalProof* sub = get_external_proof(pm, sp);
    // Giving up here skips the cache, so a later call tries the whole chain again.
    if (!sub) return nullptr;
    kids.push_back(sub);
  }
  ExternalProof* out = pm->new_ExternalProof("nelson-oppen", kids.size(), kids.data());
  // The key is the inner proof, not the TheoryProof around it, so wrappers that share a proof also
  // share its export.
  pm->add_to_cache(p, out);
  return out;
}

// The chain test has to come before the solver test: split_mixed_proof wraps the parts of a chain
// with the solver of the original, so a wrapper with a solver may still hold a chain that this
// solver did not build.
const Term* TheoryManager::get_theory_interpolant(itp::TheoryClassifier* c, dpll::proof::TheoryProof* tp)
{
  if (!d_classifier) throw error("no AtomClassifier available");
  if (auto* chain = dynamic_cast<proof::TheoryCombinationChain*>(tp->get_proof()))
    return get_theory_combination_interpolant(c, chain);
  if (TheorySolver* s = solver_of(tp)) return s->get_theory_interpolant(c, tp->get_proof());
  return d_cardinality ? d_cardinality->get_theory_interpolant(c, tp->get_proof()) : nullptr;
}

bool TheoryManager::is_axiom_instance(const dpll::proof::TheoryProof* tp) const
{
  const TheorySolver* s = solver_of(tp);
  return s && s->lemmas_are_axiom_instances() && !dynamic_cast<proof::TheoryCombinationChain*>(tp->get_proof());
}

// Returns new wrappers that the caller must release; either may be null. New entries for split
// equalities go into map, where the caller looks them up afterwards.
std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*> TheoryManager::split_mixed_proof(
    itp::TheoryClassifier* c, dpll::proof::TheoryProof* tp, itp::EqItpMap& map)
{
  if (!d_classifier) throw error("no AtomClassifier available");
  TheorySolver* s = solver_of(tp);
  proof::Proof* a = nullptr;
  proof::Proof* b = nullptr;
  if (auto* chain = dynamic_cast<proof::TheoryCombinationChain*>(tp->get_proof())) {
    auto parts = split_theory_combination_mixed_proof(c, chain, map);
    a = parts.first;
    b = parts.second;
  } else {
    // Only this branch needs a solver. A chain is split here in the manager, and a null solver is
    // simply passed on to the new wrappers.
    if (!s) throw error("can't split a theory proof that names no solver (a cardinality lemma)");
    auto parts = s->split_mixed_proof(c, tp->get_proof(), &map);
    a = parts.first;
    b = parts.second;
  }
  return {a ? new dpll::proof::TheoryProof(s, a) : nullptr, b ? new dpll::proof::TheoryProof(s, b) : nullptr};
}

// Splits the steps and then the head, and folds the interpolants of the steps into that of the
// head. With head interpolant H, a first step I1 on a B-colorable equality and a second I2 on an
// A-colorable one, the result is (H and I1) or I2. A null interpolant is skipped, so the result is
// null only when all are.
const Term* TheoryManager::get_theory_combination_interpolant(itp::TheoryClassifier* c,
                                                              proof::TheoryCombinationChain* chain)
{
  itp::EqItpMap map(d_mgr);
  map.set_classifier(c);
  std::vector<std::pair<const Term*, const Term*>> recorded;
  std::vector<dpll::proof::TheoryProof*> parts;
  // Releases the split parts on every way out, including the errors thrown while splitting or
  // folding.
  struct Release {
    std::vector<dpll::proof::TheoryProof*>& v;
    ~Release()
    {
      for (auto* p : v) dpll::proof::release(p);
    }
  } release{parts};
  for (const auto& [eq, sp] : chain->get_steps()) {
    const Term* e = make_interface_equality(d_mgr, eq->left, eq->right);
    register_step_equality(c, e);
    auto [a, b] = split_mixed_proof(c, sp, map);
    if (a) parts.push_back(a);
    if (b) parts.push_back(b);
    const Term* ia = a ? get_theory_interpolant(c, a) : nullptr;
    // An entry means that the equality was split at a common term: a = b with common term t
    // becomes a = t and b = t, each recorded with the interpolant of its own part.
    if (const itp::EqItpInfo* info = map.find(e)) {
      recorded.emplace_back(make_interface_equality(d_mgr, info->a_term, info->common_term), ia);
      if (b)
        recorded.emplace_back(make_interface_equality(d_mgr, info->b_term, info->common_term),
                              get_theory_interpolant(c, b));
    } else {
      recorded.emplace_back(e, ia);
    }
  }
  // The head is split after the steps because it rests on their equalities, and map by now holds
  // the entries their splits added.
  auto [h, hb] = split_mixed_proof(c, chain->get_head(), map);
  if (h) parts.push_back(h);
  if (hb) parts.push_back(hb);
  const Term* result = h ? get_theory_interpolant(c, h) : nullptr;
  // B is tested first, so an equality colorable on both sides is joined with "and".
  for (const auto& [e, itp] : recorded) {
    int status = c->classify_atom(e);
    if (itp::TheoryClassifier::is_B_colorable(status))
      result = result && itp ? d_mgr->make_and(result, itp) : (result ? result : itp);
    else if (itp::TheoryClassifier::is_A_colorable(status))
      result = result && itp ? d_mgr->make_or(result, itp) : (result ? result : itp);
    else
      throw error("AB-mixed TheoryEq has not been split");
  }
  return result;
}

// Returns one or two chains over the same steps; the second exists only if the split of the head
// gave a second part.
std::pair<proof::TheoryCombinationChain*, proof::TheoryCombinationChain*>
TheoryManager::split_theory_combination_mixed_proof(itp::TheoryClassifier* c, proof::TheoryCombinationChain* chain,
                                                    itp::EqItpMap& map)
{
  // The split works on a copy of map without this chain's own equalities, so an entry found after
  // a step comes from this chain and not from an enclosing one.
  itp::EqItpMap local(d_mgr);
  local.set_classifier(map.get_classifier());
  for (const auto& [t, info] : map) local.insert(t, info);
  for (const auto& [eq, sp] : chain->get_steps()) {
    (void)sp;
    local.erase(make_interface_equality(d_mgr, eq->left, eq->right));
  }
  std::vector<proof::TheoryCombinationChain::Step> steps;
  // The head's split may be refused too: the steps split so far (and the
  // references they hold) go with either refusal.
  std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*> head{nullptr, nullptr};
  try {
    for (const auto& [eq, sp] : chain->get_steps()) {
      const Term* e = make_interface_equality(d_mgr, eq->left, eq->right);
      register_step_equality(c, e);
      auto [a, b] = split_mixed_proof(c, sp, local);
      const itp::EqItpInfo* info = local.find(e);
      // Without both a second part and an entry, the equality stays whole and only the first part
      // is kept.
      if (b && info) {
        steps.emplace_back(new TheoryEq(info->a_term, info->common_term), a);
        steps.emplace_back(new TheoryEq(info->b_term, info->common_term), b);
      } else {
        steps.emplace_back(eq->new_copy(), a);
        dpll::proof::release(b);
      }
    }
    head = split_mixed_proof(c, chain->get_head(), local);
  } catch (...) {
    for (auto& s : steps) {
      s.first->destroy();
      dpll::proof::release(s.second);
    }
    throw;
  }
  auto [a0, b0] = head;
  auto* first = new proof::TheoryCombinationChain(a0);
  proof::TheoryCombinationChain* second = b0 ? new proof::TheoryCombinationChain(b0) : nullptr;
  // Both chains get all steps. The first takes over the equality and the reference held in steps,
  // so the second needs its own copy and its own reference, taken before the first chain gets the
  // proof.
  for (auto& [eq, p] : steps) {
    if (second) {
      if (p) p->incr_ref();
      second->add_to_chain(eq->new_copy(), p);
    }
    first->add_to_chain(eq, p);
  }
  // Entries already in map win over those found here.
  for (const auto& [t, info] : local)
    if (!map.find(t)) map.insert(t, info);
  return {first, second};
}

}  // namespace zolv
