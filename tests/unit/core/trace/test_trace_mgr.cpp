// The trace manager: numbering, labels, the visibility filter, executor,
// layer and plugin registries, and the option triggers.
#include <string>

#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trace/TraceLabel.h"
#include "core/trace/exec/BaseTraceExecutor.h"
#include "core/trace/trace.h"
#include "trace_fixture.h"

namespace qorvy_test {
namespace {

// Drives the trace manager through its public calls and compares what it stores, prints and
// refuses. Registered traces get a zero-based index, while their ids and the labels a user types
// count from one, so several tests check the conversion between the two. The option tests set a
// value through the options handler and then ask the manager, which shows that the new setting has
// reached it or that a refused one has left the old setting in force. Checks on the error stream
// look at text printed by the call under test.
class TraceMgrTest : public TraceEnv {
 protected:
  // A registered trace of the given number of steps over x.
  int registered(node_ptr x, int steps)
  {
    // The new trace already has one step, so the loop adds only steps - 1 more.
    Trace_ptr t = make({x});
    for (int k = 1; k < steps; ++k) Trace_append_step(t);
    // The fixture lets go of the trace before the manager receives it, so registered traces are
    // not kept in both places.
    disown(t);
    return TraceMgr_register_trace(mgr(), t);
  }
};

TEST_F(TraceMgrTest, TracesAreNumberedFromOne)
{
  node_ptr x = boolean("x");
  EXPECT_EQ(TraceMgr_get_size(mgr()), 0);
  EXPECT_EQ(registered(x, 1), 0);
  EXPECT_EQ(registered(x, 3), 1);
  EXPECT_EQ(TraceMgr_get_size(mgr()), 2);
  EXPECT_EQ(Trace_get_id(TraceMgr_get_trace_at_index(mgr(), 0)), 1);
  EXPECT_EQ(Trace_get_id(TraceMgr_get_trace_at_index(mgr(), 1)), 2);
  // Registering a trace does not make it current; -1 stands for no current trace.
  EXPECT_EQ(TraceMgr_get_current_trace_number(mgr()), -1);
  // Two traces occupy indices 0 and 1, so index 2 ends the process with code 4. The death test
  // runs the call in a child process, and this one carries on.
  EXPECT_EXIT(TraceMgr_get_trace_at_index(mgr(), 2), ::testing::ExitedWithCode(4), "");
}

TEST_F(TraceMgrTest, LabelsParseAndValidate)
{
  node_ptr x = boolean("x");
  registered(x, 2);
  registered(x, 3);
  // Both numbers are stored minus one, negative ones too: "2.-1" gives trace 1, state -2. A
  // negative state counts back from the end, so in the three-step trace 2 the text -1 means index
  // 3 - 1 = 2, -3 means index 0, and -4 falls before the start. Text 0 becomes -1, which is kept
  // apart from the last step and is never valid. Blanks around the numbers are accepted, a tab is
  // not.
  const struct {
    const char *text;
    bool parses;
    int trace, state;
    bool valid;
    int abs;
  } rows[] = {
      {"1.1", true, 0, 0, true, 0},
      {"2.-1", true, 1, -2, true, 2},
      {"2.-3", true, 1, -4, true, 0},
      {"2.-4", true, 1, -5, false, 0},
      {"2.3", true, 1, 2, true, 2},
      {"2.4", true, 1, 3, false, 0},
      {"1. 2 ", true, 0, 1, true, 1},
      {"1 .2", true, 0, 1, true, 1},
      {"1.0", true, 0, -1, false, 0},
      {"0.1", true, -1, 0, false, 0},
      {"3.1", true, 2, 0, false, 0},
      {"1\t.2", false, 0, 0, false, 0},
      {"1.2x", false, 0, 0, false, 0},
      {"1:2", false, 0, 0, false, 0},
      {".2", false, 0, 0, false, 0},
      {"1.", false, 0, 0, false, 0},
      {"-1.1", false, 0, 0, false, 0},
      {"99999999999.1", false, 0, 0, false, 0},
      {"1.99999999999", false, 0, 0, false, 0},
  };
  for (const auto &r : rows) {
    TraceLabel l = TraceLabel_create_from_string(nodes, r.text);
    ASSERT_EQ(l != TRACE_LABEL_INVALID, r.parses) << r.text;
    // An unparsed label has no trace or state to read, and an invalid one further down has no
    // index or iterator.
    if (!r.parses) continue;
    EXPECT_EQ(TraceLabel_get_trace(l), r.trace) << r.text;
    EXPECT_EQ(TraceLabel_get_state(l), r.state) << r.text;
    EXPECT_EQ(TraceMgr_is_label_valid(mgr(), l), r.valid) << r.text;
    if (!r.valid) continue;
    EXPECT_EQ(TraceMgr_get_abs_index_from_label(mgr(), l), r.abs) << r.text;
    Trace_ptr t = TraceMgr_get_trace_at_index(mgr(), r.trace);
    // The absolute index starts at 0 but Trace_ith_iter counts from 1, hence the added one.
    EXPECT_EQ(TraceMgr_get_iterator_from_label(mgr(), l), Trace_ith_iter(t, static_cast<unsigned>(r.abs + 1)))
        << r.text;
  }
  // The constructor takes the zero-based numbers directly, and the same pair must give the same
  // label as the parsed text.
  EXPECT_EQ(TraceLabel_create(nodes, 1, 2), TraceLabel_create_from_string(nodes, "2.3"));
}

TEST_F(TraceMgrTest, VisibilityFollowsTheOptions)
{
  node_ptr plain = var("plain");
  node_ptr hidden = var("__hidden");
  node_ptr inner = node(DOT, var("m"), atom("__x"));
  node_ptr outer = node(DOT, var("__m"), atom("x"));
  node_ptr element = node(ARRAY, var("__arr"), num(1));
  // By default a leading "__" hides a symbol, judged on the last name of a dotted path: m.__x is
  // hidden but __m.x is shown. An array element follows the name of its array.
  const struct {
    node_ptr symbol;
    bool visible;
  } defaults[] = {{plain, true}, {hidden, false}, {inner, false}, {outer, true}, {element, false}};
  for (const auto &r : defaults) EXPECT_EQ(TraceMgr_is_visible_symbol(mgr(), r.symbol), r.visible) << text(r.symbol);

  // A new prefix replaces the old one, so "__hidden" becomes visible as "plain" disappears. The
  // empty prefix hides nothing.
  ASSERT_TRUE(set_traces_hiding_prefix(opts(), "pl"));
  EXPECT_FALSE(TraceMgr_is_visible_symbol(mgr(), plain));
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr(), hidden));
  ASSERT_TRUE(set_traces_hiding_prefix(opts(), ""));
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr(), plain));

  // The option accepts what the manager compiles (extended syntax).
  ASSERT_TRUE(set_traces_regexp(opts(), "^(pl|__h)"));
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr(), plain));
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr(), hidden));
  EXPECT_FALSE(TraceMgr_is_visible_symbol(mgr(), outer));
  EXPECT_TRUE(set_traces_regexp(opts(), "a+"));
  // A pattern that does not compile is refused and "a+" stays in force, so "plain" is still
  // visible through its letter a.
  EXPECT_FALSE(set_traces_regexp(opts(), "a{1"));
  EXPECT_NE(err().find("Error: could not parse 'a{1'"), std::string::npos);
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr(), plain));

  NodeList_ptr all = symbols({plain, hidden, outer});
  // Of the three symbols just "plain" contains an a, so one is left. The filtered list is a new
  // one that the caller destroys.
  NodeList_ptr shown = TracePkg_get_filtered_symbols(mgr(), all);
  EXPECT_EQ(NodeList_get_length(shown), 1u);
  NodeList_destroy(shown);
}

TEST_F(TraceMgrTest, ExecutorsAreKeptByNameInNameOrder)
{
  EXPECT_EQ(TraceMgr_get_default_complete_trace_executor(mgr()), nullptr);
  // "sat" comes twice: the second registration replaces the first, leaving three names. They are
  // given out of order to show that ids are returned sorted.
  const char *names[] = {"smt", "sat", "bdd", "sat"};
  CompleteTraceExecutor_ptr last_sat = nullptr;
  for (const char *n : names) {
    CompleteTraceExecutor_ptr e = CompleteTraceExecutor_create(env);
    if (std::string(n) == "sat") last_sat = e;
    // The description is a temporary string that dies with this statement, so the manager must
    // keep its own copy for the later lookup to work.
    TraceMgr_register_complete_trace_executor(mgr(), n, (std::string(n) + " desc").c_str(), e);
  }
  array_t *ids = TraceMgr_get_complete_trace_executor_ids(mgr());
  ASSERT_EQ(array_size(ids), 3);
  EXPECT_STREQ(array_fetch(const char *, ids, 0), "bdd");
  EXPECT_STREQ(array_fetch(const char *, ids, 1), "sat");
  EXPECT_STREQ(array_fetch(const char *, ids, 2), "smt");
  array_free(ids);
  EXPECT_EQ(TraceMgr_get_complete_trace_executor(mgr(), "sat"), last_sat);
  // The default is the first executor by name, "bdd", not the first registered, "smt".
  EXPECT_EQ(TraceMgr_get_default_complete_trace_executor(mgr()), TraceMgr_get_complete_trace_executor(mgr(), "bdd"));
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(mgr(), "smt"), "smt desc");
  EXPECT_EQ(TraceMgr_get_complete_trace_executor(mgr(), "nope"), nullptr);
  EXPECT_EQ(TraceMgr_get_default_partial_trace_executor(mgr()), nullptr);
  array_t *none = TraceMgr_get_partial_trace_executor_ids(mgr());
  EXPECT_EQ(array_size(none), 0);
  array_free(none);
}

TEST_F(TraceMgrTest, LayersReuseFreedSlots)
{
  TraceMgr_register_layer(mgr(), "model");
  TraceMgr_register_layer(mgr(), "determ");
  // A second registration of the same name adds no slot and is not counted: one unregister call is
  // enough to remove it.
  TraceMgr_register_layer(mgr(), "model");
  // This is the manager's own array, not a snapshot. Later changes show through the same pointer,
  // and it is not freed here.
  array_t *layers = TraceMgr_get_registered_layers(mgr());
  ASSERT_EQ(array_size(layers), 2);
  TraceMgr_unregister_layer(mgr(), "model");
  // Removal leaves a null hole instead of shifting the rest, so readers of the array must skip
  // nulls. The next new layer takes the hole and the size stays 2.
  EXPECT_EQ(array_fetch(char *, layers, 0), nullptr);
  EXPECT_FALSE(TraceMgr_is_layer_registered(mgr(), "model"));
  TraceMgr_register_layer(mgr(), "other");
  EXPECT_STREQ(array_fetch(char *, layers, 0), "other");
  EXPECT_EQ(array_size(layers), 2);
  EXPECT_NE(error_of([&] { TraceMgr_unregister_layer(mgr(), "model"); })
                .find("TraceMgr_unregister_layer: given layer had not been registered"),
            std::string::npos);
}

TEST_F(TraceMgrTest, BuiltInPluginsAndTheDefaultPluginOption)
{
  EXPECT_EQ(TraceMgr_get_plugin_size(mgr()), 7);
  EXPECT_EQ(TraceMgr_get_internal_plugin_size(mgr()), 7);
  EXPECT_EQ(NODE_TO_INT(static_cast<node_ptr>(TamrixEnv_get_value(env, "env_trace_xml_dumper"))), 5);
  // Plugin -1 lists them all, with [D] marking the default.
  EXPECT_EQ(TraceMgr_show_plugins(mgr(), false, -1), 0);
  EXPECT_EQ(out(),
            "[D]  0\t BASIC TRACE EXPLAINER - shows changes only\n"
            "     1\t BASIC TRACE EXPLAINER - shows all variables\n"
            "     2\t TRACE TABLE PLUGIN - symbols on column\n"
            "     3\t TRACE TABLE PLUGIN - symbols on row\n"
            "     4\t TRACE XML DUMP PLUGIN - an xml document\n"
            "     5\t TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion\n"
            "     6\t TRACE XML EMBEDDED DUMP PLUGIN - an xml element\n");
  EXPECT_EQ(TraceMgr_show_plugins(mgr(), false, 9), 1);
  EXPECT_NE(err().find("Error: Plugin 9 is not yet registered\n"), std::string::npos);

  const size_t before = err().size();
  // Indices run from 0 to 6, so 7 is the first one refused, and the default stays at 0. Negative
  // values are refused with a different message.
  EXPECT_FALSE(OptsHandler_set_option_value(opts(), "default_trace_plugin", "7"));
  EXPECT_EQ(err().substr(before), "Error: Plugin 7 is not currently available\n");
  EXPECT_EQ(get_default_trace_plugin(opts()), 0);
  EXPECT_FALSE(OptsHandler_set_option_value(opts(), "default_trace_plugin", "-2"));
  EXPECT_NE(err().find("Error: Not a proper plugin to show a trace \n"), std::string::npos);
  EXPECT_TRUE(OptsHandler_set_option_value(opts(), "default_trace_plugin", "3"));
  EXPECT_EQ(TraceMgr_get_default_plugin(mgr()), 3);
  EXPECT_EQ(TracePkg_get_default_trace_plugin(mgr()), 3);
  EXPECT_EQ(TraceMgr_execute_plugin(mgr(), nullptr, 8, -1), 1);
  EXPECT_NE(err().find("Warning: Requested plugin 8 is not available.\n"), std::string::npos);
}

TEST_F(TraceMgrTest, InitialisingTwiceLeavesOneManager)
{
  node_ptr x = boolean("x");
  registered(x, 1);
  TracePkg_init(env);
  // A second init starts from an empty manager: the trace registered above is gone, and the
  // plugins number 7, not 14.
  EXPECT_EQ(TraceMgr_get_size(mgr()), 0);
  EXPECT_EQ(TraceMgr_get_plugin_size(mgr()), 7);
  EXPECT_NE(TraceMgr_get_evaluator(mgr()), nullptr);
}

}  // namespace
}  // namespace qorvy_test
