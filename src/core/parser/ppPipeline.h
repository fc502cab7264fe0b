// The chain of preprocessors of the readers (models, contract specifications).
#ifndef QORVY_CORE_PARSER_PP_PIPELINE_H
#define QORVY_CORE_PARSER_PP_PIPELINE_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/parser/ppRegistry.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

namespace parser_pp {


inline std::vector<std::string> split_blanks(const char *text)
{
  std::vector<std::string> words;
  std::string cur;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

inline std::string temp_directory()
{
  const char *dir = std::getenv("TEMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// The chain of preprocessors feeding the scanner. Each stage runs as a
// child process (fork/exec, the file name its own argument); intermediate
// outputs go to unlinked temporary files from mkstemp, so nothing is left
// behind on any path. The last stage writes into a pipe the scanner reads.
class Pipeline {
 public:
  Pipeline(TamrixEnv_ptr env, int *lineno) : d_env(env), d_lineno(lineno) {}
  ~Pipeline() { abandon(); }
  Pipeline(const Pipeline &) = delete;
  Pipeline &operator=(const Pipeline &) = delete;

  // Starts the chain; on failure returns false with the message in d_error.
  bool start(const std::vector<std::string> &names, const char *filename)
  {
    int input_fd = -1;  // the previous stage's output, as the next one's stdin
    if (filename != nullptr) {
      int fd = open(filename, O_RDONLY | O_CLOEXEC);
      if (fd < 0) return fail("cannot open input file " + std::string(filename));
      close(fd);
    }
    Logger_ptr logger = (Logger_ptr)TamrixEnv_get_value(d_env, ENV_LOGGER);
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(d_env, ENV_OPTS_HANDLER));
    for (size_t i = 0; i < names.size(); ++i) {
      const bool last = i + 1 == names.size();
      if (opt_verbose_level_gt(opts, 1))
        Logger_log(logger, "Calling %s preprocessor\n", names[i].c_str());
      const char *call = get_preprocessor_call(d_env, names[i].c_str());
      std::vector<std::string> argv = split_blanks(call != nullptr ? call : "");
      if (argv.empty()) return fail("empty command line of preprocessor " + names[i]);
      // The first stage reads the model file; later stages (and a model
      // from standard input) read their standard input.
      if (i == 0 && filename != nullptr) argv.push_back(filename);
      else argv.push_back("-");
      if (opt_verbose_level_gt(opts, 2)) {
        std::string shown;
        for (const std::string &a : argv) shown += (shown.empty() ? "" : " ") + a;
        Logger_log(logger, "\nInvoking the command: '%s'...\n", shown.c_str());
      }
      *d_lineno = 1;

      int out_fd;
      int pipe_fds[2] = {-1, -1};
      if (last) {
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
          if (input_fd >= 0) close(input_fd);
          return fail("error executing command \"" + argv[0] + "\"");
        }
        out_fd = pipe_fds[1];
      } else {
        std::string templ = temp_directory() + "/TamrixXXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        out_fd = mkostemp(name.data(), O_CLOEXEC);
        if (out_fd < 0) {
          if (input_fd >= 0) close(input_fd);
          return fail("Unable to generate unique temporary file. (Previously generated "
                      "temporary file: " + std::string(filename != nullptr ? filename : "") +
                      ")\n");
        }
        unlink(name.data());  // removed now; the descriptor keeps the data
      }

      pid_t pid = spawn(argv, input_fd, out_fd);
      if (input_fd >= 0) close(input_fd);
      input_fd = -1;
      if (pid < 0) {
        close(out_fd);
        if (last) close(pipe_fds[0]);
        return fail("error executing command \"" + argv[0] + "\"");
      }
      if (!last) {
        int status = wait_child(pid);
        if (status != 0) {
          close(out_fd);
          return fail(failure_text(names[i], status));
        }
        lseek(out_fd, 0, SEEK_SET);
        input_fd = out_fd;
      } else {
        close(out_fd);
        d_last_pid = pid;
        d_last_name = names[i];
        d_stream = fdopen(pipe_fds[0], "r");
        if (d_stream == nullptr) {
          close(pipe_fds[0]);
          return fail("error executing command \"" + argv[0] + "\"");
        }
      }
    }
    return true;
  }

  FILE *stream() const { return d_stream; }

  // Reads what the last stage still writes and waits for it, leaving the
  // stream open at its end (the scanner may still read it); false (with
  // d_error) when the stage did not end with status 0.
  bool settle()
  {
    if (d_last_pid > 0) {
      // A parse that stopped early leaves output unread: drain it so that
      // the preprocessor ends by itself and its own status is judged,
      // instead of a broken pipe.
      if (d_stream != nullptr) {
        char sink[4096];
        while (fread(sink, 1, sizeof(sink), d_stream) > 0) {
        }
      }
      const int status = wait_child(d_last_pid);
      d_last_pid = -1;
      if (status != 0) {
        fail(failure_text(d_last_name, status));
        d_failed = true;
      }
    }
    return !d_failed;
  }

  // Settles the last stage and closes the scanner stream.
  bool finish()
  {
    const bool ok = settle();
    if (d_stream != nullptr) {
      fclose(d_stream);
      d_stream = nullptr;
    }
    return ok;
  }

  const std::string &error() const { return d_error; }

 private:
  bool fail(const std::string &msg)
  {
    d_error = msg;
    return false;
  }

  static std::string failure_text(const std::string &name, int status)
  {
    return "preprocessor \"" + name + "\" failed (exit status " + std::to_string(status) + ")";
  }

  static pid_t spawn(const std::vector<std::string> &argv, int in_fd, int out_fd)
  {
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (in_fd >= 0) dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    execvp(args[0], args.data());
    _exit(127);
  }

  // The child's exit status; a signal counts as 128 + its number.
  static int wait_child(pid_t pid)
  {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
  }

  void abandon()
  {
    if (d_stream != nullptr) {
      fclose(d_stream);
      d_stream = nullptr;
    }
    if (d_last_pid > 0) {
      kill(d_last_pid, SIGTERM);
      wait_child(d_last_pid);
      d_last_pid = -1;
    }
  }

  TamrixEnv_ptr d_env;
  int *d_lineno;
  FILE *d_stream = nullptr;
  pid_t d_last_pid = -1;
  std::string d_last_name;
  std::string d_error;
  bool d_failed = false;
};

}  // namespace parser_pp

#endif
