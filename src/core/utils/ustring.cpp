// Interned strings: chained records handed out from blocks of 1,023
// records, so interning costs one hash pass and one chain walk. Texts are
// packed into chunks behind their length, so that a chain walk rejects most
// records on the length alone, reading memory next to the text.
//
// The table starts with 511 buckets and the shift-and-add rule of the
// format. That rule keeps little of a text (names that differ only in their
// digits fall into a few hundred buckets whatever the table size), so once
// the texts outnumber twice the buckets the table moves to a power-of-two
// size indexed by a 64-bit FNV-1a hash, and doubles from then on: chains
// stay short at any number of texts.
#include "core/utils/ustring.h"

#include "core/utils/ustring_private.h"
#include "core/utils/utils.h"

#include <cstring>

struct string_TAG {
  string_TAG *link; /* next in the bucket; in record 0 of a block: the
                       previously allocated block */
  char *text;
};

struct UStringMgr_TAG {
  int64_t count;
  int64_t memory_in_use;
  string_TAG *block_list;
  string_TAG *free_list;
  string_TAG **buckets;
  uint64_t bucket_count;
  bool grown; /* buckets chosen by the FNV-1a hash, bucket_count a power of 2 */
  /* text chunks: each begins with the link to the previous chunk */
  char *text_chunks;
  char *chunk_pos;
  char *chunk_end;
};

#define USTRING_TEXT_CHUNK 65536

typedef uint32_t ustring_len_t;

static inline ustring_len_t ustring_text_len(const char *text)
{
  ustring_len_t len;
  std::memcpy(&len, text - sizeof(ustring_len_t), sizeof(len));
  return len;
}

/* A copy of text (len bytes) behind its length, in the current chunk or a
   new one. */
static char *ustring_store_text(UStringMgr_ptr self, const char *text,
                                size_t len)
{
  const size_t align = alignof(ustring_len_t);
  size_t need = sizeof(ustring_len_t) + len + 1;
  need = (need + align - 1) / align * align;
  if (self->chunk_pos == nullptr ||
      (size_t)(self->chunk_end - self->chunk_pos) < need) {
    const size_t header = sizeof(char *);
    size_t size = header + need;
    if (size < USTRING_TEXT_CHUNK) size = USTRING_TEXT_CHUNK;
    char *chunk = (char *)MMalloc(size);
    if (chunk == nullptr) {
      error_unreachable_code_msg(
          "string_alloc: out of memoryMemory in use for UStringMgr = %ld\n",
          (long)self->memory_in_use);
    }
    std::memcpy(chunk, &self->text_chunks, sizeof(char *));
    self->text_chunks = chunk;
    self->chunk_pos = chunk + header;
    self->chunk_end = chunk + size;
  }
  const ustring_len_t stored = (ustring_len_t)len;
  std::memcpy(self->chunk_pos, &stored, sizeof(stored));
  char *copy = self->chunk_pos + sizeof(ustring_len_t);
  std::memcpy(copy, text, len + 1);
  self->chunk_pos += need;
  return copy;
}

/* The bucket of text among the first 511; *len receives its length. */
static inline unsigned ustring_bucket(const char *text, size_t *len)
{
  uint32_t h = 0; /* wrapping 32-bit arithmetic */
  const signed char *p = (const signed char *)text;
  for (; *p != '\0'; ++p) h = (uint32_t)(int32_t)*p + 2u * h;
  *len = (size_t)((const char *)p - text);
  return h % USTRING_HASH_SIZE;
}

unsigned ustring_bucket_of(const char *text)
{
  size_t len;
  return ustring_bucket(text, &len);
}

/* FNV-1a over the text; *len receives its length. */
static inline uint64_t ustring_wide_hash(const char *text, size_t *len)
{
  uint64_t h = 14695981039346656037ull;
  const unsigned char *p = (const unsigned char *)text;
  for (; *p != '\0'; ++p) {
    h ^= *p;
    h *= 1099511628211ull;
  }
  *len = (size_t)((const char *)p - text);
  return h;
}

static inline uint64_t ustring_slot(UStringMgr_ptr self, const char *text,
                                    size_t *len)
{
  if (!self->grown) return ustring_bucket(text, len);
  return ustring_wide_hash(text, len) & (self->bucket_count - 1);
}

/* Moves every record into a table of new_count buckets (a power of 2). */
static void ustring_rehash(UStringMgr_ptr self, uint64_t new_count)
{
  string_TAG **fresh =
      (string_TAG **)MMalloc(sizeof(string_TAG *) * (size_t)new_count);
  if (fresh == nullptr) {
    /* Longer chains are slower, not wrong: keep the table as it is. */
    return;
  }
  std::memset(fresh, 0, sizeof(string_TAG *) * (size_t)new_count);
  for (uint64_t b = 0; b < self->bucket_count; ++b) {
    string_TAG *s = self->buckets[b];
    while (s != nullptr) {
      string_TAG *next = s->link;
      size_t len;
      const uint64_t slot = ustring_wide_hash(s->text, &len) & (new_count - 1);
      s->link = fresh[slot];
      fresh[slot] = s;
      s = next;
    }
  }
  MMfree(self->buckets);
  self->buckets = fresh;
  self->bucket_count = new_count;
  self->grown = true;
}

UStringMgr_ptr UStringMgr_create(void)
{
  UStringMgr_ptr self = (UStringMgr_ptr)MMalloc(sizeof(struct UStringMgr_TAG));
  if (self == nullptr) error_unreachable_code();
  self->count = 0;
  self->memory_in_use = 0;
  self->block_list = nullptr;
  self->free_list = nullptr;
  self->text_chunks = nullptr;
  self->chunk_pos = nullptr;
  self->chunk_end = nullptr;
  self->bucket_count = USTRING_HASH_SIZE;
  self->grown = false;
  self->buckets =
      (string_TAG **)MMalloc(sizeof(string_TAG *) * USTRING_HASH_SIZE);
  if (self->buckets == nullptr) {
    error_unreachable_code_msg(
        "UStringMgr: Out of Memory in allocating the string hash.\n");
  }
  std::memset(self->buckets, 0, sizeof(string_TAG *) * USTRING_HASH_SIZE);
  return self;
}

void UStringMgr_destroy(UStringMgr_ptr self)
{
  char *chunk = self->text_chunks;
  while (chunk != nullptr) {
    char *prev;
    std::memcpy(&prev, chunk, sizeof(char *));
    MMfree(chunk);
    chunk = prev;
  }
  MMfree(self->buckets);
  string_TAG *block = self->block_list;
  while (block != nullptr) {
    string_TAG *prev = block->link;
    MMfree(block);
    block = prev;
  }
  MMfree(self);
}

/* A fresh block: record 0 joins the block list, the rest the free list. */
static void ustring_new_block(UStringMgr_ptr self)
{
  const size_t bytes = sizeof(string_TAG) * USTRING_BLOCK_RECORDS;
  string_TAG *block = (string_TAG *)MMalloc(bytes);
  if (block == nullptr) {
    error_unreachable_code_msg(
        "string_alloc: out of memoryMemory in use for UStringMgr = %ld\n",
        (long)self->memory_in_use);
  }
  self->memory_in_use += (int64_t)bytes;
  block[0].link = self->block_list;
  block[0].text = nullptr;
  self->block_list = block;
  for (int i = 1; i < USTRING_BLOCK_RECORDS - 1; i++) {
    block[i].link = &block[i + 1];
    block[i].text = nullptr;
  }
  block[USTRING_BLOCK_RECORDS - 1].link = nullptr;
  block[USTRING_BLOCK_RECORDS - 1].text = nullptr;
  self->free_list = &block[1];
}

string_ptr UStringMgr_find_string(UStringMgr_ptr self, const char *text)
{
  if (text == nullptr) return nullptr;
  size_t len;
  uint64_t b = ustring_slot(self, text, &len);
  for (string_TAG *s = self->buckets[b]; s != nullptr; s = s->link) {
    if (ustring_text_len(s->text) == len &&
        std::memcmp(s->text, text, len) == 0)
      return s;
  }

  if (self->free_list == nullptr) ustring_new_block(self);
  string_TAG *s = self->free_list;
  self->free_list = s->link;
  self->count++;
  s->text = ustring_store_text(self, text, len);
  // The first table grows at twice as many texts as buckets; the grown one
  // at as many (a lookup then passes few other records, each a miss in
  // memory once the table is large), to twice the texts.
  const uint64_t limit = self->grown ? self->bucket_count : 2 * self->bucket_count;
  if ((uint64_t)self->count > limit) {
    uint64_t size = 1024;
    while (size < 2 * (uint64_t)self->count) size *= 2;
    ustring_rehash(self, size);
    b = ustring_slot(self, text, &len);
  }
  s->link = self->buckets[b];
  self->buckets[b] = s;
  return s;
}

const char *UStringMgr_get_string_text(string_ptr str)
{
  return str != nullptr ? str->text : nullptr;
}

int64_t UStringMgr_get_count(UStringMgr_ptr self)
{
  return self->count;
}

int64_t UStringMgr_get_memory_in_use(UStringMgr_ptr self)
{
  return self->memory_in_use;
}
