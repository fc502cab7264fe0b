// Entry points of the IC3 add-on: its options, the commands
// check_invar_ic3, check_ltlspec_klive, check_property_as_invar_ic3 and
// write_vmt_model, and the verdict printer they share.
#include "addons/ic3/ic3.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "addons/ic3/ic3Pelkor.h"
#include "addons/ic3/ic3PelkorExe.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/ltl/ltl.h"
#include "core/mc/mcCtl.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// Turns command lines into runs of the IC3 engines and prints the verdicts. The three checking
// commands go through check_command, which loads the option defaults, lets the command's own
// lambda read each switch with shared_switch as the fallback, and passes the filled CheckCmd to
// run_check. There the options are tested, the engine is picked (SMT, pelkor executable or pelkor
// library), the properties are gathered and the verdicts are printed by
// Ic3_print_verification_result. The VMT command reads its switches by itself and dumps one
// property. Ic3_init registers the portfolio options and Ic3_init_cmd the commands.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }

// The text is passed as an argument of "%s", so a percent sign in a help or error text is printed
// as it stands.
void err(TamrixEnv_ptr env, const char *text) { StreamMgr_print_error(streams_of(env), "%s", text); }

// Kept apart from usage_common_head because the klive usage prints this text too, without the rest
// of that head.
const char *const kHelpY =
    "   -Y \t\t\tUse a portfolio of different algorithms in parallel.\n\t\t\tTakes precedence over all the other "
    "options.\n\t\t\tThe variable \"ic3.sat_portfolio_exe\" (for finite models)\n\t\t\tor \"ic3.smt_portfolio_exe\" "
    "(for infinite-state models)\n\t\t\tmust be set to the name of the executable\n\t\t\timplementing the "
    "portfolio.\n";
const char *const kHelpG = "   -g \t\t\tOnly for finite: enables clause generalisation with\n\t\t\tcounterexamples to "
                           "generalisation (default: off)\n";
const char *const kHelpM = "   -m \t\t\tOnly for finite: max number of solvers to use for frames in IC3.\n\t\t\t "
                           "Default 1. Must be greater or equal to 1.\n";

// Holds the help that check_invar_ic3 and check_property_as_invar_ic3 have in common. The klive
// command words its own, since its -O stops at 1.
void usage_common_head(TamrixEnv_ptr env)
{
  err(env, "   -h \t\t\tPrints the command usage\n");
  err(env, "   -d \t\t\tSuppress trace construction (default: build trace)\n");
  err(env, "   -i \t\t\tForces the use of SMT solver instead of aiger\n\t\t\tfor finite models\n");
  err(env, "   -x \t\t\tUse executable when calling pelkor\n\t\t\t(default: use library)\n");
  err(env, "   -b \t\t\tUse binary file format for aig when using -x\n\t\t\t(default: use ascii format)\n");
  err(env, kHelpY);
  err(env, "   -O 0|1|2\t\tOnly for finite: sets the preprocessing level\n\t\t\t(default: 2)\n\t\t\t  0: no "
           "preprocessing\n\t\t\t  1: enables sequential preprocessing which searches\n\t\t\t     equivalent latches "
           "and or constants\n\t\t\t  2: adds 2-steps temporal decomposition to the\n\t\t\t     preprocessor\n");
}

// Returns 1 like the other usage printers, so a command can end with the usage call and report
// failure in one step. A plain -h ends this way too.
int UsageCheckInvarIc3(TamrixEnv_ptr env)
{
  err(env, "usage: check_invar_ic3 [-h] [-d] [-i] \n\t\t\t[-O 0|1|2] [-a 0|1] [-g] [-m <num>] [-v <num>]\n\t\t\t[-x "
           "[-b]] [-Y] [-n number | -p \"invar-expr\" | -P \"name\"]\n\t\t\t[-k number]\n\n");
  usage_common_head(env);
  err(env, "   -a 0|1\t\t If true, enable abstraction/refinement\n");
  err(env, kHelpG);
  err(env, "   -v \t\t\tEnables verbosity. Default 0.\n\t\t\tMust be greater or equal to 0.\n");
  err(env, kHelpM);
  err(env, "   -n number\t\tChecks only the INVARSPEC with the given index number\n");
  err(env, "   -p \"invar-expr\"\tChecks only the given INVAR formula\n");
  err(env, "   -P \"name\"\t\tChecks only the INVARSPEC with the given name\n");
  err(env, "   -k number\t\tSet the bound of IC3 to the given number\n");
  return 1;
}

int UsageCheckPropertyAsInvarIc3(TamrixEnv_ptr env)
{
  err(env, "usage: check_property_as_invar_ic3 [-h] [-d] [-i] \n\t\t\t[-O 0|1|2] [-a 0|1] [-g] [-m <num>] [-v "
           "<num>]\n\t\t\t[-x [-b]] [-Y] [-n number | -L \"ltl-expr\" | -I \"invar-expr\" | -P \"name\"]\n\n");
  usage_common_head(env);
  err(env, "   -a 0|1\t\tIf true, enable abstraction/refinement\n");
  err(env, kHelpG);
  err(env, "   -v \t\t\tEnables verbosity. Default 0.\n\t\t\tMust be greater or equal to 0.\n");
  err(env, kHelpM);
  err(env, "   -n number\t\tChecks only the INVARSPEC/LTLSPEC with the given index number\n");
  err(env, "   -I \"invar-expr\"\tChecks only the given INVARSPEC formula\n");
  err(env, "   -L \"ltl-expr\"\tChecks only the given LTLSPEC formula\n");
  err(env, "   -P \"name\"\t\tChecks only the INVARSPEC/LTLSPEC with the given name\n");
  return 1;
}

int UsageCheckLtlKlive(TamrixEnv_ptr env)
{
  err(env, "usage: check_ltlspec_klive [-h] [-v <num>] [-d] [-m num]\n\t\t [-i] [-x][-g] [-b] [-a [0|1]] [-Y] [-O "
           "[0|1]] [-e] [-E num] [-L]\n\t\t [-n number | -p \"ltl-expr\" | -P \"name\"]\n\t\t [-k number] [-l "
           "number]\n\n");
  err(env, "   -d \t\t Suppress trace construction (default: build trace)\n");
  err(env, "   -i \t\t Forces the use of SMT solver instead of aiger\n\t\t for finite models\n");
  err(env, "   -x \t\t Use executable when calling pelkor\n\t\t (default: use library)\n");
  err(env, "   -b \t\t Use binary file format for aig when using -x\n\t\t (default: use ascii format)\n");
  err(env, "   -a 0|1\t\t If true, enable abstraction/refinement. Only for infinite-state models.\n");
  err(env, kHelpY);
  err(env, "   -O 0|1\t Only for finite: sets the preprocessing level\n\t\t (default: 1)\n\t\t  0: no "
           "preprocessing\n\t\t  1: enables sequential preprocessing which searches\n\t\t     equivalent latches and "
           "or constants\n");
  err(env, kHelpG);
  err(env, "   -e \t\t Only for finite: disables the extraction of liveness-stabilising\n\t\t constraints in "
           "preprocessing (default: enabled)\n");
  err(env, "   -E num \t Only for finite: number of candidates to consider\n\t\t for liveness constraint "
           "extraction.\n\t\t (0: disabled, 3000 default)\n");
  err(env, "   -L \t\t Disables complementation of k-liveness\n\t\t with BMC (if disabled no counterexample can be "
           "computed)\n");
  err(env, kHelpM);
  err(env, "   -v <num> \t Enables verbosity. Default 0.\n\t\t Must be greater or equal to 0.\n");
  err(env, "   -d       \t Disables computation of counterexample.\n");
  err(env, "   -n number\t Checks only the LTLSPEC with the given index number\n");
  err(env, "   -p \"ltl-expr\" Checks only the given LTL formula\n");
  err(env, "   -P \"name\"\t Checks only the LTLSPEC with the given name\n");
  err(env, "   -k number\t Set the bound of underlying IC3 to the given number\n");
  err(env, "   -l number\t Set the bound of K-Liveness to the given number\n");
  return 1;
}

int UsageWriteVmt(TamrixEnv_ptr env)
{
  err(env, "usage: write_vmt_model [-h] [-o <filename>] -n <prop_number> | -i \"<invar_expr> | -l \"<ltl_expr>\"\n");
  err(env, "  -h                     Prints the command usage\n");
  err(env, "  -o <filename>          Writes output to <filename>\n");
  err(env, "  -n <prop_number>       Writes the property at index <prop_number>\n");
  err(env, "  -i \"<invar_expr>\"      Writes the specified invariant property <invar_expr>\n");
  err(env, "  -l \"<ltl_expr>\"        Writes the specified LTL property <ltl_expr>\n");
  return 1;
}

// AsInvar accepts both invariants and LTL properties; the other two accept only their own type.
enum class Kind { Invar, Ltl, AsInvar };

// The state of one checking command while its switches are read.
struct CheckCmd {
  Kind kind;
  // Both engine records are filled while the switches are read, because run_check picks the engine
  // only afterwards. A switch that both engines understand must therefore set both records, or it
  // would be lost for one of them.
  Ic3_pelkor_opts pelkor;
  Ic3_zolvic3_opts zolv;
  // Stays at -1 when no single property is chosen; run_check then takes all the properties of the
  // types the kind accepts.
  int index = -1;
  // Set by the first switch that picks a property, whether by number, name or formula, so that a
  // second one is refused.
  bool selected = false;
  // Only the pointer to the switch's argument is kept; the text is parsed later, in run_check.
  const char *formula = nullptr;
  Prop_Type formula_type = Prop_Invar;
  bool use_exe = false;
  bool finite_allowed = true;
  // Tells a typed -x from use_exe, which -Y sets as well. The warning about an ignored -x depends
  // on this one.
  bool x_given = false;
  bool b_given = false;
  bool g_given = false;
  bool o_given = false;
};

// SW_FAILED ends the command with 1 at once; SW_USAGE prints the usage first and gives 1 as well.
enum { SW_TAKEN, SW_FAILED, SW_USAGE };

// Writes the result only when the text is a number, so a bad argument leaves the default in place.
// The limits of -O, -v and -m are not tested here but in run_check.
bool read_int(TamrixEnv_ptr env, const char *text, int32_t *out)
{
  int v = 0;
  if (util_str2int(text, &v) != 0) {
    ErrorMgr_error_invalid_number(errors_of(env), text);
    return false;
  }
  *out = v;
  return true;
}

// The comma expression marks the command as having a selection and gives SW_TAKEN on the first
// call; a second call gives SW_USAGE and changes nothing.
int select_once(CheckCmd &c) { return c.selected ? SW_USAGE : (c.selected = true, SW_TAKEN); }

// The switches every checking command shares.
int shared_switch(TamrixEnv_ptr env, CheckCmd &c, int sw)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  switch (sw) {
    case 'd':
      c.pelkor.gen_trace = false;
      c.zolv.gen_trace = false;
      return SW_TAKEN;
    // Clearing this sends the check to the SMT engine even when the model is finite.
    case 'i': c.finite_allowed = false; return SW_TAKEN;
    case 'x':
      c.use_exe = true;
      c.x_given = true;
      return SW_TAKEN;
    case 'b':
      c.pelkor.aiger_binary = true;
      c.b_given = true;
      return SW_TAKEN;
    case 'Y':
      c.pelkor.portfolio = true;
      c.zolv.portfolio = true;
      // The portfolio is an executable, so use_exe goes on, but x_given is left alone: the user
      // did not type -x and should get no warning about it.
      c.use_exe = true;
      return SW_TAKEN;
    case 'g':
      c.pelkor.ctg_gen = true;
      c.g_given = true;
      return SW_TAKEN;
    case 'O':
      c.o_given = true;
      // Stored without a range test, because the highest level allowed for LTL depends on -x and
      // -Y, which may come later on the command line.
      return read_int(env, util_optarg, &c.pelkor.preproc_level) ? SW_TAKEN : SW_FAILED;
    case 'v':
      if (!read_int(env, util_optarg, &c.pelkor.verbosity)) return SW_FAILED;
      // Copied to the SMT record only after a good read, so both engines run with the same
      // verbosity.
      c.zolv.verbosity = c.pelkor.verbosity;
      return SW_TAKEN;
    case 'n': {
      // The selection is claimed before the lookup, so a second selecting switch gives the usage
      // whether or not its property exists.
      if (select_once(c) != SW_TAKEN) return SW_USAGE;
      c.index = PropDb_get_prop_index_from_string(db, util_optarg);
      return c.index < 0 ? SW_FAILED : SW_TAKEN;
    }
    case 'P': {
      if (select_once(c) != SW_TAKEN) return SW_USAGE;
      c.index = PropDb_prop_parse_name(db, util_optarg);
      if (c.index < 0) {
        StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", util_optarg);
        return SW_FAILED;
      }
      return SW_TAKEN;
    }
    // No lambda handles -h, so it arrives here together with unknown switches, and both lead to
    // the usage.
    default: return SW_USAGE;
  }
}

// Silent at verbosity 0, the level the help gives as the default.
void log_line(TamrixEnv_ptr env, const CheckCmd &c, const char *line)
{
  if (c.pelkor.verbosity > 0) Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "%s", line);
}

// Appends to the given list and returns it; the list stays the caller's. The list prepared by the
// database only carries the properties across and is destroyed, while the properties live on.
NodeList_ptr props_of_type(PropDb_ptr db, Prop_Type t, NodeList_ptr into)
{
  NodeList_ptr l = PropDb_prepare_prop_list(db, t);
  for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it); it = ListIter_get_next(it))
    NodeList_append(into, NodeList_get_elem_at(l, it));
  NodeList_destroy(l);
  return into;
}

// The steps after the switches, shared by the three checking commands.
int run_check(TamrixEnv_ptr env, CheckCmd &c)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *errf = StreamMgr_get_error_stream(streams);
  if (c.kind == Kind::Ltl) {
    // The executable refuses a liveness optimisation itself, with its message.
    const int top = c.use_exe && !c.pelkor.portfolio ? 2 : 1;
    // With -x and no -Y the limit is 2, so -O 2 goes through to the executable. With the library
    // or the portfolio it is 1, and -O 2 ends here.
    if (c.pelkor.preproc_level < 0 || c.pelkor.preproc_level > top) {
      err(env, "Error option -O requires as argument 0 or 1\n");
      return 1;
    }
    if (c.pelkor.verbosity < 0) {
      err(env, "Error option -v requires an argument greater or equal to 0\n");
      return 1;
    }
  }
  else {
    if (c.pelkor.verbosity < 0) {
      err(env, "Error option -v requires an argument greater or equal to 0\n");
      return 1;
    }
    // Both invariant kinds allow level 2 with every engine, so -x and -Y play no part in this
    // limit.
    if (c.pelkor.preproc_level < 0 || c.pelkor.preproc_level > 2) {
      err(env, "Error option -O requires as argument 0, 1 or 2\n");
      return 1;
    }
    if (c.pelkor.max_solvers < 1) {
      err(env, "Error option -m requires an argument greater or equal to 1\n");
      return 1;
    }
  }
  // Has to come before the next two lines, which reach the symbol table through the boolean
  // encoder.
  if (Compile_check_if_encoding_was_built(env, errf) != 0) return 1;
  BoolEnc_ptr benc = BOOL_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(benc));
  // The finite engines are ruled out by -i and, for the two invariant kinds, also by a variable of
  // infinite precision in the symbol table.
  const bool finite = c.finite_allowed && (c.kind == Kind::Ltl || !SymbTable_contains_infinite_precision_variables(st));
  if (finite) {
    if (Compile_check_if_bool_model_was_built(env, errf, true) != 0) return 1;
    // Looks at use_exe and not at x_given, so -b is accepted with -Y as well, although no -x was
    // typed.
    if (c.b_given && !c.use_exe) {
      err(env, "Error option -b works only with -x\n");
      return 1;
    }
  }
  else {
    if (Zolvane_check_if_model_was_built(env, errf) != 0) return 1;
    // At most one of these two warnings appears: -x with -b prints just the line about -x. With -Y
    // the line about -x is left out, and a -b gets its own.
    if (c.x_given && !c.pelkor.portfolio) err(env, "Warning: ignoring option -x works only with finite domains\n");
    else if (c.b_given) err(env, "Warning: ignoring option -b which works only with -x and finite domains\n");
    // The level itself is compared with 2, so a typed -O 2 passes without a word while -O 1 brings
    // the warning. The check goes on either way.
    if (c.kind == Kind::Invar && (c.g_given || c.pelkor.preproc_level != 2))
      err(env, "Warning: ignoring any option in {-O,-a,-g} which work only with finite domains\n");
    if (c.kind == Kind::AsInvar && (c.g_given || c.pelkor.preproc_level != 2))
      err(env, "Warning: ignoring any option in {-O,-g} which work only with finite domains\n");
  }
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // Parsed only now, so a command turned down by the tests above adds nothing to the database. The
  // index cannot have been set by -n or -P, because select_once lets one selecting switch through.
  if (c.formula != nullptr) {
    c.index = PropDb_prop_parse_and_add(db, st, c.formula, c.formula_type, nullptr);
    if (c.index < 0) return 1;
  }
  NodeList_ptr list = NodeList_create();
  // Frees the list on every return below, the early ones for a wrong type included. The properties
  // in it are not touched.
  struct Guard {
    NodeList_ptr l;
    ~Guard() { NodeList_destroy(l); }
  } guard{list};
  if (c.index >= 0) {
    Prop_ptr p = PropDb_get_prop_at_index(db, c.index);
    // A number or a name can lead to a property of another type, so the type is compared with the
    // kind before an engine sees it.
    const Prop_Type t = Prop_get_type(p);
    if (c.kind == Kind::Invar && t != Prop_Invar) {
      err(env, "Only Invar properties are allowed\n");
      return 1;
    }
    if (c.kind == Kind::Ltl && t != Prop_Ltl) {
      err(env, "Only LTL properties are allowed\n");
      return 1;
    }
    if (c.kind == Kind::AsInvar && t != Prop_Invar && t != Prop_Ltl) {
      err(env, "Only Invariant/LTL properties are allowed\n");
      return 1;
    }
    // The list holds node_ptr elements, so the property is stored under that type and turned back
    // with PROP when the verdicts are printed.
    NodeList_append(list, reinterpret_cast<node_ptr>(p));
  }
  else {
    // For AsInvar both conditions hold, and the list gets the invariants first and the LTL
    // properties after them.
    if (c.kind != Kind::Ltl) props_of_type(db, Prop_Invar, list);
    if (c.kind != Kind::Invar) props_of_type(db, Prop_Ltl, list);
  }
  const char *what = c.kind == Kind::Ltl ? "LTL" : "invariant";
  // Taken before an engine runs and compared at the end, so that errors counted earlier do not
  // make this command fail.
  const unsigned long errors_before = Ic3_lib_error_count();
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  int res = 0;
  char line[128];
  // This test must come before the one on use_exe: with -Y on an infinite-state model use_exe is
  // set, yet the check belongs to zolvic3, whose record carries the portfolio flag as well.
  if (!finite) {
    std::snprintf(line, sizeof line, "Checking %s properties via internal zolvic3 library\n", what);
    log_line(env, c, line);
    if (c.kind == Kind::Invar) res = Ic3_smt_check_invar_properties(env, list, &c.zolv);
    else if (c.kind == Kind::Ltl) res = Ic3_smt_check_ltl_properties(env, list, &c.zolv);
    else res = Ic3_smt_check_properties_as_invar(env, list, &c.zolv);
  }
  else if (c.use_exe) {
    std::snprintf(line, sizeof line, "Checking %s properties via external executable of pelkor\n", what);
    log_line(env, c, line);
    if (c.kind == Kind::AsInvar) res = Ic3_check_properties_as_invar_exe(env, list, &c.pelkor, enc);
    else if (c.kind == Kind::Ltl) res = Ic3_aiger_check_ltl_properties_exe(env, list, &c.pelkor, enc);
    else res = Ic3_aiger_check_invar_properties_exe(env, list, &c.pelkor, enc);
  }
  else {
    std::snprintf(line, sizeof line, "Checking %s properties via internal pelkor library\n", what);
    log_line(env, c, line);
    if (c.kind == Kind::Invar) res = Ic3_aiger_check_invar_properties_lib(env, list, &c.pelkor, enc);
    else if (c.kind == Kind::Ltl) res = Ic3_aiger_check_ltl_properties_lib(env, list, &c.pelkor, enc);
    else res = Ic3_check_properties_as_invar_lib(env, list, &c.pelkor, enc);
  }
  // An engine that fails as a whole ends the command before a verdict is printed, even if some
  // properties were already decided.
  if (res != 0) return 1;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it))
    (void)Ic3_print_verification_result(env, PROP(NodeList_get_elem_at(list, it)));
  // A library error is reported after every verdict is printed.
  return Ic3_lib_error_count() != errors_before ? 1 : 0;
}

// The switches that some of the checking commands take.
int take_formula(CheckCmd &c, Prop_Type type)
{
  // The formula is overwritten even when the selection is refused; this does no harm, because
  // SW_USAGE makes check_command stop before run_check reads it.
  const int r = select_once(c);
  c.formula = util_optarg;
  c.formula_type = type;
  return r;
}

// Leaves the slot as it was on a bad number and tests no limits on a good one.
int take_int(TamrixEnv_ptr env, int32_t *slot) { return read_int(env, util_optarg, slot) ? SW_TAKEN : SW_FAILED; }

// -a: the SMT engine's abstraction, and the library's too where it has one.
int take_abstraction(TamrixEnv_ptr env, CheckCmd &c, bool pelkor_too)
{
  int32_t v = 0;
  if (!read_int(env, util_optarg, &v)) return SW_FAILED;
  // Any number other than 0 turns abstraction on, so 2 acts like 1.
  if (pelkor_too) c.pelkor.abstraction = v != 0;
  c.zolv.abstraction = v != 0;
  return SW_TAKEN;
}

int take_depth(TamrixEnv_ptr env, CheckCmd &c)
{
  if (!read_int(env, util_optarg, &c.pelkor.max_depth)) return SW_FAILED;
  // One -k bounds both engines: with -k 20 the depth of pelkor and the frames of zolvic3 are both
  // 20.
  c.zolv.max_frames = c.pelkor.max_depth;
  return SW_TAKEN;
}

// One checking command: its options' defaults, its switches (own takes the
// command's own and hands the rest to shared_switch), then the check.
template <class Own>
int check_command(TamrixEnv_ptr env, int argc, char **argv, Kind kind, const char *switches,
                  int (*usage)(TamrixEnv_ptr), Own own)
{
  CheckCmd c;
  c.kind = kind;
  // The defaults must be loaded before the first switch is read, since loading them later would
  // undo what the user typed. LTL has its own set of defaults.
  if (kind == Kind::Ltl) {
    Ic3_pelkor_opts_init_ltl(&c.pelkor, env);
    Ic3_zolvic3_opts_init_ltl(&c.zolv, env);
  }
  else {
    Ic3_pelkor_opts_init_invar(&c.pelkor, env);
    Ic3_zolvic3_opts_init_invar(&c.zolv, env);
  }
  // The option scanner keeps its position between calls, so it is reset before the arguments of a
  // new command are read.
  util_getopt_reset();
  int sw;
  while ((sw = util_getopt(argc, argv, switches)) != EOF) {
    // A switch takes effect as soon as it is read, and the first one that is not taken ends the
    // command without running a check.
    const int r = own(c, sw);
    if (r == SW_FAILED) return 1;
    if (r == SW_USAGE) return usage(env);
  }
  // Words left over after the switches are an error, for instance a formula typed without its -p.
  if (argc != util_optind) return usage(env);
  return run_check(env, c);
}

int CommandIc3CheckInvar(TamrixEnv_ptr env, int argc, char **argv)
{
  return check_command(env, argc, argv, Kind::Invar, "hdixbYgO:v:n:P:p:a:m:k:", UsageCheckInvarIc3,
                       [env](CheckCmd &c, int sw) {
                         switch (sw) {
                           case 'p': return take_formula(c, Prop_Invar);
                           // For invariants the flag goes to both records; the LTL command passes
                           // false here and sets only the SMT one.
                           case 'a': return take_abstraction(env, c, true);
                           case 'm': return take_int(env, &c.pelkor.max_solvers);
                           case 'k': return take_depth(env, c);
                           default: return shared_switch(env, c, sw);
                         }
                       });
}

// Takes no -p: as the command accepts two property types, the letter has to tell which grammar
// applies, -I for an invariant and -L for LTL. There is no -k either, so the depth keeps its
// default.
int CommandIc3CheckPropertyAsInvar(TamrixEnv_ptr env, int argc, char **argv)
{
  return check_command(env, argc, argv, Kind::AsInvar, "hdixbYgO:v:n:P:I:L:a:m:", UsageCheckPropertyAsInvarIc3,
                       [env](CheckCmd &c, int sw) {
                         switch (sw) {
                           case 'I': return take_formula(c, Prop_Invar);
                           case 'L': return take_formula(c, Prop_Ltl);
                           case 'a': return take_abstraction(env, c, true);
                           case 'm': return take_int(env, &c.pelkor.max_solvers);
                           default: return shared_switch(env, c, sw);
                         }
                       });
}

int CommandIc3CheckLtl(TamrixEnv_ptr env, int argc, char **argv)
{
  return check_command(env, argc, argv, Kind::Ltl, "hdixgbO:n:p:P:v:eE:LYa:l:k:", UsageCheckLtlKlive,
                       [env](CheckCmd &c, int sw) {
                         switch (sw) {
                           case 'p': return take_formula(c, Prop_Ltl);
                           // The cast is needed because a lambda without a stated return type must
                           // return the same type everywhere, and the helpers return int while
                           // SW_TAKEN has the type of the enum.
                           case 'e': c.pelkor.live_extract = false; return (int)SW_TAKEN;
                           case 'E': return take_int(env, &c.pelkor.live_extract_max);
                           case 'L':
                             // Cleared in both records, since which engine will run is not known
                             // yet.
                             c.pelkor.klive_bmc = false;
                             c.zolv.klive_bmc = false;
                             return (int)SW_TAKEN;
                           // Abstraction is for the SMT engine's record only.
                           case 'a': return take_abstraction(env, c, false);
                           case 'l': {
                             const int r = take_int(env, &c.pelkor.klive_max);
                             // Copied even after a failed read; the result is then SW_FAILED, and
                             // the command ends before the value is used.
                             c.zolv.klive_max_k = c.pelkor.klive_max;
                             return r;
                           }
                           case 'k': return take_depth(env, c);
                           default: return shared_switch(env, c, sw);
                         }
                       });
}

// Needs exactly one of -n, -i and -l, and takes the last -o if there are several. Apart from a
// failed dump or a failed close, errors end with the usage and 1.
int CommandWriteVmtModel(TamrixEnv_ptr env, int argc, char **argv)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  int index = -1;
  bool chosen = false;
  std::string file;
  util_getopt_reset();
  int sw;
  while ((sw = util_getopt(argc, argv, "hn:o:i:l:")) != EOF) {
    switch (sw) {
      case 'n':
        if (chosen) {
          ErrorMgr_error_property_already_specified(errors_of(env));
          return UsageWriteVmt(env);
        }
        index = PropDb_get_prop_index_from_string(db, util_optarg);
        if (index < 0) return UsageWriteVmt(env);
        // LTL is accepted at once. Anything else goes to Prop_check_type, where a result other
        // than 0 means that it is not an invariant.
        if (Prop_get_type(PropDb_get_prop_at_index(db, index)) != Prop_Ltl &&
            Prop_check_type(PropDb_get_prop_at_index(db, index), Prop_Invar) != 0)
          return UsageWriteVmt(env);
        chosen = true;
        break;
      case 'i':
      case 'l':
        if (chosen) {
          ErrorMgr_error_property_already_specified(errors_of(env));
          return UsageWriteVmt(env);
        }
        // The property is parsed and added while the switches are read, unlike in the checking
        // commands, so it stays in the database even if a later switch or test ends this command.
        index = PropDb_prop_parse_and_add(db, st, util_optarg, sw == 'i' ? Prop_Invar : Prop_Ltl, nullptr);
        if (index < 0) return UsageWriteVmt(env);
        chosen = true;
        break;
      case 'o': file = util_optarg; break;
      default: return UsageWriteVmt(env);
    }
  }
  StreamMgr_ptr streams = streams_of(env);
  if (Zolvane_check_if_model_was_built(env, StreamMgr_get_error_stream(streams)) != 0) return UsageWriteVmt(env);
  if (!chosen) {
    err(env, "Property not specified!\n");
    return UsageWriteVmt(env);
  }
  FILE *out = StreamMgr_get_output_stream(streams);
  if (!file.empty()) {
    // Opened only after the switches, the model and the selection have passed, because mode "w"
    // empties an existing file: a command refused earlier leaves the old contents alone.
    out = std::fopen(file.c_str(), "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Cannot open file %s!\n", file.c_str());
      return UsageWriteVmt(env);
    }
  }
  // The file is closed also when an error leaves the dump.
  struct Closer {
    // Null when the dump goes to the output stream, which belongs to the stream manager and must
    // not be closed here.
    FILE *f;
    ~Closer()
    {
      if (f != nullptr) std::fclose(f);
    }
  } closer{file.empty() ? nullptr : out};
  const int res = Ic3_smt_dump_model(env, PropDb_get_prop_at_index(db, index), out, nullptr, nullptr);
  if (!file.empty()) {
    // Cleared before the explicit close below, or the destructor would close the same file a
    // second time.
    closer.f = nullptr;
    // The close is tested because buffered text may be written only then, so a full disk can first
    // show here. If the dump has already failed, its own result is returned without this message.
    if (std::fclose(out) != 0 && res == 0) {
      StreamMgr_print_error(streams, "Cannot write file %s!\n", file.c_str());
      return 1;
    }
  }
  else {
    // The shared output stream stays open, so it is flushed to bring the dump out before the
    // command returns.
    std::fflush(out);
  }
  return res;
}

}  // namespace

// Reads the verdict and trace number stored in the property and runs no check itself. Gives 1 only
// for a type other than LTL or invariant, and prints no verdict in that case.
int Ic3_print_verification_result(TamrixEnv_ptr env, Prop_ptr prop)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *out = StreamMgr_get_output_stream(streams);
  const int method = get_prop_print_method(opts_of(env));
  const Prop_Type t = Prop_get_type(prop);
  if (t != Prop_Ltl && t != Prop_Invar) {
    StreamMgr_print_error(streams, "Unsupported property type in %s\n", "Ic3_print_verification_result");
    return 1;
  }
  StreamMgr_print_output(streams, "-- ");
  if (t == Prop_Ltl) print_ltlspec(out, prop, method);
  else print_invar(out, prop, method);
  switch (Prop_get_status(prop)) {
    case Prop_False:
      StreamMgr_print_output(streams, " is false\n");
      StreamMgr_flush_streams(streams);
      // A false property without a trace number is normal when -d was given, so it gets a note
      // instead of a trace.
      if (Prop_get_trace(prop) > 0) {
        StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
        StreamMgr_flush_streams(streams);
        TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
        // The property counts traces from 1 and the plugin call from 0, so trace 1 is shown with
        // index 0. The flush before it puts the heading out ahead of the trace.
        TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), Prop_get_trace(prop) - 1);
      }
      else {
        StreamMgr_print_output(streams, "-- (trace generation was suppressed)\n");
      }
      break;
    case Prop_True: StreamMgr_print_output(streams, " is true\n"); break;
    // Any status other than true or false ends here, for example when an engine reached its bound
    // without an answer.
    default: StreamMgr_print_output(streams, "  is unknown\n");
  }
  StreamMgr_flush_streams(streams);
  return 0;
}

// Makes the two portfolio options known to the options handler, which must happen before a user
// can set the executables that -Y runs. Ic3_quit takes back the same two.
void Ic3_init(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = opts_of(env);
  (void)OptsHandler_register_generic_option(opts, IC3_SAT_PORTFOLIO_OPTION, "", true);
  (void)OptsHandler_register_generic_option(opts, IC3_SMT_PORTFOLIO_OPTION, "", true);
}

// The counterpart of Ic3_init; an option added there has to be removed here as well.
void Ic3_quit(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = opts_of(env);
  (void)OptsHandler_unregister_option(opts, IC3_SAT_PORTFOLIO_OPTION);
  (void)OptsHandler_unregister_option(opts, IC3_SMT_PORTFOLIO_OPTION);
}

// Ties the names typed by the user to the functions above. The checking commands differ only in
// their kind, switch string, usage and lambda, so a new one needs those four and a line here.
void Ic3_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "check_invar_ic3", CommandIc3CheckInvar, 0, true);
  Cmd_CommandAdd(env, "check_ltlspec_klive", CommandIc3CheckLtl, 0, true);
  Cmd_CommandAdd(env, "write_vmt_model", CommandWriteVmtModel, 0, true);
  Cmd_CommandAdd(env, "check_property_as_invar_ic3", CommandIc3CheckPropertyAsInvar, 0, true);
}

// Does nothing: the commands added by Ic3_init_cmd are not removed here.
void Ic3_quit_cmd(void) {}
