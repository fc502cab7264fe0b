// The SBMC LTL commands: check_ltlspec_sbmc, gen_ltlspec_sbmc and
// check_ltlspec_sbmc_inc, with their switch parser.
#include <cstring>
#include <string>
#include <vector>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "shell/bmc/bmcCmd.h"
#include "shell/bmc/bmcCmdInt.h"

using namespace bmc_cmd;

// Runs the SBMC LTL commands in one sequence: read the switches, answer a help request, require a
// built model, then hand one property or all of them to the solver. Switch parsing has two stages:
// flags known only here are stripped, and the remaining words go to the parser shared with the
// other BMC commands. A flag is taken only when the caller passes a result pointer for it, so each
// command chooses its flags by passing null for the others. Results are written only when a flag
// appears, so callers must set their defaults first.
int sbmc_cmd_options_handling(TamrixEnv_ptr env, int argc, char **argv, Prop_ptr *res_prop, int *res_k, int *res_l,
                              char **res_o, bool *res_N, bool *res_c, bool *res_1)
{
  // The three flags of their own are taken out first; the rest goes to the
  // shared parser. The argument of a switch is never read as a flag, so
  // "-l -1" keeps its loopback.
  std::vector<char *> rest;
  // For "-k 5 -N" with a res_N pointer, rest receives the command name, "-k" and "5", while -N
  // only clears *res_N.
  for (int i = 0; i < argc; ++i) {
    char *a = argv[i];
    if (i > 0 && std::strlen(a) == 2 && a[0] == '-') {
      const char c = a[1];
      // A switch with an argument moves together with its following word, and the extra increment
      // keeps that word from the flag tests. A switch at the very end is passed on alone, which
      // leaves the missing argument to the shared parser.
      if (std::strchr("npPklo", c) != nullptr) {
        rest.push_back(a);
        if (i + 1 < argc) rest.push_back(argv[++i]);
        continue;
      }
      // The sense is inverted: -N turns a default of true into false. With a null res_N the word
      // falls through to the shared parser like an ordinary one.
      if (c == 'N' && res_N != nullptr) {
        *res_N = false;
        continue;
      }
      if (c == 'c' && res_c != nullptr) {
        *res_c = true;
        continue;
      }
      if (c == '1' && res_1 != nullptr) {
        *res_1 = true;
        continue;
      }
    }
    rest.push_back(a);
  }
  // The list ends in a null pointer as an argv array does, and the count passed on leaves it out:
  // three words give a size of 4 and an argc of 3.
  rest.push_back(nullptr);
  return Bmc_cmd_options_handling(env, static_cast<int>(rest.size()) - 1, rest.data(), Prop_Ltl, res_prop, res_k,
                                  res_l, nullptr, nullptr, res_o, nullptr, nullptr);
}

namespace {

const char *const S_LINES[] = {
    "  -h \t\tPrints the command usage\n",
    "  -n idx\tChecks the LTL property specified with <idx>\n",
    "  -p \"formula\"\tChecks the specified LTL property\n",
    "  -P \"name\"\tChecks the LTL property specified with <name>.\n",
    "\t\tIf no property is specified, checks all LTL properties.\n",
    "  -k max_length\tChecks the property using <max_length> value instead of using the\n\t\tvariable <bmc_length> "
    "value\n",
    "  -l loopback\tChecks the property using <loopback> value instead of using the\n\t\tvariable <bmc_loopback> "
    "value\n",
    "  -1 \t\tGenerates and solves a single problem.\n",
    "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns\n\n"};

int usage_sbmc(TamrixEnv_ptr env, const char *name)
{
  StreamMgr_print_error(streams(env),
                        "\nusage: %s [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n\t\t\t [-1] [-o "
                        "<filename>]\n",
                        name);
  // The lines go through "%s", so a percent sign added to the table would not be read as a format.
  for (const char *line : S_LINES) StreamMgr_print_error(streams(env), "%s", line);
  return 1;
}

int usage_sbmc_inc(TamrixEnv_ptr env)
{
  return usage(env, {"\nusage: check_ltlspec_sbmc_inc [-h | -n idx | -p \"formula\"] [-k max_length] [-N] [-c]\n",
                     "  -h \t\tPrints the command usage.\n",
                     "  -n idx\tChecks the LTL property specified with <idx>\n        \t(using incremental "
                     "algorithms).\n",
                     "  -p \"formula\"\tChecks the specified LTL property\n",
                     "  -P \"name\"\tChecks the LTL property specified with <name>.\n",
                     "\t\tIf no property is specified, checks all LTL properties (using \n\t\tincremental "
                     "algorithms).\n",
                     "  -k max_length\tChecks the property using <max_length> value instead of using \n\t\tthe "
                     "variable <bmc_length> value.\n",
                     "  -N \t\tDoes not perform virtual unrolling.\n", "  -c \t\tPerforms completeness check.\n"});
}

int sbmc_ltl_command(TamrixEnv_ptr env, int argc, char **argv, const char *name, bool solve)
{
  Prop_ptr prop = nullptr;
  // The length and loopback start from the option values, and -k and -l overwrite them.
  int k = get_bmc_pb_length(opts(env));
  int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts(env)), nullptr);
  bool single = false;
  CStr fname;
  const int res = sbmc_cmd_options_handling(env, argc, argv, &prop, &k, &loop, fname.slot(), nullptr, nullptr, &single);
  if (res == BMC_CMD_HELP) return usage_sbmc(env, name);
  if (res != BMC_CMD_SUCCESS) return 1;
  // The model check comes after parsing so that -h works before a model has been built.
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  // Generating without solving needs a file to write to, so the dimacs option supplies the name
  // when -o is absent. When solving, a null name stays null. The option's string is duplicated
  // before fname takes it.
  if (!solve && fname.get() == nullptr) fname.reset(util_strsav(get_bmc_dimacs_filename(opts(env))));
  // A null prop selects all LTL properties.
  return sbmc_cmd_gen_solve_ltl_selected_or_all_props(env, prop, k, loop, fname.get(), single, solve);
}

}  // namespace

int Sbmc_CommandCheckLtlSpecSBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  return sbmc_ltl_command(env, argc, argv, "check_ltlspec_sbmc", true);
}

int Sbmc_CommandGenLtlSpecSBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  return sbmc_ltl_command(env, argc, argv, "gen_ltlspec_sbmc", false);
}

int Sbmc_CommandLTLCheckZigzagInc(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_ptr prop = nullptr;
  int k = get_bmc_pb_length(opts(env));
  bool virtual_unrolling = true;
  bool complete = false;
  // The null pointers for loopback, file name and -1 mean that this command has no result to
  // receive from them.
  const int res = sbmc_cmd_options_handling(env, argc, argv, &prop, &k, nullptr, nullptr, &virtual_unrolling,
                                            &complete, nullptr);
  if (res == BMC_CMD_HELP) return usage_sbmc_inc(env);
  if (res != BMC_CMD_SUCCESS) return 1;
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  // Any nonzero result becomes 1, the failure status of these commands. The lambda captures by
  // reference, so it must not outlive this call.
  auto run = [&](Prop_ptr p) { return Sbmc_zigzag_incr(env, p, k, virtual_unrolling, complete) != 0 ? 1 : 0; };
  if (prop != nullptr) return run(prop);
  // Without a selected property the same lambda runs over the LTL properties of the list.
  PropList props(env, Prop_Ltl);
  return props.run(run);
}
