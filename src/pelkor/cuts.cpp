// Cut operations of the technology mapper: merging, dominance, truth tables
// of merged cuts, support minimisation and the area-flow cost, in the
// manner of priority-cut mappers (Mishchenko, Cho, Chatterjee, Brayton,
// "Combinational and sequential mapping with priority cuts", 2007).
#include "pelkor/aig.h"

#include <algorithm>

#include "pelkor/bigalloc.h"

namespace pelkor {

namespace {

uint32_t sig_bit(AigLit leaf) { return 1u << (aig_id(leaf) % 32); }

// Adjacent variable swaps of a 16-bit truth table.
uint16_t swap_adjacent(uint16_t t, int i)
{
  switch (i) {
    case 0:
      return static_cast<uint16_t>((t & 0x9999) | ((t & 0x2222) << 1) | ((t & 0x4444) >> 1));
    case 1:
      return static_cast<uint16_t>((t & 0xC3C3) | ((t & 0x0C0C) << 2) | ((t & 0x3030) >> 2));
    default:
      return static_cast<uint16_t>((t & 0xF00F) | ((t & 0x00F0) << 4) | ((t & 0x0F00) >> 4));
  }
}

// The table of a over out's leaves (a's leaves among them).
uint16_t stretch(uint16_t t, const AigManager::Cut &a, const AigManager::Cut &out)
{
  int j = a.size - 1;
  for (int p = out.size - 1; p >= 0 && j >= 0; p--) {
    if (out.leaves[p] != a.leaves[j]) continue;
    for (int k = j; k < p; k++) t = swap_adjacent(t, k);
    j--;
  }
  return t;
}

}  // namespace

AigManager::Cut AigManager::trivial_cut(AigLit node)
{
  Cut c{0xAAAA, 1, sig_bit(node), {aig_regular(node), 0, 0, 0}};
  return c;
}

AigManager::Cut AigManager::empty_cut()
{
  Cut c{0xFFFF, 0, 0, {0, 0, 0, 0}};
  return c;
}

bool AigManager::merge_cuts(const Cut &a, const Cut &b, Cut &out)
{
  const Cut &s = a.size <= b.size ? a : b;
  const Cut &l = a.size <= b.size ? b : a;
  if (l.size == 4) {
    if (s.size == 4) {
      if (s.signature != l.signature) return false;
      for (int i = 0; i < 4; i++)
        if (s.leaves[i] != l.leaves[i]) return false;
    } else {
      if ((s.signature & ~l.signature) != 0 || !leaves_subset(s, l)) return false;
    }
    out = l;
    return true;
  }
  // Merge of two lists in decreasing id order.
  int i = 0, j = 0, n = 0;
  AigLit leaves[4] = {0, 0, 0, 0};
  while (i < a.size || j < b.size) {
    AigLit next;
    if (j >= b.size || (i < a.size && aig_id(a.leaves[i]) > aig_id(b.leaves[j]))) {
      next = a.leaves[i++];
    } else if (i >= a.size || aig_id(b.leaves[j]) > aig_id(a.leaves[i])) {
      next = b.leaves[j++];
    } else {
      next = a.leaves[i++];
      j++;
    }
    if (n == 4) return false;
    leaves[n++] = next;
  }
  out.size = static_cast<int16_t>(n);
  for (int k = 0; k < 4; k++) out.leaves[k] = leaves[k];
  out.signature = a.signature | b.signature;
  out.truth = 0;
  return true;
}

uint16_t AigManager::cut_compute_truth_table(const Cut &out, const Cut &a, bool negate_a, const Cut &b, bool negate_b)
{
  uint16_t ta = negate_a ? static_cast<uint16_t>(~a.truth) : a.truth;
  uint16_t tb = negate_b ? static_cast<uint16_t>(~b.truth) : b.truth;
  return static_cast<uint16_t>(stretch(ta, a, out) & stretch(tb, b, out));
}

bool AigManager::cut_minimize_support(Cut &c, bool allow_empty)
{
  static const uint16_t kLow[4] = {0x5555, 0x3333, 0x0F0F, 0x00FF};
  static const uint16_t kHigh[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
  uint16_t t = c.truth;
  bool in_support[4] = {false, false, false, false};
  int k = 0;
  for (int i = 0; i < c.size; i++) {
    in_support[i] = (t & kLow[i]) != ((t & kHigh[i]) >> (1 << i));
    k += in_support[i];
  }
  if (k == c.size || (k == 0 && !allow_empty)) return false;
  int pos = 0;
  for (int i = 0; i < c.size; i++) {
    if (!in_support[i]) continue;
    for (int j = i; j > pos; j--) t = swap_adjacent(t, j - 1);
    c.leaves[pos++] = c.leaves[i];
  }
  for (int i = pos; i < 4; i++) c.leaves[i] = 0;
  c.size = static_cast<int16_t>(pos);
  c.truth = t;
  c.signature = 0;
  for (int i = 0; i < pos; i++) c.signature |= sig_bit(c.leaves[i]);
  return true;
}

uint32_t AigManager::get_area_flow_cost(const Cut &c, AigIdMap<int32_t> &parents, AigIdMap<uint32_t> &area,
                                        const SopCovers &covers, uint32_t &refs_out)
{
  uint32_t cost = 10 * static_cast<uint32_t>(covers[c.truth].size() + covers[static_cast<uint16_t>(~c.truth)].size());
  refs_out = 0;
  for (int i = 0; i < c.size; i++) {
    uint32_t r = static_cast<uint32_t>(parents[c.leaves[i]]);
    refs_out += r;
    cost += area[c.leaves[i]] / (r == 0 ? 1 : r);
  }
  return cost;
}

AigManager::CutArena::~CutArena()
{
  for (Cut *c : chunks_) big_free(c);
}

AigManager::Cut *AigManager::CutArena::take(size_t n)
{
  if (n > left_) {
    // 64Ki cuts (2.5 MiB) per chunk: huge pages, few allocations.
    size_t size = std::max<size_t>(n, size_t(1) << 16);
    next_ = static_cast<Cut *>(big_alloc(size * sizeof(Cut)));
    chunks_.push_back(next_);
    left_ = size;
  }
  Cut *block = next_;
  next_ += n;
  left_ -= n;
  return block;
}

void AigManager::CnfData_::reset(uint64_t, bool)
{
  stack.clear();
  work.clear();
  collapse_leaves.clear();
  seen.clear();
}

}  // namespace pelkor
