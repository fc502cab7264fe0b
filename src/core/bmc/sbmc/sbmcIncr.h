// The pieces of incremental SBMC: the layer of its variables, the past
// depth and translation variables of every subformula, the state vectors
// (one BE per subformula, time index and depth), the InLoop expressions,
// and the constraints of the unrolling as lists of BEs.
#ifndef QORVY_CORE_BMC_SBMC_SBMCINCR_H
#define QORVY_CORE_BMC_SBMC_SBMCINCR_H

#include <vector>

#include "core/be/be.h"
#include "core/bmc/sbmc/sbmcStructs.h"

typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;

#define SBMC_LTL_LAYER_NAME "LTL translation vars"

typedef std::vector<be_ptr> sbmc_be_list;

// Creates "LTL translation vars" (in "Artifacts Class") with the l,
// LoopExists, simple-path assumption and LastState variables and the
// translation variables, commits it to the Boolean, BE and BDD encodings
// and returns the information map (freed by the shutdown).
hashPtr sbmc_bmc_inc_setup_layer(TamrixEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc,
                                 state_vars_struct_ptr state_vars, node_ptr ltlspec, bool do_virtual_unrolling,
                                 node_ptr *ass_var);
// Frees the map (when given) and removes the layer wherever it is.
void sbmc_bmc_inc_shutdown_layer(BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc, hashPtr info_map);
hashPtr sbmc_init_LTL_info(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr ltlspec, NodeList_ptr pd0,
                           NodeList_ptr pdx, NodeList_ptr aux, int force_state_vars, bool do_virtual_unrolling);
// Fills entry t of every subformula's state vector.
void sbmc_init_state_vector(BeEnc_ptr be_enc, node_ptr ltlspec, hashPtr info_map, unsigned i_real,
                            node_ptr LastState_var, be_ptr be_LoopExists);
// Defines InLoop_i; none at i = 0, else (InLoop_{i-1} => !l_i).
be_ptr sbmc_build_InLoop_i(BeEnc_ptr be_enc, state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                           unsigned i_model);
be_ptr sbmc_equal_vectors_formula(BeEnc_ptr be_enc, NodeList_ptr vars, unsigned i_real, unsigned j_real);

sbmc_be_list sbmc_unroll_base(BeEnc_ptr be_enc, node_ptr ltlspec, hashPtr info_map, be_ptr be_LoopExists,
                              int do_optimization);
sbmc_be_list sbmc_unroll_invariant(BeEnc_ptr be_enc, node_ptr bltlspec, int previous_k, int new_k,
                                   state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                                   hashPtr info_map, be_ptr be_LoopExists, int opt_do_optimization);
sbmc_be_list sbmc_unroll_invariant_f(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned i_model, hashPtr info_map,
                                     be_ptr InLoop_i, be_ptr l_i, be_ptr LastState_i, be_ptr LoopExists,
                                     int do_optimization);
sbmc_be_list sbmc_unroll_invariant_p(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned i_model, hashPtr info_map,
                                     be_ptr InLoop_i, be_ptr l_i, int do_optimization);
sbmc_be_list sbmc_dependent(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned k, state_vars_struct_ptr state_vars,
                            std::vector<be_ptr> &InLoop_array, be_ptr be_LoopExists, hashPtr info_map);
sbmc_be_list sbmc_formula_dependent(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned k_model, hashPtr info_map);
sbmc_be_list sbmc_SimplePaths(BeEnc_ptr be_enc, state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                              unsigned k);

#endif /* QORVY_CORE_BMC_SBMC_SBMCINCR_H */
