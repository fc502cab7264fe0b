// The XML trace reader over the libxml2 push parser: SAX callbacks build
// the trace element by element; the file is read in chunks and never held
// whole. Documents with a document type declaration are refused (so no
// entity is declared, expanded or fetched), and the network is off.
#ifndef QORVY_CORE_TRACE_LOADERS_TRACEXMLLOADER_H
#define QORVY_CORE_TRACE_LOADERS_TRACEXMLLOADER_H

#include "core/trace/loaders/TraceLoader.h"

typedef struct TraceXmlLoader_TAG *TraceXmlLoader_ptr;
#define TRACE_XML_LOADER(x) ((TraceXmlLoader_ptr)(x))

// A reader of the file; with halt_if_undef an undefined symbol is an
// error (else a warning and the value is dropped); with halt_if_wrong_section
// a value in the wrong section is an error (else a warning and the value
// is placed where it belongs).
TraceXmlLoader_ptr TraceXmlLoader_create(const char *xml_filename, bool halt_if_undef, bool halt_if_wrong_section);
void TraceXmlLoader_destroy(TraceXmlLoader_ptr self);

#endif
