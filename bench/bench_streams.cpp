// Cost of printing through an output stream (format walk, indentation,
// one library call per conversion) against one fprintf of the same message.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "core/utils/OStream.h"

namespace {

FILE *sink()
{
  static FILE *devnull = std::fopen("/dev/null", "w");
  return devnull;
}

void BM_fprintf(benchmark::State &state)
{
  FILE *f = sink();
  for (auto _ : state) {
    std::fprintf(f, "step %d: %s took %5.2f s\n  done\n", 42, "reachability", 1.25);
  }
}
BENCHMARK(BM_fprintf);

void BM_ostream_split_newline(benchmark::State &state)
{
  OStream_ptr s = OStream_create(sink());
  OStream_set_indent_size(s, (int)state.range(0));
  for (auto _ : state) {
    OStream_printf(s, "step %d: %s took %5.2f s\n  done\n", 42, "reachability", 1.25);
  }
  OStream_destroy_safe(s);
}
BENCHMARK(BM_ostream_split_newline)->Arg(0)->Arg(4);

void BM_ostream_line_mode(benchmark::State &state)
{
  OStream_ptr s = OStream_create(sink());
  OStream_set_split_newline(s, false);
  OStream_set_indent_size(s, 2);
  for (auto _ : state) {
    OStream_printf(s, "step %d: %s took %5.2f s\n  done\n", 42, "reachability", 1.25);
  }
  OStream_destroy_safe(s);
}
BENCHMARK(BM_ostream_line_mode);

}  // namespace

BENCHMARK_MAIN();
