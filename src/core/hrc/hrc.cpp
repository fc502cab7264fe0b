// Module hierarchy package entry points.
#include "core/hrc/hrc.h"

#include <cstring>

#include "core/utils/TamrixEnv.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/dumpers/HrcDumperDebug.h"
#include "core/hrc/dumpers/HrcDumperSmv.h"
#include "core/hrc/dumpers/HrcDumperXml.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"

// Manages the module hierarchy stored in the environment and writes it out in a chosen format.
// Hrc_init stores a fresh root and Hrc_quit removes it, both destroying the whole tree they take
// out. Hrc_dump_model reads the tree in between: it creates the dumper for the format, sets its
// options, runs the walk under the error manager and releases the dumper.
void Hrc_init(TamrixEnv_ptr env)
{
  // A tree left from before is not leaked by a second start.
  HrcNode_ptr old =
      HRC_NODE(TamrixEnv_set_or_replace_value(env, ENV_HRC_HIERARCHY, HrcNode_create(env)));
  // The old tree is destroyed after the new root has taken its place, so the environment never
  // holds a freed tree.
  if (old != nullptr) HrcNode_destroy_recur(old);
}

void Hrc_quit(TamrixEnv_ptr env)
{
  // With nothing stored there is nothing to remove, so a repeated quit ends here.
  if (!TamrixEnv_has_value(env, ENV_HRC_HIERARCHY)) return;
  HrcNode_ptr root = HRC_NODE(TamrixEnv_remove_value(env, ENV_HRC_HIERARCHY));
  if (root != nullptr) HrcNode_destroy_recur(root);
}

HrcDumpFormat Hrc_dump_format_str_to_enum(const char *text)
{
  if (text == nullptr) return HRC_DUMP_FORMAT_INVALID;
  if (std::strcmp(text, "debug") == 0) return HRC_DUMP_FORMAT_DEBUG;
  if (std::strcmp(text, "smv") == 0) return HRC_DUMP_FORMAT_SMV;
  if (std::strcmp(text, "xml") == 0) return HRC_DUMP_FORMAT_XML;
  return HRC_DUMP_FORMAT_INVALID;
}

const char *Hrc_dump_format_enum_to_str(HrcDumpFormat format)
{
  switch (format) {
    case HRC_DUMP_FORMAT_DEBUG: return "debug";
    case HRC_DUMP_FORMAT_SMV: return "smv";
    case HRC_DUMP_FORMAT_XML: return "xml";
    default: return nullptr;
  }
}

const char *Hrc_dump_format_get_available(void) { return "debug, smv, xml"; }

int Hrc_dump_model(TamrixEnv_ptr env, HrcDumpFormat format, FILE *stream, bool use_suffix,
                   bool use_indentation)
{
  HrcDumper_ptr dumper;
  switch (format) {
    case HRC_DUMP_FORMAT_DEBUG: dumper = HRC_DUMPER(HrcDumperDebug_create(env, stream)); break;
    case HRC_DUMP_FORMAT_SMV: dumper = HRC_DUMPER(HrcDumperSmv_create(env, stream)); break;
    case HRC_DUMP_FORMAT_XML: dumper = HRC_DUMPER(HrcDumperXml_create(env, stream)); break;
    default: error_unreachable_code();
  }
  // The options must be set before the walk, which writes as it goes.
  HrcDumper_enable_mod_suffix(dumper, use_suffix);
  HrcDumper_enable_indentation(dumper, use_indentation);

  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // An error raised inside the block ends the block, not this function, so control still reaches
  // the release below.
  const bool done = ErrorMgr_protect(errmgr, [&] {
    Hrc_DumpModel(HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY)), dumper);
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "  done.\n");
  });
  // Runs after success and failure alike, and closes the stream unless it is the output or error
  // stream. The caller must not close it again.
  HrcDumper_destroy(dumper);
  return done ? 0 : 1;
}
