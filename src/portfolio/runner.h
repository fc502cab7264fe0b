/* The portfolio runner: one child process per engine, the first answer
 * wins, the other children are stopped.
 *
 * A child talks to the runner over a pipe with lines of its Channel:
 *   "u<bound> <engine>"   a bound reached (copied to standard error at once),
 *   "e <reason>"          why the engine gave no answer (kept, and told only
 *                         when no engine answers),
 *   "r <code>"            the answer (0 holds, 1 violated, 2 undecided, any
 *                         other code an error), followed by the witness text
 *                         to the end of the pipe.
 * An engine that ends without an "r" line (a crash, a signal) gets a reason
 * of the runner's own. */
#ifndef QORVY_PORTFOLIO_RUNNER_H
#define QORVY_PORTFOLIO_RUNNER_H

#include <functional>
#include <string>
#include <vector>

namespace portfolio {

class Channel {
 public:
  explicit Channel(int fd) : d_fd(fd) {}
  void bound(long bound, const std::string &engine);
  // One line: line breaks inside the reason are turned into blanks.
  void failure(const std::string &reason);
  void answer(int code, const std::string &witness);

 private:
  int d_fd;
};

struct Engine {
  std::string name;
  // Runs in the child; the child ends when it returns.
  std::function<void(Channel &)> run;
};

struct Outcome {
  enum Kind { Answered, Undecided, None } kind = None;
  int code = -1;
  std::string engine;   // the engine that answered (or the first undecided)
  std::string witness;  // the answering engine's witness text, as written
  std::vector<std::string> failures;  // one reason a failed engine, in order
};

// Starts every engine and waits for the first answer of 0 or 1; then the
// others are killed. Without one, the first engine that answered 2 makes
// the outcome Undecided; otherwise None. Pending output is flushed before
// the children are started.
Outcome run(const std::vector<Engine> &engines);

// Prints the outcome in the portfolios' common format: ". <engine>" on
// standard error, then the code and the witness on standard output (exit 0);
// without an answer each failure as "<program>: <reason>" and
// "<program>: no engine gave an answer" (exit 3). Returns the exit status.
int report(const Outcome &outcome, const char *program);

// Writes all of s to fd, through interruptions; false on a write error.
bool write_all(int fd, const std::string &s);

// The whole of standard input.
std::string read_stdin();

// Ties this process to the one that started it: false when that one is
// already gone (the answer would be for no one).
bool bind_to_parent();

}  // namespace portfolio

#endif
