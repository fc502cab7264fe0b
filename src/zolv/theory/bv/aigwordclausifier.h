// The bit-blaster of bit-blast modes 1 and 2: words are lists of literals of
// an and-inverter graph, converted to clauses for a sink. This file holds
// what every operation of it relies on: the pooled word lists, the term
// cache with its trail, the if-then-else node, the dispatch by operator tag
// with its fallbacks for leaves, the log line and the error type. The word
// operations, the bit-blasting walk and the CNF conversion (the slots
// get_bits, bit_blast, bit_blast_theory_eq, notify_interface_term and
// make_bits) come with the eager bit-vector solver; until then the class is
// abstract and nothing selects it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zolv/terms/aigmanager.h"
#include "zolv/terms/symboltag.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"

namespace zolv {

class TermManager;

namespace bv {

class AigWordClausifier : public WordClausifierInterface {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // A word: AIG literals, bit 0 first.
  typedef std::vector<AigManager::Lit> AigList;
  typedef void (AigWordClausifier::*Hook)(const Term* t);

  // logic_synthesis: the CNF conversion by cut mapping instead of Tseitin.
  AigWordClausifier(TermManager* tm, bool logic_synthesis);
  ~AigWordClausifier() override;
  AigWordClausifier(const AigWordClausifier&) = delete;
  AigWordClausifier& operator=(const AigWordClausifier&) = delete;

  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override;
  bool is_cached(const Term* t) override;
  void retract_upto(const Term* t) override;
  bool is_terminal(const Term* t) override;
  void set_fp_combination(bool on) override;
  bool get_new_fp_terms(std::vector<const Term*>& out) override;

  // (c and t) or (not c and e); the node of (not c, e) is asked for first.
  AigManager::Lit aig_ite(AigManager::Lit c, AigManager::Lit t, AigManager::Lit e);
  Logger& log(int level);
  // Pooled lists: n literals, all 0; or a copy of v. Given back with
  // release_AigList (the cache gives back its own).
  AigList* new_AigList(std::size_t n);
  AigList* new_AigList(const AigList& v);
  void release_AigList(AigList* l);
  // Makes l the term's word (replacing an earlier one) and appends the term
  // to the trail.
  void add_to_cache(const Term* t, AigList* l);
  // The word of a term whose arguments are cached, by its tag's operation or
  // the leaf fallbacks; an unsupported term raises error.
  void call_hook(const Term* t, SymbolTag::tag tag);
  // Raises error with "not supported! " and the term.
  [[noreturn]] void fail(const Term* t);

  // Leaves.
  void word_constant(const Term* t);
  void generic_variable(const Term* t);
  void fp_variable(const Term* t);
  void fp_rounding_variable(const Term* t);

  // Read-only views for tests.
  AigManager& get_aig_manager() { return aig_manager; }
  AigList* lookup(const Term* t) const;
  std::size_t pool_blocks() const;
  void register_hook(int tag, Hook h);

 protected:
  bool logs(int level) const { return logger->verbosity() >= level; }
  AigList fresh_word(std::size_t n);

  AigManager aig_manager;
  TermManager* tm;
  Logger* logger;
  bool owns_logger;
  const TerminationTest* termination_test;
  hsh::HashMap<const Term*, AigList*> cache;
  std::vector<const Term*> cache_trail;
  std::vector<Hook> hooks;
  bool fp_combination;
  bool logic_synthesis;
  MemoryPool<sizeof(AigList)> pool;
  std::vector<const Term*> new_fp_terms;
  int next_var;
};

}  // namespace bv
}  // namespace zolv
