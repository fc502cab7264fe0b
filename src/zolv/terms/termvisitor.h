// The one walker over term graphs: iterative depth-first, pre- and
// post-order callbacks, finished terms remembered by id so that shared
// subterms are processed once.
#pragma once

#include <cstdint>
#include <vector>

#include "zolv/terms/term.h"

namespace zolv {

// Actions answered by a callback.
enum : int { TV_ABORT = 0, TV_SKIP = 1, TV_PROCESS = 2 };

// TermVisitor takes its callback type as a template parameter, so deriving from this class is
// optional: a matching visit is enough.
class TermVisitorCallback {
 public:
  virtual ~TermVisitorCallback() = default;
  virtual int visit(const Term* t, bool preorder)
  {
    (void)t, (void)preorder;
    return TV_PROCESS;
  }
};

namespace tvimpl {

// Clears the marks of every touched term on every way out of a walk.
struct CacheCleaner {
  // When false, marks and touched both survive the walk, so the next one can pass over finished
  // terms, and a later clearing walk resets them all.
  bool clear;
  std::vector<bool>*& marks;
  std::vector<const Term*>& touched;
  ~CacheCleaner()
  {
    if (!clear) return;
    std::vector<bool>& m = *marks;
    for (const Term* t : touched) {
      std::uint64_t i = 2 * t->id;
      if (i + 1 < m.size()) m[i] = m[i + 1] = false;
    }
    touched.clear();
  }
};

}  // namespace tvimpl

template <class Callback>
class TermVisitor {
 public:
  explicit TermVisitor(Callback* cb) : callback(cb), once(true), marks(&own_marks) {}
  // marks points at this object's own_marks, so a copied pointer would refer to the source's
  // vector.
  TermVisitor(const TermVisitor&) = delete;
  TermVisitor& operator=(const TermVisitor&) = delete;

  void visit(const Term* root, bool clear)
  {
    tvimpl::CacheCleaner guard{clear, marks, touched};
    std::vector<const Term*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
      const Term* t = stack.back();
      // Two parents can stack a shared subterm before it is finished; the second entry is dropped
      // here.
      if (once && is_finished(t)) {
        stack.pop_back();
        continue;
      }
      if (!is_opened(t)) {
        int action = callback->visit(t, true);
        set_bit(2 * t->id + 1);
        touched.push_back(t);
        if (action == TV_ABORT) return;
        // TV_SKIP leaves the children unstacked but still reaches the post-order call below.
        if (action == TV_PROCESS) {
          std::size_t before = stack.size();
          const Term* const* c = t->get_children();
          for (std::uint64_t i = 0, n = t->symbol->arity; i < n; ++i)
            if (!is_finished(c[i])) stack.push_back(c[i]);
          // t stays under its children. For f(a, b) the stack is f, a, b: b finishes first, then
          // a, and f comes back already opened for its post-order call.
          if (stack.size() != before) continue;
        }
      }
      stack.pop_back();
      int action = callback->visit(t, false);
      set_bit(2 * t->id);
      if (action == TV_ABORT) return;
    }
  }

  bool is_finished(const Term* t) const { return get_bit(2 * t->id); }
  bool is_opened(const Term* t) const { return get_bit(2 * t->id + 1); }

  Callback* callback;
  bool once;
  std::vector<bool> own_marks;
  std::vector<bool>* marks;
  std::vector<const Term*> touched;

 private:
  bool get_bit(std::uint64_t i) const { return i < marks->size() && (*marks)[i]; }
  void set_bit(std::uint64_t i)
  {
    std::vector<bool>& m = *marks;
    if (i >= m.size()) {
      // Rounds down to the term's even bit so that both its bits fit: for id 5 and i = 11, base is
      // 10 and the size becomes at least 12.
      std::uint64_t base = i & ~std::uint64_t(1);
      m.resize(std::max<std::uint64_t>(2 * m.size(), base + 2), false);
    }
    m[i] = true;
  }
};

}  // namespace zolv
