/*
 * Stores symbols by name and terms by structure, and frees both on request. Signature owns each
 * Symbol with its name and returns the same object for the same name and type; TermBank does the
 * same for a symbol with its children, so equal terms are equal pointers. Terms point at symbols
 * and read their arity even while being freed, so a bank has to be destroyed or collected before
 * the symbols its terms use.
 */
#include "zolv/terms/term.h"

#include <cstdlib>
#include <utility>

#include "zolv/utils/sort.h"

namespace zolv {

// Written with an explicit stack: terms may be nested far deeper than the
// call stack allows.
std::string Term::to_str() const
{
  std::string s;
  std::vector<std::pair<const Term*, std::uint64_t>> stack;
  stack.emplace_back(this, 0);
  while (!stack.empty()) {
    auto& top = stack.back();
    const Term* t = top.first;
    std::uint64_t n = t->symbol->arity;
    if (n == 0) {
      s += t->symbol->name;
      stack.pop_back();
      continue;
    }
    if (top.second == 0) {
      s += '(';
      s += t->symbol->name;
    }
    if (top.second == n) {
      s += ')';
      stack.pop_back();
      continue;
    }
    // The index moves on before the push, as emplace_back may reallocate the stack and leave top
    // dangling.
    const Term* c = t->get_child(top.second++);
    s += ' ';
    stack.emplace_back(c, 0);
  }
  return s;
}

std::string Term::to_shallow_str() const
{
  std::string s;
  if (symbol->arity == 0) return symbol->name;
  s = "(";
  s += symbol->name;
  for (std::uint64_t i = 0; i < symbol->arity; ++i) s += " _";
  s += ")";
  return s;
}

std::ostream& operator<<(std::ostream& out, const Term* t)
{
  return out << t->to_shallow_str();
}

Signature::Signature(TypeUniverse* u) : universe(u), next_id(1) {}

Signature::~Signature()
{
  gc_removed();
  for (auto& e : symbols) destroy(e.second);
}

void Signature::destroy(Symbol* s)
{
  delete[] s->name;
  delete s;
}

std::uint64_t Signature::compute_arity(const DataType* type) const
{
  if (type->is_simple()) return 0;
  if (type->get_components().empty() || type->get_component(0) != universe->get_application_type()) return 0;
  // The application marker and the result are not arguments: a type of marker, Int, Int, Bool has
  // size 4 and arity 2.
  return type->get_components().size() - 2;
}

const Symbol* Signature::add_symbol(const std::string& name, const DataType* type)
{
  std::uint64_t arity = compute_arity(type);
  char* key = const_cast<char*>(name.c_str());
  auto it = symbols.find(key);
  if (it != symbols.end()) {
    Symbol* s = it->second;
    if (s->type == type && s->arity == arity) return s;
    throw error("A symbol with name `" + name + "' already exists, with type: " + s->type->to_str());
  }
  auto r = removed.find(key);
  if (r != removed.end()) {
    Symbol* s = r->second;
    removed.erase(r);
    // A removed symbol of the same type is revived with its old id and address. With another type
    // it moves to removed_list, so pointers to it stay valid until gc_removed.
    if (s->type == type && s->arity == arity) {
      symbols[s->name] = s;
      return s;
    }
    removed_list.push_back(s);
  }
  char* copy = new char[name.size() + 1];
  std::memcpy(copy, name.c_str(), name.size() + 1);
  Symbol* s = new Symbol(next_id, copy, arity, type);
  ++next_id;
  symbols[copy] = s;
  return s;
}

const Symbol* Signature::get_symbol(const std::string& name) const
{
  auto it = symbols.find(const_cast<char*>(name.c_str()));
  return it == symbols.end() ? nullptr : it->second;
}

void Signature::remove_symbol(const std::string& name)
{
  auto it = symbols.find(const_cast<char*>(name.c_str()));
  if (it == symbols.end()) throw error("No symbol with name `" + name + "' is present");
  Symbol* s = it->second;
  // The object is kept, not freed, since terms may still point at it.
  symbols.erase(it);
  if (removed.find(s->name) == removed.end())
    removed[s->name] = s;
  else
    removed_list.push_back(s);
}

std::size_t Signature::gc_removed()
{
  std::size_t n = removed.size() + removed_list.size();
  for (auto& e : removed) destroy(e.second);
  for (Symbol* s : removed_list) destroy(s);
  removed.clear();
  removed_list.clear();
  return n;
}

std::size_t Signature::gc(const hsh::HashSet<const Symbol*>& keep)
{
  std::size_t n = gc_removed();
  std::uint64_t max_id = 0;
  std::vector<Symbol*> out;
  for (auto& e : symbols) {
    if (!keep.empty() && keep.find(e.second) != keep.end()) {
      if (e.second->id > max_id) max_id = e.second->id;
    } else {
      out.push_back(e.second);
    }
  }
  // Erased after the walk, so that the map does not change under its iterator, and before destroy,
  // as the key is the very name being freed.
  for (Symbol* s : out) {
    symbols.erase(s->name);
    destroy(s);
  }
  // Ids above the highest kept one are given out again: with 2 and 5 kept, the next symbol gets 6.
  next_id = max_id + 1;
  return n + out.size();
}

// Shift and table size go together: 64 slots take the top 6 bits of a hash. The size has to stay a
// power of two, since the probe loops wrap with a mask.
TermBank::TermBank() : slots(64, Slot{0, nullptr}), shift(64 - 6), next_id(1)
{
  // Fixed chunks of 1024 cells.
  cells0.d_next_chunk_size = cells1.d_next_chunk_size = cells2.d_next_chunk_size = cells3.d_next_chunk_size = 1024;
  cells0.d_growth = cells1.d_growth = cells2.d_growth = cells3.d_growth = 1.0f;
  cells0.d_max_chunk_size = cells1.d_max_chunk_size = cells2.d_max_chunk_size = cells3.d_max_chunk_size = 0;
}

TermBank::~TermBank()
{
  for (const Slot& s : slots)
    if (s.term && s.term->symbol->arity >= 4) std::free(s.term);
  // Pool cells go back with their chunks.
}

void* TermBank::take_cell(std::uint64_t arity)
{
  switch (arity) {
    case 0: return cells0.allocate();
    case 1: return cells1.allocate();
    case 2: return cells2.allocate();
    case 3: return cells3.allocate();
    default: return xmalloc<char>(sizeof(Term) + sizeof(Term*) * arity);
  }
}

// The arity must be the one the cell was taken with, as it alone tells a pool cell from a heap
// block.
void TermBank::give_cell(void* cell, std::uint64_t arity)
{
  switch (arity) {
    case 0: cells0.release(cell); break;
    case 1: cells1.release(cell); break;
    case 2: cells2.release(cell); break;
    case 3: cells3.release(cell); break;
    default: std::free(cell); break;
  }
}

std::size_t TermBank::pool_chunks(std::size_t arity) const
{
  const void* head = nullptr;
  switch (arity) {
    case 0: head = cells0.d_chunks; break;
    case 1: head = cells1.d_chunks; break;
    case 2: head = cells2.d_chunks; break;
    case 3: head = cells3.d_chunks; break;
    default: return 0;
  }
  std::size_t n = 0;
  for (auto* l = static_cast<const MemoryPool<16>::Link*>(head); l; l = l->next) ++n;
  return n;
}

// Linear probing that wraps at the end. It stops only at an empty slot, which the load limit in
// make_term guarantees, and it does not look for duplicates.
void TermBank::place(std::vector<Slot>& into, unsigned shift, const Slot& s)
{
  const std::size_t mask = into.size() - 1;
  std::size_t i = static_cast<std::size_t>(s.hash >> shift);
  while (into[i].term) i = (i + 1) & mask;
  into[i] = s;
}

// All or nothing: the new array is allocated before anything is moved.
void TermBank::grow()
{
  std::vector<Slot> fresh(2 * slots.size(), Slot{0, nullptr});
  for (const Slot& s : slots)
    if (s.term) place(fresh, shift - 1, s);
  slots.swap(fresh);
  --shift;
}

const Term* TermBank::make_term(const Symbol* symbol, const Term* const* children)
{
  const std::uint64_t arity = symbol->arity;
  const std::uint64_t h = hash_of(symbol, children);
  std::size_t mask = slots.size() - 1;
  std::size_t i = first_slot(h);
  // The first empty slot proves that the term is new, and is where it goes if the table does not
  // grow.
  for (; slots[i].term; i = (i + 1) & mask) {
    if (slots[i].hash != h) continue;
    // Children are hash-consed: the same child is the same pointer.
    const Term* t = slots[i].term;
    if (t->symbol != symbol) continue;
    const Term* const* c = t->get_children();
    std::uint64_t k = 0;
    while (k < arity && c[k] == children[k]) ++k;
    if (k == arity) return t;
  }
  // Room and cell first, so that a failed allocation leaves the bank as it was.
  void* cell = take_cell(arity);
  // At most three quarters full: 64 slots hold 48 terms, and the 49th (196 > 192) doubles the
  // table. The free slot found before is then void and is searched again.
  if (4 * (count + 1) > 3 * slots.size()) {
    try {
      grow();
    } catch (...) {
      give_cell(cell, arity);
      throw;
    }
    mask = slots.size() - 1;
    for (i = first_slot(h); slots[i].term; i = (i + 1) & mask) {
    }
  }
  Term* t = new (cell) Term(next_id++, symbol);
  for (std::uint64_t k = 0; k < arity; ++k) t->set_child(k, children[k]);
  slots[i] = Slot{h, t};
  ++count;
  return t;
}

namespace {
struct term_remove_lt {
  bool operator()(const Term* a, const Term* b) const { return a->id > b->id; }
};
}  // namespace

// Keeps the terms whose id is marked in seen; an id past its end counts as unmarked. The marks
// must cover the children of each marked term, or a kept term would point at a freed cell.
std::size_t TermBank::remove_unseen(const std::vector<bool>& seen)
{
  std::uint64_t max_id = 0;
  std::vector<Term*> out;
  // The survivors go into a fresh array (allocated before anything changes),
  // so that no probe sequence is cut by a removed slot.
  std::vector<Slot> kept(slots.size(), Slot{0, nullptr});
  for (const Slot& s : slots) {
    if (!s.term) continue;
    const Term* t = s.term;
    if (t->id < seen.size() && seen[t->id]) {
      if (t->id > max_id) max_id = t->id;
      place(kept, shift, s);
    } else {
      out.push_back(s.term);
    }
  }
  zolv::sort(out, term_remove_lt());
  slots.swap(kept);
  count -= out.size();
  for (Term* t : out) give_cell(t, t->symbol->arity);
  // With survivors 3 and 7 the next id is 8; the gaps below stay unused, so ids stay unique.
  next_id = max_id + 1;
  return out.size();
}

}  // namespace zolv
