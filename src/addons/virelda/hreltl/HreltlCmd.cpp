// The HRELTL shell commands.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlNodes.h"
#include "core/cmd/cmd.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
}

// Returning 1 lets a caller print the usage and leave the command in one statement. -h reaches it
// through the default case of the option switch, so asking for help also ends with 1.
int UsageCheckHreltlspec(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: check_hreltlspec [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1] [-a bdd|bmc]\n");
  StreamMgr_print_error(s, "-h\t\tPrints the command usage\n");
  StreamMgr_print_error(s, "-i <file>\tinput file\n");
  StreamMgr_print_error(s, "-o <file>\toutput file\n");
  StreamMgr_print_error(s, "-k <int>\tbound on length of path\n");
  StreamMgr_print_error(s, "-1\t\tlook only for a path of given length\n");
  StreamMgr_print_error(s, "-a bdd|bmc\tUse the specified algorithm for the verification\n");
  return 1;
}

// Files opened by the options; closed on every way out of the command.
struct Files {
  // Null means that no -i was given, and read_spec then takes stdin. The destructor leaves stdin
  // open because it belongs to the whole process.
  FILE *in = nullptr;
  // A non-null stream also tells the commands that -o was given. Code that closes either stream
  // early must set its field back to null, or the destructor would close it a second time.
  FILE *out = nullptr;
  ~Files()
  {
    if (in != nullptr && in != stdin) std::fclose(in);
    if (out != nullptr) std::fclose(out);
  }
};

// Owns the compiled specification until the command returns, so the early returns need no cleanup
// of their own. A null spec, as left by a failed read_spec, is skipped.
struct SpecHolder {
  Hreltl_ptr spec = nullptr;
  ~SpecHolder()
  {
    if (spec != nullptr) Hreltl_destroy(spec);
  }
};

int open_failed(TamrixEnv_ptr env, const char *name, const char *what)
{
  // errno is saved before anything is printed, because the printing may itself change it and
  // strerror would then describe another failure.
  const int saved = errno;
  StreamMgr_print_error(streams_of(env), "opening %s\n", name);
  StreamMgr_print_error(streams_of(env), "%s: %s\n", what, std::strerror(saved));
  return 1;
}

// Reads and compiles the input; null after an error (reported).
Hreltl_ptr read_spec(TamrixEnv_ptr env, Files &files)
{
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  FILE *in = files.in != nullptr ? files.in : stdin;
  int parsed = 1;
  // ErrorMgr_protect gives false when an error cut the callback short; the value of parsed then
  // means nothing and is not looked at.
  if (!ErrorMgr_protect(errmgr, [&] { parsed = Hreltl_parse(env, in); })) return nullptr;
  // The file is finished with once it has been parsed, so it is closed now, and the null keeps the
  // destructor of Files away from it.
  if (files.in != nullptr && files.in != stdin) {
    std::fclose(files.in);
    files.in = nullptr;
  }
  if (parsed != 0) {
    // Code 2 gets its message here; for the other nonzero codes nothing more is printed at this
    // point.
    if (parsed == 2) StreamMgr_print_error(streams_of(env), "memory exhausted\n");
    return nullptr;
  }
  Hreltl_ptr spec = nullptr;
  if (!ErrorMgr_protect(errmgr, [&] { spec = Hreltl_compile(env, Hreltl_parsed_tree()); }))
    return nullptr;
  // The type check needs the compiled specification, so it comes last, and a specification handed
  // back to a command has passed it.
  TypeCheckerHreltl_ptr checker = TypeCheckerHreltl_create(spec);
  const bool typed = TypeCheckerHreltl_check_hreltl(checker);
  TypeCheckerHreltl_destroy(checker);
  if (!typed) {
    // The caller's SpecHolder receives the specification by the return, so on this way out it has
    // no owner yet and must be destroyed by hand.
    Hreltl_destroy(spec);
    return nullptr;
  }
  return spec;
}

// Shared by the two commands that use parse_common; fundep adds the lines for -e and -c, which the
// other command does not accept.
int UsageGenconHreltlspec(TamrixEnv_ptr env, const char *name, bool fundep)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: %s [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1]\n", name);
  StreamMgr_print_error(s, "   -h Prints the command usage\n");
  StreamMgr_print_error(s, "   -i <file> input file\n");
  StreamMgr_print_error(s, "   -o <file> output file\n");
  StreamMgr_print_error(s, "   -k <int> bound on length of path\n");
  StreamMgr_print_error(s, "   -1 look only for a path of given length\n");
  if (fundep) {
    StreamMgr_print_error(s, "   -e <event> event variable(s)\n");
    StreamMgr_print_error(s, "   -c <control> control variable(s)\n");
  }
  return 1;
}

// The options of gencon_hreltlspec and fundep_hreltlspec; 0 when they are
// good, else 1 after the message.
int parse_common(TamrixEnv_ptr env, int argc, char **argv, bool fundep, Files &files, int &bound,
                 bool &exact, const char *&events, const char *&controls)
{
  const char *name = fundep ? "fundep_hreltlspec" : "gencon_hreltlspec";
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  // The option scanner keeps its position in globals such as util_optind, so it has to be reset
  // before the arguments of a new command are scanned.
  util_getopt_reset();
  int c;
  // The option string depends on the command: without fundep, -e and -c are not in it and end in
  // the usage message instead of their cases.
  while ((c = util_getopt(argc, argv, fundep ? "hi:o:k:1e:c:v:" : "hi:o:k:1v:")) != EOF) {
    switch (c) {
      case 'i':
        // A stream that is already set means a repeated option. Opening again would lose the first
        // stream without closing it, so the repetition is refused.
        if (files.in != nullptr) return UsageGenconHreltlspec(env, name, fundep);
        files.in = std::fopen(util_optarg, "r");
        if (files.in == nullptr) return open_failed(env, util_optarg, "open input failed");
        break;
      case 'o':
        if (files.out != nullptr) return UsageGenconHreltlspec(env, name, fundep);
        files.out = std::fopen(util_optarg, "w");
        if (files.out == nullptr) return open_failed(env, util_optarg, "open output failed");
        break;
      case 'k':
        if (util_str2int(util_optarg, &bound) != 0) {
          ErrorMgr_error_invalid_number(errmgr, util_optarg);
          return 1;
        }
        break;
      case '1': exact = true; break;
      case 'e':
        if (events != nullptr) return UsageGenconHreltlspec(env, name, fundep);
        events = util_optarg;
        break;
      case 'c':
        if (controls != nullptr) return UsageGenconHreltlspec(env, name, fundep);
        controls = util_optarg;
        break;
      default: return UsageGenconHreltlspec(env, name, fundep);
    }
  }
  // Words left over after the options are an error; none of these commands takes a plain argument.
  if (util_optind != argc) return UsageGenconHreltlspec(env, name, fundep);
  // The range is tested after the loop, on the final value: "-k 0 -k 5" passes with 5, while "-k
  // 0" alone prints the message with 0.
  if (bound < 1) {
    StreamMgr_print_error(streams_of(env), "The <int> in -k <int>  should be greater than 0: %d\n",
                          bound);
    return 1;
  }
  return 0;
}

// The discretised form of the specification as SMV (for check_hreltlspec
// after the event clocks are in); 0, or 1 after the message.
int write_smv(TamrixEnv_ptr env, Hreltl_ptr spec, Files &files, bool event_clocks)
{
  StreamMgr_ptr s = streams_of(env);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  // Both rewrites change the specification in place, so afterwards it holds the discrete form.
  // Event clock operators go first, while the specification is still in its hybrid form. If an
  // error stops either, files.out stays set and the destructor of Files closes it.
  if (!ErrorMgr_protect(errmgr, [&] {
        if (event_clocks) hreltl_rewrite_event_clock_operators(spec, true);
        hreltlDiscretize(spec);
      }))
    return 1;
  Hreltl_print(spec, files.out);
  // Output is buffered, so a full disk may show up as late as the flush or the close; both results
  // count, as does an error flag left by the printing.
  const bool failed = std::fflush(files.out) != 0 || std::ferror(files.out) != 0;
  const bool closed = std::fclose(files.out) == 0;
  // fclose ends the stream even when it reports failure, so the field is cleared before the result
  // is examined.
  files.out = nullptr;
  if (failed || !closed) {
    StreamMgr_print_error(s, "Error writing the output file.\n");
    return 1;
  }
  return 0;
}

}  // namespace

int Hreltl_Cmd_gencon_hreltlspec(TamrixEnv_ptr env, int argc, char **argv)
{
  Files files;
  int bound = 10;
  bool exact = false;
  const char *events = nullptr, *controls = nullptr;
  if (parse_common(env, argc, argv, false, files, bound, exact, events, controls) != 0) return 1;
  SpecHolder holder;
  holder.spec = read_spec(env, files);
  if (holder.spec == nullptr) return 1;
  // The output stream, null without -o, receives the result table. It stays open in the callee and
  // is closed by files on return.
  return hreltl_check_gencon_sat(holder.spec, bound, exact, files.out) != 0 ? 1 : 0;
}

int Hreltl_Cmd_fundep_hreltlspec(TamrixEnv_ptr env, int argc, char **argv)
{
  Files files;
  int bound = 10;
  bool exact = false;
  const char *events = nullptr, *controls = nullptr;
  if (parse_common(env, argc, argv, true, files, bound, exact, events, controls) != 0) return 1;
  SpecHolder holder;
  holder.spec = read_spec(env, files);
  if (holder.spec == nullptr) return 1;
  // With -o the command writes the discretised specification and returns without running the
  // dependency check.
  if (files.out != nullptr) return write_smv(env, holder.spec, files, false);
  return hreltl_check_fundep(holder.spec, bound, exact, events, controls) != 0 ? 1 : 0;
}

// The option loop repeats that of parse_common but adds -a. All arguments, the algorithm name
// included, are validated before the input is read, so a mistyped name is reported without waiting
// for stdin.
int Hreltl_Cmd_check_hreltlspec(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = streams_of(env);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Files files;
  int bound = 10;
  bool exact = false;
  const char *alg_name = nullptr;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:o:k:1a:v:")) != EOF) {
    switch (c) {
      case 'i':
        if (files.in != nullptr) return UsageCheckHreltlspec(env);
        files.in = std::fopen(util_optarg, "r");
        if (files.in == nullptr) return open_failed(env, util_optarg, "open input failed");
        break;
      case 'o':
        if (files.out != nullptr) return UsageCheckHreltlspec(env);
        files.out = std::fopen(util_optarg, "w");
        if (files.out == nullptr) return open_failed(env, util_optarg, "open output failed");
        break;
      case 'k':
        if (util_str2int(util_optarg, &bound) != 0) {
          ErrorMgr_error_invalid_number(errmgr, util_optarg);
          return 1;
        }
        break;
      case '1': exact = true; break;
      case 'a': alg_name = util_optarg; break;
      default: return UsageCheckHreltlspec(env);
    }
  }
  if (util_optind != argc) return UsageCheckHreltlspec(env);
  if (bound < 1) {
    StreamMgr_print_error(s, "The <int> in -k <int>  should be greater than 0: %d\n", bound);
    return 1;
  }
  HreltlAlgorithm algorithm = HRELTL_ALG_AUTO;
  if (alg_name != nullptr) {
    static const struct { const char *name; HreltlAlgorithm alg; } kNames[] = {
        {"bmc", HRELTL_ALG_BMC}, {"fair_bmc", HRELTL_ALG_FAIR_BMC},
        {"fair_bdd", HRELTL_ALG_FAIR_BDD}, {"bdd", HRELTL_ALG_BDD}, {"ic3", HRELTL_ALG_IC3}};
    bool found = false;
    for (const auto &n : kNames)
      if (Utils_strcasecmp(n.name, alg_name) == 0) {
        algorithm = n.alg;
        found = true;
      }
    if (!found) {
      StreamMgr_print_error(s, "'%s' is an invalid algorithm name.\nValid names are 'bdd' , "
                               "'bmc', 'fair_bmc', 'fair_bdd', 'ic3'.\n", alg_name);
      return 1;
    }
  }
  SpecHolder holder;
  holder.spec = read_spec(env, files);
  if (holder.spec == nullptr) return 1;
  if (files.out != nullptr) return write_smv(env, holder.spec, files, true);
  // The satisfiability check has no parameter for the bound; it is passed through the shared
  // options, so it must be set before the call.
  set_bmc_pb_length(opts, bound);
  if (hreltl_check_satisfiability(env, holder.spec, exact, false, algorithm, nullptr, false) != 0)
    return 1;
  Hreltl_print_result(holder.spec);
  return 0;
}

void Hreltl_Cmd_init(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "check_hreltlspec", Hreltl_Cmd_check_hreltlspec, 0, false);
  Cmd_CommandAdd(env, "gencon_hreltlspec", Hreltl_Cmd_gencon_hreltlspec, 0, false);
  Cmd_CommandAdd(env, "fundep_hreltlspec", Hreltl_Cmd_fundep_hreltlspec, 0, false);
}

// Removal follows the order of registration and stops at the first failure. A command added in
// Hreltl_Cmd_init needs its counterpart here.
bool Hreltl_Cmd_quit(TamrixEnv_ptr env)
{
  bool ok = Cmd_CommandRemove(env, "check_hreltlspec");
  if (ok) ok = Cmd_CommandRemove(env, "gencon_hreltlspec");
  if (ok) ok = Cmd_CommandRemove(env, "fundep_hreltlspec");
  return ok;
}
