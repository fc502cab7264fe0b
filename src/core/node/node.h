// Expression nodes: the node record every tree of the system is built from,
// the node type codes, the hash-consing node manager and the cons-list helpers.
#ifndef QORVY_CORE_NODE_NODE_H
#define QORVY_CORE_NODE_NODE_H

#include <cstddef>
#include <cstdint>

typedef struct node_TAG *node_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Environment key of the node manager.
#define ENV_NODE_MGR "+%_node_manager"

// Node type codes. Core codes run from 100 to 255, PSL codes from 1000 to
// 1061; the markers (STATEMENTS_FIRST, STATEMENTS_END, EXPRESSIONS_FIRST,
// EXPRESSIONS_END, PSL_CODE_BASE) are never given to a node.
typedef enum NodeType_TAG {
  STATEMENTS_FIRST = 100,
  TRANS = 101, INIT, INVAR, ASSIGN, FAIRNESS, JUSTICE, COMPASSION, SPEC,
  LTLSPEC, PSLSPEC, INVARSPEC, COMPUTE, DEFINE, ISA, GOTO, CONSTRAINT, MODULE,
  PROCESS, MODTYPE, LAMBDA, CONSTANTS, PRED, ATTIME, PREDS_LIST, MIRROR,
  DEFINE_PROPERTY, SYNTAX_ERROR,
  STATEMENTS_END = 128,
  EXPRESSIONS_FIRST = 129,
  FAILURE = 130, CONTEXT, EU, AU, EBU, ABU, MINU, MAXU, VAR, FROZENVAR, IVAR,
  BOOLEAN, ARRAY, SCALAR, CONS, BDD, SEMI, EQDEF, TWODOTS, FALSE, TRUE, SELF,
  CASE, COLON, IFTHENELSE, SIMPWFF, NEXTWFF, LTLWFF, CTLWFF, COMPWFF, ATOM,
  NUMBER, COMMA, IMPLIES, IFF, OR, XOR, XNOR, AND, NOT, EX, AX, EF, AF, EG, AG,
  S, U, T, V, EBF, EBG, ABF, ABG, X, G, F, Y, Z, H, O, EQUAL, NOTEQUAL, LT, GT,
  LE, GE, UNION, SETIN, MOD, PLUS, MINUS, TIMES, DIVIDE, UMINUS, NEXT,
  SMALLINIT, DOT, BIT, RANGE, UNSIGNED_WORD, SIGNED_WORD, INTEGER, REAL,
  CONTINUOUS, NUMBER_UNSIGNED_WORD, NUMBER_SIGNED_WORD, NUMBER_FRAC,
  NUMBER_REAL, NUMBER_EXP, LSHIFT, RSHIFT, LROTATE, RROTATE, BIT_SELECTION,
  CONCATENATION, CAST_BOOL, CAST_WORD1, CAST_SIGNED, CAST_UNSIGNED, EXTEND,
  WORDARRAY, WAREAD, WAWRITE, UWCONST, SWCONST, WRESIZE, WSIZEOF, CAST_TOINT,
  COMPID, ARRAY_TYPE, ARRAY_DEF, NFUNCTION, NFUNCTION_TYPE, FUN, COUNT, FLOOR,
  ITYPE, WORDARRAY_TYPE, FLAT_ARRAY, CONSTARRAY, INTARRAY, INTARRAY_TYPE,
  TYPEOF, CAST_TO_UNSIGNED_WORD,
  EXPRESSIONS_END = 255,

  PSL_CODE_BASE = 1000,
  PSL_SERE_BLOCK = 1001, PSL_SERE_SEQUENCE, PSL_SERE_FUSE, PSL_SERE_COMBINE,
  PSL_SERE_REPEAT, PSL_GROUP, PSL_REPLICATED, PSL_INFINITY, PSL_REPL_ALL,
  PSL_REPL_ANY, PSL_IMPL_OVERLAP, PSL_IMPL_DIAMOND, PSL_IMPL_NEXT,
  PSL_OP_ALWAYS, PSL_OP_NEVER, PSL_OP_EVENTUALLY_S, PSL_OP_WITHIN_S,
  PSL_OP_WITHIN, PSL_OP_WITHIN_S_INC, PSL_OP_WITHIN_INC, PSL_OP_WHILENOT_S,
  PSL_OP_WHILENOT, PSL_OP_WHILENOT_S_INC, PSL_OP_WHILENOT_INC,
  PSL_OP_NEXT_EVENT_ALL_S, PSL_OP_NEXT_EVENT_ALL, PSL_OP_NEXT_EVENT_SOME_S,
  PSL_OP_NEXT_EVENT_SOME, PSL_OP_NEXT_EVENT_S, PSL_OP_NEXT_EVENT,
  PSL_OP_NEXT_ALL_S, PSL_OP_NEXT_SOME_S, PSL_OP_NEXT_ALL, PSL_OP_NEXT_SOME,
  PSL_OP_NEXT_S, PSL_OP_NEXT, PSL_OP_BEFORE_S, PSL_OP_BEFORE,
  PSL_OP_BEFORE_S_INC, PSL_OP_BEFORE_INC, PSL_OP_UNTIL_S, PSL_OP_UNTIL,
  PSL_OP_UNTIL_S_INC, PSL_OP_UNTIL_INC, PSL_OP_ABORT, PSL_OP_X_S, PSL_OP_X,
  PSL_OP_WEAK_UNTIL, PSL_OP_VBAR_OR, PSL_OP_MATCH_AND, PSL_OP_WORD_OR,
  PSL_OP_HAT, PSL_REP_STAR, PSL_REP_EQUAL, PSL_REP_GOTO, PSL_REP_PLUS,
  PSL_OP_BITWISE_NOT, PSL_OP_EQUALS, PSL_BOUNDS, PSL_COND, PSL_BIT_SELECT
} NodeType;

// Codes of the HRELTL and requirements languages built by more than one
// reader (the contract reader among them).
enum {
  HRELTL_EVENT = 7001, HRELTL_DER = 7004, HRELTL_TIME_UNTIL = 7012, HRELTL_CONSTANT = 7013,
  PENNOX_FORALL = 7508, PENNOX_EXISTS = 7509, PENNOX_IN = 7510, PENNOX_OF_TYPE = 7511,
  PENNOX_STAR = 7514
};

// Ranges claimed by node walkers: first code and number of codes.
#define NODE_CORE_FIRST 100
#define NODE_CORE_COUNT 156
#define NODE_PSL_FIRST 1000
#define NODE_PSL_COUNT 62

// The node record. A child word holds a node, an integer (stored in the word
// itself), an interned string, a word constant or another pointer, as the node
// type prescribes. Shared nodes (from NodeMgr_find_node) are never modified.
struct node_TAG {
  node_ptr link;    // bucket chain while shared, free list while free
  int16_t type;
  int32_t lineno;
  node_ptr left;
  node_ptr right;
  node_ptr extra;   // free word for clients; zero in a new shared node
};

// Integers and other pointers stored in child words.
#define NODE_FROM_INT(i) ((node_ptr)(intptr_t)(i))
#define NODE_TO_INT(n) ((int)(intptr_t)(n))
#define NODE_PTR(p) ((node_ptr)(p))
#define PTR_FROM_INT(ptr_type, i) ((ptr_type)(intptr_t)(i))
#define PTR_TO_INT(p) ((int)(intptr_t)(p))

// The absence of a value where an expression is expected.
#define NODE_NO_VALUE ((node_ptr)(~(uintptr_t)0))

// The parser's line counter, read by every node creation; defined by the
// node package so that the core links without the parser.
extern int tamrix_yylineno;

// ---- Node manager -------------------------------------------------------

// A manager with an empty table of 49157 buckets. Destroying it frees every
// node it handed out, shared or private.
NodeMgr_ptr NodeMgr_create(TamrixEnv_ptr env);
void NodeMgr_destroy(NodeMgr_ptr self);

// The unique shared node with exactly this type and these child words.
node_ptr NodeMgr_find_node(NodeMgr_ptr self, int type, node_ptr left,
                           node_ptr right);
// The shared node with the node's type and children; null for null.
node_ptr NodeMgr_find_atom(NodeMgr_ptr self, node_ptr node);
// Fresh private nodes (not in the table; may be changed and freed).
node_ptr NodeMgr_new_node(NodeMgr_ptr self, int type, node_ptr left,
                          node_ptr right);
node_ptr NodeMgr_new_lined_node(NodeMgr_ptr self, int type, node_ptr left,
                                node_ptr right, int lineno);
node_ptr NodeMgr_cons(NodeMgr_ptr self, node_ptr head, node_ptr tail);
// Gives a private node back; a shared node is left alone.
void NodeMgr_free_node(NodeMgr_ptr self, node_ptr node);
// Consistency walk of the bucket chains; reports nothing.
void NodeMgr_self_check(NodeMgr_ptr self, bool flag);

// Creates the environment's node manager / removes and destroys it.
void node_init(TamrixEnv_ptr env);
void node_quit(TamrixEnv_ptr env);

// Node package start-up and shutdown: the node manager, the expression,
// indenting and s-expression printers and the normaliser.
void node_pkg_init(TamrixEnv_ptr env);
void node_pkg_quit(TamrixEnv_ptr env);

// ---- Access and predicates ----------------------------------------------

inline node_ptr car(node_ptr n) { return n->left; }
inline node_ptr cdr(node_ptr n) { return n->right; }
inline int node_get_type(node_ptr n) { return n->type; }
inline int node_get_lineno(node_ptr n) { return n->lineno; }
inline int node_get_int(node_ptr n) { return NODE_TO_INT(n->left); }
// Private nodes only.
inline void setcar(node_ptr n, node_ptr v) { n->left = v; }
inline void setcdr(node_ptr n, node_ptr v) { n->right = v; }
inline void node_set_type(node_ptr n, int type) { n->type = (int16_t)type; }

bool node_is_failure(node_ptr n);
bool node_is_leaf(node_ptr n);
bool Node_is_symbol(node_ptr n);
bool Node_is_relation(node_ptr n);
bool Node_is_temporal_op(node_ptr n);

node_ptr Node_find_boolean_type(NodeMgr_ptr nodemgr);
node_ptr Node_find_integer_type(NodeMgr_ptr nodemgr);
node_ptr Node_find_real_type(NodeMgr_ptr nodemgr);
node_ptr Node_find_error_type(void);

// ---- Cons lists -----------------------------------------------------------
// A list is a chain of CONS cells, element left, rest right; null is empty.
// Functions taking the manager build new private cells; the others change
// or read their argument in place.

typedef node_ptr (*NPFN)(node_ptr);
typedef node_ptr (*NPFNN)(node_ptr, node_ptr);
typedef node_ptr (*NPFCVT)(node_ptr, void *);
typedef void (*VPFN)(node_ptr);

node_ptr new_list(void);
bool is_list_empty(node_ptr list);
bool in_list(node_ptr elem, node_ptr list);
int llength(node_ptr list);
bool Node_is_conslist(node_ptr list);
node_ptr append(node_ptr list1, node_ptr list2);
node_ptr reverse(node_ptr list);
node_ptr last(node_ptr list);
void walk(VPFN fun, node_ptr list);
void swap_nodes(node_ptr *n1, node_ptr *n2);

node_ptr odd_elements(NodeMgr_ptr nodemgr, node_ptr list);
node_ptr even_elements(NodeMgr_ptr nodemgr, node_ptr list);
node_ptr map(NodeMgr_ptr nodemgr, NPFN fun, node_ptr list);
node_ptr map_param(NodeMgr_ptr nodemgr, NPFCVT fun, node_ptr list,
                   void *param);
// list2 must be at least as long as list1.
node_ptr map2(NodeMgr_ptr nodemgr, NPFNN fun, node_ptr list1, node_ptr list2);
node_ptr reverse_ns(NodeMgr_ptr nodemgr, node_ptr list);
node_ptr copy_list(NodeMgr_ptr nodemgr, node_ptr list);
node_ptr append_ns(NodeMgr_ptr nodemgr, node_ptr list1, node_ptr list2);
node_ptr node_subtract(NodeMgr_ptr nodemgr, node_ptr set, node_ptr list);
node_ptr Node_conslist_add(NodeMgr_ptr nodemgr, node_ptr list, node_ptr elem);
// Consumes the argument list: its cells go back to the manager.
node_ptr Node_conslist_remove(NodeMgr_ptr nodemgr, node_ptr list,
                              node_ptr elem);
void free_list(NodeMgr_ptr nodemgr, node_ptr list);

#endif
