// The utilities package of the shell: the count check of the words after
// the switches, and the package's (empty) command registration.
#ifndef QORVY_SHELL_UTILS_UTILSCMD_H
#define QORVY_SHELL_UTILS_UTILSCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// A usage printer: the environment and the printer's data; its result is
// the command's result.
typedef int (*Utils_usage_fun)(TamrixEnv_ptr env, void *data);

// 0 when the words after the switches (argc - util_optind) number exactly
// expected; otherwise the mismatch on the error stream and the usage
// printer's result on data, or 1 without a printer. Call after the switch
// loop.
int Utils_check_non_option_args(TamrixEnv_ptr env, int argc, int expected, Utils_usage_fun usage, void *data);

void Utils_init_cmd(TamrixEnv_ptr env);
void Utils_quit_cmd(TamrixEnv_ptr env);

#endif /* QORVY_SHELL_UTILS_UTILSCMD_H */
