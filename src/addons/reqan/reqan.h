// Entry points of the requirements-analysis commands: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_REQAN_REQAN_H
#define QORVY_ADDONS_REQAN_REQAN_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Reqan_init(void);
void Reqan_quit(void);
void Reqan_init_cmd(TamrixEnv_ptr env);
void Reqan_quit_cmd(TamrixEnv_ptr env);

#endif
