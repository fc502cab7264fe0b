// The simplification functors of the standard simplifier, one class per
// operator tag: Boolean connectives, if-then-else, equalities and arrays;
// arithmetic with the linear normal form; bit-vector and floating-point
// constant folding.
#pragma once

#include <utility>
#include <vector>

#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/qnumber.h"

namespace zolv {
namespace termsimpl {

typedef StdTermSimplifier::simpl_fun simpl_fun;

#define ZOLV_SIMPL_CLASS(name)                                                                                     \
  class name : public simpl_fun {                                                                                  \
   public:                                                                                                         \
    const Term* operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args) override; \
  };

// Boolean, if-then-else, equality
ZOLV_SIMPL_CLASS(AndSimpl)
ZOLV_SIMPL_CLASS(OrSimpl)
ZOLV_SIMPL_CLASS(NotSimpl)
ZOLV_SIMPL_CLASS(IffSimpl)
ZOLV_SIMPL_CLASS(TermIteSimpl)
// Equalities of terms that are neither Int nor Real.
ZOLV_SIMPL_CLASS(GenericEqSimpl)

// Arithmetic
ZOLV_SIMPL_CLASS(PlusSimpl)
ZOLV_SIMPL_CLASS(TimesSimpl)
ZOLV_SIMPL_CLASS(FloorSimpl)
ZOLV_SIMPL_CLASS(IntFromUBvSimpl)
ZOLV_SIMPL_CLASS(IntFromSBvSimpl)
ZOLV_SIMPL_CLASS(IntToBvSimpl)

// Bit-vectors: constant folding only; their normal forms are rewrite rules.
ZOLV_SIMPL_CLASS(BVConcatSimpl)
ZOLV_SIMPL_CLASS(BVSelectSimpl)
ZOLV_SIMPL_CLASS(BVNotSimpl)
ZOLV_SIMPL_CLASS(BVAndSimpl)
ZOLV_SIMPL_CLASS(BVOrSimpl)
ZOLV_SIMPL_CLASS(BVXorSimpl)
ZOLV_SIMPL_CLASS(BVUltSimpl)
ZOLV_SIMPL_CLASS(BVSltSimpl)
ZOLV_SIMPL_CLASS(BVUleSimpl)
ZOLV_SIMPL_CLASS(BVSleSimpl)
ZOLV_SIMPL_CLASS(BVCompSimpl)
ZOLV_SIMPL_CLASS(BVNegSimpl)
ZOLV_SIMPL_CLASS(BVAddSimpl)
ZOLV_SIMPL_CLASS(BVSubSimpl)
ZOLV_SIMPL_CLASS(BVMulSimpl)
ZOLV_SIMPL_CLASS(BVUdivSimpl)
ZOLV_SIMPL_CLASS(BVSdivSimpl)
ZOLV_SIMPL_CLASS(BVUremSimpl)
ZOLV_SIMPL_CLASS(BVSremSimpl)
ZOLV_SIMPL_CLASS(BVLslSimpl)
ZOLV_SIMPL_CLASS(BVLsrSimpl)
ZOLV_SIMPL_CLASS(BVAsrSimpl)
ZOLV_SIMPL_CLASS(BVRolSimpl)
ZOLV_SIMPL_CLASS(BVRorSimpl)
ZOLV_SIMPL_CLASS(BVZextSimpl)
ZOLV_SIMPL_CLASS(BVSextSimpl)

// Floating point: evaluation over constants and a constant rounding mode.
ZOLV_SIMPL_CLASS(FpIsNaNSimpl)
ZOLV_SIMPL_CLASS(FpIsInfSimpl)
ZOLV_SIMPL_CLASS(FpIsZeroSimpl)
ZOLV_SIMPL_CLASS(FpIsSubnormalSimpl)
ZOLV_SIMPL_CLASS(FpNegSimpl)
ZOLV_SIMPL_CLASS(FpAddSimpl)
ZOLV_SIMPL_CLASS(FpSubSimpl)
ZOLV_SIMPL_CLASS(FpMulSimpl)
ZOLV_SIMPL_CLASS(FpDivSimpl)
ZOLV_SIMPL_CLASS(FpEqSimpl)
ZOLV_SIMPL_CLASS(FpLtSimpl)
ZOLV_SIMPL_CLASS(FpLeSimpl)
ZOLV_SIMPL_CLASS(FpCastSimpl)
ZOLV_SIMPL_CLASS(FpFromSBvSimpl)
ZOLV_SIMPL_CLASS(FpFromUBvSimpl)
ZOLV_SIMPL_CLASS(FpToBvSimpl)
ZOLV_SIMPL_CLASS(FpAsIEEEBvSimpl)
ZOLV_SIMPL_CLASS(FpFromIEEEBvSimpl)

#undef ZOLV_SIMPL_CLASS

// The interpreted arithmetic symbols the linear normal form builds with.
struct ArithSymbols {
  explicit ArithSymbols(TermManager* tm);
  const DataType* real_type;
  const DataType* int_type;
  const Symbol *plus_int, *plus_rat, *times_int, *times_rat;
};

// Reused storage of the linear normal form: the monomials, their
// coefficients, the walk over the sum and a two-term argument buffer. A functor
// fills it only on paths that call no builder, so re-entering the functor
// never finds it in use.
struct PolyScratch {
  std::vector<const Term*> monos;
  hsh::HashMap<const Term*, QNumber> coeffs;
  // The walk over the sum's DAG: its stack, the nodes in post-order, the
  // nodes met, and the multiplier of each node.
  std::vector<std::pair<const Term*, bool>> walk;
  std::vector<const Term*> order;
  hsh::HashSet<const Term*> seen;
  hsh::HashMap<const Term*, QNumber> mult;
  std::vector<const Term*> buf = std::vector<const Term*>(2);
  QNumber constant;
  void clear()
  {
    monos.clear();
    coeffs.clear();
    walk.clear();
    order.clear();
    seen.clear();
    mult.clear();
    constant = 0L;
  }
};

// Puts every Int or Real argument of an application into the linear normal
// form. It keeps scratch state across one call, so an instance must not be
// entered again while it runs; nothing it calls re-enters it (it builds
// only numbers and raw terms). Whoever needs one while another may run owns
// its own instance.
class UfArgArithSimpl : public simpl_fun {
 public:
  explicit UfArgArithSimpl(TermManager* tm);
  const Term* operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args) override;

 private:
  ArithSymbols d_syms;
  PolyScratch d_poly;
  std::vector<const Term*> d_args;
};

// Equalities and inequalities over Int and Real in the linear normal form;
// other equalities go to the embedded GenericEqSimpl.
class EqLeqSimpl : public simpl_fun {
 public:
  explicit EqLeqSimpl(TermManager* tm);
  const Term* operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args) override;

 private:
  ArithSymbols d_syms;
  GenericEqSimpl d_generic;
  PolyScratch d_poly;
};

class IntModCongrSimpl : public simpl_fun {
 public:
  explicit IntModCongrSimpl(TermManager* tm) : d_syms(tm) {}
  const Term* operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args) override;

 private:
  ArithSymbols d_syms;
  PolyScratch d_poly;
};

class ArrayReadSimpl : public simpl_fun {
 public:
  explicit ArrayReadSimpl(TermManager* tm) : d_uf(tm) {}
  const Term* operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args) override;

 private:
  UfArgArithSimpl d_uf;
};

class ArrayWriteSimpl : public simpl_fun {
 public:
  explicit ArrayWriteSimpl(TermManager* tm) : d_uf(tm), d_triple(3) {}
  const Term* operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args) override;

 private:
  UfArgArithSimpl d_uf;
  // The current (array, index, value); d_uf calls no builder, so nothing
  // re-enters this functor while the triple is in use.
  std::vector<const Term*> d_triple;
};

// Whether t is a value of its type: a Boolean constant, a numeral, a
// rounding-mode constant, an array built of a constant array and writes of
// values at values; with allow_named also a constant whose name starts with
// '@' (a model value of an uninterpreted type).
bool is_value(const TermManager* tm, const Term* t, bool allow_named);

}  // namespace termsimpl
}  // namespace zolv
