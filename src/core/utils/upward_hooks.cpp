// The readers the packages above register for the bottom of the core.
#include "core/utils/upward_hooks.h"

static UtilsNodeReaders node_readers = {nullptr, nullptr};
static UtilsOptReaders opt_readers = {nullptr, nullptr, nullptr};

void Utils_set_node_readers(const UtilsNodeReaders *readers)
{
  node_readers = readers != nullptr ? *readers : UtilsNodeReaders{nullptr, nullptr};
}

void Utils_set_opt_readers(const UtilsOptReaders *readers)
{
  opt_readers = readers != nullptr ? *readers : UtilsOptReaders{nullptr, nullptr, nullptr};
}

static const char *(*tool_name_hook)(void) = nullptr;

void Utils_set_tool_name_hook(const char *(*hook)(void)) { tool_name_hook = hook; }

const char *Utils_tool_name(void) { return tool_name_hook != nullptr ? tool_name_hook() : nullptr; }

char *Utils_sprint_node(MasterPrinter_ptr printer, node_ptr node)
{
  return node_readers.sprint != nullptr ? node_readers.sprint(printer, node) : nullptr;
}

int Utils_node_lineno(node_ptr node)
{
  return node_readers.lineno != nullptr ? node_readers.lineno(node) : 0;
}

int Utils_opt_verbose_level(OptsHandler_ptr opts)
{
  if (opts == nullptr || opt_readers.verbose_level == nullptr) return 0;
  return opt_readers.verbose_level(opts);
}

const char *Utils_opt_pgm_name(OptsHandler_ptr opts)
{
  if (opts == nullptr || opt_readers.pgm_name == nullptr) return nullptr;
  return opt_readers.pgm_name(opts);
}

const char *Utils_opt_input_file(OptsHandler_ptr opts)
{
  if (opts == nullptr || opt_readers.input_file == nullptr) return nullptr;
  return opt_readers.input_file(opts);
}
