// The trace commands: switch parsing, the trace slice of show_traces and
// the output redirection, over the trace manager's printing and listing.
#include "shell/trace/traceCmd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/exec/BaseTraceExecutor.h"
#include "core/trace/loaders/TraceLoader.h"
#include "core/trace/loaders/TraceXmlLoader.h"
#include "core/trace/trace.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

// Both lookups return objects borrowed from the environment, which are not to be destroyed here.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
TraceMgr_ptr mgr_of(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }

int UsageShowTraces(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: show_traces [-h] [-v] [-t] [-A] [-m | -o file] [-a | trace_number[.from_state[:[to_state]]] [-p plugin] \n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -v \t\tVerbosely prints traces content (unchanged vars also).\n");
  StreamMgr_print_error(s, "  -a \t\tPrints all the currently stored traces.\n");
  StreamMgr_print_error(s, "  -t \t\tPrints only the total number of currently stored traces.\n");
  StreamMgr_print_error(s, "  -A \t\tPrints the trace in anonimized form.\n");
  StreamMgr_print_error(s, "  -d \t\tDisables the printing of DEFINEs .\n");
  StreamMgr_print_error(s, "  -m \t\tPipes output through the program specified by the \"PAGER\"\n");
  StreamMgr_print_error(s, "     \t\tenvironment variable if defined, else through the UNIX command \"more\".\n");
  StreamMgr_print_error(s, "  -p plugin\tUses the specified trace plugin to explain the trace.\n");
  StreamMgr_print_error(s, "  -o file\tWrites the generated output to \"file\".\n");
  StreamMgr_print_error(s, "  trace_number\tThe number of the trace to be printed.\n");
  StreamMgr_print_error(s, "  from_state\tLeft end of the trace slice to be printed.\n");
  StreamMgr_print_error(s, "  to_state\tRight end of the trace slice to printed.\n  \t\t(if omitted, last step is assumed by default.)\n");
  StreamMgr_print_error(s, "You can control the behavior of this command even through the variables:\ntraces_regex, traces_show_defines, traces_show_defines_with_next, traces_hiding_prefix\n");
  return 1;
}

int UsageShowPlugins(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: show_plugins [-h]  [-n  plugin_index | -a]\n");
  StreamMgr_print_error(s, "  -h                Prints the command usage.\n");
  StreamMgr_print_error(s, "  -a                Shows all registered plugins.\n");
  StreamMgr_print_error(s, "  -n plugin_index   Shows only the description of the specified plugin_index.\n");
  return 1;
}

// A whole decimal number within int.
bool whole_int(const char *text, int *out, const char **rest = nullptr)
{
  // strtol reports overflow only through errno and does not clear it on success, so a value left
  // by an earlier call would make a good number look bad.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Set on failure as well, so the caller can show the part that did not convert: for "12x" it
  // points at "x".
  if (rest != nullptr) *rest = end;
  // The first test rejects text without digits and the second rejects trailing characters. The int
  // bounds matter where long is wider: 3000000000 fits a 64-bit long without an error but not an
  // int. *out is left alone on failure.
  if (end == text || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// A decimal prefix within int (leading blanks skipped); *end after it.
bool int_prefix(const char *text, int *out, const char **end)
{
  errno = 0;
  char *e = nullptr;
  // Conversion stops at the first character that is not part of the number, so "2.3:5" gives 2
  // with *end at ".3:5". Judging what follows is left to the caller.
  const long v = std::strtol(text, &e, 10);
  *end = e;
  // *end has already been set, even when this fails, but *out keeps its old value. Callers rely on
  // that to tell "no digits" (*end equals text) from a bad tail.
  if (e == text || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

// Collects the switches into a TraceOpt, resolves the trace number and optional slice, redirects
// the output if asked, and then either prints the count or lets TraceMgr_show_traces do the
// printing. Once opt exists, each return goes through finish, which undoes what the command has
// set up.
int CommandShowTraces(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  TraceMgr_ptr mgr = mgr_of(env);
  int plugin = TraceMgr_get_default_plugin(mgr);
  bool all = false, count = false, use_more = false;
  char *file_name = nullptr;
  // Starts from the environment's settings; -A and -d then override single entries for this call
  // only.
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  // Captures by reference, so it frees the file name held at the time of the call, not the null
  // from the start. In "return finish(f())" the argument is evaluated first, so opt is still alive
  // while the traces are being printed. A new return path must use it too, or opt and the name
  // leak.
  auto finish = [&](int result) {
    StreamMgr_reset_indent_size(streams);
    TraceOpt_destroy(opt);
    std::free(file_name);
    return result;
  };

  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hvAatmp:o:d")) != -1) {
    switch (c) {
      case 'A': TraceOpt_set_obfuscate(opt, true); break;
      case 'd': TraceOpt_set_show_defines(opt, false); break;
      case 'a': all = true; break;
      case 't': count = true; break;
      case 'v':
        // -v is shorthand for plugin 1 and applies only while plugin 0 is selected. After "-p 2",
        // or with another default plugin, it just warns; a later -p still replaces its choice.
        if (plugin == 0)
          plugin = 1;
        else
          StreamMgr_print_error(streams, "Warning: -v option ignored.\n");
        break;
      case 'p': {
        int p = -1;
        // Plugins are numbered from 0, so with 4 of them registered "-p 3" is the last valid
        // choice and "-p 4" fails.
        if (!whole_int(util_optarg, &p) || p < 0 || p >= TraceMgr_get_plugin_size(mgr)) {
          StreamMgr_print_error(streams,
                                "Error: \"%s\" is not a valid trace plugin value for \"show_traces -p\" command line "
                                "option.\n",
                                util_optarg);
          return finish(UsageShowTraces(env));
        }
        plugin = p;
        break;
      }
      case 'm':
        // -m and -o exclude each other. Each case tests for the other one, so the conflict is
        // caught in either order.
        if (file_name != nullptr) return finish(UsageShowTraces(env));
        use_more = true;
        break;
      case 'o':
        if (use_more) return finish(UsageShowTraces(env));
        // Drops the copy from an earlier -o, so repeating the switch keeps the last name without a
        // leak. Freeing null on the first pass does nothing.
        std::free(file_name);
        file_name = util_strsav(util_optarg);
        break;
      default: return finish(UsageShowTraces(env));
    }
  }

  const int traces = TraceMgr_get_size(mgr);
  // Having nothing to show counts as success. This comes before the trace argument is read and
  // before any output is opened, so no file is created in that case.
  if (traces == 0) {
    StreamMgr_print_error(streams, "There are no traces currently available.\n");
    return finish(0);
  }

  // Without an argument the newest trace is shown, since traces are numbered from 1 up to their
  // count. A from and to of 0 mean that no slice was typed.
  int trace_no = traces, from = 0, to = 0;
  if (all) {
    if (util_optind < argc) return finish(UsageShowTraces(env));
  }
  else if (util_optind + 1 < argc) {
    // Switches end at the trace number: "-o file" after it would be
    // dropped without a word and the trace never written there.
    return finish(UsageShowTraces(env));
  }
  else if (util_optind < argc) {
    const char *arg = argv[util_optind];
    bool bad = false;
    const char *rest = nullptr;
    // Splits "trace.from:to" piece by piece. "2.3:5" gives trace 2, from 3 and to 5; "2.3:" gives
    // to -1; "2.3" leaves to at 0.
    if (!int_prefix(arg, &trace_no, &rest)) {
      StreamMgr_print_error(streams, "Error: \"%s\" is not a valid trace number (must be a positive  integer).\n",
                            arg);
      bad = true;
      // The failed conversion left trace_no at its default, a valid number. Setting it to 0 makes
      // the range check below fail, so the user also sees which numbers are accepted.
      trace_no = 0;
    }
    else if (*rest == '.') {
      const char *state = rest + 1;
      const char *after = nullptr;
      if (!int_prefix(state, &from, &after)) {
        StreamMgr_print_error(streams, "Error: \"%s\" is not a valid state number (must be an integer).\n", state);
        bad = true;
      }
      else if (*after == ':') {
        const char *end_text = after + 1;
        const char *tail = nullptr;
        if (*end_text == '\0') {
          // An open right end is passed on as -1, which keeps "2.3:" apart from "2.3", where to
          // remains 0.
          to = -1;
        }
        else if (!int_prefix(end_text, &to, &tail)) {
          StreamMgr_print_error(streams, "Error: \"%s\" is not a valid state number (must be an integer).\n",
                                end_text);
          bad = true;
        }
        else if (to == 0 && *tail == '\0') {
          to = -1;
        }
      }
    }
    // Runs before bad is looked at, so an input such as "9.x" with 3 traces gets both the state
    // message and the range message.
    if (trace_no < 1 || trace_no > traces) {
      StreamMgr_print_error(streams, "Invalid trace number (valid values are 1-%d).\n", traces);
      return finish(1);
    }
    if (bad) return finish(1);
  }

  // Closed when the command returns, after finish has let the options go
  // of the stream.
  UtilsCmdOutput out(env, file_name, use_more);
  if (out.redirected()) {
    if (out.open() != 0) return finish(1);
    // Only a redirected run changes the stream in opt; otherwise the one chosen by
    // TraceOpt_create_from_env stays in use.
    TraceOpt_set_output_stream(opt, out.stream());
  }

  // The count goes to the error stream, not to the stream that was opened for -m or -o.
  if (count) {
    if (traces == 1)
      StreamMgr_print_error(streams, "There is %d trace currently available.\n", traces);
    else
      StreamMgr_print_error(streams, "There are %d traces currently available.\n", traces);
    return finish(0);
  }
  // all is passed next to trace_no, which still holds the number of the last trace when -a was
  // given.
  return finish(TraceMgr_show_traces(mgr, plugin, all, trace_no, opt, traces, from, to));
}

int CommandShowPlugins(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  bool all = false;
  // -1 means that no index was chosen. It reaches TraceMgr_show_plugins unchanged when neither -a
  // nor -n is given.
  int index = -1;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:a")) != -1) {
    switch (c) {
      case 'a':
        if (index >= 0) return UsageShowPlugins(env);
        all = true;
        break;
      case 'n': {
        if (all) return UsageShowPlugins(env);
        const char *rest = nullptr;
        if (!whole_int(util_optarg, &index, &rest)) {
          // Shows the part that failed to convert: for "-n 12x" the message quotes "x", and for
          // "-n abc" the whole word.
          StreamMgr_print_error(streams, "Error: \"%s\" is not a valid value for\"-show_plugins\" command line option.\n",
                                rest != nullptr ? rest : util_optarg);
          return UsageShowPlugins(env);
        }
        break;
      }
      default: return UsageShowPlugins(env);
    }
  }
  if (util_optind != argc) return UsageShowPlugins(env);
  return TraceMgr_show_plugins(mgr_of(env), all, index);
}

namespace {

// Lists the executors registered for one kind of trace as part of the usage text. It asks the
// trace manager at each call, so the help shows what is registered at that moment.
void print_executors(TamrixEnv_ptr env, bool complete)
{
  StreamMgr_ptr s = streams_of(env);
  TraceMgr_ptr mgr = mgr_of(env);
  array_t *ids = complete ? TraceMgr_get_complete_trace_executor_ids(mgr) : TraceMgr_get_partial_trace_executor_ids(mgr);
  if (array_size(ids) == 0) {
    StreamMgr_print_error(s, "\t\t(no %s trace executors registered yet.)\n", complete ? "complete" : "partial");
  }
  else {
    StreamMgr_print_error(s, "\t\t(must be one of the following registered executors)\n");
    for (int k = 0; k < array_size(ids); ++k) {
      const char *name = array_fetch(const char *, ids, k);
      StreamMgr_print_error(s, "\t\t%s - %s\n", name,
                            complete ? TraceMgr_get_complete_trace_executor_desc(mgr, name)
                                     : TraceMgr_get_partial_trace_executor_desc(mgr, name));
    }
    StreamMgr_print_error(s, "\n");
  }
  // The id array was handed over to this function and is freed here, after the loop has read the
  // last name from it.
  array_free(ids);
}

int usage_execute(TamrixEnv_ptr env, bool complete)
{
  StreamMgr_ptr s = streams_of(env);
  if (complete)
    StreamMgr_print_error(s, "usage: execute_traces [-h] [-v] [-m | -o file] [-e engine] [-a | trace_number]\n");
  else
    StreamMgr_print_error(
        s, "usage: execute_partial_traces [-h] [-v] [-r] [-m | -o file] [-e engine] [-a | trace_number]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -v \t\tVerbosely prints execution steps.\n");
  StreamMgr_print_error(s, "  -a \t\tExecutes all the currently stored traces.\n");
  // This line mirrors the option strings in execute_command, where only the partial variant knows
  // -r; the two have to change together.
  if (!complete) StreamMgr_print_error(s, "  -r \t\tPerforms restart on complete states (deprecated).\n");
  StreamMgr_print_error(s, "  -m \t\tPipes output through the program specified by the \"PAGER\"\n"
                           "     \t\tenvironment variable if defined, else through the UNIX\n"
                           "     \t\tcommand \"more\".\n");
  StreamMgr_print_error(s, "  -o file\tWrites the generated output to \"file\". This option \n"
                           "     \t\tis incompatible with -m.\n");
  StreamMgr_print_error(s, "  -e executor\tSelects an executor to perform trace re-execution.\n");
  print_executors(env, complete);
  StreamMgr_print_error(s, "  trace_number\tThe number of the trace to be executed.\n");
  return 1;
}

// The body of execute_traces (complete) and execute_partial_traces.
int execute_command(TamrixEnv_ptr env, int argc, char **argv, bool complete)
{
  StreamMgr_ptr streams = streams_of(env);
  TraceMgr_ptr mgr = mgr_of(env);
  bool all = false, use_more = false, restart = false;
  int verbosity = 0;
  char *file_name = nullptr;
  char *engine = nullptr;
  // Freed on every way out, an error raised by the executor included.
  struct Held {
    // Holds the addresses of the two pointers, not their values, so the destructor frees whatever
    // they point to at the end, even after -o or -e has replaced them. Pointers that are still
    // null are harmless to free.
    char **a, **b;
    ~Held()
    {
      std::free(*a);
      std::free(*b);
    }
  } held{&file_name, &engine};
  // Passes the result through unchanged; the cleanup is done by held, so a plain return would
  // release the same memory.
  auto finish = [](int result) { return result; };

  util_getopt_reset();
  int c;
  // Without 'r' in its option string, execute_traces treats -r as unknown and prints the usage, so
  // restart can become true only for partial traces.
  while ((c = util_getopt(argc, argv, complete ? "hvamo:e:" : "hvarmo:e:")) != -1) {
    switch (c) {
      // Counted and not just set, so "-v -v" asks for verbosity 2.
      case 'v': ++verbosity; break;
      case 'a': all = true; break;
      case 'r':
        restart = true;
        break;
      case 'm':
        if (file_name != nullptr) return finish(usage_execute(env, complete));
        use_more = true;
        break;
      case 'o':
        if (use_more) return finish(usage_execute(env, complete));
        std::free(file_name);
        file_name = util_strsav(util_optarg);
        break;
      case 'e': {
        std::string name = util_optarg;
        if (restart) {
          // The restart variant is a separate executor whose name ends in "_r": "-r -e foo" looks
          // up "foo_r". The lookup happens as -e is read, so -r has to come before it.
          name += "_r";
          StreamMgr_print_error(streams, "Warning: Option -r is deprecated\n");
        }
        // Each kind of trace has its own set of executors, so a name known to one command may be
        // refused by the other.
        const bool known = complete ? TraceMgr_get_complete_trace_executor(mgr, name.c_str()) != nullptr
                                    : TraceMgr_get_partial_trace_executor(mgr, name.c_str()) != nullptr;
        if (!known) {
          StreamMgr_print_error(streams, "Error: \"%s\" is not a valid executor\n", name.c_str());
          return finish(usage_execute(env, complete));
        }
        std::free(engine);
        engine = util_strsav(name.c_str());
        break;
      }
      default: return finish(usage_execute(env, complete));
    }
  }
  // With -e the name has already been checked in the loop. Without it engine stays null, and this
  // only makes sure that a default executor exists before anything is opened.
  if (engine == nullptr) {
    const bool present = complete ? TraceMgr_get_default_complete_trace_executor(mgr) != nullptr
                                  : TraceMgr_get_default_partial_trace_executor(mgr) != nullptr;
    if (!present) {
      StreamMgr_print_error(streams,
                            "No valid executor found. Model must be built in order to perform trace re-execution.\n");
      return finish(1);
    }
  }
  // Declared after held, so it is destroyed first, while file_name is still allocated.
  UtilsCmdOutput output(env, file_name, use_more);
  FILE *out = nullptr;  // the executors' default: the output stream
  if (output.redirected()) {
    if (output.open() != 0) return finish(1);
    out = output.stream();
  }
  const int traces = TraceMgr_get_size(mgr);
  if (traces == 0) {
    StreamMgr_print_error(streams, "There are no traces currently available.\n");
    return finish(0);
  }
  int trace_no = traces;
  if (all) {
    if (util_optind < argc) return finish(usage_execute(env, complete));
    // Stands for all traces. It cannot clash with user input, because a typed number below 1 is
    // rejected further down. Without -a and without a number, the last trace is executed.
    trace_no = 0;
  }
  else if (util_optind < argc) {
    const char *text = argv[util_optind];
    const char *rest = nullptr;
    // Here the number has to be the whole argument, as a slice makes no sense for execution. For
    // "3x" the message quotes "x"; for "abc", where nothing converted, it quotes the full text.
    if (!int_prefix(text, &trace_no, &rest) || *rest != '\0') {
      StreamMgr_print_error(streams, "Error: \"%s\" is not a valid value (must be a positive integer).\n",
                            rest != nullptr && rest != text ? rest : text);
      return finish(1);
    }
    if (trace_no < 1 || trace_no > traces) {
      StreamMgr_print_error(streams, "Error: \"%d\" is not a valid trace number. Acceptable range is 1..%d.\n",
                            trace_no, traces);
      return finish(1);
    }
  }
  const int result = complete ? TracePkg_execute_traces(env, mgr, out, engine, verbosity, trace_no)
                              : TracePkg_execute_partial_traces(env, mgr, out, engine, verbosity, trace_no);
  return finish(result);
}

int usage_read_trace(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env),
                        "usage: read_trace [-u] [-s] (-h | file_name | -i file_name)\n"
                        "  -h \t Prints the command usage.\n"
                        "  -u \t Output a warning instead of an error for every undefined symbol.\n"
                        "  -s \t Output a warning instead of an error for every symbol placed in \n"
                        " \t inappropriate trace section.\n"
                        "  -i file_name  Option -i is deprecated.\n"
                        "  file-name     Trace is read from a given XML file.\n");
  return 1;
}

}  // namespace

// The two execute commands differ only in this flag, which selects the option string, the executor
// set, the usage text and the final call.
int CommandExecuteTraces(TamrixEnv_ptr env, int argc, char **argv) { return execute_command(env, argc, argv, true); }

int CommandExecutePartialTraces(TamrixEnv_ptr env, int argc, char **argv)
{
  return execute_command(env, argc, argv, false);
}

// Takes the file name either from -i or as the single remaining word, loads the trace, and
// registers it with the trace manager so that the other trace commands can find it by number.
int CommandReadTrace(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  // Both start strict; -u and -s each relax one of them, turning that kind of error into a warning
  // according to the usage text.
  bool halt_undef = true, halt_section = true;
  const char *file = nullptr;
  bool by_option = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "husi:")) != -1) {
    switch (c) {
      case 'u': halt_undef = false; break;
      case 's': halt_section = false; break;
      case 'i':
        StreamMgr_print_error(streams, "Warning: option -i is deprecated feature.\n");
        file = util_optarg;
        by_option = true;
        break;
      default: return usage_read_trace(env);
    }
  }
  if (by_option) {
    // With -i the name is already known, so another word would be a second file and is refused.
    if (util_optind < argc) {
      StreamMgr_print_error(streams, "Error: unknown option is provided to command : %s\n", argv[util_optind]);
      return 1;
    }
  }
  else {
    if (util_optind == argc) {
      StreamMgr_print_error(streams, "Error: Input XML file has to be provided.\n");
      return 1;
    }
    if (argc - util_optind > 1) {
      StreamMgr_print_error(streams, "Error: Only one input XML file can be specified.\n");
      return 1;
    }
    file = argv[util_optind];
  }
  // Covers both ways of giving the name, since an empty string can arrive through -i as well as
  // through the plain argument.
  if (file == nullptr || *file == '\0') {
    StreamMgr_print_error(streams, "Error: Input XML file name is empty.\n");
    return 1;
  }
  // Asks for the flattened model only, a lighter requirement than the full build that the
  // simulator's commands check for.
  if (Compile_check_if_flat_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0) return 1;
  // The sexp FSM is optional here: if the environment has none, null is passed on and the trace is
  // still read.
  SexpFsm_ptr fsm = TamrixEnv_has_value(env, ENV_SEXP_FSM) ? SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)) : nullptr;
  Trace_ptr trace = TracePkg_read_trace(env, fsm, file, halt_undef, halt_section);
  if (trace == nullptr) {
    StreamMgr_print_error(streams, "Unable to load trace from XML File \"%s\".\n", file);
    return 1;
  }
  const int index = TraceMgr_register_trace(mgr_of(env), trace);
  // The manager returns an index counted from 0, while show_traces and the execute commands expect
  // numbers from 1. The first trace registered gets index 0 and is reported as 1, which can be
  // typed as it stands.
  StreamMgr_print_error(streams, "Trace is stored at %d index \n", index + 1);
  return 0;
}

// Ties each command name to its handler. The two execute commands get separate handlers because a
// handler's signature has no room for the complete or partial choice.
void traceCmd_init(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "show_traces", CommandShowTraces, 0, true);
  Cmd_CommandAdd(env, "show_plugins", CommandShowPlugins, 0, true);
  Cmd_CommandAdd(env, "read_trace", CommandReadTrace, 0, true);
  Cmd_CommandAdd(env, "execute_traces", CommandExecuteTraces, 0, true);
  Cmd_CommandAdd(env, "execute_partial_traces", CommandExecutePartialTraces, 0, true);
}
