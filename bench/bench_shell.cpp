// Shell throughput: sourcing scripts of many short lines and of very long
// lines, and history substitution over a long history.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"
#include "core/compile/compile.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "shell/cmd/cmdCmd.h"
#include "shell/cmd/optCmd.h"

namespace {

// Times the shell on generated scripts and on a prepared history, each benchmark with a Shell of
// its own that sets up the environment and registers the command t. The counter here links the two
// sides: t adds its word count, and the sourcing benchmarks reset it before each run and compare
// it afterwards, so dropped or split words fail the benchmark instead of making it look fast.
long words_seen = 0;

int count_words(TamrixEnv_ptr, int argc, char **)
{
  // argc includes the command name, so "t a b c" adds 4.
  words_seen += argc;
  return 0;
}

// The destructor takes the packages down in the reverse order of their set-up, with the
// environment created first and destroyed last. cmps is not a member, so two Shells must not be
// alive at once.
struct Shell {
  Shell()
  {
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    Cmd_Init(env);
    cmps = cmp_struct_init();
    Cmd_init_cmd(env);
    Opt_Cmd_init(env);
    Cmd_CommandAdd(env, "t", count_words, 0, true);
  }
  ~Shell()
  {
    Cmd_quit_cmd(env);
    cmp_struct_quit(cmps);
    cmps = nullptr;
    Cmd_End(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }
  TamrixEnv_ptr env;
};

std::string write_script(const std::string &text)
{
  // mkstemp replaces the X's in place, so this has to be a writable array. The caller removes the
  // file.
  char name[] = "/tmp/qorvy-bench-shell-XXXXXX";
  const int fd = mkstemp(name);
  FILE *f = fdopen(fd, "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return name;
}

void BM_SourceShortLines(benchmark::State &state)
{
  Shell shell;
  std::string text;
  // Each line holds two commands of 4 and 2 words, hence the 6 per line checked below: 1000 lines
  // must give 6000.
  for (long i = 0; i < state.range(0); ++i) text += "t a b c; t d\n";
  const std::string path = write_script(text);
  const std::string line = "source " + path;
  for (auto _ : state) {
    words_seen = 0;
    if (Cmd_CommandExecute(shell.env, line.c_str()) != 0) state.SkipWithError("source failed");
    if (words_seen != 6 * state.range(0)) state.SkipWithError("wrong number of words");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_SourceShortLines)->Arg(1000)->Arg(20000);

void BM_SourceLongLine(benchmark::State &state)
{
  Shell shell;
  const std::string path = write_script("t " + std::string(state.range(0), 'x') + "\n");
  const std::string line = "source " + path;
  for (auto _ : state) {
    words_seen = 0;
    // Exactly two words, t and the run of x's, show that the line was neither cut nor split, even
    // at 4 MiB.
    if (Cmd_CommandExecute(shell.env, line.c_str()) != 0 || words_seen != 2)
      state.SkipWithError("the long line was not one command");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_SourceLongLine)->Arg(1 << 16)->Arg(1 << 22);

void BM_HistorySubstitution(benchmark::State &state)
{
  Shell shell;
  array_insert_last(char *, cmd_history(shell.env), util_strsav("zz first"));
  for (long i = 0; i < state.range(0); ++i) {
    const std::string event = "check_property -n " + std::to_string(i) + " -o out.txt";
    // None of these events starts with "zz", so the search cannot stop early.
    array_insert_last(char *, cmd_history(shell.env), util_strsav(event.c_str()));
  }
  // "%zz" walks back to the first event, the worst case of a prefix search.
  array_insert_last(char *, cmd_history(shell.env), util_strsav("t last"));
  for (auto _ : state) {
    // Reset in each iteration, so that a 1 left by an earlier substitution cannot hide a failure.
    int changed = 0;
    const char *r = CmdHistorySubstitution(shell.env, "t %$ %:1 %-2 %zz", &changed);
    if (r == nullptr || changed != 1) state.SkipWithError("substitution failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_HistorySubstitution)->Arg(10)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
