// The pieces of the external IC3 routes that need no child: the argument
// vector, the result context file reader, the bound map and the line reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "addons/ic3/ic3.h"
#include "addons/ic3/ic3PelkorExe.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

namespace {

Ic3_pelkor_opts invar_opts()
{
  Ic3_pelkor_opts o{};
  o.gen_trace = true;
  o.preproc_level = 2;
  o.max_solvers = 1;
  o.live_extract_max = -1;
  return o;
}

Ic3_pelkor_opts ltl_opts()
{
  Ic3_pelkor_opts o = invar_opts();
  o.preproc_level = 1;
  o.liveness = true;
  o.klive_bmc = true;
  o.live_extract = true;
  o.live_extract_max = 3000;
  return o;
}

using Args = std::vector<std::string>;

TEST(Ic3ExeArgs, VectorsInOrder)
{
  struct Case {
    const char *what;
    Ic3_pelkor_opts o;
    const char *ctx;
    Args want;
  };
  Ic3_pelkor_opts abstr = invar_opts();
  abstr.abstraction = true;
  Ic3_pelkor_opts ctg = invar_opts();
  ctg.ctg_gen = true;
  ctg.preproc_level = 0;
  ctg.max_solvers = 3;
  ctg.verbosity = 2;
  Ic3_pelkor_opts bare = ltl_opts();
  bare.live_extract = false;
  bare.klive_bmc = false;
  bare.preproc_level = 0;
  bare.live_extract_max = 7;
  const Case cases[] = {
      {"default LTL", ltl_opts(), "c.ctx",
       {"P", "-e", "3", "-E", "3000", "-L", "1", "-p", "1", "-m", "1", "-v", "0", "-w", "-o", "c.ctx", "m.aag"}},
      {"invariant -a 1 -O 2", abstr, "c.ctx",
       {"P", "-a", "aic3", "-z", "1", "-p", "1", "-d", "2", "-m", "1", "-v", "0", "-w", "-o", "c.ctx", "m.aag"}},
      {"invariant without traces", invar_opts(), nullptr, {"P", "-a", "ic3", "-p", "1", "-d", "2", "-m", "1", "-v", "0", "m.aag"}},
      {"-g, -O 0, -m 3, -v 2", ctg, nullptr, {"P", "-a", "ic3", "-g", "1", "-m", "3", "-v", "2", "m.aag"}},
      {"LTL -e -L -O 0 -E 7", bare, nullptr, {"P", "-E", "7", "-m", "1", "-v", "0", "m.aag"}},
  };
  for (const Case &c : cases) EXPECT_EQ(Ic3_pelkor_exe_args("P", "m.aag", c.ctx, &c.o), c.want) << c.what;
}

std::vector<int32_t> read_ctx(const std::string &text, bool liveness)
{
  FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  if (text.empty()) f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  Ic3_pelkor_opts o = liveness ? ltl_opts() : invar_opts();
  int32_t *w = Ic3_read_pelkor_ctx_from_file(f, &o, false);
  std::fclose(f);
  EXPECT_NE(w, nullptr);
  // Up to the empty step (the array's own end), plus the zero after it.
  std::vector<int32_t> v;
  size_t k = 0;
  if (liveness) v.push_back(w[k++]);
  for (;;) {
    const bool end = w[k] == 0;
    while (w[k] != 0) v.push_back(w[k++]);
    v.push_back(w[k++]);
    if (end) break;
  }
  v.push_back(w[k]);
  std::free(w);
  return v;
}

TEST(Ic3CtxReader, Table)
{
  struct Case {
    const char *text;
    bool liveness;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {"0: 1 ~2\n1: 3\n", false, {2, 5, 0, 6, 0, 0, 0}},
      {"0: 5 ~7\n", false, {10, 15, 0, 0, 0}},
      {"0: 5~7\n", false, {10, 15, 0, 0, 0}},
      // The loop line goes first for a liveness record, wherever it stands.
      {"0: 1\n1: ~2\nloop 1\n", true, {1, 2, 0, 5, 0, 0, 0}},
      {"loop 0\n0: 1\n", true, {0, 2, 0, 0, 0}},
      // An invariant record has no loop slot.
      {"0: 1\nloop 1\n", false, {2, 0, 0, 0}},
      // A label's number is no literal; letters are ignored.
      {"12: 4 x 6\r\n", false, {8, 12, 0, 0, 0}},
      // The last line without its line feed keeps its last number.
      {"0: 1 2", false, {2, 4, 0, 0, 0}},
      // An empty step fixes nothing; it must not end the witness.
      {"0:\n1: 3\n", false, {1, 0, 6, 0, 0, 0}},
      {"", false, {0, 0}},
      // The empty step's literal 1 (variable 0 negated).
      {"0: ~0\n", false, {1, 0, 0, 0}},
  };
  for (const Case &c : cases) EXPECT_EQ(read_ctx(c.text, c.liveness), c.want) << c.text;
}

TEST(Ic3CtxReader, LongLineReadsWhole)
{
  // A step of a model with 5,000 latches: about 40,000 characters.
  std::string line = "0:";
  std::vector<int32_t> want;
  for (int v = 1; v <= 5000; ++v) {
    const bool neg = v % 3 == 0;
    line += neg ? " ~" : " ";
    line += std::to_string(v + 1000000);
    want.push_back(2 * (v + 1000000) + (neg ? 1 : 0));
  }
  ASSERT_GE(line.size(), 40000u);
  line += "\n1: 7\n";
  want.insert(want.end(), {0, 14, 0, 0, 0});
  EXPECT_EQ(read_ctx(line, false), want);
}

TEST(Ic3BoundMap, ReportsOnlyGrowingBounds)
{
  Ic3ParBoundMap *m = ic3_par_boundmap_create();
  EXPECT_TRUE(ic3_par_boundmap_update(m, "ic3", 3));
  EXPECT_FALSE(ic3_par_boundmap_update(m, "ic3", 2));
  EXPECT_FALSE(ic3_par_boundmap_update(m, "ic3", 3));
  EXPECT_TRUE(ic3_par_boundmap_update(m, "ic3", 5));
  EXPECT_TRUE(ic3_par_boundmap_update(m, "bmc", 1));
  // A recorded 0 is no record: the next report always prints.
  EXPECT_TRUE(ic3_par_boundmap_update(m, "ind", 0));
  EXPECT_TRUE(ic3_par_boundmap_update(m, "ind", 0));
  EXPECT_EQ(m->at("ic3"), 5);
  EXPECT_EQ(m->at("bmc"), 1);
  ic3_par_boundmap_destroy(m);
}

TEST(Ic3ParGetline, LinesOfAnyLength)
{
  std::string text(100000, 'a');
  text += "\nshort\ntail";
  FILE *f = fmemopen(&text[0], text.size(), "r");
  ASSERT_NE(f, nullptr);
  std::string line;
  ASSERT_TRUE(ic3_par_getline(f, line));
  EXPECT_EQ(line.size(), 100000u);
  ASSERT_TRUE(ic3_par_getline(f, line));
  EXPECT_EQ(line, "short");
  EXPECT_FALSE(ic3_par_getline(f, line));
  EXPECT_EQ(line, "tail");
  std::fclose(f);
}

// The portfolio's program comes from its option: absent, empty or not a
// program, each with its message and no child started.
class Ic3PortfolioOption : public ::testing::Test {
 protected:
  void SetUp() override
  {
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    errors = std::tmpfile();
    StreamMgr_set_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)), errors);
  }
  void TearDown() override
  {
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }
  // The error text of a portfolio check that must stop before the model.
  std::string refused()
  {
    Ic3_pelkor_opts o = invar_opts();
    o.portfolio = true;
    ErrorMgr_ptr em = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    const bool done = ErrorMgr_protect(em, [&] { (void)Ic3_aiger_check_property_portfolio(env, nullptr, &o, nullptr); });
    EXPECT_FALSE(done);
    std::fflush(errors);
    std::rewind(errors);
    std::string text;
    for (int c; (c = std::fgetc(errors)) != EOF;) text.push_back(static_cast<char>(c));
    std::rewind(errors);
    return text;
  }
  TamrixEnv_ptr env = nullptr;
  FILE *errors = nullptr;
};

TEST_F(Ic3PortfolioOption, MissingEmptyOrNoProgram)
{
  EXPECT_NE(refused().find("pelkor portfolio executable not set"), std::string::npos);
  Ic3_init(env);
  EXPECT_NE(refused().find("pelkor portfolio executable '' not found"), std::string::npos);
  OptsHandler_ptr oh = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  ASSERT_TRUE(OptsHandler_set_option_value(oh, IC3_SAT_PORTFOLIO_OPTION, "/"));
  EXPECT_NE(refused().find("pelkor portfolio executable '/' not found"), std::string::npos);
  Ic3_quit(env);
}

}  // namespace

// A portfolio's progress lines: growing bounds are printed, the solution
// line ends the reading; the reasons a portfolio gives when no engine
// answered are shown, every one of them, and the talk fails.
TEST(Ic3ParReadProgress, BoundsSolutionAndReasons)
{
  struct Row {
    std::string child_err;
    int result;
    std::string out;
    std::string err;
  };
  const std::vector<Row> rows{
      {"u1 ic3\nu1 ic3\nu2 bmc\n. bmc\nignored\n", 1,
       "-- engine ic3 reached bound 1\n-- engine bmc reached bound 2\n-- solution found by engine bmc\n", ""},
      {"", 0, "", ""},
      {"u3 ic3\np: ic3: no model\np: bmc: ended by signal 9\np: no engine gave an answer\n", -1,
       "-- engine ic3 reached bound 3\n", "p: ic3: no model\np: bmc: ended by signal 9\np: no engine gave an answer\n"},
      {"ux ic3\n. late\n", -1, "", "ux ic3\n. late\n"},
      {"u4 ic3", -1, "", "u4 ic3\n"},
  };
  for (const Row &r : rows) {
    std::string in = r.child_err;
    FILE *child = in.empty() ? std::fopen("/dev/null", "r") : fmemopen(&in[0], in.size(), "r");
    ASSERT_NE(child, nullptr);
    char *ob = nullptr, *eb = nullptr;
    size_t on = 0, en = 0;
    FILE *out = open_memstream(&ob, &on);
    FILE *err = open_memstream(&eb, &en);
    EXPECT_EQ(ic3_par_read_progress(child, out, err), r.result) << r.child_err;
    std::fclose(child);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(std::string(ob, on), r.out) << r.child_err;
    EXPECT_EQ(std::string(eb, en), r.err) << r.child_err;
    std::free(ob);
    std::free(eb);
  }
}
