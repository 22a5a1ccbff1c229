#pragma once
// Looks texts up by key in the table resource "LocalizationData", in the
// language the player picked, else the device's, else English. The table is
// read once per client, on first use.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "services/LocalizationData.h"

namespace doz {

class LocalizationManager {
 public:
  static const LocalizationData& Data();
  // The language the texts are shown in: the picked one, else the device's.
  static int CurrentLanguage();
  // An unknown key logs an error and comes back as the key itself, so a
  // missing row shows up on screen instead of a blank.
  static std::string GetText(std::string_view itemName);
  static std::string GetText(std::string_view itemName, bool upperCase);

  // The settings panel's language buttons: picking one stores it.
  static void SelectLanguage(int code);
  // Which of the buttons (their codes) starts selected: the picked language,
  // else the device's, else English.
  static int SelectedButtonCode(const std::vector<int>& buttonCodes);

  // Importer only: writes the table file (indented JSON) through a temporary
  // file and a rename; the file is unchanged when it fails.
  static Result<void> UpdateLocalizationData(const LocalizationData& data, const std::filesystem::path& file);
};

}  // namespace doz
