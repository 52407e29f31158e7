// What a release build writes, read back by tools other than FFmpeg: every
// tag in every format, the loudness reached against the one asked, the FLAC
// depth, and the error texts a job records.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "commands/export/export_worker.hpp"
#include "commands/export/ffmpeg_command.hpp"
#include "support/export_media.hpp"
#include "support/library.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using namespace exporting;

// Prints the ten export tags of a file as mutagen reads them, under common
// names, as one JSON object; a tag the file lacks is left out.
constexpr const char* kMutagenTags = R"(
import json, sys, mutagen
f = mutagen.File(sys.argv[1])
tags = f.tags or {}
names = {
  'id3': {'title': 'TIT2', 'artist': 'TPE1', 'album': 'TALB', 'genre': 'TCON', 'date': 'TDRC', 'composer': 'TCOM',
          'isrc': 'TSRC', 'copyright': 'TCOP', 'track': 'TRCK', 'disc': 'TPOS'},
  'mp4': {'title': '\xa9nam', 'artist': '\xa9ART', 'album': '\xa9alb', 'genre': '\xa9gen', 'date': '\xa9day',
          'composer': '\xa9wrt', 'isrc': '----:com.apple.iTunes:ISRC', 'copyright': 'cprt', 'track': 'trkn',
          'disc': 'disk'},
  'vorbis': {'title': 'title', 'artist': 'artist', 'album': 'album', 'genre': 'genre', 'date': 'date',
             'composer': 'composer', 'isrc': 'isrc', 'copyright': 'copyright', 'track': 'tracknumber',
             'disc': 'discnumber'},
}
kind = 'mp4' if type(f).__name__ == 'MP4' else 'vorbis' if type(f).__name__ in ('FLAC', 'OggVorbis') else 'id3'
out = {}
for name, key in names[kind].items():
  if key not in tags: continue
  value = tags[key]
  if kind == 'id3': value = str(value.text[0])
  elif kind == 'mp4': value = value[0]
  else: value = value[0]
  if isinstance(value, tuple): value = value[0]
  if isinstance(value, bytes): value = value.decode('utf-8')
  out[name] = str(value)
print(json.dumps(out))
)";

Json mutagen_tags(const fs::path& file) {
  const ProcessResult result = run_process("/usr/bin/python3", {"-c", kMutagenTags, file.string()});
  if (!result.succeeded()) throw std::runtime_error("mutagen failed: " + result.standard_error);
  return Json::parse(result.standard_output);
}

// exiftool's reading of the named tags, as one JSON object.
Json exiftool_tags(const fs::path& file, const std::vector<std::string>& tags) {
  std::vector<std::string> args{"-j", "-charset", "utf8"};
  for (const auto& tag : tags) args.push_back("-" + tag);
  args.push_back(file.string());
  const ProcessResult result = run_process("exiftool", args);
  if (!result.succeeded()) throw std::runtime_error("exiftool failed: " + result.standard_error);
  return Json::parse(result.standard_output).at(0);
}

std::string program_output(const std::string& program, const std::vector<std::string>& args) {
  const ProcessResult result = run_process(program, args);
  if (!result.succeeded()) throw std::runtime_error(program + " failed: " + result.standard_error);
  return result.standard_output;
}

ExportTrack tagged_track() {
  ExportTrack track;
  track.id = "t1";
  track.title = "Intr\xC3\xB6";  // non-ASCII text must come back as written
  track.track_number = 7;
  track.artist = "Ann & Bo";
  track.album = "Album";
  track.genre = "Ambient";
  track.year = 2024;
  track.composer = "C\xC3\xB6mposer";
  track.isrc = "USX9P2400001";
  track.copyright = "(c) 2024 Label";
  track.disc_number = 2;
  return track;
}

class ExportOutputs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { media_ = new testing::ExportMedia(); }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }

  // Runs one job of `tracks` into `formats`; returns the job row's errors.
  Json run_job(std::vector<ReleaseFormatInput> formats, std::vector<ExportTrack> tracks) {
    library_.exec("INSERT INTO jobs (id, job_type, label, status, started_date) "
                  "VALUES ('job1', 'export', 'Export: Set', 'running', '2024-01-01T00:00:00+00:00')");
    ExportJob job;
    job.job_id = "job1";
    job.release_id = "r1";
    job.release_name = "Set";
    job.folder_path = (library_.root() / "projects" / "set").string();
    job.cover_path = media_->cover.string();
    job.formats = std::move(formats);
    job.tracks = std::move(tracks);
    job.ffmpeg_path = "ffmpeg";
    job.db_path = library_.db_path();
    run_export_job(app_, std::move(job));
    return Json::parse(library_.scalar("SELECT errors FROM jobs"));
  }

  fs::path output(const std::string& extension, const std::string& base) const {
    return library_.root() / "projects" / "set" / "exports" / "Set" / extension / (base + "." + extension);
  }

  std::string status() { return library_.scalar("SELECT status FROM jobs"); }
  Json outputs() { return Json::parse(library_.scalar("SELECT output_paths FROM jobs")); }

  static testing::ExportMedia* media_;
  testing::Library library_;
  testing::RecordingApp app_;
};

testing::ExportMedia* ExportOutputs::media_ = nullptr;

TEST_F(ExportOutputs, EveryTagReachesReadersThatAreNotFfmpeg) {
  ExportTrack track = tagged_track();
  track.master_file_path = media_->tone.string();
  const Json errors = run_job({{"flac", {}, {}, {}, false, {}},
                               {"aiff", {}, {}, {}, false, {}},
                               {"wav", {}, {}, {}, false, {}},
                               {"mp3", {}, {}, {}, false, {}},
                               {"aac", {}, {}, {}, false, {}},
                               {"ogg", {}, {}, {}, false, {}}},
                              {track});
  ASSERT_EQ(errors, Json::array()) << errors.dump();

  const Json expected = {{"title", "Intr\xC3\xB6"}, {"artist", "Ann & Bo"}, {"album", "Album"},
                         {"genre", "Ambient"},      {"date", "2024"},       {"composer", "C\xC3\xB6mposer"},
                         {"isrc", "USX9P2400001"},  {"copyright", "(c) 2024 Label"}, {"track", "7"},
                         {"disc", "2"}};
  struct Case {
    const char* extension;
    std::set<std::string> not_carried;  // what FFmpeg cannot write into this container
  };
  const Case cases[] = {{"flac", {}}, {"aiff", {}}, {"wav", {}}, {"mp3", {}}, {"m4a", {"isrc"}}, {"ogg", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const fs::path file = output(c.extension, "07 - Intr\xC3\xB6");
    Json want = expected;
    for (const auto& name : c.not_carried) want.erase(name);
    EXPECT_EQ(mutagen_tags(file), want);
  }

  // A second reader finds the ISRC, composer and disc where the ID3 and Vorbis
  // standards put them; in WAV they come from the ID3 chunk, whose text
  // carries its character set.
  const auto first_of = [](const Json& read, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (read.contains(name)) return read[name].is_string() ? read[name].get<std::string>() : read[name].dump();
    }
    return std::string("<missing>");
  };
  for (const char* extension : {"mp3", "aiff", "wav", "flac", "ogg"}) {
    SCOPED_TRACE(extension);
    const Json read = exiftool_tags(output(extension, "07 - Intr\xC3\xB6"),
                                    {"ISRC", "ISRCNumber", "Composer", "PartOfSet", "Discnumber", "Title"});
    EXPECT_EQ(first_of(read, {"ISRC", "ISRCNumber"}), "USX9P2400001");
    EXPECT_EQ(first_of(read, {"Composer"}), "C\xC3\xB6mposer");
    EXPECT_EQ(first_of(read, {"PartOfSet", "Discnumber"}), "2");
    EXPECT_EQ(first_of(read, {"Title"}), "Intr\xC3\xB6");
  }
  // The added frame leaves the MP3 stream valid.
  const std::string mp3_check = program_output("mp3val", {output("mp3", "07 - Intr\xC3\xB6").string()});
  EXPECT_NE(mp3_check.find("+ID3v2, CBR"), std::string::npos) << mp3_check;
  EXPECT_EQ(mp3_check.find("WARNING"), std::string::npos) << mp3_check;
  EXPECT_EQ(mp3_check.find("ERROR"), std::string::npos) << mp3_check;
  // The ID3 chunk leaves the WAV whole for a strict reader.
  const fs::path wav = output("wav", "07 - Intr\xC3\xB6");
  EXPECT_EQ(program_output("mediainfo", {"--Inform=Audio;%Format% %BitDepth% %SamplingRate%", wav.string()}),
            "PCM 24 44100\n");
  EXPECT_EQ(program_output("mediainfo", {"--Inform=General;%Performer%|%Track/Position%|%ISRC%", wav.string()}),
            "Ann & Bo|7|USX9P2400001\n");
}

TEST_F(ExportOutputs, ALoudnessTargetMissedIsTheTracksErrorAndTheFileIsKept) {
  // Pink noise peaks far above its average: under the -1.5 dBTP ceiling it
  // cannot be made as loud as -6 LUFS, while -14 is easily reached.
  testing::TempDir dir;
  const fs::path noise = dir.path() / "noise.wav";
  testing::make_media({"-v", "error", "-y", "-f", "lavfi", "-i",
                       "anoisesrc=color=pink:duration=3:sample_rate=44100:amplitude=0.3:seed=7", "-ac", "2",
                       noise.string()});
  ExportTrack loud = tagged_track();
  loud.title = "Loud";
  loud.master_file_path = noise.string();
  const Json errors =
      run_job({{"ogg", {}, {}, {}, true, -6.0}, {"wav", {}, 16, {}, true, {}}, {"flac", {}, {}, {}, true, -23.0}},
              {loud});

  ASSERT_EQ(errors.size(), 1u) << errors.dump();
  static const std::regex shortfall(
      R"(Loud \[ogg\]: reached (-[0-9]+\.[0-9]) LUFS, not the -6 asked: the -1\.5 dBTP peak ceiling limits it)");
  std::smatch match;
  const std::string error = errors[0];
  ASSERT_TRUE(std::regex_match(error, match, shortfall)) << error;
  const fs::path ogg = output("ogg", "07 - Loud");
  // The level said is the level of the file, as a separate reading finds it.
  EXPECT_NEAR(std::stod(match[1].str()), testing::integrated_loudness(ogg), 0.5);
  EXPECT_LT(std::stod(match[1].str()), -7.0);
  // The targets that were reached are; the job still says it did not deliver all it was asked.
  EXPECT_NEAR(testing::integrated_loudness(output("wav", "07 - Loud")), -14.0, 0.5);
  EXPECT_NEAR(testing::integrated_loudness(output("flac", "07 - Loud")), -23.0, 0.5);
  EXPECT_EQ(status(), "error");
  EXPECT_EQ(outputs(), Json({ogg.string(), output("wav", "07 - Loud").string(), output("flac", "07 - Loud").string()}));
  EXPECT_EQ(program_output("mediainfo", {"--Inform=Audio;%Format%", ogg.string()}), "Vorbis\n");

  // The step's event says it too, with the kept file.
  const auto events = app_.events();
  const auto step = std::find_if(events.begin(), events.end(), [](const auto& event) {
    return event.first == "export_progress" && event.second["format"] == "ogg" && event.second["status"] != "running";
  });
  ASSERT_NE(step, events.end());
  EXPECT_EQ(step->second["status"], "error");
  EXPECT_EQ(step->second["output_path"], ogg.string());
  EXPECT_EQ("Loud [ogg]: " + step->second["message"].get<std::string>(), error);
}

TEST_F(ExportOutputs, FlacAskedAt32BitsSaysWhatItHolds) {
  ExportTrack track = tagged_track();
  track.title = "Deep";
  track.master_file_path = media_->tone.string();
  const Json errors = run_job({{"flac", {}, 32, {}, false, {}}, {"flac", {}, 24, {}, false, {}}}, {track});
  const fs::path flac = output("flac", "07 - Deep");
  // Both formats write the same file; the second, 24-bit run leaves it.
  const std::string bits = program_output("metaflac", {"--show-bps", flac.string()});
  EXPECT_EQ(program_output("mediainfo", {"--Inform=Audio;%BitDepth%", flac.string()}), bits);
  EXPECT_EQ(program_output("flac", {"-s", "-t", flac.string()}), "");
  if (bits == "32\n") {
    EXPECT_EQ(errors, Json::array());
  } else {
    EXPECT_EQ(bits, "24\n");
    EXPECT_EQ(errors, Json({"Deep [flac]: written as 24-bit FLAC, not the 32 bits asked: this FFmpeg writes FLAC of "
                            "at most 24 bits"}));
    EXPECT_EQ(status(), "error");
    EXPECT_EQ(outputs(), Json({flac.string(), flac.string()}));
  }
}

TEST_F(ExportOutputs, FfmpegErrorsLoseTheirContextPrefixes) {
  ExportTrack track = tagged_track();
  track.title = "Thin";
  track.master_file_path = media_->tone.string();
  // The Vorbis encoder refuses a rate of 1 kbit/s, naming itself in a prefix.
  const Json errors = run_job({{"ogg", 1, {}, {}, false, {}}}, {track});
  ASSERT_EQ(errors.size(), 1u);
  const std::string error = errors[0];
  EXPECT_EQ(error.rfind("Thin [ogg]: ffmpeg failed: encoder setup failed\n", 0), 0u) << error;
  EXPECT_EQ(error.find(" @ 0x"), std::string::npos) << error;
}

}  // namespace
}  // namespace nubo
