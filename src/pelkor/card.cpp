/*
 * Builds "at most k" formulas in two ways. With a symbolic bound, the inputs are summed by
 * ripple-carry adders and the sum is compared with the bound bit by bit. With a fixed k, the
 * inputs are split in halves, sorted recursively and merged, keeping no more than the first k + 1
 * outputs. Sorted lists put true values first, so output i is true exactly when at least i + 1
 * inputs are.
 */
#include "pelkor/card.h"

#include <algorithm>
#include <utility>

namespace pelkor {

namespace {

AigLit mk_or(AigManager &m, AigLit p, AigLit q) { return aig_not(m.aig_and(aig_not(p), aig_not(q))); }

AigLit mk_xor(AigManager &m, AigLit p, AigLit q)
{
  return m.aig_and(aig_not(m.aig_and(p, q)), aig_not(m.aig_and(aig_not(p), aig_not(q))));
}

// out = x + y over the width of x; out may be x.
void make_adder(AigManager &m, const AigList &x, const AigList &y, AigList &out)
{
  // The carry out of the top bit is dropped, so the sum wraps. y needs at least as many bits as x.
  // Both bits are read before out[i] is written, which is what lets out be x.
  AigLit c = m.aig_false();
  out.resize(std::max(out.size(), x.size()));
  for (size_t i = 0; i < x.size(); ++i) {
    const AigLit xi = x[i], yi = y[i];
    const AigLit h = mk_xor(m, xi, yi);
    out[i] = mk_xor(m, h, c);
    c = mk_or(m, m.aig_and(xi, yi), m.aig_and(h, c));
  }
}

void push_comparator(AigManager &m, AigLit p, AigLit q, AigList &out)
{
  // The disjunction goes first because the lists are sorted with true values in front.
  out.push_back(mk_or(m, p, q));
  out.push_back(m.aig_and(p, q));
}

void split_parity(const AigList &v, AigList &even, AigList &odd)
{
  for (size_t i = 0; i < v.size(); ++i) (i % 2 == 0 ? even : odd).push_back(v[i]);
}

// The merging networks recurse on halves of their inputs, so the depth of
// the recursion is logarithmic in the number of inputs.
void make_merge(AigManager &m, const AigList &a_in, const AigList &b_in, AigList &out)
{
  out.clear();
  if (a_in.size() == 1 && b_in.size() == 1) {
    push_comparator(m, a_in[0], b_in[0], out);
    return;
  }
  if (a_in.empty()) {
    out = b_in;
    return;
  }
  if (b_in.empty()) {
    out = a_in;
    return;
  }
  const AigList *a = &a_in, *b = &b_in;
  if (a->size() % 2 == 1 && b->size() % 2 == 0) std::swap(a, b);
  const bool both_odd = a->size() % 2 == 1 && b->size() % 2 == 1;
  const bool both_even = a->size() % 2 == 0 && b->size() % 2 == 0;
  AigList ae, ao, be, bo, v, w;
  split_parity(*a, ae, ao);
  split_parity(*b, be, bo);
  // Both inputs must be sorted. Merging even and odd positions apart leaves v with zero to two
  // more true values than w, so comparing w[k - 1] with v[k] finishes the order. For sizes 3 and
  // 3, v has 4 entries and w has 2: v[0], two comparators and v[3] give 6 outputs.
  make_merge(m, ae, be, v);
  make_merge(m, ao, bo, w);
  out.push_back(v[0]);
  const size_t L = both_odd ? v.size() - 1 : v.size();
  for (size_t k = 1; k < L; ++k) push_comparator(m, w[k - 1], v[k], out);
  if (both_even) out.push_back(w.back());
  if (both_odd) out.push_back(v.back());
}

void make_smerge(AigManager &m, size_t mm, const AigList &a, const AigList &b, AigList &out)
{
  out.clear();
  if (a.size() == 1 && b.size() == 1 && mm == 1) {
    out.push_back(mk_or(m, a[0], b[0]));
    return;
  }
  if (mm >= a.size() + b.size()) {
    make_merge(m, a, b, out);
    return;
  }
  // Entries past the first mm of a sorted list cannot change the first mm outputs, so they are cut
  // off.
  if (mm < a.size() || mm < b.size()) {
    AigList ca(a.begin(), a.begin() + static_cast<long>(std::min(mm, a.size())));
    AigList cb(b.begin(), b.begin() + static_cast<long>(std::min(mm, b.size())));
    make_smerge(m, mm, ca, cb, out);
    return;
  }
  // The sizes are chosen so that exactly mm outputs result. For mm = 4 and two lists of 3, c = 3
  // and d = 2: v[0], one comparator on w[0] and v[1], and the disjunction of v[2] and w[1] give 4.
  // The last comparator needs only its upper output.
  const size_t c = mm % 2 == 1 ? (mm + 1) / 2 : mm / 2 + 1;
  const size_t d = mm / 2;
  AigList ae, ao, be, bo, v, w;
  split_parity(a, ae, ao);
  split_parity(b, be, bo);
  make_smerge(m, c, ae, be, v);
  make_smerge(m, d, ao, bo, w);
  out.push_back(v[0]);
  const size_t L = mm % 2 == 0 ? v.size() - 1 : v.size();
  for (size_t k = 1; k < L; ++k) push_comparator(m, w[k - 1], v[k], out);
  if (mm % 2 == 0) out.push_back(mk_or(m, v.back(), w.back()));
}

// The inputs must not be empty: neither base case would stop the halving.
void make_sorting(AigManager &m, const AigList &inputs, AigList &out)
{
  out.clear();
  const size_t n = inputs.size();
  if (n == 1) {
    out = inputs;
    return;
  }
  if (n == 2) {
    push_comparator(m, inputs[0], inputs[1], out);
    return;
  }
  const AigList lo(inputs.begin(), inputs.begin() + static_cast<long>(n / 2));
  const AigList hi(inputs.begin() + static_cast<long>(n / 2), inputs.end());
  AigList a, b;
  make_sorting(m, lo, a);
  make_sorting(m, hi, b);
  make_merge(m, a, b, out);
}

// Gives the first min(mm, n) outputs of the sorted inputs; mm must be at least 1.
void make_card(AigManager &m, size_t mm, const AigList &inputs, AigList &out)
{
  const size_t n = inputs.size();
  if (mm < n) {
    const AigList lo(inputs.begin(), inputs.begin() + static_cast<long>(n / 2));
    const AigList hi(inputs.begin() + static_cast<long>(n / 2), inputs.end());
    AigList a, b;
    make_card(m, mm, lo, a);
    make_card(m, mm, hi, b);
    make_smerge(m, mm, a, b, out);
  } else {
    make_sorting(m, inputs, out);
  }
}

}  // namespace

unsigned get_atmost_num_bits(const AigList &inputs)
{
  unsigned bits = 0;
  // Five inputs take the values 5, 2, 1 and give 3 bits, enough for the count 101.
  for (size_t n = inputs.size(); n != 0; n >>= 1) ++bits;
  return bits == 0 ? 1 : bits;
}

void make_number(AigManager &mgr, uint64_t value, AigList &bits)
{
  for (size_t i = 0; i < bits.size(); ++i)
    bits[i] = i < 64 && ((value >> i) & 1) != 0 ? mgr.aig_true() : mgr.aig_false();
}

AigLit make_atmost(Model &model, const AigList &inputs, const AigList &bound)
{
  AigManager &m = *model.aig_manager;
  const size_t w = bound.size();
  // Callers give at least one bit; with none the count wraps to 0, which
  // is at most the empty bound's 0.
  if (w == 0) return m.aig_true();
  AigList acc(w, m.aig_false());
  if (!inputs.empty()) acc[0] = inputs[0];
  if (inputs.size() >= 2) {
    AigList tmp(w, m.aig_false());
    for (size_t i = 1; i < inputs.size(); ++i) {
      tmp[0] = inputs[i];
      make_adder(m, acc, tmp, acc);
    }
  }
  AigLit r = m.aig_true();
  // Going from the lowest bit up, the highest differing bit decides last, and equal numbers leave
  // r true. For count 101 and bound 110, bit 0 makes r false, bit 1 makes it true and bit 2 keeps
  // it.
  for (size_t i = 0; i < w; ++i) {
    const AigLit x = mk_xor(m, acc[i], bound[i]);
    r = mk_or(m, m.aig_and(x, bound[i]), m.aig_and(aig_not(x), r));
  }
  return r;
}

AigLit make_atmost(Model &model, const AigList &inputs, uint64_t k)
{
  AigManager &m = *model.aig_manager;
  if (k >= inputs.size()) return m.aig_true();
  if (k == 0) {
    AigLit r = m.aig_true();
    for (AigLit l : inputs) r = m.aig_and(r, aig_not(l));
    return r;
  }
  AigList out;
  // Since k is below the number of inputs, out has exactly k + 1 entries, and its last is true
  // when more than k inputs are.
  make_card(m, static_cast<size_t>(k) + 1, inputs, out);
  return aig_not(out.back());
}

}  // namespace pelkor
