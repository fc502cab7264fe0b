// Whole-or-nothing file writing through a temporary file and rename(2).
#include "core/utils/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

AtomicFile::AtomicFile(const char *target) : d_target(target != nullptr ? target : "")
{
  if (d_target.empty()) {
    errno = ENOENT;
    return;
  }
  d_temp = d_target + ".XXXXXX";
  const int fd = mkstemp(d_temp.data());
  if (fd < 0) {
    d_temp.clear();
    return;
  }
  // mkstemp makes the file private; the target gets the permissions a plain
  // fopen would have given it.
  const mode_t mask = umask(0);
  umask(mask);
  (void)fchmod(fd, 0666 & ~mask);
  d_file = fdopen(fd, "w");
  if (d_file == nullptr) {
    const int e = errno;
    close(fd);
    unlink(d_temp.c_str());
    d_temp.clear();
    errno = e;
  }
}

AtomicFile::~AtomicFile()
{
  if (d_done) return;
  if (d_file != nullptr) std::fclose(d_file);
  if (!d_temp.empty()) unlink(d_temp.c_str());
}

int AtomicFile::commit()
{
  if (d_done) return 0;
  d_done = true;
  if (d_file == nullptr) return errno != 0 ? errno : EIO;
  int err = 0;
  if (std::fflush(d_file) != 0 || std::ferror(d_file) != 0) err = errno != 0 ? errno : EIO;
  if (std::fclose(d_file) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  d_file = nullptr;
  if (err == 0 && std::rename(d_temp.c_str(), d_target.c_str()) != 0) err = errno;
  if (err != 0) unlink(d_temp.c_str());
  return err;
}
