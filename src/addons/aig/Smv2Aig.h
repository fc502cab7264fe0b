// The model-to-AIGER converter: the Boolean machine and at most one
// property become an in-memory AIGER record (an invariant one bad literal,
// an LTL property one justice property over its tableau), with the maps
// from literals back to model variables that trace builders use.
//
// On the normal path AIGER step 0 only picks the initial state: the latch
// "__aig_initialized__" is 0 there and 1 afterwards, and
// "__aig_model_valid__" holds while the chosen states satisfy INIT, INVAR
// and TRANS. A model read by read_aiger_model whose property speaks only of
// the file's signals is copied as it was read (the fast path).
#ifndef QORVY_ADDONS_AIG_SMV2AIG_H
#define QORVY_ADDONS_AIG_SMV2AIG_H

#include <cstdio>
#include <string>
#include <vector>

#include "aiger/aiger.h"

typedef struct node_TAG *node_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Smv2Aig_TAG *Smv2Aig_ptr;

// The machine is read, not owned; it must outlive the converter.
Smv2Aig_ptr Smv2Aig_create(BddEnc_ptr enc, BoolSexpFsm_ptr fsm);
// Removes the converter's own layer (monitor and tableau variables).
void Smv2Aig_destroy(Smv2Aig_ptr self);
// At most once, before the conversion; type Invar gives a bad literal,
// any other type a justice property.
void Smv2Aig_set_property(Smv2Aig_ptr self, Prop_ptr prop);
// Converts on the first call; owned by the converter.
aiger *Smv2Aig_get_aiger_manager(Smv2Aig_ptr self);
// Nonzero when the writer succeeded.
int Smv2Aig_dump(Smv2Aig_ptr self, FILE *file, bool binary);
// One file for the model alone (output given) or one per property
// (prefix_invar_N / prefix_ltl_N); the paths of the files written. Sets
// *failed when a file could not be opened or written (reported as a
// warning, the others still written).
std::vector<std::string> Smv2Aig_write_aig(TamrixEnv_ptr env, Smv2Aig_ptr self, bool binary, const char *output,
                                           const char *dir, const char *prefix, const std::vector<Prop_ptr> &props,
                                           bool *failed);
// 0 when the variable has no literal; never converts.
unsigned Smv2Aig_var_to_lit(Smv2Aig_ptr self, node_ptr var);
// The model variable of a literal (by compact index when by_index), or
// null with "Error: LIT (FLAG)" on the error stream.
node_ptr Smv2Aig_lit_to_var(Smv2Aig_ptr self, unsigned lit, bool by_index);
node_ptr Smv2Aig_lit_to_var_internal(Smv2Aig_ptr self, unsigned lit, bool by_index);
bool Smv2Aig_is_from_aiger(Smv2Aig_ptr self);
bool Smv2Aig_is_variable_aux(Smv2Aig_ptr self, node_ptr var);
// Any symbol of the converter's own layer (tableau, monitors), defines too:
// they are gone once the converter is.
bool Smv2Aig_is_symbol_aux(Smv2Aig_ptr self, node_ptr sym);

#endif
