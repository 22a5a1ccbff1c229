// The ownership record ShopStates.txt: the text decoder, and the loader that
// reads the file from the client's data directory.
#include "FuzzJson.h"
#include "engine/App.h"
#include "engine/Resources.h"
#include "engine/TempDirectory.h"
#include "progression/ShopDataManager.h"
#include "progression/ShopStates.h"

namespace {

using fuzz::Check;
using fuzz::ReadFile;

// One client for the whole run, on a data directory removed at exit (after
// the client: members end in reverse order).
struct Client {
  doz::TempDirectory dir{"doz-fuzz"};
  std::unique_ptr<doz::App> app;
  std::string defaultRecord;
  Client() {
    app = std::make_unique<doz::App>(doz::AppConfig{.dataDir = dir.path(), .seed = 1});
    auto text = app->Resources().LoadText("DefaultShopStates");
    Check(text.has_value());
    auto states = doz::ShopStates::FromJson(*text);
    Check(states.Ok());
    defaultRecord = states->ToJson();
  }
};

// The decoder's contract: what it accepts holds exactly what the text says,
// and writes back to a text that reads as the same record.
std::optional<doz::ShopStates> Decode(std::string_view text) {
  auto states = doz::ShopStates::FromJson(text);
  if (!states) {
    Check(!states.Error().empty());
    return std::nullopt;
  }
  auto j = nlohmann::json::parse(text, nullptr, false);
  Check(!j.is_discarded());
  const auto& list = j["ItemStates"];
  Check(list.size() == states->ItemStates.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& s = states->ItemStates[i];
    Check(list[i]["Id"].get<std::string>() == s.Id);
    Check(list[i]["IsBought"].get<bool>() == s.IsBought);
    Check(fuzz::SameInt(list[i]["BoughtRank"], s.BoughtRank));
  }
  std::string written = states->ToJson();
  auto again = doz::ShopStates::FromJson(written);
  Check(again.Ok());
  Check(again->ToJson() == written);
  return std::move(states).Value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Client client;
  std::string_view text = fuzz::Text(data, size);
  auto states = Decode(text);

  // The same bytes as the file on disk: a record that reads is kept as it is;
  // one that does not is moved aside byte for byte and the default replaces it.
  // Replacing syncs the disk, so only one unreadable input in 16 goes there.
  if (!states && std::hash<std::string_view>{}(text) % 16 != 0) return 0;
  doz::App::CurrentScope scope(*client.app);
  const char* name = doz::ShopDataManager::StatesFileName;
  auto path = doz::ShopDataManager::StatesPath(name);
  auto aside = path;
  aside += ".broken-1";
  std::filesystem::remove(aside);
  fuzz::WriteFile(path, text);
  client.app->Log().ClearCaptured();
  doz::ShopStates loaded = doz::ShopDataManager::GetStates(name);
  if (states) {
    Check(loaded.ToJson() == states->ToJson());
    Check(ReadFile(path) == text);
    Check(!std::filesystem::exists(aside));
  } else {
    Check(client.app->Log().Contains("is unreadable"));
    Check(ReadFile(aside) == text);
    Check(loaded.ToJson() == client.defaultRecord);
    Check(ReadFile(path) == client.defaultRecord);
  }
  return 0;
}
