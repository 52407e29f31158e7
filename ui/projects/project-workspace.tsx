import { ComingSoon } from '../kit/coming-soon';

export function ProjectWorkspace(_props: { data?: unknown }) {
  return <ComingSoon title="Project" />;
}
