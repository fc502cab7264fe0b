// pelkor-portfolio --belvane -c single|live: reads a binary AIGER model on
// standard input to its end, then runs several engines of the AIG library
// side by side, one child process each. Standard error carries
// "u<bound> <engine>" as bounds grow and ". <engine>" for the first answer;
// only then the result code (0 proved, 1 violated, 2 undecided) and, for
// 1, the witness go to standard output. The other engines are stopped.
// Exit 0 after an answer, 3 when no engine gave one.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/pelkor.h"
#include "portfolio/runner.h"

namespace {

using Options = std::vector<std::pair<const char *, const char *>>;

portfolio::Channel *g_channel = nullptr;
const char *g_engine = "";

void report_bound(int32_t bound, void *) { g_channel->bound(bound, g_engine); }

// In the child: proves and answers with the code and, for 1, the witness
// as one line of numbers.
void run_engine(portfolio::Channel &ch, const char *name, const char *algo, const Options &opts, aiger *record,
                bool live)
{
  g_channel = &ch;
  g_engine = name;
  pelkor_handle *h = pelkor_new();
  int r = -1;
  if (h == nullptr)
    ch.failure(std::string(name) + ": cannot create the prover");
  else if (pelkor_init(h, record) != 0)
    ch.failure(std::string(name) + ": the prover does not take the model");
  else {
    (void)pelkor_setopt(h, "-L", live ? "1" : "0");
    if (pelkor_setopt(h, "-a", algo) != 0) ch.failure(std::string(name) + ": unknown engine");
    for (const auto &kv : opts)
      if (pelkor_setopt(h, kv.first, kv.second) != 0)
        ch.failure(std::string(name) + ": option " + kv.first + " " + kv.second + " refused");
    (void)pelkor_set_search_bound_callback(h, report_bound, nullptr);
    r = pelkor_prove(h, 0);
    if (r < 0) ch.failure(std::string(name) + ": the prover stopped with an error");
  }
  std::string witness;
  if (r == 1) {
    int32_t *w = pelkor_witness(h);
    if (w != nullptr) {
      size_t k = 0;
      const int32_t loop = live ? w[k++] : -1;
      std::vector<std::vector<int32_t>> steps;
      while (w[k] != 0) {
        steps.emplace_back();
        while (w[k] != 0) steps.back().push_back(w[k++]);
        ++k;
      }
      pelkor_free(w);
      // A lasso is passed on as the library gives it (its last step leads
      // back to the loop step); the reader repeats the loop state itself.
      auto put = [&witness](int32_t v) {
        if (!witness.empty()) witness += ' ';
        witness += std::to_string(v);
      };
      if (live) put(loop);
      for (const auto &st : steps) {
        for (int32_t l : st) put(l);
        put(0);
      }
      put(0);
      witness += '\n';
    }
  }
  // The child ends at once: the handle goes with it.
  ch.answer(r, witness);
}

bool first_is_liveness(const aiger *r)
{
  const bool single_output = r->num_outputs == 1 && r->num_bad == 0 && r->num_justice == 0;
  return !single_output && r->num_bad == 0 && r->num_justice > 0;
}

int usage()
{
  std::fprintf(stderr, "usage: pelkor-portfolio --belvane -c single|live\n");
  return 3;
}

struct EngineRow {
  const char *name;  // in the bound and answer lines
  Options opts;
  const char *algo = nullptr;  // the library's "-a", when not the name
};

// The engines side by side, for each kind of property.
const std::vector<EngineRow> k_live_engines{
    {"ic3", {{"-e", "3"}, {"-E", "3000"}, {"-p", "1"}}},
    {"l2s-ic3", {}},
};
const std::vector<EngineRow> k_safety_engines{
    {"ic3", {{"-p", "1"}, {"-d", "2"}}},
    {"bmc", {}},
    {"ind", {}},
    {"aic3", {{"-z", "1"}}},
    // IC3 without unrolling the property: on the competition files it
    // decides several that the unrolled search does not.
    {"ic3-u0", {{"-u", "0"}}, "ic3"},
};

}  // namespace

int main(int argc, char **argv)
{
  // The answer is for the process that started us: none left, no work.
  if (!portfolio::bind_to_parent()) return 3;
  std::string mode;
  bool belvane = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--belvane") belvane = true;
    else if (a == "-c" && i + 1 < argc) mode = argv[++i];
    else return usage();
  }
  if (!belvane || (mode != "single" && mode != "live")) return usage();
  // All of the input first: the parent writes it before reading anything.
  std::string input = portfolio::read_stdin();
  FILE *mem = fmemopen(input.empty() ? nullptr : &input[0], input.size(), "rb");
  aiger *record = aiger_init();
  const char *e = mem == nullptr ? "empty input" : aiger_read_from_file(record, mem);
  if (mem != nullptr) std::fclose(mem);
  if (e != nullptr) {
    std::fprintf(stderr, "pelkor-portfolio: %s\n", e);
    aiger_reset(record);
    return 3;
  }
  if (record->num_bad + record->num_outputs + record->num_justice == 0) {
    std::fprintf(stderr, "pelkor-portfolio: no property to prove\n");
    aiger_reset(record);
    return 3;
  }
  const bool live = mode == "live";
  if (live != first_is_liveness(record)) {
    std::fprintf(stderr, "pelkor-portfolio: mode %s does not fit the model's property\n", mode.c_str());
    aiger_reset(record);
    return 3;
  }
  std::vector<portfolio::Engine> engines;
  for (const EngineRow &row : live ? k_live_engines : k_safety_engines)
    engines.push_back({row.name, [&row, record, live](portfolio::Channel &ch) {
                         run_engine(ch, row.name, row.algo != nullptr ? row.algo : row.name, row.opts, record, live);
                       }});
  const portfolio::Outcome outcome = portfolio::run(engines);
  aiger_reset(record);
  return portfolio::report(outcome, "pelkor-portfolio");
}
