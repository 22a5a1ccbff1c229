/*
 * Drives simulated clients against running servers and measures how many of their calls arrive and
 * how late. RunLoad splits the rooms over worker threads, each owning its clients, histogram and
 * slots, and steers them through a few atomics: every worker reports ready, all are released
 * together, then the calling thread opens and closes the measured time while the workers keep
 * sending. Each call carries its send time and a flag saying whether it counts, so the receiving
 * client can work out the latency by itself. Once sending is switched off the workers drain and
 * are joined, and only then are their unlocked results merged into the figures. CPU, memory and
 * run-queue waits are read from /proc around the measured time.
 */
#include "apps/roomload/RoomLoad.h"

#include <fmt/format.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"

namespace roomload {

namespace {

using Clock = std::chrono::steady_clock;

// Latencies in 10 µs buckets up to 10 s: exact enough for p999, a few hundred KiB per thread.
class Histogram {
 public:
  void Add(double ms) {
    // 12.345 ms falls in bucket 1234, which Quantile reads back as its midpoint, 12.345. Negative
    // values go to bucket 0, and everything beyond the range is clamped into the last bucket; _max
    // keeps the exact value.
    size_t b = static_cast<size_t>(std::max(0.0, ms) * 100.0);
    ++_buckets[std::min(b, _buckets.size() - 1)];
    ++_count;
    _max = std::max(_max, ms);
  }
  void Merge(const Histogram& o) {
    for (size_t i = 0; i < _buckets.size(); ++i) _buckets[i] += o._buckets[i];
    _count += o._count;
    _max = std::max(_max, o._max);
  }
  double Quantile(double q) const {
    if (_count == 0) return 0;
    // The rank counts from zero: with 101 samples and q = 0.99 it is 99, so the walk stops in the
    // bucket that holds the 100th smallest sample.
    uint64_t rank = static_cast<uint64_t>(q * static_cast<double>(_count - 1));
    uint64_t seen = 0;
    for (size_t i = 0; i < _buckets.size(); ++i) {
      seen += _buckets[i];
      if (seen > rank) return (static_cast<double>(i) + 0.5) / 100.0;
    }
    return _max;
  }
  double Max() const { return _max; }

 private:
  std::vector<uint64_t> _buckets = std::vector<uint64_t>(1'000'000);
  uint64_t _count = 0;
  double _max = 0;
};

// The one state all workers share. slotUs and lateMs are plain fields, so RunLoad must write them
// before it stores measuring = true; a worker that loads true then sees them too.
struct Shared {
  Clock::time_point epoch = Clock::now();
  std::atomic<bool> measuring{false};
  std::atomic<bool> sending{true};
  std::atomic<int64_t> measureStartUs{0};
  int64_t slotUs = 250000;
  double lateMs = 50;
};

// Calls by the slot of the measured time they were sent in.
struct Slots {
  std::vector<uint64_t> sent, delivered, late;
  // The three vectors always grow together, so the size of sent holds for the others as well.
  // RunLoad's merge relies on that.
  void Grow(size_t slot) {
    if (slot < sent.size()) return;
    sent.resize(slot + 1);
    delivered.resize(slot + 1);
    late.resize(slot + 1);
  }
};

// One simulated player, both sender and listener. It writes to its worker's histogram and slots
// without a lock, so its callbacks have to run on that worker's thread.
struct LoadClient : rooms::ClientListener {
  LoadClient(Shared& s, Histogram& h, Slots& sl)
      : shared(s),
        histogram(h),
        slots(sl),
        client(rooms::ClientConfig{.appId = "roomload",
                                   .log =
                                       [this](rooms::LogLevel level, std::string_view text) {
                                         // The server's own words when it refuses the connection.
                                         constexpr std::string_view kRefused = "refused the connection: ";
                                         size_t at = text.find(kRefused);
                                         // Only the first refusal is kept, as the text after the
                                         // marker: "... refused the connection: full" leaves
                                         // "full".
                                         if (level == rooms::LogLevel::Error && refused.empty() &&
                                             at != std::string_view::npos)
                                           refused = text.substr(at + kRefused.size());
                                       }},
               *this) {}
  void OnRpc(const rooms::Message& m) override {
    if (m.args.size() < 2) return;
    const int32_t* sentUs = m.args[0].As<int32_t>();
    const bool* counted = m.args[1].As<bool>();
    // The flag was set by the sender, so a call sent in the measured time still counts when it
    // arrives during the drain, and a warm-up call never does.
    if (!sentUs || !counted || !*counted) return;
    ++delivered;
    // Sender and receiver live in one process and share the epoch, so the difference is a true
    // one-way latency with no clocks to align.
    double ms = (std::chrono::duration<double, std::micro>(Clock::now() - shared.epoch).count() - *sentUs) / 1000.0;
    histogram.Add(ms);
    // The slot comes from the send time, not the arrival, so that sent, delivered and late of one
    // slot speak of the same calls.
    size_t slot = SlotOf(*sentUs);
    slots.Grow(slot);
    ++slots.delivered[slot];
    if (ms > shared.lateMs) ++slots.late[slot];
  }
  size_t SlotOf(int64_t sentUs) const {
    // With 250000 µs slots, a call sent 600000 µs after the start lands in slot 2. The clamp keeps
    // a negative difference from wrapping to a huge index; slotUs must be above zero.
    return static_cast<size_t>(std::max<int64_t>(0, sentUs - shared.measureStartUs) / shared.slotUs);
  }
  void OnDisconnected(rooms::DisconnectCause cause) override { lost = rooms::CauseName(cause); }
  Shared& shared;
  Histogram& histogram;
  Slots& slots;
  rooms::Client client;
  Clock::time_point nextSend, nextFrame;
  uint64_t sent = 0, delivered = 0;
  std::string lost, refused;
};

double CpuSeconds(int pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold spaces or a ')', so fields are
  // counted from the last one. Skipping two characters lands on the state field.
  auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  // Fields after the name: state is 3; utime and stime are 14 and 15.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  // Both times are in clock ticks: 250 ticks at 100 per second are 2.5 s.
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The kernel's run-queue wait of one thread (seconds it was ready to run and had no core); -1 when unknown.
double WaitSeconds(const std::string& schedstat) {
  std::ifstream in(schedstat);
  double runNs = 0, waitNs = -1;
  // The first two numbers are nanoseconds spent running and nanoseconds spent waiting; a file that
  // cannot be read gives -1.
  if (!(in >> runNs >> waitNs)) return -1;
  return waitNs / 1e9;
}
// A server's service loops are its main thread and, with --threads, its
// shards' threads ("roomd-shardN"): their mean wait, so that a node of several
// shards reads as one of them would.
double ServerWaitSeconds(int pid) {
  double sum = 0;
  int loops = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
    std::ifstream commFile(task.path() / "comm");
    std::string comm;
    std::getline(commFile, comm);
    // The main thread is the task whose id equals the pid; other threads count only by their
    // name's prefix.
    if (task.path().filename() != std::to_string(pid) && comm.rfind("roomd-shard", 0) != 0) continue;
    double wait = WaitSeconds((task.path() / "schedstat").string());
    if (wait < 0) continue;
    sum += wait;
    ++loops;
  }
  // Waits of 0.2 s and 0.4 s give 0.3 s. When no thread could be read, the process's own schedstat
  // is tried, which may still give -1.
  return loops > 0 ? sum / loops : WaitSeconds(fmt::format("/proc/{}/schedstat", pid));
}

long RssKb(int pid) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  std::string word;
  while (in >> word)
    if (word == "VmRSS:") {
      long kb = -1;
      in >> kb;
      return kb;
    }
  return -1;
}

// Summed over the servers; -1 when one cannot be read.
template <class F>
auto OverServers(const std::vector<int>& pids, F read) -> decltype(read(0)) {
  if (pids.empty()) return -1;
  decltype(read(0)) total = 0;
  for (int pid : pids) {
    auto v = read(pid);
    // A sum that left out one server would look like a lower figure, so one failed reading makes
    // the whole unknown.
    if (v < 0) return -1;
    total += v;
  }
  return total;
}

// Its clients hold references to histogram and slots, so a Worker must stay at one address;
// RunLoad keeps each behind a unique_ptr.
struct Worker {
  std::vector<std::unique_ptr<LoadClient>> clients;  // room by room, the first of each its creator
  Histogram histogram;
  Slots slots;
  std::string failure;
  // Set by the thread itself as it starts, before it reports ready; Wait gives a meaningful answer
  // only after that.
  std::atomic<long> tid{0};
  double Wait() const { return WaitSeconds(fmt::format("/proc/self/task/{}/schedstat", tid.load())); }
};

// Each of the load's threads' run-queue wait so far.
std::vector<double> LoadWaits(const std::vector<std::unique_ptr<Worker>>& workers) {
  std::vector<double> waits;
  for (auto& w : workers) waits.push_back(w->Wait());
  return waits;
}

}  // namespace

doz::Result<LoadFigures> RunLoad(const LoadConfig& config) {
  if (config.ports.empty()) return doz::Failure("no port given");
  if (config.players < 2) return doz::Failure("a room needs at least two players");
  Shared shared;
  const long rssBefore = OverServers(config.serverPids, RssKb);
  // A room is never split between threads, so more threads than rooms would leave some idle: 16
  // threads for 10 rooms become 10.
  const int threads = std::max(1, std::min(config.threads, config.rooms));
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < threads; ++t) workers.push_back(std::make_unique<Worker>());
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  // The floor keeps a rate of zero from dividing by zero.
  const auto period = std::chrono::duration<double>(1.0 / std::max(config.rate, 0.001));
  const auto frame =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(config.frameMs));
  const auto payload = rooms::Bytes(config.bytes, 0x5A);

  // The whole life of one worker thread: connect, fill the rooms, wait for the start, send, drain,
  // disconnect. It captures RunLoad's locals by reference, so every path of RunLoad past the
  // thread start has to join the pool before returning.
  auto run = [&](int t) {
    Worker& w = *workers[static_cast<size_t>(t)];
    w.tid = static_cast<long>(syscall(SYS_gettid));
    // Rooms are dealt out in turn: with 2 threads, thread 1 takes rooms 1, 3, 5 and so on.
    for (int r = t; r < config.rooms; r += threads)
      for (int p = 0; p < config.players; ++p) {
        w.clients.push_back(std::make_unique<LoadClient>(shared, w.histogram, w.slots));
        // The port depends on the room alone, so all players of a room meet on the same node.
        uint16_t port = config.ports[static_cast<size_t>(r) % config.ports.size()];
        w.clients.back()->client.Connect(std::make_unique<rooms::EnetClientTransport>(config.host, port, 10000));
      }
    auto serviceAll = [&] {
      for (auto& c : w.clients) {
        c->client.Service();
        c->client.SendOutgoingNow();
      }
    };
    // Keeps all clients serviced while waiting for a condition, and returns its last value when
    // the time runs out. A condition that is never true makes it a plain timed service loop, as in
    // the drain.
    auto until = [&](auto done, double seconds) {
      auto end = Clock::now() + std::chrono::duration<double>(seconds);
      while (Clock::now() < end) {
        serviceAll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return done();
    };
    // Connect, then each room's creator, then its joiners. A client lost on the way ends the wait.
    auto anyLost = [&] {
      return std::any_of(w.clients.begin(), w.clients.end(), [](auto& c) { return !c->lost.empty(); });
    };
    bool ok = until(
                  [&] {
                    return anyLost() || std::all_of(w.clients.begin(), w.clients.end(),
                                                    [](auto& c) { return c->client.IsConnectedAndReady(); });
                  },
                  20) &&
              !anyLost();
    // With 6 players the creators sit at indices 0, 6, 12. The thread number in the name keeps
    // rooms of different threads apart.
    for (size_t i = 0; ok && i < w.clients.size(); i += static_cast<size_t>(config.players))
      w.clients[i]->client.CreateRoom(fmt::format("load-{}-{}", t, i), {});
    ok = ok && until(
                   [&] {
                     for (size_t i = 0; i < w.clients.size(); i += static_cast<size_t>(config.players))
                       if (!w.clients[i]->client.InRoom()) return false;
                     return true;
                   },
                   20);
    // Joiners start only once every creator is in its room, since they ask it for the name: index
    // 8 of 6-player rooms looks to 8 - 8 % 6 = 6.
    for (size_t i = 0; ok && i < w.clients.size(); ++i)
      if (i % static_cast<size_t>(config.players) != 0)
        w.clients[i]->client.JoinRoom(w.clients[i - i % static_cast<size_t>(config.players)]->client.RoomName());
    ok = ok && until(
                   [&] {
                     return std::all_of(w.clients.begin(), w.clients.end(), [](auto& c) { return c->client.InRoom(); });
                   },
                   20);
    if (!ok) {
      // The others settle a moment, so that the count says all that went wrong.
      until(
          [&] {
            return std::all_of(w.clients.begin(), w.clients.end(),
                               [](auto& c) { return !c->lost.empty() || c->client.IsConnectedAndReady(); });
          },
          1.0);
      size_t lost = 0, refused = 0, unconnected = 0;
      std::string cause, refusal;
      for (auto& c : w.clients) {
        // A refused client may also be marked lost, so refusal is tested first and each client is
        // counted under one of the two.
        if (!c->refused.empty()) {
          ++refused;
          refusal = c->refused;
        } else if (!c->lost.empty()) {
          ++lost;
          cause = c->lost;
        }
        unconnected += c->lost.empty() && c->client.State() == rooms::ClientState::Connecting;
      }
      // Say what the server said; guess at a bound only when it said nothing.
      w.failure = refused > 0 ? fmt::format("{} client(s) refused by the server: {}", refused, refusal)
                  : lost > 0  ? fmt::format("{} client(s) were disconnected ({})", lost, cause)
                  : unconnected > 0
                      ? fmt::format("{} client(s) got no answer to their connect within 20 s", unconnected)
                      : std::string("clients did not all reach their rooms in time");
    }
    // Raised after a failure as well, or RunLoad would wait for this thread forever. w.failure is
    // written before it, so RunLoad can read it once all are ready.
    ++ready;
    while (!go) {
      serviceAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ok) return;
    // Spread the clients' first calls over one period, and their frames over one frame.
    auto start = Clock::now();
    for (size_t i = 0; i < w.clients.size(); ++i) {
      // Four clients at 25 calls per second, a 40 ms period, start at 0, 10, 20 and 30 ms.
      double phase = static_cast<double>(i) / static_cast<double>(w.clients.size());
      w.clients[i]->nextSend = start + std::chrono::duration_cast<Clock::duration>(period * phase);
      w.clients[i]->nextFrame = start + std::chrono::duration_cast<Clock::duration>(frame * phase);
    }
    while (shared.sending) {
      // Read once per turn, so that the flag sent with a call and the sender's own count agree
      // even if measuring flips in between.
      bool measuring = shared.measuring;
      // Caps the sleep at 200 µs, so the thread soon notices that sending has stopped.
      auto soonest = Clock::now() + std::chrono::microseconds(200);
      for (auto& c : w.clients) {
        auto now = Clock::now();
        if (now < c->nextFrame) {
          soonest = std::min(soonest, c->nextFrame);
          continue;
        }
        // A client late by more than a few frames skips ahead rather than bursting.
        c->nextFrame = now - c->nextFrame > frame * 4 ? now + frame : c->nextFrame + frame;
        c->client.Service();
        // The calls skipped here are never sent, and show as sent falling short of offered.
        if (now - c->nextSend > frame + period * 4) c->nextSend = now;  // late beyond this frame: skip ahead
        while (c->nextSend <= now) {
          // The clock is read anew for each call, so time spent in Service above does not count as
          // latency.
          int32_t us = static_cast<int32_t>(
              std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - shared.epoch).count());
          if (c->client.Rpc(1, "RpcLoad", rooms::Target::Others, -1,
                            {rooms::Value(us), rooms::Value(measuring), rooms::Value(payload)}) &&
              measuring) {
            ++c->sent;
            size_t slot = c->SlotOf(us);
            w.slots.Grow(slot);
            ++w.slots.sent[slot];
          }
          // Steps from the planned time, not from now, so waiting for a frame does not lower the
          // rate: 30 calls per second on 10 ms frames go out at about 0, 40, 70 and 100 ms. A call
          // that Rpc turned down is not retried.
          c->nextSend += std::chrono::duration_cast<Clock::duration>(period);
        }
        c->client.SendOutgoingNow();
      }
      std::this_thread::sleep_until(soonest);
    }
    // Drain what is still on its way.
    until([] { return false; }, 1.0);
    for (auto& c : w.clients) c->client.Disconnect();
    until([] { return false; }, 0.2);
  };

  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(run, t);
  while (ready < threads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string failure;
  for (auto& w : workers)
    if (!w->failure.empty()) failure = w->failure;
  // Needed after a failure too: the workers wait on go, and the join below would otherwise never
  // end.
  go = true;
  LoadFigures f;
  if (failure.empty()) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // warm-up
    double cpu0 = OverServers(config.serverPids, CpuSeconds);
    double serverWait0 = OverServers(config.serverPids, ServerWaitSeconds);
    std::vector<double> loadWait0 = LoadWaits(workers);
    auto t0 = Clock::now();
    shared.slotUs = static_cast<int64_t>(config.slotMs * 1000);
    shared.lateMs = config.lateMs;
    // Must be stored before measuring, as SlotOf counts from it as soon as the first counted call
    // goes out.
    shared.measureStartUs = std::chrono::duration_cast<std::chrono::microseconds>(t0 - shared.epoch).count();
    shared.measuring = true;
    if (config.stallMs > 0 && !config.serverPids.empty()) {
      // A held-up server (a busy machine, a storm of page faults) as SIGSTOP makes it.
      std::this_thread::sleep_for(std::chrono::duration<double>(config.stallAt));
      kill(config.serverPids.front(), SIGSTOP);
      std::this_thread::sleep_for(std::chrono::duration<double>(config.stallMs / 1000.0));
      kill(config.serverPids.front(), SIGCONT);
      // Sleeps to a fixed end, so the stall is part of the measured time and not added to it,
      // unless it outlasts that time by itself.
      std::this_thread::sleep_until(t0 + std::chrono::duration<double>(config.seconds));
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(config.seconds));
    }
    shared.measuring = false;
    // The time that really passed, not config.seconds; the rates and the offered load are worked
    // out from it.
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu1 = OverServers(config.serverPids, CpuSeconds);
    if (cpu0 >= 0 && cpu1 >= 0) f.serverCpu = (cpu1 - cpu0) / f.seconds;
    double serverWait1 = OverServers(config.serverPids, ServerWaitSeconds);
    if (serverWait0 >= 0 && serverWait1 >= 0) f.serverWaitSeconds = serverWait1 - serverWait0;
    std::vector<double> loadWait1 = LoadWaits(workers);
    // Takes the thread that waited longest, as one starved thread is enough to spoil its clients'
    // latencies. Threads with an unknown reading are passed over.
    for (size_t i = 0; i < loadWait1.size(); ++i)
      if (loadWait0[i] >= 0 && loadWait1[i] >= 0)
        f.loadWaitSeconds = std::max(f.loadWaitSeconds, loadWait1[i] - loadWait0[i]);
    f.serverRssKb = OverServers(config.serverPids, RssKb);
    f.serverRssBeforeKb = rssBefore;
  }
  shared.sending = false;
  // The histograms, slots and counters have no locks; they may be read only after this.
  for (auto& t : pool) t.join();
  if (!failure.empty()) return doz::Failure(failure);

  Histogram all;
  for (auto& w : workers) {
    all.Merge(w->histogram);
    f.slots.resize(std::max(f.slots.size(), w->slots.sent.size()));
    for (size_t i = 0; i < w->slots.sent.size(); ++i) {
      // Each call should reach everyone else in the room: 10 calls among 6 players make 50
      // deliveries.
      f.slots[i].expected += w->slots.sent[i] * static_cast<uint64_t>(config.players - 1);
      f.slots[i].delivered += w->slots.delivered[i];
      f.slots[i].late += w->slots.late[i];
    }
    for (auto& c : w->clients) {
      f.sent += c->sent;
      f.delivered += c->delivered;
      ++f.clients;
      // The client's own Disconnect at the end is not a loss, so that cause is left out.
      if (!c->lost.empty() && c->lost != "DisconnectByClientLogic") {
        ++f.disconnected;
        f.disconnectCause = c->lost;
      }
    }
  }
  f.expected = f.sent * static_cast<uint64_t>(config.players - 1);
  // 60 clients at 30 calls per second over 10 s offer 18000 calls; the 0.5 rounds to the nearest
  // whole call.
  f.offered = static_cast<uint64_t>(static_cast<double>(f.clients) * config.rate * f.seconds + 0.5);
  f.deliveriesPerSecond = static_cast<double>(f.delivered) / f.seconds;
  f.deliveryRatio = f.expected ? static_cast<double>(f.delivered) / static_cast<double>(f.expected) : 0;
  // A client may send a call more than its share (its first calls are spread over one period).
  const double offeredDeliveries = static_cast<double>(std::max(f.offered, f.sent)) * (config.players - 1);
  f.offeredRatio = offeredDeliveries > 0 ? static_cast<double>(f.delivered) / offeredDeliveries : 0;
  // Capped at 1 for clients that sent a call more than their share; with nothing offered the load
  // counts as having kept up.
  f.sentRatio = f.offered ? std::min(1.0, static_cast<double>(f.sent) / static_cast<double>(f.offered)) : 1;
  f.p50Ms = all.Quantile(0.5);
  f.p99Ms = all.Quantile(0.99);
  f.p999Ms = all.Quantile(0.999);
  f.maxMs = all.Max();
  return f;
}

}  // namespace roomload
