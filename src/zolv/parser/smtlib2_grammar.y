/* Grammar of SMT-LIB 2 scripts: one command per call, every term, sort and
   annotation handed to the actions of a SmtLib2AbstractParser. Lists are
   gathered left-recursively so the parser's stack stays flat however long
   they are; nesting depth is bounded only by memory. */
%define api.prefix {zolv_smtlib2_parser_}
%define api.pure full
%define parse.error verbose
%lex-param {void* scanner} {zolv::smtlib2::ParseState* st}
%parse-param {void* scanner} {zolv::smtlib2::ParseState* st}

%code requires {
#include "zolv/parser/smtlib2_state.h"
}

%union {
  char* str;
  const zolv::Term* term;
  const zolv::DataType* sort;
  zolv::smtlib2::Identifier* id;
  std::vector<const zolv::Term*>* terms;
  std::vector<const zolv::DataType*>* sorts;
  std::vector<zolv::QNumber>* nums;
  std::vector<std::uint64_t>* ints;
  std::vector<std::string>* texts;
  zolv::SmtLib2AbstractParser::Attributes* attrs;
  std::vector<std::pair<const char*, const zolv::Term*>>* lets;
}

%{
#include <cstdlib>
#include <cstring>

#include "zolv/parser/smtlib2abstractparser.h"

using zolv::smtlib2::Pool;

static int command_lex(ZOLV_SMTLIB2_PARSER_STYPE* lval, void* scanner, zolv::smtlib2::ParseState* st);
#undef yylex
#define yylex command_lex
static void zolv_smtlib2_parser_error(void* scanner, zolv::smtlib2::ParseState* st, const char* msg)
{
  (void)scanner;
  st->actions->handle_error(msg);
}

// The stack doubles without a fixed bound; grown blocks are kept in the
// pool so that an action's exception does not leak them.
#define YYINITDEPTH 200
#define YYMAXDEPTH 100000000
static zolv::smtlib2::Pool* current_pool = nullptr;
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

#define A (st->actions)
#define P (st->pool)

static const char* unquote(Pool* pool, const char* text)
{
  std::size_t n = std::strlen(text);
  if (n >= 2 && text[0] == '|') return pool->str(text + 1, n - 2);
  return text;
}
static zolv::QNumber numeral(const char* text) { return zolv::QNumber::from_str(text); }
static std::uint64_t to_u64(const char* text) { return std::strtoull(text, nullptr, 10); }
static int to_int(const char* text)
{
  long long v = std::strtoll(text, nullptr, 10);
  return v > 2147483647LL ? 2147483647 : static_cast<int>(v);
}
%}

%token YYEOF 0 "$end"
%token <str> BINCONSTANT 258 HEXCONSTANT 259 RATCONSTANT 260 NUMERAL 261 STRING 262 SYMBOL 263 KEYWORD 264
%token TK_AS 266 "as"
%token TK_UNDERSCORE 267 "_"
%token TK_LET 268 "let"
%token TK_BANG 269 "!"
%token TK_FORALL 270 "forall"
%token TK_EXISTS 271 "exists"
%token TK_SET_LOGIC 272 "set-logic"
%token TK_DECLARE_SORT 273 "declare-sort"
%token TK_DEFINE_SORT 274 "define-sort"
%token TK_DECLARE_FUN 275 "declare-fun"
%token TK_DEFINE_FUN 276 "define-fun"
%token TK_PUSH 277 "push"
%token TK_POP 278 "pop"
%token TK_ASSERT 279 "assert"
%token TK_CHECK_SAT 280 "check-sat"
%token TK_GET_ASSERTIONS 281 "get-assertions"
%token TK_GET_UNSAT_CORE 282 "get-unsat-core"
%token TK_GET_PROOF 283 "get-proof"
%token TK_SET_OPTION 284 "set-option"
%token TK_GET_INFO 285 "get-info"
%token TK_SET_INFO 286 "set-info"
%token TK_GET_ASSIGNMENT 287 "get-assignment"
%token TK_GET_MODEL 288 "get-model"
%token TK_GET_VALUE 289 "get-value"
%token TK_EXIT 290 "exit"
%token TK_GET_INTERPOLANT 291 "get-interpolant"
%token TK_CHECK_ALLSAT 292 "check-allsat"
%token TK_CHECK_SAT_ASSUMPTIONS 293 "check-sat-assumptions"
%token TK_GET_UNSAT_ASSUMPTIONS 294 "get-unsat-assumptions"
%token TK_RESET_ASSERTIONS 295 "reset-assertions"
%token TK_INTERNAL_PARSE_TERMS 296 ".internal-parse-terms"
%token '(' ')'
/* Only ever the first token of a call: the input ended before a command. */
%token END_OF_INPUT 297
%token TK_DECLARE_CONST 298 "declare-const"

%type <term> a_term plain_term annotated_term term_num_constant
%type <sort> a_sort
%type <id> term_symbol term_unqualified_symbol
%type <str> info_argument attribute_value verbatim_term
%type <attrs> term_attribute_list
%type <texts> attribute_value_list verbatim_term_list
%type <nums> num_list
%type <ints> int_list
%type <sorts> sort_list sort_param_list
%type <terms> term_list define_fun_arg_list
%type <lets> let_bindings

%start single_command

%%

single_command
  : command { YYACCEPT; }
  | END_OF_INPUT { YYABORT; }
  ;

command
  : '(' TK_SET_LOGIC SYMBOL ')' { A->set_logic($3); }
  | '(' TK_DECLARE_SORT SYMBOL NUMERAL ')' { A->declare_sort(unquote(P, $3), to_u64($4)); }
  | '(' TK_DEFINE_SORT SYMBOL '(' ')' a_sort ')'
      { A->define_sort(unquote(P, $3), std::vector<const zolv::DataType*>(), $6); }
  | '(' TK_DEFINE_SORT SYMBOL '(' sort_param_list ')' a_sort ')' { A->define_sort(unquote(P, $3), *$5, $7); }
  | '(' TK_DECLARE_FUN SYMBOL '(' ')' a_sort ')' { A->declare_function(unquote(P, $3), $6); }
  | '(' TK_DECLARE_CONST SYMBOL a_sort ')' { A->declare_function(unquote(P, $3), $4); }
  | '(' TK_DECLARE_FUN SYMBOL '(' sort_list ')' a_sort ')'
      {
        $5->push_back($7);
        A->declare_function(unquote(P, $3), A->make_function_sort(*$5));
      }
  | '(' TK_DEFINE_FUN SYMBOL '(' ')' a_sort a_term ')' { A->define_function(unquote(P, $3), $6, $7); }
  | '(' TK_DEFINE_FUN SYMBOL '(' define_fun_arg_list ')' a_sort a_term ')'
      {
        A->pop_let_namespace();
        A->define_function(unquote(P, $3), *$5, $7, $8);
      }
  | '(' TK_PUSH NUMERAL ')' { A->push(to_int($3)); }
  | '(' TK_POP NUMERAL ')' { A->pop(to_int($3)); }
  | '(' TK_ASSERT a_term ')' { A->assert_formula($3); }
  | '(' TK_CHECK_SAT ')' { A->check_sat(); }
  | '(' TK_GET_ASSERTIONS ')' { A->get_assertions(); }
  | '(' TK_GET_UNSAT_CORE ')' { A->get_unsat_core(); }
  | '(' TK_GET_PROOF ')' { A->get_proof(); }
  | '(' TK_SET_OPTION KEYWORD NUMERAL ')' { A->set_option($3, to_int($4)); }
  | '(' TK_SET_OPTION KEYWORD RATCONSTANT ')' { A->set_option($3, std::strtod($4, nullptr)); }
  | '(' TK_SET_OPTION KEYWORD SYMBOL ')'
      {
        if (std::strcmp($4, "true") == 0) A->set_option($3, 1);
        else if (std::strcmp($4, "false") == 0) A->set_option($3, 0);
        else if (std::strcmp($4, "none") == 0) A->set_option($3, 0.0);
        else A->set_option($3, static_cast<const char*>($4));
      }
  | '(' TK_SET_OPTION KEYWORD STRING ')' { A->set_option($3, static_cast<const char*>($4)); }
  | '(' TK_GET_INFO KEYWORD ')' { A->get_info($3); }
  | '(' TK_SET_INFO KEYWORD info_argument ')' { A->set_info($3, $4); }
  | '(' TK_GET_ASSIGNMENT ')' { A->get_assignment(); }
  | '(' TK_GET_MODEL ')' { A->get_model(); }
  | '(' TK_GET_VALUE '(' verbatim_term_list ')' ')' { A->get_value(*$4); }
  | '(' TK_EXIT ')' { A->exit(); }
  | '(' TK_GET_INTERPOLANT '(' ')' ')' { A->get_interpolant(std::vector<std::string>()); }
  | '(' TK_GET_INTERPOLANT '(' verbatim_term_list ')' ')' { A->get_interpolant(*$4); }
  | '(' TK_CHECK_ALLSAT '(' ')' ')' { A->check_allsat(std::vector<const zolv::Term*>()); }
  | '(' TK_CHECK_ALLSAT '(' term_list ')' ')' { A->check_allsat(*$4); }
  | '(' TK_CHECK_SAT_ASSUMPTIONS '(' term_list ')' ')' { A->check_sat_assumptions(*$4); }
  | '(' TK_GET_UNSAT_ASSUMPTIONS ')' { A->get_unsat_assumptions(); }
  | '(' TK_RESET_ASSERTIONS ')' { A->reset_assertions(); }
  | '(' TK_INTERNAL_PARSE_TERMS '(' ')' ')' { A->internal_set_parsed_terms(std::vector<const zolv::Term*>()); }
  | '(' TK_INTERNAL_PARSE_TERMS '(' term_list ')' ')' { A->internal_set_parsed_terms(*$4); }
  | '(' SYMBOL ')' { A->generic_command($2); }
  | '(' SYMBOL verbatim_term_list ')' { A->generic_command($2, *$3); }
  ;

sort_param_list
  : SYMBOL
      {
        const char* n = unquote(P, $1);
        A->declare_sort(n, 0);
        $$ = Pool::add(P->sorts);
        $$->push_back(A->make_sort(n));
      }
  | sort_param_list SYMBOL
      {
        const char* n = unquote(P, $2);
        A->declare_sort(n, 0);
        $$ = $1;
        $$->push_back(A->make_sort(n));
      }
  ;

define_fun_arg_list
  : '(' SYMBOL a_sort ')'
      {
        A->push_let_namespace();
        const zolv::Term* v = A->make_fresh_variable($3);
        A->define_let_binding(unquote(P, $2), v, true);
        $$ = Pool::add(P->terms);
        $$->push_back(v);
      }
  | define_fun_arg_list '(' SYMBOL a_sort ')'
      {
        const zolv::Term* v = A->make_fresh_variable($4);
        A->define_let_binding(unquote(P, $3), v, true);
        $$ = $1;
        $$->push_back(v);
      }
  ;

a_term
  : plain_term
  | annotated_term
  ;

annotated_term
  : '(' TK_BANG a_term term_attribute_list ')' { A->annotate_term($3, *$4); $$ = $3; }
  ;

plain_term
  : term_num_constant
  | term_symbol
      {
        if ($1->indices) $$ = A->make_term($1->name, $1->sort, *$1->indices);
        else $$ = A->make_term($1->name, $1->sort);
      }
  | '(' term_symbol term_list ')'
      {
        if ($2->indices) $$ = A->make_term($2->name, $2->sort, *$2->indices, *$3);
        else $$ = A->make_term($2->name, $2->sort, *$3);
      }
  | '(' TK_LET { A->push_let_namespace(); } '(' let_bindings ')'
      {
        // The bindings of one let are parallel: every right side was read
        // in the outer scope, so the names are bound only now.
        for (const auto& b : *$5) A->define_let_binding(b.first, b.second, false);
      }
    a_term ')'
      {
        A->pop_let_namespace();
        $$ = $8;
      }
  | '(' TK_FORALL '(' define_fun_arg_list ')' a_term ')'
      {
        $$ = A->make_forall_term(*$4, $6);
        A->pop_let_namespace();
      }
  | '(' TK_EXISTS '(' define_fun_arg_list ')' a_term ')'
      {
        $$ = A->make_exists_term(*$4, $6);
        A->pop_let_namespace();
      }
  ;

let_bindings
  : '(' SYMBOL a_term ')'
      {
        $$ = Pool::add(P->lets);
        $$->push_back({unquote(P, $2), $3});
      }
  | let_bindings '(' SYMBOL a_term ')'
      {
        $$ = $1;
        $$->push_back({unquote(P, $3), $4});
      }
  ;

term_num_constant
  : NUMERAL { $$ = A->make_number_term($1); }
  | RATCONSTANT { $$ = A->make_number_term($1); }
  | BINCONSTANT
      {
        std::size_t n = std::strlen($1) - 2;
        $$ = A->make_number_term($1 + 2, n, 2);
      }
  | HEXCONSTANT
      {
        std::size_t n = std::strlen($1) - 2;
        $$ = A->make_number_term($1 + 2, 4 * n, 16);
      }
  ;

term_symbol
  : term_unqualified_symbol
  | '(' TK_AS term_unqualified_symbol a_sort ')' { $$ = $3; $$->sort = $4; }
  ;

term_unqualified_symbol
  : SYMBOL
      {
        $$ = Pool::add(P->ids);
        $$->name = unquote(P, $1);
      }
  | '(' TK_UNDERSCORE SYMBOL num_list ')'
      {
        $$ = Pool::add(P->ids);
        $$->name = unquote(P, $3);
        $$->indices = $4;
      }
  ;

term_list
  : a_term
      {
        $$ = Pool::add(P->terms);
        $$->push_back($1);
      }
  | term_list a_term
      {
        $$ = $1;
        $$->push_back($2);
      }
  ;

num_list
  : NUMERAL
      {
        $$ = Pool::add(P->nums);
        $$->push_back(numeral($1));
      }
  | num_list NUMERAL
      {
        $$ = $1;
        $$->push_back(numeral($2));
      }
  ;

int_list
  : NUMERAL
      {
        $$ = Pool::add(P->ints);
        $$->push_back(to_u64($1));
      }
  | int_list NUMERAL
      {
        $$ = $1;
        $$->push_back(to_u64($2));
      }
  ;

a_sort
  : SYMBOL { $$ = A->make_sort(unquote(P, $1)); }
  | '(' TK_UNDERSCORE SYMBOL int_list ')' { $$ = A->make_sort(unquote(P, $3), *$4); }
  | '(' SYMBOL sort_list ')' { $$ = A->make_parametric_sort(unquote(P, $2), *$3); }
  ;

sort_list
  : a_sort
      {
        $$ = Pool::add(P->sorts);
        $$->push_back($1);
      }
  | sort_list a_sort
      {
        $$ = $1;
        $$->push_back($2);
      }
  ;

term_attribute_list
  : KEYWORD attribute_value
      {
        $$ = Pool::add(P->attrs);
        $$->push_back({$1, $2});
      }
  | term_attribute_list KEYWORD attribute_value
      {
        $$ = $1;
        $$->push_back({$2, $3});
      }
  ;

info_argument
  : NUMERAL
  | RATCONSTANT
  | SYMBOL
  | STRING
  ;

attribute_value
  : info_argument
  | TK_LET { $$ = P->str("let", 3); }
  | '(' ')' { $$ = P->str("()", 2); }
  | '(' TK_UNDERSCORE SYMBOL num_list ')'
      {
        std::string s = std::string("(_ ") + $3;
        for (const zolv::QNumber& q : *$4) {
          s += ' ';
          s += q.to_str();
        }
        s += ")";
        $$ = P->str(std::move(s));
      }
  | '(' attribute_value_list ')'
      {
        std::string s = "(";
        for (std::size_t i = 0; i < $2->size(); ++i) {
          if (i) s += " ";
          s += (*$2)[i];
        }
        s += ")";
        $$ = P->str(std::move(s));
      }
  ;

attribute_value_list
  : attribute_value
      {
        $$ = Pool::add(P->texts);
        $$->push_back($1);
      }
  | attribute_value_list attribute_value
      {
        $$ = $1;
        $$->push_back($2);
      }
  ;

verbatim_term
  : attribute_value
  | KEYWORD
  ;

verbatim_term_list
  : verbatim_term
      {
        $$ = Pool::add(P->texts);
        $$->push_back($1);
      }
  | verbatim_term_list verbatim_term
      {
        $$ = $1;
        $$->push_back($2);
      }
  ;

%%

int zolv_smtlib2_parser_lex(ZOLV_SMTLIB2_PARSER_STYPE* lval, void* scanner);

// Where a command must begin, anything but an opening parenthesis is
// dropped without a message; the end of the input there ends the call.
static int command_lex(ZOLV_SMTLIB2_PARSER_STYPE* lval, void* scanner, zolv::smtlib2::ParseState* st)
{
  current_pool = st->pool;
  if (!st->at_start) return zolv_smtlib2_parser_lex(lval, scanner);
  for (;;) {
    int t = zolv_smtlib2_parser_lex(lval, scanner);
    if (t == '(') {
      st->at_start = false;
      return t;
    }
    if (t == 0) {
      st->eof = true;
      return END_OF_INPUT;
    }
  }
}
