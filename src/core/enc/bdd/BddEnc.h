// The BDD encoding: every Boolean variable of the layers committed to it
// gets variables of the one decision-diagram manager (a current and a
// next-state variable per state bit, one per input and frozen bit), placed
// by ordering groups and the variable-order type in blocks of levels taken
// from the variable handler. Flat expressions evaluate to ADD arrays and
// BDDs over them, memoised per symbol and per (context, expression); sets
// of states and inputs are cubed, masked, picked, counted and printed.
//
// Every BDD or ADD handed out is referenced (the caller releases it once);
// every AddArray handed out is new (AddArray_destroy). Errors are those of
// the error manager: located errors leave for the innermost protected
// region.
#ifndef QORVY_CORE_ENC_BDD_BDDENC_H
#define QORVY_CORE_ENC_BDD_BDDENC_H

#include <cstdio>

#include "core/dd/dd.h"
#include "core/enc/BoolEncClient.h"

typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct VarsHandler_TAG *VarsHandler_ptr;
typedef struct OrdGroups_TAG *OrdGroups_ptr;
typedef struct AddArray_TAG *AddArray_ptr;
typedef struct OStream_TAG *OStream_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct Set_TAG *Set_t;
struct array_t;

#define BDD_ENC(x) ((BddEnc_ptr)(x))

// Environment key of the main instance.
#define ENV_BDD_ENCODER "+:_bdd_enc"

// Kind flags of the cube functions.
#define BDD_ENC_CURRENT_STATE_VARS 1
#define BDD_ENC_NEXT_STATE_VARS 2
#define BDD_ENC_INPUT_VARS 4
#define BDD_ENC_FROZEN_VARS 8

// Prints one symbol's value (trace plugins print in their own format).
typedef void (*BddEncPrintFun)(BddEnc_ptr enc, OStream_ptr stream, node_ptr symbol, node_ptr value, void *arg);

// ---- Record, variables and blocks -------------------------------------------

// An empty encoding over the table and the Boolean encoding (which must
// commit every layer before this one does), on the handler's manager. It
// owns the groups (empty ones when null).
BddEnc_ptr BddEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc, VarsHandler_ptr dd_vars_hndr,
                         OrdGroups_ptr ord_groups);
void BddEnc_destroy(BddEnc_ptr self);

VarsHandler_ptr BddEnc_get_dd_vars_handler(const BddEnc_ptr self);
DDMgr_ptr BddEnc_get_dd_manager(const BddEnc_ptr self);
OrdGroups_ptr BddEnc_get_ord_groups(const BddEnc_ptr self);

// Whether the index lies within the encoding's index-to-name array.
bool BddEnc_has_var_at_index(const BddEnc_ptr self, int index);
// The name at the index (NEXT(name) for a next-state variable), or null for
// an index no variable of this encoding has, beyond the array included
// (several encodings share one manager).
node_ptr BddEnc_get_var_name_from_index(const BddEnc_ptr self, int index);
// The index of an encoded name (current, NEXT or input/frozen); a name not
// encoded is an internal error.
int BddEnc_get_var_index_from_name(const BddEnc_ptr self, node_ptr name);

// Reorderings of the manager since the last reset (the creation resets).
int BddEnc_get_reordering_count(const BddEnc_ptr self);
void BddEnc_reset_reordering_count(BddEnc_ptr self);

// Current-state variables renamed to next-state ones and the reverse;
// input and frozen variables stay.
bdd_ptr BddEnc_state_var_to_next_state_var(const BddEnc_ptr self, bdd_ptr states);
bdd_ptr BddEnc_next_state_var_to_state_var(const BddEnc_ptr self, bdd_ptr next_states);
add_ptr BddEnc_state_var_to_next_state_var_add(const BddEnc_ptr self, add_ptr states);
add_ptr BddEnc_next_state_var_to_state_var_add(const BddEnc_ptr self, add_ptr next_states);

// Bit counts: state bits count current and next variables.
int BddEnc_get_state_vars_num(const BddEnc_ptr self);
int BddEnc_get_input_vars_num(const BddEnc_ptr self);
int BddEnc_get_frozen_vars_num(const BddEnc_ptr self);

// ---- Evaluation of expressions ----------------------------------------------

// The value of the expression in the context (null: top level).
AddArray_ptr BddEnc_expr_to_addarray(BddEnc_ptr self, node_ptr expr, node_ptr context);
// The first ADD of the value, after its leaves were checked for FAILURE
// nodes (the first time that ADD is handed out).
add_ptr BddEnc_expr_to_add(BddEnc_ptr self, node_ptr expr, node_ptr context);
// The BDD of a propositional expression.
bdd_ptr BddEnc_expr_to_bdd(BddEnc_ptr self, node_ptr expr, node_ptr context);
// The constant leaf of a constant expression (defines refused).
add_ptr BddEnc_eval_constant(BddEnc_ptr self, node_ptr expr, node_ptr context);
// The integer of a numeric constant expression.
int BddEnc_eval_num(BddEnc_ptr self, node_ptr expr, node_ptr context);
// The value of a resolved constant, define or variable; null for a
// variable array or any other symbol.
AddArray_ptr BddEnc_get_symbol_add(BddEnc_ptr self, node_ptr name);
// The cached leaf of a constant, or null.
add_ptr BddEnc_constant_to_add(const BddEnc_ptr self, node_ptr constant);
// Negated for sign -1, otherwise the argument referenced once more.
add_ptr BddEnc_eval_sign_add(BddEnc_ptr self, add_ptr a, int sign);
bdd_ptr BddEnc_eval_sign_bdd(BddEnc_ptr self, bdd_ptr a, int sign);
// Forgets every cached evaluation.
void BddEnc_clean_evaluation_cache(BddEnc_ptr self);

// ---- The variable order -----------------------------------------------------

// Re-orders every committed variable by the groups (which stay the
// caller's).
void BddEnc_force_order(BddEnc_ptr self, OrdGroups_ptr new_po_grps);
// Reads an ordering file from the open stream and forces its order.
void BddEnc_force_order_from_file(BddEnc_ptr self, FILE *orderfile);
// The variable names in level order, each once (bits replaced by their
// variable unless with_bits); a new list.
NodeList_ptr BddEnc_get_var_ordering(const BddEnc_ptr self, bool with_bits);
// Writes the order, one name a line, to the file (a null or empty name:
// the output stream); returns 0. A file that cannot be opened is the error
// "output_order: unable to open file %s".
int BddEnc_write_var_ordering(const BddEnc_ptr self, const char *output_order_file_name, bool with_bits);

// ---- Cubes ------------------------------------------------------------------

bdd_ptr BddEnc_get_input_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_state_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_next_state_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_frozen_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_state_frozen_vars_cube(BddEnc_ptr self);
bdd_ptr BddEnc_get_state_next_state_frozen_vars_cube(BddEnc_ptr self);
// The variables of the symbols selected by the kind flags.
bdd_ptr BddEnc_get_vars_cube(BddEnc_ptr self, Set_t vars, int vt);
// NEXT(x) members give x's next-state variables, the others their current,
// input and frozen variables.
bdd_ptr BddEnc_get_unfiltered_vars_cube(BddEnc_ptr self, Set_t vars);
// The selected variables of the layer's order list.
bdd_ptr BddEnc_get_layer_vars_cube(BddEnc_ptr self, SymbLayer_ptr layer, int vt);
// Whether the variables of the name's value meet the ADD cube.
bool BddEnc_is_var_in_cube(BddEnc_ptr self, node_ptr name, add_ptr cube);
// The names of the list whose variables occur in the BDD cube, each
// followed (with_next) by its NEXT name when that occurs; a new list.
NodeList_ptr BddEnc_get_vars_in_cube(BddEnc_ptr self, bdd_ptr cube, NodeList_ptr vars, bool with_next);
void BddEnc_print_vars_in_cube(BddEnc_ptr self, bdd_ptr cube, NodeList_ptr vars, OStream_ptr stream);

// ---- Masks (valid encodings) ------------------------------------------------

add_ptr BddEnc_get_var_mask(BddEnc_ptr self, node_ptr name);
add_ptr BddEnc_get_input_vars_mask_add(BddEnc_ptr self);
add_ptr BddEnc_get_state_frozen_vars_mask_add(BddEnc_ptr self);
add_ptr BddEnc_get_state_frozen_input_vars_mask_add(BddEnc_ptr self);
bdd_ptr BddEnc_get_input_vars_mask_bdd(BddEnc_ptr self);
bdd_ptr BddEnc_get_state_frozen_vars_mask_bdd(BddEnc_ptr self);
bdd_ptr BddEnc_get_state_frozen_input_vars_mask_bdd(BddEnc_ptr self);
add_ptr BddEnc_apply_input_vars_mask_add(BddEnc_ptr self, add_ptr states);
add_ptr BddEnc_apply_state_frozen_vars_mask_add(BddEnc_ptr self, add_ptr states);
add_ptr BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc_ptr self, add_ptr states);
bdd_ptr BddEnc_apply_input_vars_mask_bdd(BddEnc_ptr self, bdd_ptr states);
bdd_ptr BddEnc_apply_state_frozen_vars_mask_bdd(BddEnc_ptr self, bdd_ptr states);
bdd_ptr BddEnc_apply_state_frozen_input_vars_mask_bdd(BddEnc_ptr self, bdd_ptr states);

// ---- Picking ----------------------------------------------------------------

// One minterm over the kind's variables (false for false); the rand forms
// choose a random one.
bdd_ptr BddEnc_pick_one_state(const BddEnc_ptr self, bdd_ptr states);
bdd_ptr BddEnc_pick_one_state_rand(const BddEnc_ptr self, bdd_ptr states);
bdd_ptr BddEnc_pick_one_input(const BddEnc_ptr self, bdd_ptr inputs);
bdd_ptr BddEnc_pick_one_input_rand(const BddEnc_ptr self, bdd_ptr inputs);
bdd_ptr BddEnc_pick_one_input_state(const BddEnc_ptr self, bdd_ptr inputs_states);
bdd_ptr BddEnc_pick_one_input_state_rand(const BddEnc_ptr self, bdd_ptr inputs_states);
// The n minterms into result (each referenced); true on failure. Without
// state or frozen variables the state form writes n TRUEs; without input
// variables the other two fail and write nothing.
bool BddEnc_pick_all_terms_states(const BddEnc_ptr self, bdd_ptr states, bdd_ptr *result, int size);
bool BddEnc_pick_all_terms_inputs(const BddEnc_ptr self, bdd_ptr inputs, bdd_ptr *result, int size);
bool BddEnc_pick_all_terms_states_inputs(const BddEnc_ptr self, bdd_ptr states_inputs, bdd_ptr *result, int size);

// ---- Counting ---------------------------------------------------------------

double BddEnc_count_states_of_bdd(const BddEnc_ptr self, bdd_ptr states);
double BddEnc_count_states_of_add(const BddEnc_ptr self, add_ptr states);
double BddEnc_count_inputs_of_bdd(const BddEnc_ptr self, bdd_ptr inputs);
double do_BddEnc_count_inputs_of_bdd(const BddEnc_ptr self, bdd_ptr inputs);
double BddEnc_count_states_inputs_of_bdd(const BddEnc_ptr self, bdd_ptr states_inputs);
double BddEnc_get_minterms_of_bdd(const BddEnc_ptr self, bdd_ptr bdd);
double BddEnc_get_minterms_of_add(const BddEnc_ptr self, add_ptr add);

// ---- Values and printing ----------------------------------------------------

// The chain of private AND nodes whose left children are EQUAL(symbol,
// value) for one sparse assignment of the BDD, in symbol order (freed by
// the caller with free_list); with onlyRequiredSymbs only the symbols in
// the assignment's support. The BDD of the equalities goes to *resultBdd
// when not null.
node_ptr BddEnc_assign_symbols(BddEnc_ptr self, bdd_ptr bdd, NodeList_ptr symbols, bool onlyRequiredSymbs,
                               bdd_ptr *resultBdd);
// Print contexts nest; print_bdd uses the innermost.
void BddEnc_print_bdd_begin(BddEnc_ptr self, NodeList_ptr symbols, bool changes_only);
void BddEnc_print_bdd_end(BddEnc_ptr self);
// The values of the context's symbols; how many were printed.
int BddEnc_print_bdd(BddEnc_ptr self, bdd_ptr bdd, BddEncPrintFun p_fun, OStream_ptr stream, void *arg);
void BddEnc_print_set_of_states(BddEnc_ptr self, bdd_ptr states, bool changes_only, bool show_defines,
                                BddEncPrintFun p_fun, OStream_ptr stream, void *arg);
void BddEnc_print_set_of_inputs(BddEnc_ptr self, bdd_ptr inputs, bool changes_only, BddEncPrintFun p_fun,
                                OStream_ptr stream, void *arg);
void BddEnc_print_set_of_state_input_pairs(BddEnc_ptr self, bdd_ptr state_input_pairs, bool changes_only,
                                           BddEncPrintFun p_fun, OStream_ptr stream, void *arg);
void BddEnc_print_set_of_trans_models(BddEnc_ptr self, bdd_ptr trans, OStream_ptr stream);
// One list of COLON(symbol, value) pairs per prime implicant of the BDD
// over the symbols of the layers (an array_t of node_ptr, freed by the
// caller with the lists).
array_t *BddEnc_ComputePrimeImplicants(BddEnc_ptr self, const array_t *layer_names, bdd_ptr formula);

// ---- Back to expressions --------------------------------------------------

// The ADD as a simplified if-then-else over the encoded Boolean variables
// (bits stay bits). A leaf holding several values becomes, with a layer, a
// choice over fresh Boolean variables declared in it as state variables,
// and without one the UNION of the values. Null (after a line on the error
// stream) when a node's index has no variable of this encoding.
node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer);
// The same, leaving the choices of multi-valued leaves unsimplified.
node_ptr BddEnc_add_to_scalar_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer);
// BddEnc_add_to_expr of the BDD without a layer; an index without a
// variable is a located error naming it.
node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_ptr bdd);

// The BDD as a formula over the listed model variables (no NEXT names, no
// bits; state variables also over their next values): the literals every
// model shares factored out, enumerations split by value, Booleans and
// word bits by if-then-else.
node_ptr BddEnc_bdd_to_wff(BddEnc_ptr self, bdd_ptr bdd, NodeList_ptr vars);
// Prints that formula and "\n"; with do_sharing repeated subexpressions
// are named and their defines follow; with do_indent it is indented from
// the column.
void BddEnc_print_bdd_wff(BddEnc_ptr self, bdd_ptr bdd, NodeList_ptr vars, bool do_sharing, bool do_indent,
                          int start_at_column, OStream_ptr out);
// "formula models: N (2^L)" and then the models, or the formula over the
// committed state and frozen variables.
void BddEnc_print_formula_info(BddEnc_ptr self, node_ptr formula, bool print_models, bool print_formula,
                               OStream_ptr out);
// The body of print_formula over the environment's BDD encoding.
void BddEnc_print_formula(TamrixEnv_ptr env, node_ptr expr, bool print_models, bool print_formula);

// Graph dumps: format 1 dot, 2 daVinci; 0 on success, 1 on failure.
int BddEnc_dump_expr(BddEnc_ptr self, node_ptr expr, const char *label, int format, FILE *outfile);
int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr addarray, const char **labels, FILE *outfile);
int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr addarray, const char **labels, FILE *outfile);

#endif
