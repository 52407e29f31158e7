import { beforeAll } from 'vitest';

// The page loads each dialog, the tab strip's drag support and the theme menu when first needed.
// A test file that opens them loads that code before its tests, so its first compile, slow on a
// busy machine, does not use up the time a test waits for what it opens.
export function loadLazyCode(): void {
  beforeAll(
    () =>
      Promise.all([
        import('../people/artist-dialog'),
        import('../people/contact-dialog'),
        import('../people/vendor-dialog'),
        import('../tasks/task-dialog'),
        import('../projects/project-dialog'),
        import('../releases/release-wizard'),
        import('../app/sortable-tabs'),
        import('../theme/theme-menu'),
      ]),
    60_000,
  );
}
