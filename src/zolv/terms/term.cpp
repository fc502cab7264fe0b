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
  for (Symbol* s : out) {
    symbols.erase(s->name);
    destroy(s);
  }
  next_id = max_id + 1;
  return n + out.size();
}

TermBank::TermBank() : next_id(1)
{
  // Fixed chunks of 1024 cells.
  cells0.d_next_chunk_size = cells1.d_next_chunk_size = cells2.d_next_chunk_size = cells3.d_next_chunk_size = 1024;
  cells0.d_growth = cells1.d_growth = cells2.d_growth = cells3.d_growth = 1.0f;
  cells0.d_max_chunk_size = cells1.d_max_chunk_size = cells2.d_max_chunk_size = cells3.d_max_chunk_size = 0;
}

TermBank::~TermBank()
{
  for (Term* t : terms)
    if (t->symbol->arity >= 4) std::free(t);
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

const Term* TermBank::make_term(const Symbol* symbol, const Term* const* children)
{
  std::uint64_t arity = symbol->arity;
  void* cell = take_cell(arity);
  Term* t = new (cell) Term(0, symbol);
  for (std::uint64_t i = 0; i < arity; ++i) t->set_child(i, children[i]);
  std::size_t idx;
  TermTable::Bucket* node;
  bool inserted;
  try {
    inserted = terms.do_insert(t, idx, node);
  } catch (...) {
    give_cell(cell, arity);
    throw;
  }
  if (!inserted) {
    give_cell(cell, arity);
    return node->elem;
  }
  t->id = next_id++;
  return t;
}

namespace {
struct term_remove_lt {
  bool operator()(const Term* a, const Term* b) const { return a->id > b->id; }
};
}  // namespace

std::size_t TermBank::remove_unseen(const std::vector<bool>& seen)
{
  std::uint64_t max_id = 0;
  std::vector<Term*> out;
  for (Term* t : terms) {
    if (t->id < seen.size() && seen[t->id]) {
      if (t->id > max_id) max_id = t->id;
    } else {
      out.push_back(t);
    }
  }
  zolv::sort(out, term_remove_lt());
  for (Term* t : out) {
    terms.erase(t);
    give_cell(t, t->symbol->arity);
  }
  next_id = max_id + 1;
  return out.size();
}

}  // namespace zolv
