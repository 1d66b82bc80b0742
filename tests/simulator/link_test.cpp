/* link_test.cpp - from the TCP connection to CONNECTED: certificates, upgrade, credentials, limits. */
#include <sys/stat.h>

#include <fstream>

#include "fixture.h"

namespace quor_test {
namespace {

using quor_simulator::Certificate;
using quor_simulator::Error;
using quor_simulator::Milliseconds;
using quor_simulator::Options;
using quor_simulator::Simulator;

constexpr char kConnect12[] = "CONNECT\naccept-version:1.2\nhost:x\n\n";

class Link : public SimulatorTest {
protected:
    ConnectResult TryConnect(const ConnectOptions& options = {}) {
        RawClient client;
        return client.Connect(simulator().port(), simulator().caFile(), options);
    }
};

TEST_F(Link, UpgradesWithCredentials) {
    Start();
    const ConnectResult result = TryConnect();
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 101U);
    EXPECT_EQ(result.protocol, "v12.stomp");
}

TEST_F(Link, ChoosesTheBestProtocolOffered) {
    Start();
    ConnectOptions options;
    options.protocols = "v10.stomp, chat,v11.stomp";
    EXPECT_EQ(TryConnect(options).protocol, "v11.stomp");
    options.protocols = "chat";
    EXPECT_EQ(TryConnect(options).protocol, "");
    options.protocols = "";
    const ConnectResult result = TryConnect(options);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.protocol, "");
}

TEST_F(Link, WrongCredentialsAre401WithAChallenge) {
    Start();
    for (const char* wrong : {"Basic dGVybWluYWw6d3Jvbmc=", "Basic", "Basic ", "", "Bearer abc",
                              "Basic dGVybWluYWw6cXVvci1kZW1vdGVybWluYWw6cXVvci1kZW1v"}) {
        ConnectOptions options;
        options.authorization = wrong;
        const ConnectResult result = TryConnect(options);
        EXPECT_EQ(result.status, 401U) << wrong;
        EXPECT_EQ(result.challenge.substr(0, 6), "Basic ") << wrong;
    }
    EXPECT_EQ(simulator().GetStatistics().upgrades401, 6U);
    EXPECT_EQ(simulator().GetStatistics().linksAccepted, 0U);
}

TEST_F(Link, CredentialsCanChange) {
    Start();
    simulator().SetCredentials("someone", "else");
    EXPECT_EQ(TryConnect().status, 401U);
    simulator().SetCredentials("terminal", "quor-demo");
    EXPECT_EQ(TryConnect().status, 101U);
}

TEST_F(Link, SchemeNameIsCaseInsensitive) {
    Start();
    ConnectOptions options;
    options.authorization = "bASIC dGVybWluYWw6cXVvci1kZW1v";
    EXPECT_EQ(TryConnect(options).status, 101U);
}

TEST_F(Link, WithoutAuthorizationItIsAManagementLink) {
    Start();
    ConnectOptions options;
    options.authorization = std::nullopt;
    RawClient client;
    ASSERT_TRUE(client.Connect(simulator().port(), simulator().caFile(), options).ok);
    client.SendFrame(kConnect12); /* its answer tells that the server has entered the link */
    ASSERT_TRUE(client.ReadFrame());
    ASSERT_EQ(simulator().Links().size(), 1U);
    EXPECT_TRUE(simulator().Links()[0].manager);
}

TEST_F(Link, AManagementLinkIsConnectedWithoutConnect) {
    Start();
    ConnectOptions options;
    options.authorization = std::nullopt;
    RawClient client;
    ASSERT_TRUE(client.Connect(simulator().port(), simulator().caFile(), options).ok);
    ASSERT_TRUE(simulator().WaitForLinkCount(1, kPatience));
    const auto links = simulator().Links();
    EXPECT_TRUE(links[0].connected);
    EXPECT_EQ(links[0].stompVersion, "");
    EXPECT_EQ(simulator().PublishRaw("raw"), 1U);
    EXPECT_EQ(client.ReadMessage(), "raw");
}

TEST_F(Link, ManagementLinksCanBeForbidden) {
    Options settings;
    settings.allowManagerLinks = false;
    Start(settings);
    ConnectOptions options;
    options.authorization = std::nullopt;
    EXPECT_EQ(TryConnect(options).status, 401U);
}

TEST_F(Link, OtherPathsAre404) {
    Start();
    for (const char* path : {"/", "/conf-portal", "/conf-portal/websocket/x", "/CONF-PORTAL/websocket"}) {
        ConnectOptions options;
        options.path = path;
        EXPECT_EQ(TryConnect(options).status, 404U) << path;
    }
    ConnectOptions plain;
    plain.upgrade = false;
    plain.path = "/index.html";
    EXPECT_EQ(TryConnect(plain).status, 404U);
}

TEST_F(Link, PlainRequestIsToldToUpgrade) {
    Start();
    ConnectOptions plain;
    plain.upgrade = false;
    EXPECT_EQ(TryConnect(plain).status, 426U);
}

TEST_F(Link, UpgradesCanBeRefused) {
    Start();
    simulator().RefuseUpgrades(503, 2);
    EXPECT_EQ(TryConnect().status, 503U);
    EXPECT_EQ(TryConnect().status, 503U);
    EXPECT_EQ(TryConnect().status, 101U);
    simulator().RefuseUpgrades(500);
    EXPECT_EQ(TryConnect().status, 500U);
    simulator().RefuseUpgrades(0);
    EXPECT_EQ(TryConnect().status, 101U);
    EXPECT_EQ(simulator().GetStatistics().linksRefused, 3U);
}

TEST_F(Link, ConnectCanBeRefused) {
    Start();
    simulator().RefuseConnect("no such terminal", 1);
    RawClient client;
    ASSERT_TRUE(client.Connect(simulator().port(), simulator().caFile()).ok);
    client.SendFrame(kConnect12);
    const auto frame = client.ReadFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->command, "ERROR");
    EXPECT_EQ(frame->Header("message"), "no such terminal");
    EXPECT_TRUE(client.WaitForEnd());
    RawClient next;
    EXPECT_TRUE(Connect(next));
}

TEST_F(Link, FaultyCertificatesAreSeenByTheClient) {
    Start();
    for (const Certificate kind : {Certificate::kWrongHost, Certificate::kExpired, Certificate::kNotYetValid,
                                   Certificate::kSelfSigned}) {
        simulator().UseCertificate(kind);
        const ConnectResult result = TryConnect();
        EXPECT_FALSE(result.ok) << static_cast<int>(kind);
        EXPECT_EQ(result.status, 0U);
        EXPECT_NE(result.error.find("certificate verify failed"), std::string::npos) << result.error;
    }
    simulator().UseCertificate(Certificate::kGood);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        ConnectOptions options;
        options.host = host;
        EXPECT_TRUE(TryConnect(options).ok) << host;
    }
}

TEST_F(Link, WrongHostCertificateIsGoodForItsHost) {
    Start();
    simulator().UseCertificate(Certificate::kWrongHost);
    ConnectOptions options;
    options.host = "wrong.host.invalid";
    EXPECT_TRUE(TryConnect(options).ok);
}

TEST_F(Link, RestartTakesTheSamePort) {
    Start();
    const std::uint16_t port = simulator().port();
    for (int i = 0; i < 5; ++i) {
        RawClient client;
        ASSERT_TRUE(Connect(client));
        simulator().Stop();
        EXPECT_FALSE(simulator().running());
        EXPECT_TRUE(client.WaitForEnd());
        EXPECT_TRUE(simulator().Links().empty());
        EXPECT_FALSE(TryConnect().ok);
        simulator().Start();
        EXPECT_EQ(simulator().port(), port);
    }
    EXPECT_EQ(simulator().GetStatistics().linksAccepted, 5U);
    EXPECT_EQ(simulator().GetStatistics().linksEnded, 5U);
}

TEST_F(Link, PortInUseIsAnError) {
    Start();
    Options options;
    options.stateDirectory = StateDirectory();
    options.port = simulator().port();
    Simulator second(options);
    try {
        second.Start();
        FAIL() << "two simulators on one port";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot listen on 127.0.0.1 port"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(second.running());
    EXPECT_EQ(second.Publish("/x", "y"), 0U);
    second.Stop();
}

TEST_F(Link, BadOptionsAreErrors) {
    const auto message = [](Options options) -> std::string {
        Simulator simulator(std::move(options));
        try {
            simulator.Start();
        } catch (const Error& error) {
            return error.what();
        }
        return "";
    };
    Options options;
    EXPECT_NE(message(options), "");
    options.stateDirectory = StateDirectory();
    options.address = "nowhere";
    EXPECT_EQ(message(options), "\"nowhere\" is no IP address");
    options.address = "127.0.0.1";
    options.speed = 0;
    EXPECT_EQ(message(options), "speed must be greater than 0");
    options.speed = 1;
    options.stateDirectory = "/proc/nothing/here";
    EXPECT_NE(message(options).find("/proc/nothing"), std::string::npos);
}

TEST_F(Link, TooManyConnectionsAreClosedAtOnce) {
    Options settings;
    settings.maxLinks = 2;
    Start(settings);
    RawClient first;
    RawClient second;
    ASSERT_TRUE(Connect(first));
    ASSERT_TRUE(Connect(second));
    EXPECT_FALSE(TryConnect().ok);
    first.Close();
    ASSERT_TRUE(simulator().WaitForLinkCount(1, kPatience));
}

TEST_F(Link, SilenceBeforeConnectEndsTheLink) {
    Options settings;
    settings.handshakeTimeout = Milliseconds(2000); /* TLS and the upgrade fit, however slow */
    Start(settings);
    RawClient client;
    ASSERT_TRUE(client.Connect(simulator().port(), simulator().caFile()).ok);
    const auto frame = client.ReadFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Header("message"), "no CONNECT in time");
    EXPECT_TRUE(client.WaitForEnd());
}

TEST_F(Link, ListsLinksWithWhatWasAgreed) {
    Options settings;
    settings.heartBeatSend = Milliseconds(60000);
    settings.heartBeatReceive = Milliseconds(0);
    Start(settings);
    RawClient client;
    ASSERT_TRUE(Connect(client, "CONNECT\naccept-version:1.1\nheart-beat:1000,2000\n\n"));
    const auto links = simulator().Links();
    ASSERT_EQ(links.size(), 1U);
    EXPECT_TRUE(links[0].connected);
    EXPECT_FALSE(links[0].manager);
    EXPECT_EQ(links[0].stompVersion, "1.1");
    EXPECT_EQ(links[0].heartBeatSend.count(), 60000);
    EXPECT_EQ(links[0].heartBeatReceive.count(), 0);
    EXPECT_EQ(links[0].peer.substr(0, 10), "127.0.0.1:");
    client.Abandon();
    EXPECT_TRUE(simulator().WaitForLinkCount(0, kPatience));
}

TEST(Identities, AreReusedAndKeysAreSecret) {
    const TemporaryDirectory directory;
    const auto content = [&](const char* name) {
        std::ifstream file(directory.path() + "/" + name);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    Options options;
    options.stateDirectory = directory.path();
    std::string ca;
    std::string server;
    for (int round = 0; round < 2; ++round) {
        Simulator simulator(options);
        simulator.Start();
        EXPECT_EQ(simulator.caFile(), directory.path() + "/ca.pem");
        if (round == 0) {
            ca = content("ca.pem");
            server = content("server.pem");
        }
        EXPECT_EQ(content("ca.pem"), ca);
        EXPECT_EQ(content("server.pem"), server);
    }
    for (const char* name : {"ca-key.pem", "server-key.pem"}) {
        struct stat status {};
        ASSERT_EQ(::stat((directory.path() + "/" + name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777U, 0600U) << name;
    }
    std::ofstream(directory.path() + "/ca.pem") << "nonsense";
    Simulator simulator(options);
    EXPECT_THROW(simulator.Start(), Error);
}

}  // namespace
}  // namespace quor_test
