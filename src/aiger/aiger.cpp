// The AIGER record, its check, and the ASCII and binary readers and writers,
// written from the public description of the AIGER 1.9 format. Nothing is
// allocated from a count the input merely claims: arrays grow as items are
// read, and tables indexed by variable are used only when the record is
// dense enough for them (hash maps otherwise).
#include "aiger/aiger.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Blocks of 2 MiB and more are aligned to and advised onto transparent huge
// pages: a record of millions of gates then costs a few page faults instead
// of one per 4 KiB. Released with free.
constexpr size_t kHugePage = size_t(2) << 20;

// Returns null on failure; a request for 0 bytes still gets one byte, so null never means an empty
// block. From 2 MiB on the size is rounded up to whole huge pages, because aligned_alloc wants a
// multiple of the alignment: 3 MiB becomes 4 MiB. The madvise result is ignored since it is only
// advice, and the block is usable without it.
void *big_malloc(size_t bytes)
{
  if (bytes < kHugePage) return std::malloc(bytes == 0 ? 1 : bytes);
  size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void *p = std::aligned_alloc(kHugePage, rounded);
  if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

// Standard allocator over big_malloc, so that large vectors get the same page treatment as the
// record's own arrays.
template <class T>
struct HugeAlloc {
  typedef T value_type;
  HugeAlloc() = default;
  template <class U>
  HugeAlloc(const HugeAlloc<U> &) {}
  T *allocate(size_t n)
  {
    // The division guards the product: a count whose byte size would wrap takes the null path and
    // throws bad_alloc, as a container expects.
    void *p = n > SIZE_MAX / sizeof(T) ? nullptr : big_malloc(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T *>(p);
  }
  void deallocate(T *p, size_t) { std::free(p); }
  // The allocator has no state, so memory from one instance can be released by another and vectors
  // can hand over their buffers when moved or swapped.
  template <class U>
  bool operator==(const HugeAlloc<U> &) const { return true; }
  template <class U>
  bool operator!=(const HugeAlloc<U> &) const { return false; }
};

template <class T>
using BigVector = std::vector<T, HugeAlloc<T>>;

// kNone marks a variable without a definition, both in an unused dense slot and in the answer of a
// failed lookup.
enum Kind : uint8_t { kNone = 0, kInput, kLatch, kAnd };

// What defines a variable: the kind chooses among the record's inputs, latches and ands, and index
// is the position in that array. Since it holds a position and not a literal, an entry goes stale
// when the arrays are rebuilt.
struct Def {
  Kind kind;
  unsigned index;
};

// Variable -> defining item, dense (a vector) when the record's variables
// are few enough beyond its items, else sparse (a hash map).
class VarTable {
 public:
  // Forgets earlier content and picks the representation. With 100 items the dense form is used up
  // to variable 1424 (4 * 100 + 1024); above that the hash map is, so memory follows the items
  // present and not the largest index.
  void init(unsigned max_var, uint64_t items)
  {
    dense_.clear();
    sparse_.clear();
    is_dense_ = static_cast<uint64_t>(max_var) <= 4 * items + 1024;
    if (is_dense_) dense_.assign(static_cast<size_t>(max_var) + 1, Def{kNone, 0});
  }
  // False when the variable already has a definition.
  bool define(unsigned var, Kind kind, unsigned index)
  {
    if (is_dense_) {
      if (var >= dense_.size()) return true;  // range errors are reported apart
      if (dense_[var].kind != kNone) return false;
      dense_[var] = Def{kind, index};
      return true;
    }
    // The result of emplace is already the answer: false when the key was there, in which case the
    // first definition is kept.
    return sparse_.emplace(var, Def{kind, index}).second;
  }
  // Any variable may be asked for, also 0 or one beyond the range; the answer is then kNone, so
  // callers need no range test of their own.
  Def find(unsigned var) const
  {
    if (is_dense_) return var < dense_.size() ? dense_[var] : Def{kNone, 0};
    auto it = sparse_.find(var);
    return it == sparse_.end() ? Def{kNone, 0} : it->second;
  }

 private:
  bool is_dense_ = true;
  BigVector<Def> dense_;
  std::unordered_map<unsigned, Def> sparse_;
};

}  // namespace

// Private state behind the public record. The cap_ fields are the allocated lengths of the arrays
// whose used lengths are the record's num_ fields. The variable table and the mark array are
// caches derived from the record, each with its own validity flag, and both are dropped by
// changed().
struct aiger_internal {
  unsigned cap_inputs = 0, cap_latches = 0, cap_outputs = 0, cap_bad = 0,
           cap_constraints = 0, cap_justice = 0, cap_fairness = 0,
           cap_ands = 0, cap_comments = 0;
  // Messages are returned as pointers into this string, so one lasts only until the next failing
  // call on the record or its reset.
  std::string message;    // text handed out by the last failing call
  // The add functions return nothing, so a misuse or an exhausted memory is kept here and makes
  // every later check fail with this text.
  std::string add_error;  // first misuse of an add function
  // Says that the table was attempted for the present record; table_ok holds the outcome. A failed
  // build is remembered too, with its reason in table_error, and is not repeated.
  bool table_valid = false;
  bool table_ok = false;
  std::string table_error;
  VarTable table;
  unsigned char *coi = nullptr;
  size_t coi_mapped = 0;  // length of an mmap'd mark array, 0 when malloc'd
  bool coi_valid = false;
};

namespace {

// Mark arrays from this size on are mapped rather than allocated.
constexpr size_t kCoiMapBytes = size_t(1) << 24;

// The two origins need different release calls, told apart by coi_mapped. Both fields are cleared
// afterwards, so a second call does nothing more than free a null pointer.
void free_coi(aiger_internal *in)
{
  if (in->coi_mapped != 0)
    munmap(in->coi, in->coi_mapped);
  else
    std::free(in->coi);
  in->coi = nullptr;
  in->coi_mapped = 0;
}

// Must follow every edit that adds, renumbers or alters items. Without it lookups would go on
// using positions and marks of the earlier state.
void changed(aiger *r)
{
  r->internal->table_valid = false;
  r->internal->coi_valid = false;
}

// Keeps the first error only, since later ones are often its consequences. Building the text or
// storing it may throw, which the C entry points catch.
void note_add_error(aiger *r, const std::string &text)
{
  if (r->internal->add_error.empty()) r->internal->add_error = text;
}

// Grows a malloc'd array to hold at least need entries.
template <class T>
bool reserve(T *&array, unsigned &cap, uint64_t need)
{
  // Capacity starts at 8 and doubles: a need of 9 gives 16. The 64-bit count cannot wrap while
  // doubling, and the result is capped at what the unsigned capacity can hold. On failure the
  // array and its capacity are unchanged, so the record stays consistent.
  if (need <= cap) return true;
  if (need > UINT_MAX) return false;
  uint64_t n = cap ? cap : 8;
  while (n < need) n *= 2;
  if (n > UINT_MAX) n = UINT_MAX;
  if (n > SIZE_MAX / sizeof(T)) return false;
  const size_t bytes = static_cast<size_t>(n) * sizeof(T);
  void *p;
  if (bytes < kHugePage) {
    p = std::realloc(array, bytes);
    if (p == nullptr) return false;
  } else {
    // Large blocks are allocated anew and copied, because realloc would not keep the huge-page
    // alignment. The old capacity, not the new one, bounds the copy. The old block is freed only
    // once the new one exists.
    p = big_malloc(bytes);
    if (p == nullptr) return false;
    if (array != nullptr) std::memcpy(p, array, static_cast<size_t>(cap) * sizeof(T));
    std::free(array);
  }
  array = static_cast<T *>(p);
  cap = static_cast<unsigned>(n);
  return true;
}

// Returns null both for a null name and for exhausted memory, so a caller has to test the name
// itself to tell the two apart. The copy belongs to the record and is released with free.
char *copy_name(const char *name)
{
  if (name == nullptr) return nullptr;
  size_t n = std::strlen(name);
  char *s = static_cast<char *>(std::malloc(n + 1));
  if (s != nullptr) std::memcpy(s, name, n + 1);
  return s;
}

// Keeps max_var at least as large as the variable of each literal added through the interface; it
// never lowers it. Literals 6 and 7 both belong to variable 3.
void raise_max(aiger *r, unsigned lit)
{
  unsigned v = lit >> 1;
  if (v > r->max_var) r->max_var = v;
}

// Appends a symbol to one of the seven symbol arrays; NULL on exhaustion.
aiger_symbol *push_symbol(aiger *r, aiger_symbol *&array, unsigned &count,
                          unsigned &cap)
{
  if (!reserve(array, cap, static_cast<uint64_t>(count) + 1)) {
    note_add_error(r, "out of memory");
    return nullptr;
  }
  // The array may have moved in reserve, so pointers to earlier entries are invalid from here on.
  // Zeroing gives the new entry no name, no literal list and reset value 0, which the callers and
  // free_symbols rely on.
  aiger_symbol *s = &array[count++];
  std::memset(s, 0, sizeof *s);
  return s;
}

// Frees the names and literal lists before the array that holds their pointers. Null pointers are
// fine for free, so one routine serves all symbol kinds, including those that have no literal
// list.
void free_symbols(aiger_symbol *array, unsigned count)
{
  for (unsigned i = 0; i < count; i++) {
    std::free(array[i].name);
    std::free(array[i].lits);
  }
  std::free(array);
}

// Shared body of the add functions for single-literal items. If only the name cannot be copied the
// item is still added, and the noted error makes the next check fail.
void add_named(aiger *r, aiger_symbol *&array, unsigned &count, unsigned &cap,
               unsigned lit, const char *name)
{
  aiger_symbol *s = push_symbol(r, array, count, cap);
  if (s == nullptr) return;
  s->literal = lit;
  if (name != nullptr && (s->name = copy_name(name)) == nullptr)
    note_add_error(r, "out of memory");
  raise_max(r, lit);
  changed(r);
}

std::string num(uint64_t x) { return std::to_string(x); }

// Builds the variable table; false (with a message) on a variable defined
// twice or a definition that is no positive even literal in range.
bool build_table(aiger *r)
{
  aiger_internal *in = r->internal;
  // Repeated calls on an unchanged record cost nothing: the stored verdict is returned, good or
  // bad.
  if (in->table_valid) return in->table_ok;
  in->table_valid = true;
  in->table_ok = false;
  uint64_t items = static_cast<uint64_t>(r->num_inputs) + r->num_latches +
                   r->num_ands;
  in->table.init(r->max_var, items);
  // Range comes before define, so the table sees only variables from 1 to max_var. With max_var 5
  // the literals 2, 4, 6, 8 and 10 pass; 0, 7 and 12 are refused. Inputs, latches and gates share
  // one table, so a clash between two kinds is found as well.
  auto def = [&](const char *what, unsigned idx, unsigned lit, Kind k) {
    if ((lit & 1) || lit < 2 || (lit >> 1) > r->max_var) {
      in->table_error = std::string(what) + " " + num(idx) + ": literal " +
                        num(lit) + " is not a positive even literal of a "
                        "variable up to " + num(r->max_var);
      return false;
    }
    if (!in->table.define(lit >> 1, k, idx)) {
      in->table_error = std::string(what) + " " + num(idx) + ": variable " +
                        num(lit >> 1) + " (literal " + num(lit) +
                        ") is defined twice";
      return false;
    }
    return true;
  };
  for (unsigned i = 0; i < r->num_inputs; i++)
    if (!def("input", i, r->inputs[i].literal, kInput)) return false;
  for (unsigned i = 0; i < r->num_latches; i++)
    if (!def("latch", i, r->latches[i].literal, kLatch)) return false;
  for (unsigned i = 0; i < r->num_ands; i++)
    if (!def("AND gate", i, r->ands[i].lit, kAnd)) return false;
  in->table_ok = true;
  return true;
}

// Stores the text in the record and returns a pointer to it, so no caller has to free a message.
// The next call of fail overwrites what the pointer shows.
const char *fail(aiger *r, const std::string &text)
{
  r->internal->message = text;
  return r->internal->message.c_str();
}

// The full check; NULL or the message.
const char *check(aiger *r)
{
  aiger_internal *in = r->internal;
  // Errors from the add functions come first: after one of them the record may lack items, and
  // later findings would mislead.
  if (!in->add_error.empty()) return fail(r, in->add_error);
  if (r->max_var > AIGER_MAX_VAR)
    return fail(r, "maximum variable index " + num(r->max_var) +
                       " exceeds " + num(AIGER_MAX_VAR));
  if (!build_table(r)) return fail(r, in->table_error);
  // Computed only after the limit on max_var was tested, since doubling a larger index could wrap.
  // The odd literal 2 * max_var + 1 is the negation of the last variable and the largest one
  // allowed.
  const unsigned max_lit = 2 * r->max_var + 1;
  // A used literal must be within range and defined (or constant); the
  // place is put into words only for the message.
  auto bad_use = [&](unsigned lit) {
    return lit > max_lit || (lit >= 2 && in->table.find(lit >> 1).kind == kNone);
  };
  auto report = [&](const std::string &where, unsigned lit) {
    if (lit > max_lit)
      return fail(r, where + ": literal " + num(lit) + " exceeds " + num(max_lit));
    return fail(r, where + ": literal " + num(lit) + " is undefined");
  };
  for (unsigned i = 0; i < r->num_latches; i++) {
    const aiger_symbol &l = r->latches[i];
    if (bad_use(l.next_state)) return report("latch " + num(i) + " next state", l.next_state);
    // A reset equal to the latch's own literal is accepted beside the constants 0 and 1; it stands
    // for an uninitialised latch in AIGER 1.9.
    if (l.reset_value != 0 && l.reset_value != 1 && l.reset_value != l.literal)
      return fail(r, "latch " + num(i) + ": reset " + num(l.reset_value) +
                         " is neither 0, 1 nor the latch literal " + num(l.literal));
  }
  for (unsigned i = 0; i < r->num_ands; i++) {
    const aiger_and &a = r->ands[i];
    if (bad_use(a.in0)) return report("AND gate " + num(a.lit), a.in0);
    if (bad_use(a.in1)) return report("AND gate " + num(a.lit), a.in1);
  }
  // These four kinds hold one literal per entry and share one loop; justice entries hold a list
  // each and are handled separately below.
  struct Group {
    const char *what;
    aiger_symbol *array;
    unsigned count;
  } groups[] = {{"output", r->outputs, r->num_outputs},
                {"bad state", r->bad, r->num_bad},
                {"constraint", r->constraints, r->num_constraints},
                {"fairness constraint", r->fairness, r->num_fairness}};
  for (const Group &g : groups)
    for (unsigned i = 0; i < g.count; i++)
      if (bad_use(g.array[i].literal))
        return report(std::string(g.what) + " " + num(i), g.array[i].literal);
  for (unsigned i = 0; i < r->num_justice; i++)
    for (unsigned j = 0; j < r->justice[i].num_lits; j++)
      if (bad_use(r->justice[i].lits[j]))
        return report("justice " + num(i) + " literal " + num(j), r->justice[i].lits[j]);
  // Cycles: iterative depth-first search over the gates with three colours.
  BigVector<uint8_t> colour(r->num_ands, 0);
  // Each entry is a gate index and the number of its inputs already visited. An explicit stack
  // keeps a very deep circuit from exhausting the call stack. Colour 0 is unseen, 1 is on the
  // current path and 2 is finished.
  BigVector<std::pair<unsigned, int>> stack;
  for (unsigned root = 0; root < r->num_ands; root++) {
    if (colour[root]) continue;
    stack.push_back({root, 0});
    colour[root] = 1;
    while (!stack.empty()) {
      auto &top = stack.back();
      const aiger_and &a = r->ands[top.first];
      if (top.second == 2) {
        colour[top.first] = 2;
        stack.pop_back();
        continue;
      }
      // The counter is advanced before anything is pushed, because the push may move the stack and
      // leave top dangling.
      unsigned child = top.second++ == 0 ? a.in0 : a.in1;
      Def d = in->table.find(child >> 1);
      if (child < 2 || d.kind != kAnd) continue;
      // Reaching a gate that is still on the path closes a cycle. With 4 = 6 & 2 and 6 = 4 & 2 the
      // walk marks gate 4, then gate 6, and meets 4 again. A finished gate met again is only
      // shared logic and is skipped.
      if (colour[d.index] == 1)
        return fail(r, "cyclic definition of AND gate " +
                           num(r->ands[d.index].lit));
      if (colour[d.index] == 0) {
        colour[d.index] = 1;
        stack.push_back({d.index, 0});
      }
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Reading

class Reader {
 public:
  explicit Reader(FILE *f) : file_(f), buf_(1 << 16) {}

  int get()
  {
    // Refills only when the buffer is used up, so the file is read in blocks of 64 KiB while the
    // parser works byte by byte.
    if (pos_ == len_ && !refill()) return EOF;
    int c = static_cast<unsigned char>(buf_[pos_++]);
    consumed_++;
    // The line number moves on when a line end is consumed, so after reading it line() names the
    // following line. Peeking changes neither the line nor the byte count.
    if (c == '\n') line_++;
    return c;
  }
  int peek()
  {
    if (pos_ == len_ && !refill()) return EOF;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  uint64_t line() const { return line_; }
  uint64_t consumed() const { return consumed_; }
  // A read error looks like the end of the file to get and peek; this tells the two apart after
  // parsing.
  bool failed() const { return std::ferror(file_) != 0; }

 private:
  bool refill()
  {
    if (eof_) return false;
    len_ = std::fread(buf_.data(), 1, buf_.size(), file_);
    pos_ = 0;
    // The end is remembered, so the file is not read again once it has delivered nothing.
    if (len_ == 0) eof_ = true;
    return len_ > 0;
  }

  FILE *file_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  uint64_t line_ = 1;
  uint64_t consumed_ = 0;
};

// Implicit inputs of a binary file are taken on trust only up to this many
// plus a multiple of the bytes the file actually holds.
constexpr uint64_t kTrustedImplicitInputs = 1u << 22;
// Together with the constant above it sets the limit for binary inputs: after 1000 bytes read it
// is 4194304 + 8 * 1000 = 4202304.
constexpr uint64_t kImplicitInputsPerByte = 8;

// Recursive-descent parser that fills the record in file order. Its steps return false after
// recording an error, and error_ keeps the first one, so a failure can be passed up through the
// chained conditions without being overwritten.
class Parser {
 public:
  Parser(aiger *r, FILE *f) : r_(r), in_(f) {}

  // NULL or the message.
  const char *run()
  {
    try {
      if (!parse()) return fail(r_, error_);
    } catch (const std::bad_alloc &) {
      return fail(r_, "out of memory");
    }
    // Tested even after a parse that succeeded: a read error during the symbol table or comments
    // looks like a regular end of the file there.
    if (in_.failed()) return fail(r_, "read error");
    return check(r_);
  }

 private:
  // Positions are lines in the text parts and bytes from the binary gates
  // on, where line ends mean nothing.
  bool error(const std::string &text)
  {
    if (error_.empty())
      error_ = (after_gates_ ? "byte " + num(in_.consumed()) : "line " + num(in_.line())) +
               ": " + text;
    return false;
  }
  bool error_at(uint64_t line, const std::string &text)
  {
    if (error_.empty())
      error_ = (after_gates_ ? "symbol table: " : "line " + num(line) + ": ") + text;
    return false;
  }

  bool expect(int want, const char *what)
  {
    // The line is noted before the character is read, so that an unexpected line end is reported
    // on the line it closes and not on the next one.
    uint64_t line = in_.line();
    int c = in_.get();
    if (c == want) return true;
    if (c == EOF) return error(std::string("unexpected end of file, expected ") + what);
    // A wrong line end has already moved the line counter on.
    if (!after_gates_) return error_at(line, std::string("expected ") + what);
    return error(std::string("expected ") + what);
  }

  // Reads an unsigned decimal and leaves the character after it unread for the next expect. No
  // sign or leading blank is accepted.
  bool number(unsigned &out, const char *what)
  {
    int c = in_.peek();
    if (c < '0' || c > '9') {
      if (c == EOF) return error(std::string("unexpected end of file, expected ") + what);
      return error(std::string("expected ") + what);
    }
    uint64_t x = 0;
    while ((c = in_.peek()) >= '0' && c <= '9') {
      in_.get();
      // The bound is tested after each digit, so x is at most UINT_MAX before the multiplication
      // and the 64-bit product cannot wrap.
      x = x * 10 + static_cast<unsigned>(c - '0');
      if (x > UINT_MAX) return error(std::string(what) + " too large");
    }
    out = static_cast<unsigned>(x);
    return true;
  }

  // Needs max_lit_, so it can be used only once the header has been read.
  bool literal(unsigned &out, const char *what)
  {
    if (!number(out, what)) return false;
    if (out > max_lit_)
      return error(std::string(what) + " " + num(out) + " exceeds " +
                   num(max_lit_));
    return true;
  }

  // A literal defined by an input, latch or gate line. Variables defined
  // twice are found by the final check, whose table is sized by the items
  // actually read.
  bool defining(unsigned lit, const char *what)
  {
    if ((lit & 1) || lit < 2)
      return error(std::string(what) + " " + num(lit) +
                   " is not a positive even literal");
    return true;
  }

  bool header()
  {
    int a = in_.get(), b = in_.get(), c = in_.get();
    if (a == 'a' && b == 'a' && c == 'g')
      binary_ = false;
    else if (a == 'a' && b == 'i' && c == 'g')
      binary_ = true;
    else
      return error("not an AIGER file (expected \"aag\" or \"aig\")");
    // The fields are listed in header order. The first five are required; from B on the list may
    // end at any field, and those left out keep their 0.
    unsigned *fields[] = {&m_, &i_, &l_, &o_, &a_, &b_, &c_, &j_, &f_};
    const char *names[] = {"M", "I", "L", "O", "A", "B", "C", "J", "F"};
    for (int k = 0; k < 9; k++) {
      int ch = in_.peek();
      if (k >= 5 && ch == '\n') break;
      if (!expect(' ', "a blank in the header")) return false;
      if (!number(*fields[k], names[k])) return false;
    }
    if (!expect('\n', "the end of the header")) return false;
    if (m_ > AIGER_MAX_VAR)
      return error("maximum variable index " + num(m_) + " exceeds " +
                   num(AIGER_MAX_VAR));
    // Added in 64 bits, since three large unsigned counts could wrap to a small sum and pass the
    // comparison with M.
    uint64_t defined = static_cast<uint64_t>(i_) + l_ + a_;
    // Binary files do not write the literals of inputs, latches and gates; these follow from
    // position, which works only if the variables have no gaps. An ASCII file may leave variables
    // unused, so there M may be larger.
    if (binary_ && defined != m_)
      return error("binary header needs M = I + L + A, got M " + num(m_) +
                   " and I + L + A " + num(defined));
    if (defined > m_)
      return error("M " + num(m_) + " is below I + L + A = " + num(defined));
    max_lit_ = 2 * m_ + 1;
    r_->max_var = m_;
    return true;
  }

  bool parse()
  {
    aiger_internal *ri = r_->internal;
    if (!header()) return false;
    // Only ASCII files list their inputs. For a binary file they are created after the gates, when
    // the number of bytes read is known.
    if (!binary_) {
      for (unsigned k = 0; k < i_; k++) {
        unsigned lit;
        if (!literal(lit, "input literal") || !defining(lit, "input literal") ||
            !expect('\n', "the end of the input line"))
          return false;
        aiger_symbol *s = push_symbol(r_, r_->inputs, r_->num_inputs, ri->cap_inputs);
        if (s == nullptr) return error("out of memory");
        s->literal = lit;
      }
    }
    for (unsigned k = 0; k < l_; k++) {
      unsigned lit, next, reset;
      if (binary_) {
        // Latches come right after the inputs in the implied numbering: with 2 inputs the first
        // latch is variable 3, literal 6.
        lit = 2 * (i_ + k + 1);
      } else {
        if (!literal(lit, "latch literal") || !defining(lit, "latch literal") ||
            !expect(' ', "a blank after the latch literal"))
          return false;
      }
      if (!literal(next, "next-state literal")) return false;
      reset = 0;
      // The reset is optional and defaults to 0. The self-reference is compared with lit, so in
      // binary files it must be the implied literal.
      if (in_.peek() == ' ') {
        in_.get();
        if (!literal(reset, "reset literal")) return false;
        if (reset != 0 && reset != 1 && reset != lit)
          return error("reset " + num(reset) +
                       " is neither 0, 1 nor the latch literal " + num(lit));
      }
      if (!expect('\n', "the end of the latch line")) return false;
      aiger_symbol *s = push_symbol(r_, r_->latches, r_->num_latches, ri->cap_latches);
      if (s == nullptr) return error("out of memory");
      s->literal = lit;
      s->next_state = next;
      s->reset_value = reset;
    }
    if (!plain_section(r_->outputs, r_->num_outputs, ri->cap_outputs, o_, "output literal") ||
        !plain_section(r_->bad, r_->num_bad, ri->cap_bad, b_, "bad-state literal") ||
        !plain_section(r_->constraints, r_->num_constraints, ri->cap_constraints, c_,
                       "constraint literal"))
      return false;
    // All justice sizes come before all justice literals, hence two passes. The first pass creates
    // every entry, so the reference taken in the second pass stays valid while the literal lists
    // grow.
    for (unsigned k = 0; k < j_; k++) {
      unsigned size;
      if (!number(size, "justice size") || !expect('\n', "the end of the justice size line"))
        return false;
      aiger_symbol *s = push_symbol(r_, r_->justice, r_->num_justice, ri->cap_justice);
      if (s == nullptr) return error("out of memory");
      // The count is kept here and the literals appended as they are read.
      s->literal = size;
    }
    for (unsigned k = 0; k < j_; k++) {
      aiger_symbol &s = r_->justice[k];
      unsigned size = s.literal, cap = 0;
      // The borrowed field is cleared before the literals are read, so a finished justice entry
      // carries its list only.
      s.literal = 0;
      for (unsigned n = 0; n < size; n++) {
        unsigned lit;
        if (!literal(lit, "justice literal") || !expect('\n', "the end of the justice literal line"))
          return false;
        // The capacity of a literal list is local to this loop, as a list is not extended after it
        // was read.
        if (!reserve(s.lits, cap, static_cast<uint64_t>(s.num_lits) + 1))
          return error("out of memory");
        s.lits[s.num_lits++] = lit;
      }
    }
    if (!plain_section(r_->fairness, r_->num_fairness, ri->cap_fairness, f_,
                       "fairness literal"))
      return false;
    if (binary_ ? !binary_ands() : !ascii_ands()) return false;
    if (binary_ && !implicit_inputs()) return false;
    // Symbol table errors of an ASCII file keep their line numbers; for a binary file the flag is
    // already set by the gate reader and stays so.
    after_gates_ = binary_;
    return symbols();
  }

  // Reads n lines of one literal each. The array, count and capacity are passed by reference
  // because push_symbol may replace the array.
  bool plain_section(aiger_symbol *&array, unsigned &count, unsigned &cap, unsigned n,
                     const char *what)
  {
    for (unsigned k = 0; k < n; k++) {
      unsigned lit;
      if (!literal(lit, what) || !expect('\n', "the end of the line")) return false;
      aiger_symbol *s = push_symbol(r_, array, count, cap);
      if (s == nullptr) return error("out of memory");
      s->literal = lit;
    }
    return true;
  }

  // Gates may appear in any order and refer to later ones here, so undefined inputs and cycles are
  // left to the final check.
  bool ascii_ands()
  {
    for (unsigned k = 0; k < a_; k++) {
      unsigned lit, x, y;
      if (!literal(lit, "AND gate literal") || !defining(lit, "AND gate literal") ||
          !expect(' ', "a blank after the AND gate literal") ||
          !literal(x, "AND input literal") || !expect(' ', "a blank between the AND inputs") ||
          !literal(y, "AND input literal") || !expect('\n', "the end of the AND line"))
        return false;
      if (!push_and(lit, x, y)) return error("out of memory");
    }
    return true;
  }

  bool push_and(unsigned lit, unsigned x, unsigned y)
  {
    if (!reserve(r_->ands, r_->internal->cap_ands, static_cast<uint64_t>(r_->num_ands) + 1))
      return false;
    r_->ands[r_->num_ands++] = aiger_and{lit, x, y};
    return true;
  }

  // Reads a number in groups of 7 bits, lowest first; a set top bit says that another byte
  // follows. The bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
  bool delta(unsigned &out, unsigned gate)
  {
    uint64_t x = 0;
    for (int shift = 0;; shift += 7) {
      int c = in_.get();
      if (c == EOF)
        return error("unexpected end of file in the binary encoding of AND gate " + num(gate));
      // At most five bytes fit. At shift 28 only a payload up to 15 stays within 32 bits; the
      // groups do not overlap, so bounding each one bounds the whole value.
      if (shift > 28 || (static_cast<uint64_t>(c & 0x7f) << shift) > UINT_MAX)
        return error("delta too large in AND gate " + num(gate));
      x |= static_cast<uint64_t>(c & 0x7f) << shift;
      if (!(c & 0x80)) break;
    }
    out = static_cast<unsigned>(x);
    return true;
  }

  bool binary_ands()
  {
    // Set before the first delta is read, so that errors inside the gates are already reported by
    // byte.
    after_gates_ = true;
    for (unsigned k = 0; k < a_; k++) {
      unsigned lit = 2 * (i_ + l_ + k + 1), d0 = 0, d1 = 0;
      if (!delta(d0, lit)) return false;
      // The first delta must be positive and no larger than the gate literal, which makes the
      // first input strictly smaller than the gate. Together with the test on the second delta
      // this rules out cycles and wrapped subtractions.
      if (d0 == 0 || d0 > lit)
        return error("first delta " + num(d0) + " of AND gate " + num(lit) +
                     (d0 == 0 ? " is 0" : " exceeds the gate literal"));
      unsigned x = lit - d0;
      if (!delta(d1, lit)) return false;
      if (d1 > x)
        return error("second delta " + num(d1) + " of AND gate " + num(lit) +
                     " exceeds its first input " + num(x));
      // For gate 6 the deltas 1 and 3 give the inputs 5 and 2; the second delta counts down from
      // the first input, not from the gate.
      if (!push_and(lit, x, x - d1)) return error("out of memory");
    }
    return true;
  }

  // Implicit inputs are materialised only when the bytes read so far make
  // the header's count credible.
  bool implicit_inputs()
  {
    if (i_ > kTrustedImplicitInputs + kImplicitInputsPerByte * in_.consumed())
      return error("binary header claims " + num(i_) +
                   " inputs, more than a file of this size can describe");
    aiger_internal *ri = r_->internal;
    // The array is reserved in one step because the count has just been accepted. The entries are
    // cleared by hand, as the memory comes uninitialised.
    if (!reserve(r_->inputs, ri->cap_inputs, i_)) return error("out of memory");
    for (unsigned k = 0; k < i_; k++) {
      aiger_symbol &s = r_->inputs[k];
      std::memset(&s, 0, sizeof s);
      s.literal = 2 * (k + 1);
    }
    // Set only after all entries are filled, so no count ever covers uninitialised names.
    r_->num_inputs = i_;
    return true;
  }

  // Reads up to the end of the line into text (without the line end);
  // false at the end of the file when nothing was read.
  bool rest_of_line(std::string &text)
  {
    text.clear();
    int c;
    bool any = false;
    while ((c = in_.get()) != EOF) {
      any = true;
      if (c == '\n') return true;
      text.push_back(static_cast<char>(c));
    }
    // A last line without a line end still counts as a line; only a call that starts at the end of
    // the file gives false.
    return any;
  }

  bool symbols()
  {
    std::string text;
    for (;;) {
      int c = in_.peek();
      if (c == EOF) return true;
      uint64_t line = in_.line();
      in_.get();
      // A lone c opens the comment section, while c followed by an index names a constraint. The
      // one-character look-ahead decides between them.
      if (c == 'c' && (in_.peek() == '\n' || in_.peek() == EOF)) {
        in_.get();
        return comments();
      }
      aiger_symbol *array;
      unsigned count;
      const char *what;
      switch (c) {
        case 'i': array = r_->inputs, count = r_->num_inputs, what = "input"; break;
        case 'l': array = r_->latches, count = r_->num_latches, what = "latch"; break;
        case 'o': array = r_->outputs, count = r_->num_outputs, what = "output"; break;
        case 'b': array = r_->bad, count = r_->num_bad, what = "bad state"; break;
        case 'c': array = r_->constraints, count = r_->num_constraints, what = "constraint"; break;
        case 'j': array = r_->justice, count = r_->num_justice, what = "justice"; break;
        case 'f': array = r_->fairness, count = r_->num_fairness, what = "fairness"; break;
        default:
          return error_at(line, "invalid symbol table entry");
      }
      unsigned index;
      if (!number(index, "symbol index") || !expect(' ', "a blank after the symbol index"))
        return false;
      if (index >= count)
        return error_at(line, std::string(what) + " symbol index " + num(index) +
                                  " out of range (" + num(count) + " " + what + " items)");
      // The result is not needed: the rest of the line may be empty, also at the end of the file,
      // and gives an empty name. Blanks inside a name are kept.
      rest_of_line(text);
      // Names start as null, so a set one proves an earlier entry for the same item; overwriting
      // it would also leak the first copy.
      if (array[index].name != nullptr)
        return error_at(line, std::string("second symbol for ") + what + " " + num(index));
      array[index].name = copy_name(text.c_str());
      if (array[index].name == nullptr) return error("out of memory");
    }
  }

  // Everything after the lone c is taken line by line up to the end of the file, empty lines
  // included.
  bool comments()
  {
    std::string text;
    aiger_internal *ri = r_->internal;
    while (rest_of_line(text)) {
      if (!reserve(r_->comments, ri->cap_comments, static_cast<uint64_t>(r_->num_comments) + 1))
        return error("out of memory");
      char *s = copy_name(text.c_str());
      if (s == nullptr) return error("out of memory");
      r_->comments[r_->num_comments++] = s;
    }
    return true;
  }

  aiger *r_;
  Reader in_;
  std::string error_;
  bool binary_ = false;
  bool after_gates_ = false;
  unsigned m_ = 0, i_ = 0, l_ = 0, o_ = 0, a_ = 0, b_ = 0, c_ = 0, j_ = 0, f_ = 0;
  unsigned max_lit_ = 1;
};

// Reading appends to the arrays, so a record with content would mix two models and shift the
// symbol indices. The read functions refuse such a record.
bool is_empty(const aiger *r)
{
  return r->max_var == 0 && r->num_inputs == 0 && r->num_latches == 0 &&
         r->num_outputs == 0 && r->num_bad == 0 && r->num_constraints == 0 &&
         r->num_justice == 0 && r->num_fairness == 0 && r->num_ands == 0 &&
         r->num_comments == 0;
}

// Full path of an executable found in PATH, or empty.
std::string find_in_path(const char *name)
{
  const char *path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty component of PATH means the current directory, by the usual convention of the
    // shell.
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    if (end == std::string::npos) return std::string();
    start = end + 1;
  }
}

bool ends_with_gz(const char *path)
{
  size_t n = std::strlen(path);
  return n >= 3 && std::strcmp(path + n - 3, ".gz") == 0;
}

// Reads through "gzip -dc -- path" started with an argument vector; the
// child is reaped on every path and its failure is an error.
const char *read_gzipped(aiger *r, const char *path)
{
  // The search happens before the fork, since it allocates memory, which the child must not do
  // before it runs the new program.
  std::string gzip = find_in_path("gzip");
  if (gzip.empty()) return fail(r, std::string("cannot read ") + path + ": gzip not found");
  int fds[2];
  // Close-on-exec keeps the pipe ends out of the new program; the copy made by dup2 on standard
  // output does not inherit the flag and survives. The "--" in the arguments keeps a path that
  // begins with a dash from being read as an option.
  if (pipe2(fds, O_CLOEXEC) != 0)
    return fail(r, std::string("cannot read ") + path + ": " + std::strerror(errno));
  char *argv[] = {const_cast<char *>("gzip"), const_cast<char *>("-dc"),
                  const_cast<char *>("--"), const_cast<char *>(path), nullptr};
  pid_t pid = fork();
  if (pid < 0) {
    // errno is saved first because the close calls may change it.
    int e = errno;
    close(fds[0]);
    close(fds[1]);
    return fail(r, std::string("cannot read ") + path + ": " + std::strerror(e));
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (dup2(fds[1], STDOUT_FILENO) < 0) _exit(127);
    // A reader that stops early closes the pipe: the child then ends by
    // the signal, even when the caller ignores it.
    signal(SIGPIPE, SIG_DFL);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    execv(gzip.c_str(), argv);
    _exit(127);
  }
  // The parent must drop its write end, or the reader would never see the end of the file after
  // gzip has finished.
  close(fds[1]);
  FILE *f = fdopen(fds[0], "rb");
  const char *m = nullptr;
  std::string saved;
  if (f == nullptr) {
    close(fds[0]);
    saved = std::string("cannot read ") + path + ": " + std::strerror(errno);
  } else {
    m = Parser(r, f).run();
    // The message is copied because m points into the record's message string, which the call of
    // fail at the end replaces.
    if (m != nullptr) saved = m;
    std::fclose(f);  // an unfinished child then ends on a broken pipe
  }
  int status = 0;
  // Waiting comes after the close of the read end; otherwise a child blocked on a full pipe and
  // the parent would wait for each other. An interrupted wait is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A failing gzip explains garbage better than the parse error it caused;
  // its death by a closed pipe only follows a parse error.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    saved = std::string("cannot decompress ") + path + ": gzip exited with status " +
            num(WEXITSTATUS(status));
  else if (saved.empty() && !WIFEXITED(status))
    saved = std::string("cannot decompress ") + path + ": gzip ended by a signal";
  return saved.empty() ? nullptr : fail(r, saved);
}

// ---------------------------------------------------------------------------
// Writing

class Writer {
 public:
  explicit Writer(FILE *f) : file_(f) { buf_.reserve(1 << 16); }
  void put(char c)
  {
    // Output is gathered in blocks of 64 KiB. Write errors are not reported here but remembered
    // until finish.
    buf_.push_back(c);
    if (buf_.size() >= (1 << 16)) flush_buffer();
  }
  void put(const char *s)
  {
    while (*s) put(*s++);
  }
  void put_num(unsigned x)
  {
    char tmp[16];
    int n = 0;
    // Digits come out lowest first and are written back from the end of tmp. The do loop makes 0
    // print one digit, and 16 places hold any 32-bit value.
    do {
      tmp[n++] = static_cast<char>('0' + x % 10);
      x /= 10;
    } while (x);
    while (n) put(tmp[--n]);
  }
  // Inverse of the parser's delta: 300 is written as 0xAC (44 with the top bit set) and then 0x02.
  // Values below 128 take one byte.
  void put_delta(unsigned x)
  {
    while (x & ~0x7fu) {
      put(static_cast<char>((x & 0x7f) | 0x80));
      x >>= 7;
    }
    put(static_cast<char>(x));
  }
  // Must be called last, as it writes the remaining buffer. It gives true only if every write and
  // the flush succeeded; the file stays open for the caller.
  bool finish()
  {
    flush_buffer();
    if (!ok_) return false;
    if (std::fflush(file_) != 0) return false;
    return std::ferror(file_) == 0;
  }

 private:
  void flush_buffer()
  {
    // After the first failed write nothing more is written, but the buffer is still emptied, so it
    // cannot grow without bound.
    if (!buf_.empty() && ok_ && std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
      ok_ = false;
    buf_.clear();
  }
  FILE *file_;
  std::string buf_;
  bool ok_ = true;
};

// True when the record already has the numbering that binary files imply: inputs, latches, then
// gates, without gaps, and each gate above both of its inputs. With 2 inputs, 1 latch and 1 gate
// that means literals 2 and 4, 6, and 8.
bool reencoded(const aiger *r)
{
  uint64_t total = static_cast<uint64_t>(r->num_inputs) + r->num_latches + r->num_ands;
  if (total != r->max_var) return false;
  for (unsigned i = 0; i < r->num_inputs; i++)
    if (r->inputs[i].literal != 2 * (i + 1)) return false;
  for (unsigned i = 0; i < r->num_latches; i++)
    if (r->latches[i].literal != 2 * (r->num_inputs + i + 1)) return false;
  for (unsigned i = 0; i < r->num_ands; i++) {
    const aiger_and &a = r->ands[i];
    if (a.lit != 2 * (r->num_inputs + r->num_latches + i + 1) || a.in0 >= a.lit ||
        a.in1 >= a.lit)
      return false;
  }
  return true;
}

// Renumbers a checked record into the compact order: inputs, latches, then
// the gates in the order of an iterative depth-first walk (inputs first).
void reencode(aiger *r)
{
  aiger_internal *in = r->internal;
  build_table(r);
  const unsigned I = r->num_inputs, L = r->num_latches, A = r->num_ands;
  // New variable of each old variable, through the variable table's item
  // index: inputs, latches and gates get consecutive numbers.
  BigVector<unsigned> gate_var(A, 0);
  BigVector<unsigned> order;
  order.reserve(A);
  BigVector<std::pair<unsigned, int>> stack;
  // Gate variables start after the inputs and latches; 0 in gate_var means not yet numbered, which
  // is unambiguous because variable 0 is the constant.
  unsigned next = I + L + 1;
  for (unsigned root = 0; root < A; root++) {
    if (gate_var[root]) continue;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto &top = stack.back();
      if (gate_var[top.first] && top.second == 0) {
        stack.pop_back();
        continue;
      }
      // A gate is numbered only when both inputs have been followed, so its gate inputs have
      // smaller numbers. With input 2 and gates 4 = 6 & 2 and 6 = 2 & 3, gate 6 is numbered first
      // and becomes 4, and the old 4 becomes 6. The walk ends because the record was checked for
      // cycles.
      if (top.second == 2) {
        if (!gate_var[top.first]) {
          gate_var[top.first] = next++;
          order.push_back(top.first);
        }
        stack.pop_back();
        continue;
      }
      const aiger_and &a = r->ands[top.first];
      unsigned child = top.second++ == 0 ? a.in0 : a.in1;
      Def d = in->table.find(child >> 1);
      if (child >= 2 && d.kind == kAnd && !gate_var[d.index]) stack.push_back({d.index, 0});
    }
  }
  // Translates an old literal and keeps its sign; constants stay as they are. In the example above
  // the old 7 gives variable 2 and thus 5. It relies on the table of the old numbering, so
  // changed() may come only after its last use.
  auto map = [&](unsigned lit) -> unsigned {
    if (lit < 2) return lit;
    Def d = in->table.find(lit >> 1);
    unsigned v = d.kind == kInput ? d.index + 1
                 : d.kind == kLatch ? I + d.index + 1
                                    : gate_var[d.index];
    return 2 * v + (lit & 1);
  };
  for (unsigned i = 0; i < L; i++) {
    aiger_symbol &l = r->latches[i];
    l.next_state = map(l.next_state);
    // A self-reset must follow its latch to the new number. The comparison needs the old latch
    // literal, which is why the latches are renumbered further down.
    if (l.reset_value == l.literal) l.reset_value = 2 * (I + i + 1);
  }
  aiger_symbol *groups[] = {r->outputs, r->bad, r->constraints, r->fairness};
  unsigned counts[] = {r->num_outputs, r->num_bad, r->num_constraints, r->num_fairness};
  for (int g = 0; g < 4; g++)
    for (unsigned i = 0; i < counts[g]; i++) groups[g][i].literal = map(groups[g][i].literal);
  for (unsigned i = 0; i < r->num_justice; i++)
    for (unsigned j = 0; j < r->justice[i].num_lits; j++)
      r->justice[i].lits[j] = map(r->justice[i].lits[j]);
  // The gates are permuted, so they are built in a second array; writing in place would overwrite
  // gates not yet moved.
  BigVector<aiger_and> ands(A);
  for (unsigned k = 0; k < A; k++) {
    const aiger_and &a = r->ands[order[k]];
    ands[k] = aiger_and{2 * (I + L + k + 1), map(a.in0), map(a.in1)};
  }
  for (unsigned k = 0; k < A; k++) r->ands[k] = ands[k];
  for (unsigned i = 0; i < I; i++) r->inputs[i].literal = 2 * (i + 1);
  for (unsigned i = 0; i < L; i++) r->latches[i].literal = 2 * (I + i + 1);
  // Unused variables vanish here, so max_var may shrink to exactly the number of items.
  r->max_var = I + L + A;
  changed(r);
}

// Writes the counts in the order the parser reads them. Zeros before the last nonzero field must
// stay, as the fields are known by position: with one justice property and no fairness, eight
// numbers are written.
void write_header(Writer &w, const aiger *r, bool binary)
{
  w.put(binary ? "aig" : "aag");
  unsigned fields[] = {r->max_var, r->num_inputs, r->num_latches, r->num_outputs, r->num_ands,
                       r->num_bad, r->num_constraints, r->num_justice, r->num_fairness};
  // The optional B C J F fields up to the last nonzero one.
  int n = 9;
  while (n > 5 && fields[n - 1] == 0) n--;
  for (int k = 0; k < n; k++) {
    w.put(' ');
    w.put_num(fields[k]);
  }
  w.put('\n');
}

// Symbols go by position within their kind, not by literal, so names remain attached after
// renumbering. Items without a name are skipped. The comment section comes last because a reader
// takes everything after it as comment.
void write_symbols_and_comments(Writer &w, const aiger *r)
{
  struct Group {
    char tag;
    const aiger_symbol *array;
    unsigned count;
  } groups[] = {{'i', r->inputs, r->num_inputs},           {'l', r->latches, r->num_latches},
                {'o', r->outputs, r->num_outputs},         {'b', r->bad, r->num_bad},
                {'c', r->constraints, r->num_constraints}, {'j', r->justice, r->num_justice},
                {'f', r->fairness, r->num_fairness}};
  for (const Group &g : groups)
    for (unsigned i = 0; i < g.count; i++)
      if (g.array[i].name != nullptr) {
        w.put(g.tag);
        w.put_num(i);
        w.put(' ');
        w.put(g.array[i].name);
        w.put('\n');
      }
  if (r->num_comments > 0) {
    w.put("c\n");
    for (unsigned i = 0; i < r->num_comments; i++) {
      w.put(r->comments[i]);
      w.put('\n');
    }
  }
}

// Expects a record that passed check. Sections are written in the order in which the parser takes
// them.
bool write(aiger *r, int mode, FILE *file)
{
  const bool binary = mode == AIGER_MODE_BINARY;
  if (binary) {
    // Binary output changes the caller's record: it may be renumbered, and gate inputs are put in
    // descending order. ASCII output leaves it as it is.
    if (!reencoded(r)) reencode(r);
    for (unsigned k = 0; k < r->num_ands; k++) {
      aiger_and &a = r->ands[k];
      // The larger input must come first so that the second difference is not negative. The sum of
      // conditions gives lit > in0 >= in1, and both deltas are valid unsigned numbers.
      if (a.in0 < a.in1) std::swap(a.in0, a.in1);
    }
  }
  Writer w(file);
  write_header(w, r, binary);
  if (!binary)
    for (unsigned i = 0; i < r->num_inputs; i++) {
      w.put_num(r->inputs[i].literal);
      w.put('\n');
    }
  for (unsigned i = 0; i < r->num_latches; i++) {
    const aiger_symbol &l = r->latches[i];
    if (!binary) {
      w.put_num(l.literal);
      w.put(' ');
    }
    w.put_num(l.next_state);
    // Reset 0 is the default of the format and is left out.
    if (l.reset_value != 0) {
      w.put(' ');
      w.put_num(l.reset_value);
    }
    w.put('\n');
  }
  const aiger_symbol *groups[] = {r->outputs, r->bad, r->constraints};
  unsigned counts[] = {r->num_outputs, r->num_bad, r->num_constraints};
  for (int g = 0; g < 3; g++)
    for (unsigned i = 0; i < counts[g]; i++) {
      w.put_num(groups[g][i].literal);
      w.put('\n');
    }
  // All sizes are written first and all literals afterwards, matching the two passes of the
  // parser.
  for (unsigned i = 0; i < r->num_justice; i++) {
    w.put_num(r->justice[i].num_lits);
    w.put('\n');
  }
  for (unsigned i = 0; i < r->num_justice; i++)
    for (unsigned j = 0; j < r->justice[i].num_lits; j++) {
      w.put_num(r->justice[i].lits[j]);
      w.put('\n');
    }
  for (unsigned i = 0; i < r->num_fairness; i++) {
    w.put_num(r->fairness[i].literal);
    w.put('\n');
  }
  for (unsigned k = 0; k < r->num_ands; k++) {
    const aiger_and &a = r->ands[k];
    if (binary) {
      // Gate 6 with inputs 5 and 2 becomes the deltas 1 and 3. The gate literal itself is not
      // written, as its position gives it.
      w.put_delta(a.lit - a.in0);
      w.put_delta(a.in0 - a.in1);
    } else {
      w.put_num(a.lit);
      w.put(' ');
      w.put_num(a.in0);
      w.put(' ');
      w.put_num(a.in1);
      w.put('\n');
    }
  }
  write_symbols_and_comments(w, r);
  return w.finish();
}

}  // namespace

extern "C" {

aiger *aiger_init(void)
{
  aiger *r = static_cast<aiger *>(std::calloc(1, sizeof(aiger)));
  if (r == nullptr) return nullptr;
  // The internal part holds C++ objects and is therefore created with new and released with
  // delete, while the record itself is plain zeroed memory, so all arrays start null and all
  // counts 0.
  r->internal = new (std::nothrow) aiger_internal;
  if (r->internal == nullptr) {
    std::free(r);
    return nullptr;
  }
  return r;
}

// Releases the record with everything it owns, including names, messages and marks handed out
// earlier. The internal part goes after its mark array, and the record last.
void aiger_reset(aiger *r)
{
  if (r == nullptr) return;
  free_symbols(r->inputs, r->num_inputs);
  free_symbols(r->latches, r->num_latches);
  free_symbols(r->outputs, r->num_outputs);
  free_symbols(r->bad, r->num_bad);
  free_symbols(r->constraints, r->num_constraints);
  free_symbols(r->justice, r->num_justice);
  free_symbols(r->fairness, r->num_fairness);
  std::free(r->ands);
  for (unsigned i = 0; i < r->num_comments; i++) std::free(r->comments[i]);
  std::free(r->comments);
  free_coi(r->internal);
  delete r->internal;
  std::free(r);
}

// No exception may leave a function with C linkage, so each of these wrappers catches everything.
void aiger_add_input(aiger *r, unsigned lit, const char *name)
{
  if (r == nullptr) return;
  try {
    add_named(r, r->inputs, r->num_inputs, r->internal->cap_inputs, lit, name);
  } catch (...) {
  }
}

void aiger_add_latch(aiger *r, unsigned lit, unsigned next, const char *name)
{
  if (r == nullptr) return;
  try {
    // The new latch is addressed by its index. The count tells whether it was added at all;
    // without that test a failed append would write past the used entries.
    unsigned before = r->num_latches;
    add_named(r, r->latches, r->num_latches, r->internal->cap_latches, lit, name);
    if (r->num_latches > before) {
      r->latches[before].next_state = next;
      raise_max(r, next);
    }
  } catch (...) {
  }
}

void aiger_add_reset(aiger *r, unsigned lit, unsigned reset)
{
  if (r == nullptr) return;
  try {
    // The search runs from the end, so a reset given right after its latch is found at once. The
    // latch must already exist; the value itself is judged by check.
    for (unsigned i = r->num_latches; i-- > 0;)
      if (r->latches[i].literal == lit) {
        r->latches[i].reset_value = reset;
        changed(r);
        return;
      }
    note_add_error(r, "reset " + num(reset) + " given for literal " + num(lit) +
                          ", which is no latch");
  } catch (...) {
  }
}

void aiger_add_output(aiger *r, unsigned lit, const char *name)
{
  if (r == nullptr) return;
  try {
    add_named(r, r->outputs, r->num_outputs, r->internal->cap_outputs, lit, name);
  } catch (...) {
  }
}

void aiger_add_bad(aiger *r, unsigned lit, const char *name)
{
  if (r == nullptr) return;
  try {
    add_named(r, r->bad, r->num_bad, r->internal->cap_bad, lit, name);
  } catch (...) {
  }
}

void aiger_add_constraint(aiger *r, unsigned lit, const char *name)
{
  if (r == nullptr) return;
  try {
    add_named(r, r->constraints, r->num_constraints, r->internal->cap_constraints, lit, name);
  } catch (...) {
  }
}

void aiger_add_fairness(aiger *r, unsigned lit, const char *name)
{
  if (r == nullptr) return;
  try {
    add_named(r, r->fairness, r->num_fairness, r->internal->cap_fairness, lit, name);
  } catch (...) {
  }
}

void aiger_add_justice(aiger *r, unsigned size, const unsigned *lits, const char *name)
{
  if (r == nullptr) return;
  try {
    // The entry is added before the literals are copied. If that copy fails it stays with an empty
    // list, and the noted error keeps the record from passing a check.
    aiger_symbol *s = push_symbol(r, r->justice, r->num_justice, r->internal->cap_justice);
    if (s == nullptr) return;
    if (size > 0) {
      if (lits == nullptr) {
        note_add_error(r, "justice property " + num(r->num_justice - 1) + " without literals");
      } else {
        s->lits = static_cast<unsigned *>(std::malloc(static_cast<size_t>(size) * sizeof(unsigned)));
        if (s->lits == nullptr) {
          note_add_error(r, "out of memory");
        } else {
          std::memcpy(s->lits, lits, static_cast<size_t>(size) * sizeof(unsigned));
          s->num_lits = size;
          for (unsigned i = 0; i < size; i++) raise_max(r, lits[i]);
        }
      }
    }
    if (name != nullptr && (s->name = copy_name(name)) == nullptr) note_add_error(r, "out of memory");
    changed(r);
  } catch (...) {
  }
}

void aiger_add_and(aiger *r, unsigned lit, unsigned in0, unsigned in1)
{
  if (r == nullptr) return;
  // reserve does not throw, so only the recording of the error needs a handler. Inputs may name
  // gates that are added later; check looks at them once the record is complete.
  if (!reserve(r->ands, r->internal->cap_ands, static_cast<uint64_t>(r->num_ands) + 1)) {
    try {
      note_add_error(r, "out of memory");
    } catch (...) {
    }
    return;
  }
  r->ands[r->num_ands++] = aiger_and{lit, in0, in1};
  raise_max(r, lit);
  raise_max(r, in0);
  raise_max(r, in1);
  changed(r);
}

// Null means the record is well formed. The text belongs to the record and must not be freed. If
// even storing the message fails for lack of memory, a constant string is returned instead.
const char *aiger_check(aiger *r)
{
  if (r == nullptr) return "no record";
  try {
    return check(r);
  } catch (const std::bad_alloc &) {
    try {
      return fail(r, "out of memory");
    } catch (...) {
      return "out of memory";
    }
  }
}

const char *aiger_read_from_file(aiger *r, FILE *file)
{
  if (r == nullptr) return "no record";
  try {
    if (file == nullptr) return fail(r, "no file");
    // Reading never clears the record, so a failed attempt may leave partial content in it; a new
    // attempt then needs a fresh record.
    if (!is_empty(r)) return fail(r, "the record to read into is not empty");
    return Parser(r, file).run();
  } catch (const std::bad_alloc &) {
    return "out of memory";
  }
}

const char *aiger_open_and_read_from_file(aiger *r, const char *path)
{
  if (r == nullptr) return "no record";
  try {
    if (path == nullptr) return fail(r, "no file name");
    if (!is_empty(r)) return fail(r, "the record to read into is not empty");
    // The choice goes by the name alone, not by the content of the file.
    if (ends_with_gz(path)) return read_gzipped(r, path);
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
      return fail(r, std::string("cannot open ") + path + ": " + std::strerror(errno));
    const char *m = Parser(r, f).run();
    std::fclose(f);
    return m;
  } catch (const std::bad_alloc &) {
    return "out of memory";
  }
}

int aiger_write_to_file(aiger *r, int mode, FILE *file)
{
  if (r == nullptr || file == nullptr) return 0;
  if (mode != AIGER_MODE_BINARY && mode != AIGER_MODE_ASCII) return 0;
  try {
    // Nothing is written from a record that fails the check; 0 stands for this, for a bad argument
    // and for a write error alike. Calling aiger_check gives the reason in the first case.
    if (check(r) != nullptr) return 0;
    return write(r, mode, file) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int aiger_is_reencoded(aiger *r)
{
  return r != nullptr && reencoded(r);
}

const char *aiger_get_symbol(aiger *r, unsigned lit)
{
  if (r == nullptr) return nullptr;
  try {
    if (!build_table(r)) return nullptr;
    Def d = r->internal->table.find(lit >> 1);
    if (lit < 2) return nullptr;
    // Clearing the sign bit lets both literals of a variable find its name: 6 and 7 give the name
    // of the item with literal 6. The comparison confirms that the entry found still carries that
    // literal. Null also comes back for an item without a name.
    if (d.kind == kInput && r->inputs[d.index].literal == (lit & ~1u))
      return r->inputs[d.index].name;
    if (d.kind == kLatch && r->latches[d.index].literal == (lit & ~1u))
      return r->latches[d.index].name;
  } catch (...) {
  }
  return nullptr;
}

aiger_and *aiger_is_and(aiger *r, unsigned lit)
{
  if (r == nullptr || lit < 2) return nullptr;
  try {
    if (!build_table(r)) return nullptr;
    Def d = r->internal->table.find(lit >> 1);
    // Both signs of the gate's literal are accepted. The pointer goes into the record's array, so
    // adding another gate may invalidate it.
    if (d.kind == kAnd) return &r->ands[d.index];
  } catch (...) {
  }
  return nullptr;
}

// Returns max_var + 1 bytes indexed by variable, 1 for the constant and for each variable defined
// by an input, latch or gate, 0 otherwise. The array belongs to the record and is kept until the
// first call after a change, which rebuilds it.
const unsigned char *aiger_coi(aiger *r)
{
  if (r == nullptr) return nullptr;
  aiger_internal *in = r->internal;
  if (in->coi_valid) return in->coi;
  free_coi(in);
  // Zeroed pages stay untouched where the record defines nothing, so a
  // sparse record costs what it defines, not its largest index. A large
  // array is mapped directly: the allocator (a checking one above all)
  // may touch or shadow what it hands out.
  const size_t bytes = static_cast<size_t>(r->max_var) + 1;
  if (bytes >= kCoiMapBytes) {
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    in->coi = static_cast<unsigned char *>(p);
    in->coi_mapped = bytes;
  } else {
    in->coi = static_cast<unsigned char *>(std::calloc(bytes, 1));
  }
  if (in->coi == nullptr) return nullptr;
  unsigned char *marks = in->coi;
  auto mark = [&](unsigned lit) {
    // The record may not have been checked, so a literal beyond max_var is skipped to keep the
    // write inside the array.
    if ((lit >> 1) <= r->max_var) marks[lit >> 1] = 1;
  };
  marks[0] = 1;
  for (unsigned i = 0; i < r->num_inputs; i++) mark(r->inputs[i].literal);
  for (unsigned i = 0; i < r->num_latches; i++) mark(r->latches[i].literal);
  for (unsigned i = 0; i < r->num_ands; i++) mark(r->ands[i].lit);
  in->coi_valid = true;
  return marks;
}

}  // extern "C"
