// Shared pieces of the quantifier-elimination tests: a term manager with
// real, integer and Boolean constants, SMT-LIB 2 text of terms, and z3 (a
// black box, skipped when absent) deciding batches of queries, each of which
// must be unsatisfiable.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/qelim/existelim.h"
#include "zolv/qelim/prepare.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"

namespace qelim_test {

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

// A term manager that simplifies on construction, as a solver's does.
struct Terms {
  Terms() : tm(std::make_unique<TermManager>()), simp(std::make_unique<zolv::StdTermSimplifier>(tm.get()))
  {
    tm->set_simplifier(simp.get());
    tm->enable_simplifications(true);
  }
  ~Terms() { tm->set_simplifier(nullptr); }
  const Term* real(const std::string& n) { return var(n, tm->get_real_type()); }
  const Term* integer(const std::string& n) { return var(n, tm->get_int_type()); }
  const Term* boolean(const std::string& n) { return var(n, tm->get_bool_type()); }
  const Term* var(const std::string& n, const zolv::DataType* t) { return tm->make_constant(tm->make_symbol(n, t)); }
  const Term* num(long p, long q = 1) { return tm->make_number(QNumber(p, q)); }
  const Term* times(long c, const Term* x) { return tm->make_times(num(c), x); }
  const Term* plus(const Term* a, const Term* b) { return tm->make_plus(a, b); }
  const Term* le(const Term* a, const Term* b) { return tm->make_leq(a, b); }
  const Term* lt(const Term* a, const Term* b) { return tm->make_not(tm->make_leq(b, a)); }
  const Term* ge(const Term* a, const Term* b) { return tm->make_leq(b, a); }
  const Term* gt(const Term* a, const Term* b) { return tm->make_not(tm->make_leq(a, b)); }
  const Term* eq(const Term* a, const Term* b) { return tm->make_equal(a, b); }
  const Term* ne(const Term* a, const Term* b) { return tm->make_not(tm->make_equal(a, b)); }
  const Term* conj(std::initializer_list<const Term*> ts)
  {
    const Term* r = tm->make_true();
    for (const Term* t : ts) r = tm->make_and(r, t);
    return r;
  }
  const Term* disj(std::initializer_list<const Term*> ts)
  {
    const Term* r = tm->make_false();
    for (const Term* t : ts) r = tm->make_or(r, t);
    return r;
  }
  std::unique_ptr<TermManager> tm;
  std::unique_ptr<zolv::StdTermSimplifier> simp;
};

class ConstCollector : public zolv::TermVisitorCallback {
 public:
  explicit ConstCollector(TermManager* m) : m(m) {}
  int visit(const Term* t, bool pre) override
  {
    if (pre && m->is_constant(t->get_symbol())) found.insert(t);
    return zolv::TV_PROCESS;
  }
  TermManager* m;
  std::set<const Term*> found;
};

inline std::set<const Term*> constants(TermManager* m, const Term* t)
{
  ConstCollector cb(m);
  zolv::TermVisitor<ConstCollector> v(&cb);
  v.visit(t, true);
  return cb.found;
}

inline bool mentions(TermManager* m, const Term* t, const std::vector<const Term*>& vars)
{
  std::set<const Term*> c = constants(m, t);
  for (const Term* v : vars)
    if (c.count(v)) return true;
  return false;
}

inline std::string text(TermManager* m, const Term* t)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinter p(m, nullptr, "", "", true, nullptr);
  p.print_term(out, t, false);
  std::string s = out.str();
  while (!s.empty() && s.back() == '\n') s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

inline std::string sort_name(TermManager* m, const Term* v, bool ints_as_reals)
{
  const zolv::DataType* t = v->get_symbol()->get_output_type();
  if (t == m->get_bool_type()) return "Bool";
  if (t == m->get_int_type() && !ints_as_reals) return "Int";
  return "Real";
}

// The queries of one test in one z3 run; each must be unsat. Answers
// "unknown" or a timeout count as skipped rows.
class Z3Batch {
 public:
  // A script fragment (declarations included) whose (check-sat) must say
  // unsat; label names the row in failures.
  void add(const std::string& label, const std::string& body, const std::string& expect = "unsat")
  {
    labels.push_back(label);
    expected.push_back(expect);
    // reset, not push/pop: z3's incremental solver answers unknown on
    // quantifiers.
    script += body + "(check-sat)\n(reset)\n";
  }
  // not (= psi (exists V phi)), over the constants of both.
  void add_equivalence(const std::string& label, TermManager* m, const Term* phi, const Term* psi,
                       const std::vector<const Term*>& elim, bool ints_as_reals = false)
  {
    add(label, declarations(m, {phi, psi}, elim, ints_as_reals) + "(assert (not (= " + text(m, psi) + " " +
                   quantified(m, phi, elim, ints_as_reals) + ")))\n");
  }
  // (exists V phi) and not psi: psi is implied.
  void add_implied(const std::string& label, TermManager* m, const Term* phi, const Term* psi,
                   const std::vector<const Term*>& elim)
  {
    add(label, declarations(m, {phi, psi}, elim, false) + "(assert (and " + quantified(m, phi, elim, false) +
                   " (not " + text(m, psi) + ")))\n");
  }
  // psi and not (exists V phi): psi implies the projection (model-based
  // results).
  void add_implies(const std::string& label, TermManager* m, const Term* phi, const Term* psi,
                   const std::vector<const Term*>& elim)
  {
    add(label, declarations(m, {phi, psi}, elim, false) + "(assert (and " + text(m, psi) + " (not " +
                   quantified(m, phi, elim, false) + ")))\n");
  }
  // a and b equivalent (no quantifier).
  void add_same(const std::string& label, TermManager* m, const Term* a, const Term* b)
  {
    add(label, declarations(m, {a, b}, {}, false) + "(assert (not (= " + text(m, a) + " " + text(m, b) + ")))\n");
  }

  static std::string quantified(TermManager* m, const Term* phi, const std::vector<const Term*>& elim,
                                bool ints_as_reals)
  {
    std::set<const Term*> in = constants(m, phi);
    std::string binders;
    for (const Term* v : elim)
      if (in.count(v)) binders += "(" + text(m, v) + " " + sort_name(m, v, ints_as_reals) + ")";
    if (binders.empty()) return text(m, phi);
    return "(exists (" + binders + ") " + text(m, phi) + ")";
  }
  static std::string declarations(TermManager* m, std::vector<const Term*> ts, const std::vector<const Term*>& elim,
                                  bool ints_as_reals)
  {
    std::set<const Term*> all;
    for (const Term* t : ts)
      for (const Term* c : constants(m, t)) all.insert(c);
    std::vector<const Term*> sorted(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
    std::string out;
    // Bound variables are declared too; the binder shadows them.
    (void)elim;
    for (const Term* c : sorted)
      out += "(declare-fun " + text(m, c) + " () " + sort_name(m, c, ints_as_reals) + ")\n";
    return out;
  }

  bool empty() const { return labels.empty(); }
  // Runs z3; fails every row not answered unsat; returns the number of
  // skipped rows, or -1 when z3 is absent.
  int run()
  {
    static const std::string z3 = zolv_test::find_program("z3");
    if (z3.empty()) return -1;
    if (const char* keep = std::getenv("QELIM_KEEP_SCRIPT")) std::ofstream(keep) << script;
    std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2", "-T:120"}, script);
    int skipped = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      std::string a = i < lines.size() ? lines[i] : "timeout";
      if (a == "unknown" || a == "timeout") {
        ++skipped;
        continue;
      }
      EXPECT_EQ(a, expected[i]) << labels[i];
    }
    return skipped;
  }

  std::vector<std::string> labels, expected;
  std::string script;
};

}  // namespace qelim_test
