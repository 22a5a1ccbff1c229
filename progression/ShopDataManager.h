#pragma once
// The shop's catalogue and the player's ownership record (ShopStates.txt in
// the client's data directory), loaded on first use and kept in the App.
#include <filesystem>
#include <string>

#include "progression/ShopDataBase.h"
#include "progression/ShopStates.h"

namespace doz {

class ShopDataManager {
 public:
  static constexpr const char* StatesFileName = "ShopStates";

  static const ShopDataBase& ShopData();
  static ShopStates& States();

  // Reads the record, creating it from the resource "DefaultShopStates" on
  // the first run. A file that cannot be read as a record is moved aside as
  // NAME.txt.broken-N with an error log and the default record takes its place.
  static ShopStates GetStates(const std::string& fileName);
  // Writes through a temporary file and a rename, so a crash never leaves
  // half a record. False (logged) when the disk refused; the old file stays.
  static bool SaveStates(const std::string& fileName, const ShopStates& states);
  static bool Save();

  // A purchase pays from the profile's store but records the item in this
  // file. Called inside the payment's PlayerData::BeginChange(), it notes the
  // item in the same commit as the money; the note goes once a record holding
  // the item is saved, and a note left by a crash in between is completed
  // when the record is next loaded. So a purchase is never paid without the
  // item, nor the item had without the payment.
  static void NoteAcquisition(const std::string& id);
  static constexpr const char* PendingAcquisitionsKey = "ShopPendingItems";

  // Largest BoughtRank in the record; 0 when it holds no states.
  static int GetMaxRank();
  static void AddState(const std::string& id, bool bought);
  static bool IsItemBought(std::string_view id);
  static int ItemRank(std::string_view id);

  static std::filesystem::path StatesPath(const std::string& fileName);
};

}  // namespace doz
