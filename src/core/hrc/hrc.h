// Module hierarchy package: the model's tree in the environment, the dump
// formats and the dump of the tree through a dumper.
#ifndef QORVY_CORE_HRC_HRC_H
#define QORVY_CORE_HRC_HRC_H

#include <cstdio>

#include "core/compile/HrcNode.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct HrcNode_TAG *HrcNode_ptr;
typedef struct HrcDumper_TAG *HrcDumper_ptr;

// Stores a new empty root under ENV_HRC_HIERARCHY.
void Hrc_init(TamrixEnv_ptr env);
// Removes and destroys the tree, when there is one.
void Hrc_quit(TamrixEnv_ptr env);

// The dump formats; 0 is none.
typedef enum HrcDumpFormat_TAG {
  HRC_DUMP_FORMAT_INVALID = 0,
  HRC_DUMP_FORMAT_DEBUG = 1,
  HRC_DUMP_FORMAT_SMV = 2,
  HRC_DUMP_FORMAT_XML = 3
} HrcDumpFormat;

// "debug", "smv", "xml" (exact, case-sensitive); anything else is 0.
HrcDumpFormat Hrc_dump_format_str_to_enum(const char *text);
// The name of a format; null for any other value.
const char *Hrc_dump_format_enum_to_str(HrcDumpFormat format);
// "debug, smv, xml".
const char *Hrc_dump_format_get_available(void);

// Writes the tree under ENV_HRC_HIERARCHY in the format to the stream,
// which the dump owns: it is closed at the end unless it is the stream
// manager's output or error stream. Errors inside the dump are caught:
// 0 after a complete dump, 1 when an error cut it short (the partial text
// stays in the stream). A format other than the three is a programming
// error (the unreachable-code stop).
int Hrc_dump_model(TamrixEnv_ptr env, HrcDumpFormat format, FILE *stream, bool use_suffix,
                   bool use_indentation);

// The walk: the tree below root through the dumper (root may be null).
void Hrc_DumpModel(HrcNode_ptr root, HrcDumper_ptr dumper);

#endif
