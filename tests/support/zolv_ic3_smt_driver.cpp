// IC3 modulo theories (mode 0, or with -m 1 implicit predicate
// abstraction) on an annotated SMT-LIB 2 transition system
// read with zolv_ic3_from_smtlib2_file, for bench/ic3-smt-compare.sh: per
// property "prop P result R frames F seconds S check C preimage T itp T
// solve T refs N preds N reftime T lift T cafs N" (the engine's own times
// and, in modes 1 and 5, its refinements, predicates and refinement time;
// the model generalisation time; in mode 5 the consecution abstraction
// failures; in modes 2 and 3 the blocked regions and traces and, last, the
// region of good parameter values), where C is "ok"
// when z3 confirms the answer (the invariant inductive, on the encoded
// system when it names a variable the encoding added; the trace replayed
// over the unrolling; in modes 2 and 3 the region judged by check_region),
// "failed" when z3 contradicts it, "timeout" when z3 ran out of its time
// (-Z SECONDS, default 60) without deciding, or "none" without z3 or for an
// unknown; with -H DIR the one-relation Horn form of each property goes to
// DIR/P.smt2 for the peer run.
//   zolv_ic3_smt_driver [-m MODE] [-H DIR] [-Z SECONDS] FILE [SECTION.OPTION=VALUE ...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "unit/zolv/ic3/ic3smt_check.h"

using namespace ic3smt_check;

namespace {
void on_bound(int b, void* data) { *static_cast<int*>(data) = b; }
}  // namespace

int main(int argc, char** argv)
{
  int a = 1;
  std::string horn_dir;
  int mode = 0;
  if (a + 1 < argc && std::string(argv[a]) == "-m") {
    mode = std::atoi(argv[a + 1]);
    a += 2;
  }
  if (a + 1 < argc && std::string(argv[a]) == "-H") {
    horn_dir = argv[a + 1];
    a += 2;
  }
  int z3_seconds = 60;
  if (a + 1 < argc && std::string(argv[a]) == "-Z") {
    z3_seconds = std::atoi(argv[a + 1]);
    a += 2;
    if (z3_seconds <= 0) {
      std::cerr << "-Z takes a positive number of seconds\n";
      return 2;
    }
  }
  if (a >= argc) {
    std::cerr << "usage: zolv_ic3_smt_driver [-m MODE] [-H DIR] [-Z SECONDS] FILE [SECTION.OPTION=VALUE ...]\n";
    return 2;
  }
  const std::string path = argv[a++];
  const System s = read_system_file(path, path);
  Env e;
  Handle h(e);
  FILE* in = std::fopen(path.c_str(), "r");
  if (!in) {
    std::cerr << "cannot open " << path << "\n";
    return 2;
  }
  const int rd = zolv_ic3_from_smtlib2_file(h, in);
  std::fclose(in);
  if (rd != 0) {
    std::cerr << "read error: " << h.error() << "\n";
    return 2;
  }
  for (; a < argc; ++a) {
    const std::string kv = argv[a];
    const std::size_t eq = kv.find('=');
    if (eq == std::string::npos || zolv_ic3_setopt(h, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str()) != 0) {
      std::cerr << "bad option " << kv << ": " << h.error() << "\n";
      return 2;
    }
  }
  const Z3Form f = z3_form(e, h, s);
  int frames = 0;
  zolv_ic3_set_search_bound_callback(h, on_bound, &frames);
  if (zolv_ic3_init(h, mode) != 0) {
    std::cerr << "init error: " << h.error() << "\n";
    return 2;
  }
  // An invariant may name the state variables the encoding added: it is
  // then checked on the encoded system the engine proved.
  const System encoded = encoded_system(h, s);
  const Z3Form encoded_f = z3_form(e, h, encoded);
  for (int p = 0, n = zolv_ic3_num_properties(h); p < n; ++p) {
    if (zolv_ic3_get_property_kind(h, p) != 1) continue;
    if (!horn_dir.empty()) std::ofstream(horn_dir + "/" + std::to_string(p) + ".smt2") << horn_script(s, f, p);
    frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    Outcome o = run(e, h, p);
    if (o.rc == -1) std::cerr << "prop " << p << " error " << o.error << "\n";
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string check = "none";
    const bool synthesis = mode == 2 || mode == 3;
    std::string region;
    if (synthesis && o.rc == 0) {
      // The witness of a synthesis is one clause of one literal.
      if (o.witness.size() == 1 && o.witness[0].size() == 1) {
        region = o.witness[0][0];
        // One line: the printer may break a long region.
        for (char& ch : region)
          if (ch == '\n' || ch == '\t') ch = ' ';
        check = check_region(e, s, read_params(s), p, region);
        // One field: the columns stay in place.
        for (char& ch : check)
          if (ch == ' ') ch = '_';
      } else {
        check = "failed:not-one-literal";
      }
    } else if (have_z3() && (o.rc == 0 || o.rc == 1)) {
      const bool wide = o.rc == 0 && names_beyond(o, s, encoded);
      const std::vector<std::string> out =
          z3(o.rc == 0 ? invariant_script(wide ? encoded : s, wide ? encoded_f : f, p, o) : trace_script(s, f, p, o),
             z3_seconds);
      check = o.rc == 0 ? peer_verdict(out, "unsat", 3) : peer_verdict(out, "sat", 1);
    }
    const std::string result = o.rc == 0 ? "holds" : o.rc == 1 ? "violated" : "unknown";
    // Every field is printed, "-" for a statistic the engine lacks, so
    // that the columns stay in place.
    auto stat = [&](const char* k) { return o.stats.count(k) ? o.stats[k] : std::string("-"); };
    std::cout << "prop " << p << " result " << result << " frames " << frames << " seconds " << secs
              << " check " << check << " preimage " << stat("smt_preimage_time") << " itp "
              << stat("smt_generalization_time") << " solve " << stat("solve_time") << " refs "
              << stat("num_refinements") << " preds " << stat("num_predicates") << " reftime "
              << stat("refinement_time") << " lift " << stat("generalize_model_time") << " cafs "
              << stat("num_consecution_abstraction_failures");
    if (synthesis)
      std::cout << " regions " << stat("num_bad_param_regions") << " traces " << stat("num_bad_param_traces")
                << " region " << (region.empty() ? "-" : region);
    std::cout << std::endl;
  }
  return 0;
}
