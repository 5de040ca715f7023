#include "platform/terminfo.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

// Last: it defines macros named after every capability.
#include <term.h>

namespace archset {

namespace {

// Terminfo's delays ($<5>, $<2/>, $<3*>) are for lines too slow to keep up
// without them; the program's terminals have flow control or none needed.
std::string withoutPadding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      std::size_t end = text.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The string of a capability as the entry holds it, or null.
const char* raw(const char* name) {
  char* value = ::tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// The entry read for one terminal type; each lookup makes it the library's
// current one, so that entries read later do not change what it answers.
class Terminfo final : public TerminalCapabilities {
 public:
  explicit Terminfo(TERMINAL* entry) : entry_(entry) {}
  ~Terminfo() override {
    if (entry_) ::del_curterm(entry_);
  }
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  bool known() const override { return entry_ != nullptr; }

  std::optional<std::string> string(const char* name, int p1, int p2) const override {
    if (!use()) return std::nullopt;
    const char* value = raw(name);
    if (!value) return std::nullopt;
    // Only strings that take parameters go through the formatter: a '%' in
    // another one is a plain byte.
    const char* filled = std::string_view(value).find('%') == std::string_view::npos
                             ? value
                             : ::tiparm(value, p1, p2);
    if (!filled) return std::nullopt;
    return withoutPadding(filled);
  }

  std::optional<int> number(const char* name) const override {
    if (!use()) return std::nullopt;
    int value = ::tigetnum(name);
    if (value < 0) return std::nullopt;
    return value;
  }

  bool flag(const char* name) const override { return use() && ::tigetflag(name) > 0; }

 private:
  bool use() const {
    if (!entry_) return false;
    if (cur_term != entry_) ::set_curterm(entry_);
    return true;
  }

  TERMINAL* entry_;
};

}  // namespace

std::unique_ptr<TerminalCapabilities> loadTerminfo(const char* term) {
  if (term == nullptr || *term == '\0') return std::make_unique<Terminfo>(nullptr);
  int status = 0;
  // With a place for the status, a missing entry is reported, not printed.
  if (::setupterm(term, STDOUT_FILENO, &status) != 0 || status != 1) {
    return std::make_unique<Terminfo>(nullptr);
  }
  return std::make_unique<Terminfo>(cur_term);
}

std::unique_ptr<TerminalCapabilities> loadTerminfo() {
  return loadTerminfo(std::getenv("TERM"));
}

}  // namespace archset
