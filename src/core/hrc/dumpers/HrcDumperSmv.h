// The hierarchy writer in the SMV language: one MODULE per module type,
// sections in a fixed order between comment headers, then the syntax
// errors of the last parse as comments.
#ifndef QORVY_CORE_HRC_DUMPERS_HRCDUMPERSMV_H
#define QORVY_CORE_HRC_DUMPERS_HRCDUMPERSMV_H

#include "core/hrc/dumpers/HrcDumper.h"

typedef struct HrcDumperSmv_TAG *HrcDumperSmv_ptr;

#define HRC_DUMPER_SMV(x) ((HrcDumperSmv_ptr)(x))

// Takes the stream as HrcDumper_create does; released with HrcDumper_destroy.
HrcDumperSmv_ptr HrcDumperSmv_create(TamrixEnv_ptr env, FILE *stream);

#endif
