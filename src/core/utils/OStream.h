// An output stream: one file written with an indentation level, printing
// printf formats extended with "%N" (an expression node through a printer).
#ifndef QORVY_CORE_UTILS_OSTREAM_H
#define QORVY_CORE_UTILS_OSTREAM_H

#include <cstdarg>
#include <cstdio>

typedef struct node_TAG *node_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;
typedef struct OStream_TAG *OStream_ptr;

#define OSTREAM(x) ((OStream_ptr)(x))

// A new stream over an open file (may be null: printing then does nothing):
// indent 0, split-newline mode, at line start. The stream owns the file
// unless it is stdout or stderr. Released with OStream_destroy.
OStream_ptr OStream_create(FILE *file);
// Opens the file for appending or writing. When it cannot be opened, prints
// "Unable to create file NAME" on stdout and returns null: callers check.
OStream_ptr OStream_create_file(const char *fname, bool append);
// A new stream sharing the file, with the same indentation and state.
OStream_ptr OStream_copy(const OStream_ptr self);
// Flushes, closes the file unless it is stdout or stderr, frees the stream.
void OStream_destroy(OStream_ptr self);
// Flushes and frees the stream; the file is never closed.
void OStream_destroy_safe(OStream_ptr self);

FILE *OStream_get_stream(const OStream_ptr self);
// Switches to another file; the current one is flushed and closed unless it
// is stdout or stderr (nothing happens when the file is the current one).
void OStream_set_stream(OStream_ptr self, FILE *file);
// Detaches the file and returns it unclosed; the stream then has none.
FILE *OStream_reset_stream(OStream_ptr self);
void OStream_flush(const OStream_ptr self);

// Indentation levels (two blanks each); a negative level writes nothing.
int OStream_get_indent_size(const OStream_ptr self);
void OStream_set_indent_size(OStream_ptr self, int n);
void OStream_inc_indent_size(OStream_ptr self);
void OStream_dec_indent_size(OStream_ptr self);
void OStream_reset_indent_size(OStream_ptr self);

// true (the default): indentation before every line of every message;
// false: indentation once per message that starts a line.
void OStream_set_split_newline(OStream_ptr self, bool enabled);

// Formatted printing. The plain variants must not be given "%N"; the n
// variants print each "%N" argument (a node_ptr) through the printer.
void OStream_printf(OStream_ptr self, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void OStream_vprintf(OStream_ptr self, const char *format, va_list args)
    __attribute__((format(printf, 2, 0)));
void OStream_nprintf(OStream_ptr self, MasterPrinter_ptr printer,
                     const char *format, ...);
void OStream_nvprintf(OStream_ptr self, MasterPrinter_ptr printer,
                      const char *format, va_list args);

#endif /* QORVY_CORE_UTILS_OSTREAM_H */
