// Conversions between Boolean expressions (booleanised expression trees)
// and the Boolean expressions of the BE encoding, the split of a BE model
// into assignments per time, and the check that fairness constraints are
// propositional.
#ifndef QORVY_CORE_ENC_BE_BMCCONV_H
#define QORVY_CORE_ENC_BE_BMCCONV_H

#include "core/be/be.h"
#include "core/utils/Slist.h"
#include "core/utils/array.h"

typedef struct node_TAG *node_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// The untimed BE of the Boolean expression, memoised in the symbol table's
// handled hash "bcbh" (emptied when symbols are removed). Unexpected node
// kinds are internal errors; FAILURE nodes of the division, case and array
// kinds warn and count as TRUE, others report their message.
be_ptr Bmc_Conv_Bexp2Be(BeEnc_ptr be_enc, node_ptr bexp);
// Empties that memo. Every BE encoding over the table shares it, so a
// second encoding (or one created after another was destroyed) must clear
// it before and after its conversions.
void Bmc_Conv_clear_memo(BeEnc_ptr be_enc);
// A new cons list of the BEs of the list's expressions, in order.
node_ptr Bmc_Conv_BexpList2BeList(BeEnc_ptr be_enc, node_ptr bexp_list);
// The Boolean expression of a BE: variables by name under as many X as
// their time, AND and IFF nodes (an if-then-else vertex as the disjunction
// of its two guarded branches).
node_ptr Bmc_Conv_Be2Bexp(BeEnc_ptr be_enc, be_ptr be);
// Splits a model (BE literals) of a problem of bound k into the frozen
// assignments and per-time state and input assignments (arrays of k + 1
// lists, chains of private AND nodes). With convert_to_scalars, the bits
// of scalar variables become EQUAL(variable, value) and every other entry
// EQUAL(variable, TRUE/FALSE).
void Bmc_Conv_get_BeModel2SymbModel(const BeEnc_ptr be_enc, const Slist_ptr be_model, int k,
                                    bool convert_to_scalars, node_ptr *frozen, array_t **states,
                                    array_t **inputs);

// ---- Fairness --------------------------------------------------------------

// Whether an element matches: the check answers false.
typedef bool (*BMC_PF_MATCH)(TamrixEnv_ptr env, node_ptr wff, int index, void *arg);
typedef void (*BMC_PF_MATCH_ANSWER)(TamrixEnv_ptr env, node_ptr wff, int index, void *arg);

// A new cons list of the propositional constraints of the list, in its
// order; at verbosity above 0 the indexes of the others are reported.
node_ptr Bmc_CheckFairnessListForPropositionalFormulae(TamrixEnv_ptr env, node_ptr wffList);
// Walks the list until max_matches matches (-1: 2047; below 1: none) or its
// end; an element matches when check answers false; its index goes to the
// array (ended by -1) when one is given and answer is called when given.
int Bmc_WffListMatchProperty(TamrixEnv_ptr env, node_ptr wffList, BMC_PF_MATCH check, void *check_arg,
                             int max_matches, int *matched_indexes, BMC_PF_MATCH_ANSWER answer,
                             void *answer_arg);
bool bmc_is_propositional_formula_aux(TamrixEnv_ptr env, node_ptr wff, int index, void *arg);
bool bmc_check_if_wff_is_valid(TamrixEnv_ptr env, node_ptr wff, int index, void *arg);
void bmc_add_valid_wff_to_list(TamrixEnv_ptr env, node_ptr wff, int index, void *arg);

#endif /* QORVY_CORE_ENC_BE_BMCCONV_H */
