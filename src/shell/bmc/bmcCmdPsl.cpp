// The PSL commands of bounded model checking: check_pslspec_bmc,
// check_pslspec_bmc_inc, check_pslspec_sbmc and check_pslspec_sbmc_inc.
#include <string>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "shell/bmc/bmcCmd.h"
#include "shell/bmc/bmcCmdInt.h"
#include "shell/mc/mcCmd.h"
#include "shell/utils/utilsCmdOutput.h"

using namespace bmc_cmd;

namespace {

// Runs the PSL checking commands through one routine, with the variant deciding which switches are
// accepted, which usage is printed and which core call is made at the end. psl_command collects
// the switches first, then settles the bound, then the loopback that depends on it, and then
// checks that the encoding and the model exist. A formula typed by the user is added to the
// property database only after that, and output is redirected last, just before the check. The
// public commands do nothing but pass their variant on.
enum PslVariant { PSL_BMC, PSL_BMC_INC, PSL_SBMC, PSL_SBMC_INC };

const char *const H = "   -h \t\t\tPrints the command usage.\n";
const char *const M1 = "   -m \t\t\tPipes output through the program specified\n";
const char *const M2 = "      \t\t\tby the \"PAGER\" environment variable if defined,\n";
const char *const M3 = "      \t\t\telse through the UNIX command \"more\".\n";
const char *const O = "   -o file\t\tWrites the generated output to \"file\".\n";
const char *const N = "   -n number\t\tChecks only the PSLSPEC with the given index number.\n";
const char *const PF = "   -p \"psl-expr\"\tChecks only the given PSL formula.\n";
const char *const PN = "   -P \"name\"\t\tChecks only the PSLSPEC with the given name.\n";
const char *const G = "   -g \t\t\tDumps generated problems in DIMACS format.\n";
const char *const ONE = "   -1 \t\t\tGenerates and solves single problems.\n";
const char *const K =
    "   -k bmc_length\tChecks the property using <bmc_length> value instead \n\t\t\tof using the variable "
    "<bmc_length> value.\n";
const char *const L =
    "   -l loopback\t\tChecks the property using <loopback> value\n\t\t\tinstead of using the variable "
    "<bmc_loopback> value.\n";

// Each text lists just the switches its variant acts on: -g is left out for the incremental
// variants, and -c and -N appear for the incremental SBMC one alone. Keep it in step with the
// switch strings in psl_command.
int psl_usage(TamrixEnv_ptr env, PslVariant variant)
{
  switch (variant) {
    case PSL_BMC:
      return usage(env, {"usage: check_pslspec_bmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n",
                         "                         [-g] [-1] \n", "                         [-k bmc_length] [-l loopback]\n",
                         H, M1, M2, M3, O, N, PF, PN, G, ONE, K, L});
    case PSL_BMC_INC:
      return usage(env,
                   {"usage: check_pslspec_bmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n",
                    "                             [-1] \n", "                             [-k bmc_length] [-l loopback]\n",
                    H, M1, M2, M3, O, N, PF, PN, ONE, K, L});
    case PSL_SBMC:
      return usage(env,
                   {"usage: check_pslspec_sbmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n",
                    "                          [-g] [-1] \n", "                          [-k bmc_length] [-l loopback]\n", H,
                    M1, M2, M3, O, N, PF, PN, G, ONE, K, L});
    default:
      return usage(env,
                   {"usage: check_pslspec_sbmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n",
                    "                              [-1] [-c] [-N]\n",
                    "                              [-k bmc_length] [-l loopback]\n", H, M1, M2, M3, O, N, PF, PN, ONE, K,
                    L, "   -c \t\t\tPerforms completeness check (implies -i)\n",
                    "   -N \t\t\tDoes not perform virtual unrolling (implies -i).\n\n"});
  }
}

int psl_command(TamrixEnv_ptr env, int argc, char **argv, PslVariant variant)
{
  // The incremental SBMC variant alone gets h, i, c and N together; for the others -c and -N are
  // unknown switches, so their cases below cannot be reached. A letter followed by a colon takes a
  // value.
  const char *switches = variant == PSL_SBMC_INC ? "hicN1gmo:n:p:P:k:l:" : "h1gmo:n:p:P:k:l:";
  // The g letter is in both switch strings, so the incremental variants have to turn it down by
  // this flag instead of by the parser.
  const bool reads_g = variant == PSL_BMC || variant == PSL_SBMC;
  McCmdSelection sel;
  // Marks -k as not given. Negative values are rejected when -k is read, so a typed value can't be
  // mistaken for the marker, and -k 0 still counts as given.
  int k = -1;
  std::string loop_text;
  bool have_loop = false;
  bool single_prob = false;
  bool dump = false;
  bool complete = false;
  bool virtual_unrolling = true;

  // The scanner keeps its position in global state, so without the reset it would carry on from
  // where the previous command stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, switches)) != EOF) {
    // Cases that end in continue are finished here. Leaving the switch with break means the letter
    // is not handled yet and goes on to the shared selection switches below, so a new case has to
    // pick the right one.
    switch (c) {
      case '1': single_prob = true; continue;
      case 'g':
        if (!reads_g) return psl_usage(env, variant);
        dump = true;
        continue;
      case 'c':
        complete = true;
        continue;
      case 'N':
        virtual_unrolling = false;
        continue;
      case 'k':
        if (k != -1) {
          StreamMgr_print_error(streams(env), "Option -k cannot be specified more than once.\n");
          return 1;
        }
        // Both a text that is no integer and a negative number end here with the same message.
        if (util_str2int(util_optarg, &k) != 0 || k < 0) {
          StreamMgr_print_error(streams(env), "Error: string \"%s\" is not valid. An integer was expected.\n",
                                util_optarg);
          return 1;
        }
        continue;
      case 'l':
        if (have_loop) {
          StreamMgr_print_error(streams(env), "Option -l cannot be specified more than once.\n");
          return 1;
        }
        loop_text = util_optarg;
        have_loop = true;
        continue;
      case 'i': return psl_usage(env, variant);
      default: break;
    }
    // Takes the switches that choose properties and output, filling sel. A failed switch returns 1
    // without the usage text, while a letter it does not take, as well as an unknown one, prints
    // the usage.
    switch (mc_cmd_selection_switch(env, sel, c)) {
      case MC_CMD_SWITCH_TAKEN: break;
      case MC_CMD_SWITCH_FAILED: return 1;
      default: return psl_usage(env, variant);
    }
  }
  // Words left over after the switches are an error, since the commands take no plain arguments.
  if (util_optind < argc) return psl_usage(env, variant);
  if (k == -1) k = get_bmc_pb_length(opts(env));
  int loop = 0;
  // Needs the final k, because the loopback is worked out against the bound; moving it above the
  // default for k would hand it -1. A null text tells the callee that -l was absent.
  if (Bmc_Cmd_compute_rel_loop(env, &loop, have_loop ? loop_text.c_str() : nullptr, k) != BMC_CMD_SUCCESS) return 1;
  if (Compile_check_if_encoding_was_built(env, errfile(env)) != 0) return 1;
  if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  int index = sel.index;
  // The typed formula becomes a database entry and its index replaces the selected one, so the
  // core calls handle it like any stored property. Doing this after the model checks keeps a
  // command that fails early from leaving an entry behind.
  if (sel.have_formula) {
    index = PropDb_prop_parse_and_add(db(env), SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)),
                                      sel.formula.c_str(), Prop_Psl, nullptr);
    if (index == -1) return 1;
  }
  // Has to stay in scope until the function returns, so that the redirection spans the whole
  // check.
  UtilsCmdOutput out(env, sel.output_file(), sel.pager);
  if (out.redirect() != 0) return 1;
  switch (variant) {
    // The two flags after index are dump and incremental solving. The incremental calls pass a
    // fixed false for dump, which matches the refusal of -g above.
    case PSL_BMC: return bmc_cmd_gen_solve_psl_selected_or_all_props(env, index, dump, false, single_prob, k, loop);
    case PSL_BMC_INC: return bmc_cmd_gen_solve_psl_selected_or_all_props(env, index, false, true, single_prob, k, loop);
    case PSL_SBMC:
      // The last two arguments are the defaults of complete and virtual_unrolling, spelled out
      // because this variant has no -c or -N to change them.
      return sbmc_cmd_gen_solve_psl_selected_or_all_props(env, index, dump, false, single_prob, k, loop, false, true);
    default:
      return sbmc_cmd_gen_solve_psl_selected_or_all_props(env, index, false, true, single_prob, k, loop, complete,
                                                          virtual_unrolling);
  }
}

}  // namespace

int bmc_CommandCheckPslSpecBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  return psl_command(env, argc, argv, PSL_BMC);
}

int bmc_CommandCheckPslSpecBmcInc(TamrixEnv_ptr env, int argc, char **argv)
{
  return psl_command(env, argc, argv, PSL_BMC_INC);
}

int sbmc_CommandCheckPslSpecSbmc(TamrixEnv_ptr env, int argc, char **argv)
{
  return psl_command(env, argc, argv, PSL_SBMC);
}

int sbmc_CommandCheckPslSpecSbmcInc(TamrixEnv_ptr env, int argc, char **argv)
{
  return psl_command(env, argc, argv, PSL_SBMC_INC);
}
