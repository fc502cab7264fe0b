// The bit-blaster of bit-blast modes 1 and 2: words are lists of literals of
// an and-inverter graph, converted to clauses for a sink by the Tseitin
// conversion or by cut-based logic synthesis. Two layers with their own
// lifetimes: the circuits of terms (the term cache, undone by retract_upto)
// and the literals of nodes (undone by pop_backtrack_point, so that a popped
// level's clauses are made again from the cached circuits). The pooled word
// lists, the cache and trail, the dispatch with its leaf fallbacks are in
// aigwordclausifier.cpp, the operator circuits in aigwordclausifier_ops.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zolv/terms/aigmanager.h"
#include "zolv/terms/symboltag.h"
#include "zolv/theory/bv/clausesink.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"

namespace zolv {

class TermManager;

namespace bv {

// The literal side of one conversion: the clausifier's node literal map, the
// open backtrack list and the sink that receives atoms and clauses; one node
// may be given a literal chosen by the caller instead of a new atom.
struct AigClauseSink {
  typedef hsh::HashMap<std::uint64_t, BvLit> NodeLits;

  AigClauseSink(TermManager* m, ClauseSink* s, NodeLits* lits, std::vector<std::uint64_t>* bt)
      : tm(m), sink(s), node_lits(lits), backtrack(bt)
  {
  }
  int lit(std::uint64_t node) const
  {
    auto it = node_lits->find(node);
    return it == node_lits->end() ? 0 : it->second.value();
  }
  int give(std::uint64_t node);
  void emit(const std::vector<int>& clause);
  void set_root(int l) { root = BvLit(l); }
  void note_cut_limit(std::size_t n) { cut_limit = n; }
  void note_cuts(std::size_t n)
  {
    if (n > max_cuts) max_cuts = n;
  }

  TermManager* tm;
  ClauseSink* sink;
  NodeLits* node_lits;
  std::vector<std::uint64_t>* backtrack;
  BvLit root = l_undef;
  std::uint64_t pre_node = 0;
  BvLit pre_lit = l_undef;
  // What the cut conversion used: its limit and the most cuts a node kept.
  std::size_t cut_limit = 0, max_cuts = 0;
};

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
  // The bits of a cached leaf (no operator term); bits never converted read
  // l_undef.
  bool get_bits(const Term* t, BvLits& out) override;
  BvLit bit_blast(const Term* t, ClauseSink* sink) override;
  void retract_upto(const Term* t) override;
  bool bit_blast_theory_eq(BvLit lit, const Term* a, const Term* b, ClauseSink* sink) override;
  void notify_interface_term(const Term* t, ClauseSink* sink) override;
  bool is_terminal(const Term* t) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  // Floating-point terms have no circuits here yet: the flag is kept, but
  // they stay unsupported terms.
  void set_fp_combination(bool on) override;
  bool get_new_fp_terms(std::vector<const Term*>& out) override;
  bool make_bits(const Term* t, BvLits& out, ClauseSink* sink) override;

  // The circuit of t, built bottom up with an explicit stack (cached); bit 0
  // of its word.
  AigManager::Lit bit_blast(const Term* t);
  // Converts the cone of a into clauses with the chosen conversion; the
  // literal of a.
  BvLit convert(AigManager::Lit a, AigClauseSink& cs);
  // The sink of one conversion over the node literals and the open point.
  AigClauseSink clause_sink(ClauseSink* sink);
  std::string aig2str(AigManager::Lit a) const { return aig_manager.aig2str(a); }
  // What the last cut conversion used (tests).
  std::size_t last_cut_limit() const { return d_last_cut_limit; }
  std::size_t last_max_cuts() const { return d_last_max_cuts; }
  std::size_t num_node_lits() const { return node_lits.size(); }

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
  void word_variable(const Term* t);
  void fp_variable(const Term* t);
  void fp_rounding_variable(const Term* t);
  // The three constant bits of rounding mode m (0 nearest-even, 1 toward
  // zero, 2 toward +inf, 3 toward -inf, 4 nearest-away), bit 0 first.
  std::vector<AigManager::Lit> fp_rounding(int m);
  // Hooks while the floating-point combination is on: the rounded integer
  // of the floating-point argument in the word's width (two's complement
  // for negative values; NaN and infinities get what the circuit gives),
  // and the argument's own word.
  void fp_to_bv(const Term* t);
  void fp_as_ieeebv(const Term* t);

  // Building blocks on words, bit 0 first; results are new words.
  typedef AigManager::Lit Lit;
  void full_adder(Lit& sum, Lit& carry, Lit a, Lit b, Lit c);
  AigList word_add(const AigList& x, const AigList& y);
  AigList word_sub(const AigList& x, const AigList& y);
  AigList word_neg(const AigList& x);
  void word_and(AigList& out, const AigList& x, const AigList& y);
  AigList word_equal(const AigList& x, const AigList& y);
  Lit less_at(Lit x, Lit y, Lit r);
  AigList word_ule(const AigList& x, const AigList& y);
  AigList word_ult(const AigList& x, const AigList& y);
  AigList word_sl(const AigList& x, const AigList& k);
  AigList word_sr(const AigList& x, const AigList& k, bool arithmetic);
  void word_udiv_simple(const AigList& a, const AigList& d, AigList& q, AigList& r);
  void word_sdiv_simple(const AigList& a, const AigList& d, AigList& q, AigList& r);
  // x iff y spelled out with two ANDs.
  Lit spelled_iff(Lit x, Lit y);

  // Hooks: the word of an operator term from its arguments' cached words.
  void bool_not(const Term* t);
  void bool_and(const Term* t);
  void bool_or(const Term* t);
  void bool_iff(const Term* t);
  void word_equal(const Term* t);
  void word_not(const Term* t);
  void word_and(const Term* t);
  void word_or(const Term* t);
  void word_xor(const Term* t);
  void word_neg(const Term* t);
  void word_add(const Term* t);
  void word_sub(const Term* t);
  void word_mul(const Term* t);
  void word_mul_generic(const Term* t);
  void word_mul_by_constant(const Term* t);
  void word_udiv(const Term* t);
  void word_urem(const Term* t);
  void word_sdiv(const Term* t);
  void word_srem(const Term* t);
  void word_ult(const Term* t);
  void word_ule(const Term* t);
  void word_slt(const Term* t);
  void word_sle(const Term* t);
  void word_lsl(const Term* t);
  void word_lsr(const Term* t);
  void word_asr(const Term* t);
  AigList word_sr(const Term* t, bool arithmetic);
  void word_rol(const Term* t);
  void word_ror(const Term* t);
  void word_sel(const Term* t);
  void word_concat(const Term* t);
  void word_zext(const Term* t);
  void word_sext(const Term* t);

  // Read-only views for tests.
  AigManager& get_aig_manager() { return aig_manager; }
  AigList* lookup(const Term* t) const;
  std::size_t pool_blocks() const;
  void register_hook(int tag, Hook h);

 protected:
  bool logs(int level) const { return logger->verbosity() >= level; }
  AigList fresh_word(std::size_t n);
  // The log form of a word: node ids from the top bit down.
  std::string list_text(const AigList& l) const;
  const AigList& arg(const Term* t, std::size_t i) const;
  void cache_word(const Term* t, const AigList& w) { add_to_cache(t, new_AigList(w)); }
  AigList signed_compare(const Term* t, bool strict);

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
  AigClauseSink::NodeLits node_lits;
  std::vector<std::vector<std::uint64_t>> backtrack_lists;
  std::size_t d_last_cut_limit = 0, d_last_max_cuts = 0;
};

}  // namespace bv
}  // namespace zolv
