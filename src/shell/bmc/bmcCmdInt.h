// Helpers the BMC command files share.
#ifndef QORVY_SHELL_BMC_BMCCMDINT_H
#define QORVY_SHELL_BMC_BMCCMDINT_H

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/PropDb.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace bmc_cmd {

inline StreamMgr_ptr streams(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
inline OptsHandler_ptr opts(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
inline PropDb_ptr db(TamrixEnv_ptr env) { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
inline FILE *errfile(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams(env)); }

// Prints the lines on the error stream; returns 1 (the result of a usage).
inline int usage(TamrixEnv_ptr env, std::initializer_list<const char *> lines)
{
  for (const char *line : lines) StreamMgr_print_error(streams(env), "%s", line);
  return 1;
}

// A C string the switch parser allocated, freed on every way out.
class CStr {
 public:
  CStr() = default;
  ~CStr() { std::free(d_s); }
  CStr(const CStr &) = delete;
  CStr &operator=(const CStr &) = delete;
  char **slot() { return &d_s; }
  char *get() const { return d_s; }
  void reset(char *s)
  {
    std::free(d_s);
    d_s = s;
  }

 private:
  char *d_s = nullptr;
};

// The properties of a type in checking order (PropDb_prepare_prop_list),
// released on every way out.
class PropList {
 public:
  PropList(TamrixEnv_ptr env, Prop_Type type) : d_list(PropDb_prepare_prop_list(db(env), type)) {}
  ~PropList() { NodeList_destroy(d_list); }
  PropList(const PropList &) = delete;
  PropList &operator=(const PropList &) = delete;
  // Runs f on each property until it returns nonzero; that value, or 0.
  template <class F>
  int run(F &&f)
  {
    for (ListIter_ptr it = NodeList_get_first_iter(d_list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      const int res = f(reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(d_list, it)));
      if (res != 0) return res;
    }
    return 0;
  }

 private:
  NodeList_ptr d_list;
};

}  // namespace bmc_cmd

#endif /* QORVY_SHELL_BMC_BMCCMDINT_H */
