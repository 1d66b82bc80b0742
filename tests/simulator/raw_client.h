/*
 * raw_client.h - a WebSocket client over TLS for the simulator's tests that sends exactly the bytes it is
 * told to and shows exactly what came back. It shares no code with the simulator.
 *
 * Threads: one thread at a time. Every operation ends within kPatience or reports a failure.
 */
#ifndef QUOR_TESTS_SIMULATOR_RAW_CLIENT_H
#define QUOR_TESTS_SIMULATOR_RAW_CLIENT_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor_test {

/* Far above what a loaded machine needs; reached only by a test that fails. */
inline constexpr std::chrono::seconds kPatience{20};

struct ConnectOptions {
    std::string host = "127.0.0.1"; /* the name that the certificate must carry */
    std::string path = "/conf-portal/websocket";
    std::optional<std::string> authorization = "Basic dGVybWluYWw6cXVvci1kZW1v"; /* terminal:quor-demo */
    std::string protocols = "v12.stomp";
    bool upgrade = true; /* false: a plain GET */
};

struct ConnectResult {
    bool ok = false;
    unsigned int status = 0; /* of the HTTP answer; 0: there was none */
    std::string protocol;    /* Sec-WebSocket-Protocol of the answer */
    std::string challenge;   /* WWW-Authenticate of the answer */
    std::string error;
};

struct StompFrame {
    std::string command;
    std::vector<std::pair<std::string, std::string>> headers; /* as on the wire */
    std::string body;

    std::string Header(const std::string& name) const; /* empty if absent */
};

class RawClient {
public:
    RawClient();
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    ConnectResult Connect(std::uint16_t port, const std::string& caFile, const ConnectOptions& options = {});
    /* Connect, then CONNECT and its CONNECTED. */
    bool ConnectStomp(std::uint16_t port, const std::string& caFile,
                      const std::string& connect = "CONNECT\naccept-version:1.2\nhost:x\n\n");

    /* text gets its NUL here. */
    bool SendFrame(const std::string& text);
    bool SendRaw(const std::string& bytes, bool binary = false);
    /* One whole WebSocket message, nothing when the link ended or the time is over. */
    std::optional<std::string> ReadMessage(std::chrono::milliseconds timeout = kPatience);
    /* The next STOMP frame from any number of messages; heart-beats are counted and skipped. */
    std::optional<StompFrame> ReadFrame(std::chrono::milliseconds timeout = kPatience);
    /* Reads until the link ends; false: it did not. */
    bool WaitForEnd(std::chrono::milliseconds timeout = kPatience);
    bool Close();   /* WebSocket close handshake */
    void Abandon(); /* TCP connection gone without a word */

    std::size_t heartBeats() const;
    bool lastWasBinary() const;
    std::optional<std::uint16_t> closeCode() const; /* of the server's close frame */
    std::string lastError() const;

private:
    bool ConnectTls(std::uint16_t port, const std::string& caFile, const std::string& host);
    ConnectResult Get(const ConnectOptions& options);
    ConnectResult Upgrade(const ConnectOptions& options);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quor_test

#endif
