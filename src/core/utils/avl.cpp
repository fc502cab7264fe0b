// Height-balanced (AVL) binary search tree after Adelson-Velsky and Landis:
// search records the slots passed on the way down, and rebalancing walks
// them back up with single and double rotations.
#include "core/utils/avl.h"

#include <cstdint>

#include "core/utils/utils.h"

// An AVL tree of height 64 would hold more than 2^44 nodes.
static const int AVL_MAX_DEPTH = 64;

// Counting an empty subtree as -1 lets a leaf come out as max(-1, -1) + 1 = 0 without a special
// case.
static inline int avl_height(const avl_node* n) {
  return n == NULL ? -1 : n->height;
}

static inline void avl_fix_height(avl_node* n) {
  int hl = avl_height(n->left);
  int hr = avl_height(n->right);
  n->height = (hl > hr ? hl : hr) + 1;
}

static inline int avl_num_three_way(const void* a, const void* b) {
  intptr_t x = (intptr_t)a;
  intptr_t y = (intptr_t)b;
  // Comparing instead of subtracting avoids overflow and the loss of high bits in an int: 5
  // against 9 gives 0 - 1 = -1.
  return (x > y) - (x < y);
}

// The searched key always goes first.
static inline int avl_compare(const avl_table* tree, const void* key,
                              const void* node_key) {
  // The built-in integer comparison is recognised by its address and done inline, which saves an
  // indirect call per level and gives the same result.
  if (tree->compar == avl_numcmp) return avl_num_three_way(key, node_key);
  return tree->compar(key, node_key);
}

int avl_numcmp(const void* a, const void* b) {
  return avl_num_three_way(a, b);
}

// Requires a left subtree two levels higher than the right one. Writing the new top through slot
// updates the parent's link or the tree's root alike.
static void avl_rotate_right(avl_node** slot) {
  avl_node* node = *slot;
  avl_node* l = node->left;
  // A tie, possible after a deletion, must take the single rotation: a double one could leave l
  // with subtrees two levels apart.
  if (avl_height(l->right) <= avl_height(l->left)) {
    node->left = l->right;
    l->right = node;
    // node now hangs below l, so its height has to be settled first. For the chain 3, 2, 1, node 3
    // drops to height 0 and 2 becomes the top with height 1.
    avl_fix_height(node);
    avl_fix_height(l);
    *slot = l;
  } else {
    // The inner grandchild m lies between l and node in order, so it becomes the top and its two
    // subtrees are shared out. With 3 on top, 1 to its left and 2 to the right of 1, 2 ends above
    // 1 and 3.
    avl_node* m = l->right;
    l->right = m->left;
    node->left = m->right;
    m->left = l;
    m->right = node;
    avl_fix_height(l);
    avl_fix_height(node);
    avl_fix_height(m);
    *slot = m;
  }
}

// Mirror image of avl_rotate_right, for a right subtree two levels higher; ties again go to the
// single rotation.
static void avl_rotate_left(avl_node** slot) {
  avl_node* node = *slot;
  avl_node* r = node->right;
  if (avl_height(r->right) >= avl_height(r->left)) {
    node->right = r->left;
    r->left = node;
    avl_fix_height(node);
    avl_fix_height(r);
    *slot = r;
  } else {
    avl_node* m = r->left;
    r->left = m->right;
    node->right = m->left;
    m->right = r;
    m->left = node;
    avl_fix_height(r);
    avl_fix_height(node);
    avl_fix_height(m);
    *slot = m;
  }
}

// Rebalances the slots path[0..n-1] from the deepest up. An unchanged
// height ends the walk, since nothing above can have changed; with force
// the deepest node is always recomputed (it has just received new
// subtrees).
static void avl_rebalance(avl_node*** path, int n, bool force) {
  // Each slot lies in an ancestor or is the root pointer. Working from the deepest up changes only
  // links at or below the current slot, so the shallower addresses in path stay valid.
  for (int i = n - 1; i >= 0; --i) {
    avl_node** slot = path[i];
    avl_node* node = *slot;
    int hl = avl_height(node->left);
    int hr = avl_height(node->right);
    if (hr - hl < -1) {
      avl_rotate_right(slot);
    } else if (hr - hl > 1) {
      avl_rotate_left(slot);
    } else {
      int h = (hl > hr ? hl : hr) + 1;
      // Adding a second leaf under a node of height 1 recomputes 1 and stops here; adding the
      // first leaf under a node of height 0 gives 1, and the walk goes on.
      if (h == node->height && !(force && i == n - 1)) return;
      node->height = h;
    }
  }
}

static avl_node* avl_new_node(void* key, void* value) {
  avl_node* n = ALLOC(avl_node, 1);
  n->left = NULL;
  n->right = NULL;
  n->key = key;
  n->value = value;
  n->height = 0;
  return n;
}

avl_table* avl_init_table(avl_compare_fn compar) {
  avl_table* tree = ALLOC(avl_table, 1);
  tree->root = NULL;
  tree->compar = compar;
  tree->num_entries = 0;
  return tree;
}

// Links a new node at the empty slot reached by descending from the root
// (equal keys go right) and rebalances; returns the node.
static avl_node* avl_add(avl_table* tree, void* key, void* value,
                         int* met_equal) {
  avl_node** path[AVL_MAX_DEPTH];
  int n = 0;
  avl_node** slot = &tree->root;
  *met_equal = 0;
  while (*slot != NULL) {
    // Only the ancestors are recorded. The new node's own slot is left out, since its height 0 is
    // already right.
    path[n++] = slot;
    int cmp = avl_compare(tree, key, (*slot)->key);
    if (cmp == 0) *met_equal = 1;
    // Going right on equality places a new entry after all its equals in order, even where
    // rotations have moved some of them to a left subtree.
    slot = cmp < 0 ? &(*slot)->left : &(*slot)->right;
  }
  avl_node* node = avl_new_node(key, value);
  *slot = node;
  tree->num_entries += 1;
  avl_rebalance(path, n, false);
  return node;
}

int avl_insert(avl_table* tree, void* key, void* value) {
  int met_equal;
  avl_add(tree, key, value, &met_equal);
  return met_equal;
}

// Among several equal keys, the one nearest the root is returned, which need not be the first
// inserted.
static avl_node* avl_find_node(avl_table* tree, const void* key) {
  avl_node* node = tree->root;
  while (node != NULL) {
    int cmp = avl_compare(tree, key, node->key);
    if (cmp == 0) return node;
    node = cmp < 0 ? node->left : node->right;
  }
  return NULL;
}

int avl_find_or_add(avl_table* tree, void* key, void*** slot_p) {
  avl_node* node = avl_find_node(tree, key);
  int found = 1;
  if (node == NULL) {
    int met_equal;
    // On a miss the tree is descended a second time, since the search keeps no path for
    // rebalancing.
    node = avl_add(tree, key, NULL, &met_equal);
    found = 0;
  }
  // Rotations move nodes, never their records, so the address holds.
  if (slot_p != NULL) *slot_p = &node->value;
  return found;
}

// The return value tells an absent key from one stored with a null value; *value_p is left
// untouched on a miss.
int avl_lookup(avl_table* tree, void* key, void** value_p) {
  avl_node* node = avl_find_node(tree, key);
  if (node == NULL) return 0;
  if (value_p != NULL) *value_p = node->value;
  return 1;
}

// Runs in three stages: find the entry while recording its ancestors, unlink it, then restore
// balance upwards. If no key matches, neither output is written.
int avl_delete(avl_table* tree, void** key_p, void** value_p) {
  avl_node** path[AVL_MAX_DEPTH];
  int n = 0;
  avl_node** slot = &tree->root;
  while (*slot != NULL) {
    int cmp = avl_compare(tree, *key_p, (*slot)->key);
    // Leaving before the slot is recorded makes path end at the parent of the match.
    if (cmp == 0) break;
    path[n++] = slot;
    slot = cmp < 0 ? &(*slot)->left : &(*slot)->right;
  }
  avl_node* node = *slot;
  if (node == NULL) return 0;

  *key_p = node->key;
  if (value_p != NULL) *value_p = node->value;

  // With no left child, the right subtree (possibly empty) moves up whole. Its heights still hold,
  // so only the ancestors need rebalancing.
  if (node->left == NULL) {
    *slot = node->right;
    avl_rebalance(path, n, false);
  } else {
    // Replace by the in-order predecessor, the rightmost node on the left.
    avl_node** sub[AVL_MAX_DEPTH];
    int m = 0;
    avl_node** pslot = &node->left;
    while ((*pslot)->right != NULL) {
      sub[m++] = pslot;
      pslot = &(*pslot)->right;
    }
    // The predecessor node itself is relinked rather than its key and value copied, so value
    // addresses obtained from avl_find_or_add for other entries stay valid.
    avl_node* pred = *pslot;
    *pslot = pred->left;
    // sub starts with the slot inside node, so this must run before node's links are copied: a
    // rotation may change node->left. It also covers a predecessor directly below node, whose own
    // left subtree has by then become node->left.
    avl_rebalance(sub, m, false);
    pred->left = node->left;
    pred->right = node->right;
    pred->height = node->height;
    *slot = pred;
    // The replaced position joins the path because its left subtree may have become lower. The
    // forced step keeps the walk from stopping there on the height just copied from node.
    path[n++] = slot;
    avl_rebalance(path, n, true);
  }
  MMfree(node);
  tree->num_entries -= 1;
  return 1;
}

int avl_first(avl_table* tree, void** key_p, void** value_p) {
  avl_node* node = tree->root;
  if (node == NULL) return 0;
  while (node->left != NULL) node = node->left;
  if (key_p != NULL) *key_p = node->key;
  if (value_p != NULL) *value_p = node->value;
  return 1;
}

int avl_last(avl_table* tree, void** key_p, void** value_p) {
  avl_node* node = tree->root;
  if (node == NULL) return 0;
  while (node->right != NULL) node = node->right;
  if (key_p != NULL) *key_p = node->key;
  if (value_p != NULL) *value_p = node->value;
  return 1;
}

int avl_count(avl_table* tree) { return tree->num_entries; }

// The links of node are read again after func returns, so func must not delete entries. Entries
// with equal keys come in insertion order forward and in reverse order backward.
static void avl_walk(avl_node* node, avl_visit_fn func, int direction) {
  if (node == NULL) return;
  if (direction == AVL_FORWARD) {
    avl_walk(node->left, func, direction);
    func(node->key, node->value);
    avl_walk(node->right, func, direction);
  } else {
    avl_walk(node->right, func, direction);
    func(node->key, node->value);
    avl_walk(node->left, func, direction);
  }
}

void avl_foreach(avl_table* tree, avl_visit_fn func, int direction) {
  avl_walk(tree->root, func, direction);
}

static void avl_collect(avl_node* node, avl_generator* gen, int direction) {
  if (node == NULL) return;
  avl_node* first = direction == AVL_FORWARD ? node->left : node->right;
  avl_node* second = direction == AVL_FORWARD ? node->right : node->left;
  avl_collect(first, gen, direction);
  // The whole node is copied, but the generator uses only key and value; the copied child links
  // may go stale.
  gen->nodes[gen->count++] = *node;
  avl_collect(second, gen, direction);
}

avl_generator* avl_init_gen(avl_table* tree, int direction) {
  avl_generator* gen = ALLOC(avl_generator, 1);
  gen->tree = tree;
  // num_entries is exactly the number of nodes avl_collect will store, so the array needs no
  // growth.
  gen->nodes = ALLOC(avl_node, tree->num_entries);
  gen->count = 0;
  gen->count_index = 0;
  avl_collect(tree->root, gen, direction);
  return gen;
}

int avl_gen(avl_generator* gen, void** key_p, void** value_p) {
  // A tree that shrank since the snapshot ends the walk early, one that
  // grew cannot push it past its array.
  int limit = gen->count;
  // With 5 entries taken and 2 deleted since, the walk stops after the third. The tree's count is
  // read at each step, so the tree must outlive the stepping.
  if (gen->tree->num_entries < limit) limit = gen->tree->num_entries;
  if (gen->count_index >= limit) return 0;
  const avl_node* node = &gen->nodes[gen->count_index++];
  if (key_p != NULL) *key_p = node->key;
  if (value_p != NULL) *value_p = node->value;
  return 1;
}

void avl_free_gen(avl_generator* gen) {
  MMfree(gen->nodes);
  MMfree(gen);
}

// Children go first because their links are read from the node being freed. An item stored in
// several entries is handed to its function once for each of them.
static void avl_free_nodes(avl_node* node, avl_free_fn key_free,
                           avl_free_fn value_free) {
  if (node == NULL) return;
  avl_free_nodes(node->left, key_free, value_free);
  avl_free_nodes(node->right, key_free, value_free);
  if (key_free != NULL) key_free(node->key);
  if (value_free != NULL) value_free(node->value);
  MMfree(node);
}

void avl_free_table(avl_table* tree, avl_free_fn key_free,
                    avl_free_fn value_free) {
  avl_free_nodes(tree->root, key_free, value_free);
  MMfree(tree);
}
