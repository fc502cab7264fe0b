// The AIG library as a child process: the stand-alone executable on a
// temporary AIGER file with a result context file, and the finite portfolio
// over pipes. Temporary files go on every way out of a check.
#include "addons/ic3/ic3PelkorExe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "addons/aig/Smv2Aig.h"
#include "addons/ic3/ic3.h"
#include "addons/ic3/ic3Trace.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "portfolio/runner.h"
#include "zolv/utils/os.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }

// A regular file we may run (a directory passes access(X_OK) too).
bool is_exe_file(const char *path)
{
  // The stat result is used only when the file exists and can be run, and S_ISREG then rules out a
  // directory.
  struct stat st;
  return Utils_exe_file_exists(path) && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// A new temporary file, created empty by us (so no one else's file or link
// stands under its name) and removed with the guard.
struct TempFile {
  std::string path;
  TempFile(const char *suffix)
  {
    // Makes up to eight attempts, each with a new name. The path is assigned only after a
    // successful create, so an empty path tells the caller that it failed, and the destructor
    // removes only a file created here.
    for (int tries = 0; tries < 8 && path.empty(); ++tries) {
      char *n = Utils_get_temp_filename_in_dir(nullptr, "qorvyic3XXXXXX");
      if (n == nullptr) return;
      std::string p = std::string(n) + suffix;
      std::free(n);
      // O_EXCL makes the open fail if the name already exists, a symbolic link included; mode 0600
      // keeps other users out. The caller later reopens the file by its path.
      const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      ::close(fd);
      path = p;
    }
  }
  ~TempFile()
  {
    if (!path.empty()) std::remove(path.c_str());
  }
  // A copy would remove the same file a second time, possibly while the other object still uses
  // it.
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
};

// Lets a stream close itself on every exit, an error raised in the middle of a check included.
struct FileCloser {
  void operator()(FILE *f) const
  {
    if (f != nullptr) std::fclose(f);
  }
};
typedef std::unique_ptr<FILE, FileCloser> FilePtr;

// SIGPIPE ignored for its scope: a child that stops reading must give a
// failed write, not end the shell.
struct NoSigpipe {
  // The disposition found on entry, put back by the destructor. Signal dispositions belong to the
  // whole process, so the scope should stay as short as the write it protects.
  struct sigaction saved;
  NoSigpipe()
  {
    struct sigaction ign;
    std::memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &saved);
  }
  ~NoSigpipe() { sigaction(SIGPIPE, &saved, nullptr); }
};

// Reads the child's standard output to its end and drops it.
class DrainOutput : public zolv::os::SubprocessCommunicateFunc {
 public:
  int operator()(int in_fd, int out_fd, int err_fd) override
  {
    // The executable reads its model from a file, so its input is closed at once.
    if (in_fd >= 0) zolv::os::close_fd(in_fd);
    if (err_fd >= 0) zolv::os::close_fd(err_fd);
    if (out_fd >= 0) {
      char buf[4096];
      for (;;) {
        const ssize_t n = ::read(out_fd, buf, sizeof buf);
        if (n > 0) continue;
        // A signal may interrupt the read before any data comes; that is not the end of the
        // output. Stopping here would close the pipe under a child that is still writing.
        if (n < 0 && errno == EINTR) continue;
        break;
      }
      zolv::os::close_fd(out_fd);
    }
    return 0;
  }
};

void warn_no_counterexample(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env), "Warning: the IC3 engine reported a violation without a counterexample\n");
}

// Registers the counterexample of witness (AIGER layout) on prop; false
// when the witness holds no step.
bool record_trace(TamrixEnv_ptr env, Prop_ptr prop, const int32_t *w, size_t len, const Ic3_pelkor_opts *opts,
                  BddEnc_ptr enc, Smv2Aig_ptr conv, BoolSexpFsm_ptr fsm)
{
  // A liveness witness starts with the loop number, so its literals begin at index 1; an
  // invariant's begin at index 0.
  const size_t first = opts->liveness ? 1 : 0;
  if (w == nullptr || len < first + 2 || w[first] == 0) return false;
  // The builder walks to the empty run: the array must have one.
  bool ended = false;
  // Looks for two zeros in a row inside the array: the first closes a step and the second is the
  // empty run. For 6 9 0 0 they are found at index 2; for 6 9 0 the search fails and no trace is
  // built.
  for (size_t k = first; k + 1 < len; ++k)
    if (w[k] == 0 && w[k + 1] == 0) {
      ended = true;
      break;
    }
  if (!ended) return false;
  aiger *model = Smv2Aig_get_aiger_manager(conv);
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  Trace_ptr trace = ic3_aiger_create_trace(env, w, opts, aiger_is_reencoded(model) != 0, benc, conv, fsm, exprs);
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  TraceMgr_register_trace(traces, trace);
  // Callers read this number back with Prop_get_trace and fetch the trace at the index one below
  // it.
  Prop_set_trace(prop, Trace_get_id(trace));
  return true;
}

// Counts up to and including the first zero of the empty run. For 6 9 0 0 0 it skips the step,
// finds the zero at index 3 and returns 4, which is just enough for record_trace to see two zeros.
// The array must end in such a run, as Ic3_read_pelkor_ctx_from_file builds it; nothing else stops
// the walk.
size_t witness_length(const int32_t *w, bool liveness)
{
  size_t k = liveness ? 1 : 0;
  for (;;) {
    if (w[k] == 0) return k + 1;
    while (w[k] != 0) ++k;
    ++k;
  }
}

// The converter of one property, its machine and the guard that drops it.
struct Conversion {
  Smv2Aig_ptr conv = nullptr;
  BoolSexpFsm_ptr fsm = nullptr;
  Conversion(TamrixEnv_ptr env, Prop_ptr prop, BddEnc_ptr enc)
  {
    (void)Prop_compute_ground_sexp_fsm(env, prop);
    fsm = Prop_get_bool_sexp_fsm(prop);
    // Falls back to the environment's machine when the property has none. The machine is kept as a
    // member because record_trace must build the trace on the one that was converted.
    if (fsm == nullptr) fsm = BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
    conv = Smv2Aig_create(enc, fsm);
    // A property the conversion cannot encode raises out of this
    // constructor, where the destructor does not run.
    try {
      Smv2Aig_set_property(conv, prop);
    } catch (...) {
      Smv2Aig_destroy(conv);
      throw;
    }
  }
  ~Conversion() { Smv2Aig_destroy(conv); }
  // Two copies would destroy the same converter twice.
  Conversion(const Conversion &) = delete;
  Conversion &operator=(const Conversion &) = delete;
};

// The portfolio's part of pelkor_subprocess_communicate as a callback.
class PortfolioTalk : public zolv::os::SubprocessCommunicateFunc {
 public:
  // Keeps a reference to the model and bare pointers to the rest, so the string, the streams and
  // the answer must outlive the subprocess call.
  PortfolioTalk(const std::string &model, FILE *out, FILE *err, Ic3PortfolioAnswer *answer)
      : d_model(model), d_out(out), d_err(err), d_answer(answer)
  {
  }
  int operator()(int in_fd, int out_fd, int err_fd) override
  {
    return pelkor_subprocess_communicate(in_fd, out_fd, err_fd, d_model, d_out, d_err, d_answer);
  }

 private:
  const std::string &d_model;
  FILE *d_out;
  FILE *d_err;
  Ic3PortfolioAnswer *d_answer;
};

// Reads the next unsigned number of the witness; false at the end of the
// stream or on anything but blanks and digits.
bool read_witness_number(FILE *f, int32_t *out)
{
  int c;
  do c = std::fgetc(f);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  // A minus sign is refused too: the witness is made of unsigned literals and zeros, and a stray
  // character must not pass for its end.
  if (c < '0' || c > '9') return false;
  long v = 0;
  while (c >= '0' && c <= '9') {
    v = v * 10 + (c - '0');
    // Tested after every digit, so a long run of digits is refused before the accumulator itself
    // can overflow.
    if (v > INT32_MAX) return false;
    c = std::fgetc(f);
  }
  // The character after the number is put back, so the next call or the final drain sees it.
  if (c != EOF) std::ungetc(c, f);
  *out = static_cast<int32_t>(v);
  return true;
}

// Handles the two results that need no witness. Result 1 is dealt with by the callers, and other
// values leave the property as it is.
void set_verdict_from_status(TamrixEnv_ptr env, Prop_ptr prop, int status)
{
  StreamMgr_ptr streams = streams_of(env);
  if (status == 0) {
    Prop_set_status(prop, Prop_True);
  }
  else if (status == 2) {
    StreamMgr_print_output(streams, "Maximum bound reached\n");
    StreamMgr_flush_streams(streams);
    Prop_set_status(prop, Prop_Unchecked);
  }
}

}  // namespace

// Looks in order at the PELKOR variable, the directory of the running program, and the default
// chosen at build time. With the program at /opt/q/bin/shell, the second candidate is
// /opt/q/bin/pelkor.
std::string Ic3_pelkor_exe_path(void)
{
  const char *e = std::getenv("PELKOR");
  // Taken as it is, without looking for the file; Ic3_call_pelkor_exe makes that check and reports
  // the path, so a mistyped variable is not silently replaced by another executable.
  if (e != nullptr) return e;
  char self[PATH_MAX];
  // readlink does not terminate its result, so one byte of the buffer is held back for the zero
  // written below.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    std::string dir(self);
    const size_t slash = dir.rfind('/');
    if (slash != std::string::npos) {
      std::string beside = dir.substr(0, slash + 1) + "pelkor";
      // Unlike the variable, this is only a guess, so it counts only if the file is there and can
      // be run.
      if (is_exe_file(beside.c_str())) return beside;
    }
  }
#ifdef QORVY_PELKOR_BUILD_PATH
  return QORVY_PELKOR_BUILD_PATH;
#else
  return "pelkor";
#endif
}

// Invariant defaults with a context file give the executable followed by -a ic3 -p 1 -d 2 -m 1 -v
// 0 -w -o ctx model. LTL defaults give -e 3 -E 3000 -L 1 -p 1 -m 1 -v 0 before the same ending.
// The model path has to stay last, behind all options.
std::vector<std::string> Ic3_pelkor_exe_args(const char *exe, const char *model, const char *ctx,
                                             const Ic3_pelkor_opts *o)
{
  std::vector<std::string> a{exe};
  if (o->liveness && o->live_extract) a.insert(a.end(), {"-e", "3"});
  if (o->liveness) a.insert(a.end(), {"-E", std::to_string(o->live_extract_max)});
  if (o->liveness && o->klive_bmc) a.insert(a.end(), {"-L", "1"});
  if (!o->liveness) {
    if (o->abstraction) a.insert(a.end(), {"-a", "aic3", "-z", "1"});
    else a.insert(a.end(), {"-a", "ic3"});
  }
  if (o->preproc_level == 1) a.insert(a.end(), {"-p", "1"});
  if (o->preproc_level == 2) a.insert(a.end(), {"-p", "1", "-d", "2"});
  if (o->ctg_gen) a.insert(a.end(), {"-g", "1"});
  a.insert(a.end(), {"-m", std::to_string(o->max_solvers), "-v", std::to_string(o->verbosity)});
  // A null ctx means that no counterexample is wanted, and the executable is then not asked for
  // one.
  if (ctx != nullptr) a.insert(a.end(), {"-w", "-o", ctx});
  a.emplace_back(model);
  return a;
}

// Returns the status of the run, which Ic3_aiger_check_property_exe reads as 0 true, 1 false, 2
// bound reached and anything else an error. The child's output is thrown away, so the verdict
// comes from the status alone and the counterexample from the context file.
int Ic3_call_pelkor_exe(TamrixEnv_ptr env, const char *model, const char *ctx, const Ic3_pelkor_opts *opts)
{
  const std::string exe = Ic3_pelkor_exe_path();
  if (!is_exe_file(exe.c_str()))
    ErrorMgr_rpterr(errors_of(env), "pelkor esecutable '%s' not found\n", exe.c_str());
  // Level 2 would add -d to the command line, which is not accepted for liveness;
  // Ic3_pelkor_opts_init_ltl therefore starts at level 1.
  if (opts->liveness && opts->preproc_level > 1)
    ErrorMgr_rpterr(errors_of(env), "Wrong optimization specified for checking liveness\n");
  const std::vector<std::string> args = Ic3_pelkor_exe_args(exe.c_str(), model, ctx, opts);
  if (opts->verbosity > 1) {
    std::string line;
    for (const std::string &s : args) line += (line.empty() ? "" : " ") + s;
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Invoking command: '%s'\n", line.c_str());
  }
  std::vector<char *> argv;
  // The array borrows the characters of args, so args must neither change nor go out of scope
  // before the call returns. The null added below ends the list.
  for (const std::string &s : args) argv.push_back(const_cast<char *>(s.c_str()));
  argv.push_back(nullptr);
  StreamMgr_flush_streams(streams_of(env));
  DrainOutput drain;
  zolv::os::SubprocessOpts so;
  so.flags = 2;
  return zolv::os::subprocess_popen(exe.c_str(), argv.data(), drain, so);
}

// Turns the text of the context file into the zero-terminated runs the library itself would give.
// A step line "0: 3 ~4" becomes 6 9 0, followed by two closing zeros. For liveness the loop number
// comes first. The caller frees the array with std::free; null means that memory ran out. A file
// without steps yields only the ending, which record_trace turns down.
int32_t *Ic3_read_pelkor_ctx_from_file(FILE *file, const Ic3_pelkor_opts *opts, bool reencoded)
{
  (void)reencoded;
  std::vector<std::vector<int32_t>> steps;
  long loop = 0;
  // Character by character, so a line of any length is read whole.
  long pending = -1;
  bool negated = false;
  bool loop_mark = false;
  bool line_done = false;
  // Ends the number being read, if there is one. Blanks with no number before them return early
  // and keep loop_mark and negated, which is why "p 2" still reads 2 as the loop.
  auto append = [&]() {
    if (pending < 0) return;
    if (loop_mark) {
      loop = pending;
      loop_mark = false;
      negated = false;
    }
    else {
      // A literal before any step label starts the first step.
      if (steps.empty()) steps.emplace_back();
      // AIGER literals: variable n is 2n and its negation 2n + 1, so 3 becomes 6 and ~4 becomes 9.
      const long lit = 2 * pending + (negated ? 1 : 0);
      steps.back().push_back(lit > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lit));
      negated = false;
    }
    pending = -1;
  };
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) {
      // A last line without its line feed still ends its number.
      append();
      break;
    }
    (void)line_done;
    if (c >= '0' && c <= '9') {
      const long d = c - '0';
      // Stops growing at INT32_MAX / 2, which is 1073741823. Doubled and with the negation bit
      // added this is exactly INT32_MAX, so an oversized number cannot wrap into a negative
      // literal.
      pending = pending < 0 ? d : (pending > (INT32_MAX / 2 - d) / 10 ? INT32_MAX / 2 : pending * 10 + d);
    }
    else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      append();
      // Negation and the loop mark do not carry over to the next line, so a lone ~ or p cannot
      // change the meaning of a later number.
      if (c == '\n') {
        negated = false;
        loop_mark = false;
      }
    }
    else if (c == '~') {
      // A number directly followed by ~ is finished first, so "3~4" reads as two literals.
      append();
      negated = true;
    }
    else if (c == ':') {
      // The digits before the colon were the step's label, not a literal: they are dropped and a
      // new step opens.
      steps.emplace_back();
      pending = -1;
    }
    else if (c == 'p') {
      loop_mark = true;
      pending = -1;
    }
  }
  // An upper bound: two places per step for a possible filler 1 and its closing zero, two for the
  // ending, one for the loop number, plus the literals themselves.
  size_t size = 2 * steps.size() + 2 + (opts->liveness ? 1 : 0);
  for (const auto &s : steps) size += s.size();
  int32_t *w = static_cast<int32_t *>(std::malloc(size * sizeof(int32_t)));
  if (w == nullptr) return nullptr;
  size_t k = 0;
  if (opts->liveness) w[k++] = static_cast<int32_t>(loop);
  for (const auto &s : steps) {
    for (int32_t l : s) w[k++] = l;
    // An empty step is the library's literal 1 (it fixes nothing): a bare 0
    // would end the witness here.
    if (s.empty()) w[k++] = 1;
    w[k++] = 0;
  }
  // The first of these zeros is the empty run that ends the witness; witness_length stops on it.
  w[k++] = 0;
  w[k++] = 0;
  return w;
}

// Dumps the model to a temporary file, runs the executable on it and reads the verdict from the
// exit status. The converter stays alive until the trace is built, because the literals of the
// witness can be mapped back only through it.
Trace_ptr Ic3_aiger_check_property_exe(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc)
{
  if (opts->portfolio) return Ic3_aiger_check_property_portfolio(env, prop, opts, enc);
  Conversion c(env, prop, enc);
  TempFile model(opts->aiger_binary ? ".aig" : ".aag");
  TempFile ctx(".ctx");
  if (model.path.empty() || ctx.path.empty())
    ErrorMgr_rpterr(errors_of(env), "Unable to create a temporary file for pelkor\n");
  {
    FilePtr f(std::fopen(model.path.c_str(), opts->aiger_binary ? "wb" : "w"));
    if (!f) ErrorMgr_rpterr(errors_of(env), "File %s cannot be opened for writing\n", model.path.c_str());
    const int ok = Smv2Aig_dump(c.conv, f.get(), opts->aiger_binary);
    // Released from the guard so that the result of fclose can be checked: the last buffered bytes
    // are written only there, and a full disk may show up no earlier. If the dump itself failed,
    // fclose is not reached and the guard closes the stream.
    if (!ok || std::fclose(f.release()) != 0)
      ErrorMgr_rpterr(errors_of(env), "File %s could not be written\n", model.path.c_str());
  }
  const int status = Ic3_call_pelkor_exe(env, model.path.c_str(), opts->gen_trace ? ctx.path.c_str() : nullptr, opts);
  if (status == 1) {
    // Set before the context file is read: an unreadable counterexample costs the trace and brings
    // a warning, but not the verdict.
    Prop_set_status(prop, Prop_False);
    if (!opts->gen_trace) return nullptr;
    FilePtr f(std::fopen(ctx.path.c_str(), "r"));
    // A context file that cannot be opened is treated like one without steps.
    int32_t *w = f ? Ic3_read_pelkor_ctx_from_file(f.get(), opts, false) : nullptr;
    bool made = false;
    if (w != nullptr) {
      made = record_trace(env, prop, w, witness_length(w, opts->liveness), opts, enc, c.conv, c.fsm);
      std::free(w);
    }
    if (!made) warn_no_counterexample(env);
    // record_trace has just stored the new trace's number in the property, and the manager's index
    // is one below it.
    return made ? TraceMgr_get_trace_at_index(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)),
                                              Prop_get_trace(prop) - 1)
                : nullptr;
  }
  if (status == 0 || status == 2) {
    set_verdict_from_status(env, prop, status);
    return nullptr;
  }
  // A crash, a signal or a failing program is no proof.
  ErrorMgr_rpterr(errors_of(env), "error %d while executing pelkor\n", status);
}

int Ic3_aiger_check_invar_properties_exe(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts,
                                         BddEnc_ptr enc)
{
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it))
    (void)Ic3_aiger_check_property_exe(env, PROP(NodeList_get_elem_at(props, it)), opts, enc);
  return 0;
}

// The kind of property is carried by opts, so the invariant loop serves here unchanged.
int Ic3_aiger_check_ltl_properties_exe(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts,
                                       BddEnc_ptr enc)
{
  return Ic3_aiger_check_invar_properties_exe(env, props, opts, enc);
}

int Ic3_check_properties_as_invar_exe(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts,
                                      BddEnc_ptr enc)
{
  // The lambda drops the returned trace to match the void callback type; the trace stays
  // registered with the property that was checked.
  return Ic3_check_properties_as_invar_by(env, props, opts, enc, [](TamrixEnv_ptr e, Prop_ptr p, Ic3_pelkor_opts *o,
                                                                    BddEnc_ptr b) {
    (void)Ic3_aiger_check_property_exe(e, p, o, b);
  });
}

// Sends the binary model through the child's input and takes progress and answer back over its
// other two pipes, so no temporary files are needed. The option and the executable are checked
// before the conversion, which can be costly.
Trace_ptr Ic3_aiger_check_property_portfolio(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts,
                                             BddEnc_ptr enc)
{
  ErrorMgr_ptr errors = errors_of(env);
  OptsHandler_ptr oh = opts_of(env);
  if (!OptsHandler_is_option_registered(oh, IC3_SAT_PORTFOLIO_OPTION))
    ErrorMgr_rpterr(errors, "pelkor portfolio executable not set\n");
  const char *v = OptsHandler_get_string_option_value(oh, IC3_SAT_PORTFOLIO_OPTION);
  if (v == nullptr) ErrorMgr_rpterr(errors, "pelkor portfolio executable not set\n");
  const std::string exe = v;
  if (exe.empty() || !is_exe_file(exe.c_str()))
    ErrorMgr_rpterr(errors, "pelkor portfolio executable '%s' not found\n", exe.c_str());
  Conversion c(env, prop, enc);
  std::string model;
  {
    char *buf = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&buf, &size);
    if (mem == nullptr) ErrorMgr_rpterr(errors, "Unable to write the model for the pelkor portfolio\n");
    const int ok = Smv2Aig_dump(c.conv, mem, true);
    // The buffer and its size are final only once the memory stream is closed, so both are read
    // after this line.
    std::fclose(mem);
    if (buf != nullptr) {
      // Copied by size, since a binary AIGER model may hold zero bytes that would cut a C string
      // short.
      model.assign(buf, size);
      std::free(buf);
    }
    if (!ok) ErrorMgr_rpterr(errors, "Unable to write the model for the pelkor portfolio\n");
  }
  std::vector<std::string> args{exe, "--belvane", "-c", opts->liveness ? "live" : "single"};
  std::vector<char *> argv;
  for (const std::string &s : args) argv.push_back(const_cast<char *>(s.c_str()));
  argv.push_back(nullptr);
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_flush_streams(streams);
  Ic3PortfolioAnswer answer;
  PortfolioTalk talk(model, StreamMgr_get_output_stream(streams), StreamMgr_get_error_stream(streams), &answer);
  zolv::os::SubprocessOpts so;
  so.flags = 7;
  const int res = zolv::os::subprocess_popen(exe.c_str(), argv.data(), talk, so);
  // Only a solution line followed by its code is an answer.
  if (res != 1 || !answer.solution) ErrorMgr_rpterr(errors, "error %d while executing pelkor\n", res == 1 ? -1 : res);
  if (answer.result == 1) {
    Prop_set_status(prop, Prop_False);
    if (!opts->gen_trace) return nullptr;
    // An answer of 1 may come with no witness at all; the property is still false and the user
    // gets a warning.
    const bool made = !answer.witness.empty() && record_trace(env, prop, answer.witness.data(), answer.witness.size(),
                                                              opts, enc, c.conv, c.fsm);
    if (!made) {
      warn_no_counterexample(env);
      return nullptr;
    }
    return TraceMgr_get_trace_at_index(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)), Prop_get_trace(prop) - 1);
  }
  set_verdict_from_status(env, prop, answer.result);
  return nullptr;
}

Ic3ParBoundMap *ic3_par_boundmap_create(void) { return new Ic3ParBoundMap(); }

// Tells whether the bound is news for that engine, so progress lines only go up. After 5, a 3 or
// another 5 is refused and a 7 is stored. An unknown engine counts as 0, and a stored 0 counts as
// unknown, so a first bound is accepted whatever its value.
bool ic3_par_boundmap_update(Ic3ParBoundMap *map, const char *engine, long bound)
{
  auto it = map->find(engine);
  const long r = it == map->end() ? 0 : it->second;
  if (r >= bound && r != 0) return false;
  (*map)[engine] = bound;
  return true;
}

void ic3_par_boundmap_destroy(Ic3ParBoundMap *map) { delete map; }

// False means that the stream ended, but line may then still hold an unterminated last piece.
// Callers must look at line before they take false for a clean end.
bool ic3_par_getline(FILE *file, std::string &line)
{
  line.clear();
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) return false;
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
}

// Reads the child's error stream line by line until a solution line, the end of the stream or
// something outside the protocol. Returns 1 for a solution, 0 when the child ended quietly without
// one and -1 when other text appeared. After a foreign line the rest is only passed on to err, and
// even a later solution line no longer counts.
int ic3_par_read_progress(FILE *child_err, FILE *out, FILE *err)
{
  std::unique_ptr<Ic3ParBoundMap, void (*)(Ic3ParBoundMap *)> bounds(ic3_par_boundmap_create(),
                                                                      ic3_par_boundmap_destroy);
  bool broken = false;
  std::string line;
  for (;;) {
    const bool whole = ic3_par_getline(child_err, line);
    if (!whole && line.empty()) return broken ? -1 : 0;
    // The engine's name starts at the third character, so ". bmc" names bmc. At least three
    // characters are needed for a name that is not empty, and a line cut off by the end of the
    // stream is not accepted.
    if (!broken && whole && line.size() >= 3 && line[0] == '.') {
      std::fprintf(out, "-- solution found by engine %s\n", line.c_str() + 2);
      std::fflush(out);
      return 1;
    }
    if (!broken && whole && line[0] == 'u') {
      const size_t k = line.size() > 1 && line[1] == '-' ? 2 : 1;
      char *end = nullptr;
      errno = 0;
      // A digit must follow the u or its minus sign, because strtol alone would also accept blanks
      // or a plus sign. In "u12 bmc" it yields 12 and leaves end before the name. If end stays
      // null, the line is treated as foreign text.
      const long b = k < line.size() && line[k] >= '0' && line[k] <= '9' ? std::strtol(line.c_str() + 1, &end, 10) : 0;
      if (end != nullptr && errno == 0 && b <= INT_MAX && b >= INT_MIN) {
        while (*end == ' ' || *end == '\t') ++end;
        if (ic3_par_boundmap_update(bounds.get(), end, b)) {
          std::fprintf(out, "-- engine %s reached bound %ld\n", end, b);
          std::fflush(out);
        }
        continue;
      }
    }
    // Not the protocol: most often the child's reasons for giving no
    // answer, so this line and all that follow are shown; the talk has
    // failed all the same.
    if (err != nullptr) {
      std::fprintf(err, "%s\n", line.c_str());
      std::fflush(err);
    }
    broken = true;
    // An unterminated line is the last there can be, so the loop ends without another read.
    if (!whole) return -1;
  }
}

// Works in a fixed order: send the model, follow the progress on the error stream, then read the
// code and witness from the output. Returns 1 only for a complete answer. The answer is reset
// first, so an early return never leaves results of an earlier run in it.
int pelkor_subprocess_communicate(int in_fd, int out_fd, int err_fd, const std::string &model, FILE *out, FILE *err,
                                  Ic3PortfolioAnswer *answer)
{
  answer->result = -1;
  answer->solution = false;
  answer->witness.clear();
  FilePtr out_s(out_fd >= 0 ? zolv::os::open_fd(out_fd, "rb") : nullptr);
  FilePtr err_s(err_fd >= 0 ? zolv::os::open_fd(err_fd, "rb") : nullptr);
  // Streams that were opened close their descriptors through FilePtr; only those that no stream
  // took over are closed by hand here, so none is closed twice.
  if (in_fd < 0 || !out_s || !err_s) {
    if (in_fd >= 0) zolv::os::close_fd(in_fd);
    if (!out_s && out_fd >= 0) zolv::os::close_fd(out_fd);
    if (!err_s && err_fd >= 0) zolv::os::close_fd(err_fd);
    return -1;
  }
  {
    // The whole model, then the end of the child's input.
    NoSigpipe guard;
    (void)portfolio::write_all(in_fd, model);
    zolv::os::close_fd(in_fd);
  }
  const int said = ic3_par_read_progress(err_s.get(), out, err);
  if (said != 1) return said;
  // No more protocol lines are read: a child writing on gets a closed pipe.
  err_s.reset();
  answer->solution = true;
  int code = 0;
  if (std::fscanf(out_s.get(), "%d", &code) != 1) return -1;
  // The code must stand alone on its line: "1\n" is accepted, while "1x" or a code cut off by the
  // end of the stream is not.
  if (std::fgetc(out_s.get()) != '\n') return -1;
  answer->result = code;
  if (code == 1) {
    // Starts at a value no witness number can have, so a leading 0, such as a loop number of 0, is
    // not mistaken for the second zero of the ending.
    int32_t prev = -1;
    int32_t n = 0;
    bool any = false;
    for (;;) {
      if (!read_witness_number(out_s.get(), &n)) {
        // Nothing after the code is a valid answer without a counterexample, and the result stays
        // 1. A witness that breaks off later is dropped as a whole and the result goes back to -1,
        // so half a trace is never used.
        if (!any) break;  // no witness at all
        answer->witness.clear();
        answer->result = -1;
        return -1;
      }
      any = true;
      answer->witness.push_back(n);
      // Both zeros are stored before the loop ends, which gives record_trace the pair it looks
      // for: 6 9 0 0 is kept with all four numbers.
      if (n == 0 && prev == 0) break;
      prev = n;
    }
  }
  // To its end, so the child never blocks on a full pipe.
  while (std::fgetc(out_s.get()) != EOF) {
  }
  return 1;
}
