// Formula dependencies: the package's start and stop and the front ends
// that tell which symbols an expression depends on.
#ifndef QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCY_H
#define QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCY_H

#include "core/utils/Set.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

// The kinds of symbols a query collects, or-ed together.
typedef enum DependencyFilter_TAG {
  DEPENDENCY_STATE_CURRENT = 1,  // state variables outside next()
  DEPENDENCY_STATE_NEXT = 2,     // state variables inside next()
  DEPENDENCY_INPUT = 4,
  DEPENDENCY_FROZEN = 8,
  DEPENDENCY_DEFINE = 16,    // names of the defines and array defines passed
  DEPENDENCY_FUNCTION = 32,  // names of the functions called
  DEPENDENCY_CONSTANT = 64,  // symbolic constants
  DEPENDENCY_ALL_VARS = 15,
  DEPENDENCY_COI = 47
} DependencyFilter;

// Creates the master with the core and PSL walkers ("+>_dependency") /
// removes and destroys it.
void DependencyPkg_init(TamrixEnv_ptr env);
void DependencyPkg_quit(TamrixEnv_ptr env);

// New sets of flat names owned by the caller (Set_ReleaseSet). Without
// preserve_time a member is a variable, define, function or constant name;
// with it a state or frozen variable met inside next() is next(v) and one
// met at a time step t is v at t. Errors (undefined names, circular
// defines) are reported through the error manager.
Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr formula, node_ptr context);
Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                    int filter, bool preserve_time);
// The unions over three formulas written at the top level.
Set_t Formulae_GetDependencies(SymbTable_ptr st, node_ptr formula1, node_ptr formula2,
                               node_ptr formula3);
Set_t Formulae_GetDependenciesByType(SymbTable_ptr st, node_ptr formula1, node_ptr formula2,
                                     node_ptr formula3, int filter, bool preserve_time);

#endif /* QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCY_H */
