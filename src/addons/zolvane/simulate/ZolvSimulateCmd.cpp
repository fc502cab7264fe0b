// The shell commands of SMT simulation: zolv_pick_state, zolv_simulate and
// zolv_simulate_check_feasible_constraints.
#include <string>
#include <vector>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/simulate/ZolvSimulate.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// These accessors look their object up in the environment on each use, so the commands below hold
// no manager or state machine between calls.
StreamMgr_ptr streams(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
FILE *errfile(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams(env)); }
TraceMgr_ptr traces(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
OptsHandler_ptr opts(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
SexpFsm_ptr fsm_of(TamrixEnv_ptr env) { return SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)); }

// The text is passed as an argument of "%s", so a percent sign in it is printed as it stands and
// not read as a conversion.
void err(TamrixEnv_ptr env, const char *text) { StreamMgr_print_error(streams(env), "%s", text); }

// Printed by both commands that need a current simulation trace, zolv_simulate and the feasibility
// check.
const char *const kNoStart = "A starting state has to be chosen. Use command 'zolv_pick_state'\n";

// Returns 1 so that the parser can leave with the call itself as its return value; asking for help
// therefore ends with the same status as a wrong option.
int UsageZolvPickState(TamrixEnv_ptr env)
{
  err(env, "usage: zolv_pick_state [-h] [-v] [-i [-a]] [-c \"constraint\" | -s trace.state]\n");
  err(env, "  -h \t\tPrints the command usage.\n");
  err(env, "  -v \t\tVerbosely prints the generated trace.\n");
  err(env, "  -c constraint\t Set a constraint to narrow initial states.\n");
  err(env, "  -s state\t Picks state from trace.state label.\n");
  err(env, "  -i \t\tEnters simulation's interactive mode.\n");
  err(env, "  -a \t\tDisplays all the state variables (changed and unchanged)\n");
  err(env, "     \t\tin every step of an interactive session.\n");
  err(env, "     \t\tIt works only together with -i option.\n");
  return 1;
}

int UsageZolvSimulate(TamrixEnv_ptr env)
{
  err(env, "usage: zolv_simulate [-h] [-v] [-l] [-i [-a]] [ [-c \"simple_expr\" ] | [-t \"next_expr\" ] ] "
           "[-k length] [-p \"formula\"] [-e]\n");
  err(env, "  -h \t\t\t Prints the command usage.\n");
  err(env, "  -v \t\t\t Verbosely prints out simulation trace.\n");
  err(env, "  -l \t\t\t Performs look-ahead.\n");
  err(env, "  -c simple_expr\t Force a constraint on the transition relation\n  \t\t\t (constraint must be a "
           "simple expression.)\n");
  err(env, "  -t next_expr\t\t Force a constraint on the transition relation\n  \t\t\t (constraint must be a next "
           "expression.)\n");
  err(env, "  -k length\t\t Use 'k' as bound.\n");
  err(env, "  -p psl_formula\t Specify a formula to simulate (-e cannot be used)\n");
  err(env, "  -e\t\t\t Extend previous simulation (-p cannot be used here)\n");
  err(env, "  -i\t\t\t Enters simulation's interactive mode.\n");
  err(env, "  -a\t\t\t Displays all the state variables (changed and unchanged)\n");
  err(env, "    \t\t\t in every step of an interactive session.\n");
  err(env, "    \t\t\t It works only together with -i option.\n");
  return 1;
}

int UsageZolvSimulateCheckFeasibleConstraints(TamrixEnv_ptr env)
{
  err(env, "usage: zolv_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c ...]\n");
  err(env, "  -h \t\t Prints the command usage.\n");
  err(env, "  -q \t\t Prints the output in compact form.\n");
  err(env, "  -c next_expr\t Specify one constraint whose feasability has to be checked\n\t\t (can be used multiple "
           "times, order is important to read the result)\n");
  return 1;
}

// Options are parsed in full before the model is looked at. The checks then run in a fixed order:
// SMT model built, -c and -s not combined, theories accepted. So a call with both -c and -s and no
// model reports the missing model first.
int CommandZolvPickState(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string constraint, label;
  // The have_ flags, not the strings, record whether an option was given, which lets the final
  // call pass a null pointer for an absent one.
  bool have_c = false, have_s = false, interactive = false, all = false, verbose = false;
  // The option scanner keeps its position in globals shared by the commands; without the reset it
  // would go on from where the previous command stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hc:s:vai")) != EOF) {
    switch (c) {
    // The argument is copied because the next scan changes util_optarg. A repeated -c or -s
    // replaces the earlier value, whereas a repeated -i or -a is refused.
    case 'c': constraint = util_optarg; have_c = true; break;
    case 's': label = util_optarg; have_s = true; break;
    case 'i':
      if (interactive) return UsageZolvPickState(env);
      interactive = true;
      break;
    case 'a':
      if (all) return UsageZolvPickState(env);
      all = true;
      break;
    case 'v': verbose = true; break;
    default: return UsageZolvPickState(env);
    }
  }
  // A word left over after the options is an error, and so is -a without -i, as in
  // "zolv_pick_state -a".
  if ((all && !interactive) || util_optind < argc) return UsageZolvPickState(env);
  if (Zolvane_check_if_model_was_built(env, errfile(env)) != 0) return 1;
  if (have_c && have_s) {
    err(env, "Options -c and -s cannot be used at the same time\n");
    return 1;
  }
  if (zolv_bmc_check_theories(env, fsm_of(env)) != 0) return 1;
  return Zolvane_simulate_pick_state(env, traces(env), have_s ? label.c_str() : nullptr,
                                     have_c ? constraint.c_str() : nullptr, interactive ? 2 : 0, all, verbose);
}

int CommandZolvSimulate(TamrixEnv_ptr env, int argc, char **argv)
{
  // The default is read afresh on each call, so a change of the option takes effect at the next
  // zolv_simulate; -k then overrides it for this run only.
  int steps = get_default_simulation_steps(opts(env));
  std::string constraint, formula;
  bool have_c = false, simple = true, have_p = false, extend = false, look_ahead = false, interactive = false;
  bool all = false, verbose = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ht:c:vk:p:elai")) != EOF) {
    switch (c) {
    case 'c':
    case 't':
      // Both -c and -t set have_c, so at most one constraint is accepted, whichever letter
      // introduces it. The letter survives only in simple, which is true for -c and false for -t.
      if (have_c) return UsageZolvSimulate(env);
      have_c = true;
      simple = c == 'c';
      constraint = util_optarg;
      break;
    // The braces give k a scope of its own, since the later case labels may not jump past its
    // initialisation.
    case 'k': {
      int k = 0;
      // Zero is a valid bound. With "-k -3" the sign test rejects the value, and steps keeps its
      // default because the command ends here.
      if (util_str2int(util_optarg, &k) != 0 || k < 0) {
        ErrorMgr_error_invalid_number(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), util_optarg);
        return 1;
      }
      steps = k;
      break;
    }
    case 'p':
      if (have_p) return UsageZolvSimulate(env);
      have_p = true;
      formula = util_optarg;
      break;
    case 'e': extend = true; break;
    case 'l': look_ahead = true; break;
    case 'i': interactive = true; break;
    case 'a': all = true; break;
    case 'v': verbose = true; break;
    default: return UsageZolvSimulate(env);
    }
  }
  if (util_optind < argc) return UsageZolvSimulate(env);
  if (all && !interactive) return UsageZolvSimulate(env);
  if (interactive && look_ahead) {
    err(env, "Interactive mode is not supported if using look-ahead\n");
    return UsageZolvSimulate(env);
  }
  if (Zolvane_check_if_model_was_built(env, errfile(env)) != 0) return 1;
  // A simulation continues from the current trace, so this is required with every combination of
  // options, including -e and -p.
  if (zolv_simulate_get_curr_sim_trace() == nullptr) {
    err(env, kNoStart);
    return 1;
  }
  if (have_p && extend) {
    err(env, "Options -p and -e are incompatible\n");
    return 1;
  }
  if (zolv_bmc_check_theories(env, fsm_of(env)) != 0) return 1;
  // Absent formula and constraint go down as null pointers. By now -a implies -i, look-ahead
  // excludes -i, and -p excludes -e.
  return Zolvane_simulate(env, traces(env), have_p ? formula.c_str() : nullptr, have_c ? constraint.c_str() : nullptr,
                          interactive ? 2 : 0, steps, extend, look_ahead, simple, all, verbose);
}

int CommandZolvSimulateCheckFeasibleConstraints(TamrixEnv_ptr env, int argc, char **argv)
{
  // The constraints are only collected while parsing; they are compiled after the model checks,
  // when the symbol table can be used. Their order is kept, because the user reads the result by
  // position.
  std::vector<std::string> texts;
  bool table = true;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hc:q")) != EOF) {
    if (c == 'c') texts.emplace_back(util_optarg);
    else if (c == 'q') table = false;
    else return UsageZolvSimulateCheckFeasibleConstraints(env);
  }
  if (Zolvane_check_if_model_was_built(env, errfile(env)) != 0) return 1;
  if (zolv_simulate_get_curr_sim_trace() == nullptr) {
    err(env, kNoStart);
    return 1;
  }
  if (zolv_bmc_check_theories(env, fsm_of(env)) != 0) return 1;
  BddEnc_ptr bdd = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd));
  Olist_ptr list = Olist_create();
  // Destroys the list on both ways out below, the early return for a bad constraint and the return
  // after the check.
  struct Release {
    Olist_ptr l;
    ~Release() { Olist_destroy(l); }
  } release{list};
  for (const std::string &text : texts) {
    node_ptr e = Compile_compile_nextwff_from_string(env, st, text.c_str());
    // The first constraint that does not compile ends the command, so the ones before it are not
    // checked either.
    if (e == nullptr) {
      StreamMgr_print_error(streams(env), "In constraint: %s\n", text.c_str());
      return 1;
    }
    // Defines are expanded here, so the check receives constraints in flattened form. With no -c
    // at all the list is passed on empty.
    Olist_append(list, Compile_FlattenSexpExpandDefine(st, e, nullptr));
  }
  return Zolvane_simulate_check_feasable_constraints(env, list, streams(env), table);
}

}  // namespace

// Called from zolvane_register_commands. The handlers have internal linkage, so this registration
// is their only way out of the file.
void zolv_simulate_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "zolv_pick_state", CommandZolvPickState, 0, true);
  Cmd_CommandAdd(env, "zolv_simulate", CommandZolvSimulate, 0, true);
  Cmd_CommandAdd(env, "zolv_simulate_check_feasible_constraints", CommandZolvSimulateCheckFeasibleConstraints, 0,
                 true);
}
