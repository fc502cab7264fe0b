// The shell commands of SMT bounded model checking and their shared switch
// parser; the checks themselves are in ZolvBmc.cpp.
#include <strings.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/opt/opt.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// Reads the command line of four bounded model checking commands, checks that the switches fit
// together, and hands the result to the checking routines. Each handler marks the switches it
// offers in a Switches object and calls ready, which runs parse and then requires a built model.
// The handler then fills in what was not given from the option variables, settles the dump file
// and format, and starts the check. The LTL and SERE handlers must store the default length before
// parsing, while the other two look it up afterwards. The property database is shared state: a
// formula given with -p is added to it and then fetched by index.
StreamMgr_ptr streams(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
PropDb_ptr db(TamrixEnv_ptr env) { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
FILE *errfile(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams(env)); }
// The text goes through "%s", so a percent sign inside a message is printed as it stands and not
// read as a conversion.
void err(TamrixEnv_ptr env, const char *text) { StreamMgr_print_error(streams(env), "%s", text); }

// USAGE is kept apart from ERROR because ready answers it by calling the command's own usage
// function, whereas ERROR just ends the command with 1.
enum Outcome { OK, USAGE, ERROR };

// What one command offers (a false switch is not parsed) and what was read.
struct Switches {
  // Set by the handler before parsing. The property switches -n, -p and -P start out offered and
  // the handlers here leave them so; the others must be turned on one by one.
  bool o1 = false, oi = false, ou = false, od = false, ot = false, ok = false, ol = false, oa = false, oo = false,
       of = false, oe = false, oK = false, oprop = true;
  // The field extra is both the value of -e and its "already given" flag, so a second -e is
  // refused. The other four are simply set again on a repeat, which changes nothing.
  bool one = false, inc = false, no_solve = false, dump = false, extra = false;
  // These tell a given value from a default, which the value alone cannot do: -k 0 is valid and
  // equals the initial k.
  bool have_t = false, have_k = false, have_l = false, have_K = false;
  // A t of -1 means that -t was not given, since the parser accepts only values from 0 up. K
  // starts at 1, the smallest step that -K accepts.
  int t = -1, k = 0, l = 0, K = 1;
  // Meaningful only when the matching have_ flag is set; an empty string here does not by itself
  // mean "not given".
  std::string alg, fmt, out;
  bool have_alg = false, have_fmt = false, have_out = false;
  // Null means that no property was named. For -p it stays null until the switches have been read,
  // so the parser tracks that case separately.
  Prop_ptr prop = nullptr;
};

// Also used for a number that is below its switch's minimum, so -K 0 gets the same message as -K
// abc.
void invalid_number(TamrixEnv_ptr env, const char *text)
{
  StreamMgr_print_error(streams(env), "Error: string \"%s\" is not valid. An integer was expected.\n", text);
}

// The switches a command may offer, in the order getopt is given them.
const struct {
  // A pointer to member lets one loop test the flags of any Switches object, so a new switch needs
  // a flag, a row here and a case in parse.
  bool Switches::*offered;
  // In getopt notation a colon after a letter means that the switch takes an argument, which then
  // arrives in util_optarg.
  const char *letters;
} kSwitchLetters[] = {
    {&Switches::oi, "i"},  {&Switches::ou, "u"},  {&Switches::od, "d"},  {&Switches::oprop, "n:p:P:"},
    {&Switches::o1, "1"},  {&Switches::ot, "t:"}, {&Switches::ok, "k:"}, {&Switches::ol, "l:"},
    {&Switches::oa, "a:"}, {&Switches::of, "f:"}, {&Switches::oo, "o:"}, {&Switches::oe, "e"},
    {&Switches::oK, "K:"},
};

// A switch that may be given once: false, after the message, on a repeat.
bool once(TamrixEnv_ptr env, bool &have, const char *repeated)
{
  // The flag is set on the first use, before the caller looks at the value. That is harmless
  // because a bad value ends the parse anyway.
  if (have) {
    err(env, repeated);
    return false;
  }
  have = true;
  return true;
}

// Works in two stages: the loop stores each switch, then checks that need several switches or the
// model run after it. On ERROR or USAGE the object may be partly filled and must not be used for a
// check.
Outcome parse(TamrixEnv_ptr env, int argc, char **argv, Prop_Type type, Switches &s)
{
  // Every command takes -h. For the fp command, which turns on -u, -1, -k, -f and -o, the loop
  // below yields "hun:p:P:1k:f:o:".
  std::string sw = "h";
  for (const auto &row : kSwitchLetters)
    if (s.*row.offered) sw += row.letters;
  // The formula is only kept here and is parsed at the very end, once no other switch can fail.
  std::string formula;
  bool have_formula = false;
  std::string loop_text;
  // The scanner keeps its position between calls, so it has to be rewound before the arguments of
  // another command are read.
  util_getopt_reset();
  int c;
  // Reads an integer argument into slot. The slot is written only after the conversion and the
  // minimum check succeed, so a preset default survives a rejected value.
  auto number = [&](int &slot, bool &have, const char *repeated, int min) {
    if (!once(env, have, repeated)) return false;
    int v = 0;
    if (util_str2int(util_optarg, &v) != 0 || v < min) {
      invalid_number(env, util_optarg);
      return false;
    }
    slot = v;
    return true;
  };
  // Takes the property at an index if it has the type the command checks; s.prop stays as it was
  // when the index is -1 or the type differs.
  auto select = [&](int index) {
    if (index == -1) return false;
    Prop_ptr p = PropDb_get_prop_at_index(db(env), index);
    if (Prop_check_type(p, type) != 0) return false;
    s.prop = p;
    return true;
  };
  // Guards the three property switches against each other and against repeats. Testing s.prop
  // alone would miss "-p f -n 0", because -p does not set s.prop inside the loop.
  auto already = [&]() {
    if (s.prop == nullptr && !have_formula) return false;
    ErrorMgr_error_property_already_specified(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)));
    return true;
  };
  while ((c = util_getopt(argc, argv, sw.c_str())) != EOF) {
    switch (c) {
      // Returns at once, so switches after -h are not looked at, while a bad switch before it has
      // already ended the parse with ERROR.
      case 'h': return USAGE;
      case 'i': s.inc = true; break;
      case 'u': s.no_solve = true; break;
      case 'd': s.dump = true; break;
      case '1': s.one = true; break;
      case 'n':
        if (already() || !select(PropDb_get_prop_index_from_string(db(env), util_optarg))) return ERROR;
        break;
      case 'P': {
        if (already()) return ERROR;
        // The lookup by name is split from select so that an unknown name gets its own message; a
        // known name of the wrong type fails in select.
        const int index = PropDb_prop_parse_name(db(env), util_optarg);
        if (index == -1) {
          StreamMgr_print_error(streams(env), "No property named \"%s\" in the property database \n", util_optarg);
          return ERROR;
        }
        if (!select(index)) return ERROR;
        break;
      }
      case 'p':
        if (already()) return ERROR;
        formula = util_optarg;
        have_formula = true;
        break;
      case 't':
        if (!number(s.t, s.have_t, "Option -t cannot be specified more than once.\n", 0)) return ERROR;
        break;
      case 'k':
        if (!number(s.k, s.have_k, "Option -k cannot be specified more than once.\n", 0)) return ERROR;
        break;
      case 'K':
        // The minimum is 1 because K is the amount by which the search grows at a time.
        if (!number(s.K, s.have_K, "Option -K cannot be specified more than once.\n", 1)) return ERROR;
        break;
      case 'l':
        if (!once(env, s.have_l, "Option -l cannot be specified more than once.\n")) return ERROR;
        // Only the text is stored: whether a loopback is valid depends on k, and -k may still
        // follow. Thus "-l 2 -k 5" and "-k 5 -l 2" are treated alike.
        loop_text = util_optarg;
        break;
      case 'a':
        if (!once(env, s.have_alg, "Algorithm can be specified only once.\n\n")) return ERROR;
        s.alg = util_optarg;
        break;
      case 'f':
        if (!once(env, s.have_fmt, "Dump format can be specified only once.\n\n")) return ERROR;
        // An unknown name is the user's mistake, not an internal error of
        // the format converter.
        if (strcasecmp(util_optarg, "zolvane") != 0 && strcasecmp(util_optarg, "smtlib") != 0) {
          StreamMgr_print_error(streams(env), "'%s' is not a dump format: valid formats are zolvane and smtlib.\n",
                                util_optarg);
          return ERROR;
        }
        // Kept as typed: the test above ignores case, so SMTLIB gets through in capitals and the
        // converter receives it that way.
        s.fmt = util_optarg;
        break;
      case 'o':
        if (!once(env, s.have_out, "Output file name can be specified only once.\n\n")) return ERROR;
        s.out = util_optarg;
        break;
      case 'e':
        if (!once(env, s.extra, "Option -e cannot be specified more than once.\n")) return ERROR;
        break;
      default: return ERROR;
    }
  }
  // Words left over after the switches are refused, since these commands take no plain arguments.
  if (util_optind < argc) {
    err(env, "You specified one or more invalid options.\n\n");
    return ERROR;
  }
  if (s.have_l) {
    int outcome = BMC_UTILS_OUTCOME_FAILURE;
    const int l = Bmc_Utils_ConvertLoopFromString(loop_text.c_str(), &outcome);
    if (outcome != BMC_UTILS_OUTCOME_SUCCESS) {
      invalid_number(env, loop_text.c_str());
      return ERROR;
    }
    // The loopback is made absolute for this check only. s.k must already hold the length that
    // will be used, either from -k or from the default the handler stored before parsing.
    if (Bmc_Utils_Check_k_l(s.k, Bmc_Utils_RelLoop2AbsLoop(l, s.k)) != BMC_UTILS_OUTCOME_SUCCESS) {
      char text[32];
      // Turns the number back into text so that the message shows the loopback in the notation
      // users type.
      Bmc_Utils_ConvertLoopFromInteger(l, text, sizeof text);
      StreamMgr_print_error(streams(env), "Error: length=%d and loopback=%s are not compatible.\n", s.k, text);
      return ERROR;
    }
    // The value is stored as converted from the text, not in the absolute form used for the check
    // above.
    s.l = l;
  }
  if (have_formula) {
    // Parsing a formula needs the symbol table of a built model, so the check is made here as well
    // as in ready, which gets its turn only after parse returns.
    if (Zolvane_check_if_model_was_built(env, errfile(env)) != 0) return ERROR;
    // Done last so that a mistake in another switch does not leave a new property in the database.
    const int index = PropDb_prop_parse_and_add(db(env), SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)),
                                                formula.c_str(), type, nullptr);
    if (index == -1) return ERROR;
    s.prop = PropDb_get_prop_at_index(db(env), index);
  }
  return OK;
}

// The properties of a type in checking order; a new list.
NodeList_ptr props_of_type(TamrixEnv_ptr env, Prop_Type type)
{
  // Both branches return a list that the caller must destroy, as each_prop does.
  if (opt_use_coi_size_sorting(opts(env)))
    return PropDb_get_ordered_props_of_type(db(env), FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)),
                                            type);
  return PropDb_get_props_of_type(db(env), type);
}

// Runs f on the given property, or on the properties of the type when none was given. The result
// is that of the last call, so a nonzero one stops the run and is passed on; an empty list gives
// 0.
template <class F>
int each_prop(TamrixEnv_ptr env, Prop_ptr prop, Prop_Type type, F &&f)
{
  if (prop != nullptr) return f(prop);
  NodeList_ptr list = props_of_type(env, type);
  int result = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    result = f(reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(list, it)));
    // Leaves by break and not by return, so that the list is still destroyed below.
    if (result != 0) break;
  }
  NodeList_destroy(list);
  return result;
}

int dump_format(TamrixEnv_ptr env, const Switches &s)
{
  // An explicit -f wins over the option variable. The format is worked out even when nothing is
  // dumped, because the checking routines take it as an argument in any case.
  if (s.have_fmt) return zolv_bmc_string_to_dump_format(env, s.fmt.c_str());
  return get_zolv_dump_format(opts(env));
}

// Where the problems are dumped: -o's name, else with -d the name the
// option variable holds (read only then), else nowhere.
template <class Variable>
std::optional<std::string> dump_file(const Switches &s, Variable variable)
{
  // Tested first, so -o wins when both -o and -d are given.
  if (s.have_out) return s.out;
  // The name is copied into a string of its own, so the result does not depend on how long the
  // option's storage lives.
  if (s.dump) return std::string(variable());
  return std::nullopt;
}

// The switches read and the model built: true to go on, else `result` is
// the command's answer.
bool ready(TamrixEnv_ptr env, int argc, char **argv, Prop_Type type, Switches &s, int (*usage)(TamrixEnv_ptr),
           int &result)
{
  const Outcome o = parse(env, argc, argv, type, s);
  // Preset to failure, so each refusal below reports 1 without setting it again. When ready
  // returns true, the value is not meant to be used.
  result = 1;
  if (o == USAGE) {
    result = usage(env);
    return false;
  }
  // The order matters: after a parse error the model is not checked, so the user does not get a
  // second message about a missing model.
  return o != ERROR && Zolvane_check_if_model_was_built(env, errfile(env)) == 0;
}

// Returns 1, which ready passes on as the command's answer, so -h ends with the same code as a
// rejected command line.
int usage_invar(TamrixEnv_ptr env)
{
  err(env,
      "\nUsage: zolv_check_invar_bmc [-h] [ -n idx | -p \"formula\" | -P \"name\"] [-u] [-d] [-f \"zolvane\" | \"smtlib\"] "
      "[-o filename] [-a alg] [-i] [-k max_len] [-K step_size] [-e]\n  -h \t\tPrints the command usage.\n  -u \t\tDisables "
      "SMT solver invocation.\n  -n idx\tChecks the INVAR property specified with <idx>.\n  -p \"formula\"\tChecks the "
      "specified INVAR propositional property.\n  -P \"name\"\tChecks the INVAR property with name <name>.\n\t\tIf no "
      "property is specified, checks all INVAR properties.\n  -a alg\tUses the specified algorithm. Valid values are: "
      "classic, een-sorensson,\n\t\tfalsification, dual, zigzag, interp_seq and interpolants.\n\t\tDefault value is "
      "taken from variable bmc_invar_alg.\n  -i \t\tUse incremental version of falsification algorithm. Requires -a "
      "falsification.\n  -k max_len\tUpper bound for the search.\n\t\tUse only when een-sorensson, falsification, dual "
      "or zigzag algorithm is selected.\n\t\tIf not specified, variable bmc_length is taken.\n  -K step_size\tOnly for "
      "falsification: increment the search of <step_size>\n\t\tunits at a time. Must be greater than zero (1 by "
      "default).\n  -e \t\tPerforms an extra step for finding a proof\n\t\tCan be used only with the een-sorensson "
      "algorithm\n  -o filename\tInstead of checking the property the SMT problems are dumped\n\t\tinto file "
      "<filename> with an additional suffix ('_bmc_classic' for classic\n\t\talgorithm, '_bmc_base_n' for een-sorensson "
      "base problem and '_bmc_step_n'\n\t\tfor een-sorensson step problem where 'n' is the length of\n\t\ta path taken "
      "into account.\n  -d \t\tDumps the SMT problems into the file named by the variable\n\t\tbmc_invar_dimacs_filename "
      "(with the suffixes of -o).\n  -f format\tSelects the dumping format. Valid values are: zolvane and smtlib.\n"
      "\t\tIf not specified, variable zolv_dump_format is taken.\n");
  return 1;
}

int usage_ltl(TamrixEnv_ptr env)
{
  err(env,
      "\nUsage: zolv_check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback] [-u] [-t "
      "max_timespan] [-d] [-f \"zolvane\" | \"smtlib\"] [-o filename]\n  -h \t\tPrints the command usage.\n  -u \t\tDisables SMT solver "
      "invocation.\n  -t max_timespan\t\tShows theory lemmas up to max_timespan.\n  -n idx\tChecks the LTL property "
      "specified with <idx>.\n  -p \"formula\"\tChecks the specified LTL property.\n  -P \"name\"\tChecks the INVAR "
      "property with name <name>.\n\t\tIf no property is specified, checks all LTL properties.\n  -k max_length\tChecks "
      "the property using <max_length> value instead of using the\n\t\tvariable <bmc_length> value.\n  -l "
      "loopback\tChecks the property using <loopback> value instead of using the\n\t\tvariable <bmc_loopback> value.\n "
      " -o filename\tUses <filename> as file to dump the generated problem. <filename> may contain patterns.\n  -d "
      "\t\tDumps the problem into the file named by the variable bmc_dimacs_filename.\n  -f format\tSelects the "
      "dumping format. Valid values are: zolvane and smtlib.\n\t\tIf not specified, variable zolv_dump_format is "
      "taken.\n");
  return 1;
}

int usage_fp(TamrixEnv_ptr env)
{
  err(env,
      "\nUsage: zolv_check_fp_bmc [-h] [-n idx | -p \"formula\" | -P \"name\"] [-u] [-f \"zolvane\" | \"smtlib\"] "
      "[-o filename] [-1] [-k max_len] \n  -h \t\tPrints the command usage.\n  -n idx\tChecks the INVAR property "
      "specified with <idx>.\n  -p \"formula\"\tChecks the specified INVAR propositional property.\n  -P \"name\"\t"
      "Checks the INVAR property with name <name>.\n  -u \t\tDisables SMT solver invocation.\n  -k max_len\tUpper "
      "bound for the search.\n  -1 \t\tChecks only one problem at given length k\n  -o filename\tInstead of checking "
      "the property the SMT problems are dumped\n\t\tinto file <filename> with an additional suffix.\n  -f format\t"
      "Selects the dumping format. Valid values are: zolvane and smtlib.\n\t\tIf not specified, variable "
      "zolv_dump_format is taken.\n");
  return 1;
}

int Zolv_CommandGenCheckInvarBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  Switches s;
  s.oi = s.ou = s.od = s.ok = s.oa = s.of = s.oo = s.oe = s.oK = true;
  int result = 0;
  if (!ready(env, argc, argv, Prop_Invar, s, usage_invar, result)) return result;
  // A name from the option variable goes through the same lookup as one given with -a, so a bad
  // setting is reported here too.
  const std::string name = s.have_alg ? s.alg : std::string(get_bmc_invar_alg(opts(env)));
  static const char *const names[] = {"classic", "een-sorensson", "falsification", "dual", "zigzag", "interp_seq",
                                      "interpolants"};
  // Holds the position in the names table plus one, with 0 for no match: "dual" is at index 3 and
  // gives 4. The table order must agree with the ZOLV_BMC_INVAR constants that alg is compared
  // with below.
  int alg = 0;
  for (int i = 0; i < 7; ++i)
    if (strcasecmp(name.c_str(), names[i]) == 0) alg = i + 1;
  if (alg == 0) {
    StreamMgr_print_error(streams(env),
                          "'%s' is an invalid algorithm name.\nValid names are 'classic' , een-sorensson', "
                          "falsification', dual', zigzag', interp_seq' and 'interpolants'.\n",
                          name.c_str());
    return 1;
  }
  if (s.inc && alg != ZOLV_BMC_INVAR_FALSIFICATION) {
    err(env, "Option -i can be used only when 'falsification' algorithm is selected.\n");
    return 1;
  }
  if (s.extra && alg != ZOLV_BMC_INVAR_EEN_SORENSSON) {
    err(env, "Option -e can be used only when 'een-sorensson' algorithm is selected.\n");
    return 1;
  }
  // Tests whether -k was typed, not its value; a length set in the option variable does not make
  // the classic algorithm fail.
  if (alg == ZOLV_BMC_INVAR_CLASSIC && s.have_k) {
    err(env,
        "Option -k cannot be used if classic algorithm is specified by the -a option\nor when no -a option is given "
        "(it's the default).\n");
    return 1;
  }
  const int k = s.have_k ? s.k : get_bmc_pb_length(opts(env));
  // These algorithms work only with a live solver, so they can neither skip solving nor write a
  // problem file. Falsification counts only with -i: "-a falsification -u" passes, but adding -i
  // makes it fail.
  const bool incremental_only = alg == ZOLV_BMC_INVAR_DUAL || alg == ZOLV_BMC_INVAR_ZIGZAG ||
                                (alg == ZOLV_BMC_INVAR_FALSIFICATION && s.inc);
  if (s.no_solve && incremental_only) {
    err(env,
        "Option -u can be used only when 'classic', 'falsification' (non incremental), or 'een-sorensson' algorithm "
        "is selected.\n");
    return 1;
  }
  const std::optional<std::string> file = dump_file(s, [&] { return get_bmc_invar_dimacs_filename(opts(env)); });
  // The file is also set by -d, so -d meets this refusal just as -o does.
  if (file && incremental_only) {
    err(env,
        "Option -o can be used only when 'classic', 'falsification' (non incremental), or 'een-sorensson' algorithm "
        "is selected.\n");
    return 1;
  }
  const int format = dump_format(env, s);
  // Points into the string held by file, which must therefore stay alive and unchanged until
  // each_prop returns. Null means that nothing is dumped.
  const char *templ = file ? file->c_str() : nullptr;
  return each_prop(env, s.prop, Prop_Invar, [&](Prop_ptr p) {
    return Zolvane_bmc_check_invar(env, p, k, s.K, alg, s.inc, s.no_solve, s.extra, format, templ);
  });
}

int Zolv_CommandGenCheckLtlSpecBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  Switches s;
  s.ou = s.od = s.ot = s.ok = s.ol = s.of = s.oo = true;
  // Must come before ready: when -l is given, parse checks it against s.k. Without this default,
  // "-l 2" alone would be checked against a length of 0.
  s.k = get_bmc_pb_length(opts(env));
  // The default comes from an option variable kept as text, and goes through the same conversion
  // as the argument of -l.
  s.l = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts(env)), nullptr);
  const int preset_l = s.l;
  int result = 0;
  if (!ready(env, argc, argv, Prop_Ltl, s, usage_ltl, result)) return result;
  if (!s.have_l) s.l = preset_l;
  const std::optional<std::string> file = dump_file(s, [&] { return get_bmc_dimacs_filename(opts(env)); });
  const int format = dump_format(env, s);
  const char *templ = file ? file->c_str() : nullptr;
  // The lambda holds references to the locals, which is fine because each_prop calls it before
  // returning and does not keep it.
  return each_prop(env, s.prop, Prop_Ltl, [&](Prop_ptr p) {
    return Zolvane_bmc_check_ltl(env, p, s.k, s.l, s.t, s.no_solve, format, templ);
  });
}

int usage_sere(TamrixEnv_ptr env)
{
  err(env,
      "\nUsage: zolv_check_serespec_bmc [-h | -p \"formula\" | -P \"name\"] [-k max_length] [-u] [-t max_timespan] "
      "[-d] [-f \"zolvane\" | \"smtlib\"] [-o filename]\n  -h \t\tPrints the command usage.\n  -u \t\tDisables SMT solver invocation.\n  -t "
      "max_timespan\t\tShows theory lemmas up to max_timespan.\n  -p \"formula\"\tChecks the specified LTL "
      "property.\n  -P \"name\"\tChecks the INVAR property with name <name>.\n\t\tIf no property is specified, checks "
      "all LTL properties.\n  -k max_length\tChecks the property using <max_length> value instead of using the\n\t\t"
      "variable <bmc_length> value.\n  -o filename\tUses <filename> as file to dump the generated problem. <filename> "
      "may contain patterns.\n  -d \t\tDumps the problem into the file named by the variable bmc_dimacs_filename.\n"
      "  -f format\tSelects the dumping format. Valid values are: zolvane and smtlib.\n\t\tIf not specified, variable "
      "zolv_dump_format is taken.\n");
  return 1;
}

int Zolv_CommandGenCheckSereBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  Switches s;
  s.ou = s.od = s.ot = s.ok = s.of = s.oo = true;
  // Stored before parsing so that s.k is ready to use afterwards, whether or not -k was given.
  s.k = get_bmc_pb_length(opts(env));
  int result = 0;
  if (!ready(env, argc, argv, Prop_Psl, s, usage_sere, result)) return result;
  // Checking nothing in silence would read as success to a script.
  if (s.prop == nullptr) {
    err(env, "No SERE property given: use -p or -P.\n");
    return 1;
  }
  const std::optional<std::string> file = dump_file(s, [&] { return get_bmc_dimacs_filename(opts(env)); });
  const int format = dump_format(env, s);
  // Calls the check directly, not through each_prop, since exactly one property is known to be
  // present at this point.
  return Zolvane_bmc_check_sere(env, s.prop, s.k, s.t, s.no_solve, format, file ? file->c_str() : nullptr);
}

int Zolv_CommandGenCheckFP(TamrixEnv_ptr env, int argc, char **argv)
{
  Switches s;
  s.ou = s.o1 = s.ok = s.of = s.oo = true;
  int result = 0;
  if (!ready(env, argc, argv, Prop_Invar, s, usage_fp, result)) return result;
  // The length can be looked up after parsing here because this command does not offer -l, so
  // nothing in parse depends on k.
  const int k = s.have_k ? s.k : get_bmc_pb_length(opts(env));
  const int format = dump_format(env, s);
  // The name comes from -o alone, because -d is not offered and there is no file variable to fall
  // back on.
  return Zolvane_bmc_check_fp(env, k, s.one, s.no_solve, format, s.have_out ? s.out.c_str() : nullptr);
}

}  // namespace

// The handlers are local to this file, so other code reaches them only through the names
// registered here.
void zolv_bmc_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "zolv_check_invar_bmc", Zolv_CommandGenCheckInvarBmc, 0, false);
  Cmd_CommandAdd(env, "zolv_check_fp_bmc", Zolv_CommandGenCheckFP, 0, false);
  Cmd_CommandAdd(env, "zolv_check_ltlspec_bmc", Zolv_CommandGenCheckLtlSpecBmc, 0, false);
  Cmd_CommandAdd(env, "zolv_check_sere_bmc", Zolv_CommandGenCheckSereBmc, 0, false);
  // Registers the fairness commands too, so one call to this function sets up both groups.
  zolv_fair_init_cmd(env);
}
