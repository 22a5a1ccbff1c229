#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "services/LoaderCSV.h"
#include "services/LocalizationManager.h"
#include "tests/support/TestClient.h"

namespace doz::test {
namespace {

const std::string kSheet = "1AbC-dEf_gHiJkLmNoPqRsTuVwXyZ0123456789abcd";  // 44 characters
const std::string kKey = "AIzaTestKey-0123456789_abcdefghijklmnop";        // 39 characters

// One-request-at-a-time HTTP server on 127.0.0.1 for the importer's test.
// Every wait is bounded, so a broken client can never hang the test.
class TinyHttpServer {
 public:
  TinyHttpServer(int status, std::string body) : _status(status), _body(std::move(body)) {
    _fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(_fd, 4);
    socklen_t len = sizeof addr;
    getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    _thread = std::thread([this] { Serve(); });
  }
  ~TinyHttpServer() {
    _stop = true;
    _thread.join();
    close(_fd);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
  // The request as it arrived (request line and headers).
  std::string Request() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _request;
  }

 private:
  void Serve() {
    while (!_stop) {
      pollfd p{_fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int client = accept(_fd, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buf[4096];
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd c{client, POLLIN, 0};
        if (poll(&c, 1, 50) <= 0) continue;
        ssize_t n = recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(_mutex);
        _request = request;
      }
      std::string reply = "HTTP/1.1 " + std::to_string(_status) + " X\r\nContent-Type: application/json\r\n" +
                          "Content-Length: " + std::to_string(_body.size()) + "\r\nConnection: close\r\n\r\n" + _body;
      send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(client);
    }
  }

  int _status;
  std::string _body;
  int _fd = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  std::mutex _mutex;
  std::string _request;
  std::thread _thread;
};

struct RunResult {
  int exitCode = -1;
  std::string output;
};

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the tool with the key in its environment; killed after 20 s.
RunResult RunImporter(const std::vector<std::string>& args, const std::filesystem::path& dir,
                      const std::string& key = kKey) {
  auto logFile = dir / "importer.log";
  // Everything the child needs is built before fork: the server thread runs.
  std::string tool = DOZ_LOCIMPORT;
  std::vector<std::string> copy = args;
  std::vector<char*> argv{tool.data()};
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("DOZIVADUV_SHEETS_API_KEY=", 0) != 0) env.emplace_back(*e);
  if (!key.empty()) env.push_back("DOZIVADUV_SHEETS_API_KEY=" + key);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    execve(tool.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "importer timed out";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.output = ReadFile(logFile);
  return result;
}

const char* kSheetAnswer = R"({"range":"Sheet1!A2:I4","majorDimension":"ROWS","values":[
  ["hello","Hello","Привет","Bonjour","Hallo","Hola","مرحبا","Olá","Halo"],
  ["short","Only English"],
  ["spanishGap","Gap","Пробел","Trou","Lücke","","فجوة","Lacuna","Celah","extra cell"]]})";

TEST(LocImport, ImportsFromTheServiceIntoATableTheGameReads) {
  TinyHttpServer server(200, kSheetAnswer);
  TempDirectory assets;
  auto out = assets.path() / "LocalizationData.json";
  RunResult run = RunImporter({"--host", server.Url(), "--sheet", kSheet, "--out", out.string()}, assets.path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Localization data downloaded and set."), std::string::npos);
  EXPECT_EQ(run.output.find(kKey), std::string::npos) << "the key was printed";

  std::string request = server.Request();
  EXPECT_EQ(request.rfind("GET /v4/spreadsheets/" + kSheet + "/values/A2:I HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("X-Goog-Api-Key: " + kKey + "\r\n"), std::string::npos);

  std::string text = ReadFile(out);
  EXPECT_NE(text.find("\n    \"LocalizationItems\""), std::string::npos);  // indented
  TestClient c({.assetsDir = assets.path()});
  EXPECT_EQ(LocalizationManager::GetText("hello"), "Hello");
  c.app().Device().systemLanguage = 30;
  EXPECT_EQ(LocalizationManager::GetText("hello"), "Привет");
  EXPECT_EQ(LocalizationManager::GetText("short"), "");  // a cell the service left out
  c.app().Device().systemLanguage = 34;
  EXPECT_EQ(LocalizationManager::GetText("spanishGap"), "");
  c.app().Device().systemLanguage = 20;
  EXPECT_EQ(LocalizationManager::GetText("spanishGap"), "Celah");
  ASSERT_EQ(LocalizationManager::Data().LocalizationItems.size(), 3u);
}

TEST(LocImport, FailuresLeaveTheTableUnchanged) {
  TempDirectory dir;
  auto out = dir.path() / "LocalizationData.json";
  const std::string before = "{\"LocalizationItems\":[]}";
  struct Case {
    int status;
    std::string body;
    const char* wantLog;
  };
  const Case cases[] = {
      {403, R"({"error":{"code":403,"message":"The caller does not have permission"}})", "Response is broken."},
      {200, "<html>not json</html>", "Response is broken."},
      {200, R"({"range":"Sheet1!A2:I"})", "Response is broken."},
      {200, R"({"values":[["a",1]]})", "Response is broken."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    std::ofstream(out) << before;
    TinyHttpServer server(k.status, k.body);
    RunResult run = RunImporter({"--host", server.Url(), "--sheet", kSheet, "--out", out.string()}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(k.wantLog), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(out), before);
  }
  // Nobody listens: a network error.
  int port;
  {
    TinyHttpServer gone(200, "");
    port = std::stoi(gone.Url().substr(gone.Url().rfind(':') + 1));
  }
  RunResult run = RunImporter({"--host", "http://127.0.0.1:" + std::to_string(port), "--sheet", kSheet, "--out",
                               out.string(), "--timeout", "5"},
                              dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("network error"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(out), before);
}

TEST(LocImport, SettingsThatCouldChangeTheRequestAreRefused) {
  TempDirectory dir;
  auto out = dir.path() / "t.json";
  RunResult badSheet =
      RunImporter({"--host", "http://127.0.0.1:9", "--sheet", "../../etc?x=1", "--out", out.string()}, dir.path());
  EXPECT_EQ(badSheet.exitCode, 1);
  EXPECT_NE(badSheet.output.find("spreadsheet id"), std::string::npos);
  RunResult badKey = RunImporter({"--host", "http://127.0.0.1:9", "--sheet", kSheet, "--out", out.string()}, dir.path(),
                                 "key\r\nX-Other: 1");
  EXPECT_EQ(badKey.exitCode, 1);
  EXPECT_EQ(badKey.output.find("X-Other"), std::string::npos);
  RunResult noKey =
      RunImporter({"--host", "http://127.0.0.1:9", "--sheet", kSheet, "--out", out.string()}, dir.path(), "");
  EXPECT_EQ(noKey.exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(out));

  // The key may come from a file instead; it is still never printed.
  TinyHttpServer server(200, kSheetAnswer);
  std::ofstream(dir.path() / "key.txt") << kKey << "\n";
  RunResult fromFile = RunImporter({"--host", server.Url() + "/", "--sheet", kSheet, "--out", out.string(),
                                    "--key-file", (dir.path() / "key.txt").string()},
                                   dir.path(), "");
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.output;
  EXPECT_EQ(fromFile.output.find(kKey), std::string::npos);
  EXPECT_NE(server.Request().find("X-Goog-Api-Key: " + kKey + "\r\n"), std::string::npos);
}

TEST(LoaderCSV, ShortRowsGetEmptyCellsAndLongRowsAreCut) {
  LocalizationData data;
  LoaderCSV::ConvertToLocalizationData({{"k"}, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, {}}, data);
  ASSERT_EQ(data.LocalizationItems.size(), 3u);
  EXPECT_EQ(data.LocalizationItems[0].Name, "k");
  EXPECT_EQ(data.LocalizationItems[0].IndonesiaText, "");
  EXPECT_EQ(data.LocalizationItems[1].IndonesiaText, "i");
  EXPECT_EQ(data.LocalizationItems[2].Name, "");
}

}  // namespace
}  // namespace doz::test
