// Entry points of the PSL and SERE automata add-on: the memo tables kept in the
// environment and the registration of the add-on's commands. Commands whose
// engines are not part of this build say so and fail.
#include "addons/sugar/sugar.h"

#include "addons/sugar/sugarAbw.h"
#include "addons/sugar/sugarAbwCheck.h"
#include "addons/sugar/sugarAutPrint.h"
#include "addons/sugar/sugarLtl.h"
#include "addons/sugar/sugarMh.h"
#include "addons/sugar/sugarBmc.h"
#include "addons/sugar/sugarSfts.h"
#include "addons/sugar/sugarSmv.h"
#include "addons/sugar/sugarSonf.h"

#include <string>

#include "core/cmd/cmd.h"
#include "shell/cmd/cmdCmd.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/assoc.h"

// Gives the environment a new, empty table under key and drops whatever table was there. Calling
// it again is therefore a way to reset a memo: results stored earlier can no longer be found. It
// has to run before sugar_memoized or sugar_memoize is used with the same key, because those two
// fetch the table and do not create it. Pointers to the old table must not be kept across this
// call.
void sugar_memoize_init(TamrixEnv_ptr env, const char *key)
{
  // A table replaced by a new one is released: nothing else refers to it.
  hash_ptr old = (hash_ptr)TamrixEnv_set_or_replace_value(env, key, new_assoc());
  // On the first call for a key there is no earlier table and old is null. On a second call
  // without a quit in between, old is the table of the first call and is freed here, since the
  // environment no longer holds it.
  if (old != nullptr) free_assoc(old);
}

// Looks up the result remembered for node in the table that key names. The table is found through
// the environment on every call, so two environments keep separate results even for the same key.
// The caller must know the real type behind the void pointer, as the table does not record it.
void *sugar_memoized(TamrixEnv_ptr env, node_ptr node, const char *key)
{
  hash_ptr table = (hash_ptr)TamrixEnv_get_value(env, key);
  return find_assoc(table, node);
}

// Remembers value for node, to be found later by sugar_memoized with the same environment and key.
// Only the pointer goes into the table, so the object behind it has to stay alive for as long as a
// lookup may return it. Releasing such an object means that the table has to be replaced or
// removed as well.
void sugar_memoize(TamrixEnv_ptr env, node_ptr node, void *value, const char *key)
{
  hash_ptr table = (hash_ptr)TamrixEnv_get_value(env, key);
  insert_assoc(table, node, value);
}

// Counterpart of sugar_memoize_init. Afterwards the key has no table, so lookups and stores under
// it must wait until sugar_memoize_init has run again.
void sugar_memoize_quit(TamrixEnv_ptr env, const char *key)
{
  // Taking the table out of the environment first means that the environment never holds a pointer
  // to a freed table.
  hash_ptr table = (hash_ptr)TamrixEnv_remove_value(env, key);
  // Without a table under the key there is nothing to release.
  if (table == nullptr) return;
  // The entries are cleared while the table still exists; after free_assoc the pointer must not be
  // used.
  clear_assoc(table);
  free_assoc(table);
}

// Defines four functions per family, each passing its fixed key to the general functions above, so
// callers cannot mix up keys. For example, the prefix sere with SUGAR_SERE_MEMO yields
// sere_memoize_init, sere_memoized, sere_memoize and sere_memoize_quit. The expansion consists of
// whole function definitions, which is why the uses below take no semicolon. Each line but the
// last must end in a backslash, with nothing after it, or the macro stops early.
#define SUGAR_MEMO_FAMILY(prefix, key)                                                   \
  void prefix##_memoize_init(TamrixEnv_ptr env) { sugar_memoize_init(env, key); }         \
  void *prefix##_memoized(TamrixEnv_ptr env, node_ptr node)                               \
  {                                                                                       \
    return sugar_memoized(env, node, key);                                                \
  }                                                                                       \
  void prefix##_memoize(TamrixEnv_ptr env, node_ptr node, void *value)                    \
  {                                                                                       \
    sugar_memoize(env, node, value, key);                                                 \
  }                                                                                       \
  void prefix##_memoize_quit(TamrixEnv_ptr env) { sugar_memoize_quit(env, key); }
// Each family needs a key of its own. If two keys were equal strings, the second init would free
// the first family's table and both would then share one. A family added here also needs its init
// call in SugarTamrix_Init and its quit call in SugarTamrix_Quit.
SUGAR_MEMO_FAMILY(sb00_eh00, SUGAR_SB00_EH00_MEMO)
SUGAR_MEMO_FAMILY(suffix_operator, SUGAR_SUFFIX_OPERATOR_MEMO)
SUGAR_MEMO_FAMILY(sere, SUGAR_SERE_MEMO)
SUGAR_MEMO_FAMILY(sos_automata, SUGAR_SOS_AUTOMATA_MEMO)
SUGAR_MEMO_FAMILY(sugar_automata, SUGAR_AUTOMATA_MEMO)
SUGAR_MEMO_FAMILY(sugar_automata_addon, SUGAR_AUTOMATA_ADDON_MEMO)
SUGAR_MEMO_FAMILY(replace_var_normalize, SUGAR_REPLACE_VAR_NORMALIZE_MEMO)
SUGAR_MEMO_FAMILY(sonf_replace_var_normalize, SUGAR_SONF_REPLACE_VAR_NORMALIZE_MEMO)
#undef SUGAR_MEMO_FAMILY

void SugarTamrix_Init(TamrixEnv_ptr env)
{
  LTL_rewrite_package_init(env);
  // The encodings and automata the tables point at go with the tables.
  sugar_sonf_release(env);
  // From here on each family gets an empty table. The calls cover the same eight families as the
  // macro uses above; one left out would have no table of its own when its lookup function is
  // first called. Since every init replaces an existing table, SugarTamrix_Init can also run on an
  // environment that has been initialised before, and it then starts with empty memos.
  sb00_eh00_memoize_init(env);
  suffix_operator_memoize_init(env);
  sere_memoize_init(env);
  sos_automata_memoize_init(env);
  sugar_automata_memoize_init(env);
  sugar_automata_addon_memoize_init(env);
  replace_var_normalize_memoize_init(env);
  sonf_replace_var_normalize_memoize_init(env);
}

// Takes down what SugarTamrix_Init set up and must get the same environment. It has to run while
// that environment still exists, because the tables are reached only through it.
void SugarTamrix_Quit(TamrixEnv_ptr env)
{
  // The implication cache's keys are nodes of this environment's manager.
  LTL_rewrite_package_quit(env);
  // Between this call and the removal of the tables, entries may still point at released objects.
  // No memo lookup belongs between these steps.
  sugar_sonf_release(env);
  // The tables do not refer to each other in this code, so what matters is that the list stays
  // complete, with one quit for each init.
  sb00_eh00_memoize_quit(env);
  suffix_operator_memoize_quit(env);
  sere_memoize_quit(env);
  sos_automata_memoize_quit(env);
  sugar_automata_memoize_quit(env);
  sugar_automata_addon_memoize_quit(env);
  replace_var_normalize_memoize_quit(env);
  sonf_replace_var_normalize_memoize_quit(env);
}


// Registers the add-on's commands and their help pages from one table, so a command and its page
// cannot be added separately by mistake. A new command needs one row with its name, its handler
// and its page.
void SugarTamrix_init_cmd(TamrixEnv_ptr env)
{
  // The table is static, and its strings are literals, so the pointers handed out during
  // registration remain valid for the whole run of the program.
  static const struct {
    // The name under which the command is registered and its page is filed. Every page repeats it
    // after "COMMAND=" in its first line, so a renamed command needs both places changed.
    const char *name;
    PFI handler;
    // The full help text as one string: the compiler joins the adjacent literals of a row, so line
    // breaks appear only where \n is written. This function does not compare the text with the
    // handler, so a changed option has to be updated here by hand.
    const char *page;
  } kCommands[] = {
      {"sugar_check_pslspec_bmc", Bmc_CommandCheckPSLSpecBmc,
       "COMMAND= sugar_check_pslspec_bmc   Checks PSL specifications with bounded model checking\n"
       "over automaton tableaux\n\n"
       "Usage: sugar_check_pslspec_bmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n"
       "\t\t\t [-o <filename>]\n"
       "   The negated property becomes an automaton that runs with the model; a\n"
       "   lasso of the product whose loop meets an accepting moment is a\n"
       "   counterexample, printed as a trace over the model's variables.\n"
       "   -s \t\tDo not negate the formula thus looking for a SAT witness.\n"
       "   -o filename\tGenerates dimacs output file too. <filename> may contain patterns.\n"},
      {"sugar_pslspec_zigzag_inc_bmc", SugarBmc_CommandHJLZigzagInc,
       "COMMAND= sugar_pslspec_zigzag_inc_bmc   Checks PSL specifications with incremental\n"
       "bounded model checking over automaton tableaux\n\n"
       "Usage: sugar_pslspec_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n"
       "   The tableau of sugar_check_pslspec_bmc on one incremental solver: the\n"
       "   same verdicts and depths. -N and -S are accepted.\n"},
      {"ltlspec_zigzag_inc_bmc", Bmc_CommandHJLZigzagInc,
       "COMMAND= ltlspec_zigzag_inc_bmc   Checks LTL specifications with incremental zigzag\n"
       "bounded model checking\n\n"
       "Usage: HJL_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n"
       "   -N \t\tDo no virtual unrolling.\n"},
      {"sugar_mh_makegraph", SugarBmc_CommandMakeMHGraph,
       "COMMAND= sugar_mh_makegraph   Builds the symbolic expansion graph of a PSL specification\n\n"
       "Usage: sugar_mh_makegraph [-h | -n idx]\n"
       "   The negated property's automaton is expanded over the model's BDD\n"
       "   encoding into pairs (active locations, pending obligations); every\n"
       "   lasso of exactly k nodes (-k, default bmc_length) whose loop meets a\n"
       "   node without obligations is printed once as \"Solution N: k = K, l = L\".\n"
       "   -s \t\tDo not negate the formula thus looking for a SAT witness.\n"
       "   -p \"formula\"\tExpands the specified PSL property.\n"
       "   -N and -S are accepted and have no effect.\n"},
      {"read_abw", CommandReadABW,
       "COMMAND= read_abw   Reads an alternating automaton from an ABW file\n\n"
       "usage: read_abw [-h] -i <file>\n"
       "   -h \t\tPrints the command usage.\n"
       "   -i <file> \tReads the abw from the specified <file>.\n"},
      {"abw_mh_makegraph", ABWBmc_CommandMakeMHGraph,
       "COMMAND= abw_mh_makegraph   Builds the symbolic expansion graph of an ABW automaton\n\n"
       "Usage: abw_mh_makegraph [-h | -n idx]\n"
       "   -o file reads abw from file; the graph is built over the model's BDD\n"
       "   encoding (build_model first) and searched for one accepting lasso by\n"
       "   nested depth-first search, printed as \"The path is: ...\".\n"},
      {"abw_vis_get_nbw", ABW_CommandGetVISNBW,
       "COMMAND= abw_vis_get_nbw   Prints the Buchi automaton of an ABW automaton\n\n"
       "Usage: abw_get_vis_nbw [-h | -n idx]\n"
       "   -i file reads abw from file and prints its Buchi expansion; -d prints\n"
       "   the determinised expansion instead.\n"},
      {"abw_zigzag_inc_bmc", ABWBmc_CommandHJLZigzagInc,
       "COMMAND= abw_zigzag_inc_bmc   Checks an ABW automaton with incremental zigzag bounded\nmodel checking\n\n"
       "Usage: abw_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n"
       "   -o file\tcheck the abw in file: the model with the automaton beside it is\n"
       "   checked for the LTL property ! G F Rempty up to -k on one incremental\n"
       "   solver, loops closed on the automaton's state too; -N and -S are\n"
       "   accepted.\n"},
      {"abw_check_bmc", ABW_CommandCheckPSLSpecBmc,
       "COMMAND= abw_check_bmc   Checks an ABW automaton with bounded model checking\n\n"
       "Usage: abw_check_bmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n"
       "\t\t\t [-o <filename>]\n"
       "   -o filename\t reads ABW from file. A run of the model that the automaton\n"
       "   accepts is reported as \"is false\"; with counter_examples set its trace\n"
       "   is printed and kept for the trace commands.\n"},
      {"abw_print_smv", ABW_CommandPrintSMV,
       "COMMAND= abw_print_smv   Prints the SMV encoding of an ABW automaton\n\n"
       "Usage: abw_print_smv -o file_in [-d file_out | -s | -n | -h]\n"
       "   -d file writes the encoding to file, -s splits the obligation relation,\n"
       "   -l ends with an LTLSPEC. -n writes the Buchi automaton of the\n"
       "   expansion with one enumerated state variable q.\n"},
      {"abw_psl_to_aut", ABW_CommandPSLToAut,
       "COMMAND= abw_psl_to_aut   Prints the automaton of a PSL property\n\n"
       "Usage: abw_psl_to_aut [-h | -n idx | -b | -d | -p \"prop\"]\n"
       "   The flushed translation in the compact text form, on the output or\n"
       "   into the file of -o; -b prints its Buchi expansion, -d the\n"
       "   determinised expansion (overrides -b).\n"},
      {"abw_psl_to_waba", ABW_CommandPSLToWABA,
       "COMMAND= abw_psl_to_waba   Prints the weak alternating automaton of a PSL property\n\n"
       "Usage: abw_psl_to_waba [-h | -n idx | -b | -d | -p \"prop\"]\n"
       "   The compact form on the output and the aba form on the output or into\n"
       "   the file of -o; -b and -d are ignored.\n"},
      {"abw_print_smv_new", ABW_CommandPrintSMVNew,
       "COMMAND= abw_print_smv_new   Prints the SFTS encoding of an ABW automaton\n\n"
       "Usage: abw_print_smv_new -o file_in -v vfile [-d file_out | -s | -n | -h]\n"
       "   Copies vfile (the declarations the labels need) and writes the\n"
       "   encoding: -m mode 1 to 5 (default 3), -z 1 strict or 2 plain initial\n"
       "   states, -l an LTLSPEC instead of the fairness constraints.\n"},
      {"psl_printSONFSMV", PSL_CommandPrintSONFSMV_fmcad,
       "COMMAND= psl_printSONFSMV   Prints PSL properties as SMV in suffix-operator normal form\n\n"
       "Usage: psl_printSONFSMV [-h | -p \"formula\"] [-x] [-c] [-m] [-l] [-o <filename>]\n"
       "   Also -n idx (a property of the database), -a, -g and -s.\n"
       "   The property's LTL part becomes an LTLSPEC of its negation and each\n"
       "   suffix implication always(b -> {r} op c) a block of state variables and\n"
       "   constraints following an automaton of r; the text appended to the model\n"
       "   is checked with check_ltlspec (-x compiles the negation, so that the\n"
       "   LTLSPEC holds exactly when the property does).\n"
       "   -c \t\tPrints a complete module.\n"
       "   -a \t\tA JUSTICE per block instead of observer modules.\n"
       "   -g \t\tEach SONF formula translated as a whole.\n"
       "   -l \t\tSERE automata of the automata add-on (after encode_variables).\n"
       "   -s \t\tThe formula as one block (monolithic).\n"
       "   -m pipes the output through the pager, -o appends it to a file.\n"},
      {"abw_psl_to_smv", ABW_CommandPSLToSMV,
       "COMMAND= abw_psl_to_smv   Prints the SMV module of a PSL property's automaton\n\n"
       "Usage: abw_psl_to_smv [-h | -n idx | -b | -s | -l | -o | -p \"prop\"]\n"
       "   The breakpoint encoding of the automaton: -c adds the MODULE header and\n"
       "   the symbol variables, -l ends with an LTLSPEC instead of FAIRNESS,\n"
       "   -o appends to a file. -b writes the Buchi automaton of the expansion\n"
       "   with one enumerated state variable q.\n"},
      {"psl_printSONFSMV_date07", PSL_CommandPrintSONFSMV_date07,
       "COMMAND= psl_printSONFSMV_date07   Prints PSL properties as SMV in suffix-operator normal\n"
       "form, second scheme\n\n"
       "Usage: psl_printSONFSMV_date07 [-h | -p \"formula\"] [-x] [-c] [-m] [-l] [-o <filename>]\n"
       "   Also -n idx (a property of the database) and -a.\n"
       "   Nested suffix operators are rewritten away and suffix implications split\n"
       "   with fresh variables __date07_P<n>; the LTL part is printed as INIT,\n"
       "   INVAR and TRANS components and an LTLSPEC, followed by one block per\n"
       "   suffix implication. Options as for psl_printSONFSMV (no -s).\n"},
  };
  // The commands are added in table order.
  for (const auto &c : kCommands) {
    Cmd_CommandAdd(env, c.name, c.handler, 0, false);
    // Uses the same name as the registration just before it, which ties the page to its command.
    cmd_help_add(env, c.name, c.page);
  }
}

void SugarTamrix_quit_cmd(void) {}
