// The contract add-on's XML form of traces, written into the XML writer it
// is lent (a report's): a Trace element with the parameters, then per state
// the transition events leading into it and its state ports, every value
// at every state. With no writer nothing is written.
#ifndef QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEKESTOXML_H
#define QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEKESTOXML_H

#include <libxml/xmlwriter.h>

#include "core/trace/plugins/TracePlugin.h"

typedef struct TraceKestoXml_TAG *TraceKestoXml_ptr;
#define TRACE_KESTO_XML(x) ((TraceKestoXml_ptr)(x))

#define TRACE_KESTO_XML_DESC "KESTO TRACE XML DUMP PLUGIN"

// Owned by the caller until registered with a trace manager.
TraceKestoXml_ptr TraceKestoXml_create(void);
void TraceKestoXml_destroy(TraceKestoXml_ptr self);
// The writer is lent, never released by the plugin.
xmlTextWriterPtr TraceKestoXml_get_writer(const TraceKestoXml_ptr self);
void TraceKestoXml_set_writer(TraceKestoXml_ptr self, xmlTextWriterPtr writer);

#endif
