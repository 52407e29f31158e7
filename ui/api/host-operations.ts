// The host's own operations that the page uses, called through the same bridge as commands.

import { invoke } from './host';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

// The chosen path, or null when the user cancels.
export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|open', { options });
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
}

// The path to write, or null when the user cancels.
export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|save', { options });
}

export interface WebviewWindowOptions {
  label: string;
  title: string;
  url: string;
  width: number;
  height: number;
  visible: boolean;
  center: boolean;
}

export function createWebviewWindow(options: WebviewWindowOptions): Promise<null> {
  return invoke<null>('plugin:webview|create_webview_window', { options });
}

// A local file as the page may load it: the whole path encoded as one component.
export function assetUrl(path: string): string {
  return `asset://localhost/${encodeURIComponent(path)}`;
}

// A web, mail or telephone link, opened with the user's default program.
export function openWithDefaultProgram(path: string): Promise<null> {
  return invoke<null>('plugin:shell|open', { path });
}

export function appVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

export function homeDir(): Promise<string> {
  return invoke<string>('plugin:path|resolve_directory', { directory: 'home' });
}

// Joined with the platform's separator.
export function joinPath(...paths: string[]): Promise<string> {
  return invoke<string>('plugin:path|join', { paths });
}

// Checked against the page's file-system scope, like every file operation.
export function pathExists(path: string): Promise<boolean> {
  return invoke<boolean>('plugin:fs|exists', { path });
}

export function makeFolder(path: string): Promise<null> {
  return invoke<null>('plugin:fs|mkdir', { path, options: { recursive: true } });
}

export function readTextFile(path: string): Promise<string> {
  return invoke<string>('plugin:fs|read_text_file', { path });
}

// The host sends a file's bytes as base64 text: a third over the file's size,
// where a list of numbers would be several times it.
export function decodeFileBytes(text: string): Uint8Array {
  const fromBase64 = (Uint8Array as unknown as { fromBase64?: (text: string) => Uint8Array }).fromBase64;
  if (fromBase64) return fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function readFile(path: string): Promise<Uint8Array> {
  return decodeFileBytes(await invoke<string>('plugin:fs|read_file', { path }));
}

export function writeTextFile(path: string, data: string): Promise<null> {
  return invoke<null>('plugin:fs|write_text_file', { path, data });
}

export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
}

// Links followed; rejects when nothing is at the path.
export function fileInfo(path: string): Promise<FileInfo> {
  return invoke<FileInfo>('plugin:fs|stat', { path });
}
