// Readers of kzs specifications, the expression-kind check and the syntax
// error reports of the contract grammar.
#include "addons/kesto/parser/kestoParser.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "addons/kesto/parser/kestoParserInt.h"
#include "core/utils/TamrixEnv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/inputFileGuard.h"
#include "core/parser/parserStack.h"
#include "core/parser/ppPipeline.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "kesto_grammar.hpp"

// Reads kzs text from a file, standard input, a preprocessor pipeline or a string, and checks
// which operators an expression may contain. The generated scanner and parser talk to this code
// through globals, so only one parse can be under way at a time. A reader stores the environment
// first, resets the parse state, runs the parser in a protected region, and frees the scanner
// before it passes a failure on. The accessors and error reports find their managers through the
// same stored environment.
TamrixEnv_ptr __kesto_parser_env__ = nullptr;
node_ptr kesto_parsed = nullptr;
int kesto_start_token = 0;

namespace {

const int kBufferSize = 16384;

OptsHandler_ptr opts_of(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env)
{
  return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
}
StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
}

// Needed before each parse, because the globals still hold the tree, line and start token of the
// previous one.
void prepare_parse(TamrixEnv_ptr env, bool expression_only)
{
  __kesto_parser_env__ = env;
  kesto_parsed = nullptr;
  kesto_yylineno = 1;
  kesto_start_token = expression_only ? EXPR_START : 0;
}

// Runs the parser in a protected region; false when an error left it.
bool run_parser(TamrixEnv_ptr env, int *result)
{
  // An error that leaves the parser skips its normal clean-up, so the mark records where to
  // release the parser stack from.
  const std::size_t mark = parser_stack_mark();
  // The result is assigned only if kesto_yyparse returns; after an error the caller's initial
  // value stands.
  const bool done = ErrorMgr_protect(errmgr_of(env), [&] { *result = kesto_yyparse(); });
  if (!done) parser_stack_release_from(mark);
  return done;
}

}  // namespace

// This and the accessors below depend on a reader having set the environment global.
NodeMgr_ptr kesto_nodemgr(void)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(__kesto_parser_env__, ENV_NODE_MGR);
}
ErrorMgr_ptr kesto_errmgr(void) { return errmgr_of(__kesto_parser_env__); }
UStringMgr_ptr kesto_strings(void)
{
  return (UStringMgr_ptr)TamrixEnv_get_value(__kesto_parser_env__, ENV_STRING_MGR);
}
WordNumberMgr_ptr kesto_wordmgr(void)
{
  return (WordNumberMgr_ptr)TamrixEnv_get_value(__kesto_parser_env__, ENV_WORD_NUMBER_MGR);
}

// The message goes through "%s" so that a percent sign in it is not taken as a format.
void kesto_scanner_fatal(const char *msg) { ErrorMgr_rpterr(kesto_errmgr(), "%s", msg); }

// ---- Error reports -------------------------------------------------------------

void kesto_yyerror(const char *msg)
{
  TamrixEnv_ptr env = __kesto_parser_env__;
  StreamMgr_ptr streams = streams_of(env);
  // Flushed first so that output already pending appears ahead of the report.
  StreamMgr_flush_streams(streams);
  StreamMgr_print_error(streams, "\n");
  if (kesto_yylineno != 0) StreamMgr_print_error(streams, "line %d: ", kesto_yylineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n",
                        kesto_yytext != nullptr ? kesto_yytext : "", msg);
  // Outside batch mode this returns to the parser.
  if (opt_batch(opts_of(env))) ErrorMgr_finish_parsing_err(errmgr_of(env));
}

// Reports on a node instead of the current token. The line comes from the caller because the
// scanner may have moved past the node by then.
void kesto_yyerror_lined(int line, const char *msg, node_ptr node)
{
  TamrixEnv_ptr env = __kesto_parser_env__;
  ErrorMgr_ptr errmgr = errmgr_of(env);
  tamrix_yylineno = line;
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_nprint_error(streams_of(env),
                         MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
                         "%s:\n%N\n", msg, node);
  if (opt_batch(opts_of(env))) ErrorMgr_finish_parsing_err(errmgr);
}

// ---- Expression-kind check -------------------------------------------------------

static bool kind_fail(node_ptr n, const char *what)
{
  // Returns false so that a check can report and give up in one statement; the walk therefore
  // stops at the first offending operator.
  kesto_yyerror_lined(node_get_lineno(n), what, n);
  return false;
}

// Each pending node carries a mask of what is allowed at its place, and each operator narrows or
// widens the mask for its operands. With T|P allowed, G (a = b) passes: G needs T, the comparison
// is satisfied by P, and a and b are left with C alone, so a NOT inside a would be rejected for
// lacking B.
bool isCorrectExp(node_ptr expr, int allowed)
{
  const int N = KESTO_K_NEXT, D = KESTO_K_DER, C = KESTO_K_CMP, P = KESTO_K_PRED,
            B = KESTO_K_BOOL, T = KESTO_K_TEMP;
  // Explicit stack: formulas may be as deep as the parser lets them be.
  std::vector<std::pair<node_ptr, int>> todo;
  todo.emplace_back(expr, allowed);
  while (!todo.empty()) {
    // The pair is copied before the pop, which would destroy a referenced one. Binary cases push
    // the right side first, so the left is examined first and the leftmost error is the one
    // reported.
    auto [n, k] = todo.back();
    todo.pop_back();
    // An absent operand is accepted, which lets the cases push both sides without testing them.
    if (n == nullptr) continue;
    const int t = node_get_type(n);
    switch (t) {
      // These are accepted under any mask and nothing beneath them is walked.
      case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case TRUE: case FALSE: case SELF:
      case TWODOTS: case ARRAY: case DOT: case BIT_SELECTION: case COUNT: case FAILURE:
        break;
      case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT:
      case UNION: case SETIN: case EXTEND: case WAREAD: case WAWRITE: case UWCONST: case SWCONST:
      case WRESIZE: case UMINUS: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED:
      case CAST_UNSIGNED: case WSIZEOF: case CAST_TOINT:
        // Operands keep only N, D and C, so a boolean, temporal or predicate operator below
        // arithmetic is rejected.
        todo.emplace_back(cdr(n), k & (N | D | C));
        todo.emplace_back(car(n), k & (N | D | C));
        break;
      case NOT: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
        if ((k & B) == 0) return kind_fail(n, "syntax error: unexpected boolean operator in expr");
        // Dropping C means that a time_until directly below a connective needs N, while as a
        // comparison operand it passes on C.
        todo.emplace_back(cdr(n), k & ~C);
        todo.emplace_back(car(n), k & ~C);
        break;
      case X: case G: case F: case Y: case H: case O: case U: case S:
        if ((k & T) == 0) return kind_fail(n, "syntax error: unexpected temporal operator in expr");
        todo.emplace_back(cdr(n), k & ~C);
        todo.emplace_back(car(n), k & ~C);
        break;
      case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
        if ((k & (P | B)) == 0)
          return kind_fail(n, "syntax error: unexpected predicate operator in expr");
        // Operands lose P, B and T and gain C: a = (b = c) fails at the inner comparison.
        todo.emplace_back(cdr(n), (k & (N | D)) | C);
        todo.emplace_back(car(n), (k & (N | D)) | C);
        break;
      case NEXT: case HRELTL_DER:
        if (t == NEXT && (k & N) == 0)
          return kind_fail(n, "syntax error: unexpected 'next' operator in expr");
        if (t == HRELTL_DER && (k & D) == 0)
          return kind_fail(n, "syntax error: unexpected 'der' operator in expr");
        // Neither N nor D is passed on, so next(next(x)) fails at the inner next, as does a der
        // inside a next.
        todo.emplace_back(car(n), (k & B) | C | P);
        break;
      case HRELTL_TIME_UNTIL:
        if ((k & (N | C)) == 0)
          return kind_fail(n, "syntax error: unexpected time_until operator in expr");
        // P and B are added, so a boolean formula is accepted here even when the time_until itself
        // is a comparison operand.
        todo.emplace_back(car(n), (k & (N | C)) | P | B);
        break;
      case IFTHENELSE:
        // The node is shaped ((condition, then), else). Both branches must fit the place of the
        // whole expression, while the condition may be of any kind.
        todo.emplace_back(cdr(n), k);
        todo.emplace_back(cdr(car(n)), k);
        todo.emplace_back(car(car(n)), N | D | C | P | B | T);
        break;
      case CASE: case COLON:
        todo.emplace_back(cdr(n), k);
        todo.emplace_back(car(n), k);
        break;
      case PENNOX_FORALL: case PENNOX_EXISTS:
        // The binder is a declaration; the body is a formula of this place.
        todo.emplace_back(cdr(n), k);
        break;
      case NFUNCTION:
        // Only the cdr is walked, and temporal operators are barred from it.
        todo.emplace_back(cdr(n), k & ~T);
        break;
      case CONS:
        // The list is unrolled here, so each element is queued directly with the same mask that
        // arithmetic operands get.
        for (node_ptr l = n; l != nullptr; l = cdr(l)) todo.emplace_back(car(l), k & (N | D | C));
        break;
      default: {
        TamrixEnv_ptr env = __kesto_parser_env__;
        StreamMgr_print_error(streams_of(env), "internal error: unexpected node %d ", t);
        return false;
      }
    }
  }
  return true;
}

// ---- Readers -----------------------------------------------------------------------

int KestoParser_ReadKZSFromFile(TamrixEnv_ptr env, const char *file_name, bool expression_only)
{
  __kesto_parser_env__ = env;
  ErrorMgr_ptr errmgr = errmgr_of(env);
  std::string name;
  if (file_name != nullptr) {
    // The expansion is a heap string owned by this function; it is copied and freed at once. A
    // null expansion falls back to the name as given.
    char *expanded = Utils_util_tilde_expand(file_name);
    name = expanded != nullptr ? expanded : file_name;
    std::free(expanded);
  }
  const char *pp_list = get_pp_list(opts_of(env));
  // A null list counts as empty, and with no preprocessors the file or standard input is read
  // directly.
  std::vector<std::string> names = parser_pp::split_blanks(pp_list != nullptr ? pp_list : "");

  FILE *stream = nullptr;
  parser_pp::Pipeline pipeline(env, &kesto_yylineno);
  if (names.empty()) {
    if (file_name != nullptr) {
      stream = std::fopen(name.c_str(), "r");
      // The code relies on this call not returning, as a null stream would otherwise reach the
      // scanner.
      if (stream == nullptr) ErrorMgr_rpterr(errmgr, "cannot open input file %s", name.c_str());
    } else {
      stream = stdin;
    }
  } else {
    if (!pipeline.start(names, file_name != nullptr ? name.c_str() : nullptr)) {
      const std::string msg = pipeline.error();
      ErrorMgr_rpterr(errmgr, "%s", msg.c_str());
    }
    stream = pipeline.stream();
  }
  YY_BUFFER_STATE buffer = kesto_yy_create_buffer(stream, kBufferSize);
  kesto_yy_switch_to_buffer(buffer);
  prepare_parse(env, expression_only);
  kesto_yyrestart(stream);

  int result = 1;
  const bool done = run_parser(env, &result);
  // Scanner state is torn down whether or not the parse succeeded, ahead of the error calls below,
  // so the next read starts fresh.
  kesto_yy_delete_buffer(buffer);
  kesto_yylex_destroy();
  bool pp_ok = true;
  if (names.empty()) {
    // Standard input belongs to the process and stays open; a pipeline's stream is left to its
    // finish call.
    if (stream != stdin) std::fclose(stream);
  } else {
    pp_ok = pipeline.finish();
  }
  // Tested before the parser's outcome, because cut-off input may be the very cause of a syntax
  // error.
  if (!pp_ok) {
    // A failing preprocessor may have produced only part of the specification.
    const std::string msg = pipeline.error();
    kesto_parsed = nullptr;
    ErrorMgr_rpterr(errmgr, "%s", msg.c_str());
  }
  // The error caught in run_parser is raised anew now that the stream and scanner are released.
  if (!done) ErrorMgr_rpterr(errmgr, "Parser error");
  if (result != 0) return 1;
  kesto_yylineno = 0;
  return 0;
}

int KestoParser_ReadKZSFromString(TamrixEnv_ptr env, const char *text, bool expression_only)
{
  __kesto_parser_env__ = env;
  int result = 1;
  bool done;
  {
    // The inner scope ends the guard's life before the error exit below.
    InputFileGuard guard(env, "<command-line>");
    prepare_parse(env, expression_only);
    // Null text is parsed as an empty string. The scanner works on its own copy, so the caller's
    // text is not modified.
    YY_BUFFER_STATE buffer = kesto_yy_scan_string(text != nullptr ? text : "");
    done = run_parser(env, &result);
    kesto_yy_delete_buffer(buffer);
    kesto_yylex_destroy();
  }
  // The buffer is released and input_file restored before an error goes on.
  if (!done) ErrorMgr_tamrix_exit(errmgr_of(env), 1);
  // The parser can return other nonzero codes, such as 2 for exhausted memory; callers see just 0
  // or 1.
  return result != 0 ? 1 : 0;
}
