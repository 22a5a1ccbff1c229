// dozivaduv in the browser: the page's arguments (from its address), the
// profile read back from IndexedDB, then one frame of the game per animation
// frame. The page's tests read the shell's state through the exported calls.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "apps/web/WebClient.h"
#include "platform/web/PhoneKeyboard.h"
#include "platform/web/ProfileStorage.h"

namespace {

// The page's own script shows what became of the start.
EM_JS(void, doz_page_failed, (const char* why), {
  if (Module.dozFailed) Module.dozFailed(UTF8ToString(why));
});
EM_JS(void, doz_page_started, (), {
  if (Module.dozStarted) Module.dozStarted();
});

struct Page {
  doz::web::WebOptions options;
  std::unique_ptr<doz::web::ProfileStorage> profile;
  std::unique_ptr<doz::web::WebClient> client;
  bool failed = false;
  std::string reply;  // the last exported call's answer, kept until the next
};

// The browser calls back into C only through plain functions: this is the one
// page of this program.
Page* g_page = nullptr;

void RunFrame(void* arg) {
  Page& page = *static_cast<Page*>(arg);
  if (page.failed) return;
  if (!page.client) {
    if (!page.profile->Loaded()) return;
    auto client = doz::web::WebClient::Create(*page.profile, page.options);
    if (!client) {
      std::fprintf(stderr, "dozivaduv: %s\n", client.Error().c_str());
      doz_page_failed(client.Error().c_str());
      page.failed = true;
      return;
    }
    page.client = std::move(*client);
    doz_page_started();
  }
  page.client->Frame();
}

}  // namespace

extern "C" {
// JSON of the shell's state ("{}" before the game started).
EMSCRIPTEN_KEEPALIVE const char* doz_state() {
  if (!g_page || !g_page->client) return "{}";
  g_page->reply = g_page->client->StateJson();
  return g_page->reply.c_str();
}
// JSON of a shown widget's pixel rect ("{}" when none shows).
EMSCRIPTEN_KEEPALIVE const char* doz_widget(const char* name) {
  if (!g_page || !g_page->client || !name) return "{}";
  g_page->reply = g_page->client->WidgetJson(name);
  return g_page->reply.c_str();
}
}

extern "C" {
// The page's text input (the phone's keyboard): whether a touch at this CSS
// point would focus a text field, what the input holds, and the end of editing.
EMSCRIPTEN_KEEPALIVE int doz_keyboard_field_at(double x, double y) {
  return g_page && g_page->client && g_page->client->TextFieldAt(x, y) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void doz_keyboard_typed(const char* value) {
  if (g_page && g_page->client && value) g_page->client->Keyboard().Typed(value);
}
EMSCRIPTEN_KEEPALIVE void doz_keyboard_done() {
  if (g_page && g_page->client) g_page->client->Keyboard().Done();
}
}

int main(int argc, char** argv) {
  auto* page = new Page();  // lives as long as the page
  g_page = page;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--server") {
      page->options.server = value;
    } else if (key == "--name") {
      page->options.name = value;
    } else if (key == "--seats") {
      int n = std::atoi(value.c_str());
      if (n >= 2 && n <= 6) page->options.botSeats = n;
    } else if (key == "--frame-time") {
      float t = std::strtof(value.c_str(), nullptr);
      // A frame of 1 ms to a quarter second, as the game's own clamp.
      if (t >= 0.001f && t <= 0.25f) {
        page->options.frameTime = t;
      } else {
        std::fprintf(stderr, "dozivaduv: --frame-time %s is not 0.001..0.25 seconds; the clock's is used\n",
                     value.c_str());
      }
    } else if (key == "--autopilot") {
      page->options.autopilot = value;
    } else if (key == "--bot-dozivaduv") {
      page->options.botDozivaduv = value == "1";
    } else if (key == "--bot-skill") {
      page->options.botSkill = value;
    } else if (key == "--quality") {
      page->options.quality = value;
    } else {
      std::fprintf(stderr, "dozivaduv: unknown page argument %s\n", key.c_str());
    }
  }
  page->profile = std::make_unique<doz::web::ProfileStorage>(page->options.dataDir);
  // The browser's animation frames pace the loop.
  emscripten_set_main_loop_arg(&RunFrame, page, 0, 1);
  return 0;
}
