// Shell commands of BDD model checking, and the property selection that
// every checking command shares.
#ifndef QORVY_SHELL_MC_MCCMD_H
#define QORVY_SHELL_MC_MCCMD_H

#include <string>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers check_ctlspec, check_invar, check_compute, check_pslspec,
// _language_emptyness and compute; Mc_End removes them (a missing one is an
// internal error).
void Mc_Init(TamrixEnv_ptr env);
void Mc_End(TamrixEnv_ptr env);

int CommandCheckCtlSpec(TamrixEnv_ptr env, int argc, char **argv);
int CommandCheckInvar(TamrixEnv_ptr env, int argc, char **argv);
int CommandCheckCompute(TamrixEnv_ptr env, int argc, char **argv);
int CommandCheckPslSpec(TamrixEnv_ptr env, int argc, char **argv);
int CommandLanguageEmptiness(TamrixEnv_ptr env, int argc, char **argv);
int CommandCompute(TamrixEnv_ptr env, int argc, char **argv);

// What the selection switches -m, -o, -n, -P and -p of one checking
// command line chose.
struct McCmdSelection {
  bool pager = false;
  bool to_file = false;
  std::string file;
  int index = -1;  // -n or -P
  bool have_formula = false;
  std::string formula;  // -p
  bool chosen() const { return index != -1 || have_formula; }
  // The file of -o, or null.
  const char *output_file() const { return to_file ? file.c_str() : nullptr; }
};

// The outcome of one switch for mc_cmd_selection_switch.
enum McCmdSwitch {
  MC_CMD_SWITCH_TAKEN,    // a selection switch, stored
  MC_CMD_SWITCH_USAGE,    // refused: print the usage, result 1
  MC_CMD_SWITCH_FAILED,   // the message is printed: result 1
  MC_CMD_SWITCH_OTHER     // not a selection switch
};

// Handles switch c (its argument in util_optarg) of a checking command.
McCmdSwitch mc_cmd_selection_switch(TamrixEnv_ptr env, McCmdSelection &sel, int c);

#endif /* QORVY_SHELL_MC_MCCMD_H */
