// The XML trace writer: a whole document, or an element to embed in
// another document.
#ifndef QORVY_CORE_TRACE_PLUGINS_TRACEXMLDUMPER_H
#define QORVY_CORE_TRACE_PLUGINS_TRACEXMLDUMPER_H

#include "core/trace/plugins/TracePlugin.h"

typedef struct TraceXmlDumper_TAG *TraceXmlDumper_ptr;
#define TRACE_XML_DUMPER(x) ((TraceXmlDumper_ptr)(x))

TraceXmlDumper_ptr TraceXmlDumper_create(bool embedded);

#endif
