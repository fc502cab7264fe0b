// The BMC LTL commands: check_ltlspec_bmc, check_ltlspec_bmc_onepb,
// gen_ltlspec_bmc, gen_ltlspec_bmc_onepb and check_ltlspec_bmc_inc.
#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "shell/bmc/bmcCmd.h"
#include "shell/bmc/bmcCmdInt.h"

using namespace bmc_cmd;

namespace {

// Turns the command line of each LTL bounded model checking command into a property, a bound and a
// loopback, then hands them to the core. The commands that go through ltl_command differ only in
// their usage printer and two flags; the incremental one repeats the same steps itself because it
// ends in another core call and takes no dump file. On both paths the switches are handled first,
// then the model has to be built, and only then is a property processed. Help texts are put
// together from shared pieces, so changing one piece changes several commands.
const char *const H = "  -h \t\tPrints the command usage.\n";
const char *const N = "  -n idx\tChecks the LTL property specified with <idx>.\n";
const char *const NP = "  -P \"name\"\tChecks the LTL property specified with <name>.\n";
const char *const NF = "  -p \"formula\"\tChecks the specified LTL property.\n";
const char *const ALL = "\t\tIf no property is specified, checks all LTL properties.\n";
// Goes with the ltl_command callers that set inc_length, where k is an upper bound. KLEN is its
// counterpart for the _onepb commands, where k is the length itself.
const char *const KMAX =
    "  -k max_length\tChecks the property using <max_length> value instead of using the\n\t\tvariable "
    "<bmc_length> value.\n";
const char *const KLEN =
    "  -k length\tChecks the property using <length> value instead of using the\n\t\tvariable <bmc_length> "
    "value.\n";
const char *const L =
    "  -l loopback\tChecks the property using <loopback> value instead of using the\n\t\tvariable <bmc_loopback> "
    "value.\n";
// For the check commands, where the dump comes on top of solving; the gen_ commands word -o
// differently because there it only replaces the default file name. The blank line at the end
// closes the help, so this piece has to stay last.
const char *const OTOO = "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns.\n\n";

int usage_check_ltlspec_bmc(TamrixEnv_ptr env)
{
  return usage(env, {"\nusage: check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l "
                     "loopback]\n\t\t\t [-o <filename>]\n",
                     H, N, NP, NF, ALL, KMAX, L, OTOO});
}

int usage_check_ltlspec_bmc_onepb(TamrixEnv_ptr env)
{
  return usage(env, {"\nusage: check_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l "
                     "loopback]\n\t\t\t [-o filename]\n",
                     H, N, NF, NP, ALL, KLEN, L, OTOO});
}

int usage_gen_ltlspec_bmc(TamrixEnv_ptr env)
{
  return usage(env, {"\nusage: gen_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l "
                     "loopback]\n\t\t\t [-o filename]\n",
                     H, N, NP, NF, ALL, KMAX, L,
                     "  -o filename\tUses <filename> as dimacs file instead of using the\n\t\t\"bmc_dimacs_filename\" "
                     "variable. <filename> may contain patterns.\n\n"});
}

int usage_gen_ltlspec_bmc_onepb(TamrixEnv_ptr env)
{
  return usage(env, {"\nusage: gen_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l "
                     "loopback]\n\t\t\t [-o filename]\n",
                     H, N, NP, NF, ALL, KLEN, L,
                     "  -o filename\tUses <filename> as dimacs file instead of \"bmc_dimacs_filename\"\n\t\tvariable. "
                     "<filename> may contain patterns.\n\n"});
}

// Has its own closing -l text instead of the shared one: with no -o entry after it, this piece
// must supply the final blank line.
int usage_check_ltlspec_bmc_inc(TamrixEnv_ptr env)
{
  return usage(env, {"\nusage: check_ltlspec_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l "
                     "loopback]\n",
                     H, "  -n idx\tChecks the LTL property specified with <idx> \n        \t(using incremental "
                        "algorithms).\n",
                     "  -P \"name\"\tChecks the LTL property specified with <name> \n        \t(using incremental "
                     "algorithms).\n",
                     "  -p \"formula\"\tChecks the specified LTL property (using incremental algorithms).\n",
                     "\t\tIf no property is specified, checks all LTL properties (using \n\t\tincremental "
                     "algorithms).\n",
                     "  -k max_length\tChecks the property using <max_length> value instead of using \n\t\tthe "
                     "variable <bmc_length> value.\n",
                     "  -l loopback\tChecks the property using <loopback> value instead of using the\n\t\tvariable "
                     "<bmc_loopback> value.\n\n"});
}

// The four non-incremental commands.
int ltl_command(TamrixEnv_ptr env, int argc, char **argv, int (*print_usage)(TamrixEnv_ptr), bool inc_length,
                bool solve)
{
  // Stays null when no property is selected, and the core call at the end then covers all LTL
  // properties.
  Prop_ptr prop = nullptr;
  // The options seed k and loop, so a command line without -k or -l runs on them. Seeding after
  // the switches were handled would overwrite what the user typed.
  int k = get_bmc_pb_length(opts(env));
  int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts(env)), nullptr);
  CStr fname;
  const int res = Bmc_cmd_options_handling(env, argc, argv, Prop_Ltl, &prop, &k, &loop, nullptr, nullptr,
                                           fname.slot(), nullptr, nullptr);
  // Help has a result of its own, so that the usage text matches the command that was called.
  // Other results than success end with 1 and no further message from here.
  if (res == BMC_CMD_HELP) return print_usage(env);
  if (res != BMC_CMD_SUCCESS) return 1;
  // Comes after the switches, so -h works before a model has been built.
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  // The gen_ commands always dump: the option names the files by default.
  if (!solve && fname.get() == nullptr) fname.reset(util_strsav(get_bmc_dimacs_filename(opts(env))));
  return bmc_cmd_gen_solve_ltl_selected_or_all_props(env, prop, k, loop, fname.get(), inc_length, solve);
}

}  // namespace

// Solves with k as the maximum: -k 10 names the last length to try, not the only one.
int Bmc_CommandCheckLtlSpecBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  return ltl_command(env, argc, argv, usage_check_ltlspec_bmc, true, true);
}

// With inc_length false, -k 10 stands for one problem of length 10.
int Bmc_CommandCheckLtlSpecBmcOnePb(TamrixEnv_ptr env, int argc, char **argv)
{
  return ltl_command(env, argc, argv, usage_check_ltlspec_bmc_onepb, false, true);
}

// With solve false the problems are written out only, which is why ltl_command makes sure there is
// a file name.
int Bmc_CommandGenLtlSpecBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  return ltl_command(env, argc, argv, usage_gen_ltlspec_bmc, true, false);
}

int Bmc_CommandGenLtlSpecBmcOnePb(TamrixEnv_ptr env, int argc, char **argv)
{
  return ltl_command(env, argc, argv, usage_gen_ltlspec_bmc_onepb, false, false);
}

int Bmc_CommandCheckLtlSpecBmcInc(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_ptr prop = nullptr;
  int k = get_bmc_pb_length(opts(env));
  int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts(env)), nullptr);
  // No file name slot is passed here, in line with the usage text, which offers no -o.
  const int res = Bmc_cmd_options_handling(env, argc, argv, Prop_Ltl, &prop, &k, &loop, nullptr, nullptr, nullptr,
                                           nullptr, nullptr);
  if (res == BMC_CMD_HELP) return usage_check_ltlspec_bmc_inc(env);
  if (res != BMC_CMD_SUCCESS) return 1;
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  // Folds any nonzero result into 1, so a single property and a run over all of them report
  // failure alike. The captures are references to locals, so the lambda must not outlive this
  // call.
  auto run = [&](Prop_ptr p) { return Bmc_GenSolveLtlInc(env, p, k, loop, true) != 0 ? 1 : 0; };
  if (prop != nullptr) return run(prop);
  PropList props(env, Prop_Ltl);
  return props.run(run);
}
