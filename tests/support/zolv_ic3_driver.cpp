// IC3 (mode 0 of the transition-system interface) on an AIGER file
// declared by the test translator (inputs the property does not read as
// inputs), for the competition benchmark: prints
// "frame K" as each frame closes, then "result R" (0 safe, 1 unsafe, 2
// undecided), for a proof "invariant ok" or "invariant failed: WHY" (the
// clauses checked on the record's own encoding by a fresh SAT solver), for
// a counterexample "depth D" and the replay verdict, and the engine's
// statistics as "stat NAME VALUE".
//   zolv_ic3_driver FILE [NAME=VALUE ...]   (options of the configuration)
//   ZOLV_IC3_VERBOSITY  the handle's verbosity (progress lines on stderr)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "support/aiger_ic3.h"
#include "support/aiger_invariant.h"

namespace {
void on_bound(int b, void *)
{
  std::cout << "frame " << b << std::endl;
}

// Literal text of the witness: "L3", "(`not` I0)", possibly quoted.
bool witness_clauses(zolv_ic3 h, const aiger *r, std::vector<std::vector<unsigned>> *out)
{
  zolv_term *w = zolv_ic3_witness(h);
  if (!w) return false;
  for (std::size_t i = 0; w[i].repr;) {
    out->emplace_back();
    for (; w[i].repr; ++i) {
      char *text = zolv_term_repr(w[i]);
      std::string t = text ? text : "";
      zolv_free(text);
      bool neg = false;
      if (t.rfind("(`not` ", 0) == 0) {
        neg = true;
        t = t.substr(7, t.size() - 8);
      }
      if (t == "false") continue;
      if (t.size() < 2 || (t[0] != 'L' && t[0] != 'I')) {
        zolv_free(w);
        return false;
      }
      const unsigned k = static_cast<unsigned>(std::atoi(t.c_str() + 1));
      if ((t[0] == 'L' && k >= r->num_latches) || (t[0] == 'I' && k >= r->num_inputs)) {
        zolv_free(w);
        return false;
      }
      const unsigned lit = t[0] == 'L' ? r->latches[k].literal : r->inputs[k].literal;
      out->back().push_back(neg ? lit ^ 1 : lit);
    }
    ++i;
  }
  zolv_free(w);
  return true;
}
}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    std::cerr << "usage: zolv_ic3_driver FILE [NAME=VALUE ...]\n";
    return 2;
  }
  std::unique_ptr<aiger, void (*)(aiger *)> rec(aiger_init(), aiger_reset);
  if (const char *err = aiger_open_and_read_from_file(rec.get(), argv[1])) {
    std::cerr << "zolv_ic3_driver: " << err << "\n";
    return 2;
  }
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv_ic3 h = zolv_create_ic3(env);
  int status = 0;
  if (const char *v = std::getenv("ZOLV_IC3_VERBOSITY")) zolv_ic3_set_verbosity(h, std::atoi(v));
  for (int i = 2; i < argc; ++i) {
    const std::string kv = argv[i];
    const std::size_t eq = kv.find('=');
    if (eq == std::string::npos || zolv_ic3_setopt(h, kv.substr(0, eq).c_str(), kv.c_str() + eq + 1) != 0) {
      std::cerr << "zolv_ic3_driver: bad option " << kv << "\n";
      return 2;
    }
  }
  std::string err = qorvy_test::declare_aiger(env, h, rec.get(), true);
  if (err.empty()) zolv_ic3_set_search_bound_callback(h, on_bound, nullptr);
  if (err.empty() && zolv_ic3_init(h, 0) != 0) err = zolv_ic3_last_error_message(h);
  if (err.empty()) {
    const int rc = zolv_ic3_prove(h, 0);
    if (rc == 1) {
      auto steps = qorvy_test::ic3_trace(h);
      std::string why = qorvy_test::replay_ic3_trace(rec.get(), steps);
      std::cout << "result 1\ndepth " << steps.size() - 1 << "\n" << (why.empty() ? "replay ok" : "replay FAILED: " + why)
                << "\n";
    } else if (rc == 0) {
      std::vector<std::vector<unsigned>> inv;
      std::string why;
      if (!witness_clauses(h, rec.get(), &inv))
        why = "no readable invariant";
      else
        qorvy_test::check_invariant(rec.get(), 0, inv, &why);
      std::cout << "result 0\n" << (why.empty() ? "invariant ok" : "invariant failed: " + why) << "\n";
    } else if (rc == -4) {
      std::cout << "result 2\n";
    } else {
      err = zolv_ic3_last_error_message(h);
    }
    if (char **st = zolv_ic3_stats(h)) {
      for (std::size_t i = 0; st[i]; i += 2) {
        std::cout << "stat " << st[i] << " " << st[i + 1] << "\n";
        zolv_free(st[i]);
        zolv_free(st[i + 1]);
      }
      zolv_free(st);
    }
  }
  if (!err.empty()) {
    std::cerr << "zolv_ic3_driver: " << err << "\n";
    status = 1;
  }
  zolv_destroy_ic3(h);
  zolv_destroy_env(env);
  zolv_destroy_config(cfg);
  return status;
}
