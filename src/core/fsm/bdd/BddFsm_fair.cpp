// Fair states of a BDD machine: the greatest fixpoint of Emerson and Lei
// ("Efficient model checking in fragments of the propositional
// mu-calculus", LICS 1986) over states-inputs, backward for the fair sets
// and forward for the reverse fair sets, within the domain of pairs that
// have a transition (restricted to the reachable states when
// use_reachable_states is set).
#include "core/utils/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/BddFsm_private.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/Logger.h"

namespace {

OptsHandler_ptr opts_of(const BddFsm_ptr self)
{
  return OPTS_HANDLER(TamrixEnv_get_value(DDMgr_get_environment(self->dd), ENV_OPTS_HANDLER));
}

Logger_ptr logger_of(const BddFsm_ptr self)
{
  return LOGGER(TamrixEnv_get_value(DDMgr_get_environment(self->dd), ENV_LOGGER));
}

// The reachable states, or TRUE without use_reachable_states.
bdd_ptr domain_states(BddFsm_ptr self, bool use_reachable)
{
  return use_reachable ? BddFsm_get_reachable_states(self) : bdd_true(self->dd);
}

// EXY(X): backward, the pairs with a transition into a state of X; forward,
// the successors of X with every allowed input.
bdd_ptr exy(BddFsm_ptr self, bdd_ptr states_inputs, bool forward, bdd_ptr reachable)
{
  DDMgr_ptr dd = self->dd;
  BddHold r(dd, nullptr);
  if (forward) {
    r.reset(BddFsm_get_forward_image_states_inputs(self, states_inputs));
  }
  else {
    BddHold states(dd, BddFsm_states_inputs_to_states(self, states_inputs));
    r.reset(BddFsm_get_weak_backward_image(self, states.get()));
  }
  if (reachable != nullptr) r.reset(bdd_and(dd, r.get(), reachable));
  return r.take();
}

bdd_ptr fair_or_revfair_states_inputs(BddFsm_ptr self, bool forward)
{
  DDMgr_ptr dd = self->dd;
  OptsHandler_ptr opts = opts_of(self);
  Logger_ptr logger = logger_of(self);
  const bool use_reachable = opt_use_reachable_states(opts);
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(logger, forward ? "Computing the set of reverse fair <state>x<input> pairs\n"
                               : "Computing the set of fair <state>x<input> pairs\n");
  }
  BddHold reachable(dd, use_reachable ? BddFsm_get_reachable_states(self) : nullptr);
  BddHold domain(dd, BddFsm_get_states_inputs_constraints(self, forward));

  BddHold z(dd, bdd_true(dd));
  BddHold old(dd, bdd_false(dd));
  int outer = 0;
  while (z.get() != old.get()) {
    const bool verbose = opt_verbose_level_gt(opts, 5);
    if (verbose) {
      Logger_log(logger, "  size of res%d = %g <states>x<input>, %d BDD nodes\n", outer,
                 BddEnc_count_states_inputs_of_bdd(self->enc, z.get()), bdd_size(dd, z.get()));
    }
    old.reset(bdd_dup(z.get()));
    BddHold conj(dd, bdd_dup(z.get()));
    for (FairnessListIterator_ptr it = FairnessList_begin(self->justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      BddHold p(dd, JusticeList_get_p(self->justice, it));
      // The least fixpoint grows inside the domain: the pairs of C that
      // reach Z & p.
      BddHold y(dd, bdd_and(dd, z.get(), p.get()));
      if (reachable.get() != nullptr) y.reset(bdd_and(dd, y.get(), reachable.get()));
      BddHold frontier(dd, bdd_dup(y.get()));
      int inner = 0;
      while (bdd_isnot_false(dd, frontier.get())) {
        if (verbose) {
          Logger_log(logger, "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", inner,
                     BddEnc_count_states_inputs_of_bdd(self->enc, y.get()), bdd_size(dd, y.get()));
        }
        BddHold step(dd, exy(self, frontier.get(), forward, reachable.get()));
        step.reset(bdd_and(dd, step.get(), domain.get()));
        BddHold not_y(dd, bdd_not(dd, y.get()));
        frontier.reset(bdd_and(dd, step.get(), not_y.get()));
        y.reset(bdd_or(dd, y.get(), frontier.get()));
        ++inner;
      }
      conj.reset(bdd_and(dd, conj.get(), y.get()));
    }
    BddHold step(dd, exy(self, conj.get(), forward, reachable.get()));
    z.reset(bdd_and(dd, z.get(), step.get()));
    z.reset(bdd_and(dd, z.get(), domain.get()));
    ++outer;
  }
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "done\n");
  return z.take();
}

// Without justice sets the backward fixpoint keeps the pairs of C with a
// transition into the states of the fixpoint, so its states are the
// greatest S with S <= EX(S) (within the reachable states): the states
// with an infinite path. Iterating over states with the inputs quantified
// inside the image keeps the BDDs far smaller than the pairs would. The
// per-iteration report of the pairs fixpoint is only made by that one.
bool states_fixpoint_applies(BddFsm_ptr self)
{
  return FairnessList_is_empty(FAIRNESS_LIST(self->justice)) && !opt_verbose_level_gt(opts_of(self), 5);
}

bdd_ptr infinite_path_states(BddFsm_ptr self)
{
  DDMgr_ptr dd = self->dd;
  OptsHandler_ptr opts = opts_of(self);
  Logger_ptr logger = logger_of(self);
  const bool use_reachable = opt_use_reachable_states(opts);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Computing the set of fair <state>x<input> pairs\n");
  BddHold z(dd, domain_states(self, use_reachable));
  BddHold old(dd, bdd_false(dd));
  if (use_reachable && BddFsm_reachable_states_computed(self)) {
    // The successors of reachable states are reachable: the first step
    // needs only the states with some successor, whose image is cheap.
    old.reset(bdd_dup(z.get()));
    BddHold any(dd, bdd_true(dd));
    z.reset(BddFsm_get_constrained_backward_image(self, any.get(), z.get()));
  }
  while (z.get() != old.get()) {
    old.reset(bdd_dup(z.get()));
    // Z & EX(Z): Z as the constraint on the source states keeps every
    // product of the image inside Z.
    z.reset(BddFsm_get_constrained_backward_image(self, z.get(), z.get()));
  }
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "done\n");
  return z.take();
}

bdd_ptr cached(bdd_ptr *slot, BddFsm_ptr self, bool forward)
{
  if (*slot == nullptr) {
    if (!forward && states_fixpoint_applies(self)) {
      // The pairs of those states with a transition into them.
      BddHold fair(self->dd, BddFsm_get_fair_states(self));
      BddHold pairs(self->dd, BddFsm_get_weak_backward_image(self, fair.get()));
      *slot = bdd_and(self->dd, pairs.get(), fair.get());
    }
    else {
      *slot = fair_or_revfair_states_inputs(self, forward);
    }
  }
  return bdd_dup(*slot);
}

}  // namespace

bdd_ptr BddFsm_get_states_inputs_constraints(BddFsm_ptr self, bool forward)
{
  DDMgr_ptr dd = self->dd;
  const bool use_reachable = opt_use_reachable_states(opts_of(self));
  BddHold r(dd, domain_states(self, use_reachable));
  BddHold c(dd, forward ? BddFsm_get_forward_image_states_inputs(self, r.get())
                        : BddTrans_get_backward_image_state_input(self->trans, r.get()));
  if (use_reachable) c.reset(bdd_and(dd, c.get(), r.get()));
  return c.take();
}

bdd_ptr BddFsm_get_fair_states_inputs(BddFsm_ptr self) { return cached(&self->cache->fair_states_inputs, self, false); }

bdd_ptr BddFsm_get_revfair_states_inputs(BddFsm_ptr self)
{
  return cached(&self->cache->revfair_states_inputs, self, true);
}

bdd_ptr BddFsm_get_fair_states(BddFsm_ptr self)
{
  if (self->cache->fair_states == nullptr && states_fixpoint_applies(self)) {
    self->cache->fair_states = infinite_path_states(self);
  }
  if (self->cache->fair_states == nullptr) {
    BddHold si(self->dd, BddFsm_get_fair_states_inputs(self));
    self->cache->fair_states = BddFsm_states_inputs_to_states(self, si.get());
  }
  return bdd_dup(self->cache->fair_states);
}

bdd_ptr BddFsm_get_revfair_states(BddFsm_ptr self)
{
  if (self->cache->revfair_states == nullptr) {
    BddHold si(self->dd, BddFsm_get_revfair_states_inputs(self));
    self->cache->revfair_states = BddFsm_states_inputs_to_states(self, si.get());
  }
  return bdd_dup(self->cache->revfair_states);
}

bool BddFsm_is_fair_states(BddFsm_ptr self, bdd_ptr states)
{
  BddHold fair(self->dd, BddFsm_get_fair_states(self));
  return bdd_entailed(self->dd, states, fair.get()) != 0;
}
