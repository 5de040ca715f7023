#pragma once

#include <vector>

namespace archset {

// A file the program holds open. close() writes out what is buffered,
// releases the file and removes it from the registry, in that order, and
// only then may it end the run with failRun: so an end sequence that is
// interrupted by a failing close still finds every other file open, and the
// repeated end sequence completes.
class OpenFile {
 public:
  virtual void close() = 0;

 protected:
  ~OpenFile() = default;
};

// Every file that is open, so that every end of the run can close them.
class OpenFiles {
 public:
  void add(OpenFile& file);
  void remove(OpenFile& file);  // a file not registered is ignored
  bool empty() const { return files_.empty(); }

  // Closes every registered file, oldest first. A failing close ends the
  // run from inside this call (see OpenFile); a later call closes the rest.
  void closeAll();

 private:
  std::vector<OpenFile*> files_;
};

}  // namespace archset
