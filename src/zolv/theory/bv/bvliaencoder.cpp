/*
 * Translates bit-vector formulas of one term manager into linear integer arithmetic of another, a
 * word of width w becoming an integer in [0, 2^w - 1], and reads integer formulas back as words.
 * The call operator walks a formula in post-order, caches one encoding per term and returns two
 * formulas: the encoded input with its word-level constraints, and the bit-level constraints.
 * Helpers append side conditions to the list d_active points at; the encodings that need single
 * bits switch it to the bit list for their scope. make_bv goes back through d_reverse, which maps
 * integer variables to the words they stand for.
 */
#include "zolv/theory/bv/bvliaencoder.h"

#include <algorithm>
#include <string>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"

namespace zolv {
namespace bv {
namespace lazy {

namespace {

QNumber p2(unsigned long k) { return BVNumber::pow2(k); }

// Restores the active constraint list on leaving a scope.
struct ActiveScope {
  // Held by reference, so the destructor writes the old list back into the encoder itself, also on
  // an early return or an exception.
  std::vector<const Term*>*& slot;
  std::vector<const Term*>* saved;
  ActiveScope(std::vector<const Term*>*& s, std::vector<const Term*>* now) : slot(s), saved(s) { slot = now; }
  ~ActiveScope() { slot = saved; }
};

}  // namespace

BvLiaEncoder::BvLiaEncoder(TermManager* src, TermManager* dst, bool flag)
    : d_src(src), d_dst(dst), d_flag(flag), d_active(&d_word)
{
}

// Zero means that t is not a word; encode relies on this to tell word leaves from terms it cannot
// encode.
unsigned long BvLiaEncoder::get_width(const Term* t) const
{
  unsigned long w = 0;
  if (!d_src->is_bv_type(t->get_symbol()->get_output_type(), &w)) return 0;
  return w;
}

const Term* BvLiaEncoder::get(const Term* t) const
{
  auto it = d_cache.find(t);
  return it == d_cache.end() ? nullptr : it->second;
}

// For operands that the post-order walk must already have encoded; a miss means the order was
// broken, so it throws instead of handing on null.
const Term* BvLiaEncoder::enc(const Term* t) const
{
  const Term* e = get(t);
  if (!e) throw Exception("bv-to-integer encoding: an operand without encoding");
  return e;
}

// Numerals and constants keep their encodings, so a constant shared by later formulas still maps
// to the same integer variable. d_reverse is left alone, so variables of dropped terms can still
// be translated back.
void BvLiaEncoder::clear_nonconst_cache()
{
  hsh::HashMap<const Term*, const Term*> kept;
  for (auto& [t, e] : d_cache)
    if (d_src->is_number(t->get_symbol(), nullptr) || d_src->is_constant(t->get_symbol())) kept[t] = e;
  d_cache = std::move(kept);
  // The bits of a leaf are slices, which are dropped: they are made again.
  d_blasted.clear();
}

// Only widens: a term already at least as wide comes back unchanged, never truncated.
const Term* BvLiaEncoder::extend(const Term* t, unsigned long width, bool zero)
{
  const unsigned long w = get_width(t);
  if (w >= width) return t;
  return zero ? d_src->make_bv_zero_extend(width - w, t) : d_src->make_bv_sign_extend(width - w, t);
}

// ------------------------------------------------------------- building

const Term* BvLiaEncoder::num(const QNumber& q) { return d_dst->make_number(q); }

// The empty sum is 0, which encode_bitwise needs when an AND mask has no ones.
const Term* BvLiaEncoder::plus(const std::vector<const Term*>& ts)
{
  if (ts.empty()) return num(0);
  const Term* r = ts[0];
  for (std::size_t i = 1; i < ts.size(); ++i) r = d_dst->make_plus(r, ts[i]);
  return r;
}

const Term* BvLiaEncoder::times(const QNumber& c, const Term* t)
{
  if (c == 1) return t;
  return d_dst->make_times(num(c), t);
}

const Term* BvLiaEncoder::leq(const Term* a, const Term* b) { return d_dst->make_leq(a, b); }
const Term* BvLiaEncoder::eq(const Term* a, const Term* b) { return d_dst->make_equal(a, b); }
const Term* BvLiaEncoder::implies(const Term* a, const Term* b) { return d_dst->make_or(d_dst->make_not(a), b); }

// kind 0 names words, 1 the auxiliary integers and 2 the truth values, each with its own counter.
// The first name is the bare stem, then come suffixes from 0: .bv, .bv_0, .bv_1.
const Term* BvLiaEncoder::fresh(int kind, const DataType* type)
{
  static const char* const stems[3] = {".bv", ".sigma", ".B"};
  // The names a fresh manager would give; counting here keeps each lookup
  // short where the manager would try every earlier suffix.
  const std::size_t n = d_next[kind]++;
  const std::string name = n == 0 ? std::string(stems[kind]) : std::string(stems[kind]) + "_" + std::to_string(n - 1);
  ++d_fresh;
  return d_dst->make_constant(d_dst->make_unique_symbol(name, type));
}

const Term* BvLiaEncoder::get_fresh_var(bool sigma) { return fresh(sigma ? 1 : 0, d_dst->get_int_type()); }

const Term* BvLiaEncoder::get_fresh_bool_var() { return fresh(2, d_dst->get_bool_type()); }

// Goes to the word or the bit list, whichever is active at the time of the call, so callers must
// open an ActiveScope before they push bit-level facts.
void BvLiaEncoder::push_constr(const Term* f)
{
  if (f != d_dst->make_true()) d_active->push_back(f);
}

void BvLiaEncoder::push_range(const Term* v, const QNumber& lo, const QNumber& hi)
{
  push_constr(d_dst->make_and(leq(num(lo), v), leq(v, num(hi))));
}

const Term* BvLiaEncoder::get_fresh_range_var(const QNumber& lo, const QNumber& hi)
{
  const Term* v = get_fresh_var(true);
  push_range(v, lo, hi);
  return v;
}

// Makes v equivalent to "if c then t else e" by four clauses: the first two fix v to t when c
// holds, the last two fix it to e when c fails.
void BvLiaEncoder::add_ite_constr(const Term* v, const Term* c, const Term* t, const Term* e)
{
  TermManager* m = d_dst;
  auto n = [m](const Term* x) { return m->make_not(x); };
  auto o3 = [m](const Term* a, const Term* b, const Term* c2) { return m->make_or(a, m->make_or(b, c2)); };
  push_constr(o3(n(c), n(t), v));
  push_constr(o3(n(c), t, n(v)));
  push_constr(o3(c, n(e), v));
  push_constr(o3(c, e, n(v)));
}

// The integer for bits hi..lo of t: a number when the bits are known, otherwise a variable in [0,
// 2^(hi-lo+1) - 1]. It does not tie the slice to t; slice, bitblast or encode_bitwise must add
// that equation.
const Term* BvLiaEncoder::lia_variable(const Term* t, unsigned long hi, unsigned long lo)
{
  const unsigned long w = get_width(t);
  QNumber value;
  if (d_src->is_number(t->get_symbol(), &value)) {
    // Drops the bits below lo, then subtracts those above hi. For 13 (1101) with hi = 2 and lo =
    // 1: 6 - 1 * 4 = 2, the bits 10.
    return num(BVNumber::bit_right_shift(value, lo) - BVNumber::bit_right_shift(value, hi + 1) * p2(hi - lo + 1));
  }
  // The whole word is keyed by t itself, a part by its extract term, so asking twice for the same
  // slice gives the same variable, and an extract in the formula can share it.
  const Term* key = (lo == 0 && hi + 1 == w) ? t : d_src->make_bv_extract(hi, lo, t);
  if (const Term* e = get(key)) return e;
  if (d_src->is_number(key->get_symbol(), &value)) return num(value);
  const Term* v = get_fresh_var(false);
  d_cache[key] = v;
  // Pushed only when the variable is made; a later cache hit adds no constraint, so the range
  // stays in the list that was active at that moment.
  push_range(v, 0, p2(hi - lo + 1) - 1);
  d_reverse[v] = key;
  return v;
}

// Ties t to one 0/1 variable per bit, once per term. A term wider than one bit must already have
// an encoding, since the linking equation uses enc(t).
void BvLiaEncoder::bitblast(const Term* t)
{
  if (d_src->is_number(t->get_symbol(), nullptr)) return;
  if (!d_blasted.insert(t).second) return;
  const unsigned long w = get_width(t);
  // A one-bit word is its own bit: lia_variable returns the variable of t, and no equation is
  // needed.
  if (w == 1) {
    lia_variable(t, 0, 0);
    return;
  }
  std::vector<const Term*> sum;
  for (unsigned long i = 0; i < w; ++i) sum.push_back(times(p2(i), lia_variable(t, i, i)));
  // For width 3 this is [t] = b0 + 2 b1 + 4 b2; with each b in [0, 1] the value of t determines
  // the bits.
  push_constr(eq(enc(t), plus(sum)));
}

const Term* BvLiaEncoder::get_bit(const Term* t, unsigned long i)
{
  bitblast(t);
  return eq(num(1), lia_variable(t, i, i));
}

// Compares instead of splitting into bits, so it stays at word level: at width 4 the sign is set
// exactly when 8 <= [t].
const Term* BvLiaEncoder::get_sign_bit(const Term* t) { return leq(num(p2(get_width(t) - 1)), enc(t)); }

// States that r is -q modulo 2^w. Both must lie in [0, 2^w - 1]: at width 4, q = 3 gives k = 1 and
// r = 13, while q = 0 forces k = 0 and r = 0, since k = 1 would need r = 16.
const Term* BvLiaEncoder::neg_of(const Term* r, const Term* q, unsigned long w)
{
  const Term* k = get_fresh_range_var(0, 1);
  return eq(d_dst->make_plus(r, q), times(p2(w), k));
}

// Cuts x into up to three pieces and returns the middle one. For bits 5..2 of an 8-bit x the
// equation is [x] = low + 4 m + 64 high, with low and high in [0, 3] and m in [0, 15]; the ranges
// make the split unique.
const Term* BvLiaEncoder::slice(const Term* x, unsigned long hi, unsigned long lo)
{
  const unsigned long w = get_width(x);
  if (lo == 0 && hi + 1 == w) return enc(x);
  const Term* m = lia_variable(x, hi, lo);
  std::vector<const Term*> parts;
  if (lo > 0) parts.push_back(lia_variable(x, lo - 1, 0));
  parts.push_back(times(p2(lo), m));
  if (hi + 1 < w) parts.push_back(times(p2(hi + 1), lia_variable(x, w - 1, hi + 1)));
  push_constr(eq(enc(x), plus(parts)));
  return m;
}

// Splits a numeral into maximal runs of equal bits, lowest first, covering all w positions without
// gaps: 11100 at width 5 gives a run of two zeros at 0 and a run of three ones at 2. When t is no
// numeral, out is left untouched.
bool BvLiaEncoder::get_bv_number_chunks(const Term* t, std::vector<BvChunk>& out) const
{
  QNumber v;
  if (!d_src->is_number(t->get_symbol(), &v)) return false;
  const unsigned long w = get_width(t);
  out.clear();
  for (unsigned long i = 0; i < w;) {
    const bool b = BVNumber::test_bit(v, i);
    unsigned long j = i + 1;
    while (j < w && BVNumber::test_bit(v, j) == b) ++j;
    out.push_back({i, j - i, b});
    i = j;
  }
  return true;
}

// ------------------------------------------------------------- traversal

bool BvLiaEncoder::descends(const Term* t) const
{
  switch (d_src->get_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
    case SymbolTag::BV_EXTRACT:
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE:
    case SymbolTag::BV_NEG:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB:
    case SymbolTag::BV_MUL:
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR:
    case SymbolTag::BV_ASHR:
    case SymbolTag::BV_CONCAT:
    case SymbolTag::BV_NOT:
    case SymbolTag::BV_AND:
    case SymbolTag::BV_OR:
    case SymbolTag::BV_XOR:
    case SymbolTag::BV_UREM:
    case SymbolTag::BV_SREM:
    case SymbolTag::BV_ZEXT:
    case SymbolTag::BV_SEXT: return true;
    case SymbolTag::EQ: {
      // Equalities of words or truth values; any other sort is a leaf.
      const DataType* ty = t->get_child(0)->get_symbol()->get_output_type();
      return ty == d_src->get_bool_type() || d_src->is_bv_type(ty, nullptr);
    }
    // Everything else is a leaf, if-then-else included: encode gives it a variable and does not
    // look at its parts.
    default: return false;
  }
}

bool BvLiaEncoder::is_sum(const Term* t) const
{
  const SymbolTag::tag tag = d_src->get_tag(t->get_symbol());
  return tag == SymbolTag::BV_ADD || tag == SymbolTag::BV_SUB || tag == SymbolTag::BV_NEG;
}

void BvLiaEncoder::summands(const Term* t, std::vector<std::pair<const Term*, bool>>& out) const
{
  // A subtraction flips the sign of its second operand; sums met inside
  // that are encoded already count as summands themselves.
  std::vector<std::pair<const Term*, bool>> todo{{t, false}};
  // The flag of a pair says whether the summand is subtracted. For a - (b - c) the result is a,
  // then b negated, then c; repeated summands stay as separate entries.
  while (!todo.empty()) {
    auto [u, neg] = todo.back();
    todo.pop_back();
    // The root is expanded in any case; an inner sum with an encoding is kept whole so that its
    // constraints are reused.
    if (u == t || (is_sum(u) && !get(u))) {
      const SymbolTag::tag tag = d_src->get_tag(u->get_symbol());
      if (tag == SymbolTag::BV_NEG) {
        todo.push_back({u->get_child(0), !neg});
      } else {
        for (std::uint64_t i = u->get_arity(); i-- > 0;)
          todo.push_back({u->get_child(i), (tag == SymbolTag::BV_SUB && i > 0) ? !neg : neg});
      }
      continue;
    }
    out.push_back({u, neg});
  }
}

// The flag of a stack entry is false on the first visit, which schedules the operands, and true on
// the second, when they are encoded and encode_node can build the term.
void BvLiaEncoder::encode(const Term* root)
{
  // Post-order with an explicit stack: formulas may be deep.
  std::vector<std::pair<const Term*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [t, left] = stack.back();
    stack.pop_back();
    // A shared subterm can be on the stack several times; only the first to finish encodes it.
    if (get(t)) continue;
    if (left) {
      encode_node(t);
      continue;
    }
    if (!descends(t)) {
      QNumber v;
      const Symbol* s = t->get_symbol();
      if (t == d_src->make_true())
        d_cache[t] = d_dst->make_true();
      else if (t == d_src->make_false())
        d_cache[t] = d_dst->make_false();
      else if (d_src->is_number(s, &v))
        d_cache[t] = num(v);
      else if (s->get_output_type() == d_src->get_bool_type())
        d_cache[t] = get_fresh_bool_var();
      else if (get_width(t) > 0)
        lia_variable(t, get_width(t) - 1, 0);
      else
        throw Exception("bv-to-integer encoding: a term that is neither a word nor a truth value");
      continue;
    }
    // Pushed below its operands, so it is popped again only after they are done.
    stack.push_back({t, true});
    // Schedules the flattened summands, not the direct operands, so nested sums share a single
    // wrap count. encode_plus flattens again later; an inner sum encoded in the meantime then
    // appears as one summand, which has an encoding too.
    if (is_sum(t)) {
      std::vector<std::pair<const Term*, bool>> parts;
      summands(t, parts);
      for (auto& p : parts)
        if (!get(p.first)) stack.push_back({p.first, false});
      continue;
    }
    for (std::uint64_t i = t->get_arity(); i-- > 0;)
      if (!get(t->get_child(i))) stack.push_back({t->get_child(i), false});
  }
}

// The formula holds together with both results; the first alone is weaker, so if it is
// unsatisfiable the bit-level part is not needed to know that the whole is. The cache outlives the
// call but the constraint lists do not: a term met again in a later formula keeps its encoding,
// and its constraints are only in the result of the call that first encoded it.
std::pair<const Term*, const Term*> BvLiaEncoder::operator()(const Term* formula)
{
  if (formula == d_src->make_true()) return {d_dst->make_true(), d_dst->make_true()};
  d_active = &d_word;
  encode(formula);
  const Term* word = enc(formula);
  for (const Term* c : d_word) word = d_dst->make_and(word, c);
  const Term* bits = d_dst->make_true();
  for (const Term* c : d_bit) bits = d_dst->make_and(bits, c);
  d_word.clear();
  d_bit.clear();
  return {word, bits};
}

void BvLiaEncoder::encode_node(const Term* t)
{
  TermManager* m = d_dst;
  const SymbolTag::tag tag = d_src->get_tag(t->get_symbol());
  const unsigned long w = get_width(t);
  auto c = [&](std::uint64_t i) { return enc(t->get_child(i)); };
  const Term* r = nullptr;
  switch (tag) {
    case SymbolTag::AND:
    case SymbolTag::OR: {
      r = c(0);
      for (std::uint64_t i = 1; i < t->get_arity(); ++i) r = tag == SymbolTag::AND ? m->make_and(r, c(i)) : m->make_or(r, c(i));
      break;
    }
    case SymbolTag::NOT: r = m->make_not(c(0)); break;
    case SymbolTag::IFF: r = m->make_iff(c(0), c(1)); break;
    case SymbolTag::EQ:
      r = t->get_child(0)->get_symbol()->get_output_type() == d_src->get_bool_type() ? m->make_iff(c(0), c(1))
                                                                                      : eq(c(0), c(1));
      break;
    case SymbolTag::BV_ULE: r = leq(c(0), c(1)); break;
    // Over the integers a < b is a + 1 <= b, which needs no strict inequality.
    case SymbolTag::BV_ULT: r = leq(m->make_plus(c(0), num(1)), c(1)); break;
    case SymbolTag::BV_SLE:
    case SymbolTag::BV_SLT: {
      const unsigned long v = get_width(t->get_child(0));
      const QNumber h = p2(v - 1);
      const Term* a = c(0);
      const Term* b = c(1);
      // With equal signs the unsigned order is also the signed one. With different signs the first
      // operand is smaller exactly when it is the negative one: at width 4, 15 (-1) against 2 has
      // 8 <= 15, so the comparison holds.
      const Term* same = m->make_or(m->make_and(leq(num(h), a), leq(num(h), b)),
                                    m->make_and(leq(a, num(h - 1)), leq(b, num(h - 1))));
      const Term* cmp = tag == SymbolTag::BV_SLE ? leq(a, b) : leq(m->make_plus(a, num(1)), b);
      r = m->make_and(implies(same, cmp), m->make_or(same, leq(num(h), a)));
      break;
    }
    case SymbolTag::BV_CONCAT:
      // Operand 0 is the high part: 3 and 5 of four bits each give 3 * 16 + 5 = 53.
      r = m->make_plus(times(p2(get_width(t->get_child(1))), c(0)), c(1));
      break;
    case SymbolTag::BV_EXTRACT: {
      unsigned long hi = 0, lo = 0, wx = 0;
      d_src->is_bv_extract(t->get_symbol(), &hi, &lo, &wx);
      r = slice(t->get_child(0), hi, lo);
      break;
    }
    // Flipping all bits is 2^w - 1 - [x]: at width 4, 5 becomes 10. No variable is needed.
    case SymbolTag::BV_NOT: r = m->make_plus(num(p2(w) - 1), times(-1, c(0))); break;
    case SymbolTag::BV_AND:
    case SymbolTag::BV_OR:
    case SymbolTag::BV_XOR: r = encode_bitwise(t); break;
    case SymbolTag::BV_NEG:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB: r = encode_plus(t); break;
    case SymbolTag::BV_MUL: r = encode_times(t); break;
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_UREM:
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_SREM: r = encode_div_rem(t); break;
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR:
    case SymbolTag::BV_ASHR: r = encode_shift(t); break;
    case SymbolTag::BV_ZEXT: r = c(0); break;
    case SymbolTag::BV_SEXT: {
      const Term* x = t->get_child(0);
      const unsigned long v = get_width(x);
      // The result depends on the sign, so it gets its own variable and two guarded equations.
      // From width 4 to 8, 9 (-7) has its sign set and becomes 9 + 256 - 16 = 249.
      const Term* res = lia_variable(t, w - 1, 0);
      const Term* s = get_sign_bit(x);
      push_constr(implies(s, eq(res, m->make_plus(c(0), num(p2(w) - p2(v))))));
      push_constr(m->make_or(s, eq(res, c(0))));
      r = res;
      break;
    }
    default: throw Exception("bv-to-integer encoding: unexpected operator");
  }
  d_cache[t] = r;
}

// With a numeral operand the other one is cut along the numeral's runs and the result stays a
// linear sum of slices; otherwise every bit is related separately in the bit list.
const Term* BvLiaEncoder::encode_bitwise(const Term* t)
{
  TermManager* m = d_dst;
  const SymbolTag::tag tag = d_src->get_tag(t->get_symbol());
  const unsigned long w = get_width(t);
  std::vector<BvChunk> chunks;
  // The chunks come from whichever operand matched, so 1 - k below is the other one; a failed
  // first try leaves the vector empty for the second.
  int k = get_bv_number_chunks(t->get_child(0), chunks) ? 0 : get_bv_number_chunks(t->get_child(1), chunks) ? 1 : -1;
  if (k >= 0) {
    const Term* z = t->get_child(1 - k);
    std::vector<const Term*> link, res;
    for (const BvChunk& ch : chunks) {
      // A single run means a mask of all zeros or all ones; the word is then used whole, and the
      // linking equation below can be left out.
      const Term* zs = chunks.size() == 1 ? enc(z) : lia_variable(z, ch.start + ch.length - 1, ch.start);
      link.push_back(times(p2(ch.start), zs));
      const QNumber ones = p2(ch.length) - 1;
      if (tag == SymbolTag::BV_AND) {
        // Runs of zeros contribute nothing. An 8-bit z masked with 00111100 gives 4 * z[5:2],
        // linked by z = z[1:0] + 4 z[5:2] + 64 z[7:6].
        if (ch.value) res.push_back(times(p2(ch.start), zs));
      } else if (tag == SymbolTag::BV_OR) {
        res.push_back(ch.value ? num(p2(ch.start) * ones) : times(p2(ch.start), zs));
      } else {
        // Under XOR a run of ones complements the slice within its own length: a 4-bit slice of
        // value 5 becomes 15 - 5 = 10.
        res.push_back(ch.value ? times(p2(ch.start), m->make_plus(num(ones), times(-1, zs)))
                               : times(p2(ch.start), zs));
      }
    }
    if (chunks.size() > 1) push_constr(eq(enc(z), plus(link)));
    return plus(res);
  }
  // Made before the scope opens, so the range of the result is a word-level constraint. It must
  // also be cached before bitblast(t), which looks up the encoding of t.
  const Term* r = lia_variable(t, w - 1, 0);
  d_cache[t] = r;
  ActiveScope scope(d_active, &d_bit);
  const Term* x = t->get_child(0);
  const Term* y = t->get_child(1);
  bitblast(x);
  bitblast(y);
  bitblast(t);
  for (unsigned long i = 0; i < w; ++i) {
    const Term* xi = get_bit(x, i);
    const Term* yi = get_bit(y, i);
    const Term* op = tag == SymbolTag::BV_AND  ? m->make_and(xi, yi)
                     : tag == SymbolTag::BV_OR ? m->make_or(xi, yi)
                                               : m->make_not(m->make_iff(xi, yi));
    push_constr(m->make_iff(op, get_bit(t, i)));
  }
  return r;
}

// Adds the flattened summands as integers and removes the wraps with one variable s. With p added
// and n subtracted words the sum lies strictly between -n 2^w and p 2^w, so s ranges over [-n, p -
// 1], or up to 0 when nothing is added. At width 4, 3 - 5 = -2 takes s = -1 and gives 14.
const Term* BvLiaEncoder::encode_plus(const Term* t)
{
  TermManager* m = d_dst;
  const unsigned long w = get_width(t);
  std::vector<std::pair<const Term*, bool>> parts;
  summands(t, parts);
  std::vector<const Term*> pos, negs;
  for (auto [u, neg] : parts) (neg ? negs : pos).push_back(enc(u));
  std::vector<const Term*> sum(pos);
  for (const Term* n : negs) sum.push_back(times(-1, n));
  const QNumber lo = -static_cast<long>(negs.size());
  const QNumber hi = pos.empty() ? QNumber(0) : QNumber(static_cast<long>(pos.size()) - 1);
  const Term* s = get_fresh_range_var(lo, hi);
  const Term* r = m->make_plus(plus(sum), times(-p2(w), s));
  // The wrap count is only determined with the result in range.
  push_range(r, 0, p2(w) - 1);
  return r;
}

// A product with a numeral stays linear. Any other product is written as a sum of shifted copies
// of the second operand, selected by the bits of the first.
const Term* BvLiaEncoder::encode_times(const Term* t)
{
  TermManager* m = d_dst;
  const unsigned long w = get_width(t);
  QNumber cv;
  int k = d_src->is_number(t->get_child(0)->get_symbol(), &cv) ? 0
          : d_src->is_number(t->get_child(1)->get_symbol(), &cv) ? 1
                                                                  : -1;
  if (k >= 0) {
    const Term* other = enc(t->get_child(1 - k));
    if (cv == 0) return num(0);
    if (cv == 1) return other;
    // The product is at most c (2^w - 1), below c 2^w, so it wraps at most c - 1 times. At width
    // 4, 5 * 7 = 35 takes s = 2 and leaves 3.
    const Term* s = get_fresh_range_var(0, cv - 1);
    const Term* r = m->make_plus(times(cv, other), times(-p2(w), s));
    push_range(r, 0, p2(w) - 1);
    return r;
  }
  const Term* r = lia_variable(t, w - 1, 0);
  d_cache[t] = r;
  ActiveScope scope(d_active, &d_bit);
  const Term* x = t->get_child(0);
  const Term* y = enc(t->get_child(1));
  std::vector<const Term*> sum;
  // Each pi is y when bit i of x is set and 0 otherwise, which avoids a product of two variables.
  // For x = 5 and y = 7, p0 and p2 are 7, and the sum is 7 + 4 * 7 = 35.
  for (unsigned long i = 0; i < w; ++i) {
    const Term* xi = get_bit(x, i);
    const Term* pi = get_fresh_var(true);
    push_constr(implies(xi, eq(pi, y)));
    push_constr(m->make_or(xi, eq(pi, num(0))));
    sum.push_back(times(p2(i), pi));
  }
  // The full product is below 2^(2w): its high part is below 2^w.
  const Term* s = get_fresh_range_var(0, p2(w) - 1);
  push_constr(eq(r, m->make_plus(plus(sum), times(-p2(w), s))));
  return r;
}

// Returns x * q without any reduction modulo 2^w, as the division equation needs. x is an integer
// term here and not a source word, so its bits are fresh 0/1 integers and not those of bitblast. x
// must be in [0, 2^w - 1], or the equation over its bits has no solution.
const Term* BvLiaEncoder::exact_times(const Term* x, const Term* q, unsigned long w)
{
  TermManager* m = d_dst;
  std::vector<const Term*> bits, sum;
  for (unsigned long i = 0; i < w; ++i) {
    const Term* b = get_fresh_range_var(0, 1);
    bits.push_back(times(p2(i), b));
    const Term* p = get_fresh_var(true);
    push_constr(implies(eq(b, num(1)), eq(p, q)));
    push_constr(m->make_or(eq(b, num(1)), eq(p, num(0))));
    sum.push_back(times(p2(i), p));
  }
  push_constr(eq(x, plus(bits)));
  return plus(sum);
}

// Takes integer terms, so that the signed case can pass magnitudes. The product constraints are
// unconditional but leave q free when b is 0, as p is then 0, so they never clash with the zero
// case. At width 4, 13 by 5 gives q = 2 and r = 3; 13 by 0 gives 15 and 13.
std::pair<const Term*, const Term*> BvLiaEncoder::udiv_rem(const Term* a, const Term* b, unsigned long w)
{
  TermManager* m = d_dst;
  const QNumber top = p2(w) - 1;
  const Term* q = get_fresh_range_var(0, top);
  const Term* p = exact_times(b, q, w);
  const Term* r = get_fresh_range_var(0, top);
  // Division by zero as SMT-LIB reads it: all ones and the dividend.
  const Term* zero = eq(b, num(0));
  push_constr(m->make_or(zero, m->make_and(leq(q, a), m->make_and(eq(a, m->make_plus(p, r)),
                                                                   leq(m->make_plus(r, num(1)), b)))));
  push_constr(implies(zero, m->make_and(eq(q, num(top)), eq(r, a))));
  return {q, r};
}

// The magnitude as an unsigned word: at width 4, 13 (-3) gives 3, and 8, the most negative word,
// gives 8, which still fits.
const Term* BvLiaEncoder::abs_of(const Term* x, unsigned long w)
{
  TermManager* m = d_dst;
  const Term* v = get_fresh_range_var(0, p2(w) - 1);
  const Term* s = get_sign_bit(x);
  // A set sign bit means [x] >= 2^(w-1) > 0, so 2^w - [x] is in range.
  push_constr(implies(s, eq(v, m->make_plus(num(p2(w)), times(-1, enc(x))))));
  push_constr(m->make_or(s, eq(v, enc(x))));
  return v;
}

// A numeral divisor keeps everything at word level, since multiplying by it is linear; otherwise
// udiv_rem works in the bit list. Signed operations divide magnitudes and then fix the sign.
const Term* BvLiaEncoder::encode_div_rem(const Term* t)
{
  TermManager* m = d_dst;
  const SymbolTag::tag tag = d_src->get_tag(t->get_symbol());
  const unsigned long w = get_width(t);
  const QNumber top = p2(w) - 1;
  const Term* x = t->get_child(0);
  const Term* y = t->get_child(1);
  const bool is_div = tag == SymbolTag::BV_UDIV || tag == SymbolTag::BV_SDIV;
  const bool is_signed = tag == SymbolTag::BV_SDIV || tag == SymbolTag::BV_SREM;
  QNumber c;
  const bool numeral = d_src->is_number(y->get_symbol(), &c);
  if (numeral && !is_signed) {
    if (c == 0) return is_div ? num(top) : enc(x);
    if (c == 1) return is_div ? enc(x) : num(0);
    // floor([x] / c) as a quotient q with c q <= [x] <= c q + c - 1.
    const Term* q = get_fresh_range_var(0, top);
    const Term* cq = times(c, q);
    // The two bounds leave just one q: for [x] = 14 and c = 4, 12 <= 14 <= 15 allows only q = 3.
    push_constr(leq(cq, enc(x)));
    push_constr(leq(enc(x), m->make_plus(cq, num(c - 1))));
    if (is_div) return q;
    const Term* r = lia_variable(t, w - 1, 0);
    push_constr(eq(enc(x), m->make_plus(cq, r)));
    return r;
  }
  if (numeral) {
    const bool n = BVNumber::test_bit(c, w - 1);
    // The magnitude of the divisor: at width 4, 13 stands for -3 and ac is 3.
    const QNumber ac = n ? p2(w) - c : c;
    const Term* sx = get_sign_bit(x);
    const Term* r = lia_variable(t, w - 1, 0);
    d_cache[t] = r;
    // Signed division by zero is 1 for a negative dividend and all ones otherwise, and the
    // remainder is the dividend; the general path reaches the same values through the zero case of
    // udiv_rem and the sign change.
    if (ac == 0) {
      if (is_div) {
        push_constr(implies(sx, eq(r, num(1))));
        push_constr(m->make_or(sx, eq(r, num(top))));
      } else {
        push_constr(eq(r, enc(x)));
      }
      return r;
    }
    const Term* v = abs_of(x, w);
    const Term* q = get_fresh_range_var(0, top);
    const Term* cq = times(ac, q);
    push_constr(leq(cq, v));
    push_constr(leq(v, m->make_plus(cq, num(ac - 1))));
    const Term* res = is_div ? q : m->make_plus(v, times(-1, cq));
    // A quotient is negated when the signs differ, a remainder when the dividend is negative. At
    // width 4, 9 (-7) by 3 has v = 7 and q = 2; the quotient becomes 14 (-2) and the remainder 1
    // becomes 15 (-1).
    const Term* flips = is_div ? (n ? m->make_not(sx) : sx) : sx;
    const Term* neg = get_fresh_range_var(0, top);
    // Stated whether or not the sign flips; it always has a solution because res is in [0, 2^w -
    // 1].
    push_constr(neg_of(neg, res, w));
    push_constr(implies(flips, eq(r, neg)));
    push_constr(m->make_or(flips, eq(r, res)));
    return r;
  }
  const Term* r = lia_variable(t, w - 1, 0);
  d_cache[t] = r;
  ActiveScope scope(d_active, &d_bit);
  if (!is_signed) {
    auto [q, rem] = udiv_rem(enc(x), enc(y), w);
    push_constr(eq(r, is_div ? q : rem));
    return r;
  }
  const Term* sx = get_sign_bit(x);
  const Term* sy = get_sign_bit(y);
  const Term* ax = abs_of(x, w);
  const Term* ay = abs_of(y, w);
  // With y = 0 the magnitude ay is 0 too: for x = 9 at width 4, q is 15, the signs differ, and the
  // negation gives 1.
  auto [q, rem] = udiv_rem(ax, ay, w);
  const Term* res = is_div ? q : rem;
  const Term* flips = is_div ? m->make_not(m->make_iff(sx, sy)) : sx;
  const Term* neg = get_fresh_range_var(0, top);
  push_constr(neg_of(neg, res, w));
  push_constr(implies(flips, eq(r, neg)));
  push_constr(m->make_or(flips, eq(r, res)));
  return r;
}

// A constant amount becomes slices and powers of two at word level; a variable amount is built as
// a staged shifter over single bits.
const Term* BvLiaEncoder::encode_shift(const Term* t)
{
  TermManager* m = d_dst;
  const SymbolTag::tag tag = d_src->get_tag(t->get_symbol());
  const unsigned long w = get_width(t);
  const Term* x = t->get_child(0);
  const Term* a = t->get_child(1);
  QNumber kq;
  if (d_src->is_number(a->get_symbol(), &kq)) {
    // Amounts of w or more push out every bit. They are told apart before the conversion to long,
    // so only a value below w is converted.
    const bool big = !(kq < QNumber(static_cast<long>(w)));
    long k = 0;
    if (!big) BVNumber::to_long(kq, &k);
    const unsigned long uk = static_cast<unsigned long>(k);
    if (tag == SymbolTag::BV_LSHR) return big ? num(0) : slice(x, w - 1, uk);
    // The top k bits fall out, so only the low w - k bits are scaled: at width 8 and k = 3 the
    // result is 8 * x[4:0].
    if (tag == SymbolTag::BV_LSHL) return big ? num(0) : times(p2(uk), slice(x, w - 1 - uk, 0));
    const Term* r = lia_variable(t, w - 1, 0);
    d_cache[t] = r;
    const Term* s = get_sign_bit(x);
    if (big) {
      push_constr(implies(s, eq(r, num(p2(w) - 1))));
      push_constr(m->make_or(s, eq(r, num(0))));
    } else {
      const Term* f = slice(x, w - 1, uk);
      // Adds the k copies of the sign above the shifted slice. At width 8, 144 (-112) shifted by 3
      // has f = 18, and 256 - 32 + 18 = 242, which is -14.
      push_constr(implies(s, eq(r, m->make_plus(num(p2(w) - p2(w - uk)), f))));
      push_constr(m->make_or(s, eq(r, f)));
    }
    return r;
  }
  const Term* r = lia_variable(t, w - 1, 0);
  d_cache[t] = r;
  ActiveScope scope(d_active, &d_bit);
  bitblast(x);
  bitblast(a);
  bitblast(t);
  std::vector<const Term*> cur;
  for (unsigned long i = 0; i < w; ++i) cur.push_back(get_bit(x, i));
  // The vacated positions take the sign bit of x in an arithmetic shift and false otherwise.
  const Term* fill = tag == SymbolTag::BV_ASHR ? cur[w - 1] : m->make_false();
  // Stage j shifts by 2^j when bit j of the amount is set, so the stages together shift by the
  // whole amount. This makes w fresh truth values per stage, w * w in all: 1024 at width 32.
  for (unsigned long j = 0; j < w; ++j) {
    const Term* aj = get_bit(a, j);
    // From here on one set bit already shifts by the whole width or more, so every position gets
    // the fill: at width 8 that starts with j = 3. The test on 63 comes first and keeps the
    // machine shift in range.
    const bool beyond = j >= 63 || (1ul << j) >= w;
    const unsigned long d = beyond ? w : (1ul << j);
    // A separate vector, because a position reads other positions of the previous stage, which
    // must not be overwritten yet.
    std::vector<const Term*> next(w);
    for (unsigned long i = 0; i < w; ++i) {
      const Term* shifted = fill;
      if (!beyond) {
        if (tag == SymbolTag::BV_LSHL) {
          if (i >= d) shifted = cur[i - d];
        } else if (i + d < w) {
          shifted = cur[i + d];
        }
      }
      const Term* b = get_fresh_bool_var();
      add_ite_constr(b, aj, shifted, cur[i]);
      next[i] = b;
    }
    cur.swap(next);
  }
  for (unsigned long i = 0; i < w; ++i) push_constr(m->make_iff(get_bit(t, i), cur[i]));
  return r;
}

// ------------------------------------------------------- translation back

const Term* BvLiaEncoder::make_bv(const Term* formula, bool unsigned_reading)
{
  // Rebuilds the integer formula bottom-up as a source formula, with words read as unsigned or as
  // signed numbers. Word operations wrap at the context width where the integer ones do not, so
  // the result need not be equivalent to the input. It is null when some part has no translation.
  TermManager* s = d_src;
  TermManager* m = d_dst;
  struct Val {
    const Term* t = nullptr;  // a word or a truth value; null for a numeral
    unsigned long w = 0;
    // For a numeral the value is n / den. For a word, den is a division still owed, which FLOOR
    // carries out.
    QNumber n, den = 1;
    bool ok = false;
  };
  hsh::HashMap<const Term*, Val> memo;
  // Brings an operand to the context width: words are extended according to the reading, and a
  // negative numeral becomes 0 minus its magnitude, so -3 at width 4 is 13.
  auto to_word = [&](const Val& v, unsigned long w) -> const Term* {
    if (v.t) return extend(v.t, w, unsigned_reading);
    QNumber a = v.n.abs().get_num();
    BVNumber::trim(a, w);
    const Term* k = s->make_bv_number(a, w);
    return v.n < 0 ? s->make_bv_sub(s->make_bv_number(0, w), k) : k;
  };
  std::vector<std::pair<const Term*, bool>> stack{{formula, false}};
  while (!stack.empty()) {
    auto [t, left] = stack.back();
    stack.pop_back();
    if (memo.find(t) != memo.end()) continue;
    if (!left) {
      stack.push_back({t, true});
      for (std::uint64_t i = t->get_arity(); i-- > 0;) stack.push_back({t->get_child(i), false});
      continue;
    }
    Val out;
    std::vector<const Val*> kids;
    bool kids_ok = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      // The children were finished before t came up again, so their entries exist and this lookup
      // adds none; the pointers stay good until memo[t] is written at the end.
      kids.push_back(&memo[t->get_child(i)]);
      kids_ok = kids_ok && kids.back()->ok;
    }
    // The context width: the widest operand that is a word.
    unsigned long width = 0;
    for (const Val* k : kids)
      if (k->t && k->w > width) width = k->w;
    const Symbol* sym = t->get_symbol();
    QNumber v;
    auto rev = d_reverse.find(t);
    // Tested first: a variable made by lia_variable goes back to the word or slice it was made
    // for. Auxiliary variables of get_fresh_range_var have no entry here.
    if (rev != d_reverse.end()) {
      out.t = rev->second;
      out.w = get_width(out.t);
      out.ok = true;
    } else if (m->is_number(sym, &v)) {
      out.n = v.get_num();
      out.den = v.get_den();
      out.ok = true;
    } else if (t == m->make_true() || t == m->make_false()) {
      out.t = t == m->make_true() ? s->make_true() : s->make_false();
      out.ok = true;
    } else if (kids_ok) {
      const SymbolTag::tag tag = m->get_tag(sym);
      out.ok = true;
      switch (tag) {
        case SymbolTag::AND:
        case SymbolTag::OR: {
          out.t = kids[0]->t;
          for (std::size_t i = 1; i < kids.size(); ++i)
            out.t = tag == SymbolTag::AND ? s->make_and(out.t, kids[i]->t) : s->make_or(out.t, kids[i]->t);
          break;
        }
        case SymbolTag::NOT: out.t = s->make_not(kids[0]->t); break;
        case SymbolTag::IFF: out.t = s->make_iff(kids[0]->t, kids[1]->t); break;
        case SymbolTag::ITE:
          // With numerals alone there is no width to build words at, so the term has no
          // translation; the other arithmetic cases refuse it for the same reason.
          if (width == 0) {
            out.ok = false;
            break;
          }
          out.t = s->make_term_ite(kids[0]->t, to_word(*kids[1], width), to_word(*kids[2], width));
          out.w = width;
          break;
        case SymbolTag::PLUS:
        case SymbolTag::TIMES: {
          if (width == 0) {
            out.ok = false;
            break;
          }
          // Fractions enter by their numerator, and the denominator is kept aside: x * 1/3 becomes
          // the word x * 1 with den = 3, and a FLOOR around it then divides x by 3.
          out.t = to_word(*kids[0], width);
          for (std::size_t i = 1; i < kids.size(); ++i)
            out.t = tag == SymbolTag::PLUS ? s->make_bv_add(out.t, to_word(*kids[i], width))
                                           : s->make_bv_mul(out.t, to_word(*kids[i], width));
          out.w = width;
          for (const Val* k : kids)
            if (!k->t && !(k->den == 1)) out.den = k->den;
          break;
        }
        case SymbolTag::EQ:
        case SymbolTag::LEQ: {
          if (kids[0]->t && s->get_bool_type() == kids[0]->t->get_symbol()->get_output_type()) {
            out.t = s->make_iff(kids[0]->t, kids[1]->t);
            break;
          }
          if (width == 0) {
            out.ok = false;
            break;
          }
          const Term* a = to_word(*kids[0], width);
          const Term* b = to_word(*kids[1], width);
          out.t = tag == SymbolTag::EQ ? s->make_equal(a, b)
                  : unsigned_reading   ? s->make_bv_ule(a, b)
                                       : s->make_bv_sle(a, b);
          break;
        }
        case SymbolTag::FLOOR: {
          const Val& k = *kids[0];
          if (!k.t) {
            out.n = (k.n / k.den).floor();
            break;
          }
          out.w = k.w;
          out.t = k.t;
          if (!(k.den == 1)) {
            // A denominator that does not fit the width can become zero when trimmed; dividing by
            // that would mean something else, so the translation fails.
            QNumber d = k.den;
            BVNumber::trim(d, k.w);
            if (d == 0) {
              out.ok = false;
              break;
            }
            out.t = unsigned_reading ? s->make_bv_udiv(k.t, s->make_bv_number(d, k.w))
                                     : s->make_bv_sdiv(k.t, s->make_bv_number(d, k.w));
          }
          break;
        }
        case SymbolTag::INT_MOD_CONGR: {
          QNumber kk;
          m->is_int_modular_congruence(sym, &kk);
          if (width == 0) {
            out.ok = false;
            break;
          }
          const Term* a = to_word(*kids[0], width);
          const Term* b = to_word(*kids[1], width);
          // Two words of this width differ by less than 2^width in either reading, so congruence
          // modulo such a large number is plain equality.
          if (!(kk < p2(width))) {
            out.t = s->make_equal(a, b);
          } else {
            const Term* kn = s->make_bv_number(kk, width);
            out.t = unsigned_reading ? s->make_equal(s->make_bv_urem(a, kn), s->make_bv_urem(b, kn))
                                     : s->make_equal(s->make_bv_srem(a, kn), s->make_bv_srem(b, kn));
          }
          break;
        }
        // The failure reaches every ancestor through kids_ok, so one untranslatable part makes the
        // whole result null.
        default: out.ok = false;
      }
    }
    memo[t] = out;
  }
  const Val& r = memo[formula];
  // A bare numeral is valid as an operand but has no term of its own, so at the root it gives null
  // as well.
  return r.ok && r.t ? r.t : nullptr;
}

}  // namespace lazy
}  // namespace bv
}  // namespace zolv
