// The batch drivers: the model is read, flattened, encoded and built by
// running the shell's own commands, so batch and interactive runs share
// code and messages; then the properties are checked and the run ends.
#include "core/cinit/cinitBatch.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/prop/PropDb.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/dd/dd.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BelvaneTheory.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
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

// In field order, this driver accepts infinite-domain models, runs build_model even under the cone
// of influence and sends its progress lines to the logger.
const BatchFlavour kFrameworkFlavour = {false, true, true};
const BatchFlavour kToolFlavour = {true, false, false};

class BatchRun {
 public:
  // The handles are looked up once here, so the environment must already hold its options, error
  // manager, streams and logger. The flavour is kept by reference and must outlive the run; both
  // flavours are namespace constants.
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

  // Runs one command line; true when the command asked to end the run.
  bool command(const char *line)
  {
    // A nonzero status ends the process here, so callers see a return only after a success. The
    // result then tells whether that command raised the end flag.
    if (Cmd_CommandExecute(d_env, line) != 0) fail();
    return TamrixEnv_get_flag(d_env, CINIT_BATCH_END_FLAG);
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
    // At verbosity 0 nothing is printed, whichever channel the flavour selects.
    if (!opt_verbose_level_gt(d_opts, 0)) return;
    if (d_flavour.progress_on_logger) Logger_log(d_logger, "%s", text);
    else StreamMgr_print_error(d_streams, "%s", text);
  }

  void steps()
  {
    // Cleared before the first command, because command() reads the flag after each one and a
    // value left set earlier would end this run at once.
    TamrixEnv_set_flag(d_env, CINIT_BATCH_END_FLAG, false);
    // The short circuit keeps flatten_hierarchy from running once read_model has asked for the end
    // of the run.
    if (command("read_model") || command("flatten_hierarchy")) return;

    // Listing needs no more than the flattened hierarchy, so it comes before the variables are
    // encoded, and the run ends without checking a property.
    if (opt_list_properties(d_opts)) {
      command("show_property");
      return;
    }

    // This command can succeed and still end the run, after writing the order file; going on would
    // build and check a model nobody asked for.
    if (command("encode_variables")) return;
    command("build_flat_model");
    if (get_output_flatten_model_file(d_opts) != nullptr) command("write_flat_model");
    // The Boolean model has to exist before it can be written, hence the fixed order of the two
    // commands.
    if (get_output_boolean_model_file(d_opts) != nullptr) {
      command("build_boolean_model");
      command("write_boolean_model");
    }

    if (d_flavour.refuse_infinite_domains) {
      // Pure Boolean (1) and bit vectors (16) only.
      SexpFsm_ptr scalar = SEXP_FSM(TamrixEnv_get_value(d_env, ENV_SEXP_FSM));
      // The mask 17 is 1 + 16, the two accepted theories; a nonzero answer means that the model
      // uses something else. The test comes after the flat model is built and before any property
      // is checked.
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

    // The two modes exclude each other: BMC mode never runs build_model, and the BDD mode never
    // runs bmc_setup.
    if (opt_bmc_mode(d_opts)) bmc_mode();
    else bdd_mode();
  }

  void bmc_mode()
  {
    progress("Entering BMC mode...\n");
    // The Boolean model may already have been built for the output file in steps(), so it is built
    // only if the check reports it absent. It has to precede bmc_setup.
    if (Compile_check_if_bool_model_was_built(d_env, nullptr, false) != 0) command("build_boolean_model");
    command("bmc_setup");
    PropDb_ptr db = PROP_DB(TamrixEnv_get_value(d_env, ENV_PROP_DB));
    const int k = get_bmc_pb_length(d_opts);
    auto loop = [this]() { return Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(d_opts), nullptr); };
    // Picks the solver call from the type of the property. Other types fall through without a
    // message, so the callers below choose the types they pass in.
    auto check = [&](Prop_ptr prop) {
      switch (Prop_get_type(prop)) {
        case Prop_Ltl: Bmc_GenSolveLtl(d_env, prop, k, loop(), true, true, BMC_DUMP_NONE, nullptr); break;
        case Prop_Psl: Bmc_Gen_check_psl_property(d_env, prop, false, false, false, k, loop()); break;
        case Prop_Invar: Bmc_GenSolveInvar(d_env, prop, true, BMC_DUMP_NONE, nullptr); break;
        default: break;
      }
    };
    const int prop_no = get_prop_no(d_opts);
    // The value -1 stands for no single property selected: all kinds not ignored are then checked,
    // LTL first, then PSL, then INVAR.
    if (prop_no == -1) {
      const struct {
        Prop_Type type;
        bool ignored;
        const char *text;
      } kinds[] = {{Prop_Ltl, opt_ignore_ltlspec(d_opts), "Verifying the LTL properties...\n"},
                   {Prop_Psl, opt_ignore_pslspec(d_opts), "Verifying the PSL properties...\n"},
                   {Prop_Invar, opt_ignore_invar(d_opts), "Verifying the INVAR properties...\n"}};
      for (const auto &kind : kinds) {
        if (kind.ignored) continue;
        progress(kind.text);
        // A check that fails (a division by zero in the model) unwinds past here.
        const std::unique_ptr<NodeList_TAG, void (*)(NodeList_ptr)> owned(
            PropDb_get_props_of_type(db, kind.type), NodeList_destroy);
        NodeList_ptr props = owned.get();
        for (ListIter_ptr it = NodeList_get_first_iter(props); it != nullptr; it = ListIter_get_next(it)) {
          Prop_ptr prop = PROP(NodeList_get_elem_at(props, it));
          // Among PSL properties only those that Prop_is_psl_ltl accepts are checked here; the
          // others are passed over without a message.
          if (kind.type != Prop_Psl || Prop_is_psl_ltl(prop)) check(prop);
        }
      }
      return;
    }
    // progress() tests the verbosity itself; testing it here as well saves the formatting. The
    // longest int takes 11 characters, which gives a line of 34 plus the terminator, well within
    // 64.
    if (opt_verbose_level_gt(d_opts, 0)) {
      char line[64];
      const int chars = std::snprintf(line, sizeof(line), "Verifying property %d...\n", prop_no);
      SNPRINTF_CHECK(chars, sizeof(line));
      progress(line);
    }
    // Valid indexes run from 0 to the size minus one. With 3 properties, 0 to 2 pass while 3 and
    // -2 are refused; -1 was handled above.
    if (prop_no < 0 || prop_no >= PropDb_get_size(db)) {
      StreamMgr_print_error(d_streams, "Error: \"%d\" is not a valid property index\n", prop_no);
      fail();
    }
    Prop_ptr prop = PropDb_get_prop_at_index(db, prop_no);
    // The ignore options also hold for a property selected by index: an ignored one is left
    // unchecked and the run still ends as a success.
    switch (Prop_get_type(prop)) {
      case Prop_Psl:
        if (!opt_ignore_pslspec(d_opts)) check(prop);
        break;
      case Prop_Invar:
        if (!opt_ignore_invar(d_opts)) check(prop);
        break;
      case Prop_Ltl:
        if (!opt_ignore_ltlspec(d_opts)) check(prop);
        break;
      default:
        StreamMgr_print_error(d_streams, "Error: only LTL, PSL and INVAR properties can be checked in BMC mode\n");
        fail();
    }
  }

  void bdd_mode()
  {
    const bool coi = opt_cone_of_influence(d_opts);
    // Only the tool's driver under the cone of influence skips this command; the totality check
    // and the reachable states below refuse the cone of influence before they ask for the machine.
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
      PropDb_ptr db = PROP_DB(TamrixEnv_get_value(d_env, ENV_PROP_DB));
      if (db == nullptr) unavailable("the property database");
      // Each kind has its own ignore option, and the calls fix the order in which results appear:
      // CTL, COMPUTE, LTL, PSL, INVAR.
      if (!opt_ignore_spec(d_opts)) PropDb_verify_all_type(db, Prop_Ctl);
      if (!opt_ignore_compute(d_opts)) PropDb_verify_all_type(db, Prop_Compute);
      if (!opt_ignore_ltlspec(d_opts)) PropDb_verify_all_type(db, Prop_Ltl);
      if (!opt_ignore_pslspec(d_opts)) PropDb_verify_all_type(db, Prop_Psl);
      if (!opt_ignore_invar(d_opts)) PropDb_verify_all_type(db, Prop_Invar);
    }
    else {
      char line[64];
      // Unlike in BMC mode, the index is not range-checked here but handed to the command, whose
      // failure ends the run. The line needs at most 29 characters and the terminator.
      const int chars = std::snprintf(line, sizeof(line), "check_property -n %d", prop_no);
      SNPRINTF_CHECK(chars, sizeof(line));
      command(line);
    }

    if (opt_verbose_level_gt(d_opts, 0)) command("print_usage");

    // Reordering comes after the properties have been checked, and write_order runs last so that
    // it records the order that results.
    if (opt_reorder(d_opts)) {
      StreamMgr_print_output(d_streams, "\n========= starting reordering ============\n");
      dd_reorder(DD_MGR(TamrixEnv_get_value(d_env, ENV_DD_MGR)), get_reorder_method(d_opts), 10);
      StreamMgr_print_output(d_streams, "\n========= after reordering ============\n");
      if (opt_verbose_level_gt(d_opts, 0)) command("print_usage");
      command("write_order");
    }

    // These statistics come last and need the machine from build_model; with the cone of influence
    // on, the run ends with status 1 instead, after the properties have been checked.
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
  // A reference, not a copy: the flavour passed to the constructor must stay alive as long as this
  // object.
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
