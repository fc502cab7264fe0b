// The emptiness-algorithm names and the options of forward Emerson-Lei.
#include "core/fsm/bdd/bdd.h"

#include <cstring>
#include <initializer_list>

#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/StreamMgr.h"

namespace {

// Translates algorithm names to numbers and brings four options to the values forward Emerson-Lei
// needs. One table row per option ties its bit to the needed value, the accessors and the message;
// checking, saving and restoring loop over that table, filtered by the caller's bit mask. The
// expected sequence is to check, save and set, then run the algorithm, then restore with the same
// mask and the returned record, which is deleted there.
struct Requirement {
  int bit;
  bool required;
  bool (*get)(OptsHandler_ptr);
  bool (*set)(OptsHandler_ptr);
  bool (*unset)(OptsHandler_ptr);
  const char *message;
};

const Requirement kRequirements[] = {
    {BDD_ELFWD_OPT_FORWARD_SEARCH, true, opt_forward_search, set_forward_search, unset_forward_search,
     "Forward Emerson-Lei must be used with option forward_search enabled.\n"},
    {BDD_ELFWD_OPT_LTL_TABLEAU_FORWARD_SEARCH, true, opt_ltl_tableau_forward_search,
     set_ltl_tableau_forward_search, unset_ltl_tableau_forward_search,
     "Forward Emerson-Lei must be used with option ltl_tableau_forward_search enabled.\n"},
    {BDD_ELFWD_OPT_USE_REACHABLE_STATES, true, opt_use_reachable_states, set_use_reachable_states,
     unset_use_reachable_states, "Forward Emerson-Lei must be used with option use_reachable_states enabled.\n"},
    {BDD_ELFWD_OPT_COUNTER_EXAMPLES, false, opt_counter_examples, set_counter_examples, unset_counter_examples,
     "Forward Emerson-Lei must be used with counterexamples disabled (feature not implemented yet).\n"},
};

// Expects exactly one bit. Whatever is not one of the first three lands in counter_examples, so a
// new table row needs a case here as well.
bool *saved_slot(Bdd_elfwd_SavedOptions_ptr saved, int bit)
{
  switch (bit) {
    case BDD_ELFWD_OPT_FORWARD_SEARCH: return &saved->forward_search;
    case BDD_ELFWD_OPT_LTL_TABLEAU_FORWARD_SEARCH: return &saved->ltl_tableau_forward_search;
    case BDD_ELFWD_OPT_USE_REACHABLE_STATES: return &saved->use_reachable_states;
    default: return &saved->counter_examples;
  }
}

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

void give(const Requirement &r, OptsHandler_ptr opts, bool value)
{
  if (value) r.set(opts);
  else r.unset(opts);
}

}  // namespace

int Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(const char *name)
{
  // Null is answered here because strcmp must not be given it.
  if (name == nullptr) return -1;
  for (int alg : {BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD, BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD})
    if (std::strcmp(name, Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(alg)) == 0) return alg;
  return -1;
}

void Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(FILE *file)
{
  std::fprintf(file, "The available algorithms are: ");
  for (int alg : {BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD, BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD})
    std::fprintf(file, "%s ", Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(alg));
  std::fprintf(file, "\n");
}

bool Bdd_elfwd_check_options(TamrixEnv_ptr env, int which_options, bool print)
{
  OptsHandler_ptr opts = opts_of(env);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  bool ok = true;
  for (const Requirement &r : kRequirements) {
    // A mask of 5 looks at forward_search and use_reachable_states only; a mask of 0 skips each
    // row and yields true. The loop goes on after a failure so that each wrong option gets its
    // message.
    if ((which_options & r.bit) == 0 || r.get(opts) == r.required) continue;
    ok = false;
    if (print) StreamMgr_print_error(streams, "%s", r.message);
  }
  return ok;
}

Bdd_elfwd_SavedOptions_ptr Bdd_elfwd_check_set_and_save_options(TamrixEnv_ptr env, int which_options)
{
  OptsHandler_ptr opts = opts_of(env);
  const bool verbose = opt_verbose_level_gt(opts, 0);
  // The check has to come before the loop below, which changes the options. Its result decides
  // only about the extra message: the selected options are saved and set either way.
  if (!Bdd_elfwd_check_options(env, which_options, verbose) && verbose) {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                          "Temporarily (un)setting options as required for forward Emerson-Lei.\n");
  }
  // Slots of unselected options stay false, which is a filler and not a saved value; restoring
  // with a wider mask would write it into the option.
  Bdd_elfwd_SavedOptions_ptr saved = new Bdd_elfwd_SavedOptions{false, false, false, false};
  for (const Requirement &r : kRequirements) {
    if ((which_options & r.bit) == 0) continue;
    *saved_slot(saved, r.bit) = r.get(opts);
    // The old value must already be in its slot here; setting first would save the forced value
    // instead.
    give(r, opts, r.required);
  }
  return saved;
}

void Bdd_elfwd_restore_options(TamrixEnv_ptr env, int which_options, Bdd_elfwd_SavedOptions_ptr saved)
{
  OptsHandler_ptr opts = opts_of(env);
  for (const Requirement &r : kRequirements) {
    if ((which_options & r.bit) != 0) give(r, opts, *saved_slot(saved, r.bit));
  }
  delete saved;
}
