%{
// Grammar of identifier-list files. The list is left-recursive so that the
// parser stack stays flat however long the file is; the reader files the
// identifiers once the whole file parsed, last first, which gives file
// order with a repeated identifier at its last position.
#include "core/parser/idlist/ParserIdList_private.h"
%}

%code requires {
#include "core/node/node.h"
}

%define api.prefix {parser_idlist_}
%define api.value.type {node_ptr}
%define parse.error simple

%token TOK_ATOM TOK_NUMBER TOK_DOT TOK_LB TOK_RB

%%

id_list_file
  : variables
  ;

variables
  : %empty
  | variables identifier { parser_idlist_pending_push($2); }
  ;

identifier
  : id_name
  ;

id_name
  : TOK_ATOM
  | id_name TOK_DOT TOK_ATOM
    { $$ = parser_id_list_mk_dot(parser_idlist_get_global_parser(), $1, $3); }
  | id_name TOK_DOT TOK_NUMBER
    { $$ = parser_id_list_mk_dot(parser_idlist_get_global_parser(), $1, $3); }
  | id_name TOK_LB TOK_NUMBER TOK_RB
    { $$ = parser_id_list_mk_array(parser_idlist_get_global_parser(), $1, $3); }
  ;

%%
