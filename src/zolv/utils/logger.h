// The diagnostic channel of one solver instance: messages written with
// stream syntax under a section name and a level, printed only when the
// section is enabled and the level lies between 0 and the verbosity, and a
// one-character progress spinner on terminals that the next message
// overwrites. The logger adds nothing to a line: callers write their own
// prefix.
//
// Values are written by log_value(std::ostream&, const T&), found by
// argument-dependent lookup, so a component that owns a value kind declares
// the overload beside its type; the formatters in zolv::logfmt give the
// texts of the solver's value kinds. Anything else is written with its own
// stream operator.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "zolv/utils/hashmap.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

class Term;

struct loglevel {
  explicit loglevel(int l) : n(l) {}
  int n;
};

// The message is printed only if the output stream is a terminal.
struct TTYLog {};

// Ends the message with a line break.
struct EndLog {};
inline constexpr EndLog endlog{};

// Ends the message without a line break, flushing the stream.
struct FlushLog {};
inline constexpr FlushLog flushlog{};

namespace logfmt {

// A literal code of the DPLL engine: "~" for a negative literal, then the
// variable index.
inline void dpll_lit(std::ostream& out, int code)
{
  if (code & 1) out << '~';
  out << (code >> 1);
}

// Literal codes separated by one blank.
inline void dpll_lits(std::ostream& out, const std::vector<int>& codes)
{
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i) out << ' ';
    dpll_lit(out, codes[i]);
  }
}

// A bit literal of the bit-vector solver: 0 "?", 1 "T", -1 "F", otherwise
// "~" when negative and then |v| - 2.
inline void bv_lit(std::ostream& out, int v)
{
  if (v == 0)
    out << '?';
  else if (v == 1)
    out << 'T';
  else if (v == -1)
    out << 'F';
  else {
    if (v < 0) out << '~';
    out << (v < 0 ? -static_cast<long>(v) : static_cast<long>(v)) - 2;
  }
}

// The name of an array lemma kind.
inline void array_lemma_kind(std::ostream& out, long kind)
{
  switch (kind) {
    case 1: out << "WRITE LEMMA"; break;
    case 2: out << "READ-OVER-WRITE LEMMA"; break;
    case 4: out << "EXTENSIONALITY LEMMA"; break;
    case 8: out << "CONST-ARRAY LEMMA"; break;
    default: out << "UNKNOWN LEMMA"; break;
  }
}

// And-inverter-graph nodes from the last to the first, each by its number
// (the node's first 64-bit word, read with the complement bit cleared).
template <class Node>
void aig_list(std::ostream& out, const std::vector<Node*>& nodes)
{
  out << '[';
  for (std::size_t i = nodes.size(); i-- > 0;) {
    std::uintptr_t p = reinterpret_cast<std::uintptr_t>(nodes[i]) & ~std::uintptr_t(1);
    if (p == 0)
      out << " <NULL>";
    else
      out << ' ' << *reinterpret_cast<const std::uint64_t*>(p);
    out << ',';
  }
  out << " ]";
}

// Bound elements (pointers to objects with print(std::ostream&) const).
template <class Range>
void bound_list(std::ostream& out, const Range& elems)
{
  out << '[';
  for (const auto& e : elems) {
    out << ' ';
    e->print(out);
  }
  out << " ]";
}

// A theory literal: one word, the atom's address with the negation in bit 0.
// Written as "!" when negated, then the term manager's literal text of the
// atom.
template <class TM, class Lit>
void theory_lit(std::ostream& out, const TM& mgr, Lit lit)
{
  static_assert(sizeof(Lit) == sizeof(std::uintptr_t) && std::is_trivially_copyable_v<Lit>,
                "a theory literal is one machine word");
  std::uintptr_t w;
  std::memcpy(&w, &lit, sizeof w);
  if (w & 1) out << '!';
  out << mgr.to_shallow_str_literal(reinterpret_cast<const Term*>(w & ~std::uintptr_t(1)));
}

}  // namespace logfmt

// (term manager, theory literal) and (term manager, vector of theory
// literals) as log values; the list writes a blank after every literal.
template <class TM, class Lit>
struct outtlit {
  outtlit(const TM* m, Lit l) : mgr(m), lit(l) {}
  const TM* mgr;
  Lit lit;
};

template <class TM, class Lit>
struct outtlitlist {
  outtlitlist(const TM* m, const std::vector<Lit>* l) : mgr(m), lits(l) {}
  const TM* mgr;
  const std::vector<Lit>* lits;
};

template <class TM, class Lit>
void log_value(std::ostream& out, const outtlit<TM, Lit>& v)
{
  logfmt::theory_lit(out, *v.mgr, v.lit);
}

template <class TM, class Lit>
void log_value(std::ostream& out, const outtlitlist<TM, Lit>& v)
{
  for (const Lit& l : *v.lits) {
    logfmt::theory_lit(out, *v.mgr, l);
    out << ' ';
  }
}

inline void log_value(std::ostream& out, bool b)
{
  out << (b ? '1' : '0');
}

inline void log_value(std::ostream& out, const char* s)
{
  out << s;
}

inline void log_value(std::ostream& out, const QNumber& q)
{
  out << q.to_str();
}

// A vector of DPLL literals (ints).
inline void log_value(std::ostream& out, const std::vector<int>& codes)
{
  logfmt::dpll_lits(out, codes);
}

template <class T>
concept ShallowPrintable = requires(const T* t) {
  { t->to_shallow_str() } -> std::convertible_to<std::string>;
};

// A term is written by its one-level text.
template <class T>
  requires ShallowPrintable<T>
void log_value(std::ostream& out, T* t)
{
  out << t->to_shallow_str();
}

template <class T>
void log_value(std::ostream& out, const T& v)
{
  // An address in a log line is never what was meant: a pointer kind needs
  // its own overload (the term kind above, or one declared beside the type;
  // a type only declared here cannot be printed).
  static_assert(!std::is_pointer_v<T> || std::is_void_v<std::remove_pointer_t<T>> ||
                    std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>,
                "no log printer for this pointer type");
  out << v;
}

class Logger {
 public:
  // Compares section names by their characters.
  struct StrEq {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
  };

  Logger();
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  int verbosity() const { return d_verbosity; }
  void set_verbosity(int v) { d_verbosity = v; }
  std::ostream& out() const { return *d_out; }
  // The stream must outlive the logger or be replaced before it goes.
  void set_out(std::ostream* out) { d_out = out; }

  void enable_section(const char* name);
  void disable_section(const char* name);
  void enable_all_sections(bool yes) { d_all_sections = yes; }
  // The empty name (and a null one) is always enabled.
  bool section_enabled(const char* name) const;

  // Starts a message of the section; the level is left as it is.
  Logger& operator()(const char* section)
  {
    d_mute = !section_enabled(section);
    return *this;
  }

  Logger& operator<<(const loglevel& l)
  {
    if (d_level >= 0) d_level = l.n;
    return *this;
  }
  Logger& operator<<(const TTYLog&);
  Logger& operator<<(const EndLog&);
  Logger& operator<<(const FlushLog&);

  template <class T>
  Logger& operator<<(const T& value)
  {
    if (printing()) {
      clear_interactive_progress();
      log_value(*d_out, value);
    }
    return *this;
  }
  // Character arrays decay, so literals of any length take the C-string path.
  Logger& operator<<(const char* s)
  {
    if (printing()) {
      clear_interactive_progress();
      log_value(*d_out, s);
    }
    return *this;
  }

  void enable_interactive_progress(bool yes) { d_progress_enabled = yes; }
  bool interactive_progress_enabled() const { return d_progress_enabled; }
  // Draws the next spinner frame at the start of the line (terminals only).
  void show_interactive_progress();
  // Returns the cursor to the line start when a spinner may be showing.
  void clear_interactive_progress();

 private:
  bool printing() const { return !d_mute && d_level >= 0 && d_verbosity >= d_level; }

  int d_verbosity = 0;
  int d_level = 0;
  std::ostream* d_out = &std::cout;
  hsh::HashSet<char*, hsh::hash<char*>, StrEq> d_sections;
  bool d_mute = false;
  bool d_all_sections = false;
  bool d_progress_enabled = false;
  bool d_progress_pending = false;
  char d_spinner[4] = {'-', '\\', '|', '/'};
  int d_spinner_idx = 0;
};

}  // namespace zolv
