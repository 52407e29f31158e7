import { describe, expect, test } from 'vitest';
import { layers } from './layers';

// Every page file by its path under ui/, installed packages and the build left out.
const pageSources: Record<string, string> = import.meta.glob(
  ['./**/*.{ts,tsx}', '!./node_modules/**', '!./dist/**'],
  { query: '?raw', import: 'default', eager: true },
);

// The modules a file names: import and export lines, dynamic imports and mocked modules.
export function importsOf(source: string): string[] {
  const patterns = [
    /^\s*(?:import|export)\b[^;'"]*?\bfrom\s*['"]([^'"]+)['"]/gm,
    /^\s*import\s*['"]([^'"]+)['"]/gm,
    /\b(?:import|vi\.mock)\(\s*['"]([^'"]+)['"]/g,
  ];
  return patterns.flatMap((pattern) => [...source.matchAll(pattern)].map((match) => match[1]!));
}

// './a/b.ts' joined with '../c' gives 'a/c'; null when it leaves ui/.
function resolve(from: string, specifier: string): string | null {
  const parts = from.split('/').slice(1, -1);
  for (const part of specifier.split('/')) {
    if (part === '..') {
      if (parts.length === 0) return null;
      parts.pop();
    } else if (part !== '.') parts.push(part);
  }
  return parts.join('/');
}

const folderOf = (path: string) => (path.includes('/') ? path.split('/')[0]! : '.');
const isTest = (path: string) => /\.test\.tsx?$/.test(path);

// What is wrong with one file's imports, as "file -> module: why".
export function violations(file: string, source: string, table: Record<string, readonly string[]>): string[] {
  const own = folderOf(file.slice(2));
  if (!(own in table)) return [`${file}: folder ${own} is not in the table of layers`];
  const found: string[] = [];
  for (const specifier of importsOf(source)) {
    if (!specifier.startsWith('.')) continue;
    const target = resolve(file, specifier);
    const folder = target === null ? null : folderOf(target);
    const allowed =
      folder !== null &&
      (folder === own || table[own]!.includes(folder) || (folder === 'testing' && isTest(file)));
    if (!allowed) found.push(`${file} -> ${specifier}: ${own} may not import ${folder ?? 'outside ui/'}`);
  }
  return found;
}

describe('the folders point one way', () => {
  test('every page file imports only its own folder and the folders below it', () => {
    expect(Object.keys(pageSources).length).toBeGreaterThan(100);
    const found = Object.entries(pageSources).flatMap(([file, source]) => violations(file, source, layers));
    expect(found).toEqual([]);
  });

  const table = { shell: ['kit'], kit: [], projects: ['shell', 'kit'], people: ['shell', 'kit'], testing: ['projects'] };
  test.each([
    { description: 'down a layer', file: './projects/a.tsx', source: "import { Tab } from '../shell/tabs';", broken: 0 },
    { description: 'within a folder, deeper', file: './projects/a.tsx', source: "import { B } from './parts/b';", broken: 0 },
    { description: 'a package', file: './projects/a.tsx', source: "import { useState } from 'react';", broken: 0 },
    { description: 'sideways to another feature', file: './projects/a.tsx', source: "import { RecordList } from '../people/record-list';", broken: 1 },
    { description: 'up a layer', file: './shell/tabs.tsx', source: "import { ProjectsView } from '../projects/projects-view';", broken: 1 },
    { description: 'an import over several lines', file: './shell/tabs.tsx', source: "import {\n  A,\n  B,\n} from '../projects/a';", broken: 1 },
    { description: 'a re-export', file: './kit/index.ts', source: "export { Tab } from '../shell/tabs';", broken: 1 },
    { description: 'a type-only import', file: './kit/a.ts', source: "import type { Tab } from '../shell/tabs';", broken: 1 },
    { description: 'a side-effect import', file: './kit/a.ts', source: "import '../shell/style.css';", broken: 1 },
    { description: 'a dynamic import', file: './shell/a.ts', source: "const view = () => import('../projects/a');", broken: 1 },
    { description: 'a mocked module', file: './people/a.test.tsx', source: "vi.mock('../projects/a', () => ({}));", broken: 1 },
    { description: 'test helpers from a test', file: './people/a.test.tsx', source: "import { x } from '../testing/x';", broken: 0 },
    { description: 'test helpers from the view itself', file: './people/a.tsx', source: "import { x } from '../testing/x';", broken: 1 },
    { description: 'out of ui/', file: './people/a.tsx', source: "import { x } from '../../src/x';", broken: 1 },
    { description: 'a folder missing from the table', file: './extras/a.tsx', source: "import { x } from './x';", broken: 1 },
  ])('$description: $broken broken', ({ file, source, broken }) => {
    expect(violations(file, source, table)).toHaveLength(broken);
  });
});
