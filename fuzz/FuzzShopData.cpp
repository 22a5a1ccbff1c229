// The shop catalogue, the resource "ShopData".
#include "FuzzJson.h"
#include "progression/ShopDataBase.h"

namespace {

using fuzz::Check;
using nlohmann::json;

// An optional whole number member reads as written, or 0 when absent.
bool SameOptionalInt(const json& e, const char* key, int read) {
  // A member that is present but not an integer, such as 1.5 or "3", never matches, so an item
  // read from such an entry aborts the run.
  return e.contains(key) ? fuzz::SameInt(e[key], read) : read == 0;
}

bool ReadsAs(const json& e, const doz::ShopItemData& item) {
  if (!e.is_object() || fuzz::Str(e, "Id") != item.Id) return false;
  if (fuzz::Str(e, "ItemType") != std::string(doz::ShopItemTypeName(item.ItemType))) return false;
  // An absent BodyParts counts as an empty list, but one of another type makes the entry
  // unreadable. Names are then compared position by position, so order matters.
  if (e.contains("BodyParts") && !e["BodyParts"].is_array()) return false;
  size_t parts = e.contains("BodyParts") ? e["BodyParts"].size() : 0;
  if (parts != item.BodyParts.size()) return false;
  for (size_t i = 0; i < parts; ++i)
    if (e["BodyParts"][i] != std::string(doz::BodyPartName(item.BodyParts[i]))) return false;
  if (!SameOptionalInt(e, "Price", item.Price) || !SameOptionalInt(e, "RequiredLevel", item.RequiredLevel))
    return false;
  if (fuzz::Str(e, "Icon") != item.Icon) return false;
  // A NameLocKey that is absent or not a string falls back to a key built from the id: "hat" gives
  // "shopItem_hat".
  bool ownKey = e.contains("NameLocKey") && e["NameLocKey"].is_string();
  return item.NameLocKey == (ownKey ? e["NameLocKey"].get<std::string>() : "shopItem_" + item.Id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  json j = fuzz::ParseLikeResources(data, size);
  if (j.is_discarded()) return 0;
  doz::Logger& log = fuzz::QuietLog();
  doz::ShopDataBase base = doz::ShopDataBase::FromJson(j, log);
  const auto& items = base.Items();

  bool hasList = j.is_object() && j.contains("Items") && j["Items"].is_array();
  size_t entries = hasList ? j["Items"].size() : 0;
  if (!hasList) Check(items.empty() && fuzz::Errors(log) == 1);
  // Every entry left out says so.
  Check(items.size() + fuzz::Errors(log) >= entries);
  Check(items.size() <= entries);

  // An item that no type list returns, or that one returns twice, shifts this sum away from the
  // item count.
  size_t byType = 0;
  for (int t = 0; t < doz::ShopItemTypeCount; ++t)
    byType += base.GetItemsOfType(static_cast<doz::ShopItemType>(t)).size();
  Check(byType == items.size());

  // Each item is the first readable entry of its id, and ids do not repeat.
  size_t next = 0;
  for (const auto& item : items) {
    Check(!item.Id.empty());
    // Compares addresses, not contents: two items sharing an id would get the same pointer back,
    // and one of them would fail here.
    Check(base.GetItem(item.Id) == &item);
    Check(item.Price >= 0 && item.RequiredLevel >= 0);
    while (next < entries && !ReadsAs(j["Items"][next], item)) ++next;
    // Running out of entries means the item was altered, made up or out of order.
    Check(next < entries);
    ++next;
  }
  Check(base.GetItem("") == nullptr);
  return 0;
}
