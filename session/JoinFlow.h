#pragma once
// The one pattern of every joining screen: a press is ignored while a room
// request runs; otherwise a success and a failure handler are subscribed, the
// connection panel is shown and the session manager is called. Whichever
// handler runs first removes both, hides the connection panel and goes on.
#include <functional>

#include "engine/Event.h"

namespace doz {

class App;

class JoinFlow {
 public:
  enum class Success { JoinRoom, CreateRoom };
  enum class Fail { JoinRandomFailed, JoinFailed };

  // False (nothing done) while a room request already runs or when the
  // client has no session manager.
  bool Begin(App& app, Success success, Fail fail, const std::function<void()>& request,
             std::function<void()> onSuccess, std::function<void()> onFailure);
  bool IsPending() const { return _pending; }
  void Cancel();

 private:
  void Finish(App& app, bool ok);

  Subscription _ok, _fail;
  std::function<void()> _onSuccess, _onFailure;
  bool _pending = false;
};

}  // namespace doz
