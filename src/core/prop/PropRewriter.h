// The property rewriter: an LTL or invariant property over input variables
// or next() becomes an equivalent property over fresh Boolean monitor
// variables of a layer of its own, checked on the product of the
// property's machines with the monitors' small model. The engine checks
// the rewritten property, copies the verdict back to the original and
// destroys the rewriter, which removes the layer.
#ifndef QORVY_CORE_PROP_PROPREWRITER_H_
#define QORVY_CORE_PROP_PROPREWRITER_H_

#include "core/prop/Prop.h"
#include "core/compile/wffRewrite.h"

typedef struct Prop_Rewriter_TAG *Prop_Rewriter_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;

#define PROP_REWRITER(x) ((Prop_Rewriter_ptr)(x))

// The machines the rewritten property needs (any combination).
typedef enum FsmType_TAG {
  FSM_TYPE_SEXP = 1,
  FSM_TYPE_BOOL_SEXP = 2,
  FSM_TYPE_BDD = 4,
  FSM_TYPE_BE = 8
} FsmType;

// Gives the original the machines the mask asks for (each only when
// missing; the cone's under cone_of_influence). A property without any
// machine afterwards is an internal-error exit. Released with
// Prop_Rewriter_destroy, after Prop_Rewriter_update_original_property.
Prop_Rewriter_ptr Prop_Rewriter_create(TamrixEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                                       WffRewriteKind ltl2invar_mode, int fsm_mask, BddEnc_ptr bdd_enc);
// Removes the monitor layer from the encodings and the symbol table. Not
// updating the original first is an internal-error exit (status 4).
void Prop_Rewriter_destroy(Prop_Rewriter_ptr self);

// The rewritten property (owned by the rewriter; a copy with index -1 when
// nothing needed rewriting). One rewriting per rewriter.
Prop_ptr Prop_Rewriter_rewrite(Prop_Rewriter_ptr self);
// Status and trace number of the rewritten property to the original.
void Prop_Rewriter_update_original_property(Prop_Rewriter_ptr self);
Prop_ptr Prop_Rewriter_get_original_property(Prop_Rewriter_ptr self);

// Effective at the next rewriting.
void Prop_Rewriter_make_monitor_vars_visible(Prop_Rewriter_ptr self);
void Prop_Rewriter_make_monitor_vars_invisible(Prop_Rewriter_ptr self);
void Prop_Rewriter_initialize_monitor_vars_to_true(Prop_Rewriter_ptr self);
void Prop_Rewriter_initialize_monitor_vars_to_false(Prop_Rewriter_ptr self);
void Prop_Rewriter_ltl2invar_negate_property_to_true(Prop_Rewriter_ptr self);
void Prop_Rewriter_ltl2invar_negate_property_to_false(Prop_Rewriter_ptr self);

// The monitor layer (NULL until a rewriting needed one).
SymbLayer_ptr Prop_Rewriter_get_monitor_layer(Prop_Rewriter_ptr self);

// For callers that may leave through an error: the original is updated
// (with whatever the rewritten property holds) and the rewriter destroyed
// on every way out.
class PropRewriterGuard {
 public:
  explicit PropRewriterGuard(Prop_Rewriter_ptr rewriter) : d_rewriter(rewriter) {}
  ~PropRewriterGuard() { release(); }
  PropRewriterGuard(const PropRewriterGuard &) = delete;
  PropRewriterGuard &operator=(const PropRewriterGuard &) = delete;
  Prop_Rewriter_ptr get() const { return d_rewriter; }
  // Hands the rewriter over to the caller, who releases it from now on.
  Prop_Rewriter_ptr take()
  {
    Prop_Rewriter_ptr r = d_rewriter;
    d_rewriter = nullptr;
    return r;
  }
  // Copies the verdict back and destroys the rewriter now.
  void release();

 private:
  Prop_Rewriter_ptr d_rewriter;
};

#endif
