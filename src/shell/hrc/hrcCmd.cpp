// The hierarchy dump command: switches, build-state checks, the destination
// and the format, then the dump of the hierarchy package.
#include "shell/hrc/hrcCmd.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/hrc/hrc.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

// Offers the dump of the module hierarchy as two shell commands that end in the same call,
// Hrc_dump_model. Both read their switches, ask hierarchy_available whether there is something to
// dump, and open the destination through UtilsCmdOutput, whose stream they release to the dump.
// hrc_dump_model takes the format from the user, while hrc_write_model fixes it to SMV and prints
// a deprecation warning. Hrc_init_cmd and Hrc_quit_cmd add and remove the pair.
StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

int UsageHrcDumpModel(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_error(streams, "usage: hrc_dump_model [-h]  -f format [-o filename] [-d][-i]\n");
  StreamMgr_print_error(streams, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(streams, "  -f format\tDumps in the given format (debug, smv or xml)\n");
  StreamMgr_print_error(streams, "  -o filename\tDumps output to \"filename\"\n");
  StreamMgr_print_error(streams,
                        "  -d \t\tRenames every module name appending the suffix \"_hrc\"\n");
  StreamMgr_print_error(streams, "  -i Disable indentation.\n");
  return 1;
}

// The messages of a hierarchy that cannot be dumped, on the output stream.
bool hierarchy_available(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = streams_of(env);
  // Two separate conditions: the global compile state says whether flattening built the hierarchy,
  // and the environment says whether the structure is still there. Both must hold before
  // Hrc_dump_model is called.
  if (!cmp_struct_get_hrc_built(cmps)) {
    StreamMgr_print_output(streams, "The HRC structure was not built, use command flatten_hierarchy\n");
    return false;
  }
  if (!TamrixEnv_has_value(env, ENV_HRC_HIERARCHY)) {
    StreamMgr_print_output(streams, "The HRC structure is not available, cannot dump the model\n");
    return false;
  }
  return true;
}

int UsageHrcWriteModel(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_error(streams, "usage: hrc_write_model [-h] [-o filename] [-d]\n");
  StreamMgr_print_error(streams, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(streams, "  -o filename\tWrites output to \"filename\"\n");
  StreamMgr_print_error(streams, "  -d Renames every module name appending the suffix \"_hrc\"\n");
  return 1;
}

}  // namespace

// Has no switch for the format or the indentation: the dump gets the SMV format and an indent
// argument of true, as "hrc_dump_model -f smv" without -i would give.
int CommandHrcWriteModel(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  std::string file_name;
  bool have_file = false, rename = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:d")) != -1) {
    switch (c) {
      case 'h': return UsageHrcWriteModel(env);
      case 'o':
        file_name = util_optarg;
        have_file = true;
        break;
      case 'd': rename = true; break;
      default: break;  // reported by util_getopt, otherwise ignored
    }
  }
  // Comes after the loop, so -h returns without the warning, whereas a stray argument or an
  // unbuilt hierarchy still shows it first.
  StreamMgr_print_error(streams, "Warning: %s has been deprecated in favor of %s\n", argv[0], "hrc_dump_model -f smv");
  if (util_optind != argc) return UsageHrcWriteModel(env);
  if (!hierarchy_available(env)) return 1;
  UtilsCmdOutput out(env, have_file ? file_name.c_str() : nullptr);
  if (out.open() != 0) return 1;
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  const bool verbose = opt_verbose_level_gt(opts, 0);
  // The name is null-checked through have_file; with no -o the message says "stdout", matching the
  // null name given to UtilsCmdOutput.
  if (verbose) Logger_log(logger, "Writing hrc model into file \"%s\"..", have_file ? file_name.c_str() : "stdout");
  int result = 1;
  const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    // The dump closes a file it is given.
    result = Hrc_dump_model(env, HRC_DUMP_FORMAT_SMV, out.release(), rename, true) ? 1 : 0;
    // Inside the protected block, so an error raised by the dump skips this line and the log does
    // not claim the end of a dump that broke off. A failure reported through the return value
    // still reaches it.
    if (verbose) Logger_log(logger, ".. done.\n");
  });
  return ok ? result : 1;
}

int CommandHrcDumpModel(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  char *format_name = nullptr;
  char *file_name = nullptr;
  bool rename = false;
  bool indent = true;
  // The copies of the switch arguments are freed on every path.
  auto finish = [&](int result) {
    // The argument of finish is evaluated before this body runs, so usage text or a dump called
    // inside that argument is over when the copies are freed. Freeing null is allowed, which
    // covers switches that were not given.
    std::free(format_name);
    std::free(file_name);
    return result;
  };

  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:f:di")) != -1) {
    switch (c) {
      case 'f':
        // Frees the copy of an earlier -f, so repeating the switch does not leak and the last one
        // counts: "-f smv -f xml" dumps XML. The -o case follows the same pattern.
        std::free(format_name);
        format_name = util_strsav(util_optarg);
        break;
      case 'o':
        std::free(file_name);
        file_name = util_strsav(util_optarg);
        break;
      case 'd':
        rename = true;
        break;
      case 'i':
        indent = false;
        break;
      default:
        return finish(UsageHrcDumpModel(env));
    }
  }
  if (util_optind != argc) return finish(UsageHrcDumpModel(env));

  // -f is mandatory. The missing format is noticed before the hierarchy is looked at, so this
  // message comes first even when no model was flattened.
  if (format_name == nullptr) {
    StreamMgr_print_output(streams, "Dump format not specified!\n");
    return finish(UsageHrcDumpModel(env));
  }
  if (!hierarchy_available(env)) return finish(1);

  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  // Logged before the format is validated, so at a verbose level above 0 an unknown format name
  // shows up here and then again in the error below.
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
               "Dumping hrc model in format '%s' into file '%s'...", format_name,
               file_name != nullptr ? file_name : "stdout");
  }

  // The format is checked before the file is opened, so that a refusal
  // leaves an existing file as it was.
  const HrcDumpFormat format = Hrc_dump_format_str_to_enum(format_name);
  // The name is still valid for the message because finish, which frees it, runs last.
  if (format == HRC_DUMP_FORMAT_INVALID) {
    StreamMgr_print_error(streams, "Invalid format '%s'\n", format_name);
    StreamMgr_print_error(streams, "Valid formats are: %s\n", Hrc_dump_format_get_available());
    return finish(1);
  }

  // A null file_name, meaning no -o, selects standard output.
  UtilsCmdOutput out(env, file_name);
  if (out.open() != 0) return finish(1);

  // The dump takes the stream and closes a file of ours.
  return finish(Hrc_dump_model(env, format, out.release(), rename, indent));
}

void Hrc_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "hrc_write_model", CommandHrcWriteModel, 0, false);
  Cmd_CommandAdd(env, "hrc_dump_model", CommandHrcDumpModel, 0, false);
}

// The results are dropped on purpose of completeness: a missing first command does not keep the
// second from being removed, unlike Bdd_End, which stops at the first one missing.
void Hrc_quit_cmd(TamrixEnv_ptr env)
{
  (void)Cmd_CommandRemove(env, "hrc_write_model");
  (void)Cmd_CommandRemove(env, "hrc_dump_model");
}
