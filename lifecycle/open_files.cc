#include "lifecycle/open_files.h"

#include <algorithm>

namespace archset {

void OpenFiles::add(OpenFile& file) {
  if (std::find(files_.begin(), files_.end(), &file) == files_.end()) files_.push_back(&file);
}

void OpenFiles::remove(OpenFile& file) {
  std::erase(files_, &file);
}

void OpenFiles::closeAll() {
  while (!files_.empty()) {
    OpenFile* first = files_.front();
    first->close();
    remove(*first);  // in case close() did not unregister itself
  }
}

}  // namespace archset
