// Parameter synthesis: the region of values of frozen parameters under
// which a property holds, as an expression over the parameters. Invariants
// by IC3 parameter synthesis (the AIG library's "paramic3", or the SMT IC3
// engine); LTL properties by enumerating bad valuations with SMT bounded
// model checking, optionally completed by a k-liveness check.
#ifndef QORVY_ADDONS_PARAM_PARAM_H
#define QORVY_ADDONS_PARAM_PARAM_H

#include <cstdint>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct node_TAG *node_ptr;

typedef struct ParamMethod_TAG {
  int32_t method;   // 0 AIG IC3, 1 SMT IC3, 2 SMT BMC, 3 SMT BMC completed by IC3
  bool as_given;    // false: the negation is checked and the region complemented
  bool monotonic;   // setting a parameter true never breaks the property
  bool extra_flag;  // required by the BMC methods
} ParamMethod;

// The region (an expression over the parameters, a list of flattened
// variable names), or null when none could be computed (after a message):
// a method that does not apply to the property's type, an engine failure.
// The cardinality bound limits how many parameters a counterexample sets
// false (AIG method with monotonic); the SMT IC3 method refuses a nonzero
// bound; the BMC methods ignore it.
node_ptr Param_compute_region(TamrixEnv_ptr env, Prop_ptr prop, NodeList_ptr params, ParamMethod method,
                              int32_t bound);

void Param_init(TamrixEnv_ptr env);
void Param_quit(TamrixEnv_ptr env);
void Param_reset(TamrixEnv_ptr env);

#endif
