/*
 * Serves a folder's files and one JSON body over HTTP. Start() binds on the caller's thread and
 * leaves the bound server to a worker, which listens until Stop(). A request path goes through
 * Resolve() to a file, through ChooseEncoding() to that file or a compressed twin, and from there
 * to an ETag and either a 304 or the body. The handlers hold their own copies of the root and the
 * JSON, so they share neither with the caller's thread.
 */
#include "rooms/WebRootServer.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

namespace rooms {

namespace fs = std::filesystem;

namespace {

// Whether an Accept-Encoding list takes this coding (a "q=0" refuses it).
bool Accepts(const std::string& header, std::string_view coding) {
  // The first item that names the coding or "*" decides, and later ones are not read. An empty
  // header makes one empty item, which matches nothing, so the answer is false.
  size_t at = 0;
  while (at <= header.size()) {
    size_t end = header.find(',', at);
    if (end == std::string::npos) end = header.size();
    std::string item = header.substr(at, end - at);
    at = end + 1;
    size_t semi = item.find(';');
    std::string name = item.substr(0, semi);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name != coding && name != "*") continue;
    if (semi == std::string::npos) return true;
    std::string params = item.substr(semi + 1);
    params.erase(std::remove_if(params.begin(), params.end(), [](char c) { return c == ' ' || c == '\t'; }),
                 params.end());
    // From index 2 on, "q=0" and "q=0.000" hold only zeros and dots and refuse the coding; "q=0.5"
    // has a 5 there and takes it.
    return !(params.rfind("q=0", 0) == 0 && params.find_first_not_of("0.", 2) == std::string::npos);
  }
  return false;
}

bool RegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The file under the root a request path names, or empty: plain segments only.
fs::path Resolve(const fs::path& root, const std::string& target) {
  std::string path = target == "/" ? "/index.html" : target;
  if (path.empty() || path[0] != '/') return {};
  fs::path out = root;
  size_t at = 1;
  // The bound is inclusive so that a trailing slash yields a last, empty segment: in "/a/" the
  // size is 3, `at` reaches 3, and the path is refused.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(at, end - at);
    if (segment.empty() || segment[0] == '.' || segment.find('\\') != std::string::npos ||
        segment.find('\0') != std::string::npos)
      return {};
    out /= segment;
    at = end + 1;
  }
  // The twins are answers, not names to ask for.
  std::string ext = out.extension().string();
  if (ext == ".br" || ext == ".gz") return {};
  std::error_code ec;
  // Links are resolved on both sides, so one that leaves the root shows as a leading "..": with
  // the root /srv/web, a link to /srv/x gives "../x".
  fs::path real = fs::weakly_canonical(out, ec), base = fs::weakly_canonical(root, ec);
  if (ec) return {};
  auto rel = real.lexically_relative(base);
  if (rel.empty() || *rel.begin() == "..") return {};
  return RegularFile(out) ? out : fs::path{};
}

// Goes by the last extension, case included, so it needs the name asked for and not the twin's:
// "app.js" is text/javascript, but "app.js.br" would fall through to the default.
std::string MimeType(const fs::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {{".html", "text/html; charset=utf-8"},
                                                               {".js", "text/javascript"},
                                                               {".wasm", "application/wasm"},
                                                               {".data", "application/octet-stream"},
                                                               {".json", "application/json"},
                                                               {".css", "text/css"},
                                                               {".png", "image/png"},
                                                               {".svg", "image/svg+xml"},
                                                               {".ico", "image/x-icon"}};
  std::string ext = file.extension().string();
  for (auto [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

}  // namespace

WebRootChoice ChooseEncoding(const fs::path& file, const std::string& acceptEncoding) {
  // The order here is the preference: br goes before gzip whatever nonzero q values the header
  // gives them.
  for (auto [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
    fs::path twin = file;
    // Appends to the name itself, "app.js" to "app.js.br"; /= would add a path component.
    twin += suffix;
    if (Accepts(acceptEncoding, coding) && RegularFile(twin)) return {twin, coding};
  }
  return {file, ""};
}

WebRootServer::WebRootServer(WebRootConfig config) : _config(std::move(config)) {}

WebRootServer::~WebRootServer() { Stop(); }

doz::Result<void> WebRootServer::Start() {
  std::error_code ec;
  if (!fs::is_directory(_config.root, ec)) return doz::Failure(fmt::format("no folder '{}'", _config.root.string()));
  _http = std::make_unique<httplib::Server>();
  std::string clientConfig = _config.clientConfig;
  // httplib tries handlers in the order they were registered, so this one must come before "/.*",
  // which matches the same path.
  _http->Get("/dozivaduv.json", [clientConfig](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(clientConfig, "application/json");
  });
  fs::path root = _config.root;
  _http->Get(R"(/.*)", [root](const httplib::Request& request, httplib::Response& response) {
    fs::path file = Resolve(root, request.path);
    if (file.empty()) {
      response.status = 404;
      response.set_content("not found\n", "text/plain");
      return;
    }
    WebRootChoice choice = ChooseEncoding(file, request.get_header_value("Accept-Encoding"));
    std::error_code ec;
    // Size and time are those of the chosen file, so a rebuilt twin gets a new ETag even when the
    // plain file has not changed.
    auto size = fs::file_size(choice.file, ec);
    auto stamp = fs::last_write_time(choice.file, ec).time_since_epoch().count();
    std::ifstream in(choice.file, std::ios::binary);
    if (ec || !in) {
      response.status = 404;
      response.set_content("not found\n", "text/plain");
      return;
    }
    // Each encoding of each version of the file is its own entity.
    std::string etag =
        fmt::format("\"{:x}-{:x}{}{}\"", size, stamp, choice.encoding.empty() ? "" : "-", choice.encoding);
    // Set before the 304 check, so that a 304 carries these headers as well as a full answer.
    response.set_header("Cache-Control", "no-cache");
    response.set_header("Vary", "Accept-Encoding");
    response.set_header("ETag", etag);
    if (request.get_header_value("If-None-Match") == etag) {
      response.status = 304;
      return;
    }
    // httplib calls the provider after this handler has returned; the shared pointer keeps the
    // bytes alive until then.
    auto body = std::make_shared<std::string>(static_cast<size_t>(size), '\0');
    in.read(body->data(), static_cast<std::streamsize>(body->size()));
    if (!choice.encoding.empty()) response.set_header("Content-Encoding", choice.encoding);
    // A provider of known length: httplib compresses bodies of text types on
    // its own, which would wrap a twin in a second encoding.
    response.set_content_provider(body->size(), MimeType(file).c_str(),
                                  [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                    return sink.write(body->data() + offset, length);
                                  });
  });
  // Binding before the worker starts lets Start() report a port that is taken, and makes Port()
  // right as soon as it returns.
  int bound = _config.port == 0 ? _http->bind_to_any_port(_config.host)
                                : (_http->bind_to_port(_config.host, _config.port) ? _config.port : -1);
  if (bound <= 0) return doz::Failure(fmt::format("cannot serve the web client on {}:{}", _config.host, _config.port));
  _port = static_cast<uint16_t>(bound);
  _worker = std::thread([this] { _http->listen_after_bind(); });
  return doz::Success();
}

void WebRootServer::Stop() {
  if (!_http) return;
  _http->stop();
  // The worker runs inside *_http, so it must end before the reset. After a failed bind there is a
  // server but no worker, hence the test.
  if (_worker.joinable()) _worker.join();
  _http.reset();
}

}  // namespace rooms
