// Decision-diagram package entry points and the names of the dynamic
// reordering methods.
#ifndef QORVY_CORE_DD_DD_H
#define QORVY_CORE_DD_DD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct DDMgr_TAG *DDMgr_ptr;

// Reordering method codes.
typedef enum {
  REORDER_SAME = 0,
  REORDER_NONE = 1,
  REORDER_RANDOM = 2,
  REORDER_RANDOM_PIVOT = 3,
  REORDER_SIFT = 4,
  REORDER_SIFT_CONV = 5,
  REORDER_SYMM_SIFT = 6,
  REORDER_SYMM_SIFT_CONV = 7,
  REORDER_WINDOW2 = 8,
  REORDER_WINDOW3 = 9,
  REORDER_WINDOW4 = 10,
  REORDER_WINDOW2_CONV = 11,
  REORDER_WINDOW3_CONV = 12,
  REORDER_WINDOW4_CONV = 13,
  REORDER_GROUP_SIFT = 14,
  REORDER_GROUP_SIFT_CONV = 15,
  REORDER_ANNEALING = 16,
  REORDER_GENETIC = 17,
  REORDER_LINEAR = 18,
  REORDER_LINEAR_CONV = 19,
  REORDER_EXACT = 21
} dd_reorderingtype;

void Dd_init(TamrixEnv_ptr env);
void Dd_quit(TamrixEnv_ptr env);

// Switch dynamic reordering on (a code other than 0 also becomes the
// method) or off in the manager; the method is kept when switching off.
void dd_autodyn_enable(DDMgr_ptr dd, int method);
void dd_autodyn_disable(DDMgr_ptr dd);

// Name of a method code; an unknown code is fatal ("unrecognized method").
const char *DynOrderTypeConvertToString(int method);
// Code of a method name; "same" gives 0, any unknown name 1 (none).
int StringConvertToDynOrderType(const char *name);

#endif
