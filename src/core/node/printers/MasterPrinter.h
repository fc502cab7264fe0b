// Master printers: turn expressions into text through registered printer
// walkers, owning the output target, the column and the indentation stack.
#ifndef QORVY_CORE_NODE_PRINTERS_MASTERPRINTER_H
#define QORVY_CORE_NODE_PRINTERS_MASTERPRINTER_H

#include "core/node/MasterNodeWalker.h"

#include <cstdio>

#include "core/utils/TamrixEnv.h"

typedef struct MasterPrinter_TAG *MasterPrinter_ptr;

#define MASTER_PRINTER(x) ((MasterPrinter_ptr)(x))

#define ENV_IWFF_PRINTER "+)_iwff_printer"
#define ENV_SEXP_PRINTER "+*_sexp_printer"

typedef enum StreamType_TAG {
  PRINT_TO_DEFAULT = 0,
  PRINT_TO_OUTPUT = 1,
  PRINT_TO_ERROR = 2,
  PRINT_TO_STRING = 3,
  PRINT_TO_FILE = 4,
  PRINT_TO_CALLBACK = 5
} StreamType;

// Receives every piece of text; zero means the write failed.
typedef int (*MasterPrinterCallback)(const char *text, void *arg);

// The target of PRINT_TO_FILE or PRINT_TO_CALLBACK.
typedef union StreamTypeArg_TAG {
  FILE *file;
  MasterPrinterCallback callback;
} StreamTypeArg;

MasterPrinter_ptr MasterPrinter_create(TamrixEnv_ptr env);
void MasterPrinter_destroy(MasterPrinter_ptr self);

bool MasterPrinter_print_node(MasterPrinter_ptr self, node_ptr n);
bool MasterPrinter_print_string(MasterPrinter_ptr self, const char *str);

// target may be null for types 0-3; arg goes to the callback of type 5.
void MasterPrinter_set_stream_type(MasterPrinter_ptr self, StreamType type,
                                   const StreamTypeArg *target, void *arg);
StreamType MasterPrinter_get_stream_type(MasterPrinter_ptr self);
// The printer's own buffer (type 3), not a copy.
const char *MasterPrinter_get_streamed_string(MasterPrinter_ptr self);
void MasterPrinter_reset_stream(MasterPrinter_ptr self, int initial_offset);
bool MasterPrinter_flush_stream(MasterPrinter_ptr self);
void MasterPrinter_close_stream(MasterPrinter_ptr self);

bool print_node(MasterPrinter_ptr printer, FILE *file, node_ptr n);
bool print_node_indent(MasterPrinter_ptr printer, FILE *file, node_ptr n);
bool print_node_indent_at(MasterPrinter_ptr printer, FILE *file, node_ptr n,
                          int ofs);
// Fresh text the caller frees with free(); null on failure.
char *sprint_node(MasterPrinter_ptr printer, node_ptr n);
char *sprint_node_indent(MasterPrinter_ptr printer, node_ptr n);
char *sprint_node_indent_at(MasterPrinter_ptr printer, node_ptr n, int ofs);

bool debug_print_node(TamrixEnv_ptr env, node_ptr n);
bool debug_print_sexp(TamrixEnv_ptr env, node_ptr n);

#endif
