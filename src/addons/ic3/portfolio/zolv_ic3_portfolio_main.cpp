// zolv-ic3-portfolio -c single|live: reads an annotated SMT-LIB 2 transition
// system (or a Horn-clause problem) on standard input to its end, then runs
// concrete IC3 (mode 0), IC3 with implicit predicate abstraction (mode 1)
// and, for an invariant, CTIGAR (mode 5) of the solver's engine side by
// side, one child process each, on property 0. Standard error
// carries "u<bound> <engine>" as bounds grow and ". <engine>" for the first
// answer; only then the result code (0 proved, 1 violated, 2 undecided)
// and, for 1, the witness go to standard output: one term per line in
// SMT-LIB 2 syntax, ";" after each step and one more ";" at the end. The
// other engine is stopped. Exit 0 after an answer, 3 when none came (after
// the engines' reasons).
#include <cstdio>
#include <string>
#include <vector>

#include "portfolio/runner.h"
#include "zolv/api/zolvane.h"
#include "zolv/ic3/zolvic3.h"

namespace {

portfolio::Channel *g_channel = nullptr;
const char *g_engine = "";

void report_bound(int bound, void *) { g_channel->bound(bound, g_engine); }

// A term on one line: the parent reads the witness line by line.
std::string one_line(char *text)
{
  std::string s = text != nullptr ? text : "";
  zolv_free(text);
  for (char &c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// In the child: proves on the system the parent read (the child has its
// own copy of the handle) and answers with the code and, for 1, the witness
// lines. A refusal of the engine is a failure and code -1, so the other
// engine may still answer.
void run_engine(portfolio::Channel &ch, const char *name, int mode, zolv_env env, zolv_ic3 h, bool live)
{
  g_channel = &ch;
  g_engine = name;
  int r = -1;
  if ((!live || zolv_ic3_setopt(h, "klive.bmc", "true") == 0) &&
      zolv_ic3_set_search_bound_callback(h, report_bound, nullptr) == 0 && zolv_ic3_init(h, mode) == 0)
    r = zolv_ic3_prove(h, 0);
  if (r < 0 && r != -4) ch.failure(std::string(name) + ": " + zolv_ic3_last_error_message(h));
  std::string witness;
  if (r == 1) {
    zolv_term *w = zolv_ic3_witness(h);
    if (w != nullptr) {
      // Steps end with a null, the whole with a second one.
      for (size_t k = 0;; ++k) {
        if (ZOLV_ERROR_TERM(w[k])) {
          witness += ";\n";
          if (k > 0 && ZOLV_ERROR_TERM(w[k - 1])) break;
          continue;
        }
        witness += one_line(zolv_to_smtlib2_term(env, w[k])) + "\n";
      }
      zolv_free(w);
    }
  }
  // Undecided (bound reached) is 2 on the wire.
  ch.answer(r == -4 ? 2 : r, witness);
}

int usage()
{
  std::fprintf(stderr, "usage: zolv-ic3-portfolio -c single|live\n");
  return 3;
}

struct EngineRow {
  const char *name;
  int mode;
  bool live;  // also run on a liveness property
};

// Concrete IC3, IC3 with implicit predicate abstraction and CTIGAR: each
// closes invariants the others do not (linear real systems whose invariant
// mode 0's interpolants never reach, where the predicates of modes 1 and 5
// do). CTIGAR has no k-liveness.
const std::vector<EngineRow> k_engines{{"ic3", 0, true}, {"ic3-abs", 1, true}, {"ctigar", 5, false}};

}  // namespace

int main(int argc, char **argv)
{
  // The answer is for the process that started us: none left, no work.
  if (!portfolio::bind_to_parent()) return 3;
  std::string mode;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-c" && i + 1 < argc)
      mode = argv[++i];
    else
      return usage();
  }
  if (mode != "single" && mode != "live") return usage();
  // All of the input first: the parent writes it before reading anything.
  const std::string input = portfolio::read_stdin();
  const bool live = mode == "live";
  // The system is read once, here: a bad input or a property of the other
  // kind is reported once, and the engines, forked from this process,
  // start on the parsed system instead of each reading the text again.
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  zolv_ic3 h = zolv_create_ic3(env);
  std::string why;
  if (ZOLV_ERROR_IC3(h))
    why = "cannot create the IC3 engine";
  else if (zolv_ic3_from_smtlib2(h, input.c_str()) != 0)
    why = zolv_ic3_last_error_message(h);
  else if (zolv_ic3_num_properties(h) < 1)
    why = "no property to prove";
  else if ((zolv_ic3_get_property_kind(h, 0) == 2) != live)
    why = "mode " + mode + " does not fit the model's property";
  int status = 3;
  if (!why.empty()) {
    std::fprintf(stderr, "zolv-ic3-portfolio: %s\n", why.c_str());
  } else {
    std::vector<portfolio::Engine> engines;
    for (const EngineRow &row : k_engines)
      if (row.live || !live)
        engines.push_back({row.name, [&row, env, h, live](portfolio::Channel &ch) {
                             run_engine(ch, row.name, row.mode, env, h, live);
                           }});
    status = portfolio::report(portfolio::run(engines), "zolv-ic3-portfolio");
  }
  if (!ZOLV_ERROR_IC3(h)) zolv_destroy_ic3(h);
  zolv_destroy_env(env);
  return status;
}
