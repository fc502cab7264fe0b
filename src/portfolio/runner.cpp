// The portfolio runner: fork per engine, poll the pipes, first answer wins.
#include "portfolio/runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace portfolio {

// A pipe may take only part of a long string, so off moves on by what each call wrote: if 65536 of
// 100000 bytes go out, the next call offers the remaining 34464. An empty string succeeds without
// a call.
bool write_all(int fd, const std::string &s)
{
  size_t off = 0;
  while (off < s.size()) {
    const ssize_t n = ::write(fd, s.data() + off, s.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

namespace {

// A pid above 0 means not yet reaped, an fd of 0 or more means still open. Both return to -1 once
// dealt with, so stop_all can't signal or close a number the system has since given to something
// else.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  // Holds an unfinished line until its line break arrives; once answered is set, it collects the
  // witness.
  std::string buf;
  bool done = false;
  bool failed_told = false;
  int code = -1;
  bool answered = false;
  std::string witness;
};

// Kills and reaps every child still running; closes every pipe.
void stop_all(std::vector<Child> &children)
{
  // Signalling all of them before the first wait lets them end side by side.
  for (Child &c : children)
    if (c.pid > 0) ::kill(c.pid, SIGKILL);
  for (Child &c : children) {
    if (c.pid > 0) {
      int st = 0;
      while (::waitpid(c.pid, &st, 0) < 0 && errno == EINTR) {
      }
      c.pid = -1;
    }
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
  }
}

// Reaps a child whose pipe has closed and says how it ended.
std::string reap(Child &c)
{
  int st = 0;
  pid_t r;
  while ((r = ::waitpid(c.pid, &st, 0)) < 0 && errno == EINTR) {
  }
  c.pid = -1;
  if (r < 0) return "ended without an answer";
  if (WIFSIGNALED(st)) return "ended by signal " + std::to_string(WTERMSIG(st));
  if (WIFEXITED(st) && WEXITSTATUS(st) != 0) return "exited with status " + std::to_string(WEXITSTATUS(st));
  return "ended without an answer";
}

}  // namespace

void Channel::bound(long bound, const std::string &engine)
{
  (void)write_all(d_fd, "u" + std::to_string(bound) + " " + engine + "\n");
}

void Channel::failure(const std::string &reason)
{
  std::string line = "e " + reason;
  // A line break kept here would split the record: "x\nr 0" would reach the runner as a failure
  // followed by an answer.
  for (char &ch : line)
    if (ch == '\n' || ch == '\r') ch = ' ';
  (void)write_all(d_fd, line + "\n");
}

// Must be the last message, since the runner parses no lines after this one.
void Channel::answer(int code, const std::string &witness)
{
  (void)write_all(d_fd, "r " + std::to_string(code) + "\n" + witness);
}

Outcome run(const std::vector<Engine> &engines)
{
  Outcome out;
  std::vector<Child> children(engines.size());
  // fork copies unwritten stdio buffers, so a child that flushes could print the same text again.
  std::fflush(nullptr);
  for (size_t i = 0; i < engines.size(); ++i) {
    int p[2];
    if (::pipe(p) != 0) {
      out.failures.push_back(engines[i].name + ": cannot make a pipe: " + std::strerror(errno));
      stop_all(children);
      return out;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      // An engine outliving the portfolio would run on unread.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() == 1) ::_exit(0);
      ::close(p[0]);
      // These are the read ends of engines started earlier, inherited through fork.
      for (Child &o : children)
        if (o.fd >= 0) ::close(o.fd);
      Channel ch(p[1]);
      engines[i].run(ch);
      ::_exit(0);
    }
    ::close(p[1]);
    if (pid < 0) {
      ::close(p[0]);
      // The pipe is not yet in children, so stop_all would miss it.
      out.failures.push_back(engines[i].name + ": cannot start: " + std::strerror(errno));
      stop_all(children);
      return out;
    }
    children[i].pid = pid;
    children[i].fd = p[0];
  }
  int undecided = -1;
  size_t open = children.size();
  while (open > 0) {
    std::vector<pollfd> fds;
    // Finished children get no poll slot, so slots and indices drift apart: with child 0 of three
    // done, slot 0 is child 1.
    std::vector<size_t> which;
    for (size_t i = 0; i < children.size(); ++i)
      if (!children[i].done) {
        fds.push_back({children[i].fd, POLLIN, 0});
        which.push_back(i);
      }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      out.failures.push_back(std::string("cannot wait for the engines: ") + std::strerror(errno));
      break;
    }
    for (size_t j = 0; j < fds.size(); ++j) {
      // A hang-up or error also sets revents; the read below then returns 0 or fails, which leads
      // to the end handling.
      if (fds[j].revents == 0) continue;
      const size_t idx = which[j];
      Child &c = children[idx];
      char chunk[65536];
      const ssize_t n = ::read(c.fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) c.buf.append(chunk, static_cast<size_t>(n));
      // Bound and failure lines as they come; the answer line ends them.
      size_t nl;
      // With "u5 a\nr 1\nxyz" the first pass copies the bound, the second sets code 1, and "xyz"
      // stays in buf.
      while (!c.answered && !c.buf.empty() && (nl = c.buf.find('\n')) != std::string::npos) {
        if (c.buf[0] == 'u') {
          std::fwrite(c.buf.data(), 1, nl + 1, stderr);
          std::fflush(stderr);
        }
        else if (c.buf.compare(0, 2, "e ") == 0) {
          out.failures.push_back(c.buf.substr(2, nl - 2));
          c.failed_told = true;
        }
        else if (c.buf.compare(0, 2, "r ") == 0) {
          c.code = std::atoi(c.buf.c_str() + 2);
          c.answered = true;
        }
        c.buf.erase(0, nl + 1);
      }
      if (n > 0) continue;
      // The engine's end: what follows its answer line is the witness.
      c.done = true;
      --open;
      ::close(c.fd);
      c.fd = -1;
      const std::string how = reap(c);
      if (!c.answered) {
        out.failures.push_back(engines[idx].name + ": " + how);
        continue;
      }
      if (c.code == 2) {
        // Only remembered, because a later engine may still answer 0 or 1.
        if (undecided < 0) undecided = static_cast<int>(idx);
        continue;
      }
      if (c.code != 0 && c.code != 1) {
        // An engine that already sent its own reason gets no second entry.
        if (!c.failed_told) out.failures.push_back(engines[idx].name + ": error " + std::to_string(c.code));
        continue;
      }
      // The winner is already reaped and its pipe read to the end, so its witness is complete and
      // this stops only the others.
      stop_all(children);
      out.kind = Outcome::Answered;
      out.code = c.code;
      out.engine = engines[idx].name;
      out.witness = c.buf;
      return out;
    }
  }
  stop_all(children);
  if (undecided >= 0) {
    out.kind = Outcome::Undecided;
    out.code = 2;
    out.engine = engines[static_cast<size_t>(undecided)].name;
  }
  return out;
}

int report(const Outcome &outcome, const char *program)
{
  if (outcome.kind == Outcome::None) {
    for (const std::string &f : outcome.failures) std::fprintf(stderr, "%s: %s\n", program, f.c_str());
    std::fprintf(stderr, "%s: no engine gave an answer\n", program);
    return 3;
  }
  std::fprintf(stderr, ". %s\n", outcome.engine.c_str());
  std::fflush(stderr);
  std::printf("%d\n", outcome.code);
  if (outcome.code == 1) std::fputs(outcome.witness.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}

std::string read_stdin()
{
  std::string input;
  char chunk[65536];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
    if (n > 0) input.append(chunk, n);
    // fread comes up short only at end of input or on an error.
    if (n < sizeof chunk) break;
  }
  return input;
}

bool bind_to_parent()
{
  // Taken before the prctl: a different parent afterwards means the starter ended in between, too
  // early for the signal to be sent.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  return ::getppid() == parent;
}

}  // namespace portfolio
