#pragma once

// Test-only: an in-memory host (file system, program starter, console) for
// the interpreter's unit tests and its fuzz target.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/console_io.h"
#include "doscmd/dos_host_fs.h"
#include "doscmd/drive_map.h"
#include "doscmd/interpreter.h"
#include "doscmd/session.h"
#include "zip/memory_file_for_test.h"
#include "zip/zip_writer.h"

namespace doscmd::testing {

struct FakeNode {
  archset::HostKind kind = archset::HostKind::file;
  std::string content;
  bool executable = false;
  int id = 0;             // the same file under two names shares an id (a hard link)
  std::uint32_t uid = 0;  // the owner and group
  std::uint32_t gid = 0;
  bool link = false;                   // an `other` that is a symbolic link
  std::int64_t modified = 0;           // the time of last change, seconds since the epoch
  std::optional<zip::DosStamp> stamp;  // the date a finished new file was given
  bool flushed = false;                // put on the disk when it was finished
  std::optional<std::uint32_t> mode;   // the permission bits setModeAndTime gave it
};

// A ZIP archive of these files (name, content), as PKZIP writes it.
inline std::string zipArchiveOf(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string archive;
  zip::MemoryOutput out(archive);
  zip::ZipWriter writer(out, [] { return false; });
  for (const auto& [name, content] : files) {
    zip::MemoryInput in(content);
    writer.addFile(name, zip::DosStamp{}, in);
  }
  writer.finish();
  return archive;
}

inline FakeNode folderNode() {
  FakeNode node;
  node.kind = archset::HostKind::folder;
  return node;
}

inline FakeNode otherNode() {
  FakeNode node;
  node.kind = archset::HostKind::other;
  return node;
}

// A tree of absolute paths. Entries are `file`, `folder` or `other` (a
// symbolic link, a device); nothing follows an `other`. Every path handed
// to an operation is shown to `onPath` first.
class FakeHostFs final : public archset::DosHostFs {
 public:
  FakeHostFs() { nodes_["/"] = folderNode(); }

  int listings = 0;  // how often a folder was listed

  void addFolder(const std::string& path) {
    ensureParents(path);
    nodes_[path] = folderNode();
  }
  void addFile(const std::string& path, std::string content = "", bool executable = false) {
    ensureParents(path);
    nodes_[path] = fileNode(std::move(content), executable);
  }
  void addOther(const std::string& path) {
    ensureParents(path);
    nodes_[path] = otherNode();
  }
  void addLink(const std::string& path) {
    addOther(path);
    nodes_[path].link = true;
  }
  void addHardLink(const std::string& existing, const std::string& path) {
    nodes_[path] = nodes_.at(existing);
  }

  bool exists(const std::string& path) const { return nodes_.count(path) != 0; }
  const FakeNode* node(const std::string& path) const {
    auto it = nodes_.find(path);
    return it == nodes_.end() ? nullptr : &it->second;
  }
  std::string content(const std::string& path) const {
    const FakeNode* n = node(path);
    return n ? n->content : "<missing>";
  }
  // Every path below `folder`, sorted.
  std::vector<std::string> pathsBelow(const std::string& folder) const {
    std::vector<std::string> paths;
    for (const auto& [path, n] : nodes_) {
      if (path.size() > folder.size() && path.starts_with(folder + "/")) paths.push_back(path);
    }
    return paths;
  }

  std::optional<std::string> cwd = "/";
  std::function<void(const std::string&)> onPath = [](const std::string&) {};
  archset::HostResult failCopiesWith =
      archset::HostResult::done;  // anything else: every copy fails
  bool removeFails = false;
  int privateFolders = 0;

  std::optional<std::string> currentFolder() override { return cwd; }

  std::optional<std::string> realFolder(const std::string& path) override {
    const FakeNode* n = node(path);
    if (!n || n->kind != archset::HostKind::folder) return std::nullopt;
    return path;
  }

  std::set<std::string> unreadable;  // folders that cannot be listed
  std::optional<std::vector<archset::HostEntry>> list(const std::string& folder) override {
    onPath(folder);
    ++listings;
    std::vector<archset::HostEntry> entries;
    const FakeNode* f = node(folder);
    if (!f || f->kind != archset::HostKind::folder || unreadable.count(folder)) {
      return std::nullopt;
    }
    for (const auto& [path, n] : nodes_) {
      if (parentOf(path) == folder && path != folder) {
        entries.push_back({nameOf(path), n.kind, false, n.link});
      }
    }
    std::reverse(entries.begin(), entries.end());  // the host's order is none in particular
    return entries;
  }

  std::optional<archset::HostEntry> entry(const std::string& folder,
                                          const std::string& name) override {
    onPath(folder);
    const FakeNode* n = node(folder == "/" ? "/" + name : folder + "/" + name);
    if (!n) return std::nullopt;
    archset::HostEntry found{name, n->kind, n->kind == archset::HostKind::file && n->executable,
                             n->link};
    if (n->kind == archset::HostKind::file) {
      found.size = n->content.size();
      found.modified = n->modified;
      found.uid = n->uid;
      found.gid = n->gid;
    }
    return found;
  }

  // Files another program holds a lock on; whether no descriptor is left;
  // bytes that fit on the disk over all writes of new files.
  std::set<std::string> locked;
  bool descriptorsOut = false;
  std::size_t room = std::string::npos;
  std::set<std::string> unreadableFiles;  // opened, but every read fails
  std::unique_ptr<zip::InputFile> openFile(const std::string& path,
                                           archset::HostResult* failure) override {
    onPath(path);
    const FakeNode* n = node(path);
    archset::HostResult why = archset::HostResult::done;
    if (descriptorsOut) {
      why = archset::HostResult::noDescriptors;
    } else if (!n || n->kind != archset::HostKind::file) {
      why = archset::HostResult::failed;
    } else if (locked.count(path)) {
      why = archset::HostResult::busy;
    }
    if (why != archset::HostResult::done) {
      if (failure) *failure = why;
      return nullptr;
    }
    if (unreadableFiles.count(path)) return std::make_unique<Unreadable>(n->content.size());
    return std::make_unique<zip::MemoryInput>(n->content);
  }

  std::unique_ptr<zip::OutputFile> createFile(const std::string& path,
                                              archset::HostResult* failure) override {
    onPath(path);
    archset::HostResult why = archset::HostResult::done;
    if (descriptorsOut) {
      why = archset::HostResult::noDescriptors;
    } else if (exists(path)) {
      why = archset::HostResult::exists;
    } else if (!isFolder(parentOf(path))) {
      why = archset::HostResult::failed;
    }
    if (why != archset::HostResult::done) {
      if (failure) *failure = why;
      return nullptr;
    }
    nodes_[path] = fileNode("", false);
    return std::make_unique<Writer>(*this, path);
  }

  archset::HostResult removeFile(const std::string& path) override {
    onPath(path);
    const FakeNode* n = node(path);
    if (removeFails || !n || n->kind == archset::HostKind::folder)
      return archset::HostResult::failed;
    nodes_.erase(path);
    return archset::HostResult::done;
  }

  archset::HostResult makeFolder(const std::string& path) override {
    onPath(path);
    if (exists(path)) return archset::HostResult::exists;
    if (!isFolder(parentOf(path))) return archset::HostResult::failed;
    nodes_[path] = folderNode();
    return archset::HostResult::done;
  }

  archset::HostResult copyFiles(const std::vector<std::string>& from, const std::string& to,
                                bool replace) override {
    std::string joined;
    for (const std::string& source : from) {
      onPath(source);
      const FakeNode* n = node(source);
      if (!n || n->kind != archset::HostKind::file) return archset::HostResult::failed;
      joined += n->content;
    }
    onPath(to);
    if (failCopiesWith != archset::HostResult::done) return failCopiesWith;
    if (!isFolder(parentOf(to))) return archset::HostResult::failed;
    if (!replace && exists(to)) return archset::HostResult::exists;
    bool executable = !from.empty() && node(from.front())->executable;
    nodes_[to] = fileNode(joined, executable);
    copies.push_back(to);
    return archset::HostResult::done;
  }

  bool sameFile(const std::string& a, const std::string& b) override {
    onPath(a);
    onPath(b);
    const FakeNode* na = node(a);
    const FakeNode* nb = node(b);
    return na && nb && na->kind == archset::HostKind::file && nb->kind == archset::HostKind::file &&
           na->id == nb->id;
  }

  std::set<std::string> unwritable;  // folders no work folder can be made in
  std::set<std::string> full;        // folders on a disk without a free entry
  std::optional<std::string> makePrivateFolder(const std::string& inside,
                                               archset::HostResult* failure = nullptr) override {
    onPath(inside);
    if (!isFolder(inside) || unwritable.count(inside) || full.count(inside)) {
      if (failure) {
        *failure = full.count(inside) ? archset::HostResult::noSpace : archset::HostResult::failed;
      }
      return std::nullopt;
    }
    char name[32];
    std::snprintf(name, sizeof name, ".doscmd-%06d", ++privateFolders);
    std::string path = inside + "/" + name;
    nodes_[path] = folderNode();
    return path;
  }

  // Work entries whose maker is gone: removeAbandoned takes them.
  std::set<std::string> abandoned;
  bool removeAbandoned(const std::string& folder, const std::string& name) override {
    std::string path = folder + "/" + name;
    onPath(path);
    if (!archset::isWorkName(name) || abandoned.erase(path) == 0) return false;
    removeTree(path);
    return true;
  }

  bool onOneFileSystem = true;  // false: every folder on a file system of its own
  bool sameFileSystem(const std::string& a, const std::string& b) override {
    onPath(a);
    onPath(b);
    return onOneFileSystem;
  }

  std::vector<std::string> flushed;  // every path flushToDisk wrote to the disk
  bool flushFails = false;
  bool flushToDisk(const std::string& folder, const std::vector<std::string>& names) override {
    onPath(folder);
    if (flushFails) return false;
    for (const std::string& name : names)
      flushed.push_back(folder + "/" + name);
    return true;
  }

  int replacements = 0;  // folders put in place whole
  bool replaceFolder(const std::string& work, const std::string& target) override {
    onPath(work);
    onPath(target);
    if (!isFolder(work) || !isFolder(target)) return false;
    for (const std::string& below : pathsBelow(target)) {
      if (parentOf(below) == target &&
          (!isFolder(below) || archset::isWorkName(below.substr(target.size() + 1)))) {
        return false;
      }
    }
    // The target's folders stay where they are, and the work's entries
    // join them: the same tree as moving the folders and trading places.
    for (const std::string& below : pathsBelow(work)) {
      nodes_[target + below.substr(work.size())] = nodes_[below];
      nodes_.erase(below);
    }
    nodes_.erase(work);
    ++replacements;
    return true;
  }

  // Where each symbolic link (an `other` entry) leads; none: broken.
  std::map<std::string, archset::LinkEnd> links;
  archset::LinkEnd followLink(const std::string& path, const std::string& root) override {
    onPath(path);
    onPath(root);
    auto it = links.find(path);
    return it == links.end() ? archset::LinkEnd{} : it->second;
  }

  archset::HostResult moveFile(const std::string& from, const std::string& to,
                               bool replace) override {
    onPath(from);
    onPath(to);
    if (!exists(from) || !isFolder(parentOf(to))) return archset::HostResult::failed;
    if (!replace && exists(to)) return archset::HostResult::exists;
    nodes_[to] = nodes_[from];
    nodes_.erase(from);
    return archset::HostResult::done;
  }

  // Paths that no move may replace or enter (an immutable file), and how
  // many moves succeed before every other fails (-1: all).
  std::set<std::string> fixed;
  int movesLeft = -1;
  std::vector<archset::HostResult> moveFiles(const std::string& fromFolder,
                                             const std::string& toFolder,
                                             const std::vector<archset::FileMove>& moves) override {
    std::vector<archset::HostResult> results;
    for (const archset::FileMove& move : moves) {
      const std::string from = fromFolder + "/" + move.from;
      const std::string to = toFolder + "/" + move.to;
      onPath(from);
      onPath(to);
      if (fixed.count(to) || fixed.count(from) || movesLeft == 0) {
        results.push_back(archset::HostResult::failed);
      } else if (move.replace && exists(to) && exists(from)) {
        std::swap(nodes_[to], nodes_[from]);
        results.push_back(archset::HostResult::done);
      } else {
        results.push_back(moveFile(from, to, move.replace));
      }
      if (movesLeft > 0) --movesLeft;
      if (results.back() != archset::HostResult::done) break;
    }
    return results;
  }

  std::optional<std::uint64_t> fileSize(const std::string& path) override {
    onPath(path);
    const FakeNode* n = node(path);
    if (!n || n->kind != archset::HostKind::file) return std::nullopt;
    return n->content.size();
  }
  std::optional<std::string> readBytes(const std::string& path, std::uint64_t offset,
                                       std::size_t size) override {
    onPath(path);
    const FakeNode* n = node(path);
    if (!n || n->kind != archset::HostKind::file || offset > n->content.size()) {
      return std::nullopt;
    }
    return n->content.substr(offset, size);
  }

  std::uint32_t madeMode = 0644;  // the permission bits a new file gets
  archset::HostResult setModeAndTime(const std::string& path, std::optional<std::uint32_t> mode,
                                     bool readOnly, std::int64_t modified) override {
    onPath(path);
    auto it = nodes_.find(path);
    if (it == nodes_.end() || it->second.kind != archset::HostKind::file) {
      return archset::HostResult::failed;
    }
    std::uint32_t bits = mode.value_or(it->second.mode.value_or(madeMode));
    if (readOnly) bits &= ~0222u;
    it->second.mode = bits;
    it->second.modified = modified;
    it->second.executable = (bits & 0111) != 0;
    return archset::HostResult::done;
  }

  bool asRoot = false;  // giveOwner changes owners
  std::set<std::uint32_t> users = {0};
  std::set<std::uint32_t> groups = {0};
  archset::HostResult giveOwner(const std::string& folder, const std::string& name,
                                std::uint32_t uid, std::uint32_t gid) override {
    onPath(folder);
    auto it = nodes_.find(folder + "/" + name);
    if (it == nodes_.end()) return archset::HostResult::failed;
    if (!asRoot) return archset::HostResult::done;
    if (users.count(uid)) it->second.uid = uid;
    if (groups.count(gid)) it->second.gid = gid;
    return archset::HostResult::done;
  }

  void removeTree(const std::string& path) override {
    onPath(path);
    for (const std::string& below : pathsBelow(path))
      nodes_.erase(below);
    nodes_.erase(path);
  }

  std::vector<std::string> copies;  // every path a copy was written to

 private:
  FakeNode fileNode(std::string content, bool executable) {
    FakeNode node;
    node.content = std::move(content);
    node.executable = executable;
    node.id = nextId_++;
    return node;
  }
  class Unreadable final : public zip::InputFile {
   public:
    explicit Unreadable(std::uint64_t size) : size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> readAt(std::uint64_t, char*, std::size_t) override {
      return std::nullopt;
    }

   private:
    std::uint64_t size_;
  };
  class Writer final : public zip::OutputFile {
   public:
    Writer(FakeHostFs& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    zip::HostError write(std::string_view bytes) override {
      if (bytes.size() > fs_.room) return zip::HostError::diskFull;
      if (fs_.room != std::string::npos) fs_.room -= bytes.size();
      fs_.nodes_.at(path_).content += bytes;
      return zip::HostError::none;
    }
    zip::HostError writeAt(std::uint64_t offset, std::string_view bytes) override {
      fs_.nodes_.at(path_).content.replace(offset, bytes.size(), bytes);
      return zip::HostError::none;
    }
    zip::HostError finish(std::optional<zip::DosStamp> stamp, bool flush) override {
      FakeNode& n = fs_.nodes_.at(path_);
      n.stamp = stamp;
      n.flushed = flush;
      if (flush) fs_.flushed.push_back(path_);
      return flush && fs_.flushFails ? zip::HostError::other : zip::HostError::none;
    }

   private:
    FakeHostFs& fs_;
    std::string path_;
  };

  static std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
  }
  static std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  bool isFolder(const std::string& path) const {
    const FakeNode* n = node(path);
    return n && n->kind == archset::HostKind::folder;
  }
  void ensureParents(const std::string& path) {
    for (std::string p = parentOf(path); p != "/" && !exists(p); p = parentOf(p)) {
      nodes_[p] = folderNode();
    }
  }

  std::map<std::string, FakeNode> nodes_;
  int nextId_ = 1;
};

// Keeps what is written; answers questions from a queue of lines (then the
// end of the input).
class FakeConsole final : public ConsoleIo {
 public:
  void write(std::string_view bytes) override { output += bytes; }
  std::optional<std::string> readLine() override {
    onReadLine();
    if (answers.empty()) return std::nullopt;
    std::string line = answers.front();
    answers.pop_front();
    return line;
  }

  bool interactive() override { return terminal; }
  void waitForKey() override { ++keyWaits; }

  std::string output;
  std::deque<std::string> answers;
  std::function<void()> onReadLine = [] {};  // before each line is read
  bool terminal = false;
  int keyWaits = 0;
};

// The three fakes and drives A: = /a, C: = /c (the environment can be
// changed before a run). Each run maps the drives afresh from fs.cwd.
struct FakeHost {
  FakeHostFs fs;
  FakeConsole console;
  std::vector<std::string> environment = {"DOSDRIVE_A=/a", "DOSDRIVE_C=/c"};

  FakeHost() {
    fs.addFolder("/a");
    fs.addFolder("/c");
  }

  int signal = 0;  // the ending signal that has arrived
  int status = 0;  // the last run's exit status

  // Runs one command line as main does; returns what it wrote.
  std::string run(std::string_view line) {
    console.output.clear();
    DriveMap drives = DriveMap::fromEnvironment(environment, fs);
    Session session{fs, console, drives, [this] { return signal; }};
    runCommandLine(session, line);
    pauseAfterFailure(session);
    status = session.status;
    return console.output;
  }
};

}  // namespace doscmd::testing
