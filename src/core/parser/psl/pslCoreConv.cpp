// PSL properties converted into core LTL or CTL: forall/forany replicators
// expanded, SEREs removed, and the PSL temporal operators translated into
// X, U, G and F (or kept as PSL codes, as the conversion kind asks).
#include "core/parser/psl/pslCoreConv.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/psl/pslLimits.h"
#include "core/parser/psl/pslSere.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Turns a PSL tree into a core LTL or CTL tree. PslNode_convert_psl_to_core runs the whole path:
// replicators are expanded, the classification tests choose a side, SEREs are removed where
// needed, and ltl or ctl rebuilds the tree. Both take a Conv, whose kind fixes the codes of the
// new nodes and whose identifier list catches a replicator nested in another of the same name.
// Counts are checked against PSL_MAX_UNROLL before they are unrolled, and numbers that cannot be
// used end in errors that do not return.
inline bool is(PslNode_ptr e, int op) { return e != nullptr && e->type == op; }

NodeMgr_ptr nodes_of(TamrixEnv_ptr env)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env)
{
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

MasterPrinter_ptr printer_of(TamrixEnv_ptr env)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}

// The identifiers of the replicators being expanded on the current path;
// each public entry point owns one.
class IdsInUse {
 public:
  IdsInUse() : d_list(NodeList_create()) {}
  ~IdsInUse() { NodeList_destroy(d_list); }
  // A copy would destroy the same list a second time.
  IdsInUse(const IdsInUse &) = delete;
  IdsInUse &operator=(const IdsInUse &) = delete;
  NodeList_ptr get() const { return d_list; }

 private:
  NodeList_ptr d_list;
};

// Takes an identifier off the front of the list when its expansion ends,
// also when an error leaves the expansion.
class IdScope {
 public:
  IdScope(NodeList_ptr list, PslNode_ptr id) : d_list(list)
  {
    // Scopes nest strictly, so the identifier put in front here is the first one again when the
    // destructor runs.
    NodeList_prepend(d_list, id);
  }
  ~IdScope() { NodeList_remove_elem_at(d_list, NodeList_get_first_iter(d_list)); }
  IdScope(const IdScope &) = delete;
  IdScope &operator=(const IdScope &) = delete;

 private:
  NodeList_ptr d_list;
};

// Passed down to each node of a conversion. It owns nothing: the entry point keeps the list behind
// ids alive. ids is null in psl_node_expand_next_event, whose work never reaches a replicator.
struct Conv {
  TamrixEnv_ptr env;
  PslConvKind kind;
  NodeList_ptr ids;

  // op is a PSL code even when core codes are wanted: mk with PSL_OP_ALWAYS makes a G node under
  // PSL_CONV_PSL_TO_CORE and keeps PSL_OP_ALWAYS under PSL_CONV_PSL_TO_PSL.
  PslNode_ptr mk(int op, PslNode_ptr l, PslNode_ptr r) const
  {
    return psl_new_node(nodes_of(env), psl_conv_op(env, kind, (PslOp)op), l, r);
  }
  PslNode_ptr mk_not(PslNode_ptr e) const { return mk(NOT, e, nullptr); }
  // X has no PSL code of its own: the strong next stands for it.
  PslNode_ptr mk_x(PslNode_ptr e) const { return mk(PSL_OP_X_S, e, nullptr); }
  PslNode_ptr mk_g(PslNode_ptr e) const { return mk(G, e, nullptr); }
};

[[noreturn]] void numeric_refusal(TamrixEnv_ptr env, PslNode_ptr expr, int value,
                                  const char *msg)
{
  StreamMgr_nprint_error(streams_of(env), printer_of(env), "Error in: %N\n", expr);
  ErrorMgr_error_invalid_numeric_value(errmgr_of(env), value, msg);
}

[[noreturn]] void next_number_refusal(TamrixEnv_ptr env, PslNode_ptr expr)
{
  StreamMgr_nprint_error(streams_of(env), printer_of(env), "In PSL expression '%N'\n", expr);
  ErrorMgr_error_psl_not_supported_feature_next_number(errmgr_of(env));
}

void check_unroll(TamrixEnv_ptr env, PslNode_ptr expr, long long count)
{
  if (count > PSL_MAX_UNROLL) {
    // A count equal to the limit still passes. The error call takes an int, so a larger count is
    // cut to the highest 32-bit signed value instead of being wrapped.
    numeric_refusal(env, expr, count > 0x7fffffffLL ? 0x7fffffff : (int)count,
                    "Counts and ranges above " PSL_MAX_UNROLL_TEXT
                    " cycles or values are not supported.");
  }
}

// The number of values a replicator ranges over, counted before the value
// list is built so that a huge range is refused without building it.
long long replicator_size(PslNode_ptr rep)
{
  PslNode_ptr set = psl_node_get_replicator_value_set(rep);
  if (set == nullptr || psl_node_is_boolean_type(set)) return 2;
  long long n = 0;
  for (PslNode_ptr l = set; is(l, CONS); l = l->right) {
    PslNode_ptr v = l->left;
    if (is(v, PSL_BOUNDS) && is(v->left, NUMBER) && is(v->right, NUMBER)) {
      // The range 3..7 adds 7 - 3 + 1 = 5. The distance between two ints can exceed an int, hence
      // long long; a range whose high bound is below the low one adds nothing.
      const long long lo = psl_node_number_get_value(v->left);
      const long long hi = psl_node_number_get_value(v->right);
      if (hi >= lo) n += hi - lo + 1;
    }
    else {
      n += 2;
    }
  }
  return n;
}

// Makes one copy of wff per value and joins them with op, leaning to the left: three values joined
// by AND give (w1 & w2) & w3. An empty value list gives null.
PslNode_ptr expand(TamrixEnv_ptr env, PslNode_ptr rep, PslNode_ptr wff, PslOp op)
{
  check_unroll(env, rep, replicator_size(rep));
  NodeMgr_ptr nm = nodes_of(env);
  PslNode_ptr id = psl_node_get_replicator_id(rep);
  PslNode_ptr values = psl_node_get_replicator_normalized_value_set(env, rep);
  PslNode_ptr res = nullptr;
  for (PslNode_ptr cell = values; cell != nullptr;) {
    // Read before the cell is freed below. The loop uses up the cells of the list, while the
    // values themselves go into the copies.
    PslNode_ptr next = cell->right;
    PslNode_ptr s = psl_node_subst_id(env, wff, id, cell->left, true);
    res = res == nullptr ? s : psl_new_node(nm, op, res, s);
    NodeMgr_free_node(nm, cell);
    cell = next;
  }
  return res;
}

// One replicated property: the identifier check, then the expansion with
// the inner replicators expanded by rec.
template <class Rec>
PslNode_ptr expand_replicated(const Conv &c, PslNode_ptr e, Rec rec)
{
  PslNode_ptr rep = psl_node_repl_prop_get_replicator(e);
  PslNode_ptr id = psl_node_get_replicator_id(rep);
  // Tested before the scope adds the identifier, or each replicator would clash with itself. Two
  // replicators side by side may share a name, as the scope of one has ended when the other
  // begins.
  if (NodeList_belongs_to(c.ids, id)) ErrorMgr_error_psl_repeated_replicator_id(errmgr_of(c.env));
  IdScope scope(c.ids, id);
  PslNode_ptr expansion = expand(c.env, rep, psl_node_repl_prop_get_property(e),
                                 psl_node_get_replicator_join_op(rep));
  // The scope is still open while rec works on the copies, so a nested replicator with the same
  // identifier is noticed. Nested ones multiply: 3 values outside and 4 inside give 12 copies,
  // though the limit is checked for each replicator alone.
  return rec(expansion);
}

PslNode_ptr remove_replicators(const Conv &c, PslNode_ptr e)
{
  if (e == nullptr || psl_node_is_leaf(e)) return e;
  if (psl_node_is_repl_prop(e)) {
    return expand_replicated(c, e, [&](PslNode_ptr x) { return remove_replicators(c, x); });
  }
  PslNode_ptr r = remove_replicators(c, e->right);
  PslNode_ptr l = remove_replicators(c, e->left);
  // A subtree without replicators is handed back as it is, so an unaffected formula needs no new
  // nodes.
  if (l == e->left && r == e->right) return e;
  return psl_new_node(nodes_of(c.env), psl_node_get_op(e), l, r);
}

PslNode_ptr cond_to_case(const Conv &c, PslNode_ptr cond, PslNode_ptr then, PslNode_ptr other)
{
  // cond ? a : b becomes a case with the branches cond : a and TRUE : b. The failure node closes
  // the chain and is never chosen, because the TRUE branch before it takes whatever is left.
  PslNode_ptr failure = psl_node_make_failure(c.env, "Impossible failure", 3);
  PslNode_ptr last =
      c.mk(CASE, c.mk(COLON, psl_node_make_true(nodes_of(c.env)), other), failure);
  return c.mk(CASE, c.mk(COLON, cond, then), last);
}

// Declared early because next_forms and ltl call each other.
PslNode_ptr ltl(const Conv &c, PslNode_ptr e);

// p and q are converted already. A weak form is the strong one or else G of the condition that
// holds while waiting: p until q gives (p U q) | G p.
PslNode_ptr until_form(const Conv &c, int op, PslNode_ptr p, PslNode_ptr q)
{
  switch (op) {
  case PSL_OP_BEFORE_S:
    // p must come strictly before q, so q is still false in the cycle where p holds. The inclusive
    // forms below leave out this second negation, and p and q may then meet in one cycle.
    return c.mk(U, c.mk_not(q), c.mk(AND, p, c.mk_not(q)));
  case PSL_OP_BEFORE:
    return c.mk(OR, c.mk(U, c.mk_not(q), c.mk(AND, p, c.mk_not(q))), c.mk_g(c.mk_not(q)));
  case PSL_OP_BEFORE_S_INC:
    return c.mk(U, c.mk_not(q), p);
  case PSL_OP_BEFORE_INC:
    return c.mk(OR, c.mk(U, c.mk_not(q), p), c.mk_g(c.mk_not(q)));
  case PSL_OP_UNTIL_S:
    return c.mk(U, p, q);
  case PSL_OP_UNTIL:
  case PSL_OP_WEAK_UNTIL:
    return c.mk(OR, c.mk(U, p, q), c.mk_g(p));
  case PSL_OP_UNTIL_S_INC:
    // In the inclusive until p must hold in the cycle of q as well, hence the AND on the right of
    // U.
    return c.mk(U, p, c.mk(AND, p, q));
  case PSL_OP_UNTIL_INC:
    return c.mk(OR, c.mk(U, p, c.mk(AND, p, q)), c.mk_g(p));
  default:
    error_unreachable_code();
  }
}

bool is_strong_next_event(int op)
{
  return op == PSL_OP_NEXT_EVENT_ALL_S || op == PSL_OP_NEXT_EVENT_SOME_S ||
         op == PSL_OP_NEXT_EVENT_S;
}

// Waits for the first cycle with b, the current one included, and asks for x there. The strong
// form needs such a cycle; the weak one also accepts that b never comes.
PslNode_ptr next_event_step(const Conv &c, int op, PslNode_ptr x, PslNode_ptr b)
{
  PslNode_ptr u = c.mk(U, c.mk_not(b), c.mk(AND, b, x));
  if (is_strong_next_event(op)) return u;
  return c.mk(OR, u, c.mk_g(c.mk_not(b)));
}

// N(1) ... N(n) of the next-event forms, each from the previous one.
PslNode_ptr next_event_nth(const Conv &c, int op, PslNode_ptr p, PslNode_ptr b, int n,
                           PslNode_ptr *prev)
{
  PslNode_ptr nk = next_event_step(c, op, p, b);
  // The X moves past the cycle in which b was just seen; without it the next step would count that
  // cycle again. For the strong form with n = 2 the result is !b U (b & X(!b U (b & p))).
  for (int k = 2; k <= n; ++k) nk = next_event_step(c, op, c.mk_x(nk), b);
  if (prev != nullptr) *prev = nk;
  return nk;
}

PslNode_ptr next_forms(const Conv &c, PslNode_ptr e)
{
  const int op = psl_node_get_op(e);
  PslNode_ptr p = ltl(c, psl_node_extended_next_get_expr(e));
  PslNode_ptr pair = e->right;
  PslNode_ptr when = psl_node_extended_next_get_when(e);

  switch (op) {
  case PSL_OP_NEXT_S: case PSL_OP_NEXT: case PSL_OP_X_S: case PSL_OP_X: {
    // Without a pair there is no count, and the operator is a single step. The strong and weak
    // forms get the same result in this case group.
    if (pair == nullptr) return c.mk_x(p);
    if (!is(when, NUMBER)) next_number_refusal(c.env, e);
    const int n = psl_node_number_get_value(when);
    check_unroll(c.env, e, n);
    PslNode_ptr res = p;
    // A count of 3 gives X X X p, and a count of 0 gives p itself.
    for (int i = 0; i < n; ++i) res = c.mk_x(res);
    return res;
  }
  case PSL_OP_NEXT_ALL_S: case PSL_OP_NEXT_ALL: case PSL_OP_NEXT_SOME_S: case PSL_OP_NEXT_SOME: {
    if (!is(when, PSL_BOUNDS) || !is(when->left, NUMBER) || !is(when->right, NUMBER)) {
      next_number_refusal(c.env, e);
    }
    const int lo = psl_node_number_get_value(when->left);
    const int hi = psl_node_number_get_value(when->right);
    if (hi < lo) {
      numeric_refusal(c.env, e, hi,
                      "Next operators expect ranges with high bound greater than low bound.");
    }
    // The width and the start of the range are limited separately. The subtraction is done in long
    // long so that it cannot overflow.
    check_unroll(c.env, e, (long long)hi - lo);
    check_unroll(c.env, e, lo);
    const int join = (op == PSL_OP_NEXT_ALL_S || op == PSL_OP_NEXT_ALL) ? AND : OR;
    PslNode_ptr res = p;
    // Builds the range from the inside. For 2..4 with AND, two turns give p & X(p & X p), and the
    // next loop puts two X in front. Nesting lets the offsets share their X steps instead of
    // spelling out each one.
    for (long long i = lo; i < hi; ++i) res = c.mk(join, p, c.mk_x(res));
    for (int i = 0; i < lo; ++i) res = c.mk_x(res);
    return res;
  }
  case PSL_OP_NEXT_EVENT_S: case PSL_OP_NEXT_EVENT: {
    PslNode_ptr b = ltl(c, psl_node_extended_next_get_condition(e));
    // No count means the first occurrence of b, the same formula as for a count of 1.
    if (when == nullptr) return next_event_step(c, op, p, b);
    if (!is(when, NUMBER)) next_number_refusal(c.env, e);
    const int n = psl_node_number_get_value(when);
    if (n <= 0) numeric_refusal(c.env, e, n, "Next event operators expect a positive integer.");
    check_unroll(c.env, e, n);
    return next_event_nth(c, op, p, b, n, nullptr);
  }
  case PSL_OP_NEXT_EVENT_ALL_S: case PSL_OP_NEXT_EVENT_ALL:
  case PSL_OP_NEXT_EVENT_SOME_S: case PSL_OP_NEXT_EVENT_SOME: {
    PslNode_ptr b = ltl(c, psl_node_extended_next_get_condition(e));
    if (!is(when, PSL_BOUNDS) || !is(when->left, NUMBER) || !is(when->right, NUMBER)) {
      next_number_refusal(c.env, e);
    }
    const int lo = psl_node_number_get_value(when->left);
    const int hi = psl_node_number_get_value(when->right);
    if (lo < 1 || hi < 1) {
      // Reports the bound that is out of range: 0 for 0..3, and the high bound 0 for 2..0.
      numeric_refusal(c.env, e, lo < 1 ? lo : hi,
                      "Next event operators expect a positive range.");
    }
    if (hi < lo) {
      numeric_refusal(c.env, e, hi,
                      "Next event operators expect ranges with high bound greater than low "
                      "bound.");
    }
    // Checking hi is enough, as lo is known not to exceed it by now.
    check_unroll(c.env, e, hi);
    const int join = (op == PSL_OP_NEXT_EVENT_ALL_S || op == PSL_OP_NEXT_EVENT_ALL) ? AND : OR;
    // Occurrence lo is built once and each later one grows from the one before. For 2..3 the
    // result is N(2) joined with N(3), where N(3) is one more step around X N(2).
    PslNode_ptr nk = next_event_nth(c, op, p, b, lo, nullptr);
    PslNode_ptr res = nk;
    for (int k = lo + 1; k <= hi; ++k) {
      nk = next_event_step(c, op, c.mk_x(nk), b);
      res = c.mk(join, res, nk);
    }
    return res;
  }
  default:
    error_unreachable_code();
  }
}

PslNode_ptr ltl(const Conv &c, PslNode_ptr e)
{
  if (e == nullptr) return nullptr;
  // A leaf keeps its code and both fields. They can hold plain data, such as the value of a
  // number, so the walk must not descend into them.
  if (psl_node_is_leaf(e)) return psl_new_node(nodes_of(c.env), psl_node_get_op(e), e->left, e->right);
  const int op = psl_node_get_op(e);
  switch (op) {
  case CONTEXT: case ARRAY: case CASE: case COLON: case IMPLIES: case IFF: case OR:
  case XOR: case XNOR: case AND: case NOT: case U: case G: case F:
  case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case UNION: case SETIN:
  case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case UMINUS:
  case DOT: case LSHIFT: case RSHIFT: case BIT_SELECTION: case CONCATENATION:
  case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case EXTEND:
  case UWCONST: case SWCONST: case WRESIZE: case WSIZEOF: case CAST_TOINT:
  case PSL_OP_ALWAYS: case PSL_OP_EVENTUALLY_S: case PSL_OP_WORD_OR: case PSL_OP_HAT:
  case PSL_OP_BITWISE_NOT:
    // mk does the renaming, which is how PSL_OP_ALWAYS turns into G without a case of its own. The
    // null right side of a unary operator passes through ltl unchanged.
    return c.mk(op, ltl(c, e->left), ltl(c, e->right));
  case PSL_OP_NEVER:
    return c.mk_g(c.mk_not(ltl(c, e->left)));
  case PSL_OP_BEFORE_S: case PSL_OP_BEFORE: case PSL_OP_BEFORE_S_INC: case PSL_OP_BEFORE_INC:
  case PSL_OP_UNTIL_S: case PSL_OP_UNTIL: case PSL_OP_UNTIL_S_INC: case PSL_OP_UNTIL_INC:
  case PSL_OP_WEAK_UNTIL:
    return until_form(c, op, ltl(c, e->left), ltl(c, e->right));
  case PSL_OP_NEXT_S: case PSL_OP_NEXT: case PSL_OP_X_S: case PSL_OP_X:
  case PSL_OP_NEXT_ALL_S: case PSL_OP_NEXT_ALL: case PSL_OP_NEXT_SOME_S: case PSL_OP_NEXT_SOME:
  case PSL_OP_NEXT_EVENT_S: case PSL_OP_NEXT_EVENT: case PSL_OP_NEXT_EVENT_ALL_S:
  case PSL_OP_NEXT_EVENT_ALL: case PSL_OP_NEXT_EVENT_SOME_S: case PSL_OP_NEXT_EVENT_SOME:
    return next_forms(c, e);
  case PSL_REPLICATED:
    // Replicators still in the tree are expanded on the way, so a caller need not have run
    // PslNode_remove_forall_replicators.
    return expand_replicated(c, e, [&](PslNode_ptr x) { return ltl(c, x); });
  case PSL_COND:
    return cond_to_case(c, ltl(c, psl_node_get_ite_cond(e)), ltl(c, psl_node_get_ite_then(e)),
                        ltl(c, psl_node_get_ite_else(e)));
  case PSL_BIT_SELECT:
    // The two bounds come in one node on the right; the result holds them under a COLON.
    return c.mk(BIT_SELECTION, ltl(c, e->left),
                c.mk(COLON, ltl(c, e->right->left), ltl(c, e->right->right)));
  default:
    // Reached by formulas the callers did not screen (abort under a
    // compilation to SMV): the command fails, the program goes on.
    StreamMgr_print_error(streams_of(c.env),
                          "psl_node_pslltl2ltl: operator type not supported \"%d\"\n", op);
    ErrorMgr_tamrix_exit(errmgr_of(c.env), 1);
  }
}

// Little is left to translate on the branching side: EU, AG and their like are core codes already,
// so the walk renames nodes, expands replicators and turns conditionals into cases.
PslNode_ptr ctl(const Conv &c, PslNode_ptr e)
{
  if (e == nullptr) return nullptr;
  if (psl_node_is_leaf(e)) return psl_new_node(nodes_of(c.env), psl_node_get_op(e), e->left, e->right);
  const int op = psl_node_get_op(e);
  switch (op) {
  case CONTEXT: case EU: case AU: case ARRAY: case CASE: case COLON: case IMPLIES: case IFF:
  case OR: case XOR: case AND: case NOT: case EX: case AX: case EF: case AF: case EG:
  case AG: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case UNION:
  case SETIN: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case DOT:
  case PSL_OP_WORD_OR: case PSL_OP_HAT: case PSL_OP_BITWISE_NOT:
    return c.mk(op, ctl(c, e->left), ctl(c, e->right));
  case PSL_REPLICATED:
    return expand_replicated(c, e, [&](PslNode_ptr x) { return ctl(c, x); });
  case PSL_COND:
    return cond_to_case(c, ctl(c, psl_node_get_ite_cond(e)), ctl(c, psl_node_get_ite_then(e)),
                        ctl(c, psl_node_get_ite_else(e)));
  default:
    StreamMgr_print_error(streams_of(c.env),
                          "psl_node_pslobe2ctl: operator type not supported \"%d\"\n", op);
    error_unreachable_code();
  }
}

}  // namespace

// ---- Entry points -----------------------------------------------------------------

node_ptr PslNode_convert_psl_to_core(TamrixEnv_ptr env, PslNode_ptr expr)
{
  // Comes first so that the tests below see the expanded property, without replicators.
  PslNode_ptr t = PslNode_remove_forall_replicators(env, expr);
  // The linear side is tried first. A formula such as AG p is turned down here and then accepted
  // by PslNode_is_obe; one that fits neither side ends in the error call, after which no value is
  // returned.
  if (PslNode_is_handled_psl(env, t)) {
    // ltl has no case for SERE codes and would end in its default branch, so a handled formula
    // that is not plain LTL yet loses its SEREs first.
    if (!PslNode_is_ltl(t)) t = PslNode_remove_sere(env, t);
    return PslNode_pslltl2ltl(env, t, PSL_CONV_PSL_TO_CORE);
  }
  if (PslNode_is_obe(t)) return PslNode_pslobe2ctl(env, t, PSL_CONV_PSL_TO_CORE);
  ErrorMgr_error_psl_not_supported_feature(errmgr_of(env));
}

PslNode_ptr PslNode_remove_forall_replicators(TamrixEnv_ptr env, PslNode_ptr expr)
{
  IdsInUse ids;
  // remove_replicators never reads the kind: it rebuilds nodes under the codes they had.
  const Conv c{env, PSL_CONV_PSL_TO_PSL, ids.get()};
  return remove_replicators(c, expr);
}

PslNode_ptr PslNode_pslltl2ltl(TamrixEnv_ptr env, PslNode_ptr expr, PslConvKind type)
{
  IdsInUse ids;
  const Conv c{env, type, ids.get()};
  return ltl(c, expr);
}

PslNode_ptr PslNode_pslobe2ctl(TamrixEnv_ptr env, PslNode_ptr expr, PslConvKind type)
{
  IdsInUse ids;
  const Conv c{env, type, ids.get()};
  return ctl(c, expr);
}

PslNode_ptr PslNode_convert_id(TamrixEnv_ptr env, PslNode_ptr id, PslConvKind type)
{
  if (id == nullptr) return nullptr;
  PslOp op = psl_node_get_op(id);
  if (type == PSL_CONV_TOKEN_TO_PSL || type == PSL_CONV_TOKEN_TO_CORE) {
    // The switch below knows node codes, so a token is translated for that test only. The new node
    // is made from the untouched code of id, because a second conversion would look up a
    // translated code as if it were a token.
    op = psl_conv_op(env, type, op);
  }
  PslNode_ptr l = id->left;
  PslNode_ptr r = id->right;
  switch (op) {
  case DOT: case ARRAY:
    l = PslNode_convert_id(env, l, type);
    r = PslNode_convert_id(env, r, type);
    break;
  // The fields of these two are data, not identifiers, and are carried over as they are.
  case ATOM: case NUMBER:
    break;
  default:
    StreamMgr_print_error(streams_of(env),
                          "PslNode_convert_id: operator type not supported \"%d\"\n", op);
    ErrorMgr_internal_error(errmgr_of(env), "Invalid op");
  }
  return psl_new_node(nodes_of(env), psl_conv_op(env, type, psl_node_get_op(id)), l, r);
}

PslNode_ptr psl_node_expand_replicator(TamrixEnv_ptr env, PslNode_ptr rep, PslNode_ptr wff,
                                       PslOp op)
{
  return expand(env, rep, wff, op);
}

PslNode_ptr psl_node_subst_id(TamrixEnv_ptr env, PslNode_ptr expr, PslNode_ptr id,
                              PslNode_ptr v, bool is_top_level)
{
  // A replicator node is left alone, so the identifier and value set of an inner replicator stay
  // as they are, while the property beside it is still substituted.
  if (expr == nullptr || psl_node_is_replicator(expr)) return expr;
  if (is_top_level && psl_node_is_id_equal(expr, id)) return v;
  if (is(expr, ATOM)) return expr;
  NodeMgr_ptr nm = nodes_of(env);
  if (is(expr, ARRAY) || is(expr, DOT)) {
    // The components of a dotted name are not variables: i.x keeps its i.
    const bool active = is(expr, ARRAY);
    // An index inside a dotted name is still replaced: with i = 2, a[i].x becomes a[2].x, because
    // the ARRAY below the DOT passes true for its own parts.
    PslNode_ptr l = psl_node_subst_id(env, expr->left, id, v, active);
    PslNode_ptr r = psl_node_subst_id(env, expr->right, id, v, active);
    return psl_new_node(nm, psl_node_get_op(expr), l, r);
  }
  if (psl_node_is_leaf(expr)) return expr;
  PslNode_ptr l = psl_node_subst_id(env, expr->left, id, v, true);
  PslNode_ptr r = psl_node_subst_id(env, expr->right, id, v, true);
  // As in remove_replicators, an unchanged subtree comes back as the same node.
  if (l == expr->left && r == expr->right) return expr;
  return psl_new_node(nm, psl_node_get_op(expr), l, r);
}

PslNode_ptr psl_node_expand_next_event(TamrixEnv_ptr env, PslOp op, PslNode_ptr f,
                                       PslNode_ptr b, PslConvKind type)
{
  // The step converts only the nodes it makes itself, so f and b must already be in the codes that
  // type asks for.
  const Conv c{env, type, nullptr};
  return next_event_step(c, op, f, b);
}
