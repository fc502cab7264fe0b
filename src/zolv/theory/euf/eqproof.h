// Proof nodes of the E-graph: hypotheses, transitivity chains, congruences
// and the refutations built on them. Each node holds one reference of each
// sub-proof it names and drops them when destroyed.
#pragma once

#include <deque>
#include <vector>

#include "zolv/utils/proof.h"

namespace zolv {

class Term;

namespace euf {

class Solver;

// Drops one reference. Releases nested inside a release are queued, so
// destroying a proof as deep as the terms takes no stack.
void release(proof::Proof* p);

// The three kinds of node a congruence graph is built from are told
// without a dynamic cast (the interpolator walks one proof per conflict).
enum class EqKind : unsigned char { OTHER, HYP, TRANS, CONGR };

class EqProof : public proof::Proof {
 public:
  ~EqProof() override = default;
  virtual const Term* get_left() const { return nullptr; }
  virtual const Term* get_right() const { return nullptr; }
  EqKind kind() const { return d_kind; }

 protected:
  explicit EqProof(EqKind k = EqKind::OTHER) : d_kind(k) {}

 private:
  EqKind d_kind;
};

// An asserted atom: x = y for an equality, p = true for any other atom.
class EqHyp final : public EqProof {
 public:
  EqHyp(const Term* l, const Term* r, const Term* atom) : EqProof(EqKind::HYP), d_left(l), d_right(r), d_atom(atom) {}
  const Term* get_left() const override { return d_left; }
  const Term* get_right() const override { return d_right; }
  const Term* get_atom() const { return d_atom; }

 private:
  const Term *d_left, *d_right, *d_atom;
};

// left = right by the chain of steps, first to last.
class EqTrans final : public EqProof {
 public:
  EqTrans(const Term* l, const Term* r) : EqProof(EqKind::TRANS), d_left(l), d_right(r) {}
  ~EqTrans() override
  {
    for (EqProof* p : d_steps) release(p);
  }
  const Term* get_left() const override { return d_left; }
  const Term* get_right() const override { return d_right; }
  // Takes over the caller's reference of p.
  void push_proof_back(EqProof* p) { d_steps.push_back(p); }
  void push_proof_front(EqProof* p) { d_steps.push_front(p); }
  const std::deque<EqProof*>& get_steps() const { return d_steps; }

 private:
  const Term *d_left, *d_right;
  std::deque<EqProof*> d_steps;
};

// Two applications of one symbol, equal argument by argument (a null entry
// where the arguments are the same term).
class EqCongr final : public EqProof {
 public:
  EqCongr(const Term* l, const Term* r) : EqProof(EqKind::CONGR), d_left(l), d_right(r) {}
  ~EqCongr() override
  {
    for (EqProof* p : d_args) release(p);
  }
  const Term* get_left() const override { return d_left; }
  const Term* get_right() const override { return d_right; }
  void push_arg(EqProof* p) { d_args.push_back(p); }
  const std::vector<EqProof*>& get_args() const { return d_args; }

 private:
  const Term *d_left, *d_right;
  std::vector<EqProof*> d_args;
};

// The atom cannot be false: proof shows its arguments equal (no right term)
// or the atom equal to right (the true constant).
class EqNeq : public EqProof {
 public:
  EqNeq(const Term* atom, EqProof* proof, const Term* right) : d_atom(atom), d_proof(proof), d_right(right) {}
  ~EqNeq() override { release(d_proof); }
  const Term* get_left() const override;
  const Term* get_right() const override;
  const Term* get_atom() const { return d_atom; }
  EqProof* get_proof() const { return d_proof; }
  const Term* get_right_term() const { return d_right; }

 private:
  const Term* d_atom;
  EqProof* d_proof;
  const Term* d_right;
};

// Two different numerals proved equal.
class EqNumericNeq : public EqProof {
 public:
  EqNumericNeq(const Term* l, const Term* r, EqProof* p) : d_left(l), d_right(r), d_proof(p) {}
  ~EqNumericNeq() override { release(d_proof); }
  const Term* get_left() const override { return d_left; }
  const Term* get_right() const override { return d_right; }
  EqProof* get_proof() const { return d_proof; }

 private:
  const Term *d_left, *d_right;
  EqProof* d_proof;
};

// x <= y asserted false while x equals the left numeral, y the right one,
// and the numerals satisfy it.
class EqNumericRel : public EqProof {
 public:
  EqNumericRel(const Term* l, const Term* r, const Term* atom, EqProof* lp, EqProof* rp)
      : d_left(l), d_right(r), d_atom(atom), d_lproof(lp), d_rproof(rp)
  {
  }
  ~EqNumericRel() override
  {
    release(d_lproof);
    release(d_rproof);
  }
  const Term* get_left() const override { return d_left; }
  const Term* get_right() const override { return d_right; }
  const Term* get_atom() const { return d_atom; }
  EqProof* get_left_proof() const { return d_lproof; }
  EqProof* get_right_proof() const { return d_rproof; }

 private:
  const Term *d_left, *d_right, *d_atom;
  EqProof *d_lproof, *d_rproof;
};

// A conflict whose proof is rebuilt from its atoms when asked.
class EqConflict : public EqProof {
 public:
  EqConflict(Solver* s, std::vector<const Term*> atoms) : d_solver(s), d_atoms(std::move(atoms)) {}
  EqProof* compute();
  const std::vector<const Term*>& get_atoms() const { return d_atoms; }

 private:
  Solver* d_solver;
  std::vector<const Term*> d_atoms;
};

// The proof of a dynamic Ackermann lemma over two applications.
class EqDynAck : public EqProof {
 public:
  EqDynAck(const Term* l, const Term* r) : d_left(l), d_right(r) {}
  const Term* get_left() const override { return d_left; }
  const Term* get_right() const override { return d_right; }

 private:
  const Term *d_left, *d_right;
};

}  // namespace euf
}  // namespace zolv
