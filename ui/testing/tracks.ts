import type { Track } from '../api/types';

// A track as get_all_tracks answers it, with a playable WAV master unless the test says otherwise.
export function trackFixture(overrides: Partial<Track> = {}): Track {
  const id = overrides.id ?? 't1';
  return {
    id,
    project_id: 'p1',
    project_name: 'Project One',
    title: `Track ${id}`,
    track_number: 1,
    disc_number: null,
    primary_artist_id: null,
    artist: null,
    featuring_artists: null,
    master_file_id: `f-${id}`,
    master_file_path: `/library/projects/one/tracks/${id}.wav`,
    master_filename: `${id}.wav`,
    isrc: null,
    iswc: null,
    album: null,
    genre: null,
    year: null,
    composer: null,
    lyricist: null,
    publisher: null,
    label: null,
    copyright: null,
    bpm: null,
    key: null,
    explicit: false,
    notes: null,
    order_index: 0,
    created_date: '2026-01-01T00:00:00+00:00',
    modified_date: '2026-01-01T00:00:00+00:00',
    created_by: 'nubo',
    modified_by: 'nubo',
    duration_seconds: 200,
    sample_rate: 48000,
    bit_depth: 24,
    channels: 2,
    ...overrides,
  };
}
