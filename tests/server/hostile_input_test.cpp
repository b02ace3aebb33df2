// Requests an attacker would send, grouped by what they aim at: the framing, the memory a
// connection holds, its slot and its time. Each must be refused or cut off, and the server must
// go on answering everyone else.
#include "server/http/admission.hpp"
#include "server/http/connection_slots.hpp"
#include "server/http/open_file_limit.hpp"
#include "server/http/operator_key.hpp"
#include "tests/server/report_samples.hpp"
#include "tests/server/server_fixture.hpp"

#include <algorithm>
#include <array>
#include <future>

namespace {

using namespace std::chrono_literals;

int StatusLines(const std::string& bytes)
{
    int count = 0;
    for (auto at = bytes.find("HTTP/1."); at != std::string::npos;
         at = bytes.find("HTTP/1.", at + 1))
        ++count;
    return count;
}

std::string Chunked(const std::string& trailer)
{
    return "POST /vorn/a20140220checkmachine/postInfo.php HTTP/1.1\r\nHost: x\r\n"
           "Transfer-Encoding: chunked\r\n\r\n5\r\nu=123\r\n0\r\n" +
           trailer + "\r\n";
}

class HostileInput : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mOptions.operatorKey = "an-operator-key-of-128-bits-at-least";
        mOptions.requestDeadline = 1500ms;
        mOptions.headerDeadline = 300ms;
        mOptions.maxConnections = 32;
        mServer = std::make_unique<RunningServer>(mFolder, mOptions);
    }
    void TearDown() override
    {
        mServer.reset();
        std::filesystem::remove_all(mFolder);
    }
    void ExpectStillServing() { EXPECT_EQ(Get(mServer->Port(), "/").rfind("HTTP/1.0 200", 0), 0u); }
    std::string mFolder = FreshSqliteFolder();
    ServerOptions mOptions;
    std::unique_ptr<RunningServer> mServer;
};

// Any Transfer-Encoding is refused after the headers: no body, trailer or smuggled second
// request is ever read from that connection.
TEST_F(HostileInput, TransferEncodingIsRefusedAndTheConnectionClosed)
{
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"a 70 KB trailer field", Chunked("X-Long: " + std::string(70 * 1024, 'a') + "\r\n")},
        {"a 70 KB trailer name", Chunked(std::string(70 * 1024, 'n') + ": v\r\n")},
        {"a trailer line that never ends", Chunked(std::string(300 * 1024, 't'))},
        {"a chunk extension that never ends",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;" + std::string(300 * 1024, 'e')},
        {"the key as a trailer",
         "GET /export.csv HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n"
         "Authorization: Bearer an-operator-key-of-128-bits-at-least\r\n\r\n"},
        {"gzip, then a second request",
         "GET / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nGET /nothing HTTP/1.1\r\n\r\n"},
        {"chunked, identity, then a second request",
         "GET / HTTP/1.1\r\nTransfer-Encoding: chunked, identity\r\n\r\n"
         "GET /nothing HTTP/1.1\r\n\r\n"},
        {"a quoted coding", "GET / HTTP/1.1\r\nTransfer-Encoding: \"chunked\"\r\n\r\n"},
        {"HTTP/1.0", "GET / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"an empty coding", "GET / HTTP/1.1\r\nTransfer-Encoding:\r\n\r\n"},
        {"beside a Content-Length", "POST / HTTP/1.1\r\nContent-Length: 3\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
    };
    for (const auto& hostile : cases) {
        const Received reply = Exchange(mServer->Port(), hostile.request, 3s);
        EXPECT_EQ(reply.bytes.rfind("HTTP/1.", 0), 0u) << hostile.name;
        EXPECT_NE(reply.bytes.find(" 400 "), std::string::npos) << hostile.name << reply.bytes;
        EXPECT_EQ(StatusLines(reply.bytes), 1) << hostile.name << reply.bytes;
        EXPECT_EQ(reply.bytes.find("received,peer"), std::string::npos) << hostile.name;
        EXPECT_TRUE(reply.closed) << hostile.name;
    }
    ExpectStillServing();
}

// What a connection may make the server hold stays bounded; the bound answers 4xx and closes.
TEST_F(HostileInput, OversizedHeadersAndBodiesAreCutOff)
{
    const std::string page = "GET / HTTP/1.1\r\n";
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"a header line that never ends", page + "X: " + std::string(300 * 1024, 'h'), " 431 "},
        {"many small headers",
         page +
             [] {
                 std::string many;
                 for (int i = 0; i < 4000; ++i)
                     many += "X-" + std::to_string(i) + ": v\r\n";
                 return many;
             }() +
             "\r\n",
         " 431 "},
        {"more than a hundred tiny fields",
         page +
             [] {
                 std::string many;
                 for (int i = 0; i < 101; ++i)
                     many += "a:\r\n";
                 return many;
             }() +
             "\r\n",
         " 431 "},
        {"a folded header line", page + "Host: x\r\nA: b\r\n c\r\n\r\n", " 400 "},
        {"a fold after an empty value", page + "A:\r\n\tc\r\nHost: x\r\n\r\n", " 400 "},
        {"a request line that never ends", "GET /" + std::string(300 * 1024, 'p'), " 431 "},
        {"a body beyond the bound", PostRequest(std::string(200 * 1024, 'b'), mServer->Port()),
         " 413 "},
        {"a Content-Length beyond any bound",
         "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", " 4"},
        {"two differing lengths",
         "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", " 400 "},
    };
    for (const auto& hostile : cases) {
        const Received reply = Exchange(mServer->Port(), hostile.request, 3s);
        EXPECT_NE(reply.bytes.find(hostile.status), std::string::npos)
            << hostile.name << reply.bytes;
        EXPECT_TRUE(reply.closed) << hostile.name;
    }
    ExpectStillServing();
}

// The status codes of the replies in `bytes`, in order.
std::vector<std::string> Statuses(const std::string& bytes)
{
    std::vector<std::string> statuses;
    for (auto at = bytes.find("HTTP/1.1 "); at != std::string::npos;
         at = bytes.find("HTTP/1.1 ", at + 1))
        statuses.push_back(bytes.substr(at + 9, 3));
    return statuses;
}

// Sends the pieces 50 ms apart on one connection, then reads until the server closes it.
Received SentInPieces(unsigned short port, const std::vector<std::string>& pieces)
{
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket = Connected(io, port);
    boost::system::error_code ignored;
    for (const std::string& piece : pieces) {
        asio::write(socket, asio::buffer(piece), ignored);
        std::this_thread::sleep_for(50ms);
    }
    Received received;
    std::array<char, 4096> chunk;
    std::function<void()> read = [&] {
        socket.async_read_some(asio::buffer(chunk),
                               [&](const boost::system::error_code& ec, std::size_t n) {
                                   received.bytes.append(chunk.data(), n);
                                   if (ec)
                                       received.closed = true;
                                   else
                                       read();
                               });
    };
    read();
    io.run_for(3s);
    return received;
}

// A body is taken whether it came with its headers or after them, in one piece or several, and
// never beyond its length: what follows it in the same segment is the next request.
TEST_F(HostileInput, BodiesAreTakenWithTheirHeadersOrAfterThem)
{
    const unsigned short port = mServer->Port();
    const auto report = [port](const std::string& account) {
        std::string post = PostRequest(SampleForm(account), port);
        return post.replace(post.find("HTTP/1.0"), 8, "HTTP/1.1");
    };
    const std::string last = "GET /healthz HTTP/1.1\r\nConnection: close\r\n\r\n";
    const std::string split = report("100801");
    const std::size_t body = split.find("\r\n\r\n") + 4;
    const std::string halves = report("100802");
    const std::string oversized = "POST " + std::string(kReportPath) +
                                  " HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" +
                                  std::string(70000, 'b');
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> statuses;
        std::size_t recorded;
    } cases[] = {
        {"two reports and a read in one segment",
         {report("100803") + report("100804") + last},
         {"200", "200", "200"},
         2},
        {"a short body and the next request in one read",
         {"POST /nothing HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde" + last},
         {"404", "200"},
         0},
        {"the body after its headers",
         {split.substr(0, body), split.substr(body) + last},
         {"200", "200"},
         1},
        {"the body in halves, the first with the headers",
         {halves.substr(0, body + 10), halves.substr(body + 10, 20),
          halves.substr(body + 30) + last},
         {"200", "200"},
         1},
        {"a read, then a report whose body follows in the next segment",
         {"GET /healthz HTTP/1.1\r\n\r\n" + report("100805").substr(0, body),
          report("100805").substr(body) + last},
         {"200", "200", "200"},
         1},
        {"a body beyond the bound with its headers, then a request",
         {oversized + last},
         {"413"},
         0},
    };
    for (const auto& c : cases) {
        const Received reply = SentInPieces(port, c.pieces);
        EXPECT_EQ(Statuses(reply.bytes), c.statuses) << c.name << reply.bytes;
        std::size_t recorded = 0;
        for (auto at = reply.bytes.find("\"ret_code\":0"); at != std::string::npos;
             at = reply.bytes.find("\"ret_code\":0", at + 1))
            ++recorded;
        EXPECT_EQ(recorded, c.recorded) << c.name << reply.bytes;
        EXPECT_TRUE(reply.closed) << c.name;
    }
    ExpectStillServing();
}

// A connection carries a bounded number of requests: a pipelined run is cut at its share.
TEST_F(HostileInput, AConnectionsRequestsAreBounded)
{
    std::string run;
    for (std::size_t i = 0; i <= mOptions.maxRequestsPerConnection; ++i)
        run += "GET /healthz HTTP/1.1\r\n\r\n";
    const Received reply = Exchange(mServer->Port(), run, 3s);
    EXPECT_EQ(StatusLines(reply.bytes), static_cast<int>(mOptions.maxRequestsPerConnection));
    EXPECT_NE(reply.bytes.rfind("Connection: close"), std::string::npos);
    EXPECT_TRUE(reply.closed);
}

// A connection takes no new request once its lifetime has passed: a client that reads its replies
// slowly cannot keep its slot for a hundred replies' deadlines.
TEST_F(HostileInput, AConnectionsTimeIsBounded)
{
    mOptions.connectionLifetime = 300ms;
    mOptions.headerDeadline = 1s; // idle past the lifetime, not past the wait for a request
    mServer = std::make_unique<RunningServer>(mFolder, mOptions);
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), mServer->Port()});
    const auto ask = [&socket] {
        asio::write(socket, asio::buffer(std::string("GET /healthz HTTP/1.1\r\n\r\n")));
        std::string reply(4096, '\0');
        reply.resize(socket.read_some(asio::buffer(reply)));
        return reply;
    };
    EXPECT_EQ(ask().find("Connection: close"), std::string::npos) << "kept alive at first";
    std::this_thread::sleep_for(mOptions.connectionLifetime + 100ms);
    EXPECT_NE(ask().find("Connection: close"), std::string::npos) << "its last reply";
    char byte;
    boost::system::error_code closed;
    socket.read_some(asio::buffer(&byte, 1), closed);
    EXPECT_EQ(closed, asio::error::eof);
}

// What HTTP clients and monitors rely on: a Date on every reply, HEAD for every read with the
// GET's headers and no body, and an answer to Expect: 100-continue at once.
TEST_F(HostileInput, HeadDateAndExpectContinue)
{
    const unsigned short port = mServer->Port();
    for (const char* path : {"/", "/healthz", "/metrics", "/nothing"}) {
        const std::string got = Get(port, path);
        const std::string head =
            Exchange(port, std::string("HEAD ") + path + " HTTP/1.0\r\n\r\n").bytes;
        EXPECT_EQ(head.substr(0, 12), got.substr(0, 12)) << path;
        EXPECT_NE(head.find("\r\nDate: "), std::string::npos) << path << head;
        EXPECT_EQ(BodyOf(head), "") << path;
        const auto length = [](const std::string& reply) {
            const auto at = reply.find("Content-Length: ");
            return reply.substr(at, reply.find("\r\n", at) - at);
        };
        // The metrics (and the page, once its moment is over) change between the two.
        if (std::string_view(path) == "/healthz") {
            EXPECT_EQ(length(head), length(got)) << path;
        }
    }
    const std::string expect = "Expect: 100-continue\r\n";
    const std::string form = SampleForm("100777");
    std::string post = PostRequest(form, port);
    post.replace(post.find("HTTP/1.0"), 8, "HTTP/1.1");
    const std::string withExpect = post.insert(post.find("\r\n") + 2, expect);
    const std::string headers = withExpect.substr(0, withExpect.size() - form.size());
    const struct {
        const char* name;
        std::string request;
        const char* start;
    } cases[] = {
        {"a report", withExpect, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 "},
        {"a report's headers alone", headers, "HTTP/1.1 100 Continue\r\n\r\n"},
        {"another path", "POST /nothing HTTP/1.1\r\n" + expect + "Content-Length: 9\r\n\r\n",
         "HTTP/1.1 404 "},
        {"a body beyond the bound",
         "POST " + std::string(kReportPath) + " HTTP/1.1\r\n" + expect +
             "Content-Length: 999999\r\n\r\n",
         "HTTP/1.1 413 "},
    };
    for (const auto& c : cases) {
        const Received reply = Exchange(port, c.request, 1s);
        EXPECT_EQ(reply.bytes.rfind(c.start, 0), 0u) << c.name << reply.bytes;
    }
}

// A connection that sends nothing, or its headers too slowly, gives its slot back long before
// the whole request's deadline.
TEST_F(HostileInput, SilentAndTricklingConnectionsAreClosedAtTheHeaderDeadline)
{
    const struct {
        const char* name;
        std::string sent;
    } cases[] = {{"nothing", ""},
                 {"half a request line", "GET / HT"},
                 {"headers without their end", "GET / HTTP/1.1\r\nHost: x\r\n"}};
    for (const auto& slow : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Received reply = Exchange(mServer->Port(), slow.sent, 3s);
        EXPECT_TRUE(reply.closed) << slow.name;
        EXPECT_EQ(reply.bytes, "") << slow.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, mOptions.requestDeadline) << slow.name;
    }
    ExpectStillServing();
}

// One address cannot hold every slot: a newcomer from it takes the place of its connection that
// has waited longest for a request; only when all of its share is being answered is it told
// 503. Other addresses are served.
TEST_F(HostileInput, OneAddressCannotTakeEverySlot)
{
    mOptions.maxPerAddress = 4;
    // Idle long enough to be evicted, not yet closed at their deadline.
    mOptions.requestDeadline = mOptions.headerDeadline = 3s;
    mServer = std::make_unique<RunningServer>(mFolder, mOptions);
    namespace asio = boost::asio;
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> idle;
    for (std::size_t i = 0; i < mOptions.maxPerAddress; ++i) {
        idle.emplace_back(io);
        idle.back().connect({asio::ip::make_address("127.0.0.1"), mServer->Port()});
    }
    std::this_thread::sleep_for(kFirstRequestGrace + 100ms);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Get(mServer->Port(), "/").rfind("HTTP/1.0 200", 0), 0u);
    char byte;
    boost::system::error_code closed;
    idle.front().read_some(asio::buffer(&byte, 1), closed);
    EXPECT_EQ(closed, asio::error::eof) << "the longest idle was closed for the newcomer";
    std::this_thread::sleep_for(100ms); // the server's side of the close is handled after it
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "what=127.0.0.1 reason=\"closed for a newcomer while waiting for a request\""),
              std::string::npos)
        << "an eviction is said on standard error";
    idle.clear();
    // Wrong keys wait a second for their answer: nothing of the share waits for a request.
    for (std::size_t i = 0; i < mOptions.maxPerAddress; ++i) {
        idle.emplace_back(io);
        idle.back().connect({asio::ip::make_address("127.0.0.1"), mServer->Port()});
        asio::write(idle.back(), asio::buffer(std::string("GET /export.csv HTTP/1.0\r\n"
                                                          "Authorization: Bearer wrong\r\n\r\n")));
    }
    std::this_thread::sleep_for(100ms);
    const Received refused = Exchange(mServer->Port(), "GET / HTTP/1.0\r\n\r\n", 2s);
    EXPECT_EQ(refused.bytes.rfind("HTTP/1.1 503", 0), 0u) << refused.bytes;

    // Another loopback address is still served.
    asio::ip::tcp::socket other(io);
    other.open(asio::ip::tcp::v4());
    other.bind({asio::ip::make_address("127.0.0.2"), 0});
    other.connect({asio::ip::make_address("127.0.0.1"), mServer->Port()});
    asio::write(other, asio::buffer(std::string("GET / HTTP/1.0\r\n\r\n")));
    std::string reply;
    boost::system::error_code end;
    asio::read(other, asio::dynamic_buffer(reply), end);
    EXPECT_EQ(reply.rfind("HTTP/1.0 200", 0), 0u) << reply.substr(0, 80);

    idle.clear();
    std::this_thread::sleep_for(kWrongKeyWait + 200ms); // the wrong keys are answered
    ExpectStillServing();
}

// The key is read from the Authorization header only; the right one opens the export at once
// unless its own address has its share of keys waiting (decided before any key is compared),
// and wrong ones wait for their answer, a few at a time, and are counted.
TEST_F(HostileInput, WrongKeysWaitAndNeverLockTheOperatorOut)
{
    const unsigned short port = mServer->Port();
    const std::string key = mOptions.operatorKey;
    const struct {
        const char* name;
        std::string target, headers;
        const char* status;
    } cases[] = {
        {"no key", "/export.csv", "", " 401 "},
        {"the key in the query", "/export.csv?key=" + key, "", " 401 "},
        {"another scheme", "/export.csv", "Authorization: Basic " + key + "\r\n", " 401 "},
        {"the key", "/export.csv", "Authorization: BEARER " + key + "\r\n", " 200 "},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = Get(port, c.target, c.headers);
        EXPECT_NE(reply.find(c.status), std::string::npos) << c.name << reply;
        EXPECT_LT(std::chrono::steady_clock::now() - start, kWrongKeyWait) << c.name;
    }

    // Ten wrong keys at once from one address: four wait, the rest are refused at once.
    std::vector<std::future<std::pair<std::string, std::chrono::steady_clock::duration>>> wrong;
    for (int i = 0; i < 10; ++i)
        wrong.push_back(std::async(std::launch::async, [port, i] {
            const auto start = std::chrono::steady_clock::now();
            const std::string reply = Get(
                port, "/export.csv", "Authorization: Bearer guess-" + std::to_string(i) + "\r\n");
            return std::make_pair(reply, std::chrono::steady_clock::now() - start);
        }));
    std::this_thread::sleep_for(300ms);
    // The share is decided before any key is compared: the right one too waits its turn at an
    // address whose share is full, and opens the export at once from another.
    const std::string crowded = Get(port, "/export.csv", "Authorization: Bearer " + key + "\r\n");
    EXPECT_NE(crowded.find(" 429 "), std::string::npos) << crowded;
    const std::string right =
        Get(port, "/export.csv", "Authorization: Bearer " + key + "\r\n", "127.0.0.2");
    EXPECT_NE(right.find(" 200 "), std::string::npos) << right;
    EXPECT_TRUE(std::any_of(wrong.begin(), wrong.end(), [](const auto& f) {
        return f.wait_for(0s) != std::future_status::ready;
    })) << "the right key is answered while wrong ones wait";
    int waited = 0, refused = 0;
    for (auto& future : wrong) {
        const auto [reply, took] = future.get();
        if (reply.find(" 401 ") != std::string::npos && took >= kWrongKeyWait - 100ms)
            ++waited;
        refused += reply.find(" 429 ") != std::string::npos &&
                   reply.find("Retry-After: 1\r\n") != std::string::npos;
    }
    EXPECT_EQ(waited, 4);
    EXPECT_EQ(refused, 6);
    const std::string metrics = Get(port, "/metrics");
    for (const char* line :
         {"vxm_export_wrong_keys_total{answer=\"waited\"} 4\n",
          "vxm_export_wrong_keys_total{answer=\"at_once\"} 6\n",
          "vxm_export_wrong_key_addresses 1\n", "vxm_export_wrong_keys_waiting 0\n"})
        EXPECT_NE(metrics.find(line), std::string::npos) << line << metrics;
    EXPECT_EQ(metrics.find("127.0.0.1"), std::string::npos) << "no address in the metrics";
    // The addresses are the operator's to read, with the key.
    const std::string list = Get(port, "/wrong-keys.csv", "Authorization: Bearer " + key + "\r\n");
    EXPECT_NE(list.find("\r\n\r\naddress,wrong_keys\r\n127.0.0.1,10\r\n"), std::string::npos)
        << list;
    const std::string keyless = Get(port, "/wrong-keys.csv");
    EXPECT_NE(keyless.find(" 401 "), std::string::npos) << keyless;
}

TEST(ConnectionSlots, CountsInAllAndPerAddress)
{
    ConnectionSlots slots(3, 2);
    EXPECT_TRUE(slots.Take("a"));
    EXPECT_TRUE(slots.Take("a"));
    EXPECT_FALSE(slots.Take("a")) << "a's share is taken";
    EXPECT_TRUE(slots.Take("b"));
    EXPECT_FALSE(slots.Take("c")) << "every slot is taken";
    EXPECT_EQ(slots.Open(), 3u);
    slots.Give("a");
    EXPECT_TRUE(slots.Take("c"));
    slots.Give("never-taken");
    EXPECT_EQ(slots.Open(), 3u);
    for (const char* address : {"a", "b", "c"})
        slots.Give(address);
    EXPECT_EQ(slots.Open(), 0u);
}

TEST(OpenFileLimit, RaisesTheSoftLimitOrRefuses)
{
    const struct {
        std::uint64_t needed, soft, hard;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {1088, 1024, 524288, 1088},       // raised to what is needed
        {1088, 4096, 524288, 4096},       // already enough: left as it is
        {1088, 1024, 1024, std::nullopt}, // the hard limit is too low
        {1024, 1024, 1024, 1024},         // exactly enough
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoftLimitFor(c.needed, c.soft, c.hard), c.expected) << c.needed << " " << c.soft;
    // The refusal names the operator's own figure, not one with the store's connections added.
    EXPECT_EQ(OpenFileLimitFault(1024, 1091, 1024)
                  .rfind("--max-connections 1024 needs 1091 open "
                         "files, but the hard limit is 1024:",
                         0),
              0u);
}

} // namespace
