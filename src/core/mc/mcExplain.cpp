// Witnesses of CTL formulas as paths of states and inputs. A search grows
// the caller's list in front: forward over whole layers of states, then a
// backward walk narrows each layer to one state and each input set to one
// input. On failure a search frees exactly the cells it added.
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/mc/mcCtl.h"
#include "core/mc/mcInt.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

using mc_internal::McCtx;

namespace {

NodeMgr_ptr nodes_of(const McCtx &c) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(c.env, ENV_NODE_MGR)); }

// The reference stays with the cell, so the pointer is only borrowed and dies when the cell is
// freed or set_head replaces its BDD. Cells alternate: the newest state, the input that led to it,
// the state before it, and so on down.
bdd_ptr head(node_ptr path) { return reinterpret_cast<bdd_ptr>(car(path)); }

// Takes the reference b.
node_ptr push(const McCtx &c, node_ptr path, bdd_ptr b)
{
  return NodeMgr_cons(nodes_of(c), reinterpret_cast<node_ptr>(b), path);
}

// Takes the reference b.
void set_head(const McCtx &c, node_ptr path, bdd_ptr b)
{
  // The old head is freed first, so b has to be a reference of its own that was built before the
  // call. A pointer taken earlier with head(path) must not be used afterwards.
  bdd_free(c.dd, head(path));
  setcar(path, reinterpret_cast<node_ptr>(b));
}

// Frees the cells from path up to stop (excluded) with their BDDs.
void free_until(const McCtx &c, node_ptr path, node_ptr stop)
{
  NodeMgr_ptr nm = nodes_of(c);
  while (path != nullptr && path != stop) {
    // The link is read before the cell is freed. The cell stop is compared by address and must lie
    // on this path; otherwise the walk goes on to the end and frees the caller's cells as well.
    node_ptr next = cdr(path);
    bdd_free(c.dd, head(path));
    NodeMgr_free_node(nm, path);
    path = next;
  }
}

// The result is a new reference in both branches, so callers can put it in a holder without asking
// whether fairness is in use.
bdd_ptr fair_restricted(const McCtx &c, bdd_ptr f)
{
  if (!opt_use_fair_states(c.opts)) return bdd_dup(f);
  BddHold fair(c.dd, BddFsm_get_fair_states(c.fsm));
  return bdd_and(c.dd, f, fair.get());
}

void log_search(const McCtx &c)
{
  if (c.verbose(1)) c.log_the_node("searching (counter)example for %N\n");
}

// The format has to take an int, a double and an int, in that order: the iteration, the state
// count and the BDD size.
void log_iteration(const McCtx &c, const char *format, int n, bdd_ptr y)
{
  Logger_log(c.logger, format, n, BddEnc_count_states_of_bdd(c.enc, y), bdd_size(c.dd, y));
}

// Narrows the layers between the path's head (already one state) and
// stop: at each step one state of the layer (within keep, when given)
// from which the chosen inputs lead to the state after it, and one such
// input. The cell stop itself is narrowed too.
void narrow_back(const McCtx &c, node_ptr path, node_ptr stop, bdd_ptr keep, const char *name)
{
  node_ptr cur = path;
  // Each round moves down one input cell and one state cell, so stop has to be a state cell at or
  // below path. With path == stop nothing is touched, not even the head, so callers pick that
  // state themselves.
  while (cur != stop) {
    bdd_ptr t = head(cur);
    mc_explain_debug_check_not_empty_state(c.fsm, c.enc, t, name);
    node_ptr in_cell = cdr(cur);
    node_ptr layer_cell = cdr(in_cell);
    // The input cell is still read here as the set of inputs allowed for the step. It may be
    // replaced only after this image, which is why set_head comes later in the round.
    BddHold pre(c.dd, BddFsm_get_constrained_backward_image(c.fsm, t, head(in_cell)));
    pre.reset(bdd_and(c.dd, pre.get(), head(layer_cell)));
    if (keep != nullptr) pre.reset(bdd_and(c.dd, pre.get(), keep));
    bdd_ptr u = BddEnc_pick_one_state(c.enc, pre.get());
    // The inputs are computed again for the single pair u, t. The cell may hold the constant true
    // from push_layer, and a pick from that could be an input that does not lead from u to t.
    BddHold inputs(c.dd, BddFsm_states_to_states_get_inputs(c.fsm, u, t));
    set_head(c, in_cell, BddEnc_pick_one_input(c.enc, inputs.get()));
    // The layer now holds one state, which becomes t of the next round. This keeps the rule that
    // the cell the walk stands on is already narrowed.
    set_head(c, layer_cell, u);
    cur = layer_cell;
  }
}

// One more layer of a forward search. Its input cell holds all inputs
// until narrow_back picks one: the inputs between two whole layers would
// only be thrown away there, and they cost an image over both layers.
node_ptr push_layer(const McCtx &c, node_ptr path, bdd_ptr layer)
{
  path = push(c, path, bdd_true(c.dd));
  return push(c, path, bdd_dup(layer));
}

node_ptr find(const McCtx &c, int type, node_ptr l, node_ptr r)
{
  return NodeMgr_find_node(nodes_of(c), type, l, r);
}

node_ptr num(const McCtx &c, int k)
{
  return ExprMgr_number(EXPR_MGR(TamrixEnv_get_value(c.env, ENV_EXPR_MANAGER)), k);
}

}  // namespace

// Unlike free_until, this releases the whole list and accepts cells without a BDD. Only the DD
// manager is given, so the node manager is found through its environment.
void Mc_free_bdd_path(DDMgr_ptr dd, node_ptr path)
{
  if (path == nullptr) return;
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(DDMgr_get_environment(dd), ENV_NODE_MGR));
  while (path != nullptr) {
    node_ptr next = cdr(path);
    if (car(path) != nullptr) bdd_free(dd, head(path));
    NodeMgr_free_node(nm, path);
    path = next;
  }
}

void mc_explain_debug_check_not_empty_state(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr state, const char *name)
{
  McCtx c(fsm);
  BddHold s(c.dd, bdd_dup(state));
  // Without the reachable states option only emptiness is tested. With it, a set that lies wholly
  // outside the reachable states counts as empty too and ends in the internal error below.
  if (opt_use_reachable_states(c.opts)) {
    BddHold reach(c.dd, BddFsm_get_reachable_states(fsm));
    s.reset(bdd_and(c.dd, s.get(), reach.get()));
  }
  if (bdd_isnot_false(c.dd, s.get())) return;
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(c.env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "Error: The following state is not reachable:\n");
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  SymbTableIterator iter;
  SymbTable_gen_iter(st, &iter, STT_VAR);
  NodeList_ptr symbols = SymbTable_iter_to_list(st, iter);
  SymbTable_iter_release(st, &iter);
  BddEnc_print_bdd_begin(enc, symbols, false);
  BddEnc_print_bdd(enc, state, nullptr, StreamMgr_get_error_ostream(streams), nullptr);
  BddEnc_print_bdd_end(enc);
  NodeList_destroy(symbols);
  ErrorMgr_internal_error(c.errmgr, "%s: state not reachable", name);
}

// Adds one step on top of path, whose head is expected to be from already. The input cell gets all
// inputs leading from the one set to the other, and to is duplicated, so the caller keeps its own
// reference.
node_ptr Extend_trace_with_states_inputs_pair(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr from,
                                              bdd_ptr to)
{
  (void)enc;
  McCtx c(fsm);
  bdd_ptr inputs = BddFsm_states_to_states_get_inputs(fsm, from, to);
  path = push(c, path, inputs);
  return push(c, path, bdd_dup(to));
}

// Takes a single step from the head to a state of f, fair if fairness is in use. The head itself
// is read but not narrowed, so it should already be one state; otherwise the chosen input need not
// fit every state in it.
node_ptr ex_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f)
{
  if (path == nullptr) return nullptr;
  McCtx c(fsm);
  bdd_ptr s = head(path);
  BddHold target(c.dd, fair_restricted(c, f));
  BddHold img(c.dd, BddFsm_get_forward_image(fsm, s));
  img.reset(bdd_and(c.dd, img.get(), target.get()));
  if (bdd_is_false(c.dd, img.get())) return nullptr;
  bdd_ptr t = BddEnc_pick_one_state(enc, img.get());
  BddHold inputs(c.dd, BddFsm_states_to_states_get_inputs(fsm, s, t));
  path = push(c, path, BddEnc_pick_one_input(enc, inputs.get()));
  return push(c, path, t);
}

// Breadth-first search for f U g from the head. For a chain 0, 1, 2, 3 with f on 0 to 2 and g on
// 3, the layers {1} and {2} are pushed, then the image {3} meets the goal, giving three steps on
// top of 0. As the first layer that meets the goal ends the search, no shorter witness exists from
// any state of the head.
node_ptr eu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g)
{
  if (path == nullptr) return nullptr;
  McCtx c(fsm);
  node_ptr orig = path;
  BddHold y(c.dd, bdd_and(c.dd, head(path), f));
  BddHold goal(c.dd, fair_restricted(c, g));
  log_search(c);
  // Checked before f matters, because a state where g already holds is a witness without any step
  // and need not satisfy f. The head is narrowed to it and no cell is added.
  BddHold now(c.dd, bdd_and(c.dd, head(path), goal.get()));
  if (bdd_isnot_false(c.dd, now.get())) {
    set_head(c, path, BddEnc_pick_one_state(enc, now.get()));
    return path;
  }
  BddHold frontier(c.dd, bdd_dup(y.get()));
  if (bdd_is_false(c.dd, frontier.get())) return nullptr;
  const bool verbose = c.verbose(1);
  for (int n = 0;; ++n) {
    if (verbose) log_iteration(c, "eu_explain: iteration %d: states = %g, BDD nodes = %d\n", n, y.get());
    frontier.reset(BddFsm_get_forward_image(fsm, frontier.get()));
    // The image is compared with the goal before it is cut down to f, since the last state of an
    // until need not satisfy f.
    BddHold hit(c.dd, bdd_and(c.dd, frontier.get(), goal.get()));
    if (bdd_isnot_false(c.dd, hit.get())) {
      BddHold t(c.dd, BddEnc_pick_one_state(enc, hit.get()));
      path = push_layer(c, path, t.get());
      // The head given by the caller was never cut down to f, only the copy in y was. Passing f as
      // the set to keep makes sure that the state picked in that cell satisfies f too.
      narrow_back(c, path, orig, f, "eu_explain");
      return path;
    }
    // The new frontier: states of f not visited before.
    frontier.reset(bdd_and(c.dd, frontier.get(), f));
    // Dropping visited states keeps the layers disjoint and makes the loop end: each round either
    // adds a new state to y or leaves the frontier empty, and an empty frontier means that g
    // cannot be reached through f.
    BddHold not_y(c.dd, bdd_not(c.dd, y.get()));
    frontier.reset(bdd_and(c.dd, frontier.get(), not_y.get()));
    y.reset(bdd_or(c.dd, y.get(), frontier.get()));
    if (bdd_is_false(c.dd, frontier.get())) {
      free_until(c, path, orig);
      return nullptr;
    }
    path = push_layer(c, path, frontier.get());
  }
}

// Like eu_explain, but the goal is a set of state and input pairs. The search runs on the states
// of those pairs, and one more step under a matching input is added when the state alone does not
// prove the goal. That step ends inside hc.
node_ptr eu_si_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g_si, bdd_ptr hc)
{
  McCtx c(fsm);
  BddHold gs(c.dd, BddFsm_states_inputs_to_states(fsm, g_si));
  node_ptr p = eu_explain(fsm, enc, path, f, gs.get());
  // BDDs are canonical, so equal pointers mean equal sets: the goal does not depend on inputs and
  // the path is complete as it is.
  if (p == nullptr || g_si == gs.get()) return p;
  bdd_ptr s = head(p);
  BddHold sg(c.dd, bdd_and(c.dd, s, g_si));
  // Here every input at s is in the goal, so whichever step follows will meet it and none has to
  // be fixed now.
  if (sg.get() == s) return p;
  BddHold ins(c.dd, BddFsm_states_inputs_to_inputs(fsm, sg.get()));
  bdd_ptr i = BddEnc_pick_one_input(enc, ins.get());
  BddHold img(c.dd, BddFsm_get_constrained_forward_image(fsm, s, i));
  img.reset(bdd_and(c.dd, img.get(), hc));
  bdd_ptr t = BddEnc_pick_one_state(enc, img.get());
  p = push(c, p, i);
  return push(c, p, t);
}

// Builds a lasso: from the head it visits each justice set in turn, then tries to return to the
// state it started from. If A leads to B in a justice set and B leads to C and back to A, the path
// ends with A again, and this repeated state marks the loop.
node_ptr eg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f)
{
  if (path == nullptr) return nullptr;
  McCtx c(fsm);
  BddHold z(c.dd, eg_si(fsm, f));
  BddHold e(c.dd, eg(fsm, f));
  if (!bdd_entailed(c.dd, head(path), e.get())) return nullptr;
  BddHold zs(c.dd, BddFsm_states_inputs_to_states(fsm, z.get()));
  BddHold fair_si(c.dd, BddFsm_get_fair_states_inputs(fsm));
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  while (true) {
    // A reference of its own, because the searches below may replace the BDD in the head cell
    // while start is still needed to close the loop.
    BddHold start(c.dd, bdd_dup(head(path)));
    // Visit every justice set while staying where EG f holds fairly.
    for (FairnessListIterator_ptr it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      BddHold p(c.dd, JusticeList_get_p(justice, it));
      BddHold target(c.dd, bdd_and(c.dd, z.get(), p.get()));
      target.reset(bdd_and(c.dd, target.get(), fair_si.get()));
      // The same set serves as the until condition and as the bound for the extra step, so no
      // state on the way leaves the region where EG f holds and the next justice set can still be
      // looked for.
      node_ptr next = eu_si_explain(fsm, enc, path, zs.get(), target.get(), zs.get());
      if (next == nullptr) ErrorMgr_internal_error(c.errmgr, "eg_explain: witness_path == Nil");
      path = next;
    }
    // Close the loop at start when it can be done inside E.
    BddHold pre(c.dd, ex(fsm, start.get()));
    // The states of E with a successor in start. Reaching one of them leaves exactly one step,
    // which ex_explain adds to land in start again.
    BddHold r(c.dd, bdd_and(c.dd, e.get(), pre.get()));
    node_ptr before = path;
    node_ptr q = eu_explain(fsm, enc, path, e.get(), r.get());
    if (q != nullptr) {
      node_ptr closed = ex_explain(fsm, enc, q, start.get());
      if (closed != nullptr) return closed;
      // Only the failed attempt to close is undone; the visits to the justice sets stay on the
      // path.
      free_until(c, q, before);
    }
    // No way back to start was found, so the path moves one step on inside E and the round begins
    // again from there. What has been built so far becomes part of the prefix.
    node_ptr next = ex_explain(fsm, enc, path, e.get());
    if (next == nullptr) ErrorMgr_internal_error(c.errmgr, "eg_explain: witness_path == Nil");
    path = next;
  }
}

// First takes exactly inf steps from states of f, then lets eu_explain finish within sup - inf
// steps. With inf = 1 and sup = 3 there is one forced step and at most two more. The forced layers
// are whole sets and are narrowed only at the end.
node_ptr ebu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g, int inf, int sup)
{
  if (path == nullptr) return nullptr;
  McCtx c(fsm);
  node_ptr orig = path;
  log_search(c);
  const bool verbose = c.verbose(1);
  bool fixed = false;
  for (int k = 0; k < inf; ++k) {
    bdd_ptr old = head(path);
    if (!fixed) {
      BddHold from(c.dd, bdd_and(c.dd, old, f));
      BddHold s(c.dd, BddFsm_get_forward_image(fsm, from.get()));
      if (verbose) log_iteration(c, "ebu: iteration %d: states = %g, BDD nodes = %d\n", k, s.get());
      if (bdd_is_false(c.dd, s.get())) {
        free_until(c, path, orig);
        return nullptr;
      }
      // When the image equals the set it came from, all later images are the same. The remaining
      // rounds skip the image but still push their two cells, because the path needs one pair for
      // each step.
      fixed = s.get() == old;
      path = Extend_trace_with_states_inputs_pair(fsm, enc, path, old, s.get());
    }
    else {
      path = Extend_trace_with_states_inputs_pair(fsm, enc, path, old, old);
    }
  }
  node_ptr layer = path;
  node_ptr p = eu_explain(fsm, enc, path, f, g);
  if (p == nullptr) {
    free_until(c, path, orig);
    return nullptr;
  }
  int steps = 0;
  node_ptr l = p;
  // A step is two cells, an input and a state, so going from p down to layer in pairs counts the
  // steps that eu_explain added.
  while (l != nullptr && l != layer) {
    l = cdr(cdr(l));
    ++steps;
  }
  if (l == nullptr) ErrorMgr_internal_error(c.errmgr, "ebu_explain: cannot get back to witness_path");
  // eu_explain returns a shortest path from the layer, so if this one exceeds the bound, no other
  // path from there can fit.
  if (steps > sup - inf) {
    free_until(c, p, orig);
    return nullptr;
  }
  // By now the layer's cell holds one state, whether eu_explain took steps or found g at once,
  // which is what the backward walk needs to begin with.
  narrow_back(c, layer, orig, f, "ebu_explain");
  return p;
}

// Takes inf steps with no condition, then sup - inf steps inside g. With inf = 2 and sup = 4 the
// result has four steps, and g holds in the states reached after steps 2, 3 and 4.
node_ptr ebg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr g, int inf, int sup)
{
  if (path == nullptr) return nullptr;
  McCtx c(fsm);
  node_ptr orig = path;
  log_search(c);
  const bool verbose = c.verbose(1);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(c.env, ENV_STREAM_MANAGER));
  bool fixed = false;
  for (int k = 0; k < inf; ++k) {
    bdd_ptr old = head(path);
    if (fixed) {
      path = Extend_trace_with_states_inputs_pair(fsm, enc, path, old, old);
      continue;
    }
    BddHold s(c.dd, BddFsm_get_forward_image(fsm, old));
    if (verbose) log_iteration(c, "ebg: iteration %d: states = %g, BDD nodes = %d\n", k, s.get());
    if (bdd_is_false(c.dd, s.get())) {
      free_until(c, path, orig);
      return nullptr;
    }
    fixed = s.get() == old;
    path = Extend_trace_with_states_inputs_pair(fsm, enc, path, old, s.get());
  }
  node_ptr middle = path;
  BddHold keep(c.dd, fair_restricted(c, g));
  // The second phase has a different condition, so a fixed point of the first says nothing here
  // and the test starts afresh.
  fixed = false;
  for (int k = 0; k < sup - inf; ++k) {
    bdd_ptr old = head(path);
    if (fixed) {
      path = Extend_trace_with_states_inputs_pair(fsm, enc, path, old, old);
      continue;
    }
    BddHold from(c.dd, bdd_and(c.dd, keep.get(), old));
    BddHold s(c.dd, BddFsm_get_forward_image(fsm, from.get()));
    s.reset(bdd_and(c.dd, s.get(), keep.get()));
    if (verbose) {
      StreamMgr_print_error(streams, "ebg: iteration %d: states = %g, BDD nodes = %d\n", k,
                            BddEnc_count_states_of_bdd(enc, s.get()), bdd_size(c.dd, s.get()));
    }
    if (bdd_is_false(c.dd, s.get())) {
      free_until(c, path, orig);
      return nullptr;
    }
    fixed = s.get() == old;
    path = Extend_trace_with_states_inputs_pair(fsm, enc, path, old, s.get());
  }
  // With sup == inf the second loop does not run, and this is the only place where g is required
  // of the state at step inf.
  BddHold last(c.dd, bdd_and(c.dd, keep.get(), head(path)));
  if (bdd_is_false(c.dd, last.get())) {
    free_until(c, path, orig);
    return nullptr;
  }
  set_head(c, path, BddEnc_pick_one_state(enc, last.get()));
  // The upper part goes first, because it narrows middle to one state, from which the lower part
  // then starts. Below middle g is not required, hence no set to keep.
  narrow_back(c, path, middle, keep.get(), "ebg_explain");
  narrow_back(c, middle, orig, nullptr, "ebg_explain");
  return path;
}

// Adds no cell: it cuts the head down to the states where the formula holds, or returns null and
// leaves the path as it was.
node_ptr explain_eval(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context)
{
  if (path == nullptr) return nullptr;
  McCtx c(fsm);
  BddHold s(c.dd, eval_ctl_spec(fsm, enc, formula, context));
  BddHold r(c.dd, bdd_and(c.dd, head(path), s.get()));
  if (bdd_is_false(c.dd, r.get())) return nullptr;
  set_head(c, path, r.take());
  return path;
}

// Explains both conjuncts on separate copies of the head and keeps one result, the right one if it
// took steps. When a copy is kept, the caller's own head cell is freed, so the caller must go on
// with the returned path and drop its old pointer.
node_ptr explain_and(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context)
{
  McCtx c(fsm);
  node_ptr r = explain_eval(fsm, enc, path, formula, context);
  if (r == nullptr) return nullptr;
  NodeMgr_ptr nm = nodes_of(c);
  node_ptr tail = cdr(r);
  // The searches change the head cell in place, so each conjunct gets a cell of its own. Both
  // copies share the tail, which is why every release below stops there.
  node_ptr lcopy = push(c, tail, bdd_dup(head(r)));
  node_ptr rcopy = push(c, tail, bdd_dup(head(r)));
  node_ptr lres = explain(fsm, enc, lcopy, car(formula), context);
  node_ptr rres = explain(fsm, enc, rcopy, cdr(formula), context);
  // A conjunct that needs no step (or has nothing to explain) leaves its
  // copy as it was.
  const bool left = lres != nullptr && lres != lcopy;
  const bool right = rres != nullptr && rres != rcopy;
  if (!left && !right) {
    free_until(c, lcopy, tail);
    free_until(c, rcopy, tail);
    return r;
  }
  if (left && right) {
    // Both conjuncts need steps and a path can follow one: say so always,
    // so a trace showing one branch is never presented silently.
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(c.env, ENV_STREAM_MANAGER));
    StreamMgr_nprint_error(streams, c.printer,
                           "Warning: Witness generation terminated at branch point.\n"
                           "Warning: Branch due to a conjunction.\nWarning: %N\n"
                           "(Considering only extension of the right conjunct)\n",
                           formula);
  }
  node_ptr keep = right ? rres : lres;
  // The losing result is freed down to the shared tail, its copy included. If that result is null,
  // this does nothing and the copy still exists, since the failed search left it in place; the
  // next line then frees it. So each copy is freed once.
  free_until(c, right ? lres : rres, tail);
  if (right ? lres == nullptr : rres == nullptr) free_until(c, right ? lcopy : rcopy, tail);
  // r's own head cell is replaced by the chosen copy.
  bdd_free(c.dd, head(r));
  NodeMgr_free_node(nm, r);
  return keep;
}

// Rewrites the formula until it reaches an operator with a search of its own; continue goes round
// the outer loop with the new formula and context. Null means that there is nothing to show or no
// witness, and the caller's path can still be used. Otherwise only the returned path counts, as
// the old head cell may be gone.
node_ptr explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context)
{
  McCtx c(fsm);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  while (true) {
    if (formula == nullptr || path == nullptr) return nullptr;
    tamrix_yylineno = node_get_lineno(formula);
    switch (node_get_type(formula)) {
      case CONTEXT:
        context = car(formula);
        formula = cdr(formula);
        continue;

      case EU: {
        BddHold f(c.dd, eval_ctl_spec(fsm, enc, car(formula), context));
        BddHold g(c.dd, eval_ctl_spec(fsm, enc, cdr(formula), context));
        ErrorMgr_set_the_node(c.errmgr, formula);
        node_ptr p = eu_explain(fsm, enc, path, f.get(), g.get());
        if (p == nullptr) return nullptr;
        node_ptr q = explain(fsm, enc, p, cdr(formula), context);
        // The witness for g continues from the state where the until ended. If g has nothing to
        // show, p is still intact and is the answer.
        return q != nullptr ? q : p;
      }

      case AU: {
        node_ptr f = car(formula);
        node_ptr g = cdr(formula);
        node_ptr not_f = find(c, NOT, f, nullptr);
        node_ptr not_g = find(c, NOT, g, nullptr);
        // A[f U g] fails if g stays false until a state where f is false too, or if g is false
        // forever. The rewrite is the negation of these two cases, and the NOT and OR branches
        // below then look for a witness of either.
        formula = find(c, NOT,
                       find(c, OR, find(c, EU, not_g, find(c, AND, not_f, not_g)), find(c, EG, not_g, nullptr)),
                       nullptr);
        continue;
      }

      case EBU: {
        node_ptr fg = car(formula);
        BddHold f(c.dd, eval_ctl_spec(fsm, enc, car(fg), context));
        BddHold g(c.dd, eval_ctl_spec(fsm, enc, cdr(fg), context));
        const int inf = BddEnc_eval_num(enc, car(cdr(formula)), context);
        const int sup = BddEnc_eval_num(enc, cdr(cdr(formula)), context);
        ErrorMgr_set_the_node(c.errmgr, formula);
        node_ptr p = ebu_explain(fsm, enc, path, f.get(), g.get(), inf, sup);
        if (p == nullptr) return nullptr;
        node_ptr q = explain(fsm, enc, p, cdr(fg), context);
        return q != nullptr ? q : p;
      }

      case ABU: {
        node_ptr f = car(car(formula));
        node_ptr g = cdr(car(formula));
        node_ptr m = car(cdr(formula));
        node_ptr n = cdr(cdr(formula));
        node_ptr not_f = find(c, NOT, f, nullptr);
        node_ptr not_g = find(c, NOT, g, nullptr);
        node_ptr zero = num(c, 0);
        node_ptr diff = find(c, MINUS, n, m);
        // For bounds 2..5 this covers f failing in one of the states 0 to 1, before g may count.
        // For m = 0 the range is 0..-1, and ebu_explain finds no witness for it, as even zero
        // steps exceed the bound of -1.
        node_ptr first = find(c, EBF, not_f, find(c, TWODOTS, zero, find(c, MINUS, m, num(c, 1))));
        // The other way to fail, seen from step m: g is false for the whole remaining range, or it
        // stays false until f fails as well. For 2..5 the remaining range is 0..3, and the range
        // m..m used below places this at step 2.
        node_ptr inner = find(c, OR, find(c, EBG, not_g, find(c, TWODOTS, zero, diff)),
                              find(c, EBU, find(c, EU, not_g, find(c, AND, not_f, not_g)),
                                   find(c, TWODOTS, zero, diff)));
        node_ptr second = find(c, EBG, inner, find(c, TWODOTS, m, m));
        formula = find(c, NOT, find(c, OR, first, second), nullptr);
        continue;
      }

      case EX: {
        BddHold f(c.dd, eval_ctl_spec(fsm, enc, car(formula), context));
        ErrorMgr_set_the_node(c.errmgr, formula);
        node_ptr p = ex_explain(fsm, enc, path, f.get());
        if (p == nullptr) return nullptr;
        node_ptr q = explain(fsm, enc, p, car(formula), context);
        return q != nullptr ? q : p;
      }

      case AX:
        formula = find(c, NOT, find(c, EX, find(c, NOT, car(formula), nullptr), nullptr), nullptr);
        continue;
      case AF:
        formula = find(c, NOT, find(c, EG, find(c, NOT, car(formula), nullptr), nullptr), nullptr);
        continue;
      case AG:
        formula = find(c, NOT,
                       find(c, EU, ExprMgr_true(EXPR_MGR(TamrixEnv_get_value(c.env, ENV_EXPR_MANAGER))),
                            find(c, NOT, car(formula), nullptr)),
                       nullptr);
        continue;
      case EF:
        formula = find(c, EU, ExprMgr_true(EXPR_MGR(TamrixEnv_get_value(c.env, ENV_EXPR_MANAGER))), car(formula));
        continue;
      case ABF:
        formula = find(c, NOT, find(c, EBG, find(c, NOT, car(formula), nullptr), cdr(formula)), nullptr);
        continue;
      case ABG:
        formula = find(c, NOT, find(c, EBF, find(c, NOT, car(formula), nullptr), cdr(formula)), nullptr);
        continue;
      case EBF:
        formula = find(c, EBU,
                       find(c, EU, ExprMgr_true(EXPR_MGR(TamrixEnv_get_value(c.env, ENV_EXPR_MANAGER))),
                            car(formula)),
                       cdr(formula));
        continue;

      case EG: {
        BddHold f(c.dd, eval_ctl_spec(fsm, enc, car(formula), context));
        ErrorMgr_set_the_node(c.errmgr, formula);
        return eg_explain(fsm, enc, path, f.get());
      }

      case EBG: {
        BddHold f(c.dd, eval_ctl_spec(fsm, enc, car(formula), context));
        const int inf = BddEnc_eval_num(enc, car(cdr(formula)), context);
        const int sup = BddEnc_eval_num(enc, cdr(cdr(formula)), context);
        ErrorMgr_set_the_node(c.errmgr, formula);
        return ebg_explain(fsm, enc, path, f.get(), inf, sup);
      }

      case IMPLIES:
      case IFF:
      case OR:
      case NOT: {
        // The operands are tried from left to right and the first witness wins. NOT has no right
        // operand, so after a failure the formula becomes null and the loop returns null. A
        // negation passes straight to its operand, which lets the rewritten universal operators
        // reach their searches.
        node_ptr p = explain(fsm, enc, path, car(formula), context);
        if (p != nullptr) return p;
        formula = cdr(formula);
        continue;
      }

      case AND: return explain_and(fsm, enc, path, formula, context);

      case ATOM:
      case DOT:
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, formula, context);
        if (ResolveSymbol_is_ambiguous(rs)) {
          char *msg = ResolveSymbol_get_error_message(rs, c.printer);
          // The text is copied so that the message can be freed before the error is raised, and is
          // not lost if that call does not return.
          std::string text(msg != nullptr ? msg : "");
          FREE(msg);
          ErrorMgr_rpterr(c.errmgr, "%s", text.c_str());
        }
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        if (ResolveSymbol_is_parameter(rs)) {
          // A formal parameter stands for an expression written in another scope, so the formula
          // and the context have to be switched together. The same holds for the body of a define
          // below.
          node_ptr actual = SymbTable_get_actual_parameter(st, name);
          context = SymbTable_get_actual_parameter_context(st, name);
          formula = actual;
          continue;
        }
        if (ResolveSymbol_is_define(rs)) {
          node_ptr body = SymbTable_get_define_body(st, name);
          context = SymbTable_get_define_context(st, name);
          formula = body;
          continue;
        }
        if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) || ResolveSymbol_is_defined(rs))
          return nullptr;
        if (node_get_type(formula) == ARRAY) {
          formula = Compile_FlattenSexp(st, formula, context);
          context = nullptr;
          // If flattening still leaves an array expression, going round again would bring it back
          // here without end, so it is treated as having nothing to explain.
          if (node_get_type(formula) == ARRAY) return nullptr;
          continue;
        }
        ErrorMgr_error_undefined(c.errmgr, name);
      }

      default: return nullptr;
    }
  }
}
