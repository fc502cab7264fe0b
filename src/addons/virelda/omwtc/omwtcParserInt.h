// Internals shared by the OMWTC scanner, grammar and reader: one parse at a
// time, its state in these globals.
#ifndef QORVY_ADDONS_VIRELDA_OMWTC_OMWTC_PARSER_INT_H
#define QORVY_ADDONS_VIRELDA_OMWTC_OMWTC_PARSER_INT_H

#include <cstdio>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;

NodeMgr_ptr omwtc_nodemgr(void);
ErrorMgr_ptr omwtc_errmgr(void);
node_ptr omwtc_atom_of(int type, const char *text);
[[noreturn]] void omwtc_scanner_fatal(const char *msg);

int omwtc_yylex(void);
void omwtc_yyrestart(FILE *input);
int omwtc_yylex_destroy(void);
extern char *omwtc_yytext;
extern int omwtc_yylineno;

#endif
