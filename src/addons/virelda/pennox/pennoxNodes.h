// The Pennox node kinds (7500-7517) beyond the ones the node package names
// (the quantifiers, their bindings and the unbounded size): ordinary
// expression nodes whose types the Pennox printer and normaliser own.
#ifndef QORVY_ADDONS_VIRELDA_PENNOX_PENNOX_NODES_H
#define QORVY_ADDONS_VIRELDA_PENNOX_PENNOX_NODES_H

#include "core/node/node.h"

enum {
  PENNOX_NODE_FIRST = 7500,
  PENNOX_SPEC = 7501,
  PENNOX_CLASS = 7502,
  PENNOX_SCENARIO = 7503,
  PENNOX_OBJECT = 7504,
  PENNOX_ATTRIBUTE = 7505,
  PENNOX_FROZENATTRIBUTE = 7506,
  PENNOX_CONSTRAINT = 7507,
  PENNOX_TYPED_OBJECT = 7512,
  PENNOX_CLASS_OF = 7513,
  PENNOX_FUNCTION_TYPE = 7515,
  PENNOX_PREDICATE_TYPE = 7516,
  PENNOX_APPLY = 7517
};
#define PENNOX_NODE_COUNT 18

#endif
