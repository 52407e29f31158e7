import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import * as api from '../api/client';
import type { ExportProgress, ExportSummary, Job } from '../api/types';

export interface JobsValue {
  jobs: Job[];
  activeJobs: Map<string, ExportSummary>;
  progressByJob: Map<string, Map<string, ExportProgress>>;
  loadJobs: () => Promise<void>;
  deleteJob: (id: string) => Promise<void>;
  clearJobs: () => Promise<void>;
  exportJobsJson: (path: string) => Promise<void>;
  exportJobsCsv: (path: string) => Promise<void>;
  runningCount: number;
  totalTracksRemaining: number;
}

const JobsContext = createContext<JobsValue | null>(null);

// One entry per track and format of a job.
export const progressKey = (progress: ExportProgress) => `${progress.track_index}-${progress.format_index}`;

// A Map keeps the place a key first took when its value is replaced, which is the order the panel shows.
function withEntry<K, V>(map: Map<K, V>, key: K, value: V): Map<K, V> {
  const copy = new Map(map);
  copy.set(key, value);
  return copy;
}

// The page-wide store of export jobs: the stored history plus what the running builds report.
export function JobsProvider({ children }: { children: ReactNode }) {
  const [jobs, setJobs] = useState<Job[]>([]);
  const [activeJobs, setActiveJobs] = useState<Map<string, ExportSummary>>(() => new Map());
  const [progressByJob, setProgressByJob] = useState<Map<string, Map<string, ExportProgress>>>(() => new Map());

  const loadJobs = useCallback(async () => {
    try {
      setJobs(await api.getJobs());
    } catch (error) {
      console.error('Failed to load jobs:', error);
    }
  }, []);

  const deleteJob = useCallback(async (id: string) => {
    await api.deleteJob(id);
    setJobs((current) => current.filter((job) => job.id !== id));
  }, []);

  const clearJobs = useCallback(async () => {
    await api.clearJobs();
    await loadJobs();
  }, [loadJobs]);

  const exportJobsJson = useCallback(async (path: string) => {
    await api.exportJobsJson(path);
  }, []);

  const exportJobsCsv = useCallback(async (path: string) => {
    await api.exportJobsCsv(path);
  }, []);

  useEffect(() => {
    void loadJobs();
    const stopProgress = api.listen('export_progress', (progress) => {
      setProgressByJob((current) =>
        withEntry(current, progress.job_id, withEntry(current.get(progress.job_id) ?? new Map(), progressKey(progress), progress)),
      );
    });
    const stopUpdates = api.listen('job_updated', (summary) => {
      if (summary.status === 'running') {
        setActiveJobs((current) => withEntry(current, summary.job_id, summary));
        return;
      }
      setActiveJobs((current) => {
        const copy = new Map(current);
        copy.delete(summary.job_id);
        return copy;
      });
      // The stored row now holds the final status, errors and completion time.
      void loadJobs();
    });
    return () => {
      stopProgress();
      stopUpdates();
    };
  }, [loadJobs]);

  const value = useMemo<JobsValue>(() => {
    let totalTracksRemaining = 0;
    for (const summary of activeJobs.values()) totalTracksRemaining += summary.tracks_total - summary.tracks_done;
    return {
      jobs,
      activeJobs,
      progressByJob,
      loadJobs,
      deleteJob,
      clearJobs,
      exportJobsJson,
      exportJobsCsv,
      runningCount: activeJobs.size,
      totalTracksRemaining,
    };
  }, [jobs, activeJobs, progressByJob, loadJobs, deleteJob, clearJobs, exportJobsJson, exportJobsCsv]);

  return <JobsContext.Provider value={value}>{children}</JobsContext.Provider>;
}

export function useJobs(): JobsValue {
  const value = useContext(JobsContext);
  if (!value) throw new Error('useJobs must be used within JobsProvider');
  return value;
}
