// The BDD state machine: initial states, state constraints S, input
// constraints I, the clustered transition relation T, the justice and
// compassion lists, and a cache of derived sets (reachable states as
// layers by distance, fair states, states without successors, deadlocks,
// legal states-inputs, the monolithic relation) shared by the machine's
// copies. A set of states is a BDD over current-state (and frozen)
// variables, a set of states-inputs one over current-state, frozen and
// input variables. Every operation that returns a BDD returns a new
// reference that the caller releases; the accessors of objects return the
// machine's own.
#ifndef QORVY_CORE_FSM_BDD_BDDFSM_H
#define QORVY_CORE_FSM_BDD_BDDFSM_H

#include "core/dd/dd.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/fsm/machines.h"
#include "core/trans/bdd/BddTrans.h"

typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct OStream_TAG *OStream_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct BddFsmCache_TAG *BddFsmCache_ptr;

// ---- Creation, copies, release ------------------------------------------

// Takes references to the three BDDs and ownership of the relation and
// the two lists; starts a new cache. An empty init or empty state
// constraints are warned about on the error stream; the machine is made
// anyway.
BddFsm_ptr BddFsm_create(BddEnc_ptr encoding, bdd_ptr init, bdd_ptr invar_states, bdd_ptr invar_inputs,
                         BddTrans_ptr trans, JusticeList_ptr justice, CompassionList_ptr compassion);
// New references and copies of the relation and lists; the same cache.
BddFsm_ptr BddFsm_copy(const BddFsm_ptr self);
// Drops this machine's share of its cache and takes other's: shared, or
// a deep copy.
void BddFsm_copy_cache(BddFsm_ptr self, const BddFsm_ptr other, bool keep_family);

// ---- Accessors -----------------------------------------------------------

bdd_ptr BddFsm_get_init(const BddFsm_ptr self);
bdd_ptr BddFsm_get_state_constraints(const BddFsm_ptr self);
bdd_ptr BddFsm_get_input_constraints(const BddFsm_ptr self);
BddTrans_ptr BddFsm_get_trans(const BddFsm_ptr self);
JusticeList_ptr BddFsm_get_justice(const BddFsm_ptr self);
CompassionList_ptr BddFsm_get_compassion(const BddFsm_ptr self);
BddEnc_ptr BddFsm_get_bdd_encoding(const BddFsm_ptr self);
DDMgr_ptr BddFsm_get_dd_manager(const BddFsm_ptr self);

// ---- Images -------------------------------------------------------------

// The successors s' (with S(s')) of the states (or states-inputs) X under
// S, I and the constraint C.
bdd_ptr BddFsm_get_forward_image(const BddFsm_ptr self, bdd_ptr states);
bdd_ptr BddFsm_get_constrained_forward_image(const BddFsm_ptr self, bdd_ptr states, bdd_ptr constraints);
bdd_ptr BddFsm_get_sins_constrained_forward_image(const BddFsm_ptr self, bdd_ptr states_inputs,
                                                  bdd_ptr constraints);
// The same paired with every input allowed by I.
bdd_ptr BddFsm_get_forward_image_states_inputs(const BddFsm_ptr self, bdd_ptr states);
bdd_ptr BddFsm_get_constrained_forward_image_states_inputs(const BddFsm_ptr self, bdd_ptr states,
                                                           bdd_ptr constraints);
// The states s (with S(s)) with some input and successor in X.
bdd_ptr BddFsm_get_backward_image(const BddFsm_ptr self, bdd_ptr states);
bdd_ptr BddFsm_get_constrained_backward_image(const BddFsm_ptr self, bdd_ptr states, bdd_ptr constraints);
// The states-inputs with some transition into X; those all of whose
// transitions go into X (among the pairs with a transition).
bdd_ptr BddFsm_get_weak_backward_image(const BddFsm_ptr self, bdd_ptr states);
bdd_ptr BddFsm_get_strong_backward_image(const BddFsm_ptr self, bdd_ptr states);
// The states-inputs with at least k distinct transitions into X.
bdd_ptr BddFsm_get_k_backward_image(const BddFsm_ptr self, bdd_ptr states, int k);
// The inputs leading from some state of from into to.
bdd_ptr BddFsm_states_to_states_get_inputs(const BddFsm_ptr self, bdd_ptr cur_states, bdd_ptr next_states);
bdd_ptr BddFsm_states_inputs_to_states(const BddFsm_ptr self, bdd_ptr si);
bdd_ptr BddFsm_states_inputs_to_inputs(const BddFsm_ptr self, bdd_ptr si);
// The whole relation (cached).
bdd_ptr BddFsm_get_monolithic_trans_bdd(BddFsm_ptr self);

// ---- Totality and deadlocks ---------------------------------------------

// S and no successor (cached).
bdd_ptr BddFsm_get_not_successor_states(BddFsm_ptr self);
bool BddFsm_is_total(BddFsm_ptr self);
// Reachable states without successors (cached; computes the reachable
// states when needed).
bdd_ptr BddFsm_get_deadlock_states(BddFsm_ptr self);
bool BddFsm_is_deadlock_free(BddFsm_ptr self);
// The states-inputs that have a transition (cached).
bdd_ptr BddFsm_get_legal_state_input(BddFsm_ptr self);

// ---- Reachable states and distances -------------------------------------

// Extends the layers by at most max_steps steps and for about max_seconds
// of CPU time (-1: no bound; the last step may overrun the time); whether
// the fixpoint was reached. The number of layers goes to *diameter.
bool BddFsm_compute_reachable(BddFsm_ptr self, int max_steps, int max_seconds, int *diameter);
// The explicit set if one was given, else the last layer of the fixpoint
// (FALSE without layers).
bdd_ptr BddFsm_get_reachable_states(BddFsm_ptr self);
// The number of layers, after the fixpoint.
int BddFsm_get_diameter(BddFsm_ptr self);
// Layer d minus layer d - 1 after the fixpoint; FALSE outside 0..layers-1.
bdd_ptr BddFsm_get_reachable_states_at_distance(BddFsm_ptr self, int distance);
// The smallest distance whose ring meets X & S; -1 if none.
int BddFsm_get_minimum_distance_of_states(BddFsm_ptr self, bdd_ptr states);
// The smallest distance whose ring holds all of X & S; -1 if none.
int BddFsm_get_distance_of_states(BddFsm_ptr self, bdd_ptr states);
bool BddFsm_reachable_states_computed(BddFsm_ptr self);
bool BddFsm_has_cached_reachable_states(const BddFsm_ptr self);
// The explicit reachable set (replacing a former one); layers untouched.
void BddFsm_set_reachable_states(BddFsm_ptr self, bdd_ptr reachable);
// The computed flag; the cache's own layer array and its length.
bool BddFsm_get_cached_reachable_states(const BddFsm_ptr self, bdd_ptr **layers, int *size);
// The layers become size layers of the list (its first element the last
// layer), with the computed flag; the list is consumed (cells freed,
// references taken or released).
void BddFsm_update_cached_reachable_states(BddFsm_ptr self, node_ptr layers, int size, bool complete);
// Copies other's reachable states into this machine's cache (computing
// them first when forced), taking a private cache first unless shared.
void BddFsm_copy_reachable_states(BddFsm_ptr self, BddFsm_ptr other, bool keep_family, bool force_calculation);

// ---- Product ------------------------------------------------------------

// The machine becomes the product with other: init, S and I conjoined,
// relations conjoined, other's fairness entries appended, and a private
// cache that keeps the reachable layers (dropped when other brings state
// variables the layers do not constrain) and forgets the rest. other is
// unchanged.
void BddFsm_apply_synchronous_product(BddFsm_ptr self, const BddFsm_ptr other);
// The same product, the relations joined while small
// (BddTrans_apply_synchronous_product_joined under the threshold).
void BddFsm_apply_synchronous_product_joined(BddFsm_ptr self, const BddFsm_ptr other, int threshold);
void BddFsm_apply_synchronous_product_custom_varsets(BddFsm_ptr self, const BddFsm_ptr other,
                                                     bdd_ptr state_vars_cube, bdd_ptr input_vars_cube,
                                                     bdd_ptr next_state_vars_cube);

// ---- Fair states ---------------------------------------------------------

// The fair states-inputs by the backward Emerson-Lei fixpoint over the
// justice list, within the domain of states-inputs; the fair states with
// inputs quantified away; the reverse fair sets by the forward fixpoint.
// Each computed once (cached).
bdd_ptr BddFsm_get_fair_states_inputs(BddFsm_ptr self);
bdd_ptr BddFsm_get_fair_states(BddFsm_ptr self);
bdd_ptr BddFsm_get_revfair_states_inputs(BddFsm_ptr self);
bdd_ptr BddFsm_get_revfair_states(BddFsm_ptr self);
// Whether every state of X is fair.
bool BddFsm_is_fair_states(BddFsm_ptr self, bdd_ptr states);
// The domain of the fixpoint: the (reachable, with use_reachable_states)
// states-inputs that have a transition (backward) or are reached
// (forward).
bdd_ptr BddFsm_get_states_inputs_constraints(BddFsm_ptr self, bool forward);

// ---- Reports, machine check and dump ---------------------------------------

void BddFsm_print_info(const BddFsm_ptr self, OStream_ptr file);
void BddFsm_print_reachable_states_info(BddFsm_ptr self, bool print_states, bool print_defines,
                                        bool print_formula, OStream_ptr file);
// Sets forward_search and print_reachable, then the report of the
// environment's machine between two rows of 70 "#"; returns 0.
int BddFsm_print_reachable_states(BddFsm_ptr ignored, TamrixEnv_ptr env, OStream_ptr stream,
                                  bool print_states, bool print_defines, bool print_formula);
void BddFsm_print_fair_states_info(BddFsm_ptr self, bool print_states, OStream_ptr file);
void BddFsm_print_fair_transitions_info(BddFsm_ptr self, bool print_transitions, OStream_ptr file);
int BddFsm_print_fair_states(BddFsm_ptr self, TamrixEnv_ptr env, bool verbose);
int BddFsm_print_fair_transitions(BddFsm_ptr self, TamrixEnv_ptr env, bool verbose);
// The totality and deadlock check: results on the output stream, warnings
// on the error stream.
void BddFsm_check_machine(BddFsm_ptr self);
// The selected sets of the environment's machine (and the expression's
// value, labelled by its text) as one dot graph; the writer's result.
int BddFsm_dump_fsm(BddFsm_ptr ignored, TamrixEnv_ptr env, node_ptr node_expr, const char *str_constr,
                    bool init, bool invar, bool trans, bool fair, bool reachable, FILE *outfile);

#endif /* QORVY_CORE_FSM_BDD_BDDFSM_H */
