import { AudioWaveform, Loader2, Pause, Play, Volume1, Volume2, VolumeX, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { Track } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Slider } from '../kit/slider';
import { useAudioPlayer } from './audio-player-provider';
import { formatTime } from './time-text';
import { WaveformPanel } from './waveform-panel';

const wideWindow = 1280;

const controls =
  'button, input, select, textarea, [role="button"], [role="tab"], [role="checkbox"], [role="switch"], [role="option"], [role="menuitem"]';

// Key presses meant for a control or a text, not for the player.
export function isOwnedByControl(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || target.closest(controls) !== null;
}

// Open layers answer keys themselves (Escape closes them, Space acts in them); elements
// marked data-holds-keys are such layers without a dialog's role.
const keyHolders = '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"], [data-holds-keys]';

function keysHeldElsewhere(): boolean {
  return document.querySelector(keyHolders) !== null;
}

// "FLAC · 48.0kHz · 24bit"; null without a master file name.
export function fileFacts(track: Track): string | null {
  if (!track.master_filename) return null;
  const facts = [track.master_filename.slice(track.master_filename.lastIndexOf('.') + 1).toUpperCase()];
  if (track.sample_rate != null) facts.push(`${(track.sample_rate / 1000).toFixed(1)}kHz`);
  if (track.bit_depth != null) facts.push(`${track.bit_depth}bit`);
  return facts.join(' · ');
}

function useWideWindow(): boolean {
  const [wide, setWide] = useState(() => window.innerWidth >= wideWindow);
  useEffect(() => {
    const update = () => setWide(window.innerWidth >= wideWindow);
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, []);
  return wide;
}

function VolumeIcon({ volume }: { volume: number }) {
  if (volume === 0) return <VolumeX className="h-3.5 w-3.5" />;
  if (volume >= 0.5) return <Volume2 className="h-3.5 w-3.5" />;
  return <Volume1 className="h-3.5 w-3.5" />;
}

function Badge({ text, title }: { text: string; title: string }) {
  return (
    <span
      title={title}
      className="min-w-0 shrink truncate rounded border border-destructive/50 px-1 text-[10px] leading-4 text-destructive-text"
    >
      {text}
    </span>
  );
}

// The strip along the frame's bottom that shows and drives the player; its keys work even while it is hidden.
export function PlayerBar() {
  const player = useAudioPlayer();
  const { track, playing, loading, currentTime, duration, volume, formatSupport, playbackError } = player;
  const [panelOpen, setPanelOpen] = useState(false);
  const rememberedVolume = useRef(volume);
  const wide = useWideWindow();

  const toggleMute = () => {
    if (player.volume === 0) {
      player.setVolume(rememberedVolume.current);
    } else {
      rememberedVolume.current = player.volume;
      player.setVolume(0);
    }
  };

  // The listener reads the latest player through a ref, so it is added once for the bar's life.
  const keyActions = useRef({ toggle: player.toggle, toggleMute, close: player.close });
  keyActions.current = { toggle: player.toggle, toggleMute, close: player.close };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // Chords belong to the frame and the menu: Ctrl+W closes the tab and leaves the panel alone.
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (isOwnedByControl(event.target) || keysHeldElsewhere()) return;
      const actions = keyActions.current;
      if (event.key === ' ') actions.toggle();
      else if (event.key === 'm' || event.key === 'M') actions.toggleMute();
      else if (event.key === 'w' || event.key === 'W') setPanelOpen((open) => !open);
      else if (event.key === 'Escape') actions.close();
    };
    // Capturing: the page is looked at before a layer this key closes has gone.
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  if (!track) return null;

  const playable = formatSupport !== '';
  const facts = wide ? fileFacts(track) : null;
  const playTitle = loading ? 'Loading…' : playing ? 'Pause' : 'Play';
  // A refused offer leaves the sound that goes on stoppable.
  const controlsOff = loading || (!playable && !playing);

  return (
    <>
      <div data-testid="player-bar" className="flex h-14 shrink-0 items-center gap-3 border-t bg-card px-3">
        <Button
          variant="outline"
          size="icon"
          title={playTitle}
          aria-label={playTitle}
          disabled={controlsOff}
          onClick={player.toggle}
        >
          {loading ? (
            <Loader2 className="h-4 w-4 animate-spin" />
          ) : playing ? (
            <Pause className="h-4 w-4" />
          ) : (
            <Play className="h-4 w-4" />
          )}
        </Button>

        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <div className="flex min-w-0 items-baseline gap-2 overflow-hidden whitespace-nowrap">
            <span className="truncate text-sm font-medium">{track.title}</span>
            {track.artist && <span className="truncate text-xs text-muted-foreground">{track.artist}</span>}
            {track.project_name && (
              <span className="truncate text-[10px] text-muted-foreground">{track.project_name}</span>
            )}
            {formatSupport === '' && <Badge text="unsupported format" title="This format cannot be played in-app" />}
            {playbackError && <Badge text={playbackError} title={playbackError} />}
          </div>
          <div className="flex items-center gap-2">
            <span className="w-10 shrink-0 text-right font-mono text-[10px] tabular-nums text-muted-foreground">
              {formatTime(currentTime)}
            </span>
            <Slider
              aria-label="Position"
              min={0}
              max={duration || 1}
              step={0.1}
              value={[currentTime]}
              disabled={controlsOff}
              onValueChange={([seconds]) => player.seek(seconds!)}
            />
            <span className="w-10 shrink-0 font-mono text-[10px] tabular-nums text-muted-foreground">
              {formatTime(duration)}
            </span>
          </div>
        </div>

        <div className="flex shrink-0 items-center gap-2">
          {facts && <span className="font-mono text-[10px] text-muted-foreground">{facts}</span>}
          <span className="text-[10px] text-muted-foreground">Volume</span>
          <Button variant="outline" size="sm" title="Toggle Mute" aria-label="Toggle Mute" onClick={toggleMute}>
            <VolumeIcon volume={volume} />
          </Button>
          <Slider
            title="Volume"
            aria-label="Volume"
            className="w-20"
            min={0}
            max={1}
            step={0.01}
            value={[volume]}
            onValueChange={([next]) => player.setVolume(next!)}
          />
          <Button
            variant="outline"
            size="icon"
            title="Show waveform"
            aria-label="Show waveform"
            aria-pressed={panelOpen}
            className={cn(panelOpen && 'text-primary')}
            onClick={() => setPanelOpen((open) => !open)}
          >
            <AudioWaveform className="h-4 w-4" />
          </Button>
          <Button variant="outline" size="icon" title="Close player" aria-label="Close player" onClick={player.close}>
            <X className="h-4 w-4" />
          </Button>
        </div>
      </div>
      {panelOpen && <WaveformPanel onClose={() => setPanelOpen(false)} />}
    </>
  );
}
