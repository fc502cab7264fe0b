// The rewritings that bring an HRELTL specification towards a form the
// engines take: time-until lemmas, event clocks for time-until terms, the
// step encoding of discrete steps with its progress constraint (time must
// advance infinitely often), define expansion, Boolean next as X, and the
// part of a specification that speaks of Boolean next only.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlInt.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/compile/compile.h"

using namespace hreltl;

namespace {

// Transforms the formula lists of a specification, mostly by building a new constraint list and
// swapping it in at the end. Results are pushed to the front, so such a pass reverses the order of
// the constraints. The lemma pass reads the time-until relations that the event clock pass
// replaces by clock variables, so lemmas have to be added first. The progress pass brings in the
// state variable step and ties every formula about a next value to it. The subset function differs
// from the rest: it destroys its argument and returns a new specification.
Logger_ptr logger_of(TamrixEnv_ptr env) { return (Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER); }

void log3(TamrixEnv_ptr env, const char *fn, const char *fmt, node_ptr n)
{
  if (!verbose(env, 3)) return;
  Logger_log(logger_of(env), "%s: ", fn);
  Logger_nlog(logger_of(env), printer(env), fmt, n);
}

// Gives the relation that holds exactly when the given one fails, so a NOT can be folded into it:
// the negation of t < 3 is t >= 3. A kind that is no relation comes back unchanged.
int negated_relation(int k)
{
  switch (k) {
    case EQUAL: return NOTEQUAL;
    case NOTEQUAL: return EQUAL;
    case LT: return GE;
    case GE: return LT;
    case GT: return LE;
    case LE: return GT;
    default: return k;
  }
}

// The time-until term has to be the left operand. Callers depend on this when they read the event
// from car(car(n)) and the bound from cdr(n).
bool is_time_until_relation(node_ptr n)
{
  return is_relation_kind(node_get_type(n)) && car(n) != nullptr && node_get_type(car(n)) == HRELTL_TIME_UNTIL;
}

// c1 - c2, folded when both are integer numbers.
node_ptr minus(TamrixEnv_ptr env, node_ptr a, node_ptr b)
{
  if (node_get_type(a) == NUMBER && node_get_type(b) == NUMBER) {
    // The difference is taken in 64 bits so that it cannot wrap. 3 and 5 fold to -2; a result
    // outside the 32-bit range stays a MINUS term.
    const long long d = (long long)node_get_int(a) - node_get_int(b);
    if (d >= INT32_MIN && d <= INT32_MAX) return ExprMgr_number(exprs(env), (int32_t)d);
  }
  if (node_get_type(b) == NUMBER && node_get_int(b) == 0) return a;
  return mk(env, MINUS, a, b);
}

}  // namespace

// Walks each constraint with a flag that tells whether the node stands under an odd number of
// NOTs. A relation met with the flag set is recorded in negated form, so NOT (t < 3) is listed as
// t >= 3. The same relation found in several constraints is listed once.
std::vector<node_ptr> hreltl_collect_time_untils(Hreltl_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  std::vector<node_ptr> found;
  std::unordered_set<node_ptr> listed;
  for (node_ptr c : spec->constraints) {
    std::vector<std::pair<node_ptr, bool>> todo{{c, false}};
    // One visited set per polarity: a shared node can be reached both plainly and under a NOT, and
    // the two visits record different relations.
    std::unordered_set<node_ptr> seen[2];
    while (!todo.empty()) {
      auto [n, neg] = todo.back();
      todo.pop_back();
      if (n == nullptr || is_name(n) || is_constant(n) || !seen[neg].insert(n).second) continue;
      if (is_time_until_relation(n)) {
        node_ptr r = neg ? mk(env, negated_relation(node_get_type(n)), car(n), cdr(n)) : n;
        if (listed.insert(r).second) found.push_back(r);
        continue;
      }
      const bool flip = node_get_type(n) == NOT;
      todo.push_back({cdr(n), neg});
      // Pushed last and therefore popped first, so the relations are listed from left to right.
      // The lemma table is looked up with the earlier relation first, which makes this order
      // count.
      todo.push_back({car(n), flip ? !neg : neg});
    }
  }
  return found;
}

// Links the time-until relations of different events. For each listed pair with a row in the
// table, it adds a constraint saying that while both relations hold, the first of the two events
// to occur cannot find the other term at a value the pair rules out.
void hreltl_add_time_until_lemmas(Hreltl_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  ExprMgr_ptr em = exprs(env);
  // Collected before anything is added: the constraints pushed below hold time-until relations
  // themselves and must not be paired in turn.
  const std::vector<node_ptr> rel = hreltl_collect_time_untils(spec);
  std::unordered_set<node_ptr> seen_events;
  // (first relation, second relation) -> the relations r (on the first
  // term) and s (on the second term) a pair of time-until facts implies at
  // the first occurrence of one of the two events.
  enum Term { T1, T2 };
  // The right sides: D12 is the first constant minus the second, D21 the reverse, and CJ the
  // second constant unchanged. With t1 = 5 and t2 = 3, D12 is 2: when the second event occurs
  // after 3 time units, t1 has come down to 2.
  enum Rhs { D12, D21, CJ };
  struct Rel {
    Term t;
    int kind;
    Rhs rhs;
  };
  // One row, chosen by the kinds a and b of the two relations in list order. r must hold when the
  // second event occurs first, s when the first event does.
  struct Entry {
    int a, b;
    Rel r, s;
  };
  static const Entry kTable[] = {
      {EQUAL, EQUAL, {T1, EQUAL, D12}, {T2, EQUAL, D21}},
      {EQUAL, NOTEQUAL, {T1, NOTEQUAL, D12}, {T2, NOTEQUAL, D21}},
      {EQUAL, LT, {T2, LE, CJ}, {T2, LT, D21}},
      {EQUAL, GT, {T1, LT, D12}, {T2, GT, D21}},
      {EQUAL, LE, {T2, LE, CJ}, {T2, LE, D21}},
      {EQUAL, GE, {T1, LE, D12}, {T2, GE, D21}},
      {NOTEQUAL, EQUAL, {T1, NOTEQUAL, D12}, {T2, NOTEQUAL, D21}},
      {LT, EQUAL, {T1, LT, D12}, {T2, LE, CJ}},
      {LT, GT, {T1, LT, D12}, {T2, GT, D21}},
      {LT, GE, {T1, LT, D12}, {T2, GT, D21}},
      {GT, EQUAL, {T1, GT, D12}, {T2, LT, D21}},
      {GT, LT, {T1, GT, D12}, {T2, LT, D21}},
      {GT, LE, {T1, GT, D12}, {T2, LT, D21}},
      {LE, EQUAL, {T1, LE, D12}, {T2, LE, CJ}},
      {LE, GT, {T1, LT, D12}, {T2, GT, D21}},
      {LE, GE, {T1, LE, D12}, {T2, GE, D21}},
      {GE, EQUAL, {T1, GE, D12}, {T2, LE, D21}},
      {GE, LT, {T1, GT, D12}, {T2, LT, D21}},
      {GE, LE, {T1, GE, D12}, {T2, LE, D21}},
  };
  for (size_t i = 0; i < rel.size(); ++i) {
    node_ptr ai = rel[i];
    node_ptr t1 = car(ai), ei = car(t1), ci = cdr(ai);
    // Once per event: its time-until term is non-negative exactly when the event still occurs now
    // or later.
    if (seen_events.insert(ei).second)
      spec->constraints.push_front(
          mk(env, G, mk(env, IFF, mk(env, GE, t1, ExprMgr_number(em, 0)), mk(env, F, ei, nullptr)), nullptr));
    for (size_t j = i + 1; j < rel.size(); ++j) {
      node_ptr aj = rel[j];
      node_ptr t2 = car(aj), ej = car(t2), cj = cdr(aj);
      // Two relations on the same event need no lemma, as they bound the same term.
      if (ej == ei) continue;
      const Entry *e = nullptr;
      for (const Entry &x : kTable)
        if (x.a == node_get_type(ai) && x.b == node_get_type(aj)) e = &x;
      // Pairs without a row, such as LT with LT, get no lemma: two upper bounds do not tell how
      // far apart the events are.
      if (e == nullptr) continue;
      node_ptr d12 = minus(env, ci, cj), d21 = minus(env, cj, ci);
      auto build = [&](const Rel &r) {
        node_ptr rhs = r.rhs == D12 ? d12 : r.rhs == D21 ? d21 : cj;
        return mk(env, r.kind, r.t == T1 ? t1 : t2, rhs);
      };
      node_ptr r = build(e->r), s = build(e->s);
      // A violation point: the first event occurs and s fails, or the second occurs and r fails.
      // The crossing is intended by the table, where s describes the moment of the first event and
      // r that of the second.
      node_ptr stop = ExprMgr_or(em, ExprMgr_and(em, ei, ExprMgr_not(em, s)), ExprMgr_and(em, ej, ExprMgr_not(em, r)));
      node_ptr wait = ExprMgr_and(em, ExprMgr_not(em, ei), ExprMgr_not(em, ej));
      // Until neither event has occurred, the wait goes on; negating the until forbids reaching a
      // violation as the first occurrence. Later occurrences are not restricted by this instance
      // of the lemma.
      node_ptr lemma = ExprMgr_implies(em, ExprMgr_and(em, ai, aj), ExprMgr_not(em, mk(env, U, wait, stop)));
      spec->constraints.push_front(mk(env, G, lemma, nullptr));
    }
  }
}

// Replaces each time-until relation by one over a continuous clock variable that counts down to
// the event. The clock is declared at its first use, and its behaviour is constrained only when
// the flag asks for it.
void hreltl_rewrite_event_clock_operators(Hreltl_ptr spec, bool with_clock_constraints)
{
  TamrixEnv_ptr env = spec->env;
  ExprMgr_ptr em = exprs(env);
  std::vector<node_ptr> events;
  std::unordered_set<node_ptr> remembered;
  auto pre = [&](node_ptr n, int) -> Visit {
    if (is_name(n) || is_constant(n)) return {true, n, 0, 0};
    return {false, nullptr, 0, 0};
  };
  auto post = [&](node_ptr n, int, node_ptr l, node_ptr r) -> node_ptr {
    // The test looks at the node before rewriting, while r is the bound after rewriting.
    if (is_time_until_relation(n)) {
      node_ptr e = car(car(n));
      node_ptr c = hreltl_continuous_name_from_event_name(env, e);
      if (Hreltl_get_type(spec, c) == nullptr) {
        Hreltl_add_state_var(spec, c, Hreltl_find_continuous_type(env));
        Hreltl_set_symbol_as_model_symbol(spec, c);
      }
      if (remembered.insert(e).second) events.push_back(e);
      // A negative clock stands for an event that does not come. At -1 the bound clock < 3 would
      // hold by itself, so clock >= 0 is added to make the relation false there.
      return mk(env, AND, mk(env, node_get_type(n), c, r), mk(env, GE, c, ExprMgr_number(em, 0)));
    }
    return mk(env, node_get_type(n), l, r);
  };
  std::deque<node_ptr> rewritten;
  for (node_ptr c : spec->constraints) {
    log3(env, "hreltl_rewrite_event_clock_operators", "Input LTL: %N\n", c);
    node_ptr out = rewrite(c, 0, pre, post);
    log3(env, "hreltl_rewrite_event_clock_operators", "Output LTL: %N\n", out);
    rewritten.push_front(out);
  }
  if (with_clock_constraints) {
    for (node_ptr e : events) {
      node_ptr c = hreltl_continuous_name_from_event_name(env, e);
      node_ptr zero = ExprMgr_number(em, 0), minus_one = ExprMgr_number(em, -1);
      // Four rules drive a clock: a negative value is -1, a non-negative one falls at rate 1, it
      // is 0 where the event occurs, and it may change in a transition only where the event
      // occurs. A clock at 2.5 thus reaches 0 after 2.5 time units, and only the event lets it
      // take a new value.
      node_ptr negative = mk(env, IMPLIES, mk(env, LT, c, zero), mk(env, EQUAL, c, minus_one));
      node_ptr running = mk(env, IMPLIES, mk(env, GE, c, zero),
                            mk(env, EQUAL, mk(env, HRELTL_DER, c, nullptr), minus_one));
      node_ptr reset = mk(env, IMPLIES, e, mk(env, EQUAL, c, zero));
      node_ptr jumps = mk(env, IMPLIES, mk(env, NOTEQUAL, mk(env, NEXT, c, nullptr), c), e);
      rewritten.push_front(
          mk(env, G, mk(env, AND, negative, mk(env, AND, running, mk(env, AND, reset, jumps))), nullptr));
    }
  }
  spec->constraints = std::move(rewritten);
  std::vector<node_ptr> ev;
  for (node_ptr v : spec->state_vars)
    if (node_ptr t = Hreltl_get_type(spec, v); t != nullptr && node_get_type(t) == HRELTL_EVENT) ev.push_back(v);
  // The event variables were gathered in a list of their own first, because removing one changes
  // the state variable list being read. As Boolean inputs they keep their names, so the formulas
  // that mention them need no change.
  for (node_ptr v : ev) {
    Hreltl_remove_var(spec, v);
    Hreltl_add_input_var(spec, v, shared(env, BOOLEAN));
  }
}

// Makes every formula about the next point hold only across a discrete step. The context value rel
// is 1 inside a relation, where next(x) is an operand and not a formula. So next(b) becomes
// next(b) & step, while next(x) = x + 1 gets a single step around the whole equality. Pass
// in_relation as true when the expression is itself an operand of a relation.
node_ptr hreltl_add_step_to_next_pred(Hreltl_ptr spec, node_ptr expr, bool in_relation)
{
  TamrixEnv_ptr env = spec->env;
  Logger_ptr logger = logger_of(env);
  node_ptr step = sym_intern(env, "step");
  Logger_inc_indent_size(logger);
  log3(env, "hreltl_add_step_to_next_pred", "Input:\n%N\n", expr);
  auto pre = [&](node_ptr n, int rel) -> Visit {
    const int k = node_get_type(n);
    if (is_constant(n) || is_name(n) || k == ARRAY) return {true, n, 0, 0};
    if (k == HRELTL_STEP) return {true, step, 0, 0};
    // Left bare here; the enclosing relation receives the conjunct once its operands are done.
    if (k == NEXT && rel) return {true, n, 0, 0};
    if (is_relation_kind(k)) return {false, nullptr, 1, 1};
    return {false, nullptr, rel, rel};
  };
  auto post = [&](node_ptr n, int rel, node_ptr l, node_ptr r) -> node_ptr {
    const int k = node_get_type(n);
    if (k == X) return mk(env, AND, mk(env, X, l, nullptr), step);
    // step describes the transition that leaves a point. For Y that transition starts at the
    // previous point, so step goes inside the operator, whereas for X it belongs to the current
    // point and stays outside.
    if (k == Y) return mk(env, Y, mk(env, AND, step, l), nullptr);
    if (k == NEXT && !rel) return mk(env, AND, mk(env, NEXT, l, nullptr), step);
    node_ptr out = mk(env, k, l, r);
    if (is_relation_kind(k) && hreltl_is_next_present(out)) return mk(env, AND, out, step);
    return out;
  };
  node_ptr out = rewrite(expr, in_relation ? 1 : 0, pre, post);
  if (out == expr) {
    if (verbose(env, 3)) Logger_log(logger, "%s: Output: same as input\n", "hreltl_add_step_to_next_pred");
  } else {
    log3(env, "hreltl_add_step_to_next_pred", "Output:\n%N\n", out);
  }
  Logger_dec_indent_size(logger);
  return out;
}

bool hreltl_preltl_add_progress_constraint(Hreltl_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  const char *fn = "hreltl_preltl_add_progress_constraint";
  for (node_ptr v : spec->state_vars) {
    node_ptr t = Hreltl_get_type(spec, v);
    // Checked before anything is changed, so a false result leaves the specification as it was.
    if (t != nullptr && node_get_type(t) == ARRAY) {
      StreamMgr_print_error(streams(env), "not yet implemented\n");
      return false;
    }
  }
  for (node_ptr d : spec->defines) {
    node_ptr body = spec->bodies[d];
    node_ptr out = hreltl_add_step_to_next_pred(spec, body, false);
    log3(env, fn, "Define symbol:\n%N\n", d);
    log3(env, fn, "Input definition:\n%N\n", body);
    log3(env, fn, "Output definition:\n%N\n", out);
    spec->bodies[d] = out;
  }
  std::deque<node_ptr> rewritten;
  for (node_ptr c : spec->constraints) {
    node_ptr out = hreltl_add_step_to_next_pred(spec, c, false);
    log3(env, fn, "Input LTL:\n%N\n", c);
    log3(env, fn, "Output LTL:\n%N\n", out);
    rewritten.push_front(out);
  }
  spec->constraints = std::move(rewritten);
  node_ptr step = sym_intern(env, "step");
  // Over discrete time every transition is a step; in hybrid time time
  // elapses infinitely often.
  node_ptr progress = spec->discrete_time ? mk(env, G, step, nullptr)
                                          : mk(env, G, mk(env, F, mk(env, NOT, step, nullptr), nullptr), nullptr);
  // The progress constraint and the frame conditions are pushed after the step rewriting. A frame
  // that went through it would demand step under NOT step, which cannot hold.
  spec->constraints.push_front(progress);
  log3(env, fn, "LTL progress constraint:\n%N\n", progress);
  const std::vector<node_ptr> vars(spec->state_vars.begin(), spec->state_vars.end());
  for (node_ptr v : vars) {
    node_ptr f = mk(env, EQUAL, v, mk(env, NEXT, v, nullptr));
    node_ptr t = Hreltl_get_type(spec, v);
    // For a variable not known to be Boolean, the equality moves into a transition relation that
    // defines a Boolean input, and the frame uses that input. The temporal constraint then speaks
    // of Boolean names only. A Boolean variable keeps its equality in the frame.
    if (t == nullptr || node_get_type(t) != BOOLEAN) {
      // Quoted: the name is the printed equality and must read back as one
      // identifier.
      node_ptr name = quoted_name(env, f);
      Hreltl_add_input_var(spec, name, shared(env, BOOLEAN));
      Hreltl_add_trans(spec, mk(env, IFF, name, f));
      f = name;
    }
    node_ptr frame = mk(env, G, mk(env, IMPLIES, mk(env, NOT, step, nullptr), f), nullptr);
    spec->constraints.push_front(frame);
    log3(env, fn, "Frame condition during continuous evolution:\n%N\n", frame);
  }
  // Declared after the loop over the variables, so step gets no frame condition and is free to
  // change while time elapses.
  Hreltl_add_state_var(spec, step, shared(env, BOOLEAN));
  return true;
}

void hreltl_rewrite_defines(Hreltl_ptr spec)
{
  // Each list has to be expanded while the definitions are still there; they are erased just
  // below.
  for (auto *l : {&spec->constraints, &spec->trans, &spec->invars, &spec->inits, &spec->fairness})
    for (node_ptr &e : *l) e = Hreltl_expand_define(spec, e);
  for (node_ptr d : spec->defines) spec->model_symbols.erase(d);
  spec->defines.clear();
  spec->bodies.clear();
}

// Tells whether each next found in the expression, or in the definitions it names, is applied to a
// Boolean operand. next(b) passes for a Boolean b, next(x) > 3 does not for an integer x. An empty
// expression passes.
bool hreltl_utils_can_rewrite_next_to_X(Hreltl_ptr spec, node_ptr expr)
{
  std::vector<node_ptr> todo{expr};
  std::unordered_set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr || is_constant(n) || !seen.insert(n).second) continue;
    const int k = node_get_type(n);
    if (k == ATOM || k == DOT || k == BIT || k == ARRAY) {
      // A name passes unless its definition holds a next that fails.
      if (node_ptr body = Hreltl_get_define_body(spec, n)) todo.push_back(body);
      continue;
    }
    if (k == NEXT) {
      if (Hreltl_expr_get_type(spec, car(n)) != BOOLEAN) return false;
      continue;
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return true;
}

bool Hreltl_contains_unrewritable_next(Hreltl_ptr spec)
{
  for (node_ptr d : spec->defines)
    if (!hreltl_utils_can_rewrite_next_to_X(spec, spec->bodies[d])) return true;
  for (const auto *l : {&spec->constraints, &spec->trans})
    for (node_ptr e : *l)
      if (!hreltl_utils_can_rewrite_next_to_X(spec, e)) return true;
  return false;
}

bool hreltl_rewrite_next_to_X(Hreltl_ptr spec)
{
  bool ok = true;
  // The work is done on copies, so one formula that cannot be rewritten leaves both definitions
  // and constraints untouched. After a failure the remaining calls return at once, because they
  // test ok first.
  std::unordered_map<node_ptr, node_ptr> bodies = spec->bodies;
  for (auto &[name, body] : bodies) body = hreltl_utils_rewrite_next_to_X(spec, body, &ok);
  std::deque<node_ptr> rewritten;
  for (node_ptr c : spec->constraints) rewritten.push_front(hreltl_utils_rewrite_next_to_X(spec, c, &ok));
  if (!ok) return false;
  spec->bodies = std::move(bodies);
  spec->constraints = std::move(rewritten);
  return true;
}

// Keeps the formulas whose next operands are all Boolean and drops the others without telling the
// caller. The argument is destroyed, so only the returned specification may be used afterwards.
Hreltl_ptr hreltl_get_smtltl_subset(Hreltl_ptr spec, bool drop_trans)
{
  Hreltl_ptr out = Hreltl_create(spec->env);
  auto keep = [&](const std::deque<node_ptr> &from, std::deque<node_ptr> &to) {
    for (node_ptr e : from)
      if (hreltl_utils_can_rewrite_next_to_X(spec, e)) to.push_front(e);
  };
  keep(spec->constraints, out->constraints);
  keep(spec->inits, out->inits);
  keep(spec->invars, out->invars);
  keep(spec->fairness, out->fairness);
  if (!drop_trans) keep(spec->trans, out->trans);
  // Definitions and declarations are copied whole, because a kept formula may name any of them.
  out->defines = spec->defines;
  out->bodies = spec->bodies;
  out->state_vars = spec->state_vars;
  out->input_vars = spec->input_vars;
  out->frozen_vars = spec->frozen_vars;
  out->types = spec->types;
  Hreltl_destroy(spec);
  return out;
}
