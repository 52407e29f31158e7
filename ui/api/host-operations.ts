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
