// Parameter synthesis: for every valuation of the parameters (latches that
// keep their value), the property holds by explicit-state search exactly
// when the valuation satisfies every clause of the witness (and when no
// valuation is safe, the answer is a violation), for "paramic3"
// (plain and monotonic modes), "parambmcic3", and "parambmc" up to its
// depth bound; bad parameter lists; an empty list.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "pelkor/model.h"
#include "pelkor/parambmc.h"
#include "pelkor/paramic3.h"

using namespace engine_test;

namespace {

// A record whose latches 1..P are parameters (free initial value, next
// state themselves); the other latches, inputs and gates are random, or
// (monotonic) a two-bit delay counter and a bad state that needs some
// group of parameters to be false.
struct ParamRecord {
  std::string text;
  pelkor_test::Record rec;
  unsigned P;
};

ParamRecord random_param_record(std::mt19937 &rng, unsigned P, unsigned L, unsigned I, unsigned A)
{
  ParamRecord out;
  out.P = P;
  const unsigned M = P + L + I + A;
  out.text = "aag " + std::to_string(M) + " " + std::to_string(I) + " " + std::to_string(P + L) + " 0 " +
             std::to_string(A) + " 1\n";
  for (unsigned i = 0; i < I; i++) out.text += std::to_string(2 * (P + L + i + 1)) + "\n";
  for (unsigned p = 0; p < P; p++) out.text += std::to_string(2 * (p + 1)) + " " + std::to_string(2 * (p + 1)) + " " + std::to_string(2 * (p + 1)) + "\n";
  auto any_lit = [&](unsigned below) { return 2 + static_cast<unsigned>(rng() % (2 * below)); };
  for (unsigned l = 0; l < L; l++)
    out.text += std::to_string(2 * (P + l + 1)) + " " + std::to_string(any_lit(M)) + " " + std::to_string(rng() % 2) + "\n";
  out.text += std::to_string(2 * M + (rng() & 1)) + "\n";
  for (unsigned g = 0; g < A; g++) {
    const unsigned v = P + L + I + g + 1;
    out.text += std::to_string(2 * v) + " " + std::to_string(any_lit(v - 1)) + " " + std::to_string(any_lit(v - 1)) + "\n";
  }
  out.rec = pelkor_test::read_text(out.text);
  return out;
}

// With staggered, each group waits for its own counter value (1, 2 or 3
// steps), so the regions of one size are found at different depths; and
// there are more groups.
ParamRecord monotonic_record(std::mt19937 &rng, unsigned P, bool staggered = false)
{
  ParamRecord out;
  out.P = P;
  // Latches: parameters 1..P, counter bits c0 = P+1, c1 = P+2.
  const unsigned c0 = 2 * (P + 1), c1 = 2 * (P + 2);
  std::vector<std::string> gates;
  unsigned next = P + 3;
  auto AND = [&](unsigned a, unsigned b) {
    const unsigned v = 2 * next++;
    gates.push_back(std::to_string(v) + " " + std::to_string(a) + " " + std::to_string(b) + "\n");
    return v;
  };
  const unsigned x1 = AND(c0, c1 ^ 1), x2 = AND(c0 ^ 1, c1);
  const unsigned c1n = AND(x1 ^ 1, x2 ^ 1) ^ 1;  // c1 xor c0
  // g = OR of groups, each the AND of some negated parameters.
  unsigned g = 0;  // false
  const unsigned c3 = staggered ? AND(c0, c1) : 0;
  const unsigned groups = staggered ? 3 + static_cast<unsigned>(rng() % 5) : 1 + static_cast<unsigned>(rng() % 3);
  for (unsigned k = 0; k < groups; k++) {
    unsigned t = 1;  // true
    for (unsigned p = 0; p < P; p++)
      if (rng() % 3 == 0) t = t == 1 ? (2 * (p + 1)) ^ 1 : AND(t, (2 * (p + 1)) ^ 1);
    if (t == 1) t = (2 * (1 + rng() % P)) ^ 1;
    if (staggered) {
      const unsigned when[] = {x1, x2, c3};
      t = AND(t, when[rng() % 3]);
    }
    g = g == 0 ? t : AND(g ^ 1, t ^ 1) ^ 1;
  }
  const unsigned bad = staggered ? g : AND(AND(c0, c1), g);
  const unsigned M = next - 1;
  out.text = "aag " + std::to_string(M) + " 0 " + std::to_string(P + 2) + " 0 " + std::to_string(gates.size()) + " 1\n";
  for (unsigned p = 0; p < P; p++) out.text += std::to_string(2 * (p + 1)) + " " + std::to_string(2 * (p + 1)) + " " + std::to_string(2 * (p + 1)) + "\n";
  out.text += std::to_string(c0) + " " + std::to_string(c0 ^ 1) + "\n" + std::to_string(c1) + " " + std::to_string(c1n) + "\n";
  out.text += std::to_string(bad) + "\n";
  for (const std::string &s : gates) out.text += s;
  out.rec = pelkor_test::read_text(out.text);
  return out;
}

// Per valuation of the parameters (bit p for latch p+1): whether a bad
// state is reachable within depth steps (any depth when negative).
std::vector<bool> bad_valuations(const aiger *r, unsigned P, int depth)
{
  Explicit ex(r);
  const unsigned L = r->num_latches, I = r->num_inputs;
  const unsigned bad = r->bad[0].literal;
  std::vector<bool> out(1u << P, false);
  std::vector<unsigned> init = ex.initial();
  for (unsigned v = 0; v < (1u << P); v++) {
    std::vector<int> seen(1u << L, -1);
    std::vector<unsigned> frontier;
    for (unsigned s : init)
      if ((s & ((1u << P) - 1)) == v) {
        seen[s] = 0;
        frontier.push_back(s);
      }
    std::vector<bool> vals;
    for (int d = 0; !frontier.empty() && !out[v] && (depth < 0 || d <= depth); d++) {
      std::vector<unsigned> next;
      for (unsigned s : frontier)
        for (unsigned in = 0; in < (1u << I) && !out[v]; in++) {
          unsigned t;
          if (!ex.step(s, in, {bad}, &t, &vals)) continue;
          if (vals[0]) out[v] = true;
          if (seen[t] < 0) {
            seen[t] = d + 1;
            next.push_back(t);
          }
        }
      frontier.swap(next);
    }
  }
  return out;
}

// The clauses of a witness (AIGER literals, each clause ended by 0).
std::vector<std::vector<int32_t>> clauses_of(const std::vector<int32_t> &w)
{
  std::vector<std::vector<int32_t>> out;
  std::vector<int32_t> cur;
  for (size_t i = 0; i + 1 < w.size() || (i < w.size() && w[i] != 0); i++) {
    if (w[i] == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(w[i]);
    }
  }
  return out;
}

bool satisfies(const std::vector<std::vector<int32_t>> &clauses, unsigned v)
{
  for (const auto &c : clauses) {
    bool sat = false;
    for (int32_t l : c) {
      const unsigned var = static_cast<unsigned>(l) / 2;
      const bool val = var == 0 ? true : ((v >> (var - 1)) & 1) != 0;
      if (val != ((l & 1) != 0)) sat = true;
    }
    if (!sat) return false;
  }
  return true;
}

std::string param_list(unsigned P)
{
  std::string s;
  for (unsigned p = 1; p <= P; p++) {
    if (p > 1) s += ' ';
    s += std::to_string(p);
  }
  return s;
}

// Checks one engine's answer: every valuation (with at most max_false
// false parameters when given) is admitted exactly when it is safe.
void check_synthesis(const ParamRecord &pr, const OptList &o, const std::vector<bool> &bad, bool bounded,
                     int max_false = -1)
{
  std::string name;
  for (const auto &p : o) name += p.first + " " + p.second + " ";
  SCOPED_TRACE(name + "\n" + pr.text);
  Answer a = prove_record(pr.rec.get(), o);
  const unsigned P = pr.P;
  bool all_bad = true;
  for (unsigned v = 0; v < (1u << P); v++)
    if (max_false < 0 || P - static_cast<unsigned>(__builtin_popcount(v)) <= static_cast<unsigned>(max_false))
      all_bad = all_bad && bad[v];
  if (a.result == 1 || all_bad) {
    // A violation: every valuation is bad, and the trace replays. When no
    // valuation is safe that is the only right answer: regions that admit
    // nothing make "holds" (or "undecided") vacuous.
    EXPECT_TRUE(all_bad);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.why, "");
    return;
  }
  EXPECT_EQ(a.result, bounded ? 2 : 0);
  ASSERT_FALSE(a.witness.empty());
  const auto clauses = clauses_of(a.witness);
  for (unsigned v = 0; v < (1u << P); v++) {
    if (max_false >= 0 && P - static_cast<unsigned>(__builtin_popcount(v)) > static_cast<unsigned>(max_false)) continue;
    EXPECT_EQ(satisfies(clauses, v), !bad[v]) << "valuation " << v;
  }
  bool counted = false;
  for (const auto &s : a.stats)
    if (s.first.size() >= 15 && s.first.compare(s.first.size() - 15, 15, "num_bad_regions") == 0) counted = true;
  EXPECT_TRUE(counted);
}

}  // namespace

TEST(ParamRandom, EveryValuationAgainstExplicitSearch)
{
  std::mt19937 rng(107);
  const int rounds = kSanitized ? 5 : 16;
  int mixed = 0;
  for (int round = 0; round < rounds; round++) {
    const unsigned P = 1 + static_cast<unsigned>(round % 4) + (round % 7 == 6 ? 4 : 0);
    ParamRecord pr = random_param_record(rng, P, 2 + static_cast<unsigned>(round % 3), 1, 6 + P);
    ASSERT_TRUE(pr.rec) << pr.text;
    const std::vector<bool> bad = bad_valuations(pr.rec.get(), P, -1);
    const std::vector<bool> bad4 = bad_valuations(pr.rec.get(), P, 4);
    if (std::count(bad.begin(), bad.end(), true) != 0 && std::count(bad.begin(), bad.end(), false) != 0) mixed++;
    const std::string list = param_list(P);
    check_synthesis(pr, {{"-a", "paramic3"}, {"-paramic3-params-list", list}}, bad, false);
    check_synthesis(pr, {{"-a", "paramic3"}, {"-paramic3-params-list", list}, {"-u", "0"}}, bad, false);
    check_synthesis(pr, {{"-a", "parambmcic3"}, {"-paramic3-params-list", list}, {"-parambmc-maxdepth", "3"}}, bad,
                    false);
    check_synthesis(pr, {{"-a", "parambmc"}, {"-paramic3-params-list", list}, {"-parambmc-maxdepth", "4"}}, bad4,
                    true);
  }
  EXPECT_GT(mixed, 0);
}

TEST(ParamRandom, NoValuationIsSafe)
{
  // The reproduction: input x, parameter p, bad = (p & x) | (!p & !x).
  const std::string text = "aag 5 1 1 0 3 1\n2\n4 4 4\n11\n6 4 2\n8 5 3\n10 7 9\n";
  ParamRecord fixed;
  fixed.text = text;
  fixed.rec = pelkor_test::read_text(text);
  fixed.P = 0;
  ASSERT_TRUE(fixed.rec);
  for (const char *engine : {"paramic3", "parambmcic3", "parambmc"}) {
    Answer a = prove_record(fixed.rec.get(), {{"-a", engine}, {"-paramic3-params-list", "2"}, {"-parambmc-maxdepth", "3"}});
    EXPECT_EQ(a.result, 1) << engine;
    EXPECT_EQ(a.why, "") << engine;
  }
  // Random records of which explicit search finds every valuation bad.
  std::mt19937 rng(109);
  const int wanted = kSanitized ? 4 : 12;
  int found = 0, bounded = 0;
  for (int round = 0; round < 2000 && found < wanted; round++) {
    const unsigned P = 1 + static_cast<unsigned>(round % 3);
    ParamRecord pr = random_param_record(rng, P, 1 + static_cast<unsigned>(round % 3), 1 + static_cast<unsigned>(round % 2), 4 + P);
    ASSERT_TRUE(pr.rec) << pr.text;
    const std::vector<bool> bad = bad_valuations(pr.rec.get(), P, -1);
    if (std::count(bad.begin(), bad.end(), false) != 0) continue;
    found++;
    const std::vector<bool> bad4 = bad_valuations(pr.rec.get(), P, 4);
    if (std::count(bad4.begin(), bad4.end(), false) == 0) bounded++;
    const std::string list = param_list(P);
    check_synthesis(pr, {{"-a", "paramic3"}, {"-paramic3-params-list", list}}, bad, false);
    check_synthesis(pr, {{"-a", "paramic3"}, {"-paramic3-params-list", list}, {"-u", "0"}}, bad, false);
    check_synthesis(pr, {{"-a", "parambmcic3"}, {"-paramic3-params-list", list}, {"-parambmc-maxdepth", "3"}}, bad,
                    false);
    check_synthesis(pr, {{"-a", "parambmcic3"}, {"-paramic3-params-list", list}, {"-parambmc-maxdepth", "1"}}, bad,
                    false);
    check_synthesis(pr, {{"-a", "parambmc"}, {"-paramic3-params-list", list}, {"-parambmc-maxdepth", "4"}}, bad4,
                    true);
  }
  EXPECT_EQ(found, wanted);
  EXPECT_GT(bounded, 0);
}

TEST(ParamMonotonic, LayeringsAndBounds)
{
  std::mt19937 rng(108);
  const int rounds = kSanitized ? 2 : 10;
  for (int round = 0; round < rounds; round++) {
    const unsigned P = 2 + static_cast<unsigned>(round % 4) + (round % 5 == 4 ? 3 : 0);
    ParamRecord pr = monotonic_record(rng, P);
    ASSERT_TRUE(pr.rec) << pr.text;
    const std::vector<bool> bad = bad_valuations(pr.rec.get(), P, -1);
    const std::string list = param_list(P);
    const OptList base = {{"-a", "paramic3"}, {"-paramic3-params-list", list}, {"-paramic3-monotonic", "1"}};
    auto with = [&](const OptList &extra) {
      OptList o = base;
      o.insert(o.end(), extra.begin(), extra.end());
      return o;
    };
    check_synthesis(pr, base, bad, false);
    check_synthesis(pr, with({{"-paramic3-monotonic-layering", "1"}}), bad, false);
    check_synthesis(pr, with({{"-paramic3-monotonic-layering", "2"}}), bad, false);
    // The safety add-on's setting: layering over a property unrolled once.
    for (const char *u : {"0", "1"})
      check_synthesis(pr, with({{"-paramic3-monotonic-layering", "1"}, {"-u", u}}), bad, false);
    for (int n = 1; n <= 2; n++) {
      check_synthesis(pr, with({{"-paramic3-monotonic-atmost", std::to_string(n)}}), bad, false, n);
      check_synthesis(pr, with({{"-paramic3-monotonic-layering", "1"}, {"-paramic3-monotonic-atmost", std::to_string(n)}}),
                      bad, false, n);
      check_synthesis(pr, with({{"-paramic3-monotonic-layering", "2"}, {"-paramic3-monotonic-atmost", std::to_string(n)}}),
                      bad, false, n);
    }
    OptList bm = {{"-a", "parambmc"}, {"-paramic3-params-list", list}, {"-paramic3-monotonic", "1"},
                  {"-parambmc-maxdepth", "5"}};
    check_synthesis(pr, bm, bad, true);
  }
}

TEST(ParamMonotonic, LayeringWithRegionsAtSeveralDepths)
{
  // Layering enumerates the regions of a size by bounded search once IC3
  // has found the first: groups that wait 1, 2 or 3 steps put the regions
  // of one size at different depths.
  std::mt19937 rng(110);
  const int rounds = kSanitized ? 3 : 12;
  for (int round = 0; round < rounds; round++) {
    const unsigned P = 3 + static_cast<unsigned>(round % 5);
    ParamRecord pr = monotonic_record(rng, P, true);
    ASSERT_TRUE(pr.rec) << pr.text;
    const std::vector<bool> bad = bad_valuations(pr.rec.get(), P, -1);
    const OptList base = {{"-a", "paramic3"}, {"-paramic3-params-list", param_list(P)}, {"-paramic3-monotonic", "1"},
                          {"-paramic3-monotonic-layering", "1"}};
    for (const char *u : {"0", "1", "2"}) {
      OptList o = base;
      o.push_back({"-u", u});
      check_synthesis(pr, o, bad, false);
      for (int n = 1; n <= 3; n++) {
        OptList b = o;
        b.push_back({"-paramic3-monotonic-atmost", std::to_string(n)});
        check_synthesis(pr, b, bad, false, n);
      }
    }
  }
}

TEST(ParamFaults, BadParameterLists)
{
  ParamRecord pr;
  pr.P = 0;
  // Latch 1 keeps its value, latch 2 toggles, input 3.
  const std::string text = "aag 3 1 2 0 0 1\n6\n2 2\n4 5\n4\n";
  pelkor_test::Record rec = pelkor_test::read_text(text);
  ASSERT_TRUE(rec);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(rec.get()));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"3", "parameter is not a state var"}, {"0", "parameter is not a state var"},
      {"-1", "parameter is not a state var"}, {"99", "parameter is not a state var"},
      {"1 2", "parameter is not a frozen var"}, {"2", "parameter is not a frozen var"}};
  for (const auto &[list, msg] : cases)
    for (const char *engine : {"paramic3", "parambmc"}) {
      Options o = options({{"-paramic3-params-list", list}});
      try {
        std::unique_ptr<Prover> p(std::string(engine) == "paramic3"
                                      ? static_cast<Prover *>(new ParamIC3(o, &m, 0))
                                      : static_cast<Prover *>(new ParamBMC(o, &m, 0)));
        ADD_FAILURE() << engine << " accepted " << list;
      } catch (const Prover::error &e) {
        EXPECT_STREQ(e.what(), msg.c_str()) << engine << " " << list;
      }
    }
  for (const char *engine : {"paramic3", "parambmc", "parambmcic3"}) {
    EXPECT_EQ(prove_record(rec.get(), {{"-a", engine}, {"-paramic3-params-list", "3"}}).result, -1) << engine;
    EXPECT_EQ(prove_record(rec.get(), {{"-a", engine}, {"-paramic3-params-list", "2"}}).result, -1) << engine;
    EXPECT_EQ(prove_record(rec.get(), {{"-a", engine}, {"-paramic3-params-list", "0"}}).result, -1) << engine;
  }
  // Text after the numbers is ignored: "1 x 2" names latch 1 only.
  EXPECT_NO_THROW(ParamIC3(options({{"-paramic3-params-list", "1 x 2"}}), &m, 0));
}

TEST(ParamEngines, EmptyListMakesTheFirstCounterexampleAViolation)
{
  // bad = p & c, c a latch that becomes 1 after a step: bad for p = 1.
  const std::string text = "aag 3 0 2 0 1 1\n2 2 2\n4 1\n6\n6 2 4\n";
  pelkor_test::Record rec = pelkor_test::read_text(text);
  ASSERT_TRUE(rec);
  for (const char *engine : {"paramic3", "parambmc", "parambmcic3"}) {
    Answer a = prove_record(rec.get(), {{"-a", engine}, {"-parambmc-maxdepth", "3"}});
    EXPECT_EQ(a.result, 1) << engine;
    EXPECT_EQ(a.why, "") << engine;
    Answer b = prove_record(rec.get(), {{"-a", engine}, {"-parambmc-maxdepth", "3"}, {"-paramic3-params-list", "1"}});
    EXPECT_EQ(b.result, std::string(engine) == "parambmc" ? 2 : 0) << engine;
    EXPECT_EQ(clauses_of(b.witness), (std::vector<std::vector<int32_t>>{{3}})) << engine;
  }
}
