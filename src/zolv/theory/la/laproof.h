// Proof nodes of the linear-arithmetic solver: Farkas-style certificates
// built from hypotheses (asserted bounds) and non-negative combinations.
// Nodes are reference counted; releasing a node releases its children
// through one work list, so long chains never recurse.
#pragma once

#include "zolv/theory/la/laequation.h"
#include "zolv/utils/proof.h"
#include "zolv/utils/qnumber.h"

namespace zolv::la {

class LaProof : public proof::Proof {};

// An asserted constraint; sign_ picks the half of an equality or
// disequality (+1 lower, -1 upper), 0 for a plain bound.
class LaHyp : public LaProof {
 public:
  int constraint_ = 0;
  int sign_ = 0;
};

// coeff1_*P1 + coeff2_*P2; a null coefficient stands for 1. Takes over the
// references and coefficients it is given.
class LaComb : public LaProof {
 public:
  LaComb(QNumber* coeff1, proof::Proof* proof1, QNumber* coeff2, proof::Proof* proof2, int tag1, int tag2, int tag3)
      : coeff1_(coeff1), coeff2_(coeff2), proof1_(proof1), proof2_(proof2), tag1_(tag1), tag2_(tag2), tag3_(tag3)
  {
  }
  ~LaComb() override;
  const QNumber& get_coeff1() const { return coeff1_ ? *coeff1_ : one; }
  const QNumber& get_coeff2() const { return coeff2_ ? *coeff2_ : one; }

  QNumber* coeff1_;
  QNumber* coeff2_;
  proof::Proof* proof1_;
  proof::Proof* proof2_;
  int tag1_, tag2_, tag3_;

  static const QNumber one;
};

class LaCombImp : public LaProof {
 public:
  LaCombImp(int constraint, int sign, proof::Proof* p) : constraint_(constraint), sign_(sign), proof_(p) {}
  ~LaCombImp() override;
  int constraint_;
  int sign_;
  proof::Proof* proof_;
};

class LaNeq : public LaProof {
 public:
  ~LaNeq() override;
  int constraint_ = 0;
  proof::Proof* proof1_ = nullptr;
  proof::Proof* proof2_ = nullptr;
};

class LaFakeHyp : public LaProof {
 public:
  ~LaFakeHyp() override;
  int constraint_ = 0;
  int sign_ = 0;
  Equation* equation_ = nullptr;
};

// Drops one reference of p (null allowed); a node whose last reference
// goes is deleted, and its children after it, without recursion.
void release_proof(proof::Proof* p);

}  // namespace zolv::la
