// Proofs of the interval search: clauses of bound literals (x >= c or its
// negation, or a plain theory literal) derived by resolution from
// hypotheses (assumed literals) and theory lemmas (valid clauses), one
// proof per constraint of the search and one of the refutation. Nodes are
// shared by reference counts; identical lemmas are built once.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/proof.h"

namespace zolv {
namespace fp {

// With var set: var >= the numeral in lit (bit 0 negates), in the packed
// order (-0 below +0, NaN lowest). Without: lit is a TheoryLit.
struct FpBoundLit {
  const Term* var = nullptr;
  std::uintptr_t lit = 0;

  bool negated() const { return lit & 1; }
  const Term* constant() const { return reinterpret_cast<const Term*>(lit & ~std::uintptr_t(1)); }
  FpBoundLit negate() const { return {var, lit ^ 1}; }
  TheoryLit tlit() const
  {
    return TheoryLit(reinterpret_cast<const Term*>(lit & ~std::uintptr_t(1)), lit & 1);
  }
  static FpBoundLit of(TheoryLit l) { return {nullptr, l.word()}; }
  bool operator==(const FpBoundLit& o) const { return var == o.var && lit == o.lit; }
  bool operator!=(const FpBoundLit& o) const { return !(*this == o); }
  std::uint64_t hash() const;

  // The literal as a formula over var: the constant true for NaN, x >= -0
  // is fp.leq(+0, x), x >= +0 also excludes -0.
  TheoryLit to_lit(TermManager* tm) const;
  std::string to_str() const;
  std::string to_term_str() const;
};

constexpr FpBoundLit boundlit_Undef{};

// Negated literals first, plain literals before bounds, then by variable
// and constant id.
bool Lemma_lt(const FpBoundLit& a, const FpBoundLit& b);

class FpIntervalProof : public proof::Proof {
 public:
  ~FpIntervalProof() override;
  virtual void debug_dump_rec(std::ostream& out, int depth, bool terms) const;
  void debug_dump(bool terms) const;
};

class FpIntervalHyp : public FpIntervalProof {
 public:
  explicit FpIntervalHyp(TheoryLit l) : tlit(l) {}
  void debug_dump_rec(std::ostream& out, int depth, bool terms) const override;
  TheoryLit tlit;
};

class FpIntervalLemma : public FpIntervalProof {
 public:
  explicit FpIntervalLemma(std::vector<FpBoundLit> l) : lits(std::move(l)) {}
  void debug_dump_rec(std::ostream& out, int depth, bool terms) const override;
  std::vector<FpBoundLit> lits;
  // When not empty: a part of lits that is valid on its own (the lemma of
  // a refuted point names every literal, one of which already fails).
  std::vector<FpBoundLit> core;
};

class FpIntervalRes : public FpIntervalProof {
 public:
  FpIntervalRes(FpIntervalProof* f) : first(f) {}
  // Released iteratively: resolution chains may be long.
  ~FpIntervalRes() override;
  void debug_dump_rec(std::ostream& out, int depth, bool terms) const override;
  FpIntervalProof* first;
  std::vector<std::pair<FpBoundLit, FpIntervalProof*>> steps;
};

// The lemma "t is one of the rounding-mode constants".
class FpRoundingLemma : public FpIntervalProof {
 public:
  FpRoundingLemma(const Term* t, std::vector<TheoryLit> eqs) : lemma(t), lits(std::move(eqs)) {}
  const Term* lemma;
  // The equalities of t with the constants: the clause proved.
  std::vector<TheoryLit> lits;
};

// A conflict among rounding-mode equalities; lits are the equalities (and
// the disequality) it rests on.
class FpRoundingEqProof : public FpIntervalProof {
 public:
  explicit FpRoundingEqProof(std::vector<TheoryLit> l) : lits(std::move(l)) {}
  std::vector<TheoryLit> lits;
};

// A cycle of order literals that makes a term smaller than itself: lits[k]
// orders nodes[k] before nodes[k + 1] (the last before nodes[0]); the
// clause proved is the negated literals.
class FpOrderCycleProof : public FpIntervalProof {
 public:
  FpOrderCycleProof(std::vector<TheoryLit> l, std::vector<const Term*> n) : lits(std::move(l)), nodes(std::move(n)) {}
  std::vector<TheoryLit> lits;
  std::vector<const Term*> nodes;
};

// The clause a node proves (hypotheses and lemmas directly, resolutions by
// replaying their steps), sorted without duplicates; false with a message
// in error when a step does not resolve. Iterative, each node once.
bool fp_proof_clause(const FpIntervalProof* p, std::vector<FpBoundLit>& out, std::string* error);

class FpIntervalProofManager : public FpRedundancyListener {
 public:
  FpIntervalProofManager(TermManager* tm, FpIntervalDomain* domain);
  ~FpIntervalProofManager() override;
  FpIntervalProofManager(const FpIntervalProofManager&) = delete;
  FpIntervalProofManager& operator=(const FpIntervalProofManager&) = delete;

  // Hypotheses of theory-literal constraints name this literal instead of
  // the constraint's own (the atom the search sees may be a prepared copy).
  std::function<TheoryLit(TheoryLit)> hyp_literal;
  // Negated into the theory lemmas whose plain literals mention their
  // rounding term: literals the search took for granted (rounding modes
  // fixed by equalities or enumerated).
  std::vector<TheoryLit> assumptions;
  // The rounding terms whose mode the search has read (null: every term
  // counts as read): a lemma made before any read of a term's mode holds
  // under every mode of it, and names none.
  const hsh::HashSet<const Term*>* mode_reads = nullptr;

  void begin_proof();
  void add_res_proof(std::size_t pos, const FpBoundElement* p, const FpBoundElement* q, const FpConstraint* reason,
                     const std::vector<FpBoundElement*>& antecedents);
  void add_marking_proof(std::size_t pos, const FpBoundElement* p, const FpBoundElement* q);
  void end_proof();
  void notify_redundant(const FpBoundElement* p, const FpBoundElement* q) override;
  void set_proof(const FpConstraint* c);
  // A constraint with a proof made by the caller (the reference moves).
  void set_proof(const FpConstraint* c, FpIntervalProof* p);
  FpIntervalProof* get_proof(const FpConstraint* c) const;
  void set_unsat_proof();
  FpIntervalProof* get_unsat_proof() const { return d_unsat; }

  FpBoundLit make_pivot_lit(const FpBoundElement* e, bool negate);
  FpIntervalRes* new_res(FpIntervalProof* first, FpBoundLit pivot, FpIntervalProof* second);
  FpIntervalLemma* new_tlemma(const FpBoundElement* p, const FpBoundElement* q);
  FpIntervalLemma* new_tlemma(const FpBoundElement* q, const std::vector<FpBoundElement*>& antecedents,
                              const FpConstraint* c);
  // A shared lemma of lits (the assumptions it rests on are added); a new
  // reference.
  FpIntervalLemma* new_lemma(std::vector<FpBoundLit> lits);
  // The assumptions whose rounding term occurs in one of the atoms.
  std::vector<TheoryLit> assumptions_for(const std::vector<const Term*>& atoms) const;

  void debug_dump_proof(const FpIntervalProof* p) const;
  void debug_dump_proof(const FpIntervalProof* p, std::ostream& out, int depth) const;
  // True when proof derives the empty clause (or exactly expected).
  bool debug_check_unsat_proof(const FpIntervalProof* proof, const std::vector<FpBoundLit>* expected) const;
  static void debug_sort_for_check(std::vector<FpBoundLit>& lits);

 private:
  struct LemmaHash {
    std::uint64_t operator()(const FpIntervalLemma* l) const;
  };
  struct LemmaEq {
    bool operator()(const FpIntervalLemma* a, const FpIntervalLemma* b) const;
  };
  FpIntervalLemma* share(FpIntervalLemma* l);
  void push_split_pair(FpBoundLit a);
  bool is_bottom(const FpBoundElement* e) const { return e == d_domain->bottom() || !e->term(); }

  TermManager* d_tm;
  FpIntervalDomain* d_domain;
  std::vector<std::pair<FpBoundLit, FpIntervalProof*>> d_res_steps;
  hsh::HashMap<std::size_t, std::vector<std::pair<FpBoundLit, FpIntervalProof*>>> d_pending_marks;
  std::vector<std::size_t> d_pending_order;
  hsh::HashSet<const FpIntervalProof*> d_marking_lemmas;
  hsh::HashMap<const FpConstraint*, FpIntervalProof*> d_constraint_proofs;
  FpIntervalProof* d_current = nullptr;
  // The literal of an emptied interval's lower bound, while the chain
  // waits for the proof of one of its two bounds.
  FpBoundLit d_split_pair = boundlit_Undef;
  FpIntervalProof* d_unsat = nullptr;
  hsh::HashSet<FpIntervalLemma*, LemmaHash, LemmaEq> d_lemmas;
};

}  // namespace fp
}  // namespace zolv
