// Parser package entry points: the package option and the syntax errors of
// the last parse.
#include "core/parser/parser.h"

#include "core/cinit/TamrixEnv.h"
#include "core/opt/OptsHandler.h"

namespace {
// The syntax errors of the last parse and whether they are in reading
// order; the grammar records them.
const char *const kSyntaxErrorsKey = "parsUtilParsErr";
const char *const kSyntaxErrorsReversedFlag = "parsUtilErrRev";
}  // namespace

static void parser_forget_syntax_errors(TamrixEnv_ptr env)
{
  // No grammar is linked yet, so no list is ever stored.
  TamrixEnv_remove_value(env, kSyntaxErrorsKey);
  TamrixEnv_remove_flag(env, kSyntaxErrorsReversedFlag);
}

void Parser_Init(TamrixEnv_ptr env)
{
  parser_forget_syntax_errors(env);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  // Registration refuses a name already there, so a reset keeps the value.
  OptsHandler_register_bool_option(opts, "parser_is_lax", false, true);
}

void Parser_Quit(TamrixEnv_ptr env) { parser_forget_syntax_errors(env); }
