/*
 * Asks for one line until the parser accepts it: show the prompt, let a LineEditor collect the
 * keys, copy the finished line to redirected output, end the line, parse. Each attempt makes a new
 * editor, so nothing of a refused line carries over.
 */
#include "console/field_entry.h"

#include <new>
#include <utility>

#include "console/console.h"
#include "console/line_editor.h"
#include "lifecycle/error_code.h"

namespace archset {

std::string readField(Console& console, Keyboard& keyboard, std::string_view prompt,
                      FieldParser parse) {
  const bool toScreen = console.outputIsConsole();
  const Editing editing = toScreen || console.inputIsConsole() ? Editing::drawn : Editing::unseen;
  for (;;) {
    if (!prompt.empty()) {
      if (toScreen) {
        console.echo(prompt);
      } else {
        console.writePlain(prompt);
      }
    }

    LineEditor editor(console, keyboard, editing);
    std::string line = editor.editLine();
    if (!toScreen) {
      // A dumb terminal has shown the line as it was typed.
      if (!console.outputIsTeletype()) console.writePlain(line);
      if (editing == Editing::drawn) console.echoLineEnd();
    }
    console.lineEnd();

    std::optional<std::string> value;
    try {
      value = parse(line);
    } catch (const std::bad_alloc&) {
      // The failed attempt leaves value empty, so control falls through to the redo message and
      // the loop asks again.
      console.lineEnd();
      console.print(messageText(ErrorCode::outOfStringSpace));
    }
    if (value) return std::move(*value);

    console.lineEnd();
    console.print(messageText(ErrorCode::redoFromStart));
    console.lineEnd();
  }
}

}  // namespace archset
