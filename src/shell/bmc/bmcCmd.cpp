// Registration of the BMC commands, bmc_setup, the switch parser and
// loopback routine the BMC commands share, and the property runners.
#include "shell/bmc/bmcCmd.h"

#include <string>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/utils/NodeList.h"
#include "shell/bmc/bmcCmdInt.h"
#include "shell/bmc/bmcCmdSim.h"

using namespace bmc_cmd;

/* Registration ------------------------------------------------------------ */

void Bmc_AddCmd(TamrixEnv_ptr env)
{
// Each row of the table becomes one Cmd_CommandAdd call, with #name turning the row's first
// argument into the command string. The order of the rows is therefore the order of registration.
#define BMC_CMD(name, handler, reentrant) Cmd_CommandAdd(env, #name, handler, 0, reentrant);
#include "shell/bmc/bmcCmdTable.def"
#undef BMC_CMD
  // The SBMC commands come along with the BMC ones, so a caller of Bmc_AddCmd needs no second call
  // for them.
  SBmc_AddCmd(env);
}

void Bmc_Cmd_quit(TamrixEnv_ptr env)
{
  // The same table now expands to a list of strings, so the names removed match the names
  // registered without a second list to maintain.
  static const char *const names[] = {
#define BMC_CMD(name, handler, reentrant) #name,
#include "shell/bmc/bmcCmdTable.def"
#undef BMC_CMD
  };
  for (const char *name : names)
    if (!Cmd_CommandRemove(env, name)) break;
  // Reached even when the loop above stopped early, so a missing BMC command does not keep the
  // SBMC ones registered.
  Sbmc_Cmd_quit(env);
}

void SBmc_AddCmd(TamrixEnv_ptr env)
{
// Same expansion as in Bmc_AddCmd, over the SBMC table. BMC_CMD has to be undefined after each use
// so that the next one can give it another meaning.
#define BMC_CMD(name, handler, reentrant) Cmd_CommandAdd(env, #name, handler, 0, reentrant);
#include "shell/bmc/sbmcCmdTable.def"
#undef BMC_CMD
}

void Sbmc_Cmd_quit(TamrixEnv_ptr env)
{
  static const char *const names[] = {
#define BMC_CMD(name, handler, reentrant) #name,
#include "shell/bmc/sbmcCmdTable.def"
#undef BMC_CMD
  };
  for (const char *name : names)
    if (!Cmd_CommandRemove(env, name)) break;
}

/* bmc_setup ----------------------------------------------------------------- */

int Bmc_CommandBmcSetup(TamrixEnv_ptr env, int argc, char **argv)
{
  bool forced = false;
  // The scanner keeps its position between calls, so it is reset before a new argv is read.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hf")) != EOF) {
    // Both -h and an unknown switch end in the usage text and result 1.
    if (c == 'f') forced = true;
    else
      return usage(env, {"usage: bmc_setup [-h][-f]\n", "  -h \t\tPrints the command usage.\n",
                         "  -f \t\tForces the BMC model to be built.\n"});
  }
  // The Boolean model must exist before the BMC structures are set up. The -f flag is handed to
  // this test as well as to the setup itself.
  if (Compile_check_if_bool_model_was_built(env, errfile(env), forced) != 0) return 1;
  // A repeated setup is refused unless -f was given; with -f the setup runs again.
  if (cmp_struct_get_bmc_setup(cmps) && !forced) {
    StreamMgr_print_error(streams(env), "A call to bmc_setup has already been done.\n");
    return 1;
  }
  Bmc_Pkg_bmc_setup(env, forced);
  return 0;
}

/* Switches -------------------------------------------------------------------- */

namespace {

void print_multiple_properties(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams(env), "Error: It is not possible to specify multiple properties to be checked \n");
  StreamMgr_print_error(streams(env), "      using \"-p <formula>\" and/or \"-n <property_idx>\" options\n\n");
}

void print_invalid_number(TamrixEnv_ptr env, const char *text)
{
  StreamMgr_print_error(streams(env), "Error: string \"%s\" is not valid. An integer was expected.\n", text);
}

void print_incompatible_loop(TamrixEnv_ptr env, int k, int l)
{
  // The loopback is held as an integer code, so it is turned back into text before it is shown to
  // the user.
  char text[32];
  Bmc_Utils_ConvertLoopFromInteger(l, text, sizeof(text));
  StreamMgr_print_error(streams(env), "Error: length=%d and loopback=%s are not compatible.\n", k, text);
}

// The loopback of text tested against k: 5 with *loop the value as
// written, else 0 after the message.
int read_loop(TamrixEnv_ptr env, const char *text, int k, int *loop)
{
  // Starts as failure, so the text is accepted only if the conversion reports success.
  int outcome = BMC_UTILS_OUTCOME_FAILURE;
  const int l = Bmc_Utils_ConvertLoopFromString(text, &outcome);
  if (outcome != BMC_UTILS_OUTCOME_SUCCESS) {
    print_invalid_number(env, text);
    return BMC_CMD_FAILURE;
  }
  // The absolute form is needed just for the test against k. The caller still receives l in its
  // relative form, which stays meaningful when the bound changes.
  if (Bmc_Utils_Check_k_l(k, Bmc_Utils_RelLoop2AbsLoop(l, k)) != BMC_UTILS_OUTCOME_SUCCESS) {
    print_incompatible_loop(env, k, l);
    return BMC_CMD_FAILURE;
  }
  *loop = l;
  return BMC_CMD_SUCCESS;
}

// The property of a -n or -P switch, of the type; null after a message.
Prop_ptr selected_prop(TamrixEnv_ptr env, int c, const char *text, Prop_Type type)
{
  PropDb_ptr pdb = db(env);
  int index;
  // The switch letter decides how text is read: -n takes it as an index, -P as a name. Both end in
  // a database index, with -1 for no match.
  if (c == 'n') {
    index = PropDb_get_prop_index_from_string(pdb, text);
    if (index == -1) return nullptr;
  } else {
    index = PropDb_prop_parse_name(pdb, text);
    if (index == -1) {
      StreamMgr_print_error(streams(env), "No property named \"%s\"\n", text);
      return nullptr;
    }
  }
  Prop_ptr prop = PropDb_get_prop_at_index(pdb, index);
  // A property of another type is refused, so an LTL index given to an invariant command yields
  // null here.
  if (Prop_check_type(prop, type) != 0) return nullptr;
  return prop;
}

}  // namespace

// Works in two stages. The scan stores simple values at once but keeps the -l and -p texts aside;
// the loopback is then tested and the formula added once the whole line has been accepted. Strings
// copied before a failure stay in their slots, so the caller has to free them whatever the result.
int Bmc_cmd_options_handling(TamrixEnv_ptr env, int argc, char **argv, Prop_Type prop_type, Prop_ptr *res_prop,
                             int *res_k, int *res_l, char **res_a, char **res_s, char **res_o, bool *res_e,
                             int *res_step_k)
{
  // Null and false also serve as the "not seen yet" marks for the duplicate tests below. The
  // bound, loopback and step slots are left alone because they carry the caller's defaults; local
  // flags track their duplicates instead.
  if (res_prop != nullptr) *res_prop = nullptr;
  if (res_a != nullptr) *res_a = nullptr;
  if (res_s != nullptr) *res_s = nullptr;
  if (res_o != nullptr) *res_o = nullptr;
  if (res_e != nullptr) *res_e = false;

  // A colon marks a switch that takes an argument. With just the property and bound slots given,
  // the string becomes "hn:p:P:k:". A switch whose slot is null is never listed, which is why the
  // cases below can dereference their slots without a test.
  std::string switches = "h";
  if (res_prop != nullptr) switches += "n:p:P:";
  if (res_k != nullptr) switches += "k:";
  if (res_l != nullptr) switches += "l:";
  if (res_a != nullptr) switches += "a:";
  if (res_s != nullptr) switches += "s:";
  if (res_o != nullptr) switches += "o:";
  if (res_e != nullptr) switches += "e";
  if (res_step_k != nullptr) switches += "K:";

  std::string formula;
  bool have_formula = false;
  std::string loop_text;
  bool have_loop = false;
  bool have_k = false;
  bool have_step = false;

  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, switches.c_str())) != EOF) {
    switch (c) {
      case 'h': return BMC_CMD_HELP;
      case 'n':
      case 'P':
        // One property at most, however it is named: "-n 1 -n 2", "-n 1 -p f" and two -p switches
        // all end here.
        if (*res_prop != nullptr || have_formula) {
          print_multiple_properties(env);
          return BMC_CMD_FAILURE;
        }
        *res_prop = selected_prop(env, c, util_optarg, prop_type);
        if (*res_prop == nullptr) return BMC_CMD_FAILURE;
        break;
      case 'p':
        if (*res_prop != nullptr || have_formula) {
          print_multiple_properties(env);
          return BMC_CMD_FAILURE;
        }
        // Only the text is kept for now, because parsing it adds a property to the database.
        formula = util_optarg;
        have_formula = true;
        break;
      case 'k': {
        if (have_k) {
          StreamMgr_print_error(streams(env), "Option -k cannot be specified more than once.\n");
          return BMC_CMD_FAILURE;
        }
        int k = 0;
        // Zero is a valid bound, negative values are not. A caller can therefore preset -1 and
        // recognise afterwards that -k was absent.
        if (util_str2int(util_optarg, &k) != 0 || k < 0) {
          print_invalid_number(env, util_optarg);
          return BMC_CMD_FAILURE;
        }
        *res_k = k;
        have_k = true;
        break;
      }
      case 'l':
        if (have_loop) {
          StreamMgr_print_error(streams(env), "Option -l cannot be specified more than once.\n");
          return BMC_CMD_FAILURE;
        }
        // Held back until the bound is final, so "-l 3 -k 10" and "-k 10 -l 3" are treated alike.
        loop_text = util_optarg;
        have_loop = true;
        break;
      case 'a':
        // A non-null slot means an earlier -a already stored its copy, so no separate flag is
        // needed.
        if (*res_a != nullptr) {
          StreamMgr_print_error(streams(env), "Algorithm can be specified only once.\n\n");
          return BMC_CMD_FAILURE;
        }
        *res_a = util_strsav(util_optarg);
        break;
      case 's':
        if (*res_s != nullptr) {
          StreamMgr_print_error(streams(env), "Closure strategy can be specified only once.\n\n");
          return BMC_CMD_FAILURE;
        }
        *res_s = util_strsav(util_optarg);
        break;
      case 'o':
        // Unlike the other switches, a later -o replaces an earlier one.
        std::free(*res_o);
        *res_o = util_strsav(util_optarg);
        break;
      case 'e':
        if (*res_e) {
          StreamMgr_print_error(streams(env), "Option -e cannot be specified more than once.\n");
          return BMC_CMD_FAILURE;
        }
        *res_e = true;
        break;
      case 'K': {
        if (have_step) {
          StreamMgr_print_error(streams(env), "Option -K cannot be specified more than once.\n");
          return BMC_CMD_FAILURE;
        }
        int step = 0;
        // Unlike the bound, a step of zero is refused: the search has to advance.
        if (util_str2int(util_optarg, &step) != 0 || step <= 0) {
          print_invalid_number(env, util_optarg);
          return BMC_CMD_FAILURE;
        }
        *res_step_k = step;
        have_step = true;
        break;
      }
      default: return BMC_CMD_FAILURE;  // util_getopt has said why
    }
  }

  // Words left after the switches are refused. For "cmd -k 5 foo" the scan stops at index 3 while
  // argc is 4.
  if (util_optind < argc) {
    StreamMgr_print_error(streams(env), "You specified one or more invalid options.\n\n");
    return BMC_CMD_FAILURE;
  }

  // Without -l the caller's value stays in *res_l and is not tested here.
  if (have_loop) {
    // The bound is the -k value or the caller's default.
    const int k = res_k != nullptr ? *res_k : 0;
    if (read_loop(env, loop_text.c_str(), k, res_l) != BMC_CMD_SUCCESS) return BMC_CMD_FAILURE;
  }

  // Done last so that an error in another switch leaves no new property in the database. The model
  // is tested here just for -p; for -n, -P or no property that test is left to the caller.
  if (have_formula) {
    if (Bmc_check_if_model_was_built(env, errfile(env), false) != 0) return BMC_CMD_FAILURE;
    PropDb_ptr pdb = db(env);
    const int index = PropDb_prop_parse_and_add(pdb, SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)),
                                                formula.c_str(), prop_type, nullptr);
    if (index == -1) return BMC_CMD_FAILURE;
    *res_prop = PropDb_get_prop_at_index(pdb, index);
  }
  return BMC_CMD_SUCCESS;
}

int Bmc_Cmd_compute_rel_loop(TamrixEnv_ptr env, int *rel_loop, const char *str_loop, int k)
{
  // The bound k plays no part in this case. The null outcome argument means that a conversion
  // failure is not reported back here.
  if (str_loop == nullptr) {
    *rel_loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts(env)), nullptr);
    return BMC_CMD_SUCCESS;
  }
  // Shares the parser's routine, so a text is accepted or refused by the same rules in both
  // places.
  return read_loop(env, str_loop, k, rel_loop);
}

/* Runners ----------------------------------------------------------------------- */

namespace {

// The presence of a file name template alone decides whether a problem is dumped, so the runners
// take no separate dump flag.
BmcDumpType dump_type_of(const char *fname_template)
{
  return fname_template != nullptr ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
}

// A chosen PSL property by index: its type tested first.
template <class Check>
int psl_selected_or_all(TamrixEnv_ptr env, int prop_no, Check &&check)
{
  // An index of -1 stands for no chosen property and selects the loop over the list below.
  if (prop_no != -1) {
    Prop_ptr prop = PropDb_get_prop_at_index(db(env), prop_no);
    if (prop == nullptr || Prop_check_type(prop, Prop_Psl) != 0) return 1;
    return check(prop);
  }
  PropList props(env, Prop_Psl);
  // A PSL property that fails Prop_is_psl_ltl counts as 0, so it is passed over and the loop
  // continues. This filter applies to the list, not to a property chosen by index.
  return props.run([&](Prop_ptr prop) { return Prop_is_psl_ltl(prop) ? check(prop) : 0; });
}

}  // namespace

int bmc_cmd_gen_solve_ltl_selected_or_all_props(TamrixEnv_ptr env, Prop_ptr ltlprop, int k, int relative_loop,
                                                const char *fname_template, bool must_inc_length,
                                                bool must_solve)
{
  auto run = [&](Prop_ptr prop) {
    return Bmc_GenSolveLtl(env, prop, k, relative_loop, must_inc_length, must_solve, dump_type_of(fname_template),
                           fname_template);
  };
  // Any nonzero result is reduced to 1, for a single property and for the list alike, so callers
  // can return it as a command status.
  if (ltlprop != nullptr) return run(ltlprop) != 0 ? 1 : 0;
  PropList props(env, Prop_Ltl);
  return props.run(run) != 0 ? 1 : 0;
}

int bmc_cmd_gen_solve_invar_selected_or_all_props(TamrixEnv_ptr env, Prop_ptr invarprop,
                                                  const char *fname_template, bool must_solve)
{
  // One lambda serves both the chosen property and the list, so the two paths cannot differ in
  // their arguments.
  auto run = [&](Prop_ptr prop) {
    return Bmc_GenSolveInvar(env, prop, must_solve, dump_type_of(fname_template), fname_template);
  };
  if (invarprop != nullptr) return run(invarprop) != 0 ? 1 : 0;
  PropList props(env, Prop_Invar);
  return props.run(run) != 0 ? 1 : 0;
}

int sbmc_cmd_gen_solve_ltl_selected_or_all_props(TamrixEnv_ptr env, Prop_ptr ltlprop, int k, int relative_loop,
                                                 const char *fname_template, bool single_prob, bool must_solve)
{
  auto run = [&](Prop_ptr prop) {
    // The single_prob flag is passed negated: asking for a single problem turns off the stepping
    // through lengths.
    return Bmc_SBMCGenSolveLtl(env, prop, k, relative_loop, !single_prob, must_solve, dump_type_of(fname_template),
                               fname_template);
  };
  if (ltlprop != nullptr) return run(ltlprop) != 0 ? 1 : 0;
  PropList props(env, Prop_Ltl);
  return props.run(run) != 0 ? 1 : 0;
}

int bmc_cmd_gen_solve_psl_selected_or_all_props(TamrixEnv_ptr env, int prop_no, bool dump_prob, bool inc_sat,
                                                bool single_prob, int k, int rel_loop)
{
  // Unlike the LTL and invariant runners, the PSL ones return the check's own nonzero value
  // without reducing it to 1.
  return psl_selected_or_all(env, prop_no, [&](Prop_ptr prop) {
    return Bmc_Gen_check_psl_property(env, prop, dump_prob, inc_sat, single_prob, k, rel_loop);
  });
}

int sbmc_cmd_gen_solve_psl_selected_or_all_props(TamrixEnv_ptr env, int prop_no, bool dump_prob, bool inc_sat,
                                                 bool single_prob, int k, int rel_loop, bool is_complete,
                                                 bool do_virtual_unrolling)
{
  return psl_selected_or_all(env, prop_no, [&](Prop_ptr prop) {
    // The argument order differs from this runner's own parameters: is_complete and
    // do_virtual_unrolling come before single_prob here. These are neighbouring bools, so a swap
    // would still compile.
    return Sbmc_Gen_check_psl_property(env, prop, dump_prob, inc_sat, is_complete, do_virtual_unrolling, single_prob,
                                       k, rel_loop);
  });
}
