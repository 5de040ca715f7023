#pragma once

#include <string_view>

namespace archivers {

// The archivers' messages, each on a line of its own: those of the DOS
// command interpreter's archivers where the case is the same.
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kRequiredParameterMissing = "Required parameter missing";
inline constexpr std::string_view kTooManyParameters = "Too many parameters";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kSharingViolation = "Sharing violation";
inline constexpr std::string_view kFileCreationError = "File creation error";
inline constexpr std::string_view kInsufficientDiskSpace = "Insufficient disk space";
inline constexpr std::string_view kInsufficientMemory = "Insufficient memory";
inline constexpr std::string_view kTooManyOpenFiles = "Too many open files";
inline constexpr std::string_view kInterrupted = "Interrupted";
inline constexpr std::string_view kArchiveDamaged = "Archive damaged";
inline constexpr std::string_view kCannotBeExtracted =
    "Archive has entries that cannot be extracted";
inline constexpr std::string_view kUnsafeEntry = "Unsafe entry name";
inline constexpr std::string_view kFilesNotRead = "Files not read";
inline constexpr std::string_view kNoFilesToAdd = "No files to add";
inline constexpr std::string_view kLineEnd = "\r\n";

// The exit status, as the DOS interpreter's archivers give it.
enum ExitStatus : int {
  kDone = 0,
  kBadCommandLine = 1,  // missing or extra parameters, a bad switch
  kNotFound = 2,        // an archive, file or folder that is not there
  kCannotDo = 3,        // a file that cannot be made, read or replaced
  kDiskFull = 4,        // the disk is full
  kArchiverFailed = 5,  // a damaged archive, an unreadable source, a break
  kNothingToDo = 12,    // no files to add: no archive made
};

}  // namespace archivers
