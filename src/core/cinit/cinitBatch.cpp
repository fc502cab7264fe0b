// The batch drivers: the model is read, flattened, encoded and built by
// running the shell's own commands, so batch and interactive runs share
// code and messages; then the properties are checked and the run ends.
#include "core/cinit/cinitBatch.h"

#include <cstdio>
#include <string>

#include "core/bmc/bmc.h"
#include "core/cinit/TamrixCore.h"
#include "core/cinit/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/dd/dd.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BelvaneTheory.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// What the tool's driver does differently from the framework's.
struct BatchFlavour {
  bool refuse_infinite_domains;  // the model's variables must be finite
  bool build_model_with_coi;     // build_model also under the cone of influence
  bool progress_on_logger;       // progress lines go to the logger
};

const BatchFlavour kFrameworkFlavour = {false, true, true};
const BatchFlavour kToolFlavour = {true, false, false};

class BatchRun {
 public:
  BatchRun(TamrixEnv_ptr env, const BatchFlavour &flavour)
      : d_env(env), d_flavour(flavour),
        d_opts(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER))),
        d_errmgr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER))),
        d_streams(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER))),
        d_logger(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)))
  {
  }

  void run()
  {
    // Only this driver's context is open: a failure anywhere below comes
    // back here, and the exit that follows finds no context and ends the
    // process.
    ErrorMgr_reset_long_jmp(d_errmgr);
    ERRMGR_TRY(d_errmgr) {
      steps();
      return;
    }
    ERRMGR_FAIL {
      const char *tool = TamrixCore_get_tool_name();
      StreamMgr_print_error(d_streams, "\n%s terminated by a signal\n", tool != nullptr ? tool : "");
      ErrorMgr_tamrix_exit(d_errmgr, 1);
    }
  }

 private:
  [[noreturn]] void fail() { ErrorMgr_tamrix_exit(d_errmgr, 1); }

  void command(const char *line)
  {
    if (Cmd_CommandExecute(d_env, line) != 0) fail();
  }

  // A step of the driver whose package is not part of this build yet: the
  // run stops with a clear error instead of pretending the step was done.
  [[noreturn]] void unavailable(const char *what)
  {
    StreamMgr_print_error(d_streams, "Error: %s is not available in this version\n", what);
    fail();
  }

  // The BDD machine build_model made.
  BddFsm_ptr machine()
  {
    BddFsm_ptr m = BDD_FSM(TamrixEnv_get_value(d_env, ENV_BDD_FSM));
    if (m == nullptr) unavailable("the BDD model");
    return m;
  }

  void progress(const char *text)
  {
    if (!opt_verbose_level_gt(d_opts, 0)) return;
    if (d_flavour.progress_on_logger) Logger_log(d_logger, "%s", text);
    else StreamMgr_print_error(d_streams, "%s", text);
  }

  void steps()
  {
    command("read_model");
    command("flatten_hierarchy");

    if (opt_list_properties(d_opts)) {
      command("show_property");
      return;
    }

    command("encode_variables");
    command("build_flat_model");
    if (get_output_flatten_model_file(d_opts) != nullptr) command("write_flat_model");
    if (get_output_boolean_model_file(d_opts) != nullptr) {
      command("build_boolean_model");
      command("write_boolean_model");
    }

    if (d_flavour.refuse_infinite_domains) {
      // Pure Boolean (1) and bit vectors (16) only.
      SexpFsm_ptr scalar = SEXP_FSM(TamrixEnv_get_value(d_env, ENV_SEXP_FSM));
      if (scalar != nullptr && Belvane_compile_check_theory_fsm_language(d_env, scalar, 17) != 0) {
        const char *tool = TamrixCore_get_tool_name();
        const char *input = get_input_file(d_opts);
        if (tool == nullptr) tool = "";
        if (input == nullptr) input = "";
        StreamMgr_print_error(d_streams,
                              "In this version of %s, batch mode is not available with models containing infinite "
                              "domain variables.\nYou can enter interactive mode calling:\n./%s -int %s\n"
                              "Alternatively, you can write the commands you want to execute in a file and then "
                              "call:\n./%s -source <command-file> %s\n",
                              tool, tool, input, tool, input);
        fail();
      }
    }

    if (opt_bmc_mode(d_opts)) bmc_mode();
    else bdd_mode();
  }

  void bmc_mode()
  {
    progress("Entering BMC mode...\n");
    unavailable("bounded model checking in batch mode");
  }

  void bdd_mode()
  {
    const bool coi = opt_cone_of_influence(d_opts);
    if (!coi || d_flavour.build_model_with_coi) command("build_model");

    if (opt_check_fsm(d_opts)) {
      if (coi) {
        StreamMgr_print_error(d_streams,
                              "WARNING: Check for totality of the transition relation cannot currently\n"
                              "performed in batch mode if the cone of influence reduction has been enabled.\n");
        fail();
      }
      BddFsm_check_machine(machine());
    }

    const int prop_no = get_prop_no(d_opts);
    if (prop_no == -1) {
      unavailable("the check of all properties");
    }
    else {
      char line[64];
      const int chars = std::snprintf(line, sizeof(line), "check_property -n %d", prop_no);
      SNPRINTF_CHECK(chars, sizeof(line));
      command(line);
    }

    if (opt_verbose_level_gt(d_opts, 0)) command("print_usage");

    if (opt_reorder(d_opts)) {
      StreamMgr_print_output(d_streams, "\n========= starting reordering ============\n");
      dd_reorder(DD_MGR(TamrixEnv_get_value(d_env, ENV_DD_MGR)), get_reorder_method(d_opts), 10);
      StreamMgr_print_output(d_streams, "\n========= after reordering ============\n");
      if (opt_verbose_level_gt(d_opts, 0)) command("print_usage");
      command("write_order");
    }

    if (opt_print_reachable(d_opts)) {
      if (coi) {
        StreamMgr_print_error(d_streams,
                              "WARNING: Statistics of reachable states is not currently available\n"
                              "in batch mode if cone of influence reduction has been enabled.\n");
        fail();
      }
      BddFsm_print_reachable_states(machine(), d_env, StreamMgr_get_output_ostream(d_streams), false, false,
                                    false);
    }
  }

  TamrixEnv_ptr d_env;
  const BatchFlavour &d_flavour;
  OptsHandler_ptr d_opts;
  ErrorMgr_ptr d_errmgr;
  StreamMgr_ptr d_streams;
  Logger_ptr d_logger;
};

}  // namespace

void cinitBatchMain(TamrixEnv_ptr env)
{
  BatchRun(env, kFrameworkFlavour).run();
}

void qorvy_batch_main(TamrixEnv_ptr env)
{
  BatchRun(env, kToolFlavour).run();
}

void qorvy_main_batch_fun(TamrixEnv_ptr env) { qorvy_batch_main(env); }
