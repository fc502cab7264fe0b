// What the CTL files of the package share: the services of a machine's
// environment in one record.
#ifndef QORVY_CORE_MC_MCINT_H
#define QORVY_CORE_MC_MCINT_H

#include "core/dd/dd.h"

typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;
typedef struct Logger_TAG *Logger_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;

namespace mc_internal {

struct McCtx {
  explicit McCtx(BddFsm_ptr fsm);
  // The reachable states, or TRUE without use_reachable_states.
  bdd_ptr reach() const;
  bool verbose(int level) const;
  // The format logged with "the node" of the error manager as its %N.
  void log_the_node(const char *format) const;

  BddFsm_ptr fsm;
  DDMgr_ptr dd;
  TamrixEnv_ptr env;
  BddEnc_ptr enc;
  OptsHandler_ptr opts;
  Logger_ptr logger;
  ErrorMgr_ptr errmgr;
  MasterPrinter_ptr printer;
};

}  // namespace mc_internal

#endif /* QORVY_CORE_MC_MCINT_H */
