// Start and stop of the formula-dependency package and its front ends.
#include "core/compile/dependency/dependency.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/dependency/DependencyCore.h"
#include "core/compile/dependency/DependencyPsl.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

namespace {

// Sets up the master dependency walker in an environment and forwards the public queries to it.
// The front ends keep no state: each finds the master through the environment of its symbol table,
// so DependencyPkg_init must have run on that environment first, and DependencyPkg_quit ends its
// use.
FormulaDependency_ptr master_of(SymbTable_ptr st)
{
  return FORMULA_DEPENDENCY(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_DEPENDENCY));
}

}  // namespace

void DependencyPkg_init(TamrixEnv_ptr env)
{
  // The options handler must already be in the environment; the logger is fetched just when the
  // verbosity is above 4.
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 4))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
               "Instantiating the FormulaDependency instance within the given environment...\n");
  FormulaDependency_ptr master = FormulaDependency_create(env);
  // The master takes over both walkers and destroys them with itself. Their ranges, 100 to 255 and
  // 1000 to 1061, do not overlap, so the order of registration does not affect which one gets a
  // node.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master),
                                   NODE_WALKER(DependencyCore_create(env, "Dependency core")));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master),
                                   NODE_WALKER(DependencyPsl_create(env, "Dependency psl")));
  // Published last, so that a lookup finds a master with both walkers in place.
  TamrixEnv_set_value(env, ENV_DEPENDENCY, master);
}

void DependencyPkg_quit(TamrixEnv_ptr env)
{
  // Removed before it is destroyed, so the environment never holds a pointer to a freed master.
  // The options handler must still be present at this point.
  FormulaDependency_ptr master = FORMULA_DEPENDENCY(TamrixEnv_remove_value(env, ENV_DEPENDENCY));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 4))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
               "Clearing the formula dependency instance in the given environment...\n");
  if (master != nullptr) FormulaDependency_destroy(master);
}

// Collects variables of every kind but no defines, functions or constants, and reports a variable
// inside next() by its plain name.
Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr formula, node_ptr context)
{
  return FormulaDependency_get_dependencies(master_of(st), st, formula, context);
}

Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                    int filter, bool preserve_time)
{
  return FormulaDependency_get_dependencies_by_type(master_of(st), st, formula, context, filter,
                                                    preserve_time);
}

Set_t Formulae_GetDependencies(SymbTable_ptr st, node_ptr formula1, node_ptr formula2,
                               node_ptr formula3)
{
  return FormulaDependency_formulae_get_dependencies(master_of(st), st, formula1, formula2, formula3);
}

// Takes no context because the formulas are read at the top level; names local to a module
// instance need Formula_GetDependenciesByType with its context.
Set_t Formulae_GetDependenciesByType(SymbTable_ptr st, node_ptr formula1, node_ptr formula2,
                                     node_ptr formula3, int filter, bool preserve_time)
{
  return FormulaDependency_formulae_get_dependencies_by_type(master_of(st), st, formula1, formula2,
                                                             formula3, filter, preserve_time);
}
