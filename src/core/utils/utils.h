// General utilities: switch parsing, allocation with a replaceable
// out-of-memory hook, texts, file search, process statistics and the fatal
// stops every package uses for impossible cases.
#ifndef QORVY_CORE_UTILS_UTILS_H
#define QORVY_CORE_UTILS_UTILS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

/* ---------------------------------------------------------------------- */
/* Fatal stops (standard error, no error manager involved)                 */
/* ---------------------------------------------------------------------- */

/* Prints "FILE:LINE:FUNC: reached invalid code\n" and exits with status 4. */
[[noreturn]] void error_unreachable_code_at(const char *file, int line,
                                            const char *func);
/* Prints the formatted message on standard output, then the report above,
   and exits with status 4 (container misuse and similar). */
[[noreturn]] void error_unreachable_code_msg_at(const char *file, int line,
                                                const char *func,
                                                const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
/* "FILE:LINE:FUNC: Error in buffer writing", status 5. */
[[noreturn]] void error_buffer_writing_at(const char *file, int line,
                                          const char *func);
/* "FILE:LINE:FUNC: String buffer overflow", status 5. */
[[noreturn]] void error_string_buffer_overflow_at(const char *file, int line,
                                                  const char *func);

#define error_unreachable_code() \
  error_unreachable_code_at(__FILE__, __LINE__, __func__)
#define error_unreachable_code_msg(...) \
  error_unreachable_code_msg_at(__FILE__, __LINE__, __func__, __VA_ARGS__)

/* Checks the result of an snprintf into a buffer of buffsize bytes: a
   negative result stops with "Error in buffer writing", a result that did
   not fit with "String buffer overflow" (both status 5). */
#define SNPRINTF_CHECK(chars, buffsize)                                   \
  do {                                                                    \
    long snprintf_check_n_ = (long)(chars);                               \
    if (snprintf_check_n_ < 0)                                            \
      error_buffer_writing_at(__FILE__, __LINE__, __func__);              \
    if (snprintf_check_n_ >= (long)(buffsize))                            \
      error_string_buffer_overflow_at(__FILE__, __LINE__, __func__);      \
  } while (0)

/* ---------------------------------------------------------------------- */
/* Switch parsing (process-wide state)                                     */
/* ---------------------------------------------------------------------- */

extern int util_optind;    /* index of the next word to examine */
extern char *util_optarg;  /* argument of the last switch that takes one */

/* Every command handler calls this before its switch loop. */
void util_getopt_reset(void);
/* Next switch letter of argv (argv[0] is the command name), '?' on an
   error (reported on standard error), -1 when the switches are over; then
   util_optind is the index of the first word that is not a switch. An
   optstring that starts with ':' reports nothing and gives ':' for a
   missing argument. */
int util_getopt(int argc, char **argv, const char *optstring);

/* ---------------------------------------------------------------------- */
/* Memory                                                                  */
/* ---------------------------------------------------------------------- */

typedef void (*MMoutOfMemoryHook)(size_t size);
/* Called with the requested size when an allocation fails; initially
   MMout_of_memory. Code that can recover swaps it and puts it back. */
extern MMoutOfMemoryHook MMoutOfMemory;

/* A size of 0 asks for 8 bytes. On failure the hook is called and, should
   it return, NULL is the result. Blocks may be released with MMfree or
   free. */
void *MMalloc(size_t size);
/* NULL memory behaves as MMalloc; on failure the old block stays valid. */
void *MMrealloc(void *ptr, size_t size);
void MMfree(void *ptr);
/* The initial hook: reports on standard error and exits with status 1. */
[[noreturn]] void MMout_of_memory(size_t size);

#define ALLOC(type, num) ((type *)MMalloc(sizeof(type) * (size_t)(num)))
#define REALLOC(type, obj, num) \
  ((type *)MMrealloc((void *)(obj), sizeof(type) * (size_t)(num)))
#define FREE(obj) \
  do { MMfree((void *)(obj)); } while (0)

/* ---------------------------------------------------------------------- */
/* Texts (every text result is new memory released with MMfree)            */
/* ---------------------------------------------------------------------- */

char *util_strsav(const char *s);  /* NULL for NULL */
char *util_strcat3(const char *a, const char *b, const char *c);
char *util_strcat4(const char *a, const char *b, const char *c,
                   const char *d);
char *util_inttostr(int i);
bool util_is_string_null(const char *s);

/* 0 on success; 1 for NULL, trailing text other than blank or tab, or a
   value outside 32 bits (the value is still written, cut to 32 bits). */
int util_str2int(const char *str, int *value);
/* Reads a base-10 number at the start of str; *endptr gets where it ends
   (str itself when there are no digits). 0 on success, 1 out of range. */
int util_str2int_incr(const char *str, char **endptr, int *out);

/* ceil(log10 n) + 2 for n >= 1. */
int Utils_int_size_as_string(int n);
char *Utils_int_to_str(int n);  /* n >= 1 */
/* Number of binary digits of n (1 for 0 and 1). */
int Utils_log2_round(uint64_t n);
int Utils_strcasecmp(const char *s1, const char *s2);
/* Three-way comparison of two pointer-sized values. */
int Utils_ptr_compar(const void *a, const void *b);
/* Writes str escaped for XML text; nothing for NULL. */
void Utils_str_escape_xml_file(const char *str, FILE *file);

/* One macro of apply_string_macro_expansion: every occurrence of symbol
   is replaced by value printed with format. */
typedef enum SubstValueKind_TAG {
  sv_string = 0,
  sv_integer = 1,
  sv_floating = 2,
  sv_pointer = 3,
  sv_undef = 4 /* not allowed: an unreachable case */
} SubstValueKind;

typedef union SubstValue_TAG {
  const char *string;
  int integer;
  double floating;
  const void *pointer;
} SubstValue;

typedef struct SubstString_TAG {
  const char *symbol;
  SubstValueKind kind;
  SubstValue value;
  const char *format;
} SubstString;

/* Replaces in place, in the NUL-terminated text of a buffer of size bytes,
   every occurrence of the symbol (left to right, never inside inserted
   text). Returns 0 on success; 1, with the text left unchanged, when the
   expansion would not fit in the buffer. */
int apply_string_macro_expansion(const SubstString *subst, char *string,
                                 size_t size);

/* ---------------------------------------------------------------------- */
/* Files and paths                                                         */
/* ---------------------------------------------------------------------- */

/* A new text with a leading "~" or "~user" expanded (HOME, or the user
   database for another user); other names are copied unchanged. */
char *util_tilde_expand(const char *fname);
char *Utils_util_tilde_expand(const char *fname);
/* The first candidate along the colon-separated path (NULL or empty: ".")
   passing the access of mode "r", "w", "x" (any other: existence); a new
   text, or NULL. */
char *util_file_search(const char *file, const char *path, const char *mode);
char *util_path_search(const char *prog);

/* The part after the last "/" (a position inside path). */
const char *Utils_StripPath(const char *path);
/* Both copy into filename, which needs room for strlen(path) + 1 bytes. */
void Utils_StripPathNoExtension(const char *path, char *filename);
void Utils_StripPathNoFilenameNoExtension(const char *path, char *dirname);

bool Utils_file_exists(const char *path);
bool Utils_exe_file_exists(const char *path);
/* Whether the file could be opened for appending; never creates it. */
bool Utils_file_can_be_written(const char *path);
bool Utils_file_exists_in_directory(const char *filename,
                                    const char *directory);
bool Utils_file_exists_in_paths(const char *filename, const char *paths,
                                const char *delimiters);
/* A new name, not in use, in directory (NULL: TEMPDIR or /tmp) built from
   a template ending in "XXXXXX"; NULL on failure. */
char *Utils_get_temp_filename_in_dir(const char *directory,
                                     const char *templ);

typedef struct ls_list *lsList;
/* Destroys every inner list (not their items) and the outer list. */
void Utils_FreeListOfLists(lsList list_of_lists);

/* ---------------------------------------------------------------------- */
/* Process statistics                                                      */
/* ---------------------------------------------------------------------- */

/* User CPU time of the process in milliseconds. */
long util_cpu_time(void);
void util_print_cpu_stats(FILE *fp);
/* Soft limit of the data segment in bytes; 64 MiB when unknown or
   unlimited. */
long getSoftDataLimit(void);

#endif /* QORVY_CORE_UTILS_UTILS_H */
