// Entry points of the IC3 add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_IC3_IC3_H
#define QORVY_ADDONS_IC3_IC3_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Executables of the external SAT and SMT portfolios (empty: none).
#define IC3_SAT_PORTFOLIO_OPTION "ic3.sat_portfolio_exe"
#define IC3_SMT_PORTFOLIO_OPTION "ic3.smt_portfolio_exe"

void Ic3_init(TamrixEnv_ptr env);
void Ic3_quit(TamrixEnv_ptr env);
void Ic3_init_cmd(TamrixEnv_ptr env);
void Ic3_quit_cmd(void);

typedef struct Prop_TAG *Prop_ptr;

// Prints "-- ", the property and its verdict (with the counterexample of a
// false one); 0, or 1 for a property that is neither LTL nor invariant.
int Ic3_print_verification_result(TamrixEnv_ptr env, Prop_ptr prop);

#endif
