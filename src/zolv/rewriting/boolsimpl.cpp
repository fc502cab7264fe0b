// Boolean connectives, term if-then-else, equalities of non-arithmetic
// terms, and array reads and writes.
#include "zolv/rewriting/simplutil.h"
#include "zolv/rewriting/termsimpl.h"

namespace zolv {
namespace termsimpl {

namespace {

// Terms are compared by address, so this matches when the very term object t sits directly under
// the negation. It looks one level deep and does not search further.
bool is_negation_of(const TermManager* tm, const Term* n, const Term* t)
{
  return tm->get_tag(n->symbol) == SymbolTag::NOT && n->get_child(0) == t;
}

// One argument the negation of the other; two negations never reach this
// (their symbols are equal).
bool complementary(const TermManager* tm, const Term* a, const Term* b)
{
  // If exactly one argument is a negation, the two head symbols differ, so equal symbols settle
  // the question before the two tag lookups below.
  if (a->symbol == b->symbol) return false;
  return is_negation_of(tm, a, b) || is_negation_of(tm, b, a);
}

// Puts the argument with the smaller id first, so both call orders give the same application:
// arguments with ids 7 and 3 are built as (3, 7) either way. Use it for symmetric symbols only,
// since it may swap the arguments.
const Term* ordered(TermManager* tm, const Symbol* s, const Term* a, const Term* b)
{
  if (b->id < a->id) std::swap(a, b);
  return build_raw(tm, s, {a, b});
}

// Child 0 of a constant array is the element held at every index; the code below reads it as the
// default.
bool is_const_array(const TermManager* tm, const Term* t)
{
  return tm->get_tag(t->symbol) == SymbolTag::ARRAY_CONST;
}

// A write has the children array, index and value, in that order, so chains of writes are walked
// through child 0.
bool is_write(const TermManager* tm, const Term* t)
{
  return tm->get_tag(t->symbol) == SymbolTag::ARRAY_WRITE;
}

// -1 different arrays, 1 the same, 0 undecided; both are array values.
int eval_array_values(TermManager* tm, const Term* a, const Term* b)
{
  // Each side is flattened to a default element plus a map from written index to its final value.
  // After that the nesting and order of the writes no longer matter.
  typedef hsh::HashMap<const Term*, const Term*> IndexMap;
  const Term* defaults[2];
  IndexMap maps[2];
  const Term* sides[2] = {a, b};
  std::vector<const Term*> chain;
  for (int k = 0; k < 2; ++k) {
    chain.clear();
    const Term* t = sides[k];
    // The chain is collected outermost first. The walk must end at a constant array, because child
    // 0 of the term it stops at is taken as the default; is_value on both sides guarantees this.
    while (is_write(tm, t)) {
      chain.push_back(t);
      t = t->get_child(0);
    }
    defaults[k] = t->get_child(0);
    // Innermost write first, so an outer write of the same index wins.
    for (std::size_t i = chain.size(); i-- > 0;) maps[k][chain[i]->get_child(1)] = chain[i]->get_child(2);
  }
  // Elements are compared by building their equality and looking at what it simplifies to.
  // Anything other than true or false leaves the pair undecided.
  auto compare = [&](const Term* x, const Term* y) {
    const Term* e = tm->make_equal(x, y);
    if (e == tm->make_false()) return -1;
    return e == tm->make_true() ? 1 : 0;
  };
  int r = compare(defaults[0], defaults[1]);
  if (r == 0) return 0;
  if (r == -1) {
    // Different defaults tell the arrays apart only at an index written in
    // neither; over a finite index type the writes may cover every index.
    const DataType* index_type;
    tm->is_array_type(type_of(a), &index_type, nullptr);
    QNumber size;
    if (!tm->is_finite_domain_type(index_type, &size)) return -1;
    // Counts the union of the written indices: those of the first side plus those the second side
    // adds. With a one-bit index type (size 2), one side writing #b0 and the other #b1 gives 2, so
    // no index shows both defaults and the entries must decide.
    long written = static_cast<long>(maps[0].size());
    for (auto& entry : maps[1])
      if (maps[0].find(entry.first) == maps[0].end()) ++written;
    if (QNumber(written) < size) return -1;
  }
  // An index written on the first side alone is compared with the second side's default. Matched
  // entries are erased from maps[1], which leaves the last loop just the indices written on the
  // second side alone.
  for (auto& entry : maps[0]) {
    auto other = maps[1].find(entry.first);
    const Term* y = defaults[1];
    if (other != maps[1].end()) {
      y = other->second;
      maps[1].erase(other);
    }
    r = compare(entry.second, y);
    // The first pair not proved equal ends the comparison, even if it is merely undecided, so 0
    // can be returned although a later index would tell the arrays apart.
    if (r != 1) return r;
  }
  for (auto& entry : maps[1]) {
    r = compare(entry.second, defaults[0]);
    if (r != 1) return r;
  }
  return 1;
}

// An index whose term is its value: two different such terms of one type
// are different indices. Floating-point literals are left out (several
// terms may stand for one NaN).
bool is_index_value(TermManager* tm, const Term* t)
{
  if (!is_number(tm, t)) return false;
  const DataType* T = type_of(t);
  return T == tm->get_int_type() || T == tm->get_real_type() || tm->is_bv_type(T, nullptr);
}

// -1 different arrays, 1 the same, 0 undecided: both sides are writes at
// value indices over one array (the writes' order may differ). Only the
// written indices can tell them apart.
int eval_writes_over_one_array(TermManager* tm, const Term* a, const Term* b)
{
  typedef hsh::HashMap<const Term*, const Term*> IndexMap;
  const Term* sides[2] = {a, b};
  // Strips writes as long as their index is a value. A write at a symbolic index stops the walk
  // and stays in the base, since that index might coincide with any of the others.
  auto base_of = [tm](const Term* t) {
    while (is_write(tm, t) && is_index_value(tm, t->get_child(1))) t = t->get_child(0);
    return t;
  };
  // The walk alone first: most pairs of writes stand on different arrays.
  const Term* base = base_of(a);
  if (base_of(b) != base) return 0;
  IndexMap maps[2];
  std::vector<const Term*> chain;
  for (int k = 0; k < 2; ++k) {
    chain.clear();
    for (const Term* t = sides[k]; t != base; t = t->get_child(0)) chain.push_back(t);
    // Filled from the innermost write outwards, so for writes of x and then y at index 1 the map
    // keeps y.
    for (std::size_t i = chain.size(); i-- > 0;) maps[k][chain[i]->get_child(1)] = chain[i]->get_child(2);
  }
  // The loop visits the keys of maps[0] only. An index written by the second side alone is caught
  // here or by a missing key: equal sizes with every key found mean equal key sets.
  bool same = maps[0].size() == maps[1].size();
  for (auto& entry : maps[0]) {
    auto other = maps[1].find(entry.first);
    if (other == maps[1].end()) {
      // Here a written value meets the unknown content of the base, so equality can no longer be
      // proved. The loop still goes on, because another index may prove the arrays different.
      same = false;
      continue;
    }
    const Term* e = tm->make_equal(entry.second, other->second);
    if (e == tm->make_false()) return -1;
    if (e != tm->make_true()) same = false;
  }
  return same ? 1 : 0;
}

}  // namespace

// Decides by type whether t is a fully evaluated term. The flag allow_named is handed down to
// array indices and elements, so it also governs values nested inside arrays.
bool is_value(const TermManager* tm, const Term* t, bool allow_named)
{
  const DataType* T = type_of(t);
  if (T == tm->get_bool_type()) return t == tm->make_true() || t == tm->make_false();
  if (T == tm->get_int_type() || T == tm->get_real_type() || tm->is_bv_type(T, nullptr) ||
      tm->is_fp_type(T, nullptr, nullptr))
    return is_number(tm, t);
  if (tm->is_fprounding_type(T)) {
    const Symbol* s = t->symbol;
    return tm->is_fprounding_even(s) || tm->is_fprounding_zero(s) || tm->is_fprounding_plus_inf(s) ||
           tm->is_fprounding_minus_inf(s) || tm->is_fprounding_away(s);
  }
  if (tm->is_array_type(T, nullptr, nullptr)) {
    // An array value is a chain of writes with value indices and value elements that ends in a
    // constant array of a value. One symbolic index, element or default disqualifies it.
    while (is_write(tm, t)) {
      if (!is_value(tm, t->get_child(1), allow_named) || !is_value(tm, t->get_child(2), allow_named)) return false;
      t = t->get_child(0);
    }
    return is_const_array(tm, t) && is_value(tm, t->get_child(0), allow_named);
  }
  // Types not handled above have no literals here; their values are recognised by a symbol name
  // starting with '@', and only if the caller allows it.
  return allow_named && t->symbol->name[0] == '@';
}

// Equal arguments and constants are dealt with first, then p and not p gives false. What remains
// is built with its arguments ordered, so that (p, q) and (q, p) become one term. Nested
// conjunctions are not flattened.
const Term* AndSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *b = args[1];
  if (a == b) return a;
  if (a == tm->make_true()) return b;
  if (b == tm->make_true()) return a;
  if (a == tm->make_false()) return a;
  if (b == tm->make_false()) return b;
  if (complementary(tm, a, b)) return tm->make_false();
  return ordered(tm, symbol, a, b);
}

// The dual of AndSimpl: true absorbs, false disappears, and p or not p gives true.
const Term* OrSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *b = args[1];
  if (a == b) return a;
  if (a == tm->make_true()) return a;
  if (b == tm->make_true()) return b;
  if (a == tm->make_false()) return b;
  if (b == tm->make_false()) return a;
  if (complementary(tm, a, b)) return tm->make_true();
  return ordered(tm, symbol, a, b);
}

// Equivalence with true is the other side, and with false its negation, made through make_not
// rather than built raw.
const Term* IffSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *b = args[1];
  if (a == b) return tm->make_true();
  if (a == tm->make_true()) return b;
  if (b == tm->make_true()) return a;
  if (a == tm->make_false()) return tm->make_not(b);
  if (b == tm->make_false()) return tm->make_not(a);
  if (complementary(tm, a, b)) return tm->make_false();
  return ordered(tm, symbol, a, b);
}

const Term* NotSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term* a = args[0];
  if (a == tm->make_true()) return tm->make_false();
  if (a == tm->make_false()) return tm->make_true();
  // Drops a double negation, so the raw application below never puts NOT directly on NOT.
  if (tm->get_tag(a->symbol) == SymbolTag::NOT) return a->get_child(0);
  return build_raw(tm, symbol, {a});
}

const Term* TermIteSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *c = args[0], *t = args[1], *e = args[2];
  if (c == tm->make_true()) return t;
  if (c == tm->make_false()) return e;
  // With equal branches the condition has no influence, even if it is undecided. The arguments are
  // never reordered, as each position has its own meaning.
  if (t == e) return t;
  return build_raw(tm, symbol, {c, t, e});
}

const Term* GenericEqSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *b = args[1];
  if (a == b) return tm->make_true();
  bool na = is_number(tm, a), nb = is_number(tm, b);
  // Distinct numerals of one type are distinct values.
  if (na && nb) return tm->make_false();
  if (tm->is_array_type(type_of(a), nullptr, nullptr)) {
    // Two constant arrays are equal exactly when their elements are, so the result may be an
    // equality of elements rather than true or false.
    if (is_const_array(tm, a) && is_const_array(tm, b)) return tm->make_equal(a->get_child(0), b->get_child(0));
    // Named values are admitted here because eval_array_values leaves the verdict on them to
    // make_equal. An undecided result falls through to the raw equality at the end.
    if (is_value(tm, a, true) && is_value(tm, b, true)) {
      int r = eval_array_values(tm, a, b);
      if (r == -1) return tm->make_false();
      if (r == 1) return tm->make_true();
    } else if (is_write(tm, a) && is_write(tm, b)) {
      int r = eval_writes_over_one_array(tm, a, b);
      if (r == -1) return tm->make_false();
      if (r == 1) return tm->make_true();
    }
  }
  // A lone numeral goes to the right; without one the smaller id goes left. Both numerals were
  // handled above, so na here means that b is none. Thus 5 = x and x = 5 both become x = 5.
  if (na || (!nb && b->id < a->id)) std::swap(a, b);
  return build_raw(tm, symbol, {a, b});
}

// Only a read from a constant array is resolved here, whatever the index. Other reads, including
// those from a write, are passed to d_uf.
const Term* ArrayReadSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  if (is_const_array(tm, args[0])) return args[0]->get_child(0);
  return d_uf(tm, symbol, args);
}

const Term* ArrayWriteSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  const Term *a = args[0], *i = args[1], *v = args[2];
  std::vector<const Term*>& triple = d_triple;
  // Each round removes a redundant write and then examines the result again, as it may have become
  // redundant itself. Writing 5 and then 0 at i over the constant array of 0 first becomes a write
  // of 0 at i, and in the next round the constant array alone.
  for (;;) {
    const Term* candidate;
    // The outer write hides the inner one at the same index. The inner write is either the wanted
    // result already, when the values agree, or it is skipped by writing to its base.
    if (is_write(tm, a) && a->get_child(1) == i) {
      if (a->get_child(2) == v) {
        candidate = a;
      } else {
        triple = {a->get_child(0), i, v};
        candidate = d_uf(tm, symbol, triple);
      }
    } else if (is_const_array(tm, a) && a->get_child(0) == v) {
      // Storing the element that a constant array already holds everywhere changes nothing.
      candidate = a;
    } else if (tm->get_tag(v->symbol) == SymbolTag::ARRAY_READ && v->get_child(0) == a && v->get_child(1) == i) {
      // Writing back what was read from the same array at the same index also leaves the array as
      // it was.
      candidate = a;
    } else {
      triple = {a, i, v};
      return d_uf(tm, symbol, triple);
    }
    // A result that is not an application of this write symbol cannot be reduced further here.
    // Otherwise its three children become the input of the next round.
    if (candidate->symbol != symbol) return candidate;
    a = candidate->get_child(0);
    i = candidate->get_child(1);
    v = candidate->get_child(2);
  }
}

}  // namespace termsimpl
}  // namespace zolv
