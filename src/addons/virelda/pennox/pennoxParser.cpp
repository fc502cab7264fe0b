// Entry of the Pennox reader and its syntax error reports; the state of the
// one parse at a time lives in the globals of pennoxParserInt.h.
#include "addons/virelda/pennox/pennox.h"

#include <cstring>

#include "addons/virelda/pennox/pennoxParserInt.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parserStack.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"
#include "pennox_grammar.hpp"

// Runs the generated Pennox parser over a file or a string and keeps the tree of the last accepted
// parse. Both entry functions store the environment in a global first, because the helpers called
// from the scanner and grammar take no environment and find their managers through it. They then
// share one buffer routine, which resets the scanner, parses under error protection and puts the
// outside state back. Since the state is global, a parse must not start inside another.
TamrixEnv_ptr __pennox_parser_env__ = nullptr;
node_ptr pennox_parsed = nullptr;
int pennox_start_token = 0;

typedef struct yy_buffer_state *YY_BUFFER_STATE;
YY_BUFFER_STATE pennox_yy_create_buffer(FILE *file, int size);
YY_BUFFER_STATE pennox_yy_scan_string(const char *text);
void pennox_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void pennox_yy_delete_buffer(YY_BUFFER_STATE buffer);

NodeMgr_ptr pennox_nodemgr(void) { return (NodeMgr_ptr)TamrixEnv_get_value(__pennox_parser_env__, ENV_NODE_MGR); }
ErrorMgr_ptr pennox_errmgr(void)
{
  return (ErrorMgr_ptr)TamrixEnv_get_value(__pennox_parser_env__, ENV_ERROR_MANAGER);
}
node_ptr pennox_atom_of(int type, const char *text)
{
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(__pennox_parser_env__, ENV_STRING_MGR);
  // The node takes the scanner's line at the moment of the call, not the line where an enclosing
  // construct began.
  return NodeMgr_new_lined_node(pennox_nodemgr(), type, (node_ptr)UStringMgr_find_string(strings, text), nullptr,
                                pennox_yylineno);
}
void pennox_scanner_fatal(const char *msg) { ErrorMgr_rpterr(pennox_errmgr(), "%s", msg); }

static OptsHandler_ptr opts(void) { return OPTS_HANDLER(TamrixEnv_get_value(__pennox_parser_env__, ENV_OPTS_HANDLER)); }

// Reports at the scanner's current line and token; a line of 0 drops the line prefix. The return
// value is the batch option, so the caller can tell whether to go on.
int pennox_yyerror(const char *msg)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__pennox_parser_env__, ENV_STREAM_MANAGER);
  StreamMgr_flush_streams(streams);
  StreamMgr_print_error(streams, "\n");
  if (pennox_yylineno != 0) StreamMgr_print_error(streams, "line %d: ", pennox_yylineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", pennox_yytext != nullptr ? pennox_yytext : "", msg);
  if (opt_batch(opts())) ErrorMgr_finish_parsing_err(pennox_errmgr());
  return opt_batch(opts());
}

// For errors whose line the caller knows: the line goes into the global tamrix_yylineno, which
// parse_buffer restores, and the scanner's own counter and token are not used.
int pennox_yyerror_lined(const char *msg, int line)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__pennox_parser_env__, ENV_STREAM_MANAGER);
  tamrix_yylineno = line;
  ErrorMgr_start_parsing_err(pennox_errmgr());
  StreamMgr_print_error(streams, ": %s\n", msg);
  if (opt_batch(opts())) ErrorMgr_finish_parsing_err(pennox_errmgr());
  return opt_batch(opts());
}

namespace {

// One parse over the buffer; the scanner's state is dropped afterwards on
// every path, so the next parse starts afresh.
int parse_buffer(TamrixEnv_ptr env, YY_BUFFER_STATE buffer, FILE *input, bool constraint_only)
{
  pennox_yy_switch_to_buffer(buffer);
  // Text from a string comes with a null input and must skip this: a restart would flush the
  // buffer just switched to.
  if (input != nullptr) pennox_yyrestart(input);
  pennox_yylineno = 1;
  pennox_start_token = constraint_only ? TOK_START_CONSTRAINT : 0;
  const int saved_line = tamrix_yylineno;
  int result = 1;
  node_ptr previous = pennox_parsed;
  const std::size_t mark = parser_stack_mark();
  const bool done = ErrorMgr_protect(pennox_errmgr(), [&] { result = pennox_yyparse(); });
  // An error that escapes the parser skips its normal unwinding, so whatever was added since the
  // mark is released here.
  if (!done) parser_stack_release_from(mark);
  pennox_yy_delete_buffer(buffer);
  // Deleting the current buffer also clears the scanner's reference to it, so this call does not
  // free it a second time.
  pennox_yylex_destroy();
  pennox_start_token = 0;
  tamrix_yylineno = saved_line;
  // A failed parse leaves the previous tree.
  if (!done || result != 0) pennox_parsed = previous;
  // The exit waits until the scanner, start token and line are restored. A plain syntax error does
  // not come here; its nonzero result goes back to the caller.
  if (!done) ErrorMgr_tamrix_exit(pennox_errmgr(), 1);
  (void)env;
  return result;
}

}  // namespace

int Pennox_parse(TamrixEnv_ptr env, FILE *input, bool constraint_only)
{
  __pennox_parser_env__ = env;
  return parse_buffer(env, pennox_yy_create_buffer(input, 16384), input, constraint_only);
}

int Pennox_parse_from_string(TamrixEnv_ptr env, const char *text, bool constraint_only)
{
  __pennox_parser_env__ = env;
  return parse_buffer(env, pennox_yy_scan_string(text), nullptr, constraint_only);
}

node_ptr Pennox_parsed_tree(void) { return pennox_parsed; }
