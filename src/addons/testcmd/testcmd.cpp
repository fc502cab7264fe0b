// Entry points of the expression-inliner test commands, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/testcmd/testcmd.h"

void TestCmd_init(void) {}
void TestCmd_quit(void) {}
void TestCmd_init_cmd(TamrixEnv_ptr env) { (void)env; }
void TestCmd_quit_cmd(TamrixEnv_ptr env) { (void)env; }
