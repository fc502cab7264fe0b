// The interval floating-point solver: atoms prepared (constant conversions
// folded, terms the interval engine cannot narrow refused), then per full
// check a depth-first search over intervals under each assignment of the
// rounding-mode variables. Propagation is the interval engine run to a fixed
// point; a point is accepted only after exact evaluation of every literal,
// and a conflict is the set of all assumed literals, which is sound because
// the search covered every value.
#include "zolv/theory/fp/fpacdclsolver.h"

#include <algorithm>
#include <memory>
#include <string>

#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/fp/fpintervaldeduction.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/theory/fp/fpvalueinterval.h"

namespace zolv {
namespace fp {

namespace {

bool is_fp_sort(const TermManager* tm, const Term* t)
{
  return tm->is_fp_type(t->get_symbol()->get_output_type(), nullptr, nullptr);
}

bool is_rm_sort(const TermManager* tm, const Term* t) { return tm->is_fprounding_type(t->get_symbol()->get_output_type()); }

bool is_fp_var(const TermManager* tm, const Term* t)
{
  return t->get_arity() == 0 && is_fp_sort(tm, t) && !tm->is_number(t->get_symbol(), nullptr) &&
         tm->is_constant(t->get_symbol());
}

bool is_rm_var(const TermManager* tm, const Term* t)
{
  return t->get_arity() == 0 && is_rm_sort(tm, t) && !is_concrete_rounding(tm, t) && tm->is_constant(t->get_symbol());
}

int concrete_mode(const TermManager* tm, const Term* t)
{
  const Symbol* s = t->get_symbol();
  if (tm->is_fprounding_even(s)) return IEEEFloat::RM_NEAREST_EVEN;
  if (tm->is_fprounding_zero(s)) return IEEEFloat::RM_TOWARD_ZERO;
  if (tm->is_fprounding_plus_inf(s)) return IEEEFloat::RM_TOWARD_POSITIVE;
  if (tm->is_fprounding_minus_inf(s)) return IEEEFloat::RM_TOWARD_NEGATIVE;
  if (tm->is_fprounding_away(s)) return IEEEFloat::RM_NEAREST_AWAY;
  return -1;
}

const Term* mode_constant(TermManager* tm, int m)
{
  switch (m) {
    case IEEEFloat::RM_NEAREST_EVEN: return tm->make_fprounding_even();
    case IEEEFloat::RM_TOWARD_ZERO: return tm->make_fprounding_zero();
    case IEEEFloat::RM_TOWARD_POSITIVE: return tm->make_fprounding_plus_inf();
    case IEEEFloat::RM_NEAREST_AWAY: return tm->make_fprounding_away();
    default: return tm->make_fprounding_minus_inf();
  }
}

// The leaves of t: floating-point variables and rounding-mode variables.
void collect_vars(const TermManager* tm, const Term* t, std::vector<const Term*>& fp_vars,
                  std::vector<const Term*>& rm_vars)
{
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (is_fp_var(tm, u))
      fp_vars.push_back(u);
    else if (is_rm_var(tm, u))
      rm_vars.push_back(u);
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
}

void sort_unique(std::vector<const Term*>& v)
{
  std::sort(v.begin(), v.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// Evaluation folds constants through the manager's simplifier; a manager
// without one borrows the solver's for the call.
class FpAcdclSolver::SimplifierScope {
 public:
  explicit SimplifierScope(FpAcdclSolver* s) : d_mgr(s->d_mgr), d_set(!s->d_mgr->get_simplifier())
  {
    if (!d_set) return;
    if (!s->d_simplifier) s->d_simplifier.reset(new StdTermSimplifier(s->d_mgr));
    d_mgr->set_simplifier(s->d_simplifier.get());
  }
  ~SimplifierScope()
  {
    if (d_set) d_mgr->set_simplifier(nullptr);
  }
  SimplifierScope(const SimplifierScope&) = delete;
  SimplifierScope& operator=(const SimplifierScope&) = delete;

 private:
  TermManager* d_mgr;
  bool d_set;
};

FpAcdclSolver::FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* tm, std::uint64_t conflict_budget)
    : TheorySolver(tm), d_config(config), d_budget(conflict_budget)
{
}

FpAcdclSolver::~FpAcdclSolver() = default;

bool FpAcdclSolver::should_handle(const Term* atom) const
{
  switch (d_mgr->get_tag(atom->get_symbol())) {
    case SymbolTag::FP_EQ:
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
    case SymbolTag::FP_ISNAN:
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL: return true;
    case SymbolTag::EQ: {
      if (atom->get_arity() != 2) return false;
      return is_fp_sort(d_mgr, atom->get_child(0)) || is_rm_sort(d_mgr, atom->get_child(0));
    }
    default: return false;
  }
}

// The atom as the interval engine sees it: conversions of constant words
// folded into numerals. Raises "unimplemented" for anything the engine
// would treat as a free variable although it is not one.
const Term* FpAcdclSolver::prepare(const Term* atom)
{
  SimplifierScope scope(this);
  hsh::HashMap<const Term*, const Term*> done;
  std::vector<std::pair<const Term*, bool>> stack{{atom, false}};
  std::vector<const Term*> args;
  auto refuse = [](const Term* t) {
    throw error("unimplemented: the interval floating-point solver does not handle ") << t->to_shallow_str();
  };
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (done.find(t) != done.end()) continue;
    const auto tag = d_mgr->get_tag(t->get_symbol());
    if (t->get_arity() == 0) {
      const bool ok = (is_fp_sort(d_mgr, t) && (d_mgr->is_number(t->get_symbol(), nullptr) || is_fp_var(d_mgr, t))) ||
                      (is_rm_sort(d_mgr, t) && (is_concrete_rounding(d_mgr, t) || is_rm_var(d_mgr, t)));
      if (!ok) refuse(t);
      done[t] = t;
      continue;
    }
    switch (tag) {
      case SymbolTag::FP_FROM_SBV:
      case SymbolTag::FP_FROM_UBV:
      case SymbolTag::FP_FROM_IEEEBV: {
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
          const Term* c = t->get_child(i);
          if (!(d_mgr->is_number(c->get_symbol(), nullptr) || is_concrete_rounding(d_mgr, c))) refuse(t);
        }
        const hsh::HashMap<const Term*, IEEEFloat> none;
        const Term* v = evaluate_with_model(d_mgr, none, t);
        if (!v || !d_mgr->is_number(v->get_symbol(), nullptr)) refuse(t);
        done[t] = v;
        continue;
      }
      case SymbolTag::FP_ADD:
      case SymbolTag::FP_SUB:
      case SymbolTag::FP_MUL:
      case SymbolTag::FP_DIV:
      case SymbolTag::FP_NEG:
      case SymbolTag::FP_CAST:
        if (t == atom) refuse(t);
        break;
      case SymbolTag::FP_EQ:
      case SymbolTag::FP_LT:
      case SymbolTag::FP_LE:
      case SymbolTag::FP_ISNAN:
      case SymbolTag::FP_ISINF:
      case SymbolTag::FP_ISZERO:
      case SymbolTag::FP_ISSUBNORMAL:
      case SymbolTag::EQ:
        if (t != atom) refuse(t);
        break;
      default: refuse(t);
    }
    if (!expanded) {
      stack.push_back({t, true});
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back({t->get_child(i), false});
      continue;
    }
    args.clear();
    bool same = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      const Term* c = done[t->get_child(i)];
      same = same && c == t->get_child(i);
      args.push_back(c);
    }
    done[t] = same ? t : d_mgr->make_term(t->get_symbol(), args);
  }
  return done[atom];
}

std::pair<bool, bool> FpAcdclSolver::tell_atom(const Term* atom)
{
  if (!should_handle(atom)) return {false, false};
  const Configuration* general = d_config->parent ? d_config->parent->parent : nullptr;
  if (general && general->proof_generation) throw error("can't produce proofs");
  auto it = d_atoms.find(atom);
  if (it != d_atoms.end()) {
    ++it->second.told;
    return {true, true};
  }
  AtomInfo info;
  if (d_mgr->get_tag(atom->get_symbol()) == SymbolTag::EQ && is_rm_sort(d_mgr, atom->get_child(0))) {
    for (int i = 0; i < 2; ++i) {
      const Term* c = atom->get_child(i);
      if (!(is_concrete_rounding(d_mgr, c) || is_rm_var(d_mgr, c)))
        throw error("unimplemented: the interval floating-point solver does not handle ") << c->to_shallow_str();
    }
  } else {
    info.work = prepare(atom);
  }
  info.told = 1;
  d_atoms[atom] = info;
  return {true, true};
}

// Counted, so that an atom told twice stays known until both retract it.
void FpAcdclSolver::retract_atom(const Term* atom)
{
  auto it = d_atoms.find(atom);
  if (it == d_atoms.end()) return;
  if (--it->second.told <= 0) d_atoms.erase(atom);
}

void FpAcdclSolver::new_decision_level() { d_level_marks.push_back(d_assumed.size()); }

void FpAcdclSolver::cancel_until(int level)
{
  while (static_cast<std::size_t>(level) < d_level_marks.size()) {
    d_assumed.resize(d_level_marks.back());
    d_level_marks.pop_back();
  }
}

bool FpAcdclSolver::assume(TheoryLit lit)
{
  if (d_atoms.find(lit.atom()) == d_atoms.end()) return true;
  d_assumed.push_back(lit);
  return true;
}

bool FpAcdclSolver::assume(TheoryEq*)
{
  throw error("unimplemented: interface equalities of floating-point sort in the interval solver");
}

void FpAcdclSolver::notify_interface_term(const Term* t)
{
  throw error("unimplemented: interface terms of floating-point sort in the interval solver: ") << t->to_shallow_str();
}

bool FpAcdclSolver::is_alien(const Term* t) { return fp::is_alien(d_mgr, t); }

void FpAcdclSolver::poll()
{
  if ((d_check_conflicts & 63) == 1) {
    if (const TerminationTest* test = get_termination_test()) (*test)();
  }
  if (d_check_conflicts > d_budget)
    throw error("fp: the interval search gave up after ") << std::to_string(d_budget) << " conflicts";
}

int FpAcdclSolver::rounding_value(const Term* t, const std::vector<const Term*>& rm_vars,
                                  const std::vector<IEEEFloat::rounding_mode>& modes) const
{
  const int c = concrete_mode(d_mgr, t);
  if (c >= 0) return c;
  for (std::size_t i = 0; i < rm_vars.size(); ++i)
    if (rm_vars[i] == t) return modes[i];
  return -1;
}

bool FpAcdclSolver::holds_at_point(const std::vector<TheoryLit>& lits, const hsh::HashMap<const Term*, IEEEFloat>& point,
                                   const std::vector<const Term*>& rm_vars,
                                   const std::vector<IEEEFloat::rounding_mode>& modes)
{
  SimplifierScope scope(this);
  std::vector<const Term*> to;
  for (IEEEFloat::rounding_mode m : modes) to.push_back(mode_constant(d_mgr, m));
  for (TheoryLit l : lits) {
    const Term* t = rm_vars.empty() ? l.atom() : d_mgr->substitute(l.atom(), rm_vars, to);
    // Fixed modes may fold the atom to a truth value on their own.
    const bool folded = t == d_mgr->make_true() || t == d_mgr->make_false();
    const Term* v = folded ? t : evaluate_with_model(d_mgr, point, t);
    if (!v || (v != d_mgr->make_true() && v != d_mgr->make_false()))
      throw error("fp: cannot evaluate ") << l.atom()->to_shallow_str();
    if ((v == d_mgr->make_true()) == l.is_negated()) return false;
  }
  return true;
}

// Depth first over splits of the variables' intervals; true with d_model
// set, false when every branch ends in a conflict.
bool FpAcdclSolver::search(const std::vector<TheoryLit>& lits, const std::vector<const Term*>& vars,
                           const std::vector<const Term*>& rm_vars, const std::vector<IEEEFloat::rounding_mode>& modes)
{
  FpIntervalDomain dom(d_mgr);
  FpBoundsTrail trail(dom);
  // The pool does not destroy its cells: every bound goes back through the
  // trail on each way out, exceptions included.
  struct Unwind {
    FpBoundsTrail& t;
    ~Unwind()
    {
      while (!t.bounds.empty()) t.pop_bound();
    }
  } unwind{trail};
  FpIntervalDeductionManager ded(d_logger, dom, -1);
  for (std::size_t i = 0; i < rm_vars.size(); ++i) ded.set_rounding_value(rm_vars[i], modes[i]);
  std::vector<std::unique_ptr<FpTLitConstraint>> constraints;
  for (TheoryLit l : lits) constraints.emplace_back(new FpTLitConstraint(l));
  for (const Term* v : vars) trail.get_interval(v);

  struct Level {
    std::size_t mark;
    bool alt_lower;
    const Term* var;
    IEEEFloat alt;
    bool flipped;
  };
  std::vector<Level> levels;

  auto propagate = [&]() -> bool {
    // The engine may narrow slowly (one ulp per round on some cycles):
    // stopping early only leaves more to split.
    for (int round = 0; round < 16; ++round) {
      const std::size_t before = trail.changed.size();
      for (const auto& c : constraints) {
        ++d_stats.propagations;
        // Cycles such as x < y < x narrow one value per round: the work,
        // not only the conflicts, is bounded.
        if (++d_check_propagations > 50 * d_budget)
          throw error("fp: the interval search gave up after ") << std::to_string(d_check_propagations)
                                                                 << " propagation calls";
        std::vector<FpBoundElement*> out;
        if (!ded.deduce(trail, c.get(), out)) return false;
        for (std::size_t k = 0; k < out.size(); ++k) {
          trail.push_bound(out[k]);
          if (trail.conflict) {
            for (std::size_t j = k + 1; j < out.size(); ++j) dom.release_FpBoundElement(out[j]);
            return false;
          }
        }
      }
      if (trail.changed.size() == before) break;
    }
    return true;
  };
  auto backtrack = [&]() -> bool {
    // A conflict before any decision is the answer, not a search step.
    if (levels.empty()) return false;
    ++d_stats.conflicts;
    ++d_check_conflicts;
    poll();
    while (!levels.empty()) {
      Level& l = levels.back();
      while (trail.bounds.size() > l.mark) trail.pop_bound();
      if (!l.flipped) {
        l.flipped = true;
        trail.push_bound(dom.new_FpBoundElement(l.alt_lower, l.var, l.alt));
        return true;
      }
      levels.pop_back();
    }
    return false;
  };

  for (;;) {
    if (trail.conflict || !propagate()) {
      if (!backtrack()) return false;
      continue;
    }
    const Term* pick = nullptr;
    for (const Term* v : vars) {
      if (!trail.get_interval(v).singleton()) {
        pick = v;
        break;
      }
    }
    if (!pick) {
      hsh::HashMap<const Term*, IEEEFloat> point;
      for (const Term* v : vars) point[v] = trail.get_interval(v).get_lower();
      if (holds_at_point(lits, point, rm_vars, modes)) {
        d_model = point;
        return true;
      }
      if (!backtrack()) return false;
      continue;
    }
    // NaN first off, then the infinities, then halves: each branch and its
    // alternative split the interval in two non-empty parts.
    const FpValueInterval& iv = trail.get_interval(pick);
    const IEEEFloat lo = iv.get_lower(), hi = iv.get_upper();
    const IEEEFloat::format& f = iv.get_format();
    bool lower;
    IEEEFloat val, alt;
    if (lo.is_nan()) {
      lower = true;
      val = IEEEFloat::minus_inf(f);
      alt = lo;
    } else if (lo.is_inf() && lo.get_sign()) {
      lower = true;
      val = lo;
      val.packed_next(true);
      alt = lo;
    } else if (hi.is_inf() && !hi.get_sign()) {
      lower = false;
      val = hi;
      val.packed_next(false);
      alt = hi;
    } else {
      lower = false;
      IEEEFloat next = lo;
      next.packed_next(true);
      val = lo;
      if (!packed_eq(next, hi)) {
        try {
          val = utils::pick_mid_packed(lo, hi);
        } catch (const Exception&) {
          val = lo;
        }
        if (!packed_le(lo, val) || !packed_lt(val, hi)) val = lo;
      }
      alt = val;
      alt.packed_next(true);
    }
    ++d_stats.decisions;
    levels.push_back(Level{trail.bounds.size(), !lower, pick, alt, false});
    trail.push_bound(dom.new_FpBoundElement(lower, pick, val));
  }
}

bool FpAcdclSolver::check(bool approx)
{
  if (approx) return true;
  if (d_have_answer && d_checked == d_assumed) return d_answer;
  ++d_stats.checks;
  d_have_answer = false;
  d_check_conflicts = 0;
  d_check_propagations = 0;
  d_model.clear();
  d_rm_model.clear();
  std::vector<TheoryLit> lits, rm_lits;
  std::vector<const Term*> vars, rm_vars;
  for (TheoryLit l : d_assumed) {
    const AtomInfo& info = d_atoms[l.atom()];
    if (info.work) {
      lits.push_back(TheoryLit(info.work, l.is_negated()));
      collect_vars(d_mgr, info.work, vars, rm_vars);
    } else {
      rm_lits.push_back(l);
      collect_vars(d_mgr, l.atom(), vars, rm_vars);
    }
  }
  sort_unique(vars);
  sort_unique(rm_vars);
  if (rm_vars.size() > 8) throw error("unimplemented: more than 8 rounding-mode variables in the interval solver");
  std::vector<IEEEFloat::rounding_mode> modes(rm_vars.size(), IEEEFloat::RM_NEAREST_EVEN);
  bool sat = false;
  // Every assignment of the five modes, as the digits of code in base 5.
  std::uint64_t n = 1;
  for (std::size_t i = 0; i < rm_vars.size(); ++i) n *= 5;
  for (std::uint64_t code = 0; code < n && !sat; ++code) {
    for (std::size_t i = 0, c = code; i < rm_vars.size(); ++i, c /= 5) modes[i] = IEEEFloat::rounding_mode(c % 5);
    bool ok = true;
    for (TheoryLit l : rm_lits) {
      const bool eq = rounding_value(l.atom()->get_child(0), rm_vars, modes) ==
                      rounding_value(l.atom()->get_child(1), rm_vars, modes);
      if (eq == l.is_negated()) {
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    ++d_stats.mode_assignments;
    sat = search(lits, vars, rm_vars, modes);
    if (sat)
      for (std::size_t i = 0; i < rm_vars.size(); ++i) d_rm_model[rm_vars[i]] = modes[i];
  }
  d_checked = d_assumed;
  d_have_answer = true;
  d_answer = sat;
  d_conflict.clear();
  if (!sat) d_conflict = d_assumed;
  return sat;
}

void FpAcdclSolver::get_conflict(std::vector<TheoryLit>& out) { out = d_conflict; }

const Term* FpAcdclSolver::get_model_value(const Term* t)
{
  auto m = d_model.find(t);
  if (m != d_model.end()) {
    const IEEEFloat::format& f = m->second.get_format();
    return d_mgr->make_fp_bits_number(m->second.get_bits(), f.exponent_width, f.significand_width);
  }
  auto r = d_rm_model.find(t);
  if (r != d_rm_model.end()) return mode_constant(d_mgr, r->second);
  // A variable no assumed literal mentions is free: any value will do.
  if (is_fp_var(d_mgr, t)) {
    const IEEEFloat z = IEEEFloat::zero(term_format(d_mgr, t));
    return d_mgr->make_fp_bits_number(z.get_bits(), z.get_format().exponent_width, z.get_format().significand_width);
  }
  if (is_rm_var(d_mgr, t)) return mode_constant(d_mgr, IEEEFloat::RM_NEAREST_EVEN);
  if (t->get_arity() == 0) return nullptr;
  std::vector<const Term*> from, to;
  for (auto it = d_rm_model.begin(); it != d_rm_model.end(); ++it) {
    from.push_back(it->first);
    to.push_back(mode_constant(d_mgr, it->second));
  }
  SimplifierScope scope(this);
  const Term* u = from.empty() ? t : d_mgr->substitute(t, from, to);
  return evaluate_with_model(d_mgr, d_model, u);
}

bool FpAcdclSolver::equal_in_model(const Term* a, const Term* b)
{
  const Term* va = get_model_value(a);
  const Term* vb = get_model_value(b);
  return va && va == vb;
}

TheorySolver::Stats FpAcdclSolver::get_stats() const
{
  return {{"acdcl checks", std::to_string(d_stats.checks)},
          {"acdcl decisions", std::to_string(d_stats.decisions)},
          {"acdcl conflicts", std::to_string(d_stats.conflicts)},
          {"acdcl propagations", std::to_string(d_stats.propagations)},
          {"acdcl rounding assignments", std::to_string(d_stats.mode_assignments)}};
}

}  // namespace fp
}  // namespace zolv
