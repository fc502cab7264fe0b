// Solver errors, throwing allocation, the cell pool and the set-and-restore
// guard.
#include "zolv/utils/exception.h"

#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

struct CompError : zolv::Exception {
  using zolv::Exception::Exception;
};

TEST(ZolvException, MessageIsComposedAndCopied)
{
  zolv::Exception empty("");
  EXPECT_STREQ(empty.what(), "");
  EXPECT_EQ(empty.get_msg(), "");

  zolv::Exception e("bad value: ");
  EXPECT_EQ(e.get_msg(), "bad value: ");
  e << 42 << " in " << std::string("x");
  EXPECT_EQ(e.get_msg(), "bad value: 42 in x");
  EXPECT_STREQ(e.what(), "bad value: 42 in x");

  zolv::Exception copy(e);
  // The copy has its own text, so appending to it must leave the original message alone.
  copy << "!";
  EXPECT_EQ(copy.get_msg(), "bad value: 42 in x!");
  EXPECT_EQ(e.get_msg(), "bad value: 42 in x");
}

TEST(ZolvException, ThrownCopyKeepsClassAndWholeMessage)
{
  try {
    // What is thrown has the static type of the whole expression. If << returned a reference to
    // the base class, the throw would slice the object and the first handler would not match; the
    // catch-all would then lead to FAIL.
    throw CompError("no such option: ") << "foo" << ' ' << 3;
  } catch (const CompError& err) {
    EXPECT_STREQ(err.what(), "no such option: foo 3");
    return;
  } catch (...) {
  }
  FAIL() << "the derived class was not thrown";
}

TEST(ZolvMemory, XmallocOfZeroIsADistinctByte)
{
  // Plain malloc(0) may return null. Here each call must give its own block with at least one
  // writable byte, as the writes below rely on.
  char* a = zolv::xmalloc<char>(0);
  char* b = zolv::xmalloc<char>(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  a[0] = 'x';
  b[0] = 'y';
  EXPECT_EQ(a[0], 'x');
  std::free(a);
  std::free(b);
}

TEST(ZolvMemory, OverflowingCountsThrow)
{
  // With a 64-bit size_t this asks for (2^62 - 1) * 8 = 2^65 - 8 bytes, which does not fit.
  EXPECT_THROW(zolv::xmalloc<std::int64_t>(SIZE_MAX / 4), std::bad_alloc);
  int* p = zolv::xmalloc<int>(4);
  p[3] = 7;
  // A failed xrealloc leaves the old block with the caller, who must still free it. For that
  // reason p is replaced only by a call that succeeds.
  EXPECT_THROW(zolv::xrealloc<int>(p, SIZE_MAX / 2), std::bad_alloc);
  EXPECT_EQ(p[3], 7);  // p is still valid
  p = zolv::xrealloc<int>(p, 1000);
  EXPECT_EQ(p[3], 7);
  std::free(p);
}

TEST(ZolvMemory, PoolChunksGrowToTheCap)
{
  zolv::MemoryPool<24> pool;
  std::vector<char*> cells;
  auto chunks = [&] {
    int n = 0;
    for (auto* c = pool.d_chunks; c; c = c->next) ++n;
    return n;
  };
  for (int i = 0; i < 16; ++i) cells.push_back(static_cast<char*>(pool.allocate()));
  EXPECT_EQ(chunks(), 1);
  // One chunk hands out its cells in address order.
  for (int i = 1; i < 16; ++i) EXPECT_EQ(cells[i] - cells[i - 1], 24);
  // The first chunk has 16 cells, so the 17th allocation opens a second one of 32 and doubles the
  // next size to 64.
  cells.push_back(static_cast<char*>(pool.allocate()));
  EXPECT_EQ(chunks(), 2);
  EXPECT_EQ(pool.d_next_chunk_size, 64u);
  // Chunks 16, 32, ..., 4096, then 8192 from the tenth on.
  std::uint64_t sizes[] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 8192};
  // The capacity of the first two chunks. Each round allocates one cell beyond the total so far,
  // for example the 49th, which forces exactly one new chunk.
  std::uint64_t total = 16 + 32;
  for (int k = 2; k < 11; ++k) {
    EXPECT_EQ(pool.d_next_chunk_size, sizes[k]) << "chunk " << k + 1;
    while (cells.size() < total + 1) cells.push_back(static_cast<char*>(pool.allocate()));
    EXPECT_EQ(chunks(), k + 1);
    total += sizes[k];
  }
  EXPECT_EQ(pool.d_next_chunk_size, 8192u);
  EXPECT_EQ(chunks(), 11);

  char* back = cells.back();
  pool.release(back);
  // A released cell is handed out again before an unused one, although the newest chunk has just a
  // single cell taken.
  EXPECT_EQ(pool.allocate(), back);
}

struct Holder {
  int value = 0;
  void set(int v) { value = v; }
};

TEST(ZolvMemory, VarMethodSetterRestoresOnException)
{
  Holder h;
  h.value = 1;
  try {
    // The guard calls the setter with 5 at once and with the last argument, 1, when it is
    // destroyed. Unwinding destroys it before the handler runs.
    zolv::VarMethodSetter<int, Holder> guard(&h, &Holder::set, 5, h.value);
    EXPECT_EQ(h.value, 5);
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(h.value, 1);
}

}  // namespace
