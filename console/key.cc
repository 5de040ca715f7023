/*
 * Looks the character up in code page 437; codes below 32 pass only where controlKey calls them
 * characters, so 8 gives unbound, not backspace.
 */
#include "console/key.h"

#include <optional>

#include "platform/cp437.h"

namespace archset {

Key keyOfGlyph(char32_t point) {
  std::optional<unsigned char> code = cp437Byte(point);
  if (!code) return Key::of(KeyKind::unbound);
  if (*code < 0x20) {
    Key control = controlKey(*code);
    return control.kind == KeyKind::character ? control : Key::of(KeyKind::unbound);
  }
  return Key::character(*code);
}

}  // namespace archset
