#pragma once

#include <string>
#include <string_view>

namespace doscmd {

// The interpreter's messages, each shown on a line of its own.
inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kRequiredParameterMissing = "Required parameter missing";
inline constexpr std::string_view kTooManyParameters = "Too many parameters";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kUnableToCreateDirectory = "Unable to create directory";
inline constexpr std::string_view kCopiedOntoItself = "File cannot be copied onto itself";
inline constexpr std::string_view kFileCreationError = "File creation error";
inline constexpr std::string_view kInsufficientDiskSpace = "Insufficient disk space";
inline constexpr std::string_view kDriveNotReady = "Drive not ready";

inline constexpr std::string_view kSharingViolation = "Sharing violation";
inline constexpr std::string_view kInterrupted = "Interrupted";
inline constexpr std::string_view kArchiveDamaged = "Archive damaged";
inline constexpr std::string_view kInsufficientMemory = "Insufficient memory";
inline constexpr std::string_view kTooManyOpenFiles = "Too many open files";
inline constexpr std::string_view kPressAnyKey = "Press any key to continue . . .";

// doscmd's exit status. An ordinary outcome (MD of a folder that exists,
// DEL with nothing to delete) is kDone; PKZIP with no files to add is
// kNothingToDo; an ending signal gives the signal's own end (128 + its
// number).
enum ExitStatus : int {
  kDone = 0,
  kBadCommandLine = 1,  // unknown command, missing or extra parameters, bad switch or drive
  kNotFound = 2,        // a file, folder or program that is not there
  kCannotDo = 3,        // a file that cannot be made, read, replaced or copied
  kDiskFull = 4,        // the disk is full
  kArchiverFailed = 5,  // the archiver failed: a damaged archive, an unreadable source
  kNothingToDo = 12,    // an archiver had nothing to do: PKZIP with no files to add
};

// Line ends as DOS writes them.
inline constexpr std::string_view kLineEnd = "\r\n";

// "Invalid switch - /X", with the switch as it was typed.
std::string invalidSwitch(std::string_view word);

// "        1 File(s) copied": the count right-aligned in 9 columns.
std::string filesCopied(int count);

}  // namespace doscmd
