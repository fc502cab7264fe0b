// Height-balanced binary search tree keyed through a comparison function,
// with ordered walks and snapshot generators; equal keys are kept, later
// insertions ordered after earlier ones.
#ifndef QORVY_CORE_UTILS_AVL_H
#define QORVY_CORE_UTILS_AVL_H

#define AVL_FORWARD 0
#define AVL_BACKWARD 1

typedef int (*avl_compare_fn)(const void* a, const void* b);
typedef void (*avl_free_fn)(void* item);
typedef void (*avl_visit_fn)(void* key, void* value);

typedef struct avl_node avl_node;
struct avl_node {
  avl_node* left;
  avl_node* right;
  void* key;
  void* value;
  int height;  // a leaf is 0, an empty subtree counts as -1
};

typedef struct avl_table {
  avl_node* root;
  avl_compare_fn compar;
  int num_entries;
} avl_table;

typedef struct avl_generator {
  avl_table* tree;
  // Copies of the entries in walk order when the generator was made, so a
  // later change of the tree can neither overrun nor dangle.
  avl_node* nodes;
  int count;        // number of entries taken
  int count_index;  // next entry to hand out
} avl_generator;

// An empty tree; release with avl_free_table.
avl_table* avl_init_table(avl_compare_fn compar);
// Adds an entry; returns 1 when an equal key was met on the way down.
int avl_insert(avl_table* tree, void* key, void* value);
// 1: an equal key exists; 0: the key was added with a null value. Either
// way *slot_p (when given) receives the address of the entry's value.
int avl_find_or_add(avl_table* tree, void* key, void*** slot_p);
int avl_lookup(avl_table* tree, void* key, void** value_p);
// Removes an entry equal to *key_p; its stored key goes back to *key_p.
int avl_delete(avl_table* tree, void** key_p, void** value_p);
int avl_first(avl_table* tree, void** key_p, void** value_p);
int avl_last(avl_table* tree, void** key_p, void** value_p);
int avl_count(avl_table* tree);
// Ascending for AVL_FORWARD (0), descending for any other direction.
void avl_foreach(avl_table* tree, avl_visit_fn func, int direction);
// Takes the entries in order now; later changes of the tree are not seen.
avl_generator* avl_init_gen(avl_table* tree, int direction);
int avl_gen(avl_generator* gen, void** key_p, void** value_p);
void avl_free_gen(avl_generator* gen);
// Calls the functions (when given) on every key and value, frees the tree.
void avl_free_table(avl_table* tree, avl_free_fn key_free,
                    avl_free_fn value_free);
// Three-way comparison of keys that are integers.
int avl_numcmp(const void* a, const void* b);

#endif
