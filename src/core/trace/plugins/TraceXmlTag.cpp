// Element names of the XML trace format.
#include "core/trace/plugins/TraceXmlTag.h"

#include <cstring>

#include "core/utils/utils.h"

namespace {
// Indexed by the tag's value, so the order must follow the enum: TRACE_XML_COMB_TAG is 3 and gives
// "combinatorial".
const char *const kNames[] = {"counter-example", "node", "state", "combinatorial", "input", "value", "loops"};
}

const char *TraceXmlTag_to_string(TraceXmlTag tag)
{
  // Keeps the index inside the table; TRACE_XML_INVALID_TAG is -1 and has no entry.
  if (tag < TRACE_XML_CNTX_TAG || tag > TRACE_XML_LOOPS_TAG) error_unreachable_code();
  return kNames[tag];
}

TraceXmlTag TraceXmlTag_from_string(const char *name)
{
  if (name == nullptr) return TRACE_XML_INVALID_TAG;
  for (int i = TRACE_XML_CNTX_TAG; i <= TRACE_XML_LOOPS_TAG; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return static_cast<TraceXmlTag>(i);
  return TRACE_XML_INVALID_TAG;
}
