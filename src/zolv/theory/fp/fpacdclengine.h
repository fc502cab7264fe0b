// Conflict-driven search over bounds of floating-point variables: unit
// propagation by interval reasoning, decisions that split intervals,
// conflict analysis that resolves over bounds with generalised
// explanations, learnt disjunctions of bounds, backjumping and restarts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zolv/theory/fp/fpintervalabduction.h"
#include "zolv/theory/fp/fpintervaldeduction.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/theory/fp/fpintervalproof.h"
#include "zolv/theory/fp/fpintervalheuristics.h"
#include "zolv/theory/fp/fpvalueinterval.h"
#include "zolv/utils/logger.h"

namespace zolv {
namespace acdcl {

class Acdcl {
 public:
  // The derivation of a constraint: a leaf for an asserted one, otherwise
  // the constraints it was resolved from (the conflict first). Nodes live
  // as long as the engine.
  struct InternalProof {
    bool leaf = false;
    const fp::FpConstraint* constraint = nullptr;
    std::vector<InternalProof*> children;
  };

  // Called at every counted conflict and restart; may throw to stop.
  struct Hooks {
    std::function<void()> on_conflict;
    std::function<void()> on_restart;
    std::function<void(const fp::FpBoundsConstraint&)> on_learnt;
  };

  Acdcl(Logger* logger, fp::FpIntervalDomain& domain, fp::FpIntervalDeductionManager& deduction,
        fp::FpBoundsTrail& trail, fp::FpIntervalConstraintDepManager& deps,
        fp::FpIntervalDecisionHeuristic& decisions, fp::FpIntervalAbductionManager& generalisation,
        fp::FpIntervalChoiceHeuristic& choice, std::uint64_t* stats_sink);
  ~Acdcl();
  Acdcl(const Acdcl&) = delete;
  Acdcl& operator=(const Acdcl&) = delete;

  void set_no_analysis(bool v) { d_no_analysis = v; }
  void set_hooks(Hooks h) { d_hooks = std::move(h); }
  // A bound on the propagations between two decisions: past it the queue is
  // dropped and the search decides (cycles such as x < y < x narrow one
  // value per round). 0: none.
  void set_propagation_cap(std::uint64_t n) { d_cap = n; }
  // Records a proof of every constraint and of the refutation (not owned).
  // Needs conflict analysis: not with set_no_analysis.
  void set_proof_manager(fp::FpIntervalProofManager* pm) { d_pm = pm; }

  InternalProof* new_leaf(const fp::FpConstraint* c);
  // Owns c from now on.
  void do_add_constraint(fp::FpConstraint* c, InternalProof* proof);
  bool do_search();
  // After a true answer: c (owned from now on, an asserted constraint)
  // is violated by the trail; the search goes on from there.
  bool do_search_with_conflict(fp::FpConstraint* c);

  InternalProof* get_unsat_proof() const { return d_unsat_proof; }
  const std::vector<fp::FpConstraint*>& get_constraints() const { return d_constraints; }
  InternalProof* proof_of(const fp::FpConstraint* c) const;
  std::size_t decision_level() const { return d_level_starts.size(); }
  const std::vector<std::size_t>& get_level_starts() const { return d_level_starts; }
  const std::vector<const fp::FpConstraint*>& get_reasons() const { return d_reasons; }

  // decisions, conflicts, propagations, learnts, restarts
  enum { S_DECISIONS = 0, S_CONFLICTS, S_PROPAGATIONS, S_LEARNTS, S_RESTARTS };

 private:
  void enqueue(fp::FpBoundElement* e, const fp::FpConstraint* reason);
  bool propagate(const fp::FpConstraint* c);
  int analyze(std::vector<fp::FpBoundElement*>& learnt, InternalProof*& proof);
  void update_marking(const std::vector<fp::FpBoundElement*>& explanation, std::size_t& count, std::size_t& backjump);
  void generalize(std::size_t position, const fp::FpBoundElement* e, const fp::FpConstraint* reason, bool proof,
                  std::vector<fp::FpBoundElement*>& out);
  void backtrack(std::size_t level);
  void pop_trail();
  InternalProof* build_unsat_proof();
  InternalProof* new_node();
  void release(fp::FpBoundElement* e);
  void clear_marking();
  // Whether a bound of the trail below position start implies the negation
  // of e; whether a bound of the explanation is first implied at start or
  // above.
  bool entailed_below(const fp::FpBoundElement& e, std::size_t start) const;
  bool reaches(const std::vector<fp::FpBoundElement*>& explanation, std::size_t start) const;
  void resolve_to_root(InternalProof* node, std::size_t from);
  bool log_on(int level) const { return d_logger && d_logger->verbosity() >= level; }
  Logger& log(int level);
  void publish();
  bool run();

  Logger* d_logger;
  fp::FpIntervalDomain& d_domain;
  fp::FpIntervalDeductionManager& d_deduction;
  fp::FpBoundsTrail& d_trail;
  fp::FpIntervalConstraintDepManager& d_deps;
  fp::FpIntervalDecisionHeuristic& d_decisions;
  fp::FpIntervalAbductionManager& d_generalisation;
  fp::FpIntervalChoiceHeuristic& d_choice;
  std::vector<fp::FpConstraint*> d_constraints;
  std::size_t d_qhead = 0;
  const fp::FpConstraint* d_conflict = nullptr;
  std::vector<const fp::FpConstraint*> d_reasons;
  std::vector<std::size_t> d_level_starts;
  std::unordered_map<const fp::FpConstraint*, InternalProof*> d_proofs;
  std::vector<std::unique_ptr<InternalProof>> d_nodes;
  InternalProof* d_unsat_proof = nullptr;
  bool d_no_analysis = false;
  std::unordered_map<std::size_t, fp::FpBoundElement*> d_marking;
  std::vector<fp::FpBoundElement*> d_deduced;
  std::vector<fp::FpBoundElement*> d_explanation;
  std::uint64_t* d_sink;
  std::uint64_t d_counters[5] = {0, 0, 0, 0, 0};
  Hooks d_hooks;
  std::uint64_t d_cap = 0;
  fp::FpIntervalProofManager* d_pm = nullptr;
  std::uint64_t d_since_decision = 0;
  bool d_truncated = false;
  std::uint64_t d_budget = 10;
  std::uint64_t d_period = 0;
};

}  // namespace acdcl
}  // namespace zolv
