// The property-pattern package: its type checker joins the symbol table's,
// and compile_patterns turns the model's DEFINE_PROPERTY patterns into LTL
// properties of a pattern-aware property database.
#include "addons/patterns/patterns.h"

#include "addons/patterns/PropPDb.h"
#include "addons/patterns/PropPattern.h"
#include "addons/patterns/patterns_checker/CheckerPatterns.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/NodeWalker.h"
#include "core/node/node.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "shell/cmd/cmdCmd.h"

namespace {

// Makes the compile_patterns command available and turns the patterns of the flat hierarchy into
// LTL properties. PatternPkg_init has to run first, because the compile step asks the symbol
// table's type checker for the type of each pattern. The command handler reads the switches,
// insists on a flattened hierarchy and hands over to PatternsCompile_AndUpdatePropertyDatabase.
// That function makes two passes: the first only types and reports, the second builds a fresh
// database on the side and swaps it in at the end. The functions share state through the
// environment, which holds the hierarchy, symbol table and database under keys.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }

const char *const kCompilePatternsPage =
    "COMMAND= compile_patterns   Compiles the property patterns of the model into LTL properties\n\n"
    "usage: compile_patterns [-h]\n"
    "  -h \t\tPrints the command usage.\n\n"
    "Type-checks every DEFINE_PROPERTY pattern of the flattened model\n"
    "(INITIALLY_HOLDS, INITIALLY_OCCURS, their _AFTER forms, ALWAYS_HOLDS_AFTER\n"
    "and ALWAYS_OCCURS_AFTER, with numeric bounds, events or DELAY_EVENTs) and\n"
    "compiles each into an LTL property, added after the properties already in\n"
    "the database; show_property lists each with its LTL form and check_ltlspec\n"
    "checks them. When a pattern is not well typed nothing changes and the\n"
    "command fails. Needs flatten_hierarchy.\n";

// Returns 1, the failing status of a command, so a script that passes -h sees a failure too.
int UsageCompilePatterns(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env), "usage: compile_patterns [-h]\n");
  StreamMgr_print_error(streams_of(env), "  -h \t\tPrints the command usage.\n");
  return 1;
}

int CommandCompilePatterns(TamrixEnv_ptr env, int argc, char **argv)
{
  // util_getopt keeps its scan position between commands; without the reset the scan would start
  // where the previous command's ended.
  util_getopt_reset();
  // Every switch, -h included, and every argument give the usage.
  if (util_getopt(argc, argv, "h") != EOF || argc != util_optind) return UsageCompilePatterns(env);
  // Must come before the compile step, which uses the flat hierarchy from the environment without
  // testing for null.
  if (Compile_check_if_flattening_was_built(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  return PatternsCompile_AndUpdatePropertyDatabase(env);
}

}  // namespace

// Registers the checker under ErrorMgr_protect, whose false result means an error was raised
// inside. The early return for a null symbol table still counts as done, so the command is added
// in that case as well.
void PatternPkg_init(TamrixEnv_ptr env)
{
  ErrorMgr_ptr errmgr = errmgr_of(env);
  const bool done = ErrorMgr_protect(errmgr, [&] {
    SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    // An environment without the compiler (the hubs alone) has no type
    // checker to join; the program always has one.
    if (st == nullptr) return;
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)),
                                     NODE_WALKER(CheckerPatterns_create(env)));
  });
  if (!done) {
    node_pkg_quit(env);
    ErrorMgr_tamrix_exit(errmgr, 1);
  }
  // The command only: its page joins the help registry with the add-on
  // commands (PatternsPkg_init_cmd), which registers it again.
  Cmd_CommandAdd(env, "compile_patterns", CommandCompilePatterns, 0, true);
}

// Nothing to release: the walker made at init belongs to the type checker, and
// PatternsPkg_quit_cmd removes the command.
void PatternPkg_quit(void) {}

void PatternsPkg_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "compile_patterns", CommandCompilePatterns, 0, true);
  cmd_help_add(env, "compile_patterns", kCompilePatternsPage);
}

void PatternsPkg_quit_cmd(TamrixEnv_ptr env)
{
  (void)Cmd_CommandRemove(env, "compile_patterns");
  cmd_help_remove(env, "compile_patterns");
}

// Each list entry is a pair with the pattern in car and the name in cdr. An empty list skips both
// pattern loops, yet the database is still replaced by a PropPDb of copies and the result is 0.
int PatternsCompile_AndUpdatePropertyDatabase(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = streams_of(env);
  FlatHierarchy_ptr hierarchy = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  node_ptr patterns = FlatHierarchy_get_property_patterns(hierarchy);

  bool failed = false;
  for (node_ptr l = patterns; l != nullptr; l = cdr(l)) {
    node_ptr entry = car(l);
    SymbType_ptr type = TypeChecker_get_expression_type(tc, car(entry), nullptr);
    // A null type counts as ill typed, like a non-Boolean one. The loop goes on after a failure,
    // so one run reports every bad pattern.
    if (type != nullptr && SymbType_is_boolean(type)) continue;
    failed = true;
    // A throwaway property, made so that the message can show the pattern through the property
    // printer; it enters no database.
    Prop_ptr prop = PROP(PropPattern_create_partial(env, car(entry)));
    Prop_set_name(prop, cdr(entry));
    StreamMgr_print_error(streams, "Pattern \"");
    Prop_print(prop, StreamMgr_get_error_stream(streams), PROP_PRINT_FMT_FORMULA);
    StreamMgr_print_error(streams, "\" is not well typed.\n");
    StreamMgr_flush_streams(streams);
    Prop_destroy(prop);
  }
  if (failed) {
    StreamMgr_print_error(streams, "Failing to compile the property patterns.\n");
    StreamMgr_flush_streams(streams);
    // The database stays as it was; scripts see the failure.
    return 1;
  }

  PropDb_ptr old_db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  PropPDb_ptr db = PropPDb_create(env);
  // A compilation error below leaves the old database in place.
  struct Guard {
    // Destroys the half-built database when the scope is left while db is still set, as when
    // PropPattern_CompilePattern raises an error.
    PropPDb_ptr db;
    ~Guard()
    {
      if (db != nullptr) PropPDb_destroy(db);
    }
  } guard{db};
  const int size = PropDb_get_size(old_db);
  // Copies are added because old_db is destroyed at the end. Going in index order keeps the
  // existing properties at their positions.
  for (int i = 0; i < size; ++i) PropDb_add(PROP_DB(db), Prop_copy(PropDb_get_prop_at_index(old_db, i)));
  for (node_ptr l = patterns; l != nullptr; l = cdr(l)) {
    node_ptr entry = car(l);
    PropPattern_ptr prop = PropPattern_create_partial(env, car(entry));
    // Owned by the database from here on, also when compiling fails.
    Prop_set_name(PROP(prop), cdr(entry));
    Prop_set_index(PROP(prop), PropDb_get_size(PROP_DB(db)));
    struct PropGuard {
      // Owns the property while it is compiled: the new database has no pointer to it before
      // PropPDb_add, so the database guard alone would not free it.
      PropPattern_ptr p;
      ~PropGuard()
      {
        if (p != nullptr) PropPattern_destroy(p);
      }
    } pguard{prop};
    PropPattern_CompilePattern(prop);
    // Compiling resets the index to -1, so the position is set again. With three old properties
    // the first pattern gets index 3 and, once that is added, the next gets 4.
    Prop_set_index(PROP(prop), PropDb_get_size(PROP_DB(db)));
    pguard.p = nullptr;
    PropPDb_add(db, PROP(prop));
  }
  // Disarms the guard, since the environment takes over the new database. It is installed before
  // the old one is destroyed, so the environment never holds a pointer to a freed database.
  guard.db = nullptr;
  TamrixEnv_set_or_replace_value(env, ENV_PROP_DB, db);
  PropDb_destroy(old_db);
  return 0;
}
