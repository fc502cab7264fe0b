// The flat model as graph terms: every variable, define, assignment and
// constraint a node with edges to its operands; a subexpression shared in
// memory is drawn once and referenced afterwards. Every kind of node is
// drawn as one term, so the list always parses. Node identifiers are
// numbered in the order the dump first names them, so the same model gives
// the same text on every run (addresses change from run to run).
#include "core/fsm/compileWriteUdg.h"
#include "core/node/node_containers.h"

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileDag.h"
#include "core/compile/compileFlatten.h"
#include "core/fsm/compileWrite.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/utils/assoc.h"

namespace {

// Writes a flat model as nested text terms: l() names a node, n() holds its attributes and edge
// list, e() wraps an edge with its operand inside, and r() points back to a node already drawn.
// Text is printed while the expression is walked, so brackets that open_node and edge leave open
// must be closed by their caller in matching order. One Udg carries the state of a dump: nodes
// drawn, their identifiers and the optional naming tables. For a whole model the occurrences are
// counted first, then the list is written, and the introduced names come last, once drawing has
// produced them.
const char kEdgeColoured[] =
    "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),                     a(\"HEAD\",\"farrow\"),"
    "a(\"_DIR\",\"inverse\"),                     a(\"EDGECOLOR\",\"%s\")],";
// Both edge texts stop after the attribute list and a comma: the operand's term must follow, then
// a closing bracket from edge or kClose. kEdgeColoured is itself a format and needs exactly one
// %s, while this one is printed as data.
const char kEdgePlain[] =
    "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),                   a(\"HEAD\",\"farrow\"),"
    "a(\"_DIR\",\"inverse\")],";
// Closes, in this order, the last edge, the edge list, the n term and the l term. A node that
// opened no edge needs "]))" instead, one bracket less.
const char kClose[] = ")]))";

// State of one dump, passed by reference through the drawing functions. A new Udg has nothing
// drawn and numbers from n1 again, so a reference has a meaning only within the output of the same
// Udg.
struct Udg {
  TamrixEnv_ptr env;
  FILE *out;
  SymbTable_ptr st;
  MasterPrinter_ptr printer;
  // Nodes drawn in this dump.
  std::unordered_set<node_ptr> visited;
  // Identifier of each node named in this dump.
  std::unordered_map<node_ptr, std::size_t> ids;
  // Null tables switch naming off: dag then returns expressions unchanged and write_dag_defines
  // prints nothing. Udg has no destructor for them, so whoever sets them must also release them.
  hash_ptr dag_info = nullptr;
  hash_ptr dag_defines = nullptr;
};

// Labels are quoted strings: quotes and backslashes are escaped.
std::string quoted(const std::string &s)
{
  std::string out;
  for (char ch : s) {
    // A bare quote would end the label early and a bare backslash would swallow the next
    // character: a"b is written as a\"b.
    if (ch == '"' || ch == '\\') out.push_back('\\');
    if (ch == '\n') {
      out.push_back(' ');
      continue;
    }
    out.push_back(ch);
  }
  return out;
}

std::string text(Udg &u, node_ptr n)
{
  // The printed string belongs to this function, so it is copied before it is freed. A null result
  // becomes an empty label, and free accepts null.
  char *s = sprint_node(u.printer, n);
  std::string t = s != nullptr ? s : "";
  std::free(s);
  return t;
}

// The node's identifier, numbered on first use: a reference may name a node
// drawn before without one, as an address would.
std::string ident(Udg &u, node_ptr n)
{
  // The size is read before the insertion, and try_emplace leaves an existing entry alone: the
  // first node named gets n1, the next new one n2, and asking for the first again still gives n1.
  auto it = u.ids.try_emplace(n, u.ids.size() + 1).first;
  return "n" + std::to_string(it->second);
}

// Opens a node; complete closes it as a leaf, otherwise its edges follow.
void open_node(Udg &u, node_ptr id, const char *colour, const std::string &label, bool rhombus, bool complete)
{
  if (id != nullptr) std::fprintf(u.out, "l(\"%s\",", ident(u, id).c_str());
  else std::fprintf(u.out, "l(\"\",");
  // The label is escaped here, so callers pass raw text; escaping it beforehand would double the
  // backslashes. An incomplete node ends in ",[" and leaves its edges and closing brackets to the
  // caller.
  std::fprintf(u.out, "n(\"node\",[a(\"COLOR\",\"%s\"), a(\"OBJECT\",\"%s\")%s]%s", colour, quoted(label).c_str(),
               rhombus ? ", a(\"_GO\",\"rhombus\")" : "", complete ? ",[]))" : ",[");
}

void edge(Udg &u, const char *colour, bool first)
{
  // A further edge first closes the one before it, and the last is left for kClose. A wrong value
  // of first would unbalance the brackets.
  if (!first) std::fprintf(u.out, "),");
  // A null colour leaves the EDGECOLOR attribute out, an empty string means black, and other text
  // is used as it stands.
  if (colour == nullptr) std::fprintf(u.out, "%s", kEdgePlain);
  else std::fprintf(u.out, kEdgeColoured, *colour != '\0' ? colour : "#000000");
}

void draw(Udg &u, node_ptr n, bool sharing, const char *colour);

// A node with edges to the children, each in the given colour.
void with_edges(Udg &u, node_ptr id, const std::string &label, std::initializer_list<node_ptr> children, bool sharing,
                const char *colour)
{
  open_node(u, id, "", label, false, false);
  bool first = true;
  // The colour goes to the edge and also down into the operand, so the colour of a constraint
  // reaches nested edges until a node such as a case sets its own.
  for (node_ptr c : children) {
    edge(u, colour, first);
    first = false;
    draw(u, c, sharing, colour);
  }
  if (first) {
    // No operand: an empty edge list.
    std::fprintf(u.out, "]))");
    return;
  }
  std::fprintf(u.out, "%s", kClose);
}

bool is_constant(int k)
{
  return k == TRUE || k == FALSE || k == NUMBER || k == ATOM || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD ||
         k == NUMBER_FRAC || k == NUMBER_REAL || k == NUMBER_EXP;
}

// A label makes draw print the node with one edge, to car(n); null means the kind is not drawn
// this way. Adding a kind with a single operand needs only a line here.
const char *unary_label(int k)
{
  switch (k) {
    case NOT: return "not";
    case EX: return "EX";
    case AX: return "AX";
    case EF: return "EF";
    case AF: return "AF";
    case EG: return "EG";
    case AG: return "AG";
    case X: return "X";
    case G: return "G";
    case F: return "F";
    case Y: return "Y";
    case Z: return "Z";
    case H: return "H";
    case O: return "O";
    case UMINUS: return "-";
    case CAST_BOOL: return "bool";
    case CAST_WORD1: return "word1";
    case CAST_SIGNED: return "signed";
    case CAST_UNSIGNED: return "unsigned";
    case FLOOR: return "floor";
    case CAST_TOINT: return "toint";
    case WSIZEOF: return "sizeof";
    case CONSTANTS: return "CONSTANTS";
    default: return nullptr;
  }
}

// The same contract for two operands, car(n) and cdr(n). PLUS and MINUS may also carry a single
// operand, which draw must test for before it looks here.
const char *binary_label(int k)
{
  switch (k) {
    case ARRAY: return "[]";
    case TWODOTS: return "..";
    case COLON: return ":";
    case IFF: return "<->";
    case OR: return "|";
    case XOR: return "xor";
    case XNOR: return "xnor";
    case AND: return "&";
    case S: return "S";
    case U: return "U";
    case T: return "T";
    case V: return "V";
    case EBF: return "EBF";
    case EBG: return "EBG";
    case ABF: return "ABF";
    case ABG: return "ABG";
    case EQUAL: return "=";
    case NOTEQUAL: return "!=";
    case LT: return "<";
    case GT: return ">";
    case LE: return "<=";
    case GE: return ">=";
    case UNION: return "union";
    case SETIN: return "in";
    case MOD: return "mod";
    case PLUS: return "+";
    case MINUS: return "-";
    case TIMES: return "*";
    case DIVIDE: return "/";
    case LSHIFT: return "<<";
    case RSHIFT: return ">>";
    case LROTATE: return "<<<";
    case RROTATE: return ">>>";
    case CONCATENATION: return "::";
    case CONTEXT: return "IN";
    case CONS: return ",";
    case WAREAD: return "READ";
    case UWCONST: return "uwconst";
    case SWCONST: return "swconst";
    case WRESIZE: return "resize";
    default: return nullptr;
  }
}

// Draws one expression. Recursion follows expression nesting, which the
// reader bounds.
void draw(Udg &u, node_ptr n, bool sharing, const char *colour)
{
  if (n == nullptr) return;
  const int k = node_get_type(n);
  // Constants are handled before the visited test and do not enter the set, so each occurrence is
  // a full green leaf and none turns into a reference.
  if (is_constant(k)) {
    std::string label = k == TRUE ? "T" : k == FALSE ? "F" : text(u, n);
    open_node(u, nullptr, "#00ff00", label, true, true);
    return;
  }
  // Sharing goes by node address: a node met again yields only a reference such as r("n5") and its
  // operands are not walked again, which keeps the output from growing to the size of the expanded
  // tree.
  if (sharing && u.visited.count(n) != 0) {
    std::fprintf(u.out, "r(\"%s\")", ident(u, n).c_str());
    return;
  }
  u.visited.insert(n);
  node_ptr id = sharing ? n : nullptr;
  switch (k) {
    // The whole name becomes the label of one leaf: a.b is a single yellow node, and its parts are
    // not drawn separately.
    case DOT:
    case BIT: open_node(u, id, "#ffff00", text(u, n), false, true); return;
    case NEXT: open_node(u, id, "#00ffff", text(u, n), false, true); return;
    case SMALLINIT: open_node(u, id, "#ff8000", text(u, n), false, true); return;
    case SELF: open_node(u, id, "", "self", false, true); return;
    case BOOLEAN: open_node(u, id, "", "boolean", false, true); return;
    case EU:
    case EBU: open_node(u, id, "", "E", false, true); return;
    case AU:
    case ABU: open_node(u, id, "", "A", false, true); return;
    case MINU: open_node(u, id, "", "MIN", false, true); return;
    case MAXU: open_node(u, id, "", "MAX", false, true); return;
    case UNSIGNED_WORD:
    case SIGNED_WORD: open_node(u, id, "", text(u, n), false, true); return;
    case VAR:
    case IVAR: return;
    case ARRAY_TYPE: draw(u, car(n), sharing, colour); return;
    case ATTIME:
    // These kinds have no drawing. The CASE branch below tests for a closing FAILURE so that it
    // does not walk into one.
    case FAILURE: error_unreachable_code();
    case BIT_SELECTION:
      // The bounds are part of the label, not operands: for x[7:0] the label is "[7:0]" and the
      // only edge leads to x.
      with_edges(u, id, std::string("[").append(text(u, car(cdr(n)))).append(":").append(text(u, cdr(cdr(n)))).append("]"),
                 {car(n)}, sharing, "#000000");
      return;
    // The amount goes into the label as well: extending w by 4 gives "extend_4" with one edge to
    // w.
    case EXTEND: with_edges(u, id, "extend_" + text(u, cdr(n)), {car(n)}, sharing, "#000000"); return;
    case IMPLIES:
      // The premise hangs on an uncoloured edge and the conclusion on a red one, which tells the
      // two sides apart.
      open_node(u, n, "", "->", false, false);
      edge(u, nullptr, true);
      draw(u, car(n), sharing, colour);
      edge(u, "#ff0000", false);
      draw(u, cdr(n), sharing, colour);
      std::fprintf(u.out, "%s", kClose);
      return;
    case IFTHENELSE:
    case CASE: {
      // car(n) pairs the condition (its car) with the value (its cdr); cdr(n) holds the remaining
      // branches or the default.
      node_ptr branch = car(n);
      // The last branch of a case without default: its value only.
      if (k == CASE && cdr(n) != nullptr && node_get_type(cdr(n)) == FAILURE) {
        draw(u, cdr(branch), sharing, colour);
        return;
      }
      // Blue leads to the condition, red to the value, black to the rest. With the branches a : 1
      // and b : 2 and no default, the outer node has edges to a, to 1 and to the second branch,
      // which is followed by FAILURE and so is drawn as plain 2.
      open_node(u, id, "", k == CASE ? "case" : "ite", false, false);
      edge(u, "#0000ff", true);
      draw(u, car(branch), sharing, "#000000");
      edge(u, "#ff0000", false);
      draw(u, cdr(branch), sharing, "#000000");
      edge(u, "#000000", false);
      draw(u, cdr(n), sharing, "#000000");
      std::fprintf(u.out, "%s", kClose);
      return;
    }
    case EQDEF:
    case EQUAL: {
      node_ptr head = car(n), body = cdr(n);
      if (k == EQUAL) {
        // An equation with next or init on one side is drawn like an assignment headed by that
        // side, the left one if both qualify. So next(x) = y and y = next(x) both give a next(x)
        // node with an edge to y.
        const bool right = cdr(n) != nullptr && (node_get_type(cdr(n)) == NEXT || node_get_type(cdr(n)) == SMALLINIT);
        const bool left = car(n) != nullptr && (node_get_type(car(n)) == NEXT || node_get_type(car(n)) == SMALLINIT);
        // A plain equation such as x = y leaves the switch here and becomes an "=" node with two
        // edges through binary_label.
        if (!left && !right) break;
        if (!left) {
          head = cdr(n);
          body = car(n);
        }
      }
      // Must be read before the insert, after which every head would look seen.
      const bool seen = u.visited.count(head) != 0;
      u.visited.insert(head);
      const int hk = node_get_type(head);
      const char *hc = hk == NEXT ? "#00ffff" : hk == SMALLINIT ? "#ff8000" : "#ffff00";
      if (seen) {
        open_node(u, nullptr, hc, text(u, head), false, true);
        return;
      }
      open_node(u, nullptr, hc, text(u, head), false, false);
      edge(u, k == EQDEF ? nullptr : colour, true);
      draw(u, body, true, colour);
      std::fprintf(u.out, "%s", kClose);
      return;
    }
    case ARRAY_DEF: {
      open_node(u, id, "", "[ ]", false, false);
      bool first = true;
      for (node_ptr l = car(n); l != nullptr; l = cdr(l)) {
        edge(u, colour, first);
        first = false;
        draw(u, car(l), sharing, colour);
      }
      // An empty array has opened no edge, so the bracket that would close one is left out.
      std::fprintf(u.out, first ? "]))" : kClose);
      return;
    }
    // Three operands in two cells: car(n), then both halves of cdr(n).
    case WAWRITE: with_edges(u, id, "WRITE", {car(n), car(cdr(n)), cdr(cdr(n))}, sharing, colour); return;
    default: break;
  }
  if (const char *label = unary_label(k)) {
    with_edges(u, id, label, {car(n)}, k == IFF || sharing, colour);
    return;
  }
  // A sign with one operand has a null cdr. Left to binary_label, it would get a second edge with
  // no term behind it.
  if ((k == PLUS || k == MINUS) && cdr(n) == nullptr) {
    with_edges(u, id, k == PLUS ? "+" : "-", {car(n)}, sharing, colour);
    return;
  }
  if (const char *label = binary_label(k)) {
    with_edges(u, id, label, {car(n), cdr(n)}, k == IFF || sharing, colour);
    return;
  }
  if (k == EQUAL) {
    with_edges(u, id, "=", {car(n), cdr(n)}, sharing, colour);
    return;
  }
  // Reached by a kind that has neither a case above nor a label; a new kind of node needs one of
  // the two before it can be dumped.
  ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(u.env, ENV_ERROR_MANAGER)),
                          "compile_write_udg_print_node: not supported type = %d", k);
}

node_ptr dag(Udg &u, node_ptr e)
{
  // With naming on, repeated subexpressions are replaced by introduced names, chosen from the
  // occurrences in dag_info and recorded in dag_defines for write_dag_defines.
  if (u.dag_defines == nullptr || e == nullptr) return e;
  return Compile_convert_to_dag_udg(u.env, u.st, e, u.dag_info, u.dag_defines);
}

node_ptr flat(Udg &u, node_ptr e)
{
  // A CONTEXT node holds the context in its car and the expression in its cdr, and is flattened in
  // that context. Anything else passes through as it is.
  if (e != nullptr && node_get_type(e) == CONTEXT) return Compile_FlattenSexp(u.st, cdr(e), car(e));
  return e;
}

// Puts commas between items: next must be called once just before an item is printed, and not for
// an item that is then skipped, or the list gets an empty entry.
struct List {
  Udg &u;
  bool first = true;
  void next()
  {
    if (!first) std::fprintf(u.out, ",");
    first = false;
  }
};

void draw_var(Udg &u, List &list, node_ptr v)
{
  // A variable met a second time is dropped before list.next, so it leaves no stray comma.
  if (u.visited.count(v) != 0) return;
  u.visited.insert(v);
  list.next();
  // The type string is owned here and freed below; a null one is shown as an empty INFO.
  char *type = SymbType_sprint(SymbTable_get_var_type(u.st, v), u.printer);
  std::fprintf(u.out, "l(\"%s\",n(\"node\",[a(\"COLOR\",\"#ffff00\"), a(\"INFO\",\"%s\"), a(\"OBJECT\",\"%s\")],[]))",
               ident(u, v).c_str(), quoted(type != nullptr ? type : "").c_str(), quoted(text(u, v)).c_str());
  std::free(type);
}

// A named body: the name as an open node, an uncoloured edge, the body.
void draw_definition(Udg &u, List &list, node_ptr name, node_ptr body, bool anonymous_head)
{
  list.next();
  // A name may already have been drawn inside an earlier body. If a is defined as b & c, b gets
  // its identifier there as a leaf; when the definition of b follows, its head stays anonymous so
  // that the identifier is not declared twice.
  const bool seen = u.visited.count(name) != 0;
  u.visited.insert(name);
  const int hk = node_get_type(name);
  const char *hc = hk == NEXT ? "#00ffff" : "#ffff00";
  open_node(u, anonymous_head || seen ? nullptr : name, hc, text(u, name), false, false);
  edge(u, nullptr, true);
  draw(u, body, true, nullptr);
  std::fprintf(u.out, "%s", kClose);
}

// Variables come first so that each has its full node, with its type, before expressions refer to
// it. Defines, assignments, INVAR and TRANS follow, all sharing one List and one visited set.
void write_flat_list(Udg &u, array_t *layers, FlatHierarchy_ptr h)
{
  NodeMgr_ptr nodes = (NodeMgr_ptr)TamrixEnv_get_value(u.env, ENV_NODE_MGR);
  List list{u};
  std::fprintf(u.out, "[");
  auto each_layer = [&](auto &&f) {
    for (int i = 0; i < array_size(layers); ++i) {
      // A layer name unknown to the symbol table is passed over.
      SymbLayer_ptr layer = SymbTable_get_layer(u.st, array_fetch(const char *, layers, i));
      if (layer != nullptr) f(layer);
    }
  };
  for (unsigned mask : {STT_INPUT_VAR, STT_STATE_VAR, STT_FROZEN_VAR}) {
    each_layer([&](SymbLayer_ptr layer) {
      SymbLayerIterator it;
      bool any = false;
      for (SymbLayer_gen_iter(layer, &it, mask); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
        draw_var(u, list, SymbLayer_iter_get_symbol(layer, &it));
        any = true;
      }
      if (any) std::fprintf(u.out, "\n");
    });
  }
  each_layer([&](SymbLayer_ptr layer) {
    SymbLayerIterator it;
    bool any = false;
    for (SymbLayer_gen_iter(layer, &it, STT_DEFINE); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      node_ptr d = SymbLayer_iter_get_symbol(layer, &it);
      // Elements of array defines are drawn with their array.
      if (node_get_type(d) == ARRAY) continue;
      // The stored body is relative to the context of its define, so both are fetched and
      // flattened together before naming.
      node_ptr body = SymbTable_get_define_body(u.st, d);
      node_ptr ctx = SymbTable_get_define_context(u.st, d);
      body = Compile_FlattenSexp(u.st, body, ctx);
      draw_definition(u, list, d, dag(u, body), false);
      any = true;
    }
    for (SymbLayer_gen_iter(layer, &it, STT_ARRAY_DEFINE); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr d = SymbLayer_iter_get_symbol(layer, &it);
      // Rows of a nested array are drawn inside the outermost one.
      if (node_get_type(d) == ARRAY) continue;
      draw_definition(u, list, d, SymbTable_get_array_define_body(u.st, d), false);
      any = true;
    }
    if (any) std::fprintf(u.out, "\n");
  });
  each_layer([&](SymbLayer_ptr layer) {
    SymbLayerIterator it;
    for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
      bool any = false;
      // Looks up the assignment to the variable itself, then the one to its next value. A variable
      // with neither prints nothing, not even a line break.
      for (node_ptr lhs : {v, NodeMgr_find_node(nodes, NEXT, v, nullptr)}) {
        node_ptr rhs = FlatHierarchy_lookup_assign(h, lhs);
        if (rhs == nullptr) continue;
        // The variable already has its own node from the first section, so the head here is drawn
        // without an identifier.
        draw_definition(u, list, lhs, dag(u, rhs), true);
        any = true;
      }
      if (any) std::fprintf(u.out, "\n");
    }
  });
  // The colour tells the two kinds of constraint apart: orange edges for INVAR, uncoloured ones
  // for TRANS.
  const struct {
    node_ptr expr;
    const char *colour;
  } sections[] = {{FlatHierarchy_get_invar(h), "#ff8000"}, {FlatHierarchy_get_trans(h), nullptr}};
  for (const auto &s : sections) {
    bool any = false;
    // Each conjunct becomes a list item of its own. Trivially true ones are dropped before
    // list.next, so they leave neither an entry nor a comma.
    for (node_ptr c : node_conjuncts(s.expr, true)) {
      node_ptr e = flat(u, c);
      if (e == nullptr || node_get_type(e) == TRUE) continue;
      list.next();
      draw(u, dag(u, e), true, s.colour);
      any = true;
    }
    if (any) std::fprintf(u.out, "\n");
  }
  std::fprintf(u.out, "]\n");
}

void write_after_list(Udg &u, FlatHierarchy_ptr h)
{
  // Fairness goes after the closing bracket of the list, one term per line and without commas, but
  // with the same visited set, so it can refer to nodes drawn in the list.
  for (node_ptr l = FlatHierarchy_get_justice(h); l != nullptr; l = cdr(l)) {
    draw(u, dag(u, flat(u, car(l))), true, nullptr);
    std::fprintf(u.out, "\n");
  }
  for (node_ptr l = FlatHierarchy_get_compassion(h); l != nullptr; l = cdr(l)) {
    // Each element is a pair, car and cdr, written as ordinary expression text and not as graph
    // terms.
    std::fprintf(u.out, "COMPASSION\n (");
    print_node(u.printer, u.out, dag(u, flat(u, car(car(l)))));
    std::fprintf(u.out, ", ");
    print_node(u.printer, u.out, dag(u, flat(u, cdr(car(l)))));
    std::fprintf(u.out, ")\n\n");
  }
}

void write_dag_defines(Udg &u)
{
  // Must run after the drawing that fills the table. With no table or no definitions the heading
  // is left out too.
  if (u.dag_defines == nullptr) return;
  std::vector<node_ptr> defs = Compile_get_dag_definitions(u.dag_defines);
  if (defs.empty()) return;
  std::fprintf(u.out, "-- Symbols introduced by the dumper:\n");
  for (node_ptr d : defs) {
    // A new List for each definition, so no commas appear between them; line breaks separate them.
    List one{u};
    draw_definition(u, one, car(d), cdr(d), true);
    std::fprintf(u.out, "\n");
  }
}

// The occurrences of what the list draws, as it is drawn.
void count(Udg &u, array_t *layers, FlatHierarchy_ptr h)
{
  NodeMgr_ptr nodes = (NodeMgr_ptr)TamrixEnv_get_value(u.env, ENV_NODE_MGR);
  // Null is filtered here, so the lookups below can pass on a missing assignment directly.
  auto add = [&](node_ptr e) {
    if (e != nullptr) Compile_make_dag_info_udg(u.env, e, u.dag_info);
  };
  for (node_ptr e : {FlatHierarchy_get_init(h), FlatHierarchy_get_invar(h), FlatHierarchy_get_trans(h)})
    for (node_ptr c : node_conjuncts(e, true)) add(flat(u, c));
  for (node_ptr l = FlatHierarchy_get_justice(h); l != nullptr; l = cdr(l)) add(flat(u, car(l)));
  for (node_ptr l = FlatHierarchy_get_compassion(h); l != nullptr; l = cdr(l)) {
    add(flat(u, car(car(l))));
    add(flat(u, cdr(car(l))));
  }
  Set_t vars = FlatHierarchy_get_vars(h);
  if (vars != nullptr) {
    SET_FOREACH(vars, it)
    {
      node_ptr v = Set_GetMember(vars, it);
      // Up to three assignments per variable: the current value, the initial one and the next one.
      for (node_ptr lhs : {v, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(nodes, NEXT, v, nullptr)})
        add(FlatHierarchy_lookup_assign(h, lhs));
    }
  }
  (void)layers;
  // Invariant properties count too, though they are not drawn.
  for (node_ptr p : node_conjuncts(FlatHierarchy_get_invarspec(h), true))
    if (node_get_type(p) != TRUE) add(Compile_FlattenSexp(u.st, car(p), nullptr));
  SymbTableIterator it;
  for (SymbTable_gen_iter(u.st, &it, STT_DEFINE); !SymbTable_iter_is_end(u.st, &it); SymbTable_iter_next(u.st, &it)) {
    node_ptr d = SymbTable_iter_get_symbol(u.st, &it);
    // Flattened by the same call as in write_flat_list, so that occurrences are counted on the
    // form that is drawn.
    add(Compile_FlattenSexp(u.st, SymbTable_get_define_body(u.st, d), SymbTable_get_define_context(u.st, d)));
  }
}

void write_psl(Udg &u, FlatHierarchy_ptr h)
{
  node_ptr psl = FlatHierarchy_get_pslspec(h);
  // Without PSL properties neither the warning nor the comment block appears.
  if (psl == nullptr) return;
  StreamMgr_ptr s = STREAM_MGR(TamrixEnv_get_value(u.env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(s, "\n********   WARNING   ********\n");
  StreamMgr_print_error(s, "This version does not support the flattening of PSL properties.\n"
                           "However, for user's convenience all the PSL properties will be dumped\n"
                           "as comments in the output file.\n");
  StreamMgr_print_error(s, "******** END WARNING ********\n\n");
  std::fprintf(u.out, "--- Dumping of PSL properties is not supported by this version of the system.\n"
                      "--- However, the PSL properties had been dumped here for user's convenience,\n"
                      "--- as the occurred in the original model. \n");
  for (node_ptr p : node_conjuncts(psl, true)) {
    std::fprintf(u.out, "-- PSLSPEC\n--   ");
    // The cdr holds an optional name, the car the property itself.
    if (cdr(p) != nullptr) {
      std::fprintf(u.out, "NAME ");
      print_node(u.printer, u.out, cdr(p));
      std::fprintf(u.out, " := ");
    }
    print_node(u.printer, u.out, car(p));
    std::fprintf(u.out, "\n\n");
  }
}

// Leaves both naming tables null, so naming is off unless the caller sets them afterwards.
Udg make(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st)
{
  Udg u;
  u.env = env;
  u.out = out;
  u.st = st;
  u.printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  return u;
}

}  // namespace

void Compile_WriteFlattenModel_udg(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                                   const char *, FlatHierarchy_ptr hierarchy)
{
  Udg u = make(env, out, st);
  // This writer always names repeated subexpressions.
  u.dag_info = new_assoc();
  u.dag_defines = new_assoc();
  // Releases the tables on every way out of the function. The contents go first, since that call
  // still needs both tables. Being declared after u, the guard is destroyed before it.
  struct Release {
    Udg &u;
    ~Release()
    {
      Compile_destroy_dag_info(u.env, u.dag_info, u.dag_defines);
      free_assoc(u.dag_info);
      free_assoc(u.dag_defines);
    }
  } release{u};
  dag_hits = 0;
  // Counting must be complete before the first term is converted, because naming depends on how
  // often a subexpression occurs in the whole model.
  count(u, layer_names, hierarchy);
  write_flat_list(u, layer_names, hierarchy);
  write_after_list(u, hierarchy);
  write_psl(u, hierarchy);
  write_dag_defines(u);
}

void Compile_WriteFlattenFsm_udg(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names, const char *,
                                 FlatHierarchy_ptr hierarchy)
{
  // The tables stay null here: shared nodes still become references, but no names are introduced.
  Udg u = make(env, out, st);
  write_flat_list(u, layer_names, hierarchy);
  write_after_list(u, hierarchy);
}

void Compile_WriteFlattenSpecs_udg(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, FlatHierarchy_ptr hierarchy)
{
  Udg u = make(env, out, st);
  write_psl(u, hierarchy);
}

// Keeps one Udg alive between calls, so a node drawn by one call is only referenced by the next.
struct CompileUdgDump_TAG {
  Udg u;
};

CompileUdgDump_ptr CompileUdgDump_create(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, hash_ptr dag_info,
                                         hash_ptr dag_defines)
{
  CompileUdgDump_ptr self = new CompileUdgDump_TAG{make(env, out, st)};
  // The tables are borrowed: CompileUdgDump_destroy deletes only the dump, so they must outlive it
  // and be released by their owner.
  self->u.dag_info = dag_info;
  self->u.dag_defines = dag_defines;
  return self;
}

void CompileUdgDump_destroy(CompileUdgDump_ptr self) { delete self; }

void CompileUdgDump_draw(CompileUdgDump_ptr self, node_ptr expr, const char *colour)
{
  // Prints the bare term: brackets, commas and line breaks around it are left to the caller.
  draw(self->u, dag(self->u, expr), true, colour);
}

void CompileUdgDump_write_dag_defines(CompileUdgDump_ptr self) { write_dag_defines(self->u); }
