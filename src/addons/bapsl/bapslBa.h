// The Boolean-abstraction checker of PSL formulas: atomic propositions and
// maximal temporal subformulas become fresh Boolean atoms, the prime
// implicants of the abstraction are taken one at a time and each is
// decided by the fair states of the conjunction it stands for (by BDDs or
// by incremental SAT-based bounded model checking with a growing bound).
#ifndef QORVY_ADDONS_BAPSL_BAPSLBA_H
#define QORVY_ADDONS_BAPSL_BAPSLBA_H

#include <cstdint>

#include "core/dd/dd.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct BaPsl_Ba_TAG *BaPsl_Ba_ptr;

// Outcome of a check: the formula has a fair path, has none, or could not
// be decided (a SAT run without answer where one is needed, a time-out, a
// refused compilation); the last prints its reason.
enum BaPslVerdict { BAPSL_SAT = 0, BAPSL_UNSAT = 1, BAPSL_UNDECIDED = 2 };

// Reads the encodings of the environment; destroyed with BaPsl_Ba_destroy.
BaPsl_Ba_ptr BaPsl_Ba_create(TamrixEnv_ptr env);
void BaPsl_Ba_destroy(BaPsl_Ba_ptr self);

// The property is not owned; the checked formula becomes its negation.
void BaPsl_Ba_set_psl_prop(BaPsl_Ba_ptr self, Prop_ptr property);
void BaPsl_Ba_set_path_quantifier(BaPsl_Ba_ptr self, int q);
// Stored as the value plus one per cent rounded up.
void BaPsl_Ba_set_construction_timeout(BaPsl_Ba_ptr self, uint32_t seconds);
void BaPsl_Ba_set_search_timeout(BaPsl_Ba_ptr self, uint32_t seconds);
void BaPsl_Ba_set_timeouts(BaPsl_Ba_ptr self, uint32_t construction, uint32_t search);
uint32_t BaPsl_Ba_get_construction_timeout(const BaPsl_Ba_ptr self);
uint32_t BaPsl_Ba_get_search_timeout(const BaPsl_Ba_ptr self);

node_ptr BaPsl_Ba_get_formula(const BaPsl_Ba_ptr self);
node_ptr BaPsl_Ba_get_ba_formula(const BaPsl_Ba_ptr self);
// Cons lists in creation order (owned by the checker).
node_ptr BaPsl_Ba_get_ba_sat_atoms(const BaPsl_Ba_ptr self);
node_ptr BaPsl_Ba_get_ba_theory_atoms(const BaPsl_Ba_ptr self);
// The subformula an atom stands for, and the atom of a subformula (null
// when none).
node_ptr BaPsl_Ba_atom_expr(const BaPsl_Ba_ptr self, node_ptr atom);
node_ptr BaPsl_Ba_expr_atom(const BaPsl_Ba_ptr self, node_ptr expr);

// Builds the abstraction and declares its atoms in the layer
// "__BAPSL_BA_BA_LAYER"; an operator outside the abstraction's lists is an
// internal error.
void BaPsl_Ba_generate_ba(BaPsl_Ba_ptr self);

BaPslVerdict BaPsl_Ba_check(BaPsl_Ba_ptr self, bool use_bdd, bool feedback, bool tacas07, bool not_monolithic,
                            bool ltl2smv4psl, bool automata_library);
BaPslVerdict BaPsl_Ba_check_noba(BaPsl_Ba_ptr self, bool use_bdd, bool tacas07, bool not_monolithic,
                                 bool ltl2smv4psl, bool automata_library);

// The package log: nothing below the level; at verbose_level 3 and above a
// local time stamp first.
void BaPsl_Log(TamrixEnv_ptr env, int level, const char *format, ...) __attribute__((format(printf, 3, 4)));
void BaPsl_Log_entryexit(TamrixEnv_ptr env, const char *name, bool exiting, bool is_private);

// The SMV module text of a PSL formula (CONTEXT node) for the fair-state
// computations, headed "MODULE ltl_spec_<n>", on out. 0, or 1 when the
// compilation refused the formula (its message is on the error stream).
int bapsl_print_psl_module(TamrixEnv_ptr env, FILE *out, unsigned n, node_ptr formula, bool tacas07,
                           bool not_monolithic, bool ltl2smv4psl, bool automata_library);

// The module of bapsl_print_psl_module parsed back (through a temporary
// file, removed on every path); null after a refusal or a parse failure.
node_ptr bapsl_sugar_psl2smv(TamrixEnv_ptr env, unsigned n, node_ptr formula, bool tacas07, bool not_monolithic,
                             bool ltl2smv4psl, bool automata_library);

#endif
