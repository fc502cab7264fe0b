// Entry of the OMWTC reader and its syntax error reports; the state of the
// one parse at a time lives in the reader's globals.
#include "addons/virelda/omwtc/omwtc.h"

#include "addons/virelda/omwtc/omwtcParserInt.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parserStack.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

// Runs one parse of a stream and turns each way it can end into 0 or 1. Omwtc_parse sets the
// globals, gives the scanner a fresh buffer and calls the grammar. The helpers reach the managers
// through the environment global, so they work only once it is set. Syntax errors are printed and
// returned as 1, while scanner errors leave through the error manager and are caught in
// Omwtc_parse.
TamrixEnv_ptr __omwtc_parser_env__ = nullptr;
node_ptr omwtc_parsed = nullptr;

YY_BUFFER_STATE omwtc_yy_create_buffer(FILE *file, int size);
void omwtc_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void omwtc_yy_delete_buffer(YY_BUFFER_STATE buffer);

NodeMgr_ptr omwtc_nodemgr(void)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(__omwtc_parser_env__, ENV_NODE_MGR);
}
ErrorMgr_ptr omwtc_errmgr(void)
{
  return (ErrorMgr_ptr)TamrixEnv_get_value(__omwtc_parser_env__, ENV_ERROR_MANAGER);
}
node_ptr omwtc_atom_of(int type, const char *text)
{
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(__omwtc_parser_env__, ENV_STRING_MGR);
  return NodeMgr_new_lined_node(omwtc_nodemgr(), type, (node_ptr)UStringMgr_find_string(strings, text), nullptr,
                                omwtc_yylineno);
}
// The fixed format keeps percent signs in the message from being read as conversions.
void omwtc_scanner_fatal(const char *msg) { ErrorMgr_rpterr(omwtc_errmgr(), "%s", msg); }

static OptsHandler_ptr opts(void)
{
  return OPTS_HANDLER(TamrixEnv_get_value(__omwtc_parser_env__, ENV_OPTS_HANDLER));
}

int omwtc_yyerror(const char *msg)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__omwtc_parser_env__, ENV_STREAM_MANAGER);
  StreamMgr_flush_streams(streams);
  StreamMgr_print_error(streams, "\n");
  if (omwtc_yylineno != 0) StreamMgr_print_error(streams, "line %d: ", omwtc_yylineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", omwtc_yytext != nullptr ? omwtc_yytext : "", msg);
  if (opt_batch(opts())) ErrorMgr_finish_parsing_err(omwtc_errmgr());
  return 1;
}

int omwtc_yyerror_lined(const char *msg, int line)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__omwtc_parser_env__, ENV_STREAM_MANAGER);
  omwtc_yylineno = line;
  // The located prefix reads the framework's shared line counter.
  tamrix_yylineno = line;
  ErrorMgr_start_parsing_err(omwtc_errmgr());
  StreamMgr_print_error(streams, ": %s\n", msg);
  if (opt_batch(opts())) ErrorMgr_finish_parsing_err(omwtc_errmgr());
  return 1;
}

int Omwtc_parse(TamrixEnv_ptr env, FILE *stream, node_ptr *tree)
{
  __omwtc_parser_env__ = env;
  omwtc_parsed = nullptr;
  *tree = nullptr;
  omwtc_yyin = stream;
  // Every parse starts afresh: a scanner left by an error keeps no state.
  YY_BUFFER_STATE buffer = omwtc_yy_create_buffer(stream, 16384);
  omwtc_yy_switch_to_buffer(buffer);
  omwtc_yyrestart(stream);
  omwtc_yylineno = 1;
  // omwtc_yyerror_lined overwrites this shared counter, so its value is put back after the parse.
  const int saved_line = tamrix_yylineno;
  int result = 1;
  const std::size_t mark = parser_stack_mark();
  const bool done = ErrorMgr_protect(omwtc_errmgr(), [&] { result = omwtc_yyparse(); });
  // An error raised inside omwtc_yyparse skips the parser's own clean-up, so the stack memory
  // taken since the mark is released here.
  if (!done) parser_stack_release_from(mark);
  // The buffer goes first: flex forgets its current buffer when that is deleted, so
  // omwtc_yylex_destroy does not free it again.
  omwtc_yy_delete_buffer(buffer);
  omwtc_yylex_destroy();
  tamrix_yylineno = saved_line;
  // A half-built omwtc_parsed is not handed out; the caller's tree stays null.
  if (!done || result != 0) return 1;
  *tree = omwtc_parsed;
  return 0;
}
