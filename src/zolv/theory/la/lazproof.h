// Proof nodes of the integer layer: branch-and-bound lemmas, tightened
// constraints, internal case splits, Diophantine conflicts (a combination
// of equations whose coefficient gcd does not divide its constant) and
// plain conflicts given by their constraint ids. Reference counted like
// every proof node; each holds its own copies.
#pragma once

#include <utility>
#include <vector>

#include "zolv/dpll/dpllproof.h"
#include "zolv/theory/la/laproof.h"
#include "zolv/theory/la/termmapper.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/qnumber.h"

namespace zolv::laz {

// The lemma clause itself; lit3 is undefined for a two-literal clause.
class LaZBBLemma : public dpll::proof::TheoryProof {
 public:
  LaZBBLemma(TheoryLit l1, TheoryLit l2, TheoryLit l3)
      : dpll::proof::TheoryProof(nullptr, nullptr), lit1(l1), lit2(l2), lit3(l3)
  {
  }
  TheoryLit lit1, lit2, lit3;
};

class LaZTighteningProof : public la::LaProof {
 public:
  std::vector<int> sources;
  std::vector<QNumber> multipliers;
  QNumber divisor;
  int fresh_var = 0;
};

// Both branches of a case split are infeasible; holds one reference of
// each case proof.
class LaZInternalBBProof : public dpll::proof::TheoryProof {
 public:
  LaZInternalBBProof(int lc, const la::LinearTerm& lt, proof::Proof* lp, int rc, const la::LinearTerm& rt,
                     proof::Proof* rp)
      : dpll::proof::TheoryProof(nullptr, nullptr),
        left_proof(lp),
        right_proof(rp),
        left_constraint(lc),
        right_constraint(rc),
        left_term(lt),
        right_term(rt)
  {
  }
  ~LaZInternalBBProof() override
  {
    la::release_proof(left_proof);
    la::release_proof(right_proof);
  }
  proof::Proof* left_proof;
  proof::Proof* right_proof;
  int left_constraint;
  int right_constraint;
  la::LinearTerm left_term;
  la::LinearTerm right_term;
};

// The equality constraints combined with their multipliers.
class LaZEqSubProof : public dpll::proof::TheoryProof {
 public:
  LaZEqSubProof(const std::vector<int>& c, const std::vector<QNumber>& m)
      : dpll::proof::TheoryProof(nullptr, nullptr), constraints(c), multipliers(m)
  {
  }
  std::vector<int> constraints;
  std::vector<QNumber> multipliers;
};

class LaZConflict : public dpll::proof::TheoryProof {
 public:
  explicit LaZConflict(std::vector<int> c) : dpll::proof::TheoryProof(nullptr, nullptr), constraints(std::move(c)) {}
  std::vector<int> constraints;
};

}  // namespace zolv::laz
