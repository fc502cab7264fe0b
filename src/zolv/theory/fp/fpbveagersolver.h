// The eager floating-point solver: each floating-point atom is encoded as
// bit-vector terms of IEEE arithmetic in a private term manager, bit-blasted
// straight into the main DPLL engine and tied to the atom's own variable, so
// that the engine decides floating point by propagation alone. What is left
// here: interface equalities, terms shared with the bit-vector side and
// model values read back from the bits. It makes no lemmas and no proofs.
#pragma once

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/blastglue.h"
#include "zolv/theory/bv/eagerclausesink.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/theory/fp/fpbvencoder.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class DpllSolver;

namespace fp {

class FpBvEagerSolver : public TheorySolver, public FpBvCombListener {
 public:
  // The bit-blaster by "theory.fp.bit_blast_mode": 0 the direct word
  // clausifier, 1 the AIG one with Tseitin conversion, 2 with cuts. config
  // and dpll are not owned.
  FpBvEagerSolver(Configuration::Theory::Fp* config, TermManager* tm, DpllSolver* dpll);
  ~FpBvEagerSolver() override;

  // Named like the front, so that refusals name the theory.
  const char* get_name() const override { return "fp"; }
  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override;
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  // Literals are decided on the blasted clauses: nothing of the levels is
  // held here but the implied queue and the conflict, which every
  // backtrack empties.
  bool pop_keeps_open_levels() const override { return true; }
  bool assume(TheoryEq* eq) override;
  using TheorySolver::assume;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out) override;
  bool has_lemmas() override { return false; }
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  void retract_lemma(void*) override {}
  void build_model() override;
  const Term* get_model_value(const Term* t) override;
  void build_abstract_model() override {}
  bool equal_in_model(const Term* a, const Term* b) override;
  ModelKey model_key(const Term* term, std::uint64_t* key) override;
  bool is_alien(const Term* t) override;
  void notify_interface_term(const Term* t) override;
  // The size of the encoding: clauses and bit variables given to the engine.
  Stats get_stats() const override;

  void set_fp_bv_combination(FpBvCombination* c) override { d_combination = c; }
  void fp_bv_comb_notify_tell(const Term* t) override;
  void fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values) override;

  bool should_handle(const Term* atom) const;

  // Views for tests.
  FpBvEncoder& get_encoder() { return *d_encoder; }
  TermManager* get_bv_manager() { return d_bv_manager.get(); }
  bv::WordClausifierInterface* get_bitblaster() { return d_bitblaster; }
  bv::eager::EagerClauseSink& get_sink() { return d_sink; }

 private:
  Logger& log(int level);
  void do_tell_atom(const Term* atom, bv::BvLit lit);
  bool do_tell_teq(const Term* e, bv::BvLit lit);
  void do_tell_fpbv_term(const Term* t, const Term* encoding);
  void link_new_bv_terms();
  void assert_side(const std::vector<const Term*>& side);
  const Term* do_get_model_value(const Term* t, bool from_model);
  void new_mark(const Term* t);

  Configuration::Theory::Fp* d_config;
  DpllSolver* d_dpll;
  std::unique_ptr<TermManager> d_bv_manager;
  std::unique_ptr<StdTermSimplifier> d_simplifier;
  std::unique_ptr<FpBvEncoder> d_encoder;
  bv::WordClausifierInterface* d_bitblaster = nullptr;
  bv::eager::EagerClauseSink d_sink;
  hsh::HashMap<const Term*, const Term*> d_teq_constants;
  std::deque<TheoryLit> d_pending;
  hsh::HashMap<TheoryLit, TheoryEq*> d_implied_equalities;
  hsh::HashMap<TheoryLit, std::vector<TheoryLit>> d_explanations;
  bv::EqConflict d_conflict;
  FpBvCombination* d_combination = nullptr;
  bv::InterfaceWatch d_interface;
  bv::PointMarks d_point_marks;
  std::vector<std::size_t> d_encoder_marks;
  // Per told atom, whether its tell started the encoder's trail (first)
  // and the bit-blaster's (second): only those may be cut back at it.
  hsh::HashMap<const Term*, std::pair<bool, bool>> d_own_trails;
};

}  // namespace fp
}  // namespace zolv
