// Invariants checked with BDDs on the model localised to a set of symbols
// (by default the module instance the invariant is written in); a
// counterexample of the non-recursive localisation, which over-approximates
// the model, is replayed on the full model to tell whether it is real.
#ifndef QORVY_ADDONS_HRC_LOCALIZE_MCINVARLOCAL_H
#define QORVY_ADDONS_HRC_LOCALIZE_MCINVARLOCAL_H

#include "core/utils/Set.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;

// Checks the invariant prop on the hierarchy localised to symbols (null:
// on the whole model, no replay); silent prints nothing and leaves
// counter_examples as it was. The verdict and trace stay in prop. Needs the
// hierarchy, the BDD encoding, the machine builder and the full BDD machine
// (Mc_Invar_Loc_check_invar_loc checks them); errors go through the error
// manager.
void Mc_CheckLocalizedInvarOverSet(TamrixEnv_ptr env, Prop_ptr prop, bool recursive, Set_t symbols, bool silent);
// The same on the instance named by the context of prop's expression,
// with the verdict printed.
void Mc_CheckLocalizedInvar(TamrixEnv_ptr env, Prop_ptr prop, bool recursive);
// expr: an invariant text added to the database, or null; index: a
// database index or -1 (every invariant). 0 on success, 1 on failure
// (including a model not built far enough, with the framework's hint).
int Mc_Invar_Loc_check_invar_loc(TamrixEnv_ptr env, const char *expr, int index, bool recursive);

#endif
