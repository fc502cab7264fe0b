// The bapsl package and its command check_pslspec_ba: options, their checks
// and the run of one Boolean-abstraction check.
#include "addons/bapsl/bapsl.h"

#include <string>

#include "addons/bapsl/bapslBa.h"
#include "core/compile/FlatHierarchy.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/opt/OptsHandler.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "shell/cmd/cmdCmd.h"

namespace {

// Runs the shell command check_pslspec_ba from its arguments to a verdict. The handler parses the
// options, rejects combinations that exclude each other, checks that the encodings exist, and
// finds or adds the property. It then passes the options to BaPsl_check_pslspec_ba, which creates
// a checker for the one run and stores the verdict in the property. An environment flag records
// whether the command is registered, so init and quit can be repeated. The command returns 0 for a
// verdict and 1 for everything else.
const char *const kCommandsAdded = "ba_psl_commands_added";

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }

const char *const kHelp =
    "COMMAND= check_pslspec_ba   Checks a PSL property by Boolean abstraction and prime implicants\n\n"
    "usage: check_pslspec_ba [-h] [ -n number | -p \"psl-expr\" ] [-s] [-b] [-f] [-t] [-l] [-r]\n"
    "   -h \t\t\tPrints the command usage.\n";

}  // namespace

void BaPsl_Init(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(logger_of(env), "Initializing the BaPsl package... \n");
}

void BaPsl_Quit(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(logger_of(env), "Quitting the BaPsl package... \n");
}

// Amounts to two log messages; the registration of the command and its flag are not touched.
void BaPsl_Reset(TamrixEnv_ptr env)
{
  BaPsl_Quit(env);
  BaPsl_Init(env);
}

void BaPsl_Cmd_init(TamrixEnv_ptr env)
{
  // The flag lives in the environment, so each environment registers the command once, and a
  // second init before a quit does nothing.
  if (TamrixEnv_get_flag(env, kCommandsAdded)) return;
  Cmd_CommandAdd(env, "check_pslspec_ba", BaPsl_Cmd_check_pslspec_ba, 0, false);
  cmd_help_add(env, "check_pslspec_ba", kHelp);
  TamrixEnv_set_flag(env, kCommandsAdded, true);
}

void BaPsl_Cmd_quit(TamrixEnv_ptr env)
{
  if (!TamrixEnv_get_flag(env, kCommandsAdded)) return;
  Cmd_CommandRemove(env, "check_pslspec_ba");
  TamrixEnv_set_flag(env, kCommandsAdded, false);
}

// The values are positional, in the field order of the header: both limits 0, negate true, the
// seven remaining switches false. A field inserted in the middle of the struct would shift them.
void BaPslCheckPslSpecBaOpts_init(BaPslCheckPslSpecBaOpts *o)
{
  *o = BaPslCheckPslSpecBaOpts{0, 0, true, false, false, false, false, false, false, false};
}

// Prints to the error stream and returns 1. The option -h has no case of its own in the handler
// and lands here too, so asking for help also ends with 1.
int UsageCheckPslspecBa(TamrixEnv_ptr env)
{
  BaPsl_Log_entryexit(env, "UsageCheckPslspecBa", false, true);
  static const char *const lines[] = {
      "usage: check_pslspec_ba [-h] [ -n number | -p \"psl-expr\" ] [-s] [-b] [-f] [-t] [-l] [-r]\n",
      "   -h \t\t\tPrints the command usage.\n",
      "   -n number\t\tChecks the PSLSPEC with the given index number.\n",
      "   -p psl-expr\t\tChecks the given PSLSPEC.\n",
      "   -s \t\t\tDo not negate the formula thus looking for a SAT witness.\n",
      "   -a \t\t\tDisable boolean abstraction (amounts to the standard way of checking PSL/LTL specs).\n",
      "   -b \t\t\tUse BDDs (rather than SAT) to decice prime implicants.\n",
      "   -f \t\t\tUse feedback. Only with Boolean abstraction.\n",
      "   -t \t\t\tUse TACAS'07 encoding. Not with ltl2smv4psl.\n",
      "   -m \t\t\tUse monolithic encoding. Not with TACAS'07.\n",
      "   -l \t\t\tUse ltl2smv4psl. Translates LTL part of SONF into automata. Not with TACAS'07.\n",
      "   -r \t\t\tUse automata library. Automata library addon is ued to manage SEREs. This option cannot be "
      "used with monolothic encoding\n",
  };
  StreamMgr_ptr s = streams_of(env);
  for (const char *l : lines) StreamMgr_print_error(s, "%s", l);
  BaPsl_Log_entryexit(env, "UsageCheckPslspecBa", true, true);
  return 1;
}

int BaPsl_check_pslspec_ba(TamrixEnv_ptr env, Prop_ptr property, const BaPslCheckPslSpecBaOpts *o)
{
  BaPsl_Log_entryexit(env, "BaPsl_check_pslspec_ba", false, false);
  // A formula of the branching subset has no fair-state computation; it
  // is refused before the abstraction meets its CTL operators.
  node_ptr e = Prop_get_expr(property);
  // The tests below look at the node type, so the CONTEXT wrapper has to come off first.
  if (e != nullptr && node_get_type(e) == CONTEXT) e = cdr(e);
  // A purely propositional formula is let through even where the OBE test would accept it as well.
  if (e != nullptr && !PslNode_is_propositional(e) && PslNode_is_obe(e)) {
    StreamMgr_print_error(streams_of(env), "%s: formula cannot be OBE\n", "check_pslspec_ba");
    BaPsl_Log_entryexit(env, "BaPsl_check_pslspec_ba", true, false);
    return 1;
  }
  // The destructor releases the checker, and with it the layer of fresh variables, on each way out
  // of the function.
  struct Checker {
    BaPsl_Ba_ptr c;
    ~Checker() { BaPsl_Ba_destroy(c); }
  } checker{BaPsl_Ba_create(env)};
  // Must come before the path quantifier is set: it stores the negated formula and resets the
  // quantifier to 1, which would undo -s.
  BaPsl_Ba_set_psl_prop(checker.c, property);
  if (o->construction_timeout != 0)
    BaPsl_Ba_set_construction_timeout(checker.c, static_cast<uint32_t>(o->construction_timeout));
  // Zero means that no limit was given, and the checker keeps its own default of 0.
  if (o->search_timeout != 0) BaPsl_Ba_set_search_timeout(checker.c, static_cast<uint32_t>(o->search_timeout));
  // With -s the formula stays as written and the search looks for one path that satisfies it. Such
  // a witness does not prove the property, so its status in the database is left unchanged below.
  if (!o->negate) BaPsl_Ba_set_path_quantifier(checker.c, 0);
  BaPslVerdict v;
  if (o->no_abstraction) {
    v = BaPsl_Ba_check_noba(checker.c, o->use_bdd, o->tacas07, !o->monolithic, o->ltl2smv4psl, o->automata_library);
  }
  else {
    // Builds the abstract formula and declares its variables, which BaPsl_Ba_check reads; the
    // branch without abstraction needs neither.
    BaPsl_Ba_generate_ba(checker.c);
    v = BaPsl_Ba_check(checker.c, o->use_bdd, o->feedback, o->tacas07, !o->monolithic, o->ltl2smv4psl,
                       o->automata_library);
  }
  // The negation of the property was checked: a satisfiable negation is a
  // false property. The verdict goes to the database as the other checks'.
  if (o->negate && v != BAPSL_UNDECIDED) Prop_set_status(property, v == BAPSL_SAT ? Prop_False : Prop_True);
  BaPsl_Log_entryexit(env, "BaPsl_check_pslspec_ba", true, false);
  return v == BAPSL_UNDECIDED ? 1 : 0;
}

int BaPsl_Cmd_check_pslspec_ba(TamrixEnv_ptr env, int argc, char **argv)
{
  const char *const me = "BaPsl_Cmd_check_pslspec_ba";
  BaPsl_Log_entryexit(env, me, false, false);
  auto leave = [&](int r) {
    BaPsl_Log_entryexit(env, me, true, false);
    return r;
  };
  // Logs the exit before printing the usage, so the log entries of the two functions follow each
  // other instead of nesting.
  auto usage = [&] {
    BaPsl_Log_entryexit(env, me, true, false);
    return UsageCheckPslspecBa(env);
  };
  PropDb_ptr db = static_cast<PropDb_ptr>(TamrixEnv_get_value(env, ENV_PROP_DB));
  StreamMgr_ptr streams = streams_of(env);
  BaPslCheckPslSpecBaOpts o;
  BaPslCheckPslSpecBaOpts_init(&o);
  int index = -1;
  bool have_n = false, have_p = false;
  std::string text;
  // The option scanner keeps its position in global variables, so a scan left over from an earlier
  // command would otherwise continue here.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "abfhln:p:stmc:e:r")) != EOF) {
    switch (c) {
      case 'a':
        // Abstraction off and feedback exclude each other. Each option tests for the other, so the
        // pair is refused in either order.
        if (o.feedback) return usage();
        o.no_abstraction = true;
        break;
      case 'b': o.use_bdd = true; break;
      case 'c':
        if (util_str2int(util_optarg, &o.construction_timeout) != 0) return usage();
        break;
      case 'e':
        if (util_str2int(util_optarg, &o.search_timeout) != 0) return usage();
        break;
      case 'f':
        if (o.no_abstraction) return usage();
        o.feedback = true;
        break;
      case 'l': o.ltl2smv4psl = true; break;
      case 'm': o.monolithic = true; break;
      case 'r': o.automata_library = true; break;
      case 's': o.negate = false; break;
      case 't': o.tacas07 = true; break;
      case 'n':
        // One property per run: this also refuses a repeated -n, or -n together with -p.
        if (have_n || have_p) return usage();
        index = PropDb_get_prop_index_from_string(db, util_optarg);
        if (index == -1) return leave(1);
        have_n = true;
        break;
      case 'p':
        if (have_n || have_p) return usage();
        text = util_optarg;
        have_p = true;
        break;
      default: return usage();
    }
  }
  if (!have_n && !have_p) return usage();
  if (o.tacas07 && (o.ltl2smv4psl || o.monolithic)) return usage();
  // Negative limits would wrap to huge ones.
  if (o.construction_timeout < 0 || o.search_timeout < 0) return usage();
  // Words left over after the options are refused rather than ignored.
  if (argc != util_optind) return usage();
  if (Compile_check_if_encoding_was_built(env, StreamMgr_get_error_stream(streams)) != 0) return leave(1);
  // The BDD fair states need the BDD model (go_bmc builds only the Boolean one).
  if (o.use_bdd && Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0)
    return leave(1);
  // Without a flat hierarchy there are no compassion constraints to read, which counts as having
  // none.
  const bool no_compassion =
      !TamrixEnv_has_value(env, ENV_FLAT_HIERARCHY) ||
      FlatHierarchy_get_compassion(FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY))) == nullptr;
  if (o.use_bdd && no_compassion && get_oreg_justice_emptiness_bdd_algorithm(opts_of(env)) == 1 && o.feedback) {
    StreamMgr_print_error(streams, "Forward Emereson-Lei cannot be used with Boolean abstraction with feedback.\n");
    return leave(1);
  }
  // The text from -p is parsed only after the other checks have passed, so a refused command line
  // adds no property to the database.
  if (have_p) {
    SymbTable_ptr st = static_cast<SymbTable_ptr>(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    index = PropDb_prop_parse_and_add(db, st, text.c_str(), Prop_Psl, nullptr);
    if (index == -1) return leave(1);
  }
  Prop_ptr prop = PropDb_get_prop_at_index(db, index);
  if (Prop_check_type(prop, Prop_Psl) != 0) return leave(1);
  return leave(BaPsl_check_pslspec_ba(env, prop, &o));
}
