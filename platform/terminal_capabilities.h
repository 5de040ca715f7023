#pragma once

#include <optional>
#include <string>

namespace archset {

// What a terminal can do, as its terminfo entry says: capabilities by their
// terminfo names ("cup", "setaf", "colors", "bce", ...). No choice of
// sequences happens here; the display decides which it uses.
class TerminalCapabilities {
 public:
  virtual ~TerminalCapabilities() = default;

  // Whether there is an entry at all (false: no TERM, or a TERM that names
  // no installed entry; then every capability is absent).
  virtual bool known() const = 0;

  // The string capability `name` with its parameters filled in, as the
  // entry numbers them (cup and csr take lines and columns from 0), padding
  // left out; nullopt when the entry lacks it.
  virtual std::optional<std::string> string(const char* name, int p1 = 0, int p2 = 0) const = 0;

  // The numeric capability `name`; nullopt when the entry lacks it.
  virtual std::optional<int> number(const char* name) const = 0;

  // The boolean capability `name`; false when the entry lacks it.
  virtual bool flag(const char* name) const = 0;
};

}  // namespace archset
