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

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SexpFsm_TAG *SexpFsm_ptr;

// Loads the XML trace file over the scalar machine's symbol table and
// symbols (with no machine, building it was delayed by cone of influence:
// the symbols of the environment's symbol table). The trace, or null after
// the reader's messages; the caller registers it.
Trace_ptr TracePkg_read_trace(TamrixEnv_ptr env, SexpFsm_ptr fsm, const char *filename, bool halt_if_undef,
                              bool halt_if_wrong_section);

#endif
