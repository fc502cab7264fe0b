// The record and protected operations of HrcDumper, for its subclasses.
#ifndef QORVY_CORE_HRC_DUMPERS_HRCDUMPER_PRIVATE_H
#define QORVY_CORE_HRC_DUMPERS_HRCDUMPER_PRIVATE_H

#include <string>

#include "core/hrc/dumpers/HrcDumper.h"
#include "core/utils/object_private.h"

typedef struct MasterPrinter_TAG *MasterPrinter_ptr;

typedef void (*HrcDumper_dump_snippet_method)(HrcDumper_ptr self, HrcDumperSnippet snippet,
                                              const HrcDumperInfo *info);
typedef void (*HrcDumper_dump_text_method)(HrcDumper_ptr self, const char *text);
typedef void (*HrcDumper_dump_node_method)(HrcDumper_ptr self, node_ptr node);

typedef struct HrcDumper_TAG {
  INHERITS_FROM(EnvObject);
  MasterPrinter_ptr printer;  // the environment's wff printer
  FILE *stream;
  bool use_indentation;
  int indent;       // level
  int indent_size;  // spaces per level
  bool at_line_start;
  int columns;  // width of the SMV headers
  bool use_mod_suffix;

  HrcDumper_dump_snippet_method dump_snippet;
  HrcDumper_dump_text_method dump_comment;
  HrcDumper_dump_text_method dump_header;
  HrcDumper_dump_node_method dump_node;
} HrcDumper;

// Written after module names when the suffix is on.
#define HRC_MODULE_SUFFIX "_hrc"

void hrc_dumper_init(HrcDumper_ptr self, TamrixEnv_ptr env, FILE *stream);
void hrc_dumper_deinit(HrcDumper_ptr self);
// Closes the stream (unless it is the output or error stream), frees self.
void hrc_dumper_finalize(Object_ptr object, void *dummy);

void hrc_dumper_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet,
                             const HrcDumperInfo *info);
// Unimplemented in the base: a subclass that calls them overrides them.
void hrc_dumper_dump_comment(HrcDumper_ptr self, const char *text);
void hrc_dumper_dump_header(HrcDumper_ptr self, const char *text);
void hrc_dumper_dump_node(HrcDumper_ptr self, node_ptr node);

// "\n", and the next text starts a line.
void hrc_dumper_nl(HrcDumper_ptr self);
// At a line start with indentation on, level x size spaces.
void hrc_dumper_dump_indent(HrcDumper_ptr self);
// Indentation, then the text unchanged.
void hrc_dumper_write(HrcDumper_ptr self, const char *text);
// Indentation, then the type of a variable or function.
void hrc_dumper_dump_var_type(HrcDumper_ptr self, node_ptr type);

// The node as the wff printer writes it (empty for Nil).
std::string hrc_dumper_node_text(HrcDumper_ptr self, node_ptr node);
// The text hrc_dumper_dump_var_type writes. An unknown type kind is the
// internal error "Type %d not supported by hrc emitter.\n".
std::string hrc_dumper_type_text(HrcDumper_ptr self, node_ptr type);
// The internal error of a bad snippet, list, symbol or property kind.
[[noreturn]] void hrc_dumper_internal_error(HrcDumper_ptr self, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

#endif
