// The records of a trace and its steps, for the trace package's own files.
#ifndef QORVY_CORE_TRACE_TRACE_PRIVATE_H
#define QORVY_CORE_TRACE_TRACE_PRIVATE_H

#include <string>
#include <unordered_map>

#include "core/trace/Trace.h"
#include "core/utils/object_private.h"

// Slot 0: state defines of the step; slots 1-6: sections 5-10, the defines
// of the transition out of the step.
#define TRACE_DEFINES_FRAME_SLOTS 7

typedef struct TraceDefinesFrame_TAG {
  node_ptr *slots[TRACE_DEFINES_FRAME_SLOTS];
} TraceDefinesFrame;

struct TraceStep_TAG {
  node_ptr *state_values;  // section 2
  node_ptr *input_values;  // section 3: the inputs leading into this step
  bool loopback;
  TraceDefinesFrame own;
  TraceDefinesFrame *prev_frame;  // null at the first step
  TraceStep_TAG *next;
  TraceStep_TAG *prev;
};

struct TraceSymbolInfo {
  int section;  // TRACE_SECTION_INVALID for functions
  unsigned index;
  std::string layer;
};

struct Trace_TAG {
  INHERITS_FROM(EnvObject);
  TraceType type;
  char *desc;
  int id;
  unsigned length;
  bool frozen;
  bool is_volatile;
  bool allow_bits;
  SymbTable_ptr st;
  NodeList_ptr symbols;
  NodeList_ptr s_vars;
  NodeList_ptr sf_vars;
  NodeList_ptr i_vars;
  TraceStep_TAG *first_step;
  TraceStep_TAG *last_step;
  node_ptr **frozen_cell;  // one word: the frozen-value array
  unsigned section_size[TRACE_SECTION_END];
  node_ptr *section_symbols[TRACE_SECTION_END];
  std::unordered_map<node_ptr, TraceSymbolInfo> *info;
  node_ptr eos;  // the end-of-section marker
};

#endif /* QORVY_CORE_TRACE_TRACE_PRIVATE_H */
