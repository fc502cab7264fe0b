/* Grammar of ERC and URLO string formulas. */
%define api.prefix {virelda_yy}
%define parse.error simple
%expect 7

%code requires {
#include "core/node/node.h"
}

%{
#include "addons/virelda/ercNodes.h"
#include "addons/virelda/ercParserInt.h"
#include "core/parser/parserStack.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC parser_stack_alloc
#define YYFREE parser_stack_free
#define YYREALLOC parser_stack_realloc

static node_ptr nn(int t, node_ptr l, node_ptr r) { return NodeMgr_new_node(virelda_nodemgr(), t, l, r); }
static node_ptr implies(node_ptr a, node_ptr b) { return nn(ERC_OR, nn(ERC_NOT, a, nullptr), b); }
static node_ptr iff(node_ptr a, node_ptr b) { return nn(ERC_AND, implies(a, b), implies(b, a)); }
%}

%union {
  node_ptr node;
  int kind;
}

%token TOK_IMPLIES TOK_IFF TOK_TRUE TOK_FALSE TOK_NOTEQUAL TOK_LE TOK_GE TOK_IN TOK_TWODOTS
%token <kind> TOK_FUN TOK_NUMBER
%token <node> TOK_ID TOK_STRING

%type <node> formula membership equation comparison term regex chars
%type <kind> function

%left TOK_IFF TOK_IMPLIES
%left '|'
%left '&'
%left '!'
%nonassoc '=' '<' TOK_LE TOK_GE TOK_NOTEQUAL TOK_IN
%left ';'
%left '*'

%start start

%%

start: formula { parsed_formula = $1; }
  ;

formula: formula '&' formula { $$ = nn(ERC_AND, $1, $3); }
  | formula '|' formula { $$ = nn(ERC_OR, $1, $3); }
  | formula TOK_IMPLIES formula { $$ = implies($1, $3); }
  | formula TOK_IFF formula { $$ = iff($1, $3); }
  | TOK_FALSE { $$ = nn(ERC_FALSE, nullptr, nullptr); }
  | TOK_TRUE { $$ = nn(ERC_TRUE, nullptr, nullptr); }
  | '!' formula { $$ = nn(ERC_NOT, $2, nullptr); }
  | '(' formula ')' { $$ = $2; }
  | membership
  | equation
  | comparison
  ;

membership: term TOK_IN '{' regex '}' { $$ = nn(ERC_IN, $1, $4); }
  | term TOK_IN regex { $$ = nn(ERC_IN, $1, $3); }
  ;

equation: term '=' term { $$ = nn(ERC_EQUAL, $1, $3); }
  | term TOK_NOTEQUAL term { $$ = nn(ERC_NOT, nn(ERC_EQUAL, $1, $3), nullptr); }
  ;

comparison: term '<' term { $$ = nn(ERC_LT, $1, $3); }
  | term TOK_GE term { $$ = nn(ERC_NOT, nn(ERC_LT, $1, $3), nullptr); }
  | term TOK_LE term { $$ = nn(ERC_OR, nn(ERC_LT, $1, $3), nn(ERC_EQUAL, $1, $3)); }
  | term '>' term { $$ = nn(ERC_NOT, nn(ERC_OR, nn(ERC_LT, $1, $3), nn(ERC_EQUAL, $1, $3)), nullptr); }
  ;

term: TOK_STRING
  | TOK_ID
  | term ';' term { $$ = nn(ERC_CONCAT, $1, $3); }
  | '(' term ')' { $$ = $2; }
  | function '(' TOK_ID ')' { $$ = nn($1, $3, nullptr); }
  ;

regex: chars
  | 'E' { $$ = nn(ERC_EMPTY, nullptr, nullptr); }
  | regex '*' { $$ = nn(ERC_STAR, $1, nullptr); }
  | regex '+' { $$ = nn(ERC_STAR, $1, nullptr); }
  | regex ';' regex { $$ = nn(ERC_SEQ, $1, $3); }
  | regex '|' regex { $$ = nn(ERC_UNION, $1, $3); }
  | regex '&' regex { $$ = nn(ERC_INTER, $1, $3); }
  | '(' regex ')' { $$ = $2; }
  ;

chars: TOK_STRING
  | chars '&' chars { $$ = nn(ERC_AND, $1, $3); }
  | chars '|' chars { $$ = nn(ERC_OR, $1, $3); }
  | chars TOK_IMPLIES chars { $$ = implies($1, $3); }
  | chars TOK_IFF chars { $$ = iff($1, $3); }
  | TOK_FALSE { $$ = nn(ERC_FALSE, nullptr, nullptr); }
  | TOK_TRUE { $$ = nn(ERC_TRUE, nullptr, nullptr); }
  | '!' chars { $$ = nn(ERC_NOT, $2, nullptr); }
  ;

function: TOK_FUN
  ;

%%
