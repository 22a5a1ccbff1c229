// The node's web root: each file in the encoding the browser takes (its
// precompressed twin where the build made one), the caching headers and the
// 304 of an unchanged file, and nothing outside the root or hidden in it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "rooms/WebRootServer.h"

namespace rooms {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& body) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << body;
}

class WebRootServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("doz-webroot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    root = dir / "bin";
    Write(root / "index.html", "<html>page</html>");
    Write(root / "index.wasm", "wasm as it is");
    Write(root / "index.wasm.br", "wasm in brotli");
    Write(root / "index.wasm.gz", "wasm in gzip");
    Write(root / "index.js", "js as it is");
    Write(root / "index.js.gz", "js in gzip");
    Write(root / "sub/more.data", "data");
    Write(root / ".hidden", "secret");
    Write(dir / "outside.txt", "outside");
    fs::create_symlink(dir / "outside.txt", root / "link.txt");
    server = std::make_unique<WebRootServer>(WebRootConfig{.root = root, .clientConfig = R"({"wsPort":7778})"});
    ASSERT_TRUE(server->Start());
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    // The answers as sent: the client must not decode them.
    client->set_decompress(false);
  }
  void TearDown() override {
    client.reset();
    server.reset();
    fs::remove_all(dir);
  }
  httplib::Result Get(const std::string& path, const std::string& accept = "", const std::string& etag = "") {
    httplib::Headers headers;
    headers.emplace("Accept-Encoding", accept);
    if (!etag.empty()) headers.emplace("If-None-Match", etag);
    return client->Get(path, headers);
  }

  fs::path dir, root;
  std::unique_ptr<WebRootServer> server;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(WebRootServerTest, EachFileGoesInTheBestEncodingTheBrowserTakesAndTheBuildMade) {
  struct Case {
    const char* path;
    const char* accept;
    const char* encoding;
    const char* body;
    const char* type;
  } cases[] = {
      {"/index.wasm", "gzip, deflate, br", "br", "wasm in brotli", "application/wasm"},
      {"/index.wasm", "gzip", "gzip", "wasm in gzip", "application/wasm"},
      {"/index.wasm", "br;q=0, gzip;q=0.5", "gzip", "wasm in gzip", "application/wasm"},
      {"/index.wasm", "", "", "wasm as it is", "application/wasm"},
      {"/index.wasm", "identity", "", "wasm as it is", "application/wasm"},
      {"/index.js", "gzip, br", "gzip", "js in gzip", "text/javascript"},  // no .br twin
      {"/", "gzip", "", "<html>page</html>", "text/html; charset=utf-8"},  // no twin: as it is
      {"/sub/more.data", "br", "", "data", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with '" + c.accept + "'");
    auto r = Get(c.path, c.accept);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, c.body);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), c.encoding);
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type);
    EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache");
  }
}

TEST_F(WebRootServerTest, AnUnchangedFileIsNotSentAgainAndEachEncodingHasItsOwnTag) {
  auto br = Get("/index.wasm", "br"), gz = Get("/index.wasm", "gzip"), plain = Get("/index.wasm");
  ASSERT_TRUE(br && gz && plain);
  std::string tag = br->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  EXPECT_NE(tag, gz->get_header_value("ETag"));
  EXPECT_NE(tag, plain->get_header_value("ETag"));
  auto again = Get("/index.wasm", "br", tag);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  // Another encoding's tag does not match this answer.
  auto other = Get("/index.wasm", "gzip", tag);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  EXPECT_EQ(other->body, "wasm in gzip");
  // A rebuilt file is a new version.
  Write(root / "index.wasm.br", "a newer wasm in brotli");
  fs::last_write_time(root / "index.wasm.br", fs::last_write_time(root / "index.wasm.br") + std::chrono::seconds(2));
  auto rebuilt = Get("/index.wasm", "br", tag);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->status, 200);
  EXPECT_EQ(rebuilt->body, "a newer wasm in brotli");
}

TEST_F(WebRootServerTest, NothingOutsideTheRootHiddenOrMissingIsServed) {
  for (const char* path : {"/../outside.txt", "/sub/../../outside.txt", "/%2e%2e/outside.txt", "/.hidden", "/link.txt",
                           "/index.wasm.br", "/index.js.gz", "/missing.js", "//index.html", "/sub", "/sub/"}) {
    SCOPED_TRACE(path);
    auto r = Get(path, "br, gzip");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body.find("outside"), std::string::npos);
    EXPECT_EQ(r->body.find("secret"), std::string::npos);
  }
}

TEST_F(WebRootServerTest, TheClientConfigIsNeverCached) {
  auto r = Get("/dozivaduv.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"wsPort":7778})");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
}

TEST(WebRootServer, AMissingRootIsRefusedWithItsName) {
  WebRootServer server(WebRootConfig{.root = "/no/such/folder"});
  auto started = server.Start();
  ASSERT_FALSE(started);
  EXPECT_NE(started.Error().find("/no/such/folder"), std::string::npos);
}

}  // namespace
}  // namespace rooms
