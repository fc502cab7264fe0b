// Stand-in framework leaves for the ADD tests: interned integer, truth and
// failure values, a failure test the package picks up, and leaf operations
// with the framework's calling convention.
#ifndef QORVY_TESTS_KDD_ADD_LEAVES_H
#define QORVY_TESTS_KDD_ADD_LEAVES_H

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "kdd/kdd.h"

namespace kddleaf {

constexpr uint32_t kMagic = 0x4c454146;  // tells these values from other tests' opaque handles
enum Kind { kInt = 1, kBool = 2, kFail = 3 };

struct Val {
  uint32_t magic;
  int kind;
  int v;
};

inline node_ptr make(int kind, int v) {
  static std::map<std::pair<int, int>, std::unique_ptr<Val>> pool;
  auto& p = pool[{kind, v}];
  if (!p) p.reset(new Val{kMagic, kind, v});
  return reinterpret_cast<node_ptr>(p.get());
}
inline node_ptr num(int v) { return make(kInt, v); }
inline node_ptr truth(bool b) { return make(kBool, b ? 1 : 0); }
inline node_ptr failure(int code = 0) { return make(kFail, code); }
inline const Val* val(node_ptr n) {
  const Val* x = reinterpret_cast<const Val*>(n);
  if (x == nullptr || reinterpret_cast<intptr_t>(n) == -100 || x->magic != kMagic)
    throw std::logic_error("not a framework value");
  return x;
}

// Integer addition propagating failures, like the framework's plus.
inline node_ptr plus(node_ptr a, node_ptr b, TamrixEnv_ptr) {
  const Val* x = val(a);
  const Val* y = val(b);
  if (x->kind == kFail) return a;
  if (y->kind == kFail) return b;
  return num(x->v + y->v);
}

// a * (*factor) + b, the factor read through the data pointer.
inline node_ptr scaled_plus(node_ptr a, node_ptr b, TamrixEnv_ptr data) {
  int factor = *reinterpret_cast<int*>(data);
  return num(val(a)->v * factor + val(b)->v);
}

// Division giving a failure on a zero divisor, NULL on a negative one.
inline node_ptr divide(node_ptr a, node_ptr b, TamrixEnv_ptr) {
  int d = val(b)->v;
  if (d < 0) return nullptr;
  if (d == 0) return failure(7);
  return num(val(a)->v / d);
}

inline node_ptr maximum(node_ptr a, node_ptr b, TamrixEnv_ptr) { return val(a)->v >= val(b)->v ? a : b; }

}  // namespace kddleaf

#endif
