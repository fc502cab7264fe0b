// Bounded model checking (mode 4 of the transition-system interface) of an
// AIGER file declared by the test translator, for the competition
// benchmark: prints "bound K" as each depth is refuted, then "result R"
// (1 unsafe, 2 undecided), for a counterexample "depth D" and the replay
// verdict, and the engine's statistics as "stat NAME VALUE".
//   zolv_bmc_driver FILE [MAX_K]     (MAX_K 0 or absent: no bound)
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "support/aiger_ic3.h"

namespace {
void on_bound(int b, void *)
{
  std::cout << "bound " << b << std::endl;
}
}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    std::cerr << "usage: zolv_bmc_driver FILE [MAX_K]\n";
    return 2;
  }
  std::unique_ptr<aiger, void (*)(aiger *)> rec(aiger_init(), aiger_reset);
  if (const char *err = aiger_open_and_read_from_file(rec.get(), argv[1])) {
    std::cerr << "zolv_bmc_driver: " << err << "\n";
    return 2;
  }
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv_ic3 h = zolv_create_ic3(env);
  int status = 0;
  std::string err = qorvy_test::declare_aiger(env, h, rec.get());
  if (err.empty() && zolv_ic3_setopt(h, "bmc.max_k", argc > 2 ? argv[2] : "0") != 0) err = zolv_ic3_last_error_message(h);
  if (err.empty()) zolv_ic3_set_search_bound_callback(h, on_bound, nullptr);
  if (err.empty() && zolv_ic3_init(h, 4) != 0) err = zolv_ic3_last_error_message(h);
  if (err.empty()) {
    int rc = zolv_ic3_prove(h, 0);
    if (rc == 1) {
      auto steps = qorvy_test::ic3_trace(h);
      std::string why = qorvy_test::replay_ic3_trace(rec.get(), steps);
      std::cout << "result 1\ndepth " << steps.size() - 1 << "\n" << (why.empty() ? "replay ok" : "replay FAILED: " + why)
                << "\n";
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
    std::cerr << "zolv_bmc_driver: " << err << "\n";
    status = 1;
  }
  zolv_destroy_ic3(h);
  zolv_destroy_env(env);
  zolv_destroy_config(cfg);
  return status;
}
