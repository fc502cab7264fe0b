// Internals shared by the HRELTL scanner, grammar and reader: one parse at a
// time, its state in these globals.
#ifndef QORVY_ADDONS_VIRELDA_HRELTL_HRELTL_PARSER_INT_H
#define QORVY_ADDONS_VIRELDA_HRELTL_HRELTL_PARSER_INT_H

#include <cstdio>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;

extern TamrixEnv_ptr __hreltl_parser_env__;
extern node_ptr hreltl_parsed;

NodeMgr_ptr hreltl_nodemgr(void);
ErrorMgr_ptr hreltl_errmgr(void);
node_ptr hreltl_atom_of(int type, const char *text);
[[noreturn]] void hreltl_scanner_fatal(const char *msg);
// "line N: msg: text", at the scanner's line; the parse ends with result 1.
[[noreturn]] void hreltl_scanner_error(const char *msg, const char *text);

int hreltl_yyerror(const char *msg);
int hreltl_yyerror_lined(const char *msg, int line);

int hreltl_yylex(void);
int hreltl_yyparse(void);
void hreltl_yyrestart(FILE *input);
int hreltl_yylex_destroy(void);
extern FILE *hreltl_yyin;
extern char *hreltl_yytext;
extern int hreltl_yylineno;

#endif
