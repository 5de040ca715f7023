#include "config/config_reader.h"

namespace archset {
namespace {

constexpr int kQuote = 0x22;
constexpr int kComma = ',';
constexpr int kSpace = ' ';
constexpr int kTab = '\t';
constexpr int kCarriageReturn = '\r';
constexpr int kLineFeed = '\n';
constexpr int kNul = 0x00;
constexpr int kEndOfData = 0x1A;

}  // namespace

int ConfigReader::peek() {
  while (!ended_) {
    if (position_ == piece_.size()) {
      piece_ = source_.next();
      position_ = 0;
      if (piece_.empty()) ended_ = true;
      continue;
    }
    const int byte = static_cast<unsigned char>(piece_[position_]);
    if (byte == kEndOfData) {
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

bool ConfigReader::store(std::string& value, int byte) {
  if (byte == kNul) return true;
  if (value.size() >= maxLength_) return false;
  value.push_back(static_cast<char>(byte));
  return true;
}

ConfigReader::Outcome ConfigReader::readValue(std::string& value) {
  value.clear();
  skipSpaces();
  if (peek() == kEnd) return Outcome::pastEnd;
  return peek() == kQuote ? quotedField(value) : unquotedField(value);
}

ConfigReader::Outcome ConfigReader::quotedField(std::string& value) {
  advance();  // the opening quote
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
    if (!store(value, c)) return Outcome::tooLong;
  }
  return Outcome::value;
}

ConfigReader::Outcome ConfigReader::unquotedField(std::string& value) {
  enum class Part {
    leading,  // spaces and tabs before the value: dropped
    plain,    // the value; its spaces are held back until a byte follows
    quoted,   // after a quote that began the value: up to the next quote
    rest,     // after that closing quote: read to the end of the field
  };
  Part part = Part::leading;
  std::size_t heldSpaces = 0;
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
    if (c == kNul) continue;
    switch (part) {
      case Part::leading:
        if (c == kSpace || c == kTab) break;
        if (c == kQuote) {
          part = Part::quoted;
          break;
        }
        part = Part::plain;
        [[fallthrough]];
      case Part::plain:
        if (c == kSpace) {
          ++heldSpaces;
          break;
        }
        if (heldSpaces >= maxLength_ - value.size()) return Outcome::tooLong;
        value.append(heldSpaces, ' ');
        heldSpaces = 0;
        value.push_back(static_cast<char>(c));
        break;
      case Part::quoted:
        if (c == kQuote) {
          part = Part::rest;
        } else if (!store(value, c)) {
          return Outcome::tooLong;
        }
        break;
      case Part::rest:
        break;
    }
  }
  return Outcome::value;  // held spaces are trailing ones
}

}  // namespace archset
