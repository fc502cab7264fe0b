// The standard table: one functor per operator tag that has one, then the
// generated rewrite rules in their binding order.
#include "zolv/rewriting/generatedrules.h"
#include "zolv/rewriting/termsimpl.h"

namespace zolv {
namespace termsimpl {

// Leaves the table partly filled when a registration throws: the functors stored so far sit in the
// simplifier's registry, and the StdTermSimplifier constructor that calls this deletes them before
// it rethrows. The functor lines can stand in any order, because the simplifier looks a functor up
// by its tag.
void register_standard_simplifications(TermManager* tm, StdTermSimplifier* simplifier)
{
  auto add = [&](SymbolTag::tag tag, simpl_fun* f) {
    try {
      // A tag listed twice makes this throw before f is stored, so the registry does not hold f
      // and the handler can delete it without clashing with the constructor's cleanup.
      simplifier->register_simplification(tag, f);
    } catch (...) {
      delete f;
      throw;
    }
  };
  // The UNKNOWN functor works on the arguments, not on the operator: it puts the Int and Real ones
  // into linear normal form.
  add(SymbolTag::UNKNOWN, new UfArgArithSimpl(tm));
  add(SymbolTag::AND, new AndSimpl());
  add(SymbolTag::OR, new OrSimpl());
  add(SymbolTag::NOT, new NotSimpl());
  add(SymbolTag::IFF, new IffSimpl());
  add(SymbolTag::PLUS, new PlusSimpl());
  add(SymbolTag::TIMES, new TimesSimpl());
  add(SymbolTag::FLOOR, new FloorSimpl());
  add(SymbolTag::LEQ, new EqLeqSimpl(tm));
  // EQ gets an object of its own although LEQ has one of the same class. The simplifier's
  // destructor deletes each registry entry, so one object under two tags would be deleted twice.
  add(SymbolTag::EQ, new EqLeqSimpl(tm));
  add(SymbolTag::ITE, new TermIteSimpl());
  // Takes tm at construction because its ArithSymbols member is built from it; the classes made by
  // ZOLV_SIMPL_CLASS have no fields and see tm only when called.
  add(SymbolTag::INT_MOD_CONGR, new IntModCongrSimpl(tm));
  add(SymbolTag::BV_CONCAT, new BVConcatSimpl());
  add(SymbolTag::BV_EXTRACT, new BVSelectSimpl());
  add(SymbolTag::BV_NOT, new BVNotSimpl());
  add(SymbolTag::BV_AND, new BVAndSimpl());
  add(SymbolTag::BV_OR, new BVOrSimpl());
  add(SymbolTag::BV_XOR, new BVXorSimpl());
  add(SymbolTag::BV_ULT, new BVUltSimpl());
  add(SymbolTag::BV_SLT, new BVSltSimpl());
  add(SymbolTag::BV_ULE, new BVUleSimpl());
  add(SymbolTag::BV_SLE, new BVSleSimpl());
  add(SymbolTag::BV_COMP, new BVCompSimpl());
  add(SymbolTag::BV_NEG, new BVNegSimpl());
  add(SymbolTag::BV_ADD, new BVAddSimpl());
  add(SymbolTag::BV_SUB, new BVSubSimpl());
  add(SymbolTag::BV_MUL, new BVMulSimpl());
  add(SymbolTag::BV_UDIV, new BVUdivSimpl());
  add(SymbolTag::BV_SDIV, new BVSdivSimpl());
  add(SymbolTag::BV_UREM, new BVUremSimpl());
  add(SymbolTag::BV_SREM, new BVSremSimpl());
  add(SymbolTag::BV_LSHL, new BVLslSimpl());
  add(SymbolTag::BV_LSHR, new BVLsrSimpl());
  add(SymbolTag::BV_ASHR, new BVAsrSimpl());
  add(SymbolTag::BV_ROL, new BVRolSimpl());
  add(SymbolTag::BV_ROR, new BVRorSimpl());
  add(SymbolTag::BV_ZEXT, new BVZextSimpl());
  add(SymbolTag::BV_SEXT, new BVSextSimpl());
  // The array functors own their linear-form instances: the one of UNKNOWN
  // keeps scratch state and must not be shared.
  add(SymbolTag::ARRAY_READ, new ArrayReadSimpl(tm));
  add(SymbolTag::ARRAY_WRITE, new ArrayWriteSimpl(tm));
  add(SymbolTag::FP_EQ, new FpEqSimpl());
  add(SymbolTag::FP_LT, new FpLtSimpl());
  add(SymbolTag::FP_LE, new FpLeSimpl());
  add(SymbolTag::FP_NEG, new FpNegSimpl());
  add(SymbolTag::FP_ADD, new FpAddSimpl());
  add(SymbolTag::FP_SUB, new FpSubSimpl());
  add(SymbolTag::FP_MUL, new FpMulSimpl());
  add(SymbolTag::FP_DIV, new FpDivSimpl());
  add(SymbolTag::FP_CAST, new FpCastSimpl());
  add(SymbolTag::FP_FROM_SBV, new FpFromSBvSimpl());
  add(SymbolTag::FP_FROM_UBV, new FpFromUBvSimpl());
  add(SymbolTag::FP_TO_BV, new FpToBvSimpl());
  add(SymbolTag::FP_AS_IEEEBV, new FpAsIEEEBvSimpl());
  add(SymbolTag::FP_ISNAN, new FpIsNaNSimpl());
  add(SymbolTag::FP_ISINF, new FpIsInfSimpl());
  add(SymbolTag::FP_ISZERO, new FpIsZeroSimpl());
  add(SymbolTag::FP_ISSUBNORMAL, new FpIsSubnormalSimpl());
  add(SymbolTag::FP_FROM_IEEEBV, new FpFromIEEEBvSimpl());
  add(SymbolTag::INT_FROM_UBV, new IntFromUBvSimpl());
  add(SymbolTag::INT_FROM_SBV, new IntFromSBvSimpl());
  add(SymbolTag::INT_TO_BV, new IntToBvSimpl());
  // The normaliser owns each rule from registration on.
  register_generated_rules([&](TermNormalizer::norm_fun* rule) {
    try {
      // Unlike the functors, rules depend on the order of these calls: those of one tag are tried
      // in registration order, and the first that yields a different term wins.
      simplifier->register_normalization(rule);
    } catch (...) {
      delete rule;
      throw;
    }
  });
}

}  // namespace termsimpl
}  // namespace zolv
