#include "commands/tracks/track_record.hpp"

#include "core/json_write.hpp"

namespace nubo::tracks {

const std::string_view kTrackQuery =
    "SELECT t.id, t.project_id, p.name as project_name, t.title,\n"
    "    t.track_number, t.disc_number, t.primary_artist_id,\n"
    "    COALESCE(a.name, t.featuring_artists) as artist, t.featuring_artists, t.master_file_id,\n"
    "    f.file_path as master_file_path, f.filename as master_filename,\n"
    "    t.isrc, t.iswc, t.album, t.genre, t.year, t.composer, t.lyricist, t.publisher,\n"
    "    t.label, t.copyright, t.bpm, t.key, t.explicit, t.notes,\n"
    "    t.order_index, t.created_date, t.modified_date, t.created_by, t.modified_by,\n"
    "    f.duration_seconds, f.sample_rate, f.bit_depth, f.channels\n"
    "    FROM tracks t\n"
    "    JOIN projects p ON p.id = t.project_id\n"
    "    LEFT JOIN artists a ON a.id = t.primary_artist_id\n"
    "    LEFT JOIN files f ON f.id = t.master_file_id";

Track track_from_row(const db::Statement& row) {
  Track track;
  track.id = row.text(0);
  track.project_id = row.text(1);
  track.project_name = row.optional_text(2).value_or(std::string());
  track.title = row.text(3);
  track.track_number = row.optional_int32(4);
  track.disc_number = row.optional_int32(5);
  track.primary_artist_id = row.optional_text(6);
  track.artist = row.optional_text(7);
  track.featuring_artists = row.optional_text(8);
  track.master_file_id = row.optional_text(9);
  track.master_file_path = row.optional_text(10);
  track.master_filename = row.optional_text(11);
  track.isrc = row.optional_text(12);
  track.iswc = row.optional_text(13);
  track.album = row.optional_text(14);
  track.genre = row.optional_text(15);
  track.year = row.optional_int32(16);
  track.composer = row.optional_text(17);
  track.lyricist = row.optional_text(18);
  track.publisher = row.optional_text(19);
  track.label = row.optional_text(20);
  track.copyright = row.optional_text(21);
  track.bpm = row.optional_real(22);
  track.key = row.optional_text(23);
  track.is_explicit = row.int32(24) != 0;
  track.notes = row.optional_text(25);
  track.order_index = row.int32(26);
  track.created_date = row.text(27);
  track.modified_date = row.text(28);
  track.created_by = row.text(29);
  track.modified_by = row.text(30);
  track.duration_seconds = row.optional_real(31);
  track.sample_rate = row.optional_int32(32);
  track.bit_depth = row.optional_int32(33);
  track.channels = row.optional_int32(34);
  return track;
}

Json track_to_json(const Track& track) {
  ObjectWriter out(35);
  out.add("id", track.id);
  out.add("project_id", track.project_id);
  out.add("project_name", track.project_name);
  out.add("title", track.title);
  out.add("track_number", track.track_number);
  out.add("disc_number", track.disc_number);
  out.add("primary_artist_id", track.primary_artist_id);
  out.add("artist", track.artist);
  out.add("featuring_artists", track.featuring_artists);
  out.add("master_file_id", track.master_file_id);
  out.add("master_file_path", track.master_file_path);
  out.add("master_filename", track.master_filename);
  out.add("isrc", track.isrc);
  out.add("iswc", track.iswc);
  out.add("album", track.album);
  out.add("genre", track.genre);
  out.add("year", track.year);
  out.add("composer", track.composer);
  out.add("lyricist", track.lyricist);
  out.add("publisher", track.publisher);
  out.add("label", track.label);
  out.add("copyright", track.copyright);
  out.add("bpm", track.bpm);
  out.add("key", track.key);
  out.add("explicit", track.is_explicit);
  out.add("notes", track.notes);
  out.add("order_index", track.order_index);
  out.add("created_date", track.created_date);
  out.add("modified_date", track.modified_date);
  out.add("created_by", track.created_by);
  out.add("modified_by", track.modified_by);
  out.add("duration_seconds", track.duration_seconds);
  out.add("sample_rate", track.sample_rate);
  out.add("bit_depth", track.bit_depth);
  out.add("channels", track.channels);
  return out.take();
}

}  // namespace nubo::tracks
