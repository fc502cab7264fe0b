// A set of literal codes attached to a proof node (its clause, or the
// literals a proof walk knows to be resolved away below it): an ascending
// array shared copy-on-write, so that passing a set down a proof DAG is a
// reference count increment until somebody changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolv::proof {

class ProofLitSet {
 public:
  typedef std::int32_t Lit;

  ProofLitSet() = default;
  ProofLitSet(const ProofLitSet& other);
  ProofLitSet& operator=(const ProofLitSet& other);
  ~ProofLitSet();

  bool find(Lit l) const;
  bool empty() const { return !d_repr || d_repr->lits.empty(); }
  std::size_t size() const { return d_repr ? d_repr->lits.size() : 0; }
  // The members in ascending order; empty for an empty set.
  const std::vector<Lit>& members() const;

  // Replaces the members by lits, which must be ascending and free of
  // repetitions.
  void assign_sorted(const std::vector<Lit>& lits);
  void swap(ProofLitSet& other);
  void insert(Lit l);
  // The union; an empty set becomes a sharer of other's members.
  void insert(const ProofLitSet& other);
  void erase(Lit l);
  void clear();
  // Keeps exactly the members that are in other or equal l.
  void intersect(const ProofLitSet& other, Lit l);

  // Makes the representation private to this set before a change: creates
  // an empty one when there is none, copies a shared one. True when it
  // created or copied.
  bool detach_repr();

  // Whether the two sets use one representation (for tests of the sharing).
  bool shares_with(const ProofLitSet& other) const { return d_repr && d_repr == other.d_repr; }

 private:
  struct Repr {
    std::uint32_t refcount;
    std::vector<Lit> lits;
  };
  void release();

  Repr* d_repr = nullptr;
};

}  // namespace zolv::proof
