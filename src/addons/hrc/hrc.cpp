// The hierarchy add-on's commands: localisation of the hierarchy
// (write_hier_coi_model), counter acceleration (write_countacc_model),
// localised invariant checks (check_invar_local) and two test commands.
#include "addons/hrc/hrc.h"

#include <cstring>
#include <string>
#include <vector>

#include "addons/hrc/acceleration/Counter.h"
#include "addons/hrc/acceleration/counter_acceleration.h"
#include "addons/hrc/localize/hrcLocalize.h"
#include "addons/hrc/localize/mcInvarLocal.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/hrc/HrcFlattener.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/dumpers/HrcDumper.h"
#include "core/hrc/dumpers/HrcDumperSmv.h"
#include "core/hrc/hrc.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "shell/cmd/cmdCmd.h"
#include "core/node/node_containers.h"

namespace {

// Short accessors for what the commands fetch from the environment. The hierarchy may be null, so
// each command tests it before use.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
FILE *errfile(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }
HrcNode_ptr hierarchy_of(TamrixEnv_ptr env) { return HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY)); }

// The text is passed as an argument to a fixed "%s" format, so a percent sign in it is printed as
// it stands.
void err(TamrixEnv_ptr env, const char *text) { StreamMgr_print_error(streams_of(env), "%s", text); }
void out(TamrixEnv_ptr env, const char *text) { StreamMgr_print_output(streams_of(env), "%s", text); }

// ---- write_hier_coi_model --------------------------------------------------

#define HIER_COI_USAGE \
    "usage: write_hier_coi_model [-h] | -i iv_file [-k]  [-o filename]\n" \
    "  -h \t\tPrints the command usage.\n" \
    "  -i iv_file\tReads the variables to include in the localization.\n" \
    "  -k \t\tRecursively infer behaviour of dependent variables\n" \
    "  -o filename\tWrites output to \"filename\"\n"
// The text is a macro as well as a constant because the help table at the end joins it with other
// literals at compile time.
const char *const kHierCoiUsage = HIER_COI_USAGE;

// Returns the failure status, so a command can report misuse and leave in one statement. The -h
// option ends with 1 in the same way.
int UsageHrcLocalizeModel(TamrixEnv_ptr env)
{
  err(env, kHierCoiUsage);
  return 1;
}

// Options are read first, then the model state is checked, then the files are opened. The
// localised hierarchy and the dumper are made last and released at the end, whether or not the
// work inside the protected block succeeded.
int CommandHrcLocalizeModel(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string in_name, out_name;
  bool have_in = false, have_out = false, recursive = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:o:k")) != EOF) {
    switch (c) {
      case 'h': return UsageHrcLocalizeModel(env);
      case 'i': in_name = util_optarg; have_in = true; break;
      case 'o': out_name = util_optarg; have_out = true; break;
      case 'k': recursive = true; break;
      // An option not listed is skipped here and the command goes on; words left over after the
      // options are refused below.
      default: break;
    }
  }
  if (argc != util_optind) return UsageHrcLocalizeModel(env);
  if (Compile_check_if_flattening_was_built(env, errfile(env)) != 0) return 1;
  HrcNode_ptr root = hierarchy_of(env);
  if (root == nullptr) {
    out(env, "The HRC structure is not available, cannot localize the model\n");
    return 1;
  }
  if (!have_in) {
    err(env, "A variable input file must be specified.\n");
    return UsageHrcLocalizeModel(env);
  }
  FILE *vars = std::fopen(in_name.c_str(), "r");
  if (vars == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open variable file \"%s\".\n", in_name.c_str());
    return UsageHrcLocalizeModel(env);
  }
  // Closes the variable file at each return from here on, including the one taken when the output
  // file cannot be opened.
  struct CloseIn {
    FILE *f;
    ~CloseIn() { std::fclose(f); }
  } close_in{vars};
  // Without -o the model goes to the output stream of the environment.
  FILE *output = StreamMgr_get_output_stream(streams_of(env));
  if (have_out) {
    output = std::fopen(out_name.c_str(), "w");
    if (output == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", out_name.c_str());
      return 1;
    }
  }
  // Declared outside the protected block so that a hierarchy already built is still released when
  // dumping it fails.
  HrcNode_ptr local = nullptr;
  // The dumper owns the output: destroying it closes a file.
  HrcDumper_ptr dumper = HRC_DUMPER(HrcDumperSmv_create(env, output));
  // Reports raised through the error manager inside the block end it and make the result false,
  // which becomes status 1 below.
  const bool done = ErrorMgr_protect(errmgr_of(env), [&] {
    local = Hrc_localize_hierarchy_with_vars_file(env, root, vars, recursive);
    HrcDumper_enable_mod_suffix(dumper, false);
    HrcDumper_enable_indentation(dumper, true);
    Hrc_DumpModel(local, dumper);
  });
  // The dumper is destroyed on failure too; this is also what closes the file opened for -o.
  HrcDumper_destroy(dumper);
  if (local != nullptr) HrcNode_destroy_recur(local);
  return done ? 0 : 1;
}

// ---- check_invar_local -----------------------------------------------------

#define CHECK_INVAR_LOCAL_USAGE \
    "usage: check_invar_local [-h] [-k] [-n idx | -p \"expr\" | -P \"name\"]\n" \
    "  -h \t\tPrints the command usage.\n" \
    "  -n number\t\tchecks only the INVARSPEC with the given index number.\n" \
    "  -p \"invar-expr\"\tchecks only the given invariant formula.\n" \
    "  -P \"name\"\t\tchecks only the INVARSPEC with the given name.\n" \
    "  -k \t\tRecursively infer behaviour of dependent variables\n"
const char *const kCheckInvarLocalUsage = CHECK_INVAR_LOCAL_USAGE;

int UsageHrcCheckInvarLoc(TamrixEnv_ptr env)
{
  err(env, kCheckInvarLocalUsage);
  return 1;
}

// Accepts at most one way of choosing a property and passes it on as a formula or an index. With
// neither, the checker gets a null formula and index -1.
int CommandHrcCheckInvarLoc(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string formula, index_text, name;
  bool have_formula = false, have_index = false, have_name = false, recursive = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:p:P:k")) != EOF) {
    // Taken before the option is handled, so a second selector is refused even when it repeats the
    // first: -n 1 -n 2 gives the usage text, as does -n 1 -P x.
    const bool selected = have_formula || have_index || have_name;
    switch (c) {
      case 'n':
        if (selected) return UsageHrcCheckInvarLoc(env);
        index_text = util_optarg;
        have_index = true;
        break;
      case 'p':
        if (selected) return UsageHrcCheckInvarLoc(env);
        formula = util_optarg;
        have_formula = true;
        break;
      case 'P':
        if (selected) return UsageHrcCheckInvarLoc(env);
        name = util_optarg;
        have_name = true;
        break;
      case 'k':
        if (recursive) return UsageHrcCheckInvarLoc(env);
        recursive = true;
        break;
      default: return UsageHrcCheckInvarLoc(env);
    }
  }
  // The property database is read only once the model is built.
  if (Compile_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // -1 means that no property was chosen by index or name. Both lookups below also return -1 when
  // they fail, which is why each is tested before the checker is called.
  int index = -1;
  if (have_index) {
    index = PropDb_get_prop_index_from_string(db, index_text.c_str());
    if (index == -1) return 1;
  }
  if (have_name) {
    // A name is turned into an index, so the checker has a single way of receiving a property from
    // the database.
    index = PropDb_prop_parse_name(db, name.c_str());
    if (index == -1) {
      StreamMgr_print_output(streams_of(env), "No property named \"%s\"\n", name.c_str());
      return 1;
    }
  }
  // The formula is null unless -p was given; the status of the checker becomes that of the
  // command.
  return Mc_Invar_Loc_check_invar_loc(env, have_formula ? formula.c_str() : nullptr, index, recursive);
}


// ---- write_countacc_model --------------------------------------------------

#define COUNTACC_USAGE \
  "usage: write_countacc_model [-c] [-h] [-o filename] [-i iv_file]\n                        [-l list_file] [-v] [-V] [-s] [-p] [-n name]\n" \
  "  -h \t\tPrints the command usage.\n" \
  "  -c \t\tPerforms a check on the constraints that predicate on\n      \t\tcounter variables.\n" \
  "  -o filename\tWrites output to \"filename\"\n" \
  "  -i iv_file\tReads the names of counters from iv_file without\n      \t\tperforming the automatic identification of counters.\n" \
  "  -l list_file\tReads the names and the limits of \n" \
  "      \t\tcounters from 'list_file' without performing the\n" \
  "      \t\tautomatic identification of counters. (The file must\n" \
  "      \t\tbe in form 'SIMPWFF c1 <= l1 & c2 <= l2 & ... & \n" \
  "      \t\tcn <= ln')\n" \
  "  -v \t\tEnables output of counter verification properties\n" \
  "  -V \t\tEnables output of an invariant property to check\n      \t\twether the counter acceleration is useful or not.\n" \
  "  -s \t\tEnables the synthetization of counter limits, in\n      \t\torder to use this option you have to specify a list\n      \t\tof counters with -i option.\n" \
  "  -p \t\tEnables output of the synthetized counters in the\n      \t\tform of pairs (counter, limit) used by -l option.\n" \
  "  -n name\tSet a custom prefix name to match counter variables.\n"

int UsageHrcCounterAcceleration(TamrixEnv_ptr env)
{
  err(env, COUNTACC_USAGE);
  return 1;
}

// An output file or the output stream, closed (when a file) on every way out.
struct Output {
  // While owned is false the file belongs to someone else, either the environment's stream or,
  // once dumping starts, the dumper, and the destructor leaves it alone.
  FILE *file = nullptr;
  bool owned = false;
  ~Output()
  {
    if (owned && file != nullptr) std::fclose(file);
  }
};

// Sets owned only after a successful open. On failure the file is null and owned is still false,
// so the caller can simply return.
bool open_output(TamrixEnv_ptr env, bool have, const std::string &name, Output &o)
{
  o.file = StreamMgr_get_output_stream(streams_of(env));
  if (!have) return true;
  o.file = std::fopen(name.c_str(), "w");
  if (o.file == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", name.c_str());
    return false;
  }
  o.owned = true;
  return true;
}

// Keeps one set for the length of a command. The readers take the address of the pointer because
// adding members may give back another set; the destructor releases whichever set is current. It
// starts empty, not null, and an empty set asks for identification by prefix.
struct SetHolder {
  Set_t set = Set_MakeEmpty();
  ~SetHolder() { Set_ReleaseSet(set); }
};

// Checks the option combinations and the model state first, then opens the output, reads the
// counter lists and runs the acceleration in a protected block. The block leaves its outcome in
// pairs, result and status, which are released or returned after it.
int CommandHrcCounterAcceleration(TamrixEnv_ptr env, int argc, char **argv)
{
  HrcCounterAccOpts opts;
  HrcCounterAccOpts_init(&opts);
  std::string out_name, vars_name, list_name, prefix;
  bool have_out = false, have_vars = false, have_list = false, have_prefix = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:ci:l:vVspn:")) != EOF) {
    switch (c) {
      case 'h': return UsageHrcCounterAcceleration(env);
      case 'o': out_name = util_optarg; have_out = true; break;
      case 'c': opts.check_usage = true; break;
      case 'i': vars_name = util_optarg; have_vars = true; break;
      // Entries of a list file carry limits, so the option also switches identification to (name .
      // limit) pairs.
      case 'l': list_name = util_optarg; have_list = true; opts.use_limits = true; break;
      case 'v': opts.verification_props = true; break;
      case 'V': opts.usefulness_prop = true; break;
      case 's': opts.synthesize = true; break;
      case 'p': opts.print_pairs = true; break;
      case 'n':
        // A repeated -n is an error here, while a repeated -o, -i or -l replaces the earlier
        // value.
        if (have_prefix) {
          StreamMgr_print_error(streams_of(env), "A prefix name for the counter has been already set (%s)\n",
                                prefix.c_str());
          return 1;
        }
        prefix = util_optarg;
        have_prefix = true;
        break;
      default: break;
    }
  }
  if (argc != util_optind) return UsageHrcCounterAcceleration(env);
  if (Compile_check_if_flat_model_was_built(env, errfile(env), false) != 0) return 1;
  HrcNode_ptr root = hierarchy_of(env);
  if (root == nullptr) {
    out(env, "The HRC structure is not available, cannot use counter acceleration\n");
    return 1;
  }
  // -v writes the model without acceleration, and the property of -V speaks about big_step_value,
  // which exists in the accelerated model alone.
  if (opts.verification_props && opts.usefulness_prop) {
    out(env, "Unable to use both -v and -V options.\n");
    return 1;
  }
  // The pairs to print are those that synthesis produces.
  if (opts.print_pairs && !opts.synthesize) {
    out(env, "Unable to use -p without -s option.\n");
    return 1;
  }
  // One file gives plain names and the other pairs, but use_limits holds for the whole set, so the
  // two cannot be mixed.
  if (have_vars && have_list) {
    err(env, "Unable to use both variable list file and variable-limit list file\n");
    return 1;
  }
  // Synthesis runs localised BDD checks: it needs the model built.
  if (opts.synthesize) {
    // Synthesis goes through the given names one by one and has nothing to work on without them.
    // As -i and -l exclude each other, it starts from plain names.
    if (!have_vars) {
      err(env, "Unable to use -s without a list of counters (-i option).\n");
      return 1;
    }
    if (Compile_check_if_model_was_built(env, errfile(env), false) != 0) return 1;
  }
  Output output;
  // Done before the costly work, so a bad output name is reported before any identification or BDD
  // check is run.
  if (!open_output(env, have_out, out_name, output)) return 1;
  SetHolder names;
  if (have_vars && read_variable_file(env, vars_name.c_str(), &names.set) != 0) return 1;
  if (have_list && read_variable_list_file(env, list_name.c_str(), &names.set) != 0) return 1;
  // Filled just when -s and -p are both given; the set then belongs to this function and is
  // released after the block.
  Set_t pairs = nullptr;
  HrcNode_ptr result = nullptr;
  int status = 0;
  const bool done = ErrorMgr_protect(errmgr_of(env), [&] {
    // A null prefix selects the default one. An empty prefix given with -n is passed on as it is.
    result = Hrc_acceleration_accelerate_model(env, root, have_prefix ? prefix.c_str() : nullptr, names.set, &pairs, &opts);
    // Must come before the test for a null result: when pairs are printed no hierarchy is
    // returned, and that is a success.
    if (opts.print_pairs) {
      status = Hrc_acceleration_print_pairs(env, pairs, output.file);
      return;
    }
    if (result == nullptr) {
      bool no_counter = true;
      if (opts.check_usage) {
        // No model: either there is no counter or the usage check reported.
        CounterIdentifier_ptr ids = CounterIdentifier_create(env, root, have_prefix ? prefix.c_str() : nullptr);
        struct Release {
          CounterIdentifier_ptr i;
          ~Release() { CounterIdentifier_destroy(i); }
        } release{ids};
        CounterIdentifier_identify_counters(ids, names.set, opts.use_limits);
        no_counter = CounterIdentifier_is_empty(ids);
      }
      // Finding no counter gives a message, but status stays 0 and the command succeeds.
      if (no_counter) {
        err(env, "The model does not contain any counter!\n");
        return;
      }
      err(env, "The counters are used improperly: no model is written.\n");
      status = 1;
      return;
    }
    // From here the dumper is responsible for the file. If owned stayed true, the destructor of
    // output would close the same file again.
    HrcDumper_ptr dumper = HRC_DUMPER(HrcDumperSmv_create(env, output.file));
    output.owned = false;  // the dumper closes a file
    // Destroyed at the end of the block, also when dumping raises an error, so the file is closed
    // on both paths.
    struct ReleaseDumper {
      HrcDumper_ptr d;
      ~ReleaseDumper() { HrcDumper_destroy(d); }
    } release{dumper};
    Hrc_DumpModel(result, dumper);
  });
  // Cleanup runs after the protected block, so an error raised inside does not skip it.
  if (pairs != nullptr) Set_ReleaseSet(pairs);
  if (result != nullptr) HrcNode_destroy_recur(result);
  // The dumper may have closed the file by now, so its pointer must not be used. Flushing with
  // null covers all open output streams without touching it. A file still owned is flushed when
  // the destructor closes it.
  if (output.file != nullptr && !output.owned) std::fflush(nullptr);
  return done ? status : 1;
}

// ---- _test_hrc_identify_counters -------------------------------------------

#define IDENTIFY_USAGE \
  "usage: test_hrc_identify_counters[-c] [-h] [-o filename] [-i iv_file] [-l list_file]\n" \
  "  -h \t\tPrints the command usage.\n" \
  "  -o filename\tWrites output to \"filename\"\n" \
  "  -i iv_file\tReads the names of counters from  iv_file without performing the automatic identification of counters.\n" \
  "  -l list_file\tReads the names and the limits of " \
  "counters from 'list_file' without performing the " \
  "automatic identification of counters. (The file must " \
  "be in form 'SIMPWFF c1 <= l1 & c2 <= l2 & ... & " \
  "cn <= ln')\n"

int UsageTestHrcIdentifyCounters(TamrixEnv_ptr env)
{
  err(env, IDENTIFY_USAGE);
  return 1;
}

// Needs the flattened hierarchy (a check the original leaves out).
bool hierarchy_ready(TamrixEnv_ptr env)
{
  // This check comes first, as the hierarchy is expected once flattening is done; the test for
  // null covers a model that has none.
  if (Compile_check_if_flattening_was_built(env, errfile(env)) != 0) return false;
  if (hierarchy_of(env) == nullptr) {
    out(env, "The HRC structure is not available\n");
    return false;
  }
  return true;
}

// Shows what identification finds without changing the model: it reads the same two kinds of
// counter lists as write_countacc_model, runs the verbose identification and prints the counters
// to the same output.
int TestHrcIdentifyCounters(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string out_name, vars_name, list_name;
  bool have_out = false, have_vars = false, have_list = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:i:l:")) != EOF) {
    switch (c) {
      case 'h': return UsageTestHrcIdentifyCounters(env);
      case 'o': out_name = util_optarg; have_out = true; break;
      case 'i': vars_name = util_optarg; have_vars = true; break;
      case 'l': list_name = util_optarg; have_list = true; break;
      default: break;
    }
  }
  if (argc != util_optind) return UsageTestHrcIdentifyCounters(env);
  // The same rule as in write_countacc_model: the set holds either plain names or pairs, and
  // have_list tells identification which.
  if (have_vars && have_list) {
    err(env, "Unable to use both variable list file and variable-limit list file\n");
    return 1;
  }
  if (!hierarchy_ready(env)) return 1;
  Output output;
  if (!open_output(env, have_out, out_name, output)) return 1;
  SetHolder names;
  if (have_vars && read_variable_file(env, vars_name.c_str(), &names.set) != 0) return 1;
  if (have_list && read_variable_list_file(env, list_name.c_str(), &names.set) != 0) return 1;
  const bool done = ErrorMgr_protect(errmgr_of(env), [&] {
    // The null prefix selects the default one, as this command has no option for it.
    CounterIdentifier_ptr ids = CounterIdentifier_create(env, hierarchy_of(env), nullptr);
    struct Release {
      CounterIdentifier_ptr i;
      ~Release() { CounterIdentifier_destroy(i); }
    } release{ids};
    // The report per module is written first and the list of counters follows it in the same file.
    CounterIdentifier_identify_counters_verbose(ids, names.set, output.file, have_list);
    CounterIdentifier_print_counters(ids, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), output.file);
  });
  // The file is still open here, since output closes an owned file when the function returns. For
  // the output stream this flush is what brings the text out.
  std::fflush(output.file);
  return done ? 0 : 1;
}

// ---- _test_hrc_localization ------------------------------------------------

#define LOCALIZATION_USAGE \
  "usage: _test_hrc_localization [-h] [o file] -p\n" \
  "  -h \t\tPrints the command usage.\n" \
  "  -o filename\tWrites output to \"filename\"\n" \
  "  -p \t\t Do localization on power set\n"

// Subsets of more members than this are not enumerated.
constexpr int kMaxPowerSetMembers = 10;

// Runs one of two tests on the hierarchy. With power_set it localises to each non-empty subset of
// the model variables and builds an FSM from the result; otherwise it takes the full hierarchy
// through four flattening steps. The products are thrown away: the test lies in getting through,
// and progress goes to the error stream.
int Hrc_Localize_test_hrc_localization(TamrixEnv_ptr env, bool power_set, const char *file_name)
{
  StreamMgr_ptr streams = streams_of(env);
  HrcNode_ptr root = hierarchy_of(env);
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  if (power_set) {
    err(env, "Localization on powerset:\n");
    SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
    std::vector<node_ptr> vars;
    // Without a model layer the list stays empty, the loops below do not run and the test ends
    // with OK.
    if (layer != nullptr) {
      SymbLayerIterator iter;
      SymbLayer_gen_iter(layer, &iter, STT_VAR);
      for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter))
        vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
    // The number of subsets doubles with each variable: 10 of them give 1023 runs. The bound also
    // keeps the shift by n below within 32 bits.
    if (static_cast<int>(vars.size()) > kMaxPowerSetMembers) {
      StreamMgr_print_error(streams, "Too many variables (%d) for the power set; at most %d.\n",
                            static_cast<int>(vars.size()), kMaxPowerSetMembers);
      return 1;
    }
    // Subsets by increasing size, each once.
    const uint32_t n = static_cast<uint32_t>(vars.size());
    // All masks are scanned once per size and those with another number of bits are skipped. For
    // three variables the order is 1, 2, 4, then 3, 5, 6, then 7. Small subsets come first, so a
    // failure shows up on a small case.
    for (uint32_t size = 1; size <= n; ++size) {
      for (uint32_t mask = 1; mask < (uint32_t{1} << n); ++mask) {
        if (static_cast<uint32_t>(__builtin_popcount(mask)) != size) continue;
        Set_t subset = Set_MakeEmpty();
        // Bit i of the mask selects vars[i]; mask 5 takes the first and the third variable.
        for (uint32_t i = 0; i < n; ++i)
          if ((mask >> i) & 1) subset = Set_AddMember(subset, vars[i]);
        err(env, "Testing localizer on subset ");
        Set_PrintSet(wff, StreamMgr_get_error_stream(streams), subset, nullptr, nullptr);
        err(env, ": ");
        HrcNode_ptr local = hrc_localize_localize_hierarchy(env, root, subset, true);
        // A new symbol table per subset keeps the declarations of one run from meeting those of
        // the next or those of the loaded model. It is destroyed after the FSM that was built over
        // it.
        SymbTable_ptr fresh = SymbTable_create(env);
        SexpFsm_ptr fsm = HrcToSexpFsm(env, local, fresh, nullptr);
        SexpFsm_destroy(fsm);
        SymbTable_destroy(fresh);
        HrcNode_destroy_recur(local);
        Set_ReleaseSet(subset);
        err(env, "OK\n");
      }
    }
    err(env, "OK\n");
    return 0;
  }
  {
    // The label is printed before the work and OK after it, so the last label without an OK names
    // the step that failed.
    err(env, "Step 1 (FH creation): ");
    SymbTable_ptr fresh = SymbTable_create(env);
    FlatHierarchy_ptr fh = HrcToFlatHierarchy(env, root, fresh, nullptr);
    FlatHierarchy_destroy(fh);
    SymbTable_destroy(fresh);
    err(env, "OK\n");
  }
  {
    err(env, "Step 2 (SEXPFSM creation): ");
    SymbTable_ptr fresh = SymbTable_create(env);
    // Repeats the flattening from nothing in another new table, so this step does not lean on what
    // the first one left behind.
    SexpFsm_ptr fsm = HrcToSexpFsm(env, root, fresh, nullptr);
    SexpFsm_destroy(fsm);
    SymbTable_destroy(fresh);
    err(env, "OK\n");
  }
  {
    err(env, "Step 3 (ST population): ");
    SymbTable_ptr fresh = SymbTable_create(env);
    // The flattener is used directly here, to fill the symbol table without building a flat
    // hierarchy or an FSM. It is destroyed before the table it works on.
    HrcFlattener_ptr f = HrcFlattener_create(env, root, fresh, nullptr);
    HrcFlattener_populate_symbol_table(f);
    HrcFlattener_destroy(f);
    SymbTable_destroy(fresh);
    err(env, "OK\n");
  }
  {
    err(env, "Step 4 (FH dumping): ");
    // The flat model goes to the error stream, among the progress messages, unless a file is
    // named.
    FILE *file = StreamMgr_get_error_stream(streams);
    if (file_name != nullptr) {
      file = std::fopen(file_name, "w");
      if (file == nullptr) {
        StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", file_name);
        return 1;
      }
    }
    SymbTable_ptr fresh = SymbTable_create(env);
    HrcFlattener_ptr f = HrcFlattener_create(env, root, fresh, nullptr);
    HrcFlattener_flatten_hierarchy(f);
    HrcFlattener_write_flatten_model(f, file);
    std::fflush(file);
    // Closes just a file opened here; the error stream stays open for the messages that follow.
    if (file_name != nullptr) std::fclose(file);
    // Fetched while the flattener still exists, and released separately after it. The result may
    // be null, hence the test.
    FlatHierarchy_ptr fh = HrcFlattener_get_flat_hierarchy(f);
    HrcFlattener_destroy(f);
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    SymbTable_destroy(fresh);
    err(env, "OK\n");
  }
  return 0;
}

// Reads -o and -p; anything else, -h included, ends in the usage text. The file name matters only
// without -p, because the power set test writes no model.
int TestHrcLocalization(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string file_name;
  bool have_file = false, power_set = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "o:p")) != EOF) {
    switch (c) {
      case 'o': file_name = util_optarg; have_file = true; break;
      case 'p': power_set = true; break;
      default: err(env, LOCALIZATION_USAGE); return 1;
    }
  }
  if (!hierarchy_ready(env)) return 1;
  return Hrc_Localize_test_hrc_localization(env, power_set, have_file ? file_name.c_str() : nullptr);
}

// One row of the command table: the name typed in the shell, its handler, the flag passed on at
// registration and the help page.
struct HrcCommand {
  const char *name;
  PFI handler;
  bool reentrant;
  const char *page;
};

// Joins adjacent string literals, so each argument has to be a literal or a macro that expands to
// one; a const char pointer would not compile here.
#define HRC_PAGE(name, summary, usage, text) "COMMAND= " name "   " summary "\n\n" usage "\n" text

// Registration and removal both walk this table, so a command added here gets its help page and
// its removal without further code.
const HrcCommand kCommands[] = {
    {"write_hier_coi_model", CommandHrcLocalizeModel, false,
     HRC_PAGE("write_hier_coi_model", "Writes the model localised to a set of variables", HIER_COI_USAGE,
              "Localises the module hierarchy to the variables (or module instances) named in\n"
              "iv_file, one per line as in a variable ordering file, and writes the result as an\n"
              "SMV model: one module copy per kept instance, with the assignments of the\n"
              "variables, the constraints and properties that mention them and the declarations\n"
              "of what they depend on. Without -k the variables depended on are only declared\n"
              "(free), which over-approximates the model; with -k their behaviour is kept too.\n"
              "Needs flatten_hierarchy.\n")},
    {"write_countacc_model", CommandHrcCounterAcceleration, false,
     HRC_PAGE("write_countacc_model", "Writes the model with its counters accelerated", COUNTACC_USAGE,
              "Identifies the counters (timers) of the hierarchy: word state variables named\n"
              "with the prefix (default \"counter_\"), or listed with -i or -l, that start at 0,\n"
              "count up by 1 while enabled, reset to 0 otherwise and stay at their limit. The\n"
              "model written adds the inputs do_big_step and big_step_value: a big step adds\n"
              "big_step_value to every enabled counter while every other state variable keeps\n"
              "its value, as long as no counter reaches its limit. With -v the model is written\n"
              "unaccelerated with three properties per counter that check its shape; with -s\n"
              "the limits of the counters given with -i are synthesised by BDD checks (needs\n"
              "build_model) and -p prints them as a list file. Needs build_flat_model.\n")},
    {"check_invar_local", CommandHrcCheckInvarLoc, true,
     HRC_PAGE("check_invar_local", "Checks invariants of module instances on localised models", CHECK_INVAR_LOCAL_USAGE,
              "Checks with BDDs each INVARSPEC written inside a module instance (or the one\n"
              "selected) on the model localised to that instance (see write_hier_coi_model).\n"
              "Without -k a counterexample is replayed on the full model and the command says\n"
              "whether the result can be trusted; a true verdict holds on the full model too.\n"
              "Invariants of the main module are refused. Needs build_model.\n")},
    {"_test_hrc_identify_counters", TestHrcIdentifyCounters, true,
     HRC_PAGE("_test_hrc_identify_counters", "Prints the counters identified in the hierarchy, for testing",
              IDENTIFY_USAGE, "Needs flatten_hierarchy.\n")},
    {"_test_hrc_localization", TestHrcLocalization, true,
     HRC_PAGE("_test_hrc_localization", "Tests the localisation of the hierarchy, for testing", LOCALIZATION_USAGE,
              "Flattens the hierarchy in four steps into fresh symbol tables, or with -p\n"
              "localises it to every non-empty set of the model's variables (at most 10).\n"
              "Needs flatten_hierarchy.\n")},
};

}  // namespace

// Nothing to set up or tear down at package level; the work is done per environment by the two
// functions below.
void HrcAddon_Init(void) {}
void HrcAddon_Quit(void) {}

// Adds the command and its help page together, under the same name, so that quitting can remove
// them as a pair.
void HrcAddon_init_cmd(TamrixEnv_ptr env)
{
  for (const HrcCommand &c : kCommands) {
    Cmd_CommandAdd(env, c.name, c.handler, 0, c.reentrant);
    cmd_help_add(env, c.name, c.page);
  }
}

void HrcAddon_quit_cmd(TamrixEnv_ptr env)
{
  for (const HrcCommand &c : kCommands) {
    // Ends at the first command that cannot be removed, leaving its help page and the rows after
    // it as they are.
    if (!Cmd_CommandRemove(env, c.name)) return;
    cmd_help_remove(env, c.name);
  }
}
