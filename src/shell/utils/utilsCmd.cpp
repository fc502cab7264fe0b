/*
 * Finds how many words remain after the switches by subtracting util_optind from argc, so argc 4
 * with util_optind 3 leaves 1, and on a mismatch hands the command's result to the usage printer.
 */
#include "shell/utils/utilsCmd.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

int Utils_check_non_option_args(TamrixEnv_ptr env, int argc, int expected, Utils_usage_fun usage, void *data)
{
  const int given = argc - util_optind;
  if (given == expected) return 0;
  StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                        "Error: wrong number of non option arguments; given %d but expected %d.\n", given, expected);
  return usage != nullptr ? usage(env, data) : 1;
}

void Utils_init_cmd(TamrixEnv_ptr) {}
void Utils_quit_cmd(TamrixEnv_ptr) {}
