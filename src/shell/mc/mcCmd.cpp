// The BDD model-checking commands: the selection of properties, the build
// state each check needs, the output redirection and the recovery from
// errors raised while checking.
#include "shell/mc/mcCmd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/fsm/machines.h"
#include "core/mc/mcEntry.h"
#include "core/mc/mcInvar.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

// Each command here reads its switches, makes sure the model has reached the build stage the check
// needs, redirects the output and then hands the property to a checker. The switches shared by the
// property commands are stored in an McCmdSelection, where an index of -1 means no single property
// was picked. CTL and COMPUTE commands run through one common path, while the PSL and invariant
// commands share only the selection switches and finish in their own checker. Results are 0 or 1
// except where a checker's own result is passed on. The switch scanner keeps its position in
// globals, so it is reset before each scan.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
FILE *errfile_of(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }
PropDb_ptr db_of(TamrixEnv_ptr env) { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }

// The text goes through "%s", so a percent sign in a message is printed as it stands and is not
// taken as a format directive.
void err(TamrixEnv_ptr env, const char *text) { StreamMgr_print_error(streams_of(env), "%s", text); }

const char kH[] = "   -h \t\t\tPrints the command usage.\n";
// kMEnv and kMShell differ only in wording, and each must be followed by kMEnd, which completes
// the sentence.
const char kMEnv[] = "   -m \t\t\tPipes output through the program specified\n"
                     "      \t\t\tby the \"PAGER\" environment variable if defined,\n";
const char kMShell[] = "   -m \t\t\tPipes output through the program specified by\n"
                       "      \t\t\tthe \"PAGER\" shell variable if defined,\n";
const char kMEnd[] = "      \t\t\telse through the UNIX command \"more\".\n";
const char kO[] = "   -o file\t\tWrites the generated output to \"file\".\n";
// One text serves both check_compute and compute, so a change here shows in the help of both
// commands.
const char kC[] = "   -n number\t\tConsiders only the compute expression with the given index number.\n"
                  "   -p \"compute-expr\"\tComputes the given expression.\n"
                  "   -P name\t\tConsiders only the compute expression with the given name.\n";

// The usage printers return 1 so that a caller can refuse a command line with a single "return
// usage(env)". Asking for -h therefore also gives result 1.
int UsageCheckCtlSpec(TamrixEnv_ptr env)
{
  err(env, "usage: check_ctlspec [-h] [-m | -o file] [-n number | -p \"ctl-expr\" | -P \"name\"]\n");
  err(env, kH);
  err(env, kMEnv);
  err(env, kMEnd);
  err(env, kO);
  err(env, "   -n number\t\tChecks only the SPEC with the given index number.\n");
  err(env, "   -p \"ctl-expr\"\tChecks only the given CTL formula.\n");
  err(env, "   -P \"name\"\t\tChecks only the SPEC with the given name\n");
  return 1;
}

int UsageCheckPslSpec(TamrixEnv_ptr env)
{
  err(env, "usage: check_pslspec [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n");
  err(env, kH);
  err(env, kMEnv);
  err(env, kMEnd);
  err(env, kO);
  err(env, "   -n number\t\tChecks only the PSLSPEC with the given index number.\n");
  err(env, "   -p \"psl-expr\"\tChecks only the given PSL formula.\n");
  err(env, "   -P \"name\"\t\tChecks only the PSLSPEC with the given name.\n");
  return 1;
}

int UsageCheckCompute(TamrixEnv_ptr env)
{
  err(env, "usage: check_compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P \"name\"]\n");
  err(env, kH);
  err(env, kMShell);
  err(env, kMEnd);
  err(env, kO);
  err(env, kC);
  return 1;
}

int UsageCompute(TamrixEnv_ptr env)
{
  err(env, "usage: compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P \"name\"]\n");
  err(env, kH);
  err(env, kMShell);
  err(env, kMEnd);
  err(env, kO);
  err(env, kC);
  return 1;
}

int UsageCheckInvar(TamrixEnv_ptr env)
{
  err(env, "usage: check_invar [-h] [-m| -o file] [-s strategy] [-e heuristic] [-t number] [-k number] [-j heuristic] "
           "[-n number | -p \"invar-expr\" | -P \"name\"]\n");
  err(env, kH);
  err(env, "   -s \t\t\tForce the analysis strategy (Overrides options). Possible values are {'forward', 'backward', "
           "'forward-backward', 'bdd-bmc'}\n");
  err(env, "   -e \t\t\tForce the heuristic in case of forward-backward strategy (Overrides options). Possible values "
           "are {'zigzag', 'smallest'}\n");
  err(env, "   -t \t\t\tWhen using the mixed BDD and BMC approach specify the heuristic threshold\n");
  err(env, "   -k \t\t\tWhen using the mixed BDD and BMC approach specify the BMC max k\n");
  err(env, "   -j \t\t\tSpecify the heuristic used to switch from BDD to BMC. Possible values are {'steps', 'size'}\n");
  err(env, kMShell);
  err(env, kMEnd);
  err(env, kO);
  err(env, "   -n number\t\tchecks only the INVARSPEC with the given index number.\n");
  err(env, "   -p \"invar-expr\"\tchecks only the given invariant formula.\n");
  err(env, "   -P \"name\"\t\tchecks only the INVARSPEC with the given name.\n");
  return 1;
}

int UsageLanguageEmptiness(TamrixEnv_ptr env)
{
  err(env, "usage: language_emptyness [-h] [-v] [-a]\n");
  err(env, "   -h \t\tPrints the command usage.\n");
  err(env, "   -v \t\tPrints some information on the list of initial fair states.\n");
  err(env, "   -a \t\tChecks all initial states for being fair states.\n");
  err(env, "      \t\tOtherwise checks for the existence of at least a fair initial state.\n");
  return 1;
}

// Verifies every property of the type in the order the options ask for.
void verify_all_of_type(TamrixEnv_ptr env, Prop_Type type)
{
  PropDb_verify_all_type_wrapper(db_of(env), type);
}

// Selects (adding a -p formula as a property of the type), then checks
// under an error context: check_ctlspec, check_compute and compute.
int check_selected(TamrixEnv_ptr env, const McCmdSelection &sel, Prop_Type type)
{
  // Three cases meet in index: a -p formula gets the index of its newly added property, -n and -P
  // bring their own, and -1 stands for every property of the type.
  PropDb_ptr db = db_of(env);
  int index = sel.index;
  // Only an index from -n or -P needs the type test in the other branch, because a formula is
  // added with the requested type. Naming an LTL property by number in check_ctlspec, for
  // instance, ends in that test with result 1.
  if (sel.have_formula) {
    index = PropDb_prop_parse_and_add(db, SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)), sel.formula.c_str(),
                                      type, nullptr);
    if (index == -1) return 1;
  }
  else if (index != -1 && Prop_check_type(PropDb_get_prop_at_index(db, index), type) != 0)
    return 1;
  // An error raised inside the lambda comes back as false and becomes result 1. What the
  // verification finds is not read here, so 0 means that the check ran to its end, not that the
  // property holds.
  const bool ok = ErrorMgr_protect(errmgr_of(env), [&] {
    if (index != -1) PropDb_verify_prop_at_index(db, index);
    else verify_all_of_type(env, type);
  });
  return ok ? 0 : 1;
}

// Parses one command line of a checking command with only the selection
// switches; 0 when the line is accepted.
int parse_selection(TamrixEnv_ptr env, int argc, char **argv, McCmdSelection &sel, int (*usage)(TamrixEnv_ptr))
{
  // util_optind and util_optarg are shared by all commands. Without the reset the scan would go on
  // from where the previous command stopped.
  util_getopt_reset();
  int c;
  // A colon after a letter means that the switch takes an argument, which is then found in
  // util_optarg.
  while ((c = util_getopt(argc, argv, "hmo:n:p:P:")) != EOF) {
    switch (mc_cmd_selection_switch(env, sel, c)) {
      case MC_CMD_SWITCH_TAKEN: break;
      case MC_CMD_SWITCH_FAILED: return 1;
      default: return usage(env);
    }
  }
  // Words left after the switches are refused. For "check_ctlspec -n 3 foo" argc is 4 while
  // util_optind stops at 3, so the usage is printed.
  if (argc != util_optind) return usage(env);
  return 0;
}

// The order matters: the line is parsed first, so -h and usage errors work without a built model,
// and the redirection starts only once the model test has passed. The file name given to out
// points into sel.file, so sel is declared first and outlives out. The object out stays in scope
// until the check has returned.
int mc_cmd_check_type(TamrixEnv_ptr env, int argc, char **argv, int (*usage)(TamrixEnv_ptr), Prop_Type type)
{
  McCmdSelection sel;
  if (parse_selection(env, argc, argv, sel, usage) != 0) return 1;
  if (Compile_check_if_model_was_built(env, errfile_of(env), false) != 0) return 1;
  UtilsCmdOutput out(env, sel.output_file(), sel.pager);
  if (out.redirect() != 0) return 1;
  return check_selected(env, sel, type);
}

// check_compute and compute differ only in the usage function they pass, so both select and check
// in the same way.
int mc_cmd_check_compute(TamrixEnv_ptr env, int argc, char **argv, int (*usage)(TamrixEnv_ptr))
{
  return mc_cmd_check_type(env, argc, argv, usage, Prop_Compute);
}

// An int read the way "%d" reads it (leading blanks, a sign, the digits;
// what follows is ignored), refusing values outside the int range.
bool read_int_prefix(const char *text, int *value)
{
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise make a good number look out of range.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // When no digit was read, end still equals text. The comparisons with INT_MIN and INT_MAX matter
  // where long is wider than int, and ERANGE covers values too big for long itself. So "12abc"
  // gives 12, while "abc" is refused, and so is "3000000000" with a 32-bit int. On refusal *value
  // keeps its old content.
  if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// The position in the table is the result, so the order of the names fixes the numbers that
// callers store. The comparison is exact and case-sensitive, and -1 means that the name is
// unknown.
int name_index(const char *name, const char *const *names, int count)
{
  for (int i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return -1;
}

}  // namespace

// Acts on one switch at a time and leaves the reaction to the caller, which prints its own usage
// or returns 1. A command with more switches can test its own first and send the rest here, as
// CommandCheckInvar does.
McCmdSwitch mc_cmd_selection_switch(TamrixEnv_ptr env, McCmdSelection &sel, int c)
{
  switch (c) {
    case 'm':
      // The pager and the output file exclude each other in either order. Repeating -m changes
      // nothing, and a second -o replaces the earlier file name.
      if (sel.to_file) return MC_CMD_SWITCH_USAGE;
      sel.pager = true;
      return MC_CMD_SWITCH_TAKEN;
    case 'o':
      if (sel.pager) return MC_CMD_SWITCH_USAGE;
      sel.file = util_optarg;
      sel.to_file = true;
      StreamMgr_print_output(streams_of(env), "Output to file: %s\n", sel.file.c_str());
      return MC_CMD_SWITCH_TAKEN;
    case 'n': {
      // chosen() makes -n, -P and -p exclude each other and also refuses a repeated one, since the
      // selection can hold just one property.
      if (sel.chosen()) return MC_CMD_SWITCH_USAGE;
      sel.index = PropDb_get_prop_index_from_string(db_of(env), util_optarg);
      // Nothing is printed here, unlike for -P below. MC_CMD_SWITCH_FAILED tells the caller that
      // the message is already out, so the lookup has to give it.
      return sel.index == -1 ? MC_CMD_SWITCH_FAILED : MC_CMD_SWITCH_TAKEN;
    }
    case 'P': {
      if (sel.chosen()) return MC_CMD_SWITCH_USAGE;
      const std::string name = util_optarg;
      sel.index = PropDb_prop_parse_name(db_of(env), name.c_str());
      if (sel.index == -1) {
        StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", name.c_str());
        return MC_CMD_SWITCH_FAILED;
      }
      return MC_CMD_SWITCH_TAKEN;
    }
    case 'p':
      if (sel.chosen()) return MC_CMD_SWITCH_USAGE;
      // The formula is only stored here. It is parsed and added after the whole line has been
      // accepted and the build test has passed, so a refused line adds no property.
      sel.formula = util_optarg;
      sel.have_formula = true;
      return MC_CMD_SWITCH_TAKEN;
    // A question mark is what the scanner returns for an unknown switch or a missing argument.
    case 'h':
    case '?': return MC_CMD_SWITCH_USAGE;
    default: return MC_CMD_SWITCH_OTHER;
  }
}

int CommandCheckCtlSpec(TamrixEnv_ptr env, int argc, char **argv)
{
  return mc_cmd_check_type(env, argc, argv, UsageCheckCtlSpec, Prop_Ctl);
}

int CommandCheckCompute(TamrixEnv_ptr env, int argc, char **argv)
{
  return mc_cmd_check_compute(env, argc, argv, UsageCheckCompute);
}

int CommandCompute(TamrixEnv_ptr env, int argc, char **argv)
{
  // The result is kept so that the deprecation warning can follow the output of the check. The
  // warning also appears after a usage error or a failed check, and it does not change the result.
  const int res = mc_cmd_check_compute(env, argc, argv, UsageCompute);
  err(env, "\nWarning: command 'compute' is deprecated, use 'check_compute' instead.\n");
  return res;
}

int CommandCheckPslSpec(TamrixEnv_ptr env, int argc, char **argv)
{
  McCmdSelection sel;
  if (parse_selection(env, argc, argv, sel, UsageCheckPslSpec) != 0) return 1;
  // This command asks for the built encoding, where the CTL and COMPUTE commands ask for the built
  // model.
  if (Compile_check_if_encoding_was_built(env, errfile_of(env)) != 0) return 1;
  UtilsCmdOutput out(env, sel.output_file(), sel.pager);
  if (out.redirect() != 0) return 1;
  int index = sel.index;
  if (sel.have_formula) {
    index = PropDb_prop_parse_and_add(db_of(env), SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)),
                                      sel.formula.c_str(), Prop_Psl, nullptr);
    if (index == -1) return 1;
  }
  // The checker receives -1 when none of -n, -P and -p was given, and its result becomes the
  // result of the command.
  return Mc_check_psl_spec(env, index);
}

int CommandCheckInvar(TamrixEnv_ptr env, int argc, char **argv)
{
  // The positions in these three tables are the values stored in settings: "forward-backward"
  // becomes 2 and "bdd-bmc" becomes 3, which the tests after the loop rely on. Reordering or
  // inserting a name changes what those tests mean and what the checker receives.
  static const char *const strategies[] = {"forward", "backward", "forward-backward", "bdd-bmc"};
  static const char *const fb_heuristics[] = {"zigzag", "smallest"};
  static const char *const bddbmc_heuristics[] = {"steps", "size"};
  McCheckInvarOpts settings;
  // The defaults are filled in before the scan, so a switch overwrites its field and fields
  // without a switch keep the initial value. Calling this after the loop would discard the
  // switches.
  McCheckInvarOpts_init(&settings, env);
  // These flags tell a value typed on this command line from one set by the initialisation, a
  // difference that settings alone cannot show.
  bool s_given = false, e_given = false, j_given = false, t_given = false, k_given = false;
  McCmdSelection sel;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hbt:k:j:e:s:mo:n:p:P:")) != EOF) {
    switch (c) {
      case 's':
        if (s_given) err(env, "You cannot specify -s more than once!\n");
        s_given = true;
        // An unknown name leaves -1 in the field, but the command returns at once, so the checker
        // does not see it.
        settings.strategy = name_index(util_optarg, strategies, 4);
        if (settings.strategy == -1) {
          err(env, "Wrong strategy specified; you must choose between {'forward', 'backward', 'forward-backward', "
                   "'bdd-bmc'}.\n");
          return 1;
        }
        break;
      case 'e':
        if (e_given) err(env, "You cannot specify -e more than once!\n");
        e_given = true;
        settings.fb_heuristic = name_index(util_optarg, fb_heuristics, 2);
        if (settings.fb_heuristic == -1) {
          err(env, "Wrong heuristic specified; you must choose between {'zigzag', 'smallest'}.\n");
          return 1;
        }
        break;
      case 'j':
        if (j_given) err(env, "You cannot specify -j more than once!\n");
        j_given = true;
        settings.bddbmc_heuristic = name_index(util_optarg, bddbmc_heuristics, 2);
        if (settings.bddbmc_heuristic == -1) {
          err(env, "Wrong heuristic specified; you must choose between {'steps', 'size'}.\n");
          return 1;
        }
        break;
      case 'k':
        if (k_given) err(env, "You cannot specify -k more than once!\n");
        k_given = true;
        // Only the leading number counts, so "-k 10x" sets 10. The sign is not tested here.
        if (!read_int_prefix(util_optarg, &settings.bmc_length)) {
          err(env, "You must specify a valid integer number as BMC k\n");
          return 1;
        }
        break;
      case 't':
        if (t_given) err(env, "You cannot specify -t more than once!\n");
        t_given = true;
        if (!read_int_prefix(util_optarg, &settings.bddbmc_threshold)) {
          err(env, "You must specify a valid number as threshold\n");
          return 1;
        }
        break;
      // Switches that belong to this command alone are handled above, and the rest go to the
      // shared selection code.
      default:
        switch (mc_cmd_selection_switch(env, sel, c)) {
          case MC_CMD_SWITCH_TAKEN: break;
          case MC_CMD_SWITCH_FAILED: return 1;
          default: return UsageCheckInvar(env);  // -b, -h and the rest
        }
    }
  }
  if (argc != util_optind) return UsageCheckInvar(env);
  FILE *errfile = errfile_of(env);
  if (Compile_check_if_model_was_built(env, errfile, false) != 0) return 1;
  // The strategy may come from the initialisation as well as from -s, so this tests the stored
  // value and not s_given. The BMC model is asked for in addition to the BDD model, and only for
  // this strategy.
  if (settings.strategy == MC_INVAR_BDD_BMC && Bmc_check_if_model_was_built(env, errfile, false) != 0) return 1;

  // The -e heuristic is tested against the strategy in force, whether or not -s was given. The
  // three tests after it apply only when -s was given. So "-s forward -k 5" is refused, while "-k
  // 5" alone passes even if the initial strategy is forward.
  if (e_given && settings.strategy != 2 && settings.strategy != 3) {
    err(env, "Unable to use an heuristic without forward-backward or bdd-bmc strategy.\n");
    return 1;
  }
  if (j_given && s_given && settings.strategy != 3) {
    err(env, "Unable to use an heuristic for bdd-bmc while not in bdd-bmc strategy!\n");
    return 1;
  }
  if (t_given && s_given && settings.strategy != 3) {
    err(env, "Unable to use an heuristic threshold for bdd-bmc while not in bdd-bmc strategy!\n");
    return 1;
  }
  if (k_given && s_given && settings.strategy != 3) {
    err(env, "Unable to set BMC k while not in bdd-bmc strategy!\n");
    return 1;
  }

  // Redirection waits until each combination of switches has been accepted, so the refusals above
  // go out without it.
  UtilsCmdOutput out(env, sel.output_file(), sel.pager);
  if (out.redirect() != 0) return 1;
  PropDb_ptr db = db_of(env);
  // The pointer stays null when no property was selected, and that is what Mc_check_invar receives
  // in this case.
  Prop_ptr prop = nullptr;
  if (sel.have_formula) {
    const int index = PropDb_prop_parse_and_add(db, SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)),
                                                sel.formula.c_str(), Prop_Invar, nullptr);
    if (index == -1) return 1;
    prop = PropDb_get_prop_at_index(db, index);
  }
  else if (sel.index != -1) {
    prop = PropDb_get_prop_at_index(db, sel.index);
    // Only a property picked by -n or -P needs this test, since a -p formula was added as
    // Prop_Invar.
    if (Prop_check_type(prop, Prop_Invar) != 0) return 1;
  }
  return Mc_check_invar(env, prop, &settings);
}

int CommandLanguageEmptiness(TamrixEnv_ptr env, int argc, char **argv)
{
  bool all = false, verbose = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hva")) != EOF) {
    switch (c) {
      case 'a': all = true; break;
      case 'v': verbose = true; break;
      default: return UsageLanguageEmptiness(env);
    }
  }
  if (Compile_check_if_model_was_built(env, errfile_of(env), true) != 0) return 1;
  // This refusal applies to -a alone: with the same algorithm selected, the command still runs
  // without -a.
  if (all && get_oreg_justice_emptiness_bdd_algorithm(opts_of(env)) == 1) {
    err(env, "Forward Emerson-Lei cannot be used to check whether all initial states are fair.\n");
    return 1;
  }
  StreamMgr_ptr s = streams_of(env);
  // Builds a line of 70 hash characters, printed before and after the report to frame it.
  const std::string rule(70, '#');
  StreamMgr_print_output(s, "%s\n", rule.c_str());
  Mc_CheckLanguageEmptiness(env, BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)), all, verbose);
  StreamMgr_print_output(s, "%s\n", rule.c_str());
  // The finding is only printed. The result is 0 whether or not a fair initial state exists, and 1
  // is kept for refusals.
  return 0;
}

// A command added here also needs its name in the table of Mc_End, or it stays registered after
// the package ends.
void Mc_Init(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "check_ctlspec", CommandCheckCtlSpec, 0, true);
  Cmd_CommandAdd(env, "check_invar", CommandCheckInvar, 0, true);
  Cmd_CommandAdd(env, "check_compute", CommandCheckCompute, 0, true);
  Cmd_CommandAdd(env, "check_pslspec", CommandCheckPslSpec, 0, true);
  Cmd_CommandAdd(env, "_language_emptyness", CommandLanguageEmptiness, 0, true);
  Cmd_CommandAdd(env, "compute", CommandCompute, 0, true);
}

void Mc_End(TamrixEnv_ptr env)
{
  // These names must match those registered by Mc_Init exactly, since a name that cannot be
  // removed is reported as an internal error.
  static const char *const names[] = {"check_ctlspec",       "check_invar", "check_compute", "check_pslspec",
                                      "_language_emptyness", "compute"};
  for (const char *name : names) {
    if (!Cmd_CommandRemove(env, name))
      ErrorMgr_internal_error(errmgr_of(env), "Error while deinitializing commands in MC\n");
  }
}
