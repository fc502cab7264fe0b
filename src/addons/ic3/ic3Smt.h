// The SMT IC3 front end: a property of a model with integer, real or word
// variables checked by the solver's IC3 engine on the SMT encoding of the
// model (state and frozen variables with next copies, init, trans, one
// property). LTL properties are checked by k-liveness on the live signal of
// their tableau. The same transition system is written in the annotated
// SMT-LIB 2 format for write_vmt_model.
#ifndef QORVY_ADDONS_IC3_IC3SMT_H
#define QORVY_ADDONS_IC3_IC3SMT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/Prop.h"
#include "core/utils/NodeList.h"
#include "zolv/ic3/zolvic3.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;

typedef struct Ic3_zolvic3_opts_TAG {
  bool gen_trace;
  int32_t verbosity;
  int32_t max_frames;
  int32_t klive_max_k;
  bool abstraction;
  bool liveness;
  bool klive_bmc;
  bool portfolio;
} Ic3_zolvic3_opts;

void Ic3_zolvic3_opts_init_invar(Ic3_zolvic3_opts *opts, TamrixEnv_ptr env);
void Ic3_zolvic3_opts_init_ltl(Ic3_zolvic3_opts *opts, TamrixEnv_ptr env);

// The setup callback answers 255 when it has initialised the engine itself.
#define IC3_SMT_SETUP_INITIALISED 255
typedef int (*Ic3SmtSetupFn)(zolv_ic3 *handle, ZolvEnc_ptr enc, int prop_index, void *user);
// Its answer becomes the check's result.
typedef int (*Ic3SmtWitnessFn)(zolv_ic3 *handle, ZolvEnc_ptr enc, int result, void *user);

// True when the machine uses only the theories the engine takes (with
// abstraction also integers and words); with report the first offending
// theory is reported on the error stream.
bool Ic3_smt_check_theory_fsm_constraints(TamrixEnv_ptr env, SexpFsm_ptr fsm, const Ic3_zolvic3_opts *opts,
                                          bool report);

// One property. 0 when it was checked (whatever the verdict: status and
// trace are on the property), 1 on a failure (after its message). Every
// object a check makes is released on every path.
int Ic3_smt_check_invar_property_extended(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts,
                                          Ic3SmtSetupFn setup, void *setup_data, Ic3SmtWitnessFn witness,
                                          void *witness_data);
int Ic3_smt_check_invar_property(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts,
                                 Ic3SmtSetupFn setup, void *setup_data);
int Ic3_smt_check_ltl_property(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts, Ic3SmtSetupFn setup,
                               void *setup_data);

// Lists (of Prop_ptr), in order; the first nonzero result stops the list.
int Ic3_smt_check_invar_properties(TamrixEnv_ptr env, NodeList_ptr props, const Ic3_zolvic3_opts *opts);
int Ic3_smt_check_properties_as_invar(TamrixEnv_ptr env, NodeList_ptr props, const Ic3_zolvic3_opts *opts);
int Ic3_smt_check_ltl_properties(TamrixEnv_ptr env, NodeList_ptr props, const Ic3_zolvic3_opts *opts);

// Writes the transition system of one invariant or LTL property in the
// annotated SMT-LIB 2 format; 0, or 1 when the engine refused it (after a
// message) or the property has another type.
int Ic3_smt_dump_model(TamrixEnv_ptr env, Prop_ptr prop, FILE *out, Ic3SmtSetupFn setup, void *setup_data);

// One property through the SMT portfolio program (option
// "ic3.smt_portfolio_exe"): 0 when checked, 1 after a message; a missing
// program or a failed child ends the command through the error manager.
int Ic3_smt_check_property_portfolio(TamrixEnv_ptr env, Prop_ptr prop, const Ic3_zolvic3_opts *opts);

// What the parent and the SMT portfolio child exchange: the system text
// written, the encoder whose environment parses the witness terms, and
// what came back (result -1 until a code is read; witness in the layout of
// zolv_ic3_witness without its final null, has_witness false when none
// came).
struct Ic3SmtPortfolioRun {
  std::string model;
  ZolvEnc_ptr enc = nullptr;
  FILE *out = nullptr;
  FILE *err = nullptr;
  int result = -1;
  bool solution = false;
  bool has_witness = false;
  std::vector<zolv_term> witness;
};

// Writes the model, closes the child's input, reads the protocol lines of
// its standard error (printing solutions and growing bounds on out), then
// the code and witness from standard output. 1 a solution read, 0 none
// announced, -1 a failure. Owns the descriptors.
int zolv_ic3_subprocess_communicate(int in_fd, int out_fd, int err_fd, Ic3SmtPortfolioRun *run);

// The name of the temporary layer of an LTL check's tableau.
#define IC3_SMT_LTL_LAYER_NAME "___LTLSPEC_LAYER___"

#endif
