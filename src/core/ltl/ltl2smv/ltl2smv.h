// The LTL tableau builder: an LTL formula with past operators becomes an
// SMV module whose fair paths, composed with a model, are exactly the
// model's paths that satisfy the formula. Boolean variables stand for the
// next and previous values of the temporal subformulas, DEFINEs give each
// until and since its fixpoint expansion, and JUSTICE constraints force
// every positively occurring until to be fulfilled.
#ifndef QORVY_CORE_LTL_LTL2SMV_LTL2SMV_H
#define QORVY_CORE_LTL_LTL2SMV_LTL2SMV_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;

// The MODULE declaration (fresh nodes) named "ltl_spec_<n>" for the formula.
node_ptr ltl2smv(TamrixEnv_ptr env, unsigned int n, node_ptr formula);
// The same with all justice constraints folded into one.
node_ptr ltl2smv_single_justice(TamrixEnv_ptr env, unsigned int n, node_ptr formula);
// The common work; names is null or three texts (variable prefix, variable
// suffix, module prefix), each null for "LTL_", "_SPECF_", "ltl_spec_".
node_ptr ltl2smv_core(TamrixEnv_ptr env, unsigned int n, node_ptr formula, bool single_justice,
                      const char *const *names);

#endif /* QORVY_CORE_LTL_LTL2SMV_LTL2SMV_H */
