// Trace labels and their text form.
#include "core/trace/TraceLabel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/node/node.h"

// Packs a trace index and a state index into one node and parses the same pair from text. Both
// ways of making a label end in the same node lookups, and the two getters read the halves back.
TraceLabel TraceLabel_create(NodeMgr_ptr nodemgr, int trace_index, int state_index)
{
  return NodeMgr_find_node(nodemgr, DOT, NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(trace_index), nullptr),
                           NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(state_index), nullptr));
}

namespace {

// A base-10 number as strtol reads it, within int; false on no digits or
// overflow.
bool read_int(const char *text, char **end, long *value)
{
  // strtol sets errno on overflow but does not clear it on success, so an old error would reject a
  // good number.
  errno = 0;
  *value = std::strtol(text, end, 10);
  if (*end == text || errno != 0) return false;
  return *value >= INT_MIN && *value <= INT_MAX;
}

}  // namespace

TraceLabel TraceLabel_create_from_string(NodeMgr_ptr nodemgr, const char *text)
{
  if (text == nullptr) return TRACE_LABEL_INVALID;
  char *end = nullptr;
  long trace = 0;
  if (!read_int(text, &end, &trace) || trace < 0) return TRACE_LABEL_INVALID;
  const char *p = end;
  while (*p == ' ') ++p;
  if (*p != '.') return TRACE_LABEL_INVALID;
  ++p;
  long state = 0;
  if (!read_int(p, &end, &state) || state - 1 < INT_MIN) return TRACE_LABEL_INVALID;
  for (p = end; *p == ' '; ++p) {
  }
  if (*p != '\0') return TRACE_LABEL_INVALID;
  // "2.-1" becomes the indices 1 and -2, the last step of the second trace.
  return TraceLabel_create(nodemgr, static_cast<int>(trace) - 1, static_cast<int>(state) - 1);
}

int TraceLabel_get_trace(TraceLabel self) { return node_get_int(car(self)); }
int TraceLabel_get_state(TraceLabel self) { return node_get_int(cdr(self)); }
