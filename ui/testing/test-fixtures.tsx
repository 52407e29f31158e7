// Records and a provider stack shared by the project page tests.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import type { Project, ProjectFile, Release, Track } from '../api/types';
import { LibraryPathProvider } from '../shell/library-path';
import { ModalProvider } from '../app/dialogs';
import { KeptListsProvider } from '../shell/kept-lists';
import { TabProvider } from '../shell/tabs';
import { JobsProvider } from '../jobs/jobs-provider';
import { AudioPlayerProvider } from '../player/audio-player-provider';
import { trackFixture } from './tracks';

const stamp = '2026-03-04T10:00:00+00:00';

export function makeProject(overrides: Partial<Project> = {}): Project {
  return {
    id: 'p1',
    name: 'Blue Lights',
    type: 'ep',
    status: 'mixing',
    folder_path: '/music/Nubo/projects/blue-lights',
    primary_artist_id: null,
    cover_file_id: null,
    notes: null,
    created_date: stamp,
    modified_date: stamp,
    created_by: 'nubo',
    modified_by: 'nubo',
    ...overrides,
  };
}

// A track with no master and no audio facts, as a project's list shows one before a master is probed.
export function makeTrack(id: string, overrides: Partial<Track> = {}): Track {
  return trackFixture({
    id,
    project_name: 'Blue Lights',
    track_number: null,
    master_file_id: null,
    master_file_path: null,
    master_filename: null,
    created_date: stamp,
    modified_date: stamp,
    duration_seconds: null,
    sample_rate: null,
    bit_depth: null,
    channels: null,
    ...overrides,
  });
}

export function makeRelease(id: string, overrides: Partial<Release> = {}): Release {
  return {
    id,
    project_id: 'p1',
    name: `Release ${id}`,
    version_label: null,
    notes: null,
    starred: false,
    created_date: stamp,
    modified_date: stamp,
    ...overrides,
  };
}

export function makeFile(id: string, overrides: Partial<ProjectFile> = {}): ProjectFile {
  return {
    id,
    project_id: 'p1',
    filename: `${id}.png`,
    file_path: `/music/Nubo/projects/blue-lights/artwork/${id}.png`,
    file_type: 'artwork_cover',
    mime_type: 'image/png',
    size_bytes: 100,
    notes: null,
    created_date: stamp,
    is_cover: false,
    ...overrides,
  };
}

export const noMetadata = {
  album: null,
  year: null,
  genre: null,
  composer: null,
  publisher: null,
  label: null,
  copyright: null,
};

// The application's own providers, as the frame has them.
export function renderInApp(ui: ReactElement) {
  return render(
    <LibraryPathProvider path="/music/Nubo">
      <TabProvider>
        <KeptListsProvider>
          <ModalProvider>
            <AudioPlayerProvider>
              <JobsProvider>{ui}</JobsProvider>
            </AudioPlayerProvider>
          </ModalProvider>
        </KeptListsProvider>
      </TabProvider>
    </LibraryPathProvider>,
  );
}
