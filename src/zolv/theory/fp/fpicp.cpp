// The propagation engine: projection tables, the queue, the loop and the
// writers of narrowed intervals. The projections are in fpicp_proj.cpp.
#include "zolv/theory/fp/fpicp.h"

#include <new>

#include "zolv/terms/termvisitor.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/utils/sort.h"

namespace zolv {
namespace fp {

// Gathers the projections of the floating-point operations below an atom into the d_op_projs list
// kept under the atom's positive literal. init_propagation runs it once per atom, with d_base
// already set, because the visit also creates intervals in the current base element.
class FpIcp::ProjVisitor : public TermVisitorCallback {
 public:
  ProjVisitor(FpIcp* icp, TheoryLit pos, bool with_inverse) : d_icp(icp), d_pos(pos), d_inverse(with_inverse) {}

  int visit(const Term* t, bool preorder) override
  {
    // Work is done on the way down only. The second visit of a term adds nothing, so an operation
    // gets one set of projections per walk.
    if (!preorder) return TV_PROCESS;
    TermManager* mgr = d_icp->d_mgr;
    if (fp::is_terminal(mgr, t)) return TV_SKIP;
    std::vector<ProjConstr*>& out = d_icp->d_op_projs[d_pos];
    auto add = [&](Projection p, const Term* op1, const Term* op2, const Term* rm, bool inv) {
      out.push_back(d_icp->new_ProjConstr(p, t, op1, op2, rm, d_pos, inv));
    };
    // For the four binary operations child 0 is the rounding mode and children 1 and 2 are the
    // operands. The inverse projections get the same operand order as the direct one, so which
    // operand is narrowed depends on the projection function, not on the data.
    auto binary = [&](Projection direct, Projection inv1, Projection inv2) {
      const Term* rm = t->get_child(0);
      const Term* a = t->get_child(1);
      const Term* b = t->get_child(2);
      add(direct, a, b, rm, false);
      if (d_inverse) {
        add(inv1, a, b, rm, true);
        add(inv2, a, b, rm, true);
      }
      d_icp->get_base_interval(t);
      d_icp->get_base_interval(a);
      d_icp->get_base_interval(b);
    };
    switch (mgr->get_tag(t->get_symbol())) {
      case SymbolTag::FP_NEG:
        add(&FpIcp::proj_neg_direct, t->get_child(0), nullptr, nullptr, false);
        if (d_inverse) add(&FpIcp::proj_neg_inv, t->get_child(0), nullptr, nullptr, true);
        d_icp->get_base_interval(t);
        d_icp->get_base_interval(t->get_child(0));
        break;
      case SymbolTag::FP_ADD: binary(&FpIcp::proj_add_direct, &FpIcp::proj_add_inv1, &FpIcp::proj_add_inv2); break;
      case SymbolTag::FP_SUB: binary(&FpIcp::proj_sub_direct, &FpIcp::proj_sub_inv1, &FpIcp::proj_sub_inv2); break;
      case SymbolTag::FP_MUL: binary(&FpIcp::proj_mul_direct, &FpIcp::proj_mul_inv1, &FpIcp::proj_mul_inv2); break;
      case SymbolTag::FP_DIV: binary(&FpIcp::proj_div_direct, &FpIcp::proj_div_inv1, &FpIcp::proj_div_inv2); break;
      case SymbolTag::FP_CAST:
        add(&FpIcp::proj_cast_direct, t->get_child(1), nullptr, t->get_child(0), false);
        if (d_inverse) add(&FpIcp::proj_cast_inv, t->get_child(1), nullptr, t->get_child(0), true);
        d_icp->get_base_interval(t);
        d_icp->get_base_interval(t->get_child(1));
        break;
      default: break;
    }
    return TV_PROCESS;
  }

 private:
  FpIcp* d_icp;
  TheoryLit d_pos;
  bool d_inverse;
};

// The limit of -1 makes propagate accept a narrowing of one variable however often it repeats.
// d_base stays null until check_sat sets it, so nothing that reads an interval may run before
// that.
FpIcp::FpIcp(Logger* logger, FpIntervalDomain& dom, bool with_inverse, int reserved)
    : d_logger(logger),
      d_dom(dom),
      d_mgr(dom.get_manager()),
      d_with_inverse(with_inverse),
      d_reserved(reserved),
      d_base(nullptr),
      d_single_limit(-1),
      d_last_var(nullptr),
      d_chain(0),
      d_stats(&d_own_stats)
{
  d_constr_pool.d_next_chunk_size = 1024;
  d_constr_pool.d_growth = 1.0f;
  d_constr_pool.d_max_chunk_size = 0;
}

// ProjConstr is trivially destructible: freeing the chunks frees them all.
FpIcp::~FpIcp() = default;

// Changing the limit also forgets the running chain, so narrowings counted under the old limit do
// not count against the new one.
void FpIcp::set_single_propoagation_limit(int limit)
{
  d_single_limit = limit;
  d_chain = 0;
  d_last_var = nullptr;
}

void FpIcp::set_rounding_value(const Term* rm, IEEEFloat::rounding_mode mode) { d_roundings[rm] = mode; }

// Mode constants answer directly and are not recorded. A mode taken from d_roundings is noted in
// d_mode_reads when that set is given, so its holder learns which assigned modes a result rests
// on. For an unknown or null rm the lower and upper answers differ, and the conflict checks below
// use that difference to detect that the mode is not fixed.
IEEEFloat::rounding_mode FpIcp::get_rounding(const Term* rm, bool lower) const
{
  if (rm) {
    const Symbol* s = rm->get_symbol();
    if (d_mgr->is_fprounding_even(s)) return IEEEFloat::RM_NEAREST_EVEN;
    if (d_mgr->is_fprounding_zero(s)) return IEEEFloat::RM_TOWARD_ZERO;
    if (d_mgr->is_fprounding_plus_inf(s)) return IEEEFloat::RM_TOWARD_POSITIVE;
    if (d_mgr->is_fprounding_minus_inf(s)) return IEEEFloat::RM_TOWARD_NEGATIVE;
    if (d_mgr->is_fprounding_away(s)) return IEEEFloat::RM_NEAREST_AWAY;
    auto it = d_roundings.find(rm);
    if (it != d_roundings.end()) {
      if (d_mode_reads) d_mode_reads->insert(rm);
      return it->second;
    }
  }
  // Unknown: round each bound outward, which covers every mode.
  return lower ? IEEEFloat::RM_TOWARD_NEGATIVE : IEEEFloat::RM_TOWARD_POSITIVE;
}

// Null means init_propagation has not yet seen this literal. The two polarities have separate
// lists, since a negated relation narrows differently.
const std::vector<FpIcp::ProjConstr*>* FpIcp::get_lit_projs(TheoryLit lit) const
{
  auto it = d_lit_projs.find(lit);
  return it == d_lit_projs.end() ? nullptr : &it->second;
}

// Operations mean the same under either polarity, so the list is looked up under the positive
// literal, where init_propagation stores it.
const std::vector<FpIcp::ProjConstr*>* FpIcp::get_op_projs(const Term* atom) const
{
  auto it = d_op_projs.find(TheoryLit(atom, false));
  return it == d_op_projs.end() ? nullptr : &it->second;
}

// Cells are not handed back one by one here, so the pointers cached in the projection lists stay
// valid as long as the engine does.
FpIcp::ProjConstr* FpIcp::new_ProjConstr(Projection p, const Term* result, const Term* op1, const Term* op2,
                                         const Term* rounding, TheoryLit lit, bool inverse)
{
  void* cell = d_constr_pool.allocate();
  return new (cell) ProjConstr{p, ProjData{result, op1, op2, rounding}, lit, inverse};
}

// Orders direct before inverse, then projections with a result before relational ones, then by
// term id. The two inverse projections of one operation compare as equal, so their mutual order is
// left to the sort. A relational entry must have a non-null op1.
bool FpIcp::ProjConstr_lt(const ProjConstr* a, const ProjConstr* b)
{
  if (a->inverse != b->inverse) return !a->inverse;
  const bool ra = a->data.result != nullptr, rb = b->data.result != nullptr;
  if (ra != rb) return ra;
  if (ra) return a->data.result->get_id() < b->data.result->get_id();
  return a->data.op1->get_id() < b->data.op1->get_id();
}

// A term without an interval gets its initial one stored in the base element itself, so even a
// read can add entries to the element passed to check_sat.
FpValueInterval& FpIcp::get_base_interval(const Term* t)
{
  FpValueInterval& i = d_base->intervals[t];
  if (!i.is_set()) i.init(d_mgr, t);
  return i;
}

// Projections read through here, so each sees what earlier ones in the same run narrowed, while
// the bounds already in the base element stay untouched.
FpValueInterval& FpIcp::domain(const Term* t)
{
  auto it = d_narrowed.find(t);
  if (it != d_narrowed.end()) return it->second;
  return get_base_interval(t);
}

namespace {

// The narrowed copy of t's interval, made from the base on first write.
FpValueInterval& narrowed_entry(hsh::HashMap<const Term*, FpValueInterval>& narrowed, FpIcp& icp, const Term* t)
{
  auto it = narrowed.find(t);
  if (it != narrowed.end()) return it->second;
  const FpValueInterval& b = icp.get_base_interval(t);
  FpValueInterval& n = narrowed[t];
  // Both bounds are copied at once, so a caller that then writes only one of them leaves the other
  // at its base value.
  n.init(b.get_format());
  n.lower_top() = b.get_lower();
  n.upper_top() = b.get_upper();
  return n;
}

}  // namespace

void FpIcp::set_lower(const Term* t, const IEEEFloat& v) { narrowed_entry(d_narrowed, *this, t).lower_top() = v; }

void FpIcp::set_upper(const Term* t, const IEEEFloat& v) { narrowed_entry(d_narrowed, *this, t).upper_top() = v; }

// Emptiness is stored as crossed bounds: the upper bound is plus zero and the lower is its
// neighbouring value. propagate then finds the conflict with is_empty, without a separate flag.
void FpIcp::set_empty(const Term* t)
{
  FpValueInterval& n = narrowed_entry(d_narrowed, *this, t);
  const IEEEFloat::format f = term_format(d_mgr, t);
  IEEEFloat m = IEEEFloat::zero(f);
  m.next_representable(true);
  n.upper_top() = IEEEFloat::zero(f);
  n.lower_top() = m;
}

// NaN sits at the low end of an interval. Excluding it therefore only moves a NaN lower bound up
// to minus infinity, and an upper bound is not touched.
void FpIcp::set_nan(const Term* t, bool nan)
{
  FpValueInterval& n = narrowed_entry(d_narrowed, *this, t);
  const IEEEFloat::format f = n.get_format();
  if (nan) {
    n.lower_top() = IEEEFloat::nan(f);
    n.upper_top() = IEEEFloat::nan(f);
  } else if (n.get_lower().is_nan()) {
    n.lower_top() = IEEEFloat::minus_inf(f);
  }
}

// Returns t when the interval was changed, including to empty, and null when it already was
// exactly this value. The null matters: reporting a change each time would keep propagate from
// reaching a fixpoint.
const Term* FpIcp::check_set_special(const Term* t, specialval v)
{
  FpValueInterval& i = domain(t);
  const IEEEFloat::format f = i.get_format();
  IEEEFloat s;
  switch (v) {
    case SPECIAL_NAN: s = IEEEFloat::nan(f); break;
    case SPECIAL_PLUS_INF: s = IEEEFloat::plus_inf(f); break;
    case SPECIAL_MINUS_INF: s = IEEEFloat::minus_inf(f); break;
    case SPECIAL_PLUS_ZERO: s = IEEEFloat::zero(f); break;
    default:
      s = IEEEFloat::zero(f);
      s.set_sign(true);
  }
  if (packed_le(i.get_lower(), s) && packed_le(s, i.get_upper())) {
    if (i.is_set() && i.singleton()) return nullptr;
    set_lower(t, s);
    set_upper(t, s);
    return t;
  }
  set_empty(t);
  return t;
}

namespace {

// The result replaces a, so the caller puts the rounding mode on a beforehand.
void apply(FpIcp::operation op, IEEEFloat& a, const IEEEFloat& b)
{
  switch (op) {
    case FpIcp::OP_ADD: a += b; break;
    case FpIcp::OP_SUB: a -= b; break;
    case FpIcp::OP_MUL: a *= b; break;
    default: a /= b;
  }
}

}  // namespace

// Acts only when both operands are single values, by computing the result and comparing it with
// the interval of the result term. For 1 + 2 the sum is 3: a result in [4, 10] is emptied, while
// [0, 10] becomes [3, 3] if narrow is set and is left alone otherwise. Null means that nothing
// changed, not that the constraint holds.
const Term* FpIcp::check_op_conflict(operation op, const Term* t, const ProjData& d, bool narrow)
{
  const FpValueInterval& Y = domain(d.op1);
  const FpValueInterval& Z = domain(d.op2);
  if (!Y.singleton() || !Z.singleton()) return nullptr;
  IEEEFloat s = Y.get_lower();
  // A NaN operand gives NaN under every mode.
  if (!s.is_nan() && !Z.get_lower().is_nan()) {
    const IEEEFloat::rounding_mode m = get_rounding(d.rounding, true);
    // Differing answers mean the mode is unknown. The operation could then round to more than one
    // value, so no single result may be imposed.
    if (m != get_rounding(d.rounding, false)) return nullptr;
    s.set_rounding_mode(m);
  }
  apply(op, s, Z.get_lower());
  const FpValueInterval& X = domain(d.result);
  if (!packed_le(X.get_lower(), s)) {
    set_empty(t);
    return t;
  }
  if (packed_le(s, X.get_upper())) {
    if (!narrow || X.singleton()) return nullptr;
    set_lower(t, s);
    set_upper(t, s);
    return t;
  }
  set_empty(t);
  return t;
}

const Term* FpIcp::check_cast_conflict(const Term* t, const ProjData& d, bool narrow)
{
  const FpValueInterval& Y = domain(d.op1);
  if (!Y.singleton()) return nullptr;
  const IEEEFloat::rounding_mode m = get_rounding(d.rounding, true);
  if (m != get_rounding(d.rounding, false)) return nullptr;
  const FpValueInterval& X = domain(d.result);
  IEEEFloat s = Y.get_lower();
  // The mode must be set before the format changes, because the change of format is the step that
  // rounds.
  s.set_rounding_mode(m);
  s.set_format(X.get_format());
  if (!packed_le(X.get_lower(), s)) {
    set_empty(t);
    return t;
  }
  if (packed_le(s, X.get_upper())) {
    if (!narrow || X.singleton()) return nullptr;
    set_lower(t, s);
    set_upper(t, s);
    return t;
  }
  set_empty(t);
  return t;
}

// Negation is exact, so no rounding mode is consulted and a single operand value always fixes the
// result.
const Term* FpIcp::check_neg_conflict(const Term* t, const ProjData& d, bool narrow)
{
  const FpValueInterval& Y = domain(d.op1);
  if (!Y.singleton()) return nullptr;
  IEEEFloat s = Y.get_lower();
  s.self_neg();
  const FpValueInterval& X = domain(d.result);
  if (packed_lt(s, X.get_lower()) || packed_lt(X.get_upper(), s)) {
    set_empty(t);
    return t;
  }
  if (narrow && !X.singleton()) {
    set_lower(t, s);
    set_upper(t, s);
    return t;
  }
  return nullptr;
}

// Builds the projection lists of the literal and its atom on first use, then refills the queue
// from them, dropping whatever an earlier run left there. The lists outlive the call, so a later
// call for the same literal only pays for the queue.
void FpIcp::init_propagation(TheoryLit lit)
{
  const Term* a = lit.atom();
  const TheoryLit pos(a, false);
  if (d_lit_projs.find(lit) == d_lit_projs.end()) {
    std::vector<ProjConstr*>& own = d_lit_projs[lit];
    const bool neg = lit.is_negated();
    Projection p1 = nullptr, p2 = nullptr;
    switch (d_mgr->get_tag(a->get_symbol())) {
      case SymbolTag::EQ:
        // Only floating-point equalities have intervals to narrow.
        if (d_mgr->is_fp_type(a->get_child(0)->get_symbol()->get_output_type(), nullptr, nullptr)) {
          p1 = neg ? &FpIcp::proj_eq_neg_arg1 : &FpIcp::proj_eq_arg1;
          p2 = neg ? &FpIcp::proj_eq_neg_arg2 : &FpIcp::proj_eq_arg2;
        }
        break;
      case SymbolTag::FP_EQ:
        p1 = neg ? &FpIcp::proj_fpeq_neg_arg1 : &FpIcp::proj_fpeq_arg1;
        p2 = neg ? &FpIcp::proj_fpeq_neg_arg2 : &FpIcp::proj_fpeq_arg2;
        break;
      case SymbolTag::FP_LT:
        p1 = neg ? &FpIcp::proj_lt_neg_arg1 : &FpIcp::proj_lt_arg1;
        p2 = neg ? &FpIcp::proj_lt_neg_arg2 : &FpIcp::proj_lt_arg2;
        break;
      case SymbolTag::FP_LE:
        p1 = neg ? &FpIcp::proj_le_neg_arg1 : &FpIcp::proj_le_arg1;
        p2 = neg ? &FpIcp::proj_le_neg_arg2 : &FpIcp::proj_le_arg2;
        break;
      case SymbolTag::FP_ISNAN: p1 = neg ? &FpIcp::proj_isnan_neg : &FpIcp::proj_isnan; break;
      case SymbolTag::FP_ISINF: p1 = neg ? &FpIcp::proj_isinf_neg : &FpIcp::proj_isinf; break;
      case SymbolTag::FP_ISZERO: p1 = neg ? &FpIcp::proj_iszero_neg : &FpIcp::proj_iszero; break;
      case SymbolTag::FP_ISSUBNORMAL: p1 = neg ? &FpIcp::proj_issubnormal_neg : &FpIcp::proj_issubnormal; break;
      default: break;  // no relational projections for any other atom
    }
    // Predicates on one argument leave p2 null, so y is null and child 1 is never asked for.
    // Relational entries have a null result, which is how the queue filter below tells them from
    // operations.
    if (p1) {
      const Term* x = a->get_child(0);
      const Term* y = p2 ? a->get_child(1) : nullptr;
      own.push_back(new_ProjConstr(p1, nullptr, x, y, nullptr, lit, false));
      if (p2) own.push_back(new_ProjConstr(p2, nullptr, x, y, nullptr, lit, false));
      get_base_interval(x);
      if (y) get_base_interval(y);
    }
  }
  // The operation projections are made once per atom, under its positive
  // literal, whichever literal comes first.
  if (d_op_projs.find(pos) == d_op_projs.end()) {
    // Creates the entry before the walk, so an atom without any operation is still marked as done
    // and is not walked again.
    d_op_projs[pos];
    ProjVisitor cb(this, pos, d_with_inverse);
    TermVisitor<ProjVisitor> v(&cb);
    v.marks = &d_mgr->shared_marks;
    v.visit(a, true);
    std::vector<ProjConstr*>& list = d_op_projs[pos];
    zolv::sort(list, [](const ProjConstr* a, const ProjConstr* b) { return ProjConstr_lt(a, b); });
  }
  // The queue runs in three stages: direct operations carry operand intervals up to their results,
  // the relation then narrows its arguments, and the inverse projections push that back down to
  // the operands.
  d_queue.clear();
  const std::vector<ProjConstr*>& ops = d_op_projs[pos];
  for (ProjConstr* p : ops)
    if (p->data.result && !p->inverse) d_queue.push_back(p);
  for (ProjConstr* p : d_lit_projs[lit])
    if (!p->data.result && !p->inverse) d_queue.push_back(p);
  for (ProjConstr* p : ops)
    if (p->inverse) d_queue.push_back(p);
}

// A terminal counts as a variable unless it is an interpreted constant, so a terminal with
// arguments is one too.
bool FpIcp::is_variable(const Term* t) const
{
  if (!fp::is_terminal(d_mgr, t)) return false;
  return !(t->get_arity() == 0 && d_mgr->is_interpreted(t->get_symbol()));
}

// Applies the queue in order until a whole pass changes nothing or the passes run out, with 0
// meaning no bound on them. False means some interval became empty. With single set it stops at
// the first accepted narrowing of a variable, and narrowings of inner operations do not stop it.
// The queue survives a normal end but is cleared on a conflict or a single deduction.
bool FpIcp::propagate(int passes, bool single)
{
  if (d_logger)
    (*d_logger)("FPACDCL") << loglevel(3) << "------------------ BEGIN PROPAGATION -------------" << endlog;
  for (int done = 0; passes == 0 || done < passes; ++done) {
    if (d_queue.empty()) return true;
    bool changed = false;
    // Read in place: a pass costs one application per queued constraint.
    for (std::size_t i = 0; i < d_queue.size(); ++i) {
      const ProjConstr* c = d_queue[i];
      ++d_stats->attempts;
      const Term* t = (this->*(c->proj))(c->data);
      if (!t) continue;
      changed = true;
      ++d_stats->propagations;
      const FpValueInterval& it = domain(t);
      if (it.is_empty()) {
        d_queue.clear();
        d_last_var = nullptr;
        d_chain = 0;
        return false;
      }
      if (single && is_variable(t)) {
        // The chain counts consecutive narrowings of one variable and carries over between calls.
        // With a limit of 2, the first three on x give 0, 1 and 2 and are accepted; the fourth
        // gives 3 and is refused.
        if (t == d_last_var)
          ++d_chain;
        else
          d_chain = 0;
        d_last_var = t;
        if (d_single_limit <= 0 || d_single_limit >= d_chain) {
          d_queue.clear();
          return true;
        }
        if (d_logger)
          (*d_logger)("FPACDCL") << loglevel(3) << "Not deducing " << t->to_shallow_str()
                                 << " because detected chain of size " << d_chain << " (limit is " << d_single_limit
                                 << ")" << endlog;
        // Refusing drops all narrowing of t from this run, so domain falls back to its base
        // interval.
        d_narrowed.erase(t);
      }
    }
    if (!changed) return true;
  }
  return true;
}

// Judges one bound against the element, ignoring d_narrowed. With x in [1, 5], x >= 0 is true, x
// >= 6 is false and x >= 3 is undecided. A term without an interval gives true, so callers deduce
// nothing from a constraint that mentions it.
void FpIcp::bound_of(const FpValueElement& elem, const FpBoundElement& b, lbool& value) const
{
  auto it = elem.intervals.find(b.term());
  if (it == elem.intervals.end() || !it->second.is_set()) {
    value = l_True;
    return;
  }
  const FpValueInterval& i = it->second;
  if (b.is_lower()) {
    if (packed_lt(i.get_upper(), b.value))
      value = l_False;
    else if (packed_le(b.value, i.get_lower()))
      value = l_True;
    else
      value = l_Undef;
  } else {
    if (packed_lt(b.value, i.get_lower()))
      value = l_False;
    else if (packed_le(i.get_upper(), b.value))
      value = l_True;
    else
      value = l_Undef;
  }
}

// A theory literal goes through propagation. A bounds constraint is a disjunction: a true bound or
// two undecided ones yield nothing, all false is a conflict, and a lone undecided one is imposed.
// With x in [0, 5], the clause x <= -1 or x >= 3 narrows x to [3, 5]. Results are left in
// d_narrowed for the caller to read through domain. c must not be null, and elem must stay alive
// while d_base points to it.
bool FpIcp::check_sat(FpValueElement& elem, const FpConstraint* c, int passes, bool single)
{
  // The narrowed intervals are copies made from the previous base, so they must go before another
  // element takes its place.
  d_narrowed.clear();
  d_base = &elem;
  const FpBoundsConstraint* bc = dynamic_cast<const FpBoundsConstraint*>(c);
  if (!bc) {
    init_propagation(static_cast<const FpTLitConstraint*>(c)->lit);
    return propagate(passes, single);
  }
  const FpBoundElement* undef = nullptr;
  for (const FpBoundElement& b : *bc) {
    lbool v;
    bound_of(elem, b, v);
    if (v == l_True) return true;
    if (v == l_Undef) {
      if (undef) return true;
      undef = &b;
    }
  }
  if (!undef) return false;
  const Term* t = undef->term();
  const FpValueInterval& cur = domain(t);
  if (undef->is_lower()) {
    if (packed_lt(cur.get_lower(), undef->value)) set_lower(t, undef->value);
  } else if (packed_lt(undef->value, cur.get_upper())) {
    set_upper(t, undef->value);
  }
  return !domain(t).is_empty();
}

// Theory literals always count as unit. A bounds constraint does when exactly one bound is
// undecided and the rest are false; one with all bounds false returns false here, and check_sat is
// what reports it as a conflict.
bool FpIcp::is_unit(FpValueElement& elem, const FpConstraint* c)
{
  const FpBoundsConstraint* bc = dynamic_cast<const FpBoundsConstraint*>(c);
  if (!bc) return true;
  bool undef = false;
  for (const FpBoundElement& b : *bc) {
    lbool v;
    bound_of(elem, b, v);
    if (v == l_True) return false;
    if (v == l_Undef) {
      if (undef) return false;
      undef = true;
    }
  }
  return undef;
}

}  // namespace fp
}  // namespace zolv
