// Decision order, decisions and the relaxation ladders of the interval search.
#include "zolv/theory/fp/fpintervalheuristics.h"

#include <algorithm>
#include <sstream>

namespace zolv {
namespace fp {

namespace {

bool fp_sort(const TermManager* mgr, const Term* t)
{
  return mgr->is_fp_type(t->get_symbol()->get_output_type(), nullptr, nullptr);
}

// A merge sort that ends whatever the comparison answers: the order of
// definitions need not be transitive.
template <class Lt>
void robust_sort(std::vector<const Term*>::iterator first, std::vector<const Term*>::iterator last, Lt lt)
{
  const std::size_t n = static_cast<std::size_t>(last - first);
  std::vector<const Term*> buf(n);
  // Merges sorted runs bottom up, doubling their width. With five elements and width 2, the first
  // two pairs are merged and the fifth element, which has no partner, is copied through.
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      // The right run wins only if lt says it is smaller, so ties keep their order. One element
      // moves per comparison, which bounds the work even when the answers contradict each other.
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buf[k++] = lt(first[j], first[i]) ? first[j++] : first[i++];
      while (i < mid) buf[k++] = first[i++];
      while (j < hi) buf[k++] = first[j++];
    }
    std::copy(buf.begin(), buf.end(), first);
  }
}

}  // namespace

// Interpreted constants such as numerals are excluded by the flag, and rounding-mode variables by
// the sort.
bool FpDecDepManager::is_fp_var(const Term* t) const
{
  return utils::is_terminal(d_mgr, t, true) && fp_sort(d_mgr, t);
}

// Appends to out without clearing it. The walk stops at a variable, so the inside of an
// if-then-else or array read, itself a variable, is not searched. Shared subterms are visited
// once.
void FpDecDepManager::collect_vars(const Term* t, std::vector<const Term*>& out) const
{
  std::unordered_set<const Term*> seen;
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    if (is_fp_var(u)) {
      out.push_back(u);
      continue;
    }
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
}

void FpDecDepManager::add_var(const Term* v)
{
  // The set filters repeats while the vector keeps the order of first mention, which makes the
  // decision order independent of hashing.
  if (d_var_set.insert(v).second) d_vars.push_back(v);
}

void FpDecDepManager::tell_atom(const Term* atom)
{
  const auto tag = d_mgr->get_tag(atom->get_symbol());
  const bool candidate =
      atom->get_arity() == 2 &&
      (tag == SymbolTag::FP_EQ ||
       (tag == SymbolTag::EQ && !d_mgr->is_fprounding_type(atom->get_child(0)->get_symbol()->get_output_type())));
  if (candidate) {
    const bool t0 = utils::is_terminal(d_mgr, atom->get_child(0), true);
    const bool t1 = utils::is_terminal(d_mgr, atom->get_child(1), true);
    // Exactly one side must be a variable for the atom to define it. In x = y + z, x is defined
    // over y and z; x = y, with two variables, only registers them.
    if (t0 != t1) {
      const Term* v = atom->get_child(t0 ? 0 : 1);
      const Term* e = atom->get_child(t0 ? 1 : 0);
      auto& defs = d_defs[v];
      // The key is the word of the positive literal, so a definition counts as active when that
      // literal was added, not when its negation was.
      const std::uintptr_t key = TheoryLit(atom, false).word();
      auto it = std::find_if(defs.begin(), defs.end(), [key](const auto& p) { return p.first == key; });
      if (it == defs.end()) {
        defs.push_back({key, {}});
        it = defs.end() - 1;
      }
      std::vector<const Term*> vs;
      collect_vars(e, vs);
      for (const Term* u : vs)
        if (std::find(it->second.begin(), it->second.end(), u) == it->second.end()) it->second.push_back(u);
      if (is_fp_var(v)) add_var(v);
      // The variables are registered before a self-referring definition is erased, because the
      // erase invalidates the iterator.
      for (const Term* u : it->second) add_var(u);
      // x = x + y fixes nothing about x.
      if (std::find(it->second.begin(), it->second.end(), v) != it->second.end()) defs.erase(it);
      return;
    }
  }
  std::vector<const Term*> vs;
  collect_vars(atom, vs);
  for (const Term* u : vs) add_var(u);
}

// Gives direct dependencies only, joined over the active definitions of v; chains through other
// variables are not followed.
void FpDecDepManager::get_dependencies(const Term* v, std::unordered_set<const Term*>& out) const
{
  out.clear();
  auto it = d_defs.find(v);
  if (it == d_defs.end()) return;
  for (const auto& d : it->second)
    if (d_active.count(d.first)) out.insert(d.second.begin(), d.second.end());
}

bool FpDecDepManager::depends_on(const Term* a, const Term* b) const
{
  auto it = d_defs.find(a);
  if (it == d_defs.end()) return false;
  for (const auto& d : it->second)
    if (d_active.count(d.first) && std::find(d.second.begin(), d.second.end(), b) != d.second.end()) return true;
  return false;
}

// Variables with no entry in the definition table come first, whatever is active; the active
// literals matter to the sorting inside both groups. The result is the length of the first group,
// which decide() uses as its boundary.
std::size_t FpDecDepManager::compute_order()
{
  d_order = d_vars;
  auto mid = std::stable_partition(d_order.begin(), d_order.end(),
                                   [this](const Term* v) { return d_defs.find(v) == d_defs.end(); });
  // With y = x + 1 active, y depends on x and x goes first. Unrelated variables, and pairs that
  // depend on each other, fall back to the term id.
  auto lt = [this](const Term* x, const Term* y) {
    const bool a = depends_on(x, y), b = depends_on(y, x);
    if (a == b) return x->get_id() < y->get_id();
    return b;
  };
  robust_sort(d_order.begin(), mid, lt);
  robust_sort(mid, d_order.end(), lt);
  d_free_end = static_cast<std::size_t>(mid - d_order.begin());
  return d_free_end;
}

// The limit starts at the loosest value of the direction: a lower bound at NaN or an upper bound
// at +inf excludes nothing.
FpIntervalSearchFrame::FpIntervalSearchFrame(bool lower, const Term* var, const IEEEFloat& v)
    : FpBoundElement(lower, var, v), max_limit(lower ? IEEEFloat::nan(v.get_format()) : IEEEFloat::plus_inf(v.get_format()))
{
}

void FpIntervalSearchFrame::push_limit(int position, const IEEEFloat& v)
{
  // The trail is read from newest to oldest, so pushing at the front leaves the oldest limit first
  // and the newest last.
  limits.push_front({position, v});
  max_limit = v;
}

void FpIntervalSearchFrame::set_max_limit_inf()
{
  max_limit = is_lower() ? IEEEFloat::nan(value.get_format()) : IEEEFloat::plus_inf(value.get_format());
}

// Pairs a trail position with the value that held before it. For x >= 1 at position 4, x >= 3 at
// position 7 and no root bound, the values NaN, 1, 3 at positions -1, 4, 7 become NaN, NaN, 1:
// undoing position 7 relaxes the bound to 1. Call it once, as a second call would shift again.
void FpIntervalSearchFrame::fix_limits()
{
  limits.push_front({-1, max_limit});
  // Runs from the back so that the value copied is still the unshifted one.
  for (std::size_t k = limits.size() - 1; k >= 1; --k) limits[k].second = limits[k - 1].second;
}

bool FpIntervalSearchFrame::max_limit_inf() const
{
  // Needs a non-empty ladder; after fix_limits() the front entry holds max_limit.
  const IEEEFloat& v = limits.front().second;
  return is_lower() ? v.is_nan() : (v.is_inf() && !v.get_sign());
}

std::string FpIntervalSearchFrame::to_str() const
{
  std::ostringstream s;
  s << "S[";
  print(s);
  if (!limits.empty()) s << ", " << limits.back().second.to_str() << ", " << limits.back().first;
  s << ", " << limits.size() << ", " << score << "]";
  return s.str();
}

bool FpIntervalDecisionHeuristic::singleton(const Term* t) { return d_trail.get_interval(t).singleton(); }

IEEEFloat FpIntervalDecisionHeuristic::pick_mid_point(const Term* t)
{
  const FpValueInterval& iv = d_trail.get_interval(t);
  return utils::pick_mid_avg(iv.get_lower(), iv.get_upper());
}

// Tries in turn to rule out NaN, to fix a variable at an infinity, and to split an interval at its
// mean. Variables with definitions are considered only once the free ones have single values,
// since propagation may then fix them.
FpBoundElement* FpIntervalDecisionHeuristic::decide()
{
  d_candidates.clear();
  const std::vector<const Term*>& order = d_deps.get_order();
  const std::size_t k = std::min(d_deps.get_free_prefix_end(), order.size());
  for (std::size_t i = 0; i < k; ++i)
    if (!singleton(order[i])) d_candidates.push_back(order[i]);
  if (d_candidates.empty()) {
    if (k >= order.size()) return d_domain.top();
    for (std::size_t i = k; i < order.size(); ++i)
      if (!singleton(order[i])) d_candidates.push_back(order[i]);
    if (d_candidates.empty()) return d_domain.top();
  }
  FpBoundElement* out = nullptr;
  for (const Term* t : d_candidates) {
    const FpValueInterval& iv = d_trail.get_interval(t);
    if (!iv.is_empty() && iv.get_lower().is_nan() && iv.get_nan() != l_False) {
      // -inf directly follows NaN in the packed order, so this bound removes NaN and nothing else.
      out = d_domain.new_FpBoundElement(true, t, IEEEFloat::minus_inf(iv.get_format()));
      break;
    }
  }
  if (!out) {
    // An infinity is tried as the value first: finite intervals lose the
    // dependency between occurrences (x + -x), so a model at infinity would
    // otherwise be reached only after every finite point is excluded. A
    // refuted value costs one conflict and leaves the finite range learnt.
    for (const Term* t : d_candidates) {
      const FpValueInterval& iv = d_trail.get_interval(t);
      if (iv.get_upper().is_inf() && !iv.get_upper().get_sign()) {
        out = d_domain.new_FpBoundElement(true, t, iv.get_upper());
        break;
      }
      if (iv.get_lower().is_inf()) {
        out = d_domain.new_FpBoundElement(false, t, iv.get_lower());
        break;
      }
    }
  }
  if (!out) {
    const std::size_t n = d_candidates.size();
    std::size_t pick = n;
    // Takes turns: the candidate after the last decided one is next, wrapping at the end. If that
    // variable is no longer a candidate, or nothing was decided yet, the pick is random; n marks
    // "none".
    if (d_last.term()) {
      auto it = std::find(d_candidates.begin(), d_candidates.end(), d_last.term());
      if (it != d_candidates.end()) pick = (static_cast<std::size_t>(it - d_candidates.begin()) + 1) % n;
    }
    if (pick == n) pick = d_random.draw() % n;
    const Term* t = d_candidates[pick];
    const IEEEFloat m = pick_mid_point(t);
    bool lower = (d_random.draw() & 1) != 0;
    // A bound the interval already holds would not split it.
    const FpValueInterval& iv = d_trail.get_interval(t);
    // The mean is rounded down, so between two neighbouring values it equals the lower end. There
    // x >= m says nothing new and the direction is flipped to x <= m.
    if (lower && packed_eq(m, iv.get_lower())) lower = false;
    if (!lower && packed_eq(m, iv.get_upper())) lower = true;
    out = d_domain.new_FpBoundElement(lower, t, m);
  }
  // Keeps a copy, not the pointer, because the cell now belongs to the caller.
  d_last.lit = out->lit;
  d_last.value = out->value;
  return out;
}

std::vector<FpIntervalSearchFrame>& FpIntervalChoiceHeuristic::get_search_candidates(const FpValueElement& e)
{
  d_root_keys.clear();
  d_frames.clear();
  d_frame_order.clear();
  const std::vector<FpBoundElement*>& bounds = d_trail.bounds;
  for (std::size_t i = bounds.size(); i >= 1; --i) {
    const FpBoundElement* b = bounds[i - 1];
    const Term* t = b->term();
    if (!t || e.intervals.find(t) == e.intervals.end()) continue;
    // The word holds both term and direction, so the lower and upper bounds of a term get separate
    // frames.
    const std::uintptr_t key = b->lit;
    auto it = d_frames.find(key);
    if (it == d_frames.end()) {
      // The newest bound is met first, so the frame's own value is the one currently in force.
      it = d_frames.emplace(key, FpIntervalSearchFrame(b->is_lower(), t, b->value)).first;
      d_frame_order.push_back(key);
    }
    // Positions are index + 1. Bounds above the root become ladder steps; of the root bounds the
    // newest sets the limit, which relaxation must not pass. With x >= 0 at the root, x >= 1 at 4
    // and x >= 3 at 7, the fixed ladder gives 0 for position 4 and 1 for position 7.
    if (i > root_size) {
      it->second.push_limit(static_cast<int>(i), b->value);
    } else if (d_root_keys.insert(key).second) {
      it->second.set_max_limit(b->value);
    }
  }
  d_candidates.clear();
  for (std::uintptr_t key : d_frame_order) {
    d_candidates.push_back(d_frames.at(key));
    // push_limit() left the oldest step in max_limit, so without a root bound it is reset to the
    // loosest value before the ladder is fixed.
    if (!d_root_keys.count(key)) d_candidates.back().set_max_limit_inf();
    d_candidates.back().fix_limits();
  }
  static_cast<void>(d_domain);
  return d_candidates;
}

}  // namespace fp
}  // namespace zolv
