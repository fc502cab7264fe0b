// String tools, C-stream streams and the process services.
#include "zolv/utils/os.h"
#include "zolv/utils/strutils.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using zolv::str::Tokenizer;

// Exercises the string tools on small tables and the stream and process services on real pipes, a
// pseudo-terminal and child processes. The tokens helper drains a Tokenizer into a vector that can
// be compared whole. In the process tests subprocess_popen starts a program and hands the parent's
// pipe ends to a callback, which does the traffic and closes them; Echo is the usual callback and
// keeps what it read for later checks.
std::vector<std::string> tokens(Tokenizer t)
{
  std::vector<std::string> r;
  for (auto it = t.begin(); it != t.end(); ++it) r.push_back(*it);
  return r;
}

TEST(ZolvStrings, Tokenizer)
{
  // Empty fields count: n splits give n + 1 tokens, so a trailing delimiter yields a last empty
  // token and empty text yields one empty token.
  struct Row {
    std::string text;
    const char* delims;  // null: white space
    // Limits the splits, not the tokens: with 1, "a.b.c" gives "a" and "b.c". Zero means no limit.
    std::size_t max;
    std::vector<std::string> expect;
  } rows[] = {
      {"a,b", ",", 0, {"a", "b"}},
      {"a,", ",", 0, {"a", ""}},
      {",a", ",", 0, {"", "a"}},
      {"a,,b", ",", 0, {"a", "", "b"}},
      {"", ",", 0, {""}},
      {"k = v = w", "=", 1, {"k ", " v = w"}},
      {"x  y", nullptr, 0, {"x", "", "y"}},
      {"a.b.c", ".", 1, {"a", "b.c"}},
      {"a.b.c", ".", 5, {"a", "b", "c"}},
  };
  for (const Row& r : rows) {
    auto got = r.delims ? tokens(Tokenizer(r.text, r.delims, r.max)) : tokens(Tokenizer(r.text, Tokenizer::IsSpace(), r.max));
    EXPECT_EQ(got, r.expect) << "'" << r.text << "'";
  }
}

TEST(ZolvStrings, ReplaceAndDup)
{
  EXPECT_EQ(zolv::str::replace('.', "::", "a.b"), "a::b");
  EXPECT_EQ(zolv::str::replace('.', "", "..x."), "x");
  // A length of 0 copies the whole string. The caller owns the copy and releases it with
  // std::free.
  char* a = zolv::str::cstrdup("abc", 0);
  EXPECT_STREQ(a, "abc");
  std::free(a);
  char* b = zolv::str::cstrdup("abcdef", 2);
  EXPECT_STREQ(b, "ab");
  std::free(b);
  char* c = zolv::str::cstrdup("ab", 5);  // zero-padded copy
  EXPECT_EQ(std::memcmp(c, "ab\0\0\0\0", 6), 0);
  std::free(c);
}

TEST(ZolvStreams, FileOstreamReachesTheDescriptor)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // From here the C stream owns the write end, so fclose closes it and only fds[0] is closed by
  // hand.
  FILE* f = fdopen(fds[1], "w");
  ASSERT_NE(f, nullptr);
  {
    // The inner scope destroys the stream before the read below. Its text must have reached the
    // pipe by then, because reading an empty pipe with the write end still open would block.
    zolv::file_ostream out(f);
    out << "hello " << 42;
    EXPECT_FALSE(zolv::is_terminal(out));
  }
  char buf[64] = {0};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  // A failed read returns -1, which must not be used as a string length.
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "hello 42");
  // The C stream is still open and usable.
  EXPECT_GE(fprintf(f, "!"), 1);
  // A C stream on a pipe is buffered, so without the flush the next read would wait for a byte
  // that was not sent.
  EXPECT_EQ(fflush(f), 0);
  EXPECT_EQ(read(fds[0], buf, 1), 1);
  EXPECT_EQ(buf[0], '!');
  fclose(f);
  close(fds[0]);

  FILE* in = tmpfile();
  fputs("12 ab", in);
  // Returns to the start and also makes the switch from writing to reading valid on the same C
  // stream.
  rewind(in);
  zolv::file_istream is(in);
  int x;
  std::string s;
  is >> x >> s;
  EXPECT_EQ(x, 12);
  EXPECT_EQ(s, "ab");
  fclose(in);
}

TEST(ZolvStreams, TerminalDetection)
{
  std::ostringstream ss;
  EXPECT_FALSE(zolv::is_terminal(ss));
  std::istringstream is("x");
  EXPECT_FALSE(zolv::is_terminal(is));
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal";
  FILE* f = fdopen(slave, "w");
  {
    zolv::file_ostream out(f);
    EXPECT_TRUE(zolv::is_terminal(out));
  }
  fclose(f);
  close(master);
}

// Writes a text to the child's input, then reads its output and error to
// their ends.
struct Echo : zolv::os::SubprocessCommunicateFunc {
  std::string text, out, err;
  // What the callback returns to subprocess_popen; zero lets the child's own status through.
  int result = 0;
  int seen[3] = {0, 0, 0};
  int operator()(int in_fd, int out_fd, int err_fd) override
  {
    seen[0] = in_fd, seen[1] = out_fd, seen[2] = err_fd;
    // A descriptor of -1 stands for a pipe that was not requested.
    if (in_fd >= 0) {
      // The whole text is written before any output is read, so it has to be short enough for the
      // pipes to hold; otherwise parent and child could each wait for the other.
      EXPECT_EQ(write(in_fd, text.data(), text.size()), ssize_t(text.size()));
      // Closing gives the child its end of input. Without it cat would keep running and the read
      // loop below would not end.
      close(in_fd);
    }
    char buf[256];
    ssize_t n;
    if (out_fd >= 0) {
      while ((n = read(out_fd, buf, sizeof buf)) > 0) out.append(buf, n);
      close(out_fd);
    }
    if (err_fd >= 0) {
      while ((n = read(err_fd, buf, sizeof buf)) > 0) err.append(buf, n);
      close(err_fd);
    }
    return result;
  }
};

TEST(ZolvOs, SubprocessPipes)
{
  Echo e;
  e.text = "through the pipe\n";
  char* argv[] = {const_cast<char*>("cat"), nullptr};
  // The number selects the pipes as bits: 7 asks for all three, 2 for output alone and 0 for none.
  // The pointer beside it is the child's environment.
  EXPECT_EQ(zolv::os::subprocess_popen("/bin/cat", argv, e, {7, nullptr}), 0);
  EXPECT_EQ(e.out, e.text);
  EXPECT_EQ(e.err, "");

  // comm's non-zero result wins over the child's status.
  Echo five;
  five.result = 5;
  char* sh3[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("exit 3"), nullptr};
  EXPECT_EQ(zolv::os::subprocess_popen("/bin/sh", sh3, five, {0, nullptr}), 5);
  Echo zero;
  EXPECT_EQ(zolv::os::subprocess_popen("/bin/sh", sh3, zero, {0, nullptr}), 3);
  EXPECT_EQ(zero.seen[0], -1);
  EXPECT_EQ(zero.seen[1], -1);
  EXPECT_EQ(zero.seen[2], -1);

  // The child's environment.
  Echo env;
  char* shenv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("printf %s \"$ZV\""), nullptr};
  char* envp[] = {const_cast<char*>("ZV=on"), nullptr};
  EXPECT_EQ(zolv::os::subprocess_popen("/bin/sh", shenv, env, {2, envp}), 0);
  EXPECT_EQ(env.out, "on");
}

TEST(ZolvOs, SubprocessFailuresAndSignals)
{
  pid_t self = getpid();
  Echo e;
  char* argv[] = {const_cast<char*>("nope"), nullptr};
  int r = zolv::os::subprocess_popen("/nonexistent/program", argv, e, {7, nullptr});
  // If the program cannot be started, the forked child must exit rather than return here, or it
  // would run the remaining tests as a second process.
  ASSERT_EQ(getpid(), self);  // only the parent goes on
  EXPECT_EQ(r, 127);

  Echo k;
  char* kill[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("kill -TERM $$"), nullptr};
  // Death by a signal is reported as 128 plus its number, as shells do: 128 + 15 = 143 for
  // SIGTERM.
  EXPECT_EQ(zolv::os::subprocess_popen("/bin/sh", kill, k, {0, nullptr}), 128 + SIGTERM);
}

// The parent's ends are close-on-exec, so a child started while another
// child's pipes are open (the portfolio starts them side by side) does not
// inherit them: a shell started from inside comm sees the descriptors it would see alone.
TEST(ZolvOs, ParentEndsAreNotInherited)
{
  struct Outer : zolv::os::SubprocessCommunicateFunc {
    int flags[3] = {0, 0, 0};
    std::string sibling_fds;
    int operator()(int in_fd, int out_fd, int err_fd) override
    {
      int fds[3] = {in_fd, out_fd, err_fd};
      // The flags have to be read while the descriptors are still open.
      for (int k = 0; k < 3; ++k) flags[k] = fcntl(fds[k], F_GETFD);
      Echo sibling;
      char* ls[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>("cd /proc/$$/fd && echo *"), nullptr};
      // Runs before the loop that closes the outer pipes, since the listing proves nothing unless
      // they are open when the sibling starts.
      zolv::os::subprocess_popen("/bin/sh", ls, sibling, {2, nullptr});
      sibling_fds = sibling.out;
      for (int fd : fds) close(fd);
      return 0;
    }
  } outer;
  char* argv[] = {const_cast<char*>("cat"), nullptr};
  EXPECT_EQ(zolv::os::subprocess_popen("/bin/cat", argv, outer, {7, nullptr}), 0);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(outer.flags[k] & FD_CLOEXEC) << k;
  // The same listing with no other child's pipes open.
  Echo baseline;
  char* ls[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("cd /proc/$$/fd && echo *"),
                nullptr};
  zolv::os::subprocess_popen("/bin/sh", ls, baseline, {2, nullptr});
  // If the shell could not enter the directory, both listings would be empty and the comparison
  // below would pass without testing anything.
  EXPECT_FALSE(baseline.out.empty());
  EXPECT_EQ(outer.sibling_fds, baseline.out);
}

TEST(ZolvOs, TimeAndMemory)
{
  double t0 = zolv::get_cpu_time_sec();
  // Volatile keeps the compiler from removing the loops that burn processor time.
  volatile unsigned long spin = 0;
  for (unsigned long i = 0; i < 2000000ul; ++i) spin = spin + i;
  EXPECT_GE(zolv::get_cpu_time_sec(), t0);

  // Starting from 1.0 shows that the elapsed time is added to the variable, not stored over it.
  // The exception shows that this also happens during unwinding.
  double acc = 1.0;
  try {
    zolv::TimeKeeper tk(&acc);
    for (unsigned long i = 0; i < 2000000ul; ++i) spin = spin + i;
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_GT(acc, 1.0);

  std::uint64_t before = zolv::get_mem_used_bytes();
  EXPECT_GT(before, 0u);
  const std::size_t size = 32u << 20;
  char* block = static_cast<char*>(std::malloc(size));
  // Touches one byte in each 4096 so that the 32 MiB are really backed by memory; an allocation
  // alone may only reserve addresses. The check then asks for just half, 16 MiB, as a margin.
  for (std::size_t i = 0; i < size; i += 4096) block[i] = char(i);
  EXPECT_GT(zolv::get_mem_used_bytes(), before + size / 2);
  std::free(block);
  EXPECT_GT(zolv::get_mem_allocated_bytes(), 0);
  EXPECT_GT(zolv::get_total_system_memory_bytes(), std::int64_t(1) << 30);

  std::time_t epoch = 0;
  std::tm tm = zolv::get_local_time(&epoch);
  // Years count from 1900, so the epoch is 70, or 69 where local time is behind UTC and it is
  // still 31 December.
  EXPECT_GE(tm.tm_year, 69);
}

}  // namespace
