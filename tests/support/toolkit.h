// The toolkit's application object for widget tests, on Qt's offscreen
// platform (no display needed).
#pragma once

namespace testing_support {

// Creates the application on first call; later calls do nothing.
void EnsureApplication();

}  // namespace testing_support
