// Further operations of the decision-diagram package: group trees, ADD
// operators over framework leaves, composition and variable maps,
// generalised cofactors, cube and minterm utilities, graph writers and
// consistency checks. Conventions as in kdd.h: results are unreferenced
// edges, NULL is failure with the reason in Kdd_ReadErrorCode.
#ifndef QORVY_KDD_KDDOPS_H
#define QORVY_KDD_KDDOPS_H

#include "kdd/kdd.h"

// Group trees. The manager owns its trees; Kdd_Quit does not release them,
// so their holder calls Kdd_FreeTree/Kdd_FreeZddTree first.
MtrGroupNode* Kdd_MakeTreeNode(KddManager* manager, unsigned low, unsigned size, unsigned type);
void Kdd_SetTree(KddManager* manager, MtrGroupNode* tree);
MtrGroupNode* Kdd_ReadTree(KddManager* manager);
void Kdd_FreeTree(KddManager* manager);
MtrGroupNode* Kdd_ReadZddTree(KddManager* manager);
void Kdd_FreeZddTree(KddManager* manager);

#endif
