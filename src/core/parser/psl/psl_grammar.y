/* PSL grammar: builds one typed PSL expression through the constructors of
   pslExpr, which check the classes of the operands. */
%define api.prefix {psl_yy}
%define parse.error simple

%code requires {
#include "core/parser/psl/pslExpr.h"
}

%{
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/utils/TamrixEnv.h"
#include "core/parser/parser.h"
#include "core/parser/parserInt.h"
#include "core/parser/psl/pslExpr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/big_stack.h"

extern int tamrix_yylineno;

#include "core/parser/parserStack.h"

#define YYINITDEPTH 200
// The grown stacks are tracked so that a parse left by an error releases them.
#define YYMALLOC parser_stack_alloc
#define YYFREE parser_stack_free
// Deep right-nested sequences and implications must not run out of stack.
#define YYMAXDEPTH 4000000

#define ENV __psl_parser_env__
#define E(x) (x)
%}

%union {
  int ival;
  char *wval;
  PslExpr pexpr;
}

%token TKN_END 258
%token <ival> TKN_INTEGER 262
%token <wval> TKN_REAL 263 TKN_WORDNUM 264 TKN_ID 283
%token TKN_TRUE 266 TKN_FALSE 267
%token TKN_UWORD 268 TKN_SWORD 269 TKN_IN_CTX 270
%token TKN_ASSIGN 271 TKN_NAME 272
%token TKN_SERE 273 TKN_SERECONCAT 274 TKN_SEREFUSION 275
%token TKN_SERECOMPOUND 276 TKN_SEREREPEATED 277 TKN_CONS 278
%token TKN_CONCATENATION 279 TKN_REPLPROP 280 TKN_ARRAY 281
%token TKN_CONTEXT 282 TKN_FAILURE 284 TKN_COND 285
%token TKN_INF 339 TKN_DOT 340 TKN_PROPERTY 345
%token TKN_SEQUENCE 346
%token <ival> TKN_FORALL 351 TKN_FORANY 352
%token TKN_BOOLEAN 357 TKN_CASE 358 TKN_ESAC 362
%token TKN_BOUNDS 369
%token <ival> TKN_PIPEMINUSGT 370 TKN_PIPEEQGT 371
%token TKN_DOTNAME 372
%token TKN_LP 374 TKN_RP 375 TKN_LC 376 TKN_RC 377
%token TKN_LB 378 TKN_RB 379 TKN_COMMA 380
%token <ival> TKN_ALWAYS 385 TKN_NEVER 386 TKN_EVENTUALLY_S 387
%token <ival> TKN_WITHIN_S 388 TKN_WITHIN 389 TKN_WITHIN_S_INC 390
%token <ival> TKN_WITHIN_INC 391 TKN_WHILENOT_S 392 TKN_WHILENOT 393
%token <ival> TKN_WHILENOT_S_INC 394 TKN_WHILENOT_INC 395
%token <ival> TKN_NEXT_EVENT_A_S 396 TKN_NEXT_EVENT_A 397
%token <ival> TKN_NEXT_EVENT_E_S 398 TKN_NEXT_EVENT_E 399
%token <ival> TKN_NEXT_EVENT_S 400 TKN_NEXT_EVENT 401
%token <ival> TKN_NEXT_A_S 402 TKN_NEXT_E_S 403 TKN_NEXT_A 404
%token <ival> TKN_NEXT_E 405 TKN_NEXT_S 406 TKN_NEXT 407
%token <ival> TKN_BEFORE_S 409 TKN_BEFORE 410 TKN_BEFORE_S_INC 411
%token <ival> TKN_BEFORE_INC 412 TKN_UNTIL_S 413 TKN_UNTIL 414
%token <ival> TKN_UNTIL_S_INC 415 TKN_UNTIL_INC 416
%token TKN_ABORT 417
%token <ival> TKN_G 421 TKN_X_S 422 TKN_X 423 TKN_F 424
%token <ival> TKN_U 425 TKN_W 426
%token <ival> TKN_EG 427 TKN_EX 428 TKN_EF 429 TKN_AG 430
%token <ival> TKN_AX 431 TKN_AF 432 TKN_A 433 TKN_E 434
%token <ival> TKN_IN 435 TKN_UNION 436
%token TKN_QUESTIONMARK 437 TKN_COLON 438 TKN_SEMI 439
%token <ival> TKN_PIPEPIPE 440 TKN_AMPAMP 441 TKN_IMPLIES 442
%token <ival> TKN_IFF 443 TKN_OR 444
%token TKN_TILDEOR 445 TKN_WORD_OR 446 TKN_POSEDGE 447
%token TKN_NEGEDGE 448
%token <ival> TKN_HAT 449 TKN_XOR 450 TKN_XNOR 451
%token TKN_HATTILDE 452 TKN_TILDEHAT 453
%token <ival> TKN_AND 454
%token TKN_TILDEAND 455
%token <ival> TKN_EQEQ 456 TKN_NE 457
%token TKN_EQEQEQ 458 TKN_NEEQ 459
%token <ival> TKN_EQ 460 TKN_GT 461 TKN_GE 462 TKN_LT 463
%token <ival> TKN_LE 464 TKN_LSHIFT 465 TKN_RSHIFT 466
%token <ival> TKN_SELECT 467
%token TKN_RROTATE 468 TKN_LROTATE 469
%token <ival> TKN_PLUS 470 TKN_MINUS 471 TKN_TIMES 472
%token <ival> TKN_DIVIDE 473 TKN_MOD 474
%token TKN_POWER 475
%token <ival> TKN_NOT 476
%token TKN_TILDE 477
%token <ival> TKN_LBSPLAT 478 TKN_LBEQ 479 TKN_LBMINUSGT 480
%token <ival> TKN_LBPLUSRB 481 TKN_CONCAT 482
%token <ival> TKN_BOOL 483 TKN_RESIZE 484 TKN_SIZEOF 485
%token <ival> TKN_TOINT 486 TKN_UWCONST 487
%token TKN_BITSELECTION 488 TKN_UMINUS 489
%token <ival> TKN_SWCONST 490 TKN_WORD1 491 TKN_SIGNED 492
%token <ival> TKN_UNSIGNED 493 TKN_EXTEND 494
%token TKN_GRSEQUENCE 496 TKN_PSLSPEC 497

%type <pexpr> named_property property expr primary number_const boolean_const
%type <pexpr> word_const word_function hier_id concatenation multi_concatenation
%type <pexpr> expr_list unary_expr binary_expr ite_expr case_expr case_list
%type <pexpr> fl_property obe_operation replicated_property opt_replicator_range
%type <pexpr> value_set value_prefix value braced_sere sere opt_count count
%type <pexpr> range bound within_start
%type <ival> replicator_kind

// Texts of tokens dropped by a failed parse.
%destructor { psl_text_free($$); } <wval>

%right TKN_G TKN_ALWAYS TKN_NEVER
%left TKN_IFF TKN_IMPLIES
%right TKN_EVENTUALLY_S TKN_NEXT TKN_NEXT_S
%left TKN_BEFORE_S TKN_BEFORE TKN_BEFORE_S_INC TKN_BEFORE_INC
%left TKN_UNTIL_S TKN_UNTIL TKN_UNTIL_S_INC TKN_UNTIL_INC
%left TKN_ABORT
%right TKN_X TKN_X_S TKN_F TKN_AX TKN_AG TKN_AF TKN_EX TKN_EG TKN_EF
%left TKN_UNION TKN_IN
%right TKN_QUESTIONMARK TKN_COLON REPLICATED
%left TKN_PIPEPIPE
%left TKN_AMPAMP
%left TKN_OR
%left TKN_HAT TKN_XOR TKN_XNOR
%left TKN_AND
%left TKN_EQ TKN_EQEQ TKN_NE
%left TKN_LT TKN_LE TKN_GT TKN_GE
%left TKN_LSHIFT TKN_RSHIFT
%left TKN_PLUS TKN_MINUS
%left TKN_TIMES TKN_DIVIDE TKN_MOD TKN_CONCAT

%start psl_input

%%

psl_input
  : TKN_PSLSPEC named_property TKN_SEMI TKN_END
      { psl_parsed_tree = $2.psl_node; YYACCEPT; }
  | TKN_GRSEQUENCE braced_sere TKN_SEMI TKN_END
      { psl_parsed_tree = $2.psl_node; YYACCEPT; }
  | named_property TKN_SEMI
      { psl_parsed_tree = $1.psl_node; Parser_switch_to_smv(); YYACCEPT; }
  | named_property TKN_END
      { psl_yyerror("Unexpected end of file (did you forget a semicolon ';' ?)\n");
        Parser_switch_to_smv(); YYABORT; }
  ;

named_property
  : property
  | TKN_NAME hier_id TKN_ASSIGN property
      { psl_property_name = $2.psl_node; $$ = $4; }
  ;

property
  : expr
  | expr TKN_IN_CTX hier_id { $$ = psl_expr_make_context(ENV, $3, $1); }
  | TKN_SEQUENCE braced_sere { $$ = $2; }
  ;

braced_sere
  : TKN_LC sere TKN_RC { $$ = $2; }
  ;

sere
  : expr { $$ = psl_expr_make_sere(ENV, $1); }
  | braced_sere { $$ = psl_expr_make_sere(ENV, $1); }
  | sere TKN_SEMI sere { $$ = psl_expr_make_sere_concat(ENV, $1, $3); }
  | braced_sere TKN_COLON braced_sere { $$ = psl_expr_make_sere_fusion(ENV, $1, $3); }
  | braced_sere TKN_AMPAMP braced_sere { $$ = psl_expr_make_sere_compound_binary_op(ENV, $1, $2, $3); }
  | braced_sere TKN_AND braced_sere { $$ = psl_expr_make_sere_compound_binary_op(ENV, $1, $2, $3); }
  | braced_sere TKN_OR braced_sere { $$ = psl_expr_make_sere_compound_binary_op(ENV, $1, $2, $3); }
  | sere TKN_LBSPLAT opt_count TKN_RB { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, $3); }
  | TKN_LBSPLAT opt_count TKN_RB { $$ = psl_expr_make_repeated_sere(ENV, $1, psl_expr_make_empty(), $2); }
  | sere TKN_LBPLUSRB { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, psl_expr_make_empty()); }
  | TKN_LBPLUSRB { $$ = psl_expr_make_repeated_sere(ENV, $1, psl_expr_make_empty(), psl_expr_make_empty()); }
  | expr TKN_LBEQ count TKN_RB { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, $3); }
  | expr TKN_LBMINUSGT opt_count TKN_RB { $$ = psl_expr_make_repeated_sere(ENV, $2, $1, $3); }
  ;

expr
  : primary | unary_expr | binary_expr | ite_expr | case_expr | fl_property
  ;

primary
  : number_const | boolean_const | word_const | word_function | hier_id
  | concatenation | multi_concatenation
  | TKN_LP expr TKN_RP { $$ = $2; }
  ;

number_const
  : TKN_INTEGER { $$ = psl_expr_make_number(ENV, $1); }
  | TKN_REAL { $$ = psl_expr_make_real_number(ENV, $1); psl_text_free($1); }
  ;

boolean_const
  : TKN_TRUE { $$ = psl_expr_make_boolean_value(ENV, 1); }
  | TKN_FALSE { $$ = psl_expr_make_boolean_value(ENV, 0); }
  ;

word_const
  : TKN_WORDNUM
      {
        // Copied first: a refused constant leaves through the error manager.
        std::string text($1);
        psl_text_free($1);
        $$ = psl_expr_make_word_number(ENV, text.c_str());
      }
  | TKN_UWCONST TKN_LP expr TKN_COMMA expr TKN_RP
      { $$ = psl_expr_make_binary_op(ENV, $3, $1, $5, KLASS_NUMERIC, KLASS_WORD); }
  | TKN_SWCONST TKN_LP expr TKN_COMMA expr TKN_RP
      { $$ = psl_expr_make_binary_op(ENV, $3, $1, $5, KLASS_NUMERIC, KLASS_WORD); }
  ;

word_function
  // Both yield integers; toint also takes Booleans and integers.
  : TKN_SIZEOF TKN_LP expr TKN_RP
      { $$ = psl_expr_make_unary_op(ENV, $1, $3, KLASS_WORD, KLASS_NUMERIC); }
  | TKN_TOINT TKN_LP expr TKN_RP
      { $$ = psl_expr_make_unary_op(ENV, $1, $3, KLASS_NUMERIC_BOOLEAN_WORD, KLASS_NUMERIC); }
  ;

hier_id
  : TKN_ID { $$ = psl_expr_make_atom(ENV, $1); psl_text_free($1); }
  | hier_id TKN_DOT TKN_ID
      { PslExpr a = psl_expr_make_atom(ENV, $3); psl_text_free($3); $$ = psl_expr_make_id(ENV, $1, a); }
  | hier_id TKN_DOT TKN_INTEGER
      { $$ = psl_expr_make_id(ENV, $1, psl_expr_make_number(ENV, $3)); }
  | hier_id TKN_LB expr TKN_RB { $$ = psl_expr_make_id_array(ENV, $1, $3); }
  ;

concatenation
  : TKN_LC expr_list TKN_RC { $$ = psl_expr_make_concatenation(ENV, $2); }
  ;

multi_concatenation
  : TKN_LC expr TKN_LC expr_list TKN_RC TKN_RC
      { $$ = psl_expr_make_multiple_concatenation(ENV, $2, $4); }
  ;

expr_list
  : expr { $$ = psl_expr_make_cons(ENV, $1, psl_expr_make_empty()); }
  | expr_list TKN_COMMA expr { $$ = psl_expr_make_cons(ENV, $3, $1); }
  ;

unary_expr
  : TKN_PLUS primary
      { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_NUMERIC_WORD, KLASS_NUMERIC_WORD); }
  | TKN_MINUS primary
      { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_NUMERIC_WORD, KLASS_NUMERIC_WORD); }
  | TKN_NOT primary
      { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD); }
  // Negations stack as in the model language (!!a).
  | TKN_NOT unary_expr
      { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD); }
  | TKN_BOOL TKN_LP expr TKN_RP
      { $$ = psl_expr_make_unary_op(ENV, $1, $3, KLASS_WORD, KLASS_BOOLEAN); }
  | TKN_WORD1 TKN_LP expr TKN_RP
      { $$ = psl_expr_make_unary_op(ENV, $1, $3, KLASS_BOOLEAN, KLASS_WORD); }
  | TKN_SIGNED TKN_LP expr TKN_RP
      { $$ = psl_expr_make_unary_op(ENV, $1, $3, KLASS_WORD, KLASS_WORD); }
  | TKN_UNSIGNED TKN_LP expr TKN_RP
      { $$ = psl_expr_make_unary_op(ENV, $1, $3, KLASS_WORD, KLASS_WORD); }
  | TKN_EXTEND TKN_LP expr TKN_COMMA primary TKN_RP
      { $$ = psl_expr_make_binary_mixed_op(ENV, $3, $1, $5, KLASS_WORD, KLASS_NUMERIC, KLASS_WORD); }
  | TKN_RESIZE TKN_LP expr TKN_COMMA primary TKN_RP
      { $$ = psl_expr_make_binary_mixed_op(ENV, $3, $1, $5, KLASS_WORD, KLASS_NUMERIC, KLASS_WORD); }
  ;

ite_expr
  : expr TKN_QUESTIONMARK expr TKN_COLON expr
      { $$ = psl_expr_make_ite(ENV, $1, $3, $5); }
  ;

case_expr
  : TKN_CASE case_list TKN_ESAC { $$ = $2; }
  ;

case_list
  : %empty { $$ = psl_expr_make_failure(ENV, "case conditions are not exhaustive", 1); }
  | expr TKN_COLON expr TKN_SEMI case_list
      { $$ = psl_expr_make_case(ENV, $1, $3, $5); }
  ;

binary_expr
  : expr TKN_PLUS expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_NUMERIC_WORD); }
  | expr TKN_MINUS expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_NUMERIC_WORD); }
  | expr TKN_TIMES expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_NUMERIC_WORD); }
  | expr TKN_DIVIDE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_NUMERIC_WORD); }
  | expr TKN_MOD expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_NUMERIC_WORD); }
  | expr TKN_EQ expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_BOOLEAN_WORD, KLASS_BOOLEAN); }
  | expr TKN_EQEQ expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_BOOLEAN_WORD, KLASS_BOOLEAN); }
  | expr TKN_NE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_BOOLEAN_WORD, KLASS_BOOLEAN); }
  | expr TKN_LT expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_BOOLEAN); }
  | expr TKN_LE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_BOOLEAN); }
  | expr TKN_GT expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_BOOLEAN); }
  | expr TKN_GE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_WORD, KLASS_BOOLEAN); }
  | expr TKN_AND expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD); }
  | expr TKN_OR expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD); }
  | expr TKN_XOR expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD); }
  | expr TKN_XNOR expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD); }
  | expr TKN_AMPAMP expr { $$ = psl_expr_make_binary_op(ENV, $1, TKN_AND, $3, KLASS_BOOLEAN, KLASS_BOOLEAN); }
  | expr TKN_PIPEPIPE expr { $$ = psl_expr_make_binary_op(ENV, $1, TKN_OR, $3, KLASS_BOOLEAN, KLASS_BOOLEAN); }
  | expr TKN_HAT expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_BOOLEAN, KLASS_BOOLEAN); }
  | expr TKN_IN expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_NUMERIC_BOOLEAN, KLASS_BOOLEAN); }
  | expr TKN_UNION expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, $1.klass, $1.klass); }
  | expr TKN_LSHIFT expr { $$ = psl_expr_make_binary_mixed_op(ENV, $1, $2, $3, KLASS_WORD, KLASS_NUMERIC_WORD, KLASS_WORD); }
  | expr TKN_RSHIFT expr { $$ = psl_expr_make_binary_mixed_op(ENV, $1, $2, $3, KLASS_WORD, KLASS_NUMERIC_WORD, KLASS_WORD); }
  | expr TKN_CONCAT expr { $$ = psl_expr_make_word_concatenation(ENV, $1, $3); }
  | TKN_SELECT TKN_LP expr TKN_COMMA expr TKN_COMMA expr TKN_RP
      { $$ = psl_expr_make_bit_selection(ENV, $3, $5, $7); }
  ;

fl_property
  : expr TKN_IFF expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD); }
  | expr TKN_IMPLIES expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_BOOLEAN_WORD, KLASS_BOOLEAN_WORD); }
  | expr TKN_ABORT expr { $$ = psl_expr_make_abort(ENV, $1, $3); }
  | TKN_X expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_X_S expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_F expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_G expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_ALWAYS expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_NEVER expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_NEXT expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_NEXT_S expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_EVENTUALLY_S expr { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_ALWAYS braced_sere { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_NEVER braced_sere { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_EVENTUALLY_S braced_sere { $$ = psl_expr_make_unary_op(ENV, $1, $2, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKN_UNTIL_S expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKN_UNTIL expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKN_UNTIL_S_INC expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKN_UNTIL_INC expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKN_BEFORE_S expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKN_BEFORE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKN_BEFORE_S_INC expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKN_BEFORE_INC expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_LB expr TKN_U expr TKN_RB { $$ = psl_expr_make_binary_op(ENV, $2, $3, $4, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_LB expr TKN_W expr TKN_RB { $$ = psl_expr_make_binary_op(ENV, $2, $3, $4, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKN_X TKN_LB expr TKN_RB TKN_LP expr TKN_RP
      { $$ = psl_expr_make_extended_next_op(ENV, $1, $6, $3, psl_expr_make_empty()); }
  | TKN_X_S TKN_LB expr TKN_RB TKN_LP expr TKN_RP
      { $$ = psl_expr_make_extended_next_op(ENV, $1, $6, $3, psl_expr_make_empty()); }
  | TKN_NEXT TKN_LB expr TKN_RB TKN_LP expr TKN_RP
      { $$ = psl_expr_make_extended_next_op(ENV, $1, $6, $3, psl_expr_make_empty()); }
  | TKN_NEXT_S TKN_LB expr TKN_RB TKN_LP expr TKN_RP
      { $$ = psl_expr_make_extended_next_op(ENV, $1, $6, $3, psl_expr_make_empty()); }
  | next_ae TKN_LB range TKN_RB TKN_LP expr TKN_RP
      { $$ = psl_expr_make_extended_next_op(ENV, $<ival>1, $6, $3, psl_expr_make_empty()); }
  | next_event TKN_LP expr TKN_RP TKN_LP expr TKN_RP
      { $$ = psl_expr_make_extended_next_op(ENV, $<ival>1, $6, psl_expr_make_empty(), $3); }
  | next_event TKN_LP expr TKN_RP TKN_LB expr TKN_RB TKN_LP expr TKN_RP
      { $$ = psl_expr_make_extended_next_op(ENV, $<ival>1, $9, $6, $3); }
  | next_event_ae TKN_LP expr TKN_RP TKN_LB range TKN_RB TKN_LP expr TKN_RP
      { $$ = psl_expr_make_extended_next_op(ENV, $<ival>1, $9, $6, $3); }
  | braced_sere TKN_LP expr TKN_RP
      { $$ = psl_expr_make_suffix_implication_strong(ENV, $1, TKN_PIPEMINUSGT, $3); }
  | braced_sere suffix_op braced_sere TKN_NOT
      { $$ = psl_expr_make_suffix_implication_strong(ENV, $1, $<ival>2, $3); }
  | braced_sere suffix_op braced_sere
      { $$ = psl_expr_make_suffix_implication_weak(ENV, $1, $<ival>2, $3); }
  | within_op TKN_LP within_start TKN_COMMA expr TKN_RP braced_sere
      { $$ = psl_expr_make_within(ENV, $<ival>1, $3, $5, $7); }
  | whilenot_op TKN_LP expr TKN_RP braced_sere
      { $$ = psl_expr_make_whilenot(ENV, $<ival>1, $3, $5); }
  | obe_operation
  | replicated_property
  ;

next_ae : TKN_NEXT_A { $<ival>$ = $1; } | TKN_NEXT_A_S { $<ival>$ = $1; }
        | TKN_NEXT_E { $<ival>$ = $1; } | TKN_NEXT_E_S { $<ival>$ = $1; } ;
next_event : TKN_NEXT_EVENT { $<ival>$ = $1; } | TKN_NEXT_EVENT_S { $<ival>$ = $1; } ;
next_event_ae : TKN_NEXT_EVENT_A { $<ival>$ = $1; } | TKN_NEXT_EVENT_A_S { $<ival>$ = $1; }
              | TKN_NEXT_EVENT_E { $<ival>$ = $1; } | TKN_NEXT_EVENT_E_S { $<ival>$ = $1; } ;
suffix_op : TKN_PIPEMINUSGT { $<ival>$ = $1; } | TKN_PIPEEQGT { $<ival>$ = $1; } ;
within_op : TKN_WITHIN_S { $<ival>$ = $1; } | TKN_WITHIN { $<ival>$ = $1; }
          | TKN_WITHIN_S_INC { $<ival>$ = $1; } | TKN_WITHIN_INC { $<ival>$ = $1; } ;
whilenot_op : TKN_WHILENOT_S { $<ival>$ = $1; } | TKN_WHILENOT { $<ival>$ = $1; }
            | TKN_WHILENOT_S_INC { $<ival>$ = $1; } | TKN_WHILENOT_INC { $<ival>$ = $1; } ;

within_start : braced_sere | expr ;

obe_operation
  : TKN_AX expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKN_AG expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKN_AF expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKN_EX expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKN_EG expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKN_EF expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKN_A TKN_LB expr TKN_U expr TKN_RB { $$ = psl_expr_make_obe_binary(ENV, $3, $1, $5); }
  | TKN_E TKN_LB expr TKN_U expr TKN_RB { $$ = psl_expr_make_obe_binary(ENV, $3, $1, $5); }
  ;

replicated_property
  : replicator_kind TKN_ID opt_replicator_range TKN_IN value_set TKN_COLON expr %prec REPLICATED
      {
        PslExpr id = psl_expr_make_atom(ENV, $2);
        psl_text_free($2);
        // A damaged range or value set was reported; it must not reach
        // the replicator constructor.
        if ($3.klass == -1 || $5.klass == -1) YYABORT;
        $$ = psl_expr_make_replicated_property(
            ENV, psl_expr_make_replicator(ENV, $1, id, $3, $5), $7);
      }
  ;

replicator_kind : TKN_FORALL | TKN_FORANY ;

opt_replicator_range
  : %empty { $$ = psl_expr_make_empty(); }
  | TKN_LB range TKN_RB { $$ = $2; }
  | TKN_LB error TKN_RB { psl_error(); $$.klass = -1; $$.psl_node = nullptr; }
  ;

value_set
  : TKN_LC value_prefix value TKN_RC
      { $$ = ($2.klass == -1) ? $2 : psl_expr_make_cons(ENV, $3, $2); }
  | TKN_BOOLEAN { $$ = psl_expr_make_boolean_type(ENV); }
  | TKN_LC value_prefix error TKN_RC { psl_error(); $$.klass = -1; $$.psl_node = nullptr; }
  ;

value_prefix
  : %empty { $$ = psl_expr_make_empty(); }
  | value_prefix value TKN_COMMA
      { $$ = ($1.klass == -1) ? $1 : psl_expr_make_cons(ENV, $2, $1); }
  | value_prefix error TKN_COMMA { psl_error(); $$.klass = -1; $$.psl_node = nullptr; }
  ;

value : expr | range ;

opt_count
  : %empty { $$ = psl_expr_make_empty(); }
  | count
  ;

count
  : TKN_INTEGER { $$ = psl_expr_make_number(ENV, $1); }
  | range
  | hier_id
  ;

range
  : bound TKN_COLON bound { $$ = psl_expr_make_range(ENV, $1, $3); }
  ;

bound
  : TKN_INTEGER { $$ = psl_expr_make_number(ENV, $1); }
  | TKN_MINUS TKN_INTEGER { $$ = psl_expr_make_number(ENV, -$2); }
  | hier_id
  ;

%%

static int psl_reported_line(void)
{
  return tamrix_yylineno + psl_yylineno - 1;
}

void psl_yyerror(const char *format, ...)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__psl_parser_env__,
                                                             ENV_STREAM_MANAGER);
  FILE *err = StreamMgr_get_error_stream(streams);
  fprintf(err, "PSL parse error line %d: ", psl_reported_line());
  va_list ap;
  va_start(ap, format);
  vfprintf(err, format, ap);
  va_end(ap);
  fputc('\n', err);
}

namespace {
// Token texts handed out by the scanner and not yet released by the
// grammar: a parse abandoned through the error manager leaves some.
std::unordered_set<char *> &pending_texts()
{
  static std::unordered_set<char *> texts;
  return texts;
}
}  // namespace

char *psl_text_new(const char *text)
{
  char *copy = strdup(text);
  if (copy == nullptr) parser_scanner_fatal("out of dynamic memory in psl_yylex()");
  pending_texts().insert(copy);
  return copy;
}

void psl_text_free(char *text)
{
  if (text == nullptr) return;
  pending_texts().erase(text);
  std::free(text);
}

void psl_yy_release_texts(void)
{
  for (char *t : pending_texts()) std::free(t);
  pending_texts().clear();
}

static void psl_nested_too_deeply(int bound)
{
  psl_yyerror("expression nested deeper than %d levels", bound);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(__psl_parser_env__, ENV_ERROR_MANAGER);
  ErrorMgr_tamrix_exit(errmgr, 1);
}

int psl_yyparse_bounded(void)
{
  struct Tracking {
    Tracking() { psl_node_depth_tracking_begin(Utils_max_expr_depth(), psl_nested_too_deeply); }
    ~Tracking() { psl_node_depth_tracking_end(); }
  } tracking;
  return psl_yyparse();
}

int psl_error(void)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(__psl_parser_env__,
                                                             ENV_STREAM_MANAGER);
  fprintf(StreamMgr_get_error_stream(streams), "PSL parse error line %d: \n",
          psl_reported_line());
  return 1;
}
