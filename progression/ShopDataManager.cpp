/*
 * Keeps one ShopDataState, the catalogue and the ownership record, among the App's services, and
 * answers the static calls from it. State() builds it on the first call, reading the catalogue,
 * then the record, then adding paid items that an earlier run noted but did not save. A purchase
 * passes through here in two steps: NoteAcquisition() puts the id in the key-value store, then
 * AddState() changes the record and saves it. Save() drops the notes only after the record is
 * written, so at each moment one of the two places holds the item.
 */
#include "progression/ShopDataManager.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/App.h"
#include "engine/DataFile.h"
#include "engine/KeyValueStore.h"
#include "engine/Resources.h"

namespace doz {

namespace {
struct ShopDataState {
  ShopDataBase data;
  ShopStates states;
};

// Ids of paid items not yet known to be in the saved record, one per line.
std::vector<std::string> NotedAcquisitions(KeyValueStore& store) {
  std::vector<std::string> ids;
  // Reads the format NoteAcquisition() writes: "a\nb\n" gives a and b. An id noted twice comes
  // back twice, which CompleteNotedAcquisitions() tolerates.
  std::istringstream lines(store.GetString(ShopDataManager::PendingAcquisitionsKey, ""));
  for (std::string id; std::getline(lines, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

void ForgetNotedAcquisitions(KeyValueStore& store) {
  // Call this only once a saved record holds the noted items. The check spares the store a write
  // on saves that have no notes.
  if (!store.HasKey(ShopDataManager::PendingAcquisitionsKey)) return;
  store.DeleteKey(ShopDataManager::PendingAcquisitionsKey);
  (void)store.Save();  // a refusal is logged; the note is only completed again
}

// Works on the record passed in, not through AddState() or GetMaxRank(): those call State(), which
// is still loading at this point and would start loading again without end.
void CompleteNotedAcquisitions(App& app, ShopStates& states) {
  auto ids = NotedAcquisitions(app.Store());
  if (ids.empty()) return;
  for (auto& id : ids) {
    // An item already in the record keeps its rank. This also catches a repeated id, whose first
    // occurrence has just been added.
    if (ShopItemState* s = states.GetItemState(id)) {
      s->IsBought = true;
      continue;
    }
    // The new item becomes the latest: ranks 1 and 4 give 5, and an empty record gives 1.
    int rank = 0;
    for (auto& s : states.ItemStates) rank = std::max(rank, s.BoughtRank);
    states.AddItemState({id, true, rank + 1});
    app.Log().Info("ShopStates: the paid item {} is recorded after an interrupted purchase", id);
  }
  // If the save fails the notes stay, and the next load repeats this work with the same outcome.
  if (ShopDataManager::SaveStates(ShopDataManager::StatesFileName, states)) ForgetNotedAcquisitions(app.Store());
}

ShopDataState& State() {
  App& app = App::Current();
  // After the first call this lookup is the whole cost. The state is emplaced only when fully
  // loaded, so nothing called during loading may rely on State().
  if (auto* s = app.Services().Find<ShopDataState>()) return *s;
  ShopDataState loaded;
  if (auto j = app.Resources().LoadJson("ShopData"))
    loaded.data = ShopDataBase::FromJson(*j, app.Log());
  else
    app.Log().Error("ShopData: the catalogue is missing; the shop is empty");
  loaded.states = ShopDataManager::GetStates(ShopDataManager::StatesFileName);
  CompleteNotedAcquisitions(app, loaded.states);
  return app.Services().Emplace<ShopDataState>(std::move(loaded));
}

// None means the file could not be opened or failed while being read; whether the text makes sense
// is left to ShopStates::FromJson().
std::optional<std::string> ReadWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// Keeps a record we could not read, so nothing bought is silently lost.
void MoveAside(const std::filesystem::path& p, Logger& log) {
  std::error_code ec;
  if (auto aside = KeepAside(p, "broken", ec))
    log.Error("ShopStates: the unreadable record was kept as {}", aside->string());
  else
    log.Error("ShopStates: cannot move {} aside: {}", p.string(), ec.message());
}

std::optional<ShopStates> DefaultStates(App& app) {
  auto text = app.Resources().LoadText("DefaultShopStates");
  if (!text) {
    app.Log().Error("ShopStates: resource \"DefaultShopStates\" not found; starting with an empty record");
    return std::nullopt;
  }
  auto states = ShopStates::FromJson(*text);
  if (!states) {
    app.Log().Error("ShopStates: resource \"DefaultShopStates\" is malformed ({}); starting with an empty record",
                    states.Error());
    return std::nullopt;
  }
  return std::move(states).Value();
}
}  // namespace

const ShopDataBase& ShopDataManager::ShopData() { return State().data; }
// The reference is to the live record: changes through it stay in memory until Save().
ShopStates& ShopDataManager::States() { return State().states; }

std::filesystem::path ShopDataManager::StatesPath(const std::string& fileName) {
  return App::Current().DataDir() / (fileName + ".txt");
}

ShopStates ShopDataManager::GetStates(const std::string& fileName) {
  App& app = App::Current();
  auto path = StatesPath(fileName);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    auto text = ReadWhole(path);
    std::string error = "cannot read the file";
    if (text) {
      auto states = ShopStates::FromJson(*text);
      if (states) return std::move(states).Value();
      error = states.Error();
    }
    app.Log().Error("ShopStates: {} is unreadable ({}); the default record replaces it", path.string(), error);
    // Must come before SaveStates() below, which writes to this same path.
    MoveAside(path, app.Log());
  }
  // Without a default record nothing is written, so a repaired install still
  // gets its starting items on the next run.
  auto states = DefaultStates(app);
  if (!states) return {};
  // The result is not checked: if the disk refuses, the default record still serves this run from
  // memory.
  SaveStates(fileName, *states);
  return *states;
}

bool ShopDataManager::SaveStates(const std::string& fileName, const ShopStates& states) {
  App& app = App::Current();
  auto path = StatesPath(fileName);
  if (!WriteFileReplacing(path, states.ToJson())) {
    app.Log().Error("ShopStates: cannot save {}; the previous record is kept", path.string());
    return false;
  }
  return true;
}

bool ShopDataManager::Save() {
  if (!SaveStates(StatesFileName, States())) return false;
  // The saved record holds every item noted so far.
  ForgetNotedAcquisitions(App::Current().Store());
  return true;
}

void ShopDataManager::NoteAcquisition(const std::string& id) {
  // Appends to the earlier notes, since several purchases may be waiting for a record that could
  // not be saved.
  KeyValueStore& store = App::Current().Store();
  std::string noted = store.GetString(PendingAcquisitionsKey, "");
  store.SetString(PendingAcquisitionsKey, noted + id + "\n");
  (void)store.Save();  // a refusal is logged by the store
}

int ShopDataManager::GetMaxRank() {
  int best = 0;
  bool any = false;
  for (auto& s : States().ItemStates) {
    // The first state sets the value outright, so ranks of -5 and -2 give -2 and not the initial
    // 0.
    best = any ? std::max(best, s.BoughtRank) : s.BoughtRank;
    any = true;
  }
  return best;
}

void ShopDataManager::AddState(const std::string& id, bool bought) {
  ShopStates& states = States();
  if (ShopItemState* s = states.GetItemState(id)) {
    if (s->IsBought) {
      // Nothing changes in the record, but a note for this item is done with.
      if (!NotedAcquisitions(App::Current().Store()).empty()) Save();
      return;
    }
    // An existing state keeps its rank when it becomes bought.
    s->IsBought = true;
  } else {
    // The rank is one above the largest in the record, which puts the item first in the owned list
    // of BuildCategory().
    states.AddItemState({id, bought, GetMaxRank() + 1});
  }
  Save();
}

bool ShopDataManager::IsItemBought(std::string_view id) {
  const ShopItemState* s = States().GetItemState(id);
  return s && s->IsBought;
}

int ShopDataManager::ItemRank(std::string_view id) {
  const ShopItemState* s = States().GetItemState(id);
  return s ? s->BoughtRank : 0;
}

}  // namespace doz
