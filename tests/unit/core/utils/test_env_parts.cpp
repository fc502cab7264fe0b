// The parts of the utilities that meet the environment and the node
// manager: the shared interned-string manager and assoc_get_keys.
#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"
#include "core/utils/ustring.h"
#include "core/node/node_containers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

TEST(EnvParts, SharedStringManagerLifecycle)
{
  TamrixEnv_ptr env = TamrixEnv_create();
  EXPECT_FALSE(TamrixEnv_has_value(env, ENV_STRING_MGR));
  init_string(env);
  UStringMgr_ptr mgr = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
  ASSERT_NE(mgr, nullptr);
  // Compares pointers, not text: asking twice for the same string must yield one shared object.
  EXPECT_EQ(UStringMgr_find_string(mgr, "x"), UStringMgr_find_string(mgr, "x"));
  quit_string(env);  // the sanitizer reports what is not released
  EXPECT_FALSE(TamrixEnv_has_value(env, ENV_STRING_MGR));
  quit_string(env);  // nothing left: nothing happens
  TamrixEnv_destroy(env);
}

// Follows cdr to the null end and collects each car. The items are never dereferenced, so small
// integers cast to pointers can serve as keys.
std::vector<node_ptr> list_items(node_ptr l)
{
  std::vector<node_ptr> r;
  for (; l != nullptr; l = cdr(l)) r.push_back(car(l));
  return r;
}

TEST(EnvParts, AssocKeysInReverseIterationOrder)
{
  TamrixEnv_ptr env = TamrixEnv_create();
  NodeMgr_ptr nm = NodeMgr_create(env);
  hash_ptr h = new_assoc_with_size(5);
  // keys 1..4 land in bins 1..4; iteration runs 1, 2, 3, 4
  insert_assoc(h, (void *)1, (void *)10);
  // A key stored with a null value. It is listed when the last argument of assoc_get_keys is false
  // and left out when it is true, giving 4, 3, 2, 1 against 4, 2, 1.
  insert_assoc(h, (void *)3, nullptr);
  insert_assoc(h, (void *)2, (void *)20);
  insert_assoc(h, (void *)4, (void *)40);

  node_ptr all = assoc_get_keys(h, nm, false);
  EXPECT_EQ(list_items(all), (std::vector<node_ptr>{(node_ptr)4, (node_ptr)3,
                                                    (node_ptr)2, (node_ptr)1}));
  node_ptr some = assoc_get_keys(h, nm, true);
  EXPECT_EQ(list_items(some), (std::vector<node_ptr>{(node_ptr)4, (node_ptr)2,
                                                     (node_ptr)1}));
  hash_ptr empty = new_assoc();
  // An empty table gives the null list, so there is nothing to free here.
  EXPECT_EQ(assoc_get_keys(empty, nm, false), nullptr);
  free_assoc(empty);

  // The list cells belong to nm, so both lists are released before it is destroyed.
  free_list(nm, all);
  free_list(nm, some);
  free_assoc(h);
  NodeMgr_destroy(nm);
  TamrixEnv_destroy(env);
}

}  // namespace
