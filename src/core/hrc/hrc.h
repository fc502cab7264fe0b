// Module hierarchy package: the model's tree in the environment.
#ifndef QORVY_CORE_HRC_HRC_H
#define QORVY_CORE_HRC_HRC_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Environment key of the root HrcNode of the model's tree. Instantiation
// fills it and may remove it (when the tree could not be completed): users
// must expect it to be absent.
#define ENV_HRC_HIERARCHY "+0_hrc_hierarchy"

// Stores a new empty root under ENV_HRC_HIERARCHY.
void Hrc_init(TamrixEnv_ptr env);
// Removes and destroys the tree, when there is one.
void Hrc_quit(TamrixEnv_ptr env);

#endif
