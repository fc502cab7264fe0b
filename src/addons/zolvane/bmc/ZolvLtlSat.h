// LTL predicate abstraction: every comparison of non-Boolean operands in
// an LTL formula becomes a fresh Boolean state variable of a layer the
// caller owns, and the SMT solver's all-SAT gives the constraint that
// admits only the combinations of those variables the theory allows, so a
// Boolean back end can check the formula.
#ifndef QORVY_ADDONS_ZOLVANE_BMC_ZOLVLTLSAT_H
#define QORVY_ADDONS_ZOLVANE_BMC_ZOLVLTLSAT_H

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"

typedef struct ZolvLtlSat_translator_TAG *ZolvLtlSat_translator_ptr;

// Commits the layer to the encoder's Boolean, BDD and SMT encodings. The
// layer stays the caller's.
ZolvLtlSat_translator_ptr ZolvLtlSat_translator_create(ZolvEnc_ptr enc, SymbLayer_ptr layer);
void ZolvLtlSat_translator_destroy(ZolvLtlSat_translator_ptr self);

// Abstraction variable to predicate (owned by the translator).
hash_ptr ZolvLtlSat_translator_get_var_pred(ZolvLtlSat_translator_ptr self);
SymbLayer_ptr ZolvLtlSat_translator_get_layer(ZolvLtlSat_translator_ptr self);
// The predicate of an abstraction variable, or null.
node_ptr ZolvLtlSat_translator_get_pred(ZolvLtlSat_translator_ptr self, node_ptr var);
// The predicate's variable, declared on first use.
node_ptr ZolvLtlSat_translator_get_var(TamrixEnv_ptr env, ZolvLtlSat_translator_ptr self, node_ptr pred);
// The formula with its comparisons of non-Boolean operands replaced (null
// for null). The operands are typed by the symbol table's type checker;
// requirements (the requirements add-on's problem, to type by) is unused here.
node_ptr ZolvLtlSat_translator_smt_to_bool(TamrixEnv_ptr env, ZolvLtlSat_translator_ptr self, node_ptr formula,
                                           void *requirements);
// G of the conjunction, per group of predicates sharing identifiers, of
// the variable combinations consistent with the predicates (and the
// constraint, when given); TRUE with no predicate.
node_ptr ZolvLtlSat_translator_get_allsat_expression(TamrixEnv_ptr env, ZolvLtlSat_translator_ptr self,
                                                     node_ptr constraint);
// The abstracted formula conjoined with its consistency constraint; the
// layer is removed from the encodings and the symbol table.
node_ptr ZolvLtlSat_get_ltl_no_smt(TamrixEnv_ptr env, ZolvEnc_ptr enc, node_ptr formula, SymbLayer_ptr layer);

#endif
