// Entry points of the AIGER add-on: its option, the converter read from a
// file, and the commands read_aiger_model and write_aiger_model.
#include "addons/aig/aig.h"

#include <cstring>
#include <string>
#include <vector>

#include "addons/aig/Aig2Smv.h"
#include "addons/aig/Smv2Aig.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

// Always returns 1, so a caller can end with "return UsageReadAig(env)" and fail in the same step.
// -h has no case of its own in the option switch and arrives here through default, so asking for
// help also counts as a failed command.
int UsageReadAig(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: read_aiger_model [-h] | [-i filename] [-r] [-m]\n");
  StreamMgr_print_error(s, "   -h          Prints the command usage\n");
  StreamMgr_print_error(s, "   -i filename Reads the \"filename\" file\n");
  StreamMgr_print_error(s, "   -r          Build relational model\n");
  StreamMgr_print_error(s, "   -m          Use monitor var recognition\n");
  return 1;
}

int UsageWriteAig(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(
      s, "usage: write_aiger_model [-h] | -p \"prefix\" | -f \"output\" [-i | -l] [-b] [-d path] [-n index]\n");
  StreamMgr_print_error(s, "   -h          : Shows this help\n");
  StreamMgr_print_error(s, "   -b          : Dumps in binary format instead of ascii format\n");
  StreamMgr_print_error(s, "   -i          : Dumps only invariant properties\n");
  StreamMgr_print_error(s, "   -l          : Dumps only LTL properties\n");
  StreamMgr_print_error(s, "   -n \"index\"  : Dumps models only for the property at index n.\n");
  StreamMgr_print_error(s, "   -d \"path\"   : The path where to save files. Default is \".\"\n");
  StreamMgr_print_error(s, "   -f \"output\" : The file to be used for fsm dumping\n");
  StreamMgr_print_error(s, "   -p \"prefix\" : The prefix to be used for output properties files\n");
  return 1;
}

// Settles the options and the file name, opens the file and leaves the reading to Aig_read_aig,
// whose result becomes the command's status. An option given twice is refused with the usage text;
// the last one does not win.
int CommandReadAig(TamrixEnv_ptr env, int argc, char **argv)
{
  const char *file = nullptr;
  bool relational = false, recognise = false;
  // The option scanner keeps its position in globals shared by the commands; without the reset it
  // would go on from where the previous command's scan stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:rm")) != EOF) {
    switch (c) {
      case 'i':
        if (file != nullptr) return UsageReadAig(env);
        file = util_optarg;
        break;
      case 'r':
        if (relational) return UsageReadAig(env);
        relational = true;
        break;
      case 'm':
        if (recognise) return UsageReadAig(env);
        recognise = true;
        break;
      default: return UsageReadAig(env);
    }
  }
  if (argc != util_optind) return UsageReadAig(env);
  StreamMgr_ptr streams = streams_of(env);
  // Either flag is enough to refuse. Aig_read_aig sets both, but only once a read has succeeded,
  // so a failed read can be tried again in the same session while a second model is stopped here.
  if (cmp_struct_get_read_model(cmps) || cmp_struct_get_flatten_hrc(cmps)) {
    StreamMgr_print_error(streams, "A model has already been read\n");
    return 1;
  }
  std::string name;
  if (file != nullptr) {
    name = file;
  }
  else {
    const char *in = get_input_file(opts_of(env));
    if (in == nullptr || *in == '\0') {
      StreamMgr_print_error(streams, "No input file specified.\n");
      return UsageReadAig(env);
    }
    // A copy, so the name no longer depends on the input file option, which Aig_read_aig
    // overwrites when it succeeds.
    name = in;
  }
  // Binary mode matters because the binary AIGER format holds raw bytes that a newline translation
  // would corrupt.
  FILE *f = Cmd_FileOpen(env, name.c_str(), "rb", nullptr, 0);
  if (f == nullptr) return 1;
  const int res = Aig_read_aig(env, f, name.c_str(), relational, recognise);
  // Standard input belongs to the whole process, and closing it would cut off whatever reads from
  // it later.
  if (f != stdin) std::fclose(f);
  return res;
}

// Checks the options, gathers the properties to dump and hands both to Aig_write_aig. No converter
// is created until every check has passed.
int CommandWriteAig(TamrixEnv_ptr env, int argc, char **argv)
{
  const char *dir = nullptr, *prefix = nullptr, *output = nullptr, *index = nullptr;
  bool binary = false, only_invar = false, only_ltl = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hd:p:bf:n:il")) != EOF) {
    switch (c) {
      case 'd':
        if (dir != nullptr) return UsageWriteAig(env);
        dir = util_optarg;
        break;
      case 'p':
        if (prefix != nullptr) return UsageWriteAig(env);
        prefix = util_optarg;
        break;
      case 'f':
        if (output != nullptr) return UsageWriteAig(env);
        output = util_optarg;
        break;
      case 'n':
        if (index != nullptr) return UsageWriteAig(env);
        index = util_optarg;
        break;
      case 'b':
        if (binary) return UsageWriteAig(env);
        binary = true;
        break;
      case 'i':
        if (only_invar) return UsageWriteAig(env);
        only_invar = true;
        break;
      case 'l':
        if (only_ltl) return UsageWriteAig(env);
        only_ltl = true;
        break;
      default: return UsageWriteAig(env);
    }
  }
  // At least one of -f and -p is needed, and -i excludes -l because together they would leave no
  // property to dump.
  if (argc != util_optind || (only_invar && only_ltl) || (output == nullptr && prefix == nullptr))
    return UsageWriteAig(env);
  StreamMgr_ptr streams = streams_of(env);
  // Aig_write_aig takes the encoder and the Boolean machine straight from the environment without
  // testing them, so this check has to come first.
  if (Compile_check_if_bool_model_was_built(env, StreamMgr_get_error_stream(streams), true) != 0) return 1;
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  std::vector<Prop_ptr> props;
  // With -n the list holds just that one property, and -i and -l have no influence on it.
  if (index != nullptr) {
    const int i = PropDb_get_prop_index_from_string(db, index);
    if (i < 0) return 1;
    Prop_ptr p = PropDb_get_prop_at_index(db, i);
    if (Prop_get_type(p) != Prop_Invar && Prop_get_type(p) != Prop_Ltl) {
      StreamMgr_print_error(streams, "Given property is not Invar nor LTL\n");
      return 1;
    }
    props.push_back(p);
  }
  else {
    const int size = PropDb_get_size(db);
    // The type is the outer loop, so invariants come before LTL properties and each group keeps
    // its database order. With 0 an LTL property, 1 an invariant and 2 an LTL property, the list
    // becomes 1, 0, 2.
    for (Prop_Type t : {Prop_Invar, Prop_Ltl}) {
      if ((t == Prop_Invar && only_ltl) || (t == Prop_Ltl && only_invar)) continue;
      for (int i = 0; i < size; ++i) {
        Prop_ptr p = PropDb_get_prop_at_index(db, i);
        if (Prop_get_type(p) == t) props.push_back(p);
      }
    }
  }
  // Starts as false because the writer sets it only on failure. When -f and -p are both given, -f
  // wins: the prefix is passed as null and the model alone is written.
  bool failed = false;
  (void)Aig_write_aig(env, binary, output, dir, output != nullptr ? nullptr : prefix, props, &failed);
  // A file that could not be written fails the command, so scripts see it.
  return failed ? 1 : 0;
}

}  // namespace

// Works in three stages: parse the file into an AIGER record, convert it under error protection,
// then publish the result in the environment. Returns 0 on success and 1 on failure. The file
// stays open and is the caller's to close.
int Aig_read_aig(TamrixEnv_ptr env, FILE *file, const char *name, bool relational, bool recognise)
{
  StreamMgr_ptr streams = streams_of(env);
  aiger *record = aiger_init();
  if (record == nullptr) {
    StreamMgr_print_error(streams, "ERROR: out of memory\n");
    return 1;
  }
  const char *problem = aiger_read_from_file(record, file);
  if (problem != nullptr) {
    // The message is stored inside the record, so it must be printed before aiger_reset frees it.
    StreamMgr_print_error(streams, "ERROR: %s\n", problem);
    aiger_reset(record);
    return 1;
  }
  CompileFlatten_init_flattener(env);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  Aig2Smv_ptr conv = Aig2Smv_create(st, record);
  // Both switches must be set before the hierarchy is built below, since the build call takes only
  // the converter.
  Aig2Smv_use_monitor_vars_recognition(conv, recognise);
  Aig2Smv_use_relational_representation(conv, relational);
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // Declared outside the protected block so that the failure branch can tell how far it got: still
  // null when the build itself failed, set when the error came while the properties were being
  // filled in.
  FlatHierarchy_ptr h = nullptr;
  // A file that cannot be converted leaves the session as it was: no
  // layer, no properties, no model marked as read.
  const bool built = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    h = Aig2Smv_build_flat_hierarchy(conv);
    (void)PropDb_fill(db, st, FlatHierarchy_get_spec(h), FlatHierarchy_get_compute(h), FlatHierarchy_get_ltlspec(h),
                      FlatHierarchy_get_pslspec(h), FlatHierarchy_get_invarspec(h));
  });
  if (!built) {
    // The fill may have stopped halfway, so properties already entered are dropped before the
    // hierarchy and the layer they were built from.
    PropDb_clean(db);
    if (h != nullptr) FlatHierarchy_destroy(h);
    SymbLayer_ptr layer = SymbTable_get_layer(st, MODEL_LAYER_NAME);
    // The error may have come before the layer was created, hence the test.
    if (layer != nullptr) SymbTable_remove_layer(st, layer);
    Aig2Smv_destroy(conv);
    StreamMgr_print_error(streams, "read_aiger_model: \"%s\" was not read\n", name);
    return 1;
  }
  // Nothing below is undone, so these steps run only after a complete conversion. The hierarchy
  // and the converter are now reached through the environment and are not destroyed here.
  cmp_struct_set_read_model(cmps);
  TamrixEnv_set_value(env, ENV_FLAT_HIERARCHY, h);
  cmp_struct_set_hrc_built(cmps);
  cmp_struct_set_flatten_hrc(cmps);
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  if (traces != nullptr) TraceMgr_register_layer(traces, "model");
  // Stays under this key until Aig_quit takes it out and destroys it.
  TamrixEnv_set_value(env, AIG2SMV_ENV_KEY, conv);
  // Set only on success, so a failed read leaves the earlier input file name in place.
  set_input_file(opts_of(env), name);
  return 0;
}

// Creates a converter for this one call and returns the paths of the files written. The encoder
// and the Boolean machine must already be in the environment, and the machine has to outlive the
// call because the converter only reads it.
std::vector<std::string> Aig_write_aig(TamrixEnv_ptr env, bool binary, const char *output, const char *dir,
                                       const char *prefix, const std::vector<Prop_ptr> &props, bool *failed)
{
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  BoolSexpFsm_ptr fsm = BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  Smv2Aig_ptr conv = Smv2Aig_create(enc, fsm);
  // Destroys the converter on every way out, an exception included, so its monitor and tableau
  // variables do not stay behind in the symbol table. The returned vector is built before the
  // destructor runs.
  struct Guard {
    Smv2Aig_ptr c;
    ~Guard() { Smv2Aig_destroy(c); }
  } guard{conv};
  return Smv2Aig_write_aig(env, conv, binary, output, dir, prefix, props, failed);
}

// Registers the new encoding option, off at the start. Aig_quit is the counterpart.
void Aig_init(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = opts_of(env);
  (void)OptsHandler_register_bool_option(opts, AIG_NEW_ENCODING_OPTION, false, true);
}

void Aig_quit(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = opts_of(env);
  (void)OptsHandler_unregister_option(opts, AIG_NEW_ENCODING_OPTION);
  // The key exists only if a read has succeeded. The converter is removed from the environment
  // before it is destroyed, so the environment never holds a dangling pointer.
  if (TamrixEnv_has_value(env, AIG2SMV_ENV_KEY)) {
    Aig2Smv_ptr conv = static_cast<Aig2Smv_ptr>(TamrixEnv_remove_value(env, AIG2SMV_ENV_KEY));
    Aig2Smv_destroy(conv);
  }
}

void Aig_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "read_aiger_model", CommandReadAig, 0, true);
  Cmd_CommandAdd(env, "write_aiger_model", CommandWriteAig, 0, true);
}

void Aig_quit_cmd(TamrixEnv_ptr env)
{
  // Aig_init_cmd adds the two commands together, so the second is removed only when the first was
  // found.
  if (Cmd_CommandRemove(env, "read_aiger_model")) (void)Cmd_CommandRemove(env, "write_aiger_model");
}
