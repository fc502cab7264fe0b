// Discretisation of hybrid specifications: time advances in discrete
// steps (delta_time = 0) and time elapses (delta_time > 0) alternating
// singular time points with open intervals; every relation becomes a
// Boolean identifier, derivatives become differences over one step, and
// continuity and frame constraints keep the abstraction faithful to the
// continuous semantics.
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlInt.h"
#include "core/compile/compile.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"

using namespace hreltl;

namespace {

// State of one translation. expr walks the temporal structure and hands relations to predicate,
// which rewrites the operands with term, and with flow when derivatives occur. predicate returns a
// Boolean identifier and records the relation in one of three lists; hreltlDiscretize declares and
// constrains those identifiers later, so the lists must be complete before its steps 6 to 8.
struct Translator {
  Hreltl_ptr spec;
  // The declarations before any predicate was added, to type operands by.
  Hreltl_ptr typing;
  TamrixEnv_ptr env;
  node_ptr delta, zero_step, elapse;  // delta_time, "delta_time=0", "delta_time>0"
  // State variables that are not continuous. They are gathered before time_point and the predicate
  // identifiers are added, so those never get a frame condition.
  std::vector<node_ptr> discrete;
  // The lists may hold the same predicate several times; the steps that read them skip an
  // identifier that already has a type.
  std::vector<node_ptr> plain, with_next, with_der;  // latest last
  // Results of term, kept for the whole translation, so an operand shared by several predicates is
  // rewritten once.
  std::unordered_map<node_ptr, node_ptr> terms;
  node_ptr expr(node_ptr e);
  node_ptr term(node_ptr e);
  node_ptr predicate(node_ptr rel);
  node_ptr flow(node_ptr q);
};

void log3(TamrixEnv_ptr env, const char *fmt, node_ptr n)
{
  if (!verbose(env, 3)) return;
  Logger_ptr logger = (Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER);
  Logger_log(logger, "%s: ", "hreltl_translate");
  Logger_nlog(logger, printer(env), fmt, n);
}

// The second function names the kinds the search descends into; a derivative below another kind of
// node is not found.
bool is_der_present(node_ptr e)
{
  return occurs(
      e, [](node_ptr n) { return node_get_type(n) == HRELTL_DER; },
      [](node_ptr n) {
        const int k = node_get_type(n);
        return k == CASE || k == COLON || k == IFTHENELSE || is_relation_kind(k) || k == PLUS || k == MINUS ||
               k == TIMES || k == DIVIDE;
      });
}

// pre decides on the way down: false as first member means that the operands are walked and post
// rebuilds the node, true means that the given node is the final result. Relations end the descent
// here because predicate treats their operands by other rules.
node_ptr Translator::expr(node_ptr root)
{
  auto pre = [&](node_ptr n, int) -> Visit {
    const int k = node_get_type(n);
    switch (k) {
      case NOT: case G: case F: case H: case O: case VAR: case CONS: case IFTHENELSE: case IMPLIES: case IFF:
      case OR: case AND: case S: case U: case T: case V: case X: case Y: case NEXT:
      case HRELTL_CONSTRAINT:
        return {false, nullptr, 0, 0};
      case CONTINUOUS: return {true, shared(env, REAL), 0, 0};
      case HRELTL_STEP: return {true, zero_step, 0, 0};
      default:
        if (is_relation_kind(k)) return {true, predicate(n), 0, 0};
        return {true, n, 0, 0};
    }
  };
  auto post = [&](node_ptr n, int, node_ptr l, node_ptr r) -> node_ptr {
    switch (node_get_type(n)) {
      // A next step in the logic is a discrete step, so it also demands that no time passes: X p
      // becomes "delta_time=0" & X p.
      case X: return mk(env, AND, zero_step, mk(env, X, l, nullptr));
      // delta_time belongs to the step that leaves a state. For Y the step in question left the
      // previous state, so the condition goes inside the operator: Y p becomes Y ("delta_time=0" &
      // p).
      case Y: return mk(env, Y, mk(env, AND, zero_step, l), nullptr);
      case NEXT:
        // Typed on the declarations: the translated operand may name
        // predicates that have no type yet.
        if (Hreltl_expr_get_type(typing, car(n)) == BOOLEAN) return mk(env, AND, zero_step, mk(env, X, l, nullptr));
        return l;
      case HRELTL_CONSTRAINT: return mk(env, LTLSPEC, l, nullptr);
      default: return mk(env, node_get_type(n), l, r);
    }
  };
  return rewrite(root, 0, pre, post);
}

// The operands of a predicate. Arithmetic and next are walked as terms all
// the way down, so a next under a sum keeps its meaning.
node_ptr Translator::term(node_ptr root)
{
  auto pre = [&](node_ptr n, int) -> Visit {
    auto it = terms.find(n);
    if (it != terms.end()) return {true, it->second, 0, 0};
    const int k = node_get_type(n);
    if (k == PLUS || k == MINUS || k == TIMES || k == DIVIDE || k == UMINUS || k == NEXT) return {false, nullptr, 0, 0};
    if (k == HRELTL_STEP) return {true, zero_step, 0, 0};
    return {true, n, 0, 0};
  };
  auto post = [&](node_ptr n, int, node_ptr l, node_ptr r) -> node_ptr {
    node_ptr out = mk(env, node_get_type(n), l, r);
    terms[n] = out;
    return out;
  };
  return rewrite(root, 0, pre, post);
}

// Turns a predicate on derivatives into one on the change over a step by multiplying the rates by
// delta_time. der(x) = 2 becomes next(x) - x = 2 * delta_time; a rate of 1 gives plain delta_time
// and a rate of 0 stays 0, which avoids needless products.
node_ptr Translator::flow(node_ptr q)
{
  auto scaled = [&](node_ptr e) -> node_ptr {
    if (node_get_type(e) == NUMBER && node_get_int(e) == 1) return delta;
    if (node_get_type(e) == NUMBER && node_get_int(e) == 0) return e;
    return mk(env, TIMES, e, delta);
  };
  auto refuse = [&]() {
    ErrorMgr_rpterr_node(errmgr(env), q, "not allowed in predicate on derivative\n");
  };
  auto pre = [&](node_ptr n, int) -> Visit {
    const int k = node_get_type(n);
    if (k == NUMBER || k == NUMBER_FRAC || k == NUMBER_REAL || k == NUMBER_EXP) return {true, scaled(n), 0, 0};
    if (k == TRUE || k == FALSE || k == FAILURE) refuse();
    if (k == ATOM || k == DOT || k == BIT || k == ARRAY) {
      node_ptr t = Hreltl_get_type(spec, n);
      if (t != nullptr && node_get_type(t) == CONTINUOUS) refuse();
      return {true, scaled(n), 0, 0};
    }
    if (k == HRELTL_DER) {
      node_ptr x = car(n);
      return {true, mk(env, MINUS, mk(env, NEXT, x, nullptr), x), 0, 0};
    }
    return {false, nullptr, 0, 0};
  };
  auto post = [&](node_ptr n, int, node_ptr l, node_ptr r) { return mk(env, node_get_type(n), l, r); };
  return rewrite(q, 0, pre, post);
}

node_ptr Translator::predicate(node_ptr rel)
{
  // Both tests look at the relation as written, before flow replaces der(x) by a difference that
  // itself contains next(x).
  const bool has_next = hreltl_is_next_present(rel);
  const bool has_der = is_der_present(rel);
  log3(env, "Input predicate\n%N\n", rel);
  node_ptr q = mk(env, node_get_type(rel), term(car(rel)), term(cdr(rel)));
  // Derivatives are handled first, so a predicate with both der and next lands in with_der alone;
  // its next part still shows in the added "delta_time=0".
  if (has_der) {
    node_ptr s = flow(q);
    with_der.push_back(s);
    node_ptr id = quoted_name(env, s);
    return has_next ? mk(env, AND, zero_step, id) : id;
  }
  if (has_next) {
    log3(env, "Adding a next predicate\n%N\n", q);
    with_next.push_back(q);
    // The identifier stands for a comparison with the next state, which is meant for discrete
    // steps, hence the conjunction.
    return mk(env, AND, zero_step, quoted_name(env, q));
  }
  plain.push_back(q);
  return quoted_name(env, q);
}

}  // namespace

void hreltlDiscretize(Hreltl_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  node_ptr boolean = shared(env, BOOLEAN), real = shared(env, REAL);
  Translator tr{};
  tr.spec = spec;
  tr.env = env;
  tr.delta = sym_intern(env, "delta_time");
  tr.zero_step = sym_intern(env, "\"delta_time=0\"");
  tr.elapse = sym_intern(env, "\"delta_time>0\"");
  node_ptr Z = tr.zero_step, P = tr.elapse;
  // Only the sign of delta_time matters when no real quantity evolves
  // with it: over integer variables it is an integer too, so that the
  // system stays in one arithmetic (the interpolating engines take no mix).
  bool reals = false, integers = false;
  for (const auto &[name, t] : spec->types) {
    if (t == nullptr) continue;
    // For an array the element type counts, so an array of reals makes time real as well.
    const int k = node_get_type(t) == ARRAY && cdr(t) != nullptr ? node_get_type(cdr(t)) : node_get_type(t);
    reals = reals || k == REAL || k == CONTINUOUS;
    integers = integers || k == INTEGER;
  }
  // A specification with integers and no reals gets an integer delta_time. With one real or
  // continuous variable, or with Booleans alone, it is real.
  node_ptr time_type = integers && !reals ? shared(env, INTEGER) : real;
  // 1, 2: continuous quantities are reals sampled at the steps.
  for (node_ptr v : spec->state_vars) {
    node_ptr t = spec->types[v];
    if (t != nullptr && node_get_type(t) == CONTINUOUS) spec->types[v] = real;
    else if (t != nullptr && node_get_type(t) == ARRAY && cdr(t) != nullptr && node_get_type(cdr(t)) == CONTINUOUS)
      spec->types[v] = mk(env, ARRAY, car(t), real);
    else tr.discrete.push_back(v);
  }
  // Inputs are retyped but not recorded as discrete, since an input need not keep its value while
  // time passes.
  for (node_ptr v : spec->input_vars)
    if (node_ptr t = spec->types[v]; t != nullptr && node_get_type(t) == CONTINUOUS) spec->types[v] = real;
  // expr asks this copy for operand types, so it is taken after the retyping and before the first
  // expression is translated. Release destroys it on every way out of the function.
  tr.typing = Hreltl_copy(spec);
  struct Release {
    Hreltl_ptr h;
    ~Release() { Hreltl_destroy(h); }
  } release{tr.typing};
  // 3, 4.
  for (node_ptr d : spec->defines) spec->bodies[d] = tr.expr(spec->bodies[d]);
  // Translating the defines and constraints is also what fills the three predicate lists used
  // below.
  for (node_ptr &c : spec->constraints) c = tr.expr(c);
  // 5.
  node_ptr tp = sym_intern(env, "time_point");
  Hreltl_add_state_var(spec, tp, boolean);
  // An identifier with a type was declared by an earlier entry of the lists, so its constraints
  // exist already.
  auto typed = [&](node_ptr n) { return Hreltl_get_type(spec, n) != nullptr; };
  auto nx = [&](node_ptr n) { return mk(env, NEXT, n, nullptr); };
  auto andn = [&](node_ptr a, node_ptr b) { return mk(env, AND, a, b); };
  auto imp = [&](node_ptr a, node_ptr b) { return mk(env, IMPLIES, a, b); };
  auto notn = [&](node_ptr a) { return mk(env, NOT, a, nullptr); };
  // 6.
  for (auto it = tr.with_next.rbegin(); it != tr.with_next.rend(); ++it) {
    node_ptr n = quoted_name(env, *it);
    if (typed(n)) continue;
    Hreltl_add_state_var(spec, n, boolean);
    // The predicate reads the next state, so a define over the current state cannot express it; a
    // state variable is tied to it by a transition constraint instead.
    Hreltl_add_trans(spec, mk(env, IFF, n, *it));
    log3(env, "Adding TRANS var <-> expr with expr is\n%N\n", *it);
  }
  // 7.
  for (auto it = tr.plain.rbegin(); it != tr.plain.rend(); ++it) {
    node_ptr q = *it, a = car(q), b = cdr(q);
    if (Hreltl_expr_get_type(tr.typing, a) == REAL || Hreltl_expr_get_type(tr.typing, b) == REAL) {
      const int kinds[] = {EQUAL, NOTEQUAL, GT, LT, GE, LE};
      node_ptr id[6];
      // One real comparison brings in all six between the same operands, because the continuity
      // constraints below need =, <, >, <= and >= together. For x > 3 the identifiers of x = 3, x
      // < 3 and the others are defined too. They are added as a group, so testing the one for
      // equality is enough.
      for (int k = 0; k < 6; ++k) id[k] = quoted_name(env, mk(env, kinds[k], a, b));
      node_ptr eq = id[0], gt = id[2], lt = id[3], ge = id[4], le = id[5];
      if (typed(eq)) continue;
      for (int k : {0, 3, 1, 4, 5, 2}) {
        Hreltl_add_define(spec, id[k], mk(env, kinds[k], a, b));
        Hreltl_set_type(spec, id[k], boolean);
      }
      // Going from an interval to the point that closes it, an equality that held throughout the
      // interval still holds at the point.
      Hreltl_add_trans(spec, imp(andn(notn(tp), P), imp(eq, nx(eq))));
      // Going from a point into an interval, an equality in the interval must already hold at the
      // point.
      Hreltl_add_trans(spec, imp(andn(tp, P), imp(nx(eq), eq)));
      // A continuous value cannot jump across the bound while time passes: from x < 3 the next
      // state has x <= 3, so reaching x > 3 takes a state with x = 3 in between. At a point with x
      // < 3 the previous constraint also excludes x = 3 in the interval, so x < 3 goes on.
      Hreltl_add_trans(spec, imp(P, andn(imp(lt, nx(le)), imp(gt, nx(ge)))));
    } else {
      node_ptr n = quoted_name(env, q);
      if (typed(n)) continue;
      Hreltl_add_define(spec, n, q);
      Hreltl_set_type(spec, n, boolean);
    }
  }
  // 8.
  for (auto it = tr.with_der.rbegin(); it != tr.with_der.rend(); ++it) {
    node_ptr n = quoted_name(env, *it);
    if (typed(n)) continue;
    Hreltl_add_state_var(spec, n, boolean);
    // The difference describes a flow only when time passes, so in a step with delta_time = 0 the
    // identifier is left unconstrained.
    Hreltl_add_trans(spec, imp(P, mk(env, IFF, n, *it)));
    log3(env, "Adding TRANS delta>0 -> (var <-> expr) with expr is\n%N\n", *it);
  }
  // 9.
  ExprMgr_ptr em = exprs(env);
  Hreltl_add_input_var(spec, tr.delta, time_type);
  Hreltl_add_define(spec, Z, mk(env, EQUAL, tr.delta, ExprMgr_number(em, 0)));
  Hreltl_add_define(spec, P, mk(env, GT, tr.delta, ExprMgr_number(em, 0)));
  Hreltl_add_init(spec, tp);
  // Three kinds of step are allowed: point to point in zero time, point to interval, and interval
  // to point, the last two with time passing. A negative delta_time fits none of them, so this
  // constraint also keeps it out.
  Hreltl_add_trans(spec, mk(env, OR, andn(tp, andn(Z, nx(tp))),
                            mk(env, OR, andn(tp, andn(P, nx(notn(tp)))), andn(notn(tp), andn(P, nx(tp))))));
  // Over discrete time no time elapses; in hybrid time it elapses
  // infinitely often.
  if (spec->discrete_time) Hreltl_add_trans(spec, Z);
  else Hreltl_add_fairness(spec, P);
  // 10.
  for (node_ptr v : tr.discrete) {
    node_ptr t = Hreltl_get_type(spec, v);
    node_ptr frame;
    // Arrays over an integer range are framed element by element. For a variable a with range 0..2
    // this yields next(a[0]) = a[0], next(a[1]) = a[1] and next(a[2]) = a[2], joined to an initial
    // TRUE; other variables are compared as a whole.
    if (t != nullptr && node_get_type(t) == ARRAY && car(t) != nullptr && node_get_type(car(t)) == TWODOTS) {
      frame = ExprMgr_true(em);
      const int lo = node_get_int(car(car(t))), hi = node_get_int(cdr(car(t)));
      for (int i = lo; i <= hi; ++i) {
        node_ptr el = mk(env, ARRAY, v, ExprMgr_number(em, i));
        frame = andn(frame, mk(env, EQUAL, nx(el), el));
      }
    } else {
      frame = mk(env, EQUAL, nx(v), v);
    }
    // Discrete variables may change in zero-time steps, but must keep their values while time
    // elapses.
    node_ptr c = imp(P, frame);
    Hreltl_add_trans(spec, c);
    log3(env, "Adding TRANS with frame condition\n%N\n", c);
  }
}
