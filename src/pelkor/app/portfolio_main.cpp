// pelkor-portfolio --belvane -c single|live: reads a binary AIGER model on
// standard input to its end, then runs several engines of the AIG library
// side by side, one child process each. Standard error carries
// "u<bound> <engine>" as bounds grow and ". <engine>" for the first answer;
// only then the result code (0 proved, 1 violated, 2 undecided) and, for
// 1, the witness go to standard output. The other engines are stopped.
// Exit 0 after an answer, 3 when no engine gave one.
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/pelkor.h"

namespace {

struct Engine {
  Engine(const char *n, std::vector<std::pair<const char *, const char *>> o, const char *a = nullptr)
      : name(n), algo(a != nullptr ? a : n), opts(std::move(o))
  {
  }
  const char *name;  // in the bound and answer lines
  const char *algo;  // the library's "-a"
  std::vector<std::pair<const char *, const char *>> opts;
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

void report_bound(int32_t bound, void *)
{
  char line[256];
  const int n = std::snprintf(line, sizeof line, "u%d %s\n", static_cast<int>(bound), g_engine);
  if (n > 0 && static_cast<size_t>(n) < sizeof line) (void)write_all(g_report_fd, std::string(line, static_cast<size_t>(n)));
}

// In the child: proves and writes "r CODE" and, for 1, "w" and the witness.
[[noreturn]] void run_engine(const Engine &e, aiger *record, bool live)
{
  g_engine = e.name;
  pelkor_handle *h = pelkor_new();
  int r = -1;
  if (h != nullptr && pelkor_init(h, record) == 0) {
    (void)pelkor_setopt(h, "-L", live ? "1" : "0");
    (void)pelkor_setopt(h, "-a", e.algo);
    for (const auto &kv : e.opts) (void)pelkor_setopt(h, kv.first, kv.second);
    (void)pelkor_set_search_bound_callback(h, report_bound, nullptr);
    r = pelkor_prove(h, 0);
  }
  std::string out = "r ";
  out += std::to_string(r);
  out += '\n';
  if (r == 1) {
    int32_t *w = pelkor_witness(h);
    if (w != nullptr) {
      size_t k = 0;
      const int32_t loop = live ? w[k++] : -1;
      std::vector<std::vector<int32_t>> steps;
      while (w[k] != 0) {
        steps.emplace_back();
        while (w[k] != 0) steps.back().push_back(w[k++]);
        ++k;
      }
      pelkor_free(w);
      // A lasso is passed on as the library gives it (its last step leads
      // back to the loop step); the reader repeats the loop state itself.
      out += "w";
      auto put = [&out](int32_t v) {
        out += ' ';
        out += std::to_string(v);
      };
      if (live) put(loop);
      for (const auto &st : steps) {
        for (int32_t l : st) put(l);
        put(0);
      }
      out += " 0\n";
    }
  }
  (void)write_all(g_report_fd, out);
  ::_exit(0);
}

bool first_is_liveness(const aiger *r)
{
  const bool single_output = r->num_outputs == 1 && r->num_bad == 0 && r->num_justice == 0;
  return !single_output && r->num_bad == 0 && r->num_justice > 0;
}

void stop_all(std::vector<Engine> &engines)
{
  for (Engine &e : engines) {
    if (e.pid > 0) ::kill(e.pid, SIGKILL);
  }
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
  std::fprintf(stderr, "usage: pelkor-portfolio --belvane -c single|live\n");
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
  bool belvane = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--belvane") belvane = true;
    else if (a == "-c" && i + 1 < argc) mode = argv[++i];
    else return usage();
  }
  if (!belvane || (mode != "single" && mode != "live")) return usage();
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
  FILE *mem = fmemopen(input.empty() ? nullptr : &input[0], input.size(), "rb");
  aiger *record = aiger_init();
  const char *e = mem == nullptr ? "empty input" : aiger_read_from_file(record, mem);
  if (mem != nullptr) std::fclose(mem);
  if (e != nullptr) {
    std::fprintf(stderr, "pelkor-portfolio: %s\n", e);
    aiger_reset(record);
    return 3;
  }
  if (record->num_bad + record->num_outputs + record->num_justice == 0) {
    std::fprintf(stderr, "pelkor-portfolio: no property to prove\n");
    aiger_reset(record);
    return 3;
  }
  const bool live = mode == "live";
  if (live != first_is_liveness(record)) {
    std::fprintf(stderr, "pelkor-portfolio: mode %s does not fit the model's property\n", mode.c_str());
    aiger_reset(record);
    return 3;
  }
  std::vector<Engine> engines;
  if (live) {
    engines.push_back({"ic3", {{"-e", "3"}, {"-E", "3000"}, {"-p", "1"}}});
    engines.push_back({"l2s-ic3", {}});
  }
  else {
    engines.push_back({"ic3", {{"-p", "1"}, {"-d", "2"}}});
    engines.push_back({"bmc", {}});
    engines.push_back({"ind", {}});
    engines.push_back({"aic3", {{"-z", "1"}}});
    // IC3 without unrolling the property: on the competition files it
    // decides several that the unrolled search does not.
    engines.push_back({"ic3-u0", {{"-u", "0"}}, "ic3"});
  }
  std::fflush(nullptr);
  for (Engine &en : engines) {
    int p[2];
    if (::pipe(p) != 0) {
      stop_all(engines);
      aiger_reset(record);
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
      run_engine(en, record, live);
    }
    ::close(p[1]);
    if (pid < 0) {
      ::close(p[0]);
      stop_all(engines);
      aiger_reset(record);
      return 3;
    }
    en.pid = pid;
    en.fd = p[0];
  }
  aiger_reset(record);
  int undecided = -1;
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
      // Bound lines as they come.
      size_t nl;
      while (!en.buf.empty() && en.buf[0] == 'u' && (nl = en.buf.find('\n')) != std::string::npos) {
        std::fwrite(en.buf.data(), 1, nl + 1, stderr);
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
        const size_t w = en.buf.find("\nw ");
        if (w != std::string::npos) {
          witness = en.buf.substr(w + 3);
          while (!witness.empty() && witness.back() == '\n') witness.pop_back();
        }
      }
      if (code == 2 && undecided < 0) undecided = static_cast<int>(which[j]);
      if (code != 0 && code != 1) continue;
      const std::string name = en.name;
      stop_all(engines);
      std::fprintf(stderr, ". %s\n", name.c_str());
      std::fflush(stderr);
      std::printf("%d\n", code);
      if (code == 1 && !witness.empty()) std::printf("%s\n", witness.c_str());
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
  std::fprintf(stderr, "pelkor-portfolio: no engine gave an answer\n");
  return 3;
}
