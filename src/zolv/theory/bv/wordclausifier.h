// The direct bit-blaster: bit-vector terms, the Boolean connectives over
// their atoms and, in the floating-point/bit-vector combination, the
// floating-point terms inside them become words of bit literals, defined by
// Tseitin-style gate clauses written straight into a clause sink. Gates fold
// constants and literal identities first, so words with constant bits cost
// nothing; arithmetic is ripple-carry addition, the shift-and-add array
// multiplier and restoring division.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"

namespace zolv {

class DataType;
class TermManager;

namespace bv {

class WordClausifier : public WordClausifierInterface {
 public:
  // Raised for a term that no handler or leaf rule can give bits.
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // The record of one term's bits, taken from the list pool.
  struct BvLitList {
    BvLits lits;
  };

  // A handler reads its arguments' lists from the cache and stores its
  // term's list with store().
  typedef void (WordClausifier::*Hook)(ClauseSink* sink, const Term* t);

  explicit WordClausifier(TermManager* tm);
  ~WordClausifier() override;
  WordClausifier(const WordClausifier&) = delete;
  WordClausifier& operator=(const WordClausifier&) = delete;

  // The slots of the interface.
  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override;
  bool is_cached(const Term* t) override;
  bool get_bits(const Term* t, BvLits& out) override;
  // An iterative post-order walk; a stop of the termination test or an
  // unsupported term (error) leaves the terms blasted so far cached after
  // t's mark on the trail, so that retract_upto(t) undoes them.
  BvLit bit_blast(const Term* t, ClauseSink* sink) override;
  void retract_upto(const Term* t) override;
  bool bit_blast_theory_eq(BvLit lit, const Term* a, const Term* b, ClauseSink* sink) override;
  void notify_interface_term(const Term* t, ClauseSink* sink) override;
  bool is_terminal(const Term* t) override;
  // Switching it on enters the handlers of FP_TO_BV and FP_AS_IEEEBV and
  // lets floating-point and rounding-mode leaves get bits.
  void set_fp_combination(bool on) override;
  bool get_new_fp_terms(std::vector<const Term*>& out) override;
  bool make_bits(const Term* t, BvLits& out, ClauseSink* sink) override;

  void register_hook(int tag, Hook handler);
  // Polls the termination test, then runs the tag's handler or a leaf rule.
  void call_hook(ClauseSink* sink, const Term* t, int tag);
  BvLitList* lookup(const Term* t) const;
  // The logger on section "BV" at the level, with the line prefix written
  // when the message prints; the caller ends the line.
  Logger& log(int level);

  // Gates: each folds constants and identities, else takes one fresh atom.
  static BvLit bit_not(BvLit a) { return -a; }
  BvLit bit_and(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_or(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_xor(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_ite(ClauseSink* sink, BvLit c, BvLit t, BvLit e);

  // Word operations on lists, bit 0 first. A hint is the literal to use for
  // the result bit (l_undef: none).
  void word_and(ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y);
  BvLit word_equal(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLit hint);
  BvLit word_ult(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLit hint);
  BvLit word_ule(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLit hint);
  // Barrel shifters of x by the amount y (any width); amounts of x's width
  // or more give the fill word.
  void word_sl(ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y);
  void word_sr(ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y, bool arithmetic);
  // carry is set to l_undef by the caller when the carry out is not wanted
  // (then a fresh carry atom is not made).
  void full_adder(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit a, BvLit b, BvLit cin);
  // Modulo 2^n for n = x's width; the carry out of the top bit is not made.
  void word_add(ClauseSink* sink, BvLits& out, const BvLits& x, const BvLits& y);
  void word_neg(ClauseSink* sink, BvLits& out, const BvLits& x);
  // Restoring division: quotient q and remainder r of x's width; by zero the
  // quotient is all ones and the remainder x.
  void word_udiv_simple(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLits& q, BvLits& r);
  // Quotient rounded toward zero, remainder with the dividend's sign.
  void word_sdiv_simple(ClauseSink* sink, const BvLits& x, const BvLits& y, BvLits& q, BvLits& r);
  // The bits [b0, b1, b2] of rounding-mode code 0..4; [?, ?, ?] for another code.
  static BvLits fp_rounding(int code);

  // Term handlers.
  void bool_true(ClauseSink* sink, const Term* t);
  void bool_false(ClauseSink* sink, const Term* t);
  void bool_and(ClauseSink* sink, const Term* t);
  void bool_or(ClauseSink* sink, const Term* t);
  void bool_not(ClauseSink* sink, const Term* t);
  void bool_iff(ClauseSink* sink, const Term* t);
  void word_equal(ClauseSink* sink, const Term* t);
  void word_equal_noproxy(ClauseSink* sink, const Term* t);
  void word_concat(ClauseSink* sink, const Term* t);
  void word_sel(ClauseSink* sink, const Term* t);
  void word_not(ClauseSink* sink, const Term* t);
  void word_and(ClauseSink* sink, const Term* t);
  void word_or(ClauseSink* sink, const Term* t);
  void word_xor(ClauseSink* sink, const Term* t);
  void word_ult(ClauseSink* sink, const Term* t);
  void word_slt(ClauseSink* sink, const Term* t);
  void word_ule(ClauseSink* sink, const Term* t);
  void word_sle(ClauseSink* sink, const Term* t);
  void word_neg(ClauseSink* sink, const Term* t);
  void word_add(ClauseSink* sink, const Term* t);
  void word_sub(ClauseSink* sink, const Term* t);
  void word_mul(ClauseSink* sink, const Term* t);
  void word_udiv(ClauseSink* sink, const Term* t);
  void word_sdiv(ClauseSink* sink, const Term* t);
  void word_urem(ClauseSink* sink, const Term* t);
  void word_srem(ClauseSink* sink, const Term* t);
  void word_lsl(ClauseSink* sink, const Term* t);
  void word_lsr(ClauseSink* sink, const Term* t);
  void word_asr(ClauseSink* sink, const Term* t);
  void word_rol(ClauseSink* sink, const Term* t);
  void word_ror(ClauseSink* sink, const Term* t);
  void word_zext(ClauseSink* sink, const Term* t);
  void word_sext(ClauseSink* sink, const Term* t);
  void fp_to_bv(ClauseSink* sink, const Term* t);
  void fp_as_ieeebv(ClauseSink* sink, const Term* t);

  // Leaves.
  void word_constant(ClauseSink* sink, const Term* t);
  void generic_variable(ClauseSink* sink, const Term* t);
  void word_variable(ClauseSink* sink, const Term* t);
  void bool_variable(ClauseSink* sink, const Term* t);
  // Floating-point leaves of the combination; both report the term through
  // get_new_fp_terms, the rounding-mode one unless it is a constant.
  void fp_variable(ClauseSink* sink, const Term* t);
  void fp_rounding_variable(ClauseSink* sink, const Term* t);

  // Read-only views for tests.
  const std::vector<const Term*>& get_trail() const { return d_trail; }
  std::size_t cache_size() const { return d_cache.size(); }
  bool has_hook(int tag) const
  {
    return tag >= 0 && static_cast<std::size_t>(tag) < d_hooks.size() && d_hooks[static_cast<std::size_t>(tag)];
  }
  bool fp_combination() const { return d_fp_combination; }

 private:
  bool logs(int level) const { return d_logger->verbosity() >= level; }
  BvLitList* new_BvLitList(std::size_t n);
  BvLitList* new_BvLitList(const BvLits& lits);
  void release(BvLitList* l);
  // Makes l the list of t and appends t to the trail.
  void store(const Term* t, BvLitList* l);
  // The list of argument i of t (present by the walk's order).
  const BvLits& arg_bits(const Term* t, std::size_t i) const;
  unsigned long width_of(const DataType* type) const;
  [[noreturn]] void unsupported(const Term* t);
  void shift_by_constant(ClauseSink* sink, const Term* t, bool left, bool arithmetic);
  void compare_with_proxy(ClauseSink* sink, const Term* t, int kind);
  void signed_compare(ClauseSink* sink, const Term* t, bool strict);
  void division(ClauseSink* sink, const Term* t, bool is_signed, bool quotient);
  // The addends of the sum tree under an uncached addition t, through the
  // additions not yet blasted nor inside an earlier sum; a node met twice is
  // an addend the second time.
  void sum_addends(const Term* t, std::vector<const Term*>& out);
  // t as the sum of its addends (all blasted) in the order of their ids, so
  // that one sum written in two shapes gets one word.
  void word_sum(ClauseSink* sink, const Term* t, std::vector<const Term*>& addends);

  TermManager* d_tm;
  Logger* d_logger;
  bool d_owns_logger;
  const TerminationTest* d_termination;
  hsh::HashMap<const Term*, BvLitList*> d_cache;
  std::vector<const Term*> d_trail;
  std::vector<Hook> d_hooks;
  MemoryPool<sizeof(BvLitList)> d_pool;
  bool d_fp_combination;
  std::vector<const Term*> d_new_fp_terms;
  // Additions folded into a larger sum, and the sums made, by their sorted
  // addend ids (an entry counts while its term is cached).
  std::unordered_set<const Term*> d_sum_inner;
  std::map<std::vector<std::uint64_t>, const Term*> d_sums;
};

}  // namespace bv
}  // namespace zolv
