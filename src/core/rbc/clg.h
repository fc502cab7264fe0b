// Clause graphs: a symbolic CNF as a DAG of literals, conjunctions and
// disjunctions, expanded into clauses only at the end. The compact CNF
// conversion builds its forms with them.
#ifndef QORVY_CORE_RBC_CLG_H
#define QORVY_CORE_RBC_CLG_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

typedef struct Clg_Vertex *clause_graph;
typedef struct ClgManager *ClgManager_ptr;

// Labels of inner vertices; a leaf's label is its literal (leaves are told
// apart by their kind, so literals 10 and 11 are leaves too).
#define CLG_CONJ 10
#define CLG_DISJ 11

// Expansion types: literals as they are (20, 22) or doubled for an
// external encoding (21: 2l and 2l + 1).
#define CLG_DIMACS 20
#define CLG_ZCHAFF 21
#define CLG_NUSMV 22

// Receives one clause of len literals (the buffer is reused).
typedef void (*Clg_Commit)(void *data, int *clause, int len);

// A manager owns every vertex it makes and frees them all at once.
ClgManager_ptr ClgManager_create(void);
void ClgManager_destroy(ClgManager_ptr cm);

// A null graph stands for a form that is not needed: conjunction and
// disjunction absorb it.
clause_graph Clg_Lit(ClgManager_ptr cm, int literal);
clause_graph Clg_Conj(ClgManager_ptr cm, clause_graph a, clause_graph b);
clause_graph Clg_Disj(ClgManager_ptr cm, clause_graph a, clause_graph b);
// Clauses the graph expands to (0 for null; saturates at INT_MAX).
int Clg_Size(clause_graph g);
// Literals of the longest clause of g (0 for null; saturates at INT_MAX).
int Clg_Width(clause_graph g);
// Calls commit on every clause of g: one clause from each operand of every
// disjunction on the path, without repeated literals; tautologies dropped.
void Clg_Extract(TamrixEnv_ptr environment, clause_graph g, int type, Clg_Commit commit,
                 void *data);

#endif
