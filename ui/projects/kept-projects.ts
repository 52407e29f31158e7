export { useKeptProjects } from '../shell/kept-lists';
