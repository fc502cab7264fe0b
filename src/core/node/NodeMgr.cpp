// The node manager: chunked allocation of node records and the hash-consing
// table that makes structurally equal shared nodes one record.
#include "core/node/node.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/NodeMgr_private.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

#include <cstdlib>
#include <cstring>

// Hands out node records from malloc'ed chunks and keeps the shared ones in a chained hash table
// keyed by type and the two child pointers. NodeMgr_find_node looks a triple up and inserts it
// when absent, while NodeMgr_new_node takes a record from the same free list without entering it
// in the table. The link field serves the chunk list, the free list and the bucket chains, so a
// record can be on just one of them at a time.
const uint32_t node_primes[NODE_PRIMES_COUNT] = {
    49157,    98317,     196613,    393241,    786433,     1572869,
    3145739,  6291469,   12582917,  25165843,  50331653,   100663319,
    201326611, 402653189, 805306457, 1610612741, 3221225081u};

static void node_mgr_finalize(Object_ptr object, void *dummy);

// The first count c with c / size > 0.85 in floating point, so that the
// growth test of every call is one integer comparison.
static uint64_t node_mgr_grow_threshold(const NodeMgr_ptr self)
{
  // With no larger size left the threshold is unreachable, so the table keeps its last size and
  // its chains simply lengthen.
  if (self->prime_idx >= NODE_PRIMES_COUNT) return UINT64_MAX;
  const double size = (double)self->bucket_count;
  // The product is a first guess that the two loops correct for rounding. For 49157 buckets it
  // truncates to 41783, whose load is just under 0.85, so the second loop steps to 41784.
  uint64_t c = (uint64_t)(0.85 * size);
  while (c > 0 && (double)(c - 1) / size > 0.85) --c;
  while (!((double)c / size > 0.85)) ++c;
  return c;
}

static ErrorMgr_ptr node_mgr_errmgr(NodeMgr_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

NodeMgr_ptr NodeMgr_create(TamrixEnv_ptr env)
{
  NodeMgr_ptr self = ALLOC(NodeMgr, 1);
  // The environment comes first because node_mgr_errmgr reads it when the bucket allocation below
  // fails.
  env_object_init(ENV_OBJECT(self), env);
  self->allocated = 0;
  self->hashed = 0;
  self->memused = 0;
  self->chunks = nullptr;
  self->freelist = nullptr;
  self->bucket_count = node_primes[0];
  // Index of the next size, not the current one; the threshold computed next depends on it and on
  // bucket_count.
  self->prime_idx = 1;
  self->grow_at = node_mgr_grow_threshold(self);
  self->buckets = (node_ptr *)calloc(self->bucket_count, sizeof(node_ptr));
  if (self->buckets == nullptr) {
    ErrorMgr_internal_error(node_mgr_errmgr(self),
                            "node_init: Out of Memory in allocating the node "
                            "hash\n");
  }
  OBJECT(self)->finalize = node_mgr_finalize;
  return self;
}

void NodeMgr_destroy(NodeMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

static void node_mgr_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  NodeMgr_ptr self = (NodeMgr_ptr)object;
  node_ptr chunk = self->chunks;
  while (chunk != nullptr) {
    // The list runs through record 0 of each chunk, so its link has to be read before the chunk is
    // freed.
    node_ptr next = chunk->link;
    free(chunk);
    chunk = next;
  }
  free(self->buckets);
  env_object_deinit(ENV_OBJECT(self));
  free(self);
}

// Pops a record off the free list, getting a new chunk when it is empty.
static node_ptr node_alloc(NodeMgr_ptr self)
{
  if (self->freelist == nullptr) {
    node_ptr chunk = (node_ptr)malloc(sizeof(struct node_TAG) * NODE_MEM_CHUNK);
    if (chunk == nullptr) {
      TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
      StreamMgr_ptr streams =
          STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
      if (streams != nullptr) {
        StreamMgr_print_error(streams, "node_alloc: out of memory\n");
      }
      else {
        fprintf(stderr, "node_alloc: out of memory\n");
      }
      ErrorMgr_internal_error(node_mgr_errmgr(self),
                              "Memory in use for nodes = %ld\n",
                              (long)self->memused);
    }
    self->memused += sizeof(struct node_TAG) * NODE_MEM_CHUNK;
    // Record 0 is kept out of circulation to carry the chunk list, which leaves 1022 usable
    // records of the 1023.
    chunk->link = self->chunks;
    self->chunks = chunk;
    // Chain the records in address order so allocation walks memory forward.
    for (int i = 1; i < NODE_MEM_CHUNK - 1; ++i) chunk[i].link = &chunk[i + 1];
    chunk[NODE_MEM_CHUNK - 1].link = nullptr;
    self->freelist = &chunk[1];
  }
  node_ptr n = self->freelist;
  self->freelist = n->link;
  n->link = nullptr;
  ++self->allocated;
  return n;
}

static inline void bucket_append(node_ptr *bucket, node_ptr n)
{
  n->link = nullptr;
  while (*bucket != nullptr) bucket = &(*bucket)->link;
  *bucket = n;
}

static void node_mgr_grow(NodeMgr_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  const bool verbose =
      opts != nullptr && logger != nullptr && opt_verbose_level_gt(opts, 3);
  if (verbose) Logger_log(logger, "Node: Reallocating buckets... ");

  const uint32_t old_size = self->bucket_count;
  const uint32_t new_size = node_primes[self->prime_idx];
  node_ptr *old = self->buckets;
  node_ptr *fresh = (node_ptr *)calloc(new_size, sizeof(node_ptr));

  if (fresh != nullptr) {
    // Appending at the tail keeps the relative order of a bucket's nodes.
    for (uint32_t i = 0; i < old_size; ++i) {
      node_ptr n = old[i];
      while (n != nullptr) {
        node_ptr next = n->link;
        // The stored fields are hashed again, so type, left and right of a shared node must stay
        // unchanged while it is in the table.
        bucket_append(&fresh[node_hash(n->type, n->left, n->right, new_size)],
                      n);
        n = next;
      }
    }
    free(old);
    self->buckets = fresh;
  }
  else {
    node_ptr *grown = (node_ptr *)realloc(old, sizeof(node_ptr) * new_size);
    if (grown == nullptr) {
      ErrorMgr_internal_error(node_mgr_errmgr(self),
                              "insert_node: Out of Memory\n");
    }
    // realloc leaves the added part undefined, and it must read as empty chains before nodes are
    // appended there.
    memset(grown + old_size, 0, sizeof(node_ptr) * (new_size - old_size));
    for (uint32_t i = 0; i < old_size; ++i) {
      node_ptr *place = &grown[i];
      while (*place != nullptr) {
        node_ptr n = *place;
        const uint32_t b = node_hash(n->type, n->left, n->right, new_size);
        // After unlinking, place stays put because it now points at the successor. A node moved to
        // a later old bucket is met again there, hashes to that bucket and stays.
        if (b != i) {
          *place = n->link;
          bucket_append(&grown[b], n);
        }
        else {
          place = &n->link;
        }
      }
    }
    self->buckets = grown;
  }
  // Advanced before the threshold is computed, so that reaching the last size switches growth off.
  ++self->prime_idx;
  self->bucket_count = new_size;
  self->grow_at = node_mgr_grow_threshold(self);
  if (verbose) Logger_log(logger, "Done. Size is now %d\n", (int)new_size);
}

node_ptr NodeMgr_find_node(NodeMgr_ptr self, int type, node_ptr left,
                           node_ptr right)
{
  const int lineno = tamrix_yylineno;

  // Growth comes before the bucket is chosen, since it replaces the array and changes the modulus;
  // it can happen even when the lookup then succeeds.
  if (self->hashed >= self->grow_at) node_mgr_grow(self);

  node_ptr *head =
      &self->buckets[node_hash(type, left, right, self->bucket_count)];
  node_ptr *before_prev = nullptr;  // the place that points at prev
  node_ptr prev = nullptr;
  for (node_ptr n = *head; n != nullptr; n = n->link) {
    // Children are compared by address, so two equal trees become one record only if their
    // subtrees were shared first.
    if (n->left == left && n->right == right && n->type == type) {
      // With a chain A, B, C, a hit on C leaves A, C, B, so frequently requested nodes drift
      // forward.
      if (prev != nullptr) {
        // Move the hit one place towards the head of its chain.
        *before_prev = n;
        prev->link = n->link;
        n->link = prev;
      }
      return n;
    }
    before_prev = (prev == nullptr) ? head : &prev->link;
    prev = n;
  }

  node_ptr n = node_alloc(self);
  n->type = (int16_t)type;
  // A later hit returns this record unchanged, so it keeps the line of its first request.
  n->lineno = lineno;
  n->left = left;
  n->right = right;
  n->extra = nullptr;
  n->link = *head;
  *head = n;
  ++self->hashed;
  return n;
}

node_ptr NodeMgr_find_atom(NodeMgr_ptr self, node_ptr node)
{
  if (node == nullptr) return nullptr;
  return NodeMgr_find_node(self, node->type, node->left, node->right);
}

node_ptr NodeMgr_new_node(NodeMgr_ptr self, int type, node_ptr left,
                          node_ptr right)
{
  return NodeMgr_new_lined_node(self, type, left, right, tamrix_yylineno);
}

node_ptr NodeMgr_new_lined_node(NodeMgr_ptr self, int type, node_ptr left,
                                node_ptr right, int lineno)
{
  node_ptr n = node_alloc(self);
  n->type = (int16_t)type;
  n->lineno = lineno;
  n->left = left;
  n->right = right;
  return n;
}

node_ptr NodeMgr_cons(NodeMgr_ptr self, node_ptr head, node_ptr tail)
{
  return NodeMgr_new_node(self, CONS, head, tail);
}

// Takes a non-null record that is no longer in use and recycles it for node_alloc. The table is
// searched by address, so an unshared node is released even if an equal shared one exists.
// Releasing a record twice would make the free list loop back on itself.
void NodeMgr_free_node(NodeMgr_ptr self, node_ptr node)
{
  node_ptr n = self->buckets[node_hash(node->type, node->left, node->right,
                                       self->bucket_count)];
  for (; n != nullptr; n = n->link) {
    if (n == node) return;  // shared: stays in the table
  }
  node->link = self->freelist;
  self->freelist = node;
}

void NodeMgr_self_check(NodeMgr_ptr self, bool flag)
{
  (void)flag;
  uint64_t count = 0;
  for (uint32_t i = 0; i < self->bucket_count; ++i) {
    for (node_ptr n = self->buckets[i]; n != nullptr; n = n->link) ++count;
  }
  (void)count;
}
