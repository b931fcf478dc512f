// The font picker behind the common dialog: a font list, a style list and a
// size list, each under a field that takes typing, and a sample.
#pragma once

#include <string>

namespace forms {

class Window;

struct FontChoice {
  std::string name;  // a family name, as listed
  double size = 0;   // points
  bool bold = false, italic = false;
};

// Opens over `owner` on `font` and returns true with the choice in it on OK; false, with
// `font` untouched, on Cancel. `scalableOnly` lists only outline fonts.
bool ChooseFont(Window& owner, FontChoice& font, bool scalableOnly);

}  // namespace forms
