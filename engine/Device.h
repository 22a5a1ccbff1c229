#pragma once
// What a client's device reports: settings that tests and the desktop shell set.
#include <string>

namespace doz {

struct Device {
  std::string clipboard;
  // The platform's numbering of system languages (10 = English).
  int systemLanguage = 10;
  bool internetReachable = true;
  bool microphonePermission = true;
  // Shown in the development environment only (editor-like tools, tests).
  bool isDevelopmentEnvironment = false;
};

}  // namespace doz
