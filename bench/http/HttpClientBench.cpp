// HttpClient against a bare libcurl handle on loopback, and the time Close takes to
// bring a hung request back.
//
//   http_bench --benchmark_filter=Sequential   (1000 GETs each; compare items/s)
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "http/HttpClient.h"

namespace {

// Answers GETs from a server thread of its own. The constructor returns only once the server is
// running, so a benchmark can send its first request straight away.
class Loopback {
  public:
    Loopback() {
        myServer.set_tcp_nodelay(true);
        // Far above the 1000 requests of a run, so the server does not end a kept-alive connection
        // because of its request count.
        myServer.set_keep_alive_max_count(100000);
        myServer.Get("/ptz", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
        // Binding happens on the constructing thread, before the server thread starts, so the port
        // is known by the time Url can be called.
        myPort = myServer.bind_to_any_port("127.0.0.1");
        myThread = std::thread([this] { myServer.listen_after_bind(); });
        while (!myServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Loopback() {
        // Stopping makes the listening call return; without it the join would wait forever.
        myServer.stop();
        myThread.join();
    }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(myPort) + "/ptz?continuouspantiltmove=10,0";
    }

  private:
    httplib::Server myServer;
    std::thread myThread;
    int myPort = 0;
};

// Accepts connections in the kernel backlog and never answers.
class SilentPeer {
  public:
    SilentPeer() {
        myFd = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, which lets the kernel choose a free one; getsockname then reads
        // back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(myFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // No connection is ever accepted, so they pile up in the backlog. One run opens about 50,
        // well below 256.
        listen(myFd, 256);
        socklen_t length = sizeof address;
        getsockname(myFd, reinterpret_cast<sockaddr*>(&address), &length);
        myPort = ntohs(address.sin_port);
    }
    ~SilentPeer() { close(myFd); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(myPort) + "/ptz"; }

  private:
    int myFd = -1;
    int myPort = 0;
};

void BM_SequentialGetsHttpClient(benchmark::State& state) {
    Loopback server;
    const std::string url = server.Url();
    // One client serves all iterations, so connections can be reused; the connections counter
    // shows how many were really opened.
    vjm::HttpClient client;
    client.SetProxy("", "", "");
    for (auto _ : state) {
        std::uint32_t status = 0;
        if (client.OpenURL(url, &status, nullptr, nullptr, false, nullptr) != vjm::S_OK)
            state.SkipWithError("request failed");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["connections"] = static_cast<double>(client.ConnectionsOpened());
}
BENCHMARK(BM_SequentialGetsHttpClient)
    ->Iterations(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Must return the full byte count, since libcurl takes a smaller one as a write error and fails
// the transfer. Without a callback the body would go to standard output.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

void BM_SequentialGetsBareCurl(benchmark::State& state) {
    Loopback server;
    const std::string url = server.Url();
    // The handle is kept across iterations because libcurl reuses its open connection between
    // transfers, as a fair comparison needs.
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    for (auto _ : state) {
        // libcurl writes the response code through a pointer to long, so no narrower type will do.
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK)
            state.SkipWithError("request failed");
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        benchmark::DoNotOptimize(status);
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SequentialGetsBareCurl)
    ->Iterations(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// From the Close call on another thread to the return of the hung OpenURL.
void BM_CloseToReturnOfHungRequest(benchmark::State& state) {
    SilentPeer peer;
    const std::string url = peer.Url();
    for (auto _ : state) {
        // A fresh client each time, since the previous one has been closed.
        vjm::HttpClient client;
        client.SetProxy("", "", "");
        client.SetConnectionTimeout(60000);
        // Written by the owner thread and read only after the join, which orders the two accesses
        // without a lock.
        std::chrono::steady_clock::time_point returned;
        std::thread owner([&] {
            std::uint32_t status = 0;
            client.OpenURL(url, &status, nullptr, nullptr, false, nullptr);
            returned = std::chrono::steady_clock::now();
        });
        // Let the request reach the peer and block there.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Taken just before Close, so the interval covers the call itself and the wake-up of the
        // blocked thread, but not the 20 ms pause or the join.
        const auto closing = std::chrono::steady_clock::now();
        client.Close(true);
        owner.join();
        state.SetIterationTime(std::chrono::duration<double>(returned - closing).count());
    }
}
BENCHMARK(BM_CloseToReturnOfHungRequest)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
