// Entry points of the AIGER add-on: init and quit of the package and of its
// commands, called by the add-on hubs, and the reading and writing behind
// read_aiger_model and write_aiger_model.
#ifndef QORVY_ADDONS_AIG_AIG_H
#define QORVY_ADDONS_AIG_AIG_H

#include <cstdio>
#include <string>
#include <vector>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;

// Boolean option: the new encoding of the model into an AIG (false).
#define AIG_NEW_ENCODING_OPTION "smv2aig_new_encoding"

void Aig_init(TamrixEnv_ptr env);
void Aig_quit(TamrixEnv_ptr env);
void Aig_init_cmd(TamrixEnv_ptr env);
void Aig_quit_cmd(TamrixEnv_ptr env);

// Reads the open file as the current model: 0, or 1 with "ERROR: <reason>"
// and nothing changed when the file is not valid AIGER.
int Aig_read_aig(TamrixEnv_ptr env, FILE *file, const char *name, bool relational, bool recognise);
// The paths written; *failed is set when a file could not be written.
std::vector<std::string> Aig_write_aig(TamrixEnv_ptr env, bool binary, const char *output, const char *dir,
                                       const char *prefix, const std::vector<Prop_ptr> &props, bool *failed);

#endif
