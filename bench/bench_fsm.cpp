// BDD machine build and reachability on the translated hardware models of
// the shared data folder (skipped with a message when absent), side by
// side with ABC's BDD reachability ("&r F; &put; reach -T 60") on each
// model's AIGER twin. Each model is read from a copy without its property
// lines, flattened and encoded; the BDD machine is built under each
// partition method (timed apart) and its reachable states computed with
// the same 60 s limit. The reachable-state count and the diameter must
// agree across the three methods, else the run fails.
//
//   bench_fsm [data-dir] [seconds]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/dd/VarsHandler.h"
#include "core/dd/dd.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/opt/opt.h"
#include "core/utils/array.h"
#include "core/utils/ErrorMgr.h"
#include "core/trans/bdd/BddHold.h"
#include "kdd/kdd.h"
#include "shell/compile/compileCmd.h"
#include "support/framework_env.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
  // steady_clock never runs backwards, so the result is wall time that clock changes cannot
  // disturb.
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The model without its property lines (a property over inputs would stop
// the flattening).
std::string strip_properties(const std::string &path)
{
  std::ifstream in(path);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    // Leading blanks are skipped and the keyword must then start the line, so "  INVARSPEC x" is
    // dropped while "-- SPEC x" stays. The filter works line by line: a property has to fit on the
    // line of its keyword.
    const size_t first = line.find_first_not_of(" \t");
    const std::string head = first == std::string::npos ? "" : line.substr(first);
    bool property = false;
    for (const char *kw : {"SPEC", "LTLSPEC", "INVARSPEC", "CTLSPEC", "PSLSPEC", "COMPUTE"})
      if (head.rfind(kw, 0) == 0) property = true;
    if (!property) out << line << "\n";
  }
  // The process id keeps two benches running at once from sharing a copy. Within one process the
  // name is reused, so main removes the copy before it moves to the next model.
  std::string copy = "/tmp/qorvy_bench_fsm_" + std::to_string(getpid()) + ".smv";
  // The temporary stream is closed at the end of this statement, so the copy is complete on disk
  // before its path is returned.
  std::ofstream(copy) << out.str();
  return copy;
}

// The figures of one model under one partition method. With ok false the row prints as ERR; with
// complete false it is printed but left out of the ratio and the comparison.
struct Run {
  bool ok = false;
  double build = 0;
  double reach = 0;
  bool complete = false;
  // A double, since the count can pass the range of 64-bit integers; it is exact up to 2^53 and
  // rounded beyond.
  double states = 0;
  int diameter = 0;
  long peak = 0;
  int clusters = 0;
};

Run run_method(const std::string &model, TransType type, int limit)
{
  Run r;
  // Each call starts its own framework, so the methods do not build on one another's environment.
  qorvy_test::FrameworkEnv fw;
  fw.up_started();
  TamrixEnv_ptr env = fw.env();
  Compile_init_cmd(env);
  FILE *sink = fw.capture_output();
  (void)sink;
  // These early returns leave ok false, which main reports as an ERR row and not as a failed
  // bench.
  if (Cmd_CommandExecute(env, ("read_model -i " + model).c_str()) != 0) return r;
  if (Cmd_CommandExecute(env, "flatten_hierarchy") != 0) return r;
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  DDMgr_ptr dd = DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR));
  // The BDD encoding is created on top of the Boolean one, so the Boolean one comes first here,
  // takes the layer first and is destroyed last.
  BoolEnc_ptr bool_enc = BoolEnc_create(st);
  BddEnc_ptr enc = BddEnc_create(st, bool_enc, VARS_HANDLER(TamrixEnv_get_value(env, ENV_DD_VARS_HANDLER)), nullptr);
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
  BaseEnc_commit_layer(BASE_ENC(enc), "model");
  FlatHierarchy_ptr fh = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  array_t *names = array_do_alloc(sizeof(const char *), 1);
  array_insert_last(const char *, names, "model");
  NodeList_ptr list = SymbTable_get_layers_sf_i_vars(st, names);
  array_free(names);
  Set_t vars = Set_AddMembersFromList(Set_MakeEmpty(), list);
  NodeList_destroy(list);
  FsmBuilder_ptr builder = FsmBuilder_create(env);

  // The clock starts after parsing, flattening and encoding, so build covers only the two machine
  // constructions.
  Clock::time_point t0 = Clock::now();
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr fsm = nullptr;
  // A model the BDD machine refuses (infinite-precision variables) is
  // reported as an error row.
  if (!ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
        // Both pointers are captured by reference and start as null, so the failure branch can
        // tell how far the work got: null means this first step failed, non-null that the scalar
        // machine exists and must be destroyed.
        sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, vars);
        fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, type);
      })) {
    if (sexp != nullptr) SexpFsm_destroy(sexp);
    FsmBuilder_destroy(builder);
    Set_ReleaseSet(vars);
    BddEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    return r;
  }
  r.build = seconds_since(t0);
  // The cluster list is fetched between the two timed sections, as t0 is set again below, and is
  // destroyed here once its length is taken.
  ClusterList_ptr cl = BddTrans_get_clusterlist(BddFsm_get_trans(fsm));
  r.clusters = ClusterList_length(cl);
  ClusterList_destroy(cl);

  t0 = Clock::now();
  r.complete = BddFsm_compute_reachable(fsm, -1, limit, &r.diameter);
  r.reach = seconds_since(t0);
  {
    // The inner block ends the life of both holders before the machine, the encoding and the
    // framework they depend on are torn down.
    BddHold reach(dd, BddFsm_get_reachable_states(fsm));
    BddHold masked(dd, BddEnc_apply_state_frozen_vars_mask_bdd(enc, reach.get()));
    r.states = BddEnc_count_states_of_bdd(enc, masked.get());
  }
  // The peak belongs to the whole manager, so nodes made while encoding and building count too,
  // not just those of the search.
  r.peak = Kdd_ReadPeakNodeCount(DDMgr_get_dd_manager(dd));
  r.ok = true;

  BddFsm_destroy(fsm);
  SexpFsm_destroy(sexp);
  FsmBuilder_destroy(builder);
  Set_ReleaseSet(vars);
  BddEnc_destroy(enc);
  BoolEnc_destroy(bool_enc);
  return r;
}

// ABC's BDD reachability on the AIGER twin: its time and whether it
// completed ("proved unreachable" or the frontier exhausted).
struct Abc {
  bool ran = false;
  double time = 0;
  bool complete = false;
  std::string verdict;
};

Abc run_abc(const std::string &aig, int limit)
{
  Abc a;
  int pipefd[2];
  if (pipe(pipefd) != 0) return a;
  const std::string script = "&r " + aig + "; &put; reach -T " + std::to_string(limit);
  // The measured time spans the whole child process: start-up, reading the AIGER file and
  // conversion as well as the reachability itself.
  Clock::time_point t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    execlp("berkeley-abc", "berkeley-abc", "-c", script.c_str(), static_cast<char *>(nullptr));
    // Reached only if execlp fails. _exit skips the stdio flush, which would otherwise print the
    // parent's buffered output a second time.
    _exit(127);
  }
  // The parent must drop its write end, or the read loop would never see end of file.
  close(pipefd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  // Waiting comes after the pipe is drained; in the other order a child with much output could
  // block on a full pipe while the parent waits for it.
  waitpid(pid, &status, 0);
  a.time = seconds_since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return a;
  a.ran = true;
  // Only this phrase sets complete. A run ending with other text still has its time printed, but
  // no ratio.
  a.complete = out.find("proved unreachable") != std::string::npos;
  const size_t p = out.find("The miter");
  // If no newline follows, find gives npos and substr stops at the end of the output.
  a.verdict = p != std::string::npos ? out.substr(p, out.find('\n', p) - p) : "";
  if (a.verdict.empty()) {
    const size_t q = out.find("Reachability");
    a.verdict = q != std::string::npos ? out.substr(q, out.find('\n', q) - q) : "no verdict";
  }
  return a;
}

// Whether an executable of that name is in one of the PATH directories.
bool on_path(const std::string &name)
{
  const char *path = std::getenv("PATH");
  // An unset PATH is treated as empty, so the answer is false.
  std::stringstream dirs(path != nullptr ? path : "");
  std::string d;
  while (std::getline(dirs, d, ':'))
    if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv)
{
  const std::string dir = argc > 1 ? argv[1] : "../shared/data/hwmcc-smv-translated";
  const int limit = argc > 2 ? std::atoi(argv[2]) : 60;
  DIR *d = opendir(dir.c_str());
  // Absent data counts as a skip with exit status 0, so the bench can run where the models are not
  // installed.
  if (d == nullptr) {
    std::printf("skipped: %s is absent\n", dir.c_str());
    return 0;
  }
  std::vector<std::string> models;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    // The size test also rejects a file named just ".smv", which would leave an empty model name.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".smv") models.push_back(name);
  }
  closedir(d);
  // readdir gives no fixed order; sorting keeps reports comparable between runs.
  std::sort(models.begin(), models.end());
  const bool abc = on_path("berkeley-abc");
  if (!abc) std::printf("berkeley-abc absent: ABC columns skipped\n");

  std::printf("%-40s %-10s %8s %8s %5s %12s %6s %9s %4s | %8s %6s\n", "model", "method", "build s", "reach s",
              "done", "states", "diam", "peak", "cl", "abc s", "ratio");
  int failures = 0;
  for (const std::string &m : models) {
    const std::string copy = strip_properties(dir + "/" + m);
    std::vector<Run> runs;
    for (TransType type : {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95CP})
      runs.push_back(run_method(copy, type, limit));
    std::remove(copy.c_str());
    Abc a;
    // The twin differs only in its suffix: "a.smv" is paired with "a.aig" in the same directory.
    if (abc) a = run_abc(dir + "/" + m.substr(0, m.size() - 4) + ".aig", limit);
    for (size_t k = 0; k < runs.size(); ++k) {
      const Run &r = runs[k];
      // The ratio divides this sum by ABC's time: 1 s build plus 2 s reach against 6 s prints
      // 0.500, and values above 1 mean ABC was faster.
      const double ours = r.build + r.reach;
      std::printf("%-40s %-10s %8.2f %8.2f %5s %12g %6d %9ld %4d | %8.2f %6s\n", k == 0 ? m.c_str() : "",
                  TransType_to_string(static_cast<TransType>(k)), r.build, r.reach,
                  !r.ok ? "ERR" : r.complete ? "yes" : "no", r.states, r.diameter, r.peak, r.clusters,
                  a.ran ? a.time : 0.0,
                  a.ran && a.complete && r.complete ? std::to_string(ours / a.time).substr(0, 5).c_str() : "-");
    }
    if (a.ran) std::printf("%-40s abc: %s\n", "", a.verdict.c_str());
    // Methods that completed must agree on the count and the diameter.
    for (size_t k = 1; k < runs.size(); ++k) {
      // The first run is the reference for the others, so a model whose first run failed or hit
      // the limit adds no mismatch.
      if (runs[0].ok && runs[k].ok && runs[0].complete && runs[k].complete &&
          (runs[0].states != runs[k].states || runs[0].diameter != runs[k].diameter)) {
        std::printf("MISMATCH on %s between %s and %s\n", m.c_str(), TransType_to_string(0),
                    TransType_to_string(static_cast<TransType>(k)));
        ++failures;
      }
    }
    std::fflush(stdout);
  }
  // Only mismatches make the status 1; ERR rows and runs stopped by the limit do not.
  return failures == 0 ? 0 : 1;
}
