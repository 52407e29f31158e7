// The window's native menu bar, rebuilt whenever the tabs change (its items: menu-build.ts).
// Clicks come back as "menu" events; Quit acts itself, every other item goes to the one handler slot.

import { listen, quitApplication } from '../api/client';
import { openWithDefaultProgram } from '../api/host-operations';
import { documentationUrl } from './links';
import type { ModalRequest } from '../shell/modal-host';
import { neighbourTabId, type Tab, type TabRequest } from '../shell/tabs';

import { dashboardId } from './menu-build';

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
