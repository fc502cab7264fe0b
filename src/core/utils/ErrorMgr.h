// The error manager: protected regions that recover from errors, located
// error reports with the stack of open definitions, internal errors,
// failure nodes, and the catalogue of the framework's errors and warnings.
#ifndef QORVY_CORE_UTILS_ERRORMGR_H
#define QORVY_CORE_UTILS_ERRORMGR_H

#include <csignal>
#include <cstddef>

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;

#define ERROR_MGR(x) ((ErrorMgr_ptr)(x))

// Environment key of the error manager.
#define ENV_ERROR_MANAGER "+&_error_manager"

// The line the scanner is at, printed by located errors.
extern int tamrix_yylineno;

// Most protected regions open at once.
#define ERRORMGR_MAX_CONTEXTS 20

// Kinds of failure nodes.
typedef enum FailureKind_TAG {
  FAILURE_DIV_BY_ZERO = 0,
  FAILURE_CASE_NOT_EXHAUSTIVE = 1,
  FAILURE_ARRAY_OUT_OF_BOUNDS = 2,
  FAILURE_UNSPECIFIED = 3
} FailureKind;

// ---- Life cycle -----------------------------------------------------------

// Creates the manager and stores it in the environment; the stream manager,
// the interned-string manager and the option registry must be there.
void Error_init(TamrixEnv_ptr env);
void Error_quit(TamrixEnv_ptr env);
ErrorMgr_ptr ErrorMgr_create(TamrixEnv_ptr env);
void ErrorMgr_destroy(ErrorMgr_ptr self);

// Installs error_out_of_memory as the memory functions' out-of-memory hook.
void init_memory(void);
// The out-of-memory report on stderr; exits with status 1.
[[noreturn]] void error_out_of_memory(size_t size);

// ---- Protected regions ----------------------------------------------------
//
// Code that may be abandoned by an error runs inside a protected region:
//
//   ERRMGR_TRY(errmgr) {
//     ... work; any error below makes control leave this block ...
//   }
//   ERRMGR_FAIL {
//     ... recovery: the region is closed already ...
//   }
//
// or, with a function, `if (!ErrorMgr_protect(errmgr, [&] { work; })) ...`.
// An error (ErrorMgr_tamrix_exit, ErrorMgr_rpterr, ErrorMgr_internal_error,
// the catalogue below) reaching ErrorMgr_long_jmp while a region is open
// throws ErrorMgrJump, which unwinds (running destructors) to the innermost
// region; with no region open it ends the process. Leaving the work block
// in any way (end, return, break, another exception) closes the region.
// Code between an error and its region must not swallow ErrorMgrJump: a
// `catch (...)` there rethrows it. Errors are not raised from destructors,
// and code on the way (generated scanners and parsers included) is built as
// C++ so that the exception can pass through it. At most ERRORMGR_MAX_CONTEXTS regions are
// open at once; one more is refused with a message on the error stream and
// takes its own recovery path at once.

// One saved context: the signal mask at the region's start, restored by a
// jump back to it.
typedef struct ErrorMgrContext_TAG {
  sigset_t mask;
} ErrorMgrContext;

// Thrown by ErrorMgr_long_jmp: the number of regions still open, which is
// the index of the region that takes over.
struct ErrorMgrJump {
  int depth;
};

// Bookkeeping of regions (ErrorMgrRegion calls these; other code uses the
// macros or ErrorMgr_protect). new_long_jmp returns the context at the
// current depth and opens it; at full depth it reports and throws.
ErrorMgrContext *ErrorMgr_new_long_jmp(ErrorMgr_ptr self);
// Closes the innermost region (a region left normally).
void ErrorMgr_cancel_long_jmp(ErrorMgr_ptr self);
// No region open any more (the batch driver before its own region).
void ErrorMgr_reset_long_jmp(ErrorMgr_ptr self);
// Number of open regions.
int ErrorMgr_get_depth(const ErrorMgr_ptr self);
// With a region open: closes it and throws ErrorMgrJump to it. Otherwise
// returns at once.
void ErrorMgr_long_jmp(ErrorMgr_ptr self);
// ErrorMgr_long_jmp; with no region open, prints "PGM: exit(N)\n" when
// verbose, flushes all streams and ends the process with the status.
[[noreturn]] void ErrorMgr_tamrix_exit(ErrorMgr_ptr self, int status);

// Opens a region for its lifetime; see above.
class ErrorMgrRegion {
 public:
  explicit ErrorMgrRegion(ErrorMgr_ptr mgr);
  ~ErrorMgrRegion();
  ErrorMgrRegion(const ErrorMgrRegion &) = delete;
  ErrorMgrRegion &operator=(const ErrorMgrRegion &) = delete;

 private:
  ErrorMgr_ptr d_mgr;
  int d_level;  // index of this region's context
};

#define ERRMGR_TRY(errmgr) \
  try {                    \
    ErrorMgrRegion qorvy_errmgr_region_(errmgr);
#define ERRMGR_FAIL \
  }                 \
  catch (const ErrorMgrJump &)

// Runs work inside a region; true when it ran to its end, false after an
// error abandoned it.
template <class Work>
bool ErrorMgr_protect(ErrorMgr_ptr mgr, Work &&work)
{
  ERRMGR_TRY(mgr) {
    work();
    return true;
  }
  ERRMGR_FAIL {
    return false;
  }
}

// ---- Located errors -------------------------------------------------------

// Flushes all streams and prints "\nfile NAME: " (option input_file, or
// "stdin") and "line N: " when the scanner line tamrix_yylineno is not 0.
void ErrorMgr_start_parsing_err(ErrorMgr_ptr self);
// "\n", the definition stack, then ErrorMgr_tamrix_exit(self, 1).
[[noreturn]] void ErrorMgr_finish_parsing_err(ErrorMgr_ptr self);
// Prefix and message (nothing of either for a null or empty format), then
// ErrorMgr_finish_parsing_err.
[[noreturn]] void ErrorMgr_rpterr(ErrorMgr_ptr self, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// The same with the node printed after the message.
[[noreturn]] void ErrorMgr_rpterr_node(ErrorMgr_ptr self, node_ptr node,
                                       const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Definitions being processed, innermost on top. Pop and head on an empty
// stack are internal errors.
void ErrorMgr_io_atom_push(ErrorMgr_ptr self, node_ptr node);
node_ptr ErrorMgr_io_atom_pop(ErrorMgr_ptr self);
node_ptr ErrorMgr_io_atom_head(ErrorMgr_ptr self);
bool ErrorMgr_io_atom_is_empty(ErrorMgr_ptr self);
// Pops every entry, printing "in definition of N at line L\n" for each.
void ErrorMgr_print_io_atom_stack(ErrorMgr_ptr self);

// The offending expression (null at creation).
void ErrorMgr_set_the_node(ErrorMgr_ptr self, node_ptr node);
node_ptr ErrorMgr_get_the_node(ErrorMgr_ptr self);

// ---- Internal errors ------------------------------------------------------

// The internal-error block with the message and the bug-report text on the
// error stream, then ErrorMgr_tamrix_exit(self, 1).
[[noreturn]] void ErrorMgr_internal_error(ErrorMgr_ptr self,
                                          const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// The reader of the bug-report text the block prints (the tool's identity
// record registers it when the record is made); unset, the line is empty.
void ErrorMgr_set_bug_report_hook(const char *(*hook)(void));

// Failure nodes and the errors that look inside nodes are declared by the
// node package (core/node/node_errors.h).


// ---- Catalogue: located errors (prefix, message, definition stack, exit 1)

[[noreturn]] void ErrorMgr_error_invalid_numeric_value(ErrorMgr_ptr self,
                                                       int value,
                                                       const char *reason);
[[noreturn]] void ErrorMgr_error_psl_repeated_replicator_id(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_expected_number(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_not_supported_feature(ErrorMgr_ptr self,
                                                       const char *msg);
[[noreturn]] void ErrorMgr_error_psl_not_supported_feature(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_psl_not_supported_feature_next_number(
    ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_type_system_violation(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_init_exp_contains_input_vars(ErrorMgr_ptr self,
                                                              node_ptr expr);
[[noreturn]] void ErrorMgr_error_invar_exp_contains_input_vars(
    ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_next_exp_contains_input_vars(ErrorMgr_ptr self,
                                                              node_ptr expr);
[[noreturn]] void ErrorMgr_error_assign_exp_contains_input_vars(
    ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_property_contains_input_vars(ErrorMgr_ptr self,
                                                              Prop_ptr prop);
[[noreturn]] void ErrorMgr_error_invalid_enum_value(ErrorMgr_ptr self,
                                                    node_ptr value);
[[noreturn]] void ErrorMgr_error_invalid_count_operator(ErrorMgr_ptr self,
                                                        node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_toint_cast(ErrorMgr_ptr self,
                                                    node_ptr expr);
[[noreturn]] void ErrorMgr_error_out_of_bounds_word_toint_cast(
    ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_bool_cast(ErrorMgr_ptr self,
                                                   node_ptr expr);
[[noreturn]] void ErrorMgr_error_invalid_subrange(ErrorMgr_ptr self,
                                                  node_ptr range);
[[noreturn]] void ErrorMgr_error_too_many_vars(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_circular(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_assign_expected_var(ErrorMgr_ptr self,
                                                     node_ptr expr);
[[noreturn]] void ErrorMgr_error_reassigning(ErrorMgr_ptr self, node_ptr var);
[[noreturn]] void ErrorMgr_error_redefining_operational_symbol(
    ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_redefining(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_shadowing(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_undefined(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_ambiguous(ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_not_proper_numbers(ErrorMgr_ptr self,
                                                    const char *op,
                                                    node_ptr left,
                                                    node_ptr right);
[[noreturn]] void ErrorMgr_error_not_proper_number(ErrorMgr_ptr self,
                                                   const char *op,
                                                   node_ptr operand);
[[noreturn]] void ErrorMgr_error_assign_both(ErrorMgr_ptr self, node_ptr var,
                                             node_ptr other, int lineno,
                                             int other_lineno);
[[noreturn]] void ErrorMgr_error_wrong_word_operand(ErrorMgr_ptr self,
                                                    const char *msg,
                                                    node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_width_of_word_array_type(
    ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_not_constant_width_of_word_type(
    ErrorMgr_ptr self, node_ptr name);
[[noreturn]] void ErrorMgr_error_empty_range(ErrorMgr_ptr self, node_ptr name,
                                             int low, int high);
[[noreturn]] void ErrorMgr_error_multiple_assignment(ErrorMgr_ptr self,
                                                     node_ptr var);
[[noreturn]] void ErrorMgr_range_error(ErrorMgr_ptr self, node_ptr value,
                                       node_ptr var);
[[noreturn]] void ErrorMgr_error_mod_by_nonword(ErrorMgr_ptr self,
                                                node_ptr expr);
[[noreturn]] void ErrorMgr_error_div_by_nonconst(ErrorMgr_ptr self,
                                                 node_ptr expr);
[[noreturn]] void ErrorMgr_error_div_by_zero(ErrorMgr_ptr self, node_ptr expr);
// A constant operation whose exact value a 32-bit integer cannot hold: the
// framework's integers do not wrap around.
[[noreturn]] void ErrorMgr_error_integer_out_of_range(ErrorMgr_ptr self, node_ptr expr);
[[noreturn]] void ErrorMgr_error_lhs_of_index_is_not_array(ErrorMgr_ptr self);
[[noreturn]] void ErrorMgr_error_array_out_of_bounds(ErrorMgr_ptr self,
                                                     int index, int low,
                                                     int high);

// ---- Catalogue: located errors without the definition stack (exit 1) -------

[[noreturn]] void ErrorMgr_error_not_constant_resize_width(ErrorMgr_ptr self,
                                                           node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_constant_extend_width(ErrorMgr_ptr self,
                                                           node_ptr expr);
[[noreturn]] void ErrorMgr_error_not_word_wsizeof(ErrorMgr_ptr self,
                                                  node_ptr expr);

// ---- Catalogue: errors without a prefix (exit 1) --------------------------

[[noreturn]] void ErrorMgr_error_file_clobbering(ErrorMgr_ptr self,
                                                 const char *filename);
[[noreturn]] void ErrorMgr_error_file_not_found(ErrorMgr_ptr self,
                                                const char *filename);
[[noreturn]] void ErrorMgr_error_unknown_preprocessor(ErrorMgr_ptr self,
                                                      const char *name);
// Ends only when warning_only is false; otherwise returns after the message.
void ErrorMgr_error_set_preprocessor(ErrorMgr_ptr self, const char *name,
                                     bool warning_only);

// ---- Catalogue: errors that print and return ------------------------------

void ErrorMgr_error_property_already_specified(ErrorMgr_ptr self);
void ErrorMgr_error_invalid_number(ErrorMgr_ptr self, const char *szNumber);
// The formatted text; nothing for a null or empty format.
void ErrorMgr_error_msg(ErrorMgr_ptr self, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// ---- Catalogue: warnings --------------------------------------------------

void ErrorMgr_warning_processes_deprecated(ErrorMgr_ptr self);
void ErrorMgr_range_warning(ErrorMgr_ptr self, node_ptr value, node_ptr var);
void ErrorMgr_warning_msg(ErrorMgr_ptr self, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Warning blocks between "********   WARNING   ********" lines.
void ErrorMgr_warning_fsm_init_and_fairness_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_fairness_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_invar_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_fsm_init_empty(ErrorMgr_ptr self);
void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr_ptr self);
void ErrorMgr_warning_psl_not_supported_feature(ErrorMgr_ptr self,
                                                node_ptr expr, int index);
void ErrorMgr_warning_variable_not_declared(ErrorMgr_ptr self, node_ptr var);
void ErrorMgr_warning_non_ag_only_spec(ErrorMgr_ptr self, Prop_ptr prop);
void ErrorMgr_warning_id_appears_twice_in_idlist_file(ErrorMgr_ptr self,
                                                      node_ptr id);
void ErrorMgr_warning_var_appear_twice_in_order_file(ErrorMgr_ptr self,
                                                     node_ptr var);

#endif /* QORVY_CORE_UTILS_ERRORMGR_H */
