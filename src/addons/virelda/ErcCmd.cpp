// The commands check_ercspec and check_urlospec.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "addons/virelda/erc.h"
#include "addons/virelda/omwtc/omwtc.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/PropDb.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }

// Gives back 1, the failure code of a command, so that an option branch can print the usage and
// leave in a single return. The option -h takes this way too, through the default case of the
// switch.
int usage_lines(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: check_ercspec [-h] [ -n number | -p \"erc-expr\" ]\n");
  StreamMgr_print_error(s, "   -h \t\t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -n number\t\tChecks the ERCSPEC with the given index number.\n");
  StreamMgr_print_error(s, "   -p psl-expr\t\tChecks the given ERCSPEC.\n");
  return 1;
}

int UsageCheckErcspec(TamrixEnv_ptr env) { return usage_lines(env); }
int UsageCheckUrlospec(TamrixEnv_ptr env) { return usage_lines(env); }

// Owns the file named with -i and closes it on whichever return the command takes. f stays null
// without -i; stdin is never stored here, so it is not closed.
struct InFile {
  FILE *f = nullptr;
  ~InFile()
  {
    if (f != nullptr) std::fclose(f);
  }
};

int open_input(TamrixEnv_ptr env, InFile &in, const char *name)
{
  in.f = std::fopen(name, "r");
  if (in.f != nullptr) return 0;
  StreamMgr_print_error(streams_of(env), "open input failed: %s: %s\n", name, std::strerror(errno));
  return 1;
}

// Returns 0 only when the satisfiability check ran. A formula outside the fragment yields 1,
// although its message goes to the output stream and not to the error stream.
int Virelda_Cmd_check_ercspec(TamrixEnv_ptr env, int argc, char **argv)
{
  InFile in;
  const char *number = nullptr;
  const char *text = nullptr;
  int preprocess = 0;
  // Counts -i, -n and -p together, as one call takes one formula. With "-i a -n 2" the first
  // option raises it from 0 to 1, and the second finds 1 and ends in the usage; the destructor of
  // in then closes the file.
  int sources = 0;
  // The option scanner keeps its position between calls, so without the reset the scan could begin
  // where the previous command left off.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:n:op:v:")) != EOF) {
    switch (c) {
      case 'i':
        if (sources++ > 0) return UsageCheckErcspec(env);
        if (open_input(env, in, util_optarg) != 0) return 1;
        break;
      case 'n':
        if (sources++ > 0) return UsageCheckErcspec(env);
        number = util_optarg;
        break;
      case 'p':
        if (sources++ > 0) return UsageCheckErcspec(env);
        text = util_optarg;
        break;
      case 'o': preprocess = 1; break;
      case 'v': break;
      default: return UsageCheckErcspec(env);
    }
  }
  // Words left over after the options are refused, not ignored.
  if (util_optind != argc) return UsageCheckErcspec(env);
  if (number != nullptr || text != nullptr) {
    // Formulas kept in the property database cannot be checked as ERC yet.
    StreamMgr_print_error(streams_of(env),
                          "check_ercspec: -n and -p are not supported; give the formula with -i or on the standard input\n");
    return 1;
  }
  node_ptr formula = nullptr;
  // Without -i the formula comes from the standard input. The reader has already reported a syntax
  // error, so the command leaves without a message of its own.
  if (Erc_parse_file(env, in.f != nullptr ? in.f : stdin, &formula) != 0 || formula == nullptr) return 1;
  Erc_ptr erc = Erc_create();
  Erc_set_formula(erc, formula);
  Erc_set_preprocess(erc, preprocess);
  int result = 1;
  if (!Erc_check_syntax(env, erc))
    StreamMgr_print_output(streams_of(env), "The formula is not in erc.\n");
  else
  {
    int sat = 0;
    // sat has a meaning only when the call returns 0; after a failure neither verdict is printed.
    result = Erc_check_satisfiability(env, erc, &sat);
    if (result == 0)
      StreamMgr_print_output(streams_of(env), sat ? "The formula is satisfiable!!\n" : "The formula is unsatisfiable!!\n");
  }
  Erc_destroy(erc);
  return result;
}

// Works like check_ercspec, but here -p is a real source: its text goes to the string reader. Both
// commands share one reader, and only the syntax check after it tells the fragments apart.
int Virelda_Cmd_check_urlospec(TamrixEnv_ptr env, int argc, char **argv)
{
  InFile in;
  const char *text = nullptr;
  int sources = 0;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:op:v:")) != EOF) {
    switch (c) {
      case 'i':
        if (sources++ > 0) return UsageCheckUrlospec(env);
        if (open_input(env, in, util_optarg) != 0) return 1;
        break;
      case 'p':
        if (sources++ > 0) return UsageCheckUrlospec(env);
        text = util_optarg;
        break;
      case 'v': break;
      default: return UsageCheckUrlospec(env);
    }
  }
  if (util_optind != argc) return UsageCheckUrlospec(env);
  node_ptr formula = nullptr;
  const int rc = text != nullptr ? Erc_parse_string(env, text, &formula)
                                 : Erc_parse_file(env, in.f != nullptr ? in.f : stdin, &formula);
  if (rc != 0 || formula == nullptr) return 1;
  Urlo_ptr urlo = Urlo_create();
  Urlo_set_formula(urlo, formula);
  StreamMgr_ptr s = streams_of(env);
  // Stays 1 unless the check ran to its end, so a missing translation, a failed check and a
  // formula outside the fragment all count as failure.
  int result = 1;
  int sat = 0;
  if (!Urlo_check_syntax(urlo)) {
    StreamMgr_print_output(s, "The formula is not in urlo.\n");
  } else {
    // Three outcomes: -1 for no translation into ERC, 0 for a verdict in sat, and 1 for a failure
    // that was reported further down, for which nothing is added here.
    const int r = Urlo_check_satisfiability(env, urlo, &sat);
    if (r == -1) {
      StreamMgr_print_error(s, "check_urlospec: the formula has no translation into ERC; its satisfiability is not decided\n");
    } else if (r == 0) {
      StreamMgr_print_output(s, sat ? "The formula is satisfiable!!\n" : "The formula is unsatisfiable!!\n");
      result = 0;
    }
  }
  Urlo_destroy(urlo);
  return result;
}

}  // namespace

void Erc_Cmd_init(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "check_ercspec", Virelda_Cmd_check_ercspec, 0, false);
  Cmd_CommandAdd(env, "check_urlospec", Virelda_Cmd_check_urlospec, 0, false);
  Cmd_CommandAdd(env, "check_omwtcspec", Virelda_Cmd_check_omwtcspec, 0, false);
}

void Erc_Cmd_quit(TamrixEnv_ptr env)
{
  // In the order of registration, stopping at the first one missing.
  if (Cmd_CommandRemove(env, "check_ercspec") && Cmd_CommandRemove(env, "check_urlospec"))
    (void)Cmd_CommandRemove(env, "check_omwtcspec");
}
