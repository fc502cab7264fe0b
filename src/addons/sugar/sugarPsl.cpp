// PSL text of the automata add-on. The printer walks the tree with an explicit
// stack of chunks still to write, so deep trees (unrolled repetitions) print
// without deep recursion and in time linear in the text.
#include "addons/sugar/sugarPsl.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/compile/dependency/dependency.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/list.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

namespace {

// The copy comes from malloc, so whoever receives the result releases it with free, not delete.
// The extra byte in the size carries the terminating NUL along.
char *dup_text(const std::string &s)
{
  char *t = (char *)malloc(s.size() + 1);
  memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

// Null means the operator has no entry here, and the two callers react differently: psl_sprint_op
// reports an error, while Printer::expand may first hand the node to the model printer. Operators
// with their own case in expand, such as AND or IMPLIES, are absent, so psl_sprint_op rejects
// them.
const char *op_symbol(int op)
{
  switch (op) {
    case EQUAL: return "=";
    case NOTEQUAL: return "!=";
    case LT: return "<";
    case GT: return ">";
    case LE: return "<=";
    case GE: return ">=";
    case UNION: return "union";
    case SETIN: return "in";
    case MOD: return "%";
    case PLUS: return "+";
    case MINUS: return "-";
    case TIMES: return "*";
    case DIVIDE: return "/";
    case PSL_OP_HAT: return "xor";
    case PSL_OP_EQUALS: return "==";
    default: return nullptr;
  }
}

// The keywords end in a space, so callers append the operand directly. The results are string
// literals that stay valid for the whole run and must not be freed.
const char *next_keyword(int op)
{
  switch (op) {
    case PSL_OP_NEXT_EVENT_ALL_S: return "next_event_a! ";
    case PSL_OP_NEXT_EVENT_ALL: return "next_event_a ";
    case PSL_OP_NEXT_EVENT_SOME_S: return "next_event_e! ";
    case PSL_OP_NEXT_EVENT_SOME: return "next_event_e ";
    case PSL_OP_NEXT_EVENT_S: return "next_event! ";
    case PSL_OP_NEXT_EVENT: return "next_event ";
    case PSL_OP_NEXT_ALL_S: return "next_a! ";
    case PSL_OP_NEXT_SOME_S: return "next_e! ";
    case PSL_OP_NEXT_ALL: return "next_a ";
    case PSL_OP_NEXT_SOME: return "next_e ";
    case PSL_OP_NEXT_S: return "next! ";
    case PSL_OP_NEXT: return "next ";
    case PSL_OP_X_S: return "X! ";
    case PSL_OP_X: return "X ";
    default: return nullptr;
  }
}

// One chunk still to write: a literal text or a node to expand.
struct Chunk {
  // A non-null text wins and node is then ignored. The pointer is borrowed, so it must outlive the
  // pop; literals and static tables satisfy this, a temporary string would not.
  const char *text;
  // With text null as well, the chunk writes nothing, which is how an absent operand vanishes from
  // the output.
  node_ptr node;
};

class Printer {
 public:
  Printer(StreamMgr_ptr streams, ErrorMgr_ptr errmgr, MasterPrinter_ptr wff)
      : streams_(streams), errmgr_(errmgr), wff_(wff)
  {
  }

  std::string run(node_ptr root)
  {
    std::string out;
    todo_.push_back({nullptr, root});
    while (!todo_.empty()) {
      // The chunk is copied out before the pop because expand pushes onto the same vector, which
      // may reallocate and would invalidate a reference into it.
      Chunk p = todo_.back();
      todo_.pop_back();
      if (p.text != nullptr)
        out += p.text;
      else if (p.node != nullptr)
        expand(p.node, out);
    }
    return out;
  }

 private:
  // Chunks are pushed in reverse so that they pop in reading order.
  void seq(std::initializer_list<Chunk> chunks)
  {
    // Walks from the end back to the beginning, so the first chunk lands on top of the stack. For
    // an AND of a and b, the pushes are ")", b, " & ", a, "(" and the output reads "(a & b)".
    for (auto it = chunks.end(); it != chunks.begin();) todo_.push_back(*--it);
  }
  static Chunk t(const char *s) { return {s, nullptr}; }
  static Chunk n(node_ptr x) { return {nullptr, x}; }

  // Being marked noreturn, this relies on error_unreachable_code never coming back. expand depends
  // on that too, since the code after its call uses the symbol without checking it again.
  [[noreturn]] void unsupported(int op)
  {
    StreamMgr_print_error(streams_, "psl_node_sprint_expr: operator type not supported \"%d\"\n", op);
    error_unreachable_code();
  }

  void expand(node_ptr e, std::string &out)
  {
    const int op = node_get_type(e);
    // For ATOM and NUMBER the left field holds a string handle or an integer rather than a child
    // node. Those cases cast it themselves, and it must not be pushed as a chunk.
    node_ptr l = car(e), r = cdr(e);
    switch (op) {
      case CONTEXT:
        // The context is stored on the left but printed last, as in "a IN m". Without a context
        // the expression stands alone, with no " IN ".
        if (l != nullptr)
          seq({n(r), t(" IN "), n(l)});
        else
          seq({n(r)});
        return;
      case EU: seq({t("E ["), n(l), t(" U "), n(r), t("]")}); return;
      case AU: seq({t("A ["), n(l), t(" U "), n(r), t("]")}); return;
      case BOOLEAN: out += "boolean"; return;
      case ATOM: out += UStringMgr_get_string_text((string_ptr)l); return;
      case NUMBER: out += std::to_string((long long)(intptr_t)l); return;
      case ARRAY: seq({n(l), t("["), n(r), t("]")}); return;
      case DOT:
        if (l != nullptr) seq({n(l), t("."), n(r)});
        else seq({n(r)});
        return;
      case CONS:
        // The tail is written before the head, so a list prints in the opposite order to its
        // links: a chain holding c, then b, then a gives "a, b, c". The separator is dropped at
        // the last link, where the tail is null.
        if (r != nullptr) seq({n(r), t(", "), n(l)});
        else seq({n(l)});
        return;
      case FALSE: out += "FALSE"; return;
      case TRUE: out += "TRUE"; return;
      case CASE: {
        std::vector<Chunk> chunks{t("(case ")};
        node_ptr c = e;
        // Follows the chain of arms in a loop, so a long case adds its pieces in one step. In each
        // arm the car is a pair of condition and value, and the cdr leads to the next arm. Null or
        // a node of another type ends the walk.
        while (c != nullptr && node_get_type(c) == CASE) {
          chunks.push_back(n(car(car(c))));
          chunks.push_back(t(":"));
          chunks.push_back(n(cdr(car(c))));
          chunks.push_back(t(":"));
          c = cdr(c);
        }
        chunks.push_back(t(" endcase)"));
        for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) todo_.push_back(*it);
        return;
      }
      case IFTHENELSE:
        seq({t("("), n(car(l)), t(" ? "), n(cdr(l)), t(" : "), n(r), t(")")});
        return;
      case IMPLIES: seq({t("("), n(l), t(" -> "), n(r), t(")")}); return;
      case IFF: seq({t("("), n(l), t(" <-> "), n(r), t(")")}); return;
      case OR: seq({t("("), n(l), t(" | "), n(r), t(")")}); return;
      case XOR: seq({t("("), n(l), t(" xor "), n(r), t(")")}); return;
      case XNOR: seq({t("("), n(l), t(" xnor "), n(r), t(")")}); return;
      case AND: seq({t("("), n(l), t(" & "), n(r), t(")")}); return;
      case NOT: seq({t("!("), n(l), t(")")}); return;
      case EX: seq({t("EX ("), n(l), t(")")}); return;
      case AX: seq({t("AX ("), n(l), t(")")}); return;
      case EF: seq({t("EF ("), n(l), t(")")}); return;
      case AF: seq({t("AF ("), n(l), t(")")}); return;
      case EG: seq({t("EG ("), n(l), t(")")}); return;
      case AG: seq({t("AG ("), n(l), t(")")}); return;
      case U: seq({t("["), n(l), t(" U "), n(r), t("]")}); return;
      case G: seq({t("G ("), n(l), t(")")}); return;
      case F: seq({t("F ("), n(l), t(")")}); return;
      case PSL_SERE_BLOCK:
      case PSL_SERE_COMBINE: seq({t("{"), n(l), t("}")}); return;
      case PSL_SERE_SEQUENCE: seq({t("{"), n(l), t(" ; "), n(r), t("}")}); return;
      case PSL_SERE_FUSE: seq({t("{"), n(l), t(" : "), n(r), t("}")}); return;
      case PSL_SERE_REPEAT: {
        const char *sym = nullptr;
        // The kind of repetition is the type of the left child, whose own car is the repeated
        // sequence; the count is the right child of e. A star over a with count 3 prints
        // "{a[*3]}", and with no count "{a[*]}", because the null chunk writes nothing.
        switch (node_get_type(l)) {
          case PSL_REP_STAR: sym = "*"; break;
          case PSL_REP_EQUAL: sym = "="; break;
          case PSL_REP_GOTO: sym = "->"; break;
          case PSL_REP_PLUS: sym = "+"; break;
          default:
            StreamMgr_print_error(streams_,
                                  "psl_node_sprint_expr: operator type not supported in repeated sere\"%d\"\n",
                                  node_get_type(l));
            ErrorMgr_tamrix_exit(errmgr_, 1);
        }
        seq({t("{"), n(car(l)), t("["), t(sym), n(r), t("]}")});
        return;
      }
      case PSL_REPLICATED: seq({t("( "), n(l), t(" : "), n(r), t(" )")}); return;
      case PSL_REPL_ALL: {
        node_ptr range = psl_node_get_replicator_range(e);
        node_ptr values = psl_node_get_replicator_value_set(e);
        std::vector<Chunk> chunks{t("forall "), n(psl_node_get_replicator_id(e))};
        if (range != nullptr) {
          chunks.push_back(t(" ["));
          chunks.push_back(n(range));
          chunks.push_back(t(" ]"));
        }
        chunks.push_back(t(" in "));
        // The boolean value set prints as a bare word, as in "forall i in boolean", whereas other
        // sets are wrapped in braces.
        if (values != nullptr && node_get_type(values) == BOOLEAN) {
          chunks.push_back(n(values));
        } else {
          chunks.push_back(t(" {"));
          chunks.push_back(n(values));
          chunks.push_back(t(" }"));
        }
        for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) todo_.push_back(*it);
        return;
      }
      case PSL_IMPL_OVERLAP:
        // The left child is a pair of antecedent and consequent, and the right child serves as a
        // flag: when it is non-null, a "!" follows the consequent, giving "(a|->b!)" instead of
        // "(a|->b)".
        seq({t("("), n(car(l)), t("|->"), n(cdr(l)), t(r != nullptr ? "!)" : ")")});
        return;
      case PSL_IMPL_NEXT:
        seq({t("("), n(car(l)), t("|=>"), n(cdr(l)), t(r != nullptr ? "!)" : ")")});
        return;
      case PSL_OP_ALWAYS: seq({t("always ("), n(l), t(")")}); return;
      case PSL_OP_NEVER: seq({t("never ("), n(l), t(")")}); return;
      case PSL_OP_EVENTUALLY_S: seq({t("eventually! ("), n(l), t(")")}); return;
      case PSL_OP_WITHIN_S:
      case PSL_OP_WITHIN:
      case PSL_OP_WITHIN_S_INC:
      case PSL_OP_WITHIN_INC: {
        // Indexed by distance from PSL_OP_WITHIN_S, so the four operator codes must stay
        // consecutive and in the order of the table. Reordering them would print the wrong keyword
        // or read past the table.
        static const char *kw[] = {"within! (", "within (", "within!_ (", "within_ ("};
        seq({t(kw[op - PSL_OP_WITHIN_S]), n(car(l)), t(" , "), n(cdr(l)), t(") "), n(r)});
        return;
      }
      case PSL_OP_WHILENOT_S:
      case PSL_OP_WHILENOT:
      case PSL_OP_WHILENOT_S_INC:
      case PSL_OP_WHILENOT_INC: {
        // The same index rule applies here, counted from PSL_OP_WHILENOT_S.
        static const char *kw[] = {"whilenot! (", "whilenot (", "whilenot!_ (", "whilenot_ ("};
        seq({t(kw[op - PSL_OP_WHILENOT_S]), n(l), t(") "), n(r)});
        return;
      }
      case PSL_OP_NEXT_EVENT_ALL_S:
      case PSL_OP_NEXT_EVENT_ALL:
      case PSL_OP_NEXT_EVENT_SOME_S:
      case PSL_OP_NEXT_EVENT_SOME:
      case PSL_OP_NEXT_EVENT_S:
      case PSL_OP_NEXT_EVENT: {
        // The count and the condition are read through the accessors, while the operand is the
        // left child. With condition c, count 2 and operand a, the strong form prints "next_event!
        // (c) [2] (a)"; the bracket is left out when there is no count.
        node_ptr when = psl_node_extended_next_get_when(e);
        node_ptr cond = psl_node_extended_next_get_condition(e);
        std::vector<Chunk> chunks{t(next_keyword(op)), t("("), n(cond), t(")")};
        if (when != nullptr) {
          chunks.push_back(t(" ["));
          chunks.push_back(n(when));
          chunks.push_back(t("]"));
        }
        chunks.push_back(t(" ("));
        chunks.push_back(n(l));
        chunks.push_back(t(")"));
        for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) todo_.push_back(*it);
        return;
      }
      case PSL_OP_NEXT_ALL_S:
      case PSL_OP_NEXT_SOME_S:
      case PSL_OP_NEXT_ALL:
      case PSL_OP_NEXT_SOME:
      case PSL_OP_NEXT_S:
      case PSL_OP_NEXT:
      case PSL_OP_X_S:
      case PSL_OP_X: {
        // The all and some forms are excluded even when the right child is null, so they go on to
        // the accessor below. The four simple operators skip it when they have no right child.
        const bool plain = r == nullptr && (op == PSL_OP_NEXT_S || op == PSL_OP_NEXT ||
                                            op == PSL_OP_X_S || op == PSL_OP_X);
        if (plain) {
          seq({t(next_keyword(op)), t("("), n(l), t(")")});
          return;
        }
        node_ptr when = psl_node_extended_next_get_when(e);
        if (when != nullptr)
          seq({t(next_keyword(op)), t(" ["), n(when), t("]"), t(" ("), n(l), t(")")});
        else
          seq({t(next_keyword(op)), t(" ("), n(l), t(")")});
        return;
      }
      case PSL_OP_BEFORE_S:
      case PSL_OP_BEFORE:
      case PSL_OP_BEFORE_S_INC:
      case PSL_OP_BEFORE_INC:
      case PSL_OP_UNTIL_S:
      case PSL_OP_UNTIL:
      case PSL_OP_UNTIL_S_INC:
      case PSL_OP_UNTIL_INC: {
        // One table serves both families, so the eight codes must be consecutive, with the until
        // group right after the before group. PSL_OP_UNTIL, for instance, has to lie 5 above
        // PSL_OP_BEFORE_S to select " until ".
        static const char *kw[] = {" before! ", " before ", " before!_ ", " before_ ",
                                   " until! ",  " until ",  " until!_ ",  " until_ "};
        seq({t("("), n(l), t(kw[op - PSL_OP_BEFORE_S]), n(r), t(")")});
        return;
      }
      case PSL_OP_ABORT: seq({t("("), n(l), t(" abort "), n(r), t(")")}); return;
      case PSL_OP_WEAK_UNTIL: seq({t("["), n(l), t(" W "), n(r), t("]")}); return;
      case PSL_OP_VBAR_OR: seq({t("("), n(l), t(" || "), n(r), t(")")}); return;
      case PSL_OP_MATCH_AND: seq({t("("), n(l), t(" && "), n(r), t(")")}); return;
      case PSL_OP_BITWISE_NOT: seq({t("~("), n(l), t(")")}); return;
      case PSL_BOUNDS: seq({n(l), t(":"), n(r)}); return;
      case PSL_INFINITY: out += "inf"; return;
      // The parser's unary minus prints as the minus operator without right.
      case UMINUS: seq({t("(-"), n(l), t(")")}); return;
      default: break;
    }
    const char *sym = op_symbol(op);
    // The symbol table is tried first, so operators it knows keep the PSL layout and their
    // operands return to the work list. Other codes below PSL_CODE_BASE go to the model printer,
    // which delivers the text of the entire subtree at once. PSL codes, or a missing model
    // printer, lead to the error below.
    if (sym == nullptr && wff_ != nullptr && op < PSL_CODE_BASE) {
      // Model expressions (word constants, shifts, casts...) in a property's atoms.
      char *text = sprint_node(wff_, e);
      out += text;
      // The text from sprint_node belongs to this function and has already been copied into out.
      free(text);
      return;
    }
    if (sym == nullptr) unsupported(op);
    // A missing right child marks a unary use: MINUS over a prints "(-a)", while PLUS over a and 3
    // prints "((a + 3))".
    if (r != nullptr)
      seq({t("(("), n(l), t(" "), t(sym), t(" "), n(r), t("))")});
    else
      seq({t("("), t(sym), n(l), t(")")});
  }

  StreamMgr_ptr streams_;
  ErrorMgr_ptr errmgr_;
  // May be null; model-only operators are then reported as unsupported.
  MasterPrinter_ptr wff_;
  // Pending chunks with the next one to write at the back. It is empty again when run returns.
  std::vector<Chunk> todo_;
};

}  // namespace

char *psl_node_sprint_expr(TamrixEnv_ptr env, node_ptr node)
{
  // A null node yields a null result, not an empty string, so callers must check before using the
  // text. Otherwise they own the result and release it with free.
  if (node == nullptr) return nullptr;
  Printer p((StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER),
            (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER),
            (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  return dup_text(p.run(node));
}

// Returns a fresh malloc copy that the caller frees. With spaced set, PLUS gives " + ", otherwise
// "+".
char *psl_sprint_op(StreamMgr_ptr streams, int op, bool spaced)
{
  const char *sym = op_symbol(op);
  if (sym == nullptr) {
    StreamMgr_print_error(streams, "psl_print_op: operator type not supported \"%d\"\n", op);
    error_unreachable_code();
  }
  return dup_text(spaced ? std::string(" ") + sym + " " : std::string(sym));
}

// Unlike psl_sprint_op, this hands out a shared literal with its trailing space, so the caller
// must not free or modify it.
const char *psl_sprint_next_op(StreamMgr_ptr streams, int op)
{
  const char *kw = next_keyword(op);
  if (kw == nullptr) {
    StreamMgr_print_error(streams, "psl_print_next_op: operator type not supported \"%d\"\n", op);
    error_unreachable_code();
  }
  return kw;
}

void psl_node_sprint_id_recur(char **text_ref, node_ptr node)
{
  // Identifiers only: walk the chain of dotted and indexed parts.
  std::string out;
  // A separate stack with the same last-in, first-out rule as Printer, but accepting just atoms,
  // numbers, indexing and dots. Pieces are therefore pushed last to first: a dot over a[2] and b
  // comes out as "a[2].b".
  std::vector<Chunk> todo{{nullptr, node}};
  while (!todo.empty()) {
    Chunk p = todo.back();
    todo.pop_back();
    if (p.text != nullptr) {
      out += p.text;
      continue;
    }
    node_ptr e = p.node;
    if (e == nullptr) continue;
    switch (node_get_type(e)) {
      case ATOM: out += UStringMgr_get_string_text((string_ptr)car(e)); break;
      case NUMBER: out += std::to_string((long long)(intptr_t)car(e)); break;
      case ARRAY:
        todo.push_back({"]", nullptr});
        todo.push_back({nullptr, cdr(e)});
        todo.push_back({"[", nullptr});
        todo.push_back({nullptr, car(e)});
        break;
      case DOT:
        todo.push_back({nullptr, cdr(e)});
        // A dot with no left part prints as its right part alone, without a leading ".".
        if (car(e) != nullptr) {
          todo.push_back({".", nullptr});
          todo.push_back({nullptr, car(e)});
        }
        break;
      default:
        printf("psl_node_print_id: operator type not supported \"%d\"\n", node_get_type(e));
        error_unreachable_code();
    }
  }
  util_stringprint(text_ref, out.c_str());
}

node_ptr psl_get_formula_from_string(TamrixEnv_ptr env, const char *text)
{
  if (text == nullptr) return nullptr;
  // Clears the shared parser result first, so a tree from an earlier parse is not left behind in
  // it.
  psl_parsed_tree = nullptr;
  node_ptr tree = nullptr;
  const char *argv[] = {text};
  // The string reader appends the terminating ";" and leaves the model
  // scanner's input as it was.
  if (Parser_read_psl_from_string(env, 1, argv, &tree) != 0) return nullptr;
  return tree;
}

// Builds the conjunction of the label's literals. Null is returned both for an empty label and
// when an atom fails to parse, so a caller cannot tell the two apart from the result.
node_ptr get_formula_from_label(TamrixEnv_ptr env, SugarCube label)
{
  NodeMgr_ptr nodes = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  node_ptr acc = nullptr;
  for (const SugarLiteral &l : label) {
    node_ptr e;
    if (l.atom != nullptr) {
      // The atom is stored as text, so it is parsed anew for each literal and then converted from
      // PSL to the core form. The negation is wrapped around the converted node, not the PSL tree.
      node_ptr psl = psl_get_formula_from_string(env, l.atom);
      if (psl == nullptr) return nullptr;
      e = PslNode_pslltl2ltl(env, psl, PSL_CONV_PSL_TO_CORE);
      if (l.negated) e = NodeMgr_find_node(nodes, NOT, e, nullptr);
    } else {
      // A literal without an atom is a constant: TRUE, or FALSE when negated.
      e = NodeMgr_find_node(nodes, l.negated ? FALSE : TRUE, nullptr, nullptr);
    }
    // The first literal starts the result without an AND, and later ones nest to the left: a, !b,
    // c becomes ((a & !b) & c).
    acc = acc == nullptr ? e : NodeMgr_find_node(nodes, AND, acc, e);
  }
  return acc;
}

Set_t extract_atoms(SymbTable_ptr symb_table, node_ptr formula)
{
  return Formula_GetDependencies(symb_table, formula, nullptr);
}

// Compares pointers, not contents, so an equal but distinct item is not found. The scan is linear
// and returns 1 or 0.
int lsElementOf(lsList list, void *item)
{
  lsGen gen = lsStart(list);
  lsGeneric x;
  int found = 0;
  while (lsNext(gen, &x, nullptr) == LS_OK)
    if (x == item) {
      found = 1;
      // Leaves the loop rather than the function, so that lsFinish still releases the generator
      // after an early match.
      break;
    }
  lsFinish(gen);
  return found;
}
