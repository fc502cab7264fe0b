// The standard top-level substitution rules.
#include "zolv/preprocessing/tpsubstitutions.h"

#include <string>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/hashmap.h"

namespace zolv {
namespace tpsubst {

namespace {

const DataType* type_of(const Term* t) { return t->get_symbol()->get_output_type(); }

// A side can be replaced when the propagator takes it as a constant and has not forbidden it. The
// rules below that bind a variable apply this test before they name it as term.
bool is_var(ToplevelPropagator* p, const Term* t) { return p->as_constant(t) && !p->is_forbidden(t); }

// The shared body of EqSubst, IffSubst and NotIffSubst.
bool eq_like(ToplevelPropagator* p, TermManager* mgr, const Term* a, const Term* b, bool int_real_swap,
             const Term*& term, const Term*& value)
{
  // Side a is preferred as the variable, and b comes first only when a is no constant. second_try
  // remembers that a went first, so that b still gets its turn when a is forbidden or occurs in b.
  const Term* first = p->as_constant(a) ? a : b;
  const Term* other = first == a ? b : a;
  bool second_try = first == a;
  // Between a variable that earlier formulas hold and a new one, the new
  // one goes: the old one would keep its equation beside the formula all
  // the same, and since only the images of terms made after a key can
  // change, substituting it (a latch that keeps its value, unrolled frame
  // by frame) would rebuild every frame since it at each new one.
  if (second_try && is_var(p, b) && p->is_known(a) && !p->is_known(b)) std::swap(first, other);
  // For an Int side facing a Real one the pair is turned, so that the Real side is replaced by the
  // Int term: with x Int and y Real, x = y gives y := x. The later attempt on b is switched off,
  // because b is then either the side just chosen or the Int side that must not receive a Real
  // value.
  if (int_real_swap && type_of(first) == mgr->get_int_type() && type_of(other) == mgr->get_real_type()) {
    std::swap(first, other);
    second_try = false;
  }
  // A variable inside its own value could not be eliminated: x = x + 1 is refused here. When the
  // test passes, the bindings already found in this iteration are applied to the value, so that it
  // does not bring back variables they replace.
  if (is_var(p, first) && !p->occurs(first, other, false)) {
    term = first;
    value = p->perform_substitutions(other, p->get_iteration_map());
    return true;
  }
  // Reached when a was preferred but could not be bound. For x = f(y) with x forbidden, b is f(y)
  // and fails is_var, so the rule gives up; for x = y it yields y := x.
  if (second_try && is_var(p, b) && !p->occurs(b, a, false)) {
    term = b;
    value = p->perform_substitutions(a, p->get_iteration_map());
    return true;
  }
  return false;
}

bool bv_eq_args(TermManager* mgr, const Term* atom)
{
  // The EQ tag is shared with numeric equalities, so the type has to be tested as well. Looking at
  // the left side is enough, since both sides of a bit-vector equality have the same width.
  return mgr->get_tag(atom->get_symbol()) == SymbolTag::EQ && atom->get_arity() == 2 &&
         mgr->is_bv_type(type_of(atom->get_child(0)), nullptr);
}

bool is_numeral(TermManager* mgr, const Term* t, QNumber* q = nullptr) { return mgr->is_number(t->get_symbol(), q); }

// One side an extension of a variable (right side first), the other a
// numeral: the variable takes the low bits of the numeral.
bool extension_eq(ToplevelPropagator* p, TermManager* mgr, const Term* atom, SymbolTag::tag ext, const Term*& term,
                  const Term*& value)
{
  if (!bv_eq_args(mgr, atom)) return false;
  for (int side = 1; side >= 0; --side) {
    const Term* e = atom->get_child(static_cast<std::size_t>(side));
    const Term* c = atom->get_child(static_cast<std::size_t>(1 - side));
    // Both conditions belong to one orientation, so a mismatch moves on to the other side instead
    // of ending the rule.
    if (mgr->get_tag(e->get_symbol()) != ext || !is_numeral(mgr, c)) continue;
    const Term* x = e->get_child(0);
    if (!is_var(p, x)) continue;
    unsigned long w = 0;
    mgr->is_bv_type(type_of(x), &w);
    term = x;
    // The width comes from x and not from the extension. With x of 4 bits and the 8-bit numeral 5,
    // bits 3 to 0 are extracted and x becomes the 4-bit 5. The numeral's upper bits are not
    // compared here, so the binding alone says less than the atom.
    value = mgr->make_bv_extract(w - 1, 0, c);
    return true;
  }
  return false;
}

}  // namespace

bool EqSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                         const Term*& value)
{
  if (atom->get_arity() != 2) return false;
  return eq_like(p, mgr, atom->get_child(0), atom->get_child(1), true, term, value);
}

bool IffSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                          const Term*& value)
{
  if (atom->get_arity() != 2) return false;
  // No Int/Real turn is needed, as both sides of an IFF are Boolean.
  return eq_like(p, mgr, atom->get_child(0), atom->get_child(1), false, term, value);
}

bool NotIffSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                             const Term*& value)
{
  const Term* a = atom->get_child(0);
  // Several rules are registered for NOT, and the shape of the negated child decides which one
  // applies.
  if (mgr->get_tag(a->get_symbol()) != SymbolTag::IFF) return false;
  if (!eq_like(p, mgr, a->get_child(0), a->get_child(1), false, term, value)) return false;
  // not (a iff b) means the same as a iff (not b), and equally b iff (not a). The negation can
  // therefore go on the value whichever side eq_like picked as the variable.
  value = mgr->make_not(value);
  return true;
}

bool BoolConstSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                                const Term*& value)
{
  // The atom itself is the variable here: a Boolean constant asserted at top level can only be
  // true. The negated case is handled by NegBoolConstSubst, which binds the child to false.
  if (!is_var(p, atom) || type_of(atom) != mgr->get_bool_type()) return false;
  term = atom;
  value = mgr->make_true();
  return true;
}

bool NegBoolConstSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                                   const Term*& value)
{
  const Term* a = atom->get_child(0);
  if (!is_var(p, a) || type_of(a) != mgr->get_bool_type()) return false;
  term = a;
  value = mgr->make_false();
  return true;
}

bool BVZextEqSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                               const Term*& value)
{
  return extension_eq(p, mgr, atom, SymbolTag::BV_ZEXT, term, value);
}

bool BVSextEqSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                               const Term*& value)
{
  return extension_eq(p, mgr, atom, SymbolTag::BV_SEXT, term, value);
}

bool BVSelectEqSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                                 const Term*& value)
{
  if (!bv_eq_args(mgr, atom)) return false;
  for (int side = 1; side >= 0; --side) {
    const Term* e = atom->get_child(static_cast<std::size_t>(side));
    const Term* c = atom->get_child(static_cast<std::size_t>(1 - side));
    unsigned long h = 0, l = 0, ew = 0;
    if (!mgr->is_bv_extract(e->get_symbol(), &h, &l, &ew) || !is_numeral(mgr, c)) continue;
    const Term* x = e->get_child(0);
    if (!is_var(p, x)) continue;
    unsigned long w = 0;
    mgr->is_bv_type(type_of(x), &w);
    // The names are built from the id of the extract term and the bit range, so running the rule
    // again on the same term finds the same symbols instead of making new ones.
    std::string n = std::to_string(e->id);
    auto part = [&](unsigned long hi, unsigned long lo) {
      std::string name = ".ruw" + n + "_" + std::to_string(hi) + "_" + std::to_string(lo);
      const Symbol* s = mgr->get_signature()->get_symbol(name);
      if (!s) s = mgr->make_symbol(name, mgr->get_bv_type(hi - lo + 1));
      return mgr->make_constant(s);
    };
    // The bits of x outside h..l are left open by the equation and get variables of their own. For
    // an 8-bit x with x[5:2] = c these are bits 7..6 and 1..0, and the value is upper, c, lower
    // with 2 + 4 + 2 = 8 bits. A part is made only if it has bits; without the test on l, l - 1
    // would wrap around at zero.
    const Term* upper = h + 1 < w ? part(w - 1, h + 1) : nullptr;
    const Term* lower = l > 0 ? part(l - 1, 0) : nullptr;
    const Term* v = c;
    if (upper) v = mgr->make_bv_concat(upper, v);
    if (lower) v = mgr->make_bv_concat(v, lower);
    // The propagator has to hear of these variables, since they enter the formula through the
    // value and not through the input.
    if (upper) p->notify_introduced_var(upper);
    if (lower) p->notify_introduced_var(lower);
    term = x;
    value = v;
    return true;
  }
  return false;
}

bool BVDiseqOneSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                                 const Term*& value)
{
  const Term* eq = atom->get_child(0);
  if (!bv_eq_args(mgr, eq)) return false;
  unsigned long w = 0;
  mgr->is_bv_type(type_of(eq->get_child(0)), &w);
  // Only at width 1 does a disequality leave a single value: x != 0 gives 1 and x != 1 gives 0. At
  // width 2, three values would remain.
  if (w != 1) return false;
  for (int side = 0; side <= 1; ++side) {
    const Term* c = eq->get_child(static_cast<std::size_t>(side));
    const Term* x = eq->get_child(static_cast<std::size_t>(1 - side));
    QNumber q;
    if (!is_numeral(mgr, c, &q) || !is_var(p, x)) continue;
    term = x;
    value = mgr->make_bv_number(q == 0 ? 1 : 0, 1);
    return true;
  }
  return false;
}

bool RatPolyEqSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                                const Term*& value)
{
  if (atom->get_arity() != 2) return false;
  const Term* l = atom->get_child(0);
  const Term* r = atom->get_child(1);
  if (type_of(l) != mgr->get_int_type() && type_of(l) != mgr->get_real_type()) return false;
  SimplificationsScope restore(mgr, false);
  auto tag = [mgr](const Term* t) { return mgr->get_tag(t->get_symbol()); };
  const Term* x = nullptr;
  const Term* mono = nullptr;
  bool negative = false;
  // The stack is a member reused between calls. The search below stops as soon as x is set and can
  // leave summands behind, which is why it is cleared again before the second walk.
  d_stack.clear();
  d_stack.push_back(l);
  while (!d_stack.empty() && !x) {
    // Children are pushed from left to right and taken from the back, so the rightmost fitting
    // summand wins: 2*y + x + z is solved for z. Nested sums are opened, while a product such as
    // 2*y is passed over.
    const Term* m = d_stack.back();
    d_stack.pop_back();
    QNumber q;
    if (tag(m) == SymbolTag::TIMES && m->get_arity() == 2 && is_numeral(mgr, m->get_child(0), &q) && q == -1 &&
        is_var(p, m->get_child(1))) {
      x = m->get_child(1);
      // mono is the whole summand, including its factor -1, so that the second walk can recognise
      // and leave it out by pointer.
      mono = m;
      negative = true;
    } else if (is_var(p, m)) {
      x = m;
      mono = m;
    } else if (tag(m) == SymbolTag::PLUS) {
      for (std::uint64_t i = 0, n = m->get_arity(); i < n; ++i) d_stack.push_back(m->get_child(i));
    }
  }
  d_stack.clear();
  if (!x) return false;
  const Term* minus_one = mgr->make_number(-1);
  const Term* rest = nullptr;
  d_stack.push_back(l);
  while (!d_stack.empty()) {
    const Term* m = d_stack.back();
    d_stack.pop_back();
    if (tag(m) == SymbolTag::PLUS) {
      for (std::uint64_t i = 0, n = m->get_arity(); i < n; ++i) d_stack.push_back(m->get_child(i));
      continue;
    }
    if (m == mono) continue;
    // The other summands move to the right side and change sign, unless x itself is negative, in
    // which case r is negated instead. 2*y + x = 5 gives x := -1*(2*y) + 5, and 2*y + -1*x = 5
    // gives x := 2*y + -1*5.
    if (!negative) m = mgr->make_times(minus_one, m);
    rest = rest ? mgr->make_plus(m, rest) : m;
  }
  const Term* rhs = negative ? mgr->make_times(minus_one, r) : r;
  const Term* v = rest ? mgr->make_plus(rest, rhs) : rhs;
  // x can still occur in r or within another summand, as in 2*x + x = 5, and then the equation
  // does not define it.
  if (p->occurs(x, v, false)) return false;
  if (type_of(x) == mgr->get_int_type() && type_of(v) == mgr->get_real_type()) return false;
  term = x;
  value = v;
  return true;
}

bool ArrayReadEqSubst::operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                                  const Term*& value, bool& keep)
{
  // Replacing the read elsewhere does not capture what the equation says about the array itself,
  // which other reads may depend on, so it has to stay.
  keep = true;
  if (atom->get_arity() != 2) return false;
  for (int side = 1; side >= 0; --side) {
    const Term* rd = atom->get_child(static_cast<std::size_t>(side));
    const Term* t = atom->get_child(static_cast<std::size_t>(1 - side));
    if (mgr->get_tag(rd->get_symbol()) != SymbolTag::ARRAY_READ) continue;
    // Returning without trying the other side loses nothing: there t would be this read, and the
    // search below refuses a term that contains one.
    if (!is_numeral(mgr, rd->get_child(1)) || p->is_forbidden(rd)) return false;
    // Shared subterms are searched once.
    hsh::HashSet<const Term*> seen;
    std::vector<const Term*> stack{t};
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      if (!seen.insert(u).second) continue;
      if (mgr->get_tag(u->get_symbol()) == SymbolTag::ARRAY_READ) return false;
      for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) stack.push_back(u->get_child(i));
    }
    term = rd;
    value = t;
    return true;
  }
  return false;
}

void register_standard_substitutions(ToplevelPropagator* p)
{
  // The tag is a precondition of the rules. Those under NOT read child 0 without an arity test,
  // and BoolConstSubst is under UNKNOWN because its atom is a plain constant and not a connective.
  p->register_substitution(SymbolTag::EQ, new EqSubst());
  p->register_substitution(SymbolTag::EQ, new RatPolyEqSubst());
  p->register_substitution(SymbolTag::IFF, new IffSubst());
  p->register_substitution(SymbolTag::NOT, new NotIffSubst());
  p->register_substitution(SymbolTag::UNKNOWN, new BoolConstSubst());
  p->register_substitution(SymbolTag::NOT, new NegBoolConstSubst());
  p->register_substitution(SymbolTag::EQ, new BVZextEqSubst());
  p->register_substitution(SymbolTag::EQ, new BVSextEqSubst());
  p->register_substitution(SymbolTag::EQ, new BVSelectEqSubst());
  p->register_substitution(SymbolTag::NOT, new BVDiseqOneSubst());
}

}  // namespace tpsubst
}  // namespace zolv
