// Explanations for conflict analysis of the interval search: bounds on
// variables that, with a constraint, entail a bound (or refute the
// constraint), weakened syntactically for learnt disjunctions and by
// relaxing bounds under interval propagation for theory literals.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zolv/theory/fp/fpicp.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/theory/fp/fpintervalheuristics.h"
#include "zolv/theory/fp/fpvalueinterval.h"
#include "zolv/utils/logger.h"

namespace zolv {
namespace fp {

class FpIntervalAbductionManager {
 public:
  struct stats {
    std::uint64_t calls = 0;
    std::uint64_t search_attempts = 0;
    std::uint64_t search_generalizations = 0;
    std::uint64_t syntactic_generalizations = 0;
    double time = 0.0;
  };

  // A limit of 0 means no limit.
  FpIntervalAbductionManager(Logger* logger, FpIntervalDomain& domain, int mode, bool proof_generalization, bool cheap,
                             int single_generalization_limit, bool unfair);

  void set_stats(stats* s) { d_stats = s; }
  void set_rounding_value(const Term* t, IEEEFloat::rounding_mode m) { d_icp.set_rounding_value(t, m); }
  void set_mode_reads(hsh::HashSet<const Term*>* reads) { d_icp.set_mode_reads(reads); }
  // Appends to out pool cells that, with reason, entail bound (the domain's
  // bottom: that reason cannot hold); the trail holds the intervals under
  // which bound was deduced.
  void abduce(FpIntervalChoiceHeuristic& choice, FpBoundsTrail& trail, std::size_t position,
              const FpBoundElement* bound, const FpConstraint* reason, bool proof, std::vector<FpBoundElement*>& out);
  const std::unordered_set<const Term*>& get_dependencies(const FpConstraint* c);
  const stats& get_own_stats() const { return d_own; }

 private:
  void generalize(FpIntervalChoiceHeuristic& choice, bool proof);
  void generalize_syntactically();
  void generalize_with_search(FpIntervalChoiceHeuristic& choice, bool proof);
  void try_relaxing(FpValueElement& hyp, std::vector<FpIntervalSearchFrame>& cands, std::size_t j);
  void push_bound(FpValueElement& e, const FpBoundElement& b);
  void undo_to_marker(FpValueElement& e);
  bool is_conflict(FpValueElement& hyp, const std::vector<FpIntervalSearchFrame>& cands, std::size_t skip);
  bool log_on() const { return d_logger && d_logger->verbosity() >= 3; }

  Logger* d_logger;
  FpIntervalDomain& d_domain;
  TermManager* d_mgr;
  int d_mode;
  bool d_proof_generalization;
  bool d_cheap;
  int d_limit;
  bool d_unfair;
  FpIcp d_icp;
  std::unordered_map<const Term*, std::unordered_set<const Term*>> d_dep_cache;
  std::unordered_set<const Term*> d_bounds_deps;
  FpValueElement d_abduced;
  const FpConstraint* d_reason = nullptr;
  const FpBoundElement* d_bound = nullptr;
  std::vector<const Term*> d_push_log;
  stats d_own;
  stats* d_stats;
};

}  // namespace fp
}  // namespace zolv
