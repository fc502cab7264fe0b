// The interval floating-point solver ("theory.fp.mode" 2): a full check
// searches over intervals of the variables' values, propagating with the
// interval engine and splitting NaN, the infinities and then mid points,
// with chronological backtracking. Rounding-mode variables are enumerated
// over the four modes. A point that every interval narrows to is checked by
// exact evaluation, so a sat answer always comes with a model that
// satisfies every assumed literal.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/terms/termsimplifier.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/ieeefloat.h"

namespace zolv {
namespace fp {

class FpAcdclSolver : public TheorySolver {
 public:
  struct stats {
    std::uint64_t checks = 0;
    std::uint64_t decisions = 0;
    std::uint64_t conflicts = 0;
    std::uint64_t propagations = 0;
    std::uint64_t mode_assignments = 0;
  };

  // config is not owned. conflict_budget bounds the conflicts of one full
  // check and 50 times it the propagation calls; past either the check
  // raises TheorySolver::error "... gave up ..." (no verdict).
  FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* tm, std::uint64_t conflict_budget = 2000);
  ~FpAcdclSolver() override;

  const char* get_name() const override { return "fp"; }
  // Raises "unimplemented" for atoms over terms the interval engine cannot
  // narrow (uninterpreted functions, bit-vector conversions of non-constant
  // words, to-bit-vector conversions, if-then-else, arrays).
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  void build_model() override {}
  const Term* get_model_value(const Term* t) override;
  bool equal_in_model(const Term* a, const Term* b) override;
  bool is_alien(const Term* t) override;
  void notify_interface_term(const Term* t) override;
  Stats get_stats() const override;

  bool should_handle(const Term* atom) const;
  const stats& get_search_stats() const { return d_stats; }

 private:
  class SimplifierScope;
  struct AtomInfo {
    const Term* work = nullptr;  // null for rounding-mode equalities
    int told = 0;
  };

  const Term* prepare(const Term* atom);
  bool search(const std::vector<TheoryLit>& lits, const std::vector<const Term*>& vars,
              const std::vector<const Term*>& rm_vars, const std::vector<IEEEFloat::rounding_mode>& modes);
  bool holds_at_point(const std::vector<TheoryLit>& lits, const hsh::HashMap<const Term*, IEEEFloat>& point,
                      const std::vector<const Term*>& rm_vars, const std::vector<IEEEFloat::rounding_mode>& modes);
  int rounding_value(const Term* t, const std::vector<const Term*>& rm_vars,
                     const std::vector<IEEEFloat::rounding_mode>& modes) const;
  void poll();

  Configuration::Theory::Fp* d_config;
  std::uint64_t d_budget;
  std::uint64_t d_check_conflicts = 0;
  std::uint64_t d_check_propagations = 0;
  hsh::HashMap<const Term*, AtomInfo> d_atoms;
  std::vector<TheoryLit> d_assumed;
  std::vector<std::size_t> d_level_marks;
  // The answer of the last full check and the literals it was given.
  std::vector<TheoryLit> d_checked;
  bool d_have_answer = false;
  bool d_answer = true;
  std::vector<TheoryLit> d_conflict;
  hsh::HashMap<const Term*, IEEEFloat> d_model;
  hsh::HashMap<const Term*, int> d_rm_model;
  stats d_stats;
  std::unique_ptr<TermSimplifier> d_simplifier;
};

}  // namespace fp
}  // namespace zolv
