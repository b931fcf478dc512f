// A picture box: shows a picture at its top left over its background
// colour, and clips the controls placed in it.
#pragma once

#include "platform/forms/control.h"

#include <functional>
#include <string>

namespace forms {

class PictureBox : public Control {
 public:
  explicit PictureBox(Control& parent);

  // Loads a bitmap or metafile from a Windows-style path, handling events
  // meanwhile (key and mouse events only once the window is on screen);
  // raises Error when the file cannot be loaded, or when the window closed
  // or `whileLoading` said so before the end, and then shows nothing. With
  // AutoSize on, the box takes the picture's size. `whileLoading`, when
  // given, is called over and over between the events while the load goes
  // on; true gives the load up.
  void LoadPicture(const std::string& winPath, const std::function<bool()>& whileLoading = {});
  void ClearPicture();
  bool HasPicture() const;
  void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
  // An AutoSize box takes the picture's size scaled down, proportions kept,
  // to fit within the given twips when it is larger, and its own size
  // otherwise.
  void ScaleDownToFit(int widthTwips, int heightTwips);

 private:
  bool autoSize_ = false;
};

}  // namespace forms
