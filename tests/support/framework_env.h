// The framework environment that unit tests, the fuzz target and benchmarks
// start by hand: the packages brought up in start-up order to a chosen
// depth, torn down in reverse, with the error and output streams optionally
// captured in temporary files.
#ifndef QORVY_TESTS_SUPPORT_FRAMEWORK_ENV_H
#define QORVY_TESTS_SUPPORT_FRAMEWORK_ENV_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/ustring.h"

namespace qorvy_test {

// Packages above the core (streams, logger, strings, options, errors), in
// the order they start; a set of them is or-ed together.
enum FrameworkPackage : unsigned {
  kPreprocessors = 1u << 0,
  kNodes = 1u << 1,
  kSets = 1u << 2,
  kWordNumbers = 1u << 3,
  kCommands = 1u << 4,
  kParser = 1u << 5,
};

// Depths the fixtures use.
constexpr unsigned kCoreLayer = 0;
constexpr unsigned kNodeLayer = kNodes | kSets | kWordNumbers;
constexpr unsigned kReaderLayer = kPreprocessors | kNodeLayer | kCommands | kParser;

class FrameworkEnv {
 public:
  FrameworkEnv() = default;
  FrameworkEnv(const FrameworkEnv &) = delete;
  FrameworkEnv &operator=(const FrameworkEnv &) = delete;
  ~FrameworkEnv() { down(); }

  // A fresh environment with the core and the given packages. Templated so
  // that a test links only the packages it starts.
  template <unsigned Packages>
  void up()
  {
    env_ = TamrixEnv_create();
    step(Stream_init, Stream_quit);
    step(Logger_init, Logger_quit);
    step(init_string, quit_string);
    step(Opt_Pkg_init, Opt_Pkg_deinit);
    step(Error_init, Error_quit);
    if constexpr ((Packages & kPreprocessors) != 0)
      step(cinit_preprocessors_init, cinit_preprocessors_quit);
    if constexpr ((Packages & kNodes) != 0) step(node_pkg_init, node_pkg_quit);
    if constexpr ((Packages & kSets) != 0)
      step([](TamrixEnv_ptr) { set_pkg_init(); }, [](TamrixEnv_ptr) { set_pkg_quit(); });
    if constexpr ((Packages & kWordNumbers) != 0) step(WordNumber_init, WordNumber_quit);
    if constexpr ((Packages & kCommands) != 0) step(Cmd_Init, Cmd_End);
    if constexpr ((Packages & kParser) != 0) step(Parser_Init, Parser_Quit);
  }

  // A fresh environment started as the program starts it (every package,
  // the expression manager and the main symbol table).
  template <int = 0>
  void up_started()
  {
    TamrixCore_init_data();
    env_ = TamrixEnv_create();
    TamrixCore_init(env_, nullptr, 0);
    quits_.push_back([](TamrixEnv_ptr env) { TamrixCore_quit_extended(env, true); });
  }

  // Whatever the fixture starts on top, brought down before the rest.
  void push_quit(void (*quit)(TamrixEnv_ptr)) { quits_.push_back(quit); }

  // Restores the streams (if not done yet), quits the packages in reverse
  // and destroys the environment.
  void down()
  {
    if (env_ == nullptr) return;
    restore_streams();
    while (!quits_.empty()) {
      void (*quit)(TamrixEnv_ptr) = quits_.back();
      quits_.pop_back();
      quit(env_);
    }
    TamrixEnv_destroy(env_);
    env_ = nullptr;
  }

  TamrixEnv_ptr env() const { return env_; }
  StreamMgr_ptr streams() const
  {
    return STREAM_MGR(TamrixEnv_get_value(env_, ENV_STREAM_MANAGER));
  }
  OptsHandler_ptr opts() const
  {
    return OPTS_HANDLER(TamrixEnv_get_value(env_, ENV_OPTS_HANDLER));
  }
  ErrorMgr_ptr errmgr() const
  {
    return ERROR_MGR(TamrixEnv_get_value(env_, ENV_ERROR_MANAGER));
  }

  // How a captured stream is given back at tear-down: pointed at the
  // standard stream again (the file stays open to the end of the process),
  // or detached and the file closed.
  enum class Release { to_standard, detach_and_close };

  // Sends the error (output) stream to a new temporary file; nullptr when
  // none could be made.
  FILE *capture_errors(Release how = Release::to_standard)
  {
    return capture(err_, how, StreamMgr_set_error_stream);
  }
  FILE *capture_output(Release how = Release::to_standard)
  {
    return capture(out_, how, StreamMgr_set_output_stream);
  }

  // Gives the captured streams back; done by down() otherwise.
  void restore_streams()
  {
    release(err_, StreamMgr_set_error_stream, StreamMgr_reset_error_stream, stderr);
    release(out_, StreamMgr_set_output_stream, StreamMgr_reset_output_stream, stdout);
  }

  // The stream has closed the captured file itself (a test redirected it
  // away): release no longer closes it.
  void disown_errors() { err_.owned = false; }
  void disown_output() { out_.owned = false; }

  FILE *errors() const { return err_.file; }
  FILE *output() const { return out_.file; }

  // Everything written to the file so far; leaves it positioned at its end.
  static std::string read_file(FILE *file)
  {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), file)) > 0) text.append(buf, n);
    return text;
  }

 private:
  struct Captured {
    FILE *file = nullptr;
    Release how = Release::to_standard;
    bool owned = true;
  };

  template <class Init, class Quit>
  void step(Init init, Quit quit)
  {
    init(env_);
    quits_.push_back(quit);
  }

  FILE *capture(Captured &c, Release how, void (*set)(StreamMgr_ptr, FILE *))
  {
    c.file = std::tmpfile();
    c.how = how;
    c.owned = true;
    if (c.file != nullptr) set(streams(), c.file);
    return c.file;
  }

  void release(Captured &c, void (*set)(StreamMgr_ptr, FILE *),
               FILE *(*reset)(StreamMgr_ptr), FILE *standard)
  {
    if (c.file == nullptr) return;
    if (c.how == Release::to_standard) {
      set(streams(), standard);
    } else {
      reset(streams());
      if (c.owned) std::fclose(c.file);
    }
    c.file = nullptr;
  }

  TamrixEnv_ptr env_ = nullptr;
  std::vector<void (*)(TamrixEnv_ptr)> quits_;
  Captured err_;
  Captured out_;
};

}  // namespace qorvy_test

#endif
