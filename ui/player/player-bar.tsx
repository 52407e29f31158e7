// The player bar along the frame's bottom; shows nothing until playback is built.
export function PlayerBar() {
  return null;
}
