import { createContext, useContext, type ReactNode } from 'react';
import type { Track } from '../api/types';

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

const nothing = () => {};
const silentPlayer: AudioPlayerValue = {
  track: null,
  playing: false,
  loading: false,
  currentTime: 0,
  duration: 0,
  volume: 1,
  formatSupport: null,
  playbackError: null,
  play: nothing,
  setActiveTrack: nothing,
  toggle: nothing,
  seek: nothing,
  setVolume: nothing,
  close: nothing,
};

// The page's one audio player; a silent one until playback is built.
export function AudioPlayerProvider({ children }: { children: ReactNode }) {
  return <AudioPlayerContext.Provider value={silentPlayer}>{children}</AudioPlayerContext.Provider>;
}

export function useAudioPlayer(): AudioPlayerValue {
  const value = useContext(AudioPlayerContext);
  if (!value) throw new Error('useAudioPlayer must be used inside AudioPlayerProvider');
  return value;
}

// Whether the web view can play a master file, by its extension; null without a path.
export function formatSupportOf(path: string | null | undefined): string | null {
  return path ? '' : null;
}
