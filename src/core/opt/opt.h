// The framework's options: their registration in an environment's registry
// and the typed readers and writers every package uses instead of spelling
// option names.
#ifndef QORVY_CORE_OPT_OPT_H
#define QORVY_CORE_OPT_OPT_H

#include "core/opt/OptsHandler.h"

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Creates the registry of env under ENV_OPTS_HANDLER and registers the
// framework options (the rows of opt.def, in order) with their triggers.
void Opt_Pkg_init(TamrixEnv_ptr env);
// Removes the registry from env and destroys it with every option.
void Opt_Pkg_deinit(TamrixEnv_ptr env);

// Checks and get of the options with their own check (extra is the env).
bool opt_check_word_format(OptsHandler_ptr opts, const char *value,
                           void *extra);
bool opt_check_shown_states(OptsHandler_ptr opts, const char *value,
                            void *extra);
bool opt_check_sat_solver(OptsHandler_ptr opts, const char *value,
                          void *extra);
void *opt_get_sat_solver(OptsHandler_ptr opts, const char *value, void *extra);

// ---- Calls into the packages above ----------------------------------------
// The option table starts before the packages whose managers some options
// steer, and must not depend on them: each such package registers its side
// when it starts. Until then (and in a program without the package) the
// option only records its value, as it does before the manager exists.

// Turns dynamic reordering of a BDD manager on with method, or off.
typedef void (*OptDdAutodynHook)(void *dd_manager, bool enable, int method);
// Makes plugin the default of a trace manager; false (with a message) when
// the manager has no such plugin.
typedef bool (*OptTracePluginHook)(void *trace_manager, int plugin);
// The library directory, a new text the caller frees (default of open_path).
typedef char *(*OptLibraryDirHook)(void);
void Opt_set_dd_autodyn_hook(OptDdAutodynHook hook);
void Opt_set_trace_plugin_hook(OptTracePluginHook hook);
// Registered before Opt_Pkg_init, which reads it.
void Opt_set_library_dir_hook(OptLibraryDirHook hook);
// The library directory through that hook: a new text the caller frees, or
// null while no hook is registered.
char *Opt_library_dir(void);

// Two options the BMC package registers (Bmc_init_opt) that invariant
// checking with BDDs reads and sets too, for its hand-over to BMC.
#define OPT_BMC_PB_LENGTH "bmc_length"
#define OPT_BMC_INVAR_ALG "bmc_invar_alg"
int get_bmc_pb_length(OptsHandler_ptr opts);
bool set_bmc_pb_length(OptsHandler_ptr opts, int k);
const char *get_bmc_invar_alg(OptsHandler_ptr opts);
// The executable of a preprocessor name in the registry of env, or null
// (option pp_list keeps only the names whose executable exists).
typedef const char *(*OptPreprocessorFileHook)(TamrixEnv_ptr env,
                                               const char *name);
void Opt_set_preprocessor_file_hook(OptPreprocessorFileHook hook);

// ---- Admissible values that belong to packages above ----------------------

// The SAT solvers option sat_solver accepts. A new text naming them; the
// caller frees it with free.
char *Sat_GetAvailableSolversString(void);
// The canonical spelling of a solver name (compared ignoring case), or
// null when no such solver is available.
const char *Sat_NormalizeSatSolverName(const char *name);
// Writes the list of available solvers to file.
void Sat_PrintAvailableSolvers(FILE *file);
// Whether option reorder_method (and the BDD manager) may use the method:
// the linear methods replace variables by combinations of variables, so
// that the indices the encodings read would no longer mean their variables.
bool Dd_is_reorder_method_allowed(int method);
// The message that says why a method is refused (no newline).
const char *Dd_reorder_method_refusal(void);

// The names of text whose preprocessors exist, separated by single blanks;
// a new text the caller frees with free.
char *remove_non_existant_pps(OptsHandler_ptr opts, const char *text,
                              TamrixEnv_ptr env);

// ---- Accessors ------------------------------------------------------------
// Readers of text options return the stored text (null when unset), valid
// until the option changes. Writers, setters and resetters return true when
// the registry stored the change (check and triggers passed).

const char *get_pgm_name(OptsHandler_ptr opts);
bool set_pgm_name(OptsHandler_ptr opts, const char *value);
bool reset_pgm_name(OptsHandler_ptr opts);
const char *get_pgm_path(OptsHandler_ptr opts);
bool set_pgm_path(OptsHandler_ptr opts, const char *value);
bool reset_pgm_path(OptsHandler_ptr opts);
const char *get_input_file(OptsHandler_ptr opts);
bool set_input_file(OptsHandler_ptr opts, const char *value);
bool reset_input_file(OptsHandler_ptr opts);
const char *get_pp_cpp_path(OptsHandler_ptr opts);
bool set_pp_cpp_path(OptsHandler_ptr opts, const char *value);
bool reset_pp_cpp_path(OptsHandler_ptr opts);
const char *get_pp_m4_path(OptsHandler_ptr opts);
bool set_pp_m4_path(OptsHandler_ptr opts, const char *value);
bool reset_pp_m4_path(OptsHandler_ptr opts);
const char *get_script_file(OptsHandler_ptr opts);
bool set_script_file(OptsHandler_ptr opts, const char *value);
bool reset_script_file(OptsHandler_ptr opts);
bool opt_get_quiet_mode(OptsHandler_ptr opts);
bool set_quiet_mode(OptsHandler_ptr opts);
bool unset_quiet_mode(OptsHandler_ptr opts);
const char *get_input_order_file(OptsHandler_ptr opts);
bool set_input_order_file(OptsHandler_ptr opts, const char *value);
bool reset_input_order_file(OptsHandler_ptr opts);
const char *get_output_order_file(OptsHandler_ptr opts);
bool set_output_order_file(OptsHandler_ptr opts, const char *value);
bool reset_output_order_file(OptsHandler_ptr opts);
// True when output_order_file is exactly "temp.ord".
bool is_default_order_file(OptsHandler_ptr opts);
const char *get_trans_order_file(OptsHandler_ptr opts);
bool set_trans_order_file(OptsHandler_ptr opts, const char *value);
bool reset_trans_order_file(OptsHandler_ptr opts);
// True when trans_order_file is set.
bool opt_trans_order_file(OptsHandler_ptr opts);
const char *get_output_flatten_model_file(OptsHandler_ptr opts);
bool set_output_flatten_model_file(OptsHandler_ptr opts, const char *value);
bool reset_output_flatten_model_file(OptsHandler_ptr opts);
const char *get_output_boolean_model_file(OptsHandler_ptr opts);
bool set_output_boolean_model_file(OptsHandler_ptr opts, const char *value);
bool reset_output_boolean_model_file(OptsHandler_ptr opts);
int get_output_word_format(OptsHandler_ptr opts);
bool set_output_word_format(OptsHandler_ptr opts, int value);
bool opt_backward_comp(OptsHandler_ptr opts);
bool set_backward_comp(OptsHandler_ptr opts);
bool unset_backward_comp(OptsHandler_ptr opts);
bool opt_type_checking_warning_on(OptsHandler_ptr opts);
bool set_type_checking_warning_on(OptsHandler_ptr opts);
bool unset_type_checking_warning_on(OptsHandler_ptr opts);
int get_verbose_level(OptsHandler_ptr opts);
bool set_verbose_level(OptsHandler_ptr opts, int level);
// verbose_level compared with level (>, >=, <, <=, ==).
bool opt_verbose_level_gt(OptsHandler_ptr opts, int level);
bool opt_verbose_level_ge(OptsHandler_ptr opts, int level);
bool opt_verbose_level_lt(OptsHandler_ptr opts, int level);
bool opt_verbose_level_le(OptsHandler_ptr opts, int level);
bool opt_verbose_level_eq(OptsHandler_ptr opts, int level);
int get_default_trace_plugin(OptsHandler_ptr opts);
bool set_default_trace_plugin(OptsHandler_ptr opts, int plugin);
const char *get_pp_list(OptsHandler_ptr opts);
// Unknown or missing preprocessors are dropped from text without a message
// before it is stored.
bool set_pp_list(OptsHandler_ptr opts, const char *text, TamrixEnv_ptr env);
int opt_shown_states_level(OptsHandler_ptr opts);
bool set_shown_states_level(OptsHandler_ptr opts, int level);
bool opt_check_fsm(OptsHandler_ptr opts);
bool set_check_fsm(OptsHandler_ptr opts);
bool unset_check_fsm(OptsHandler_ptr opts);
bool opt_ignore_spec(OptsHandler_ptr opts);
bool set_ignore_spec(OptsHandler_ptr opts);
bool unset_ignore_spec(OptsHandler_ptr opts);
bool opt_ignore_compute(OptsHandler_ptr opts);
bool set_ignore_compute(OptsHandler_ptr opts);
bool unset_ignore_compute(OptsHandler_ptr opts);
bool opt_ignore_ltlspec(OptsHandler_ptr opts);
bool set_ignore_ltlspec(OptsHandler_ptr opts);
bool unset_ignore_ltlspec(OptsHandler_ptr opts);
bool opt_ignore_pslspec(OptsHandler_ptr opts);
bool set_ignore_pslspec(OptsHandler_ptr opts);
bool unset_ignore_pslspec(OptsHandler_ptr opts);
bool opt_ignore_invar(OptsHandler_ptr opts);
bool set_ignore_invar(OptsHandler_ptr opts);
bool unset_ignore_invar(OptsHandler_ptr opts);
bool opt_forward_search(OptsHandler_ptr opts);
bool set_forward_search(OptsHandler_ptr opts);
bool unset_forward_search(OptsHandler_ptr opts);
bool opt_ltl_tableau_forward_search(OptsHandler_ptr opts);
bool set_ltl_tableau_forward_search(OptsHandler_ptr opts);
bool unset_ltl_tableau_forward_search(OptsHandler_ptr opts);
bool opt_use_reachable_states(OptsHandler_ptr opts);
bool set_use_reachable_states(OptsHandler_ptr opts);
bool unset_use_reachable_states(OptsHandler_ptr opts);
bool opt_print_reachable(OptsHandler_ptr opts);
bool set_print_reachable(OptsHandler_ptr opts);
bool unset_print_reachable(OptsHandler_ptr opts);
bool opt_reorder(OptsHandler_ptr opts);
bool set_reorder(OptsHandler_ptr opts);
bool unset_reorder(OptsHandler_ptr opts);
int get_reorder_method(OptsHandler_ptr opts);
bool opt_dynamic_reorder(OptsHandler_ptr opts);
bool set_dynamic_reorder(OptsHandler_ptr opts);
bool unset_dynamic_reorder(OptsHandler_ptr opts);
bool opt_enable_sexp2bdd_caching(OptsHandler_ptr opts);
bool set_enable_sexp2bdd_caching(OptsHandler_ptr opts);
bool unset_enable_sexp2bdd_caching(OptsHandler_ptr opts);
bool opt_batch(OptsHandler_ptr opts);
bool set_batch(OptsHandler_ptr opts);
bool unset_batch(OptsHandler_ptr opts);
int get_partition_method(OptsHandler_ptr opts);
// Code 0, 1, 2 sets "Monolithic", "Threshold", "Iwls95CP"; any other code
// is an internal error (status 4).
bool set_partition_method(OptsHandler_ptr opts, int method);
bool reset_partitioning_method(OptsHandler_ptr opts);
bool opt_monolithic(OptsHandler_ptr opts);
bool opt_conj_partitioning(OptsHandler_ptr opts);
bool opt_iwls95cp_partitioning(OptsHandler_ptr opts);
bool set_monolithic(OptsHandler_ptr opts);
bool set_conj_partitioning(OptsHandler_ptr opts);
bool set_iwls95cp_partitioning(OptsHandler_ptr opts);
// Writes "Monolithic, Threshold, Iwls95CP" (no newline).
void print_partition_method(FILE *output_stream);
int get_conj_part_threshold(OptsHandler_ptr opts);
bool set_conj_part_threshold(OptsHandler_ptr opts, int threshold);
bool reset_conj_part_threshold(OptsHandler_ptr opts);
int get_image_cluster_size(OptsHandler_ptr opts);
bool set_image_cluster_size(OptsHandler_ptr opts, int size);
bool reset_image_cluster_size(OptsHandler_ptr opts);
bool opt_iwls95_preorder(OptsHandler_ptr opts);
bool set_iwls95_preorder(OptsHandler_ptr opts);
bool unset_iwls95_preorder(OptsHandler_ptr opts);
bool opt_affinity(OptsHandler_ptr opts);
bool set_affinity(OptsHandler_ptr opts);
bool unset_affinity(OptsHandler_ptr opts);
bool opt_append_clusters(OptsHandler_ptr opts);
bool set_append_clusters(OptsHandler_ptr opts);
bool unset_append_clusters(OptsHandler_ptr opts);
bool opt_ignore_init_file(OptsHandler_ptr opts);
bool set_ignore_init_file(OptsHandler_ptr opts);
bool unset_ignore_init_file(OptsHandler_ptr opts);
bool opt_ag_only(OptsHandler_ptr opts);
bool set_ag_only(OptsHandler_ptr opts);
bool unset_ag_only(OptsHandler_ptr opts);
bool opt_cone_of_influence(OptsHandler_ptr opts);
bool set_cone_of_influence(OptsHandler_ptr opts);
bool unset_cone_of_influence(OptsHandler_ptr opts);
bool opt_list_properties(OptsHandler_ptr opts);
bool set_list_properties(OptsHandler_ptr opts);
bool unset_list_properties(OptsHandler_ptr opts);
int get_prop_print_method(OptsHandler_ptr opts);
bool set_prop_print_method(OptsHandler_ptr opts, const char *method);
bool reset_prop_print_method(OptsHandler_ptr opts);
int get_prop_no(OptsHandler_ptr opts);
bool set_prop_no(OptsHandler_ptr opts, int n);
bool opt_use_fair_states(OptsHandler_ptr opts);
bool set_use_fair_states(OptsHandler_ptr opts);
bool unset_use_fair_states(OptsHandler_ptr opts);
bool opt_counter_examples(OptsHandler_ptr opts);
bool set_counter_examples(OptsHandler_ptr opts);
bool unset_counter_examples(OptsHandler_ptr opts);
const char *opt_traces_hiding_prefix(OptsHandler_ptr opts);
bool set_traces_hiding_prefix(OptsHandler_ptr opts, const char *prefix);
bool opt_bdd_encoding_word_bits(OptsHandler_ptr opts);
bool set_bdd_encoding_word_bits(OptsHandler_ptr opts);
bool unset_bdd_encoding_word_bits(OptsHandler_ptr opts);
bool reset_bdd_encoding_word_bits(OptsHandler_ptr opts);
const char *opt_traces_regexp(OptsHandler_ptr opts);
bool set_traces_regexp(OptsHandler_ptr opts, const char *regexp);
bool opt_on_failure_script_quits(OptsHandler_ptr opts);
bool set_on_failure_script_quits(OptsHandler_ptr opts);
bool unset_on_failure_script_quits(OptsHandler_ptr opts);
bool opt_write_order_dumps_bits(OptsHandler_ptr opts);
bool set_write_order_dumps_bits(OptsHandler_ptr opts);
bool unset_write_order_dumps_bits(OptsHandler_ptr opts);
bool opt_use_ansi_c_div_op(OptsHandler_ptr opts);
bool unset_use_ansi_c_div_op(OptsHandler_ptr opts);
int get_vars_order_type(OptsHandler_ptr opts);
bool set_vars_order_type(OptsHandler_ptr opts, int type);
int get_bdd_static_order_heuristics(OptsHandler_ptr opts);
bool set_bdd_static_order_heuristics(OptsHandler_ptr opts, int value);
bool opt_symb_inlining(OptsHandler_ptr opts);
bool set_symb_inlining(OptsHandler_ptr opts);
bool unset_symb_inlining(OptsHandler_ptr opts);
int get_rbc2cnf_algorithm(OptsHandler_ptr opts);
// Code 1 sets "tseitin", code 2 "sheridan"; any other code is an internal
// error (status 4).
bool set_rbc2cnf_algorithm(OptsHandler_ptr opts, int algorithm);
bool unset_rbc2cnf_algorithm(OptsHandler_ptr opts);
bool opt_rbc_inlining(OptsHandler_ptr opts);
bool set_rbc_inlining(OptsHandler_ptr opts);
bool unset_rbc_inlining(OptsHandler_ptr opts);
bool opt_rbc_inlining_lazy(OptsHandler_ptr opts);
bool set_rbc_inlining_lazy(OptsHandler_ptr opts);
bool unset_rbc_inlining_lazy(OptsHandler_ptr opts);
// The canonical spelling of the solver name.
const char *get_sat_solver(OptsHandler_ptr opts);
bool set_sat_solver(OptsHandler_ptr opts, const char *name);
bool opt_show_defines_in_traces(OptsHandler_ptr opts);
bool set_show_defines_in_traces(OptsHandler_ptr opts);
bool unset_show_defines_in_traces(OptsHandler_ptr opts);
bool opt_show_defines_with_next(OptsHandler_ptr opts);
bool set_show_defines_with_next(OptsHandler_ptr opts);
bool unset_show_defines_with_next(OptsHandler_ptr opts);
int opt_check_invar_strategy(OptsHandler_ptr opts);
bool set_check_invar_strategy(OptsHandler_ptr opts, int strategy);
int opt_check_invar_fb_heuristic(OptsHandler_ptr opts);
bool set_check_invar_fb_heuristic(OptsHandler_ptr opts, int heuristic);
int opt_check_invar_bddbmc_heuristic(OptsHandler_ptr opts);
bool set_check_invar_bddbmc_heuristic(OptsHandler_ptr opts, int heuristic);
int opt_check_invar_bddbmc_heuristic_threshold(OptsHandler_ptr opts);
bool set_check_invar_bddbmc_heuristic_threshold(OptsHandler_ptr opts,
                                                int threshold);
// Constant names of the check_invar codes; an unknown code is an internal
// error (status 4).
const char *opt_check_invar_strategy_to_string(int strategy);
const char *opt_check_invar_fb_heuristic_to_string(int heuristic);
const char *opt_check_invar_bddbmc_heuristic_to_string(int heuristic);
const char *opt_check_invar_strategy_as_string(OptsHandler_ptr opts);
const char *opt_check_invar_fb_heuristic_as_string(OptsHandler_ptr opts);
const char *opt_check_invar_bddbmc_heuristic_as_string(OptsHandler_ptr opts);
bool opt_is_daggifier_enabled(OptsHandler_ptr opts);
bool opt_enable_daggifier(OptsHandler_ptr opts);
bool opt_disable_daggifier(OptsHandler_ptr opts);
int opt_get_daggifier_counter_threshold(OptsHandler_ptr opts);
bool opt_set_daggifier_counter_threshold(OptsHandler_ptr opts, int value);
int opt_get_daggifier_depth_threshold(OptsHandler_ptr opts);
bool opt_set_daggifier_depth_threshold(OptsHandler_ptr opts, int value);
bool opt_get_daggifier_statistics(OptsHandler_ptr opts);
bool set_daggifier_statistics(OptsHandler_ptr opts);
bool unset_daggifier_statistics(OptsHandler_ptr opts);
int get_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts);
bool set_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts, int alg);
bool reset_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts);
bool opt_use_coi_size_sorting(OptsHandler_ptr opts);
bool set_use_coi_size_sorting(OptsHandler_ptr opts);
bool unset_use_coi_size_sorting(OptsHandler_ptr opts);
bool opt_syntactic_checks_disabled(OptsHandler_ptr opts);
bool opt_disable_syntactic_checks(OptsHandler_ptr opts);
bool opt_enable_syntactic_checks(OptsHandler_ptr opts);
bool opt_keep_single_value_vars(OptsHandler_ptr opts);
bool set_keep_single_value_vars(OptsHandler_ptr opts);
bool unset_keep_single_value_vars(OptsHandler_ptr opts);
int get_default_simulation_steps(OptsHandler_ptr opts);
bool set_default_simulation_steps(OptsHandler_ptr opts, int steps);
bool reset_default_simulation_steps(OptsHandler_ptr opts);
bool opt_ltl2smv_single_justice(OptsHandler_ptr opts);
bool set_ltl2smv_single_justice(OptsHandler_ptr opts);
// Resets to the default (false).
bool unset_ltl2smv_single_justice(OptsHandler_ptr opts);
bool opt_boolconv_uses_prednorm(OptsHandler_ptr opts);
bool set_boolconv_uses_prednorm(OptsHandler_ptr opts);
// Resets to the default (false).
bool unset_boolconv_uses_prednorm(OptsHandler_ptr opts);

#endif /* QORVY_CORE_OPT_OPT_H */
