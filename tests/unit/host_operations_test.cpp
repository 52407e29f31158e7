// The host's own operations for the page: the permission table, the
// file-system scope, file and path operations, links and accelerators.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "context/permissions.hpp"
#include "core/user_folders.hpp"
#include "page_operations/accelerators.hpp"
#include "page_operations/asset_paths.hpp"
#include "page_operations/plain_operations.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::error_of;
using testing::read_file;
using testing::write_file;

// The standard alphabet with padding, decoded independently of the encoder.
std::string base64_decode(const std::string& text) {
  // A character's position in this string is its six-bit value: 'A' is 0, 'a' is 26, '0' is 52 and
  // '/' is 63. The input may hold only these characters and padding, because find() has no usable
  // position for anything else.
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  // Bits arrive at the low end, and count says how many of the lowest ones have not yet been
  // written out. Older bits shift off the top, which is well defined because the type is unsigned.
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    // Padding ends the data, and the bits still waiting are filler. For "TQ==" the values 19 and
    // 16 make 1232 with 12 bits; shifting right by 4 gives 77, which is 'M', and the last 4 bits
    // are dropped.
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(kDigits.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      // The mask removes bits of bytes already written, which still sit above the eight wanted
      // here.
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// The total and the counts per group guard each other: the twelve expected counts add up to 124.
// Granting or withdrawing an operation means changing both numbers.
TEST(PermissionTable, GrantsExactlyTheTwelveGroupsToMain) {
  const auto& table = permission_table();
  EXPECT_EQ(table.size(), 124u);
  std::map<std::string, int> per_group;
  for (const auto& [key, grants] : table) {
    // This has to stop the test rather than just record a failure, because the next line cuts the
    // key at position 7 and relies on the prefix being there.
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    // The group is the text between the prefix and the bar. In "plugin:fs|read_text_file" the bar
    // is at 9, so two characters are taken and the group is "fs". A key without a bar would count
    // under its whole remainder and fail the map comparison below.
    ++per_group[key.substr(7, key.find('|') - 7)];
    EXPECT_FALSE(grants.empty()) << key;
  }
  const std::map<std::string, int> expected = {{"app", 7},    {"dialog", 5}, {"event", 4},     {"fs", 26},
                                               {"image", 5},  {"menu", 22},  {"path", 8},      {"resources", 1},
                                               {"shell", 1},  {"tray", 11},  {"webview", 5},   {"window", 29}};
  // Comparing whole maps catches a group nobody expected as well as a missing one or a wrong
  // count.
  EXPECT_EQ(per_group, expected);
}

TEST(PermissionTable, AdmitsOnlyGrantedKeysFromMain) {
  // The refusals cover separate reasons: an operation that main is not granted, a granted
  // operation asked for by another window, and a key that differs only in case.
  const struct {
    const char* key;
    const char* window;
    bool allowed;
  } cases[] = {
      {"plugin:fs|read_text_file", "main", true},
      {"plugin:window|start_dragging", "main", true},
      {"plugin:window|internal_toggle_maximize", "main", true},
      {"plugin:window|close", "main", false},
      {"plugin:window|set_focus", "main", false},
      {"plugin:window|minimize", "main", false},
      {"plugin:window|set_title", "main", false},
      {"plugin:clipboard|read_text", "main", false},
      {"plugin:fs|read_text_file", "help", false},
      {"plugin:fs|READ_TEXT_FILE", "main", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_operation_allowed(c.key, c.window), c.allowed) << c.key << " " << c.window;
  EXPECT_EQ(not_allowed_text("plugin:window|close"), "Command plugin:window|close not allowed by ACL");
  EXPECT_EQ(fs_scope_patterns().size(), 12u);
}

TEST(FileSystemScope, HoldsTheHomeDocumentsAndDataFoldersOnly) {
  testing::FakeHome home;
  const fs::path h = home.path();
  fs::create_directories(h / "music");
  const testing::TempDir outside;
  // By its text, a path through this link lies inside the home folder. It can be refused only if
  // the check resolves links before comparing folders.
  fs::create_symlink(outside.path(), h / "music" / "elsewhere");
  // The paths need not exist: music/a.wav is never created here and must still be allowed, since a
  // file about to be written has to pass the same check. Dot-dot steps count by where they end up,
  // so music/../music stays inside and ../escape.txt does not.
  const struct {
    fs::path path;
    bool allowed;
  } cases[] = {
      {h, true},
      {h / "Documents/Nubo/.nubo.db", true},
      {h / ".local/share/com.tombrefi.nubo/config.json", true},
      {h / "music/../music/a.wav", true},
      {h / "../escape.txt", false},
      {h / "music/elsewhere/secret.txt", false},  // a link that leads out
      {"/etc/passwd", false},
      {"relative/path.txt", false},
      {fs::path(h.string() + "-other") / "x", false},  // a sibling sharing the prefix
  };
  for (const auto& c : cases) EXPECT_EQ(fs_scope_allows(c.path), c.allowed) << c.path;
  EXPECT_EQ(forbidden_path_text("/etc/passwd"), "forbidden path: /etc/passwd");
}

TEST(FileOperations, WorkInsideTheScopeAndRefuseOutside) {
  testing::FakeHome home;
  const fs::path folder = home.path() / "Documents/Nubo/projects";
  // The result is dereferenced without a check, so this helper is only for operations
  // run_fs_operation knows. An unknown name yields an empty optional, which is why "watch" further
  // down is called directly.
  auto run = [](const char* operation, const Json& args) { return *page_operations::run_fs_operation(operation, args); };

  // A missing path inside the scope is an ordinary false, not an error.
  EXPECT_EQ(run("exists", {{"path", folder.string()}}), false);
  run("mkdir", {{"path", folder.string()}, {"options", {{"recursive", true}}}});
  EXPECT_EQ(run("exists", {{"path", folder.string()}}), true);

  const fs::path file = folder / "scheme.nubo-scheme.json";
  run("write_text_file", {{"path", file.string()}, {"data", "{\"name\":\"Dusk\"}"}});
  EXPECT_EQ(run("read_text_file", {{"path", file.string()}}), "{\"name\":\"Dusk\"}");
  // The text is 15 bytes, a multiple of three, so its base64 form is exactly 20 characters with no
  // padding.
  EXPECT_EQ(run("read_file", {{"path", file.string()}}), "eyJuYW1lIjoiRHVzayJ9");
  const Json info = run("stat", {{"path", file.string()}});
  EXPECT_EQ(info["isFile"], true);
  EXPECT_EQ(info["size"], 15);

  // The copy is renamed at once, so the listing below proves three things together: the source
  // survived the copy, the new name exists and the intermediate name is gone.
  run("copy_file", {{"fromPath", file.string()}, {"toPath", (folder / "copy.json").string()}});
  run("rename", {{"oldPath", (folder / "copy.json").string()}, {"newPath", (folder / "moved.json").string()}});
  const Json listing = run("read_dir", {{"path", folder.string()}});
  // Directory order is unspecified, so the names are compared as a set.
  std::set<std::string> names;
  for (const Json& entry : listing) names.insert(entry["name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"scheme.nubo-scheme.json", "moved.json"}));
  run("remove", {{"path", (folder / "moved.json").string()}});
  EXPECT_FALSE(fs::exists(folder / "moved.json"));

  // The text shows that the scope refused the path before any attempt to read it. The copy below
  // has an allowed source, so its refusal shows that the destination is checked too.
  EXPECT_EQ(error_of([&] { run("read_text_file", {{"path", "/etc/hostname"}}); }), "forbidden path: /etc/hostname");
  EXPECT_EQ(error_of([&] { run("copy_file", {{"fromPath", file.string()}, {"toPath", "/tmp/x.json"}}); }),
            "forbidden path: /tmp/x.json");
  EXPECT_EQ(error_of([&] { run("read_text_file", {{"path", (folder / "none.txt").string()}}); }),
            "cannot read " + (folder / "none.txt").string() + ": No such file or directory (os error 2)");
  // A folder is no file: reading one is an error, not empty text.
  EXPECT_EQ(error_of([&] { run("read_text_file", {{"path", folder.string()}}); }),
            "cannot read " + folder.string() + ": Is a directory (os error 21)");
  EXPECT_FALSE(page_operations::run_fs_operation("watch", {{"path", folder.string()}}).has_value());
}

TEST(FileOperations, WritesNeverFollowALinkOutOfTheScope) {
  testing::FakeHome home;
  const testing::TempDir outside;
  const fs::path h = home.path();
  // The target does not exist, so an ordinary existence check on the link says there is nothing
  // there, yet a plain creating open would follow the link and make the file outside. The write
  // operations therefore have to look at the link itself.
  fs::create_symlink(outside.path() / "planted.txt", h / "dangling");
  fs::create_symlink(outside.path() / "live.txt", h / "live-out");
  write_file(outside.path() / "live.txt", "outside");
  write_file(h / "inside.txt", "inside");
  fs::create_symlink(h / "inside.txt", h / "live-in");
  auto run = [](const char* operation, const Json& args) { return *page_operations::run_fs_operation(operation, args); };

  const std::string source = (h / "inside.txt").string();
  const std::string dangling = (h / "dangling").string(), live_in = (h / "live-in").string();
  const std::string is_link = ": it is a symbolic link";
  // Two different refusals are expected. The link to an existing file outside resolves out of the
  // scope and gets the forbidden text. The dangling link, and the one whose target is inside, get
  // the symbolic link text, so writing through a link is refused even when it leads somewhere
  // allowed.
  const struct {
    const char* operation;
    Json args;
    std::string expected;
  } cases[] = {
      {"write_text_file", {{"path", dangling}, {"data", "x"}}, "cannot write " + dangling + is_link},
      {"write_text_file", {{"path", live_in}, {"data", "x"}}, "cannot write " + live_in + is_link},
      {"write_text_file", {{"path", (h / "live-out").string()}, {"data", "x"}},
       "forbidden path: " + (h / "live-out").string()},
      {"write_file", {{"path", dangling}, {"data", {120}}}, "cannot write " + dangling + is_link},
      {"copy_file", {{"fromPath", source}, {"toPath", dangling}}, "cannot write " + dangling + is_link},
      {"rename", {{"oldPath", source}, {"newPath", dangling}}, "cannot write " + dangling + is_link},
      {"mkdir", {{"path", dangling}}, "cannot write " + dangling + is_link},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of([&] { run(c.operation, c.args); }), c.expected) << c.operation;
  // symlink_status does not follow links, so this proves that nothing at all was created under
  // that name.
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside.path() / "planted.txt")));
  EXPECT_EQ(read_file(outside.path() / "live.txt"), "outside");
  // This file was the target of live-in and also the source of the refused copy and rename, so its
  // content shows that neither the write nor the failed rename touched it.
  EXPECT_EQ(read_file(h / "inside.txt"), "inside");
  // Reading through a link inside the scope still works.
  EXPECT_EQ(run("read_text_file", {{"path", (h / "live-in").string()}}), "inside");
}

TEST(FileOperations, PipesFoldersAndHugeFilesGetAClearTextAtOnce) {
  testing::FakeHome home;
  const fs::path pipe = home.path() / "pipe";
  // The remaining expectations depend on a real pipe, so failure ends the test. Mode 0600 lets the
  // owner read and write, which keeps a permission error from hiding the result being tested.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path big = home.path() / "big.bin", big_text = home.path() / "big.txt";
  write_file(big, "");
  // Extending the file sets its size without writing any content. At 4194305 bytes it is one byte
  // over the limit of read_file; the case for exactly 4 MiB is in the base64 test below.
  fs::resize_file(big, 4 * 1024 * 1024 + 1);
  // Far above the limit and never read: refused by its size alone.
  write_file(big_text, "");
  // read_text_file has its own higher limit of 16 MiB, and this file is 25 times that size.
  fs::resize_file(big_text, std::uintmax_t{400} * 1024 * 1024);
  auto run = [](const char* operation, const Json& args) { return *page_operations::run_fs_operation(operation, args); };
  const std::string p = pipe.string();
  // Each of these waited for a writer or a reader for good.
  EXPECT_EQ(error_of([&] { run("read_text_file", {{"path", p}}); }), "cannot read " + p + ": not a regular file");
  EXPECT_EQ(error_of([&] { run("read_file", {{"path", p}}); }), "cannot read " + p + ": not a regular file");
  // Error 6 is what a non-blocking open for writing gives on a pipe that has no reader. A blocking
  // open would wait for one and hang the test.
  EXPECT_EQ(error_of([&] { run("write_text_file", {{"path", p}, {"data", "x"}}); }),
            "cannot write " + p + ": No such device or address (os error 6)");
  EXPECT_EQ(error_of([&] { run("read_text_file", {{"path", home.path().string()}}); }),
            "cannot read " + home.path().string() + ": Is a directory (os error 21)");
  EXPECT_EQ(error_of([&] { run("read_file", {{"path", big.string()}}); }),
            "cannot read " + big.string() + ": the file is larger than 4 MiB, the most this operation reads");
  EXPECT_EQ(error_of([&] { run("read_text_file", {{"path", big_text.string()}}); }),
            "cannot read " + big_text.string() + ": the file is larger than 16 MiB, the most this operation reads");
}

// read_file carries the bytes as base64 text; the page decodes it.
TEST(FileOperations, ReadFileGivesEveryByteAsBase64) {
  testing::FakeHome home;
  // The sequence starts with a zero byte, so the content has to be carried by length and not as a
  // zero-terminated string.
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  // Past one read piece (192 KiB), with each possible tail length, and at the limit.
  std::string across(3 * 65536 + 2, '\0');
  // The pattern repeats every 251 bytes, which does not divide the piece size of 196608, so a
  // repeated or misplaced piece would not match. The two bytes beyond that piece form an
  // incomplete group at the end.
  for (std::size_t i = 0; i < across.size(); ++i) across[i] = static_cast<char>(i * 7 % 251);
  // Exactly 4 MiB must still be accepted. It leaves a remainder of one byte when divided by three,
  // so this large reply also ends in padding.
  const std::string at_limit(4 * 1024 * 1024, '\xA5');
  const struct {
    const char* description;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", "M"},
      {"two bytes", "Ma"},
      {"three bytes", "Man"},
      {"every byte value", all_bytes},
      {"across a read piece", across},
      {"at the limit", at_limit},
  };
  for (const auto& c : cases) {
    const fs::path file = home.path() / "bytes.bin";
    write_file(file, c.bytes);
    const Json reply = *page_operations::run_fs_operation("read_file", {{"path", file.string()}});
    ASSERT_TRUE(reply.is_string()) << c.description;
    EXPECT_EQ(base64_decode(reply.get<std::string>()), c.bytes) << c.description;
    // The decoder stops at the first padding sign and would not notice if padding were missing, so
    // the length is checked separately. One byte gives 3 / 3 * 4 = 4 characters, three bytes also
    // give 4, and an empty file gives 0.
    EXPECT_EQ(reply.get<std::string>().size(), (c.bytes.size() + 2) / 3 * 4) << c.description;
  }
}

TEST(FileOperations, ANameThatIsNotUtf8IsListedWithTheRest) {
  testing::FakeHome home;
  const fs::path folder = home.path() / "mixed";
  write_file(folder / "plain.txt", "a");
  // In UTF-8 the byte E9 starts a three-byte sequence, but a dot follows, so the name is invalid.
  // The hex escape ends at the dot because a dot is not a hex digit.
  write_file(folder / std::string("caf\xE9.txt"), "b");
  const Json listing = *page_operations::run_fs_operation("read_dir", {{"path", folder.string()}});
  std::set<std::string> names;
  for (const Json& entry : listing) names.insert(entry["name"].get<std::string>());
  // The bad byte becomes the replacement character U+FFFD, so the listed name no longer equals the
  // name on disk.
  EXPECT_EQ(names, (std::set<std::string>{"plain.txt", "caf\uFFFD.txt"}));
  // Turning the listing into text is the step that fails on invalid UTF-8, so one bad name would
  // otherwise cost the page the whole listing.
  EXPECT_NO_THROW(Json(listing).dump());
}

TEST(AssetScope, ServesTheLibraryDataAndPickedFilesOnly) {
  testing::FakeHome home;
  // Picked paths outlive a single call, so they are cleared before the test and again at its end.
  // Otherwise earlier picks could admit paths here, or this one could leak into later tests.
  forget_picked_paths();
  const fs::path library = home.path() / "Music" / "Nubo";
  fs::create_directories(library / "projects");
  const testing::TempDir picked_folder, elsewhere;
  write_file(picked_folder.path() / "cover.png", "x");
  fs::create_symlink("/etc/hostname", library / "host-link");
  // Picking a file admits that file alone; other.png in the same folder stays refused in the table
  // below.
  remember_picked_path(picked_folder.path() / "cover.png");
  // Prefixes alone do not decide. The path with three dot-dot steps starts in the data folder,
  // climbs through share and .local to the home folder and ends in .ssh, so it is refused.
  const struct {
    fs::path path;
    bool allowed;
  } cases[] = {
      {library / "projects" / "a.wav", true},
      {home.path() / ".local/share/com.tombrefi.nubo/backups/x.png", true},
      {home.path() / ".ssh" / "id_rsa", false},  // home, but not the library
      {home.path() / ".local/share/com.tombrefi.nubo/../../../.ssh/id_rsa", false},
      {picked_folder.path() / "cover.png", true},
      {picked_folder.path() / "other.png", false},
      {elsewhere.path() / "a.png", false},
      {"/etc/shadow", false},
      {"/proc/self/environ", false},
      {library / "host-link", false},  // a link that leads out
      {library / ".." / "escape.png", false},
      {"relative.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(page_operations::asset_path_allowed(c.path, library), c.allowed) << c.path;
  // Without a library folder, even a path that the table's library would admit is refused.
  EXPECT_FALSE(page_operations::asset_path_allowed(library / "a.wav", std::nullopt));
  // A library folder stored as "/" or outside home admits nothing of its own.
  for (const fs::path& stored : {fs::path("/"), fs::path("/etc"), elsewhere.path()}) {
    // Each path lies directly inside the stored folder, so it would be admitted if the setting
    // were taken at face value.
    EXPECT_FALSE(page_operations::asset_path_allowed(stored / "hostname", stored)) << stored;
  }
  forget_picked_paths();
}

TEST(PathOperations, JoinSplitAndResolve) {
  testing::FakeHome home;
  auto run = [](const char* operation, const Json& args) { return *page_operations::run_path_operation(operation, args); };
  // Arguments and results are both Json, so text and boolean answers share one table. For
  // normalize, "/a/./b/../c/" loses the single dot, b is cancelled by the dot-dot and the final
  // slash goes, leaving "/a/c". extname gives only the last extension, without its dot.
  const struct {
    const char* operation;
    Json args;
    Json expected;
  } cases[] = {
      {"join", {{"paths", {"/home/ana", "Documents", "Nubo"}}}, "/home/ana/Documents/Nubo"},
      {"join", {{"paths", {"/music/Lib", ".nubo.db"}}}, "/music/Lib/.nubo.db"},
      {"normalize", {{"path", "/a/./b/../c/"}}, "/a/c"},
      {"dirname", {{"path", "/a/b/c.wav"}}, "/a/b"},
      {"basename", {{"path", "/a/b/c.wav"}}, "c.wav"},
      {"basename", {{"path", "/a/b/c.wav"}, {"ext", ".wav"}}, "c"},
      {"extname", {{"path", "/a/b/c.tar.gz"}}, "gz"},
      {"is_absolute", {{"path", "a/b"}}, false},
      {"resolve", {{"paths", {"/a/b", "../c"}}}, "/a/c"},
      {"resolve_directory", {{"directory", "home"}}, home.path().string()},
      {"resolve_directory", {{"directory", "document"}}, (home.path() / "Documents").string()},
      {"resolve_directory", {{"directory", "appData"}}, (home.path() / ".local/share/com.tombrefi.nubo").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.operation, c.args), c.expected) << c.operation << " " << c.args.dump();
  // An explicit empty object is passed because a default Json value is null, which would not test
  // a missing field.
  EXPECT_EQ(error_of([&] { run("join", Json::object()); }),
            "invalid arguments for plugin:path|join: missing field `paths`");
  EXPECT_EQ(error_of([&] { run("resolve_directory", {{"directory", "desktop"}}); }), "unknown base directory: desktop");
}

TEST(Links, OnlyWebMailAndTelephoneLinksOpen) {
  const struct {
    const char* target;
    bool shell_open;
  } cases[] = {
      {"https://nubo.example.com/docs", true}, {"http://x.org", true},  {"mailto:ana@example.com", true},
      {"tel:5551234", true},                   {"https://", false},     {"file:///etc/passwd", false},
      {"/home/ana/a.wav", false},              {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_open_allowed(c.target), c.shell_open) << c.target;
}

// The main view stays on our page; only a link the user clicks leaves, and
// then through the system's opener.
TEST(Links, TheMainViewNeverLeavesOurPage) {
  using page_operations::NavigationVerdict;
  // The verdict depends on address, target window and click together. Our own page loads only in
  // the existing view, and outside links need a click. A click does not help file, asset or data
  // addresses, and the host must match in full, so "localhost.evil" is not ours.
  const struct {
    const char* description;
    const char* uri;
    bool new_window;
    bool clicked;
    NavigationVerdict verdict;
  } cases[] = {
      {"our start page", "app://localhost/index.html", false, false, NavigationVerdict::load},
      {"our page reloaded by a click", "app://localhost/", false, true, NavigationVerdict::load},
      {"a web link the user clicked", "https://nubo.example.com/", false, true, NavigationVerdict::open_outside},
      {"a mail link the user clicked", "mailto:ana@example.com", false, true, NavigationVerdict::open_outside},
      {"a telephone link for a new window", "tel:5551234", true, true, NavigationVerdict::open_outside},
      {"a dropped or scripted web address", "http://127.0.0.1:8000/", false, false, NavigationVerdict::refuse},
      {"window.open of a web address", "https://x.org/", true, false, NavigationVerdict::refuse},
      {"window.open of our own page", "app://localhost/", true, false, NavigationVerdict::refuse},
      {"a dropped file", "file:///home/ana/a.wav", false, false, NavigationVerdict::refuse},
      {"a clicked file link", "file:///etc/passwd", false, true, NavigationVerdict::refuse},
      {"another host on our scheme", "app://localhost.evil/", false, true, NavigationVerdict::refuse},
      {"the asset scheme", "asset://localhost/%2Fetc%2Fpasswd", false, true, NavigationVerdict::refuse},
      {"a data page", "data:text/html,hi", false, false, NavigationVerdict::refuse},
      {"nothing", "", false, false, NavigationVerdict::refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_operations::navigation_verdict(c.uri, c.new_window, c.clicked), c.verdict) << c.description;
  }
}

TEST(Accelerators, BecomeGtkNotation) {
  // Letters become lower case and arrow keys take their GTK names, while F4 stays as it is. An
  // unknown modifier empties the whole result, since dropping just that part would turn "Hyper+Q"
  // into a shortcut on plain q.
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+Q", "<Control>q"},
      {"CmdOrCtrl+Comma", "<Control>comma"},
      {"CmdOrCtrl+Shift+ArrowLeft", "<Control><Shift>Left"},
      {"CmdOrCtrl+Shift+ArrowRight", "<Control><Shift>Right"},
      {"Alt+F4", "<Alt>F4"},
      {"", ""},
      {"Hyper+Q", ""},
  };
  for (const auto& [page, gtk] : cases) EXPECT_EQ(page_operations::gtk_accelerator_text(page), gtk) << page;
}

TEST(AssetRequests, DecodeTheWholePathAndNameTheType) {
  // The encoded path brings its own leading slash after the one from the address, and the result
  // must have only one. The second form, with plain slashes, has to give a usable path as well.
  EXPECT_EQ(page_operations::asset_request_path("/%2Fhome%2Fana%2FMy%20Art%2Fcover.PNG"), "/home/ana/My Art/cover.PNG");
  EXPECT_EQ(page_operations::asset_request_path("/home/ana/a.png"), "/home/ana/a.png");
  // The extension is matched without regard to case, and a name without one falls back to the
  // general binary type.
  EXPECT_EQ(page_operations::asset_content_type("/x/cover.PNG"), "image/png");
  EXPECT_EQ(page_operations::asset_content_type("/x/master.wav"), "audio/wav");
  EXPECT_EQ(page_operations::asset_content_type("/x/noextension"), "application/octet-stream");
}

}  // namespace
}  // namespace nubo
