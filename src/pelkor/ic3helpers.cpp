/*
 * Orders pending proof obligations in a heap, filters subsumption tests by signature, caches the
 * support of literals and builds the counter circuit of k-liveness. The queue holds borrowed
 * pointers, so an obligation must stay alive, with level and stamp unchanged, while queued.
 * subsumes relies on calc_abstraction having run since lits last changed.
 */
#include "pelkor/ic3helpers.h"

#include <algorithm>
#include <unordered_set>

namespace pelkor {

namespace {

// a lies below b in the heap.
bool obligation_below(const ProofObligation *a, const ProofObligation *b)
{
  // The heap functions put the greatest element in front, so a higher level must compare as
  // smaller: level 1 stamp 3 comes out before level 2 stamp 9.
  return a->level > b->level || (a->level == b->level && a->stamp < b->stamp);
}

}  // namespace

uint64_t ProofObligation::length() const
{
  uint64_t n = 1;
  for (const ProofObligation *p = parent; p != nullptr; p = p->parent) ++n;
  return n;
}

void ProofObligationQueue::push(ProofObligation *o)
{
  heap_.push_back(o);
  std::push_heap(heap_.begin(), heap_.end(), obligation_below);
}

void ProofObligationQueue::pop()
{
  std::pop_heap(heap_.begin(), heap_.end(), obligation_below);
  heap_.pop_back();
}

void FrameCube::calc_abstraction()
{
  signature = 0;
  for (AigLit l : lits) signature |= 1u << (aig_id(l) % 32);
}

bool FrameCube::subsumes(const FrameCube &other) const
{
  if (other.lits.size() < lits.size()) return false;
  // A bit missing in other proves a literal missing. The converse fails, since ids 5 and 37 share
  // bit 5, hence the exact search below.
  if ((signature & ~other.signature) != 0) return false;
  if (lits.empty()) return true;
  if (other.lits.empty()) return false;
  for (AigLit l : lits) {
    if (other.lits[0] == l) continue;
    if (std::find(other.lits.begin() + 1, other.lits.end(), l) == other.lits.end()) return false;
  }
  return true;
}

const AigList &COIManager::get_trans_coi(AigLit lit)
{
  auto it = cache.find(lit);
  if (it != cache.end()) return it->second;
  AigList stack{aig_regular(lit)}, out;
  std::unordered_set<AigLit> seen;
  while (!stack.empty()) {
    const AigLit n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    if (aig_is_and(n)) {
      stack.push_back(aig_regular(aig_right(n)));
      stack.push_back(aig_regular(aig_left(n)));
    } else if (model->is_statevar(n) || model->is_inputvar(n)) {
      out.push_back(n);
    }
  }
  std::sort(out.begin(), out.end(), aig_lt);
  return cache.emplace(lit, std::move(out)).first->second;
}

void KLivenessCounter::init(Model *, AigLit lit)
{
  k = 0;
  signal = lit;
}

AigLit KLivenessCounter::increment(Model *model)
{
  AigManager &m = *model->aig_manager;
  ++k;
  const AigLit v = model->fresh_var();
  // The stage stays true while the counted literal does.
  const AigLit next = m.aig_and(signal, v);
  model->add_aiger_latch(v, m.aig_true(), next);
  // The new signal is signal or v. At the first failure v is still true and masks it; v is false
  // from the next step on, so a second failure shows.
  signal = aig_not(m.aig_and(aig_not(signal), aig_not(v)));
  return v;
}

}  // namespace pelkor
