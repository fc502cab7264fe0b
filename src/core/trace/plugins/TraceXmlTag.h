// The elements of the XML trace format.
#ifndef QORVY_CORE_TRACE_PLUGINS_TRACEXMLTAG_H
#define QORVY_CORE_TRACE_PLUGINS_TRACEXMLTAG_H

typedef enum TraceXmlTag_TAG {
  TRACE_XML_INVALID_TAG = -1,
  TRACE_XML_CNTX_TAG = 0,
  TRACE_XML_NODE_TAG,
  TRACE_XML_STATE_TAG,
  TRACE_XML_COMB_TAG,
  TRACE_XML_INPUT_TAG,
  TRACE_XML_VALUE_TAG,
  TRACE_XML_LOOPS_TAG
} TraceXmlTag;

// The element name of a code 0-6.
const char *TraceXmlTag_to_string(TraceXmlTag tag);
// The code of the element of that name; TRACE_XML_INVALID_TAG otherwise.
TraceXmlTag TraceXmlTag_from_string(const char *name);

#endif
