import type { Project } from '../api/types';
import { useKeptList } from '../shell/kept-lists';

// The projects list as last read, kept between visits to the list; what changes a project says so here.
export const useKeptProjects = () => useKeptList<Project>('projects');
