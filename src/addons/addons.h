// The hubs that start and stop the add-ons linked into the tool.
#ifndef QORVY_ADDONS_ADDONS_H
#define QORVY_ADDONS_ADDONS_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void AddonsCore_Init(TamrixEnv_ptr env);
void AddonsCore_Quit(TamrixEnv_ptr env);
void Addons_Init(TamrixEnv_ptr env);
void Addons_Quit(TamrixEnv_ptr env);
void Addons_init_cmd(TamrixEnv_ptr env);
void Addons_quit_cmd(TamrixEnv_ptr env);
void Tool_cmd_init_cmd(TamrixEnv_ptr env);
void Tool_cmd_quit_cmd(TamrixEnv_ptr env);

void Tridex_init(TamrixEnv_ptr env);
void Tridex_quit(TamrixEnv_ptr env);

#endif
