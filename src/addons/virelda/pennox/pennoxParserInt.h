// Internals shared by the Pennox scanner, grammar and reader: one parse at a
// time, its state in these globals.
#ifndef QORVY_ADDONS_VIRELDA_PENNOX_PENNOX_PARSER_INT_H
#define QORVY_ADDONS_VIRELDA_PENNOX_PENNOX_PARSER_INT_H

#include <cstdio>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;

extern TamrixEnv_ptr __pennox_parser_env__;
extern node_ptr pennox_parsed;
// The hidden token the scanner delivers first in constraint-only mode (0:
// none).
extern int pennox_start_token;

NodeMgr_ptr pennox_nodemgr(void);
ErrorMgr_ptr pennox_errmgr(void);
node_ptr pennox_atom_of(int type, const char *text);
[[noreturn]] void pennox_scanner_fatal(const char *msg);

int pennox_yyerror(const char *msg);
int pennox_yyerror_lined(const char *msg, int line);

int pennox_yylex(void);
int pennox_yyparse(void);
void pennox_yyrestart(FILE *input);
int pennox_yylex_destroy(void);
extern FILE *pennox_yyin;
extern char *pennox_yytext;
extern int pennox_yylineno;

#endif
