// Entry points of the safety-assessment add-on: its options and
// command-line options, its commands, and the frame every safety command
// shares (switches, property selection, build-state and option checks).
#include "addons/sa/sa.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/saZolv.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "addons/sa/tridex/tridex.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/cinit/TamrixCore.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/node/node.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/prop/PropRewriter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/compile/wffRewrite.h"
#include "shell/cmd/cmdCmd.h"

namespace {

const char *const kLayering = "sa_ft_layering";
const char *const kDcoi = "sa_ft_dcoi";
const char *const kFmeaCompact = "sa_fmea_compact";
const char *const kFmFile = "sa_fm_file";
const char *const kTridex = "sa_tridex";
const char *const kTridexTask = "sa_tridex_task_file";
const char *const kOcas = "sa_ocas";
const char *const kOcasTask = "sa_ocas_task_file";
const char *const kInitialized = "__sa_options_initialized__";

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

const char *text_option(OptsHandler_ptr opts, const char *name)
{
  const char *v = OptsHandler_get_string_option_value(opts, name);
  return v == reinterpret_cast<const char *>(OPTION_VALUE_INVALID) ? nullptr : v;
}

bool sa_opt_mode_trigger(OptsHandler_ptr opts, const char *, const char *value, OptionTriggerAction action,
                         void *arg)
{
  if ((action == TRIGGER_SET || action == TRIGGER_RESET) && value != nullptr && std::strcmp(value, "1") == 0) {
    TamrixEnv_ptr env = static_cast<TamrixEnv_ptr>(arg);
    const intptr_t xml = reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, "env_trace_xml_dumper"));
    return set_default_trace_plugin(opts, static_cast<int>(xml) - 1);
  }
  return true;
}


struct SaCommand {
  const char *name;
  PFI handler;
  const char *summary;  // the page of a command whose engine comes later
};

const SaCommand kCommands[] = {
    {"show_fault_variables", CommandShowFaultVariables, nullptr},
    {"compute_fault_tree", CommandComputeFaultTree, nullptr},
    {"compute_prime_implicants", CommandComputePrimeImplicants, nullptr},
    {"compute_fault_tree_bmc", CommandComputeFaultTreeBmc, nullptr},
    {"compute_fault_tree_bmc_inc", CommandComputeFaultTreeBmcInc, nullptr},
    {"compute_fault_tree_sbmc_inc", CommandComputeFaultTreeSbmcInc, nullptr},
    {"compute_fault_tree_bmc_bdd", CommandComputeFaultTreeBmcBdd, nullptr},
    {"compute_fault_tree_bmc_inc_bdd", CommandComputeFaultTreeBmcIncBdd, nullptr},
    {"compute_fault_tree_sbmc_inc_bdd", CommandComputeFaultTreeSbmcIncBdd, nullptr},
    {"compute_fault_tree_zolv_bmc", CommandComputeFaultTreeZolvBmc, nullptr},
    {"compute_fmea_table", CommandComputeFmeaTable, nullptr},
    {"compute_fmea_table_zolv_bmc", CommandComputeFmeaTableZolvBmc, nullptr},
    {"compute_fault_detection", CommandComputeFaultDetection, nullptr},
    {"compute_fault_detection_zolv_bmc", CommandComputeFaultDetectionZolvBmc, nullptr},
    {"compute_fault_isolation", CommandComputeFaultIsolation, nullptr},
    {"compute_fault_isolation_zolv_bmc", CommandComputeFaultIsolationZolvBmc, nullptr},
    {"compute_fault_tree_param", CommandComputeFaultTreeParam, nullptr},
    {"compute_fault_tree_param_klive", CommandComputeFaultTreeParamKlive, nullptr},
    {"compute_prime_implicants_param", CommandComputePrimeImplicantsParam, nullptr},
    {"generate_allocations", CommandOptimizeAllocation, nullptr},
};

const char *const kComputeFaultTreePage =
    "COMMAND= compute_fault_tree   Computes minimal cut sets and a fault tree by BDD reachability\n\n"
    "usage: compute_fault_tree [-f] [-h] [-m| -o file] [-N NR_FAIL] [-d] [-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n\n"
    "(-f is not handled.)\n\n"
    "With the option sa_ft_dcoi the event's configurations come from a backward\nsearch that takes in the model's variables only as it reaches them (the\ndynamic cone of influence); the event must read model variables only.\n\n"
    "The failure variables are the history monitors of the failure modes of the\n"
    "Tridex task file (option sa_tridex_task_file, or -sa_tridex_task on the\n"
    "command line): each becomes TRUE once its failure mode has occurred and stays\n"
    "TRUE. For the top-level event (the given next-expr, a set of bad states, or\n"
    "the negation of an INVARSPEC or LTLSPEC property) the command computes every\n"
    "configuration of failure variables under which a reachable state satisfies\n"
    "the event (CUT SETS), its minimal elements under set inclusion (MINIMAL CUT\n"
    "SETS) and their number per order (STATISTICS).\n\n"
    "  -t \t\tBuilds the fault tree: an OR of one gate per minimal cut set over\n"
    "     \t\tbasic events E<n>, written to <prefix>ft.xml, <prefix>gates.txt\n"
    "     \t\tand <prefix>events.txt.\n"
    "  -Q \t\tWith -t: only the top event's probability is computed.\n"
    "  -d \t\tWith -t: a dynamic tree. For each minimal cut set of two or more\n"
    "     \t\tfailures (at most 4) the orders in which they can first occur on\n"
    "     \t\ta path to the event are printed (ORDERING ANALYSIS) and its gate\n"
    "     \t\tbecomes priority-AND gates: PAND(x, y) for x before y, both\n"
    "     \t\tPAND(x, y) and PAND(y, x) for x and y together, an OR over\n"
    "     \t\talternatives. Probabilities read PAND as AND.\n"
    "  -p \t\tPrints the probability of the top event (failure modes are\n"
    "     \t\tindependent, with the probabilities of the task file).\n"
    "  -S \t\tWith -p: also writes fault_probability.m and fault_probability.py\n"
    "     \t\tin the prefix's directory.\n"
    "  -e \t\tWrites an example trace per minimal cut set to\n"
    "     \t\t<prefix>fault_cfg_<i>.trc.\n"
    "  -N n \t\tDrops configurations with more than n active failures.\n"
    "  -x prefix \tPrefix of the generated file names; with several properties\n"
    "     \t\teach gets _000, _001, ... after it.\n"
    "  -n index, -P name\tThe property whose negation is the top-level event.\n\n"
    "With option sa_ft_layering set before the reachable states are computed the\n"
    "search stops exploring states whose configuration already holds a known cut\n"
    "set. Needs go (or build_model) and a task file.\n";

const char *const kBmcPageUsage =
    " [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-N NR_FAIL] [-d] [-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n\n"
    "(-N has no effect; sa_ft_dcoi applies to the BDD completion of the _bdd variants.)\n\n"
    "For the top-level event (as for compute_fault_tree) the command asks the SAT\n"
    "solver, bound by bound from 0 to -k (default bmc_length), for a path that\n"
    "reaches the event; the failure configuration of the first event state of each\n"
    "path is a cut set, and its supersets are blocked before the next call. A bound\n"
    "grows only when it has no further cut set. The check property NOT F TLE is\n"
    "added to the property database. The \"_inc\" commands keep one incremental\n"
    "solver. The \"_bdd\" commands need option sa_ft_layering: the layered BDD\n"
    "reachability completes the cut sets found to those of all reachable states.\n"
    "  -l loop \tLoopback of the paths (default bmc_loopback).\n"
    "  -T mcs \tStops after mcs cut sets (0: no limit).\n"
    "  -e \t\tWrites the trace of each minimal cut set to\n"
    "     \t\t<prefix>fault_cfg_<i>.trc (the search's own trace when one fits).\n"
    "  -t, -Q, -d, -p, -S, -x, -n, -P\tAs for compute_fault_tree (-d needs the\n"
    "     \t\tBDD model: go or build_model).\n";

const char *const kSbmcPageUsage =
    " [-h] [-m| -o file] [-k length] [-T mcs] [-d] [-t [-Q]] [-e] [-p [-S]] [-V] [-c] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n\n"
    "(sa_ft_dcoi applies to the BDD completion of the _bdd variant.)\n\n"
    "As compute_fault_tree_bmc_inc (and _bmc_inc_bdd), with the simple bounded\n"
    "model checking encoding on one incremental solver.\n"
    "  -B \t\tBlocks found cut sets at every time step, permanently.\n"
    "  -c \t\tCompleteness check at each bound: when no loop-free path of the\n"
    "     \t\tbound can still reach the event, the search ends with\n"
    "     \t\t\"-- induction complete\" and every cut set is found.\n"
    "  -V \t\tNo virtual unrolling.\n";

const char *const kPrimeImplicantsPage =
    "COMMAND= compute_prime_implicants   Computes the prime implicants of a top-level event\n\n"
    "usage: compute_prime_implicants [-h] [-f] [-m| -o file] [-t] [-e] [-p [-S]] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n\n"
    "(-f is not handled; sa_ft_dcoi as for compute_fault_tree.)\n\n"
    "For the top-level event (as for compute_fault_tree) the command prints the\n"
    "prime implicants of the set of failure configurations under which a reachable\n"
    "state satisfies the event: the smallest conjunctions of failure variables and\n"
    "negated failure variables (a failure that must not have happened) that imply\n"
    "it (PRIME IMPLICANTS), and their number per order (STATISTICS; a negated\n"
    "failure does not count). When the event is monotone in the failures they\n"
    "are its minimal cut sets.\n"
    "  -t \t\tBuilds the fault tree, one gate per implicant; a negated failure\n"
    "     \t\tis a basic event \"NOT E<n>\".\n"
    "  -e \t\tWrites an example trace per implicant to <prefix>fault_cfg_<i>.trc.\n"
    "  -p, -S, -Q, -x, -n, -P, -m, -o\tAs for compute_fault_tree.\n";

const char *const kFmeaPage =
    "COMMAND= compute_fmea_table   Computes an FMEA table by BDD reachability\n\n"
    "usage: compute_fmea_table [-h] [-m| -o file] [-d] [-N NR_FAIL] [-t] [-e] [-x \"prefix_string\"] [-n <props> | \"next-expr\" ... \"next-expr\"]\n\n"
    "For every fault configuration with exactly 1, 2, ... NR_FAIL active failures\n"
    "(in the order of the failure variables) and every effect (a bad-state\n"
    "expression, or the negation of an INVAR property given with -n), prints a row\n"
    "when a reachable state of the configuration satisfies the effect.\n"
    "  -c \t\tCompact table: a configuration is skipped for an effect when smaller\n"
    "     \t\tlisted configurations of it do not together cover its failures.\n"
    "  -d \t\tDynamic table: one row per order in which the failures can occur\n"
    "     \t\tbefore the effect (no -c).\n"
    "  -t \t\tAlso writes <prefix>fmea_table.txt with the task file's names.\n"
    "  -e \t\tWrites an example trace per row to <prefix>fmea_trace_<row>.trc.\n";

const char *const kFaultDetectionPage =
    "COMMAND= compute_fault_detection   Lists the observables that detect a fault configuration\n\n"
    "usage: compute_fault_detection [-h] [-m| -o file] [-t [-Q]] [-x \"prefix_string\"]]\"next-expr\"\n\n"
    "An observable of the task file is listed when every path from every reachable\n"
    "state of the configuration eventually shows it. -t also writes\n"
    "<prefix>detection_means.txt.\n";

const char *const kFaultIsolationPage =
    "COMMAND= compute_fault_isolation   Computes one fault tree per observable\n\n"
    "usage: compute_fault_isolation [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"]\n\n"
    "For each observable n of the task file, computes the fault tree of the\n"
    "observable as compute_fault_tree does, with the file-name prefix\n"
    "<prefix>_<n>_ (sa_ft_dcoi as for compute_fault_tree). The result is 1\n"
    "when any observable fails.\n";

const char *const kAllocationsPage =
    "COMMAND= generate_allocations   Compares architectures by their allocations\n\n"
    "usage: generate_allocations [-h] [-p opt_type] [-x \"prefix_string\"] in_file_1 ... in_file_n\n\n"
    "Builds each model file in turn (the model loaded before is discarded), lists\n"
    "its solutions (initial states) with their requirement, cost and\n"
    "unreliability figures and, with -p (unrel_sr, unrel_br, cost or an\n"
    "expression over them), the optimal solutions and architectures, in\n"
    "<prefix>allocations.txt.\n";


const char *const kParamFaultTreePage =
    "COMMAND= compute_fault_tree_param   Computes minimal cut sets and a fault tree by parameter synthesis\n\n"
    "usage: compute_fault_tree_param [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-N NR_FAIL] [-x \"prefix_string\"] [-i] [-n index | -P name | \"next-expr\"]\n\n"
    "Every failure variable gets a frozen \"disabled\" parameter; one IC3\n"
    "parameter-synthesis run (on the AIG model, or with -i or infinite-precision\n"
    "variables by SMT IC3) finds the parameter values under which the enabled\n"
    "faults cannot reach the top-level event. Its complement is the set of failure\n"
    "configurations that make the event possible: CUT SETS, MINIMAL CUT SETS and\n"
    "STATISTICS are printed as for compute_fault_tree. The event is over state\n"
    "variables (LTL properties are first turned into invariants). Needs the\n"
    "Boolean model (go, or go_zolv with -i) and a task file.\n"
    "  -N n \t\tOnly cut sets of at most n failures are searched.\n"
    "  -e \t\tWrites an example trace per minimal cut set to\n"
    "     \t\t<prefix>fault_cfg_<i>.trc.\n"
    "  -t, -Q, -p, -S, -x, -n, -P, -m, -o\tAs for compute_fault_tree.\n";

const char *const kParamKlivePage =
    "COMMAND= compute_fault_tree_param_klive   Computes minimal cut sets and a fault tree by parameter synthesis over LTL\n\n"
    "usage: compute_fault_tree_param_klive [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-N NR_FAIL] [-x \"prefix_string\"] [-i] [-n index | -P name | \"ltl-expr\"]\n\n"
    "As compute_fault_tree_param, the top-level event being an LTL formula (for\n"
    "example \"F bad\"; with -n or -P the negation of an LTLSPEC, or F of the\n"
    "negation of an INVARSPEC). The event is kept LTL: the region comes from SMT\n"
    "bounded model checking up to bmc_length, completed by an IC3 k-liveness\n"
    "check. Needs the Boolean model (go) and a task file. -e is refused: an LTL\n"
    "event has no witness state for the cut-set traces.\n"
    "  -t, -Q, -p, -S, -N, -x, -i, -n, -P, -m, -o\tAs for compute_fault_tree_param.\n";

const char *const kParamPrimesPage =
    "COMMAND= compute_prime_implicants_param   Computes prime implicants by parameter synthesis\n\n"
    "usage: compute_prime_implicants_param [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"] [-i] [-n index | -P name | \"next-expr\"]\n\n"
    "As compute_prime_implicants, the configurations being found by one\n"
    "parameter-synthesis run over a \"disabled\" and a \"happened\" parameter per\n"
    "failure variable (see compute_fault_tree_param).\n";

const char *const kZolvFaultTreePage =
    "COMMAND= compute_fault_tree_zolv_bmc   Computes minimal cut sets and a fault tree by SMT bounded model checking\n\n"
    "usage: compute_fault_tree_zolv_bmc [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-N NR_FAIL] [-t [-Q]] "
    "[-e] [-p [-S]] [-M] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n\n"
    "For models with integer, real and word variables, after go_zolv. Bound by\n"
    "bound up to -k, the SMT solver looks for a path to the top-level event; the\n"
    "failure variables of its last state are a cut set, which is then blocked\n"
    "(with every superset, unless -M). -N blocks configurations with more\n"
    "active failures. -e writes the search's own traces to\n"
    "<prefix>fault_cfg_<i>.trc. A negative -k is refused.\n";

const char *const kZolvIsolationPage =
    "COMMAND= compute_fault_isolation_zolv_bmc   Computes one fault tree per observable by SMT bounded model checking\n\n"
    "usage: compute_fault_isolation_zolv_bmc [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-t [-Q]] [-e] "
    "[-p [-S]] [-x \"prefix_string\"]\n\n"
    "For each observable n of the task file, the tree of compute_fault_tree_zolv_bmc\n"
    "with the file-name prefix <prefix>_<n>_ (-L: the observable as an LTL event,\n"
    "-M: cut sets not monotonic). Stops at the first observable that fails.\n";

const char *const kZolvFmeaPage =
    "COMMAND= compute_fmea_table_zolv_bmc   Computes an FMEA table by SMT bounded model checking\n\n"
    "usage: compute_fmea_table_zolv_bmc [-h] [-m| -o file] [-k length] [-l loopback] [-N NR_FAIL] [-t] [-e] [-x "
    "\"prefix_string\"] [-n <props> | \"next-expr\" ... \"next-expr\"]\n\n"
    "For every configuration of 1..N failures and every effect, a row when a path\n"
    "of at most -k steps with that configuration reaches the effect (checked as\n"
    "!F(effect & configuration)). -c: compact table; -t: <prefix>fmea_table.txt;\n"
    "-e: <prefix>fmea_trace_<row>.trc.\n";

const char *const kZolvDetectionPage =
    "COMMAND= compute_fault_detection_zolv_bmc   Lists the observables that detect an event by SMT bounded model checking\n\n"
    "usage: compute_fault_detection_zolv_bmc [-h] [-d float | -c string] [-m| -o file] [-k length] [-l loopback] [-t] "
    "[-x \"prefix_string\"]]\"next-expr\"\n\n"
    "An observable is listed when no path of at most -k steps violates\n"
    "G (event -> (F observable)), or with -c and -d,\n"
    "G (counter = 0 -> F (observable & counter <= bound)). -t also writes\n"
    "<prefix>detection_means.txt.\n";

const char *const kShowFaultVariablesPage =
    "COMMAND= show_fault_variables   Prints the failure modes of the task file\n\n"
    "usage: show_fault_variables [-h] [-m| -o file] [-v]\n"
    "  -v \t\tPrints the name of each failure mode.\n";

}  // namespace

// ---- Options ------------------------------------------------------------------

bool opt_sa_tridex(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, kTridex); }
bool opt_sa_ocas(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, kOcas); }
bool opt_sa_ft_layering(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, kLayering); }
bool opt_sa_ft_dcoi(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, kDcoi); }
bool opt_sa_fmea_compact(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, kFmeaCompact); }
bool opt_sa_tridex_or_default(OptsHandler_ptr opts) { return opt_sa_tridex(opts) || !opt_sa_ocas(opts); }
const char *get_sa_tridex_task_file(OptsHandler_ptr opts) { return text_option(opts, kTridexTask); }
const char *get_sa_ocas_task_file(OptsHandler_ptr opts) { return text_option(opts, kOcasTask); }
const char *get_sa_fm_file(OptsHandler_ptr opts) { return text_option(opts, kFmFile); }

void Sa_init_opt(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = opts_of(env);
  if (OptsHandler_is_option_registered(opts, kInitialized) && OptsHandler_get_bool_option_value(opts, kInitialized))
    return;
  OptsHandler_register_bool_option(opts, kLayering, false, true);
  OptsHandler_register_bool_option(opts, kDcoi, false, true);
  OptsHandler_register_bool_option(opts, kFmeaCompact, false, true);
  OptsHandler_register_generic_option(opts, kFmFile, "", true);
  OptsHandler_register_bool_option(opts, kTridex, false, true);
  OptsHandler_add_option_trigger(opts, kTridex, sa_opt_mode_trigger, env);
  OptsHandler_register_generic_option(opts, kTridexTask, nullptr, true);
  OptsHandler_register_bool_option(opts, kOcas, false, true);
  OptsHandler_add_option_trigger(opts, kOcas, sa_opt_mode_trigger, env);
  OptsHandler_register_generic_option(opts, kOcasTask, nullptr, true);
  Sa_init_cmd_opt();
  OptsHandler_register_bool_option(opts, kInitialized, true, false);
}

void Sa_init_cmd_opt(void)
{
  struct Row {
    const char *name, *param, *option, *usage;
  };
  static const Row rows[] = {
      {"-vars_order", "t", "vars_order_type", "sets the default static variable order to type \"t\" (sa package only)"},
      {"-sa_ft_layering", nullptr, kLayering, "enables use of layered fault tree computation (sa package)"},
      {"-sa_ft_dcoi", nullptr, kDcoi, "enables use of DCOI fault tree computation (sa package)"},
      {"-sa_fmea_compact", nullptr, kFmeaCompact, "enables generation of non-redundant fmea tables (sa package)"},
      {"-sa_fm_file", "f", kFmFile, "sets failure mode file to \"f\" (sa package)"},
      {"-sa_tridex", nullptr, kTridex, "enables TRIDEX toolset compatibility (sa package)"},
      {"-sa_tridex_task", "f", kTridexTask, "reads TRIDEX task information from file \"f\" (sa package)"},
      {"-sa_ocas", nullptr, kOcas, "enables OCAS toolset compatibility (sa package)"},
      {"-sa_ocas_task", "f", kOcasTask, "reads OCAS task information from file \"f\" (sa package)"},
  };
  for (const Row &r : rows)
    TamrixCore_add_env_command_line_option(r.name, r.usage, r.param, r.option, true, false, nullptr, nullptr);
}

// ---- Package --------------------------------------------------------------------

void Sa_Init(TamrixEnv_ptr env) { Sa_init_opt(env); }

void Sa_End(TamrixEnv_ptr env)
{
  (void)env;
  TRIDEX_monitors_quit();
  TRIDEX_reset_task_file();
  OCAS_reset_task_file();
  ft_release_all();
}

void Sa_Cmd_init(TamrixEnv_ptr env)
{
  for (const SaCommand &c : kCommands) {
    Cmd_CommandAdd(env, c.name, c.handler, 0, true);
    if (c.summary != nullptr) {
      // The registry keeps the text's address: the pages live as long as the program.
      static std::map<std::string, std::string> pages;
      std::string &page = pages[c.name];
      page = std::string("COMMAND= ") + c.name + "   " + c.summary + "\n\n" + c.name +
             ": not available yet\n\nThe engine of this command is not part of this version.\n";
      cmd_help_add(env, c.name, page.c_str());
    }
  }
  cmd_help_add(env, "compute_fault_tree", kComputeFaultTreePage);
  for (const char *name : {"compute_fault_tree_bmc", "compute_fault_tree_bmc_inc", "compute_fault_tree_bmc_bdd",
                           "compute_fault_tree_bmc_inc_bdd", "compute_fault_tree_sbmc_inc",
                           "compute_fault_tree_sbmc_inc_bdd"}) {
    static std::map<std::string, std::string> pages;
    std::string &page = pages[name];
    page = std::string("COMMAND= ") + name + "   Computes minimal cut sets and a fault tree by bounded model checking\n\n" +
           "usage: " + name + (std::strstr(name, "sbmc") != nullptr ? kSbmcPageUsage : kBmcPageUsage);
    cmd_help_add(env, name, page.c_str());
  }
  cmd_help_add(env, "show_fault_variables", kShowFaultVariablesPage);
  cmd_help_add(env, "compute_fmea_table", kFmeaPage);
  cmd_help_add(env, "compute_fault_tree_zolv_bmc", kZolvFaultTreePage);
  cmd_help_add(env, "compute_fault_isolation_zolv_bmc", kZolvIsolationPage);
  cmd_help_add(env, "compute_fmea_table_zolv_bmc", kZolvFmeaPage);
  cmd_help_add(env, "compute_fault_detection_zolv_bmc", kZolvDetectionPage);
  cmd_help_add(env, "generate_allocations", kAllocationsPage);
  cmd_help_add(env, "compute_fault_detection", kFaultDetectionPage);
  cmd_help_add(env, "compute_fault_isolation", kFaultIsolationPage);
  cmd_help_add(env, "compute_prime_implicants", kPrimeImplicantsPage);
  cmd_help_add(env, "compute_fault_tree_param", kParamFaultTreePage);
  cmd_help_add(env, "compute_prime_implicants_param", kParamPrimesPage);
  cmd_help_add(env, "compute_fault_tree_param_klive", kParamKlivePage);
}

void Sa_Cmd_quit(void) {}

// ---- Command frame ----------------------------------------------------------------

namespace {

enum SwitchKind {
  KIND_FLAG,      // sets its flag to its value
  KIND_COUNT,     // a number at least 0; a bad one is an error
  KIND_TEXT,      // -o, -x
  KIND_PROP,      // -l, -n index, -P name, read at once
  KIND_BOUND,     // a number at least min; a bad one is a usage error
  KIND_LOOP_K,    // -l, read after every switch
  KIND_REDIRECT,  // -m or -o, each excluding the other
  KIND_PROPS,     // -n index list, once
  KIND_DELAY,     // -d bound of the detection delay
  KIND_COUNTER,   // -c name of the delay counter
};

struct SwitchEntry {
  SaSwitchSet bit;
  const char *spec;
  SwitchKind kind;
  bool SaCmdOptions::*flag = nullptr;
  bool value = true;
  int32_t SaCmdOptions::*number = nullptr;
  int min = 0;
};

constexpr SwitchEntry flag(SaSwitchSet bit, const char *spec, bool SaCmdOptions::*f, bool value = true)
{
  return {bit, spec, KIND_FLAG, f, value, nullptr, 0};
}
constexpr SwitchEntry number(SaSwitchSet bit, const char *spec, SwitchKind kind, int32_t SaCmdOptions::*n, int min = 0)
{
  return {bit, spec, kind, nullptr, true, n, min};
}
constexpr SwitchEntry other(SaSwitchSet bit, const char *spec, SwitchKind kind) { return {bit, spec, kind}; }

const SwitchEntry kSwitches[] = {
    number(SA_SW_K, "k:", KIND_COUNT, &SaCmdOptions::bmc_length),
    other(SA_SW_L, "l:", KIND_PROP),
    number(SA_SW_T, "T:", KIND_COUNT, &SaCmdOptions::max_cut_sets),
    number(SA_SW_N, "N:", KIND_COUNT, &SaCmdOptions::max_failures),
    flag(SA_SW_TREE, "t", &SaCmdOptions::gen_tree),
    flag(SA_SW_E, "e", &SaCmdOptions::print_traces),
    flag(SA_SW_M, "m", &SaCmdOptions::use_pager),
    flag(SA_SW_P, "p", &SaCmdOptions::probability),
    flag(SA_SW_Q, "Q", &SaCmdOptions::quick_probability),
    flag(SA_SW_S, "S", &SaCmdOptions::symbolic_probability),
    other(SA_SW_O, "o:", KIND_TEXT),
    other(SA_SW_X, "x:", KIND_TEXT),
    other(SA_SW_NPROP, "n:", KIND_PROP),
    other(SA_SW_PNAME, "P:", KIND_PROP),
    flag(SA_SW_MONO, "M", &SaCmdOptions::monotonic, false),
    flag(SA_SW_I, "i", &SaCmdOptions::force_smt),
    flag(SA_SW_D, "d", &SaCmdOptions::dynamic),
    flag(SA_SW_V, "v", &SaCmdOptions::verbose),
    flag(SA_SW_VIRT, "V", &SaCmdOptions::virtual_unrolling, false),
    flag(SA_SW_B, "B", &SaCmdOptions::blocking_clauses),
    flag(SA_SW_C, "c", &SaCmdOptions::completeness_check),
    number(SA_SW_BOUND_K, "k:", KIND_BOUND, &SaCmdOptions::bmc_length, INT_MIN),
    number(SA_SW_BOUND_T, "T:", KIND_BOUND, &SaCmdOptions::max_cut_sets, 0),
    number(SA_SW_ORDER, "N:", KIND_BOUND, &SaCmdOptions::fmea_order, 1),
    other(SA_SW_LOOP_K, "l:", KIND_LOOP_K),
    other(SA_SW_PAGER, "m", KIND_REDIRECT),
    other(SA_SW_OUT, "o:", KIND_REDIRECT),
    other(SA_SW_PROPS, "n:", KIND_PROPS),
    flag(SA_SW_COMPACT, "c", &SaCmdOptions::compact),
    flag(SA_SW_LTL_OBS, "L", &SaCmdOptions::ltl_observables),
    other(SA_SW_DELAY, "d:", KIND_DELAY),
    other(SA_SW_COUNTER, "c:", KIND_COUNTER),
};

// A switch's value into the options; the outcome, after a printed message
// when it is not a success.
int apply_switch(TamrixEnv_ptr env, const SwitchEntry &e, const char *arg, SaCmdOptions *o)
{
  StreamMgr_ptr streams = streams_of(env);
  const char c = e.spec[0];
  switch (e.kind) {
  case KIND_FLAG: o->*e.flag = e.value; return SA_OPT_SUCCESS;
  case KIND_COUNT: {
    int value = 0;
    if (util_str2int(arg, &value) != 0) {
      StreamMgr_print_error(streams, "Invalid value \"%s\" for option -%c\n", arg, c);
      return SA_OPT_ERROR;
    }
    if (value < 0) {
      StreamMgr_print_error(streams, "Option -%c expects a positive value\n", c);
      StreamMgr_print_error(streams, "Invalid value \"%s\" for option -%c\n", arg, c);
      return SA_OPT_ERROR;
    }
    o->*e.number = value;
    return SA_OPT_SUCCESS;
  }
  case KIND_BOUND: {
    int value = 0;
    if (util_str2int(arg, &value) != 0) {
      StreamMgr_print_error(streams, "Option -%c: invalid number error\n", c);
      return SA_OPT_USAGE;
    }
    o->*e.number = value;
    if (value < e.min) {
      StreamMgr_print_error(streams, "Option -%c: number must be positive\n", c);
      return SA_OPT_USAGE;
    }
    return SA_OPT_SUCCESS;
  }
  case KIND_TEXT:
    if (c == 'o') {
      o->output_file = arg;
      o->has_output_file = true;
    }
    else
      o->prefix = arg;
    return SA_OPT_SUCCESS;
  case KIND_REDIRECT:
    if (c == 'm') {
      if (o->has_output_file) return SA_OPT_USAGE;
      o->use_pager = true;
      return SA_OPT_SUCCESS;
    }
    if (o->use_pager) return SA_OPT_USAGE;
    o->has_output_file = true;
    o->output_file = arg;
    StreamMgr_print_output(streams, "Output to file: %s\n", arg);
    return SA_OPT_SUCCESS;
  case KIND_LOOP_K: o->loop_text = arg; return SA_OPT_SUCCESS;
  case KIND_PROPS:
    if (o->has_prop_list) return SA_OPT_USAGE;
    o->has_prop_list = true;
    o->prop_list = arg;
    return SA_OPT_SUCCESS;
  case KIND_DELAY: {
    if (o->has_delay) {
      StreamMgr_print_error(streams, "Error: parameter '-d' defined more than once.\n");
      return SA_OPT_ERROR;
    }
    char *end = nullptr;
    const double v = std::strtod(arg, &end);
    if (end == arg || *end != '\0') {
      StreamMgr_print_error(streams, "Error: \"%s\" is not a valid value (must be a number).\n", arg);
      return SA_OPT_ERROR;
    }
    if (v < 0) {
      StreamMgr_print_error(streams, "Error: detection delay bound must be non-negative.\n");
      return SA_OPT_ERROR;
    }
    o->has_delay = true;
    o->delay = v;
    return SA_OPT_SUCCESS;
  }
  case KIND_COUNTER:
    if (o->has_counter) {
      StreamMgr_print_error(streams, "Error: parameter '-c' defined more than once.\n");
      return SA_OPT_ERROR;
    }
    if (arg[0] == '\0') {
      StreamMgr_print_error(streams, "Error: empty delay counter name.\n");
      return SA_OPT_ERROR;
    }
    if (std::strlen(arg) > 1023) {
      StreamMgr_print_error(streams, "Error: delay counter name too long.\n");
      return SA_OPT_ERROR;
    }
    o->has_counter = true;
    o->counter = arg;
    return SA_OPT_SUCCESS;
  case KIND_PROP: break;
  }
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  if (c == 'l') {
    int outcome = 0;
    const int l = Bmc_Utils_ConvertLoopFromString(arg, &outcome);
    if (outcome != BMC_UTILS_OUTCOME_SUCCESS) {
      StreamMgr_print_error(streams, "Invalid value \"%s\" for option -%c\n", arg, c);
      return SA_OPT_ERROR;
    }
    o->loopback = l;
    return SA_OPT_SUCCESS;
  }
  if (c == 'n') {
    const int i = db != nullptr ? PropDb_get_prop_index_from_string(db, arg) : -1;
    if (i == -1) return SA_OPT_ERROR;
    o->prop_index = i;
    return SA_OPT_SUCCESS;
  }
  // -P
  const int i = db != nullptr ? PropDb_prop_parse_name(db, arg) : -1;
  if (i == -1) {
    StreamMgr_print_error(streams, "No property named \"%s\"\n", arg);
    return SA_OPT_ERROR;
  }
  o->prop_index = i;
  o->prop_name = arg;
  o->has_prop_name = true;
  return SA_OPT_SUCCESS;
}

}  // namespace

int sa_cmd_read_switches(TamrixEnv_ptr env, int argc, char **argv, SaSwitchSet accepted, SaCmdOptions *o,
                         SaSwitchSet *given, int *first_word)
{
  StreamMgr_ptr streams = streams_of(env);
  const bool quiet = (accepted & SA_QUIET) != 0;
  std::string spec = quiet ? ":h" : "h";
  for (const SwitchEntry &e : kSwitches)
    if ((accepted & e.bit) != 0) spec += e.spec;
  util_getopt_reset();
  for (;;) {
    const int before = std::max(util_optind, 1);
    const int c = util_getopt(argc, argv, spec.c_str());
    if (c == EOF) {
      if (quiet && util_optind > before && std::strcmp(argv[util_optind - 1], "--") == 0) return SA_OPT_USAGE;
      break;
    }
    if (c == 'h') return SA_OPT_USAGE;
    const SwitchEntry *row = nullptr;
    for (const SwitchEntry &e : kSwitches)
      if ((accepted & e.bit) != 0 && e.spec[0] == c && row == nullptr) row = &e;
    if (row == nullptr) {
      if ((accepted & SA_UNKNOWN_USAGE) != 0) return SA_OPT_USAGE;
      StreamMgr_print_error(streams, "Option -%c: not handled\n", c);
      return SA_OPT_ERROR;
    }
    *given |= row->bit;
    const int outcome = apply_switch(env, *row, util_optarg, o);
    if (outcome != SA_OPT_SUCCESS) return outcome;
  }
  *first_word = util_optind;
  if ((*given & SA_SW_LOOP_K) != 0) {
    int outcome = BMC_UTILS_OUTCOME_FAILURE;
    o->loopback = Bmc_Utils_ConvertLoopFromString(o->loop_text.c_str(), &outcome);
    if (outcome != BMC_UTILS_OUTCOME_SUCCESS) {
      StreamMgr_print_error(streams, "Option -l: invalid number error\n");
      return SA_OPT_ERROR;
    }
    if (Bmc_Utils_Check_k_l(o->bmc_length, Bmc_Utils_RelLoop2AbsLoop(o->loopback, o->bmc_length)) !=
        BMC_UTILS_OUTCOME_SUCCESS) {
      StreamMgr_print_error(streams, "Options -k -l: invalid numbers error\n");
      return SA_OPT_ERROR;
    }
  }
  return SA_OPT_SUCCESS;
}

namespace {

// The fault-tree commands' expression words after the switches.
int read_expression(TamrixEnv_ptr env, int argc, char **argv, SaSwitchSet accepted, int first, SaCmdOptions *o,
                    SaSwitchSet *given)
{
  StreamMgr_ptr streams = streams_of(env);
  o->tle_expr = nullptr;
  const bool next = (accepted & SA_NEXT_EXPR) != 0;
  const bool ltl = !next && (accepted & SA_LTL_EXPR) != 0;
  if ((!next && !ltl) || argc <= first) return SA_OPT_SUCCESS;
  const char *kind = next ? "next-expr" : "ltl-expr";
  if ((*given & (SA_SW_NPROP | SA_SW_PNAME)) != 0) {
    StreamMgr_print_error(streams, "Options -n, -P and \"%s\" are mutually exclusive\n", kind);
    return SA_OPT_ERROR;
  }
  // Reading an expression before the hierarchy is flattened would replace
  // the model's parse tree: the model would be lost.
  if (Compile_check_if_flattening_was_built(env, StreamMgr_get_error_stream(streams)) != 0) return SA_OPT_ERROR;
  std::vector<const char *> words;
  words.push_back(argv[0]);
  for (int i = first; i < argc; ++i) words.push_back(argv[i]);
  node_ptr parsed = nullptr;
  int failed = 1;
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  const bool ran = ErrorMgr_protect(errors, [&] {
    failed = Parser_ReadCmdFromString(env, static_cast<int>(words.size()), words.data(), next ? "NEXTWFF " : "LTLWFF ",
                                      ";\n", &parsed);
  });
  if (!ran || failed != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams, "Parsing error: \"%s\" was expected\n", kind);
    return SA_OPT_ERROR;
  }
  o->tle_expr = car(parsed);
  *given |= next ? SA_NEXT_EXPR : SA_LTL_EXPR;
  return SA_OPT_SUCCESS;
}

}  // namespace

void sa_cmd_init_options(TamrixEnv_ptr env, SaCmdOptions *o)
{
  *o = SaCmdOptions();
  OptsHandler_ptr opts = opts_of(env);
  if (OptsHandler_is_option_registered(opts, "bmc_length"))
    o->bmc_length = OptsHandler_get_int_option_value(opts, "bmc_length");
  if (OptsHandler_is_option_registered(opts, "bmc_loopback")) {
    const char *l = OptsHandler_get_string_option_value(opts, "bmc_loopback");
    int outcome = 0;
    if (l != nullptr) o->loopback = Bmc_Utils_ConvertLoopFromString(l, &outcome);
  }
}

int sa_cmd_options_handling_ft(TamrixEnv_ptr env, int argc, char **argv, SaSwitchSet accepted, int *last_word,
                               SaCmdOptions *o, SaSwitchSet *given)
{
  StreamMgr_ptr streams = streams_of(env);
  int first = 1;
  int outcome = sa_cmd_read_switches(env, argc, argv, accepted, o, given, &first);
  if (outcome == SA_OPT_SUCCESS) {
    // The scanner's index, not a count of words: "-tQ" and "-N2" are one word.
    *last_word = first - 1;
    outcome = read_expression(env, argc, argv, accepted, first, o, given);
  }
  if (outcome == SA_OPT_SUCCESS) {
    if ((*given & SA_SW_L) != 0) {
      const int l = Bmc_Utils_RelLoop2AbsLoop(o->loopback, o->bmc_length);
      if (Bmc_Utils_Check_k_l(o->bmc_length, l) != BMC_UTILS_OUTCOME_SUCCESS) {
        ErrorMgr_error_bmc_invalid_k_l(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), o->bmc_length,
                                       o->loopback);
        outcome = SA_OPT_ERROR;
      }
    }
    if (outcome == SA_OPT_SUCCESS && o->symbolic_probability && !o->probability) {
      StreamMgr_print_error(streams, "Option -S requires option -p\n");
      outcome = SA_OPT_ERROR;
    }
    if (outcome == SA_OPT_SUCCESS && o->quick_probability && !o->gen_tree) {
      StreamMgr_print_error(streams, "Option -Q requires option -t\n");
      outcome = SA_OPT_ERROR;
    }
  }
  o->ordered = !o->quick_probability;
  return outcome;
}

bool SaFrame::open(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  given = 0;
  status = 1;
  if (CheckRuntimeOptions(env) != 0) return false;
  if (ocas_name != nullptr && SA_ocas_mode(env)) {
    StreamMgr_print_error(streams, "Command %s not enabled in OCAS mode\n", ocas_name);
    return false;
  }
  if (before_switches && !before_switches()) return false;
  sa_cmd_init_options(env, &o);
  const bool tables = (switches & SA_UNKNOWN_USAGE) != 0;
  int outcome = SA_OPT_ERROR;
  if (tables)
    outcome = sa_cmd_read_switches(env, argc, argv, switches, &o, &given, &first);
  else {
    int last = 0;
    outcome = sa_cmd_options_handling_ft(env, argc, argv, switches, &last, &o, &given);
    first = last + 1;
  }
  if (outcome == SA_OPT_USAGE) {
    status = usage();
    return false;
  }
  if (outcome != SA_OPT_SUCCESS) return false;
  const bool any = first < argc;
  if ((words == SA_WORDS_NONE && any) || (words == SA_WORDS_REQUIRED && !any)) {
    status = usage();
    return false;
  }
  if (words == SA_WORDS_EFFECTS) {
    if (any && o.has_prop_list) {
      StreamMgr_print_error(streams, "Option -n cannot be used with properties list\n");
      return false;
    }
    if (!any && !o.has_prop_list) {
      StreamMgr_print_error(streams, "List of properties is missing\n");
      status = usage();
      return false;
    }
  }
  if (tables && o.symbolic_probability && !o.probability) {
    StreamMgr_print_error(streams, "Option -S requires -p\n");
    return false;
  }
  o.ordered = !o.quick_probability;
  status = 0;
  return true;
}

bool sa_frame_effects(TamrixEnv_ptr env, int argc, char **argv, int first_word, const SaCmdOptions &o,
                      const char *parse_error, std::vector<node_ptr> *effects)
{
  StreamMgr_ptr streams = streams_of(env);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  if (!o.has_prop_list) {
    for (int i = first_word; i < argc; ++i) {
      const char *w[] = {argv[0], argv[i]};
      node_ptr parsed = nullptr;
      int failed = 1;
      const bool ran =
          ErrorMgr_protect(errors, [&] { failed = Parser_ReadCmdFromString(env, 2, w, "NEXTWFF ", ";\n", &parsed); });
      if (!ran || failed != 0 || parsed == nullptr || node_get_type(parsed) != NEXTWFF) {
        StreamMgr_print_error(streams, "%s", parse_error);
        return false;
      }
      effects->push_back(car(parsed));
    }
    return true;
  }
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  Set_t props = nullptr;
  if (!ErrorMgr_protect(errors, [&] { props = PropDb_get_props_at_indices(db, errors, o.prop_list.c_str()); }) ||
      props == nullptr)
    return false;
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  bool ok = true;
  for (Set_Iterator_t it = Set_GetFirstIter(props); ok && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Prop_ptr p = reinterpret_cast<Prop_ptr>(Set_GetMember(props, it));
    if (Prop_check_type(p, Prop_Invar) != 0)
      ok = false;
    else
      effects->push_back(ExprMgr_not(exprs, Prop_get_expr_core(p)));
  }
  Set_ReleaseSet(props);
  return ok;
}

bool sa_run_protected(TamrixEnv_ptr env, const char *what, const std::function<void()> &f)
{
  if (ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), f)) return true;
  StreamMgr_print_error(streams_of(env), "Internal error in %s\n", what);
  return false;
}

int sa_frame_run(TamrixEnv_ptr env, const SaCmdOptions &o, const char *what, const std::function<int()> &engine)
{
  SaRedirect redirect{env};
  if (!redirect.open(o)) return 1;
  int r = 1;
  if (!sa_run_protected(env, what, [&] { r = engine(); })) return 1;
  return r != 0 ? 1 : 0;
}

int sa_cmd_run_events(TamrixEnv_ptr env, const SaCmdOptions &o, SaSwitchSet given, bool rewrite_ltl,
                      SaEventFsms fsms, const char *what, const SaEventEngine &engine)
{
  SaPropPairs selection;
  if (!sa_cmd_select_properties(env, o, given, &selection, rewrite_ltl, fsms)) return 1;
  std::vector<SaPropPair> &pairs = selection.pairs;
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  for (size_t i = 0; i < pairs.size(); ++i) {
    const std::string prefix = sa_cmd_numbered_prefix(o.prefix, i, pairs.size());
    ft_ptr tree = nullptr;
    bdd_ptr top = nullptr;
    int r = 1;
    const bool ran = sa_run_protected(env, what, [&] { r = engine(pairs[i].prop, prefix, &tree, &top); });
    struct TopHold {
      TamrixEnv_ptr env;
      bdd_ptr f;
      ~TopHold()
      {
        if (f != nullptr) bdd_free(BddEnc_get_dd_manager(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER))), f);
      }
    } top_hold{env, top};
    if (pairs[i].rewriter != nullptr) Prop_Rewriter_update_original_property(pairs[i].rewriter);
    if (!ran || r != 0) return 1;
    if (o.gen_tree && tree != nullptr) {
      int pr = 1;
      if (!ErrorMgr_protect(errors, [&] {
            pr = sa_cmd_present_ft(env, tree, prefix, o.probability, o.quick_probability, o.symbolic_probability, top);
          }) ||
          pr != 0)
        return 1;
    }
  }
  return 0;
}

namespace {

void report_skipped(TamrixEnv_ptr env, Prop_ptr prop)
{
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_error(streams, "The property \"");
  Prop_print(prop, StreamMgr_get_error_stream(streams), PROP_PRINT_FMT_FORMULA);
  StreamMgr_print_error(streams, "\" cannot be converted into INVARSPEC. Skipping it.\n");
}

// The negated property as an invariant TLE; false when an LTL property has
// no invariant form.
// The event of a property kept as an LTL formula: the negation of an
// LTLSPEC, F of the negation of an INVARSPEC.
bool sa_cmd_ltl_event(TamrixEnv_ptr env, Prop_ptr prop, SaPropPair *out)
{
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr expr = ExprMgr_not(exprs, Prop_get_expr_core(prop));
  if (Prop_get_type(prop) == Prop_Invar) expr = NodeMgr_find_node(nodes, F, expr, nullptr);
  Prop_ptr partial = Prop_create_partial(env, expr, Prop_Ltl);
  Prop_set_scalar_sexp_fsm(partial, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(partial, Prop_get_bool_sexp_fsm(prop));
  Prop_set_bdd_fsm(partial, Prop_get_bdd_fsm(prop));
  Prop_set_be_fsm(partial, Prop_get_be_fsm(prop));
  out->prop = partial;
  out->original = prop;
  return true;
}

bool sa_cmd_rewrite_property(TamrixEnv_ptr env, Prop_ptr prop, int mask, bool negate, SaPropPair *out)
{
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  node_ptr expr = nullptr;
  Prop_ptr source = prop;
  const bool invar = Prop_get_type(prop) == Prop_Invar;
  // Released here, on an error too, until the pair takes it.
  PropRewriterGuard rewriter{
      invar ? nullptr
            : Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR, mask, enc)};
  if (invar) {
    expr = Prop_get_expr_core(prop);
    if (negate) expr = ExprMgr_not(exprs, expr);
  }
  else {
    Prop_Rewriter_make_monitor_vars_visible(rewriter.get());
    Prop_Rewriter_initialize_monitor_vars_to_false(rewriter.get());
    if (negate) Prop_Rewriter_ltl2invar_negate_property_to_true(rewriter.get());
    Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter.get());
    if (rewritten == nullptr || Prop_get_type(rewritten) != Prop_Invar) return false;
    source = rewritten;
    expr = Prop_get_expr_core(rewritten);
  }
  Prop_ptr partial = Prop_create_partial(env, expr, Prop_Invar);
  Prop_set_scalar_sexp_fsm(partial, Prop_get_scalar_sexp_fsm(source));
  Prop_set_bool_sexp_fsm(partial, Prop_get_bool_sexp_fsm(source));
  Prop_set_bdd_fsm(partial, Prop_get_bdd_fsm(source));
  Prop_set_be_fsm(partial, Prop_get_be_fsm(source));
  out->prop = partial;
  out->rewriter = rewriter.take();
  out->original = prop;
  return true;
}

}  // namespace

bool sa_cmd_select_properties(TamrixEnv_ptr env, const SaCmdOptions &options, SaSwitchSet given, SaPropPairs *out,
                              bool rewrite_ltl, SaEventFsms fsms)
{
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  bool selected = false;
  const bool ok = ErrorMgr_protect(errors, [&] {
    selected = sa_cmd_get_properties_from_options(env, options, given, rewrite_ltl, fsms, &out->pairs);
  });
  return ok && selected;
}

std::string sa_cmd_numbered_prefix(const std::string &prefix, size_t i, size_t n)
{
  if (n <= 1) return prefix;
  char num[16];
  std::snprintf(num, sizeof num, "_%03d", static_cast<int>(i));
  return prefix + num;
}

bool sa_cmd_get_properties_from_options(TamrixEnv_ptr env, const SaCmdOptions &o, SaSwitchSet given, bool rewrite_ltl,
                                        SaEventFsms fsms, std::vector<SaPropPair> *out)
{
  int mask = 1;
  if (!o.force_smt) {
    if (TamrixEnv_has_value(env, "+6_bool_fsm")) mask |= 2;
    if (TamrixEnv_has_value(env, "+7_bdd_fsm")) mask |= 4;
    if (fsms == SaEventFsms::all && TamrixEnv_has_value(env, "+8_be_fsm")) mask |= 8;
  }
  if ((given & (SA_NEXT_EXPR | SA_LTL_EXPR)) != 0 && o.tle_expr != nullptr) {
    SaPropPair p;
    p.prop = Prop_create_partial(env, o.tle_expr, (given & SA_NEXT_EXPR) != 0 ? Prop_Invar : Prop_Ltl);
    out->push_back(p);
    return true;
  }
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  if (o.prop_index != -1) {
    Prop_ptr prop = PropDb_get_prop_at_index(db, o.prop_index);
    if (Prop_get_type(prop) != Prop_Invar && Prop_get_type(prop) != Prop_Ltl) {
      StreamMgr_print_error(streams_of(env), "Error: only INVARSPEC or LTLSPEC are handled\n");
      return false;
    }
    Prop_set_environment_fsms(env, prop);
    SaPropPair p;
    if (rewrite_ltl ? sa_cmd_rewrite_property(env, prop, mask, true, &p) : sa_cmd_ltl_event(env, prop, &p))
      out->push_back(p);
    else
      report_skipped(env, prop);
    return true;
  }
  for (Prop_Type type : {Prop_Invar, Prop_Ltl}) {
    NodeList_ptr props = PropDb_get_props_of_type(db, type);
    struct ListRelease {
      NodeList_ptr l;
      ~ListRelease() { NodeList_destroy(l); }
    } list_release{props};
    for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      Prop_ptr prop = reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(props, it));
      Prop_set_environment_fsms(env, prop);
      SaPropPair p;
      if (rewrite_ltl ? sa_cmd_rewrite_property(env, prop, mask, true, &p) : sa_cmd_ltl_event(env, prop, &p))
        out->push_back(p);
      else
        report_skipped(env, prop);
    }
  }
  return true;
}

void sa_cmd_destroy_prop_pair(SaPropPair &pair)
{
  // A pair whose engine never ran (an earlier one failed, or the selection
  // stopped at an error) still has its original to update.
  PropRewriterGuard{pair.rewriter}.release();
  pair.rewriter = nullptr;
  if (pair.prop != nullptr) Prop_destroy(pair.prop);
  pair.prop = nullptr;
}

int sa_cmd_present_ft(TamrixEnv_ptr env, ft_ptr tree, const std::string &prefix, bool probability, bool quick,
                      bool symbolic, bdd_ptr top)
{
  StreamMgr_ptr streams = streams_of(env);
  bdd_ptr symb = nullptr;
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  if (probability) {
    StreamMgr_print_output(streams, "\nComputing probability ... ");
    StreamMgr_flush_streams(streams);
    const double p = compute_ft_probability(env, SA_task_info(env), tree, quick, symbolic, &symb, top);
    if (p < -1.5) return 1;
    StreamMgr_print_output(streams, "done!\n");
    Sa_print_ft_probability(env, p);
  }
  const int r = Sa_print_ft_other_formats(env, SA_task_info(env), tree, symbolic ? symb : nullptr, prefix, probability);
  if (symb != nullptr) bdd_free(dd, symb);
  return r;
}

int CheckRuntimeOptions(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = opts_of(env);
  StreamMgr_ptr streams = streams_of(env);
  if (opt_sa_tridex(opts) && opt_sa_ocas(opts)) {
    StreamMgr_print_error(streams, "Error: TRIDEX and OCAS modes are mutually incompatible\n");
    return 1;
  }
  if (opt_sa_ocas(opts) && opt_sa_ft_dcoi(opts)) {
    StreamMgr_print_error(streams, "Error: option \"sa_ft_dcoi\" not allowed in OCAS mode\n");
    return 1;
  }
  return 0;
}

int CheckModelBuilt(TamrixEnv_ptr env, int engine, bool require_built, bool history, bool future, bool guess)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *err = StreamMgr_get_error_stream(streams);
  if (engine == 0) {
    if (Compile_check_if_model_was_built(env, err, require_built) != 0) return 1;
    if (!require_built &&
        (Compile_check_if_flat_model_was_built(env, err, true) != 0 || Compile_check_if_encoding_was_built(env, err) != 0))
      return 1;
  }
  else if (engine == 1) {
    if (Bmc_check_if_model_was_built(env, err, false) != 0) return 1;
  }
  else if (engine == 2) {
    if (Zolvane_check_if_model_was_built(env, err) != 0) return 1;
  }
  else if (engine != 3) {
    StreamMgr_print_error(streams, "Error: no model check for engine kind %d\n", engine);
    return 1;
  }
  if ((engine == 1 || engine == 2) && TamrixEnv_has_value(env, ENV_BDD_ENCODER)) {
    // The cut sets are BDDs over the model's variables, which the Boolean
    // model alone (go_bmc without go) leaves out of the BDD encoding when
    // every variable is Boolean.
    BaseEnc_ptr bdd = BASE_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
    if (!BaseEnc_layer_occurs(bdd, MODEL_LAYER_NAME)) BaseEnc_commit_layer(bdd, MODEL_LAYER_NAME);
  }
  const bool ocas = SA_ocas_mode(env);
  if ((ocas ? OCAS_read_task_file(env) : TRIDEX_read_task_file(env)) != 0) {
    StreamMgr_print_error(streams, ocas ? "Error: the OCAS task file could not be read\n"
                                        : "Error: the TRIDEX task file could not be read\n");
    return 1;
  }
  const char *built_from = TRIDEX_monitors_task_file();
  const char *current = ocas ? OCAS_current_task_file() : TRIDEX_current_task_file();
  if (built_from != nullptr && std::strcmp(built_from, current) != 0) {
    // The monitors belong to the failure modes of the earlier file.
    StreamMgr_print_error(streams,
                          "Error: the %s task file changed after the failure monitors were built from \"%s\"; "
                          "run \"reset\" and build the model again\n",
                          ocas ? "OCAS" : "TRIDEX", built_from);
    return 1;
  }
  if (future && !TRIDEX_future_vars_added(engine)) {
    int r = 1;
    ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    if (!ErrorMgr_protect(errors, [&] { r = TRIDEX_add_future_vars(env, engine); }) || r != 0) return 1;
  }
  if (history && !TRIDEX_history_vars_added(engine)) {
    int r = 1;
    ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    if (!ErrorMgr_protect(errors, [&] { r = TRIDEX_add_history_vars(env, engine); }) || r != 0) return 1;
  }
  if (guess && !TRIDEX_guess_vars_added(engine)) {
    int r = 1;
    ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    if (!ErrorMgr_protect(errors, [&] { r = TRIDEX_add_guess_vars(env, engine); }) || r != 0) return 1;
  }
  return 0;
}

std::string generate_file_name(const std::string &prefix, int kind, int index)
{
  if (kind != 0 && kind != 1) error_unreachable_code();
  std::string r = prefix + (kind == 0 ? "fault_cfg" : "fmea_trace");
  if (index >= 0) {
    r += '_';
    r += std::to_string(index);
  }
  return r + ".trc";
}
