import { Check, ChevronDown, ChevronUp, Disc3, Loader2, Play, Plus, Star, Trash2 } from 'lucide-react';
import type { MouseEvent } from 'react';
import type { Release, ReleaseDetail, ReleaseFormat } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { localShortDate } from '../kit/local-date';
import { DismissibleWarning, EmptyBox, SectionHeading } from './workspace-parts';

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
  buildError: string | null;
  onToggle: () => void;
  onStar: () => void;
  onBuild: () => void;
  onDismissBuildError: () => void;
  onDelete: () => void;
}

function ReleaseBlock({
  release,
  expanded,
  building,
  detail,
  buildError,
  onToggle,
  onStar,
  onBuild,
  onDismissBuildError,
  onDelete,
}: ReleaseBlockProps) {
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
      {buildError !== null && (
        <div className="px-3 pb-2">
          <DismissibleWarning text={buildError} onDismiss={onDismissBuildError} />
        </div>
      )}
      {expanded && (
        <div className="border-t px-3 py-2">
          <ReleaseDetails detail={detail} />
        </div>
      )}
    </div>
  );
}

export function starredFirst(releases: Release[]): Release[] {
  return [...releases.filter((release) => release.starred), ...releases.filter((release) => !release.starred)];
}

interface ReleasesSectionProps {
  releases: Release[];
  loading: boolean;
  expanded: string | null;
  details: Record<string, ReleaseDetail>;
  building: ReadonlySet<string>;
  buildError: { releaseId: string; text: string } | null;
  onNew: () => void;
  onToggle: (id: string) => void;
  onStar: (release: Release) => void;
  onBuild: (id: string) => void;
  onDismissBuildError: () => void;
  onDelete: (id: string) => void;
}

// The project's releases, starred first; a release opens in place to show its tracks and formats.
export function ReleasesSection({
  releases,
  loading,
  expanded,
  details,
  building,
  buildError,
  onNew,
  onToggle,
  onStar,
  onBuild,
  onDismissBuildError,
  onDelete,
}: ReleasesSectionProps) {
  return (
    <section className="grid grid-cols-[minmax(0,1fr)] gap-2">
      <SectionHeading title="Releases">
        <Button variant="outline" size="sm" onClick={onNew}>
          <Plus className="h-3.5 w-3.5" />
          New Release
        </Button>
      </SectionHeading>
      {loading ? (
        <p className="text-xs text-muted-foreground">Loading…</p>
      ) : releases.length === 0 ? (
        <EmptyBox
          icon={<Disc3 className="h-5 w-5" />}
          text="No releases yet."
          action="Create the first release"
          onAction={onNew}
        />
      ) : (
        <div className="grid gap-2">
          {releases.map((release) => (
            <ReleaseBlock
              key={release.id}
              release={release}
              expanded={expanded === release.id}
              building={building.has(release.id)}
              detail={details[release.id]}
              onToggle={() => onToggle(release.id)}
              onStar={() => onStar(release)}
              buildError={buildError?.releaseId === release.id ? buildError.text : null}
              onBuild={() => onBuild(release.id)}
              onDismissBuildError={onDismissBuildError}
              onDelete={() => onDelete(release.id)}
            />
          ))}
        </div>
      )}
    </section>
  );
}
