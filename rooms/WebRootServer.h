#pragma once
// The browser client's files over HTTP (--web-root DIR) on a worker of its
// own, and "/dozivaduv.json" (where the node's WebSocket is).
//
// A file goes as its precompressed twin when the browser accepts that
// encoding and the build made one beside it: NAME.br ("br"), else NAME.gz
// ("gzip"), else NAME as it is; with "Vary: Accept-Encoding" and its own
// ETag per encoding. The names are not content-hashed, so every answer says
// "Cache-Control: no-cache": the browser keeps what it fetched and asks
// again each load, and an unchanged file comes back as "304 Not Modified"
// without its body.
//
// Only regular files under the root are served: a path with an empty, "."
// or ".." segment, a hidden name, or one that leaves the root through a
// link is answered 404, as is a twin asked for by its own name.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/Result.h"

namespace httplib {
class Server;
}

namespace rooms {

struct WebRootConfig {
  std::filesystem::path root;
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port
  // The body of "/dozivaduv.json" (JSON).
  std::string clientConfig = "{}";
};

// The encoding a file is sent in and the name it is read from, for an
// Accept-Encoding header ("gzip, deflate, br"); a twin is used only where it exists.
struct WebRootChoice {
  std::filesystem::path file;
  std::string encoding;  // "br", "gzip" or empty (as it is)
};
WebRootChoice ChooseEncoding(const std::filesystem::path& file, const std::string& acceptEncoding);

class WebRootServer {
 public:
  explicit WebRootServer(WebRootConfig config);
  ~WebRootServer();
  WebRootServer(const WebRootServer&) = delete;
  WebRootServer& operator=(const WebRootServer&) = delete;

  // Binds and starts the worker; fails with the reason.
  doz::Result<void> Start();
  void Stop();
  uint16_t Port() const { return _port; }

 private:
  WebRootConfig _config;
  std::unique_ptr<httplib::Server> _http;
  std::thread _worker;
  uint16_t _port = 0;
};

}  // namespace rooms
