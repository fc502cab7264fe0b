// Receptiveness: whether a model accepts every value of its uncontrollable
// variables, initially and at every step. The model is completed with a
// Boolean sink that becomes (and stays) true exactly when the uncontrollables
// take values the model cannot follow; the model is receptive when the sink
// is never reached, possibly under an LTL assumption.
#ifndef QORVY_ADDONS_RECEPT_RECEPT_H
#define QORVY_ADDONS_RECEPT_RECEPT_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SexpFsm_TAG *SexpFsm_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct Slist_TAG *Slist_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef struct Recept_problem_TAG *Recept_problem_ptr;

// Engine kinds; RECEPT_ANY resolves at creation to SMT when the model has an
// infinite-precision variable, else to BDD.
enum { RECEPT_BDD = 1, RECEPT_SMT = 2, RECEPT_ANY = 3 };

void Recept_init(void);
void Recept_quit(void);
// Adds recept_edit_uncontrollables and recept_check_receptiveness.
void Recept_init_cmd(TamrixEnv_ptr env);
// Removes the commands and releases the uncontrollables list of the shell.
void Recept_quit_cmd(TamrixEnv_ptr env);

// The expression with assignments as equalities (memberships when a set is
// assigned) and init(x) as x, so that
// written constraints read back as plain constraints (iterative walk).
node_ptr Recept_remove_eqdef(NodeMgr_ptr nm, node_ptr expr);

// A problem over the model's scalar FSM (not owned) and the uncontrollables
// (not owned). Without a sink a fresh Boolean state variable "__recept_sink*"
// is declared in a new layer and committed to the Boolean and BDD encoders.
// Release with Recept_problem_destroy (the sink layer stays).
Recept_problem_ptr Recept_problem_create(TamrixEnv_ptr env, int kind, SexpFsm_ptr model,
                                         node_ptr sink, Slist_ptr uncontrollables);
void Recept_problem_destroy(TamrixEnv_ptr env, Recept_problem_ptr problem);
int Recept_problem_get_kind(Recept_problem_ptr problem);

// The completed model (caller owns it). An SMT problem needs the model's SMT
// encoding (go_zolv) and finds the dead states by quantifier elimination;
// failures are located errors.
SexpFsm_ptr Recept_build_total_fsm(TamrixEnv_ptr env, Recept_problem_ptr problem);
// Whether the last total FSM of an SMT problem has every dead state: a
// controlled integer eliminated over the rationals finds only some, so a
// sink never reached then proves nothing (a sink reached still does).
bool Recept_problem_is_exact(Recept_problem_ptr problem);
// A new LTL property "assumption -> G !sink" over the total FSM (built when
// none is given; the property takes a copy), caller owns it.
Prop_ptr Recept_build_receptiveness_test(TamrixEnv_ptr env, Recept_problem_ptr problem,
                                         SexpFsm_ptr total, node_ptr assumption);
// The status of the checked property: 2 receptive, 3 not, 1 undecided.
int Recept_test_receptiveness(TamrixEnv_ptr env, Recept_problem_ptr problem, SexpFsm_ptr total,
                              node_ptr assumption);
// Writes the total model with its LTLSPEC as SMV; 0 on success, 1 (with
// "Unable to open file" and nothing built) when the file cannot be opened.
int Recept_dump_receptiveness_smv(TamrixEnv_ptr env, Recept_problem_ptr problem, SexpFsm_ptr total,
                                  node_ptr assumption, const char *file_name);

#endif
