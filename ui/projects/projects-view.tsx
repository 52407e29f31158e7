import { ComingSoon } from '../kit/coming-soon';

export function ProjectsView(_props: { data?: unknown }) {
  return <ComingSoon title="Projects" />;
}
