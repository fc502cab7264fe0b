// The rewrite stack: owned step copies and backtrack-point markers.
#include "zolv/preprocessing/rewritestack.h"

namespace zolv {

RewriteStack::~RewriteStack()
{
  for (RewriteStep* s : d_entries)
    if (s) s->destroy();
}

void RewriteStack::pop_backtrack_point()
{
  while (!d_entries.empty()) {
    RewriteStep* s = d_entries.back();
    d_entries.pop_back();
    if (!s) return;
    s->undo();
    s->destroy();
  }
}

}  // namespace zolv
