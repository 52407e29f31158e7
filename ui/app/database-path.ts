// The library's database always lies in the library folder, whatever the configuration's database_path says.
export function databasePathFor(libraryPath: string): string {
  return `${libraryPath}/.nubo.db`;
}
