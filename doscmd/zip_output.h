#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace doscmd {

// zip's exit statuses (zip(1), DIAGNOSTICS) that doscmd tells apart.
inline constexpr int kZipNoMemory = 4;
inline constexpr int kZipTempWriteFailed = 10;  // writing a temporary file
inline constexpr int kZipNothingToDo = 12;
inline constexpr int kZipWriteFailed = 14;   // writing a file
inline constexpr int kZipCreateFailed = 15;  // creating a file to write
inline constexpr int kZipUnreadable = 18;    // a file could not be opened: the others are in

// Reads what Info-ZIP zip writes (standard output and error together, in
// pieces of any size) while it archives `names`, in that order, without
// their folders: tells each file as zip takes it, which is when zip has
// written "  adding: NAME" (it writes the rest of the line once the file
// is compressed), and keeps the files it could not read and whether zip
// told of a full disk (or a file-size limit reached) as an I/O error: a
// name can hold those words too, so only a zip that failed at writing
// (zipFailedWriting) had a full disk.
class ZipOutput {
 public:
  ZipOutput(std::vector<std::string> names, std::function<void(std::string_view)> onAdding);

  void feed(std::string_view bytes);

  // The names it was given, in their order.
  const std::vector<std::string>& names() const { return names_; }

  // Names (as zip writes them) of the files it could not open or find.
  const std::vector<std::string>& unreadable() const { return unreadable_; }
  bool diskFull() const { return diskFull_; }

  // Whether zip's exit status is one of a failure to write (a temporary
  // file, a file written, a file created).
  static bool zipFailedWriting(int status) {
    return status == kZipTempWriteFailed || status == kZipWriteFailed || status == kZipCreateFailed;
  }

 private:
  void takeLine(std::string_view line);
  bool takeName(bool lineEnded);

  std::vector<std::string> names_;
  std::function<void(std::string_view)> onAdding_;
  std::size_t next_ = 0;  // the name zip takes next, normally
  std::string pending_;   // the part of a line not yet understood
  bool inName_ = false;   // pending_ follows "  adding: "
  bool skipToLineEnd_ = false;
  std::string line_;  // the line so far, for the disk-full check
  std::vector<std::string> unreadable_;
  bool diskFull_ = false;
};

}  // namespace doscmd
