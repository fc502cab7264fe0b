// The framework's decision-diagram manager: the one manager of the BDD
// package behind the bdd_/add_ wrappers, the names and controls of dynamic
// reordering, the named manager parameters and the fixed variable blocks.
//
// Every wrapper that returns a BDD or an ADD returns it referenced; the
// caller releases it once with bdd_free / add_free. A null answer of the
// package is reported through ErrorMgr_rpterr as "<function>: result =
// NULL" (unless a function says otherwise), which leaves for the innermost
// protected region: no wrapper returns a null handle, and temporaries made
// before the failure are released first.
#ifndef QORVY_CORE_DD_DD_H
#define QORVY_CORE_DD_DD_H

#include <cstdio>
#include <utility>
#include <vector>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct DDMgr_TAG *DDMgr_ptr;
typedef struct node_TAG *node_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;
typedef struct OStream_TAG *OStream_ptr;
struct KddNode;
struct KddManager;
struct MtrGroupNode;
struct array_t;

#define DD_MGR(x) ((DDMgr_ptr)(x))

// Environment keys of the manager and of its variable handler.
#define ENV_DD_MGR "+2_dd_manager"
#define ENV_DD_VARS_HANDLER "+3_dd_vars_hand"

// A BDD edge (bit 0 the complement mark) and an ADD node.
typedef KddNode *bdd_ptr;
typedef KddNode *add_ptr;
typedef KddNode *dd_ptr;
// A fixed block of the package's variable-group tree.
typedef MtrGroupNode *dd_block_ptr;

// ADD operations in the shape of the wrappers (for word-level operators
// that take the operation to apply bit by bit).
typedef add_ptr (*FP_A_DA)(DDMgr_ptr, add_ptr);
typedef add_ptr (*FP_A_DAA)(DDMgr_ptr, add_ptr, add_ptr);
// Leaf operations: two leaf values (the second TRUE for a one-operand
// operation) and the environment; a shared node.
typedef node_ptr (*NPFNNE)(node_ptr, node_ptr, TamrixEnv_ptr);
// Visitor of leaf values.
typedef void (*VPFDDN)(DDMgr_ptr, node_ptr);
// Functions over the elements of a cons list of BDDs.
typedef void (*VPFDDB)(DDMgr_ptr, bdd_ptr);
typedef bdd_ptr (*BPFDDB)(DDMgr_ptr, bdd_ptr);

// Reordering method codes (those of the package).
typedef enum {
  REORDER_SAME = 0,
  REORDER_NONE = 1,
  REORDER_RANDOM = 2,
  REORDER_RANDOM_PIVOT = 3,
  REORDER_SIFT = 4,
  REORDER_SIFT_CONV = 5,
  REORDER_SYMM_SIFT = 6,
  REORDER_SYMM_SIFT_CONV = 7,
  REORDER_WINDOW2 = 8,
  REORDER_WINDOW3 = 9,
  REORDER_WINDOW4 = 10,
  REORDER_WINDOW2_CONV = 11,
  REORDER_WINDOW3_CONV = 12,
  REORDER_WINDOW4_CONV = 13,
  REORDER_GROUP_SIFT = 14,
  REORDER_GROUP_SIFT_CONV = 15,
  REORDER_ANNEALING = 16,
  REORDER_GENETIC = 17,
  REORDER_LINEAR = 18,
  REORDER_LINEAR_CONV = 19,
  REORDER_EXACT = 21
} DdReorderMethod;

typedef enum {
  DD_DYN_ORDER_DISABLE = 1,
  DD_DYN_ORDER_ENABLE = 2,
  DD_DYN_ORDER_FORCE = 3
} DdDynOrderAction;

// ---- Package life cycle ---------------------------------------------------

// Makes the manager and its variable handler and stores them under
// ENV_DD_MGR and ENV_DD_VARS_HANDLER; binds the package's out-of-memory
// hook to the framework's. Dd_quit destroys the handler, then the manager.
void Dd_init(TamrixEnv_ptr env);
void Dd_quit(TamrixEnv_ptr env);

// A manager with no variables whose ADD leaves are the expression
// manager's NUMBER 0, NUMBER 1, FALSE and TRUE; a failure of the package is
// reported ("init_dd_package: Unable to initialize the manager.").
DDMgr_ptr DDMgr_create(TamrixEnv_ptr env);
void DDMgr_destroy(DDMgr_ptr self);
KddManager *DDMgr_get_dd_manager(const DDMgr_ptr self);
TamrixEnv_ptr DDMgr_get_environment(const DDMgr_ptr self);

// ---- References and constants ----------------------------------------------

bdd_ptr bdd_dup(bdd_ptr f);
add_ptr add_dup(add_ptr f);
void bdd_ref(bdd_ptr f);
void add_ref(add_ptr f);
void bdd_free(DDMgr_ptr mgr, bdd_ptr f);
void add_free(DDMgr_ptr mgr, add_ptr f);
void bdd_deref(bdd_ptr f);
void add_deref(add_ptr f);
int bdd_ref_count(DDMgr_ptr mgr, bdd_ptr f);

bdd_ptr bdd_true(DDMgr_ptr mgr);
bdd_ptr bdd_false(DDMgr_ptr mgr);
add_ptr add_true(DDMgr_ptr mgr);
add_ptr add_false(DDMgr_ptr mgr);
add_ptr add_zero(DDMgr_ptr mgr);
add_ptr add_one(DDMgr_ptr mgr);
bool bdd_is_true(DDMgr_ptr mgr, bdd_ptr f);
bool bdd_isnot_true(DDMgr_ptr mgr, bdd_ptr f);
bool bdd_is_false(DDMgr_ptr mgr, bdd_ptr f);
bool bdd_isnot_false(DDMgr_ptr mgr, bdd_ptr f);
bool add_is_true(DDMgr_ptr mgr, add_ptr f);
bool add_is_false(DDMgr_ptr mgr, add_ptr f);
bool add_is_zero(DDMgr_ptr mgr, add_ptr f);
bool add_is_one(DDMgr_ptr mgr, add_ptr f);
// The constant ADD of an expression node.
add_ptr add_leaf(DDMgr_ptr mgr, node_ptr leaf);

// ---- Node access (borrowed, not referenced) ------------------------------

bool bdd_isleaf(bdd_ptr f);
bool add_isleaf(add_ptr f);
bool bdd_iscomplement(DDMgr_ptr mgr, bdd_ptr f);
// Children of f's regular node, without f's complement; a constant is an
// error.
bdd_ptr bdd_then(DDMgr_ptr mgr, bdd_ptr f);
bdd_ptr bdd_else(DDMgr_ptr mgr, bdd_ptr f);
add_ptr add_then(DDMgr_ptr mgr, add_ptr f);
add_ptr add_else(DDMgr_ptr mgr, add_ptr f);
// The expression node of a leaf; an inner node is an error.
node_ptr add_get_leaf(DDMgr_ptr mgr, add_ptr f);
// A defined leaf value of f, the package's undefined value when none.
node_ptr add_value(DDMgr_ptr mgr, add_ptr f);
int bdd_index(DDMgr_ptr mgr, bdd_ptr f);
int add_index(DDMgr_ptr mgr, add_ptr f);
int bdd_readperm(DDMgr_ptr mgr, bdd_ptr f);
int bdd_size(DDMgr_ptr mgr, bdd_ptr f);
int add_size(DDMgr_ptr mgr, add_ptr f);
double bdd_count_minterm(DDMgr_ptr mgr, bdd_ptr f, int nvars);
double add_count_minterm(DDMgr_ptr mgr, add_ptr f, int nvars);
int bdd_get_lowest_index(DDMgr_ptr mgr, bdd_ptr f);
int get_dd_nodes_allocated(DDMgr_ptr mgr);
int dd_checkzeroref(DDMgr_ptr mgr);

// ---- BDD operators (referenced results) ------------------------------------

bdd_ptr bdd_not(DDMgr_ptr mgr, bdd_ptr f);
bdd_ptr bdd_and(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_or(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_xor(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_imply(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_iff(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
bdd_ptr bdd_ite(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g, bdd_ptr h);
bdd_ptr bdd_and_abstract(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g, bdd_ptr cube);
bdd_ptr bdd_forsome(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr cube);
bdd_ptr bdd_forall(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr cube);
bdd_ptr bdd_permute(DDMgr_ptr mgr, bdd_ptr f, int *perm);
bdd_ptr bdd_swap_variables(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *x, bdd_ptr *y, int n);
bdd_ptr bdd_compose(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g, int index);
bdd_ptr bdd_cofactor(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr c);
bdd_ptr bdd_minimize(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr c);
bdd_ptr bdd_simplify_assuming(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr c);
bdd_ptr bdd_support(DDMgr_ptr mgr, bdd_ptr f);
// The index of the highest variable of the supports of f[0..n-1] whose entry
// in inside (one per variable index) is 0, -1 when none; builds nothing.
int bdd_top_support_outside(DDMgr_ptr mgr, bdd_ptr *f, int n, const char *inside);
// The variables of cube a not in cube b; their union; their intersection.
bdd_ptr bdd_cube_diff(DDMgr_ptr mgr, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_cube_union(DDMgr_ptr mgr, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_cube_intersection(DDMgr_ptr mgr, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_new_var_with_index(DDMgr_ptr mgr, int index);
bdd_ptr bdd_largest_cube(DDMgr_ptr mgr, bdd_ptr f, int *length);
bdd_ptr bdd_make_prime(DDMgr_ptr mgr, bdd_ptr cube, bdd_ptr f);
bdd_ptr bdd_compute_essentials(DDMgr_ptr mgr, bdd_ptr f);
// A false f is returned (referenced) as it is; otherwise one minterm over
// the n variables, don't-cares set to 0 (first) or chosen at random.
bdd_ptr bdd_pick_one_minterm(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *vars, int n);
bdd_ptr bdd_pick_one_minterm_rand(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *vars, int n);

// ---- BDD / ADD bridges and ADD operators (referenced results) -----------

add_ptr bdd_to_add(DDMgr_ptr mgr, bdd_ptr f);
add_ptr bdd_to_01_add(DDMgr_ptr mgr, bdd_ptr f);
// A leaf other than TRUE or FALSE goes to the type-error callback.
bdd_ptr add_to_bdd(DDMgr_ptr mgr, add_ptr f);
add_ptr add_support(DDMgr_ptr mgr, add_ptr f);
add_ptr add_and(DDMgr_ptr mgr, add_ptr f, add_ptr g);
add_ptr add_or(DDMgr_ptr mgr, add_ptr f, add_ptr g);
add_ptr add_xor(DDMgr_ptr mgr, add_ptr f, add_ptr g);
add_ptr add_not(DDMgr_ptr mgr, add_ptr f);
add_ptr add_iff(DDMgr_ptr mgr, add_ptr f, add_ptr g);
add_ptr add_implies(DDMgr_ptr mgr, add_ptr f, add_ptr g);
add_ptr add_xnor(DDMgr_ptr mgr, add_ptr f, add_ptr g);
add_ptr add_ifthenelse(DDMgr_ptr mgr, add_ptr c, add_ptr t, add_ptr e);
// t where c is TRUE, the package's undefined value elsewhere.
add_ptr add_if_then(DDMgr_ptr mgr, add_ptr c, add_ptr t);
add_ptr add_apply(DDMgr_ptr mgr, NPFNNE op, add_ptr f, add_ptr g);
add_ptr add_monadic_apply(DDMgr_ptr mgr, NPFNNE op, add_ptr f);
// Sums (node_plus) the ADD over the variables of the BDD cube.
add_ptr add_exist_abstract(DDMgr_ptr mgr, add_ptr f, bdd_ptr cube);
add_ptr add_permute(DDMgr_ptr mgr, add_ptr f, int *perm);
add_ptr add_cube_diff(DDMgr_ptr mgr, add_ptr a, add_ptr b);
add_ptr add_simplify_assuming(DDMgr_ptr mgr, add_ptr f, add_ptr c);
// Indices 0 to 0x7ffffffd.
add_ptr add_new_var_with_index(DDMgr_ptr mgr, int index);
add_ptr add_new_var_at_level(DDMgr_ptr mgr, int level);
// The node (index, t, e), or t when t equals e.
add_ptr add_build(DDMgr_ptr mgr, int index, add_ptr t, add_ptr e);

// *a becomes a op b (referenced), the former *a released.
void bdd_and_accumulate(DDMgr_ptr mgr, bdd_ptr *a, bdd_ptr b);
void bdd_or_accumulate(DDMgr_ptr mgr, bdd_ptr *a, bdd_ptr b);
void add_and_accumulate(DDMgr_ptr mgr, add_ptr *a, add_ptr b);
void add_or_accumulate(DDMgr_ptr mgr, add_ptr *a, add_ptr b);

// ---- Derived operations --------------------------------------------------

// 1 when f implies g.
int bdd_entailed(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
int bdd_leq(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
// 1 when f and g have a common point.
int bdd_intersected(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
// A function between fmin and fmax (fmin implying fmax), the smaller of a
// restriction of fmin and fmax.
bdd_ptr bdd_between(DDMgr_ptr mgr, bdd_ptr fmin, bdd_ptr fmax);
// The points where f is strictly greater than the number k.
bdd_ptr add_to_bdd_strict_threshold(DDMgr_ptr mgr, add_ptr f, int k);
void add_walkleaves(DDMgr_ptr mgr, VPFDDN fn, add_ptr f);
// For each distinct leaf value of f, in the order of the values as
// pointers, the ADD that is TRUE where f takes it and FALSE elsewhere
// (referenced). False, with out empty, when f has an undefined or failure
// leaf or the split would hold more than limit entries over f's nodes.
bool add_leaf_partition(DDMgr_ptr mgr, add_ptr f, size_t limit, std::vector<std::pair<node_ptr, add_ptr>> *out);
bdd_ptr bdd_compute_prime_low(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
// A new array of referenced primes (the caller frees them and the array).
array_t *bdd_compute_primes_low(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g);
array_t *bdd_compute_primes(DDMgr_ptr mgr, bdd_ptr f);
// Every minterm of f over the variables into out (nout entries, each
// referenced); 0, or 1 after "Error from Kdd_PickAllTerms.\n".
int bdd_pick_all_terms(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *vars, int nvars,
                       bdd_ptr *out, int nout);
// The same minterms in the same order, each as the indices of its TRUE
// variables, top first (vars: distinct variables); 0, or 1 as above.
int bdd_pick_all_terms_indices(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *vars, int nvars, int nout,
                               std::vector<std::vector<int>> *positive);
// A cube of few literals satisfying f.
bdd_ptr bdd_get_one_sparse_sat(DDMgr_ptr mgr, bdd_ptr f);
// The value of f under values (indexed by variable index, non-zero true).
int calculate_bdd_value(DDMgr_ptr mgr, bdd_ptr f, int *values);
// fn on each element of a cons list of BDDs; map_dd the new list of the
// results (cells released by the caller).
void walk_dd(DDMgr_ptr mgr, VPFDDB fn, node_ptr list);
node_ptr map_dd(DDMgr_ptr mgr, BPFDDB fn, node_ptr list);

// ---- Output --------------------------------------------------------------

int bdd_DumpBlif(DDMgr_ptr mgr, int n, bdd_ptr *f, const char *const *inames,
                 const char *const *onames, const char *model_name, FILE *fp);
int bdd_DumpBlifBody(DDMgr_ptr mgr, int n, bdd_ptr *f, const char *const *inames,
                     const char *const *onames, FILE *fp);
int dd_dump_dot(DDMgr_ptr mgr, int n, add_ptr *f, const char *const *inames,
                const char *const *onames, FILE *fp);
int dd_dump_davinci(DDMgr_ptr mgr, int n, add_ptr *f, const char *const *inames,
                    const char *const *onames, FILE *fp);
int dd_printminterm(DDMgr_ptr mgr, dd_ptr f);

// ---- Reordering methods, the variable order and blocks ---------------------

// Name of a method code; a code without a name stops the process
// ("unrecognized method").
const char *DynOrderTypeConvertToString(int method);
// Code of a method name; "same" gives 0, any unknown name 1 (none).
int StringConvertToDynOrderType(const char *name);
// Writes method (a code with a name) to option reorder_method; true when
// the option took it (Dd_is_reorder_method_allowed, in core/opt/opt.h).
bool set_reorder_method(OptsHandler_ptr opts, int method);

int Dd_action_str_to_enum(const char *text);
const char *Dd_action_enum_to_str(int action);

// Automatic reordering on (method 0 keeps the stored method) or off (the
// method stays stored). A refused method is an error.
void dd_autodyn_enable(DDMgr_ptr mgr, int method);
void dd_autodyn_disable(DDMgr_ptr mgr);
// 1 when automatic reordering is on; the stored method through method.
int dd_reordering_status(DDMgr_ptr mgr, int *method);
int dd_get_ordering_method(DDMgr_ptr mgr);
// Reorders now; a failure (or a refused method) is an error.
int dd_reorder(DDMgr_ptr mgr, int method, int minsize);
int dd_get_reorderings(DDMgr_ptr mgr);
// perm[level] = index; 1 on success.
int dd_set_order(DDMgr_ptr mgr, int *perm);
int dd_get_size(DDMgr_ptr mgr);
int dd_get_level_at_index(DDMgr_ptr mgr, int index);
int dd_get_index_at_level(DDMgr_ptr mgr, int level);
// A fixed block of size variables from the index (null for index
// 0x7fffffff); dd_free_var_block dissolves it: 0, or 1 when refused.
dd_block_ptr dd_new_var_block(DDMgr_ptr mgr, int index, int size);
int dd_free_var_block(DDMgr_ptr mgr, dd_block_ptr block);
int dd_get_block_low_level(dd_block_ptr block);
int dd_get_block_index(dd_block_ptr block);
int dd_get_block_size(dd_block_ptr block);

// The shell's enable / disable / force of dynamic reordering; 0, or 1
// after refusing a method.
int Dd_dynamic_var_ordering(TamrixEnv_ptr env, DDMgr_ptr mgr, int method,
                            int action);
// Applies every option named "BDD." followed by a parameter name; warnings
// for bad values go to the stream. Returns 1.
int dd_set_parameters(DDMgr_ptr mgr, OptsHandler_ptr opts, FILE *file);
int Dd_set_bdd_parameters(TamrixEnv_ptr env, DDMgr_ptr mgr, bool show);
int dd_print_stats(TamrixEnv_ptr env, DDMgr_ptr mgr, FILE *file);

#endif
