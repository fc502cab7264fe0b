// Fault trees derived from the contracts alone.
#ifndef QORVY_ADDONS_KESTO_KESTO_FAULT_TREE_H
#define QORVY_ADDONS_KESTO_KESTO_FAULT_TREE_H

#include <utility>
#include <vector>

#include "addons/kesto/KestoSpec.h"

// 1 for a text naming a failure output port ("FAILURE_O"), 2 for an input
// port ("FAILURE_I"), else 0.
int kesto_is_failure_port(TamrixEnv_ptr env, const char *text);

// For every contract of the system component: the fault dependencies of
// the refinement's obligations with failure ports, printed as a tree and
// written as the FaultTree+ tables "<dir>/<port>-gates.txt" and
// "-events.txt". Engine codes as the -a switch (0 bmc, 3 bdd, 4 auto,
// 6 ic3). Errors end the command; no model stays behind.
void KestoSpec_generate_fault_tree(KestoSpec_ptr spec, int algorithm, int bound, const char *dir);

// The text tree of top over a table of (port, formula), and with a
// prefix its FaultTree+ tables "<prefix>gates.txt" and "<prefix>events.txt".
void KestoFaultTree_print(TamrixEnv_ptr env, const std::vector<std::pair<node_ptr, node_ptr>> &table, node_ptr top,
                          const char *prefix);

#endif
