// The bit-vector theory front: the manager's one bit-vector solver. It
// chooses its inner solver once, by "theory.bv.eager", and forwards every
// operation to it: the eager solver bit-blasts into the main engine, the
// lazy one into an inner engine of its own.
#pragma once

#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/keys.h"

namespace zolv {

namespace itp {
// Declares a forwarding solver and the factory that creates it. The factory carries two optional
// function pointers from whoever sets it up to the lazy inner solver; an eager one is not given
// them. Callers can hold the front as an ordinary theory solver and reach the solver behind it
// through get_inner. The front answers two things itself instead of forwarding them: whether it
// extends the equality solver, and the equality propagator.
class TheoryClassifier;
}
namespace bv::lazy {
// A plain function pointer with no state of its own, so what it works on comes in through its
// arguments; null means that none was supplied.
typedef const Term* (*EqSubstBackend)(TermManager*, itp::TheoryClassifier*, const std::vector<TheoryLit>&,
                                      const std::vector<TheoryLit>&);
typedef const Term* (*LiaItpBackend)(TermManager*, const Term*, const Term*);
}

namespace bv::eager {
class EagerBVSolverInterface;
}

class BVSolverInterface : public BvSolverBase {
 public:
  BVSolverInterface(Configuration::Theory::Bv* config, TermManager* manager, DpllSolver* dpll);
  ~BVSolverInterface() override;

  const char* get_name() const override;
  // Fixed for both modes, without asking the inner solver.
  bool is_euf_extension() const override { return false; }
  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override;
  // The propagator is dropped, not forwarded, so the inner solver receives none through the front.
  void set_eq_propagator(TheoryEqPropagator*) override {}
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void begin_search() override;
  bool gave_up() const override;
  void get_give_up_phases(std::vector<TheoryLit>& out) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out) override;
  proof::Proof* get_implied_proof(TheoryLit lit) override;
  bool has_lemmas() override;
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* id) override;
  void retract_lemma(void* id) override;
  void build_model() override;
  const Term* get_model_value(const Term* term) override;
  int get_model_value_hint(const Term* term) override;
  void build_abstract_model() override;
  bool equal_in_model(const Term* a, const Term* b) override;
  ModelKey model_key(const Term* term, std::uint64_t* key) override;
  bool is_alien(const Term* term) override;
  void notify_interface_term(const Term* term) override;
  void retract_interface_term(const Term* term) override;
  bool is_interesting_interface_equality(const Term* a, const Term* b) override;
  bool may_be_interesting(const Term* term) override;
  Stats get_stats() const override;
  void set_classifier(itp::GroupClassifier* classifier) override;
  const Term* get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                            proof::Proof* proof, itp::EqItpMap* map) override;
  ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* proof) override;

  void fp_bv_comb_notify_tell(const Term* t) override;
  void set_fp_bv_combination(FpBvCombination* c) override;
  void fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values) override;

  // Gives access to the concrete solver, for a dynamic_cast to its real type as in
  // BvSolverFactory::make. The front stays the owner, so the pointer must not be deleted and dies
  // with the front.
  TheorySolver* get_inner() const { return d_inner; }

 private:
  // Owned; set once in the constructor and deleted in the destructor.
  TheorySolver* d_inner = nullptr;
  // The same object as d_inner seen through another base class, hence not deleted separately.
  FpBvCombListener* d_listener = nullptr;
};

// The manager's solver factory with the equality solver's slot left to the
// factory it wraps and the bit-vector front in slot 2.
class BvSolverFactory : public TheoryManager::SolverFactory {
 public:
  // base may be null; make then falls back to SolverFactory::make. It is kept as a raw pointer, so
  // it must outlive this factory.
  explicit BvSolverFactory(const TheoryManager::SolverFactory* base, bv::lazy::EqSubstBackend eqsubst = nullptr,
                           bv::lazy::LiaItpBackend lia = nullptr)
      : d_base(base), d_eqsubst(eqsubst), d_lia(lia)
  {
  }
  TheorySolver* make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                     TheorySolver* euf) const override;

 private:
  const TheoryManager::SolverFactory* d_base;
  // Handed over only when the bit-vector slot gets the lazy solver; null unless given.
  bv::lazy::EqSubstBackend d_eqsubst;
  bv::lazy::LiaItpBackend d_lia;
};

}  // namespace zolv
