// The small driver of the AIG library's exported functions: reads an AIGER
// file, applies option pairs, proves one property and prints the result,
// the witness and the statistics. Used by the tests and by bench/.
//
//   pelkor_driver [-prop N] [OPTION VALUE]... FILE
//   pelkor_driver -write-aig OUT FILE   (the binary rewrite of FILE, no proof)
//
// Output, one item per line: "result R", "witness W1 W2 ..." (when there is
// one), "replay ok" or "replay failed: WHY" for a violation (the witness
// replayed on the record by support/aiger_check.h), "invariant ok" or
// "invariant failed: WHY" for a proof without simplification (re-checked
// by support/aiger_invariant.h), then "stat NAME VALUE"
// per statistic. Exit status 0 when the proof
// ran (any result), 1 on a usage or input error.
#ifndef QORVY_TESTS_SUPPORT_PELKOR_DRIVER_H
#define QORVY_TESTS_SUPPORT_PELKOR_DRIVER_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/pelkor.h"
#include "support/aiger_check.h"
#include "support/aiger_invariant.h"

namespace qorvy_test {

struct DriverResult {
  int status = 1;  // exit status
  int result = -1;
  std::vector<int32_t> witness;  // empty when none
  std::vector<std::pair<std::string, std::string>> stats;
  std::string error;
  bool replayed = false;  // a violation's witness replays on the record
  std::string replay_why;
  // A proof's invariant re-checked on the record; not checked when a
  // simplification ran, since the invariant is then the simplified model's.
  bool inv_checked = false;
  bool inv_ok = false;
  std::string inv_why;
};

inline bool driver_simplifies(const std::vector<std::pair<std::string, std::string>> &opts)
{
  for (const auto &o : opts) {
    const bool on = o.second != "0";
    if ((o.first == "-simpl" || o.first == "-p") && on) return true;
    if ((o.first == "-simpl-td" || o.first == "-t" || o.first == "-simpl-td-min" || o.first == "-d") && on) return true;
  }
  return false;
}

inline DriverResult run_pelkor_driver(const std::vector<std::string> &args, std::ostream *out)
{
  DriverResult res;
  std::string file, write_to;
  uint32_t prop = 0;
  std::vector<std::pair<std::string, std::string>> opts;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i].size() > 1 && args[i][0] == '-') {
      if (i + 1 >= args.size()) {
        res.error = "option " + args[i] + " needs a value";
        return res;
      }
      if (args[i] == "-prop") {
        char *end = nullptr;
        unsigned long v = std::strtoul(args[i + 1].c_str(), &end, 10);
        if (end == args[i + 1].c_str() || *end != 0 || v > UINT32_MAX) {
          res.error = "bad property index " + args[i + 1];
          return res;
        }
        prop = static_cast<uint32_t>(v);
      } else if (args[i] == "-write-aig") {
        write_to = args[i + 1];
      } else {
        opts.emplace_back(args[i], args[i + 1]);
      }
      i++;
    } else if (file.empty()) {
      file = args[i];
    } else {
      res.error = "more than one file";
      return res;
    }
  }
  if (file.empty()) {
    res.error = "usage: pelkor_driver [-prop N] [OPTION VALUE]... FILE";
    return res;
  }
  aiger *r = aiger_init();
  if (const char *msg = aiger_open_and_read_from_file(r, file.c_str())) {
    res.error = file + ": " + msg;
    aiger_reset(r);
    return res;
  }
  if (!write_to.empty()) {
    // The binary rewrite of the record (for peers), no proof.
    FILE *f = std::fopen(write_to.c_str(), "wb");
    const bool ok = f != nullptr && aiger_write_to_file(r, AIGER_MODE_BINARY, f) != 0;
    if (f != nullptr && std::fclose(f) != 0) res.error = write_to + ": write failed";
    aiger_reset(r);
    if (!ok) {
      res.error = write_to + ": cannot write";
      return res;
    }
    if (res.error.empty()) res.status = 0;
    if (out != nullptr && res.status == 0) *out << "written " << write_to << "\n";
    return res;
  }
  pelkor_handle *h = pelkor_new();
  for (const auto &o : opts)
    if (pelkor_setopt(h, o.first.c_str(), o.second.c_str()) != 0) {
      res.error = "option " + o.first + " " + o.second + " refused";
      pelkor_delete(h);
      aiger_reset(r);
      return res;
    }
  if (pelkor_init(h, r) != 0) {
    res.error = file + ": the model cannot be built";
    pelkor_delete(h);
    aiger_reset(r);
    return res;
  }
  res.result = pelkor_prove(h, prop);
  if (int32_t *w = pelkor_witness(h)) {
    // Two consecutive zeros end it; a leading loop index may be 0 itself.
    size_t k = 0;
    bool lasso = res.result == 1 && prop < r->num_bad + r->num_justice && prop >= r->num_bad &&
                 !(r->num_outputs == 1 && r->num_bad == 0 && r->num_justice == 0);
    if (lasso) res.witness.push_back(w[k++]);
    for (;;) {
      res.witness.push_back(w[k]);
      if (w[k] == 0) break;
      while (w[k] != 0) res.witness.push_back(w[++k]);
      k++;
    }
    pelkor_free(w);
  }
  if (res.result == 0 && !driver_simplifies(opts)) {
    res.inv_checked = true;
    res.inv_ok = check_invariant_witness(r, prop, res.witness.empty() ? nullptr : res.witness.data(), &res.inv_why);
  }
  if (res.result == 1)
    res.replayed = replay_witness(r, prop, res.witness.empty() ? nullptr : res.witness.data(), &res.replay_why);
  if (char **s = pelkor_stats(h)) {
    for (size_t i = 0; s[i] != nullptr; i += 2) {
      res.stats.emplace_back(s[i], s[i + 1]);
      pelkor_free(s[i]);
      pelkor_free(s[i + 1]);
    }
    pelkor_free(s);
  }
  pelkor_delete(h);
  aiger_reset(r);
  res.status = 0;
  if (out != nullptr) {
    *out << "result " << res.result << "\n";
    if (!res.witness.empty()) {
      *out << "witness";
      for (int32_t v : res.witness) *out << " " << v;
      *out << "\n";
    }
    if (res.inv_checked) *out << (res.inv_ok ? std::string("invariant ok") : "invariant failed: " + res.inv_why) << "\n";
    if (res.result == 1) *out << (res.replayed ? std::string("replay ok") : "replay failed: " + res.replay_why) << "\n";
    for (const auto &s : res.stats) *out << "stat " << s.first << " " << s.second << "\n";
  }
  return res;
}

}  // namespace qorvy_test

#endif
