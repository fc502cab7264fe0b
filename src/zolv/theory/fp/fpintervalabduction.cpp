// Conflict generalisation of the interval search.
#include "zolv/theory/fp/fpintervalabduction.h"

#include <algorithm>
#include <ctime>

namespace zolv {
namespace fp {

namespace {

// Turns a deduced bound, or a contradiction, into bounds that explain it, weakened as far as the
// settings allow. abduce copies the trail intervals that the reason depends on into d_abduced,
// generalize may rewrite that set, and its non-trivial sides are then emitted. Learnt disjunctions
// are weakened by stepping to neighbouring floats, while theory literals are retested by
// propagation against the negated bound as candidates are dropped or loosened. d_reason and
// d_bound must be set before generalize runs. d_push_log lets one hypothesis serve many tests by
// undoing back to a null marker.
bool fp_sort(const TermManager* mgr, const Term* t)
{
  return mgr->is_fp_type(t->get_symbol()->get_output_type(), nullptr, nullptr);
}

// The bound that holds exactly when b does not.
FpBoundElement negation(const FpBoundElement& b)
{
  // Bounds are closed, so the complement starts one packed step away: x >= v becomes x <= the
  // float just below v, and x <= v becomes x >= the float just above it.
  IEEEFloat v = b.value;
  v.packed_next(!b.is_lower());
  return FpBoundElement(!b.is_lower(), b.term(), v);
}

// History must travel with the two bound stacks, because undoing a push reads the last history
// entry to decide which stack to pop.
void copy_interval(FpValueInterval& to, const FpValueInterval& from)
{
  to.lower = from.lower;
  to.upper = from.upper;
  to.history = from.history;
}

// The destructor adds the elapsed std::clock time, so early returns are counted too. The sink is
// held by reference and must outlive the timer.
struct ProcessTimer {
  explicit ProcessTimer(double& sink) : d_sink(sink), d_start(std::clock()) {}
  ~ProcessTimer() { d_sink += double(std::clock() - d_start) / CLOCKS_PER_SEC; }
  double& d_sink;
  std::clock_t d_start;
};

// With the standard heap functions this puts the frame with the largest last-limit key at index 0.
// It calls back(), so a frame in the heap must keep at least one limit.
bool frame_lt(const FpIntervalSearchFrame& a, const FpIntervalSearchFrame& b)
{
  return a.limits.back().first < b.limits.back().first;
}

}  // namespace

// A limit of 0 becomes -1, which later gives frames a score that never runs out. Statistics go to
// d_own until set_stats redirects them.
FpIntervalAbductionManager::FpIntervalAbductionManager(Logger* logger, FpIntervalDomain& domain, int mode,
                                                       bool proof_generalization, bool cheap,
                                                       int single_generalization_limit, bool unfair)
    : d_logger(logger),
      d_domain(domain),
      d_mgr(domain.get_manager()),
      d_mode(mode),
      d_proof_generalization(proof_generalization),
      d_cheap(cheap),
      d_limit(single_generalization_limit == 0 ? -1 : single_generalization_limit),
      d_unfair(unfair),
      d_icp(logger, domain, mode > 1, 1),
      d_stats(&d_own)
{
}

// For a theory literal the result is cached per atom and stays valid, since unordered_map keeps
// references across rehashing. For a disjunction it is the shared d_bounds_deps, overwritten by
// the next such call.
const std::unordered_set<const Term*>& FpIntervalAbductionManager::get_dependencies(const FpConstraint* c)
{
  if (const FpTLitConstraint* tc = dynamic_cast<const FpTLitConstraint*>(c)) {
    const Term* atom = tc->lit.atom();
    auto it = d_dep_cache.find(atom);
    if (it != d_dep_cache.end()) return it->second;
    std::unordered_set<const Term*>& deps = d_dep_cache[atom];
    std::unordered_set<const Term*> seen;
    std::vector<const Term*> stack{atom};
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      // Terms are shared, so without this check a common subterm would be expanded once per path
      // to it.
      if (!seen.insert(u).second) continue;
      if (utils::is_terminal(d_mgr, u, false)) {
        deps.insert(u);
        continue;
      }
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
    }
    return deps;
  }
  d_bounds_deps.clear();
  for (const FpBoundElement& e : *static_cast<const FpBoundsConstraint*>(c)) d_bounds_deps.insert(e.term());
  return d_bounds_deps;
}

void FpIntervalAbductionManager::abduce(FpIntervalChoiceHeuristic& choice, FpBoundsTrail& trail, std::size_t,
                                        const FpBoundElement* bound, const FpConstraint* reason, bool proof,
                                        std::vector<FpBoundElement*>& out)
{
  ++d_stats->calls;
  const bool is_bottom = bound == d_domain.bottom();
  // A trail that emptied an interval is refuted by that interval alone,
  // whatever constraint noticed it.
  if (is_bottom && trail.conflict) {
    const FpValueInterval& iv = trail.get_interval(trail.conflict);
    // A lower bound of NaN or an upper bound of +inf excludes nothing, so such a side is left out
    // of the explanation.
    if (!iv.get_lower().is_nan()) out.push_back(d_domain.new_FpBoundElement(true, trail.conflict, iv.get_lower()));
    if (!(iv.get_upper().is_inf() && !iv.get_upper().get_sign()))
      out.push_back(d_domain.new_FpBoundElement(false, trail.conflict, iv.get_upper()));
    return;
  }
  const std::unordered_set<const Term*>& deps = get_dependencies(reason);
  const Term* bterm = is_bottom ? nullptr : bound->term();
  const bool gen = proof ? d_proof_generalization : d_mode != 0;
  const FpBoundsConstraint* bc = dynamic_cast<const FpBoundsConstraint*>(reason);
  if (!gen && bc) {
    for (const FpBoundElement& e : *bc) {
      // The element that yields the bound is not part of its own explanation; the others must all
      // be false. For (x <= 1 or y >= 3) with bound x <= 1, only y <= the float below 3 is
      // emitted.
      if (!is_bottom && d_domain.leq(&e, bound)) continue;
      const FpBoundElement n = negation(e);
      out.push_back(d_domain.new_FpBoundElement(n.is_lower(), n.term(), n.value));
    }
    return;
  }
  d_abduced.intervals.clear();
  for (auto it = trail.values.intervals.begin(); it != trail.values.intervals.end(); ++it) {
    const Term* t = it->first;
    if (!utils::is_terminal(d_mgr, t, true) || !fp_sort(d_mgr, t) || !it->second.is_set()) continue;
    // The bound's own term is copied even if the reason does not mention it, so that its earlier
    // interval can take part in the explanation.
    if (t == bterm || deps.count(t)) copy_interval(d_abduced.intervals[t], it->second);
  }
  if (gen) {
    d_reason = reason;
    d_bound = bound;
    generalize(choice, proof);
  }
  for (auto it = d_abduced.intervals.begin(); it != d_abduced.intervals.end(); ++it) {
    const FpValueInterval& iv = it->second;
    if (!iv.get_lower().is_nan()) out.push_back(d_domain.new_FpBoundElement(true, it->first, iv.get_lower()));
    if (!(iv.get_upper().is_inf() && !iv.get_upper().get_sign()))
      out.push_back(d_domain.new_FpBoundElement(false, it->first, iv.get_upper()));
  }
}

void FpIntervalAbductionManager::generalize(FpIntervalChoiceHeuristic& choice, bool proof)
{
  ProcessTimer timer(d_stats->time);
  if (dynamic_cast<const FpTLitConstraint*>(d_reason))
    generalize_with_search(choice, proof);
  else
    generalize_syntactically();
}

// Gives each disjunct that must be false the weakest bound that still falsifies it. Terms that
// contribute no such disjunct drop out of d_abduced.
void FpIntervalAbductionManager::generalize_syntactically()
{
  const FpBoundsConstraint& c = *static_cast<const FpBoundsConstraint*>(d_reason);
  const FpBoundElement* implying = nullptr;
  if (d_bound != d_domain.bottom()) {
    const FpBoundElement nb = negation(*d_bound);
    FpValueInterval s;
    s.init(nb.value.get_format());
    if (nb.is_lower())
      s.lower_top() = nb.value;
    else
      s.upper_top() = nb.value;
    for (const FpBoundElement& e : c) {
      if (e.term() != d_bound->term()) continue;
      // An element that cannot hold together with the negated bound entails the bound, so it is
      // the one left out below. With bound bottom there is none, and every element has to be
      // refuted.
      const bool f = e.is_lower() ? packed_lt(s.get_upper(), e.value) : packed_lt(e.value, s.get_lower());
      if (f) {
        implying = &e;
        break;
      }
    }
  }
  FpValueElement relaxed;
  for (const FpBoundElement& e : c) {
    if (&e == implying) continue;
    auto w = d_abduced.intervals.find(e.term());
    if (w == d_abduced.intervals.end()) continue;
    const FpValueInterval& W = w->second;
    FpValueInterval& R = relaxed.intervals[e.term()];
    if (!R.is_set()) R.init(W.get_format());
    IEEEFloat n = e.value;
    n.packed_next(!e.is_lower());
    if (e.is_lower()) {
      // The element is false under W: W's upper top is at most n.
      const IEEEFloat want = packed_le(W.get_upper(), n) ? n : W.get_upper();
      if (packed_lt(W.get_upper(), want)) ++d_stats->syntactic_generalizations;
      // Several elements may constrain the same term, so the tightest requirement wins; a looser
      // one would let another element become true.
      if (packed_lt(want, R.get_upper())) R.upper_top() = want;
    } else {
      const IEEEFloat want = packed_le(n, W.get_lower()) ? n : W.get_lower();
      if (packed_lt(want, W.get_lower())) ++d_stats->syntactic_generalizations;
      if (packed_lt(R.get_lower(), want)) R.lower_top() = want;
    }
  }
  d_abduced.intervals.clear();
  for (auto it = relaxed.intervals.begin(); it != relaxed.intervals.end(); ++it)
    copy_interval(d_abduced.intervals[it->first], it->second);
}

// Only a strictly tighter bound is pushed and logged. A redundant one leaves no log entry, which
// keeps undo_to_marker matched one to one with the stacks.
void FpIntervalAbductionManager::push_bound(FpValueElement& e, const FpBoundElement& b)
{
  FpValueInterval& iv = e.intervals[b.term()];
  if (!iv.is_set()) iv.init(d_mgr, b.term());
  if (b.is_lower()) {
    if (!packed_lt(iv.get_lower(), b.value)) return;
    iv.history.push_back(FpValueInterval::INFO_LOWER);
    iv.lower.push_back(b.value);
  } else {
    if (!packed_lt(b.value, iv.get_upper())) return;
    iv.history.push_back(FpValueInterval::INFO_UPPER);
    iv.upper.push_back(b.value);
  }
  d_push_log.push_back(b.term());
}

void FpIntervalAbductionManager::undo_to_marker(FpValueElement& e)
{
  while (!d_push_log.empty()) {
    const Term* t = d_push_log.back();
    d_push_log.pop_back();
    // The null marker ends one test's pushes; whatever was pushed before it, such as the negated
    // bound, stays in place.
    if (!t) return;
    FpValueInterval& iv = e.intervals[t];
    const bool lower = iv.history.back() == FpValueInterval::INFO_LOWER;
    iv.history.pop_back();
    if (lower)
      iv.lower.pop_back();
    else
      iv.upper.pop_back();
  }
}

// Whether propagation refutes the reason under hyp and every candidate
// bound but the one at skip.
bool FpIntervalAbductionManager::is_conflict(FpValueElement& hyp, const std::vector<FpIntervalSearchFrame>& cands,
                                             std::size_t skip)
{
  d_push_log.push_back(nullptr);
  for (std::size_t i = 0; i < cands.size(); ++i)
    if (i != skip) push_bound(hyp, cands[i]);
  const bool sat = d_icp.check_sat(hyp, d_reason, 1, false);
  undo_to_marker(hyp);
  return !sat;
}

// The candidates entail the bound exactly when reason, candidates and negated bound cannot hold
// together, so hyp carries the negated bound through every test.
void FpIntervalAbductionManager::generalize_with_search(FpIntervalChoiceHeuristic& choice, bool proof)
{
  FpValueElement hyp;
  const Term* protected_term = nullptr;
  if (d_bound != d_domain.bottom()) {
    const FpBoundElement nb = negation(*d_bound);
    push_bound(hyp, nb);
    if (nb.is_lower() && static_cast<const FpTLitConstraint*>(d_reason)->lit.is_negated())
      protected_term = d_bound->term();
  }
  std::vector<FpIntervalSearchFrame> cands = choice.get_search_candidates(d_abduced);
  for (FpIntervalSearchFrame& f : cands)
    f.score = d_limit > 0 ? d_limit * static_cast<int>(f.limits.size()) : -1;
  if (!d_unfair) std::make_heap(cands.begin(), cands.end(), frame_lt);
  if (cands.empty()) return;
  // If propagation cannot refute even the full candidate set, no weakening could be confirmed, so
  // the copied intervals stand. Proof mode goes on without this test.
  if (!proof && !is_conflict(hyp, cands, cands.size())) return;
  for (std::size_t j = 0; j < cands.size();) {
    if (!cands[j].max_limit_inf() || (cands[j].is_lower() && cands[j].term() == protected_term)) {
      ++j;
      continue;
    }
    ++d_stats->search_attempts;
    if (!is_conflict(hyp, cands, j)) {
      ++j;
      continue;
    }
    ++d_stats->search_generalizations;
    if (log_on())
      (*d_logger)("FPACDCL") << loglevel(3) << "FPABD - " << "REMOVED: " << j << ", " << cands[j].to_str() << endlog;
    // The last frame fills the gap and j stays put, so the moved frame is tested next. This breaks
    // the heap order, which is why the heap is rebuilt after the loop.
    cands[j] = cands.back();
    cands.pop_back();
  }
  if (cands.empty()) return;
  if (!d_unfair) std::make_heap(cands.begin(), cands.end(), frame_lt);
  std::size_t k = cands.size();
  // Frames before k are still being relaxed; those from k on are finished but still take part in
  // every test.
  while (k > 0) {
    FpIntervalSearchFrame& f = cands[0];
    const IEEEFloat& back = f.limits.back().second;
    const bool relaxable = f.is_lower() ? packed_lt(back, f.value) : packed_lt(f.value, back);
    if (relaxable) {
      // No heap rebuild is needed here: try_relaxing may change the second part of the last limit,
      // but the order uses the first.
      try_relaxing(hyp, cands, 0);
    } else if (f.limits.size() <= 1) {
      std::swap(cands[0], cands[k - 1]);
      --k;
      if (!d_unfair) std::make_heap(cands.begin(), cands.begin() + k, frame_lt);
    } else {
      f.limits.pop_back();
      if (!d_unfair) std::make_heap(cands.begin(), cands.begin() + k, frame_lt);
    }
  }
  d_abduced.intervals.clear();
  for (const FpIntervalSearchFrame& f : cands) {
    // Two frames of one term, a lower and an upper, merge into one interval; a side without a
    // frame stays as init left it.
    FpValueInterval& iv = d_abduced.intervals[f.term()];
    if (!iv.is_set()) iv.init(f.value.get_format());
    if (f.is_lower())
      iv.lower_top() = f.value;
    else
      iv.upper_top() = f.value;
  }
}

void FpIntervalAbductionManager::try_relaxing(FpValueElement& hyp, std::vector<FpIntervalSearchFrame>& cands,
                                              std::size_t j)
{
  ++d_stats->search_attempts;
  d_push_log.push_back(nullptr);
  for (std::size_t i = 0; i < cands.size(); ++i)
    if (i != j) push_bound(hyp, cands[i]);
  FpIntervalSearchFrame& f = cands[j];
  const IEEEFloat L = d_cheap ? f.limits.back().second : f.limits.front().second;
  IEEEFloat T = L;
  // The score is a budget of midpoint attempts. With d_limit 2 and three limits it starts at 6,
  // and once it reaches 0 each attempt goes straight to L. A score of -1 is never used up.
  if (!d_cheap && f.score != 0) {
    T = utils::pick_mid_avg(f.value, L);
    if (packed_eq(T, f.value)) {
      try {
        T = utils::pick_mid_packed(f.value, L);
      } catch (const Exception&) {
        T = L;
      }
    }
    // A step that does not move would repeat for ever.
    if (packed_eq(T, f.value)) T = L;
  }
  if (log_on())
    (*d_logger)("FPACDCL") << loglevel(3) << "FPABD - " << "Try relaxing from: " << f.FpBoundElement::to_str()
                           << " to: " << T.to_str() << ", constr: " << d_reason->to_str() << endlog;
  const IEEEFloat saved = f.value;
  f.max_limit = saved;
  f.value = T;
  if (f.score > 0) --f.score;
  push_bound(hyp, f);
  const bool sat = d_icp.check_sat(hyp, d_reason, 1, false);
  undo_to_marker(hyp);
  if (log_on()) (*d_logger)("FPACDCL") << loglevel(3) << "FPABD - " << "   " << (sat ? "FAIL" : "OK") << endlog;
  if (!sat) {
    ++d_stats->search_generalizations;
    f.max_limit = T;
    return;
  }
  IEEEFloat& back = f.limits.back().second;
  // A failed target becomes the new last limit: relaxing a lower bound from 8 towards a sole limit
  // 0, a failure at 4 leaves 4 as the limit. If the target already was that limit, the limit
  // becomes the current value, so the caller sees nothing left to relax and moves on.
  if (packed_eq(T, back)) T = saved;
  back = T;
  f.value = saved;
}

}  // namespace fp
}  // namespace zolv
