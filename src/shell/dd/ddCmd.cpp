// The shell front ends of the decision-diagram manager: switches, the
// checks that a manager exists, and the reports.
#include "shell/dd/ddCmd.h"

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/dd/dd.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

DDMgr_ptr dd_of(TamrixEnv_ptr env)
{
  return DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR));
}

int no_manager(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env), "The DD Manager has not been created yet.\n");
  return 1;
}

int usage_set_bdd_parameters(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_error(streams, "usage: set_bdd_parameters [-h | -s]\n");
  StreamMgr_print_error(streams, "   -h  Prints the command usage.\n");
  StreamMgr_print_error(streams, "   -s  Prints also the bdd statistics.\n");
  return 1;
}

int usage_print_bdd_stats(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_error(streams, "usage: print_bdd_stats [-h]\n");
  StreamMgr_print_error(streams, "   -h  Prints the command usage.\n");
  return 1;
}

}  // namespace

void dd_AddCmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "dynamic_var_ordering", CommandDynamicVarOrdering, 0, true);
  Cmd_CommandAdd(env, "set_bdd_parameters", CommandSetBddParameters, 0, true);
  Cmd_CommandAdd(env, "print_bdd_stats", CommandPrintBddStats, 0, true);
}

int UsageDynamicVarOrdering(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_error(streams, "usage: dynamic_var_ordering [[-d] | [-e method] | [-f method] [-h]]\n");
  StreamMgr_print_error(streams, "   -d \t\tDisables dynamic ordering\n");
  StreamMgr_print_error(streams, "   -e method \tEnables dynamic ordering with method\n");
  StreamMgr_print_error(streams, "   -f method \tForces dynamic ordering with method\n");
  StreamMgr_print_error(streams, "   -h \t\tPrints the command usage\n");
  return 1;
}

int CommandDynamicVarOrdering(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  int method = REORDER_NONE;
  bool disable = false, enable = false, force = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "df:e:h")) != -1) {
    switch (c) {
      case 'e':
      case 'f':
        if (c == 'e') enable = true;
        else force = true;
        method = StringConvertToDynOrderType(util_optarg);
        if (method == REORDER_NONE) {
          StreamMgr_print_error(streams, "unknown method: %s\n", util_optarg);
          return UsageDynamicVarOrdering(env);
        }
        break;
      case 'd': disable = true; break;
      default: return UsageDynamicVarOrdering(env);
    }
  }

  DDMgr_ptr dd = dd_of(env);
  if (dd == nullptr) return no_manager(env);

  if (static_cast<int>(disable) + static_cast<int>(enable) + static_cast<int>(force) > 1) {
    StreamMgr_print_error(streams, "Only one of -d, -f, -e is allowed.\n");
    return 1;
  }
  if (disable) return Dd_dynamic_var_ordering(env, dd, method, DD_DYN_ORDER_DISABLE);
  if (enable) return Dd_dynamic_var_ordering(env, dd, method, DD_DYN_ORDER_ENABLE);
  if (force) return Dd_dynamic_var_ordering(env, dd, method, DD_DYN_ORDER_FORCE);

  int current = REORDER_NONE;
  if (dd_reordering_status(dd, &current) != 0) {
    StreamMgr_print_output(streams, "Dynamic variable ordering is enabled ");
    StreamMgr_print_output(streams, "with method: \"%s\".\n", DynOrderTypeConvertToString(current));
  } else {
    StreamMgr_print_output(streams, "Dynamic variable ordering is disabled.\n");
  }
  return 0;
}

int CommandSetBddParameters(TamrixEnv_ptr env, int argc, char **argv)
{
  bool show = false;
  util_getopt_reset();
  int c;
  // Only -s lets the loop go on: any other switch is the usage.
  while ((c = util_getopt(argc, argv, "hs")) != -1) {
    show = true;
    if (c != 's') return usage_set_bdd_parameters(env);
  }
  DDMgr_ptr dd = dd_of(env);
  if (dd == nullptr) return no_manager(env);
  return Dd_set_bdd_parameters(env, dd, show);
}

int CommandPrintBddStats(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != -1) return usage_print_bdd_stats(env);
  DDMgr_ptr dd = dd_of(env);
  if (dd == nullptr) return no_manager(env);
  return dd_print_stats(env, dd, StreamMgr_get_output_stream(streams_of(env)));
}
