// The partitioning kinds of a transition relation, with their names (the
// values of the option partition_method).
#ifndef QORVY_CORE_TRANS_TRANS_H
#define QORVY_CORE_TRANS_TRANS_H

#include <cstdint>

typedef int32_t TransType;

#define TRANS_TYPE_INVALID ((TransType)-1)
#define TRANS_TYPE_MONOLITHIC ((TransType)0)
#define TRANS_TYPE_THRESHOLD ((TransType)1)
#define TRANS_TYPE_IWLS95CP ((TransType)2)

// The code of a whole name, compared case-sensitively; -1 for any other
// text (a prefix or another case does not match) and for null.
TransType TransType_from_string(const char *name);
// "Monolithic", "Threshold", "Iwls95CP", or "Unknown" for any other code.
const char *TransType_to_string(TransType type);

#endif /* QORVY_CORE_TRANS_TRANS_H */
