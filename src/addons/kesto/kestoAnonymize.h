// Anonymised specifications: user names replaced through a node
// anonymiser, which keeps the map between them.
#ifndef QORVY_ADDONS_KESTO_KESTO_ANONYMIZE_H
#define QORVY_ADDONS_KESTO_KESTO_ANONYMIZE_H

#include "addons/kesto/KestoSpec.h"

typedef struct NodeAnonymizerBase_TAG *NodeAnonymizerBase_ptr;

// A new specification: a copy of spec with every component anonymised
// (the component named "system" keeps its name); spec is unchanged.
KestoSpec_ptr Kesto_Anonymize_spec(KestoSpec_ptr spec, NodeAnonymizerBase_ptr anonymizer);
// In place; 0.
int Kesto_Anonymize_component(KestoComponent_ptr self, NodeAnonymizerBase_ptr anonymizer);
int Kesto_Anonymize_contract(KestoContract_ptr self, NodeAnonymizerBase_ptr anonymizer);
int Kesto_Anonymize_operation(KestoOperation_ptr self, NodeAnonymizerBase_ptr anonymizer);

#endif
