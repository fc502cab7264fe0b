// A file written whole or not at all: the text goes to a temporary file next
// to the target (same directory, so the final rename is atomic) and replaces
// the target only on commit; a writer stopped on the way (an error, an
// exception) leaves the old file, or none, and no partial one.
#ifndef QORVY_CORE_UTILS_ATOMICFILE_H
#define QORVY_CORE_UTILS_ATOMICFILE_H

#include <cstdio>
#include <string>

class AtomicFile {
 public:
  explicit AtomicFile(const char *target);
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;

  // The stream to write, null when the temporary file could not be made
  // (errno tells why).
  FILE *stream() const { return d_file; }
  // Flushes, closes and moves the file into place: 0, or the errno of the
  // failing step (the temporary file is then removed).
  int commit();

 private:
  std::string d_target, d_temp;
  FILE *d_file = nullptr;
  bool d_done = false;
};

#endif
