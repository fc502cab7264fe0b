// Internals shared by the model scanner, the model grammar and the parser
// entry points.
#ifndef QORVY_CORE_PARSER_PARSERINT_H
#define QORVY_CORE_PARSER_PARSERINT_H

#include <cstdio>

#include "core/node/node.h"

typedef struct ErrorMgr_TAG *ErrorMgr_ptr;
typedef struct UStringMgr_TAG *UStringMgr_ptr;
typedef struct WordNumberMgr_TAG *WordNumberMgr_ptr;

// Managers of the environment of the current parse.
NodeMgr_ptr parser_nodemgr(void);
ErrorMgr_ptr parser_errmgr(void);
UStringMgr_ptr parser_strings(void);
WordNumberMgr_ptr parser_wordmgr(void);

// Scanner input: characters up to and including the first white space, at
// most max_size; 0 at end of input. A read error is a located error.
int parser_read_word(FILE *stream, char *buf, int max_size);
// Failures of the generated machinery, reported through the error manager.
[[noreturn]] void parser_scanner_fatal(const char *msg);

// Syntax errors of the model grammar.
void tamrix_yyerror(const char *msg);
void tamrix_yyerror_lined(const char *msg, int line);
void parser_add_syntax_error(TamrixEnv_ptr env, const char *filename, int lineno,
                             const char *token, const char *message);
void parser_free_parsed_syntax_errors(TamrixEnv_ptr env);

// Generated scanner and grammar of the model language.
int tamrix_yylex(void);
int tamrix_yyparse(void);
void tamrix_yyrestart(FILE *input);
extern FILE *tamrix_yyin;
extern char *tamrix_yytext;
extern FILE *psl_yyin;

#endif
