// Consistency models: the product of the model's scalar FSM with one tableau
// per LTL requirement (or one of their conjunction), one compiled module per
// PSL requirement and the invariant
// requirements as INVAR, with the CTL property AF FALSE added to the
// property database. AF FALSE is false exactly when the product has a fair
// path, i.e. when the requirements can hold together on the model.
#ifndef QORVY_ADDONS_VIRELDA_CONSISTENCY_H
#define QORVY_ADDONS_VIRELDA_CONSISTENCY_H

#include "core/utils/Set.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct Consistency_TAG *Consistency_ptr;
typedef node_ptr (*Consistency_translator)(TamrixEnv_ptr env, unsigned int n, node_ptr formula);

// A model with its tableau layer "consistency_N" (N counts for the whole
// process); no FSM and no property yet. Release with Consistency_destroy.
Consistency_ptr Consistency_create(TamrixEnv_ptr env);
// Builds the product for the set (empty: every property of the database).
// 0 on success, 1 when a tableau could not be built or merged.
int Consistency_create_fsm(Consistency_ptr self, Set_t props, bool optimize_tableau, bool keep_properties);
// 0, or 1 with "Unable to open file" / an error while writing.
int Consistency_writetofile(Consistency_ptr self, const char *file_name);
// Removes the tableau layer from the encoders and the symbol table; the
// consistency property stays in the database.
void Consistency_destroy(Consistency_ptr self);

// The cached model of the set (built when absent) with its flat hierarchy
// installed as the environment's; NULL when building failed (nothing is
// cached then, the error is printed).
Consistency_ptr Consistency_create_consistency(TamrixEnv_ptr env, Set_t props, bool optimize_tableau,
                                               bool keep_properties);
// As above, and the model's tableau layer becomes the one in "Model Class".
// 0, or 1 when the model could not be built.
int Consistency_build_consistency_model(TamrixEnv_ptr env, Set_t props, bool optimize_tableau,
                                        bool keep_properties);

SymbLayer_ptr Consistency_get_tableau_layer(Consistency_ptr self);
BddEnc_ptr Consistency_get_bdd_enc(Consistency_ptr self);
Prop_ptr Consistency_get_prop(Consistency_ptr self);

// A new flat hierarchy (caller owns it) holding the tableau of the formula,
// its variables declared in the layer. A NULL translator is ltl2smv.
FlatHierarchy_ptr Consistency_ltlspec_to_hierarchy(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                                   node_ptr context, Consistency_translator translator);
// The same for a PSL formula: the module of its compilation in
// suffix-operator normal form (translator NULL: consistency_psl2smv), and a
// tableau (ltl translator NULL: ltl2smv) of what its LTLSPEC entries leave.
FlatHierarchy_ptr Consistency_pslspec_to_hierarchy(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                                   node_ptr context, Consistency_translator psl_translator,
                                                   Consistency_translator ltl_translator);
// The module "ltl_spec_<n>" of the formula's compilation in suffix-operator
// normal form, printed to a temporary file and read back; errors (a refused
// formula, a file that cannot be made or read) end through the error
// manager. The file is gone afterwards in every case.
node_ptr consistency_psl2smv(TamrixEnv_ptr env, unsigned int n, node_ptr formula);
FlatHierarchy_ptr Consistency_spec_to_hierarchy(Consistency_ptr self, node_ptr formula, node_ptr context,
                                                bool is_psl);

void Consistency_Init(TamrixEnv_ptr env);
void Consistency_Quit(TamrixEnv_ptr env);
void Consistency_Reset(TamrixEnv_ptr env);
void consistency_reset_last_consistency(void);
void consistency_reset_model_fsm(void);

void Consistency_Cmd_init(TamrixEnv_ptr env);
void Consistency_Cmd_quit(TamrixEnv_ptr env);

#endif
