// The exported functions: the edge cases of the handle, the witness and
// statistics arrays, failed allocations and failing proofs, all under the
// leak checker of the sanitizer build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pelkor/pelkor.h"
#include "pelkor/proverstate.h"
#include "pelkor_test_util.h"
#include "support/aiger_check.h"
#include "support/aiger_invariant.h"

using namespace pelkor;

namespace {

// Shift register of three latches from 0, fed by 1; bad when the last is 1 (depth 3).
const char *kShift = "aag 3 0 3 0 0 1\n2 1\n4 2\n6 4\n6\n";
// A latch from 1 that keeps its value; justice on it.
const char *kLive = "aag 1 0 1 0 0 0 0 1 0\n2 2 1\n1\n2\n";

// A handle on the one engine built so far.
struct Handle {
  pelkor_handle *h = pelkor_new();
  Handle() { pelkor_setopt(h, "-a", "bmc"); }
  ~Handle() { pelkor_delete(h); }
};

std::vector<int32_t> to_vec(int32_t *w)
{
  std::vector<int32_t> v;
  if (w == nullptr) return v;
  // Every layout below ends with two zeros and holds no loop index of 0
  // followed by a 0, so scanning for the pair is exact here.
  size_t k = 0;
  for (;; k++) {
    v.push_back(w[k]);
    if (k > 0 && w[k] == 0 && w[k - 1] == 0) break;
  }
  pelkor_free(w);
  return v;
}

int32_t g_fail_after = -1;
void *failing_alloc(size_t n)
{
  if (g_fail_after == 0) return nullptr;
  if (g_fail_after > 0) g_fail_after--;
  return std::malloc(n);
}

}  // namespace

TEST(PelkorApi, HandleEdgeCases)
{
  pelkor_test::Record r = pelkor_test::read_text(kShift);
  ASSERT_TRUE(r);
  Handle a;
  EXPECT_EQ(pelkor_prove(a.h, 0), -1);  // before init
  EXPECT_EQ(pelkor_witness(a.h), nullptr);
  EXPECT_EQ(pelkor_stats(a.h), nullptr);
  EXPECT_STREQ(pelkor_getopt(a.h, "-v"), "0");
  EXPECT_EQ(pelkor_getopt(a.h, "-a"), nullptr);
  EXPECT_EQ(pelkor_getopt(a.h, "-no-such"), nullptr);
  EXPECT_EQ(pelkor_init(a.h, nullptr), -1);
  ASSERT_EQ(pelkor_setopt(a.h, "-v", "1"), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(pelkor_init(a.h, r.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "initialized model with 3 latches, 0 inputs and 1 properties\n");
  ASSERT_EQ(pelkor_setopt(a.h, "-v", "0"), 0);
  // A second model is refused and the first stays.
  pelkor_test::Record r2 = pelkor_test::read_text(kLive);
  EXPECT_EQ(pelkor_init(a.h, r2.get()), -1);
  EXPECT_EQ(pelkor_prove(a.h, 1), -1);  // index equal to the number of properties
  EXPECT_EQ(pelkor_prove(a.h, 0), 1);
  char **st = pelkor_stats(a.h);
  ASSERT_NE(st, nullptr);
  for (size_t i = 0; st[i] != nullptr; i++) pelkor_free(st[i]);
  pelkor_free(st);
  // Null arguments.
  EXPECT_EQ(pelkor_prove(nullptr, 0), -1);
  EXPECT_EQ(pelkor_setopt(a.h, nullptr, "1"), -1);
  EXPECT_EQ(pelkor_setopt(a.h, "-v", nullptr), -1);
  EXPECT_EQ(pelkor_set_initial_clauses(a.h, nullptr), -1);
  EXPECT_EQ(pelkor_set_search_bound_callback(nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(pelkor_witness(nullptr), nullptr);
  EXPECT_EQ(pelkor_stats(nullptr), nullptr);
  EXPECT_EQ(pelkor_opthelp(nullptr), nullptr);
  EXPECT_EQ(pelkor_getopt(nullptr, "-v"), nullptr);
  pelkor_delete(nullptr);
  pelkor_free(nullptr);
}

TEST(PelkorApi, RejectedAlgorithmFailsTheProof)
{
  pelkor_test::Record r = pelkor_test::read_text(kShift);
  Handle a;
  ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
  EXPECT_EQ(pelkor_setopt(a.h, "-a", "foo"), -1);
  EXPECT_EQ(pelkor_prove(a.h, 0), -1);
  EXPECT_EQ(pelkor_witness(a.h), nullptr);
  // An engine not built into the library fails the same way.
  EXPECT_EQ(pelkor_setopt(a.h, "-a", "itp"), 0);
  EXPECT_EQ(pelkor_prove(a.h, 0), -1);
  // The handle stays usable.
  EXPECT_EQ(pelkor_setopt(a.h, "-a", "bmc"), 0);
  EXPECT_EQ(pelkor_prove(a.h, 0), 1);
  std::string why;
  int32_t *w = pelkor_witness(a.h);
  EXPECT_TRUE(qorvy_test::replay_witness(r.get(), 0, w, &why)) << why;
  pelkor_free(w);
}

TEST(PelkorApi, InitialClauses)
{
  Handle a;
  const int32_t none[] = {0, 0};
  const int32_t unit[] = {4, 0, 0};
  const int32_t empty_first[] = {0, 4, 0, 0};
  const int32_t two[] = {2, 5, 0, 7, 0, 0};
  EXPECT_EQ(pelkor_set_initial_clauses(a.h, none), 0);
  EXPECT_TRUE(a.h->state.init_clauses.empty());
  EXPECT_EQ(pelkor_set_initial_clauses(a.h, unit), 0);
  ASSERT_EQ(a.h->state.init_clauses.size(), 1u);
  EXPECT_EQ(a.h->state.init_clauses[0], AigList(1, a.h->state.model->aig_manager->aig_var(2)));
  EXPECT_EQ(pelkor_set_initial_clauses(a.h, empty_first), -1);
  EXPECT_EQ(a.h->state.init_clauses.size(), 2u);
  EXPECT_EQ(pelkor_set_initial_clauses(a.h, two), 0);
  ASSERT_EQ(a.h->state.init_clauses.size(), 2u);
  AigManager &m = *a.h->state.model->aig_manager;
  EXPECT_EQ(a.h->state.init_clauses[0], (AigList{m.aig_var(1), aig_not(m.aig_var(2))}));
  EXPECT_EQ(a.h->state.init_clauses[1], AigList(1, aig_not(m.aig_var(3))));
  // Clauses stored before the model keep naming its variables.
  pelkor_test::Record r = pelkor_test::read_text(kShift);
  ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
  EXPECT_EQ(a.h->state.init_clauses[0][0], a.h->state.model->aig_manager->aig_var(1));
  EXPECT_EQ(pelkor_prove(a.h, 0), 1);
  const int32_t negative[] = {-3, 0, 0};
  EXPECT_EQ(pelkor_set_initial_clauses(a.h, negative), -1);
}

TEST(PelkorApi, WitnessLayouts)
{
  AigManager m;
  AigLit v1 = m.aig_var(1), v2 = m.aig_var(2), v3 = m.aig_var(3), v4 = m.aig_var(4), v9 = m.aig_var(9);
  EXPECT_EQ(to_vec(write_witness({{v1, aig_not(v2)}, {}, {v2}}, 2, 8)),
            (std::vector<int32_t>{2, 2, 5, 0, 1, 0, 4, 0, 0}));
  EXPECT_EQ(to_vec(write_witness({{aig_not(v1), v3}, {v4}}, -2, 8)), (std::vector<int32_t>{3, 6, 0, 8, 0, 0}));
  // A step of variables above the record's largest index only.
  EXPECT_EQ(to_vec(write_witness({{v9}, {v1}}, -1, 8)), (std::vector<int32_t>{1, 0, 2, 0, 0}));
  int32_t *empty = write_witness({}, -2, 8);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  pelkor_free(empty);
}

TEST(PelkorApi, WitnessThroughProofs)
{
  std::string why;
  {
    pelkor_test::Record r = pelkor_test::read_text(kShift);
    Handle a;
    ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
    ASSERT_EQ(pelkor_prove(a.h, 0), 1);
    std::vector<int32_t> w = to_vec(pelkor_witness(a.h));
    // Full traces by default: every step lists every latch.
    EXPECT_EQ(w, (std::vector<int32_t>{3, 5, 7, 0, 2, 5, 7, 0, 2, 4, 7, 0, 2, 4, 6, 0, 0}));
  }
  {
    pelkor_test::Record r = pelkor_test::read_text(kLive);
    Handle a;
    ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
    ASSERT_EQ(pelkor_prove(a.h, 0), 1);
    int32_t *w = pelkor_witness(a.h);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], 0);  // the loop index
    EXPECT_TRUE(qorvy_test::replay_witness(r.get(), 0, w, &why)) << why;
    pelkor_free(w);
    // bmc gives no invariant for an undecided result.
    ASSERT_EQ(pelkor_setopt(a.h, "-k", "3"), 0);
    pelkor_test::Record r2 = pelkor_test::read_text("aag 1 0 1 0 0 0 0 1 0\n2 0 1\n1\n2\n");
    Handle b;
    ASSERT_EQ(pelkor_init(b.h, r2.get()), 0);
    ASSERT_EQ(pelkor_setopt(b.h, "-k", "3"), 0);
    EXPECT_EQ(pelkor_prove(b.h, 0), 2);
    EXPECT_EQ(pelkor_witness(b.h), nullptr);
  }
}

TEST(PelkorApi, InvariantsNameTheRecordsVariablesOnly)
{
  // Justice {x, l} with l a latch that stays 0: no path meets l infinitely
  // often, so the property holds with k = 0, and the proof needs the
  // monitor's flag of l (above the record's variables). Its clauses are
  // not written with that literal left out: no invariant is given.
  const char *two = "aag 2 1 1 0 0 0 0 1 0\n2\n4 4\n2\n2\n4\n";
  // The same with a single justice literal: no monitor, and the
  // invariant re-checks on the record.
  const char *one = "aag 2 1 1 0 0 0 0 1 0\n2\n4 4\n1\n4\n";
  for (const char *engine : {"ic3", "aic3"}) {
    std::string why;
    {
      pelkor_test::Record r = pelkor_test::read_text(two);
      ASSERT_TRUE(r);
      Handle a;
      ASSERT_EQ(pelkor_setopt(a.h, "-a", engine), 0);
      ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
      ASSERT_EQ(pelkor_prove(a.h, 0), 0) << engine;
      int32_t *w = pelkor_witness(a.h);
      if (w != nullptr) {
        // Whatever is given reads as clauses over the record: never the
        // empty clause (the model has initial states) and no literal above
        // its variables.
        for (size_t k = 0; w[k] != 0; k++) {
          EXPECT_FALSE(w[k] == 1 && (k == 0 || w[k - 1] == 0) && w[k + 1] == 0) << engine << " wrote an empty clause";
          while (w[k] != 0) {
            EXPECT_LE(w[k] / 2, 2) << engine;
            k++;
          }
        }
      }
      pelkor_free(w);
    }
    {
      pelkor_test::Record r = pelkor_test::read_text(one);
      ASSERT_TRUE(r);
      Handle a;
      ASSERT_EQ(pelkor_setopt(a.h, "-a", engine), 0);
      ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
      ASSERT_EQ(pelkor_prove(a.h, 0), 0) << engine;
      int32_t *w = pelkor_witness(a.h);
      ASSERT_NE(w, nullptr) << engine;
      EXPECT_TRUE(qorvy_test::check_invariant_witness(r.get(), 0, w, &why)) << engine << ": " << why;
      pelkor_free(w);
    }
  }
}

TEST(PelkorApi, StatsOptHelpAndCallback)
{
  pelkor_test::Record r = pelkor_test::read_text(kShift);
  Handle a;
  ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
  static std::vector<int32_t> bounds;
  static void *user_seen = nullptr;
  bounds.clear();
  int token = 0;
  auto cb = [](int32_t b, void *u) {
    bounds.push_back(b);
    user_seen = u;
  };
  EXPECT_EQ(pelkor_set_search_bound_callback(a.h, nullptr, nullptr), -1);
  ASSERT_EQ(pelkor_set_search_bound_callback(a.h, cb, &token), 0);
  ASSERT_EQ(pelkor_setopt(a.h, "-b", "1"), 0);
  ASSERT_EQ(pelkor_prove(a.h, 0), 1);
  EXPECT_EQ(bounds, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(user_seen, &token);
  // A refused registration keeps the earlier one.
  EXPECT_EQ(pelkor_set_search_bound_callback(a.h, nullptr, nullptr), -1);
  bounds.clear();
  ASSERT_EQ(pelkor_setopt(a.h, "-b", "0"), 0);
  ASSERT_EQ(pelkor_prove(a.h, 0), 1);
  EXPECT_EQ(bounds, (std::vector<int32_t>{0, 1, 2}));

  char **s = pelkor_stats(a.h);
  ASSERT_NE(s, nullptr);
  std::vector<std::string> names;
  for (size_t i = 0; s[i] != nullptr; i += 2) {
    names.push_back(s[i]);
    pelkor_free(s[i]);
    pelkor_free(s[i + 1]);
  }
  pelkor_free(s);
  EXPECT_EQ(names, (std::vector<std::string>{"reached_depth", "clausify_time", "preprocess_time", "prove_time",
                                             "memory_used_mb"}));
  char *help = pelkor_opthelp(a.h);
  ASSERT_NE(help, nullptr);
  EXPECT_NE(std::strstr(help, "-simpl-td"), nullptr);
  pelkor_free(help);
  const char *v1 = pelkor_getopt(a.h, "-b");
  EXPECT_STREQ(v1, "0");
  EXPECT_STREQ(pelkor_getopt(a.h, "-s"), "rimsat");
}

TEST(PelkorApi, FailedAllocationsGiveNone)
{
  pelkor_test::Record r = pelkor_test::read_text(kShift);
  Handle a;
  ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
  ASSERT_EQ(pelkor_prove(a.h, 0), 1);
  set_alloc_fn(failing_alloc);
  for (int32_t n = 0; n < 12; n++) {
    SCOPED_TRACE(n);
    g_fail_after = n;
    char **s = pelkor_stats(a.h);
    if (n < 11) {
      EXPECT_EQ(s, nullptr);  // the array and 10 texts: any failure gives none
    } else if (s != nullptr) {
      for (size_t i = 0; s[i] != nullptr; i++) pelkor_free(s[i]);
      pelkor_free(s);
    }
    g_fail_after = 0;
    EXPECT_EQ(pelkor_witness(a.h), nullptr);
    EXPECT_EQ(pelkor_opthelp(a.h), nullptr);
  }
  g_fail_after = -1;
  set_alloc_fn(nullptr);
  int32_t *w = pelkor_witness(a.h);
  EXPECT_NE(w, nullptr);
  pelkor_free(w);
}

TEST(PelkorApi, FailingProofLeavesTheHandleUsable)
{
  pelkor_test::Record r = pelkor_test::read_text(kShift);
  Handle a;
  ASSERT_EQ(pelkor_init(a.h, r.get()), 0);
  ASSERT_EQ(pelkor_setopt(a.h, "-p", "1"), 0);
  ASSERT_EQ(pelkor_prove(a.h, 0), 1);
  // The solver factory is named by "-s": an unknown one fails inside the
  // pipeline after the simplifier exists.
  EXPECT_EQ(pelkor_setopt(a.h, "-s", "nosuch"), -1);
  EXPECT_EQ(pelkor_prove(a.h, 0), -1);
  EXPECT_EQ(a.h->state.result, -1);
  EXPECT_EQ(pelkor_witness(a.h), nullptr);
  EXPECT_NE(a.h->state.simplifier, nullptr);
  ASSERT_EQ(pelkor_setopt(a.h, "-s", "rimsat"), 0);
  EXPECT_EQ(pelkor_prove(a.h, 0), 1);
  int32_t *w = pelkor_witness(a.h);
  std::string why;
  EXPECT_TRUE(qorvy_test::replay_witness(r.get(), 0, w, &why)) << why;
  pelkor_free(w);
}
