// Test support program: reads one SMT-LIB file through the exported
// interface, checks it and prints "sat", "unsat" or "unknown", with -m the
// model after "sat" as one "(= TERM VALUE)" line per pair. Any failure
// prints "error: " and the message on standard error and exits 1. With -s
// the search statistics follow on standard error.
//
//   smt2_driver [-o NAME=VALUE]... [-m] [-s] [-t SECONDS] [--smt1] FILE
//   smt2_driver -b
//
// With -b each line of the standard input is the arguments of one run
// (separated by tabs), run in an environment of its own; its output ends
// with a line break and "done STATUS" (the exit status the run would
// have).
//
// Two checking modes of the reader and writers, for smt2_check.py:
//   --print FILE      writes the formula read as zolv_to_smtlib2_ext (no
//                     logic, nested lets) instead of checking it;
//   --print1 FILE     the same as SMT-LIB 1.2 text (zolv_to_smtlib1);
//   --roundtrip FILE  writes the formula with zolv_to_smtlib2, with
//                     zolv_to_smtlib2_ext (flag 0) and with zolv_to_smtlib1,
//                     reads each text back in
//                     the same environment and prints "roundtrip ok" when
//                     all give the very same term, else the text that
//                     differs and exit status 1.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch_main.h"
#include "zolv/api/zolvane.h"
#include "zolv_pair_text.h"

namespace {

int usage()
{
  std::fprintf(stderr, "usage: smt2_driver [-o NAME=VALUE]... [-m] [-s] [-t SECONDS] [--smt1] FILE\n");
  return 1;
}

int fail(const std::string& msg)
{
  std::fprintf(stderr, "error: %s\n", msg.c_str());
  return 1;
}

// The limit counts the driver's own processor time, so that a loaded
// machine (tests run side by side) does not turn a decided file into a
// time-out.
struct Deadline {
  std::clock_t end = 0;
  bool on = false;
  // Reading the process clock is a system call, and the solver polls many
  // times a millisecond (it took a tenth of a long search). The process
  // runs one thread, so its processor time grows no faster than the
  // monotonic clock: until the processor time last read plus the wall time
  // since then reaches the end, the end has not come.
  std::clock_t last_cpu = 0;
  std::chrono::steady_clock::time_point last_wall;
};

bool exactly_past(Deadline* d)
{
  d->last_wall = std::chrono::steady_clock::now();
  d->last_cpu = std::clock();
  return d->last_cpu >= d->end;
}

int past_deadline(void* data)
{
  Deadline* d = static_cast<Deadline*>(data);
  if (!d->on) return 0;
  const auto since = std::chrono::steady_clock::now() - d->last_wall;
  const auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(since).count() * CLOCKS_PER_SEC / 1000000;
  if (d->last_cpu + static_cast<std::clock_t>(ticks) < d->end) return 0;
  return exactly_past(d);
}

std::string take(char* text)
{
  std::string s = text ? text : "";
  zolv_free(text);
  return s;
}

// One run: the arguments after the program's name.
int run(const std::vector<std::string>& argv)
{
  std::vector<std::pair<std::string, std::string>> options;
  bool model = false, stats = false, smt1 = false, print = false, print1 = false, roundtrip = false;
  double seconds = 0;
  const char* file = nullptr;
  const std::size_t argc = argv.size();
  for (std::size_t i = 0; i < argc; ++i) {
    const std::string& a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      std::string o = argv[++i];
      std::size_t eq = o.find('=');
      if (eq == std::string::npos) return fail("option without value: " + o);
      options.push_back({o.substr(0, eq), o.substr(eq + 1)});
    } else if (a == "-m") {
      model = true;
    } else if (a == "-s") {
      stats = true;
    } else if (a == "-t" && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtod(argv[++i].c_str(), &end);
      if (!end || *end || seconds < 0) return fail("bad time limit: " + argv[i]);
    } else if (a == "--smt1") {
      smt1 = true;
    } else if (a == "--print") {
      print = true;
    } else if (a == "--print1") {
      print = print1 = true;
    } else if (a == "--roundtrip") {
      roundtrip = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (!file) {
      file = argv[i].c_str();
    } else {
      return usage();
    }
  }
  if (!file) return usage();

  zolv_config cfg = zolv_create_config();
  if (ZOLV_ERROR_CONFIG(cfg)) return fail("cannot create a configuration");
  for (const auto& o : options)
    if (zolv_set_option(cfg, o.first.c_str(), o.second.c_str()) != 0) {
      zolv_destroy_config(cfg);
      return fail("unknown option or bad value: " + o.first + "=" + o.second);
    }
  if (model && zolv_set_option(cfg, "model_generation", "true") != 0) {
    zolv_destroy_config(cfg);
    return fail("cannot set model_generation");
  }
  zolv_env env = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  if (ZOLV_ERROR_ENV(env)) return fail("cannot create an environment");

  int rc = 0;
  std::FILE* in = std::fopen(file, "r");
  if (!in) {
    zolv_destroy_env(env);
    return fail(std::string("cannot open ") + file);
  }
  zolv_term formula = smt1 ? zolv_from_smtlib1_file(env, in) : zolv_from_smtlib2_file(env, in);
  std::fclose(in);
  Deadline deadline;
  if (seconds > 0) {
    deadline.on = true;
    deadline.end = std::clock() + static_cast<std::clock_t>(seconds * CLOCKS_PER_SEC);
    exactly_past(&deadline);
  }
  if (!ZOLV_ERROR_TERM(formula) && (print || roundtrip)) {
    if (print) {
      char* text = print1 ? zolv_to_smtlib1(env, formula) : zolv_to_smtlib2_ext(env, formula, nullptr, 0);
      if (!text) rc = fail(zolv_last_error_message(env));
      else std::fputs(take(text).c_str(), stdout);
    } else {
      for (int defs = 1; defs >= 0 && rc == 0; --defs) {
        char* text = zolv_to_smtlib2_ext(env, formula, nullptr, defs);
        if (!text) {
          rc = fail(zolv_last_error_message(env));
          break;
        }
        std::string written = take(text);
        zolv_term back = zolv_from_smtlib2(env, written.c_str());
        if (ZOLV_ERROR_TERM(back)) rc = fail(zolv_last_error_message(env));
        else if (back.repr != formula.repr) rc = fail("read back to another term:\n" + written);
      }
      if (rc == 0) {
        char* text = zolv_to_smtlib1(env, formula);
        if (!text) {
          // SMT-LIB 1.2 has no floating point and no nested arrays: the
          // writer refuses them, which is no failure of the round trip.
          std::printf("roundtrip ok (no SMT-LIB 1.2 text: %s)\n", zolv_last_error_message(env));
          zolv_destroy_env(env);
          return 0;
        } else {
          std::string written = take(text);
          zolv_term back = zolv_from_smtlib1(env, written.c_str());
          if (ZOLV_ERROR_TERM(back)) rc = fail(std::string("SMT-LIB 1.2: ") + zolv_last_error_message(env));
          else if (back.repr != formula.repr) rc = fail("SMT-LIB 1.2 read back to another term:\n" + written);
        }
      }
      if (rc == 0) std::printf("roundtrip ok\n");
    }
    zolv_destroy_env(env);
    return rc;
  }
  if (ZOLV_ERROR_TERM(formula) || zolv_assert_formula(env, formula) != 0 ||
      zolv_set_termination_test(env, past_deadline, &deadline) != 0) {
    rc = fail(zolv_last_error_message(env));
  } else {
    zolv_result r = zolv_solve(env);
    if (stats) {
      if (char* text = zolv_get_search_stats(env)) std::fputs(take(text).c_str(), stderr);
    }
    if (r == ZOLV_SAT) {
      std::printf("sat\n");
      if (model) {
        zolv_model_iterator it = zolv_create_model_iterator(env);
        if (ZOLV_ERROR_MODEL_ITERATOR(it)) {
          rc = fail(zolv_last_error_message(env));
        } else {
          zolv_term t, v;
          while (rc == 0 && zolv_model_iterator_has_next(it)) {
            if (zolv_model_iterator_next(it, &t, &v) != 0) {
              rc = fail(zolv_last_error_message(env));
              break;
            }
            const std::string line = zolv_pair_text(env, t, v);
            if (line.empty()) {
              rc = fail(zolv_last_error_message(env));
              break;
            }
            std::printf("%s\n", line.c_str());
          }
          zolv_destroy_model_iterator(it);
        }
      }
    } else if (r == ZOLV_UNSAT) {
      std::printf("unsat\n");
    } else if (deadline.on && exactly_past(&deadline)) {
      std::printf("unknown\n");
    } else {
      const char* msg = zolv_last_error_message(env);
      if (msg && *msg)
        rc = fail(msg);
      else
        std::printf("unknown\n");
    }
  }
  zolv_destroy_env(env);
  return rc;
}

}  // namespace

int main(int argc, char** argv) { return batch_or_run(argc, argv, run); }
