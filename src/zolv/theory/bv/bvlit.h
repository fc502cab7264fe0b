// The literal of one bit as the bit-blasters write it: the constants true and
// false, an undefined marker, and the literals of the variables a clause sink
// hands out, numbered from 2 so that magnitude 1 stays the constant. A word
// (the bits of a bit-vector term) is a list of them, bit 0 first.
#pragma once

#include <cstdlib>
#include <ostream>
#include <vector>

namespace zolv {
namespace bv {

class BvLit {
 public:
  constexpr BvLit() : d_v(0) {}
  constexpr explicit BvLit(int v) : d_v(v) {}

  constexpr int value() const { return d_v; }
  // The sink's variable index of a literal that is no constant.
  constexpr int var() const { return (d_v < 0 ? -d_v : d_v) - 2; }
  constexpr bool is_negative() const { return d_v < 0; }
  constexpr bool is_const() const { return d_v == 1 || d_v == -1; }

  constexpr BvLit operator-() const { return BvLit(-d_v); }
  constexpr bool operator==(const BvLit& o) const { return d_v == o.d_v; }
  constexpr bool operator!=(const BvLit& o) const { return d_v != o.d_v; }

 private:
  int d_v;
};

constexpr BvLit l_undef(0);
constexpr BvLit l_true(1);
constexpr BvLit l_false(-1);

// The positive literal of sink variable v.
constexpr BvLit bvlit_of_var(int v) { return BvLit(v + 2); }

typedef std::vector<BvLit> BvLits;

// "?" undefined, "T", "F", else "~" when negative and the variable index.
std::ostream& operator<<(std::ostream& out, BvLit l);
// "[", the bits from the most significant down, each after a blank and
// separated by ",", then " ]".
std::ostream& operator<<(std::ostream& out, const BvLits& word);

// Log values of the solver's logger (found by argument-dependent lookup).
inline void log_value(std::ostream& out, const BvLit& l) { out << l; }
inline void log_value(std::ostream& out, const BvLits& w) { out << w; }

}  // namespace bv
}  // namespace zolv
