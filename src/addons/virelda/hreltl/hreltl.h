// One HRELTL requirement specification: declarations, defines, transition
// constraints and temporal constraints; its reader, type classes, SMV writer
// and satisfiability check.
#ifndef QORVY_ADDONS_VIRELDA_HRELTL_HRELTL_H
#define QORVY_ADDONS_VIRELDA_HRELTL_HRELTL_H

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Hreltl_TAG *Hreltl_ptr;

typedef enum {
  HRELTL_STATUS_NOT_CHECKED = 0, HRELTL_STATUS_UNKNOWN, HRELTL_STATUS_BOUNDED_UNSAT,
  HRELTL_STATUS_SAT, HRELTL_STATUS_UNSAT, HRELTL_STATUS_VALID, HRELTL_STATUS_POSTPONED
} HreltlStatus;

typedef enum {
  HRELTL_ALG_BMC = 0, HRELTL_ALG_FAIR_BMC, HRELTL_ALG_FAIR_BDD, HRELTL_ALG_BDD,
  HRELTL_ALG_AUTO, HRELTL_ALG_POSTPONE, HRELTL_ALG_IC3
} HreltlAlgorithm;

typedef enum {
  HRELTL_FRAG_LTL = 0, HRELTL_FRAG_LTL_SMT, HRELTL_FRAG_TIME_UNTIL, HRELTL_FRAG_HRELTL,
  HRELTL_FRAG_UNDECIDED
} HreltlFragment;

// Lists are kept in front-insertion order: every add puts its element first.
Hreltl_ptr Hreltl_create(TamrixEnv_ptr env);
void Hreltl_destroy(Hreltl_ptr self);
// A copy sharing the expression nodes; keeps the status.
Hreltl_ptr Hreltl_copy(Hreltl_ptr self);

void Hreltl_add_state_var(Hreltl_ptr self, node_ptr name, node_ptr type);
void Hreltl_add_input_var(Hreltl_ptr self, node_ptr name, node_ptr type);
void Hreltl_add_frozen_var(Hreltl_ptr self, node_ptr name, node_ptr type);
// Takes the name out of that list and its type out of the table; a name
// not in the list changes nothing.
void Hreltl_remove_var(Hreltl_ptr self, node_ptr name);
void Hreltl_remove_frozenvar(Hreltl_ptr self, node_ptr name);
// The first definition of a name stays.
void Hreltl_add_define(Hreltl_ptr self, node_ptr name, node_ptr body);
void Hreltl_add_init(Hreltl_ptr self, node_ptr expr);
void Hreltl_add_trans(Hreltl_ptr self, node_ptr expr);
void Hreltl_add_fairness(Hreltl_ptr self, node_ptr expr);
void Hreltl_add_constraint(Hreltl_ptr self, node_ptr expr);
// Adds every define of from (in its order) to self.
void Hreltl_copy_defines(Hreltl_ptr self, Hreltl_ptr from);

// Lists as CONS chains built fresh (front first); the caller frees nothing
// (cells live in the node manager).
node_ptr Hreltl_get_state_vars(Hreltl_ptr self);
node_ptr Hreltl_get_input_vars(Hreltl_ptr self);
node_ptr Hreltl_get_frozen_vars(Hreltl_ptr self);
node_ptr Hreltl_get_constraints(Hreltl_ptr self);
node_ptr Hreltl_get_defines(Hreltl_ptr self);
// Null when the name has no recorded type.
node_ptr Hreltl_get_type(Hreltl_ptr self, node_ptr name);
node_ptr Hreltl_get_define_body(Hreltl_ptr self, node_ptr name);
bool Hreltl_is_variable(Hreltl_ptr self, node_ptr name);
HreltlStatus Hreltl_get_status(Hreltl_ptr self);
void Hreltl_set_status(Hreltl_ptr self, HreltlStatus status);
// Read over discrete time: every transition is a discrete step, so X, Y
// and next keep their plain meaning (off by default: hybrid time).
void Hreltl_set_discrete_time(Hreltl_ptr self, bool on);
TamrixEnv_ptr Hreltl_get_environment(Hreltl_ptr self);

void Hreltl_add_invar(Hreltl_ptr self, node_ptr expr);
node_ptr Hreltl_get_init(Hreltl_ptr self);
node_ptr Hreltl_get_trans(Hreltl_ptr self);
node_ptr Hreltl_get_invar(Hreltl_ptr self);
node_ptr Hreltl_get_fairness(Hreltl_ptr self);
void Hreltl_remove_ivar(Hreltl_ptr self, node_ptr name);
void Hreltl_set_type(Hreltl_ptr self, node_ptr name, node_ptr type);
// Replaces the body of an existing define.
void Hreltl_set_define(Hreltl_ptr self, node_ptr name, node_ptr body);
// Names that witness traces show: false when already there.
bool Hreltl_set_symbol_as_model_symbol(Hreltl_ptr self, node_ptr name);
bool Hreltl_is_symbol_model_symbol(Hreltl_ptr self, node_ptr name);
void Hreltl_set_all_symbols_as_model_symbol(Hreltl_ptr self);
bool Hreltl_contains_continuous_variables(Hreltl_ptr self);
bool Hreltl_contains_event_variables(Hreltl_ptr self);
bool Hreltl_contains_infinite_precision_variables(Hreltl_ptr self);
// No INIT, TRANS, INVAR or FAIRNESS constraint.
bool Hreltl_is_not_discretized(Hreltl_ptr self);
// The expression with every define replaced by its expanded body.
node_ptr Hreltl_expand_define(Hreltl_ptr self, node_ptr expr);
// The type class (a node kind) of an expression after define expansion;
// an undeclared identifier is a symbolic constant (HRELTL_CONSTANT).
int Hreltl_expr_get_type(Hreltl_ptr self, node_ptr expr);
bool hreltl_is_next_present(node_ptr expr);
bool hreltl_utils_contains_time_until(Hreltl_ptr spec, node_ptr expr);
// The clock of an event: the quoted identifier "clock of (e)".
node_ptr hreltl_continuous_name_from_event_name(TamrixEnv_ptr env, node_ptr event);

// Rewritings (each on the specification in place unless said).
// The time-until relations of the constraints, negated under a NOT.
std::vector<node_ptr> hreltl_collect_time_untils(Hreltl_ptr spec);
void hreltl_add_time_until_lemmas(Hreltl_ptr spec);
// Time-until relations become relations over event clocks; event variables
// become Boolean inputs.
void hreltl_rewrite_event_clock_operators(Hreltl_ptr spec, bool with_clock_constraints);
node_ptr hreltl_add_step_to_next_pred(Hreltl_ptr spec, node_ptr expr, bool in_relation);
// The step encoding, G F !step and the frame conditions; false (after
// "not yet implemented") for a state variable of array type.
bool hreltl_preltl_add_progress_constraint(Hreltl_ptr spec);
void hreltl_rewrite_defines(Hreltl_ptr spec);
bool hreltl_utils_can_rewrite_next_to_X(Hreltl_ptr spec, node_ptr expr);
bool Hreltl_contains_unrewritable_next(Hreltl_ptr spec);
// All or nothing: false and no change when some next is not Boolean.
bool hreltl_rewrite_next_to_X(Hreltl_ptr spec);
// A new specification of the constraints with Boolean next only (TRANS
// too unless drop_trans); spec is destroyed.
Hreltl_ptr hreltl_get_smtltl_subset(Hreltl_ptr spec, bool drop_trans);
// Discretises in place (delta_time, time_point, predicate identifiers).
void hreltlDiscretize(Hreltl_ptr spec);
// The Boolean specification of the predicate abstraction; spec is
// destroyed. *exact tells whether every abstract behaviour is one of the
// specification (no predicate ties two time points together and there is
// no transition constraint). Builds and leaves a model in the environment.
Hreltl_ptr hreltl_translate_ltl_smt_to_bool_ltl(Hreltl_ptr spec, bool *exact);
// Products of two variables replaced by case splits over the constants
// the context compares them with; *changed set when one was replaced.
node_ptr hreltl_remove_quadratic_constraints(TamrixEnv_ptr env, node_ptr expr, node_ptr context, bool *changed);
void hreltl_compute_split_constants(node_ptr var, node_ptr expr, std::vector<node_ptr> &constants,
                                    std::unordered_set<node_ptr> &seen);
// Fair paths of fsm of lengths 1 .. bound (only bound when exact): 1 found
// (a trace over symbols registered and shown), 0 none, 2 the solver could
// not decide, -1 an error (after its message).
typedef struct ZolvEnc_TAG *ZolvEnc_ptr;
typedef struct SexpFsm_TAG *SexpFsm_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
// With shown, the trace holds only the symbols it accepts (the loops
// stay those of the full trace).
typedef struct Trace_TAG *Trace_ptr;
int hreltl_zolv_solve(TamrixEnv_ptr env, ZolvEnc_ptr enc, SexpFsm_ptr fsm, NodeList_ptr symbols, int bound,
                      bool exact, node_ptr preferred, bool quiet,
                      const std::function<bool(node_ptr)> &shown = nullptr);
// A new unregistered, frozen copy of a trace over the symbols shown accepts,
// looping where the trace loops.
Trace_ptr Hreltl_trace_view(TamrixEnv_ptr env, Trace_ptr trace, const std::function<bool(node_ptr)> &shown);
// Shows an unregistered trace the same way, under its own number.
void Hreltl_print_trace_view(TamrixEnv_ptr env, Trace_ptr trace, bool quiet);
// Shows a registered trace (-1: the last), with the header unless quiet.
void Hreltl_Sat_print_trace(TamrixEnv_ptr env, int trace, bool quiet);
// Test seam: when set, its answer (1 sat, 0 unsat, -1 unknown) replaces
// the solver's in the bounded search.
typedef int (*HreltlSolveHook)(void);
void hreltl_set_solve_hook(HreltlSolveHook hook);

// Compiles a parse tree (hreltl_parsed) into a new specification. Errors
// (redeclarations, circular defines, bad trees) end through the error
// manager after their message.
Hreltl_ptr Hreltl_compile(TamrixEnv_ptr env, node_ptr tree);

// Reads the text of stream into hreltl_parsed: 0 accepted, 1 error, 2
// parser stack exhausted. An error the scanner raises ends through the
// error manager. The stream stays open.
int Hreltl_parse(TamrixEnv_ptr env, FILE *stream);
node_ptr Hreltl_parsed_tree(void);

node_ptr Hreltl_find_event_type(TamrixEnv_ptr env);
node_ptr Hreltl_find_continuous_type(TamrixEnv_ptr env);
node_ptr Hreltl_find_int_symbolic_enum_type(TamrixEnv_ptr env);
node_ptr Hreltl_find_pure_symbol_enum_type(TamrixEnv_ptr env);
// The type class of a declared type (shared node).
node_ptr Hreltl_canonize_type(TamrixEnv_ptr env, node_ptr type);
// The common type of two classes, or null when they have none.
node_ptr Hreltl_get_greater_type(TamrixEnv_ptr env, node_ptr a, node_ptr b);

// Writers: the specification as one SMV module; one type or section node.
void Hreltl_print(Hreltl_ptr self, FILE *file);
void Hreltl_print_node(Hreltl_ptr self, FILE *file, node_ptr node);
// The specification in the HRELTL input language (sections VAR, IVAR,
// FROZENVAR, DEFINE, then one CONSTRAINT per constraint), to file or to
// the output stream; read back it is the same problem.
void Hreltl_print_hreltl_format(Hreltl_ptr self, FILE *file);
void Hreltl_Print_print_to_hreltl_format(Hreltl_ptr self);
// "The hreltl problem is %s\n" on the output stream.
void Hreltl_print_result(Hreltl_ptr self);
const char *Hreltl_status_text(HreltlStatus status);

HreltlFragment hreltl_decide_fragment(Hreltl_ptr spec);
const char *Hreltl_fragment_to_string(HreltlFragment fragment);
// The expression with every next of a Boolean expression as X (an equality
// with a next operand as <->). A next over anything else clears *ok and
// the expression is returned unchanged; with *ok clear on entry likewise.
node_ptr hreltl_utils_rewrite_next_to_X(Hreltl_ptr spec, node_ptr expr, bool *ok);
// Called first whenever a check empties the model state, so that packages
// above this one drop what they keep of the old model (one hook; null:
// none).
void Hreltl_set_model_reset_hook(void (*hook)(TamrixEnv_ptr env));
// Called when the emptied model state is up again (a new trace manager
// among it), so that packages above register what they keep there (one
// hook; null: none).
void Hreltl_set_model_ready_hook(void (*hook)(TamrixEnv_ptr env));
// Decides the specification (the bound is the option bmc_length) and sets
// its status; 0 when the check ran, 1 when it could not (message printed).
// The environment's model state is empty afterwards.
// Quits and starts again every package that holds a model (parser,
// hierarchy, compiler, encodings, machines, properties, traces, BDDs, SMT);
// the node package and the options stay, so specifications in hand stay
// valid.
void Hreltl_reset_model_state(TamrixEnv_ptr env);
// Runs the framework's commands in order with their output out of sight;
// their error lines are shown when one fails (or leaves by an error). 0
// when all came through, else 1.
int Hreltl_run_quiet(TamrixEnv_ptr env, std::initializer_list<std::initializer_list<const char *>> commands);

int hreltl_check_satisfiability(TamrixEnv_ptr env, Hreltl_ptr spec, bool exact, bool quiet,
                                HreltlAlgorithm algorithm, node_ptr preferred, bool go_on_true);
// The same; on a satisfiable answer with a witness trace, witness is
// called with it before the model state is emptied (the trace and the
// model's encodings die with that state).
typedef void (*HreltlWitnessCallback)(TamrixEnv_ptr env, Trace_ptr trace, void *data);
int hreltl_check_satisfiability_witness(TamrixEnv_ptr env, Hreltl_ptr spec, bool exact, bool quiet,
                                        HreltlAlgorithm algorithm, node_ptr preferred, bool go_on_true,
                                        HreltlWitnessCallback witness, void *data);

// Whether the next values of the controls (comma-separated names) are
// determined by the history and the events: 0 when the check ran (verdict
// logged), 1 on a failure (bad names: message; empty lists: none).
int hreltl_check_fundep(Hreltl_ptr spec, int bound, bool exact, const char *events,
                        const char *controls);
// Checks the generated possibility conditions of the specification, logs
// each verdict and writes the table to file when given; 0 when every check
// ran, 1 otherwise.
int hreltl_check_gencon_sat(Hreltl_ptr spec, int bound, bool exact, FILE *table);

// Type checker over one specification.
typedef struct TypeCheckerHreltl_TAG *TypeCheckerHreltl_ptr;
TypeCheckerHreltl_ptr TypeCheckerHreltl_create(Hreltl_ptr spec);
void TypeCheckerHreltl_destroy(TypeCheckerHreltl_ptr self);
// The type class of a well-typed expression; otherwise an error report and
// an exit through the error manager.
node_ptr TypeCheckerHreltl_check_expr(TypeCheckerHreltl_ptr self, node_ptr expr);
// Types the define bodies and constraints; false when a type error was
// reported. Expressions of kinds it does not type (words, sets, undeclared
// names) are left to the framework's checker, which the check runs.
bool TypeCheckerHreltl_check_hreltl(TypeCheckerHreltl_ptr self);

void Hreltl_Init(TamrixEnv_ptr env);
// Registers a new HRELTL flattener with the master flattener (once).
void Hreltl_register_flattener(TamrixEnv_ptr env);
void Hreltl_Quit(TamrixEnv_ptr env);
void Hreltl_Cmd_init(TamrixEnv_ptr env);
bool Hreltl_Cmd_quit(TamrixEnv_ptr env);

#endif
