// Formatted printing with "%N": the format is walked here, each ordinary
// conversion is handed to the C library on its own and each "%N" prints an
// expression node through a node printer.
#include "core/utils/utils_io.h"

#include "core/utils/upward_hooks.h"
#include "core/utils/utils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Builds a printf-style message in one string and adds "%N" for expression nodes. node_format
// walks the format: it copies plain characters, prints nodes through the printer, and for an
// ordinary conversion asks UtilsIO_get_param_len how long the specification is and which argument
// type it needs. It then reads the "*" values and the value from the list and lets snprintf format
// that one piece. The public printing functions all end in node_format and differ in where the
// text goes. Arguments must be consumed strictly in format order, since each read moves the list
// on.
size_t UtilsIO_get_param_len(const char *fmt, UtilsIOConvClass *conv_class,
                             UtilsIOLengthModifier *modifier)
{
  UtilsIOLengthModifier mod = UTILS_IO_MOD_NONE;
  char prev = '\0';
  for (size_t i = 1;; ++i) {
    const char c = fmt[i];
    switch (c) {
    case '\0':
      error_unreachable_code_msg("format ends inside a conversion\n");
    // "N" is accepted only directly after the "%", where node_format handles it first, so "%5N"
    // stops here.
    case 'n': case 'j': case 'N':
      error_unreachable_code_msg("unsupported conversion in a format\n");
    // A modifier doubles only when the same letter came just before: "%hhd" gives H at index 1, HH
    // at index 2, and the d at index 3 returns 4.
    case 'h':
      mod = (prev == 'h' && mod == UTILS_IO_MOD_H) ? UTILS_IO_MOD_HH
                                                   : UTILS_IO_MOD_H;
      break;
    case 'l':
      mod = (prev == 'l' && mod == UTILS_IO_MOD_L) ? UTILS_IO_MOD_LL
                                                   : UTILS_IO_MOD_L;
      break;
    case 'L': mod = UTILS_IO_MOD_BIG_L; break;
    case 'z': mod = UTILS_IO_MOD_Z; break;
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      *conv_class = UTILS_IO_CLASS_INT;
      *modifier = mod;
      return i + 1;
    case 'c':
      *conv_class = UTILS_IO_CLASS_CHAR;
      *modifier = mod;
      return i + 1;
    case 's':
      *conv_class = UTILS_IO_CLASS_STRING;
      *modifier = mod;
      return i + 1;
    case 'p':
      *conv_class = UTILS_IO_CLASS_POINTER;
      *modifier = mod;
      return i + 1;
    // "a" and "A" are hexadecimal floating conversions of the C library.
    case 'e': case 'f': case 'g': case 'E': case 'F': case 'G':
    case 'a': case 'A':
      *conv_class = UTILS_IO_CLASS_FLOAT;
      *modifier = mod;
      return i + 1;
    // Flags, digits, "." and "*" need no decoding here; they stay in the specification for
    // snprintf to interpret.
    default:
      break;
    }
    prev = c;
  }
}

namespace {

template <class... Args>
void append_formatted(std::string &out, const char *spec, Args... args)
{
  // This call only measures. The arguments are plain values and not a va_list, so the second call
  // can use them again.
  const int len = snprintf(nullptr, 0, spec, args...);
  if (len < 0) error_buffer_writing_at(__FILE__, __LINE__, __func__);
  const size_t start = out.size();
  // snprintf also writes a terminator, so one extra byte is added and then cut off: with "ab" in
  // out and 42 for "%d", the size goes 2, 5, 4.
  out.resize(start + (size_t)len + 1);
  snprintf(out.data() + start, (size_t)len + 1, spec, args...);
  out.resize(start + (size_t)len);
}

// Formats one conversion with its "*" values (at most two) before it.
template <class T>
void append_conversion(std::string &out, const std::string &spec, int nstars,
                       const int *stars, T value)
{
  // The specification is built here, never taken from outside the format.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  if (nstars == 0) append_formatted(out, spec.c_str(), value);
  else if (nstars == 1) append_formatted(out, spec.c_str(), stars[0], value);
  else append_formatted(out, spec.c_str(), stars[0], stars[1], value);
#pragma GCC diagnostic pop
}

[[noreturn]] void unsupported_conversion(const std::string &spec)
{
  error_unreachable_code_msg("unsupported conversion \"%s\"\n", spec.c_str());
}

// The whole message, as the C library would format it plus "%N".
std::string node_format(MasterPrinter_ptr printer, const char *fmt,
                        va_list *args)
{
  std::string out;
  for (const char *p = fmt; *p != '\0';) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    // Must come before UtilsIO_get_param_len, which has no case for a second "%" and would scan on
    // into the following text.
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    if (p[1] == 'N') {
      // The node is taken from the list even without a printer; otherwise the next conversion
      // would read it as its own argument.
      node_ptr n = va_arg(*args, node_ptr);
      char *text = printer != nullptr ? Utils_sprint_node(printer, n) : nullptr;
      if (text != nullptr) {
        out += text;
        free(text);
      }
      p += 2;
      continue;
    }

    UtilsIOConvClass cls;
    UtilsIOLengthModifier mod;
    const size_t len = UtilsIO_get_param_len(p, &cls, &mod);
    const std::string spec(p, len);
    p += len;

    // "*" values are passed as int ahead of the value itself, so they are read first. "%-*.*f"
    // with 8, 2 and 3.14159 gives stars {8, 2} and prints "3.14" padded to eight characters.
    int stars[2] = {0, 0};
    int nstars = 0;
    for (char c : spec) {
      if (c != '*') continue;
      if (nstars == 2) unsupported_conversion(spec);
      stars[nstars++] = va_arg(*args, int);
    }

    switch (cls) {
    case UTILS_IO_CLASS_INT:
      switch (mod) {
      // short and char arguments arrive promoted to int, so int is the type to read; the h or hh
      // kept in the specification makes snprintf narrow the value.
      case UTILS_IO_MOD_NONE:
      case UTILS_IO_MOD_H:
      case UTILS_IO_MOD_HH:
        append_conversion(out, spec, nstars, stars, va_arg(*args, int));
        break;
      case UTILS_IO_MOD_L:
        append_conversion(out, spec, nstars, stars, va_arg(*args, long));
        break;
      case UTILS_IO_MOD_LL:
        append_conversion(out, spec, nstars, stars, va_arg(*args, long long));
        break;
      case UTILS_IO_MOD_Z:
        append_conversion(out, spec, nstars, stars, va_arg(*args, size_t));
        break;
      default:
        unsupported_conversion(spec);
      }
      break;
    case UTILS_IO_CLASS_CHAR:
      if (mod != UTILS_IO_MOD_NONE) unsupported_conversion(spec);
      append_conversion(out, spec, nstars, stars, va_arg(*args, int));
      break;
    case UTILS_IO_CLASS_STRING:
      if (mod != UTILS_IO_MOD_NONE) unsupported_conversion(spec);
      append_conversion(out, spec, nstars, stars, va_arg(*args, const char *));
      break;
    case UTILS_IO_CLASS_POINTER:
      if (mod != UTILS_IO_MOD_NONE) unsupported_conversion(spec);
      append_conversion(out, spec, nstars, stars, va_arg(*args, void *));
      break;
    case UTILS_IO_CLASS_FLOAT:
      // A float arrives promoted to double. Only a bare conversion or "L" is accepted, so "%lf"
      // stops the program.
      if (mod == UTILS_IO_MOD_NONE) {
        append_conversion(out, spec, nstars, stars, va_arg(*args, double));
      }
      else if (mod == UTILS_IO_MOD_BIG_L) {
        append_conversion(out, spec, nstars, stars, va_arg(*args, long double));
      }
      else {
        unsupported_conversion(spec);
      }
      break;
    }
  }
  return out;
}

}  // namespace

int UtilsIO_node_vfprintf(MasterPrinter_ptr printer, FILE *stream,
                          const char *fmt, va_list args)
{
  // node_format advances the list it is given; the copy leaves the caller's args where they were.
  va_list copy;
  va_copy(copy, args);
  const std::string text = node_format(printer, fmt, &copy);
  va_end(copy);
  // The result counts the bytes fwrite accepted, which is less than the message length after a
  // write error.
  return (int)fwrite(text.data(), 1, text.size(), stream);
}

int UtilsIO_node_fprintf(MasterPrinter_ptr printer, FILE *stream,
                         const char *fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int res = UtilsIO_node_vfprintf(printer, stream, fmt, args);
  va_end(args);
  return res;
}

int UtilsIO_node_vsnprintf(MasterPrinter_ptr printer, char *output,
                           size_t size, const char *fmt, va_list args)
{
  va_list copy;
  va_copy(copy, args);
  const std::string text = node_format(printer, fmt, &copy);
  va_end(copy);
  // Size 0 leaves output untouched and keeps size - 1 from wrapping around.
  if (size > 0) {
    // Ten characters into a size of 8 copy 7 and put the terminator at index 7. The result is
    // still 10, so a value of at least size tells the caller that the text was cut.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(output, text.data(), n);
    output[n] = '\0';
  }
  return (int)text.size();
}

int UtilsIO_node_snprintf(MasterPrinter_ptr printer, char *output, size_t size,
                          const char *fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int res = UtilsIO_node_vsnprintf(printer, output, size, fmt, args);
  va_end(args);
  return res;
}
