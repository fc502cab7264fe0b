/*
 * Rewrites terms by matching their shape: a rule returns true with an equal replacement in *out,
 * or false when it has nothing to change. The generated rules share one operator that selects its
 * case by row number. The array rules share normalize_write_chain, which returns the very same
 * pointer when nothing was dropped, and its callers rely on that to report no change. The read
 * rule first walks the cleaned chain past indices known to differ, then expands what is left
 * through eliminate_read, which asks expandable where it may go. The conjunction rule works on a
 * whole formula, and the last function registers the rules.
 */
#include "zolv/preprocessing/normalizer.h"

#include <utility>

namespace zolv {

namespace {

bool is_num(TermManager* tm, const Term* t) { return t->get_arity() == 0 && tm->is_number(t->get_symbol(), nullptr); }

bool has_tag(TermManager* tm, const Term* t, SymbolTag::tag tag) { return tm->get_tag(t->get_symbol()) == tag; }

bool is_write(TermManager* tm, const Term* t) { return has_tag(tm, t, SymbolTag::ARRAY_WRITE); }

// (ite c n1 n2) with numeral branches.
bool numeral_ite(TermManager* tm, const Term* t)
{
  // The tag is tested first, so children 1 and 2 are read only from an if-then-else.
  return has_tag(tm, t, SymbolTag::ITE) && is_num(tm, t->get_child(1)) && is_num(tm, t->get_child(2));
}

const Term* apply2(TermManager* tm, const Symbol* s, const Term* a, const Term* b) { return tm->make_term(s, {a, b}); }

}  // namespace

// ---------------------------------------------------------------------------
// Generated if-then-else lifting

bool GeneratedIteRule::operator()(TermManager* tm, const Term* t, const Term** out) const
{
  const Symbol* s = t->get_symbol();
  auto child = [&](std::size_t i) { return t->get_child(i); };
  // No arity is checked here: the rows rely on being applied to terms of the tag that
  // get_applicant reports.
  switch (d_row) {
    // A one-operand operator moves into both branches, whatever they are: op(ite(t, X, Y)) becomes
    // ite(t, op(X), op(Y)).
    case 1:
    case 18: {
      const Term* e = child(0);
      if (!has_tag(tm, e, SymbolTag::ITE)) return false;
      *out = tm->make_term_ite(e->get_child(0), tm->make_term(s, {e->get_child(1)}), tm->make_term(s, {e->get_child(2)}));
      return true;
    }
    case 2:
    case 3:
    case 6:
    case 8:
    case 10:
    case 12:
    case 16:
    case 17: {
      // op(c1, ite(t, c2, c3))
      const Term* c1 = child(0);
      const Term* e = child(1);
      // Lifting copies the operator, which pays off only when both copies get two numerals. For
      // addition, 3 + ite(t, 1, 2) becomes ite(t, 3 + 1, 3 + 2).
      if (!is_num(tm, c1) || !numeral_ite(tm, e)) return false;
      *out = tm->make_term_ite(e->get_child(0), apply2(tm, s, c1, e->get_child(1)), apply2(tm, s, c1, e->get_child(2)));
      return true;
    }
    case 5:
    case 7:
    case 9:
    case 11:
    case 13:
    case 14:
    case 15: {
      // op(ite(t, c1, c2), c3)
      const Term* e = child(0);
      const Term* c3 = child(1);
      // The mirror case keeps c3 on the right, since the operator need not be commutative.
      if (!is_num(tm, c3) || !numeral_ite(tm, e)) return false;
      *out = tm->make_term_ite(e->get_child(0), apply2(tm, s, e->get_child(1), c3), apply2(tm, s, e->get_child(2), c3));
      return true;
    }
    // Only the first if-then-else is lifted. ite(t1, 1, 2) + ite(t2, 3, 4) becomes ite(t1, 1 +
    // ite(t2, 3, 4), 2 + ite(t2, 3, 4)), whose branches have the numeral-first shape handled
    // above.
    case 4: {
      const Term* e1 = child(0);
      const Term* e2 = child(1);
      if (!numeral_ite(tm, e1) || !numeral_ite(tm, e2)) return false;
      *out = tm->make_term_ite(e1->get_child(0), apply2(tm, s, e1->get_child(1), e2), apply2(tm, s, e1->get_child(2), e2));
      return true;
    }
    // Here the branches need not be numerals; only the left part of the concatenation must be one.
    case 19: {
      const Term* c = child(0);
      const Term* e = child(1);
      if (!is_num(tm, c) || !has_tag(tm, e, SymbolTag::ITE)) return false;
      *out = tm->make_term_ite(e->get_child(0), tm->make_bv_concat(c, e->get_child(1)),
                               tm->make_bv_concat(c, e->get_child(2)));
      return true;
    }
    case 20: {
      const Term* l = child(0);
      const Term* c = child(1);
      if (!has_tag(tm, l, SymbolTag::BV_CONCAT) || !is_num(tm, c)) return false;
      // w is the width of the low part and n that of the numeral. With w = 4 and n = 8, the
      // numeral 0xA5 is cut into bits 7 to 4 (0xA) for the high part and bits 3 to 0 (0x5) for the
      // low part.
      unsigned long w = 0, n = 0;
      tm->is_bv_type(l->get_child(1)->get_symbol()->get_output_type(), &w);
      tm->is_bv_type(c->get_symbol()->get_output_type(), &n);
      *out = tm->make_and(tm->make_equal(l->get_child(0), tm->make_bv_extract(n - 1, w, c)),
                          tm->make_equal(l->get_child(1), tm->make_bv_extract(w - 1, 0, c)));
      return true;
    }
    case 21:
    case 22: {
      // ite(t1, bvadd(c1, ite(t2, X, Y)), T) with X = c2 (row 21) or
      // X = bvadd(c2, t3) (row 22).
      const Term* add = child(1);
      if (!has_tag(tm, add, SymbolTag::BV_ADD)) return false;
      const Term* c1 = add->get_child(0);
      const Term* e = add->get_child(1);
      if (!is_num(tm, c1) || !has_tag(tm, e, SymbolTag::ITE)) return false;
      const Term* x = e->get_child(1);
      const Term* y = e->get_child(2);
      const Symbol* plus = add->get_symbol();
      const Term* then_branch;
      if (d_row == 21) {
        if (!is_num(tm, x)) return false;
        then_branch = apply2(tm, plus, c1, x);
      } else {
        if (!has_tag(tm, x, SymbolTag::BV_ADD) || !is_num(tm, x->get_child(0))) return false;
        // Regrouping puts the two numerals side by side: 3 + (5 + t3) becomes (3 + 5) + t3.
        then_branch = apply2(tm, plus, apply2(tm, plus, c1, x->get_child(0)), x->get_child(1));
      }
      const Term* inner = tm->make_term_ite(e->get_child(0), then_branch, apply2(tm, plus, c1, y));
      *out = tm->make_term_ite(child(0), inner, child(2));
      return true;
    }
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Arrays

const Term* RewriteRule_array::normalize_write_chain(TermManager* tm, const Term* w) const
{
  // The scratch lists belong to the rule object and may hold data from the last call, so they are
  // emptied before use.
  d_indices.clear();
  d_num_indices.clear();
  d_kept.clear();
  auto note = [&](const Term* j) {
    if (is_num(tm, j))
      d_num_indices.insert(j);
    else
      d_indices.push_back(j);
  };
  // The outermost write is never hidden, so its index starts the record of later indices.
  note(w->get_child(1));
  bool dropped = false;
  const Term* x = w->get_child(0);
  // The walk goes from the newest write to the oldest. In store(store(store(a, 1, x), 2, y), 1, z)
  // the write at 2 is kept and the inner write at 1 is dropped, because the outer write at 1
  // overrides it.
  while (is_write(tm, x)) {
    const Term* j = x->get_child(1);
    bool hidden = false;
    if (is_num(tm, j)) {
      hidden = d_num_indices.find(j) != d_num_indices.end() && tm->make_equal(j, j) == tm->make_true();
    } else {
      // A symbolic index may still be provably equal to a numeral, so the set is scanned here
      // instead of searched.
      for (const Term* k : d_num_indices)
        if (tm->make_equal(j, k) == tm->make_true()) {
          hidden = true;
          break;
        }
    }
    for (std::size_t q = 0; !hidden && q < d_indices.size(); ++q)
      hidden = tm->make_equal(j, d_indices[q]) == tm->make_true();
    if (hidden) {
      dropped = true;
    } else {
      d_kept.push_back(x);
      // A hidden index is not noted, since an index provably equal to it is already recorded.
      note(j);
    }
    x = x->get_child(0);
  }
  d_num_indices.clear();
  // Returning w itself, not a rebuilt equal term, is what tells callers that nothing changed.
  if (!dropped) return w;
  const Term* r = x;
  // d_kept runs from newest to oldest, so it is read backwards to put the oldest write back first.
  // Changing this order could change which of two writes wins when their indices turn out equal.
  for (std::size_t k = d_kept.size(); k-- > 0;)
    r = tm->do_make_term(d_kept[k]->get_symbol(), {r, d_kept[k]->get_child(1), d_kept[k]->get_child(2)});
  return tm->make_array_write(r, w->get_child(1), w->get_child(2));
}

bool RewriteRule_array_write_eq::operator()(TermManager* tm, const Term* t, const Term** out) const
{
  const Term* l = t->get_child(0);
  const Term* r = t->get_child(1);
  // Two writes to the same array at the same index differ at most in that entry, so the arrays are
  // equal exactly when the stored values are.
  if (is_write(tm, l) && is_write(tm, r) && l->get_child(0) == r->get_child(0) && l->get_child(1) == r->get_child(1)) {
    *out = tm->make_equal(l->get_child(2), r->get_child(2));
    return true;
  }
  const Term* l2 = is_write(tm, l) ? normalize_write_chain(tm, l) : l;
  const Term* r2 = is_write(tm, r) ? normalize_write_chain(tm, r) : r;
  // Without this exit the rule would report a rewrite although both sides are unchanged.
  if (l2 == l && r2 == r) return false;
  *out = tm->make_equal(l2, r2);
  return true;
}

bool RewriteRule_array_write_ite::operator()(TermManager* tm, const Term* t, const Term** out) const
{
  const Term* a = t->get_child(1);
  const Term* b = t->get_child(2);
  const Term* a2 = is_write(tm, a) ? normalize_write_chain(tm, a) : a;
  const Term* b2 = is_write(tm, b) ? normalize_write_chain(tm, b) : b;
  if (a2 == a && b2 == b) return false;
  *out = tm->make_term_ite(t->get_child(0), a2, b2);
  return true;
}

bool RewriteRule_array_write_uf::operator()(TermManager* tm, const Term* t, const Term** out) const
{
  // The UNKNOWN tag does not by itself prove an uninterpreted function, so the symbol is checked.
  if (!tm->is_uninterpreted_function(t->get_symbol())) return false;
  d_args.clear();
  bool changed = false;
  for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
    const Term* a = t->get_child(i);
    // The chain normalisation reuses the scratch lists, not d_args.
    const Term* b = is_write(tm, a) ? normalize_write_chain(tm, a) : a;
    changed |= a != b;
    d_args.push_back(b);
  }
  if (!changed) return false;
  *out = tm->do_make_term(t->get_symbol(), d_args);
  return true;
}

bool RewriteRule_array_read::expandable(TermManager* tm, const Term* x) const
{
  // A term is expandable when no write at or below it, down through
  // array-typed subterms only, has a non-numeral index. The answers are
  // kept for the whole elimination, so each subterm is looked at once
  // however many chain nodes share it.
  auto known = d_expandable.find(x);
  if (known != d_expandable.end()) return known->second;
  auto array_typed = [&](const Term* c) {
    return tm->is_array_type(c->get_symbol()->get_output_type(), nullptr, nullptr);
  };
  // An explicit stack replaces recursion, so long chains cannot exhaust the call stack.
  std::vector<const Term*> stack{x};
  while (!stack.empty()) {
    const Term* y = stack.back();
    if (d_expandable.find(y) != d_expandable.end()) {
      stack.pop_back();
      continue;
    }
    bool pending = false;
    bool ok = !(is_write(tm, y) && !is_num(tm, y->get_child(1)));
    for (std::uint64_t i = 0, n = y->get_arity(); i < n; ++i) {
      const Term* c = y->get_child(i);
      if (!array_typed(c)) continue;
      auto it = d_expandable.find(c);
      if (it == d_expandable.end()) {
        stack.push_back(c);
        pending = true;
      } else {
        ok = ok && it->second;
      }
    }
    // y stays on the stack below its unanswered children and is examined again, with ok
    // recomputed, once they have answers.
    if (pending) continue;
    stack.pop_back();
    d_expandable[y] = ok;
  }
  return d_expandable.find(x)->second;
}

const Term* RewriteRule_array_read::eliminate_read(TermManager* tm, const Term* a, const Term* i) const
{
  // Cached values hold for one index i only, so nothing may carry over from an earlier
  // elimination.
  d_cache.clear();
  d_expandable.clear();
  std::vector<const Term*> stack{a};
  auto read = [&](const Term* x) { return tm->make_array_read(x, i); };
  auto cached = [&](const Term* x) -> const Term* {
    // The key is the read term, not the array, so arrays whose reads build the same term share one
    // entry.
    auto it = d_cache.find(read(x));
    return it == d_cache.end() ? nullptr : it->second;
  };
  while (!stack.empty()) {
    const Term* x = stack.back();
    stack.pop_back();
    if (cached(x)) continue;
    const Term* value = nullptr;
    bool ex = expandable(tm, x);
    if (ex && is_write(tm, x)) {
      const Term* r = cached(x->get_child(0));
      if (!r) {
        // x goes back below its array operand, so the operand's value is ready when x is popped
        // again.
        stack.push_back(x);
        stack.push_back(x->get_child(0));
        continue;
      }
      // The newest write is tested first. Reading store(store(b, 1, u), 2, v) at j gives ite(j =
      // 2, v, ite(j = 1, u, read(b, j))).
      value = tm->make_term_ite(tm->make_equal(i, x->get_child(1)), x->get_child(2), r);
    } else if (ex && has_tag(tm, x, SymbolTag::ITE)) {
      const Term* r1 = cached(x->get_child(1));
      const Term* r2 = cached(x->get_child(2));
      if (!r1 || !r2) {
        stack.push_back(x);
        if (!r2) stack.push_back(x->get_child(2));
        if (!r1) stack.push_back(x->get_child(1));
        continue;
      }
      value = tm->make_term_ite(x->get_child(0), r1, r2);
    } else {
      // Base arrays and terms that are not expandable end the expansion with a plain read.
      value = read(x);
    }
    d_cache[read(x)] = value;
  }
  const Term* result = cached(a);
  d_cache.clear();
  d_expandable.clear();
  return result;
}

bool RewriteRule_array_read::operator()(TermManager* tm, const Term* t, const Term** out) const
{
  const Term* a = t->get_child(0);
  const Term* i = t->get_child(1);
  const Term* result = nullptr;
  const Term* start = a;
  if (is_write(tm, a)) {
    const Term* w = normalize_write_chain(tm, a);
    while (is_write(tm, w)) {
      const Term* e = tm->make_equal(w->get_child(1), i);
      // A write provably at i supplies the value, and one provably elsewhere is skipped. Reading
      // store(store(b, 1, u), 2, v) at 1 passes index 2 and yields u.
      if (e == tm->make_true()) {
        result = w->get_child(2);
        break;
      }
      // An undecided index ends the walk, because skipping that write could lose the value being
      // read.
      if (e != tm->make_false()) break;
      w = w->get_child(0);
    }
    start = w;
  }
  if (!result) {
    result = eliminate_read(tm, start, i);
    // Getting the same read back means no progress; reporting it as a rewrite would also record a
    // step from t to itself.
    if (result == t) return false;
  }
  if (d_stack) d_stack->push_rewrite(ArrayReadRewrite(t, result));
  *out = result;
  return true;
}

// ---------------------------------------------------------------------------
// Contradictions

bool GlobalRewriteRule_contradiction_and::operator()(TermManager* tm, const Term* f, const Term** out) const
{
  // A term with a polarity: twice its id, plus one when positive.
  hsh::HashSet<std::uint64_t> keys;
  // Term 7 has key 15 when positive and key 14 when negated, so one set holds both polarities.
  auto key = [](const Term* t, bool positive) { return t->get_id() * 2 + (positive ? 1 : 0); };
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (has_tag(tm, t, SymbolTag::AND)) {
      // A conjunction's own key marks it as expanded, so one shared by several parents is opened
      // only once.
      if (!keys.insert(key(t, true)).second) continue;
      for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) stack.push_back(t->get_child(i));
      continue;
    }
    bool positive = true;
    // Stripping every negation makes a doubly negated p count as p itself.
    while (has_tag(tm, t, SymbolTag::NOT)) {
      positive = !positive;
      t = t->get_child(0);
    }
    if (keys.find(key(t, !positive)) != keys.end()) {
      *out = tm->make_false();
      return true;
    }
    keys.insert(key(t, positive));
  }
  return false;
}

// ---------------------------------------------------------------------------

void register_preprocessing_normalizations(TermNormalizer* normalizer, bool bv, bool arrays, RewriteStack* stack)
{
  if (bv) {
// The header expands the same list to declare the classes; here it expands to one registration per
// entry. A new entry also needs its row handled in GeneratedIteRule, whose default case returns
// false.
#define ZOLV_GENERATED_RULE(name, row, tag, text) normalizer->register_rule(new name());
#include "zolv/preprocessing/normalizer_rules.def"
#undef ZOLV_GENERATED_RULE
  }
  if (arrays) {
    normalizer->register_rule(new RewriteRule_array_write_eq());
    normalizer->register_rule(new RewriteRule_array_write_uf());
    normalizer->register_rule(new RewriteRule_array_write_ite());
    // Only the read rule takes the stack, as it is the one array rule that records its
    // replacements.
    normalizer->register_rule(new RewriteRule_array_read(stack));
  }
  normalizer->register_global_rule(new GlobalRewriteRule_contradiction_and());
}

}  // namespace zolv
