// The competition files: each reads, passes the check and is written back
// byte for byte in binary and to the same record in ASCII; a scrambled
// binary rewrite keeps the verdict the peer (berkeley-abc) gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>

#include "aiger/aiger.h"
#include "aiger_test_util.h"
#include "support/hwmcc_files.h"

using namespace aiger_test;

namespace {

// The full sweeps run with QORVY_SWEEP set (the "sweep" tests of ctest);
// otherwise a fast subset.
bool full_sweep() { return std::getenv("QORVY_SWEEP") != nullptr; }

std::vector<qorvy_test::HwmccFile> files_or_skip()
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  return files;
}

TEST(HwmccFiles, ReadCheckAndWriteBack)
{
  std::vector<qorvy_test::HwmccFile> files = files_or_skip();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  EXPECT_EQ(files.size(), 73u);
  unsigned with_constraints = 0, uninitialised = 0;
  for (const qorvy_test::HwmccFile &f : files) {
    SCOPED_TRACE(f.path);
    Record r = new_record();
    const char *m = aiger_open_and_read_from_file(r.get(), f.path.c_str());
    ASSERT_EQ(m, nullptr) << m;
    EXPECT_EQ(aiger_check(r.get()), nullptr);
    EXPECT_TRUE(aiger_is_reencoded(r.get()));
    if (f.set == "hwmcc08") {
      EXPECT_EQ(r->num_outputs, 1u);
      EXPECT_EQ(r->num_bad, 0u);
    } else {
      EXPECT_EQ(r->num_outputs, 0u);
      EXPECT_EQ(r->num_bad, 1u);
    }
    if (r->num_constraints > 0) with_constraints++;
    for (unsigned i = 0; i < r->num_latches; i++)
      if (r->latches[i].reset_value == r->latches[i].literal) {
        uninitialised++;
        break;
      }
    const std::string original = qorvy_test::read_whole_file(f.path);
    EXPECT_TRUE(write_text(r.get(), AIGER_MODE_BINARY) == original) << "binary rewrite differs from the file";
    // Through ASCII and back (the larger files in the full sweep only).
    if (r->num_ands > 12000 && !full_sweep()) continue;
    std::string ascii = write_text(r.get(), AIGER_MODE_ASCII);
    std::string msg;
    Record back = read_text(ascii, &msg);
    ASSERT_EQ(msg, "");
    EXPECT_TRUE(same_record(back.get(), r.get())) << "ASCII rewrite reads back differently";
    EXPECT_TRUE(write_text(back.get(), AIGER_MODE_BINARY) == original) << "binary from ASCII differs";
  }
  EXPECT_EQ(with_constraints, 18u);
  EXPECT_GT(uninitialised, 0u);
}

// A copy of the record with scrambled variable indices and the gates in
// reverse order, built through the add functions (names kept).
Record scrambled(const aiger *r, unsigned seed)
{
  std::mt19937 rng(seed);
  unsigned defined = r->num_inputs + r->num_latches + r->num_ands;
  std::vector<unsigned> vars(defined + 5);
  std::iota(vars.begin(), vars.end(), 1u);
  std::shuffle(vars.begin(), vars.end(), rng);
  std::vector<unsigned> map(r->max_var + 1, 0);
  unsigned k = 0;
  for (unsigned i = 0; i < r->num_inputs; i++) map[r->inputs[i].literal >> 1] = vars[k++];
  for (unsigned i = 0; i < r->num_latches; i++) map[r->latches[i].literal >> 1] = vars[k++];
  for (unsigned i = 0; i < r->num_ands; i++) map[r->ands[i].lit >> 1] = vars[k++];
  auto lit = [&](unsigned l) { return l < 2 ? l : 2 * map[l >> 1] + (l & 1); };
  Record s = new_record();
  for (unsigned i = 0; i < r->num_inputs; i++) aiger_add_input(s.get(), lit(r->inputs[i].literal), r->inputs[i].name);
  for (unsigned i = 0; i < r->num_latches; i++) {
    const aiger_symbol &l = r->latches[i];
    aiger_add_latch(s.get(), lit(l.literal), lit(l.next_state), l.name);
    aiger_add_reset(s.get(), lit(l.literal), lit(l.reset_value));
  }
  for (unsigned i = 0; i < r->num_outputs; i++) aiger_add_output(s.get(), lit(r->outputs[i].literal), r->outputs[i].name);
  for (unsigned i = 0; i < r->num_bad; i++) aiger_add_bad(s.get(), lit(r->bad[i].literal), r->bad[i].name);
  for (unsigned i = 0; i < r->num_constraints; i++)
    aiger_add_constraint(s.get(), lit(r->constraints[i].literal), r->constraints[i].name);
  for (unsigned i = r->num_ands; i-- > 0;) {
    const aiger_and &a = r->ands[i];
    aiger_add_and(s.get(), lit(a.lit), lit(a.in1), lit(a.in0));
  }
  return s;
}

// "safe", "unsafe" or "undecided" from the peer's output.
std::string abc_verdict(const std::string &file, const std::string &out)
{
  int st = run_program({"berkeley-abc", "-c", "&r " + file + "; &put; fold; pdr -T 60"}, out);
  if (st != 0) return "error";
  std::string text = qorvy_test::read_whole_file(out);
  if (text.find("Property proved") != std::string::npos) return "safe";
  if (text.find("was asserted in frame") != std::string::npos) return "unsafe";
  return "undecided";
}

TEST(HwmccFiles, ScrambledRewriteKeepsThePeersVerdict)
{
  if (!have_program("berkeley-abc")) GTEST_SKIP() << "berkeley-abc not installed";
  std::vector<qorvy_test::HwmccFile> files = files_or_skip();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  // The peer decides these in about a second; the default run keeps the
  // quickest.
  const double limit = full_sweep() ? 1.2 : 0.045;
  char dir[] = "/tmp/qorvy_abc_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int checked = 0;
  for (const qorvy_test::HwmccFile &f : files) {
    if (f.abc_seconds < 0 || f.abc_seconds > limit || f.verdict == "undecided") continue;
    SCOPED_TRACE(f.path);
    Record r = new_record();
    ASSERT_EQ(aiger_open_and_read_from_file(r.get(), f.path.c_str()), nullptr);
    Record s = scrambled(r.get(), 11);
    ASSERT_EQ(aiger_check(s.get()), nullptr);
    EXPECT_FALSE(aiger_is_reencoded(s.get()));
    std::string path = std::string(dir) + "/" + f.name;
    FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_EQ(aiger_write_to_file(s.get(), AIGER_MODE_BINARY, out), 1);
    std::fclose(out);
    std::string expected = f.verdict.rfind("unsafe", 0) == 0 ? "unsafe" : f.verdict;
    EXPECT_EQ(abc_verdict(path, path + ".log"), expected);
    checked++;
  }
  run_program({"rm", "-rf", dir});
  EXPECT_GT(checked, 0);
}

}  // namespace
