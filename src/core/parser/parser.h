// Parser package: reading models, commands, expressions and PSL properties
// into parse trees, and the syntax errors of the last parse.
#ifndef QORVY_CORE_PARSER_PARSER_H
#define QORVY_CORE_PARSER_PARSER_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;

// Node types of the property patterns of the model grammar.
enum {
  INITIALLY_HOLDS = 10001,
  INITIALLY_HOLDS_AFTER = 10002,
  INITIALLY_OCCURS = 10003,
  INITIALLY_OCCURS_AFTER = 10004,
  ALWAYS_HOLDS_AFTER = 10005,
  ALWAYS_OCCURS_AFTER = 10006,
  DELAY_EVENT = 10007
};

// Package state shared by the scanners, the grammars and the entry points.
extern node_ptr parsed_tree;
extern node_ptr psl_parsed_tree;
extern node_ptr psl_property_name;
extern int parse_mode_flag;  // 0 model, 1 command, 2 expression
extern TamrixEnv_ptr __tamrix_parser_env__;
extern TamrixEnv_ptr __psl_parser_env__;
extern int psl_yylineno;

void Parser_Init(TamrixEnv_ptr env);
void Parser_Quit(TamrixEnv_ptr env);

// Reads a model (file name, or null for standard input) into the package;
// a parse failure ends the current command (status 1). Returns 0.
int Parser_read_model(TamrixEnv_ptr env, const char *filename);
// 0 on success (tree in parsed_tree), 1 on failure.
int Parser_ReadSMVFromFile(TamrixEnv_ptr env, const char *filename);
// Called after each model Parser_ReadSMVFromFile reads; the compiler
// registers it at start-up to record that a model was read.
void Parser_set_model_read_hook(void (*hook)(void));
// Command mode over the words argv[1..argc-1] between prefix and suffix.
// 0 or 1; *res receives parsed_tree.
int Parser_ReadCmdFromString(TamrixEnv_ptr env, int argc, const char **argv,
                             const char *cmd_name_prefix,
                             const char *cmd_name_suffix, node_ptr *res);
int Parser_ReadCmdFromFile(TamrixEnv_ptr env, const char *filename,
                           node_ptr *res);
int Parser_ReadNextExprFromFile(TamrixEnv_ptr env, const char *filename,
                                node_ptr *res);
// Expression mode; the tree is left in parsed_tree only.
int Parser_ReadLtlExprFromFile(TamrixEnv_ptr env, const char *filename);
// One text read with the prefixes "SIMPWFF ", "NEXTWFF ", "COMPID " and
// "ITYPE "; the result is the wrapper node.
int Parser_ReadSimpExprFromString(TamrixEnv_ptr env, const char *str_expr,
                                  node_ptr *res);
int Parser_ReadNextExprFromString(TamrixEnv_ptr env, const char *str_expr,
                                  node_ptr *res);
int Parser_ReadIdentifierExprFromString(TamrixEnv_ptr env,
                                        const char *str_expr, node_ptr *res);
int Parser_ReadTypeFromString(TamrixEnv_ptr env, const char *str_type,
                              node_ptr *res);
// PSL properties: 0 on success, *res receives psl_parsed_tree.
int Parser_read_psl_from_file(TamrixEnv_ptr env, const char *filename,
                              node_ptr *res);
int Parser_read_psl_from_string(TamrixEnv_ptr env, int argc,
                                const char **argv, node_ptr *res);

// Scanner input of the file entry points (null: standard input).
void Parser_OpenInput(TamrixEnv_ptr env, const char *filename);
void Parser_CloseInput(TamrixEnv_ptr env);
// Hand the common input stream to the PSL (model) scanner.
void Parser_switch_to_psl(void);
void Parser_switch_to_smv(void);

// Syntax errors of the last parse in reading order (Nil when none).
node_ptr Parser_get_syntax_errors_list(TamrixEnv_ptr env);
void Parser_get_syntax_error(node_ptr error, const char **out_filename,
                             int *out_lineno, const char **out_token,
                             const char **out_message);
void Parser_print_syntax_error(node_ptr error, FILE *fout);

// Comment skipping over the scanner's character input (EOF at the end).
void Parser_skip_one_line_comment(int (*read_function)(void));
void Parser_skip_multiline_comment(int (*read_function)(void));

#endif
