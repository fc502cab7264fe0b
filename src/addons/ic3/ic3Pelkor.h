// The in-process front end of the AIG verification library: the settings
// record of its front ends, the option pairs it becomes, and the check of
// one property (translated by Smv2Aig, proved by pelkor, the verdict and
// counterexample stored in the property).
#ifndef QORVY_ADDONS_IC3_IC3PELKOR_H
#define QORVY_ADDONS_IC3_IC3PELKOR_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct Trace_TAG *Trace_ptr;
typedef struct Smv2Aig_TAG *Smv2Aig_ptr;
typedef struct pelkor_handle pelkor_handle;

typedef struct Ic3_pelkor_opts_TAG {
  bool aiger_binary;
  bool gen_trace;
  int32_t preproc_level;
  bool ctg_gen;
  int32_t max_solvers;
  int32_t verbosity;
  bool liveness;
  bool abstraction;
  bool klive_bmc;
  bool live_extract;
  int32_t live_extract_max;
  int32_t klive_max;
  const char *algorithm;  // not owned
  int32_t max_depth;
  bool portfolio;
} Ic3_pelkor_opts;

void Ic3_pelkor_opts_init_invar(Ic3_pelkor_opts *self, TamrixEnv_ptr env);
void Ic3_pelkor_opts_init_ltl(Ic3_pelkor_opts *self, TamrixEnv_ptr env);

// The (name, value) pairs given to pelkor_setopt, in the order they are set.
std::vector<std::pair<std::string, std::string>> Ic3_pelkor_opts_to_pairs(const Ic3_pelkor_opts *self);

typedef void (*Ic3LibSetupFn)(Smv2Aig_ptr conv, pelkor_handle **handle, int unused, void *user);
typedef int (*Ic3LibWitnessFn)(Smv2Aig_ptr conv, pelkor_handle **handle, int result, void *user);

// Checks one invariant or LTL property; the registered counterexample or
// null. With a witness callback the callback sees the result instead and
// the property is not touched. A library error prints "The algorithm
// terminated with an error" and is counted in the environment's error
// count (Ic3_lib_error_count).
Trace_ptr ic3_aiger_check_property_lib(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc,
                                       Ic3LibSetupFn setup, void *setup_data, Ic3LibWitnessFn witness,
                                       void *witness_data);
Trace_ptr Ic3_aiger_check_invar_property_lib_extended(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts,
                                                      BddEnc_ptr enc, Ic3LibSetupFn setup, void *setup_data,
                                                      Ic3LibWitnessFn witness, void *witness_data);
void Ic3_aiger_check_invar_property_lib(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc);
Trace_ptr Ic3_aiger_check_ltl_property_lib(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc);

// List forms: 0, checking the properties in list order.
int Ic3_aiger_check_invar_properties_lib(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts,
                                         BddEnc_ptr enc);
int Ic3_aiger_check_ltl_properties_lib(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts, BddEnc_ptr enc);
int Ic3_check_properties_as_invar_lib(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts, BddEnc_ptr enc);
// Invariants as they are and LTL properties rewritten into invariants where
// they can be, each given to check; the others are reported and skipped.
typedef void (*Ic3InvarCheckFn)(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc);
int Ic3_check_properties_as_invar_by(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts, BddEnc_ptr enc,
                                     Ic3InvarCheckFn check);

// The library errors seen since the process started; commands compare it
// before and after a check.
unsigned long Ic3_lib_error_count(void);

void pelkor_search_bound_cb(int32_t bound, void *env);

#endif
