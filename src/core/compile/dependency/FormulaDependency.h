// The master dependency walker: hands each node to the registered walker of
// its type range, through the symbol table's memo.
#ifndef QORVY_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_H
#define QORVY_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_H

#include "core/node/MasterNodeWalker.h"
#include "core/utils/Set.h"

typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FormulaDependency_TAG *FormulaDependency_ptr;

#define FORMULA_DEPENDENCY(x) ((FormulaDependency_ptr)(x))

// Environment key of the master.
#define ENV_DEPENDENCY "+>_dependency"

FormulaDependency_ptr FormulaDependency_create(TamrixEnv_ptr env);
// Destroys the master and its walkers.
void FormulaDependency_destroy(FormulaDependency_ptr self);

// See Formula_GetDependenciesByType; the parser line points at the formula
// while it is walked.
Set_t FormulaDependency_get_dependencies_by_type(FormulaDependency_ptr self, SymbTable_ptr st,
                                                 node_ptr formula, node_ptr context, int filter,
                                                 bool preserve_time);
Set_t FormulaDependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                         node_ptr formula, node_ptr context);
Set_t FormulaDependency_formulae_get_dependencies_by_type(FormulaDependency_ptr self,
                                                          SymbTable_ptr st, node_ptr formula1,
                                                          node_ptr formula2, node_ptr formula3,
                                                          int filter, bool preserve_time);
Set_t FormulaDependency_formulae_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                                  node_ptr formula1, node_ptr formula2,
                                                  node_ptr formula3);

#endif /* QORVY_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_H */
