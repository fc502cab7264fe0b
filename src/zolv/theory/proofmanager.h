// What the theory manager uses of proof export: exported nodes with a rule
// name and children, the leaf node of a term, and the cache of what was
// exported already. The DPLL nodes export as "clause-hyp", "res-chain" and
// "theory-lemma". The full proof framework (simplification, unsat cores,
// interpolation) builds on this.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zolv/utils/proof.h"

namespace zolv {

class Term;
class TheoryManager;

class ExternalProof {
 public:
  ExternalProof(std::string n, std::vector<ExternalProof*> c, const Term* t = nullptr)
      : name(std::move(n)), children(std::move(c)), term(t)
  {
  }
  const std::string& get_name() const { return name; }
  const std::vector<ExternalProof*>& get_children() const { return children; }
  const Term* get_term() const { return term; }

 private:
  std::string name;
  std::vector<ExternalProof*> children;
  const Term* term;
};

class ProofManager {
 public:
  explicit ProofManager(TheoryManager* tm = nullptr) : theories(tm) {}
  ProofManager(const ProofManager&) = delete;
  ProofManager& operator=(const ProofManager&) = delete;

  ExternalProof* find_in_cache(const proof::Proof* p) const
  {
    auto it = cache.find(p);
    return it == cache.end() ? nullptr : it->second;
  }
  void add_to_cache(const proof::Proof* p, ExternalProof* e) { cache[p] = e; }
  ExternalProof* get_term_proof(const Term* t);
  ExternalProof* new_ExternalProof(const std::string& name, std::size_t count, ExternalProof* const* children);
  // The exported form of a DPLL proof; theory proofs through the theory
  // manager (null when it exports none). Iterative over the node graph.
  ExternalProof* export_proof(proof::Proof* p);

 private:
  TheoryManager* theories;
  std::map<const proof::Proof*, ExternalProof*> cache;
  std::map<const Term*, ExternalProof*> terms;
  std::vector<std::unique_ptr<ExternalProof>> nodes;
};

}  // namespace zolv
