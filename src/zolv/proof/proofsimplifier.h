// Compression of resolution proofs of unsatisfiability by pivot recycling
// with intersection of safe-literal sets (the RecyclePivotsWithIntersection
// method of Fontaine, Merz and Woltzenlogel Paleo): the resolution chains are
// binarised, a top-down walk removes every resolution whose pivot is
// resolved away again on all paths to the root, and a bottom-up walk
// rebuilds a proof over the same leaves. Every walk is iterative: a binary
// graph is as deep as the proof has resolution steps.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "zolv/dpll/dpllproof.h"
#include "zolv/utils/hashmap.h"
#include "zolv/proof/prooflitset.h"

namespace zolv::proof {

class ProofSimplifier {
 public:
  // One binary resolution. The left premise's clause holds the negated
  // pivot, the right one's the pivot; a removed premise is null. The node
  // holds one reference on each premise, released by the simplifier's
  // walks rather than its destructor (the graph is too deep to recurse).
  class BinRes : public Proof {
   public:
    BinRes(Proof* left, dpll::Lit pivot, Proof* right) : d_left(left), d_right(right), d_pivot(pivot) {}
    Proof* left() const { return d_left; }
    Proof* right() const { return d_right; }
    dpll::Lit pivot() const { return d_pivot; }
    std::uint32_t parents() const { return d_parents; }

   private:
    friend class ProofSimplifier;
    Proof* d_left;
    Proof* d_right;
    dpll::Lit d_pivot;  // always positive
    std::uint32_t d_parents = 0;
  };

  // Status of an entry of the regularisation walk.
  enum SimplStatus : std::uint8_t { VISIT = 0, CHECK_RIGHT = 1, PASS = 2, DELETE = 3 };

  ProofSimplifier() = default;
  ProofSimplifier(const ProofSimplifier&) = delete;
  ProofSimplifier& operator=(const ProofSimplifier&) = delete;
  ~ProofSimplifier();

  // A proof of the clause of p (borrowed), with one reference for the
  // caller: p itself when nothing was removed. p and the nodes below it
  // change only in their reference counts. Throws zolv::Exception "unknown
  // proof node" for a leaf that is no hypothesis or theory lemma, and
  // std::bad_alloc; the simplifier is idle again afterwards either way.
  Proof* simplify(Proof* p);

  // p as a tree of "(res ...)" and "(leaf ...)" texts, literals in DIMACS
  // form, on standard output (or the given stream).
  static void debug_dump(const Proof* p);
  static void debug_dump(const Proof* p, std::ostream& out);

 private:
  typedef dpll::Lit Lit;

  Proof* make_bin(Proof* p);
  bool do_simplify(Proof* b);
  void do_step();
  Proof* rebuild_proof(Proof* b);

  BinRes* new_binres(Proof* left, Lit pivot, Proof* right);
  void update_recycled(Proof* m, const ProofLitSet& parent, Lit edge);
  void update_lit_set(Proof* n, Proof* from, Proof* other);
  void init_lit_set(Proof* n);
  void clear_lit_sets();
  void reset();

  // Drops one reference held by the binary graph; a binary node freed by it
  // drops its premises' references in turn, all without recursion.
  static void release_bin(Proof* p);
  void release_created();

  hsh::HashMap<const Proof*, std::uint32_t> d_visits;
  std::vector<Proof*> d_stack;
  std::vector<SimplStatus> d_status;
  std::vector<Proof*> d_created;
  hsh::HashMap<const Proof*, ProofLitSet> d_lits;
  hsh::HashMap<const Proof*, Proof*> d_bin;
  hsh::HashMap<const Proof*, Proof*> d_rebuilt;
  bool d_changed = false;
};

// Makes the engine's "dpll.proof_simplification" run this simplifier.
void install_proof_simplifier();

}  // namespace zolv::proof
