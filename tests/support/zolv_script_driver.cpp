// Test support program: runs an incremental script over the exported
// interface, one command a line, and prints every answer for a checker
// (tests/support/zolv_script_check.py) to test by other means.
//
//   zolv_script_driver [-o NAME=VALUE]... [-t SECONDS] [-c] [-s] FILE
//   zolv_script_driver -b
//
// With -b each line of the standard input is the arguments of one run
// (separated by tabs), run in environments of their own; its output ends
// with a line break and "done STATUS" (the exit status the run would
// have).
//
// Commands (a line starting with '#' is a comment):
//   D TEXT        zolv_from_smtlib2 of declarations;
//   Q TERM        a model query, numbered from 0, made when the line is read;
//   A TERM        zolv_assert_formula of zolv_from_string(TERM);
//   P / O         push / pop;
//   C i j ...     zolv_solve;
//   S l ... | i j ...  zolv_solve_with_assumptions (a literal is an atom,
//                 a Boolean constant or a parenthesised term, or its
//                 negation written -ATOM), then the queries after the bar;
//   G k           the formulas asserted next go to interpolation group k
//                 (0 or 1, the first two groups; 1 from the start), a line
//                 passed over unless "interpolation" is on.
// Each check prints "sat", "unsat" or "unknown MESSAGE"; after sat the
// value of each named query as "(= TERM VALUE)", then "model", and every
// pair of the model iterator the same way; after unsat under assumptions
// "core" and the unsatisfiable assumptions as given, and with -c (an
// environment made with unsat cores) "formulas" and the unsat core's
// formulas as assertions, one a line; with "interpolation" on, after an
// unsat check without assumptions "interpolant TERM", of group 0 against
// every other formula; a value, core, interpolant or model the
// solver refuses prints "refused MESSAGE". Each check ends with "end".
// With -s a second environment over the first one's term manager runs
// every command too, each check before the first environment's: a verdict
// of its that contradicts the first one's is an error (state of one
// solver must not leak into the other through the terms they share).
// Options are set before the environment is made, model generation on
// unless an option turns it off (then a check prints its verdict alone); -t limits each check's processor time (then "unknown"). Any other
// failure prints "error: " and the message and exits 1.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch_main.h"
#include "zolv/api/zolvane.h"
#include "zolv_pair_text.h"

namespace {

int fail(const std::string& msg)
{
  std::printf("error: %s\n", msg.c_str());
  std::fflush(stdout);
  return 1;
}

struct Deadline {
  std::clock_t end = 0;
  bool on = false;
};

int past_deadline(void* data)
{
  const Deadline* d = static_cast<const Deadline*>(data);
  return d->on && std::clock() >= d->end;
}

std::string take(char* text)
{
  std::string s = text ? text : "";
  zolv_free(text);
  // One pair a line: terms printed with shared subterms span lines.
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

std::string error_of(zolv_env env)
{
  const char* m = zolv_last_error_message(env);
  return m && *m ? m : "(no message)";
}

std::string sort_text(zolv_env env, zolv_type t)
{
  size_t w = 0, e = 0;
  zolv_type i, x;
  if (zolv_is_bool_type(env, t)) return "Bool";
  if (zolv_is_integer_type(env, t)) return "Int";
  if (zolv_is_rational_type(env, t)) return "Real";
  if (zolv_is_fp_roundingmode_type(env, t)) return "RoundingMode";
  if (zolv_is_bv_type(env, t, &w)) return "(_ BitVec " + std::to_string(w) + ")";
  if (zolv_is_fp_type(env, t, &e, &w)) return "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(w + 1) + ")";
  if (zolv_is_array_type(env, t, &i, &x)) return "(Array " + sort_text(env, i) + " " + sort_text(env, x) + ")";
  char* name = zolv_type_repr(t);
  std::string s = name ? name : "?";
  zolv_free(name);
  return s;
}

// The abstract values (of uninterpreted sorts) in v, each once, as
// "sort NAME SORT" lines for the checker's declarations.
struct Abstract {
  std::map<std::string, std::string> sorts;
};

int note_abstract(zolv_env env, zolv_term t, int preorder, void* data)
{
  if (!preorder) return 0;
  char* text = zolv_to_smtlib2_term(env, t);
  std::string s = text ? text : "";
  zolv_free(text);
  if (!s.empty() && s[0] == '@' && s.find_first_of(" ()") == std::string::npos) {
    auto* a = static_cast<Abstract*>(data);
    if (!a->sorts.count(s)) {
      a->sorts[s] = sort_text(env, zolv_term_get_type(t));
      std::printf("sort %s %s\n", s.c_str(), a->sorts[s].c_str());
    }
  }
  return 0;
}

Abstract g_abstract;

bool print_pair(zolv_env env, zolv_term t, zolv_term v)
{
  zolv_visit_term(env, v, note_abstract, &g_abstract);
  const std::string line = zolv_pair_text(env, t, v);
  if (line.empty()) return false;
  std::printf("%s\n", line.c_str());
  return true;
}

std::vector<std::string> words(const std::string& s)
{
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// The assumptions of an S line: names and parenthesised terms, each with an
// optional leading '-'; an unbalanced term is one item to the end (the
// reader then refuses it).
std::vector<std::string> items(const std::string& s)
{
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    std::size_t start = i;
    if (s[i] == '-') ++i;
    if (i < s.size() && s[i] == '(') {
      int depth = 0;
      for (; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
      }
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    out.push_back(s.substr(start, i - start));
  }
  return out;
}

// One run: the arguments after the program's name.
int run(const std::vector<std::string>& argv)
{
  std::vector<std::pair<std::string, std::string>> options;
  double seconds = 0;
  bool cores = false, sibling = false;
  const char* file = nullptr;
  const std::size_t argc = argv.size();
  for (std::size_t i = 0; i < argc; ++i) {
    const std::string& a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      std::string o = argv[++i];
      std::size_t eq = o.find('=');
      if (eq == std::string::npos) return fail("option without value: " + o);
      options.push_back({o.substr(0, eq), o.substr(eq + 1)});
    } else if (a == "-c") {
      cores = true;
    } else if (a == "-s") {
      sibling = true;
    } else if (a == "-t" && i + 1 < argc) {
      seconds = std::strtod(argv[++i].c_str(), nullptr);
    } else if (!file && !a.empty() && a[0] != '-') {
      file = argv[i].c_str();
    } else {
      return fail("usage: zolv_script_driver [-o NAME=VALUE]... [-t SECONDS] [-c] [-s] FILE | -b");
    }
  }
  if (!file) return fail("no script");
  std::ifstream in(file);
  if (!in) return fail(std::string("cannot open ") + file);

  zolv_config cfg = zolv_create_config();
  for (const auto& o : options)
    if (zolv_set_option(cfg, o.first.c_str(), o.second.c_str()) != 0) {
      std::string msg = zolv_config_last_error_message(cfg);
      zolv_destroy_config(cfg);
      return fail("option " + o.first + "=" + o.second + ": " + msg);
    }
  bool models = true, itp = false;
  for (const auto& o : options) {
    if (o.first == "model_generation") models = o.second == "true" || o.second == "1";
    if (o.first == "interpolation") itp = o.second == "true" || o.second == "1";
  }
  if (models) zolv_set_option(cfg, "model_generation", "true");
  if (cores) zolv_set_option(cfg, "unsat_core_generation", "1");
  zolv_env env = zolv_create_env(cfg);
  zolv_env sib{nullptr};
  if (!ZOLV_ERROR_ENV(env) && sibling) sib = zolv_create_shared_env(cfg, env);
  zolv_destroy_config(cfg);
  if (ZOLV_ERROR_ENV(env)) return fail("cannot create an environment");
  // The environments the commands go to: the sibling first.
  std::vector<zolv_env> envs;
  if (sibling) {
    if (ZOLV_ERROR_ENV(sib)) {
      zolv_destroy_env(env);
      return fail("cannot create a shared environment");
    }
    envs.push_back(sib);
  }
  envs.push_back(env);
  auto release = [&] {
    if (sibling) zolv_destroy_env(sib);
    zolv_destroy_env(env);
  };
  Deadline deadline;
  int groups[2] = {-1, -1};
  for (zolv_env e : envs) {
    zolv_set_termination_test(e, past_deadline, &deadline);
    if (itp) {
      // Both environments number their groups alike.
      groups[0] = zolv_create_itp_group(e);
      groups[1] = zolv_create_itp_group(e);
      if (groups[0] < 0 || groups[1] < 0 || zolv_set_itp_group(e, groups[1]) != 0) {
        std::string msg = error_of(e);
        release();
        return fail(msg);
      }
    }
  }

  std::vector<zolv_term> queries;
  int rc = 0;
  for (std::string line; rc == 0 && std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    char cmd = line[0];
    std::string rest = line.size() > 1 ? line.substr(2) : "";
    if (cmd == 'D') {
      // The sibling declares the same names again: the same declarations.
      for (zolv_env e : envs)
        if (rc == 0 && ZOLV_ERROR_TERM(zolv_from_smtlib2(e, rest.c_str()))) rc = fail(error_of(e));
    } else if (cmd == 'Q' || cmd == 'A') {
      zolv_term t = zolv_from_string(env, rest.c_str());
      if (ZOLV_ERROR_TERM(t)) rc = fail(error_of(env));
      else if (cmd == 'Q') queries.push_back(t);
      else
        for (zolv_env e : envs)
          if (rc == 0 && zolv_assert_formula(e, t) != 0) rc = fail(error_of(e));
    } else if (cmd == 'G') {
      int k = std::atoi(rest.c_str());
      if (k != 0 && k != 1) rc = fail("no group " + rest);
      else if (itp)
        for (zolv_env e : envs)
          if (rc == 0 && zolv_set_itp_group(e, groups[k]) != 0) rc = fail(error_of(e));
    } else if (cmd == 'P') {
      for (zolv_env e : envs)
        if (rc == 0 && zolv_push_backtrack_point(e) != 0) rc = fail(error_of(e));
    } else if (cmd == 'O') {
      for (zolv_env e : envs)
        if (rc == 0 && zolv_pop_backtrack_point(e) != 0) rc = fail(error_of(e));
    } else if (cmd == 'C' || cmd == 'S') {
      std::vector<std::string> lits, picked = words(rest);
      std::vector<zolv_term> assumptions;
      if (cmd == 'S') {
        std::size_t bar = rest.find('|');
        lits = items(rest.substr(0, bar));
        picked = bar == std::string::npos ? std::vector<std::string>() : words(rest.substr(bar + 1));
        for (const std::string& l : lits) {
          bool neg = l[0] == '-';
          zolv_term a = zolv_from_string(env, l.c_str() + (neg ? 1 : 0));
          if (!ZOLV_ERROR_TERM(a) && neg) a = zolv_make_not(env, a);
          if (ZOLV_ERROR_TERM(a)) {
            rc = fail(error_of(env));
            break;
          }
          assumptions.push_back(a);
        }
        // Out of the script with the environments still to release.
        if (rc != 0) break;
      }
      zolv_result r = ZOLV_UNKNOWN, first = ZOLV_UNKNOWN;
      for (zolv_env e : envs) {
        if (seconds > 0) {
          deadline.on = true;
          deadline.end = std::clock() + static_cast<std::clock_t>(seconds * CLOCKS_PER_SEC);
        }
        r = cmd == 'S' ? zolv_solve_with_assumptions(e, assumptions.data(), assumptions.size()) : zolv_solve(e);
        deadline.on = false;
        if (e.repr == sib.repr) first = r;
      }
      if (sibling && first != ZOLV_UNKNOWN && r != ZOLV_UNKNOWN && first != r) {
        rc = fail(std::string("the environment sharing the term manager answers ") +
                  (first == ZOLV_SAT ? "sat" : "unsat"));
        break;
      }
      g_abstract.sorts.clear();
      if (r == ZOLV_SAT) {
        std::printf("sat\n");
        for (const std::string& p : models ? picked : std::vector<std::string>()) {
          std::size_t i = std::strtoul(p.c_str(), nullptr, 10);
          if (i >= queries.size()) {
            rc = fail("no query " + p);
            break;
          }
          zolv_term v = zolv_get_model_value(env, queries[i]);
          if (ZOLV_ERROR_TERM(v)) {
            std::printf("refused %s\n", error_of(env).c_str());
            continue;
          }
          if (!print_pair(env, queries[i], v)) rc = fail(error_of(env));
        }
        if (rc != 0) break;
        std::printf("model\n");
        zolv_model_iterator it = models ? zolv_create_model_iterator(env) : zolv_model_iterator{nullptr};
        if (!models) {
        } else if (ZOLV_ERROR_MODEL_ITERATOR(it)) {
          std::printf("refused %s\n", error_of(env).c_str());
        } else {
          zolv_term t, v;
          while (rc == 0 && zolv_model_iterator_has_next(it)) {
            if (zolv_model_iterator_next(it, &t, &v) != 0) {
              std::printf("refused %s\n", error_of(env).c_str());
              break;
            }
            if (!print_pair(env, t, v)) rc = fail(error_of(env));
          }
          zolv_destroy_model_iterator(it);
        }
      } else if (r == ZOLV_UNSAT) {
        std::printf("unsat\n");
        if (cores) {
          size_t n = 0;
          zolv_term* core = zolv_get_unsat_core(env, &n);
          if (!core) {
            std::printf("refused %s\n", error_of(env).c_str());
          } else {
            std::printf("formulas\n");
            for (size_t i = 0; i < n; ++i) std::printf("(assert %s)\n", take(zolv_to_smtlib2_term(env, core[i])).c_str());
            zolv_free(core);
          }
        }
        if (itp && cmd == 'C') {
          zolv_term i = zolv_get_interpolant(env, groups, 1);
          if (ZOLV_ERROR_TERM(i)) std::printf("refused interpolant: %s\n", error_of(env).c_str());
          else std::printf("interpolant %s\n", take(zolv_to_smtlib2_term(env, i)).c_str());
        }
        if (cmd == 'S') {
          size_t n = 0;
          zolv_term* core = zolv_get_unsat_assumptions(env, &n);
          if (!core) {
            std::printf("refused %s\n", error_of(env).c_str());
          } else {
            std::string line = "core";
            for (size_t i = 0; i < n; ++i)
              for (size_t j = 0; j < assumptions.size(); ++j)
                if (core[i].repr == assumptions[j].repr) line += " " + lits[j];
            zolv_free(core);
            std::printf("%s\n", line.c_str());
          }
        }
      } else {
        std::printf("unknown %s\n", error_of(env).c_str());
      }
      std::printf("end\n");
      std::fflush(stdout);
    } else {
      rc = fail(std::string("unknown command: ") + cmd);
    }
  }
  release();
  return rc;
}

}  // namespace

int main(int argc, char** argv) { return batch_or_run(argc, argv, run); }
