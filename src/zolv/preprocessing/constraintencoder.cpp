// The constraint encoder's driver and the axioms of its operators. The walk
// over a formula is the term visitor's (each distinct subterm once); the
// axioms are built with the simplifying constructors and conjoined after
// the walk, so they are never encoded again.
#include "zolv/preprocessing/constraintencoder.h"

#include <utility>

#include "zolv/utils/bvnumber.h"

namespace zolv {

ConstraintEncoder::ConstraintEncoder(TermManager* manager, const config& cfg, EncoderTermMarks* marks)
    : d_mgr(manager),
      d_ite(nullptr),
      d_ite_removal(cfg.ite_removal),
      d_visitor(this),
      d_private_visitor(this),
      d_marks(marks ? marks : &d_own_marks)
{
  d_visitor.marks = &manager->shared_marks;
  d_ite = new TermIteEncoder(manager, cfg.ite_minimization, 0, cfg.term_ite_simplifications);
  d_ite->set_unchanged_marks(&d_marks->unchanged);
  d_ite->set_call_limit(cfg.ite_minimization_call_limit);
  d_registry[SymbolTag::ITE] = d_ite;
  try {
    enc_fun* others[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    try {
      others[0] = new TimesIteEncoder();
      others[1] = new FloorEncoder();
      others[2] = new IntModCongrEncoder();
      others[3] = new IntFromBvEncoder(SymbolTag::INT_FROM_UBV);
      others[4] = new IntFromBvEncoder(SymbolTag::INT_FROM_SBV);
      others[5] = new IntToBvEncoder();
      others[6] = new WordSumEqualityEncoder();
    } catch (...) {
      for (enc_fun* e : others) delete e;
      throw;
    }
    for (enc_fun* e : others) d_registry[e->get_tag()] = e;
  } catch (...) {
    delete d_ite;
    throw;
  }
  for (auto& entry : d_registry)
    if (entry.first >= 0 && entry.first < SymbolTag::NUM_TAGS) d_by_tag[entry.first] = entry.second;
}

ConstraintEncoder::~ConstraintEncoder()
{
  for (auto& entry : d_registry) delete entry.second;
}

void ConstraintEncoder::set_termination_test(const TerminationTest* test)
{
  d_termination = test;
  d_ite->set_termination_test(test);
}

int ConstraintEncoder::visit(const Term* t, bool first_visit)
{
  if (is_clean(t)) return first_visit ? TV_SKIP : TV_PROCESS;
  SymbolTag::tag tag = d_mgr->get_tag(t->symbol);
  enc_fun* enc = tag == SymbolTag::UNKNOWN ? nullptr : d_by_tag[tag];
  if (tag == SymbolTag::EQ && enc && !WordSumEqualityEncoder::applies(d_mgr, t)) enc = nullptr;
  if (!first_visit) {
    if (enc) return TV_PROCESS;
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i)
      if (!is_clean(t->get_child(i))) return TV_PROCESS;
    set_term_bit(d_marks->clean, t);
    return TV_PROCESS;
  }
  if (!enc) return TV_PROCESS;
  if (d_termination) (*d_termination)();
  (*enc)(d_mgr, t, d_side);
  return TV_PROCESS;
}

void ConstraintEncoder::walk(const Term* f, bool shared_marks)
{
  TermManager::WalkScope scope(*d_mgr);
  d_side.clear();
  (shared_marks ? d_visitor : d_private_visitor).visit(f, true);
}

const Term* ConstraintEncoder::operator()(const Term* formula)
{
  const Term* f = d_ite->simplify(formula);
  walk(f, true);
  for (const Term* a : d_side) f = d_mgr->make_and(f, a);
  d_side.clear();
  if (!d_ite_removal) return f;
  hsh::HashMap<const Term*, const Term*> map;
  d_scratch.assign(1, f);
  perform_ite_removal(d_scratch, map);
  return map[f];
}

const Term* ConstraintEncoder::encode(const Term* formula, std::vector<const Term*>* axioms)
{
  const Term* f = d_ite->simplify(formula);
  walk(f, false);
  axioms->swap(d_side);
  d_side.clear();
  if (!d_ite_removal) return f;
  hsh::HashMap<const Term*, const Term*> map;
  d_scratch = *axioms;
  d_scratch.push_back(f);
  perform_ite_removal(d_scratch, map);
  for (const Term*& a : *axioms) a = map[a];
  return map[f];
}

void ConstraintEncoder::perform_ite_removal(std::vector<const Term*>& terms,
                                            hsh::HashMap<const Term*, const Term*>& map)
{
  std::vector<const Term*> args;
  while (!terms.empty()) {
    const Term* x = terms.back();
    if (map.find(x) != map.end()) {
      terms.pop_back();
      continue;
    }
    if (d_mgr->is_term_ite(x->symbol, nullptr)) {
      map[x] = make_ite_const(x);
      terms.pop_back();
      continue;
    }
    std::size_t before = terms.size();
    const Term* const* c = x->get_children();
    for (std::uint64_t i = x->get_arity(); i-- > 0;)
      if (map.find(c[i]) == map.end()) terms.push_back(c[i]);
    if (terms.size() != before) continue;
    terms.pop_back();
    if (x->get_arity() == 0) {
      map[x] = x;
      continue;
    }
    args.clear();
    bool changed = false;
    for (std::uint64_t i = 0; i < x->get_arity(); ++i) {
      const Term* image = map.find(c[i])->second;
      changed |= image != c[i];
      args.push_back(image);
    }
    map[x] = changed ? d_mgr->make_term(x->symbol, args) : x;
  }
}

const Term* ConstraintEncoder::make_ite_const(const Term* t)
{
  std::string name = ".ite" + std::to_string(t->id);
  const Term* c = d_mgr->make_constant(d_mgr->make_symbol(name, t->symbol->get_output_type()));
  d_ite_of[c] = t;
  return c;
}

const Term* ConstraintEncoder::ite_of_const(const Term* c) const
{
  auto it = d_ite_of.find(c);
  return it == d_ite_of.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Axioms

namespace {

const Term* implies(TermManager* m, const Term* cond, const Term* what)
{
  return m->make_or(m->make_not(cond), what);
}

// 0 + s0 + ... + s(w-1), si = ite(bit i of v, 2^i, 0); the axioms and
// bounds of every si that stays a term-ite go to out.
const Term* mksum(TermManager* m, const Term* v, std::vector<const Term*>& out)
{
  unsigned long w = 0;
  m->is_bv_type(v->symbol->get_output_type(), &w);
  const Term* one = m->make_bv_number(1, 1);
  const Term* zero = m->make_number(0);
  const Term* sum = zero;
  QNumber p;
  for (unsigned long i = 0; i < w; ++i) {
    BVNumber::pow2(i, &p);
    const Term* c = m->make_equal(m->make_bv_extract(i, i, v), one);
    const Term* s = m->make_term_ite(c, m->make_number(p), zero);
    if (m->is_term_ite(s->symbol, nullptr)) {
      out.push_back(implies(m, c, m->make_equal(s, s->get_child(1))));
      out.push_back(m->make_or(c, m->make_equal(s, s->get_child(2))));
      // Its bounds, as the term-ite encoder gives every ite(c, k, 0).
      out.push_back(m->make_leq(zero, s));
      out.push_back(m->make_leq(s, m->make_number(p)));
    }
    sum = m->make_plus(sum, s);
  }
  return sum;
}

// t = ubv_to_int(a + b) is ubv_to_int(a) + ubv_to_int(b) less 2^w when the
// sum wraps (a + b <u a). The bit sums alone relate the casts of a word and
// of its successor only bit by bit, one case of the carry at a time.
// The integer lhs equals the cast of the word sum v (guarded by cond unless
// null).
void add_wrap_axiom(TermManager* m, const Term* cond, const Term* lhs, const Term* v, std::vector<const Term*>& out)
{
  unsigned long w = 0;
  m->is_bv_type(v->symbol->get_output_type(), &w);
  const Term* a = v->get_child(0);
  const Term* b = v->get_child(1);
  const Term* sa = mksum(m, a, out);
  const Term* sb = mksum(m, b, out);
  QNumber p;
  BVNumber::pow2(w, &p);
  const Term* zero = m->make_number(0);
  const Term* wraps = m->make_bv_ult(v, a);
  const Term* k = m->make_term_ite(wraps, m->make_number(p), zero);
  if (m->is_term_ite(k->symbol, nullptr)) {
    out.push_back(implies(m, wraps, m->make_equal(k, k->get_child(1))));
    out.push_back(m->make_or(wraps, m->make_equal(k, k->get_child(2))));
    out.push_back(m->make_leq(zero, k));
    out.push_back(m->make_leq(k, m->make_number(p)));
  }
  const Term* f = m->make_equal(lhs, m->make_plus(m->make_plus(sa, sb), m->make_times(m->make_number(-1), k)));
  out.push_back(cond != nullptr ? implies(m, cond, f) : f);
}

// The leaves of the ite tree f with their path conditions, else-branches
// first; false when a leaf is no numeral or an ite is reached twice.
bool ite_leaves(TermManager* m, const Term* f, std::vector<std::pair<const Term*, const Term*>>& leaves)
{
  leaves.clear();
  hsh::HashSet<const Term*> seen;
  seen.insert(f);
  std::vector<std::pair<const Term*, const Term*>> stack;
  const Term* c = f->get_child(0);
  stack.emplace_back(f->get_child(1), c);
  stack.emplace_back(f->get_child(2), m->make_not(c));
  while (!stack.empty()) {
    auto [t, path] = stack.back();
    stack.pop_back();
    if (m->is_term_ite(t->symbol, nullptr)) {
      if (!seen.insert(t).second) return false;
      const Term* d = t->get_child(0);
      stack.emplace_back(t->get_child(1), m->make_and(path, d));
      stack.emplace_back(t->get_child(2), m->make_and(path, m->make_not(d)));
      continue;
    }
    if (!m->is_number(t->symbol, nullptr)) return false;
    leaves.emplace_back(t, path);
  }
  return true;
}

}  // namespace

bool TimesIteEncoder::operator()(TermManager* m, const Term* t, std::vector<const Term*>& out)
{
  const Term* x = t->get_child(0);
  const Term* y = t->get_child(1);
  bool x_ite = m->is_term_ite(x->symbol, nullptr);
  const Term* F = x_ite ? x : y;
  const Term* G = x_ite ? y : x;
  if (!m->is_term_ite(F->symbol, nullptr)) return false;
  std::vector<std::pair<const Term*, const Term*>> leaves;
  if (!ite_leaves(m, F, leaves)) return false;
  for (auto& [v, path] : leaves) out.push_back(implies(m, path, m->make_equal(t, m->make_times(v, G))));
  if (m->is_term_ite(G->symbol, nullptr) && ite_leaves(m, G, leaves))
    for (auto& [w, path] : leaves) out.push_back(implies(m, path, m->make_equal(t, m->make_times(w, F))));
  return true;
}

bool FloorEncoder::operator()(TermManager* m, const Term* t, std::vector<const Term*>& out)
{
  const Term* x = t->get_child(0);
  out.push_back(m->make_leq(t, x));
  out.push_back(m->make_not(m->make_leq(m->make_plus(t, m->make_number(1)), x)));
  return true;
}

bool IntModCongrEncoder::operator()(TermManager* m, const Term* t, std::vector<const Term*>& out)
{
  m->is_int_modular_congruence(t->symbol, &d_modulus);
  // Every two integers are congruent modulo 1: no remainder 1 <= Y <= 0
  // exists, so the general axioms would make the formula unsatisfiable.
  if (d_modulus == QNumber(1L)) {
    out.push_back(t);
    return true;
  }
  const Term* a = t->get_child(0);
  const Term* b = t->get_child(1);
  const DataType* int_type = m->get_int_type();
  d_name.str("");
  d_name << ".int_mod_x_" << t->id;
  const Term* X = m->make_constant(m->make_unique_symbol(d_name.str(), int_type));
  d_name.str("");
  d_name << ".int_mod_y_" << t->id;
  const Term* Y = m->make_constant(m->make_unique_symbol(d_name.str(), int_type));
  const Term* base = m->make_plus(b, m->make_times(m->make_number(d_modulus), X));
  out.push_back(implies(m, t, m->make_equal(a, base)));
  out.push_back(m->make_or(t, m->make_equal(a, m->make_plus(Y, base))));
  QNumber top = d_modulus;
  top -= 1L;
  out.push_back(m->make_and(m->make_leq(m->make_number(1), Y), m->make_leq(Y, m->make_number(top))));
  return true;
}

bool IntFromBvEncoder::operator()(TermManager* m, const Term* t, std::vector<const Term*>& out)
{
  const Term* v = t->get_child(0);
  if (d_tag == SymbolTag::INT_FROM_UBV) {
    const Term* s = mksum(m, v, out);
    out.push_back(m->make_equal(t, s));
    if (m->get_tag(v->symbol) == SymbolTag::BV_ADD) add_wrap_axiom(m, nullptr, t, v, out);
    return true;
  }
  unsigned long w = 0;
  m->is_bv_type(v->symbol->get_output_type(), &w);
  const Term* sign = m->make_equal(m->make_bv_extract(w - 1, w - 1, v), m->make_bv_number(1, 1));
  const Term* pos = mksum(m, v, out);
  const Term* neg = mksum(m, m->make_bv_neg(v), out);
  if (sign != m->make_true()) out.push_back(m->make_or(sign, m->make_equal(t, pos)));
  if (sign != m->make_false())
    out.push_back(implies(m, sign, m->make_equal(t, m->make_times(m->make_number(-1), neg))));
  return true;
}

bool WordSumEqualityEncoder::applies(TermManager* m, const Term* t)
{
  const Term* x = t->get_child(0);
  const Term* y = t->get_child(1);
  unsigned long w = 0;
  if (!m->is_bv_type(x->symbol->get_output_type(), &w) || !m->has_int_from_ubv(w)) return false;
  return (m->get_tag(x->symbol) == SymbolTag::BV_ADD) != (m->get_tag(y->symbol) == SymbolTag::BV_ADD);
}

bool WordSumEqualityEncoder::operator()(TermManager* m, const Term* t, std::vector<const Term*>& out)
{
  if (!applies(m, t)) return true;
  const Term* x = t->get_child(0);
  const Term* y = t->get_child(1);
  if (m->get_tag(x->symbol) == SymbolTag::BV_ADD) std::swap(x, y);
  add_wrap_axiom(m, t, mksum(m, x, out), y, out);
  return true;
}

bool IntToBvEncoder::operator()(TermManager* m, const Term* t, std::vector<const Term*>& out)
{
  const Term* n = t->get_child(0);
  unsigned long w = 0;
  m->is_bv_type(t->symbol->get_output_type(), &w);
  const Term* nonneg = m->make_leq(m->make_number(0), n);
  d_name.str("");
  d_name << ".int2bv_y_" << t->id;
  const Term* Y = m->make_constant(m->make_unique_symbol(d_name.str(), m->get_int_type()));
  out.push_back(m->make_leq(m->make_number(0), Y));
  const Term* pos = mksum(m, t, out);
  const Term* neg = mksum(m, m->make_bv_neg(t), out);
  QNumber p;
  BVNumber::pow2(w, &p);
  const Term* P = m->make_times(m->make_number(p), Y);
  if (nonneg != m->make_false()) out.push_back(implies(m, nonneg, m->make_equal(n, m->make_plus(pos, P))));
  if (nonneg != m->make_true())
    out.push_back(
        m->make_or(nonneg, m->make_equal(m->make_times(m->make_number(-1), n), m->make_plus(neg, P))));
  return true;
}

}  // namespace zolv
