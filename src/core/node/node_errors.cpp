// Failure nodes and the error manager's messages that look inside nodes;
// the rest of the error manager is in core/utils.
#include "core/node/node_errors.h"

#include "core/node/node.h"
#include "core/utils/ErrorMgr_private.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

// Builds and reads failure nodes and prints the errors and warnings that depend on them or on an
// assignment's left side. A failure is laid out as FAILURE(COLON(text, kind), line), where text,
// kind and line are raw values cast to node pointers and must not be walked as nodes. The readers
// unpack that layout for the reporting functions. Errors are bracketed by the start and finish
// calls of the error manager and do not return, whereas warnings print one message and return.
#define ERR_PRINT(self, ...) StreamMgr_print_error((self)->streams, __VA_ARGS__)

static NodeMgr_ptr error_mgr_node_mgr(ErrorMgr_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

// Tests the outer shape before kind or text is read, so that other nodes fall back to the
// defaults.
static bool error_mgr_is_failure_node(node_ptr node)
{
  return node != NULL && node_get_type(node) == FAILURE && car(node) != NULL &&
         node_get_type(car(node)) == COLON;
}

// The text is interned and both nodes come from find_node, so equal message, kind and line give
// the same shared node.
node_ptr ErrorMgr_failure_make(ErrorMgr_ptr self, const char *msg,
                               FailureKind kind, int lineno)
{
  NodeMgr_ptr nodes = error_mgr_node_mgr(self);
  string_ptr text = UStringMgr_find_string(self->strings, msg);
  node_ptr body = NodeMgr_find_node(nodes, COLON, NODE_PTR(text),
                                    NODE_FROM_INT((int)kind));
  return NodeMgr_find_node(nodes, FAILURE, body, NODE_FROM_INT(lineno));
}

// Unlike the kind and message readers, this one does not test the shape: failure must be non-null
// with an integer line as its right child.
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
  // The text belongs to the string manager, so the caller must not free it.
  return UStringMgr_get_string_text((string_ptr)car(car(failure)));
}

void ErrorMgr_report_failure_node(ErrorMgr_ptr self, node_ptr failure)
{
  // The line has to be set before the error is started, since located errors print the scanner
  // line. It is not put back here; a caller that needs the old value can hold a NodeLineScope.
  tamrix_yylineno = ErrorMgr_failure_get_lineno(self, failure);
  ErrorMgr_start_parsing_err(self);
  StreamMgr_print_error(self->streams, "%s\n",
                        ErrorMgr_failure_get_msg(self, failure));
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_assign_frozen_var(ErrorMgr_ptr self, node_ptr expr)
{
  // NEXT(x) is reduced to x so that the message names the variable itself; any other expression is
  // printed as given.
  node_ptr var =
      (expr != NULL && node_get_type(expr) == NEXT) ? car(expr) : expr;
  ErrorMgr_start_parsing_err(self);
  ERR_PRINT(self, "illegal assignment to frozen variable \"");
  error_mgr_print_node(self, var);
  ERR_PRINT(self, "\". Assignment of an initial value only is allowed.");
  ErrorMgr_finish_parsing_err(self);
}

void ErrorMgr_error_assign_input_var(ErrorMgr_ptr self, node_ptr expr)
{
  ErrorMgr_start_parsing_err(self);
  // Type 0 stands for a null expr and leads to the last branch, the one that prints expr without
  // unwrapping it.
  int type = (expr != NULL) ? node_get_type(expr) : 0;
  if (type == SMALLINIT) {
    ERR_PRINT(self, "illegal assignment of initial value to input variable \"");
    error_mgr_print_node(self, car(expr));
  }
  else if (type == NEXT) {
    ERR_PRINT(self, "illegal assignment of next value to input variable \"");
    error_mgr_print_node(self, car(expr));
  }
  else {
    ERR_PRINT(self, "illegal assignment of value to input variable \"");
    error_mgr_print_node(self, expr);
  }
  ERR_PRINT(self, "\"");
  ErrorMgr_finish_parsing_err(self);
}

// Like the warnings below, it takes the line from the failure node and leaves tamrix_yylineno
// alone.
void ErrorMgr_warning_possible_array_out_of_bounds(ErrorMgr_ptr self,
                                                   node_ptr failure)
{
  ERR_PRINT(self,
            "Warning: at line %d expression might result in array "
            "subscripting out of bounds.\n\n",
            ErrorMgr_failure_get_lineno(self, failure));
}

void ErrorMgr_warning_possible_div_by_zero(ErrorMgr_ptr self, node_ptr failure)
{
  ERR_PRINT(self,
            "Warning: at line %d expression might contain a division by "
            "zero.\n\n",
            ErrorMgr_failure_get_lineno(self, failure));
}

void ErrorMgr_warning_case_not_exhaustive(ErrorMgr_ptr self, node_ptr failure)
{
  ERR_PRINT(self,
            "Warning: at line %d CASE expression might contain not exhaustive "
            "conditions.\nUse the BDD-based engine to check all CASEs as "
            "current version cannot check\nexhaustivity of boolean CASEs by "
            "using Bounded Model Checking.\n\n",
            ErrorMgr_failure_get_lineno(self, failure));
}

void ErrorMgr_warning_failure_node(ErrorMgr_ptr self, node_ptr failure)
{
  ERR_PRINT(self, "WARNING: line: %d: %s\n",
            ErrorMgr_failure_get_lineno(self, failure),
            ErrorMgr_failure_get_msg(self, failure));
}
