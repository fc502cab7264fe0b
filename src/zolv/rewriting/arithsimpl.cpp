// Sums, products, floors, linear equalities and inequalities, congruences
// and the conversions between integers and bit-vectors. Linear atoms are put
// into one canonical form (monomials by ascending term id, coprime integer
// coefficients, the first one positive, integer bounds tightened), so atoms
// that differ only in summand order, common factors or the side a term
// stands on are one hash-consed term.
#include "zolv/rewriting/simplutil.h"
#include "zolv/rewriting/termsimpl.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/sort.h"

namespace zolv {
namespace termsimpl {

namespace {

const Symbol* interpreted(TermManager* tm, const char* name)
{
  const Symbol* s = tm->get_signature()->get_symbol(std::string("`") + name + "`");
  if (!s) throw Exception("missing interpreted symbol ") << name;
  return s;
}

typedef hsh::HashMap<const Term*, QNumber> CoeffMap;

struct TermIdLess {
  bool operator()(const Term* a, const Term* b) const { return a->id < b->id; }
};

// Whether t is a sum or a product with a number: a node that poly_norm
// looks through.
bool is_linear_node(const TermManager* tm, const Term* t)
{
  SymbolTag::tag tag = tm->get_tag(t->symbol);
  if (tag == SymbolTag::PLUS) return true;
  return tag == SymbolTag::TIMES && (is_number(tm, t->get_child(0)) || is_number(tm, t->get_child(1)));
}

// The polynomial of a - b (of a when b is null): monomials by ascending id
// (non-zero coefficients only), their coefficients, the constant, and
// whether every monomial term is an Int. With normalize the coefficients
// become coprime integers of unchanged sign and the constant is scaled
// alike. A sum may share sub-sums (x + x doubled n times), so the walk is
// over the DAG: each node once, in topological order, its multiplier summed
// over all its parents first. Cost linear in the DAG, no recursion.
void poly_norm(const TermManager* tm, const Term* a, const Term* b, bool normalize, PolyScratch& poly, bool& all_int)
{
  std::vector<const Term*>& monos = poly.monos;
  CoeffMap& coeffs = poly.coeffs;
  QNumber& constant = poly.constant;
  all_int = true;
  // Post-order of the linear nodes and their leaves.
  auto& walk = poly.walk;
  auto& order = poly.order;
  auto& seen = poly.seen;
  walk.emplace_back(a, false);
  if (b) walk.emplace_back(b, false);
  while (!walk.empty()) {
    auto [t, expanded] = walk.back();
    walk.pop_back();
    if (expanded) {
      order.push_back(t);
      continue;
    }
    if (!seen.insert(t).second) continue;
    walk.emplace_back(t, true);
    if (is_linear_node(tm, t))
      for (int i = 0; i < 2; ++i)
        if (seen.find(t->get_child(i)) == seen.end()) walk.emplace_back(t->get_child(i), false);
  }
  auto& mult = poly.mult;
  mult[a] += QNumber(1L);
  if (b) mult[b] += QNumber(-1L);
  QNumber n, p, q;
  // Reverse post-order: every parent before its children.
  for (std::size_t i = order.size(); i-- > 0;) {
    const Term* t = order[i];
    const QNumber c = mult[t];
    if (number_of(tm, t, &n)) {
      constant += n * c;
      continue;
    }
    if (is_linear_node(tm, t)) {
      if (tm->get_tag(t->symbol) == SymbolTag::PLUS) {
        mult[t->get_child(0)] += c;
        mult[t->get_child(1)] += c;
        continue;
      }
      bool np = number_of(tm, t->get_child(0), &p), nq = number_of(tm, t->get_child(1), &q);
      if (np && nq)
        constant += p * q * c;
      else if (np)
        mult[t->get_child(1)] += c * p;
      else
        mult[t->get_child(0)] += c * q;
      continue;
    }
    coeffs[t] += c;
    if (type_of(t) != tm->get_int_type()) all_int = false;
  }
  for (auto& entry : coeffs)
    if (!(entry.second == 0)) monos.push_back(entry.first);
  QNumber L(1L);
  if (normalize)
    for (const Term* t : monos) L = lcm(L, coeffs[t].get_den());
  sort(monos, TermIdLess());
  if (!normalize) return;
  QNumber G(0L);
  for (const Term* t : monos) {
    QNumber& c = coeffs[t];
    c *= L;
    G = gcd(G, c);
  }
  constant *= L;
  if (!(G == 0)) {
    for (const Term* t : monos) coeffs[t] /= G;
    constant /= G;
  }
}

// The term of the polynomial without its constant: (t1 + (t2 + (... + tn)))
// with coefficients in front; null for no monomials.
const Term* poly_to_term(TermManager* tm, const ArithSymbols& syms, const std::vector<const Term*>& monos,
                         CoeffMap& coeffs, std::vector<const Term*>& scratch)
{
  const Term* acc = nullptr;
  scratch.resize(2);
  for (std::size_t k = monos.size(); k-- > 0;) {
    const Term* t = monos[k];
    const QNumber& c = coeffs[t];
    const Term* m = t;
    if (!(c == 1)) {
      const Term* num = tm->make_number(c);
      bool as_int = tm->get_supertype(type_of(num), type_of(t)) == syms.int_type;
      scratch[0] = num;
      scratch[1] = t;
      m = tm->do_make_term(as_int ? syms.times_int : syms.times_rat, scratch);
    }
    if (!acc) {
      acc = m;
      continue;
    }
    bool as_int = tm->get_supertype(type_of(m), type_of(acc)) == syms.int_type;
    scratch[0] = m;
    scratch[1] = acc;
    acc = tm->do_make_term(as_int ? syms.plus_int : syms.plus_rat, scratch);
  }
  return acc;
}

bool is_arith_type(const ArithSymbols& syms, const DataType* t)
{
  return t == syms.int_type || t == syms.real_type;
}

}  // namespace

ArithSymbols::ArithSymbols(TermManager* tm)
    : real_type(tm->get_real_type()),
      int_type(tm->get_int_type()),
      plus_int(interpreted(tm, "+_int")),
      plus_rat(interpreted(tm, "+_rat")),
      times_int(interpreted(tm, "*_int")),
      times_rat(interpreted(tm, "*_rat"))
{
}

const Term* PlusSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *b = args[1];
  QNumber x, y;
  bool na = number_of(tm, a, &x), nb = number_of(tm, b, &y);
  if (na && nb) return tm->make_number(x + y);
  if (na && x == 0) return b;
  if (nb && y == 0) return a;
  if (b->id < a->id) std::swap(a, b);
  return build_raw(tm, symbol, {a, b});
}

const Term* TimesSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *b = args[1];
  QNumber x, y;
  bool na = number_of(tm, a, &x), nb = number_of(tm, b, &y);
  if (na && nb) return tm->make_number(x * y);
  if ((na && x == 0) || (nb && y == 0)) return tm->make_number(0);
  if (na && x == 1) return b;
  if (nb && y == 1) return a;
  if (nb || (!na && b->id < a->id)) std::swap(a, b);
  return build_raw(tm, symbol, {a, b});
}

const Term* FloorSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term* t = args[0];
  if (type_of(t) == tm->get_int_type()) return t;
  QNumber v;
  if (number_of(tm, t, &v)) return tm->make_number(v.floor());
  if (tm->get_tag(t->symbol) != SymbolTag::PLUS) return build_raw(tm, symbol, {t});
  // Integer summands leave the floor: floor(i + r) = i + floor(r).
  // A sub-sum met twice (a shared DAG) would make the walk exponential:
  // the floor is then left whole, which is always sound.
  const Term *int_part = nullptr, *rest = nullptr;
  std::vector<const Term*> stack{t->get_child(0), t->get_child(1)};
  hsh::HashSet<const Term*> sums;
  while (!stack.empty()) {
    const Term* s = stack.back();
    stack.pop_back();
    if (type_of(s) == tm->get_int_type()) {
      int_part = int_part ? tm->make_plus(int_part, s) : s;
    } else if (tm->get_tag(s->symbol) == SymbolTag::PLUS) {
      if (!sums.insert(s).second) return build_raw(tm, symbol, {t});
      stack.push_back(s->get_child(0));
      stack.push_back(s->get_child(1));
    } else {
      rest = rest ? tm->make_plus(rest, s) : s;
    }
  }
  if (!int_part) return build_raw(tm, symbol, {t});
  const Term* f = number_of(tm, rest, &v) ? tm->make_number(v.floor()) : build_raw(tm, symbol, {rest});
  return tm->make_plus(int_part, f);
}

EqLeqSimpl::EqLeqSimpl(TermManager* tm) : d_syms(tm) {}

const Term* EqLeqSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *b = args[1];
  if (a == b) return tm->make_true();
  if (!is_arith_type(d_syms, type_of(a))) return d_generic(tm, symbol, args);
  const bool eq = tm->is_equality(symbol, nullptr);
  QNumber x, y;
  bool na = number_of(tm, a, &x), nb = number_of(tm, b, &y);
  if (na && nb) return make_bool(tm, eq ? x == y : x <= y);
  if (eq && (na || !tm->is_interpreted(a->symbol)) && (nb || !tm->is_interpreted(b->symbol))) {
    if (!na && !nb) {
      if (b->id < a->id) std::swap(a, b);
      return build_raw(tm, symbol, {a, b});
    }
    if (na) {
      std::swap(a, b);
      std::swap(x, y);
    }
    if (type_of(a) == tm->get_int_type() && !y.is_integer()) return tm->make_false();
    return build_raw(tm, symbol, {a, b});
  }
  d_poly.clear();
  bool all_int;
  poly_norm(tm, a, b, true, d_poly, all_int);
  const std::vector<const Term*>& monos = d_poly.monos;
  CoeffMap& coeffs = d_poly.coeffs;
  const QNumber& k = d_poly.constant;
  // a - b = sum + k, so the atom reads sum = -k or sum <= -k.
  if (monos.empty()) {
    QNumber rhs = -k;
    return make_bool(tm, eq ? rhs == 0 : !(rhs < QNumber(0L)));
  }
  QNumber rhs;
  bool flipped = false;
  if (coeffs[monos[0]] < QNumber(0L)) {
    for (const Term* t : monos) coeffs[t].self_neg();
    rhs = k;
    flipped = !eq;
  } else {
    rhs = -k;
  }
  if (all_int && !rhs.is_integer()) {
    if (eq) return tm->make_false();
    rhs = flipped ? rhs.floor() + 1 : rhs.floor();
  }
  const Term *l, *r;
  if (monos.size() == 1) {
    rhs /= coeffs[monos[0]];
    l = monos[0];
    r = tm->make_number(rhs);
  } else if (monos.size() == 2 && rhs == 0 && coeffs[monos[1]] == -coeffs[monos[0]]) {
    l = monos[0];
    r = monos[1];
    if (flipped) std::swap(l, r);
    return build_raw(tm, symbol, {l, r});
  } else {
    l = poly_to_term(tm, d_syms, monos, coeffs, d_poly.buf);
    r = tm->make_number(rhs);
  }
  if (flipped) std::swap(l, r);
  return build_raw(tm, symbol, {l, r});
}

const Term* IntModCongrSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *b = args[1];
  QNumber modulus;
  tm->is_int_modular_congruence(symbol, &modulus);
  QNumber x, y;
  if (number_of(tm, a, &x) && number_of(tm, b, &y)) return make_bool(tm, modulus.divides(x - y));
  d_poly.clear();
  bool all_int;
  poly_norm(tm, a, b, false, d_poly, all_int);
  const std::vector<const Term*>& monos = d_poly.monos;
  CoeffMap& coeffs = d_poly.coeffs;
  const QNumber& k = d_poly.constant;
  if (monos.empty()) return make_bool(tm, modulus.divides(k));
  QNumber rhs;
  if (coeffs[monos[0]] < QNumber(0L)) {
    for (const Term* t : monos) coeffs[t].self_neg();
    rhs = k;
  } else {
    rhs = -k;
  }
  // The floored remainder (0 <= r < modulus) for either sign of rhs, so
  // that one congruence has one term.
  QNumber q, r;
  rhs.divmod(modulus, q, r);
  const Term* p = poly_to_term(tm, d_syms, monos, coeffs, d_poly.buf);
  return build_raw(tm, symbol, {p, tm->make_number(r)});
}

UfArgArithSimpl::UfArgArithSimpl(TermManager* tm) : d_syms(tm) {}

const Term* UfArgArithSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  d_args.assign(args.begin(), args.end());
  for (const Term*& x : d_args) {
    const DataType* T = type_of(x);
    if (!is_arith_type(d_syms, T)) continue;
    d_poly.clear();
    bool all_int;
    poly_norm(tm, x, nullptr, false, d_poly, all_int);
    const Term* p = poly_to_term(tm, d_syms, d_poly.monos, d_poly.coeffs, d_poly.buf);
    if (!p) {
      x = tm->make_number(d_poly.constant);
    } else if (!(d_poly.constant == 0)) {
      d_poly.buf[0] = p;
      d_poly.buf[1] = tm->make_number(d_poly.constant);
      x = tm->do_make_term(T == d_syms.int_type ? d_syms.plus_int : d_syms.plus_rat, d_poly.buf);
    } else {
      x = p;
    }
  }
  return tm->do_make_term(symbol, d_args);
}

const Term* IntFromUBvSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber v;
  if (number_of(tm, args[0], &v)) return tm->make_number(v);
  return build_raw(tm, symbol, {args[0]});
}

const Term* IntFromSBvSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber v;
  unsigned long w;
  if (number_of(tm, args[0], &v) && tm->is_int_from_sbv(symbol, &w)) {
    return tm->make_number(bv_signed(v, w));
  }
  return build_raw(tm, symbol, {args[0]});
}

const Term* IntToBvSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term* t = args[0];
  unsigned long w;
  tm->is_int_to_bv(symbol, &w);
  QNumber n;
  if (number_of(tm, t, &n)) {
    QNumber m = n.abs();
    BVNumber::trim(m, w);
    if (n < QNumber(0L)) BVNumber::neg(w, m, &m);
    return tm->make_bv_number(m, w);
  }
  unsigned long w2;
  if (tm->is_int_from_sbv(t->symbol, &w2) && w2 <= w) {
    const Term* u = t->get_child(0);
    return w2 == w ? u : tm->make_bv_sign_extend(w - w2, u);
  }
  if (tm->is_int_from_ubv(t->symbol, &w2) && w2 <= w) {
    const Term* u = t->get_child(0);
    return w2 == w ? u : tm->make_bv_zero_extend(w - w2, u);
  }
  return build_raw(tm, symbol, {t});
}

}  // namespace termsimpl
}  // namespace zolv
