// Tilde expansion, path search, path splitting, file-system questions and
// temporary names, in a private scratch directory.
#include "core/utils/utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies a returned string and releases the original with MMfree, so it is meant for results the
// caller owns. Null becomes "<null>", which makes a failed lookup show up as a mismatch.
std::string take(char *s)
{
  std::string r = s != nullptr ? s : "<null>";
  MMfree(s);
  return r;
}

void touch(const std::string &path, mode_t mode)
{
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
  ASSERT_GE(fd, 0) << path;
  close(fd);
  // The mode given to open is reduced by the umask, so it is set again to get the exact bits.
  chmod(path.c_str(), mode);
}

// Saves and restores one environment variable.
class EnvVar {
 public:
  // Keeps the name as a bare pointer, so it must outlive the object; the tests pass literals.
  explicit EnvVar(const char *name) : name_(name)
  {
    const char *v = std::getenv(name);
    had_ = v != nullptr;
    // Copied because a later setenv may invalidate what getenv returned. had_ tells an unset
    // variable from an empty one, so the destructor can unset it again.
    if (had_) old_ = v;
  }
  ~EnvVar()
  {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
  void set(const std::string &v) { setenv(name_, v.c_str(), 1); }
  void unset() { unsetenv(name_); }

 private:
  const char *name_;
  bool had_ = false;
  std::string old_;
};

// Gives each test an empty directory of its own and remembers the working directory, which several
// tests change.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char templ[] = "/tmp/qorvy_utils_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    // With a null buffer getcwd allocates the result with malloc, hence free here and not MMfree.
    char *cwd = getcwd(nullptr, 0);
    old_cwd_ = cwd;
    std::free(cwd);
  }
  void TearDown() override
  {
    // Leaves the scratch directory before it is deleted, and keeps the next test from starting in
    // a directory that is gone.
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    remove_tree(dir_);
  }
  static void remove_tree(const std::string &d);

  std::string dir_;
  std::string old_cwd_;
};

// Deletes depth first, because rmdir needs an empty directory. A directory that cannot be opened
// is skipped.
void FilesTest::remove_tree(const std::string &d)
{
  DIR *dp = opendir(d.c_str());
  if (dp == nullptr) return;
  for (dirent *e = readdir(dp); e != nullptr; e = readdir(dp)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string p = d + "/" + n;
    struct stat st;
    // lstat does not follow links, so a link to a directory is unlinked and its target stays
    // untouched.
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(p);
    else unlink(p.c_str());
  }
  closedir(dp);
  rmdir(d.c_str());
}

TEST(Tilde, Expansion)
{
  EnvVar home("HOME");
  home.set("/home/ann");
  struct passwd *root = getpwnam("root");
  ASSERT_NE(root, nullptr);
  // getpwnam returns shared storage that the next lookup may overwrite, so the path is copied
  // before the expansions run.
  const std::string root_home = root->pw_dir;

  struct Row { const char *in; std::string out; };
  // A tilde counts in first position only, so "a~b" is unchanged. The user name ends at a slash, a
  // backslash or the end of the text, and an unknown user leaves the whole name as it was.
  const Row rows[] = {
      {"~", "/home/ann"},
      {"~/m.smv", "/home/ann/m.smv"},
      {"a~b", "a~b"},
      {"m.smv", "m.smv"},
      {"", ""},
      // another user's home comes from the user database, not from HOME
      {"~root/x", root_home + "/x"},
      {"~root", root_home},
      {"~root\\x", root_home + "\\x"},
      {"~no_such_user_qorvy/x", "~no_such_user_qorvy/x"},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(take(util_tilde_expand(r.in)), r.out) << r.in;
    EXPECT_EQ(take(Utils_util_tilde_expand(r.in)), r.out) << r.in;
  }
}

// The home has 701 characters and the tail 601, so the result must be all 1302 long.
TEST(Tilde, LongHomeIsNotCut)
{
  EnvVar home("HOME");
  const std::string long_home = "/" + std::string(700, 'h');
  home.set(long_home);
  const std::string tail = "/" + std::string(600, 't');
  EXPECT_EQ(take(util_tilde_expand(("~" + tail).c_str())), long_home + tail);
}

TEST(Tilde, UnsetHomeLeavesTheNameAlone)
{
  EnvVar home("HOME");
  home.unset();
  EXPECT_EQ(take(util_tilde_expand("~/x")), "~/x");
}

TEST_F(FilesTest, FileSearchAlongAPath)
{
  ASSERT_EQ(mkdir((dir_ + "/lib").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/work").c_str(), 0755), 0);
  touch(dir_ + "/lib/m.smv", 0644);
  touch(dir_ + "/lib/tool", 0755);
  touch(dir_ + "/work/data", 0644);
  ASSERT_EQ(chdir((dir_ + "/work").c_str()), 0);
  // The current directory comes first, so work is tried before lib.
  const std::string path = ".:" + dir_ + "/lib";

  EXPECT_EQ(take(util_file_search("m.smv", path.c_str(), "r")),
            dir_ + "/lib/m.smv");
  // Now both directories have the file and the earlier one wins. A match in "." comes back as the
  // plain name, without "./".
  touch(dir_ + "/work/m.smv", 0644);
  EXPECT_EQ(take(util_file_search("m.smv", path.c_str(), "r")), "m.smv");
  // A null or empty path means the current directory.
  EXPECT_EQ(take(util_file_search("data", nullptr, "r")), "data");
  EXPECT_EQ(take(util_file_search("data", "", "e")), "data");
  EXPECT_EQ(take(util_file_search("tool", path.c_str(), "x")),
            dir_ + "/lib/tool");
  // The file is there, but mode 0644 has no execute bit, so a search with "x" passes over it.
  EXPECT_EQ(util_file_search("m.smv", (dir_ + "/lib").c_str(), "x"), nullptr);
  EXPECT_EQ(util_file_search("none", path.c_str(), "r"), nullptr);

  EnvVar pathvar("PATH");
  // A missing directory at the front of PATH must not stop the search.
  pathvar.set("/nonexistent_qorvy:" + dir_ + "/lib");
  EXPECT_EQ(take(util_path_search("tool")), dir_ + "/lib/tool");
  EXPECT_EQ(util_path_search("m.smv"), nullptr);
}

// The tilde stands in the path list, not in the file name, so expansion has to happen for each
// candidate.
TEST_F(FilesTest, FileSearchExpandsTildeInCandidates)
{
  EnvVar home("HOME");
  home.set(dir_);
  touch(dir_ + "/m.smv", 0644);
  EXPECT_EQ(take(util_file_search("m.smv", "/nonexistent_qorvy:~", "r")),
            dir_ + "/m.smv");
}

TEST(Paths, Stripping)
{
  struct Row { const char *path, *name, *stem, *dir; };
  // The stem loses its last extension only ("x.y.z" gives "x.y"), and a dot in a directory name is
  // not an extension ("a.b/c" gives "c"). For "/x.y.z" the directory is empty, not "/".
  const Row rows[] = {
      {"a/b/c.smv", "c.smv", "c", "a/b"},
      {"c.smv", "c.smv", "c", ""},
      {"/x.y.z", "x.y.z", "x.y", ""},
      {"a.b/c", "c", "c", "a.b"},
      {"dir/", "", "", "dir"},
      {"", "", "", ""},
  };
  for (const Row &r : rows) {
    EXPECT_STREQ(Utils_StripPath(r.path), r.name) << r.path;
    // Room for the whole path and its terminator, as no result is longer than the path. The Z
    // filling exposes a result that was not terminated.
    std::string buf(std::strlen(r.path) + 1, 'Z');
    Utils_StripPathNoExtension(r.path, buf.data());
    EXPECT_STREQ(buf.c_str(), r.stem) << r.path;
    Utils_StripPathNoFilenameNoExtension(r.path, buf.data());
    EXPECT_STREQ(buf.c_str(), r.dir) << r.path;
  }
}

TEST_F(FilesTest, FileSystemQuestions)
{
  touch(dir_ + "/plain", 0644);
  touch(dir_ + "/exe", 0755);
  touch(dir_ + "/readonly", 0444);
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
  const bool root = geteuid() == 0;  // root may write anything

  EXPECT_TRUE(Utils_file_exists((dir_ + "/plain").c_str()));
  EXPECT_FALSE(Utils_file_exists((dir_ + "/absent").c_str()));
  EXPECT_TRUE(Utils_exe_file_exists((dir_ + "/exe").c_str()));
  EXPECT_FALSE(Utils_exe_file_exists((dir_ + "/plain").c_str()));

  EXPECT_TRUE(Utils_file_can_be_written((dir_ + "/plain").c_str()));
  if (!root) {
    EXPECT_FALSE(Utils_file_can_be_written((dir_ + "/readonly").c_str()));
  }
  // Neither a directory nor a file whose parent is missing counts as writable.
  EXPECT_FALSE(Utils_file_can_be_written((dir_ + "/sub").c_str()));
  EXPECT_FALSE(Utils_file_can_be_written((dir_ + "/nodir/x").c_str()));

  // asking about a new file must not create it
  const std::string fresh = dir_ + "/fresh";
  EXPECT_TRUE(Utils_file_can_be_written(fresh.c_str()));
  EXPECT_NE(access(fresh.c_str(), F_OK), 0);

  ASSERT_EQ(chdir(dir_.c_str()), 0);
  // With no directory part in the name, the current directory decides.
  EXPECT_TRUE(Utils_file_can_be_written("fresh"));
  EXPECT_NE(access("fresh", F_OK), 0);
}

TEST_F(FilesTest, EntriesInDirectoriesAndPaths)
{
  ASSERT_EQ(mkdir((dir_ + "/a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/b").c_str(), 0755), 0);
  touch(dir_ + "/b/model.smv", 0644);
  const std::string a = dir_ + "/a", b = dir_ + "/b";

  EXPECT_TRUE(Utils_file_exists_in_directory("model.smv", b.c_str()));
  // The whole file name has to match; leaving out the extension is not enough.
  EXPECT_FALSE(Utils_file_exists_in_directory("model", b.c_str()));
  EXPECT_FALSE(Utils_file_exists_in_directory("model.smv", a.c_str()));
  EXPECT_FALSE(Utils_file_exists_in_directory("model.smv",
                                              (dir_ + "/none").c_str()));

  struct Row { std::string paths; const char *delims; bool found; };
  // The delimiters form a set of characters: with "; " the text " ;" between a and b is two
  // delimiters in a row. Empty pieces, as in "::", do not end the search.
  const Row rows[] = {
      {a + ":" + b, ":", true},
      {a + " ;" + b, "; ", true},
      {a, ":", false},
      {b + ":", ":", true},
      {"::" + b, ":", true},
      {"", ":", false},
      {a + ":" + b, ";", false},  // not split: one directory that is absent
  };
  for (const Row &r : rows)
    EXPECT_EQ(Utils_file_exists_in_paths("model.smv", r.paths.c_str(),
                                         r.delims),
              r.found)
        << r.paths;
}

TEST_F(FilesTest, TemporaryNames)
{
  EnvVar tempdir("TEMPDIR");
  std::string n1 = take(Utils_get_temp_filename_in_dir((dir_ + "/").c_str(),
                                                       "tmXXXXXX"));
  EXPECT_EQ(n1.rfind(dir_ + "/tm", 0), 0u) << n1;
  // The given directory already ends in a slash and no second one is added: one slash and the
  // eight characters of the name make 9.
  EXPECT_EQ(n1.size(), dir_.size() + 9);
  EXPECT_NE(access(n1.c_str(), F_OK), 0);  // the name only, no file

  // With a null directory, TEMPDIR is used if set; the next step unsets it and gets /tmp.
  tempdir.set(dir_);
  std::string n2 = take(Utils_get_temp_filename_in_dir(nullptr, "tmXXXXXX"));
  EXPECT_EQ(n2.rfind(dir_ + "/tm", 0), 0u) << n2;

  tempdir.unset();
  std::string n3 = take(Utils_get_temp_filename_in_dir(nullptr, "tmXXXXXX"));
  EXPECT_EQ(n3.rfind("/tmp/tm", 0), 0u) << n3;

  // an unusable directory falls back on the current one
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  std::string n4 = take(Utils_get_temp_filename_in_dir("/nonexistent_qorvy",
                                                       "tmXXXXXX"));
  EXPECT_EQ(n4.rfind("tm", 0), 0u) << n4;
  // Eight characters are the bare name, so no directory was put in front of it.
  EXPECT_EQ(n4.size(), 8u);

  // a template without its six X cannot be made unique
  EXPECT_EQ(Utils_get_temp_filename_in_dir(dir_.c_str(), "tmXXX"), nullptr);
}

}  // namespace
