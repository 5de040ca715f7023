#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archivers/archiver_host.h"
#include "zip/memory_file_for_test.h"

namespace archivers {

using zip::MemoryInput;
using zip::MemoryOutput;

// Folders of files in memory, with the faults a host can give: a disk
// that is full after so many bytes, files that cannot be read, a break
// after so many questions of whether to stop. Folder paths are strings as
// the command line names them ("" is the current folder).
class MemoryFiles final : public ArchiverFiles {
 public:
  struct File {
    std::string bytes;
    DosStamp stamp;
    bool flushed = false;  // put on the disk when it was finished
  };
  struct Folder {
    std::map<std::string, File> files;
    std::vector<std::string> subfolders;
    std::vector<std::string> links;  // symbolic links, never followed
  };

  std::map<std::string, Folder> folders{{"", {}}};
  std::size_t room = std::string::npos;  // bytes that fit, over all writes
  std::vector<std::string> unreadable;   // paths whose reads fail
  std::vector<std::string> locked;       // paths another program holds
  int stopAfter = -1;                    // break at that question
  bool outOfDescriptors = false;         // no file can be opened
  std::vector<std::string> vanished;     // paths listed, gone when opened
  int temporaries = 0;

  void put(const std::string& folder, const std::string& name, std::string bytes,
           DosStamp stamp = {}) {
    // Makes the folder if it is new and replaces a file of the same name. The folder is not
    // entered in the subfolders of another.
    folders[folder].files[name] = File{std::move(bytes), stamp};
  }
  // The pointer leads into the map and holds until that file is erased.
  File* find(const std::string& path) {
    auto [folder, name] = splitPath(path);
    auto f = folders.find(folder);
    if (f == folders.end()) return nullptr;
    auto file = f->second.files.find(name);
    return file == f->second.files.end() ? nullptr : &file->second;
  }
  // name -> bytes of one folder.
  std::map<std::string, std::string> contents(const std::string& folder) {
    std::map<std::string, std::string> result;
    for (auto& [name, file] : folders[folder].files)
      result[name] = file.bytes;
    return result;
  }

  std::optional<std::vector<FolderEntry>> list(const std::string& folder) override {
    auto f = folders.find(folder);
    if (f == folders.end()) return std::nullopt;
    std::vector<FolderEntry> entries;
    for (auto& [name, file] : f->second.files) {
      FolderEntry entry{name, EntryKind::file, file.bytes.size(), {}};
      entry.details.dos = file.stamp;
      entries.push_back(std::move(entry));
    }
    for (const std::string& name : f->second.subfolders)
      entries.push_back(FolderEntry{name, EntryKind::folder, 0, {}});
    for (const std::string& name : f->second.links)
      entries.push_back(FolderEntry{name, EntryKind::link, 0, {}});
    // The host's order is none in particular.
    std::reverse(entries.begin(), entries.end());
    return entries;
  }
  bool isFolder(const std::string& path) override { return folders.count(path) > 0; }
  // Pairs of paths that name one file, as another spelling or a link can.
  std::vector<std::pair<std::string, std::string>> aliases;
  bool sameFile(const std::string& a, const std::string& b) override {
    for (const auto& [x, y] : aliases) {
      if ((x == a && y == b) || (x == b && y == a)) return true;
    }
    return a == b;
  }

  class Reader final : public InputFile {
   public:
    Reader(MemoryFiles& host, std::string path) : host_(host), path_(std::move(path)) {}
    std::uint64_t size() const override { return host_.find(path_)->bytes.size(); }
    std::optional<std::size_t> readAt(std::uint64_t offset, char* into,
                                      std::size_t count) override {
      // Only the read fails; opening the file and asking its size still work, so a test reaches
      // the failure in the middle of a run.
      if (std::count(host_.unreadable.begin(), host_.unreadable.end(), path_)) return std::nullopt;
      return MemoryInput(host_.find(path_)->bytes).readAt(offset, into, count);
    }

   private:
    MemoryFiles& host_;
    std::string path_;
  };
  std::unique_ptr<InputFile> openInput(const std::string& path, HostError& error) override {
    if (std::count(locked.begin(), locked.end(), path)) {
      error = HostError::sharingViolation;
      return nullptr;
    }
    if (!find(path) || std::count(vanished.begin(), vanished.end(), path)) {
      error = HostError::notFound;
      return nullptr;
    }
    if (outOfDescriptors) {
      error = HostError::tooManyFiles;
      return nullptr;
    }
    return std::make_unique<Reader>(*this, path);
  }

  class Writer final : public OutputFile {
   public:
    Writer(MemoryFiles& host, std::string path) : host_(host), path_(std::move(path)) {}
    HostError write(std::string_view bytes) override {
      if (bytes.size() > host_.room) return HostError::diskFull;
      // npos stands for no limit and must not be counted down.
      host_.room -= host_.room == std::string::npos ? 0 : bytes.size();
      host_.find(path_)->bytes += bytes;
      return HostError::none;
    }
    HostError writeAt(std::uint64_t offset, std::string_view bytes) override {
      host_.find(path_)->bytes.replace(offset, bytes.size(), bytes);
      return HostError::none;
    }
    HostError finish(std::optional<DosStamp> stamp, bool flush) override {
      File* file = host_.find(path_);
      // Without a stamp the file keeps the default one createTemporary gave it.
      if (stamp) file->stamp = *stamp;
      file->flushed = flush;
      return HostError::none;
    }

   private:
    MemoryFiles& host_;
    std::string path_;
  };
  std::unique_ptr<OutputFile> createTemporary(const std::string& folder, std::string& path,
                                              HostError& error) override {
    if (!isFolder(folder)) {
      error = HostError::pathNotFound;
      return nullptr;
    }
    std::string name = "PK" + std::to_string(++temporaries) + ".$$$";
    put(folder, name, "");
    path = joinPath(folder, name);
    return std::make_unique<Writer>(*this, path);
  }
  std::vector<std::string> unmovable;  // paths no file can be moved to
  HostError move(const std::string& from, const std::string& to, bool replace) override {
    if (std::count(unmovable.begin(), unmovable.end(), to)) return HostError::accessDenied;
    if (find(to) && !replace) return HostError::accessDenied;
    File file = *find(from);
    remove(from);
    auto [folder, name] = splitPath(to);
    folders[folder].files[name] = std::move(file);
    return HostError::none;
  }
  void remove(const std::string& path) override {
    auto [folder, name] = splitPath(path);
    folders[folder].files.erase(name);
  }
  bool interrupted() override {
    if (stopAfter == 0) stopped = true;
    if (stopAfter > 0) --stopAfter;
    return stopped;
  }
  int workers() override { return threads; }
  bool stopped = false;
  int threads = 1;  // what workers() gives
};

// A console that records what is written and answers from a script.
class ScriptedConsole final : public ArchiverConsole {
 public:
  std::string written;
  std::vector<std::string> answers;
  void write(std::string_view bytes) override { written += bytes; }
  std::optional<std::string> readLine() override {
    // A script that has run out acts as the end of the input, so a question the test did not
    // foresee cannot hang it.
    if (answers.empty()) return std::nullopt;
    std::string line = answers.front();
    answers.erase(answers.begin());
    return line;
  }
};

}  // namespace archivers
