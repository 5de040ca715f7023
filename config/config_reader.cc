#include "config/config_reader.h"

namespace archset {
namespace {

constexpr int kQuote = 0x22;
constexpr int kComma = ',';
constexpr int kSpace = ' ';
constexpr int kCarriageReturn = '\r';
constexpr int kLineFeed = '\n';
constexpr unsigned char kNul = 0x00;
constexpr unsigned char kEndOfData = 0x1A;

}  // namespace

int ConfigReader::peek() {
  while (!ended_) {
    if (position_ == piece_.size()) {
      piece_ = source_.next();
      position_ = 0;
      if (piece_.empty()) ended_ = true;
      continue;
    }
    const auto byte = static_cast<unsigned char>(piece_[position_]);
    if (byte == kNul) {
      advance();
    } else if (byte == kEndOfData) {
      ended_ = true;  // nothing from here on is read
    } else {
      return byte;
    }
  }
  return kEnd;
}

void ConfigReader::skipSpaces() {
  while (peek() == kSpace)
    advance();
}

void ConfigReader::consumeLineEnd() {
  advance();  // the CR
  if (peek() == kLineFeed) advance();
}

std::optional<std::string> ConfigReader::readValue() {
  skipSpaces();
  if (peek() == kEnd) return std::nullopt;
  return peek() == kQuote ? quotedField() : unquotedField();
}

std::string ConfigReader::quotedField() {
  advance();  // the opening quote
  std::string value;
  for (int c = peek(); c != kEnd; c = peek()) {
    advance();
    if (c == kQuote) {
      skipSpaces();
      int next = peek();
      if (next == kComma) {
        advance();
      } else if (next == kCarriageReturn) {
        consumeLineEnd();
      }
      break;  // anything else begins the next field
    }
    value.push_back(static_cast<char>(c));
  }
  return value;
}

std::string ConfigReader::unquotedField() {
  std::string field;
  bool afterDroppedLineFeed = false;
  for (int c = peek(); c != kEnd; c = peek()) {
    if (c == kLineFeed) {
      advance();
      afterDroppedLineFeed = true;
      continue;
    }
    if (c == kCarriageReturn && afterDroppedLineFeed) {
      advance();
      afterDroppedLineFeed = false;
      continue;
    }
    afterDroppedLineFeed = false;
    if (c == kComma) {
      advance();
      break;
    }
    if (c == kCarriageReturn) {
      consumeLineEnd();
      break;
    }
    advance();
    field.push_back(static_cast<char>(c));
  }

  std::size_t begin = field.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  if (field[begin] == kQuote) {
    std::size_t end = field.find(static_cast<char>(kQuote), begin + 1);
    return field.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
  }
  std::size_t end = field.find_last_not_of(' ');
  return field.substr(begin, end + 1 - begin);
}

}  // namespace archset
