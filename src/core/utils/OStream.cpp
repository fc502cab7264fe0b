// Output streams: a file with an indentation level. Printing walks the
// format itself so that every line a message starts gets its indentation
// and "%N" conversions print expression nodes.
#include "core/utils/OStream.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/utils/upward_hooks.h"
#include "core/utils/utils.h"
#include "core/utils/utils_io.h"

// Writes printf-style messages to a C file and puts the current indentation at the start of lines.
// All print functions end in ostream_print, the plain ones with a null printer. In split mode it
// walks the format, copying literal text and handing each conversion its own argument; otherwise
// the whole message is formatted first and indented at most once. at_line_start survives between
// calls, so one line can be built from several messages. Streams may share a file, as copies do,
// so only one of them may close it: the others are released with OStream_destroy_safe.
struct OStream_TAG {
  FILE *file;
  int indent_size;
  bool split_newline;
  bool at_line_start;
};

// Conversion specifications are copied into a buffer of this size.
static const size_t OSTREAM_SPEC_BUFFER = 40;

// These two belong to the whole process, so the closing code leaves them open.
static bool ostream_is_std(FILE *file)
{
  return file == stdout || file == stderr;
}

static void ostream_write_indent(FILE *file, int levels)
{
  for (int i = 0; i < levels; ++i) std::fputs("  ", file);
}

OStream_ptr OStream_create(FILE *file)
{
  OStream_ptr self = ALLOC(struct OStream_TAG, 1);
  self->file = file;
  self->indent_size = 0;
  self->split_newline = true;
  self->at_line_start = true;
  return self;
}

OStream_ptr OStream_create_file(const char *fname, bool append)
{
  // A null name skips fopen and takes the same failure path as a file that cannot be opened.
  FILE *file = (fname == NULL) ? NULL : std::fopen(fname, append ? "a" : "w");
  if (file == NULL) {
    std::fprintf(stdout, "Unable to create file %s\n",
                 fname == NULL ? "(null)" : fname);
    return NULL;
  }
  return OStream_create(file);
}

OStream_ptr OStream_copy(const OStream_ptr self)
{
  // The file pointer is shared, but indentation and line state part ways from here: text written
  // through one stream does not update at_line_start in the other.
  OStream_ptr copy = ALLOC(struct OStream_TAG, 1);
  *copy = *self;
  return copy;
}

void OStream_destroy(OStream_ptr self)
{
  if (self->file != NULL) {
    std::fflush(self->file);
    if (!ostream_is_std(self->file)) std::fclose(self->file);
  }
  MMfree(self);
}

void OStream_destroy_safe(OStream_ptr self)
{
  if (self->file != NULL) std::fflush(self->file);
  MMfree(self);
}

FILE *OStream_get_stream(const OStream_ptr self) { return self->file; }

void OStream_set_stream(OStream_ptr self, FILE *file)
{
  // Without this test, setting the current file again would close it and then keep using it.
  if (self->file == file) return;
  if (self->file != NULL) {
    std::fflush(self->file);
    if (!ostream_is_std(self->file)) std::fclose(self->file);
  }
  // Indentation and line state carry over to the new file; after a switch in mid-line, the first
  // text gets no indentation.
  self->file = file;
}

FILE *OStream_reset_stream(OStream_ptr self)
{
  // The caller takes over the file. Until another one is set, printing returns at once and
  // destroying the stream closes nothing.
  FILE *file = self->file;
  self->file = NULL;
  return file;
}

void OStream_flush(const OStream_ptr self)
{
  if (self->file != NULL) std::fflush(self->file);
}

int OStream_get_indent_size(const OStream_ptr self)
{
  return self->indent_size;
}

void OStream_set_indent_size(OStream_ptr self, int n) { self->indent_size = n; }
void OStream_inc_indent_size(OStream_ptr self) { ++self->indent_size; }
void OStream_dec_indent_size(OStream_ptr self) { --self->indent_size; }
void OStream_reset_indent_size(OStream_ptr self) { self->indent_size = 0; }

void OStream_set_split_newline(OStream_ptr self, bool enabled)
{
  self->split_newline = enabled;
}

// Formats one specification with its value, after the values of up to two
// "*" fields.
template <class T>
static void ostream_emit(FILE *file, const char *spec, int stars,
                         const int *star_values, T value)
{
  // Star values go before the value, as printf expects. T has to be the type the specification
  // names after default promotions, because fprintf reads it back by the specification alone.
  switch (stars) {
  case 0: std::fprintf(file, spec, value); break;
  case 1: std::fprintf(file, spec, star_values[0], value); break;
  default: std::fprintf(file, spec, star_values[0], star_values[1], value);
  }
}

// The text of a whole message, for line mode, which needs its last
// character.
static std::string ostream_format_message(MasterPrinter_ptr printer,
                                          const char *format, va_list args)
{
  va_list ap;
  // Formatting uses up an argument list, and a long message needs two passes, so each pass works
  // on a fresh copy.
  va_copy(ap, args);
  char small[256];
  int len = (printer != NULL)
                ? UtilsIO_node_vsnprintf(printer, small, sizeof(small), format, ap)
                : std::vsnprintf(small, sizeof(small), format, ap);
  va_end(ap);
  // A formatting error gives an empty text, so the message prints nothing.
  if (len < 0) return std::string();
  // The length reported is that of the full text even when it was cut: 255 characters fit with
  // their terminator, 256 need the second pass.
  if ((size_t)len < sizeof(small)) return std::string(small, (size_t)len);

  // The extra character takes the terminating null, which the resize below removes again.
  std::string text((size_t)len + 1, '\0');
  va_copy(ap, args);
  if (printer != NULL) {
    UtilsIO_node_vsnprintf(printer, text.data(), text.size(), format, ap);
  }
  else {
    std::vsnprintf(text.data(), text.size(), format, ap);
  }
  va_end(ap);
  text.resize((size_t)len);
  return text;
}

static void ostream_print_line_mode(OStream_ptr self, FILE *file,
                                    MasterPrinter_ptr printer,
                                    const char *format, va_list args)
{
  // Only the start of the message is indented: at level 1, "a\nb\n" comes out as "  a\nb\n".
  if (self->at_line_start && self->indent_size > 0) {
    ostream_write_indent(file, self->indent_size);
  }
  std::string text = ostream_format_message(printer, format, args);
  std::fwrite(text.data(), 1, text.size(), file);
  // An empty text has no last character to look at and leaves the line state as it was.
  if (!text.empty()) self->at_line_start = (text.back() == '\n');
}

static void ostream_print(OStream_ptr self, MasterPrinter_ptr printer,
                          const char *format, va_list args)
{
  FILE *file = self->file;
  if (file == NULL || format == NULL) return;

  if (!self->split_newline) {
    ostream_print_line_mode(self, file, printer, format, args);
    return;
  }

  va_list ap;
  // The walk reads from a copy, so the caller's list keeps its position.
  va_copy(ap, args);
  const char *p = format;
  while (*p != '\0') {
    // Indentation waits until the format has another character, so a final newline is not followed
    // by stray blanks. At level 1, "a\nb\n" gives "  a\n  b\n". A blank line gets its indentation
    // too, since this comes before the newline test.
    if (self->at_line_start) {
      ostream_write_indent(file, self->indent_size);
      self->at_line_start = false;
    }

    if (*p == '\n') {
      std::fputc('\n', file);
      self->at_line_start = true;
      ++p;
      continue;
    }
    if (*p != '%') {
      // A run of plain characters up to the next line end or conversion.
      size_t run = std::strcspn(p, "%\n");
      std::fwrite(p, 1, run, file);
      p += run;
      continue;
    }
    if (p[1] == '%') {
      std::fputc('%', file);
      p += 2;
      continue;
    }
    // This comes before the general parser, since printf has no such conversion. Only the bare
    // two-character form is recognised, without width or precision.
    if (p[1] == 'N') {
      node_ptr node = va_arg(ap, node_ptr);
      if (printer == NULL) {
        error_unreachable_code_msg("%%N printed on a stream without a node printer\n");
      }
      // The text is allocated for this call and freed after printing.
      char *text = Utils_sprint_node(printer, node);
      if (text != NULL) {
        std::fputs(text, file);
        MMfree(text);
      }
      p += 2;
      continue;
    }

    UtilsIOConvClass conv_class;
    UtilsIOLengthModifier modifier;
    size_t len = UtilsIO_get_param_len(p, &conv_class, &modifier);
    // The buffer also holds the terminating null, so 39 characters is the longest specification
    // accepted.
    if (len >= OSTREAM_SPEC_BUFFER) {
      error_unreachable_code_msg("conversion specification longer than %zu characters\n",
                                 OSTREAM_SPEC_BUFFER - 1);
    }
    char spec[OSTREAM_SPEC_BUFFER];
    std::memcpy(spec, p, len);
    spec[len] = '\0';
    p += len;

    int stars = 0;
    int star_values[2] = {0, 0};
    // Width and precision arguments come before the value in the list, so they are read first. For
    // "%*d" with 5 and 42, stars becomes 1, star_values[0] is 5, and 42 is left for the switch
    // below.
    for (size_t i = 0; i < len; ++i) {
      if (spec[i] != '*') continue;
      if (stars == 2) error_unreachable_code_msg("too many '*' fields in \"%s\"\n", spec);
      star_values[stars++] = va_arg(ap, int);
    }

    // The type given to va_arg must be the one the caller passed. A wrong one would misread this
    // argument and possibly those after it, so unsupported combinations stop here instead of
    // guessing.
    switch (conv_class) {
    case UTILS_IO_CLASS_INT:
      switch (modifier) {
      // Short and char arguments arrive promoted to int; fprintf narrows them again by the
      // modifier in the specification.
      case UTILS_IO_MOD_NONE:
      case UTILS_IO_MOD_H:
      case UTILS_IO_MOD_HH:
        ostream_emit(file, spec, stars, star_values, va_arg(ap, int));
        break;
      case UTILS_IO_MOD_L:
        ostream_emit(file, spec, stars, star_values, va_arg(ap, long));
        break;
      case UTILS_IO_MOD_LL:
        ostream_emit(file, spec, stars, star_values, va_arg(ap, long long));
        break;
      case UTILS_IO_MOD_Z:
        ostream_emit(file, spec, stars, star_values, va_arg(ap, size_t));
        break;
      default:
        error_unreachable_code();
      }
      break;
    case UTILS_IO_CLASS_CHAR:
      if (modifier != UTILS_IO_MOD_NONE) error_unreachable_code();
      ostream_emit(file, spec, stars, star_values, va_arg(ap, int));
      break;
    case UTILS_IO_CLASS_STRING: {
      if (modifier != UTILS_IO_MOD_NONE) error_unreachable_code();
      // Newlines inside a string argument are not seen by the walk: the lines after them get no
      // indentation, and at_line_start stays false.
      const char *text = va_arg(ap, const char *);
      // A bare %s is the text itself (the formatted print of a null one
      // has its own spelling).
      if (len == 2 && text != NULL)
        std::fputs(text, file);
      else
        ostream_emit(file, spec, stars, star_values, text);
      break;
    }
    case UTILS_IO_CLASS_POINTER:
      if (modifier != UTILS_IO_MOD_NONE) error_unreachable_code();
      ostream_emit(file, spec, stars, star_values, va_arg(ap, void *));
      break;
    case UTILS_IO_CLASS_FLOAT:
      // A float argument arrives as double, so only long double needs a case of its own.
      if (modifier == UTILS_IO_MOD_NONE) {
        ostream_emit(file, spec, stars, star_values, va_arg(ap, double));
      }
      else if (modifier == UTILS_IO_MOD_BIG_L) {
        ostream_emit(file, spec, stars, star_values, va_arg(ap, long double));
      }
      else {
        error_unreachable_code();
      }
      break;
    default:
      error_unreachable_code();
    }
  }
  va_end(ap);
}

void OStream_printf(OStream_ptr self, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  ostream_print(self, NULL, format, args);
  va_end(args);
}

void OStream_vprintf(OStream_ptr self, const char *format, va_list args)
{
  // The list is not ended here; va_end remains the caller's task.
  ostream_print(self, NULL, format, args);
}

void OStream_nprintf(OStream_ptr self, MasterPrinter_ptr printer,
                     const char *format, ...)
{
  va_list args;
  va_start(args, format);
  ostream_print(self, printer, format, args);
  va_end(args);
}

void OStream_nvprintf(OStream_ptr self, MasterPrinter_ptr printer,
                      const char *format, va_list args)
{
  ostream_print(self, printer, format, args);
}
