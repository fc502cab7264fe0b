// pelkor [options] model.(aag|aig): proves the first property of an AIGER
// file with the AIG library. Options come in pairs (name value) and go to
// the library as they are; "-w -o FILE" writes a violation's counterexample
// to FILE. Exit status: 0 proved, 1 violated, 2 bound reached or undecided,
// 3 error (with a message on standard error).
#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/pelkor.h"
#include "pelkor/proverstate.h"

namespace {

int fail(const std::string &msg)
{
  std::fprintf(stderr, "pelkor: %s\n", msg.c_str());
  return 3;
}

// Whether the first property (the one proved) is a liveness property:
// its witness then starts with the loop step.
bool first_is_liveness(const aiger *r)
{
  const bool single_output = r->num_outputs == 1 && r->num_bad == 0 && r->num_justice == 0;
  return !single_output && r->num_bad == 0 && r->num_justice > 0;
}

// Steps as "N:" and blank-separated variable indices ("~" negated); the
// loop step of a lasso on a line "loop N".
bool write_context(const char *path, const int32_t *w, bool liveness)
{
  FILE *f = std::fopen(path, "w");
  if (f == nullptr) return false;
  size_t k = 0;
  if (liveness) std::fprintf(f, "loop %d\n", w[k++]);
  for (int step = 0; w[k] != 0; ++step) {
    std::fprintf(f, "%d:", step);
    for (; w[k] != 0; ++k) std::fprintf(f, " %s%d", (w[k] & 1) ? "~" : "", w[k] / 2);
    ++k;
    std::fputc('\n', f);
  }
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv)
{
  // A proof whose caller is gone has no reader.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) return 3;
  std::vector<std::pair<std::string, std::string>> opts;
  const char *ctx = nullptr;
  bool write_cex = false;
  const char *model_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-w") {
      write_cex = true;
    }
    else if (a == "-o") {
      if (i + 1 >= argc) return fail("option -o needs a file name");
      ctx = argv[++i];
    }
    else if (a.size() > 1 && a[0] == '-') {
      if (i + 1 >= argc) return fail("option " + a + " needs a value");
      opts.emplace_back(a, argv[++i]);
    }
    else if (model_path == nullptr) {
      model_path = argv[i];
    }
    else {
      return fail("more than one model file given");
    }
  }
  if (model_path == nullptr) return fail("usage: pelkor [options] model.(aag|aig)");
  aiger *record = aiger_init();
  if (record == nullptr) return fail("out of memory");
  if (const char *e = aiger_open_and_read_from_file(record, model_path)) {
    const std::string msg = std::string(model_path) + ": " + e;
    aiger_reset(record);
    return fail(msg);
  }
  if (record->num_bad + record->num_outputs + record->num_justice == 0) {
    aiger_reset(record);
    return fail(std::string(model_path) + ": no property to prove");
  }
  const bool live = first_is_liveness(record);
  pelkor_handle *h = pelkor_new();
  if (h == nullptr || pelkor_init(h, record) != 0) {
    if (h != nullptr) pelkor_delete(h);
    aiger_reset(record);
    return fail("the library refused the model");
  }
  // A lasso is found by the BMC complement only when asked for ("-L 1").
  (void)pelkor_setopt(h, "-L", "0");
  for (const auto &kv : opts)
    if (pelkor_setopt(h, kv.first.c_str(), kv.second.c_str()) != 0) {
      pelkor_delete(h);
      aiger_reset(record);
      return fail("invalid option " + kv.first + " " + kv.second);
    }
  std::string why;
  const int r = pelkor::prove_explained(h, 0, &why);
  int status = 3;
  if (r == 0) status = 0;
  else if (r == 2) status = 2;
  else if (r == 1) {
    status = 1;
    if (write_cex && ctx != nullptr) {
      int32_t *w = pelkor_witness(h);
      // No context file for a violation without a counterexample: the
      // caller says so.
      if (w != nullptr) {
        if (!write_context(ctx, w, live)) std::fprintf(stderr, "pelkor: cannot write %s\n", ctx);
        pelkor_free(w);
      }
    }
  }
  else {
    std::fprintf(stderr, "pelkor: the proof failed: %s\n", why.c_str());
  }
  pelkor_delete(h);
  aiger_reset(record);
  return status;
}
