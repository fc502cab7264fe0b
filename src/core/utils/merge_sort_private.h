// Bottom-up merge sort of singly linked cells (fields element and next),
// stable and without allocation; shared by Olist and Slist.
#ifndef QORVY_CORE_UTILS_MERGE_SORT_PRIVATE_H
#define QORVY_CORE_UTILS_MERGE_SORT_PRIVATE_H

#include <cstddef>

// Sorts the chain from head; returns the new head and stores the new last
// cell in *last. Runs of k cells are merged pairwise, k doubling, until a
// pass performs at most one merge. The right head is taken only when the
// left one compares greater, so equal elements keep their order.
template <typename Cell, typename Compare>
Cell* linked_merge_sort(Cell* head, Compare cmp, void* arg, Cell** last) {
  if (head == NULL) {
    *last = NULL;
    return NULL;
  }
  for (size_t k = 1;; k *= 2) {
    Cell* p = head;
    Cell* tail = NULL;
    head = NULL;
    size_t merges = 0;
    while (p != NULL) {
      merges += 1;
      Cell* q = p;
      size_t psize = 0;
      while (psize < k && q != NULL) {
        psize += 1;
        q = q->next;
      }
      size_t qsize = k;
      while (psize > 0 || (qsize > 0 && q != NULL)) {
        Cell* e;
        if (psize == 0) {
          e = q;
          q = q->next;
          qsize -= 1;
        } else if (qsize == 0 || q == NULL) {
          e = p;
          p = p->next;
          psize -= 1;
        } else if (cmp(p->element, q->element, arg) > 0) {
          e = q;
          q = q->next;
          qsize -= 1;
        } else {
          e = p;
          p = p->next;
          psize -= 1;
        }
        if (tail != NULL) tail->next = e;
        else head = e;
        tail = e;
      }
      p = q;
    }
    tail->next = NULL;
    if (merges <= 1) {
      *last = tail;
      return head;
    }
  }
}

#endif
