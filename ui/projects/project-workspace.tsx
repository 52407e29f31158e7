import { useCallback, useEffect, useState } from 'react';
import { DataService, FileService } from '../api/client';
import { openDialog } from '../api/host-operations';
import type { MissingFile, Project, ProjectFile, ProjectMetadataInput, Release, ReleaseDetail } from '../api/types';
import { useModal } from '../shell/modal-host';
import { useJobs } from '../jobs/jobs-provider';
import { labelOf } from '../kit/reference-tables';
import { ArtworkLightbox } from '../records/artwork-lightbox';
import { useKeptProjects } from './kept-projects';
import { ProjectMetadataDialog } from './project-metadata-dialog';
import { projectTypes } from '../records/project-tables';
import { RecordGone, recordGone } from '../records/record-detail';
import { ProjectTrackList } from './project-track-list';
import type { TrackDefaults } from './track-dialog';
import { ArtworkSection } from './workspace-artwork';
import { MissingFilesWarning, WorkspaceHeader } from './workspace-header';
import { ConfirmDelete, DismissibleWarning } from './workspace-parts';
import { ReleasesSection, starredFirst } from './workspace-releases';

const imageFilter = { name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'gif', 'webp', 'tiff'] };

const noDefaults: TrackDefaults = {};

// The metadata defaults with the year as text; no year stays no year.
function defaultsOf(metadata: Awaited<ReturnType<typeof DataService.getProjectMetadata>>): TrackDefaults {
  return { ...metadata, year: metadata.year === null ? null : String(metadata.year) };
}

function Workspace({ initial }: { initial: Project }) {
  const { activeJobs } = useJobs();
  const { openModal } = useModal();
  const keptProjects = useKeptProjects();
  const projectId = initial.id;
  const [project, setProject] = useState(initial);
  const [releases, setReleases] = useState<Release[]>([]);
  const [releasesLoading, setReleasesLoading] = useState(true);
  const [releaseToDelete, setReleaseToDelete] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [details, setDetails] = useState<Record<string, ReleaseDetail>>({});
  const [artwork, setArtwork] = useState<ProjectFile[]>([]);
  const [artworkLoading, setArtworkLoading] = useState(true);
  const [lightbox, setLightbox] = useState({ open: false, index: 0 });
  const [metadataOpen, setMetadataOpen] = useState(false);
  const [defaults, setDefaults] = useState<TrackDefaults>(noDefaults);
  const [missing, setMissing] = useState<MissingFile[]>([]);
  const [gone, setGone] = useState(false);
  // What went wrong with the last header button that has no view of its own to say it.
  const [actionError, setActionError] = useState('');
  // A build that did not start is said under its release's row, beside the Build button pressed.
  const [buildError, setBuildError] = useState<{ releaseId: string; text: string } | null>(null);

  const readProject = useCallback(() => {
    DataService.getProject(projectId).then(setProject, (failure: unknown) => {
      if (recordGone(failure)) setGone(true);
    });
  }, [projectId]);

  const loadReleases = useCallback(async () => {
    try {
      setReleases(await DataService.getReleases(projectId));
    } catch (error) {
      console.error('Failed to load releases:', error);
    } finally {
      setReleasesLoading(false);
    }
  }, [projectId]);

  const loadArtwork = useCallback(async () => {
    try {
      const files = await DataService.getProjectFiles(projectId);
      setArtwork(files.filter((file) => file.file_type.startsWith('artwork')));
    } catch (error) {
      console.error('Failed to load artwork:', error);
    } finally {
      setArtworkLoading(false);
    }
  }, [projectId]);

  useEffect(() => {
    readProject();
    void loadReleases();
    void loadArtwork();
    DataService.getProjectMetadata(projectId).then((metadata) => setDefaults(defaultsOf(metadata)), () => {});
    DataService.verifyProjectFiles(projectId).then(setMissing, () => {});
  }, [projectId, readProject, loadReleases, loadArtwork]);

  const changeStatus = async (status: string) => {
    try {
      await DataService.updateProject(projectId, { status });
      keptProjects?.changed();
      setProject((current) => ({ ...current, status }));
    } catch (error) {
      console.error('Failed to update status:', error);
    }
  };

  const openFolder = () => {
    if (project.folder_path === '') return;
    setActionError('');
    FileService.openFile(project.folder_path).catch((error: unknown) =>
      setActionError(`Could not open the project folder: ${String(error)}`),
    );
  };

  const addImage = async () => {
    try {
      const chosen = await openDialog({ multiple: false, filters: [imageFilter] });
      if (typeof chosen !== 'string') return;
      await DataService.addProjectFile(projectId, chosen, 'artwork_cover', undefined, false);
      await loadArtwork();
    } catch (error) {
      console.error('Failed to add artwork:', error);
    }
  };

  const setCover = async (fileId: string) => {
    try {
      await DataService.setProjectCover(projectId, fileId);
      setArtwork((current) => current.map((file) => ({ ...file, is_cover: file.id === fileId })));
    } catch (error) {
      console.error('Failed to set cover:', error);
    }
  };

  const removeImage = async (fileId: string) => {
    try {
      await DataService.removeProjectFile(fileId, projectId);
      setArtwork((current) => current.filter((file) => file.id !== fileId));
    } catch (error) {
      console.error('Failed to remove artwork:', error);
    }
  };

  const toggleRelease = (id: string) => {
    if (expanded === id) {
      setExpanded(null);
      return;
    }
    setExpanded(id);
    if (details[id]) return;
    DataService.getReleaseDetail(id).then(
      (detail) => setDetails((held) => ({ ...held, [id]: detail })),
      (error: unknown) => console.error('Failed to load release detail:', error),
    );
  };

  const toggleStar = (release: Release) => {
    const starred = !release.starred;
    setReleases((current) => starredFirst(current.map((held) => (held.id === release.id ? { ...held, starred } : held))));
    DataService.toggleReleaseStarred(release.id, starred).catch((error: unknown) => {
      console.error('Failed to toggle star:', error);
      void loadReleases();
    });
  };

  const build = (releaseId: string) => {
    setBuildError(null);
    DataService.buildRelease(releaseId).catch((error: unknown) => {
      console.error('Build failed to start:', error);
      setBuildError({ releaseId, text: `The build did not start: ${String(error)}` });
    });
  };

  const deleteRelease = async (id: string) => {
    setReleaseToDelete(null);
    try {
      await DataService.deleteRelease(id);
      await loadReleases();
    } catch (error) {
      console.error('Failed to delete release:', error);
    }
  };

  const buildingReleases = new Set([...activeJobs.values()].map((job) => job.release_id));
  const typeLabel = labelOf(projectTypes, project.type);
  const openWizard = () => openModal({ type: 'release', data: { project }, onRefresh: () => void loadReleases() });

  if (gone) return <RecordGone what="project" route="/projects/detail" id={projectId} />;
  return (
    <div className="mx-auto grid max-w-5xl grid-cols-[minmax(0,1fr)] gap-5 p-6">
      {missing.length > 0 && <MissingFilesWarning files={missing} />}
      {actionError !== '' && <DismissibleWarning text={actionError} onDismiss={() => setActionError('')} />}

      <WorkspaceHeader
        project={project}
        typeLabel={typeLabel}
        onOpenFolder={openFolder}
        onMetadata={() => setMetadataOpen(true)}
        onEdit={() => openModal({ type: 'project', data: { project }, onRefresh: readProject })}
        onChangeStatus={changeStatus}
      />

      <ArtworkSection
        artwork={artwork}
        loading={artworkLoading}
        onView={(index) => setLightbox({ open: true, index })}
        onAdd={() => void addImage()}
        onSetCover={(fileId) => void setCover(fileId)}
        onRemove={(fileId) => void removeImage(fileId)}
      />

      <ProjectTrackList projectId={projectId} projectName={project.name} defaults={defaults} />

      <ReleasesSection
        releases={releases}
        loading={releasesLoading}
        expanded={expanded}
        details={details}
        building={buildingReleases}
        buildError={buildError}
        onDismissBuildError={() => setBuildError(null)}
        onNew={openWizard}
        onToggle={toggleRelease}
        onStar={toggleStar}
        onBuild={build}
        onDelete={setReleaseToDelete}
      />

      <ProjectMetadataDialog
        open={metadataOpen}
        projectId={projectId}
        projectName={project.name}
        onClose={(saved?: ProjectMetadataInput) => {
          setMetadataOpen(false);
          if (saved) setDefaults(saved);
        }}
      />
      <ArtworkLightbox
        open={lightbox.open}
        files={artwork}
        initialIndex={lightbox.index}
        onClose={() => setLightbox((current) => ({ ...current, open: false }))}
        onSetCover={(fileId) => {
          void setCover(fileId);
          setLightbox((current) => ({ ...current, open: false }));
        }}
      />
      <ConfirmDelete
        open={releaseToDelete !== null}
        title="Delete Release"
        text="Are you sure? This will permanently delete the release and all its format settings. This cannot be undone."
        onCancel={() => setReleaseToDelete(null)}
        onDelete={() => releaseToDelete && void deleteRelease(releaseToDelete)}
      />
    </div>
  );
}

// Keyed by the project, so moving between two projects' tabs always starts a fresh workspace.
export function ProjectWorkspace({ data }: { data?: Project }) {
  return data ? <Workspace key={data.id} initial={data} /> : null;
}
