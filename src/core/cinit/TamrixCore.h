// The process-wide identity of the tool, the life cycle of an environment
// (init/quit pairs, shutdown, reset) and the command line of the program.
#ifndef QORVY_CORE_CINIT_TAMRIXCORE_H
#define QORVY_CORE_CINIT_TAMRIXCORE_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;

// A banner printer writes to the given file.
typedef void (*FP_V_F)(FILE *);
// A package function taking the environment (init, quit, batch).
typedef void (*FP_V_E)(TamrixEnv_ptr);
// Check-and-apply function of a command-line option: (registry, argument
// or null, environment) -> true on success.
typedef bool (*FP_B_OCE)(OptsHandler_ptr, const char *, TamrixEnv_ptr);

// One (init, quit) pair of the packages started after the core.
typedef struct TamrixCoreInitQuitPair {
  FP_V_E init;
  FP_V_E quit;
} TamrixCoreInitQuitPair;

// Identity record. Setters copy the text (and free the copy they replace);
// getters return the stored text, owned by the record. The record is
// created on first use and freed by TamrixCore_quit_extended(env, false).
void TamrixCore_init_data(void);

void TamrixCore_set_tool_name(const char *name);
void TamrixCore_set_tool_version(const char *version);
void TamrixCore_set_build_date(const char *date);
void TamrixCore_set_prompt_string(const char *prompt);
void TamrixCore_set_email(const char *email);
void TamrixCore_set_website(const char *website);
void TamrixCore_set_bug_report_message(const char *message);
void TamrixCore_set_linked_addons(const char *addons);
void TamrixCore_set_banner_print_fun(FP_V_F fun);
void TamrixCore_set_batch_fun(FP_V_E fun);

const char *TamrixCore_get_tool_name(void);
const char *TamrixCore_get_tool_rc_file_name(void);
const char *TamrixCore_get_tool_version(void);
const char *TamrixCore_get_build_date(void);
const char *TamrixCore_get_prompt_string(void);
const char *TamrixCore_get_email(void);
const char *TamrixCore_get_website(void);
const char *TamrixCore_get_bug_report_message(void);
const char *TamrixCore_get_linked_addons(void);
const char *TamrixCore_get_library_name(void);
const char *TamrixCore_get_library_version(void);
const char *TamrixCore_get_library_build_date(void);
const char *TamrixCore_get_library_email(void);
const char *TamrixCore_get_library_website(void);
const char *TamrixCore_get_library_bug_report_message(void);
FP_V_F TamrixCore_get_banner_print_fun(void);
FP_V_E TamrixCore_get_batch_fun(void);

// Starts the core packages of env, then the init function of every pair
// in order. The pairs are copied into the environment.
void TamrixCore_init(TamrixEnv_ptr env, const TamrixCoreInitQuitPair *pairs,
                     int count);
// Quit functions of the pairs in reverse order, then the core packages;
// with keep_data false also the process-wide record.
void TamrixCore_quit(TamrixEnv_ptr env);
void TamrixCore_quit_extended(TamrixEnv_ptr env, bool keep_data);
// Quits and restarts the model packages of env (shell command reset).
void TamrixCore_reset(TamrixEnv_ptr env);

// Command-line options. `parameter`, `dependency` and `conflicts` may be
// null; `conflicts` is a blank-separated list of option names. Registering
// a name again replaces its record.
void TamrixCore_add_command_line_option(const char *name, const char *usage,
                                        const char *parameter,
                                        FP_B_OCE check_and_apply,
                                        bool is_public, bool deprecated,
                                        const char *dependency,
                                        const char *conflicts);
void TamrixCore_add_env_command_line_option(const char *name,
                                            const char *usage,
                                            const char *parameter,
                                            const char *option_name,
                                            bool is_public, bool deprecated,
                                            const char *dependency,
                                            const char *conflicts);
// Registers the framework's command-line options.
void TamrixCore_init_cmd_options(TamrixEnv_ptr env);
// Parses the command line and runs the chosen mode. Returns true when the
// caller must shut env down with TamrixCore_quit; *status receives the
// process exit status (-1 reads as 255).
bool TamrixCore_main(TamrixEnv_ptr env, int argc, const char **argv,
                     int *status);

// Prints text wrapped near 70 columns with the given indentation.
void tamrix_core_print_string(FILE *file, const char *text, int indent);

#endif
