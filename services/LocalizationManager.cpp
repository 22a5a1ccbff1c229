/*
 * Answers text lookups for the current client from state kept in its App's services. GetText finds
 * the item in the table that State() loads, then takes the column for CurrentLanguage(). The
 * language is asked for anew at each lookup, while strings already handed out are copies and stay
 * as they were. A pick made before SetStoredLanguage is not carried over into the store.
 */
#include "services/LocalizationManager.h"

#include <algorithm>

#include "common/Types.h"
#include "engine/App.h"
#include "engine/DataFile.h"
#include "engine/Resources.h"
#include "services/LocalizationInterfaces.h"

namespace doz {

namespace {
struct LocalizationState {
  LocalizationData data;
};

// The stored language, or the pick of this run when no store was given.
struct LanguageState {
  std::unique_ptr<IStoredLanguage> stored;
  std::optional<int> unstoredPick;
};
LanguageState& Language(App& app) { return app.Services().GetOrEmplace<LanguageState>(); }

LocalizationState& State() {
  App& app = App::Current();
  if (auto* s = app.Services().Find<LocalizationState>()) return *s;
  LocalizationState state;
  if (auto text = app.Resources().LoadText("LocalizationData")) {
    if (auto data = LocalizationData::FromJson(*text))
      state.data = std::move(*data);
    else
      app.Log().Error("LocalizationData is malformed ({}); texts show their keys", data.Error());
  } else {
    app.Log().Error("LocalizationData not found; texts show their keys");
  }
  // Stored even when loading failed: the empty table then stops later lookups from reading the
  // resource and logging the same error again.
  return app.Services().Emplace<LocalizationState>(std::move(state));
}
}  // namespace

const LocalizationData& LocalizationManager::Data() { return State().data; }

void SetStoredLanguage(App& app, std::unique_ptr<IStoredLanguage> stored) { Language(app).stored = std::move(stored); }

int LocalizationManager::CurrentLanguage() {
  App& app = App::Current();
  LanguageState& language = Language(app);
  // Once a store is set, it alone decides; unstoredPick is not consulted even if the store has no
  // pick.
  std::optional<int> picked = language.stored ? language.stored->PickedLanguage(app) : language.unstoredPick;
  // The device's code may have no column of its own; TextFor then gives the English text.
  return picked ? *picked : app.Device().systemLanguage;
}

std::string LocalizationManager::GetText(std::string_view itemName) {
  const TextItem* item = Data().GetLocalizationItem(itemName);
  if (!item) {
    App::Current().Log().Error("Localization Item with name {} not found!", itemName);
    return std::string(itemName);
  }
  return item->TextFor(CurrentLanguage());
}

std::string LocalizationManager::GetText(std::string_view itemName, bool upperCase) {
  std::string text = GetText(itemName);
  // A key returned for a missing item is upper-cased as well.
  return upperCase ? ToUpperText(text) : text;
}

void LocalizationManager::SelectLanguage(int code) {
  App& app = App::Current();
  LanguageState& language = Language(app);
  if (language.stored) {
    language.stored->StorePickedLanguage(app, code);
    return;
  }
  app.Log().Error("No store for the picked language: language {} is kept until the client ends", code);
  language.unstoredPick = code;
}

int LocalizationManager::SelectedButtonCode(const std::vector<int>& buttonCodes) {
  int wanted = CurrentLanguage();
  // With buttons for 14 and 15 only, a wanted 30 gives the English code, which is not itself
  // looked up in the list.
  if (std::find(buttonCodes.begin(), buttonCodes.end(), wanted) != buttonCodes.end()) return wanted;
  return static_cast<int>(LanguageCode::English);
}

Result<void> LocalizationManager::UpdateLocalizationData(const LocalizationData& data,
                                                         const std::filesystem::path& file) {
  if (WriteFileReplacing(file, data.ToJson())) return Success();
  return Failure("cannot write " + file.string());
}

}  // namespace doz
