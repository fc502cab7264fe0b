// Services of both SBMC engines: the formula to refute, fresh state
// variables with unique names, the loop selector, the variables of a
// formula, counterexamples read from the solver wrapper and diagnostics.
#ifndef QORVY_CORE_BMC_SBMC_SBMCUTILS_H
#define QORVY_CORE_BMC_SBMC_SBMCUTILS_H

#include <cstdio>
#include <string>
#include <vector>

#include "core/bmc/sbmc/sbmcSolver.h"
#include "core/bmc/sbmc/sbmcStructs.h"
#include "core/trace/Trace.h"
#include "core/utils/NodeList.h"

typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct TraceMgr_TAG *TraceMgr_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

// -1 on a fresh environment; 0 after the reset and one increment.
int sbmc_get_unique_id(TamrixEnv_ptr env);
void sbmc_increment_unique_id(TamrixEnv_ptr env);

// The same counter kept under another environment key, for an engine that
// numbers its variables apart from this one's.
int sbmc_unique_id_of(TamrixEnv_ptr env, const char *key);
void sbmc_unique_id_step(TamrixEnv_ptr env, const char *key);
// "<id>_<name>" with the id under key, declared as sbmc_add_new_state_variable.
node_ptr sbmc_add_numbered_state_variable(TamrixEnv_ptr env, const char *key, SymbLayer_ptr layer,
                                          const char *name);
// n variables "<id>_#LTL_t<counter>", the counter incremented for each.
std::vector<node_ptr> sbmc_numbered_fresh_state_vars(TamrixEnv_ptr env, const char *key, SymbLayer_ptr layer,
                                                     unsigned n, unsigned *counter);

// pd + 1 translation variables for the record (numbered under key), the
// depth-0 one in front of pd0, the deeper ones in front of pdx.
template <class Expr>
void sbmc_give_trans_vars(TamrixEnv_ptr env, const char *key, SbmcNodeInfo<Expr> *info, SymbLayer_ptr layer,
                          NodeList_ptr pd0, NodeList_ptr pdx, unsigned *counter)
{
  const unsigned pd = static_cast<unsigned>(info->past_depth);
  auto *vars = new std::vector<node_ptr>(sbmc_numbered_fresh_state_vars(env, key, layer, pd + 1, counter));
  delete info->trans_vars;
  info->trans_vars = vars;
  NodeList_prepend(pd0, (*vars)[0]);
  for (unsigned d = 1; d <= pd; ++d) NodeList_prepend(pdx, (*vars)[d]);
}

// "<id>_<name>", declared in the layer as a Boolean state variable; a name
// the layer cannot take is reported by the error manager.
node_ptr sbmc_add_new_state_variable(TamrixEnv_ptr env, SymbLayer_ptr layer, const char *name);
// "<id>_#LTL_t<counter>", the counter incremented.
node_ptr sbmc_1_fresh_state_var(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned *index);
std::vector<node_ptr> sbmc_n_fresh_state_vars(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned n, unsigned *index);
// pd + 1 translation variables for the node, the depth-0 one in front of
// pd0, the deeper ones in front of pdx.
void sbmc_allocate_trans_vars(TamrixEnv_ptr env, sbmc_node_info *info, SymbLayer_ptr layer, NodeList_ptr pd0,
                              NodeList_ptr pdx, unsigned *counter);

// The layer "SBMC LOOP var" with "#SBMC_LTL_l", committed to the Boolean,
// BE and BDD encodings (an earlier one removed first).
void sbmc_add_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr fsm);
const char *sbmc_loop_var_layer_name(void);

// Whether the property's Boolean machine has compassion constraints; the
// engines refuse such properties before they create anything.
bool sbmc_has_compassion(Prop_ptr prop);
// NOT p AND G F j for each propositional justice constraint j, in NNF.
node_ptr sbmc_make_boolean_formula(BddEnc_ptr bdd_enc, Prop_ptr ltlprop);
// Each variable of f once, in reverse order of discovery; a new list.
NodeList_ptr sbmc_find_formula_vars(TamrixEnv_ptr env, node_ptr ltlspec);
void sbmc_find_relevant_vars(state_vars_struct_ptr svs, BeFsm_ptr be_fsm, node_ptr bltlspec);
// The record's formula state and input variables from vars (the variables
// of the formula), and its simple-path variables: the transition relation's
// state variables, then those, each once. Frozen variables are left out;
// any other symbol is an internal error.
void sbmc_sort_relevant_vars(state_vars_struct_ptr svs, SymbTable_ptr st, NodeList_ptr vars);

// The layer out of the artifacts class (when there) and the symbol table.
void sbmc_drop_layer(SymbTable_ptr st, const char *name);

// The zig-zag check's output lines: the verdict at bound k, and the bound
// line (format takes k) with the property at verbose level 3.
void sbmc_print_verdict(TamrixEnv_ptr env, Prop_ptr prop, int k, const char *verdict);
void sbmc_print_bound_line(TamrixEnv_ptr env, Prop_ptr prop, const char *format, int k);

// Steps 1 .. k + 1 from internal times 2 .. k + 2 of the model; the loop
// from the loop selector, announced on the output stream.
Trace_ptr Sbmc_Utils_fill_cntexample(BeEnc_ptr be_enc, sbmc_MetaSolver *solver, node_ptr l_var, const int k,
                                     Trace_ptr trace);
Trace_ptr Sbmc_Utils_generate_cntexample(BeEnc_ptr be_enc, sbmc_MetaSolver *solver, node_ptr l_var, const int k,
                                         const char *trace_name, NodeList_ptr symbols);
// Announced, registered and printed with the default plugin.
Trace_ptr Sbmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr tm, sbmc_MetaSolver *solver,
                                                   node_ptr l_var, const int k, const char *trace_name,
                                                   NodeList_ptr symbols);

// "L", "E" or the model time.
std::string sbmc_real_k_string(const unsigned k_real);

// Diagnostics to the logger at verbose_level 2 and above.
void sbmc_print_Fvarmap(TamrixEnv_ptr env, FILE *out, node_ptr var, node_ptr formula);
void sbmc_print_Gvarmap(TamrixEnv_ptr env, FILE *out, node_ptr var, node_ptr formula);
void sbmc_print_varmap(TamrixEnv_ptr env, FILE *out, node_ptr node, sbmc_node_info *info);
void sbmc_print_node(TamrixEnv_ptr env, FILE *out, const char *prefix, node_ptr node, const char *postfix);
void sbmc_print_node_list(TamrixEnv_ptr env, FILE *out, NodeList_ptr list);

#endif /* QORVY_CORE_BMC_SBMC_SBMCUTILS_H */
