// Justice and compassion lists: newest-first iteration, references handed
// out, copies that outlive their source, products and the refusal of
// entries of another shape.
#include <gtest/gtest.h>

#include <vector>

#include "../../dd/dd_env.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/utils/object.h"

namespace qorvy_test {
namespace {

// Walks lists of fairness conditions with their iterators and compares what comes out with vectors
// of expected BDDs. The two helpers copy a list into such a vector in iteration order and pass the
// references the getters hand out to keep(), so entries can be compared by pointer. The first test
// looks at order and products; the second counts references and reads copies whose source is
// already destroyed. A list made in a test is destroyed by that test, whereas a kept reference
// stays counted until the end of the test.
class FairnessListTest : public DdEnv {
 protected:
  std::vector<bdd_ptr> justice(JusticeList_ptr l)
  {
    std::vector<bdd_ptr> out;
    for (FairnessListIterator_ptr it = FairnessList_begin(l); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it))
      out.push_back(keep(JusticeList_get_p(l, it)));
    return out;
  }
  std::vector<std::pair<bdd_ptr, bdd_ptr>> compassion(CompassionList_ptr l)
  {
    std::vector<std::pair<bdd_ptr, bdd_ptr>> out;
    for (FairnessListIterator_ptr it = FairnessList_begin(l); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it))
      out.emplace_back(keep(CompassionList_get_p(l, it)), keep(CompassionList_get_q(l, it)));
    return out;
  }
};

TEST_F(FairnessListTest, JusticeIteratesNewestFirstAndProductsPutTheOthersInFront)
{
  JusticeList_ptr empty = JusticeList_create(dd);
  EXPECT_TRUE(FairnessList_is_empty(empty));
  EXPECT_TRUE(FairnessListIterator_is_end(FairnessList_begin(empty)));
  // Stepping on from the end is allowed and gives the end again.
  EXPECT_TRUE(FairnessListIterator_is_end(FairnessListIterator_next(nullptr)));

  JusticeList_ptr a = JusticeList_create(dd), c = JusticeList_create(dd);
  // Appended b then a: iterates a, b. Appended d then c: iterates c, d.
  JusticeList_append_p(a, v(1));
  JusticeList_append_p(a, v(0));
  JusticeList_append_p(c, v(3));
  JusticeList_append_p(c, v(2));
  EXPECT_EQ(justice(a), (std::vector<bdd_ptr>{v(0), v(1)}));
  // The product appends c's entries one after the other while walking c. As an append goes to the
  // front, c's order 2, 3 arrives reversed: 3, 2, then a's own 0, 1.
  JusticeList_apply_synchronous_product(a, c);
  EXPECT_EQ(justice(a), (std::vector<bdd_ptr>{v(3), v(2), v(0), v(1)}));
  EXPECT_EQ(justice(c), (std::vector<bdd_ptr>{v(2), v(3)}));
  // The product with an empty list changes nothing; with itself it ends.
  JusticeList_apply_synchronous_product(c, empty);
  EXPECT_EQ(justice(c).size(), 2u);
  JusticeList_apply_synchronous_product(c, c);
  EXPECT_EQ(justice(c), (std::vector<bdd_ptr>{v(3), v(2), v(2), v(3)}));
  for (JusticeList_ptr l : {empty, a, c}) FairnessList_destroy(l);
}

TEST_F(FairnessListTest, EntriesHandOutTheirOwnReferencesAndCopiesOutliveSources)
{
  bdd_ptr p = keep(bdd_and(dd, v(0), v(1)));
  // The baseline already includes the reference taken by keep(), so later checks are offsets from
  // it: +1 for the list's entry, +3 with two getter results outstanding.
  const int before = bdd_ref_count(dd, p);
  JusticeList_ptr l = JusticeList_create(dd);
  JusticeList_append_p(l, p);
  EXPECT_EQ(bdd_ref_count(dd, p), before + 1);
  bdd_ptr got1 = JusticeList_get_p(l, FairnessList_begin(l));
  bdd_ptr got2 = JusticeList_get_p(l, FairnessList_begin(l));
  EXPECT_EQ(got1, p);
  EXPECT_EQ(got2, p);
  EXPECT_EQ(bdd_ref_count(dd, p), before + 3);
  // A getter result belongs to the caller. Without these two frees the count check after the copy
  // would be off by two.
  bdd_free(dd, got1);
  bdd_free(dd, got2);

  JusticeList_ptr copy = FairnessList_copy(l);
  FairnessList_destroy(l);
  // The copy holds a reference of its own, so destroying the source takes the count from +2 back
  // to +1 and not to the baseline.
  EXPECT_EQ(bdd_ref_count(dd, p), before + 1);
  EXPECT_EQ(justice(copy), (std::vector<bdd_ptr>{p}));

  CompassionList_ptr cl = CompassionList_create(dd);
  CompassionList_append_p_q(cl, v(0), v(1));
  CompassionList_append_p_q(cl, v(2), v(3));
  // Copying through the generic object interface has to give a full pair list, with p and q in
  // every entry.
  CompassionList_ptr cc = COMPASSION_LIST(Object_copy(OBJECT(cl)));
  FairnessList_destroy(cl);
  auto pairs = compassion(cc);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], std::make_pair(v(2), v(3)));
  EXPECT_EQ(pairs[1], std::make_pair(v(0), v(1)));
  CompassionList_ptr other = CompassionList_create(dd);
  CompassionList_append_p_q(other, v(4), v(5));
  CompassionList_apply_synchronous_product(cc, other);
  EXPECT_EQ(compassion(cc).front(), std::make_pair(v(4), v(5)));
  for (FairnessList_ptr x : {copy, cc, other}) FairnessList_destroy(x);
  // What is left is the reference justice() kept of the copy's entry.
  EXPECT_EQ(bdd_ref_count(dd, p), before + 1);
}

}  // namespace
}  // namespace qorvy_test
