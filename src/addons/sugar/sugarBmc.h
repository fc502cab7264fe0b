// PSL bounded model checking over automaton tableaux: the tableau search, the
// incremental search through the framework's zigzag checker, the layer of the
// automaton's variables, the option readers and the three shell commands.
#ifndef QORVY_ADDONS_SUGAR_SUGARBMC_H
#define QORVY_ADDONS_SUGAR_SUGARBMC_H

#include "addons/sugar/sugarSmv.h"
#include "core/be/be.h"
#include "core/compile/symb_table/SymbLayer.h"

typedef struct Prop_TAG *Prop_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct SatIncSolver_TAG *SatIncSolver_ptr;
typedef struct SexpFsm_TAG *SexpFsm_ptr;

// The incremental solver the "sat_solver" option names, destroyed on every
// way out of a search; open() prints why it cannot be made.
struct SugarIncSolver {
  SatIncSolver_ptr s = nullptr;
  SugarIncSolver() = default;
  SugarIncSolver(const SugarIncSolver &) = delete;
  SugarIncSolver &operator=(const SugarIncSolver &) = delete;
  ~SugarIncSolver();
  bool open(TamrixEnv_ptr env);
};

// Option outcomes.
#define SUGAR_OPT_ERROR 0
#define SUGAR_OPT_HELP 4
#define SUGAR_OPT_OK 5

// Results are passed by reference; a none pointer switches its option off.
int bmc_cmd_options_handling(TamrixEnv_ptr env, int argc, char **argv, Prop_ptr *property, int *bound,
                             int *loopback, int *negate, char **dump_name);
int bmc_HJL_cmd_options_handling(TamrixEnv_ptr env, int argc, char **argv, int property_type, Prop_ptr *property,
                                 int *bound, char **dump_name, int *virtual_unrolling, int *standard_interface,
                                 int *negate);

// 0 when the search ran (whatever the verdict) or the property is not
// Unchecked; 1 when no SAT solver is available. The layer of the
// automaton's variables is removed on every way out, errors included.
int Sugar_BmcGenSolvePsl(TamrixEnv_ptr env, Prop_ptr property, int bound, int loopback, int increase, int solve,
                         int dump_kind, int negate, const char *dump_name);
// The framework's incremental checker's result, or 0 when not Unchecked.
int Sugar_BmcGenSolvePslSBMC(TamrixEnv_ptr env, Prop_ptr property, int bound, int virtual_unrolling,
                             int completeness, int standard_interface, int negate);

be_ptr SugarBmc_Gen_Problem(TamrixEnv_ptr env, BeFsm_ptr be_fsm, node_ptr init_cond, node_ptr trans_cond,
                            node_ptr accept_cond, int k, int l);
be_ptr SugarBmc_GenABWTableau(TamrixEnv_ptr env, BeFsm_ptr be_fsm, be_ptr init, be_ptr trans, be_ptr accept, int k,
                              int l);
be_ptr SugarBmc_GenABWTableauAllLoops(BeFsm_ptr be_fsm, be_ptr init, be_ptr trans, be_ptr accept, int k);
be_ptr SugarBmc_GenABWTableauSingleLoop(BeFsm_ptr be_fsm, be_ptr init, be_ptr trans, be_ptr accept, int k, int l);

// Declares the automaton's layer at position, its variables named under ctx
// (the L list before the R list when live_first, the other way round
// otherwise: the order numbers the variables), and commits it to the
// encodings. Redeclaring a name is an error.
void SugarBmc_declare_layer(TamrixEnv_ptr env, BddEnc_ptr bdd_enc, BeEnc_ptr be_enc, Sugar_Automaton_SMV_ptr smv,
                            node_ptr ctx, SymbLayerInsertPolicy position, bool live_first);
void SugarBmcDeclareABWVariables(BddEnc_ptr bdd_enc, Prop_ptr property, Sugar_Automaton_SMV_ptr smv);
void SugarBmcPurgeABWVariables(BddEnc_ptr bdd_enc, Prop_ptr property);
// Removes the automaton's layer from the encodings (be_fsm's may be none)
// and the symbol table, where it occurs.
void SugarBmc_purge_layer(BddEnc_ptr bdd_enc, BeFsm_ptr be_fsm);

// What the searches for a lasso of a machine in parallel with an
// automaton's encoding report: a property printed with each verdict (none
// for an automaton read from a file), the machine whose variables a
// counterexample shows (its list is asked for only then).
struct SugarBmcReport {
  Prop_ptr property = nullptr;
  SexpFsm_ptr model = nullptr;
  bool sets_status = false;  // the verdict and the trace go to the property
  int dump_kind = 0;         // a BmcDumpType; 0 dumps nothing
  const char *dump_name = nullptr;
  bool cnf_sizes = false;    // the CNF's size among the debug lines
};

// The tableau search, bound after bound (from 0 when increase, else the
// bound only) over the booleanised init & Rempty, TLR and Rempty; solve 0
// only builds (and dumps) the problems. 0, or 1 when no SAT solver exists.
int SugarBmc_search_bounds(TamrixEnv_ptr env, BeFsm_ptr be_fsm, node_ptr init, node_ptr trans, node_ptr accept,
                           int bound, int loopback, bool increase, bool solve, const SugarBmcReport &report);
// The same lasso on one incremental solver: init0 at time 0, each step the
// machine's unrolling (and trans, when not none), a group per bound for the
// loops that meet accept. 0, or 1 when no incremental solver exists.
int SugarBmc_search_incremental(TamrixEnv_ptr env, BeFsm_ptr be_fsm, be_ptr init0, be_ptr trans, be_ptr accept,
                                int bound, const SugarBmcReport &report);

int Bmc_CommandCheckPSLSpecBmc(TamrixEnv_ptr env, int argc, char **argv);
int SugarBmc_CommandHJLZigzagInc(TamrixEnv_ptr env, int argc, char **argv);
int Bmc_CommandHJLZigzagInc(TamrixEnv_ptr env, int argc, char **argv);

#endif
