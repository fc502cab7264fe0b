// Reports on a BDD machine: statistics, reachable and fair counts, the
// totality and deadlock check, and the dot dump of selected sets.
#include <cmath>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/AddArray.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/BddFsm_private.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/array.h"

namespace {

const char kRow70[] = "######################################################################\n";
const char kRow58[] = "##########################################################\n";

TamrixEnv_ptr env_of(const BddFsm_ptr self) { return DDMgr_get_environment(self->dd); }

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

// "%g (2^%g)": the count and its binary logarithm (minus infinity for 0,
// as the C library prints it).
void print_count(OStream_ptr file, const char *what, double n, double total)
{
  // Dividing natural logarithms by log 2 gives the exponent: n = 8 and total = 32 print as "8
  // (2^3) out of 32 (2^5)".
  OStream_printf(file, "%s: %g (2^%g) out of %g (2^%g)\n", what, n, std::log(n) / std::log(2.0), total,
                 std::log(total) / std::log(2.0));
}

// The total is the count of the mask itself. The reports cut their sets with the same state and
// frozen variables mask before counting, so that both numbers of a line range over the same space.
double total_states(BddFsm_ptr self)
{
  BddHold mask(self->dd, BddEnc_get_state_frozen_vars_mask_bdd(self->enc));
  return BddEnc_count_states_of_bdd(self->enc, mask.get());
}

// The state, frozen and input variables of the layers of the default
// class, as a new list.
NodeList_ptr default_class_vars(BddFsm_ptr self)
{
  array_t *names = SymbTable_get_class_layer_names(self->symb_table, nullptr);
  return SymbTable_get_layers_sf_i_vars(self->symb_table, names);
}

// The variable list set by the begin call governs what is printed until the end call, so the three
// calls stay together and the list is destroyed only after the last one.
void print_state(BddFsm_ptr self, bdd_ptr state, OStream_ptr out)
{
  NodeList_ptr vars = default_class_vars(self);
  BddEnc_print_bdd_begin(self->enc, vars, false);
  BddEnc_print_bdd(self->enc, state, nullptr, out, nullptr);
  BddEnc_print_bdd_end(self->enc);
  NodeList_destroy(vars);
}

// Fetches the machine registered in the environment. The functions that ignore their machine
// argument work on this one, so it must have been stored there before they are called.
BddFsm_ptr machine_of(TamrixEnv_ptr env) { return BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)); }

}  // namespace

void BddFsm_print_info(const BddFsm_ptr self, OStream_ptr file)
{
  OStream_printf(file, "Statistics on BDD FSM machine.\n");
  OStream_printf(file, "BDD nodes representing init set of states: %d\n", bdd_size(self->dd, self->init));
  OStream_printf(file, "BDD nodes representing state constraints: %d\n", bdd_size(self->dd, self->invar_states));
  OStream_printf(file, "BDD nodes representing input constraints: %d\n", bdd_size(self->dd, self->invar_inputs));
  // The relation's report is written to the stream beneath file, so text still pending in file
  // must go out first or the lines could appear out of order.
  OStream_flush(file);
  BddTrans_print_short_info(self->trans, OStream_get_stream(file));
}

// The set is fetched first and the count is printed in either case; only the diameter depends on
// the fixpoint having been reached. When both print flags are set the list of states wins and no
// formula is printed.
void BddFsm_print_reachable_states_info(BddFsm_ptr self, bool print_states, bool print_defines,
                                        bool print_formula, OStream_ptr file)
{
  BddHold reachable(self->dd, BddFsm_get_reachable_states(self));
  BddHold masked(self->dd, BddEnc_apply_state_frozen_vars_mask_bdd(self->enc, reachable.get()));
  if (BddFsm_reachable_states_computed(self)) {
    // This is the number of layers, not the largest distance: initial states that reach everything
    // in two further steps make three layers, at distances 0, 1 and 2, and print 3.
    OStream_printf(file, "system diameter: %d\n", self->cache->reachable.diameter);
  }
  else {
    OStream_printf(file, "system diameter: N/A\n");
  }
  print_count(file, "reachable states", BddEnc_count_states_of_bdd(self->enc, masked.get()), total_states(self));
  if (print_states) {
    BddEnc_print_set_of_states(self->enc, masked.get(), false, print_defines, nullptr, file, nullptr);
  }
  else if (print_formula) {
    // Over the state and frozen variables of the committed layers, scalar
    // variables by name rather than by their bits.
    BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc));
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->enc));
    NodeList_ptr all = SymbTable_get_layers_sf_vars(st, BaseEnc_get_committed_layer_names(BASE_ENC(self->enc)));
    NodeList_ptr vars = NodeList_create();
    for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(all, it);
      // Bit variables are left out since the scalar variable they encode is in the list already.
      if (!BoolEnc_is_var_bit(bool_enc, v)) NodeList_append(vars, v);
    }
    // Only the list goes away here; its nodes are still used through vars.
    NodeList_destroy(all);
    // The destructor releases vars when the block is left, also if printing the formula leaves it
    // by an exception.
    struct ListRelease {
      NodeList_ptr l;
      ~ListRelease() { NodeList_destroy(l); }
    } release{vars};
    OStream_printf(file, "\nFORMULA = \n");
    OStream_flush(file);
    BddEnc_print_bdd_wff(self->enc, masked.get(), vars, true, false, 0, file);
  }
}

int BddFsm_print_reachable_states(BddFsm_ptr ignored, TamrixEnv_ptr env, OStream_ptr stream,
                                  bool print_states, bool print_defines, bool print_formula)
{
  (void)ignored;
  OptsHandler_ptr opts = opts_of(env);
  // Both options are changed in the environment and not restored on return, so later commands that
  // read them see them set.
  set_forward_search(opts);
  set_print_reachable(opts);
  OStream_printf(stream, "%s", kRow70);
  BddFsm_print_reachable_states_info(machine_of(env), print_states, print_defines, print_formula, stream);
  OStream_printf(stream, "%s", kRow70);
  return 0;
}

// Fetching the fair states runs the fixpoint if the cache holds none yet, so the first report can
// be slow and later ones reuse the result. Defines are printed with the states in each listing, as
// there is no flag for them here.
void BddFsm_print_fair_states_info(BddFsm_ptr self, bool print_states, OStream_ptr file)
{
  BddHold fair(self->dd, BddFsm_get_fair_states(self));
  BddHold masked(self->dd, BddEnc_apply_state_frozen_vars_mask_bdd(self->enc, fair.get()));
  print_count(file, "fair states", BddEnc_count_states_of_bdd(self->enc, masked.get()), total_states(self));
  if (print_states) BddEnc_print_set_of_states(self->enc, masked.get(), false, true, nullptr, file, nullptr);
}

// What is counted are state-input pairs, not triples with a successor: a pair that leads to two
// fair states counts once. The mask therefore covers input variables too, and its minterms give
// the total.
void BddFsm_print_fair_transitions_info(BddFsm_ptr self, bool print_transitions, OStream_ptr file)
{
  BddHold fair(self->dd, BddFsm_get_fair_states_inputs(self));
  BddHold masked(self->dd, BddEnc_apply_state_frozen_input_vars_mask_bdd(self->enc, fair.get()));
  BddHold mask(self->dd, BddEnc_get_state_frozen_input_vars_mask_bdd(self->enc));
  print_count(file, "Fair state-input pairs", BddEnc_get_minterms_of_bdd(self->enc, masked.get()),
              BddEnc_get_minterms_of_bdd(self->enc, mask.get()));
  if (print_transitions) {
    BddEnc_print_set_of_state_input_pairs(self->enc, masked.get(), false, nullptr, file, nullptr);
  }
}

// The environment supplies only the output stream; the machine reported on is the argument, unlike
// in the reachable states report. The verbose flag selects the listing of the states.
int BddFsm_print_fair_states(BddFsm_ptr self, TamrixEnv_ptr env, bool verbose)
{
  OStream_ptr out = StreamMgr_get_output_ostream(streams_of(env));
  OStream_printf(out, "%s", kRow70);
  BddFsm_print_fair_states_info(self, verbose, out);
  OStream_printf(out, "%s", kRow70);
  return 0;
}

int BddFsm_print_fair_transitions(BddFsm_ptr self, TamrixEnv_ptr env, bool verbose)
{
  OStream_ptr out = StreamMgr_get_output_ostream(streams_of(env));
  OStream_printf(out, "%s", kRow70);
  BddFsm_print_fair_transitions_info(self, verbose, out);
  OStream_printf(out, "%s", kRow70);
  return 0;
}

// Warnings about empty sets come first, then totality, and deadlocks only if the relation is not
// total. A total relation leaves no state without successors, reachable or not, so the function
// can return early there.
void BddFsm_check_machine(BddFsm_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = opts_of(env);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  OStream_ptr out = StreamMgr_get_output_ostream(streams_of(env));
  DDMgr_ptr dd = self->dd;

  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Checking totality and deadlock states.\n");
  }
  if (bdd_is_false(dd, self->init)) ErrorMgr_warning_fsm_init_empty(errors);
  if (bdd_is_false(dd, self->invar_states)) ErrorMgr_warning_fsm_invar_empty(errors);
  {
    // The fair pairs are needed only for the warnings, and the block gives their reference back
    // before the totality check. Fetching them may run the whole fair fixpoint.
    BddHold fair(dd, BddFsm_get_fair_states_inputs(self));
    // The second warning is given only when both sets are non-empty but disjoint, so that an empty
    // set is not reported twice. Init holds states and fair holds pairs; they intersect when some
    // initial state has a fair pair with some input.
    if (bdd_is_false(dd, fair.get())) ErrorMgr_warning_fsm_fairness_empty(errors);
    else if (bdd_isnot_false(dd, self->init) && !bdd_intersected(dd, self->init, fair.get()))
      ErrorMgr_warning_fsm_init_and_fairness_empty(errors);
  }

  if (BddFsm_is_total(self)) {
    OStream_printf(out, "\n%s", kRow58);
    OStream_printf(out, "The transition relation is total: No deadlock state exists\n");
    OStream_printf(out, "%s", kRow58);
    return;
  }

  BddHold no_successor(dd, BddFsm_get_not_successor_states(self));
  // Picking needs a non-empty set, which holds here because the total case has returned above.
  BddHold one(dd, BddEnc_pick_one_state(self->enc, no_successor.get()));
  OStream_printf(out, "\n%s", kRow58);
  OStream_printf(out, "The transition relation is not total. A state without\n");
  OStream_printf(out, "successors is:\n");
  print_state(self, one.get(), out);

  // Telling real deadlocks apart needs the reachable states, so this is done only if they are
  // known or the option asks for them; otherwise the note below is printed instead of starting
  // that computation. With states 0, 1 and 2, where only 2 lacks a successor and is never reached,
  // the machine is not total but is deadlock-free.
  if (BddFsm_reachable_states_computed(self) || opt_use_reachable_states(opts)) {
    BddHold deadlocks(dd, BddFsm_get_deadlock_states(self));
    if (bdd_is_false(dd, deadlocks.get())) {
      OStream_printf(out, "However, all the states without successors are\n");
      OStream_printf(out, "non-reachable, so the machine is deadlock-free.\n");
    }
    else {
      BddHold deadlock(dd, BddEnc_pick_one_state(self->enc, deadlocks.get()));
      OStream_printf(out, "The transition relation is not deadlock-free.\n");
      OStream_printf(out, "A deadlock state is:\n");
      print_state(self, deadlock.get(), out);
    }
  }
  else {
    OStream_printf(out, "NOTE: No-successor states could be non-reachable, so\n");
    OStream_printf(out, "      the machine could still be deadlock-free.\n");
    OStream_printf(out, "      Reachable states have to be computed to check this.\n");
  }
  OStream_printf(out, "%s", kRow58);
}

int BddFsm_dump_fsm(BddFsm_ptr ignored, TamrixEnv_ptr env, node_ptr node_expr, const char *str_constr,
                    bool init, bool invar, bool trans, bool fair, bool reachable, FILE *outfile)
{
  (void)ignored;
  BddFsm_ptr self = machine_of(env);
  DDMgr_ptr dd = self->dd;
  BddEnc_ptr enc = self->enc;

  // Everything the dump holds, released on every way out.
  struct Held {
    // Copying is disabled because two holders of the same arrays would destroy them twice.
    explicit Held(DDMgr_ptr d) : dd(d) {}
    ~Held()
    {
      if (expr != nullptr) AddArray_destroy(dd, expr);
      if (all != nullptr) {
        // The expression's ADDs were moved into all: only the sets are
        // released through it.
        AddArray_destroy(dd, all);
      }
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    DDMgr_ptr dd;
    AddArray_ptr expr = nullptr;
    AddArray_ptr all = nullptr;
  } held(dd);

  // Without an expression the array stays null and the dump holds only the selected sets.
  if (node_expr != nullptr) held.expr = BddEnc_expr_to_addarray(enc, node_expr, nullptr);

  // All five are obtained whatever is selected, so the fair and reachable
  // states are computed (and cached) by every dump.
  BddHold b_init(dd, BddFsm_get_init(self));
  BddHold b_invar(dd, BddFsm_get_state_constraints(self));
  BddHold b_trans(dd, BddFsm_get_monolithic_trans_bdd(self));
  BddHold b_fair(dd, BddFsm_get_fair_states(self));
  BddHold b_reach(dd, BddFsm_get_reachable_states(self));

  // These are borrowed pointers; the holds above own the references and live until the function
  // returns.
  std::vector<bdd_ptr> sets;
  std::vector<std::string> labels;
  if (init) {
    sets.push_back(b_init.get());
    labels.emplace_back("Init");
  }
  if (invar) {
    sets.push_back(b_invar.get());
    labels.emplace_back("Invar");
  }
  if (trans) {
    sets.push_back(b_trans.get());
    labels.emplace_back("Trans");
  }
  if (fair) {
    sets.push_back(b_fair.get());
    labels.emplace_back("Fair");
  }
  if (reachable) {
    sets.push_back(b_reach.get());
    labels.emplace_back("Reachables");
  }

  const int nexpr = held.expr != nullptr ? AddArray_get_size(held.expr) : 0;
  // Sets come first and expression entries after them, and the labels are pushed in the same
  // order, so entry k is named by label k. With init and fair selected and a two-entry expression
  // "e" the size is 4 and the labels are Init, Fair, e[0] and e[1].
  held.all = AddArray_create(static_cast<int>(sets.size()) + nexpr);
  int k = 0;
  // The array stores ADDs, so each set is converted, and the BDD stays with its hold.
  for (bdd_ptr s : sets) AddArray_set_n(held.all, k++, bdd_to_add(dd, s));
  if (nexpr > 0) {
    // Labels grow with the text: e[0] .. e[9] for 10 bits, e[00] .. e[99]
    // for 100, whatever the length of e.
    const int width = static_cast<int>(std::log10(static_cast<double>(nexpr)));
    for (int i = 0; i < nexpr; ++i) {
      // The entry is duplicated because held.expr and held.all are both destroyed at the end and
      // each needs a reference of its own.
      AddArray_set_n(held.all, k++, add_dup(AddArray_get_n(held.expr, i)));
      std::string digits = std::to_string(i);
      if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
      // A null text gives a bare index such as [0].
      labels.push_back(std::string(str_constr != nullptr ? str_constr : "") + "[" + digits + "]");
    }
  }

  // The pointers are taken only once labels is complete: a later push could move the strings and
  // leave earlier pointers dangling.
  std::vector<const char *> names;
  for (const std::string &l : labels) names.push_back(l.c_str());
  // The result is computed before the locals are destroyed, so the arrays and label texts are
  // still valid while the graph is written.
  return BddEnc_dump_addarray_dot(enc, held.all, names.data(), outfile);
}
