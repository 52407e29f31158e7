// Large replies kept for the page to fetch in parts: what a page that never
// fetches, or stops half-way, leaves behind stays bounded.

#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "page_operations/kept_replies.hpp"

namespace nubo::page_operations {
namespace {

using namespace std::chrono_literals;
using Clock = KeptReplies::Clock;
using Kind = KeptReplies::Fetched::Kind;

const Clock::time_point kStart{};

// The fetch path of an envelope.
std::string path_of(const std::string& envelope) { return nlohmann::json::parse(envelope).at("fetch"); }

// Every part of a reply in order, or what stopped the reading.
std::string read_whole(KeptReplies& kept, const std::string& envelope, Clock::time_point now) {
  const auto parts = nlohmann::json::parse(envelope).at("parts").get<std::size_t>();
  std::string text;
  for (std::size_t i = 0; i < parts; ++i) {
    const KeptReplies::Fetched fetched = kept.take(path_of(envelope) + "/" + std::to_string(i), now);
    if (fetched.kind != Kind::part) return "<part " + std::to_string(i) + " missing>";
    text.append(*fetched.part.text, fetched.part.offset, fetched.part.size);
  }
  return text;
}

std::string reply_of(std::size_t size, char fill) { return std::string(size, fill); }

TEST(KeptReplies, PartsAreAShortFirstOneThenFullOnesAndTheRestInOrder) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> parts;
  };
  constexpr std::size_t kFirst = KeptReplies::kFirstPartSize;
  constexpr std::size_t kFull = KeptReplies::kPartSize;
  const Case cases[] = {
      {1, {1}},
      {kFirst, {kFirst}},
      {kFirst + 1, {kFirst, 1}},
      {kFirst + kFull, {kFirst, kFull}},
      {kFirst + 2 * kFull + 5, {kFirst, kFull, kFull, 5}},
  };
  for (const Case& c : cases) {
    KeptReplies kept;
    // Every byte differs from its neighbours, so a part from the wrong place shows.
    std::string text(c.size, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
    const std::string envelope = kept.keep(text, kStart);
    ASSERT_EQ(nlohmann::json::parse(envelope).at("parts").get<std::size_t>(), c.parts.size()) << c.size;
    std::string whole;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      const KeptReplies::Fetched fetched = kept.take(path_of(envelope) + "/" + std::to_string(i), kStart);
      ASSERT_EQ(fetched.kind, Kind::part) << c.size << " part " << i;
      EXPECT_EQ(fetched.part.size, c.parts[i]) << c.size << " part " << i;
      whole.append(*fetched.part.text, fetched.part.offset, fetched.part.size);
    }
    EXPECT_EQ(whole, text) << c.size;
    EXPECT_TRUE(kept.empty()) << c.size;
  }
}

TEST(KeptReplies, TheEnvelopeCarriesTheFirstPartEndingOnAWholeCharacter) {
  constexpr std::size_t kFirst = KeptReplies::kFirstPartSize;
  // A character of 1 to 4 bytes placed so that it begins up to three bytes before the
  // first part's nominal end, or right at it.
  const std::string characters[] = {"e", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5"};
  for (const std::string& character : characters) {
    for (std::size_t before = 0; before <= 3; ++before) {
      std::string text(kFirst - before, '"');  // quotes, so the envelope has to escape them
      text += character;
      text += std::string(KeptReplies::kPartSize + 9, 'x');
      KeptReplies kept;
      const nlohmann::json envelope = nlohmann::json::parse(kept.keep(text, kStart));
      const std::string first = envelope.at("first").get<std::string>();
      const std::size_t whole_end = before < character.size() && before > 0 ? kFirst - before : kFirst;
      const std::string label = std::to_string(character.size()) + " bytes, " + std::to_string(before) + " before";
      EXPECT_EQ(first.size(), whole_end) << label;
      EXPECT_EQ(first, text.substr(0, first.size())) << label;
      // Part 0 is the same text, and the fetched parts after it make up the rest exactly.
      EXPECT_EQ(read_whole(kept, envelope.dump(), kStart), text) << label;
    }
  }
}

TEST(KeptReplies, RepliesNeverFetchedStayWithinTheBoundAndTheNewestIsWhole) {
  constexpr std::size_t kReply = 3 * KeptReplies::kPartSize + 17;
  KeptReplies kept({.bytes = 10 * kReply, .untouched = 60s});
  std::vector<std::string> envelopes;
  for (int i = 0; i < 60; ++i) {
    envelopes.push_back(kept.keep(reply_of(kReply, static_cast<char>('a' + i % 26)), kStart + i * 10ms));
    ASSERT_LE(kept.bytes(), 10 * kReply) << "after reply " << i;
  }
  // The ones kept longest ago went; the newest are all there.
  EXPECT_EQ(kept.take(path_of(envelopes.front()) + "/0", kStart + 2s).kind, Kind::unknown);
  for (int i = 59; i > 49; --i) {
    EXPECT_EQ(read_whole(kept, envelopes[i], kStart + 2s), reply_of(kReply, static_cast<char>('a' + i % 26)));
  }
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(kept.bytes(), 0U);
}

TEST(KeptReplies, AReplyBeingFetchedOutlastsOnesNeverTouchedAndOneLargerThanTheBoundIsStillKept) {
  constexpr std::size_t kReply = 2 * KeptReplies::kPartSize;
  KeptReplies kept({.bytes = 3 * kReply, .untouched = 60s});
  const std::string reading = kept.keep(reply_of(kReply, 'r'), kStart);
  const std::string idle = kept.keep(reply_of(kReply, 'i'), kStart + 1s);
  ASSERT_EQ(kept.take(path_of(reading) + "/0", kStart + 2s).kind, Kind::part);
  // Two more push one out: the untouched one, though kept after the one being read.
  kept.keep(reply_of(kReply, 'x'), kStart + 3s);
  kept.keep(reply_of(kReply, 'y'), kStart + 4s);
  EXPECT_EQ(kept.take(path_of(idle) + "/0", kStart + 5s).kind, Kind::unknown);
  EXPECT_EQ(kept.take(path_of(reading) + "/1", kStart + 5s).kind, Kind::part);

  const std::string huge = kept.keep(reply_of(5 * kReply, 'h'), kStart + 6s);
  EXPECT_EQ(kept.bytes(), 5 * kReply);
  EXPECT_EQ(read_whole(kept, huge, kStart + 7s), reply_of(5 * kReply, 'h'));
}

TEST(KeptReplies, AReplyUntouchedPastTheLimitIsLetGoWhileOneFetchedSteadilyStays) {
  KeptReplies kept({.bytes = std::size_t{1} << 30, .untouched = 60s});
  constexpr std::size_t kSteady = KeptReplies::kFirstPartSize + 3 * KeptReplies::kPartSize;  // four parts
  const std::string steady = kept.keep(reply_of(kSteady, 's'), kStart);
  const std::string forgotten = kept.keep(reply_of(2 * KeptReplies::kPartSize, 'f'), kStart);
  ASSERT_EQ(kept.take(path_of(forgotten) + "/0", kStart + 10s).kind, Kind::part);
  // Each part well within the limit of the one before, the whole over twice the limit.
  for (int part = 0; part < 3; ++part) {
    ASSERT_EQ(kept.take(path_of(steady) + "/" + std::to_string(part), kStart + (part + 1) * 50s).kind, Kind::part);
  }
  kept.let_go_untouched(kStart + 150s);
  EXPECT_EQ(kept.bytes(), kSteady);
  EXPECT_EQ(kept.take(path_of(forgotten) + "/1", kStart + 150s).kind, Kind::unknown);
  EXPECT_EQ(kept.take(path_of(steady) + "/3", kStart + 200s).kind, Kind::part);
  EXPECT_TRUE(kept.empty());

  // The sweep alone lets go, with no other call to the store.
  kept.keep(reply_of(10, 'l'), kStart + 300s);
  kept.let_go_untouched(kStart + 300s + 60s);
  EXPECT_FALSE(kept.empty()) << "let go at the limit rather than past it";
  kept.let_go_untouched(kStart + 300s + 61s);
  EXPECT_TRUE(kept.empty());
}

TEST(KeptReplies, AReleaseLetsTheRestGoAndOnlyAReleaseOrTheLastPartDoes) {
  KeptReplies kept;
  constexpr std::size_t kReply = KeptReplies::kFirstPartSize + 2 * KeptReplies::kPartSize;  // three parts
  const std::string envelope = kept.keep(reply_of(kReply, 'p'), kStart);
  const std::string path = path_of(envelope);
  ASSERT_EQ(kept.take(path + "/0", kStart).kind, Kind::part);
  // Asking for what is not a part gets nothing and lets nothing go.
  for (const char* wrong : {"/3", "/-1", "/1x", "/", "/releases", ""}) {
    EXPECT_EQ(kept.take(path + wrong, kStart).kind, Kind::unknown) << wrong;
  }
  EXPECT_EQ(kept.bytes(), kReply);

  EXPECT_EQ(kept.take(path + "/release", kStart).kind, Kind::released);
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(kept.take(path + "/1", kStart).kind, Kind::unknown);
  // Released twice, or never kept: still nothing kept, and no failure to report.
  EXPECT_EQ(kept.take(path + "/release", kStart).kind, Kind::released);
}

}  // namespace
}  // namespace nubo::page_operations
