// The solver's root error class.
#include "zolv/utils/exception.h"

namespace zolv {

// Keeps an error's text in a string stream, which a copy refills from the other's composed text.
bool (*alloc_failure_hook)() = nullptr;

Exception::Exception(const std::string& msg)
{
  d_msg << msg;
  dump_msg_and_raise_assertion();
}

Exception::Exception(const Exception& other) : std::exception(other)
{
  d_msg << other.get_msg();
  dump_msg_and_raise_assertion();
}

Exception::~Exception() = default;

const std::string& Exception::get_msg() const
{
  // Rebuilt on each call, so text appended since the last one is included.
  d_cached = d_msg.str();
  return d_cached;
}

const char* Exception::what() const noexcept
{
  try {
    return get_msg().c_str();
  } catch (...) {
    return "";
  }
}

void Exception::dump_msg_and_raise_assertion() {}

}  // namespace zolv
