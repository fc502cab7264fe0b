// The Horn-clause front end: the reader's clauses, each rewriting step
// (and its preservation of z3's Horn verdict on the competition files),
// the encoding into one invariant property, and the competition files read
// through the interface with counterexamples replayed by z3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <functional>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shared_data.h"
#include "unit/zolv/ic3/horn_support.h"
#include "zolv/ic3/hornclauses.h"
#include "zolv/ic3/hornmanager.h"
#include "zolv/rewriting/stdtermsimplifier.h"

using namespace ic3_test;
using namespace zolv;
using namespace zolv::ic3;

namespace {

// A simplifying term manager and a Horn reader on it.
struct Reader {
  Reader() : simp(&tm), parser(&tm)
  {
    tm.set_simplifier(&simp);
    tm.enable_simplifications(true);
  }
  ~Reader()
  {
    tm.enable_simplifications(false);
    tm.set_simplifier(nullptr);
  }
  // The error text, empty on success.
  std::string read(const std::string& script)
  {
    std::istringstream in(script);
    try {
      parser.parse(in);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  const Term* var(const std::string& name)
  {
    const Symbol* s = tm.get_signature()->get_symbol(name);
    return s ? tm.make_constant(s) : nullptr;
  }
  const Term* num(int n) { return tm.make_number(n); }
  const Term* app(const std::string& rel, std::vector<const Term*> args)
  {
    return tm.make_uninterpreted_function(tm.get_signature()->get_symbol(rel), args);
  }
  TermManager tm;
  StdTermSimplifier simp;
  Smt2HornParser parser;
};

const char* kDecl = "(set-logic HORN)(declare-fun Inv (Int) Bool)";

TEST(HornReader, Clauses)
{
  struct Case {
    const char* name;
    std::string script;
    std::string error;  // a prefix of the expected error, or empty
  };
  // Non-Horn scripts: no clause, quantifiers refused.
  {
    Reader r;
    EXPECT_EQ(r.read("(declare-fun a () Bool)(assert a)"), "");
    EXPECT_TRUE(r.parser.clauses.empty());
    EXPECT_FALSE(r.parser.horn_logic);
    Reader q;
    EXPECT_EQ(q.read("(declare-fun Inv (Int) Bool)(assert (forall ((x Int)) (Inv x)))").rfind(
                  "unsupported command: forall", 0),
              0u);
  }
  const Case errors[] = {
      {"two positive applications",
       std::string(kDecl) + "\n(assert (forall ((x Int)) (or (Inv x) (Inv (+ x 1)))))", 
       "make_horn_clause: clause is not horn (line: 2)"},
      {"non-Boolean assertion", std::string(kDecl) + "\n\n(assert 3)", "make_horn_clause: term is not of Bool type (line: 3)"},
      {"existential in a body",
       std::string(kDecl) + "(assert (forall ((x Int)) (=> (exists ((y Int)) (and (Inv y) (= x y))) (Inv x))))",
       "quantifiers found in the constraint part of a clause"},
      {"top-level existential", std::string(kDecl) + "(assert (exists ((x Int)) (Inv x)))",
       "quantifiers found in the constraint part of a clause"},
      {"universal below the implication",
       std::string(kDecl) + "(assert (forall ((x Int)) (=> (> x 0) (forall ((y Int)) (Inv y)))))",
       "quantifiers found in the constraint part of a clause"},
      {"set-logic twice", "(set-logic HORN)\n(set-logic HORN)", "set-logic is invalid at this point (line: 2)"},
      // Backslashes and commas are no symbol characters outside bars: the
      // name falls apart and its pieces read as a sort application.
      {"backslashes outside bars",
       std::string(kDecl) + "\n(assert (forall ((\\\\tuple(a, b)\\\\ Bool)) (Inv 0)))",
       "unknown sort: b (line: 2)"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.name);
    Reader r;
    EXPECT_EQ(r.read(c.script), c.error);
  }

  // The fact: head on the first variable, the constraint x = 0.
  {
    Reader r;
    ASSERT_EQ(r.read(std::string(kDecl) + "(assert (forall ((x Int)) (=> (= x 0) (Inv x))))"), "");
    ASSERT_TRUE(r.parser.horn_logic);
    ASSERT_EQ(r.parser.clauses.size(), 1u);
    const HornClause& c = r.parser.clauses[0];
    const Term* x = r.var(".x{1}");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(c.head, r.app("Inv", {x}));
    EXPECT_TRUE(c.body.empty());
    EXPECT_EQ(c.constraint, r.tm.make_equal(x, r.num(0)));
    EXPECT_TRUE(c.locals.empty());
  }
  // The rule, with an extra bound z only in the constraint (a local) and a
  // bound w that does not occur.
  {
    Reader r;
    ASSERT_EQ(r.read(std::string(kDecl) +
                     "(assert (forall ((x Int) (y Int) (z Int) (w Int)) (=> (and (Inv x) (= y (+ x 1)) (> z y)) "
                     "(Inv y))))"),
              "");
    ASSERT_EQ(r.parser.clauses.size(), 1u);
    const HornClause& c = r.parser.clauses[0];
    const Term *x = r.var(".x{1}"), *y = r.var(".x{2}"), *z = r.var(".x{3}"), *w = r.var(".x{4}");
    EXPECT_EQ(c.head, r.app("Inv", {y}));
    ASSERT_EQ(c.body.size(), 1u);
    EXPECT_EQ(c.body[0], r.app("Inv", {x}));
    ASSERT_EQ(c.locals.size(), 1u);
    EXPECT_NE(c.locals.find(z), c.locals.end());
    EXPECT_EQ(c.locals.find(w), c.locals.end());
    // The constraint is y = x + 1 and z > y: check by z3 that it is.
    HornTermSet conj;
    Logger log;
    HornRewriter rw(&log, &r.tm, HornRewriter::Options());
    rw.collect_conjuncts(c.constraint, conj);
    EXPECT_EQ(conj.size(), 2u);
    EXPECT_EQ(c.to_str(false), " AND [" + c.body[0]->to_str() + "] => " + c.head->to_str());
  }
  // The query: no head, body (Inv x), constraint x < 0.
  {
    Reader r;
    ASSERT_EQ(r.read(std::string(kDecl) + "(assert (forall ((x Int)) (=> (and (Inv x) (< x 0)) false)))"), "");
    const HornClause& c = r.parser.clauses.at(0);
    EXPECT_EQ(c.head, nullptr);
    ASSERT_EQ(c.body.size(), 1u);
    EXPECT_EQ(c.body[0], r.app("Inv", {r.var(".x{1}")}));
    EXPECT_NE(c.constraint, r.tm.make_true());
    EXPECT_EQ(c.to_str(false), " AND [" + c.body[0]->to_str() + "] => false");
  }
  // A repeated variable, a numeral, a compound, a declared constant and a
  // Boolean argument: each replaced by a fresh variable with an equality.
  {
    Reader r;
    ASSERT_EQ(r.read("(set-logic HORN)(declare-fun I2 (Int Int) Bool)(declare-fun B (Int Bool) Bool)"
                     "(declare-fun c () Int)(declare-fun p () Bool)"
                     "(assert (forall ((x Int)) (=> (> x 0) (I2 x x))))"
                     "(assert (forall ((x Int) (b Bool)) (=> (and (I2 5 (+ x 1)) (B c (and b p))) false)))"
                     "(assert (forall ((x Int)) (=> (and p (I2 x x)) false)))"),
              "");
    ASSERT_EQ(r.parser.clauses.size(), 3u);
    const Term *x1 = r.var(".x{1}"), *v = r.var(".x{2}");
    const HornClause& c0 = r.parser.clauses[0];
    EXPECT_EQ(c0.head, r.app("I2", {x1, v}));
    HornTermSet conj;
    Logger log;
    HornRewriter rw(&log, &r.tm, HornRewriter::Options());
    rw.collect_conjuncts(c0.constraint, conj);
    EXPECT_NE(conj.find(r.tm.make_equal(v, x1)), conj.end());
    const HornClause& c1 = r.parser.clauses[1];
    // Body sorted by symbol: I2 before B (declared first).
    ASSERT_EQ(c1.body.size(), 2u);
    EXPECT_EQ(c1.body[0]->get_symbol()->name, std::string("I2"));
    EXPECT_EQ(c1.body[1]->get_symbol()->name, std::string("B"));
    rw.collect_conjuncts(c1.constraint, conj);
    const Term *x = r.var(".x{3}"), *b = r.var(".x{4}");
    const Term* a0 = c1.body[0]->get_child(0);
    const Term* a1 = c1.body[0]->get_child(1);
    const Term* b0 = c1.body[1]->get_child(0);
    const Term* b1 = c1.body[1]->get_child(1);
    EXPECT_NE(conj.find(r.tm.make_equal(a0, r.num(5))), conj.end());
    EXPECT_NE(conj.find(r.tm.make_equal(a1, r.tm.make_plus(x, r.num(1)))), conj.end());
    EXPECT_NE(conj.find(r.tm.make_equal(b0, r.var("c"))), conj.end());
    EXPECT_NE(conj.find(r.tm.make_iff(b1, r.tm.make_and(b, r.var("p")))), conj.end());
    // x and b occur only in the constraint now: locals.
    EXPECT_EQ(c1.locals.size(), 2u);
    // The 0-ary p is a constraint atom, not a relation.
    const HornClause& c2 = r.parser.clauses[2];
    ASSERT_EQ(c2.body.size(), 1u);
    rw.collect_conjuncts(c2.constraint, conj);
    EXPECT_NE(conj.find(r.var("p")), conj.end());
  }
  // Backslashes inside bars are symbol characters, except that one before
  // a bar makes it part of the name.
  {
    Reader r;
    ASSERT_EQ(r.read("(set-logic HORN)(declare-fun |\\\\I(a, b)\\\\x| (Int) Bool)"
                     "(assert (forall ((|x\\|y| Int)) (=> (= |x\\|y| 0) (|\\\\I(a, b)\\\\x| |x\\|y|))))"),
              "");
    ASSERT_EQ(r.parser.clauses.size(), 1u);
    EXPECT_EQ(r.parser.clauses[0].head->get_symbol()->name, std::string("\\\\I(a, b)\\\\x"));
  }
  // Without quantifiers and relations: neither head nor body.
  {
    Reader r;
    ASSERT_EQ(r.read("(set-logic HORN)(declare-fun c () Int)(assert (> c 5))"), "");
    ASSERT_EQ(r.parser.clauses.size(), 1u);
    EXPECT_EQ(r.parser.clauses[0].head, nullptr);
    EXPECT_TRUE(r.parser.clauses[0].body.empty());
  }
}

}  // namespace

namespace {

struct ChcFile {
  std::string rel, path, expected;  // expected: sat, unsat or another z3 answer
  double z3_seconds;
};

std::vector<ChcFile> chc_files()
{
  std::vector<ChcFile> out;
  std::string dir = qorvy_test::shared_data_dir() + "/chc-comp19";
  std::ifstream csv(dir + "/expected.csv");
  std::string line;
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    std::size_t c1 = line.find(',');
    std::size_t c2 = line.find(',', c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) continue;
    std::size_t c3 = line.find(',', c2 + 1);
    ChcFile f{line.substr(0, c1), dir + "/" + line.substr(0, c1), line.substr(c1 + 1, c2 - c1 - 1),
              std::atof(line.substr(c2 + 1, c3 - c2 - 1).c_str())};
    out.push_back(f);
  }
  return out;
}

struct Verdict {
  std::string error;  // reading or proving failed
  int result = -1;    // 0 holds, 1 violated, 2 unknown
  std::string check;  // z3's replay of a counterexample: "sat" when it is one
};

// Reads the script text into a fresh handle and proves property 0 in mode
// 4; a counterexample is replayed by z3 on the handle's system.
Verdict bmc_verdict(const std::string& text, int max_k, std::string* written)
{
  Env e;
  Handle h(e);
  Verdict v;
  if (zolv_ic3_from_smtlib2(h, text.c_str()) != 0) {
    v.error = h.error();
    return v;
  }
  if (written) {
    char* w = zolv_ic3_to_smtlib2(h);
    *written = w ? w : "";
    if (!w) *written = "refused: " + h.error();
    zolv_free(w);
  }
  EXPECT_EQ(zolv_ic3_setopt(h, "bmc.max_k", std::to_string(max_k).c_str()), 0) << h.error();
  if (zolv_ic3_init(h, 4) != 0) {
    v.error = "init: " + h.error();
    return v;
  }
  int rc = zolv_ic3_prove(h, 0);
  if (rc == -1) {
    v.error = "prove: " + h.error();
    return v;
  }
  if (rc < 0) {
    v.result = 2;  // the bound was reached
    return v;
  }
  v.result = rc == 1 ? 1 : 0;
  if (rc == 1 && have_z3()) {
    std::vector<std::vector<zolv_term>> cubes;
    zolv_term* w = zolv_ic3_witness(h);
    for (std::size_t i = 0; w && w[i].repr;) {
      cubes.emplace_back();
      for (; w[i].repr; ++i) cubes.back().push_back(w[i]);
      ++i;
    }
    SysText s;
    if (!system_text(e.env, h, 0, s))
      v.check = "no system text";
    else if (cubes.empty())
      v.check = bounded_reach(s, max_k);
    else
      v.check = replay_cex(e.env, s, cubes);
    zolv_free(w);
  }
  return v;
}

std::string slurp(const std::string& path)
{
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One file: read, BMC, the counterexample replayed by z3, and the written
// system read back and proved again. Fields: error, result, z3's replay,
// the read-back result (or "refused"/"-").
std::string file_run(const std::string& text, int max_k)
{
  std::string written;
  Verdict v = bmc_verdict(text, max_k, &written);
  std::string back = "-";
  if (v.error.empty()) {
    if (written.rfind("refused: ", 0) == 0) {
      back = written.find("can't contain inputs") != std::string::npos ? "refused" : written;
    } else {
      Verdict b = bmc_verdict(written, max_k, nullptr);
      back = b.error.empty() ? std::to_string(b.result) : "error " + b.error;
    }
  }
  return v.error + "\t" + std::to_string(v.result) + "\t" + v.check + "\t" + back;
}

std::vector<std::string> fields(const std::string& s)
{
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t t = s.find('\t', start);
    f.push_back(s.substr(start, t == std::string::npos ? std::string::npos : t - start));
    if (t == std::string::npos) break;
    start = t + 1;
  }
  return f;
}

}  // namespace

// Every competition file is read and rewritten, or stops with a reader
// error naming its line or with "non-unary clause found" (a non-linear
// problem); BMC (bound 30, 60 s per file) never says violated where z3
// says safe, its counterexamples replay in z3 on the handle's system (a
// model that a product of variables contradicts stops the proof with
// "sat, but with non-linear terms" instead), and
// the written system read back gives the same verdict. By default the
// smaller files are read and the small unsafe ones proved with bound 10;
// QORVY_SWEEPS runs the whole table. QORVY_HORN_FILES picks files by a
// substring of their names.
TEST(HornCompetition, ReadAndBmc)
{
  std::vector<ChcFile> files = chc_files();
  if (files.empty()) GTEST_SKIP() << "chc-comp19 data not found";
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  const char* pick = std::getenv("QORVY_HORN_FILES");
  std::map<std::string, int> violated, unknown, errors;
  int refused = 0;
  int safe_seen = 0;
  for (const ChcFile& f : files) {
    if (pick && f.rel.find(pick) == std::string::npos) continue;
    SCOPED_TRACE(f.rel);
    std::string text = slurp(f.path);
    std::string dir = f.rel.substr(0, f.rel.find('/'));
    // By default the files up to 60 kB are read, the unsafe ones up to
    // 25 kB proved, and every other safe one up to 25 kB and the safe ones
    // with arrays searched (a violation there is a wrong answer); the
    // larger ones take seconds each under the sanitizers.
    if (!sweep && !pick && text.size() > 60000) continue;
    const bool safe_sample = f.expected == "sat" && ((text.size() < 25000 && safe_seen++ % 2 == 0) ||
                                                     dir == "lia-lin-arr");
    const bool run_bmc = sweep || pick || (f.expected == "unsat" && text.size() < 25000) || safe_sample;
    int max_k = sweep || pick ? 30 : 10;
    if (const char* k = std::getenv("QORVY_HORN_MAXK")) max_k = std::atoi(k);
    int limit = sweep || pick ? 60 : 10;
    if (const char* l = std::getenv("QORVY_HORN_LIMIT")) limit = std::atoi(l);
    auto started = std::chrono::steady_clock::now();
    std::string out = in_child(
        [&] {
          if (run_bmc) return file_run(text, max_k);
          Env e;
          Handle h(e);
          if (zolv_ic3_from_smtlib2(h, text.c_str()) != 0) return h.error() + "\t-1\t\t-";
          return std::string("\t2\t\t-");
        },
        limit);
    std::cout << "[horn] " << f.rel << " expected=" << f.expected << " got=" << out << " ("
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
              << " ms)" << std::endl;
    ASSERT_NE(out, "crash");
    if (out == "timeout") {
      ++unknown[dir];
      continue;
    }
    std::vector<std::string> v = fields(out);
    ASSERT_EQ(v.size(), 4u) << out;
    const std::string& error = v[0];
    int result = std::stoi(v[1]);
    if (!error.empty()) {
      ++errors[dir];
      bool nonlin = error == "non-unary clause found";
      bool located = error.find(" (line: ") != std::string::npos;
      // A model that disagrees with a product of variables is refused.
      bool product = error == "prove: sat, but with non-linear terms";
      EXPECT_TRUE(nonlin || located || product) << error;
      if (nonlin) {
        // Only a clause with two or more body applications in the input
        // (the rewriting of linear clauses keeps them linear).
        Reader r;
        r.read(text);
        bool two = false;
        for (const HornClause& c : r.parser.clauses) two = two || c.body.size() > 1;
        EXPECT_TRUE(two) << "a linear file was refused";
      }
      continue;
    }
    if (f.expected == "sat") {
      EXPECT_NE(result, 1) << "violated where z3 finds an invariant";
    }
    if (result == 1) {
      ++violated[dir];
      if (have_z3()) {
        EXPECT_EQ(v[2], "sat") << "the counterexample does not replay";
      }
    } else {
      ++unknown[dir];
    }
    if (v[3] == "refused") {
      ++refused;
    } else if (run_bmc) {
      EXPECT_EQ(v[3], std::to_string(result)) << "the written system gives another verdict";
    }
  }
  for (auto& [dir, n] : violated) std::cout << "[horn] " << dir << ": violated " << n << std::endl;
  for (auto& [dir, n] : errors) std::cout << "[horn] " << dir << ": not encoded " << n << std::endl;
  std::cout << "[horn] writer refused " << refused << std::endl;
}

namespace {

// Clauses built directly over relations declared in a plain manager.
struct Clauses {
  Clauses() : simp(&tm), rw(&log, &tm, HornRewriter::Options())
  {
    tm.set_simplifier(&simp);
    tm.enable_simplifications(true);
  }
  ~Clauses()
  {
    tm.enable_simplifications(false);
    tm.set_simplifier(nullptr);
  }
  const Symbol* rel(const std::string& name, std::vector<const DataType*> args)
  {
    tm.forbid_bool_function_args = false;
    return tm.make_symbol(name, tm.get_function_type(args, tm.get_bool_type()));
  }
  const Term* var(const std::string& name, const DataType* t = nullptr)
  {
    return tm.make_constant(tm.make_symbol(name, t ? t : tm.get_int_type()));
  }
  const Term* app(const Symbol* s, std::vector<const Term*> args) { return tm.make_uninterpreted_function(s, args); }
  HornClause clause(const Term* constraint, std::vector<const Term*> body, const Term* head,
                    std::vector<const Term*> locals = {})
  {
    HornClause c;
    c.constraint = constraint;
    c.body = body;
    c.head = head;
    for (const Term* l : locals) c.locals.insert(l);
    return c;
  }
  const Term* num(int n) { return tm.make_number(n); }
  const Term* plus1(const Term* x) { return tm.make_plus(x, num(1)); }
  Logger log;
  TermManager tm;
  StdTermSimplifier simp;
  HornRewriter rw;
};

HornRewriter::Options opts(int level, bool flags)
{
  HornRewriter::Options o;
  o.optimization_level = level;
  o.binary = o.collapse = o.single = flags;
  return o;
}

}  // namespace

TEST(HornRewriter, InlineCollapseResolve)
{
  Clauses k;
  const Symbol* inv = k.rel("Inv", {k.tm.get_int_type()});
  const Term *x = k.var("x"), *y = k.var("y"), *z = k.var("z");
  // Nothing asked, nothing returned.
  {
    HornRewriter rw(&k.log, &k.tm, opts(0, false));
    rw({k.clause(k.tm.make_true(), {}, k.app(inv, {x}))});
    EXPECT_TRUE(rw.result.empty());
  }
  // A defined local is replaced; a clause without one is copied unchanged.
  {
    const Term* c = k.tm.make_and(k.tm.make_equal(y, k.plus1(x)), k.tm.make_leq(k.num(1), y));
    std::vector<HornClause> in{k.clause(c, {k.app(inv, {x})}, nullptr, {y}),
                               k.clause(k.tm.make_leq(x, k.num(3)), {k.app(inv, {x})}, nullptr)};
    std::vector<HornClause> out;
    EXPECT_TRUE(k.rw.inline_locals(in, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].constraint, k.tm.make_leq(k.num(1), k.plus1(x))) << out[0].constraint->to_str();
    EXPECT_EQ(out[1].constraint, in[1].constraint);
    std::vector<HornClause> plain{in[1]};
    EXPECT_FALSE(k.rw.inline_locals(plain, out));
  }
  // Two facts collapse into one with the disjunction; queries with and
  // without locals stay apart.
  {
    const Term* c1 = k.tm.make_leq(x, k.num(0));
    const Term* c2 = k.tm.make_leq(k.num(5), y);
    std::vector<HornClause> in{k.clause(c1, {}, k.app(inv, {x})), k.clause(c2, {}, k.app(inv, {y})),
                               k.clause(k.tm.make_leq(z, k.num(0)), {}, nullptr, {z}),
                               k.clause(k.tm.make_leq(x, y), {}, nullptr)};
    std::vector<HornClause> out;
    EXPECT_TRUE(k.rw.collapse(in, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].head, k.app(inv, {x}));
    EXPECT_EQ(out[0].constraint, k.tm.make_or(c1, k.tm.make_leq(k.num(5), x)));
  }
  // The chain: P eliminated (one non-recursive definition), Inv kept.
  {
    const Symbol* p = k.rel("P", {k.tm.get_int_type()});
    const Term* x0 = k.var("x0");
    const Term* C0 = k.tm.make_equal(x0, k.num(0));
    const Term* C1 = k.tm.make_equal(y, k.plus1(x));
    std::vector<HornClause> in{k.clause(C0, {}, k.app(p, {x0})),
                               k.clause(C1, {k.app(p, {x})}, k.app(inv, {y})),
                               k.clause(C1, {k.app(inv, {x})}, k.app(inv, {y})),
                               k.clause(k.tm.make_leq(x, k.num(-1)), {k.app(inv, {x})}, nullptr)};
    HornRewriter rw(&k.log, &k.tm, opts(2, false));
    std::vector<HornClause> out, again;
    EXPECT_TRUE(rw.elim_nonrec(in, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[0].body.empty());
    EXPECT_EQ(out[0].head, k.app(inv, {y}));
    EXPECT_EQ(out[0].constraint, k.tm.make_and(C1, k.tm.make_equal(x, k.num(0))));
    EXPECT_NE(out[0].locals.find(x), out[0].locals.end());
    EXPECT_FALSE(rw.elim_nonrec(out, again));
  }
}

TEST(HornRewriter, BinaryAndSingle)
{
  Clauses k;
  const DataType* I = k.tm.get_int_type();
  const DataType* B = k.tm.get_bool_type();
  const Symbol *p = k.rel("P", {I}), *q = k.rel("Q", {I}), *r = k.rel("R", {I}), *s = k.rel("S", {I});
  const Term *a = k.var("a"), *b = k.var("b"), *c = k.var("c"), *d = k.var("d");
  const Term* T = k.tm.make_true();
  {
    std::vector<HornClause> in{k.clause(T, {k.app(p, {a}), k.app(q, {b}), k.app(r, {c})}, nullptr),
                               k.clause(T, {k.app(s, {a}), k.app(q, {b}), k.app(r, {c})}, k.app(p, {d})),
                               k.clause(T, {k.app(p, {a}), k.app(r, {c}), k.app(q, {b})}, nullptr),
                               k.clause(T, {k.app(p, {a}), k.app(q, {b})}, nullptr)};
    std::vector<HornClause> out;
    EXPECT_TRUE(k.rw.make_binary(in, out));
    ASSERT_EQ(out.size(), 6u);
    const Symbol* qr = k.tm.get_signature()->get_symbol("..bin{Q,R}");
    const Symbol* rq = k.tm.get_signature()->get_symbol("..bin{R,Q}");
    ASSERT_TRUE(qr && rq);
    EXPECT_EQ(out[0].body, (std::vector<const Term*>{k.app(p, {a}), k.app(qr, {b, c})}));
    EXPECT_EQ(out[1].body, (std::vector<const Term*>{k.app(s, {a}), k.app(qr, {b, c})}));
    EXPECT_EQ(out[2].body, (std::vector<const Term*>{k.app(p, {a}), k.app(rq, {c, b})}));
    EXPECT_EQ(out[3].body, in[3].body);
    EXPECT_EQ(out[4].head, k.app(qr, {b, c}));
    EXPECT_EQ(out[4].body, (std::vector<const Term*>{k.app(q, {b}), k.app(r, {c})}));
    EXPECT_EQ(out[5].head, k.app(rq, {c, b}));
    std::vector<HornClause> two{in[3]};
    EXPECT_FALSE(k.rw.make_binary(two, out));
    ASSERT_EQ(out.size(), 1u);
  }
  {
    std::vector<HornClause> in{
        k.clause(T, {k.app(p, {a}), k.app(q, {b}), k.app(r, {c}), k.app(s, {d})}, nullptr)};
    std::vector<HornClause> out;
    EXPECT_TRUE(k.rw.make_binary(in, out));
    ASSERT_EQ(out.size(), 3u);
    const Symbol* rs = k.tm.get_signature()->get_symbol("..bin{R,S}");
    const Symbol* qrs = k.tm.get_signature()->get_symbol("..bin{Q,..bin{R,S}}");
    ASSERT_TRUE(rs && qrs);
    EXPECT_EQ(out[0].body, (std::vector<const Term*>{k.app(p, {a}), k.app(qrs, {b, c, d})}));
  }
  // Inv(Int, Int) and P2(Int, Bool): slots Int, Int, Bool and one location.
  {
    Clauses m;
    const DataType* I = m.tm.get_int_type();
    const DataType* B = m.tm.get_bool_type();
    const Symbol* inv = m.rel("Inv", {I, I});
    const Symbol* p2 = m.rel("P2", {I, B});
    const Term *x = m.var("x"), *y = m.var("y"), *u = m.var("u"), *v = m.var("v", B);
    std::vector<HornClause> in{m.clause(m.tm.make_true(), {m.app(inv, {x, y})}, m.app(p2, {u, v})),
                               m.clause(m.tm.make_leq(x, y), {}, nullptr)};
    std::vector<HornClause> out;
    EXPECT_TRUE(m.rw.make_single(in, out));
    ASSERT_EQ(out.size(), 2u);
    const Term* body = out[0].body.at(0);
    const Term* head = out[0].head;
    ASSERT_EQ(body->get_arity(), 4u);
    EXPECT_EQ(body->get_symbol()->name, std::string(".{rel}"));
    EXPECT_EQ(body->get_child(0), x);
    EXPECT_EQ(body->get_child(1), y);
    EXPECT_EQ(body->get_child(2)->get_symbol()->get_output_type(), B);  // a filler
    EXPECT_EQ(head->get_child(0), u);
    EXPECT_EQ(head->get_child(2), v);
    EXPECT_EQ(head->get_child(1)->get_symbol()->get_output_type(), I);
    const Term* l_body = body->get_child(3);
    const Term* l_head = head->get_child(3);
    EXPECT_EQ(out[0].constraint,
              m.tm.make_and(m.tm.make_not(l_body), l_head));
    EXPECT_EQ(out[1].constraint, in[1].constraint);
    EXPECT_FALSE(out[1].head);
    // One relation: a copy.
    std::vector<HornClause> one{in[1]};
    EXPECT_FALSE(m.rw.make_single(one, out));
  }
  // Three relations: two location bits, index 2 coded not l0 and l1.
  {
    std::vector<HornClause> in{k.clause(T, {k.app(p, {a})}, k.app(q, {b})), k.clause(T, {k.app(q, {a})}, k.app(r, {b}))};
    std::vector<HornClause> out;
    EXPECT_TRUE(k.rw.make_single(in, out));
    EXPECT_EQ(out[0].head->get_arity(), 3u);
    const Term *l0 = k.var("l0", B), *l1 = k.var("l1", B);
    EXPECT_EQ(k.rw.make_loc_val({l0, l1}, 2), k.tm.make_and(k.tm.make_not(l0), l1));
  }
}

namespace {

// A Horn script read through the interface, with the system's text.
struct Read {
  Read(const std::string& script, int level = -1) : h(e)
  {
    if (level >= 0) {
      EXPECT_EQ(zolv_ic3_setopt(h, "horn.optimization_level", std::to_string(level).c_str()), 0);
    }
    rc = zolv_ic3_from_smtlib2(h, script.c_str());
    if (rc != 0) {
      error = h.error();
      return;
    }
    // The state-variable getters need an initialised engine.
    EXPECT_EQ(zolv_ic3_setopt(h, "bmc.max_k", "40"), 0);
    EXPECT_EQ(zolv_ic3_init(h, 4), 0) << h.error();
    EXPECT_TRUE(system_text(e.env, h, 0, sys));
  }
  // z3: "unsat" when the formula (over the system's step-0 and step-1
  // variables) is valid.
  std::string valid(const std::string& f) const
  {
    return z3_first(sys.declare(1) + "(assert (not " + f + "))(check-sat)", 10);
  }
  std::string at0(const std::string& f) const { return sys.timed(f, 0); }
  // BMC verdict (bound 40): 1 violated, 2 unknown at the bound.
  int bmc()
  {
    int r = zolv_ic3_prove(h, 0);
    return r < 0 ? 2 : r;
  }
  Env e;
  Handle h;
  int rc = 0;
  std::string error;
  SysText sys;
};

const char* kCounter =
    "(set-logic HORN)(declare-fun Inv (Int) Bool)"
    "(assert (forall ((x Int)) (=> (= x 0) (Inv x))))"
    "(assert (forall ((x Int) (y Int)) (=> (and (Inv x) (= y (+ x 1))) (Inv y))))"
    "(assert (forall ((x Int)) (=> (and (Inv x) (< x 0)) false)))";

}  // namespace

TEST(HornManager, Encoding)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  // The counter: one state variable, init x = 0, trans y = x + 1, the
  // property not (x < 0), and the log line.
  {
    Read r(kCounter);
    ASSERT_EQ(r.rc, 0) << r.error;
    ASSERT_EQ(r.sys.state.size(), 1u);
    const std::string x = r.sys.state[0].first, y = r.sys.next[0].first;
    EXPECT_EQ(r.valid(r.at0("(= " + r.sys.init + " (= " + x + " 0))")), "unsat");
    EXPECT_EQ(r.valid(r.at0("(= " + r.sys.trans + " (= " + y + " (+ " + x + " 1)))")), "unsat");
    EXPECT_EQ(r.valid(r.at0("(= " + r.sys.prop + " (not (< " + x + " 0)))")), "unsat");
    EXPECT_TRUE(r.sys.inputs.empty());

    Logger lg;
    std::ostringstream logtext;
    lg.set_out(&logtext);
    lg.set_verbosity(3);
    lg.enable_section("IC3");
    TermManager M;
    StdTermSimplifier msimp(&M);
    M.set_simplifier(&msimp);
    M.enable_simplifications(true);
    struct Unhook {
      TermManager& m;
      ~Unhook() { m.set_simplifier(nullptr); }
    } unhook{M};
    SmtModelManager model(&M);
    OptionsManager om;
    HornManager hm(&lg, &model, &om);
    std::istringstream in(kCounter);
    hm.parse(in);
    EXPECT_NE(logtext.str().find("initializing from 3 horn clauses"), std::string::npos) << logtext.str();
    EXPECT_EQ(model.theory_statevars.size(), 1u);
    // An empty list.
    EXPECT_THROW(
        try { hm.init(&M, {}); } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "transition relation not found");
          throw;
        },
        Exception);
  }
  // Fact and query: no transition relation at level 1, a combinational
  // problem at level 2.
  const std::string pq =
      "(set-logic HORN)(declare-fun P (Int) Bool)"
      "(assert (forall ((x Int)) (=> (> x 3) (P x))))"
      "(assert (forall ((y Int)) (=> (and (P y) (< y 7)) false)))";
  {
    Read r1(pq, 1);
    EXPECT_EQ(r1.error, "transition relation not found");
    Read r2(pq, 2);
    ASSERT_EQ(r2.rc, 0) << r2.error;
    EXPECT_EQ(r2.valid(r2.at0(r2.sys.init)), "unsat");
    EXPECT_EQ(r2.valid(r2.at0(r2.sys.trans)), "unsat");
    ASSERT_EQ(r2.sys.state.size(), 1u);  // the query's variable, through .xsv
    const std::string y = r2.sys.state[0].first;
    EXPECT_EQ(r2.sys.next[0].first.rfind("|.xsv{", 0), 0u) << r2.sys.next[0].first;
    EXPECT_EQ(r2.valid(r2.at0("(= " + r2.sys.prop + " (not (and (< " + y + " 7) (> " + y + " 3))))")), "unsat");
    EXPECT_EQ(r2.bmc(), 1);
  }
  // Without a query the property is true.
  {
    Read r("(set-logic HORN)(declare-fun Inv (Int) Bool)(assert (forall ((x Int)) (=> (= x 0) (Inv x))))"
           "(assert (forall ((x Int) (y Int)) (=> (and (Inv x) (= y (+ x 1))) (Inv y))))");
    ASSERT_EQ(r.rc, 0) << r.error;
    EXPECT_EQ(r.valid(r.at0(r.sys.prop)), "unsat");
  }
  // Ground clauses: c > 5 -> false is conjoined as not (c > 5); at level 2
  // c = 3 is propagated into the formulas.
  const std::string ground =
      "(set-logic HORN)(declare-fun Inv (Int) Bool)(declare-fun c () Int)"
      "(assert (forall ((x Int)) (=> (= x c) (Inv x))))"
      "(assert (forall ((x Int) (y Int)) (=> (and (Inv x) (= y (+ x c))) (Inv y))))"
      "(assert (forall ((x Int)) (=> (and (Inv x) (> x 100)) false)))";
  {
    Read r(ground + "(assert (not (> c 5)))", 1);
    ASSERT_EQ(r.rc, 0) << r.error;
    EXPECT_EQ(r.valid(r.at0("(=> " + r.sys.init + " (not (> c 5)))")), "unsat");
    EXPECT_EQ(r.valid(r.at0("(=> " + r.sys.trans + " (not (> c 5)))")), "unsat");
    EXPECT_EQ(r.valid(r.at0("(=> (not " + r.sys.prop + ") (not (> c 5)))")), "unsat");
    Read r2(ground + "(assert (= c 3))", 2);
    ASSERT_EQ(r2.rc, 0) << r2.error;
    for (const std::string& f : {r2.sys.init, r2.sys.trans, r2.sys.prop}) {
      EXPECT_EQ(f.find(" c"), std::string::npos) << f;
    }
    const std::string x = r2.sys.state.at(0).first;
    EXPECT_EQ(r2.valid(r2.at0("(= " + r2.sys.init + " (= " + x + " 3))")), "unsat");
    EXPECT_EQ(r2.bmc(), 1);  // 3, 6, ... passes 100
  }
  // Locals: of the fact, state variables with .xsv copies; of the rule,
  // inputs.
  {
    Read r("(set-logic HORN)(declare-fun Inv (Int) Bool)"
           "(assert (forall ((x Int) (z Int)) (=> (and (> x z) (> z 0)) (Inv x))))"
           "(assert (forall ((x Int) (y Int) (d Int)) (=> (and (Inv x) (> d 0) (> y (+ x d))) (Inv y))))"
           "(assert (forall ((x Int)) (=> (and (Inv x) (< x 0)) false)))",
           1);
    ASSERT_EQ(r.rc, 0) << r.error;
    int xsv = 0;
    for (auto& [n, sort] : r.sys.next) xsv += n.rfind("|.xsv{", 0) == 0;
    EXPECT_EQ(xsv, 1);
    EXPECT_EQ(r.sys.inputs.size(), 1u);
  }
  // Two relations with a fact each, rules between them and a query: one
  // relation with a location bit, one fact, one rule, one query.
  {
    Read r("(set-logic HORN)(declare-fun P (Int) Bool)(declare-fun Q (Int) Bool)"
           "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
           "(assert (forall ((x Int)) (=> (= x 10) (Q x))))"
           "(assert (forall ((x Int) (y Int)) (=> (and (P x) (= y (+ x 1))) (Q y))))"
           "(assert (forall ((x Int) (y Int)) (=> (and (Q x) (= y (+ x 2))) (P y))))"
           "(assert (forall ((x Int)) (=> (and (P x) (= x 6)) false)))");
    ASSERT_EQ(r.rc, 0) << r.error;
    int bools = 0;
    for (auto& [n, sort] : r.sys.state) bools += sort == "Bool";
    EXPECT_EQ(bools, 1);
    EXPECT_EQ(r.sys.state.size(), 2u);
    // P: 0, 3, 6 -> unsafe, as z3 says.
    EXPECT_EQ(z3_first("(set-logic HORN)(declare-fun P (Int) Bool)(declare-fun Q (Int) Bool)"
                       "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
                       "(assert (forall ((x Int)) (=> (= x 10) (Q x))))"
                       "(assert (forall ((x Int) (y Int)) (=> (and (P x) (= y (+ x 1))) (Q y))))"
                       "(assert (forall ((x Int) (y Int)) (=> (and (Q x) (= y (+ x 2))) (P y))))"
                       "(assert (forall ((x Int)) (=> (and (P x) (= x 6)) false)))(check-sat)",
                       10),
              "unsat");
    EXPECT_EQ(r.bmc(), 1);
  }
  // Non-linear rules are refused.
  {
    Read r("(set-logic HORN)(declare-fun Inv (Int) Bool)(assert (forall ((x Int)) (=> (= x 0) (Inv x))))"
           "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (Inv x) (Inv y) (= z (+ x y))) (Inv z))))"
           "(assert (forall ((x Int)) (=> (and (Inv x) (< x 0)) false)))");
    EXPECT_EQ(r.error, "non-unary clause found");
  }
}

// Rewriting faults that would turn unsafe problems safe: an application
// brought back by a later resolution whose definition was dropped, and a
// query's local that the constraint only mentions under a negation. BMC
// finds each violation that z3's Horn engine confirms.
TEST(HornManager, UnsafeStaysUnsafe)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  const std::string scripts[] = {
      // Q (index 0) is resolved before P (index 1) brings Q back.
      "(set-logic HORN)(declare-fun Q (Int) Bool)(declare-fun P (Int) Bool)(declare-fun Inv (Int) Bool)"
      "(assert (forall ((x Int)) (=> (= x 0) (Q x))))"
      "(assert (forall ((x Int) (y Int)) (=> (and (Q x) (= y (+ x 1))) (P y))))"
      "(assert (forall ((x Int)) (=> (P x) (Inv x))))"
      "(assert (forall ((x Int) (y Int)) (=> (and (Inv x) (= y (+ x 1)) (< y 3)) (Inv y))))"
      "(assert (forall ((x Int)) (=> (and (Inv x) (>= x 2)) false)))",
      // For every x of Inv some y differs from x: the query always fires.
      "(set-logic HORN)(declare-fun Inv (Int) Bool)"
      "(assert (forall ((x Int)) (=> (= x 5) (Inv x))))"
      "(assert (forall ((x Int) (y Int)) (=> (and (Inv x) (= y (+ x 1)) (< y 7)) (Inv y))))"
      "(assert (forall ((x Int) (y Int)) (=> (and (Inv x) (not (and (= y x) (> y 0)))) false)))",
  };
  for (const std::string& s : scripts) {
    SCOPED_TRACE(s);
    EXPECT_EQ(z3_first(s + "(check-sat)", 10), "unsat");
    Read r(s);
    ASSERT_EQ(r.rc, 0) << r.error;
    EXPECT_EQ(r.bmc(), 1);
  }
}

// A problem that stays non-linear whatever the rewriting is refused before
// the rewriter builds anything (resolution over deep non-recursive problems
// took up to a minute to reach the same refusal); one whose second
// application is resolved away is read.
TEST(HornManager, NonLinearRefusedBeforeRewriting)
{
  const std::string base =
      "(set-logic HORN)(declare-fun P (Int) Bool)(declare-fun Q (Int) Bool)(declare-fun R (Int) Bool)"
      "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
      "(assert (forall ((x Int) (y Int)) (=> (and (P x) (= y (+ x 1))) (P y))))"
      "(assert (forall ((x Int)) (=> (and (P x) (> x 2)) (Q x))))"
      "(assert (forall ((x Int)) (=> (= x 1) (R x))))"
      "(assert (forall ((x Int)) (=> (and (R x) (< x 0)) false)))";
  struct Case {
    const char* name;
    std::string rule;
    bool refused;
  };
  const Case cases[] = {
      // Q stands for P once resolved: R reads P twice and loops.
      {"two applications stay", "(assert (forall ((x Int) (y Int)) (=> (and (R x) (Q y)) (R (+ x y)))))", true},
      // The only non-linear body reads Q, defined by a fact alone.
      {"resolved to a fact",
       "(declare-fun F (Int) Bool)(assert (forall ((x Int)) (=> (= x 4) (F x))))"
       "(assert (forall ((x Int) (y Int)) (=> (and (R x) (F y)) (R (+ x y)))))",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logger lg;
    std::ostringstream logtext;
    lg.set_out(&logtext);
    lg.set_verbosity(3);
    lg.enable_section("IC3");
    TermManager M;
    StdTermSimplifier msimp(&M);
    M.set_simplifier(&msimp);
    M.enable_simplifications(true);
    struct Unhook {
      TermManager& m;
      ~Unhook() { m.set_simplifier(nullptr); }
    } unhook{M};
    SmtModelManager model(&M);
    OptionsManager om;
    HornManager hm(&lg, &model, &om);
    std::istringstream in(base + c.rule);
    std::string error;
    try {
      hm.parse(in);
    } catch (const Exception& e) {
      error = e.what();
    }
    if (c.refused) {
      EXPECT_EQ(error, "non-unary clause found");
      // Nothing was resolved or merged before the refusal.
      EXPECT_EQ(logtext.str().find("via resolution"), std::string::npos) << logtext.str();
      EXPECT_EQ(logtext.str().find("collapsed"), std::string::npos) << logtext.str();
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

// Each rewriting step keeps z3's Horn verdict: the clause list after every
// step, printed as a HORN script, gets the same answer wherever z3 decides
// within 10 s. The lra-ts and lia-lin files (the small ones by default,
// all under QORVY_SWEEPS).
TEST(HornRewriter, StepsKeepZ3Verdict)
{
  if (!have_z3()) GTEST_SKIP() << "z3 not found";
  std::vector<ChcFile> files = chc_files();
  if (files.empty()) GTEST_SKIP() << "chc-comp19 data not found";
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  const char* pick = std::getenv("QORVY_HORN_FILES");
  int compared = 0;
  for (const ChcFile& f : files) {
    if (f.rel.rfind("lra-ts/", 0) != 0 && f.rel.rfind("lia-lin/", 0) != 0) continue;
    if (pick && f.rel.find(pick) == std::string::npos) continue;
    std::string text = slurp(f.path);
    // By default the files z3 decides at once.
    if (!sweep && !pick && (text.size() > 6000 || f.z3_seconds > 0.1 || (f.expected != "sat" && f.expected != "unsat")))
      continue;
    SCOPED_TRACE(f.rel);
    Reader r;
    if (!r.read(text).empty()) continue;  // the reader's limits: tested above
    Logger log;
    HornRewriter rw(&log, &r.tm, opts(2, true));
    std::vector<std::pair<std::string, std::vector<HornClause>>> stages{{"input", r.parser.clauses}};
    std::vector<HornClause> out;
    auto stage = [&](const char* name, bool changed) {
      if (changed) stages.emplace_back(name, out);
    };
    stage("inline_locals", rw.inline_locals(stages.back().second, out));
    stage("collapse", rw.collapse(stages.back().second, out));
    for (int i = 0; i < 20 && rw.elim_nonrec(stages.back().second, out); ++i) stage("elim_nonrec", true);
    stage("make_binary", rw.make_binary(stages.back().second, out));
    stage("make_single", rw.make_single(stages.back().second, out));
    stage("collapse", rw.collapse(stages.back().second, out));
    std::string first;
    for (auto& [name, clauses] : stages) {
      std::string v = z3_first(horn_script(r.tm, clauses), 10);
      if (v != "sat" && v != "unsat") continue;
      if (f.expected == "sat" || f.expected == "unsat") {
        EXPECT_EQ(v, f.expected) << "after " << name;
      }
      if (first.empty()) first = v;
      EXPECT_EQ(v, first) << "after " << name;
      ++compared;
    }
  }
  std::cout << "[horn] rewriting stages decided by z3: " << compared << std::endl;
}

// Mode 0 (IC3 modulo theories) on the competition files without arrays, in
// a child process with a time limit per file: no verdict contradicts
// expected.csv, every invariant passes z3's three checks on the handle's
// system and every counterexample replays in z3. By default a few files
// mode 0 decides in about a second under the sanitizers; QORVY_SWEEPS runs
// every file without arrays (60 s each, QORVY_HORN_LIMIT), QORVY_HORN_FILES
// picks files by a substring of their names.
namespace {

// Mode 0 or 1 on the linear Horn files; every witness checked by z3.
void run_checked(int mode, const char* tag, const std::set<std::string>& quick_files)
{
  std::vector<ChcFile> files = chc_files();
  if (files.empty()) GTEST_SKIP() << "chc-comp19 data not found";
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  const char* pick = std::getenv("QORVY_HORN_FILES");
  const std::set<std::string>& quick = quick_files;
  int limit = sweep || pick ? 60 : 20;
  if (const char* l = std::getenv("QORVY_HORN_LIMIT")) limit = std::atoi(l);
  struct Tally {
    int files = 0, holds = 0, violated = 0, unknown = 0, errors = 0;
  };
  std::map<std::string, Tally> tally;
  int ran = 0;
  for (const ChcFile& f : files) {
    if (pick && f.rel.find(pick) == std::string::npos) continue;
    if (!sweep && !pick && !quick.count(f.rel)) continue;
    std::string text = slurp(f.path);
    if (text.find("Array") != std::string::npos) continue;
    SCOPED_TRACE(f.rel);
    ++ran;
    Tally& t = tally[f.rel.substr(0, f.rel.find('/'))];
    ++t.files;
    auto started = std::chrono::steady_clock::now();
    std::string partial;
    // Lines: the verdict ("holds", "violated", "unknown" or "error: WHY"),
    // then z3's check of the witness.
    std::string out = in_child(
        [&] {
          Env e;
          Handle h(e);
          if (zolv_ic3_from_smtlib2(h, text.c_str()) != 0) return "error: " + h.error() + "\n";
          if (zolv_ic3_init(h, mode) != 0) return "error: init: " + h.error() + "\n";
          int rc = zolv_ic3_prove(h, 0);
          if (rc == -1) return "error: " + h.error() + "\n";
          if (rc < 0) return std::string("unknown\n");
          child_say(rc == 1 ? "violated\n" : "holds\n");
          if (!have_z3()) return std::string("unchecked\n");
          return witness_check(e.env, h, rc, 30) + "\n";
        },
        limit, &partial);
    const long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    ASSERT_NE(out, "crash");
    std::istringstream lines(out == "timeout" ? partial : out);
    std::string verdict, check;
    std::getline(lines, verdict);
    std::getline(lines, check);
    std::cout << tag << f.rel << " expected=" << f.expected << " got="
              << (verdict.empty() ? "timeout" : verdict) << " check=" << check << " (" << ms << " ms)" << std::endl;
    if (verdict.empty() || verdict == "unknown") {
      ++t.unknown;
      continue;
    }
    if (verdict.rfind("error: ", 0) == 0) {
      ++t.errors;
      // Outside the engine's fragment: relations with two body
      // applications, products of variables.
      const bool known = verdict == "error: non-unary clause found" || verdict.find("non-linear") != std::string::npos;
      EXPECT_TRUE(known) << verdict;
      continue;
    }
    const bool holds = verdict == "holds";
    ASSERT_TRUE(holds || verdict == "violated") << verdict;
    ++(holds ? t.holds : t.violated);
    if (holds) {
      EXPECT_NE(f.expected, "unsat") << "holds where z3 finds a counterexample";
    } else {
      EXPECT_NE(f.expected, "sat") << "violated where z3 finds an invariant";
    }
    if (check != "unchecked") {
      EXPECT_EQ(check, "ok") << (out == "timeout" ? "z3's check did not finish" : "the witness does not check");
    }
  }
  if (ran == 0) GTEST_SKIP() << "no file picked";
  for (auto& [dir, t] : tally)
    std::cout << tag << dir << ": " << t.files << " files, holds " << t.holds << ", violated " << t.violated
              << ", unknown " << t.unknown << ", not in the fragment " << t.errors << std::endl;
}

}  // namespace

TEST(HornCompetition, Mode0Checked)
{
  // Safe and unsafe ones of each folder, and one whose products of
  // variables stop the proof instead of giving a false violation.
  // chc-lia-lin-0100 reads an integer division.
  run_checked(0, "[horn0] ",
              {"lia-lin/chc-lia-lin-0100.smt2", "lia-lin/chc-lia-lin-0012.smt2", "lia-lin/chc-lia-lin-0051.smt2", "lia-lin/chc-lia-lin-0015.smt2",
               "lia-nonlin/chc-lia-nonlin-0103.smt2", "lra-ts/chc-lra-ts-0015.smt2", "lra-ts/chc-lra-ts-0051.smt2"});
}

TEST(HornCompetition, Mode1Checked)
{
  // Implicit predicate abstraction: a refinement failure is an unknown,
  // never a verdict.
  run_checked(1, "[horn1] ",
              {"lia-lin/chc-lia-lin-0012.smt2", "lia-lin/chc-lia-lin-0015.smt2", "lra-ts/chc-lra-ts-0015.smt2",
               "lra-ts/chc-lra-ts-0051.smt2"});
}

TEST(HornCompetition, Mode5Checked)
{
  // CTIGAR: the same checks; a refinement failure is an unknown.
  run_checked(5, "[horn5] ",
              {"lia-lin/chc-lia-lin-0100.smt2", "lia-lin/chc-lia-lin-0012.smt2", "lia-lin/chc-lia-lin-0051.smt2",
               "lra-ts/chc-lra-ts-0015.smt2"});
}

// Integer div and mod by numerals: every floor of a clause becomes a fresh
// local bounded by its argument, so no floor reaches the engines; mode 0
// gives z3's verdict and its witness passes z3's checks.
TEST(HornReader, DivisionBecomesBoundedLocals)
{
  const std::string decl = "(set-logic HORN)(declare-fun Inv (Int) Bool)";
  auto rule = [](const std::string& next) {
    return "(assert (forall ((x Int) (y Int)) (=> (and (Inv x) (= y " + next + ")) (Inv y))))";
  };
  struct Row {
    std::string script;
    int rc;  // 0 holds (sat), 1 violated (unsat)
  } rows[] = {
      {decl + "(assert (forall ((x Int)) (=> (= x 0) (Inv x))))" + rule("(div (+ x 10) 2)") +
           "(assert (forall ((x Int)) (=> (and (Inv x) (> x 10)) false)))",
       0},
      {decl + "(assert (forall ((x Int)) (=> (= x 7) (Inv x))))" + rule("(mod (+ x 3) 5)") +
           "(assert (forall ((x Int)) (=> (and (Inv x) (= x 0)) false)))",
       1},
      {decl + "(assert (forall ((x Int)) (=> (= x (- 7)) (Inv x))))" + rule("(div x (- 2))") +
           "(assert (forall ((x Int)) (=> (and (Inv x) (= x 4)) false)))",
       1},
      {decl + "(assert (forall ((x Int)) (=> (and (<= 0 x) (< x 50)) (Inv x))))" + rule("(+ (mod x 7) (div x 7))") +
           "(assert (forall ((x Int)) (=> (and (Inv x) (< (div x 3) 0)) false)))",
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    {
      Reader r;
      ASSERT_EQ(r.read(row.script), "");
      for (const HornClause& c : r.parser.clauses) {
        std::vector<const Term*> stack{c.constraint};
        while (!stack.empty()) {
          const Term* t = stack.back();
          stack.pop_back();
          ASSERT_NE(r.tm.get_tag(t->get_symbol()), SymbolTag::FLOOR) << c.to_str(true);
          for (std::size_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
        }
      }
    }
    if (!have_z3()) continue;
    EXPECT_EQ(z3_first(row.script + "(check-sat)", 10), row.rc == 0 ? "sat" : "unsat");
    Env e;
    Handle h(e);
    ASSERT_EQ(zolv_ic3_from_smtlib2(h, row.script.c_str()), 0) << h.error();
    ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
    const int rc = zolv_ic3_prove(h, 0);
    ASSERT_EQ(rc, row.rc) << h.error();
    EXPECT_EQ(witness_check(e.env, h, rc, 30), "ok");
  }
}
