// The option table, its help text, and the engine and solver factories.
#include "pelkor/opts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "pelkor/prover.h"
#include "pelkor/satsolver.h"
#include "support/hwmcc_files.h"

using namespace pelkor;

namespace {

// The message of the Options::error that f throws ("" when none).
template <class F>
std::string error_of(F f)
{
  // Only Options::error is caught here. An exception of another type leaves the helper and fails
  // the calling test instead of being compared as a message.
  try {
    f();
  } catch (const Options::error &e) {
    return e.what();
  }
  return "";
}

TEST(Options, FreshValues)
{
  Options o;
  // Both spellings read one setting. get returns text even for numeric options, so the typed
  // fields are checked separately below.
  EXPECT_EQ(o.get("-S"), "42");
  EXPECT_EQ(o.get("-seed"), "42");
  EXPECT_EQ(o.get("-ic3-sat-reset"), "-1");
  EXPECT_EQ(o.get("-f"), "1");
  EXPECT_EQ(o.get("-s"), "rimsat");
  EXPECT_EQ(o.get("-v"), "0");
  EXPECT_EQ(o.get("-paramic3-params-list"), "");
  // Read through the field because get rejects "-a" as an unknown option.
  EXPECT_EQ(o.algorithm, "ic3");
  EXPECT_EQ(o.tsim_abstract_start, 200);
  EXPECT_TRUE(o.td_prefix_bmc);
  // Adding or removing a registry entry changes this count, so the number has to be updated along
  // with the option table.
  EXPECT_EQ(o.registry.size(), 43u);
  EXPECT_EQ(o.ic3_unroll, 4);
  EXPECT_TRUE(o.full_cex);
  EXPECT_FALSE(o.cnf_algo);
}

TEST(Options, SettingAndReadingByName)
{
  struct Case {
    const char *name, *value;
    const char *read_as;  // what get gives afterwards (by the same name)
    const char *error;    // empty: accepted
  };
  // Numbers are read from their leading part and kept to 32 bits: "12abc" gives 12, and 4294967297
  // (2^32 + 1) gives 1. A switch reads back as 0 or 1, so "2" becomes 1, while 4294967296 wraps to
  // 0 and turns it off. Empty text is an error for a number but a valid value for a string option.
  // A null read_as marks names that get cannot read.
  const Case cases[] = {
      {"-k", "12abc", "12", ""},
      {"-maxdepth", "  -7", "-7", ""},
      {"-p", "yes", "0", ""},
      {"-p", "2", "1", ""},
      {"-p", "4294967296", "0", ""},
      {"-k", "4294967297", "1", ""},
      {"-S", "+5", "5", ""},
      {"-paramic3-params-list", "", "", ""},
      {"-paramic3-params-list", "a b c", "a b c", ""},
      {"-v", "", "0", "missing argument for option-v"},
      {"-verbose", "1", nullptr, "unknown option `-verbose'"},
      {"-K", "1", nullptr, "unknown option `-K'"},
      {"-a", "foo", nullptr, "unknown algorithm `foo'"},
      {"-s", "x", "x", "unknown solver `x'"},
      {"-s", "rimsat-core", "rimsat-core", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    // A fresh object for each row keeps an earlier row's value out of the read-back, which matters
    // for "-v", where the default 0 must survive the failed set.
    Options o;
    // When set throws, the exception passes through EXPECT_TRUE to error_of, so the return value
    // is checked only for accepted rows.
    std::string e = error_of([&] { EXPECT_TRUE(o.set(c.name, c.value)); });
    EXPECT_EQ(e, c.error);
    if (c.read_as != nullptr) {
      EXPECT_EQ(o.get(c.name), c.read_as);
    }
  }
  // A rejected algorithm stays in its field; "-a" is not readable.
  Options o;
  EXPECT_EQ(error_of([&] { o.set("-a", "foo"); }), "unknown algorithm `foo'");
  EXPECT_EQ(o.algorithm, "foo");
  EXPECT_EQ(error_of([&] { o.get("-a"); }), "unknown option `-a'");
  EXPECT_TRUE(o.set("-a", "l2s-ic3"));
  EXPECT_EQ(o.algorithm, "l2s-ic3");
  // Ties the two lists together: a name the engine factory offers must also be accepted by the
  // option check.
  for (const std::string &n : Prover::getnames()) EXPECT_TRUE(o.set("-a", n)) << n;
  // Aliases and names reach the same field; a failed set changes nothing.
  EXPECT_TRUE(o.set("-u", "9"));
  EXPECT_EQ(o.get("-ic3-unroll"), "9");
  EXPECT_EQ(o.ic3_unroll, 9);
  EXPECT_NE(error_of([&] { o.set("-u", ""); }), "");
  EXPECT_EQ(o.ic3_unroll, 9);
}

TEST(Options, CopiesAreIndependent)
{
  Options a;
  a.set("-k", "3");
  a.set("-s", "rimsat-core");
  // Names must lead to the fields of the object they are called on. If the copy's names still led
  // to a's fields, setting "-k" to 4 on b would change a.maxdepth from 3.
  Options b(a);
  EXPECT_EQ(b.maxdepth, 3);
  EXPECT_EQ(b.get("-s"), "rimsat-core");
  b.set("-k", "4");
  EXPECT_EQ(a.maxdepth, 3);
  EXPECT_EQ(b.get("-k"), "4");
  Options c;
  // Assignment to an existing object has to keep the same independence as copy construction: c
  // starts with b's 4, and setting 5 leaves b at 4.
  c = b;
  c.set("-maxdepth", "5");
  EXPECT_EQ(b.maxdepth, 4);
  EXPECT_EQ(c.get("-k"), "5");
}

TEST(Options, ParsingArgumentLists)
{
  Options o;
  EXPECT_TRUE(o.parse(std::vector<std::string>{"-k", "7", "-p", "1"}).empty());
  EXPECT_EQ(o.maxdepth, 7);
  EXPECT_TRUE(o.simpl);
  EXPECT_EQ(error_of([&] { o.parse(std::vector<std::string>{"-k"}); }), "missing argument for option-k");
  Options h;
  // Parsing stops at the first bad name, so the "-k 7" after it is not applied and maxdepth keeps
  // its default 0.
  EXPECT_EQ(error_of([&] { h.parse(std::vector<std::string>{"-h", "-k", "7"}); }), "unknown option `-h'");
  EXPECT_EQ(h.maxdepth, 0);
  const char *argv[] = {"prog", "-v", "2", "-a", "bmc"};
  Options p;
  // The count of 5 includes the program name, which is neither treated as an option nor returned.
  EXPECT_TRUE(p.parse(5, argv).empty());
  EXPECT_EQ(p.verb, 2);
  EXPECT_EQ(p.algorithm, "bmc");
}

TEST(Options, HelpText)
{
  Options o;
  o.set("-k", "5");  // the help shows defaults
  std::ostringstream out;
  o.print_help(out, "");
  std::string expected = qorvy_test::read_whole_file(std::string(PELKOR_TEST_DIR) + "/opthelp.expect");
  ASSERT_FALSE(expected.empty()) << "opthelp.expect not found";
  EXPECT_EQ(out.str(), expected);
  EXPECT_NE(out.str().find("  -maxdepth N, -k N : set a bound on the search depth (0: unbounded) [default: 0]\n"),
            std::string::npos);
  std::ostringstream with_header;
  o.print_help(with_header, "usage: prog [options]");
  EXPECT_EQ(with_header.str(), "usage: prog [options]\n" + expected);
}

TEST(Factories, SolverFactoriesByName)
{
  // The test deletes the solvers it creates but not the factories, which are looked up rather than
  // created for the caller.
  SatSolverFactory *simp = SatSolverFactory::get("rimsat"), *core = SatSolverFactory::get("rimsat-core");
  ASSERT_NE(simp, nullptr);
  ASSERT_NE(core, nullptr);
  EXPECT_NE(simp, core);
  EXPECT_EQ(SatSolverFactory::get("RimSat"), nullptr);
  EXPECT_EQ(SatSolverFactory::get("rimsat "), nullptr);
  EXPECT_EQ(SatSolverFactory::get(""), nullptr);
  EXPECT_EQ(SatSolverFactory::getnames(), (std::vector<std::string>{"rimsat", "rimsat-core"}));
  // The argument asks for proof generation. Neither factory offers it, and the answer is null
  // rather than an exception.
  EXPECT_EQ(simp->new_satsolver(true), nullptr);
  EXPECT_EQ(core->new_satsolver(true), nullptr);
  SatSolver *a = simp->new_satsolver(false), *b = simp->new_satsolver(false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  int32_t va = a->new_var();
  b->new_var();
  a->add_clause(std::vector<SatLit>{va});
  // b goes before a is used, so a must not depend on anything its sibling owned. The unit clause
  // on va then forces the value true in every model of a.
  delete b;
  EXPECT_TRUE(a->solve({}));
  EXPECT_EQ(a->get_model_value(va), SatValue_True);
  delete a;
}

// An engine that keeps every base operation it can.
class BaseEngine : public Prover {
 public:
  // The overrides only make the class concrete. The test calls just the two inherited operations,
  // so these return values are not used.
  int32_t prove() override { return 2; }
  std::vector<std::pair<std::string, std::string>> get_stats() override { return {}; }
  int32_t get_counterexample_trace(std::vector<AigList> *) override { return -2; }
  bool get_final_invariant(std::vector<AigList> *) override { return false; }
};

TEST(Factories, EnginesByName)
{
  Options o;
  Model m;
  EXPECT_EQ(Prover::getnames().size(), 18u);
  EXPECT_EQ(Prover::getnames().front(), "ic3");
  EXPECT_EQ(Prover::getnames().back(), "l2s-dar");
  // Lookup is exact in case and spacing, and the "l2s-" prefix counts only as part of a listed
  // name: "l2s-bmc" is refused although "bmc" is an algorithm.
  for (const char *name : {"IC3", "ic3 ", "", "l2s-", "l2s-bmc", "l2s-paramic3", "nosuch"})
    EXPECT_EQ(Prover::get(name, o, &m, 0), nullptr) << name;
  // Every name gives its engine; those that need proofs at construction
  // throw the missing-proof error on this backend.
  for (const std::string &n : Prover::getnames()) {
    Prover *p = nullptr;
    try {
      p = Prover::get(n, o, &m, 0);
    } catch (const Prover::error &e) {
      // An engine outside these three that throws during construction fails the test here.
      EXPECT_TRUE(n == "itps" || n == "dar" || n == "kivu") << n;
      EXPECT_STREQ(e.what(), "no proof generation available for solver rimsat");
      continue;
    }
    EXPECT_NE(p, nullptr) << n;
    delete p;
  }
  try {
    // Unlike get, which returns null for an unknown name, create reports it by throwing.
    Prover::create("foo", o, &m, 0);
    FAIL() << "no error";
  } catch (const Prover::error &e) {
    EXPECT_STREQ(e.what(), "unknown algorithm `foo'");
  }
  BaseEngine engine;
  // The base class refuses initial clauses by returning false, even for this one, which holds the
  // constant true and so restricts nothing.
  EXPECT_FALSE(engine.set_initial_clauses({{m.aig_manager->aig_true()}}));
  engine.set_search_bound_callback(nullptr);
}

TEST(Factories, SolversOfTheOptions)
{
  Options o;
  SatSolver *s = Prover::new_satsolver(o, false);
  ASSERT_NE(s, nullptr);
  delete s;
  try {
    Prover::new_satsolver(o, true);
    FAIL() << "no error";
  } catch (const Prover::error &e) {
    EXPECT_STREQ(e.what(), "no proof generation available for solver rimsat");
  }
  // A rejected "-s" value stays in the field: a proof then fails cleanly.
  EXPECT_THROW(o.set("-s", "x"), Options::error);
  // The stored name is looked up only when a solver is requested, so the error appears here even
  // though no proof generation was asked for.
  try {
    Prover::new_satsolver(o, false);
    FAIL() << "no error";
  } catch (const Prover::error &e) {
    EXPECT_STREQ(e.what(), "unknown solver `x'");
  }
}

}  // namespace
