import { Activity, Building2, Disc, House, Music, Settings, SquareCheckBig, Users, type LucideIcon } from 'lucide-react';
import { JobsPanel } from '../jobs/jobs-panel';
import { useJobs } from '../jobs/jobs-provider';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { useTabs } from '../shell/tabs';

interface SidebarItem {
  name: string;
  route: string;
  Icon: LucideIcon;
}

export const sidebarItems: SidebarItem[] = [
  { name: 'Dashboard', route: '/', Icon: House },
  { name: 'Projects', route: '/projects', Icon: Disc },
  { name: 'Artists', route: '/artists', Icon: Music },
  { name: 'Contacts', route: '/contacts', Icon: Users },
  { name: 'Vendors', route: '/vendors', Icon: Building2 },
  { name: 'Tasks', route: '/tasks', Icon: SquareCheckBig },
  { name: 'Library', route: '/library', Icon: Music },
  { name: 'Settings', route: '/settings', Icon: Settings },
];

export function BrandMark({ className }: { className?: string }) {
  return <Disc aria-hidden="true" className={cn('h-5 w-5 shrink-0 text-[#e7000b]', className)} />;
}

function JobsButton({ open, onToggle }: { open: boolean; onToggle: () => void }) {
  const { runningCount, totalTracksRemaining } = useJobs();
  const running = runningCount > 0;
  return (
    <Button
      variant="ghost"
      title="Jobs"
      aria-expanded={open}
      onClick={onToggle}
      className={cn('w-full justify-start', running && 'bg-blue-100 text-blue-700 hover:bg-blue-100/80 dark:bg-blue-900 dark:text-blue-100')}
    >
      <Activity className={cn('h-4 w-4', running && 'animate-pulse')} />
      <span>Jobs</span>
      {running && (
        <span className="ml-auto flex items-center gap-1">
          {totalTracksRemaining > 0 && <span className="text-[10px] font-medium">{totalTracksRemaining}t</span>}
          <span
            data-testid="jobs-badge"
            className="flex h-5 min-w-5 items-center justify-center rounded-full bg-blue-700 px-1 text-[10px] font-semibold text-white"
          >
            {runningCount}
          </span>
        </span>
      )}
    </Button>
  );
}

export function Sidebar({ jobsOpen, onJobsOpenChange }: { jobsOpen: boolean; onJobsOpenChange: (open: boolean) => void }) {
  const { tabs, activeTabId, openTab } = useTabs();
  const activeRoute = tabs.find((tab) => tab.id === activeTabId)?.route;
  return (
    <aside className="flex w-56 shrink-0 flex-col border-r bg-card">
      <div data-drag-region className="flex h-12 shrink-0 items-center gap-2 pl-20 pr-3">
        <BrandMark />
        <h1 className="text-base font-semibold">Nubo</h1>
      </div>
      <nav aria-label="Sections" className="flex flex-1 flex-col gap-0.5 overflow-y-auto px-2 py-1">
        {sidebarItems.map(({ name, route, Icon }) => {
          const active = route === activeRoute;
          return (
            <Button
              key={route}
              variant="ghost"
              aria-current={active ? 'page' : undefined}
              onClick={() => openTab({ type: 'page', route, title: name })}
              className={cn('w-full justify-start', active && 'bg-accent text-accent-foreground')}
            >
              <Icon className="h-4 w-4" />
              {name}
            </Button>
          );
        })}
      </nav>
      <div className="relative border-t p-2">
        <JobsButton open={jobsOpen} onToggle={() => onJobsOpenChange(!jobsOpen)} />
        <JobsPanel open={jobsOpen} onClose={() => onJobsOpenChange(false)} />
      </div>
    </aside>
  );
}
