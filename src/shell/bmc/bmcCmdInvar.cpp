// The BMC invariant commands: check_invar_bmc, check_invar_bmc_inc and
// gen_invar_bmc.
#include <strings.h>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcPkg.h"
#include "shell/bmc/bmcCmd.h"
#include "shell/bmc/bmcCmdInt.h"

using namespace bmc_cmd;

namespace {

// Case is ignored, so "DUAL" matches "dual". A null a matches nothing, which sends a missing name
// to the callers' error branch; b must not be null.
bool same_name(const char *a, const char *b) { return a != nullptr && ::strcasecmp(a, b) == 0; }

// The result is 1, passed on by the handler, so -h gives the command the same status as a refused
// command line.
int usage_check_invar_bmc(TamrixEnv_ptr env)
{
  // Adjacent literals with no comma between them join into one list element; a comma starts the
  // next one.
  return usage(env,
               {"\nusage: check_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-s] [-a alg] [-o "
                "filename]\n",
                "  -h \t\tPrints the command usage.\n", "  -n idx\tChecks the INVAR property specified with <idx>.\n",
                "  -p \"formula\"\tChecks the specified INVAR propositional property.\n",
                "  -P name\tChecks the INVAR property specified with <name>.\n",
                "\t\tIf no property is specified, checks all INVAR properties.\n",
                "  -k max_len\tUpper bound for the search.\n\t\tUse only when een-sorensson algorithm is "
                "selected.\n\t\tIf not specified, variable bmc_length is taken.\n",
                "  -e \t\tPerforms an extra step for finding a proof\n\t\tCan be used only with the een-sorensson "
                "algorithm\n",
                "  -a alg\tUses the specified algorithm. \n",
                "\t\tValid values are: classic, een-sorensson\n\t\tDefault value is taken from variable "
                "bmc_invar_alg.\n",
                "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns.\n\n"});
}

int usage_check_invar_bmc_inc(TamrixEnv_ptr env)
{
  return usage(env, {"\nusage: check_invar_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-K "
                     "step_size] [-a alg] [-s strategy]\n",
                     "  -h \t\tPrints the command usage.\n",
                     "  -n idx\tChecks the INVAR property specified with <idx>\n\t\t(using incremental algorithms).\n",
                     "  -P name\tChecks the INVAR property specified with <name>\n\t\t(using incremental "
                     "algorithms).\n",
                     "  -p \"formula\"\tChecks the specified INVAR propositional property\n\t\t(using incremental "
                     "algorithms).\n",
                     "\t\tIf no property is specified, checks all INVAR properties\n\t\t(using incremental "
                     "algorithms).\n",
                     "  -k max_len\tUpper bound for the search.\n\t\tIf not specified, variable bmc_length is taken.\n",
                     "  -K step_size\tOnly for falsification: increment the search of <step_size>\n\t\tunits at a "
                     "time. Must be greater than zero (1 by default).\n",
                     "  -a alg\tUses the specified algorithm.",
                     "\n\t\tValid values are: dual, zigzag, falsification\n\t\tDefault value is taken from variable "
                     "bmc_inc_invar_alg.\n",
                     "  -s strategy\tUses the specified strategy for closure.\n\t\t(currently this applies only to "
                     "dual).\n",
                     "\t\tValid names are 'backward' and 'forward'.\n", "\t\tDefault value is 'backward'.\n"});
}

int usage_gen_invar_bmc(TamrixEnv_ptr env)
{
  return usage(env, {"\nusage: gen_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-o filename]\n",
                     "  -h \t\tPrints the command usage.\n", "  -n idx\tChecks the INVAR property specified with <idx>.\n",
                     "  -p \"formula\"\tChecks the specified INVAR propositional property.\n",
                     "  -P \"name\"\tChecks the INVAR property specified with <name>.\n",
                     "\t\tIf no property is specified, checks all INVAR properties.\n",
                     "  -o filename\tUses <filename> as dimacs file instead of using the\n\t\t"
                     "\"bmc_invar_dimacs_filename\" variable. <filename> may contain patterns.\n\n"});
}

// Runs f on the chosen property or on every invariant in checking order,
// stopping at the first nonzero result, which is returned.
template <class F>
int selected_or_all_invars(TamrixEnv_ptr env, Prop_ptr prop, F &&f)
{
  // The result of f is returned as it is, not reduced to 0 or 1 as the runners in the shared
  // command code do.
  if (prop != nullptr) return f(prop);
  PropList props(env, Prop_Invar);
  return props.run(f);
}

}  // namespace

// Parses the switches, settles the algorithm name, then refuses switches that do not fit it before
// any property is run. The classic algorithm goes through the shared runner, een-sorensson through
// the local one.
int Bmc_CommandCheckInvarBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_ptr prop = nullptr;
  // The parser refuses negative bounds, so -1 after parsing can only mean that -k was not given.
  int k = -1;
  bool extra_step = false;
  // These own the strings the parser stores, including those left behind by a failed parse, and
  // free them on each return below.
  CStr alg;
  CStr fname;
  // The null slots are the loopback, the closure strategy and the step size, so -l, -s and -K are
  // refused by this command.
  const int res = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop, &k, nullptr, alg.slot(), nullptr,
                                           fname.slot(), &extra_step, nullptr);
  if (res == BMC_CMD_HELP) return usage_check_invar_bmc(env);
  if (res != BMC_CMD_SUCCESS) return 1;
  // The parser tests the model just for -p, so this covers -n, -P and the run over all invariants.
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  // The option's value takes the place of a missing -a and then passes through the same name
  // checks.
  if (alg.get() == nullptr) alg.reset(util_strsav(get_bmc_invar_alg(opts(env))));
  const bool classic = same_name(alg.get(), "classic");
  if (!classic && !same_name(alg.get(), "een-sorensson")) {
    StreamMgr_print_error(streams(env),
                          "'%s' is an invalid algorithm name.\nValid names are 'classic' and 'een-sorensson'.\n",
                          alg.get() != nullptr ? alg.get() : "");
    return 1;
  }
  // Has to come before the default bound is filled in. Afterwards k would hold a length even
  // without -k, and the classic algorithm would be refused each time.
  if (classic && k != -1) {
    StreamMgr_print_error(streams(env), "Option -k can be used only when 'een-sorensson' algorithm is selected.\n");
    return 1;
  }
  if (classic && extra_step) {
    StreamMgr_print_error(streams(env), "Option -e can be used only when 'een-sorensson' algorithm is selected.\n");
    return 1;
  }
  // Only the -1 mark is replaced; an explicit "-k 0" stays 0.
  if (k == -1) k = get_bmc_pb_length(opts(env));
  if (classic) return bmc_cmd_gen_solve_invar_selected_or_all_props(env, prop, fname.get(), true);
  // The same rule the shared runners follow: a file name asks for a DIMACS dump, no name for none.
  const BmcDumpType dump = fname.get() != nullptr ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
  return selected_or_all_invars(env, prop, [&](Prop_ptr p) {
    return Bmc_GenSolveInvar_EenSorensson(env, p, k, dump, fname.get(), extra_step);
  });
}

int Bmc_CommandCheckInvarBmcInc(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_ptr prop = nullptr;
  // The default bound can be set before parsing because no algorithm of this command refuses -k,
  // so nothing needs to know whether it was given.
  int k = get_bmc_pb_length(opts(env));
  // Kept when -K is absent. The value is read by the falsification run alone; the other two ignore
  // it.
  int step = 1;
  CStr alg;
  CStr strategy_name;
  // The null slots leave -l, -o and -e out, so this command writes no problem file.
  const int res = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop, &k, nullptr, alg.slot(),
                                           strategy_name.slot(), nullptr, nullptr, &step);
  if (res == BMC_CMD_HELP) return usage_check_invar_bmc_inc(env);
  if (res != BMC_CMD_SUCCESS) return 1;
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  if (alg.get() == nullptr) alg.reset(util_strsav(get_bmc_inc_invar_alg(opts(env))));
  // The name is settled once, before the first run, so a bad one is refused before any property is
  // checked and the lambda below compares no strings.
  enum { DUAL, FALSIFICATION, ZIGZAG } kind;
  if (same_name(alg.get(), "dual")) kind = DUAL;
  else if (same_name(alg.get(), "falsification")) kind = FALSIFICATION;
  else if (same_name(alg.get(), "zigzag")) kind = ZIGZAG;
  else {
    StreamMgr_print_error(streams(env),
                          "'%s' is an invalid algorithm name.\nValid names are 'dual', 'falsification' and "
                          "'zigzag'.\n",
                          alg.get() != nullptr ? alg.get() : "");
    return 1;
  }
  // Backward is the default closure. The value has an effect for dual only, so presetting it for
  // the other algorithms does no harm.
  int strategy = BMC_INVAR_BACKWARD_CLOSURE;
  if (strategy_name.get() != nullptr) {
    // Naming a strategy at all is refused here, even the default: "-a zigzag -s backward" fails.
    // The test depends on the algorithm being settled first.
    if (kind != DUAL) {
      StreamMgr_print_error(streams(env), "Closure strategy can be specified for 'dual' only.\n");
      return 1;
    }
    if (same_name(strategy_name.get(), "forward")) strategy = BMC_INVAR_FORWARD_CLOSURE;
    else if (!same_name(strategy_name.get(), "backward")) {
      StreamMgr_print_error(streams(env),
                            "'%s' is an invalid closure strategy name.\nValid names are 'backward' and "
                            "'forward'.\n",
                            strategy_name.get());
      return 1;
    }
  }
  // The first nonzero result ends the run over the list and becomes the command's result.
  return selected_or_all_invars(env, prop, [&](Prop_ptr p) {
    switch (kind) {
      case DUAL: return Bmc_GenSolveInvarDual(env, p, k, strategy);
      case ZIGZAG: return Bmc_GenSolveInvarZigzag(env, p, k);
      // Falsification is the one kind left for the default branch, which also gives the lambda a
      // return on each path.
      default: return Bmc_GenSolveInvarFalsification(env, p, k, step);
    }
  });
}

// Follows the classic path of check_invar_bmc, but passes false for must_solve, so the problems
// are generated without a request to solve them.
int Bmc_CommandGenInvarBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_ptr prop = nullptr;
  CStr alg;
  CStr fname;
  // There is no bound slot, so -k is refused; the runner used below takes no bound either.
  const int res = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop, nullptr, nullptr, alg.slot(),
                                           nullptr, fname.slot(), nullptr, nullptr);
  if (res == BMC_CMD_HELP) return usage_gen_invar_bmc(env);
  if (res != BMC_CMD_SUCCESS) return 1;
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  // The runner treats a null name as "no dump", so the option's file name is filled in when -o is
  // absent.
  if (fname.get() == nullptr) fname.reset(util_strsav(get_bmc_invar_dimacs_filename(opts(env))));
  if (alg.get() == nullptr) alg.reset(util_strsav(get_bmc_invar_alg(opts(env))));
  // The option counts here too. If bmc_invar_alg is set to een-sorensson, the command is refused
  // unless "-a classic" is given.
  if (!same_name(alg.get(), "classic")) {
    StreamMgr_print_error(streams(env), "Generation of invariants are allowed only with 'classic' algorithm.\n");
    return 1;
  }
  return bmc_cmd_gen_solve_invar_selected_or_all_props(env, prop, fname.get(), false);
}
