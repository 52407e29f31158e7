// Export events and stored jobs as the back end sends them, for page tests.

import type { ExportProgress, ExportSummary, Job } from '../api/types';

export const summary = (jobId: string, done: number, total: number, status = 'running', errors: string[] = []): ExportSummary => ({
  job_id: jobId,
  release_id: `release-of-${jobId}`,
  status,
  tracks_done: done,
  tracks_total: total,
  errors,
});

export const progress = (jobId: string, track: number, format: number, status: string, title = `Track ${track}`): ExportProgress => ({
  job_id: jobId,
  release_id: `release-of-${jobId}`,
  track_index: track,
  track_total: 3,
  format_index: format,
  format_total: 2,
  track_title: title,
  format: format === 0 ? 'mp3' : 'flac',
  status,
  message: status === 'skipped' ? 'No master file' : null,
  output_path: null,
});

export const storedJob = (id: string, fields: Partial<Job> = {}): Job => ({
  id,
  job_type: 'export',
  label: `Export: ${id}`,
  status: 'done',
  progress_json: '[]',
  output_paths: '[]',
  errors: '[]',
  started_date: '2026-12-01T10:00:00+00:00',
  completed_date: '2026-12-01T10:01:00+00:00',
  ...fields,
});
