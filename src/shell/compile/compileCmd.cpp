// The shell front ends of the model compiler: switches, the build-state
// checks and hints, and the reports.
#include "shell/compile/compileCmd.h"

#include <cstring>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinitBatch.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileInstantiate.h"
#include "core/fsm/compileReport.h"
#include "core/fsm/compileWrite.h"
#include "core/prop/compileWriteCoi.h"
#include "core/fsm/compileWriteUdg.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "shell/mc/mcCmd.h"
#include "shell/utils/utilsCmdOutput.h"
#include "core/utils/Set.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/dd/dd.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/trans/bdd/ClusterOptions.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/machines.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/compile/NodeAnonymizerST.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/node/node_containers.h"

namespace {

// Implements the shell commands that take a model through its build stages and write or report the
// results. A typical handler resets the switch scanner, gathers its switches in locals, answers
// bad input with a usage function, checks that the earlier stages are done, and calls the core
// compile functions. The shared state is cmps, whose flags record the finished stages, and the
// objects stored in the environment. The combined commands run the single ones as command lines,
// in stage order, and skip those whose flag is already set.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// Like the other usage functions here it returns 1, so a handler can print the help and fail in
// one return statement. Asking for help with -h takes the same path and gives the same status.
int usage_flatten_hierarchy(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: flatten_hierarchy [-h]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage\n");
  StreamMgr_print_error(s, "   -d \t\tDelays the construction of vars constraints until needed\n");
  StreamMgr_print_error(s, "   -e \t\tExpands the bounded arrays into individual elements\n");
  return 1;
}

int usage_show_dependencies(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "show_dependencies [-h] [-k bound] -e <next_expr>\n");
  StreamMgr_print_error(s, "\t-k bound\tStop searching dependencies at step \"bound\"\n");
  StreamMgr_print_error(s, "\t-e expr\tThe expression on which dependencies are computed on\n");
  return 1;
}

int usage_get_internal_status(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: get_internal_status [-h]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return 1;
}

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
// Looked up at each call instead of being kept, because the set command can replace the error
// stream between two commands.
FILE *errfile_of(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }
bool verbose(TamrixEnv_ptr env) { return opt_verbose_level_gt(opts_of(env), 0); }
// The result goes straight into "%s" formats, where a null pointer is not allowed, so an unset
// input file is shown as "(null)".
const char *input_file_of(TamrixEnv_ptr env)
{
  const char *f = get_input_file(opts_of(env));
  return f != nullptr ? f : "(null)";
}

int usage_encode_variables(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: encode_variables [-h] [-i <file>]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -i <file> \tReads variable ordering from file <file>.\n");
  StreamMgr_print_error(s, "   -n \t\tEncode with BDDs only if the model contains enum variables.\n");
  return 1;
}

int usage_build_flat_model(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: build_flat_model [-h]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return 1;
}

int usage_build_boolean_model(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: build_boolean_model [-h][-f]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -f \t\tForces the boolean model construction.\n");
  return 1;
}

// The list of methods is written directly to the error stream's file, between two messages sent
// through the stream manager. Keep the calls in this order, or the list will not appear under its
// heading.
int UsageBuildModel(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: build_model [-h] [-f] [-m Method]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage\n");
  StreamMgr_print_error(s, "   -m Method \tUses \"Method\" as partitioning method, and set it as default method\n");
  StreamMgr_print_error(s, "\t\tto be used in the following image computations.\n");
  StreamMgr_print_error(s, "\t\tThe currently available methods are:\n\t\t");
  print_partition_method(errfile_of(env));
  StreamMgr_print_error(s, "\n   -f \t\tForces the model re-construction, even if a model has already been built\n");
  return 1;
}

int usage_go(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: go [-h] | [-f]\n");
  StreamMgr_print_error(s, "   -f \t\tForces the model construction\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return 1;
}

int usage_write_order(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_order [-h] | [-b] [(-o | -f) <file>]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -b \t\tDumps bits of scalar variables instead of the single \n"
                           "      \t\tscalar variables. \n"
                           "      \t\tSee also the system variable write_order_dumps_bits.\n");
  StreamMgr_print_error(s, "   -o <file>\tWrites ordering to file <file>.\n");
  StreamMgr_print_error(s, "   -f <file>\tThe same of option -o. Supplied for backward compatibility.\n");
  return 1;
}

int usage_write_flat_model(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_flat_model [-h] [-A] [-m] [-o filename]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -o filename\tWrites output to \"filename\"\n");
  StreamMgr_print_error(s, "  -A Write the model using variables and defines rewriting to make it anonimized.\n");
  StreamMgr_print_error(s, "  -m Disable printing of key map when writing anonimized model\n");
  return 1;
}

// Without -o, a model writer writes to the file its option names, if any.
void default_output_file(const char *option, std::string &file, bool &have_file)
{
  // A file given with -o wins over the one named by the option. With neither, have_file stays
  // false and the writers pass a null name to their output object.
  if (have_file || option == nullptr) return;
  file = option;
  have_file = true;
}

// The switches of a writer that takes -o alone: 0 with the destination in
// file and have_file (the option's file without -o), else the result of the
// usage (1).
int writer_switches(TamrixEnv_ptr env, int argc, char **argv, int (*usage)(TamrixEnv_ptr), const char *option,
                    std::string &file, bool &have_file)
{
  // The scanner keeps its position and argument in shared variables (util_optind, util_optarg).
  // Without the reset, scanning would carry on from where the previous command stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:")) != EOF) {
    if (c != 'o') return usage(env);
    // A repeated -o is accepted here, and the last one wins.
    file = util_optarg;
    have_file = true;
  }
  if (argc != util_optind) return usage(env);
  default_output_file(option, file, have_file);
  return 0;
}

// The number of an exact partition method name, or -1.
int partition_method_from_string(const char *name)
{
  // The position in this table is the method number that gets compared with and stored in the
  // partition option, so the order matters. "Threshold" gives 1; "threshold" gives -1, since the
  // comparison is case-sensitive.
  static const char *const names[] = {"Monolithic", "Threshold", "Iwls95CP"};
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return -1;
}

}  // namespace

// Encodes the flattened model's variables, optionally from an ordering file, and may then write
// the resulting order out. Repeating -i or -n is refused with the usage. It needs flattening to be
// done and the encoding not to be, so a second run fails instead of encoding twice.
int CommandEncodeVariables(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string order_file;
  bool have_file = false, optional = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "i:hn")) != EOF) {
    switch (c) {
      case 'i':
        if (have_file) return usage_encode_variables(env);
        order_file = util_optarg;
        have_file = true;
        break;
      case 'n':
        if (optional) return usage_encode_variables(env);
        optional = true;
        break;
      default: return usage_encode_variables(env);
    }
  }
  if (argc != util_optind) return usage_encode_variables(env);
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;
  if (cmp_struct_get_encode_variables(cmps)) {
    StreamMgr_print_error(streams_of(env), "The variables appear to be already built.\n");
    return 1;
  }
  if (verbose(env)) Logger_log(logger_of(env), "Building variables...");
  // A null name says that no ordering file was given on the command line. The second switch, -n,
  // is passed on as is.
  if (Compile_encode_variables(env, have_file ? order_file.c_str() : nullptr, optional) != 0) return 1;

  OptsHandler_ptr opts = opts_of(env);
  const char *out = get_output_order_file(opts);
  // The order is written straight away only if reordering is off and the user has named a file
  // other than the default. With reordering on, the order reached here may still change.
  if (!opt_reorder(opts) && !is_default_order_file(opts) && out != nullptr && out[0] != '\0') {
    const std::string name = out;
    const int res = BddEnc_write_var_ordering(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), name.c_str(),
                                              opt_write_order_dumps_bits(opts));
    // A failed write ends the command with the writer's status, before the batch flag is
    // considered.
    if (res != 0) return res;
    // The run ends here, with success: the batch driver honours the flag.
    if (opt_batch(opts)) {
      TamrixEnv_set_flag(env, CINIT_BATCH_END_FLAG, true);
      return 0;
    }
  }
  if (verbose(env)) Logger_log(logger_of(env), "...done\n");
  return 0;
}

// Builds the scalar machine from the flattened hierarchy. The flag check makes it a one-time step:
// a second call reports the input file and returns 1.
int CommandBuildFlatModel(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF || argc != util_optind) return usage_build_flat_model(env);
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;
  if (cmp_struct_get_build_flat_model(cmps)) {
    StreamMgr_print_error(streams_of(env), "A model appears to be already built from file: %s.\n", input_file_of(env));
    return 1;
  }
  Compile_create_flat_model(env);
  if (verbose(env)) Logger_log(logger_of(env), "\nThe sexp model has been built from file %s.\n", input_file_of(env));
  return 0;
}

// Builds the boolean machine, which needs the variables to be encoded. The checks run in order: an
// existing machine without -f is an error, cone of influence without -f postpones the work and
// reports success, and -f with an existing machine changes nothing and also succeeds.
int CommandBuildBooleanModel(TamrixEnv_ptr env, int argc, char **argv)
{
  bool forced = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hf")) != EOF) {
    forced = true;
    if (c != 'f') return usage_build_boolean_model(env);
  }
  if (argc != util_optind) return usage_build_boolean_model(env);
  if (Compile_check_if_encoding_was_built(env, errfile_of(env)) != 0) return 1;
  if (cmp_struct_get_build_bool_model(cmps) && !forced) {
    StreamMgr_print_error(streams_of(env), "A model appears to be already built from file: %s.\n", input_file_of(env));
    return 1;
  }
  // Success here does not mean that a model exists. A caller that needs one must look at the build
  // flag or pass -f.
  if (opt_cone_of_influence(opts_of(env)) && !forced) {
    if (verbose(env)) Logger_log(logger_of(env), "Construction of boolean model is delayed due to use of COI\n");
    return 0;
  }
  // Forced again: the scalar machine and the encodings are those it was built
  // from, so it is the machine a rebuild would give; its determinisation
  // layer is committed to the encodings and cannot be made twice.
  if (cmp_struct_get_build_bool_model(cmps)) {
    if (verbose(env)) Logger_log(logger_of(env), "The boolean model is already built.\n");
    return 0;
  }
  // The boolean machine is derived from the scalar one, so that is created first if absent. This
  // lets go_bmc leave out build_flat_model.
  if (!TamrixEnv_has_value(env, ENV_SEXP_FSM)) Compile_create_flat_model(env);
  const int res = Compile_create_boolean_model(env);
  if (verbose(env))
    Logger_log(logger_of(env), "\nThe boolean sexp model has been built from file %s.\n", input_file_of(env));
  return res;
}

// Builds the BDD machine, by default once. With -f it can be rebuilt, and with -m a partition
// method can be chosen by its exact name. Both the variable encoding and the model layer in the
// BDD encoder must be in place before the environment is asked for an existing machine.
int CommandBuildModel(TamrixEnv_ptr env, int argc, char **argv)
{
  bool forced = false;
  std::string method;
  bool have_method = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "m:fh")) != EOF) {
    switch (c) {
      case 'f': forced = true; break;
      case 'm':
        method = util_optarg;
        have_method = true;
        break;
      default: return UsageBuildModel(env);
    }
  }
  if (argc != util_optind) return UsageBuildModel(env);
  FILE *err = errfile_of(env);
  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  if (Compile_check_if_model_layer_is_in_bddenc(env, err) != 0) return 1;
  StreamMgr_ptr s = streams_of(env);
  const bool built = TamrixEnv_has_value(env, ENV_BDD_FSM);
  if (!forced && built) {
    StreamMgr_print_error(s, "A model appears to be already built from file: %s.\n", input_file_of(env));
    return 1;
  }
  // The value -1 stands for "no method given" and is passed on in that form when -m is absent. An
  // unknown name also maps to -1, which is why it is refused at once below.
  int partition = -1;
  if (have_method) {
    partition = partition_method_from_string(method.c_str());
    if (partition == -1) {
      StreamMgr_print_error(s, "The only possible values for \"-m\" option are:\n\t");
      print_partition_method(err);
      StreamMgr_print_error(s, "\n");
      return 1;
    }
    // Rebuilding with the method already in use is refused if it was named explicitly. With
    // Threshold (1) current and a machine present, "build_model -f -m Threshold" returns 1, while
    // "build_model -f" alone goes on to rebuild.
    if (forced && partition == get_partition_method(opts_of(env)) && built) {
      StreamMgr_print_error(s, "A model for the chosen method has already been constructed.\n");
      return 1;
    }
  }
  // With cone of influence on, an unforced call returns 0 and builds nothing. A wrong -m has
  // already been rejected by then, so that error is reported even when the build is postponed.
  if (opt_cone_of_influence(opts_of(env)) && !forced) {
    if (verbose(env)) Logger_log(logger_of(env), "Construction of BDD model is delayed due to use of COI\n");
    return 0;
  }
  const int res = Compile_build_model(env, partition);
  if (verbose(env)) {
    if (res == 0) Logger_log(logger_of(env), "\nThe model has been built from file %s.\n", input_file_of(env));
    else Logger_log(logger_of(env), "\nSomething went wrong while building the model from file %s.\n", input_file_of(env));
  }
  return res;
}

// Writes the current variable order. Errors are collected in res instead of returned early, since
// the batch test at the end has to run on every path, including a usage error.
int CommandWriteOrder(TamrixEnv_ptr env, int argc, char **argv)
{
  OptsHandler_ptr opts = opts_of(env);
  // The option gives the starting value, and -b can turn the dumping of bits on but not off.
  bool bits = opt_write_order_dumps_bits(opts);
  std::string file;
  bool have_file = false;
  int res = 0;
  util_getopt_reset();
  int c;
  bool usage = false;
  while (!usage && (c = util_getopt(argc, argv, "o:f:hb")) != EOF) {
    switch (c) {
      case 'b': bits = true; break;
      case 'o':
      case 'f':
        // The two switches are synonyms and share one destination, so "-o a -f b" is refused just
        // like a repeated -o.
        if (have_file) usage = true;
        else {
          file = util_optarg;
          have_file = true;
        }
        break;
      default: usage = true;
    }
  }
  if (usage) res = usage_write_order(env);
  else if (!TamrixEnv_has_value(env, ENV_DD_MGR)) {
    // The manager is tested before anything asks the environment for the BDD encoder.
    StreamMgr_print_error(streams_of(env), "The DD Manager has not been created yet.\n");
    res = 1;
  }
  else if (Compile_check_if_encoding_was_built(env, errfile_of(env)) != 0) res = 1;
  else {
    // With no file on the command line, the name comes from the output order option. A null option
    // becomes an empty string, because a std::string cannot be built from a null pointer.
    if (!have_file) {
      const char *option = get_output_order_file(opts);
      file = option != nullptr ? option : "";
    }
    res = BddEnc_write_var_ordering(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), file.c_str(), bits);
  }
  // In a batch run without reordering the run ends here, with this result
  // as its status: the driver honours the flag (ending from inside the
  // dispatcher would read as a failed command).
  if (opt_batch(opts) && !opt_reorder(opts)) TamrixEnv_set_flag(env, CINIT_BATCH_END_FLAG, true);
  return res;
}

// Writes the flattened model as text, either with its own names or, with -A, through an
// anonymizer. The switch -m matters only together with -A, since the plain writer takes no key map
// argument.
int CommandWriteModelFlat(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string file;
  bool have_file = false, anonymize = false, key_map = true;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hAo:m")) != EOF) {
    switch (c) {
      case 'o':
        file = util_optarg;
        have_file = true;
        break;
      case 'A': anonymize = true; break;
      case 'm': key_map = false; break;
      default: return usage_write_flat_model(env);
    }
  }
  if (argc != util_optind) return usage_write_flat_model(env);
  default_output_file(get_output_flatten_model_file(opts_of(env)), file, have_file);
  // A refusal must not truncate an existing file: check before opening.
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;
  // A null name selects the default destination, which the log message below calls stdout. The
  // object must live until the writing is finished, because out is taken from it.
  UtilsCmdOutput output(env, have_file ? file.c_str() : nullptr);
  if (output.open() != 0) return 1;
  FILE *out = output.stream();
  if (verbose(env))
    Logger_log(logger_of(env), "Writing flat model into file \"%s\"..", have_file ? file.c_str() : "stdout");
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // The writing runs under the error manager, and a false result becomes status 1. The closing log
  // message is inside the protected block, so it appears only after the writer has returned.
  const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    array_t *layers = SymbTable_get_class_layer_names(st, nullptr);
    if (anonymize) {
      NodeAnonymizerBase_ptr anon = NODE_ANONYMIZER_BASE(NodeAnonymizerST_create(env, nullptr, 1000, st));
      // Ties the anonymizer's release to the end of the block, after the writer that uses it has
      // returned.
      struct Release {
        NodeAnonymizerBase_ptr a;
        ~Release() { NodeAnonymizerBase_destroy(a); }
      } release{anon};
      Compile_WriteObfuscatedFlattenModel(env, out, st, layers, "MODULE main", h, key_map, true, anon);
    }
    else Compile_WriteFlattenModel(env, out, st, layers, "MODULE main", h, true);
    if (verbose(env)) Logger_log(logger_of(env), ".. done.\n");
  });
  return ok ? 0 : 1;
}

// Flattens the hierarchy of a model that has been read. Each refusal has its own message, and the
// order of the tests decides which one the user sees: not read, already flattened, or stopped by
// earlier errors.
int CommandFlattenHierarchy(TamrixEnv_ptr env, int argc, char **argv)
{
  bool delay = false, expand = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hde")) != EOF) {
    switch (c) {
      case 'd': delay = true; break;
      case 'e': expand = true; break;
      default: return usage_flatten_hierarchy(env);
    }
  }
  if (argc != util_optind) return usage_flatten_hierarchy(env);

  StreamMgr_ptr s = streams_of(env);
  if (!cmp_struct_get_read_model(cmps)) {
    StreamMgr_print_error(s, "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (cmp_struct_get_flatten_hrc(cmps)) {
    StreamMgr_print_error(s, "The hierarchy has already been flattened.\n");
    return 1;
  }
  // Reaching this test means the flattened flag is not set. A hierarchy that was built all the
  // same is the remains of a failed attempt, so flattening is not tried again on top of it.
  if (cmp_struct_get_hrc_built(cmps)) {
    StreamMgr_print_error(s, "The hierarchy cannot be flattened, as errors have been found.\n");
    StreamMgr_print_error(s, "At this stage you can dump the (partial) HRC, or use the\n");
    StreamMgr_print_error(s, "command 'reset' to restart.\n");
    return 1;
  }
  if (opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), 0))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Flattening hierarchy...\n");
  // The first switch is passed inverted: the callee is told whether to build the variable
  // constraints now, while -d asks for them to be delayed.
  return CompileFlatten_flatten_smv(env, !delay, expand);
}

// Prints the variables that a next expression depends on, optionally stopping after a number of
// steps. The text from -e is parsed, checked for types against the symbol table, and then expanded
// into its cone over the flat hierarchy.
int CommandShowDependencies(TamrixEnv_ptr env, int argc, char **argv)
{
  const char *text = nullptr;
  // The value -1 means unbounded and is passed on if -k is absent. A separate flag detects a
  // repeated -k.
  int bound = -1;
  bool bound_given = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hk:e:")) != EOF) {
    switch (c) {
      case 'e':
        if (text != nullptr) return usage_show_dependencies(env);
        text = util_optarg;
        break;
      case 'k':
        if (bound_given) return usage_show_dependencies(env);
        // Negative bounds are refused, which keeps -1 free for "no bound": "-k 0" is accepted and
        // "-k -1" is an error.
        if (util_str2int(util_optarg, &bound) != 0 || bound < 0) {
          StreamMgr_print_error(streams_of(env), "Error: '%s' is not a valid fixpoint\n", util_optarg);
          return usage_show_dependencies(env);
        }
        bound_given = true;
        break;
      default: return usage_show_dependencies(env);
    }
  }
  if (text == nullptr || argc != util_optind) return usage_show_dependencies(env);
  // The cone is computed over the flat hierarchy: without one, the hint.
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;

  // The text is the command's own: keep a copy while the parser runs.
  const std::string expression_text = text;
  node_ptr parsed = nullptr;
  // Starts as a failure, so the test below does not take an interrupted parse for a good one.
  int failed = 1;
  const bool parsed_ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    failed = Parser_ReadNextExprFromString(env, expression_text.c_str(), &parsed);
  });
  // Three outcomes count as a parse error: the error manager stopped the call, the parser returned
  // nonzero, or it returned no tree.
  if (!parsed_ok || failed != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected an next expression.\n");
    return usage_show_dependencies(env);
  }
  // The parser returns the expression wrapped in a node, and the left child is the expression
  // itself.
  node_ptr expr = car(parsed);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr))
    return usage_show_dependencies(env);
  FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // The set returned is released by this handler once it has been printed. No return may be added
  // in between without releasing it.
  Set_t deps = ComputeCOIFixpoint(st, h, expr, bound, nullptr);
  StreamMgr_ptr s = streams_of(env);
  Set_PrintSet(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), StreamMgr_get_error_stream(s), deps,
               nullptr, nullptr);
  StreamMgr_print_error(s, "\n");
  Set_ReleaseSet(deps);
  return 0;
}

// Runs the missing stages up to the BDD machine, in dependency order, and stops with 1 at the
// first that fails. Calling it on a partly built model is allowed, since it picks up at the first
// stage whose flag is not set.
int CommandGo(TamrixEnv_ptr env, int argc, char **argv)
{
  bool forced = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hf")) != EOF) {
    forced = true;
    if (c != 'f') return usage_go(env);
  }
  // Each flag is read just before its command: an earlier command may
  // have built later stages too.
  if (!cmp_struct_get_read_model(cmps) && Cmd_CommandExecute(env, "read_model") != 0) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && Cmd_CommandExecute(env, "flatten_hierarchy") != 0) return 1;
  if (!cmp_struct_get_build_flat_model(cmps) && Cmd_CommandExecute(env, "build_flat_model") != 0) return 1;
  if (!cmp_struct_get_encode_variables(cmps) && Cmd_CommandExecute(env, "encode_variables") != 0) return 1;
  // If the machine already exists there is nothing to do, even with -f. The switch counts when
  // build_model still has to run, where it overrides the delay caused by cone of influence.
  if (cmp_struct_get_build_model(cmps)) return 0;
  return Cmd_CommandExecute(env, forced ? "build_model -f" : "build_model") != 0 ? 1 : 0;
}

// Reports progress as a number taken from the first stage that is not done, so the tests must stay
// in stage order. A model that is read and flattened but not encoded gives 1; one that has not
// even been read gives -1.
int CommandGetInternalStatus(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF) return usage_get_internal_status(env);
  StreamMgr_ptr s = streams_of(env);
  if (!cmp_struct_get_read_model(cmps)) StreamMgr_print_error(s, "The internal status is: -1\n");
  else if (!cmp_struct_get_flatten_hrc(cmps)) StreamMgr_print_error(s, "The internal status is: 0\n");
  else if (!cmp_struct_get_encode_variables(cmps)) StreamMgr_print_error(s, "The internal status is: 1\n");
  else if (!cmp_struct_get_build_model(cmps)) StreamMgr_print_error(s, "The internal status is: 2\n");
  return 0;
}

int usage_show_vars(TamrixEnv_ptr env)
{
  static const char *const lines[] = {
      "usage: show_vars [-h] [-s] [-f] [-i] [-v] [-t | -V | -D] [-m | -o file]",
      "  -h \t\tPrints the command usage.",
      "  -s \t\tPrints the state variables.",
      "  -f \t\tPrints the frozen variables.",
      "  -i \t\tPrints the input variables.",
      "  -t \t\tPrints only the number of variables (among selected kinds), grouped by type.",
      "     \t\tThis option is incompatible with -V and -D.",
      "  -V \t\tPrints only the list of variables with their types (among selected kinds),",
      "     \t\twith no summary information. This option is incompatible with -t and -D",
      "  -D \t\tPrints only the list of defines. Incompatible with -t and -V.",
      "  -v \t\tPrints verbosely.",
      "  -m \t\tPipes output through the program specified by the \"PAGER\".",
      "     \t\tenvironment variable if defined, else through the UNIX command \"more\".",
      "  -o file\tWrites the generated output to \"file\".",
      "\n  By default, if no type specifiers (-s, -f, -i) are used, all",
      "  variable types will be printed. When using one or more type",
      "  specifiers (e.g. -s), only variables belonging to selected types",
      "  will be printed."};
  for (const char *line : lines) {
    // The help line is passed as an argument and not as the format, so a percent sign added to the
    // table would print as it is. The lines carry no newline of their own, hence the second call.
    StreamMgr_print_error(streams_of(env), "%s", line);
    StreamMgr_print_error(streams_of(env), "\n");
  }
  return 1;
}

// Lists variables or defines, filtered by kind and in one of three exclusive styles. The
// exclusions are tested while scanning, so whichever conflicting switch comes second is the one
// reported. Output goes to a pager, a file or the current output stream.
int CommandShowVars(TamrixEnv_ptr env, int argc, char **argv)
{
  bool state = false, frozen = false, input = false, totals = false, list = false, defines = false, verb = false;
  bool pager = false;
  std::string file;
  bool have_file = false;
  StreamMgr_ptr s = streams_of(env);
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hsiftVDvmo:")) != EOF) {
    switch (c) {
      case 's': state = true; break;
      case 'f': frozen = true; break;
      case 'i': input = true; break;
      case 't':
        // Repeating the same style is harmless, since just the other two are tested: "-t -t"
        // passes and "-t -V" fails.
        if (list || defines) {
          StreamMgr_print_error(s, "-t is incompatible with options -V or -D.\n");
          return 1;
        }
        totals = true;
        break;
      case 'V':
        if (totals || defines) {
          StreamMgr_print_error(s, "-V is incompatible with options -t or -D.\n");
          return 1;
        }
        list = true;
        break;
      case 'D':
        if (list || totals) {
          StreamMgr_print_error(s, "-D is incompatible with options -V or -t.\n");
          return 1;
        }
        defines = true;
        break;
      case 'v': verb = true; break;
      case 'm':
        // A pager and a file cannot be combined. The test is made in both switches so that either
        // order is caught.
        if (have_file) return usage_show_vars(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_show_vars(env);
        file = util_optarg;
        have_file = true;
        StreamMgr_print_output(s, "Output to file: %s\n", util_optarg);
        break;
      default: return usage_show_vars(env);
    }
  }
  if (argc != util_optind) return usage_show_vars(env);
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;
  UtilsCmdOutput output(env, have_file ? file.c_str() : nullptr, pager);
  if (output.redirect() != 0) return 1;
  // With no kind selected, all three are shown. With "-s" alone, all is false and just the state
  // variables pass.
  const bool all = !state && !frozen && !input;
  // The wrapper is made from the environment's current output stream, so it has to come after the
  // redirection; made earlier, it would hold the stream that was in place before.
  OStream_ptr stream = OStream_create(StreamMgr_get_output_stream(s));
  const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    Compile_show_vars(env, totals, defines, list, all || state, all || frozen, all || input, stream, verb);
  });
  // Flushed and destroyed before the redirection object goes out of scope at the end of the
  // function. This also happens if the listing failed.
  OStream_flush(stream);
  OStream_destroy_safe(stream);
  return ok ? 0 : 1;
}

int usage_write_boolean_model(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_boolean_model [-h] [-o filename]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -o filename\tWrites output to \"filename\".\n");
  return 1;
}

// Writes the boolean model. Its switches are just -h and -o, so scanning is left to the shared
// helper, which also falls back on the file named by the boolean model option.
int CommandWriteModelFlatBool(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string file;
  bool have_file = false;
  const int refused = writer_switches(env, argc, argv, usage_write_boolean_model,
                                      get_output_boolean_model_file(opts_of(env)), file, have_file);
  if (refused != 0) return refused;
  // A refusal must not truncate an existing file: check before opening.
  if (Compile_check_if_bool_model_was_built(env, errfile_of(env), true) != 0) return 1;
  UtilsCmdOutput out(env, have_file ? file.c_str() : nullptr);
  if (out.open() != 0) return 1;
  // The writer gets both the name and the open stream; the name is null if no file was chosen.
  return Compile_write_model_flat_bool(env, have_file ? file.c_str() : nullptr, out.stream());
}

int usage_write_coi_model(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_coi_model [-h] [-o filename] [-n \"index\" | -p \"expr\"| -P \"name\"] [-c | -l | -i | "
                           "-s | -q] [-C] [-g]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -n idx\tWrites COI model for property with index \"idx\"\n");
  StreamMgr_print_error(s, "  -p expr\tWrites COI model for the given property. The property type has to be specified\n");
  StreamMgr_print_error(s, "  -P name\tWrites COI model for property named \"name\"\n");
  StreamMgr_print_error(s, "  -C \t\tOnly print the list of variables in the COI\n");
  StreamMgr_print_error(s, "  -g \t\tGroups properties COI and generates one model\n");
  StreamMgr_print_error(s, "  -i \t\tWrite COI model only for INVAR properties\n");
  StreamMgr_print_error(s, "  -l \t\tWrite COI model only for LTL properties\n");
  StreamMgr_print_error(s, "  -s \t\tWrite COI model only for PSL properties\n");
  StreamMgr_print_error(s, "  -q \t\tWrite COI model only for COMPUTE properties\n");
  StreamMgr_print_error(s, "  -c \t\tWrite COI model only for CTL properties\n");
  StreamMgr_print_error(s, "  -o filename\tWrites output to \"filename\".\n");
  return 1;
}

// Writes the model, or just the variables, in the cone of influence of some properties. They can
// be one property picked by index, name or formula, all those of one kind, or all together. A
// formula is first added to the property database, so that from there on it is handled by index
// like the others.
int CommandWriteCoiModel(TamrixEnv_ptr env, int argc, char **argv)
{
  int type = Prop_NoType;
  bool only_cone = false, global = false;
  std::string file;
  bool have_file = false;
  McCmdSelection sel;  // -n, -P and -p
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:p:P:n:qclisCg")) != EOF) {
    switch (c) {
      case 'c':
      case 'l':
      case 'i':
      case 's':
      case 'q':
        // Only one kind may be given, and not after a property has been picked by index. With "-p"
        // the kind may come before or after the formula, as it is checked once scanning is over.
        if (type != Prop_NoType || sel.index != -1) return usage_write_coi_model(env);
        type = c == 'c' ? Prop_Ctl : c == 'l' ? Prop_Ltl : c == 'i' ? Prop_Invar : c == 's' ? Prop_Psl : Prop_Compute;
        break;
      case 'n':
      case 'P':
      case 'p':
        // A property by number or name takes no kind; a formula needs one.
        if (c != 'p' && type != Prop_NoType) return usage_write_coi_model(env);
        switch (mc_cmd_selection_switch(env, sel, c)) {
          case MC_CMD_SWITCH_TAKEN: break;
          case MC_CMD_SWITCH_FAILED: return 1;
          default: return usage_write_coi_model(env);
        }
        break;
      case 'C':
      case 'g':
        // The two switches exclude each other, and neither may be repeated.
        if (only_cone || global) return usage_write_coi_model(env);
        (c == 'C' ? only_cone : global) = true;
        break;
      case 'o':
        if (have_file) return usage_write_coi_model(env);
        file = util_optarg;
        have_file = true;
        break;
      default: return usage_write_coi_model(env);
    }
  }
  if (argc != util_optind) return usage_write_coi_model(env);
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;
  FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  int index = sel.index;
  // The formula is parsed after the flattening check, because it is resolved against the symbol
  // table of the flattened model. It needs a kind, since the text alone does not say which sort of
  // property to create.
  if (sel.have_formula) {
    if (type == Prop_NoType) {
      StreamMgr_print_error(streams_of(env),
                            "No property type specified. Use one of the -l, -i, -s, -c or -q options\n");
      return usage_write_coi_model(env);
    }
    const bool parsed = ErrorMgr_protect(errors, [&] {
      // The new property's index replaces the one from the selection. Both a protected failure and
      // an index of -1 end the command with 1.
      index = PropDb_prop_parse_and_add(db, st, sel.formula.c_str(), static_cast<Prop_Type>(type), nullptr);
    });
    if (!parsed || index == -1) return 1;
  }

  // Starts as a failure because the block below can return normally without having written
  // anything, for example when the file does not open. In that case ok is true and result still
  // gives 1.
  int result = 1;
  const bool ok = ErrorMgr_protect(errors, [&] {
    // An index of -1 means that no single property was picked. Without -g the callee receives the
    // file name, not an open stream, so this branch must come before the output is opened here.
    if (index == -1 && !global) {
      result = Compile_write_properties_coi(env, h, type, only_cone, have_file ? file.c_str() : nullptr);
      return;
    }
    UtilsCmdOutput output(env, have_file ? file.c_str() : nullptr);
    if (output.open("Cannot open file '%s' for writing\n") != 0) return;
    OStream_ptr out = output.ostream();
    // Reached with -g and no picked property: one model is written for all properties of the given
    // kind. If a property was picked, the code below handles it, with or without -g.
    if (index == -1) {
      Compile_write_global_coi_fsm(env, h, type, out);
      result = 0;
      return;
    }
    Prop_ptr prop = PropDb_get_prop_at_index(db, index);
    // Releases both sets on leaving the block, after the writers have used them. The members start
    // as null and are tested, so a set that was not created yet is skipped.
    struct Sets {
      Set_t cone = nullptr;
      Set_t props = nullptr;
      ~Sets()
      {
        if (cone != nullptr) Set_ReleaseSet(cone);
        if (props != nullptr) Set_ReleaseSet(props);
      }
    } sets;
    sets.cone = Prop_compute_cone(prop, h, st);
    // The writers take a set of properties, so the single one is wrapped in a set of one element.
    sets.props = Set_AddMember(Set_MakeEmpty(), reinterpret_cast<Set_Element_t>(prop));
    if (only_cone) Compile_write_coi_prop(env, sets.cone, sets.props, out);
    else Compile_write_coi_prop_fsm(env, h, sets.cone, sets.props, out);
    result = 0;
  });
  return ok ? result : 1;
}

int usage_write_flat_model_udg(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_flat_model_udg [-h] [-o filename]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -o filename\tWrites output to \"filename\"\n");
  return 1;
}

// Follows the same steps as the plain flat model writer, with a different output format and no
// anonymizing. It also falls back on the same option for its file name, so without -o both
// commands aim at the same destination.
int CommandWriteModelFlatUdg(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string file;
  bool have_file = false;
  const int refused = writer_switches(env, argc, argv, usage_write_flat_model_udg,
                                      get_output_flatten_model_file(opts_of(env)), file, have_file);
  if (refused != 0) return refused;
  // A refusal must not truncate an existing file: check before opening.
  if (Compile_check_if_flattening_was_built(env, errfile_of(env)) != 0) return 1;
  UtilsCmdOutput output(env, have_file ? file.c_str() : nullptr);
  if (output.open() != 0) return 1;
  FILE *out = output.stream();
  if (verbose(env))
    Logger_log(logger_of(env), "Writing flat model udg into file \"%s\"..", have_file ? file.c_str() : "stdout");
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // The final log message is the last step of the protected block, so a failed write leaves the
  // opening message without its ending and the command returns 1.
  const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    Compile_WriteFlattenModel_udg(env, out, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main", h);
    if (verbose(env)) Logger_log(logger_of(env), ".. done.\n");
  });
  return ok ? 0 : 1;
}

namespace {

int usage_go_bmc(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: go_bmc [-h] | [-f]\n");
  StreamMgr_print_error(s, "   -f \t\tForces the model contruction\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage\n");
  return 1;
}

int usage_process_model(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: process_model [-r] [-h] [-i model-file] [-m method]\n");
  StreamMgr_print_error(s, "   -h \t\t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -f \t\t\tForces model construction.\n");
  StreamMgr_print_error(s, "   -r \t\t\tForces a reordering and dumps the new vars order.\n");
  StreamMgr_print_error(s, "   -i model-file \tReads the model from file \"model-file\".\n");
  StreamMgr_print_error(s, "   -m method\t\tUses \"method\" as partition method in model construction.\n");
  return 1;
}

int usage_print_iwls95options(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: print_iwls95options [-h]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return 1;
}

void print_cluster_info_banner(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "----------------------------------------------------------------------\n");
  StreamMgr_print_error(s, "--             Deprecated in 2.4: use 'print_fsm_stats'             --\n");
  StreamMgr_print_error(s, "----------------------------------------------------------------------\n");
}

// Runs one command line; true when it failed.
bool run_failed(TamrixEnv_ptr env, const char *line) { return Cmd_CommandExecute(env, line) != 0; }

}  // namespace

// Defined outside the unnamed namespace, so unlike most usage functions of this kind it is visible
// to other translation units.
int UsagePrintFsmStats(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: print_fsm_stats [-h] [-m] [-o file] [-p]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage\n");
  StreamMgr_print_error(s, "   -m \t\tPipes output through the program specified by\n");
  StreamMgr_print_error(s, "      \t\tthe \"PAGER\" shell variable if defined,\n");
  StreamMgr_print_error(s, "      \t\t else through the UNIX command \"more\"\n");
  StreamMgr_print_error(s, "   -p \t\tPrints out the normalized predicates the FSM\n");
  StreamMgr_print_error(s, "      \t\tconsists of. A normalized predicate is a boolean\n");
  StreamMgr_print_error(s, "      \t\texpression without boolean sub-expressions.\n");
  StreamMgr_print_error(s, "   -o file\tWrites the output to \"file\".\n");
  return 1;
}

int CommandIwls95PrintOption(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF) return usage_print_iwls95options(env);
  // The options object is a temporary snapshot built from the option registry, printed and
  // destroyed here. No model is needed, so the command works at any stage.
  ClusterOptions_ptr options = ClusterOptions_create(opts_of(env));
  ClusterOptions_print(options, StreamMgr_get_output_stream(streams_of(env)));
  ClusterOptions_destroy(options);
  return 0;
}

// Prints statistics of the BDD machine, which must already exist. The pager and the output file
// exclude each other in either order.
int CommandPrintFsmStats(TamrixEnv_ptr env, int argc, char **argv)
{
  bool pager = false, predicates = false;
  std::string file;
  bool have_file = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hmpo:")) != EOF) {
    switch (c) {
      case 'm':
        if (have_file) return UsagePrintFsmStats(env);
        pager = true;
        break;
      case 'o':
        if (pager) return UsagePrintFsmStats(env);
        file = util_optarg;
        have_file = true;
        break;
      case 'p': predicates = true; break;
      default: return UsagePrintFsmStats(env);
    }
  }
  if (Compile_check_if_model_was_built(env, errfile_of(env), true) != 0) return 1;
  // The predicates are taken from the flattened model, so -p has this further requirement. It is
  // tested before the output is redirected, so a refusal leaves an existing file alone.
  if (predicates && !cmp_struct_get_flatten_hrc(cmps)) {
    StreamMgr_print_error(streams_of(env), "\nError: option -p of print_fsm_stats requires the model be flattened. "
                                           "Use command \"flatten_hierarchy\".\n");
    return 1;
  }
  UtilsCmdOutput output(env, have_file ? file.c_str() : nullptr, pager);
  if (output.redirect() != 0) return 1;
  if (have_file && opt_verbose_level_gt(opts_of(env), 1)) Logger_log(logger_of(env), "Output to file: %s\n", file.c_str());
  BddFsm_ptr fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  int result = 1;
  const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    // The output stream is fetched inside the call, after the redirection, so the statistics go to
    // the chosen file or pager.
    result = Compile_print_fsm_stats(env, fsm, StreamMgr_get_output_stream(streams_of(env)), predicates);
  });
  return ok ? result : 1;
}

// An older name for print_fsm_stats: the arguments are passed on unchanged and its status is
// returned. The notice is printed before and after, even if the inner command fails or shows its
// usage.
int CommandCPPrintClusterInfo(TamrixEnv_ptr env, int argc, char **argv)
{
  print_cluster_info_banner(env);
  const int result = CommandPrintFsmStats(env, argc, argv);
  print_cluster_info_banner(env);
  return result;
}

// The counterpart of go for SAT-based checking: it ends in a boolean model and the BMC setup
// instead of a BDD machine. Finished stages are skipped, and the first failure ends it with 1.
int CommandGoBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  bool forced = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hf")) != EOF) {
    forced = true;
    if (c != 'f') return usage_go_bmc(env);
  }
  if (!cmp_struct_get_read_model(cmps) && run_failed(env, "read_model")) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && run_failed(env, "flatten_hierarchy")) return 1;
  // The switch -n limits BDD encoding to models with enum variables, as this path needs no BDD
  // machine.
  if (!cmp_struct_get_encode_variables(cmps) && run_failed(env, "encode_variables -n")) return 1;
  // Without -f and with cone of influence on, build_boolean_model succeeds without building, and
  // the sequence still goes on to bmc_setup. With -f the boolean model is built at this point.
  if (!cmp_struct_get_build_bool_model(cmps) &&
      run_failed(env, forced ? "build_boolean_model -f" : "build_boolean_model"))
    return 1;
  if (cmp_struct_get_bmc_setup(cmps)) return 0;
  return run_failed(env, forced ? "bmc_setup -f" : "bmc_setup") ? 1 : 0;
}

// Runs a whole session in one command: build the model, check every kind of property that is not
// switched off, and optionally reorder and write the order. Each step is a shell command, so the
// steps share the flags and options that a user would see, and the first failure stops the
// sequence.
int CommandProcessModel(TamrixEnv_ptr env, int argc, char **argv)
{
  OptsHandler_ptr opts = opts_of(env);
  bool forced = false, reorder = false;
  std::string method;
  bool have_method = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hfri:m:")) != EOF) {
    switch (c) {
      case 'f': forced = true; break;
      case 'r': reorder = true; break;
      // Stored while scanning, so the test for a missing input file below already sees it.
      case 'i': set_input_file(opts, util_optarg); break;
      case 'm':
        method = util_optarg;
        have_method = true;
        break;
      default: return usage_process_model(env);
    }
  }
  if (argc != util_optind) return usage_process_model(env);
  StreamMgr_ptr s = streams_of(env);
  if (get_input_file(opts) == nullptr) {
    StreamMgr_print_error(s, "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  if (have_method) {
    const int partition = partition_method_from_string(method.c_str());
    if (partition == -1) {
      StreamMgr_print_error(s, "The only possible values for \"-m\" option are:\n\t");
      print_partition_method(errfile_of(env));
      StreamMgr_print_error(s, "\n");
      return 1;
    }
    // The method is stored in the option because build_model is run below without -m. It therefore
    // stays in force after this command ends.
    set_partition_method(opts, partition);
  }
  if (!cmp_struct_get_read_model(cmps) && run_failed(env, "read_model")) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && run_failed(env, "flatten_hierarchy")) return 1;
  if (!cmp_struct_get_encode_variables(cmps) && run_failed(env, "encode_variables")) return 1;
  // With cone of influence on and no -f, this step reports success without building a machine, and
  // the checks below still run.
  if (!cmp_struct_get_build_model(cmps) && run_failed(env, forced ? "build_model -f" : "build_model")) return 1;
  // The first two steps are opted into, while the property checks run unless an ignore option is
  // set. With default-style settings of false throughout, the search and the machine check are
  // skipped and all five property checks run.
  if (opt_forward_search(opts) && run_failed(env, "compute_reachable")) return 1;
  if (opt_check_fsm(opts) && run_failed(env, "check_fsm")) return 1;
  if (!opt_ignore_spec(opts) && run_failed(env, "check_ctlspec")) return 1;
  if (!opt_ignore_compute(opts) && run_failed(env, "check_compute")) return 1;
  if (!opt_ignore_ltlspec(opts) && run_failed(env, "check_ltlspec")) return 1;
  if (!opt_ignore_pslspec(opts) && run_failed(env, "check_pslspec")) return 1;
  if (!opt_ignore_invar(opts) && run_failed(env, "check_invar")) return 1;
  if (verbose(env) && run_failed(env, "print_usage")) return 1;
  if (reorder) {
    StreamMgr_print_output(s, "\n========= starting reordering ============\n");
    dd_reorder(DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR)), get_reorder_method(opts), 10);
    // Runs after the reordering so that the file receives the new order. The usage report that may
    // follow then describes the reordered manager.
    if (run_failed(env, "write_order")) return 1;
    StreamMgr_print_output(s, "\n========= after reordering ============\n");
    if (verbose(env) && run_failed(env, "print_usage")) return 1;
  }
  return 0;
}

// Binds the command names to their handlers. The last argument is false for the commands that
// build or change the model's stages and true for those that just show or write something; a new
// command should follow the same split. The names must match the strings that the combined
// commands execute.
void Compile_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "process_model", CommandProcessModel, 0, false);
  Cmd_CommandAdd(env, "flatten_hierarchy", CommandFlattenHierarchy, 0, false);
  Cmd_CommandAdd(env, "show_vars", CommandShowVars, 0, true);
  Cmd_CommandAdd(env, "encode_variables", CommandEncodeVariables, 0, false);
  Cmd_CommandAdd(env, "build_model", CommandBuildModel, 0, false);
  Cmd_CommandAdd(env, "build_flat_model", CommandBuildFlatModel, 0, false);
  Cmd_CommandAdd(env, "build_boolean_model", CommandBuildBooleanModel, 0, false);
  Cmd_CommandAdd(env, "write_order", CommandWriteOrder, 0, true);
  Cmd_CommandAdd(env, "print_iwls95options", CommandIwls95PrintOption, 0, true);
  Cmd_CommandAdd(env, "print_clusterinfo", CommandCPPrintClusterInfo, 0, true);
  Cmd_CommandAdd(env, "print_fsm_stats", CommandPrintFsmStats, 0, true);
  Cmd_CommandAdd(env, "go", CommandGo, 0, false);
  Cmd_CommandAdd(env, "go_bmc", CommandGoBmc, 0, false);
  Cmd_CommandAdd(env, "get_internal_status", CommandGetInternalStatus, 0, true);
  Cmd_CommandAdd(env, "write_flat_model", CommandWriteModelFlat, 0, true);
  Cmd_CommandAdd(env, "write_flat_model_udg", CommandWriteModelFlatUdg, 0, true);
  Cmd_CommandAdd(env, "write_boolean_model", CommandWriteModelFlatBool, 0, true);
  Cmd_CommandAdd(env, "write_coi_model", CommandWriteCoiModel, 0, true);
  Cmd_CommandAdd(env, "show_dependencies", CommandShowDependencies, 0, true);
}
