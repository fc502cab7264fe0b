/*
 * Inverts operators for model construction: given a term d and the value v it must take, a
 * calculator picks values for the free operands of d so that d evaluates to v. The store gets one
 * calculator per operator tag, and they share its assignments. A calculator first asks is_free
 * about its operands, which also replaces a fixed operand by its value, then computes the missing
 * values with unbounded integers and hands each to calculated_value, which records it in the
 * store. When the operands leave too little freedom, or the inverse does not exist, it throws an
 * error instead of recording a wrong value.
 */
#include "zolv/env/adhoccalculators.h"

#include <gmpxx.h>

#include <vector>

#include "zolv/preprocessing/freecoder.h"
#include "zolv/terms/termmanager.h"

namespace zolv {

using namespace adhoccalculator;

void ModelStore::register_ad_hoc_rules()
{
  FreeCoder* c = d_coder;
  TermManager* m = d_mgr;
  register_ad_hoc_rule(SymbolTag::AND, new AndAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::OR, new OrAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::NOT, new NotAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::IFF, new IffAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::ITE, new IteAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::EQ, new EqAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_CONCAT, new BVConcatAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_EXTRACT, new BVSelectAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_NOT, new BVNotAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_AND, new BVAndAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_OR, new BVOrAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_XOR, new BVXorAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_ULT, new BVUltAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_SLT, new BVSltAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_ULE, new BVUleAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_SLE, new BVSleAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_COMP, new BVCompAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_NEG, new BVNegAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_ADD, new BVAddAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_SUB, new BVSubAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_MUL, new BVMulAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_UDIV, new BVUdivAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_SDIV, new BVSdivAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_UREM, new BVUremAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_SREM, new BVSremAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_LSHL, new BVLslAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_LSHR, new BVLsrAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_ASHR, new BVAsrAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_ROL, new BVRolAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_ROR, new BVRorAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_ZEXT, new BVZextAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::BV_SEXT, new BVSextAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::ARRAY_READ, new ArrayReadAdHocCalculator(m, this, c));
  register_ad_hoc_rule(SymbolTag::ARRAY_WRITE, new ArrayWriteAdHocCalculator(m, this, c));
}

namespace adhoccalculator {

namespace {

// NOT_FREE is thrown when too few operands are free for the inverse, and also by value_of for a
// term that is no numeral; NO_VALUE when the fixed operand rules out the computed solution; NEVER
// by operators that have no inverse here.
const char* NOT_FREE = "Error: term is not free, cannot compute model!";
const char* NO_VALUE = "We cannot find a value for this atom!";
const char* NEVER = "Should not be called is never free!";
const char* UNSUPPORTED = "asked to create non supported type..\n";

// The answer of the type test is ignored, so callers must pass a bit-vector term;
// EqAdHocCalculator, which also sees other types, asks is_bv_type itself.
unsigned long width_of(TermManager* m, const Term* t)
{
  unsigned long w = 0;
  m->is_bv_type(t->get_symbol()->get_output_type(), &w);
  return w;
}

mpz_class pow2(unsigned long w)
{
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 2, w);
  return p;
}

// The unsigned value of a bit-vector numeral.
mpz_class value_of(TermManager* m, const Term* t)
{
  QNumber q;
  if (!m->is_number(t->get_symbol(), &q)) throw AdHocCalculator::error(NOT_FREE);
  mpz_class n = q.to_mpq().get_num();
  mpz_class p = pow2(width_of(m, t));
  // The remainder of GMP's % takes the sign of the dividend, so a negative numeral needs one more
  // p: at width 4, -3 stays -3 and becomes 13.
  n %= p;
  if (n < 0) n += p;
  return n;
}

// Reduces n modulo 2^w, so callers may pass negative or too large results directly: at width 4, -2
// becomes 14 and 16 becomes 0.
const Term* bv(TermManager* m, const mpz_class& n, unsigned long w)
{
  mpz_class p = pow2(w);
  mpz_class r = n % p;
  if (r < 0) r += p;
  return m->make_bv_number(QNumber(r, mpz_class(1)), w);
}

// Compares pointers, so it relies on make_true giving the same term each time; any other term
// counts as false.
bool is_true(TermManager* m, const Term* v) { return v == m->make_true(); }

const Term* boolean(TermManager* m, bool b) { return b ? m->make_true() : m->make_false(); }

// The extended Euclidean algorithm on (m, c), quotients rounded down.
mpz_class calculate_modular_inverse(const mpz_class& c, const mpz_class& m)
{
  // Each r equals its s times c modulo m, so when r0 ends as the gcd 1, s0 is the inverse; c must
  // therefore be coprime to m. For c = 3 and m = 16 the quotients are 5 and 3, and s0 ends at -5.
  mpz_class r0 = m, r1 = c, s0 = 0, s1 = 1;
  while (r1 != 0) {
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), r0.get_mpz_t(), r1.get_mpz_t());
    mpz_class r2 = r0 - q * r1, s2 = s0 - q * s1;
    r0 = r1;
    r1 = r2;
    s0 = s1;
    s1 = s2;
  }
  // Moves a negative coefficient into range: -5 + 16 = 11, and 3 * 11 = 33 = 2 * 16 + 1.
  if (s0 < 0) s0 += m;
  return s0;
}

// One correction is enough because callers pass a value at most one step outside 0 to 2^w - 1: at
// width 4, -1 gives 15 and 16 gives 0.
mpz_class twos_complement(const mpz_class& n, unsigned long w)
{
  mpz_class p = pow2(w);
  if (n >= p) return n - p;
  if (n < 0) return n + p;
  return n;
}

// The first two operands after is_free: a free one is still the original term, a fixed one has
// been replaced by its normalized form. For a unary operator b stays null and fb false.
struct Operands {
  const Term* a = nullptr;
  const Term* b = nullptr;
  bool fa = false, fb = false;
};

}  // namespace

// Answers whether a calculator may choose the operand's value. On true the operand is left as it
// was, so it can be passed to calculated_value; on false it has been overwritten by its normalized
// form, which callers use as its value.
bool AdHocCalculator::is_free(const Term*& operand)
{
  // Tested before the coder is asked, so an operand that already normalizes to a value counts as
  // fixed even if it is a proxy.
  const Term* m = d_store->get_normalized(operand);
  if (d_store->is_good_model_value(m)) {
    operand = m;
    return false;
  }
  // An input the coder once found free defines itself: it is free only
  // while it still frees a replaced term, else a formula in the engine
  // constrains it and the engine's value stands.
  if (d_coder && d_coder->is_proxy_for_unconstrained_term(operand) &&
      (d_coder->get_definition(operand) != operand || d_coder->is_hidden(operand)))
    return true;
  // Neither a value nor free: the constants still open inside the term are given values, and
  // normalizing again should then yield one. Where a numeral is needed, value_of throws if it did
  // not.
  int counter = 0;
  d_store->assign_free_constants(m, &counter);
  operand = d_store->get_normalized(operand);
  return false;
}

// Records the choice as a model constraint. It must be given the original operand, not its
// normalized form, or the constraint would say nothing about the term being solved for.
void AdHocCalculator::calculated_value(const Term* operand, const Term* value)
{
  d_store->log(2) << "calculated adhoc " << outshallowterm{d_mgr, operand} << " := " << outshallowterm{d_mgr, value}
                  << " .." << endlog;
  // A Boolean is recorded as an atom with its polarity and also gets its value directly; other
  // types are recorded as a true equality between operand and value.
  if (operand->get_symbol()->get_output_type() == d_mgr->get_bool_type()) {
    d_store->set_value(operand, value);
    d_store->add_model_constraint(operand, is_true(d_mgr, value));
  } else {
    d_store->add_model_constraint(d_mgr->make_equal(operand, value), true);
  }
}

namespace {

// Both operands are classified before the caller assigns either, so a choice made for one cannot
// change the answer for the other. Only children 0 and 1 are looked at; operators with three
// operands ask is_free themselves.
Operands examine(AdHocCalculator* c, const Term* d)
{
  Operands o;
  o.a = d->get_child(0);
  o.fa = c->is_free(o.a);
  if (d->get_arity() > 1) {
    o.b = d->get_child(1);
    o.fb = c->is_free(o.b);
  }
  return o;
}

}  // namespace

// Giving both operands v works since v and v is v. One free operand would not do: beside a fixed
// false, true is out of reach.
void AndAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa || !o.fb) throw error(NOT_FREE);
  calculated_value(o.a, v);
  calculated_value(o.b, v);
}

// The dual of the conjunction: v or v is v, while a fixed true operand would make false
// unreachable.
void OrAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa || !o.fb) throw error(NOT_FREE);
  calculated_value(o.a, v);
  calculated_value(o.b, v);
}

void NotAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa) throw error(NOT_FREE);
  calculated_value(o.a, boolean(d_mgr, !is_true(d_mgr, v)));
}

// One free operand is enough, because for any value of the other side exactly one choice gives v.
// With both free, a is set to true and b then carries v.
void IffAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  bool t = is_true(d_mgr, v);
  if (o.fa && o.fb) {
    calculated_value(o.a, d_mgr->make_true());
    calculated_value(o.b, v);
  } else if (o.fa) {
    // The free side is true exactly when the other side equals the target: for a true b and a
    // false target, a becomes false.
    calculated_value(o.a, boolean(d_mgr, is_true(d_mgr, o.b) == t));
  } else if (o.fb) {
    calculated_value(o.b, boolean(d_mgr, is_true(d_mgr, o.a) == t));
  } else {
    throw error(NOT_FREE);
  }
}

// Which branch stays at its value is told by the freeness answers, not by
// the value being a numeral, which array and uninterpreted values never are.
void IteAdHocCalculator::operator()(const Term* d, const Term* v)
{
  const Term* c = d->get_child(0);
  const Term* x = d->get_child(1);
  const Term* y = d->get_child(2);
  bool fc = is_free(c), fx = is_free(x), fy = is_free(y);
  // Two of the three must be free: either both branches, or the condition together with the branch
  // it will select.
  if (fc + fx + fy < 2) throw error(NOT_FREE);
  // With a fixed condition both branches take v, so it does not matter which one is selected.
  if (!fc) {
    calculated_value(x, v);
    calculated_value(y, v);
  } else if (!fx) {
    // The then branch is fixed at some other value perhaps, so the condition is steered to the
    // free else branch.
    calculated_value(c, d_mgr->make_false());
    calculated_value(y, v);
  } else {
    calculated_value(c, d_mgr->make_true());
    calculated_value(x, v);
    // The else branch is not selected here, but if it is free it still needs some value in the
    // model.
    if (fy) calculated_value(y, v);
  }
}

void EqAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  const DataType* type = d->get_child(0)->get_symbol()->get_output_type();
  bool t = is_true(d_mgr, v);
  unsigned long w = 0;
  bool is_bv = d_mgr->is_bv_type(type, &w);
  if (o.fa && o.fb) {
    // Two free sides are solved with the numerals 0 and 1, so other types are refused even when
    // the equality is to hold.
    if (!is_bv) throw error(UNSUPPORTED);
    calculated_value(o.a, bv(d_mgr, t ? 0 : 1, w));
    calculated_value(o.b, bv(d_mgr, 0, w));
    return;
  }
  if (!o.fa && !o.fb) throw error(NOT_FREE);
  const Term* f = o.fa ? o.a : o.b;
  const Term* other = o.fa ? o.b : o.a;
  // Copying the other side's value needs no arithmetic, so this case works for every type.
  if (t) {
    calculated_value(f, other);
    return;
  }
  if (d_mgr->is_array_type(type, nullptr, nullptr)) throw error("arrays are not yet supported..\n");
  if (!is_bv) throw error(UNSUPPORTED);
  // The successor modulo 2^w always differs from the value itself: at width 4, 7 gives 8 and 15
  // wraps to 0.
  calculated_value(f, bv(d_mgr, value_of(d_mgr, other) + 1, w));
}

void BVConcatAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa || !o.fb) throw error(NOT_FREE);
  unsigned long wa = width_of(d_mgr, d->get_child(0)), wb = width_of(d_mgr, d->get_child(1));
  // The first operand holds the high bits. With two operands of width 4 and v = 165, lo is 165 %
  // 16 = 5 and hi is 160 / 16 = 10.
  mpz_class n = value_of(d_mgr, v);
  mpz_class lo = n % pow2(wb);
  mpz_class hi = (n - lo) / pow2(wb);
  calculated_value(o.a, bv(d_mgr, hi, wa));
  calculated_value(o.b, bv(d_mgr, lo, wb));
}

void BVSelectAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa) throw error(NOT_FREE);
  unsigned long msb = 0, lsb = 0, w = 0;
  d_mgr->is_bv_extract(d->get_symbol(), &msb, &lsb, &w);
  (void)msb;
  // Shifts v up to where the extract reads it and leaves the other bits zero: v = 11 read from
  // bits 5 to 2 gives 44. The width must be the operand's, since v is only as wide as the slice.
  calculated_value(o.a, bv(d_mgr, value_of(d_mgr, v) * pow2(lsb), width_of(d_mgr, d->get_child(0))));
}

void BVNotAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa) throw error(NOT_FREE);
  unsigned long w = width_of(d_mgr, v);
  // Subtracting from all ones flips each bit: at width 4, 5 becomes 10.
  calculated_value(o.a, bv(d_mgr, pow2(w) - 1 - value_of(d_mgr, v), w));
}

// v and v is v bit by bit; a fixed operand would force a zero wherever it has one, so both must be
// free.
void BVAndAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa || !o.fb) throw error(NOT_FREE);
  calculated_value(o.a, v);
  calculated_value(o.b, v);
}

// v or v is v; a fixed operand would force its one bits into the result, so both must be free.
void BVOrAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa || !o.fb) throw error(NOT_FREE);
  calculated_value(o.a, v);
  calculated_value(o.b, v);
}

void BVXorAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  unsigned long w = width_of(d_mgr, v);
  mpz_class n = value_of(d_mgr, v);
  if (o.fa && o.fb) {
    calculated_value(o.a, v);
    calculated_value(o.b, bv(d_mgr, 0, w));
  } else if (o.fa) {
    // Xor undoes itself: for v = 12 and b = 10, a is 6, and 6 xor 10 is 12 again.
    calculated_value(o.a, bv(d_mgr, n ^ value_of(d_mgr, o.b), w));
  } else if (o.fb) {
    calculated_value(o.b, bv(d_mgr, n ^ value_of(d_mgr, o.a), w));
  } else {
    throw error(NOT_FREE);
  }
}

namespace {

// Solves a < b for both signednesses; less_equal is reduced to it as well.
void less_than(AdHocCalculator* c, TermManager* m, const Term* d, const Term* v, bool is_signed)
{
  Operands o = examine(c, d);
  unsigned long w = width_of(m, d->get_child(0));
  bool t = is_true(m, v);
  if (o.fa && o.fb) {
    if (is_signed) {
      // At width 1 the signed pattern 1 means -1, so the true case needs a = 1 and b = 0; at
      // larger widths 0 < 1 serves. For a false target both sides are 0.
      c->calculated_value(o.a, bv(m, t && w == 1 ? 1 : 0, w));
      c->calculated_value(o.b, bv(m, t && w != 1 ? 1 : 0, w));
    } else {
      c->calculated_value(o.a, bv(m, 0, w));
      c->calculated_value(o.b, bv(m, t ? 1 : 0, w));
    }
    return;
  }
  if (!o.fa && !o.fb) throw AdHocCalculator::error(NOT_FREE);
  const Term* other = o.fa ? o.b : o.a;
  mpz_class k = value_of(m, other);
  // Equal operands make a strict comparison false, so no bound needs checking here.
  if (!t) {
    c->calculated_value(o.fa ? o.a : o.b, other);
    return;
  }
  // The bounds are unsigned patterns: at width 4 the signed range runs from 8 (-8) to 7.
  mpz_class lowest = is_signed ? pow2(w - 1) : mpz_class(0);
  mpz_class highest = is_signed ? pow2(w - 1) - 1 : pow2(w) - 1;
  if (o.fa) {
    // Nothing lies below the lowest value, and k - 1 would wrap around to the highest one.
    if (k == lowest) throw AdHocCalculator::error(NO_VALUE);
    // The nearest neighbour is taken. Signed at width 4, k = 0 gives -1, stored as 15; on the
    // other side k = 15 (-1) gives 16, stored as 0.
    c->calculated_value(o.a, bv(m, twos_complement(k - 1, w), w));
  } else {
    if (k == highest) throw AdHocCalculator::error(NO_VALUE);
    c->calculated_value(o.b, bv(m, twos_complement(k + 1, w), w));
  }
}

// (bvule a b) is (not (bvult b a)), a free operand standing for itself.
void less_equal(AdHocCalculator* c, TermManager* m, const Term* d, const Term* v, bool is_signed)
{
  Operands o = examine(c, d);
  unsigned long w = width_of(m, d->get_child(0));
  const Symbol* s = is_signed ? m->make_bv_slt_symbol(w) : m->make_bv_ult_symbol(w);
  // Built from the examined operands, so less_than, which examines them again, finds a fixed one
  // already in normalized form.
  const Term* swapped = m->do_make_term(s, {o.b, o.a});
  // Swapping the sides goes with negating the target. For (bvule a 5) to be false with a free,
  // (bvult 5 a) must be true, which gives a = 6.
  less_than(c, m, swapped, is_true(m, v) ? m->make_false() : m->make_true(), is_signed);
}

}  // namespace

void BVUltAdHocCalculator::operator()(const Term* d, const Term* v) { less_than(this, d_mgr, d, v, false); }
void BVSltAdHocCalculator::operator()(const Term* d, const Term* v) { less_than(this, d_mgr, d, v, true); }
void BVUleAdHocCalculator::operator()(const Term* d, const Term* v) { less_equal(this, d_mgr, d, v, false); }
void BVSleAdHocCalculator::operator()(const Term* d, const Term* v) { less_equal(this, d_mgr, d, v, true); }

void BVCompAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  unsigned long w = width_of(d_mgr, d->get_child(0));
  // The result is a bit-vector, not a Boolean, so the target is read as a number: 1 asks for equal
  // operands, 0 for different ones.
  bool e = value_of(d_mgr, v) == 1;
  if (o.fa && o.fb) {
    calculated_value(o.a, bv(d_mgr, e ? 0 : 1, w));
    calculated_value(o.b, bv(d_mgr, 0, w));
  } else if (o.fa || o.fb) {
    const Term* other = o.fa ? o.b : o.a;
    mpz_class k = value_of(d_mgr, other);
    // As for a disequality, k + 1 wraps in bv and still differs from k.
    calculated_value(o.fa ? o.a : o.b, bv(d_mgr, e ? k : k + 1, w));
  } else {
    throw error(NOT_FREE);
  }
}

void BVNegAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa) throw error(NOT_FREE);
  // bv brings the negative number back into range: at width 4, v = 5 gives -5, stored as 11.
  calculated_value(o.a, bv(d_mgr, -value_of(d_mgr, v), width_of(d_mgr, v)));
}

void BVAddAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  unsigned long w = width_of(d_mgr, v);
  mpz_class n = value_of(d_mgr, v);
  if (o.fa && o.fb) {
    calculated_value(o.a, v);
    calculated_value(o.b, bv(d_mgr, 0, w));
  } else if (o.fa) {
    // Addition modulo 2^w can be undone for any operand: at width 4, v = 3 and b = 5 give -2,
    // stored as 14, and 14 + 5 = 19 wraps to 3.
    calculated_value(o.a, bv(d_mgr, n - value_of(d_mgr, o.b), w));
  } else if (o.fb) {
    calculated_value(o.b, bv(d_mgr, n - value_of(d_mgr, o.a), w));
  } else {
    throw error("term was not free..\n");
  }
}

void BVSubAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  unsigned long w = width_of(d_mgr, v);
  mpz_class n = value_of(d_mgr, v);
  if (o.fa && o.fb) {
    calculated_value(o.a, v);
    calculated_value(o.b, bv(d_mgr, 0, w));
  } else if (o.fa) {
    // The two sides are solved differently: a is b + v, but b is a - v. At width 4, a = 1 and v =
    // 3 give b = -2, stored as 14.
    calculated_value(o.a, bv(d_mgr, value_of(d_mgr, o.b) + n, w));
  } else if (o.fb) {
    calculated_value(o.b, bv(d_mgr, value_of(d_mgr, o.a) - n, w));
  } else {
    throw error(NOT_FREE);
  }
}

void BVMulAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  unsigned long w = width_of(d_mgr, v);
  if (o.fa && o.fb) {
    calculated_value(o.a, v);
    calculated_value(o.b, bv(d_mgr, 1, w));
    return;
  }
  if (!o.fa && !o.fb) throw error(NOT_FREE);
  mpz_class c = value_of(d_mgr, o.fa ? o.b : o.a);
  // Only odd numbers have an inverse modulo 2^w, so an even factor is refused before the Euclidean
  // step, whose result would not be an inverse.
  if (mpz_even_p(c.get_mpz_t())) throw error(NO_VALUE);
  mpz_class inv = calculate_modular_inverse(c, pow2(w));
  // At width 4, with factor 3 and v = 5, the inverse 11 gives 55, stored as 7, and 3 * 7 = 21
  // wraps to 5.
  calculated_value(o.fa ? o.a : o.b, bv(d_mgr, value_of(d_mgr, v) * inv, w));
}

namespace {

// For operators with a neutral second operand: a takes v and b takes second, which is 1 for the
// divisions and 0 for the shifts, so the operator returns a unchanged.
void both_free(AdHocCalculator* c, TermManager* m, const Term* d, const Term* v, int second)
{
  Operands o = examine(c, d);
  if (!o.fa || !o.fb) throw AdHocCalculator::error(NOT_FREE);
  c->calculated_value(o.a, v);
  c->calculated_value(o.b, bv(m, second, width_of(m, d->get_child(1))));
}

}  // namespace

void BVUdivAdHocCalculator::operator()(const Term* d, const Term* v) { both_free(this, d_mgr, d, v, 1); }
void BVSdivAdHocCalculator::operator()(const Term* d, const Term* v) { both_free(this, d_mgr, d, v, 1); }
void BVUremAdHocCalculator::operator()(const Term*, const Term*) { throw error(NEVER); }
void BVSremAdHocCalculator::operator()(const Term*, const Term*) { throw error(NEVER); }
void BVLslAdHocCalculator::operator()(const Term* d, const Term* v) { both_free(this, d_mgr, d, v, 0); }
void BVLsrAdHocCalculator::operator()(const Term* d, const Term* v) { both_free(this, d_mgr, d, v, 0); }
void BVAsrAdHocCalculator::operator()(const Term* d, const Term* v) { both_free(this, d_mgr, d, v, 0); }

namespace {

// v rotated left by k.
mpz_class rotate_left(const mpz_class& v, unsigned long k, unsigned long w)
{
  // A zero width would make the remainder below divide by zero.
  if (w == 0) return v;
  k %= w;
  mpz_class p = pow2(w);
  // The multiplication moves the bits up, the division fetches those that fall off the top: 9 by 1
  // at width 4 is (18 + 1) % 16 = 3. v must be below 2^w.
  return (v * pow2(k) + v / pow2(w - k)) % p;
}

}  // namespace

void BVRolAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa) throw error(NOT_FREE);
  unsigned long k = 0, w = 0;
  d_mgr->is_bv_rotate_left(d->get_symbol(), &k, &w);
  w = width_of(d_mgr, v);
  // A left rotation by k is undone by one of w - k: v = 3 with k = 1 at width 4 is rotated by 3 to
  // 9. When k is a multiple of w the amount is w, which rotate_left reduces to 0.
  calculated_value(o.a, bv(d_mgr, rotate_left(value_of(d_mgr, v), w - k % w, w), w));
}

void BVRorAdHocCalculator::operator()(const Term* d, const Term* v)
{
  Operands o = examine(this, d);
  if (!o.fa) throw error(NOT_FREE);
  unsigned long k = 0, w = 0;
  d_mgr->is_bv_rotate_right(d->get_symbol(), &k, &w);
  w = width_of(d_mgr, v);
  // A left rotation by the same k undoes the right rotation, so k needs no complement.
  calculated_value(o.a, bv(d_mgr, rotate_left(value_of(d_mgr, v), k, w), w));
}

// An extension cannot take every value, since its added bits are zero or copies of the sign bit:
// no operand of width 4 zero-extends to 16.
void BVZextAdHocCalculator::operator()(const Term*, const Term*) { throw error(NEVER); }
void BVSextAdHocCalculator::operator()(const Term*, const Term*) { throw error(NEVER); }

namespace {

// The index's value; a free index is fixed at a value of its type first.
const Term* index_value(AdHocCalculator* c, ModelStore* store, const Term* i)
{
  // is_free may overwrite its argument, so it works on a copy and i remains the original term.
  const Term* x = i;
  if (c->is_free(x)) {
    const Term* val = store->get_abstract_model_value(i);
    c->calculated_value(i, val);
    return val;
  }
  return x;
}

}  // namespace

// (select a i) = v: a := (store K i' v) over the store's value K of a's type.
void ArrayReadAdHocCalculator::operator()(const Term* d, const Term* v)
{
  const Term* a = d->get_child(0);
  // Only the array has to be free; the index may be free or fixed, since the write can be placed
  // at any index.
  if (!is_free(a)) throw error(NOT_FREE);
  const Term* i = index_value(this, d_store, d->get_child(1));
  const Term* base = d_store->get_abstract_model_value(a);
  // The write puts v at the index being read, and the other entries keep those of base.
  calculated_value(a, d_mgr->make_array_write(base, i, v));
}

// (store a i u) = W: a := W and u := W[i'].
void ArrayWriteAdHocCalculator::operator()(const Term* d, const Term* v)
{
  const Term* a = d->get_child(0);
  const Term* u = d->get_child(2);
  bool fa = is_free(a);
  bool fu = is_free(u);
  // Both are needed: the array must match W away from the index, and the stored element must match
  // it at the index.
  if (!fa || !fu) throw error(NOT_FREE);
  const Term* i = index_value(this, d_store, d->get_child(1));
  // W[i'] read off the value W, a chain of writes of values over a
  // constant array: the simplifier does not read over writes.
  const Term* e = nullptr;
  // Goes from the outermost write inwards, as an outer write hides inner ones at the same index.
  // For writes of 7 at 1, then 9 at 2, index 1 passes the outer write and finds 7; an index not
  // written gets the element of the constant array.
  for (const Term* w = v; !e;) {
    SymbolTag::tag tag = d_mgr->get_tag(w->get_symbol());
    if (tag == SymbolTag::ARRAY_CONST) {
      e = w->get_child(0);
    } else if (tag == SymbolTag::ARRAY_WRITE && w->get_child(1) == i) {
      // A write at another index may be skipped only when both indices are values; otherwise
      // different terms could still denote the same index, and the search gives up.
      e = w->get_child(2);
    } else if (tag == SymbolTag::ARRAY_WRITE && d_store->is_good_model_value(w->get_child(1)) &&
               d_store->is_good_model_value(i)) {
      w = w->get_child(0);
    } else {
      throw error(NO_VALUE);
    }
  }
  // Assigned only after the element was found, so a failed search leaves the array and the element
  // without a recorded value.
  calculated_value(a, v);
  calculated_value(u, e);
}

}  // namespace adhoccalculator
}  // namespace zolv
