// The five theory solvers the manager creates, and the cardinality checker
// and FP/BV combination it owns, in the least form the manager needs: every
// solver answers with the interface defaults until its theory replaces it.
#pragma once

#include <vector>

#include "zolv/terms/symboltag.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/lbool.h"

namespace zolv {

class DpllSolver;
class DataType;

namespace euf {
class Solver;
}

namespace arr {
// Used by the array solver to build its model.
class ModelComputer {
 public:
  virtual ~ModelComputer() = default;
  virtual bool compute() = 0;
  virtual const Term* operator()(const Term* term) = 0;
  virtual void notify(const Term* term) = 0;
  virtual int get_hint(const Term* term) = 0;
  virtual const Term* get_base_array_value(const DataType* array_type) = 0;
};
}  // namespace arr

// Links the bits of terms that both the floating-point and the bit-vector
// side see: one Boolean bit variable per bit, least significant first.
class FpBvCombination {
 public:
  virtual ~FpBvCombination() = default;
  virtual void tell_term(const Term* t) = 0;
  virtual void retract_term(const Term* t) = 0;
  virtual void get_bits_value(const Term* t, std::vector<lbool>& values) = 0;
  virtual void get_bits(const Term* t, std::vector<const Term*>& bits) = 0;
  virtual const Term* get_bit(const Term* t, std::size_t i) = 0;
  virtual bool debug_has_bit(const Term* t) = 0;
};

// A theory solver's side of the combination: it ties its own encoding of a
// shared term to the combination's bits and reports the values it gives
// them.
class FpBvCombListener {
 public:
  virtual ~FpBvCombListener() = default;
  virtual void set_fp_bv_combination(FpBvCombination* c) = 0;
  virtual void fp_bv_comb_notify_tell(const Term* t) = 0;
  virtual void fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values) = 0;
};

// The listener of a side that shares nothing yet.
class FpBvListenerStandIn : public FpBvCombListener {
 public:
  void set_fp_bv_combination(FpBvCombination*) override {}
  void fp_bv_comb_notify_tell(const Term*) override {}
  void fp_bv_comb_get_bits_value(const Term*, std::vector<lbool>& values) override { values.clear(); }
};

// What the manager asks of the equality solver besides the theory-solver
// slots. The solver itself, zolv::EufSolverInterface, lives in
// zolv/theory/euf above this package; the environment installs it through
// its SolverFactory.
class EufSolverBase : public TheorySolver {
 public:
  explicit EufSolverBase(TermManager* manager) : TheorySolver(manager) {}
  bool is_euf_extension() const override { return true; }
  virtual void add_dyn_ack_tag(SymbolTag::tag tag) = 0;
  // The congruence-closure engine inside, or null.
  virtual euf::Solver* get_solver() const = 0;
  // Called before the other solvers build their models, with the
  // manager's interface terms.
  virtual void build_model(const hsh::HashSet<const Term*>& interface_terms) = 0;
  using TheorySolver::build_model;
  // The representative of term's class in the current state, or null when
  // the solver holds no class of it.
  virtual const Term* get_class_representative(const Term* term) const
  {
    (void)term;
    return nullptr;
  }
  // The terms of term's class in the model, or null.
  virtual const std::vector<const Term*>* get_model_congruence_class(const Term* term) const = 0;
  // Told by the manager after construction: which neighbours exist that
  // decide terms EUF would otherwise have to decline (array symbols; terms
  // of finite sorts, kept within their number of values by the checker).
  virtual void set_extensions(bool arrays, bool cardinality) { (void)arrays, (void)cardinality; }
  // True once EUF took a term of a non-Boolean finite sort into an atom it
  // decides: only then can its classes outnumber the sort's values.
  virtual bool took_finite_sorts() const { return false; }
};

// Slot 0 of a manager made without the equality solver (this package's own
// tests): it takes no atoms, so EUF atoms stay refused.
class EufStandIn : public EufSolverBase {
 public:
  EufStandIn(Configuration::Theory::Euf* config, TermManager* manager) : EufSolverBase(manager), d_config(config) {}
  // Keeps no atoms (it wants none), so there is nothing to forget; the
  // manager retracts every popped theory atom here.
  void retract_atom(const Term*) override {}
  void add_dyn_ack_tag(SymbolTag::tag tag) override { d_dyn_ack_tags.push_back(tag); }
  const std::vector<SymbolTag::tag>& get_dyn_ack_tags() const { return d_dyn_ack_tags; }
  euf::Solver* get_solver() const override { return nullptr; }
  void build_model(const hsh::HashSet<const Term*>&) override { build_model(); }
  using TheorySolver::build_model;
  const std::vector<const Term*>* get_model_congruence_class(const Term*) const override { return nullptr; }

  // It holds no terms: every term is alien, its abstract model is empty
  // and equates nothing.
  bool is_alien(const Term*) override { return true; }
  void build_abstract_model() override {}
  bool equal_in_model(const Term* a, const Term* b) override { return a == b; }
  ModelKey model_key(const Term*, std::uint64_t*) override { return ModelKey::NONE; }
 private:
  Configuration::Theory::Euf* d_config;
  std::vector<SymbolTag::tag> d_dyn_ack_tags;
};

// Slot 1 of a manager made without the arithmetic solver (this package's
// own tests): it takes no atoms, so arithmetic atoms stay refused. The
// solver itself, zolv::LaSolverInterface, lives in zolv/theory/la above
// this package; the environment installs it through its SolverFactory.
class LaStandIn : public TheorySolver {
 public:
  LaStandIn(Configuration::Theory::La* config, TermManager* manager) : TheorySolver(manager), d_config(config) {}

  // It holds no terms: every term is alien, its
  // abstract model is empty and equates nothing.
  bool is_alien(const Term*) override { return true; }
  void build_abstract_model() override {}
  bool equal_in_model(const Term* a, const Term* b) override { return a == b; }
  ModelKey model_key(const Term*, std::uint64_t*) override { return ModelKey::NONE; }
 private:
  Configuration::Theory::La* d_config;
};

// What the manager asks of the bit-vector front besides the theory-solver
// slots. The front itself, zolv::BVSolverInterface, lives in
// zolv/theory/bv above this package; the environment installs it through
// its SolverFactory.
class BvSolverBase : public TheorySolver, public FpBvCombListener {
 public:
  explicit BvSolverBase(TermManager* manager) : TheorySolver(manager) {}
  FpBvCombListener* get_fp_bv_listener() { return this; }
};

// Slot 2 of a manager made without the bit-vector front (this package's own
// tests): it takes no atoms, so bit-vector atoms stay refused.
class BvStandIn : public BvSolverBase {
 public:
  BvStandIn(Configuration::Theory::Bv* config, TermManager* manager) : BvSolverBase(manager), d_config(config) {}
  void set_fp_bv_combination(FpBvCombination* c) override { d_combination = c; }
  void fp_bv_comb_notify_tell(const Term*) override {}
  void fp_bv_comb_get_bits_value(const Term*, std::vector<lbool>& values) override { values.clear(); }

  // It holds no terms: every term is alien, its abstract model is empty
  // and equates nothing.
  bool is_alien(const Term*) override { return true; }
  void build_abstract_model() override {}
  bool equal_in_model(const Term* a, const Term* b) override { return a == b; }
  ModelKey model_key(const Term*, std::uint64_t*) override { return ModelKey::NONE; }
 private:
  Configuration::Theory::Bv* d_config;
  FpBvCombination* d_combination = nullptr;
};

// What the manager asks of the floating-point front besides the
// theory-solver slots. The front itself, zolv::FPSolverInterface, lives in
// zolv/theory/fp above this package; the environment installs it through
// its SolverFactory.
class FpSolverBase : public TheorySolver {
 public:
  explicit FpSolverBase(TermManager* manager) : TheorySolver(manager) {}
  virtual void set_fp_bv_combination(FpBvCombination* c) = 0;
  virtual FpBvCombListener* get_fp_bv_listener() = 0;
};

// Slot 3 of a manager made without the floating-point front (this
// package's own tests): it takes no atoms, so floating-point atoms stay
// refused.
class FpStandIn : public FpSolverBase {
 public:
  FpStandIn(Configuration::Theory::Fp* config, TermManager* manager, DpllSolver* dpll)
      : FpSolverBase(manager), d_config(config), d_dpll(dpll)
  {
  }
  void set_fp_bv_combination(FpBvCombination* c) override { d_combination = c; }
  FpBvCombListener* get_fp_bv_listener() override { return &d_listener; }

  // It holds no terms: every term is alien, its abstract model is empty
  // and equates nothing.
  bool is_alien(const Term*) override { return true; }
  void build_abstract_model() override {}
  bool equal_in_model(const Term* a, const Term* b) override { return a == b; }
  ModelKey model_key(const Term*, std::uint64_t*) override { return ModelKey::NONE; }
 private:
  Configuration::Theory::Fp* d_config;
  DpllSolver* d_dpll;
  FpBvCombination* d_combination = nullptr;
  FpBvListenerStandIn d_listener;
};

// What the manager asks of the array front besides the theory-solver
// slots. The front itself, zolv::ArrSolverInterface, lives in
// zolv/theory/arr above this package; the environment installs it through
// its SolverFactory.
class ArrSolverFront : public TheorySolver {
 public:
  explicit ArrSolverFront(TermManager* manager) : TheorySolver(manager) {}
  bool is_euf_extension() const override { return true; }
  virtual void set_model_computer(arr::ModelComputer* c) = 0;
  // Before a model is given: the terms the array model needs shared.
  virtual void share_model_terms() {}
};

// Slot 4 of a manager made without the array front (this package's own
// tests): it takes no atoms, so array atoms stay refused.
class ArrStandIn : public ArrSolverFront {
 public:
  ArrStandIn(Configuration::Theory::Arr* config, TermManager* manager, TheorySolver* euf)
      : ArrSolverFront(manager), d_config(config), d_euf(euf)
  {
  }
  void set_model_computer(arr::ModelComputer* c) override { d_model_computer = c; }
  arr::ModelComputer* get_model_computer() const { return d_model_computer; }

  // It holds no terms: every term is alien, its abstract model is empty
  // and equates nothing.
  bool is_alien(const Term*) override { return true; }
  void build_abstract_model() override {}
  bool equal_in_model(const Term* a, const Term* b) override { return a == b; }
  ModelKey model_key(const Term*, std::uint64_t*) override { return ModelKey::NONE; }
 private:
  Configuration::Theory::Arr* d_config;
  TheorySolver* d_euf;
  arr::ModelComputer* d_model_computer = nullptr;
};

// Cardinality limits of finite types in the EUF model, as the manager
// drives them. This least form finds no violation; the checker itself,
// zolv::CardinalityChecker, lives in zolv/theory/euf and comes through the
// SolverFactory.
class CardinalityCheckerBase {
 public:
  explicit CardinalityCheckerBase(euf::Solver* solver) : d_solver(solver) {}
  virtual ~CardinalityCheckerBase() = default;
  void add_theory_solver(TheorySolver* s) { d_solvers.push_back(s); }
  const std::vector<TheorySolver*>& get_theory_solvers() const { return d_solvers; }
  virtual bool has_lemmas() const { return false; }
  // Moves the next pending lemma into out; flags 0x03, no handle or term.
  virtual TheorySolver::LemmaInfo get_lemma(std::vector<TheoryLit>& out);
  virtual void retract_lemma(void*) {}
  virtual proof::Proof* get_lemma_proof(void*) { return nullptr; }
  virtual const Term* get_theory_interpolant(itp::TheoryClassifier*, proof::Proof*) { return nullptr; }
  virtual void set_logger(Logger* l) { d_logger = l; }
  // The model fixes of the last check go into every model built until the
  // search moves on (a literal assumed, a backjump, a pop).
  virtual void begin_build_model() {}
  virtual void end_build_model() {}
  virtual void forget_model_fixes() {}
  // True when a violation was found (its lemmas are then pending).
  virtual bool check() { return false; }

 protected:
  euf::Solver* d_solver;
  std::vector<TheorySolver*> d_solvers;
  Logger* d_logger = nullptr;
};

// Links floating-point and bit-vector terms through shared bits of the main
// engine: each shared term gets one Boolean variable per bit, made no
// decision variable; each side ties its own encoding to them, and a term on
// whose bits the two sides disagree (or either is undecided) at a complete
// Boolean model is activated: its bits become decision variables.
class FpBvDpllCombination : public FpBvCombination {
 public:
  FpBvDpllCombination(TermManager* manager, DpllSolver* dpll, Logger* logger)
      : d_mgr(manager), d_dpll(dpll), d_logger(logger)
  {
  }
  void set_fp_listener(FpBvCombListener* l) { d_fp = l; }
  void set_bv_listener(FpBvCombListener* l) { d_bv = l; }
  FpBvCombListener* get_fp_listener() const { return d_fp; }
  FpBvCombListener* get_bv_listener() const { return d_bv; }
  void tell_term(const Term* t) override;
  void retract_term(const Term* t) override;
  void get_bits_value(const Term* t, std::vector<lbool>& values) override;
  void get_bits(const Term* t, std::vector<const Term*>& bits) override;
  const Term* get_bit(const Term* t, std::size_t i) override;
  bool debug_has_bit(const Term* t) override;
  // True when some shared term was activated (only with both listeners).
  bool activate_interface_equalities();
  // The bit variable of bit i of t, ".<id>[i]" (a new term each call).
  const Term* make_bit_var(const Term* t, std::size_t i);
  void set_logger(Logger* l) { d_logger = l; }
  Logger* get_logger() const { return d_logger; }

 private:
  Logger& log(int level);

  TermManager* d_mgr;
  DpllSolver* d_dpll;
  Logger* d_logger;
  FpBvCombListener* d_fp = nullptr;
  FpBvCombListener* d_bv = nullptr;
  // The engine variable and bit term of each bit: a popped backtrack point
  // takes variables away and their indices come back for other terms, so
  // an entry counts only while its variables still stand for its bits.
  struct Bits {
    std::vector<int> vars;
    std::vector<const Term*> terms;
  };
  bool live(const Bits& b) const;
  hsh::HashMap<const Term*, Bits> d_bits;
};

}  // namespace zolv
