import { useVirtualizer } from '@tanstack/react-virtual';
import { ArrowDown, ArrowUp, Music, Pause, Play, Search, Trash2, X } from 'lucide-react';
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type RefObject } from 'react';
import { DataService } from '../api/client';
import type { Track } from '../api/types';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../kit/alert-dialog';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { LoadingState } from '../kit/feedback';
import { InputGroup, InputGroupAddon, InputGroupInput } from '../kit/input-group';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '../kit/select';
import { TableCell, TableHead, TableHeader, TableRow } from '../kit/table';
import { formatSupportOf, useAudioPlayer } from '../player/audio-player-provider';
import { formatTime } from '../player/time-text';
import { clearWaveformCache } from '../player/waveform';
import {
  durationChoices,
  filterChoices,
  filtersSet,
  inOrder,
  noFilters,
  SearchIndexBuilder,
  shownTracks,
  sortOrder,
  type DurationChoice,
  type LibraryFilters,
  type LibrarySort,
  type SortKey,
} from './library-filter';
import { fixedColumnWidths, textColumnShares, textColumnsMinWidth, typicalLengths, type TextColumn, type TypicalLengths } from './library-columns';

const rowHeight = 40;

// Widths set once per track list keep the columns still while rows scroll in and out: the short
// values take fixed pixels, the texts share the rest by their content (a percentage each).
const sortColumns: ReadonlyArray<{ key: SortKey; header: string; width: number | TextColumn }> = [
  { key: 'title', header: 'Title', width: 'title' },
  { key: 'artist', header: 'Artist', width: 'artist' },
  { key: 'project_name', header: 'Project', width: 'project_name' },
  { key: 'album', header: 'Album', width: 'album' },
  { key: 'genre', header: 'Genre', width: 'genre' },
  { key: 'year', header: 'Year', width: fixedColumnWidths.year },
  { key: 'bpm', header: 'BPM', width: fixedColumnWidths.bpm },
  { key: 'key', header: 'Key', width: fixedColumnWidths.key },
  { key: 'duration_seconds', header: 'Duration', width: fixedColumnWidths.duration },
];
const fixedTotal = Object.values(fixedColumnWidths).reduce((sum, width) => sum + width, 0);

const dash = '—';
const orDash = (value: string | number | null | undefined) => (value === null || value === undefined || value === '' ? dash : value);

// Whether a track's master file can be played here: grey without one, green when it can, red when not.
export function PlayabilityDot({ track, support }: { track: Track; support: string | null }) {
  const [colour, title] = !track.master_file_path
    ? ['bg-grey-400', 'No master file']
    : support === 'probably' || support === 'maybe'
      ? ['bg-green-700', 'Playable']
      : ['bg-red-700', 'Unsupported format'];
  return (
    <span
      title={title}
      aria-label={title}
      className={cn('inline-block h-2 w-2 rounded-full', colour)}
      onClick={(event) => event.stopPropagation()}
    />
  );
}

interface RowProps {
  track: Track;
  current: boolean;
  playing: boolean;
  onPlay: (track: Track) => void;
  onCue: (track: Track) => void;
  onDelete: (track: Track) => void;
}

const stop = (action: () => void) => (event: MouseEvent) => {
  event.stopPropagation();
  action();
};

const LibraryRow = memo(function LibraryRow({ track, current, playing, onPlay, onCue, onDelete }: RowProps) {
  const support = formatSupportOf(track.master_file_path);
  const unsupported = support === '';
  const playTitle = unsupported ? 'Unsupported format' : current && playing ? 'Pause' : 'Play';
  const textCell = (value: string | null, tooltip = false) => (
    <TableCell className="truncate px-2 py-0" title={tooltip && value ? value : undefined}>
      {orDash(value)}
    </TableCell>
  );
  return (
    <TableRow
      data-testid="library-row"
      className={cn('group cursor-default', current && 'bg-primary/5')}
      style={{ height: rowHeight }}
      onClick={() => onCue(track)}
    >
      <TableCell className="px-2 py-0">
        <Button
          variant="outline"
          size="icon"
          title={playTitle}
          aria-label={playTitle}
          disabled={!track.master_file_path || unsupported}
          onClick={stop(() => onPlay(track))}
        >
          {current && playing ? <Pause className="h-3.5 w-3.5" /> : <Play className="h-3.5 w-3.5" />}
        </Button>
      </TableCell>
      <TableCell className="px-1 py-0 text-center">
        <PlayabilityDot track={track} support={support} />
      </TableCell>
      <TableCell className="truncate px-2 py-0 font-medium" title={track.title}>
        {track.title}
      </TableCell>
      {textCell(track.artist, true)}
      {textCell(track.project_name, true)}
      {textCell(track.album, true)}
      {textCell(track.genre, true)}
      <TableCell className="px-2 py-0">{orDash(track.year)}</TableCell>
      <TableCell className="px-2 py-0">{orDash(track.bpm)}</TableCell>
      {textCell(track.key, true)}
      <TableCell className="px-2 py-0 font-mono">
        {track.duration_seconds ? formatTime(track.duration_seconds) : dash}
      </TableCell>
      <TableCell className="px-2 py-0">
        <Button
          variant="ghost"
          size="icon"
          title="Delete track"
          aria-label="Delete track"
          className="opacity-0 focus-visible:opacity-100 group-hover:opacity-100"
          onClick={stop(() => onDelete(track))}
        >
          <Trash2 className="h-3.5 w-3.5" />
        </Button>
      </TableCell>
    </TableRow>
  );
});

type MenuName = 'artist' | 'genre' | 'year' | 'duration';

interface FilterMenuProps {
  name: MenuName;
  label: string;
  allLabel: string;
  value: string;
  entries: ReadonlyArray<{ value: string; label: string }>;
  onChange: (name: MenuName, value: string) => void;
}

// A filter menu whose first entry means "no filter" (menu entries cannot carry the empty text).
// Its entries exist only while it is open, and it is drawn again only when its own properties
// change: hundreds of closed entries would slow every keystroke in the search box.
const FilterMenu = memo(function FilterMenu({ name, label, allLabel, value, entries, onChange }: FilterMenuProps) {
  const all = 'all';
  const [open, setOpen] = useState(false);
  const shownLabel = value === '' ? allLabel : (entries.find((entry) => entry.value === value)?.label ?? value);
  return (
    <Select
      open={open}
      onOpenChange={setOpen}
      value={value === '' ? all : `=${value}`}
      onValueChange={(next) => onChange(name, next === all ? '' : next.slice(1))}
    >
      <SelectTrigger aria-label={label} className="max-w-44">
        <SelectValue>{shownLabel}</SelectValue>
      </SelectTrigger>
      <SelectContent>
        {open && (
          <>
            <SelectItem value={all}>{allLabel}</SelectItem>
            {entries.map((entry) => (
              <SelectItem key={entry.value} value={`=${entry.value}`}>
                {entry.label}
              </SelectItem>
            ))}
          </>
        )}
      </SelectContent>
    </Select>
  );
});

const asEntries = (values: ReadonlyArray<string | number>) => values.map((value) => ({ value: String(value), label: String(value) }));
const durationEntries = durationChoices.slice(1);

// Tracks whose search texts are built in one go; the page answers input between two slices.
const indexSlice = 5000;

// The list's search index, built a slice at a time once the rows are shown, so that the first
// keystroke finds it ready; a keystroke before it is done finishes it at once.
function useSearchIndex(tracks: readonly Track[]) {
  const builder = useMemo(() => new SearchIndexBuilder(tracks), [tracks]);
  useEffect(() => {
    let timer = 0;
    // The parts are joined in a pause of their own too, not by the first keystroke.
    const slice = () => {
      timer = window.setTimeout(builder.step(indexSlice) ? join : slice);
    };
    const join = () => {
      builder.index();
      timer = window.setTimeout(() => builder.warm());
    };
    // After the frame that shows the rows.
    const frame = requestAnimationFrame(() => (timer = window.setTimeout(slice)));
    return () => {
      cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [builder]);
  return useCallback(() => builder.index(), [builder]);
}

function SortHeader({ column, sort, onSort }: { column: (typeof sortColumns)[number]; sort: LibrarySort; onSort: (key: SortKey) => void }) {
  const active = sort.key === column.key;
  const Arrow = sort.ascending ? ArrowUp : ArrowDown;
  return (
    <TableHead className="overflow-hidden bg-background px-2">
      {/* Kept inside its column: a narrow one cuts the label, which then shows whole on hover. */}
      <button
        type="button"
        title={column.header}
        className="inline-flex max-w-full items-center gap-1 whitespace-nowrap hover:text-foreground"
        onClick={() => onSort(column.key)}
      >
        <span className="truncate">{column.header}</span>
        {active && <Arrow className="h-3 w-3 shrink-0" aria-label={sort.ascending ? 'ascending' : 'descending'} />}
      </button>
    </TableHead>
  );
}

function DeleteConfirmation({ track, onCancel, onConfirm }: { track: Track | null; onCancel: () => void; onConfirm: (track: Track) => void }) {
  return (
    <AlertDialog open={track !== null} onOpenChange={(open) => !open && onCancel()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Delete Track</AlertDialogTitle>
          <AlertDialogDescription>
            Delete <strong>{track?.title}</strong>?{' '}
            {track?.master_filename && (
              <>
                Its master audio file <strong>{track.master_filename}</strong> is deleted from disk too.{' '}
              </>
            )}
            This cannot be undone.
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction variant="destructive" onClick={() => track && onConfirm(track)}>
            Delete
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

// Every track of every project in one searchable, filterable, sortable table.
export function LibraryView(_props: { data?: unknown }) {
  const { track: current, playing, play, toggle, setActiveTrack } = useAudioPlayer();
  const [tracks, setTracks] = useState<Track[]>([]);
  const [loading, setLoading] = useState(true);
  const [filters, setFilters] = useState<LibraryFilters>(noFilters);
  const [sort, setSort] = useState<LibrarySort>({ key: 'project_name', ascending: true });
  const [pendingDelete, setPendingDelete] = useState<Track | null>(null);

  useEffect(() => {
    let mounted = true;
    DataService.getAllTracks()
      .then((all) => mounted && setTracks(all))
      .catch(() => {})
      .finally(() => mounted && setLoading(false));
    return () => {
      mounted = false;
    };
  }, []);

  const menus = useMemo(() => {
    const choices = filterChoices(tracks);
    return { artist: asEntries(choices.artists), genre: asEntries(choices.genres), year: asEntries(choices.years) };
  }, [tracks]);
  const order = useMemo(() => sortOrder(tracks, sort), [tracks, sort]);
  const sorted = useMemo(() => inOrder(tracks, order), [tracks, order]);
  const searchIndex = useSearchIndex(tracks);
  const shown = useMemo(
    () => (filtersSet(filters) ? shownTracks(tracks, order, filters, searchIndex) : sorted),
    [tracks, order, sorted, filters, searchIndex],
  );
  // From every track, so the columns stay put while the filters change.
  const typical = useMemo(() => typicalLengths(tracks), [tracks]);

  // Rows keep stable handlers while the player's position moves on.
  const player = useRef({ current, play, toggle, setActiveTrack });
  player.current = { current, play, toggle, setActiveTrack };
  const playRow = useCallback((track: Track) => {
    const { current: playing, toggle: pause, play: start } = player.current;
    if (playing?.id === track.id) pause();
    else start(track);
  }, []);
  const cueRow = useCallback((track: Track) => {
    if (player.current.current?.id !== track.id) player.current.setActiveTrack(track);
  }, []);

  const setFilter = <K extends keyof LibraryFilters>(key: K, value: LibraryFilters[K]) =>
    setFilters((before) => ({ ...before, [key]: value }));
  // The empty text from the duration menu means any duration.
  const chooseInMenu = useCallback(
    (name: MenuName, value: string) =>
      setFilters((before) => (name === 'duration' ? { ...before, duration: (value || 'any') as DurationChoice } : { ...before, [name]: value })),
    [],
  );

  const sortBy = (key: SortKey) =>
    setSort((before) => (before.key === key ? { key, ascending: !before.ascending } : { key, ascending: true }));

  const confirmDelete = async (track: Track) => {
    if (track.master_file_path) clearWaveformCache(track.master_file_path);
    try {
      await DataService.deleteTrack(track.id);
      setTracks((before) => before.filter((other) => other.id !== track.id));
    } catch {
      // The track stays listed; nothing else to tell.
    } finally {
      setPendingDelete(null);
    }
  };

  if (loading) return <LoadingState text="Loading…" className="h-full" />;

  return (
    <div data-testid="library-view" className="flex h-full flex-col gap-3 p-4">
      <div>
        <h1 className="text-lg font-semibold">Library</h1>
        <p className="text-xs text-muted-foreground">
          {shown.length} of {tracks.length} tracks
        </p>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <InputGroup className="w-48">
          <InputGroupAddon>
            <Search className="h-3.5 w-3.5" />
          </InputGroupAddon>
          <InputGroupInput
            aria-label="Search"
            placeholder="Search…"
            value={filters.search}
            onChange={(event) => setFilter('search', event.target.value)}
          />
          {filters.search && (
            <button type="button" aria-label="Clear search" className="pr-2 text-muted-foreground hover:text-foreground" onClick={() => setFilter('search', '')}>
              <X className="h-3.5 w-3.5" />
            </button>
          )}
        </InputGroup>
        <FilterMenu name="artist" label="Artist" allLabel="All artists" value={filters.artist} entries={menus.artist} onChange={chooseInMenu} />
        <FilterMenu name="genre" label="Genre" allLabel="All genres" value={filters.genre} entries={menus.genre} onChange={chooseInMenu} />
        <FilterMenu name="year" label="Year" allLabel="All years" value={filters.year} entries={menus.year} onChange={chooseInMenu} />
        <FilterMenu
          name="duration"
          label="Duration"
          allLabel="Any duration"
          value={filters.duration === 'any' ? '' : filters.duration}
          entries={durationEntries}
          onChange={chooseInMenu}
        />
        {filtersSet(filters) && (
          <Button variant="ghost" size="sm" onClick={() => setFilters(noFilters)}>
            <X className="h-3.5 w-3.5" />
            Clear
          </Button>
        )}
      </div>

      {shown.length === 0 ? (
        <div className="flex flex-col items-center justify-center gap-2 rounded-lg border border-dashed p-10 text-sm text-muted-foreground">
          <Music className="h-6 w-6" />
          {filtersSet(filters) ? 'No tracks match your filters.' : 'No tracks yet.'}
        </div>
      ) : (
        <TrackTable
          tracks={shown}
          typical={typical}
          currentId={current?.id ?? null}
          playing={playing}
          sort={sort}
          onSort={sortBy}
          onPlay={playRow}
          onCue={cueRow}
          onDelete={setPendingDelete}
        />
      )}

      <DeleteConfirmation track={pendingDelete} onCancel={() => setPendingDelete(null)} onConfirm={(track) => void confirmDelete(track)} />
    </div>
  );
}

interface TrackTableProps {
  tracks: Track[];
  typical: TypicalLengths;
  currentId: string | null;
  playing: boolean;
  sort: LibrarySort;
  onSort: (key: SortKey) => void;
  onPlay: (track: Track) => void;
  onCue: (track: Track) => void;
  onDelete: (track: Track) => void;
}

// The scroller's size when last measured, kept across visits: a visit that starts from the size it
// will have draws its rows and column widths once, not a second time after measuring them.
let lastScrollerSize: { width: number; height: number } | null = null;

const textRoomOf = (width: number) => Math.max(width - fixedTotal, textColumnsMinWidth);

// The pixels the fixed columns leave the texts in a table as wide as the scroller.
function useTextRoom(scroller: RefObject<HTMLDivElement>) {
  const [room, setRoom] = useState(() => (lastScrollerSize ? textRoomOf(lastScrollerSize.width) : window.innerWidth / 2));
  useLayoutEffect(() => {
    const box = scroller.current;
    if (!box) return;
    const measure = () => {
      lastScrollerSize = { width: box.clientWidth, height: box.clientHeight };
      setRoom(textRoomOf(box.clientWidth));
    };
    measure();
    const watcher = new ResizeObserver(measure);
    watcher.observe(box);
    return () => watcher.disconnect();
  }, [scroller]);
  return room;
}

// Draws only the rows in view, so ten thousand tracks open and filter as fast as ten.
function TrackTable({ tracks, typical, currentId, playing, sort, onSort, onPlay, onCue, onDelete }: TrackTableProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const room = useTextRoom(scroller);
  const shares = useMemo(() => textColumnShares(typical, room), [typical, room]);
  const virtualizer = useVirtualizer({
    count: tracks.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: 4,
    // Rows come with the render that brings the tracks, not a frame later once the scroller is measured.
    initialRect: lastScrollerSize ?? { width: window.innerWidth, height: window.innerHeight },
  });
  const items = virtualizer.getVirtualItems();
  const before = items[0]?.start ?? 0;
  const after = virtualizer.getTotalSize() - (items.at(-1)?.end ?? 0);

  return (
    <div ref={scroller} data-testid="library-table" className="min-h-0 flex-1 overflow-auto rounded-lg border">
      <table className="w-full table-fixed text-xs" style={{ minWidth: fixedTotal + textColumnsMinWidth }}>
        <colgroup>
          <col style={{ width: fixedColumnWidths.play }} />
          <col style={{ width: fixedColumnWidths.dot }} />
          {sortColumns.map((column) => (
            <col
              key={column.key}
              data-column={column.key}
              style={{ width: typeof column.width === 'number' ? column.width : `${shares[column.width]}%` }}
            />
          ))}
          <col style={{ width: fixedColumnWidths.remove }} />
        </colgroup>
        <TableHeader className="sticky top-0 z-10 bg-background">
          <TableRow className="hover:bg-transparent">
            <TableHead className="bg-background px-2" />
            <TableHead className="bg-background px-2" />
            {sortColumns.map((column) => (
              <SortHeader key={column.key} column={column} sort={sort} onSort={onSort} />
            ))}
            <TableHead className="bg-background px-2" />
          </TableRow>
        </TableHeader>
        <tbody>
          {before > 0 && <tr style={{ height: before }} />}
          {items.map((item) => {
            const track = tracks[item.index]!;
            const current = track.id === currentId;
            return (
              // Keyed by place in the list, so a new search or sort refills the drawn rows instead of building new ones.
              <LibraryRow
                key={item.index}
                track={track}
                current={current}
                playing={current && playing}
                onPlay={onPlay}
                onCue={onCue}
                onDelete={onDelete}
              />
            );
          })}
          {after > 0 && <tr style={{ height: after }} />}
        </tbody>
      </table>
    </div>
  );
}
