// Copy-on-write literal sets of proof walks.
#include "zolv/proof/prooflitset.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zolv::proof {

ProofLitSet::ProofLitSet(const ProofLitSet& other) : d_repr(other.d_repr)
{
  if (d_repr) ++d_repr->refcount;
}

ProofLitSet& ProofLitSet::operator=(const ProofLitSet& other)
{
  // Taking the new count first makes self-assignment harmless.
  Repr* r = other.d_repr;
  if (r) ++r->refcount;
  release();
  d_repr = r;
  return *this;
}

ProofLitSet::~ProofLitSet() { release(); }

void ProofLitSet::release()
{
  if (d_repr && --d_repr->refcount == 0) delete d_repr;
  d_repr = nullptr;
}

const std::vector<ProofLitSet::Lit>& ProofLitSet::members() const
{
  static const std::vector<Lit> none;
  return d_repr ? d_repr->lits : none;
}

bool ProofLitSet::find(Lit l) const
{
  return d_repr && std::binary_search(d_repr->lits.begin(), d_repr->lits.end(), l);
}

void ProofLitSet::assign_sorted(const std::vector<Lit>& lits)
{
  // The input must be in ascending order without duplicates, as find and the merging operations
  // rely on it. Detaching first leaves other holders of the old vector unaffected.
  detach_repr();
  d_repr->lits = lits;
}

void ProofLitSet::swap(ProofLitSet& other) { std::swap(d_repr, other.d_repr); }

bool ProofLitSet::detach_repr()
{
  if (!d_repr) {
    d_repr = new Repr{1, {}};
    return true;
  }
  // False means the vector was already unshared and iterators into it still hold; true means
  // d_repr now points to another one.
  if (d_repr->refcount < 2) return false;
  Repr* copy = new Repr{1, d_repr->lits};
  --d_repr->refcount;
  d_repr = copy;
  return true;
}

void ProofLitSet::insert(Lit l)
{
  if (!d_repr) {
    d_repr = new Repr{1, {l}};
    return;
  }
  auto at = std::lower_bound(d_repr->lits.begin(), d_repr->lits.end(), l);
  if (at != d_repr->lits.end() && *at == l) return;
  // After a copy, the position found above belongs to the old vector and must be looked up again.
  if (detach_repr()) at = std::lower_bound(d_repr->lits.begin(), d_repr->lits.end(), l);
  d_repr->lits.insert(at, l);
}

void ProofLitSet::insert(const ProofLitSet& other)
{
  // An empty set simply shares the other's representation, and copying waits until one of them
  // changes.
  if (empty()) {
    *this = other;
    return;
  }
  if (other.empty()) return;
  detach_repr();
  const std::vector<Lit>& a = d_repr->lits;
  const std::vector<Lit>& b = other.d_repr->lits;
  std::vector<Lit> merged;
  merged.reserve(a.size() + b.size());
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged));
  d_repr->lits.swap(merged);
}

void ProofLitSet::erase(Lit l)
{
  // Testing membership before detaching avoids a copy when there is nothing to remove.
  if (!find(l)) return;
  detach_repr();
  auto at = std::lower_bound(d_repr->lits.begin(), d_repr->lits.end(), l);
  d_repr->lits.erase(at);
}

void ProofLitSet::clear()
{
  if (empty()) return;
  detach_repr();
  d_repr->lits.clear();
}

void ProofLitSet::intersect(const ProofLitSet& other, Lit l)
{
  detach_repr();
  std::vector<Lit>& a = d_repr->lits;
  const std::vector<Lit>& b = other.members();
  std::size_t out = 0, j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    while (j < b.size() && b[j] < a[i]) ++j;
    // l survives even if other lacks it, but is not added if this set lacks it. {2, 5, 9} with
    // other {5, 7} and l = 9 becomes {5, 9}. Both vectors are sorted, so j only moves forward, and
    // out never passes i, which allows writing in place.
    if (a[i] == l || (j < b.size() && b[j] == a[i])) a[out++] = a[i];
  }
  a.resize(out);
}

}  // namespace zolv::proof
