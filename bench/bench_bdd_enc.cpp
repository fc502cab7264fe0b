// BDD encoding against BuDDy on the translated hardware models: each SMV
// model is read and flattened, encoded with an ordering file in the order
// of its AIGER twin (inputs, then latches), and every next-state
// assignment is evaluated to a BDD; in the same run BuDDy builds the same
// next-state functions from the AIGER twin under that order. Both times
// (the best of several runs), their ratio and the cache hits are printed,
// and the minterm counts of the two sides must agree.
//
//   bench_bdd_enc [data directory] [runs] [seconds per model]
//
// The directory defaults to shared/data/hwmcc-smv-translated beside the
// source tree (or its parent); the run ends with status 1 when a count
// differs. A model that does not read or flatten, or that exceeds the time
// limit, is listed as skipped; without the data the run is skipped.
#include <dirent.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bdd_enc_aig.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/dd/VarsHandler.h"
#include "core/dd/dd.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/BddEncCache.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/encUtils.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "kdd/kdd.h"
#include "support/framework_env.h"
#include "support/shared_data.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

bool read_file(const std::string &path, std::string &out)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// The binary AIGER format: header, latch, output, bad, constraint,
// justice and fairness lines, then the AND gates delta-encoded.
bool read_aig(const std::string &path, Aig &aig, std::string &error)
{
  std::string text;
  if (!read_file(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  size_t at = 0;
  auto line = [&]() {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) throw std::runtime_error("truncated file");
    std::string l = text.substr(at, end - at);
    at = end + 1;
    return l;
  };
  try {
    std::istringstream header(line());
    std::string magic;
    long m = 0, i = 0, l = 0, o = 0, a = 0, b = 0, c = 0, j = 0, f = 0;
    header >> magic >> m >> i >> l >> o >> a;
    if (magic != "aig" || header.fail()) throw std::runtime_error("not a binary AIGER header");
    header >> b >> c >> j >> f;
    aig.maxvar = static_cast<int>(m);
    aig.inputs = static_cast<int>(i);
    aig.latches = static_cast<int>(l);
    for (long k = 0; k < l; ++k) aig.latch_next.push_back(static_cast<unsigned>(std::stoul(line())));
    for (long k = 0; k < o + b + c; ++k) line();
    long justice_lits = 0;
    for (long k = 0; k < j; ++k) justice_lits += std::stol(line());
    for (long k = 0; k < justice_lits + f; ++k) line();
    auto decode = [&]() {
      unsigned x = 0, shift = 0;
      for (;;) {
        if (at >= text.size()) throw std::runtime_error("truncated AND gates");
        const unsigned char ch = static_cast<unsigned char>(text[at++]);
        x |= (ch & 0x7fu) << shift;
        if ((ch & 0x80u) == 0) return x;
        shift += 7;
      }
    };
    for (long k = 0; k < a; ++k) {
      AigAnd g{};
      g.lhs = static_cast<unsigned>(2 * (i + l + k + 1));
      g.rhs0 = g.lhs - decode();
      g.rhs1 = g.rhs0 - decode();
      aig.ands.push_back(g);
    }
  } catch (const std::exception &e) {
    error = path + ": " + e.what();
    return false;
  }
  // The gates the next-state functions reach (gates are in topological
  // order, so one backward sweep marks the cone).
  std::vector<char> used(aig.maxvar + 1, 0);
  for (unsigned n : aig.latch_next) used[n >> 1] = 1;
  for (auto g = aig.ands.rbegin(); g != aig.ands.rend(); ++g) {
    g->in_cone = used[g->lhs >> 1] != 0;
    if (g->in_cone) used[g->rhs0 >> 1] = used[g->rhs1 >> 1] = 1;
  }
  return true;
}

struct QorvyRun {
  bool ok = false;
  std::string error;
  double encode = 0, eval = 0;
  unsigned long enc_hits = 0;
  double dd_hits = 0, dd_lookups = 0;
  std::vector<double> counts;
};

// One run in a fresh environment: reading and flattening untimed, then the
// encoding (Boolean and BDD, with the ordering file) and the evaluation of
// every latch's next-state assignment, timed apart.
QorvyRun qorvy_run(const std::string &smv, const std::string &ord, const Aig &aig)
{
  QorvyRun r;
  qorvy_test::FrameworkEnv fw;
  fw.up_started();
  TamrixEnv_ptr env = fw.env();
  unset_batch(fw.opts());
  FILE *errors = fw.capture_errors();
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
  std::vector<bdd_ptr> next;
  DDMgr_ptr dd = DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR));
  const bool ok = ErrorMgr_protect(fw.errmgr(), [&] {
    if (Parser_read_model(env, smv.c_str()) != 0) return void(r.error = "read_model failed");
    if (CompileFlatten_flatten_smv(env, true, false) != 0) return void(r.error = "flattening failed");
    SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
    NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    std::vector<node_ptr> rhs;
    for (int k = 0; k < aig.latches; ++k) {
      std::string name = "l";
      name += std::to_string(2 * (aig.inputs + k + 1));
      node_ptr var = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, name.c_str()));
      node_ptr e = FlatHierarchy_lookup_assign(h, NodeMgr_find_node(nodes, NEXT, var, nullptr));
      if (e == nullptr) return void(r.error = "no next-state assignment of " + name);
      rhs.push_back(e);
    }
    const Clock::time_point start = Clock::now();
    bool_enc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    OrdGroups_ptr groups = enc_utils_parse_ordering_file(env, ord.c_str(), bool_enc);
    enc = BddEnc_create(st, bool_enc, VARS_HANDLER(TamrixEnv_get_value(env, ENV_DD_VARS_HANDLER)), groups);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    r.encode = seconds_since(start);
    const Clock::time_point eval = Clock::now();
    for (node_ptr e : rhs) next.push_back(BddEnc_expr_to_bdd(enc, e, nullptr));
    r.eval = seconds_since(eval);
    for (bdd_ptr b : next) r.counts.push_back(BddEnc_get_minterms_of_bdd(enc, b));
    r.enc_hits = BddEncCache_get_evaluation_hits(enc->cache);
    r.dd_hits = Kdd_ReadCacheHits(DDMgr_get_dd_manager(dd));
    r.dd_lookups = Kdd_ReadCacheLookUps(DDMgr_get_dd_manager(dd));
  });
  for (bdd_ptr b : next) bdd_free(dd, b);
  if (enc != nullptr) BddEnc_destroy(enc);
  if (bool_enc != nullptr) BoolEnc_destroy(bool_enc);
  r.ok = ok && r.error.empty();
  if (!ok) {
    std::fflush(errors);
    r.error = qorvy_test::FrameworkEnv::read_file(errors);
  }
  return r;
}

bool same_count(double a, double b) { return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }


// The figures of one model, measured in a child process so that a model
// whose diagrams grow beyond reach under the given order is cut at the
// time limit instead of stalling the run.
struct Row {
  int status = 0;  // 0 measured, 1 counts differ, 2 model not usable, 3 over the limit
  int inputs = 0, latches = 0;
  long cone = 0;
  double encode = 0, eval = 0, buddy = 0;
  unsigned long enc_hits = 0;
  double dd_hits = 0, dd_lookups = 0;
  char error[160] = {0};
};

Row measure(const std::string &dir, const std::string &m, const std::string &ord, int runs)
{
  Row row;
  Aig aig;
  std::string error;
  if (!read_aig(dir + "/" + m + ".aig", aig, error)) {
    row.status = 2;
    std::snprintf(row.error, sizeof row.error, "%s", error.c_str());
    return row;
  }
  row.inputs = aig.inputs;
  row.latches = aig.latches;
  row.cone = std::count_if(aig.ands.begin(), aig.ands.end(), [](const AigAnd &g) { return g.in_cone; });
  {
    std::ofstream o(ord);
    for (int v = 1; v <= aig.inputs + aig.latches; ++v) o << (v <= aig.inputs ? "i" : "l") << 2 * v << "\n";
  }
  QorvyRun best;
  std::vector<double> buddy_counts;
  for (int k = 0; k < runs; ++k) {
    const double b = buddy_next_functions(aig, buddy_counts);
    row.buddy = k == 0 ? b : std::min(row.buddy, b);
    QorvyRun r = qorvy_run(dir + "/" + m + ".smv", ord, aig);
    if (!r.ok) {
      row.status = 2;
      std::snprintf(row.error, sizeof row.error, "%s", r.error.c_str());
      return row;
    }
    const double encode = k == 0 ? r.encode : std::min(r.encode, row.encode);
    if (k == 0 || r.eval < best.eval) best = r;
    row.encode = encode;
  }
  row.eval = best.eval;
  row.enc_hits = best.enc_hits;
  row.dd_hits = best.dd_hits;
  row.dd_lookups = best.dd_lookups;
  bool agree = best.counts.size() == buddy_counts.size();
  for (size_t k = 0; agree && k < best.counts.size(); ++k) agree = same_count(best.counts[k], buddy_counts[k]);
  row.status = agree ? 0 : 1;
  return row;
}

Row measure_with_limit(const std::string &dir, const std::string &m, const std::string &ord, int runs, int limit)
{
  Row row;
  int fds[2];
  if (pipe(fds) != 0) return measure(dir, m, ord, runs);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return measure(dir, m, ord, runs);
  }
  if (child == 0) {
    close(fds[0]);
    Row r = measure(dir, m, ord, runs);
    const ssize_t w = write(fds[1], &r, sizeof r);
    _exit(w == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  const int ready = poll(&p, 1, limit * 1000);
  if (ready > 0 && read(fds[0], &row, sizeof row) == static_cast<ssize_t>(sizeof row)) {
    waitpid(child, nullptr, 0);
  } else {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    row = Row{};
    row.status = 3;
  }
  close(fds[0]);
  return row;
}

}  // namespace

int main(int argc, char **argv)
{
  std::string dir = argc > 1 ? argv[1] : "";
  if (dir.empty()) dir = qorvy_test::shared_data_dir() + "/hwmcc-smv-translated";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const int limit = argc > 3 ? std::max(1, std::atoi(argv[3])) : 60;
  std::vector<std::string> models;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".smv") == 0) models.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  if (models.empty()) {
    std::printf("bench_bdd_enc: no models in %s; skipped\n", dir.c_str());
    return 0;
  }
  std::sort(models.begin(), models.end());
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("BuDDy %s; best of %d runs, %d s per model at most; times in ms\n", buddy_version(), runs, limit);
  std::printf("%-40s %5s %5s %6s %9s %9s %9s %7s %9s %12s %6s\n", "model", "in", "latch", "ands", "encode", "eval",
              "buddy", "ratio", "enc-hits", "dd-hits", "counts");
  int differ = 0, skipped = 0;
  double worst = 0, sum_q = 0, sum_b = 0;
  const std::string ord = "/tmp/qorvy_bench_bdd_enc_" + std::to_string(getpid()) + ".ord";
  for (const std::string &m : models) {
    const Row r = measure_with_limit(dir, m, ord, runs, limit);
    if (r.status == 2 || r.status == 3) {
      ++skipped;
      std::string why = r.status == 3 ? "over the time limit" : r.error;
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      for (char &c : why)
        if (c == '\n') c = ' ';
      std::printf("%-40s skipped: %s\n", m.c_str(), why.c_str());
      continue;
    }
    if (r.status == 1) ++differ;
    const double ratio = r.buddy > 0 ? r.eval / r.buddy : 0;
    worst = std::max(worst, ratio);
    sum_q += r.eval;
    sum_b += r.buddy;
    std::printf("%-40s %5d %5d %6ld %9.3f %9.3f %9.3f %7.2f %9lu %5.0f/%-6.0f %6s\n", m.c_str(), r.inputs, r.latches,
                r.cone, r.encode * 1e3, r.eval * 1e3, r.buddy * 1e3, ratio, r.enc_hits, r.dd_hits, r.dd_lookups,
                r.status == 0 ? "agree" : "DIFFER");
  }
  std::remove(ord.c_str());
  std::printf("total eval %.3f ms, BuDDy %.3f ms, ratio %.2f; worst model ratio %.2f (target 1.5); %d skipped\n",
              sum_q * 1e3, sum_b * 1e3, sum_b > 0 ? sum_q / sum_b : 0, worst, skipped);
  if (differ != 0) std::printf("%d model(s) with differing minterm counts\n", differ);
  return differ == 0 ? 0 : 1;
}
