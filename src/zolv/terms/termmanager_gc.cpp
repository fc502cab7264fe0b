// Garbage collection of a term manager: mark from the roots, purge the
// registries, then delete terms, symbols and types, in that order.
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"

namespace zolv {

namespace {

typedef hsh::HashSet<const Symbol*> SymbolSet;
typedef hsh::HashSet<const DataType*> TypeSet;

// An empty keep set keeps nothing, so a table filtered against it loses every entry.
template <class S, class T>
bool kept(const S& set, const T& x)
{
  return !set.empty() && set.find(x) != set.end();
}

// Shared components are descended once: a type already kept stops the walk.
void gc_insert_tps(TypeSet& keep, const DataType* root)
{
  // The explicit stack keeps deeply nested types from using up the call stack. Components are
  // pushed in reverse so that they are popped left to right.
  std::vector<const DataType*> stack{root};
  while (!stack.empty()) {
    const DataType* t = stack.back();
    stack.pop_back();
    if (!keep.insert(t).second) continue;
    const auto& c = t->get_components();
    for (auto it = c.rbegin(); it != c.rend(); ++it) stack.push_back(*it);
  }
}

// A kept symbol also keeps its type and, through the type walk, the components of that type. A
// symbol already in the set added its type when it was first inserted.
void gc_insert_symbol(SymbolSet& syms, TypeSet& types, const Symbol* s)
{
  if (syms.insert(s).second) gc_insert_tps(types, s->type);
}

// Doubling keeps repeated growth cheap when ids arrive in rising order. Starting empty, id 5
// resizes to max(6, 0) = 6 flags, and id 6 then resizes to max(7, 12) = 12, so ids 7 to 11 need no
// resize.
void set_seen(std::vector<bool>& seen, std::uint64_t id)
{
  if (id >= seen.size()) seen.resize(std::max<std::uint64_t>(id + 1, 2 * seen.size()), false);
  seen[id] = true;
}

// Erased entries are gathered first, then removed by key: removal never
// disturbs the walk over the table.
template <class Map, class Set>
void gc_clear_tbl_key(Map& m, const Set& keep)
{
  // The decay strips const and reference from the key type, so the vector holds its own copies and
  // erasing an entry cannot change a key still to be removed.
  std::vector<std::decay_t<decltype(m.begin()->first)>> out;
  for (auto& e : m)
    if (!kept(keep, e.first)) out.push_back(e.first);
  for (auto& k : out) m.erase(k);
}

// For tables whose value is the collected object, such as width to type; the key is only used to
// erase the entry.
template <class Map, class Set>
void gc_clear_tbl_val(Map& m, const Set& keep)
{
  std::vector<std::decay_t<decltype(m.begin()->first)>> out;
  for (auto& e : m)
    if (!kept(keep, e.second)) out.push_back(e.first);
  for (auto& k : out) m.erase(k);
}

template <class HSet, class Set>
void gc_clear_set(HSet& s, const Set& keep)
{
  std::vector<std::decay_t<decltype(*s.begin())>> out;
  for (auto& e : s)
    if (!kept(keep, e)) out.push_back(e);
  for (auto& k : out) s.erase(k);
}

// A registry maps symbols to parameters and parameters back to symbols. Both directions are
// filtered with the same set so that they keep agreeing on which symbols exist.
template <class Reg, class Set>
void gc_clear_registry(Reg& r, const Set& keep)
{
  gc_clear_tbl_key(r.params_of, keep);
  gc_clear_tbl_val(r.symbol_of, keep);
}

struct GcVisitCallback {
  std::vector<bool>* seen;
  SymbolSet* symbols;
  TypeSet* types;
  // Marking happens on the way down; the postorder call does nothing. Returning TV_PROCESS in both
  // cases lets the walk go on to the children.
  int visit(const Term* t, bool preorder)
  {
    if (preorder) {
      set_seen(*seen, t->id);
      gc_insert_symbol(*symbols, *types, t->symbol);
    }
    return TV_PROCESS;
  }
};

}  // namespace

// Whatever cannot be reached from the three root lists or from the built-ins is deleted, so a
// caller must pass every term, symbol and type it still holds.
void TermManager::gc(const std::vector<const Term*>& terms, const std::vector<const Symbol*>& symbols,
                     const std::vector<const DataType*>& types)
{
  // Marks set by a walk in progress would point at deleted terms, and
  // reused ids would inherit them.
  if (walks_running) throw error("internal error: garbage collection requested while a term walk is running");
  for (bool b : shared_marks)
    if (b) throw error("internal error: garbage collection requested while the shared walk marks are in use");

  TypeSet keep_types;
  // These go in without a component walk, and gc_insert_tps stops at a type already in the set. A
  // type listed here must therefore have no components that need keeping on their own account.
  for (const DataType* t : {bool_type, real_type, int_type, array_type, bitvec_type, fprounding_type, fp_type,
                            universe->get_application_type()})
    keep_types.insert(t);
  SymbolSet keep_symbols;
  for (const Symbol* s : {s_true, s_false, s_and, s_or, s_not, s_iff, s_eq_rat, s_leq_rat, s_plus_rat, s_times_rat,
                          s_eq_int, s_leq_int, s_plus_int, s_times_int, s_floor, rounding[0], rounding[1],
                          rounding[2], rounding[3], rounding[4]})
    gc_insert_symbol(keep_symbols, keep_types, s);

  std::vector<bool> seen;
  for (const Term* t : {true_term, false_term}) {
    set_seen(seen, t->id);
    gc_insert_symbol(keep_symbols, keep_types, t->symbol);
  }
  {
    // The inner block ends the walk scope before any deletion starts.
    WalkScope walk(*this);
    GcVisitCallback cb{&seen, &keep_symbols, &keep_types};
    TermVisitor<GcVisitCallback> v(&cb);
    v.once = true;
    for (const Term* t : terms) v.visit(t, false);
  }
  for (const Symbol* s : symbols) gc_insert_symbol(keep_symbols, keep_types, s);
  for (const DataType* t : types) gc_insert_tps(keep_types, t);

  // The tables hold raw pointers, so they are filtered while the objects still exist. An entry
  // left behind would let a later lookup return a deleted type or symbol.
  gc_clear_tbl_val(width_types, keep_types);
  gc_clear_tbl_key(type_widths, keep_types);
  gc_clear_tbl_val(format_types, keep_types);
  gc_clear_tbl_key(type_formats, keep_types);
  gc_clear_tbl_val(simple_types, keep_types);
  gc_clear_tbl_key(tags, keep_symbols);
  gc_clear_set(equality_symbols, keep_symbols);
  gc_clear_tbl_val(equality_by_type, keep_symbols);
  gc_clear_set(ite_symbols, keep_symbols);
  gc_clear_tbl_val(ite_by_type, keep_symbols);
  number_cache.clear();
  bv_number_cache.clear();
  gc_clear_tbl_key(numbers, keep_symbols);
  gc_clear_tbl_val(congruence_symbol_of, keep_symbols);
  gc_clear_tbl_key(congruence_modulus_of, keep_symbols);
  gc_clear_registry(bv_index2[CONCAT_REG], keep_symbols);
  gc_clear_registry(bv_index2[EXTRACT_REG], keep_symbols);
  for (auto& r : bv_one_width) gc_clear_registry(r, keep_symbols);
  for (auto& r : bv_index1) gc_clear_registry(r, keep_symbols);
  for (auto& r : arrays) gc_clear_tbl_val(r, keep_symbols);
  for (auto& r : fp_format_ops) gc_clear_registry(r, keep_symbols);
  for (auto& r : fp_casts) gc_clear_registry(r, keep_symbols);
  for (auto& r : int_conversions) gc_clear_registry(r, keep_symbols);

  // A term points to its symbol and a symbol to its type, so users are deleted before the things
  // they use.
  bank->remove_unseen(seen);
  signature->gc(keep_symbols);
  universe->gc(keep_types);
}

void TermManager::free_symbol(const Symbol* s)
{
  // The number caches may hold a term of this symbol.
  number_cache.clear();
  bv_number_cache.clear();
  signature->remove_symbol(s->name);
}

void TermManager::free_type(const DataType* t)
{
  // The table entry is found by the name stored in the type, so it has to go before the type
  // itself is removed.
  if (t->is_simple()) {
    auto it = simple_types.find(t->get_name());
    if (it != simple_types.end()) simple_types.erase(t->get_name());
  }
  universe->remove_type(t);
}

// Scans the whole bank, so the cost grows with the number of terms; an id that no term has gives
// null.
const Term* TermManager::debug_get_term(std::uint64_t id) const
{
  for (const Term* t : *bank)
    if (t->id == id) return t;
  return nullptr;
}

}  // namespace zolv
