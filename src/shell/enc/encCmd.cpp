// The shell front ends of the encodings: switches, the build-state checks
// and the calls into the BDD encoding.
#include "shell/enc/encCmd.h"

#include <cstdio>
#include <string>
#include <strings.h>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/enc.h"
#include "core/node/node.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
FILE *errfile_of(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }

int usage_clean_sexp2bdd_cache(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: clean_sexp2bdd_cache [-h]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage\nThe command cleans the cache and frees intermediate BDDs "
                           "constructed\nduring evaluation of symbolic expressions into ADD and BDD form\n");
  return 1;
}

int usage_dump_expr(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: dump_expr [-h] | -e <expr> -f <format> [-o fname]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -e <expr> \tExpression to be dumped.\n");
  StreamMgr_print_error(s, "   -f <format> \tThe format of dumping (e.g. 'dot').\n");
  StreamMgr_print_error(s, "   -o <fname> \tThe output file name.\n");
  return 1;
}

}  // namespace

int UsagePrintFormula(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: print_formula [-h] | [-v] | [-f] <expr>\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -v \t\tPrints explicit models of the formula.\n");
  StreamMgr_print_error(s, "   -f \t\tPrints the simplified and canonical formula.\n");
  return 1;
}

int CommandCleanSexp2BDDCache(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF || util_optind != argc) return usage_clean_sexp2bdd_cache(env);
  if (!cmp_struct_get_encode_variables(cmps)) {
    StreamMgr_print_error(streams_of(env),
                          "ERROR: BDD encoding has to be created before. Use \"encode_variables\" command.\n\n");
    return usage_clean_sexp2bdd_cache(env);
  }
  return Enc_clean_evaluation_cache(env, BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)));
}

// Every outcome after the switches that prints nothing useful is a
// failure (1), so that scripts stop there.
int CommandPrintFormula(TamrixEnv_ptr env, int argc, char **argv)
{
  bool models = false, formula = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hvf")) != EOF) {
    switch (c) {
      case 'v': models = true; break;
      case 'f': formula = true; break;
      default: return UsagePrintFormula(env);
    }
  }
  const std::string text = util_optind < argc ? argv[util_optind] : "";
  // One expression: a stray word after it is no part of it.
  if ((models && formula) || argc - util_optind > 1) return UsagePrintFormula(env);
  if (text.empty()) {
    StreamMgr_print_error(streams_of(env), "No expression given.\n\n");
    return UsagePrintFormula(env);
  }
  if (Compile_check_if_model_was_built(env, errfile_of(env), true) != 0) return 1;

  node_ptr parsed = nullptr;
  int failed = 1;
  const char *words[2] = {"print_formula", text.c_str()};
  const bool ran = ErrorMgr_protect(errors_of(env), [&] {
    failed = Parser_ReadCmdFromString(env, 2, words, "SIMPWFF ", ";", &parsed);
  });
  if (!ran || failed != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected an expression.\n");
    return 1;
  }
  node_ptr expr = car(parsed);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  bool predicate = false;
  const bool typed = ErrorMgr_protect(errors_of(env), [&] {
    SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, nullptr);
    predicate = t != nullptr && SymbType_is_boolean(t);
  });
  if (!typed) return 1;
  if (!predicate) {
    StreamMgr_print_error(streams_of(env), "expression is not a predicate.\n");
    return 1;
  }
  BddEnc_print_formula(env, expr, models, formula);
  return 0;
}

int CommandDumpExpr(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string expr, format, file;
  bool have_expr = false, have_format = false, have_file = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "he:o:f:")) != EOF) {
    switch (c) {
      case 'h': return usage_dump_expr(env);
      case 'e':
        expr = util_optarg;
        have_expr = true;
        break;
      case 'f':
        format = util_optarg;
        have_format = true;
        break;
      case 'o':
        file = util_optarg;
        have_file = true;
        break;
      default: return 1;  // util_getopt has reported it
    }
  }
  if (Compile_check_if_encoding_was_built(env, errfile_of(env)) != 0) return 1;
  StreamMgr_ptr s = streams_of(env);
  if (!have_expr) {
    StreamMgr_print_error(s, "No expression given.\n");
    return 1;
  }
  if (!have_format) {
    StreamMgr_print_error(s, "No format was specified.\n");
    return 1;
  }
  int format_number = 0;
  if (strcasecmp(format.c_str(), "dot") == 0) format_number = 1;
  else if (strcasecmp(format.c_str(), "davinci") == 0) format_number = 2;
  else {
    StreamMgr_print_error(s, "Invalid format. Valid formats are: ");
    StreamMgr_print_error(s, "'%s' ", "dot");
    StreamMgr_print_error(s, "'%s' ", "davinci");
    StreamMgr_print_error(s, "\n");
    return 1;
  }
  node_ptr parsed = nullptr;
  int failed = 1;
  const bool ran =
      ErrorMgr_protect(errors_of(env), [&] { failed = Parser_ReadNextExprFromString(env, expr.c_str(), &parsed); });
  if (!ran || failed != 0 || parsed == nullptr) return 1;

  UtilsCmdOutput out(env, have_file ? file.c_str() : nullptr);
  if (out.open("Problems opening output file '%s'.\n") != 0) return 1;
  int result = 1;
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    result = BddEnc_dump_expr(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), car(parsed), expr.c_str(),
                              format_number, out.stream());
  });
  return ok ? result : 1;
}

void Enc_add_commands(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "clean_sexp2bdd_cache", CommandCleanSexp2BDDCache, 0, true);
  Cmd_CommandAdd(env, "print_formula", CommandPrintFormula, 0, true);
  Cmd_CommandAdd(env, "dump_expr", CommandDumpExpr, 0, true);
}
