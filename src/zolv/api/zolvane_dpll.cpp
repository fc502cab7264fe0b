// A caller's SAT engine behind the engine hook (the adapter translates
// every operation to the caller's record of C functions), the callback
// entry points through which the engine reaches the theory checks, and the
// process and stream helpers.
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/dpll/externaldpll.h"
#include "zolv/utils/os.h"

using namespace zolv;
using namespace zolv::api;

namespace zolv {

// What the callback handle points to: the sink and the buffer of the
// answers, reused by every callback.
struct DpllCallbackRecord {
  // Null until set_callback_sink runs; until then the callback entry points answer -1.
  dpll::DpllCallbackEvents* sink = nullptr;
  // The lists given to the engine point in here, so a list is valid only until the next callback
  // that fills the buffer.
  std::vector<int> buffer;
};

// Lists cross to the engine as arrays ended by 0, and a nonzero status from it becomes an
// exception. The engine record is borrowed: it must outlive the adapter.
class CExternalDpllAdapter : public dpll::ExternalDpllInterface {
 public:
  explicit CExternalDpllAdapter(zolv_ext_dpll_interface* engine) : d_engine(engine) {}

  // The terminator is added to the vector passed in, so that vector is changed. An empty clause
  // reaches the engine as a lone 0.
  void add_clause(std::vector<int>& literals, bool a, bool b) override
  {
    if (literals.empty() || literals.back() != 0) literals.push_back(0);
    if (d_engine->add_clause(d_engine, literals.data(), a, b) != 0)
      throw Exception("error reported by the external SAT solver on add_clause");
  }
  // Returns 1 for satisfiable and 0 for unsatisfiable; an engine answer of -1 throws. After 0, the
  // engine's list is copied up to its terminator, so -3 5 0 gives a conflict of -3 and 5, and a
  // null list leaves it empty.
  int solve(std::vector<int>& assumptions, std::vector<int>& conflict) override
  {
    if (assumptions.empty() || assumptions.back() != 0) assumptions.push_back(0);
    int* out = nullptr;
    int answer = d_engine->solve(d_engine, assumptions.data(), &out);
    // Cleared before the answer is looked at, so no conflict of an earlier call survives, even
    // when this one throws.
    conflict.clear();
    if (answer == -1) throw Exception("external SAT solver returned unknown");
    if (answer == 1) return 1;
    if (answer == 0 && out)
      for (const int* p = out; *p != 0; ++p) conflict.push_back(*p);
    return 0;
  }
  int model_value(int var) override
  {
    int v = d_engine->model_value(d_engine, var);
    // The engine's 0 turns into -1 and its 1 stays 1; other answers become 0, which stands for no
    // value.
    return v == 0 ? -1 : v == 1 ? 1 : 0;
  }
  void set_decision_var(int var, bool yes) override
  {
    check(d_engine->set_decision_var(d_engine, var, yes), "set_decision_var");
  }
  void set_frozen(int var, bool yes) override { check(d_engine->set_frozen(d_engine, var, yes), "set_frozen"); }
  // The answer is the variable itself and not a status, so it does not go through check.
  int new_var(bool a, bool b) override { return d_engine->new_var(d_engine, a, b); }
  void enqueue_assignment(int literal) override
  {
    check(d_engine->enqueue_assignment(d_engine, literal), "enqueue_assignment");
  }
  void remove_clauses_containing(int var) override
  {
    check(d_engine->remove_clauses_containing(d_engine, var), "remove_clauses_containing");
  }
  void reset_interface() override { check(d_engine->reset(d_engine), "reset"); }
  void set_callback_sink(dpll::DpllCallbackEvents* sink) override
  {
    // Stored before the engine hears of the handle, so an engine that calls back at once finds the
    // sink. The handle is the address of a member, which ties its life to that of the adapter.
    d_record.sink = sink;
    check(d_engine->set_callback(d_engine, zolv_dpll_callback{&d_record}), "set_callback");
  }

 private:
  static void check(int answer, const char* what)
  {
    if (answer != 0) throw Exception(std::string("error reported by the external SAT solver on ") + what);
  }

  zolv_ext_dpll_interface* d_engine;
  DpllCallbackRecord d_record;
};

}  // namespace zolv

namespace {

DpllCallbackRecord* cb_rec(zolv_dpll_callback cb) { return static_cast<DpllCallbackRecord*>(cb.repr); }

// Both checks: the hook answers 0 conflict, 1 more work, 2 consistent.
int check_callback(zolv_dpll_callback cb, int* status, int** out, bool final_check)
{
  DpllCallbackRecord* r = cb_rec(cb);
  // The outputs are required here, as both are written on success.
  if (!r || !r->sink || !status || !out) return -1;
  try {
    r->buffer.clear();
    // The hook's 0 is reported as status 0, its 2 as 1 and other answers as -1. The outputs are
    // written after the hook returns, so a throw leaves them untouched.
    int a = final_check ? r->sink->model_found(r->buffer) : r->sink->no_conflict_ater_bcp(r->buffer);
    // The hook's lists may end with 0 already.
    if (!r->buffer.empty() && r->buffer.back() == 0) r->buffer.pop_back();
    // Exactly one terminator results: 4 -7 0 and 4 -7 both end up as 4 -7 0. The data pointer is
    // taken after this push, which may move the storage.
    r->buffer.push_back(0);
    *status = a == 0 ? 0 : a == 2 ? 1 : -1;
    *out = r->buffer.data();
    return 0;
  } catch (...) {
    // The engine calling in may be plain C, which an exception must not pass through.
    return -1;
  }
}

// The caller's communication function behind the helper's interface.
class CSubprocessCommunicateFunc : public os::SubprocessCommunicateFunc {
 public:
  CSubprocessCommunicateFunc(zolv_subprocess_communicate f, void* user) : d_func(f), d_user(user) {}
  // The ends the caller left open are closed before the helper waits for
  // the child: a child reading its input to the end would otherwise never
  // finish. An end the caller closed may carry a new file of the caller's
  // by now, so only a descriptor still on the same pipe is closed.
  int operator()(int in_fd, int out_fd, int err_fd) override
  {
    int fds[3] = {in_fd, out_fd, err_fd};
    struct stat before[3];
    bool open[3];
    // Notes the device and inode of each end before the caller's function runs. An end that is
    // negative or cannot be examined is left alone later.
    for (int k = 0; k < 3; ++k) open[k] = fds[k] >= 0 && ::fstat(fds[k], &before[k]) == 0;
    int r = 0;
    try {
      // Without a function there is nothing to exchange: the result is 0 and the ends are closed
      // straight away.
      r = d_func ? d_func(in_fd, out_fd, err_fd, d_user) : 0;
    } catch (...) {
      // A throw closes the ends as well, otherwise the child could wait for its input forever.
      close_ours(fds, before, open);
      throw;
    }
    close_ours(fds, before, open);
    return r;
  }

 private:
  // The number alone does not identify a file. If the caller closed descriptor 5 and then opened a
  // file that got number 5, device and inode differ from those noted and it stays open.
  static void close_ours(const int* fds, const struct stat* before, const bool* open)
  {
    for (int k = 0; k < 3; ++k) {
      struct stat now;
      if (open[k] && ::fstat(fds[k], &now) == 0 && now.st_dev == before[k].st_dev && now.st_ino == before[k].st_ino)
        ::close(fds[k]);
    }
  }

  zolv_subprocess_communicate d_func;
  void* d_user;
};

}  // namespace

extern "C" {

int zolv_set_external_dpll_engine(zolv_env e, zolv_ext_dpll_interface* engine)
{
  return guarded(e, -1, [=] {
    zolv_env_record* r = rec(e);
    need_idle(r);
    if (!engine) throw Exception("null external SAT solver");
    // The adapter calls these pointers without testing them, so a gap is refused here, before
    // anything in the environment changes.
    for (auto* f : {(void*)engine->new_var, (void*)engine->set_decision_var, (void*)engine->set_frozen,
                    (void*)engine->add_clause, (void*)engine->solve, (void*)engine->model_value,
                    (void*)engine->enqueue_assignment, (void*)engine->remove_clauses_containing,
                    (void*)engine->reset, (void*)engine->set_callback})
      if (!f) throw Exception("null function in the external SAT solver");
    auto adapter = std::make_unique<CExternalDpllAdapter>(engine);
    changed(r);
    r->env->set_external_solver(adapter.get());
    // The environment holds a plain pointer, and the ownership goes to this list. Moving the
    // unique_ptr does not move the adapter, so that pointer and the callback handle inside it stay
    // good. Engines set earlier remain in the list.
    r->share->engines.push_back(std::move(adapter));
    return 0;
  });
}

int zolv_dpll_callback_notify_assignment(zolv_dpll_callback cb, int literal)
{
  DpllCallbackRecord* r = cb_rec(cb);
  if (!r || !r->sink) return -1;
  return quiet(-1, [=] {
    r->sink->inform_hook_of_assignment(literal);
    return 0;
  });
}

int zolv_dpll_callback_notify_new_level(zolv_dpll_callback cb)
{
  DpllCallbackRecord* r = cb_rec(cb);
  if (!r || !r->sink) return -1;
  return quiet(-1, [=] {
    r->sink->inform_hook_of_new_level();
    return 0;
  });
}

int zolv_dpll_callback_notify_backtrack(zolv_dpll_callback cb, int level)
{
  DpllCallbackRecord* r = cb_rec(cb);
  // A level below zero is refused before it reaches the sink; level 0 is allowed.
  if (!r || !r->sink || level < 0) return -1;
  return quiet(-1, [=] {
    r->sink->inform_hook_of_backtrack(level);
    return 0;
  });
}

// The reason shares the buffer with the two check callbacks, so asking for one overwrites a list
// they gave out. An engine that still needs that list copies it first.
int zolv_dpll_callback_ask_theory_reason(zolv_dpll_callback cb, int literal, int** out)
{
  DpllCallbackRecord* r = cb_rec(cb);
  if (!r || !r->sink || !out) return -1;
  return quiet(-1, [=] {
    r->buffer.clear();
    r->sink->ask_hook_for_theory_reason(literal, r->buffer);
    if (!r->buffer.empty() && r->buffer.back() == 0) r->buffer.pop_back();
    r->buffer.push_back(0);
    *out = r->buffer.data();
    return 0;
  });
}

int zolv_dpll_callback_no_conflict_after_bcp(zolv_dpll_callback cb, int* status, int** out)
{
  return check_callback(cb, status, out, false);
}

int zolv_dpll_callback_model_found(zolv_dpll_callback cb, int* status, int** out)
{
  return check_callback(cb, status, out, true);
}

int zolv_subprocess_popen(const char* path, char** argv, zolv_subprocess_communicate func, void* user_data,
                          zolv_subprocess_options opts)
{
  if (!path || !argv || !argv[0]) return -1;
  return quiet(-1, [&] {
    // The wrapper is used even when func is null, because it also closes the parent's pipe ends.
    CSubprocessCommunicateFunc comm(func, user_data);
    os::SubprocessOpts o;
    o.flags = opts.flags;
    o.env = opts.env;
    return os::subprocess_popen(path, argv, comm, o);
  });
}

// A null mode or stream is answered here and does not reach the helper.
FILE* zolv_open_fd(int fd, const char* mode) { return mode ? os::open_fd(fd, mode) : nullptr; }

int zolv_get_fd(FILE* f) { return f ? os::get_fd(f) : -1; }

int zolv_close_fd(int fd) { return os::close_fd(fd); }

}  // extern "C"
