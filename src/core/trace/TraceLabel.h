// Trace labels: one step of one registered trace, a shared DOT node of two
// NUMBER nodes holding the 0-based trace index and the state index (0-based,
// or negative to count from the end: -2 the last step). Written and read
// 1-based as "trace.state".
#ifndef QORVY_CORE_TRACE_TRACELABEL_H
#define QORVY_CORE_TRACE_TRACELABEL_H

typedef struct node_TAG *node_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef node_ptr TraceLabel;

#define TRACE_LABEL_INVALID ((TraceLabel) nullptr)

TraceLabel TraceLabel_create(NodeMgr_ptr nodemgr, int trace_index, int state_index);
// "N.M" with optional blanks around M (and before the point); null on any
// error.
TraceLabel TraceLabel_create_from_string(NodeMgr_ptr nodemgr, const char *text);
int TraceLabel_get_trace(TraceLabel self);
int TraceLabel_get_state(TraceLabel self);

#endif /* QORVY_CORE_TRACE_TRACELABEL_H */
