/*
 * Looks up states in the ownership record and converts the record to and from its JSON text.
 * Reading is strict: one faulty entry refuses the whole text, so the caller never works with half
 * a record. ToJson() writes the same three members that FromJson() demands.
 */
#include "progression/ShopStates.h"

#include <nlohmann/json.hpp>

namespace doz {

// A linear search that returns the first match if an id is repeated. The pointer leads into
// ItemStates and must not be used after AddItemState(), which may move the elements.
ShopItemState* ShopStates::GetItemState(std::string_view id) {
  for (auto& s : ItemStates)
    if (s.Id == id) return &s;
  return nullptr;
}
const ShopItemState* ShopStates::GetItemState(std::string_view id) const {
  // The cast is sound because the other overload changes nothing; the result becomes const again
  // on return.
  return const_cast<ShopStates*>(this)->GetItemState(id);
}

std::string ShopStates::ToJson() const {
  // ordered_json keeps the member order the file layout names.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (auto& s : ItemStates) {
    nlohmann::ordered_json e;
    e["Id"] = s.Id;
    e["IsBought"] = s.IsBought;
    e["BoughtRank"] = s.BoughtRank;
    list.push_back(std::move(e));
  }
  nlohmann::ordered_json root;
  root["ItemStates"] = std::move(list);
  return root.dump();
}

Result<ShopStates> ShopStates::FromJson(std::string_view text) {
  auto fail = [](const char* why) { return Failure(why); };
  // With exceptions switched off, bad text gives a discarded value, tested on the next line.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return fail("not JSON");
  if (!j.is_object() || !j.contains("ItemStates") || !j["ItemStates"].is_array()) return fail("no ItemStates list");
  ShopStates states;
  for (auto& e : j["ItemStates"]) {
    if (!e.is_object() || !e.contains("Id") || !e["Id"].is_string() || !e.contains("IsBought") ||
        !e["IsBought"].is_boolean() || !e.contains("BoughtRank") || !e["BoughtRank"].is_number_integer())
      return fail("an entry lacks Id, IsBought or BoughtRank");
    // Numbers past INT64_MAX are held unsigned: read signed, they would wrap into range.
    const auto& r = e["BoughtRank"];
    // Example: 18446744073709551615 read signed would be -1 and pass the check below; replaced by
    // INT64_MAX it is refused.
    int64_t rank = r.is_number_unsigned() && r.get<uint64_t>() > INT32_MAX ? INT64_MAX : r.get<int64_t>();
    if (rank < INT32_MIN || rank > INT32_MAX) return fail("a BoughtRank is out of range");
    states.AddItemState({e["Id"].get<std::string>(), e["IsBought"].get<bool>(), static_cast<int>(rank)});
  }
  return states;
}

}  // namespace doz
