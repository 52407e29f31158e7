import { useEffect, useState, type ReactNode } from 'react';
import { DataService } from '../api/client';
import type { Project, Task } from '../api/types';
import { cn } from '../kit/cn';
import { useKeptRecentProjects } from '../shell/kept-lists';
import { useTabs } from '../shell/tabs';

const recentCount = 5;

// The most recently changed projects and the newest open tasks, each opening its detail tab.
export function DashboardView(_props: { data?: unknown }) {
  const { openTab } = useTabs();
  const [projects, setProjects] = useState<Project[]>([]);
  const [tasks, setTasks] = useState<Task[]>([]);
  const [loading, setLoading] = useState(true);
  const keptProjects = useKeptRecentProjects();

  useEffect(() => {
    // Only the five shown are read from the list, and kept for every visit until a project
    // changes: a big library's list is neither read whole nor read again to show five of it.
    const readProjects = async () => {
      const kept = keptProjects?.records;
      if (kept) return kept;
      const read = await DataService.getFirstProjects(recentCount);
      keptProjects?.keep(read);
      return read;
    };
    const load = async () => {
      try {
        const [recentProjects, allTasks] = await Promise.all([readProjects(), DataService.getTasks()]);
        setProjects(recentProjects.slice(0, recentCount));
        setTasks(allTasks.filter((task) => task.status !== 'complete').slice(0, 10));
      } catch (error) {
        console.error('Failed to load dashboard data:', error);
      } finally {
        setLoading(false);
      }
    };
    void load();
  }, [keptProjects]);

  if (loading) return <p className="p-6 text-xs text-muted-foreground">Loading...</p>;

  return (
    <div className="flex flex-col gap-4 p-6">
      <div>
        <h1 className="text-xl font-semibold">Dashboard</h1>
        <p className="text-xs text-muted-foreground">Overview of your recent projects and tasks.</p>
      </div>
      <div className="grid gap-4 lg:grid-cols-2">
        <Panel title="Recent Projects" empty="No projects yet.">
          {projects.map((project) => (
            <Row
              key={project.id}
              title={project.name}
              detail={`${project.type} • ${project.status}`}
              onClick={() =>
                openTab({ type: 'detail', route: '/projects/detail', title: project.name, data: { ...project } })
              }
            />
          ))}
        </Panel>
        <Panel title="Active Tasks" empty="No active tasks.">
          {tasks.map((task) => (
            <Row
              key={task.id}
              pointer
              title={task.title}
              detail={`${task.status} • ${task.priority}`}
              aside={task.task_type}
              onClick={() =>
                openTab({ type: 'detail', route: '/tasks/detail', title: `Task: ${task.title}`, data: { ...task } })
              }
            />
          ))}
        </Panel>
      </div>
    </div>
  );
}

function Panel({ title, empty, children }: { title: string; empty: string; children: ReactNode[] }) {
  return (
    <section aria-label={title} className="flex flex-col gap-3 rounded-lg border p-4">
      <h2 className="text-sm font-semibold">{title}</h2>
      {children.length === 0 ? (
        <p className="text-xs text-muted-foreground">{empty}</p>
      ) : (
        <ul className="flex flex-col gap-2">{children}</ul>
      )}
    </section>
  );
}

function Row({
  title,
  detail,
  aside,
  pointer = false,
  onClick,
}: {
  title: string;
  detail: string;
  aside?: string;
  pointer?: boolean;
  onClick: () => void;
}) {
  // The page forces the arrow on every element; the hand must be let through on the row and all inside it.
  const hand = pointer ? 'keep-cursor' : '';
  return (
    <li
      onClick={onClick}
      className={cn(
        'flex items-center justify-between gap-3 rounded-lg bg-muted/50 px-3 py-2 transition-colors hover:bg-muted',
        pointer && 'keep-cursor cursor-pointer',
      )}
    >
      <div className={cn('min-w-0', hand)}>
        {/* Cut to one line; the whole name shows on hover. */}
        <p className={cn('truncate text-xs font-medium', hand)} title={title}>
          {title}
        </p>
        <p className={cn('text-xs text-muted-foreground', hand)}>{detail}</p>
      </div>
      {aside && <span className={cn('shrink-0 text-xs text-muted-foreground', hand)}>{aside}</span>}
    </li>
  );
}
