#include <windows.h>

#include <bit>

#include "platform/usable_cores.h"

namespace archset {

int usableCores() {
  // The process's affinity covers its one processor group; a process of
  // several groups (more than 64 processors) may run on all of them.
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<unsigned long long>(process));
  }
  const DWORD all = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return all > 0 ? static_cast<int>(all) : 1;
}

}  // namespace archset
