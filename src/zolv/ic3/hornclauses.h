// Constrained Horn clauses as the front end of the transition-system
// engines: the clause record, the SMT-LIB 2 reader that builds clauses from
// a script of logic HORN, and the rewriter that brings a clause list
// towards linear clauses over one relation (local inlining, merging of
// equal signatures, resolution of non-recursive relations, binary bodies,
// one relation with a binary location code).
#pragma once

#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zolv/parser/smtlib2parser.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"

namespace zolv::ic3 {

typedef hsh::HashSet<const Term*> HornTermSet;

// For all its variables: constraint and every body application imply the
// head (false when there is none).
struct HornClause {
  const Term* constraint = nullptr;
  const Term* head = nullptr;
  std::vector<const Term*> body;
  HornTermSet locals;

  std::string to_str(bool with_constraint) const;
  std::string to_str() const { return to_str(true); }
};

// Orders relation applications by symbol id, then by term id.
bool symbol_term_lt(const Term* a, const Term* b);

// The SMT-LIB 2 reader for Horn problems: once the script sets the logic
// HORN, quantifiers are accepted and each assertion becomes a clause;
// otherwise it behaves as the base reader.
class Smt2HornParser : public SmtLib2Parser {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  explicit Smt2HornParser(TermManager* mgr);
  ~Smt2HornParser() override;

  void set_logic(const char* name) override;
  void assert_formula(const Term* t) override;
  const Term* make_fresh_variable(const DataType* type) override;
  const Term* make_forall_term(const std::vector<const Term*>& vars, const Term* body) override;
  const Term* make_exists_term(const std::vector<const Term*>& vars, const Term* body) override;
  // The base reader's parse; the quantifier error keeps its bare text.
  const Term* parse(std::istream& in) override;
  // Outside HORN scripts, a ":next" naming a declared constant of another
  // sort than the annotated variable's is refused where it stands.
  void annotate_term(const Term* term, const Attributes& attrs) override;
  // The symbol name a ":next" value gives (vertical bars dropped); throws
  // for a value of one bar.
  static std::string next_symbol_name(const std::string& value);

  // One clause of the asserted formula; a conjunctive head is refused.
  void make_horn_clause(const Term* term, HornClause& clause);
  // The clauses of the asserted formula: one per conjunct of a head.
  void make_horn_clauses(const Term* term, std::vector<HornClause>& out);
  const Term* split_forall(const Term* term, HornTermSet& vars);
  bool is_forall(const Symbol* s) const { return d_forall_syms.find(s) != d_forall_syms.end(); }
  bool is_relation(const Term* t) const;
  const Term* new_variable(const DataType* type);
  const Symbol* make_forall_symbol(const DataType* type);
  const Term* make_forall(const Term* var, const Term* body);
  const Term* make_equal(const Term* a, const Term* b);
  void purify_floors(HornClause& clause);

  TermManager* get_term_manager() const { return mgr_; }

  bool horn_logic = false;
  std::vector<HornClause> clauses;

 private:
  typedef std::vector<std::pair<const Term*, bool>> Literals;  // bool: negative
  bool mentions_relation(const Term* root) const;
  void flatten(const Term* m, bool neg, Literals& out) const;
  void make_clause(const Literals& lits, const HornTermSet& vars, HornClause& clause);

  int d_counter = 1;
  HornTermSet d_known_vars;
  HornTermSet d_bound_vars;
  HornTermSet d_arg_vars;
  hsh::HashMap<const DataType*, const Symbol*> d_forall_cache;
  hsh::HashSet<const Symbol*> d_forall_syms;
  bool d_quantifier_error = false;
};

// Fresh constants ".PREFIX{N}" of any sort; the counter is shared by the
// sorts and may be set before use and read back afterwards.
class VarCache {
 public:
  VarCache(TermManager* tm, const std::string& prefix) : d_tm(tm), d_prefix(prefix) {}
  const Term* mkvar(const DataType* type);
  int counter = 1;

 private:
  TermManager* d_tm;
  std::string d_prefix;
  hsh::HashMap<const DataType*, std::vector<const Term*>> d_vars;
  hsh::HashMap<const DataType*, std::size_t> d_used;
};

class HornRewriter {
 public:
  struct Options {
    bool binary = false;
    bool collapse = false;
    bool single = false;
    std::int32_t optimization_level = 0;
  };

  HornRewriter(Logger* logger, TermManager* tm, const Options& opts);

  // Runs the steps the options ask for; the result is in `result`.
  bool operator()(const std::vector<HornClause>& clauses);

  bool inline_locals(const std::vector<HornClause>& in, std::vector<HornClause>& out);
  bool collapse(const std::vector<HornClause>& in, std::vector<HornClause>& out);
  bool elim_nonrec(const std::vector<HornClause>& in, std::vector<HornClause>& out);
  bool make_binary(const std::vector<HornClause>& in, std::vector<HornClause>& out);
  bool make_single(const std::vector<HornClause>& in, std::vector<HornClause>& out);

  void do_merge(const HornClause& src, HornClause& dst);
  void collect_conjuncts(const Term* term, HornTermSet& set);
  bool do_resolve(const HornClause& clause, const HornClause& def, HornClause& out, int& counter);
  const Symbol* get_binary_symbol(const std::vector<const Term*>& apps);
  const Term* make_loc_val(const std::vector<const Term*>& vars, std::size_t k);

  std::vector<HornClause> result;

 private:
  Logger* d_logger;
  TermManager* d_tm;
  Options d_opts;
  HornTermSet d_set_a;
  HornTermSet d_set_b;
  HornTermSet d_visited;
  std::vector<const Term*> d_stack;
  // Numbers the renamed variables of resolution across all calls, so that
  // names made by one call never meet those of another.
  int d_resolve_counter = 0;
};

}  // namespace zolv::ic3
