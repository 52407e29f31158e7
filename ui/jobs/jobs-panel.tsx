import { CircleCheck, CircleX, Loader2, SkipForward, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { saveDialog } from '../api/host-operations';
import type { ExportProgress, ExportSummary, Job } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { useJobs } from './jobs-provider';

interface JobRow {
  id: string;
  label: string;
  status: string;
  tracksDone: number;
  tracksTotal: number;
  errors: string[];
  progress: ExportProgress[];
  completedDate: string | null;
}

// A stored list that is not a JSON list of texts shows as no errors rather than breaking the panel.
function storedErrors(text: string | null | undefined): string[] {
  if (!text) return [];
  try {
    const list: unknown = JSON.parse(text);
    return Array.isArray(list) ? list.filter((entry): entry is string => typeof entry === 'string') : [];
  } catch {
    return [];
  }
}

function buildRow(
  id: string,
  active: ExportSummary | undefined,
  stored: Job | undefined,
  progress: Map<string, ExportProgress> | undefined,
): JobRow {
  return {
    id,
    label: stored?.label ?? `Job ${id.slice(0, 8)}`,
    status: active?.status ?? stored?.status ?? 'done',
    tracksDone: active?.tracks_done ?? 0,
    tracksTotal: active?.tracks_total ?? 0,
    errors: active?.errors ?? storedErrors(stored?.errors),
    progress: progress ? [...progress.values()] : [],
    completedDate: stored?.completed_date ?? null,
  };
}

const runningColour = 'text-[#3b82f6]';
const doneColour = 'text-[#22c55e]';

function JobStatusIcon({ status }: { status: string }) {
  if (status === 'running') return <Loader2 aria-label="Running" className={cn('h-4 w-4 shrink-0 animate-spin', runningColour)} />;
  if (status === 'done') return <CircleCheck aria-label="Done" className={cn('h-4 w-4 shrink-0', doneColour)} />;
  if (status === 'error') return <CircleX aria-label="Error" className="h-4 w-4 shrink-0 text-destructive-text" />;
  return null;
}

function StepIcon({ status }: { status: string }) {
  const look = 'h-3 w-3 shrink-0';
  if (status === 'running') return <Loader2 aria-label="Running" className={cn(look, 'animate-spin', runningColour)} />;
  if (status === 'done') return <CircleCheck aria-label="Done" className={cn(look, doneColour)} />;
  if (status === 'error') return <CircleX aria-label="Error" className={cn(look, 'text-destructive-text')} />;
  if (status === 'skipped') return <SkipForward aria-label="Skipped" className={cn(look, 'text-muted-foreground')} />;
  return null;
}

function JobEntry({ row, onDelete }: { row: JobRow; onDelete: () => void }) {
  const running = row.status === 'running';
  return (
    <li data-testid="job-row" className="flex flex-col gap-1 px-3 py-2">
      <div className="flex min-w-0 items-center gap-2">
        <JobStatusIcon status={row.status} />
        <span title={row.label} className="min-w-0 flex-1 truncate text-xs font-medium">
          {row.label}
        </span>
        {!running && (
          <Button
            variant="ghost"
            size="icon"
            title="Delete job"
            aria-label={`Delete ${row.label}`}
            className="h-6 w-6 shrink-0 text-muted-foreground hover:text-destructive-text"
            onClick={onDelete}
          >
            <Trash2 className="h-3.5 w-3.5" />
          </Button>
        )}
      </div>
      {running && row.tracksTotal > 0 && (
        <p className="pl-6 text-xs text-muted-foreground">
          {row.tracksDone} / {row.tracksTotal} tracks — {row.tracksTotal - row.tracksDone} remaining
        </p>
      )}
      {row.progress.length > 0 && (
        <ul aria-label="Progress" className="ml-6 max-h-32 overflow-y-auto rounded-md bg-muted/50 px-2 py-1">
          {row.progress.map((step) => (
            <li key={`${step.track_index}-${step.format_index}`} className="flex min-w-0 items-center gap-1.5 py-0.5 text-xs">
              <StepIcon status={step.status} />
              <span title={step.track_title} className="min-w-0 flex-1 truncate">
                {step.track_title}
              </span>
              <span className="shrink-0 font-mono text-[10px] text-muted-foreground">{step.format.toUpperCase()}</span>
            </li>
          ))}
        </ul>
      )}
      {row.errors.length > 0 && (
        <p title={row.errors[0]} className="truncate pl-6 text-xs text-destructive-text">
          {row.errors[0]}
        </p>
      )}
      {row.completedDate && (
        <p className="pl-6 text-[11px] text-muted-foreground">{new Date(row.completedDate).toLocaleString()}</p>
      )}
    </li>
  );
}

const exportKinds = ['json', 'csv'] as const;
type ExportKind = (typeof exportKinds)[number];

// The floating list of running and stored export jobs, opened from the sidebar's Jobs button.
export function JobsPanel({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { jobs, activeJobs, progressByJob, deleteJob, clearJobs, exportJobsJson, exportJobsCsv } = useJobs();
  const [exporting, setExporting] = useState(false);

  if (!open) return null;

  const storedById = new Map(jobs.map((job) => [job.id, job]));
  const ids = [...activeJobs.keys()];
  for (const job of jobs) if (!activeJobs.has(job.id)) ids.push(job.id);
  const rows = ids.map((id) => buildRow(id, activeJobs.get(id), storedById.get(id), progressByJob.get(id)));

  // Failures here are not shown to the user; the panel stays as it was.
  const quietly = (action: string, work: Promise<void>) =>
    work.catch((error: unknown) => console.error(`Failed to ${action}:`, error));

  const exportHistory = async (kind: ExportKind) => {
    setExporting(true);
    try {
      const path = await saveDialog({
        defaultPath: `nubo-jobs.${kind}`,
        filters: [{ name: kind.toUpperCase(), extensions: [kind] }],
      });
      if (path === null) return;
      await (kind === 'json' ? exportJobsJson(path) : exportJobsCsv(path));
    } catch (error) {
      console.error('Failed to export jobs:', error);
    } finally {
      setExporting(false);
    }
  };

  return (
    <section
      aria-label="Jobs"
      data-holds-keys
      className="absolute bottom-full left-2 z-50 mb-1 flex max-h-[70vh] w-80 flex-col rounded-lg border bg-card text-card-foreground shadow-2xl"
    >
      <header className="flex shrink-0 items-center gap-1 border-b px-3 py-2">
        <h2 className="flex-1 text-sm font-semibold">Jobs</h2>
        {exportKinds.map((kind) => (
          <Button
            key={kind}
            variant="ghost"
            size="sm"
            title={`Export jobs history as ${kind.toUpperCase()}`}
            disabled={exporting}
            onClick={() => void exportHistory(kind)}
          >
            {kind.toUpperCase()}
          </Button>
        ))}
        <Button variant="ghost" size="sm" title="Clear completed" onClick={() => void quietly('clear jobs', clearJobs())}>
          Clear
        </Button>
        <Button variant="ghost" size="icon" title="Close" aria-label="Close jobs panel" className="h-6 w-6" onClick={onClose}>
          <X className="h-3.5 w-3.5" />
        </Button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {rows.length === 0 ? (
          <p className="px-3 py-6 text-center text-xs text-muted-foreground">No jobs yet.</p>
        ) : (
          <ul className="divide-y">
            {rows.map((row) => (
              <JobEntry key={row.id} row={row} onDelete={() => void quietly('delete job', deleteJob(row.id))} />
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}
