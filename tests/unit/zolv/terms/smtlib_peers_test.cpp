// The printed SMT-LIB read by peers (z3 for version 2, boolector for version
// 1) as black boxes: the scripts parse, answer as the generator's own text of
// the same formula, and z3 proves both texts equivalent. Skipped when a peer
// is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "peer_run.h"
#include "random_terms.h"
#include "zolv/terms/smtlibprinter.h"

namespace zolv {
namespace {

using zolv_test::RandomTerms;

// The script without header and declarations (the generator declares every
// symbol once for all formulas).
std::string body(const std::string& script)
{
  std::istringstream in(script);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("(set-", 0) == 0 || l.rfind("(declare-", 0) == 0) continue;
    out += l + "\n";
  }
  return zolv_test::z3_spelling(out);
}

// Replaces the last assertion (assert X) of a body by (assert (xor X g)).
std::string differ(const std::string& b, const std::string& g)
{
  std::size_t at = b.rfind("(assert ");
  std::size_t end = b.find_last_of(')');
  return b.substr(0, at) + "(assert (xor " + b.substr(at + 8, end - at - 8) + " " + g + "))\n";
}

TEST(SmtLibPeers, Z3ReadsVersionTwoAsTheGeneratorsText)
{
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  TermManager m;
  RandomTerms gen(m, 11, true);
  gen.max_text = 120;
  gen.formulas(24, 0);
  // Every generated term takes part: each is compared with another term of
  // its sort, and the atoms are grouped four to a formula.
  std::vector<RandomTerms::Item> atoms;
  for (int s = 0; s < RandomTerms::NSORTS; ++s) {
    if (s == RandomTerms::RM) continue;
    std::vector<RandomTerms::Item> items = gen.pool[s];
    for (const RandomTerms::Item& it : items) {
      if (s == RandomTerms::BOOL) {
        atoms.push_back(it);
        continue;
      }
      const RandomTerms::Item& o = gen.pick(s);
      atoms.push_back({m.make_equal(it.t, o.t), "(= " + it.text + " " + o.text + ")"});
    }
  }
  std::shuffle(atoms.begin(), atoms.end(), gen.rng);
  std::vector<RandomTerms::Item> fs;
  for (std::size_t k = 0; k + 4 <= atoms.size(); k += 4) {
    const RandomTerms::Item *a = &atoms[k], *b = &atoms[k + 1], *c = &atoms[k + 2], *d = &atoms[k + 3];
    RandomTerms::Item f{m.make_or(m.make_and(a->t, b->t), m.make_and(m.make_not(c->t), d->t)),
                        "(or (and " + a->text + " " + b->text + ") (and (not " + c->text + ") " + d->text + "))"};
    // Every third formula is unsatisfiable by construction, its parts shared.
    if (fs.size() % 3 == 2) {
      const Term* e = m.make_or(a->t, c->t);
      f = {m.make_and(f.t, m.make_not(m.make_or(e, f.t))),
           "(and " + f.text + " (not (or (or " + a->text + " " + c->text + ") " + f.text + ")))"};
    }
    fs.push_back(f);
  }
  Configuration::Printer settings[3];
  settings[1].bv_number_format = 1;
  settings[1].fp_number_format = 2;
  settings[2].bv_number_format = 2;
  settings[2].fp_number_format = 0;
  std::string script = "(set-option :print-success false)\n(set-option :timeout 20000)\n" + gen.decls;
  std::vector<std::string> what;
  auto check = [&](const std::string& text, const std::string& label) {
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    what.push_back(label);
  };
  for (std::size_t k = 0; k < fs.size(); ++k) {
    const Term* f = fs[k].t;
    const std::string& g = fs[k].text;
    Configuration::Printer* s = &settings[k % 3];
    std::ostringstream def, let, terms;
    SmtLib2TermPrinter(&m, s, "ALL", "unknown", true, nullptr).print_formula(def, f);
    SmtLib2TermPrinterNoDefines(&m, s, "", "").print_formula(let, f);
    SmtLib2TermPrinter::TermAnnotations ann;
    ann[f] = {{"named", "n" + std::to_string(k)}};
    SmtLib2TermPrinter(&m, s, "", "", true, &ann).print_terms(terms, {f});
    std::string label = ".def_" + std::to_string(f->id);
    check("(assert " + g + ")\n", "generator " + std::to_string(k));
    check(body(def.str()), "define-fun " + std::to_string(k));
    check(differ(body(def.str()), g), "define-fun differs " + std::to_string(k));
    check(body(let.str()), "let " + std::to_string(k));
    check(differ(body(let.str()), g), "let differs " + std::to_string(k));
    std::string t = body(terms.str());
    check(t + "(assert " + label + ")\n", "terms " + std::to_string(k));
    check(t + "(assert (xor " + label + " " + g + "))\n", "terms differ " + std::to_string(k));
  }
  if (const char* dump = std::getenv("QORVY_DUMP_SMT")) std::ofstream(dump) << script;
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  for (const std::string& l : lines) ASSERT_EQ(l.find("(error"), std::string::npos) << l;
  ASSERT_EQ(lines.size(), what.size());
  int known = 0, sat = 0;
  for (std::size_t k = 0; k < fs.size(); ++k) {
    const std::string* r = &lines[7 * k];
    if (r[0] == "unknown") continue;
    ++known;
    sat += r[0] == "sat";
    for (int j : {1, 3, 5}) EXPECT_EQ(r[j], r[0]) << what[7 * k + j];
    for (int j : {2, 4, 6}) EXPECT_EQ(r[j], "unsat") << what[7 * k + j];
  }
  EXPECT_GE(known, static_cast<int>(fs.size()) * 9 / 10);
  EXPECT_GT(sat, 0);
  EXPECT_LT(sat, known) << "some formulas are unsatisfiable";
}

TEST(SmtLibPeers, BoolectorReadsVersionOneAsZ3ReadsTheGeneratorsText)
{
  std::string z3 = zolv_test::find_program("z3");
  std::string btor = zolv_test::find_program("boolector");
  if (z3.empty() || btor.empty()) GTEST_SKIP() << "z3 or boolector is not installed";
  TermManager m;
  RandomTerms gen(m, 5, true, true);
  gen.formulas(10, 0);
  std::string script = "(set-option :print-success false)\n" + gen.decls;
  std::vector<std::string> answers;
  for (int k = 0; k < 10; ++k) {
    RandomTerms::Item a = gen.make(RandomTerms::BOOL), b = gen.make(RandomTerms::BOOL);
    const Term* f = m.make_and(a.t, m.make_not(b.t));
    script += "(push 1)\n(assert (and " + a.text + " (not " + b.text + ")))\n(check-sat)\n(pop 1)\n";
    std::ostringstream v1;
    SmtLib1TermPrinter(&m, nullptr, "QF_AUFBV", "unknown").print_formula(v1, f);
    std::vector<std::string> out = zolv_test::run_script(btor, {"--smt1"}, v1.str());
    answers.push_back(out.empty() ? "(no answer)" : out[0]);
    EXPECT_TRUE(answers.back() == "sat" || answers.back() == "unsat") << answers.back() << "\n" << v1.str();
  }
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(lines.size(), answers.size());
  for (std::size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(answers[k], lines[k]) << "formula " << k;
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

// User symbols spelled like numerals or theory symbols read back as
// themselves: z3 finds the script satisfiable only if none of them merges
// with a built-in symbol or with another user symbol.
TEST(SmtLibPeers, Z3ReadsUserSymbolsNamedLikeBuiltIns)
{
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  TermManager m;
  std::vector<const Term*> ints;
  for (const char* n : {"-1", "+2", "+", "-", "<=", "div", "abs", "select", "store", "bvadd", "fp.add", "and_",
                        "and__", "x"})
    ints.push_back(m.make_constant(m.make_symbol(n, m.get_int_type())));
  std::vector<const Term*> parts;
  // (= |-1| 5): false if -1 were read as the numeral.
  parts.push_back(m.make_equal(ints[0], m.make_number(5)));
  for (std::size_t i = 0; i < ints.size(); ++i)
    for (std::size_t j = i + 1; j < ints.size(); ++j) parts.push_back(m.make_not(m.make_equal(ints[i], ints[j])));
  // Boolean constants named like the constants and connectives, each with
  // the value the built-in cannot have or cannot be given.
  for (const char* n : {"true", "and", "or", "not", "=>", "ite", "distinct"})
    parts.push_back(m.make_not(m.make_constant(m.make_symbol(n, m.get_bool_type()))));
  parts.push_back(m.make_constant(m.make_symbol("false", m.get_bool_type())));
  const Term* f = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) f = m.make_and(f, parts[i]);
  for (bool defines : {true, false}) {
    std::ostringstream script;
    if (defines)
      SmtLib2TermPrinter(&m, nullptr, "ALL", "sat", true, nullptr).print_formula(script, f);
    else
      SmtLib2TermPrinterNoDefines(&m, nullptr, "ALL", "sat").print_formula(script, f);
    script << "(check-sat)\n";
    std::vector<std::string> out = zolv_test::run_script(z3, {"-smt2"}, script.str());
    ASSERT_EQ(out, std::vector<std::string>{"sat"}) << script.str();
  }
}

}  // namespace
}  // namespace zolv
