// Printing node containers through the environment's expression printer:
// separators and terminators around each printed element.
#include "core/utils/NodeList.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"
#include "core/node/node_containers.h"

// Named, not anonymous: the test classes derive from the fixture, and a
// batched build sees this file as a header.
namespace printing_test {

// An environment with just what printing numbers needs.
class ContainerPrinting : public ::testing::Test {
 protected:
  // Each init call takes the environment, so it is created first. The printer and the node manager
  // are looked up after node_pkg_init has run, since they are read from the environment and not
  // built here.
  void SetUp() override {
    env_ = TamrixEnv_create();
    Stream_init(env_);
    Logger_init(env_);
    init_string(env_);
    Opt_Pkg_init(env_);
    Error_init(env_);
    node_pkg_init(env_);
    printer_ = static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env_, ENV_WFF_PRINTER));
    nodes_ = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_, ENV_NODE_MGR));
  }
  // Exactly the reverse order of SetUp, so a package is shut down while those set up before it are
  // still there, and the environment goes last.
  void TearDown() override {
    node_pkg_quit(env_);
    Error_quit(env_);
    Opt_Pkg_deinit(env_);
    quit_string(env_);
    Logger_quit(env_);
    Stream_quit(env_);
    TamrixEnv_destroy(env_);
  }

  // The integer sits in the left child slot, packed by NODE_FROM_INT; the right child stays null.
  // Callers don't free the result.
  node_ptr num(int i) { return NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(i), nullptr); }

  // What fn writes to a file.
  template <typename Fn>
  static std::string capture(Fn fn) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    fn(f);
    // With open_memstream, buf and len are dependable after a flush or close, so the stream is
    // closed before they are read. The buffer then belongs to the caller, hence the free below.
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
  }

  TamrixEnv_ptr env_ = nullptr;
  MasterPrinter_ptr printer_ = nullptr;
  NodeMgr_ptr nodes_ = nullptr;
};

}  // namespace printing_test

using printing_test::ContainerPrinting;

// The three containers differ in where the separator goes: Olist puts ", " between elements,
// NodeList a space after each one, Slist a newline after each one. So 7 alone gives "7", "7 " and
// "7\n", and an empty container prints nothing.
TEST_F(ContainerPrinting, Separators) {
  ASSERT_NE(printer_, nullptr);
  struct Case {
    std::vector<int> values;
    std::string olist, nodelist, slist;
  } cases[] = {
      {{}, "", "", ""},
      {{7}, "7", "7 ", "7\n"},
      {{1, 2, 3}, "1, 2, 3", "1 2 3 ", "1\n2\n3\n"},
  };
  for (const Case& c : cases) {
    Olist_ptr ol = Olist_create();
    NodeList_ptr nl = NodeList_create();
    Slist_ptr sl = Slist_create();
    for (int v : c.values) {
      Olist_append(ol, num(v));
      NodeList_append(nl, num(v));
    }
    // Slist_push adds at the front, so the values go in backwards: pushing 3, 2, 1 prints as 1, 2,
    // 3.
    for (auto it = c.values.rbegin(); it != c.values.rend(); ++it) Slist_push(sl, num(*it));
    EXPECT_EQ(capture([&](FILE* f) { Olist_print_node(ol, printer_, f); }), c.olist);
    EXPECT_EQ(capture([&](FILE* f) { NodeList_print_nodes(nl, printer_, f); }), c.nodelist);
    EXPECT_EQ(capture([&](FILE* f) { Slist_print(sl, printer_, nullptr, f, nullptr); }), c.slist);
    Olist_destroy(ol);
    NodeList_destroy(nl);
    Slist_destroy(sl);
  }
}

// Here the printer is null and a callback writes each element, getting "#" as its extra argument.
// The callback writes no newline, so those in the expected text come from Slist_print. The
// elements are small integers cast to pointers and must not be dereferenced.
TEST(SlistPrinting, WithAFunction) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  Slist_ptr l = Slist_create();
  Slist_push(l, reinterpret_cast<void*>(2));
  Slist_push(l, reinterpret_cast<void*>(1));
  Slist_print(l, nullptr,
              [](FILE* out, void* e, void* arg) {
                fprintf(out, "%s%ld", static_cast<const char*>(arg), (long)reinterpret_cast<intptr_t>(e));
              },
              f, const_cast<char*>("#"));
  fclose(f);
  EXPECT_EQ(std::string(buf, len), "#1\n#2\n");
  free(buf);
  Slist_destroy(l);
}

