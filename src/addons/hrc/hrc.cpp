// The hierarchy add-on's commands: localisation of the hierarchy
// (write_hier_coi_model), counter acceleration (write_countacc_model),
// localised invariant checks (check_invar_local) and two test commands.
#include "addons/hrc/hrc.h"

#include <cstring>
#include <string>

#include "addons/hrc/localize/hrcLocalize.h"
#include "addons/hrc/localize/mcInvarLocal.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileBuild.h"
#include "core/hrc/HrcNode.h"
#include "core/hrc/dumpers/HrcDumper.h"
#include "core/hrc/dumpers/HrcDumperSmv.h"
#include "core/hrc/hrc.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "shell/cmd/cmdCmd.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
FILE *errfile(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }
HrcNode_ptr hierarchy_of(TamrixEnv_ptr env) { return HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY)); }

void err(TamrixEnv_ptr env, const char *text) { StreamMgr_print_error(streams_of(env), "%s", text); }
void out(TamrixEnv_ptr env, const char *text) { StreamMgr_print_output(streams_of(env), "%s", text); }

// ---- write_hier_coi_model --------------------------------------------------

#define HIER_COI_USAGE \
    "usage: write_hier_coi_model [-h] | -i iv_file [-k]  [-o filename]\n" \
    "  -h \t\tPrints the command usage.\n" \
    "  -i iv_file\tReads the variables to include in the localization.\n" \
    "  -k \t\tRecursively infer behaviour of dependent variables\n" \
    "  -o filename\tWrites output to \"filename\"\n"
const char *const kHierCoiUsage = HIER_COI_USAGE;

int UsageHrcLocalizeModel(TamrixEnv_ptr env)
{
  err(env, kHierCoiUsage);
  return 1;
}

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
  struct CloseIn {
    FILE *f;
    ~CloseIn() { std::fclose(f); }
  } close_in{vars};
  FILE *output = StreamMgr_get_output_stream(streams_of(env));
  if (have_out) {
    output = std::fopen(out_name.c_str(), "w");
    if (output == nullptr) {
      StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", out_name.c_str());
      return 1;
    }
  }
  HrcNode_ptr local = nullptr;
  // The dumper owns the output: destroying it closes a file.
  HrcDumper_ptr dumper = HRC_DUMPER(HrcDumperSmv_create(env, output));
  const bool done = ErrorMgr_protect(errmgr_of(env), [&] {
    local = Hrc_localize_hierarchy_with_vars_file(env, root, vars, recursive);
    HrcDumper_enable_mod_suffix(dumper, false);
    HrcDumper_enable_indentation(dumper, true);
    Hrc_DumpModel(local, dumper);
  });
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

int CommandHrcCheckInvarLoc(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string formula, index_text, name;
  bool have_formula = false, have_index = false, have_name = false, recursive = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:p:P:k")) != EOF) {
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
  int index = -1;
  if (have_index) {
    index = PropDb_get_prop_index_from_string(db, index_text.c_str());
    if (index == -1) return 1;
  }
  if (have_name) {
    index = PropDb_prop_parse_name(db, name.c_str());
    if (index == -1) {
      StreamMgr_print_output(streams_of(env), "No property named \"%s\"\n", name.c_str());
      return 1;
    }
  }
  return Mc_Invar_Loc_check_invar_loc(env, have_formula ? formula.c_str() : nullptr, index, recursive);
}

struct HrcCommand {
  const char *name;
  PFI handler;
  bool reentrant;
  const char *page;
};

#define HRC_PAGE(name, summary, usage, text) "COMMAND= " name "   " summary "\n\n" usage "\n" text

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
    {"check_invar_local", CommandHrcCheckInvarLoc, true,
     HRC_PAGE("check_invar_local", "Checks invariants of module instances on localised models", CHECK_INVAR_LOCAL_USAGE,
              "Checks with BDDs each INVARSPEC written inside a module instance (or the one\n"
              "selected) on the model localised to that instance (see write_hier_coi_model).\n"
              "Without -k a counterexample is replayed on the full model and the command says\n"
              "whether the result can be trusted; a true verdict holds on the full model too.\n"
              "Invariants of the main module are refused. Needs build_model.\n")},
};

}  // namespace

void HrcAddon_Init(void) {}
void HrcAddon_Quit(void) {}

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
    if (!Cmd_CommandRemove(env, c.name)) return;
    cmd_help_remove(env, c.name);
  }
}
