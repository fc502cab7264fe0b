// The symbolic expansion graph of an alternating automaton (the construction
// of Miyano and Hayashi over BDD sets of locations) and its searches for
// accepting lassos, with the drivers sugar_mh_makegraph and abw_mh_makegraph.
#ifndef QORVY_ADDONS_SUGAR_SUGARMH_H
#define QORVY_ADDONS_SUGAR_SUGARMH_H

#include <utility>
#include <vector>

#include "core/dd/dd.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;

// One pair (S, O): active locations and pending obligations. The graph owns
// one reference to each BDD.
struct MH_Graph_Node {
  int number = 0;
  int depth = -1;
  bdd_ptr S = nullptr;
  bdd_ptr O = nullptr;
  std::vector<MH_Graph_Node *> parents;  // most recent first
  std::vector<MH_Graph_Node *> sons;     // most recent first
};

struct MH_Graph;
typedef MH_Graph *MH_Graph_ptr;

// Builds the whole graph from (init, rempty) breadth-first; every BDD is
// only read. Released with MH_Graph_free.
MH_Graph_ptr MH_Graph_Build(TamrixEnv_ptr env, BddEnc_ptr enc, bdd_ptr tlr, bdd_ptr lcube, bdd_ptr f,
                            bdd_ptr rempty, bdd_ptr init);
void MH_Graph_free(MH_Graph_ptr g);
MH_Graph_Node *MH_Graph_root(MH_Graph_ptr g);
int MH_Graph_size(MH_Graph_ptr g);

// The distinct (l, k) of the lassos of exactly k nodes from the root whose
// loop holds a node without obligations, most recently found first.
std::vector<std::pair<int, int>> MH_Graph_ComputeAccRunKL(MH_Graph_ptr g, bdd_ptr rempty, int k);

// One accepting lasso by nested depth-first search: the numbers of its nodes
// from the root, the last being the loop-back node; empty when none.
std::vector<int> MH_Graph_ComputeAccRun(MH_Graph_ptr g, bdd_ptr rempty);

int Sugar_PslExpSymb(TamrixEnv_ptr env, Prop_ptr prop, int k, int negate);

int SugarBmc_CommandMakeMHGraph(TamrixEnv_ptr env, int argc, char **argv);
int ABWBmc_CommandMakeMHGraph(TamrixEnv_ptr env, int argc, char **argv);

#endif
