// Node package start-up and shutdown: the node manager, the three printer
// masters and the normaliser master of an environment.
#include "core/node/node.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/upward_hooks.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/normalizers/NormalizerCore.h"
#include "core/node/normalizers/NormalizerPsl.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/node/printers/PrinterIWffCore.h"
#include "core/node/printers/PrinterPsl.h"
#include "core/node/printers/PrinterSexpCore.h"
#include "core/node/printers/PrinterWffCore.h"
#include "core/utils/ErrorMgr.h"

// Fills an environment with the node manager, three printer masters and the normaliser master, and
// empties it again. Start-up creates the manager first, then stores each master under its key and
// registers its walkers through node_pkg_register. An error during a registration leads to
// node_pkg_quit and the end of the program, so shutdown must also cope with a package that is only
// partly built.
void node_init(TamrixEnv_ptr env)
{
  TamrixEnv_set_value(env, ENV_NODE_MGR, NodeMgr_create(env));
}

void node_quit(TamrixEnv_ptr env)
{
  NodeMgr_ptr mgr = (NodeMgr_ptr)TamrixEnv_remove_value(env, ENV_NODE_MGR);
  // Nothing is destroyed when the environment holds no manager.
  if (mgr != nullptr) NodeMgr_destroy(mgr);
}

// Runs one group of registrations; an error in it shuts the package down
// and ends the program.
template <class Work>
static void node_pkg_register(TamrixEnv_ptr env, Work &&work)
{
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // Without an error manager there is nothing to catch a failure, so the work runs unprotected.
  if (errmgr == nullptr) {
    work();
    return;
  }
  if (!ErrorMgr_protect(errmgr, work)) {
    // Clean-up comes before the exit call, while the environment is still there to be emptied.
    node_pkg_quit(env);
    ErrorMgr_tamrix_exit(errmgr, 1);
  }
}

void node_pkg_init(TamrixEnv_ptr env)
{
  node_init(env);
  // The streams and the error manager below print and locate nodes so.
  static const UtilsNodeReaders readers = {sprint_node, node_get_lineno};
  // The record is static because the address handed over has to outlive this call.
  Utils_set_node_readers(&readers);

  // A master already present in the environment is kept as it is, and no walkers are added to it;
  // the same holds for the three blocks below.
  if (!TamrixEnv_has_value(env, ENV_WFF_PRINTER)) {
    MasterPrinter_ptr printer = MasterPrinter_create(env);
    // Stored before the registrations, so that node_pkg_quit finds and destroys the master if one
    // of them fails.
    TamrixEnv_set_value(env, ENV_WFF_PRINTER, printer);
    node_pkg_register(env, [&] {
      MasterNodeWalker_register_walker(
          MASTER_NODE_WALKER(printer),
          NODE_WALKER(PrinterWffCore_create(env, "Core Wff Printer")));
      MasterNodeWalker_register_walker(
          MASTER_NODE_WALKER(printer),
          NODE_WALKER(PrinterPsl_create(env, "PSL Printer")));
    });
  }

  if (!TamrixEnv_has_value(env, ENV_IWFF_PRINTER)) {
    MasterPrinter_ptr printer = MasterPrinter_create(env);
    TamrixEnv_set_value(env, ENV_IWFF_PRINTER, printer);
    node_pkg_register(env, [&] {
      MasterNodeWalker_register_walker(
          MASTER_NODE_WALKER(printer),
          NODE_WALKER(PrinterIWffCore_create(env, "Core IWff Printer")));
      // A second PSL printer is created here; each master gets its own instance instead of sharing
      // one.
      MasterNodeWalker_register_walker(
          MASTER_NODE_WALKER(printer),
          NODE_WALKER(PrinterPsl_create(env, "PSL Printer")));
    });
  }

  if (!TamrixEnv_has_value(env, ENV_SEXP_PRINTER)) {
    MasterPrinter_ptr printer = MasterPrinter_create(env);
    TamrixEnv_set_value(env, ENV_SEXP_PRINTER, printer);
    // Only a core walker is registered here, so this master gets none for PSL.
    node_pkg_register(env, [&] {
      MasterNodeWalker_register_walker(
          MASTER_NODE_WALKER(printer),
          NODE_WALKER(PrinterSexpCore_create(env, "Core Sexp Printer")));
    });
  }

  if (!TamrixEnv_has_value(env, ENV_NODE_NORMALIZER)) {
    MasterNormalizer_ptr normalizer = MasterNormalizer_create(env);
    TamrixEnv_set_value(env, ENV_NODE_NORMALIZER, normalizer);
    node_pkg_register(env, [&] {
      MasterNodeWalker_register_walker(
          MASTER_NODE_WALKER(normalizer),
          NODE_WALKER(NormalizerCore_create(env, "Core Normalizer")));
      MasterNodeWalker_register_walker(
          MASTER_NODE_WALKER(normalizer),
          NODE_WALKER(NormalizerPsl_create(env, "Psl Normalizer")));
    });
  }
}

// Takes the masters out before the node manager, whose destruction frees every node it handed out;
// a printer or normaliser still holding nodes would be left with dangling pointers.
void node_pkg_quit(TamrixEnv_ptr env)
{
  static const char *const printers[] = {ENV_WFF_PRINTER, ENV_IWFF_PRINTER,
                                         ENV_SEXP_PRINTER};
  for (const char *key : printers) {
    MasterPrinter_ptr p = MASTER_PRINTER(TamrixEnv_remove_value(env, key));
    // A key without a value is skipped, which lets this run after a start-up that stopped
    // half-way.
    if (p != nullptr) MasterPrinter_destroy(p);
  }
  MasterNormalizer_ptr normalizer =
      MASTER_NORMALIZER(TamrixEnv_remove_value(env, ENV_NODE_NORMALIZER));
  if (normalizer != nullptr) MasterNormalizer_destroy(normalizer);
  node_quit(env);
}
