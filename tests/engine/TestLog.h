/*
 * Lets a lifecycle test record engine callbacks from several components as plain strings in one
 * shared list, so that their relative order can be compared. The test owns the CallLog, which must
 * outlive the Probes because they hold a bare pointer to it.
 */
#pragma once
// A shared call log for lifecycle tests.
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/Resources.h"

namespace doz::test {

struct CallLog {
  std::vector<std::string> calls;
  void Add(const std::string& s) { calls.push_back(s); }
  // Compares whole strings: after "z.FixedUpdate" and "z.Update", Count("z.Update") is 1.
  size_t Count(const std::string& s) const {
    size_t n = 0;
    for (auto& c : calls) n += c == s;
    return n;
  }
};

// Records every lifecycle call as "<tag>.<Method>".
struct Probe : Component {
  CallLog* log = nullptr;
  std::string tag;
  Probe(CallLog& l, std::string t) : log(&l), tag(std::move(t)) {}
  void Awake() override { log->Add(tag + ".Awake"); }
  void OnEnable() override { log->Add(tag + ".OnEnable"); }
  void Start() override { log->Add(tag + ".Start"); }
  void FixedUpdate() override { log->Add(tag + ".FixedUpdate"); }
  void Update() override { log->Add(tag + ".Update"); }
  void LateUpdate() override { log->Add(tag + ".LateUpdate"); }
  void OnDisable() override { log->Add(tag + ".OnDisable"); }
  void OnDestroy() override { log->Add(tag + ".OnDestroy"); }
};

inline AppConfig TestConfig(const std::string& name = "test") { return AppConfig{.name = name, .seed = 1}; }

}  // namespace doz::test
