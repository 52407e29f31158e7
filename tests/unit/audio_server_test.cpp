// The loopback audio server over real sockets: response heads and bytes for
// ranges and paths, the token, the four connection slots, time-outs, and
// get_audio_server_port through the dispatcher.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <regex>
#include <thread>

#include "commands/system/audio_server.hpp"
#include "core/errors.hpp"
#include "core/unique_fd.hpp"
#include "support/audio_fixture.hpp"
#include "support/command_caller.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::AudioLibrary;

// Talks to a running audio server as a client would: connect over loopback, send a raw request,
// read until the server closes, and compare head and body. AudioServerTest holds the library
// folder plus the port and token that start() fills in, so start() must come before target() or
// get(). The server takes four connections at once; the time-out tests fill those slots with idle
// or stalled clients and watch when four new requests get through again. The last tests cover
// get_audio_server_port and AudioServerCell, which start a server once and then keep answering
// with it.
UniqueFd connect_to(std::uint16_t port, const char* address = "127.0.0.1", int receive_buffer = 0) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Set before connecting, because TCP settles its window scale during the handshake. A small
  // buffer makes the server's writes block soon when the client does not read.
  if (receive_buffer > 0) ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  // Five seconds for a single recv, so a server that fails to close makes a test fail instead of
  // hang.
  timeval limit{5, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &target.sin_addr);
  // A refused connection gives an empty descriptor that tests as false; the test of the listening
  // address relies on that.
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) return UniqueFd();
  return fd;
}

void send_text(int fd, const std::string& text) {
  // MSG_NOSIGNAL turns a send on a closed connection into an error, where SIGPIPE would end the
  // whole test program. A failed ASSERT leaves this function only, and the caller goes on.
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Everything until the server closes (or 5 s pass).
std::string read_until_closed(int fd) {
  std::string received;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative value a reset or time-out. Both return what has
    // arrived, so a test that cares which it was must also look at the time.
    if (got <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string round_trip(std::uint16_t port, const std::string& request) {
  UniqueFd fd = connect_to(port);
  EXPECT_TRUE(fd) << "cannot connect";
  if (!fd) return {};
  send_text(fd.get(), request);
  return read_until_closed(fd.get());
}

// Extra lines must bring their own \r\n; the last one added here is the blank line that ends the
// head.
std::string request_for(const std::string& target, const std::string& extra_lines = "", const char* method = "GET") {
  return std::string(method) + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_lines + "\r\n";
}

struct Split {
  std::string head, body;
};

// The head keeps its closing blank line, so it can be compared with a complete expected head. A
// response without that line counts as head alone.
Split split_response(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  if (end == std::string::npos) return {response, {}};
  return {response.substr(0, end + 4), response.substr(end + 4)};
}

class AudioServerTest : public ::testing::Test {
 protected:
  // The tests use the first time-out for the arrival of the request and the second for a response
  // the client does not take, as in {5s, 300ms}.
  void start(ConnectionTimeouts timeouts = {}) { info_ = start_audio_server(library_.library().string(), timeouts); }
  std::string target(const std::string& path_below_library) const {
    return "/" + info_.token + "/" + testing::percent_encode_path((library_.library() / path_below_library).string());
  }
  std::string get(const std::string& path_below_library, const std::string& extra_lines = "") const {
    return round_trip(info_.port, request_for(target(path_below_library), extra_lines));
  }
  // Four requests at once; true when all four are answered 200.
  bool four_served_at_once() const {
    std::vector<UniqueFd> connections;
    // All four connect before the first request is sent, so they need four slots at the same time;
    // one after the other they could pass with a single free slot.
    for (int i = 0; i < 4; ++i) connections.push_back(connect_to(info_.port));
    for (auto& fd : connections) {
      if (!fd) return false;
      const std::string request = request_for(target("small.mp3"));
      if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0) return false;
    }
    for (auto& fd : connections) {
      // rfind with position 0 can match only at the start, so this is a "starts with" test.
      if (read_until_closed(fd.get()).rfind("HTTP/1.1 200 OK\r\n", 0) != 0) return false;
    }
    return true;
  }
  // Slots may come free a little after a client sees its connection close, so one attempt could
  // fail by bad timing. The limit is checked between attempts, and an attempt already begun may
  // run past it.
  bool four_served_within(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (four_served_at_once()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  AudioLibrary library_;
  AudioServerInfo info_;
};

TEST_F(AudioServerTest, RangesGiveExactHeadsAndBytes) {
  start();
  for (const auto& c : testing::shared_range_cases()) {
    const std::string range_line = c.range ? "Range: " + *c.range + "\r\n" : "";
    const Split response = split_response(get(c.file, range_line));
    EXPECT_EQ(response.head, testing::expected_http_head(c.status, c.headers)) << c.description;
    // The expected bytes are cut from the file itself by the case's start and length.
    const std::string expected = library_.file_bytes(c.file).substr(c.body_start, c.body_length);
    EXPECT_EQ(response.body.size(), expected.size()) << c.description;
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole body; the size check
    // above gives the readable hint.
    EXPECT_TRUE(response.body == expected) << c.description;
  }
}

TEST_F(AudioServerTest, RangeHeaderIsFoundByNameInAnyCaseAndTrimmed) {
  start();
  // Both ends of a range count: 0-9 is 10 bytes and 5-9 is 5, each out of the 1000 in small.mp3.
  const std::string first_ten = "HTTP/1.1 206 Partial Content\r\nContent-Type: audio/mpeg\r\nContent-Length: 10\r\n"
                                "Content-Range: bytes 0-9/1000\r\nAccept-Ranges: bytes\r\n"
                                "Access-Control-Allow-Origin: *\r\n\r\n";
  const std::string five_to_nine = "HTTP/1.1 206 Partial Content\r\nContent-Type: audio/mpeg\r\nContent-Length: 5\r\n"
                                   "Content-Range: bytes 5-9/1000\r\nAccept-Ranges: bytes\r\n"
                                   "Access-Control-Allow-Origin: *\r\n\r\n";
  const std::string unranged = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: 1000\r\n"
                               "Accept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
  struct Case {
    const char* description;
    std::string extra_lines;
    const std::string& head;
  };
  const Case cases[] = {
      {"name in capitals", "RANGE: bytes=0-9\r\n", first_ten},
      {"blanks around the value", "Range:   bytes=5-9  \r\n", five_to_nine},
      {"tab before the value", "range:\tbytes=5-9\r\n", five_to_nine},
      {"the first of two range lines", "Range: bytes=0-9\r\nRange: bytes=5-9\r\n", first_ten},
      {"a blank before the colon", "Range : bytes=0-9\r\n", unranged},
      {"a longer name", "Ranges: bytes=0-9\r\n", unranged},
      {"another header naming a range", "X-Range: bytes=0-9\r\n", unranged},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_response(get("small.mp3", c.extra_lines)).head, c.head) << c.description;
  }
  // Bare line feeds end lines too.
  const std::string bare = "GET " + target("small.mp3") + " HTTP/1.1\nRange: bytes=5-9\n\n";
  EXPECT_EQ(split_response(round_trip(info_.port, bare)).head, five_to_nine);
}

TEST_F(AudioServerTest, EveryMethodGetsTheSameAnswer) {
  start();
  const std::string get_response = get("small.mp3", "Range: bytes=0-9\r\n");
  for (const char* method : {"HEAD", "POST", "BREW"}) {
    // Whole responses are compared, so even HEAD is answered with the ten body bytes.
    EXPECT_EQ(round_trip(info_.port, request_for(target("small.mp3"), "Range: bytes=0-9\r\n", method)), get_response)
        << method;
  }
}

TEST_F(AudioServerTest, ContentTypesFollowTheCanonicalName) {
  start();
  testing::write_file(library_.library() / "Loud.AIFF", "x");
  testing::write_file(library_.library() / "voice.opus", "x");
  testing::write_file(library_.library() / "notes", "x");
  testing::write_file(library_.library() / ".wav", "x");
  const std::pair<const char*, const char*> cases[] = {
      {"Loud.AIFF", "audio/x-aiff"},
      {"voice.opus", "audio/ogg; codecs=opus"},
      {"notes", "application/octet-stream"},
      {".wav", "application/octet-stream"},
      {"link-in.bin", "audio/mpeg"},  // the link's target decides
      {"dir one/\xC3\xA9t\xC3\xA9.ogg", "audio/ogg"},
  };
  for (const auto& [name, type] : cases) {
    const std::string head = split_response(get(name)).head;
    // The line breaks on both sides make the match exact: "audio/ogg" must not be satisfied by
    // "audio/ogg; codecs=opus".
    EXPECT_NE(head.find(std::string("\r\nContent-Type: ") + type + "\r\n"), std::string::npos) << name << "\n" << head;
  }
}

TEST_F(AudioServerTest, TargetsOutsideTheTokenOrTheLibraryAreRefused) {
  start();
  const std::string forbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
  const std::string not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
  const std::string bad_request = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
  const std::string lib = testing::percent_encode_path(library_.library().string());
  const std::string home = testing::percent_encode_path(library_.home().string());
  const std::string token = info_.token;
  std::string upper_token = token;
  for (char& c : upper_token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string other_token = token;
  // Swaps the first digit for a different one, so the token keeps its length and alphabet but is
  // certain to be wrong.
  other_token[0] = other_token[0] == 'a' ? 'b' : 'a';
  struct Case {
    const char* description;
    std::string request;
    const std::string& expected;
  };
  // The answers follow a pattern: 400 for a request that cannot be read, 403 for a wrong token or
  // a path outside the library, 404 for something inside that is no regular file. A missing file
  // outside gets 403 as well, so the answer does not tell whether it exists. The Music2 row would
  // get through if paths were compared as plain text, and the link row if the link were not
  // followed before the check.
  const Case cases[] = {
      {"another token", request_for("/" + other_token + "/" + lib + "/small.mp3"), forbidden},
      {"token in capitals", request_for("/" + upper_token + "/" + lib + "/small.mp3"), forbidden},
      {"no slash after the token", request_for("/" + token), forbidden},
      {"token run into the path", request_for("/" + token + "0" + lib + "/small.mp3"), forbidden},
      {"no token at all", request_for(lib + "/small.mp3"), forbidden},
      {"only a method", "GET\r\n\r\n", bad_request},
      {"an empty request line", "\r\n", bad_request},
      {"decodes to bytes that are not UTF-8", request_for("/" + token + "/" + lib + "/%FF.mp3"), bad_request},
      {"missing file in the library", request_for("/" + token + "/" + lib + "/nothing.mp3"), not_found},
      {"a NUL byte cuts nothing short", request_for("/" + token + "/" + lib + "/small.mp3%00.txt"), not_found},
      {"a query part is part of the name", request_for("/" + token + "/" + lib + "/small.mp3?v=1"), not_found},
      {"the library folder itself", request_for("/" + token + "/" + lib), not_found},
      {"a named pipe", request_for("/" + token + "/" + lib + "/fifo.wav"), not_found},
      {"dot-dot to a file outside", request_for("/" + token + "/" + lib + "/../outside.wav"), forbidden},
      {"encoded dot-dot", request_for("/" + token + "/" + lib + "/%2e%2e%2foutside.wav"), forbidden},
      {"dot-dot to nothing outside", request_for("/" + token + "/" + lib + "/../nothing.wav"), forbidden},
      {"dot-dot through a missing folder", request_for("/" + token + "/" + lib + "/gone/../../outside.wav"),
       forbidden},
      {"a link out of the library", request_for("/" + token + "/" + lib + "/link-out.wav"), forbidden},
      {"a neighbour folder with the same start", request_for("/" + token + "/" + home + "/Music2/secret.wav"),
       forbidden},
      {"a relative path lands below /", request_for("/" + token + "/small.mp3"), forbidden},
      {"the root of the file system", request_for("/" + token + "/"), forbidden},
  };
  for (const auto& c : cases) EXPECT_EQ(round_trip(info_.port, c.request), c.expected) << c.description;

  // Encoded and raw UTF-8 names both reach the file.
  const std::string raw = "/" + token + "/" + lib + "/dir%20one/\xC3\xA9t\xC3\xA9.ogg";
  EXPECT_EQ(round_trip(info_.port, request_for(raw)).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(split_response(get("link-in.bin")).body, library_.file_bytes("small.mp3"));
}

TEST_F(AudioServerTest, OnlyTheFirstReadOfTheRequestCounts) {
  start();
  // The range header sits beyond the first 4096 bytes, so it is never seen;
  // the whole response still arrives.
  const std::string padding = "X-Padding: " + std::string(5000, 'p') + "\r\n";
  // More than 900 bytes of this request remain after a read of 4096. Closing a socket with unread
  // input can make TCP reset the connection and lose data on its way, which is why the body is
  // compared in full.
  const Split response = split_response(get("small.mp3", padding + "Range: bytes=0-9\r\n"));
  EXPECT_EQ(response.head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response.head;
  EXPECT_EQ(response.body, library_.file_bytes("small.mp3"));
}

TEST_F(AudioServerTest, ListensOnlyOn127001) {
  start();
  EXPECT_GT(info_.port, 0);
  EXPECT_TRUE(std::regex_match(info_.token, std::regex("[0-9a-f]{32}"))) << info_.token;
  EXPECT_TRUE(connect_to(info_.port, "127.0.0.1"));
  // On Linux the whole 127 range is loopback, so a server bound to every address would accept this
  // one too.
  EXPECT_FALSE(connect_to(info_.port, "127.0.0.2"));
  // A second server in the same process gets a token of its own.
  EXPECT_NE(start_audio_server(library_.library().string()).token, info_.token);
}

TEST_F(AudioServerTest, AFifthConnectionIsClosedAtOnce) {
  start();
  std::vector<UniqueFd> waiting;
  // These four send nothing yet and so keep their slots while the fifth arrives.
  for (int i = 0; i < 4; ++i) waiting.push_back(connect_to(info_.port));
  UniqueFd fifth = connect_to(info_.port);
  // The connect itself succeeds, because the kernel completes it before the server decides; being
  // turned away shows as a close afterwards.
  ASSERT_TRUE(fifth);
  const auto before = std::chrono::steady_clock::now();
  char byte = 0;
  const ssize_t got = ::recv(fifth.get(), &byte, 1, 0);
  EXPECT_LE(got, 0) << "the fifth connection got a response";
  // The time matters: the client's own 5 s receive limit would also make recv return a negative
  // value, and the check above would pass without any close.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "the fifth connection was not closed at once";

  // The four that were waiting must still be served, so turning the fifth away did not disturb
  // them.
  for (auto& fd : waiting) send_text(fd.get(), request_for(target("small.mp3")));
  for (auto& fd : waiting) EXPECT_EQ(read_until_closed(fd.get()).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  // Served connections give their slots back.
  EXPECT_TRUE(four_served_within(3s));
}

TEST_F(AudioServerTest, ConnectionsThatSendNothingGiveTheirSlotBack) {
  start();
  // Twelve connections in three rounds, against four slots: if even one slot were lost, the final
  // check for four at once could not succeed.
  for (int round = 0; round < 3; ++round) {
    std::vector<UniqueFd> silent;
    for (int i = 0; i < 4; ++i) silent.push_back(connect_to(info_.port));
    // Closing the sending side lets the server read an end of input at once, so this exercises
    // that path and not the time-out.
    for (auto& fd : silent) ::shutdown(fd.get(), SHUT_WR);
    for (auto& fd : silent) EXPECT_EQ(read_until_closed(fd.get()), "") << "a response to nothing";
  }
  EXPECT_TRUE(four_served_within(3s));
}

TEST_F(AudioServerTest, IdleConnectionsTimeOut) {
  start({300ms, 300ms});
  std::vector<UniqueFd> idle;
  for (int i = 0; i < 4; ++i) idle.push_back(connect_to(info_.port));
  const auto before = std::chrono::steady_clock::now();
  for (auto& fd : idle) EXPECT_EQ(read_until_closed(fd.get()), "");
  const auto waited = std::chrono::steady_clock::now() - before;
  // Slightly under the 300 ms set above, because the clock starts after the connects and the
  // server may have begun waiting earlier.
  EXPECT_GE(waited, 250ms);
  // Below the client's 5 s receive limit, so an empty result must come from the server closing.
  EXPECT_LT(waited, 4s) << "idle connections were not dropped";
  EXPECT_TRUE(four_served_within(2s));
}

TEST_F(AudioServerTest, ClientsThatStopReadingAreDropped) {
  // Far more than the socket buffers hold; sparse, so it costs no disk.
  const fs::path huge = library_.library() / "huge.wav";
  testing::write_file(huge, "");
  fs::resize_file(huge, 64 * 1024 * 1024);
  start({5s, 300ms});
  std::vector<UniqueFd> stalled;
  for (int i = 0; i < 4; ++i) {
    // With a 4096-byte receive buffer and no reads, the response soon has nowhere to go and the
    // server's write blocks.
    stalled.push_back(connect_to(info_.port, "127.0.0.1", 4096));
    send_text(stalled.back().get(), request_for(target("huge.wav"), "Range: bytes=0-\r\n"));
  }
  // Without a write time-out these four would hold every slot for good.
  EXPECT_TRUE(four_served_within(5s));
  // A stalled client that reads on finds the response cut short, not padded. It waits
  // well past the write time-out first: reading sooner lets the response flow again.
  std::this_thread::sleep_for(2s);
  const std::string cut = read_until_closed(stalled.front().get());
  EXPECT_EQ(cut.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u);
  // The full file is 64 MiB, so anything shorter, head included, shows that the response was cut.
  EXPECT_LT(cut.size(), 64u * 1024 * 1024);
}

// How long until the server ends the connection (its FIN or reset); up to `limit`.
std::chrono::milliseconds time_until_closed(int fd, std::chrono::milliseconds limit, std::string& received) {
  const auto start = std::chrono::steady_clock::now();
  char buffer[4096];
  for (;;) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (waited >= limit) return waited;
    pollfd readable{fd, POLLIN, 0};
    // Waits for no more than what is left of the limit. A time-out or an interrupted poll goes
    // round again, and the check at the top ends the loop.
    if (::poll(&readable, 1, static_cast<int>((limit - waited).count())) <= 0) continue;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // Zero is the server's FIN, a negative value its reset. A result of `limit` or more therefore
    // means that no close was seen.
    if (got <= 0) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }
    received.append(buffer, static_cast<std::size_t>(got));
  }
}

TEST_F(AudioServerTest, ByDefaultARequestMustArriveWholeWithinFiveSeconds) {
  start();
  UniqueFd silent = connect_to(info_.port), trickling = connect_to(info_.port);
  // Never finishes its head: one byte at a time, each well within any per-read limit.
  const std::string request = request_for(target("small.mp3"));
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    // Stops two bytes short, so the blank line that ends the head is never sent. The request has
    // over 60 bytes, which at 200 ms each take more than 12 s, well past the five seconds under
    // test.
    for (std::size_t i = 0; i + 2 < request.size() && !stop; ++i) {
      // A failed send means the server has closed the connection, and the thread has nothing left
      // to do.
      if (::send(trickling.get(), &request[i], 1, MSG_NOSIGNAL) < 0) return;
      std::this_thread::sleep_for(200ms);
    }
  });
  std::string silent_got, trickling_got;
  const auto silent_closed = time_until_closed(silent.get(), 8s, silent_got);
  // Timed only after the silent connection has closed. Both were opened together, so about five
  // seconds have already passed for this one and little should remain; a limit that restarted with
  // each byte would keep it open.
  const auto trickling_closed = time_until_closed(trickling.get(), 8s, trickling_got);
  stop = true;
  // The thread uses the request, the socket and the flag by reference, so it must end before they
  // go out of scope.
  trickle.join();
  EXPECT_GE(silent_closed, 4500ms);
  EXPECT_LT(silent_closed, 6500ms) << "a silent connection held its slot";
  EXPECT_LT(trickling_closed, 1500ms) << "a trickling connection held its slot";
  EXPECT_EQ(silent_got, "");
  EXPECT_EQ(trickling_got, "");
}

TEST_F(AudioServerTest, AReaderThatTakesNothingIsDroppedOnceTheStallLimitPasses) {
  const fs::path huge = library_.library() / "huge.wav";
  testing::write_file(huge, "");
  fs::resize_file(huge, 64 * 1024 * 1024);
  // The stall limit is one second here, long enough to tell one limit from two in the measurement
  // below.
  start({5s, 1s});
  std::vector<UniqueFd> stalled;
  for (int i = 0; i < 4; ++i) {
    stalled.push_back(connect_to(info_.port, "127.0.0.1", 4096));
    send_text(stalled.back().get(), request_for(target("huge.wav"), "Range: bytes=0-\r\n"));
  }
  const auto before = std::chrono::steady_clock::now();
  // Four new requests can be served at once only when all four stalled clients have been dropped,
  // so this wait measures the slowest of them.
  ASSERT_TRUE(four_served_within(5s));
  const auto freed = std::chrono::steady_clock::now() - before;
  // One stall limit, not one per blocked write.
  EXPECT_GE(freed, 900ms);
  // Two limits in a row would take 2 s, so staying under 1.9 s shows that the time is not counted
  // afresh for another blocked write.
  EXPECT_LT(freed, 1900ms);
}

TEST_F(AudioServerTest, ASlowButSteadyReaderIsServedToTheEnd) {
  const fs::path file = library_.library() / "long.wav";
  testing::write_file(file, std::string(64 * 1024, 'a'));
  // The client pauses 150 ms between reads, well within the 500 ms limit, though the whole
  // transfer may last longer. The limit therefore has to run from the last progress, not from the
  // start of the response.
  start({5s, 500ms});
  UniqueFd reader = connect_to(info_.port, "127.0.0.1", 4096);
  send_text(reader.get(), request_for(target("long.wav")));
  std::string received;
  char buffer[64 * 1024];
  for (;;) {
    std::this_thread::sleep_for(150ms);  // a paused player taking a piece now and then
    const ssize_t got = ::recv(reader.get(), buffer, sizeof buffer, 0);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(split_response(received).body.size(), 64u * 1024);
}

// --- get_audio_server_port ---

Reply call_command(const std::string& name) { return testing::CommandCaller().call(name); }

TEST(GetAudioServerPort, ConfigurationFaultsAreTheStepsOwnTexts) {
  AudioLibrary library;
  const fs::path config = library.home() / ".local/share/com.tombrefi.nubo/config.json";
  struct Case {
    const char* description;
    std::function<void()> arrange;
    const char* expected;
  };
  // The cases run in order on one config path, so the third must first remove the folder the
  // second left. The positions can be counted: {"library_path": and its blank are 17 characters,
  // so the bad byte after the opening quote is at index 18, and the cut-off text ends at column
  // 18, counted from 1.
  const Case cases[] = {
      {"no config.json", [&] { fs::remove(config); }, "No such file or directory (os error 2)"},
      {"config.json is a folder", [&] { fs::remove(config); fs::create_directory(config); },
       "Is a directory (os error 21)"},
      {"not UTF-8", [&] { fs::remove_all(config); library.write_config("{\"library_path\": \"\xff\"}"); },
       "stream did not contain valid UTF-8: invalid utf-8 sequence of 1 bytes from index 18"},
      {"not JSON", [&] { library.write_config("{\"library_path\": "); },
       "parse error at line 1, column 18: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"an array", [&] { library.write_config("[\"/music\", \"/music/.nubo.db\", null, true]"); }, "No library_path"},
      {"library_path a number", [&] { library.write_config("{\"library_path\": 5}"); }, "No library_path"},
      {"library_path null", [&] { library.write_config("{\"library_path\": null}"); }, "No library_path"},
      {"no library_path", [&] { library.write_config("{\"database_path\": \"/x\"}"); }, "No library_path"},
      {"a bare string", [&] { library.write_config("\"/music\""); }, "No library_path"},
  };
  for (const auto& c : cases) {
    c.arrange();
    const Reply reply = call_command("get_audio_server_port");
    EXPECT_FALSE(reply.ok) << c.description;
    EXPECT_EQ(reply.body, c.expected) << c.description;
  }
  // Takes HOME away until the end of the test, so this case has to come after those that need the
  // config file.
  testing::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(call_command("get_audio_server_port").body, "cannot resolve the home folder: HOME is not set");
}

TEST(GetAudioServerPort, StartsOnceAndKeepsTheFirstLibrary) {
  AudioLibrary library;
  const fs::path second = library.home() / "Second";
  // The file really exists, so the later 403 is about which library is served and not about a
  // missing file.
  testing::write_file(second / "other.wav", testing::patterned_bytes(20));

  const Reply first = call_command("get_audio_server_port");
  ASSERT_TRUE(first.ok) << first.body;
  const Json pair = Json::parse(first.body);
  // Fatal on failure, because the next lines index into the pair of port and token.
  ASSERT_TRUE(pair.is_array() && pair.size() == 2) << first.body;
  const auto port = pair[0].get<std::uint16_t>();
  const std::string token = pair[1].get<std::string>();
  EXPECT_GT(port, 0);
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;

  // Only library_path matters; nothing else of the file is read.
  library.write_config("{\"library_path\": \"" + second.string() + "\"}");
  // The config now names another library, yet the answer is the same pair. Each call_command
  // builds a new CommandCaller, so the running server is not tied to that object.
  EXPECT_EQ(call_command("get_audio_server_port").body, first.body);

  const auto fetch = [&](const fs::path& file) {
    return round_trip(port, request_for("/" + token + "/" + testing::percent_encode_path(file.string())));
  };
  // The first library stays the one served: a file in the newly configured folder is refused, and
  // small.mp3 from the old one still arrives.
  EXPECT_EQ(fetch(second / "other.wav"), "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(split_response(fetch(library.library() / "small.mp3")).body, library.file_bytes("small.mp3"));

  // A broken file fails the call although the server runs; a mended one gives the same pair.
  library.write_config("{");
  EXPECT_FALSE(call_command("get_audio_server_port").ok);
  library.point_config_at(second);
  EXPECT_EQ(call_command("get_audio_server_port").body, first.body);
}

// The lowest free descriptor number; a limit at it makes every new descriptor fail.
rlim_t lowest_free_descriptor() {
  // dup takes the lowest free number, and closing it makes that number free again. With 0 to 6
  // open it gives 7, and a limit of 7 allows just 0 to 6, so the next open fails.
  const int probe = ::dup(0);
  ::close(probe);
  return static_cast<rlim_t>(probe);
}

TEST(AudioServerCell, AFailedStartIsAnErrorAndTheNextCallTriesAgain) {
  AudioLibrary library;
  AudioServerCell cell;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The copy changes the soft limit alone. The hard limit stays as it was, so the old value can be
  // put back without special rights.
  rlimit lowered = saved;
  lowered.rlim_cur = lowest_free_descriptor();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  // Stays as it is if the start succeeds, so the comparison below fails when the expected error
  // does not come.
  std::string failure = "no error";
  try {
    cell.get_or_start(library.library().string());
    ::setrlimit(RLIMIT_NOFILE, &saved);
  } catch (const CommandError& error) {
    // Back to the old limit first: the sanitizers' checks need descriptors too.
    ::setrlimit(RLIMIT_NOFILE, &saved);
    failure = error.what();
  }
  EXPECT_EQ(failure, "Failed to bind audio server: Too many open files (os error 24)");

  // The failed start must leave nothing behind in the cell: with the limit restored, the same call
  // starts a server that really serves the file.
  const AudioServerInfo started = cell.get_or_start(library.library().string());
  EXPECT_EQ(split_response(round_trip(started.port, request_for("/" + started.token + "/" +
                                                              testing::percent_encode_path(
                                                                  (library.library() / "small.mp3").string()))))
                .body,
            library.file_bytes("small.mp3"));
  // Once a server runs, the folder passed in is ignored, so a different path gets the same port
  // and token.
  const AudioServerInfo again = cell.get_or_start((library.home() / "elsewhere").string());
  EXPECT_EQ(again.port, started.port);
  EXPECT_EQ(again.token, started.token);
}

}  // namespace
}  // namespace nubo
