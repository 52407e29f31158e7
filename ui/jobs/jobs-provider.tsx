import { createContext, useContext, type ReactNode } from 'react';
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

const idle = async () => {};
const emptyJobs: JobsValue = {
  jobs: [],
  activeJobs: new Map(),
  progressByJob: new Map(),
  loadJobs: idle,
  deleteJob: idle,
  clearJobs: idle,
  exportJobsJson: idle,
  exportJobsCsv: idle,
  runningCount: 0,
  totalTracksRemaining: 0,
};

// Holds the export jobs and their live progress; an empty store until the jobs work lands.
export function JobsProvider({ children }: { children: ReactNode }) {
  return <JobsContext.Provider value={emptyJobs}>{children}</JobsContext.Provider>;
}

export function useJobs(): JobsValue {
  const value = useContext(JobsContext);
  if (!value) throw new Error('useJobs must be used within JobsProvider');
  return value;
}
