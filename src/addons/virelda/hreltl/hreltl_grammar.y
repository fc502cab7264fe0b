/* Grammar of HRELTL requirement specifications. */
%define api.prefix {hreltl_yy}
%define parse.error simple

%code requires {
#include "core/node/node.h"
}

%{
#include <climits>
#include <cstdio>

#include "addons/virelda/hreltl/hreltlNodes.h"
#include "addons/virelda/hreltl/hreltlParserInt.h"
#include "core/parser/parserStack.h"
#include "core/utils/ErrorMgr.h"
#include "core/node/node_errors.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC parser_stack_alloc
#define YYFREE parser_stack_free
#define YYREALLOC parser_stack_realloc

#define NM hreltl_nodemgr()
static node_ptr nl(int t, node_ptr l, node_ptr r, int line)
{
  return NodeMgr_new_lined_node(NM, t, l, r, line);
}
static node_ptr nn(int t, node_ptr l, node_ptr r) { return NodeMgr_new_node(NM, t, l, r); }
static node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(NM, a, b); }
// Case arms are gathered last first; the chain ends in the FAILURE node.
static node_ptr case_chain(node_ptr arms_last_first, int line)
{
  node_ptr chain = ErrorMgr_failure_make(hreltl_errmgr(), "case conditions are not exhaustive",
                                         FAILURE_CASE_NOT_EXHAUSTIVE, line);
  for (node_ptr l = arms_last_first; l != nullptr; l = cdr(l)) chain = nn(CASE, car(l), chain);
  return chain;
}
static bool selectable(node_ptr left)
{
  const int t = node_get_type(left);
  return t == ATOM || t == DOT || t == ARRAY;
}
static int neg_line(node_ptr n) { return node_get_lineno(n); }
%}

%union {
  node_ptr node;
  int lineno;
}

%token <lineno> TOK_VAR TOK_IVAR TOK_FROZENVAR TOK_DEFINE TOK_CONSTRAINT
%token <lineno> TOK_BOOLEAN TOK_INTEGER TOK_REAL TOK_CONTINUOUS TOK_EVENT TOK_WORD
%token <lineno> TOK_SIGNED TOK_UNSIGNED TOK_ARRAY TOK_OF TOK_CASE TOK_ESAC TOK_NEXT TOK_DER
%token <lineno> TOK_BOOL TOK_WORD1 TOK_WAREAD TOK_WAWRITE TOK_TIME_UNTIL TOK_MOD TOK_UNION
%token <lineno> TOK_SETIN TOK_OP_NEXT TOK_OP_FUTURE TOK_OP_GLOBAL TOK_UNTIL TOK_WUNTIL
%token <lineno> TOK_RELEASES TOK_OP_PREC TOK_OP_ONCE TOK_OP_HISTORICAL TOK_SINCE TOK_TRIGGERED
%token <lineno> TOK_XOR TOK_XNOR TOK_INIT TOK_LROTATE TOK_RROTATE
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_EQDEF TOK_CONCATENATION
%token <lineno> TOK_COLON TOK_SEMI TOK_COMMA TOK_TWODOTS TOK_DOT TOK_QUESTIONMARK TOK_NOT
%token <lineno> TOK_AND TOK_OR TOK_IMPLIES TOK_IFF TOK_EQUAL TOK_NOTEQUAL TOK_LE TOK_GE
%token <lineno> TOK_LT TOK_GT TOK_PLUS TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_LSHIFT TOK_RSHIFT
%token <node> TOK_TRUEEXP TOK_FALSEEXP TOK_STEP TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC
%token <node> TOK_NUMBER_REAL TOK_NUMBER_EXP TOK_ATOM

%type <node> sections section decls decl entries entry name signed_integer range type
%type <node> enum_values enum_value formula formula_opt primary argument case_arms case_arm
%type <node> condition set_expression union_expression set_operand arithmetic term braces
%type <lineno> relop

%left TOK_QUESTIONMARK
%right TOK_IMPLIES
%left TOK_IFF
%left TOK_COLON
%left TOK_OR
%left TOK_AND
%left TOK_UNTIL TOK_SINCE TOK_RELEASES TOK_TRIGGERED TOK_WUNTIL
%nonassoc TOK_OP_NEXT TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_PREC TOK_OP_ONCE TOK_OP_HISTORICAL
%left TOK_EQUAL TOK_NOTEQUAL TOK_LT TOK_GT TOK_LE TOK_GE TOK_SETIN TOK_UNION
%left TOK_LSHIFT TOK_RSHIFT
%left TOK_PLUS TOK_MINUS
%left TOK_TIMES TOK_DIVIDE TOK_MOD
%left TOK_CONCATENATION
%right TOK_NOT
%left TOK_DOT TOK_LB

%start specification

%%

specification : sections { hreltl_parsed = $1; } ;

sections
  : %empty { $$ = nullptr; }
  | sections section { $$ = cons($2, $1); }
  ;

section
  : TOK_VAR decls { $$ = nl(VAR, $2, nullptr, $1); }
  | TOK_FROZENVAR decl decls { $$ = nl(FROZENVAR, cons($2, nullptr), nullptr, $1);
                               node_ptr l = $3; node_ptr all = car($$) ;
                               /* the first declaration stays last */
                               if (l != nullptr) { node_ptr t = l; while (cdr(t) != nullptr) t = cdr(t);
                                 setcdr(t, all); all = l; }
                               setcar($$, all); }
  | TOK_IVAR decls
    {
      for (node_ptr l = $2; l != nullptr; l = cdr(l)) {
        const int t = node_get_type(cdr(car(l)));
        if (t == CONTINUOUS || t == HRELTL_EVENT) { hreltl_yyerror("syntax error"); YYABORT; }
      }
      $$ = nl(IVAR, $2, nullptr, $1);
    }
  | TOK_DEFINE entries { $$ = nl(DEFINE, $2, nullptr, $1); }
  | TOK_CONSTRAINT formula_opt { $$ = nl(HRELTL_CONSTRAINT, $2, nullptr, $1); }
  ;

decls
  : %empty { $$ = nullptr; }
  | decls decl { $$ = cons($2, $1); }
  ;

decl : name TOK_COLON type TOK_SEMI { $$ = nl(COLON, $1, $3, $2); } ;

entries
  : %empty { $$ = nullptr; }
  | entries entry { $$ = cons($2, $1); }
  ;

entry : name TOK_EQDEF condition TOK_SEMI { $$ = nl(EQDEF, $1, $3, $2); } ;

name
  : TOK_ATOM { $$ = $1; }
  | name TOK_DOT TOK_ATOM { $$ = nn(DOT, $1, $3); }
  | name TOK_DOT TOK_NUMBER { $$ = nn(DOT, $1, $3); }
  | name TOK_LB signed_integer TOK_RB { $$ = nn(ARRAY, $1, $3); }
  ;

signed_integer
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = nl(NUMBER, NODE_FROM_INT(-node_get_int($2)), nullptr, $1); }
  ;

range : signed_integer TOK_TWODOTS signed_integer { $$ = nl(TWODOTS, $1, $3, $2); } ;

type
  : TOK_BOOLEAN { $$ = nn(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER { $$ = nn(INTEGER, nullptr, nullptr); }
  | TOK_REAL { $$ = nn(REAL, nullptr, nullptr); }
  | TOK_CONTINUOUS { $$ = nn(CONTINUOUS, nullptr, nullptr); }
  | TOK_EVENT { $$ = nn(HRELTL_EVENT, nullptr, nullptr); }
  | TOK_WORD TOK_LB argument TOK_RB { $$ = nl(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB argument TOK_RB { $$ = nl(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB argument TOK_RB { $$ = nl(SIGNED_WORD, $4, nullptr, $1); }
  | range { $$ = $1; }
  | TOK_LCB enum_values TOK_RCB { $$ = nl(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB argument TOK_RB TOK_OF TOK_WORD TOK_LB argument TOK_RB
    { $$ = nl(WORDARRAY, $4, $9, $1); }
  | TOK_ARRAY range TOK_OF type { $$ = nl(ARRAY, $2, $4, $1); }
  ;

enum_values
  : enum_value { $$ = cons($1, nullptr); }
  | enum_values TOK_COMMA enum_value { $$ = cons($3, $1); }
  ;

enum_value
  : TOK_ATOM { $$ = $1; }
  | signed_integer { $$ = $1; }
  | TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  ;

formula_opt
  : %empty { $$ = nullptr; }
  | formula { $$ = $1; }
  ;

relop
  : TOK_EQUAL { $$ = EQUAL; } | TOK_NOTEQUAL { $$ = NOTEQUAL; } | TOK_LT { $$ = LT; }
  | TOK_GT { $$ = GT; } | TOK_LE { $$ = LE; } | TOK_GE { $$ = GE; }
  ;

formula
  : primary { $$ = $1; }
  | TOK_STEP { $$ = $1; }
  | TOK_NOT formula { $$ = nl(NOT, $2, nullptr, $1); }
  | formula TOK_AND formula { $$ = nl(AND, $1, $3, $2); }
  | formula TOK_OR formula { $$ = nl(OR, $1, $3, $2); }
  | formula TOK_IMPLIES formula { $$ = nl(IMPLIES, $1, $3, $2); }
  | formula TOK_IFF formula { $$ = nl(IFF, $1, $3, $2); }
  | formula TOK_UNTIL formula { $$ = nl(U, $1, $3, $2); }
  | formula TOK_SINCE formula { $$ = nl(S, $1, $3, $2); }
  | formula TOK_WUNTIL formula { $$ = nl(OR, nl(U, $1, $3, $2), nl(G, $1, nullptr, $2), $2); }
  | formula TOK_RELEASES formula
    { $$ = nl(NOT, nl(U, nl(NOT, $1, nullptr, $2), nl(NOT, $3, nullptr, $2), $2), nullptr, $2); }
  | formula TOK_TRIGGERED formula
    {
      $$ = nl(NOT, nl(S, nl(NOT, $1, nullptr, neg_line($1)), nl(NOT, $3, nullptr, neg_line($3)), $2),
              nullptr, $2);
    }
  | TOK_OP_NEXT formula { $$ = nl(X, $2, nullptr, $1); }
  | TOK_OP_FUTURE formula { $$ = nl(F, $2, nullptr, $1); }
  | TOK_OP_GLOBAL formula { $$ = nl(G, $2, nullptr, $1); }
  | TOK_OP_PREC formula { $$ = nl(Y, $2, nullptr, $1); }
  | TOK_OP_ONCE formula { $$ = nl(O, $2, nullptr, $1); }
  | TOK_OP_HISTORICAL formula { $$ = nl(H, $2, nullptr, $1); }
  | TOK_LP formula TOK_RP { $$ = $2; }
  | formula TOK_EQUAL formula { $$ = nl(EQUAL, $1, $3, $2); }
  | formula TOK_NOTEQUAL formula { $$ = nl(NOTEQUAL, $1, $3, $2); }
  | formula TOK_LT formula { $$ = nl(LT, $1, $3, $2); }
  | formula TOK_GT formula { $$ = nl(GT, $1, $3, $2); }
  | formula TOK_LE formula { $$ = nl(LE, $1, $3, $2); }
  | formula TOK_GE formula { $$ = nl(GE, $1, $3, $2); }
  | TOK_TIME_UNTIL TOK_LP formula TOK_RP relop formula %prec TOK_EQUAL
    { $$ = nl($5, nl(HRELTL_TIME_UNTIL, $3, nullptr, $1), $6, $1); }
  | formula TOK_TIMES formula { $$ = nl(TIMES, $1, $3, $2); }
  | formula TOK_DIVIDE formula { $$ = nl(DIVIDE, $1, $3, $2); }
  | formula TOK_MOD formula { $$ = nl(MOD, $1, $3, $2); }
  | formula TOK_PLUS formula { $$ = nl(PLUS, $1, $3, $2); }
  | formula TOK_MINUS formula { $$ = nl(MINUS, $1, $3, $2); }
  | formula TOK_LSHIFT formula { $$ = nl(LSHIFT, $1, $3, $2); }
  | formula TOK_RSHIFT formula { $$ = nl(RSHIFT, $1, $3, $2); }
  | formula TOK_QUESTIONMARK formula TOK_COLON formula
    { $$ = nl(IFTHENELSE, nl(COLON, $1, $3, $2), $5, $2); }
  ;

primary
  : TOK_TRUEEXP { $$ = $1; }
  | TOK_FALSEEXP { $$ = $1; }
  | TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_NUMBER_WORD { $$ = $1; }
  | TOK_NUMBER_FRAC { $$ = $1; }
  | TOK_NUMBER_EXP { $$ = $1; }
  | TOK_NUMBER_REAL { $$ = $1; }
  | TOK_MINUS primary %prec TOK_NOT { $$ = nl(UMINUS, $2, nullptr, $1); }
  | TOK_ATOM { $$ = $1; }
  | primary TOK_DOT TOK_ATOM
    {
      if (!selectable($1)) { hreltl_yyerror_lined("incorrect DOT expression", $2); YYABORT; }
      $$ = nl(DOT, $1, $3, $2);
    }
  | primary TOK_DOT TOK_NUMBER
    {
      if (!selectable($1)) { hreltl_yyerror_lined("incorrect DOT expression", $2); YYABORT; }
      $$ = nl(DOT, $1, $3, $2);
    }
  | primary TOK_LB primary TOK_RB
    {
      if (!selectable($1)) { hreltl_yyerror_lined("incorrect ARRAY expression", $2); YYABORT; }
      $$ = nl(ARRAY, $1, $3, $2);
    }
  | primary TOK_LB primary TOK_COLON primary TOK_RB
    { $$ = nl(BIT_SELECTION, $1, nl(COLON, $3, $5, $4), $2); }
  | TOK_BOOL TOK_LP argument TOK_RP { $$ = nl(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP argument TOK_RP { $$ = nl(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP argument TOK_RP { $$ = nl(NEXT, $3, nullptr, $1); }
  | TOK_DER TOK_LP argument TOK_RP { $$ = nl(HRELTL_DER, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP argument TOK_RP { $$ = nl(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP argument TOK_RP { $$ = nl(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_CASE case_arms TOK_ESAC { $$ = case_chain($2, $1); }
  | TOK_WAREAD TOK_LP argument TOK_COMMA argument TOK_RP { $$ = nl(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP argument TOK_COMMA argument TOK_COMMA argument TOK_RP
    { $$ = nl(WAWRITE, $3, nn(WAWRITE, $5, $7), $1); }
  ;

argument
  : primary { $$ = $1; }
  | TOK_LP argument TOK_RP { $$ = $2; }
  ;

case_arms
  : case_arm { $$ = cons($1, nullptr); }
  | case_arms case_arm { $$ = cons($2, $1); }
  ;

case_arm : condition TOK_COLON argument TOK_SEMI { $$ = nl(COLON, $1, $3, $2); } ;

condition
  : primary { $$ = $1; }
  | condition relop set_expression { $$ = nl($2, $1, $3, node_get_lineno($1)); }
  ;

set_expression
  : union_expression { $$ = $1; }
  | set_expression TOK_SETIN union_expression { $$ = nl(SETIN, $1, $3, $2); }
  ;

union_expression
  : set_operand { $$ = $1; }
  | union_expression TOK_UNION set_operand { $$ = nl(UNION, $1, $3, $2); }
  ;

set_operand
  : arithmetic { $$ = $1; }
  | range { $$ = $1; }
  | TOK_LCB braces TOK_RCB { $$ = $2; }
  ;

braces
  : argument { $$ = $1; }
  | braces TOK_COMMA argument { $$ = nl(UNION, $1, $3, $2); }
  ;

arithmetic
  : term { $$ = $1; }
  | TOK_LP term TOK_RP { $$ = $2; }
  ;

term
  : primary { $$ = $1; }
  | arithmetic TOK_CONCATENATION arithmetic { $$ = nl(CONCATENATION, $1, $3, $2); }
  | arithmetic TOK_TIMES arithmetic { $$ = nl(TIMES, $1, $3, $2); }
  | arithmetic TOK_DIVIDE arithmetic { $$ = nl(DIVIDE, $1, $3, $2); }
  | arithmetic TOK_MOD arithmetic { $$ = nl(MOD, $1, $3, $2); }
  | arithmetic TOK_PLUS arithmetic { $$ = nl(PLUS, $1, $3, $2); }
  | arithmetic TOK_MINUS arithmetic { $$ = nl(MINUS, $1, $3, $2); }
  | arithmetic TOK_LSHIFT arithmetic { $$ = nl(LSHIFT, $1, $3, $2); }
  | arithmetic TOK_RSHIFT arithmetic { $$ = nl(RSHIFT, $1, $3, $2); }
  ;

%%
