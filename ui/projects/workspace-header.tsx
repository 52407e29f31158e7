import { FileMusic, FolderOpen, Pencil, X } from 'lucide-react';
import { useState } from 'react';
import type { MissingFile, Project } from '../api/types';
import { Button } from '../kit/button';
import { localShortDate } from '../kit/local-date';
import { labelOf } from '../kit/reference-tables';
import { projectStatusColorName, StatusBadge } from '../kit/status-badge';
import { Combobox } from '../kit/widgets';
import { projectStatuses } from '../records/project-tables';

function ProjectStatusControl({ status, onChange }: { status: string; onChange: (status: string) => Promise<void> }) {
  const [editing, setEditing] = useState(false);
  if (!editing) {
    return (
      <button type="button" title="Click to change status" className="w-fit" onClick={() => setEditing(true)}>
        <StatusBadge color={projectStatusColorName(status)}>{labelOf(projectStatuses, status)}</StatusBadge>
      </button>
    );
  }
  return (
    <div className="flex items-center gap-1">
      <Combobox
        options={projectStatuses}
        value={status}
        placeholder="Select status…"
        className="h-6 w-36"
        onValueChange={(chosen) => void onChange(chosen).finally(() => setEditing(false))}
      />
      <Button
        variant="ghost"
        size="icon"
        className="h-6 w-6"
        title="Cancel status change"
        aria-label="Cancel status change"
        onClick={() => setEditing(false)}
      >
        <X className="h-3.5 w-3.5" />
      </Button>
    </div>
  );
}

export function MissingFilesWarning({ files }: { files: MissingFile[] }) {
  return (
    <div role="alert" className="rounded-lg border border-yellow-300/60 bg-yellow-100/60 px-3 py-2 text-xs text-yellow-700 dark:bg-yellow-900/30 dark:text-yellow-300">
      <p className="font-medium">
        ⚠ {files.length} file{files.length > 1 ? 's' : ''} missing from disk
      </p>
      <ul className="mt-1 grid gap-0.5 font-mono text-[11px]">
        {files.map((file) => (
          <li key={file.file_id}>
            {file.filename} <span className="opacity-70">({file.file_type})</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

interface WorkspaceHeaderProps {
  project: Project;
  typeLabel: string;
  onOpenFolder: () => void;
  onMetadata: () => void;
  onEdit: () => void;
  onChangeStatus: (status: string) => Promise<void>;
}

// The project's name, its actions and its facts.
export function WorkspaceHeader({ project, typeLabel, onOpenFolder, onMetadata, onEdit, onChangeStatus }: WorkspaceHeaderProps) {
  return (
    <>
      <header className="flex items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="truncate text-xl font-semibold" title={project.name}>
            {project.name}
          </h1>
          <p className="text-xs text-muted-foreground">{typeLabel}</p>
        </div>
        <div className="flex shrink-0 items-center gap-1.5">
          <Button variant="orange" size="sm" title="Open project folder" onClick={onOpenFolder}>
            <FolderOpen className="h-3.5 w-3.5" />
            Open Folder
          </Button>
          <Button variant="outline" size="sm" title="Edit project metadata defaults" onClick={onMetadata}>
            <FileMusic className="h-3.5 w-3.5" />
            Metadata
          </Button>
          <Button variant="outline" size="sm" title="Edit project" onClick={onEdit}>
            <Pencil className="h-3.5 w-3.5" />
            Edit
          </Button>
        </div>
      </header>

      <div className="grid grid-cols-3 gap-4">
        <div className="grid content-start gap-1">
          <span className="text-xs font-medium text-muted-foreground">Status</span>
          <ProjectStatusControl status={project.status} onChange={onChangeStatus} />
        </div>
        <div className="grid content-start gap-1">
          <span className="text-xs font-medium text-muted-foreground">Type</span>
          <span className="text-sm">{typeLabel}</span>
        </div>
        <div className="grid content-start gap-1">
          <span className="text-xs font-medium text-muted-foreground">Created</span>
          <span className="text-sm">{localShortDate(project.created_date)}</span>
        </div>
      </div>

      {project.folder_path !== '' && (
        <div className="grid gap-1">
          <span className="text-xs font-medium text-muted-foreground">Folder</span>
          <span className="select-text break-all font-mono text-xs">{project.folder_path}</span>
        </div>
      )}
      {project.notes && (
        <div className="grid gap-1">
          <span className="text-xs font-medium text-muted-foreground">Notes</span>
          <p className="select-text whitespace-pre-wrap text-sm">{project.notes}</p>
        </div>
      )}
    </>
  );
}
