// The SAT simulation commands (bmc_pick_state, bmc_simulate,
// bmc_inc_simulate, bmc_simulate_check_feasible_constraints) and the hidden
// tableau self-test _bmc_test_tableau.
#include "shell/bmc/bmcCmdSim.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/be/be.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcSimulate.h"
#include "core/bmc/bmcTest.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/trace/TraceLabel.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Olist.h"
#include "core/wff/w2w.h"
#include "core/enc/compileBEval.h"
#include "shell/bmc/bmcCmdInt.h"

using namespace bmc_cmd;

namespace {

// Drives SAT based simulation from the command line: one command picks a starting state, the next
// ones extend the current trace or test constraints from it, so the pick has to come first. That
// trace is the state the commands share; it is held outside this code and reached through the
// environment. The two simulation commands read their switches with read_sim_switches and build
// their constraint with sim_constraint, then map the core's result to an exit code. The tableau
// self-test stands apart: it needs no trace and takes its bound and loopback from the options.
BeEnc_ptr be_enc_of(TamrixEnv_ptr env) { return BE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER)); }
BddEnc_ptr bdd_enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
BeFsm_ptr be_fsm_of(TamrixEnv_ptr env) { return BE_FSM(TamrixEnv_get_value(env, ENV_BE_FSM)); }
// The neutral constraint: passing it restricts nothing, so callers need no special case when the
// user gave none.
be_ptr truth(TamrixEnv_ptr env) { return Be_Truth(BeEnc_get_be_manager(be_enc_of(env))); }

// The bars in the first line are enforced by the command: -r with -i, -c with -s, and -a without
// -i all bring this text back.
int UsageBmcPickState(TamrixEnv_ptr env)
{
  return usage(env, {"usage: bmc_pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n",
                     "  -h \t\tPrints the command usage.\n", "  -v \t\tVerbosely prints picked state.\n",
                     "  -r \t\tRandomly picks a state from the set of the initial states\n",
                     "     \t\t(otherwise choice is deterministic).\n",
                     "  -c \"constr\"   Sets constraints for the initial set of states.\n",
                     "  -s state\tPicks state from trace.state label.\n",
                     "  -i \t\tEnters simulation's interactive mode.\n",
                     "  -a \t\tDisplays all the state variables (changed and unchanged)\n",
                     "     \t\tin the interactive session.\n", "     \t\tIt works only together with -i option.\n"});
}

// Shared by the two simulation commands, whose switches are read by the same function, so their
// wording cannot drift apart.
#define SIM_LINE_P "  -p \t\tPrints current generated trace (only changed variables).\n"
#define SIM_LINE_V "  -v \t\tVerbosely prints current generated trace (all variables).\n"
#define SIM_LINE_R "  -r \t\tSets picking mode to random (default is deterministic).\n"
#define SIM_LINE_C "  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n"
#define SIM_LINE_T "  -t \"constr\"\tSets constraint (next expression) for the next steps.\n"
#define SIM_LINE_K "  -k <length> \tSpecifies the simulation length\n\t\tto be used when generating the simulated problem.\n"

int UsageBmcSimulate(TamrixEnv_ptr env)
{
  return usage(env, {"usage: bmc_simulate [-h] [-p | -v] [-r] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n",
                     "  -h \t\tPrints the command usage.\n", SIM_LINE_P, SIM_LINE_V, SIM_LINE_R, SIM_LINE_C,
                     SIM_LINE_T, SIM_LINE_K});
}

int UsageBmcIncSimulate(TamrixEnv_ptr env)
{
  return usage(env, {"usage: bmc_inc_simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t \"constr\"]] "
                     "[-k steps]\n",
                     "  -h \t\tPrints the command usage.\n", SIM_LINE_P, SIM_LINE_V, SIM_LINE_R,
                     "  -i \t\tEnters simulation's interactive mode.\n",
                     "  -a \t\tDisplays all the state variables (changed and unchanged)\n",
                     "     \t\tin every step of an interactive session.\n",
                     "     \t\tIt works only together with -i option.\n", SIM_LINE_C, SIM_LINE_T, SIM_LINE_K});
}

// The order matters because the constraints are appended to a list as they are read and passed on
// in that order.
int UsageBmcCheckFeasibleConstraints(TamrixEnv_ptr env)
{
  return usage(env, {"usage: bmc_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c ...]\n",
                     "  -h \t\t Prints the command usage.\n", "  -q \t\t Prints the output in compact form.\n",
                     "  -c next_expr\t Specify one constraint whose feasability has to be checked\n\t\t (can be "
                     "used multiple times, order is important to read the result)\n"});
}

// The operator letters listed here are the same as in kOps in Bmc_TestTableau; a new operator has
// to be added in both places.
int UsageBmcTestTableau(TamrixEnv_ptr env)
{
  return usage(
      env,
      {"usage: _bmc_test_tableau [-h] | [-n <property_index>] | \n                          [[ -d <max_depth>] [-c "
       "<max_conns>] [-o <operator>] [-p]]\n",
       "  -h \t\t\tPrints the command usage.\n",
       "  -n <prop_idx> \tTest tableau of property represented by the given index\n",
       "  -d <max_depth>\tGenerates a random wff with the given max depth (default value is -1)\n",
       "  -c <max_conns>\tGenerates a random wff with the given max number of connectives\n\t\t\t(default value is "
       "1).\n",
       "  -p \t\t\tGenerate future and past operators\n\t\t\t(only future operators are generated by default).\n",
       "  -o <operator> \tGenerates a random wff based on the specified operator, which will \n\t\t\tbe placed at top "
       "level. Valid values are G | F | U | R | H | O | S | T\n",
       "  -x \t\t\tGenerate two smv files with the same set of random formulas (not tautologies)\n\t\t\t with and "
       "without loop condition, respectively.\n"});
}

void print_invalid_number(TamrixEnv_ptr env, const char *text)
{
  StreamMgr_print_error(streams(env), "Error: string \"%s\" is not valid. An integer was expected.\n", text);
}

// The switches the two simulation commands share.
struct SimSwitches {
  // Overwritten with the default from the options before any switch is read, so the zero is never
  // used as a length.
  int steps = 0;
  std::string constraint;
  // Kept apart from the text, so that an empty constraint still counts as given.
  bool has_constraint = false;
  // True for -c, a simple expression, and false for -t, a next expression. It selects the
  // converter and is also passed on to the simulation.
  bool is_simple = false;
  bool print = false;
  // Means something only when print is set: -p leaves it true, -v makes it false to show all
  // variables.
  bool changes_only = true;
  bool print_given = false;
  bool has_k = false;
  int mode = BMC_SIM_DETERMINISTIC;
  bool display_all = false;
};

// kUsage asks the caller to print its own usage text, which the shared reader can't know. kFail
// means an error message is already out and the caller just returns 1.
enum class SwitchResult { kDone, kUsage, kFail };

// Reads the switches; inc allows -i and -a.
SwitchResult read_sim_switches(TamrixEnv_ptr env, int argc, char **argv, bool inc, SimSwitches &s)
{
  // Set first, so that a later -k replaces the default and not the other way round.
  s.steps = get_default_simulation_steps(opts(env));
  util_getopt_reset();
  int c;
  // Without inc the letters i and a are unknown to the scanner and end in the usage text, so the
  // plain simulation can never become interactive.
  while ((c = util_getopt(argc, argv, inc ? "t:c:hpvrk:ia" : "t:c:hpvrk:")) != EOF) {
    switch (c) {
      case 'c':
      case 't':
        // One flag covers both letters, so -c and -t exclude each other and neither can be
        // repeated.
        if (s.has_constraint) return SwitchResult::kUsage;
        s.constraint = util_optarg;
        s.has_constraint = true;
        s.is_simple = c == 'c';
        break;
      case 'p':
      case 'v':
        // As with the constraint, -p and -v share one flag: -p -v is refused, and so is -p -p.
        if (s.print_given) return SwitchResult::kUsage;
        s.print_given = true;
        s.print = true;
        s.changes_only = c == 'p';
        break;
      case 'r':
        // Together with the test under -i this rejects the pair in either order, while repeating
        // the same mode is harmless: -r -r just sets random twice.
        if (inc && s.mode == BMC_SIM_INTERACTIVE) return SwitchResult::kUsage;
        s.mode = BMC_SIM_RANDOM;
        break;
      case 'i':
        if (s.mode == BMC_SIM_RANDOM) return SwitchResult::kUsage;
        s.mode = BMC_SIM_INTERACTIVE;
        break;
      case 'a': s.display_all = true; break;
      case 'k': {
        if (s.has_k) {
          StreamMgr_print_error(streams(env), "Option -k cannot be specified more than once.\n");
          return SwitchResult::kFail;
        }
        int k = 0;
        // Zero is accepted, so -k 0 asks for a simulation of no steps. A negative number gets the
        // same message as a text that is no integer.
        if (util_str2int(util_optarg, &k) != 0 || k < 0) {
          print_invalid_number(env, util_optarg);
          return SwitchResult::kFail;
        }
        s.steps = k;
        s.has_k = true;
        break;
      }
      default: return SwitchResult::kUsage;
    }
  }
  // Has to wait until the loop is over, because -a may come before the -i it depends on.
  if (inc && s.display_all && s.mode != BMC_SIM_INTERACTIVE) return SwitchResult::kUsage;
  if (util_optind < argc) return SwitchResult::kUsage;
  return SwitchResult::kDone;
}

// The constraint of a simulation command; an error of the conversion ends
// the command through the dispatcher's region.
be_ptr sim_constraint(TamrixEnv_ptr env, const SimSwitches &s)
{
  // With no -c or -t the steps are left unrestricted. is_simple is false in this case too, so this
  // test must come before the one on it.
  if (!s.has_constraint) return truth(env);
  if (s.is_simple)
    return Bmc_Utils_simple_costraint_from_string(be_enc_of(env), bdd_enc_of(env), s.constraint.c_str(), nullptr);
  return Bmc_Utils_next_costraint_from_string(be_enc_of(env), bdd_enc_of(env), s.constraint.c_str(), nullptr);
}

// Guards the simulation commands, which continue from a trace and have no starting point of their
// own. It prints the error itself, so callers only return.
bool has_current_trace(TamrixEnv_ptr env)
{
  if (bmc_simulate_get_curr_sim_trace(env) != nullptr) return true;
  StreamMgr_print_error(streams(env), "No current state set. Use the \"bmc_pick_state\" command.\n");
  return false;
}

// A whole base-10 integer of int range.
bool whole_int(const char *text, int *value)
{
  // An empty text has to be refused here: strtol would convert nothing, return 0 and leave end on
  // the terminator, which looks like a valid zero.
  if (text == nullptr || *text == '\0') return false;
  // strtol sets errno on overflow but does not clear it on success, so a leftover value would make
  // a good number look bad.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The end test refuses trailing text: for "12x" the conversion stops at the x. The range test
  // matters where long is wider than int, since 3000000000 then converts without an error but does
  // not fit. On failure the target keeps its old value.
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

int Bmc_CommandBmcPickState(TamrixEnv_ptr env, int argc, char **argv)
{
  bool verbose = false;
  bool display_all = false;
  int mode = BMC_SIM_DETERMINISTIC;
  // Catches -r and -i given together as well as either one given twice; the mode alone could not
  // tell a repeated switch from a first one.
  bool mode_given = false;
  std::string constraint;
  bool has_constraint = false;
  std::string label_text;
  bool has_label = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hc:s:vrai")) != EOF) {
    switch (c) {
      case 'v': verbose = true; break;
      case 'r':
      case 'i':
        if (mode_given) return UsageBmcPickState(env);
        mode_given = true;
        mode = c == 'r' ? BMC_SIM_RANDOM : BMC_SIM_INTERACTIVE;
        break;
      case 'a': display_all = true; break;
      case 'c':
        constraint = util_optarg;
        has_constraint = true;
        break;
      case 's':
        label_text = util_optarg;
        has_label = true;
        break;
      default: return UsageBmcPickState(env);
    }
  }
  // Checked after the loop, so that -a -i and -i -a are both accepted.
  if (display_all && mode != BMC_SIM_INTERACTIVE) return UsageBmcPickState(env);
  if (util_optind < argc) return UsageBmcPickState(env);
  if (Bmc_check_if_model_was_built(env, errfile(env), true) != 0) return 1;

  if (has_label) {
    // Reported only once the model is known to be built, and followed by the usage text, unlike
    // the other errors below it.
    if (has_constraint) {
      StreamMgr_print_error(streams(env), "Options -c and -s cannot be used at the same time\n");
      return UsageBmcPickState(env);
    }
    NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    TraceLabel label = TraceLabel_create_from_string(nodes, label_text.c_str());
    TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    // Two different failures share one message: a text that does not parse as a label, and a well
    // formed label the trace manager does not accept.
    if (label == TRACE_LABEL_INVALID || !TraceMgr_is_label_valid(tm, label)) {
      StreamMgr_print_error(streams(env), "Label \"%s\" is invalid\n", label_text.c_str());
      return 1;
    }
    // The label fixes the state, so the constraint passed along is the neutral one.
    return Bmc_Simulate_bmc_pick_state(env, label, truth(env), -1, mode, display_all, verbose);
  }

  be_ptr be_constraint = truth(env);
  if (has_constraint) {
    // Conversion errors are caught here so that the command can show the constraint text and
    // return 1. The simulation commands convert theirs without such a guard.
    const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
      be_constraint =
          Bmc_Utils_simple_costraint_from_string(be_enc_of(env), bdd_enc_of(env), constraint.c_str(), nullptr);
    });
    if (!ok) {
      StreamMgr_print_error(streams(env), "In constraint: %s\n", constraint.c_str());
      StreamMgr_print_error(streams(env), "Parsing error: expected a simple expression.\n");
      return 1;
    }
  }
  // The invalid label stands for no label, and the state is then chosen among those meeting the
  // constraint.
  return Bmc_Simulate_bmc_pick_state(env, TRACE_LABEL_INVALID, be_constraint, -1, mode, display_all, verbose);
}

int Bmc_CommandBmcSimulate(TamrixEnv_ptr env, int argc, char **argv)
{
  SimSwitches s;
  switch (read_sim_switches(env, argc, argv, false, s)) {
    case SwitchResult::kUsage: return UsageBmcSimulate(env);
    case SwitchResult::kFail: return 1;
    case SwitchResult::kDone: break;
  }
  // Has to precede the constraint, whose conversion needs the encoders.
  if (Bmc_check_if_model_was_built(env, errfile(env), true) != 0) return 1;
  if (!has_current_trace(env)) return 1;
  be_ptr constraint = sim_constraint(env, s);
  // A deadlock before the length is an answer (0); a missing solver is not.
  return Bmc_Simulate(env, be_fsm_of(env), bdd_enc_of(env), constraint, s.is_simple, s.steps, s.print,
                      s.changes_only, s.mode) == 0
             ? 0
             : 1;
}

int Bmc_CommandBmcIncSimulate(TamrixEnv_ptr env, int argc, char **argv)
{
  SimSwitches s;
  switch (read_sim_switches(env, argc, argv, true, s)) {
    case SwitchResult::kUsage: return UsageBmcIncSimulate(env);
    case SwitchResult::kFail: return 1;
    case SwitchResult::kDone: break;
  }
  if (Bmc_check_if_model_was_built(env, errfile(env), true) != 0) return 1;
  if (!has_current_trace(env)) return 1;
  // Built only after the trace check, so a command without a starting state fails before any text
  // is converted.
  be_ptr constraint = sim_constraint(env, s);
  TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  // Fewer steps than asked is a deadlock (0); -1 is a failure of the simulation itself.
  return Bmc_StepWiseSimulation(env, be_fsm_of(env), bdd_enc_of(env), tm, s.steps, constraint, s.is_simple, s.print,
                                s.changes_only, s.mode, s.display_all) < 0
             ? 1
             : 0;
}

int Bmc_CommandBmcSimulateCheckFeasibleConstraints(TamrixEnv_ptr env, int argc, char **argv)
{
  // The texts are C strings owned by the list until the entry point takes
  // them; what is left is freed on every way out.
  struct Lists {
    // Only this list is filled here; the other two are passed to the entry point empty.
    Olist_ptr texts = Olist_create();
    Olist_ptr bes = Olist_create();
    Olist_ptr exprs = Olist_create();
    ~Lists()
    {
      while (!Olist_is_empty(texts)) std::free(Olist_delete_first(texts));
      Olist_destroy(texts);
      Olist_destroy(bes);
      Olist_destroy(exprs);
    }
  } lists;
  // The compact output of -q is the absence of the table.
  bool table = true;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hc:q")) != EOF) {
    switch (c) {
      // Each text is copied because util_optarg only refers to the current argument, while the
      // list needs strings it can free later.
      case 'c': Olist_append(lists.texts, util_strsav(util_optarg)); break;
      case 'q': table = false; break;
      default: return UsageBmcCheckFeasibleConstraints(env);
    }
  }
  // Returning here or from the usage case is fine even with texts already collected, since the
  // destructor of lists frees them.
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  if (bmc_simulate_get_curr_sim_trace(env) == nullptr) {
    StreamMgr_print_error(streams(env), "A starting state has to be chosen. Use command 'bmc_pick_state'\n");
    return 1;
  }
  return Bmc_Simulate_bmc_simulate_check_feasible_constraints(env, lists.texts, lists.bes, lists.exprs, table);
}

int Bmc_TestTableau(TamrixEnv_ptr env, int argc, char **argv)
{
  // No switch changes the bound or the loopback of this command; both have to be set through the
  // options beforehand.
  const int k = get_bmc_pb_length(opts(env));
  const int l = Bmc_Utils_RelLoop2AbsLoop(Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts(env)), nullptr), k);
  // The test works on one concrete loopback or none, so the value for all loopbacks is turned away
  // before anything else is looked at.
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    StreamMgr_print_error(streams(env),
                          "Error: the case 'all loops' is not implemented yet.\nPlease set the variable "
                          "'bmc_loopback' to another value.\n\n");
    return 1;
  }
  if (!cmp_struct_get_bmc_setup(cmps)) {
    StreamMgr_print_error(streams(env), "Please call bmc_setup before use this command.\n");
    return 1;
  }
  // A relative loopback beyond the bound would give a meaningless tableau.
  if (Bmc_Utils_Check_k_l(k, l) != BMC_UTILS_OUTCOME_SUCCESS) {
    // The loopback is printed through the converter because it can be a special value with a
    // notation of its own, which %d would show as a bare number.
    char text[16];
    Bmc_Utils_ConvertLoopFromInteger(l, text, sizeof(text));
    StreamMgr_print_error(streams(env), "Error: length=%d and loopback=%s are not compatible.\n", k, text);
    return 1;
  }

  // Remains null unless -n is given, and the test then makes up a random formula from the switches
  // below.
  node_ptr wff = nullptr;
  int op = BMC_TEST_OP_NONE;
  int max_depth = -1;
  int max_conns = 1;
  bool past = false;
  bool cross = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:d:c:po:x")) != EOF) {
    switch (c) {
      case 'n': {
        int index = 0;
        if (!whole_int(util_optarg, &index)) {
          StreamMgr_print_output(streams(env), "Error: \"%s\" is not a valid value (must be integer).\n",
                                 util_optarg);
          return 1;
        }
        const int size = PropDb_get_size(db(env));
        // whole_int lets negative numbers through, so both ends are tested before the lookup. With
        // 3 properties the valid indices are 0 to 2; with an empty database every index is
        // refused.
        if (index < 0 || index >= size) {
          StreamMgr_print_output(streams(env), "Error: \"%s\" is not a valid value, must be in the range [0,%d].\n",
                                 util_optarg, size - 1);
          return 1;
        }
        Prop_ptr prop = PropDb_get_prop_at_index(db(env), index);
        // The index counts properties of all types, so a valid one may still belong to something
        // other than LTL.
        if (Prop_get_type(prop) != Prop_Ltl) {
          StreamMgr_print_error(streams(env), "Error: property %d is not of type LTL\n", index);
          return 1;
        }
        SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
        // The formula is prepared in a fixed order: defines are expanded first, then the result is
        // made boolean, and last it is put into negation normal form.
        node_ptr flat = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), nullptr);
        wff = Wff2Nnf(env, Compile_detexpr2bexpr(bdd_enc_of(env), flat));
        break;
      }
      case 'd':
      case 'c': {
        int value = 0;
        if (!whole_int(util_optarg, &value)) {
          StreamMgr_print_output(streams(env), "Error: \"%s\" is not a valid value (must be integer).\n",
                                 util_optarg);
          return 1;
        }
        (c == 'd' ? max_depth : max_conns) = value;
        break;
      }
      case 'o': {
        static const char kOps[] = "GFURHOST";
        // The length test matters for the empty string too: strchr would look for the terminator,
        // find it at the end of kOps and return a non-null pointer.
        const char *found = std::strlen(util_optarg) == 1 ? std::strchr(kOps, util_optarg[0]) : nullptr;
        if (found == nullptr || *found == '\0') {
          StreamMgr_print_output(streams(env), "Error: operator \"%s\" is not valid. Use G|F|X|U|R|Y|G|H|S|T\n",
                                 util_optarg);
          return 1;
        }
        // The code is the position in kOps plus one, so U at position 2 gives 3. The order of the
        // letters must therefore match the numbering of the BMC_TEST_OP_ constants, and reordering
        // them would silently select other operators.
        const int code = static_cast<int>(found - kOps) + 1;
        // The test is made while the switch is read, so -p has to stand before -o: "-p -o S"
        // passes, "-o S -p" is refused.
        if (code >= BMC_TEST_OP_H && !past) {
          StreamMgr_print_output(streams(env),
                                 "Error: operator \"%s\" is not allowed, unless you turn on the \"p\" option.\n",
                                 util_optarg);
          return 1;
        }
        op = code;
        break;
      }
      case 'p': past = true; break;
      case 'x': cross = true; break;
      default: return UsageBmcTestTableau(env);
    }
  }
  // The count includes the command name: with "-d 3 -c 5 -p -o S" argc is exactly 8, which still
  // passes, and one more word brings up the usage.
  if (argc > 8) return UsageBmcTestTableau(env);
  return Bmc_Test_test_tableau(env, wff, op, max_depth, max_conns, past, cross, k, l);
}
