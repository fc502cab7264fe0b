// Checks of Horn-clause results by z3 as a black box: a clause list printed
// back as a HORN script, and a transition system taken from a handle's
// getters, unrolled for z3 to replay a counterexample or to check an
// invariant's three conditions.
#pragma once

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/ic3/ic3_support.h"
#include "zolv/ic3/hornclauses.h"
#include "zolv/terms/smtlibprinter.h"

namespace ic3_test {

// z3's first answer line ("sat", "unsat", "unknown", "timeout" or an
// error), with a time limit in seconds.
inline std::string z3_first(const std::string& script, int seconds)
{
  static const std::string path = zolv_test::find_program("z3");
  if (path.empty()) return "";
  std::vector<std::string> out = zolv_test::run_script(path, {"-smt2", "-T:" + std::to_string(seconds)}, script);
  return out.empty() ? "" : out[0];
}

// The clauses as a HORN script: the variables made by the reader and the
// rewriter (names with a leading dot) universally quantified per clause,
// every other symbol declared.
inline std::string horn_script(zolv::TermManager& tm, const std::vector<zolv::ic3::HornClause>& clauses)
{
  using namespace zolv;
  SmtLib2TermPrinter pr(&tm, nullptr, "", "", false, nullptr);
  auto text = [&](const Term* t) {
    std::ostringstream o;
    pr.print_single_term(o, t, false);
    return o.str();
  };
  std::map<std::uint64_t, const Symbol*> decls;
  std::ostringstream body;
  for (const ic3::HornClause& c : clauses) {
    std::map<std::uint64_t, const Term*> bound;
    std::vector<const Term*> roots{c.constraint};
    if (c.head) roots.push_back(c.head);
    roots.insert(roots.end(), c.body.begin(), c.body.end());
    std::set<const Term*> seen;
    std::vector<const Term*> st(roots.begin(), roots.end());
    while (!st.empty()) {
      const Term* t = st.back();
      st.pop_back();
      if (!seen.insert(t).second) continue;
      const Symbol* s = t->get_symbol();
      if (t->get_arity() == 0 && tm.is_constant(s)) {
        if (s->name[0] == '.')
          bound[t->get_id()] = t;
        else
          decls[s->id] = s;
      } else if (tm.is_uninterpreted_function(s)) {
        decls[s->id] = s;
      }
      for (std::size_t i = 0; i < t->get_arity(); ++i) st.push_back(t->get_child(i));
    }
    std::string m = "(and " + text(c.constraint);
    for (const Term* b : c.body) m += " " + text(b);
    m += ")";
    m = "(=> " + m + " " + (c.head ? text(c.head) : std::string("false")) + ")";
    if (!bound.empty()) {
      std::string q = "(forall (";
      for (auto& [id, v] : bound)
        q += "(" + pr.to_smtlib(v->get_symbol()) + " " + pr.to_smtlib(v->get_symbol()->get_output_type()) + ")";
      m = q + ") " + m + ")";
    }
    body << "(assert " << m << ")\n";
  }
  std::ostringstream s;
  s << "(set-logic HORN)\n";
  for (auto& [id, sym] : decls) {
    s << "(declare-fun " << pr.to_smtlib(sym) << " (";
    for (std::size_t i = 0; i < sym->arity; ++i)
      s << (i ? " " : "") << pr.to_smtlib(sym->type->get_component(i + 1));
    s << ") " << pr.to_smtlib(sym->get_output_type()) << ")\n";
  }
  s << body.str() << "(check-sat)\n";
  return s.str();
}

// A transition system as text for z3: variables with sorts, and the
// bodies of init, trans and the property over them.
struct SysText {
  std::vector<std::pair<std::string, std::string>> state, next, inputs;  // name, sort
  std::string init, trans, prop;

  std::string at(const std::string& v, int k) const
  {
    // Names with bars keep them around the step mark.
    if (!v.empty() && v[0] == '|') return v.substr(0, v.size() - 1) + "@" + std::to_string(k) + "|";
    return v + "@" + std::to_string(k);
  }
  std::string timed(const std::string& body, int k) const
  {
    std::ostringstream s;
    if (state.empty() && inputs.empty()) return body;
    s << "(let (";
    for (std::size_t i = 0; i < state.size(); ++i)
      s << "(" << state[i].first << " " << at(state[i].first, k) << ")(" << next[i].first << " "
        << at(state[i].first, k + 1) << ")";
    for (auto& [v, sort] : inputs) s << "(" << v << " " << at(v, k) << ")";
    s << ") " << body << ")";
    return s.str();
  }
  std::string declare(int steps) const
  {
    std::ostringstream s;
    for (int i = 0; i <= steps; ++i) {
      for (auto& [v, sort] : state) s << "(declare-fun " << at(v, i) << " () " << sort << ")";
      for (auto& [v, sort] : inputs) s << "(declare-fun " << at(v, i) << " () " << sort << ")";
    }
    s << "\n";
    return s.str();
  }
};

// Splits "(declare-fun N () S)" lines and the "(assert B)" of a printed
// term into the declarations and B.
inline void split_printed(const std::string& script, std::map<std::string, std::string>& decls, std::string& body)
{
  std::istringstream in(script);
  std::string line, text;
  bool in_assert = false;
  body.clear();
  while (std::getline(in, line)) {
    if (!in_assert && line.rfind("(declare-fun ", 0) == 0) {
      std::size_t p = line.find(" () ");
      if (p == std::string::npos) continue;
      decls[line.substr(13, p - 13)] = line.substr(p + 4, line.size() - p - 5);
    } else if (!in_assert && line.rfind("(assert ", 0) == 0) {
      in_assert = true;
      text = line.substr(8);
    } else if (in_assert) {
      if (line.rfind("(check-sat", 0) == 0 || line.rfind("(exit", 0) == 0) break;
      text += "\n" + line;
    }
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!text.empty() && text.back() == ')') text.pop_back();
  body = text;
}

// The printer's let labels (".def_N") are outside bars; z3 keeps leading
// dots for itself, so they are renamed.
inline std::string printed(zolv_env env, zolv_term t)
{
  std::string s = take(zolv_to_smtlib2_ext(env, t, "", 0));
  bool in_bars = false;
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '|') in_bars = !in_bars;
    if (!in_bars && s.compare(i, 5, ".def_") == 0) {
      r += "Zdef_";
      i += 4;
      continue;
    }
    r += s[i];
  }
  return r;
}

// The handle's system through its getters (property `prop`).
inline bool system_text(zolv_env env, zolv_ic3 h, int prop, SysText& out)
{
  std::map<std::string, std::string> decls;
  std::string body;
  auto grab = [&](zolv_term t, std::string& dst) {
    if (ZOLV_ERROR_TERM(t)) return false;
    split_printed(printed(env, t), decls, body);
    dst = body;
    return true;
  };
  if (!grab(zolv_ic3_get_init(h), out.init) || !grab(zolv_ic3_get_trans(h), out.trans) ||
      !grab(zolv_ic3_get_property(h, prop), out.prop))
    return false;
  std::set<std::string> known;
  int n = zolv_ic3_num_state_vars(h);
  for (int i = 0; i < n; ++i) {
    zolv_term c, x;
    if (zolv_ic3_get_state_var(h, i, &c, &x) != 0) return false;
    std::map<std::string, std::string> d;
    std::string b;
    split_printed(printed(env, c), d, b);
    std::string cn = b;
    split_printed(printed(env, x), d, b);
    std::string nn = b;
    decls.insert(d.begin(), d.end());
    out.state.emplace_back(cn, d[cn]);
    out.next.emplace_back(nn, d[nn]);
    known.insert(cn);
    known.insert(nn);
  }
  for (auto& [name, sort] : decls)
    if (!known.count(name)) out.inputs.emplace_back(name, sort);
  return true;
}

// z3 on the unrolling with the cubes of a counterexample: "sat" when the
// trace is a path from an initial state to a bad state.
inline std::string replay_cex(zolv_env env, const SysText& s, const std::vector<std::vector<zolv_term>>& cubes)
{
  // A violation in the initial state may come without any cube.
  int k = cubes.empty() ? 0 : static_cast<int>(cubes.size()) - 1;
  std::ostringstream q;
  q << s.declare(k + 1);
  q << "(assert " << s.timed(s.init, 0) << ")\n";
  for (int i = 0; i < k; ++i) q << "(assert " << s.timed(s.trans, i) << ")\n";
  for (int i = 0; i < static_cast<int>(cubes.size()); ++i)
    for (zolv_term t : cubes[static_cast<std::size_t>(i)]) {
      std::map<std::string, std::string> d;
      std::string b;
      split_printed(printed(env, t), d, b);
      q << "(assert " << s.timed(b, i) << ")\n";
    }
  q << "(assert (not " << s.timed(s.prop, k) << "))\n(check-sat)\n";
  std::string r = z3_first(q.str(), 60);
  if (r != "sat" && std::getenv("QORVY_HORN_DUMP")) std::cerr << q.str();
  return r;
}

// z3 on the unrollings of depth 0 .. K in turn: "sat" when some bad state
// is reachable within K steps. Checks a violation whose trace the witness
// format cannot carry (an empty cube ends the list).
inline std::string bounded_reach(const SysText& s, int K)
{
  std::ostringstream q;
  q << s.declare(K + 1) << "(assert " << s.timed(s.init, 0) << ")\n";
  for (int k = 0; k <= K; ++k) {
    q << "(push 1)(assert (not " << s.timed(s.prop, k) << "))(check-sat)(pop 1)\n";
    q << "(assert " << s.timed(s.trans, k) << ")\n";
  }
  static const std::string path = zolv_test::find_program("z3");
  if (path.empty()) return "";
  std::vector<std::string> out = zolv_test::run_script(path, {"-smt2", "-T:60"}, q.str());
  for (const std::string& line : out)
    if (line == "sat") return "sat";
  if (std::getenv("QORVY_HORN_DUMP")) std::cerr << q.str();
  return out.empty() ? "" : out.back();
}

// The three conditions of an inductive invariant over the state, each
// negation for z3: "unsat unsat unsat" when it holds.
inline std::string check_invariant(const SysText& s, const std::string& inv)
{
  std::string r;
  // The lets of step 1 name the next copies at step 2.
  std::string base = s.declare(2);
  r += z3_first(base + "(assert " + s.timed(s.init, 0) + ")(assert (not " + s.timed(inv, 0) + "))(check-sat)", 60);
  r += " " + z3_first(base + "(assert " + s.timed(inv, 0) + ")(assert " + s.timed(s.trans, 0) +
                          ")(assert (not " + s.timed(inv, 1) + "))(check-sat)",
                      60);
  r += " " + z3_first(base + "(assert " + s.timed(inv, 0) + ")(assert (not " + s.timed(s.prop, 0) + "))(check-sat)", 60);
  return r;
}

// z3's check of the witness of the last prove on property 0 (`result` 0
// holds, 1 violated): "ok", or "failed: WHY". An invariant's clauses are
// checked by their three conditions, a counterexample by its replay (or by
// a bounded search up to `max_k` when the trace carries no cubes).
inline std::string witness_check(zolv_env env, zolv_ic3 h, int result, int max_k)
{
  SysText s;
  if (!system_text(env, h, 0, s)) return "failed: no system text";
  zolv_term* w = zolv_ic3_witness(h);
  std::vector<std::vector<zolv_term>> lists;
  for (std::size_t i = 0; w && w[i].repr;) {
    lists.emplace_back();
    for (; w[i].repr; ++i) lists.back().push_back(w[i]);
    ++i;
  }
  std::string verdict;
  if (result == 1) {
    verdict = lists.empty() ? bounded_reach(s, max_k) : replay_cex(env, s, lists);
    verdict = verdict == "sat" ? "ok" : "failed: z3 says " + verdict;
  } else {
    std::string inv = "(and true";
    for (auto& clause : lists) {
      inv += " (or false";
      for (zolv_term t : clause) {
        std::map<std::string, std::string> d;
        std::string b;
        split_printed(printed(env, t), d, b);
        inv += " " + b;
      }
      inv += ")";
    }
    inv += ")";
    std::string r = check_invariant(s, inv);
    verdict = r == "unsat unsat unsat" ? "ok" : "failed: z3 says " + r;
    if (verdict != "ok" && std::getenv("QORVY_HORN_DUMP")) std::cerr << "invariant: " << inv << "\n";
  }
  zolv_free(w);
  return verdict;
}

}  // namespace ic3_test
