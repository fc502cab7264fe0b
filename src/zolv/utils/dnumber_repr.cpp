// Pool of delta-number payload records.
#include "zolv/utils/dnumber_repr.h"

#include <cstdlib>
#include <new>

#include "zolv/utils/exception.h"

namespace zolv::la {

// Hands out payload records from blocks cut into equal cells, the free ones chained through their
// own bytes. alloc takes the head of that chain, adding a block when it is empty, and release
// pushes a cell back. Blocks return to the heap only when the pool is destroyed.
DNumberPayload::Pool DNumberPayload::pool;

DNumberPayload::Pool::~Pool()
{
  while (blocks) {
    Link* next = blocks->next;
    std::free(blocks);
    blocks = next;
  }
}

DNumberPayload::num_repr* DNumberPayload::num_repr::alloc(const QNumber& value, const QNumber& delta, int count)
{
  static_assert(sizeof(num_repr) >= sizeof(Pool::Link), "a free record holds a link");
  Pool& p = pool;
  if (!p.free_list) {
    std::uint64_t n = p.block_size ? p.block_size : 1;
    if (n > (SIZE_MAX - sizeof(Pool::Link)) / sizeof(num_repr)) throw std::bad_alloc();
    char* block = xmalloc<char>(sizeof(Pool::Link) + n * sizeof(num_repr));
    Pool::Link* b = reinterpret_cast<Pool::Link*>(block);
    b->next = p.blocks;
    p.blocks = b;
    char* recs = block + sizeof(Pool::Link);
    for (std::uint64_t i = 0; i < n; ++i)
      reinterpret_cast<Pool::Link*>(recs + i * sizeof(num_repr))->next =
          i + 1 < n ? reinterpret_cast<Pool::Link*>(recs + (i + 1) * sizeof(num_repr)) : nullptr;
    p.free_list = reinterpret_cast<Pool::Link*>(recs);
    // With the default settings blocks hold 16, 32, 64 and so on up to 8192 records.
    std::uint64_t next = static_cast<std::uint64_t>(static_cast<float>(n) * p.growth);
    if (p.max_block_size && next > p.max_block_size) next = p.max_block_size;
    p.block_size = next;
  }
  Pool::Link* cell = p.free_list;
  p.free_list = cell->next;
  // Starting from zeros gives a complete record, which release can destroy if an assignment below
  // throws.
  num_repr* r = ::new (static_cast<void*>(cell)) num_repr{QNumber(0l), QNumber(0l), 1};
  try {
    r->value = value;
    r->delta = delta;
  } catch (...) {
    release(r);
    throw;
  }
  r->count = count;
  return r;
}

void DNumberPayload::num_repr::release(num_repr* r)
{
  // The numbers must be destroyed first, because the link overwrites their bytes.
  r->~num_repr();
  Pool::Link* l = reinterpret_cast<Pool::Link*>(r);
  l->next = pool.free_list;
  pool.free_list = l;
}

}  // namespace zolv::la
