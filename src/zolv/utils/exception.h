// Root of the solver's errors, allocation that throws instead of returning
// null, the fixed-size cell pool under the hash containers, and a scope guard
// that sets a value through a setter and restores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace zolv {

// Every solver error derives from this class. The message is composed in the
// stream (the constructor text first, then whatever is appended with <<) and
// read back whole with get_msg() or what().
class Exception : public std::exception {
 public:
  explicit Exception(const std::string& msg = std::string());
  Exception(const Exception& other);
  ~Exception() override;

  Exception& operator=(const Exception&) = delete;

  // The whole text composed so far; the reference stays valid until the next
  // call of get_msg() or what() on this object.
  const std::string& get_msg() const;
  // Never throws: a failure to read the message answers "".
  const char* what() const noexcept override;

  std::ostream& stream() { return d_msg; }

  // Called at the end of every construction; a place to put a breakpoint.
  static void dump_msg_and_raise_assertion();

 private:
  std::ostringstream d_msg;
  mutable std::string d_cached;
};

// Appending keeps the static type, so `throw error("x: ") << v;` throws the
// derived class with the whole text.
template <class E, class T>
  requires std::is_base_of_v<Exception, std::remove_cvref_t<E>>
E&& operator<<(E&& e, const T& value)
{
  e.stream() << value;
  return std::forward<E>(e);
}

// When set and answering true, the next xmalloc/xrealloc fails as if the
// heap were exhausted; lets tests reach the failure paths.
extern bool (*alloc_failure_hook)();

// n elements of T from the C allocator (0 bytes asks for 1); std::bad_alloc
// when the size overflows or the allocator fails. Release with free().
template <class T>
T* xmalloc(std::size_t n)
{
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  if (alloc_failure_hook && alloc_failure_hook()) throw std::bad_alloc();
  std::size_t bytes = n * sizeof(T);
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return static_cast<T*>(p);
}

// Resizes p to n elements; on failure p is untouched and std::bad_alloc is
// thrown.
template <class T>
T* xrealloc(T* p, std::size_t n)
{
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  if (alloc_failure_hook && alloc_failure_hook()) throw std::bad_alloc();
  std::size_t bytes = n * sizeof(T);
  void* q = std::realloc(p, bytes ? bytes : 1);
  if (!q) throw std::bad_alloc();
  return static_cast<T*>(q);
}

// A pool of N-byte cells carved out of chunks that grow geometrically up to
// a cap. Cells are given back by pushing them on the free list (release());
// chunks are freed only by the destructor. The owner sets the three settings.
template <std::size_t N, bool Unused = false>
class MemoryPool {
  static_assert(N >= sizeof(void*), "a free cell holds a link");
  static_assert(!Unused, "only the plain pool is used");

 public:
  struct Link {
    Link* next;
  };

  std::uint64_t d_next_chunk_size = 16;
  float d_growth = 2.0f;
  std::uint64_t d_max_chunk_size = 8192;  // 0: no cap
  Link* d_chunks = nullptr;
  Link* d_free = nullptr;

  MemoryPool() = default;
  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;
  ~MemoryPool()
  {
    while (d_chunks) {
      Link* next = d_chunks->next;
      std::free(d_chunks);
      d_chunks = next;
    }
  }

  void* allocate()
  {
    if (!d_free) add_chunk();
    Link* cell = d_free;
    d_free = cell->next;
    return cell;
  }

  void release(void* cell)
  {
    Link* l = static_cast<Link*>(cell);
    l->next = d_free;
    d_free = l;
  }

 private:
  void add_chunk()
  {
    std::uint64_t c = d_next_chunk_size ? d_next_chunk_size : 1;
    if (c > (SIZE_MAX - sizeof(Link)) / N) throw std::bad_alloc();
    char* block = xmalloc<char>(sizeof(Link) + c * N);
    Link* chunk = reinterpret_cast<Link*>(block);
    chunk->next = d_chunks;
    d_chunks = chunk;
    std::uint64_t next = static_cast<std::uint64_t>(static_cast<float>(c) * d_growth);
    if (d_max_chunk_size && d_max_chunk_size < next) next = d_max_chunk_size;
    d_next_chunk_size = next;
    char* cells = block + sizeof(Link);
    for (std::uint64_t i = 0; i + 1 < c; ++i)
      reinterpret_cast<Link*>(cells + i * N)->next = reinterpret_cast<Link*>(cells + (i + 1) * N);
    reinterpret_cast<Link*>(cells + (c - 1) * N)->next = nullptr;
    d_free = reinterpret_cast<Link*>(cells);
  }
};

// Sets a value through obj->*setter for the lifetime of the guard and sets
// the saved old value back when the scope is left, by any path.
template <class T, class C>
class VarMethodSetter {
 public:
  typedef void (C::*Setter)(T);

  VarMethodSetter(C* obj, Setter setter, const T& new_value, const T& old_value)
      : d_obj(obj), d_setter(setter), d_old(old_value)
  {
    (d_obj->*d_setter)(new_value);
  }
  ~VarMethodSetter() { (d_obj->*d_setter)(d_old); }

  VarMethodSetter(const VarMethodSetter&) = delete;
  VarMethodSetter& operator=(const VarMethodSetter&) = delete;

 private:
  C* d_obj;
  Setter d_setter;
  T d_old;
};

}  // namespace zolv
