// The term-ite encoder: the two axioms of a term-level if-then-else and the
// simplifications run before encoding (ite minimisation under the
// conditions of enclosing then-branches, the trivial nested-ite rules, and
// predicates over ite trees of constants turned into Boolean structure).
// Every step works on explicit stacks: nested ite chains as deep as a
// generated benchmark makes them never reach the call stack.
#include "zolv/preprocessing/constraintencoder.h"

#include <utility>

namespace zolv {

namespace {

// Sets the walk mode for a scope; the special-case conversion runs inside
// the basic-simplification walk and gives the mode back.
struct ModeScope {
  int& mode;
  int saved;
  ModeScope(int& m, int value) : mode(m), saved(m) { mode = value; }
  ~ModeScope() { mode = saved; }
};

}  // namespace

TermIteEncoder::TermIteEncoder(TermManager* manager, bool ite_minimization, int call_limit,
                               bool term_ite_simplifications)
    : d_mgr(manager),
      d_ite_minimization(ite_minimization),
      d_call_limit(static_cast<std::uint64_t>(static_cast<std::int64_t>(call_limit))),
      d_term_ite_simplifications(term_ite_simplifications),
      d_visitor(this),
      d_conv_visitor(this)
{
  d_visitor.marks = &manager->shared_marks;
}

bool TermIteEncoder::operator()(TermManager* m, const Term* t, std::vector<const Term*>& out)
{
  const Term* c = t->get_child(0);
  out.push_back(m->make_or(m->make_not(c), m->make_equal(t, t->get_child(1))));
  out.push_back(m->make_or(c, m->make_equal(t, t->get_child(2))));
  // A weighted condition, ite(c, k, 0) (a word's bit times its power of
  // two, a Boolean cast to an integer), lies between 0 and k whatever c is.
  // Without the bounds a sum of them is bounded only once every condition
  // is decided: 2^n conflicts. (Only these: the bounds of every ite between
  // numerals enter interpolants and keep interpolation from closing.)
  const DataType* type = t->symbol->get_output_type();
  QNumber a, b;
  if ((type == m->get_int_type() || type == m->get_real_type()) && m->is_number(t->get_child(1)->symbol, &a) &&
      m->is_number(t->get_child(2)->symbol, &b) && (a == QNumber(0L) || b == QNumber(0L))) {
    if (b < a) std::swap(a, b);
    out.push_back(m->make_leq(m->make_number(a), t));
    out.push_back(m->make_leq(t, m->make_number(b)));
  }
  return true;
}

const Term* TermIteEncoder::simplify(const Term* t)
{
  if (d_ite_minimization) {
    d_assumed.clear();
    d_stable.clear();
    d_calls = 0;
    bool changed = false;
    t = aggressively_simplify(t, &changed);
  }
  if (d_term_ite_simplifications) {
    if (!d_mgr->simplifications_enabled())
      throw ConstraintEncoder::error(
          "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
    t = do_basic_simplifications(t);
  }
  return t;
}

// ---------------------------------------------------------------------------
// Minimisation: a then-branch is minimised under its condition, so an inner
// ite on an assumed condition collapses to its then-branch. The recursion of
// the definition runs on a frame stack; a frame's pc says where its
// "call" returns.

const Term* TermIteEncoder::aggressively_simplify(const Term* root, bool* changed)
{
  enum { ENTER, AFTER_COND, AFTER_THEN, ARGS };
  struct Frame {
    const Term* t;
    int pc;
    const Term* cond;
    bool added;
    bool flag;
    std::uint64_t next;
    std::size_t args_base;
  };
  std::vector<Frame> stack;
  std::vector<const Term*> args;
  const Term* ret = root;
  bool ret_flag = false;
  stack.push_back({root, ENTER, nullptr, false, false, 0, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Term* t = f.t;
    switch (f.pc) {
      case ENTER: {
        if (d_call_limit != 0 && d_calls++ >= d_call_limit) {
          ret = t, ret_flag = false;
          stack.pop_back();
          continue;
        }
        if (d_stable.find(t) != d_stable.end()) {
          ret = t, ret_flag = false;
          stack.pop_back();
          continue;
        }
        if (is_ite(t)) {
          const Term* c = t->get_child(0);
          if (d_assumed.find(c) != d_assumed.end()) {
            f.cond = c;
            f.pc = AFTER_COND;
            ret = c;
            continue;
          }
          f.pc = AFTER_COND;
          stack.push_back({c, ENTER, nullptr, false, false, 0, 0});
          continue;
        }
        f.pc = ARGS;
        f.args_base = args.size();
        f.next = 0;
        f.flag = false;
        continue;
      }
      case AFTER_COND: {
        f.cond = ret;
        f.added = d_assumed.insert(f.cond).second;
        f.pc = AFTER_THEN;
        stack.push_back({t->get_child(1), ENTER, nullptr, false, false, 0, 0});
        continue;
      }
      case AFTER_THEN: {
        if (f.added) {
          d_assumed.erase(f.cond);
          ret = d_mgr->make_term_ite(f.cond, ret, t->get_child(2));
          ret_flag = true;
        } else if (!ret_flag) {
          d_stable.insert(ret);
        }
        stack.pop_back();
        continue;
      }
      default: {
        // ARGS: a child pushed here has returned when fewer images than
        // pushed children are collected.
        if (args.size() - f.args_base < f.next) {
          args.push_back(ret);
          f.flag |= ret_flag;
        }
        if (f.next < t->get_arity()) {
          std::uint64_t i = f.next++;
          stack.push_back({t->get_child(i), ENTER, nullptr, false, false, 0, 0});
          continue;
        }
        const Term* result = t;
        bool differs = false;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) differs |= args[f.args_base + i] != t->get_child(i);
        if (differs) {
          d_args.assign(args.begin() + static_cast<std::ptrdiff_t>(f.args_base), args.end());
          result = d_mgr->do_make_term(t->symbol, d_args);
        }
        args.resize(f.args_base);
        bool flag = f.flag;
        if (!flag) d_stable.insert(result);
        ret = result, ret_flag = flag;
        stack.pop_back();
        continue;
      }
    }
  }
  if (changed) *changed = ret_flag;
  return ret;
}

// ---------------------------------------------------------------------------
// Basic simplifications: one walk over the distinct terms, bottom-up.

int TermIteEncoder::visit(const Term* t, bool first_visit)
{
  return d_mode == 0 ? visit_simpl_1(t, first_visit) : visit_simpl_2(t, first_visit);
}

const Term* TermIteEncoder::do_basic_simplifications(const Term* t)
{
  auto known = d_basic_cache.find(t);
  if (known != d_basic_cache.end()) return known->second;
  TermManager::WalkScope scope(*d_mgr);
  ModeScope scope_mode(d_mode, 0);
  d_visitor.visit(t, true);
  return image_of(t);
}

int TermIteEncoder::visit_simpl_1(const Term* t, bool first_visit)
{
  if (first_visit) return is_unchanged(t) || d_basic_cache.find(t) != d_basic_cache.end() ? TV_SKIP : TV_PROCESS;
  if (is_unchanged(t) || d_basic_cache.find(t) != d_basic_cache.end()) return TV_PROCESS;
  poll();
  const Term* rebuilt = t;
  std::uint64_t n = t->get_arity();
  if (n > 0) {
    bool differs = false;
    d_args.clear();
    for (std::uint64_t i = 0; i < n; ++i) {
      const Term* image = image_of(t->get_child(i));
      differs |= image != t->get_child(i);
      d_args.push_back(image);
    }
    if (differs) {
      std::vector<const Term*> args(d_args);
      rebuilt = d_mgr->make_term(t->symbol, args);
    }
  }
  const Term* result;
  auto hit = d_basic_cache.find(rebuilt);
  if (hit != d_basic_cache.end()) {
    result = hit->second;
  } else if (is_ite(rebuilt)) {
    result = do_trivial_ite_simplifications(rebuilt);
    if (result != rebuilt) d_basic_cache[rebuilt] = result;
  } else if (d_mgr->is_atom(rebuilt)) {
    result = do_simplify_special_case(rebuilt);
  } else {
    result = rebuilt;
  }
  // Terms that stay as they are get no entry: most of a formula, and
  // image_of answers the term itself for them.
  if (result != t)
    d_basic_cache[t] = result;
  else
    set_term_bit(*d_unchanged, t);
  return TV_PROCESS;
}

const Term* TermIteEncoder::do_trivial_ite_simplifications(const Term* t)
{
  const Term* c = t->get_child(0);
  const Term* a = t->get_child(1);
  const Term* b = t->get_child(2);
  const Term* not_c = d_mgr->make_not(c);
  const Term* result = t;
  if (is_ite(a)) {
    if (a->get_child(0) == c) {
      a = a->get_child(1);
      result = d_mgr->make_term_ite(c, a, b);
    } else if (a->get_child(0) == not_c) {
      a = a->get_child(2);
      result = d_mgr->make_term_ite(c, a, b);
    }
  }
  if (is_ite(b)) {
    if (b->get_child(0) == not_c) return d_mgr->make_term_ite(c, a, b->get_child(1));
    if (b->get_child(0) == c) return d_mgr->make_term_ite(c, a, b->get_child(2));
  }
  return result;
}

const Term* TermIteEncoder::do_simplify_special_case(const Term* p)
{
  if (p->get_arity() != 2) return p;
  // Both arguments must be ite trees whose leaves are true, false or
  // numerals; conditions are not looked into.
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{p->get_child(0), p->get_child(1)};
  while (!stack.empty()) {
    const Term* x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    if (is_ite(x)) {
      stack.push_back(x->get_child(1));
      stack.push_back(x->get_child(2));
      continue;
    }
    if (x != d_mgr->make_true() && x != d_mgr->make_false() && !d_mgr->is_number(x->symbol, nullptr)) return p;
  }
  ModeScope scope_mode(d_mode, 1);
  d_conv_visitor.visit(p, true);
  auto it = d_conv_cache.find(p);
  return it == d_conv_cache.end() || !it->second ? p : it->second;
}

bool TermIteEncoder::can_use_simple_conversion(const Term* t) const
{
  const Symbol* s = t->symbol;
  return s->get_output_type() == d_mgr->get_bool_type() && d_mgr->is_atom(t) && s->arity == 2 &&
         d_mgr->is_interpreted(s);
}

int TermIteEncoder::visit_simpl_2(const Term* x, bool first_visit)
{
  auto known = d_conv_cache.find(x);
  if (known != d_conv_cache.end() && known->second) return first_visit ? TV_SKIP : TV_PROCESS;
  if (first_visit) {
    if (can_use_simple_conversion(x)) {
      const Term* r = do_simple_conversion(x);
      d_conv_cache[x] = r;
      return TV_SKIP;
    }
    return TV_PROCESS;
  }
  poll();
  const Term* image = x;
  std::uint64_t n = x->get_arity();
  if (n > 0) {
    std::vector<const Term*> args;
    bool differs = false;
    for (std::uint64_t i = 0; i < n; ++i) {
      auto it = d_conv_cache.find(x->get_child(i));
      const Term* a = it == d_conv_cache.end() || !it->second ? x->get_child(i) : it->second;
      differs |= a != x->get_child(i);
      args.push_back(a);
    }
    if (differs) image = d_mgr->make_term(x->symbol, args);
  }
  d_conv_cache[x] = image;
  return TV_PROCESS;
}

const Term* TermIteEncoder::do_simple_conversion(const Term* x)
{
  if (x->get_arity() != 2) return x;
  auto it = d_conv_cache.find(x);
  if (it != d_conv_cache.end() && it->second) return it->second;
  return do_simple_conversion(x, x->get_child(0), x->get_child(1));
}

// conv(x, a, b): an ite on either side splits into the Boolean ite of its
// condition over the conversions of its branches; two non-ites give the
// predicate itself. Frames wait on a stack until both branch conversions
// are in the pair cache.
const Term* TermIteEncoder::do_simple_conversion(const Term* x, const Term* a0, const Term* b0)
{
  const Symbol* sym = x->symbol;
  std::vector<std::pair<const Term*, const Term*>> stack;
  stack.emplace_back(a0, b0);
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    SimpleConvKey key{sym, a, b};
    if (d_pair_cache.find(key) != d_pair_cache.end()) {
      stack.pop_back();
      continue;
    }
    poll();
    const Term* result = nullptr;
    bool split_a = is_ite(a);
    if (split_a || is_ite(b)) {
      const Term* side = split_a ? a : b;
      const Term* c = side->get_child(0);
      SimpleConvKey k1 = split_a ? SimpleConvKey{sym, side->get_child(1), b} : SimpleConvKey{sym, a, side->get_child(1)};
      SimpleConvKey k2 = split_a ? SimpleConvKey{sym, side->get_child(2), b} : SimpleConvKey{sym, a, side->get_child(2)};
      auto r1 = d_pair_cache.find(k1);
      auto r2 = d_pair_cache.find(k2);
      if (r1 == d_pair_cache.end() || r2 == d_pair_cache.end()) {
        if (r2 == d_pair_cache.end()) stack.emplace_back(k2.a, k2.b);
        if (r1 == d_pair_cache.end()) stack.emplace_back(k1.a, k1.b);
        continue;
      }
      result = make_bool_ite(c, r1->second, r2->second);
    } else {
      result = d_mgr->make_term(sym, {a, b});
    }
    d_pair_cache[key] = result;
    stack.pop_back();
  }
  return d_pair_cache.find(SimpleConvKey{sym, a0, b0})->second;
}

const Term* TermIteEncoder::make_bool_ite(const Term* c, const Term* p, const Term* q)
{
  TermManager* m = d_mgr;
  auto is_not_of = [m](const Term* n, const Term* of) {
    return m->get_tag(n->symbol) == SymbolTag::NOT && n->get_child(0) == of;
  };
  if (p == q) return p;
  if (p == m->make_true() && q == m->make_false()) return c;
  if (p == m->make_false() && q == m->make_true()) return m->make_not(c);
  if (is_not_of(q, p)) return m->make_iff(c, p);
  if (is_not_of(p, q)) return m->make_not(m->make_iff(c, q));
  return m->make_or(m->make_and(c, p), m->make_and(m->make_not(c), q));
}

}  // namespace zolv
