// The option readers and the three commands of PSL bounded model checking over
// automaton tableaux: sugar_check_pslspec_bmc, sugar_pslspec_zigzag_inc_bmc and
// ltlspec_zigzag_inc_bmc.
#include <ctime>
#include <string>

#include "addons/sugar/sugarBmc.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcMachines.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

using bmc_machines::errmgr_of;
using bmc_machines::opts_of;
using bmc_machines::streams_of;

namespace {

// Turns shell arguments into calls of the bounded searches. A command loads its defaults from the
// options, lets read_options overwrite them, checks that the model is flattened and set up, and
// then runs its search on the chosen property or on all properties of its type. The two option
// readers are thin wrappers whose null arguments decide which switches exist. Reading can add a
// property to the database, so it does that last, once the rest of the line has been accepted.
PropDb_ptr propdb_of(TamrixEnv_ptr env) { return (PropDb_ptr)TamrixEnv_get_value(env, ENV_PROP_DB); }

// The two set-up checks; 0 when both hold, else 1 after the message.
int check_setup(TamrixEnv_ptr env)
{
  // The order of the tests is the order in which the user has to run the commands, so the message
  // names the first step that is still to be done.
  StreamMgr_ptr s = streams_of(env);
  if (!cmp_struct_get_flatten_hrc(cmps)) {
    StreamMgr_print_error(s, "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
    return 1;
  }
  if (!cmp_struct_get_bmc_setup(cmps)) {
    StreamMgr_print_error(s, "Bmc must be setup before. Use the \"bmc_setup\" command.\n");
    return 1;
  }
  return 0;
}

// A null output pointer removes its option from the option string, and so its case below is not
// reached. negate is the exception: -s is accepted in every set-up, so that pointer must not be
// null. On failure no dump name is left for the caller to free.
int read_options(TamrixEnv_ptr env, int argc, char **argv, Prop_Type type, bool hjl, Prop_ptr *property,
                 int *bound, int *loopback, int *negate, char **dump_name, int *virtual_unrolling,
                 int *standard_interface)
{
  StreamMgr_ptr s = streams_of(env);
  ErrorMgr_ptr em = errmgr_of(env);
  PropDb_ptr db = propdb_of(env);
  std::string opts = "hs";
  if (property != nullptr) opts += "n:p:";
  if (hjl && virtual_unrolling != nullptr) opts += "N";
  if (hjl && standard_interface != nullptr) opts += "S";
  if (bound != nullptr) opts += "k:";
  if (!hjl && loopback != nullptr) opts += "l:";
  if (dump_name != nullptr) opts += "o:";
  // Null after a successful return means that no property was chosen, which the commands take as a
  // request to check them all.
  if (property != nullptr) *property = nullptr;
  if (dump_name != nullptr) *dump_name = nullptr;
  bool have_prop = false, have_k = false, have_l = false;
  std::string text, loop_text;
  bool have_text = false;
  // util_getopt keeps its position between calls, so without the reset a second command in the
  // same shell would start where the first one stopped.
  util_getopt_reset();
  int c;
  // Frees the copied dump name and clears the pointer, so a caller that frees it as well frees
  // null. The help case calls it for this effect alone and returns its own code.
  auto fail = [&]() {
    if (dump_name != nullptr && *dump_name != nullptr) {
      free(*dump_name);
      *dump_name = nullptr;
    }
    return SUGAR_OPT_ERROR;
  };
  while ((c = util_getopt(argc, argv, opts.c_str())) != EOF) {
    switch (c) {
      case 'h': fail(); return SUGAR_OPT_HELP;
      case 's': *negate = 0; break;
      case 'n': {
        // -n and -p share have_prop, so either one given twice, or both together, is refused.
        if (have_prop) {
          ErrorMgr_error_property_already_specified(em);
          return fail();
        }
        const int idx = PropDb_get_prop_index_from_string(db, util_optarg);
        if (idx == -1) return fail();
        *property = PropDb_get_prop_at_index(db, idx);
        have_prop = true;
        // A valid index is not enough: the property must also be of the type the command checks.
        if (Prop_check_type(*property, type) != 0) return fail();
        break;
      }
      case 'p':
        if (have_prop) {
          ErrorMgr_error_property_already_specified(em);
          return fail();
        }
        // The text is only remembered here. Parsing it at once would leave a new property in the
        // database even if a later option turned out to be wrong.
        text = util_optarg;
        have_text = have_prop = true;
        break;
      case 'k': {
        if (have_k) {
          StreamMgr_print_error(s, "Option -k cannot be specified more than once.\n");
          return fail();
        }
        int v = 0;
        // Zero is a valid bound; text that is not a number and negative values are refused.
        if (util_str2int(util_optarg, &v) != 0 || v < 0) {
          ErrorMgr_error_invalid_number(em, util_optarg);
          return fail();
        }
        *bound = v;
        have_k = true;
        break;
      }
      case 'l':
        if (have_l) {
          StreamMgr_print_error(s, "Option -l cannot be specified more than once.\n");
          return fail();
        }
        // Whether a loop fits depends on the bound, and -k may still follow, as in "-l 3 -k 5".
        // The text is therefore kept and judged after the last option.
        loop_text = util_optarg;
        have_l = true;
        break;
      case 'o':
        // A repeated -o is allowed and the last name wins; the earlier copy is freed first. The
        // remaining copy belongs to the caller.
        if (*dump_name != nullptr) free(*dump_name);
        *dump_name = util_strsav(util_optarg);
        break;
      case 'N': *virtual_unrolling = 0; break;
      case 'S': *standard_interface = 1; break;
      default: return fail();
    }
  }
  // Words left over after the options, such as a formula given without -p, are an error.
  if (argc != util_optind) {
    StreamMgr_print_error(s, "You specified one or more invalid options.\n\n");
    return fail();
  }
  if (have_l) {
    int outcome = 0;
    const int l = Bmc_Utils_ConvertLoopFromString(loop_text.c_str(), &outcome);
    if (outcome != SUGAR_OPT_OK) {
      ErrorMgr_error_invalid_number(em, loop_text.c_str());
      return fail();
    }
    // Without -k this is the bound the caller put in from the options.
    const int k = bound != nullptr ? *bound : 0;
    // The resolved loop is used for the test alone; the caller receives l as given, because the
    // search resolves it again for every bound it tries. A loopback that comes from the defaults
    // does not pass through this test.
    if (Bmc_Utils_Check_k_l(k, Bmc_Utils_RelLoop2AbsLoop(l, k)) != SUGAR_OPT_OK) {
      ErrorMgr_error_bmc_invalid_k_l(em, k, l);
      return fail();
    }
    *loopback = l;
  }
  if (have_text) {
    // The set-up is checked before parsing, since the new property is to be added against the
    // model's symbol table. The commands repeat the check afterwards for the cases without -p.
    if (check_setup(env) != 0) return fail();
    SymbTable_ptr st = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
    const int idx = PropDb_prop_parse_and_add(db, st, text.c_str(), type, nullptr);
    if (idx == -1) return fail();
    *property = PropDb_get_prop_at_index(db, idx);
  }
  return SUGAR_OPT_OK;
}

// The lines go through "%s", so a percent sign in a help text is printed as it stands. The
// constant 1 lets a command print its help and return in one statement.
int print_lines(TamrixEnv_ptr env, std::initializer_list<const char *> lines)
{
  for (const char *l : lines) StreamMgr_print_error(streams_of(env), "%s", l);
  return 1;
}

// Runs check on the property, or on every property of the type in database
// order, stopping with 1 at the first failure.
template <class F>
int run_selected_or_all(TamrixEnv_ptr env, Prop_ptr prop, Prop_Type type, F check)
{
  if (prop != nullptr) return check(prop) != 0 ? 1 : 0;
  PropDb_ptr db = propdb_of(env);
  // The size is read again on every pass, and properties of other types are skipped. A PSL
  // property that already has a verdict gives 0 from its search, so it does not stop the run.
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db, i);
    if (Prop_get_type(p) != type) continue;
    if (check(p) != 0) return 1;
  }
  return 0;
}

// Owns the dump file name for the length of a command, through every return. It uses free, so s
// must be a heap string or null.
struct CStrHold {
  char *s = nullptr;
  ~CStrHold() { free(s); }
};

// These three help lines are shared by the two zigzag commands.
const char *const kZigK =
    "  -k max_length\tChecks the property using <max_length> value instead of using \n\t\tthe variable "
    "<bmc_length> value.\n";
const char *const kZigN = "  -N \t\tDo no virtual unrolling.\n";
const char *const kZigS = "  -S \t\tUse standard incremental SAT solver interface.\n";

}  // namespace

int bmc_cmd_options_handling(TamrixEnv_ptr env, int argc, char **argv, Prop_ptr *property, int *bound,
                             int *loopback, int *negate, char **dump_name)
{
  // The two null arguments switch off -N and -S, which belong to the incremental commands.
  return read_options(env, argc, argv, Prop_Psl, false, property, bound, loopback, negate, dump_name, nullptr,
                      nullptr);
}

int bmc_HJL_cmd_options_handling(TamrixEnv_ptr env, int argc, char **argv, int property_type, Prop_ptr *property,
                                 int *bound, char **dump_name, int *virtual_unrolling, int *standard_interface,
                                 int *negate)
{
  // The null loopback goes with the missing -l: the incremental searches consider all loops of a
  // bound.
  return read_options(env, argc, argv, (Prop_Type)property_type, true, property, bound, nullptr, negate, dump_name,
                      virtual_unrolling, standard_interface);
}

int Bmc_CommandCheckPSLSpecBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  // The defaults come from the shell's options, so -k and -l change this one run and leave the
  // stored options alone.
  int bound = get_bmc_pb_length(opts_of(env));
  int loopback = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts_of(env)), nullptr);
  int negate = 1;
  Prop_ptr prop = nullptr;
  CStrHold dump;
  const int r = bmc_cmd_options_handling(env, argc, argv, &prop, &bound, &loopback, &negate, &dump.s);
  if (r == SUGAR_OPT_HELP)
    return print_lines(
        env, {"\nUsage: sugar_check_pslspec_bmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n\t\t\t "
              "[-o <filename>]\n",
              "  -h \t\tPrints the command usage.\n", "  -n idx\tChecks the PSL property specified with <idx>.\n",
              "  -s \t\tDo not negate the formula thus looking for a SAT witness.\n",
              "  -p \"formula\"\tChecks the specified PSL property.\n",
              "\t\tIf no property is specified, checks all PSL properties.\n",
              "  -k max_length\tChecks the property using <max_length> value instead of using the\n\t\tvariable "
              "<bmc_length> value.\n",
              "  -l loopback\tChecks the property using <loopback> value instead of using the\n\t\tvariable "
              "<bmc_loopback> value.\n",
              "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns.\n\n"});
  if (r != SUGAR_OPT_OK) return 1;
  // Needed even though -p has made the same check, because with -n or with no property at all
  // nothing has tested the set-up yet.
  if (check_setup(env) != 0) return 1;
  return run_selected_or_all(env, prop, Prop_Psl, [&](Prop_ptr p) {
    // The search starts at bound 0, goes up to bound and solves each problem. A dump is made
    // exactly when a file name was given, and dump keeps that name alive until the last property
    // is done.
    return Sugar_BmcGenSolvePsl(env, p, bound, loopback, 1, 1, dump.s != nullptr ? 1 : 0, negate, dump.s);
  });
}

int SugarBmc_CommandHJLZigzagInc(TamrixEnv_ptr env, int argc, char **argv)
{
  int bound = get_bmc_pb_length(opts_of(env));
  int virtual_unrolling = 1, standard_interface = 0, negate = 1;
  Prop_ptr prop = nullptr;
  const int r = bmc_HJL_cmd_options_handling(env, argc, argv, Prop_Psl, &prop, &bound, nullptr, &virtual_unrolling,
                                             &standard_interface, &negate);
  if (r == SUGAR_OPT_HELP)
    return print_lines(env, {"\nUsage: sugar_pslspec_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n",
                             "  -h \t\tPrints the command usage.\n",
                             "  -s \t\tDo not negate the formula thus looking for a SAT witness.\n",
                             "  -n idx\tChecks the PSL property specified with <idx>\n        \t(using incremental "
                             "algorithms).\n",
                             "\t\tIf no property is specified, checks all PSL properties (using \n\t\tincremental "
                             "algorithms).\n",
                             kZigK, kZigN, kZigS});
  if (r != SUGAR_OPT_OK) return 1;
  if (check_setup(env) != 0) return 1;
  return run_selected_or_all(env, prop, Prop_Psl, [&](Prop_ptr p) {
    // Each property gets its own call, and with it its own solver and its own automaton layer.
    return Sugar_BmcGenSolvePslSBMC(env, p, bound, virtual_unrolling, 0, standard_interface, negate);
  });
}

int Bmc_CommandHJLZigzagInc(TamrixEnv_ptr env, int argc, char **argv)
{
  // Taken before the options are read, so the total printed at the end also covers parsing and the
  // set-up check.
  const clock_t start = clock();
  int bound = get_bmc_pb_length(opts_of(env));
  int virtual_unrolling = 1, standard_interface = 0, negate = 1;
  Prop_ptr prop = nullptr;
  const int r = bmc_HJL_cmd_options_handling(env, argc, argv, Prop_Ltl, &prop, &bound, nullptr, &virtual_unrolling,
                                             &standard_interface, &negate);
  if (r == SUGAR_OPT_HELP)
    return print_lines(env, {"\nUsage: HJL_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n",
                             "  -h \t\tPrints the command usage.\n",
                             "  -n idx\tChecks the LTL property specified with <idx>\n        \t(using incremental "
                             "algorithms).\n",
                             "\t\tIf no property is specified, checks all LTL properties (using \n\t\tincremental "
                             "algorithms).\n",
                             kZigK, kZigN, kZigS});
  if (r != SUGAR_OPT_OK) return 1;
  if (check_setup(env) != 0) return 1;
  const int res = run_selected_or_all(env, prop, Prop_Ltl, [&](Prop_ptr p) {
    // LTL properties go straight to the framework's incremental checker; no automaton layer is
    // declared for them here.
    return Sbmc_zigzag_incr(env, p, bound, virtual_unrolling != 0, false);
  });
  // A failed run returns before the timing line, so the total appears only after all chosen
  // properties have been handled.
  if (res != 0) return 1;
  if (opt_verbose_level_gt(opts_of(env), 0))
    StreamMgr_print_output(streams_of(env), "\nDEBUG: tottime: %.4f\n", (double)(clock() - start) / CLOCKS_PER_SEC);
  return 0;
}
