#pragma once

namespace basalt {

// Loads the application's own translation (English plural forms, so that a
// count reads "1 item" and "2 items") into the running QCoreApplication.
// Once per process; later calls do nothing. False when it could not be
// loaded: texts with a count then read "item(s)".
bool installTranslations();

}  // namespace basalt
