import {
  Check,
  ChevronDown,
  ChevronUp,
  Disc3,
  Eye,
  FileMusic,
  FolderOpen,
  ImagePlus,
  Loader2,
  Pencil,
  Play,
  Plus,
  Star,
  Trash2,
  X,
} from 'lucide-react';
import { useCallback, useEffect, useState, type MouseEvent } from 'react';
import { DataService, FileService } from '../api/client';
import { assetUrl, openDialog } from '../api/host-operations';
import type { MissingFile, Project, ProjectFile, ProjectMetadataInput, Release, ReleaseDetail, ReleaseFormat } from '../api/types';
import { useModal } from '../shell/modal-host';
import { useJobs } from '../jobs/jobs-provider';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { localShortDate } from '../kit/local-date';
import { labelOf } from '../kit/reference-tables';
import { projectStatusColorName, StatusBadge } from '../kit/status-badge';
import { Combobox } from '../kit/widgets';
import { ArtworkLightbox } from './artwork-lightbox';
import { ProjectMetadataDialog } from './project-metadata-dialog';
import { projectStatuses, projectTypes } from '../records/project-tables';
import { ProjectTrackList } from './project-track-list';
import type { TrackDefaults } from './track-dialog';
import { ConfirmDelete, EmptyBox, SectionHeading } from './workspace-parts';

const imageFilter = { name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'gif', 'webp', 'tiff'] };

const noDefaults: TrackDefaults = {};

function ProjectStatusControl({ status, onChange }: { status: string; onChange: (status: string) => Promise<void> }) {
  const [editing, setEditing] = useState(false);
  if (!editing) {
    return (
      <button type="button" title="Click to change status" className="w-fit" onClick={() => setEditing(true)}>
        <StatusBadge color={projectStatusColorName(status)}>{labelOf(projectStatuses, status)}</StatusBadge>
      </button>
    );
  }
  return (
    <div className="flex items-center gap-1">
      <Combobox
        options={projectStatuses}
        value={status}
        placeholder="Select status…"
        className="h-6 w-36"
        onValueChange={(chosen) => void onChange(chosen).finally(() => setEditing(false))}
      />
      <Button
        variant="ghost"
        size="icon"
        className="h-6 w-6"
        title="Cancel status change"
        aria-label="Cancel status change"
        onClick={() => setEditing(false)}
      >
        <X className="h-3.5 w-3.5" />
      </Button>
    </div>
  );
}

// "MP3 320kbps", "WAV 24-bit 44.1kHz", with the loudness target when it normalises.
function FormatLine({ format }: { format: ReleaseFormat }) {
  const parts = [format.format.toUpperCase()];
  if (format.bitrate !== null) parts.push(`${format.bitrate}kbps`);
  if (format.bit_depth !== null) parts.push(`${format.bit_depth}-bit`);
  if (format.sample_rate !== null) parts.push(`${(format.sample_rate / 1000).toFixed(1)}kHz`);
  return (
    <li className="flex items-center gap-1.5">
      <span>{parts.join(' ')}</span>
      {format.normalize && (
        <span className="inline-flex items-center gap-1 text-muted-foreground">
          <Check className="h-3 w-3" />
          Normalize
          {format.lufs_target !== null && ` ${format.lufs_target} LUFS`}
        </span>
      )}
    </li>
  );
}

function ReleaseDetails({ detail }: { detail: ReleaseDetail | undefined }) {
  if (!detail) return <p className="text-xs text-muted-foreground">Loading…</p>;
  return (
    <div className="grid gap-2 text-xs">
      {detail.tracks.length > 0 && (
        <div>
          <h4 className="mb-1 font-medium text-muted-foreground">Tracks</h4>
          <ol className="grid gap-0.5">
            {detail.tracks.map((track, at) => (
              <li key={track.id}>
                <span className="mr-2 tabular-nums text-muted-foreground">{at + 1}.</span>
                {track.track_title ?? track.track_id}
              </li>
            ))}
          </ol>
        </div>
      )}
      {detail.formats.length > 0 && (
        <div>
          <h4 className="mb-1 font-medium text-muted-foreground">Formats</h4>
          <ul className="grid gap-0.5">
            {detail.formats.map((format) => (
              <FormatLine key={format.id} format={format} />
            ))}
          </ul>
        </div>
      )}
      {detail.release.notes && <p className="whitespace-pre-wrap text-muted-foreground">{detail.release.notes}</p>}
    </div>
  );
}

interface ReleaseBlockProps {
  release: Release;
  expanded: boolean;
  building: boolean;
  detail: ReleaseDetail | undefined;
  onToggle: () => void;
  onStar: () => void;
  onBuild: () => void;
  onDelete: () => void;
}

function ReleaseBlock({ release, expanded, building, detail, onToggle, onStar, onBuild, onDelete }: ReleaseBlockProps) {
  // The row's own buttons do only their own action.
  const only = (action: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <div data-release-id={release.id} className="rounded-lg border">
      <div className="group flex cursor-pointer items-center gap-2 px-3 py-2" onClick={onToggle}>
        <Disc3 className="h-4 w-4 shrink-0 text-muted-foreground" />
        <div className="min-w-0 flex-1 truncate text-sm">
          {release.name}
          {release.version_label && <span className="ml-2 text-xs text-muted-foreground">{release.version_label}</span>}
        </div>
        <Button
          variant="ghost"
          size="icon"
          className="h-6 w-6"
          title={release.starred ? 'Remove from favourites' : 'Add to favourites'}
          aria-label={release.starred ? 'Remove from favourites' : 'Add to favourites'}
          onClick={only(onStar)}
        >
          <Star className={cn('h-3.5 w-3.5', release.starred && 'fill-yellow-300 text-yellow-300')} />
        </Button>
        <span className="shrink-0 text-xs text-muted-foreground">{localShortDate(release.created_date)}</span>
        <div className="flex shrink-0 items-center gap-1 opacity-0 focus-within:opacity-100 group-hover:opacity-100">
          <Button variant="outline" size="sm" disabled={building} onClick={only(onBuild)}>
            {building ? <Loader2 className="h-3 w-3 animate-spin" /> : <Play className="h-3 w-3" />}
            {building ? 'Building…' : 'Build'}
          </Button>
          <Button
            variant="ghost"
            size="icon"
            className="h-6 w-6 text-destructive-text hover:text-destructive-text"
            title="Delete release"
            aria-label="Delete release"
            onClick={only(onDelete)}
          >
            <Trash2 className="h-3.5 w-3.5" />
          </Button>
        </div>
        {expanded ? (
          <ChevronUp className="h-4 w-4 shrink-0 text-muted-foreground" />
        ) : (
          <ChevronDown className="h-4 w-4 shrink-0 text-muted-foreground" />
        )}
      </div>
      {expanded && (
        <div className="border-t px-3 py-2">
          <ReleaseDetails detail={detail} />
        </div>
      )}
    </div>
  );
}

function ArtworkTile({
  file,
  onPreview,
  onSetCover,
  onRemove,
}: {
  file: ProjectFile;
  onPreview: () => void;
  onSetCover: () => void;
  onRemove: () => void;
}) {
  const [broken, setBroken] = useState(false);
  return (
    <div data-artwork-id={file.id} className="grid w-24 gap-1">
      <div
        className={cn(
          'group relative h-24 w-24 overflow-hidden rounded-lg border-2 bg-muted',
          file.is_cover ? 'border-primary' : 'border-border',
        )}
      >
        {!broken && (
          <img
            src={assetUrl(file.file_path)}
            alt={file.filename}
            className="h-full w-full object-cover"
            onError={() => setBroken(true)}
          />
        )}
        {file.is_cover && (
          <div className="absolute inset-x-0 bottom-0 flex items-center justify-center gap-1 bg-primary py-0.5 text-[10px] font-medium text-primary-foreground">
            <Star className="h-2.5 w-2.5 fill-current" />
            Cover
          </div>
        )}
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-1 bg-black/60 text-[11px] text-white opacity-0 focus-within:opacity-100 group-hover:opacity-100">
          <button type="button" className="inline-flex items-center gap-1 hover:underline" onClick={onPreview}>
            <Eye className="h-3 w-3" />
            Preview
          </button>
          {!file.is_cover && (
            <button type="button" className="hover:underline" onClick={onSetCover}>
              Set cover
            </button>
          )}
          <button type="button" className="text-red-300 hover:underline" onClick={onRemove}>
            Remove
          </button>
        </div>
      </div>
      <span className="truncate text-xs text-muted-foreground" title={file.filename}>
        {file.filename}
      </span>
    </div>
  );
}

function MissingFilesWarning({ files }: { files: MissingFile[] }) {
  return (
    <div role="alert" className="rounded-lg border border-yellow-300/60 bg-yellow-100/60 px-3 py-2 text-xs text-yellow-700 dark:bg-yellow-900/30 dark:text-yellow-300">
      <p className="font-medium">
        ⚠ {files.length} file{files.length > 1 ? 's' : ''} missing from disk
      </p>
      <ul className="mt-1 grid gap-0.5 font-mono text-[11px]">
        {files.map((file) => (
          <li key={file.file_id}>
            {file.filename} <span className="opacity-70">({file.file_type})</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

// The metadata defaults with the year as text; no year stays no year.
function defaultsOf(metadata: Awaited<ReturnType<typeof DataService.getProjectMetadata>>): TrackDefaults {
  return { ...metadata, year: metadata.year === null ? null : String(metadata.year) };
}

function starredFirst(releases: Release[]): Release[] {
  return [...releases.filter((release) => release.starred), ...releases.filter((release) => !release.starred)];
}

function Workspace({ initial }: { initial: Project }) {
  const { activeJobs } = useJobs();
  const { openModal } = useModal();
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

  const readProject = useCallback(() => {
    DataService.getProject(projectId).then(setProject, () => {});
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
      setProject((current) => ({ ...current, status }));
    } catch (error) {
      console.error('Failed to update status:', error);
    }
  };

  const openFolder = () => {
    if (project.folder_path === '') return;
    FileService.openFile(project.folder_path).catch((error: unknown) => console.error(error));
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
    DataService.buildRelease(releaseId).catch((error: unknown) => console.error('Build failed to start:', error));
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

  return (
    <div className="mx-auto grid max-w-5xl gap-5 p-6">
      {missing.length > 0 && <MissingFilesWarning files={missing} />}

      <header className="flex items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="truncate text-xl font-semibold">{project.name}</h1>
          <p className="text-xs text-muted-foreground">{typeLabel}</p>
        </div>
        <div className="flex shrink-0 items-center gap-1.5">
          <Button variant="orange" size="sm" title="Open project folder" onClick={openFolder}>
            <FolderOpen className="h-3.5 w-3.5" />
            Open Folder
          </Button>
          <Button variant="outline" size="sm" title="Edit project metadata defaults" onClick={() => setMetadataOpen(true)}>
            <FileMusic className="h-3.5 w-3.5" />
            Metadata
          </Button>
          <Button
            variant="outline"
            size="sm"
            title="Edit project"
            onClick={() => openModal({ type: 'project', data: { project }, onRefresh: readProject })}
          >
            <Pencil className="h-3.5 w-3.5" />
            Edit
          </Button>
        </div>
      </header>

      <div className="grid grid-cols-3 gap-4">
        <div className="grid content-start gap-1">
          <span className="text-xs font-medium text-muted-foreground">Status</span>
          <ProjectStatusControl status={project.status} onChange={changeStatus} />
        </div>
        <div className="grid content-start gap-1">
          <span className="text-xs font-medium text-muted-foreground">Type</span>
          <span className="text-sm">{typeLabel}</span>
        </div>
        <div className="grid content-start gap-1">
          <span className="text-xs font-medium text-muted-foreground">Created</span>
          <span className="text-sm">{localShortDate(project.created_date)}</span>
        </div>
      </div>

      {project.folder_path !== '' && (
        <div className="grid gap-1">
          <span className="text-xs font-medium text-muted-foreground">Folder</span>
          <span className="select-text break-all font-mono text-xs">{project.folder_path}</span>
        </div>
      )}
      {project.notes && (
        <div className="grid gap-1">
          <span className="text-xs font-medium text-muted-foreground">Notes</span>
          <p className="select-text whitespace-pre-wrap text-sm">{project.notes}</p>
        </div>
      )}

      <section className="grid gap-2">
        <SectionHeading title="Artwork">
          {artwork.length > 0 && (
            <Button
              variant="ghost"
              size="icon"
              title="View artwork"
              aria-label="View artwork"
              onClick={() => setLightbox({ open: true, index: 0 })}
            >
              <Eye className="h-3.5 w-3.5" />
            </Button>
          )}
          <Button variant="outline" size="sm" onClick={() => void addImage()}>
            <ImagePlus className="h-3.5 w-3.5" />
            Add Image
          </Button>
        </SectionHeading>
        {artworkLoading ? null : artwork.length === 0 ? (
          <EmptyBox text="No artwork yet." action="Add cover art" onAction={() => void addImage()} />
        ) : (
          <div className="flex flex-wrap gap-3">
            {artwork.map((file, index) => (
              <ArtworkTile
                key={file.id}
                file={file}
                onPreview={() => setLightbox({ open: true, index })}
                onSetCover={() => void setCover(file.id)}
                onRemove={() => void removeImage(file.id)}
              />
            ))}
          </div>
        )}
      </section>

      <ProjectTrackList projectId={projectId} projectName={project.name} defaults={defaults} />

      <section className="grid gap-2">
        <SectionHeading title="Releases">
          <Button variant="outline" size="sm" onClick={openWizard}>
            <Plus className="h-3.5 w-3.5" />
            New Release
          </Button>
        </SectionHeading>
        {releasesLoading ? (
          <p className="text-xs text-muted-foreground">Loading…</p>
        ) : releases.length === 0 ? (
          <EmptyBox
            icon={<Disc3 className="h-5 w-5" />}
            text="No releases yet."
            action="Create the first release"
            onAction={openWizard}
          />
        ) : (
          <div className="grid gap-2">
            {releases.map((release) => (
              <ReleaseBlock
                key={release.id}
                release={release}
                expanded={expanded === release.id}
                building={buildingReleases.has(release.id)}
                detail={details[release.id]}
                onToggle={() => toggleRelease(release.id)}
                onStar={() => toggleStar(release)}
                onBuild={() => build(release.id)}
                onDelete={() => setReleaseToDelete(release.id)}
              />
            ))}
          </div>
        )}
      </section>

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
