// Checks of IC3 answers on annotated arithmetic systems by z3: the
// system's formulas as z3 functions, the inductiveness queries of an
// invariant, the replay of a trace over the unrolling and the one-relation
// Horn form. Shared by the unit tests and the comparison driver.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "unit/zolv/ic3/ic3_support.h"

namespace ic3smt_check {

using namespace ic3_test;


struct System {
  std::string name, text;
  std::vector<std::pair<std::string, std::string>> cur;  // name, sort
  std::vector<std::string> next;
  std::vector<std::pair<std::string, std::string>> inputs;
  std::map<int, int> expect;  // property -> 0 holds, 1 violated
  std::vector<std::string> skip_rows;
  // The declarations of uninterpreted functions, for the z3 scripts.
  std::string fun_decls;
};

inline System read_system_text(const std::string& text, const std::string& name)
{
  System s;
  s.name = name;
  s.text = text;
  std::map<std::string, std::string> sorts;
  std::vector<std::string> order;
  const std::string& t = s.text;
  // A token: up to a blank or a parenthesis.
  auto token = [&](std::size_t at) {
    std::size_t e = at;
    while (e < t.size() && t[e] != ' ' && t[e] != '(' && t[e] != ')' && t[e] != '\n') ++e;
    return t.substr(at, e - at);
  };
  // A sort: a token or a balanced parenthesised expression.
  auto sort_at = [&](std::size_t at) {
    if (t[at] != '(') return token(at);
    std::size_t e = at;
    for (int depth = 0; e < t.size(); ++e) {
      if (t[e] == '(') ++depth;
      if (t[e] == ')' && --depth == 0) break;
    }
    return t.substr(at, e + 1 - at);
  };
  for (std::size_t at = t.find("(declare-fun "); at != std::string::npos; at = t.find("(declare-fun ", at + 1)) {
    const std::string n = token(at + 13);
    const std::size_t sp = at + 13 + n.size();
    if (t.compare(sp, 4, " () ") != 0) {
      s.fun_decls += t.substr(at, t.find('\n', at) - at) + "\n";
      continue;
    }
    sorts[n] = sort_at(sp + 4);
    order.push_back(n);
  }
  std::map<std::string, bool> used;
  for (std::size_t at = t.find("(! "); at != std::string::npos; at = t.find("(! ", at + 1)) {
    const std::string c = token(at + 3);
    const std::size_t k = at + 3 + c.size();
    if (t.compare(k, 7, " :next ") != 0) continue;
    const std::string n = token(k + 7);
    s.cur.emplace_back(c, sorts[c]);
    s.next.push_back(n);
    used[c] = used[n] = true;
  }
  for (const std::string& v : order)
    if (!used[v]) s.inputs.emplace_back(v, sorts[v]);
  std::istringstream lines(t);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("; EXPECT ", 0) == 0) {
      std::istringstream w(line.substr(9));
      int p = -1;
      std::string v;
      if (w >> p >> v && (v == "holds" || v == "violated")) s.expect[p] = v == "holds" ? 0 : 1;
    } else if (line.rfind("; SKIP-ROW ", 0) == 0) {
      s.skip_rows.push_back(line.substr(11));
    }
  }
  return s;
}

inline System read_system_file(const std::string& path, const std::string& name)
{
  std::ifstream in(path);
  std::stringstream buf;
  buf << in.rdbuf();
  return read_system_text(buf.str(), name);
}


// The system's formulas as z3 functions over its variables.
struct Z3Form {
  std::string params_cur, params_all, params_ci, sorts_cur, sorts_ci;
  std::string defs;
};

inline std::string sm(Env& e, zolv_term t) { return take(zolv_to_smtlib2_term(e.env, t)); }

inline Z3Form z3_form(Env& e, Handle& h, const System& s)
{
  Z3Form f;
  for (auto& [n, t] : s.cur) {
    f.params_cur += "(" + n + " " + t + ")";
    f.sorts_cur += " " + t;
  }
  f.params_ci = f.params_cur;
  f.sorts_ci = f.sorts_cur;
  for (auto& [n, t] : s.inputs) {
    f.params_ci += "(" + n + " " + t + ")";
    f.sorts_ci += " " + t;
  }
  f.params_all = f.params_ci;
  for (std::size_t i = 0; i < s.next.size(); ++i) f.params_all += "(" + s.next[i] + " " + s.cur[i].second + ")";
  f.defs = s.fun_decls + "(define-fun Init (" + f.params_cur + ") Bool " + sm(e, zolv_ic3_get_init(h)) + ")\n";
  f.defs += "(define-fun Trans (" + f.params_all + ") Bool " + sm(e, zolv_ic3_get_trans(h)) + ")\n";
  for (int p = 0, n = zolv_ic3_num_properties(h); p < n; ++p)
    f.defs += "(define-fun P" + std::to_string(p) + " (" + f.params_ci + ") Bool " +
              sm(e, zolv_ic3_get_property(h, p)) + ")\n";
  return f;
}

// The system as the handle holds it after zolv_ic3_init: encoding
// term-level if-then-else away adds state variables with their side
// constraints, which an invariant may name (a counterexample is shown over
// the declared variables only). The declared system when nothing was added.
inline System encoded_system(Handle& h, const System& s)
{
  System r = read_system_text(take(zolv_ic3_to_smtlib2(h)), s.name);
  if (r.cur.size() <= s.cur.size()) return s;
  r.expect = s.expect;
  r.skip_rows = s.skip_rows;
  return r;
}

// Applies a function to copies of the variables named with a suffix.
inline std::string app(const std::string& fn, const std::vector<std::string>& names, const std::string& suffix)
{
  std::string r = "(" + fn;
  for (const std::string& n : names) r += " " + n + suffix;
  return names.empty() ? fn : r + ")";
}

struct Outcome {
  int rc = -100;
  std::string error;
  std::vector<std::vector<std::string>> witness;
  std::map<std::string, std::string> stats;
};

inline Outcome run(Env& e, Handle& h, int prop)
{
  Outcome o;
  o.rc = zolv_ic3_prove(h, prop);
  if (o.rc < 0) o.error = h.error();
  if (o.rc == 0 || o.rc == 1) {
    zolv_term* w = zolv_ic3_witness(h);
    for (std::size_t i = 0; w && w[i].repr;) {
      o.witness.emplace_back();
      for (; w[i].repr; ++i) o.witness.back().push_back(sm(e, w[i]));
      ++i;
    }
    zolv_free(w);
  }
  char** st = zolv_ic3_stats(h);
  for (std::size_t i = 0; st && st[i]; i += 2) {
    o.stats[st[i]] = st[i + 1];
    zolv_free(st[i]);
    zolv_free(st[i + 1]);
  }
  zolv_free(st);
  return o;
}

// Whether a witness names a state variable of wide that narrow lacks.
inline bool names_beyond(const Outcome& o, const System& narrow, const System& wide)
{
  std::map<std::string, bool> known;
  for (auto& [n, t] : narrow.cur) known[n] = true;
  auto symbol_char = [](char c) { return c != ' ' && c != '(' && c != ')' && c != '\n' && c != '\t'; };
  for (auto& [n, t] : wide.cur) {
    if (known.count(n)) continue;
    for (const auto& lits : o.witness)
      for (const std::string& l : lits)
        for (std::size_t at = l.find(n); at != std::string::npos; at = l.find(n, at + 1))
          if ((at == 0 || !symbol_char(l[at - 1])) && (at + n.size() == l.size() || !symbol_char(l[at + n.size()])))
            return true;
  }
  return false;
}

inline std::vector<std::string> names_of(const std::vector<std::pair<std::string, std::string>>& v)
{
  std::vector<std::string> r;
  for (auto& p : v) r.push_back(p.first);
  return r;
}

// The three inductiveness queries of an invariant, each to be unsat.
inline std::string invariant_script(const System& s, const Z3Form& f, int prop, const Outcome& o)
{
  std::string inv = "(and true";
  for (const auto& clause : o.witness) {
    inv += " (or false";
    for (const std::string& l : clause) inv += " " + l;
    inv += ")";
  }
  inv += ")";
  std::vector<std::string> cur = names_of(s.cur), ins = names_of(s.inputs), ci = cur;
  ci.insert(ci.end(), ins.begin(), ins.end());
  std::string r = f.defs + "(define-fun Inv (" + f.params_cur + ") Bool " + inv + ")\n";
  auto decls = [&](const std::string& suffix) {
    std::string d;
    for (auto& [n, t] : s.cur) d += "(declare-const " + n + suffix + " " + t + ")";
    for (auto& [n, t] : s.inputs) d += "(declare-const " + n + suffix + " " + t + ")";
    return d;
  };
  std::vector<std::string> all = ci;
  std::string nexts;
  for (std::size_t i = 0; i < s.cur.size(); ++i) nexts += " " + s.cur[i].first + "__1";
  std::string trans = "(Trans";
  for (const std::string& n : ci) trans += " " + n + "__0";
  trans += nexts + ")";
  r += "(push)" + decls("__0") + "(assert (and " + app("Init", cur, "__0") + " (not " + app("Inv", cur, "__0") +
       ")))(check-sat)(pop)\n";
  r += "(push)" + decls("__0") + decls("__1") + "(assert (and " + app("Inv", cur, "__0") + " " + trans + " (not " +
       app("Inv", cur, "__1") + ")))(check-sat)(pop)\n";
  r += "(push)" + decls("__0") + "(assert (and " + app("Inv", cur, "__0") + " (not " +
       app("P" + std::to_string(prop), ci, "__0") + ")))(check-sat)(pop)\n";
  return r;
}

// z3's lines on a script of count queries each to be answered want:
// "ok" when all are; "failed" when one has another answer (the opposite
// one, an error) or answers are missing; "timeout" when z3 ran out of time
// or said unknown before any contrary answer, which judges nothing.
inline std::string peer_verdict(const std::vector<std::string>& out, const std::string& want, std::size_t count)
{
  std::size_t agree = 0;
  bool undecided = false;
  for (const std::string& l : out) {
    if (l == want)
      ++agree;
    else if (l == "timeout" || l == "unknown")
      undecided = true;
    else
      return "failed";
  }
  if (agree == count && !undecided) return "ok";
  return undecided && agree < count ? "timeout" : "failed";
}

// The trace fixed step by step over the unrolling; to be sat.
inline std::string trace_script(const System& s, const Z3Form& f, int prop, const Outcome& o)
{
  std::vector<std::string> cur = names_of(s.cur), ins = names_of(s.inputs), ci = cur;
  ci.insert(ci.end(), ins.begin(), ins.end());
  std::string r = f.defs;
  const std::size_t n = o.witness.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::string step = "(and true";
    for (const std::string& l : o.witness[k]) step += " " + l;
    r += "(define-fun S" + std::to_string(k) + " (" + f.params_ci + ") Bool " + step + "))\n";
    for (auto& [v, t] : s.cur) r += "(declare-const " + v + "__" + std::to_string(k) + " " + t + ")";
    for (auto& [v, t] : s.inputs) r += "(declare-const " + v + "__" + std::to_string(k) + " " + t + ")";
    r += "\n";
  }
  r += "(assert " + app("Init", cur, "__0") + ")\n";
  for (std::size_t k = 0; k < n; ++k) {
    const std::string sk = "__" + std::to_string(k);
    r += "(assert " + app("S" + std::to_string(k), ci, sk) + ")\n";
    if (k + 1 < n) {
      std::string t = "(Trans";
      for (const std::string& v : ci) t += " " + v + sk;
      for (const std::string& v : cur) t += " " + v + "__" + std::to_string(k + 1);
      r += "(assert " + t + "))\n";
    }
  }
  if (n > 0) r += "(assert (not " + app("P" + std::to_string(prop), ci, "__" + std::to_string(n - 1)) + "))\n";
  r += "(check-sat)\n";
  return r;
}

// The one-relation Horn form: sat means the property holds.
inline std::string horn_script(const System& s, const Z3Form& f, int prop)
{
  std::vector<std::string> cur = names_of(s.cur), ins = names_of(s.inputs), ci = cur;
  ci.insert(ci.end(), ins.begin(), ins.end());
  std::string r = "(set-logic HORN)\n" + f.defs + "(declare-fun Inv (" + f.sorts_cur + ") Bool)\n";
  std::string nexts;
  for (const std::string& v : s.next) nexts += " " + v;
  r += "(assert (forall (" + f.params_cur + ") (=> " + app("Init", cur, "") + " " + app("Inv", cur, "") + ")))\n";
  std::string trans = "(Trans";
  for (const std::string& v : ci) trans += " " + v;
  trans += nexts + ")";
  r += "(assert (forall (" + f.params_all + ") (=> (and " + app("Inv", cur, "") + " " + trans + ") " +
       app("Inv", s.next, "") + ")))\n";
  r += "(assert (forall (" + f.params_ci + ") (=> (and " + app("Inv", cur, "") + " (not " +
       app("P" + std::to_string(prop), ci, "") + ")) false)))\n(check-sat)\n";
  return r;
}

// The parameters of a system (the constants annotated ":param true") with
// their declarations, and the good region a "; REGION" line gives.
struct ParamInfo {
  std::vector<std::string> names;
  std::string decls;
  std::string region;
};

inline ParamInfo read_params(const System& s)
{
  ParamInfo r;
  const std::string& t = s.text;
  for (std::size_t at = t.find("(! "); at != std::string::npos; at = t.find("(! ", at + 1)) {
    const std::size_t e = t.find(' ', at + 3);
    if (e == std::string::npos || t.compare(e, 13, " :param true)") != 0) continue;
    const std::string n = t.substr(at + 3, e - at - 3);
    r.names.push_back(n);
    for (auto& [v, sort] : s.cur)
      if (v == n) r.decls += "(declare-fun " + n + " () " + sort + ")";
  }
  std::istringstream lines(t);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("; REGION ", 0) == 0) r.region = line.substr(9);
  return r;
}

// A region R of good parameter values, judged without the engine that gave
// it: equal to the file's REGION (when given) by z3; the system with R added
// to its init safe by z3's Horn engine; and, for a value of the first
// parameter outside R that z3 picks, concrete IC3 (mode 0) finds a
// counterexample that z3 replays. "ok", or what failed.
inline std::string check_region(Env& e, const System& s, const ParamInfo& pi, int prop, const std::string& region,
                                int horn_seconds = 60)
{
  if (!have_z3()) return "none";
  if (!pi.region.empty()) {
    std::vector<std::string> q = z3(pi.decls + "(assert (not (= " + region + " " + pi.region + ")))(check-sat)");
    if (q.empty() || q[0] != "unsat") return "region differs from " + pi.region;
  }
  auto with_init = [&](const std::string& c) {
    System r = s;
    r.text += "\n(assert (! " + c + " :init true))\n";
    return r;
  };
  {
    const System in = with_init(region);
    Handle h(e);
    if (zolv_ic3_from_smtlib2(h, in.text.c_str()) != 0) return "inside: " + h.error();
    std::vector<std::string> horn = z3(horn_script(in, z3_form(e, h, in), prop), horn_seconds);
    if (horn.empty() || horn[0] != "sat") return "inside: z3 horn says " + (horn.empty() ? "nothing" : horn[0]);
  }
  if (pi.names.empty()) return "ok";
  const std::string p = pi.names[0];
  std::vector<std::string> v = z3(pi.decls + "(assert (not " + region + "))(check-sat)(get-value (" + p + "))");
  if (!v.empty() && v[0] == "unsat") return "ok";  // no value outside
  const std::string prefix = "((" + p + " ";
  if (v.size() != 2 || v[0] != "sat" || v[1].rfind(prefix, 0) != 0) return "outside: no value from z3";
  const std::string value = v[1].substr(prefix.size(), v[1].size() - prefix.size() - 2);
  const System out = with_init("(and (not " + region + ") (= " + p + " " + value + "))");
  Handle h(e);
  if (zolv_ic3_from_smtlib2(h, out.text.c_str()) != 0 || zolv_ic3_init(h, 0) != 0) return "outside: " + h.error();
  Outcome o = run(e, h, prop);
  if (o.rc != 1) return "outside: " + p + " = " + value + " gives " + std::to_string(o.rc) + " " + o.error;
  std::vector<std::string> replay = z3(trace_script(out, z3_form(e, h, out), prop, o));
  if (replay.empty() || replay[0] != "sat") return "outside: trace not replayed";
  return "ok";
}

inline void check_answer(Env& e, Handle& h, const System& s, int prop, const Outcome& o, const std::string& where)
{
  if (!have_z3()) return;
  Z3Form f = z3_form(e, h, s);
  if (o.rc == 0) {
    std::vector<std::string> out = z3(invariant_script(s, f, prop, o));
    ASSERT_EQ(out.size(), 3u) << where << invariant_script(s, f, prop, o);
    for (const std::string& l : out) EXPECT_EQ(l, "unsat") << where << "\n" << invariant_script(s, f, prop, o);
  } else if (o.rc == 1) {
    std::vector<std::string> out = z3(trace_script(s, f, prop, o));
    ASSERT_EQ(out.size(), 1u) << where << "\n" << trace_script(s, f, prop, o) << "\n" << (out.empty() ? "" : out[1]);
    EXPECT_EQ(out[0], "sat") << where << "\n" << trace_script(s, f, prop, o);
  }
}

}  // namespace ic3smt_check
