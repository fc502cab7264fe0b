// State shared by the ordering-file scanner, grammar and reader: the current
// reader and the node builders the grammar actions call.
#ifndef QORVY_CORE_PARSER_ORD_PARSERORD_PRIVATE_H
#define QORVY_CORE_PARSER_ORD_PARSERORD_PRIVATE_H

#include "core/node/node.h"
#include "core/parser/ord/ParserOrd.h"

void parser_ord_set_global_parser(ParserOrd_ptr parser);
void parser_ord_reset_global_parser(void);
ParserOrd_ptr parser_ord_get_global_parser(void);

node_ptr parser_ord_mk_atom(ParserOrd_ptr self, const char *name);
node_ptr parser_ord_mk_num(ParserOrd_ptr self, int num);
node_ptr parser_ord_mk_dot(ParserOrd_ptr self, node_ptr left, node_ptr right);
node_ptr parser_ord_mk_array(ParserOrd_ptr self, node_ptr name, node_ptr index);
node_ptr parser_ord_mk_bit(ParserOrd_ptr self, node_ptr name, int bit);
// Files one complete name: a name already in the list is warned about.
void parser_ord_add_var(ParserOrd_ptr self, node_ptr name);
// Names of the parse in progress, filed at its end (last name first).
void parser_ord_pending_push(node_ptr name);
void parser_ord_pending_file(void);

// Scanner and grammar (generated).
extern int parser_ord_lineno;
extern int _is_main_var;
int parser_ord_lex(void);
int parser_ord_parse(void);

// The syntax-error report; exits through the error manager in batch mode.
void parser_ord_error(const char *msg);
// The text of the current token.
const char *parser_ord_current_text(void);
// Scanner input: a stream (null: the stream manager's input) or a text.
void parser_ord_scan_stream(FILE *f);
void parser_ord_scan_string(const char *text);
void parser_ord_scan_done(void);
// True once after the scanner reported an error itself.
bool parser_ord_take_scan_reported(void);

#endif
