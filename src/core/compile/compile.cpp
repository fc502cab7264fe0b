// The model compiler's package entry points, the compile status record and
// the joining of module contexts (m.sub becomes DOT(DOT(Nil, m), sub)).
#include "core/compile/compile.h"

#include <cstdint>
#include <cstring>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/compile/flattening/flattening.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/parser/parser.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"

// Brings the compiler's packages up and down in an environment and keeps a process-wide record of
// 0/1 progress flags. CMP_STRUCT_FLAGS drives the record: each listed flag yields a field here and
// a getter and setter below. Compile_init creates the record and the packages; Compile_quit
// releases them. Machine construction is reached only through hooks, which must be installed
// before Compile_init for its builder hook to run.
struct cmp_struct {
#define CMP_STRUCT_FIELD(flag) int32_t flag;
  CMP_STRUCT_FLAGS(CMP_STRUCT_FIELD)
#undef CMP_STRUCT_FIELD
};

cmp_struct_ptr cmps = nullptr;

cmp_struct_ptr cmp_struct_init(void)
{
  cmp_struct_ptr cmp = ALLOC(struct cmp_struct, 1);
  // Zeroing makes each flag start as not set.
  std::memset(static_cast<void *>(cmp), 0, sizeof(*cmp));
  return cmp;
}

void cmp_struct_quit(cmp_struct_ptr cmp)
{
  if (cmp != nullptr) MMfree(cmp);
}

// A null record reads as 0 and ignores writes, so callers need no check before Compile_init or
// after Compile_quit.
#define CMP_STRUCT_DEFINE(flag)                                                         \
  int cmp_struct_get_##flag(cmp_struct_ptr cmp) { return cmp != nullptr ? cmp->flag : 0; } \
  void cmp_struct_set_##flag(cmp_struct_ptr cmp)                                       \
  {                                                                                    \
    if (cmp != nullptr) cmp->flag = 1;                                                 \
  }
CMP_STRUCT_FLAGS(CMP_STRUCT_DEFINE)
#undef CMP_STRUCT_DEFINE

void cmp_struct_unset_read_model(cmp_struct_ptr cmp)
{
  if (cmp != nullptr) cmp->read_model = 0;
}
void cmp_struct_unset_bmc_init(cmp_struct_ptr cmp)
{
  if (cmp != nullptr) cmp->bmc_init = 0;
}
void cmp_struct_unset_bmc_setup(cmp_struct_ptr cmp)
{
  if (cmp != nullptr) cmp->bmc_setup = 0;
}

namespace {

CompileMachineHooks machine_hooks = {nullptr, nullptr, nullptr};

}  // namespace

void Compile_set_machine_hooks(const CompileMachineHooks *hooks)
{
  // The struct is copied, so the caller's may be temporary; null clears all three hooks.
  machine_hooks = hooks != nullptr ? *hooks : CompileMachineHooks{nullptr, nullptr, nullptr};
}

void Compile_init(TamrixEnv_ptr env)
{
  if (cmps == nullptr) cmps = cmp_struct_init();
  // The lambda captures nothing and reads cmps when called, so it follows a record that is
  // replaced later and does nothing while cmps is null.
  Parser_set_model_read_hook([] { cmp_struct_set_read_model(cmps); });
  if (machine_hooks.create_builder != nullptr) machine_hooks.create_builder(env);
  // The presence checks keep a package already in the environment from being initialised twice.
  if (!TamrixEnv_has_value(env, ENV_SYMB_TABLE)) SymbTablePkg_init(env);
  if (!TamrixEnv_has_value(env, ENV_FLATTENER)) FlatteningPkg_init(env);
  if (!TamrixEnv_has_value(env, ENV_DEPENDENCY)) DependencyPkg_init(env);
}

void Compile_quit(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "Shutting down the compiler...\n");

  // The machines go before the flat hierarchy they were built from.
  if (machine_hooks.destroy_machines != nullptr) machine_hooks.destroy_machines(env);
  // Removing the entry while fetching it leaves no dangling pointer in the environment for the
  // later steps.
  if (TamrixEnv_has_value(env, ENV_FLAT_HIERARCHY))
    FlatHierarchy_destroy(FLAT_HIERARCHY(TamrixEnv_remove_value(env, ENV_FLAT_HIERARCHY)));
  if (machine_hooks.destroy_builder != nullptr) machine_hooks.destroy_builder(env);

  // These packages go in the reverse of the order in which Compile_init sets them up.
  if (TamrixEnv_has_value(env, ENV_DEPENDENCY)) DependencyPkg_quit(env);
  if (TamrixEnv_has_value(env, ENV_FLATTENER)) FlatteningPkg_quit(env);
  if (TamrixEnv_has_value(env, ENV_SYMB_TABLE)) SymbTablePkg_quit(env);
  CompileFlatten_quit_flattener(env);
  cmp_struct_quit(cmps);
  // Resetting to null lets a later Compile_init allocate a fresh record.
  cmps = nullptr;
}

