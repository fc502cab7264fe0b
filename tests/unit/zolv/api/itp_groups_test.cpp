// Interpolation groups through the C interface: groups, the current group,
// interpolants of a linear-arithmetic refutation checked by a fresh
// environment (A implies I, I and B unsatisfiable), and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "zolv/api/zolvane.h"

namespace {

zolv_env make_env(bool interpolation)
{
  zolv_config cfg = zolv_create_config();
  if (interpolation) {
    EXPECT_EQ(zolv_set_option(cfg, "interpolation", "true"), 0);
  }
  zolv_env e = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  return e;
}

zolv_term int_constant(zolv_env e, const char* name)
{
  return zolv_make_constant(e, zolv_declare_function(e, name, zolv_get_integer_type(e)));
}

TEST(ApiItpGroups, InterpolantSeparatesTheGroups)
{
  zolv_env e = make_env(true);
  ASSERT_NE(e.repr, nullptr);
  zolv_term x = int_constant(e, "x");
  zolv_term y = int_constant(e, "y");
  zolv_term z = int_constant(e, "z");
  // A: x <= 0 and y <= x; B: 1 <= y + z and z <= 0. Shared: y.
  const int ga = zolv_create_itp_group(e);
  const int gb = zolv_create_itp_group(e);
  ASSERT_GE(ga, 0);
  ASSERT_GE(gb, 0);
  ASSERT_NE(ga, gb);
  zolv_term zero = zolv_make_number(e, "0"), one = zolv_make_number(e, "1");
  ASSERT_EQ(zolv_set_itp_group(e, ga), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_leq(e, x, zero)), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_leq(e, y, x)), 0);
  ASSERT_EQ(zolv_set_itp_group(e, gb), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_leq(e, one, zolv_make_plus(e, y, z))), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_leq(e, z, zero)), 0);
  ASSERT_EQ(zolv_solve(e), ZOLV_UNSAT);
  zolv_term itp = zolv_get_interpolant(e, &ga, 1);
  ASSERT_NE(itp.repr, nullptr) << zolv_last_error_message(e);

  // Checked in a sibling without interpolation over the same terms.
  zolv_config cfg = zolv_create_config();
  zolv_env c = zolv_create_shared_env(cfg, e);
  zolv_destroy_config(cfg);
  ASSERT_NE(c.repr, nullptr);
  // A and not I is unsatisfiable.
  ASSERT_EQ(zolv_push_backtrack_point(c), 0);
  zolv_assert_formula(c, zolv_make_leq(c, x, zero));
  zolv_assert_formula(c, zolv_make_leq(c, y, x));
  zolv_assert_formula(c, zolv_make_not(c, itp));
  EXPECT_EQ(zolv_solve(c), ZOLV_UNSAT);
  ASSERT_EQ(zolv_pop_backtrack_point(c), 0);
  // I and B is unsatisfiable; I alone is not (it says something of y).
  zolv_assert_formula(c, itp);
  EXPECT_EQ(zolv_solve(c), ZOLV_SAT);
  zolv_assert_formula(c, zolv_make_leq(c, one, zolv_make_plus(c, y, z)));
  zolv_assert_formula(c, zolv_make_leq(c, z, zero));
  EXPECT_EQ(zolv_solve(c), ZOLV_UNSAT);
  zolv_destroy_env(c);
  zolv_destroy_env(e);
}

TEST(ApiItpGroups, Refusals)
{
  zolv_env off = make_env(false);
  EXPECT_EQ(zolv_create_itp_group(off), -1);
  EXPECT_EQ(std::string(zolv_last_error_message(off)), "Interpolation not enabled in this environment");
  zolv_destroy_env(off);

  zolv_env e = make_env(true);
  EXPECT_EQ(zolv_set_itp_group(e, 7), -1);
  EXPECT_EQ(std::string(zolv_last_error_message(e)), "Invalid interpolation group");
  const int g = zolv_create_itp_group(e);
  ASSERT_EQ(zolv_set_itp_group(e, g), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_true(e)), 0);
  ASSERT_EQ(zolv_solve(e), ZOLV_SAT);
  EXPECT_EQ(zolv_get_interpolant(e, &g, 1).repr, nullptr);
  EXPECT_EQ(std::string(zolv_last_error_message(e)), "the environment status is not UNSAT");
  EXPECT_EQ(zolv_get_interpolant(e, nullptr, 2).repr, nullptr);
  zolv_destroy_env(e);
  EXPECT_EQ(zolv_create_itp_group(zolv_env{nullptr}), -1);
}

// Ids among the groups of A that were never made are refused, whatever
// their size (the classifier's tables were cut to nothing by -1 and grown
// without bound by large ids), and the environment's next interpolant is
// the one it gave before.
TEST(ApiItpGroups, UnknownGroupsOfARefused)
{
  zolv_env e = make_env(true);
  ASSERT_NE(e.repr, nullptr);
  zolv_term x = int_constant(e, "x");
  zolv_term y = int_constant(e, "y");
  zolv_term z = int_constant(e, "z");
  const int ga = zolv_create_itp_group(e);
  const int gb = zolv_create_itp_group(e);
  zolv_term zero = zolv_make_number(e, "0"), one = zolv_make_number(e, "1");
  ASSERT_EQ(zolv_set_itp_group(e, ga), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_leq(e, y, zolv_make_plus(e, x, zero))), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_leq(e, x, zero)), 0);
  ASSERT_EQ(zolv_set_itp_group(e, gb), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_leq(e, one, zolv_make_plus(e, y, z))), 0);
  ASSERT_EQ(zolv_assert_formula(e, zolv_make_leq(e, z, zero)), 0);
  ASSERT_EQ(zolv_solve(e), ZOLV_UNSAT);
  const zolv_term itp = zolv_get_interpolant(e, &ga, 1);
  ASSERT_NE(itp.repr, nullptr) << zolv_last_error_message(e);
  for (int bad : {-1, -2, gb + 1, 1 << 30, 2147483647}) {
    SCOPED_TRACE(bad);
    const int groups[2] = {ga, bad};
    EXPECT_EQ(zolv_get_interpolant(e, groups, 2).repr, nullptr);
    EXPECT_EQ(std::string(zolv_last_error_message(e)), "Invalid interpolation group");
    EXPECT_EQ(zolv_get_interpolant(e, &ga, 1).repr, itp.repr) << zolv_last_error_message(e);
  }
  zolv_destroy_env(e);
}

}  // namespace
