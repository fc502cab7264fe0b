// Invariant checking by reachability. The forward layers R_0 ⊆ R_1 ⊆ ...
// (states within j steps of the initial states) and the backward layers
// B_0 ⊆ B_1 ⊆ ... (states within j steps of a bad state) grow, in the order
// a direction heuristic chooses, until they meet or one stops growing. Only
// frontiers are imaged. A counterexample walks from a meeting state back
// through the forward layers and on through the backward layers, each time
// from the oldest layer that holds the current state, so it is a shortest
// one for the layers searched and never asks a state for a predecessor (or
// successor) it need not have.
#include "core/mc/mcInvar.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/enc/be/bmcConv.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/dd/dd.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/compile/FlatHierarchy.h"
#include "core/mc/mc.h"
#include "core/mc/mcCtl.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trans/bdd/BddHold.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"

// Decides invariants on a property's BDD machine and records the verdict as the property's status.
// The entry points choose a strategy and a symbol list; the strategy becomes a direction and a
// stopping heuristic, which drive one search loop over a rewritten, state-only form of the
// property. That search may start from the machine's cached forward layers and puts longer ones
// back. A trace has one holder at a time, until the caller or the trace manager gets it. This
// record is the state shared at file level: the BDD-BMC strategy needs Mc_set_bmc_invar_checkers
// to have filled it first.
static McBmcInvarCheckers bmc_checkers = {nullptr, nullptr, nullptr};

void Mc_set_bmc_invar_checkers(const McBmcInvarCheckers *checkers)
{
  // The record is copied, so the caller's need not outlive the call. Null puts back the empty
  // record, after which a hand-over to bounded model checking ends in an error.
  bmc_checkers = checkers != nullptr ? *checkers : McBmcInvarCheckers{nullptr, nullptr, nullptr};
}

namespace {

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
FILE *out_of(TamrixEnv_ptr env) { return StreamMgr_get_output_stream(streams_of(env)); }
FILE *err_of(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }

// Logs at verbose level above `level`.
template <class... Args>
void vlog(TamrixEnv_ptr env, int level, const char *format, Args... args)
{
  if (!opt_verbose_level_gt(opts_of(env), level)) return;
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  // A message without arguments goes through "%s", so a percent sign in it is not read as a
  // conversion.
  if constexpr (sizeof...(Args) == 0) Logger_log(logger, "%s", format);
  else Logger_log(logger, format, args...);
}

// Owned BDD references in order (oldest layer first).
class BddVec {
 public:
  explicit BddVec(DDMgr_ptr dd) : d_dd(dd) {}
  ~BddVec() { clear(); }
  BddVec(const BddVec &) = delete;
  BddVec &operator=(const BddVec &) = delete;
  void push(bdd_ptr f) { d_v.push_back(f); }  // takes the reference
  void pop()
  {
    // The reference is given back before the slot goes, so a BDD obtained from operator[] or
    // back() must be duplicated if it is to outlive its entry. The vector must not be empty.
    bdd_free(d_dd, d_v.back());
    d_v.pop_back();
  }
  void clear()
  {
    while (!d_v.empty()) pop();
  }
  size_t size() const { return d_v.size(); }
  bdd_ptr operator[](size_t i) const { return d_v[i]; }
  bdd_ptr back() const { return d_v.back(); }
  // A cons list, newest first, of new references.
  node_ptr to_list_newest_first(NodeMgr_ptr nodes) const
  {
    node_ptr list = nullptr;
    // The walk goes from oldest to newest and puts each cell in front, which leaves the newest at
    // the head. Each BDD is duplicated because the vector still frees its own references later.
    for (bdd_ptr f : d_v) list = NodeMgr_new_node(nodes, CONS, NODE_PTR(bdd_dup(f)), list);
    return list;
  }

 private:
  DDMgr_ptr d_dd;
  std::vector<bdd_ptr> d_v;
};

// Chooses the next step of the search loop: 0 extends the forward layers, any other value the
// backward ones. g and f are the backward and forward frontiers, b and r the newest cumulative
// layers they belong to.
typedef int (*DirectionHeuristic)(TamrixEnv_ptr env, DDMgr_ptr dd, bdd_ptr g, bdd_ptr f, bdd_ptr r, bdd_ptr b,
                                  int turn);
// Despite the name, true means go on with BDD steps; false makes the loop hand the rest to bounded
// model checking.
typedef bool (*StoppingHeuristic)(TamrixEnv_ptr env, DDMgr_ptr dd, bdd_ptr g, bdd_ptr f, bdd_ptr r, bdd_ptr b,
                                  int turn);

int forward_heuristic(TamrixEnv_ptr, DDMgr_ptr, bdd_ptr, bdd_ptr, bdd_ptr, bdd_ptr, int) { return 0; }
int backward_heuristic(TamrixEnv_ptr, DDMgr_ptr, bdd_ptr, bdd_ptr, bdd_ptr, bdd_ptr, int) { return 1; }

int forward_backward_heuristic(TamrixEnv_ptr env, DDMgr_ptr dd, bdd_ptr, bdd_ptr, bdd_ptr r, bdd_ptr b, int turn)
{
  switch (opt_check_invar_fb_heuristic(opts_of(env))) {
    // Alternates the steps: turns 0, 2, 4 go forward and turns 1, 3, 5 go backward.
    case 0: return turn & 1;
    case 1: return bdd_size(dd, r) <= bdd_size(dd, b) ? 1 : 0;
    default: error_unreachable_code();
  }
}

bool never_stopping_heuristic(TamrixEnv_ptr, DDMgr_ptr, bdd_ptr, bdd_ptr, bdd_ptr, bdd_ptr, int) { return true; }

bool stopping_heuristic(TamrixEnv_ptr env, DDMgr_ptr dd, bdd_ptr, bdd_ptr, bdd_ptr r, bdd_ptr b, int turn)
{
  OptsHandler_ptr opts = opts_of(env);
  const int threshold = opt_check_invar_bddbmc_heuristic_threshold(opts);
  switch (opt_check_invar_bddbmc_heuristic(opts)) {
    // With a threshold of 10, turns 0 to 9 run as BDD steps and the hand-over comes at the start
    // of turn 10. A threshold of 0 hands over before the first step.
    case 0: return turn < threshold;
    case 1: return bdd_size(dd, r) + bdd_size(dd, b) < threshold;
    default: error_unreachable_code();
  }
}

// The index of the oldest layer holding all of s (layers are cumulative;
// the newest holds it).
size_t oldest_layer_with(DDMgr_ptr dd, const BddVec &layers, bdd_ptr s)
{
  // The loop stops at the last index without testing it, so the result is right only if the caller
  // knows that the newest layer holds s. The layers must not be empty.
  size_t i = 0;
  while (i + 1 < layers.size() && !bdd_entailed(dd, s, layers[i])) ++i;
  return i;
}

// One state and one input from start to end: the path s0, i1, s1, ... in
// time order, references owned by the vector.
void path_to_trace_list(NodeMgr_ptr nodes, const std::vector<bdd_ptr> &path, node_ptr *list)
{
  node_ptr l = nullptr;
  // Consing from the last element to the first gives time order without a reversal. The test
  // before the decrement keeps the unsigned index from wrapping at zero, and an empty path gives a
  // null list.
  for (size_t i = path.size(); i-- > 0;) l = NodeMgr_new_node(nodes, CONS, NODE_PTR(path[i]), l);
  *list = l;
}

Trace_ptr bdd_path_trace(TamrixEnv_ptr env, BddEnc_ptr enc, NodeList_ptr symbols, const BddVec &path)
{
  std::vector<bdd_ptr> v;
  // The pointers are borrowed: path keeps its references, and the list built from them below lives
  // just long enough to create the trace.
  for (size_t i = 0; i < path.size(); ++i) v.push_back(path[i]);
  node_ptr list = nullptr;
  path_to_trace_list(nodes_of(env), v, &list);
  Trace_ptr t =
      Mc_create_trace_from_bdd_state_input_list(enc, symbols, "AG alpha Counterexample", TRACE_TYPE_CNTEXAMPLE, list);
  free_list(nodes_of(env), list);
  return t;
}

// The counterexample through start and end: a prefix from an initial state
// to start through the forward layers, the middle trace when given, and a
// suffix from end to a bad state through the backward layers.
Trace_ptr compute_and_complete_path(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr start, bdd_ptr end,
                                    const BddVec &fwd, const BddVec *bwd, NodeList_ptr symbols, Trace_ptr middle)
{
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  ErrorMgr_ptr err = errmgr_of(env);

  // Prefix, built newest first and reversed.
  BddVec prefix(dd);  // start, i, u, i, u, ... (reverse time)
  prefix.push(bdd_dup(start));
  // If start first appears in layer 2, j takes the values 1 and 0, and the prefix becomes start,
  // input, state of layer 1, input, state of layer 0. If start is already in layer 0 the loop does
  // not run and the prefix is that single state.
  for (size_t j = oldest_layer_with(dd, fwd, start); j-- > 0;) {
    bdd_ptr cur = prefix.back();
    if (fwd[j] == nullptr) ErrorMgr_internal_error(err, "f_list == Nil");
    BddHold pre(dd, BddFsm_get_backward_image(fsm, cur));
    // The meeting cannot be empty when the layers are sound: cur is in layer j+1 but not in layer
    // j, so it was added as a successor of some state in layer j. An empty result therefore means
    // that the layers do not fit this machine, and is an internal error.
    BddHold meet(dd, bdd_and(dd, pre.get(), fwd[j]));
    if (bdd_is_false(dd, meet.get())) ErrorMgr_internal_error(err, "Intersection == emptyset");
    bdd_ptr u = BddEnc_pick_one_state(enc, meet.get());
    BddHold inputs(dd, BddFsm_states_to_states_get_inputs(fsm, u, cur));
    // The input goes in before the predecessor because the vector runs backwards in time. After
    // the reversal the order is u, input, cur, as the trace builder expects.
    prefix.push(BddEnc_pick_one_input(enc, inputs.get()));
    prefix.push(u);
  }
  BddVec in_order(dd);
  // The references are duplicated because both vectors free what they hold when they go out of
  // scope.
  for (size_t i = prefix.size(); i-- > 0;) in_order.push(bdd_dup(prefix[i]));
  Trace_ptr trace = bdd_path_trace(env, enc, symbols, in_order);

  if (middle != nullptr) {
    Trace_ptr m = middle;
    Trace_concat(trace, &m);
  }
  if (bwd != nullptr) {
    BddVec suffix(dd);
    suffix.push(bdd_dup(end));
    // Backward layer j holds states at most j steps from a bad one, so each pass moves one layer
    // nearer and layer 0 is the bad set itself. Here time runs forward, so no reversal is needed.
    for (size_t j = oldest_layer_with(dd, *bwd, end); j-- > 0;) {
      bdd_ptr cur = suffix.back();
      if ((*bwd)[j] == nullptr) ErrorMgr_internal_error(err, "b_list == Nil");
      BddHold img(dd, BddFsm_get_forward_image(fsm, cur));
      BddHold meet(dd, bdd_and(dd, img.get(), (*bwd)[j]));
      if (bdd_is_false(dd, meet.get())) ErrorMgr_internal_error(err, "Intersection == emptyset");
      bdd_ptr t = BddEnc_pick_one_state(enc, meet.get());
      BddHold inputs(dd, BddFsm_states_to_states_get_inputs(fsm, cur, t));
      suffix.push(BddEnc_pick_one_input(enc, inputs.get()));
      suffix.push(t);
    }
    // A suffix of one element means that end is already a bad state, as when the search took
    // forward steps only. The trace then ends where it is and nothing is appended.
    if (suffix.size() > 1) {
      Trace_ptr s = bdd_path_trace(env, enc, symbols, suffix);
      Trace_concat(trace, &s);
    }
  }
  return trace;
}

Trace_ptr compute_path_fb(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr states, const BddVec &fwd, const BddVec *bwd,
                          NodeList_ptr symbols)
{
  // One state serves as both start and end, so that prefix and suffix meet in it. Picking two
  // states separately from the set could give two halves that do not join.
  BddHold s(BddFsm_get_dd_manager(fsm), BddEnc_pick_one_state(BddFsm_get_bdd_encoding(fsm), states));
  return compute_and_complete_path(env, fsm, s.get(), s.get(), fwd, bwd, symbols, nullptr);
}

// The BE machine of the property: its ground machine (its cone under
// cone_of_influence), built with the Boolean machine beside it.
BeFsm_ptr be_fsm_of(TamrixEnv_ptr env, Prop_ptr prop)
{
  BeFsm_ptr fsm = Prop_compute_ground_be_fsm(env, prop);
  if (fsm == nullptr) {
    if (bmc_checkers.check_model_built != nullptr) bmc_checkers.check_model_built(env, err_of(env), false);
    ErrorMgr_rpterr(errmgr_of(env), "The BDD-BMC strategy needs the BMC model.");
  }
  return fsm;
}

// Stores the forward layers in the machine's cache when the search got
// further than the cache did, or found it complete. With an empty frontier
// the newest layer repeats the one before and is dropped.
void store_forward_layers(TamrixEnv_ptr env, BddFsm_ptr fsm, BddVec &fwd, int cached, bool cached_complete,
                          bool frontier_empty, bool may_complete)
{
  const bool complete = frontier_empty && may_complete;
  // Take layers R_0, R_1, R_2 where the last step found nothing new: R_2 equals R_1, so it is
  // dropped and two layers are stored as complete. A single layer stays even with an empty
  // frontier, since it is the initial set.
  if (frontier_empty && fwd.size() > 1) fwd.pop();
  const int n = static_cast<int>(fwd.size());
  // The second case covers a search that starts from 3 cached layers and whose next step adds
  // nothing: after the pop there are again 3, but now they are known to be complete, and that is
  // worth storing.
  if (n > cached || (complete && n == cached && !cached_complete)) {
    BddFsm_update_cached_reachable_states(fsm, fwd.to_list_newest_first(nodes_of(env)), n, complete);
  }
}

enum { INVAR_VIOLATED = 0, INVAR_HOLDS = 1, INVAR_UNDECIDED = 2 };

// Hands the unexplored part to bounded model checking: from the forward
// frontier F, avoiding the explored sets, never enter the backward
// frontier G.
int hand_over_to_bmc(TamrixEnv_ptr env, Prop_ptr prop, BddFsm_ptr fsm, const BddVec &fwd, const BddVec &bwd,
                     bdd_ptr f, bdd_ptr g, NodeList_ptr symbols, Trace_ptr *trace_out)
{
  OptsHandler_ptr opts = opts_of(env);
  ErrorMgr_ptr err = errmgr_of(env);
  // Both checkers must be present, whichever algorithm the options select further down.
  if (bmc_checkers.induction == nullptr || bmc_checkers.een_sorensson == nullptr) {
    ErrorMgr_rpterr(err, "The BDD-BMC strategy needs the BMC package.");
  }
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  NodeMgr_ptr nodes = nodes_of(env);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  BeFsm_ptr be_fsm = be_fsm_of(env, prop);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be_mgr = BeEnc_get_be_manager(be_enc);

  // The layer before the newest is the explored part without its frontier: with R_0 to R_3 it is
  // R_2, while f is R_3 minus R_2. Leaving it out loses no violation, because after its last visit
  // to R_2 a path must enter f. With fewer than three layers nothing is excluded.
  node_ptr rp = fwd.size() >= 3 ? BddEnc_bdd_to_expr(enc, fwd[fwd.size() - 2]) : ExprMgr_false(exprs);
  // A path that starts outside the newest backward layer cannot jump into the one before it: the
  // state it jumped from would itself be in the newest layer. It has to enter g first, so avoiding
  // this inner layer hides no violation.
  node_ptr bp = bwd.size() >= 3 ? BddEnc_bdd_to_expr(enc, bwd[bwd.size() - 2]) : ExprMgr_false(exprs);
  be_ptr invar = Be_And(be_mgr, Be_Not(be_mgr, Bmc_Conv_Bexp2Be(be_enc, rp)),
                        Be_And(be_mgr, Be_Not(be_mgr, Bmc_Conv_Bexp2Be(be_enc, bp)), BeFsm_get_invar(be_fsm)));
  // The restricted machine starts in the whole forward frontier instead of the initial states. A
  // trace from it therefore begins in the middle of a run and needs the prefix that is added
  // below.
  be_ptr init = Be_And(be_mgr, invar, Bmc_Conv_Bexp2Be(be_enc, BddEnc_bdd_to_expr(enc, f)));
  struct FsmGuard {
    BeFsm_ptr fsm;
    ~FsmGuard() { BeFsm_destroy(fsm); }
  } restricted{BeFsm_create(be_enc, init, invar, BeFsm_get_trans(be_fsm), BeFsm_get_fairness_list(be_fsm))};
  // Reaching g is enough for a violation, since every state in it has a path to a bad state
  // through the backward layers.
  node_ptr invariant = Wff2Nnf(env, Wff_make_not(nodes, BddEnc_bdd_to_expr(enc, g)));

  const char *alg = get_bmc_invar_alg(opts);
  Trace_ptr bmc_trace = nullptr;
  int result;
  if (Utils_strcasecmp(alg, "classic") == 0) {
    result = bmc_checkers.induction(env, restricted.fsm, invariant, &bmc_trace, symbols);
    // The classic algorithm answers 1 when there is no solver, never for a
    // violation; 2 is its failed induction, which proves nothing here.
    if (result == 1) result = 3;
  } else if (Utils_strcasecmp(alg, "een-sorensson") == 0) {
    BoolSexpFsm_ptr bool_fsm = Prop_get_bool_sexp_fsm(prop);
    result = bmc_checkers.een_sorensson(env, restricted.fsm, bool_fsm, invariant, get_bmc_pb_length(opts), false,
                                        &bmc_trace);
  } else {
    std::fprintf(err_of(env), "'%s' is an invalid algorithm for BDD-BMC approach.\n", alg);
    std::fprintf(err_of(env), "Valid names are '%s' and '%s'.\n", "classic", "een-sorensson");
    result = 3;
  }
  // The guard holds the address of bmc_trace, not its value, so setting the variable to null is
  // how the code below passes the trace on without its being destroyed here.
  struct TraceGuard {
    Trace_ptr *t;
    ~TraceGuard()
    {
      if (*t != nullptr) Trace_destroy(*t);
    }
  } trace_guard{&bmc_trace};

  switch (result) {
    case 1: {
      Prop_set_status(prop, Prop_False);
      if (opt_counter_examples(opts) && bmc_trace != nullptr) {
        // The first state lies in the forward frontier and the last in the backward frontier. They
        // are the joints at which the prefix and the suffix are attached to the bounded trace.
        BddHold first(dd, TraceUtils_fetch_as_bdd(bmc_trace, Trace_first_iter(bmc_trace), TRACE_ITER_SF_VARS, enc));
        BddHold last(dd, TraceUtils_fetch_as_bdd(bmc_trace, Trace_last_iter(bmc_trace), TRACE_ITER_SF_VARS, enc));
        Trace_ptr middle = bmc_trace;
        // Ownership is given up before the trace is joined into the longer one; otherwise the
        // guard would destroy it a second time.
        bmc_trace = nullptr;
        *trace_out = compute_and_complete_path(env, fsm, first.get(), last.get(), fwd, &bwd, symbols, middle);
      }
      return INVAR_VIOLATED;
    }
    case 0: Prop_set_status(prop, Prop_True); return INVAR_HOLDS;
    case 2:
      if (opt_counter_examples(opts) && bmc_trace != nullptr) {
        TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
        // The trace of a failed induction is registered here and not returned through trace_out,
        // as it is no counterexample from an initial state. The stored number is the index plus
        // one, so that 0 can mean no trace.
        Prop_set_trace(prop, TraceMgr_register_trace(tm, bmc_trace) + 1);
        bmc_trace = nullptr;
      }
      Prop_set_status(prop, Prop_Unchecked);
      return INVAR_UNDECIDED;
    case 3: ErrorMgr_rpterr(err, "Error in BMC check!");
    default: ErrorMgr_rpterr(err, "Unexpected result in BMC check!");
  }
}

// The search on a property over state variables only (the rewritten one).
int check_rewritten_invariant(TamrixEnv_ptr env, BddFsm_ptr fsm, Prop_ptr prop, DirectionHeuristic direction,
                              StoppingHeuristic stopping, NodeList_ptr symbols, Trace_ptr *trace_out)
{
  OptsHandler_ptr opts = opts_of(env);
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  const bool cex = opt_counter_examples(opts);

  BddHold s(dd, BddFsm_get_state_constraints(fsm));
  BddHold i0(dd, BddFsm_get_init(fsm));
  BddHold init(dd, bdd_and(dd, i0.get(), s.get()));
  bdd_ptr *layers = nullptr;
  int n = 0;
  const bool cached_complete = BddFsm_get_cached_reachable_states(fsm, &layers, &n);
  // Any count below one is treated as no cache, so the code after this needs to tell apart just
  // zero and a usable number of layers.
  if (n < 1) n = 0;

  BddVec fwd(dd);
  BddHold r(dd, nullptr), f(dd, nullptr);
  if (n == 0) {
    fwd.push(bdd_dup(init.get()));
    r.reset(bdd_dup(init.get()));
    f.reset(bdd_dup(init.get()));
    vlog(env, 1, "No cached information found.\n");
    vlog(env, 1, "Size of initial forward frontier states: %d bdd nodes\n", bdd_size(dd, f.get()));
  } else {
    // The cached array has the initial layer at index 0 and the newest at n-1. The layers are
    // duplicated because fwd frees its entries and may drop some of them.
    for (int j = 0; j < n; ++j) fwd.push(bdd_dup(layers[j]));
    r.reset(bdd_dup(layers[n - 1]));
    if (n == 1) {
      f.reset(bdd_dup(layers[0]));
    } else {
      BddHold older(dd, bdd_not(dd, layers[n - 2]));
      // The cache keeps cumulative layers only, so the frontier is recomputed as what the newest
      // layer adds to the one before it. With a single layer the frontier is the whole layer.
      f.reset(bdd_and(dd, layers[n - 1], older.get()));
    }
    vlog(env, 1, "Cached information found\n");
    vlog(env, 1, "Size of current forward frontier states: %d bdd nodes\n", bdd_size(dd, f.get()));
    vlog(env, 1, "Cached diameter: %d\n", n);
  }

  BddHold p(dd, BddEnc_expr_to_bdd(enc, Prop_get_expr_core(prop), nullptr));
  BddHold not_p(dd, bdd_not(dd, p.get()));
  // Bad states are limited to the state constraints, so that assignments which are no states of
  // the machine are not chased backwards.
  BddHold b(dd, bdd_and(dd, not_p.get(), s.get()));
  BddVec bwd(dd);
  bwd.push(bdd_dup(b.get()));
  BddHold g(dd, bdd_dup(b.get()));
  vlog(env, 1, "Size of bad states: %d bdd nodes\n", bdd_size(dd, b.get()));
  // This test against everything already reached comes before any step. It finds violations in the
  // initial states and in cached layers, and gives the loop its precondition that b and r do not
  // meet.
  BddHold x(dd, bdd_and(dd, b.get(), r.get()));

  if (!bdd_is_false(dd, x.get())) {
    vlog(env, 1, "Bug found in initial state or in cached states\n");
    BddHold bad_init(dd, bdd_and(dd, init.get(), b.get()));
    if (!bdd_is_false(dd, bad_init.get())) {
      vlog(env, 1, "Bug found in initial state, terminating analysis.\n");
      if (cex) {
        BddVec one(dd);
        one.push(bdd_dup(init.get()));
        *trace_out = compute_path_fb(env, fsm, bad_init.get(), one, nullptr, symbols);
      }
      Prop_set_status(prop, Prop_False);
      // Without a cache, the initial layer is stored as an incomplete one, which saves the next
      // check on this machine from starting with nothing. If there was a cache, it already holds
      // this layer.
      if (n == 0) {
        NodeMgr_ptr nodes = nodes_of(env);
        BddFsm_update_cached_reachable_states(fsm, NodeMgr_new_node(nodes, CONS, NODE_PTR(bdd_dup(init.get())), nullptr),
                                              1, false);
      }
    } else {
      vlog(env, 1, "The bug is not in the initial state.\n");
      if (cex) {
        vlog(env, 1, "Starting the binary search to fin the shortest counterexample.\n");
        // Layer 0 is known not to meet the bad states and layer n-1 is known to meet them. The
        // search keeps this true of lo and hi, and as the layers are cumulative there is exactly
        // one place where the answer changes.
        int lo = 0, hi = n - 1, found = -1;
        auto meets = [&](int j) {
          BddHold m(dd, bdd_and(dd, fwd[j], b.get()));
          return !bdd_is_false(dd, m.get());
        };
        while (found < 0) {
          // With 6 layers and the first bad state in layer 3: lo 0 and hi 5 give mid 2, which does
          // not meet, so lo becomes 2; then mid is 3, which meets while 2 does not, and found is
          // 3. Taking hi once the two are adjacent guarantees an end, since (lo + hi) / 2 would
          // stay at lo.
          const int mid = hi - lo < 2 ? hi : (lo + hi) / 2;
          if (meets(mid) && !meets(mid - 1)) found = mid;
          else if (meets(mid)) hi = mid;
          else lo = mid;
        }
        vlog(env, 1, "Found that state %d is safe and state %d is buggy.\n", found - 1, found);
        while (static_cast<int>(fwd.size()) > found + 1) fwd.pop();
        BddHold meet(dd, bdd_and(dd, fwd[found], b.get()));
        *trace_out = compute_path_fb(env, fsm, meet.get(), fwd, nullptr, symbols);
      }
      Prop_set_status(prop, Prop_False);
    }
    return INVAR_VIOLATED;
  }
  // A complete cache means that r holds every reachable state. This conclusion is valid only after
  // the test of x above has shown that none of them is bad.
  if (cached_complete) {
    vlog(env, 1, "Cached analysis is complete, and there is no intersection with buggy states.\n");
    Prop_set_status(prop, Prop_True);
    return INVAR_HOLDS;
  }

  vlog(env, 1, "Starting forward-backward reachability analysis.\n");
  int turn = 0;
  // An empty f means that all reachable states are known, and an empty g that all states leading
  // to a bad one are known. Either is enough to prove the invariant while x is empty, so the
  // search ends with whichever side finishes first.
  while (!bdd_is_false(dd, g.get()) && !bdd_is_false(dd, f.get()) && bdd_is_false(dd, x.get())) {
    vlog(env, 1, "Begin of turn %d.\n", turn);
    if (!stopping(env, dd, g.get(), f.get(), r.get(), b.get(), turn)) {
      int result = hand_over_to_bmc(env, prop, fsm, fwd, bwd, f.get(), g.get(), symbols, trace_out);
      // The forward layers are stored whatever bounded model checking answered. The loop condition
      // guarantees that f is not empty here, so they cannot be complete.
      store_forward_layers(env, fsm, fwd, n, cached_complete, false, false);
      return result;
    }
    if (direction(env, dd, g.get(), f.get(), r.get(), b.get(), turn) == 0) {
      BddHold img(dd, BddFsm_get_forward_image(fsm, f.get()));
      // The complement must be taken before r is overwritten in the next line, as the new frontier
      // is the new r without the old one.
      BddHold old_not(dd, bdd_not(dd, r.get()));
      r.reset(bdd_or(dd, r.get(), img.get()));
      f.reset(bdd_and(dd, r.get(), old_not.get()));
      fwd.push(bdd_dup(r.get()));
      // Testing the new frontier is enough: the older part of r was already found not to meet b,
      // or the loop would have ended.
      x.reset(bdd_and(dd, b.get(), f.get()));
      vlog(env, 1, "Performed forward step.\n");
      vlog(env, 1, "New diameter: %d.\n", static_cast<int>(fwd.size()) - 1);
      vlog(env, 1, "New frontier size: %d.\n", bdd_size(dd, f.get()));
    } else {
      BddHold pre(dd, BddFsm_get_backward_image(fsm, g.get()));
      BddHold old_not(dd, bdd_not(dd, b.get()));
      b.reset(bdd_or(dd, b.get(), pre.get()));
      g.reset(bdd_and(dd, b.get(), old_not.get()));
      bwd.push(bdd_dup(b.get()));
      x.reset(bdd_and(dd, b.get(), r.get()));
      vlog(env, 1, "Performed backward step.\n");
      vlog(env, 1, "New bug diameter: %d.\n", static_cast<int>(bwd.size()) - 1);
      vlog(env, 1, "New bug frontier size: %d.\n", bdd_size(dd, g.get()));
    }
    ++turn;
  }

  int result;
  // x is tested first because it can be non-empty in the same turn in which the other conditions
  // would end the loop, and a meeting always means a violation.
  if (!bdd_is_false(dd, x.get())) {
    Prop_set_status(prop, Prop_False);
    if (cex) *trace_out = compute_path_fb(env, fsm, x.get(), fwd, &bwd, symbols);
    result = INVAR_VIOLATED;
  } else {
    Prop_set_status(prop, Prop_True);
    result = INVAR_HOLDS;
  }
  // Whether the layers are complete depends on f alone. If the search ended because g ran empty,
  // the invariant holds but the forward layers are stored as incomplete.
  store_forward_layers(env, fsm, fwd, n, cached_complete, bdd_is_false(dd, f.get()), true);
  return result;
}

// Properties over inputs or next values are checked through monitors
// that hold the value of the sub-formula on the transition into each
// state (rewrite method 1): the rewritten invariant is over states only.
// The verdict and the trace number go back to prop.
int check_invariant_forward_backward_with_break(TamrixEnv_ptr env, BddFsm_ptr fsm, Prop_ptr prop,
                                                DirectionHeuristic direction, StoppingHeuristic stopping,
                                                NodeList_ptr symbols, Trace_ptr *trace_out)
{
  int mask = FSM_TYPE_BDD;
  if (stopping == stopping_heuristic) {
    // The result is not used. The call makes a missing BMC model come up as an error here, before
    // the rewriter is asked for a BE machine through the mask.
    be_fsm_of(env, prop);
    mask |= FSM_TYPE_BE;
  }
  PropRewriterGuard rewriter(Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP,
                                                  WFF_REWRITE_KIND_INPUTS_AND_NEXT, mask,
                                                  BddFsm_get_bdd_encoding(fsm)));
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter.get());
  BddFsm_ptr rewritten_fsm = Prop_get_bdd_fsm(rewritten);
  if (rewritten_fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the rewritten invariant has no BDD model");
  const int result = check_rewritten_invariant(env, rewritten_fsm, rewritten, direction, stopping, symbols, trace_out);
  rewriter.release();
  return result;
}

// The property's BDD machine: its cone's under cone_of_influence, else a
// copy of the model's.
BddFsm_ptr ground_bdd_fsm(TamrixEnv_ptr env, Prop_ptr prop) { return Prop_compute_ground_bdd_fsm(env, prop); }

void print_result(TamrixEnv_ptr env, Prop_ptr prop)
{
  FILE *out = out_of(env);
  OptsHandler_ptr opts = opts_of(env);
  TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  auto print_trace = [&]() {
    std::fprintf(out, "-- as demonstrated by the following execution sequence\n");
    // Trace numbers in a property start at 1, so one is taken off to get the index the trace
    // manager uses.
    TraceMgr_execute_plugin(tm, nullptr, -1, Prop_get_trace(prop) - 1);
  };
  switch (Prop_get_status(prop)) {
    case Prop_False:
      std::fprintf(out, "-- ");
      print_invar(out, prop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, " is false\n");
      if (opt_counter_examples(opts)) {
        // A property can be false without a trace, for instance when it was decided on an
        // explicitly given reachable set. The number is then 0 and the message below takes the
        // place of the trace.
        if (Prop_get_trace(prop) > 0) print_trace();
        else std::fprintf(out, "-- Cannot build counter-example. Layers informations are not available\n");
      }
      break;
    case Prop_True:
      std::fprintf(out, "-- ");
      print_invar(out, prop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, " is true\n");
      break;
    case Prop_Unchecked:
      // Undecided: the hand-over could not close the gap.
      std::fprintf(out, "-- cannot prove the ");
      print_invar(out, prop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, " is true or false : the induction fails\n");
      if (opt_counter_examples(opts) && Prop_get_trace(prop) > 0) print_trace();
      break;
    default: ErrorMgr_rpterr(errmgr_of(env), "Unknown property state!");
  }
  std::fflush(out);
}

}  // namespace

void McCheckInvarOpts_init(McCheckInvarOpts *opts, TamrixEnv_ptr env)
{
  OptsHandler_ptr o = opts_of(env);
  opts->strategy = opt_check_invar_strategy(o);
  opts->fb_heuristic = opt_check_invar_fb_heuristic(o);
  opts->bddbmc_heuristic = opt_check_invar_bddbmc_heuristic(o);
  opts->bddbmc_threshold = opt_check_invar_bddbmc_heuristic_threshold(o);
  opts->bmc_length = get_bmc_pb_length(o);
}

void McCheckInvarOpts_init_invalid(McCheckInvarOpts *opts)
{
  opts->strategy = opts->fb_heuristic = opts->bddbmc_heuristic = opts->bddbmc_threshold = opts->bmc_length = -1;
}

bool McCheckInvarOpts_is_valid(const McCheckInvarOpts *opts)
{
  // -1 in any one field makes the whole record invalid, which matches what
  // McCheckInvarOpts_init_invalid writes.
  return opts->strategy != -1 && opts->fb_heuristic != -1 && opts->bddbmc_heuristic != -1 &&
         opts->bddbmc_threshold != -1 && opts->bmc_length != -1;
}

int Mc_check_invar(TamrixEnv_ptr env, Prop_ptr prop, const McCheckInvarOpts *opts)
{
  OptsHandler_ptr o = opts_of(env);
  McCheckInvarOpts saved;
  // The current options are read before the new ones are applied, and put back after the protected
  // call whether it succeeded or raised an error.
  McCheckInvarOpts_init(&saved, env);
  auto apply = [o](const McCheckInvarOpts &s) {
    set_check_invar_strategy(o, s.strategy);
    set_check_invar_fb_heuristic(o, s.fb_heuristic);
    set_check_invar_bddbmc_heuristic(o, s.bddbmc_heuristic);
    set_check_invar_bddbmc_heuristic_threshold(o, s.bddbmc_threshold);
    set_bmc_pb_length(o, s.bmc_length);
  };
  // All five fields are written as they are, so the caller must have filled every one, for example
  // with McCheckInvarOpts_init and then its own changes.
  apply(*opts);
  const bool ok = ErrorMgr_protect(errmgr_of(env), [&] {
    if (prop != nullptr) {
      Prop_verify(prop);
      return;
    }
    PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
    if (opt_use_coi_size_sorting(o))
      PropDb_ordered_verify_all_type(db, FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)), Prop_Invar);
    else
      PropDb_verify_all_type(db, Prop_Invar);
  });
  apply(saved);
  // The return value tells whether the run went through, not what it found: a violated invariant
  // also gives 0.
  return ok ? 0 : 1;
}

void Mc_CheckInvar(TamrixEnv_ptr env, Prop_ptr prop)
{
  Mc_CheckInvar_With_Strategy(env, prop, opt_check_invar_strategy(opts_of(env)), nullptr, false);
}

void Mc_CheckInvar_With_Strategy(TamrixEnv_ptr env, Prop_ptr prop, int strategy, Trace_ptr *trace_out, bool silent)
{
  SexpFsm_ptr scalar = nullptr;
  // Called for its effect on the property, as the result is dropped: the scalar machine read in
  // the next line should be that of the cone, so that the symbols of the trace fit it.
  if (opt_cone_of_influence(opts_of(env))) ground_bdd_fsm(env, prop);
  scalar = Prop_get_scalar_sexp_fsm(prop);
  if (scalar == nullptr && TamrixEnv_has_value(env, ENV_SEXP_FSM))
    scalar = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  if (scalar == nullptr) ErrorMgr_rpterr(errmgr_of(env), "The model must be built before checking invariants.");
  Mc_CheckInvar_With_Strategy_And_Symbols(env, prop, strategy, trace_out, silent, SexpFsm_get_symbols_list(scalar));
}

void Mc_CheckInvar_With_Strategy_And_Symbols(TamrixEnv_ptr env, Prop_ptr prop, int strategy, Trace_ptr *trace_out,
                                             bool silent, NodeList_ptr symbols)
{
  OptsHandler_ptr opts = opts_of(env);
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
    Logger_log(logger, "evaluating ");
    print_invar(Logger_get_stream(logger), prop, get_prop_print_method(opts_of(env)));
    Logger_log(logger, "\n");
  }
  BddFsm_ptr fsm = ground_bdd_fsm(env, prop);
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  Trace_ptr trace = nullptr;
  // Destroys the trace if it is still here on exit. Once it has been given away, the variable is
  // null and the guard does nothing.
  struct TraceGuard {
    Trace_ptr *t;
    ~TraceGuard()
    {
      if (*t != nullptr) Trace_destroy(*t);
    }
  } guard{&trace};

  const bool rewrite = Prop_needs_rewriting(SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)), prop);
  if (BddFsm_has_cached_reachable_states(fsm) && !BddFsm_reachable_states_computed(fsm)) {
    // An explicitly given reachable set: decided on it, without a trace.
    BddHold reach(dd, BddFsm_get_reachable_states(fsm));
    BddHold p(dd, BddEnc_expr_to_bdd(BddFsm_get_bdd_encoding(fsm), Prop_get_expr_core(prop), nullptr));
    bool holds;
    if (rewrite) {
      // Here the property speaks of inputs or next values, so its negation describes transitions
      // and not states. The backward image turns it into the states that have a violating
      // transition, and the invariant holds if none of them is reachable.
      BddHold not_p(dd, bdd_not(dd, p.get()));
      BddHold pre(dd, BddTrans_get_backward_image_state(BddFsm_get_trans(fsm), not_p.get()));
      BddHold meet(dd, bdd_and(dd, reach.get(), pre.get()));
      holds = bdd_is_false(dd, meet.get());
    } else {
      holds = bdd_entailed(dd, reach.get(), p.get()) != 0;
    }
    Prop_set_status(prop, holds ? Prop_True : Prop_False);
  } else {
    DirectionHeuristic direction;
    StoppingHeuristic stopping = never_stopping_heuristic;
    switch (strategy) {
      case MC_INVAR_FORWARD: direction = forward_heuristic; break;
      case MC_INVAR_BACKWARD: direction = backward_heuristic; break;
      case MC_INVAR_FORWARD_BACKWARD: direction = forward_backward_heuristic; break;
      case MC_INVAR_BDD_BMC:
        direction = forward_backward_heuristic;
        stopping = stopping_heuristic;
        break;
      default: error_unreachable_code();
    }
    // The returned code is ignored. The verdict is read later from the status of prop, and trace
    // stays null if none was built.
    check_invariant_forward_backward_with_break(env, fsm, prop, direction, stopping, symbols, &trace);
    if (opt_counter_examples(opts) && trace != nullptr) {
      // The trace goes either to the caller, who then owns it, or to the trace manager with its
      // number kept in the property, but not to both.
      if (trace_out != nullptr) {
        *trace_out = trace;
      } else {
        TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
        Prop_set_trace(prop, TraceMgr_register_trace(tm, trace) + 1);
      }
      trace = nullptr;
    }
  }
  if (!silent) print_result(env, prop);
}

void Mc_CheckInvarSilently(TamrixEnv_ptr env, Prop_ptr prop, Trace_ptr *trace_out)
{
  OptsHandler_ptr opts = opts_of(env);
  if (trace_out != nullptr) {
    // The counterexample option is left as it is here, so the caller gets a trace only if that
    // option is on.
    Mc_CheckInvar_With_Strategy(env, prop, opt_check_invar_strategy(opts), trace_out, true);
    return;
  }
  struct Restore {
    OptsHandler_ptr opts;
    bool was_on;
    ~Restore()
    {
      // Nothing needs to be done if the option was off before, because the unset below then
      // changed nothing.
      if (was_on) set_counter_examples(opts);
    }
  } restore{opts, opt_counter_examples(opts)};
  // Nobody takes a trace on this path, so building one is switched off for the duration of the
  // check. The old value is already saved in restore and comes back when the function is left.
  unset_counter_examples(opts);
  Mc_CheckInvar_With_Strategy(env, prop, opt_check_invar_strategy(opts), nullptr, true);
}
