// The ad hoc value calculators: the inverses of the freeness tests of
// free-input propagation. Given the definition of a proxy and the value the
// engine chose for the proxy, each chooses values for the free operands of
// the definition so that it evaluates to that value, and fixes them in the
// model store.
#pragma once

#include <string>

#include "zolv/env/modelstore.h"
#include "zolv/utils/exception.h"

namespace zolv {

class TermManager;
class Term;
class FreeCoder;

namespace adhoccalculator {

class AdHocCalculator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // All borrowed; the coder may be null (then no operand is free).
  AdHocCalculator(TermManager* manager, ModelStore* store, FreeCoder* coder)
      : d_mgr(manager), d_store(store), d_coder(coder)
  {
  }
  virtual ~AdHocCalculator() = default;
  // Raises error when no choice of the free operands gives the value.
  virtual void operator()(const Term* definition, const Term* value) = 0;

  // True for a free operand (left as it is); otherwise the operand is
  // replaced by its model value and the answer is false.
  bool is_free(const Term*& operand);
  // Fixes the value of a free operand in the store.
  void calculated_value(const Term* operand, const Term* value);

 protected:
  TermManager* d_mgr;
  ModelStore* d_store;
  FreeCoder* d_coder;
};

#define ZOLV_ADHOC(name)                                                                 \
  class name : public AdHocCalculator {                                                  \
   public:                                                                               \
    using AdHocCalculator::AdHocCalculator;                                              \
    void operator()(const Term* definition, const Term* value) override;                 \
  };
ZOLV_ADHOC(AndAdHocCalculator)
ZOLV_ADHOC(OrAdHocCalculator)
ZOLV_ADHOC(NotAdHocCalculator)
ZOLV_ADHOC(IffAdHocCalculator)
ZOLV_ADHOC(IteAdHocCalculator)
ZOLV_ADHOC(EqAdHocCalculator)
ZOLV_ADHOC(BVConcatAdHocCalculator)
ZOLV_ADHOC(BVSelectAdHocCalculator)
ZOLV_ADHOC(BVNotAdHocCalculator)
ZOLV_ADHOC(BVAndAdHocCalculator)
ZOLV_ADHOC(BVOrAdHocCalculator)
ZOLV_ADHOC(BVXorAdHocCalculator)
ZOLV_ADHOC(BVUltAdHocCalculator)
ZOLV_ADHOC(BVSltAdHocCalculator)
ZOLV_ADHOC(BVUleAdHocCalculator)
ZOLV_ADHOC(BVSleAdHocCalculator)
ZOLV_ADHOC(BVCompAdHocCalculator)
ZOLV_ADHOC(BVNegAdHocCalculator)
ZOLV_ADHOC(BVAddAdHocCalculator)
ZOLV_ADHOC(BVSubAdHocCalculator)
ZOLV_ADHOC(BVMulAdHocCalculator)
ZOLV_ADHOC(BVUdivAdHocCalculator)
ZOLV_ADHOC(BVSdivAdHocCalculator)
ZOLV_ADHOC(BVUremAdHocCalculator)
ZOLV_ADHOC(BVSremAdHocCalculator)
ZOLV_ADHOC(BVLslAdHocCalculator)
ZOLV_ADHOC(BVLsrAdHocCalculator)
ZOLV_ADHOC(BVAsrAdHocCalculator)
ZOLV_ADHOC(BVRolAdHocCalculator)
ZOLV_ADHOC(BVRorAdHocCalculator)
ZOLV_ADHOC(BVZextAdHocCalculator)
ZOLV_ADHOC(BVSextAdHocCalculator)
// Reads and writes, which free-input propagation may replace as well.
ZOLV_ADHOC(ArrayReadAdHocCalculator)
ZOLV_ADHOC(ArrayWriteAdHocCalculator)
#undef ZOLV_ADHOC

}  // namespace adhoccalculator
}  // namespace zolv
