// The s-expression writer of the parser tests.
#include "parser_env.h"

#include <utility>

namespace qorvy_test {

// Turns a parse tree into one line of text, so that tests can compare whole trees as strings.
// sexp() keeps its own stack of pending nodes and literal texts, writes leaves directly, and asks
// type_name() for the label of the other nodes. The tree is only read, and the depth it can handle
// is bounded by memory for that stack rather than by the call stack.
const char *type_name(int type)
{
  switch (type) {
// One token gives both the case and its label, so the two cannot drift apart. The # operator takes
// the argument as written, without expanding it.
#define N(x) case x: return #x;
    N(TRANS) N(INIT) N(INVAR) N(ASSIGN) N(FAIRNESS) N(JUSTICE) N(COMPASSION)
    N(SPEC) N(LTLSPEC) N(PSLSPEC) N(INVARSPEC) N(COMPUTE) N(DEFINE) N(ISA)
    N(CONSTRAINT) N(MODULE) N(PROCESS) N(MODTYPE) N(CONSTANTS) N(PRED)
    N(PREDS_LIST) N(MIRROR) N(DEFINE_PROPERTY) N(SYNTAX_ERROR) N(FAILURE)
    N(CONTEXT) N(EU) N(AU) N(EBU) N(ABU) N(MINU) N(MAXU) N(VAR) N(FROZENVAR)
    N(IVAR) N(BOOLEAN) N(ARRAY) N(SCALAR) N(CONS) N(EQDEF) N(TWODOTS) N(FALSE)
    N(TRUE) N(SELF) N(CASE) N(COLON) N(IFTHENELSE) N(SIMPWFF) N(NEXTWFF)
    N(LTLWFF) N(CTLWFF) N(COMPWFF) N(COMMA) N(IMPLIES) N(IFF) N(OR) N(XOR)
    N(XNOR) N(AND) N(NOT) N(EX) N(AX) N(EF) N(AF) N(EG) N(AG) N(S) N(U) N(EBF)
    N(EBG) N(ABF) N(ABG) N(X) N(G) N(F) N(Y) N(Z) N(H) N(O) N(EQUAL)
    N(NOTEQUAL) N(LT) N(GT) N(LE) N(GE) N(UNION) N(SETIN) N(MOD) N(PLUS)
    N(MINUS) N(TIMES) N(DIVIDE) N(UMINUS) N(NEXT) N(SMALLINIT) N(DOT)
    N(UNSIGNED_WORD) N(SIGNED_WORD) N(INTEGER) N(REAL) N(LSHIFT) N(RSHIFT)
    N(BIT_SELECTION) N(CONCATENATION) N(CAST_BOOL) N(CAST_WORD1) N(CAST_SIGNED)
    N(CAST_UNSIGNED) N(EXTEND) N(WAREAD) N(WAWRITE) N(UWCONST) N(SWCONST)
    N(WRESIZE) N(WSIZEOF) N(CAST_TOINT) N(COMPID) N(ARRAY_TYPE) N(ARRAY_DEF)
    N(NFUNCTION) N(NFUNCTION_TYPE) N(FUN) N(COUNT) N(FLOOR) N(ITYPE)
    N(WORDARRAY_TYPE) N(CONSTARRAY) N(INTARRAY_TYPE) N(TYPEOF)
    N(CAST_TO_UNSIGNED_WORD)
    N(PSL_SERE_BLOCK) N(PSL_SERE_SEQUENCE) N(PSL_SERE_FUSE) N(PSL_SERE_COMBINE)
    N(PSL_SERE_REPEAT) N(PSL_REPLICATED) N(PSL_INFINITY) N(PSL_REPL_ALL)
    N(PSL_REPL_ANY) N(PSL_IMPL_OVERLAP) N(PSL_IMPL_NEXT) N(PSL_OP_ALWAYS)
    N(PSL_OP_NEVER) N(PSL_OP_EVENTUALLY_S) N(PSL_OP_NEXT_EVENT) N(PSL_OP_NEXT_S)
    N(PSL_OP_NEXT) N(PSL_OP_UNTIL) N(PSL_OP_UNTIL_S) N(PSL_OP_ABORT) N(PSL_OP_X)
    N(PSL_OP_X_S) N(PSL_OP_WEAK_UNTIL) N(PSL_OP_MATCH_AND) N(PSL_REP_STAR)
    N(PSL_REP_EQUAL) N(PSL_REP_GOTO) N(PSL_REP_PLUS) N(PSL_BOUNDS) N(PSL_COND)
    N(PSL_BIT_SELECT) N(PSL_OP_WITHIN) N(PSL_OP_WHILENOT) N(PSL_OP_BEFORE)
#undef N
    case INITIALLY_HOLDS: return "INITIALLY_HOLDS";
    case DELAY_EVENT: return "DELAY_EVENT";
    case ALWAYS_HOLDS_AFTER: return "ALWAYS_HOLDS_AFTER";
    // Trees that differ only in types without a case give the same text.
    default: return "?";
  }
}

std::string ParserEnv::sexp(node_ptr root)
{
  // Work items: a node to open, or a literal text to emit.
  std::vector<std::pair<node_ptr, const char *>> todo;
  std::string out;
  todo.push_back({root, nullptr});
  while (!todo.empty()) {
    auto [n, text] = todo.back();
    todo.pop_back();
    // The text is tested before the node, because a literal item also carries a null node and
    // would otherwise come out as nil.
    if (text != nullptr) {
      out += text;
      continue;
    }
    if (n == nullptr) {
      out += "nil";
      continue;
    }
    // Leaves such as atoms and numbers keep a string, an integer or a word number in left, not a
    // child node, so they must be written here and never reach the pushes below. Each continue
    // goes on with the while loop.
    switch (n->type) {
      case ATOM:
      case NUMBER_REAL:
      case NUMBER_FRAC:
      case NUMBER_EXP:
        out += UStringMgr_get_string_text((string_ptr)n->left);
        continue;
      case NUMBER:
        out += std::to_string(NODE_TO_INT(n->left));
        continue;
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: {
        out += n->type == NUMBER_SIGNED_WORD ? "sword:" : "uword:";
        // The width is not written, so words of equal value and different widths look alike.
        out += std::to_string(WordNumber_get_unsigned_value((WordNumber_ptr)n->left));
        continue;
      }
      // Constants and simple types are written bare, as TRUE and not (TRUE nil nil), and their
      // children are not shown.
      case TRUE: out += "TRUE"; continue;
      case BOOLEAN: out += "BOOLEAN"; continue;
      case INTEGER: out += "INTEGER"; continue;
      case REAL: out += "REAL"; continue;
      case FALSE: out += "FALSE"; continue;
      case FAILURE: out += "FAILURE"; continue;
      default: break;
    }
    out += "(";
    out += type_name(n->type);
    out += " ";
    // The stack hands back the last item first, so the parts are pushed in reverse. For PLUS over
    // 1 and 2 the pops give 1, a blank, 2 and the parenthesis, which makes (PLUS 1 2).
    todo.push_back({nullptr, ")"});
    todo.push_back({n->right, nullptr});
    todo.push_back({nullptr, " "});
    todo.push_back({n->left, nullptr});
  }
  return out;
}

}  // namespace qorvy_test
