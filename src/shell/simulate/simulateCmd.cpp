// The simulator's commands: switches, the build-state check and the labels
// typed by the user, over the simulation operations of core/simulate.
#include "shell/simulate/simulateCmd.h"

#include <cstdlib>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/dd/dd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/simulate/simulate.h"
#include "core/trace/TraceLabel.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/trace.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// The four lookups below fetch shared objects that the environment holds. The commands only borrow
// them, so nothing in this file destroys one.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
TraceMgr_ptr traces_of(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
BddEnc_ptr enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }

// Turns the check's status code, where 0 means the model is built, into a bool. The check is given
// the error stream, and the commands that call this return 1 on false without printing anything
// more.
bool model_built(TamrixEnv_ptr env)
{
  return Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams_of(env)), true) == 0;
}

// A step count: a whole non-negative integer, else the invalid-number
// error.
bool read_steps(TamrixEnv_ptr env, const char *text, int *steps)
{
  int value = 0;
  // Zero is a valid count, so "0" and "12" pass, while "-3" converts and is then rejected by the
  // sign test. *steps is written only after both tests, so a failed call leaves the caller's count
  // as it was.
  if (util_str2int(text, &value) != 0 || value < 0) {
    ErrorMgr_error_invalid_number(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), text);
    return false;
  }
  *steps = value;
  return true;
}

// The constraint BDD, released on every way out.
struct Constraint {
  // Has to be set when the struct is created, because the destructor passes it to bdd_free along
  // with the BDD.
  DDMgr_ptr dd;
  // Stays null until a BDD has been obtained, so a return before that point, or after a failed
  // parse, frees nothing. The struct owns one reference; a copy of it would release the same
  // reference a second time.
  bdd_ptr bdd = nullptr;
  ~Constraint()
  {
    if (bdd != nullptr) bdd_free(dd, bdd);
  }
};

// Returns 1 so that a command can print the help and fail in a single return statement. The -h
// switch takes the same path, so asking for help also yields 1. The other usage functions here
// work the same way.
int UsageSimulate(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(
      s, "usage: simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -p \t\tPrints current generated trace (only changed variables).\n");
  StreamMgr_print_error(s, "  -v \t\tVerbosely prints current generated trace (all variables).\n");
  StreamMgr_print_error(s, "  -r \t\tSets picking mode to random (default is deterministic).\n");
  StreamMgr_print_error(s, "  -i \t\tEnters simulation's interactive mode.\n");
  StreamMgr_print_error(s, "  -a \t\tDisplays all the state variables (changed and unchanged)\n");
  StreamMgr_print_error(s, "     \t\tin every step of an interactive session.\n");
  StreamMgr_print_error(s, "     \t\tIt works only together with -i option.\n");
  StreamMgr_print_error(s, "  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n");
  StreamMgr_print_error(s, "  -t \"constr\"\tSets constraint (next expression) for the next steps.\n");
  StreamMgr_print_error(s, "  -k <length> \tSpecifies the simulation length\n\t\tto be used when generating the "
                           "simulated problem.\n");
  return 1;
}

int UsagePickState(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -v \t\tVerbosely prints picked state.\n");
  StreamMgr_print_error(s, "  -r \t\tRandomly picks a state from the set of the initial states\n");
  StreamMgr_print_error(s, "     \t\t(otherwise choice is deterministic).\n");
  StreamMgr_print_error(s, "  -i \t\tLets the user interactively pick a state from\n");
  StreamMgr_print_error(s, "     \t\tthe set of initial ones.\n");
  StreamMgr_print_error(s, "  -a \t\tDisplays all the state variables (changed and\n");
  StreamMgr_print_error(s, "   \t\tunchanged) in an interactive session.\n");
  StreamMgr_print_error(s, "   \t\tIt works only together with -i option.\n");
  StreamMgr_print_error(s, "  -c \"constr\"   Sets constraints for the initial set of states.\n");
  StreamMgr_print_error(s, "  -s state\tPicks state from trace.state label.\n");
  return 1;
}

int usage_goto_state(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: goto_state [-h] state\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   state \tSets current state to \"state\".\n");
  return 1;
}

int usage_print_current_state(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: print_current_state [-h] [-v]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -v \t\tPrints the value of each state variable in the current state.\n");
  return 1;
}

}  // namespace

// Parses the switches before looking at the model, then gives Simulate_pick_state one of three
// starting points: a trace label, a constraint BDD, or neither. An absent label is passed as
// TRACE_LABEL_INVALID and an absent constraint as a null BDD.
int CommandPickState(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  Simulation_Mode mode = Deterministic;
  bool mode_given = false, display_all = false, verbose = false;
  std::string constraint, label_text;
  bool has_constraint = false, has_label = false;
  // The option parser keeps its position in globals (util_optind, util_optarg) that outlive a
  // command, so each command has to reset it before its first util_getopt call.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hriavc:s:")) != EOF) {
    switch (c) {
      case 'r':
      case 'i':
        // Both mode switches share one flag, so a second one is a usage error even if it repeats
        // the first: "-r -r" fails just as "-r -i" does.
        if (mode_given) return UsagePickState(env);
        mode_given = true;
        mode = c == 'r' ? Random : Interactive;
        break;
      case 'a': display_all = true; break;
      case 'v': verbose = true; break;
      case 'c':
        // Copied into a string because util_optarg is overwritten when a later switch takes an
        // argument. If -c is repeated, the last text wins.
        constraint = util_optarg;
        has_constraint = true;
        break;
      case 's':
        label_text = util_optarg;
        has_label = true;
        break;
      default: return UsagePickState(env);
    }
  }
  // Tested after the loop so that "-a -i" and "-i -a" are equally valid. Leftover words are
  // refused too, since this command takes switches only.
  if ((display_all && mode != Interactive) || util_optind != argc) return UsagePickState(env);
  if (!model_built(env)) return 1;
  if (has_constraint && has_label) {
    StreamMgr_print_error(streams, "Options -c and -s cannot be used at the same time\n");
    return 1;
  }
  if (has_label) {
    TraceLabel label = TraceLabel_create_from_string(nodes_of(env), label_text.c_str());
    // The text must first parse as a label and then name a state the trace manager knows. The
    // short circuit keeps a label that did not parse away from the second test.
    if (label == TRACE_LABEL_INVALID || !TraceMgr_is_label_valid(traces_of(env), label)) {
      StreamMgr_print_error(streams, "Label \"%s\" is invalid\n", label_text.c_str());
      return 1;
    }
    return Simulate_pick_state(env, label, mode, display_all, verbose, nullptr);
  }
  if (has_constraint) {
    BddEnc_ptr enc = enc_of(env);
    // Created before the BDD exists, so that the reference is covered from the moment it is
    // assigned on the next line.
    Constraint held{BddEnc_get_dd_manager(enc)};
    held.bdd = simulate_get_constraints_from_string(env, constraint.c_str(), enc, false, false);
    if (held.bdd == nullptr) return 1;
    // The call finishes before held is destroyed, so the BDD stays valid throughout the pick and
    // is released here, not by the callee.
    return Simulate_pick_state(env, TRACE_LABEL_INVALID, mode, display_all, verbose, held.bdd);
  }
  return Simulate_pick_state(env, TRACE_LABEL_INVALID, mode, display_all, verbose, nullptr);
}

// Checks run from cheap to costly: switch syntax, step count, built model, current state, and only
// then the constraint text. The simulation therefore starts only with a current state set and a
// usable BDD.
int CommandSimulate(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  // Default length, replaced by -k or by the bare step argument when one is given.
  int steps = get_default_simulation_steps(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)));
  Simulation_Mode mode = Deterministic;
  bool display_all = false, print = false, changes_only = true;
  bool printing_given = false, random_given = false, interactive_given = false;
  bool k_given = false, has_constraint = false, is_state_constraint = true;
  std::string constraint;
  char printing_switch = '\0';
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "t:c:hpvriak:")) != EOF) {
    switch (c) {
      case 'p':
      case 'v':
        // Repeating the same switch is harmless, but mixing them is not: "-p -p" passes and "-p
        // -v" is a usage error.
        if (printing_given && printing_switch != c) return UsageSimulate(env);
        printing_given = true;
        printing_switch = static_cast<char>(c);
        print = true;
        changes_only = c == 'p';
        break;
      case 'r':
        // Unlike in pick_state, a mode may be repeated here; only the combination of -r and -i is
        // refused, whichever comes first.
        if (interactive_given) return UsageSimulate(env);
        random_given = true;
        mode = Random;
        break;
      case 'i':
        if (random_given) return UsageSimulate(env);
        interactive_given = true;
        mode = Interactive;
        break;
      case 'a': display_all = true; break;
      case 'c':
      case 't':
        // One flag covers both kinds, so "-c x -t y" is refused, as is a second -c.
        if (has_constraint) return UsageSimulate(env);
        has_constraint = true;
        is_state_constraint = c == 'c';
        constraint = util_optarg;
        break;
      case 'k':
        if (k_given) {
          StreamMgr_print_error(streams, "Option -k cannot be specified more than once.\n");
          return 1;
        }
        k_given = true;
        if (!read_steps(env, util_optarg, &steps)) return 1;
        break;
      default: return UsageSimulate(env);
    }
  }
  if (display_all && mode != Interactive) return UsageSimulate(env);
  // util_optind is now the index of the first word that is not a switch. For "simulate 5", argc is
  // 2 and util_optind is 1, so one word is left and it is read as the step count.
  if (argc - util_optind == 1) {
    // The step count of the older syntax.
    StreamMgr_print_error(streams, "*** Warning: Parameter \"steps\" is deprecated. Use option \"-k\" instead\n");
    if (k_given) {
      StreamMgr_print_error(streams, "Error: Parameter \"steps\" conflicts with option -k\n");
      return 1;
    }
    if (!read_steps(env, argv[util_optind], &steps)) return 1;
  }
  else if (argc - util_optind > 1) {
    return UsageSimulate(env);
  }
  if (!model_built(env)) return 1;
  if (!TamrixEnv_has_value(env, ENV_SIMULATE_STATE)) {
    StreamMgr_print_error(streams, "No current state set. Use the \"pick_state\" command.\n");
    return 1;
  }
  BddEnc_ptr enc = enc_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  Constraint held{dd};
  if (has_constraint) {
    // The fourth argument is true only for -t, whose expression may refer to next values; for -c
    // it is false.
    held.bdd = simulate_get_constraints_from_string(env, constraint.c_str(), enc, !is_state_constraint, true);
    if (held.bdd == nullptr) return 1;
  }
  else {
    // With no constraint given, the constant true stands in, so the simulation gets a real BDD on
    // either path. It is released by held in the same way as a parsed one, and is_state_constraint
    // keeps its initial true.
    held.bdd = bdd_true(dd);
  }
  return Simulate_simulate(env, is_state_constraint, mode, steps, display_all, print, changes_only, held.bdd);
}

int CommandGotoState(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  util_getopt_reset();
  // The only switch is -h, so anything the parser returns other than EOF leads to the usage text,
  // as does a missing label.
  if (util_getopt(argc, argv, "h") != EOF || argc == util_optind) return usage_goto_state(env);
  if (!model_built(env)) return 1;
  TraceLabel label = TraceLabel_create_from_string(nodes_of(env), argv[util_optind]);
  if (label == TRACE_LABEL_INVALID) {
    StreamMgr_print_error(streams, "Parsing error: expected \"goto_state <trace_number>.<state_number>\".\n");
    return 1;
  }
  if (!TraceMgr_is_label_valid(traces_of(env), label)) {
    // The parsed label counts traces and states from 0 while users count from 1, so both numbers
    // are raised by one: an internal 0.2 is shown as 1.3.
    StreamMgr_print_error(streams, "The label %d.%d is invalid.\n", TraceLabel_get_trace(label) + 1,
                          TraceLabel_get_state(label) + 1);
    return 1;
  }
  return Simulate_goto_state(env, label);
}

int CommandPrintCurrentState(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  bool verbose = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hv")) != EOF) {
    if (c != 'v') return usage_print_current_state(env);
    verbose = true;
  }
  if (util_optind != argc) return usage_print_current_state(env);
  // Whether a current state exists decides the outcome, with no check of the build state. Without
  // one, the hint depends on the trace manager: pick_state if it holds no trace, goto_state if
  // there are traces to choose from. Both hints end in a return of 1.
  if (TamrixEnv_has_value(env, ENV_SIMULATE_STATE)) return Simulate_print_current_state(env, !verbose);
  if (TraceMgr_get_size(traces_of(env)) == 0) {
    StreamMgr_print_output(streams, "There is no trace actually stored in the system.\n");
    StreamMgr_print_output(streams, "Use \"pick_state\" to define the current state.\n");
  }
  else {
    StreamMgr_print_output(streams, "The current state has not yet been defined.\n");
    StreamMgr_print_output(streams, "Use \"goto_state\" to define the current state.\n");
  }
  return 1;
}

void Simulate_Cmd_init(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "simulate", CommandSimulate, 0, true);
  Cmd_CommandAdd(env, "pick_state", CommandPickState, 0, true);
  Cmd_CommandAdd(env, "goto_state", CommandGotoState, 0, true);
  Cmd_CommandAdd(env, "print_current_state", CommandPrintCurrentState, 0, true);
}

void Simulate_Cmd_quit(TamrixEnv_ptr env)
{
  // Names must match those registered in Simulate_Cmd_init; a command added there needs its entry
  // here to be removed again.
  for (const char *name : {"simulate", "pick_state", "goto_state", "print_current_state"}) {
    if (!Cmd_CommandRemove(env, name)) break;
  }
}
