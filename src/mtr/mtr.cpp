// Variable group trees: node records, tree building, groups of level ranges,
// sibling swaps, the text forms and the group-file reader.
#include "mtr/mtr.h"

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

MtrGroupNode* Mtr_AllocNode() { return static_cast<MtrGroupNode*>(std::malloc(sizeof(MtrGroupNode))); }

void Mtr_DeallocNode(MtrGroupNode* node) { std::free(node); }

MtrGroupNode* Mtr_InitTree() {
  MtrGroupNode* n = Mtr_AllocNode();
  if (n == nullptr) return nullptr;
  n->flags = MTR_DEFAULT;
  n->parent = n->child = n->elder = n->younger = n->youngest = nullptr;
  return n;
}

MtrGroupNode* Mtr_InitGroupTree(int lower, int size) {
  MtrGroupNode* n = Mtr_InitTree();
  if (n == nullptr) return nullptr;
  n->low = static_cast<unsigned>(lower);
  n->size = static_cast<unsigned>(size);
  return n;
}

void Mtr_FreeTree(MtrGroupNode* node) {
  // Iterate along the siblings so that long sibling lists do not recurse.
  while (node != nullptr) {
    MtrGroupNode* next = node->younger;
    if ((node->flags & MTR_TERMINAL) == 0) Mtr_FreeTree(node->child);
    Mtr_DeallocNode(node);
    node = next;
  }
}

MtrGroupNode* Mtr_CopyTree(MtrGroupNode* node, int expansion) {
  if (node == nullptr || expansion < 1) return nullptr;
  MtrGroupNode* copy = Mtr_AllocNode();
  if (copy == nullptr) return nullptr;
  unsigned e = static_cast<unsigned>(expansion);
  copy->flags = node->flags;
  copy->low = node->low * e;
  copy->size = node->size * e;
  copy->index = node->index * e;
  copy->parent = copy->child = copy->elder = copy->younger = copy->youngest = nullptr;
  if (node->child != nullptr) {
    copy->child = Mtr_CopyTree(node->child, expansion);
    if (copy->child == nullptr) {
      Mtr_DeallocNode(copy);
      return nullptr;
    }
  }
  if (node->younger != nullptr) {
    copy->younger = Mtr_CopyTree(node->younger, expansion);
    if (copy->younger == nullptr) {
      Mtr_FreeTree(copy->child);
      Mtr_DeallocNode(copy);
      return nullptr;
    }
  }
  for (MtrGroupNode* c = copy->child; c != nullptr; c = c->younger) {
    c->parent = copy;
    copy->youngest = c;
  }
  if (copy->younger != nullptr) copy->younger->elder = copy;
  return copy;
}

void Mtr_MakeFirstChild(MtrGroupNode* parent, MtrGroupNode* child) {
  child->parent = parent;
  child->younger = parent->child;
  child->elder = nullptr;
  if (parent->child != nullptr)
    parent->child->elder = child;
  else
    parent->youngest = child;
  parent->child = child;
}

void Mtr_MakeLastChild(MtrGroupNode* parent, MtrGroupNode* child) {
  child->parent = parent;
  child->younger = nullptr;
  MtrGroupNode* last = parent->youngest;
  if (last == nullptr)
    parent->child = child;
  else
    last->younger = child;
  child->elder = last;
  parent->youngest = child;
}

void Mtr_MakeNextSibling(MtrGroupNode* node, MtrGroupNode* sibling) {
  sibling->parent = node->parent;
  sibling->younger = node->younger;
  sibling->elder = node;
  if (node->younger != nullptr)
    node->younger->elder = sibling;
  else if (node->parent != nullptr)
    node->parent->youngest = sibling;
  node->younger = sibling;
}

MtrGroupNode* Mtr_CreateFirstChild(MtrGroupNode* parent) {
  MtrGroupNode* child = Mtr_InitTree();
  if (child == nullptr) return nullptr;
  Mtr_MakeFirstChild(parent, child);
  return child;
}

MtrGroupNode* Mtr_CreateLastChild(MtrGroupNode* parent) {
  MtrGroupNode* child = Mtr_InitTree();
  if (child == nullptr) return nullptr;
  Mtr_MakeLastChild(parent, child);
  return child;
}

static unsigned long mtr_end(const MtrGroupNode* n) { return static_cast<unsigned long>(n->low) + n->size; }

static MtrGroupNode* mtr_new_group(unsigned low, unsigned size, unsigned flags) {
  MtrGroupNode* n = Mtr_InitTree();
  if (n == nullptr) return nullptr;
  n->low = low;
  n->size = size;
  n->flags = flags;
  n->index = low;
  return n;
}

MtrGroupNode* Mtr_MakeGroup(MtrGroupNode* root, unsigned low, unsigned size, unsigned flags) {
  if (root == nullptr || size == 0) return nullptr;
  unsigned long e = static_cast<unsigned long>(low) + size;
  if (low < root->low || e > mtr_end(root)) return nullptr;
  MtrGroupNode* p = root;
  for (;;) {
    if (p->low == low && p->size == size) {
      p->flags = flags;
      return p;
    }
    if (p->child == nullptr) {
      MtrGroupNode* n = mtr_new_group(low, size, flags);
      if (n == nullptr) return nullptr;
      n->parent = p;
      p->child = n;
      p->youngest = n;
      return n;
    }
    // First child that ends after low. The children are ordered and
    // disjoint, so from the last child's low on the answer is at the end.
    MtrGroupNode* previous = nullptr;
    MtrGroupNode* first = p->child;
    MtrGroupNode* last_child = p->youngest;
    if (low >= last_child->low) {
      first = last_child;
      previous = first->elder;
      if (mtr_end(first) <= low) {
        previous = first;
        first = nullptr;
      }
    } else {
      while (first != nullptr && mtr_end(first) <= low) {
        previous = first;
        first = first->younger;
      }
    }
    if (first == nullptr) {
      MtrGroupNode* n = mtr_new_group(low, size, flags);
      if (n == nullptr) return nullptr;
      n->parent = p;
      n->elder = previous;
      previous->younger = n;
      p->youngest = n;
      return n;
    }
    if (first->low <= low && e <= mtr_end(first)) {
      p = first;
      continue;
    }
    if (e <= first->low) {
      // In the gap before first.
      MtrGroupNode* n = mtr_new_group(low, size, flags);
      if (n == nullptr) return nullptr;
      n->parent = p;
      n->elder = previous;
      n->younger = first;
      first->elder = n;
      if (previous == nullptr)
        p->child = n;
      else
        previous->younger = n;
      return n;
    }
    if (low > first->low || e < mtr_end(first)) return nullptr;  // would cut first
    // Find the run of children from first that lies inside [low, e).
    MtrGroupNode* last = first;  // last adopted child
    for (MtrGroupNode* c = first->younger; c != nullptr; c = c->younger) {
      if (mtr_end(c) < e) {
        last = c;
        continue;
      }
      if (mtr_end(c) == e) {
        last = c;
      } else if (c->low < e) {
        return nullptr;  // a cut
      }
      break;
    }
    MtrGroupNode* n = mtr_new_group(low, size, flags);
    if (n == nullptr) return nullptr;
    n->parent = p;
    n->elder = previous;
    n->younger = last->younger;
    if (previous == nullptr)
      p->child = n;
    else
      previous->younger = n;
    if (last->younger != nullptr)
      last->younger->elder = n;
    else
      p->youngest = n;
    first->elder = nullptr;
    last->younger = nullptr;
    n->child = first;
    n->youngest = last;
    for (MtrGroupNode* c = first; c != nullptr; c = c->younger) c->parent = n;
    return n;
  }
}

MtrGroupNode* Mtr_FindGroup(MtrGroupNode* root, unsigned low, unsigned size) {
  if (root == nullptr || size == 0) return nullptr;
  unsigned long e = static_cast<unsigned long>(low) + size;
  if (low < root->low || e > mtr_end(root)) return nullptr;
  MtrGroupNode* p = root;
  for (;;) {
    if (p->low == low && p->size == size) return p;
    if (p->child == nullptr) return nullptr;
    MtrGroupNode* first = p->child;
    while (first != nullptr && mtr_end(first) <= low) first = first->younger;
    if (first == nullptr || first->low > low || e > mtr_end(first)) return nullptr;
    p = first;
  }
}

MtrGroupNode* Mtr_DissolveGroup(MtrGroupNode* group) {
  if (group == nullptr || group->parent == nullptr) return nullptr;
  MtrGroupNode* parent = group->parent;
  if ((group->flags & MTR_TERMINAL) == 0 && group->child != nullptr) {
    MtrGroupNode* first = group->child;
    MtrGroupNode* last = first;
    for (MtrGroupNode* c = first; c != nullptr; c = c->younger) {
      c->parent = parent;
      last = c;
    }
    first->elder = group->elder;
    last->younger = group->younger;
    if (group->younger != nullptr)
      group->younger->elder = last;
    else
      parent->youngest = last;
    if (group->elder != nullptr)
      group->elder->younger = first;
    else
      parent->child = first;
  } else {
    if (group->younger != nullptr)
      group->younger->elder = group->elder;
    else if (parent->youngest == group)
      parent->youngest = group->elder;
    if (group->elder != nullptr) group->elder->younger = group->younger;
    if (parent->child == group) {
      if (group->elder != nullptr) {
        std::fprintf(stderr, "FAILING GROUP: low=%d, idx=%d, size=%d\n", static_cast<int>(group->low),
                     static_cast<int>(group->index), static_cast<int>(group->size));
        std::fprintf(stderr, "Elder that should be null: low=%d, idx=%d, size=%d\n",
                     static_cast<int>(group->elder->low), static_cast<int>(group->elder->index),
                     static_cast<int>(group->elder->size));
      }
      parent->child = group->younger;
    }
    // The children of a terminal group go with it: nothing else reaches them.
    if ((group->flags & MTR_TERMINAL) != 0) Mtr_FreeTree(group->child);
  }
  Mtr_DeallocNode(group);
  return parent;
}

// Whether every level of the subtree stays non-negative when moved up by d.
static bool mtr_can_shift_up(const MtrGroupNode* n, unsigned d) {
  if (n->low < d) return false;
  if ((n->flags & MTR_TERMINAL) == 0)
    for (const MtrGroupNode* c = n->child; c != nullptr; c = c->younger)
      if (!mtr_can_shift_up(c, d)) return false;
  return true;
}

static void mtr_shift(MtrGroupNode* n, long d) {
  n->low = static_cast<unsigned>(static_cast<long>(n->low) + d);
  if ((n->flags & MTR_TERMINAL) == 0)
    for (MtrGroupNode* c = n->child; c != nullptr; c = c->younger) mtr_shift(c, d);
}

int Mtr_SwapGroups(MtrGroupNode* first, MtrGroupNode* second) {
  if (first == nullptr || second == nullptr) return 0;
  MtrGroupNode* a;
  MtrGroupNode* b;
  if (first->younger == second) {
    a = first;
    b = second;
  } else if (second->younger == first) {
    a = second;
    b = first;
  } else {
    return 0;
  }
  MtrGroupNode* parent = a->parent;
  if (parent == nullptr || parent != b->parent) return 0;
  // Check before touching anything, so a refusal leaves the tree as it was.
  if (!mtr_can_shift_up(b, a->size)) return 0;
  MtrGroupNode* elder = a->elder;
  MtrGroupNode* after = b->younger;
  if (elder == nullptr)
    parent->child = b;
  else
    elder->younger = b;
  b->elder = elder;
  b->younger = a;
  a->elder = b;
  a->younger = after;
  if (after != nullptr)
    after->elder = a;
  else
    parent->youngest = a;
  unsigned asize = a->size;
  mtr_shift(a, static_cast<long>(b->size));
  mtr_shift(b, -static_cast<long>(asize));
  return 1;
}

void Mtr_PrintTree(MtrGroupNode* node) {
  for (MtrGroupNode* n = node; n != nullptr; n = n->younger) {
    std::printf("N=0x%-8lx C=0x%-8lx Y=0x%-8lx E=0x%-8lx P=0x%-8lx F=%x L=%d S=%d\n",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n->child)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n->younger)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n->elder)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n->parent)), n->flags,
                static_cast<int>(n->low), static_cast<int>(n->size));
    if ((n->flags & MTR_TERMINAL) == 0) Mtr_PrintTree(n->child);
  }
}

static void mtr_print_group(FILE* fp, MtrGroupNode* n) {
  std::fprintf(fp, "(%d", static_cast<int>(n->low));
  if ((n->flags & MTR_TERMINAL) != 0 || n->child == nullptr)
    std::fputc(',', fp);
  else
    for (MtrGroupNode* c = n->child; c != nullptr; c = c->younger) mtr_print_group(fp, c);
  std::fprintf(fp, "%d", static_cast<int>(n->low + n->size - 1));
  if (n->flags != 0) {
    std::fputc('|', fp);
    if (n->flags & MTR_FIXED) std::fputc('F', fp);
    if (n->flags & MTR_NEWNODE) std::fputc('N', fp);
    if (n->flags & MTR_SOFT) std::fputc('S', fp);
  }
  std::fputc(')', fp);
  if (n->parent == nullptr) std::fputc('\n', fp);
}

void mtrPrintGroupsTo(FILE* fp, MtrGroupNode* root) {
  if (root != nullptr) mtr_print_group(fp, root);
}

void Mtr_PrintGroups(MtrGroupNode* root, int silent) {
  if (silent == 0) mtrPrintGroupsTo(stdout, root);
}

// Next whitespace-separated word of fp, at most limit + 1 characters kept so
// that an over-long word is seen as such; false at end of input.
static bool mtr_read_word(FILE* fp, std::string& word, size_t limit) {
  word.clear();
  int c;
  do c = std::fgetc(fp);
  while (c != EOF && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'));
  if (c == EOF) return false;
  while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) {
    if (word.size() <= limit) word.push_back(static_cast<char>(c));
    c = std::fgetc(fp);
  }
  return true;
}

static bool mtr_parse_int(const std::string& w, long& out) {
  if (w.empty() || w.size() > 20) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(w.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

MtrGroupNode* Mtr_ReadGroups(FILE* fp, int nleaves) {
  if (fp == nullptr || nleaves < 0) return nullptr;
  MtrGroupNode* root = Mtr_InitGroupTree(0, nleaves);
  if (root == nullptr) return nullptr;
  std::string w;
  for (;;) {
    if (!mtr_read_word(fp, w, 32)) return root;
    long low = 0, size = 0;
    bool ok = mtr_parse_int(w, low);
    ok = ok && mtr_read_word(fp, w, 32) && mtr_parse_int(w, size);
    ok = ok && mtr_read_word(fp, w, 32) && w.size() <= 32;
    ok = ok && low >= 0 && size >= 1 && low + size <= nleaves;
    unsigned flags = 0;
    for (size_t i = 0; ok && i < w.size(); i++) {
      switch (w[i]) {
        case 'D': break;
        case 'F': flags |= MTR_FIXED; break;
        case 'N': flags |= MTR_NEWNODE; break;
        case 'S': flags |= MTR_SOFT; break;
        case 'T': flags |= MTR_TERMINAL; break;
        default: ok = false;
      }
    }
    if (!ok || Mtr_MakeGroup(root, static_cast<unsigned>(low), static_cast<unsigned>(size), flags) == nullptr) {
      Mtr_FreeTree(root);
      return nullptr;
    }
  }
}
