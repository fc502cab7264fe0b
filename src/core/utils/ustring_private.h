// The bucket rule of the interned-string manager, for its tests.
#ifndef QORVY_CORE_UTILS_USTRING_PRIVATE_H
#define QORVY_CORE_UTILS_USTRING_PRIVATE_H

#include "core/utils/ustring.h"

#define USTRING_HASH_SIZE 511
#define USTRING_BLOCK_RECORDS 1023

/* The bucket of a text among the 511. */
unsigned ustring_bucket_of(const char *text);

#endif /* QORVY_CORE_UTILS_USTRING_PRIVATE_H */
