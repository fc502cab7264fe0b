// The tableau self-test: SMV files whose LTL properties all hold exactly
// when the BMC tableaux are right (the tableau of f at bound k and loop l,
// read back as a formula, implies f), to be checked with the BDD engine.
#ifndef QORVY_CORE_BMC_BMCTEST_H
#define QORVY_CORE_BMC_BMCTEST_H

#include <cstdio>

#include "core/be/be.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct node_TAG *node_ptr;

// Top operators of a generated formula: 0 none, 1 G, 2 F, 3 U, 4 V, 5 H,
// 6 O, 7 S, 8 T.
enum {
  BMC_TEST_OP_NONE = 0,
  BMC_TEST_OP_G,
  BMC_TEST_OP_F,
  BMC_TEST_OP_U,
  BMC_TEST_OP_R,
  BMC_TEST_OP_H,
  BMC_TEST_OP_O,
  BMC_TEST_OP_S,
  BMC_TEST_OP_T
};

// Writes one test of f (in negation normal form), or of a formula
// generated over the state variables of "+8_be_fsm" with the top operator
// and budgets (depth, connectives; past operators only when allowed), for
// bound k and absolute loop l (or the no-loop code): into
// "Bmc_TestTableau.smv", or with cross into "Bmc_TestTableau_BMC.smv" (f)
// and "Bmc_TestTableau_BDD.smv" (lasso -> f). The first test after start-up
// or Bmc_TestReset creates the files, later ones append. 0, or 1 after a
// message when a file cannot be opened or there is no state variable.
int Bmc_Test_test_tableau(TamrixEnv_ptr env, node_ptr wff, int op, int max_depth, int max_conns, bool past,
                          bool cross, int k, int l);
// The bare tableau of f at time 0 (no fairness, no loop condition): the
// past-time one for a formula with past operators or under option
// bmc_force_pltl_tableau, the future-time one otherwise.
be_ptr Bmc_GetTestTableau(BeEnc_ptr be_enc, node_ptr wff, int k, int l);
// Forgets the formulas written (the next test creates the files anew) and
// restarts the generator of random formulas.
void Bmc_TestReset(void);

// Exposed for the tests: a random formula over the state variables of the
// encoding, and the text of a formula in the test files' syntax (variables
// as p and their position among the state variables).
node_ptr bmc_test_gen_wff(BeEnc_ptr be_enc, int max_depth, int max_conns, bool past);
void bmc_test_bexpr_output(BeEnc_ptr be_enc, FILE *out, node_ptr wff);

#endif /* QORVY_CORE_BMC_BMCTEST_H */
