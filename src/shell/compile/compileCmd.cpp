// The shell front ends of the model compiler: switches, the build-state
// checks and hints, and the reports.
#include "shell/compile/compileCmd.h"

#include <string>

#include "core/cinit/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

int usage_flatten_hierarchy(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: flatten_hierarchy [-h]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage\n");
  StreamMgr_print_error(s, "   -d \t\tDelays the construction of vars constraints until needed\n");
  StreamMgr_print_error(s, "   -e \t\tExpands the bounded arrays into individual elements\n");
  return 1;
}

int usage_show_dependencies(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "show_dependencies [-h] [-k bound] -e <next_expr>\n");
  StreamMgr_print_error(s, "\t-k bound\tStop searching dependencies at step \"bound\"\n");
  StreamMgr_print_error(s, "\t-e expr\tThe expression on which dependencies are computed on\n");
  return 1;
}

int usage_get_internal_status(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: get_internal_status [-h]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return 1;
}

}  // namespace

int CommandFlattenHierarchy(TamrixEnv_ptr env, int argc, char **argv)
{
  bool delay = false, expand = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hde")) != EOF) {
    switch (c) {
      case 'd': delay = true; break;
      case 'e': expand = true; break;
      default: return usage_flatten_hierarchy(env);
    }
  }
  if (argc != util_optind) return usage_flatten_hierarchy(env);

  StreamMgr_ptr s = streams_of(env);
  if (!cmp_struct_get_read_model(cmps)) {
    StreamMgr_print_error(s, "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (cmp_struct_get_flatten_hrc(cmps)) {
    StreamMgr_print_error(s, "The hierarchy has already been flattened.\n");
    return 1;
  }
  if (cmp_struct_get_hrc_built(cmps)) {
    StreamMgr_print_error(s, "The hierarchy cannot be flattened, as errors have been found.\n");
    StreamMgr_print_error(s, "At this stage you can dump the (partial) HRC, or use the\n");
    StreamMgr_print_error(s, "command 'reset' to restart.\n");
    return 1;
  }
  if (opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), 0))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Flattening hierarchy...\n");
  return CompileFlatten_flatten_smv(env, !delay, expand);
}

int CommandShowDependencies(TamrixEnv_ptr env, int argc, char **argv)
{
  const char *text = nullptr;
  int bound = -1;
  bool bound_given = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hk:e:")) != EOF) {
    switch (c) {
      case 'e':
        if (text != nullptr) return usage_show_dependencies(env);
        text = util_optarg;
        break;
      case 'k':
        if (bound_given) return usage_show_dependencies(env);
        if (util_str2int(util_optarg, &bound) != 0 || bound < 0) {
          StreamMgr_print_error(streams_of(env), "Error: '%s' is not a valid fixpoint\n", util_optarg);
          return usage_show_dependencies(env);
        }
        bound_given = true;
        break;
      default: return usage_show_dependencies(env);
    }
  }
  if (text == nullptr || argc != util_optind) return usage_show_dependencies(env);

  // The text is the command's own: keep a copy while the parser runs.
  const std::string expression_text = text;
  node_ptr parsed = nullptr;
  int failed = 1;
  const bool parsed_ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    failed = Parser_ReadNextExprFromString(env, expression_text.c_str(), &parsed);
  });
  if (!parsed_ok || failed != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected an next expression.\n");
    return usage_show_dependencies(env);
  }
  node_ptr expr = car(parsed);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr))
    return usage_show_dependencies(env);
  FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  if (h == nullptr) {
    StreamMgr_print_error(streams_of(env),
                          "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
    return 1;
  }
  Set_t deps = ComputeCOIFixpoint(st, h, expr, bound, nullptr);
  StreamMgr_ptr s = streams_of(env);
  Set_PrintSet(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), StreamMgr_get_error_stream(s), deps,
               nullptr, nullptr);
  StreamMgr_print_error(s, "\n");
  Set_ReleaseSet(deps);
  return 0;
}

int CommandGetInternalStatus(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF) return usage_get_internal_status(env);
  StreamMgr_ptr s = streams_of(env);
  if (!cmp_struct_get_read_model(cmps)) StreamMgr_print_error(s, "The internal status is: -1\n");
  else if (!cmp_struct_get_flatten_hrc(cmps)) StreamMgr_print_error(s, "The internal status is: 0\n");
  else if (!cmp_struct_get_encode_variables(cmps)) StreamMgr_print_error(s, "The internal status is: 1\n");
  else if (!cmp_struct_get_build_model(cmps)) StreamMgr_print_error(s, "The internal status is: 2\n");
  return 0;
}

void Compile_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "flatten_hierarchy", CommandFlattenHierarchy, 0, false);
  Cmd_CommandAdd(env, "show_dependencies", CommandShowDependencies, 0, true);
  Cmd_CommandAdd(env, "get_internal_status", CommandGetInternalStatus, 0, true);
}
