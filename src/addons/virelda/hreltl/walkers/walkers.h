// Walkers of the HRELTL node kinds 7000-7015: the printer and the normaliser
// that the HRELTL package registers with the framework's master walkers.
#ifndef QORVY_ADDONS_VIRELDA_HRELTL_WALKERS_WALKERS_H
#define QORVY_ADDONS_VIRELDA_HRELTL_WALKERS_WALKERS_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct PrinterHreltl_TAG *PrinterHreltl_ptr;
typedef struct NormalizerHreltl_TAG *NormalizerHreltl_ptr;
typedef struct FlattenerHreltl_TAG *FlattenerHreltl_ptr;

#define HRELTL_NODE_FIRST 7000
#define HRELTL_NODE_COUNT 16

PrinterHreltl_ptr PrinterHreltl_create(TamrixEnv_ptr env, const char *name);
NormalizerHreltl_ptr NormalizerHreltl_create(TamrixEnv_ptr env, const char *name);
// Flattens der and time_until over the flattened operand; any other kind of
// the range is a located error. Named "HRELTL FLATTENER".
FlattenerHreltl_ptr FlattenerHreltl_create(TamrixEnv_ptr env);
void FlattenerHreltl_destroy(FlattenerHreltl_ptr self);
#define HRELTL_FLATTENER_NAME "HRELTL FLATTENER"

#endif
