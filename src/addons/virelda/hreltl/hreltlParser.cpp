// Entry of the HRELTL reader and its syntax error reports; the state of the
// one parse at a time lives in the globals of hreltlParserInt.h.
#include "addons/virelda/hreltl/hreltl.h"

#include "addons/virelda/hreltl/hreltlParserInt.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parserStack.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

// Runs one parse of HRELTL text from an open stream and leaves the tree in a global for the caller
// to fetch. Hreltl_parse publishes the environment first, because the token and error helpers take
// no environment argument and look up their managers through that global. The grammar then runs
// under the error manager's protection, so the scanner is torn down even when an error leaves the
// parse midway. As this state is global, a parse must not start inside another.
TamrixEnv_ptr __hreltl_parser_env__ = nullptr;
node_ptr hreltl_parsed = nullptr;

typedef struct yy_buffer_state *YY_BUFFER_STATE;
YY_BUFFER_STATE hreltl_yy_create_buffer(FILE *file, int size);
void hreltl_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void hreltl_yy_delete_buffer(YY_BUFFER_STATE buffer);

NodeMgr_ptr hreltl_nodemgr(void)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(__hreltl_parser_env__, ENV_NODE_MGR);
}
ErrorMgr_ptr hreltl_errmgr(void)
{
  return (ErrorMgr_ptr)TamrixEnv_get_value(__hreltl_parser_env__, ENV_ERROR_MANAGER);
}
// The atom's line is the scanner's at the moment of the call, so build it while its token is still
// the current one.
node_ptr hreltl_atom_of(int type, const char *text)
{
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(__hreltl_parser_env__, ENV_STRING_MGR);
  return NodeMgr_new_lined_node(hreltl_nodemgr(), type,
                                (node_ptr)UStringMgr_find_string(strings, text), nullptr,
                                hreltl_yylineno);
}
void hreltl_scanner_fatal(const char *msg) { ErrorMgr_rpterr(hreltl_errmgr(), "%s", msg); }

// Located as the syntax errors are: the framework's prefix would name the
// model's file and line.
void hreltl_scanner_error(const char *msg, const char *text)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__hreltl_parser_env__, ENV_STREAM_MANAGER);
  StreamMgr_flush_streams(streams);
  StreamMgr_print_error(streams, "\n");
  if (hreltl_yylineno != 0) StreamMgr_print_error(streams, "line %d: ", hreltl_yylineno);
  StreamMgr_print_error(streams, "%s: %s\n", msg, text);
  ErrorMgr_tamrix_exit(hreltl_errmgr(), 1);
}

static OptsHandler_ptr opts(void)
{
  return OPTS_HANDLER(TamrixEnv_get_value(__hreltl_parser_env__, ENV_OPTS_HANDLER));
}

// The result is the batch option itself, nonzero in batch mode and 0 otherwise. The token text is
// a null pointer before the first token, hence the empty string in its place.
int hreltl_yyerror(const char *msg)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__hreltl_parser_env__, ENV_STREAM_MANAGER);
  StreamMgr_flush_streams(streams);
  StreamMgr_print_error(streams, "\n");
  if (hreltl_yylineno != 0) StreamMgr_print_error(streams, "line %d: ", hreltl_yylineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n",
                        hreltl_yytext != nullptr ? hreltl_yytext : "", msg);
  if (opt_batch(opts())) ErrorMgr_finish_parsing_err(hreltl_errmgr());
  return opt_batch(opts());
}

int hreltl_yyerror_lined(const char *msg, int line)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__hreltl_parser_env__, ENV_STREAM_MANAGER);
  // Overwrites the framework's own line counter for its error prefix; Hreltl_parse puts the old
  // value back when the parse ends.
  tamrix_yylineno = line;
  ErrorMgr_start_parsing_err(hreltl_errmgr());
  StreamMgr_print_error(streams, ": %s\n", msg);
  if (opt_batch(opts())) ErrorMgr_finish_parsing_err(hreltl_errmgr());
  return opt_batch(opts());
}

int Hreltl_parse(TamrixEnv_ptr env, FILE *stream)
{
  __hreltl_parser_env__ = env;
  hreltl_parsed = nullptr;
  // Every parse starts afresh: a scanner left by an error keeps no state.
  YY_BUFFER_STATE buffer = hreltl_yy_create_buffer(stream, 16384);
  hreltl_yy_switch_to_buffer(buffer);
  // Restarting acts on the current buffer, so the switch must come first.
  hreltl_yyrestart(stream);
  hreltl_yylineno = 1;
  const int saved_line = tamrix_yylineno;
  int result = 1;
  const std::size_t mark = parser_stack_mark();
  const bool done = ErrorMgr_protect(hreltl_errmgr(), [&] { result = hreltl_yyparse(); });
  // A parse left by an error skips its own cleanup, so what it took from the parser stack since
  // the mark is given back here.
  if (!done) parser_stack_release_from(mark);
  hreltl_yy_delete_buffer(buffer);
  hreltl_yylex_destroy();
  tamrix_yylineno = saved_line;
  // The error is passed on only now, after the buffer, the scanner and the line counter have been
  // dealt with.
  if (!done) ErrorMgr_tamrix_exit(hreltl_errmgr(), 1);
  return result;
}

node_ptr Hreltl_parsed_tree(void) { return hreltl_parsed; }
