// The terminate handler the programs start with: one line on standard
// error, then abort. It stands in for the C++ run-time's verbose handler,
// whose demangler would be the largest piece of a program that links the
// run-time in; a program that names its own handler keeps that one.
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace {

[[noreturn]] void terseTerminate() noexcept {
  static constexpr char kLine[] = "terminate called\n";
  ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  static_cast<void>(written);
  std::abort();
}

}  // namespace

// The run-time's own definition of the handler in force at start is left
// out of the link when the program defines it.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = terseTerminate;
}  // namespace __cxxabiv1
