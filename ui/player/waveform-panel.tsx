import { AudioWaveform, Disc3, GripVertical, X } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { Button } from '../kit/button';
import { useAudioPlayer } from './audio-player-provider';
import {
  generatePeaks,
  hoverLabel,
  type GenerationStage,
  progressX,
  readCachedPeaks,
  storePeaks,
  waveformBars,
  waveformCacheKey,
} from './waveform';

const surfaceHeight = 80;
const panelWidth = 600;
const failure = 'Failed to decode audio.';

interface CachedPeaks {
  key: string;
  peaks: number[];
}

function cachedEntry(key: string | null): CachedPeaks | null {
  const peaks = key ? readCachedPeaks(key) : null;
  return key && peaks ? { key, peaks } : null;
}

function tokenColour(name: string, alpha = 1): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return alpha === 1 ? `hsl(${value})` : `hsl(${value} / ${alpha})`;
}

interface Drawing {
  peaks: number[];
  currentTime: number;
  duration: number;
  pointerX: number | null;
}

function draw(canvas: HTMLCanvasElement, width: number, { peaks, currentTime, duration, pointerX }: Drawing) {
  const context = canvas.getContext('2d');
  if (!context) return;
  const ratio = window.devicePixelRatio || 1;
  const height = surfaceHeight;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.clearRect(0, 0, width, height);

  const played = tokenColour('--primary');
  const rest = tokenColour('--muted-foreground', 0.3);
  for (const bar of waveformBars(peaks, width, height, progressX(currentTime, duration, width))) {
    context.fillStyle = bar.played ? played : rest;
    context.beginPath();
    if (context.roundRect) context.roundRect(bar.x, bar.y, bar.width, bar.height, 1);
    else context.rect(bar.x, bar.y, bar.width, bar.height);
    context.fill();
  }

  if (pointerX === null || duration <= 0) return;
  context.fillStyle = '#ef4444';
  context.fillRect(pointerX, 0, 1, height);
  context.font = '500 10px Inter, system-ui, sans-serif';
  context.textBaseline = 'top';
  const label = hoverLabel(pointerX, width, duration, (text) => context.measureText(text).width);
  context.fillStyle = 'rgba(0, 0, 0, 0.75)';
  context.beginPath();
  const { box } = label;
  if (context.roundRect) context.roundRect(box.x, box.y, box.width, box.height, 4);
  else context.rect(box.x, box.y, box.width, box.height);
  context.fill();
  context.fillStyle = '#ffffff';
  context.fillText(label.text, label.textX, 4);
}

// Redraws when the theme changes the root element's classes.
function useRootClassChanges(): number {
  const [changes, setChanges] = useState(0);
  useEffect(() => {
    const observer = new MutationObserver(() => setChanges((count) => count + 1));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
    return () => observer.disconnect();
  }, []);
  return changes;
}

function useElementWidth(element: HTMLElement | null): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (!element) return;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return width;
}

function WaveformSurface({ peaks }: { peaks: number[] }) {
  const { currentTime, duration, seek } = useAudioPlayer();
  const [holder, setHolder] = useState<HTMLDivElement | null>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [pointerX, setPointerX] = useState<number | null>(null);
  const width = useElementWidth(holder);
  const themeChanges = useRootClassChanges();

  useEffect(() => {
    if (canvasRef.current && width > 0) draw(canvasRef.current, width, { peaks, currentTime, duration, pointerX });
  }, [peaks, currentTime, duration, pointerX, width, themeChanges]);

  const offsetOf = (event: ReactMouseEvent<HTMLCanvasElement>) =>
    event.clientX - event.currentTarget.getBoundingClientRect().left;

  const seekTo = (event: ReactMouseEvent<HTMLCanvasElement>) => {
    const surfaceWidth = event.currentTarget.getBoundingClientRect().width;
    if (duration > 0 && surfaceWidth > 0) seek((offsetOf(event) / surfaceWidth) * duration);
  };

  return (
    <div ref={setHolder} className="w-full">
      <canvas
        ref={canvasRef}
        data-testid="waveform-surface"
        className="keep-cursor block cursor-crosshair"
        style={{ width: '100%', height: surfaceHeight }}
        onClick={seekTo}
        onMouseMove={(event) => setPointerX(offsetOf(event))}
        onMouseLeave={() => setPointerX(null)}
      />
    </div>
  );
}

// A long file takes seconds: the share read so far, then the decoding step.
function GenerationProgress({ stage }: { stage: GenerationStage }) {
  const percent = stage.stage === 'decoding' ? 100 : stage.share === null ? null : Math.floor(stage.share * 100);
  const text =
    stage.stage === 'decoding'
      ? 'Step 2 of 2: decoding the audio…'
      : `Step 1 of 2: reading the file${percent === null ? '…' : ` (${percent}%)`}`;
  return (
    <div className="flex w-72 flex-col gap-1">
      <div
        role="progressbar"
        aria-label="Waveform progress"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent ?? undefined}
        className="h-1.5 w-full overflow-hidden rounded-full bg-muted"
      >
        <div className="h-full bg-primary transition-[width]" style={{ width: `${percent ?? 0}%` }} />
      </div>
      <p className="text-center text-xs text-muted-foreground">{text}</p>
    </div>
  );
}

interface Drag {
  offsetX: number;
  offsetY: number;
}

// Moves the panel with the pointer from a press on its header until the button is released anywhere.
function usePanelDrag() {
  const [position, setPosition] = useState(() => ({
    left: window.innerWidth / 2 - panelWidth / 2,
    top: window.innerHeight - 350,
  }));
  const [drag, setDrag] = useState<Drag | null>(null);

  useEffect(() => {
    if (!drag) return;
    const move = (event: MouseEvent) =>
      setPosition({ left: event.clientX - drag.offsetX, top: event.clientY - drag.offsetY });
    const end = () => setDrag(null);
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', end);
    return () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', end);
    };
  }, [drag]);

  const startDrag = useCallback(
    (event: ReactMouseEvent) => {
      if ((event.target as HTMLElement).closest('button')) return;
      event.preventDefault();
      setDrag({ offsetX: event.clientX - position.left, offsetY: event.clientY - position.top });
    },
    [position],
  );

  return { position, startDrag };
}

// A floating panel with the waveform of the player's track, generated on request and cached by path.
export function WaveformPanel({ onClose }: { onClose: () => void }) {
  const { track } = useAudioPlayer();
  const path = track?.master_file_path ?? null;
  const currentKey = path ? waveformCacheKey(path) : null;
  const [entry, setEntry] = useState(() => cachedEntry(currentKey));
  const [generating, setGenerating] = useState(false);
  const [stage, setStage] = useState<GenerationStage | null>(null);
  const [message, setMessage] = useState('');
  const { position, startDrag } = usePanelDrag();

  const keyRef = useRef(currentKey);
  keyRef.current = currentKey;
  useEffect(() => {
    setEntry(cachedEntry(currentKey));
    // A failure belongs to the track it happened for.
    setMessage('');
  }, [currentKey, track?.id]);

  // Peaks of another track are never shown, nor used for seeking.
  const peaks = entry && entry.key === currentKey ? entry.peaks : null;

  const generate = async () => {
    if (!path) return;
    const noted = waveformCacheKey(path);
    setGenerating(true);
    setMessage('');
    try {
      const generated = await generatePeaks(path, setStage);
      storePeaks(noted, generated);
      if (keyRef.current === noted) setEntry({ key: noted, peaks: generated });
    } catch {
      if (keyRef.current === noted) setMessage(failure);
    } finally {
      setGenerating(false);
      setStage(null);
    }
  };

  if (!track) return null;

  return (
    <div
      data-testid="waveform-panel"
      className="fixed z-40 rounded-lg border bg-card text-card-foreground shadow-lg"
      style={{ left: position.left, top: position.top, width: panelWidth }}
    >
      <div className="flex cursor-move select-none items-center gap-2 border-b px-3 py-2" onMouseDown={startDrag}>
        <GripVertical className="h-4 w-4 text-muted-foreground" />
        <span className="max-w-[300px] truncate text-sm font-medium">{track.title}</span>
        {peaks && !generating && !message && (
          <Button variant="outline" size="sm" title="Regenerate waveform" onClick={() => void generate()}>
            <AudioWaveform className="h-3.5 w-3.5" />
            Regenerate
          </Button>
        )}
        <Button variant="ghost" size="icon" className="ml-auto" aria-label="Close waveform" onClick={onClose}>
          <X className="h-4 w-4" />
        </Button>
      </div>
      <div className="flex min-h-[120px] flex-col items-center justify-center gap-2 p-3">
        {!peaks && !generating && !message && (
          <Button variant="outline" size="sm" onClick={() => void generate()}>
            <AudioWaveform className="h-3.5 w-3.5" />
            Generate High-Res Waveform
          </Button>
        )}
        {message && <p className="text-sm text-destructive-text">{message}</p>}
        {generating && (
          <>
            <p className="flex items-center gap-2 text-sm text-muted-foreground">
              <Disc3 className="h-4 w-4 animate-spin" />
              Decoding HQ Audio...
            </p>
            {stage && <GenerationProgress stage={stage} />}
          </>
        )}
        {peaks && !generating && <WaveformSurface peaks={peaks} />}
      </div>
    </div>
  );
}
