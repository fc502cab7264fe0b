// The hierarchy writer in XML: one element per module type with its name,
// parameters, instances, symbols, assignments, constraints, fairness
// constraints and properties, then the syntax errors of the last parse.
#ifndef QORVY_CORE_HRC_DUMPERS_HRCDUMPERXML_H
#define QORVY_CORE_HRC_DUMPERS_HRCDUMPERXML_H

#include "core/hrc/dumpers/HrcDumper.h"

typedef struct HrcDumperXml_TAG *HrcDumperXml_ptr;

#define HRC_DUMPER_XML(x) ((HrcDumperXml_ptr)(x))

// The default namespace of the document's root element.
#define HRC_XML_NAMESPACE_URI "https://qorvy.dev/schema/hrc"

// Takes the stream as HrcDumper_create does; released with HrcDumper_destroy.
HrcDumperXml_ptr HrcDumperXml_create(TamrixEnv_ptr env, FILE *stream);

#endif
