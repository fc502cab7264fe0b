// PSL properties compiled into SMV text in suffix-operator normal form: the
// negation normal form and normalisation of PSL formulas into an LTL skeleton
// with side constraints, the SMV encodings of the suffix-operator automata,
// the two compilation schemes and their shell commands.
#ifndef QORVY_ADDONS_SUGAR_SUGARSONF_H
#define QORVY_ADDONS_SUGAR_SUGARSONF_H

#include <cstdio>

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef struct BoolEnc_TAG *BoolEnc_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;
struct Sugar_Automaton_SMV;

// ---- Normalisation ----------------------------------------------------------
// The result of PslNormalize_fmcad, owned by the caller (normalized_psl_destroy).
// Lists are cons lists of the node manager in the order the elements were made.
struct normalized_psl_TAG {
  node_ptr ltl = nullptr;          // LTL skeleton (core nodes)
  node_ptr ltls = nullptr;         // LTL side constraints (core nodes)
  node_ptr psl = nullptr;          // SONF side constraints (PSL nodes)
  node_ptr new_symbols = nullptr;  // fresh Boolean variables (atoms)
};
typedef normalized_psl_TAG *normalized_psl;

normalized_psl normalized_psl_create(void);
void normalized_psl_destroy(NodeMgr_ptr nm, normalized_psl n);
node_ptr normalized_psl_get_ltl(normalized_psl n);
node_ptr normalized_psl_get_ltls(normalized_psl n);
node_ptr normalized_psl_get_psl(normalized_psl n);
node_ptr normalized_psl_get_new_symbols(normalized_psl n);
void normalized_psl_set_ltl(normalized_psl n, node_ptr v);
void normalized_psl_add_ltls(NodeMgr_ptr nm, normalized_psl n, node_ptr e);
void normalized_psl_add_psl(NodeMgr_ptr nm, normalized_psl n, node_ptr e);
void normalized_psl_add_new_symbol(NodeMgr_ptr nm, normalized_psl n, node_ptr e);

// Negation normal form of a PSL formula (shared nodes). A negated operand of
// an operator it cannot negate is reported and leaves through the error
// manager (status 1); so does a formula nested too deeply.
node_ptr PslNNF(TamrixEnv_ptr env, node_ptr f);
// Every suffix implication replaced by a fresh variable "_PN_<n>" (memoised
// per formula until the package quits); none for none.
normalized_psl PslNormalize_fmcad(TamrixEnv_ptr env, node_ptr f);

bool psl_node_is_suffix_expression(node_ptr n);
node_ptr psl_node_suffix_expression_get_premise(node_ptr n);
node_ptr psl_node_suffix_expression_get_consequence(node_ptr n);
// always(b -> {r} op c) with Booleans b and c (always or G at the top).
bool psl_node_is_sonf(node_ptr f);

// ---- Compilation ------------------------------------------------------------
// Both print on the stream manager's output stream and return 0, or 1 when
// the formula is refused (a branching-subset formula, "formula cannot be
// OBE" on the error stream, nothing else printed). Flags are 0 or 1:
// negate compiles the negation; complete prints a whole main module with the
// atoms declared; observers hands the fairness of the automata to observer
// modules (0: a JUSTICE per block); use_tarn translates each SONF formula as
// a whole. The first scheme adds sonf (0: the formula as one block) and old
// (1: the LTL part as tableau modules).
int psl_print_SONF(TamrixEnv_ptr env, node_ptr formula, int negate, int complete, int observers, int use_tarn,
                   int sonf, int old);
int psl_print_SONF_automata_addon(TamrixEnv_ptr env, node_ptr formula, int negate, int complete, int observers,
                                  int use_tarn, int sonf, int old);
// The second scheme: suffix operators removed by rewriting, SONF formulas
// split with fresh variables "__date07_P<n>", the LTL part split into INIT,
// INVAR, TRANS and the LTLSPEC. With all flags 0 no main module is printed.
int psl_print_SONF_DATE(TamrixEnv_ptr env, node_ptr formula, int negate, int complete, int observers, int use_tarn);
// The same with the SERE automata of the automata add-on over enc.
int psl_print_SONF_DATE_automata_addon(BoolEnc_ptr enc, node_ptr formula, int negate, int complete, int observers,
                                       int use_tarn);

// ---- Encodings ----------------------------------------------------------------
// One encoded automaton per SONF formula of the cons list (none where the
// construction gives none), memoised per (formula, use_tarn) for the run. The
// records belong to the package (released when its memo tables are).
node_ptr psl_automata_list_fmcad(TamrixEnv_ptr env, node_ptr sonf_list, int use_tarn);
node_ptr psl_automata_list_fmcad_automata_addon(BoolEnc_ptr enc, node_ptr sonf_list, int use_tarn);

// A module's sections in printing order; kinds are VAR, DEFINE, TRANS, INIT
// and JUSTICE (node codes), each with its expression or list.
struct SugarSonfSection {
  int kind;
  node_ptr body;
};
struct SugarSonfModule {
  node_ptr name = nullptr;
  SugarSonfSection sections[8];
  int count = 0;
};
// The module of an encoded automaton (named norm_psl_spec_<n>); false for none.
bool Sugar_Automaton_SMVGetLTLModule(TamrixEnv_ptr env, Sugar_Automaton_SMV *encoded, int observers,
                                     SugarSonfModule *out);
void psl_SONF_print_module(FILE *file, MasterPrinter_ptr printer, const SugarSonfModule &module, int with_header);

// Releases the records the encodings and memo tables own; called when the
// package's memo tables are emptied or released.
void sugar_sonf_release(TamrixEnv_ptr env);

// ---- Commands -------------------------------------------------------------------
int PSL_CommandPrintSONFSMV_fmcad(TamrixEnv_ptr env, int argc, char **argv);
int PSL_CommandPrintSONFSMV_date07(TamrixEnv_ptr env, int argc, char **argv);

#endif
