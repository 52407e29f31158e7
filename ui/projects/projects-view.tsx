import { Folder, Pencil, Plus, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { DataService } from '../api/client';
import type { Project } from '../api/types';
import { useModal } from '../app/modal-host';
import { useTabs } from '../app/tabs';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../kit/alert-dialog';
import { Button } from '../kit/button';
import { LoadingState } from '../kit/feedback';
import { labelOf } from '../kit/reference-tables';
import { projectStatusColorName, StatusBadge } from '../kit/status-badge';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '../kit/table';
import { projectTypes } from './project-tables';

const capitalized = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const shortDate = (time: string) => new Date(time).toLocaleDateString();

export function ProjectsView(_props: { data?: unknown }) {
  const { openTab, closeTabsForEntity } = useTabs();
  const { openModal } = useModal();
  const [projects, setProjects] = useState<Project[]>([]);
  const [loading, setLoading] = useState(true);
  const [toDelete, setToDelete] = useState<string | null>(null);

  const load = useCallback(async () => {
    try {
      setProjects(await DataService.getProjects());
    } catch (error) {
      console.error('Failed to load projects:', error);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const newProject = () => openModal({ type: 'project', onRefresh: () => void load() });
  const editProject = (project: Project) =>
    openModal({ type: 'project', data: { project }, onRefresh: () => void load() });
  const openProject = (project: Project) =>
    openTab({ type: 'detail', route: '/projects/detail', title: project.name, data: { ...project } });

  const deleteProject = async (id: string) => {
    try {
      await DataService.deleteProject(id);
    } catch (error) {
      console.error('Failed to delete project:', error);
      return;
    }
    closeTabsForEntity('/projects/detail', id);
    await load();
    setToDelete(null);
  };

  if (loading) return <LoadingState />;

  const projectToDelete = projects.find((project) => project.id === toDelete);

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-xl font-semibold">Projects</h1>
          <p className="text-xs text-muted-foreground">Manage your audio projects.</p>
        </div>
        <Button size="sm" onClick={newProject}>
          <Plus className="h-3.5 w-3.5" aria-hidden="true" />
          New Project
        </Button>
      </div>

      {projects.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-lg border px-6 py-12 text-center">
          <Folder className="h-8 w-8 text-muted-foreground" aria-hidden="true" />
          <p className="text-sm text-muted-foreground">No projects yet.</p>
          <Button variant="link" onClick={newProject}>
            Create your first project
          </Button>
        </div>
      ) : (
        <div className="rounded-lg border">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Name</TableHead>
                <TableHead>Type</TableHead>
                <TableHead>Status</TableHead>
                <TableHead>Created</TableHead>
                <TableHead className="text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {projects.map((project) => (
                <TableRow key={project.id} onClick={() => openProject(project)}>
                  <TableCell className="font-medium">{project.name}</TableCell>
                  <TableCell>{labelOf(projectTypes, project.type)}</TableCell>
                  <TableCell>
                    <StatusBadge color={projectStatusColorName(project.status)}>
                      {capitalized(project.status)}
                    </StatusBadge>
                  </TableCell>
                  <TableCell>{shortDate(project.created_date)}</TableCell>
                  {/* The row opens the project; nothing inside the actions does. */}
                  <TableCell className="text-right" onClick={(event) => event.stopPropagation()}>
                    <div className="flex justify-end gap-1">
                      <Button variant="ghost" size="icon" aria-label="Edit" onClick={() => editProject(project)}>
                        <Pencil className="h-3.5 w-3.5" aria-hidden="true" />
                      </Button>
                      <Button
                        variant="ghost"
                        size="icon"
                        aria-label="Delete"
                        onClick={() => setToDelete(project.id)}
                      >
                        <Trash2 className="h-3.5 w-3.5 text-destructive-text" aria-hidden="true" />
                      </Button>
                    </div>
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </div>
      )}

      <AlertDialog open={toDelete !== null} onOpenChange={(open) => !open && setToDelete(null)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Delete Project</AlertDialogTitle>
            <AlertDialogDescription>
              Are you sure you want to delete <strong>{projectToDelete?.name}</strong>? This cannot be undone.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction
              variant="destructive"
              onClick={() => toDelete !== null && void deleteProject(toDelete)}
            >
              Delete
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}
