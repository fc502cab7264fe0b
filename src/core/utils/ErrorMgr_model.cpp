// Catalogue messages that print objects of the model-checking packages
// (bounded paths); kept apart so that programs which never report them do
// not link those packages.
#include "core/utils/ErrorMgr.h"

#include "core/bmc/bmcUtils.h"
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
