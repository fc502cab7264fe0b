// Saves option input_file and puts it back on every path out: a reader
// names the file it reads while it reads, and errors unwind through it.
#ifndef QORVY_CORE_PARSER_INPUTFILEGUARD_H
#define QORVY_CORE_PARSER_INPUTFILEGUARD_H

#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"

class InputFileGuard {
 public:
  InputFileGuard(TamrixEnv_ptr env, const char *value)
      : d_opts(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)))
  {
    const char *old = get_input_file(d_opts);
    d_had = old != nullptr;
    if (d_had) d_saved = old;
    set_input_file(d_opts, value);
  }
  ~InputFileGuard()
  {
    if (d_had) set_input_file(d_opts, d_saved.c_str());
    else reset_input_file(d_opts);
  }
  InputFileGuard(const InputFileGuard &) = delete;
  InputFileGuard &operator=(const InputFileGuard &) = delete;

 private:
  OptsHandler_ptr d_opts;
  bool d_had = false;
  std::string d_saved;
};

#endif /* QORVY_CORE_PARSER_INPUTFILEGUARD_H */
