// Formatted printing with the "%N" conversion, which prints an expression
// node through a node printer.
#ifndef QORVY_CORE_UTILS_UTILS_IO_H
#define QORVY_CORE_UTILS_UTILS_IO_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

typedef struct MasterPrinter_TAG *MasterPrinter_ptr;

typedef enum UtilsIOConvClass_TAG {
  UTILS_IO_CLASS_INT,
  UTILS_IO_CLASS_CHAR,
  UTILS_IO_CLASS_STRING,
  UTILS_IO_CLASS_POINTER,
  UTILS_IO_CLASS_FLOAT
} UtilsIOConvClass;

typedef enum UtilsIOLengthModifier_TAG {
  UTILS_IO_MOD_NONE,
  UTILS_IO_MOD_H,
  UTILS_IO_MOD_HH,
  UTILS_IO_MOD_L,
  UTILS_IO_MOD_LL,
  UTILS_IO_MOD_BIG_L,
  UTILS_IO_MOD_Z
} UtilsIOLengthModifier;

// fmt points at a "%". The length of the specification ("%" and conversion
// letter included). An unsupported specification, or a format ending inside
// one, stops the program with status 4.
size_t UtilsIO_get_param_len(const char *fmt, UtilsIOConvClass *conv_class,
                             UtilsIOLengthModifier *modifier);

// Returns the number of characters written.
int UtilsIO_node_fprintf(MasterPrinter_ptr printer, FILE *stream,
                         const char *fmt, ...);
int UtilsIO_node_vfprintf(MasterPrinter_ptr printer, FILE *stream,
                          const char *fmt, va_list args);
// Writes at most size - 1 characters and a terminator (size >= 1); returns
// the length of the whole message.
int UtilsIO_node_snprintf(MasterPrinter_ptr printer, char *output, size_t size,
                          const char *fmt, ...);
int UtilsIO_node_vsnprintf(MasterPrinter_ptr printer, char *output,
                           size_t size, const char *fmt, va_list args);

#endif
