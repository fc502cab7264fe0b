// Word arithmetic on arrays of ADDs: ripple-carry addition, shift-and-add
// multiplication, restoring division (and its signed, hardware form),
// comparisons by the carry of a subtraction, and barrel shifts built as
// if-then-else chains over the possible amounts. Intermediate ADDs are held
// by Add, so that only the result keeps references, also when an error of
// the error manager leaves an operator half-way.
#include "core/enc/AddArray.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/wff/operators/operators.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/node/node_errors.h"

namespace {

// AddArray_ptr is a handle for an array_t: the cast changes the static type and nothing else, so
// both pointers name the same object.
inline array_t *A(AddArray_ptr a) { return reinterpret_cast<array_t *>(a); }

// A referenced ADD, released with its holder.
class Add {
 public:
  Add() = default;
  Add(DDMgr_ptr dd, add_ptr f) : d_dd(dd), d_f(f) {}
  ~Add() { reset(); }
  // Moving hands the reference over without touching its count. The source must end up null, or
  // both destructors would free the same ADD.
  Add(Add &&o) noexcept : d_dd(o.d_dd), d_f(o.d_f) { o.d_f = nullptr; }
  // Releases the ADD held so far and takes over the other's. In a step such as r = o.or_(r.get(),
  // x) the right side is finished before the old r is released, so an accumulator may be an
  // operand of its own update.
  Add &operator=(Add &&o) noexcept
  {
    // On self-assignment reset() would free the very ADD that is to be kept.
    if (this != &o) {
      reset();
      d_dd = o.d_dd;
      d_f = o.d_f;
      o.d_f = nullptr;
    }
    return *this;
  }
  Add(const Add &) = delete;
  Add &operator=(const Add &) = delete;

  // The pointer is borrowed: it stays valid while this holder keeps the ADD, and the caller must
  // not free it.
  add_ptr get() const { return d_f; }
  // Gives the reference to the caller, who must now free it or store it in an owner; the holder is
  // left empty, so its destructor does nothing.
  add_ptr release()
  {
    add_ptr f = d_f;
    d_f = nullptr;
    return f;
  }
  void reset()
  {
    if (d_f != nullptr) add_free(d_dd, d_f);
    d_f = nullptr;
  }

 private:
  DDMgr_ptr d_dd = nullptr;
  add_ptr d_f = nullptr;
};

// A word under construction, least significant bit at index 0 and the sign bit at back(). The
// elements can be moved but not copied, so a second use of a bit needs Ops::dup.
typedef std::vector<Add> Bits;

// The operations every operator is made of.
struct Ops {
  DDMgr_ptr dd;

  // Takes over a reference the caller already has, such as the result of an add_ operation. Use
  // dup for a borrowed ADD, since own would later free a reference that belongs to somebody else.
  Add own(add_ptr f) const { return Add(dd, f); }
  Add dup(add_ptr f) const { return Add(dd, add_dup(f)); }
  Add T() const { return own(add_true(dd)); }
  Add F() const { return own(add_false(dd)); }
  Add leaf(node_ptr n) const { return own(add_leaf(dd, n)); }
  Add and_(add_ptr a, add_ptr b) const { return own(add_and(dd, a, b)); }
  Add or_(add_ptr a, add_ptr b) const { return own(add_or(dd, a, b)); }
  Add xor_(add_ptr a, add_ptr b) const { return own(add_xor(dd, a, b)); }
  Add iff(add_ptr a, add_ptr b) const { return own(add_iff(dd, a, b)); }
  Add not_(add_ptr a) const { return own(add_not(dd, a)); }
  Add ite(add_ptr c, add_ptr t, add_ptr e) const { return own(add_ifthenelse(dd, c, t, e)); }
  // Combines two ADDs through a function on their leaves; the shifts use it to compare integer
  // amounts with constants.
  Add apply(NPFNNE op, add_ptr a, add_ptr b) const { return own(add_apply(dd, op, a, b)); }

  TamrixEnv_ptr env() const { return DDMgr_get_environment(dd); }
  ExprMgr_ptr exprs() const { return EXPR_MGR(TamrixEnv_get_value(env(), ENV_EXPR_MANAGER)); }
  WordNumberMgr_ptr words() const
  {
    return WORD_NUMBER_MGR(TamrixEnv_get_value(env(), ENV_WORD_NUMBER_MGR));
  }
  ErrorMgr_ptr errors() const { return ERROR_MGR(TamrixEnv_get_value(env(), ENV_ERROR_MANAGER)); }

  // The failure leaf of a message, at the line of the expression being
  // evaluated.
  Add failure(const char *message, FailureKind kind) const
  {
    node_ptr current = ErrorMgr_get_the_node(errors());
    const int line = current != nullptr ? node_get_lineno(current) : 0;
    return leaf(ErrorMgr_failure_make(errors(), message, kind, line));
  }
};

// The elements of an array, each referenced once more.
Bits bits_of(const Ops &o, AddArray_ptr a)
{
  Bits b;
  const int n = AddArray_get_size(a);
  b.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b.push_back(o.dup(AddArray_get_n(a, i)));
  return b;
}

// Moves the references into a new array, bit i to element i. The holders are empty afterwards and
// the caller of the operator owns the result.
AddArray_ptr to_array(Bits &&bits)
{
  AddArray_ptr res = AddArray_create(static_cast<int>(bits.size()));
  for (size_t i = 0; i < bits.size(); ++i) AddArray_set_n(res, static_cast<int>(i), bits[i].release());
  return res;
}

AddArray_ptr single(Add &&f)
{
  return AddArray_from_add(f.release());
}

// The width-n constant of an unsigned value (bit i of value at i).
Bits constant(const Ops &o, uint64_t value, int n)
{
  Bits b;
  for (int i = 0; i < n; ++i) b.push_back(i < 64 && ((value >> i) & 1u) != 0 ? o.T() : o.F());
  return b;
}

// Full adder: sum = a xor b xor c, carry = (a and b) or ((a xor b) and c);
// either is left out when not asked for.
void full_adder(const Ops &o, add_ptr a, add_ptr b, add_ptr c, Add *sum, Add *carry)
{
  Add x = o.xor_(a, b);
  if (sum != nullptr) *sum = o.xor_(x.get(), c);
  if (carry == nullptr) return;
  Add ab = o.and_(a, b);
  Add xc = o.and_(x.get(), c);
  *carry = o.or_(ab.get(), xc.get());
}

// The ripple sum of left and right (over left's width) with the carry in;
// the final carry through *carry_out when asked for.
Bits adder(const Ops &o, const Bits &left, const Bits &right, Add carry, Add *carry_out, bool want_sum = true)
{
  Bits sum;
  if (want_sum) sum.reserve(left.size());
  for (size_t i = 0; i < left.size(); ++i) {
    Add s, c;
    // A carry out of the top bit nobody asked for is not made.
    const bool need_carry = carry_out != nullptr || i + 1 < left.size();
    full_adder(o, left[i].get(), right[i].get(), carry.get(), want_sum ? &s : nullptr,
               need_carry ? &c : nullptr);
    if (want_sum) sum.push_back(std::move(s));
    // After the top bit c may be empty, namely when no carry out was asked for; carry is then not
    // read again.
    carry = std::move(c);
  }
  if (carry_out != nullptr) *carry_out = std::move(carry);
  return sum;
}

Bits complement(const Ops &o, const Bits &a)
{
  Bits r;
  r.reserve(a.size());
  for (const Add &b : a) r.push_back(o.not_(b.get()));
  return r;
}

Bits plus(const Ops &o, const Bits &a, const Bits &b) { return adder(o, a, b, o.F(), nullptr); }

// Uses a - b = a + not b + 1, the 1 entering as the first carry. In 3 bits, 2 - 5 is 2 + 2 + 1 =
// 5, which is -3 modulo 8.
Bits minus(const Ops &o, const Bits &a, const Bits &b)
{
  return adder(o, a, complement(o, b), o.T(), nullptr);
}

// a <= b (unsigned): the carry of b - a, that is of b + not a + 1; a < b
// without the 1.
Add unsigned_le(const Ops &o, const Bits &a, const Bits &b)
{
  Add carry;
  adder(o, b, complement(o, a), o.T(), &carry, false);
  return carry;
}

// Leaving out the 1 makes equal words fail: for 5 < 5 in 3 bits the sum is 5 + 2 = 7, with no
// carry.
Add unsigned_lt(const Ops &o, const Bits &a, const Bits &b)
{
  Add carry;
  adder(o, b, complement(o, a), o.F(), &carry, false);
  return carry;
}

// With the sign bits exchanged, the unsigned order of two's-complement
// words is their signed order.
std::pair<Bits, Bits> swap_signs(const Ops &o, AddArray_ptr a, AddArray_ptr b)
{
  Bits x = bits_of(o, a), y = bits_of(o, b);
  if (!x.empty() && !y.empty()) std::swap(x.back(), y.back());
  return {std::move(x), std::move(y)};
}

// Keeps the low n bits of the product, which are the same for signed and unsigned operands. In 3
// bits, 3 * 3 starts with 011, adds 110 for bit 1 of l and drops the carry, giving 001, that is 9
// modulo 8.
Bits times(const Ops &o, const Bits &l, const Bits &r)
{
  const size_t n = l.size();
  Bits res;
  res.reserve(n);
  if (n == 0) return res;
  // Row 0 needs no adder: it is r masked by the lowest bit of l.
  for (size_t i = 0; i < n; ++i) res.push_back(o.and_(l[0].get(), r[i].get()));
  for (size_t j = 1; j < n; ++j) {
    // Partial product l[j] * r, shifted by j, added into res[j..n-1].
    Add carry = o.F();
    // Stopping at k + j < n leaves out the product bits that would land above the top of the
    // result.
    for (size_t k = 0; k + j < n; ++k) {
      Add p = o.and_(l[j].get(), r[k].get());
      Add s, c;
      // The carry out of the top bit is dropped.
      const bool last = k + j + 1 == n;
      full_adder(o, res[j + k].get(), p.get(), carry.get(), &s, last ? nullptr : &c);
      res[j + k] = std::move(s);
      carry = std::move(c);
    }
  }
  return res;
}

// The disjunction over the half-open range [from, to), with to cut down to the size of b; an empty
// range gives false. The callers here use the defaults and so test the entire word for nonzero.
Add any_set(const Ops &o, const Bits &b, size_t from = 0, size_t to = SIZE_MAX)
{
  Add r = o.F();
  to = std::min(to, b.size());
  for (size_t i = from; i < to; ++i) r = o.or_(r.get(), b[i].get());
  return r;
}

// Every bit of the results where the divisor is zero is the failure leaf.
void guard_zero_divisor(const Ops &o, const Bits &divisor, Bits &q, Bits &r)
{
  Add nz = any_set(o, divisor);
  Add fail = o.failure("Division by zero", FAILURE_DIV_BY_ZERO);
  for (Add &b : q) b = o.ite(nz.get(), b.get(), fail.get());
  for (Add &b : r) b = o.ite(nz.get(), b.get(), fail.get());
}

// Restoring division: the partial remainder takes the dividend's bits from
// the top; the divisor is subtracted wherever it fits. One adder gives both
// the difference r - divisor and, as its carry, whether r >= divisor; the
// remainder keeps r where it does not (the same function as subtracting
// the divisor masked by the comparison).
void unsigned_division(const Ops &o, AddArray_ptr a1, AddArray_ptr a2, Bits *quot, Bits *rem)
{
  Bits dividend = bits_of(o, a1), divisor = bits_of(o, a2);
  const size_t n = dividend.size();
  // The complement is the same in each step, so it is built once before the loop.
  const Bits neg_divisor = complement(o, divisor);
  Bits r = constant(o, 0, static_cast<int>(n));
  Bits q(n);
  for (size_t i = n; i-- > 0;) {
    Bits shifted;
    shifted.reserve(n);
    if (n > 0) shifted.push_back(o.dup(dividend[i].get()));
    // Shifts r up by one below the new dividend bit. The top bit of r that drops out is 0: r never
    // exceeds the value of the dividend bits taken so far, which before the last step are at most
    // n - 1.
    for (size_t k = 0; k + 1 < n; ++k) shifted.push_back(std::move(r[k]));
    r = std::move(shifted);
    Add fits;
    Bits diff = adder(o, r, neg_divisor, o.T(), &fits);
    // r[k] is read as the fallback and then overwritten; diff was completed from the old r before
    // this loop, so the order of k does not matter.
    for (size_t k = 0; k < n; ++k) r[k] = o.ite(fits.get(), diff[k].get(), r[k].get());
    q[i] = std::move(fits);
  }
  guard_zero_divisor(o, divisor, q, r);
  *quot = std::move(q);
  *rem = std::move(r);
}

// Signed division as the hardware does it: the partial remainder starts as
// the dividend's sign, each step adds or subtracts the divisor so as to
// move toward zero and keeps the result when it does not change the sign
// (or reaches an exact zero); the quotient's sign is fixed at the end.
// R - divisor where the signs agree, R + divisor where they differ, is one
// addition of the divisor with its bits flipped (and a carry in) where they
// agree.
void signed_division(const Ops &o, AddArray_ptr a1, AddArray_ptr a2, Bits *quot, Bits *rem)
{
  Bits dividend = bits_of(o, a1), divisor = bits_of(o, a2);
  const size_t n = dividend.size();
  if (n == 0) {
    *quot = Bits();
    *rem = Bits();
    return;
  }
  // lower[i]: some dividend bit below i is set.
  std::vector<Add> lower;
  // Entry 0 is false because there is nothing below bit 0; the vector ends with n + 1 entries, of
  // which the loop below reads 0 to n - 1.
  lower.push_back(o.F());
  for (size_t i = 0; i < n; ++i) lower.push_back(o.or_(lower.back().get(), dividend[i].get()));
  Bits R;
  // A word of sign copies is the dividend's sign extension above its top bit, so after each shift
  // R starts from a correctly signed partial remainder.
  for (size_t k = 0; k < n; ++k) R.push_back(o.dup(dividend[n - 1].get()));
  Bits q(n);
  for (size_t i = n; i-- > 0;) {
    Bits shifted;
    shifted.reserve(n);
    shifted.push_back(o.dup(dividend[i].get()));
    for (size_t k = 0; k + 1 < n; ++k) shifted.push_back(std::move(R[k]));
    R = std::move(shifted);
    // Decided after the shift and from the current R, since R can have become zero, with sign 0,
    // in an earlier step of a negative dividend.
    Add s = o.iff(R[n - 1].get(), divisor[n - 1].get());
    Bits y;
    y.reserve(n);
    for (size_t k = 0; k < n; ++k) y.push_back(o.xor_(divisor[k].get(), s.get()));
    // Where s holds, y is the flipped divisor and the carry in supplies the + 1, so this
    // subtracts; elsewhere it adds the plain divisor.
    Bits B = adder(o, R, y, o.dup(s.get()), nullptr);
    Add same_sign = o.iff(R[n - 1].get(), B[n - 1].get());
    Add nonzero = any_set(o, B);
    // A zero that changes the sign counts as exact only if no lower dividend bit is still to come.
    // Without lower[i], -7 / 2 would accept the zero at -2 + 2 and end with quotient -4 and
    // remainder 1, whose sign is not the dividend's.
    Add either = o.or_(nonzero.get(), lower[i].get());
    Add exact = o.not_(either.get());
    Add keep = o.or_(same_sign.get(), exact.get());
    for (size_t k = 0; k < n; ++k) R[k] = o.ite(keep.get(), B[k].get(), R[k].get());
    q[i] = std::move(keep);
  }
  Bits zero = constant(o, 0, static_cast<int>(n));
  // The loop collected the quotient's magnitude, so a negated copy is needed for operands of
  // different sign. In 4 bits -8 / -1 gives the magnitude 1000 with equal signs, so the quotient
  // wraps to -8 with remainder 0.
  Bits negq = minus(o, zero, q);
  Add same = o.iff(dividend[n - 1].get(), divisor[n - 1].get());
  for (size_t k = 0; k < n; ++k) q[k] = o.ite(same.get(), q[k].get(), negq[k].get());
  // Done after the sign correction, so that the failure leaf does not go through the negation's
  // adder.
  guard_zero_divisor(o, divisor, q, R);
  *quot = std::move(q);
  *rem = std::move(R);
}

// ---- Shift amounts ---------------------------------------------------------

struct Amount {
  // True if the amount is a word of bits; false if it is one ADD with integer leaves, held in
  // element 0.
  bool is_word;
  int width;  // m, for a word amount
  uint64_t max;  // 2^m - 1 for a word amount
};

Amount amount_of(AddArray_ptr amount, bool is_word)
{
  Amount a{is_word, AddArray_get_size(amount), UINT64_MAX};
  // Width 3 gives 16 / 2 - 1 = 7. Starting from 2 and shifting by one less keeps width 64 defined:
  // the shift wraps to 0 and the subtraction yields UINT64_MAX.
  if (is_word) a.max = (uint64_t{2} << (a.width - 1)) - 1;
  return a;
}

// amount = k.
Add amount_is(const Ops &o, AddArray_ptr amount, const Amount &am, uint64_t k)
{
  if (am.is_word) {
    AddArray_ptr c = AddArray_create(am.width);
    Bits cb = constant(o, k, am.width);
    for (int i = 0; i < am.width; ++i) AddArray_set_n(c, i, cb[static_cast<size_t>(i)].release());
    AddArray_ptr eq = AddArray_word_equal(o.dd, amount, c);
    // The result needs its own reference, because destroying eq releases the one held by the
    // array.
    Add r = o.dup(AddArray_get_add(eq));
    AddArray_destroy(o.dd, eq);
    AddArray_destroy(o.dd, c);
    return r;
  }
  Add leaf = o.leaf(ExprMgr_number(o.exprs(), static_cast<int>(k)));
  return o.apply(node_equal, AddArray_get_add(amount), leaf.get());
}

// The conditions amount = 0 .. amount = last.
std::vector<Add> amount_conditions(const Ops &o, AddArray_ptr amount, const Amount &am, uint64_t last)
{
  std::vector<Add> c;
  for (uint64_t k = 0; k <= last; ++k) c.push_back(amount_is(o, amount, am, k));
  return c;
}

// The value of a shift whose amount matches no candidate: the fill value
// for amounts from the width up to the range limit, the failure leaf for
// the others.
Add default_of_shift(const Ops &o, AddArray_ptr amount, const Amount &am, int n, add_ptr fill,
                     const char *message)
{
  Add fail = o.failure(message, FAILURE_UNSPECIFIED);
  // For an 8-bit word, integer amounts 0 to 8 yield the fill value here, while -1 or 9 yield the
  // failure leaf.
  if (!am.is_word) {
    Add zero = o.leaf(ExprMgr_number(o.exprs(), 0));
    Add width = o.leaf(ExprMgr_number(o.exprs(), n));
    Add ge = o.apply(node_ge, AddArray_get_add(amount), zero.get());
    Add le = o.apply(node_le, AddArray_get_add(amount), width.get());
    Add in = o.and_(ge.get(), le.get());
    return o.ite(in.get(), fill, fail.get());
  }
  // If the largest amount the word can express does not exceed n, no amount is out of range and
  // the test is skipped: 3-bit amounts on an 8-bit word end at 7. With 4 bits, 9 to 15 select the
  // failure leaf.
  if (static_cast<uint64_t>(n) < am.max) {
    Bits amt = bits_of(o, amount);
    Bits nb = constant(o, static_cast<uint64_t>(n), am.width);
    Add in = unsigned_le(o, amt, nb);
    return o.ite(in.get(), fill, fail.get());
  }
  return o.dup(fill);
}

enum class ShiftKind { Left, UnsignedRight, SignedRight };

// Builds for each result bit a chain over the amounts that still bring in a bit of arg, ending in
// the common default. In a 4-bit left shift, bit 2 takes w[2], w[1] or w[0] for amounts 0, 1 and
// 2; amount 3 falls through to the fill value.
AddArray_ptr shift(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount, bool amount_is_word, ShiftKind kind)
{
  Ops o{dd};
  Bits w = bits_of(o, arg);
  const int n = static_cast<int>(w.size());
  const Amount am = amount_of(amount, amount_is_word);
  // The largest amount that can still move a bit of arg into the result, limited to what the
  // amount word can express. The test on n keeps n - 1 from turning into a huge unsigned value for
  // an empty word.
  const uint64_t last = n > 0 ? std::min<uint64_t>(static_cast<uint64_t>(n - 1), am.max) : 0;
  Bits res;
  if (n == 0) return to_array(std::move(res));
  std::vector<Add> cond = amount_conditions(o, amount, am, last);
  // A signed right shift brings in copies of the sign bit, the other two kinds bring in false.
  Add fill = kind == ShiftKind::SignedRight ? o.dup(w[static_cast<size_t>(n - 1)].get()) : o.F();
  const char *message = kind == ShiftKind::Left ? "Right operand of left-shift is out of range"
                                                : "Right operand of right-shift is out of range";
  Add def = default_of_shift(o, amount, am, n, fill.get(), message);
  for (int i = 0; i < n; ++i) {
    Add s = o.dup(def.get());
    // The largest amount for which the source index stays inside the word: i steps down for a left
    // shift, n - 1 - i steps up for a right shift.
    const int reach = kind == ShiftKind::Left ? i : n - 1 - i;
    // Built from the innermost test outwards. The conditions exclude one another, so the order
    // does not change which bit is selected.
    for (int k = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(reach), last)); k >= 0; --k) {
      const int from = kind == ShiftKind::Left ? i - k : i + k;
      s = o.ite(cond[static_cast<size_t>(k)].get(), w[static_cast<size_t>(from)].get(), s.get());
    }
    res.push_back(std::move(s));
  }
  return to_array(std::move(res));
}

// Has the same chain as shift, but each amount finds a source bit by wrapping round, so no fill
// value exists and the default is the failure leaf.
AddArray_ptr rotate(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount, bool amount_is_word, bool left)
{
  Ops o{dd};
  Bits w = bits_of(o, arg);
  const int n = static_cast<int>(w.size());
  const Amount am = amount_of(amount, amount_is_word);
  Bits res;
  if (n == 0) return to_array(std::move(res));
  // Amount n is accepted and acts like 0, hence n rather than n - 1 as the last candidate.
  const uint64_t last = std::min<uint64_t>(static_cast<uint64_t>(n), am.max);
  std::vector<Add> cond = amount_conditions(o, amount, am, last);
  Add fail = o.failure("Right operand of rotate operation is out of range", FAILURE_UNSPECIFIED);
  for (int i = 0; i < n; ++i) {
    Add s = o.dup(fail.get());
    for (int k = static_cast<int>(last); k >= 0; --k) {
      // In C++ the remainder of a negative number is not positive, so n is added before the second
      // %. For i = 0, k = 1, n = 4: -1 % 4 is -1, plus 4 gives bit 3.
      const int from = left ? ((i - k) % n + n) % n : (i + k) % n;
      s = o.ite(cond[static_cast<size_t>(k)].get(), w[static_cast<size_t>(from)].get(), s.get());
    }
    res.push_back(std::move(s));
  }
  return to_array(std::move(res));
}

// The NUMBER of a constant operand.
int number_of(DDMgr_ptr dd, AddArray_ptr a)
{
  node_ptr n = add_get_leaf(dd, AddArray_get_add(a));
  if (node_get_type(n) != NUMBER) error_unreachable_code();
  return node_get_int(n);
}

}  // namespace

// ---- The array ---------------------------------------------------------------

AddArray_ptr AddArray_create(int number)
{
  return reinterpret_cast<AddArray_ptr>(array_do_alloc(sizeof(add_ptr), number));
}

// Takes over the caller's reference to add without duplicating it.
AddArray_ptr AddArray_from_add(add_ptr add)
{
  AddArray_ptr a = AddArray_create(1);
  AddArray_set_n(a, 0, add);
  return a;
}

AddArray_ptr AddArray_from_word_number(DDMgr_ptr dd, WordNumber_ptr wn)
{
  const int width = WordNumber_get_width(wn);
  AddArray_ptr a = AddArray_create(width);
  for (int i = 0; i < width; ++i) AddArray_set_n(a, i, WordNumber_get_bit(wn, i) ? add_true(dd) : add_false(dd));
  return a;
}

AddArray_ptr AddArray_duplicate(AddArray_ptr self)
{
  const int n = AddArray_get_size(self);
  AddArray_ptr a = AddArray_create(n);
  for (int i = 0; i < n; ++i) AddArray_set_n(a, i, add_dup(AddArray_get_n(self, i)));
  return a;
}

// Frees the references of the elements before the array that holds them; self must not be used
// afterwards.
void AddArray_destroy(DDMgr_ptr dd, AddArray_ptr self)
{
  for (int i = 0; i < AddArray_get_size(self); ++i) add_free(dd, AddArray_get_n(self, i));
  array_free(A(self));
}

int AddArray_get_size(AddArray_ptr self) { return array_size(A(self)); }
// Returns a borrowed pointer; a caller that wants to keep the ADD beyond the array's life must
// duplicate it.
add_ptr AddArray_get_n(AddArray_ptr self, int number) { return array_fetch(add_ptr, A(self), number); }
// The array takes over the reference passed in. A former element in the slot is not freed here.
void AddArray_set_n(AddArray_ptr self, int number, add_ptr add) { array_insert(add_ptr, A(self), number, add); }
add_ptr AddArray_get_add(AddArray_ptr self) { return AddArray_get_n(self, 0); }
array_t *AddArray_get_array(AddArray_ptr self) { return A(self); }

// The sizes are added element by element, so a node shared by several bits is counted once for
// each of them.
int AddArray_get_add_size(AddArray_ptr self, DDMgr_ptr dd)
{
  int size = 0;
  for (int i = 0; i < AddArray_get_size(self); ++i) size += add_size(dd, AddArray_get_n(self, i));
  return size;
}

// Starts from true, which is therefore the result for an empty array. The array keeps its
// elements, and the caller owns the returned ADD.
add_ptr AddArray_make_conjunction(DDMgr_ptr dd, AddArray_ptr self)
{
  Ops o{dd};
  Add r = o.T();
  for (int i = AddArray_get_size(self); i-- > 0;) r = o.and_(r.get(), AddArray_get_n(self, i));
  return r.release();
}

add_ptr AddArray_make_disjunction(DDMgr_ptr dd, AddArray_ptr self)
{
  Ops o{dd};
  Add r = o.F();
  for (int i = AddArray_get_size(self); i-- > 0;) r = o.or_(r.get(), AddArray_get_n(self, i));
  return r.release();
}

// ---- Bitwise operators -------------------------------------------------------

AddArray_ptr AddArray_word_apply_unary(DDMgr_ptr dd, AddArray_ptr arg, FP_A_DA op)
{
  Ops o{dd};
  Bits r;
  for (int i = 0; i < AddArray_get_size(arg); ++i) r.push_back(o.own(op(dd, AddArray_get_n(arg, i))));
  return to_array(std::move(r));
}

// The width comes from arg1; arg2 must have at least as many elements.
AddArray_ptr AddArray_word_apply_binary(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2, FP_A_DAA op)
{
  Ops o{dd};
  Bits r;
  for (int i = 0; i < AddArray_get_size(arg1); ++i) {
    r.push_back(o.own(op(dd, AddArray_get_n(arg1, i), AddArray_get_n(arg2, i))));
  }
  return to_array(std::move(r));
}

AddArray_ptr AddArray_word_ite(DDMgr_ptr dd, AddArray_ptr _if, AddArray_ptr _then, AddArray_ptr _else)
{
  Ops o{dd};
  add_ptr c = AddArray_get_add(_if);
  // A one-element else branch serves for each bit of _then; otherwise the two branches are matched
  // bit by bit.
  const bool one_else = AddArray_get_size(_else) == 1;
  Bits r;
  for (int i = 0; i < AddArray_get_size(_then); ++i) {
    r.push_back(o.ite(c, AddArray_get_n(_then, i), AddArray_get_n(_else, one_else ? 0 : i)));
  }
  return to_array(std::move(r));
}

// ---- Arithmetic and comparison ---------------------------------------------

AddArray_ptr AddArray_word_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  Add r = o.T();
  for (int i = 0; i < AddArray_get_size(arg1); ++i) {
    Add e = o.iff(AddArray_get_n(arg1, i), AddArray_get_n(arg2, i));
    r = o.and_(r.get(), e.get());
    // Once false, the conjunction stays false, so the remaining bits need not be compared.
    if (add_is_false(dd, r.get())) break;
  }
  return single(std::move(r));
}

AddArray_ptr AddArray_word_not_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  Add r = o.F();
  for (int i = 0; i < AddArray_get_size(arg1); ++i) {
    Add x = o.xor_(AddArray_get_n(arg1, i), AddArray_get_n(arg2, i));
    r = o.or_(r.get(), x.get());
  }
  return single(std::move(r));
}

AddArray_ptr AddArray_word_plus(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  return to_array(plus(o, bits_of(o, arg1), bits_of(o, arg2)));
}

AddArray_ptr AddArray_word_minus(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  return to_array(minus(o, bits_of(o, arg1), bits_of(o, arg2)));
}

// Computed as 0 - arg. The most negative word maps to itself: in 3 bits, 100 gives 0 + 011 + 1 =
// 100.
AddArray_ptr AddArray_word_unary_minus(DDMgr_ptr dd, AddArray_ptr arg)
{
  Ops o{dd};
  Bits a = bits_of(o, arg);
  return to_array(minus(o, constant(o, 0, static_cast<int>(a.size())), a));
}

AddArray_ptr AddArray_word_times(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  return to_array(times(o, bits_of(o, arg1), bits_of(o, arg2)));
}

// Quotient and remainder come from the same loop, so both are built; the unused one is freed when
// its holders go out of scope.
AddArray_ptr AddArray_word_unsigned_divide(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  Bits q, r;
  unsigned_division(o, arg1, arg2, &q, &r);
  return to_array(std::move(q));
}

AddArray_ptr AddArray_word_unsigned_mod(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  Bits q, r;
  unsigned_division(o, arg1, arg2, &q, &r);
  return to_array(std::move(r));
}

AddArray_ptr AddArray_word_signed_divide(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  Bits q, r;
  signed_division(o, arg1, arg2, &q, &r);
  return to_array(std::move(q));
}

// A nonzero remainder has the sign of the dividend: -7 mod 2 is -1, matching the quotient -3.
AddArray_ptr AddArray_word_signed_mod(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  Bits q, r;
  signed_division(o, arg1, arg2, &q, &r);
  return to_array(std::move(r));
}

AddArray_ptr AddArray_word_unsigned_less(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  return single(unsigned_lt(o, bits_of(o, arg1), bits_of(o, arg2)));
}

AddArray_ptr AddArray_word_unsigned_less_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  return single(unsigned_le(o, bits_of(o, arg1), bits_of(o, arg2)));
}

// a > b is evaluated as b < a, so just the operands change places; the other greater forms do
// likewise.
AddArray_ptr AddArray_word_unsigned_greater(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  return AddArray_word_unsigned_less(dd, arg2, arg1);
}

AddArray_ptr AddArray_word_unsigned_greater_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  return AddArray_word_unsigned_less_equal(dd, arg2, arg1);
}

AddArray_ptr AddArray_word_signed_less(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  auto [x, y] = swap_signs(o, arg1, arg2);
  return single(unsigned_lt(o, x, y));
}

AddArray_ptr AddArray_word_signed_less_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  Ops o{dd};
  auto [x, y] = swap_signs(o, arg1, arg2);
  return single(unsigned_le(o, x, y));
}

AddArray_ptr AddArray_word_signed_greater(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  return AddArray_word_signed_less(dd, arg2, arg1);
}

AddArray_ptr AddArray_word_signed_greater_equal(DDMgr_ptr dd, AddArray_ptr arg1, AddArray_ptr arg2)
{
  return AddArray_word_signed_less_equal(dd, arg2, arg1);
}

// ---- Shifts and rotations ----------------------------------------------------

AddArray_ptr AddArray_word_left_shift(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount, bool amount_is_word)
{
  return shift(dd, arg, amount, amount_is_word, ShiftKind::Left);
}

AddArray_ptr AddArray_word_unsigned_right_shift(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount,
                                                bool amount_is_word)
{
  return shift(dd, arg, amount, amount_is_word, ShiftKind::UnsignedRight);
}

AddArray_ptr AddArray_word_signed_right_shift(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount,
                                              bool amount_is_word)
{
  return shift(dd, arg, amount, amount_is_word, ShiftKind::SignedRight);
}

AddArray_ptr AddArray_word_left_rotate(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount, bool amount_is_word)
{
  return rotate(dd, arg, amount, amount_is_word, true);
}

AddArray_ptr AddArray_word_right_rotate(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr amount,
                                        bool amount_is_word)
{
  return rotate(dd, arg, amount, amount_is_word, false);
}

// ---- Structure -------------------------------------------------------------

AddArray_ptr AddArray_word_concatenation(DDMgr_ptr dd, AddArray_ptr high, AddArray_ptr low)
{
  Ops o{dd};
  Bits r = bits_of(o, low);
  Bits h = bits_of(o, high);
  for (Add &b : h) r.push_back(std::move(b));
  return to_array(std::move(r));
}

AddArray_ptr AddArray_word_bit_selection(DDMgr_ptr dd, AddArray_ptr word, AddArray_ptr range)
{
  Ops o{dd};
  // The evaluator's bit range (node_bit_range) is a RANGE node.
  node_ptr colon = add_get_leaf(dd, AddArray_get_add(range));
  if (node_get_type(colon) != COLON && node_get_type(colon) != RANGE) error_unreachable_code();
  // Both ends are included: 5 and 3 select three bits, with bit 3 of the word at index 0 of the
  // result. If high is below low the result is empty.
  const int high = node_get_int(car(colon)), low = node_get_int(cdr(colon));
  Bits r;
  for (int k = 0; k <= high - low; ++k) r.push_back(o.dup(AddArray_get_n(word, low + k)));
  return to_array(std::move(r));
}

namespace {
// Appends k bits above the top: copies of the sign if is_signed, otherwise false. An empty word
// has no sign bit to copy and is filled with false.
AddArray_ptr extend(DDMgr_ptr dd, AddArray_ptr arg, int k, bool is_signed)
{
  Ops o{dd};
  Bits r = bits_of(o, arg);
  const int n = static_cast<int>(r.size());
  for (int i = 0; i < k; ++i) {
    r.push_back(is_signed && n > 0 ? o.dup(AddArray_get_n(arg, n - 1)) : o.F());
  }
  return to_array(std::move(r));
}

AddArray_ptr resize(DDMgr_ptr dd, AddArray_ptr arg, int w, bool is_signed)
{
  const int n = AddArray_get_size(arg);
  // A duplicate rather than arg itself, so that the caller gets an array of its own to destroy in
  // this case too.
  if (w == n) return AddArray_duplicate(arg);
  if (w > n) return extend(dd, arg, w - n, is_signed);
  Ops o{dd};
  Bits r;
  if (!is_signed) {
    for (int i = 0; i < w; ++i) r.push_back(o.dup(AddArray_get_n(arg, i)));
  } else if (w > 0) {
    // Signed narrowing keeps the low w - 1 bits and puts the old sign bit on top. From 4 to 3
    // bits, -3 (1101) stays -3 (101); -7 (1001) does not fit and also becomes 101, negative but
    // with another value.
    for (int i = 0; i < w - 1; ++i) r.push_back(o.dup(AddArray_get_n(arg, i)));
    r.push_back(o.dup(AddArray_get_n(arg, n - 1)));
  }
  return to_array(std::move(r));
}
}  // namespace

// number is how many bits to add, whereas the resize operators take the final width.
AddArray_ptr AddArray_word_unsigned_extend(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr number)
{
  return extend(dd, arg, number_of(dd, number), false);
}

AddArray_ptr AddArray_word_signed_extend(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr number)
{
  return extend(dd, arg, number_of(dd, number), true);
}

AddArray_ptr AddArray_word_unsigned_resize(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr new_size)
{
  return resize(dd, arg, number_of(dd, new_size), false);
}

AddArray_ptr AddArray_word_signed_resize(DDMgr_ptr dd, AddArray_ptr arg, AddArray_ptr new_size)
{
  return resize(dd, arg, number_of(dd, new_size), true);
}
