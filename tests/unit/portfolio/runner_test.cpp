// The portfolio runner over engines of the test's own: the first real
// answer wins and stops the rest, failures keep their reasons, a crash is
// told by its signal.
#include "portfolio/runner.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using portfolio::Channel;
using portfolio::Engine;
using portfolio::Outcome;

Engine answering(const char *name, int code, const std::string &witness)
{
  return {name, [=](Channel &ch) {
            ch.bound(1, name);
            ch.answer(code, witness);
          }};
}

Engine sleeping(const char *name)
{
  return {name, [](Channel &) {
            for (;;) ::pause();
          }};
}

Engine failing(const char *name, const std::string &why)
{
  return {name, [=](Channel &ch) {
            ch.failure(why);
            ch.answer(-1, "");
          }};
}

Engine crashing(const char *name)
{
  return {name, [](Channel &) { ::raise(SIGKILL); }};
}

TEST(PortfolioRun, FirstAnswerWinsAndStopsTheOthers)
{
  // The sleeper would hold the run forever if it were not stopped.
  const Outcome o = portfolio::run({sleeping("slow"), answering("fast", 1, "1 0 0\n")});
  EXPECT_EQ(o.kind, Outcome::Answered);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.engine, "fast");
  EXPECT_EQ(o.witness, "1 0 0\n");
}

TEST(PortfolioRun, UndecidedOnlyWhenNoEngineDecides)
{
  const Outcome o = portfolio::run({answering("a", 2, ""), failing("b", "b: refused"), answering("c", 0, "")});
  EXPECT_EQ(o.kind, Outcome::Answered);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.engine, "c");
  const Outcome u = portfolio::run({failing("b", "b: refused"), answering("a", 2, "")});
  EXPECT_EQ(u.kind, Outcome::Undecided);
  EXPECT_EQ(u.code, 2);
  EXPECT_EQ(u.engine, "a");
}

TEST(PortfolioRun, EveryFailureKeepsItsReason)
{
  const Outcome o = portfolio::run({failing("ic3", "ic3: no model\nof the arrays"), crashing("bmc"),
                                    {"ind", [](Channel &ch) { ch.answer(7, ""); }}});
  EXPECT_EQ(o.kind, Outcome::None);
  ASSERT_EQ(o.failures.size(), 3u);
  std::string all;
  for (const std::string &f : o.failures) all += f + "|";
  // One line a reason, whatever order the engines ended in.
  EXPECT_NE(all.find("ic3: no model of the arrays|"), std::string::npos) << all;
  EXPECT_NE(all.find("bmc: ended by signal 9|"), std::string::npos) << all;
  EXPECT_NE(all.find("ind: error 7|"), std::string::npos) << all;
}

TEST(PortfolioRun, WitnessTextIsTakenWhole)
{
  // Larger than a pipe's buffer and than one read: the parent must read
  // while the child writes.
  std::string big;
  for (int i = 0; i < 50000; ++i) big += std::to_string(i) + "\n";
  const Outcome o = portfolio::run({answering("e", 1, big)});
  ASSERT_EQ(o.kind, Outcome::Answered);
  EXPECT_EQ(o.witness, big);
}

}  // namespace
