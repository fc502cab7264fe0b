// Internals of the Pennox package: the record's layout, the walkers'
// constructors and an iterative bottom-up rebuild shared by the rewritings.
#ifndef QORVY_ADDONS_VIRELDA_PENNOX_PENNOX_INT_H
#define QORVY_ADDONS_VIRELDA_PENNOX_PENNOX_INT_H

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "addons/virelda/pennox/pennox.h"

typedef struct PrinterPennox_TAG *PrinterPennox_ptr;
typedef struct NormalizerPennox_TAG *NormalizerPennox_ptr;

PrinterPennox_ptr PrinterPennox_create(TamrixEnv_ptr env, const char *name);
NormalizerPennox_ptr NormalizerPennox_create(TamrixEnv_ptr env, const char *name);

#define PENNOX_MODE_CHANGEABLE 7505
#define PENNOX_MODE_FROZEN 7506

struct Pennox_TAG {
  TamrixEnv_ptr env;
  node_ptr classes, class_attrs, objects, vars, ivars, frozenvars, defines, inits, transes, invars, fairnesses;
  int num_decl_objects;
  std::unordered_map<node_ptr, int> modes;
  std::unordered_map<node_ptr, node_ptr> types;
  // The names of the compiled classes, for lookups the list would make linear.
  std::unordered_set<node_ptr> class_names;
  node_ptr constraint_ids;
  std::unordered_map<node_ptr, node_ptr> constraints;
  int next_id;
  bool sat, unsat;
};

// Rebuilds root bottom-up without recursion. kids(n, out) lists the
// children to process before n (none: n is a leaf for this rewriting);
// post(n, get) makes n's result, get(c) giving the result of a listed
// child. Results are memoised per node, so shared sub-trees cost once.
template <class Kids, class Post>
node_ptr pennox_rebuild(node_ptr root, Kids kids, Post post)
{
  if (root == nullptr) return nullptr;
  std::unordered_map<node_ptr, node_ptr> done;
  auto get = [&](node_ptr c) -> node_ptr { return c == nullptr ? nullptr : done.at(c); };
  std::vector<std::pair<node_ptr, bool>> todo{{root, false}};
  std::vector<node_ptr> children;
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (done.count(n) != 0) continue;
    if (!expanded) {
      children.clear();
      kids(n, children);
      todo.push_back({n, true});
      for (node_ptr c : children)
        if (c != nullptr && done.count(c) == 0) todo.push_back({c, false});
      continue;
    }
    done.emplace(n, post(n, get));
  }
  return done.at(root);
}

// The identifiers of a text such as "1:3-6:8" in the order written; a bad
// item, a reversed range or a non-positive bound is a located error.
std::vector<int> pennox_ids_from_text(TamrixEnv_ptr env, const char *text);

// The node as the master printer writes it.
std::string pennox_sprint(TamrixEnv_ptr env, node_ptr n);

#endif
