// The property rewriter of the SMT engines: the framework's rewriter (a
// property over inputs or next becomes one over monitor variables) whose
// monitor layer is also committed to the check's SMT encoders, and taken
// out of them again when the rewriter goes.
#ifndef QORVY_ADDONS_ZOLVANE_BMC_ZOLVPROPREWRITER_H
#define QORVY_ADDONS_ZOLVANE_BMC_ZOLVPROPREWRITER_H

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/prop/PropRewriter.h"

// A rewriter over the encoder's BDD encoder, asking for the scalar machine
// only; second may be null. Used as a Prop_Rewriter (rewrite, update the
// original), then destroyed with ZolvPropRewriter_destroy while the
// encoders are alive.
Prop_Rewriter_ptr ZolvPropRewriter_create(TamrixEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                                          WffRewriteKind ltl2invar_mode, ZolvEnc_ptr enc, ZolvEnc_ptr second);
void ZolvPropRewriter_destroy(Prop_Rewriter_ptr self);

#endif
