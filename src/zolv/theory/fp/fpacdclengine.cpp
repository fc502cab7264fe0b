// The conflict-driven search of the interval floating-point solver.
#include "zolv/theory/fp/fpacdclengine.h"

#include <algorithm>
#include <sstream>

#include "zolv/utils/exception.h"

namespace zolv {
namespace acdcl {

using fp::FpBoundElement;
using fp::FpConstraint;

namespace {

std::string list_str(const std::vector<FpBoundElement*>& v)
{
  std::ostringstream s;
  s << "[";
  for (const FpBoundElement* e : v) s << ' ' << e->to_str();
  s << " ]";
  return s.str();
}

std::string constr_str(const FpConstraint* c) { return c ? c->to_str() : std::string("NULL"); }

// A lower bound of NaN or an upper bound of plus infinity excludes no value. Such bounds need no
// support from the trail, so marking skips them.
bool trivially_true(const FpBoundElement* e)
{
  return e->is_lower() ? e->value.is_nan() : (e->value.is_inf() && !e->value.get_sign());
}

class InternalError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace

// The collaborators are kept by reference and must outlive the engine, whose destructor still
// returns cells to the domain. The logger and the statistics sink may be null.
Acdcl::Acdcl(Logger* logger, fp::FpIntervalDomain& domain, fp::FpIntervalDeductionManager& deduction,
             fp::FpBoundsTrail& trail, fp::FpIntervalConstraintDepManager& deps,
             fp::FpIntervalDecisionHeuristic& decisions, fp::FpIntervalAbductionManager& generalisation,
             fp::FpIntervalChoiceHeuristic& choice, std::uint64_t* stats_sink)
    : d_logger(logger),
      d_domain(domain),
      d_deduction(deduction),
      d_trail(trail),
      d_deps(deps),
      d_decisions(decisions),
      d_generalisation(generalisation),
      d_choice(choice),
      d_sink(stats_sink)
{
}

Acdcl::~Acdcl()
{
  // Explanation cells and unpushed deductions go back to the pool.
  for (FpBoundElement* e : d_explanation) d_domain.release_FpBoundElement(e);
  for (FpBoundElement* e : d_deduced) d_domain.release_FpBoundElement(e);
  for (auto it = d_constraints.rbegin(); it != d_constraints.rend(); ++it) delete *it;
}

Logger& Acdcl::log(int level)
{
  (*d_logger)("ACDCL") << loglevel(level) << "ACDCL - ";
  return *d_logger;
}

// The sink, if given, needs room for five counters, stored in the order of the S_ enumeration.
void Acdcl::publish()
{
  if (!d_sink) return;
  d_sink[0] = d_counters[S_DECISIONS];
  d_sink[1] = d_counters[S_CONFLICTS];
  d_sink[2] = d_counters[S_PROPAGATIONS];
  d_sink[3] = d_counters[S_LEARNTS];
  d_sink[4] = d_counters[S_RESTARTS];
}

// Nodes are held through unique_ptr, so the raw pointers in proofs stay valid when d_nodes grows.
Acdcl::InternalProof* Acdcl::new_node()
{
  d_nodes.emplace_back(new InternalProof());
  return d_nodes.back().get();
}

Acdcl::InternalProof* Acdcl::new_leaf(const FpConstraint* c)
{
  InternalProof* p = new_node();
  p->leaf = true;
  p->constraint = c;
  return p;
}

// Null for an unregistered constraint and also for one learnt without analysis; callers then leave
// that child out.
Acdcl::InternalProof* Acdcl::proof_of(const FpConstraint* c) const
{
  auto it = d_proofs.find(c);
  return it == d_proofs.end() ? nullptr : it->second;
}

// Registers c so that later bounds on its terms wake it, but does not examine it. The callers
// bring it into the search by propagating it, making it the conflict or enqueuing its asserted
// bound.
void Acdcl::do_add_constraint(FpConstraint* c, InternalProof* proof)
{
  d_constraints.push_back(c);
  d_proofs[c] = proof;
  if (d_pm) d_pm->set_proof(c);
  d_deps.register_constraint(c);
  if (log_on(4)) log(4) << "added constraint: " << constr_str(c) << endlog;
}

void Acdcl::release(FpBoundElement* e) { d_domain.release_FpBoundElement(e); }

// Keeps d_reasons parallel to the trail: entry i is the constraint that implied bound i, or null
// for a decision. Pushing can empty an interval, so callers look at d_trail.conflict afterwards.
void Acdcl::enqueue(FpBoundElement* e, const FpConstraint* reason)
{
  if (log_on(4)) log(4) << "enqueuing: " << e->to_str() << " with reason: " << constr_str(reason) << endlog;
  d_trail.push_bound(e);
  d_reasons.push_back(reason);
  // While no level is open the bound belongs to level 0. A decision opens its level before it is
  // enqueued and so is never counted as a root bound.
  if (d_level_starts.empty()) d_choice.root_size = d_trail.bounds.size();
}

// Two things count as a conflict of c: the deduction itself fails, or one of the bounds it deduced
// empties an interval once on the trail. In both cases d_conflict is set and false is returned.
bool Acdcl::propagate(const FpConstraint* c)
{
  if (log_on(4)) log(4) << "examining: " << constr_str(c) << endlog;
  d_deduced.clear();
  if (d_deduction.deduce(d_trail, c, d_deduced)) {
    std::size_t k = 0;
    for (; k < d_deduced.size(); ++k) {
      enqueue(d_deduced[k], c);
      ++d_counters[S_PROPAGATIONS];
      // An emptied interval is a conflict of this constraint.
      if (d_trail.conflict) break;
    }
    // Cell k is already on the trail and must not be released. If the second of four bounds causes
    // the conflict, k is 1 and cells 2 and 3 go back; without a conflict k equals the size and the
    // loop does nothing.
    for (std::size_t j = k + 1; j < d_deduced.size(); ++j) release(d_deduced[j]);
    d_deduced.clear();
    if (!d_trail.conflict) return true;
  } else {
    for (FpBoundElement* e : d_deduced) release(e);
    d_deduced.clear();
  }
  if (log_on(4)) log(4) << "conflict found" << endlog;
  d_conflict = c;
  // The rest of the queue is dropped, as the conflict has to be resolved before propagation can go
  // on.
  d_qhead = d_trail.bounds.size();
  return false;
}

// Asks for bounds that, together with reason, are enough to imply e, and appends them to out. The
// cells belong to d_explanation, so out and the marking may point to them until run releases them.
void Acdcl::generalize(std::size_t position, const FpBoundElement* e, const FpConstraint* reason, bool proof,
                       std::vector<FpBoundElement*>& out)
{
  if (log_on(2))
    log(2) << "updating marking from deduction: " << e->to_str() << ", reason: " << constr_str(reason) << endlog;
  const std::size_t before = out.size();
  d_generalisation.abduce(d_choice, d_trail, position, e, reason, proof, out);
  // Every cell made here is released when analysis ends.
  for (std::size_t i = before; i < out.size(); ++i) d_explanation.push_back(out[i]);
  if (log_on(2)) log(2) << "generalized to " << list_str(out) << endlog;
}

// Attaches each non-trivial bound to the first trail position that implies it. count grows by the
// newly marked positions of the current level, and backjump rises to the highest earlier level
// among them. Taking the first position puts the dependency at the lowest possible level.
void Acdcl::update_marking(const std::vector<FpBoundElement*>& explanation, std::size_t& count,
                           std::size_t& backjump)
{
  if (log_on(4)) log(4) << "decomposed: " << list_str(explanation) << endlog;
  const std::size_t level = d_level_starts.size();
  for (FpBoundElement* x : explanation) {
    if (trivially_true(x)) continue;
    if (log_on(4)) log(4) << "looking at: " << x->to_str() << endlog;
    std::size_t k = 0;
    bool found = false;
    for (; k < d_trail.bounds.size(); ++k)
      if (d_domain.leq(d_trail.bounds[k], x)) {
        found = true;
        break;
      }
    // An explanation the trail does not imply would make the learnt
    // constraint and the conflict unsound.
    if (!found) throw InternalError("fp: conflict explanation not implied by the trail: ") << x->to_str();
    // The level is the number of level starts at or below k. With starts 3 and 7, position 2 is on
    // level 0, positions 3 to 6 on level 1 and position 7 on level 2.
    const std::size_t lv = static_cast<std::size_t>(
        std::upper_bound(d_level_starts.begin(), d_level_starts.end(), k) - d_level_starts.begin());
    auto it = d_marking.find(k);
    if (it != d_marking.end()) {
      if (log_on(4)) log(4) << "updating marking of " << k << " from " << it->second->to_str() << endlog;
      // A position carries one mark. The stronger bound replaces the weaker, since it implies it,
      // and count stays as it is because the position was counted before.
      const bool stronger = d_domain.leq(x, it->second);
      if (d_pm) d_pm->add_marking_proof(k, stronger ? x : it->second, stronger ? it->second : x);
      if (stronger) it->second = x;
      if (log_on(4)) log(4) << "   updated to " << it->second->to_str() << endlog;
      continue;
    }
    if (lv == level) {
      ++count;
    } else if (lv > backjump) {
      if (log_on(4)) log(4) << "updated backtrack level from " << backjump << " to " << lv << endlog;
      backjump = lv;
    }
    if (log_on(4)) log(4) << "marking " << k << " with " << x->to_str() << endlog;
    d_marking[k] = x;
  }
}

// The marked cells are owned by d_explanation, so emptying the map releases nothing.
void Acdcl::clear_marking() { d_marking.clear(); }

// Negates a copy of e and looks for it below start. The negation of a lower bound v is an upper
// bound at the neighbour below v, that of an upper bound a lower bound at the neighbour above. The
// value is stepped before the kind is flipped, because the direction depends on the old kind.
bool Acdcl::entailed_below(const FpBoundElement& e, std::size_t start) const
{
  FpBoundElement n = e;
  n.value.packed_next(!n.is_lower());
  n.lit ^= 1;
  if (trivially_true(&n)) return false;
  for (std::size_t k = 0; k < start && k < d_trail.bounds.size(); ++k)
    if (d_domain.leq(d_trail.bounds[k], &n)) return true;
  return false;
}

// Uses the same first-position scan as update_marking, so it tells beforehand whether marking this
// explanation would put a mark at start or later. Only the first implying position counts, hence
// the break.
bool Acdcl::reaches(const std::vector<FpBoundElement*>& explanation, std::size_t start) const
{
  for (const FpBoundElement* x : explanation) {
    if (trivially_true(x)) continue;
    for (std::size_t k = 0; k < d_trail.bounds.size(); ++k)
      if (d_domain.leq(d_trail.bounds[k], x)) {
        if (k >= start) return true;
        break;
      }
  }
  return false;
}

// Reasons and bounds are popped together, otherwise d_reasons[i] would no longer explain position
// i.
void Acdcl::pop_trail()
{
  d_reasons.pop_back();
  d_trail.pop_bound();
}

// Keeps the bounds of levels up to and including level. With starts 3, 7 and 9, backtrack(1)
// leaves positions 0 to 6 and the single start 3. A level that is not below the current one
// changes nothing, not even the propagation queue.
void Acdcl::backtrack(std::size_t level)
{
  if (log_on(2)) log(2) << "backtracking to level: " << level << endlog;
  if (level >= d_level_starts.size()) return;
  const std::size_t to = d_level_starts[level];
  while (d_trail.bounds.size() > to) pop_trail();
  d_qhead = d_trail.bounds.size();
  d_level_starts.resize(level);
}

// From position from down to 0: every marked position is resolved with its
// reason (whose proof joins node), every unmarked one popped.
void Acdcl::resolve_to_root(InternalProof* node, std::size_t from)
{
  // update_marking needs both counters, but their values play no part here: at the root every mark
  // is resolved whatever its level.
  std::size_t count = 0, backjump = 0;
  std::vector<FpBoundElement*> expl;
  // Decrementing inside the test visits from down to 0 without wrapping the unsigned index.
  for (std::size_t i = from + 1; i-- > 0;) {
    auto it = d_marking.find(i);
    if (it == d_marking.end()) {
      pop_trail();
      continue;
    }
    FpBoundElement* m = it->second;
    const FpConstraint* r = d_reasons[i];
    if (!r) throw InternalError("fp: a decision left at level 0 of a refutation");
    if (i > 0) {
      // The bound is copied because popping gives up its cell. Popping before marking also makes
      // the new marks land below i, so the loop still meets them.
      const FpBoundElement p = *d_trail.bounds[i];
      pop_trail();
      expl.clear();
      generalize(i - 1, m, r, true, expl);
      if (d_pm) d_pm->add_res_proof(i, &p, m, r, expl);
      update_marking(expl, count, backjump);
    } else if (d_pm) {
      // The reason alone implies the first position's bound.
      expl.clear();
      d_pm->add_res_proof(0, d_trail.bounds[0], m, r, expl);
    }
    if (InternalProof* p = proof_of(r)) node->children.push_back(p);
  }
}

// Expects a conflict that holds at level 0. It resolves the conflict's explanation down the trail,
// popping bounds on the way, so the trail is no longer usable for search. Without analysis there
// is no proof and the result is null.
Acdcl::InternalProof* Acdcl::build_unsat_proof()
{
  if (d_no_analysis) return nullptr;
  clear_marking();
  std::vector<FpBoundElement*> expl;
  std::size_t count = 0, backjump = 0;
  if (d_pm) d_pm->begin_proof();
  generalize(d_trail.bounds.size() - 1, d_domain.bottom(), d_conflict, true, expl);
  update_marking(expl, count, backjump);
  // The conflict step is recorded at the position one past the last bound, where the contradiction
  // would stand.
  if (d_pm) d_pm->add_res_proof(d_trail.bounds.size(), d_domain.bottom(), d_domain.bottom(), d_conflict, expl);
  InternalProof* node = new_node();
  if (InternalProof* p = proof_of(d_conflict)) node->children.push_back(p);
  if (!d_trail.bounds.empty()) resolve_to_root(node, d_trail.bounds.size() - 1);
  clear_marking();
  if (d_pm) {
    d_pm->end_proof();
    d_pm->set_unsat_proof();
  }
  return node;
}

// Fills learnt with bounds that cannot all hold together, the one to be flipped first, and returns
// the level to go back to, or -1 if the conflict is a refutation. The bounds are not yet negated;
// run does that. The trail is popped down to the implication point.
int Acdcl::analyze(std::vector<FpBoundElement*>& learnt, InternalProof*& proof)
{
  if (d_no_analysis) {
    proof = nullptr;
    // Without analysis the learnt set is simply all decisions, latest first, so that the negated
    // last decision is asserted one level down. They are copied because run negates the cells in
    // place and the trail must keep its own.
    for (std::size_t j = d_level_starts.size(); j-- > 0;) {
      const FpBoundElement* d = d_trail.bounds[d_level_starts[j]];
      FpBoundElement* c = d_domain.new_FpBoundElement(d->is_lower(), d->term(), d->value);
      d_explanation.push_back(c);
      learnt.push_back(c);
    }
    const std::size_t n = d_level_starts.size();
    return n == 1 ? 0 : static_cast<int>(n - 1);
  }
  clear_marking();
  std::vector<FpBoundElement*> expl;
  std::size_t count = 0, backjump = 0;
  if (d_pm) d_pm->begin_proof();
  generalize(d_trail.bounds.size() - 1, d_domain.bottom(), d_conflict, false, expl);
  update_marking(expl, count, backjump);
  // The conflict does not depend on the current level. The search first goes back to the highest
  // level involved and counts again there: with marks on levels 2 and 3 and the search on level 5,
  // it moves to level 3 and backjump becomes 2. backjump must restart at 0, else it would stay at
  // 3.
  if (count == 0) {
    clear_marking();
    backtrack(backjump);
    backjump = 0;
    if (d_pm) d_pm->begin_proof();
    update_marking(expl, count, backjump);
  }
  if (d_pm) d_pm->add_res_proof(d_trail.bounds.size(), d_domain.bottom(), d_domain.bottom(), d_conflict, expl);
  InternalProof* node = new_node();
  proof = node;
  if (InternalProof* p = proof_of(d_conflict)) node->children.push_back(p);
  // Read after the possible backtrack above. The loop pops bounds but not level starts, so the
  // level stays fixed while marks are counted.
  const std::size_t level = d_level_starts.size();
  std::size_t i = d_trail.bounds.size();
  while (i-- > 0) {
    auto it = d_marking.find(i);
    if (it == d_marking.end()) {
      pop_trail();
      continue;
    }
    FpBoundElement* m = it->second;
    const FpConstraint* r = d_reasons[i];
    if (count == 1) {
      // A deduced implication point whose negation an earlier level already
      // holds (the interval its own deduction emptied) would be learnt as
      // a constraint that asserts nothing new, and the same decisions would
      // meet the same conflict again: resolve it with its reason as long as
      // that reaches back into this level. At level 0 there is no earlier
      // level, and the conflict resolves to the root below.
      if (level == 0 || !r || !entailed_below(*m, d_level_starts.back())) break;
      const FpBoundElement p = *d_trail.bounds[i];
      pop_trail();
      expl.clear();
      generalize(i - 1, m, r, false, expl);
      // Resolving would leave no mark on this level, so the popped bound is put back with its
      // reason. Its mark has not been erased yet and becomes the implication point.
      if (!reaches(expl, d_level_starts.back())) {
        enqueue(d_domain.new_FpBoundElement(p.is_lower(), p.term(), p.value), r);
        break;
      }
      --count;
      d_marking.erase(it);
      if (d_pm) d_pm->add_res_proof(i, &p, m, r, expl);
      update_marking(expl, count, backjump);
      if (InternalProof* q = proof_of(r)) node->children.push_back(q);
      continue;
    }
    --count;
    // A decision is the first position of its level, so when the loop reaches it no other mark of
    // that level can remain and count must be 1.
    if (!r) throw InternalError("fp: conflict analysis met a decision above the implication point");
    d_marking.erase(it);
    const FpBoundElement p = *d_trail.bounds[i];
    pop_trail();
    expl.clear();
    generalize(i - 1, m, r, false, expl);
    if (d_pm) d_pm->add_res_proof(i, &p, m, r, expl);
    update_marking(expl, count, backjump);
    if (InternalProof* p = proof_of(r)) node->children.push_back(p);
  }
  std::vector<std::pair<std::size_t, FpBoundElement*>> marks(d_marking.begin(), d_marking.end());
  // Later positions come first. The implication point is the only mark of the current level, so it
  // ends up at the front, where run expects the bound to assert.
  std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second < b.second;
  });
  for (const auto& m : marks) learnt.push_back(m.second);
  if (level == 0) {
    // The conflict holds at level 0: resolve down to the first position.
    if (!d_trail.bounds.empty()) resolve_to_root(node, d_trail.bounds.size() - 1);
    clear_marking();
    if (d_pm) {
      d_pm->end_proof();
      d_pm->set_unsat_proof();
    }
    return -1;
  }
  clear_marking();
  if (d_pm) d_pm->end_proof();
  // A single bound depends on no other level, so its negation holds from level 0 on.
  return learnt.size() == 1 ? 0 : static_cast<int>(backjump);
}

// Examines the constraints once before the main loop, since the loop wakes a constraint only
// through a bound on the trail. A failure leaves d_conflict set, which run handles first.
bool Acdcl::do_search()
{
  for (const FpConstraint* c : d_constraints)
    if (!propagate(c)) break;
  return run();
}

// c is made the conflict directly instead of being propagated, so it must be violated by the trail
// as it stands. That trail is the one a true answer left in place, decisions included.
bool Acdcl::do_search_with_conflict(FpConstraint* c)
{
  do_add_constraint(c, new_leaf(c));
  d_conflict = c;
  d_qhead = d_trail.bounds.size();
  ++d_counters[S_CONFLICTS];
  return run();
}

// Alternates propagation and decisions until a conflict, then learns, jumps back and asserts.
// Returns true when nothing is left to decide and false when a conflict is refuted at level 0.
// d_conflict may already be set on entry.
bool Acdcl::run()
{
  // Explanation cells are never on the trail: they go back to the pool
  // after each analysis, and on every way out.
  struct Scratch {
    Acdcl& a;
    void release()
    {
      for (FpBoundElement* e : a.d_explanation) a.d_domain.release_FpBoundElement(e);
      a.d_explanation.clear();
    }
  } scratch{*this};
  // Restart budget and period are members, so they carry over from one search to the next.
  std::uint64_t& budget = d_budget;
  std::uint64_t& period = d_period;
  std::vector<FpBoundElement*> learnt;
  for (;;) {
    publish();
    if (!d_conflict) {
      bool conflict = false;
      while (!conflict) {
        while (d_qhead < d_trail.bounds.size()) {
          const FpBoundElement* e = d_trail.bounds[d_qhead++];
          if (log_on(4)) log(4) << "propagating: " << e->to_str() << endlog;
          const std::vector<FpConstraint*>* watch = d_deps.get(e->term());
          if (!watch) continue;
          // Past the cap only learnt disjunctions are woken: each asserts a
          // bound of its own values, so that part ends.
          const bool capped = d_cap && d_since_decision > d_cap;
          for (std::size_t k = 0; k < watch->size(); ++k) {
            const FpConstraint* c = (*watch)[k];
            if (capped && !dynamic_cast<const fp::FpBoundsConstraint*>(c)) {
              d_truncated = true;
              continue;
            }
            // Counts examined constraints, not deduced bounds. The cap is tested once per dequeued
            // bound, so the constraints watching that bound's term may still run past it.
            ++d_since_decision;
            if (!propagate(c)) {
              ++d_counters[S_CONFLICTS];
              conflict = true;
              break;
            }
          }
          if (conflict) break;
        }
        if (conflict) break;
        // The level is opened before the decision is made, so that the decision becomes its first
        // position; if there is nothing to decide the level is taken back.
        d_level_starts.push_back(d_trail.bounds.size());
        FpBoundElement* d = d_decisions.decide();
        if (d == d_domain.top() && d_truncated) {
          // Some constraints were not woken since the queue was dropped:
          // every one is examined once more before the answer.
          d_level_starts.pop_back();
          d_truncated = false;
          const std::size_t before = d_trail.bounds.size();
          for (const FpConstraint* c : d_constraints)
            if (!propagate(c)) {
              ++d_counters[S_CONFLICTS];
              conflict = true;
              break;
            }
          // A conflict leaves the loop, and new bounds are propagated before deciding again. Only
          // a pass that adds nothing confirms the answer; the level is then reopened because the
          // branch below closes it.
          if (conflict || d_trail.bounds.size() != before) continue;
          d_level_starts.push_back(d_trail.bounds.size());
        }
        if (d == d_domain.top()) {
          if (log_on(4)) log(4) << "no decision possible" << endlog;
          d_level_starts.pop_back();
          publish();
          return true;
        }
        if (log_on(2)) log(2) << "got decision: " << d->to_str() << endlog;
        enqueue(d, nullptr);
        ++d_counters[S_DECISIONS];
        d_since_decision = 0;
      }
    }
    publish();
    if (d_level_starts.empty()) {
      d_unsat_proof = build_unsat_proof();
      scratch.release();
      return false;
    }
    learnt.clear();
    InternalProof* proof = nullptr;
    const int level = analyze(learnt, proof);
    if (level < 0) {
      d_unsat_proof = proof;
      scratch.release();
      return false;
    }
    // The learnt bounds led to the conflict together, so at least one must fail. From x >= 1 and y
    // <= 2 the constraint becomes x <= the value before 1 or y >= the value after 2. The cells are
    // explanation cells, so the trail is not touched.
    for (FpBoundElement* e : learnt) {
      const bool lower = e->is_lower();
      e->value.packed_next(!lower);
      e->lit ^= 1;
    }
    d_domain.remove_redundant(learnt, d_pm);
    // Bounds of one term may merge into one: a unit holds from level 0 on,
    // else a restart drops it and the same decision is refuted again.
    const int level_to = learnt.size() == 1 ? 0 : level;
    fp::FpBoundsConstraint* c = d_domain.get_constraint(learnt);
    if (log_on(4)) log(4) << "learnt constraint: " << c->to_str() << endlog;
    const FpBoundElement& first = (*c)[0];
    // The bound to assert needs its own cell, as the learnt cells are released on the next line
    // and this one goes on the trail.
    FpBoundElement* assert_me = d_domain.new_FpBoundElement(first.is_lower(), first.term(), first.value);
    scratch.release();
    do_add_constraint(c, proof);
    ++d_counters[S_LEARNTS];
    if (d_hooks.on_learnt) d_hooks.on_learnt(*c);
    // After going back, the other bounds of c are refuted by the remaining trail, so its first
    // bound is forced. The old conflict is cleared before that bound is pushed, and a new one is
    // then charged to c.
    backtrack(static_cast<std::size_t>(level_to));
    d_conflict = nullptr;
    enqueue(assert_me, c);
    d_since_decision = 0;
    publish();
    if (d_hooks.on_conflict) d_hooks.on_conflict();
    if (d_trail.conflict) {
      // The asserted bound emptied an interval: a conflict of c itself.
      d_conflict = c;
      d_qhead = d_trail.bounds.size();
    }
    if (++period >= budget) {
      if (log_on(2)) log(2) << "restarting after " << d_counters[S_CONFLICTS] << " conflicts" << endlog;
      // With the starting value 10 the budget grows to 15, 22 and 33, the fraction being cut off.
      // The period counts learnt constraints since the last restart.
      budget = static_cast<std::uint64_t>(budget * 1.5);
      // Bounds of level 0 and all learnt constraints survive. If the search is on level 0 already,
      // nothing is popped and a unit just asserted stays in the queue.
      backtrack(0);
      ++d_counters[S_RESTARTS];
      period = 0;
      // A restart below the conflict's level leaves it behind.
      if (d_conflict && !d_trail.conflict) d_conflict = nullptr;
      publish();
      if (d_hooks.on_restart) d_hooks.on_restart();
    }
  }
}

}  // namespace acdcl
}  // namespace zolv
