// The Boolean-abstraction PSL package: init and quit of the package and of
// its command check_pslspec_ba, called by the add-on hubs, and the entry
// that runs one check.
#ifndef QORVY_ADDONS_BAPSL_BAPSL_H
#define QORVY_ADDONS_BAPSL_BAPSL_H

#include <cstdint>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;

void BaPsl_Init(TamrixEnv_ptr env);
void BaPsl_Quit(TamrixEnv_ptr env);
void BaPsl_Reset(TamrixEnv_ptr env);
// Registers check_pslspec_ba once (flag "ba_psl_commands_added").
void BaPsl_Cmd_init(TamrixEnv_ptr env);
void BaPsl_Cmd_quit(TamrixEnv_ptr env);

// The options of one run, filled with their defaults by
// BaPslCheckPslSpecBaOpts_init.
struct BaPslCheckPslSpecBaOpts {
  int32_t construction_timeout;
  int32_t search_timeout;
  bool negate;
  bool no_abstraction;
  bool use_bdd;
  bool feedback;
  bool tacas07;
  bool ltl2smv4psl;
  bool automata_library;
  bool monolithic;
};
void BaPslCheckPslSpecBaOpts_init(BaPslCheckPslSpecBaOpts *opts);

int BaPsl_Cmd_check_pslspec_ba(TamrixEnv_ptr env, int argc, char **argv);
int UsageCheckPslspecBa(TamrixEnv_ptr env);
// 0 when the check reached a verdict, 1 when it could not (a time-out, a
// refused formula, an undecided SAT run; the reason is printed).
int BaPsl_check_pslspec_ba(TamrixEnv_ptr env, Prop_ptr property, const BaPslCheckPslSpecBaOpts *opts);

#endif
