// Release of proof nodes through a work list: a destructor only queues the
// children whose last reference it drops, and the outermost release deletes
// the queue, so a chain of a million combinations frees in constant stack.
#include "zolv/theory/la/laproof.h"

#include <vector>

namespace zolv::la {

const QNumber LaComb::one(1l);

namespace {

std::vector<proof::Proof*> s_pending;
bool s_draining = false;

void drain()
{
  s_draining = true;
  while (!s_pending.empty()) {
    proof::Proof* p = s_pending.back();
    s_pending.pop_back();
    p->decr_ref();
  }
  s_draining = false;
}

// Called from the destructors: the child is deleted later, by drain.
void release_child(proof::Proof* p)
{
  if (!p) return;
  if (p->get_refcount() > 1) {
    p->decr_ref();
    return;
  }
  s_pending.push_back(p);
}

}  // namespace

void release_proof(proof::Proof* p)
{
  if (!p) return;
  if (p->get_refcount() > 1) {
    p->decr_ref();
    return;
  }
  s_pending.push_back(p);
  if (!s_draining) drain();
}

LaComb::~LaComb()
{
  delete coeff1_;
  delete coeff2_;
  release_child(proof1_);
  release_child(proof2_);
  if (!s_draining) drain();
}

LaCombImp::~LaCombImp()
{
  release_child(proof_);
  if (!s_draining) drain();
}

LaNeq::~LaNeq()
{
  release_child(proof1_);
  release_child(proof2_);
  if (!s_draining) drain();
}

LaFakeHyp::~LaFakeHyp() { delete equation_; }

}  // namespace zolv::la
