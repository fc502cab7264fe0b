// Releasing E-graph proof nodes without recursion.
#include "zolv/theory/euf/eqproof.h"

#include <vector>

namespace zolv::euf {

void release(proof::Proof* p)
{
  if (!p) return;
  thread_local std::vector<proof::Proof*> queue;
  thread_local bool active = false;
  queue.push_back(p);
  if (active) return;
  active = true;
  while (!queue.empty()) {
    proof::Proof* q = queue.back();
    // Popped before decr_ref, because destroying q can call release for its sub-proofs, which
    // pushes them onto this same vector and returns at once.
    queue.pop_back();
    q->decr_ref();
  }
  active = false;
}

}  // namespace zolv::euf
