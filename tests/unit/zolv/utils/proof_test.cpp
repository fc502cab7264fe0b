// Reference counting of proof nodes: the last release deletes, through the
// dynamic type.
#include "zolv/utils/proof.h"

#include <gtest/gtest.h>

namespace {

struct Leaf : zolv::proof::Proof {
  explicit Leaf(int* deleted) : deleted_(deleted) {}
  ~Leaf() override { ++*deleted_; }
  int* deleted_;
};

TEST(ProofNode, LastReleaseDeletesThroughTheDynamicType)
{
  int deleted = 0;
  zolv::proof::Proof* p = new Leaf(&deleted);
  EXPECT_EQ(p->get_refcount(), 1);
  p->incr_ref();
  p->incr_ref();
  EXPECT_EQ(p->get_refcount(), 3);
  EXPECT_FALSE(p->decr_ref());
  EXPECT_FALSE(p->decr_ref());
  EXPECT_EQ(deleted, 0);
  EXPECT_NE(dynamic_cast<Leaf*>(p), nullptr);
  EXPECT_TRUE(p->decr_ref());
  EXPECT_EQ(deleted, 1);
}

}  // namespace
