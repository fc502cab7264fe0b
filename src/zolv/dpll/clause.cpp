#include "zolv/dpll/clause.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "zolv/utils/exception.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZOLV_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLV_POOL_POISON 1
#endif
#endif
#ifdef ZOLV_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace zolv::dpll {

namespace {

// Clause blocks of up to 64 words come from cells of a few sizes carved out
// of large chunks, with a free list per size: the engine makes and drops
// clauses by the hundred thousand (each bound of an unrolling, each pop),
// and the C allocator's general path costs several times a list push.
// Every cell has a word in front of the block naming its size class
// (a block shrinks in place, so its length does not tell); larger blocks
// come from the C allocator with the class word 0. Chunks are kept for
// the process's lifetime. The lock is cheap uncontended, and the commands
// that run on a thread of their own (for a deep stack) and the C interface's
// callers on several threads share the one pool. Under the address
// sanitizer free cells and the unused rest of a chunk are poisoned, so a
// clause used after its release is reported as with the C allocator, and
// a cell released twice stops the process.
class CellPool {
 public:
  static constexpr std::size_t CLASSES = 16;  // cells of 4, 8, .. 64 words
  static constexpr std::size_t MAX_WORDS = 4 * CLASSES;

  // Class 1..CLASSES for a block of `words` words (plus the class word).
  static std::uint32_t class_of(std::size_t words) { return static_cast<std::uint32_t>((words + 4) / 4); }

  std::uint32_t* allocate(std::uint32_t cls)
  {
    std::lock_guard<std::mutex> lock(d_mutex);
    Link*& head = d_free[cls - 1];
    if (head) {
      Link* cell = head;
      unpoison(cell, 16 * cls);
      head = cell->next;
      return reinterpret_cast<std::uint32_t*>(cell);
    }
    const std::size_t bytes = 16 * cls;
    if (static_cast<std::size_t>(d_end - d_next) < bytes) {
      // The tail of the old chunk stays unused. Not through xmalloc: the
      // failure hook is asked once per block, as for the larger ones.
      d_next = static_cast<char*>(std::malloc(CHUNK));
      if (!d_next) {
        d_end = nullptr;
        throw std::bad_alloc();
      }
      d_end = d_next + CHUNK;
      // Recorded so that a chunk stays reachable while its cells are all
      // free (the free lists' links sit in poisoned memory).
      d_chunks.push_back(d_next);
      poison(d_next, CHUNK);
    }
    char* cell = d_next;
    d_next += bytes;
    unpoison(cell, bytes);
    return reinterpret_cast<std::uint32_t*>(cell);
  }

  void release(std::uint32_t* cell, std::uint32_t cls)
  {
    std::lock_guard<std::mutex> lock(d_mutex);
#ifdef ZOLV_POOL_POISON
    if (__asan_address_is_poisoned(cell)) {
      std::fputs("zolv: a clause was released twice\n", stderr);
      std::abort();
    }
#endif
    Link* l = reinterpret_cast<Link*>(cell);
    l->next = d_free[cls - 1];
    d_free[cls - 1] = l;
    poison(cell, 16 * cls);
  }

 private:
  struct Link {
    Link* next;
  };
#ifdef ZOLV_POOL_POISON
  static void poison(void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
  static void unpoison(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
  static void poison(void*, std::size_t) {}
  static void unpoison(void*, std::size_t) {}
#endif
  static constexpr std::size_t CHUNK = 1 << 18;

  std::mutex d_mutex;
  Link* d_free[CLASSES] = {};
  std::vector<char*> d_chunks;
  char* d_next = nullptr;
  char* d_end = nullptr;
};

CellPool& pool()
{
  // Never destroyed: a clause may be released during static destruction.
  static CellPool* p = new CellPool();
  return *p;
}

// A block of `words` words behind its class word.
std::uint32_t* block_new(std::size_t words)
{
  std::uint32_t* cell;
  if (words < CellPool::MAX_WORDS) {
    if (alloc_failure_hook && alloc_failure_hook()) throw std::bad_alloc();
    const std::uint32_t cls = CellPool::class_of(words);
    cell = pool().allocate(cls);
    cell[0] = cls;
  } else {
    cell = xmalloc<std::uint32_t>(words + 1);
    cell[0] = 0;
  }
  return cell + 1;
}

void block_free(std::uint32_t* w)
{
  std::uint32_t* cell = w - 1;
  if (cell[0])
    pool().release(cell, cell[0]);
  else
    std::free(cell);
}

}  // namespace

Clause* Clause_new(bool pp, int id, const Lit* lits, std::size_t n, bool learnt, bool theory_lemma)
{
  if (n > Clause::MAX_SIZE)
    throw Exception("max clause size exceeded (size: ") << n << ", max: " << Clause::MAX_SIZE << ")";
  std::uint32_t* w = block_new(n + (pp ? 6 : 4));
  Clause* c = new (w) Clause();
  w[0] = static_cast<std::uint32_t>(n);
  if (n) std::memcpy(w + 1, lits, n * sizeof(Lit));
  std::uint32_t sig = 0;
  if (!learnt)
    for (std::size_t i = 0; i < n; ++i) sig |= 1u << (var(lits[i]) % 32);
  w[n + 1] = static_cast<std::uint32_t>(id) * 2u + (pp ? 1u : 0u);
  w[n + 2] = 1u | (learnt ? 1u << 30 : 0u) | (theory_lemma ? 1u << 31 : 0u);
  w[n + 3] = learnt ? std::bit_cast<std::uint32_t>(0.0f) : sig;
  if (pp) {
    w[n + 4] = 0;
    w[n + 5] = static_cast<std::uint32_t>(-1);
  }
  return c;
}

void Clause::remove_literal(std::size_t i)
{
  std::size_t n = size();
  std::size_t tail = has_preprocessor_words() ? 5 : 3;
  for (std::size_t k = 1 + i; k < n + tail; ++k) word(k) = word(k + 1);
  word(0) = (word(0) & ~MAX_SIZE) | static_cast<std::uint32_t>(n - 1);
  if (!learnt()) recompute_signature();
}

void Clause::recompute_signature()
{
  int skip = has_preprocessor_words() ? pp_btpoint_var() : -1;
  std::uint32_t sig = 0;
  for (std::size_t k = 0; k < size(); ++k)
    if (var((*this)[k]) != skip) sig |= 1u << (var((*this)[k]) % 32);
  set_signature(sig);
}

void Clause::release(Clause* c)
{
  std::uint32_t& rc = c->word(c->size() + 2);
  if ((rc & 0x3FFFFFFFu) > 1) {
    --rc;
    return;
  }
  c->~Clause();
  block_free(&c->word(0));
}

std::ostream& operator<<(std::ostream& out, const Clause& c)
{
  out << 'C' << c.id();
  if (c.learnt()) out << 'L';
  if (c.theory_lemma()) out << 'T';
  out << '(';
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    if (i) out << ' ';
    if (sign(c[i])) out << '~';
    out << var(c[i]);
  }
  out << " S:";
  if (c.has_preprocessor_words()) {
    static const char letters[] = "ANILD";
    if (c.pp_state() < 5) out << letters[c.pp_state()];
    out << " L:" << c.pp_btpoint_var();
  } else {
    out << "A L:-1";
  }
  out << " lrnt:" << (c.learnt() ? 1 : 0) << ')';
  return out;
}

}  // namespace zolv::dpll
