// The contract check commands, their shared switch parser and the command
// state that keeps the compiled specification and the last refinement
// result between commands.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "addons/kesto/kestoCmd.h"
#include "addons/kesto/kestoAnonymize.h"
#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoFaultTree.h"
#include "addons/kesto/kestoImplementation.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/kesto/kestoRefinement.h"
#include "addons/kesto/parser/kestoParser.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/fsm/compileBuild.h"
#include "core/fsm/compileWrite.h"
#include "core/node/anonymizers/NodeAnonymizerAtom.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "shell/utils/utilsCmd.h"

// Implements the add-on's shell commands on top of one state object that the environment holds
// under this key. A typical command parses its switches, makes sure a specification is read and
// compiled in the state, tests its preconditions, and then runs the check or writes the files
// inside an error context. What happens to the state after an error depends on the recovery the
// command chose. Commands that build SMV models clear them again before they return. Two tables at
// the end drive registration and removal, which also create and delete the state.
#define KESTO_CMD_STATE "ekestocmdstate"

namespace {

// Owns the specification and the refinement result. The specification object exists from the start
// but is empty; built turns true only after reading, compiling and normalising have all succeeded.
// refinement stays null until a check of the whole specification has run.
struct KestoCmdState {
  KestoSpec_ptr spec = nullptr;
  bool built = false;
  CheckRefinementResult_ptr refinement = nullptr;
  // The format in force when the result was computed, in the codes of -f: 1 text, 2 xml, 3
  // xml_no_text. kesto_check_refinement prints a stored result by this value and not by its own
  // -f.
  int refinement_format = 1;
  // The -i path, or empty when the text came from a string or standard input. Later commands
  // derive output names and directories from it.
  std::string kzs_model;
  ~KestoCmdState()
  {
    // The result goes first, while the specification it was computed from still exists.
    if (refinement != nullptr) CheckRefinementResult_destroy(refinement);
    if (spec != nullptr) KestoSpec_destroy(spec);
  }
};

// Creates the state on first use, so callers need no null test. A fresh state has an empty
// specification and built is false.
KestoCmdState *state_of(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, KESTO_CMD_STATE)) {
    auto *s = new KestoCmdState;
    s->spec = KestoSpec_create(env);
    TamrixEnv_set_value(env, KESTO_CMD_STATE, s);
  }
  return static_cast<KestoCmdState *>(TamrixEnv_get_value(env, KESTO_CMD_STATE));
}

// The key leaves the environment before the object is deleted, so a lookup cannot find a dead
// pointer. Does nothing when there is no state.
void state_quit(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, KESTO_CMD_STATE))
    delete static_cast<KestoCmdState *>(TamrixEnv_remove_value(env, KESTO_CMD_STATE));
}

// Deletes the specification and the stored refinement and starts empty. A KestoCmdState pointer
// taken before this call is dangling afterwards; ask state_of again.
void state_reset(TamrixEnv_ptr env)
{
  state_quit(env);
  (void)state_of(env);
}

// ---- Switches -------------------------------------------------------------

struct Opts {
  TamrixEnv_ptr env;
  const char *name;
  // The getopt string, where a colon marks a letter that takes an argument. It also selects and
  // orders the lines of the usage text.
  const char *letters;
  const char *synopsis;
  // Each accepted letter with its argument, empty for a plain switch. Whether a switch was given
  // is told by the key, not by the text.
  std::map<char, std::string> given;
  // Engine codes as get_opts assigns them: 0 bmc, 3 bdd, 4 auto, 6 ic3.
  int algorithm = 4;
  int format = 1;
  // Overwritten at the start of get_opts by the bmc length option, so this 10 is not necessarily
  // the bound a run without -k uses.
  int bound = 10;
  std::string output = "-";
};

// Walks the letters, so the help shows only switches this command accepts; a new switch needs both
// a letter and a case here. The wording for -a, -o and -c depends on the command name. The
// returned 2 becomes the command's result.
int usage(const Opts &o)
{
  StreamMgr_ptr s = kesto_streams(o.env);
  StreamMgr_print_error(s, "usage: %s %s\n", o.name, o.synopsis);
  for (const char *p = o.letters; *p != '\0'; ++p) {
    switch (*p) {
      case 'a':
        StreamMgr_print_error(s, " -a <string>\tforce algorithm type [default=auto]\n");
        StreamMgr_print_error(s, std::strcmp(o.name, "kesto_check_refinement") == 0 ||
                                         std::strcmp(o.name, "kesto_check_implementation") == 0 ||
                                         std::strcmp(o.name, "kesto_check_composite_impl") == 0 ||
                                         std::strcmp(o.name, "kesto_compute_fault_tree") == 0
                                     ? " \t\tValid values are: bmc, bdd, ic3, auto\n"
                                     : " \t\tValid values are: bmc, bdd, auto\n");
        break;
      case 'f':
        StreamMgr_print_error(s, " -f <string>\tselect output format [default=text]\n");
        StreamMgr_print_error(s, " \t\tValid values are: text, xml, xml_no_text\n");
        break;
      case 'h': StreamMgr_print_error(s, " -h\t\tPrint the command usage\n"); break;
      case 'i': StreamMgr_print_error(s, " -i <file>\tRead the specification from the specified file [default=stdin]\n"); break;
      case 'k': StreamMgr_print_error(s, " -k <int>\tbound on length of path [default=10]\n"); break;
      case 'o':
        StreamMgr_print_error(s, std::strcmp(o.name, "kesto_print_proof_obligations") == 0
                                     ? " -o <file>\tSet base output file name [default=<inputfile>]\n"
                                     : " -o <file>\tSet the output file [default=stdout]\n");
        break;
      case 'C':
        StreamMgr_print_error(s, " -C\t\tConsider the specification as an assertion [default=no]\n \t\t(rather than a "
                                 "whole KESTO system specification)\n \t\tEquivalent to deprecated -c\n");
        break;
      case 'p': StreamMgr_print_error(s, " -p <string>\tRead the specification from a string\n"); break;
      case 'L': StreamMgr_print_error(s, " -L\t\tDo not write the contracts as LTL properties\n"); break;
      case 'm': StreamMgr_print_error(s, " -m <file>\tThe mapping file of leaf components to SMV files\n"); break;
      case 'M': StreamMgr_print_error(s, " -M\t\tCheck monolithically on one system implementation (needs -s)\n"); break;
      case 'R': StreamMgr_print_error(s, " -R\t\tSkip the refinement check\n"); break;
      case 's': StreamMgr_print_error(s, " -s <file>\tThe file receiving the system implementation (with -M)\n"); break;
      case 'S':
        StreamMgr_print_error(s, " -S <string>\tThe checks on the leaves [default=implementation]\n");
        StreamMgr_print_error(s, " \t\tValid values are: full, implementation, receptiveness, none\n");
        break;
      case 'I': StreamMgr_print_error(s, " -I <file>\tRead the SMV implementation of the component from the file\n"); break;
      case 'c':
        if (std::strcmp(o.name, "kesto_check_syntax") == 0) break;
        StreamMgr_print_error(s, " -c <name>\tThe component [default=the base name of the -I file]\n");
        break;
      default: break;  // ":", "O" and the -c alias print nothing
    }
  }
  return 2;
}

// Adapter for Utils_check_non_option_args, which hands back the Opts passed to it as untyped data.
int usage_fun(TamrixEnv_ptr, void *data) { return usage(*static_cast<const Opts *>(data)); }

// Control does not come back to the caller, so the code after a test that ends in fail may rely on
// the tested condition.
[[noreturn]] void fail(TamrixEnv_ptr env) { ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1); }

// 0 when accepted, 2 after the usage; errors leave through the error manager.
int get_opts(Opts &o, int argc, char **argv)
{
  StreamMgr_ptr s = kesto_streams(o.env);
  o.bound = get_bmc_pb_length(kesto_opts(o.env));
  util_getopt_reset();
  int ch;
  while ((ch = util_getopt(argc, argv, o.letters)) != EOF) {
    // Asking for help and giving an unknown switch end alike, with the usage and 2, so a command
    // never starts its work on -h.
    if (ch == 'h' || ch == '?' || std::strchr(o.letters, ch) == nullptr) return usage(o);
    // A repeated switch is refused, not overridden: with -k 5 -k 8 the command stops at the second
    // k.
    if (o.given.count((char)ch) != 0) {
      StreamMgr_print_error(s, "Error: duplicated option %c\n", ch);
      fail(o.env);
    }
    // A switch without an argument can leave util_optarg null, which std::string must not be built
    // from.
    const std::string arg = util_optarg != nullptr ? util_optarg : "";
    o.given[(char)ch] = arg;
    switch (ch) {
      case 'i':
      case 'I': {
        struct stat st;
        // Only regular files pass, also when reached through a symbolic link. A directory or a
        // pipe is reported as not existing.
        if (::stat(arg.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
          StreamMgr_print_error(s, "Error: file %s does not exist\n", arg.c_str());
          fail(o.env);
        }
        break;
      }
      case 'a': {
        static const std::map<std::string, int> codes = {{"bmc", 0}, {"bdd", 3}, {"ic3", 6}, {"auto", 4}};
        auto it = codes.find(arg);
        const bool ic3_ok = std::strcmp(o.name, "kesto_check_refinement") == 0 ||
                            std::strcmp(o.name, "kesto_check_implementation") == 0 ||
                            std::strcmp(o.name, "kesto_check_composite_impl") == 0 ||
                            std::strcmp(o.name, "kesto_compute_fault_tree") == 0;
        // The table knows ic3 for every command, but only the four named above accept it;
        // elsewhere it is refused like an unknown name, with the shorter list of values.
        if (it == codes.end() || (it->second == 6 && !ic3_ok)) {
          StreamMgr_print_error(s, "Error: option a cannot be set to \"%s\". Valid values are\n%s\n", arg.c_str(),
                                ic3_ok ? "bmc, bdd, ic3, auto" : "bmc, bdd, auto");
          fail(o.env);
        }
        o.algorithm = it->second;
        break;
      }
      case 'f': {
        static const std::map<std::string, int> codes = {{"text", 1}, {"xml", 2}, {"xml_no_text", 3}};
        auto it = codes.find(arg);
        if (it == codes.end()) {
          StreamMgr_print_error(s, "Error: option f cannot be set to \"%s\". Valid values are\n%s\n", arg.c_str(),
                                "text, xml, xml_no_text");
          fail(o.env);
        }
        o.format = it->second;
        break;
      }
      case 'k': {
        char *end = nullptr;
        // strtol reports overflow through errno and does not clear it, so it is reset first. The
        // test below refuses an empty text, trailing characters as in 12x, and numbers beyond plus
        // or minus 2147483647. Zero and negative numbers pass here and are left to
        // precondition_bound.
        errno = 0;
        const long v = std::strtol(arg.c_str(), &end, 10);
        if (arg.empty() || *end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L) {
          StreamMgr_print_error(s, "Error: int option k cannot be set to \"%s\".\n", arg.c_str());
          fail(o.env);
        }
        o.bound = (int)v;
        break;
      }
      case 'o': {
        o.output = arg;
        // A dash stands for the output stream, and for kesto_print_proof_obligations the value is
        // a base name, so in both cases there is no file to try.
        if (arg == "-" || std::strcmp(o.name, "kesto_print_proof_obligations") == 0) break;
        // Checked before any work, so that a long check does not end in a
        // report that cannot be written.
        FILE *f = std::fopen(arg.c_str(), "a");
        // Append mode creates a missing file but keeps the contents of an existing one, so an
        // earlier report is not lost if the command fails before writing.
        if (f == nullptr) {
          StreamMgr_print_error(s, "Error: file %s cannot be written\n", arg.c_str());
          fail(o.env);
        }
        std::fclose(f);
        break;
      }
      default: break;
    }
  }
  // No command that parses its switches here takes plain arguments, hence the expected count of 0.
  return Utils_check_non_option_args(o.env, argc, 0, usage_fun, &o);
}

bool has(const Opts &o, char c) { return o.given.count(c) != 0; }

void warn_ignored(TamrixEnv_ptr env, char c, const char *why)
{
  // The reason is appended directly after "ignored", so it must bring its own leading space or
  // full stop: " without -M" gives "Warning: s option ignored without -M".
  Kesto_warning_or_error_message(env, true, "Warning: %c option ignored%s\n", c, why);
}

// Reads (the -i file, else the -p text, else standard input) and compiles
// into the state; false when the reader failed (it printed why).
bool read_into_state(const Opts &o, KestoCmdState *st)
{
  const char *file = has(o, 'i') ? o.given.at('i').c_str() : nullptr;
  const int r = file == nullptr && has(o, 'p') ? KestoParser_ReadKZSFromString(o.env, o.given.at('p').c_str(), false)
                                               : KestoParser_ReadKZSFromFile(o.env, file, false);
  if (r != 0) return false;
  // The parser leaves its tree in kesto_parsed, so this must follow a successful read. built is
  // set only after compiling and normalising, so an error raised in either does not pass for a
  // finished specification.
  Kesto_compile(st->spec, kesto_parsed);
  KestoSpec_normalize(st->spec);
  st->built = true;
  st->kzs_model = file != nullptr ? file : "";
  return true;
}

// Has to run before the reader: otherwise a user at a terminal would face a silent wait for
// standard input. When a specification is already built, -i does not replace it and only draws a
// warning.
void precondition_kzs_warnings(const Opts &o, KestoCmdState *st)
{
  if (!has(o, 'i') && !has(o, 'p') && !st->built)
    Kesto_warning_or_error_message(o.env, true, "warning: waiting the kzs specification from standard input\n");
  if (st->built && has(o, 'i'))
    warn_ignored(o.env, 'i', ". An kzs model has already been read: issue reset to read a new model");
}

// The state's specification, read and compiled first when none is built.
void precondition_kzs(const Opts &o, KestoCmdState *st)
{
  precondition_kzs_warnings(o, st);
  // After this line the state holds a compiled specification; every other outcome has left through
  // fail. With a built one nothing is read.
  if (!st->built && !read_into_state(o, st)) fail(o.env);
}

void precondition_bound(const Opts &o)
{
  // Tested for every engine, and also for a value that came from the bmc length option instead of
  // -k.
  if (o.bound <= 0) {
    StreamMgr_print_error(kesto_streams(o.env), "Error: The bound specified with -k must be greater than 0\n");
    fail(o.env);
  }
  if (o.algorithm != 0 && o.algorithm != 4) warn_ignored(o.env, 'k', " with non bmc algorithm");
}

// Format 2 prints text and writes XML, so the XML needs a file of its own. Format 3 keeps the text
// away, so its XML may go to the output stream and passes without -o.
void precondition_formats(const Opts &o)
{
  if (o.format == 1 && o.output != "-") warn_ignored(o.env, 'o', " for text output. Did you forget -f xml?");
  if (o.format == 2 && o.output == "-") {
    StreamMgr_print_error(kesto_streams(o.env), "Error: option -o is mandatory with -f xml\n");
    fail(o.env);
  }
}

void precondition_algorithm(const Opts &o, KestoSpec_ptr spec)
{
  // Only an explicit bdd (3) is refused; auto (4) passes. The test looks into the compiled
  // specification, so it has to come after precondition_kzs.
  if (o.algorithm == 3 && KestoSpec_is_infinite_precision(spec))
    Kesto_warning_or_error_message(o.env, false,
                                   "error: impossible to use the bdd engine since the kesto specification contains\n"
                                   "infinite precision variables, continuous variables, der operators or time_until\n"
                                   "operators\n");
}

// RESET_STATE drops the specification and the stored refinement. The other three keep both and
// differ only in what they print: two wordings, or nothing for the quiet one.
enum Recovery { RESET_STATE, PROBLEM_DURING, ERROR_DURING, PROBLEM_DURING_QUIET };

// Runs body in an error context and takes the command's recovery path
// after an error.
template <typename Body>
int guarded(TamrixEnv_ptr env, const char *name, Recovery recovery, Body body)
{
  // Recovery is for errors raised through the error manager. A nonzero value returned by body
  // counts as a normal end and is passed on: the 2 from the usage text resets nothing. The initial
  // 1 is overwritten only when body returns.
  int result = 1;
  const bool done = ErrorMgr_protect(kesto_errmgr_of(env), [&] { result = body(); });
  if (done) return result;
  switch (recovery) {
    case RESET_STATE: state_reset(env); break;
    case PROBLEM_DURING: StreamMgr_print_error(kesto_streams(env), "Error: a problem occured during %s\n", name); break;
    case ERROR_DURING: StreamMgr_print_error(kesto_streams(env), "Error during execution of %s\n", name); break;
    case PROBLEM_DURING_QUIET: break;
  }
  return 1;
}

// Checks the whole specification and keeps the result in the state, or checks a single component
// and keeps nothing. The engine test comes last among the preconditions as it needs the
// specification read by the first. An unknown component is an ordinary return of 1, so the
// specification stays loaded.
int cmd_check_refinement(TamrixEnv_ptr env, int argc, char **argv)
{
  return guarded(env, "kesto_check_refinement", RESET_STATE, [&] {
    Opts o{env, "kesto_check_refinement", "hi:k:a:f:o:O:",
           "[-h] [-i <file>] [-k <int>] [-a <string>] [-f <string>] [-o <file>]", {}};
    if (int r = get_opts(o, argc, argv); r != 0) return r;
    KestoCmdState *st = state_of(env);
    precondition_kzs(o, st);
    precondition_formats(o);
    precondition_bound(o);
    precondition_algorithm(o, st->spec);
    // -O is accepted but appears in neither the synopsis nor the usage text. An empty value counts
    // as not given, so the whole specification is checked.
    const std::string only = has(o, 'O') ? o.given.at('O') : "";
    if (!only.empty()) {
      KestoComponent_ptr c = KestoSpec_get_component(st->spec, kesto_atom(env, only.c_str()));
      if (c == nullptr) {
        StreamMgr_print_error(kesto_streams(env),
                              "Error: The specified component %s does not belong to the kesto specification\n",
                              only.c_str());
        return 1;
      }
      CheckRefinementResult_ptr r = KestoSpec_check_refinement(st->spec, o.algorithm, o.bound, c);
      // This result covers one component only. Stored in the state, it would be printed later as
      // the result for the whole specification.
      CheckRefinementResult_destroy(r);
      return 0;
    }
    // A stored result replaces the check, so -a and -k no longer influence the outcome; their
    // values are still validated above.
    if (st->refinement != nullptr) {
      // The stored result is printed again in its own format, into this
      // command's output file.
      if (has(o, 'f') && o.format != st->refinement_format)
        warn_ignored(env, 'f',
                     ". For changing the output format it is necessary to compute again the result. Issue "
                     "\"reset\" and re-execute the command.");
      // Format 1 is text only, 3 is XML only and 2 is both, hence two separate tests instead of an
      // else.
      if (st->refinement_format != 3) CheckRefinementResult_dump(st->refinement);
      if (st->refinement_format != 1) return CheckRefinementResult_write_xml(st->refinement, o.output.c_str());
      return 0;
    }
    // Its destructor turns the report text on again when the body is left, early returns included,
    // so a silent XML report does not mute the commands that follow. The quiet traces key is
    // removed only if present.
    struct Restore {
      TamrixEnv_ptr env;
      ~Restore()
      {
        Kesto_set_report_text(env, true);
        if (TamrixEnv_has_value(env, "ekestoquiettraces")) TamrixEnv_remove_value(env, "ekestoquiettraces");
      }
    } restore{env};
    // Nothing goes to the output stream in XML-only reports, witnesses
    // included (they go into the report).
    if (o.format == 3) Kesto_set_report_text(env, false);
    // The null component asks for the whole specification. Result and format are stored together,
    // since a later call needs both to repeat the report.
    st->refinement = KestoSpec_check_refinement(st->spec, o.algorithm, o.bound, nullptr);
    st->refinement_format = o.format;
    if (o.format != 1) return CheckRefinementResult_write_xml(st->refinement, o.output.c_str());
    return 0;
  });
}

// Has its own switch loop, so its rules differ from get_opts: the usage ends in 1, and a repeated
// -x or -s takes the last value. It reads only the two files named, without a specification or the
// command state.
int cmd_validate_xml(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = kesto_streams(env);
  const char *doc = nullptr, *schema = nullptr;
  util_getopt_reset();
  int ch;
  while ((ch = util_getopt(argc, argv, "hx:s:")) != EOF) {
    if (ch == 'x') doc = util_optarg;
    else if (ch == 's') schema = util_optarg;
    else {
      StreamMgr_print_error(s, "usage: _kesto_validate_xml [-h] -x <file> -s <file>\n");
      StreamMgr_print_error(s, " -h\t\tPrint the command usage\n");
      StreamMgr_print_error(s, " -x <file>\tThe XML document\n");
      StreamMgr_print_error(s, " -s <file>\tThe XML schema\n");
      return 1;
    }
  }
  if (doc == nullptr || schema == nullptr) {
    StreamMgr_print_error(s, "Error: options -x and -s are mandatory\n");
    return 1;
  }
  return CheckRefinementResult_validate_xml(env, doc, schema);
}

// The command's result is whatever KestoSpec_validate_contracts returns. An error prints a message
// but keeps the state, so the specification need not be read again.
int cmd_check_consistency(TamrixEnv_ptr env, int argc, char **argv)
{
  return guarded(env, "kesto_check_consistency", PROBLEM_DURING, [&] {
    Opts o{env, "kesto_check_consistency", "hi:", "[-h] [-i <file>]", {}};
    if (int r = get_opts(o, argc, argv); r != 0) return r;
    KestoCmdState *st = state_of(env);
    if (!st->built) precondition_kzs(o, st);
    return KestoSpec_validate_contracts(st->spec);
  });
}

int cmd_print_proof_obligations(TamrixEnv_ptr env, int argc, char **argv)
{
  return guarded(env, argv[0], ERROR_DURING, [&] {
    Opts o{env, argv[0], "hi:o:", "[-h] [-i <file>] [-o <file>]", {}};
    if (int r = get_opts(o, argc, argv); r != 0) return r;
    KestoCmdState *st = state_of(env);
    precondition_kzs(o, st);
    // Without -o the path remembered in the state is the base, even if an earlier command read it:
    // after go_kesto -i a.kzs the base is a.kzs.
    const std::string base = has(o, 'o') ? o.output : st->kzs_model;
    KestoSpec_dump_proof_obligations(st->spec, base.c_str(), st->kzs_model.c_str());
    return 0;
  });
}

// go_kesto and _kesto_split_contracts: build the state once.
int build_state(TamrixEnv_ptr env, int argc, char **argv, bool split)
{
  KestoCmdState *st = state_of(env);
  // A built state is a success, not an error. The return comes before the switches are parsed, so
  // a repeated go_kesto changes nothing and does not look at its -i.
  if (st->built) {
    if (kesto_verbose(env, 1))
      StreamMgr_print_error(kesto_streams(env), "warning: the kesto model has already been built\n");
    return 0;
  }
  int result = 0;
  const int r = guarded(env, argv[0], RESET_STATE, [&] {
    Opts o{env, argv[0], "hi:", "[-h] [-i <file>]", {}};
    if (int u = get_opts(o, argc, argv); u != 0) return result = u;
    precondition_kzs_warnings(o, st);
    if (!read_into_state(o, st)) {
      // The reader's failure leaves the state unbuilt.
      state_reset(env);
      // The reset has deleted the object st points to, so st must not be used from here on.
      return result = 1;
    }
    if (split) kesto_print_model_tl_contracts_guarantee_conjucts_splitted(state_of(env)->spec);
    return 0;
  });
  return r != 0 ? r : result;
}

int cmd_go_kesto(TamrixEnv_ptr env, int argc, char **argv) { return build_state(env, argc, argv, false); }
int cmd_split_contracts(TamrixEnv_ptr env, int argc, char **argv) { return build_state(env, argc, argv, true); }

// With -C or its alias -c, one assertion is parsed and the specification in the state is not
// touched. Otherwise the whole specification is read and compiled into the state, so a successful
// syntax check also leaves it ready for the commands that follow.
int cmd_check_syntax(TamrixEnv_ptr env, int argc, char **argv)
{
  return guarded(env, "kesto_check_syntax", RESET_STATE, [&] {
    Opts o{env, "kesto_check_syntax", "hi:cCp:", "(-i <file> | -p <string>) [-C]", {}};
    if (int r = get_opts(o, argc, argv); r != 0) return r;
    KestoCmdState *st = state_of(env);
    StreamMgr_ptr s = kesto_streams(env);
    if (has(o, 'C') || has(o, 'c')) {
      if (has(o, 'p') && has(o, 'i'))
        Kesto_warning_or_error_message(env, false, "error: it is not possible to specificy both -p and -i\n");
      if (!has(o, 'p') && !has(o, 'i'))
        Kesto_warning_or_error_message(env, true, "warning: waiting the kzs specification from standard input\n");
      else if (!has(o, 'p'))
        Kesto_warning_or_error_message(env, true, "warning: waiting an kzs constraint from standard input\n");
      const int r = has(o, 'p') ? KestoParser_ReadKZSFromString(env, o.given.at('p').c_str(), true)
                                : KestoParser_ReadKZSFromFile(env, nullptr, true);
      if (r != 0) return r;
      Kesto_warning_or_error_message(env, true,
                                     "warning: the assertion is checked only for compliance to the language, no "
                                     "type or identifiers checking is performed\n");
      StreamMgr_print_output(s, "Success: the kzs specification is syntactically correct\n");
      return 0;
    }
    if (has(o, 'p') && has(o, 'i'))
      Kesto_warning_or_error_message(env, false, "error: it is not possible to specificy both -p and -i\n");
    if (st->built) {
      // Silence here would hide why nothing was checked.
      StreamMgr_print_error(s, "Error: a kzs specification has already been read: issue reset to check a new one\n");
      // Returned as a plain value, so the reset recovery does not run and the specification read
      // earlier survives.
      return 1;
    }
    precondition_kzs_warnings(o, st);
    if (!read_into_state(o, st)) return 1;
    StreamMgr_print_output(s, "Success: the kzs specification is syntactically correct\n");
    return 0;
  });
}

// The component -c, else the base name of the -I file without its
// extension (an extension mark inside a directory part stays).
std::string default_component(const Opts &o)
{
  if (has(o, 'c')) return o.given.at('c');
  // The directory goes first, so a dot in it cannot be taken for the extension: lib.v2/wheel.smv
  // becomes wheel.smv and then wheel. Only the last dot counts, so a.b.smv gives a.b. Callers must
  // have made sure that -I was given.
  std::string f = o.given.at('I');
  const size_t slash = f.rfind('/');
  if (slash != std::string::npos) f = f.substr(slash + 1);
  const size_t dot = f.rfind('.');
  if (dot != std::string::npos) f = f.substr(0, dot);
  return f;
}

bool refuse_read_model(TamrixEnv_ptr env)
{
  // The commands that ask this may build models of their own and leave none behind, so a model
  // read beforehand could not outlive them.
  if (!kesto_smv_model_read()) return false;
  StreamMgr_print_error(kesto_streams(env), "Error: an SMV model has been read.\nIssue reset in order to use the kesto features\n");
  return true;
}

int cmd_check_implementation(TamrixEnv_ptr env, int argc, char **argv)
{
  // Kept outside the guarded body so that the cleanup behind it also runs after an error. It is
  // set just before the build, which covers a build that fails halfway. A refusal because of a
  // model already read comes earlier, so that model is not cleared.
  bool built = false;
  const int r = guarded(env, "kesto_check_implementation", RESET_STATE, [&] {
    Opts o{env, "kesto_check_implementation", "c:f:hi:I:o:a:",
           "-I <file> [-h] [-i <file>] [-c <name>] [-a (bmc|bdd|ic3|auto)] [-f (text|xml|xml_no_text)] [-o <file>]",
           {}};
    if (int u = get_opts(o, argc, argv); u != 0) return u;
    if (refuse_read_model(env)) fail(env);
    // Must be tested before default_component, which reads the -I entry when -c is absent.
    if (!has(o, 'I')) {
      StreamMgr_print_error(kesto_streams(env), "Error: option -I is mandatory\n");
      fail(env);
    }
    const std::string name = default_component(o);
    precondition_formats(o);
    KestoCmdState *st = state_of(env);
    if (st->built && kesto_verbose(env, 3)) StreamMgr_print_error(kesto_streams(env), "kesto already built\n");
    precondition_kzs(o, st);
    KestoComponent_ptr c = KestoSpec_get_component(st->spec, kesto_atom(env, name.c_str()));
    if (c == nullptr) {
      StreamMgr_print_error(kesto_streams(env),
                            "Error: The specified component %s does not belong to the kesto specification\n",
                            name.c_str());
      return 1;
    }
    const std::string smv = o.given.at('I');
    int algorithm = o.algorithm;
    built = true;
    // A failed build is returned as a value, so the specification stays in the state; the model is
    // still cleared after the guarded part.
    if (int b = kesto_build_smv_model(env, smv.c_str(), algorithm); b != 0) return b;
    std::vector<KestoImplResult> results;
    // The last argument is false only for format 3, where the verdicts are to appear in the XML
    // alone. The results are collected for every format but written only by the line below.
    KestoImplementation_check(st->spec, c, algorithm, smv.c_str(), &results, o.format != 3);
    if (o.format != 1) return KestoImplementation_write_xml(env, KestoComponent_get_name(c), results, o.output.c_str());
    return 0;
  });
  // No model stays behind, whatever path the command took.
  if (built) kesto_cmd_custom_reset(env);
  return r;
}

// Takes the same path as cmd_check_implementation, but the engine is fixed to auto (4) and there
// is no report file.
int cmd_check_receptiveness(TamrixEnv_ptr env, int argc, char **argv)
{
  bool built = false;
  // Nothing further on an error: the state stays.
  const int r = guarded(env, "kesto_check_receptiveness", PROBLEM_DURING_QUIET, [&] {
    Opts o{env, "kesto_check_receptiveness", "c:hi:I:", "-I <file> [-h] [-i <file>] [-c <name>]", {}};
    if (int u = get_opts(o, argc, argv); u != 0) return u;
    if (refuse_read_model(env)) fail(env);
    if (!has(o, 'I')) {
      StreamMgr_print_error(kesto_streams(env), "Error: option -I is mandatory\n");
      fail(env);
    }
    const std::string name = default_component(o);
    KestoCmdState *st = state_of(env);
    precondition_kzs(o, st);
    KestoComponent_ptr c = KestoSpec_get_component(st->spec, kesto_atom(env, name.c_str()));
    if (c == nullptr) {
      StreamMgr_print_error(kesto_streams(env),
                            "Error: The specified component %s does not belong to the kesto specification\n",
                            name.c_str());
      return 1;
    }
    const std::string smv = o.given.at('I');
    built = true;
    // A failed build is raised as an error here, and since built is already true the model is
    // cleared all the same.
    if (kesto_build_smv_model(env, smv.c_str(), 4) != 0) fail(env);
    KestoComponent_check_receptiveness(c, smv.c_str(), 4);
    return 0;
  });
  if (built) kesto_cmd_custom_reset(env);
  return r;
}

int cmd_print_implementation_template(TamrixEnv_ptr env, int argc, char **argv)
{
  return guarded(env, "kesto_print_implementation_template", PROBLEM_DURING_QUIET, [&] {
    Opts o{env, "kesto_print_implementation_template", "hi:Lm:", "[-h] [-i <file>] [-L] [-m <file>]", {}};
    if (int u = get_opts(o, argc, argv); u != 0) return u;
    KestoCmdState *st = state_of(env);
    precondition_kzs(o, st);
    if (!kesto_opt(env, KESTO_DISCRETE_TIME))
      Kesto_warning_or_error_message(env, false,
                                     "Error: Command %s is available only when time is interpreted discretely\n(by "
                                     "default models are interpreted over hybrid time)\n",
                                     "kesto_print_implementation_template");
    // Pairs each component with its output file. With -m the names come from the mapping file;
    // without it each leaf gets its own name, so a leaf named Pump is written to Pump.smv in the
    // current directory.
    std::vector<std::pair<KestoComponent_ptr, std::string>> todo;
    if (has(o, 'm')) {
      const std::string map = o.given.at('m');
      FILE *f = std::fopen(map.c_str(), "r");
      if (f == nullptr) Kesto_warning_or_error_message(env, false, "Mapping file %s could not be opened\n", map.c_str());
      // Closes the mapping file when this block is left, which is after the last entry has been
      // used.
      struct Close {
        FILE *f;
        ~Close() { std::fclose(f); }
      } close{f};
      // The true argument accepts a mapping that lacks some leaves; those simply get no template.
      for (auto &entry : Kesto_read_component_smv_file(st->spec, f, true))
        todo.emplace_back(KestoSpec_get_component(st->spec, entry.first), entry.second);
    } else {
      for (KestoComponent_ptr c : KestoSpec_get_components(st->spec))
        if (KestoComponent_is_leaf(c)) {
          char *n = KestoComponent_get_name_as_string(c);
          todo.emplace_back(c, std::string(n) + ".smv");
          // The name string is owned by this loop, and the pair above has already copied it.
          std::free(n);
        }
    }
    for (auto &[c, file] : todo) {
      const std::string text = KestoComponent_implementation_template(c, !has(o, 'L'));
      FILE *out = std::fopen(file.c_str(), "w");
      if (out == nullptr)
        Kesto_warning_or_error_message(env, false,
                                       has(o, 'm') ? "Output SMV file %s specified in the map file could not be opened\n"
                                                   : "Output file %s could not be opened\n",
                                       file.c_str());
      // Output is buffered, so a full disk may show only when the file is closed. Both outcomes
      // are therefore needed, and fclose stands first in the test below so that the file is closed
      // even when fputs failed.
      const bool written = std::fputs(text.c_str(), out) >= 0;
      // A template that was not written whole is a failure, not a file.
      if (std::fclose(out) != 0 || !written)
        Kesto_warning_or_error_message(env, false, "Output file %s could not be written\n", file.c_str());
    }
    return 0;
  });
}

// The mapping file's table; missing leaves only warned when asked.
std::vector<std::pair<node_ptr, std::string>> read_mapping(TamrixEnv_ptr env, KestoSpec_ptr spec, const std::string &map,
                                                           bool accept_missing, const char *message)
{
  FILE *f = std::fopen(map.c_str(), "r");
  // The message must contain one %s for the file name. The call must not return here, as the guard
  // below would otherwise hold a null file.
  if (f == nullptr) Kesto_warning_or_error_message(env, false, message, map.c_str());
  struct Close {
    FILE *f;
    ~Close() { std::fclose(f); }
  } close{f};
  return Kesto_read_component_smv_file(spec, f, accept_missing);
}

// Writes text whole to file ("-": the output stream); an error ends the
// command, so no half-written model is reported as written.
void write_text(TamrixEnv_ptr env, const std::string &file, const std::string &text, const char *message)
{
  if (file == "-") {
    // The text is an argument and not the format, so a percent sign in the model is printed as it
    // stands.
    StreamMgr_print_output(kesto_streams(env), "%s", text.c_str());
    return;
  }
  FILE *out = std::fopen(file.c_str(), "w");
  if (out == nullptr) Kesto_warning_or_error_message(env, false, message, file.c_str());
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written)
    Kesto_warning_or_error_message(env, false, "Output file %s could not be written\n", file.c_str());
}

// Writes one SMV model for the whole system, with the leaves' own models taken from the mapping
// file if there is one. The mapping may be partial. -L leaves the contracts out as properties.
int cmd_print_system_implementation(TamrixEnv_ptr env, int argc, char **argv)
{
  bool built = false;
  const int r = guarded(env, "kesto_print_system_implementation", PROBLEM_DURING_QUIET, [&] {
    Opts o{env, "kesto_print_system_implementation", "hi:Lm:o:",
           "[-h] [-i <file>] [-L] [-m <file>] [-o <file>]", {}};
    // -a takes a file here: another form of -m (the engine names are not
    // values of this command).
    std::vector<char *> args(argv, argv + argc);
    // Starts behind the command name and stops one short of the end, so only a -a that is followed
    // by a word is changed. The pointers are swapped in the copy and argv stays as it was. -a
    // map.txt is read as -m map.txt, and giving both forms is then a duplicated option.
    for (size_t k = 1; k + 1 < args.size(); ++k)
      if (std::strcmp(args[k], "-a") == 0) args[k] = const_cast<char *>("-m");
    if (int u = get_opts(o, (int)args.size(), args.data()); u != 0) return u;
    if (refuse_read_model(env)) fail(env);
    const std::string out = has(o, 'o') ? o.given.at('o') : "-";
    if (has(o, 'm')) {
      // Opened only to see that it can be read, so a bad name is reported before the specification
      // is read, perhaps from standard input. The contents are read further down.
      FILE *f = std::fopen(o.given.at('m').c_str(), "r");
      if (f == nullptr)
        Kesto_warning_or_error_message(env, false, "Mapping file %s could not be opened\n", o.given.at('m').c_str());
      std::fclose(f);
    }
    KestoCmdState *st = state_of(env);
    precondition_kzs(o, st);
    if (!kesto_opt(env, KESTO_DISCRETE_TIME))
      Kesto_warning_or_error_message(env, false,
                                     "Error: Command %s is available only when time is interpreted discretely\n(by "
                                     "default models are interpreted over hybrid time).\nTo enable it, issue:\nset "
                                     "kesto_discrete_time\n",
                                     "kesto_print_system_implementation");
    std::vector<std::pair<node_ptr, std::string>> map;
    if (has(o, 'm')) map = read_mapping(env, st->spec, o.given.at('m'), true, "Mapping file %s could not be opened\n");
    // Set before the call that uses the mapped files, so an error during it is followed by the
    // cleanup. With an empty mapping there is no leaf model to clear.
    built = !map.empty();
    const std::string text = KestoSpec_system_implementation(st->spec, map, !has(o, 'L'));
    write_text(env, out, text, "Output SMV file %s could not be opened\n");
    return 0;
  });
  if (built) kesto_cmd_custom_reset(env);
  return r;
}

// The leaf checks of -S on a built model: 0 full, 1 implementation,
// 2 receptiveness, 3 none.
// The implementation verdicts are kept for the XML report.
void leaf_checks(KestoSpec_ptr spec, KestoComponent_ptr c, int checks, int algorithm, const std::string &file,
                 bool text, std::vector<std::pair<node_ptr, std::vector<KestoImplResult>>> &report)
{
  // full (0) enters both branches and none (3) neither. The caller must have built the model of
  // this file already, and must clear it afterwards.
  if (checks == 0 || checks == 1) {
    std::vector<KestoImplResult> results;
    KestoImplementation_check(spec, c, algorithm, file.c_str(), &results, text);
    report.emplace_back(KestoComponent_get_name(c), std::move(results));
  }
  if (checks == 0 || checks == 2) KestoComponent_check_receptiveness(c, file.c_str(), algorithm);
}

// Runs the refinement check first unless -R is given, then checks the implementations: leaf by
// leaf, each on its own model, or with -M on one generated system model. All results meet in a
// single report written at the end. An error on the way resets the state, so a refinement result
// computed here is lost with it.
int cmd_compositional_check(TamrixEnv_ptr env, int argc, char **argv)
{
  bool built = false;
  const int r = guarded(env, "kesto_check_composite_impl", RESET_STATE, [&] {
    Opts o{env, "kesto_check_composite_impl", "a:f:hi:k:Lm:Mo:Rs:S:",
           "-m <file> [-h] [-a <string>] [-f <string>] [-i <file>] [-k <int>] [-L] [-M] [-o <file>] [-R] [-s <file>] "
           "[-S <string>]",
           {}};
    if (int u = get_opts(o, argc, argv); u != 0) return u;
    if (refuse_read_model(env)) fail(env);
    // The implementation check is the default when -S is absent.
    int checks = 1;
    if (has(o, 'S')) {
      static const std::map<std::string, int> codes = {
          {"full", 0}, {"implementation", 1}, {"receptiveness", 2}, {"none", 3}};
      auto it = codes.find(o.given.at('S'));
      if (it == codes.end()) {
        StreamMgr_print_error(kesto_streams(env),
                              "Error: option S cannot be set to \"%s\". Valid values are\n%s\n",
                              o.given.at('S').c_str(), "full, implementation, receptiveness, none");
        fail(env);
      }
      checks = it->second;
    }
    precondition_formats(o);
    precondition_bound(o);
    KestoCmdState *st = state_of(env);
    precondition_kzs(o, st);
    if (!has(o, 'm')) Kesto_warning_or_error_message(env, false, "error: m option is mandatory\n");
    if (checks == 3) warn_ignored(env, 'm', " with -S none");
    const bool mono = has(o, 'M');
    if (mono && !has(o, 's')) {
      StreamMgr_print_error(kesto_streams(env), "Error: option -%c is mandatory%s\n", 's', " with -M option");
      fail(env);
    }
    if (!mono && has(o, 's')) warn_ignored(env, 's', " without -M");
    precondition_algorithm(o, st->spec);
    struct Restore {
      TamrixEnv_ptr env;
      ~Restore()
      {
        Kesto_set_report_text(env, true);
        if (TamrixEnv_has_value(env, "ekestoquiettraces")) TamrixEnv_remove_value(env, "ekestoquiettraces");
      }
    } restore{env};
    // An XML-only report prints nothing on the output stream, witnesses
    // included (they go into the report).
    const bool text = o.format != 3;
    if (!text) Kesto_set_report_text(env, false);
    // The report holds the refinement result, stored or computed now,
    // then the result of each checked leaf.
    CheckRefinementResult_ptr refinement = nullptr;
    std::vector<std::pair<node_ptr, std::vector<KestoImplResult>>> report;
    // Captures by reference, so it sees refinement and report as they are when it is called at the
    // end and not their empty values here. With -R the refinement passed on is null.
    auto write_report = [&] {
      return o.format == 1 ? 0 : Kesto_write_composite_xml(env, refinement, report, o.output.c_str());
    };
    if (!has(o, 'R')) {
      // A result kept from an earlier command is used again, so the check is computed at most once
      // per loaded specification.
      if (st->refinement != nullptr) {
        if (text) CheckRefinementResult_dump(st->refinement);
      } else {
        st->refinement = KestoSpec_check_refinement(st->spec, o.algorithm, o.bound, nullptr);
        st->refinement_format = o.format;
      }
      // Borrowed: the state remains the owner, so nothing in this command destroys it.
      refinement = st->refinement;
    }
    const std::string map = o.given.at('m');
    if (mono) {
      const std::string sys = o.given.at('s');
      // With one system model a leaf missing from the mapping is accepted. The leaf by leaf run
      // further down passes false instead, since it has nothing to check for such a leaf.
      const auto table = read_mapping(env, st->spec, map, true, "Map file %s could not be opened\n");
      // Set before the system text is generated, not just before the build, because generating it
      // may already load the mapped models.
      built = true;
      const std::string model = KestoSpec_system_implementation(st->spec, table, !has(o, 'L'));
      // The file has to be complete and closed before the next step reads it back as a model.
      write_text(env, sys, model, "System file %s could not be opened\n");
      if (kesto_build_smv_model(env, sys.c_str(), o.algorithm) != 0)
        Kesto_warning_or_error_message(env, false, "Error: the system implementation %s cannot be built\n",
                                       sys.c_str());
      leaf_checks(st->spec, KestoSpec_get_system(st->spec), checks, o.algorithm, sys, text, report);
      kesto_cmd_custom_reset(env);
      // The model is gone, so the cleanup behind the guarded part must not run a second time.
      built = false;
      return write_report();
    }
    const auto table = read_mapping(env, st->spec, map, false, "Map file %s could not be opened\n");
    for (auto &[name, file] : table) {
      KestoComponent_ptr c = KestoSpec_get_component(st->spec, name);
      built = true;
      if (kesto_build_smv_model(env, file.c_str(), o.algorithm) != 0)
        Kesto_warning_or_error_message(env, false, "Error: the implementation %s cannot be built\n", file.c_str());
      // The component's results are appended in mapping order, which is therefore also their order
      // in the report.
      leaf_checks(st->spec, c, checks, o.algorithm, file, text, report);
      // Each leaf starts from an empty model.
      kesto_cmd_custom_reset(env);
      // Cleared for each leaf, so the final cleanup acts only when an error struck between a build
      // and its reset.
      built = false;
    }
    return write_report();
  });
  if (built) kesto_cmd_custom_reset(env);
  return r;
}

int cmd_compute_fault_tree(TamrixEnv_ptr env, int argc, char **argv)
{
  // Nothing further on an error: the state stays.
  return guarded(env, "kesto_compute_fault_tree", PROBLEM_DURING_QUIET, [&] {
    Opts o{env, "kesto_compute_fault_tree", "hi:k:a:", "[-h] [-i <file>] [-k <int>] [-a <string>]", {}};
    if (int u = get_opts(o, argc, argv); u != 0) return u;
    precondition_bound(o);
    // Depends on an option alone, so it can refuse before any specification is read. The precision
    // test below needs the compiled specification and has to wait.
    if (!kesto_opt(env, KESTO_DISCRETE_TIME)) {
      StreamMgr_print_error(kesto_streams(env), "ERROR: continuous time is not supported yet.\n");
      fail(env);
    }
    KestoCmdState *st = state_of(env);
    precondition_kzs(o, st);
    if (KestoSpec_is_infinite_precision(st->spec)) {
      StreamMgr_print_error(kesto_streams(env), "ERROR: infinite precision is not supported yet.\n");
      fail(env);
    }
    const std::string file = has(o, 'i') ? o.given.at('i') : st->kzs_model;
    const size_t slash = file.rfind('/');
    // The output goes beside the specification: models/a.kzs gives models, while a.kzs, or no file
    // at all, gives the current directory.
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
    KestoSpec_generate_fault_tree(st->spec, o.algorithm, o.bound, dir.c_str());
    return 0;
  });
}

// Writes an anonymised specification and, with -m, anonymised leaf models that share its names.
// The map file carries the names from one step to the next: the first anonymiser writes it, then
// each model gets a second anonymiser that loads it, adds the model's names and writes it back.
// The specification in the state is not changed.
int cmd_write_anonymized_models(TamrixEnv_ptr env, int argc, char **argv)
{
  bool built = false;
  std::string tmp_map;
  const int r = guarded(env, "kesto_write_anonymized_models", RESET_STATE, [&] {
    Opts o{env, "kesto_write_anonymized_models", "hi:m:d:", "[-h] [-i <file>] [-m <file>] [-d <file>]", {}};
    if (int u = get_opts(o, argc, argv); u != 0) return u;
    if (refuse_read_model(env)) fail(env);
    KestoCmdState *st = state_of(env);
    precondition_kzs(o, st);
    StreamMgr_ptr s = kesto_streams(env);
    const std::string map_name = has(o, 'd') ? o.given.at('d') : "__tmp__.csv";
    // Opened for reading too, as each model reads back the map written before it.
    FILE *map = std::fopen(map_name.c_str(), "w+");
    if (map == nullptr) Kesto_warning_or_error_message(env, false, "Map file %s could not be opened\n", map_name.c_str());
    // Set only after the file was opened, so the removal at the end does not touch a file this run
    // never opened.
    if (!has(o, 'd')) tmp_map = map_name;
    struct CloseMap {
      FILE *f;
      ~CloseMap() { std::fclose(f); }
    } close_map{map};
    const std::string kzs = has(o, 'i') ? o.given.at('i') : st->kzs_model;
    // As long as the path plus the terminating zero, since a stripped name cannot be longer than
    // what it was cut from.
    std::vector<char> base(kzs.size() + 1, '\0');
    Utils_StripPathNoExtension(kzs.c_str(), base.data());
    const std::string kzs_out = std::string(base.data()) + "_anonymous.kzs";
    FILE *out = std::fopen(kzs_out.c_str(), "w");
    if (out == nullptr)
      Kesto_warning_or_error_message(env, false, "Anonymization KZS file %s could not be opened\n", kzs_out.c_str());
    NodeAnonymizerBase_ptr anon = NODE_ANONYMIZER_BASE(NodeAnonymizerAtom_create(env, nullptr, 1000));
    struct Release {
      NodeAnonymizerBase_ptr a;
      ~Release() { NodeAnonymizerBase_destroy(a); }
    } release{anon};
    {
      KestoSpec_ptr a = Kesto_Anonymize_spec(st->spec, anon);
      KestoSpec_print(a, out);
      KestoSpec_destroy(a);
      // Asked before fclose, after which the stream may no longer be used.
      const bool written = std::ferror(out) == 0;
      if (std::fclose(out) != 0 || !written)
        Kesto_warning_or_error_message(env, false, "Output file %s could not be written\n", kzs_out.c_str());
    }
    // The flush brings a write failure to light now, and the map has to be complete before the
    // first model reads it.
    if (!NodeAnonymizerBase_print_map(anon, map) || std::fflush(map) != 0)
      Kesto_warning_or_error_message(env, false, "Map file %s could not be written\n", map_name.c_str());
    std::vector<std::pair<std::string, std::string>> written;
    if (has(o, 'm')) {
      const auto table = read_mapping(env, st->spec, o.given.at('m'), true, "Map file %s could not be opened\n");
      for (auto &[name, file] : table) {
        built = true;
        if (kesto_encode_smv_model(env, file.c_str()) != 0)
          Kesto_warning_or_error_message(env, false, "Error: the implementation %s cannot be read\n", file.c_str());
        // The writer below takes the flat hierarchy from the environment, so flattening must have
        // succeeded by then.
        if (Compile_create_flat_model(env) != 0)
          Kesto_warning_or_error_message(env, false, "Error: the implementation %s cannot be flattened\n", file.c_str());
        // The file is named after the component's generated name, so it matches the anonymised
        // specification and does not show the original name.
        char *text = sprint_node(kesto_printer(env), NodeAnonymizerBase_map_expr(anon, name));
        const std::string smv_out = std::string(text) + ".smv";
        std::free(text);
        FILE *f = std::fopen(smv_out.c_str(), "w+");
        if (f == nullptr) Kesto_warning_or_error_message(env, false, "SMV file %s could not be opened\n", smv_out.c_str());
        struct CloseFile {
          FILE *f;
          ~CloseFile() { if (f != nullptr) std::fclose(f); }
        } close_file{f};
        // The names of the specification and of the models written so far
        // keep their generated names; the model's own get new ones.
        NodeAnonymizerBase_ptr second = NODE_ANONYMIZER_BASE(NodeAnonymizerAtom_create(env, "y", 1000));
        struct ReleaseSecond {
          NodeAnonymizerBase_ptr a;
          ~ReleaseSecond() { NodeAnonymizerBase_destroy(a); }
        } release_second{second};
        // After writing, the position is at the end of the map; without going back to the start
        // the second anonymiser would read nothing.
        std::rewind(map);
        if (NodeAnonymizerBase_read_map_from_stream(second, map))
          Kesto_warning_or_error_message(env, false, "Map file %s could not be read\n", map_name.c_str());
        SymbTable_ptr symbols = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
        array_t *layers = SymbTable_get_class_layer_names(symbols, nullptr);
        FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
        // Written through memory: the writer's header names the original
        // file, which names the component; that line is left out.
        char *buffer = nullptr;
        size_t size = 0;
        FILE *mem = open_memstream(&buffer, &size);
        if (mem == nullptr) Kesto_warning_or_error_message(env, false, "Error: no memory for the model text\n");
        Compile_WriteObfuscatedFlattenModel(env, mem, symbols, layers, "MODULE main", h, false, true, second);
        // The buffer and its size are dependable only once the memory stream is closed or flushed,
        // so closing comes before the copy. The buffer then belongs to this code and is freed.
        std::fclose(mem);
        std::string model = buffer != nullptr ? std::string(buffer, size) : "";
        std::free(buffer);
        // Searching backwards from position 0 tests for a prefix. The cut runs through the first
        // line break; if there were none, npos + 1 wraps to 0 and the text stays whole.
        if (model.rfind("-- Obfuscated", 0) == 0) model = model.substr(model.find('\n') + 1);
        const bool ok = std::fwrite(model.data(), 1, model.size(), f) == model.size() && std::ferror(f) == 0;
        // The guard gives the file up first, so that its destructor does not close it a second
        // time.
        close_file.f = nullptr;
        if (std::fclose(f) != 0 || !ok)
          Kesto_warning_or_error_message(env, false, "SMV file %s could not be written\n", smv_out.c_str());
        // The second anonymiser now knows the loaded names as well as the new ones, so the map is
        // emptied and written afresh instead of extended. Truncating does not move the position,
        // hence the step back to the start before it.
        std::rewind(map);
        if (::ftruncate(::fileno(map), 0) != 0 || !NodeAnonymizerBase_print_map(second, map) || std::fflush(map) != 0)
          Kesto_warning_or_error_message(env, false, "Map file %s could not be written\n", map_name.c_str());
        kesto_cmd_custom_reset(env);
        built = false;
        written.emplace_back(file, smv_out);
      }
    }
    // Printed only after every file was written and closed without error, so the list names no
    // incomplete model.
    StreamMgr_print_output(s, "%s\n", "As requested, the following files have been printed:");
    StreamMgr_print_output(s, "%s%s\n", "The anonymized kzs model has been printed to: ", kzs_out.c_str());
    if (has(o, 'm')) {
      StreamMgr_print_output(s, "%s\n", "The anonymized smv model(s) has (have) been printed to:");
      for (auto &[orig, anon_file] : written)
        StreamMgr_print_output(s, "%s%s\n%s%s\n", "Original model: ", orig.c_str(), "Anonymous model: ",
                               anon_file.c_str());
    }
    if (has(o, 'd'))
      StreamMgr_print_output(s, "%s%s\n", "The anonymization map has been printed to: ", map_name.c_str());
    return 0;
  });
  if (built) kesto_cmd_custom_reset(env);
  // The map of a run without -d is not the user's: never left behind.
  if (!tmp_map.empty()) std::remove(tmp_map.c_str());
  return r;
}

// One SMV model per leaf component, on which a witness of the component's
// contracts is the only path. The specification is a separate one: the
// command state is not used.
int cmd_print_component_implementations(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = kesto_streams(env);
  const char *file = nullptr;
  util_getopt_reset();
  int ch;
  while ((ch = util_getopt(argc, argv, "hi:")) != EOF) {
    if (ch == 'i') {
      file = util_optarg;
      (void)set_input_file(kesto_opts(env), util_optarg);
      // Anything but -i, -h included, falls through to the usage and returns 1.
      continue;
    }
    StreamMgr_print_error(s, "usage: kesto_print_component_implementations -i <file>\n");
    StreamMgr_print_error(s, "   -h\t\tPrint the command usage\n");
    StreamMgr_print_error(s, "   -i <file>\tSet the kzs input file\n");
    return 1;
  }
  if (KestoParser_ReadKZSFromFile(env, file, false) != 0) return 1;
  // Declared outside the protected part so that a specification left half compiled by an error is
  // destroyed as well.
  KestoSpec_ptr spec = nullptr;
  const bool done = ErrorMgr_protect(kesto_errmgr_of(env), [&] {
    spec = KestoSpec_create(env);
    Kesto_compile(spec, kesto_parsed);
    KestoSpec_normalize(spec);
    KestoSpec_print_component_implementations(spec);
  });
  if (spec != nullptr) KestoSpec_destroy(spec);
  return done ? 0 : 1;
}

// The command table: registered in this order, each once.
struct Command {
  const char *name;
  PFI handler;
};

// A command added here also needs its name in kRemoval: the lists are separate, and removal walks
// only the other one.
const Command kCommands[] = {
    {"kesto_check_refinement", cmd_check_refinement},
    {"kesto_print_proof_obligations", cmd_print_proof_obligations},
    {"kesto_check_implementation", cmd_check_implementation},
    {"kesto_check_syntax", cmd_check_syntax},
    {"kesto_print_system_implementation", cmd_print_system_implementation},
    {"_kesto_print_info", kesto_cmd_kesto_print_info},
    {"kesto_check_receptiveness", cmd_check_receptiveness},
    {"_kesto_print_component_implementations", cmd_print_component_implementations},
    {"kesto_check_consistency", cmd_check_consistency},
    {"_kesto_validate_xml", cmd_validate_xml},
    {"kesto_check_composite_impl", cmd_compositional_check},
    {"go_kesto", cmd_go_kesto},
    {"kesto_write_anonymized_models", cmd_write_anonymized_models},
    {"kesto_print_implementation_template", cmd_print_implementation_template},
    {"_kesto_test", kesto_cmd_test},
    {"_kesto_split_contracts", cmd_split_contracts},
    {"kesto_compute_fault_tree", cmd_compute_fault_tree},
};

// The order of removal.
const char *const kRemoval[] = {
    "kesto_check_refinement", "kesto_print_proof_obligations", "kesto_check_implementation", "kesto_check_syntax",
    "kesto_print_system_implementation", "_kesto_print_info", "kesto_check_receptiveness",
    "_kesto_print_component_implementations", "kesto_check_consistency", "_kesto_validate_xml",
    "kesto_check_composite_impl", "go_kesto", "kesto_write_anonymized_models", "_kesto_test",
    "_kesto_split_contracts", "kesto_print_implementation_template", "kesto_compute_fault_tree"};

}  // namespace

size_t Kesto_command_count(void) { return sizeof kCommands / sizeof kCommands[0]; }

// The valid range is 0 to the count minus one; with the 17 entries above, 16 gives the last name
// and 17 gives null.
const char *Kesto_command_name(size_t k) { return k < Kesto_command_count() ? kCommands[k].name : nullptr; }

// Unlike state_of this does not create a state, so the trace data hook can ask at any time without
// side effects. The state keeps ownership of the specification.
KestoSpec_ptr Kesto_cmd_state_spec(TamrixEnv_ptr env)
{
  return TamrixEnv_has_value(env, KESTO_CMD_STATE) ? static_cast<KestoCmdState *>(TamrixEnv_get_value(env, KESTO_CMD_STATE))->spec
                                                   : nullptr;
}

void Kesto_register_check_commands(TamrixEnv_ptr env)
{
  // The state is created right after the commands, so it exists before the first one runs.
  for (const Command &c : kCommands) Cmd_CommandAdd(env, c.name, c.handler, 0, false);
  (void)state_of(env);
}

int Kesto_remove_check_commands(TamrixEnv_ptr env)
{
  // The state goes first and is gone even if the removal below stops early.
  state_quit(env);
  int result = 0;
  for (const char *name : kRemoval) {
    // Turns success into 0. The first failure ends the loop, so the names after it stay registered
    // and the result is 1.
    result = Cmd_CommandRemove(env, name) ? 0 : 1;
    if (result != 0) break;
  }
  return result;
}
