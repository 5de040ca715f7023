#include "platform/terminfo.h"

#include <dlfcn.h>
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

// The terminfo library is loaded when the first entry is read (the host
// reads one only when there is a terminal to draw on), so that a run with
// its output redirected does not pay for it; where the library is missing,
// every terminal is one with no entry.
struct Library {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::set_curterm) set_curterm = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::tigetnum) tigetnum = nullptr;
  decltype(&::tigetflag) tigetflag = nullptr;
  decltype(&::tiparm) tiparm = nullptr;
};

template <typename Function>
bool find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  return function != nullptr;
}

// The library's functions, or null where it cannot be loaded. It stays
// loaded: the entries read through it live until the end of the run.
const Library* library() {
  static const Library* const loaded = []() -> const Library* {
    void* handle = ::dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static Library functions;
    if (find(handle, "setupterm", functions.setupterm) &&
        find(handle, "set_curterm", functions.set_curterm) &&
        find(handle, "del_curterm", functions.del_curterm) &&
        find(handle, "tigetstr", functions.tigetstr) &&
        find(handle, "tigetnum", functions.tigetnum) &&
        find(handle, "tigetflag", functions.tigetflag) &&
        find(handle, "tiparm", functions.tiparm)) {
      return &functions;
    }
    ::dlclose(handle);
    return nullptr;
  }();
  return loaded;
}

// The string of a capability as the entry holds it, or null.
const char* raw(const Library& lib, const char* name) {
  char* value = lib.tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// The entry read for one terminal type; each lookup makes it the library's
// current one, so that entries read later do not change what it answers.
class Terminfo final : public TerminalCapabilities {
 public:
  Terminfo() = default;
  Terminfo(const Library& lib, TERMINAL* entry) : lib_(&lib), entry_(entry) {}
  ~Terminfo() override {
    if (entry_) lib_->del_curterm(entry_);
  }
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  bool known() const override { return entry_ != nullptr; }

  std::optional<std::string> string(const char* name, int p1, int p2) const override {
    if (!use()) return std::nullopt;
    const char* value = raw(*lib_, name);
    if (!value) return std::nullopt;
    // Only strings that take parameters go through the formatter: a '%' in
    // another one is a plain byte.
    const char* filled = std::string_view(value).find('%') == std::string_view::npos
                             ? value
                             : lib_->tiparm(value, p1, p2);
    if (!filled) return std::nullopt;
    return withoutPadding(filled);
  }

  std::optional<int> number(const char* name) const override {
    if (!use()) return std::nullopt;
    int value = lib_->tigetnum(name);
    if (value < 0) return std::nullopt;
    return value;
  }

  bool flag(const char* name) const override { return use() && lib_->tigetflag(name) > 0; }

 private:
  bool use() const {
    if (!entry_) return false;
    lib_->set_curterm(entry_);
    return true;
  }

  const Library* lib_ = nullptr;
  TERMINAL* entry_ = nullptr;
};

}  // namespace

std::unique_ptr<TerminalCapabilities> loadTerminfo(const char* term) {
  if (term == nullptr || *term == '\0') return std::make_unique<Terminfo>();
  const Library* lib = library();
  if (lib == nullptr) return std::make_unique<Terminfo>();
  int status = 0;
  // With a place for the status, a missing entry is reported, not printed.
  if (lib->setupterm(term, STDOUT_FILENO, &status) != 0) return std::make_unique<Terminfo>();
  // The entry just read is the library's current one; taking it back leaves
  // none current, and each lookup makes its own entry current again.
  TERMINAL* entry = lib->set_curterm(nullptr);
  if (status != 1) {
    if (entry) lib->del_curterm(entry);
    return std::make_unique<Terminfo>();
  }
  return std::make_unique<Terminfo>(*lib, entry);
}

std::unique_ptr<TerminalCapabilities> loadTerminfo() {
  return loadTerminfo(std::getenv("TERM"));
}

}  // namespace archset
