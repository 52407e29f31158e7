// The window's native menu bar, built whole from the open tabs. The start page's first script
// builds the first one, so this module needs nothing but the bridge.

import { invoke } from '../api/host';

export interface MenuTab {
  id: string;
  title: string;
}

type MenuItem =
  | { id: string; text: string; accelerator?: string; enabled?: boolean }
  | { separator: true }
  | { text: string; items: MenuItem[] };

const separator: MenuItem = { separator: true };
export const dashboardId = 'dashboard';

export function appMenuItems(tabs: readonly MenuTab[], activeTabId: string | null): MenuItem[] {
  const others = tabs.filter((tab) => tab.id !== dashboardId);
  const tabItems: MenuItem[] = others.map((tab) => ({ id: `tab:activate:${tab.id}`, text: tab.title }));
  return [
    {
      text: 'App',
      items: [{ id: 'about', text: 'About Nubo' }, separator, { id: 'quit', text: 'Quit', accelerator: 'CmdOrCtrl+Q' }],
    },
    {
      text: 'File',
      items: [
        { id: 'new-project', text: 'New Project', accelerator: 'CmdOrCtrl+N' },
        separator,
        { id: 'settings', text: 'Settings', accelerator: 'CmdOrCtrl+Comma' },
        separator,
        { id: 'close-tab', text: 'Close Tab', accelerator: 'CmdOrCtrl+W' },
        { id: 'close-all-tabs', text: 'Close All Tabs' },
      ],
    },
    {
      text: 'Tabs',
      items: [
        { id: 'tab:dashboard', text: 'Go to Dashboard', accelerator: 'CmdOrCtrl+D' },
        separator,
        { id: 'tab:prev', text: 'Previous Tab', accelerator: 'CmdOrCtrl+Shift+ArrowLeft' },
        { id: 'tab:next', text: 'Next Tab', accelerator: 'CmdOrCtrl+Shift+ArrowRight' },
        separator,
        {
          id: 'close-tab',
          text: 'Close Tab',
          accelerator: 'CmdOrCtrl+W',
          enabled: activeTabId !== null && activeTabId !== dashboardId,
        },
        { id: 'close-all-tabs', text: 'Close All Tabs', enabled: others.length > 0 },
        ...(tabItems.length > 0 ? [separator, ...tabItems] : []),
      ],
    },
    { text: 'Help', items: [{ id: 'help:docs', text: 'Documentation' }] },
  ];
}

let latestBuild = 0;

// Rebuilds may overlap; only the latest one is set as the application menu.
export async function buildAppMenu(tabs: readonly MenuTab[], activeTabId: string | null): Promise<void> {
  const build = ++latestBuild;
  try {
    const rid = await invoke<number>('plugin:menu|new', { items: appMenuItems(tabs, activeTabId) });
    if (build !== latestBuild) return;
    await invoke<null>('plugin:menu|set_as_app_menu', { rid });
  } catch (error) {
    console.error('Failed to build the menu:', error);
  }
}
