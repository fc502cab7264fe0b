// The debugging dumper of the module hierarchy: one line per snippet event,
// "Begin " and/or "End " followed by the snippet's name.
#ifndef QORVY_CORE_HRC_DUMPERS_HRCDUMPERDEBUG_H
#define QORVY_CORE_HRC_DUMPERS_HRCDUMPERDEBUG_H

#include "core/hrc/dumpers/HrcDumper.h"

typedef struct HrcDumperDebug_TAG *HrcDumperDebug_ptr;

#define HRC_DUMPER_DEBUG(x) ((HrcDumperDebug_ptr)(x))

// Takes the stream as HrcDumper_create does; released with HrcDumper_destroy.
HrcDumperDebug_ptr HrcDumperDebug_create(TamrixEnv_ptr env, FILE *stream);

#endif
