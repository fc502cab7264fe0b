// The error manager's catalogue messages about bounded paths: they print
// the bounded model checker's own loop-back values, so they live here.
#include "core/bmc/bmcUtils.h"

#include "core/utils/ErrorMgr.h"
#include "core/utils/ErrorMgr_private.h"
#include "core/utils/StreamMgr.h"

void ErrorMgr_error_bmc_invalid_k_l(ErrorMgr_ptr self, int k, int l)
{
  char loopback[16];
  Bmc_Utils_ConvertLoopFromInteger(l, loopback, sizeof(loopback));
  StreamMgr_print_error(self->streams,
                        "Error: length=%d and loopback=%s are not compatible.\n",
                        k, loopback);
}
