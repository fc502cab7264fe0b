// The identifier's per-node lists, for the acceleration of the same package.
#ifndef QORVY_ADDONS_HRC_ACCELERATION_COUNTER_PRIVATE_H
#define QORVY_ADDONS_HRC_ACCELERATION_COUNTER_PRIVATE_H

#include <vector>

#include "addons/hrc/acceleration/Counter.h"

// The node's counters in list order (empty when it has none).
const std::vector<Counter_ptr> &counter_identifier_node_counters(const CounterIdentifier_ptr self, HrcNode_ptr node);
// The counter's full name (instance name of its node, then its own name).
node_ptr counter_full_name(const Counter_ptr self);

#endif
