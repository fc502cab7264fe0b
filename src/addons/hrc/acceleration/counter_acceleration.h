// Counter acceleration: the hierarchy rewritten so that every enabled
// counter may advance by a non-deterministic amount in one step while the
// other state variables keep their values, as long as no counter reaches
// its limit; or the model with properties that verify the counters, or the
// counter limits synthesised by localised invariant checks.
#ifndef QORVY_ADDONS_HRC_ACCELERATION_COUNTER_ACCELERATION_H
#define QORVY_ADDONS_HRC_ACCELERATION_COUNTER_ACCELERATION_H

#include "core/utils/Set.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct HrcNode_TAG *HrcNode_ptr;

typedef struct HrcCounterAccOpts_TAG {
  bool check_usage;
  bool use_limits;
  bool verification_props;
  bool usefulness_prop;
  bool synthesize;
  bool print_pairs;
} HrcCounterAccOpts;

void HrcCounterAccOpts_init(HrcCounterAccOpts *opts);

// names: counter full names, (name . limit) pairs when opts->use_limits,
// or empty for identification by prefix (null: "counter_"). Returns a new
// hierarchy (released with HrcNode_destroy_recur), or null when no counter
// was found, the usage check reported, or the synthesised pairs went to
// *pairs_out (with synthesize and print_pairs; the caller releases that
// set). The source hierarchy is not changed. Synthesis needs the BDD model;
// errors go through the error manager.
HrcNode_ptr Hrc_acceleration_accelerate_model(TamrixEnv_ptr env, HrcNode_ptr root, const char *prefix, Set_t names,
                                              Set_t *pairs_out, HrcCounterAccOpts *opts);

// Adds the names of a variable-ordering style file to *set: 0, or 1 (with
// the message) when it cannot be opened.
int read_variable_file(TamrixEnv_ptr env, const char *file_name, Set_t *set);
// Adds the (counter . limit) pairs of a list file
// (SIMPWFF c1 <= l1 & ... & cn <= ln) to *set: 0, or 1 with the message.
int read_variable_list_file(TamrixEnv_ptr env, const char *file_name, Set_t *set);
// Writes the pairs in the list-file format to file (null: the output
// stream). Returns 0.
int Hrc_acceleration_print_pairs(TamrixEnv_ptr env, Set_t pairs, FILE *file);

#endif
