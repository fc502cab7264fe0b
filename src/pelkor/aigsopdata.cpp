// The cover table of all 65,536 functions of four variables, each entry
// computed once per process when first read, by the irredundant
// sum-of-products algorithm of Minato
// ("Fast generation of irredundant sum-of-products forms from binary
// decision diagrams", 1992) run on truth tables: each cover has no cube
// that could be dropped. Also the cut operations that read it.
#include "pelkor/aig.h"

#include <algorithm>
#include <vector>

namespace pelkor {

namespace {

const uint16_t kVarTable[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

// Cofactors, replicated over the variable so they stay 16-bit tables.
uint16_t cofactor0(uint16_t t, int v)
{
  const int s = 1 << v;
  uint16_t lo = static_cast<uint16_t>(t & ~kVarTable[v]);
  return static_cast<uint16_t>(lo | (lo << s));
}

uint16_t cofactor1(uint16_t t, int v)
{
  const int s = 1 << v;
  uint16_t hi = static_cast<uint16_t>(t & kVarTable[v]);
  return static_cast<uint16_t>(hi | (hi >> s));
}

bool depends(uint16_t t, int v) { return cofactor0(t, v) != cofactor1(t, v); }

// A cube as its four digits (0 negated, 1 positive, 2 absent).
struct Digits {
  uint8_t d[4] = {2, 2, 2, 2};
  uint8_t code() const { return static_cast<uint8_t>(27 * d[0] + 9 * d[1] + 3 * d[2] + d[3]); }
};

// A cover C with lower <= C <= upper, its cubes (under prefix) appended to
// out; returns the function of the cubes it added.
uint16_t isop(uint16_t lower, uint16_t upper, int v, Digits prefix, std::vector<uint8_t> &out)
{
  if (lower == 0) return 0;
  if (upper == 0xFFFF) {
    out.push_back(prefix.code());
    return 0xFFFF;
  }
  while (v >= 0 && !depends(lower, v) && !depends(upper, v)) v--;
  // lower is neither 0 nor beyond upper's ones, so some variable remains.
  const uint16_t l0 = cofactor0(lower, v), l1 = cofactor1(lower, v);
  const uint16_t u0 = cofactor0(upper, v), u1 = cofactor1(upper, v);
  Digits p0 = prefix, p1 = prefix;
  p0.d[v] = 0;
  p1.d[v] = 1;
  const uint16_t f0 = isop(static_cast<uint16_t>(l0 & ~u1), u0, v - 1, p0, out);
  const uint16_t f1 = isop(static_cast<uint16_t>(l1 & ~u0), u1, v - 1, p1, out);
  const uint16_t rest = static_cast<uint16_t>((l0 & ~f0) | (l1 & ~f1));
  const uint16_t fs = isop(rest, static_cast<uint16_t>(u0 & u1), v - 1, prefix, out);
  return static_cast<uint16_t>((f0 & ~kVarTable[v]) | (f1 & kVarTable[v]) | fs);
}

}  // namespace

AigManager::SopCovers::~SopCovers()
{
  for (auto &slot : slots_) delete[] slot.load(std::memory_order_relaxed);
}

const uint8_t *AigManager::SopCovers::compute(uint32_t t) const
{
  std::vector<uint8_t> codes;
  if (t != 0) isop(static_cast<uint16_t>(t), static_cast<uint16_t>(t), 3, Digits(), codes);
  // An irredundant cover of four variables has at most eight cubes.
  uint8_t *block = new uint8_t[codes.size() + 1];
  block[0] = static_cast<uint8_t>(codes.size());
  std::copy(codes.begin(), codes.end(), block + 1);
  const uint8_t *expected = nullptr;
  // Another thread may have set the slot meanwhile: its block serves.
  if (!slots_[t].compare_exchange_strong(expected, block, std::memory_order_acq_rel)) {
    delete[] block;
    return expected;
  }
  return block;
}

const AigManager::SopCovers &AigManager::shared_sop_covers()
{
  static const SopCovers table;
  return table;
}

}  // namespace pelkor
