// Parser package entry points: model, command, expression and PSL readers,
// the preprocessor pipeline in front of the model scanner, and the syntax
// errors of the last parse.
#include "core/parser/parser.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/inputFileGuard.h"
#include "core/parser/parserInt.h"
#include "core/parser/parserStack.h"
#include "core/parser/ppPipeline.h"
#include "core/parser/psl/pslExpr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

// Buffer operations of the two generated scanners.
typedef struct yy_buffer_state *YY_BUFFER_STATE;
// Buffers made by create_buffer read from a FILE and never close it, so the stream has to be
// closed separately. Those made by scan_buffer work directly in the caller's memory, which must
// stay alive until delete_buffer.
YY_BUFFER_STATE tamrix_yy_create_buffer(FILE *file, int size);
void tamrix_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void tamrix_yy_delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE tamrix_yy_scan_buffer(char *base, size_t size);
YY_BUFFER_STATE psl_yy_create_buffer(FILE *file, int size);
void psl_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void psl_yy_delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE psl_yy_scan_buffer(char *base, size_t size);

// The trees are results of the last parse, reset to null when the next one is prepared. The
// readers hand them out through their res argument, and a caller without one takes the tree from
// here.
node_ptr parsed_tree = nullptr;
node_ptr psl_parsed_tree = nullptr;
node_ptr psl_property_name = nullptr;
// Set by prepare_smv_parse: 0 for a whole model, 1 for commands and expressions, 2 for an LTL
// expression from a file.
int parse_mode_flag = 0;
TamrixEnv_ptr __tamrix_parser_env__ = nullptr;
TamrixEnv_ptr __psl_parser_env__ = nullptr;

namespace {

// The errors hang in the environment under this key, newest first while parsing. The flag below
// tells that the list has already been turned into file order.
const char *const kSyntaxErrorsKey = "parsUtilParsErr";
const char *const kSyntaxErrorsReversedFlag = "parsUtilErrRev";
const int kScannerBufferSize = 16384;
// Upper bound for one parser_read_word call; a longer word arrives in several pieces.
const int kMaxWord = 8192;

YY_BUFFER_STATE tamrix_yy_current_buffer = nullptr;
// The PSL scanner's buffer on the model stream, made at the first PSLSPEC.
YY_BUFFER_STATE psl_handover_buffer = nullptr;

// Set while a syntax-error report ends the parse: that jump goes on to
// the outer region without a second report.
bool syntax_error_jump = false;

// The preprocessors feeding the parse under way, if any: a syntax error
// there may only mean that a preprocessor failed, and that is reported.
parser_pp::Pipeline *active_pipeline = nullptr;

// The entry points set both variables to the same environment, but Parser_Quit clears each on its
// own, hence the fallback. One of them must be set before a scanner or grammar asks for a manager.
TamrixEnv_ptr current_env()
{
  return __tamrix_parser_env__ != nullptr ? __tamrix_parser_env__ : __psl_parser_env__;
}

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
NodeMgr_ptr nodemgr_of(TamrixEnv_ptr env)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

// Frees the errors of the previous parse, so a list obtained from Parser_get_syntax_errors_list
// must not be used once another parse is prepared.
void prepare_smv_parse(TamrixEnv_ptr env, int mode)
{
  __tamrix_parser_env__ = env;
  __psl_parser_env__ = env;
  parsed_tree = nullptr;
  parser_free_parsed_syntax_errors(env);
  parse_mode_flag = mode;
}

// Runs the model grammar in a protected region. A located error met on
// the way is reported once more as "Parser error" after `cleanup`, except
// for syntax-error reports, which travel on as they are.
template <class Cleanup>
int run_smv_parser(TamrixEnv_ptr env, Cleanup &&cleanup)
{
  ErrorMgr_ptr errmgr = errmgr_of(env);
  // Starts as failure, because a jump out of the grammar leaves it unassigned.
  int result = 1;
  syntax_error_jump = false;
  // An aborted grammar run cannot release its own parser stacks. The mark limits the release to
  // what this run allocated, leaving the stacks of an enclosing parse alone.
  const std::size_t stack_mark = parser_stack_mark();
  const bool completed = ErrorMgr_protect(errmgr, [&] { result = tamrix_yyparse(); });
  if (!completed) parser_stack_release_from(stack_mark);
  psl_yy_release_texts();
  // Buffers and streams are given back before any error travels on, since the two calls below do
  // not come back here. The cleanup therefore runs exactly once, whether the grammar completed or
  // not.
  cleanup();
  if (!completed) {
    // The flag is cleared before jumping on, so that it does not mark a later, unrelated error as
    // already reported.
    if (syntax_error_jump) {
      syntax_error_jump = false;
      ErrorMgr_tamrix_exit(errmgr, 1);
    }
    ErrorMgr_rpterr(errmgr, "Parser error");
  }
  return result;
}

void start_scanner_on(FILE *stream)
{
  tamrix_yyin = stream;
  // Both scanners get the same FILE, so that a PSL part inside a model can be read from where the
  // model scanner stopped.
  psl_yyin = stream;
  tamrix_yy_current_buffer = tamrix_yy_create_buffer(stream, kScannerBufferSize);
  tamrix_yy_switch_to_buffer(tamrix_yy_current_buffer);
  tamrix_yyrestart(stream);
}

void release_scanner_buffer()
{
  // Both pointers are nulled after the delete, which makes a second call harmless and lets the
  // next model create its own handover buffer.
  if (psl_handover_buffer != nullptr) {
    psl_yy_delete_buffer(psl_handover_buffer);
    psl_handover_buffer = nullptr;
  }
  if (tamrix_yy_current_buffer != nullptr) {
    tamrix_yy_delete_buffer(tamrix_yy_current_buffer);
    tamrix_yy_current_buffer = nullptr;
  }
}

}  // namespace

// ---- Managers and scanner support ------------------------------------------

NodeMgr_ptr parser_nodemgr(void) { return nodemgr_of(current_env()); }
ErrorMgr_ptr parser_errmgr(void) { return errmgr_of(current_env()); }
UStringMgr_ptr parser_strings(void)
{
  return (UStringMgr_ptr)TamrixEnv_get_value(current_env(), ENV_STRING_MGR);
}
WordNumberMgr_ptr parser_wordmgr(void)
{
  return (WordNumberMgr_ptr)TamrixEnv_get_value(current_env(), ENV_WORD_NUMBER_MGR);
}

// Fills buf with at most one word and the blank that ends it: for a stream holding MODULE main and
// a newline, the first call returns 7 characters and the second 5. Stopping there leaves the rest
// in the FILE, where another scanner can go on reading. The result is 0 at end of input or without
// a stream, and buf gets no terminating NUL.
int parser_read_word(FILE *stream, char *buf, int max_size)
{
  if (stream == nullptr) return 0;
  int limit = max_size < kMaxWord ? max_size : kMaxWord;
  int n = 0;
  while (n < limit) {
    // Kept as int, since EOF must stay distinct from each character value.
    int c = getc(stream);
    if (c == EOF) {
      if (ferror(stream)) parser_scanner_fatal("input in flex scanner failed");
      break;
    }
    buf[n++] = (char)c;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') break;
  }
  return n;
}

void parser_scanner_fatal(const char *msg)
{
  // The message is passed as an argument and not as the format, so a percent sign in it is printed
  // as it is.
  ErrorMgr_rpterr(parser_errmgr(), "%s", msg);
}

// ---- Syntax errors ------------------------------------------------------------

void parser_add_syntax_error(TamrixEnv_ptr env, const char *filename, int lineno,
                             const char *token, const char *message)
{
  // An error is stored as SYNTAX_ERROR((file, line), (token, message)). The file name is a shared
  // string of the string manager, while token and message are private copies, because the
  // scanner's token text changes as scanning goes on. The nodes are created new and not looked up,
  // so they can be freed one by one later.
  NodeMgr_ptr nodemgr = nodemgr_of(env);
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
  node_ptr file = filename != nullptr ? (node_ptr)UStringMgr_find_string(strings, filename)
                                      : nullptr;
  node_ptr where = NodeMgr_new_node(nodemgr, COLON, file, NODE_FROM_INT(lineno));
  node_ptr what = NodeMgr_new_node(nodemgr, COLON,
                                   (node_ptr)util_strsav(token != nullptr ? token : ""),
                                   (node_ptr)util_strsav(message != nullptr ? message : ""));
  node_ptr err = NodeMgr_new_node(nodemgr, SYNTAX_ERROR, where, what);
  // Prepending changes the head of the list, so the stored value is taken out and set again with
  // the new head.
  node_ptr list = (node_ptr)TamrixEnv_remove_value(env, kSyntaxErrorsKey);
  TamrixEnv_set_value(env, kSyntaxErrorsKey, NodeMgr_cons(nodemgr, err, list));
}

void parser_free_parsed_syntax_errors(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, kSyntaxErrorsKey)) {
    NodeMgr_ptr nodemgr = nodemgr_of(env);
    node_ptr list = (node_ptr)TamrixEnv_remove_value(env, kSyntaxErrorsKey);
    while (list != nullptr) {
      node_ptr err = car(list);
      // The successor has to be read before its list node is freed at the end of the step.
      node_ptr next = cdr(list);
      // Only the two copied strings are freed here. The file name in the first pair belongs to the
      // string manager.
      free((char *)car(cdr(err)));
      free((char *)cdr(cdr(err)));
      NodeMgr_free_node(nodemgr, car(err));
      NodeMgr_free_node(nodemgr, cdr(err));
      NodeMgr_free_node(nodemgr, err);
      NodeMgr_free_node(nodemgr, list);
      list = next;
    }
  }
  // If the flag outlived the list, the next parse's errors would be taken as already reversed and
  // come out newest first.
  if (TamrixEnv_has_flag(env, kSyntaxErrorsReversedFlag))
    TamrixEnv_remove_flag(env, kSyntaxErrorsReversedFlag);
}

node_ptr Parser_get_syntax_errors_list(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, kSyntaxErrorsKey)) return nullptr;
  if (TamrixEnv_has_flag(env, kSyntaxErrorsReversedFlag) &&
      TamrixEnv_get_flag(env, kSyntaxErrorsReversedFlag))
    return (node_ptr)TamrixEnv_get_value(env, kSyntaxErrorsKey);
  node_ptr list = reverse((node_ptr)TamrixEnv_remove_value(env, kSyntaxErrorsKey));
  TamrixEnv_set_value(env, kSyntaxErrorsKey, list);
  TamrixEnv_set_flag(env, kSyntaxErrorsReversedFlag, true);
  return list;
}

// Takes apart the node shape built by parser_add_syntax_error. Each out pointer may be null when
// that part is not wanted. A null file name means none was known, and a missing token comes back
// as an empty string. The token and message texts belong to the error and die with it.
void Parser_get_syntax_error(node_ptr error, const char **out_filename, int *out_lineno,
                             const char **out_token, const char **out_message)
{
  node_ptr where = car(error);
  node_ptr what = cdr(error);
  if (out_filename != nullptr)
    *out_filename = car(where) != nullptr
                        ? UStringMgr_get_string_text((string_ptr)car(where))
                        : nullptr;
  if (out_lineno != nullptr) *out_lineno = NODE_TO_INT(cdr(where));
  if (out_token != nullptr) *out_token = (const char *)car(what);
  if (out_message != nullptr) *out_message = (const char *)cdr(what);
}

void Parser_print_syntax_error(node_ptr error, FILE *fout)
{
  const char *file, *token, *msg;
  int line;
  Parser_get_syntax_error(error, &file, &line, &token, &msg);
  if (file != nullptr) fprintf(fout, "file %s: ", file);
  else fprintf(fout, "file stdin: ");
  fprintf(fout, "line %d: ", line);
  if (token != nullptr && token[0] != '\0') fprintf(fout, "at token \"%s\"", token);
  fprintf(fout, ": %s\n", msg);
}

// A preprocessor that failed (with or without output) is the error to
// report, not the syntax error its missing output caused: the pipeline is
// finished first, and a failure ends the parse with its own report.
static void report_failed_preprocessor(TamrixEnv_ptr env)
{
  parser_pp::Pipeline *pipeline = active_pipeline;
  if (pipeline == nullptr) return;
  // Cleared first, so a further syntax error in the same parse does not settle the pipeline a
  // second time.
  active_pipeline = nullptr;
  // When the preprocessors all ended well, the syntax error is genuine and the caller goes on to
  // report it.
  if (pipeline->settle()) return;
  const std::string msg = pipeline->error();
  syntax_error_jump = true;  // reported here, not once more by the caller
  // The line the parse reached in the preprocessor's output is no line of
  // the file: none is named.
  tamrix_yylineno = 0;
  ErrorMgr_rpterr(errmgr_of(env), "%s", msg.c_str());
}

static void report_syntax_error(const char *msg, bool with_token)
{
  TamrixEnv_ptr env = __tamrix_parser_env__;
  OptsHandler_ptr opts = opts_of(env);
  // Comes before the error is recorded, so that a preprocessor failure leaves no misleading syntax
  // error in the list.
  if (!OptsHandler_get_bool_option_value(opts, "parser_is_lax")) report_failed_preprocessor(env);
  parser_add_syntax_error(env, get_input_file(opts), tamrix_yylineno,
                          with_token ? tamrix_yytext : nullptr, msg);
  // In lax mode the error is only recorded; Parser_read_model prints the collected list after the
  // parse.
  if (OptsHandler_get_bool_option_value(opts, "parser_is_lax")) return;
  ErrorMgr_ptr errmgr = errmgr_of(env);
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_ptr streams = streams_of(env);
  if (with_token) StreamMgr_print_error(streams, "at token \"%s\": %s\n", tamrix_yytext, msg);
  else StreamMgr_print_error(streams, ": %s\n", msg);
  // Batch mode leaves the parse here, with the flag set beforehand so that run_smv_parser adds no
  // second report. Interactively the function returns to the grammar, and the failure shows in its
  // result.
  if (opt_batch(opts)) {
    syntax_error_jump = true;
    ErrorMgr_finish_parsing_err(errmgr);
  }
}

void tamrix_yyerror(const char *msg) { report_syntax_error(msg, true); }

// For errors found after the scanner has moved on: the line is given by the caller, and no token
// is named because the current one would belong to a later place.
void tamrix_yyerror_lined(const char *msg, int line)
{
  tamrix_yylineno = line;
  report_syntax_error(msg, false);
}

// ---- Package --------------------------------------------------------------------

void Parser_Init(TamrixEnv_ptr env)
{
  parser_free_parsed_syntax_errors(env);
  OptsHandler_ptr opts = opts_of(env);
  // Registration refuses a name already there, so a reset keeps the value.
  OptsHandler_register_bool_option(opts, "parser_is_lax", false, true);
  __tamrix_parser_env__ = env;
  __psl_parser_env__ = env;
}

void Parser_Quit(TamrixEnv_ptr env)
{
  parser_free_parsed_syntax_errors(env);
  // The trees are only forgotten here, not freed. The environment pointers below are cleared only
  // when they refer to env, so quitting one environment leaves another one's parser usable.
  parsed_tree = nullptr;
  psl_parsed_tree = nullptr;
  psl_property_name = nullptr;
  if (__tamrix_parser_env__ == env) __tamrix_parser_env__ = nullptr;
  if (__psl_parser_env__ == env) __psl_parser_env__ = nullptr;
}

// ---- Input ------------------------------------------------------------------------

void Parser_OpenInput(TamrixEnv_ptr env, const char *filename)
{
  FILE *stream;
  if (filename != nullptr) {
    stream = fopen(filename, "r");
    // The report does not return, so start_scanner_on below never sees a null stream.
    if (stream == nullptr) ErrorMgr_rpterr(errmgr_of(env), "cannot open input file %s", filename);
    tamrix_yylineno = 1;
    psl_yylineno = 1;
  } else {
    stream = stdin;
    tamrix_yylineno = 0;
  }
  start_scanner_on(stream);
}

void Parser_CloseInput(TamrixEnv_ptr env)
{
  (void)env;
  // The scanner buffers refer to the stream, so they go before it is closed. Standard input stays
  // open for whoever reads it next, and a null stream makes a repeated call harmless.
  release_scanner_buffer();
  if (tamrix_yyin != nullptr && tamrix_yyin != stdin) fclose(tamrix_yyin);
  tamrix_yyin = nullptr;
  psl_yyin = nullptr;
}

void Parser_switch_to_psl(void)
{
  psl_yyin = tamrix_yyin;
  // One buffer serves all PSL parts of a model and is freed with the model's own buffer. The
  // restart below empties it each time, so reading goes on at the current position of the stream.
  // What a scanner had buffered but not used is lost in such a switch, which is why input should
  // be taken word by word.
  if (psl_handover_buffer == nullptr)
    psl_handover_buffer = psl_yy_create_buffer(psl_yyin, kScannerBufferSize);
  psl_yy_switch_to_buffer(psl_handover_buffer);
  psl_yyrestart(psl_yyin);
}

void Parser_switch_to_smv(void)
{
  // A string parse has no model stream to give back.
  if (tamrix_yyin != nullptr) tamrix_yyrestart(tamrix_yyin);
}

// Consumes the newline as well; a comment on the last line may also end with the input.
void Parser_skip_one_line_comment(int (*read_function)(void))
{
  int c;
  do {
    c = read_function();
  } while (c != '\n' && c != EOF);
}

void Parser_skip_multiline_comment(int (*read_function)(void))
{
  int c1 = 0, c2 = 0, c3 = 0;
  for (;;) {
    int c = read_function();
    if (c == EOF) {
      fprintf(stdout, "\n Warning: There is no terminator for multiline comment!\n");
      return;
    }
    // The last three characters slide through c1 to c3, so the end mark --/ is found even after
    // extra dashes: in ---/ the window is first --- and then --/. Characters read before the call
    // do not count towards the mark.
    c1 = c2;
    c2 = c3;
    c3 = c;
    if (c1 == '-' && c2 == '-' && c3 == '/') return;
  }
}

// ---- Model readers ------------------------------------------------------------------

static void (*model_read_hook)(void) = nullptr;

// Holds a single hook: a new one replaces the old, and null turns it off. It is called by
// Parser_read_model after a successful read, not by Parser_ReadSMVFromFile.
void Parser_set_model_read_hook(void (*hook)(void)) { model_read_hook = hook; }

int Parser_ReadSMVFromFile(TamrixEnv_ptr env, const char *filename)
{
  __tamrix_parser_env__ = env;
  __psl_parser_env__ = env;
  const char *pp_list = get_pp_list(opts_of(env));
  std::vector<std::string> names = parser_pp::split_blanks(pp_list != nullptr ? pp_list : "");

  // Without preprocessors the scanner reads the file itself, or standard input for a null name.
  if (names.empty()) {
    Parser_OpenInput(env, filename);
    prepare_smv_parse(env, 0);
    int result = run_smv_parser(env, [&] { Parser_CloseInput(env); });
    if (result != 0) return 1;
    tamrix_yylineno = 0;
    return 0;
  }

  parser_pp::Pipeline pipeline(env, &tamrix_yylineno);
  if (!pipeline.start(names, filename)) {
    std::string msg = pipeline.error();
    tamrix_yylineno = 0;
    ErrorMgr_rpterr(errmgr_of(env), "%s", msg.c_str());
  }
  psl_yylineno = 1;
  start_scanner_on(pipeline.stream());
  prepare_smv_parse(env, 0);
  bool pp_ok = true;
  // Lets report_syntax_error check the preprocessors first. The cleanup below takes the pointer
  // back before the pipeline is finished.
  active_pipeline = &pipeline;
  int result = run_smv_parser(env, [&] {
    active_pipeline = nullptr;
    release_scanner_buffer();
    // The stream belongs to the pipeline, so it is only forgotten here and not closed as
    // Parser_CloseInput would do.
    tamrix_yyin = nullptr;
    psl_yyin = nullptr;
    pp_ok = pipeline.finish();
  });
  // Tested before the parse result, as the grammar may well accept a truncated model.
  if (!pp_ok) {
    // A failing preprocessor may have produced only part of the model.
    std::string msg = pipeline.error();
    tamrix_yylineno = 0;
    ErrorMgr_rpterr(errmgr_of(env), "%s", msg.c_str());
  }
  if (result != 0) return 1;
  tamrix_yylineno = 0;
  return 0;
}

int Parser_read_model(TamrixEnv_ptr env, const char *filename)
{
  OptsHandler_ptr opts = opts_of(env);
  ErrorMgr_ptr errmgr = errmgr_of(env);
  StreamMgr_ptr streams = streams_of(env);
  Logger_ptr logger = (Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER);
  // A null name keeps the input_file option as it is. If that is unset too, the model is read from
  // standard input.
  if (filename != nullptr) set_input_file(opts, filename);
  const char *input = get_input_file(opts);
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(logger, "Parsing file \"%s\" ..... ", input != nullptr ? input : "stdin");
  std::string name = input != nullptr ? input : "";
  if (Parser_ReadSMVFromFile(env, input != nullptr ? name.c_str() : nullptr) != 0)
    ErrorMgr_tamrix_exit(errmgr, 1);
  node_ptr errors = Parser_get_syntax_errors_list(env);
  // Reached only when the grammar succeeded, so errors found here were recorded in lax mode and
  // have not been printed yet.
  if (errors != nullptr) {
    StreamMgr_print_error(streams, "\n");
    // The lines below go straight to the FILE, so text still held by the stream manager has to be
    // written first to keep the order.
    StreamMgr_flush_streams(streams);
    for (node_ptr l = errors; l != nullptr; l = cdr(l))
      Parser_print_syntax_error(car(l), StreamMgr_get_error_stream(streams));
  }
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(logger, "done.\n");
    fflush(StreamMgr_get_error_stream(streams));
  }
  if (model_read_hook != nullptr) model_read_hook();
  return 0;
}

// ---- Command and expression readers ---------------------------------------------

int Parser_ReadCmdFromString(TamrixEnv_ptr env, int argc, const char **argv,
                             const char *cmd_name_prefix, const char *cmd_name_suffix,
                             node_ptr *res)
{
  // Joins prefix, arguments and suffix into one text. The loop starts at 1 because argv[0] is the
  // command's own name, and the blank after each argument keeps neighbouring words apart.
  std::string text = cmd_name_prefix != nullptr ? cmd_name_prefix : "";
  for (int i = 1; i < argc; ++i) {
    text += argv[i] != nullptr ? argv[i] : "";
    text += ' ';
  }
  text += cmd_name_suffix != nullptr ? cmd_name_suffix : "";
  OptsHandler_ptr opts = opts_of(env);
  if (get_verbose_level(opts) > 3)
    StreamMgr_print_error(streams_of(env), "%s\n", text.c_str());

  // The scanner wants two NUL characters at the end of a memory buffer.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  buffer.push_back('\0');

  InputFileGuard input_file(env, "<command-line>");
  prepare_smv_parse(env, 1);
  FILE *saved_in = tamrix_yyin;
  // While a text is scanned there is no model stream, which Parser_switch_to_smv recognises by
  // this null. The cleanup puts the saved stream back even when the parse ends in an error.
  tamrix_yyin = nullptr;
  // Errors name lines of the text, not the line the model's reader or
  // checker left behind.
  struct LineRestore {
    int saved = tamrix_yylineno;
    ~LineRestore() { tamrix_yylineno = saved; }
  } line_restore;
  tamrix_yylineno = 1;
  // The scanner works inside the vector without copying it, so buffer must not change or go away
  // before the delete in the cleanup.
  YY_BUFFER_STATE buf = tamrix_yy_scan_buffer(buffer.data(), buffer.size());
  int result = run_smv_parser(env, [&] {
    tamrix_yy_delete_buffer(buf);
    tamrix_yyin = saved_in;
  });
  // Set whatever the result is, so callers should look at the return value before using the tree.
  if (res != nullptr) *res = parsed_tree;
  return result != 0 ? 1 : 0;
}

static int read_cmd_from_file(TamrixEnv_ptr env, const char *filename, int mode)
{
  // Declared before the input is opened, so the option is restored even when opening fails and the
  // error unwinds.
  InputFileGuard input_file(env, filename != nullptr ? filename : "<stdin>");
  Parser_OpenInput(env, filename);
  prepare_smv_parse(env, mode);
  return run_smv_parser(env, [&] { Parser_CloseInput(env); });
}

int Parser_ReadCmdFromFile(TamrixEnv_ptr env, const char *filename, node_ptr *res)
{
  int result = read_cmd_from_file(env, filename, 1);
  if (res != nullptr) *res = parsed_tree;
  return result;
}

int Parser_ReadNextExprFromFile(TamrixEnv_ptr env, const char *filename, node_ptr *res)
{
  // No leading keyword is added here, unlike in Parser_ReadNextExprFromString, so the file has to
  // contain it.
  return Parser_ReadCmdFromFile(env, filename, res);
}

int Parser_ReadLtlExprFromFile(TamrixEnv_ptr env, const char *filename)
{
  // Has no res argument: the caller finds the expression in parsed_tree.
  return read_cmd_from_file(env, filename, 2);
}

static int read_one_text(TamrixEnv_ptr env, const char *prefix, const char *text,
                         node_ptr *res)
{
  // Cleared up front, because an error that unwinds skips the assignment at the end of
  // Parser_ReadCmdFromString.
  if (res != nullptr) *res = nullptr;
  // The null fills the place of the command name, which the reader skips. The type boolean with
  // the prefix ITYPE becomes the text "ITYPE boolean ;" and a newline, and the leading keyword
  // tells the grammar what kind of phrase follows.
  const char *argv[2] = {nullptr, text};
  return Parser_ReadCmdFromString(env, 2, argv, prefix, ";\n", res);
}

int Parser_ReadSimpExprFromString(TamrixEnv_ptr env, const char *str_expr, node_ptr *res)
{
  return read_one_text(env, "SIMPWFF ", str_expr, res);
}
int Parser_ReadNextExprFromString(TamrixEnv_ptr env, const char *str_expr, node_ptr *res)
{
  return read_one_text(env, "NEXTWFF ", str_expr, res);
}
int Parser_ReadIdentifierExprFromString(TamrixEnv_ptr env, const char *str_expr,
                                        node_ptr *res)
{
  return read_one_text(env, "COMPID ", str_expr, res);
}
int Parser_ReadTypeFromString(TamrixEnv_ptr env, const char *str_type, node_ptr *res)
{
  return read_one_text(env, "ITYPE ", str_type, res);
}

// ---- PSL readers ----------------------------------------------------------------------

static void prepare_psl_parse(TamrixEnv_ptr env)
{
  __tamrix_parser_env__ = env;
  __psl_parser_env__ = env;
  psl_parsed_tree = nullptr;
  parser_free_parsed_syntax_errors(env);
  psl_property_name = nullptr;
}

int Parser_read_psl_from_file(TamrixEnv_ptr env, const char *filename, node_ptr *res)
{
  prepare_psl_parse(env);
  ErrorMgr_ptr errmgr = errmgr_of(env);
  FILE *stream = fopen(filename, "r");
  if (stream == nullptr) ErrorMgr_rpterr(errmgr, "cannot open input file %s", filename);
  tamrix_yylineno = 1;
  psl_yylineno = 1;
  int result = 1;
  std::string leftover;
  {
    InputFileGuard input_file(env, filename);
    FILE *saved_in = tamrix_yyin;
    tamrix_yyin = nullptr;  // nothing to give back to the model scanner
    psl_yyin = stream;
    YY_BUFFER_STATE buf = psl_yy_create_buffer(stream, kScannerBufferSize);
    psl_yy_switch_to_buffer(buf);
    psl_yyrestart(stream);
    const std::size_t stack_mark = parser_stack_mark();
    // Unlike run_smv_parser, an error is not raised again here; the caller just gets 1.
    const bool completed = ErrorMgr_protect(errmgr, [&] { result = psl_yyparse_bounded(); });
    if (!completed) parser_stack_release_from(stack_mark);
    psl_yy_release_texts();
    if (!completed) result = 1;
    if (result == 0) {
      // The property must be all the file holds.
      char rest[50];
      size_t n = 0;
      int c;
      while (n < sizeof(rest) - 1 && (c = getc(stream)) != EOF) {
        // Blanks are skipped only before the first kept character, so a file ending in empty lines
        // leaves rest empty and passes. At most 49 characters are kept, which leaves room for the
        // NUL.
        if (n == 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) continue;
        rest[n++] = (char)c;
      }
      rest[n] = '\0';
      leftover = rest;
    }
    // The stream is closed only after the buffer that reads from it is gone, and the model scanner
    // then gets its own stream back.
    psl_yy_delete_buffer(buf);
    fclose(stream);
    psl_yyin = nullptr;
    tamrix_yyin = saved_in;
  }
  if (!leftover.empty()) {
    tamrix_yylineno = tamrix_yylineno + psl_yylineno - 1;
    ErrorMgr_rpterr(errmgr, "unexpected text left after parsing done : \"%s\".",
                    leftover.c_str());
  }
  // On failure *res is left as the caller had it, whereas the string reader below always assigns
  // it.
  if (result == 0 && res != nullptr) *res = psl_parsed_tree;
  return result != 0 ? 1 : 0;
}

int Parser_read_psl_from_string(TamrixEnv_ptr env, int argc, const char **argv, node_ptr *res)
{
  prepare_psl_parse(env);
  std::string text;
  // Starts at 0, unlike Parser_ReadCmdFromString, so argv must hold only the property. The
  // arguments a and b become "a b ;", where the semicolon ends the property.
  for (int i = 0; i < argc; ++i) {
    text += argv[i] != nullptr ? argv[i] : "";
    text += ' ';
  }
  text += ';';
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  buffer.push_back('\0');
  ErrorMgr_ptr errmgr = errmgr_of(env);
  FILE *saved_in = tamrix_yyin;
  tamrix_yyin = nullptr;
  // Scans the vector in place, so buffer has to live until the delete below. The two NUL
  // characters added above are required by scan_buffer.
  YY_BUFFER_STATE buf = psl_yy_scan_buffer(buffer.data(), buffer.size());
  int result = 1;
  const std::size_t stack_mark = parser_stack_mark();
  const bool completed = ErrorMgr_protect(errmgr, [&] { result = psl_yyparse_bounded(); });
  // Frees only the parser stacks this aborted run left above the mark.
  if (!completed) parser_stack_release_from(stack_mark);
  psl_yy_release_texts();
  psl_yy_delete_buffer(buf);
  tamrix_yyin = saved_in;
  if (!completed) result = 1;
  if (res != nullptr) *res = psl_parsed_tree;
  return result != 0 ? 1 : 0;
}
