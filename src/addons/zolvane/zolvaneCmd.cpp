// The shell commands that build the SMT model: go_zolv (every missing stage
// of the framework pipeline, then the global encoder), zolv_encode_variables
// and _normalize_expr.
#include <string>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/sbmc/ZolvSbmc.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/exec/ZolvExec.h"
#include "addons/zolvane/simulate/ZolvSimulate.h"
#include "addons/zolvane/zolvane.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "addons/zolvane/zolvaneWrite.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/machines.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/opt/OptsHandler.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

StreamMgr_ptr streams(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
FILE *errfile(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams(env)); }
// Runs a shell command by its text, exactly as if typed; a non-zero status counts as failure.
bool run_failed(TamrixEnv_ptr env, const char *line) { return Cmd_CommandExecute(env, line) != 0; }

int usage_go(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams(env), "usage: go_zolv [-h] \n");
  StreamMgr_print_error(streams(env), "  -h \t\tPrints the command usage.\n");
  return 1;
}

int usage_encode(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams(env), "usage: zolv_encode_variables [-h] \n");
  StreamMgr_print_error(streams(env), "  -h \t\tPrints the command usage.\n");
  return 1;
}

int usage_normalize(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams(env), "usage: _normalize_expr [-h] [-e \"expression\"]\n");
  StreamMgr_print_error(streams(env), "\t -h Prints the command usage.\n");
  StreamMgr_print_error(streams(env), "\t -e \"expression\"\n");
  return 1;
}

int usage_write(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams(env), "usage: _write_zolvane_model [-h] [-o filename]\n");
  StreamMgr_print_error(streams(env), "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(streams(env), "  -o filename\tWrites output to \"filename\"\n");
  return 1;
}

// Brings the pipeline up from wherever it stands. A stage runs only if its flag in cmps is unset,
// each stage needs the ones before it, and the first failure returns 1. Finished stages stay
// finished: if build_flat_model fails, the next call skips reading and flattening and starts there
// again.
int Zolvane_go(TamrixEnv_ptr env, bool force)
{
  if (!cmp_struct_get_read_model(cmps) && run_failed(env, "read_model")) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && run_failed(env, "flatten_hierarchy")) return 1;
  if (!cmp_struct_get_build_flat_model(cmps) && run_failed(env, "build_flat_model")) return 1;
  // The BDD variables always: the encoder booleanises finite predicates
  // through the BDD encoding, and the BDD trace executor replays on it.
  if (!cmp_struct_get_encode_variables(cmps) && run_failed(env, "encode_variables")) return 1;
  // The null file keeps the check silent, since a missing model is normal here and is built at
  // once. When the model exists, the existing encoder is kept.
  if (Zolvane_check_if_model_was_built(env, nullptr) != 0 && Zolvane_compile_encode_variables(env) != 0) return 1;
  // Must follow the step above, which creates the global encoder that the evaluator and the
  // executors work on.
  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  TraceMgr_register_evaluator(tm, ZolvEvaluator_create(enc));
  // The executors are built on the state machine of the environment. Under cone of influence they
  // are left out unless -f forces them, and the only sign is a log line at verbosity above 0. The
  // evaluator is registered in either case.
  if (!opt_cone_of_influence(opts(env)) || force) {
    SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
    TraceMgr_register_complete_trace_executor(tm, "smt", "SMT complete trace execution",
                                              SMTCompleteTraceExecutor_create(fsm, enc));
    TraceMgr_register_partial_trace_executor(tm, "smt", "SMT partial trace execution (no restart)",
                                             SMTPartialTraceExecutor_create(fsm, enc, false));
    // Differs from "smt" only in the last constructor argument, which turns restarting on.
    TraceMgr_register_partial_trace_executor(tm, "smt_r", "SMT partial trace execution (restart)",
                                             SMTPartialTraceExecutor_create(fsm, enc, true));
  } else if (opt_verbose_level_gt(opts(env), 0)) {
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Construction of ZOLV model is delayed due to use of COI\n");
  }
  return 0;
}

// Checks the input file before Zolvane_go, so that a missing name is reported here and not by a
// failing read_model further down.
int CommandGoZolv(TamrixEnv_ptr env, int argc, char **argv)
{
  bool force = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hf")) != EOF) {
    if (c == 'f') force = true;
    else return usage_go(env);
  }
  if (util_optind < argc) return usage_go(env);
  if (get_input_file(opts(env)) == nullptr) {
    StreamMgr_print_error(streams(env), "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  return Zolvane_go(env, force);
}

// Performs the last stage alone. Where go_zolv runs whatever is missing, this command only checks
// the earlier stages, in pipeline order, so the message names the first one that is missing.
int CommandZolvEncodeVariables(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "h")) != EOF) return usage_encode(env);
  if (util_optind < argc) return usage_encode(env);
  if (!cmp_struct_get_read_model(cmps)) {
    StreamMgr_print_error(streams(env), "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (Compile_check_if_flattening_was_built(env, errfile(env)) != 0) return 1;
  if (!cmp_struct_get_build_flat_model(cmps)) {
    StreamMgr_print_error(streams(env),
                          "The flat model must be build before. Use the \"build_flat_model\" command.\n");
    return 1;
  }
  if (Compile_check_if_encoding_was_built(env, errfile(env)) != 0) return 1;
  return Zolvane_compile_encode_variables(env);
}

// Needs flattening as well as the SMT model. Without -o a null name is passed, which sends the
// text to the output stream; a repeated -o keeps the last name.
int CommandWriteZolvaneModel(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string file;
  bool have = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:")) != EOF) {
    if (c == 'h') return usage_write(env);
    if (c == 'o') {
      file = util_optarg;
      have = true;
    }
  }
  if (util_optind < argc) return usage_write(env);
  if (Compile_check_if_flattening_was_built(env, errfile(env)) != 0) return 1;
  // The writer names and booleanises through the global encoder.
  if (Zolvane_check_if_model_was_built(env, errfile(env)) != 0) return 1;
  // Starts as failure, so a call that an error cuts short cannot be taken for success. The writer
  // raises such errors for operations its notation lacks.
  int result = 1;
  const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                   [&] { result = Zolvane_write_model_flat(env, have ? file.c_str() : nullptr); });
  return ok ? result : 1;
}

// Shows what the encoder makes of one expression. The text may contain next, as it is compiled as
// a next expression.
int CommandNormalizeExpr(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string text;
  bool have = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hve:")) != EOF) {
    if (c != 'e') return usage_normalize(env);
    text = util_optarg;
    have = true;
  }
  if (util_optind < argc) return usage_normalize(env);
  if (Zolvane_check_if_model_was_built(env, errfile(env)) != 0) return 1;
  if (!have) {
    StreamMgr_print_error(streams(env), "No expression given\n");
    return 1;
  }
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  ErrorMgr_ptr em = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  // A plain return inside the callback leaves only the callback, with ok true. Those early exits
  // still report failure because result stays 1 until the last statement.
  int result = 1;
  const bool ok = ErrorMgr_protect(em, [&]() {
    node_ptr expr = Compile_compile_nextwff_from_string(env, st, text.c_str());
    if (expr == nullptr) return;
    SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, nullptr);
    // Words are normalised only while native word support is on: an expression of word type is
    // accepted with the option set and refused without it. Enumerations are refused either way.
    const bool words = OptsHandler_get_bool_option_value(opts(env), "zolv_native_word_support");
    if (type == nullptr || !(SymbType_is_boolean(type) || SymbType_is_integer(type) || SymbType_is_real(type) ||
                             (SymbType_is_word(type) && words))) {
      StreamMgr_nprint_error(streams(env), wff, "Cannot normalize expression '%N'\n", expr);
      return;
    }
    // A separate encoder is made over the shared BDD encoding, so the command does not work on the
    // global one. Release destroys it when the callback ends, after norm has been printed.
    ZolvEnc_ptr enc = zolv_bmc_new_encoder(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)));
    struct Release {
      ZolvEnc_ptr e;
      ~Release() { ZolvEnc_destroy(e); }
    } release{enc};
    node_ptr norm = ZolvEnc_normalize_expr(enc, expr);
    StreamMgr_nprint_error(streams(env), wff, "%s\n%N\n\n", "Normalized expression:", norm);
    result = 0;
  });
  return ok ? result : 1;
}

}  // namespace

// The one place where the add-on's commands are registered: the four of this file, then those of
// the bmc, sbmc and simulate parts. Zolvane_init_cmd reaches it through a declaration of its own,
// so the signature has to stay the same in both places.
void zolvane_register_commands(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "zolv_encode_variables", CommandZolvEncodeVariables, 0, true);
  Cmd_CommandAdd(env, "go_zolv", CommandGoZolv, 0, true);
  Cmd_CommandAdd(env, "_write_zolvane_model", CommandWriteZolvaneModel, 0, true);
  Cmd_CommandAdd(env, "_normalize_expr", CommandNormalizeExpr, 0, true);
  zolv_bmc_init_cmd(env);
  zolv_sbmc_init_cmd(env);
  zolv_simulate_init_cmd(env);
}
