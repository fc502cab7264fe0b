// The PSL checker: SEREs, suffix implications, temporal and extended next
// operators and replicated properties, handing Boolean operands to the core.
#include "core/compile/type_checking/checkers/CheckerPsl.h"

#include <initializer_list>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/compile/type_checking/checkers/CheckerBase_private.h"
#include "core/compile/compileFlatten.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

// Finds the type of a PSL expression and reports operands that do not fit the operator. The check
// function builds a key from the expression and its context, answers from the memo when it can,
// and otherwise bundles its inputs in a PslRule and lets apply choose the rule by operator.
// Operands are typed through the base checker, and an operand of the error type ends the rule
// without a further message. A plain type clash becomes a graded violation: an error gives the
// error type, while a lesser grade lets checking go on. The violation handler writes the messages.
typedef struct CheckerPsl_TAG {
  // Must stay the first member: CHECKER_BASE is applied to the whole record, which works only
  // while the base sits at its start.
  CheckerBase __parent__;
} CheckerPsl;

namespace {

// Inputs of one check, passed by const reference through the rules. It is filled by position in
// checker_psl_check_expr, so the order of the fields matters. ctx is the context as given, used
// for operands and constants; key is the node that violations are reported on by default.
struct PslRule {
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  TamrixEnv_ptr env;
  node_ptr ctx;
  node_ptr key;
  SymbType_ptr error() const { return SymbTablePkg_error_type(env); }
  SymbType_ptr boolean() const { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr op(node_ptr e) const { return checker_base_check_operand(self, e, ctx); }
  // Picks the violation kind for a misfit and reports it. The kind is backward compatible only if
  // each listed type is, so a single type outside that group makes it mandatory. True means the
  // violation counts as an error and the caller must give up with the error type; false means the
  // misfit is tolerated.
  bool graded(std::initializer_list<SymbType_ptr> types, node_ptr on) const
  {
    bool back = true;
    for (SymbType_ptr t : types) back = back && SymbType_is_back_comp(t);
    return checker_base_manage_violation(
        self, back ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY, on);
  }
  bool graded(std::initializer_list<SymbType_ptr> types) const { return graded(types, key); }
};

// Types every operand; NULL when one is the error type, else whether all
// are boolean in *all_bool.
bool all_boolean(const PslRule &r, std::initializer_list<node_ptr> ops, SymbType_ptr *types,
                 bool *failed)
{
  bool ok = true;
  int i = 0;
  *failed = false;
  for (node_ptr o : ops) {
    SymbType_ptr t = r.op(o);
    types[i++] = t;
    // Stopping here leaves the later entries of types unset, so callers must look at failed before
    // they read the array.
    if (SymbType_is_error(t)) {
      *failed = true;
      return false;
    }
    ok = ok && SymbType_is_boolean(t);
  }
  return ok;
}

// Shared by the binary operators and the suffix implications. A tolerated misfit still gives
// boolean, so an enclosing operator does not stumble over the same operand again.
SymbType_ptr boolean_operands(const PslRule &r, node_ptr a, node_ptr b)
{
  SymbType_ptr t[2];
  bool failed;
  if (all_boolean(r, {a, b}, t, &failed)) return r.boolean();
  if (failed) return r.error();
  return r.graded({t[0], t[1]}) ? r.error() : r.boolean();
}

// Looks at the type only; count_ok still requires the expression to resolve to a number.
bool is_count_type(SymbType_ptr t)
{
  return SymbType_is_integer(t) || SymbType_is_pure_int_enum(t) || SymbType_is_boolean(t);
}

// Range rule of the next family: the when must be a constant range whose
// bounds satisfy low >= min_low, high not inf, high >= low.
bool range_ok(const PslRule &r, node_ptr w, int min_low)
{
  if (psl_node_get_op(w) != PSL_BOUNDS && psl_node_get_op(w) != TWODOTS) return false;
  SymbTable_ptr st = TypeChecker_get_symb_table(r.tc);
  node_ptr hi_node = psl_node_range_get_high(w);
  // An infinite upper bound has no number to compare, so it is turned down before the bounds are
  // resolved.
  if (hi_node == nullptr || psl_node_is_infinite(hi_node)) return false;
  node_ptr lo = CompileFlatten_resolve_number(st, psl_node_range_get_low(w), r.ctx);
  node_ptr hi = CompileFlatten_resolve_number(st, hi_node, r.ctx);
  // A bound that is not a constant number cannot be read as one.
  if (lo == nullptr || hi == nullptr || node_get_type(lo) != NUMBER || node_get_type(hi) != NUMBER)
    return false;
  // With min_low 1, the range 1..3 passes, 0..3 fails on the lower bound and 3..2 fails on the
  // order. Equal bounds such as 2..2 pass.
  return node_get_int(lo) >= min_low && node_get_int(hi) >= node_get_int(lo);
}

// A count must fit by type and also resolve to a constant in this context: an integer expression
// that does not resolve to a NUMBER node passes the first test and fails the second.
bool count_ok(const PslRule &r, node_ptr w, SymbType_ptr wt, int min)
{
  if (!is_count_type(wt)) return false;
  node_ptr v = CompileFlatten_resolve_number(TypeChecker_get_symb_table(r.tc), w, r.ctx);
  if (v == nullptr || node_get_type(v) != NUMBER) return false;
  return node_get_int(v) >= min;
}

// Covers next, its ranged and event variants, and X. The operand x must be there, while the
// condition b and the count or range w may be null. The parts present are typed before they are
// judged, so an error type in one of them takes precedence over a misfit in another.
SymbType_ptr next_family(const PslRule &r, node_ptr p, int op)
{
  node_ptr x = psl_node_extended_next_get_expr(p);
  node_ptr w = psl_node_extended_next_get_when(p);
  node_ptr b = psl_node_extended_next_get_condition(p);
  SymbType_ptr xt = r.op(x);
  if (SymbType_is_error(xt)) return r.error();
  SymbType_ptr bt = nullptr, wt = nullptr;
  if (b != nullptr) {
    bt = r.op(b);
    if (SymbType_is_error(bt)) return r.error();
  }
  if (w != nullptr) {
    wt = r.op(w);
    if (SymbType_is_error(wt)) return r.error();
  }
  bool ok = SymbType_is_boolean(xt) && (bt == nullptr || SymbType_is_boolean(bt));
  // The value of w is looked at only while the operand and condition are boolean; otherwise the
  // expression is already a misfit.
  if (ok && w != nullptr) {
    switch (op) {
      // Event forms count from 1 and the others from 0, so next_event[0] is refused while next[0]
      // passes. The ranged forms need the integer set type, which apply gives to PSL_BOUNDS, as
      // well as proper bounds.
      case PSL_OP_NEXT_EVENT_ALL_S: case PSL_OP_NEXT_EVENT_ALL: case PSL_OP_NEXT_EVENT_SOME_S:
      case PSL_OP_NEXT_EVENT_SOME:
        ok = wt == SymbTablePkg_integer_set_type(r.env) && range_ok(r, w, 1);
        break;
      case PSL_OP_NEXT_ALL_S: case PSL_OP_NEXT_SOME_S: case PSL_OP_NEXT_ALL: case PSL_OP_NEXT_SOME:
        ok = wt == SymbTablePkg_integer_set_type(r.env) && range_ok(r, w, 0);
        break;
      case PSL_OP_NEXT_EVENT_S: case PSL_OP_NEXT_EVENT: ok = count_ok(r, w, wt, 1); break;
      default: ok = count_ok(r, w, wt, 0); break;
    }
  }
  if (ok) return r.boolean();
  // A wrong count or range is reported as a type violation on the whole expression. Which of the
  // two kinds it gets depends on the types of the parts present, not on the value that was
  // refused.
  bool back = SymbType_is_back_comp(xt) && (bt == nullptr || SymbType_is_back_comp(bt)) &&
              (wt == nullptr || SymbType_is_back_comp(wt));
  return checker_base_manage_violation(
             r.self, back ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY, r.key)
             ? r.error()
             : r.boolean();
}

// Types the property once for each value of the replicator, with the replicator's name defined as
// that value in a temporary layer. For forall i in {0,1} the property is typed twice, with i as 0
// and then as 1, and one pass that yields an error makes the whole result an error.
SymbType_ptr replicated(const PslRule &r, node_ptr p)
{
  SymbTable_ptr st = TypeChecker_get_symb_table(r.tc);
  node_ptr rep = psl_node_repl_prop_get_replicator(p);
  node_ptr prop = psl_node_repl_prop_get_property(p);
  node_ptr id = psl_node_get_replicator_id(rep);
  node_ptr name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, id, r.ctx));
  node_ptr values = psl_node_get_replicator_normalized_value_set(r.env, rep);
  // The value cells are new: freed however the check ends.
  struct Cells {
    NodeMgr_ptr nodes;
    node_ptr list;
    // Declared before the other guards, so it runs last: the temporary layers are gone before the
    // list they took their values from is freed.
    ~Cells()
    {
      while (list != nullptr) {
        // The link is read before the cell is freed, since the cell cannot be used afterwards.
        node_ptr next = cdr(list);
        NodeMgr_free_node(nodes, list);
        list = next;
      }
    }
  } cells{static_cast<NodeMgr_ptr>(TamrixEnv_get_value(r.env, ENV_NODE_MGR)), values};
  if (!psl_node_is_boolean_type(psl_node_get_replicator_value_set(rep))) {
    // A short-lived enumeration over the values lets the general well-formedness check judge them.
    // It is destroyed before the result is tested, so both outcomes release it, and before the
    // value list goes. A boolean value set skips the step.
    SymbType_ptr enum_type = SymbType_create(r.env, SYMB_TYPE_ENUM, values);
    bool ok = TypeChecker_is_type_wellformed(r.tc, enum_type, name);
    SymbType_destroy(enum_type);
    if (!ok) return r.error();
  }
  // Memoising, the replication mark and the temporary layer are restored
  // on every way out, errors included.
  struct Guard {
    TypeChecker_ptr tc;
    // Read before the loop turns memoizing off, so the destructor puts back the state found on
    // entry. A replication nested in another thus restores what the outer one had set.
    int counter;
    ~Guard()
    {
      type_checker_set_memoizing_counter(tc, counter);
      type_checker_end_replication(tc);
    }
  } guard{r.tc, type_checker_get_memoizing_counter(r.tc)};
  type_checker_begin_replication(r.tc);
  bool first = true;
  for (node_ptr v = values; v != nullptr; v = cdr(v)) {
    // A fresh layer for each value lets the same name be defined anew on each pass. LayerGuard
    // removes it at the end of the pass as well as on an early return.
    SymbLayer_ptr layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
    struct LayerGuard {
      SymbTable_ptr st;
      SymbLayer_ptr layer;
      ~LayerGuard() { SymbTable_remove_layer(st, layer); }
    } layer_guard{st, layer};
    // The answer of the violation is not used: without the definition the property cannot be typed
    // for this value, so the error type is returned whatever the grade.
    if (!SymbLayer_can_declare_define(layer, name)) {
      checker_base_manage_violation(r.self, TC_VIOLATION_AMBIGUOUS_IDENTIFIER, id);
      return r.error();
    }
    SymbLayer_declare_define(layer, name, r.ctx, car(v));
    SymbType_ptr t = r.op(prop);
    if (SymbType_is_error(t)) return r.error();
    if (!SymbType_is_boolean(t) && r.graded({t})) return r.error();
    // The first pass runs with memoizing as it was on entry. It is switched off once, before the
    // second value, and stays off until Guard restores the counter.
    if (first) {
      type_checker_enable_memoizing(r.tc, false);
      first = false;
    }
  }
  return r.boolean();
}

// p is the PSL form of the expression without its context. Rules hand operands back to the base
// checker instead of calling each other, so an operand is free to belong to another checker.
SymbType_ptr apply(const PslRule &r, node_ptr p)
{
  const int op = psl_node_get_op(p);
  switch (op) {
    case PSL_SERE_BLOCK:
    case PSL_SERE_COMBINE: {
      SymbType_ptr t = r.op(psl_node_get_left(p));
      // A tolerated block keeps the type of its content, unlike always or never, which become
      // boolean. An enclosing operator therefore judges that type again.
      if (SymbType_is_error(t) || SymbType_is_boolean(t)) return t;
      return r.graded({t}) ? r.error() : t;
    }
    case PSL_SERE_SEQUENCE: case PSL_SERE_FUSE:
    case PSL_OP_WHILENOT_S: case PSL_OP_WHILENOT: case PSL_OP_WHILENOT_S_INC: case PSL_OP_WHILENOT_INC:
    case PSL_OP_BEFORE_S: case PSL_OP_BEFORE: case PSL_OP_BEFORE_S_INC: case PSL_OP_BEFORE_INC:
    case PSL_OP_UNTIL_S: case PSL_OP_UNTIL: case PSL_OP_UNTIL_S_INC: case PSL_OP_UNTIL_INC:
    case PSL_OP_ABORT: case PSL_OP_WEAK_UNTIL: case PSL_OP_VBAR_OR: case PSL_OP_MATCH_AND:
    case PSL_OP_WORD_OR: case PSL_OP_HAT: case PSL_OP_BITWISE_NOT: case PSL_OP_EQUALS:
      return boolean_operands(r, psl_node_get_left(p), psl_node_get_right(p));
    case PSL_SERE_REPEAT: {
      node_ptr count = psl_node_sere_repeated_get_count(p);
      node_ptr sere = psl_node_sere_repeated_get_expr(p);
      // Both parts are optional: a missing count or a missing repeated expression is not checked,
      // and the result is still boolean.
      if (count != nullptr) {
        SymbType_ptr ct = r.op(count);
        if (SymbType_is_error(ct)) return ct;
        // A range of counts ({a[*2:3]}) is as good as a count.
        const bool range = psl_node_get_op(count) == PSL_BOUNDS && ct == SymbTablePkg_integer_set_type(r.env);
        // The types are compared by pointer, so this counts on the type package giving one shared
        // object for each of them. A misfit of the count ends in the error type whatever its
        // grade.
        if (ct != r.boolean() && ct != SymbTablePkg_integer_type(r.env) && !range) {
          checker_base_manage_violation(r.self, TC_VIOLATION_TYPE_MANDATORY, r.key);
          return r.error();
        }
      }
      if (sere != nullptr) {
        SymbType_ptr st = r.op(sere);
        if (SymbType_is_error(st)) return st;
        if (!SymbType_is_boolean(st) && r.graded({st})) return r.error();
      }
      return r.boolean();
    }
    case PSL_GROUP: {
      node_ptr cond = psl_node_get_right(p);
      if (cond != nullptr) {
        SymbType_ptr t = r.op(cond);
        if (SymbType_is_error(t)) return t;
        if (!SymbType_is_boolean(t) && r.graded({t})) return r.error();
      }
      for (node_ptr l = psl_node_get_left(p); l != nullptr; l = psl_node_cons_get_next(l)) {
        SymbType_ptr t = r.op(psl_node_cons_get_element(l));
        if (SymbType_is_error(t)) return t;
        if (!SymbType_is_boolean(t)) return r.graded({t}) ? r.error() : r.boolean();
      }
      return r.boolean();
    }
    case PSL_REPLICATED: return replicated(r, p);
    case PSL_INFINITY:
    // The bounds themselves are not examined here. The next family does that in range_ok, where
    // the lowest allowed value depends on the operator.
    case PSL_BOUNDS: return SymbTablePkg_integer_set_type(r.env);
    case PSL_IMPL_OVERLAP:
    case PSL_IMPL_NEXT:
      return boolean_operands(r, psl_node_suffix_implication_get_premise(p),
                              psl_node_suffix_implication_get_consequence(p));
    case PSL_OP_ALWAYS: case PSL_OP_NEVER: case PSL_OP_EVENTUALLY_S: {
      SymbType_ptr t = r.op(psl_node_get_left(p));
      if (SymbType_is_error(t) || SymbType_is_boolean(t)) return t;
      return r.graded({t}) ? r.error() : r.boolean();
    }
    case PSL_OP_WITHIN_S: case PSL_OP_WITHIN: case PSL_OP_WITHIN_S_INC: case PSL_OP_WITHIN_INC: {
      SymbType_ptr t[3];
      bool failed;
      // The left child is itself a pair, so three operands are gathered from two levels and graded
      // together in one violation.
      node_ptr l = psl_node_get_left(p);
      if (all_boolean(r, {psl_node_get_left(l), psl_node_get_right(l), psl_node_get_right(p)}, t,
                      &failed)) {
        return r.boolean();
      }
      if (failed) return r.error();
      return r.graded({t[0], t[1], t[2]}) ? r.error() : r.boolean();
    }
    case PSL_OP_NEXT_EVENT_ALL_S: case PSL_OP_NEXT_EVENT_ALL: case PSL_OP_NEXT_EVENT_SOME_S:
    case PSL_OP_NEXT_EVENT_SOME: case PSL_OP_NEXT_EVENT_S: case PSL_OP_NEXT_EVENT:
    case PSL_OP_NEXT_ALL_S: case PSL_OP_NEXT_SOME_S: case PSL_OP_NEXT_ALL: case PSL_OP_NEXT_SOME:
    case PSL_OP_NEXT_S: case PSL_OP_NEXT: case PSL_OP_X_S: case PSL_OP_X:
      return next_family(r, p, op);
    case PSL_COND: {
      SymbType_ptr c = r.op(psl_node_get_ite_cond(p));
      if (SymbType_is_error(c)) return c;
      SymbType_ptr a = r.op(psl_node_get_ite_then(p));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(psl_node_get_ite_else(p));
      if (SymbType_is_error(b)) return b;
      if (!SymbType_is_boolean(c) && r.graded({c}, p)) return r.error();
      // If one branch is a set and the other is not, the plain one is lifted to its set type so
      // that the two can meet: an integer branch beside an integer set is compared as an integer
      // set. The second test asks about a and not x, since x may just have been lifted.
      SymbType_ptr x = a, y = b;
      if (SymbType_is_set(y)) x = SymbType_make_set_type(x);
      if (SymbType_is_set(a)) y = SymbType_make_set_type(y);
      SymbType_ptr m = x != nullptr && y != nullptr ? SymbType_get_minimal_common(x, y) : nullptr;
      if (m != nullptr) return m;
      // With no common type, or when lifting gave null, the clash is graded; if tolerated, the
      // expression takes the type of its then branch.
      return r.graded({a, b}, p) ? r.error() : a;
    }
    case PSL_BIT_SELECT: {
      SymbType_ptr w = r.op(psl_node_get_left(p));
      if (SymbType_is_error(w)) return w;
      SymbTable_ptr st = TypeChecker_get_symb_table(r.tc);
      node_ptr range = psl_node_get_right(p);
      // The bounds must be constants because the width of the result is computed from them. A
      // missing range or a bound that is not a number is reported ahead of an operand that is not
      // a word.
      node_ptr hi = range ? CompileFlatten_resolve_number(st, psl_node_get_left(range), r.ctx) : nullptr;
      node_ptr lo = range ? CompileFlatten_resolve_number(st, psl_node_get_right(range), r.ctx) : nullptr;
      if (hi == nullptr || lo == nullptr || node_get_type(hi) != NUMBER || node_get_type(lo) != NUMBER) {
        checker_base_manage_violation(r.self, TC_VIOLATION_CONSTANT_EXPECTED, r.key);
        return r.error();
      }
      if (!SymbType_is_word(w)) {
        checker_base_manage_violation(r.self, TC_VIOLATION_TYPE_MANDATORY, r.key);
        return r.error();
      }
      int h = node_get_int(hi), l = node_get_int(lo);
      // Bit positions run from 0 to width - 1. On an 8 bit word [7:4] passes and gives width 7 - 4
      // + 1 = 4, [8:0] fails because 8 is not below 8, and [2:5] fails on the order. The result is
      // an unsigned word whatever the sign of the operand.
      if (l < 0 || h < l || h >= SymbType_get_word_width(w)) {
        checker_base_manage_violation(r.self, TC_VIOLATION_OUT_OF_WORD_WIDTH, r.key);
        return r.error();
      }
      return SymbTablePkg_unsigned_word_type(r.env, (unsigned)(h - l + 1));
    }
    default:
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(r.env, ENV_ERROR_MANAGER)),
                              "checker_psl_check_expr: not supported type");
  }
}

SymbType_ptr checker_psl_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr q)
{
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr p = PslNode_convert_from_node_ptr(e);
  // The key puts the expression under the main context that belongs to q, while the rules still
  // receive q itself. Without a context the bare expression is the key.
  node_ptr key = q == nullptr ? p
                              : PslNode_new_context(nodes, psl_node_context_to_main_context(nodes, q), p);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  // A remembered error type is not null either, so it is returned as it is, without running the
  // rule and its messages a second time.
  if (memo != nullptr) return memo;
  PslRule r{self, tc, env, q, key};
  return tc_set_expression_type(tc, key, apply(r, p));
}

// The table is indexed by op - 1000 and its 62 entries cover codes 1000 to 1061, the same span
// that CheckerPsl_create registers. Code 1014 gives "always"; a null entry or a code outside the
// span gives "?". Entries must stay in code order, as dropping one would shift each later name.
const char *psl_op_name(int op)
{
  static const char *names[] = {
      nullptr, nullptr, ";", ":", nullptr, nullptr, nullptr, "forall", "inf", nullptr, nullptr,
      "|->", nullptr, "|=>", "always", "never", "eventually!", "within!", "within", "within!_",
      "within_", "whilenot!", "whilenot", "whilenot!_", "whilenot_", "next_event_a!",
      "next_event_a", "next_event_e!", "next_event_e", "next_event!", "next_event", "next_a!",
      "next_e!", "next_a", "next_e", "next!", "next", "before!", "before", "before!_", "before_",
      "until!", "until", "until!_", "until_", "abort", "X!", "X", "W", "||", "&&", "or", "^",
      "[*", "[=", "[->", "[+", "~", "==", nullptr, "ITE", nullptr};
  if (op == OR) return "|";
  if (op == AND) return "&";
  if (op < 1000 || op > 1061) return "?";
  const char *n = names[op - 1000];
  return n != nullptr ? n : "?";
}

// The first switch completes the kinds that have a whole message of their own, so only the three
// type kinds reach the operand texts below it. Those texts read operands with the same accessors
// as the rules in apply.
bool checker_psl_viol_handler(CheckerBase_ptr self, TypeCheckViolation v, node_ptr expr)
{
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  node_ptr ctx = nullptr;
  node_ptr e = expr;
  if (node_get_type(e) == CONTEXT) {
    ctx = car(e);
    e = cdr(e);
  }
  int grade = type_checker_grade_violation(tc, v, false);
  if (grade == 0) return false;
  bool is_error = grade == 2;
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *err = StreamMgr_get_error_stream(streams);
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  auto s = [&](const char *t) { StreamMgr_print_error(streams, "%s", t); };
  auto ty = [&](node_ptr n) { checker_base_print_type(self, err, n, ctx); };
  type_checker_print_error_message(tc, e, is_error);
  const int op = psl_node_get_op(e);
  switch (v) {
    // This kind and the next two return true whatever the grade, in step with the rules that raise
    // them, which return the error type without looking at the answer.
    case TC_VIOLATION_AMBIGUOUS_IDENTIFIER:
      s("identifier '"); print_node(wff, err, e); s("' is ambiguous\n");
      return true;
    case TC_VIOLATION_CONSTANT_EXPECTED:
      s("Expected constant expression in '"); print_node(wff, err, e); s("'\n");
      return true;
    case TC_VIOLATION_OUT_OF_WORD_WIDTH:
      s("out of Word's width index or first index smaller than the second one ('");
      print_node(wff, err, e); s("')\n");
      return true;
    case TC_VIOLATION_TYPE_MANDATORY:
    case TC_VIOLATION_TYPE_BACK_COMP:
    case TC_VIOLATION_TYPE_WARNING: break;
    default:
      StreamMgr_print_error(streams, "unexpected violation %d in PSL expression\n", (int)v);
      return true;
  }
  s(is_error ? "illegal " : "potentially incorrect ");
  const char *name = psl_op_name(op);
  switch (op) {
    case PSL_SERE_BLOCK: case PSL_SERE_COMBINE:
      s("sere type of {"); print_node(wff, err, psl_node_get_left(e)); s("} : ");
      ty(psl_node_get_left(e));
      break;
    case PSL_SERE_SEQUENCE: case PSL_SERE_FUSE:
      s(op == PSL_SERE_SEQUENCE ? "operand types of sere concatenation: "
                                : "operand types of sere fusion: ");
      ty(psl_node_get_left(e)); s(" "); s(name); s(" "); ty(psl_node_get_right(e));
      break;
    // Either part can be missing, so each is tested before its type is printed. The bracket is
    // opened by the operator name of the left child, such as "[*", and closed by the last text.
    case PSL_SERE_REPEAT: {
      s("operand types of sere repeated: ");
      if (psl_node_sere_repeated_get_expr(e) != nullptr) ty(psl_node_sere_repeated_get_expr(e));
      s(psl_op_name(psl_node_get_op(psl_node_get_left(e)))); s(" ");
      if (psl_node_sere_repeated_get_count(e) != nullptr) ty(psl_node_sere_repeated_get_count(e));
      s(" ]");
      break;
    }
    case PSL_REPLICATED:
      s("operand type of "); s(name); s(" property: "); ty(psl_node_repl_prop_get_property(e));
      break;
    case PSL_GROUP:
      s("operand types of sere list: elements and condition must be boolean");
      break;
    case PSL_BIT_SELECT:
      s("operand type of bit selection: "); ty(psl_node_get_left(e));
      break;
    case PSL_IMPL_OVERLAP: case PSL_IMPL_NEXT:
      s("operand types of suffix implication: "); ty(psl_node_suffix_implication_get_premise(e));
      s(" "); s(name); s(" "); ty(psl_node_suffix_implication_get_consequence(e));
      break;
    case PSL_OP_ALWAYS: case PSL_OP_NEVER: case PSL_OP_EVENTUALLY_S:
      s("operand types of \""); s(name); s("\" : "); ty(psl_node_get_left(e));
      break;
    case PSL_OP_WITHIN_S: case PSL_OP_WITHIN: case PSL_OP_WITHIN_S_INC: case PSL_OP_WITHIN_INC:
      s("operand types of \""); s(name); s("\" : (");
      ty(psl_node_get_left(psl_node_get_left(e))); s(", ");
      ty(psl_node_get_right(psl_node_get_left(e))); s(") "); ty(psl_node_get_right(e));
      break;
    case PSL_OP_NEXT_EVENT_ALL_S: case PSL_OP_NEXT_EVENT_ALL: case PSL_OP_NEXT_EVENT_SOME_S:
    case PSL_OP_NEXT_EVENT_SOME: case PSL_OP_NEXT_EVENT_S: case PSL_OP_NEXT_EVENT:
    case PSL_OP_NEXT_ALL_S: case PSL_OP_NEXT_SOME_S: case PSL_OP_NEXT_ALL: case PSL_OP_NEXT_SOME:
    case PSL_OP_NEXT_S: case PSL_OP_NEXT: case PSL_OP_X_S: case PSL_OP_X:
      // The condition goes in parentheses, the count or range in square brackets and the operand
      // in parentheses again. The first two are left out when null, as for a plain next without a
      // count.
      s("operand types of \""); s(name); s("\" : ");
      if (psl_node_extended_next_get_condition(e) != nullptr) {
        s(" ("); ty(psl_node_extended_next_get_condition(e)); s(")");
      }
      if (psl_node_extended_next_get_when(e) != nullptr) {
        s(" ["); ty(psl_node_extended_next_get_when(e)); s("]");
      }
      s(" ("); ty(psl_node_extended_next_get_expr(e)); s(")");
      break;
    case PSL_COND:
      s("operand types of \""); s(name); s("\" : "); ty(psl_node_get_ite_cond(e)); s(" ? ");
      ty(psl_node_get_ite_then(e)); s(" : "); ty(psl_node_get_ite_else(e));
      break;
    default:
      s("operand types of \""); s(name); s("\" : "); ty(psl_node_get_left(e)); s(" and ");
      ty(psl_node_get_right(e));
      break;
  }
  s("\n");
  return is_error;
}

}  // namespace

CheckerPsl_ptr CheckerPsl_create(TamrixEnv_ptr env)
{
  CheckerPsl_ptr self = ALLOC(CheckerPsl, 1);
  // The base is initialised first, so nothing it writes to the record can replace the two
  // functions set after it.
  checker_base_init(CHECKER_BASE(self), env, "PSL Type Checker", 1000, 62);
  CHECKER_BASE(self)->check_expr = checker_psl_check_expr;
  CHECKER_BASE(self)->viol_handler = checker_psl_viol_handler;
  return self;
}
