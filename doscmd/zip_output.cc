#include "doscmd/zip_output.h"

#include <algorithm>

namespace doscmd {
namespace {

constexpr std::string_view kAdding = "  adding: ";
constexpr std::string_view kUpdating = "updating: ";
constexpr std::string_view kCannotOpen = "could not open for reading: ";
constexpr std::string_view kNotMatched = "name not matched: ";
constexpr std::string_view kIoError = "zip I/O error: ";
constexpr std::string_view kNoSpace = "No space left on device";
constexpr std::string_view kQuotaFull = "Disk quota exceeded";
constexpr std::string_view kTooLarge = "File too large";

std::string_view baseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

ZipOutput::ZipOutput(std::vector<std::string> names, std::function<void(std::string_view)> onAdding)
    : names_(std::move(names)), onAdding_(std::move(onAdding)) {}

void ZipOutput::feed(std::string_view bytes) {
  // zip tells of a full disk as an I/O error, wherever a line stands: the
  // rest of an "adding" line included.
  for (std::string_view rest = bytes; !rest.empty();) {
    std::size_t end = rest.find('\n');
    line_.append(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    if (std::size_t at = line_.rfind(kIoError); at != std::string::npos) {
      std::string_view error = std::string_view(line_).substr(at + kIoError.size());
      for (std::string_view full : {kNoSpace, kQuotaFull, kTooLarge}) {
        if (error.starts_with(full)) diskFull_ = true;
      }
    }
    line_.clear();
    rest.remove_prefix(end + 1);
  }
  while (!bytes.empty()) {
    if (skipToLineEnd_) {
      std::size_t end = bytes.find('\n');
      if (end == std::string_view::npos) return;
      skipToLineEnd_ = false;
      bytes.remove_prefix(end + 1);
      continue;
    }
    std::size_t end = bytes.find('\n');
    pending_.append(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    bool lineEnded = end != std::string_view::npos;
    if (!inName_ && (pending_.starts_with(kAdding) || pending_.starts_with(kUpdating))) {
      pending_.erase(0, pending_.starts_with(kAdding) ? kAdding.size() : kUpdating.size());
      inName_ = true;
    }
    if (inName_) {
      if (takeName(lineEnded)) {
        inName_ = false;
        skipToLineEnd_ = !lineEnded;
        pending_.clear();
      }
      continue;
    }
    if (lineEnded) {
      takeLine(pending_);
      pending_.clear();
    }
  }
}

// pending_ holds what follows the marker. The name expected next is taken
// as soon as all of it is there; anything else once its line has ended.
bool ZipOutput::takeName(bool lineEnded) {
  if (next_ < names_.size()) {
    const std::string& expected = names_[next_];
    std::string_view rest =
        std::string_view(pending_).substr(std::min(expected.size(), pending_.size()));
    // zip's own message may follow the name on its line, when zip fails
    // on that file.
    const bool messageFollows =
        lineEnded && (rest.starts_with("zip I/O error") || rest.starts_with("zip error") ||
                      rest.starts_with("zip warning"));
    if (pending_.starts_with(expected) &&
        (rest.empty() || rest.starts_with(" (") || messageFollows)) {
      ++next_;
      onAdding_(expected);
      return true;
    }
  }
  if (!lineEnded) return false;
  // Another name than expected (one before it was not found): the line
  // is "NAME (method N%)", as zip shows it.
  std::string_view name = pending_;
  if (std::size_t method = name.rfind(" ("); method != std::string_view::npos) {
    name = name.substr(0, method);
  }
  for (std::size_t i = next_; i < names_.size(); ++i) {
    if (names_[i] == name) {
      next_ = i + 1;
      break;
    }
  }
  onAdding_(name);
  return true;
}

void ZipOutput::takeLine(std::string_view line) {
  if (std::size_t at = line.find(kCannotOpen); at != std::string_view::npos) {
    unreadable_.emplace_back(line.substr(at + kCannotOpen.size()));
  } else if (std::size_t at = line.find(kNotMatched); at != std::string_view::npos) {
    unreadable_.emplace_back(baseName(line.substr(at + kNotMatched.size())));
  }
}

}  // namespace doscmd
