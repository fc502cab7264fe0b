// The property rewriter's record and life-cycle steps, for the rewriters
// that extend it (an engine's own encodings to commit the monitor layer
// to). Not for other users.
#ifndef QORVY_CORE_PROP_PROPREWRITER_PRIVATE_H_
#define QORVY_CORE_PROP_PROPREWRITER_PRIVATE_H_

#include "core/compile/symb_table/SymbTable.h"
#include "core/prop/PropRewriter.h"
#include "core/utils/object_private.h"

struct Prop_Rewriter_TAG {
  INHERITS_FROM(EnvObject);
  Prop_ptr prop;  // the original, not owned
  WffRewriteMethod method;
  WffRewriteKind ltl2invar;
  SymbTable_ptr st;
  bool updated;
  SymbLayer_ptr layer;
  BddEnc_ptr bdd_enc;
  int fsm_mask;
  bool monitors_visible;
  bool monitors_init_true;
  bool ltl2invar_negate;
  Prop_ptr rewritten;  // owned

  Prop_ptr (*rewrite)(Prop_Rewriter_ptr self);
};

// Gives the original its machines (the mask's) and fills the record.
void prop_rewriter_init(Prop_Rewriter_ptr self, TamrixEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                        WffRewriteKind mode, int fsm_mask, BddEnc_ptr bdd_enc, SymbLayer_ptr layer);
// Insists on the update of the original, destroys the rewritten property
// and takes the layer out of the Boolean, BDD and BE encodings.
void prop_rewriter_deinit(Prop_Rewriter_ptr self);
// deinit, then frees the record.
void prop_rewriter_finalize(Object_ptr object, void *dummy);
// The base rewriting.
Prop_ptr prop_rewriter_rewrite(Prop_Rewriter_ptr self);

#endif
