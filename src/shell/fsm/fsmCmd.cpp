// The shell front ends of the BDD machine: switches, the build-state check
// and the reports of the machine.
#include "shell/fsm/fsmCmd.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/fsm/compileReport.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

// Gives the shell its front ends to the BDD machine. A command reads its switches with
// util_getopt, passes through built_machine, and then hands the work to a BddFsm function. No
// command touches the machine before that check has succeeded. The stream manager, options, error
// manager and machine are all looked up in the environment, so the commands keep no state of their
// own apart from the shared scanner variables util_optind and util_optarg. Bdd_Init makes the
// commands known to the shell and Bdd_End takes them away.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

// The machine of the environment, or null after the build-state hint (the
// machine must really be built, also under cone of influence).
BddFsm_ptr built_machine(TamrixEnv_ptr env)
{
  // Zero from the check means the model is built; with any other result the value under
  // ENV_BDD_FSM is not fetched at all. Callers just return 1 on null, since the hint has already
  // gone to the error stream.
  if (Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams_of(env)), true) != 0) return nullptr;
  return BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
}

// The usage functions return 1 so that a command can end with "return usage_...". Asking for help
// with -h therefore gives the same status as a wrong switch.
int usage_check_fsm(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: check_fsm [-h] [-m | -o file]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -m \t\tPipes output through the program specified by\n");
  StreamMgr_print_error(s, "      \t\tthe \"PAGER\" environment variable if defined,\n");
  StreamMgr_print_error(s, "      \t\telse through the UNIX command \"more\".\n");
  StreamMgr_print_error(s, "   -o file\tWrites the generated output to \"file\".\n");
  return 1;
}

int usage_compute_reachable(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: compute_reachable [-h] [-k number] [-t time ]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -k \t\tLimit the forward search to number steps forward starting from the last "
                           "reached frontier.\n");
  StreamMgr_print_error(s, "   -t \t\tLimit the forward search to time seconds (The limit can be exceeded for "
                           "the duration of the last cycle).\n");
  return 1;
}

int usage_print_reachable_states(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: print_reachable_states [-h] [-v] [-d] [-f] [-o filename]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -v \t\tPrints the list of reachable states.\n");
  StreamMgr_print_error(s, "   -d \t\tPrints the list of reachable states with defines (Requires -v).\n");
  StreamMgr_print_error(s, "   -f \t\tPrints the formula representing the reachable states.\n");
  StreamMgr_print_error(s, "   -o filename\tPrints the result on the specified filename instead of on standard "
                           "output\n");
  return 1;
}

// Shared by print_fair_states and print_fair_transitions: command fills the usage line and what is
// the plural noun in the text of -v, "states" or "transitions".
int usage_fair(TamrixEnv_ptr env, const char *command, const char *what)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: %s [-h] [-v]\n", command);
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -v \t\tPrints the list of fair %s.\n", what);
  return 1;
}

int usage_dump_fsm(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: dump_fsm [-h] -o <fname> [-i][-I][-t][-F][-r][-e <expr>\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -o fname \tDumps to the specified file.\n");
  StreamMgr_print_error(s, "   -e expr \tDumps the specified expression.\n");
  StreamMgr_print_error(s, "   -i \t\tDumps the initial states.\n");
  StreamMgr_print_error(s, "   -I \t\tDumps the invariant states.\n");
  StreamMgr_print_error(s, "   -t \t\tDumps the transition relation.\n");
  StreamMgr_print_error(s, "   -F \t\tDumps the fair states.\n");
  StreamMgr_print_error(s, "   -r \t\tDumps the reachable states.\n");
  return 1;
}

// A positive integer switch argument read as "%d" does: leading blanks,
// a sign and digits, the rest ignored ("12abc" is 12); a value outside int
// is no valid integer. 0 after the message on failure.
int positive_argument(TamrixEnv_ptr env, const char *text, const char *what)
{
  StreamMgr_ptr s = streams_of(env);
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would make a good number look out of range.
  errno = 0;
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Text without digits, such as "abc", leaves end at text. "99999999999" fits a 64-bit long and
  // is caught by the INT_MAX comparison; where long has 32 bits the same text is caught by ERANGE.
  // Past this test the cast to int at the end loses nothing.
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    StreamMgr_print_error(s, "You must specify a valid integer number as %s!\n", what);
    return 0;
  }
  // Zero is refused along with negative numbers, which leaves 0 free as the failure result: "-5"
  // and "0" both print this message and return 0.
  if (value <= 0) {
    StreamMgr_print_error(s, "You must specify a positive number as %s!\n", what);
    return 0;
  }
  return static_cast<int>(value);
}

}  // namespace

int CommandCheckFsm(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = streams_of(env);
  std::string file_name;
  bool use_pager = false, has_file = false;
  // The scanner keeps its position in variables that outlive a command, so each command resets it
  // before its first util_getopt call; otherwise scanning would go on from where the last command
  // stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hmo:")) != EOF) {
    switch (c) {
      case 'm':
        // -m and -o exclude each other in either order: "-o f -m" is refused here and "-m -o f" in
        // the next case. Repeating -o is accepted, and the last name counts.
        if (has_file) return usage_check_fsm(env);
        use_pager = true;
        break;
      case 'o':
        if (use_pager) return usage_check_fsm(env);
        has_file = true;
        file_name = util_optarg;
        // Printed while the switches are still being read, before out.redirect(), so this line
        // goes to the usual output and not into the file.
        StreamMgr_print_output(s, "Output to file: %s\n", util_optarg);
        break;
      default: return usage_check_fsm(env);
    }
  }
  // The build state is tested before leftover arguments, so on an unbuilt model the hint appears
  // even if the command line also has a stray word.
  BddFsm_ptr fsm = built_machine(env);
  if (fsm == nullptr) return 1;
  if (argc != util_optind) return usage_check_fsm(env);
  UtilsCmdOutput out(env, has_file ? file_name.c_str() : nullptr, use_pager);
  // BddFsm_check_machine is given no stream, so the output as a whole has to be redirected before
  // it runs. dump_fsm works the other way and passes its stream to the dump.
  if (out.redirect() != 0) return 1;
  const bool done = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                     [&] { BddFsm_check_machine(fsm); });
  // Forward search is switched on once the check has run to its end. An error caught by
  // ErrorMgr_protect leaves the option as it was and makes the command return 1.
  if (done) set_forward_search(opts_of(env));
  return done ? 0 : 1;
}

int CommandComputeReachable(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = streams_of(env);
  // -1 stands for a switch that was not given and is passed on like that to
  // BddFsm_compute_reachable. It cannot clash with user input, because positive_argument returns
  // numbers above zero or 0 for failure.
  int k = -1, t = -1;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "t:k:h")) != EOF) {
    switch (c) {
      case 'k':
        if (k != -1) StreamMgr_print_error(s, "You cannot specify -k more than once!\n");
        k = positive_argument(env, util_optarg, "k");
        if (k == 0) return 1;
        break;
      case 't':
        if (t != -1) StreamMgr_print_error(s, "You cannot specify -t more than once!\n");
        t = positive_argument(env, util_optarg, "time");
        if (t == 0) return 1;
        break;
      default: return usage_compute_reachable(env);
    }
  }
  if (argc != util_optind) return usage_compute_reachable(env);
  BddFsm_ptr fsm = built_machine(env);
  if (fsm == nullptr) return 1;
  int diameter = 0;
  // The result tells whether the search is complete, and diameter is read accordingly: as the
  // diameter of the machine when it is, as the number of steps performed when it is not. With "-k
  // 3" the search may stop early, and that is no failure: both branches lead to status 0.
  if (BddFsm_compute_reachable(fsm, k, t, &diameter)) {
    StreamMgr_print_error(s, "The computation of reachable states has been completed.\n");
    StreamMgr_print_error(s, "The diameter of the FSM is %d.\n", diameter);
  }
  else {
    StreamMgr_print_error(s, "The computation of reachable states has not been completed yet.\n");
    StreamMgr_print_error(s, "The number of performed steps is %d.\n", diameter);
  }
  return 0;
}

int CommandPrintReachableStates(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = streams_of(env);
  bool verbose = false, defines = false, formula = false;
  std::string file_name;
  bool has_file = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hfvdo:")) != EOF) {
    switch (c) {
      case 'v': verbose = true; break;
      case 'f': formula = true; break;
      case 'd': defines = true; break;
      case 'o':
        if (has_file) return usage_print_reachable_states(env);
        has_file = true;
        file_name = util_optarg;
        break;
      default: return usage_print_reachable_states(env);
    }
  }
  // The combinations are judged after the loop, so the order of the switches does not matter. "-v
  // -d -f" stops at this first test and prints the usage without either of the special messages
  // below.
  if (verbose && formula) return usage_print_reachable_states(env);
  if (defines && formula) {
    StreamMgr_print_error(s, "-f and -d are non combinable!\n");
    return usage_print_reachable_states(env);
  }
  if (defines && !verbose) {
    StreamMgr_print_error(s, "-d requires -v option!\n");
    return usage_print_reachable_states(env);
  }
  // Used as a check alone: the machine is not kept, and the print function below gets nullptr in
  // its place together with the environment.
  if (built_machine(env) == nullptr) return 1;

  UtilsCmdOutput file(env, has_file ? file_name.c_str() : nullptr);
  if (has_file && file.open("Unable to open specified file.\n") != 0) return 1;
  // Without -o the report goes to the shell's own output stream. The stream of the file is asked
  // for after open has succeeded, so the two steps must stay in this order.
  OStream_ptr out = has_file ? file.ostream() : StreamMgr_get_output_ostream(s);
  // Starts as failure. The block overwrites it when the print function returns; if an error cuts
  // the block short, done is false and the command returns 1.
  int result = 1;
  const bool done = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    result = BddFsm_print_reachable_states(nullptr, env, out, verbose, defines, formula);
  });
  return done ? result : 1;
}

int CommandPrintFairStates(TamrixEnv_ptr env, int argc, char **argv)
{
  bool verbose = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hv")) != EOF) {
    switch (c) {
      case 'v': verbose = true; break;
      default: return usage_fair(env, "print_fair_states", "states");
    }
  }
  BddFsm_ptr fsm = built_machine(env);
  if (fsm == nullptr) return 1;
  // The status of the print function becomes that of the command; verbose asks for the list of
  // states as well.
  return BddFsm_print_fair_states(fsm, env, verbose);
}

int CommandPrintFairTransitions(TamrixEnv_ptr env, int argc, char **argv)
{
  bool verbose = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hv")) != EOF) {
    switch (c) {
      case 'v': verbose = true; break;
      default: return usage_fair(env, "print_fair_transitions", "transitions");
    }
  }
  BddFsm_ptr fsm = built_machine(env);
  if (fsm == nullptr) return 1;
  return BddFsm_print_fair_transitions(fsm, env, verbose);
}

// Dumps the chosen parts of the machine and, with -e, an expression. The tests run from cheap to
// costly: switches, build state, presence of -o, at least one part to dump, then the expression.
// The file is opened after all of them have passed.
int CommandDumpFsm(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = streams_of(env);
  bool init = false, invar = false, trans = false, fair = false, reachable = false;
  std::string file_name, expr_text;
  bool has_file = false, has_expr = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:e:iItFr")) != EOF) {
    switch (c) {
      case 'h': return usage_dump_fsm(env);
      case 'o':
        // A later -o or -e replaces an earlier one. The flags has_file and has_expr record that
        // the switch was given, so an empty argument still counts as present.
        file_name = util_optarg;
        has_file = true;
        break;
      case 'e':
        expr_text = util_optarg;
        has_expr = true;
        break;
      case 'i': init = true; break;
      case 'I': invar = true; break;
      case 't': trans = true; break;
      case 'F': fair = true; break;
      case 'r': reachable = true; break;
      // An unknown switch ends the command with 1 and without the usage text, which is printed for
      // -h.
      default: return 1;
    }
  }
  if (built_machine(env) == nullptr) return 1;
  if (!has_file) {
    StreamMgr_print_error(s, "Output file must be specified\n");
    return 1;
  }
  if (!(has_expr || init || invar || trans || fair || reachable)) {
    StreamMgr_print_error(s, "At least one option in 'eiItFr' must be specified.\n");
    return 1;
  }
  // The expression is parsed and typed before the file is opened, so a
  // bad expression leaves an existing file as it was.
  node_ptr expr = nullptr;
  // Without -e there is nothing to check, so this starts true and the block below returns at once
  // with expr still null. With -e it starts false and turns true on the last line of the block, so
  // each early return there means a refused expression.
  bool expr_ok = !has_expr;
  const bool checked = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    if (!has_expr) return;
    node_ptr parsed = nullptr;
    // A text that does not parse leaves the block normally, so checked is true while expr_ok stays
    // false; that is why both are tested afterwards.
    if (Parser_ReadNextExprFromString(env, expr_text.c_str(), &parsed) != 0 || parsed == nullptr) return;
    SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    // The parser's result has an outer node around the expression, which car removes. Flattening
    // comes before typing because the type is asked for the flattened form, the same node that is
    // later dumped.
    expr = Compile_FlattenSexp(st, car(parsed), nullptr);
    SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, nullptr);
    if (SymbType_is_error(type)) {
      StreamMgr_print_error(s, "Type of expression is not correct.\n");
      return;
    }
    // These types are well formed but are refused for a dump, so they get a message of their own,
    // apart from the type error above.
    if (SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_string(type) ||
        SymbType_is_statement(type)) {
      StreamMgr_print_error(s, "Type of expression is not supported.\n");
      return;
    }
    expr_ok = true;
  });
  if (!checked || !expr_ok) return 1;
  UtilsCmdOutput out(env, file_name.c_str());
  if (out.open("Problems opening output file '%s'.\n") != 0) return 1;
  int result = 1;
  const bool done = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    // Receives the flattened expression together with the text the user typed; without -e both are
    // null. As in print_reachable_states, the machine argument is nullptr.
    result = BddFsm_dump_fsm(nullptr, env, expr, has_expr ? expr_text.c_str() : nullptr, init, invar, trans, fair,
                             reachable, out.stream());
  });
  return done ? result : 1;
}

// print_fsm_stats belongs to the compiler's commands; it is registered here
// only while they do not register it.
void Bdd_Init(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "check_fsm", CommandCheckFsm, 0, false);
  Cmd_CommandAdd(env, "print_reachable_states", CommandPrintReachableStates, 0, false);
  Cmd_CommandAdd(env, "compute_reachable", CommandComputeReachable, 0, false);
  Cmd_CommandAdd(env, "print_fair_states", CommandPrintFairStates, 0, false);
  Cmd_CommandAdd(env, "print_fair_transitions", CommandPrintFairTransitions, 0, false);
  Cmd_CommandAdd(env, "dump_fsm", CommandDumpFsm, 0, false);
}

void Bdd_End(TamrixEnv_ptr env)
{
  // The names must match those in Bdd_Init, in the same order. Since the loop stops at the first
  // name that cannot be removed, a command registered there but placed wrongly here could leave
  // the ones after it in the shell.
  for (const char *name : {"check_fsm", "print_reachable_states", "compute_reachable", "print_fair_states",
                           "print_fair_transitions", "dump_fsm"}) {
    if (!Cmd_CommandRemove(env, name)) break;
  }
}
