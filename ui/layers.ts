// The page's folders and the folders each may import from, lowest first; the README's Layout
// section describes them. A folder always uses its own files. Tests may also use ui/testing,
// which only tests import.
const commandClient = ['api'];
const base = [...commandClient, 'kit'];
const feature = [...base, 'theme', 'player', 'jobs', 'shell', 'records'];
export const features = ['dashboard', 'library', 'people', 'projects', 'releases', 'settings', 'tasks'];

export const layers: Record<string, readonly string[]> = {
  '.': [],
  api: [],
  kit: commandClient,
  styles: ['kit'],
  theme: base,
  player: base,
  jobs: base,
  shell: base,
  records: [...base, 'shell'],
  ...Object.fromEntries(features.map((name) => [name, feature])),
  app: [...feature, 'styles', ...features],
  testing: [...feature, 'styles', ...features, 'app'],
};
