// The SMT property rewriter: the base rewriting, and the monitor layer in
// the SMT encoders for as long as the rewriter lives.
#include "addons/zolvane/bmc/ZolvPropRewriter.h"

#include "core/enc/BaseEnc.h"
#include "core/prop/PropRewriter_private.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"

namespace {

struct ZolvPropRewriter {
  struct Prop_Rewriter_TAG base;
  ZolvEnc_ptr enc;     // not owned
  ZolvEnc_ptr second;  // not owned, may be null
};

ZolvPropRewriter *self_of(Prop_Rewriter_ptr p) { return reinterpret_cast<ZolvPropRewriter *>(p); }

void commit(ZolvEnc_ptr enc, const char *name)
{
  if (enc != nullptr && !BaseEnc_layer_occurs(BASE_ENC(enc), name)) BaseEnc_commit_layer(BASE_ENC(enc), name);
}

void uncommit(ZolvEnc_ptr enc, const char *name)
{
  if (enc != nullptr && BaseEnc_layer_occurs(BASE_ENC(enc), name)) BaseEnc_remove_layer(BASE_ENC(enc), name);
}

Prop_ptr zolv_prop_rewriter_rewrite(Prop_Rewriter_ptr p)
{
  Prop_ptr result = prop_rewriter_rewrite(p);
  // The base commits the layer to the Boolean and BDD encodings; the SMT
  // encoders declare its variables at their frames.
  if (p->layer != nullptr && SymbTable_has_layer(p->st, SymbLayer_get_name(p->layer))) {
    const char *name = SymbLayer_get_name(p->layer);
    commit(self_of(p)->enc, name);
    commit(self_of(p)->second, name);
  }
  return result;
}

void zolv_prop_rewriter_finalize(Object_ptr object, void *dummy)
{
  ZolvPropRewriter *self = reinterpret_cast<ZolvPropRewriter *>(object);
  Prop_Rewriter_ptr p = &self->base;
  if (p->layer != nullptr && SymbTable_has_layer(p->st, SymbLayer_get_name(p->layer))) {
    const char *name = SymbLayer_get_name(p->layer);
    uncommit(self->enc, name);
    uncommit(self->second, name);
  }
  self->enc = nullptr;
  self->second = nullptr;
  prop_rewriter_finalize(object, dummy);
}

}  // namespace

Prop_Rewriter_ptr ZolvPropRewriter_create(TamrixEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                                          WffRewriteKind ltl2invar_mode, ZolvEnc_ptr enc, ZolvEnc_ptr second)
{
  ZolvPropRewriter *self = ALLOC(ZolvPropRewriter, 1);
  Prop_Rewriter_ptr p = &self->base;
  try {
    prop_rewriter_init(p, env, prop, method, ltl2invar_mode, FSM_TYPE_SEXP, ZolvEnc_get_bdd_enc(enc), nullptr);
  } catch (...) {
    FREE(self);
    throw;
  }
  self->enc = enc;
  self->second = second;
  OBJECT(p)->finalize = zolv_prop_rewriter_finalize;
  p->rewrite = zolv_prop_rewriter_rewrite;
  return p;
}

void ZolvPropRewriter_destroy(Prop_Rewriter_ptr self) { Prop_Rewriter_destroy(self); }
