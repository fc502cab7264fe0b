/* Grammar of SMT-LIB 1.2 benchmarks: one benchmark per call, every term
   built as soon as it is read through the reader's operations. Lists are
   gathered left-recursively; nesting depth is bounded only by memory. */
%define api.prefix {zolv_smtlib1_parser_}
%define api.pure full
%define parse.error simple
%lex-param {void* scanner}
%parse-param {void* scanner} {zolv::smtlib1::ParseState* st}

%code requires {
#include "zolv/parser/smtlib1_state.h"
}

%union {
  char* str;
  const zolv::Term* term;
  const zolv::DataType* sort;
  std::vector<const zolv::Term*>* terms;
  std::vector<const zolv::DataType*>* sorts;
}

%{
#include <cstdlib>
#include <cstring>
#include <string>

using zolv::smtlib1::Pool;

int zolv_smtlib1_parser_lex(ZOLV_SMTLIB1_PARSER_STYPE* lval, void* scanner);
static void zolv_smtlib1_parser_error(void*, zolv::smtlib1::ParseState* st, const char* msg)
{
  st->reader->handle_error(msg);
}

#define YYINITDEPTH 200
#define YYMAXDEPTH 100000000
static zolv::smtlib1::Pool* current_pool = nullptr;
static void* stack_alloc(std::size_t n)
{
  void* p = std::malloc(n);
  if (p && current_pool) current_pool->stacks.push_back(p);
  return p;
}
static void stack_free(void* p)
{
  if (current_pool)
    for (auto& q : current_pool->stacks)
      if (q == p) {
        q = current_pool->stacks.back();
        current_pool->stacks.pop_back();
        break;
      }
  std::free(p);
}
#define YYMALLOC stack_alloc
#define YYFREE stack_free

#define R (st->reader)
#define P (st->pool)
%}

%token YYEOF 0 "$end"
%token <str> VAR 258 FVAR 259 IDENTIFIER 260 BVDECCONSTANT 261 BVBINCONSTANT 262 BVHEXCONSTANT 263
%token <str> NUMERAL 264 STRING 265 USER_VALUE 266 SYMBOL 267 ATTRIBUTE 268
%token TK_EOF 269
%token TK_LET 270 "let"
%token TK_FLET 271 "flet"
%token TK_ASSUMPTION 272 ":assumption"
%token TK_FORMULA 273 ":formula"
%token TK_EXTRAFUNS 274 ":extrafuns"
%token TK_EXTRAPREDS 275 ":extrapreds"
%token TK_EXTRASORTS 276 ":extrasorts"
%token TK_LOGIC 277 ":logic"
%token TK_STATUS 278 ":status"

%type <str> bench_name logic_name status_name term_symbol term_var
%type <term> an_term
%type <terms> an_term_list
%type <sorts> sort_list
%type <sort> sort_symb

%start benchmark

%%

benchmark
  : '(' IDENTIFIER bench_name bench_attribute_list ')'
      { if (std::strcmp($2, "benchmark") != 0) R->handle_error("syntax error"); }
  ;

bench_name : IDENTIFIER | SYMBOL ;

bench_attribute_list : bench_attribute | bench_attribute_list bench_attribute ;

bench_attribute
  : TK_LOGIC logic_name { R->handle_logic($2); }
  | TK_STATUS status_name { R->handle_status($2); }
  | TK_ASSUMPTION an_term { R->handle_assumption($2); }
  | TK_FORMULA an_term { R->handle_formula($2); }
  | TK_EXTRASORTS '(' extra_sort_list ')'
  | TK_EXTRAFUNS '(' func_decl_list ')'
  | TK_EXTRAPREDS '(' pred_decl_list ')'
  | ATTRIBUTE STRING { R->handle_attribute($1, $2); }
  | ATTRIBUTE USER_VALUE { R->handle_attribute($1, $2); }
  ;

logic_name
  : IDENTIFIER
  | IDENTIFIER '[' NUMERAL ']'
      {
        std::string s = std::string($1) + "[" + $3 + "]";
        $$ = P->str(s.data(), s.size());
      }
  ;

status_name : IDENTIFIER ;

an_term
  : '(' begin_define_namespace define_decl an_term ')' { $$ = $4; R->pop_define_namespace(); }
  | term_var { $$ = R->make_term($1); }
  | NUMERAL { $$ = R->make_number_term($1); }
  | BVDECCONSTANT '[' NUMERAL ']' { $$ = R->make_number_term($1 + 2, std::strtoul($3, nullptr, 10), 10); }
  | BVBINCONSTANT { $$ = R->make_number_term($1 + 5, std::strlen($1 + 5), 2); }
  | BVHEXCONSTANT { $$ = R->make_number_term($1 + 5, 4 * std::strlen($1 + 5), 16); }
  | '(' term_symbol an_term_list ')' { $$ = R->make_term($2, *$3); }
  | '(' term_symbol '[' NUMERAL ']' an_term_list ')' { $$ = R->make_term($2, $4, *$6); }
  | '(' term_symbol '[' NUMERAL ':' NUMERAL ']' an_term_list ')' { $$ = R->make_term($2, $4, $6, *$8); }
  | '(' an_term ')' { $$ = $2; }
  ;

term_symbol : IDENTIFIER | VAR | FVAR | SYMBOL ;

term_var : IDENTIFIER | VAR | FVAR ;

an_term_list
  : an_term { $$ = Pool::add(P->terms); $$->push_back($1); }
  | an_term_list an_term { $$ = $1; $$->push_back($2); }
  ;

begin_define_namespace
  : TK_LET { R->push_define_namespace(); }
  | TK_FLET { R->push_define_namespace(); }
  ;

define_decl
  : '(' VAR an_term ')' { R->define_symbol($2, $3); }
  | '(' FVAR an_term ')' { R->define_symbol($2, $3); }
  ;

extra_sort_list
  : IDENTIFIER { R->handle_extrasort($1); }
  | extra_sort_list IDENTIFIER { R->handle_extrasort($2); }
  ;

func_decl_list : func_decl | func_decl_list func_decl ;

func_decl
  : '(' IDENTIFIER sort_list ')' { R->handle_declaration($2, R->make_sort(*$3)); }
  ;

sort_list
  : sort_symb { $$ = Pool::add(P->sorts); $$->push_back($1); }
  | sort_list sort_symb { $$ = $1; $$->push_back($2); }
  ;

sort_symb
  : IDENTIFIER { $$ = R->make_sort($1); }
  | IDENTIFIER '[' NUMERAL ']' { $$ = R->make_sort($1, $3); }
  | IDENTIFIER '[' NUMERAL ':' NUMERAL ']' { $$ = R->make_sort($1, $3, $5); }
  ;

pred_decl_list : pred_decl | pred_decl_list pred_decl ;

pred_decl
  : '(' IDENTIFIER sort_list ')'
      {
        $3->push_back(R->make_bool_sort());
        R->handle_declaration($2, R->make_sort(*$3));
      }
  | '(' IDENTIFIER ')' { R->handle_declaration($2, R->make_bool_sort()); }
  ;

%%

// Called once per parse, before the first token.
void zolv_smtlib1_set_pool(zolv::smtlib1::Pool* pool) { current_pool = pool; }
