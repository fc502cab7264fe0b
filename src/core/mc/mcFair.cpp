// Feasible states and fair lassos under justice and compassion. Work is
// symbolic on the monolithic relation of the machine, restricted by
// conjunction as the candidate sets shrink. Intermediate BDDs live in
// holders so that an internal error releases them.
#include "core/mc/mcFair.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"

namespace {

TamrixEnv_ptr env_of(BddEnc_ptr enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(enc))); }

bool verbose(BddEnc_ptr enc, int level)
{
  return opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env_of(enc), ENV_OPTS_HANDLER)), level);
}

void log(BddEnc_ptr enc, const char *text) { Logger_log(LOGGER(TamrixEnv_get_value(env_of(enc), ENV_LOGGER)), "%s", text); }

// An owned sequence of BDD references.
class BddVec {
 public:
  explicit BddVec(DDMgr_ptr dd) : d_dd(dd) {}
  ~BddVec()
  {
    for (bdd_ptr f : d_v)
      if (f != nullptr) bdd_free(d_dd, f);
  }
  BddVec(const BddVec &) = delete;
  BddVec &operator=(const BddVec &) = delete;
  void push(bdd_ptr f) { d_v.push_back(f); }  // takes the reference
  size_t size() const { return d_v.size(); }
  bdd_ptr operator[](size_t i) const { return d_v[i]; }
  bdd_ptr back() const { return d_v.back(); }
  // The cons list in this order; the references go with it.
  node_ptr release_as_list(NodeMgr_ptr nodes)
  {
    node_ptr list = nullptr;
    for (size_t i = d_v.size(); i-- > 0;) list = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(d_v[i]), list);
    d_v.clear();
    return list;
  }

 private:
  DDMgr_ptr d_dd;
  std::vector<bdd_ptr> d_v;
};

NodeMgr_ptr nodes_of(BddEnc_ptr enc) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(enc), ENV_NODE_MGR)); }

// The current-state and input variables: quantified by images.
bdd_ptr cur_input_cube(BddEnc_ptr enc)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold s(dd, BddEnc_get_state_vars_cube(enc));
  BddHold i(dd, BddEnc_get_input_vars_cube(enc));
  return bdd_and(dd, s.get(), i.get());
}

bdd_ptr next_input_cube(BddEnc_ptr enc)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold s(dd, BddEnc_get_next_state_vars_cube(enc));
  BddHold i(dd, BddEnc_get_input_vars_cube(enc));
  return bdd_and(dd, s.get(), i.get());
}

bdd_ptr image(BddEnc_ptr enc, bdd_ptr trans, bdd_ptr states)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold cube(dd, cur_input_cube(enc));
  BddHold next(dd, bdd_and_abstract(dd, trans, states, cube.get()));
  return BddEnc_next_state_var_to_state_var(enc, next.get());
}

bdd_ptr preimage(BddEnc_ptr enc, bdd_ptr trans, bdd_ptr states)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold cube(dd, next_input_cube(enc));
  BddHold next(dd, BddEnc_state_var_to_next_state_var(enc, states));
  return bdd_and_abstract(dd, trans, next.get(), cube.get());
}

// The relation with its next states restricted to the set.
bdd_ptr restrict_next(BddEnc_ptr enc, bdd_ptr trans, bdd_ptr states)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold next(dd, BddEnc_state_var_to_next_state_var(enc, states));
  return bdd_and(dd, trans, next.get());
}

bool meets(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) { return bdd_intersected(dd, a, b) != 0; }

}  // namespace

bool reads_inputs(BddEnc_ptr enc, bdd_ptr set)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold inputs(dd, BddEnc_get_input_vars_cube(enc));
  BddHold support(dd, bdd_support(dd, set));
  BddHold common(dd, bdd_cube_intersection(dd, support.get(), inputs.get()));
  return !bdd_is_true(dd, common.get());
}

namespace {

// The initial states and the relation of the machine, both within the
// state constraints (the relation also within the input constraints).
void init_and_trans(BddFsm_ptr fsm, BddEnc_ptr enc, BddHold &init, BddHold &trans)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold i(dd, BddFsm_get_init(fsm));
  BddHold s(dd, BddFsm_get_state_constraints(fsm));
  BddHold ic(dd, BddFsm_get_input_constraints(fsm));
  init.reset(bdd_and(dd, i.get(), s.get()));
  BddHold mono(dd, BddFsm_get_monolithic_trans_bdd(fsm));
  BddHold t(dd, bdd_and(dd, mono.get(), s.get()));
  BddHold sn(dd, BddEnc_state_var_to_next_state_var(enc, s.get()));
  t.reset(bdd_and(dd, t.get(), sn.get()));
  trans.reset(bdd_and(dd, t.get(), ic.get()));
}

// The states of set within the frontier of target seen from set: the first
// preimage ring of target that meets set.
bdd_ptr frontier_pick(BddEnc_ptr enc, bdd_ptr set, bdd_ptr target, bdd_ptr trans)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold ring(dd, preimage(enc, trans, target));
  BddHold seen(dd, bdd_dup(ring.get()));
  while (!meets(dd, ring.get(), set)) {
    BddHold pre(dd, preimage(enc, trans, ring.get()));
    BddHold grown(dd, bdd_or(dd, seen.get(), pre.get()));
    if (grown.get() == seen.get())
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(enc), ENV_ERROR_MANAGER)),
                              "path: the target states cannot be reached");
    seen.reset(grown.take());
    ring.reset(pre.take());
  }
  BddHold within(dd, bdd_and(dd, set, ring.get()));
  return BddEnc_pick_one_state(enc, within.get());
}

// The path from the last state of cycle to target under trans, appended in
// time order without its first state (already the last of cycle).
void extend_with_path(BddEnc_ptr enc, BddVec &cycle, bdd_ptr target, bdd_ptr trans)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  node_ptr p = path(enc, cycle.back(), target, trans);
  std::vector<bdd_ptr> rev;
  for (node_ptr c = p; c != nullptr; c = cdr(c)) rev.push_back(reinterpret_cast<bdd_ptr>(car(c)));
  free_list(nodes_of(enc), p);
  // rev is newest first; its last element is the start state.
  bdd_free(dd, rev.back());
  for (size_t i = rev.size() - 1; i-- > 0;) cycle.push(rev[i]);
}

}  // namespace

bdd_ptr successors(BddEnc_ptr enc, bdd_ptr states, bdd_ptr trans)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold x(dd, bdd_dup(states));
  for (;;) {
    BddHold img(dd, image(enc, trans, x.get()));
    BddHold y(dd, bdd_or(dd, x.get(), img.get()));
    if (y.get() == x.get()) return x.take();
    x.reset(y.take());
  }
}

bdd_ptr predecessors(BddEnc_ptr enc, bdd_ptr trans, bdd_ptr states)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold x(dd, bdd_dup(states));
  for (;;) {
    BddHold pre(dd, preimage(enc, trans, x.get()));
    BddHold y(dd, bdd_or(dd, x.get(), pre.get()));
    if (y.get() == x.get()) return x.take();
    x.reset(y.take());
  }
}

node_ptr path(BddEnc_ptr enc, bdd_ptr from, bdd_ptr to, bdd_ptr trans)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddVec states(dd);
  states.push(frontier_pick(enc, from, to, trans));
  BddHold n(dd, image(enc, trans, states.back()));
  while (!meets(dd, n.get(), to)) {
    states.push(frontier_pick(enc, n.get(), to, trans));
    n.reset(image(enc, trans, states.back()));
  }
  BddHold last(dd, bdd_and(dd, n.get(), to));
  states.push(BddEnc_pick_one_state(enc, last.get()));
  // Newest first.
  node_ptr list = nullptr;
  NodeMgr_ptr nodes = nodes_of(enc);
  BddVec keep(dd);
  for (size_t i = 0; i < states.size(); ++i) keep.push(bdd_dup(states[i]));
  node_ptr time_order = keep.release_as_list(nodes);
  for (node_ptr c = time_order; c != nullptr; c = cdr(c)) list = NodeMgr_cons(nodes, car(c), list);
  free_list(nodes, time_order);
  return list;
}

bdd_ptr feasible(BddFsm_ptr fsm, BddEnc_ptr enc)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  if (verbose(enc, 0)) log(enc, "checking feasability...\n");
  BddHold init(dd, nullptr), trans(dd, nullptr);
  init_and_trans(fsm, enc, init, trans);
  BddHold r(dd, successors(enc, init.get(), trans.get()));
  if (bdd_is_false(dd, r.get())) return r.take();
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  CompassionList_ptr compassion = BddFsm_get_compassion(fsm);
  BddHold result(dd, nullptr);
  BddHold rel(dd, bdd_dup(trans.get()));
  do {
    result.reset(bdd_dup(r.get()));
    for (FairnessListIterator_ptr it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      if (verbose(enc, 0)) log(enc, "evaluating justice constraint\n");
      BddHold p(dd, JusticeList_get_p(justice, it));
      BddHold start(dd, bdd_and(dd, p.get(), r.get()));
      if (reads_inputs(enc, p.get())) {
        // The states reached by a step under such an input, and on.
        BddHold after(dd, image(enc, rel.get(), start.get()));
        start.reset(after.take());
      }
      r.reset(successors(enc, start.get(), rel.get()));
      rel.reset(restrict_next(enc, rel.get(), r.get()));
    }
    for (FairnessListIterator_ptr it = FairnessList_begin(compassion); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      if (verbose(enc, 0)) log(enc, "evaluating compassion constraint\n");
      BddHold p(dd, CompassionList_get_p(compassion, it));
      BddHold q(dd, CompassionList_get_q(compassion, it));
      BddHold not_p(dd, bdd_not(dd, p.get()));
      BddHold keep(dd, bdd_and(dd, r.get(), not_p.get()));
      BddHold start(dd, bdd_and(dd, q.get(), r.get()));
      BddHold reached(dd, successors(enc, start.get(), rel.get()));
      r.reset(bdd_or(dd, keep.get(), reached.get()));
      rel.reset(restrict_next(enc, rel.get(), r.get()));
    }
    // Prune the states without a predecessor in the set.
    for (;;) {
      BddHold img(dd, image(enc, rel.get(), r.get()));
      BddHold pruned(dd, bdd_and(dd, r.get(), img.get()));
      if (pruned.get() == r.get()) break;
      r.reset(pruned.take());
      rel.reset(restrict_next(enc, rel.get(), r.get()));
    }
  } while (r.get() != result.get());
  return result.take();
}

node_ptr witness(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr feasible_states)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  if (bdd_is_false(dd, feasible_states)) return nullptr;
  BddHold init(dd, nullptr), trans(dd, nullptr);
  init_and_trans(fsm, enc, init, trans);
  BddHold rel(dd, bdd_and(dd, trans.get(), feasible_states));

  // Walk back to a strongly connected part that no other part reaches.
  BddHold s(dd, BddEnc_pick_one_state(enc, feasible_states));
  BddHold succ(dd, nullptr), pred(dd, nullptr);
  for (;;) {
    succ.reset(successors(enc, s.get(), rel.get()));
    pred.reset(predecessors(enc, rel.get(), s.get()));
    BddHold not_succ(dd, bdd_not(dd, succ.get()));
    BddHold d(dd, bdd_and(dd, pred.get(), not_succ.get()));
    if (bdd_is_false(dd, d.get())) break;
    s.reset(BddEnc_pick_one_state(enc, d.get()));
  }
  BddHold scc(dd, bdd_and(dd, succ.get(), pred.get()));
  BddHold cycle_rel(dd, bdd_and(dd, rel.get(), scc.get()));
  cycle_rel.reset(restrict_next(enc, cycle_rel.get(), scc.get()));

  // The prefix, initial state first, ending with the entry state e.
  BddVec states(dd);
  {
    node_ptr prefix = path(enc, init.get(), scc.get(), trans.get());
    std::vector<bdd_ptr> rev;
    for (node_ptr c = prefix; c != nullptr; c = cdr(c)) rev.push_back(reinterpret_cast<bdd_ptr>(car(c)));
    free_list(nodes_of(enc), prefix);
    for (size_t i = rev.size(); i-- > 0;) states.push(rev[i]);
  }
  const size_t entry_index = states.size() - 1;

  // The cycle from e through every constraint and back to e.
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  CompassionList_ptr compassion = BddFsm_get_compassion(fsm);
  auto cycle_meets = [&](bdd_ptr set) {
    for (size_t i = entry_index; i < states.size(); ++i)
      if (meets(dd, states[i], set)) return true;
    return false;
  };
  // Steps (index of the state they lead to) that must take an input of a
  // fairness set over inputs; that set is kept with the step.
  std::vector<std::pair<size_t, bdd_ptr>> step_inputs;
  BddVec step_sets(dd);
  for (FairnessListIterator_ptr it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    if (verbose(enc, 0)) log(enc, "evaluating \n");
    BddHold p(dd, JusticeList_get_p(justice, it));
    if (!reads_inputs(enc, p.get())) {
      if (cycle_meets(p.get())) continue;
      BddHold target(dd, bdd_and(dd, scc.get(), p.get()));
      extend_with_path(enc, states, target.get(), cycle_rel.get());
      continue;
    }
    // A step of the cycle under an input of p: go to a state that has one
    // inside the component, then take it.
    BddHold taken(dd, bdd_and(dd, cycle_rel.get(), p.get()));
    BddHold cube(dd, next_input_cube(enc));
    BddHold sources(dd, bdd_forsome(dd, taken.get(), cube.get()));
    if (bdd_is_false(dd, sources.get()))
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(enc), ENV_ERROR_MANAGER)),
                              "witness: no step of the component meets a justice set");
    if (!bdd_entailed(dd, states.back(), sources.get())) extend_with_path(enc, states, sources.get(), cycle_rel.get());
    BddHold next(dd, image(enc, taken.get(), states.back()));
    states.push(BddEnc_pick_one_state(enc, next.get()));
    step_sets.push(bdd_dup(p.get()));
    step_inputs.emplace_back(states.size() - 1, step_sets.back());
  }
  for (FairnessListIterator_ptr it = FairnessList_begin(compassion); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    BddHold p(dd, CompassionList_get_p(compassion, it));
    BddHold q(dd, CompassionList_get_q(compassion, it));
    if (cycle_meets(q.get()) || !meets(dd, scc.get(), p.get())) continue;
    BddHold target(dd, bdd_and(dd, scc.get(), q.get()));
    extend_with_path(enc, states, target.get(), cycle_rel.get());
  }
  {
    BddHold e(dd, bdd_dup(states[entry_index]));
    extend_with_path(enc, states, e.get(), cycle_rel.get());
  }

  // Inputs between consecutive states.
  BddVec lasso(dd);
  lasso.push(bdd_dup(states[0]));
  for (size_t i = 1; i < states.size(); ++i) {
    BddHold inputs(dd, BddFsm_states_to_states_get_inputs(fsm, states[i - 1], states[i]));
    for (const auto &[step, set] : step_inputs) {
      if (step != i) continue;
      BddHold at(dd, bdd_and(dd, set, states[i - 1]));
      BddHold cube(dd, BddEnc_get_state_frozen_vars_cube(enc));
      BddHold allowed(dd, bdd_forsome(dd, at.get(), cube.get()));
      inputs.reset(bdd_and(dd, inputs.get(), allowed.get()));
    }
    lasso.push(BddEnc_pick_one_input(enc, inputs.get()));
    lasso.push(bdd_dup(states[i]));
  }
  return lasso.release_as_list(nodes_of(enc));
}
