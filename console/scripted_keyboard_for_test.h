#pragma once

// A keyboard for tests: keys decoded from bursts of terminal bytes, typed
// one at a time (no key ever waiting) or, when told, as one fast burst.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/keyboard.h"

namespace archset {

// The keys of bursts of terminal bytes, the Esc timeout passing after each
// burst (as a pause between keys would).
inline std::vector<Key> decodeBursts(const std::vector<std::string>& bursts) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const std::string& burst : bursts) {
    for (char c : burst) {
      decoder.feed(static_cast<unsigned char>(c));
      while (decoder.hasKey())
        keys.push_back(decoder.takeKey());
    }
    if (decoder.midSequence()) decoder.timeOut();
    while (decoder.hasKey())
      keys.push_back(decoder.takeKey());
  }
  return keys;
}

class ScriptedKeyboard final : public Keyboard {
 public:
  // Each burst is decoded as the terminal would send it; the Esc timeout
  // passes after each one, so {"\x1b"} is the Esc key.
  explicit ScriptedKeyboard(const std::vector<std::string>& bursts = {}) { type(bursts); }

  void type(const std::vector<std::string>& bursts) {
    for (const Key& key : decodeBursts(bursts))
      keys.push_back(key);
  }

  std::optional<Key> readKey() override {
    if (beforeKey) beforeKey(reads);
    ++reads;
    if (keys.empty()) return std::nullopt;
    Key key = keys.front();
    keys.pop_front();
    return key;
  }
  bool keyWaiting() override { return burst && !keys.empty(); }
  void discardTypeAhead() override { keys.clear(); }

  std::deque<Key> keys;
  bool burst = false;  // keyWaiting() while keys are left
  int reads = 0;
  // Called before each key is handed out, with the number of keys read so
  // far: to look at the screen as the editor left it.
  std::function<void(int)> beforeKey;
};

}  // namespace archset
