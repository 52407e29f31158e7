import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Track } from '../api/types';
import { fetchAudioServerAddress, takePageLoadRequest, type AudioServerAddress } from './audio-server';

export interface AudioPlayerValue {
  track: Track | null;
  playing: boolean;
  loading: boolean;
  currentTime: number;
  duration: number;
  volume: number;
  formatSupport: string | null;
  playbackError: string | null;
  play: (track: Track) => void;
  setActiveTrack: (track: Track) => void;
  toggle: () => void;
  seek: (seconds: number) => void;
  setVolume: (volume: number) => void;
  close: () => void;
}

const AudioPlayerContext = createContext<AudioPlayerValue | null>(null);

const mimeTypes = new Map([
  ['mp3', 'audio/mpeg'],
  ['wav', 'audio/wav'],
  ['flac', 'audio/flac'],
  ['aac', 'audio/aac'],
  ['m4a', 'audio/mp4'],
  ['ogg', 'audio/ogg'],
  ['opus', 'audio/ogg; codecs=opus'],
  ['aif', 'audio/x-aiff'],
  ['aiff', 'audio/x-aiff'],
]);

// Whether the web view can play a master file, by its extension: "probably", "maybe" or
// the empty text; null without a path.
export function formatSupportOf(path: string | null | undefined): string | null {
  if (!path) return null;
  const extension = path.slice(path.lastIndexOf('.') + 1).toLowerCase();
  const mimeType = mimeTypes.get(extension);
  if (!mimeType) return '';
  return new Audio().canPlayType(mimeType);
}

// The URL under which the loopback audio server serves the file at an absolute path.
export function streamUrlFor(path: string, address: AudioServerAddress): string {
  // encodeURIComponent keeps exactly A-Z a-z 0-9 - _ . ! ~ * ' ( ) and writes upper-case hex.
  const encoded = path.split('/').map(encodeURIComponent).join('/');
  const separator = encoded.startsWith('/') ? '' : '/';
  return `http://127.0.0.1:${address.port}/${address.token}${separator}${encoded}`;
}

export const fallbackFailure = 'Playback failed';
const couldNotLoad = 'Could not load audio';
// The media element's ready state from which it can play on.
const haveFutureData = 3;

function refusalMessage(reason: unknown): string {
  const message = typeof reason === 'string' ? reason : (reason as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : fallbackFailure;
}

function mediaErrorMessage(error: MediaError | null): string {
  if (!error) return couldNotLoad;
  return `Media error ${error.code}: ${error.message || couldNotLoad}`;
}

// The page's one audio player: one element, never attached to the page, for every track.
export function AudioPlayerProvider({ children }: { children: ReactNode }) {
  const [audio] = useState(() => new Audio());
  const [track, setTrack] = useState<Track | null>(null);
  const [playing, setPlaying] = useState(false);
  const [loading, setLoading] = useState(false);
  const [currentTime, setCurrentTime] = useState(0);
  const [duration, setDuration] = useState(0);
  const [volume, setVolumeState] = useState(1);
  const [formatSupport, setFormatSupport] = useState<string | null>(null);
  const [playbackError, setPlaybackError] = useState<string | null>(null);

  // Tells the next can-play event to start playback.
  const startFlag = useRef(false);
  const volumeRef = useRef(1);
  // Only the load begun last may hand its source to the element.
  const latestLoad = useRef(0);
  // Whether the element holds the current track's source (a load can fail before it does).
  const sourceGiven = useRef(false);
  const addressRequest = useRef<Promise<AudioServerAddress> | null>(null);
  // The position of the last time update since the last seek or load; null until one came.
  const lastPosition = useRef<number | null>(null);

  // The address, asked for again when the last request failed (on a first run none exists until setup ends).
  const serverAddress = useCallback(async () => {
    const request = (addressRequest.current ??= takePageLoadRequest());
    try {
      return await request;
    } catch {
      if (addressRequest.current === request) addressRequest.current = fetchAudioServerAddress();
      return await addressRequest.current;
    }
  }, []);

  const start = useCallback(
    (onRefusal: (message: string) => void) => {
      audio.play().then(
        () => setPlaying(true),
        (reason: unknown) => onRefusal(refusalMessage(reason)),
      );
    },
    [audio],
  );

  useEffect(() => {
    const handlers: Record<string, () => void> = {
      timeupdate: () => {
        setCurrentTime(audio.currentTime);
        // WebKit may fire neither can-play nor playing after a seek's wait: a position that moves on
        // while the element plays is the proof that the sound goes on.
        const moved = lastPosition.current !== null && audio.currentTime > lastPosition.current;
        if (moved && !audio.paused && !audio.seeking) setLoading(false);
        if (!audio.seeking) lastPosition.current = audio.currentTime;
      },
      // The jump of a seek is no progress.
      seeking: () => {
        lastPosition.current = null;
      },
      seeked: () => {
        lastPosition.current = audio.currentTime;
        // Enough data at the new position; a start still pending waits for its can-play.
        if (audio.readyState >= haveFutureData && !startFlag.current) setLoading(false);
      },
      durationchange: () => setDuration(Number.isFinite(audio.duration) ? audio.duration : 0),
      canplay: () => {
        setLoading(false);
        setPlaybackError(null);
        if (!startFlag.current) return;
        startFlag.current = false;
        start((message) => {
          setPlaying(false);
          setPlaybackError(message);
        });
      },
      waiting: () => setLoading(true),
      playing: () => {
        setLoading(false);
        setPlaybackError(null);
      },
      ended: () => setPlaying(false),
      error: () => {
        // Emptying the element on close is no failure.
        if (!sourceGiven.current) return;
        setPlaybackError(mediaErrorMessage(audio.error));
        setLoading(false);
        setPlaying(false);
        startFlag.current = false;
      },
    };
    for (const [name, handler] of Object.entries(handlers)) audio.addEventListener(name, handler);
    return () => {
      for (const [name, handler] of Object.entries(handlers)) audio.removeEventListener(name, handler);
      if (!audio.paused) audio.pause();
      audio.removeAttribute('src');
    };
  }, [audio, start]);

  // Loads a track's master file; true once the element has its source.
  const load = useCallback(
    async (next: Track, autostart: boolean): Promise<boolean> => {
      const path = next.master_file_path;
      if (!path) return false;
      const support = formatSupportOf(path);
      setFormatSupport(support);
      if (support === '') return false;

      const thisLoad = ++latestLoad.current;
      // An earlier load's can-play must not start it now.
      startFlag.current = false;
      sourceGiven.current = false;
      lastPosition.current = null;
      setTrack(next);
      setLoading(true);
      setCurrentTime(0);
      setDuration(0);
      setPlaybackError(null);

      let address: AudioServerAddress;
      try {
        address = await serverAddress();
      } catch (reason) {
        if (thisLoad !== latestLoad.current) return false;
        // The element keeps no earlier track's sound under this track's name.
        audio.pause();
        setPlaying(false);
        setLoading(false);
        setPlaybackError(`${fallbackFailure}: ${refusalMessage(reason)}`);
        return false;
      }
      if (thisLoad !== latestLoad.current) return false;

      audio.src = streamUrlFor(path, address);
      audio.preload = 'auto';
      audio.volume = volumeRef.current;
      audio.load();
      sourceGiven.current = true;
      if (autostart) startFlag.current = true;
      else setPlaying(false);
      return true;
    },
    [audio, serverAddress],
  );

  const play = useCallback((next: Track) => void load(next, true), [load]);
  const setActiveTrack = useCallback((next: Track) => void load(next, false), [load]);

  const toggle = useCallback(() => {
    if (!track) return;
    if (playing) {
      audio.pause();
      setPlaying(false);
      return;
    }
    // A load that failed before the element got its source tries again.
    if (!sourceGiven.current) {
      void load(track, true);
      return;
    }
    setLoading(true);
    start((message) => {
      setLoading(false);
      setPlaybackError(message);
    });
  }, [audio, load, playing, start, track]);

  const seek = useCallback(
    (seconds: number) => {
      lastPosition.current = null;
      audio.currentTime = seconds;
      setCurrentTime(seconds);
    },
    [audio],
  );

  const setVolume = useCallback(
    (next: number) => {
      audio.volume = next;
      volumeRef.current = next;
      setVolumeState(next);
    },
    [audio],
  );

  const close = useCallback(() => {
    latestLoad.current += 1;
    startFlag.current = false;
    sourceGiven.current = false;
    if (audio.getAttribute('src') !== null) {
      audio.pause();
      // Without a source attribute the element empties itself without an error event.
      audio.removeAttribute('src');
      audio.load();
    }
    setTrack(null);
    setPlaying(false);
    setLoading(false);
    setCurrentTime(0);
    setDuration(0);
    setPlaybackError(null);
  }, [audio]);

  const value = useMemo<AudioPlayerValue>(
    () => ({
      track,
      playing,
      loading,
      currentTime,
      duration,
      volume,
      formatSupport,
      playbackError,
      play,
      setActiveTrack,
      toggle,
      seek,
      setVolume,
      close,
    }),
    [track, playing, loading, currentTime, duration, volume, formatSupport, playbackError, play, setActiveTrack, toggle, seek, setVolume, close],
  );

  return <AudioPlayerContext.Provider value={value}>{children}</AudioPlayerContext.Provider>;
}

export function useAudioPlayer(): AudioPlayerValue {
  const value = useContext(AudioPlayerContext);
  if (!value) throw new Error('useAudioPlayer must be used inside AudioPlayerProvider');
  return value;
}
