// Shell commands of SAT-based bounded model checking: their registration,
// the switch parser and loopback handling they share, the runners over the
// selected or all properties of a type, and the command handlers.
#ifndef QORVY_SHELL_BMC_BMCCMD_H
#define QORVY_SHELL_BMC_BMCCMD_H

#include "core/prop/Prop.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers the BMC commands in their fixed order, then the SBMC ones;
// Bmc_Cmd_quit removes them (stopping at the first missing one) and then
// calls Sbmc_Cmd_quit.
void Bmc_AddCmd(TamrixEnv_ptr env);
void Bmc_Cmd_quit(TamrixEnv_ptr env);
void SBmc_AddCmd(TamrixEnv_ptr env);
void Sbmc_Cmd_quit(TamrixEnv_ptr env);

// Result codes of the switch parsers and the loopback routine.
enum { BMC_CMD_FAILURE = 0, BMC_CMD_HELP = 4, BMC_CMD_SUCCESS = 5 };

// Reads the switches of the slots given (a null slot refuses its switches):
// property (-n -P -p, of prop_type), bound (-k), loopback (-l, tested
// against the bound at the end), algorithm (-a), closure strategy (-s),
// file-name template (-o), extra step (-e), step size (-K). The string
// slots receive new copies (util_strsav) that the caller frees. Returns
// 5, 4 for -h, or 0 after a message.
int Bmc_cmd_options_handling(TamrixEnv_ptr env, int argc, char **argv, Prop_Type prop_type, Prop_ptr *res_prop,
                             int *res_k, int *res_l, char **res_a, char **res_s, char **res_o, bool *res_e,
                             int *res_step_k);

// The loopback of a -l text (or, without one, of option bmc_loopback,
// untested) into *rel_loop; 5, or 0 after a message.
int Bmc_Cmd_compute_rel_loop(TamrixEnv_ptr env, int *rel_loop, const char *str_loop, int k);

// Runners over one property or, with none, the properties of the type in
// the order of PropDb_prepare_prop_list, stopping at the first failing run.
int bmc_cmd_gen_solve_ltl_selected_or_all_props(TamrixEnv_ptr env, Prop_ptr ltlprop, int k, int relative_loop,
                                                const char *fname_template, bool must_inc_length,
                                                bool must_solve);
int bmc_cmd_gen_solve_invar_selected_or_all_props(TamrixEnv_ptr env, Prop_ptr invarprop,
                                                  const char *fname_template, bool must_solve);
int sbmc_cmd_gen_solve_ltl_selected_or_all_props(TamrixEnv_ptr env, Prop_ptr ltlprop, int k, int relative_loop,
                                                 const char *fname_template, bool single_prob, bool must_solve);
int bmc_cmd_gen_solve_psl_selected_or_all_props(TamrixEnv_ptr env, int prop_no, bool dump_prob, bool inc_sat,
                                                bool single_prob, int k, int rel_loop);
int sbmc_cmd_gen_solve_psl_selected_or_all_props(TamrixEnv_ptr env, int prop_no, bool dump_prob, bool inc_sat,
                                                 bool single_prob, int k, int rel_loop, bool is_complete,
                                                 bool do_virtual_unrolling);

// Handlers.
int Bmc_CommandBmcSetup(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandCheckLtlSpecBmc(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandCheckLtlSpecBmcOnePb(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandGenLtlSpecBmc(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandGenLtlSpecBmcOnePb(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandCheckLtlSpecBmcInc(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandCheckInvarBmc(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandCheckInvarBmcInc(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandGenInvarBmc(TamrixEnv_ptr env, int argc, char **argv);
int bmc_CommandCheckPslSpecBmc(TamrixEnv_ptr env, int argc, char **argv);
int bmc_CommandCheckPslSpecBmcInc(TamrixEnv_ptr env, int argc, char **argv);
int sbmc_CommandCheckPslSpecSbmc(TamrixEnv_ptr env, int argc, char **argv);
int sbmc_CommandCheckPslSpecSbmcInc(TamrixEnv_ptr env, int argc, char **argv);
int Sbmc_CommandCheckLtlSpecSBmc(TamrixEnv_ptr env, int argc, char **argv);
int Sbmc_CommandGenLtlSpecSBmc(TamrixEnv_ptr env, int argc, char **argv);
int Sbmc_CommandLTLCheckZigzagInc(TamrixEnv_ptr env, int argc, char **argv);

// The switches of the SBMC LTL commands: those of Bmc_cmd_options_handling
// for the slots given, and -N (virtual unrolling off), -c (completeness
// check on), -1 (single problem). Returns 5, 4 for -h, or 0 after a message.
int sbmc_cmd_options_handling(TamrixEnv_ptr env, int argc, char **argv, Prop_ptr *res_prop, int *res_k, int *res_l,
                              char **res_o, bool *res_N, bool *res_c, bool *res_1);

#endif /* QORVY_SHELL_BMC_BMCCMD_H */
