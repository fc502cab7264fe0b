// The cache of derived sets of a family of BDD machines, shared by
// reference counting.
#include "core/fsm/bdd/BddFsm_private.h"

namespace {

// A null slot means "not yet derived", so a copy keeps it null and derives the set itself on first
// request.
bdd_ptr dup_or_null(bdd_ptr f) { return f != nullptr ? bdd_dup(f) : nullptr; }

// Resetting the slot to null allows a second release and makes the getters, which test for null,
// derive the set again.
void release(DDMgr_ptr dd, bdd_ptr *f)
{
  if (*f != nullptr) bdd_free(dd, *f);
  *f = nullptr;
}

// The computed flag and the diameter keep their old values here, so a caller that goes on using
// the cache must set both.
void release_reachables(BddFsmCache_ptr self)
{
  for (bdd_ptr l : self->reachable.layers) bdd_free(self->dd, l);
  self->reachable.layers.clear();
  release(self->dd, &self->reachable.reachable_states);
}

}  // namespace

BddFsmCache_ptr BddFsmCache_create(DDMgr_ptr dd)
{
  BddFsmCache_ptr self = new BddFsmCache();
  self->family_counter = new int(1);
  self->dd = dd;
  self->fair_states = nullptr;
  self->fair_states_inputs = nullptr;
  self->revfair_states = nullptr;
  self->revfair_states_inputs = nullptr;
  self->reachable.computed = false;
  self->reachable.diameter = -1;
  self->reachable.reachable_states = nullptr;
  self->not_successor_states = nullptr;
  self->deadlock_states = nullptr;
  self->legal_state_input = nullptr;
  self->monolithic_trans = nullptr;
  return self;
}

// Hands back the same object, so each share needs its own release: create gives 1, a share 2, the
// first release 1, the second 0, which frees.
BddFsmCache_ptr BddFsmCache_share(BddFsmCache_ptr self)
{
  *self->family_counter += 1;
  return self;
}

// The copy starts its own family with a count of 1, and later changes to either cache leave the
// other alone.
BddFsmCache_ptr BddFsmCache_hard_copy(const BddFsmCache_ptr self)
{
  BddFsmCache_ptr copy = BddFsmCache_create(self->dd);
  copy->fair_states = dup_or_null(self->fair_states);
  copy->fair_states_inputs = dup_or_null(self->fair_states_inputs);
  copy->revfair_states = dup_or_null(self->revfair_states);
  copy->revfair_states_inputs = dup_or_null(self->revfair_states_inputs);
  copy->not_successor_states = dup_or_null(self->not_successor_states);
  copy->deadlock_states = dup_or_null(self->deadlock_states);
  copy->legal_state_input = dup_or_null(self->legal_state_input);
  copy->monolithic_trans = dup_or_null(self->monolithic_trans);
  BddFsmCache_copy_reachables(copy, self);
  return copy;
}

void BddFsmCache_release(BddFsmCache_ptr self)
{
  *self->family_counter -= 1;
  if (*self->family_counter > 0) return;
  BddFsmCache_forget_derived(self);
  release_reachables(self);
  delete self->family_counter;
  delete self;
}

void BddFsmCache_copy_reachables(BddFsmCache_ptr self, const BddFsmCache_ptr other)
{
  // Without this test a self-copy would free its layers and then copy from an empty list.
  if (self == other) return;
  release_reachables(self);
  for (bdd_ptr l : other->reachable.layers) self->reachable.layers.push_back(bdd_dup(l));
  self->reachable.computed = other->reachable.computed;
  self->reachable.diameter = other->reachable.diameter;
  self->reachable.reachable_states = dup_or_null(other->reachable.reachable_states);
}

// Reachable sets stay. A new derived slot must be listed here and in the hard copy, or it leaks or
// goes stale.
void BddFsmCache_forget_derived(BddFsmCache_ptr self)
{
  for (bdd_ptr *f : {&self->fair_states, &self->fair_states_inputs, &self->revfair_states,
                     &self->revfair_states_inputs, &self->not_successor_states, &self->deadlock_states,
                     &self->legal_state_input, &self->monolithic_trans})
    release(self->dd, f);
}

// Takes over the references in layers. The old ones are freed first, so a caller reusing an old
// layer must pass its own duplicate. The explicit reachable set is untouched, and the diameter is
// the layer count even when computed is false: three layers give 3.
void BddFsmCache_set_layers(BddFsmCache_ptr self, std::vector<bdd_ptr> layers, bool computed)
{
  for (bdd_ptr l : self->reachable.layers) bdd_free(self->dd, l);
  self->reachable.layers = std::move(layers);
  self->reachable.diameter = static_cast<int>(self->reachable.layers.size());
  self->reachable.computed = computed;
}
