// The predicate extractor on flattened models: which predicates a model
// tests, how variables gather into clusters, and the pair bound of the
// approximation.
#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "compile_fixture.h"
#include "core/cinit/TamrixCore.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/PredicateExtractor.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/dependency/dependency.h"
#include "core/parser/parser.h"

namespace qorvy_test {
namespace {

// Checks which predicates and variable clusters come out of small models written as text.
// extract() writes the text to a temporary file, has it parsed and flattened, runs a new extractor
// over the flat hierarchy and returns the predicates as printed strings; clusters() then reads the
// groups from that same extractor. Comparing sets of strings keeps the tests independent of
// iteration order. A test that calls extract() again must first destroy the extractor, null the
// field and reset the environment, because extract() overwrites the pointer.
class PredicateExtractorTest : public CompileEnv {
 protected:
  void SetUp() override
  {
    CompileEnv::SetUp();
    // The models here come from text, so the layer the base fixture set up is removed before
    // anything is read, and the pointer is nulled so that nothing uses the removed layer.
    SymbTable_remove_layer(table(), model);
    model = nullptr;
  }
  void TearDown() override
  {
    // Goes before the base TearDown because the extractor was created over that environment's
    // symbol table. The pointer is still null if extraction was never reached.
    if (extractor != nullptr) PredicateExtractor_destroy(extractor);
    for (const std::string &f : files) std::remove(f.c_str());
    CompileEnv::TearDown();
  }

  // Reads, flattens and extracts; the predicates as printed, sorted.
  std::set<std::string> extract(const std::string &text, bool approx = true)
  {
    // mkstemp writes the generated name over the X characters, so this must be a writable array,
    // not a pointer to a literal.
    char path[] = "/tmp/qorvy_predext_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    std::fputs(text.c_str(), f);
    // Flushes the text and closes fd as well, which fdopen took over; the parser then opens the
    // file by name.
    std::fclose(f);
    files.emplace_back(path);
    EXPECT_FALSE(fails([&] { Parser_read_model(env, path); }));
    EXPECT_FALSE(fails([&] { CompileFlatten_flatten_smv(env, true, false); }));
    FlatHierarchy_ptr fh = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
    if (fh == nullptr) {
      ADD_FAILURE() << err();
      return {};
    }
    extractor = PredicateExtractor_create(table(), approx);
    PredicateExtractor_compute_preds_from_hierarchy(extractor, fh);
    return texts(PredicateExtractor_get_all_preds(extractor));
  }
  std::set<std::string> texts(Set_t s)
  {
    std::set<std::string> out;
    SET_FOREACH(s, it) out.insert(text(Set_GetMember(s, it)));
    return out;
  }
  // Every cluster as the sorted names of its variables.
  std::set<std::set<std::string>> clusters()
  {
    std::set<std::set<std::string>> out;
    Set_t all = PredicateExtractor_get_all_clusters(extractor);
    // A cluster is itself a Set_t stored as a member of the outer set, hence the cast; its own
    // members are the variable names that texts() prints.
    SET_FOREACH(all, it) out.insert(texts((Set_t)Set_GetMember(all, it)));
    return out;
  }

  PredicateExtractor_ptr extractor = nullptr;
  std::vector<std::string> files;
};

TEST_F(PredicateExtractorTest, ComparisonsOfScalarsArePredicatesBooleansAreNot)
{
  const auto preds = extract("MODULE main\nVAR x : 0..3; y : boolean;\nINVAR x = 1 | y\n");
  EXPECT_EQ(preds, (std::set<std::string>{"x = 1"}));
  EXPECT_EQ(clusters(), (std::set<std::set<std::string>>{{"x"}}));
  Set_t all = PredicateExtractor_get_all_clusters(extractor);
  Set_t cx = (Set_t)Set_GetMember(all, Set_GetFirstIter(all));
  node_ptr xname = Set_GetMember(cx, Set_GetFirstIter(cx));
  // Compares pointers: the lookup must return the very set held in the cluster list, not an equal
  // copy.
  EXPECT_EQ(PredicateExtractor_get_var_cluster(extractor, xname), cx);
  EXPECT_EQ(texts(PredicateExtractor_get_preds_of_a_cluster(extractor, cx)), (std::set<std::string>{"x = 1"}));
  // y is Boolean and occurs in no predicate, so it has no cluster and the lookup gives null.
  EXPECT_EQ(PredicateExtractor_get_var_cluster(extractor, node(DOT, nullptr, atom("y"))), nullptr);
}

TEST_F(PredicateExtractorTest, ConditionalsArePushedOutOfComparisons)
{
  const auto preds = extract("MODULE main\nVAR c : boolean; z : 0..3;\nINVAR (c ? 1 : 2) = z\n");
  // The condition c selects between 1 = z and 2 = z. Being Boolean, c adds neither a predicate nor
  // a cluster member.
  EXPECT_EQ(preds, (std::set<std::string>{"1 = z", "2 = z"}));
  EXPECT_EQ(clusters(), (std::set<std::set<std::string>>{{"z"}}));
}

TEST_F(PredicateExtractorTest, ClustersMergeWhateverTheOrderOfThePredicates)
{
  // In the first two texts x = y and y = w link the three variables through y; in the third x = y
  // and w = x link them through x. u is compared with a constant alone and stays by itself.
  for (const char *order : {"INVAR x = y\nINVAR y = w\nINVAR u = 2\n", "INVAR y = w\nINVAR u = 2\nINVAR x = y\n",
                            "INVAR x = y\nINVAR u = 2\nINVAR w < 2 & x > 1 -> w = x\n"}) {
    if (extractor != nullptr) PredicateExtractor_destroy(extractor);
    extractor = nullptr;
    TamrixCore_reset(env);
    extract(std::string("MODULE main\nVAR x : 0..3; y : 0..3; w : 0..3; u : 0..3;\n") + order);
    EXPECT_EQ(clusters(), (std::set<std::set<std::string>>{{"u"}, {"w", "x", "y"}})) << order;
  }
}

TEST_F(PredicateExtractorTest, AssignmentsDefinesAndTrueConditions)
{
  const auto preds = extract(
      "MODULE main\nVAR x : 0..3; s : {a, e}; b : boolean;\n"
      "DEFINE d := x + 1;\n"
      "ASSIGN init(x) := 0; next(x) := case TRUE : d; TRUE : 3; esac;\n"
      "next(s) := case b : a; TRUE : s; esac;\n");
  // d appears expanded as x + 1. The first TRUE condition takes the whole case, so there is no
  // next(x) := 3, while the undecided condition b keeps both values of s.
  EXPECT_EQ(preds, (std::set<std::string>{"init(x) := 0", "next(x) := x + 1", "next(s) := a", "next(s) := s"}));
  EXPECT_EQ(clusters(), (std::set<std::set<std::string>>{{"x"}, {"s"}}));
}

TEST_F(PredicateExtractorTest, BooleanAssignmentsKeepTheirRightSidesPredicatesAndContexts)
{
  // Boolean := Boolean, := both values, := a comparison, := a case over
  // scalars, beside a scalar assignment; one define read in two instances
  // of a module is a predicate in each instance's context.
  const auto preds = extract(
      "MODULE m\nVAR v : 0..3;\nDEFINE low := v < 2;\n"
      "MODULE main\nVAR a : boolean; b : boolean; c : boolean; x : 0..3; i : m; j : m;\n"
      "ASSIGN init(a) := FALSE; next(a) := !a; init(b) := {TRUE, FALSE}; next(b) := x = 1;\n"
      "next(c) := case x > 2 : a; TRUE : i.low; esac; next(x) := case b : 0; TRUE : 1; esac;\n"
      "INVAR j.low | c\n");
  // Traced by source: next(b) gives x = 1, the case for c gives x > 2 and i.v < 2, the invariant
  // gives j.v < 2, and the case for x gives its two assignments. Assignments between Booleans add
  // nothing.
  EXPECT_EQ(preds, (std::set<std::string>{"x = 1", "x > 2", "i.v < 2", "j.v < 2", "next(x) := 0", "next(x) := 1"}));
  EXPECT_EQ(clusters(), (std::set<std::set<std::string>>{{"x"}, {"i.v"}, {"j.v"}}));
  EXPECT_EQ(err(), "");
}

TEST_F(PredicateExtractorTest, ApproximationBoundsTheProductOfValueSets)
{
  // Two case chains of n1 and n2 values, the second ending in y: the
  // predicates k = y exist only when the product was enumerated.
  auto model = [](int n1, int n2) {
    std::string m = "MODULE main\nVAR c : 0..1000; y : 0..2000;\nDEFINE d1 := case\n";
    // Runs to n1 - 2, and the TRUE branch adds the last value, so d1 has exactly the n1 values 0
    // to n1 - 1. d2 is built alike, but its last value is y.
    for (int k = 0; k + 1 < n1; ++k) m += "c = " + std::to_string(k) + " : " + std::to_string(k) + ";\n";
    m += "TRUE : " + std::to_string(n1 - 1) + "; esac;\nd2 := case\n";
    for (int k = 0; k + 1 < n2; ++k) m += "c = " + std::to_string(k) + " : " + std::to_string(k) + ";\n";
    m += "TRUE : y; esac;\nINVAR d1 = d2\n";
    return m;
  };
  auto with_y = [&](const std::set<std::string> &preds) {
    int n = 0;
    // The letter y occurs in no other name of the model, so a plain search finds the predicates
    // that mention the variable.
    for (const std::string &p : preds) n += p.find('y') != std::string::npos;
    return n;
  };
  // 601 * 1000 = 601000 pairs exceed the bound, so no pair is formed and y never shows up.
  EXPECT_EQ(with_y(extract(model(601, 1000))), 0);
  PredicateExtractor_destroy(extractor);
  extractor = nullptr;
  TamrixCore_reset(env);
  // 600 * 1000 = 600000 pairs are still enumerated, and y meets each of the 600 values of d1 once.
  EXPECT_EQ(with_y(extract(model(600, 1000))), 600);
  PredicateExtractor_destroy(extractor);
  extractor = nullptr;
  TamrixCore_reset(env);
  // With the approximation off the same 601000 pairs are enumerated, giving one y predicate for
  // each value of d1.
  EXPECT_EQ(with_y(extract(model(601, 1000), false)), 601);
}

TEST_F(PredicateExtractorTest, PrintingNeedsPredicatesOrClusters)
{
  extract("MODULE main\nVAR x : 0..3;\nINVAR x = 1\n");
  char *buf = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buf, &size);
  PredicateExtractor_print(extractor, out, true, true);
  // Must come before buf is read: open_memstream guarantees buf and size only after a flush or
  // close. The buffer then belongs to the caller, which frees it.
  std::fclose(out);
  EXPECT_EQ(std::string(buf), "\n--------------------------------------------------\n---- Cluster 0 \n \t [\n \t   x : {0, 1, 2, 3}\n"
                              " \t ]\n \t Predicates for Cluster 0\n \t (\n \t   x = 1\n \t )\n\n");
  std::free(buf);
  // With both flags false there is nothing to print, and the call raises an error instead of
  // printing nothing.
  EXPECT_TRUE(fails([&] { PredicateExtractor_print(extractor, stdout, false, false); }));
}

}  // namespace
}  // namespace qorvy_test
