// The preprocessor registry of an environment: the known names, the program
// each stands for and the command line that runs it, with the user's own
// executables from options pp_cpp_path and pp_m4_path.
#include "core/parser/ppRegistry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

// Keeps a small table of preprocessors in the environment, from cinit_preprocessors_init until
// cinit_preprocessors_quit takes it out and frees it. Lookups by name first ask user_preprocessor
// for a path from the options and fall back to the table only when no path is set. Strings that
// come from the table belong to it and are gone after the quit.
#define CINIT_PREPROCESSORS_KEY "preprocessors_list"

namespace {

// One preprocessor of the registry.
typedef struct CInitPreprocessor_TAG {
  char *name;
  char *executable;
  char *call;
} CInitPreprocessor;

CInitPreprocessor *registry(TamrixEnv_ptr env)
{
  return static_cast<CInitPreprocessor *>(TamrixEnv_get_value(env, CINIT_PREPROCESSORS_KEY));
}

const CInitPreprocessor *find_record(TamrixEnv_ptr env, const char *name)
{
  CInitPreprocessor *list = registry(env);
  if (list == nullptr || name == nullptr) return nullptr;
  // The table carries no length: a record with a null name ends it, so the loops test name before
  // they use a record.
  for (CInitPreprocessor *p = list; p->name != nullptr; ++p) {
    if (std::strcmp(p->name, name) == 0) return p;
  }
  return nullptr;
}

bool starts_with(const char *text, const char *prefix)
{
  // Only the prefix is compared, so a name such as cpp-2 also takes the path meant for cpp, while
  // find_record wants the exact name.
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_set(const char *value) { return value != nullptr && value[0] != '\0'; }

// A configured path that names no file ends the operation.
const char *checked_path(TamrixEnv_ptr env, const char *path)
{
  if (!Utils_file_exists(path)) {
    ErrorMgr_error_set_preprocessor(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                    path, false);
    return nullptr;  // not reached: the call above does not return
  }
  return path;
}

}  // namespace

void cinit_preprocessors_init(TamrixEnv_ptr env)
{
  // Option pp_list checks its names against this registry.
  Opt_set_preprocessor_file_hook(get_preprocessor_filename);
  std::string cpp_exe = "cc";
  std::string cpp_call = "cc -E -x c";
  const char *cpp = std::getenv("CPP");
  if (cpp != nullptr) {
    cpp_call = cpp;
    // The program is the text before the first blank: CPP set to "gcc -E" gives executable gcc and
    // call gcc -E. With no blank, find returns npos and substr takes the whole text.
    cpp_exe = cpp_call.substr(0, cpp_call.find(' '));
  }
  // Two records plus the closing one; a further preprocessor needs a larger count here and a place
  // before the null record.
  CInitPreprocessor *list = ALLOC(CInitPreprocessor, 3);
  // Each field gets its own copy, since the quit frees the three separately.
  list[0] = {util_strsav("cpp"), util_strsav(cpp_exe.c_str()), util_strsav(cpp_call.c_str())};
  list[1] = {util_strsav("m4"), util_strsav("m4"), util_strsav("m4")};
  list[2] = {nullptr, nullptr, nullptr};
  TamrixEnv_set_value(env, CINIT_PREPROCESSORS_KEY, list);
}

void cinit_preprocessors_quit(TamrixEnv_ptr env)
{
  // The value leaves the environment first, so that env no longer points at the records while they
  // are freed.
  CInitPreprocessor *list =
      static_cast<CInitPreprocessor *>(TamrixEnv_remove_value(env, CINIT_PREPROCESSORS_KEY));
  if (list == nullptr) return;
  for (CInitPreprocessor *p = list; p->name != nullptr; ++p) {
    MMfree(p->name);
    MMfree(p->executable);
    MMfree(p->call);
  }
  MMfree(list);
}

int get_preprocessors_num(TamrixEnv_ptr env)
{
  int n = 0;
  CInitPreprocessor *list = registry(env);
  if (list != nullptr) {
    while (list[n].name != nullptr) ++n;
  }
  return n;
}

char *get_preprocessor_names(TamrixEnv_ptr env)
{
  std::string names;
  CInitPreprocessor *list = registry(env);
  for (CInitPreprocessor *p = list; p != nullptr && p->name != nullptr; ++p) {
    names += p->name;
    names += ' ';
  }
  // With the two records built above the text is "cpp m4 ", with the trailing blank.
  return util_strsav(names.c_str());
}

const char *user_preprocessor(TamrixEnv_ptr env, const char *name)
{
  if (name == nullptr) return nullptr;
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (starts_with(name, "cpp")) {
    const char *path = get_pp_cpp_path(opts);
    // An option that is null or empty counts as unset and leaves the choice to the table.
    if (is_set(path)) return checked_path(env, path);
  }
  if (starts_with(name, "m4")) {
    const char *path = get_pp_m4_path(opts);
    if (is_set(path)) return checked_path(env, path);
  }
  return nullptr;
}

const char *get_preprocessor_filename(TamrixEnv_ptr env, const char *name)
{
  const char *user = user_preprocessor(env, name);
  // The answer here is the configured path passed through Utils_StripPath; get_preprocessor_call
  // returns the same path whole.
  if (user != nullptr) return Utils_StripPath(user);
  const CInitPreprocessor *p = find_record(env, name);
  return p != nullptr ? p->executable : nullptr;
}

const char *get_preprocessor_call(TamrixEnv_ptr env, const char *name)
{
  const char *user = user_preprocessor(env, name);
  if (user != nullptr) return user;
  const CInitPreprocessor *p = find_record(env, name);
  return p != nullptr ? p->call : nullptr;
}
