// Registration of the framework's shell commands, the first init/quit pair
// of the program.
#include "shell/cinit/cinitCmd.h"

// The framework registers its command packages here in a fixed order (the
// built-in commands and their help, then parser, encoding, hierarchy,
// simulation, property, compiler, model-checking, reset, BMC, utility,
// trace, set/unset, decision-diagram, BDD and LTL commands). None of those
// packages is linked yet, so the command table starts empty.
void CInit_init_cmd(TamrixEnv_ptr env) { (void)env; }

void CInit_quit_cmd(TamrixEnv_ptr env) { (void)env; }
