// LTL checking with BDDs: the negated formula becomes a tableau module,
// flattened into a layer of its own, encoded and composed with the
// property's BDD machine; the property holds exactly when the product has
// no fair path from an initial state. The stages are held by one record so
// that add-ons can run them with their own tableau builders.
#ifndef QORVY_CORE_LTL_LTL_H
#define QORVY_CORE_LTL_LTL_H

#include <cstdio>

#include "core/dd/dd.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct Trace_TAG *Trace_ptr;
typedef struct Ltl_StructCheckLtlSpec_TAG *Ltl_StructCheckLtlSpec_ptr;

// A tableau builder: (environment, specification number, formula) to a
// MODULE declaration named "ltl_spec_<number>".
typedef node_ptr (*Ltl_StructCheckLtlSpec_oreg2smv)(TamrixEnv_ptr env, unsigned int n, node_ptr formula);

Ltl_StructCheckLtlSpec_ptr Ltl_StructCheckLtlSpec_create(TamrixEnv_ptr env, Prop_ptr prop);
void Ltl_StructCheckLtlSpec_destroy(Ltl_StructCheckLtlSpec_ptr self);

// Between creation and building.
void Ltl_StructCheckLtlSpec_set_oreg2smv(Ltl_StructCheckLtlSpec_ptr self, Ltl_StructCheckLtlSpec_oreg2smv builder);
void Ltl_StructCheckLtlSpec_set_ltl2smv(Ltl_StructCheckLtlSpec_ptr self, Ltl_StructCheckLtlSpec_oreg2smv builder);
void Ltl_StructCheckLtlSpec_set_negate_formula(Ltl_StructCheckLtlSpec_ptr self, bool negate);
void Ltl_StructCheckLtlSpec_set_do_rewriting(Ltl_StructCheckLtlSpec_ptr self, bool rewrite);
// For a tableau builder that reads PSL itself: it gets the property's own
// expression (forall replicators removed), not its LTL core form, which
// does not exist for SEREs outside the LTL subset; no rewriting is done.
void Ltl_StructCheckLtlSpec_set_psl_to_builder(Ltl_StructCheckLtlSpec_ptr self, bool psl);

void Ltl_StructCheckLtlSpec_build(Ltl_StructCheckLtlSpec_ptr self);
void Ltl_StructCheckLtlSpec_check(Ltl_StructCheckLtlSpec_ptr self);
void Ltl_StructCheckLtlSpec_print_result(Ltl_StructCheckLtlSpec_ptr self);
// Builds, announces, registers and prints the counterexample; stores its
// number in the property.
void Ltl_StructCheckLtlSpec_explain(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols);
// The new, unregistered counterexample over the symbols.
Trace_ptr Ltl_StructCheckLtlSpec_build_counter_example(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols);
// A counterexample whose loop passes through the states of last and whose
// last state is one of them (new, unregistered); null when no fair path
// meets last infinitely often.
Trace_ptr Ltl_StructCheckLtlSpec_build_counter_example_loop(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols,
                                                            bdd_ptr last);

// s0 itself (owned by the check), and a new BDD of s0 without the tableau
// variables.
bdd_ptr Ltl_StructCheckLtlSpec_get_s0(Ltl_StructCheckLtlSpec_ptr self);
bdd_ptr Ltl_StructCheckLtlSpec_get_clean_s0(Ltl_StructCheckLtlSpec_ptr self);

// The whole check of an LTL (or LTL-subset PSL) property.
void Ltl_CheckLtlSpec(TamrixEnv_ptr env, Prop_ptr prop);
// Registers Ltl_CheckLtlSpec as the checker Prop_verify uses for LTL (and
// LTL-like PSL) properties; start-up calls it.
void Ltl_register_checker(void);

// Translates one formula with the builder and merges the flattened module,
// instantiated under the context, into the hierarchy; the module's symbols
// go to the layer. The constant TRUE adds nothing.
void Ltl_spec_to_hierarchy(TamrixEnv_ptr env, node_ptr formula, node_ptr context,
                           Ltl_StructCheckLtlSpec_oreg2smv builder, SymbLayer_ptr layer,
                           FlatHierarchy_ptr flat_hierarchy);

// "LTL specification " and the property printed with the method.
void print_ltlspec(FILE *stream, Prop_ptr prop, int method);

#endif /* QORVY_CORE_LTL_LTL_H */
