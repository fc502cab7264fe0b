// Internals shared by the ERC/URLO scanner, grammar and reader: one parse at
// a time, its state in these globals.
#ifndef QORVY_ADDONS_VIRELDA_ERC_PARSER_INT_H
#define QORVY_ADDONS_VIRELDA_ERC_PARSER_INT_H

#include <cstdio>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

extern TamrixEnv_ptr __virelda_parser_env__;
extern node_ptr parsed_formula;

NodeMgr_ptr virelda_nodemgr(void);
node_ptr virelda_text_node(int kind, const char *text, int len);
[[noreturn]] void virelda_scanner_fatal(const char *msg);

int virelda_yyerror(const char *msg);
int virelda_yylex(void);
int virelda_yyparse(void);
void virelda_yyrestart(FILE *input);
int virelda_yylex_destroy(void);
extern FILE *virelda_yyin;
extern char *virelda_yytext;

#endif
