// The big-stack runner: where the body runs, how deep it may recurse, what
// comes back to the caller (exceptions, the signal mask), and that signals
// sent to the process reach the body's thread.
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/utils/big_stack.h"
#include "support/stack_probe.h"

namespace {

// Recursion with a frame of about a kilobyte the compiler cannot fold away.
size_t recurse(size_t levels)
{
  volatile char frame[1000];
  frame[0] = (char)levels;
  if (levels == 0) return frame[0];
  return recurse(levels - 1) + (size_t)frame[0];
}

TEST(BigStack, BodyRunsOnItsOwnThreadWithTheReservedStack)
{
  ASSERT_FALSE(Utils_on_big_stack());
  const pthread_t caller = pthread_self();
  bool ran = false;
  Utils_run_on_big_stack([&] {
    ran = true;
    EXPECT_TRUE(Utils_on_big_stack());
    EXPECT_FALSE(pthread_equal(pthread_self(), caller));
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    EXPECT_GE(size, (size_t)UTILS_MAX_EXPR_DEPTH * UTILS_STACK_BYTES_PER_LEVEL);
  });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(Utils_on_big_stack());
  EXPECT_EQ(Utils_max_expr_depth(), UTILS_MAX_EXPR_DEPTH);
}

// 40,000 frames of a kilobyte: five times a thread's usual 8 MiB, and the
// stack is only as resident as the recursion went.
TEST(BigStack, HoldsADeepRecursionAndTouchesOnlyWhatItUses)
{
  size_t touched = 0;
  Utils_run_on_big_stack([&] {
    EXPECT_LT(qorvy_test::stack_bytes_touched(), (size_t)1 << 20);
    EXPECT_NE(recurse(40000), 0u);
    touched = qorvy_test::stack_bytes_touched();
  });
  EXPECT_GT(touched, (size_t)40000 * 1000);
  EXPECT_LT(touched, (size_t)40000 * 4000);
}

TEST(BigStack, NestedRunsStayOnTheSameThread)
{
  Utils_run_on_big_stack([&] {
    const pthread_t outer = pthread_self();
    bool inner_ran = false;
    Utils_run_on_big_stack([&] {
      inner_ran = true;
      EXPECT_TRUE(pthread_equal(pthread_self(), outer));
    });
    EXPECT_TRUE(inner_ran);
  });
}

TEST(BigStack, ExceptionsComeBackToTheCaller)
{
  try {
    Utils_run_on_big_stack([] { throw std::runtime_error("from the big stack"); });
    FAIL() << "no exception";
  } catch (const std::runtime_error &e) {
    EXPECT_EQ(std::string(e.what()), "from the big stack");
  }
  // A second run after the first failed works as usual.
  bool ran = false;
  Utils_run_on_big_stack([&] { ran = true; });
  EXPECT_TRUE(ran);
}

std::atomic<pthread_t> handler_thread;
std::atomic<int> handled{0};
void record_handler(int)
{
  handler_thread = pthread_self();
  handled = 1;
}

// The caller blocks every signal while the body runs, so a signal sent to
// the process (as SIGINT from the terminal is) is taken by the body's
// thread, where the command that should notice it runs; afterwards the
// caller's mask is as before.
TEST(BigStack, SignalsSentToTheProcessReachTheBody)
{
  struct sigaction act = {}, old = {};
  act.sa_handler = record_handler;
  sigemptyset(&act.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &act, &old), 0);
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);

  pthread_t body = pthread_self();
  handled = 0;
  Utils_run_on_big_stack([&] {
    body = pthread_self();
    ASSERT_EQ(kill(getpid(), SIGUSR2), 0);
    // Delivered to this thread, the only one not blocking it.
    for (int i = 0; i < 1000 && handled == 0; ++i) usleep(1000);
  });
  EXPECT_EQ(handled.load(), 1);
  EXPECT_TRUE(pthread_equal(handler_thread.load(), body));

  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int sig = 1; sig < NSIG; ++sig) {
    EXPECT_EQ(sigismember(&before, sig), sigismember(&after, sig)) << "signal " << sig;
  }
  sigaction(SIGUSR2, &old, nullptr);
}

// Child processes started from the body run with the caller's mask, not
// with everything blocked.
TEST(BigStack, ChildrenOfTheBodyGetTheUsualSignalMask)
{
  int status = -1;
  Utils_run_on_big_stack([&] {
    const pid_t pid = fork();
    if (pid == 0) {
      sigset_t mask;
      pthread_sigmask(SIG_SETMASK, nullptr, &mask);
      _exit(sigismember(&mask, SIGINT) || sigismember(&mask, SIGTERM) ? 3 : 0);
    }
    waitpid(pid, &status, 0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
