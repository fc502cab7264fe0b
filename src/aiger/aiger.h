/* The AIGER layer: the in-memory record of an and-inverter-graph model in
 * the AIGER 1.9 format (inputs, latches with reset values, outputs, bad
 * states, invariant constraints, justice and fairness properties, AND gates,
 * symbols and comments), its consistency check, and the readers and writers
 * of the ASCII ("aag") and binary ("aig") file forms.
 *
 * C linkage and plain C types. A literal is 2 * variable + sign; 0 is false
 * and 1 is true. Every function accepts any input: errors are reported by
 * the result (a message text, 0 or NULL), never by stopping the process. */
#ifndef QORVY_AIGER_AIGER_H
#define QORVY_AIGER_AIGER_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Largest variable index a record may hold, so that every literal
 * (2 * index + 1) fits in an unsigned 32-bit number. */
#define AIGER_MAX_VAR 2147483647u

/* Modes of aiger_write_to_file. */
#define AIGER_MODE_BINARY 0
#define AIGER_MODE_ASCII 1

/* One entry of the inputs, latches, outputs, bad, constraints, justice or
 * fairness arrays. Unused fields are 0 (NULL). */
typedef struct aiger_symbol {
  unsigned literal;     /* the item's literal; 0 for a justice property */
  unsigned next_state;  /* latches: next-state literal */
  unsigned reset_value; /* latches: 0, 1, or the latch's own literal when it
                           is uninitialised */
  unsigned num_lits;    /* justice: number of literals (may be 0) */
  unsigned *lits;       /* justice: the literals (NULL when none) */
  char *name;           /* symbol from the file, or NULL */
} aiger_symbol;

/* An AND gate: lit = in0 AND in1, lit even and above 1. */
typedef struct aiger_and {
  unsigned lit;
  unsigned in0;
  unsigned in1;
} aiger_and;

struct aiger_internal;

/* The record. The arrays are owned by the record and hold the count of
 * entries named beside them; callers read them and change them only through
 * the functions below. */
typedef struct aiger {
  unsigned max_var; /* largest variable index (header M) */
  unsigned num_inputs;
  unsigned num_latches;
  unsigned num_outputs;
  unsigned num_bad;
  unsigned num_constraints;
  unsigned num_justice;
  unsigned num_fairness;
  unsigned num_ands;
  unsigned num_comments;
  aiger_symbol *inputs;
  aiger_symbol *latches;
  aiger_symbol *outputs;
  aiger_symbol *bad;
  aiger_symbol *constraints;
  aiger_symbol *justice;
  aiger_symbol *fairness;
  aiger_and *ands;
  char **comments; /* comment lines without their line end */
  struct aiger_internal *internal; /* lookup tables, error text */
} aiger;

/* A new empty record (NULL when memory is exhausted); freed by
 * aiger_reset. */
aiger *aiger_init(void);
/* Frees the record with its names and comments; NULL is ignored. */
void aiger_reset(aiger *record);

/* Adding items. Each raises max_var to cover the literals it is given. A
 * name is copied (NULL for none). Misuse (an odd or constant input literal,
 * a reset for a literal that is no latch, exhausted memory) is kept and
 * reported by the next aiger_check, which also catches items defined
 * twice. */
void aiger_add_input(aiger *record, unsigned lit, const char *name);
void aiger_add_latch(aiger *record, unsigned lit, unsigned next,
                     const char *name);
void aiger_add_reset(aiger *record, unsigned lit, unsigned reset);
void aiger_add_output(aiger *record, unsigned lit, const char *name);
void aiger_add_bad(aiger *record, unsigned lit, const char *name);
void aiger_add_constraint(aiger *record, unsigned lit, const char *name);
void aiger_add_justice(aiger *record, unsigned size, const unsigned *lits,
                       const char *name);
void aiger_add_fairness(aiger *record, unsigned lit, const char *name);
void aiger_add_and(aiger *record, unsigned lit, unsigned in0, unsigned in1);

/* NULL when the record is consistent: every literal within 2 * max_var + 1,
 * inputs, latches and gates defined by even non-constant literals, each
 * variable defined at most once, resets 0, 1 or the latch itself, every
 * used literal defined, no AND gate depending on itself. Otherwise the
 * text of the first problem found (valid until the next call on the
 * record). */
const char *aiger_check(aiger *record);

/* Reads an ASCII or binary AIGER file from the stream up to its end into
 * an empty record. NULL on success, else the text of the problem (the
 * record then holds what was read so far; reset it). A file that passes
 * also passes aiger_check. */
const char *aiger_read_from_file(aiger *record, FILE *file);
/* As aiger_read_from_file on the file of that name; a name ending in ".gz"
 * is decompressed by a gzip child process (its failure is an error). */
const char *aiger_open_and_read_from_file(aiger *record, const char *path);

/* Writes the record; nonzero on success, 0 when the record fails
 * aiger_check or the stream reports a failed write or flush. Mode
 * AIGER_MODE_ASCII writes "aag"; AIGER_MODE_BINARY writes "aig" and first
 * renumbers the record in place into the compact order (inputs, latches,
 * gates in topological order), so literals held by callers change. */
int aiger_write_to_file(aiger *record, int mode, FILE *file);

/* Nonzero when the record has the compact numbering of the binary form:
 * inputs 1..I, latches I+1..I+L, gates I+L+1..I+L+A in order, each gate
 * above its inputs, max_var = I+L+A. */
int aiger_is_reencoded(aiger *record);

/* The name of the input or latch with that literal (either sign), or NULL
 * (also for outputs and every other kind of item). */
const char *aiger_get_symbol(aiger *record, unsigned lit);

/* The AND gate defining the literal's variable, or NULL. Valid until the
 * record changes. */
aiger_and *aiger_is_and(aiger *record, unsigned lit);

/* Cone-of-influence marks: max_var + 1 bytes, one per variable index, set
 * to 1 for every variable the record defines (inputs, latches, gates) and
 * 0 elsewhere. Owned by the record, valid until it changes; NULL when
 * memory is exhausted. */
const unsigned char *aiger_coi(aiger *record);

#ifdef __cplusplus
}
#endif

#endif
