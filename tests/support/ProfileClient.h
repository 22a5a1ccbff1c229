#pragma once
// The shared test client with the profile's layer added: localization keeps
// the picked language in PlayerData, as a game client does.
#include <filesystem>
#include <utility>

#include "progression/PlayerDataLanguage.h"
#include "tests/support/TestClient.h"

namespace doz::test {

class ProfileClient : public TestClient {
 public:
  explicit ProfileClient(std::filesystem::path assetsDir = {}, uint64_t seed = 1)
      : TestClient({.assetsDir = std::move(assetsDir), .seed = seed, .setUp = UsePlayerDataLanguage}) {}
};

}  // namespace doz::test
