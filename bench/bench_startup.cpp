// Start-up cost of the program: the core packages of an environment with
// the framework's command-line options, the usage listing of "-h", and the
// shutdown, as main runs them (output to /dev/null).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "addons/addons.h"
#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/utils/StreamMgr.h"
#include "shell/cinit/cinitCmd.h"

namespace {

const TamrixCoreInitQuitPair kPairs[] = {
    {CInit_init_cmd, CInit_quit_cmd},
    {AddonsCore_Init, AddonsCore_Quit},
    {Addons_Init, Addons_Quit},
    {Addons_init_cmd, Addons_quit_cmd},
    {Tool_cmd_init_cmd, Tool_cmd_quit_cmd},
};

void identity()
{
  TamrixCore_init_data();
  TamrixCore_set_tool_name("qorvy");
  TamrixCore_set_tool_version("1.0.devel");
  TamrixCore_set_banner_print_fun(CInit_BannerPrintLibrary);
  TamrixCore_set_batch_fun(nullptr);
}

// The whole of "qorvy -h" but the process itself.
void BM_HelpRun(benchmark::State &state)
{
  FILE *null_file = std::fopen("/dev/null", "w");
  const char *argv[] = {"qorvy", "-h"};
  for (auto _ : state) {
    identity();
    TamrixEnv_ptr env = TamrixEnv_create();
    TamrixCore_init(env, kPairs, 5);
    TamrixCore_init_cmd_options(env);
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, null_file);
    int status = 0;
    if (TamrixCore_main(env, 2, argv, &status)) {
      StreamMgr_reset_error_stream(streams);
      TamrixCore_quit(env);
    }
    TamrixEnv_destroy(env);
    if (status != 2) state.SkipWithError("usage run did not end with status 2");
  }
  std::fclose(null_file);
}
BENCHMARK(BM_HelpRun)->Unit(benchmark::kMicrosecond);

// Start-up and shutdown alone, without the command line.
void BM_InitQuit(benchmark::State &state)
{
  for (auto _ : state) {
    identity();
    TamrixEnv_ptr env = TamrixEnv_create();
    TamrixCore_init(env, kPairs, 5);
    TamrixCore_quit(env);
    TamrixEnv_destroy(env);
  }
}
BENCHMARK(BM_InitQuit)->Unit(benchmark::kMicrosecond);

// One command line through splitting, variables and dispatch.
int nop(TamrixEnv_ptr, int, char **) { return 0; }

void BM_CommandExecute(benchmark::State &state)
{
  identity();
  TamrixEnv_ptr env = TamrixEnv_create();
  TamrixCore_init(env, kPairs, 5);
  Cmd_CommandAdd(env, "nop", nop, 0, true);
  for (auto _ : state) {
    const int r = Cmd_CommandExecute(env, "nop a \"b c\" $verbose_level; nop d # e");
    if (r != 0) state.SkipWithError("command failed");
  }
  TamrixCore_quit(env);
  TamrixEnv_destroy(env);
}
BENCHMARK(BM_CommandExecute)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
