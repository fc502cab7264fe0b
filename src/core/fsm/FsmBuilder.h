// The machine builder: the one entry through which the machines of the
// model are made from the flat hierarchy; stored under "+1_fsm_builder"
// (made by the model compiler's package init, destroyed by its quit). It
// keeps no machine between requests: every machine is new and the caller
// destroys it.
#ifndef QORVY_CORE_FSM_FSMBUILDER_H
#define QORVY_CORE_FSM_FSMBUILDER_H

#include "core/dd/dd.h"
#include "core/fsm/machines.h"
#include "core/trans/trans.h"
#include "core/utils/Set.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct FsmBuilder_TAG *FsmBuilder_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct ClusterList_TAG *ClusterList_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;

#define FSM_BUILDER(x) ((FsmBuilder_ptr)(x))

#define ENV_FSM_BUILDER "+1_fsm_builder"

// A builder with an empty working table; released with FsmBuilder_destroy.
FsmBuilder_ptr FsmBuilder_create(TamrixEnv_ptr env);
void FsmBuilder_destroy(FsmBuilder_ptr self);

// The scalar machine of the hierarchy over the variables: its sections
// come from the per-variable constraints, the assignments and the
// variable-free constraints of the hierarchy (whose tables are computed in
// the caller's hierarchy when not yet), its INPUT is empty.
SexpFsm_ptr FsmBuilder_create_scalar_sexp_fsm(const FsmBuilder_ptr self, FlatHierarchy_ptr flat_hierarchy,
                                              const Set_t vars);

// The Boolean machine of the hierarchy over the variables: the scalar
// machine's sections booleanised over the encoding's Boolean encoding, the
// determinisation variables going to det_layer. Infinite-precision
// variables and uninterpreted functions are refused (located errors).
BoolSexpFsm_ptr FsmBuilder_create_boolean_sexp_fsm(const FsmBuilder_ptr self, FlatHierarchy_ptr flat_hierarchy,
                                                   const Set_t vars, BddEnc_ptr bdd_enc, SymbLayer_ptr det_layer);

// The BDD machine of the scalar machine, with the transition relation
// partitioned as the type says (callers pass the option partition_method)
// and quantification over the encoding's state, input and next-state
// cubes. Infinite-precision variables and uninterpreted functions are
// refused (located errors); so is a trans ordering file that cannot be
// opened or read.
BddFsm_ptr FsmBuilder_create_bdd_fsm(const FsmBuilder_ptr self, BddEnc_ptr enc, const SexpFsm_ptr sexp_fsm,
                                     const TransType trans_type);
BddFsm_ptr FsmBuilder_create_bdd_fsm_of_vars(const FsmBuilder_ptr self, const SexpFsm_ptr sexp_fsm,
                                             const TransType trans_type, BddEnc_ptr enc,
                                             bdd_ptr state_vars_cube, bdd_ptr input_vars_cube,
                                             bdd_ptr next_state_vars_cube);

// One cluster per distinct conjunct of the expression (a new list the
// caller destroys); repeated sub-expressions are dropped first, TRUE
// conjuncts give no cluster, a TRUE expression one TRUE cluster.
ClusterList_ptr FsmBuilder_clusterize_expr(FsmBuilder_ptr self, BddEnc_ptr enc, node_ptr expr);

#endif /* QORVY_CORE_FSM_FSMBUILDER_H */
