// The error manager: protected regions (a C++ exception carries the jump
// back to the innermost region), located and internal error reports, the
// definition stack and failure nodes.
#include "core/utils/ErrorMgr.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/cinit/TamrixCore.h"
#include "core/cinit/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr_private.h"
#include "core/utils/Stack.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

static void error_mgr_finalize(Object_ptr object, void *arg);

// ---- Life cycle -------------------------------------------------------------

void Error_init(TamrixEnv_ptr env)
{
  TamrixEnv_set_value(env, ENV_ERROR_MANAGER, ErrorMgr_create(env));
}

void Error_quit(TamrixEnv_ptr env)
{
  ErrorMgr_ptr self = ERROR_MGR(TamrixEnv_remove_value(env, ENV_ERROR_MANAGER));
  if (self != NULL) ErrorMgr_destroy(self);
}

ErrorMgr_ptr ErrorMgr_create(TamrixEnv_ptr env)
{
  ErrorMgr_ptr self = ALLOC(ErrorMgr, 1);
  env_object_init(ENV_OBJECT(self), env);
  for (ErrorMgrContext &ctx : self->contexts) sigemptyset(&ctx.mask);
  self->depth = 0;
  self->io_atom_stack = Stack_create();
  self->options = (OptsHandler_ptr)TamrixEnv_get_value(env, ENV_OPTS_HANDLER);
  self->streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  self->strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  self->the_node = NULL;
  OBJECT(self)->finalize = error_mgr_finalize;
  return self;
}

void ErrorMgr_destroy(ErrorMgr_ptr self)
{
  Object_destroy(OBJECT(self), NULL);
}

static void error_mgr_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  ErrorMgr_ptr self = ERROR_MGR(object);
  Stack_destroy(self->io_atom_stack);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

void init_memory(void) { MMoutOfMemory = error_out_of_memory; }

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
  if (self->depth >= ERRORMGR_MAX_CONTEXTS) {
    // A script that sources itself gets here: refuse the region instead of
    // overrunning the context stack. The depth stays as it is; the region
    // being opened (or the innermost open one) takes its recovery path.
    StreamMgr_flush_streams(self->streams);
    StreamMgr_print_error(self->streams,
                          "Error: too many nested protected regions "
                          "(at most %d can be open): operation abandoned.\n",
                          ERRORMGR_MAX_CONTEXTS);
    throw ErrorMgrJump{self->depth};
  }
  return &self->contexts[self->depth++];
}

void ErrorMgr_cancel_long_jmp(ErrorMgr_ptr self)
{
  // Leaving a region that was never opened leaves nothing to close.
  if (self->depth > 0) --self->depth;
}

void ErrorMgr_reset_long_jmp(ErrorMgr_ptr self) { self->depth = 0; }

int ErrorMgr_get_depth(const ErrorMgr_ptr self) { return self->depth; }

void ErrorMgr_long_jmp(ErrorMgr_ptr self)
{
  if (self->depth < 1) return;
  --self->depth;
  pthread_sigmask(SIG_SETMASK, &self->contexts[self->depth].mask, NULL);
  throw ErrorMgrJump{self->depth};
}

void ErrorMgr_tamrix_exit(ErrorMgr_ptr self, int status)
{
  ErrorMgr_long_jmp(self);
  if (self->options != NULL && opt_verbose_level_gt(self->options, 0)) {
    const char *pgm = get_pgm_name(self->options);
    StreamMgr_print_error(self->streams, "%s: exit(%d)\n",
                          pgm != NULL ? pgm : "", status);
  }
  StreamMgr_flush_streams(self->streams);
  std::exit(status);
}

ErrorMgrRegion::ErrorMgrRegion(ErrorMgr_ptr mgr) : d_mgr(mgr), d_level(0)
{
  ErrorMgrContext *ctx = ErrorMgr_new_long_jmp(mgr);
  d_level = mgr->depth - 1;
  pthread_sigmask(SIG_BLOCK, NULL, &ctx->mask);
}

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

MasterPrinter_ptr error_mgr_wff_printer(ErrorMgr_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
}

void ErrorMgr_start_parsing_err(ErrorMgr_ptr self)
{
  StreamMgr_flush_streams(self->streams);
  StreamMgr_print_error(self->streams, "\n");
  const char *input =
      (self->options != NULL) ? get_input_file(self->options) : NULL;
  if (input != NULL) StreamMgr_print_error(self->streams, "file %s: ", input);
  else StreamMgr_print_error(self->streams, "file stdin: ");
  if (tamrix_yylineno != 0) {
    StreamMgr_print_error(self->streams, "line %d: ", tamrix_yylineno);
  }
}

void ErrorMgr_finish_parsing_err(ErrorMgr_ptr self)
{
  StreamMgr_print_error(self->streams, "\n");
  ErrorMgr_print_io_atom_stack(self);
  ErrorMgr_tamrix_exit(self, 1);
}

void ErrorMgr_rpterr(ErrorMgr_ptr self, const char *format, ...)
{
  if (format != NULL && format[0] != '\0') {
    ErrorMgr_start_parsing_err(self);
    va_list args;
    va_start(args, format);
    OStream_vprintf(StreamMgr_get_error_ostream(self->streams), format, args);
    va_end(args);
  }
  ErrorMgr_finish_parsing_err(self);
}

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

void ErrorMgr_io_atom_push(ErrorMgr_ptr self, node_ptr node)
{
  Stack_push(self->io_atom_stack, node);
}

node_ptr ErrorMgr_io_atom_pop(ErrorMgr_ptr self)
{
  if (Stack_is_empty(self->io_atom_stack)) {
    ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  }
  return (node_ptr)Stack_pop(self->io_atom_stack);
}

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

void ErrorMgr_print_io_atom_stack(ErrorMgr_ptr self)
{
  while (!Stack_is_empty(self->io_atom_stack)) {
    node_ptr atom = (node_ptr)Stack_pop(self->io_atom_stack);
    StreamMgr_print_error(self->streams, "in definition of ");
    error_mgr_print_node(self, atom);
    if (atom != NULL && node_get_lineno(atom) != 0) {
      StreamMgr_print_error(self->streams, " at line %d", node_get_lineno(atom));
    }
    StreamMgr_print_error(self->streams, "\n");
  }
}

void ErrorMgr_set_the_node(ErrorMgr_ptr self, node_ptr node)
{
  self->the_node = node;
}

node_ptr ErrorMgr_get_the_node(ErrorMgr_ptr self) { return self->the_node; }

// ---- Internal errors --------------------------------------------------------------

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
  const char *bug_report = TamrixCore_get_bug_report_message();
  StreamMgr_print_error(self->streams, "\n%s\n",
                        bug_report != NULL ? bug_report : "");
  StreamMgr_print_error(self->streams,
                        "Send a copy of this output and your input.\n");
  ErrorMgr_tamrix_exit(self, 1);
}

// ---- Failure nodes ------------------------------------------------------------------

static NodeMgr_ptr error_mgr_node_mgr(ErrorMgr_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

static bool error_mgr_is_failure_node(node_ptr node)
{
  return node != NULL && node_get_type(node) == FAILURE && car(node) != NULL &&
         node_get_type(car(node)) == COLON;
}

node_ptr ErrorMgr_failure_make(ErrorMgr_ptr self, const char *msg,
                               FailureKind kind, int lineno)
{
  NodeMgr_ptr nodes = error_mgr_node_mgr(self);
  string_ptr text = UStringMgr_find_string(self->strings, msg);
  node_ptr body = NodeMgr_find_node(nodes, COLON, NODE_PTR(text),
                                    NODE_FROM_INT((int)kind));
  return NodeMgr_find_node(nodes, FAILURE, body, NODE_FROM_INT(lineno));
}

int ErrorMgr_failure_get_lineno(ErrorMgr_ptr self, node_ptr failure)
{
  (void)self;
  return NODE_TO_INT(cdr(failure));
}

FailureKind ErrorMgr_failure_get_kind(ErrorMgr_ptr self, node_ptr failure)
{
  (void)self;
  if (!error_mgr_is_failure_node(failure)) return FAILURE_UNSPECIFIED;
  return (FailureKind)NODE_TO_INT(cdr(car(failure)));
}

const char *ErrorMgr_failure_get_msg(ErrorMgr_ptr self, node_ptr failure)
{
  (void)self;
  if (!error_mgr_is_failure_node(failure) || car(car(failure)) == NULL) {
    return "Unknown";
  }
  return UStringMgr_get_string_text((string_ptr)car(car(failure)));
}

void ErrorMgr_report_failure_node(ErrorMgr_ptr self, node_ptr failure)
{
  tamrix_yylineno = ErrorMgr_failure_get_lineno(self, failure);
  ErrorMgr_start_parsing_err(self);
  StreamMgr_print_error(self->streams, "%s\n",
                        ErrorMgr_failure_get_msg(self, failure));
  ErrorMgr_finish_parsing_err(self);
}
