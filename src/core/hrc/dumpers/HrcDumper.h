// Dumpers of the module hierarchy: the walk of Hrc_DumpModel reports every
// piece of the tree as a numbered snippet with a begin and an end event,
// and each dumper class turns the snippets into its own text. The base
// class writes nothing.
#ifndef QORVY_CORE_HRC_DUMPERS_HRCDUMPER_H
#define QORVY_CORE_HRC_DUMPERS_HRCDUMPER_H

#include <cstdio>

#include "core/utils/object.h"

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct HrcNode_TAG *HrcNode_ptr;

typedef struct HrcDumper_TAG *HrcDumper_ptr;

#define HRC_DUMPER(x) ((HrcDumper_ptr)(x))

// Snippet kinds, in this order from 0.
typedef enum HrcDumperSnippet_TAG {
  HDS_HRC_TOP,
  HDS_LIST_MODS,
  HDS_MOD,
  HDS_MOD_NAME,
  HDS_LIST_MOD_FORMAL_PARAMS,
  HDS_MOD_FORMAL_PARAM,
  HDS_LIST_MOD_INSTANCES,
  HDS_MOD_INSTANCE,
  HDS_MOD_INSTANCE_VARNAME,
  HDS_MOD_INSTANCE_MODNAME,
  HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS,
  HDS_MOD_INSTANCE_ACTUAL_PARAM,
  HDS_LIST_SYMBOLS,
  HDS_SYMBOL,
  HDS_LIST_ASSIGNS,
  HDS_ASSIGN_INIT,
  HDS_ASSIGN_INVAR,
  HDS_ASSIGN_NEXT,
  HDS_LIST_CONSTRAINTS,
  HDS_CONSTRAINT_INIT,
  HDS_CONSTRAINT_INVAR,
  HDS_CONSTRAINT_TRANS,
  HDS_LIST_FAIRNESS,
  HDS_JUSTICE,
  HDS_COMPASSION,
  HDS_LIST_SPECS,
  HDS_SPEC,
  HDS_COMPILER_INFO,
  HDS_LIST_SYNTAX_ERRORS,
  HDS_ERROR
} HrcDumperSnippet;

#define HRC_DUMPER_SNIPPET_LAST HDS_ERROR

// Stage bits of a snippet: a single-event element has both.
#define HRC_STAGE_BEGIN 1
#define HRC_STAGE_END 2
#define HRC_STAGE_BEGIN_END 3

// The record passed with every snippet; one record serves a whole dump and
// its members keep their last values until overwritten.
typedef struct HrcDumperInfo_TAG {
  int stage;
  node_ptr n1;
  // For HDS_MOD the module's line number, otherwise the second node.
  union {
    node_ptr n2;
    int lineno;
  } n2;
  int error_lineno;
  const char *error_file;  // null: standard input
  const char *error_msg;
  const char *error_token;  // null or empty: none
  // HDS_LIST_SYMBOLS, HDS_SYMBOL: a SymbolCategory (constants, frozen,
  // state and input variables, defines, functions); instances: state.
  int list_kind;
  // A Prop_Type (CTL 102 to COMPUTE 106).
  int prop_kind;
  bool last;
  bool empty;
  HrcNode_ptr hrc_node;  // the node whose module is being written
} HrcDumperInfo;

// A dumper of the base class, which writes nothing. Every dumper owns its
// stream: destroying it closes the stream unless it is the stream
// manager's output or error stream.
HrcDumper_ptr HrcDumper_create(TamrixEnv_ptr env, FILE *stream);
void HrcDumper_destroy(HrcDumper_ptr self);

// Kinds above HDS_ERROR are the internal error "Unexpected node %d".
void HrcDumper_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet,
                            const HrcDumperInfo *info);

void HrcDumper_enable_indentation(HrcDumper_ptr self, bool flag);
void HrcDumper_enable_mod_suffix(HrcDumper_ptr self, bool flag);
void HrcDumper_inc_indent(HrcDumper_ptr self);
void HrcDumper_dec_indent(HrcDumper_ptr self);

#endif
