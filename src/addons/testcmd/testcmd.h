// The expression-inliner self-check command _test_sexp_inliner and the
// package's init and quit, called by the add-on hubs.
#ifndef QORVY_ADDONS_TESTCMD_TESTCMD_H
#define QORVY_ADDONS_TESTCMD_TESTCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct VarsHandler_TAG *VarsHandler_ptr;
typedef struct SexpFsm_TAG *SexpFsm_ptr;
typedef struct SexpInliner_TAG *SexpInliner_ptr;
typedef struct InlineRes_TAG *InlineRes_ptr;

void TestCmd_init(void);
void TestCmd_quit(void);
void TestCmd_init_cmd(TamrixEnv_ptr env);
void TestCmd_quit_cmd(TamrixEnv_ptr env);

// Inlines INVAR, INIT, TRANS and INVAR again of the machine's flat
// hierarchy and proves each inlining kept the section's meaning. A failed
// proof or a solver failure is an internal error of the framework.
void SexpInliner_test(TamrixEnv_ptr env, VarsHandler_ptr dd_vars, SexpFsm_ptr fsm);
void sexp_inliner_self_check(TamrixEnv_ptr env, VarsHandler_ptr dd_vars, SexpInliner_ptr inliner,
                             InlineRes_ptr res);
// Test seam: 0 none, 1 drops one extracted equivalence, 2 weakens the
// inlined expression to TRUE, 3 adds a false extracted fact. The formula of
// a failed check is stored in *failed_formula when it is not null.
void SexpInliner_test_set_corruption(int mode, node_ptr *failed_formula);

#endif
