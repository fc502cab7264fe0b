// The clause block of the DPLL engine: one run of 32-bit words (from the
// cells of clause.cpp), the literals inline.
//   word 0      bits 0-23 literal count n, bits 24-31 LBD
//   1 .. n      literals (0 and 1 are the watched ones)
//   n+1         bit 0: preprocessor words present; bits 1-31: clause id
//   n+2         bits 0-29 reference count, bit 30 learnt, bit 31 theory lemma
//   n+3         activity (float) of a learnt clause, else the signature
//   n+4, n+5    preprocessor state (bits 0-29), strengthened (bit 30) and
//               mark (bit 31); backtrack-point variable
#pragma once

#include <bit>
#include <cstdint>
#include <ostream>
#include <vector>

#include "zolv/utils/keys.h"

namespace zolv::dpll {

class Clause {
 public:
  static constexpr std::uint32_t MAX_SIZE = 16777215;

  std::uint32_t size() const { return word(0) & MAX_SIZE; }
  unsigned lbd() const { return word(0) >> 24; }
  void set_lbd(unsigned l) { word(0) = (word(0) & MAX_SIZE) | ((l > 255 ? 255u : l) << 24); }

  Lit& operator[](std::size_t i) { return *reinterpret_cast<Lit*>(&word(1 + i)); }
  Lit operator[](std::size_t i) const { return static_cast<Lit>(word(1 + i)); }
  Lit* begin() { return &(*this)[0]; }
  Lit* end() { return begin() + size(); }

  int id() const { return static_cast<std::int32_t>(word(size() + 1)) >> 1; }
  bool has_preprocessor_words() const { return word(size() + 1) & 1; }

  std::uint32_t refcount() const { return word(size() + 2) & 0x3FFFFFFFu; }
  bool learnt() const { return (word(size() + 2) >> 30) & 1; }
  bool theory_lemma() const { return word(size() + 2) >> 31; }
  void set_theory_lemma(bool t) { word(size() + 2) = (word(size() + 2) & 0x7FFFFFFFu) | (t ? 1u << 31 : 0u); }

  float activity() const { return std::bit_cast<float>(word(size() + 3)); }
  void set_activity(float a) { word(size() + 3) = std::bit_cast<std::uint32_t>(a); }
  std::uint32_t signature() const { return word(size() + 3); }
  void set_signature(std::uint32_t s) { word(size() + 3) = s; }
  // The signature over the literals not on the clause's backtrack-point
  // variable (all of them without the preprocessor words).
  void recompute_signature();
  // Removes literal i, keeping the order of the others; the trailing words
  // move down with it and the signature is recomputed.
  void remove_literal(std::size_t i);

  // Preprocessor words; only on a block that has them.
  std::uint32_t pp_state() const { return word(size() + 4) & 0x3FFFFFFFu; }
  void set_pp_state(std::uint32_t s) { word(size() + 4) = (word(size() + 4) & 0xC0000000u) | (s & 0x3FFFFFFFu); }
  bool pp_mark() const { return word(size() + 4) >> 31; }
  void set_pp_mark(bool m) { word(size() + 4) = (word(size() + 4) & 0x7FFFFFFFu) | (m ? 0x80000000u : 0u); }
  // Shortened by the preprocessor since it was made.
  bool pp_strengthened() const { return (word(size() + 4) >> 30) & 1; }
  void set_pp_strengthened() { word(size() + 4) |= 0x40000000u; }
  int pp_btpoint_var() const { return static_cast<std::int32_t>(word(size() + 5)); }
  void set_pp_btpoint_var(int v) { word(size() + 5) = static_cast<std::uint32_t>(v); }

  // Words of the block, n+4 or n+6.
  std::size_t words() const { return size() + (has_preprocessor_words() ? 6 : 4); }

  void retain() { ++word(size() + 2); }
  // Drops one reference; the block is freed at zero.
  static void release(Clause* c);

 private:
  friend Clause* Clause_new(bool, int, const Lit*, std::size_t, bool, bool);
  Clause() = default;
  std::uint32_t& word(std::size_t i) { return (&w0)[i]; }
  std::uint32_t word(std::size_t i) const { return (&w0)[i]; }

  std::uint32_t w0;
};

// A new block with reference count 1; more than MAX_SIZE literals throws
// zolv::Exception before anything is allocated.
Clause* Clause_new(bool with_preprocessor_words, int id, const Lit* lits, std::size_t n, bool learnt,
                   bool theory_lemma);
inline Clause* Clause_new(bool with_preprocessor_words, int id, const std::vector<Lit>& lits, bool learnt,
                          bool theory_lemma)
{
  return Clause_new(with_preprocessor_words, id, lits.data(), lits.size(), learnt, theory_lemma);
}

// "C12LT(1 ~3 S:A L:-1 lrnt:1)".
std::ostream& operator<<(std::ostream& out, const Clause& c);

}  // namespace zolv::dpll
