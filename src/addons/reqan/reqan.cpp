// Requirements checks over the property database: consistency, possibility
// and assertion of a set of properties, each turned into one new property
// and decided by the BDD, SAT or SMT bounded engines.
#include "addons/reqan/reqan.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

// Engine codes parsed from -e in command and used by common_checks and run_engine. REQAN_UNKNOWN
// and REQAN_IC3 are refused during option parsing, so past that point the code is BDD, SAT or
// ZOLV, and the final else branches below stand for ZOLV.
typedef int ReqanEngine;
enum { REQAN_UNKNOWN = 0, REQAN_BDD = 1, REQAN_SAT = 2, REQAN_IC3 = 3, REQAN_ZOLV = 4 };

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
}
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env)
{
  return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
}
ExprMgr_ptr exprs_of(TamrixEnv_ptr env)
{
  return (ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER);
}
NodeMgr_ptr nodemgr_of(TamrixEnv_ptr env)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

// Copies the property pointers out of the set in the set's iteration order. The vector owns
// nothing: releasing the set or destroying the properties is left to others. An empty set gives an
// empty vector.
std::vector<Prop_ptr> members(Set_t set)
{
  std::vector<Prop_ptr> out;
  SET_FOREACH(set, it) out.push_back((Prop_ptr)Set_GetMember(set, it));
  return out;
}

// Finds the one type in which all the given properties can be expressed. INVAR is weakest and
// yields to either side: {INVAR, CTL} gives CTL, {LTL, INVAR} gives LTL, {INVAR, INVAR} stays
// INVAR. CTL and LTL exclude each other in either order, and an empty list gives Prop_NoType.
Prop_Type common_type(TamrixEnv_ptr env, const std::vector<Prop_ptr> &props)
{
  Prop_Type t = Prop_NoType;
  ErrorMgr_ptr em = errmgr_of(env);
  for (Prop_ptr p : props) {
    switch (Prop_get_type(p)) {
      case Prop_Ctl:
        if (t == Prop_Ltl) ErrorMgr_rpterr(em, "CTL can occur only with other CTL or INVAR properties");
        t = Prop_Ctl;
        break;
      case Prop_Psl:
        if (!Prop_is_psl_ltl(p)) ErrorMgr_rpterr(em, "Only PSL convertible to LTL are supported");
        // A PSL property that passed the test above counts as LTL from here on, including the
        // clash with an earlier CTL property.
        [[fallthrough]];
      case Prop_Ltl:
        if (t == Prop_Ctl) ErrorMgr_rpterr(em, "LTL/PSL can occur only with other LTL/PSL/INVAR properties");
        t = Prop_Ltl;
        break;
      case Prop_Invar:
        // Only an undecided type becomes INVAR; a CTL or LTL choice made by an earlier property
        // must survive a later invariant.
        if (t == Prop_NoType) t = Prop_Invar;
        break;
      default: ErrorMgr_internal_error(em, "Invalid property type");
    }
  }
  return t;
}

// Rewrites the expression of p for the type chosen by common_type, which has to be computed over a
// list containing p. An invariant p becomes G p among LTL properties and AG p among CTL ones, and
// stays as it is among invariants. The internal-error calls end their cases without a return, so
// this relies on them not coming back; otherwise control would run into the next case.
node_ptr converted(TamrixEnv_ptr env, Prop_ptr p, Prop_Type target)
{
  NodeMgr_ptr nm = nodemgr_of(env);
  ErrorMgr_ptr em = errmgr_of(env);
  switch (Prop_get_type(p)) {
    case Prop_Ltl:
      if (target == Prop_Ltl) return Prop_get_expr(p);
      if (target == Prop_Invar) return NodeMgr_find_node(nm, G, Prop_get_expr(p), nullptr);
      ErrorMgr_internal_error(em, "Invalid result property type");
    case Prop_Ctl: return Prop_get_expr(p);
    // PSL is read through its core expression rather than the expression as written, and the
    // target is not examined because common_type has already turned PSL into LTL.
    case Prop_Psl: return Prop_get_expr_core(p);
    case Prop_Invar:
      if (target == Prop_Ltl) return NodeMgr_find_node(nm, G, Prop_get_expr(p), nullptr);
      if (target == Prop_Invar) return Prop_get_expr(p);
      if (target == Prop_Ctl) return NodeMgr_find_node(nm, AG, Prop_get_expr(p), nullptr);
      ErrorMgr_internal_error(em, "Invalid result property type");
    default: ErrorMgr_internal_error(em, "Invalid property type");
  }
}

// A new property (the caller destroys it) of the conjunction of props.
Prop_ptr conjunction(TamrixEnv_ptr env, const std::vector<Prop_ptr> &props, bool negate)
{
  ExprMgr_ptr ex = exprs_of(env);
  const Prop_Type t = common_type(env, props);
  // True is the neutral start, so a single property needs no special case. For the invariant p and
  // the LTL property F q the result is true & G p & F q, and with negate it is !(true & G p & F
  // q).
  node_ptr a = ExprMgr_true(ex);
  for (Prop_ptr p : props) a = ExprMgr_and(ex, a, converted(env, p, t));
  // The negation covers the whole conjunction, not its members, so a counterexample to the new
  // property is a behaviour on which the conjunction holds.
  if (negate) a = ExprMgr_not(ex, a);
  return Prop_create_partial(env, a, t);
}

// Destroys a built property on every way out, errors included.
struct PropHolder {
  Prop_ptr p;
  ~PropHolder()
  {
    if (p != nullptr) Prop_destroy(p);
  }
};

// The property whose violation is a behaviour of the requirements meeting
// the possibility.
Prop_ptr build_possibility(TamrixEnv_ptr env, const std::vector<Prop_ptr> &reqs, Prop_ptr poss)
{
  if (reqs.empty()) return conjunction(env, {poss}, true);
  // The conjunction of the requirements is an intermediate property. It has to live until the next
  // line has read its expression and type; the holder destroys it after the return value has been
  // built.
  PropHolder c{conjunction(env, reqs, false)};
  return conjunction(env, {poss, c.p}, true);
}

// Builds "requirements imply assertion" without negating it, unlike the possibility and
// consistency checks. With no requirements the assertion alone is the formula.
Prop_ptr build_assertion(TamrixEnv_ptr env, const std::vector<Prop_ptr> &reqs, Prop_ptr asrt)
{
  if (reqs.empty()) {
    const Prop_Type t = common_type(env, {asrt});
    return Prop_create_partial(env, converted(env, asrt, t), t);
  }
  PropHolder c{conjunction(env, reqs, false)};
  // The type is worked out again with the assertion included, since it may be stronger than that
  // of the requirements. An invariant p as requirement and F q as assertion give LTL, and so the
  // formula G p -> F q.
  const Prop_Type t = common_type(env, {asrt, c.p});
  node_ptr f = ExprMgr_implies(exprs_of(env), converted(env, c.p, t), converted(env, asrt, t));
  return Prop_create_partial(env, f, t);
}


// 1 True, 0 False, 2 Unchecked, -1 failure.
int verdict_of(Prop_ptr p)
{
  switch (Prop_get_status(p)) {
    case Prop_True: return 1;
    case Prop_False: return 0;
    case Prop_Unchecked: return 2;
    default: return -1;
  }
}

// Runs one engine on the built property and reads the verdict back from the status the engine
// leaves on it. k is the bound and l the loopback for the bounded LTL checks; invariant checks
// take only k, and the BDD engine uses neither.
int run_engine(TamrixEnv_ptr env, Prop_ptr p, ReqanEngine engine, int k, int l)
{
  ErrorMgr_ptr em = errmgr_of(env);
  int rc = 0;
  if (engine == REQAN_BDD) {
    // The BDD path yields no return code, so rc stays 0 and the outcome comes from the status
    // alone. CTL can be decided only here.
    Prop_verify(p);
  } else if (engine == REQAN_SAT) {
    // Other types are internal errors here because common_checks and command have already turned
    // CTL away, and PSL has become LTL in the built property.
    if (Prop_get_type(p) == Prop_Ltl)
      rc = Bmc_SBMCGenSolveLtl(env, p, k, l, true, true, BMC_DUMP_NONE, nullptr);
    else if (Prop_get_type(p) == Prop_Invar)
      rc = Bmc_GenSolveInvarZigzag(env, p, k);
    else
      ErrorMgr_internal_error(em, "Invalid property type");
  } else {
    if (Prop_get_type(p) == Prop_Ltl)
      rc = Zolvane_bmc_check_ltl(env, p, k, l, -1, false, 0, nullptr);
    else if (Prop_get_type(p) == Prop_Invar)
      rc = Zolvane_bmc_check_invar(env, p, k, 0, 2, false, false, false, 0, nullptr);
    else
      ErrorMgr_internal_error(em, "Invalid property type");
  }
  // A nonzero engine code overrides the status and counts as failure. A run that ends normally
  // without deciding leaves the property unchecked and gives 2.
  return rc != 0 ? -1 : verdict_of(p);
}

// Tests the properties as the user selected them, not the combined formula, so the message can
// name the one that blocks the run. It stops at the first such property. When the option forcing
// the past tableau is set, the first property is refused even if it is pure future; an empty list
// passes.
bool past_free(TamrixEnv_ptr env, const std::vector<Prop_ptr> &props)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  for (Prop_ptr p : props)
    if (!Zolv_Bmc_Utils_is_pure_future(Prop_get_expr_core(p)) || opt_bmc_force_pltl_tableau(opts)) {
      StreamMgr_nprint_error(streams_of(env),
                             MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
                             "Error: past operators are currently unsupported by zolv algorithm.\n"
                             "Skipping property %N.\n", Prop_get_expr(p));
      return false;
    }
  return true;
}

// Checks what the engine needs before anything is built: finite variables, a model prepared for
// that engine, and no CTL requirement outside BDD. Returns 0 to go on and 1 to stop. It sees only
// the requirements, so command tests the property given by -p itself.
int common_checks(TamrixEnv_ptr env, ReqanEngine engine, const std::vector<Prop_ptr> &reqs)
{
  StreamMgr_ptr s = streams_of(env);
  FILE *err = StreamMgr_get_error_stream(s);
  // Only the BDD and SAT engines need finite domains, so zolv skips the scan of the variables. One
  // infinite variable is enough to refuse.
  if (engine == REQAN_BDD || engine == REQAN_SAT) {
    if (!TamrixEnv_has_value(env, ENV_SYMB_TABLE)) return 1;
    SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    SymbTableIterator iter;
    bool finite = true;
    for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter);
         SymbTable_iter_next(st, &iter))
      if (!SymbTable_is_var_finite(st, SymbTable_iter_get_symbol(st, &iter))) {
        finite = false;
        // The iterator is released by hand because the loop is left before its end.
        SymbTable_iter_release(st, &iter);
        break;
      }
    if (!finite) {
      StreamMgr_print_error(s, "Infinite domain requires zolv engine.\n");
      return 1;
    }
  }
  // BDD returns before the CTL test below, as it is the engine that accepts CTL.
  if (engine == REQAN_BDD) return Compile_check_if_model_was_built(env, err, true) != 0 ? 1 : 0;
  if (engine == REQAN_SAT) {
    if (Bmc_check_if_model_was_built(env, err, true) != 0) return 1;
  } else if (Zolvane_check_if_model_was_built(env, err) != 0) {
    return 1;
  }
  for (Prop_ptr p : reqs)
    if (Prop_get_type(p) == Prop_Ctl) {
      StreamMgr_print_error(s, "CTL properties can be checked only with BDD engine\n");
      return 1;
    }
  return 0;
}

// Prints the option help shared by the three commands. The flag picks the wording of -r, and a
// null what leaves out the -p line, which consistency does not have.
void usage_lines(TamrixEnv_ptr env, const char *first, bool consistency, const char *what)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "%s", first);
  StreamMgr_print_error(s, "   -h \t\t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -i \t\t\tIgnores the user's FSM (takes only the language).\n");
  StreamMgr_print_error(s, "   -e bdd|sat|zolv \tUse the given engine (default:sat)\n");
  StreamMgr_print_error(s, consistency
      ? "   -r \"props\" \t\tA subset of properties given as indices.\n\t\t Indices are separated by comma ',' or colon ':'.\n\t\t Ranges are allowed where lower and upper bounds are separated\n\t\t by dash '-'. For example \"1:3-6:8\" for indices 1,3,4,5,6,8\n"
      : "   -r \"reqs\" \t\tA subset of requisites given as indices.\n\t\t Indices are separated by comma ',' or colon ':'.\n\t\t Ranges are allowed where lower and upper bounds are separated\n\t\t by dash '-'. For example \"1:3-6:8\" for indices 1,3,4,5,6,8\n");
  if (what != nullptr) StreamMgr_print_error(s, "   -p idx \tIndex of the %s\n", what);
}

// The kind chosen by each entry point decides which options are legal, which properties are
// required, how the formula is built and how the verdict is worded.
enum Kind { CONSISTENCY, POSSIBILITY, ASSERTION };

// Always returns 1, so a request for help with -h ends the command with the same code as a wrong
// option.
int usage(TamrixEnv_ptr env, Kind kind)
{
  if (kind == CONSISTENCY)
    usage_lines(env, "usage: reqan_check_consistency [-h][-i][-e bdd|sat|zolv]-r \"props\"\n", true, nullptr);
  else if (kind == POSSIBILITY)
    usage_lines(env, "usage: reqan_check_possibility [-h][-i][-e bdd|sat|zolv][-r \"reqs\"] -p idx\n",
                false, "possibility");
  else
    usage_lines(env, "usage: reqan_check_assertion [-h][-i][-e bdd|sat|zolv][-r \"reqs\"] -p idx\n",
                false, "assertion");
  return 1;
}

// Releases the set of requirements on each return from command. The member must keep pointing at
// the current set, which is why the result of the union is stored back into it.
struct SetHolder {
  Set_t set = nullptr;
  ~SetHolder()
  {
    if (set != nullptr) Set_ReleaseSet(set);
  }
};

// Common body of the three commands: parse the options, check the engine's needs, build one
// property, run the engine on it under error protection, then translate the verdict. Building
// comes after all checks, and the built property is temporary: its holder destroys it when the
// command returns.
int command(TamrixEnv_ptr env, int argc, char **argv, Kind kind)
{
  StreamMgr_ptr s = streams_of(env);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // The option parser keeps its position in global variables, so it has to be reset before each
  // command line is read.
  util_getopt_reset();
  // The bound and the loopback come from the shell's options; these commands have no switches for
  // them.
  const int k = get_bmc_pb_length(opts);
  int outcome = 0;
  const int l = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), &outcome);
  ReqanEngine engine = REQAN_SAT;
  bool ignore_fsm = false;
  SetHolder reqs;
  reqs.set = Set_MakeEmpty();
  Prop_ptr selected = nullptr;
  int c;
  while ((c = util_getopt(argc, argv, kind == CONSISTENCY ? "hie:r:" : "hie:r:p:")) != EOF) {
    switch (c) {
      case 'e': {
        const char *n = util_optarg;
        engine = std::strcmp(n, "bdd") == 0 ? REQAN_BDD
                 : std::strcmp(n, "sat") == 0 ? REQAN_SAT
                 : std::strcmp(n, "zolv") == 0 ? REQAN_ZOLV
                 : std::strcmp(n, "ic3") == 0 ? REQAN_IC3 : REQAN_UNKNOWN;
        // The SMT IC3 front end is not in this build: ic3 is refused like
        // any unknown name rather than failing later.
        if (engine == REQAN_UNKNOWN || engine == REQAN_IC3) {
          StreamMgr_print_error(s, "Invalid engine '%s'\n", n);
          return 1;
        }
        break;
      }
      case 'i': ignore_fsm = true; break;
      // Repeated -r options add up: "1:3" followed by "3-5" selects 1, 3, 4 and 5, each once. A
      // list that yields no property ends the command.
      case 'r': {
        Set_t more = Prop_propset_from_indices(env, util_optarg);
        if (more == nullptr || Set_IsEmpty(more)) {
          if (more != nullptr) Set_ReleaseSet(more);
          return 1;
        }
        reqs.set = Set_Union(reqs.set, more);
        Set_ReleaseSet(more);
        break;
      }
      case 'p': {
        const int i = PropDb_get_prop_index_from_string(db, util_optarg);
        if (i == -1) return 1;
        // The property belongs to the database and is only borrowed here. With several -p options
        // the last one counts.
        selected = PropDb_get_prop_at_index(db, i);
        break;
      }
      default: return usage(env, kind);
    }
  }
  // Words left over after the options are refused rather than ignored.
  if (util_optind != argc) return usage(env, kind);
  if (ignore_fsm && engine == REQAN_SAT) {
    // The SAT engine reads the Boolean and BE machines, not built here.
    StreamMgr_print_error(s, "-i is not available with the sat engine in this version.\n");
    return 1;
  }
  std::vector<Prop_ptr> req = members(reqs.set);
  if (common_checks(env, engine, req) != 0) return 1;
  if (kind == CONSISTENCY && req.empty()) {
    StreamMgr_print_error(s, "At least one property has to be selected\n");
    return 1;
  }
  if (kind != CONSISTENCY && selected == nullptr) {
    StreamMgr_print_error(s, kind == POSSIBILITY ? "One property as possibility has to be selected\n"
                                                 : "One property as assertion has to be selected\n");
    return 1;
  }
  // The requirements were tested for CTL in common_checks; the property given by -p is not among
  // them and needs its own test.
  if (kind != CONSISTENCY && engine != REQAN_BDD && Prop_get_type(selected) == Prop_Ctl) {
    StreamMgr_print_error(s, "CTL properties can be checked only with BDD engine\n");
    return 1;
  }
  // Consistency and possibility negate their conjunction, so False is the favourable answer and
  // its counterexample is the behaviour looked for. Assertion is built as an implication, so True
  // is the favourable answer.
  Prop_ptr built = kind == CONSISTENCY   ? conjunction(env, req, true)
                   : kind == POSSIBILITY ? build_possibility(env, req, selected)
                                         : build_assertion(env, req, selected);
  PropHolder holder{built};
  // Failure is the starting value, so an early exit from the protected block, by an error or by
  // the refusal of past operators, is reported as one.
  int verdict = -1;
  const bool ran = ErrorMgr_protect(errmgr_of(env), [&] {
    if (engine == REQAN_ZOLV) {
      std::vector<Prop_ptr> all = req;
      if (selected != nullptr) all.push_back(selected);
      // This return leaves only the lambda: the block counts as having run, and the verdict is
      // still -1.
      if (!past_free(env, all)) return;
    }
    // Switch -i: the model without its constraints.
    if (ignore_fsm) Prop_take_free_fsms(env, built, engine == REQAN_BDD);
    verdict = run_engine(env, built, engine, k, l);
  });
  if (!ran) verdict = -1;
  // Must be read while the built property is alive. Only a number above zero is shown to the user;
  // otherwise the messages leave the trace out.
  const int trace = Prop_get_trace(built);
  int result = 0;
  if (kind == CONSISTENCY) {
    // The built property is True exactly when no behaviour meets them all.
    if (verdict == 1) StreamMgr_print_output(s, "ReqAn: given requisites are NOT consistent\n");
    else if (verdict == 0) StreamMgr_print_output(s, "ReqAn: given requisites are consistent\n");
    else if (verdict == 2)
      StreamMgr_print_output(s, "ReqAn: could not find if requisites are consistent or not\n");
    else {
      StreamMgr_print_output(s, "ReqAn: an error occurred\n");
      result = 1;
    }
  } else if (kind == POSSIBILITY) {
    // The formula was negated: True means that no behaviour meets the possibility together with
    // the requirements, and the trace of a False verdict is the witness.
    if (verdict == 1) StreamMgr_print_output(s, "ReqAn: possibility does not exist\n");
    else if (verdict == 0 && trace > 0)
      StreamMgr_print_output(s, "ReqAn: possibility exists, and trace %d is a witness\n", trace);
    else if (verdict == 0) StreamMgr_print_output(s, "ReqAn: possibility exists\n");
    else if (verdict == 2) StreamMgr_print_output(s, "ReqAn: cannot say if possibility exists\n");
    else StreamMgr_print_output(s, "ReqAn: cannot say if possibility exists\n");
  } else {
    // No negation to undo here: the verdict is read as it stands, and the trace of a False verdict
    // is a counterexample to the assertion.
    if (verdict == 1) StreamMgr_print_output(s, "ReqAn: assertion holds\n");
    else if (verdict == 0 && trace > 0)
      StreamMgr_print_output(s, "ReqAn: assertion does not hold, and trace %d is a ctx\n", trace);
    else if (verdict == 0) StreamMgr_print_output(s, "ReqAn: assertion does not hold\n");
    else StreamMgr_print_output(s, "ReqAn: cannot say if assertion holds\n");
  }
  StreamMgr_flush_streams(s);
  return result;
}

int CommandReqanCheckConsistency(TamrixEnv_ptr env, int argc, char **argv)
{
  return command(env, argc, argv, CONSISTENCY);
}
int CommandReqanCheckPossibility(TamrixEnv_ptr env, int argc, char **argv)
{
  return command(env, argc, argv, POSSIBILITY);
}
int CommandReqanCheckAssertion(TamrixEnv_ptr env, int argc, char **argv)
{
  return command(env, argc, argv, ASSERTION);
}

// The order matters: Reqan_init_cmd pairs each name with its function by position, while
// Reqan_quit_cmd walks the same array to remove them.
const char *const kCommands[] = {"reqan_check_consistency", "reqan_check_possibility",
                                 "reqan_check_assertion"};

}  // namespace

// Nothing to set up or release: the commands keep no state between calls.
void Reqan_init(void) {}
void Reqan_quit(void) {}

void Reqan_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, kCommands[0], CommandReqanCheckConsistency, 0, false);
  Cmd_CommandAdd(env, kCommands[1], CommandReqanCheckPossibility, 0, false);
  Cmd_CommandAdd(env, kCommands[2], CommandReqanCheckAssertion, 0, false);
}

// Removal follows the order of registration and stops at the first name that cannot be removed,
// leaving the later ones untried.
void Reqan_quit_cmd(TamrixEnv_ptr env)
{
  for (const char *name : kCommands)
    if (!Cmd_CommandRemove(env, name)) break;
}
