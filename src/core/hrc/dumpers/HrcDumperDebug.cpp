// The debugging dumper: the walk's events as lines.
#include "core/hrc/dumpers/HrcDumperDebug.h"

#include "core/hrc/dumpers/HrcDumper_private.h"
#include "core/utils/utils.h"

// Writes one line per snippet event, made of the stage words and the snippet's name. It reuses the
// base dumper for the stream, line handling and clean-up, and replaces the snippet slot after base
// initialisation. Apart from the stage, the info record is not read.
typedef struct HrcDumperDebug_TAG {
  INHERITS_FROM(HrcDumper);
} HrcDumperDebug;

namespace {

// Indexed by the snippet's value, so the order must match the enum.
const char *const kSnippetNames[] = {
    "HDS_HRC_TOP",
    "HDS_LIST_MODS",
    "HDS_MOD",
    "HDS_MOD_NAME",
    "HDS_LIST_MOD_FORMAL_PARAMS",
    "HDS_MOD_FORMAL_PARAM",
    "HDS_LIST_MOD_INSTANCES",
    "HDS_MOD_INSTANCE",
    "HDS_MOD_INSTANCE_VARNAME",
    "HDS_MOD_INSTANCE_MODNAME",
    "HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
    "HDS_MOD_INSTANCE_ACTUAL_PARAM",
    "HDS_LIST_SYMBOLS",
    "HDS_SYMBOL",
    "HDS_LIST_ASSIGNS",
    "HDS_ASSIGN_INIT",
    "HDS_ASSIGN_INVAR",
    "HDS_ASSIGN_NEXT",
    "HDS_LIST_CONSTRAINTS",
    "HDS_CONSTRAINT_INIT",
    "HDS_CONSTRAINT_INVAR",
    "HDS_CONSTRAINT_TRANS",
    "HDS_LIST_FAIRNESS",
    "HDS_JUSTICE",
    "HDS_COMPASSION",
    "HDS_LIST_SPECS",
    "HDS_SPEC",
    "HDS_COMPILER_INFO",
    "HDS_LIST_SYNTAX_ERRORS",
    "HDS_ERROR",
};
// Catches a missing or extra name, 30 for values 0 to 29, but not two names swapped.
static_assert(sizeof(kSnippetNames) / sizeof(kSnippetNames[0]) == HRC_DUMPER_SNIPPET_LAST + 1,
              "one name per snippet kind");

void hrc_dumper_debug_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet,
                                   const HrcDumperInfo *info)
{
  // The range is checked before the value indexes the name table.
  if ((int)snippet < 0 || snippet > HRC_DUMPER_SNIPPET_LAST)
    hrc_dumper_internal_error(self, "Unexpected node %d", (int)snippet);
  // The bits are tested separately, so stage 3 writes both words, as in "Begin End HDS_MOD_NAME".
  if ((info->stage & HRC_STAGE_BEGIN) != 0) hrc_dumper_write(self, "Begin ");
  if ((info->stage & HRC_STAGE_END) != 0) hrc_dumper_write(self, "End ");
  hrc_dumper_write(self, kSnippetNames[snippet]);
  hrc_dumper_nl(self);
}

void hrc_dumper_debug_finalize(Object_ptr object, void *dummy)
{
  hrc_dumper_finalize(object, dummy);
}

}  // namespace

HrcDumperDebug_ptr HrcDumperDebug_create(TamrixEnv_ptr env, FILE *stream)
{
  HrcDumperDebug_ptr self = ALLOC(HrcDumperDebug, 1);
  hrc_dumper_init(HRC_DUMPER(self), env, stream);
  // Both slots are set after hrc_dumper_init, which fills them with the base versions.
  OBJECT(self)->finalize = hrc_dumper_debug_finalize;
  HRC_DUMPER(self)->dump_snippet = hrc_dumper_debug_dump_snippet;
  return self;
}
