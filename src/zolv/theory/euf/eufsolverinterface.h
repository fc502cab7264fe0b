// The theory solver for equality with uninterpreted functions: a thin layer
// over one E-graph that queues the engine's literals, keeps decision levels
// in step with checkpoints, explains lazily from stamps, exchanges interface
// equalities with the other theories, expands congruences that keep closing
// conflicts into Ackermann lemmas, and builds the EUF part of models.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "zolv/terms/symboltag.h"
#include "zolv/theory/euf/eufitpbackend.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"

namespace zolv {

class EufSolverInterface : public EufSolverBase {
 public:
  struct DynAckInfo {
    bool active = false;
    std::uint64_t count = 0;
  };
  typedef std::pair<const Term*, const Term*> TermPair;
  typedef DynAckHashEq dyn_ack_hash_eq;

  EufSolverInterface(Configuration::Theory::Euf* config, TermManager* manager);
  ~EufSolverInterface() override;

  const char* get_name() const override { return "euf"; }
  bool is_euf_extension() const override { return true; }
  void set_logger(Logger* logger) override;
  void set_eq_propagator(TheoryEqPropagator* propagator) override;
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool pop_keeps_open_levels() const override { return !d_unwound_open_levels; }
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out) override;
  proof::Proof* get_implied_proof(TheoryLit lit) override;
  bool has_lemmas() override;
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* id) override;
  void retract_lemma(void* id) override;
  const Term* get_model_value(const Term* term) override;
  void build_abstract_model() override {}
  bool equal_in_model(const Term* a, const Term* b) override;
  bool is_alien(const Term* term) override;
  Stats get_stats() const override;
  // Forwarded to the equality interpolator, made on the first request;
  // without a maker both raise TheorySolver::error.
  const Term* get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                            proof::Proof* proof, itp::EqItpMap* map) override;
  ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* proof) override;

  euf::Solver* get_solver() const override { return d_egraph; }
  const Term* get_class_representative(const Term* term) const override;
  void add_dyn_ack_tag(SymbolTag::tag tag) override { d_dyn_ack_tags.insert(static_cast<int>(tag)); }
  void build_model(const hsh::HashSet<const Term*>& relevant) override;
  using TheorySolver::build_model;
  const std::vector<const Term*>* get_model_congruence_class(const Term* term) const override;
  void set_extensions(bool arrays, bool cardinality) override;
  bool took_finite_sorts() const override { return d_took_finite; }
  bool owns_atom(const Term* atom) const;
  TheoryEq* get_teq(TheoryLit lit) const;
  std::uint64_t new_dyn_ack_id() { return d_next_dyn_ack_id++; }
  std::uint64_t make_dyn_ack_lemma(const TermPair& pair, std::vector<TheoryLit>& out);
  void enqueue_dyn_ack_lemmas();
  void set_itp_maker(euf::ItpBackendMaker maker) { d_itp_maker = maker; }

  // Read by tests.
  std::size_t num_pending() const { return d_pending.size(); }
  unsigned decision_levels() const { return d_levels; }
  std::size_t dyn_ack_queue_size() const { return d_dyn_ack_queue.size(); }

 private:
  class EufEq;
  class EufEqPropagator;
  void to_literals(std::vector<TheoryLit>& out);
  void drop_last_proof();
  bool arithmetic_shared() const;
  bool words_shared() const;
  bool floats_shared() const;
  bool in_fragment(const Term* atom);
  bool is_array_symbol(const Symbol* s) const;
  bool enabled_dyn_ack() const { return d_config->dyn_ack != 0; }

  euf::ItpBackend* itp_backend();

  Configuration::Theory::Euf* d_config;
  euf::Solver* d_egraph;
  euf::ItpBackendMaker d_itp_maker = nullptr;
  euf::ItpBackend* d_itp = nullptr;
  EufEqPropagator* d_propagator = nullptr;
  unsigned d_levels = 0;
  unsigned d_bt_points = 0;
  // A retraction undid the E-graph down to an atom told on an open level,
  // taking the merges above it: the pop must give the levels again.
  bool d_unwound_open_levels = false;
  std::uint64_t d_level0_size = 0;
  std::vector<std::uint64_t> d_scope_marks;
  std::vector<const Term*> d_reasons;
  euf::EqProof* d_last_proof = nullptr;
  hsh::HashMap<const Term*, std::uint64_t> d_stamps;
  std::deque<TheoryLit> d_pending;
  hsh::HashMap<TheoryLit, TheoryEq*> d_teqs;
  hsh::HashMap<const Term*, const Term*> d_model_values;
  hsh::HashMap<const Term*, std::vector<const Term*>> d_model_classes;
  // Dynamic Ackermann expansion.
  std::uint64_t d_next_dyn_ack_id = 1;
  hsh::HashMap<TermPair, DynAckInfo, DynAckHashEq, DynAckHashEq> d_dyn_ack_pairs;
  hsh::HashMap<std::uint64_t, TermPair> d_dyn_ack_lemmas;
  std::deque<TermPair> d_dyn_ack_queue;
  std::uint64_t d_active_lemmas = 0;
  std::vector<TheoryLit> d_second_clause;
  std::uint64_t d_second_id = 0;
  std::uint64_t d_lemmas_generated = 0, d_lemmas_deleted = 0;
  hsh::HashSet<int> d_dyn_ack_tags;
  // 1 when a term lies in the fragment EUF decides alone, 0 when not.
  hsh::HashMap<const Term*, char> d_fragment;
  // Array symbols are congruence symbols here when the array front adds
  // their axioms; non-Boolean finite sorts are taken when the cardinality
  // checker bounds their classes.
  bool d_arrays = false;
  bool d_finite_sorts = false;
  bool d_took_finite = false;
};

// The manager's solver factory with the equality solver in slot 0; the
// environment makes its theory manager through it.
class EufSolverFactory : public TheoryManager::SolverFactory {
 public:
  explicit EufSolverFactory(euf::ItpBackendMaker itp = nullptr) : d_itp(itp) {}
  TheorySolver* make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                     TheorySolver* euf) const override;

 private:
  euf::ItpBackendMaker d_itp;
};

}  // namespace zolv
