// Deflate of one large file in blocks on every core, beside the serial
// deflate of the ZIP writer and the direct tools. Generates a file of mixed
// text (board messages, tables of numbers, a few lines of noise; 200 MB
// unless told), then prints for each run its wall time, the deflated size
// against `zip -9`'s and the peak RSS; then the time of the read-back
// check, beside `unzip -t`. Each run is a process of its own.
//
//   block_deflate_bench [MB [WORKERS]]   (WORKERS: ARCHSET_JOBS, else every core)
//
// Targets: peak RSS at most 64 MiB on every core; the size at most 1.000 x
// `zip -9`'s. The runs are checked to have done their work: every stream
// has the file's size and CRC, and the stream of one worker is the stream
// of many.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zip/block_check.h"
#include "zip/block_deflate.h"
#include "zip/zip_format.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file read at any offset (on one thread).
class FileInput final : public zip::InputFile {
 public:
  explicit FileInput(const fs::path& path)
      : file_(path, std::ios::binary), size_(fs::file_size(path)) {}
  std::uint64_t size() const override { return size_; }
  std::optional<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count) override {
    if (offset >= size_) return 0;
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(into, static_cast<std::streamsize>(count));
    if (file_.bad()) return std::nullopt;
    return static_cast<std::size_t>(file_.gcount());
  }

 private:
  std::ifstream file_;
  std::uint64_t size_;
};

// A new file, or only the count and CRC of what would be written.
class FileOutput final : public zip::OutputFile {
 public:
  explicit FileOutput(const fs::path& path) : file_(path, std::ios::binary) {}
  zip::HostError write(std::string_view bytes) override {
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file_ ? zip::HostError::none : zip::HostError::other;
  }
  zip::HostError writeAt(std::uint64_t offset, std::string_view bytes) override {
    const auto end = file_.tellp();
    file_.seekp(static_cast<std::streamoff>(offset));
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file_.seekp(end);
    return file_ ? zip::HostError::none : zip::HostError::other;
  }
  zip::HostError finish(std::optional<zip::DosStamp>, bool) override {
    file_.close();
    return file_ ? zip::HostError::none : zip::HostError::other;
  }

 private:
  std::ofstream file_;
};

// Board messages of words drawn as a language draws them (a few often,
// most rarely), tables of numbers and a few lines of noise, written in
// pieces so that the file is never held whole.
void generate(const fs::path& path, std::uint64_t size) {
  std::mt19937 random(26);
  auto pick = [&](std::size_t n) { return static_cast<unsigned>(random() % n); };
  auto word = [&] {
    std::string w;
    for (unsigned n = 1 + pick(9); n > 0; --n)
      w += "etaoinshrdlucmfwypvbgkqjxz"[pick(8 + pick(18))];
    return w;
  };
  std::vector<std::string> words(20000);
  std::vector<double> weights(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = word();
    weights[i] = 1.0 / static_cast<double>(i + 1);
  }
  std::discrete_distribution<std::size_t> common(weights.begin(), weights.end());
  std::vector<std::string> names(300);
  for (std::string& name : names) {
    name = words[pick(3000)];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  }
  auto name = [&] { return names[pick(names.size())] + " " + names[pick(names.size())]; };
  auto sentence = [&](unsigned from, unsigned to) {
    std::string s;
    for (unsigned n = from + pick(to - from + 1); n > 0; --n)
      s += (s.empty() ? "" : " ") + words[common(random)];
    return s;
  };
  std::ofstream out(path, std::ios::binary);
  std::uint64_t written = 0;
  std::string piece;
  for (std::uint64_t message = 1; written < size; ++message) {
    char head[96];
    std::snprintf(head, sizeof head, "Msg #%llu Date: %02u-%02u-94 %02u:%02u\r\n",
                  static_cast<unsigned long long>(message), 1 + pick(12), 1 + pick(28), pick(24),
                  pick(60));
    piece += head;
    piece += "From: " + name() + "\r\nTo: " + name() + "\r\nSubj: " + sentence(2, 6) + "\r\n\r\n";
    for (unsigned line = 2 + pick(29); line > 0; --line) {
      const unsigned kind = pick(100);
      if (kind < 85) {
        std::string s = sentence(4, 13);
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
        piece += s + ".\r\n";
      } else if (kind < 97) {
        for (int n = 0; n < 8; ++n)
          piece += std::to_string(pick(100000)) + (n < 7 ? "," : "\r\n");
      } else {
        for (int n = 0; n < 60; ++n)
          piece += static_cast<char>(33 + pick(94));
        piece += "\r\n";
      }
    }
    piece += "\r\n--- " + name() + "\r\n\r\n";
    if (piece.size() >= (1 << 20) || written + piece.size() >= size) {
      piece.resize(std::min<std::uint64_t>(piece.size(), size - written));
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      written += piece.size();
      piece.clear();
    }
  }
}

// The peak RSS of this process, in MiB.
double peakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  }
  return 0;
}

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " " + five;
}

// What one timed run reports.
struct Figures {
  bool done = false;
  double seconds = 0;
  std::uint64_t size = 0;  // deflated bytes
  std::uint32_t crc = 0;   // of the input
  std::uint32_t streamCrc = 0;
  double peakMiB = 0;
};

void report(const Figures& figures) {
  std::printf("%d %.6f %llu %u %u %.3f\n", figures.done ? 1 : 0, figures.seconds,
              static_cast<unsigned long long>(figures.size), figures.crc, figures.streamCrc,
              figures.peakMiB);
}

// Each run is a process of its own, so that its peak RSS is its own: this
// program again, with the run's arguments.
std::string self;

Figures runChild(const std::string& arguments, const fs::path& dir) {
  const fs::path out = dir / "run.txt";
  Figures figures;
  if (std::system(("'" + self + "' " + arguments + " > '" + out.string() + "'").c_str()) != 0)
    return figures;
  std::ifstream in(out);
  int done = 0;
  unsigned long long size = 0;
  in >> done >> figures.seconds >> size >> figures.crc >> figures.streamCrc >> figures.peakMiB;
  figures.done = in && done == 1;
  figures.size = size;
  return figures;
}

// A command of the shell, timed, with its peak RSS (GNU time).
Figures runTool(const std::string& command, const fs::path& dir) {
  const auto start = Clock::now();
  const int status = std::system(("cd '" + dir.string() + "' && /usr/bin/time -o rss.txt -f %M " +
                                  command + " >/dev/null 2>&1")
                                     .c_str());
  Figures figures;
  figures.seconds = seconds(start);
  figures.done = status == 0;
  std::ifstream(dir / "rss.txt") >> figures.peakMiB;
  figures.peakMiB /= 1024;
  return figures;
}

// The one entry of a zip archive, and where its data starts.
std::optional<std::pair<zip::ZipEntry, std::uint64_t>> onlyEntry(zip::InputFile& archive) {
  zip::ZipDirectory directory = zip::readDirectory(archive);
  if (directory.entries.size() != 1) return std::nullopt;
  std::optional<std::uint64_t> start =
      zip::dataStart(archive, directory.entries[0], directory.centralStart);
  if (!start) return std::nullopt;
  return std::make_pair(directory.entries[0], *start);
}

// --deflate SOURCE WORKERS BLOCKSIZE [STREAM]: deflateBlocks, the stream
// and its records kept in STREAM and STREAM.blocks when named.
int deflateRun(char** argv, int argc) {
  FileInput in(argv[2]);
  const int workers = std::atoi(argv[3]);
  const std::size_t blockSize = std::strtoull(argv[4], nullptr, 10);
  std::ofstream stream, records;
  if (argc > 5) {
    stream.open(argv[5], std::ios::binary);
    records.open(std::string(argv[5]) + ".blocks");
  }
  Figures figures;
  const auto start = Clock::now();
  zip::Deflated deflated = zip::deflateBlocks(
      in, workers,
      [&](const zip::Block& block, std::string_view bytes) {
        figures.streamCrc = zip::crc32Of(figures.streamCrc, bytes);
        if (stream.is_open()) {
          stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
          records << block.offset << ' ' << block.compressedOffset << ' ' << block.size << ' '
                  << block.compressedSize << ' ' << block.crc << ' ' << block.last << '\n';
        }
        return true;
      },
      [] { return false; }, blockSize);
  figures.seconds = seconds(start);
  figures.done = deflated.result == zip::Deflated::Result::done && deflated.size == in.size();
  figures.size = deflated.compressedSize;
  figures.crc = deflated.crc;
  figures.peakMiB = peakMiB();
  report(figures);
  return 0;
}

// --serial SOURCE ARCHIVE: the ZIP writer's own deflate, in one stream.
int serialRun(char** argv) {
  FileInput in(argv[2]);
  FileOutput out(argv[3]);
  zip::ZipWriter writer(out, [] { return false; });
  Figures figures;
  const auto start = Clock::now();
  figures.done = writer.addFile("BIG.MSG", zip::DosStamp{}, in) == zip::ZipWriter::Result::done &&
                 writer.finish() == zip::HostError::none;
  figures.seconds = seconds(start);
  if (figures.done) {
    figures.size = writer.entries()[0].compressedSize;
    figures.crc = writer.entries()[0].crc;
  }
  figures.peakMiB = peakMiB();
  report(figures);
  return 0;
}

// --check ARCHIVE SOURCE BLOCKS WORKERS: checkBlocks of the archive's one
// entry.
int checkRun(char** argv) {
  FileInput archive(argv[2]), source(argv[3]);
  std::vector<zip::Block> blocks;
  std::ifstream records(argv[4]);
  for (zip::Block block; records >> block.offset >> block.compressedOffset >> block.size >>
                         block.compressedSize >> block.crc >> block.last;)
    blocks.push_back(block);
  Figures figures;
  std::optional<std::pair<zip::ZipEntry, std::uint64_t>> entry = onlyEntry(archive);
  const auto start = Clock::now();
  figures.done =
      entry && zip::checkBlocks(archive, entry->first, entry->second, blocks, source,
                                std::atoi(argv[5]), [] { return false; }) == zip::BlockCheck::sound;
  figures.seconds = seconds(start);
  figures.peakMiB = peakMiB();
  report(figures);
  return 0;
}

void line(const std::string& what, const Figures& figures, const Figures& zip9) {
  std::printf("%-34s %7.2f s  %5.3f x zip -9  size %11llu  %7.5f x zip -9  peak RSS %6.1f MiB\n",
              what.c_str(), figures.seconds, figures.seconds / zip9.seconds,
              static_cast<unsigned long long>(figures.size),
              static_cast<double>(figures.size) / static_cast<double>(zip9.size), figures.peakMiB);
}

int fail(const std::string& what) {
  std::fprintf(stderr, "%s failed\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  self = fs::absolute(argv[0]).string();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--deflate" && argc >= 5) return deflateRun(argv, argc);
  if (mode == "--serial" && argc == 4) return serialRun(argv);
  if (mode == "--check" && argc == 6) return checkRun(argv);

  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  int workers = static_cast<int>(std::thread::hardware_concurrency());
  if (const char* jobs = std::getenv("ARCHSET_JOBS")) workers = std::atoi(jobs);
  if (argc > 2) workers = std::atoi(argv[2]);
  if (workers < 1) workers = 1;

  char pattern[] = "/tmp/block-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  const std::string source = (dir / "BIG.MSG").string();
  generate(source, megabytes * 1000 * 1000);
  std::printf("one file of %llu MB of mixed text; %u cores, %d workers; load average %s\n",
              static_cast<unsigned long long>(megabytes), std::thread::hardware_concurrency(),
              workers, loadAverage().c_str());
  // Into the cache, so that no run pays for the first read.
  if (std::system(("cat '" + source + "' >/dev/null").c_str()) != 0) return fail("cat");

  Figures zip9 = runTool("zip -9 -q zip9.zip BIG.MSG", dir);
  if (!zip9.done) return fail("zip -9");
  {
    FileInput archive(dir / "zip9.zip");
    std::optional<std::pair<zip::ZipEntry, std::uint64_t>> entry = onlyEntry(archive);
    if (!entry) return fail("reading zip -9's archive");
    zip9.size = entry->first.compressedSize;
  }
  line("zip -9 (direct)", zip9, zip9);
  Figures gzip9 = runTool("sh -c 'gzip -9 -c BIG.MSG > big.gz'", dir);
  if (!gzip9.done) return fail("gzip -9");
  gzip9.size = fs::file_size(dir / "big.gz") - 18;  // gzip's header and trailer
  line("gzip -9 (direct)", gzip9, zip9);
  if (std::system("command -v pigz >/dev/null 2>&1") == 0) {
    Figures pigz9 = runTool("sh -c 'pigz -9 -c BIG.MSG > big.pigz'", dir);
    if (!pigz9.done) return fail("pigz -9");
    pigz9.size = fs::file_size(dir / "big.pigz") - 18;
    line("pigz -9 (direct)", pigz9, zip9);
  } else {
    std::printf("pigz -9: not installed\n");
  }

  Figures serial =
      runChild("--serial '" + source + "' '" + (dir / "serial.zip").string() + "'", dir);
  if (!serial.done) return fail("the serial deflate");
  line("serial deflate (ZipWriter)", serial, zip9);
  fs::remove(dir / "serial.zip");

  const std::string stream = (dir / "stream.bin").string();
  auto blocks = [&](int count, std::size_t size, const std::string& keep) {
    return runChild("--deflate '" + source + "' " + std::to_string(count) + " " +
                        std::to_string(size) + (keep.empty() ? "" : " '" + keep + "'"),
                    dir);
  };
  const Figures one = blocks(1, zip::kBlockSize, "");
  const Figures all = blocks(workers, zip::kBlockSize, stream);
  if (!one.done || !all.done) return fail("deflateBlocks");
  line("blocks of " + std::to_string(zip::kBlockSize >> 10) + " KiB, 1 worker", one, zip9);
  line("blocks of " + std::to_string(zip::kBlockSize >> 10) + " KiB, " + std::to_string(workers) +
           " workers",
       all, zip9);
  std::printf("  %d workers: %.3f x 1 worker, %.3f x the serial deflate\n", workers,
              all.seconds / one.seconds, all.seconds / serial.seconds);
  // Other block sizes, for the choice of the constant.
  for (std::size_t size : {std::size_t{128} << 10, std::size_t{256} << 10, std::size_t{1} << 20}) {
    const Figures other = blocks(workers, size, "");
    if (!other.done || other.crc != all.crc) return fail("deflateBlocks");
    line(
        "blocks of " + std::to_string(size >> 10) + " KiB, " + std::to_string(workers) + " workers",
        other, zip9);
  }

  // The read-back: the stream as the one entry of an archive, checked on
  // the workers, beside unzip -t of it.
  zip::ZipEntry entry;
  entry.name = "BIG.MSG";
  entry.method = zip::kDeflated;
  entry.crc = all.crc;
  entry.size = fs::file_size(source);
  entry.compressedSize = all.size;
  {
    FileInput in(stream);
    FileOutput out(dir / "blocks.zip");
    zip::ZipWriter writer(out, [] { return false; });
    if (writer.copyEntry(entry, in, 0) != zip::ZipWriter::Result::done ||
        writer.finish() != zip::HostError::none) {
      return fail("writing the archive of the blocks");
    }
  }
  fs::remove(stream);
  const Figures unzipT = runTool("unzip -tq blocks.zip", dir);
  if (!unzipT.done) return fail("unzip -t of the blocks");
  std::printf("%-34s %7.2f s  %5.3f x unzip -t  peak RSS %6.1f MiB\n", "unzip -t (direct)",
              unzipT.seconds, 1.0, unzipT.peakMiB);
  for (int count : {1, workers}) {
    const Figures check = runChild("--check '" + (dir / "blocks.zip").string() + "' '" + source +
                                       "' '" + stream + ".blocks' " + std::to_string(count),
                                   dir);
    if (!check.done) return fail("the check of the blocks");
    std::printf(
        "%-34s %7.2f s  %5.3f x unzip -t  peak RSS %6.1f MiB\n",
        ("check of the blocks, " + std::to_string(count) + (count == 1 ? " worker" : " workers"))
            .c_str(),
        check.seconds, check.seconds / unzipT.seconds, check.peakMiB);
  }

  // The runs did their work: one stream, of the file's size and CRC.
  const bool right = one.crc == serial.crc && all.crc == serial.crc &&
                     one.streamCrc == all.streamCrc && one.size == all.size;
  std::printf("one stream from 1 and %d workers, of the file's CRC: %s\n", workers,
              right ? "yes" : "NO");
  std::printf("load average at the end: %s\n", loadAverage().c_str());
  fs::remove_all(dir);
  return right ? 0 : 1;
}
