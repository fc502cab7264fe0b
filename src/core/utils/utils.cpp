// Switch parsing, text helpers, tilde expansion, file search and file-system
// questions, temporary names, XML escaping and macro expansion.
#include "core/utils/utils.h"

#include "core/utils/list.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

/* ---------------------------------------------------------------------- */
/* Switch parsing                                                          */
/* ---------------------------------------------------------------------- */

int util_optind = 0;
char *util_optarg = nullptr;

/* Where the parser stands inside a word of grouped switches. */
static char *getopt_scan = nullptr;

void util_getopt_reset(void)
{
  util_optind = 0;
  util_optarg = nullptr;
  getopt_scan = nullptr;
}

int util_getopt(int argc, char **argv, const char *optstring)
{
  util_optarg = nullptr;

  if (getopt_scan == nullptr || *getopt_scan == '\0') {
    if (util_optind == 0) util_optind = 1;
    if (util_optind >= argc || argv[util_optind] == nullptr) return -1;
    char *word = argv[util_optind];
    if (word[0] != '-' || word[1] == '\0') return -1;
    util_optind++;
    if (std::strcmp(word, "--") == 0) {
      getopt_scan = nullptr;
      return -1;
    }
    getopt_scan = word + 1;
  }

  const char *name = (argc > 0 && argv[0] != nullptr) ? argv[0] : "";
  // A leading ':' asks for no report: the caller tells its own errors.
  const bool quiet = optstring[0] == ':';
  int c = (unsigned char)*getopt_scan++;
  const char *place = std::strchr(optstring, c);
  if (c == ':' || place == nullptr) {
    if (!quiet) std::fprintf(stderr, "%s: unknown option %c\n", name, c);
    return '?';
  }
  if (place[1] == ':') {
    if (*getopt_scan != '\0') {
      util_optarg = getopt_scan;
      getopt_scan = nullptr;
    }
    else if (util_optind >= argc || argv[util_optind] == nullptr) {
      if (quiet) return ':';
      std::fprintf(stderr, "%s: %c requires an argument\n", name, c);
      return '?';
    }
    else {
      util_optarg = argv[util_optind++];
    }
  }
  return c;
}

/* ---------------------------------------------------------------------- */
/* Texts                                                                   */
/* ---------------------------------------------------------------------- */

static char *text_dup(const char *s, size_t len)
{
  char *r = (char *)MMalloc(len + 1);
  if (r == nullptr) return nullptr;
  std::memcpy(r, s, len);
  r[len] = '\0';
  return r;
}

static char *text_dup(const std::string &s)
{
  return text_dup(s.data(), s.size());
}

char *util_strsav(const char *s)
{
  if (s == nullptr) return nullptr;
  return text_dup(s, std::strlen(s));
}

char *util_strcat3(const char *a, const char *b, const char *c)
{
  std::string r(a);
  r += b;
  r += c;
  return text_dup(r);
}

char *util_strcat4(const char *a, const char *b, const char *c,
                   const char *d)
{
  std::string r(a);
  r += b;
  r += c;
  r += d;
  return text_dup(r);
}

char *util_inttostr(int i)
{
  char buf[16];
  int n = std::snprintf(buf, sizeof(buf), "%d", i);
  SNPRINTF_CHECK(n, sizeof(buf));
  return text_dup(buf, (size_t)n);
}

bool util_is_string_null(const char *s)
{
  return s == nullptr || s[0] == '\0';
}

int util_str2int(const char *str, int *value)
{
  if (str == nullptr) return 1;
  char *end = nullptr;
  errno = 0;
  long l = std::strtol(str, &end, 10);
  bool range_error = (errno == ERANGE);
  if (*end != '\0' && *end != ' ' && *end != '\t') return 1;
  *value = (int)l;
  if (range_error || l < INT_MIN || l > INT_MAX) return 1;
  return 0;
}

int util_str2int_incr(const char *str, char **endptr, int *out)
{
  errno = 0;
  long l = std::strtol(str, endptr, 10);
  if (errno == ERANGE && (l == LONG_MAX || l == LONG_MIN)) return 1;
  if (errno != 0 && l == 0) return 1;
  if (l < INT_MIN || l > INT_MAX) return 1;
  *out = (int)l;
  return 0;
}

int Utils_int_size_as_string(int n)
{
  /* ceil(log10 n) + 2, computed exactly: the digit count, less one for a
     power of ten. Values below 1 get room for their sign as well. */
  unsigned long m = n < 0 ? 0UL - (unsigned long)n : (unsigned long)n;
  int digits = 1;
  bool power_of_ten = true;
  while (m >= 10) {
    if (m % 10 != 0) power_of_ten = false;
    m /= 10;
    digits++;
  }
  if (m != 1) power_of_ten = false;
  if (n < 1) return digits + 2;
  return (power_of_ten ? digits - 1 : digits) + 2;
}

char *Utils_int_to_str(int n)
{
  int size = Utils_int_size_as_string(n);
  char *r = (char *)MMalloc((size_t)size);
  if (r == nullptr) return nullptr;
  int c = std::snprintf(r, (size_t)size, "%d", n);
  SNPRINTF_CHECK(c, size);
  return r;
}

int Utils_log2_round(uint64_t n)
{
  if (n <= 1) return 1;
  return 64 - __builtin_clzll(n);
}

int Utils_strcasecmp(const char *s1, const char *s2)
{
  const unsigned char *a = (const unsigned char *)s1;
  const unsigned char *b = (const unsigned char *)s2;
  for (;; ++a, ++b) {
    int ca = std::tolower(*a);
    int cb = std::tolower(*b);
    if (ca != cb) return ca - cb;
    if (ca == '\0') return 0;
  }
}

int Utils_ptr_compar(const void *a, const void *b)
{
  /* Three-way: a difference of addresses does not fit an int. */
  uintptr_t x = (uintptr_t)a;
  uintptr_t y = (uintptr_t)b;
  return (x > y) - (x < y);
}

void Utils_str_escape_xml_file(const char *str, FILE *file)
{
  if (str == nullptr) return;
  for (const unsigned char *p = (const unsigned char *)str; *p != '\0'; ++p) {
    unsigned c = *p;
    if (c >= 9 && c <= 33) std::fprintf(file, "&#%03u;", c);
    else if (c == '"') std::fputs("&quot;", file);
    else if (c == '&') std::fputs("&amp;", file);
    else if (c == '\'') std::fputs("&apos;", file);
    else if (c == '<') std::fputs("&lt;", file);
    else if (c == '>') std::fputs("&gt;", file);
    else std::fputc((int)c, file);
  }
}

/* The value of a macro as text, of any length. */
static std::string subst_format_value(const SubstString *subst)
{
  int n;
  switch (subst->kind) {
  case sv_integer:
    n = std::snprintf(nullptr, 0, subst->format, subst->value.integer);
    break;
  case sv_floating:
    n = std::snprintf(nullptr, 0, subst->format, subst->value.floating);
    break;
  case sv_undef:
    error_unreachable_code();
  default:
    n = std::snprintf(nullptr, 0, subst->format, subst->value.pointer);
    break;
  }
  if (n < 0) error_buffer_writing_at(__FILE__, __LINE__, __func__);

  std::string r((size_t)n + 1, '\0');
  int m;
  switch (subst->kind) {
  case sv_integer:
    m = std::snprintf(r.data(), r.size(), subst->format,
                      subst->value.integer);
    break;
  case sv_floating:
    m = std::snprintf(r.data(), r.size(), subst->format,
                      subst->value.floating);
    break;
  default:
    m = std::snprintf(r.data(), r.size(), subst->format,
                      subst->value.pointer);
    break;
  }
  SNPRINTF_CHECK(m, r.size());
  r.resize((size_t)m);
  return r;
}

int apply_string_macro_expansion(const SubstString *subst, char *string,
                                 size_t size)
{
  const size_t symlen = std::strlen(subst->symbol);
  const char *hit = std::strstr(string, subst->symbol);
  /* An empty symbol matches nowhere useful; a missing one changes nothing
     (and the value is not even formatted). */
  if (symlen == 0 || hit == nullptr) return 0;

  const std::string value = subst_format_value(subst);
  std::string out;
  const char *from = string;
  while (hit != nullptr) {
    out.append(from, (size_t)(hit - from));
    out += value;
    from = hit + symlen;
    /* the search resumes after the inserted text, so it always advances */
    hit = std::strstr(from, subst->symbol);
  }
  out += from;

  if (out.size() + 1 > size) return 1;
  std::memcpy(string, out.c_str(), out.size() + 1);
  return 0;
}

/* ---------------------------------------------------------------------- */
/* Files and paths                                                         */
/* ---------------------------------------------------------------------- */

/* The home directory of a user from the user database; false when the
   user is unknown. */
static bool user_home_dir(const std::string &user, std::string &home)
{
  long bufsize = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (bufsize <= 0) bufsize = 16384;
  std::string buf((size_t)bufsize, '\0');
  struct passwd pw;
  struct passwd *res = nullptr;
  for (;;) {
    int rc = getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &res);
    if (rc == ERANGE) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || res == nullptr || pw.pw_dir == nullptr) return false;
    home = pw.pw_dir;
    return true;
  }
}

char *util_tilde_expand(const char *fname)
{
  if (fname[0] != '~') return util_strsav(fname);

  size_t end = 1;
  while (fname[end] != '\0' && fname[end] != '/' && fname[end] != '\\') end++;
  std::string user(fname + 1, end - 1);

  std::string home;
  if (user.empty()) {
    const char *h = std::getenv("HOME");
    if (h == nullptr) return util_strsav(fname);
    home = h;
  }
  else if (!user_home_dir(user, home)) {
    /* an unknown user: the name is not a home reference we can resolve */
    return util_strsav(fname);
  }
  home += fname + end;
  return text_dup(home);
}

char *Utils_util_tilde_expand(const char *fname)
{
  return util_tilde_expand(fname);
}

static int access_mode(const char *mode)
{
  if (mode != nullptr) {
    if (std::strcmp(mode, "r") == 0) return R_OK;
    if (std::strcmp(mode, "w") == 0) return W_OK;
    if (std::strcmp(mode, "x") == 0) return X_OK;
  }
  return F_OK;
}

char *util_file_search(const char *file, const char *path, const char *mode)
{
  if (path == nullptr || path[0] == '\0') path = ".";
  const int amode = access_mode(mode);

  const char *p = path;
  for (;;) {
    const char *colon = std::strchr(p, ':');
    std::string dir = colon ? std::string(p, (size_t)(colon - p))
                            : std::string(p);
    std::string candidate = (dir == ".") ? std::string(file)
                                         : dir + "/" + file;
    char *expanded = util_tilde_expand(candidate.c_str());
    if (expanded != nullptr && access(expanded, amode) == 0) return expanded;
    MMfree(expanded);
    if (colon == nullptr) break;
    p = colon + 1;
  }
  return nullptr;
}

char *util_path_search(const char *prog)
{
  return util_file_search(prog, std::getenv("PATH"), "x");
}

const char *Utils_StripPath(const char *path)
{
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void Utils_StripPathNoExtension(const char *path, char *filename)
{
  const char *name = Utils_StripPath(path);
  const char *dot = std::strrchr(name, '.');
  size_t len = dot ? (size_t)(dot - name) : std::strlen(name);
  std::memmove(filename, name, len);
  filename[len] = '\0';
}

void Utils_StripPathNoFilenameNoExtension(const char *path, char *dirname)
{
  const char *slash = std::strrchr(path, '/');
  size_t len = slash ? (size_t)(slash - path) : 0;
  std::memmove(dirname, path, len);
  dirname[len] = '\0';
}

bool Utils_file_exists(const char *path)
{
  return access(path, F_OK) == 0;
}

bool Utils_exe_file_exists(const char *path)
{
  return access(path, X_OK) == 0;
}

bool Utils_file_can_be_written(const char *path)
{
  /* Asking must not create the file: an existing file needs write
     permission, a new one a writable and searchable directory. */
  if (access(path, F_OK) == 0) {
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return false;
    return access(path, W_OK) == 0;
  }
  if (errno != ENOENT) return false;
  const char *slash = std::strrchr(path, '/');
  std::string dir = slash == nullptr ? std::string(".")
                    : slash == path  ? std::string("/")
                                     : std::string(path, (size_t)(slash - path));
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

bool Utils_file_exists_in_directory(const char *filename,
                                    const char *directory)
{
  DIR *d = opendir(directory);
  if (d == nullptr) return false;
  bool found = false;
  for (struct dirent *e = readdir(d); e != nullptr; e = readdir(d)) {
    if (std::strcmp(e->d_name, filename) == 0) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

bool Utils_file_exists_in_paths(const char *filename, const char *paths,
                                const char *delimiters)
{
  const char *p = paths;
  while (*p != '\0') {
    size_t skip = std::strspn(p, delimiters);
    p += skip;
    if (*p == '\0') break;
    size_t len = std::strcspn(p, delimiters);
    std::string dir(p, len);
    if (Utils_file_exists_in_directory(filename, dir.c_str())) return true;
    p += len;
  }
  return false;
}

/* Creates a unique file from the template, closes and removes it; true
   with the name in templ on success. */
static bool temp_name_from(std::string &templ)
{
  int fd = mkstemp(templ.data());
  if (fd < 0) return false;
  close(fd);
  return true;
}

char *Utils_get_temp_filename_in_dir(const char *directory,
                                     const char *templ)
{
  std::string dir;
  if (directory != nullptr) {
    dir = directory;
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
  }
  else {
    const char *t = std::getenv("TEMPDIR");
    dir = t != nullptr ? t : "/tmp";
  }

  std::string name = dir + "/" + templ;
  if (!temp_name_from(name)) {
    name = templ;
    if (!temp_name_from(name)) return nullptr;
  }
  if (unlink(name.c_str()) != 0) return nullptr;
  return text_dup(name);
}

void Utils_FreeListOfLists(lsList list_of_lists)
{
  lsDestroyListList(list_of_lists);
}
