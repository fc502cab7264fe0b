// CTL formulas evaluated into sets of states of a BDD machine, by recursion
// over the formula and the fair fixpoint operators. The fixpoints keep to
// the fair states and (with use_reachable_states) the reachable states and
// stop on reference equality: the diagrams are canonical.
#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/mc/mcCtl.h"
#include "core/mc/mcInt.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/wff/wff.h"

namespace mc_internal {

// The later fields are looked up through env, and env through dd. Members are initialized in the
// order of their declaration, so the class must declare dd before env and env before the fields
// that read it.
McCtx::McCtx(BddFsm_ptr fsm)
    : fsm(fsm),
      dd(BddFsm_get_dd_manager(fsm)),
      env(DDMgr_get_environment(dd)),
      enc(BddFsm_get_bdd_encoding(fsm)),
      opts(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER))),
      logger(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER))),
      errmgr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER))),
      printer(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)))
{
}

// Gives a reference that the caller must release in both cases. With the option off it is TRUE, so
// the intersections in the fixpoints change nothing.
bdd_ptr McCtx::reach() const
{
  return opt_use_reachable_states(opts) ? BddFsm_get_reachable_states(fsm) : bdd_true(dd);
}

bool McCtx::verbose(int level) const { return opt_verbose_level_gt(opts, level); }

// The format must take one node. It is the one last stored with ErrorMgr_set_the_node, which the
// operator helpers below set just before they call a fixpoint.
void McCtx::log_the_node(const char *format) const
{
  Logger_nlog(logger, printer, format, ErrorMgr_get_the_node(errmgr));
}

}  // namespace mc_internal

using mc_internal::McCtx;

namespace {

// The line of the formula for error reports while it is evaluated.
class LinenoScope {
 public:
  // Scopes nest with the recursion of eval_ctl_spec: each one saves the line of the enclosing
  // formula and restores it when the subformula is done. The node must not be null.
  explicit LinenoScope(node_ptr n) : d_saved(tamrix_yylineno) { tamrix_yylineno = node_get_lineno(n); }
  ~LinenoScope() { tamrix_yylineno = d_saved; }
  LinenoScope(const LinenoScope &) = delete;
  LinenoScope &operator=(const LinenoScope &) = delete;

 private:
  int d_saved;
};

void log_size(const McCtx &c, int n, bdd_ptr y)
{
  Logger_log(c.logger, "size of Y%d = %g states, %d BDD nodes\n", n, BddEnc_count_states_of_bdd(c.enc, y),
             bdd_size(c.dd, y));
}

// AX y = !EX !y.
bdd_ptr ax(BddFsm_ptr fsm, bdd_ptr y)
{
  // Since ex keeps to the reachable states, its complement also contains the unreachable ones, and
  // the states without a fair successor. Callers that need less must intersect the result, as
  // bounded_until does with f.
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  BddHold not_y(dd, bdd_not(dd, y));
  BddHold e(dd, ex(fsm, not_y.get()));
  return bdd_not(dd, e.get());
}

typedef bdd_ptr (*BinaryOp)(DDMgr_ptr, bdd_ptr, bdd_ptr);
typedef bdd_ptr (*UnaryFix)(BddFsm_ptr, bdd_ptr);
typedef bdd_ptr (*BinaryFix)(BddFsm_ptr, bdd_ptr, bdd_ptr);
typedef bdd_ptr (*TernaryFix)(BddFsm_ptr, bdd_ptr, int, int);
typedef bdd_ptr (*QuadFix)(BddFsm_ptr, bdd_ptr, bdd_ptr, int, int);

// Evaluates a subformula and negates it when the sign is -1; with 1 it is left as it is. This lets
// one set of helpers serve an operator and its dual.
bdd_ptr signed_eval(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context, int sign)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold v(dd, eval_ctl_spec(fsm, enc, n, context));
  return BddEnc_eval_sign_bdd(enc, v.get(), sign);
}

// Computes an operator on two operands with optional negation of each operand and of the result.
// IFF, for example, is xor with a result flag of -1, that is !(a xor b).
bdd_ptr binary_bdd_op(BddFsm_ptr fsm, BddEnc_ptr enc, BinaryOp op, node_ptr n, int resflag, int argflag1,
                      int argflag2, node_ptr context)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold a(dd, signed_eval(fsm, enc, car(n), context, argflag1));
  BddHold b(dd, signed_eval(fsm, enc, cdr(n), context, argflag2));
  // The operands have stored their own subformulas by now, so the whole formula is set again for
  // messages from the operation.
  ErrorMgr_set_the_node(McCtx(fsm).errmgr, n);
  BddHold r(dd, op(dd, a.get(), b.get()));
  return BddEnc_eval_sign_bdd(enc, r.get(), resflag);
}

// The flags express a universal operator through its existential dual: AG p is ef with both flags
// -1, that is !EF !p.
bdd_ptr unary_mod_bdd_op(BddFsm_ptr fsm, BddEnc_ptr enc, UnaryFix op, node_ptr n, int resflag, int argflag,
                         node_ptr context)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold a(dd, signed_eval(fsm, enc, car(n), context, argflag));
  ErrorMgr_set_the_node(McCtx(fsm).errmgr, n);
  BddHold r(dd, op(fsm, a.get()));
  return BddEnc_eval_sign_bdd(enc, r.get(), resflag);
}

// Both operands are complete sets before the fixpoint starts, and the fixpoint only borrows them.
bdd_ptr binary_mod_bdd_op(BddFsm_ptr fsm, BddEnc_ptr enc, BinaryFix op, node_ptr n, int resflag, int argflag1,
                          int argflag2, node_ptr context)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold a(dd, signed_eval(fsm, enc, car(n), context, argflag1));
  BddHold b(dd, signed_eval(fsm, enc, cdr(n), context, argflag2));
  ErrorMgr_set_the_node(McCtx(fsm).errmgr, n);
  BddHold r(dd, op(fsm, a.get(), b.get()));
  return BddEnc_eval_sign_bdd(enc, r.get(), resflag);
}

// Here car(n) is the formula and cdr(n) a pair with the two bounds. The bounds are evaluated in
// the same context as the formula, so they may be named constants.
bdd_ptr ternary_mod_bdd_op(BddFsm_ptr fsm, BddEnc_ptr enc, TernaryFix op, node_ptr n, int resflag, int argflag,
                           node_ptr context)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold a(dd, signed_eval(fsm, enc, car(n), context, argflag));
  const int inf = BddEnc_eval_num(enc, car(cdr(n)), context);
  const int sup = BddEnc_eval_num(enc, cdr(cdr(n)), context);
  ErrorMgr_set_the_node(McCtx(fsm).errmgr, n);
  BddHold r(dd, op(fsm, a.get(), inf, sup));
  return BddEnc_eval_sign_bdd(enc, r.get(), resflag);
}

// The two operands sit together in car(n) and the bounds in cdr(n), one level deeper than in an
// unbounded until.
bdd_ptr quad_mod_bdd_op(BddFsm_ptr fsm, BddEnc_ptr enc, QuadFix op, node_ptr n, int resflag, int argflag1,
                        int argflag2, node_ptr context)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold a(dd, signed_eval(fsm, enc, car(car(n)), context, argflag1));
  BddHold b(dd, signed_eval(fsm, enc, cdr(car(n)), context, argflag2));
  const int inf = BddEnc_eval_num(enc, car(cdr(n)), context);
  const int sup = BddEnc_eval_num(enc, cdr(cdr(n)), context);
  ErrorMgr_set_the_node(McCtx(fsm).errmgr, n);
  BddHold r(dd, op(fsm, a.get(), b.get(), inf, sup));
  return BddEnc_eval_sign_bdd(enc, r.get(), resflag);
}

bdd_ptr bdd_not_op(DDMgr_ptr dd, bdd_ptr a, bdd_ptr) { return bdd_not(dd, a); }

// The result belongs to the caller. A null from the encoder is reported as an error here, so the
// operators never see a null operand.
bdd_ptr eval_leaf(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context)
{
  bdd_ptr r = BddEnc_expr_to_bdd(enc, n, context);
  if (r == nullptr) ErrorMgr_rpterr(McCtx(fsm).errmgr, "eval_ctl_spec: res = NULL after a call to \"eval\".");
  return r;
}

}  // namespace

// Recursion is needed only down to the largest subformulas without temporal operators. The set of
// such a subformula is not cut to fair or reachable states; the fixpoint operators make that cut
// on what they receive, and Mc_CheckCTLSpec makes its own for the verdict.
bdd_ptr eval_ctl_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  if (n == nullptr) return bdd_true(dd);
  LinenoScope line(n);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // Hands a whole propositional subformula to the encoder in one call, so the Boolean cases below
  // are reached only when a temporal operator lies somewhere under them.
  if (Wff_is_propositional(st, n, context, false)) return eval_leaf(fsm, enc, n, context);

  switch (node_get_type(n)) {
    // The inner context replaces the outer one and is not joined to it.
    case CONTEXT: return eval_ctl_spec(fsm, enc, cdr(n), car(n));
    case IMPLIES: return binary_bdd_op(fsm, enc, bdd_or, n, 1, -1, 1, context);
    // a -> b is computed as !a | b, by the -1 on the first operand.
    case IFF: return binary_bdd_op(fsm, enc, bdd_xor, n, -1, 1, 1, context);
    case OR: return binary_bdd_op(fsm, enc, bdd_or, n, 1, 1, 1, context);
    case XOR: return binary_bdd_op(fsm, enc, bdd_xor, n, 1, 1, 1, context);
    // Negates the second operand, a xor !b, which equals the !(a xor b) used for IFF.
    case XNOR: return binary_bdd_op(fsm, enc, bdd_xor, n, 1, 1, -1, context);
    case AND: return binary_bdd_op(fsm, enc, bdd_and, n, 1, 1, 1, context);
    case NOT: {
      BddHold a(dd, eval_ctl_spec(fsm, enc, car(n), context));
      ErrorMgr_set_the_node(McCtx(fsm).errmgr, n);
      return bdd_not_op(dd, a.get(), nullptr);
    }
    case EX: return unary_mod_bdd_op(fsm, enc, ex, n, 1, 1, context);
    case AX: return unary_mod_bdd_op(fsm, enc, ex, n, -1, -1, context);
    case EF: return unary_mod_bdd_op(fsm, enc, ef, n, 1, 1, context);
    // AF p is !EG !p: no fair path avoids p forever.
    case AF: return unary_mod_bdd_op(fsm, enc, eg, n, -1, -1, context);
    case EG: return unary_mod_bdd_op(fsm, enc, eg, n, 1, 1, context);
    case AG: return unary_mod_bdd_op(fsm, enc, ef, n, -1, -1, context);
    case EU: return binary_mod_bdd_op(fsm, enc, eu, n, 1, 1, 1, context);
    // Has a function of its own, because the dual of an until needs two fixpoints and does not fit
    // the flags.
    case AU: return binary_mod_bdd_op(fsm, enc, au, n, 1, 1, 1, context);
    case EBU: return quad_mod_bdd_op(fsm, enc, ebu, n, 1, 1, 1, context);
    case ABU: return quad_mod_bdd_op(fsm, enc, abu, n, 1, 1, 1, context);
    case EBF: return ternary_mod_bdd_op(fsm, enc, ebf, n, 1, 1, context);
    case EBG: return ternary_mod_bdd_op(fsm, enc, ebg, n, 1, 1, context);
    // The bounds stay the same under negation: p within 2..5 on all paths means that no path has
    // !p at each step from 2 to 5. An empty range makes ebg TRUE, and so this FALSE.
    case ABF: return ternary_mod_bdd_op(fsm, enc, ebg, n, -1, -1, context);
    case ABG: return ternary_mod_bdd_op(fsm, enc, ebf, n, -1, -1, context);
    default: return eval_leaf(fsm, enc, n, context);
  }
}

// Gives a list in the order of the input, or a single BDD node when the input is one formula. The
// caller releases the sets with free_formula_list.
node_ptr eval_formula_list(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr nodes, node_ptr context)
{
  if (nodes == nullptr) return nullptr;
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(McCtx(fsm).env, ENV_NODE_MGR));
  // A list of formulas is a chain of CONS cells (walked iteratively); any
  // other node is one formula.
  if (node_get_type(nodes) != CONS) {
    bdd_ptr b = eval_ctl_spec(fsm, enc, nodes, context);
    return NodeMgr_find_node(nm, BDD, reinterpret_cast<node_ptr>(b), nullptr);
  }
  node_ptr head = nullptr;
  node_ptr last = nullptr;
  for (node_ptr l = nodes; l != nullptr; l = cdr(l)) {
    // A chain may end in a formula instead of null; that tail is taken as the last item and the
    // loop stops after it, since its cdr is an operand and not a further cell.
    node_ptr item = node_get_type(l) == CONS ? car(l) : l;
    bdd_ptr b = eval_ctl_spec(fsm, enc, item, context);
    // The cells must be new ones, because setcdr links the next cell into them later. The BDD node
    // inside may be shared between equal sets; each position still brings its own reference.
    node_ptr cell = NodeMgr_new_node(nm, CONS, NodeMgr_find_node(nm, BDD, reinterpret_cast<node_ptr>(b), nullptr),
                                     nullptr);
    if (last == nullptr) head = cell;
    else setcdr(last, cell);
    last = cell;
    if (node_get_type(l) != CONS) break;
  }
  return head;
}

// Releases one reference for each position, matching what eval_formula_list took, and leaves the
// cells and nodes in place. They still point to the released BDDs, so the list must not be read or
// freed again.
void free_formula_list(DDMgr_ptr dd, node_ptr formula_list)
{
  for (node_ptr l = formula_list; l != nullptr; l = cdr(l)) {
    node_ptr item = node_get_type(l) == CONS ? car(l) : l;
    if (item != nullptr && node_get_type(item) == BDD) bdd_free(dd, reinterpret_cast<bdd_ptr>(car(item)));
    if (node_get_type(l) != CONS) break;
  }
}

// ---- Fixpoints ----------------------------------------------------------------

bdd_ptr ex(BddFsm_ptr fsm, bdd_ptr g)
{
  McCtx c(fsm);
  BddHold reach(c.dd, c.reach());
  BddHold fair(c.dd, BddFsm_get_fair_states(fsm));
  // Only successors that are fair and reachable count: a step into a state from which no fair path
  // starts is not a witness for EX.
  BddHold target(c.dd, bdd_and(c.dd, g, fair.get()));
  target.reset(bdd_and(c.dd, target.get(), reach.get()));
  BddHold pre(c.dd, BddFsm_get_backward_image(fsm, target.get()));
  return bdd_and(c.dd, pre.get(), reach.get());
}

// EF g is E[TRUE U g], so it shares the frontier search and its log lines.
bdd_ptr ef(BddFsm_ptr fsm, bdd_ptr g)
{
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  BddHold t(dd, bdd_true(dd));
  return eu(fsm, t.get(), g);
}

// Least fixpoint, grown backward from g. On a chain s0, s1, s2 with g in s2 and f everywhere, y
// gains s1 and then s0, and the next frontier is empty. The states of g need not satisfy f. The
// loop ends because y only grows and the state space is finite.
bdd_ptr eu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g)
{
  McCtx c(fsm);
  const bool verbose = c.verbose(1);
  if (verbose) c.log_the_node("eu: computing fixed point approximations for %N ...\n");
  BddHold reach(c.dd, c.reach());
  BddHold fair(c.dd, BddFsm_get_fair_states(fsm));
  BddHold y(c.dd, bdd_and(c.dd, g, fair.get()));
  y.reset(bdd_and(c.dd, y.get(), reach.get()));
  // A second reference, as y and the frontier are replaced and released independently.
  BddHold frontier(c.dd, bdd_dup(y.get()));
  int n = 1;
  while (bdd_isnot_false(c.dd, frontier.get())) {
    if (verbose) log_size(c, n++, y.get());
    // Only the states added last are pre-imaged.
    BddHold pre(c.dd, ex(fsm, frontier.get()));
    pre.reset(bdd_and(c.dd, pre.get(), f));
    BddHold grown(c.dd, bdd_or(c.dd, y.get(), pre.get()));
    // Must be taken from y before y is replaced below, or the new frontier would come out empty
    // and the search would stop after one round.
    BddHold not_old(c.dd, bdd_not(c.dd, y.get()));
    frontier.reset(bdd_and(c.dd, grown.get(), not_old.get()));
    y.reset(grown.take());
  }
  return y.take();
}

// Runs the fixpoint on pairs of state and input and projects the result to states at the end, so
// constraints that mention inputs are respected along the path.
bdd_ptr eg(BddFsm_ptr fsm, bdd_ptr g)
{
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  // EG TRUE asks only for a fair path, which is how the fair states are defined, so no new
  // fixpoint is needed.
  if (bdd_is_true(dd, g)) return BddFsm_get_fair_states(fsm);
  BddHold x(dd, BddFsm_get_fair_states_inputs(fsm));
  x.reset(bdd_and(dd, x.get(), g));
  BddHold si(dd, eg_si(fsm, x.get()));
  return BddFsm_states_inputs_to_states(fsm, si.get());
}

bdd_ptr ex_si(BddFsm_ptr fsm, bdd_ptr si)
{
  McCtx c(fsm);
  // The inputs of the target pairs are dropped first: a step has to arrive at one of their states,
  // whatever input is taken next.
  BddHold states(c.dd, BddFsm_states_inputs_to_states(fsm, si));
  // The weak image keeps the input of the step, so the result is again a set of pairs that eu_si
  // and eg_si can intersect with their own.
  BddHold pre(c.dd, BddFsm_get_weak_backward_image(fsm, states.get()));
  BddHold reach(c.dd, c.reach());
  return bdd_and(c.dd, pre.get(), reach.get());
}

// The same frontier search as eu, but on pairs and without a cut to the fair states, since eg_si
// uses it to work out fairness itself. g is cut only to the reachable states.
bdd_ptr eu_si(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g)
{
  McCtx c(fsm);
  // eg_si calls this once for each justice set in each round, so these lines appear only at a
  // higher verbosity than its own.
  const bool verbose = c.verbose(5);
  BddHold reach(c.dd, c.reach());
  BddHold y(c.dd, bdd_and(c.dd, g, reach.get()));
  BddHold frontier(c.dd, bdd_dup(y.get()));
  int n = 0;
  while (bdd_isnot_false(c.dd, frontier.get())) {
    if (verbose) {
      Logger_log(c.logger, "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", n++,
                 BddEnc_count_states_inputs_of_bdd(c.enc, y.get()), bdd_size(c.dd, y.get()));
    }
    BddHold pre(c.dd, ex_si(fsm, frontier.get()));
    pre.reset(bdd_and(c.dd, pre.get(), f));
    BddHold grown(c.dd, bdd_or(c.dd, y.get(), pre.get()));
    BddHold not_old(c.dd, bdd_not(c.dd, y.get()));
    frontier.reset(bdd_and(c.dd, grown.get(), not_old.get()));
    y.reset(grown.take());
  }
  return y.take();
}

// Greatest fixpoint for a path that stays in g and visits each justice set infinitely often. z
// starts at TRUE and shrinks: a round keeps the pairs in q with a step to a pair from which each
// justice set can be reached again inside z. With no justice sets the inner loop does nothing and
// this is the plain z = q & EX z.
bdd_ptr eg_si(BddFsm_ptr fsm, bdd_ptr g_si)
{
  McCtx c(fsm);
  const bool verbose = c.verbose(1);
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  // With justice sets and g TRUE this is the very fixpoint of the machine's
  // fair pairs, which it caches (an LTL check has it computed already).
  if (bdd_is_true(c.dd, g_si) && !FairnessList_is_empty(FAIRNESS_LIST(justice)))
    return BddFsm_get_fair_states_inputs(fsm);
  BddHold reach(c.dd, c.reach());
  BddHold q(c.dd, BddFsm_get_states_inputs_constraints(fsm, false));
  q.reset(bdd_and(c.dd, q.get(), g_si));
  // q collects what must hold at each step: the constraints on states and inputs, g and
  // reachability.
  q.reset(bdd_and(c.dd, q.get(), reach.get()));
  BddHold z(c.dd, bdd_true(c.dd));
  BddHold old(c.dd, nullptr);
  int n = 0;
  do {
    if (verbose) {
      Logger_log(c.logger, "  size of res%d = %g <states>x<input>, %d BDD nodes\n", n++,
                 BddEnc_count_states_inputs_of_bdd(c.enc, z.get()), bdd_size(c.dd, z.get()));
    }
    // The old set keeps its own reference, so its diagram cannot be released and its address
    // reused before the comparison at the end of the round.
    old.reset(bdd_dup(z.get()));
    BddHold a(c.dd, bdd_dup(z.get()));
    for (FairnessListIterator_ptr it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      BddHold p(c.dd, JusticeList_get_p(justice, it));
      // z stays fixed while the justice sets are handled, so the order of the sets does not
      // matter; a gathers the intersection.
      BddHold zp(c.dd, bdd_and(c.dd, z.get(), p.get()));
      BddHold reach_p(c.dd, eu_si(fsm, q.get(), zp.get()));
      a.reset(bdd_and(c.dd, a.get(), reach_p.get()));
    }
    // Demands one real step into the gathered set. Without it a pair already in a justice set
    // would pass with no successor at all.
    BddHold pre(c.dd, ex_si(fsm, a.get()));
    z.reset(bdd_and(c.dd, z.get(), pre.get()));
    z.reset(bdd_and(c.dd, z.get(), q.get()));
  } while (z.get() != old.get());
  return z.take();
}

// Collects the ways in which A[f U g] can fail: f breaks at a point where g has not yet held, or g
// never holds on a fair path. The complement of the two together is the answer. Both parts use !g,
// as nothing matters after g has held.
bdd_ptr au(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g)
{
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  BddHold not_f(dd, bdd_not(dd, f));
  BddHold not_g(dd, bdd_not(dd, g));
  BddHold both(dd, bdd_and(dd, not_f.get(), not_g.get()));
  BddHold u(dd, eu(fsm, not_g.get(), both.get()));
  // Catches the path on which f holds forever but g never does, which the first part misses.
  BddHold e(dd, eg(fsm, not_g.get()));
  BddHold either(dd, bdd_or(dd, u.get(), e.get()));
  return bdd_not(dd, either.get());
}

namespace {

// The bounded until: n - m steps of E[f U Y] (or A), then m steps of f & EX
// (or AX).
bdd_ptr bounded_until(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup, bool universal)
{
  McCtx c(fsm);
  // An empty or negative range contains no step at which g could hold, so the until is false.
  if (sup < inf || inf < 0) return bdd_false(c.dd);
  const bool verbose = c.verbose(1);
  if (verbose)
    c.log_the_node(universal ? "abu: computing fixed point approximations for %N ...\n"
                             : "ebu: computing fixed point approximations for  %N ...\n");
  bdd_ptr (*step)(BddFsm_ptr, bdd_ptr) = universal ? ax : ex;
  BddHold reach(c.dd, c.reach());
  BddHold fair(c.dd, BddFsm_get_fair_states(fsm));
  BddHold y(c.dd, bdd_and(c.dd, g, fair.get()));
  y.reset(bdd_and(c.dd, y.get(), reach.get()));
  int n = 1;
  // The width of the range gives sup - inf growing rounds, and the lower bound then gives inf
  // steps. For 2..5 that is 3 rounds that may stop early at g, followed by 2 that must each be
  // taken through f, so g is met after 2 to 5 steps.
  for (int i = sup - inf; i > 0; --i) {
    if (verbose) log_size(c, n++, y.get());
    BddHold pre(c.dd, step(fsm, y.get()));
    pre.reset(bdd_and(c.dd, pre.get(), f));
    BddHold grown(c.dd, bdd_or(c.dd, y.get(), pre.get()));
    // Compared before take() empties grown and the reset releases the old y. Once a round changes
    // nothing, the remaining ones cannot either, so a very large bound costs no more than the
    // fixpoint.
    const bool fixed = grown.get() == y.get();
    y.reset(grown.take());
    if (fixed) break;
  }
  for (int i = inf; i > 0; --i) {
    if (verbose) log_size(c, n++, y.get());
    BddHold pre(c.dd, step(fsm, y.get()));
    // No union with y here: a path that meets g before the lower bound does not count by that
    // alone.
    BddHold next(c.dd, bdd_and(c.dd, pre.get(), f));
    const bool fixed = next.get() == y.get();
    y.reset(next.take());
    if (fixed) break;
  }
  return y.take();
}

}  // namespace

bdd_ptr ebu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup)
{
  return bounded_until(fsm, f, g, inf, sup, false);
}

bdd_ptr abu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup)
{
  return bounded_until(fsm, f, g, inf, sup, true);
}

bdd_ptr ebf(BddFsm_ptr fsm, bdd_ptr g, int inf, int sup)
{
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  BddHold t(dd, bdd_true(dd));
  return ebu(fsm, t.get(), g, inf, sup);
}

// States with a path on which g holds at each step from inf to sup. For 1..3 the first loop runs
// twice and leaves the states where g can hold at steps 0, 1 and 2; the second loop then moves
// this window back by one step.
bdd_ptr ebg(BddFsm_ptr fsm, bdd_ptr g, int inf, int sup)
{
  McCtx c(fsm);
  // An empty range asks nothing of any step, so the result is TRUE, the opposite of bounded_until.
  if (sup < inf || inf < 0) return bdd_true(c.dd);
  const bool verbose = c.verbose(1);
  if (verbose) c.log_the_node("ebg: computing fixed point approximations for %N ...\n");
  BddHold reach(c.dd, c.reach());
  BddHold fair(c.dd, BddFsm_get_fair_states(fsm));
  BddHold y(c.dd, bdd_and(c.dd, g, fair.get()));
  y.reset(bdd_and(c.dd, y.get(), reach.get()));
  int n = 1;
  for (int i = sup - inf; i > 0; --i) {
    if (verbose) log_size(c, n++, y.get());
    BddHold pre(c.dd, ex(fsm, y.get()));
    // Intersecting with y instead of g is enough, since y is a subset of g and already covers the
    // shorter window.
    BddHold next(c.dd, bdd_and(c.dd, y.get(), pre.get()));
    const bool fixed = next.get() == y.get();
    y.reset(next.take());
    if (fixed) break;
  }
  for (int i = inf; i > 0; --i) {
    if (verbose) log_size(c, n++, y.get());
    // There is no intersection with g, because the steps before the lower bound may violate it.
    BddHold next(c.dd, ex(fsm, y.get()));
    const bool fixed = next.get() == y.get();
    y.reset(next.take());
    if (fixed) break;
  }
  return y.take();
}
