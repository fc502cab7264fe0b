// Entry points of the contract-based design add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_KESTO_KESTO_H
#define QORVY_ADDONS_KESTO_KESTO_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Set while a refinement check runs: its witnesses are printed by the
// contract explainer showing changes only.
#define KESTO_WITNESS_EXPLAINER "ekestowitnessexplainer"

// Registers the contract trace explainers with the current trace manager
// (once per manager; their indices plus one under
// "etracekestochangesonlypluginindex" and "etracekestoallvarspluginindex").
void Kesto_register_trace_plugins(TamrixEnv_ptr env);

// The result of the option registration.
bool Kesto_Init(TamrixEnv_ptr env);
void Kesto_Quit(TamrixEnv_ptr env);
void Kesto_Cmd_init(TamrixEnv_ptr env);
// 0, or 1 when a command was not registered (removal stops there).
int Kesto_Cmd_quit(TamrixEnv_ptr env);

#endif
