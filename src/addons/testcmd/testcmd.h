// Entry points of the expression-inliner test commands: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_TESTCMD_TESTCMD_H
#define QORVY_ADDONS_TESTCMD_TESTCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void TestCmd_init(void);
void TestCmd_quit(void);
void TestCmd_init_cmd(TamrixEnv_ptr env);
void TestCmd_quit_cmd(TamrixEnv_ptr env);

#endif
