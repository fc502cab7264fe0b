// The node manager record, for the node package and its tests.
#ifndef QORVY_CORE_NODE_NODEMGR_PRIVATE_H
#define QORVY_CORE_NODE_NODEMGR_PRIVATE_H

#include "core/node/node.h"
#include "core/utils/object_private.h"

#include <cstdint>

// Records per chunk: the first links the chunk list, the rest are nodes.
#define NODE_MEM_CHUNK 1023
#define NODE_PRIMES_COUNT 17

extern const uint32_t node_primes[NODE_PRIMES_COUNT];

typedef struct NodeMgr_TAG {
  EnvObject __parent__;
  uint64_t allocated;   // records handed out (only grows)
  uint64_t hashed;      // shared nodes in the table
  uint64_t memused;     // bytes of node chunks
  node_ptr *buckets;
  node_ptr chunks;
  node_ptr freelist;
  uint32_t bucket_count;
  uint8_t prime_idx;
  // Smallest hash count whose load (count / buckets) exceeds 0.85; the
  // table grows on the first call that finds at least this many nodes.
  uint64_t grow_at;
} NodeMgr;

// Bucket of a (type, left, right) triple in a table of the given size.
inline uint32_t node_hash(int type, node_ptr left, node_ptr right,
                          uint32_t size)
{
  const uint32_t h = (uint32_t)type + 4u * (uint32_t)(uintptr_t)left +
                     2u * (uint32_t)(uintptr_t)right + 31u;
  return h % size;
}

#endif
