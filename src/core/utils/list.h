// Doubly linked list of untyped items with handles (one item, valid while
// it stays in the list) and generators (a position between two items that
// moves, inserts and deletes there). Operations answer status codes.
#ifndef QORVY_CORE_UTILS_LIST_H
#define QORVY_CORE_UTILS_LIST_H

#include <cstdint>

typedef void* lsGeneric;
typedef int lsStatus;

typedef struct ls_list ls_list;
typedef ls_list* lsList;
typedef struct ls_cell* lsHandle;
typedef struct ls_gen* lsGen;

// Status codes.
#define LS_OK 0
#define LS_NOMORE -1    // no item: empty list, or a generator at its end
#define LS_BADSTATE -2  // a foreach callback answered an unknown code
#define LS_BADPARAM -3  // no item on the requested side of a generator
// Foreach callback codes (besides LS_OK).
#define LS_STOP 3
#define LS_DELETE 4
// Placements for lsGenHandle.
#define LS_BEFORE 1
#define LS_AFTER 2
// No handle wanted.
#define LS_NH ((lsHandle*)0)

typedef lsGeneric (*lsCopyFn)(lsGeneric item);
typedef void (*lsFreeFn)(lsGeneric item);
typedef lsStatus (*lsForeachFn)(lsGeneric item, lsGeneric arg);
typedef int (*lsCompareFn)(lsGeneric a, lsGeneric b);

// lsAppend copy function meaning "every item is itself a list: copy it".
#define LS_COPY_LISTS (reinterpret_cast<lsCopyFn>(~static_cast<uintptr_t>(0)))

lsList lsCreate(void);
lsList lsSingleton(lsGeneric item, lsHandle* handle);
// Calls del_func (when given) on each item from the first, then frees the
// list; null does nothing.
lsStatus lsDestroy(lsList list, lsFreeFn del_func);
// Frees every inner list (not their items), then the outer one.
lsStatus lsDestroyListList(lsList list);
int lsLength(lsList list);

lsStatus lsNewBegin(lsList list, lsGeneric item, lsHandle* handle);
lsStatus lsNewEnd(lsList list, lsGeneric item, lsHandle* handle);
// LS_NOMORE with a null item (and handle) on an empty list.
lsStatus lsFirstItem(lsList list, lsGeneric* item, lsHandle* handle);
lsStatus lsLastItem(lsList list, lsGeneric* item, lsHandle* handle);
lsStatus lsDelBegin(lsList list, lsGeneric* item);
lsStatus lsDelEnd(lsList list, lsGeneric* item);

// Generators; release each with lsFinish.
lsGen lsStart(lsList list);
lsGen lsEnd(lsList list);
// A generator just before (LS_BEFORE bit) or else just after (LS_AFTER bit)
// the handle's item, which is handed back; null for any other placement.
lsGen lsGenHandle(lsHandle handle, lsGeneric* item, int placement);
lsStatus lsNext(lsGen gen, lsGeneric* item, lsHandle* handle);
lsStatus lsPrev(lsGen gen, lsGeneric* item, lsHandle* handle);
lsStatus lsInBefore(lsGen gen, lsGeneric item, lsHandle* handle);
lsStatus lsInAfter(lsGen gen, lsGeneric item, lsHandle* handle);
lsStatus lsDelBefore(lsGen gen, lsGeneric* item);
lsStatus lsDelAfter(lsGen gen, lsGeneric* item);
lsStatus lsFinish(lsGen gen);

lsList lsQueryHandle(lsHandle handle);
lsGeneric lsFetchHandle(lsHandle handle);
lsStatus lsRemoveItem(lsHandle handle, lsGeneric* item);

// Codes of the callback: LS_OK go on, LS_STOP stop (answered), LS_DELETE
// delete the item just visited; anything else answers LS_BADSTATE.
lsStatus lsForeach(lsList list, lsForeachFn func, lsGeneric arg);
lsStatus lsBackeach(lsList list, lsForeachFn func, lsGeneric arg);

// A new list of the items, or of copy_func's results for them.
lsList lsCopy(lsList list, lsCopyFn copy_func);
lsList lsCopyListList(lsList list);
// Appends list2's items (or their copies) to list1; list2 is unchanged.
void lsJoin(lsList list1, lsList list2, lsCopyFn copy_func);
// A new list of list1's items followed by list2's; LS_COPY_LISTS copies
// each item as a list of the same items.
lsList lsAppend(lsList list1, lsList list2, lsCopyFn copy_func);

// Stable merge sort.
lsStatus lsSort(lsList list, lsCompareFn compare);
// On a sorted list, drops each item equal to the last item kept before it,
// calling del_func (when given) on each dropped item.
lsStatus lsUniq(lsList list, lsCompareFn compare, lsFreeFn del_func);

#endif
