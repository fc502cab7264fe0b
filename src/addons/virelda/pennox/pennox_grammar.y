/* Grammar of Pennox requirement specifications. Terms and formulas share one
   expression grammar; where comparisons, next and der may stand is checked on
   the tree (pennox_check_term) when a term is used as a formula. */
%define api.prefix {pennox_yy}
%define parse.error simple

%code requires {
#include "core/node/node.h"
}

%{
#include <climits>
#include <cstdio>
#include <vector>

#include "addons/virelda/pennox/pennoxNodes.h"
#include "addons/virelda/pennox/pennoxParserInt.h"
#include "core/node/node_errors.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parserStack.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC parser_stack_alloc
#define YYFREE parser_stack_free
#define YYREALLOC parser_stack_realloc

#define NM pennox_nodemgr()
static node_ptr nl(int t, node_ptr l, node_ptr r, int line) { return NodeMgr_new_lined_node(NM, t, l, r, line); }
static node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(NM, a, b); }
static node_ptr reverse_list(node_ptr l)
{
  node_ptr r = nullptr;
  for (; l != nullptr; l = cdr(l)) r = cons(car(l), r);
  return r;
}

// Whether a term may stand where it is (modes: 0 no next, 1 next allowed;
// 2 and 3 the same inside a comparison). Reports and returns false on the
// first offending node.
static bool pennox_check_term(node_ptr root, int root_mode)
{
  std::vector<std::pair<node_ptr, int>> todo{{root, root_mode}};
  while (!todo.empty()) {
    auto [n, mode] = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    const char *error = nullptr;
    switch (node_get_type(n)) {
      case FAILURE: case ARRAY: case TWODOTS: case FALSE: case TRUE: case SELF: case ATOM: case NUMBER:
      case DOT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
      case NUMBER_EXP: case BIT_SELECTION: case UWCONST: case SWCONST: case COUNT:
        break;
      case CASE: case COLON: case IFTHENELSE: case UNION: case SETIN: case MOD: case PLUS: case MINUS:
      case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case CONCATENATION: case EXTEND: case WAREAD:
      case WAWRITE: case WRESIZE:
        todo.push_back({cdr(n), mode});
        todo.push_back({car(n), mode});
        break;
      case UMINUS: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case WSIZEOF:
      case CAST_TOINT:
        todo.push_back({car(n), mode});
        break;
      case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
        if (mode > 1) error = "unexpected predicate operator";
        else {
          todo.push_back({cdr(n), mode + 2});
          todo.push_back({car(n), mode + 2});
        }
        break;
      case NEXT:
        if (mode != 1 && mode != 3) error = "unexpected 'next' operator";
        else todo.push_back({car(n), 2});
        break;
      case HRELTL_DER: /* der */
        if (mode != 1 && mode != 3) error = "unexpected 'der' operator";
        else todo.push_back({car(n), 2});
        break;
      default: error = "unexpected token"; break;
    }
    if (error != nullptr) {
      pennox_yyerror_lined(error, node_get_lineno(n));
      return false;
    }
  }
  return true;
}

// The formula-level operators are walked; every other node is a term used
// as a formula, checked with next allowed.
static bool pennox_check_formula(node_ptr root)
{
  std::vector<node_ptr> todo{root};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    switch (node_get_type(n)) {
      case NOT: case X: case F: case G: case Y: case O: case H:
        todo.push_back(car(n));
        break;
      case AND: case OR: case IMPLIES: case IFF: case U: case S:
        todo.push_back(cdr(n));
        todo.push_back(car(n));
        break;
      case PENNOX_FORALL: case PENNOX_EXISTS:
        todo.push_back(cdr(n));
        break;
      default:
        if (!pennox_check_term(n, 1)) return false;
        break;
    }
  }
  return true;
}

static node_ptr case_item(node_ptr cond, node_ptr value, int line)
{
  TamrixEnv_ptr env = __pennox_parser_env__;
  OptsHandler_ptr opts = (OptsHandler_ptr)TamrixEnv_get_value(env, ENV_OPTS_HANDLER);
  if (opt_backward_comp(opts) && node_get_type(cond) == NUMBER && node_get_int(cond) == 1) {
    static bool banner_shown = false;
    StreamMgr_ptr s = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
    if (!banner_shown) {
      banner_shown = true;
      StreamMgr_print_error(s, "\nWARNING *** Option backward_compatibility (-old) is deprecate ***\n");
      StreamMgr_print_error(s, "WARNING *** and will no longer be supported in future Tamrix versions. ***\n\n");
    }
    const char *file = get_input_file(opts);
    StreamMgr_print_error(s, "WARNING (");
    if (file != nullptr) StreamMgr_print_error(s, "file %s", file);
    else StreamMgr_print_error(s, "file stdin");
    StreamMgr_print_error(s, ", line %d) : Deprecated use of \"1\" for case condition\n", line);
    cond = nl(TRUE, nullptr, nullptr, line);
  }
  return nl(COLON, cond, value, line);
}

#define CHECK_TERM(n, mode) do { if (!pennox_check_term((n), (mode))) YYABORT; } while (0)
#define CHECK_FORMULA(n) do { if (!pennox_check_formula(n)) YYABORT; } while (0)
%}

%union {
  node_ptr node;
  int lineno;
}

%token <lineno> TOK_CLASS TOK_ATTRIBUTE TOK_FROZENATTRIBUTE TOK_DEFINE TOK_SCENARIO TOK_OBJECT TOK_CONSTRAINT
%token <lineno> TOK_FORALL TOK_EXISTS TOK_SUCHTHAT TOK_OFTYPE TOK_IN TOK_ARRAY TOK_OF
%token <lineno> TOK_BOOLEAN TOK_INTEGER TOK_REAL TOK_CONTINUOUS TOK_WORD TOK_SIGNED TOK_UNSIGNED
%token <lineno> TOK_BOOL TOK_WORD1 TOK_EXTEND TOK_RESIZE TOK_UWCONST TOK_SWCONST TOK_SIZEOF TOK_TOINT
%token <lineno> TOK_COUNT TOK_WAREAD TOK_WAWRITE TOK_NEXT TOK_DER
%token <lineno> TOK_OP_NEXT TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_PREC TOK_OP_ONCE TOK_OP_HISTORICAL
%token <lineno> TOK_UNTIL TOK_RELEASES TOK_SINCE TOK_TRIGGERED
%token <lineno> TOK_NOT TOK_AND TOK_OR TOK_IMPLIES TOK_IFF TOK_MOD TOK_UNION TOK_CASE TOK_ESAC
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_EQDEF TOK_COLON TOK_SEMI TOK_COMMA
%token <lineno> TOK_TWODOTS TOK_DOT TOK_EQUAL TOK_NOTEQUAL TOK_LE TOK_GE TOK_LT TOK_GT
%token <lineno> TOK_PLUS TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_LSHIFT TOK_RSHIFT
%token <lineno> TOK_START_CONSTRAINT
%token <node> TOK_TRUEEXP TOK_FALSEEXP TOK_STEP TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC
%token <node> TOK_NUMBER_REAL TOK_NUMBER_EXP TOK_ATOM

%type <node> class_list class_decl class_body class_item scenario object_section constraint_list constraint
%type <node> declarations declaration definitions definition decl_name type range enum_list enum_value
%type <node> complex_name signed_number expr basic var_ref constant binding term_list case_list case_item

%precedence TOK_SUCHTHAT
%left TOK_IMPLIES
%left TOK_IFF
%left TOK_OR
%left TOK_AND
%precedence TOK_NOT
%left TOK_UNTIL TOK_RELEASES TOK_SINCE TOK_TRIGGERED
%precedence TOK_OP_NEXT TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_PREC TOK_OP_ONCE TOK_OP_HISTORICAL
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
%precedence TOK_DOT

%start spec

%%

spec
  : class_list { pennox_parsed = nl(PENNOX_SPEC, $1, nullptr, 0); }
  | class_list scenario { pennox_parsed = nl(PENNOX_SPEC, $1, $2, 0); }
  | TOK_START_CONSTRAINT expr { CHECK_FORMULA($2); pennox_parsed = nl(PENNOX_CONSTRAINT, $2, nullptr, 0); }
  ;

scenario
  : TOK_SCENARIO object_section constraint_list { $$ = nl(PENNOX_SCENARIO, $2, $3, $1); }
  | TOK_SCENARIO constraint_list { $$ = nl(PENNOX_SCENARIO, nullptr, $2, $1); }
  | TOK_SCENARIO object_section { $$ = nl(PENNOX_SCENARIO, $2, nullptr, $1); }
  ;

object_section : TOK_OBJECT declarations { $$ = nl(PENNOX_OBJECT, $2, nullptr, $1); } ;

class_list
  : class_decl { $$ = cons($1, nullptr); }
  | class_list class_decl { $$ = cons($2, $1); }
  ;

class_decl
  : TOK_CLASS TOK_ATOM class_body { $$ = nl(PENNOX_CLASS, $2, $3, $1); }
  | TOK_CLASS TOK_ATOM { $$ = nl(PENNOX_CLASS, $2, nullptr, $1); }
  ;

class_body
  : class_item { $$ = cons($1, nullptr); }
  | class_body class_item { $$ = cons($2, $1); }
  ;

class_item
  : TOK_ATTRIBUTE declarations { $$ = nl(PENNOX_ATTRIBUTE, $2, nullptr, $1); }
  | TOK_ATTRIBUTE { $$ = nl(PENNOX_ATTRIBUTE, nullptr, nullptr, $1); }
  | TOK_FROZENATTRIBUTE declarations { $$ = nl(PENNOX_FROZENATTRIBUTE, $2, nullptr, $1); }
  | TOK_FROZENATTRIBUTE { $$ = nl(PENNOX_FROZENATTRIBUTE, nullptr, nullptr, $1); }
  | TOK_DEFINE definitions { $$ = nl(DEFINE, $2, nullptr, $1); }
  | TOK_DEFINE { $$ = nl(DEFINE, nullptr, nullptr, $1); }
  | constraint
  ;

constraint_list
  : constraint { $$ = cons($1, nullptr); }
  | constraint_list constraint { $$ = cons($2, $1); }
  ;

constraint
  : TOK_CONSTRAINT expr { CHECK_FORMULA($2); $$ = nl(PENNOX_CONSTRAINT, $2, nullptr, $1); }
  | TOK_CONSTRAINT TOK_LB TOK_NUMBER TOK_RB expr
    { CHECK_FORMULA($5); $$ = nl(PENNOX_CONSTRAINT, $5, $3, $1); }
  ;

/* Formulas, predicates and terms. */
expr
  : basic
  | TOK_STEP { $$ = $1; }
  | TOK_NOT expr { $$ = nl(NOT, $2, nullptr, $1); }
  | expr TOK_OR expr { $$ = nl(OR, $1, $3, $2); }
  | expr TOK_AND expr { $$ = nl(AND, $1, $3, $2); }
  | expr TOK_IMPLIES expr { $$ = nl(IMPLIES, $1, $3, $2); }
  | expr TOK_IFF expr { $$ = nl(IFF, $1, $3, $2); }
  | expr TOK_UNTIL expr { $$ = nl(U, $1, $3, $2); }
  | expr TOK_SINCE expr { $$ = nl(S, $1, $3, $2); }
  | expr TOK_RELEASES expr
    { $$ = nl(NOT, nl(U, nl(NOT, $1, nullptr, $2), nl(NOT, $3, nullptr, $2), $2), nullptr, $2); }
  | expr TOK_TRIGGERED expr
    { $$ = nl(NOT, nl(S, nl(NOT, $1, nullptr, $2), nl(NOT, $3, nullptr, $2), $2), nullptr, $2); }
  | TOK_OP_NEXT expr { $$ = nl(X, $2, nullptr, $1); }
  | TOK_OP_FUTURE expr { $$ = nl(F, $2, nullptr, $1); }
  | TOK_OP_GLOBAL expr { $$ = nl(G, $2, nullptr, $1); }
  | TOK_OP_PREC expr { $$ = nl(Y, $2, nullptr, $1); }
  | TOK_OP_ONCE expr { $$ = nl(O, $2, nullptr, $1); }
  | TOK_OP_HISTORICAL expr { $$ = nl(H, $2, nullptr, $1); }
  | TOK_FORALL binding TOK_LP expr TOK_RP { $$ = nl(PENNOX_FORALL, $2, $4, $1); }
  | TOK_EXISTS binding TOK_LP expr TOK_RP { $$ = nl(PENNOX_EXISTS, $2, $4, $1); }
  | TOK_EXISTS binding TOK_SUCHTHAT expr %prec TOK_SUCHTHAT { $$ = nl(PENNOX_EXISTS, $2, $4, $1); }
  | expr TOK_EQUAL expr { $$ = nl(EQUAL, $1, $3, $2); }
  | expr TOK_NOTEQUAL expr { $$ = nl(NOTEQUAL, $1, $3, $2); }
  | expr TOK_LT expr { $$ = nl(LT, $1, $3, $2); }
  | expr TOK_GT expr { $$ = nl(GT, $1, $3, $2); }
  | expr TOK_LE expr { $$ = nl(LE, $1, $3, $2); }
  | expr TOK_GE expr { $$ = nl(GE, $1, $3, $2); }
  | expr TOK_TIMES expr { $$ = nl(TIMES, $1, $3, $2); }
  | expr TOK_DIVIDE expr { $$ = nl(DIVIDE, $1, $3, $2); }
  | expr TOK_MOD expr { $$ = nl(MOD, $1, $3, $2); }
  | expr TOK_PLUS expr { $$ = nl(PLUS, $1, $3, $2); }
  | expr TOK_MINUS expr { $$ = nl(MINUS, $1, $3, $2); }
  | expr TOK_LSHIFT expr { $$ = nl(LSHIFT, $1, $3, $2); }
  | expr TOK_RSHIFT expr { $$ = nl(RSHIFT, $1, $3, $2); }
  ;

binding
  : TOK_ATOM TOK_IN var_ref { $$ = nl(PENNOX_IN, $1, $3, $2); }
  | TOK_ATOM TOK_IN range { $$ = nl(PENNOX_IN, $1, $3, $2); }
  | TOK_ATOM TOK_OFTYPE TOK_ATOM { $$ = nl(PENNOX_OF_TYPE, $1, $3, $2); }
  ;

basic
  : constant
  | var_ref
  | TOK_MINUS basic { $$ = nl(UMINUS, $2, nullptr, $1); }
  | TOK_LP expr TOK_RP { $$ = $2; }
  | TOK_BOOL TOK_LP expr TOK_RP { $$ = nl(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP expr TOK_RP { $$ = nl(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP expr TOK_RP { $$ = nl(NEXT, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP expr TOK_RP { $$ = nl(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP expr TOK_RP { $$ = nl(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_DER TOK_LP var_ref TOK_RP { $$ = nl(HRELTL_DER, $3, nullptr, $1); }
  | TOK_EXTEND TOK_LP expr TOK_COMMA expr TOK_RP { $$ = nl(EXTEND, $3, $5, $1); }
  | TOK_RESIZE TOK_LP expr TOK_COMMA expr TOK_RP { $$ = nl(WRESIZE, $3, $5, $1); }
  | TOK_CASE case_list TOK_ESAC { $$ = $2; }
  | TOK_WAREAD TOK_LP expr TOK_COMMA expr TOK_RP
    { CHECK_TERM($3, 0); CHECK_TERM($5, 0); $$ = nl(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP expr TOK_COMMA expr TOK_COMMA expr TOK_RP
    {
      CHECK_TERM($3, 0); CHECK_TERM($5, 0); CHECK_TERM($7, 0);
      $$ = nl(WAWRITE, $3, nl(WAWRITE, $5, $7, $1), $1);
    }
  | TOK_COUNT TOK_LP term_list TOK_RP { $$ = nl(COUNT, $3, nullptr, $1); }
  ;

constant
  : TOK_FALSEEXP
  | TOK_TRUEEXP
  | TOK_UWCONST TOK_LP expr TOK_COMMA expr TOK_RP { CHECK_TERM($3, 0); $$ = nl(UWCONST, $3, $5, $1); }
  | TOK_SWCONST TOK_LP expr TOK_COMMA expr TOK_RP { CHECK_TERM($3, 0); $$ = nl(SWCONST, $3, $5, $1); }
  | TOK_SIZEOF TOK_LP expr TOK_RP { CHECK_TERM($3, 1); $$ = nl(WSIZEOF, $3, nullptr, $1); }
  | TOK_TOINT TOK_LP expr TOK_RP { CHECK_TERM($3, 1); $$ = nl(CAST_TOINT, $3, nullptr, $1); }
  | TOK_NUMBER
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_NUMBER_WORD
  | TOK_NUMBER_FRAC { pennox_yyerror("fractional constants are not supported."); YYABORT; }
  | TOK_NUMBER_EXP { pennox_yyerror("exponential constants are not supported."); YYABORT; }
  | TOK_NUMBER_REAL { pennox_yyerror("real constants are not supported."); YYABORT; }
  ;

var_ref
  : TOK_ATOM
  | basic TOK_DOT TOK_ATOM
    {
      const int t = node_get_type($1);
      if (t != ATOM && t != DOT && t != ARRAY && t != SELF && t != NUMBER) {
        pennox_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = nl(DOT, $1, $3, $2);
    }
  | var_ref TOK_LB expr TOK_RB { $$ = nl(ARRAY, $1, $3, $2); }
  | var_ref TOK_LB expr TOK_COLON expr TOK_RB
    { $$ = nl(BIT_SELECTION, $1, nl(COLON, $3, $5, $4), $2); }
  ;

term_list
  : basic { $$ = cons($1, nullptr); }
  | basic TOK_COMMA term_list { $$ = cons($1, $3); }
  ;

case_list
  : case_item
    {
      $$ = nl(CASE, $1, ErrorMgr_failure_make(pennox_errmgr(), "case conditions are not exhaustive",
                                              FAILURE_CASE_NOT_EXHAUSTIVE, pennox_yylineno),
              node_get_lineno($1));
    }
  | case_item case_list { $$ = nl(CASE, $1, $2, node_get_lineno($1)); }
  ;

case_item : expr TOK_COLON expr TOK_SEMI { $$ = case_item($1, $3, $2); } ;

declarations
  : declaration { $$ = cons($1, nullptr); }
  | declarations declaration { $$ = cons($2, $1); }
  ;

declaration : decl_name TOK_COLON type TOK_SEMI { $$ = nl(COLON, $1, $3, $2); } ;

definitions
  : definition { $$ = cons($1, nullptr); }
  | definitions definition { $$ = cons($2, $1); }
  ;

definition : decl_name TOK_EQDEF expr TOK_SEMI { $$ = nl(EQDEF, $1, $3, $2); } ;

decl_name
  : TOK_ATOM
  | decl_name TOK_DOT TOK_ATOM { $$ = nl(DOT, $1, $3, $2); }
  | decl_name TOK_DOT TOK_NUMBER { $$ = nl(DOT, $1, $3, $2); }
  | decl_name TOK_LB signed_number TOK_RB { $$ = nl(ARRAY, $1, $3, $2); }
  ;

type
  : TOK_BOOLEAN { $$ = nl(BOOLEAN, nullptr, nullptr, $1); }
  | TOK_INTEGER { $$ = nl(INTEGER, nullptr, nullptr, $1); }
  | TOK_REAL { $$ = nl(REAL, nullptr, nullptr, $1); }
  | TOK_CONTINUOUS { $$ = nl(CONTINUOUS, nullptr, nullptr, $1); }
  | TOK_WORD TOK_LB basic TOK_RB { $$ = nl(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB basic TOK_RB { $$ = nl(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB basic TOK_RB { $$ = nl(SIGNED_WORD, $4, nullptr, $1); }
  | range
  | TOK_LCB enum_list TOK_RCB { $$ = nl(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB basic TOK_RB TOK_OF TOK_WORD TOK_LB basic TOK_RB
    { $$ = nl(WORDARRAY, $4, $9, $1); }
  | TOK_ARRAY range TOK_OF type { $$ = nl(ARRAY, $2, $4, $1); }
  | TOK_ATOM
  ;

range
  : expr TOK_TWODOTS expr { $$ = nl(TWODOTS, $1, $3, $2); }
  | expr TOK_TWODOTS TOK_TIMES { $$ = nl(TWODOTS, $1, nl(PENNOX_STAR, nullptr, nullptr, $3), $2); }
  ;

enum_list
  : enum_value { $$ = cons(NodeMgr_find_node(NM, node_get_type($1), car($1), cdr($1)), nullptr); }
  | enum_list TOK_COMMA enum_value
    { $$ = cons(NodeMgr_find_node(NM, node_get_type($3), car($3), cdr($3)), $1); }
  ;

enum_value
  : complex_name
  | signed_number
  | TOK_FALSEEXP
  | TOK_TRUEEXP
  ;

complex_name
  : TOK_ATOM
  | complex_name TOK_DOT TOK_ATOM { $$ = nl(DOT, $1, $3, $2); }
  ;

signed_number
  : TOK_NUMBER
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = nl(NUMBER, NODE_FROM_INT(-node_get_int($2)), nullptr, $1); }
  ;

%%
