// The core package order of an environment (start-up, shutdown and the two
// halves of a reset), the banner, the library directory and the start-up
// files.
#include "core/cinit/cinit.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/bmc/bmc.h"
#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinitInt.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/dd/dd.h"
#include "core/enc/enc.h"
#include "core/fsm/fsm.h"
#include "core/hrc/hrc.h"
#include "core/ltl/ltl.h"
#include "core/mc/mc.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/propPkg.h"
#include "core/simulate/simulate.h"
#include "core/trace/trace.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/timers.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/wff/wff.h"

namespace {

// The handler is looked up at every call, so this works only between Opt_Pkg_init and
// Opt_Pkg_deinit; CInit_end reads its last option just before the latter.
OptsHandler_ptr env_opts(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

Logger_ptr env_logger(TamrixEnv_ptr env)
{
  return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
}

// A null string is undefined behaviour both for "%s" and for building a std::string, so the
// identity strings used below pass through here unless they are tested separately, as the addons
// are.
const char *text_or_empty(const char *s) { return s != nullptr ? s : ""; }

// Notices printed in the banner.
const char *const kToolNotice = "*** Copyright (c) 2026, the qorvy developers";
const char *const kKddVersion = "2.4.1";
const char *const kKddNotice = "*** KDD decision-diagram library, part of qorvy";
const char *const kRimSatWebsite = "<https://qorvy.dev/rimsat>";
const char *const kRimSatNotice1 = "*** RimSat SAT solver, part of qorvy";
const char *const kRimSatNotice2 = "*** Copyright (c) 2026, the qorvy developers";

// Shared body of the two public banner functions. with_library adds the block about the library
// named in the identity record; the KDD and RimSat blocks are printed either way.
void cinit_banner_print(FILE *file, bool with_library)
{
  const char *tool = text_or_empty(TamrixCore_get_tool_name());
  std::fprintf(file, "*** This is %s %s (compiled on %s)\n", tool,
               text_or_empty(TamrixCore_get_tool_version()),
               text_or_empty(TamrixCore_get_build_date()));
  const char *addons = TamrixCore_get_linked_addons();
  if (addons != nullptr && addons[0] != '\0')
    std::fprintf(file, "*** Enabled addons are: %s\n", addons);
  std::fprintf(file, "*** For more information on %s see <%s>\n", tool,
               text_or_empty(TamrixCore_get_website()));
  std::fprintf(file, "*** or email to <%s>.\n", text_or_empty(TamrixCore_get_email()));
  std::fprintf(file, "*** %s\n\n", text_or_empty(TamrixCore_get_bug_report_message()));
  std::fprintf(file, "%s\n\n", kToolNotice);

  if (with_library) {
    const char *lib = text_or_empty(TamrixCore_get_library_name());
    std::fprintf(file, "*** This version of %s is linked to %s %s.\n", tool, lib,
                 text_or_empty(TamrixCore_get_library_version()));
    std::fprintf(file, "*** For more information on %s see <%s>\n", lib,
                 text_or_empty(TamrixCore_get_library_website()));
    std::fprintf(file, "*** or email to <%s>.\n",
                 text_or_empty(TamrixCore_get_library_email()));
    std::fprintf(file, "%s\n\n", kToolNotice);
  }

  std::fprintf(file, "*** This version of %s is linked to the KDD library version %s\n",
               tool, kKddVersion);
  std::fprintf(file, "%s\n\n", kKddNotice);

  std::fprintf(file, "*** This version of %s is linked to the RimSat SAT solver. \n", tool);
  std::fprintf(file, "*** See %s\n", kRimSatWebsite);
  std::fprintf(file, "%s\n%s\n\n", kRimSatNotice1, kRimSatNotice2);
  // Every output stream, not only this file: the banner must come out
  // before anything printed through the stream manager later.
  std::fflush(nullptr);
}

// Returns false when stat fails, and then st holds no usable identity. stat follows symbolic
// links, so a link and its target give the same device and inode.
bool file_identity(const std::string &path, struct stat *st)
{
  return ::stat(path.c_str(), st) == 0;
}

// The result is dropped on purpose: an error escaping the handler is caught by the dispatcher and
// comes back as 1, so a bad start-up file does not stop the start-up.
void source_silently(TamrixEnv_ptr env, const std::string &file)
{
  // The name goes to the handler as one word, never re-split as a line:
  // blanks, ";", "#" or "!" in a path cannot break it or inject a command.
  const char *argv[] = {"source", "-s", file.c_str()};
  (void)Cmd_CommandExecuteArgv(env, 3, argv);
}

}  // namespace

/* Package order ----------------------------------------------------------- */

void CInit_init(TamrixEnv_ptr env)
{
  init_memory();
  // The setter only stores the pointer and closes nothing. Start-up begins with no history file;
  // one set later and still set at shutdown is closed by CInit_end.
  Cmd_set_history_file(nullptr);

  // The error manager caches the stream manager, the strings and the
  // option registry at its creation: those come first.
  Stream_init(env);
  Logger_init(env);
  init_string(env);
  // The registry reads the library directory for the default of open_path.
  Opt_set_library_dir_hook(CInit_TamrixObtainLibrary);
  Opt_Pkg_init(env);
  Error_init(env);

  cinit_preprocessors_init(env);

  node_pkg_init(env);
  set_pkg_init();
  WordNumber_init(env);
  // Creates the table that Cmd_CommandAdd inserts into, so a package that registers commands must
  // be initialised after this call.
  Cmd_Init(env);
  PropPkg_init(env);
  // The checkers the properties dispatch to (no state: the order is free).
  Mc_register_checkers();
  Ltl_register_checker();
  // What the compiler makes and destroys of the machines at its own init
  // and quit (only stored: the order of start-up is unchanged).
  Fsm_register_compile_hooks();
  Parser_Init(env);
  Hrc_init(env);
  wff_pkg_init(env);
  Compile_init(env);
  Dd_init(env);
  Enc_init_encodings(env);
  Fsm_init();
  Bmc_init_opt(env);
  TracePkg_init(env);
  Utils_pkg_init(env);
  Simulate_Pkg_init(env);
}

// Not the exact mirror of CInit_init. The model packages go first, while the command tables,
// options, strings, logger and streams are still there; the node package goes after the packages
// built on it, and the stream manager goes last.
void CInit_end(TamrixEnv_ptr env)
{
  Utils_pkg_quit(env);
  TracePkg_quit(env);
  PropPkg_quit(env);
  Bmc_Quit(env);
  Enc_quit_encodings(env);
  wff_pkg_quit(env);
  Parser_Quit(env);
  Compile_quit(env);
  Hrc_quit(env);
  Simulate_Pkg_quit(env);

  cinit_preprocessors_quit(env);

  Cmd_End(env);
  Dd_quit(env);
  WordNumber_quit(env);
  set_pkg_quit();
  node_pkg_quit(env);

  // Read now because the option handler is gone after Opt_Pkg_deinit, while the message itself
  // waits until the later packages have quit.
  const bool verbose = opt_verbose_level_gt(env_opts(env), 0);
  Error_quit(env);
  Opt_Pkg_deinit(env);
  quit_string(env);

  if (verbose) {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                          "\nSuccessful termination\n");
  }

  // The interpreter does not close this file itself. The pointer is cleared after fclose so that
  // Cmd_get_history_file cannot hand out a closed stream.
  FILE *history = Cmd_get_history_file();
  if (history != nullptr) {
    std::fclose(history);
    Cmd_set_history_file(nullptr);
  }

  Logger_quit(env);
  Stream_quit(env);
}

// First half of a reset: drops what depends on the model but leaves streams, logger, strings,
// options, error manager and command tables alone, so commands, aliases, history and option values
// survive. The environment has no node or DD package until CInit_reset_last has run.
void CInit_reset_first(TamrixEnv_ptr env)
{
  // One lookup is enough for the whole function, since the option package is not shut down by a
  // reset.
  OptsHandler_ptr opts = env_opts(env);
  TracePkg_quit(env);
  PropPkg_quit(env);
  Bmc_Quit(env);
  Simulate_Pkg_quit(env);
  Fsm_quit();
  Enc_quit_encodings(env);
  Compile_quit(env);
  wff_pkg_quit(env);
  Hrc_quit(env);
  Parser_Quit(env);
  // The test is strict: level 2 prints nothing, level 3 does. The text has no newline because
  // "Done" completes the line once the packages are gone.
  if (opt_verbose_level_gt(opts, 2))
    Logger_log(env_logger(env), "Clearing DD and node packages....");
  Dd_quit(env);
  WordNumber_quit(env);
  set_pkg_quit();
  node_pkg_quit(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(env_logger(env), "Done\n");
}

// Second half of a reset. It follows the relative order of CInit_init with one difference: the
// property package comes after the FSM package instead of before the parser. The checkers and
// compile hooks are not registered again here.
void CInit_reset_last(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = env_opts(env);
  Logger_ptr logger = env_logger(env);
  node_pkg_init(env);
  set_pkg_init();
  WordNumber_init(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "Restarting the compiler....\n");
  Parser_Init(env);
  Hrc_init(env);
  wff_pkg_init(env);
  Compile_init(env);
  if (opt_verbose_level_gt(opts, 2)) {
    Logger_log(logger, "Done\n");
    Logger_log(logger, "Restarting the DD manager....");
  }
  Dd_init(env);
  // Dd_init has just set up a new manager, which knows nothing of the reordering in force before
  // the reset. The option values did survive, so the setting is applied again from them, before
  // the encodings are created.
  if (opt_dynamic_reorder(opts)) {
    dd_autodyn_enable(DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR)), get_reorder_method(opts));
  }
  Enc_init_encodings(env);
  Fsm_init();
  PropPkg_init(env);
  TracePkg_init(env);
  Simulate_Pkg_init(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "Done\n");
}

/* Banner ------------------------------------------------------------------ */

void CInit_BannerPrint(FILE *file) { cinit_banner_print(file, false); }
void CInit_BannerPrintLibrary(FILE *file) { cinit_banner_print(file, true); }

/* Library directory and start-up files ------------------------------------ */

char *CInit_TamrixObtainLibrary(void)
{
  // The variable's name follows the tool's name: a tool called "abc" reads ABC_LIBRARY_PATH. The
  // cast to unsigned char is needed because toupper is undefined for negative values other than
  // EOF.
  std::string var;
  for (const char *c = text_or_empty(TamrixCore_get_tool_name()); *c != '\0'; ++c)
    var += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  var += "_LIBRARY_PATH";
  const char *value = std::getenv(var.c_str());
  // The default serves only when the variable is not set at all. The caller owns the returned
  // string and releases it with MMfree.
  return util_tilde_expand(value != nullptr ? value : CINIT_DEFAULT_LIBRARY_DIR);
}

// Runs up to three files, from the most general to the most local. With the name ".abcrc" these
// are <library>/master.abcrc, ~/.abcrc and .abcrc in the current directory. The return value is 0
// on every path, whatever the files did.
int CInit_TamrixrcSource(TamrixEnv_ptr env)
{
  // Without the source command there is nothing to run the files with.
  if (!Cmd_CommandDefined(env, "source")) return 0;

  const std::string rc = text_or_empty(TamrixCore_get_tool_rc_file_name());
  char *lib = CInit_TamrixObtainLibrary();
  source_silently(env, std::string(lib) + "/master" + rc);
  MMfree(lib);

  // The name with "~" is what the source command receives; the expanded form is used just for the
  // stat call and freed right after it.
  const std::string home_name = "~/" + rc;
  char *home_path = util_tilde_expand(home_name.c_str());
  struct stat home_st{}, local_st{};
  const bool home_exists = file_identity(home_path, &home_st);
  const bool local_exists = file_identity(rc, &local_st);
  MMfree(home_path);

  // Equal device and inode mean one file under two names, as when the tool is started in the home
  // directory; it must run once, not twice. The existence flags come first because the records
  // mean something only after a successful stat.
  if (home_exists && local_exists && home_st.st_dev == local_st.st_dev &&
      home_st.st_ino == local_st.st_ino) {
    source_silently(env, home_name);
  }
  else {
    // Home before local, so that a setting in the current directory is applied last and wins over
    // the same setting from the home file.
    if (home_exists) source_silently(env, home_name);
    if (local_exists) source_silently(env, rc);
  }
  return 0;
}
