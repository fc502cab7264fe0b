// Rational models of the simplex (a concrete delta, disequalities placed,
// model equations kept apart), abstract values, and bound deduction.
#include <algorithm>
#include <iterator>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <limits>
#include <map>

#include "zolv/theory/la/lasolver.h"
#include "zolv/utils/exception.h"

namespace zolv::la {

namespace {

struct DLess {
  bool operator()(const DNumber& a, const DNumber& b) const { return cmp(a, b, true) < 0; }
};

bool has_delta(const Equation& eq, Solver::Values& values)
{
  DNumber sum;
  for (const Equation::VarCoeff& e : eq.coeffs()) {
    const DNumber* v = values.peek(e.var);
    if (v) sum += *v * e.coeff;
  }
  return sgn(sum.k()) != 0;
}

QNumber constant_of(const Equation& eq)
{
  const QNumber* c = eq.get_constant();
  return c ? *c : QNumber(0l);
}

// The placement's pseudo-random steps.
struct StepRandom {
  std::uint64_t state = 42;
  long next()
  {
    state = (state * 25214903917ull + 11) & 0xfffdffffffffffffull;
    return static_cast<long>(((state >> 16) & 0xffffffffull) % 2147483647ull);
  }
};

}  // namespace

DNumber Solver::eval_equation(const Equation& eq, Values& values, bool skip_basic)
{
  int b = skip_basic ? eq.get_basic_var() : -1;
  DNumber sum;
  for (const Equation::VarCoeff& e : eq.coeffs()) {
    if (e.var == b) continue;
    const DNumber* v = values.peek(e.var);
    if (v) sum += *v * e.coeff;
  }
  return sum;
}

bool Solver::get_value(int x, QNumber* out) const
{
  auto it = model_values_.find(x);
  if (it == model_values_.end()) return false;
  *out = it->second;
  return true;
}

bool Solver::get_floor_value(int x, QNumber* out)
{
  *out = cur_beta_[x].floor();
  return true;
}

bool Solver::get_abstract_value(int x, DNumber* out)
{
  auto it = abstract_values_.find(x);
  if (it != abstract_values_.end()) {
    *out = it->second;
    return true;
  }
  if (!tableau_.is_eliminated(x)) {
    if (x < 0 || static_cast<std::size_t>(x) >= cur_beta_.size()) return false;
    *out = cur_beta_[x];
    return true;
  }
  // Elimination chains point only to variables eliminated earlier, so the
  // recursion depth is bounded by the chain, which the walk below follows
  // with an explicit stack.
  std::vector<int> todo{x};
  while (!todo.empty()) {
    int y = todo.back();
    const Equation* eq = tableau_.get_eliminated_equation(y);
    bool ready = true;
    for (const Equation::VarCoeff& e : eq->coeffs())
      if (e.var != y && tableau_.is_eliminated(e.var) && abstract_values_.find(e.var) == abstract_values_.end()) {
        todo.push_back(e.var);
        ready = false;
      }
    if (!ready) continue;
    todo.pop_back();
    DNumber sum;
    for (const Equation::VarCoeff& e : eq->coeffs()) {
      if (e.var == y) continue;
      if (tableau_.is_eliminated(e.var)) {
        sum += abstract_values_[e.var] * e.coeff;
      } else if (e.var >= 0 && static_cast<std::size_t>(e.var) < cur_beta_.size()) {
        sum += cur_beta_[e.var] * e.coeff;
      }
    }
    abstract_values_[y] = sum;
  }
  *out = abstract_values_[x];
  return true;
}

bool Solver::are_equal(int x, int y)
{
  DNumber a, b;
  if (!get_abstract_value(x, &a) || !get_abstract_value(y, &b)) return false;
  return cmp(a, b, true) == 0;
}

void Solver::adjust_model_for_disequalities(std::vector<int>& pushed, const DNumber& step)
{
  if (asserted_diseqs_.empty()) return;
  int saved_level = deduction_level_;
  deduction_level_ = 0;
  // A search over the sides of the disequalities in their order, each side
  // a bound at a step from the value it excludes. A side that fails names
  // in its conflict the earlier sides it met; when both sides fail, the
  // search goes back to the latest of those (the sides in between took no
  // part), and a disequality whose sides fail on the other bounds alone
  // cannot be placed at all: it is passed over, where going back through
  // every earlier side (thousands under eager interface equalities, each
  // a check) would only fail the same way.
  struct Frame {
    int c, x;
    bool above, pushed;
    int state;
    // The earlier frames the failed sides met.
    std::vector<std::size_t> culprits;
  };
  std::vector<Frame> frames;
  // (constraint, frame) ascending: the frames that push a constraint's bound.
  std::vector<std::pair<int, std::size_t>> frame_of;
  frame_of.reserve(asserted_diseqs_.size());
  for (std::size_t i = 0; i < asserted_diseqs_.size(); ++i) frame_of.emplace_back(asserted_diseqs_[i], i);
  std::sort(frame_of.begin(), frame_of.end());
  std::vector<char> hopeless(asserted_diseqs_.size(), 0);
  std::size_t next = 0;
  auto side = [&](Frame& f, bool upper_side) {
    const RangeConstraint& r = record(f.c);
    std::size_t depth = var_bounds_[f.x].depth();
    if (upper_side) {
      DNumber b = r.bound + step;
      push_lower_bound(f.c, &b, true);
    } else {
      DNumber b = r.bound - step;
      push_upper_bound(f.c, &b, true);
    }
    f.pushed = var_bounds_[f.x].depth() > depth;
    if (check(true)) return true;
    // The latest earlier frame whose bound the conflict names, for each
    // constraint of it (the same constraint may come twice). Only a frame
    // whose bound is in force can stand in the way: going back to one that
    // pushed nothing would redo the same frames and fail the same way.
    const std::size_t own = frames.size() - 1;
    for (int k : conflict_) {
      auto it = std::lower_bound(frame_of.begin(), frame_of.end(), std::make_pair(k, own));
      while (it != frame_of.begin() && std::prev(it)->first == k && !frames[std::prev(it)->second].pushed) --it;
      if (it == frame_of.begin() || (--it)->first != k) continue;
      f.culprits.push_back(it->second);
    }
    return false;
  };
  auto undo = [&](Frame& f) {
    if (f.pushed) var_bounds_[f.x].pop_top();
    f.pushed = false;
    inconsistent_ = false;
  };
  bool advance = true;
  while (true) {
    if (advance) {
      if (next == asserted_diseqs_.size()) break;
      const std::size_t i = next++;
      const int c = asserted_diseqs_[i];
      const RangeConstraint& r = record(c);
      frames.push_back(Frame{c, r.var, cmp(cur_beta_[r.var], r.bound, true) >= 0, false, -1, {}});
      if (hopeless[i]) {
        frames.back().state = 0;
        continue;
      }
    }
    Frame& f = frames.back();
    if (f.state == -1) {
      f.state = 1;
      if (side(f, f.above)) {
        advance = true;
        continue;
      }
    }
    if (f.state == 1) {
      f.state = 0;
      undo(f);
      if (side(f, !f.above)) {
        advance = true;
        continue;
      }
    }
    undo(f);
    if (f.culprits.empty()) {
      hopeless[frames.size() - 1] = 1;
      advance = true;
      continue;
    }
    const std::size_t target = *std::max_element(f.culprits.begin(), f.culprits.end());
    std::vector<std::size_t> inherited;
    for (std::size_t j : f.culprits)
      if (j != target) inherited.push_back(j);
    while (frames.size() > target + 1) {
      undo(frames.back());
      frames.pop_back();
    }
    next = target + 1;
    std::vector<std::size_t>& into = frames.back().culprits;
    into.insert(into.end(), inherited.begin(), inherited.end());
    advance = false;
  }
  for (std::size_t i = frames.size(); i-- > 0;)
    if (frames[i].pushed) pushed.push_back(frames[i].x);
  deduction_level_ = saved_level;
}

void Solver::adjust_model_for_disequalities(const std::vector<Equation>& eqs, std::vector<int>& pushed)
{
  std::vector<char> marked(eqs.size());
  for (std::size_t i = 0; i < eqs.size(); ++i) marked[i] = has_delta(eqs[i], cur_beta_);
  pushed.clear();
  DNumber step(0, 1, false);
  StepRandom random;
  for (int retry = 0;; ++retry) {
    adjust_model_for_disequalities(pushed, step);
    bool failed = false;
    for (std::size_t i = 0; i < eqs.size() && !failed; ++i)
      if (marked[i] && !has_delta(eqs[i], cur_beta_) &&
          cmp(eval_equation(eqs[i], cur_beta_, false), DNumber(constant_of(eqs[i]), QNumber(0l)), true) == 0)
        failed = true;
    if (!failed) return;
    if (retry == 100) throw Exception("adjust_model_for_disequalities: too many iterations");
    step = DNumber(QNumber(0l), QNumber(random.next()));
    for (int v : pushed) var_bounds_[v].pop_top();
    pushed.clear();
  }
}

void Solver::build_model(const std::vector<Equation>& eqs, const std::function<bool(int)>& held, bool provisional)
{
  model_values_.clear();
  scratch_vars_.clear();
  std::size_t n = var_bounds_.size();
  if (cur_beta_.size() < n) cur_beta_.resize(n);
  // A held variable gets both bounds at its value for the placement, in an
  // element of no constraint. The placement's failed checks build no
  // proofs: their conflicts are dropped, and a cached proof must not stand
  // for a bound that was never asserted.
  std::vector<int> held_vars;
  if (held) {
    for (std::size_t i = 0; i < n; ++i) {
      int v = static_cast<int>(i);
      if (tableau_.is_eliminated(v) || !held(v)) continue;
      var_bounds_[v].push_bounds(-1, true, cur_beta_[v], cur_beta_[v]);
      held_vars.push_back(v);
    }
  }
  const bool saved_proofs = proofs_enabled_;
  if (!held_vars.empty()) proofs_enabled_ = false;
  try {
    adjust_model_for_disequalities(eqs, scratch_vars_);
  } catch (...) {
    proofs_enabled_ = saved_proofs;
    for (int v : scratch_vars_) var_bounds_[v].pop_top();
    for (int v : held_vars) var_bounds_[v].pop_top();
    throw;
  }
  proofs_enabled_ = saved_proofs;
  QNumber delta;
  bool have_delta = false;
  auto candidate = [&](const QNumber& c) {
    if (!have_delta || c < delta) {
      delta = c;
      have_delta = true;
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    int v = static_cast<int>(i);
    const DNumber& val = cur_beta_[v];
    const VariableBounds& vb = var_bounds_[v];
    const DNumber& lo = vb.lower();
    const DNumber& hi = vb.upper();
    if (!lo.is_inf() && lo.q() < val.q() && val.k() < lo.k()) candidate((val.q() - lo.q()) / (lo.k() - val.k()));
    if (!hi.is_inf() && val.q() < hi.q() && hi.k() < val.k()) candidate((hi.q() - val.q()) / (val.k() - hi.k()));
  }
  if (!have_delta) delta = QNumber(1l);
  for (int v : scratch_vars_) var_bounds_[v].pop_top();
  scratch_vars_.clear();
  for (int v : held_vars) var_bounds_[v].pop_top();
  // A disequality the placement left met as delta-rationals is met for
  // every delta: halving it pass after pass, each over every variable,
  // cannot take it apart.
  if (!provisional)
    for (int d : asserted_diseqs_) {
      const RangeConstraint& r = record(d);
      if (!tableau_.is_eliminated(r.var) && cmp(cur_beta_[r.var], r.bound, true) == 0)
        throw Exception("build_model: a disequality the placement could not settle");
    }

  // An eliminated variable's value is its row's, below: its own value in
  // the simplex is stale, and as a group of its own it would be kept apart
  // from the row's value for good.
  std::map<DNumber, int, DLess> groups;
  for (std::size_t i = 0; i < n; ++i) {
    const int v = static_cast<int>(i);
    if (!tableau_.is_eliminated(v)) groups.emplace(cur_beta_[v], v);
  }
  const auto& elim = tableau_.eliminated();
  for (std::size_t i = elim.size(); i-- > 0;) {
    int u = elim[i].first;
    if (!tableau_.is_eliminated(u)) continue;
    DNumber a;
    if (get_abstract_value(u, &a)) groups.emplace(a, u);
  }
  std::size_t limit = std::max<std::size_t>(100, n);
  for (std::size_t failures = 0;; ++failures) {
    for (std::size_t i = 0; i < n; ++i) {
      const DNumber& val = cur_beta_[static_cast<int>(i)];
      model_values_[static_cast<int>(i)] = val.q() + delta * val.k();
    }
    for (std::size_t i = elim.size(); i-- > 0;) {
      int u = elim[i].first;
      if (!tableau_.is_eliminated(u)) continue;
      QNumber sum;
      for (const Equation::VarCoeff& e : elim[i].second->coeffs()) {
        if (e.var == u) continue;
        auto it = model_values_.find(e.var);
        if (it != model_values_.end()) sum += e.coeff * it->second;
      }
      model_values_[u] = sum;
    }
    bool ok = true;
    // Distinct delta-rational values stay distinct.
    std::vector<QNumber> reps;
    reps.reserve(groups.size());
    for (const auto& g : groups) reps.push_back(model_values_[g.second]);
    std::sort(reps.begin(), reps.end());
    for (std::size_t i = 1; i < reps.size() && ok; ++i)
      if (reps[i] == reps[i - 1]) ok = false;
    for (std::size_t i = 0; i < eqs.size() && ok; ++i) {
      QNumber sum;
      for (const Equation::VarCoeff& e : eqs[i].coeffs()) {
        auto it = model_values_.find(e.var);
        if (it != model_values_.end()) sum += e.coeff * it->second;
      }
      if (sum == constant_of(eqs[i])) ok = false;
    }
    // A disequality the placement could not settle must hold in the model,
    // or no model is handed out.
    for (std::size_t i = 0; i < asserted_diseqs_.size() && ok && !provisional; ++i) {
      const RangeConstraint& r = record(asserted_diseqs_[i]);
      if (model_values_[r.var] == r.bound.q() + delta * r.bound.k()) ok = false;
    }
    if (ok) return;
    if (failures + 1 > limit) throw Exception("build_model: too many iterations");
    // Each pass recomputes every value with a delta halved again, its
    // numbers growing: over thousands of variables the passes alone outlast
    // a time limit.
    if (termination_test_) (*termination_test_)();
    model_values_.clear();
    delta *= QNumber(1l, 2l);
  }
}


// ---------------------------------------------------------------------------
// Bound deduction

namespace {

bool candidate_for_deduction(const RangeConstraint& r) { return r.unasserted && !r.never_deducible && !r.implied; }

}  // namespace

void Solver::try_trivial_implications(int c, const RangeConstraint& rc, bool from_upper)
{
  const int e = rc.kind;
  const DNumber b = rc.bound;
  const int x = rc.var;
  if (e == RangeConstraint::DISEQ) return;
  const BoundIndex& index = bound_index_[x];
  implied_scratch_.clear();
  using It = BoundList::const_iterator;
  // The candidates of one kind in [from, to) of its ordered list.
  auto take = [&](It from, It to) {
    for (It i = from; i != to; ++i)
      if (i->id != c && candidate_for_deduction(record(i->id))) implied_scratch_.emplace_back(i->pos, i->id);
  };
  // The first bound not below b and the first bound above b.
  auto below = [&](int kind) {
    const BoundList& list = index.kinds[kind - 1];
    return list.lower_bound(IndexedBound{b, 0, -1});
  };
  auto upto = [&](int kind) {
    const BoundList& list = index.kinds[kind - 1];
    return list.upper_bound(IndexedBound{b, 0, std::numeric_limits<int>::max()});
  };
  auto first = [&](int kind) { return index.kinds[kind - 1].begin(); };
  auto end = [&](int kind) { return index.kinds[kind - 1].end(); };
  const int L = RangeConstraint::LOWER, Q = RangeConstraint::EQUAL, U = RangeConstraint::UPPER,
            N = RangeConstraint::DISEQ;
  // x >= b implies x >= v for v <= b and x != v for v < b; x <= b the
  // mirror; x = b all four kinds. With proofs, no equality or disequality
  // is deduced, and an equality's lower-bound push deduces only upper
  // bounds (its upper-bound push only lower bounds).
  if (e == L || (e == Q && (!proofs_enabled_ || from_upper))) take(first(L), upto(L));
  if (e == U || (e == Q && (!proofs_enabled_ || !from_upper))) take(below(U), end(U));
  if (!proofs_enabled_) {
    if (e == Q) take(below(Q), upto(Q));
    if (e == L || e == Q) take(first(N), below(N));
    if (e == U || e == Q) take(upto(N), end(N));
  }
  // In registration order, as a scan of var_constraints_ would find them.
  std::sort(implied_scratch_.begin(), implied_scratch_.end());
  for (const std::pair<int, int>& p : implied_scratch_) {
    const int d = p.second;
    RangeConstraint& rd = record(d);
    if (verbosity_ > 0) std::printf("LA - try_trivial_implications: %d -> %d\n", c, d);
    std::size_t slot = num_implications_;
    if (slot < implications_.size()) {
      implications_[slot].first = d;
      implications_[slot].second.reason.assign(1, c);
      implications_[slot].second.level = constraint_stack_.size();
    } else {
      implications_.emplace_back(d, ImplInfo{{c}, constraint_stack_.size()});
    }
    ++num_implications_;
    rd.implied = 1;
    if (proofs_enabled_)
      implication_proofs_.emplace_back(d, new LaCombImp(d, 0, get_or_create_hyp_proof(c, from_upper)));
  }
}

void Solver::build_range_implication_reason(const Equation& row, int kind, std::vector<int>* reason,
                                            proof::Proof** proof)
{
  reason_seen_.clear();
  reason->clear();
  int basic = row.get_basic_var();
  std::vector<std::pair<QNumber, proof::Proof*>> terms;
  auto choose = [&](int id, bool lower, const QNumber& a) {
    if (reason_seen_.insert(id).second) reason->push_back(id);
    if (proofs_enabled_) terms.emplace_back(sgn(a) >= 0 ? a : -a, get_or_create_hyp_proof(id, lower));
  };
  for (const Equation::VarCoeff& e : row.coeffs()) {
    if (e.var == basic) continue;
    const VariableBounds& vb = var_bounds_[e.var];
    bool pos = sgn(e.coeff) >= 0;
    bool lo_fin = !vb.lower().is_inf(), up_fin = !vb.upper().is_inf();
    switch (kind) {
      case RangeConstraint::LOWER:
        if (pos)
          choose(vb.get_lower_constraint_index(), true, e.coeff);
        else if (up_fin)
          choose(vb.get_upper_constraint_index(), false, e.coeff);
        break;
      case RangeConstraint::UPPER:
        if (pos)
          choose(vb.get_upper_constraint_index(), false, e.coeff);
        else if (lo_fin)
          choose(vb.get_lower_constraint_index(), true, e.coeff);
        break;
      default:
        if (pos) {
          choose(vb.get_lower_constraint_index(), true, e.coeff);
          choose(vb.get_upper_constraint_index(), false, e.coeff);
        } else {
          if (up_fin) choose(vb.get_upper_constraint_index(), false, e.coeff);
          if (lo_fin) choose(vb.get_lower_constraint_index(), true, e.coeff);
        }
    }
  }
  if (!proofs_enabled_ || !proof) return;
  if (terms.empty()) {
    *proof = nullptr;
    return;
  }
  if (terms.size() == 1) {
    if (terms[0].first == 1) {
      *proof = terms[0].second;
    } else {
      terms[0].second->incr_ref();
      *proof = new LaComb(new QNumber(terms[0].first), terms[0].second, new QNumber(0l), terms[0].second, 0, 0, 0);
    }
    return;
  }
  proof::Proof* p = new LaComb(new QNumber(terms[0].first), terms[0].second, new QNumber(terms[1].first),
                               terms[1].second, 0, 0, 0);
  for (std::size_t i = 2; i < terms.size(); ++i)
    p = new LaComb(nullptr, p, new QNumber(terms[i].first), terms[i].second, 0, 0, 0);
  *proof = p;
}

bool Solver::try_range_implications(int x)
{
  const Equation& row = *tableau_.row(x);
  const std::vector<int>& ids = var_constraints_[x];
  // Without a candidate constraint on x the row can imply nothing and find
  // no conflict: its sums are not needed (most rows once their atoms are
  // assigned). Debug output stays as it is.
  if (verbosity_ == 0 && !std::any_of(ids.begin(), ids.end(), [&](int d) { return candidate_for_deduction(record(d)); }))
    return true;
  DNumber x_upper, x_lower;
  bool up_inf = false, lo_inf = false;
  bool others = false;
  for (const Equation::VarCoeff& e : row.coeffs()) {
    if (e.var == x) continue;
    others = true;
    const VariableBounds& vb = var_bounds_[e.var];
    const DNumber& l = vb.lower();
    const DNumber& u = vb.upper();
    bool pos = sgn(e.coeff) >= 0;
    const DNumber& for_upper = pos ? u : l;
    const DNumber& for_lower = pos ? l : u;
    if (!up_inf) {
      if (for_upper.is_inf())
        up_inf = true;
      else
        x_upper.add_mul(for_upper, e.coeff);
    }
    if (!lo_inf) {
      if (for_lower.is_inf())
        lo_inf = true;
      else
        x_lower.add_mul(for_lower, e.coeff);
    }
    if (up_inf && lo_inf) break;
  }
  // A row of x alone fixes x at 0, and an implication from it would have no
  // reason at all (nor a proof): the check meets x's bounds against the row
  // by itself, so nothing is deduced here.
  if (!others) return true;
  if (up_inf && lo_inf) return true;
  if (up_inf) x_upper = DNumber::plus_inf;
  if (lo_inf) x_lower = DNumber::minus_inf;
  if (verbosity_ > 0)
    std::printf("LA - try_range_implications, bounds on %d: lower: %s, upper: %s\n", x, x_lower.to_str().c_str(),
                x_upper.to_str().c_str());
  const DNumber cur_l = var_bounds_[x].lower();
  const DNumber cur_u = var_bounds_[x].upper();
  for (int d : ids) {
    RangeConstraint& rd = record(d);
    if (!candidate_for_deduction(rd)) continue;
    const DNumber v = rd.bound;
    bool implied = false, conflict = false;
    int reason_kind = rd.kind;
    int contradicted = 0;
    bool contradicted_lower = false;
    switch (rd.kind) {
      case RangeConstraint::LOWER:
        implied = cmp(x_lower, v, true) >= 0;
        conflict = implied && cmp(v, cur_u, true) > 0;
        if (conflict) contradicted = var_bounds_[x].get_upper_constraint_index();
        break;
      case RangeConstraint::UPPER:
        implied = cmp(x_upper, v, true) <= 0;
        conflict = implied && cmp(v, cur_l, true) < 0;
        if (conflict) {
          contradicted = var_bounds_[x].get_lower_constraint_index();
          contradicted_lower = true;
        }
        break;
      case RangeConstraint::EQUAL:
        if (proofs_enabled_) break;
        implied = cmp(x_upper, v, true) == 0 && cmp(x_lower, v, true) == 0;
        conflict = implied && (cmp(v, cur_l, true) < 0 || cmp(v, cur_u, true) > 0);
        if (conflict) {
          contradicted_lower = cmp(v, cur_l, true) < 0;
          contradicted = contradicted_lower ? var_bounds_[x].get_lower_constraint_index()
                                            : var_bounds_[x].get_upper_constraint_index();
        }
        break;
      default:
        if (proofs_enabled_) break;
        if (cmp(x_lower, v, true) > 0 && cmp(x_lower, cur_l, true) <= 0) {
          implied = true;
          reason_kind = RangeConstraint::LOWER;
        } else if (cmp(x_upper, v, true) < 0 && cmp(x_upper, cur_u, true) >= 0) {
          implied = true;
          reason_kind = RangeConstraint::UPPER;
        }
    }
    if (!implied) continue;
    if (conflict) {
      proof::Proof* p = nullptr;
      build_range_implication_reason(row, reason_kind, &conflict_, proofs_enabled_ ? &p : nullptr);
      conflict_.push_back(contradicted);
      if (verbosity_ > 0)
        std::printf(
            "LA - try_range_implications found a conflict: %d is implied by equation %s, but is inconsistent with "
            "this state\n",
            d, row.to_str(true).c_str());
      inconsistent_ = true;
      // The check fails with a proof: the row's bounds against the one they
      // contradict.
      if (proofs_enabled_)
        set_conflict_proof(
            new LaComb(nullptr, p, nullptr, get_or_create_hyp_proof(contradicted, contradicted_lower), 0, 0, 0));
      return false;
    }
    std::size_t slot = num_implications_;
    if (slot >= implications_.size()) implications_.emplace_back();
    implications_[slot].first = d;
    implications_[slot].second.level = constraint_stack_.size();
    proof::Proof* p = nullptr;
    build_range_implication_reason(row, reason_kind, &implications_[slot].second.reason,
                                   proofs_enabled_ ? &p : nullptr);
    ++num_implications_;
    rd.implied = 1;
    if (verbosity_ > 0) {
      std::printf("LA - try_range_implications, constraint %d is implied by: ", d);
      for (int r : implications_[slot].second.reason) std::printf("%d ", r);
      std::printf("\nEquation used: %s\n", row.to_str(true).c_str());
      std::printf("cur_l: %s, cur_u: %s, x_lower: %s, x_upper: %s\n", cur_l.to_str().c_str(),
                  cur_u.to_str().c_str(), x_lower.to_str().c_str(), x_upper.to_str().c_str());
    }
    if (proofs_enabled_) implication_proofs_.emplace_back(d, new LaCombImp(d, 0, p));
  }
  return true;
}

}  // namespace zolv::la
