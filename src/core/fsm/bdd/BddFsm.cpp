// The BDD machine: images over the clustered relation with the state and
// input constraints, totality and deadlocks, the reachable states as
// layers by distance (breadth-first, resumable under step and time
// bounds), distances, copies sharing one cache, and the synchronous
// product.
#include "core/fsm/bdd/BddFsm.h"

#include "core/utils/TamrixEnv.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm_private.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"

namespace {

// The environment is reached through the DD manager, so self->dd must be set before this or one of
// the three helpers below is used; BddFsm_create sets it first, ahead of its warnings.
TamrixEnv_ptr env_of(const BddFsm_ptr self) { return DDMgr_get_environment(self->dd); }

OptsHandler_ptr opts_of(const BddFsm_ptr self)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
}

Logger_ptr logger_of(const BddFsm_ptr self) { return LOGGER(TamrixEnv_get_value(env_of(self), ENV_LOGGER)); }

ErrorMgr_ptr errors_of(const BddFsm_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER));
}

// Both renamings give a new reference, which the callers put in a BddHold. The sets of this module
// are kept over current-state variables and pass to next-state ones just around a call on the
// relation.
bdd_ptr to_next(const BddFsm_ptr self, bdd_ptr states) { return BddEnc_state_var_to_next_state_var(self->enc, states); }
bdd_ptr to_current(const BddFsm_ptr self, bdd_ptr next) { return BddEnc_next_state_var_to_state_var(self->enc, next); }

// The intermediate conjunction is released on return; the caller owns the result.
bdd_ptr conj3(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b, bdd_ptr c)
{
  BddHold ab(dd, bdd_and(dd, a, b));
  return bdd_and(dd, ab.get(), c);
}

// Computes the cached member with make the first time.
template <class Make>
bdd_ptr cached(bdd_ptr *slot, Make &&make)
{
  // The slot keeps one reference and the caller gets another, so freeing the result leaves the
  // cached value alive. If make throws, the slot stays null and the next call tries again.
  if (*slot == nullptr) *slot = make();
  return bdd_dup(*slot);
}

// The step of the breadth-first search: reached grows by the image of the
// frontier until no new state appears or a bound stops it.
bool expand_reachable(BddFsm_ptr self, int max_steps, int max_seconds)
{
  // Returns true when the fixpoint is reached. Layers are cumulative: for a chain 0 -> 1 -> 2 with
  // a loop on 2 they are {0}, {0,1}, {0,1,2}. The cache is written once, at the end, so an
  // exception in a step leaves the earlier layers as they were.
  DDMgr_ptr dd = self->dd;
  BddFsmCache_ptr cache = self->cache;
  const long start = util_cpu_time();
  OptsHandler_ptr opts = opts_of(self);
  Logger_ptr logger = logger_of(self);

  // The list of layers under construction owns its references.
  struct Layers {
    explicit Layers(DDMgr_ptr d) : dd(d) {}
    ~Layers()
    {
      // Matters when a step throws: the references gathered so far are dropped here. On the normal
      // path the list has been swapped out and is empty.
      for (bdd_ptr l : list) bdd_free(dd, l);
    }
    // A copy would release the same references a second time.
    Layers(const Layers &) = delete;
    Layers &operator=(const Layers &) = delete;
    DDMgr_ptr dd;
    std::vector<bdd_ptr> list;
  } layers(dd);

  BddHold reached(dd, nullptr), frontier(dd, nullptr);
  // No layers yet, or none kept after a product: start from the initial states that satisfy the
  // state constraints. If there are none, no layer is stored, the loop does not run and the empty
  // frontier counts as a fixpoint.
  if (cache->reachable.diameter <= 0) {
    reached.reset(bdd_and(dd, self->init, self->invar_states));
    frontier.reset(bdd_dup(reached.get()));
    if (bdd_isnot_false(dd, reached.get())) layers.list.push_back(bdd_dup(reached.get()));
  }
  else {
    // Without this exit a finished search would compute one more image just to find nothing new.
    if (cache->reachable.computed) return true;
    // Resuming works on duplicates, because the cache still owns its layers until the new list
    // replaces them. A positive diameter implies at least one layer, on which the n - 1 index
    // relies.
    for (bdd_ptr l : cache->reachable.layers) layers.list.push_back(bdd_dup(l));
    const size_t n = layers.list.size();
    reached.reset(bdd_dup(layers.list[n - 1]));
    if (n == 1) {
      frontier.reset(bdd_dup(reached.get()));
    }
    else {
      BddHold before(dd, bdd_not(dd, layers.list[n - 2]));
      // The frontier is not stored; it is rebuilt as the last layer minus the one before. From
      // {0}, {0,1} it is {1}, the states whose successors have not been explored yet.
      frontier.reset(bdd_and(dd, reached.get(), before.get()));
    }
  }

  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "\ncomputing reachable state space\n");
  int steps_done = 0;
  // A negative max_steps means no step bound, since it is not decremented and so does not get to
  // 0. The time is tested between steps, so one long image can overrun it; max_seconds of 0 allows
  // no step, and -1 lifts the bound.
  while (bdd_isnot_false(dd, frontier.get()) && max_steps != 0 &&
         (max_seconds == -1 || util_cpu_time() - start < static_cast<long>(max_seconds) * 1000)) {
    const bool verbose = opt_verbose_level_gt(opts, 2);
    if (verbose) {
      Logger_log(logger, "  iteration %d: BDD size = %d, frontier size = %d, states = %g\n",
                 static_cast<int>(layers.list.size()), bdd_size(dd, reached.get()), bdd_size(dd, frontier.get()),
                 BddEnc_count_states_of_bdd(self->enc, reached.get()));
    }
    BddHold image(dd, BddFsm_get_forward_image(self, frontier.get()));
    // Must be taken before reached grows: it is the old set's complement that leaves just the new
    // states in the frontier.
    BddHold previous(dd, bdd_not(dd, reached.get()));
    reached.reset(bdd_or(dd, reached.get(), image.get()));
    if (verbose) Logger_log(logger, "  forward step done, size = %d\n", bdd_size(dd, reached.get()));
    frontier.reset(bdd_and(dd, reached.get(), previous.get()));
    if (verbose) Logger_log(logger, "  new frontier computed, size = %d\n", bdd_size(dd, frontier.get()));
    layers.list.push_back(bdd_dup(reached.get()));
    ++steps_done;
    if (max_steps > 0) --max_steps;
  }

  // Decided by the frontier and not by what ended the loop, so a search whose last permitted step
  // finds nothing new is still complete.
  const bool fixpoint = bdd_is_false(dd, frontier.get());
  // At the fixpoint the layer of the last step repeats the one before it.
  if (fixpoint && steps_done > 0) {
    // In the chain example the third step yields {0,1,2} again; dropping it leaves three layers,
    // one for each distance 0, 1 and 2. With no step done there is no repeat to drop.
    bdd_free(dd, layers.list.back());
    layers.list.pop_back();
  }
  std::vector<bdd_ptr> taken;
  // Emptying the guarded list hands its references to the cache; otherwise the destructor of
  // layers would free what the cache now holds.
  taken.swap(layers.list);
  BddFsmCache_set_layers(cache, std::move(taken), fixpoint);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "done\n");
  return fixpoint;
}

// The states at exactly this distance: the layer minus the previous one, so {0,1,2} minus {0,1}
// gives {2}. The distance must be between 0 and the number of layers minus 1; callers check this.
// The result is a new reference.
bdd_ptr ring_at(BddFsm_ptr self, int distance)
{
  const std::vector<bdd_ptr> &layers = self->cache->reachable.layers;
  if (distance == 0) return bdd_dup(layers[0]);
  BddHold before(self->dd, bdd_not(self->dd, layers[static_cast<size_t>(distance) - 1]));
  return bdd_and(self->dd, layers[static_cast<size_t>(distance)], before.get());
}

// Whether other brings current-state (or frozen) variables on which none
// of this machine's reachable layers depends.
bool brings_unconstrained_state_vars(BddFsm_ptr self, const BddFsm_ptr other)
{
  // Collects the variables of the other machine's initial states, state constraints and relation
  // as cubes, and subtracts those found in the layers. With layers over x and another machine over
  // x and y, y remains and the answer is true.
  DDMgr_ptr dd = self->dd;
  BddHold other_vars(dd, bdd_support(dd, other->init));
  BddHold s(dd, bdd_support(dd, other->invar_states));
  other_vars.reset(bdd_cube_union(dd, other_vars.get(), s.get()));
  ClusterList_ptr clusters = BddTrans_get_clusterlist(other->trans);
  BddHold trans_vars(dd, nullptr);
  // The cluster list has no holder of its own, so it is destroyed on both the throwing and the
  // normal path.
  try {
    trans_vars.reset(ClusterList_get_clusters_cube(clusters));
  }
  catch (...) {
    ClusterList_destroy(clusters);
    throw;
  }
  ClusterList_destroy(clusters);
  other_vars.reset(bdd_cube_union(dd, other_vars.get(), trans_vars.get()));
  // Next-state variables stand for their current-state ones.
  BddHold current(dd, to_current(self, other_vars.get()));
  BddHold state_cube(dd, BddEnc_get_state_frozen_vars_cube(self->enc));
  // The intersection removes input variables, which the relation's cube may contain and which say
  // nothing about layers of states.
  BddHold other_state(dd, bdd_cube_intersection(dd, current.get(), state_cube.get()));

  // TRUE is the empty cube, the neutral start for the unions; likewise a difference equal to TRUE
  // below means that no variable is left over.
  BddHold layer_vars(dd, bdd_true(dd));
  for (bdd_ptr l : self->cache->reachable.layers) {
    BddHold supp(dd, bdd_support(dd, l));
    layer_vars.reset(bdd_cube_union(dd, layer_vars.get(), supp.get()));
  }
  BddHold fresh(dd, bdd_cube_diff(dd, other_state.get(), layer_vars.get()));
  return !bdd_is_true(dd, fresh.get());
}

}  // namespace

// ---- Creation, copies, release -------------------------------------------

BddFsm_ptr BddFsm_create(BddEnc_ptr encoding, bdd_ptr init, bdd_ptr invar_states, bdd_ptr invar_inputs,
                         BddTrans_ptr trans, JusticeList_ptr justice, CompassionList_ptr compassion)
{
  // The three BDDs are duplicated, so the caller keeps its own references. The relation and the
  // two fairness lists are taken over as they are and released by BddFsm_destroy, so the caller
  // must not destroy them. The encoding is borrowed.
  BddFsm_ptr self = new BddFsm();
  self->dd = BddEnc_get_dd_manager(encoding);
  self->symb_table = BaseEnc_get_symb_table(BASE_ENC(encoding));
  self->enc = encoding;
  self->init = bdd_dup(init);
  self->invar_states = bdd_dup(invar_states);
  self->invar_inputs = bdd_dup(invar_inputs);
  self->trans = trans;
  self->justice = justice;
  self->compassion = compassion;
  self->cache = BddFsmCache_create(self->dd);
  // An empty set of initial or legal states is a warning, not a failure: the machine is still
  // returned, and its reachable set comes out empty.
  if (bdd_is_false(self->dd, init)) ErrorMgr_warning_fsm_init_empty(errors_of(self));
  if (bdd_is_false(self->dd, invar_states)) ErrorMgr_warning_fsm_invar_empty(errors_of(self));
  return self;
}

BddFsm_ptr BddFsm_copy(const BddFsm_ptr self)
{
  BddFsm_ptr copy = new BddFsm();
  copy->dd = self->dd;
  copy->symb_table = self->symb_table;
  copy->enc = self->enc;
  copy->init = bdd_dup(self->init);
  copy->invar_states = bdd_dup(self->invar_states);
  copy->invar_inputs = bdd_dup(self->invar_inputs);
  // The relation and fairness lists are copied in depth because a product changes them in place.
  copy->trans = BddTrans_copy(self->trans);
  copy->justice = FairnessList_copy(self->justice);
  copy->compassion = FairnessList_copy(self->compassion);
  // The cache is shared, so what one copy computes, such as the reachable layers, serves the
  // others. This holds as long as the copies describe the same machine; an operation that changes
  // one must first give it a cache of its own.
  copy->cache = BddFsmCache_share(self->cache);
  return copy;
}

void BddFsm_destroy(BddFsm_ptr self)
{
  // The BDDs go back to the manager before the structure that holds its pointer is deleted. The
  // cache loses one user here; other copies may still be using it.
  bdd_free(self->dd, self->init);
  bdd_free(self->dd, self->invar_states);
  bdd_free(self->dd, self->invar_inputs);
  BddTrans_destroy(self->trans);
  FairnessList_destroy(self->justice);
  FairnessList_destroy(self->compassion);
  BddFsmCache_release(self->cache);
  delete self;
}

void BddFsm_copy_cache(BddFsm_ptr self, const BddFsm_ptr other, bool keep_family)
{
  // The new cache is obtained before the old one is released. If both machines already share one,
  // releasing first could drop the cache that is about to be taken.
  BddFsmCache_ptr taken = keep_family ? BddFsmCache_share(other->cache) : BddFsmCache_hard_copy(other->cache);
  BddFsmCache_release(self->cache);
  self->cache = taken;
}

// ---- Accessors -------------------------------------------------------------

bdd_ptr BddFsm_get_init(const BddFsm_ptr self) { return bdd_dup(self->init); }
// The BDD accessors return a new reference that the caller must free.
bdd_ptr BddFsm_get_state_constraints(const BddFsm_ptr self) { return bdd_dup(self->invar_states); }
bdd_ptr BddFsm_get_input_constraints(const BddFsm_ptr self) { return bdd_dup(self->invar_inputs); }
// Unlike the BDDs above, the relation and the fairness lists are handed out without a copy and
// still belong to the machine; destroying them would break BddFsm_destroy.
BddTrans_ptr BddFsm_get_trans(const BddFsm_ptr self) { return self->trans; }
JusticeList_ptr BddFsm_get_justice(const BddFsm_ptr self) { return self->justice; }
CompassionList_ptr BddFsm_get_compassion(const BddFsm_ptr self) { return self->compassion; }
BddEnc_ptr BddFsm_get_bdd_encoding(const BddFsm_ptr self) { return self->enc; }
DDMgr_ptr BddFsm_get_dd_manager(const BddFsm_ptr self) { return self->dd; }

// ---- Images ----------------------------------------------------------------

bdd_ptr BddFsm_get_forward_image(const BddFsm_ptr self, bdd_ptr states)
{
  BddHold t(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_forward_image(self, states, t.get());
}

bdd_ptr BddFsm_get_constrained_forward_image(const BddFsm_ptr self, bdd_ptr states, bdd_ptr constraints)
{
  DDMgr_ptr dd = self->dd;
  // The constraints restrict the source of the step: only legal states, with legal inputs, that
  // also satisfy the caller's constraints take part.
  BddHold from(dd, conj3(dd, states, self->invar_states, self->invar_inputs));
  from.reset(bdd_and(dd, from.get(), constraints));
  BddHold image(dd, BddTrans_get_forward_image_state(self->trans, from.get()));
  BddHold current(dd, to_current(self, image.get()));
  // The relation alone may lead to states that break the state constraints, so the successors are
  // filtered after being renamed to current-state variables.
  return bdd_and(dd, current.get(), self->invar_states);
}

bdd_ptr BddFsm_get_sins_constrained_forward_image(const BddFsm_ptr self, bdd_ptr states_inputs,
                                                  bdd_ptr constraints)
{
  // No separate computation is needed: the set is conjoined with the constraints before inputs are
  // quantified, so a set of state-input pairs limits the inputs too.
  return BddFsm_get_constrained_forward_image(self, states_inputs, constraints);
}

bdd_ptr BddFsm_get_forward_image_states_inputs(const BddFsm_ptr self, bdd_ptr states)
{
  BddHold t(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_forward_image_states_inputs(self, states, t.get());
}

bdd_ptr BddFsm_get_constrained_forward_image_states_inputs(const BddFsm_ptr self, bdd_ptr states,
                                                           bdd_ptr constraints)
{
  // The image holds states alone; the conjunction below pairs each successor with every input the
  // input constraints allow. The caller's constraints act on the source, not on these pairs.
  BddHold image(self->dd, BddFsm_get_constrained_forward_image(self, states, constraints));
  return conj3(self->dd, image.get(), self->invar_states, self->invar_inputs);
}

bdd_ptr BddFsm_get_backward_image(const BddFsm_ptr self, bdd_ptr states)
{
  BddHold t(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_backward_image(self, states, t.get());
}

bdd_ptr BddFsm_get_constrained_backward_image(const BddFsm_ptr self, bdd_ptr states, bdd_ptr constraints)
{
  DDMgr_ptr dd = self->dd;
  // Illegal targets are removed before the renaming, while the set and the state constraints are
  // over the same variables.
  BddHold to(dd, bdd_and(dd, states, self->invar_states));
  BddHold next(dd, to_next(self, to.get()));
  // The input constraints and the caller's constraints are not renamed: they speak of the state
  // and input the step leaves from, whereas the target is over next-state variables.
  next.reset(conj3(dd, next.get(), self->invar_inputs, constraints));
  BddHold image(dd, BddTrans_get_backward_image_state(self->trans, next.get()));
  return bdd_and(dd, image.get(), self->invar_states);
}

bdd_ptr BddFsm_get_weak_backward_image(const BddFsm_ptr self, bdd_ptr states)
{
  // Keeps the inputs: the result is the legal state-input pairs with at least one legal successor
  // in the set.
  DDMgr_ptr dd = self->dd;
  BddHold to(dd, bdd_and(dd, states, self->invar_states));
  BddHold next(dd, to_next(self, to.get()));
  next.reset(bdd_and(dd, next.get(), self->invar_inputs));
  BddHold image(dd, BddTrans_get_backward_image_state_input(self->trans, next.get()));
  return bdd_and(dd, image.get(), self->invar_states);
}

bdd_ptr BddFsm_get_strong_backward_image(const BddFsm_ptr self, bdd_ptr states)
{
  DDMgr_ptr dd = self->dd;
  // A pair qualifies if no legal successor falls outside the set. With successors a and b and the
  // set {a}, b lies outside, so the pair is in the weak image of the complement and is excluded.
  BddHold outside(dd, bdd_not(dd, states));
  BddHold weak(dd, BddFsm_get_weak_backward_image(self, outside.get()));
  BddHold none_outside(dd, bdd_not(dd, weak.get()));
  // A pair with no successor at all would pass the test vacuously; the conjunction with the legal
  // pairs removes it.
  BddHold legal(dd, BddFsm_get_legal_state_input(self));
  return bdd_and(dd, none_outside.get(), legal.get());
}

bdd_ptr BddFsm_get_k_backward_image(const BddFsm_ptr self, bdd_ptr states, int k)
{
  DDMgr_ptr dd = self->dd;
  BddHold to(dd, bdd_and(dd, states, self->invar_states));
  // The mask is applied while the set is still over current-state variables, so it has to come
  // before the renaming.
  to.reset(BddEnc_apply_state_frozen_vars_mask_bdd(self->enc, to.get()));
  BddHold next(dd, to_next(self, to.get()));
  BddHold image(dd, BddTrans_get_k_backward_image_state_input(self->trans, next.get(), k));
  return conj3(dd, image.get(), self->invar_inputs, self->invar_states);
}

bdd_ptr BddFsm_states_to_states_get_inputs(const BddFsm_ptr self, bdd_ptr cur_states, bdd_ptr next_states)
{
  DDMgr_ptr dd = self->dd;
  BddHold weak(dd, BddFsm_get_weak_backward_image(self, next_states));
  // An input is kept if it works from at least one of the current states, not necessarily from
  // all. If s1 reaches the target by i1 and s2 by i2, both i1 and i2 are returned.
  weak.reset(bdd_and(dd, weak.get(), cur_states));
  BddHold cube(dd, BddEnc_get_state_frozen_vars_cube(self->enc));
  return bdd_forsome(dd, weak.get(), cube.get());
}

bdd_ptr BddFsm_states_inputs_to_states(const BddFsm_ptr self, bdd_ptr si)
{
  BddHold cube(self->dd, BddEnc_get_input_vars_cube(self->enc));
  return bdd_forsome(self->dd, si, cube.get());
}

bdd_ptr BddFsm_states_inputs_to_inputs(const BddFsm_ptr self, bdd_ptr si)
{
  // Frozen variables are quantified together with the state ones, so the result depends on inputs
  // alone.
  BddHold cube(self->dd, BddEnc_get_state_frozen_vars_cube(self->enc));
  return bdd_forsome(self->dd, si, cube.get());
}

bdd_ptr BddFsm_get_monolithic_trans_bdd(BddFsm_ptr self)
{
  return cached(&self->cache->monolithic_trans, [self] { return BddTrans_get_monolithic_bdd(self->trans); });
}

// ---- Totality and deadlocks -----------------------------------------------

bdd_ptr BddFsm_get_not_successor_states(BddFsm_ptr self)
{
  return cached(&self->cache->not_successor_states, [self] {
    BddHold t(self->dd, bdd_true(self->dd));
    // TRUE as target becomes the set of legal states inside the backward image, so this gives the
    // states with some legal step to a legal state.
    BddHold with_successor(self->dd, BddFsm_get_backward_image(self, t.get()));
    BddHold without(self->dd, bdd_not(self->dd, with_successor.get()));
    // The complement also contains states that break the state constraints; they are not part of
    // the machine and are cut away.
    return bdd_and(self->dd, self->invar_states, without.get());
  });
}

bool BddFsm_is_total(BddFsm_ptr self)
{
  // Judges all legal states, reachable or not. A machine can therefore fail this and still be
  // deadlock free, when its states without successor are unreachable.
  BddHold ns(self->dd, BddFsm_get_not_successor_states(self));
  return bdd_is_false(self->dd, ns.get());
}

bdd_ptr BddFsm_get_deadlock_states(BddFsm_ptr self)
{
  return cached(&self->cache->deadlock_states, [self] {
    // The first call may run the whole reachability search, unless a reachable set is already
    // stored in the cache.
    BddHold reachable(self->dd, BddFsm_get_reachable_states(self));
    BddHold ns(self->dd, BddFsm_get_not_successor_states(self));
    return bdd_and(self->dd, reachable.get(), ns.get());
  });
}

bool BddFsm_is_deadlock_free(BddFsm_ptr self)
{
  BddHold d(self->dd, BddFsm_get_deadlock_states(self));
  return bdd_is_false(self->dd, d.get());
}

bdd_ptr BddFsm_get_legal_state_input(BddFsm_ptr self)
{
  return cached(&self->cache->legal_state_input, [self] {
    BddHold t(self->dd, bdd_true(self->dd));
    // The weak image of TRUE: legal pairs from which some legal state can be reached in one step.
    return BddFsm_get_weak_backward_image(self, t.get());
  });
}

// ---- Reachable states ------------------------------------------------------

bool BddFsm_compute_reachable(BddFsm_ptr self, int max_steps, int max_seconds, int *diameter)
{
  // A bounded call that returns false leaves its layers in the cache, and the next call goes on
  // from there. The diameter is written in that case too and then covers just the layers found so
  // far.
  const bool done = expand_reachable(self, max_steps, max_seconds);
  if (diameter != nullptr) *diameter = self->cache->reachable.diameter;
  return done;
}

bdd_ptr BddFsm_get_reachable_states(BddFsm_ptr self)
{
  // A set stored apart from the layers takes precedence and avoids the search, even when the
  // layers are incomplete.
  if (self->cache->reachable.reachable_states != nullptr) return bdd_dup(self->cache->reachable.reachable_states);
  expand_reachable(self, -1, -1);
  const std::vector<bdd_ptr> &layers = self->cache->reachable.layers;
  // Layers are cumulative, so the last one is the whole reachable set; no layers means that no
  // initial state is legal.
  return layers.empty() ? bdd_false(self->dd) : bdd_dup(layers.back());
}

int BddFsm_get_diameter(BddFsm_ptr self)
{
  expand_reachable(self, -1, -1);
  return self->cache->reachable.diameter;
}

bdd_ptr BddFsm_get_reachable_states_at_distance(BddFsm_ptr self, int distance)
{
  expand_reachable(self, -1, -1);
  // Valid distances run from 0 to the diameter minus 1; others give the empty set instead of an
  // error.
  if (distance < 0 || distance >= self->cache->reachable.diameter) return bdd_false(self->dd);
  return ring_at(self, distance);
}

int BddFsm_get_minimum_distance_of_states(BddFsm_ptr self, bdd_ptr states)
{
  expand_reachable(self, -1, -1);
  BddHold target(self->dd, bdd_and(self->dd, states, self->invar_states));
  // Layers grow: the first layer that meets the set holds the first ring
  // that does.
  const std::vector<bdd_ptr> &layers = self->cache->reachable.layers;
  for (size_t d = 0; d < layers.size(); ++d)
    if (bdd_intersected(self->dd, layers[d], target.get())) return static_cast<int>(d);
  // Reached when the set is empty or holds no reachable state.
  return -1;
}

int BddFsm_get_distance_of_states(BddFsm_ptr self, bdd_ptr states)
{
  expand_reachable(self, -1, -1);
  // All the states must lie in one ring. In the chain example {1,2} gives -1 here but 1 as minimum
  // distance. An empty set is contained in the first ring, so it gives 0 if there is a layer,
  // where the minimum distance gives -1.
  BddHold target(self->dd, bdd_and(self->dd, states, self->invar_states));
  const int n = self->cache->reachable.diameter;
  for (int d = 0; d < n; ++d) {
    BddHold ring(self->dd, ring_at(self, d));
    if (bdd_entailed(self->dd, target.get(), ring.get())) return d;
  }
  return -1;
}

// True after a search that reached its fixpoint. It is independent of the next test, which asks
// for a set stored apart from the layers.
bool BddFsm_reachable_states_computed(BddFsm_ptr self) { return self->cache->reachable.computed; }

bool BddFsm_has_cached_reachable_states(const BddFsm_ptr self)
{
  return self->cache->reachable.reachable_states != nullptr;
}

void BddFsm_set_reachable_states(BddFsm_ptr self, bdd_ptr reachable)
{
  bdd_ptr *slot = &self->cache->reachable.reachable_states;
  // Duplicated before the old value is freed, so passing the BDD already stored does not lose its
  // last reference. The layers are left as they are, and copies sharing the cache see the new set.
  bdd_ptr copy = bdd_dup(reachable);
  if (*slot != nullptr) bdd_free(self->dd, *slot);
  *slot = copy;
}

bool BddFsm_get_cached_reachable_states(const BddFsm_ptr self, bdd_ptr **layers, int *size)
{
  // The pointer given out is into the cache's own vector: the caller must not free it or the
  // layers, and it stops being valid when the layers are replaced. A false result can still come
  // with the layers of a bounded search.
  std::vector<bdd_ptr> &l = self->cache->reachable.layers;
  if (layers != nullptr) *layers = l.empty() ? nullptr : l.data();
  if (size != nullptr) *size = static_cast<int>(l.size());
  return self->cache->reachable.computed;
}

void BddFsm_update_cached_reachable_states(BddFsm_ptr self, node_ptr layers, int size, bool complete)
{
  // Consumes the list: its nodes are freed, and its BDD references pass to the cache or, beyond
  // size, are released. The caller must not use either afterwards.
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(self), ENV_NODE_MGR));
  std::vector<bdd_ptr> taken;
  node_ptr iter = layers;
  while (iter != nullptr) {
    // Read before the node is freed below.
    node_ptr next = cdr(iter);
    bdd_ptr layer = reinterpret_cast<bdd_ptr>(car(iter));
    if (static_cast<int>(taken.size()) < size) taken.push_back(layer);
    else bdd_free(self->dd, layer);
    NodeMgr_free_node(nodes, iter);
    iter = next;
  }
  // The list holds the last layer first.
  std::vector<bdd_ptr> in_order(taken.rbegin(), taken.rend());
  // The search and the rings expect growing layers, so a list L2, L1, L0 is stored as L0, L1, L2.
  BddFsmCache_set_layers(self->cache, std::move(in_order), complete);
}

void BddFsm_copy_reachable_states(BddFsm_ptr self, BddFsm_ptr other, bool keep_family, bool force_calculation)
{
  // The search runs on the other machine and fills its cache, so that machine's copies profit as
  // well.
  if (force_calculation && !other->cache->reachable.computed) expand_reachable(other, -1, -1);
  // Without keep_family the copies of this machine must not see the new layers, so it leaves the
  // shared cache first. If it is the sole user, there is nobody to protect and the copy is spared.
  // With keep_family the whole family receives them.
  if (!keep_family && *self->cache->family_counter > 1) {
    BddFsmCache_ptr own = BddFsmCache_hard_copy(self->cache);
    BddFsmCache_release(self->cache);
    self->cache = own;
  }
  BddFsmCache_copy_reachables(self->cache, other->cache);
}

// ---- Product -----------------------------------------------------------------

namespace {

// threshold < 0: the relations' clusters appended.
void synchronous_product(BddFsm_ptr self, const BddFsm_ptr other, int threshold)
{
  DDMgr_ptr dd = self->dd;
  // Without layers there is nothing that could become invalid, so the support computation is
  // skipped.
  const bool unconstrained = !self->cache->reachable.layers.empty() && brings_unconstrained_state_vars(self, other);

  BddHold init(dd, bdd_and(dd, self->init, other->init));
  BddHold states(dd, bdd_and(dd, self->invar_states, other->invar_states));
  // Both machines' input constraints hold in the product.
  BddHold inputs(dd, bdd_and(dd, self->invar_inputs, other->invar_inputs));
  // From here on this machine differs from its copies. They keep the shared cache, while the
  // product goes on with its own.
  BddFsmCache_ptr own = BddFsmCache_hard_copy(self->cache);
  if (threshold < 0) BddTrans_apply_synchronous_product(self->trans, other->trans);
  else BddTrans_apply_synchronous_product_joined(self->trans, other->trans, threshold);
  JusticeList_apply_synchronous_product(self->justice, other->justice);
  CompassionList_apply_synchronous_product(self->compassion, other->compassion);

  bdd_free(dd, self->init);
  // The new BDD was built from the old one before that was freed; take passes its reference to the
  // machine, so the holder no longer releases it.
  self->init = init.take();
  bdd_free(dd, self->invar_states);
  self->invar_states = states.take();
  bdd_free(dd, self->invar_inputs);
  self->invar_inputs = inputs.take();

  BddFsmCache_release(self->cache);
  self->cache = own;
  // Values derived from the old relation and constraints do not describe the product.
  BddFsmCache_forget_derived(own);
  // The layers of this machine say nothing of the other's new state
  // variables: as layers of the product they would hold unreachable
  // states, and a search resumed from them would never drop those. The
  // product computes its own.
  if (unconstrained) {
    BddFsmCache_set_layers(own, {}, false);
    // A diameter below 1 makes expand_reachable start again from the product's initial states
    // instead of resuming.
    own->reachable.diameter = -1;
    // Clearing the layers is not enough: BddFsm_get_reachable_states returns this set before it
    // looks at them.
    if (own->reachable.reachable_states != nullptr) {
      bdd_free(dd, own->reachable.reachable_states);
      own->reachable.reachable_states = nullptr;
    }
  }
}

}  // namespace

void BddFsm_apply_synchronous_product_custom_varsets(BddFsm_ptr self, const BddFsm_ptr other,
                                                     bdd_ptr state_vars_cube, bdd_ptr input_vars_cube,
                                                     bdd_ptr next_state_vars_cube)
{
  (void)state_vars_cube;
  (void)input_vars_cube;
  (void)next_state_vars_cube;
  // The negative threshold selects the form that appends the other relation's clusters.
  synchronous_product(self, other, -1);
}

void BddFsm_apply_synchronous_product_joined(BddFsm_ptr self, const BddFsm_ptr other, int threshold)
{
  // Negative values are raised to 0, since a negative one would select appending instead of
  // joining: -5 becomes 0.
  synchronous_product(self, other, threshold < 0 ? 0 : threshold);
}

void BddFsm_apply_synchronous_product(BddFsm_ptr self, const BddFsm_ptr other)
{
  BddHold s(self->dd, BddEnc_get_state_vars_cube(self->enc));
  BddHold i(self->dd, BddEnc_get_input_vars_cube(self->enc));
  BddHold n(self->dd, BddEnc_get_next_state_vars_cube(self->enc));
  BddFsm_apply_synchronous_product_custom_varsets(self, other, s.get(), i.get(), n.get());
}
