import { FolderOpen, Info, Plus } from 'lucide-react';
import { useEffect, useState } from 'react';
import { ConfigService, FileService } from '../api/client';
import { appVersion } from '../api/host-operations';
import { Button } from '../kit/button';
import { PlayerBar } from '../player/player-bar';
import { BackupStatusBadge } from '../settings/backup-status-badge';
import { ThemeToggle } from '../theme/theme-toggle';
import { AboutDialog } from './about-dialog';
import { buildAppMenu } from './menu-build';
import {
  activateNeighbour,
  closeActiveTab,
  handleMenuAction,
  setMenuActionHandler,
  settingsTabRequest,
} from './menu';
import { useModal } from '../shell/modal-host';
import { PageHost } from './page-host';
import { shortcutFor } from './shortcuts';
import { Sidebar } from './sidebar';
import { TabStrip } from './tab-strip';
import { useTabs } from '../shell/tabs';

const fallbackVersion = '0.1.0';

async function openDataFolder() {
  try {
    const config = await ConfigService.load();
    console.log('Nubo configuration:', config);
    await FileService.openFile(config.library_path);
  } catch (error) {
    window.alert(`Failed to open Nubo data folder: ${String(error)}`);
  }
}

function useAppVersion(): string {
  const [version, setVersion] = useState('');
  useEffect(() => {
    appVersion().then(setVersion, () => setVersion(fallbackVersion));
  }, []);
  return version;
}

function Header({ onAbout }: { onAbout: () => void }) {
  const { openModal } = useModal();
  return (
    <header data-drag-region className="flex h-12 shrink-0 items-center gap-1 border-b bg-card px-3">
      <Button size="sm" onClick={() => openModal({ type: 'project' })}>
        <Plus className="h-3.5 w-3.5" />
        New Project
      </Button>
      <div data-drag-region className="h-full flex-1" />
      <BackupStatusBadge />
      <Button
        variant="ghost"
        size="icon"
        title="Open Nubo data folder"
        aria-label="Open Nubo data folder"
        onClick={() => void openDataFolder()}
      >
        <FolderOpen className="h-4 w-4" />
      </Button>
      <ThemeToggle />
      <div className="mx-1 h-5 w-px bg-border" />
      <Button variant="ghost" size="icon" title="About Nubo" aria-label="About Nubo" onClick={onAbout}>
        <Info className="h-4 w-4" />
      </Button>
    </header>
  );
}

// The application's one screen: sidebar, header, tab strip, the active view and the player bar.
export function AppFrame() {
  const { tabs, activeTabId, openTab, closeTab, closeAllTabs, setActiveTab, loadTabsState } = useTabs();
  const { openModal } = useModal();
  const [aboutOpen, setAboutOpen] = useState(false);
  const [jobsOpen, setJobsOpen] = useState(false);
  const version = useAppVersion();

  useEffect(() => loadTabsState(), [loadTabsState]);

  useEffect(() => {
    const context = {
      tabs,
      activeTabId,
      openTab,
      closeTab,
      closeAllTabs,
      setActiveTab,
      openModal,
      openAbout: () => setAboutOpen(true),
    };
    setMenuActionHandler((id) => handleMenuAction(id, context));
    void buildAppMenu(tabs, activeTabId);
  }, [tabs, activeTabId, openTab, closeTab, closeAllTabs, setActiveTab, openModal]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const shortcut = shortcutFor(event);
      if (!shortcut) return;
      if (shortcut.preventDefault) event.preventDefault();
      switch (shortcut.action) {
        case 'close-tab':
          closeActiveTab({ activeTabId, closeTab });
          break;
        case 'close-jobs-panel':
          setJobsOpen(false);
          break;
        case 'next-tab':
          activateNeighbour({ tabs, activeTabId, setActiveTab }, 1);
          break;
        case 'previous-tab':
          activateNeighbour({ tabs, activeTabId, setActiveTab }, -1);
          break;
        case 'open-settings':
          openTab(settingsTabRequest);
          break;
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [tabs, activeTabId, openTab, closeTab, setActiveTab]);

  return (
    <div data-testid="app-frame" className="flex h-screen w-screen flex-col overflow-hidden bg-background text-foreground">
      <div className="flex min-h-0 flex-1">
        <Sidebar jobsOpen={jobsOpen} onJobsOpenChange={setJobsOpen} />
        <div className="flex min-w-0 flex-1 flex-col">
          <Header onAbout={() => setAboutOpen(true)} />
          <TabStrip />
          <main className="min-h-0 flex-1 overflow-y-auto">
            <PageHost />
          </main>
        </div>
      </div>
      <PlayerBar />
      <AboutDialog isOpen={aboutOpen} onOpenChange={setAboutOpen} metadata={{ appVersion: version }} />
    </div>
  );
}
