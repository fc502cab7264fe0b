// The operator correspondence between PSL grammar tokens, PSL node codes
// and the core codes the rest of the system understands.
#include "core/parser/psl/pslNode.h"

#include "core/utils/TamrixEnv.h"
#include "core/parser/psl/pslTokens.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"

namespace {

// Translates one operator code at a time among three numberings: grammar tokens, PSL node codes
// and core codes. In psl_conv_op the conversion kind picks the column to search, and the row found
// supplies the answer. The table is read-only and scanned from the top, so the order of rows
// matters where a code occurs twice. A code without a row ends in unknown_operator, which does not
// return, and kNoCore marks a row that has no core code.
const int kNoCore = -1;

// PSL trees use the core codes for operators that both languages share, so a row such as the one
// for IMPLIES holds the same code in psl and core.
struct ConvRow {
  // No token occurs in two rows, so a search by token has at most one answer.
  int token;
  // EQUAL stands in two rows, for "=" and "==", which is why a search by code depends on their
  // order.
  int psl;
  // Several PSL operators may share one core code: the strong and the weak until both give U. This
  // column loses the difference, so until_form in pslCoreConv.cpp adds the G part of a weak until
  // itself.
  int core;
};

// One row per token. For PSL_CONV_PSL_TO_TOKEN the first row of a code
// wins, so "=" comes before "==".
const ConvRow kRows[] = {
    {PSL_TOK_INTEGER, NUMBER, NUMBER},
    {PSL_TOK_REAL, NUMBER_REAL, NUMBER_REAL},
    {PSL_TOK_UWORD, NUMBER_UNSIGNED_WORD, NUMBER_UNSIGNED_WORD},
    {PSL_TOK_SWORD, NUMBER_SIGNED_WORD, NUMBER_SIGNED_WORD},
    {PSL_TOK_TRUE, TRUE, TRUE},
    {PSL_TOK_FALSE, FALSE, FALSE},
    {PSL_TOK_ID, ATOM, ATOM},
    {PSL_TOK_CONS, CONS, CONS},
    {PSL_TOK_CONCATENATION, CONCATENATION, CONCATENATION},
    {PSL_TOK_ARRAY, ARRAY, ARRAY},
    {PSL_TOK_CONTEXT, CONTEXT, CONTEXT},
    {PSL_TOK_FAILURE, FAILURE, FAILURE},
    {PSL_TOK_DOTNAME, DOT, DOT},
    {PSL_TOK_COMMA, COMMA, COMMA},
    {PSL_TOK_BOOLEAN, BOOLEAN, BOOLEAN},
    {PSL_TOK_CASE, CASE, CASE},
    {PSL_TOK_COLON, COLON, COLON},
    {PSL_TOK_IN, SETIN, SETIN},
    {PSL_TOK_UNION, UNION, UNION},
    {PSL_TOK_G, G, G},
    {PSL_TOK_F, F, F},
    {PSL_TOK_U, U, U},
    {PSL_TOK_EG, EG, EG},
    {PSL_TOK_EX, EX, EX},
    {PSL_TOK_EF, EF, EF},
    {PSL_TOK_AG, AG, AG},
    {PSL_TOK_AX, AX, AX},
    {PSL_TOK_AF, AF, AF},
    {PSL_TOK_A, AU, AU},
    {PSL_TOK_E, EU, EU},
    {PSL_TOK_IMPLIES, IMPLIES, IMPLIES},
    {PSL_TOK_IFF, IFF, IFF},
    {PSL_TOK_OR, OR, OR},
    {PSL_TOK_XOR, XOR, XOR},
    {PSL_TOK_XNOR, XNOR, XNOR},
    {PSL_TOK_AND, AND, AND},
    {PSL_TOK_EQ, EQUAL, EQUAL},
    {PSL_TOK_EQEQ, EQUAL, EQUAL},
    {PSL_TOK_NE, NOTEQUAL, NOTEQUAL},
    {PSL_TOK_GT, GT, GT},
    {PSL_TOK_GE, GE, GE},
    {PSL_TOK_LT, LT, LT},
    {PSL_TOK_LE, LE, LE},
    {PSL_TOK_LSHIFT, LSHIFT, LSHIFT},
    {PSL_TOK_RSHIFT, RSHIFT, RSHIFT},
    {PSL_TOK_PLUS, PLUS, PLUS},
    {PSL_TOK_MINUS, MINUS, MINUS},
    {PSL_TOK_TIMES, TIMES, TIMES},
    {PSL_TOK_DIVIDE, DIVIDE, DIVIDE},
    {PSL_TOK_MOD, MOD, MOD},
    {PSL_TOK_NOT, NOT, NOT},
    {PSL_TOK_UMINUS, UMINUS, UMINUS},
    {PSL_TOK_BITSELECTION, BIT_SELECTION, BIT_SELECTION},
    {PSL_TOK_BOOL, CAST_BOOL, CAST_BOOL},
    {PSL_TOK_WORD1, CAST_WORD1, CAST_WORD1},
    {PSL_TOK_SIGNED, CAST_SIGNED, CAST_SIGNED},
    {PSL_TOK_UNSIGNED, CAST_UNSIGNED, CAST_UNSIGNED},
    {PSL_TOK_EXTEND, EXTEND, EXTEND},
    {PSL_TOK_UWCONST, UWCONST, UWCONST},
    {PSL_TOK_SWCONST, SWCONST, SWCONST},
    {PSL_TOK_RESIZE, WRESIZE, WRESIZE},
    {PSL_TOK_SIZEOF, WSIZEOF, WSIZEOF},
    {PSL_TOK_TOINT, CAST_TOINT, CAST_TOINT},

    {PSL_TOK_ALWAYS, PSL_OP_ALWAYS, G},
    {PSL_TOK_EVENTUALLY_S, PSL_OP_EVENTUALLY_S, F},
    {PSL_TOK_NEXT_S, PSL_OP_NEXT_S, X},
    {PSL_TOK_NEXT, PSL_OP_NEXT, X},
    {PSL_TOK_X_S, PSL_OP_X_S, X},
    {PSL_TOK_X, PSL_OP_X, X},
    {PSL_TOK_UNTIL_S, PSL_OP_UNTIL_S, U},
    {PSL_TOK_UNTIL, PSL_OP_UNTIL, U},
    {PSL_TOK_WORD_OR, PSL_OP_WORD_OR, OR},
    {PSL_TOK_HAT, PSL_OP_HAT, XOR},
    {PSL_TOK_TILDE, PSL_OP_BITWISE_NOT, NOT},
    {PSL_TOK_BOUNDS, PSL_BOUNDS, TWODOTS},
    {PSL_TOK_SELECT, PSL_BIT_SELECT, PSL_BIT_SELECT},

    {PSL_TOK_SERE, PSL_SERE_BLOCK, kNoCore},
    {PSL_TOK_SERECONCAT, PSL_SERE_SEQUENCE, kNoCore},
    {PSL_TOK_SEREFUSION, PSL_SERE_FUSE, kNoCore},
    {PSL_TOK_SERECOMPOUND, PSL_SERE_COMBINE, kNoCore},
    {PSL_TOK_SEREREPEATED, PSL_SERE_REPEAT, kNoCore},
    {PSL_TOK_REPLPROP, PSL_REPLICATED, kNoCore},
    {PSL_TOK_INF, PSL_INFINITY, kNoCore},
    {PSL_TOK_FORALL, PSL_REPL_ALL, kNoCore},
    {PSL_TOK_FORANY, PSL_REPL_ANY, kNoCore},
    {PSL_TOK_PIPEMINUSGT, PSL_IMPL_OVERLAP, kNoCore},
    {PSL_TOK_PIPEEQGT, PSL_IMPL_NEXT, kNoCore},
    {PSL_TOK_NEVER, PSL_OP_NEVER, kNoCore},
    {PSL_TOK_WITHIN_S, PSL_OP_WITHIN_S, kNoCore},
    {PSL_TOK_WITHIN, PSL_OP_WITHIN, kNoCore},
    {PSL_TOK_WITHIN_S_INC, PSL_OP_WITHIN_S_INC, kNoCore},
    {PSL_TOK_WITHIN_INC, PSL_OP_WITHIN_INC, kNoCore},
    {PSL_TOK_WHILENOT_S, PSL_OP_WHILENOT_S, kNoCore},
    {PSL_TOK_WHILENOT, PSL_OP_WHILENOT, kNoCore},
    {PSL_TOK_WHILENOT_S_INC, PSL_OP_WHILENOT_S_INC, kNoCore},
    {PSL_TOK_WHILENOT_INC, PSL_OP_WHILENOT_INC, kNoCore},
    {PSL_TOK_NEXT_EVENT_A_S, PSL_OP_NEXT_EVENT_ALL_S, kNoCore},
    {PSL_TOK_NEXT_EVENT_A, PSL_OP_NEXT_EVENT_ALL, kNoCore},
    {PSL_TOK_NEXT_EVENT_E_S, PSL_OP_NEXT_EVENT_SOME_S, kNoCore},
    {PSL_TOK_NEXT_EVENT_E, PSL_OP_NEXT_EVENT_SOME, kNoCore},
    {PSL_TOK_NEXT_EVENT_S, PSL_OP_NEXT_EVENT_S, kNoCore},
    {PSL_TOK_NEXT_EVENT, PSL_OP_NEXT_EVENT, kNoCore},
    {PSL_TOK_NEXT_A_S, PSL_OP_NEXT_ALL_S, kNoCore},
    {PSL_TOK_NEXT_E_S, PSL_OP_NEXT_SOME_S, kNoCore},
    {PSL_TOK_NEXT_A, PSL_OP_NEXT_ALL, kNoCore},
    {PSL_TOK_NEXT_E, PSL_OP_NEXT_SOME, kNoCore},
    {PSL_TOK_BEFORE_S, PSL_OP_BEFORE_S, kNoCore},
    {PSL_TOK_BEFORE, PSL_OP_BEFORE, kNoCore},
    {PSL_TOK_BEFORE_S_INC, PSL_OP_BEFORE_S_INC, kNoCore},
    {PSL_TOK_BEFORE_INC, PSL_OP_BEFORE_INC, kNoCore},
    {PSL_TOK_UNTIL_S_INC, PSL_OP_UNTIL_S_INC, kNoCore},
    {PSL_TOK_UNTIL_INC, PSL_OP_UNTIL_INC, kNoCore},
    {PSL_TOK_ABORT, PSL_OP_ABORT, kNoCore},
    {PSL_TOK_W, PSL_OP_WEAK_UNTIL, kNoCore},
    {PSL_TOK_PIPEPIPE, PSL_OP_VBAR_OR, kNoCore},
    {PSL_TOK_AMPAMP, PSL_OP_MATCH_AND, kNoCore},
    {PSL_TOK_LBSPLAT, PSL_REP_STAR, kNoCore},
    {PSL_TOK_LBEQ, PSL_REP_EQUAL, kNoCore},
    {PSL_TOK_LBMINUSGT, PSL_REP_GOTO, kNoCore},
    {PSL_TOK_LBPLUSRB, PSL_REP_PLUS, kNoCore},
    {PSL_TOK_COND, PSL_COND, kNoCore},
};

// The result points into the constant table, so it stays valid and nobody frees it.
const ConvRow *find_by_token(int token)
{
  for (const ConvRow &r : kRows)
    if (r.token == token) return &r;
  return nullptr;
}

// Core codes that PSL trees use as well, such as G, are found here. X and TWODOTS stand in the
// core column only, so they are not.
const ConvRow *find_by_code(int code)
{
  for (const ConvRow &r : kRows)
    if (r.psl == code) return &r;
  return nullptr;
}

// Being noreturn, it lets psl_conv_op use the row right after the null test.
[[noreturn]] void unknown_operator(TamrixEnv_ptr env, int op)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  // Printed before the internal error, which does not come back, and with the number just as the
  // caller passed it.
  StreamMgr_print_error(streams, "psl_conv_op: operator type not supported \"%d\"\n", op);
  ErrorMgr_internal_error(errmgr, "Invalid operator.");
}

}  // namespace

// The kind also tells how op is read, as a token or as a PSL code. PSL_TOK_ALWAYS becomes
// PSL_OP_ALWAYS under PSL_CONV_TOKEN_TO_PSL and G under PSL_CONV_TOKEN_TO_CORE; PSL_OP_ALWAYS
// becomes PSL_TOK_ALWAYS under PSL_CONV_PSL_TO_TOKEN.
PslOp psl_conv_op(TamrixEnv_ptr env, PslConvKind kind, PslOp op)
{
  switch (kind) {
    case PSL_CONV_TOKEN_TO_PSL:
    case PSL_CONV_TOKEN_TO_CORE: {
      const ConvRow *row = find_by_token(op);
      if (row == nullptr) unknown_operator(env, op);
      if (kind == PSL_CONV_TOKEN_TO_PSL) return (PslOp)row->psl;
      // Coming from a token, a missing core code is an error: PSL_TOK_NEVER ends here.
      if (row->core == kNoCore) unknown_operator(env, op);
      return (PslOp)row->core;
    }
    case PSL_CONV_PSL_TO_CORE:
    case PSL_CONV_PSL_TO_PSL:
    case PSL_CONV_PSL_TO_TOKEN: {
      // PSL_GROUP has no row and is answered before the search, which would end in
      // unknown_operator.
      if (op == PSL_GROUP) {
        if (kind == PSL_CONV_PSL_TO_CORE) return -1;
        if (kind == PSL_CONV_PSL_TO_PSL) return op;
        return PSL_TOK_CONCATENATION;
      }
      const ConvRow *row = find_by_code(op);
      if (row == nullptr) unknown_operator(env, op);
      // Coming from a PSL code, a missing core code is returned as -1 without an error. The caller
      // has to rewrite such an operator first, as ltl does when it builds PSL_OP_NEVER from G and
      // NOT.
      if (kind == PSL_CONV_PSL_TO_CORE) return (PslOp)row->core;
      // The code comes back unchanged, but the search has made sure that it has a row.
      if (kind == PSL_CONV_PSL_TO_PSL) return op;
      return (PslOp)row->token;
    }
    default: {
      ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
      ErrorMgr_internal_error(errmgr, "PSL_OP_CONV: invalid conversion type.\n");
    }
  }
}
