// Proof export: the engine's proof as a graph of exported nodes, each a
// term leaf or a named rule with ordered children. The engine's nodes
// export as "clause-hyp" (the literals of an input clause), "res-chain"
// (the first premise, then per step the pivot's atom and the premise) and
// "theory-lemma" (the literals, then the theory's node when it exports
// one); the theory manager and the theory solvers (above this package,
// reached through TheoryProofExporter) add their own rules through the same
// building operations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zolv/utils/proof.h"

namespace zolv {

class DpllSolver;
class ProofManager;
class Term;

namespace dpll::proof {
class TheoryProof;
}

class ExternalProof {
 public:
  ExternalProof(std::uint64_t id, std::string n, std::vector<ExternalProof*> c, const Term* t = nullptr)
      : id(id), name(std::move(n)), children(std::move(c)), term(t)
  {
  }
  std::uint64_t get_id() const { return id; }
  bool is_term() const { return term != nullptr; }
  // Empty for a term leaf.
  const std::string& get_name() const { return name; }
  const std::vector<ExternalProof*>& get_children() const { return children; }
  std::size_t get_arity() const { return children.size(); }
  ExternalProof* get_child(std::size_t i) const { return i < children.size() ? children[i] : nullptr; }
  const Term* get_term() const { return term; }

 private:
  std::uint64_t id;
  std::string name;
  std::vector<ExternalProof*> children;
  const Term* term;
};

// Who exports the theory proofs of lemmas (the theory manager); null when
// it exports none.
class TheoryProofExporter {
 public:
  virtual ~TheoryProofExporter() = default;
  virtual ExternalProof* get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* tp) = 0;
};

class ProofManager {
 public:
  // Takes a reference on root (may be null). Without an engine, literals
  // have no terms and clauses export without children.
  explicit ProofManager(TheoryProofExporter* tm = nullptr, DpllSolver* dpll = nullptr, proof::Proof* root = nullptr);
  ~ProofManager();
  ProofManager(const ProofManager&) = delete;
  ProofManager& operator=(const ProofManager&) = delete;

  // The exported root, built at the first call.
  ExternalProof* get() { return root ? export_proof(root) : nullptr; }

  ExternalProof* find_in_cache(const proof::Proof* p) const
  {
    auto it = cache.find(p);
    return it == cache.end() ? nullptr : it->second;
  }
  // Records e for p and takes a reference on p.
  void store_in_cache(proof::Proof* p, ExternalProof* e);
  // The same without a reference, for nodes that live as long as the
  // exported proof anyway (inner nodes of theory proofs).
  void add_to_cache(const proof::Proof* p, ExternalProof* e) { cache[p] = e; }
  ExternalProof* get_term_proof(const Term* t);
  ExternalProof* new_ExternalProof(const std::string& name, std::size_t count, ExternalProof* const* children);
  ExternalProof* new_ExternalProof(const std::string& name, const std::vector<ExternalProof*>& children)
  {
    return new_ExternalProof(name, children.size(), children.data());
  }
  // The exported form of an engine proof node; theory proofs through the
  // theory manager (no child when it exports none). Iterative.
  ExternalProof* export_proof(proof::Proof* p);

 private:
  const Term* atom_of_var(int v) const;

  TheoryProofExporter* theories;
  DpllSolver* dpll;
  proof::Proof* root;
  std::uint64_t next_id = 1;
  std::map<const proof::Proof*, ExternalProof*> cache;
  std::vector<proof::Proof*> referenced;
  std::map<const Term*, ExternalProof*> terms;
  std::vector<std::unique_ptr<ExternalProof>> nodes;
};

}  // namespace zolv
