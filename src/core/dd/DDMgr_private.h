// The record of the decision-diagram manager, for the files of this
// package.
#ifndef QORVY_CORE_DD_DDMGR_PRIVATE_H
#define QORVY_CORE_DD_DDMGR_PRIVATE_H

#include "core/dd/dd.h"
#include "core/utils/object_private.h"

typedef struct ErrorMgr_TAG *ErrorMgr_ptr;

typedef struct DDMgr_TAG {
  INHERITS_FROM(EnvObject);
  KddManager *dd;
  // Taken at creation: the error manager outlives the decision-diagram
  // package in every start-up and reset sequence.
  ErrorMgr_ptr errors;
} DDMgr;

// Reports a failure of the named operation through the error manager
// ("%s" with the message); does not return.
[[noreturn]] void dd_report(DDMgr_ptr mgr, const char *message);

#endif
