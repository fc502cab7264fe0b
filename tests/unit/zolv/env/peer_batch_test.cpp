// The batched z3 questions against a z3 that never answers in time: the
// asking stops at the batch's overall deadline and the questions left
// fail, instead of each waiting out its own limit.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "env_support.h"

namespace peer_batch_test {

TEST(PeerBatch, SlowPeerStopsAtTheOverallDeadline)
{
  char dir[] = "/tmp/qorvy_slow_peer_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string runs = std::string(dir) + "/runs";
  const std::string fake = std::string(dir) + "/z3";
  // The batch times out at once; each question alone takes a second.
  {
    std::ofstream f(fake);
    f << "#!/bin/sh\necho run >> " << runs << "\n"
      << "for a; do last=$a; done\n"
      << "if grep -q 'push 1' \"$last\"; then echo timeout; exit 0; fi\n"
      << "sleep 1\necho sat\n";
  }
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  zolv::Configuration cfg;
  zolv::Environment owner(&cfg);
  zolv::TermManager& m = *owner.get_term_manager();
  {
    env_test::PeerBatch batch(3, fake);
    // Each question its own text, so none is answered from another's.
    for (int i = 0; i < 30; ++i) {
      zolv::Environment env(&cfg, &m);
      const zolv::Term* p = m.make_constant(m.make_symbol("p" + std::to_string(i), m.get_bool_type()));
      env.assert_formula(p);
      batch.add(env, "sat", "question " + std::to_string(i));
    }
    EXPECT_NONFATAL_FAILURE(batch.ask(), "the overall deadline of 3 s passed");
  }
  int count = 0;
  std::ifstream in(runs);
  for (std::string l; std::getline(in, l);) ++count;
  // The batch and the few questions asked before the deadline.
  EXPECT_GE(count, 2);
  EXPECT_LE(count, 8);
  std::remove(runs.c_str());
  std::remove(fake.c_str());
  rmdir(dir);
}

}  // namespace peer_batch_test
