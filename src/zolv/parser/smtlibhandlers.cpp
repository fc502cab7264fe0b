// The operator vocabulary of the SMT-LIB readers: one stateless handler per
// interpreted operator name (Boolean, equality, arithmetic, arrays,
// bit-vectors, floating point and conversions), each testing its arguments
// and building its term through the term manager.
#include "zolv/parser/smtlibtermparser.h"

namespace zolv {

namespace {

// Maps operator names to handler objects that check their arguments and build terms.
// init_symbol_handlers at the end fills the handlers table: most operators are a Plain or Indexed
// object holding a pointer to one of the b_ or i_ functions, and a few with special needs have
// classes of their own. A call goes through the handler's operator(), which tests arity or leaves
// that to the builder, and then to the term manager. Refusals are thrown as exceptions. Operators
// the manager lacks are expressed by others, and numerals are folded so that later tests still
// recognise them.
typedef SmtLibTermParser::SymbolHandler Handler;
typedef std::vector<const Term*> Args;
typedef std::vector<QNumber> Indices;

[[noreturn]] void fail(const std::string& text) { throw ParserInterface::error(text); }

bool is_bool(TermManager* m, const Term* t) { return t->symbol->get_output_type() == m->get_bool_type(); }

// Doubles as a type test: a term that is not a bit-vector throws, so a returned width can be
// relied on.
unsigned long bv_width(TermManager* m, const Term* t)
{
  unsigned long w = 0;
  if (!m->is_bv_type(t->symbol->get_output_type(), &w))
    throw TermManager::error("type error. term " + t->to_shallow_str() + " is not a bit-vector");
  return w;
}

bool number_of(TermManager* m, const Term* t, QNumber* v) { return m->is_number(t->symbol, v); }

// Subtraction is written as a sum with this product: a - b becomes a + (-1) * b.
const Term* minus_one_times(TermManager* m, const Term* t) { return m->make_times(m->make_number(-1), t); }

// Left folds and chains of Part-free shape: op(op(a, b), c) and the
// conjunction of the tests of neighbouring pairs.
template <class F>
const Term* fold(const Args& a, F f)
{
  // Needs at least one argument, which the arity tests at registration ensure. A single argument
  // comes back unchanged, so (and p) is p itself.
  const Term* r = a[0];
  for (std::size_t i = 1; i < a.size(); ++i) r = f(r, a[i]);
  return r;
}
template <class F>
const Term* chain(TermManager* m, const Args& a, F f)
{
  // Reads two arguments without a test, so operators built on it are registered with a minimum of
  // 2. (< a b c) gives a < b and b < c; a and c are not compared directly.
  const Term* r = f(a[0], a[1]);
  for (std::size_t i = 2; i < a.size(); ++i) r = m->make_and(r, f(a[i - 1], a[i]));
  return r;
}

// A plain operator: arity test, then a function of the manager and arguments.
class Plain : public Handler {
 public:
  typedef const Term* (*Build)(TermManager*, const Args&);
  // op is the name shown in arity messages and may differ from the name registered: the older
  // dialect's implies reports itself as =>. The pointer is kept, not the text, so it must outlive
  // the handler, as a string literal does.
  Plain(const char* op, std::size_t n, bool exact, Build b) : op(op), n(n), exact(exact), build(b) {}
  // The arity test runs before the builder, which lets the builders index their arguments without
  // looking at the size. The using-declaration below keeps the base's other overloads visible,
  // which this override would hide.
  const Term* operator()(TermManager* m, const char*, const DataType*, const Args& args) const override
  {
    if (n != npos) check_arity(op, n, args, exact);
    return build(m, args);
  }
  using Handler::operator();
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  const char* op;
  std::size_t n;
  bool exact;
  Build build;
};

// An indexed operator; its builder runs the tests in its own order, since
// they differ from operator to operator.
class Indexed : public Handler {
 public:
  // The builder receives the handler itself, so that it can call the tests below and have them
  // report the right operator name.
  typedef const Term* (*Build)(const Indexed&, TermManager*, const Indices&, const Args&);
  Indexed(const char* op, Build b) : op(op), build(b) {}
  const Term* operator()(TermManager* m, const char*, const DataType*, const Indices& idx,
                         const Args& args) const override
  {
    return build(*this, m, idx, args);
  }
  using Handler::operator();
  void arity(std::size_t n, const Args& args) const { check_arity(op, n, args, true); }
  void idx_arity(std::size_t n, const Indices& idx) const { check_idx_arity(op, n, idx); }
  // Reads index i without a bounds test, as does idx_nat; builders call idx_arity first to make
  // sure it exists.
  int idx_int(const Indices& idx, std::size_t i) const { return check_idx_int(op, idx, i); }
  // A count or width: a negative one has no meaning, so it is refused with
  // the index message as well.
  unsigned long idx_nat(const Indices& idx, std::size_t i) const
  {
    int v = check_idx_int(op, idx, i);
    if (v < 0) fail("ERROR: " + std::to_string(i) + "-th index value of " + op + " must be a native integer (" +
                    idx[i].to_str() + " given)");
    return static_cast<unsigned long>(v);
  }
  // A floating-point format (e, s): s counts the hidden bit, so it must be
  // at least 1.
  void fp_format(const Indices& idx, unsigned long& e, unsigned long& s) const
  {
    // Turns the script's format into the manager's: (8, 24) leaves as e = 8 and s = 23. The format
    // is checked while s still counts the hidden bit, because an s of 0 would wrap round when 1 is
    // taken off.
    e = idx_nat(idx, 0);
    s = idx_nat(idx, 1);
    TermManager::check_fp_format(e, s);
    s -= 1;
  }

 private:
  const char* op;
  Build build;
};

// Builds one disequality per pair, joined by and: three arguments a, b, c give a/b, a/c and b/c,
// and n arguments give n(n-1)/2, so the term grows with the square of the list.
class DistinctHandler : public Handler {
 public:
  const Term* operator()(TermManager* m, const char*, const DataType*, const Args& a) const override
  {
    // With fewer than two arguments there is no pair to compare; no term is built, and the caller
    // gets null instead of an exception.
    if (a.size() < 2) return nullptr;
    // The first argument decides for the whole list whether pairs are compared as formulas or as
    // terms.
    bool b = is_bool(m, a[0]);
    const Term* r = nullptr;
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t j = i + 1; j < a.size(); ++j) {
        const Term* d = m->make_not(b ? m->make_iff(a[i], a[j]) : m->make_equal(a[i], a[j]));
        r = r ? m->make_and(r, d) : d;
      }
    return r;
  }
  using Handler::operator();
};

// The version 2 minus has two meanings told apart by the number of arguments: (- x) negates, (- a
// b c) is a + (-1) * b + (-1) * c, folded from the left.
class MinusNegateHandler : public Handler {
 public:
  const Term* operator()(TermManager* m, const char*, const DataType*, const Args& a) const override
  {
    if (a.size() == 1) {
      QNumber v;
      // A negated numeral becomes a numeral again, not a product. Tests such as the one for a
      // constant divisor rely on this to accept (- 2).
      if (number_of(m, a[0], &v)) return m->make_number(v.neg());
      return minus_one_times(m, a[0]);
    }
    return fold(a, [m](const Term* x, const Term* y) { return m->make_plus(x, minus_one_times(m, y)); });
  }
  using Handler::operator();
};

// ((_ divisible 3) x) becomes the congruence of x and 0 modulo 3, so the index is the modulus.
class DivisibleHandler : public Handler {
 public:
  const Term* operator()(TermManager* m, const char*, const DataType*, const Indices& idx,
                         const Args& a) const override
  {
    check_arity("divisible", 1, a, true);
    check_idx_arity("divisible", 1, idx);
    return m->make_int_modular_congruence(idx[0], a[0], m->make_number(0));
  }
  using Handler::operator();
};

// Builds the array that holds one value at every index. The value alone does not tell the index
// sort, so the full array type has to come from the (as const sort) qualifier, and its absence is
// tested before the type is examined.
class ArrayConstHandler : public Handler {
 public:
  const Term* operator()(TermManager* m, const char*, const DataType* type, const Args& a) const override
  {
    check_arity("const", 1, a, true);
    if (!type) fail("unqualified const identifier, please use (as const sort)");
    if (!m->is_array_type(type, nullptr, nullptr)) fail("qualifier for const identifier must be an Array sort");
    return m->make_array_const(type, a[0]);
  }
  using Handler::operator();
};

// ---------------------------------------------------------------------------
// Builders of the plain operators

const Term* b_and(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return m->make_and(x, y); });
}
const Term* b_or(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return m->make_or(x, y); });
}
const Term* b_not(TermManager* m, const Args& a) { return m->make_not(a[0]); }
// Implication groups to the right, so the fold starts from the last argument: (=> a b c) is built
// as not a or (not b or c). The loop condition tests i and then lowers it, so the unsigned index
// stops after 0 without wrapping.
const Term* b_implies(TermManager* m, const Args& a)
{
  const Term* r = a.back();
  for (std::size_t i = a.size() - 1; i-- > 0;) r = m->make_or(m->make_not(a[i]), r);
  return r;
}
const Term* b_iff(TermManager* m, const Args& a) { return m->make_iff(a[0], a[1]); }
// An if-then-else over formulas as two clauses: when c holds the first one forces t, when it does
// not the second one forces e. The manager's term if-then-else is kept for the other sorts.
const Term* bool_ite(TermManager* m, const Term* c, const Term* t, const Term* e)
{
  return m->make_and(m->make_or(m->make_not(c), t), m->make_or(c, e));
}
const Term* b_ite2(TermManager* m, const Args& a)
{
  // Version 2 has one ite for formulas and terms; the sort of the then-branch picks the encoding.
  return is_bool(m, a[1]) ? bool_ite(m, a[0], a[1], a[2]) : m->make_term_ite(a[0], a[1], a[2]);
}
const Term* b_bool_ite(TermManager* m, const Args& a) { return bool_ite(m, a[0], a[1], a[2]); }
const Term* b_term_ite(TermManager* m, const Args& a) { return m->make_term_ite(a[0], a[1], a[2]); }
// Folded from the left, so with more than two arguments the result is true exactly when an odd
// number of them is true.
const Term* b_xor(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return m->make_not(m->make_iff(x, y)); });
}
const Term* b_nand(TermManager* m, const Args& a) { return m->make_not(m->make_and(a[0], a[1])); }
// Equality between formulas is an equivalence, between other terms an equality atom; the first
// argument's sort decides for the whole chain. b_equal is the counterpart without the choice, for
// the dialect that has a separate iff.
const Term* b_eq_iff(TermManager* m, const Args& a)
{
  if (is_bool(m, a[0])) return chain(m, a, [m](const Term* x, const Term* y) { return m->make_iff(x, y); });
  return chain(m, a, [m](const Term* x, const Term* y) { return m->make_equal(x, y); });
}
const Term* b_equal(TermManager* m, const Args& a)
{
  return chain(m, a, [m](const Term* x, const Term* y) { return m->make_equal(x, y); });
}
const Term* b_plus(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return m->make_plus(x, y); });
}
const Term* b_times(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return m->make_times(x, y); });
}
const Term* b_minus(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return m->make_plus(x, minus_one_times(m, y)); });
}
const Term* b_negate(TermManager* m, const Args& a)
{
  QNumber v;
  if (number_of(m, a[0], &v)) return m->make_number(v.neg());
  return minus_one_times(m, a[0]);
}
// Keeps division linear: x / 4 becomes 1/4 * x, and a numeral over a numeral is computed exactly,
// so 1 / 3 is the rational 1/3. The divisor must therefore be a numeral, even when the dividend is
// one.
const Term* b_divide(TermManager* m, const Args& a)
{
  QNumber va, vd;
  if (!number_of(m, a[1], &vd)) fail("division between two non-constant arguments unsupported");
  // The rational division has no answer for a zero divisor.
  if (vd == QNumber(0)) fail("division by zero");
  if (number_of(m, a[0], &va)) return m->make_number(va / vd);
  return m->make_times(m->make_number(vd.inv()), a[0]);
}
// Integer quotient and remainder by a non-zero numeral c, as SMT-LIB
// defines them (a = c q + r, 0 <= r < |c|): q = sign(c) floor(a / |c|) and
// r = a - |c| floor(a / |c|). The floor is the solvers' own integer term
// (a fresh integer between a / |c| - 1 and a / |c|), so both stay linear.
QNumber int_divisor(TermManager* m, const char* op, const Args& a)
{
  // The sorts are tested before the divisor's value, so a Real operand is reported as such. The
  // argument list must hold exactly the dividend and the divisor.
  for (const Term* t : a)
    if (t->symbol->get_output_type() != m->get_int_type()) fail(std::string("ERROR: ") + op + " takes Int arguments");
  QNumber c;
  if (!number_of(m, a[1], &c)) fail(std::string(op) + " by a non-constant divisor unsupported");
  if (c == QNumber(0)) fail(std::string(op) + " by zero unsupported");
  return c;
}
// k must be positive; callers pass the divisor's absolute value. A numeral is folded at once and
// rounds towards minus infinity: -7 by 2 gives -4, not -3.
const Term* floor_by(TermManager* m, const Term* a, const QNumber& k)
{
  QNumber v;
  if (number_of(m, a, &v)) return m->make_number((v / k).floor());
  return m->make_floor(m->make_times(m->make_number(k.inv()), a));
}
const Term* int_div(TermManager* m, const Term* a, const Term* d)
{
  QNumber c = int_divisor(m, "div", {a, d});
  // Dividing by the absolute value and then fixing the sign gives the quotient that leaves a
  // remainder of at least 0: for 7 by -2 the floor of 7/2 is 3, the quotient -3 and the remainder
  // 7 - 6 = 1.
  const Term* f = floor_by(m, a, c.abs());
  if (c > QNumber(0)) return f;
  QNumber v;
  // Negated as a numeral where possible, so that a following step of the left fold in b_div can go
  // on folding.
  if (number_of(m, f, &v)) return m->make_number(v.neg());
  return minus_one_times(m, f);
}
const Term* b_div(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return int_div(m, x, y); });
}
const Term* b_mod(TermManager* m, const Args& a)
{
  // The sign of the divisor does not affect the remainder, so its absolute value is enough. For -7
  // mod 2 the floor is -4 and the result is -7 + 8 = 1; for a dividend that is not a numeral the
  // same sum is built as a term.
  QNumber k = int_divisor(m, "mod", a).abs();
  const Term* f = floor_by(m, a[0], k);
  QNumber va, vf;
  if (number_of(m, a[0], &va) && number_of(m, f, &vf)) return m->make_number(va - k * vf);
  return m->make_plus(a[0], m->make_times(m->make_number(k.neg()), f));
}
// The manager offers only "at most" to these builders, so x < y is written as not (y <= x). That
// is sound for numbers, which are totally ordered; the floating-point comparisons below do not use
// it.
const Term* b_lt(TermManager* m, const Args& a)
{
  return chain(m, a, [m](const Term* x, const Term* y) { return m->make_not(m->make_leq(y, x)); });
}
const Term* b_leq(TermManager* m, const Args& a)
{
  return chain(m, a, [m](const Term* x, const Term* y) { return m->make_leq(x, y); });
}
const Term* b_gt(TermManager* m, const Args& a)
{
  return chain(m, a, [m](const Term* x, const Term* y) { return m->make_not(m->make_leq(x, y)); });
}
const Term* b_geq(TermManager* m, const Args& a)
{
  return chain(m, a, [m](const Term* x, const Term* y) { return m->make_leq(y, x); });
}
// Rounds down, so -1.5 goes to -2 and not to -1.
const Term* b_to_int(TermManager* m, const Args& a) { return m->make_floor(a[0]); }
// Returns the argument itself without a conversion term; an Int term is left as it is.
const Term* b_to_real(TermManager*, const Args& a) { return a[0]; }
// A number is an integer exactly when it equals its own floor.
const Term* b_is_int(TermManager* m, const Args& a) { return m->make_equal(a[0], m->make_floor(a[0])); }
const Term* b_select(TermManager* m, const Args& a) { return m->make_array_read(a[0], a[1]); }
const Term* b_store(TermManager* m, const Args& a) { return m->make_array_write(a[0], a[1], a[2]); }

// Bit-vectors
const Term* b_concat(TermManager* m, const Args& a) { return m->make_bv_concat(a[0], a[1]); }
const Term* b_bvnot(TermManager* m, const Args& a) { return m->make_bv_not(a[0]); }
const Term* b_bvand(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return m->make_bv_and(x, y); });
}
const Term* b_bvor(TermManager* m, const Args& a)
{
  return fold(a, [m](const Term* x, const Term* y) { return m->make_bv_or(x, y); });
}
const Term* b_bvnand(TermManager* m, const Args& a) { return m->make_bv_not(m->make_bv_and(a[0], a[1])); }
const Term* b_bvnor(TermManager* m, const Args& a) { return m->make_bv_not(m->make_bv_or(a[0], a[1])); }
const Term* b_bvxor(TermManager* m, const Args& a) { return m->make_bv_xor(a[0], a[1]); }
const Term* b_bvxnor(TermManager* m, const Args& a) { return m->make_bv_not(m->make_bv_xor(a[0], a[1])); }
const Term* b_bvneg(TermManager* m, const Args& a) { return m->make_bv_neg(a[0]); }
const Term* b_bvadd(TermManager* m, const Args& a) { return m->make_bv_add(a[0], a[1]); }
const Term* b_bvsub(TermManager* m, const Args& a) { return m->make_bv_sub(a[0], a[1]); }
const Term* b_bvmul(TermManager* m, const Args& a) { return m->make_bv_mul(a[0], a[1]); }
const Term* b_bvudiv(TermManager* m, const Args& a) { return m->make_bv_udiv(a[0], a[1]); }
const Term* b_bvsdiv(TermManager* m, const Args& a) { return m->make_bv_sdiv(a[0], a[1]); }
const Term* b_bvurem(TermManager* m, const Args& a) { return m->make_bv_urem(a[0], a[1]); }
const Term* b_bvsrem(TermManager* m, const Args& a) { return m->make_bv_srem(a[0], a[1]); }
// s smod t is the signed remainder, plus t when that is not 0 and s and t
// differ in sign. The choice is a word mask, so every bit stays one gate of
// the blasted circuit: the nest of word if-then-elses over magnitudes that
// the definition reads as becomes fresh words tied by equalities, and
// searches over them ran for minutes where a mask is decided at once.
const Term* b_bvsmod(TermManager* m, const Args& a)
{
  const Term *s = a[0], *t = a[1];
  // The widths are read for their type test as well; t's width is dropped and the call serves only
  // to refuse a t that is not a bit-vector.
  unsigned long w = bv_width(m, s);
  bv_width(m, t);
  // Traced with 4 bits, s = -7 (1001) and t = 3 (0011): the remainder is -1 (1111), the signs
  // differ and it is not 0, so the mask is 1111 and the result is -1 + 3 = 2. With a remainder of
  // 0 the mask is 0000 and nothing is added.
  const Term* r = m->make_bv_srem(s, t);
  // The top bit of s xor t is 1 just when the signs differ. It is a vector of width 1, as is the
  // outcome of make_bv_comp, so the two can be joined bitwise.
  const Term* differ = m->make_bv_extract(w - 1, w - 1, m->make_bv_xor(s, t));
  const Term* nonzero = m->make_bv_not(m->make_bv_comp(r, m->make_bv_number(0, w)));
  const Term* add = m->make_bv_and(differ, nonzero);
  // Sign extension copies the single bit into w places, giving all ones or all zeros. At width 1
  // the bit already is the mask.
  if (w > 1) add = m->make_bv_sign_extend(w - 1, add);
  return m->make_bv_add(r, m->make_bv_and(t, add));
}
const Term* b_bvshl(TermManager* m, const Args& a) { return m->make_bv_lshl(a[0], a[1]); }
const Term* b_bvlshr(TermManager* m, const Args& a) { return m->make_bv_lshr(a[0], a[1]); }
const Term* b_bvashr(TermManager* m, const Args& a) { return m->make_bv_ashr(a[0], a[1]); }
const Term* b_bvult(TermManager* m, const Args& a) { return m->make_bv_ult(a[0], a[1]); }
const Term* b_bvule(TermManager* m, const Args& a) { return m->make_bv_ule(a[0], a[1]); }
const Term* b_bvslt(TermManager* m, const Args& a) { return m->make_bv_slt(a[0], a[1]); }
const Term* b_bvsle(TermManager* m, const Args& a) { return m->make_bv_sle(a[0], a[1]); }
// The four "greater" comparisons are the "less" ones with the arguments exchanged.
const Term* b_bvugt(TermManager* m, const Args& a) { return m->make_bv_ult(a[1], a[0]); }
const Term* b_bvuge(TermManager* m, const Args& a) { return m->make_bv_ule(a[1], a[0]); }
const Term* b_bvsgt(TermManager* m, const Args& a) { return m->make_bv_slt(a[1], a[0]); }
const Term* b_bvsge(TermManager* m, const Args& a) { return m->make_bv_sle(a[1], a[0]); }
const Term* b_bvcomp(TermManager* m, const Args& a) { return m->make_bv_comp(a[0], a[1]); }
// The zero constant's width comes from the operand, which must therefore
// be a bit-vector.
const Term* b_bvredor(TermManager* m, const Args& a)
{
  // The result is a vector of one bit and not a formula: 1 when some bit of the operand is set.
  // For 0100 this gives 1, while bvredand below gives 0.
  const Term* z = m->make_bv_number(0, bv_width(m, a[0]));
  return m->make_bv_not(m->make_bv_comp(a[0], z));
}
const Term* b_bvredand(TermManager* m, const Args& a)
{
  // Compares with the complement of zero, a word of ones, so one clear bit is enough to make the
  // result 0.
  const Term* z = m->make_bv_number(0, bv_width(m, a[0]));
  return m->make_bv_comp(a[0], m->make_bv_not(z));
}
const Term* b_ubv_to_int(TermManager* m, const Args& a) { return m->make_int_from_ubv(a[0]); }
const Term* b_sbv_to_int(TermManager* m, const Args& a) { return m->make_int_from_sbv(a[0]); }

// Floating point
const Term* sign_minus(TermManager* m, const Term* x)
{
  unsigned long e = 0, s = 0;
  if (!m->is_fp_type(x->symbol->get_output_type(), &e, &s)) fail("ERROR: FP term expected");
  // True for values below zero and for the negative zero. Both satisfy x <= +0; make_equal then
  // removes +0 alone, because it tells the two zeros apart where the floating-point comparison
  // does not. A NaN fails the first comparison, so it does not count as negative.
  const Term* p0 = m->make_fp_bits_number(QNumber(0), e, s);
  return m->make_and(m->make_fp_le(x, p0), m->make_not(m->make_equal(x, p0)));
}
// The first argument of the four arithmetic operators is the rounding mode, the operands follow
// it.
const Term* b_fp_add(TermManager* m, const Args& a) { return m->make_fp_add(a[0], a[1], a[2]); }
const Term* b_fp_sub(TermManager* m, const Args& a) { return m->make_fp_sub(a[0], a[1], a[2]); }
const Term* b_fp_mul(TermManager* m, const Args& a) { return m->make_fp_mul(a[0], a[1], a[2]); }
const Term* b_fp_div(TermManager* m, const Args& a) { return m->make_fp_div(a[0], a[1], a[2]); }
const Term* b_fp_neg(TermManager* m, const Args& a) { return m->make_fp_neg(a[0]); }
const Term* b_fp_abs(TermManager* m, const Args& a)
{
  // A NaN is not negative for sign_minus and so comes back unchanged; the negative zero is, and
  // becomes the positive one.
  return m->make_term_ite(sign_minus(m, a[0]), m->make_fp_neg(a[0]), a[0]);
}
// This is the floating-point comparison, which differs from "=" in two places: the two zeros are
// equal and a NaN is not equal to itself.
const Term* b_fp_eq(TermManager* m, const Args& a) { return m->make_fp_equal(a[0], a[1]); }
const Term* b_fp_lt(TermManager* m, const Args& a) { return m->make_fp_lt(a[0], a[1]); }
const Term* b_fp_le(TermManager* m, const Args& a) { return m->make_fp_le(a[0], a[1]); }
// Written by exchanging the arguments. Negating the opposite comparison would be wrong here, since
// it would come out true when an argument is a NaN.
const Term* b_fp_gt(TermManager* m, const Args& a) { return m->make_fp_lt(a[1], a[0]); }
const Term* b_fp_ge(TermManager* m, const Args& a) { return m->make_fp_le(a[1], a[0]); }
// min and max answer the other argument when one is a NaN (NaN only when
// both are); the comparisons alone would let the NaN through, since
// neither argument is less than it.
const Term* skip_nan(TermManager* m, const Term* x, const Term* y, const Term* ordered)
{
  // x is tested first: if it is a NaN the answer is y, whatever y is, so two NaNs give a NaN.
  // ordered is reached when neither is one.
  return m->make_term_ite(m->make_fp_isnan(x), y, m->make_term_ite(m->make_fp_isnan(y), x, ordered));
}
const Term* b_fp_min(TermManager* m, const Args& a)
{
  // When neither is less than the other they are equal and can differ only as zeros. The sign test
  // then makes the minimum of +0 and -0 the negative zero, in either order of the arguments.
  const Term *x = a[0], *y = a[1];
  return skip_nan(m, x, y,
                  m->make_term_ite(m->make_fp_lt(x, y), x,
                                   m->make_term_ite(m->make_fp_lt(y, x), y, m->make_term_ite(sign_minus(m, x), x, y))));
}
const Term* b_fp_max(TermManager* m, const Args& a)
{
  // The mirror image of b_fp_min: between zeros of different sign it picks the positive one, so a
  // negative x yields y.
  const Term *x = a[0], *y = a[1];
  return skip_nan(m, x, y,
                  m->make_term_ite(m->make_fp_lt(y, x), x,
                                   m->make_term_ite(m->make_fp_lt(x, y), y, m->make_term_ite(sign_minus(m, x), y, x))));
}
const Term* b_fp_isnan(TermManager* m, const Args& a) { return m->make_fp_isnan(a[0]); }
const Term* b_fp_isinf(TermManager* m, const Args& a) { return m->make_fp_isinf(a[0]); }
const Term* b_fp_iszero(TermManager* m, const Args& a) { return m->make_fp_iszero(a[0]); }
const Term* b_fp_issubnormal(TermManager* m, const Args& a) { return m->make_fp_issubnormal(a[0]); }
// Zeros are neither subnormal nor normal, so they are excluded as well.
const Term* b_fp_isnormal(TermManager* m, const Args& a)
{
  const Term* x = a[0];
  const Term* special = m->make_and(m->make_not(m->make_fp_isinf(x)), m->make_not(m->make_fp_isnan(x)));
  return m->make_and(m->make_and(m->make_not(m->make_fp_issubnormal(x)), special), m->make_not(m->make_fp_iszero(x)));
}
const Term* b_fp_issignminus(TermManager* m, const Args& a) { return sign_minus(m, a[0]); }
// A NaN has no sign: it is neither negative nor positive.
const Term* b_fp_ispositive(TermManager* m, const Args& a)
{
  // The NaN test is needed because sign_minus is false for a NaN, so its negation alone would call
  // the NaN positive.
  return m->make_and(m->make_not(m->make_fp_isnan(a[0])), m->make_not(sign_minus(m, a[0])));
}
// Builds a literal from sign, exponent and significand, which must all be bit-vector numerals.
// w[1] and w[2] are the manager's format, since the significand field is written without its
// hidden bit.
const Term* b_fp_num(TermManager* m, const Args& a)
{
  QNumber v[3];
  unsigned long w[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    if (!m->is_bv_type(a[i]->symbol->get_output_type(), &w[i]) || !number_of(m, a[i], &v[i]))
      throw Exception("ERROR: fp argument " + std::to_string(i + 1) + " must be a bit-vector number (" +
                      a[i]->to_shallow_str() + " given)");
  if (w[0] != 1) fail("ERROR: fp argument 1 must have width 1");
  // Every pattern with the exponent all ones and a nonzero significand is
  // the one NaN of the sort.
  if (v[1] == QNumber(mpq_class((mpz_class(1) << w[1]) - 1)) && v[2] != QNumber(0L))
    return m->make_fp_nan(w[1], w[2]);
  // Packs sign, exponent and significand from the top down. For 1.0 with 8 and 23 bits the
  // exponent 127 is shifted left by 23 to 1065353216 and the rest is 0; a sign of 1 adds 2^31. The
  // shift clears the low places, so the significand can be or-ed in.
  mpz_class bits = v[1].to_mpq().get_num();
  bits <<= w[2];
  if (v[0] == QNumber(1)) bits += mpz_class(1) << (w[1] + w[2]);
  bits |= v[2].to_mpq().get_num();
  return m->make_fp_bits_number(QNumber(mpq_class(bits)), w[1], w[2]);
}

// Indexed builders
const Term* i_extract(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(1, a);
  h.idx_arity(2, idx);
  // The high position comes first: ((_ extract 7 4) x) gives the 4 bits from 7 down to 4. Whether
  // they lie within x is left to the manager.
  unsigned long i = h.idx_nat(idx, 0), j = h.idx_nat(idx, 1);
  return m->make_bv_extract(i, j, a[0]);
}
const Term* i_repeat(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  // As in the other builders of this shape, both counts are tested before a[0] and idx[0] are
  // read.
  h.arity(1, a);
  h.idx_arity(1, idx);
  return m->make_bv_repeat(h.idx_nat(idx, 0), a[0]);
}
const Term* i_zero_extend(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(1, a);
  h.idx_arity(1, idx);
  return m->make_bv_zero_extend(h.idx_nat(idx, 0), a[0]);
}
const Term* i_sign_extend(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(1, a);
  h.idx_arity(1, idx);
  return m->make_bv_sign_extend(h.idx_nat(idx, 0), a[0]);
}
const Term* i_rotate_left(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(1, a);
  h.idx_arity(1, idx);
  return m->make_bv_rotate_left(h.idx_nat(idx, 0), a[0]);
}
const Term* i_rotate_right(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(1, a);
  h.idx_arity(1, idx);
  return m->make_bv_rotate_right(h.idx_nat(idx, 0), a[0]);
}
const Term* i_to_bv(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(1, a);
  h.idx_arity(1, idx);
  // The index is the width of the resulting word, the argument the integer to convert.
  return m->make_int_to_bv(h.idx_nat(idx, 0), a[0]);
}
const Term* i_nan(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(0, a);
  h.idx_arity(2, idx);
  unsigned long e, s;
  // Leaves s without the hidden bit, which is the form the manager's constructors for special
  // values expect.
  h.fp_format(idx, e, s);
  return m->make_fp_nan(e, s);
}
const Term* i_pinf(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(0, a);
  h.idx_arity(2, idx);
  unsigned long e, s;
  h.fp_format(idx, e, s);
  return m->make_fp_plus_inf(e, s);
}
const Term* i_minf(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(0, a);
  h.idx_arity(2, idx);
  unsigned long e, s;
  h.fp_format(idx, e, s);
  return m->make_fp_minus_inf(e, s);
}
// A constant under a rounding mode that is not itself a constant is the
// rounding the mode picks among the five.
const Term* rounded_constant(TermManager* m, const QNumber& v, unsigned long e, unsigned long s, const Term* mode)
{
  const int last = TermManager::num_fproundings - 1;
  // Recognises a constant mode by comparing pointers, which relies on the manager returning the
  // same term for the same rounding on each request.
  for (int i = 0; i <= last; ++i)
    if (mode == m->make_fprounding(i)) return m->make_fp_rat_number(v, e, s, mode);
  // The last rounding needs no test of its own: it is the innermost else-branch, reached when the
  // mode equals none of the others. Five modes thus take four tests, with rounding 0 outermost.
  const Term* r = m->make_fp_rat_number(v, e, s, m->make_fprounding(last));
  for (int i = last - 1; i >= 0; --i) {
    const Term* c = m->make_fprounding(i);
    r = m->make_term_ite(m->make_equal(mode, c), m->make_fp_rat_number(v, e, s, c), r);
  }
  return r;
}
const Term* signed_zero(const Indexed& h, TermManager* m, const Indices& idx, const Args& a, bool minus)
{
  h.arity(0, a);
  h.idx_arity(2, idx);
  unsigned long e, s;
  h.fp_format(idx, e, s);
  QNumber bits(0L);
  // The sign bit lies above e exponent bits and s significand bits. For the script's format (8,
  // 24), s is 23 here and the negative zero is the pattern 2^31.
  if (minus) bits = QNumber(mpq_class(mpz_class(1) << (e + s)));
  return m->make_fp_bits_number(bits, e, s);
}
const Term* i_pzero(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  return signed_zero(h, m, idx, a, false);
}
const Term* i_mzero(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  return signed_zero(h, m, idx, a, true);
}
// One name covers several conversions, told apart by the number and sorts of the arguments, so
// there is no arity test up front. A lone bit-vector is read as a bit pattern, whereas a
// bit-vector after a rounding mode is a signed integer to be rounded; unsigned ones have
// to_fp_unsigned.
const Term* i_to_fp(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.idx_arity(2, idx);
  unsigned long e, s;
  h.fp_format(idx, e, s);
  unsigned long w = 0;
  if (a.size() == 1 && m->is_bv_type(a[0]->symbol->get_output_type(), &w)) return m->make_fp_from_ieeebv(e, s, a[0]);
  if (a.size() == 2 && m->is_fprounding_type(a[0]->symbol->get_output_type())) {
    const DataType* t = a[1]->symbol->get_output_type();
    unsigned long ee = 0, ss = 0;
    if (m->is_fp_type(t, &ee, &ss)) return m->make_fp_cast(e, s, a[0], a[1]);
    // The subtype test lets Int numerals through as well as Real ones. The value has to be a
    // numeral because the rounding is worked out while the term is built.
    if (m->is_subtype(t, m->get_real_type())) {
      QNumber v;
      if (!number_of(m, a[1], &v))
        fail("ERROR: fprat argument 2 must be a positive rational literal (" + a[1]->to_shallow_str() + " given)");
      return rounded_constant(m, v, e, s, a[0]);
    }
    if (m->is_bv_type(t, &w)) return m->make_fp_from_sbv(e, s, a[0], a[1]);
  }
  fail("wrong arguments for to_fp");
}
const Term* i_to_fp_unsigned(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.idx_arity(2, idx);
  unsigned long e, s;
  h.fp_format(idx, e, s);
  h.arity(2, a);
  return m->make_fp_from_ubv(e, s, a[0], a[1]);
}
const Term* i_fp_to_sbv(const Indexed& h, TermManager* m, const Indices& idx, const Args& a)
{
  h.arity(2, a);
  h.idx_arity(1, idx);
  return m->make_fp_to_bv(h.idx_nat(idx, 0), a[0], a[1]);
}

}  // namespace

void SmtLibTermParser::SymbolHandler::check_arity(const char* op, std::size_t n, const std::vector<const Term*>& args,
                                                  bool exact) const
{
  // With exact unset n is a minimum and there is no upper limit.
  if (exact ? args.size() == n : args.size() >= n) return;
  fail(std::string("ERROR: ") + op + " takes " + (exact ? "exactly " : "at least ") + std::to_string(n) +
       " arguments (" + std::to_string(args.size()) + " given)");
}

void SmtLibTermParser::SymbolHandler::check_idx_arity(const char* op, std::size_t n,
                                                      const std::vector<QNumber>& indices) const
{
  if (indices.size() == n) return;
  fail(std::string("ERROR: ") + op + " takes exactly " + std::to_string(n) + " index arguments (" +
       std::to_string(indices.size()) + " given)");
}

int SmtLibTermParser::SymbolHandler::check_idx_int(const char* op, const std::vector<QNumber>& indices,
                                                   std::size_t i) const
{
  // The caller must have made sure that index i exists. The value is tested for being an integer
  // before its numerator is taken, as the numerator of 7/2 would pass for 7.
  const QNumber& q = indices[i];
  // The lower bound is spelled as a difference because 2147483648 does not fit a 32-bit long, so
  // its negation could not be written directly there.
  if (q.is_integer() && q >= QNumber(-2147483647L - 1) && q <= QNumber(2147483647L)) {
    mpz_class z = q.to_mpq().get_num();
    return static_cast<int>(z.get_si());
  }
  fail("ERROR: " + std::to_string(i) + "-th index value of " + op + " must be a native integer (" + q.to_str() +
       " given)");
}

// Registers the vocabulary for one of two dialects: smtlib1 selects the older one, which lacks the
// names added after the early return. The table owns the handlers it holds.
void SmtLibTermParser::init_symbol_handlers(bool smtlib1)
{
  auto add = [this](const char* name, SymbolHandler* h) {
    auto it = handlers.find(name);
    // A name registered again replaces its handler, and the old object is deleted, so no pointer
    // to a handler should be kept across registration.
    if (it != handlers.end()) {
      delete it->second;
      it->second = h;
    } else {
      handlers.insert({name, h});
    }
  };
  auto plain = [&](const char* name, const char* op, std::size_t n, bool exact, Plain::Build b) {
    add(name, new Plain(op, n, exact, b));
  };
  auto exactly = [&](const char* name, std::size_t n, Plain::Build b) { plain(name, name, n, true, b); };
  auto at_least = [&](const char* name, std::size_t n, Plain::Build b) { plain(name, name, n, false, b); };
  auto indexed = [&](const char* name, Indexed::Build b) { add(name, new Indexed(name, b)); };

  at_least("and", 1, b_and);
  at_least("or", 1, b_or);
  exactly("not", 1, b_not);
  // The older dialect separates connectives on formulas from operators on terms, hence two names
  // for if-then-else and a separate iff; version 2 uses ite and = for both.
  if (smtlib1) {
    plain("implies", "=>", 2, false, b_implies);
    exactly("iff", 2, b_iff);
    exactly("if_then_else", 3, b_bool_ite);
    exactly("ite", 3, b_term_ite);
  } else {
    at_least("=>", 2, b_implies);
    exactly("ite", 3, b_ite2);
  }
  at_least("+", 2, b_plus);
  at_least("*", 2, b_times);
  exactly("to_int", 1, b_to_int);
  exactly("to_real", 1, b_to_real);
  exactly("~", 1, b_negate);
  // Only version 2 lets "-" take a single argument, which needs the handler that tells negation
  // from subtraction. In the older dialect "~" is the negation.
  if (smtlib1)
    at_least("-", 2, b_minus);
  else
    add("-", new MinusNegateHandler);
  exactly("/", 2, b_divide);
  if (!smtlib1) {
    at_least("div", 2, b_div);
    exactly("mod", 2, b_mod);
  }
  at_least("<", 2, b_lt);
  at_least("<=", 2, b_leq);
  at_least(">", 2, b_gt);
  at_least(">=", 2, b_geq);
  at_least("=", 2, smtlib1 ? b_equal : b_eq_iff);
  add("distinct", new DistinctHandler);
  at_least("xor", 2, b_xor);
  exactly("nand", 2, b_nand);
  add("divisible", new DivisibleHandler);
  exactly("is_int", 1, b_is_int);
  if (smtlib1) plain("IsInt", "is_int", 1, true, b_is_int);

  indexed("extract", i_extract);
  exactly("concat", 2, b_concat);
  exactly("bvnot", 1, b_bvnot);
  // bvand and bvor fold over one or more arguments; the other binary word operators take exactly
  // two, since their builders look at no more.
  at_least("bvand", 1, b_bvand);
  at_least("bvor", 1, b_bvor);
  exactly("bvnand", 2, b_bvnand);
  exactly("bvnor", 2, b_bvnor);
  exactly("bvxor", 2, b_bvxor);
  exactly("bvxnor", 2, b_bvxnor);
  exactly("bvneg", 1, b_bvneg);
  exactly("bvadd", 2, b_bvadd);
  exactly("bvsub", 2, b_bvsub);
  exactly("bvmul", 2, b_bvmul);
  exactly("bvudiv", 2, b_bvudiv);
  exactly("bvsdiv", 2, b_bvsdiv);
  exactly("bvurem", 2, b_bvurem);
  exactly("bvsrem", 2, b_bvsrem);
  exactly("bvsmod", 2, b_bvsmod);
  exactly("bvshl", 2, b_bvshl);
  exactly("bvlshr", 2, b_bvlshr);
  exactly("bvashr", 2, b_bvashr);
  exactly("bvult", 2, b_bvult);
  exactly("bvule", 2, b_bvule);
  exactly("bvslt", 2, b_bvslt);
  exactly("bvsle", 2, b_bvsle);
  exactly("bvugt", 2, b_bvugt);
  exactly("bvuge", 2, b_bvuge);
  exactly("bvsgt", 2, b_bvsgt);
  exactly("bvsge", 2, b_bvsge);
  exactly("bvcomp", 2, b_bvcomp);
  indexed("repeat", i_repeat);
  indexed("zero_extend", i_zero_extend);
  indexed("sign_extend", i_sign_extend);
  indexed("rotate_left", i_rotate_left);
  indexed("rotate_right", i_rotate_right);
  exactly("bvredor", 1, b_bvredor);
  exactly("bvredand", 1, b_bvredand);

  exactly("select", 2, b_select);
  exactly("store", 3, b_store);
  // What follows belongs to version 2 alone: constant arrays, floating point, and the conversions
  // between integers and words.
  if (smtlib1) return;

  add("const", new ArrayConstHandler);
  exactly("fp.add", 3, b_fp_add);
  exactly("fp.sub", 3, b_fp_sub);
  exactly("fp.mul", 3, b_fp_mul);
  exactly("fp.div", 3, b_fp_div);
  exactly("fp.neg", 1, b_fp_neg);
  exactly("fp.abs", 1, b_fp_abs);
  exactly("fp.eq", 2, b_fp_eq);
  exactly("fp.lt", 2, b_fp_lt);
  exactly("fp.leq", 2, b_fp_le);
  exactly("fp.gt", 2, b_fp_gt);
  exactly("fp.geq", 2, b_fp_ge);
  exactly("fp.min", 2, b_fp_min);
  exactly("fp.max", 2, b_fp_max);
  exactly("fp.isNaN", 1, b_fp_isnan);
  exactly("fp.isInfinite", 1, b_fp_isinf);
  exactly("fp.isZero", 1, b_fp_iszero);
  exactly("fp.isSubnormal", 1, b_fp_issubnormal);
  exactly("fp.isNormal", 1, b_fp_isnormal);
  exactly("fp.isSignMinus", 1, b_fp_issignminus);
  // Shares its builder with fp.isSignMinus, so both hold for the negative zero and neither holds
  // for a NaN.
  exactly("fp.isNegative", 1, b_fp_issignminus);
  exactly("fp.isPositive", 1, b_fp_ispositive);
  exactly("fp", 3, b_fp_num);
  indexed("NaN", i_nan);
  indexed("+oo", i_pinf);
  indexed("-oo", i_minf);
  indexed("+zero", i_pzero);
  indexed("-zero", i_mzero);
  indexed("to_fp", i_to_fp);
  indexed("to_fp_unsigned", i_to_fp_unsigned);
  indexed("fp.to_sbv", i_fp_to_sbv);
  indexed("to_bv", i_to_bv);
  exactly("ubv_to_int", 1, b_ubv_to_int);
  exactly("sbv_to_int", 1, b_sbv_to_int);
}

}  // namespace zolv
