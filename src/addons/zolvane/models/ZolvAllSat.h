// All-SAT over the encoder's solver: the models projected on chosen
// Boolean atoms, handed to a callback or accumulated as an expression or a
// BDD.
#ifndef QORVY_ADDONS_ZOLVANE_MODELS_ZOLVALLSAT_H
#define QORVY_ADDONS_ZOLVANE_MODELS_ZOLVALLSAT_H

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/dd/dd.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"

// The callback gets the literals of one model as expressions (the list is
// valid during the call only); nonzero goes on, 0 stops.
typedef int (*ZolvAllSatCallback)(NodeList_ptr literals, void *user_data);
// The number of models; -1 on a solver error; -2 when the enumeration did
// not run to its end (the callback stopped it, or nothing to enumerate).
int Zolv_untimed_all_sat(ZolvEnc_ptr enc, Set_t atoms, ZolvAllSatCallback callback, void *user_data);
int Zolv_timed_all_sat(ZolvEnc_ptr enc, Set_t atoms, ZolvAllSatCallback callback, void *user_data);
// The disjunction over all models of the conjunction of their literals at
// their frames, over the Boolean (bit) encodable variables of the list at
// frames 0 .. max_time (-1: the encoder's maximum time).
node_ptr Zolv_get_all_models_as_expr(ZolvEnc_ptr enc, NodeList_ptr vars, int max_time);
// The same as a referenced BDD over frames 0 .. count (frame 1 is the next
// state, others the current one); true when there is nothing to enumerate.
// Also prints its minterms. The caller frees it (bdd_free).
bdd_ptr Zolv_get_all_models_as_bdd(ZolvEnc_ptr enc, NodeList_ptr vars, int count);

#endif
