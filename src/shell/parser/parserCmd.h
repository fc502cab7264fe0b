// Shell command of the model parser.
#ifndef QORVY_SHELL_PARSER_PARSERCMD_H
#define QORVY_SHELL_PARSER_PARSERCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers read_model.
void Parser_Cmd_init(TamrixEnv_ptr env);

int CommandReadModel(TamrixEnv_ptr env, int argc, char **argv);

#endif /* QORVY_SHELL_PARSER_PARSERCMD_H */
