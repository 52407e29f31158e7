// The header's backup badge; shows nothing until settings land.
export function BackupStatusBadge() {
  return null;
}
