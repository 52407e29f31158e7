// The window's native menu bar: built whole from the open tabs, rebuilt whenever they change.
// Clicks come back as "menu" events; Quit acts itself, every other item goes to the one handler slot.

import { listen, quitApplication } from '../api/client';
import { invoke } from '../api/host';
import { openWithDefaultProgram } from '../api/host-operations';
import { documentationUrl } from './links';
import type { ModalRequest } from '../shell/modal-host';
import { neighbourTabId, type Tab, type TabRequest } from '../shell/tabs';

export interface MenuTab {
  id: string;
  title: string;
}

type MenuItem =
  | { id: string; text: string; accelerator?: string; enabled?: boolean }
  | { separator: true }
  | { text: string; items: MenuItem[] };

const separator: MenuItem = { separator: true };
const dashboardId = 'dashboard';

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

type MenuActionHandler = (id: string) => void;
let menuActionHandler: MenuActionHandler | null = null;

// The application frame fills the slot; until then every item but Quit does nothing.
export function setMenuActionHandler(handler: MenuActionHandler | null): void {
  menuActionHandler = handler;
}

function quit(): void {
  console.log('Quitting');
  quitApplication().catch((error: unknown) => console.error('Failed to quit:', error));
}

export function routeMenuClicks(): () => void {
  return listen('menu', (id) => {
    if (id === 'quit') quit();
    else menuActionHandler?.(id);
  });
}

export interface MenuActionContext {
  tabs: readonly Tab[];
  activeTabId: string;
  openTab: (request: TabRequest) => void;
  closeTab: (id: string) => void;
  closeAllTabs: () => void;
  setActiveTab: (id: string) => void;
  openModal: (request: ModalRequest) => void;
  openAbout: () => void;
}

const activatePrefix = 'tab:activate:';

export const settingsTabRequest: TabRequest = { type: 'page', route: '/settings', title: 'Settings' };

// Closes the active tab unless it is the dashboard.
export function closeActiveTab({ activeTabId, closeTab }: Pick<MenuActionContext, 'activeTabId' | 'closeTab'>): void {
  if (activeTabId && activeTabId !== dashboardId) closeTab(activeTabId);
}

export function activateNeighbour(context: Pick<MenuActionContext, 'tabs' | 'activeTabId' | 'setActiveTab'>, step: 1 | -1) {
  const id = neighbourTabId(context.tabs, context.activeTabId, step);
  if (id !== null) context.setActiveTab(id);
}

export function handleMenuAction(id: string, context: MenuActionContext): void {
  if (id.startsWith(activatePrefix)) {
    context.setActiveTab(id.slice(activatePrefix.length));
    return;
  }
  switch (id) {
    case 'about':
      context.openAbout();
      break;
    case 'new-project':
      context.openModal({ type: 'project' });
      break;
    case 'settings':
      context.openTab(settingsTabRequest);
      break;
    case 'close-tab':
      closeActiveTab(context);
      break;
    case 'close-all-tabs':
      context.closeAllTabs();
      break;
    case 'tab:dashboard':
      context.setActiveTab(dashboardId);
      break;
    case 'tab:next':
      activateNeighbour(context, 1);
      break;
    case 'tab:prev':
      activateNeighbour(context, -1);
      break;
    case 'help:docs':
      openWithDefaultProgram(documentationUrl).catch((error: unknown) =>
        console.error('Failed to open the documentation:', error),
      );
      break;
    default:
      break;
  }
}
