// The term builder shared by the SMT-LIB readers: resolves each identifier
// (with its indices and already-built arguments) to a term of the term
// manager, in the fixed order bindings, definitions, true and false,
// operator handlers, declared symbols. A name the reader gives a meaning
// keeps it over a symbol of that name the manager has from elsewhere (the
// interface), which the writers print under another name; scripts cannot
// declare or define such names. It owns the names a script introduces (let
// names, binder variables, global definitions) and a pool of fresh
// variables reused sort by sort once their binder has ended.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "zolv/parser/parserinterface.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

class SmtLibTermParser {
 public:
  // One interpreted SMT-LIB operator. Both forms answer null in the base;
  // a handler overrides the form its operator uses.
  class SymbolHandler {
   public:
    virtual ~SymbolHandler() = default;
    virtual const Term* operator()(TermManager* mgr, const char* name, const DataType* type,
                                   const std::vector<const Term*>& args) const
    {
      (void)mgr, (void)name, (void)type, (void)args;
      return nullptr;
    }
    virtual const Term* operator()(TermManager* mgr, const char* name, const DataType* type,
                                   const std::vector<QNumber>& indices, const std::vector<const Term*>& args) const
    {
      (void)mgr, (void)name, (void)type, (void)indices, (void)args;
      return nullptr;
    }

   protected:
    // The argument and index tests; each raises ParserInterface::error
    // naming the handler's own operator op.
    void check_arity(const char* op, std::size_t n, const std::vector<const Term*>& args, bool exact) const;
    void check_idx_arity(const char* op, std::size_t n, const std::vector<QNumber>& indices) const;
    int check_idx_int(const char* op, const std::vector<QNumber>& indices, std::size_t i) const;
  };

  struct StrEq {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
  };
  // Scripts name terms by a prefix and a counter (a1 .. a999999); the
  // default string hash gives such names few distinct values, so every
  // lookup would compare along long chains. FNV-1a, then a final mix.
  struct NameHash {
    std::uint64_t operator()(const char* s) const
    {
      std::uint64_t h = 14695981039346656037ull;
      for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ull;
      h ^= h >> 29;
      h *= 0xbf58476d1ce4e5b9ull;
      return h ^ (h >> 32);
    }
  };
  // Keys of definition_params are the very key pointers of definitions.
  struct TermParams_hash_eq {
    std::uint64_t operator()(const char* p) const { return reinterpret_cast<std::uintptr_t>(p); }
    bool operator()(const char* a, const char* b) const { return a == b; }
  };

  SmtLibTermParser(TermManager* manager, bool smtlib1);
  ~SmtLibTermParser();
  SmtLibTermParser(const SmtLibTermParser&) = delete;
  SmtLibTermParser& operator=(const SmtLibTermParser&) = delete;

  // Never null: every failure raises ParserInterface::error (or passes on
  // the term manager's and the rational reader's errors).
  const Term* make_term(const char* name, const DataType* type, const std::vector<QNumber>& indices,
                        const std::vector<const Term*>& args);
  // A decimal numeral (Int when whole, Real otherwise); base 10 only.
  const Term* make_number_term(const char* text, int base);
  // The bit-vector constant of the given width written in base 2, 10 or 16.
  const Term* make_number_term(const char* text, unsigned long width, int base);

  void push_let_namespace();
  void pop_let_namespace();
  void define_let_binding(const char* name, const Term* term, bool is_binder);
  const Term* make_fresh_variable(const DataType* type);

  // Raises "symbol `name' already defined" for a name a script cannot
  // declare: one the reader gives a meaning, or a global definition.
  void check_declarable(const char* name);
  void define_binding(const char* name, const std::vector<const Term*>& params, const Term* body);
  void define_binding(const char* name, const Term* term);
  void undefine_binding(const char* name);
  const Term* get_binding(const char* name) { return do_get_binding(name, nullptr); }
  const Term* do_get_binding(const char* name, const std::vector<const Term*>** params);

  void collect_terms_to_keep(std::vector<const Term*>& out) const;

  [[noreturn]] static void raise_error(const std::string& text);

 private:
  // A let or binder name's bindings, innermost last, each with the serial
  // number of the namespace that made it.
  struct LetBinding {
    const Term* term;
    std::uint64_t scope;
  };
  typedef hsh::HashMap<const char*, SymbolHandler*, NameHash, StrEq> HandlerMap;
  typedef hsh::HashMap<const char*, std::vector<LetBinding>, NameHash, StrEq> LetMap;
  typedef hsh::HashMap<const char*, const Term*, NameHash, StrEq> DefMap;
  typedef hsh::HashMap<const char*, std::vector<const Term*>, TermParams_hash_eq, TermParams_hash_eq> ParamMap;

  // Fills the operator table (smtlibhandlers.cpp).
  void init_symbol_handlers(bool smtlib1);
  // The operator table and the predefined names of the mode.
  void predefine(bool smtlib1);
  // Frees the handlers and the name copies the builder holds.
  void release();
  // Enters a global definition, unchecked.
  void enter_binding(const char* name, const std::vector<const Term*>& params, const Term* body);
  bool is_declared(const char* name) const;
  // true, false and the operators of the table.
  bool is_builtin(const char* name) const;

  TermManager* manager;
  HandlerMap handlers;
  LetMap let_bindings;
  std::vector<char*> let_scopes;
  // Parallel to let_scopes: whether a binder made the binding. Only those
  // bindings give their fresh variable back to the pool, so a let name
  // bound to a binder's variable cannot return it while the binder is open.
  std::vector<bool> let_scope_binder;
  // The serial numbers of the open namespaces, innermost last: a name is
  // bound twice in one namespace iff its innermost binding carries the
  // innermost serial.
  std::vector<std::uint64_t> let_scope_serials;
  std::uint64_t next_let_serial = 0;
  DefMap definitions;
  ParamMap definition_params;
  hsh::HashSet<const Term*> fresh_vars;
  std::vector<const Term*> free_fresh_vars;
  TermManager::TermMap subst_cache;
  std::string bv_digits;
};

}  // namespace zolv
