import { Folder } from 'lucide-react';
import { DataService } from '../api/client';
import type { Project } from '../api/types';
import { labelOf } from '../kit/reference-tables';
import { projectStatusColorName, StatusBadge } from '../kit/status-badge';
import { RecordList, type Column } from '../records/record-list';
import { projectTypes } from '../records/project-tables';
import { useKeptProjects } from './kept-projects';

const capitalized = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
// One formatter for every row: a date's own toLocaleDateString makes a new one each time, a millisecond apiece.
const dateFormat = new Intl.DateTimeFormat();
// A date it cannot format (which makes it throw) shows as before: "Invalid Date".
function shortDate(time: string): string {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? date.toLocaleDateString() : dateFormat.format(date);
}

const columns: readonly Column<Project>[] = [
  { header: 'Name', className: 'font-medium', text: 'free', cell: (project) => project.name },
  { header: 'Type', cell: (project) => labelOf(projectTypes, project.type) },
  {
    header: 'Status',
    cell: (project) => (
      <StatusBadge color={projectStatusColorName(project.status)}>{capitalized(project.status)}</StatusBadge>
    ),
  },
  { header: 'Created', cell: (project) => shortDate(project.created_date) },
];

export function ProjectsView(_props: { data?: unknown }) {
  const kept = useKeptProjects();
  return (
    <RecordList<Project>
      kind="project"
      heading="Projects"
      line="Manage your audio projects."
      newLabel="New Project"
      emptyIcon={Folder}
      emptyText="No projects yet."
      emptyAction="Create your first project"
      detailRoute="/projects/detail"
      deleteTitle="Delete Project"
      load={DataService.getProjects}
      remove={DataService.deleteProject}
      loadFailure="Failed to load projects:"
      deleteFailure="Failed to delete project:"
      columns={columns}
      kept={kept}
    />
  );
}
