#include <gtest/gtest.h>

#include <string>

#include "zolv/terms/datatype.h"
#include "zolv/terms/symboltag.h"

namespace zolv {
namespace {

TEST(SymbolTagTest, NamesAndRange)
{
  EXPECT_STREQ(SymbolTag::to_str(0), "SymbolTag::UNKNOWN");
  EXPECT_STREQ(SymbolTag::to_str(SymbolTag::PLUS), "SymbolTag::PLUS");
  EXPECT_EQ(int(SymbolTag::ITE), 12);
  EXPECT_EQ(int(SymbolTag::BV_CONCAT), 14);
  EXPECT_EQ(int(SymbolTag::ARRAY_READ), 40);
  EXPECT_EQ(int(SymbolTag::FP_EQ), 43);
  EXPECT_EQ(int(SymbolTag::INT_FROM_UBV), 61);
  EXPECT_STREQ(SymbolTag::to_str(63), "SymbolTag::INT_TO_BV");
  EXPECT_STREQ(SymbolTag::to_str(64), "");
  EXPECT_STREQ(SymbolTag::to_str(-1), "");
}

template <class F>
std::string message_of(F f)
{
  try {
    f();
  } catch (const TypeUniverse::error& e) {
    return e.get_msg();
  }
  return "<no error>";
}

struct Std {
  TypeUniverse u;
  const DataType *Bool, *Real, *Int;
  Std()
  {
    Bool = u.make_type("Bool");
    Real = u.make_type("Real");
    Int = u.make_type("Int");
    u.set_subtype(Real, Int);
  }
};

TEST(TypeUniverseTest, SimpleTypesAreNeverShared)
{
  TypeUniverse u;
  const DataType* a = u.make_type("Int");
  const DataType* b = u.make_type("Int");
  EXPECT_NE(a, b);
  EXPECT_EQ(a->get_id(), 2u);
  EXPECT_EQ(b->get_id(), 3u);
  EXPECT_FALSE(TypeUniverse::datatype_equal(*a, *b));
  const DataType* anon = u.make_type("");
  EXPECT_EQ(anon->to_str(), "T(4)");
  EXPECT_EQ(message_of([&] { u.get_application_type()->get_component(0); }), "-> is a simple type");
}

TEST(TypeUniverseTest, CompoundTypesSharedByStructure)
{
  Std s;
  const DataType* app = s.u.get_application_type();
  const DataType* f1 = s.u.make_type({app, s.Int, s.Bool});
  const DataType* f2 = s.u.make_type({app, s.Int, s.Bool});
  EXPECT_EQ(f1, f2);
  EXPECT_EQ(f1->to_str(), "<->, Int, Bool, >");
  EXPECT_EQ(f1->get_id(), 0u);
  const DataType* other_int = s.u.make_type("Int");
  EXPECT_NE(s.u.make_type({app, other_int, s.Bool}), f1);
  EXPECT_EQ(s.u.make_type(std::vector<const DataType*>{})->to_str(), "<>");
  EXPECT_EQ(message_of([&] { s.Int->get_component(0); }), "Int is a simple type");
  const DataType* pair = s.u.make_type(std::vector<const DataType*>{s.Int, s.Real});
  EXPECT_EQ(message_of([&] { pair->get_component(2); }), "<Int, Real, > has not enough components");
  EXPECT_EQ(message_of([&] { f1->get_name(); }), "Not a simple type!");
}

TEST(TypeUniverseTest, SubtypeRelation)
{
  Std s;
  const DataType* app = s.u.get_application_type();
  EXPECT_TRUE(s.u.is_subtype(s.Int, s.Real));
  EXPECT_FALSE(s.u.is_subtype(s.Real, s.Int));
  const DataType* ii = s.u.make_type({app, s.Int, s.Int});
  const DataType* rr = s.u.make_type({app, s.Real, s.Real});
  EXPECT_TRUE(s.u.is_subtype(ii, rr));
  EXPECT_FALSE(s.u.is_subtype(rr, ii));
  EXPECT_FALSE(s.u.is_subtype(ii, s.Real));
  EXPECT_FALSE(s.u.is_subtype(s.Real, ii));

  EXPECT_EQ(message_of([&] { s.u.set_subtype(app, s.u.get_application_type()); }),
            "the special application type can't occur in the subtype relation");
  EXPECT_EQ(message_of([&] { s.u.set_subtype(s.Int, app); }),
            "the special application type can't occur in the subtype relation");
  EXPECT_EQ(message_of([&] { s.u.set_subtype(s.Real, s.Real); }), "Real is a subtype of Real");
  EXPECT_EQ(message_of([&] { s.u.set_subtype(s.Bool, s.Int); }), "Int is already a subtype of another type");
  // A cycle is refused, and a failed declaration changes nothing.
  EXPECT_EQ(message_of([&] { s.u.set_subtype(s.Int, s.Real); }), "Int is a subtype of Real");
  EXPECT_FALSE(s.u.is_subtype(s.Real, s.Int));
}

// Types nested far deeper than the call stack: made, shared, compared,
// related and printed by walks that do not recurse.
TEST(TypeUniverseTest, DeeplyNestedTypes)
{
  Std s;
  const int n = 200000;
  const DataType* ints = s.Int;
  const DataType* reals = s.Real;
  for (int i = 0; i < n; ++i) {
    ints = s.u.make_type(std::vector<const DataType*>{s.Bool, ints});
    reals = s.u.make_type(std::vector<const DataType*>{s.Bool, reals});
  }
  const DataType* again = s.Int;
  for (int i = 0; i < n; ++i) again = s.u.make_type(std::vector<const DataType*>{s.Bool, again});
  EXPECT_EQ(again, ints);
  EXPECT_TRUE(s.u.is_subtype(ints, reals));
  EXPECT_FALSE(s.u.is_subtype(reals, ints));
  EXPECT_FALSE(TypeUniverse::datatype_equal(*ints, *reals));
  // A type equal in structure but not shared: one of its components taken
  // out and made again.
  const DataType* inner = ints->get_component(1);
  s.u.remove_type(inner);
  const DataType* twin = s.u.make_type(std::vector<const DataType*>{s.Bool, inner->get_component(1)});
  ASSERT_NE(twin, inner);
  EXPECT_TRUE(TypeUniverse::datatype_equal(*twin, *inner));
  EXPECT_EQ(twin->hash(), inner->hash());
  std::string text = ints->to_str();
  EXPECT_EQ(text.size(), std::size_t(n) * 10 + 3);
  EXPECT_EQ(text.substr(0, 20), "<Bool, <Bool, <Bool,");
  EXPECT_EQ(text.substr(std::size_t(n) * 7, 12), "Int, >, >, >");
}

TEST(TypeUniverseTest, CollectionRenumbersAndDeletes)
{
  TypeUniverse u;
  const DataType* Bool = u.make_type("Bool");
  const DataType* Real = u.make_type("Real");
  const DataType* Int = u.make_type("Int");
  u.set_subtype(Real, Int);
  const DataType* gone = u.make_type("Array");
  u.make_type("BitVec");
  u.make_type(std::vector<const DataType*>{Bool, gone});
  u.set_subtype(gone, u.make_type("Sub"));
  hsh::HashSet<const DataType*> keep;
  keep.insert(Bool);
  keep.insert(Int);
  keep.insert(Real);
  EXPECT_EQ(u.gc(keep), 4u);
  EXPECT_EQ(u.make_type("next")->get_id(), 5u);
  EXPECT_TRUE(u.is_subtype(Int, Real));
  // A removed type goes with the next collection, even when kept.
  const DataType* t = u.make_type("x");
  u.remove_type(Bool);
  keep.insert(t);
  EXPECT_EQ(u.gc(keep), 2u);  // Bool and "next"
  EXPECT_EQ(u.gc(hsh::HashSet<const DataType*>()), 3u);
  EXPECT_EQ(u.gc(hsh::HashSet<const DataType*>()), 0u);
  EXPECT_EQ(u.size(), 0u);
}

}  // namespace
}  // namespace zolv
