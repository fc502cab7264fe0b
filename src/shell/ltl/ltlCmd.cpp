// check_ltlspec: LTL properties are checked on the machines the tableau
// needs, so the command tests the stages itself (the BDD model may wait
// under the cone of influence).
#include "shell/ltl/ltlCmd.h"

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/PropDb.h"
#include "core/trans/trans.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "shell/mc/mcCmd.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

// Runs LTL checks for the shell. The switches are collected into a McCmdSelection by a helper
// shared with the other model checking commands, the stages of the model are tested, the output is
// redirected, and the property database then checks one property or all LTL ones. A formula typed
// by the user is first added to that database, so it is verified by index like a property of the
// model.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
// The fixed "%s" prints the text as it stands; a percent sign in it is not taken as a conversion.
void err(TamrixEnv_ptr env, const char *text) { StreamMgr_print_error(streams_of(env), "%s", text); }

int UsageCheckLtlSpec(TamrixEnv_ptr env)
{
  err(env, "usage: check_ltlspec [-h] [-m | -o file] [-n number | -p \"ltl_expr\" | -P \"name\"]\n");
  err(env, "   -h \t\t\tPrints the command usage.\n");
  err(env, "   -m \t\t\tPipes output through the program specified by\n");
  err(env, "      \t\t\tthe \"PAGER\" environment variable if any,\n");
  err(env, "      \t\t\telse through the UNIX command \"more\".\n");
  err(env, "   -o file\t\tWrites the debugger output to \"file\".\n");
  err(env, "   -n number\t\tChecks only the LTLSPEC with the given index number.\n");
  err(env, "   -p \"ltl-expr\"\tChecks only the given LTL formula.\n");
  err(env, "   -P \"name\"\t\tChecks only the LTLSPEC with the given name.\n");
  return 1;
}

// The stages an LTL check needs; 0 when they are there.
int check_stages(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  // The stages are tested in the order in which they are reached, so the user is told about the
  // earliest one that is absent.
  if (!cmp_struct_get_read_model(cmps)) {
    err(env, "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (!cmp_struct_get_encode_variables(cmps)) {
    err(env, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  // With cone of influence on, an unbuilt model is accepted here. Otherwise the hint names the
  // current partition method and repeats it in the build_model command to type.
  if (!cmp_struct_get_build_model(cmps) && !opt_cone_of_influence(opts)) {
    const char *method = TransType_to_string(static_cast<TransType>(get_partition_method(opts)));
    StreamMgr_print_error(s, "The current partition method %s has not yet be computed.\n", method);
    StreamMgr_print_error(s, "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n", method);
    return 1;
  }
  return 0;
}

}  // namespace

int CommandCheckLtlSpec(TamrixEnv_ptr env, int argc, char **argv)
{
  McCmdSelection sel;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hmo:n:p:P:")) != EOF) {
    switch (mc_cmd_selection_switch(env, sel, c)) {
      case MC_CMD_SWITCH_TAKEN: break;
      case MC_CMD_SWITCH_FAILED: return 1;
      default: return UsageCheckLtlSpec(env);
    }
  }
  if (argc != util_optind) return UsageCheckLtlSpec(env);
  // Comes before the redirection, so a model that is not ready does not cause the output file or
  // pager to be opened.
  if (check_stages(env) != 0) return 1;
  UtilsCmdOutput out(env, sel.output_file(), sel.pager);
  if (out.redirect() != 0) return 1;

  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // -1 means that no single property was chosen. With -n 3 the index is 3 and the property must be
  // of type LTL; with -p the index is the one the database returns for the added formula, and
  // there -1 means that it was not accepted.
  int index = sel.index;
  if (sel.have_formula) {
    index = PropDb_prop_parse_and_add(db, SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)), sel.formula.c_str(),
                                      Prop_Ltl, nullptr);
    if (index == -1) return 1;
  }
  else if (index != -1 && Prop_check_type(PropDb_get_prop_at_index(db, index), Prop_Ltl) != 0)
    return 1;
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // The verdicts are not read here: the status is 0 when the checks ran without a raised error,
  // also if a property turned out false.
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    if (index != -1) PropDb_verify_prop_at_index(db, index);
    else PropDb_verify_all_type_wrapper(db, Prop_Ltl);
  });
  return ok ? 0 : 1;
}

void Ltl_Init(TamrixEnv_ptr env) { Cmd_CommandAdd(env, "check_ltlspec", CommandCheckLtlSpec, 0, false); }
