// Entry of the ERC/URLO reader and its error reports; the state of the one
// parse at a time lives in the globals of ercParserInt.h.
#include "addons/virelda/erc.h"

#include <string>

#include "addons/virelda/ercParserInt.h"
#include "core/parser/parserStack.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

// Set by both entry functions before the scanner starts, because the scanner and grammar callbacks
// get no environment as an argument and look up their managers through it.
TamrixEnv_ptr __virelda_parser_env__ = nullptr;
node_ptr parsed_formula = nullptr;

typedef struct yy_buffer_state *YY_BUFFER_STATE;
YY_BUFFER_STATE virelda_yy_create_buffer(FILE *file, int size);
YY_BUFFER_STATE virelda_yy_scan_string(const char *text);
void virelda_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void virelda_yy_delete_buffer(YY_BUFFER_STATE buffer);

NodeMgr_ptr virelda_nodemgr(void)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(__virelda_parser_env__, ENV_NODE_MGR);
}

// Copies exactly len characters, since the text need not end there: "abc)" with len 3 gives "abc".
// A len of zero or less gives the empty string. The left child is a string cast to node_ptr, so
// code walking the tree must not descend into it.
node_ptr virelda_text_node(int kind, const char *text, int len)
{
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(__virelda_parser_env__, ENV_STRING_MGR);
  const std::string s(text, len > 0 ? (std::size_t)len : 0);
  return NodeMgr_new_node(virelda_nodemgr(), kind, (node_ptr)UStringMgr_find_string(strings, s.c_str()),
                          nullptr);
}

// Must not return to the scanner; control leaves through ErrorMgr_protect in run_parse. The
// message goes through "%s", so percent signs in it are printed as they stand.
void virelda_scanner_fatal(const char *msg)
{
  ErrorMgr_rpterr((ErrorMgr_ptr)TamrixEnv_get_value(__virelda_parser_env__, ENV_ERROR_MANAGER), "%s", msg);
}

int virelda_yyerror(const char *msg)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__virelda_parser_env__, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "virelda: %s: %s\n", msg, virelda_yytext != nullptr ? virelda_yytext : "");
  return 0;
}

namespace {

// Runs one parse on a prepared buffer; the scanner is emptied afterwards so
// the next parse starts afresh.
int run_parse(TamrixEnv_ptr env, YY_BUFFER_STATE buffer, node_ptr *result)
{
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  virelda_yy_switch_to_buffer(buffer);
  int rc = 1;
  // An aborted parse does not get to its own cleanup, so what it put on the parser stack after
  // this mark is released below.
  const std::size_t mark = parser_stack_mark();
  const bool done = ErrorMgr_protect(errmgr, [&] { rc = virelda_yyparse(); });
  if (!done) parser_stack_release_from(mark);
  virelda_yy_delete_buffer(buffer);
  virelda_yylex_destroy();
  // After an abort *result keeps the null that the entry functions stored before the run.
  if (!done) return 1;
  *result = rc == 0 ? parsed_formula : nullptr;
  return rc;
}

}  // namespace

int Erc_parse_file(TamrixEnv_ptr env, FILE *stream, node_ptr *result)
{
  __virelda_parser_env__ = env;
  // Cleared so that a formula from an earlier parse cannot be taken for the result of this one.
  parsed_formula = nullptr;
  *result = nullptr;
  // The stream stays the caller's: it is not closed here, whether it is stdin or an opened file.
  return run_parse(env, virelda_yy_create_buffer(stream, 16384), result);
}

int Erc_parse_string(TamrixEnv_ptr env, const char *text, node_ptr *result)
{
  __virelda_parser_env__ = env;
  parsed_formula = nullptr;
  *result = nullptr;
  return run_parse(env, virelda_yy_scan_string(text), result);
}
