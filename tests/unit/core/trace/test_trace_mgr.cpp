// The trace manager's registry of the layers traces show.
#include <gtest/gtest.h>

#include <string>

#include "core/trace/TraceMgr.h"

namespace {

TEST(TraceMgrTest, RegistersEachLayerOnceInOrder)
{
  TraceMgr_ptr mgr = TraceMgr_create(nullptr);
  EXPECT_FALSE(TraceMgr_is_layer_registered(mgr, "model"));
  TraceMgr_register_layer(mgr, "model");
  TraceMgr_register_layer(mgr, "determ");
  TraceMgr_register_layer(mgr, "model");
  ASSERT_EQ(TraceMgr_get_layers_num(mgr), 2);
  EXPECT_EQ(std::string(TraceMgr_get_layer_name(mgr, 0)), "model");
  EXPECT_EQ(std::string(TraceMgr_get_layer_name(mgr, 1)), "determ");
  EXPECT_TRUE(TraceMgr_is_layer_registered(mgr, "determ"));
  TraceMgr_destroy(mgr);
}

}  // namespace
