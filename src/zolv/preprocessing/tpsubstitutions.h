// The standard rules of top-level propagation: which top-level atoms
// define a substitution, and what it is.
#pragma once

#include <string>
#include <vector>

#include "zolv/preprocessing/toplevelpropagator.h"

namespace zolv {
namespace tpsubst {

typedef ToplevelPropagator::subst_check_fun subst_check_fun;

#define ZOLV_TPSUBST_RULE(name)                                                                                   \
  class name : public subst_check_fun {                                                                           \
   public:                                                                                                        \
    using subst_check_fun::operator();                                                                            \
    bool operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,               \
                    const Term*& value) override;                                                                 \
    std::string get_signature() const override { return #name; }                                                  \
  };

ZOLV_TPSUBST_RULE(IffSubst)
ZOLV_TPSUBST_RULE(NotIffSubst)
ZOLV_TPSUBST_RULE(BoolConstSubst)
ZOLV_TPSUBST_RULE(NegBoolConstSubst)
ZOLV_TPSUBST_RULE(BVZextEqSubst)
ZOLV_TPSUBST_RULE(BVSextEqSubst)
ZOLV_TPSUBST_RULE(BVSelectEqSubst)
ZOLV_TPSUBST_RULE(BVDiseqOneSubst)
#undef ZOLV_TPSUBST_RULE

// Variable = term, either way round.
class EqSubst : public subst_check_fun {
 public:
  bool operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                  const Term*& value) override;
  bool operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term, const Term*& value,
                  bool& keep) override
  {
    keep = false;
    return (*this)(p, mgr, atom, term, value);
  }
  std::string get_signature() const override { return "EqSubst"; }
};

// Solves a linear equation for a summand with coefficient 1 or -1 (the
// last one met); tried only in the first iteration of a call.
class RatPolyEqSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                  const Term*& value) override;
  bool is_expensive() const override { return true; }
  std::string get_signature() const override { return "RatPolyEqSubst"; }

 private:
  std::vector<const Term*> d_stack;
};

// An array read at a numeral index equal to a read-free term; the equation
// stays in the formula. Not in the standard set.
class ArrayReadEqSubst : public subst_check_fun {
 public:
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term, const Term*& value,
                  bool& keep) override;
  std::string get_signature() const override { return "ArrayReadEqSubst"; }
};

void register_standard_substitutions(ToplevelPropagator* p);

}  // namespace tpsubst
}  // namespace zolv
