/* Model grammar: models, commands and expressions of the SMV language,
   built into parse trees of private nodes. */
%define api.prefix {tamrix_yy}
%define parse.error simple

%code requires {
#include "core/node/node.h"
}

%{
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/node_contexts.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/parser/parserInt.h"
#include "core/parser/psl/pslExpr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/big_stack.h"
#include "core/utils/ustring.h"

#include "core/parser/parserStack.h"
#include "core/node/node_errors.h"

#define YYINITDEPTH 200
// The grown stacks are tracked so that a parse left by an error releases them.
#define YYMALLOC parser_stack_alloc
#define YYFREE parser_stack_free
// Deep right-recursive lists (case clauses, array items) need a deep stack.
#define YYMAXDEPTH 4000000

#define ENV __tamrix_parser_env__
#define NM parser_nodemgr()

static node_ptr nn(int t, node_ptr l, node_ptr r) { return NodeMgr_new_node(NM, t, l, r); }
static node_ptr nl(int t, node_ptr l, node_ptr r, int line)
{
  return NodeMgr_new_lined_node(NM, t, l, r, line);
}
static node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(NM, a, b); }
static node_ptr shared(node_ptr n)
{
  node_ptr s = NodeMgr_find_atom(NM, n);
  NodeMgr_free_node(NM, n);
  return s;
}

enum ExpMode { MODE_SIMPLE, MODE_NEXT, MODE_CTL, MODE_LTL };
static bool isCorrectExp(node_ptr exp, int mode);
static node_ptr node2maincontext(node_ptr node);
static node_ptr tamrix_make_pred(node_ptr expr, node_ptr name, node_ptr number, int line);
static bool is_lax(void);
static node_ptr case_one(node_ptr cond_colon);
static bool depth_within_bound(node_ptr e, int line);

#define CHECK(e, mode) do { if (!isCorrectExp((e), (mode))) YYERROR; } while (0)
// Every declaration, property and command is measured once, when it is
// complete, before anything walks it: deeper nesting is refused.
#define DEPTH(e, line) do { if (!depth_within_bound((e), (line))) YYERROR; } while (0)
%}

%union {
  node_ptr node;
  int lineno;
}

%token <lineno> TOK_MODULE TOK_PROCESS TOK_DEFINE TOK_ARRAY_DEFINE TOK_VAR
%token <lineno> TOK_FUNCTION TOK_FROZENVAR TOK_IVAR TOK_INIT TOK_TRANS TOK_INVAR
%token <lineno> TOK_SPEC TOK_CTLSPEC TOK_LTLSPEC TOK_PSLSPEC TOK_COMPUTE
%token <lineno> TOK_INVARSPEC TOK_NAME TOK_CONSTRAINT TOK_CONSTANTS TOK_INCONTEXT
%token <lineno> TOK_FAIRNESS TOK_JUSTICE TOK_COMPASSION TOK_ISA TOK_ASSIGN
%token <lineno> TOK_PRED TOK_PREDSLIST TOK_MIRROR TOK_DEFINE_PROPERTY
%token <lineno> TOK_INPUTS_TYPE TOK_SIMPWFF TOK_NEXTWFF TOK_CTLWFF TOK_LTLWFF
%token <lineno> TOK_COMPWFF TOK_COMPID TOK_ARRAY TOK_OF TOK_BOOLEAN TOK_INTEGER
%token <lineno> TOK_REAL TOK_WORD TOK_SIGNED TOK_UNSIGNED TOK_BOOL TOK_WORD1
%token <lineno> TOK_EXTEND TOK_UWCONST TOK_SWCONST TOK_WRESIZE TOK_WSIZEOF
%token <lineno> TOK_WTOINT TOK_COUNT TOK_FLOOR TOK_WAREAD TOK_WAWRITE
%token <lineno> TOK_CONSTARRAY TOK_TYPEOF TOK_NEXT TOK_SMALLINIT TOK_SELF
%token <lineno> TOK_CASE TOK_ESAC TOK_UNION TOK_SETIN TOK_MOD TOK_XOR TOK_XNOR
%token <lineno> TOK_EX TOK_AX TOK_EF TOK_AF TOK_EG TOK_AG TOK_EE TOK_AA
%token <lineno> TOK_UNTIL TOK_BUNTIL TOK_EBF TOK_ABF TOK_EBG TOK_ABG TOK_MMIN
%token <lineno> TOK_MMAX TOK_OP_NEXT TOK_OP_PREC TOK_OP_NOTPRECNOT TOK_OP_GLOBAL
%token <lineno> TOK_OP_HISTORICAL TOK_OP_FUTURE TOK_OP_ONCE TOK_SINCE
%token <lineno> TOK_RELEASES TOK_TRIGGERED
%token <lineno> TOK_INITIALLY_OCCURS TOK_INITIALLY_HOLDS TOK_INITIALLY_OCCURS_AFTER
%token <lineno> TOK_INITIALLY_HOLDS_AFTER TOK_ALWAYS_OCCURS_AFTER
%token <lineno> TOK_ALWAYS_HOLDS_AFTER TOK_DELAY_EVENT
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_EQDEF TOK_PLUS
%token <lineno> TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_LSHIFT TOK_RSHIFT TOK_LROTATE
%token <lineno> TOK_RROTATE TOK_EQUAL TOK_NOTEQUAL TOK_LE TOK_GE TOK_LT TOK_GT
%token <lineno> TOK_TWODOTS TOK_DOT TOK_IMPLIES TOK_IFF TOK_OR TOK_AND TOK_NOT
%token <lineno> TOK_QUESTIONMARK TOK_COMMA TOK_COLON TOK_SEMI TOK_CONCATENATION
%token <node> TOK_FALSEEXP TOK_TRUEEXP TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC
%token <node> TOK_NUMBER_REAL TOK_NUMBER_EXP TOK_ATOM

%type <node> begin module_list module module_head param_list declarations
%type <node> declaration var_section var_decls var_decl ivar_decls ivar_decl
%type <node> frozen_decls fun_decls fun_decl fun_type arg_types decl_id var_id
%type <node> simple_type var_type module_type value_list enum_value complex_atom
%type <node> bound define_list define mdefine_list array_define expr_items
%type <node> array_items assign_list single_assign constant_names predicate
%type <node> property_pattern pattern_delay
%type <node> integer_constant signed_integer integer_range constant_term
%type <node> basic_term call_term concat_term product_term sum_term shift_term
%type <node> set_term set_list union_term in_term relation_term ctl_term ltl_term
%type <node> ctl_prefix ctl_negation ltl_prefix ltl_negation
%type <node> ltl_binary and_term or_term ite_term iff_term expression
%type <node> b_basic b_concat b_product b_sum b_shift
%type <node> ctl_and ctl_or ctl_iff ctl_implies
%type <node> case_clauses case_element arg_list count_args
%type <node> simple_expression next_expression ctl_expression ltl_expression
%type <node> compute_expression context_path
%type <node> invar_body ctl_body ltl_body compute_body simple_body
%type <node> property_section command_input command_form predicate_list
%type <node> opt_pred_list_item

%expect 14
%start begin

%%

begin
  : { if (parse_mode_flag != 0) { tamrix_yyerror("unexpected MODULE definition encountered during parsing"); YYABORT; } }
    module_list { parsed_tree = $2; }
  | { if (parse_mode_flag != 1) { tamrix_yyerror("unexpected command encountered during parsing"); YYABORT; } }
    command_input { parsed_tree = $2; }
  | { if (parse_mode_flag != 2) { tamrix_yyerror("unexpected expression encountered during parsing"); YYABORT; } }
    ltl_expression { DEPTH($2, tamrix_yylineno); parsed_tree = $2; }
  ;

/* ---- Modules and declarations ---- */

module_list
  : module { $$ = cons($1, nullptr); }
  | module_list module { $$ = cons($2, $1); }
  ;

module
  : TOK_MODULE module_head declarations { $$ = nl(MODULE, $2, $3, $1); }
  ;

module_head
  : TOK_ATOM { $$ = nn(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP TOK_RP { $$ = nn(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP param_list TOK_RP { $$ = nn(MODTYPE, $1, $3); }
  ;

param_list
  : TOK_ATOM { $$ = cons(shared($1), nullptr); }
  | param_list TOK_COMMA TOK_ATOM { $$ = cons(shared($3), $1); }
  ;

declarations
  : %empty { $$ = nullptr; }
  | declarations declaration { $$ = cons($2, $1); }
  | declarations error { if (!is_lax()) YYABORT; $$ = $1; }
  ;

declaration
  : TOK_ISA TOK_ATOM { $$ = nn(ISA, $2, nullptr); }
  | var_section
  | TOK_ASSIGN assign_list { $$ = nl(ASSIGN, $2, nullptr, $1); }
  | TOK_INIT simple_expression opt_semi { DEPTH($2, $1); $$ = nl(INIT, $2, nullptr, $1); }
  | TOK_INVAR simple_expression opt_semi { DEPTH($2, $1); $$ = nl(INVAR, $2, nullptr, $1); }
  | TOK_TRANS next_expression opt_semi { DEPTH($2, $1); $$ = nl(TRANS, $2, nullptr, $1); }
  | TOK_DEFINE define_list { $$ = nl(DEFINE, $2, nullptr, $1); }
  | TOK_ARRAY_DEFINE mdefine_list { $$ = nl(DEFINE, $2, nullptr, $1); }
  | TOK_FAIRNESS simple_expression opt_semi { DEPTH($2, $1); $$ = nl(JUSTICE, $2, nullptr, $1); }
  | TOK_JUSTICE simple_expression opt_semi { DEPTH($2, $1); $$ = nl(JUSTICE, $2, nullptr, $1); }
  | TOK_COMPASSION TOK_LP simple_expression TOK_COMMA simple_expression TOK_RP opt_semi
      { DEPTH($3, $1); DEPTH($5, $1); $$ = nl(COMPASSION, cons($3, $5), nullptr, $1); }
  | property_section
  | TOK_CONSTANTS constant_names TOK_SEMI { $$ = nl(CONSTANTS, $2, nullptr, $1); }
  | predicate
  | TOK_MIRROR decl_id opt_semi { DEPTH($2, $1); $$ = nl(MIRROR, $2, nullptr, $1); }
  | TOK_DEFINE_PROPERTY var_id TOK_EQDEF property_pattern opt_semi
      { DEPTH($2, $1); DEPTH($4, $1); $$ = nn(DEFINE_PROPERTY, $4, $2); }
  ;

opt_semi : %empty | TOK_SEMI ;

var_section
  : TOK_VAR { $$ = nl(VAR, nullptr, nullptr, $1); }
  | TOK_VAR var_decls { $$ = nl(VAR, $2, nullptr, $1); }
  | TOK_FROZENVAR { $$ = nl(FROZENVAR, nullptr, nullptr, $1); }
  | TOK_FROZENVAR frozen_decls { $$ = nl(FROZENVAR, $2, nullptr, $1); }
  | TOK_IVAR { $$ = nl(IVAR, nullptr, nullptr, $1); }
  | TOK_IVAR ivar_decls { $$ = nl(IVAR, $2, nullptr, $1); }
  | TOK_FUNCTION { $$ = nl(FUN, nullptr, nullptr, $1); }
  | TOK_FUNCTION fun_decls { $$ = nl(FUN, $2, nullptr, $1); }
  ;

var_decls
  : var_decl { $$ = cons($1, nullptr); }
  | var_decls var_decl { $$ = cons($2, $1); }
  | var_decls error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
frozen_decls
  : ivar_decl { $$ = cons($1, nullptr); }
  | frozen_decls ivar_decl { $$ = cons($2, $1); }
  | frozen_decls error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
ivar_decls
  : ivar_decl { $$ = cons($1, nullptr); }
  | ivar_decls ivar_decl { $$ = cons($2, $1); }
  | ivar_decls error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
fun_decls
  : fun_decl { $$ = cons($1, nullptr); }
  | fun_decls fun_decl { $$ = cons($2, $1); }
  | fun_decls error { if (!is_lax()) YYABORT; $$ = $1; }
  ;

var_decl : decl_id TOK_COLON var_type TOK_SEMI { $$ = nl(COLON, $1, $3, $2); DEPTH($$, $2); } ;
ivar_decl : decl_id TOK_COLON simple_type TOK_SEMI { $$ = nl(COLON, $1, $3, $2); DEPTH($$, $2); } ;
fun_decl : decl_id TOK_COLON fun_type TOK_SEMI { $$ = nl(COLON, $1, $3, $2); DEPTH($$, $2); } ;
fun_type : arg_types TOK_IMPLIES simple_type { $$ = nl(NFUNCTION_TYPE, $1, $3, $2); } ;
arg_types
  : simple_type { $$ = cons($1, nullptr); }
  | arg_types TOK_TIMES simple_type { $$ = cons($3, $1); }
  ;

decl_id
  : TOK_ATOM
  | decl_id TOK_DOT TOK_ATOM { $$ = nn(DOT, $1, $3); }
  | decl_id TOK_DOT TOK_NUMBER { $$ = nn(DOT, $1, $3); }
  | decl_id TOK_LB TOK_NUMBER TOK_RB { $$ = nn(ARRAY, $1, $3); }
  | decl_id TOK_LB TOK_MINUS TOK_NUMBER TOK_RB
      { $$ = nn(ARRAY, $1, nl(NUMBER, NODE_FROM_INT(-node_get_int($4)), nullptr, $3)); }
  ;

var_id
  : TOK_ATOM
  | TOK_SELF { $$ = nn(SELF, nullptr, nullptr); }
  | var_id TOK_DOT TOK_ATOM { $$ = nn(DOT, $1, $3); }
  | var_id TOK_DOT TOK_NUMBER { $$ = nn(DOT, $1, $3); }
  | var_id TOK_LB simple_expression TOK_RB { $$ = nn(ARRAY, $1, $3); }
  ;

simple_type
  : TOK_BOOLEAN { $$ = nn(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER { $$ = nn(INTEGER, nullptr, nullptr); }
  | TOK_REAL { $$ = nn(REAL, nullptr, nullptr); }
  | TOK_WORD TOK_LB simple_expression TOK_RB { $$ = nl(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expression TOK_RB { $$ = nl(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expression TOK_RB { $$ = nl(SIGNED_WORD, $4, nullptr, $1); }
  | bound TOK_TWODOTS bound { $$ = nl(TWODOTS, $1, $3, $2); }
  | TOK_LCB value_list TOK_RCB { $$ = nl(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB simple_expression TOK_RB TOK_OF simple_type
      { $$ = nl(WORDARRAY_TYPE, $4, $7, $1); }
  | TOK_ARRAY bound TOK_TWODOTS bound TOK_OF simple_type
      { $$ = nl(ARRAY_TYPE, nl(TWODOTS, $2, $4, $3), $6, $1); }
  | TOK_ARRAY TOK_INTEGER TOK_OF simple_type { $$ = nl(INTARRAY_TYPE, $4, nullptr, $1); }
  ;

var_type
  : simple_type
  | module_type
  | TOK_PROCESS module_type { $$ = nl(PROCESS, $2, nullptr, $1); }
  | TOK_ARRAY bound TOK_TWODOTS bound TOK_OF module_type
      { tamrix_yyerror_lined("array of modules is no supported", $1); YYERROR; }
  ;

module_type
  : TOK_ATOM { $$ = nn(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP TOK_RP { $$ = nn(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP arg_list TOK_RP { $$ = nl(MODTYPE, $1, $3, node_get_lineno($1)); }
  ;

value_list
  : enum_value { $$ = cons(shared($1), nullptr); }
  | value_list TOK_COMMA enum_value { $$ = cons(shared($3), $1); }
  ;

enum_value : complex_atom | signed_integer | TOK_FALSEEXP | TOK_TRUEEXP ;

complex_atom
  : TOK_ATOM
  | complex_atom TOK_DOT TOK_ATOM { $$ = nl(DOT, $1, $3, $2); }
  ;

bound : b_shift ;

define_list
  : %empty { $$ = nullptr; }
  | define_list define { $$ = cons($2, $1); }
  | define_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;

define
  : decl_id TOK_EQDEF next_expression TOK_SEMI { $$ = nl(EQDEF, $1, $3, $2); DEPTH($$, $2); }
  | decl_id TOK_EQDEF array_define TOK_SEMI { $$ = nl(EQDEF, $1, $3, $2); DEPTH($$, $2); }
  ;

mdefine_list
  : %empty { $$ = nullptr; }
  | mdefine_list decl_id TOK_EQDEF array_define TOK_SEMI
      { node_ptr d = nl(EQDEF, $2, $4, $3); DEPTH(d, $3); $$ = cons(d, $1); }
  | mdefine_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;

array_define
  : TOK_LB expr_items TOK_RB { $$ = nl(ARRAY_DEF, $2, nullptr, $1); }
  | TOK_LB array_items TOK_RB { $$ = nl(ARRAY_DEF, $2, nullptr, $1); }
  ;

expr_items
  : next_expression { $$ = cons($1, nullptr); }
  | next_expression TOK_COMMA expr_items { $$ = cons($1, $3); }
  ;

array_items
  : array_define { $$ = cons($1, nullptr); }
  | array_define TOK_COMMA array_items { $$ = cons($1, $3); }
  ;

assign_list
  : %empty { $$ = nullptr; }
  | assign_list single_assign { $$ = nn(AND, $1, $2); }
  | assign_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;

single_assign
  : var_id TOK_EQDEF simple_expression TOK_SEMI { $$ = nl(EQDEF, $1, $3, $2); DEPTH($$, $2); }
  | TOK_SMALLINIT TOK_LP var_id TOK_RP TOK_EQDEF simple_expression TOK_SEMI
      { $$ = nl(EQDEF, nl(SMALLINIT, $3, nullptr, $1), $6, $5); DEPTH($$, $5); }
  | TOK_NEXT TOK_LP var_id TOK_RP TOK_EQDEF next_expression TOK_SEMI
      { $$ = nl(EQDEF, nl(NEXT, $3, nullptr, $1), $6, $5); DEPTH($$, $5); }
  ;

constant_names
  : %empty { $$ = nullptr; }
  | complex_atom { DEPTH($1, tamrix_yylineno); $$ = cons($1, nullptr); }
  | constant_names TOK_COMMA complex_atom { DEPTH($3, $2); $$ = cons($3, $1); }
  ;

predicate
  : TOK_PRED simple_expression opt_semi { DEPTH($2, $1); $$ = tamrix_make_pred($2, nullptr, nullptr, $1); }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB simple_expression opt_semi
      { DEPTH($5, $1); $$ = tamrix_make_pred($5, nullptr, $3, $1); }
  | TOK_PRED TOK_LT var_id TOK_GT TOK_EQDEF simple_expression opt_semi
      { DEPTH($3, $1); DEPTH($6, $1); $$ = tamrix_make_pred($6, $3, nullptr, $1); }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB TOK_LT var_id TOK_GT TOK_EQDEF simple_expression opt_semi
      { DEPTH($6, $1); DEPTH($9, $1); $$ = tamrix_make_pred($9, $6, $3, $1); }
  ;

property_pattern
  : TOK_INITIALLY_HOLDS TOK_LP next_expression TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP
      { $$ = nl(INITIALLY_HOLDS, $3, cons($5, $7), $1); }
  | TOK_INITIALLY_OCCURS TOK_LP next_expression TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP
      { $$ = nl(INITIALLY_OCCURS, $3, cons($5, $7), $1); }
  | TOK_INITIALLY_HOLDS_AFTER TOK_LP next_expression TOK_COMMA next_expression TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP
      { $$ = nl(INITIALLY_HOLDS_AFTER, cons($3, $5), cons($7, $9), $1); }
  | TOK_INITIALLY_OCCURS_AFTER TOK_LP next_expression TOK_COMMA next_expression TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP
      { $$ = nl(INITIALLY_OCCURS_AFTER, cons($3, $5), cons($7, $9), $1); }
  | TOK_ALWAYS_HOLDS_AFTER TOK_LP next_expression TOK_COMMA next_expression TOK_COMMA pattern_delay TOK_COMMA pattern_delay TOK_RP
      { $$ = nl(ALWAYS_HOLDS_AFTER, cons($3, $5), cons($7, $9), $1); }
  | TOK_ALWAYS_OCCURS_AFTER TOK_LP next_expression TOK_COMMA next_expression TOK_COMMA pattern_delay TOK_COMMA pattern_delay TOK_RP
      { $$ = nl(ALWAYS_OCCURS_AFTER, cons($3, $5), cons($7, $9), $1); }
  ;

pattern_delay
  : TOK_DELAY_EVENT TOK_LP next_expression TOK_COMMA TOK_NUMBER TOK_RP
      { $$ = nl(DELAY_EVENT, $3, $5, $1); }
  | next_expression
  ;

/* ---- Expressions ---- */

integer_constant : TOK_NUMBER | TOK_PLUS TOK_NUMBER { $$ = $2; } ;

signed_integer
  : TOK_NUMBER
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = $2; setcar($$, NODE_FROM_INT(-node_get_int($2))); }
  ;

integer_range : signed_integer TOK_TWODOTS signed_integer { $$ = nl(TWODOTS, $1, $3, $2); } ;

constant_term
  : TOK_FALSEEXP | TOK_TRUEEXP | integer_constant | TOK_NUMBER_WORD | TOK_NUMBER_FRAC
  | TOK_NUMBER_REAL | TOK_NUMBER_EXP
  | TOK_UWCONST TOK_LP simple_expression TOK_COMMA shift_term TOK_RP { $$ = nl(UWCONST, $3, $5, $1); }
  | TOK_SWCONST TOK_LP simple_expression TOK_COMMA shift_term TOK_RP { $$ = nl(SWCONST, $3, $5, $1); }
  | TOK_WSIZEOF TOK_LP next_expression TOK_RP { $$ = nl(WSIZEOF, $3, nullptr, $1); }
  | TOK_WTOINT TOK_LP next_expression TOK_RP { $$ = nl(CAST_TOINT, $3, nullptr, $1); }
  ;

basic_term
  : constant_term
  | TOK_ATOM
  | TOK_SELF { $$ = nn(SELF, nullptr, nullptr); }
  | TOK_MINUS basic_term { $$ = nl(UMINUS, $2, nullptr, $1); }
  | TOK_NOT basic_term { $$ = nl(NOT, $2, nullptr, $1); }
  | basic_term TOK_DOT TOK_ATOM
      { int t = node_get_type($1);
        if (t != ARRAY && t != SELF && t != ATOM && t != DOT) {
          tamrix_yyerror_lined("incorrect DOT expression", $2); YYERROR; }
        $$ = nl(DOT, $1, $3, $2); }
  | basic_term TOK_DOT TOK_NUMBER
      { int t = node_get_type($1);
        if (t != ARRAY && t != SELF && t != ATOM && t != DOT) {
          tamrix_yyerror_lined("incorrect DOT expression", $2); YYERROR; }
        $$ = nl(DOT, $1, $3, $2); }
  | basic_term TOK_LB next_expression TOK_RB { $$ = nl(ARRAY, $1, $3, $2); }
  | basic_term TOK_LB simple_expression TOK_COLON simple_expression TOK_RB
      { $$ = nl(BIT_SELECTION, $1, nl(COLON, $3, $5, $4), $2); }
  | TOK_LP expression TOK_RP { $$ = $2; }
  | TOK_FLOOR TOK_LP expression TOK_RP { $$ = nl(FLOOR, $3, nullptr, $1); }
  | TOK_BOOL TOK_LP expression TOK_RP { $$ = nl(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP expression TOK_RP { $$ = nl(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP expression TOK_RP { $$ = nl(NEXT, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP expression TOK_RP { $$ = nl(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP expression TOK_RP { $$ = nl(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_EXTEND TOK_LP expression TOK_COMMA expression TOK_RP { $$ = nl(EXTEND, $3, $5, $1); }
  | TOK_WRESIZE TOK_LP expression TOK_COMMA expression TOK_RP { $$ = nl(WRESIZE, $3, $5, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expression TOK_RB TOK_LP expression TOK_RP
      { $$ = nl(CAST_TO_UNSIGNED_WORD, $7, $4, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expression TOK_RB TOK_LP expression TOK_RP
      { $$ = nl(CAST_SIGNED, nl(CAST_TO_UNSIGNED_WORD, $7, $4, $1), nullptr, $1); }
  | TOK_CASE case_clauses TOK_ESAC { $$ = $2; }
  | TOK_WAREAD TOK_LP expression TOK_COMMA expression TOK_RP { $$ = nl(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP expression TOK_COMMA expression TOK_COMMA expression TOK_RP
      { $$ = nl(WAWRITE, $3, nn(WAWRITE, $5, $7), $2); }
  | TOK_CONSTARRAY TOK_LP TOK_TYPEOF TOK_LP var_id TOK_RP TOK_COMMA expression TOK_RP
      { $$ = nl(CONSTARRAY, nn(TYPEOF, $5, nullptr), $8, $1); }
  | TOK_COUNT TOK_LP count_args TOK_RP { $$ = nl(COUNT, $3, nullptr, $2); }
  ;

count_args
  : expression { $$ = cons($1, nullptr); }
  | expression TOK_COMMA count_args { $$ = cons($1, $3); }
  ;

case_clauses
  : case_element { $$ = case_one($1); }
  | case_element case_clauses { $$ = nn(CASE, $1, $2); }
  ;

case_element
  : expression TOK_COLON expression TOK_SEMI
      {
        node_ptr cond = $1;
        OptsHandler_ptr opts = (OptsHandler_ptr)TamrixEnv_get_value(ENV, ENV_OPTS_HANDLER);
        if (opt_backward_comp(opts) && node_get_type(cond) == NUMBER && node_get_int(cond) == 1) {
          static bool banner_shown = false;
          StreamMgr_ptr s = (StreamMgr_ptr)TamrixEnv_get_value(ENV, ENV_STREAM_MANAGER);
          if (!banner_shown) {
            banner_shown = true;
            StreamMgr_print_error(s, "\nWARNING *** Option backward_compatibility (-old) is deprecate ***\n");
            StreamMgr_print_error(s, "WARNING *** and will no longer be supported in future Tamrix versions. ***\n\n");
          }
          const char *file = get_input_file(opts);
          StreamMgr_print_error(s, "WARNING (");
          if (file != nullptr) StreamMgr_print_error(s, "file %s", file);
          else StreamMgr_print_error(s, "file stdin");
          StreamMgr_print_error(s, ", line %d) : Deprecated use of \"1\" for case condition\n", $2);
          cond = nn(TRUE, nullptr, nullptr);
        }
        $$ = nl(COLON, cond, $3, $2);
      }
  ;

call_term
  : basic_term
  | call_term TOK_LP arg_list TOK_RP
      { int t = node_get_type($1);
        if (t != SELF && t != ATOM && t != DOT) {
          tamrix_yyerror_lined("incorrect DOT expression", $2); YYERROR; }
        $$ = nl(NFUNCTION, $1, $3, $2); }
  ;

arg_list
  : next_expression { $$ = cons($1, nullptr); }
  | arg_list TOK_COMMA next_expression { $$ = cons($3, $1); }
  ;

concat_term : call_term | concat_term TOK_CONCATENATION call_term { $$ = nl(CONCATENATION, $1, $3, $2); } ;
product_term
  : concat_term
  | product_term TOK_TIMES concat_term { $$ = nl(TIMES, $1, $3, $2); }
  | product_term TOK_DIVIDE concat_term { $$ = nl(DIVIDE, $1, $3, $2); }
  | product_term TOK_MOD concat_term { $$ = nl(MOD, $1, $3, $2); }
  ;
sum_term
  : product_term
  | sum_term TOK_PLUS product_term { $$ = nl(PLUS, $1, $3, $2); }
  | sum_term TOK_MINUS product_term { $$ = nl(MINUS, $1, $3, $2); }
  ;
shift_term
  : sum_term
  | shift_term TOK_LSHIFT sum_term { $$ = nl(LSHIFT, $1, $3, $2); }
  | shift_term TOK_RSHIFT sum_term { $$ = nl(RSHIFT, $1, $3, $2); }
  ;

/* The same levels without function application, for range-type bounds. */
b_basic
  : TOK_NUMBER | TOK_PLUS TOK_NUMBER { $$ = $2; } | TOK_ATOM
  | TOK_MINUS b_basic { $$ = nl(UMINUS, $2, nullptr, $1); }
  | TOK_LP expression TOK_RP { $$ = $2; }
  ;
b_concat : b_basic | b_concat TOK_CONCATENATION b_basic { $$ = nl(CONCATENATION, $1, $3, $2); } ;
b_product
  : b_concat
  | b_product TOK_TIMES b_concat { $$ = nl(TIMES, $1, $3, $2); }
  | b_product TOK_DIVIDE b_concat { $$ = nl(DIVIDE, $1, $3, $2); }
  | b_product TOK_MOD b_concat { $$ = nl(MOD, $1, $3, $2); }
  ;
b_sum
  : b_product
  | b_sum TOK_PLUS b_product { $$ = nl(PLUS, $1, $3, $2); }
  | b_sum TOK_MINUS b_product { $$ = nl(MINUS, $1, $3, $2); }
  ;
b_shift
  : b_sum
  | b_shift TOK_LSHIFT b_sum { $$ = nl(LSHIFT, $1, $3, $2); }
  | b_shift TOK_RSHIFT b_sum { $$ = nl(RSHIFT, $1, $3, $2); }
  ;

set_term
  : shift_term
  | integer_range
  | TOK_LCB set_list TOK_RCB { $$ = $2; }
  ;
set_list
  : expression
  | set_list TOK_COMMA expression { $$ = nl(UNION, $1, $3, $2); }
  ;
union_term : set_term | union_term TOK_UNION set_term { $$ = nl(UNION, $1, $3, $2); } ;
in_term : union_term | in_term TOK_SETIN union_term { $$ = nl(SETIN, $1, $3, $2); } ;
relation_term
  : in_term
  | relation_term TOK_EQUAL in_term { $$ = nl(EQUAL, $1, $3, $2); }
  | relation_term TOK_NOTEQUAL in_term { $$ = nl(NOTEQUAL, $1, $3, $2); }
  | relation_term TOK_LT in_term { $$ = nl(LT, $1, $3, $2); }
  | relation_term TOK_GT in_term { $$ = nl(GT, $1, $3, $2); }
  | relation_term TOK_LE in_term { $$ = nl(LE, $1, $3, $2); }
  | relation_term TOK_GE in_term { $$ = nl(GE, $1, $3, $2); }
  ;

ctl_term
  : relation_term
  | ctl_prefix
  | ctl_negation
  ;

/* "!" before a prefix formula negates the whole formula; before anything
   else it is the basic term's operator. */
ctl_negation
  : TOK_NOT ctl_prefix { $$ = nl(NOT, $2, nullptr, $1); }
  | TOK_NOT ctl_negation { $$ = nl(NOT, $2, nullptr, $1); }
  ;

ctl_prefix
  : TOK_EX ctl_term { $$ = nl(EX, $2, nullptr, $1); }
  | TOK_AX ctl_term { $$ = nl(AX, $2, nullptr, $1); }
  | TOK_EF ctl_term { $$ = nl(EF, $2, nullptr, $1); }
  | TOK_AF ctl_term { $$ = nl(AF, $2, nullptr, $1); }
  | TOK_EG ctl_term { $$ = nl(EG, $2, nullptr, $1); }
  | TOK_AG ctl_term { $$ = nl(AG, $2, nullptr, $1); }
  | TOK_AA TOK_LB ctl_implies TOK_UNTIL ctl_implies TOK_RB { $$ = nl(AU, $3, $5, $1); }
  | TOK_EE TOK_LB ctl_implies TOK_UNTIL ctl_implies TOK_RB { $$ = nl(EU, $3, $5, $1); }
  | TOK_AA TOK_LB ctl_implies TOK_BUNTIL integer_range ctl_implies TOK_RB
      { $$ = nl(ABU, nl(AU, $3, $6, $1), $5, $1); }
  | TOK_EE TOK_LB ctl_implies TOK_BUNTIL integer_range ctl_implies TOK_RB
      { $$ = nl(EBU, nl(EU, $3, $6, $1), $5, $1); }
  | TOK_EBF integer_range ctl_term { $$ = nl(EBF, $3, $2, $1); }
  | TOK_ABF integer_range ctl_term { $$ = nl(ABF, $3, $2, $1); }
  | TOK_EBG integer_range ctl_term { $$ = nl(EBG, $3, $2, $1); }
  | TOK_ABG integer_range ctl_term { $$ = nl(ABG, $3, $2, $1); }
  ;

ctl_and : ctl_term | ctl_and TOK_AND ctl_term { $$ = nl(AND, $1, $3, $2); } ;
ctl_or
  : ctl_and
  | ctl_or TOK_OR ctl_and { $$ = nl(OR, $1, $3, $2); }
  | ctl_or TOK_XOR ctl_and { $$ = nl(XOR, $1, $3, $2); }
  | ctl_or TOK_XNOR ctl_and { $$ = nl(XNOR, $1, $3, $2); }
  ;
ctl_iff : ctl_or | ctl_iff TOK_IFF ctl_or { $$ = nl(IFF, $1, $3, $2); } ;
ctl_implies : ctl_iff | ctl_iff TOK_IMPLIES ctl_implies { $$ = nl(IMPLIES, $1, $3, $2); } ;

ltl_term
  : ctl_term
  | ltl_prefix
  | ltl_negation
  ;

ltl_negation
  : TOK_NOT ltl_prefix { $$ = nl(NOT, $2, nullptr, $1); }
  | TOK_NOT ltl_negation { $$ = nl(NOT, $2, nullptr, $1); }
  ;

ltl_prefix
  : TOK_OP_NEXT ltl_term { $$ = nl(X, $2, nullptr, $1); }
  | TOK_OP_PREC ltl_term { $$ = nl(Y, $2, nullptr, $1); }
  | TOK_OP_NOTPRECNOT ltl_term { $$ = nl(Z, $2, nullptr, $1); }
  | TOK_OP_GLOBAL ltl_term { $$ = nl(G, $2, nullptr, $1); }
  | TOK_OP_HISTORICAL ltl_term { $$ = nl(H, $2, nullptr, $1); }
  | TOK_OP_FUTURE ltl_term { $$ = nl(F, $2, nullptr, $1); }
  | TOK_OP_ONCE ltl_term { $$ = nl(O, $2, nullptr, $1); }
  | TOK_OP_GLOBAL TOK_LB TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RB ltl_term
      { $$ = nl(G, $7, nl(TWODOTS, $3, $5, $1), $1); }
  | TOK_OP_HISTORICAL TOK_LB TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RB ltl_term
      { $$ = nl(H, $7, nl(TWODOTS, $3, $5, $1), $1); }
  | TOK_OP_FUTURE TOK_LB TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RB ltl_term
      { $$ = nl(F, $7, nl(TWODOTS, $3, $5, $1), $1); }
  | TOK_OP_ONCE TOK_LB TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RB ltl_term
      { $$ = nl(O, $7, nl(TWODOTS, $3, $5, $1), $1); }
  ;

ltl_binary
  : ltl_term
  | ltl_binary TOK_UNTIL ltl_term { $$ = nl(U, $1, $3, $2); }
  | ltl_binary TOK_SINCE ltl_term { $$ = nl(S, $1, $3, $2); }
  | ltl_binary TOK_RELEASES ltl_term
      { $$ = nl(NOT, nl(U, nl(NOT, $1, nullptr, node_get_lineno($1)),
                            nl(NOT, $3, nullptr, node_get_lineno($3)), $2), nullptr, $2); }
  | ltl_binary TOK_TRIGGERED ltl_term
      { $$ = nl(NOT, nl(S, nl(NOT, $1, nullptr, node_get_lineno($1)),
                            nl(NOT, $3, nullptr, node_get_lineno($3)), $2), nullptr, $2); }
  ;

and_term : ltl_binary | and_term TOK_AND ltl_binary { $$ = nl(AND, $1, $3, $2); } ;
or_term
  : and_term
  | or_term TOK_OR and_term { $$ = nl(OR, $1, $3, $2); }
  | or_term TOK_XOR and_term { $$ = nl(XOR, $1, $3, $2); }
  | or_term TOK_XNOR and_term { $$ = nl(XNOR, $1, $3, $2); }
  ;
ite_term
  : or_term
  | or_term TOK_QUESTIONMARK expression TOK_COLON ite_term
      { $$ = nl(IFTHENELSE, nl(COLON, $1, $3, $2), $5, $2); }
  ;
iff_term : ite_term | iff_term TOK_IFF ite_term { $$ = nl(IFF, $1, $3, $2); } ;
expression : iff_term | iff_term TOK_IMPLIES expression { $$ = nl(IMPLIES, $1, $3, $2); } ;

simple_expression : expression { CHECK($1, MODE_SIMPLE); $$ = $1; } ;
next_expression : expression { CHECK($1, MODE_NEXT); $$ = $1; } ;
ctl_expression : expression { CHECK($1, MODE_CTL); $$ = $1; } ;
ltl_expression : expression { CHECK($1, MODE_LTL); $$ = $1; } ;

compute_expression
  : TOK_MMIN TOK_LB ctl_expression TOK_COMMA ctl_expression TOK_RB { $$ = nl(MINU, $3, $5, $1); }
  | TOK_MMAX TOK_LB ctl_expression TOK_COMMA ctl_expression TOK_RB { $$ = nl(MAXU, $3, $5, $1); }
  ;

/* ---- Properties ---- */

context_path
  : TOK_ATOM { $$ = shared($1); }
  | context_path TOK_DOT TOK_ATOM { $$ = NodeMgr_find_node(NM, DOT, $1, shared($3)); }
  | context_path TOK_LB simple_expression TOK_RB { $$ = NodeMgr_find_node(NM, ARRAY, $1, $3); }
  ;

invar_body
  : next_expression opt_semi
  | next_expression TOK_INCONTEXT context_path opt_semi { $$ = nn(CONTEXT, $3, $1); }
  ;
ctl_body
  : ctl_expression opt_semi
  | ctl_expression TOK_INCONTEXT context_path opt_semi { $$ = nn(CONTEXT, $3, $1); }
  ;
ltl_body
  : ltl_expression opt_semi
  | ltl_expression TOK_INCONTEXT context_path opt_semi { $$ = nn(CONTEXT, $3, $1); }
  ;
compute_body
  : compute_expression opt_semi
  | compute_expression TOK_INCONTEXT context_path opt_semi { $$ = nn(CONTEXT, $3, $1); }
  ;
simple_body
  : simple_expression opt_semi
  | simple_expression TOK_INCONTEXT context_path opt_semi { $$ = nn(CONTEXT, $3, $1); }
  ;

property_section
  : TOK_INVARSPEC invar_body { DEPTH($2, $1); $$ = nl(INVARSPEC, $2, nullptr, $1); }
  | TOK_INVARSPEC TOK_NAME var_id TOK_EQDEF invar_body
      { DEPTH($3, $1); DEPTH($5, $1); $$ = nl(INVARSPEC, $5, $3, $1); }
  | TOK_SPEC ctl_body { DEPTH($2, $1); $$ = nl(SPEC, $2, nullptr, $1); }
  | TOK_SPEC TOK_NAME var_id TOK_EQDEF ctl_body
      { DEPTH($3, $1); DEPTH($5, $1); $$ = nl(SPEC, $5, $3, $1); }
  | TOK_CTLSPEC ctl_body { DEPTH($2, $1); $$ = nl(SPEC, $2, nullptr, $1); }
  | TOK_CTLSPEC TOK_NAME var_id TOK_EQDEF ctl_body
      { DEPTH($3, $1); DEPTH($5, $1); $$ = nl(SPEC, $5, $3, $1); }
  | TOK_LTLSPEC ltl_body { DEPTH($2, $1); $$ = nl(LTLSPEC, $2, nullptr, $1); }
  | TOK_LTLSPEC TOK_NAME var_id TOK_EQDEF ltl_body
      { DEPTH($3, $1); DEPTH($5, $1); $$ = nl(LTLSPEC, $5, $3, $1); }
  | TOK_COMPUTE compute_body { DEPTH($2, $1); $$ = nl(COMPUTE, $2, nullptr, $1); }
  | TOK_COMPUTE TOK_NAME var_id TOK_EQDEF compute_body
      { DEPTH($3, $1); DEPTH($5, $1); $$ = nl(COMPUTE, $5, $3, $1); }
  | TOK_PSLSPEC
      {
        // The model scanner has handed the stream over; the PSL grammar
        // reads the property and hands it back.
        psl_property_name = nullptr;
        const int failed = psl_yyparse_bounded();
        // The lines the PSL scanner went through are the model's too: the
        // nodes and messages after the property must count them.
        tamrix_yylineno += psl_yylineno - 1;
        psl_yylineno = 1;
        if (failed != 0) YYERROR;
        $$ = nl(PSLSPEC, psl_parsed_tree, psl_property_name, $1);
        psl_property_name = nullptr;
      }
  ;

/* ---- Commands ---- */

command_input
  : command_form
  | error TOK_SEMI { YYABORT; }
  | error { YYABORT; }
  ;

command_form
  : TOK_INIT simple_expression TOK_SEMI { DEPTH($2, $1); $$ = nl(INIT, $2, nullptr, $1); }
  | TOK_FAIRNESS simple_expression TOK_SEMI { DEPTH($2, $1); $$ = nl(JUSTICE, $2, nullptr, $1); }
  | TOK_TRANS next_expression TOK_SEMI { DEPTH($2, $1); $$ = nl(TRANS, $2, nullptr, $1); }
  | TOK_CONSTRAINT simple_expression TOK_SEMI { DEPTH($2, $1); $$ = nl(CONSTRAINT, $2, nullptr, $1); }
  | TOK_INPUTS_TYPE simple_type TOK_SEMI { DEPTH($2, $1); $$ = nl(ITYPE, $2, nullptr, $1); }
  | TOK_SIMPWFF simple_body { DEPTH($2, $1); $$ = nl(SIMPWFF, node2maincontext($2), nullptr, $1); }
  | TOK_NEXTWFF invar_body { DEPTH($2, $1); $$ = nl(NEXTWFF, node2maincontext($2), nullptr, $1); }
  | TOK_CTLWFF ctl_body { DEPTH($2, $1); $$ = nl(CTLWFF, node2maincontext($2), nullptr, $1); }
  | TOK_LTLWFF ltl_body { DEPTH($2, $1); $$ = nl(LTLWFF, node2maincontext($2), nullptr, $1); }
  | TOK_COMPWFF compute_body { DEPTH($2, $1); $$ = nl(COMPWFF, node2maincontext($2), nullptr, $1); }
  | TOK_COMPID var_id TOK_SEMI { DEPTH($2, $1); $$ = nl(COMPID, $2, nullptr, $1); }
  | TOK_PREDSLIST predicate_list { $$ = nl(PREDS_LIST, $2, nullptr, $1); }
  ;

predicate_list
  : opt_pred_list_item { $$ = cons($1, nullptr); }
  | predicate_list opt_pred_list_item { $$ = cons($2, $1); }
  ;
opt_pred_list_item
  : predicate
  | TOK_MIRROR decl_id opt_semi { DEPTH($2, $1); $$ = nl(MIRROR, $2, nullptr, $1); }
  ;

%%

static bool is_lax(void)
{
  OptsHandler_ptr opts = (OptsHandler_ptr)TamrixEnv_get_value(ENV, ENV_OPTS_HANDLER);
  return OptsHandler_get_bool_option_value(opts, "parser_is_lax");
}

static node_ptr case_one(node_ptr element)
{
  node_ptr failure = ErrorMgr_failure_make(parser_errmgr(), "case conditions are not exhaustive",
                                           FAILURE_CASE_NOT_EXHAUSTIVE, tamrix_yylineno);
  return nn(CASE, element, failure);
}

static node_ptr node2maincontext(node_ptr node)
{
  if (node_get_type(node) == CONTEXT) {
    node_ptr ctx = CompileFlatten_concat_contexts(ENV, nullptr, car(node));
    return NodeMgr_find_node(NM, CONTEXT, ctx, cdr(node));
  }
  return NodeMgr_find_node(NM, CONTEXT, nullptr, node);
}

static node_ptr tamrix_make_pred(node_ptr expr, node_ptr name, node_ptr number, int line)
{
  if (name == nullptr) {
    MasterPrinter_ptr printer = (MasterPrinter_ptr)TamrixEnv_get_value(ENV, ENV_WFF_PRINTER);
    char *text = sprint_node(printer, expr);
    node_ptr atom = NodeMgr_find_node(NM, ATOM, (node_ptr)UStringMgr_find_string(parser_strings(), text), nullptr);
    free(text);
    name = NodeMgr_find_node(NM, DOT, nullptr, atom);
  }
  if (number == nullptr) number = nl(NUMBER, NODE_FROM_INT(0), nullptr, line);
  return nl(PRED, nl(EQDEF, name, expr, line), number, line);
}

// The first node found deeper than the nesting bound, or null. The depth of
// a node is the number of nodes on its path from the root. Lists of a
// declaration (enumeration values, module arguments) are walked in loops by
// every consumer, so their cells do not nest; lists inside expressions do.
// PSL properties were measured by the PSL reader as they were built.
static node_ptr too_deep(node_ptr root, int bound)
{
  struct Item {
    node_ptr n;
    int depth;
    bool flat_list;
  };
  static std::vector<Item> todo;  // reused: one declaration after another
  todo.clear();
  todo.push_back({root, 1, false});
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    node_ptr n = it.n;
    if (n == nullptr) continue;
    if (it.depth > bound) {
      todo.clear();
      return n;
    }
    switch (node_get_type(n)) {
      // Leaves: their children are texts, numbers or failure data.
      case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case FAILURE: case PSLSPEC:
        break;
      case BIT:
        todo.push_back({car(n), it.depth + 1, false});
        break;
      case SCALAR:
        todo.push_back({car(n), it.depth + 1, true});
        break;
      case MODTYPE:
        todo.push_back({car(n), it.depth + 1, false});
        todo.push_back({cdr(n), it.depth + 1, true});
        break;
      case CONS:
        if (it.flat_list) {
          todo.push_back({cdr(n), it.depth, true});
          todo.push_back({car(n), it.depth + 1, false});
          break;
        }
        [[fallthrough]];
      default:
        todo.push_back({cdr(n), it.depth + 1, false});
        todo.push_back({car(n), it.depth + 1, false});
        break;
    }
  }
  return nullptr;
}

// Refuses an expression nested deeper than the bound, as a syntax error at
// the line of the node where the bound is passed (or the given line).
static bool depth_within_bound(node_ptr e, int line)
{
  const int bound = Utils_max_expr_depth();
  node_ptr deep = too_deep(e, bound);
  if (deep == nullptr) return true;
  char msg[96];
  snprintf(msg, sizeof(msg), "expression nested deeper than %d levels", bound);
  const int at = node_get_lineno(deep);
  tamrix_yyerror_lined(msg, at > 0 ? at : line);
  return false;
}

// Operator restrictions of the checked expressions. An explicit stack
// instead of recursion: left-deep sums and right-deep implications of
// many thousands of terms are common in generated models.
static bool isCorrectExp(node_ptr root, int root_mode)
{
  std::vector<std::pair<node_ptr, int>> todo;
  todo.push_back({root, root_mode});
  while (!todo.empty()) {
    auto [exp, mode] = todo.back();
    todo.pop_back();
    if (exp == nullptr) continue;
    const int t = node_get_type(exp);
    switch (t) {
      case FAILURE: case ARRAY: case TWODOTS: case FALSE: case TRUE: case SELF:
      case ATOM: case NUMBER: case DOT: case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      case BIT_SELECTION: case UWCONST: case SWCONST: case NFUNCTION: case COUNT:
        break;
      case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
        todo.push_back({cdr(exp), mode});
        todo.push_back({car(exp), mode});
        break;
      case NOT: case UMINUS: case FLOOR:
        todo.push_back({car(exp), mode});
        break;
      case EU: case AU:
        if (mode != MODE_CTL) { tamrix_yyerror_lined("unexpected CTL operator", node_get_lineno(exp)); return false; }
        todo.push_back({cdr(exp), mode});
        todo.push_back({car(exp), mode});
        break;
      case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG:
      case EBF: case EBG: case ABF: case ABG:
        if (mode != MODE_CTL) { tamrix_yyerror_lined("unexpected CTL operator", node_get_lineno(exp)); return false; }
        todo.push_back({car(exp), mode});
        break;
      case S: case U:
        if (mode != MODE_LTL) { tamrix_yyerror_lined("unexpected LTL operator", node_get_lineno(exp)); return false; }
        todo.push_back({cdr(exp), mode});
        todo.push_back({car(exp), mode});
        break;
      case X: case G: case F: case Y: case Z: case H: case O:
        if (mode != MODE_LTL) { tamrix_yyerror_lined("unexpected LTL operator", node_get_lineno(exp)); return false; }
        todo.push_back({car(exp), mode});
        break;
      case NEXT:
        if (mode != MODE_NEXT && mode != MODE_LTL) {
          tamrix_yyerror_lined("unexpected 'next' operator", node_get_lineno(exp));
          return false;
        }
        // No next inside next.
        todo.push_back({car(exp), MODE_SIMPLE});
        break;
      case CASE: case COLON: case IFTHENELSE: case EQUAL: case NOTEQUAL: case LT:
      case GT: case LE: case GE: case UNION: case SETIN: case MOD: case PLUS:
      case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE:
      case RROTATE: case CONCATENATION: case EXTEND: case WAREAD: case WAWRITE:
      case WRESIZE: case CONSTARRAY: case CAST_TO_UNSIGNED_WORD: {
        int sub = mode == MODE_CTL ? MODE_SIMPLE : (mode == MODE_LTL ? MODE_NEXT : mode);
        // The width of a cast to a word was read as a simple expression,
        // the strictest mode: checking it again would only cost time
        // (quadratic time for nested casts).
        if (t != CAST_TO_UNSIGNED_WORD) todo.push_back({cdr(exp), sub});
        todo.push_back({car(exp), sub});
        break;
      }
      case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED:
      case WSIZEOF: case CAST_TOINT: case TYPEOF: {
        int sub = mode == MODE_CTL ? MODE_SIMPLE : (mode == MODE_LTL ? MODE_NEXT : mode);
        // The operands of sizeof and toint were read as next expressions;
        // only the stricter simple mode needs another look.
        if ((t == WSIZEOF || t == CAST_TOINT) && sub == MODE_NEXT) break;
        todo.push_back({car(exp), sub});
        break;
      }
      default:
        return false;
    }
  }
  return true;
}
