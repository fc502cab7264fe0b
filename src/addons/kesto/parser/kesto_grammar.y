/* Grammar of kzs contract specifications and of lone contract formulas. */
%define api.prefix {kesto_yy}
%define parse.error simple
/* A quantifier's range may end in a name followed by the parenthesised body
   (forall i in 0..n (p)) or in a call (forall i in 0..f(x) (p)): one token of
   lookahead cannot tell them apart, so the parser forks there and keeps the
   reading that completes. */
%glr-parser
%expect 2
%expect-rr 2

%code requires {
#include "core/node/node.h"
}

%{
#include <climits>
#include <cstdio>

#include "addons/kesto/parser/kestoParserInt.h"
#include "core/utils/TamrixEnv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parserStack.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/node/node_errors.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
// Grown stacks are tracked so that a parse left by an error releases them.
#define YYMALLOC parser_stack_alloc
#define YYFREE parser_stack_free
#define YYREALLOC parser_stack_realloc

#define NM kesto_nodemgr()
static node_ptr nl(int t, node_ptr l, node_ptr r, int line)
{
  return NodeMgr_new_lined_node(NM, t, l, r, line);
}
static node_ptr nn(int t, node_ptr l, node_ptr r) { return NodeMgr_new_node(NM, t, l, r); }
static node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(NM, a, b); }
static node_ptr case_condition(node_ptr cond);
// Lists are gathered left-recursively, last first, so that the parser's stack
// stays flat however long they are, and turned round (reverse) once complete.
// The case chain of items gathered last first, ending in the FAILURE node.
static node_ptr case_chain(node_ptr items_last_first)
{
  node_ptr chain = ErrorMgr_failure_make(kesto_errmgr(), "case conditions are not exhaustive",
                                         FAILURE_CASE_NOT_EXHAUSTIVE, tamrix_yylineno);
  for (node_ptr l = items_last_first; l != nullptr;) {
    node_ptr next = cdr(l);
    chain = nn(CASE, car(l), chain);
    NodeMgr_free_node(NM, l);
    l = next;
  }
  return chain;
}
static bool dot_allowed(node_ptr left)
{
  const int t = node_get_type(left);
  return t == ATOM || t == DOT || t == ARRAY || t == NUMBER || t == SELF;
}
#define CHECK(e, kinds) do { if (!isCorrectExp((e), (kinds))) YYABORT; } while (0)
%}

%union {
  node_ptr node;
  int lineno;
}

%token EXPR_START
%token <lineno> TOK_COMPONENT TOK_INTERFACE TOK_REFINEMENT TOK_ASYNC TOK_SYSTEM TOK_PORT
%token <lineno> TOK_IN TOK_OUT TOK_PARAMETER TOK_TIMER TOK_DELAY TOK_TIME_ELAPSED
%token <lineno> TOK_DELAY_BETWEEN TOK_SUB TOK_DEFINE TOK_CONTRACT TOK_ASSUME TOK_GUARANTEE
%token <lineno> TOK_REFINEDBY TOK_REFINE TOK_CONSTRAINT TOK_REQUIRED TOK_PROVIDED
%token <lineno> TOK_OPERATION TOK_VOID TOK_REQUIRES TOK_DISCRETE TOK_HYBRID TOK_FORALL
%token <lineno> TOK_EXISTS TOK_SUCHTHAT TOK_OFTYPE TOK_SETIN TOK_UNION TOK_ARRAY TOK_OF
%token <lineno> TOK_BOOLEAN TOK_INTEGER TOK_REAL TOK_CONTINUOUS TOK_WORD TOK_EVENT
%token <lineno> TOK_SIGNED TOK_UNSIGNED TOK_WORD1 TOK_BOOL TOK_EXTEND TOK_UWCONST
%token <lineno> TOK_SWCONST TOK_WRESIZE TOK_WSIZEOF TOK_WTOINT TOK_COUNT TOK_WAREAD
%token <lineno> TOK_WAWRITE TOK_NEXT TOK_CHANGE TOK_RISE TOK_FALL TOK_DER TOK_TIME_UNTIL
%token <lineno> TOK_CASE TOK_ESAC TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_NEVER TOK_OP_NEXT
%token <lineno> TOK_UNTIL TOK_RELEASES TOK_OP_ONCE TOK_OP_HISTORICAL TOK_OP_PREC
%token <lineno> TOK_SINCE TOK_TRIGGERED
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_EQDEF TOK_PLUS TOK_MINUS
%token <lineno> TOK_TIMES TOK_DIVIDE TOK_MOD TOK_LSHIFT TOK_RSHIFT TOK_EQUAL TOK_NOTEQUAL
%token <lineno> TOK_LE TOK_GE TOK_LT TOK_GT TOK_IMPLIES TOK_IFF TOK_OR TOK_AND TOK_NOT
%token <lineno> TOK_TWODOTS TOK_DOT TOK_COMMA TOK_QUESTIONMARK TOK_COLON TOK_SEMI
%token <node> TOK_TRUEEXP TOK_FALSEEXP TOK_STEP TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC
%token <node> TOK_NUMBER_REAL TOK_NUMBER_EXP TOK_ATOM

%type <node> specification requires_opt component_list component component_name
%type <node> refinement_opt interface_decls refinement_decls interface_decl port_decl
%type <lineno> direction_opt
%type <node> operation operation_params return_type function_type argument_types
%type <node> refinement_decl refiner_list type range enum_values enum_value dotted_name
%type <node> signed_number formula expr binder relational term primary case_items
%type <node> case_item constant identifier function_call call_arguments count_arguments
%type <node> call_argument array_argument count_argument port_opt_kw operation_param_list

/* Loosest first. The conditional's rule binds tighter than "->" and "<->"
   but looser than "|", while its "?" token is looser than everything. */
%left TOK_QUESTIONMARK TOK_COLON
%nonassoc SUCHTHAT_PREC
%right TOK_IMPLIES
%left TOK_IFF
%nonassoc ITE_PREC
%left TOK_OR
%left TOK_AND
%left TOK_UNTIL TOK_RELEASES TOK_SINCE TOK_TRIGGERED
%nonassoc TOK_OP_NEXT TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_NEVER TOK_OP_ONCE TOK_OP_HISTORICAL TOK_OP_PREC
%left TOK_EQUAL TOK_NOTEQUAL TOK_LT TOK_GT TOK_LE TOK_GE
%left TOK_LSHIFT TOK_RSHIFT
%left TOK_PLUS TOK_MINUS
%left TOK_TIMES TOK_DIVIDE TOK_MOD
%right TOK_NOT
%left TOK_DOT TOK_LB

%start specification

%%

specification
  : requires_opt component_list { $$ = cons($1, reverse($2)); kesto_parsed = $$; }
  | EXPR_START formula { $$ = $2; kesto_parsed = $$; }
  ;

requires_opt
  : %empty { $$ = nullptr; }
  | TOK_REQUIRES TOK_DISCRETE { $$ = nl(7570, nullptr, nullptr, $1); }
  | TOK_REQUIRES TOK_HYBRID { $$ = nl(7571, nullptr, nullptr, $1); }
  ;

component_list
  : component { $$ = cons($1, nullptr); }
  | component_list component { $$ = cons($2, $1); }
  ;

component
  : TOK_COMPONENT component_name TOK_INTERFACE interface_decls refinement_opt
    { $$ = nl(7551, $2, cons(reverse($4), $5), $1); }
  ;

component_name
  : TOK_SYSTEM { $$ = nl(7567, nullptr, nullptr, $1); }
  | TOK_ATOM { $$ = $1; }
  | TOK_ATOM TOK_SYSTEM { $$ = nl(7567, $1, nullptr, $2); }
  ;

refinement_opt
  : %empty { $$ = nullptr; }
  | TOK_REFINEMENT refinement_decls { $$ = nl(7568, reverse($2), nullptr, $1); }
  | TOK_ASYNC TOK_REFINEMENT refinement_decls { $$ = nl(7569, reverse($3), nullptr, $1); }
  ;

interface_decls
  : %empty { $$ = nullptr; }
  | interface_decls interface_decl { $$ = cons($2, $1); }
  ;

refinement_decls
  : %empty { $$ = nullptr; }
  | refinement_decls refinement_decl { $$ = cons($2, $1); }
  ;

interface_decl
  : port_decl TOK_SEMI { $$ = $1; }
  | TOK_PARAMETER TOK_ATOM TOK_COLON type TOK_SEMI { $$ = nl(7553, $2, $4, $1); }
  | TOK_PARAMETER TOK_ATOM TOK_COLON function_type TOK_SEMI { $$ = nl(7553, $2, $4, $1); }
  | TOK_TIMER TOK_ATOM TOK_COLON TOK_TIME_ELAPSED expr TOK_SEMI { $$ = nl(7554, $2, $5, $1); }
  | TOK_DELAY TOK_ATOM TOK_COLON TOK_DELAY_BETWEEN TOK_LP expr TOK_COMMA expr TOK_RP TOK_SEMI
    { $$ = nl(7555, $2, cons($6, $8), $1); }
  | TOK_CONTRACT TOK_ATOM TOK_ASSUME TOK_COLON formula TOK_SEMI TOK_GUARANTEE TOK_COLON formula TOK_SEMI
    { $$ = nl(7556, $2, cons($5, $9), $1); }
  | TOK_PROVIDED operation TOK_SEMI { $$ = nl(7561, $2, nullptr, $1); }
  | TOK_REQUIRED operation TOK_SEMI { $$ = nl(7562, $2, nullptr, $1); }
  ;

port_opt_kw
  : %empty { $$ = nullptr; }
  | TOK_PORT { $$ = nullptr; }
  ;

port_decl
  : direction_opt port_opt_kw TOK_ATOM TOK_COLON type
    { $$ = nl(7565, NODE_FROM_INT($1), nl(7552, $3, $5, $4), $4); }
  ;

direction_opt
  : %empty { $$ = 4; }
  | TOK_IN { $$ = 2; }
  | TOK_OUT { $$ = 3; }
  ;

operation
  : TOK_OPERATION port_opt_kw TOK_ATOM TOK_LP operation_params TOK_RP TOK_COLON return_type
    { $$ = nl(7563, $3, cons($5, $8), $1); }
  ;

operation_params
  : %empty { $$ = nullptr; }
  | operation_param_list { $$ = reverse($1); }
  ;

operation_param_list
  : port_decl { $$ = cons($1, nullptr); }
  | operation_param_list TOK_COMMA port_decl { $$ = cons($3, $1); }
  ;

return_type
  : type { $$ = $1; }
  | TOK_VOID { $$ = nn(7564, nullptr, nullptr); }
  ;

function_type
  : argument_types TOK_IMPLIES type { $$ = nn(NFUNCTION_TYPE, $1, $3); }
  ;

argument_types
  : type { $$ = cons($1, nullptr); }
  | argument_types TOK_TIMES type { $$ = cons($3, $1); }
  ;

refinement_decl
  : TOK_SUB TOK_ATOM TOK_COLON TOK_ATOM TOK_SEMI { $$ = nl(7557, $2, $4, $1); }
  | TOK_DEFINE identifier TOK_EQDEF formula TOK_SEMI { $$ = nl(7558, $2, $4, $1); }
  | TOK_CONTRACT TOK_ATOM TOK_REFINEDBY refiner_list TOK_SEMI
    { $$ = nl(7559, $2, reverse($4), $1); }
  | TOK_CONSTRAINT formula { $$ = nl(7566, $2, nullptr, $1); }
  | TOK_CONSTRAINT formula TOK_SEMI { $$ = nl(7566, $2, nullptr, $1); }
  ;

refiner_list
  : identifier { $$ = cons($1, nullptr); }
  | refiner_list TOK_COMMA identifier { $$ = cons($3, $1); }
  ;

type
  : TOK_BOOLEAN { $$ = nn(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER { $$ = nn(INTEGER, nullptr, nullptr); }
  | TOK_REAL { $$ = nn(REAL, nullptr, nullptr); }
  | TOK_CONTINUOUS { $$ = nn(CONTINUOUS, nullptr, nullptr); }
  | TOK_EVENT { $$ = nn(HRELTL_EVENT, nullptr, nullptr); }
  | TOK_WORD TOK_LB primary TOK_RB { $$ = nl(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB primary TOK_RB { $$ = nl(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB primary TOK_RB { $$ = nl(SIGNED_WORD, $4, nullptr, $1); }
  | range { $$ = $1; }
  | TOK_LCB enum_values TOK_RCB { $$ = nl(SCALAR, reverse($2), nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB primary TOK_RB TOK_OF TOK_WORD TOK_LB primary TOK_RB
    { $$ = nl(WORDARRAY, $4, $9, $1); }
  | TOK_ARRAY range TOK_OF type { $$ = nl(ARRAY_TYPE, $2, $4, $1); }
  ;

range
  : term TOK_TWODOTS term { $$ = nl(TWODOTS, $1, $3, $2); }
  | term TOK_TWODOTS TOK_TIMES { $$ = nl(TWODOTS, $1, nl(PENNOX_STAR, nullptr, nullptr, $3), $2); }
  ;

enum_values
  : enum_value { $$ = cons(NodeMgr_find_atom(NM, $1), nullptr); }
  | enum_values TOK_COMMA enum_value { $$ = cons(NodeMgr_find_atom(NM, $3), $1); }
  ;

enum_value
  : dotted_name { $$ = $1; }
  | signed_number { $$ = $1; }
  | TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  ;

dotted_name
  : TOK_ATOM { $$ = $1; }
  | dotted_name TOK_DOT TOK_ATOM { $$ = nl(DOT, $1, $3, $2); }
  ;

signed_number
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER
    {
      const int v = node_get_int($2);
      if (v == INT_MIN) { kesto_yyerror("number out of range"); YYABORT; }
      $$ = nl(NUMBER, NODE_FROM_INT(-v), nullptr, $1);
    }
  ;

formula
  : expr { CHECK($1, KESTO_K_ALL); $$ = $1; }
  ;

expr
  : relational { $$ = $1; }
  | TOK_STEP { $$ = $1; }
  | TOK_CHANGE TOK_LP relational TOK_RP { $$ = nl(NOTEQUAL, nl(NEXT, $3, nullptr, $1), $3, $1); }
  | TOK_RISE TOK_LP relational TOK_RP
    { $$ = nl(AND, nl(NOT, $3, nullptr, $1), nl(NEXT, $3, nullptr, $1), $1); }
  | TOK_FALL TOK_LP relational TOK_RP
    {
      $$ = nl(AND, $3, nl(AND, nl(NEXT, kesto_new_leaf(TRUE), nullptr, $1),
                          nl(NOT, nl(NEXT, $3, nullptr, $1), nullptr, $1), $1), $1);
    }
  | TOK_NOT expr { $$ = nl(NOT, $2, nullptr, $1); }
  | expr TOK_OR expr { $$ = nl(OR, $1, $3, $2); }
  | expr TOK_AND expr { $$ = nl(AND, $1, $3, $2); }
  | expr TOK_IMPLIES expr { $$ = nl(IMPLIES, $1, $3, $2); }
  | expr TOK_IFF expr { $$ = nl(IFF, $1, $3, $2); }
  | expr TOK_UNTIL expr { $$ = nl(U, $1, $3, $2); }
  | expr TOK_SINCE expr { $$ = nl(S, $1, $3, $2); }
  | expr TOK_RELEASES expr
    {
      $$ = nl(NOT, nl(U, nl(NOT, $1, nullptr, $2), nl(NOT, $3, nullptr, $2), $2), nullptr, $2);
    }
  | expr TOK_TRIGGERED expr
    {
      $$ = nl(NOT, nl(S, nl(NOT, $1, nullptr, $2), nl(NOT, $3, nullptr, $2), $2), nullptr, $2);
    }
  | TOK_OP_NEXT expr { $$ = nl(X, $2, nullptr, $1); }
  | TOK_OP_FUTURE expr { $$ = nl(F, $2, nullptr, $1); }
  | TOK_OP_GLOBAL expr { $$ = nl(G, $2, nullptr, $1); }
  | TOK_OP_ONCE expr { $$ = nl(O, $2, nullptr, $1); }
  | TOK_OP_HISTORICAL expr { $$ = nl(H, $2, nullptr, $1); }
  | TOK_OP_PREC expr { $$ = nl(Y, $2, nullptr, $1); }
  | TOK_OP_NEVER expr { $$ = nl(G, nl(NOT, $2, nullptr, $1), nullptr, $1); }
  | TOK_FORALL binder TOK_LP expr TOK_RP { $$ = nl(PENNOX_FORALL, $2, $4, $1); }
  | TOK_EXISTS binder TOK_LP expr TOK_RP { $$ = nl(PENNOX_EXISTS, $2, $4, $1); }
  | TOK_EXISTS binder TOK_SUCHTHAT expr %prec SUCHTHAT_PREC { $$ = nl(PENNOX_EXISTS, $2, $4, $1); }
  | TOK_TIME_UNTIL TOK_LP expr TOK_RP TOK_EQUAL expr %prec TOK_EQUAL
    { $$ = nl(EQUAL, nl(HRELTL_TIME_UNTIL, $3, nullptr, $1), $6, $5); }
  | TOK_TIME_UNTIL TOK_LP expr TOK_RP TOK_NOTEQUAL expr %prec TOK_EQUAL
    { $$ = nl(NOTEQUAL, nl(HRELTL_TIME_UNTIL, $3, nullptr, $1), $6, $5); }
  | TOK_TIME_UNTIL TOK_LP expr TOK_RP TOK_LT expr %prec TOK_EQUAL
    { $$ = nl(LT, nl(HRELTL_TIME_UNTIL, $3, nullptr, $1), $6, $5); }
  | TOK_TIME_UNTIL TOK_LP expr TOK_RP TOK_LE expr %prec TOK_EQUAL
    { $$ = nl(LE, nl(HRELTL_TIME_UNTIL, $3, nullptr, $1), $6, $5); }
  | TOK_TIME_UNTIL TOK_LP expr TOK_RP TOK_GT expr %prec TOK_EQUAL
    { $$ = nl(GT, nl(HRELTL_TIME_UNTIL, $3, nullptr, $1), $6, $5); }
  | TOK_TIME_UNTIL TOK_LP expr TOK_RP TOK_GE expr %prec TOK_EQUAL
    { $$ = nl(GE, nl(HRELTL_TIME_UNTIL, $3, nullptr, $1), $6, $5); }
  ;

binder
  : TOK_ATOM TOK_SETIN identifier { $$ = nl(PENNOX_IN, $1, $3, $2); }
  | TOK_ATOM TOK_SETIN range { $$ = nl(PENNOX_IN, $1, $3, $2); }
  | TOK_ATOM TOK_OFTYPE TOK_ATOM { $$ = nl(PENNOX_OF_TYPE, $1, $3, $2); }
  ;

relational
  : term { $$ = $1; }
  | expr TOK_EQUAL expr { $$ = nl(EQUAL, $1, $3, $2); }
  | expr TOK_NOTEQUAL expr { $$ = nl(NOTEQUAL, $1, $3, $2); }
  | expr TOK_LT expr { $$ = nl(LT, $1, $3, $2); }
  | expr TOK_GT expr { $$ = nl(GT, $1, $3, $2); }
  | expr TOK_LE expr { $$ = nl(LE, $1, $3, $2); }
  | expr TOK_GE expr { $$ = nl(GE, $1, $3, $2); }
  ;

term
  : primary { $$ = $1; }
  | expr TOK_TIMES expr { $$ = nl(TIMES, $1, $3, $2); }
  | expr TOK_DIVIDE expr { $$ = nl(DIVIDE, $1, $3, $2); }
  | expr TOK_MOD expr { $$ = nl(MOD, $1, $3, $2); }
  | expr TOK_PLUS expr { $$ = nl(PLUS, $1, $3, $2); }
  | expr TOK_MINUS expr { $$ = nl(MINUS, $1, $3, $2); }
  | expr TOK_LSHIFT expr { $$ = nl(LSHIFT, $1, $3, $2); }
  | expr TOK_RSHIFT expr { $$ = nl(RSHIFT, $1, $3, $2); }
  | expr TOK_QUESTIONMARK expr TOK_COLON expr %prec ITE_PREC
    { $$ = nl(IFTHENELSE, nl(COLON, $1, $3, $2), $5, $2); }
  ;

primary
  : constant { $$ = $1; }
  | identifier { $$ = $1; }
  | function_call { $$ = $1; }
  | TOK_MINUS primary { $$ = nl(UMINUS, $2, nullptr, $1); }
  | TOK_LP expr TOK_RP { $$ = $2; }
  | TOK_BOOL TOK_LP relational TOK_RP { $$ = nl(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP relational TOK_RP { $$ = nl(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP relational TOK_RP { $$ = nl(NEXT, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP relational TOK_RP { $$ = nl(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP relational TOK_RP { $$ = nl(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_WSIZEOF TOK_LP relational TOK_RP { $$ = nl(WSIZEOF, $3, nullptr, $1); }
  | TOK_WTOINT TOK_LP relational TOK_RP { $$ = nl(CAST_TOINT, $3, nullptr, $1); }
  | TOK_DER TOK_LP identifier TOK_RP { $$ = nl(HRELTL_DER, $3, nullptr, $1); }
  | TOK_EXTEND TOK_LP relational TOK_COMMA relational TOK_RP { $$ = nl(EXTEND, $3, $5, $1); }
  | TOK_WRESIZE TOK_LP relational TOK_COMMA relational TOK_RP { $$ = nl(WRESIZE, $3, $5, $1); }
  | TOK_UWCONST TOK_LP relational TOK_COMMA relational TOK_RP { $$ = nl(UWCONST, $3, $5, $1); }
  | TOK_SWCONST TOK_LP relational TOK_COMMA relational TOK_RP { $$ = nl(SWCONST, $3, $5, $1); }
  | TOK_CASE case_items TOK_ESAC { $$ = case_chain($2); }
  | TOK_WAREAD TOK_LP array_argument TOK_COMMA array_argument TOK_RP
    { $$ = nl(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP array_argument TOK_COMMA array_argument TOK_COMMA array_argument TOK_RP
    { $$ = nl(WAWRITE, $3, nn(WAWRITE, $5, $7), $1); }
  | TOK_COUNT TOK_LP count_arguments TOK_RP { $$ = nl(COUNT, reverse($3), nullptr, $1); }
  ;

case_items
  : case_item { $$ = cons($1, nullptr); }
  | case_items case_item { $$ = cons($2, $1); }
  ;

case_item
  : relational TOK_COLON relational TOK_SEMI { $$ = nl(COLON, case_condition($1), $3, $2); }
  ;

constant
  : TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  | TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_NUMBER_WORD { $$ = $1; }
  | TOK_NUMBER_FRAC { $$ = $1; }
  | TOK_NUMBER_REAL { $$ = $1; }
  | TOK_NUMBER_EXP { $$ = $1; }
  ;

identifier
  : TOK_ATOM { $$ = $1; }
  | primary TOK_DOT TOK_ATOM
    {
      if (!dot_allowed($1)) { kesto_yyerror("incorrect DOT expression"); YYABORT; }
      $$ = nl(DOT, $1, $3, $2);
    }
  | identifier TOK_LB relational TOK_RB { $$ = nl(ARRAY, $1, $3, $2); }
  | identifier TOK_LB relational TOK_COLON relational TOK_RB
    { $$ = nl(BIT_SELECTION, $1, nl(COLON, $3, $5, $2), $2); }
  ;

function_call
  : identifier TOK_LP call_arguments TOK_RP
    {
      const int t = node_get_type($1);
      if (t != ATOM && t != DOT && t != SELF) { kesto_yyerror("incorrect DOT expression"); YYABORT; }
      $$ = nl(NFUNCTION, $1, $3, $2);
    }
  ;

call_arguments
  : call_argument { $$ = cons($1, nullptr); }
  | call_arguments TOK_COMMA call_argument { $$ = cons($3, $1); }
  ;

count_arguments
  : count_argument { $$ = cons($1, nullptr); }
  | count_arguments TOK_COMMA count_argument { $$ = cons($3, $1); }
  ;

call_argument : relational { CHECK($1, KESTO_K_NEXT); $$ = $1; } ;
array_argument : relational { CHECK($1, KESTO_K_NEXT | KESTO_K_DER | KESTO_K_PRED); $$ = $1; } ;
count_argument : expr { CHECK($1, KESTO_K_BOOL); $$ = $1; } ;

%%

static node_ptr case_condition(node_ptr cond)
{
  TamrixEnv_ptr env = __kesto_parser_env__;
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (!opt_backward_comp(opts) || node_get_type(cond) != NUMBER || node_get_int(cond) != 1)
    return cond;
  static bool warned = false;
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  if (!warned) {
    warned = true;
    StreamMgr_print_error(streams,
                          "\nWARNING *** Option backward_compatibility (-old) is deprecate ***\n");
    StreamMgr_print_error(streams,
                          "WARNING *** and will no longer be supported in future Tamrix versions. ***\n\n");
  }
  const char *file = get_input_file(opts);
  StreamMgr_print_error(streams, "WARNING (");
  if (file != nullptr) StreamMgr_print_error(streams, "file %s", file);
  else StreamMgr_print_error(streams, "file stdin");
  StreamMgr_print_error(streams, ", line %d) : Deprecated use of \"1\" for case condition\n",
                        node_get_lineno(cond));
  return nn(TRUE, nullptr, nullptr);
}
