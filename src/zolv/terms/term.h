// Symbols, hash-consed terms, the signature (symbols by name) and the term
// bank (one object per distinct term).
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "zolv/terms/datatype.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/hashtable.h"

namespace zolv {

class Symbol {
 public:
  Symbol(std::uint64_t i, char* n, std::uint64_t a, const DataType* t) : id(i), name(n), arity(a), type(t) {}

  const DataType* get_output_type() const
  {
    if (arity == 0) return type;
    const std::vector<const DataType*>& c = type->get_components();
    // The checked accessor raises the errors of a malformed type.
    return type->is_simple() || c.empty() ? type->get_component(c.size() - 1) : c.back();
  }

  std::uint64_t id;
  char* name;
  std::uint64_t arity;
  const DataType* type;
  // The tag an interpreted symbol has in the manager that made it (its
  // table stays the reference; this is its copy, read without a lookup).
  mutable const void* tag_owner = nullptr;
  mutable std::int32_t tag = 0;
};

// A term is a header (id, symbol) followed inline by its children; only the
// bank creates terms, with room for the symbol's arity.
class Term {
 public:
  Term(std::uint64_t i, const Symbol* s) : id(i), symbol(s) {}
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;

  void set_child(std::size_t i, const Term* t) { children()[i] = t; }
  const Term* get_child(std::size_t i) const { return children()[i]; }
  const Term* const* get_children() const { return children(); }
  std::uint64_t get_id() const { return id; }
  const Symbol* get_symbol() const { return symbol; }
  std::uint64_t get_arity() const { return symbol->arity; }

  std::string to_str() const;
  std::string to_shallow_str() const;

  std::uint64_t id;
  const Symbol* symbol;

 private:
  const Term** children() const
  {
    return reinterpret_cast<const Term**>(const_cast<char*>(reinterpret_cast<const char*>(this) + sizeof(Term)));
  }
};
static_assert(sizeof(Term) == 16, "a term header is two words");

std::ostream& operator<<(std::ostream& out, const Term* t);

class Signature {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  struct CStr_eq {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
  };
  typedef hsh::HashMap<char*, Symbol*, hsh::hash<char*>, CStr_eq> SymbolMap;

  explicit Signature(TypeUniverse* u);
  ~Signature();
  Signature(const Signature&) = delete;
  Signature& operator=(const Signature&) = delete;

  const Symbol* add_symbol(const std::string& name, const DataType* type);
  const Symbol* get_symbol(const std::string& name) const;
  void remove_symbol(const std::string& name);
  std::uint64_t compute_arity(const DataType* type) const;
  std::size_t gc_removed();
  std::size_t gc(const hsh::HashSet<const Symbol*>& keep);

  SymbolMap::Iter begin() const { return symbols.begin(); }
  SymbolMap::Iter end() const { return symbols.end(); }
  std::size_t size() const { return symbols.size(); }
  std::uint64_t get_next_id() const { return next_id; }

 private:
  static void destroy(Symbol* s);

  TypeUniverse* universe;
  SymbolMap symbols;
  std::uint64_t next_id;
  SymbolMap removed;
  std::vector<Symbol*> removed_list;
};

class TermBank {
 public:
  // Open addressing over (hash, term) slots: a probe compares stored hashes
  // and reads only a term whose hash matches, and growing reads no term.
  // The hash goes by symbol and child ids, so the layout, like the ids, is
  // the same in every run.
  struct Slot {
    std::uint64_t hash;
    Term* term;
  };
  class Iter {
   public:
    Iter(const Slot* p, const Slot* e) : p(p), e(e) { skip(); }
    Term* operator*() const { return p->term; }
    Iter& operator++()
    {
      ++p;
      skip();
      return *this;
    }
    bool operator==(const Iter& o) const { return p == o.p; }
    bool operator!=(const Iter& o) const { return p != o.p; }

   private:
    void skip()
    {
      while (p != e && !p->term) ++p;
    }
    const Slot* p;
    const Slot* e;
  };

  static std::uint64_t hash_of(const Symbol* symbol, const Term* const* children)
  {
    // Multiplicative mixing: children of a node have nearby ids, and a
    // shift-and-add combination maps whole families of nearby id tuples
    // to one value (long chains in the table).
    std::uint64_t h = symbol->id * 0x9E3779B97F4A7C15ull;
    for (std::uint64_t i = 0, n = symbol->arity; i < n; ++i) h = (h ^ children[i]->id) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
  }

  TermBank();
  ~TermBank();
  TermBank(const TermBank&) = delete;
  TermBank& operator=(const TermBank&) = delete;

  const Term* make_term(const Symbol* symbol, const Term* const* children);
  std::size_t remove_unseen(const std::vector<bool>& seen);
  std::size_t size() const { return count; }
  Iter begin() const { return Iter(slots.data(), slots.data() + slots.size()); }
  Iter end() const { return Iter(slots.data() + slots.size(), slots.data() + slots.size()); }
  std::uint64_t get_next_id() const { return next_id; }

  // Read-only views for tests: chunks held by the cell pool of an arity below 4.
  std::size_t pool_chunks(std::size_t arity) const;

 private:
  void* take_cell(std::uint64_t arity);
  void give_cell(void* cell, std::uint64_t arity);
  // The top bits of the hash (the best mixed ones) pick the first slot.
  std::size_t first_slot(std::uint64_t h) const { return static_cast<std::size_t>(h >> shift); }
  static void place(std::vector<Slot>& into, unsigned shift, const Slot& s);
  void grow();

  MemoryPool<16> cells0;
  MemoryPool<24> cells1;
  MemoryPool<32> cells2;
  MemoryPool<40> cells3;
  std::vector<Slot> slots;
  unsigned shift;
  std::size_t count = 0;
  std::uint64_t next_id;
};

}  // namespace zolv
