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

// Line ends as DOS writes them.
inline constexpr std::string_view kLineEnd = "\r\n";

// "Invalid switch - /X", with the switch as it was typed.
std::string invalidSwitch(std::string_view word);

// "        1 File(s) copied": the count right-aligned in 9 columns.
std::string filesCopied(int count);

}  // namespace doscmd
