// Ordering groups from variable-ordering files: names read in file order
// become groups of Boolean variables over a Boolean encoding.
#ifndef QORVY_CORE_ENC_ENCUTILS_H
#define QORVY_CORE_ENC_ENCUTILS_H

#include "core/enc/OrdGroups.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct BoolEnc_TAG *BoolEnc_ptr;

// New groups (owned by the caller) of the names, in list order: a Boolean
// variable or bit gets a group of its own (a repeated one is warned about
// and skipped); a scalar or word variable a group of its bits that the
// list does not name itself, or, when one of its bits is in a group
// already, a group per bit. Undeclared names are warned about and skipped.
OrdGroups_ptr enc_utils_create_vars_ord_groups(BoolEnc_ptr bool_enc, NodeList_ptr names);
// The groups of the ordering file; empty groups for a null or empty name
// (nothing is opened). A file that cannot be opened is the error manager's
// "file not found" error.
OrdGroups_ptr enc_utils_parse_ordering_file(TamrixEnv_ptr env, const char *file_name, BoolEnc_ptr bool_enc);

#endif
