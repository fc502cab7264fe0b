// Parser package entry points.
#ifndef QORVY_CORE_PARSER_PARSER_H
#define QORVY_CORE_PARSER_PARSER_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Parser_Init(TamrixEnv_ptr env);
void Parser_Quit(TamrixEnv_ptr env);

#endif
