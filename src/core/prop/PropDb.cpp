// The property database: adding properties after their checks, filling it
// from the flattened model, and access by index.
#include "core/prop/PropDb.h"

#include <vector>

#include "core/cinit/TamrixEnv.h"
#include "core/compile/compileCheck.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"

struct PropDb_TAG {
  INHERITS_FROM(EnvObject);
  std::vector<Prop_ptr> *props;
};

namespace {

TamrixEnv_ptr env_of(const PropDb_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

void prop_db_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  PropDb_ptr self = PROP_DB(object);
  PropDb_clean(self);
  delete self->props;
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

void log_at(const PropDb_ptr self, int level, const char *format, const char *type, int index)
{
  TamrixEnv_ptr env = env_of(self);
  if (!opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), level)) return;
  Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), format, type, index);
}

}  // namespace

PropDb_ptr PropDb_create(TamrixEnv_ptr env)
{
  PropDb_ptr self = ALLOC(struct PropDb_TAG, 1);
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = prop_db_finalize;
  self->props = new std::vector<Prop_ptr>();
  return self;
}

void PropDb_destroy(PropDb_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void PropDb_clean(PropDb_ptr self)
{
  for (Prop_ptr p : *self->props) Prop_destroy(p);
  self->props->clear();
}

int PropDb_add(PropDb_ptr self, Prop_ptr prop)
{
  if (Prop_get_index(prop) == -1) Prop_set_index(prop, static_cast<int>(self->props->size()));
  self->props->push_back(prop);
  return 0;
}

int PropDb_prop_create_and_add(PropDb_ptr self, SymbTable_ptr st, node_ptr expr, Prop_Type type)
{
  TamrixEnv_ptr env = env_of(self);
  const int index = static_cast<int>(self->props->size());
  const char *type_name = PropType_to_string(type);
  bool check_inputs = type == Prop_Ctl || type == Prop_Compute;
  bool checked = true;
  if (type == Prop_Psl) {
    PslNode_ptr psl = PslNode_remove_forall_replicators(env, PslNode_convert_from_node_ptr(expr));
    if (!PslNode_is_handled_psl(env, psl)) {
      if (PslNode_is_obe(psl)) check_inputs = true;
      else {
        ErrorMgr_warning_psl_not_supported_feature(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                                   expr, index);
        checked = false;
      }
    }
  }

  Prop_ptr prop = Prop_create_partial(env, expr, type);
  Prop_set_index(prop, index);
  if (checked) {
    if (!TypeChecker_check_property(SymbTable_get_type_checker(st), prop)) {
      StreamMgr_nprint_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                             MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
                             "ERROR: Property \"%N\b\" is not correct or not well typed.\n", expr);
      Prop_destroy(prop);
      return -1;
    }
    bool has_inputs = false;
    if (check_inputs) {
      log_at(self, 5, "Checking %s property (index %d) for input variables. \n", type_name, index);
      Set_t deps = Formula_GetDependencies(st, expr, nullptr);
      // The set's own member list.
      has_inputs = SymbTable_list_contains_input_var(st, Set_Set2List(deps));
      Set_ReleaseSet(deps);
    }
    // next() where the kind allows it, never around an input variable.
    {
      struct Release {
        Prop_ptr prop;
        ~Release()
        {
          if (prop != nullptr) Prop_destroy(prop);
        }
      } release{prop};
      node_ptr ctx = expr != nullptr && node_get_type(expr) == CONTEXT ? car(expr) : nullptr;
      node_ptr body = expr != nullptr && node_get_type(expr) == CONTEXT ? cdr(expr) : expr;
      if (type == Prop_Ltl || type == Prop_Invar) {
        Compile_check_next(st, body, ctx, true);
        Compile_check_input_next(st, body, ctx);
      }
      else {
        Compile_check_next(st, body, ctx, false);
      }
      if (has_inputs)
        ErrorMgr_rpterr_node(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), expr,
                             "Property contains input variables:\n");
      release.prop = nullptr;
    }
  }

  log_at(self, 3, "Attempting to add %s property (index %d) to property list.\n", type_name, index);
  if (PropDb_add(self, prop) != 0) {
    log_at(self, 3, "Failing to add %s property (index %d) to property list.\n", type_name, index);
    Prop_destroy(prop);
    return -1;
  }
  log_at(self, 3, "%s property (index %d) successfully added to property list.\n", type_name, index);
  return index;
}

int PropDb_fill(PropDb_ptr self, SymbTable_ptr st, node_ptr ctl, node_ptr compute, node_ptr ltl,
                node_ptr psl, node_ptr invar)
{
  const struct {
    node_ptr list;
    Prop_Type type;
  } sections[] = {{ctl, Prop_Ctl}, {compute, Prop_Compute}, {ltl, Prop_Ltl}, {psl, Prop_Psl}, {invar, Prop_Invar}};
  for (const auto &section : sections) {
    for (node_ptr l = section.list; l != nullptr; l = cdr(l)) {
      node_ptr property = car(l);
      const int index = PropDb_prop_create_and_add(self, st, car(property), section.type);
      if (index == -1) return 1;
      if (cdr(property) != nullptr) Prop_set_name(PropDb_get_prop_at_index(self, index), cdr(property));
    }
  }
  return 0;
}

int PropDb_get_size(const PropDb_ptr self) { return static_cast<int>(self->props->size()); }

Prop_ptr PropDb_get_prop_at_index(const PropDb_ptr self, int index)
{
  if (index < 0 || index >= PropDb_get_size(self)) return nullptr;
  return (*self->props)[static_cast<size_t>(index)];
}
