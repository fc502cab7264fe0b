// The freeness tests: for each operator, which free operands let a term
// take every value of its type. A comparison against a numeral at the end
// of the order has a fixed value, and an operator whose operands are the
// same term can reach fewer values: neither counts as free.
#include "zolv/preprocessing/freecoder.h"

#include "zolv/utils/qnumber.h"

namespace zolv {

namespace {

// A missing operand is never free, so callers may ask for an index past the arity. Inside a
// session the coder alone decides. Outside one, only a leaf whose symbol is a constant can count,
// and the coder must also confirm that it still frees this parent.
bool operand_free(TermManager* m, FreeCoder* coder, const Term* term, std::size_t i, bool in_session)
{
  if (i >= term->get_arity()) return false;
  const Term* x = term->get_child(i);
  if (in_session) return coder->is_free_in_this_session(x);
  return x->get_arity() == 0 && m->is_constant(x->get_symbol()) &&
         coder->child_still_frees_parent_in_current_session(x, term);
}

bool numeral(TermManager* m, const Term* t, QNumber* value)
{
  return t->get_arity() == 0 && m->is_number(t->get_symbol(), value);
}

// 2^w, the unsigned maximum and the signed extremes of a width.
struct Bounds {
  // The signed extremes are kept as unsigned bit patterns, so smin is 2^(w-1) and not a negative
  // number. Width 8 gives umax 255, smin 128 and smax 127.
  QNumber umax, smin, smax;
};

Bounds bounds_of(unsigned long w)
{
  QNumber p(1);
  for (unsigned long i = 0; i < w; ++i) p *= 2;
  QNumber h(1);
  // Starting at 1 leaves h one doubling behind p, at 2^(w-1).
  for (unsigned long i = 1; i < w; ++i) h *= 2;
  Bounds b;
  b.umax = p - QNumber(1);
  b.smin = h;
  b.smax = h - QNumber(1);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bit-vectors

bool BVFreeCoderTest::free(const Term* term, std::size_t i, bool in_session)
{
  return operand_free(d_mgr, d_coder, term, i, in_session);
}

bool BVFreeCoderTest::check_operand_free(const Term* term, bool in_session) { return free(term, 0, in_session); }

bool BVFreeCoderTest::check_one_operand_free(const Term* term, bool in_session)
{
  // Both queries are stored first, so the second one is made even when the first already settles
  // the answer; a single short-circuit expression would skip it.
  bool a = free(term, 0, in_session);
  bool b = free(term, 1, in_session);
  return a || b;
}

// One free operand is enough where the operator can be solved for it: x + c = r has the solution x
// = r - c. With the same term on both sides this fails, since x + x reaches only even values and x
// xor x only zero.
bool BVFreeCoderTest::check_one_operand_free_and_not_equal(const Term* term, bool in_session)
{
  return term->get_arity() == 2 && term->get_child(0) != term->get_child(1) && check_one_operand_free(term, in_session);
}

bool BVFreeCoderTest::check_both_operands_free(const Term* term, bool in_session)
{
  bool a = free(term, 0, in_session);
  bool b = free(term, 1, in_session);
  return a && b;
}

// Both operands must be free and be different terms. A 4-bit x concatenated with itself reaches
// only the 16 patterns whose halves match, out of 256.
bool BVFreeCoderTest::check_both_operands_free_and_not_equal(const Term* term, bool in_session)
{
  return term->get_arity() == 2 && term->get_child(0) != term->get_child(1) &&
         check_both_operands_free(term, in_session);
}

// Two distinct free operands can make the comparison go either way. With one free operand, the
// other must be a numeral that leaves both outcomes open; anything else is refused.
bool BVFreeCoderTest::check_bv_lt_operands(const Term* term, bool in_session)
{
  if (term->get_arity() != 2 || term->get_child(0) == term->get_child(1)) return false;
  bool a = free(term, 0, in_session);
  bool b = free(term, 1, in_session);
  if (a && b) return true;
  QNumber c;
  // When neither side is free this picks the first operand, and the next test then refuses the
  // term.
  const Term* other = a ? term->get_child(1) : term->get_child(0);
  if (!(a || b) || !numeral(d_mgr, other, &c)) return false;
  unsigned long w = 0;
  d_mgr->is_bv_type(term->get_child(0)->get_symbol()->get_output_type(), &w);
  Bounds bd = bounds_of(w);
  // The numerals against which the comparison has one value only.
  switch (d_mgr->get_tag(term->get_symbol())) {
    // When a holds, the numeral is on the right. No x is below 0, and with the numeral on the left
    // no 8-bit x is above 255.
    case SymbolTag::BV_ULT: return a ? c != QNumber(0) : c != bd.umax;
    // At width 8, x <= 255 and 0 <= x are true for every x.
    case SymbolTag::BV_ULE: return a ? c != bd.umax : c != QNumber(0);
    // The same two cases in signed order: nothing is below smin and nothing is above smax.
    case SymbolTag::BV_SLT: return a ? c != bd.smin : c != bd.smax;
    case SymbolTag::BV_SLE: return a ? c != bd.smax : c != bd.smin;
    default: return false;
  }
}

bool BVFreeCoderTest::check_multiplication(const Term* term, bool in_session)
{
  if (term->get_arity() != 2) return false;
  bool a = free(term, 0, in_session);
  bool b = free(term, 1, in_session);
  // Setting one factor to 1 passes the other through. A square cannot do this: modulo 4 it is only
  // 0 or 1.
  if (a && b) return term->get_child(0) != term->get_child(1);
  QNumber c;
  // An odd factor has an inverse modulo 2^w, so the product reaches every value: at width 8, 3 *
  // 171 = 513, which is 1. An even factor pins the lowest bit to zero.
  if (a && numeral(d_mgr, term->get_child(1), &c)) return !QNumber(2).divides(c);
  if (b && numeral(d_mgr, term->get_child(0), &c)) return !QNumber(2).divides(c);
  return false;
}

bool BVFreeCoderTest::operator()(const Term* term, bool in_session)
{
  switch (d_mgr->get_tag(term->get_symbol())) {
    case SymbolTag::BV_CONCAT:
    // A divisor of 1, or a shift amount of 0 below, returns the first operand unchanged, so two
    // independent free operands reach every value.
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR:
    case SymbolTag::BV_ASHR: return check_both_operands_free_and_not_equal(term, in_session);
    case SymbolTag::BV_EXTRACT:
    case SymbolTag::BV_NOT:
    case SymbolTag::BV_NEG:
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR: return check_operand_free(term, in_session);
    // No distinctness test is needed, because x and x is x. One free operand would not do, because
    // x and 0 is 0.
    case SymbolTag::BV_AND:
    case SymbolTag::BV_OR: return check_both_operands_free(term, in_session);
    case SymbolTag::BV_XOR:
    case SymbolTag::BV_COMP:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB: return check_one_operand_free_and_not_equal(term, in_session);
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE: return check_bv_lt_operands(term, in_session);
    case SymbolTag::BV_MUL: return check_multiplication(term, in_session);
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Booleans, equality and if-then-else

bool BoolFreeCoderTest::free(const Term* term, std::size_t i, bool in_session)
{
  return operand_free(d_mgr, d_coder, term, i, in_session);
}

bool BoolFreeCoderTest::check_operand_free(const Term* term, bool in_session) { return free(term, 0, in_session); }

bool BoolFreeCoderTest::check_one_operand_free(const Term* term, bool in_session)
{
  bool a = free(term, 0, in_session);
  bool b = free(term, 1, in_session);
  return a || b;
}

bool BoolFreeCoderTest::check_both_operands_free(const Term* term, bool in_session)
{
  bool a = free(term, 0, in_session);
  bool b = free(term, 1, in_session);
  return a && b;
}

bool BoolFreeCoderTest::check_term_ite(const Term* term, bool in_session)
{
  if (term->get_arity() != 3) return false;
  const Term *c = term->get_child(0), *x = term->get_child(1), *y = term->get_child(2);
  // A shared operand would count twice: (ite c c y) is c or y.
  if (c == x || c == y || x == y) return false;
  // Two free operands out of three suffice. With c and x free, c = true passes x through; with x
  // and y free, whichever branch c selects is free.
  int n = 0;
  for (std::size_t i = 0; i < 3; ++i) n += free(term, i, in_session);
  return n >= 2;
}

bool BoolFreeCoderTest::operator()(const Term* term, bool in_session)
{
  switch (d_mgr->get_tag(term->get_symbol())) {
    // A repeated operand does no harm, since (and p p) is p, but (and p false) shows why one free
    // operand is too few.
    case SymbolTag::AND:
    case SymbolTag::OR: return check_both_operands_free(term, in_session);
    case SymbolTag::NOT: return check_operand_free(term, in_session);
    case SymbolTag::IFF:
    case SymbolTag::EQ:
      // (= x x) is true whatever x is.
      return term->get_arity() == 2 && term->get_child(0) != term->get_child(1) &&
             d_mgr->is_bv_type(term->get_child(0)->get_symbol()->get_output_type(), nullptr) &&
             check_one_operand_free(term, in_session);
    case SymbolTag::ITE: return check_term_ite(term, in_session);
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Arrays

bool ArrayFreeCoderTest::free(const Term* term, std::size_t i, bool in_session)
{
  return operand_free(d_mgr, d_coder, term, i, in_session);
}

// The index need not be free: wherever it points, a free array can hold the wanted value there.
bool ArrayFreeCoderTest::is_read_free(const Term* term, bool in_session) { return free(term, 0, in_session); }

// The array and the stored value, not the index: over a finite index sort
// a write to a free array at a free index cannot make every array.
bool ArrayFreeCoderTest::is_write_free(const Term* term, bool in_session)
{
  if (term->get_arity() != 3 || term->get_child(0) == term->get_child(2)) return false;
  // To reach a wanted array, let the array operand equal it and the stored value equal its entry
  // at the index. With the stored value fixed, that entry could not vary.
  bool a = free(term, 0, in_session);
  bool v = free(term, 2, in_session);
  return a && v;
}

bool ArrayFreeCoderTest::operator()(const Term* term, bool in_session)
{
  switch (d_mgr->get_tag(term->get_symbol())) {
    case SymbolTag::ARRAY_READ: return is_read_free(term, in_session);
    case SymbolTag::ARRAY_WRITE: return is_write_free(term, in_session);
    default: return false;
  }
}

}  // namespace zolv
