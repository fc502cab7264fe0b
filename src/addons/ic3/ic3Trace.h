// Counterexamples of the AIG library as framework traces: witness literals
// mapped back through the converter to model variables (bits of a scalar
// variable decoded together), inputs of witness step k and the state of
// step k + 1 in one trace step. Both kinds of trace are over every variable
// of the model, an input the engine's system does not read at its zero.
#ifndef QORVY_ADDONS_IC3_IC3TRACE_H
#define QORVY_ADDONS_IC3_IC3TRACE_H

#include <cstdint>

#include "addons/ic3/ic3Pelkor.h"
#include "zolv/api/zolvane.h"

typedef struct BoolEnc_TAG *BoolEnc_ptr;
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
typedef struct ExprMgr_TAG *ExprMgr_ptr;

// A new unregistered trace "IC3 counterexample" (the caller registers it).
Trace_ptr ic3_aiger_create_trace(TamrixEnv_ptr env, const int32_t *witness, const Ic3_pelkor_opts *opts,
                                 bool reencoded, BoolEnc_ptr benc, Smv2Aig_ptr conv, BoolSexpFsm_ptr fsm,
                                 ExprMgr_ptr exprs);

typedef struct ZolvEnc_TAG *ZolvEnc_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;

// A new unregistered trace "IC3 smt counterexample" of an SMT IC3 witness
// (terms per step, each step ended by a null, the whole by a second null)
// over the encoder's symbol table. Variables of the hidden layer (the
// tableau of an LTL check, removed after the check) are left out.
Trace_ptr ic3_smt_create_trace(const zolv_term *witness, ZolvEnc_ptr enc, ExprMgr_ptr exprs, SymbLayer_ptr hidden);

#endif
