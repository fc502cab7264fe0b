// SMT-LIB text through the exported interface: formulas, single terms and
// annotated or named term lists written as SMT-LIB 1.2 and 2 text, SMT-LIB 2
// scripts and term strings read back into the environment's terms.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <streambuf>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/parser/smtlib1parser.h"
#include "zolv/parser/smtlib2parser.h"
#include "zolv/terms/smtlibprinter.h"

using namespace zolv;
using namespace zolv::api;

namespace {

// A stream over the caller's FILE that reads one character at a time, so
// the FILE stands exactly where the reader stopped (right behind an exit).
class FileInBuf : public std::streambuf {
 public:
  // No get area is set up, so each peek reaches underflow() and each extraction reaches uflow();
  // nothing is read ahead.
  explicit FileInBuf(std::FILE* f) : f(f) {}

 protected:
  // Peeks: the character is fetched and pushed back, so the FILE does not move. C guarantees one
  // character of push-back, and one is all this needs.
  int_type underflow() override
  {
    int c = std::fgetc(f);
    if (c == EOF) return traits_type::eof();
    std::ungetc(c, f);
    return c;
  }
  // Consumes the character. The inherited version would advance a get area that does not exist
  // here.
  int_type uflow() override
  {
    int c = std::fgetc(f);
    // fgetc gives bytes as 0 to 255, so a byte such as 0xFF stays distinct from the end of input.
    return c == EOF ? traits_type::eof() : c;
  }

 private:
  std::FILE* f;
};

// Output through an 8192-byte buffer over the caller's FILE.
class FileOutBuf : public std::streambuf {
 public:
  explicit FileOutBuf(std::FILE* f) : f(f) { setp(buf, buf + sizeof buf); }
  // Writes what is left, but cannot report a failure; to_file() therefore flushes and tests the
  // stream before the buffer goes.
  ~FileOutBuf() override { sync(); }

 protected:
  // Runs when the buffer is full: sync() writes it out and resets the pointers, which makes room
  // for c. With eof as c there is nothing to store.
  int_type overflow(int_type c) override
  {
    if (sync() != 0) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    // Keeps a successful call that was given eof from looking like a failure.
    return traits_type::not_eof(c);
  }
  // A short write returns before the pointers are reset, and the stream's error state then carries
  // the failure to to_file(). The fflush matters too: errors that the C library would hold back in
  // its own buffer show up here.
  int sync() override
  {
    std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    if (n && std::fwrite(pbase(), 1, n, f) != n) return -1;
    setp(buf, buf + sizeof buf);
    return std::fflush(f) == 0 ? 0 : -1;
  }

 private:
  std::FILE* f;
  char buf[8192];
};

// Hands the pointer back so that the check can stand inside an expression; guarded() turns the
// exception into the failure value and stores its text.
const char* need_text(const char* t)
{
  if (!t) throw Exception("null input");
  return t;
}
std::FILE* need_in(std::FILE* f)
{
  if (!f) throw Exception("null input");
  return f;
}
std::FILE* need_out(std::FILE* f)
{
  if (!f) throw Exception("null output");
  return f;
}

// Writes through the FILE and reports a failed write as an error.
template <class F>
void to_file(std::FILE* f, F&& print)
{
  // need_out() runs before the buffer exists, so a null FILE is refused before anything is
  // printed. The FILE is only borrowed and stays open.
  FileOutBuf buf(need_out(f));
  std::ostream out(&buf);
  print(out);
  // Forces the remaining text out now, while a failure can still be seen in the stream's state.
  out.flush();
  if (!out) throw Exception("write error");
}

// A copy of the environment's printer settings. The printers are given a pointer to it, so it must
// be declared before the printer and live at least as long.
struct Settings {
  Configuration::Printer p;
  explicit Settings(zolv_env e) { p = env_of(e)->get_config().printer; }
};

// use_defines picks the printer class; both take the same settings and logic. A null logic is
// replaced first, since a std::string must not be built from a null pointer.
void print_formula(zolv_env e, const Term* t, const char* logic, int use_defines, std::ostream& out)
{
  Settings s(e);
  std::string l = logic ? logic : "";
  if (use_defines) {
    SmtLib2TermPrinter p(mgr_of(e), &s.p, l, "", true, nullptr);
    p.print_formula(out, t);
  } else {
    SmtLib2TermPrinterNoDefines p(mgr_of(e), &s.p, l, "");
    p.print_formula(out, t);
  }
}

// What logic_of() has found so far, filled through the data pointer of the term visit. Flags only
// go from false to true, so the order of the visit does not matter.
struct LogicFlags {
  bool bv = false, array = false, integer = false, real = false, uf = false;
};

// Sets the flag for a type; an array also notes its index and element types, nested arrays
// included. An array from integers to rationals sets array, integer and real. A type that passes
// none of the tests sets nothing.
void note_type(zolv_env e, zolv_type t, LogicFlags& f)
{
  zolv_type index{nullptr}, element{nullptr};
  if (zolv_is_array_type(e, t, &index, &element)) {
    f.array = true;
    note_type(e, index, f);
    note_type(e, element, f);
  } else if (zolv_is_bv_type(e, t, nullptr)) {
    f.bv = true;
  } else if (zolv_is_integer_type(e, t)) {
    f.integer = true;
  } else if (zolv_is_rational_type(e, t)) {
    f.real = true;
  }
}

// Acts on the preorder call alone, so that a second call for the same term adds no work.
int note_term(zolv_env e, zolv_term t, int preorder, void* data)
{
  if (!preorder) return 0;
  LogicFlags& f = *static_cast<LogicFlags*>(data);
  note_type(e, zolv_term_get_type(t), f);
  if (zolv_term_is_uf(e, t)) f.uf = true;
  return 0;
}

// The smallest SMT-LIB logic name that covers what the formula uses: a
// version 1 benchmark must name one.
std::string logic_of(zolv_env e, zolv_term formula)
{
  LogicFlags f;
  zolv_visit_term(e, formula, note_term, &f);
  std::string logic = "QF_";
  // The order of the parts is that of the SMT-LIB names. An array from integers to integers
  // together with an uninterpreted function gives QF_AUFLIA; bit-vectors alone give QF_BV.
  if (f.array) logic += "A";
  // With no flag set the name becomes QF_UF instead of the bare prefix.
  if (f.uf || (!f.array && !f.bv && !f.integer && !f.real)) logic += "UF";
  if (f.bv) logic += "BV";
  // Integers and rationals together have one joint name, so this case must come before the single
  // ones.
  if (f.integer && f.real)
    logic += "LIRA";
  else if (f.integer)
    logic += "LIA";
  else if (f.real)
    logic += "LRA";
  return logic;
}

void print_smtlib1(zolv_env e, const Term* t, std::ostream& out)
{
  Settings s(e);
  SmtLib1TermPrinter p(mgr_of(e), &s.p, logic_of(e, mk_term(t)), "");
  p.print_formula(out, t);
}

// With names set, each term gets one annotation under the key "named"; otherwise keys_values holds
// keys and values in turn, so term i uses entries 2i and 2i + 1. When n is 0 the arrays may be
// null. All arguments are read before printing starts, so a bad one leaves the output empty.
void print_list(zolv_env e, std::size_t n, zolv_term* terms, char** keys_values, char** names, std::ostream& out)
{
  if (n && !terms) throw Exception("null input");
  SmtLib2TermPrinter::TermAnnotations table;
  std::vector<const Term*> list;
  for (std::size_t i = 0; i < n; ++i) {
    const Term* t = need(terms[i]);
    std::string key, value;
    if (names) {
      key = "named";
      value = need_text(names[i]);
    } else {
      if (!keys_values) throw Exception("null input");
      key = need_text(keys_values[2 * i]);
      value = need_text(keys_values[2 * i + 1]);
    }
    // A term listed twice has one table entry that collects both annotations, while the list still
    // holds it twice.
    auto it = table.find(t);
    if (it == table.end()) it = table.insert({t, SmtLib2TermPrinter::Annotations()}).first;
    it->second.push_back({key, value});
    list.push_back(t);
  }
  Settings s(e);
  SmtLib2TermPrinter p(mgr_of(e), &s.p, "", "", true, &table);
  p.print_terms(out, list);
}

zolv_term read_script(zolv_env e, std::istream& in)
{
  SmtLib2Parser p(mgr_of(e), false);
  return mk_term(p.parse(in));
}

zolv_term read_benchmark(zolv_env e, std::istream& in)
{
  SmtLib1Parser p(mgr_of(e));
  return mk_term(p.parse(in));
}

// Gives an allocation failure the same message that zolv_malloc() uses.
char* heap_copy(const std::string& s)
{
  try {
    return copy_text(s);
  } catch (const std::bad_alloc&) {
    throw Exception("malloc() failed");
  }
}

// Flattens the annotations into one row per annotation, not per term. A term with two annotations
// and another with one give a count of 3: three term handles, the first repeated, and six strings,
// key and value in turn. The outputs are written at the very end, so a failure leaves the caller's
// variables as they were.
int annotated_from(zolv_env e, std::istream& in, size_t* out_n, zolv_term** out_terms, char*** out_annotations)
{
  // Tested before parsing, so a missing output pointer leaves the input unread.
  if (!out_n || !out_terms || !out_annotations) throw Exception("null output");
  SmtLib2Parser p(mgr_of(e), true);
  p.parse(in);
  std::vector<const Term*> terms;
  p.get_annotated_terms(terms);
  std::size_t count = 0;
  for (const Term* t : terms) count += p.get_annotations(t)->size();
  // Asks for at least one element, because malloc(0) may return null and an empty result would
  // then look like a failure.
  zolv_term* ts = zolv_malloc<zolv_term>(count ? count : 1);
  // Null until allocated, which tells the handler whether there are any strings to free.
  char** as = nullptr;
  std::size_t k = 0;
  try {
    as = zolv_malloc<char*>(count ? 2 * count : 1);
    for (const Term* t : terms)
      for (const auto& kv : *p.get_annotations(t)) {
        ts[k] = mk_term(t);
        // Both slots are nulled and k is advanced before the first copy. The handler frees the
        // first 2 * k slots, so if the second copy fails the first is still released, and freeing
        // a null slot does nothing.
        as[2 * k] = nullptr;
        as[2 * k + 1] = nullptr;
        ++k;
        // k has already moved on, so this row's slots are 2k - 2 and 2k - 1. The key loses its
        // first character: ":named" is handed out as "named", the form that print_list() takes.
        as[2 * k - 2] = heap_copy(kv.first.substr(1));
        as[2 * k - 1] = heap_copy(kv.second);
      }
  } catch (...) {
    if (as)
      for (std::size_t i = 0; i < 2 * k; ++i) std::free(as[i]);
    std::free(as);
    std::free(ts);
    throw;
  }
  *out_n = count;
  *out_terms = ts;
  *out_annotations = as;
  return 0;
}

// Returns two parallel arrays in the order of parse_named(): name i belongs to term i. The outputs
// are set only after every row is filled.
int named_from(zolv_env e, std::istream& in, size_t* out_n, char*** out_names, zolv_term** out_terms)
{
  if (!out_n || !out_terms || !out_names) throw Exception("null output");
  SmtLib2Parser p(mgr_of(e), true);
  std::vector<SmtLib2Parser::NamedTerm> named = p.parse_named(in);
  std::size_t n = named.size();
  char** ns = zolv_malloc<char*>(n ? n : 1);
  zolv_term* ts = nullptr;
  std::size_t k = 0;
  try {
    ts = zolv_malloc<zolv_term>(n ? n : 1);
    for (; k < n; ++k) {
      ns[k] = nullptr;
      ns[k] = heap_copy(named[k].name);
      ts[k] = mk_term(named[k].term);
    }
  } catch (...) {
    for (std::size_t i = 0; i <= k && i < n; ++i) std::free(ns[i]);
    std::free(ns);
    std::free(ts);
    throw;
  }
  *out_n = n;
  *out_names = ns;
  *out_terms = ts;
  return 0;
}

}  // namespace

extern "C" {

// The text is built in a stream and copied last, so an error while printing leaves no C memory
// behind.
char* zolv_to_smtlib1(zolv_env env, zolv_term t)
{
  return guarded(env, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    print_smtlib1(env, need(t), out);
    return heap_copy(out.str());
  });
}

char* zolv_to_smtlib2(zolv_env env, zolv_term t) { return zolv_to_smtlib2_ext(env, t, nullptr, 1); }

char* zolv_to_smtlib2_ext(zolv_env env, zolv_term t, const char* logic, int use_defines)
{
  return guarded(env, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    print_formula(env, need(t), logic, use_defines, out);
    return heap_copy(out.str());
  });
}

// Goes through print_atom(), where zolv_to_smtlib2_ext() uses print_formula().
char* zolv_to_smtlib2_term(zolv_env env, zolv_term t)
{
  return guarded(env, static_cast<char*>(nullptr), [&] {
    const Term* term = need(t);
    Settings s(env);
    SmtLib2TermPrinter p(mgr_of(env), &s.p, "", "", true, nullptr);
    std::ostringstream out;
    p.print_atom(out, term);
    return heap_copy(out.str());
  });
}

// Returns 0 on success and 1 on failure, while the list writers below fail with -1.
int zolv_to_smtlib1_file(zolv_env env, zolv_term t, FILE* out)
{
  return guarded(env, 1, [&] {
    // The term is checked before the FILE is touched, so a null handle writes nothing.
    const Term* term = need(t);
    to_file(out, [&](std::ostream& o) { print_smtlib1(env, term, o); });
    return 0;
  });
}

int zolv_to_smtlib2_file(zolv_env env, zolv_term t, FILE* out) { return zolv_to_smtlib2_ext_file(env, t, nullptr, 1, out); }

int zolv_to_smtlib2_ext_file(zolv_env env, zolv_term t, const char* logic, int use_defines, FILE* out)
{
  return guarded(env, 1, [&] {
    const Term* term = need(t);
    to_file(out, [&](std::ostream& o) { print_formula(env, term, logic, use_defines, o); });
    return 0;
  });
}

char* zolv_annotated_list_to_smtlib2(zolv_env env, size_t n, zolv_term* terms, char** annotations)
{
  return guarded(env, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    print_list(env, n, terms, annotations, nullptr, out);
    return heap_copy(out.str());
  });
}

int zolv_annotated_list_to_smtlib2_file(zolv_env env, size_t n, zolv_term* terms, char** annotations, FILE* out)
{
  return guarded(env, -1, [&] {
    to_file(out, [&](std::ostream& o) { print_list(env, n, terms, annotations, nullptr, o); });
    return 0;
  });
}

char* zolv_named_list_to_smtlib2(zolv_env env, size_t n, char** names, zolv_term* terms)
{
  return guarded(env, static_cast<char*>(nullptr), [&] {
    // print_list() tells its two forms apart by whether names is null, so a null here would be
    // taken for the annotated form.
    if (n && !names) throw Exception("null input");
    std::ostringstream out;
    print_list(env, n, terms, nullptr, names, out);
    return heap_copy(out.str());
  });
}

int zolv_named_list_to_smtlib2_file(zolv_env env, size_t n, char** names, zolv_term* terms, FILE* out)
{
  return guarded(env, -1, [&] {
    if (n && !names) throw Exception("null input");
    to_file(out, [&](std::ostream& o) { print_list(env, n, terms, nullptr, names, o); });
    return 0;
  });
}

zolv_term zolv_from_string(zolv_env env, const char* text)
{
  return guarded(env, zolv_term{nullptr}, [&] {
    // The script parser reads commands, so the term is wrapped in one: the text "a" is parsed as
    // "(.internal-parse-terms (a))".
    std::stringstream in;
    in << "(.internal-parse-terms (" << need_text(text) << "))";
    in.seekg(0);
    return read_script(env, in);
  });
}

zolv_term zolv_from_smtlib1(zolv_env env, const char* text)
{
  return guarded(env, zolv_term{nullptr}, [&] {
    // need_text() has to run before the std::string is built from the pointer.
    std::istringstream in{std::string(need_text(text))};
    return read_benchmark(env, in);
  });
}

zolv_term zolv_from_smtlib1_file(zolv_env env, FILE* f)
{
  return guarded(env, zolv_term{nullptr}, [&] {
    FileInBuf buf(need_in(f));
    std::istream in(&buf);
    return read_benchmark(env, in);
  });
}

zolv_term zolv_from_smtlib2(zolv_env env, const char* text)
{
  return guarded(env, zolv_term{nullptr}, [&] {
    std::istringstream in{std::string(need_text(text))};
    return read_script(env, in);
  });
}

zolv_term zolv_from_smtlib2_file(zolv_env env, FILE* f)
{
  return guarded(env, zolv_term{nullptr}, [&] {
    // The FILE is borrowed and not closed; the caller can read on behind the point where the
    // parser stopped.
    FileInBuf buf(need_in(f));
    std::istream in(&buf);
    return read_script(env, in);
  });
}

int zolv_annotated_list_from_smtlib2(zolv_env env, const char* text, size_t* out_n, zolv_term** out_terms,
                                     char*** out_annotations)
{
  return guarded(env, -1, [&] {
    std::istringstream in{std::string(need_text(text))};
    return annotated_from(env, in, out_n, out_terms, out_annotations);
  });
}

int zolv_annotated_list_from_smtlib2_file(zolv_env env, FILE* f, size_t* out_n, zolv_term** out_terms,
                                          char*** out_annotations)
{
  return guarded(env, -1, [&] {
    FileInBuf buf(need_in(f));
    std::istream in(&buf);
    return annotated_from(env, in, out_n, out_terms, out_annotations);
  });
}

// Names come before terms in the outputs, the reverse of the annotated functions, where the terms
// come first.
int zolv_named_list_from_smtlib2(zolv_env env, const char* text, size_t* out_n, char*** out_names,
                                 zolv_term** out_terms)
{
  return guarded(env, -1, [&] {
    std::istringstream in{std::string(need_text(text))};
    return named_from(env, in, out_n, out_names, out_terms);
  });
}

int zolv_named_list_from_smtlib2_file(zolv_env env, FILE* f, size_t* out_n, char*** out_names,
                                      zolv_term** out_terms)
{
  return guarded(env, -1, [&] {
    FileInBuf buf(need_in(f));
    std::istream in(&buf);
    return named_from(env, in, out_n, out_names, out_terms);
  });
}

}  // extern "C"
