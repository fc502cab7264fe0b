// State shared by the identifier-list scanner, grammar and reader: the
// current reader and the node builders the grammar actions call.
#ifndef QORVY_CORE_PARSER_IDLIST_PARSERIDLIST_PRIVATE_H
#define QORVY_CORE_PARSER_IDLIST_PARSERIDLIST_PRIVATE_H

#include "core/node/node.h"
#include "core/parser/idlist/ParserIdList.h"

void parser_idlist_set_global_parser(ParserIdList_ptr parser);
void parser_idlist_reset_global_parser(void);
ParserIdList_ptr parser_idlist_get_global_parser(void);

node_ptr parser_id_list_mk_atom(ParserIdList_ptr self, const char *name);
node_ptr parser_id_list_mk_num(ParserIdList_ptr self, int num);
node_ptr parser_id_list_mk_dot(ParserIdList_ptr self, node_ptr left, node_ptr right);
node_ptr parser_id_list_mk_array(ParserIdList_ptr self, node_ptr name, node_ptr index);
// Files one complete identifier: one already in the list is warned about.
void parser_id_list_add_id(ParserIdList_ptr self, node_ptr id);
// Identifiers of the parse in progress, filed at its end (last first).
void parser_idlist_pending_push(node_ptr id);

// Scanner and grammar (generated).
extern int parser_idlist_lineno;
int parser_idlist_lex(void);
int parser_idlist_parse(void);
// Reports the error and fails through the error manager (status 1).
[[noreturn]] void parser_idlist_error(const char *msg);
const char *parser_idlist_current_text(void);
void parser_idlist_scan_stream(FILE *f);
void parser_idlist_scan_string(const char *text);
void parser_idlist_scan_done(void);

#endif
