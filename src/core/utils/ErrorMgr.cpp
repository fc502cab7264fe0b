// The error manager: protected regions (a C++ exception carries the jump
// back to the innermost region), located and internal error reports, the
// definition stack, failure nodes and the catalogue of recurring errors and
// warnings. The parts that build or look inside nodes are in
// core/node/node_errors.cpp.
#include "core/utils/ErrorMgr.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/utils/TamrixEnv.h"
#include "core/utils/ErrorMgr_private.h"
#include "core/utils/Stack.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/upward_hooks.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

// One variable for the whole process, shared by every manager, and the source of the line number
// in each located report. Reporters in this file may overwrite it before printing, as
// ErrorMgr_error_assign_both and ErrorMgr_error_type_system_violation do, and they don't put the
// old value back.
int tamrix_yylineno = 0;

static void error_mgr_finalize(Object_ptr object, void *arg);

// ---- Life cycle -------------------------------------------------------------

void Error_init(TamrixEnv_ptr env)
{
  // ErrorMgr_create looks up its collaborators in the same environment, so this call has to come
  // after the option registry, stream manager and string manager are stored there.
  TamrixEnv_set_value(env, ENV_ERROR_MANAGER, ErrorMgr_create(env));
}

void Error_quit(TamrixEnv_ptr env)
{
  // The manager is taken out of the environment before it is destroyed, so a lookup can't return
  // it while it is being torn down. If nothing was stored, the null check makes this a no-op.
  ErrorMgr_ptr self = ERROR_MGR(TamrixEnv_remove_value(env, ENV_ERROR_MANAGER));
  if (self != NULL) ErrorMgr_destroy(self);
}

ErrorMgr_ptr ErrorMgr_create(TamrixEnv_ptr env)
{
  ErrorMgr_ptr self = ALLOC(ErrorMgr, 1);
  env_object_init(ENV_OBJECT(self), env);
  // POSIX requires a signal set to be initialised before use, so each context starts with a valid
  // empty mask. ErrorMgrRegion overwrites it with the real mask when it opens the slot.
  for (ErrorMgrContext &ctx : self->contexts) sigemptyset(&ctx.mask);
  // The depth is both the number of open regions and the index of the next free context. It stays
  // between 0 and ERRORMGR_MAX_CONTEXTS.
  self->depth = 0;
  self->io_atom_stack = Stack_create();
  // These three pointers are looked up once and kept, so replacing a service in the environment
  // later doesn't affect an existing manager. They are borrowed: the finalizer leaves them alone,
  // and they must outlive the manager's last report.
  self->options = (OptsHandler_ptr)TamrixEnv_get_value(env, ENV_OPTS_HANDLER);
  self->streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  self->strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  self->the_node = NULL;
  // Installed after the base part is set up. ErrorMgr_destroy goes through the generic object
  // layer, so this pointer is what links it to the cleanup code of this type.
  OBJECT(self)->finalize = error_mgr_finalize;
  return self;
}

void ErrorMgr_destroy(ErrorMgr_ptr self)
{
  Object_destroy(OBJECT(self), NULL);
}

// Releases only what the manager owns: the definition stack, the base part and its own memory,
// which goes last because the other steps still read it. Nodes left on the stack and the node in
// the_node are not freed here.
static void error_mgr_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  ErrorMgr_ptr self = ERROR_MGR(object);
  Stack_destroy(self->io_atom_stack);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// Sets a process-wide hook, so it needs no manager and covers every allocation made through those
// memory functions.
void init_memory(void) { MMoutOfMemory = error_out_of_memory; }

// Writes straight to stderr and exits without consulting any manager. Protected regions therefore
// don't catch this error: no ErrorMgrJump is thrown and no recovery block runs.
void error_out_of_memory(size_t size)
{
  std::fprintf(stderr, "\n##################################################\n");
  std::fprintf(stderr, "### Out of memory allocating %lu bytes\n",
               (unsigned long)size);
  std::fprintf(stderr, "##################################################\n");
  std::exit(1);
}

// ---- Protected regions ----------------------------------------------------------

ErrorMgrContext *ErrorMgr_new_long_jmp(ErrorMgr_ptr self)
{
  // With a limit of 20 the valid slots are 0 to 19. At depth 19 the last slot is handed out and
  // the depth becomes 20; the next request is refused here.
  if (self->depth >= ERRORMGR_MAX_CONTEXTS) {
    // A script that sources itself gets here: refuse the region instead of
    // overrunning the context stack. The depth stays as it is; the region
    // being opened (or the innermost open one) takes its recovery path.
    StreamMgr_flush_streams(self->streams);
    StreamMgr_print_error(self->streams,
                          "Error: too many nested protected regions "
                          "(at most %d can be open): operation abandoned.\n",
                          ERRORMGR_MAX_CONTEXTS);
    // Thrown directly and not through ErrorMgr_long_jmp, which would lower the depth and so close
    // a region that is still in use. The signal mask is left alone for the same reason.
    throw ErrorMgrJump{self->depth};
  }
  // The post-increment returns the slot at the old depth and then counts it as open: from depth 0
  // the caller gets contexts[0] and the depth becomes 1.
  return &self->contexts[self->depth++];
}

void ErrorMgr_cancel_long_jmp(ErrorMgr_ptr self)
{
  // Leaving a region that was never opened leaves nothing to close.
  if (self->depth > 0) --self->depth;
}

// Changes only the count. ErrorMgrRegion objects still alive find the depth at or below their
// level when they are destroyed, and close nothing.
void ErrorMgr_reset_long_jmp(ErrorMgr_ptr self) { self->depth = 0; }

int ErrorMgr_get_depth(const ErrorMgr_ptr self) { return self->depth; }

// Returns normally when no region is open, so a caller has to deal with that case itself, as
// ErrorMgr_tamrix_exit does by ending the process.
void ErrorMgr_long_jmp(ErrorMgr_ptr self)
{
  if (self->depth < 1) return;
  // Lowering the depth first makes it the index of the innermost open region. At depth 3 it
  // becomes 2, the mask in contexts[2] is restored, and the exception carries 2. The region is
  // thus closed before its recovery block runs.
  --self->depth;
  // The C++ exception doesn't restore signal masks, so it is done by hand. Doing it before the
  // throw means that destructors run during unwinding already see the region's original mask.
  pthread_sigmask(SIG_SETMASK, &self->contexts[self->depth].mask, NULL);
  throw ErrorMgrJump{self->depth};
}

// With a region open, the first call throws and nothing below it runs: the status is dropped and
// no exit message appears. Only with no region open does the process end with the given status.
// Neither path returns to the caller.
void ErrorMgr_tamrix_exit(ErrorMgr_ptr self, int status)
{
  ErrorMgr_long_jmp(self);
  if (Utils_opt_verbose_level(self->options) > 0) {
    const char *pgm = Utils_opt_pgm_name(self->options);
    StreamMgr_print_error(self->streams, "%s: exit(%d)\n",
                          pgm != NULL ? pgm : "", status);
  }
  // Done last, so that the exit message above is flushed along with whatever the streams still
  // hold.
  StreamMgr_flush_streams(self->streams);
  std::exit(status);
}

// If opening is refused, the exception leaves the constructor, so the destructor never runs and
// the depth stays correct. ERRMGR_TRY constructs the object inside its try block, so the handler
// belonging to this same region catches the refusal.
ErrorMgrRegion::ErrorMgrRegion(ErrorMgr_ptr mgr) : d_mgr(mgr), d_level(0)
{
  ErrorMgrContext *ctx = ErrorMgr_new_long_jmp(mgr);
  // Read after the region was opened, so it is the index of the slot just taken: opening at depth
  // 2 raises the depth to 3 and gives level 2.
  d_level = mgr->depth - 1;
  // With a null new set the first argument is ignored and no signal is blocked; the call only
  // stores the thread's current mask for ErrorMgr_long_jmp to restore.
  pthread_sigmask(SIG_BLOCK, NULL, &ctx->mask);
}

// A region at level 1 destroyed at depth 4 cancels three times and leaves depth 1, the value
// before it opened. If ErrorMgr_long_jmp targeted this region, the depth is already 1 and the loop
// does nothing, so the region isn't closed twice.
ErrorMgrRegion::~ErrorMgrRegion()
{
  // After a jump to this region (or a reset) the depth is at or below our
  // level already; otherwise close this region and any inner one left open.
  while (d_mgr->depth > d_level) ErrorMgr_cancel_long_jmp(d_mgr);
}

// ---- Located errors ----------------------------------------------------------------

void error_mgr_print_node(ErrorMgr_ptr self, node_ptr node)
{
  StreamMgr_nprint_error(self->streams, error_mgr_wff_printer(self), "%N", node);
}

// Looked up on each use and not cached in ErrorMgr_create, so the printer may be registered after
// the manager is created. It must be there by the time a node is printed.
MasterPrinter_ptr error_mgr_wff_printer(ErrorMgr_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
}

void ErrorMgr_start_parsing_err(ErrorMgr_ptr self)
{
  // Flushing first puts ordinary output already produced ahead of the error text.
  StreamMgr_flush_streams(self->streams);
  StreamMgr_print_error(self->streams, "\n");
  const char *input =
      Utils_opt_input_file(self->options);
  if (input != NULL) StreamMgr_print_error(self->streams, "file %s: ", input);
  else StreamMgr_print_error(self->streams, "file stdin: ");
  // Nodes built outside the parser carry line -1: no line then.
  if (tamrix_yylineno > 0) {
    StreamMgr_print_error(self->streams, "line %d: ", tamrix_yylineno);
  }
}

// Messages can end without a newline because one is printed here; a message that brings its own
// gets an empty line after it.
void ErrorMgr_finish_parsing_err(ErrorMgr_ptr self)
{
  StreamMgr_print_error(self->streams, "\n");
  // Printing empties the whole stack, including entries pushed before the current region was
  // opened. Recovery code therefore starts with an empty stack and must not pop definitions that
  // were pushed before the error.
  ErrorMgr_print_io_atom_stack(self);
  ErrorMgr_tamrix_exit(self, 1);
}

void ErrorMgr_rpterr(ErrorMgr_ptr self, const char *format, ...)
{
  // A null or empty format skips the file and line prefix as well as the text, but the definition
  // stack is still printed and control still doesn't return.
  if (format != NULL && format[0] != '\0') {
    ErrorMgr_start_parsing_err(self);
    va_list args;
    va_start(args, format);
    OStream_vprintf(StreamMgr_get_error_ostream(self->streams), format, args);
    // The argument list has to be closed here, because the finishing call leaves by exception or
    // by ending the process.
    va_end(args);
  }
  ErrorMgr_finish_parsing_err(self);
}

// Unlike ErrorMgr_rpterr, the prefix is printed even for a null or empty format, since the node
// still has to be placed after it.
void ErrorMgr_rpterr_node(ErrorMgr_ptr self, node_ptr node,
                          const char *format, ...)
{
  ErrorMgr_start_parsing_err(self);
  if (format != NULL && format[0] != '\0') {
    va_list args;
    va_start(args, format);
    OStream_vprintf(StreamMgr_get_error_ostream(self->streams), format, args);
    va_end(args);
  }
  error_mgr_print_node(self, node);
  ErrorMgr_finish_parsing_err(self);
}

// Each push needs a matching ErrorMgr_io_atom_pop when the definition is done, or later located
// errors will list a definition that is no longer being processed.
void ErrorMgr_io_atom_push(ErrorMgr_ptr self, node_ptr node)
{
  Stack_push(self->io_atom_stack, node);
}

node_ptr ErrorMgr_io_atom_pop(ErrorMgr_ptr self)
{
  // The internal error doesn't return, so the pop below is reached only with an entry present.
  // Callers who can't be sure of that can ask ErrorMgr_io_atom_is_empty first.
  if (Stack_is_empty(self->io_atom_stack)) {
    ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  }
  return (node_ptr)Stack_pop(self->io_atom_stack);
}

// Same precondition as the pop, but the entry stays on the stack.
node_ptr ErrorMgr_io_atom_head(ErrorMgr_ptr self)
{
  if (Stack_is_empty(self->io_atom_stack)) {
    ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  }
  return (node_ptr)Stack_top(self->io_atom_stack);
}

bool ErrorMgr_io_atom_is_empty(ErrorMgr_ptr self)
{
  return Stack_is_empty(self->io_atom_stack);
}

// Works by popping, so the innermost definition is printed first and a second call prints nothing.
void ErrorMgr_print_io_atom_stack(ErrorMgr_ptr self)
{
  while (!Stack_is_empty(self->io_atom_stack)) {
    node_ptr atom = (node_ptr)Stack_pop(self->io_atom_stack);
    StreamMgr_print_error(self->streams, "in definition of ");
    error_mgr_print_node(self, atom);
    if (atom != NULL && Utils_node_lineno(atom) != 0) {
      StreamMgr_print_error(self->streams, " at line %d", Utils_node_lineno(atom));
    }
    StreamMgr_print_error(self->streams, "\n");
  }
}

// Only the pointer is remembered, and it stays until the next call. The manager doesn't release
// the node, so the caller keeps it valid for as long as others may read it.
void ErrorMgr_set_the_node(ErrorMgr_ptr self, node_ptr node)
{
  self->the_node = node;
}

node_ptr ErrorMgr_get_the_node(ErrorMgr_ptr self) { return self->the_node; }

// ---- Internal errors --------------------------------------------------------------

// The tool's bug-report text lives in its identity record, kept by the
// start-up package above; it registers this reader when the record exists.
static const char *(*bug_report_hook)(void) = NULL;

// The hook is shared by all managers in the process. A later call replaces the earlier hook, and
// null removes it.
void ErrorMgr_set_bug_report_hook(const char *(*hook)(void)) { bug_report_hook = hook; }

// Inside a protected region this is recoverable like any other error. It neither prints nor
// empties the definition stack, so entries pushed before it are still there when the recovery
// block runs.
void ErrorMgr_internal_error(ErrorMgr_ptr self, const char *format, ...)
{
  StreamMgr_flush_streams(self->streams);
  StreamMgr_print_error(self->streams, "\n\n*** internal error *** \n");
  if (format != NULL) {
    va_list args;
    va_start(args, format);
    OStream_vprintf(StreamMgr_get_error_ostream(self->streams), format, args);
    va_end(args);
  }
  // Both a missing hook and a hook that returns null end up as an empty line, so an internal error
  // can be reported before the hook is registered.
  const char *bug_report = bug_report_hook != NULL ? bug_report_hook() : NULL;
  StreamMgr_print_error(self->streams, "\n%s\n",
                        bug_report != NULL ? bug_report : "");
  StreamMgr_print_error(self->streams,
                        "Send a copy of this output and your input.\n");
  ErrorMgr_tamrix_exit(self, 1);
}

// ---- Catalogue ----------------------------------------------------------------------
//
// One operation per recurring error or warning, so that every package
// reports the same situation with the same words.

#define ERR_PRINT(self, ...) StreamMgr_print_error((self)->streams, __VA_ARGS__)

// Prefix, text, node, then the definition stack and the exit.
[[noreturn]] static void located_with_node(ErrorMgr_ptr self, const char *text,
                                           node_ptr node)
{
  ErrorMgr_start_parsing_err(self);
  // The text is passed as an argument to "%s" and not as the format, so a percent sign in a
  // message is printed as it stands.
  ERR_PRINT(self, "%s", text);
  error_mgr_print_node(self, node);
  ErrorMgr_finish_parsing_err(self);
}

// For messages that are complete without a node. The finishing call supplies a newline after the
// text.
[[noreturn]] static void located_text(ErrorMgr_ptr self, const char *text)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "%s", text);
  ErrorMgr_finish_parsing_err(self);
}

// Prefix, text, node and a newline, then the exit without the stack.
[[noreturn]] static void located_no_stack(ErrorMgr_ptr self, const char *text,
                                          node_ptr node)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "%s", text);
  error_mgr_print_node(self, node);
  ERR_PRINT(self, "\n");
  // Skipping ErrorMgr_finish_parsing_err means the definition stack is not emptied either. After
  // recovery in a region its entries are still present, unlike after the other located errors.
  ErrorMgr_tamrix_exit(self, 1);
}

// Flushes first so that the block appears after earlier output. Warnings change neither the region
// depth nor the definition stack, and control returns to the caller.
static void warning_open(ErrorMgr_ptr self)
{
  StreamMgr_flush_streams(self->streams);
  ERR_PRINT(self, "\n********   WARNING   ********\n");
}

static void warning_close(ErrorMgr_ptr self)
{
  ERR_PRINT(self, "******** END WARNING ********\n");
}

// The body has to end with a newline, because the closing banner is printed directly after it.
static void warning_block(ErrorMgr_ptr self, const char *body)
{
  warning_open(self);
  ERR_PRINT(self, "%s", body);
  warning_close(self);
}

// ---- Located errors -----------------------------------------------------------------

void ErrorMgr_error_invalid_numeric_value(ErrorMgr_ptr self, int value,
                                          const char *reason)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "Error: invalid numeric value: %d\n", value);
  // The reason is optional: null leaves out its line, while the value is always reported.
  if (reason != NULL) ERR_PRINT(self, "%s\n", reason);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_psl_repeated_replicator_id(ErrorMgr_ptr self)
{
  located_text(self, "Nested forall contains an ID that is already used by "
                     "an outer forall.\n");
}

void ErrorMgr_error_expected_number(ErrorMgr_ptr self)
{
  located_text(self, "A number was expected but not found.\n");
}

void ErrorMgr_error_not_supported_feature(ErrorMgr_ptr self, const char *msg)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "Error: unsupported feature.\n");
  ERR_PRINT(self, "The requested feature has not been implemented yet:\n ");
  // Null is replaced by an empty text, since passing a null pointer to "%s" is undefined in
  // printf-style formatting. The same guard is used for the other string arguments in the
  // catalogue.
  ERR_PRINT(self, "%s\n", msg != NULL ? msg : "");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_psl_not_supported_feature(ErrorMgr_ptr self)
{
  located_text(self, "The specified PSL property requires features that are "
                     "not implemented yet.\n");
}

void ErrorMgr_error_psl_not_supported_feature_next_number(ErrorMgr_ptr self)
{
  // This explanation comes out before the file and line prefix, which is printed by the general
  // PSL report called next. That call doesn't return.
  ERR_PRINT(self, "expr in next*[expr] must be a constant positive integer "
                  "number.\n");
  ErrorMgr_error_psl_not_supported_feature(self);
}

void ErrorMgr_error_type_system_violation(ErrorMgr_ptr self)
{
  // Clearing the scanner line makes ErrorMgr_start_parsing_err leave out "line N: ". The variable
  // remains 0 after recovery until something sets it again.
  tamrix_yylineno = 0;
  located_text(self, "Type System Violation detected\n");
}

void ErrorMgr_error_init_exp_contains_input_vars(ErrorMgr_ptr self,
                                                 node_ptr expr)
{
  located_with_node(self, "INIT expression contains input variables:\n", expr);
}

void ErrorMgr_error_invar_exp_contains_input_vars(ErrorMgr_ptr self,
                                                  node_ptr expr)
{
  located_with_node(self, "INVAR expression contains input variables:\n", expr);
}

void ErrorMgr_error_next_exp_contains_input_vars(ErrorMgr_ptr self,
                                                 node_ptr expr)
{
  located_with_node(self, "\"next\" expression contains input variables:\n",
                    expr);
}

// The node stands in the middle of the sentence, so the pieces are printed one by one;
// located_with_node can only put a node at the end.
void ErrorMgr_error_assign_exp_contains_input_vars(ErrorMgr_ptr self,
                                                   node_ptr var)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "Assignment of ");
  error_mgr_print_node(self, var);
  ERR_PRINT(self, " contains input variables, which is not allowed.");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_invalid_enum_value(ErrorMgr_ptr self, node_ptr value)
{
  located_with_node(self, "Invalid enumerative value: ", value);
}

void ErrorMgr_error_invalid_count_operator(ErrorMgr_ptr self, node_ptr expr)
{
  located_with_node(self, "Expected boolean expressions in count operator: ",
                    expr);
}

void ErrorMgr_error_invalid_toint_cast(ErrorMgr_ptr self, node_ptr expr)
{
  located_with_node(self, "Invalid integer cast (Expected word, boolean or "
                          "integer expression): ",
                    expr);
}

// Reports only; the caller has checked the width. Both limits keep the value within a 32-bit
// signed integer: the largest unsigned 31-bit word is 2147483647, which is also the largest such
// integer.
void ErrorMgr_error_out_of_bounds_word_toint_cast(ErrorMgr_ptr self,
                                                  node_ptr expr)
{
  located_with_node(self, "Invalid word to int cast. (Max word width is 32 "
                          "for signed words, 31 for unsigned words): ",
                    expr);
}

void ErrorMgr_error_invalid_bool_cast(ErrorMgr_ptr self, node_ptr expr)
{
  located_with_node(self, "Invalid boolean cast (Expected word1, boolean or "
                          "integer expression): ",
                    expr);
}

void ErrorMgr_error_invalid_subrange(ErrorMgr_ptr self, node_ptr range)
{
  located_with_node(self, "Invalid subrange: ", range);
}

void ErrorMgr_error_too_many_vars(ErrorMgr_ptr self)
{
  located_text(self, "too many variables");
}

// The definition stack printed after the name lists the definitions that were open when the cycle
// was found, innermost first, provided the caller pushed them.
void ErrorMgr_error_circular(ErrorMgr_ptr self, node_ptr name)
{
  located_with_node(self, "recursively defined: ", name);
}

void ErrorMgr_error_assign_expected_var(ErrorMgr_ptr self, node_ptr expr)
{
  located_with_node(self,
                    "A variable is expected in left-hand-side of assignment:\n",
                    expr);
}

void ErrorMgr_error_reassigning(ErrorMgr_ptr self, node_ptr var)
{
  located_with_node(self, "variable is assigned more than once: ", var);
}

void ErrorMgr_error_redefining_operational_symbol(ErrorMgr_ptr self,
                                                  node_ptr name)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "operational symbol \"");
  error_mgr_print_node(self, name);
  ERR_PRINT(self, "\" is redefined by a user");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_redefining(ErrorMgr_ptr self, node_ptr name)
{
  located_with_node(self, "multiple declaration of identifier: ", name);
}

void ErrorMgr_error_shadowing(ErrorMgr_ptr self, node_ptr name)
{
  located_with_node(self,
                    "multiple declaration of identifier (previously declared "
                    "as parameter): ",
                    name);
}

void ErrorMgr_error_undefined(ErrorMgr_ptr self, node_ptr name)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "\"");
  error_mgr_print_node(self, name);
  ERR_PRINT(self, "\" undefined");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_ambiguous(ErrorMgr_ptr self, node_ptr name)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "\"");
  error_mgr_print_node(self, name);
  ERR_PRINT(self, "\" ambiguous");
  ErrorMgr_finish_parsing_err(self);
}

// The operands are printed in the order given, so with "mod", 4 and 0 the message reads "not
// suitable constants for operator 'mod' : 4 and 0".
void ErrorMgr_error_not_proper_numbers(ErrorMgr_ptr self, const char *op,
                                       node_ptr left, node_ptr right)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "not suitable constants for operator '%s' : ",
            op != NULL ? op : "");
  error_mgr_print_node(self, left);
  ERR_PRINT(self, " and ");
  error_mgr_print_node(self, right);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_not_proper_number(ErrorMgr_ptr self, const char *op,
                                      node_ptr operand)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "not suitable constant for operator '%s' : ",
            op != NULL ? op : "");
  error_mgr_print_node(self, operand);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_assign_both(ErrorMgr_ptr self, node_ptr var,
                                node_ptr other, int lineno, int other_lineno)
{
  tamrix_yylineno = lineno;
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "assigned ");
  error_mgr_print_node(self, var);
  ERR_PRINT(self, ", line %d: assigned ", other_lineno);
  error_mgr_print_node(self, other);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_wrong_word_operand(ErrorMgr_ptr self, const char *msg,
                                       node_ptr expr)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "Error: %s\n", msg != NULL ? msg : "");
  error_mgr_print_node(self, expr);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_not_constant_width_of_word_array_type(ErrorMgr_ptr self,
                                                          node_ptr name)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "at least one of the width of the Word Array variable ");
  error_mgr_print_node(self, name);
  ERR_PRINT(self, " is not a constant");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_not_constant_width_of_word_type(ErrorMgr_ptr self,
                                                    node_ptr name)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "the width of a word variable ");
  error_mgr_print_node(self, name);
  ERR_PRINT(self, " is not a constant");
  ErrorMgr_finish_parsing_err(self);
}

// The bounds are printed as given and not checked here: low 5 and high 3 for x give "empty range
// type 5..3 for x".
void ErrorMgr_error_empty_range(ErrorMgr_ptr self, node_ptr name, int low,
                                int high)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "empty range type %d..%d for ", low, high);
  error_mgr_print_node(self, name);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_multiple_assignment(ErrorMgr_ptr self, node_ptr var)
{
  located_with_node(self, "multiply assigned: ", var);
}

// The two %N directives take the nodes in argument order, value first. ErrorMgr_range_warning uses
// the same wording for the case where work goes on, so the two texts should be changed together.
void ErrorMgr_range_error(ErrorMgr_ptr self, node_ptr value, node_ptr var)
{
  ErrorMgr_start_parsing_err(self);
  StreamMgr_nprint_error(self->streams, error_mgr_wff_printer(self),
                         "cannot assign value %N to variable %N", value, var);
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_mod_by_nonword(ErrorMgr_ptr self, node_ptr expr)
{
  located_with_node(self, "Division by non word expression: ", expr);
}

void ErrorMgr_error_div_by_nonconst(ErrorMgr_ptr self, node_ptr expr)
{
  located_with_node(self, "Division by non constant expression: ", expr);
}

void ErrorMgr_error_div_by_zero(ErrorMgr_ptr self, node_ptr expr)
{
  located_with_node(self, "Division by zero: ", expr);
}

void ErrorMgr_error_integer_out_of_range(ErrorMgr_ptr self, node_ptr expr)
{
  located_with_node(self, "integer constant out of range: ", expr);
}

void ErrorMgr_error_lhs_of_index_is_not_array(ErrorMgr_ptr self)
{
  located_text(self, "left hand side of index sub-scripting is not an array");
}

// Both bounds are part of the allowed range, as the square brackets show: index 8 with bounds 0
// and 7 is reported as outside "[0, 7]".
void ErrorMgr_error_array_out_of_bounds(ErrorMgr_ptr self, int index, int low,
                                        int high)
{
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self,
            "array index has value %d which is outside of allowed range "
            "[%d, %d]\n",
            index, low, high);
  ErrorMgr_finish_parsing_err(self);
}

// ---- Located errors without the definition stack --------------------------------------

void ErrorMgr_error_not_constant_resize_width(ErrorMgr_ptr self, node_ptr expr)
{
  located_no_stack(self,
                   "resize expression with non constant size specifier: ", expr);
}

void ErrorMgr_error_not_constant_extend_width(ErrorMgr_ptr self, node_ptr expr)
{
  located_no_stack(self,
                   "extend expression with non constant size specifier: ", expr);
}

void ErrorMgr_error_not_word_wsizeof(ErrorMgr_ptr self, node_ptr expr)
{
  located_no_stack(self, "sizeof operator applied to a non-word operand: ",
                   expr);
}

// ---- Errors without a prefix ------------------------------------------------------------

void ErrorMgr_error_file_clobbering(ErrorMgr_ptr self, const char *filename)
{
  // No file or line prefix is printed, since the trouble is with a file argument and not with a
  // place in the input. Inside a region the following call throws, so the caller's recovery block
  // decides what happens next.
  ERR_PRINT(self, "Error: will not overwrite file '%s'.\n",
            filename != NULL ? filename : "");
  ErrorMgr_tamrix_exit(self, 1);
}

void ErrorMgr_error_file_not_found(ErrorMgr_ptr self, const char *filename)
{
  ERR_PRINT(self, "Error: file '%s' not found.\n",
            filename != NULL ? filename : "");
  ErrorMgr_tamrix_exit(self, 1);
}

void ErrorMgr_error_unknown_preprocessor(ErrorMgr_ptr self, const char *name)
{
  ERR_PRINT(self, "Unknown preprocessor: %s\n", name != NULL ? name : "");
  ErrorMgr_tamrix_exit(self, 1);
}

void ErrorMgr_error_set_preprocessor(ErrorMgr_ptr self, const char *name,
                                     bool warning_only)
{
  ERR_PRINT(self, "Preprocessor file %s does not exist.\n",
            name != NULL ? name : "");
  // With warning_only set, the caller gets control back after the message and has to carry on
  // without that preprocessor file.
  if (!warning_only) ErrorMgr_tamrix_exit(self, 1);
}

// ---- Errors that print and return ---------------------------------------------------------

void ErrorMgr_error_property_already_specified(ErrorMgr_ptr self)
{
  // Control returns after the message, so abandoning the command is up to the caller.
  ERR_PRINT(self, "Error: It is not possible to specify multiple properties "
                  "to be checked \n");
  ERR_PRINT(self, "      using \"-p <formula>\" and/or \"-n <property_idx>\" "
                  "options\n\n");
}

void ErrorMgr_error_invalid_number(ErrorMgr_ptr self, const char *szNumber)
{
  // Null selects a message of its own, so that no null pointer reaches "%s" in the other branch.
  if (szNumber == NULL) {
    ERR_PRINT(self, "Error: you have given an empty string when integer was "
                    "expected.\n");
  }
  else {
    ERR_PRINT(self, "Error: string \"%s\" is not valid. An integer was "
                    "expected.\n",
              szNumber);
  }
}

// Prints the text exactly as formatted, with no prefix, newline or flush, so the caller supplies
// any line ending. It returns without touching the regions.
void ErrorMgr_error_msg(ErrorMgr_ptr self, const char *format, ...)
{
  if (format == NULL || format[0] == '\0') return;
  va_list args;
  va_start(args, format);
  OStream_vprintf(StreamMgr_get_error_ostream(self->streams), format, args);
  va_end(args);
}

// ---- Warnings ----------------------------------------------------------------------------

void ErrorMgr_warning_processes_deprecated(ErrorMgr_ptr self)
{
  ERR_PRINT(self, "WARNING *** Processes are still supported, but "
                  "deprecated.      ***\n");
  ERR_PRINT(self, "WARNING *** In the future processes may be no longer "
                  "supported. ***\n\n");
}

void ErrorMgr_range_warning(ErrorMgr_ptr self, node_ptr value, node_ptr var)
{
  ERR_PRINT(self, "Warning: ");
  StreamMgr_nprint_error(self->streams, error_mgr_wff_printer(self),
                         "cannot assign value %N to variable %N", value, var);
  ERR_PRINT(self, "\n");
}

void ErrorMgr_warning_msg(ErrorMgr_ptr self, const char *format, ...)
{
  ERR_PRINT(self, "\n\n*** Warning *** \n");
  // A null format leaves just the two banner lines.
  if (format != NULL) {
    va_list args;
    va_start(args, format);
    OStream_vprintf(StreamMgr_get_error_ostream(self->streams), format, args);
    va_end(args);
  }
  ERR_PRINT(self, "\n*** Warning *** \n\n");
}

// ---- Warning blocks ----------------------------------------------------------------------

void ErrorMgr_warning_fsm_init_and_fairness_empty(ErrorMgr_ptr self)
{
  // If no initial state is fair, a property about all fair paths from the initial states holds for
  // lack of any path to refute it, so a "true" answer may say nothing about the model.
  warning_block(self,
                "The intersection of initial set of states and the set of "
                "fair states of the finite state machine is empty.\nThis "
                "might make results of model checking not trustable.\n");
}

void ErrorMgr_warning_fsm_fairness_empty(ErrorMgr_ptr self)
{
  warning_block(self,
                "Fair states set of the finite state machine is empty.\nThis "
                "might make results of model checking not trustable.\n");
}

void ErrorMgr_warning_fsm_invar_empty(ErrorMgr_ptr self)
{
  warning_block(self,
                "The states set of the finite state machine is empty.\nThis "
                "might make results of model checking not trustable.\n");
}

void ErrorMgr_warning_fsm_init_empty(ErrorMgr_ptr self)
{
  warning_block(self,
                "The initial states set of the finite state machine is "
                "empty.\nThis might make results of model checking not "
                "trustable.\n");
}

void ErrorMgr_warning_ag_only_without_reachables(ErrorMgr_ptr self)
{
  warning_block(self,
                "AG-only requires the calculation of reachable states to be "
                "effective.\nSince reeachable states have not been computed, "
                "the standard algorithm\nwill be used instead. \n");
}

void ErrorMgr_warning_psl_not_supported_feature(ErrorMgr_ptr self,
                                                node_ptr expr, int index)
{
  // Opened and closed by hand because the node and the index have to be printed between the fixed
  // texts, which warning_block can't do.
  warning_open(self);
  ERR_PRINT(self, "The following PSL property:\n");
  error_mgr_print_node(self, expr);
  ERR_PRINT(self, "\nrequires features that are not yet available.\n");
  // The index is only reported: nothing is added to the properties database here, so the caller
  // passes the position the property will really get.
  ERR_PRINT(self, "The property will be inserted in the properties database "
                  "at index %d,\n",
            index);
  ERR_PRINT(self, "but the user will be not allowed to perform any model "
                  "checking on it.\n");
  ERR_PRINT(self, "Furthermore, no type nor definitions checking will be "
                  "performed\non this property.\n");
  warning_close(self);
}

void ErrorMgr_warning_variable_not_declared(ErrorMgr_ptr self, node_ptr var)
{
  // The banner and the start of the sentence are printed as one string below, so warning_open
  // isn't used and its flush is done here instead.
  StreamMgr_flush_streams(self->streams);
  ERR_PRINT(self, "\n********   WARNING   ********\nThe variable: ");
  error_mgr_print_node(self, var);
  ERR_PRINT(self, "\nhas not been declared in the source file,\n");
  ERR_PRINT(self, "but it appear in the input ordering file.\n");
  ERR_PRINT(self, "Ignoring it.\n");
  warning_close(self);
}

void ErrorMgr_warning_id_appears_twice_in_idlist_file(ErrorMgr_ptr self,
                                                      node_ptr id)
{
  warning_open(self);
  StreamMgr_nprint_error(self->streams, error_mgr_wff_printer(self),
                         "ID appears twice in id list file :%N\n", id);
}

void ErrorMgr_warning_var_appear_twice_in_order_file(ErrorMgr_ptr self,
                                                     node_ptr var)
{
  warning_open(self);
  StreamMgr_nprint_error(self->streams, error_mgr_wff_printer(self),
                         "variable appears twice in order file:%N", var);
}
