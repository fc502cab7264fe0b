// Variable group trees: nested ranges of levels that reordering moves as
// blocks. Nodes are malloc'ed records released with free; a tree belongs to
// whoever holds its root.
#ifndef QORVY_MTR_MTR_H
#define QORVY_MTR_MTR_H

#include <cstdio>

// Group flags.
constexpr unsigned MTR_DEFAULT = 0;
constexpr unsigned MTR_TERMINAL = 1;
constexpr unsigned MTR_SOFT = 2;
constexpr unsigned MTR_FIXED = 4;
constexpr unsigned MTR_NEWNODE = 8;

struct MtrGroupNode {
  unsigned flags;
  unsigned low;
  unsigned size;
  unsigned index;
  MtrGroupNode* parent;
  MtrGroupNode* child;
  MtrGroupNode* elder;
  MtrGroupNode* younger;
  // Last child, so that appending a group does not walk the children; every
  // mutator below keeps it.
  MtrGroupNode* youngest;
};

MtrGroupNode* Mtr_AllocNode();
void Mtr_DeallocNode(MtrGroupNode* node);
MtrGroupNode* Mtr_InitTree();
MtrGroupNode* Mtr_InitGroupTree(int lower, int size);
// Releases the node, its subtree (unless terminal) and its younger siblings.
void Mtr_FreeTree(MtrGroupNode* node);
// Copy of the node, its subtree and younger siblings with ranges scaled by
// expansion; NULL for a null node, expansion < 1 or no memory.
MtrGroupNode* Mtr_CopyTree(MtrGroupNode* node, int expansion);

void Mtr_MakeFirstChild(MtrGroupNode* parent, MtrGroupNode* child);
void Mtr_MakeLastChild(MtrGroupNode* parent, MtrGroupNode* child);
void Mtr_MakeNextSibling(MtrGroupNode* node, MtrGroupNode* sibling);
MtrGroupNode* Mtr_CreateFirstChild(MtrGroupNode* parent);
MtrGroupNode* Mtr_CreateLastChild(MtrGroupNode* parent);

// The group [low, low+size) under root, made (adopting the children it
// covers) or found; NULL when it would cut a group or lies outside root.
MtrGroupNode* Mtr_MakeGroup(MtrGroupNode* root, unsigned low, unsigned size, unsigned flags);
MtrGroupNode* Mtr_FindGroup(MtrGroupNode* root, unsigned low, unsigned size);
// Replaces the group by its children and releases it; returns its parent,
// NULL for the root (unchanged).
MtrGroupNode* Mtr_DissolveGroup(MtrGroupNode* group);
// Exchanges two adjacent siblings and shifts their levels; 0 leaves the
// tree unchanged.
int Mtr_SwapGroups(MtrGroupNode* first, MtrGroupNode* second);

void Mtr_PrintTree(MtrGroupNode* node);
void Mtr_PrintGroups(MtrGroupNode* root, int silent);
// Writes the nested range form to fp (Mtr_PrintGroups writes to stdout).
void mtrPrintGroupsTo(FILE* fp, MtrGroupNode* root);
// Tree over nleaves levels read from triples "low size FLAGS"; NULL on any
// malformed triple (nothing is left allocated).
MtrGroupNode* Mtr_ReadGroups(FILE* fp, int nleaves);

#endif
