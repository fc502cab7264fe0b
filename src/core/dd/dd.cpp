// Life cycle of the framework's decision-diagram manager: the package
// manager over the framework's leaves and callbacks, and the variable
// handler kept beside it in the environment.
#include "core/dd/dd.h"

#include <cstdio>

#include "core/utils/TamrixEnv.h"
#include "core/dd/DDMgr_private.h"
#include "core/opt/opt.h"
#include "core/dd/VarsHandler.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "kdd/kddInt.h"
#include "kdd/kddOps.h"

namespace {

// The package's unrecoverable allocation failures end like the
// framework's own.
void dd_out_of_memory(unsigned long size)
{
  // With no framework hook set, this returns and the failure is left to the package.
  if (MMoutOfMemory != nullptr) MMoutOfMemory(static_cast<size_t>(size));
}

MasterPrinter_ptr wff_printer(TamrixEnv_ptr env)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}

// Turns the printer's zero or non-zero answer into the package's status: 0 becomes -1, anything
// else 1.
int dd_print_leaf(KddManager *, FILE *file, node_ptr value, TamrixEnv_ptr env)
{
  return print_node(wff_printer(env), file, value) ? 1 : -1;
}

char *dd_sprint_leaf(KddManager *, node_ptr value, TamrixEnv_ptr env)
{
  return sprint_node(wff_printer(env), value);
}

// Both reports go to the framework's error stream (the package hands over
// its own, which never follows a redirection of the framework's) and end
// in the innermost protected region.
void dd_type_error(KddManager *, FILE *, node_ptr value, TamrixEnv_ptr env)
{
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *err = StreamMgr_get_error_stream(streams);
  ErrorMgr_start_parsing_err(errors);
  std::fprintf(err, "\ntype error: value = ");
  print_node(wff_printer(env), err, value);
  std::fprintf(err, "\nExpected a boolean expression\n");
  // Control leaves from here, so the whole message has to be written before this call.
  ErrorMgr_finish_parsing_err(errors);
}

void dd_fatal_error(KddManager *, FILE *, const char *message, TamrixEnv_ptr env)
{
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  ErrorMgr_start_parsing_err(errors);
  // A null message prints as empty text, since passing null to %s is undefined.
  std::fprintf(StreamMgr_get_error_stream(streams), "\nFatal error: %s\n",
               message != nullptr ? message : "");
  ErrorMgr_finish_parsing_err(errors);
}

// Reached from DDMgr_destroy through the finalize pointer set in DDMgr_create. The package manager
// goes first, while the object and its environment link still exist; the memory holding both is
// freed last.
void dd_mgr_finalize(Object_ptr object, void *)
{
  DDMgr_ptr self = DD_MGR(object);
  Kdd_Quit(self->dd);
  self->dd = nullptr;
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

}  // namespace

// The error and expression managers must already be in env, because DDMgr_create looks them up.
// The out-of-memory hook is bound first so that it covers the allocations of Kdd_Init.
void Dd_init(TamrixEnv_ptr env)
{
  kddMMoutOfMemory = dd_out_of_memory;
  DDMgr_ptr mgr = DDMgr_create(env);
  VarsHandler_ptr handler = VarsHandler_create(mgr);
  TamrixEnv_set_value(env, ENV_DD_MGR, mgr);
  TamrixEnv_set_value(env, ENV_DD_VARS_HANDLER, handler);
}

void Dd_quit(TamrixEnv_ptr env)
{
  // Both entries leave the environment before either object is destroyed, so a lookup during the
  // teardown cannot find a dying one. The handler goes first because it refers to the manager
  // without owning it.
  auto handler = static_cast<VarsHandler_ptr>(TamrixEnv_remove_value(env, ENV_DD_VARS_HANDLER));
  auto mgr = static_cast<DDMgr_ptr>(TamrixEnv_remove_value(env, ENV_DD_MGR));
  if (handler != nullptr) VarsHandler_destroy(handler);
  if (mgr != nullptr) DDMgr_destroy(mgr);
}

// The option triggers of dynamic_reorder and reorder_method steer the
// environment's manager through this.
static void dd_opt_autodyn(void *dd, bool enable, int method)
{
  // Method 0 enables reordering with the method already stored; when disabling, method is ignored.
  if (enable) dd_autodyn_enable(static_cast<DDMgr_ptr>(dd), method);
  else dd_autodyn_disable(static_cast<DDMgr_ptr>(dd));
}

DDMgr_ptr DDMgr_create(TamrixEnv_ptr env)
{
  Opt_set_dd_autodyn_hook(dd_opt_autodyn);
  DDMgr_ptr self = static_cast<DDMgr_ptr>(MMalloc(sizeof(DDMgr)));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = dd_mgr_finalize;
  // Kept in the object so that dd_report needs no environment lookup.
  self->errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  // The manager starts with no variables. The final env is what the four callbacks receive as
  // their last argument.
  self->dd = Kdd_Init(0, 0, 256, 262144, 0, ExprMgr_number(exprs, 0), ExprMgr_number(exprs, 1),
                      ExprMgr_false(exprs), ExprMgr_true(exprs), dd_print_leaf, dd_sprint_leaf,
                      dd_type_error, dd_fatal_error, env);
  if (self->dd == nullptr) {
    // The report does not return, so cleanup comes first, and the error manager is copied out
    // before self is freed. The finalizer is bypassed because there is no package manager to quit.
    ErrorMgr_ptr errors = self->errors;
    env_object_deinit(ENV_OBJECT(self));
    MMfree(self);
    ErrorMgr_rpterr(errors, "%s", "init_dd_package: Unable to initialize the manager.");
  }
  return self;
}

void DDMgr_destroy(DDMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

KddManager *DDMgr_get_dd_manager(const DDMgr_ptr self) { return self->dd; }

TamrixEnv_ptr DDMgr_get_environment(const DDMgr_ptr self)
{
  return EnvObject_get_environment(ENV_OBJECT(self));
}

void dd_report(DDMgr_ptr mgr, const char *message)
{
  // Passing the message as an argument keeps any percent sign in it literal.
  ErrorMgr_rpterr(mgr->errors, "%s", message);
}
