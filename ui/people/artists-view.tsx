import { AtSign, CirclePlay, Disc3, Music, X } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { DataService } from '../api/client';
import { assetUrl } from '../api/host-operations';
import type { Artist, Project } from '../api/types';
import { useModal } from '../shell/modal-host';
import { useTabs } from '../shell/tabs';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { labelOf } from '../kit/reference-tables';
import { activeColorName, projectStatusColorName, StatusBadge } from '../kit/status-badge';
import { Combobox } from '../kit/widgets';
import { ArtworkLightbox } from '../records/artwork-lightbox';
import { projectTypes } from '../records/project-tables';
import { DetailHeader, DetailSection, LongText, openAddress, RecordGone, useDetailRecord, WebsiteLink } from '../records/record-detail';
import { Chips, ChipsOrDash, pieces, RecordList, type Column } from '../records/record-list';

const instagramProfiles = 'https://www.instagram.com';
const capitalized = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const place = (artist: Artist) => [artist.city, artist.country].filter(Boolean).join(', ');
const activeLabel = (active: boolean) => (active ? 'Active' : 'Inactive');

function Avatar({ artist, size }: { artist: Artist; size: 'small' | 'large' }) {
  const box = size === 'small' ? 'h-8 w-8' : 'h-16 w-16';
  if (artist.image_path)
    // A narrow table cell must not squeeze the picture into an oval.
    return <img src={assetUrl(artist.image_path)} alt="" className={cn(box, 'max-w-none rounded-full object-cover')} />;
  return (
    <span className={cn(box, 'flex items-center justify-center rounded-full bg-muted text-muted-foreground')}>
      <Music className={size === 'small' ? 'h-3.5 w-3.5' : 'h-6 w-6'} aria-hidden="true" />
    </span>
  );
}

const columns: readonly Column<Artist>[] = [
  { header: '', className: 'w-12', cell: (artist) => <Avatar artist={artist} size="small" /> },
  { header: 'Name', className: 'font-medium', text: 'free', cell: (artist) => artist.name },
  { header: 'Genres', cell: (artist) => <ChipsOrDash text={artist.genres} count={3} /> },
  { header: 'Location', text: 'free', cell: (artist) => place(artist) || '—' },
  { header: 'Label', text: 'free', cell: (artist) => artist.label || '—' },
  {
    header: 'Status',
    cell: (artist) => <StatusBadge color={activeColorName(artist.active)}>{activeLabel(artist.active)}</StatusBadge>,
  },
];

export function ArtistsView(_props: { data?: unknown }) {
  return (
    <RecordList<Artist>
      kind="artist"
      heading="Artists"
      line="Manage artists and their profiles."
      newLabel="New Artist"
      emptyIcon={Music}
      emptyText="No artists yet."
      emptyAction="Add your first artist"
      detailRoute="/artists/detail"
      deleteTitle="Delete Artist"
      load={DataService.getArtists}
      remove={DataService.deleteArtist}
      loadFailure="Failed to load artists:"
      deleteFailure="Failed to delete artist:"
      columns={columns}
    />
  );
}

const statusOptions = [
  { value: 'true', label: 'Active' },
  { value: 'false', label: 'Inactive' },
];

export function ArtistStatusControl({ artist, onChange }: { artist: Artist; onChange: (active: boolean) => void }) {
  const [editing, setEditing] = useState(false);
  if (!editing)
    return (
      <button type="button" title="Click to change status" onClick={() => setEditing(true)}>
        <StatusBadge color={activeColorName(artist.active)}>{activeLabel(artist.active)}</StatusBadge>
      </button>
    );

  // Picking the present option again reads as a cleared choice: nothing changes.
  const choose = async (value: string) => {
    if (value !== '') {
      const active = value === 'true';
      try {
        await DataService.updateArtist(artist.id, { active });
        onChange(active);
      } catch (error) {
        console.error('Failed to update artist status:', error);
      }
    }
    setEditing(false);
  };
  return (
    <div className="flex items-center gap-1">
      <Combobox
        className="h-7 w-32"
        options={statusOptions}
        value={String(artist.active)}
        onValueChange={(value) => void choose(value)}
        placeholder="Select status…"
      />
      <Button variant="ghost" size="icon" className="h-7 w-7" aria-label="Cancel" onClick={() => setEditing(false)}>
        <X className="h-3.5 w-3.5" aria-hidden="true" />
      </Button>
    </div>
  );
}

function StreamingLinks({ artist }: { artist: Artist }) {
  const links = [
    artist.instagram && {
      label: artist.instagram,
      icon: <AtSign className="h-3.5 w-3.5" aria-hidden="true" />,
      address: `${instagramProfiles}/${artist.instagram.replace('@', '')}`,
    },
    artist.youtube_url && {
      label: 'YouTube',
      icon: <CirclePlay className="h-3.5 w-3.5 text-red-600" aria-hidden="true" />,
      address: artist.youtube_url,
    },
    artist.spotify_url && { label: 'Spotify', icon: null, address: artist.spotify_url },
    artist.apple_music_url && { label: 'Apple Music', icon: null, address: artist.apple_music_url },
  ].filter((link) => !!link);
  if (links.length === 0) return null;
  return (
    <DetailSection label="Streaming & Social">
      <div className="flex flex-wrap gap-2">
        {links.map((link) => (
          <Button key={link.label} size="sm" variant="outline" onClick={() => void openAddress(link.address)}>
            {link.icon}
            {link.label}
          </Button>
        ))}
      </div>
    </DetailSection>
  );
}

// The route table hands every view its tab's record untyped.
export function ArtistDetailView({ data }: { data?: any }) {
  const { openModal } = useModal();
  const { openTab } = useTabs();
  const { record: artist, setRecord, reload, gone } = useDetailRecord<Artist>(data, DataService.getArtist);
  const [projects, setProjects] = useState<Project[]>([]);
  const [preview, setPreview] = useState(false);

  const loadProjects = useCallback(
    () =>
      DataService.getProjects().then(
        (all) => setProjects(all.filter((project) => project.primary_artist_id === data.id)),
        () => {},
      ),
    [data.id],
  );
  useEffect(() => {
    setProjects([]);
    setPreview(false);
    void loadProjects();
  }, [loadProjects]);

  const edit = () =>
    openModal({
      type: 'artist',
      data: { artist },
      onRefresh: () => void reload().then(loadProjects),
    });
  const where = place(artist);
  const hasContact = artist.email || artist.phone || artist.website;
  if (gone) return <RecordGone what="artist" route="/artists/detail" id={data.id} />;

  return (
    <div className="flex flex-col gap-6 p-6">
      <DetailHeader
        leading={
          artist.image_path ? (
            <button
              type="button"
              title="Click to preview"
              className="keep-cursor cursor-zoom-in rounded-full"
              onClick={() => setPreview(true)}
            >
              <Avatar artist={artist} size="large" />
            </button>
          ) : (
            <Avatar artist={artist} size="large" />
          )
        }
        title={artist.name}
        below={
          <div className="flex flex-wrap items-center gap-2">
            <ArtistStatusControl artist={artist} onChange={(active) => setRecord({ ...artist, active })} />
            <Chips items={pieces(artist.genres).filter(Boolean)} />
          </div>
        }
        onEdit={edit}
      />

      {artist.bio && (
        <DetailSection label="Bio">
          <LongText text={artist.bio} />
        </DetailSection>
      )}
      {(artist.label || where) && (
        <div className="grid grid-cols-3 gap-4">
          {artist.label && <DetailSection label="Label">{artist.label}</DetailSection>}
          {where && <DetailSection label="Location">{where}</DetailSection>}
        </div>
      )}
      {hasContact && (
        <DetailSection label="Contact">
          <dl className="grid grid-cols-2 gap-3">
            {artist.email && <Entry label="Email">{artist.email}</Entry>}
            {artist.phone && <Entry label="Phone">{artist.phone}</Entry>}
            {artist.website && (
              <Entry label="Website">
                <WebsiteLink address={artist.website} />
              </Entry>
            )}
          </dl>
        </DetailSection>
      )}
      <StreamingLinks artist={artist} />
      {projects.length > 0 && (
        <DetailSection label={`Projects (${projects.length})`}>
          <ul className="flex flex-col gap-2">
            {projects.map((project) => (
              <li key={project.id}>
                <button
                  type="button"
                  className="flex w-full items-center gap-3 rounded-lg border px-3 py-2 text-left hover:bg-accent"
                  onClick={() =>
                    openTab({ type: 'detail', route: '/projects/detail', title: project.name, data: { ...project } })
                  }
                >
                  <Disc3 className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
                  <span className="flex-1 font-medium">{project.name}</span>
                  <span className="text-xs text-muted-foreground">{labelOf(projectTypes, project.type)}</span>
                  <StatusBadge color={projectStatusColorName(project.status)}>{capitalized(project.status)}</StatusBadge>
                </button>
              </li>
            ))}
          </ul>
        </DetailSection>
      )}
      {artist.notes && (
        <DetailSection label="Notes">
          <LongText text={artist.notes} />
        </DetailSection>
      )}

      {artist.image_path && (
        <ArtworkLightbox
          open={preview}
          files={[{ id: artist.id, filename: artist.name, file_path: artist.image_path, is_cover: false }]}
          onClose={() => setPreview(false)}
        />
      )}
    </div>
  );
}

function Entry({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-0.5">
      <dt className="text-xs text-muted-foreground">{label}</dt>
      <dd className="select-text">{children}</dd>
    </div>
  );
}
