// zolv-ic3-portfolio -c single|live: reads an annotated SMT-LIB 2 transition
// system on standard input to its end, then runs concrete IC3 (mode 0) and
// IC3 with implicit predicate abstraction (mode 1) of the solver's engine
// side by side, one child process each, on property 0. Standard error
// carries "u<bound> <engine>" as bounds grow and ". <engine>" for the first
// answer; only then the result code (0 proved, 1 violated, 2 undecided)
// and, for 1, the witness go to standard output: one term per line in
// SMT-LIB 2 syntax, ";" after each step and one more ";" at the end. The
// other engine is stopped. Exit 0 after an answer, 3 when none came (after
// the engines' reasons).
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/ic3/zolvic3.h"

namespace {

struct Engine {
  Engine(const char *n, int m) : name(n), mode(m) {}
  const char *name;
  int mode;
  pid_t pid = -1;
  int fd = -1;
  std::string buf;
  bool done = false;
};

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

int g_report_fd = -1;
const char *g_engine = "";

void report_bound(int bound, void *)
{
  (void)write_all(g_report_fd, "u" + std::to_string(bound) + " " + g_engine + "\n");
}

// A term on one line: the parent reads the witness line by line.
std::string one_line(char *text)
{
  std::string s = text != nullptr ? text : "";
  zolv_free(text);
  for (char &c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// In the child: proves and writes "r CODE\n" and, for 1, the witness lines.
// A refusal of the engine is an error line and code -1, so the other engine
// may still answer.
[[noreturn]] void run_engine(const Engine &e, const std::string &text, bool live)
{
  g_engine = e.name;
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  zolv_ic3 h = zolv_create_ic3(env);
  int r = -1;
  std::string out;
  if (!ZOLV_ERROR_IC3(h) && zolv_ic3_from_smtlib2(h, text.c_str()) == 0 &&
      (!live || zolv_ic3_setopt(h, "klive.bmc", "true") == 0) &&
      zolv_ic3_set_search_bound_callback(h, report_bound, nullptr) == 0 && zolv_ic3_init(h, e.mode) == 0)
    r = zolv_ic3_prove(h, 0);
  if (r < 0 && r != -4 && !ZOLV_ERROR_IC3(h)) {
    std::string why = zolv_ic3_last_error_message(h);
    for (char &c : why)
      if (c == '\n' || c == '\r') c = ' ';
    out += std::string("e ") + e.name + ": " + why + "\n";
  }
  // Undecided (bound reached) is 2 on the wire.
  out += "r " + std::to_string(r == -4 ? 2 : r) + "\n";
  if (r == 1) {
    zolv_term *w = zolv_ic3_witness(h);
    if (w != nullptr) {
      // Steps end with a null, the whole with a second one.
      for (size_t k = 0;; ++k) {
        if (ZOLV_ERROR_TERM(w[k])) {
          out += ";\n";
          if (k > 0 && ZOLV_ERROR_TERM(w[k - 1])) break;
          continue;
        }
        out += one_line(zolv_to_smtlib2_term(env, w[k])) + "\n";
      }
      zolv_free(w);
    }
  }
  (void)write_all(g_report_fd, out);
  ::_exit(0);
}

void stop_all(std::vector<Engine> &engines)
{
  for (Engine &e : engines)
    if (e.pid > 0) ::kill(e.pid, SIGKILL);
  for (Engine &e : engines) {
    if (e.pid > 0) {
      int st = 0;
      while (::waitpid(e.pid, &st, 0) < 0 && errno == EINTR) {
      }
      e.pid = -1;
    }
    if (e.fd >= 0) ::close(e.fd);
    e.fd = -1;
  }
}

int usage()
{
  std::fprintf(stderr, "usage: zolv-ic3-portfolio -c single|live\n");
  return 3;
}

}  // namespace

int main(int argc, char **argv)
{
  // The answer is for the process that started us: none left, no work.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) return 3;
  std::string mode;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-c" && i + 1 < argc)
      mode = argv[++i];
    else
      return usage();
  }
  if (mode != "single" && mode != "live") return usage();
  // All of the input first: the parent writes it before reading anything.
  std::string input;
  {
    char chunk[65536];
    for (;;) {
      const size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
      if (n > 0) input.append(chunk, n);
      if (n < sizeof chunk) break;
    }
  }
  const bool live = mode == "live";
  {
    // The system is read once here so that a bad input or a property of
    // the other kind is reported once, not by every engine.
    zolv_config cfg = zolv_create_config();
    zolv_env env = zolv_create_env(cfg);
    zolv_destroy_config(cfg);
    zolv_ic3 h = zolv_create_ic3(env);
    std::string why;
    if (ZOLV_ERROR_IC3(h))
      why = "cannot create the IC3 engine";
    else if (zolv_ic3_from_smtlib2(h, input.c_str()) != 0)
      why = zolv_ic3_last_error_message(h);
    else if (zolv_ic3_num_properties(h) < 1)
      why = "no property to prove";
    else if ((zolv_ic3_get_property_kind(h, 0) == 2) != live)
      why = "mode " + mode + " does not fit the model's property";
    if (!ZOLV_ERROR_IC3(h)) zolv_destroy_ic3(h);
    zolv_destroy_env(env);
    if (!why.empty()) {
      std::fprintf(stderr, "zolv-ic3-portfolio: %s\n", why.c_str());
      return 3;
    }
  }
  std::vector<Engine> engines{{"ic3", 0}, {"ic3-abs", 1}};
  std::fflush(nullptr);
  for (Engine &en : engines) {
    int p[2];
    if (::pipe(p) != 0) {
      stop_all(engines);
      return 3;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      // An engine outliving the portfolio would run on unread.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() == 1) ::_exit(0);
      ::close(p[0]);
      for (Engine &o : engines)
        if (o.fd >= 0) ::close(o.fd);
      g_report_fd = p[1];
      run_engine(en, input, live);
    }
    ::close(p[1]);
    if (pid < 0) {
      ::close(p[0]);
      stop_all(engines);
      return 3;
    }
    en.pid = pid;
    en.fd = p[0];
  }
  int undecided = -1;
  std::string failures;
  size_t open = engines.size();
  while (open > 0) {
    std::vector<pollfd> fds;
    std::vector<size_t> which;
    for (size_t i = 0; i < engines.size(); ++i)
      if (!engines[i].done) {
        fds.push_back({engines[i].fd, POLLIN, 0});
        which.push_back(i);
      }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t j = 0; j < fds.size(); ++j) {
      if (fds[j].revents == 0) continue;
      Engine &en = engines[which[j]];
      char chunk[65536];
      const ssize_t n = ::read(en.fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) en.buf.append(chunk, static_cast<size_t>(n));
      // Bound and error lines as they come.
      size_t nl;
      while (!en.buf.empty() && (en.buf[0] == 'u' || en.buf[0] == 'e') &&
             (nl = en.buf.find('\n')) != std::string::npos) {
        // An engine's failure is told only when no engine answers: the
        // parent takes any other line for a broken protocol.
        if (en.buf[0] == 'u')
          std::fwrite(en.buf.data(), 1, nl + 1, stderr);
        else
          failures += "zolv-ic3-portfolio: " + en.buf.substr(2, nl - 2) + "\n";
        std::fflush(stderr);
        en.buf.erase(0, nl + 1);
      }
      if (n > 0) continue;
      // The engine's end: its answer is what is left.
      en.done = true;
      --open;
      int code = -1;
      std::string witness;
      if (en.buf.compare(0, 2, "r ") == 0) {
        code = std::atoi(en.buf.c_str() + 2);
        const size_t w = en.buf.find('\n');
        if (w != std::string::npos) witness = en.buf.substr(w + 1);
      }
      if (code == 2 && undecided < 0) undecided = static_cast<int>(which[j]);
      if (code != 0 && code != 1) continue;
      const std::string name = en.name;
      stop_all(engines);
      std::fprintf(stderr, ". %s\n", name.c_str());
      std::fflush(stderr);
      std::printf("%d\n", code);
      if (code == 1) std::fputs(witness.c_str(), stdout);
      std::fflush(stdout);
      return 0;
    }
  }
  stop_all(engines);
  if (undecided >= 0) {
    std::fprintf(stderr, ". %s\n", engines[static_cast<size_t>(undecided)].name);
    std::fflush(stderr);
    std::printf("2\n");
    std::fflush(stdout);
    return 0;
  }
  std::fprintf(stderr, "%szolv-ic3-portfolio: no engine gave an answer\n", failures.c_str());
  return 3;
}
