// The process-wide identity record of the tool and the life cycle of an
// environment: init/quit pairs, shutdown and reset.
#include "core/cinit/TamrixCore.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinitBatch.h"
#include "core/cinit/cinit.h"
#include "core/cinit/cinitInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"
#include "core/opt/opt.h"
#include "core/compile/compile.h"
#include "core/utils/upward_hooks.h"

namespace {

// Keeps one lazily created record of names, versions, hooks and command-line options for the whole
// process, and starts, stops and restarts environments. Setters and getters reach the record
// through cinit_core_data, so the first access creates it. The init/quit pairs, in contrast, are
// stored in the environment they belong to, where shutdown and reset find them again. The core
// packages start before the pairs and end after them, so the pairs' functions can rely on the
// core.
TamrixCore *the_core = nullptr;

// Copies the new text before freeing the old one, so the text passed in may be the field's own
// current value.
void replace_text(char **field, const char *text)
{
  char *copy = util_strsav(text);
  MMfree(*field);
  *field = copy;
}

// The record owns these four strings as well as itself; cinit_core_data_free calls this for the
// entries of the option map.
void free_line_option(CommandLineOption *opt)
{
  MMfree(opt->name);
  MMfree(opt->usage);
  MMfree(opt->parameter);
  MMfree(opt->env_option);
  delete opt;
}

// A view of the pairs kept in an environment; the array still belongs to the environment, so users
// of this struct must not free it.
struct StoredPairs {
  TamrixCoreInitQuitPair *pairs;
  int count;
};

StoredPairs stored_pairs(TamrixEnv_ptr env)
{
  StoredPairs sp{static_cast<TamrixCoreInitQuitPair *>(
                     TamrixEnv_get_value(env, CINIT_INIT_FUNS_KEY)),
                 0};
  // The count is stored as an integer inside a pointer value and is read only if there is an
  // array. Without one it stays 0, and the loops over the pairs do nothing.
  if (sp.pairs != nullptr) {
    sp.count = static_cast<int>(reinterpret_cast<intptr_t>(
        TamrixEnv_get_value(env, CINIT_INIT_FUNS_NUM_KEY)));
  }
  return sp;
}

// Runs backwards so that a package quits before the ones started ahead of it: pairs 0, 1, 2 quit
// as 2, 1, 0. A null quit function is skipped.
void run_quit_pairs(TamrixEnv_ptr env)
{
  StoredPairs sp = stored_pairs(env);
  for (int i = sp.count - 1; i >= 0; --i) {
    if (sp.pairs[i].quit != nullptr) sp.pairs[i].quit(env);
  }
}

// Used at first start and again by reset, so an init function must be able to run again after its
// quit function.
void run_init_pairs(TamrixEnv_ptr env)
{
  StoredPairs sp = stored_pairs(env);
  for (int i = 0; i < sp.count; ++i) {
    if (sp.pairs[i].init != nullptr) sp.pairs[i].init(env);
  }
}

}  // namespace

// Creates the record on first use. The identity texts are not filled in here; that takes
// TamrixCore_init_data or the setters.
TamrixCore *cinit_core_data(void)
{
  if (the_core == nullptr) {
    the_core = new TamrixCore{};
    the_core->line_options = new std::map<string_ptr, CommandLineOption *>();
    the_core->string_mgr = UStringMgr_create();
    // The packages below read parts of the record through these.
    ErrorMgr_set_bug_report_hook(TamrixCore_get_bug_report_message);
    Opt_set_library_dir_hook(CInit_TamrixObtainLibrary);
    Utils_set_tool_name_hook(TamrixCore_get_tool_name);
    Compile_set_core_reset_hook(TamrixCore_reset);
  }
  return the_core;
}

// Does nothing if there is no record. The pointer is cleared at the end, so a later getter or
// setter creates a new, unfilled record instead of touching freed memory.
void cinit_core_data_free(void)
{
  if (the_core == nullptr) return;
  for (auto &entry : *the_core->line_options) free_line_option(entry.second);
  delete the_core->line_options;
  // Lists the fields that replace_text fills with owned copies; a new text field needs an entry
  // here or its copy leaks.
  char **texts[] = {
      &the_core->tool_name,       &the_core->tool_rc_file_name,
      &the_core->tool_version,    &the_core->build_date,
      &the_core->prompt_string,   &the_core->email,
      &the_core->website,         &the_core->bug_report_message,
      &the_core->linked_addons,   &the_core->library_name,
      &the_core->library_version, &the_core->library_build_date,
      &the_core->library_email,   &the_core->library_website,
      &the_core->library_bug_report_message};
  for (char **t : texts) MMfree(*t);
  UStringMgr_destroy(the_core->string_mgr);
  delete the_core;
  the_core = nullptr;
}

/* Identity ---------------------------------------------------------------- */

// The framework's own identity; the tool replaces the tool fields.
static const char *const kLibraryName = "Tamrix";
static const char *const kLibraryVersion = "2.5.trunk";
static const char *const kLibraryBuildDate = "Wed Dec 10 20:28:14 2014";
static const char *const kLibraryWebsite = "https://tamrix.qorvy.dev";
static const char *const kLibraryEmail = "tamrix-users@qorvy.dev";
static const char *const kLibraryBugReport =
    "Please report bugs to <tamrix-users@qorvy.dev>";

// Fills the tool fields with the framework's own values as defaults, so a tool must call its
// setters after this; calling it again overwrites them.
void TamrixCore_init_data(void)
{
  TamrixCore *core = cinit_core_data();
  TamrixCore_set_tool_name(kLibraryName);
  TamrixCore_set_tool_version(kLibraryVersion);
  TamrixCore_set_build_date(kLibraryBuildDate);
  TamrixCore_set_prompt_string("Tamrix > ");
  TamrixCore_set_email(kLibraryEmail);
  TamrixCore_set_website(kLibraryWebsite);
  TamrixCore_set_bug_report_message(kLibraryBugReport);
  TamrixCore_set_linked_addons("tridex");
  // The library fields have no public setter and are written directly, so they keep the
  // framework's identity when a tool renames itself.
  replace_text(&core->library_name, kLibraryName);
  replace_text(&core->library_version, kLibraryVersion);
  replace_text(&core->library_build_date, kLibraryBuildDate);
  replace_text(&core->library_email, kLibraryEmail);
  replace_text(&core->library_website, kLibraryWebsite);
  replace_text(&core->library_bug_report_message, kLibraryBugReport);
  core->print_banner = CInit_BannerPrint;
  core->batch = cinitBatchMain;
}

// Also derives the start-up file name: a dot, the name in lower case, then "rc". "Tamrix" gives
// ".tamrixrc", and an empty name gives ".rc".
void TamrixCore_set_tool_name(const char *name)
{
  TamrixCore *core = cinit_core_data();
  replace_text(&core->tool_name, name);
  std::string rc = ".";
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold.
  for (const char *c = name; c != nullptr && *c != '\0'; ++c)
    rc += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  rc += "rc";
  replace_text(&core->tool_rc_file_name, rc.c_str());
}

// Setters made by this macro change one field only; the tool name is written out above because it
// also updates the file name.
#define CINIT_SETTER(fun, field) \
  void fun(const char *text) { replace_text(&cinit_core_data()->field, text); }
CINIT_SETTER(TamrixCore_set_tool_version, tool_version)
CINIT_SETTER(TamrixCore_set_build_date, build_date)
CINIT_SETTER(TamrixCore_set_prompt_string, prompt_string)
CINIT_SETTER(TamrixCore_set_email, email)
CINIT_SETTER(TamrixCore_set_website, website)
CINIT_SETTER(TamrixCore_set_bug_report_message, bug_report_message)
CINIT_SETTER(TamrixCore_set_linked_addons, linked_addons)
#undef CINIT_SETTER

void TamrixCore_set_banner_print_fun(FP_V_F fun) { cinit_core_data()->print_banner = fun; }
void TamrixCore_set_batch_fun(FP_V_E fun) { cinit_core_data()->batch = fun; }

// The returned pointer is the stored one, so it becomes invalid when that field is set again or
// the record is freed.
#define CINIT_GETTER(fun, field) \
  const char *fun(void) { return cinit_core_data()->field; }
CINIT_GETTER(TamrixCore_get_tool_name, tool_name)
CINIT_GETTER(TamrixCore_get_tool_rc_file_name, tool_rc_file_name)
CINIT_GETTER(TamrixCore_get_tool_version, tool_version)
CINIT_GETTER(TamrixCore_get_build_date, build_date)
CINIT_GETTER(TamrixCore_get_prompt_string, prompt_string)
CINIT_GETTER(TamrixCore_get_email, email)
CINIT_GETTER(TamrixCore_get_website, website)
CINIT_GETTER(TamrixCore_get_bug_report_message, bug_report_message)
CINIT_GETTER(TamrixCore_get_linked_addons, linked_addons)
CINIT_GETTER(TamrixCore_get_library_name, library_name)
CINIT_GETTER(TamrixCore_get_library_version, library_version)
CINIT_GETTER(TamrixCore_get_library_build_date, library_build_date)
CINIT_GETTER(TamrixCore_get_library_email, library_email)
CINIT_GETTER(TamrixCore_get_library_website, library_website)
CINIT_GETTER(TamrixCore_get_library_bug_report_message, library_bug_report_message)
#undef CINIT_GETTER

FP_V_F TamrixCore_get_banner_print_fun(void) { return cinit_core_data()->print_banner; }
FP_V_E TamrixCore_get_batch_fun(void) { return cinit_core_data()->batch; }

/* Life cycle -------------------------------------------------------------- */

void TamrixCore_init(TamrixEnv_ptr env, const TamrixCoreInitQuitPair *pairs,
                     int count)
{
  // With a count of zero or less neither key is set, and quit and reset later find no pairs to
  // run.
  if (count > 0) {
    TamrixCoreInitQuitPair *copy = ALLOC(TamrixCoreInitQuitPair, count);
    for (int i = 0; i < count; ++i) copy[i] = pairs[i];
    // Stored before run_init_pairs, which reads the pairs from the environment and not from the
    // arguments. The caller's array is not needed after this call.
    TamrixEnv_set_value(env, CINIT_INIT_FUNS_KEY, copy);
    TamrixEnv_set_value(env, CINIT_INIT_FUNS_NUM_KEY,
                        reinterpret_cast<void *>(static_cast<intptr_t>(count)));
    CInit_init(env);
    run_init_pairs(env);
  }
  else {
    CInit_init(env);
  }
}

// Frees the process-wide record too; to go on using the identity afterwards, call the extended
// form with keep_data true.
void TamrixCore_quit(TamrixEnv_ptr env) { TamrixCore_quit_extended(env, false); }

void TamrixCore_quit_extended(TamrixEnv_ptr env, bool keep_data)
{
  // The quit functions run first, while the core packages still exist and the array is still
  // registered.
  run_quit_pairs(env);
  // The array is taken out of the environment before it is freed, so no stale pointer stays under
  // the key.
  void *pairs = TamrixEnv_remove_value(env, CINIT_INIT_FUNS_KEY);
  TamrixEnv_remove_value(env, CINIT_INIT_FUNS_NUM_KEY);
  MMfree(pairs);

  CInit_end(env);

  if (!keep_data) cinit_core_data_free();
}

void TamrixCore_reset(TamrixEnv_ptr env)
{
  // Both objects are fetched once and used again after the restart, so the two reset steps must
  // leave them in place.
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));

  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(logger, "Shutting down the system...\n");
    Logger_inc_indent_size(logger);
  }
  // The pairs stay registered, unlike in quit, so the same list is shut down here and started
  // again after CInit_reset_last.
  run_quit_pairs(env);
  CInit_reset_first(env);
  if (opt_verbose_level_gt(opts, 1))
    Logger_log(logger, "Shutdown completed, rebooting the system...\n");
  CInit_reset_last(env);
  run_init_pairs(env);
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(logger, "The system is now up and ready\n");
    Logger_dec_indent_size(logger);
  }
}
