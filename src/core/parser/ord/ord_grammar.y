%{
// Grammar of variable-ordering files. The name list is left-recursive so
// that the parser stack stays flat however many names a file holds; the
// reader files the names once the whole file parsed, last first, which
// gives file order with a repeated name at its last position.
#include "core/parser/ord/ParserOrd_private.h"

int _is_main_var = 1;
%}

%code requires {
#include "core/node/node.h"
}

%define api.prefix {parser_ord_}
%define api.value.type {node_ptr}
%define parse.error simple

%token TOK_ATOM TOK_NUMBER TOK_DOT TOK_MINUS TOK_LB TOK_RB TOK_ILLEGAL

%%

ord_file
  : variables
  ;

variables
  : %empty
  | variables variable { parser_ord_pending_push($2); }
  ;

variable
  : { _is_main_var = 1; } var_name { $$ = $2; }
  ;

var_name
  : TOK_ATOM
    {
      ParserOrd_ptr p = parser_ord_get_global_parser();
      if (_is_main_var) {
        $$ = parser_ord_mk_dot(p, nullptr, $1);
        _is_main_var = 0;
      }
      else {
        $$ = $1;
      }
    }
  | var_name TOK_DOT TOK_NUMBER
    { $$ = parser_ord_mk_bit(parser_ord_get_global_parser(), $1, node_get_int($3)); }
  | var_name TOK_LB TOK_NUMBER TOK_RB
    { $$ = parser_ord_mk_array(parser_ord_get_global_parser(), $1, $3); }
  | var_name TOK_LB TOK_MINUS TOK_NUMBER TOK_RB
    {
      ParserOrd_ptr p = parser_ord_get_global_parser();
      $$ = parser_ord_mk_array(p, $1, parser_ord_mk_num(p, -node_get_int($4)));
    }
  | var_name TOK_DOT TOK_ATOM
    { $$ = parser_ord_mk_dot(parser_ord_get_global_parser(), $1, $3); }
  ;

%%
