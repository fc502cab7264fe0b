// Internals shared by the kzs scanner, grammar and reader.
#ifndef QORVY_ADDONS_KESTO_PARSER_KESTO_PARSER_INT_H
#define QORVY_ADDONS_KESTO_PARSER_KESTO_PARSER_INT_H

#include <cstdio>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;
typedef struct UStringMgr_TAG *UStringMgr_ptr;
typedef struct WordNumberMgr_TAG *WordNumberMgr_ptr;

extern TamrixEnv_ptr __kesto_parser_env__;
extern node_ptr kesto_parsed;
// Returned by the scanner's first call when not 0, then cleared.
extern int kesto_start_token;

NodeMgr_ptr kesto_nodemgr(void);
ErrorMgr_ptr kesto_errmgr(void);
UStringMgr_ptr kesto_strings(void);
WordNumberMgr_ptr kesto_wordmgr(void);
node_ptr kesto_new_leaf(int type);
[[noreturn]] void kesto_scanner_fatal(const char *msg);

// Allowed kinds of the expression-kind check.
enum KestoExpKind {
  KESTO_K_NEXT = 1, KESTO_K_DER = 2, KESTO_K_CMP = 4, KESTO_K_PRED = 8, KESTO_K_BOOL = 16,
  KESTO_K_TEMP = 32, KESTO_K_ALL = 63
};
bool isCorrectExp(node_ptr expr, int allowed);

void kesto_yyerror(const char *msg);
// The message, then the node printed by the word-formula printer, then "\n".
void kesto_yyerror_lined(int line, const char *msg, node_ptr node);

int kesto_yylex(void);
int kesto_yyparse(void);
void kesto_yyrestart(FILE *input);
int kesto_yylex_destroy(void);
extern FILE *kesto_yyin;
extern char *kesto_yytext;
extern int kesto_yylineno;

typedef struct yy_buffer_state *YY_BUFFER_STATE;
YY_BUFFER_STATE kesto_yy_create_buffer(FILE *file, int size);
void kesto_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void kesto_yy_delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE kesto_yy_scan_string(const char *text);

#endif
