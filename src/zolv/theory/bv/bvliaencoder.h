// Bit-vectors as linear integer arithmetic, for interpolation through the
// integer solver. Each word of width w is an integer in [0, 2^w); linear
// operators become linear terms with small wrap counts, the rest (bitwise
// operations, products and quotients of two words, shifts by a word) are
// described bit by bit in a second constraint list the integer search does
// not see. make_bv reads an integer formula back as a bit-vector one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

class DataType;
class Term;
class TermManager;

namespace bv {
namespace lazy {

class BvLiaEncoder {
 public:
  struct BvChunk {
    std::uint64_t start;
    std::uint64_t length;
    bool value;
  };

  // Terms of src are encoded into dst (they may be the same manager).
  BvLiaEncoder(TermManager* src, TermManager* dst, bool flag = false);
  BvLiaEncoder(const BvLiaEncoder&) = delete;
  BvLiaEncoder& operator=(const BvLiaEncoder&) = delete;

  // (encoding and word-level side constraints, bit-level side constraints);
  // both lists are emptied afterwards.
  std::pair<const Term*, const Term*> operator()(const Term* formula);
  // Null when the formula holds an operator without a bit-vector reading.
  const Term* make_bv(const Term* formula, bool unsigned_reading);
  // Keeps the encodings of numerals and uninterpreted constants only.
  void clear_nonconst_cache();

  const Term* get(const Term* t) const;
  hsh::HashMap<const Term*, const Term*>& cache() { return d_cache; }
  hsh::HashMap<const Term*, const Term*>& reverse_map() { return d_reverse; }
  unsigned long get_width(const Term* t) const;
  const Term* extend(const Term* t, unsigned long width, bool zero);
  const Term* lia_variable(const Term* t, unsigned long hi, unsigned long lo);
  bool get_bv_number_chunks(const Term* t, std::vector<BvChunk>& out) const;
  // Fresh symbols made so far (for tests).
  std::size_t fresh_count() const { return d_fresh; }

 private:
  void encode(const Term* t);
  void encode_node(const Term* t);
  bool descends(const Term* t) const;
  bool is_sum(const Term* t) const;
  void summands(const Term* t, std::vector<std::pair<const Term*, bool>>& out) const;
  const Term* fresh(int kind, const DataType* type);

  const Term* num(const QNumber& q);
  const Term* plus(const std::vector<const Term*>& ts);
  const Term* times(const QNumber& c, const Term* t);
  const Term* leq(const Term* a, const Term* b);
  const Term* eq(const Term* a, const Term* b);
  const Term* implies(const Term* a, const Term* b);
  const Term* get_fresh_var(bool sigma);
  const Term* get_fresh_bool_var();
  const Term* get_fresh_range_var(const QNumber& lo, const QNumber& hi);
  void push_constr(const Term* f);
  void push_range(const Term* v, const QNumber& lo, const QNumber& hi);
  void add_ite_constr(const Term* v, const Term* c, const Term* t, const Term* e);
  void bitblast(const Term* t);
  const Term* get_bit(const Term* t, unsigned long i);
  const Term* get_sign_bit(const Term* t);
  const Term* enc(const Term* t) const;
  // r = 2^w - q modulo 2^w (r, q in range), exact for q = 0.
  const Term* neg_of(const Term* r, const Term* q, unsigned long w);
  // The slice [hi:lo] of x tied to x's encoding.
  const Term* slice(const Term* x, unsigned long hi, unsigned long lo);
  std::pair<const Term*, const Term*> udiv_rem(const Term* a, const Term* b, unsigned long w);
  const Term* exact_times(const Term* x, const Term* q, unsigned long w);
  const Term* abs_of(const Term* x, unsigned long w);

  const Term* encode_bitwise(const Term* t);
  const Term* encode_plus(const Term* t);
  const Term* encode_times(const Term* t);
  const Term* encode_div_rem(const Term* t);
  const Term* encode_shift(const Term* t);

  TermManager* d_src;
  TermManager* d_dst;
  bool d_flag;
  hsh::HashMap<const Term*, const Term*> d_cache;
  hsh::HashMap<const Term*, const Term*> d_reverse;
  std::vector<const Term*> d_word;
  std::vector<const Term*> d_bit;
  hsh::HashSet<const Term*> d_blasted;
  std::vector<const Term*>* d_active;
  std::size_t d_fresh = 0;
  std::size_t d_next[3] = {0, 0, 0};
};

}  // namespace lazy
}  // namespace bv
}  // namespace zolv
