// Interned strings: 511 buckets of chained records handed out from blocks
// of 1,023 records, so interning costs one hash pass and one chain walk.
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
};

static inline unsigned ustring_bucket(const char *text)
{
  uint32_t h = 0; /* wrapping 32-bit arithmetic */
  for (const signed char *p = (const signed char *)text; *p != '\0'; ++p)
    h = (uint32_t)(int32_t)*p + 2u * h;
  return h % USTRING_HASH_SIZE;
}

unsigned ustring_bucket_of(const char *text)
{
  return ustring_bucket(text);
}

UStringMgr_ptr UStringMgr_create(void)
{
  UStringMgr_ptr self = (UStringMgr_ptr)MMalloc(sizeof(struct UStringMgr_TAG));
  if (self == nullptr) error_unreachable_code();
  self->count = 0;
  self->memory_in_use = 0;
  self->block_list = nullptr;
  self->free_list = nullptr;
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
  for (int i = 0; i < USTRING_HASH_SIZE; i++) {
    for (string_TAG *s = self->buckets[i]; s != nullptr; s = s->link)
      MMfree(s->text);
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
  const unsigned b = ustring_bucket(text);
  for (string_TAG *s = self->buckets[b]; s != nullptr; s = s->link) {
    if (s->text[0] == text[0] && std::strcmp(s->text, text) == 0) return s;
  }

  if (self->free_list == nullptr) ustring_new_block(self);
  string_TAG *s = self->free_list;
  self->free_list = s->link;
  self->count++;
  s->text = util_strsav(text);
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
