// Entry points of the AIGER add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_AIG_AIG_H
#define QORVY_ADDONS_AIG_AIG_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Boolean option: the new encoding of the model into an AIG (false).
#define AIG_NEW_ENCODING_OPTION "smv2aig_new_encoding"

void Aig_init(TamrixEnv_ptr env);
void Aig_quit(TamrixEnv_ptr env);
void Aig_init_cmd(TamrixEnv_ptr env);
void Aig_quit_cmd(TamrixEnv_ptr env);

#endif
