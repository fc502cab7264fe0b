/* Grammar of object-model (OMWTC) specifications. Every list is built with
   the element written last first. */
%define api.prefix {omwtc_yy}
%define parse.error simple

%code requires {
#include "core/node/node.h"
}

%{
#include <climits>
#include <cstdio>

#include "addons/virelda/omwtc/omwtc.h"
#include "addons/virelda/omwtc/omwtcNodes.h"
#include "addons/virelda/omwtc/omwtcParserInt.h"
#include "core/node/node_errors.h"
#include "core/parser/parserStack.h"
#include "core/utils/ErrorMgr.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC parser_stack_alloc
#define YYFREE parser_stack_free
#define YYREALLOC parser_stack_realloc

#define NM omwtc_nodemgr()
static node_ptr nl(int t, node_ptr l, node_ptr r, int line)
{
  return NodeMgr_new_lined_node(NM, t, l, r, line);
}
static node_ptr nn(int t, node_ptr l, node_ptr r) { return NodeMgr_new_node(NM, t, l, r); }
static node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(NM, a, b); }
static node_ptr shared(node_ptr v) { return NodeMgr_find_node(NM, node_get_type(v), car(v), cdr(v)); }
// Case items are gathered last first; the chain ends in the FAILURE node.
static node_ptr case_chain(node_ptr items_last_first, int line)
{
  node_ptr chain = ErrorMgr_failure_make(omwtc_errmgr(), "case conditions are not exhaustive",
                                         FAILURE_CASE_NOT_EXHAUSTIVE, line);
  for (node_ptr l = items_last_first; l != nullptr; l = cdr(l)) chain = nn(CASE, car(l), chain);
  return chain;
}
static bool selectable(node_ptr left)
{
  const int t = node_get_type(left);
  return t == ATOM || t == DOT || t == ARRAY || t == SELF;
}
%}

%union {
  node_ptr node;
  int lineno;
}

%token <lineno> TOK_CLASS TOK_ATTRIBUTE TOK_FROZENATTRIBUTE TOK_OBJECT TOK_CONSTRAINT
%token <lineno> TOK_FORALL TOK_EXISTS TOK_IN TOK_BOOLEAN TOK_INTEGER TOK_REAL TOK_WORD
%token <lineno> TOK_SIGNED TOK_UNSIGNED TOK_ARRAY TOK_OF TOK_BOOL TOK_WORD1 TOK_NEXT
%token <lineno> TOK_WAREAD TOK_WAWRITE TOK_CASE TOK_ESAC TOK_MOD TOK_INIT TOK_UNION TOK_XOR
%token <lineno> TOK_XNOR TOK_OP_NEXT TOK_OP_PREC TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_ONCE
%token <lineno> TOK_OP_HISTORICAL TOK_UNTIL TOK_SINCE TOK_RELEASES TOK_TRIGGERED
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_CONCATENATION TOK_COLON
%token <lineno> TOK_SEMI TOK_COMMA TOK_TWODOTS TOK_DOT TOK_NOT TOK_AND TOK_OR TOK_IMPLIES
%token <lineno> TOK_IFF TOK_EQUAL TOK_NOTEQUAL TOK_LE TOK_GE TOK_LT TOK_GT TOK_PLUS TOK_MINUS
%token <lineno> TOK_TIMES TOK_DIVIDE TOK_LROTATE TOK_RROTATE TOK_LSHIFT TOK_RSHIFT
%token <node> TOK_TRUEEXP TOK_FALSEEXP TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC
%token <node> TOK_NUMBER_REAL TOK_NUMBER_EXP TOK_ATOM

%type <node> class_decls class_decl attr_sections attr_section decls0 decls1 decl decl_name
%type <node> type signed_number enum_values enum_value constraints constraint formula
%type <node> quantifier term operand index_expr comparison case_items case_item

/* From the loosest to the tightest binding; each infix operator on a
   level of its own. */
%left TOK_IMPLIES
%left TOK_IFF
%left TOK_OR
%left TOK_AND
%precedence TOK_NOT
%left TOK_UNTIL TOK_SINCE TOK_RELEASES TOK_TRIGGERED
%precedence TOK_OP_NEXT TOK_OP_PREC TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_ONCE TOK_OP_HISTORICAL
%left TOK_EQUAL
%left TOK_NOTEQUAL
%left TOK_LT
%left TOK_GT
%left TOK_LE
%left TOK_GE
%left TOK_LSHIFT
%left TOK_RSHIFT
%left TOK_MOD
%left TOK_TIMES
%left TOK_DIVIDE
%left TOK_PLUS
%left TOK_MINUS
%left TOK_CONCATENATION
%precedence TOK_UMINUS_PREC
%precedence TOK_DOT TOK_LB

%start specification

%%

specification
  : class_decls TOK_OBJECT decls1 constraints
    {
      omwtc_parsed = cons($1, cons(nl(OMWTC_OBJECT, $3, nullptr, $2), cons($4, nullptr)));
    }
  ;

class_decls
  : class_decl { $$ = cons($1, nullptr); }
  | class_decls class_decl { $$ = cons($2, $1); }
  ;

class_decl : TOK_CLASS TOK_ATOM attr_sections { $$ = nl(OMWTC_CLASS, $2, $3, $1); } ;

attr_sections
  : %empty { $$ = nullptr; }
  | attr_sections attr_section { $$ = cons($2, $1); }
  ;

attr_section
  : TOK_ATTRIBUTE decls0 { $$ = nl(OMWTC_ATTRIBUTE, $2, nullptr, $1); }
  | TOK_FROZENATTRIBUTE decls0 { $$ = nl(OMWTC_FROZENATTRIBUTE, $2, nullptr, $1); }
  ;

decls0
  : %empty { $$ = nullptr; }
  | decls0 decl { $$ = cons($2, $1); }
  ;

decls1
  : decl { $$ = cons($1, nullptr); }
  | decls1 decl { $$ = cons($2, $1); }
  ;

decl : decl_name TOK_COLON type TOK_SEMI { $$ = nl(COLON, $1, $3, $2); } ;

decl_name
  : TOK_ATOM { $$ = $1; }
  | decl_name TOK_DOT TOK_ATOM { $$ = nn(DOT, $1, $3); }
  | decl_name TOK_DOT TOK_NUMBER { $$ = nn(DOT, $1, $3); }
  | decl_name TOK_LB signed_number TOK_RB { $$ = nn(ARRAY, $1, $3); }
  ;

signed_number
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = nl(NUMBER, NODE_FROM_INT(-node_get_int($2)), nullptr, $1); }
  ;

type
  : TOK_BOOLEAN { $$ = nn(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER { $$ = nn(INTEGER, nullptr, nullptr); }
  | TOK_REAL { $$ = nn(REAL, nullptr, nullptr); }
  | TOK_WORD TOK_LB term TOK_RB { $$ = nl(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB term TOK_RB { $$ = nl(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB term TOK_RB { $$ = nl(SIGNED_WORD, $4, nullptr, $1); }
  | signed_number TOK_TWODOTS signed_number { $$ = nl(TWODOTS, $1, $3, $2); }
  | TOK_LCB enum_values TOK_RCB { $$ = nl(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB term TOK_RB TOK_OF TOK_WORD TOK_LB term TOK_RB
    { $$ = nl(WORDARRAY, $4, $9, $1); }
  | TOK_ARRAY signed_number TOK_TWODOTS signed_number TOK_OF type
    { $$ = nl(ARRAY, nl(TWODOTS, $2, $4, $3), $6, $1); }
  | TOK_ATOM { $$ = $1; }
  ;

enum_values
  : enum_value { $$ = cons(shared($1), nullptr); }
  | enum_values TOK_COMMA enum_value { $$ = cons(shared($3), $1); }
  ;

enum_value
  : signed_number { $$ = $1; }
  | TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  ;

constraints
  : constraint { $$ = cons($1, nullptr); }
  | constraints constraint { $$ = cons($2, $1); }
  ;

constraint : TOK_CONSTRAINT formula { $$ = nl(OMWTC_CONSTRAINT, $2, nullptr, $1); } ;

formula
  : term { $$ = $1; }
  | formula TOK_CONCATENATION formula { $$ = nl(CONCATENATION, $1, $3, $2); }
  | formula TOK_TIMES formula { $$ = nl(TIMES, $1, $3, $2); }
  | formula TOK_DIVIDE formula { $$ = nl(DIVIDE, $1, $3, $2); }
  | formula TOK_MOD formula { $$ = nl(MOD, $1, $3, $2); }
  | formula TOK_PLUS formula { $$ = nl(PLUS, $1, $3, $2); }
  | formula TOK_MINUS formula { $$ = nl(MINUS, $1, $3, $2); }
  | formula TOK_LSHIFT formula { $$ = nl(LSHIFT, $1, $3, $2); }
  | formula TOK_RSHIFT formula { $$ = nl(RSHIFT, $1, $3, $2); }
  | formula TOK_EQUAL formula { $$ = nl(EQUAL, $1, $3, $2); }
  | formula TOK_NOTEQUAL formula { $$ = nl(NOTEQUAL, $1, $3, $2); }
  | formula TOK_LT formula { $$ = nl(LT, $1, $3, $2); }
  | formula TOK_GT formula { $$ = nl(GT, $1, $3, $2); }
  | formula TOK_LE formula { $$ = nl(LE, $1, $3, $2); }
  | formula TOK_GE formula { $$ = nl(GE, $1, $3, $2); }
  | formula TOK_OR formula { $$ = nl(OR, $1, $3, $2); }
  | formula TOK_AND formula { $$ = nl(AND, $1, $3, $2); }
  | formula TOK_IMPLIES formula { $$ = nl(IMPLIES, $1, $3, $2); }
  | formula TOK_IFF formula { $$ = nl(IFF, $1, $3, $2); }
  | formula TOK_UNTIL formula { $$ = nl(U, $1, $3, $2); }
  | formula TOK_SINCE formula { $$ = nl(S, $1, $3, $2); }
  | formula TOK_TRIGGERED formula { $$ = nl(T, $1, $3, $2); }
  | formula TOK_RELEASES formula
    {
      $$ = nl(NOT, nl(U, nl(NOT, $1, nullptr, node_get_lineno($1)), nl(NOT, $3, nullptr, node_get_lineno($3)), $2),
              nullptr, $2);
    }
  | TOK_NOT formula { $$ = nl(NOT, $2, nullptr, $1); }
  | TOK_OP_NEXT formula { $$ = nl(X, $2, nullptr, $1); }
  | TOK_OP_PREC formula { $$ = nl(Y, $2, nullptr, $1); }
  | TOK_OP_FUTURE formula { $$ = nl(F, $2, nullptr, $1); }
  | TOK_OP_GLOBAL formula { $$ = nl(G, $2, nullptr, $1); }
  | TOK_OP_ONCE formula { $$ = nl(O, $2, nullptr, $1); }
  | TOK_OP_HISTORICAL formula { $$ = nl(H, $2, nullptr, $1); }
  | quantifier TOK_LP formula TOK_RP { $$ = nl(OMWTC_QUANTIFIED, $1, $3, $2); }
  | TOK_LP formula TOK_RP { $$ = $2; }
  ;

quantifier
  : TOK_FORALL TOK_ATOM TOK_IN term { $$ = nl(OMWTC_FORALL, $2, $4, $1); }
  | TOK_FORALL TOK_ATOM TOK_IN term TOK_TWODOTS term { $$ = nl(OMWTC_FORALL, $2, nl(TWODOTS, $4, $6, $5), $1); }
  | TOK_EXISTS TOK_ATOM TOK_IN term { $$ = nl(OMWTC_EXISTS, $2, $4, $1); }
  | TOK_EXISTS TOK_ATOM TOK_IN term TOK_TWODOTS term { $$ = nl(OMWTC_EXISTS, $2, nl(TWODOTS, $4, $6, $5), $1); }
  ;

term
  : TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  | TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_NUMBER_WORD { $$ = $1; }
  | TOK_NUMBER_FRAC { $$ = $1; }
  | TOK_NUMBER_REAL { $$ = $1; }
  | TOK_NUMBER_EXP { $$ = $1; }
  | TOK_MINUS term %prec TOK_UMINUS_PREC { $$ = nl(UMINUS, $2, nullptr, $1); }
  | TOK_ATOM { $$ = $1; }
  | term TOK_DOT TOK_ATOM
    {
      if (!selectable($1)) { omwtc_yyerror_lined("incorrect DOT expression", $2); YYABORT; }
      $$ = nl(DOT, $1, $3, $2);
    }
  | term TOK_DOT TOK_NUMBER
    {
      if (!selectable($1)) { omwtc_yyerror_lined("incorrect DOT expression", $2); YYABORT; }
      $$ = nl(DOT, $1, $3, $2);
    }
  | term TOK_LB index_expr TOK_RB
    {
      if (!selectable($1)) { omwtc_yyerror_lined("incorrect ARRAY expression", $2); YYABORT; }
      $$ = nl(ARRAY, $1, $3, $2);
    }
  | term TOK_LB term TOK_COLON term TOK_RB
    { $$ = nl(BIT_SELECTION, $1, nl(COLON, $3, $5, $4), $2); }
  | TOK_BOOL TOK_LP operand TOK_RP { $$ = nl(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP operand TOK_RP { $$ = nl(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP operand TOK_RP { $$ = nl(NEXT, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP operand TOK_RP { $$ = nl(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP operand TOK_RP { $$ = nl(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_CASE case_items TOK_ESAC { $$ = case_chain($2, $1); }
  | TOK_WAREAD TOK_LP operand TOK_COMMA operand TOK_RP { $$ = nl(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP operand TOK_COMMA operand TOK_COMMA operand TOK_RP
    { $$ = nl(WAWRITE, $3, nn(WAWRITE, $5, $7), $2); }
  ;

operand
  : term { $$ = $1; }
  | TOK_LP operand TOK_RP { $$ = $2; }
  ;

index_expr
  : term { $$ = $1; }
  | TOK_LP index_expr TOK_RP { $$ = $2; }
  | index_expr TOK_CONCATENATION index_expr { $$ = nl(CONCATENATION, $1, $3, $2); }
  | index_expr TOK_TIMES index_expr { $$ = nl(TIMES, $1, $3, $2); }
  | index_expr TOK_DIVIDE index_expr { $$ = nl(DIVIDE, $1, $3, $2); }
  | index_expr TOK_MOD index_expr { $$ = nl(MOD, $1, $3, $2); }
  | index_expr TOK_PLUS index_expr { $$ = nl(PLUS, $1, $3, $2); }
  | index_expr TOK_MINUS index_expr { $$ = nl(MINUS, $1, $3, $2); }
  | index_expr TOK_LSHIFT index_expr { $$ = nl(LSHIFT, $1, $3, $2); }
  | index_expr TOK_RSHIFT index_expr { $$ = nl(RSHIFT, $1, $3, $2); }
  ;

comparison
  : index_expr TOK_EQUAL index_expr { $$ = nl(EQUAL, $1, $3, $2); }
  | index_expr TOK_NOTEQUAL index_expr { $$ = nl(NOTEQUAL, $1, $3, $2); }
  | index_expr TOK_LT index_expr { $$ = nl(LT, $1, $3, $2); }
  | index_expr TOK_GT index_expr { $$ = nl(GT, $1, $3, $2); }
  | index_expr TOK_LE index_expr { $$ = nl(LE, $1, $3, $2); }
  | index_expr TOK_GE index_expr { $$ = nl(GE, $1, $3, $2); }
  ;

case_items
  : case_item { $$ = cons($1, nullptr); }
  | case_items case_item { $$ = cons($2, $1); }
  ;

case_item : comparison TOK_COLON operand TOK_SEMI { $$ = nl(COLON, $1, $3, $2); } ;

%%
