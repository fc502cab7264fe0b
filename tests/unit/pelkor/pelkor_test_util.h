// Helpers of the library's tests: an evaluator of AIG literals written
// here (two-valued, variables by index), and records built in memory.
#ifndef QORVY_TESTS_UNIT_PELKOR_UTIL_H
#define QORVY_TESTS_UNIT_PELKOR_UTIL_H

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/aig.h"

// Sweeps take smaller sizes in the sanitized build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

namespace pelkor_test {

struct RecordDeleter {
  void operator()(aiger *r) const { aiger_reset(r); }
};
typedef std::unique_ptr<aiger, RecordDeleter> Record;

inline Record read_text(const std::string &text)
{
  Record r(aiger_init());
  FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
  const char *m = aiger_read_from_file(r.get(), f);
  std::fclose(f);
  if (m != nullptr) return Record();
  return r;
}

// The nodes of the cone of a, sorted by id (children first).
inline pelkor::AigList cone(pelkor::AigLit a)
{
  std::unordered_map<uint64_t, bool> seen;
  pelkor::AigList out, stack{pelkor::aig_regular(a)};
  while (!stack.empty()) {
    pelkor::AigLit n = stack.back();
    stack.pop_back();
    if (seen[pelkor::aig_id(n)]) continue;
    seen[pelkor::aig_id(n)] = true;
    out.push_back(n);
    if (pelkor::aig_is_and(n)) {
      stack.push_back(pelkor::aig_regular(pelkor::aig_left(n)));
      stack.push_back(pelkor::aig_regular(pelkor::aig_right(n)));
    }
  }
  std::sort(out.begin(), out.end(), pelkor::aig_lt);
  return out;
}

// Value of a under values of the variables by index (the constant true).
inline bool eval(pelkor::AigLit a, const std::function<bool(int)> &var_value)
{
  std::unordered_map<uint64_t, bool> v;
  for (pelkor::AigLit n : cone(a)) {
    bool x;
    if (pelkor::aig_is_and(n)) {
      pelkor::AigLit l = pelkor::aig_left(n), r = pelkor::aig_right(n);
      x = (v[pelkor::aig_id(l)] != pelkor::aig_sign(l)) && (v[pelkor::aig_id(r)] != pelkor::aig_sign(r));
    } else {
      int idx = pelkor::aig_var_index(n);
      x = idx == 0 ? true : var_value(idx);
    }
    v[pelkor::aig_id(n)] = x;
  }
  return v[pelkor::aig_id(a)] != pelkor::aig_sign(a);
}

// 64-bit truth table over variables 1..6 (bit m: variable i is bit i-1 of m).
inline uint64_t truth6(pelkor::AigLit a)
{
  std::unordered_map<uint64_t, uint64_t> v;
  static const uint64_t kVar[6] = {0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
                                   0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
  for (pelkor::AigLit n : cone(a)) {
    uint64_t x;
    if (pelkor::aig_is_and(n)) {
      pelkor::AigLit l = pelkor::aig_left(n), r = pelkor::aig_right(n);
      uint64_t tl = v[pelkor::aig_id(l)], tr = v[pelkor::aig_id(r)];
      x = (pelkor::aig_sign(l) ? ~tl : tl) & (pelkor::aig_sign(r) ? ~tr : tr);
    } else {
      int idx = pelkor::aig_var_index(n);
      x = idx == 0 ? ~0ULL : kVar[idx - 1];
    }
    v[pelkor::aig_id(n)] = x;
  }
  uint64_t t = v[pelkor::aig_id(a)];
  return pelkor::aig_sign(a) ? ~t : t;
}

}  // namespace pelkor_test

#endif
